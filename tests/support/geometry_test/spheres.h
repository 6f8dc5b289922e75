// Spheres placed anywhere, built as tori whose tube circle has collapsed onto the axis.
#pragma once
#include "geometry_test/analytic.h"

namespace geometry_test {

// The identity frame moved to the origin (x, y, z).
inline frame moved_frame(double x, double y, double z) {
    frame f = identity_frame();
    f.o[0] = x;
    f.o[1] = y;
    f.o[2] = z;
    return f;
}

// A sphere of radius r about c: its point at (u, v) is c + r (cos v cos u, cos v sin u, sin v).
inline srf_handle make_sphere(const double c[3], double r) {
    const double half_pi = 3.14159265358979323846 / 2;
    return make_torus(moved_frame(c[0], c[1], c[2]), 0.0, r, -half_pi, half_pi);
}

} // namespace geometry_test
