// Exact B-spline forms of arcs and lines, and the single-segment rational quadratic (a conic
// arc) with the map from its normalised parameter to the segment's own parameter.
#pragma once
#include <sectools/sec_entity.h>

// A circular arc as a rational quadratic B-spline: centre O, orthonormal axes X, Y of its plane,
// radius r, angles in radians from X toward Y (an end below the start sweeps through 2 pi).
// The growable arrays held in `knots`, `c_pnts` (homogeneous control points) and `weights` are
// resized (allocated when absent) to 2k+4, 2k+1 and 2k+1 entries for k = 1..4 segments of at most
// a quarter turn each; `n_out` receives 2k, the index of the last control point.
// Status: 0, or 25 when the swept angle is below 1e-9 (arrays untouched).
int MakeNurbsArc(const double O[3], const double X[3], const double Y[3], double r, double start,
                 double end, int* n_out, double** knots, sec_vec3** c_pnts, double** weights);

// Makes `bspline` (code 19) the degree-1 B-spline of `line` (code 2 or 5): its two ends as
// control points, knots 0 0 1 1, no weights, the line's flip.
// Status: 0; 100 for a null entity or one of another kind (reported).
int line_to_b_spline(const sec_entity* line, sec_entity* bspline);

// 1 when the B-spline entity (code 19) is one clamped rational quadratic segment of 6 knots and
// `normalised` is non-zero, else 0. The huge form reads a code-66 entity.
int is_conic_b_spline(const sec_entity* entity, int normalised);
int is_conic_b_spline_huge(const sec_entity* entity, int normalised);

// For a conic B-spline (code 19 or 66; callers test is_conic_b_spline first): the segment
// parameter s of the normalised parameter x, and the first three derivatives of x with respect
// to s (`rate3` may be null). The map makes x follow the length of the control polygon; every
// degenerate case (not one quadratic segment, no polygon, no real root, a vanishing weight
// function) answers the identity: s = x, rates 1, 0, 0. Answers 0.
int conic_param_map(const sec_entity* entity, double x, double* s_out, double* rate1, double* rate2,
                    double* rate3);
int conic_param_map_short(const sec_entity* entity, double x, double* s_out, double* rate1,
                          double* rate2);
