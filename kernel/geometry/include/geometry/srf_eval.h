// Surface evaluation: the one entry every caller uses (eval_srf), its variants, and the repair of
// normals where the derivatives degenerate. The per-type workers have headers of their own.
//
// Outputs are caller-owned arrays, each may be null and only the requested ones are computed:
// point[3]; der1[6] (Su, Sv); der2[9] (Suu, Suv, Svv); der3[12] (Suuu, Suuv, Suvv, Svvv);
// normal[3], the unit normal along Su x Sv times the sign of the record's `orient`.
// Parameters that are not finite are reported and answer K_INVALID_INPUT, nothing written.
#pragma once

#include <quarnel/export.h>

struct geom_record;

// Status of an evaluation whose third derivatives are incomplete (still a success).
inline constexpr int SRF_DER3_NONE = 372;   // neither Suuu nor Svvv could be formed
inline constexpr int SRF_DER3_NO_UUU = 373; // Suuu is missing and set to zero
inline constexpr int SRF_DER3_NO_VVV = 374; // Svvv is missing and set to zero

QUARNEL_API int eval_srf(const geom_record* srf, const double uv[2], double* point, double* der1,
                         double* der2, double* normal);
int eval_srf_low(const geom_record* srf, const double uv[2], double* point, double* der1,
                 double* der2, double* der3, double* normal);
// One-sided limits at curve break points: u_side and v_side are -1, 0 or +1.
int eval_srf_limit(const geom_record* srf, const double uv[2], int u_side, int v_side,
                   double* point, double* der1, double* der2, double* normal);

// The name the kernel prints for a surface type code is srf_type_name (store/record_checks.h).

// ---- Degenerate normals ------------------------------------------------------------------------

// The normal where Su and Sv are nearly parallel: the derivative of Su x Sv, turned towards the
// middle of the definition domain, blended with `normal` by the angle between Su and Sv. a, b and
// k are Su.Su, Sv.Sv and (Su.Sv) / 0.99999902 as the dispatcher forms them; der2 may be null (it
// is then evaluated). 0, or the status of that evaluation.
int blend_srf_normal_par_ders(const geom_record* srf, const double uv[2], const double* der1,
                              const double* der2, double a, double b, double k, double* normal);
// Repairs a normal whose derivatives vanish or are parallel: from the second, then the mixed
// third derivatives, else the one-sided limit of the normal. der1 and der2 are used when both are
// given, else evaluated with the sides. A zero normal remains only when every repair fails.
int fix_zero_srf_normal(const geom_record* srf, const double uv[2], const double* der1,
                        const double* der2, double* normal, int u_side, int v_side);
// The unit normal as the limit from inside range[2] along direction `index` (0 u, 1 v); zero
// when the limit fails. 0, or the limit's status.
int srf_normal_limit(const geom_record* srf, const double uv[2], int index, const double range[2],
                     int u_side, int v_side, double* normal);
// The mixed third derivatives Suuv, Suvv into out[6]. 0, or 26 when they cannot be formed.
int srf_mixed_der3(const geom_record* srf, const double uv[2], double* out);
// Suuv and Suvv (into out[6], may be null) from interpolating splines of the first derivative
// along the iso lines through uv; out2 (may be null, SPLSRF only, else 13) receives the third
// derivative of the same splines, Suuuv and Suvvv.
int srf_iso_der3_by_spline(const geom_record* srf, const double uv[2], double* out, double* out2);
