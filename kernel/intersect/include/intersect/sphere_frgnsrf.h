// The sphere as a foreign surface of the kernel's own kind: its data record and its evaluator,
// which a FRGNSRF primitive holds in `eval_fcn` with the record's address in `frgn_id`.
//
// Parameters: u = a, the angle around Z measured from X; v = b, the latitude from the XY plane.
// With e(a) = cos a X + sin a Y the unit normal is n = cos b e(a) + sin b Z and the point is
// centre + r n, r the evaluation radius. Su x Sv = r^2 cos b n, so the normal points along n
// whatever the sign of r; at the poles (cos b = 0) the derivatives Su vanish but n stays a unit
// vector.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sphere_frgn_data {
    double radius;      // signed radius, as the sphere was made
    double eval_radius; // the radius the evaluator uses (the signed one, its size, or 0)
    double axes[3][3];  // X, Y, Z: orthonormal, right-handed
    double center[3];
};

QUARNEL_BEGIN_C

// The evaluator (frgn_eval_fcn): `frgn_id` is the address of a sphere_frgn_data. Any output may
// be null. |eval_radius| < 1e-9 gives the centre with zero derivatives and the unit normal n.
// Always 0; a null record leaves the outputs untouched.
int eval_sphere_frgnsrf(intptr_t frgn_id, const double uv[2], double point[3], double der1[2][3],
                        double der2[3][3], double normal[3]);

QUARNEL_END_C
