// Whether two surfaces are the same once each is moved by its own placement, without changing
// either record, and for some types the uv map from the first record's parameters to the second's.
//
// Placements are 4 x 3 transforms (null: the identity). A uv matrix is 3 x 3, row by row
// (u' = m00 u + m01 v + m02, v' = m10 u + m11 v + m12, last row 0 0 1); a reversed u is written
// u' = 1 - u, a reversed v v' = 1 - v. Results: 0 not the same; 1 or -1 the same with equal or
// opposite direction of the compared curves (for the analytic types the test's answer times the
// product of the two records' `orient` values).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
union srf_prim;
struct prim_splsrf;

QUARNEL_BEGIN_C

// The comparison by type. Null records, different types, or a placement with a non-finite entry
// or singular axes give 0 at once (the uv matrix is not touched); for the types that are not
// analytic the uv matrix is set to the identity first.
QUARNEL_API int placed_same_srf(const geom_record* g1, const geom_record* g2,
                                const double placement1[4][3], const double placement2[4][3],
                                double tol, double uv_map[3][3]);
// Planes, cylinders, cones (CONE and OFFSET_CONE may mix) and tori; another type gives 0
// (printed in a development run mode).
QUARNEL_API int placed_same_srf_analyt(const geom_record* g1, const double placement1[4][3],
                                       const geom_record* g2, const double placement2[4][3],
                                       double tol, double uv_map[3][3]);
// Ruled surfaces by their curves in world space, the second curve lifted by the height; the
// curves may match the other way round (v reversed) and run the other way (u reversed).
int placed_same_ruled(const srf_prim* p1, const double placement1[4][3], const srf_prim* p2,
                      const double placement2[4][3], double tol, double uv_map[3][3]);
// Coons patches by their corners and boundary curves in world space. 1 or 0.
int placed_same_coons(const srf_prim* p1, const double placement1[4][3], const srf_prim* p2,
                      const double placement2[4][3], double tol);
// SPLSRF (moved copies) or CYL_SPLSRF (parallel placed axes, one origin) nets. 1 or 0.
int placed_same_splsrf(const srf_prim* p1, const double placement1[4][3], const srf_prim* p2,
                       const double placement2[4][3], int32_t type, double tol);
// Fillets by their three splines, moved: points and centres within tol, axis tangents within
// 0.0014, all three with the same direction; v' = 1 - v when they run the other way.
int placed_same_fillet(const srf_prim* p1, double uv_map[3][3], const double placement1[4][3],
                       const srf_prim* p2, const double placement2[4][3], double tol);
// B-spline surfaces by their moved nets. 1 or 0.
int placed_same_b_splsrf(const srf_prim* p1, const double placement1[4][3], const srf_prim* p2,
                         const double placement2[4][3], double tol);

// Two Hermite nets at their own scale: knots within 1e-4 of the first net's range and, at every
// knot, the point plus each tangent over one knot step (and the twist over half the step
// product) within tol; at the boundary knots the tangents are also parallel. 1 or 0.
int same_splsrf_data_scaled(const prim_splsrf* d1, const prim_splsrf* d2, double tol);

QUARNEL_END_C
