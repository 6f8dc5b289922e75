// Vectors, directions, angles, 4 x 3 frames and 4 x 4 matrices of the base library.
//
// Vectors are double[3] (2D forms double[2]). A 4 x 3 transform, also called a placement or a
// local system, is double[4][3]: for rows 0 to 2, m[i][j] is component i of axis j (the axes are
// the columns of rows 0 to 2) and row 3 is the origin; it maps local to world:
//     world = m[3] + x m(axis 0) + y m(axis 1) + z m(axis 2).
// A 4 x 4 matrix is double[4][4] used with row vectors: rows 0 to 2 are the images of the axes
// (fourth entry 0 for an affine matrix) and row 3 holds the translation, so p' = (p, 1) M.
//
// Outputs may alias inputs everywhere (a result is formed before it is stored). A null vector or
// frame argument is reported through dbg_err_crash and gives a neutral answer (0, or zeroed
// outputs); where a null frame means "no transform" the function says so.
#pragma once
#include <stdint.h>

#include <qb/export.h>
#include <qb/math_tol.h>

QB_BEGIN_C

// Statuses of this family.
enum {
    VEC_OK = 0,
    VEC_ZERO_LENGTH = 3, // a vector too short to have a direction (QB_ZERO_VECTOR_LENGTH)
    VEC_BAD_DATA = 26,   // null argument, singular frame, parallel rays
};

// ---- Arithmetic on 3-vectors ----
QB_API double dot(const double* a, const double* b);
// out = a x b.
QB_API void cross(const double* a, const double* b, double* out);
// The triple product (a x b) . c, the determinant of the three vectors.
QB_API double vol(const double* a, const double* b, const double* c);
// out = a u + b v.
QB_API void lincom(double a, const double* u, double b, const double* v, double* out);
// out = s v.
QB_API void scvec(double s, const double* v, double* out);
// out = a - b.
QB_API void vsub3(const double* a, const double* b, double* out);
// out = a + b.
QB_API void vadd(const double* a, const double* b, double* out);
QB_API double vector_length(const double* v);
QB_API double dist(const double* a, const double* b);
QB_API double dist_sqr(const double* a, const double* b);
// Distance of two 2D points.
QB_API double dist2d(const double* a, const double* b);
// Copies a vector; a null source gives the zero vector.
QB_API void copy_vector(const double* source, double* destination);
// Copies n doubles; a null source writes n zeros.
QB_API void copy_vector_n(const double* source, double* destination, int32_t n);

// out = in / |in|: 0, or VEC_ZERO_LENGTH (out zeroed) for a vector too short to have a direction.
QB_API int normalize_vector(const double* in, double* out);
// A unit vector perpendicular to `in` (built on the axis of in's smallest component): 0, or
// VEC_ZERO_LENGTH (out zeroed) for a zero vector.
QB_API int normal_vector(const double* in, double* out);

// ---- Direction tests; a vector too short to have a direction is neither parallel nor normal ----
// 1 parallel in the same sense, -1 opposite, 0 neither, within QB_PARALLEL_SINE. A null b
// stands for the z axis (0, 0, 1).
QB_API int isvecpar(const double* a, const double* b);
// As isvecpar within the looser QB_ALMOST_PARALLEL_SINE.
QB_API int is_vec_almost_par(const double* a, const double* b);
// 1 or -1 when |cos(a, b)| >= cosine (same or opposite sense), else 0.
QB_API int is_vec_eps_par(const double* a, const double* b, double cosine);
// 1 when a and b are perpendicular (|cos| <= QB_PARALLEL_SINE), else 0.
QB_API int isvecnor(const double* a, const double* b);
// 1 when a and b are perpendicular within the angle (radians): |cos| <= sin(angle), else 0.
QB_API int is_vec_eps_nor(const double* a, const double* b, double angle);
// 1 when direction d lies strictly inside the angle swept from a to b counter-clockwise about
// `normal` (all three taken in the plane normal to `normal`), 0 otherwise or when a projected
// vector has no direction.
QB_API int between_2_vect(const double* a, const double* b, const double* normal, const double* d);

// ---- Projections ----
// out = v with its component along `normal` removed (normal need not be unit; a zero normal
// leaves v).
QB_API void project_onto_plane(const double* v, const double* normal, double* out);
// As project_onto_plane, then scaled back to |v|: 0, or VEC_ZERO_LENGTH (out zeroed) when v
// is zero or along the normal.
QB_API int rotate_onto_plane(const double* v, const double* normal, double* out);
// Foot of `point` on the plane through `origin` with normal `normal`.
QB_API void project_pnt_on_plane(const double* point, const double* origin, const double* normal,
                                 double* out);
// Foot of `point` on the line through `line_point` along `line_dir`: 0, or VEC_ZERO_LENGTH
// (foot = line_point) for a zero direction.
QB_API int proj_point_line(const double* point, const double* line_point, const double* line_dir,
                           double* foot);

// ---- Angles ----
// acos with its argument clamped to [-1, 1] (NaN stays NaN).
QB_API double kdm_acos(double c);
// Moves *value by whole periods into [reference - period/2, reference + period/2). A period
// that is not positive and finite is reported and leaves the value.
QB_API void adjust_mod_period(double reference, double* value, double period);
// adjust_mod_period with the period 2 pi.
QB_API void adjust_angle(double reference, double* angle);

