// Hermite spline surfaces: SPLSRF, CYL_SPLSRF and SPLSRF2DER.
//
// Outputs as for eval_srf (geometry/srf_eval.h); any may be null. The evaluators answer 0, or,
// when der3 is asked for on a knot where two patches meet (every knot of a periodic direction),
// SRF_DER3_NO_UUU, SRF_DER3_NO_VVV or SRF_DER3_NONE with the missing Suuu or Svvv set to zero.
// A grid with fewer than two knots in a direction gives 0 and computes nothing. A null primitive
// or uv, parameters that are not finite, and arrays shorter than the grid are reported and answer
// 92 (K_INVALID_INPUT).
#pragma once

struct prim_splsrf;
struct prim_cyl_splsrf;
struct prim_splsrf2der;
struct geom_record;
struct sec_entity;

int eval_splsrf_low(const prim_splsrf* prim, int orient, const double uv[2], double* point,
                    double* der1, double* der2, double* der3, double* normal);
int eval_splsrf(const prim_splsrf* prim, int orient, const double uv[2], double* point,
                double* der1, double* der2, double* normal);
// The patch evaluation with the basis up to its second derivatives only, which also gives the
// mixed derivatives: mixed[6] (Suuv, Suvv) and Suuvv[3], each may be null. Answers 0 (92 for bad
// input); no third-derivative status.
int eval_splsrf_pnt(const prim_splsrf* prim, int orient, const double uv[2], double* point,
                    double* der1, double* der2, double* mixed, double* suuvv, double* normal);
int eval_cyl_splsrf(const prim_cyl_splsrf* prim, int orient, const double uv[2], double* point,
                    double* der1, double* der2, double* der3, double* normal);
// extra (may be null): the mixed fourth derivative Suuvv.
int eval_splsrf2der(const prim_splsrf2der* prim, int orient, const double uv[2], double* point,
                    double* der1, double* der2, double* der3, double* extra, double* normal);
// As eval_splsrf2der, with the mixed third derivatives (Suuv, Suvv) copied to mixed[6].
int eval_splsrf2der_mixed(const prim_splsrf2der* prim, int orient, const double uv[2],
                          double* point, double* der1, double* der2, double* mixed, double* extra,
                          double* normal);

// Fills the spline entity (type 12) with the first derivative in direction a (Su for a = 0, Sv
// for a = 1) along the grid line where that parameter is x, as a function of the other
// parameter: one point per knot of the other direction, its tangent the twist Suv there. A
// SPLSRF, or the inner (radius, angle, height) grid of a CYL_SPLSRF. 0; 13 for another surface
// type (nothing done); 92 for bad input; 26 for a grid of fewer than two knots in a direction.
int splsrf_iso_spline(const geom_record* srf, int a, double x, sec_entity* spline);
