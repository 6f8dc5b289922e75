// Fillet surfaces swept from a point spline, a centre spline and a tangent spline.
//
// The three splines (interpolating spline entities of code 12) share one parameter array; v in
// [0, 1] maps to the spline parameter w = par_v_0 + (par_v_1 - par_v_0) v, and derivatives "by v"
// below carry that factor. With P, Cn, T the splines at w and R = P - Cn, the surface is
//     S(u, v) = Cn + cos u R + sin u (T x R),
// u the angle about the axis through the centre.
//
// Statuses: 0; SRF_DER3_NO_VVV (374) a third derivative asked for at a knot of the splines, where
// it is not defined (it is written as zero); 1 when no usable normal was found near a point where
// the surface degenerates (the normal is then the zero cross product); K_INVALID_INPUT (92) a
// null or mistyped record, or splines that do not share their parameters (reported
// "invalid splines").
#pragma once
#include <stdint.h>

struct geom_record;
struct prim_fillet_srf;
struct sec_entity;

// Status of eval_fillet_srf when the search for a normal around a degenerate point gave up.
inline constexpr int FILLET_NO_NORMAL = 1;

// The surface with derivatives up to the third order (each output may be null). step: 0 from the
// dispatcher; the search for a normal at a degenerate point passes the parameter step it is
// trying, which nested calls double.
int eval_fillet_srf(const geom_record* srf, const double uv[2], double* point, double* der1,
                    double* der2, double* der3, double* normal, double step);
// The same without third derivatives.
int eval_fillet_srf_step(const geom_record* srf, const double uv[2], double* point, double* der1,
                         double* der2, double* normal, double step);

// The three splines at v with their derivatives by v up to the third (each output may be null).
// A point spline with fewer than two points gives 0 with nothing computed.
int eval_filsrp(const prim_fillet_srf* prim, double v, double* P, double* Cn, double* T, double* P1,
                double* Cn1, double* T1, double* P2, double* Cn2, double* T2, double* P3,
                double* Cn3, double* T3);
// The three splines at v with their first and second derivatives (each output may be null).
int eval_filsrf(const prim_fillet_srf* prim, double v, double* P, double* Cn, double* T, double* P1,
                double* Cn1, double* T1, double* P2, double* Cn2, double* T2);

// Component `comp` (0 to 2) of a code-12 spline on its segment `seg` (between parameters seg and
// seg + 1, of length delta), from the cubic Hermite basis values h (order: start value, end
// value, start tangent, end tangent) and their derivatives d1, d2, d3 at the local parameter;
// the k-th derivative is multiplied by scale^k. Each output is a 3-vector of which only
// component `comp` is written; outputs and derivative bases may be null.
void filsrp_piece_value(int32_t seg, const double h[4], int comp, double* value,
                        const sec_entity* spline, double delta, double scale, double* first,
                        double* second, double* third, const double d1[4], const double d2[4],
                        const double d3[4]);

// The place of v within the parameter range of the point spline: (w - first) / (last - first);
// 0 for a null primitive, a spline with fewer than two parameters or an empty range.
double fillet_v_to_spline_fraction(const prim_fillet_srf* prim, double v);
