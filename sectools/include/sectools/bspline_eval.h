// Evaluation of B-spline entities (code 19 and the segmented code 66) at one parameter: the
// point, up to three derivatives and, for rational curves, the weight.
//
// The parameter is the knot value itself, or with `normalised` non-zero a value in 0..1 spread
// linearly over the knot range (derivatives are then with respect to that value). `side` >= 0
// takes the span right of a knot, < 0 the span left of it. Outside the knot range a non-periodic
// curve extends its end segment's polynomial; a periodic curve (`tan_cond` 4 with one knot more
// than control points) wraps by whole periods. A single rational quadratic segment evaluated
// with `normalised` runs through the conic parameter map (bspline_arc.h). The entity's flip is
// not applied here: callers apply it.
//
// Every output may be null and only the requested ones are computed. Nothing is allocated up to
// degree 15.
#pragma once
#include <sectools/sec_entity.h>

// Status: 0; 25 for a null entity, one of another kind, or a knot count that does not fit the
// degree or the control points (reported "*** Check n_params ! ***"; point and derivatives
// zero, weight 1). `weight` receives w(u) for a rational curve, else 1.
int eval_b_spline_limit(const sec_entity* entity, double u, int normalised, int side, double* pnt,
                        double* der1, double* der2, double* der3, double* weight);

// eval_b_spline_limit with side +1 and no third derivative.
int eval_b_spline_side(const sec_entity* entity, double u, int normalised, double* pnt,
                       double* der1, double* der2, double* weight);

// eval_b_spline_limit without the third derivative.
int eval_b_spline_sided(const sec_entity* entity, double u, int normalised, int side, double* pnt,
                        double* der1, double* der2, double* weight);

// The direct evaluation of a code-19 entity by the span evaluators (no window copy), used by
// eval_b_spline_limit for entities whose degree is at most `max_deg_fast_eval`. Same results;
// status 0, the span evaluator's status, or 25 when the knot count does not fit (no report).
int eval_b_spline_fast(const sec_entity* entity, double u, int normalised, int side, double* pnt,
                       double* der1, double* der2, double* der3, double* weight);
