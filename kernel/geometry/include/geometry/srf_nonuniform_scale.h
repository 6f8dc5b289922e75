// Non-uniform scaling of surfaces: a stretch by different factors along the three axes of a scale
// system. Few surface types survive a stretch, so a surface is either adjusted within its type
// (planes, spline surfaces, and the axially symmetric scales of cylinders, cones and surfaces of
// revolution) or converted: a cylinder into an elliptic TAB_CYL, a cone into a RULED_SRF, anything
// else into a fitted SPLSRF. The uv map from the old parameters to the new comes back so that the
// caller can carry edges and contours along.
//
// Scale system: a 4 x 3 placement whose three axis columns carry the scale factors as their
// lengths; the scale acts along those axes about its origin (row 3). uv map: a 3 x 3 uv matrix as
// trf_srf_uv_data takes it (u' = m00 u + m01 v + m02, v' = m10 u + m11 v + m12), starting as the
// identity. Fitting tolerance: get_new_part_eps times the largest scale factor.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct sec_entity;
union srf_prim;

// Statuses of the non-uniform scaling.
enum srf_nuscale_status : int {
    NUSCALE_AXISYM_TYPE = 25, // axisym_scale_srf: a type it does not handle
    NUSCALE_WRONG_TYPE = 26,  // a converter called for another type (also a failed fit's status)
};

QUARNEL_BEGIN_C

// The point p about the scale's origin: O + scaled(p - O).
QUARNEL_API int scale_pnt_about_origin(double pnt[3], const double scale[4][3]);

// Scales the surface in place (its primitive made private first) and recomputes its outline;
// map (may be null) receives the uv map, by which the surface's own uv data were also moved. 0;
// K_INVALID_INPUT for a null surface or scale, a scale with a zero or non-finite axis; the status
// of a converter or fit (the record then unchanged).
QUARNEL_API int nonuniform_scale_srf(geom_record* geom, const double scale[4][3], double map[3][3]);
// A scale with two equal factors about a surface of revolution (CYLINDER, CONE, OFFSET_CONE,
// TORUS, SRF_REV): the radial factor r and the axial factor a change its radii, angle or profile.
// 0; NUSCALE_AXISYM_TYPE for another type; the profile deformation's status.
QUARNEL_API int axisym_scale_srf(geom_record* geom, const double scale[4][3], double map[3][3]);
// The plane's origin and axes scaled; its axes made orthonormal again; map the affine uv map.
QUARNEL_API int scale_plane_prim(srf_prim* prim, const double scale[4][3], double map[3][3]);
// Control points of a B_SPLSRF about the origin (rational points through their weights).
QUARNEL_API int scale_b_splsrf_pnts(geom_record* geom, const double scale[4][3]);
// Interpolation points of a SPLSRF about the origin, tangents and twists as vectors.
QUARNEL_API int scale_splsrf_pnts(geom_record* geom, const double scale[4][3]);
// CYLINDER or TAB_CYL with a circular or elliptic directrix into an elliptic TAB_CYL (or a
// CYLINDER when the scaled directrix stays a circle about the scaled axis). map is updated.
QUARNEL_API int cyl_to_tab_cyl_exact(geom_record* geom, const double scale[4][3], double map[3][3]);
// CYLINDER or TAB_CYL into a TAB_CYL whose directrix is a spline fitted to the scaled iso line
// v = vmin; *v_scale the length of the scaled axis.
QUARNEL_API int cyl_to_tab_cyl_approx(geom_record* geom, const double scale[4][3], double* v_scale);
// CONE, OFFSET_CONE or RULED_SRF into a RULED_SRF between fitted splines (a point at a cone's
// apex end).
QUARNEL_API int cone_to_ruled_approx(geom_record* geom, const double scale[4][3]);
// Any surface into a SPLSRF fitted to its scaled image over its envlp.
QUARNEL_API int srf_to_splsrf_approx(geom_record* geom, const double scale[4][3]);
// The uv map nonuniform_scale_srf would give, the surface unchanged. 0, or NUSCALE_WRONG_TYPE.
QUARNEL_API int nonuniform_scale_uv_trf(const geom_record* geom, const double scale[4][3],
                                        double map[3][3]);

// Context of the fit callbacks: the surface, the scale and, for a curve, which iso line.
struct nuscale_fit_ctx {
    const geom_record* geom;
    const double (*scale)[3];
    int32_t curve_index; // 0: v = 0 or vmin; 1: v = 1 or vmax
};
// The scaled iso line at t in [0, 1] (u = umin + t (umax - umin)); der1 by t. 0 or the
// surface evaluation's status.
QUARNEL_API int scaled_curve_eval(double t, void* ctx, double* pnt, double* der1, double* der2);
// The scaled surface at uv with Su, Sv and Suv scaled as vectors (each out may be null).
QUARNEL_API int scaled_srf_eval(const double uv[2], void* ctx, double* pnt, double* su, double* sv,
                                double* suv);

QUARNEL_END_C
