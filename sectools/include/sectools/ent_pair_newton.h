// Newton solvers on pairs of section entities, two unknowns: the parameter u on entity A and v on
// entity B. They find where two curves cross in the XY plane, where they touch there (parallel
// tangents with a common normal), the closest points of two curves in space and a transversal
// crossing in space; a one-unknown solver finds where one coordinate of an entity is extreme.
//
// Parameters are the unit parameters of eval_section_entity. Each solve keeps its parameters in
// a window per entity: a line or centre line (2, 5) runs in [-49999999.5, 50000000.5], any other
// entity in [-4.5, 5.5], unless the caller gives windows of its own (not for lines). The first
// two steps are damped (by 3, then by 2); a step that would leave the window is cut at its edge
// and does not count as converged; a solve converges when both steps are at most 1e-9 and no cut
// was needed.
//
// Statuses besides those listed per function: the base library's Newton statuses (10 the
// iteration limit, 33 a vanishing or non-finite Jacobian or residual), and the status of a
// failed evaluation of either entity.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

// The pair an entity-pair solve works on.
struct ent_pair_newton {
    const sec_entity* ent_a;
    const sec_entity* ent_b;
    int32_t iter;     // steps checked in this solve (reset by newton_ent_pair)
    double win[2][2]; // parameter window (low, high) of A, then of B
};

// The callback of an entity-pair solve, in the base library's Newton_n protocol: mode 0 fills
// the residual f[2] and the Jacobian jac[4] (row-major, by u then v) at x = (u, v); any other
// mode checks the step in f (ent_pair_step_check).
typedef int (*ent_pair_fcn)(const double* x, double* f, double* jac, int mode, void* pair);

// A start value outside its window (or not finite).
inline constexpr int ENT_PAIR_OUT_OF_WINDOW = -1;
// ent_x_ent_3d_newton: the two tangents are nearly parallel.
inline constexpr int ENT_PAIR_PARALLEL = 13;
// ent_x_ent_3d_newton: the solution is not a common point of the two entities.
inline constexpr int ENT_PAIR_NOT_COMMON = 33;
// line_x_line_slopes: parallel or degenerate lines.
inline constexpr int ENT_PAIR_PARALLEL_LINES = 18;

QUARNEL_BEGIN_C

// Solves fcn = 0 from (*u, *v) on the pair's entities; the windows (low A, high A, low B, high B)
// replace the default windows of entities that are not lines (null: the defaults). At most 10
// steps. 0 with u and v solved (brought into the period of a closed entity, normalize_ent_param);
// -1 when a start value lies outside its window (nothing evaluated); 92 (K_INVALID_INPUT) for
// a null argument; otherwise the solver's status with u and v at its last iterate.
QUARNEL_API int newton_ent_pair(ent_pair_newton* pair, double* u, double* v, ent_pair_fcn fcn,
                                const double* windows);

// The check of a step at x = (u, v) (the next iterate is x - step): counts the step, damps the
// first two, cuts a step that would leave the window. 1 when accepted as converged, else 0.
QUARNEL_API int ent_pair_step_check(ent_pair_newton* pair, const double* x, double* step);

// The three callbacks (data: the ent_pair_newton). Residuals, with P, A', A'' of A at u and
// Q, B', B'' of B at v:
//   tangency (XY):        A'.x B'.y - B'.x A'.y,  (P - Q).A' over x and y;
//   closest points (3D):  (P - Q).A',  (P - Q).B';
//   intersection (XY):    P.x - Q.x,  P.y - Q.y.
// The intersection callback also refuses a converged step while the two points lie farther
// apart in XY than 1e-5 times the summed speeds (a step that died out on a singular Jacobian).
QUARNEL_API int ent_pair_tangency_fcn(const double* x, double* f, double* jac, int mode,
                                      void* pair);
QUARNEL_API int ent_pair_closest_fcn(const double* x, double* f, double* jac, int mode, void* pair);
QUARNEL_API int ent_pair_xy_x_fcn(const double* x, double* f, double* jac, int mode, void* pair);

// Where the two entities touch in XY (tangency callback), with the default windows or the given.
QUARNEL_API int ent_pair_tangency(ent_pair_newton* pair, double* u, double* v);
QUARNEL_API int ent_pair_tangency_win(ent_pair_newton* pair, double* u, double* v,
                                      const double* windows);
// The closest points of the two entities in space.
QUARNEL_API int ent_pair_closest(ent_pair_newton* pair, double* u, double* v);

// Where the two entities cross in XY. When the crossing solve fails by its limit or gives up
// (10 or 33), the touching solve runs from where it stopped; when that ends (0, 10 or 33) with
// the two points closer than 1e-5 times the sum of the two speeds, the answer is 0 (a touching
// intersection at the parameters it left), else the crossing solve's status.
QUARNEL_API int ent_pair_xy_x(ent_pair_newton* pair, double* u, double* v);
QUARNEL_API int ent_pair_xy_x_win(ent_pair_newton* pair, double* u, double* v,
                                  const double* windows);

// A transversal crossing of two entities in space from (*u, *v): the two points are brought
// together within the plane normal to both tangents (at most 25 steps). 0 with u and v written;
// 13 when the tangents at the start are nearly parallel (their cross product shorter than
// 0.0014); 33 when the solution's points lie farther apart than the model epsilon; 92
// (K_INVALID_INPUT) for a null argument or a start value that is not finite; otherwise the
// solver's status (u and v unchanged).
QUARNEL_API int ent_x_ent_3d_newton(const sec_entity* ent_a, const sec_entity* ent_b, double* u,
                                    double* v);

// Where coordinate k (0, 1, 2) of the entity has an extreme: its first derivative vanishes
// (within 1e-9), from *t, at most 10 steps. 0 with *t solved, else the solver's status (*t at
// its last iterate); 92 for a null argument, k out of range or a start that is not finite.
QUARNEL_API int ent_coord_extreme(const sec_entity* ent, int32_t k, double* t);

// The crossing of the infinite lines through two straight entities in XY, from their slope
// forms, into out (x, y, 0). 0; 18 when both are not vertical and their slopes differ by less
// than eps, when both runs are below eps, when either squared length is below eps squared, or
// when the absolute cosine of the angle of the two directions exceeds cos_limit (out then holds
// the crossing); 92 for a null argument or an entity that is not straight. out is (0, 0, 0)
// whenever no crossing was computed.
QUARNEL_API int line_x_line_slopes(const sec_entity* line_a, const sec_entity* line_b, double* out,
                                   double eps, double cos_limit);

QUARNEL_END_C
