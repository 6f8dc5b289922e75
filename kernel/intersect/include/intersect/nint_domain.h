// Small operations of the numeric intersection on the parameter domains of a surface pair: the
// count of grid lines of a parameter and the uniform lists of a surface, the pair's tolerance and
// scale, the test for a badly parametrised surface, whether the current feature lets the tracer
// reset an envelope, and moving points, boxes and envelopes within the domains (periods,
// envelope bounds and their extension, singular bands, the rulings' period of a ruled surface).
//
// A uv box is (umin, vmin, umax, vmax). A quadruple is (u1, v1, u2, v2).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct edge_record;
struct geom_record;
struct nint_grid;
struct qb_zone;

// Largest size in bytes of a start-point grid: (n1 + 1)(n2 + 1) cells of 24 bytes each.
inline constexpr int32_t NINT_GRID_BYTES = 524288;
inline constexpr int32_t NINT_GRID_CELL_BYTES = 24;

// Answer of uv_on_other_srf when the projected point lies farther than the part accuracy.
inline constexpr int NINT_NOT_ON_OTHER_SRF = 279;

// The work context of the start-point search: a growable array of record pointers, the zone the
// records come from and the "in use" word.
struct nint_zone_ctx {
    void** items; // growable array
    qb_zone* zone;
    int32_t in_use;
};

// What the envelope extensions need to know of the surface whose envelope they extend: per
// parameter k a lock (locked[k] non-zero: the bounds stay), whether it is periodic and its period
// (periodic_srf), and the positions the extension must not run past (singular or trimmed
// values: stops[k][0 .. n_stops[k] - 1]; may be null when n_stops[k] is 0).
struct nint_envlp_item {
    int32_t locked[2];
    int32_t periodic[2];
    double period[2];
    int32_t n_stops[2];
    const double* stops[2];
};

// One surface with iso-parameter lines of it (pnt_on_bound_iso): line i holds parameter
// index[i] (0: u, 1: v) at value[i].
struct nint_iso_item {
    const geom_record* srf;
    int32_t n;
    const int32_t* index;
    const double* value;
};

QUARNEL_BEGIN_C

// ---- Sizing and tolerances ------------------------------------------------------------------

// The grid lines of parameter k = 1 - index of the surface being gridded (srf2). ranges[a][k] is
// the grid's range (low, high) of that parameter; spacings[k] the wanted spacing; counts[index]
// is read as the other parameter's count. Writes range_out (the widened range, pulled in to 0.49
// spacing beyond srf2's envelope), counts[k], spacing_out[k], *kind_out and *flag_out. 0;
// K_INVALID_INPUT for a null argument, an index other than 0 and 1, or a spacing that is not
// positive and finite.
QUARNEL_API int grid_param_count(const geom_record* srf1, const geom_record* srf2,
                                 const double (*ranges)[2][2], int a, int index,
                                 const double spacings[2], double range_out[2], int32_t counts[2],
                                 double spacing_out[2], int32_t* kind_out, int32_t* flag_out);

// Whether a RULED_SRF or SPLSRF is of the kind that gets no second grid interval in
// grid_uniform_lists: int (surface, other surface) -> non-zero when excluded. Reached by this
// name; unbound, no surface is excluded.
#define NINT_SRV_UNIFORM_EXCLUDED "grid_uniform_excluded_srf"
typedef int (*nint_uniform_excluded_fn)(const geom_record* srf, const geom_record* other);

// The two lists 2 index and 2 index + 1 of the grid (u and v of one surface) made uniform over
// the uv box `bounds` (umin, vmin, umax, vmax). Per parameter j, with range w = high - low:
// count = floor(w / spacings[j] + 1.5); at least 2 for a RULED_SRF with fix 3788 or a SPLSRF
// with fix 3855 that is not excluded (NINT_SRV_UNIFORM_EXCLUDED); at most trunc(20 scale) unless
// srf is a CYL_SPLSRF with fix 4084; at least trunc(5 w / keep_spacing) when the list's keep_flag
// is set. With srf given, an end of the range nearer its envelope bound than one interval
// (w / count) moves onto it, else the end is marked in open_end (without srf no end is marked).
// When (n1 + 1)(n2 + 1) x 24 exceeds 524288 both counts are multiplied by sqrt(524288 / that)
// (truncated); a count that drops to 0 becomes 1 and the other 10921. Each list then holds
// count + 1 values evenly from low to high. 0; K_INVALID_INPUT for a null grid, spacings or
// bounds, an index other than 0 and 1, a spacing that is not positive and finite, or a box
// that is not finite or runs backwards.
QUARNEL_API int grid_uniform_lists(nint_grid* grid, int index, const double spacings[2],
                                   double scale, const geom_record* srf, const double bounds[4],
                                   const geom_record* other);

