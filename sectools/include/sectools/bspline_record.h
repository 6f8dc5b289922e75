// B-spline entity records (code 19 with growable arrays, code 66 with segmented arrays): their
// allocation, initialisation, sizing, copying, cleaning and release, and two single basis
// functions used on their knots (the support test and the Bernstein basis).
//
// A B-spline owns its knot array `params`, its control points `c_pnts` and, when rational, its
// `weights`; a non-rational B-spline has no weight array at all (null).
#pragma once
#include <sectools/sec_entity.h>

// A new code-19 entity: header initialised, tan_cond 0, max_deg_fast_eval -1, degree 3, empty
// knot and control point arrays, no weights. Null on failure.
sec_entity* alloc_b_spline(void);
// The same for code 66, with empty segmented arrays.
sec_entity* alloc_huge_b_spline(void);

// Initialises a record the caller declared (not allocated) as a B-spline: common header, type
// 19, flip 1, tan_cond 0, max_deg_fast_eval -1, degree 3, no arrays.
void init_b_spline_entity(sec_entity* record);

// The type data of a fresh code-19 / code-66 record whose header is set (the type table's
// init): tan_cond 0, max_deg_fast_eval -1, degree 3, empty knot and control point arrays, no
// weights.
void init_b_spline_data(sec_entity* ent);
void init_huge_b_spline_data(sec_entity* ent);

// Sizes the arrays of a B-spline of the current degree for n break parameters: n + 2 degree
// knots, n + degree - 1 control points, as many weights when rational. Status: 0; 25 for a null
// entity, one of another kind, or a count below 1 (reported).
int resize_b_spline(sec_entity* ent, int n);

// Copies the type data (the type table's copy): tan_cond, degree, knots and control points
// replaced by the source's; weights replaced when the source has them, else dropped.
void copy_b_spline_data(const sec_entity* source, sec_entity* target);
void copy_huge_b_spline_data(const sec_entity* source, sec_entity* target);

// Copies a B-spline into an existing one: type word, id, flip, tan_cond, degree, gen_info,
// then the arrays as copy_b_spline_data. The target's links stay. Null either: nothing.
void copy_b_spline_ent(const sec_entity* source, sec_entity* target);

// Frees the knots, the weights when present and the control points, not the record.
void clean_b_spline(sec_entity* ent);
void clean_huge_b_spline(sec_entity* ent);
// clean_b_spline and the record (null allowed).
void release_b_spline(sec_entity* ent);
void release_huge_b_spline(sec_entity* ent);

// Whether basis function i of degree p on the n knots is non-zero at x (with tau = 1e-9 times
// the knot range): 0 outside [k[i] - tau, k[i+p+1] + tau]; 1 before k[i+p+1] - tau; at the right
// end of its support 1 only at the last knot, for the functions that end there.
int basis_fun_support(const double* knots, int n, int i, double x, int p);

// Bernstein polynomial i of degree d on [a, b] at x, C(d,i) u^i (1-u)^(d-i) with
// u = (x-a)/(b-a), and its first and second derivatives with respect to x; outputs may be null.
// Zero for i outside 0..d or x outside [a - tau, b + tau], tau = 1e-9 (b - a).
void bernstein_basis(double x, double a, double b, int d, int i, double* value, double* first,
                     double* second);
