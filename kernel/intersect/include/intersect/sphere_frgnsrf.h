// The sphere as a foreign surface of the kernel's own kind: its data record and its evaluator,
// which a FRGNSRF primitive holds in `eval_fcn` with the record's address in `frgn_id`.
//
// Parameters: u = a, the angle around Z measured from X; v = b, the latitude from the XY plane.
// With e(a) = cos a X + sin a Y the unit normal is n = cos b e(a) + sin b Z and the point is
// centre + r n, r the evaluation radius. Su x Sv = r^2 cos b n, so the normal points along n
// whatever the sign of r; at the poles (cos b = 0) the derivatives Su vanish but n stays a unit
// vector.
#pragma once
#include <math.h>
#include <stdint.h>

#include <geometry/angle_sincos.h>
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

// The evaluator's body, open to the surface dispatcher so that the commonest foreign kind is
// evaluated without the call through the primitive's function pointer. `sphere` is not null.
// `trig`, where given, holds sin u, cos u, sin v and cos v as angle_sincos2 finds them.
[[gnu::always_inline]] inline void eval_sphere_data(const sphere_frgn_data* sphere,
                                                    const double uv[2], double point[3],
                                                    double der1[2][3], double der2[3][3],
                                                    double normal[3],
                                                    const double* trig = nullptr) {
    // Below this evaluation radius the sphere has collapsed to its centre.
    constexpr double ZERO_RADIUS = 1e-9;
    double sa, ca, sb, cb;
    if (trig) {
        sa = trig[0];
        ca = trig[1];
        sb = trig[2];
        cb = trig[3];
    } else {
        angle_sincos2(uv[0], uv[1], &sa, &ca, &sb, &cb);
    }
    const double(*axes)[3] = sphere->axes;
    double r = sphere->eval_radius;
    if (fabs(r) < ZERO_RADIUS)
        r = 0.0; // the centre, with every derivative zero
    // a X + b Y + c Z, and a X + b Y for the vectors parallel to the equator; each formed
    // whole before it is stored.
    const auto put3 = [axes](double a, double b, double c, double* out) {
        const double x = a * axes[0][0] + b * axes[1][0] + c * axes[2][0];
        const double y = a * axes[0][1] + b * axes[1][1] + c * axes[2][1];
        const double z = a * axes[0][2] + b * axes[1][2] + c * axes[2][2];
        out[0] = x;
        out[1] = y;
        out[2] = z;
    };
    const auto put2 = [axes](double a, double b, double* out) {
        const double x = a * axes[0][0] + b * axes[1][0];
        const double y = a * axes[0][1] + b * axes[1][1];
        const double z = a * axes[0][2] + b * axes[1][2];
        out[0] = x;
        out[1] = y;
        out[2] = z;
    };

    if (point != nullptr) {
        const double a = r * cb * ca, b = r * cb * sa, h = r * sb;
        const double* c = sphere->center;
        const double x = a * axes[0][0] + b * axes[1][0] + h * axes[2][0] + c[0];
        const double y = a * axes[0][1] + b * axes[1][1] + h * axes[2][1] + c[1];
        const double z = a * axes[0][2] + b * axes[1][2] + h * axes[2][2] + c[2];
        point[0] = x;
        point[1] = y;
        point[2] = z;
    }
    if (der1 != nullptr) {
        put2(-r * cb * sa, r * cb * ca, der1[0]);
        put3(-r * sb * ca, -r * sb * sa, r * cb, der1[1]);
    }
    if (der2 != nullptr) {
        put2(-r * cb * ca, -r * cb * sa, der2[0]);
        put2(r * sb * sa, -r * sb * ca, der2[1]);
        put3(-r * cb * ca, -r * cb * sa, -r * sb, der2[2]);
    }
    if (normal != nullptr)
        put3(cb * ca, cb * sa, sb, normal);
}
