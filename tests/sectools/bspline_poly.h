// A cubic polynomial curve and its B-spline control points by blossoming, shared by the
// B-spline tests: a B-spline of degree 3 whose control point i is the blossom of the curve at
// knots i+1..i+3 reproduces the curve exactly on every span (and its end spans' polynomials
// beyond them).
#pragma once

#include <vector>

namespace bspl_test {

// Each coordinate c is a[c][0] + a[c][1] u + a[c][2] u^2 + a[c][3] u^3.
struct cubic_curve {
    double a[3][4];

    // Derivative k (0..3) at u.
    void eval(double u, int k, double out[3]) const {
        for (int c = 0; c < 3; ++c) {
            const double* q = a[c];
            switch (k) {
            case 0:
                out[c] = q[0] + u * (q[1] + u * (q[2] + u * q[3]));
                break;
            case 1:
                out[c] = q[1] + u * (2 * q[2] + 3 * u * q[3]);
                break;
            case 2:
                out[c] = 2 * q[2] + 6 * u * q[3];
                break;
            default:
                out[c] = 6 * q[3];
            }
        }
    }
    // The symmetric multi-affine blossom of a cubic.
    void blossom(double x, double y, double z, double out[3]) const {
        for (int c = 0; c < 3; ++c) {
            const double* q = a[c];
            out[c] = q[0] + q[1] * (x + y + z) / 3 + q[2] * (x * y + y * z + z * x) / 3 +
                     q[3] * x * y * z;
        }
    }
    // Control points (xyz triples) for the knot vector of a degree-3 curve.
    std::vector<double> control_points(const std::vector<double>& knots) const {
        const int n = static_cast<int>(knots.size()) - 4;
        std::vector<double> cp(3 * n);
        for (int i = 0; i < n; ++i)
            blossom(knots[i + 1], knots[i + 2], knots[i + 3], &cp[3 * i]);
        return cp;
    }
};

inline const cubic_curve SAMPLE_CUBIC = {
    {{1.0, -2.0, 0.5, 0.25}, {0.0, 1.0, -1.5, 0.75}, {3.0, 0.0, 2.0, -0.125}}};

} // namespace bspl_test
