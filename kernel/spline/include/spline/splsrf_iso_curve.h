// The iso-curve of a Hermite spline surface (SPLSRF) as an interpolating spline entity.
#pragma once
#include <quarnel/export.h>

struct prim_splsrf;
struct sec_entity;

QUARNEL_BEGIN_C

// The curve where coordinate `index` (0 u, 1 v) of the surface is `x`, as a new interpolating
// spline (type 12) in *out (the caller releases it): one point a knot of the running direction,
// with the surface's derivative along that direction as tangent and the knot as parameter. The
// surface is cubic between its knots in each direction, so the spline is the iso-curve exactly.
// K_OK; K_INVALID_INPUT for null arguments, a bad index or a non-finite x; K_COUNT_MISMATCH for a
// running direction of fewer than two knots; K_FAILED when the entity cannot be made or the
// surface not evaluated (*out null on failure).
QUARNEL_API int splsrf_iso_curve_ent(const prim_splsrf* prim, int index, double x,
                                     sec_entity** out);

QUARNEL_END_C
