// B-spline basis functions and knot searches: the lowest layer under every B-spline operation of
// the section entities.
//
// A knot vector is a non-decreasing array of doubles. For degree p and n+1 control points it has
// n+p+2 knots; a clamped vector repeats its first and last knot p+1 times. Functions that take
// only `knots` (no count) read the count from the base library's growable array, so `knots` must
// then be such an array (xar_*), not a plain C array. The knot tolerance is 1e-9 times the knot
// range (`tiny_of`).
//
// A derivative table is an array of row pointers: row k (k = 0..nder) has room for p+1 doubles,
// and entry [k][j] belongs to basis function span-p+j.
#pragma once
#include <stdint.h>

// The basis evaluators work on fixed tables sized for this degree; callers keep to it.
constexpr int BSPL_MAX_FIXED_DEGREE = 15;

// All non-vanishing basis functions N(span-p..span, p) at u with their derivatives up to `nder`
// (nder <= p <= 15) into rows 0..nder of `ders`. With `scale` 0 row k holds the k-th derivative
// divided by p(p-1)...(p-k+1) (the curve evaluators apply that factor themselves); with `scale`
// non-zero it holds the derivative itself.
// Status: 0; 25 when a knot difference inside the span's triangle is below 1e-12 (reported;
// the rows are then incomplete).
int DersBasisFuns(int span, double u, int p, int nder, const double* knots, double** ders,
                  int scale);

// The p+1 non-vanishing basis functions at u into N[0..p]. No guard: only for spans of
// positive length.
void BasisFuns(int span, double u, int p, const double* knots, double* N);

// N(i,p)(u) by the Cox-de Boor recursion, with its first and second derivatives; any output may
// be null. Zero-length spans are handled so that the last basis function of a clamped vector is 1
// at its last knot. Cost grows as 2^p: for single values and collocation, not for curves.
void basis_fun_recursive(const double* knots, int nknots, int i, double u, int p, double* value,
                         double* der1, double* der2);

// The index k of `knots` (a growable array) with knots[k] - t <= u < knots[k+1] - t, searched from
// the end of the leading run of equal knots. A parameter at or past the last knot answers an
// index in the trailing run; callers clamp.
int find_knot_index(double u, const double* knots);

// The same on a two-level (segmented) knot array (har_*).
int find_knot_index_huge(double u, const void* knots);

// A span index in [p, nknots-p-2] for u: the span to the right of a knot for side >= 0, to the
// left for side < 0; parameters outside the knot range answer the first or the last span.
int knot_span_in_range(int p, const double* knots, double u, int nknots, int side);
// knot_span_in_range with side +1.
int knot_span_in_range_right(int p, const double* knots, double u, int nknots);

// The knot indices bracketing interval[0]..interval[1] (`knots` a growable array): the first of
// the basis functions alive at the start into `first_out`, the last knot index reached by the
// end into `last_out`; either may be null. Answers 0.
int knot_index_bracket(const double* knots, int p, const double* interval, int* first_out,
                       int* last_out);

// Greville abscissae of a growable knot array: resizes the growable array held in `out`
// (allocating it when absent) to nknots-p-1 entries, entry i-1 the mean of knots[i..i+p-1].
// Nothing happens when that count or p is not positive.
void greville_abscissae(const double* knots, int p, double** out);

// Distinct break values of a growable knot array: the first knot, then each knot from index p+1
// to nknots-p-1 that exceeds the last one kept by more than the knot tolerance. A new growable
// array is stored through `out` (the caller frees it); answers its count.
int collect_breakpoints(const double* knots, int p, double** out);

// A parameter tolerance for a parameter range: 1e-5 times the range, at least 1e-9.
double param_tolerance_of(double range);

// The smallest |v| among values with |v| > 1e-9, or 999999999.9999999 when there is none.
double smallest_nonzero_abs(int count, const double* values);
