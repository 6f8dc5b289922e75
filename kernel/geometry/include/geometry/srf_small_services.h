// Small services over surface records: a point's signed distance from a plane, evaluation under a
// matrix, the tessellation step of a uv curve, whether two surfaces differ at a uv, the constant
// radius of a fillet, thinness tests, whether parameter lines are straight, the leader of a
// merged-surface group and the Newton objective of a spline value.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct sec_entity;
struct sld_part;
struct prim_fillet_srf;
struct prim_cyl_splsrf;
struct prim_srf_rev;
struct prim_torus;

// (P - O) . (orient Z) with O and Z of the plane's placement; 0 for null or a non-plane.
QUARNEL_API double pnt_plane_dist(const double pnt[3], const geom_record* plane);

// eval_srf, then with a matrix the point placed, the derivatives rotated and the normal rotated
// and renormalised. Outputs may be null. The evaluation's status; K_INVALID_INPUT for null
// surface or uv.
QUARNEL_API int eval_srf_trf(const geom_record* srf, const double trf[4][3], const double uv[2],
                             double* pnt, double* der1, double* der2, double* normal);

// The tessellation step of a uv curve measured with the surface's parameter speeds (su, sv).
QUARNEL_API double uv_metric_det(const double speeds[2], const double d1[2], const double d2[2]);

// 1 when the two surfaces differ at the uv: with `use_dist` when the squared distance of their
// points exceeds tol (a squared value), else when any coordinate differs. 0 otherwise; 1 when
// either cannot be evaluated.
QUARNEL_API int srfs_differ_at_uv(const geom_record* a, const geom_record* b, const double uv[2],
                                  double tol, int32_t use_dist);

// 0 with the mean radius when every point / centre pair of the fillet lies at the first pair's
// distance within twice min(part tolerance, a tenth of it); 1 as soon as one does not (and for
// bad data).
QUARNEL_API int fillet_srf_const_radius(const prim_fillet_srf* data, double* radius);

// Thin within x: a cylinder whose diameter is below x, a cone (cone_is_thin), a cylindrical
// spline surface (cyl_splsrf_is_thin); 0 for any other type or null.
QUARNEL_API int srf_is_thin(sld_part* part, const geom_record* srf, double x);
QUARNEL_API int cone_is_thin(const geom_record* srf, double x);
QUARNEL_API int cyl_splsrf_is_thin(const prim_cyl_splsrf* data, double x);

// out[0] 1 when the surface's type has straight parameter lines in one direction (PLANE,
// CYLINDER, CONE, RULED_SRF, TAB_CYL, OFFSET_CONE), out[1] 1 when in both (a PLANE, a RULED_SRF
// between two straight lines). Both 0 for null.
QUARNEL_API void srf_line_flags(const geom_record* srf, int32_t out[2]);

// K_OK with *leader the first id of the part's merged-surface group that holds `id` after its
// first place, when that surface exists and is visible; K_NOT_FOUND with *leader -1 otherwise.
QUARNEL_API int merged_srf_leader(sld_part* part, int32_t id, int32_t* leader);

// The context of spl_value_newton_fn: solve spline(x) = target along coordinate `comp`.
struct spl_value_newton_ctx {
    const sec_entity* spline;
    double target;
    double scale;
    int32_t comp;
};
// Newton objective: value = spline(x) - target, derivative its derivative (both 0 for a scale
// below 1e-9), tol 1e-9. 10 when the derivative is negative; 1 when |value| <= scale 1e-9; else 0.
QUARNEL_API int spl_value_newton_fn(double x, void* ctx, void* unused, double* value, double* der,
                                    double* tol);

// The torus that a SRF_REV sweeps when its profile is an arc (arc_z or trf_arc) in a plane
// through the axis: the surface's system moved along its axis to the arc's centre, radius1 the
// centre's distance from the axis and radius2 the arc's radius. uv_map (the form of trfxpnt2)
// takes the surface's (u, v) to the torus's: u plus the angle of the profile's plane, v the tube
// angle, linear in the profile's parameter. torus_envlp (optional) receives envlp (optional)
// mapped. 1 when built; 0 for another profile, an arc of no radius or no turn, or an arc whose
// plane does not hold the axis ("srev_as_torus(): z_axis not parallel to rotated arc.").
QUARNEL_API int srev_as_torus(const sec_entity* arc, const prim_srf_rev* srev, prim_torus* torus,
                              const double envlp[2][2], double torus_envlp[2][2], double uv_map[6]);
