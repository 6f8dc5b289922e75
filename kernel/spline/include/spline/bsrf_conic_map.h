// The conic re-parameterisation of a B-spline surface direction that is one rational quadratic
// segment (an exact arc or conic across the surface): the surface's evaluators run such a
// direction at the parameter that follows the length of its control polygon.
#pragma once

struct prim_b_splsrf;

// Direction `dir` (0: u, 1: v) of the surface, when it is open, of degree 2 and has six knots:
// the rational quadratic curve of the first control row of that direction whose polygon is not
// degenerate (with the surface's weights when `use_weights` is non-zero and the surface has
// them, else with unit weights) maps p, normalised to (p - first knot) / (last knot - first
// knot), to its segment parameter; `mapped` receives that parameter back on the knot scale, and
// d1, d2, d3 the first three derivatives of p with respect to it (an evaluator at p divides by
// d1 through the chain rule; d3 may be null). Answers 1 then. For any other direction, or a
// null primitive, only `mapped` is written (p itself) and the answer is 0.
int bsrf_conic_param_map(const prim_b_splsrf* prim, int dir, double p, double* mapped, double* d1,
                         double* d2, double* d3, int use_weights);
