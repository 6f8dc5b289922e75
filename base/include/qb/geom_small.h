// Small geometry of the base library: boxes (outlines and uv envelopes), segments, polylines,
// expressing a vector in two derivatives (pullback), curvature of curves and surfaces, the cubic
// Hermite basis, rays and the angles of a circle facing a direction.
//
// Layouts:
//   outline (3D box)  : double[6] = xmin, ymin, zmin, xmax, ymax, zmax
//   envelope (uv box) : double[4] = umin, vmin, umax, vmax
//   empty box         : every minimum QB_EMPTY_BOX_BOUND, every maximum -QB_EMPTY_BOX_BOUND
//   first derivatives : double[2][3] = Su, Sv; second: double[3][3] = Suu, Suv, Svv
// Frames and matrices are those of qb/vec.h. Outputs may alias inputs. Nothing allocates except
// merge_params_to_first, which grows the caller's array.
#pragma once
#include <stdint.h>

#include <qb/export.h>
#include <qb/math_tol.h>

QB_BEGIN_C

// Statuses of this family.
enum {
    GEOM_OK = 0,
    GEOM_CROSS_OUTSIDE = 4,     // seg_x_seg: the lines cross outside the segments
    GEOM_BAD_DATA = 26,         // null argument, degenerate or parallel input
    GEOM_DEGENERATE_POINT = 153 // calc_princ_curv: no tangent plane at the point
};

// ---- Boxes ----
// init non-zero: the box becomes the point; else the box grows to hold the point.
QB_API void update_box(double box[6], const double point[3], int init);
// init non-zero: box = other; else the box grows to hold `other`.
QB_API void update_outline(double box[6], const double other[6], int init);
// Copies a uv envelope; a null source gives the empty envelope.
QB_API void copy_envlp(const double* source, double destination[4]);
// Copies an outline; a null source gives the empty outline.
QB_API void copy_outline(const double* source, double destination[6]);
// 1 when the two outlines overlap or lie within eps of each other in every coordinate
// (min(max a, max b) - max(min a, min b) >= -eps), else 0; 0 for an empty outline.
QB_API int outline_x_outline_epsilon(const double a[6], const double b[6], double eps);
// The outline of the eight corners of `in` mapped by the frame (a null frame copies); an empty
// outline stays empty.
QB_API void transform_outline(const double frame[4][3], const double in[6], double out[6]);
// The same through a 4 x 4 matrix (a null matrix copies).
QB_API void outline_x_matrix4(const double in[6], const double m4[4][4], double out[6]);
// 1 when the point lies far outside the box of n coordinates (minima then maxima): some
// coordinate beyond the box by more than factor times the box's diagonal (at least
// QB_FAR_BOX_MIN_SIZE); 1 for an empty box; else 0.
QB_API int far_away_point(int32_t n, const double* point, const double* box, double factor);
// 1 when every coordinate of the point lies within the outline widened by tol, else 0 (also for
// a null argument).
QB_API int point_within_outline(const double point[3], const double box[6], double tol);
// 1 when the point lies inside the closed polygon of n points (n >= 3), both taken in the xy
// plane (even-odd rule), else 0 (also for a null argument or fewer than 3 points).
QB_API int pnt_in_poly(const double point[3], const double (*polygon)[3], int32_t n);

// ---- uv boundary maps: xform = (a11, a12, a21, a22, b1, b2) ----
// u' = a11 u + a12 v + b1, v' = a21 u + a22 v + b2. Only the first two components are read and
// written, so a uv point stored in a 3-vector keeps its third component.
QB_API void xform_bnd_pnt(const double xform[6], const double* uv, double* out);
// A uv derivative through the linear part of the map.
QB_API void xform_bnd_pnt_deriv(const double xform[6], const double* duv, double* out);

