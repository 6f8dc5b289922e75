// The Newton residual of the closest points of two edges: for parameters t0 on the first edge and
// t1 on the second, w = C1(t1) - C0(t0) is normal to both tangents where the points are closest.
#pragma once
#include <quarnel/export.h>

struct edge_record;

// Limits of the step check.
inline constexpr int EDGES_CLOSEST_MAX_ITERATION = 15;
inline constexpr double EDGES_CLOSEST_PARAM_LOW = -0.5;
inline constexpr double EDGES_CLOSEST_PARAM_HIGH = 1.5;

QUARNEL_BEGIN_C

// A callback of the base library's newton_mn (qb_newton_mn_fn) with two equations in (t0, t1);
// data: the two edges (edge_record* [2]).
// evaluate 1: both edges at their parameters (eval_xyz_edge); residual i = w . C_i', Jacobian row
// i its derivative by (t0, t1): row 0 = (w . C0'' - C0' . C0', C0' . C1'), row 1 =
// (-C0' . C1', w . C1'' + C1' . C1'). Where w is far from normal to C_i' ((w . C_i')^2 + 1e-9 >
// 0.1 (w . w)(C_i' . C_i')), row i is the equation w . w = 0 instead: residual w . w, Jacobian
// row its gradient divided by a weight, 2 when (w . w) / e^2 < 0.01 (e = get_new_part_eps), 2 -
// that ratio below 1, else 1 (the double root where the two points meet). Answers 1 when both
// residuals lie within 1e-9 (then set to 0), else 0.
// evaluate 0 (step check): -1 when a step exceeds 1, a parameter after the step (x - step)
// leaves [-0.5, 1.5], or at iteration 15; 1 when both steps lie within 1e-9; else 0.
// K_INVALID_INPUT for null arguments.
QUARNEL_API int edges_closest_newton_cb(const double* params, void* edges, int evaluate,
                                        int iteration, double* steps, double* residuals,
                                        double* jac);

QUARNEL_END_C
