// The uv box around a point of a surface that a 3D radius spans.
#pragma once

#include <quarnel/export.h>

struct geom_record;

// The half-width of a direction whose speed does not exceed 1e-9 times the radius.
inline constexpr double UV_BOX_UNBOUNDED_HALF_WIDTH = 999999999.9999999;

QUARNEL_BEGIN_C

// box = (u - hu, v - hv, u + hu, v + hv) with hu = r / speeds[0] when speeds[0] > 1e-9 r, else
// UV_BOX_UNBOUNDED_HALF_WIDTH; hv likewise from speeds[1]. The surface is not read. Always 0.
int uv_box_around_pnt(const geom_record* srf, const double uv[2], double r, double box[4],
                      const double speeds[2]);

QUARNEL_END_C
