// The curve function of a surface's iso-line, handed to curve algorithms that evaluate a curve
// through a function and a context.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;

// The context of isoline_eval_fn: coordinate `coord` (0 u, 1 v) of the surface held at `value`.
struct isoline_eval_ctx {
    const geom_record* srf;
    int32_t coord;
    double value;
};

QUARNEL_BEGIN_C

// The iso-line of the context as a curve of x: the surface at coordinate `coord` = value and the
// other coordinate = x; `der` (may be null) gets the derivative along that other coordinate.
// 0, the surface evaluation's status, or K_INVALID_INPUT for a null context, surface or point or
// a coordinate other than 0 and 1.
int isoline_eval_fn(double x, const void* context, double pnt[3], double der[3]);

QUARNEL_END_C
