// Metrics and curvature of surfaces at a uv point, the search for a face's extreme principal
// curvatures, and the interference list of surfaces.
//
// Conventions: derivatives as eval_srf gives them (der1 = Su, Sv; der2 = Suu, Suv, Svv; the
// normal is the unit normal times the surface's `orient`). A curvature is the dot product of a
// curvature vector with that normal: positive where the surface bends toward its normal (a
// CYLINDER with `orient` +1, normal outward, has curvatures 0 and -1/radius). A uv box is
// (umin, vmin, umax, vmax), as the surface's `envlp`.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct srf_sing_lines;

// The running bound of the face search, and the value of an infinite curvature.
inline constexpr double CURV_HUGE = 999999999.9999999;
// The tolerance the face search hands to the principal-curvature computation, and the one it
// uses where fix 1344 ("Set RAD_TOL = ALMOST_ZERO for calc_min_rad functions") is on.
inline constexpr double CURV_RAD_TOL_OLD = 0.005;
inline constexpr double CURV_RAD_TOL_NEW = 1e-9;
// calc_min_rad_uv: the closed-form branch found no outer contour to place the uvs at.
inline constexpr int MIN_RAD_NO_CONTOUR = 100;

// The context of the two-parameter search for an extreme principal curvature: the sign (+1 for
// the minimum, -1 for the maximum), the surface, the value and 3D point of the previous
// objective call, and the surface's singular lines.
struct curv_extreme_ctx {
    double sign;
    const geom_record* srf;
    double prev_value;
    double prev_pnt[3];
    const srf_sing_lines* sing;
};

QUARNEL_BEGIN_C

// ---- Metric services ----

// (speeds are in srf_uv_speeds.h: calc_srf_uv_speeds)
// The uv box around uv spanning the 3D distance r: (u - hu, v - hv, u + hu, v + hv) with
// hu = r / |Su| (CURV_HUGE when |Su| <= 1e-9 r), hv likewise. 0; K_INVALID_INPUT for a null
// argument.
QUARNEL_API int calc_uv_box_for_3d_size(const double uv[2], const geom_record* srf, double r,
                                        double box[4]);
// The angular extent in half turns of a CYL_SPLSRF: |max - min| / pi of the angle components at
// the four corners of its `envlp` (widened to the knot range of its spline when `full`). 0 for
// a null surface or another type (reported).
double get_num_pi_cyl_splsrf_low(const geom_record* srf, int full);
// get_num_pi_cyl_splsrf_low with `full` 1 when fix 3075 is on and fix 3545 off, else 0.
QUARNEL_API double get_num_pi_cyl_splsrf(const geom_record* srf);

// ---- Curvature services ----

// The normal curvature in the uv direction (p, q) from the fundamental forms: (L p^2 + 2 M p q +
// N q^2) / (E p^2 + 2 F p q + G q^2), the denominator taken as 1e-9 when below it. 0;
// K_INVALID_INPUT for a null argument.
int calc_normal_curvature_from_forms(const double der1[6], const double der2[9],
                                     const double normal[3], double p, double q, double* out);
// Evaluates the surface at uv and calls calc_normal_curvature_from_forms. 0; K_INVALID_INPUT for
// a null argument or a parameter that is not finite.
QUARNEL_API int calc_srf_normal_curvature(const geom_record* srf, const double uv[2], double p,
                                          double q, double* out);
// The principal curvatures (k1 >= k2) at uv with the base library's computation; flag (may be
// null) is 1 when the directions are distinct; `reserved` is 0; directions (may be null) the
// unit 3D directions of k1 and k2; point (may be null) the surface point. 0, 153 at a point
// without a tangent plane, K_INVALID_INPUT for a null argument or a non-finite parameter.
QUARNEL_API int calc_srf_princ_curv(const geom_record* srf, const double uv[2], double tol,
                                    double curvatures[2], int32_t* flag, int reserved,
                                    double* directions, double* point);
// k1 (larger) and k2 (smaller) at uv, each out may be null, written only on status 0; point
// (may be null) receives the surface point. The status of calc_srf_princ_curv.
QUARNEL_API int calc_principal_curvatures(const geom_record* srf, const double uv[2], double tol,
                                          double* k1, double* k2, double* point);