// Empties (or creates: room for 40 records, a zone of 524288 bytes) the start-point search's
// work context and marks it in use; answers it.
QUARNEL_API nint_zone_ctx* nint_zone_reset(void);
// The work context (null fields until the first reset).
QUARNEL_API nint_zone_ctx* nint_zone_ctx_get(void);
// Frees the work context's array and zone and clears the "in use" word.
QUARNEL_API void nint_zone_release(void);

// Half the thickness of srf2's outline along the normal of srf1 at the foot of srf2's outline
// centre (in the frame unit Su, N x Su, N there); the coarse outline with fix 1926. The part
// size when the foot is not found or Su has no direction.
QUARNEL_API double srf_pair_scale(const geom_record* srf1, const geom_record* srf2);

// Extension factors from the distance still to cover: r is the largest distance between a corner
// of the box `outline` (two 3D corners; a point is the box whose corners are both that point)
// and a corner of the surface's outline. For each parameter k with flags[k] set: values[k] is
// multiplied by 2 r / (speed_k range_k), speed_k the parameter speed of the surface at the middle
// of its envelope (calc_srf_uv_speeds) and range_k = ranges[k] its uv width, or by
// 999999999.9999999 when the speed or the width is below 1e-9; an unflagged values[0] becomes 0
// (an unflagged values[1] is left). 0; K_INVALID_INPUT for a null argument or a parameter that
// is not finite.
QUARNEL_API int curvature_par_scale(const double outline[2][3], const geom_record* srf,
                                    const double ranges[2], const int32_t flags[2],
                                    double values[2]);

// The relative tolerance of a pair (see the switch below): switch off, 4 x the relative accuracy;
// on, a / part size for a = srf_pair_scale (at least 1e-9) when a is below 0.4 x the part
// accuracy, else 0.4 x the relative accuracy.
QUARNEL_API double nint_pair_tol(const geom_record* srf1, const geom_record* srf2);
// The tracer's switch that nint_pair_tol reads; answers the old value.
QUARNEL_API int nint_set_pair_tol_switch(int on);

// 1 when, with fix 4306, a surface that is neither analytic nor linearly ruled has a squared
// derivative along a parameter just beyond its envelope (1 percent of the range past either
// bound) more than 1e5 times the one at the envelope centre. 0 otherwise and for null.
QUARNEL_API int srf_badly_parametrised(const geom_record* srf);

// Whether the current feature of the store lets the tracer reset a contour's envelope: 1 when
// there is no current feature; 0 for a feature of type 913, of type 914 with fix 3049, of type
// 1241, or of type 942 whose type block carries the flag 0x8000; else 1.
QUARNEL_API int in_tweak_context(void);

// ---- Points, boxes and envelopes ------------------------------------------------------------

// p = (1 + a) p - a q when a is not 0; then q = (1 + b) q - b p_old when b is not 0 (3D points).
QUARNEL_API void pnts_push_apart(double p[3], double q[3], double a, double b);

// The side of the reference point (or, without one, of the reference vector) on which the
// surface lies at uv, measured along its unit normal N: with v = point - reference (or the
// reference vector) and c = v . N, 0 when c^2 <= 1.96e-6, 1 when c > 0.0014, -1 when c < -0.0014,
// otherwise *side is left alone. derivs (6 doubles, or null) receives Su and Sv. 0; the
// evaluation's status when the surface cannot be evaluated; K_INVALID_INPUT for a null argument.
QUARNEL_API int pnt_side_of_srf(double* derivs, int32_t* side, const geom_record* srf,
                                const double uv[2]);
// The reference point (null: none) and vector that pnt_side_of_srf measures from.
QUARNEL_API void nint_set_side_ref(const double* pnt, const double vec[3]);

// For every band i (centre bands[i][0], width bands[i][1]) other than `own` whose closed span
// meets [*low, *high]: when value lies above the centre the low end moves to the band's upper
// edge, else the high end to its lower edge.
QUARNEL_API void keep_clear_of_bands(int own, const double (*bands)[2], int n, double value,
                                     double* low, double* high);

