// Whether two section entities describe the same curve within a length tolerance, optionally
// after a placement of the first one (a 4 x 3 transform, rows 0 to 2 the axes as columns, row 3
// the origin; null: none), and in which relative direction.
//
// Results: 1 the same curve run the same way, -1 run the other way, 0 not the same;
// K_NOT_IMPLEMENTED (13) for the huge spline kinds (66, 67), reported under "equal_ent_trf".
// Points are compared by squared distances against the squared tolerance.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// The per-type comparison of a (moved by `placement`) with b. Types and their rules:
// points (1) and lines (2) by their stored points, the result being the product of the flips
// (negated for a line whose ends match crossed); arcs (3, 15, 22) by their points at 0, 0.5 and 1
// or, with `arc_mode`, by centre, axis and radius (result 1); splines (12), B-splines (19) and
// splines with second derivatives (59) by their data (flip product); partial ellipses (30) by six
// samples, full ellipses (58, or 30 over a whole turn) by their frames and radii; composite curves
// (41) and trains (65) component by component, forwards or backwards; curves from equations (62)
// by their frames (a's moved), texts, ranges and break parameters; uv curves (56) through the
// host's "equal_uv_crv_trf" (unbound: 0). Every other pairing gives 0.
QUARNEL_API int equal_ent_trf(const sec_entity* a, const sec_entity* b,
                              const double placement[4][3], int arc_mode, double eps);
// equal_ent_trf without a placement and with arc mode off.
QUARNEL_API int equal_ent(const sec_entity* a, const sec_entity* b, double eps);

// n samples (at least 3) at u = i / (n - 1): 1 when a(u_i), moved, lies within eps of b(u_i) for
// every i; else -1 when it lies within eps of b(u_(n-1-i)) for every i; else 0.
int equal_ents_sampled(const sec_entity* a, const sec_entity* b, const double placement[4][3],
                       int32_t n, double eps);

// Two interpolating splines (code 12, not construction): the same number of points, parameters
// within par_tol, points (a's moved) within pnt_tol, and every tangent component (a's turned by
// the placement's axes) equal by the host comparison "float_equal_eps_zero_eps_g" (relative
// tolerance tan_tol, zero threshold tan_eps; unbound: equal). 1 or 0.
QUARNEL_API int equal_splines_low(const sec_entity* a, const sec_entity* b,
                                  const double placement[4][3], double par_tol, double pnt_tol,
                                  double tan_tol, double tan_eps);
// equal_splines_low without a placement.
QUARNEL_API int equal_spline_ent(const sec_entity* a, const sec_entity* b, double par_tol,
                                 double pnt_tol, double tan_tol, double tan_eps);
// Two B-splines (code 19): equal control point counts, weights on both or neither and equal
// within eps, knots within eps, control points (a's moved) within eps. 1 or 0.
QUARNEL_API int equal_bsplines_trf(const sec_entity* a, const sec_entity* b,
                                   const double placement[4][3], double eps);

// Two conics of the ellipse kinds (30, 58) with the same centre, plane and semi-axes (a's
// moved): 1 or -1 as the two run the same way or not, 0 when they differ. `map` (two doubles,
// may be null) receives the parameter relation: the unit parameter t of a corresponds to
// map[0] t + map[1] on b.
QUARNEL_API int equal_ellipses_trf(const sec_entity* a, const sec_entity* b,
                                   const double placement[4][3], double map[2], double eps);
// The comparison of ellipses that models made before the newer one keep (equal_ellipses_trf
// uses it while the host switch "full_ellipse_trf_bind_fixed" answers 0): frames and semi-axes
// as above, the result 1 (times the sense of the normals under "is_place_same_ents_fix"), the
// map from the angle ranges by the flips and the relation of the axes; written even without a
// match.
int equal_ellipses_trf_old(const sec_entity* a, const sec_entity* b, const double placement[4][3],
                           double map[2], double eps);
// Non-zero when ellipse e1, moved by the placement, is ellipse e2; ac receives (a, c) with
// t2 = a t1 + c. 0 (ac untouched) otherwise.
QUARNEL_API int ellipse_param_map(const sec_entity* e1, const sec_entity* e2,
                                  const double placement[4][3], double ac[2], double tol);
// 1 for a full ellipse (58), or an ellipse (30) over at least 2 pi - 0.0001; else 0.
QUARNEL_API int is_full_ellipse_entity(const sec_entity* ent);

// n points within tol of each other, coordinate by coordinate (a's moved by the placement in the
// _trf form; null: none). 1 or 0; null arrays with n > 0 give 0.
QUARNEL_API int same_array_3d(const double (*a)[3], const double (*b)[3], int32_t n, double tol);
QUARNEL_API int same_array_3d_trf(const double (*a)[3], const double (*b)[3], int32_t n,
                                  const double placement[4][3], double tol);

QUARNEL_END_C