// ---- Segments and polylines ----
// Crossing of segments a0-a1 and b0-b1: GEOM_OK when the lines cross within the segments (tol
// a length beyond their ends), GEOM_CROSS_OUTSIDE when they cross beyond them, GEOM_BAD_DATA
// when a segment is shorter than QB_SEG_MIN_LENGTH or the lines are parallel. `point` (the
// crossing on a) and `fractions` (along a, along b) are written unless null or GEOM_BAD_DATA.
// Skew lines give their closest approach.
QB_API int seg_x_seg(const double a0[3], const double a1[3], const double b0[3], const double b1[3],
                     double tol, double point[3], double fractions[2]);
// 1 when the 2D segment p0-p1 meets the uv box (umin, vmin, umax, vmax), boundary included;
// else 0. seg_x_rect and seg_x_rect_new give the same, exact answer.
QB_API int seg_x_rect(const double p0[2], const double p1[2], const double box[4]);
QB_API int seg_x_rect_new(const double p0[2], const double p1[2], const double box[4]);
// Projection of `point` on the line of segment a-b: 1 when the foot lies on the segment or
// within the length tol beyond an end, else 0 (also for a segment with no length, then t = 0).
// t (the fraction along a-b, not clamped) and distance (point to foot) are written unless null.
QB_API int proj_pnt_to_segment(const double point[3], const double a[3], const double b[3],
                               double tol, double* t, double* distance);
// Squared distance from the point to the polyline of n points (n >= 1) and the place of the
// nearest point: segment index and fraction in it (parameter = segment + fraction), each written
// unless null. mode 0: the nearest point of the polyline; mode 1: the first and the last
// segment continue beyond the polyline's ends (fraction below 0 or above 1 there). Earlier
// segments win ties. n < 1 or a null argument: reported, answer -1.
QB_API double dist_pnt3d_polyline_sqr_w_par(const double point[3], int32_t n,
                                            const double points[][3], int32_t mode,
                                            int32_t* segment, double* fraction);

// A closed polygon of the xy plane for test_poly: `count` points of 3 doubles (z is not read);
// the edge from the last point back to the first is implied (a closing copy of the first point
// behind the last may be there and is not read). `flag` points at the polygon's flag word.
typedef struct qb_polygon {
    int32_t count;
    int32_t* flag;
    double (*points)[3];
} qb_polygon;

// Orients a set of non-crossing loops: sets bit 0 of each polygon's flag word when the loop
// must be reversed, and clears it otherwise (other bits are kept). A loop's depth is the number
// of the other loops that contain it; the required sense of a loop at depth 0 is
// counter-clockwise for sense 1, clockwise for sense -1; with `nested` non-zero it alternates
// with the depth (holes run against the loop around them), with `nested` 0 every loop takes
// it. A loop with fewer than 3 points or no area is never reversed and contains nothing. Of two
// loops on the same points the lower index is the outer one. GEOM_OK, or GEOM_BAD_DATA (no flag
// changed) for a null argument, a negative count or a sense other than 1 or -1.
QB_API int test_poly(qb_polygon* polygons, int32_t n, int32_t nested, int32_t sense);

// ---- Vectors in derivatives ----
// The least-squares (a, b) with a Su + b Sv closest to vec: 0, or GEOM_BAD_DATA (out zeroed)
// when Su and Sv span no plane (QB_DEGENERATE_SINE).
QB_API int pullback(const double der1[2][3], const double vec[3], double out[2]);
// Minimum-norm coefficients c[0..n-1] with sum c_i v_i closest to target (least squares when
// the target is out of reach); magnitude (unless null) = |c|. 0, or GEOM_BAD_DATA (c zeroed)
// when n < 1 or all vectors are zero.
QB_API int pullback_nm(int32_t n, const double vecs[][3], const double target[3], double* coef,
                       double* magnitude);

