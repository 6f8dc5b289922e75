// Record conversions and reparametrisations used by the surface transforms and scalings: a
// cylinder as an extrusion of a circle, a torus as a revolved arc, a spline surface flattened in
// one component, a sweep profile moved into its placement, the unpacking of a host reparametrised
// split surface, the quadratic u map that repairs the degenerate ends of an extrusion's spline
// profile, and the re-placing of a cylindrical spline surface.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct sec_entity;
struct prim_cylinder;
struct prim_tab_cyl;
struct prim_srf_rev;
struct prim_cyl_splsrf;
union srf_prim;

// The registry name of the host's unpacking of a reparametrised split surface.
#define UNPACK_REPARM_SPLIT_SRF_NAME "unpack_reparm_split_srf"

// The TAB_CYL takes the cylinder's placement and, as its curve, a new full circle (entity type
// 22) of the cylinder's radius about the local Z axis; a curve it had is released. K_OK;
// K_INVALID_INPUT for null primitives; the allocation's status otherwise.
QUARNEL_API int cyl_to_tab_cyl_circle(const prim_cylinder* cyl, prim_tab_cyl* tab);

// *out = a new SRF_REV primitive with the torus's placement whose curve is the tube's arc in the
// local XZ plane over the torus's v range. K_OK; K_INVALID_INPUT for a null output or a surface
// that is no torus; the allocation's status otherwise (*out null).
QUARNEL_API int torus_to_srf_rev(const geom_record* torus, prim_srf_rev** out);

// *out = a new copy of the curve deformed by the scale system (its axes' lengths are the scale
// factors along its normalised axes). K_OK; K_INVALID_INPUT for null arguments or a zero axis;
// the deformation's status otherwise (*out null).
QUARNEL_API int scale_deform_uv_curve(const double scale_sys[4][3], const sec_entity* curve,
                                      sec_entity** out);

// Gives a SPLSRF or CYL_SPLSRF surface a private copy of its primitive whose component `comp`
// (0..2; other values mean 2) is zero in every point, tangent and twist; answers the old primitive
// (the caller keeps or releases it). Null, and the surface unchanged, for other types, a null
// surface or a failed copy.
QUARNEL_API srf_prim* splsrf_zero_component(geom_record* srf, int32_t comp);

// Places the profile curve for a sweep: the placement goes into the primitive (a TAB_CYL or
// SRF_REV, whose frame and curve lie alike), the curve is copied (when it is not already the
// primitive's) and moved into the placement's local system, refined into an equivalent entity
// where asked (through the entity transform bound as "transform_entity_opts"; unbound, the moved
// curve stays), and an ellipse made a full turn with its start and end fractions in start/end
// (else 0 and 1). K_OK; K_INVALID_INPUT for null arguments or a placement that is singular or not
// finite (nothing changed); the status of the service that failed.
QUARNEL_API int sweep_profile_to_local(const double trf[4][3], sec_entity* curve, int32_t flag,
                                       prim_tab_cyl* out, double* start, double* end);

// The type and primitive of a surface, through the host's unpacking of a reparametrised split
// surface when one is bound and answers; else the surface's own. K_OK; K_FAILED for a null
// surface; K_INVALID_INPUT for null outputs.
QUARNEL_API int unpack_reparm_split_srf_prim(srf_prim** prim, const geom_record* srf,
                                             int32_t* type);

// For a TAB_CYL whose spline profile (end condition not 4, more than two points) has an end with
// a vanishing first derivative: that end's tangent becomes the second derivative there (negated at
// the end), the parameters are re-derived from the chords over the old range and the tangents
// recomputed with both ends given; *map receives a new bilinear u map (a0, a1, a2, a3) (getmem;
// the caller releases it) carrying the middle point's old normalised parameter onto its new one;
// answers 1. 0 with *map null in every other case (the spline is changed only when the answer
// is 1).
QUARNEL_API int tab_cyl_quad_reparm(const geom_record* srf, prim_tab_cyl* prim, double** map);

// u' = a0 + a1 (u - a3) + a2 (u - a3)^2, v' = v; the u derivative is divided by du'/du (by a1
// without a uv) unless that is at most 1e-9 in size. K_OK; K_INVALID_INPUT for a null map or
// for neither uv nor derivative.
QUARNEL_API int bilinear_u_tranfm(const geom_record* srf, const double* uv, double* uv_out,
                                  const double* der, double* der_out, const double map[4]);

// Re-places the second CYL_SPLSRF in the first's placement: when the relative placement keeps Z
// and moves along Z only, the angle and height components of the second's interpolation points
// take its turn and lift, and the second takes the first's placement. K_OK (also for placements
// that agree already); K_FAILED for any other relative placement or null primitives.
QUARNEL_API int cyl_splsrf_take_local_sys(const prim_cyl_splsrf* first, prim_cyl_splsrf* second);
