// Singular iso-lines of surfaces as the curvature and normal services read them: the record that
// lists up to four lines, the call that fills it and the test whether the normal stays the same
// along one line.
//
// A singular line is an iso-line that the surface maps to one 3D point. Direction 0 is a line
// v = param (u varies along it), direction 1 a line u = param; tol is the parameter width around
// param within which a uv counts as lying on the line.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
// The record itself (srf_sing_lines: count, then param, tol and dir of up to four lines) is
// declared once, with the widening of uv boxes that stops at the lines.
#include <topology/uv_box_widen.h>

struct geom_record;

// The lines the record holds; entries beyond `count` are undefined, and callers that keep the
// record zero it first.
inline constexpr int SRF_SING_LINES_MAX = 4;
static_assert(sizeof(srf_sing_lines::param) == SRF_SING_LINES_MAX * sizeof(double));

// The name under which the singular-line search of surfaces is bound, and its form: (surface,
// uv box (umin, vmin, umax, vmax) or null, record out) -> the number of lines written.
inline constexpr const char* CALC_SING_NAME = "calc_sing";
typedef int (*calc_sing_fn)(const geom_record* srf, const double* box, srf_sing_lines* out);

QUARNEL_BEGIN_C

// The surface's singular lines within the box through the function bound as CALC_SING_NAME: the
// record is zeroed first; unbound, no line is found. Answers the count (0 for a null surface or
// record, and at most SRF_SING_LINES_MAX).
int calc_sing_bound(const geom_record* srf, const double* box, srf_sing_lines* out);

// 1 when the unit normal of the iso-line along which coordinate k varies from lo to hi, with
// coordinate 1 - k at x, is the same (parallel in the same sense) at the middle and at the eight
// points from 10% to 90% of the range; else 0 (also for a null surface, k other than 0 or 1, or
// a normal that cannot be evaluated).
int isoline_normal_is_const(const geom_record* srf, int k, double x, double lo, double hi);

// The params, in record order, of up to two lines that fix coordinate c (lines of direction
// 1 - c); the number written to values (0 for a null record).
QUARNEL_API int sing_params_of_dir(const srf_sing_lines* lines, int c, double values[2]);

QUARNEL_END_C
