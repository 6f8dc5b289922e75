// Checks of a surface's primitive that the part's geometry check runs: a primitive that has
// collapsed to nothing within a tolerance, and the repair of a local system whose axes have
// drifted from orthonormal.
#pragma once

#include <quarnel/export.h>

struct geom_record;
struct sld_part;

// What fix_srf_loc_sys answers when it repaired the local system.
inline constexpr int SRF_LOC_SYS_FIXED = 100;

QUARNEL_BEGIN_C

// 1 for a cylinder whose radius is below tol / 2, and for a cone whose radius at both ends of
// its v range (the surface's uv box) is below tol / 2; else 0 (also for null). The part (null:
// the current one) is current during the test. Cylindrical spline surfaces are not tested yet:
// their radii come from the spline surface's evaluation (0).
QUARNEL_API int srf_prim_is_degenerate(sld_part* part, const geom_record* srf, double tol);

// For a surface whose primitive carries a local system (plane, cylinder, cone, torus, offset
// cone, ruled, revolved, extruded, foreign and cylindrical spline surfaces): when the axes are
// not orthonormal within 1e-13 (a squared length more than 1e-13 from 1, or a pairwise dot
// product of size 1e-13 or more), the third axis is normalised, the first made orthogonal to it
// and normalised, the second set to third x first, and SRF_LOC_SYS_FIXED is answered. Else 0
// (also for other types, a surface without primitive, or null). A zero third axis, or a first
// axis along it, cannot be repaired: left as it is, 0.
QUARNEL_API int fix_srf_loc_sys(geom_record* srf);

QUARNEL_END_C
