// Knot-span search and knot multiplicity over knot vectors (non-decreasing arrays of doubles),
// plain or held in a segmented array (har_*) for huge B-splines.
//
// Notation: knots k[0] .. k[n-1]; e = 1e-9 (k[n-1] - k[0]) is the knot tolerance. A span i is
// the interval [k[i], k[i+1]); the search answers i minus the caller's offset (its degree, so
// that the answer indexes the first control point of the span).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

// Arguments of the segmented-array forms.
struct knot_span_huge_args {
    double x;
    const void* knots; // har of doubles
    int32_t n;
    int32_t offset;
    int32_t side;
};
struct knot_mult_huge_args {
    double x;
    const void* knots; // har of doubles
    int32_t start;
    double scale;
};

QUARNEL_BEGIN_C

// The span of x among the first n knots, minus offset. side >= 0: closed on the left,
// k[i] - e <= x < k[i+1] - e; side < 0: closed on the right (the limit from below at a knot),
// k[i] + e < x <= k[i+1] + e. Never fails: a parameter outside the knots answers a span at or
// beyond the ends, which callers clamp. n = 1 answers -offset.
int find_knot_span(double x, const double* knots, int32_t n, int32_t offset, int32_t side);
int find_knot_span_huge(const knot_span_huge_args* args);

// The number of consecutive knots from index start downwards that equal x within scale * 1e-9.
int knot_multiplicity(double x, const double* knots, int32_t start, double scale);
int knot_multiplicity_huge(const knot_mult_huge_args* args);

QUARNEL_END_C
