// Which end of a uv box a uv point lies nearer to.
#pragma once

#include <quarnel/export.h>

QUARNEL_BEGIN_C

// *su = +1 when u is nearer umin than umax (|u - umax| > |u - umin|), else -1, so that the
// middle gives -1; *sv likewise in v. The box is (umin, vmin, umax, vmax); each out may be null.
void envlp_near_sides(const double box[4], const double uv[2], int* su, int* sv);

QUARNEL_END_C
