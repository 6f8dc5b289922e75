// Placed surfaces compared and mapped: the uv map that a placement induces on a surface of an
// analytic or revolved type, and the tests whether two surfaces, each under a placement of its
// own, are one surface (with the uv map from the first's parameters to the second's). A uv map is
// six doubles (m00, m01, m02, m10, m11, m12): u' = m00 u + m01 v + m02, v' = m10 u + m11 v + m12.
// A null placement is the identity; a null map is not written.
#pragma once
#include <quarnel/export.h>

struct geom_record;
struct sec_entity;
struct prim_tab_cyl;
struct prim_srf_rev;

// The uv map that moving the surface by the placement gives its parameters (a plane's 2D affine
// map; the angle shift and height of a cylinder; for CONE, TORUS, SRF_REV and OFFSET_CONE the angle
// shift with the orientation of the axis). K_OK; K_OK with nothing written for other types;
// K_FAILED (nothing written) when the placement tilts the axis of a type other than PLANE;
// K_INVALID_INPUT for a null surface, primitive or map.
QUARNEL_API int placed_srf_uv_map(const double trf[4][3], const geom_record* srf, double map[6]);

// Two placed planes: 1 or -1 (normals in the same or the opposite sense) when they are one plane
// within tol, else 0 (also for bad input).
QUARNEL_API int placed_same_plns(const geom_record* a, const double trf_a[4][3],
                                 const geom_record* b, const double trf_b[4][3], double tol,
                                 double map[6]);
// Two placed cylinders: 1 when one within tol, else 0.
QUARNEL_API int placed_same_cyls(const geom_record* a, const double trf_a[4][3],
                                 const geom_record* b, const double trf_b[4][3], double tol,
                                 double map[6]);
// Two placed cones (CONE or OFFSET_CONE on either side): 1 or -1 (same or reversed sense of the
// surface) when one within tol (half angles within 0.0014), else 0.
QUARNEL_API int placed_same_cones(const geom_record* a, const double trf_a[4][3],
                                  const geom_record* b, const double trf_b[4][3], double tol,
                                  double map[6]);
// Two placed tori: 1 when one within tol, else 0.
QUARNEL_API int placed_same_tori(const geom_record* a, const double trf_a[4][3],
                                 const geom_record* b, const double trf_b[4][3], double tol,
                                 double map[6]);
// Two placed extrusions: 1 when one within tol, else 0.
QUARNEL_API int placed_same_tab_cyls(const prim_tab_cyl* a, const double trf_a[4][3],
                                     const prim_tab_cyl* b, const double trf_b[4][3], double tol,
                                     double map[6]);
// Two placed surfaces of revolution: 1 when one within tol, else 0.
QUARNEL_API int placed_same_srf_revs(const prim_srf_rev* a, const double trf_a[4][3],
                                     const prim_srf_rev* b, const double trf_b[4][3], double tol,
                                     double map[6]);

// 1 when the four corners of the surface's envlp, evaluated and placed by trf, all satisfy
// |(P - point) . normal| < tol; else 0 (also when a corner cannot be evaluated).
QUARNEL_API int plane_corners_on_plane(const double normal[3], const double point[3],
                                       const geom_record* srf, const double trf[4][3], double tol);

// *out = a new copy of the curve moved by the placement (a planar arc first becomes a 3D arc).
// K_OK; K_INVALID_INPUT for null arguments; the copy's or the move's status otherwise (*out null).
QUARNEL_API int curve_to_world(sec_entity** out, const sec_entity* curve, const double trf[4][3]);
