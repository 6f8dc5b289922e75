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

// The knot indices that bound the interval [q0, q1] among the m knots of a degree-p vector,
// looking only at the indices p .. m - p - 1: i1, the first of them with k[i1] > q0 (m - p when
// none), gives *first = i1 - p - 1 (0 when i1 = p); *second is the first index from i1 on, below
// m - p, with k > q1 (m - p - 1 when none). Either output may be null. Answers 0.
int knot_interval_span(const double* knots, int32_t m, int32_t p, double q0, double q1,
                       int32_t* first, int32_t* second);

// 1e-9 times x: applied to a knot range, the knot tolerance.
double tiny_of(double x);

QUARNEL_END_C
