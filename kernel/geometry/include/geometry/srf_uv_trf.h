// The uv map between two records of one surface: where two geometry records describe the same
// surface with different parametrisations (a cylinder starting its angle elsewhere, a cone with
// its axis the other way, a ruled surface with its curves in the other order), the affine map
// that takes a uv point of the first record to the uv point of the same place on the second.
#pragma once
#include <quarnel/export.h>

struct geom_record;

QUARNEL_BEGIN_C

// The map is a 3 x 3 uv matrix, row by row: u' = m00 u + m01 v + m02, v' = m10 u + m11 v + m12
// (last row 0 0 1); it is set to the identity first. 0 with the map; K_FAILED (26) when the two
// records are not the same surface (the same-surface test is reached by the registry name
// "is_same_srf"; unbound, no two records count as the same) or a check failed; on 26 the map
// holds whatever was written before the failure.
QUARNEL_API int same_srf_uv_trf(const geom_record* g1, const geom_record* g2, double map[3][3]);

// 0 when both records give the same point at three sample parameters spread over their uv boxes
// (within the kernel's length tolerance; exactly, before compatibility fix 2342), else 26.
QUARNEL_API int same_param_at_samples(const geom_record* g1, const geom_record* g2);

// 0 when the motion `placement` (world to world) carries the surface of g2 onto itself: for
// PLANE, CYLINDER, CONE, TORUS, SRF_REV and OFFSET_CONE its axis onto itself or its reverse and
// its origin by at most the surface tolerance (a plane's normal offset by 0.001399999 when
// `fixed_plane_tol` is set); along the axis for a cylinder. Else 26 (any other type too).
QUARNEL_API int rel_placement_keeps_srf(const double placement[4][3], const geom_record* g2,
                                        int fixed_plane_tol);

// The tolerance two analytic surfaces are compared with: the part accuracy; with compatibility
// fix 132, twice the accuracy of the part owning the surface (fix 704) or twice the kernel's
// length tolerance.
QUARNEL_API double srf_same_eps(const geom_record* geom);

QUARNEL_END_C
