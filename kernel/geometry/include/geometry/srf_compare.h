// Whether two surface records of one type hold the same surface, judged from their data:
// defining values, curves, spline nets, or samples for the types without a rule of their own.
//
// Results: 0 not the same; otherwise the product of the two records' `orient` values times the
// relative direction the rule finds (1 for most), so 1 means both face the same way. Identical
// records give 1. Null records and records of different types give 0.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct prim_splsrf;
struct prim_splsrf2der;
struct prim_b_splsrf;

QUARNEL_BEGIN_C

// The comparison by type: `tol` is the tolerance of points and curves, `spline_tol` that of the
// tangents of Hermite spline nets (taken as given when compatibility fix 3742 is on, else 1e-15).
QUARNEL_API int is_same_srf_by_type(const geom_record* g1, const geom_record* g2, double tol,
                                    double spline_tol);
// is_same_srf_by_type with the spline tolerance 1e-15.
QUARNEL_API int is_same_srf_by_type_tol(const geom_record* g1, const geom_record* g2, double tol);

// The per-type rules of is_same_srf_by_type (each checks its own type; another gives 0).
int same_coons_srf(const geom_record* g1, const geom_record* g2, double tol);
int same_splsrf(const geom_record* g1, const geom_record* g2, double tol, double spline_tol);
int same_fillet_srf(const geom_record* g1, const geom_record* g2, double tol, double spline_tol);
int same_ruled_srf(const geom_record* g1, const geom_record* g2, double tol);
int same_srf_rev(const geom_record* g1, const geom_record* g2, double tol);
int same_tab_cyl(const geom_record* g1, const geom_record* g2, double tol);
int same_b_splsrf(const geom_record* g1, const geom_record* g2, double tol);
int same_cyl_splsrf(const geom_record* g1, const geom_record* g2, double tol, double spline_tol);
int same_splsrf2der(const geom_record* g1, const geom_record* g2, double tol, double spline_tol);

// `t` when compatibility fix 3742 is on, else 1e-15.
double spline_same_tol(double t);
// The relative comparison of two values chosen by compatibility fix 4602: with it on, two values
// below zero_eps are equal whatever their signs; with it off, zero_eps is an absolute floor.
int float_equal_by_fix(double a, double b, double zero_eps, double tol);

// Two Hermite spline nets: equal grid sizes, knots and points within 1e-9, and every component of
// the tangents and twists equal within the relative tolerance `tol` (zero threshold 1e-9). 1 or 0.
QUARNEL_API int same_splsrf_data(const prim_splsrf* d1, const prim_splsrf* d2, double tol);
// same_splsrf_data, then the second-derivative boundary arrays and the corner vectors. 1 or 0.
int same_splsrf2der_data(const prim_splsrf2der* d1, const prim_splsrf2der* d2, double tol);
// Two B-spline nets: equal degrees and sizes, weights on both or neither, knots and weights
// within tol, control points within tol after the placement (null: none) is applied to the
// first net. 1 or 0.
QUARNEL_API int same_b_splsrf_data(const prim_b_splsrf* p1, const prim_b_splsrf* p2,
                                   const double placement[4][3], double tol);

// Both surfaces evaluated at the same 10 x 10 uv points spread over the union of their uv boxes
// (each point moved by its surface's placement when one is given): the product of the two
// `orient` values when no two points are farther apart than tol, else 0.
QUARNEL_API int same_srf_by_sampling(const geom_record* g1, const double placement1[4][3],
                                     const geom_record* g2, const double placement2[4][3],
                                     double tol);

QUARNEL_END_C
