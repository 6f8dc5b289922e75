// The adaptive loop of curve fitting: conditions are filled at parameters, a curve is fitted
// through them, the fit is checked between consecutive parameters, and the conditions are
// refined where the check failed, until the check passes everywhere or the fit gives up. What a
// condition, a curve and a check are belongs to the caller's callbacks; the loop only keeps the
// parameter list and the order of the steps.
#pragma once
#include <stdint.h>

#include <qb/export.h>

// A failed check: the caller's sample index within the interval and its parameter.
struct qb_approx_hit {
    int32_t m;
    double param;
};

// What the refinement receives: the parameters at which the last check failed (a growable array
// of doubles, increasing), and the holder of the parameter list it rebuilds.
struct qb_approx_refine_args {
    double* deviations;
    double** params;
};

// Fills the conditions at one parameter: 0, or a status that ends the loop.
typedef int (*qb_approx_fill_fn)(void* context, double param);
// Fits the curve through the conditions at the `count` parameters: 0, or a status that ends the
// loop (passed back).
typedef int (*qb_approx_fit_fn)(void* curve, void* context, const double* params, int count);
// Checks the fit between two consecutive parameters and appends each failure to the growable
// array of qb_approx_hit held in *found: 0, or a status that ends the loop.
typedef int (*qb_approx_check_fn)(const void* curve, const void* context, double a, double b,
                                  qb_approx_hit** found);
// Rebuilds the conditions and the parameter list from the `n` failures: 0, or a status that ends
// the loop. `reserved` is passed on as given.
typedef int (*qb_approx_refine_fn)(void* curve, void* context, void* reserved, int n,
                                   qb_approx_refine_args* args);

// Gives up after this many refinements.
#define QB_APPROX_MAX_PASSES 200
// The loop's own status when the passes run out: the status of a fit that needs more than it may
// use.
#define QB_APPROX_GAVE_UP 33

QB_BEGIN_C
// Runs the loop on the growable parameter list held in *params (increasing; the refinement may
// replace it), of which the first `count` entries are used at the start. Each pass: fill at every
// parameter, fit, check every interval, refine at the failures; the loop ends with 0 when a check
// finds nothing. `reserved`, `reserved_n` and `mode` are kept for the callbacks' use (passed to
// the refinement as `reserved`). Answers 0, the first non-zero callback status, or
// QB_APPROX_GAVE_UP after QB_APPROX_MAX_PASSES refinements. QB_APPROX_GAVE_UP also for a null
// holder or fewer than two parameters.
QB_API int approximator(void* curve, void* context, double** params, int count, void* reserved,
                        int reserved_n, qb_approx_fill_fn fill, qb_approx_fit_fn fit,
                        qb_approx_check_fn check, qb_approx_refine_fn refine, int mode);
QB_END_C
