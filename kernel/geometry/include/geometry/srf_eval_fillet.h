// Fillet surfaces swept from a point spline, a centre spline and a tangent spline.
#pragma once

struct geom_record;
struct prim_fillet_srf;

// step: 0 from the dispatcher; the degenerate-normal search passes its own.
int eval_fillet_srf(const geom_record* srf, const double uv[2], double* point, double* der1,
                    double* der2, double* der3, double* normal, double step);
// The three splines at v with their first and second derivatives (each output may be null).
int eval_filsrf(const prim_fillet_srf* prim, double v, double* P, double* Cn, double* T,
                double* P1, double* Cn1, double* T1, double* P2, double* Cn2, double* T2);