// sign(K) sqrt(|K|) for the Gaussian curvature K: 0 for PLANE, CYLINDER, CONE and OFFSET_CONE
// without evaluation; 1/eps (eps = get_new_part_eps) where (E G - F^2) / eps <= |L N - M^2|;
// results below 1e-9 in magnitude are 0. 0 for a null surface or uv (reported).
QUARNEL_API double calc_gauss_curv_root(const geom_record* srf, const double uv[2]);
// The normal curvature vector ((curvature vector of the surface curve along `dir`) . n) n for a
// 3D tangent direction dir. 0; 26 when dir is not perpendicular to the normal, or the status of
// the curvature vector; K_INVALID_INPUT for a null argument or a non-finite parameter.
QUARNEL_API int srf_normal_curv_vect(const geom_record* srf, const double uv[2],
                                     const double dir[3], double out[3]);

// ---- Face search ----

// The largest (max) and smallest (min) principal curvature over the surface's trimmed domain
// and their uvs. Closed forms for PLANE, CYLINDER and a sphere TORUS where fix 1344 is on (both
// uvs at the start of the first edge of the first contour whose `trv` is not -1;
// MIN_RAD_NO_CONTOUR without one); otherwise singular lines, sampling and two refinements. A
// bound not found keeps -CURV_HUGE (max) or CURV_HUGE (min); an infinite curvature is CURV_HUGE
// with its sign. 0; K_INVALID_INPUT for a null argument.
QUARNEL_API int calc_min_rad_uv(const geom_record* srf, double* max, double* min, double uv_max[2],
                                double uv_min[2]);
// The tolerance handed to the principal-curvature computation by the face search.
double curv_rad_tol(void);
// Extremes of the principal curvature along the singular line on which coordinate k varies and
// coordinate 1 - k is x; uv outs and point may be null. 0; K_INVALID_INPUT for a null surface or
// bound out or k other than 0 or 1.
int sing_line_curv_extremes(const geom_record* srf, int k, double x, double* max, double* min,
                            double* uv_max, double* uv_min, double* point);
// Extremes, over the iso-line on which coordinate k varies (coordinate 1 - k = x), of the
// curvature of the crossing iso-curves, with their parameters. 0; K_INVALID_INPUT as above.
int isoline_cross_curv_extremes(const geom_record* srf, int k, double x, double* max, double* min,
                                double* t_max, double* t_min);
// The sampled extremes: the tessellation grid of the surface's `envlp` (domain-checked) and the
// start of every edge of every contour. 0; K_INVALID_INPUT for a null argument.
int sample_curv_extremes(const geom_record* srf, double* max, double* min, double uv_max[2],
                         double uv_min[2]);
// Raises max / lowers min with the principal curvatures at uv (one retry off a degenerate point);
// with `check_domain` the uv must lie in the trimmed domain. 0, or the status of the curvature
// computation (nothing updated).
int update_curv_extremes_at_uv(const double uv[2], const geom_record* srf, double* max, double* min,
                               double uv_max[2], double uv_min[2], int check_domain);
// The objective of the two-parameter search, in the form of powell's callbacks; data is a
// curv_extreme_ctx. 0 go on, 1 stop, or the status of the curvature computation.
int curv_extreme_powell_fn(const double* uv, void* data, int mode, int iteration, double* value,
                           double* steps);
// 1 when the record holds a line of direction 1 - k whose value lies within its tolerance (below
// 1, else 0.0001) of c, with that tolerance and value (outs may be null); else 0.
int pnt_near_sing_line(int k, double c, const srf_sing_lines* lines, double* tol_out,
                       double* value_out);
// pnt_near_sing_line without the line value.
int pnt_near_sing_line_tol(int k, double c, const srf_sing_lines* lines, double* tol_out);

// ---- Interference list ----

// Allocates the process-wide list of surface pointers (empty) and answers it.
QUARNEL_API geom_record** interf_geom_list_create(void);
// Frees the list when it exists.
QUARNEL_API void interf_geom_list_free(void);
// Writes the list (null when none exists) into *out (unless out is null) and answers it.
QUARNEL_API geom_record** interf_geom_list_get(geom_record*** out);
// Adds the surfaces of an intersection loop: the loop record begins with two growable arrays of
// pointers; each element points to a record whose second word points to a record whose first
// word is a surface. A surface already listed is not added again. Nothing without a list.
QUARNEL_API void interf_geom_list_add_loop(const void* loop);
// The same for a growable array of pointers to records whose first word is a surface.
QUARNEL_API void interf_geom_list_add(void* const* array);

QUARNEL_END_C
