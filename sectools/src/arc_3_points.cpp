// The circle through three points. With u = q - p and w = r - p, the centre p + a u + b w is
// equally far from the three points when a and b solve the two linear conditions of the
// perpendicular bisectors; the solution divides by the squared sine of the angle between u and
// w, which is why a near-collinear triple gives no circle.
#include <sectools/arc_3_points.h>

#include <qb/vec.h>

#include <cmath>

namespace {

constexpr double kArc3TwoPi = 6.283185307179586;
// The squared sine below which the three points count as collinear.
constexpr double kArc3MinSinSq = 1e-10;

// The answer for a triple without a circle: a huge radius and an angle that tells on which side
// of p the third point lies.
void arc3_no_circle(double c, double k, double* radius, double* angle) {
    if (radius != nullptr)
        *radius = ARC3_NO_RADIUS;
    if (angle != nullptr) {
        const double a = c / ARC3_NO_RADIUS;
        *angle = (k < 0.0 || c == 0.0) ? kArc3TwoPi - a : a;
    }
}

} // namespace

extern "C" {

int arc_3_points_tol(const double* p, const double* q, const double* r, double tol, double* radius,
                     double* centre, double* x_axis, double* y_axis, double* angle) {
    double u[3], w[3];
    vsub3(q, p, u);
    vsub3(r, p, w);
    double a = vector_length(u);
    double c = vector_length(w);
    if (!(a > tol))
        a = 0.0;
    if (!(c > tol))
        c = 0.0;
    double k = 0.0, s2 = 0.0, n[3] = {0.0, 0.0, 0.0};
    if (a != 0.0 && c != 0.0) {
        double uu[3], ww[3];
        scvec(1.0 / a, u, uu);
        scvec(1.0 / c, w, ww);
        cross(uu, ww, n);
        s2 = dot(n, n);
        k = dot(uu, ww);
    }
    if (a == 0.0 || c == 0.0 || !(s2 >= kArc3MinSinSq)) {
        arc3_no_circle(c, k, radius, angle);
        return ARC3_COLLINEAR;
    }
    double d[3];
    vsub3(u, w, d);
    const double rad = vector_length(d) / (2.0 * std::sqrt(s2));
    const double fu = (1.0 - k * c / a) / (2.0 * s2);
    const double fw = (1.0 - k * a / c) / (2.0 * s2);
    double ctr[3], xa[3], ya[3], nn[3];
    for (int i = 0; i < 3; ++i)
        ctr[i] = p[i] + fu * u[i] + fw * w[i];
    normalize_vector(n, nn);
    for (int i = 0; i < 3; ++i)
        xa[i] = (p[i] - ctr[i]) / rad;
    cross(nn, xa, ya);
    if (centre != nullptr)
        copy_vector(ctr, centre);
    if (x_axis != nullptr)
        copy_vector(xa, x_axis);
    if (y_axis != nullptr)
        copy_vector(ya, y_axis);
    if (angle == nullptr) {
        if (radius != nullptr)
            *radius = rad;
        return ARC3_FOUND;
    }
    double v[3];
    vsub3(r, ctr, v);
    const double x = dot(v, xa);
    const double y = dot(v, ya);
    const bool at_centre =
        tol > 0.0 ? (std::fabs(x) <= tol && std::fabs(y) <= tol) : (x == 0.0 && y == 0.0);
    if (at_centre) {
        arc3_no_circle(c, k, radius, angle);
        return ARC3_AT_CENTRE;
    }
    if (radius != nullptr)
        *radius = rad;
    double phi = std::atan2(y, x);
    if (phi < 0.0)
        phi += kArc3TwoPi;
    *angle = phi;
    return ARC3_FOUND;
}

int arc_3_points(const double* p, const double* q, const double* r, double* radius, double* centre,
                 double* x_axis, double* y_axis, double* angle) {
    return arc_3_points_tol(p, q, r, 0.0, radius, centre, x_axis, y_axis, angle);
}

} // extern "C"