// Each side of the uv box that the point passes by more than 1e-9 moves beyond the point by 0.001
// of the excess; a side that would then leave the surface's envelope by more than 1e-9 becomes
// the envelope bound moved inwards (by 5e-6 at a low side, 7e-6 at a high side).
QUARNEL_API void widen_bounds(double box[4], const double uv[2], const geom_record* srf);

// The u range of one period of a RULED_SRF's rulings around its envelope: with m the smaller of
// the periods of its two curves (get_entity_period; 999999999.9999999 for a curve that is not
// closed or missing), range = [umin - h, umax + h], h = (m - (umax - umin)) / 2. 0;
// K_INVALID_INPUT for a null argument or a surface other than RULED_SRF.
QUARNEL_API int spline_u_limits(const geom_record* srf, double range[2]);

// 1 when both surfaces are FILLET_SRF or CYLINDER and the edge is NON_REFINABLE_EDGE or
// ARTIFICIAL_EDGE; else 0 (and for null).
QUARNEL_API int fillet_cyl_smooth_edge(const geom_record* srf1, const edge_record* edge,
                                       const geom_record* srf2);

// Grows the envelope (umin, vmin, umax, vmax) of each parameter k that is not locked, has a width
// w of at least 1e-9 and a factor f = factors[k] of at least 1e-9, to (low - f w, high + f w);
// a stop of that parameter lying between a new bound and the old one (1e-9 slack on both sides)
// pulls the new bound back to itself. 0; K_INVALID_INPUT for a null argument.
QUARNEL_API int envlp_extend_by_factor(const nint_envlp_item* item, double envlp[4],
                                       const double factors[2]);
// Each unlocked periodic parameter with a width w of at least 1e-9 and a positive period T gets
// the envelope of one period around its middle (both ends move out by (T - w) / 2); the stops,
// each brought into the period around that middle (adjust_mod_period), pull the new ends back
// as in envlp_extend_by_factor. 0; K_INVALID_INPUT for a null argument.
QUARNEL_API int envlp_extend_periodic(const nint_envlp_item* item, double envlp[4]);

// uv holds two uv pairs of one surface. The first periodic parameter k (flags[k]) at which the
// first pair, else the second, lies on a bound of the box (within 1e-9) shifts the k value of
// both pairs by periods[k]: down for a match of the first pair, up for the second. 1 with *k_out
// = k; 0 when no pair lies on a periodic bound.
QUARNEL_API int shift_pnt_by_period(int unused, double uv[4], const double box[4],
                                    const double periods[2], const int32_t flags[2],
                                    int32_t* k_out);

// The first side of the uv box that the ray from start along dir reaches (parameters with
// |dir| of at least 1e-9; the smallest non-negative ray parameter t, earlier parameter on ties
// within 1e-9), exit = start + t scale dir. The parameter index of that side, -1 when none.
QUARNEL_API int ray_exit_uv_box(const double box[4], const double start[2], const double dir[2],
                                double scale, double exit[2]);

// out = the given step (4 doubles), or second - first when no step is given. 0; 25 when
// neither a step nor both quadruples are given.
QUARNEL_API int uv_diff_or_copy(double out[4], const double* first, const double* second,
                                const double* step);

// Projects the point of srf1 at uv1 onto srf2 from the uv given (in/out, Newton); periodic
// parameters are brought within one period of the start. 0; the projection's status; 279 when
// the two points lie farther apart than the part accuracy.
QUARNEL_API int uv_on_other_srf(double uv[2], const geom_record* srf1, const double uv1[2],
                                const geom_record* srf2, const int32_t flags[2],
                                const double periods[2]);

// For each of the two items: flag 1 when one of its iso-lines collapses onto the item's point
// at uv[2 i], uv[2 i + 1] (the surface there and at the line's middle lie within the part
// accuracy), else 0.
QUARNEL_API void pnt_on_bound_iso(const nint_iso_item items[2], const double uv[4],
                                  int32_t flags[2]);

// 25 for a missing surface, the same surface twice, a foreign pipe or sphere surface, or an
// envelope narrower than 1e-9 in a parameter; else 0.
QUARNEL_API int srf_pair_envlps_valid(const geom_record* srf1, const geom_record* srf2);

QUARNEL_END_C
