// Power (monomial) and Bezier forms of one polynomial segment: the power coefficients of a
// one-segment B-spline, the matrix from power to Bezier coefficients, and a one-segment
// B-spline built from polynomial coefficients (as exchange readers get them per segment).
//
// Power form of degree n: C(t) = a0 + a1 t + ... + an t^n on the local parameter t in [0, 1].
#pragma once
#include <sectools/sec_entity.h>

// For a non-rational B-spline (code 19 or 66) of degree n, *out receives a new growable array of
// the n+1 coefficient triples a0 .. an of its first n+1 control points taken as a Bezier segment
// (the caller frees it); for a rational one, or anything that is not a B-spline with n+1 control
// points, *out is set to null.
void bezier_to_power(const sec_entity* entity, sec_vec3** out);

// The m x m matrix (n = m - 1) taking power coefficients to Bezier control values:
// M[i][j] = C(j, i) / C(n, i) for i <= j, 0 below the diagonal. With `transposed` 0 entry (i, j)
// is at i m + j, otherwise at j m + i.
void power_to_bezier_matrix(int m, double* matrix, int transposed);

// Makes `entity` (a B-spline, code 19 or 66) the one-segment non-rational B-spline of the given
// order over the knot interval [start, end] whose coordinate c is the polynomial with
// coefficients coefs[c stride + k], k = 0 .. ncoef-1, in rising powers of s in [0, scale]. An
// order below ncoef is raised to ncoef (with a message when the run mode prints); missing
// coefficients up to the order are set to 0 in the caller's array, which must have room for
// them (stride >= order).
void b_spline_from_polynomial(double* coefs, int stride, int ncoef, sec_entity* entity, int order,
                              double start, double end, double scale);
