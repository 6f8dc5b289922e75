// Derivatives of a surface's unit normal from its derivatives.
//
// With N = Su x Sv, L = |N| and sigma the surface's `orient` (+1 or -1), the unit normal is
// n = sigma N / L. Arrays are laid out as the evaluation outputs: der1 = (Su, Sv), der2 = (Suu,
// Suv, Svv), der3 = (Suuu, Suuv, Suvv, Svvv), nder = (Nu, Nv) and nder2 = (Nuu, Nuv, Nvv), each
// vector three doubles. Nu, Nv ... are the derivatives of n.
#pragma once

#include <quarnel/export.h>

struct geom_record;

// Status of unit_norm_all_ders at a point without a normal (|Su x Sv| < 1e-9).
inline constexpr int UNIT_NORM_NO_NORMAL = 3;
// Status of unit_norm_ders_on_sing when the limit direction of the normal is too short.
inline constexpr int UNIT_NORM_NO_LIMIT = 10;

QUARNEL_BEGIN_C

// Closed form of (Nu, Nv), the derivatives of n; zero when L < 1e-9 (no normal to turn).
void unit_norm_ders(const double der1[6], const double der2[9], int orient, double nder[6]);

// As unit_norm_ders, with the caller's unit normal (when given) as the direction m of N: its
// sense then decides the signs of the result (the derivatives of that normal: a normal against
// sigma N gives the opposite of unit_norm_ders). Zero when L < 1e-9.
void unit_norm_ders_w_normal(const double der1[6], const double der2[9], int orient,
                             const double* unit_normal, double nder[6]);

// (Nu, Nv) and, when nder2 is given, (Nuu, Nuv, Nvv), which need der3. 0; UNIT_NORM_NO_NORMAL
// with both outputs zeroed when L < 1e-9; K_INVALID_INPUT (reported "Missing input der3 data!")
// when nder2 is asked without der3, or for a null der1, der2 or nder.
int unit_norm_all_ders(const double der1[6], const double der2[9], const double* der3, int orient,
                       double nder[6], double* nder2);

// eval_srf_low at uv (each output may be null) and (Nu, Nv) into nder: from the closed form, or
// for a pipe or sphere foreign surface from its own normal derivatives. 0; K_INVALID_INPUT for
// a null surface, uv or nder, or a parameter that is not finite (nothing written).
QUARNEL_API int eval_srf_w_norm_ders(const geom_record* srf, const double uv[2], double* point,
                                     double* der1, double* der2, double* normal, double nder[6]);

// (Nuu, Nuv, Nvv) by central differences of eval_srf_w_norm_ders's (Nu, Nv) with steps hu, hv;
// Nuv is the mean of the two crossed differences. 0; K_COUNT_MISMATCH (25) for a null output;
// K_INVALID_INPUT for a null surface or uv, a step that is not positive and finite, or a failed
// evaluation.
int unit_norm_ders2_num(const geom_record* srf, const double uv[2], double hu, double hv,
                        double nder2[9]);
// unit_norm_ders2_num with hu = hv = 1e-9.
int unit_norm_ders2_num_std(const geom_record* srf, const double uv[2], double nder2[9]);

// The offset surface S + x n at uv: its point, first and second derivatives (each output may be
// null; the second block of n is numeric, unit_norm_ders2_num_std). 0, or the status of the
// evaluation (K_INVALID_INPUT for a null surface or uv or a non-finite x).
QUARNEL_API int eval_srf_w_norm_ders_step(const geom_record* srf, double x, const double uv[2],
                                          double* point, double* der1, double* der2);

// The point at distance x along N / |N| from `point`, and the offset first derivatives
// Si + x (Ni' |N|^2 - (Ni' . N) N) / |N|^3 (Ni' the derivatives of N = Su x Sv; the offset's
// sense follows N, not `orient`). Each output may be null. 0; 1 when |N|^2 < 1e-9; -1 when
// |N| > 999999999.9999999; K_INVALID_INPUT for a null input.
int offset_srf_pnt_ders(const double point[3], const double der1[6], const double der2[9], double x,
                        double* out_point, double* out_der1);

// The second derivative of the surface along the 3D tangent direction a at the uv of the 3D
// point (get_dir_der2nd). 0; the status of xyz_to_uv when the point has no uv; GEOM_BAD_DATA
// (26) when a cannot be written in Su and Sv; K_INVALID_INPUT for a null argument.
int srf_dir_der2nd_at_xyz(const geom_record* srf, const double xyz[3], const double a[3],
                          double out[3]);

// (Nu, Nv) at uv, also on a singular iso-line of the surface (u lines first, then v lines; the
// lines come from the singular-line family, "calc_sing"), where the closed form has no normal.
// 0; 26 when Su and Sv are parallel off the singular lines; the status of the evaluation or of
// unit_norm_ders_on_sing; K_INVALID_INPUT for a null argument.
QUARNEL_API int srf_unit_norm_ders_at(const geom_record* srf, const double uv[2], double nder[6]);

// (Nu, Nv) on a singular iso-line, from the limit of Su x Sv as the parameter approaches it:
// index a is 0 on a line u = const (Sv vanishes there) and 1 on a line v = const (Su vanishes).
// 0; UNIT_NORM_NO_LIMIT (10) when the limit direction is shorter than 1e-9; the status of
// srf_mixed_der3 or of the evaluation; K_INVALID_INPUT for a null argument or an index other
// than 0 or 1.
int unit_norm_ders_on_sing(const geom_record* srf, const double uv[2], int a, double nder[6]);

QUARNEL_END_C
