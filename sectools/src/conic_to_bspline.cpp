// A conic's portion as a rational quadratic: the circle construction carried over by an affine
// map (ellipse), the polynomial Bezier form (parabola), and the projective image of a circle
// arc (hyperbola).
#include <sectools/conic_to_bspline.h>

#include <cmath>

#include <kernel/status.h>
#include <qb/vec.h>
#include <qb/xar.h>

namespace {

constexpr double kConicPi = 3.141592653589793;

// Reduces an angle into (-pi, pi].
double c2b_reduce(double a) {
    a = std::fmod(a, 2.0 * kConicPi);
    if (a > kConicPi)
        a -= 2.0 * kConicPi;
    else if (a <= -kConicPi)
        a += 2.0 * kConicPi;
    return a;
}

// World point of local (x, y) in the conic's system.
void c2b_world(const sec_conic* c, double x, double y, double* out) {
    const double local[3] = {x, y, 0.0};
    trfxpnt(c->local_sys, local, out);
}

} // namespace

int conic_to_b_spline(const sec_entity* conic, sec_entity* out) {
    if (!conic || !out || (out->type & SEC_TYPE_CODE_MASK) != SEC_ENT_B_SPLINE)
        return K_DEGENERATE;
    const int code = conic->type & SEC_TYPE_CODE_MASK;
    const auto* c = reinterpret_cast<const sec_conic*>(conic);
    const double range = c->t1 - c->t0;
    if (std::fabs(range) < 1e-9)
        return K_DEGENERATE;
    // Cartesian local control points and weights.
    double q[3][2], w[3] = {1.0, 1.0, 1.0};
    if (code == SEC_ENT_ELLIPSE) {
        if (std::fabs(range) > 2.0 * kConicPi - 1e-9)
            return K_DEGENERATE;
        const double phi = 0.5 * range, m = c->t0 + phi, cp = std::cos(phi);
        q[0][0] = c->c1 * std::cos(c->t0), q[0][1] = c->c2 * std::sin(c->t0);
        q[2][0] = c->c1 * std::cos(c->t1), q[2][1] = c->c2 * std::sin(c->t1);
        if (std::fabs(cp) < 1e-12)
            return K_DEGENERATE; // a half turn has its middle point at infinity
        q[1][0] = c->c1 * std::cos(m) / cp, q[1][1] = c->c2 * std::sin(m) / cp;
        w[1] = cp;
    } else if (code == SEC_ENT_PARABOLA) {
        const double x0 = c->t0, x1 = c->t1;
        q[0][0] = x0, q[0][1] = c->c1 * x0 * x0;
        q[2][0] = x1, q[2][1] = c->c1 * x1 * x1;
        q[1][0] = 0.5 * (x0 + x1), q[1][1] = c->c1 * x0 * x1;
    } else if (code == SEC_ENT_HYPERBOLA) {
        const double lim = 1.5707963257948965;
        const double a0 = c2b_reduce(c->t0), a1 = c2b_reduce(c->t1);
        if (std::fabs(a0) > lim || std::fabs(a1) > lim)
            return K_DEGENERATE;
        // (sec a, tan a) is the circle point (cos a, sin a, 1) with its homogeneous coordinates
        // taken as (weight, y, x): the circle arc's control values carried over.
        const double phi = 0.5 * (a1 - a0), m = a0 + phi;
        const double h[3][3] = {{std::cos(a0), std::sin(a0), 1.0},
                                {std::cos(m), std::sin(m), std::cos(phi)},
                                {std::cos(a1), std::sin(a1), 1.0}};
        for (int i = 0; i < 3; ++i) {
            const double wi = h[i][0];
            if (std::fabs(wi) < 1e-12)
                return K_DEGENERATE;
            q[i][0] = c->c1 * h[i][2] / wi;
            q[i][1] = c->c2 * h[i][1] / wi;
            w[i] = wi;
        }
        // End weights 1 by the standard change of parameter: w1 / sqrt(w0 w2).
        w[1] /= std::sqrt(w[0] * w[2]);
        w[0] = w[2] = 1.0;
    } else {
        return K_DEGENERATE;
    }
    double p[3][3];
    for (int i = 0; i < 3; ++i)
        c2b_world(c, q[i][0], q[i][1], p[i]);
    if (c->flip == -1) {
        for (int k = 0; k < 3; ++k)
            std::swap(p[0][k], p[2][k]);
    }
    auto* b = reinterpret_cast<sec_b_spline*>(out);
    b->degree = 2;
    b->flip = 1;
    const double knots[6] = {0, 0, 0, 1, 1, 1};
    if (!xar_alloc_or_resize(&b->params, 6, sizeof(double), 8) ||
        !xar_alloc_or_resize(&b->c_pnts, 3, sizeof(sec_vec3), 8) ||
        !xar_alloc_or_resize(&b->weights, 3, sizeof(double), 8))
        return K_DEGENERATE;
    for (int i = 0; i < 6; ++i)
        b->params[i] = knots[i];
    for (int i = 0; i < 3; ++i) {
        b->weights[i] = w[i];
        for (int k = 0; k < 3; ++k)
            b->c_pnts[i][k] = p[i][k] * w[i];
    }
    return K_OK;
}
