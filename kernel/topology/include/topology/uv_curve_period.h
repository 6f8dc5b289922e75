// Whether a UV-curve closes on itself, for the entity period code of the section entities, which
// asks it under the name "is_periodic_uv_crv".
#pragma once
#include <quarnel/export.h>

struct sec_entity;

QUARNEL_BEGIN_C

// 1 when the UV-curve closes: its uv curve is a closed spline or B-spline (end condition 4 or
// 1024), or a line whose ends differ by whole periods of its reference surface in the surface's
// periodic directions and not at all in the others (within 1e-9; the surface periodic in at
// least one direction). Else 0, also for anything that is not a UV-curve. `period` (may be null)
// receives 1, the curve's own parameter period.
QUARNEL_API int is_periodic_uv_crv(const sec_entity* curve, double* period);

QUARNEL_END_C
