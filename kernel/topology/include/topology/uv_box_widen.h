// Widening of uv boxes: by a fraction of their span, staying within one period and stopping at
// the surface's singular lines; the singular line a range reaches; the shifts by whole periods
// that bring one box next to another.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;

// The singular iso-lines of a surface (at most four): line i fixes coordinate 1 - dir[i] at
// param[i] (dir 0: a line v = param, dir 1: a line u = param), within tol[i].
struct srf_sing_lines {
    int32_t count;
    double param[4];
    double tol[4];
    int32_t dir[4];
};

// The registry name under which the singular lines of a surface are found:
// int (const geom_record* srf, const double* box_or_null, srf_sing_lines* out), answering the
// number of lines.
#define CALC_SING_ALL_NAME "calc_sing_all"

// Widens box (umin, vmin, umax, vmax) by the fractions fu, fv of its spans: on both sides by f
// (symmetric) or on one side by 2 f (the side of f's sign); a periodic direction grows at most to
// just below its period; the growth stops at a singular line it would cross (factor times that
// line's tolerance short of it). K_OK; K_INVALID_INPUT for null arguments.
QUARNEL_API int extend_uv_box_w_sing(const geom_record* srf, double box[4], double fu, double fv,
                                     int32_t sym_u, int32_t sym_v, double factor);

// The 1-based number of the first line fixing coordinate k whose value lies strictly inside
// (lo - a, hi + b), (a, b) = (its tol, 1e-9) for side < 0 and (1e-9, its tol) otherwise; 0 when
// none (and for a null record).
QUARNEL_API int sing_line_in_range(const srf_sing_lines* lines, double lo, double hi, int32_t k,
                                   int32_t side);

// For each direction k: count 1 and shift 0 when not periodic; otherwise the shifts by whole
// periods that bring each end of B's range (its point at B's middle in the other coordinate,
// mapped by the 2D transform when given) nearest A's middle, count 1 when both agree within 1e-9
// else 2. shifts[j][k] is end j's shift in direction k. K_OK; K_INVALID_INPUT for null arguments
// or a periodic direction without a positive period.
QUARNEL_API int periodic_shifts_to_box(const double box_a[4], const int32_t periodic[2],
                                       const double periods[2], const double box_b[4],
                                       const double* trf2d, int32_t counts[2], double shifts[2][2]);

// Merges the surface's outline (or, with a placement, a PLANE's outline recomputed under it and
// the placed box for other types) into the given outline (update_outline with the flag). K_OK;
// K_INVALID_INPUT for null arguments; the outline computation's status otherwise.
QUARNEL_API int update_outline_with_srf(const geom_record* srf, const double trf[4][3],
                                        int32_t flag, double outline[6]);
