// B-spline and rational B-spline surfaces (B_SPLSRF and the second B-spline code).
//
// The control net is u-major: control point (i, j) is c_pnts[i * n_v + j]. A rational surface
// keeps each control point multiplied by its weight (homogeneous x w, y w, z w) and the weight in
// `weights`. A direction is periodic when its `tan_cond` is 4 and the net has (knots - 1) points
// that way; an open direction has (knots - degree - 1). Parameters are knot values.
//
// B_SPLSRF keeps its net and weights in growable arrays; the second code (HUGE_B_SPLSRF) keeps
// them in chunked arrays (har_*), for nets too large for one block, and has no fast path. The
// functions on a primitive read the growable layout unless their name says huge.
//
// Sides: >= 0 takes the knot span right of a knot, < 0 the span left of it, so that at an interior
// knot of lower continuity the two sides give the one-sided derivatives of the two spans.
#pragma once

struct geom_record;
struct prim_b_splsrf;
struct sec_entity;

// The dispatcher's entry: sides are -1, 0 or +1 (one-sided limits at knots). The conic map of
// the fast path is allowed; the second B-spline code never takes the fast path. The normal is
// negated for `orient` -1. Status: 0; 25 for inconsistent counts (outputs zero); 92 for a null
// record or primitive (reported, outputs untouched).
int eval_b_splsrf_srf(const geom_record* srf, const double uv[2], int u_side, int v_side,
                      double* point, double* der1, double* der2, double* der3, double* normal);

// Point, derivatives up to the third order, unit normal Su x Sv (not oriented) and the weight
// w(u, v) of a rational surface (1 for a polynomial one); every output may be null. `conic`
// non-zero lets the fast path re-parameterise a rational quadratic single-segment direction
// (bsrf_conic_param_map); `no_fast` non-zero keeps to the general path.
// Status: 0; 25 for knot, degree and control counts that do not fit, degenerate knots or a
// vanishing weight (every requested output then zero).
int eval_b_splsrf_and_weight(const prim_b_splsrf* prim, const double uv[2], int u_side, int v_side,
                             double* point, double* der1, double* der2, double* der3,
                             double* normal, double* weight, int conic, int no_fast);

// eval_b_splsrf_and_weight on the chunked layout of the second code: the general path only.
int eval_huge_b_splsrf_and_weight(const prim_b_splsrf* prim, const double uv[2], int u_side,
                                  int v_side, double* point, double* der1, double* der2,
                                  double* der3, double* normal, double* weight);

// eval_b_splsrf_and_weight without third derivatives.
int eval_b_splsrf(const prim_b_splsrf* prim, const double uv[2], int u_side, int v_side,
                  double* point, double* der1, double* der2, double* normal, double* weight,
                  int conic, int no_fast);

// Mixed third derivatives (Suuv, Suvv) into out[6] from iso-lines of the surface: 0; 26 when a
// rational weight vanishes (below 1e-9 in magnitude) or the surface cannot be evaluated (out
// then zero).
int bsrf_der3_mixed(const prim_b_splsrf* prim, const double uv[2], double* out);
// bsrf_der3_mixed on the chunked layout of the second code.
int bsrf_der3_mixed_huge(const prim_b_splsrf* prim, const double uv[2], double* out);

// The iso-line at `param` of the other direction that runs in direction `dir` (0: along u at
// v = param, 1: along v at u = param), differentiated `order` times (0 to 3) across it: `curve`
// (a code-19 entity; its degree, tan_cond, knots and control points are replaced) gets the
// running direction's degree and knots and the control points sum_j N_j^(order)(param) C_ij of
// the stored (homogeneous) control rows. For order 0 on a rational surface `curve` is the
// rational iso-line itself (weights sum_j N_j(param) w_ij); otherwise it has no weights.
// `weight_curve` (may be null; ignored for a polynomial surface) gets the same knots and the
// weights differentiated alike as the x of its control points, so that a caller can form the
// rational derivatives. Status: 0; 25 for inconsistent counts or degenerate knots; 92 for a
// null primitive, a null or non-B-spline curve, a bad direction or order.
int bsrf_iso_curve(const prim_b_splsrf* prim, int dir, double param, sec_entity* curve,
                   sec_entity* weight_curve, int order);

// Copies the degree, tan_cond and knot array of the B-spline entity `source` into `target`
// (its knot array resized and refilled, allocated when absent), when both are code-19 entities
// and the source has knots. Answers 1 when copied, else 0.
int bsrf_copy_knots(const sec_entity* source, sec_entity* target);

// 1 when u (for a non-periodic u) or v (for a non-periodic v) lies outside its knot range by
// more than 1e-9 (absolute); else 0. `nv` and `nu` are the knot counts.
int bsrf_params_outside(const prim_b_splsrf* prim, const double uv[2], int u_periodic,
                        int v_periodic, int nv, int nu);

// 1 when the surface is rational and of degree 2 with six knots in u or in v (an exact arc
// direction); else 0 (also for null).
int bsrf_is_rational_quadratic_circle(const prim_b_splsrf* prim);