// ---- Curvature ----
// Principal curvatures k1 >= k2 at a surface point from its derivatives and normal (any length,
// its sense gives the sign: a sphere with outward normal has -1/r twice). flag (unless null) is
// 1 when the principal directions are distinct, 0 at an umbilic point (|k1 - k2| <= tol, or
// relative QB_UMBILIC_RELATIVE when tol <= 0). directions (unless null): unit 3D directions of
// k1 and k2, right-handed with the normal; at an umbilic Su's direction and its normal
// turn. utol and vtol, the callers' parameter tolerances, are accepted but not needed: the
// degeneracy test is scale-free. 0, or GEOM_DEGENERATE_POINT when Su, Sv or the normal has
// no direction or Su and Sv are parallel (outputs untouched).
QB_API int calc_princ_curv(const double der1[2][3], const double der2[3][3], const double normal[3],
                           double tol, double utol, double vtol, double curvatures[2],
                           int32_t* flag, double directions[2][3]);
// Curvature of a curve from C' and C''. With a normal: the signed curvature about it,
// (C' x C'') . unit(normal) / |C'|^3 (the geodesic curvature for a surface normal); with a null
// normal |C' x C''| / |C'|^3. 0, or GEOM_BAD_DATA (k = 0) when C' or the normal has no
// direction.
QB_API int calc_curvature(const double d1[3], const double d2[3], const double* normal, double* k);
// Curvature vector C''/|C'|^2 - ((C'.C'')/|C'|^4) C': 0, or GEOM_BAD_DATA (out zeroed) when C'
// has no direction.
QB_API int calc_curvature_vect(const double d1[3], const double d2[3], double out[3]);
// Second derivative of a surface along a tangent direction: a is pulled back onto Su, Sv as
// (p, q) (pullback) and out = p^2 Suu + 2 p q Suv + q^2 Svv, the acceleration of the surface
// curve through the point whose velocity is a and whose uv moves at a constant rate. 0, or
// GEOM_BAD_DATA (out zeroed) for a null argument or when Su and Sv span no plane.
QB_API int get_dir_der2nd(const double der1[2][3], const double der2[3][3], const double a[3],
                          double out[3]);

// ---- Cubic Hermite basis on [0, 1], order: start value, end value, start tangent, end tangent
// h = (2t^3 - 3t^2 + 1, -2t^3 + 3t^2, t^3 - 2t^2 + t, t^3 - t^2) and its derivatives in t;
// every output may be null (not computed).
QB_API void hermite3(double t, double h[4], double d1[4], double d2[4]);
QB_API void hermite3_low(double t, double h[4], double d1[4], double d2[4], double d3[4]);

// ---- Rays and angles ----
// Parameters s, t of the closest approach of the lines p1 + s d1 and p2 + t d2 (their crossing
// when they meet; units of the direction lengths): 0, or GEOM_BAD_DATA when a direction has no
// length or the lines are parallel.
QB_API int ray_x_ray(const double p1[3], const double d1[3], const double p2[3], const double d2[3],
                     double* s, double* t);
// The angles theta in (-pi, pi] with a cos(theta) + b sin(theta) + c = 0, ascending; answers
// their number: 2, 1 (a double root, within QB_DOUBLE_ROOT_GAP), or 0 (none, or a = b = 0).
QB_API int solve_for_theta(double a, double b, double c, double theta[2]);
// Number of distinct values in an ascending array: a value counts when it exceeds the last
// counted one by more than tol. 0 for n <= 0.
QB_API int32_t num_dif_vals(const double* values, int32_t n, double tol);
// Merges the ascending parameters of the growable double array held in `second` into the one
// held in `first` (qb/xar.h holders), which stays ascending. Every value of the first array is
// kept; a value of the second is left out when it lies within tol of a value kept next to it
// (a negative tol counts as 0, so equal values are never doubled). An absent first array
// becomes a new one; an absent second adds nothing. GEOM_OK, or GEOM_BAD_DATA (nothing
// changed) for a null holder, elements that are not doubles or a list out of order.
QB_API int merge_params_to_first(void* first, const void* second, double tol);

QB_END_C
