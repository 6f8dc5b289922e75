// B-spline and rational B-spline surfaces (B_SPLSRF and the second B-spline code).
#pragma once

struct geom_record;
struct prim_b_splsrf;

// The dispatcher's entry: sides are -1, 0 or +1 (one-sided limits at knots).
int eval_b_splsrf_srf(const geom_record* srf, const double uv[2], int u_side, int v_side,
                      double* point, double* der1, double* der2, double* der3, double* normal);
// Mixed third derivatives (Suuv, Suvv) into out[6]: 0, or 26 when a rational weight vanishes.
int bsrf_der3_mixed(const prim_b_splsrf* prim, const double uv[2], double* out);
