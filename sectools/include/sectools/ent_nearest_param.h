// The coarse parameter of a curve nearest to a point, from a polyline of its samples: the start
// value of the solvers that refine a point's parameter on a curve.
#pragma once
#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// Over [low, low + range]: the curve is sampled at get_ent_num_steps (at least 3) equal
// parameter steps; the nearest point of the polyline gives, by linear interpolation on its
// segment, *param. `flag` is the caller's word and does not change the search. 0; K_INVALID_INPUT
// for a null argument, a range that is not positive and finite, or a point that is not finite;
// K_FAILED when the curve cannot be evaluated.
QUARNEL_API int nearest_entity_param(const sec_entity* ent, const double point[3], int flag,
                                     double low, double range, double* param);

QUARNEL_END_C
