// Hermite spline surfaces: SPLSRF, CYL_SPLSRF and SPLSRF2DER.
#pragma once

struct prim_splsrf;
struct prim_cyl_splsrf;
struct prim_splsrf2der;

int eval_splsrf_low(const prim_splsrf* prim, int orient, const double uv[2], double* point,
                    double* der1, double* der2, double* der3, double* normal);
int eval_splsrf(const prim_splsrf* prim, int orient, const double uv[2], double* point,
                double* der1, double* der2, double* normal);
int eval_cyl_splsrf(const prim_cyl_splsrf* prim, int orient, const double uv[2], double* point,
                    double* der1, double* der2, double* der3, double* normal);
// extra (may be null): the mixed fourth derivative Suuvv.
int eval_splsrf2der(const prim_splsrf2der* prim, int orient, const double uv[2], double* point,
                    double* der1, double* der2, double* der3, double* extra, double* normal);
// As eval_splsrf2der, with the mixed third derivatives (Suuv, Suvv) copied to mixed[6].
int eval_splsrf2der_mixed(const prim_splsrf2der* prim, int orient, const double uv[2],
                          double* point, double* der1, double* der2, double* mixed,
                          double* extra, double* normal);
