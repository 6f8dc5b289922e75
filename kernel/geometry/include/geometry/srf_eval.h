// Surface evaluation: the one entry every caller uses (eval_srf), its variants, and the repair of
// normals where the derivatives degenerate. The per-type workers have headers of their own.
//
// Outputs are caller-owned arrays, each may be null and only the requested ones are computed:
// point[3]; der1[6] (Su, Sv); der2[9] (Suu, Suv, Svv); der3[12] (Suuu, Suuv, Suvv, Svvv);
// normal[3], the unit normal along Su x Sv times the sign of the record's `orient`.
#pragma once

#include <quarnel/export.h>

struct geom_record;

// Status of an evaluation whose third derivatives are incomplete (still a success).
inline constexpr int SRF_DER3_NONE = 372;  // neither Suuu nor Svvv could be formed
inline constexpr int SRF_DER3_NO_UUU = 373; // Suuu is missing and set to zero
inline constexpr int SRF_DER3_NO_VVV = 374; // Svvv is missing and set to zero

QUARNEL_API int eval_srf(const geom_record* srf, const double uv[2], double* point,
                         double* der1, double* der2, double* normal);
int eval_srf_low(const geom_record* srf, const double uv[2], double* point, double* der1,
                 double* der2, double* der3, double* normal);
// One-sided limits at curve break points: u_side and v_side are -1, 0 or +1.
int eval_srf_limit(const geom_record* srf, const double uv[2], int u_side, int v_side,
                   double* point, double* der1, double* der2, double* normal);

// The name the kernel prints for a surface type code ("*** Unknown Type ***" for none).
const char* srf_type_name(int geom_type);
