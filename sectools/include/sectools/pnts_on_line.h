// Whether a row of points lies on a straight line within a distance tolerance.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

QUARNEL_BEGIN_C

// 1 when each of the n points lies within `tol` of the line through `origin` along the unit
// vector `dir`, else 0. No points is 1; a null argument, a negative count, or a tolerance, point or
// direction that is not finite is 0.
QUARNEL_API int pnts_on_line_tol(int32_t n, const double (*pnts)[3], double tol,
                                 const double origin[3], const double dir[3]);

QUARNEL_END_C