// ---- 4 x 3 frames ----
// Copies a frame; a null source gives the identity.
QB_API void copy_matrix(const double source[4][3], double destination[4][3]);
// Reads the axes and the origin of a frame; null outputs are skipped.
QB_API void get_vectors(const double frame[4][3], double* x, double* y, double* z, double* origin);
// Writes the axes and the origin of a frame; null inputs leave that part as it is.
QB_API void put_vectors(double frame[4][3], const double* x, const double* y, const double* z,
                        const double* origin);
// The unit axes and the origin of a local system (an axis of zero length comes out zero);
// null outputs are skipped.
QB_API void unpack_sys(const double frame[4][3], double* x, double* y, double* z, double* origin);
// A point mapped by the frame (with its origin). A null frame copies the point.
QB_API void trfxpnt(const double frame[4][3], const double* point, double* out);
// A vector mapped by the frame's axes only. A null frame copies the vector.
QB_API void trfxpntcs(const double frame[4][3], const double* vec, double* out);
// The same as trfxpntcs, under the name most callers use.
QB_API void matrix_x_vector(const double frame[4][3], const double* vec, double* out);
// A 2 x 2 matrix (row-major) times a 2-vector.
QB_API void matrix_x_vector2(const double m[2][2], const double* v, double* out);
// Composition: out maps p to a(b(p)), "a applied to b". A null a or b is the identity.
QB_API void trfxtrf(const double a[4][3], const double b[4][3], double out[4][3]);
// The inverse frame: 0, or VEC_BAD_DATA (out = identity) when the axes are singular
// (QB_SINGULAR_FRAME) or the frame is null.
QB_API int invtranf(const double frame[4][3], double out[4][3]);
// A uv point through a 2D affine map (m00, m01, m02, m10, m11, m12):
// u' = m00 u + m01 v + m02, v' = m10 u + m11 v + m12.
QB_API void trfxpnt2(const double map[6], const double* uv, double* out);

// ---- 4 x 4 matrices ----
// The 4 x 4 form of a frame (rows: the axes with 0, then the origin with 1). Null: identity.
QB_API void matrix_to_matrix4(const double frame[4][3], double m4[4][4]);
// The frame of an affine 4 x 4 matrix (its fourth column is dropped).
QB_API void matrix4_to_matrix(const double m4[4][4], double frame[4][3]);
// A point through the matrix with its translation; a null matrix copies the point.
QB_API void point_x_matrix4(const double* point, const double m4[4][4], double* out);
// A direction through the matrix without its translation; a null matrix copies it.
QB_API void direction_x_matrix4(const double* dir, const double m4[4][4], double* out);
// out = a b (row vectors: a applied first, then b).
QB_API void matrix4_x_matrix4(const double a[4][4], const double b[4][4], double out[4][4]);
// The uniform scale of a matrix: the cube root of |det| of its 3 x 3 part.
QB_API double get_matrix4_scale(const double m4[4][4]);
// A frame composed with a matrix: the frame's 4 x 4 form applied first, then m4; the result
// is written back as a frame (out may be the frame itself). A null m4 copies the frame.
QB_API void matrix_x_matrix4_to_matrix(const double frame[4][3], const double m4[4][4],
                                       double out[4][3]);
// A homogeneous point (w times a Cartesian point) through the matrix: the translation enters
// multiplied by the weight w, so that out / w is the image of point / w.
QB_API void weighted_point_x_matrix4(const double* point, double weight, const double m4[4][4],
                                     double* out);
// n points through the matrix with its translation (out may be the input).
QB_API void point_array_x_matrix4(const double (*points)[3], int32_t n, const double m4[4][4],
                                  double (*out)[3]);
// The uniform length scale of a frame: the cube root of |det| of its axes. A null frame is 1.
QB_API double get_transform_scale(const double frame[4][3]);

// ---- Comparisons of two values; a NaN is never equal ----
// Relative comparison: 1 when |a - b| <= eps max(|a|, |b|), or when both |a| and |b| are below
// zero_eps (both count as zero); else 0.
QB_API int float_equal_eps_zero_eps(double a, double b, double eps, double zero_eps);
// Relative comparison with an absolute floor: 1 when |a - b| <= max(eps max(|a|, |b|),
// zero_eps); else 0. Unlike the first form, two small values of opposite sign differ.
QB_API int float_equal_eps_zero_eps_2(double a, double b, double eps, double zero_eps);
// Comparison at the caller's scale (the largest component of the vector the values belong to,
// say): 1 when |a - b| <= max(eps |scale|, zero_eps); else 0.
QB_API int float_equal_eps_zero_eps_mod(double a, double b, double scale, double eps,
                                        double zero_eps);

// Point comparison: 0 when every coordinate of a and b differs by at most 1e-9, 1 when they
// differ (a NaN differs from everything, itself included); a null argument differs.
QB_API int equal_vectors(const double* a, const double* b);

// x to the integer power n (n < 0 gives 1 / x^-n); ipower(x, 0) is 1.
QB_API double ipower(double x, int32_t n);

QB_END_C
