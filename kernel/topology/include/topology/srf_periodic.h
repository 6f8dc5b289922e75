// Periodicity of surfaces and the moves of uv values by whole periods: which directions of a
// surface are closed and with which period, bringing a uv next to a reference, the pole
// reflection of a sphere-shaped torus, and the tests of a uv box or a point's neighbourhood
// against a surface's uv box (envlp).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;

// Answers of check_uv_box_on_srf.
inline constexpr int UV_BOX_WIDER_THAN_PERIOD = 348;
inline constexpr int UV_BOX_HOLDS_SING_LINE = 349;

QUARNEL_BEGIN_C

// flags[0], flags[1]: 1 when the surface is periodic in u, v; periods[] the periods. Both are
// cleared first; a period slot may hold a value while its flag is 0 (a closed profile whose
// parameter does not span one period), callers read it only where the flag is 1. 1 when a flag
// is set, else 0 (also for a null surface).
QUARNEL_API int periodic_srf(const geom_record* srf, int32_t flags[2], double periods[2]);

// Moves each periodic component of uv by whole periods towards the reference (the middle of the
// surface's envlp where the reference is null); on a sphere-shaped torus with fix 3546 the pole
// reflection follows.
QUARNEL_API void adjust_periodic_uv_low(const geom_record* srf, const double* ref_uv, double uv[2]);
// adjust_periodic_uv_low towards the middle of the envlp.
QUARNEL_API void adjust_uv_to_period_mid(const geom_record* srf, double uv[2]);

// Where the pole (an odd multiple of pi/2) nearest to the middle of ref_v and v lies: 1 strictly
// between them (1e-9 margin), -1 at one of them, 0 apart.
QUARNEL_API int pole_between_v(double ref_v, double v);
// On a sphere-shaped torus (u, v) and (u + pi, pi - v) are one point: replaces uv by that twin,
// moved next to the reference, when the pole lies between reference and value, or lies at one of
// them and the twin's v is nearer. 1 when replaced.
QUARNEL_API int reflect_uv_over_pole(const double ref_uv[2], double uv[2]);

// 1 when in some periodic direction the envlp is wider than n periods by more than 1e-9.
QUARNEL_API int envlp_spans_periods(const geom_record* srf, double n);
// 0 when the uv box (umin, vmin, umax, vmax) can be the surface's box; UV_BOX_WIDER_THAN_PERIOD
// when it spans more than a period; UV_BOX_HOLDS_SING_LINE when a singular iso-line lies strictly
// inside. The surface's envlp is the same afterwards. K_INVALID_INPUT for a null argument.
QUARNEL_API int check_uv_box_on_srf(geom_record* srf, const double box[4]);

// The uv box the 3D radius r spans around the point, against the surface's envlp: 1 inside, -1
// touching its border, 0 outside. An envlp narrower than the box is recomputed from the
// contours first.
QUARNEL_API int pnt_in_on_outside_envlp(const double uv[2], geom_record* srf, double r);

QUARNEL_END_C
