// Parameter speeds of a surface: the lengths |Su| and |Sv| of its first derivatives at a uv
// point, the factor that turns a 3D length into a parameter length.
#pragma once

#include <quarnel/export.h>

struct geom_record;

QUARNEL_BEGIN_C

// |Su| and |Sv| at uv, or at the middle of the surface's envlp when uv is null. Planes, cylinders,
// cones, tori and offset cones answer in closed form, every other type through eval_srf (whose
// status is not checked). 0; K_INVALID_INPUT (reported) for a null surface or output.
QUARNEL_API int calc_srf_uv_speeds(const geom_record* srf, const double* uv, double speeds[2]);

QUARNEL_END_C
