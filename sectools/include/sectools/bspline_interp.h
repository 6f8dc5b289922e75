// Cubic B-spline interpolation: the portions of the clamped cubic through points with given end
// derivatives (knots, collocation coefficients, known control values; the solve is the
// caller's), and the periodic cubic through a closed sequence of points, solved here, with the
// conversion of a periodic spline entity into a periodic cubic B-spline entity.
//
// Point data is a grid of `count` x `nlines` points of `dim` doubles, point (i, j) at double
// (j count + i) dim. With `along_first` set each of the nlines lines runs along the first index
// (count points); otherwise each of the count lines runs along the second (nlines points).
#pragma once
#include <sectools/sec_entity.h>

// The k + 6 knots of the clamped cubic through k >= 2 points at the parameters t0 < ... < t(k-1):
// t0 four times, t1 .. t(k-2), t(k-1) four times. With `normalise` the range becomes 0 .. 1, and
// with `direction` -1 the interior knots are those of the reversed parameters. 0; 26 (K_FAILED)
// for k < 2 or null arrays.
int interp_params_normalise(int k, const double* params, double* knots_out, int direction,
                            int normalise);

// The three diagonals (a entries each) of the clamped collocation system of a control values on
// `knots` (a + 4 of them): row i (2 .. a-3) holds the three cubic basis values at knots[i+2];
// rows 0 and a-1 are identity rows, and so are row 1 when `end_type` is 1 or 3 (start derivative
// given) and row a-2 when it is 2 or 3 (end derivative given); other rows are left as they were.
void interp_tridiag_coefs_typed(int a, int end_type, const double* knots, double* sub, double* diag,
                                double* super);

// The right-hand sides of the clamped system for every line: the end points, the end-derivative
// rows (the first and the last leg of the control polygon are the end derivatives times a third
// of the end spans; 0 where that derivative is not given) and the interior points. With
// `along_first` there are `count` lines of m = a values, else a lines of m = count values; each
// line has m - 2 points. Layout in units of `dim` doubles: along the first index lines lie one
// after another, derivatives of line L at 2L (start) and 2L+1 (end); otherwise value i of line
// L lies at L + a i, start derivatives at L and end derivatives at a + L.
void interp_end_ctrl_points(int a, int count, int dim, const double* pnts, int along_first,
                            int end_type, const double* end_derivs, const double* knots,
                            double* out);

// The periodic cubic through every line: a line of n points D0 .. D(n-1) at the knots
// U0 .. U(n-1) (period `period`) gets the n control points c0 .. c(n-1) with which the periodic
// curve passes through Dj at Uj; `out` has the layout of `pnts`. Lines of fewer than 3 points
// leave `out` untouched; coincident knots are not detected.
void cubic_interp_b_spline(int count, int nlines, int dim, const double* knots, int along_first,
                           double period, const double* pnts, double* out);

// Makes `bspline` the periodic cubic B-spline (tan_cond 4, one knot more than control points)
// through the first m-1 points of the closed spline entity `spline` (code 12 with tan_cond 4, m
// parameters) at its parameters normalised to 0 .. 1. 0; 26 (K_FAILED) for a null or
// non-B-spline output, a spline that is not periodic, fewer than 4 parameters or fewer than m-1
// points.
int periodic_spline_to_cubic_b_spline(const sec_entity* spline, sec_entity* bspline);
