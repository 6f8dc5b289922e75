// Sanity of parameter values: whether a uv or a curve parameter lies absurdly far from the natural
// range of its surface or curve (an angle of thousands of radians, a spline parameter far past its
// knots, a hyperbola past its asymptote), the per-direction limits that a projection's Newton
// steps keep to, and whether a uv outside a surface's box is also far from it in space.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct sec_entity;

// The far factor used when a caller gives one below 1.
inline constexpr double PARAM_FAR_DEFAULT_FACTOR = 10.0;
// The Newton limit of an angular parameter (100 pi).
inline constexpr double PARAM_ANGLE_LIMIT = 314.1592653589793;

QUARNEL_BEGIN_C

// Non-zero when the uv is far outside the surface's natural range for the far factor (below 1:
// 10). Angles are far beyond 100 pi times the factor; spline parameters beyond the factor times
// their box; types without a natural range are never far.
QUARNEL_API int trouble_to_evaluate(const geom_record* srf, const double uv[2], double factor);
// The same test under the name the intersection code asks: non-zero when the uv lies absurdly far
// outside the surface's natural range, `factor` as above (0: 10).
QUARNEL_API int uv_far_out_of_srf(const geom_record* srf, const double uv[2], double factor);

// 1 when the curve parameter t is far outside the entity's range (closed simple curves: beyond
// 1000 periods; free-form curves: far from [0, 1]) or past a hyperbola's asymptote.
QUARNEL_API int ent_far_or_wrapped(const sec_entity* ent, double t, double factor);

// Per direction: flag 1 when the parameter is limited, with its typical step (scale) and its
// largest sensible magnitude (limit). Flags are cleared first; scale and limit are written only
// where a flag is set. Always 0.
QUARNEL_API int srf_param_limits(const geom_record* srf, double scale[2], double limit[2],
                                 int32_t flag[2]);

// srf_param_limits in the form the foreign surfaces hand on to a base surface: limits receives
// (scale u, scale v, limit u, limit v), flags the two flags.
int srf_param_limits_of_move(const geom_record* srf, const double uv[2], double limits[4],
                             int32_t flags[2]);

// 1 when the uv lies outside the surface's box widened by 1e-4 of its size and the first-order
// 3D offset of the overshoot (ou Su + ov Sv) is longer than the tolerance; else 0.
QUARNEL_API int pnt_far_outside_envlp(const geom_record* srf, const double uv[2], double tolerance);

QUARNEL_END_C
