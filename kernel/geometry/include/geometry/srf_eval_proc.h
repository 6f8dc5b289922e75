// Procedural surfaces: Coons patches, ruled, revolved and extruded surfaces.
#pragma once

struct geom_record;

int eval_coons_srf(const geom_record* srf, const double uv[2], double* point, double* der1,
                   double* der2, double* der3, double* normal);
int eval_coons_srf_pnt(const geom_record* srf, const double uv[2], double* point, double* der1,
                       double* der2, double* normal);
// side: -1, 0 or +1, the one-sided limit at a break point of the curves.
int eval_ruled_srf(const geom_record* srf, const double uv[2], int side, double* point,
                   double* der1, double* der2, double* der3, double* normal);
int eval_srf_rev(const geom_record* srf, const double uv[2], int side, double* point,
                 double* der1, double* der2, double* der3, double* normal);
int eval_tab_cyl(const geom_record* srf, const double uv[2], int side, double* point,
                 double* der1, double* der2, double* der3, double* normal);
int eval_ruled_srf_limit(const geom_record* srf, const double uv[2], int side, double* point,
                         double* der1, double* der2, double* normal);
int eval_srf_rev_limit(const geom_record* srf, const double uv[2], int side, double* point,
                       double* der1, double* der2, double* normal);
int eval_tab_cyl_limit(const geom_record* srf, const double uv[2], int side, double* point,
                       double* der1, double* der2, double* normal);
