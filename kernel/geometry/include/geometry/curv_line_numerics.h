// Numeric routines of the curvature analysis along iso-lines: the objective of the searches for
// the curvature across an iso-line and its sampling, the side toward which a surface turns at a
// singular iso-line, and the parameter in which to step off a point without a normal.
#pragma once

#include <quarnel/export.h>

struct geom_record;

// The context of the one-parameter searches along an iso-line: the surface, the index k of the
// parameter that varies along the line (0 u, 1 v), the fixed value x of the other one and the
// sign s (+1 or -1) of the value.
struct cross_curv_ctx {
    const geom_record* srf;
    int k;
    double x;
    double s;
};

QUARNEL_BEGIN_C

// powell objective at t = point[0] (data: cross_curv_ctx): s times the normal curvature of the
// iso-curve across the line (the curvature vector of Sv, Svv when k is 0, of Su, Suu when k is 1,
// dotted with the unit normal); 999999999.9999999 outside [envlp[k] - 1e-9, envlp[k + 2] + 1e-9].
// Mode 2 sets step[0] to a tenth of the line's range. 0, or the status of the curvature vector
// (K_INVALID_INPUT for a null context or surface).
int cross_curv_powell_fn(const double* point, void* data, int mode, int iteration, double* value,
                         double* step);
// The objective at the nine points lo + (hi - lo) i / 9 of the line's range: each successful value
// raises *max (and *t_max) when larger and lowers *min (and *t_min) when smaller.
void sample_cross_curv_on_isoline(cross_curv_ctx* ctx, double* max, double* min, double* t_min,
                                  double* t_max);
// The side toward which the surface turns at the singular iso-line on which coordinate k runs
// from lo to hi with coordinate 1 - k at x: +1 or -1 when the nine samples agree, else 0.
int sing_line_curv_sign(const geom_record* srf, int k, double x, double lo, double hi);
// Where Su x Sv vanishes: the coordinate (0 u, 1 v) in which to step and the step *h (the larger
// move off the point in 3D of the two). der1 = Su, Sv; der2 = Suu, Suv, Svv.
int degenerate_step_dir(const double der1[6], const double der2[9], double* h);

QUARNEL_END_C
