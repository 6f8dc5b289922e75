// Trimming section entities: the part of an entity between two of its unit parameters (0 at the
// start, 1 at the end, in the direction of travel, `flip` honoured as eval_section_entity takes
// it) written into a second entity. A circle trimmed becomes an arc, a full ellipse an ellipse;
// every other kind keeps its code. Spline-like kinds keep the breakpoints that fall inside the
// interval, except those closer to a new end than a hundredth of the neighbouring interval.
//
// Statuses: K_OK; K_FAILED (26) a kind without a rule, an output of the wrong kind, a failing
// trim of a part (B-spline, composite component, plane curve); K_NOT_IMPLEMENTED (13) a closed
// composite curve (trim_compcrv); ENT_TRIM_TOO_SHORT (3) an interval refused for its length.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

enum ent_trim_status : int {
    ENT_TRIM_TOO_SHORT = 3, // trim_sec_entity_min_len: an empty or too short interval
};

// A breakpoint closer to a new end than this share of its neighbouring interval is dropped.
inline constexpr double ENT_TRIM_NEAR_SHARE = 0.01;

QUARNEL_BEGIN_C

// The part from a to b of `ent` into the entity *out: a new one of the output kind when *out is
// null (stored there), else *out, whose code must be the output kind's. The output may be the
// input itself. K_OK or K_FAILED; an output allocated here for a kind without a rule is released
// and *out cleared.
int trim_sec_entity(const sec_entity* ent, double a, double b, sec_entity** out);

// Conics (30, 32, 58): the parameter range cut to [a, b], the system and semi-axes copied, the
// ends the points at a and b. `out` is a conic record (it may be `ent`). K_OK.
int trim_conic(const sec_entity* ent, sec_entity* out, double a, double b);

// A curve from equation (62): `out` becomes a copy of `ent` (unless it is `ent`) with the
// equation range cut to [a, b] (swapped, reported, when a > b) and the breakpoints inside it,
// re-based to [0, 1]. Answers 1 whatever happened.
int trim_crv_fr_eqn(const sec_entity* ent, double a, double b, sec_entity* out);

// A spline with second-derivative ends (59): points, tangents and parameters cut to [a, b] (a
// and b swapped when a > b), the second derivatives at the new ends stored. `out` is a type-59
// record (it may be `ent`). Answers 1.
int trim_spline_w_2der(const sec_entity* ent, double a, double b, sec_entity* out);

// An interpolating spline (12) cut to the unit parameters [a, b] (swapped when b < a, and then
// the result reversed, flip 1, when `reverse` is set), into `out` (a type-12 record, which may be
// `ent`): the new ends evaluated, the breakpoints strictly inside kept (except those closer to a
// new end than ENT_TRIM_NEAR_SHARE of their interval) with their points and tangents. A periodic
// spline (tan_cond 4, or SPL_COND_TRANSLATED, whose copies move by the last point minus the
// first) is unrolled over the periods the range reaches; unless the range is one period the
// result has given end tangents (tan_cond 3). K_OK; K_FAILED (reported) for another kind, a
// spline whose arrays differ in length or have fewer than two points, or a bound not finite.
int trim_spline_range(const sec_entity* ent, double a, double b, int reverse, sec_entity* out);
// trim_spline_range without reversal.
int trim_spline_range_std(const sec_entity* ent, double a, double b, sec_entity* out);
// A cylindrical spline (55): its inner spline trimmed through a temporary type-12 spline; the
// arrays and the end-condition word go to `out` (a type-55 record, which may be `ent`), whose
// local system becomes the input's. The status of trim_spline_range.
int trim_cyl_spline(const sec_entity* ent, double a, double b, sec_entity* out);

// Composite curves (41). Component i of n covers the composite parameters i/n to (i + 1)/n.
// The range [first, last] of components touched by [min(a, b), max(a, b)], with the part of the
// first (from `start`) and of the last (to `end`) inside it; `count` = last - first + 1.
void comp_crv_trim_range(const sec_entity* composite, double a, double b, int32_t* first,
                         int32_t* last, double* start, double* end, int32_t* count);
// The trimmed composite into `out` (another composite record; reported, and done, when it is the
// input): its components are the trimmed first and last and copies of those between, each
// owned. K_NOT_IMPLEMENTED for a closed composite; the status of the first component's trim
// when it fails, else that of the last's; K_EMPTY_ENTITY for a composite without components.
int trim_compcrv(const sec_entity* composite, double a, double b, sec_entity* out);
// trim_compcrv, also in place: when `out` is the input the trim goes into a temporary composite
// whose components then replace the input's own.
int trim_compcrv_w_inplace(sec_entity* composite, double a, double b, sec_entity* out);

// trim_sec_entity with the parameters in either order: when b < a they are swapped and, with
// `reverse` set, the result is reversed.
int trim_sec_entity_any_order(const sec_entity* ent, double a, double b, int reverse,
                              sec_entity** out);
// trim_sec_entity, refusing an interval whose sampled length (through its middle point) is
// below `tolerance`: K_FAILED for b < a, ENT_TRIM_TOO_SHORT for b = a or a short interval. The
// length is tested (for any interval but 0 to 1) when the host switch "check_and_trim_any_ent" is
// on (on when unbound), and otherwise only for entities with two ends (ent_has_no_ends 0) that are
// not plain splines (type word exactly 12).
int trim_sec_entity_min_len(const sec_entity* ent, double a, double b, sec_entity** out,
                            double tolerance);
// *out = t, moved to 0 or 1 (a composite: to the end of the component holding t, k/n) when the
// point at t lies within `dist` of that end. K_OK.
int snap_par_to_ent_end(const sec_entity* ent, double t, double dist, double* out);

QUARNEL_END_C
