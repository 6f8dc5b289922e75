// Sample surfaces shared by the tests that run one case per surface type: a bicubic sheet and a
// widening screw for the Hermite patches, the rolling circle of a fillet, and a tilted frame for
// the procedural surfaces.
#pragma once

#include <cmath>
#include <vector>

#include "geometry_test/hermite.h"
#include "geometry_test/procedural.h"

namespace type_samples {

// z = u^2 v + u v - 0.3 v^3 over (u, v): bicubic, so the Hermite patches hold it exactly.
inline geom_test::hermite_sample cubic_sheet(double u, double v) {
    return {{u, v, u * u * v + u * v - 0.3 * v * v * v},
            {1, 0, 2 * u * v + v},
            {0, 1, u * u + u - 0.9 * v * v},
            {0, 0, 2 * u + 1}};
}

// Radius 2 + 0.5 v, angle u, height v + 0.2 u: a widening screw in cylindrical coordinates.
inline geom_test::hermite_sample cyl_screw(double u, double v) {
    (void)u;
    (void)v;
    return {{2 + 0.5 * v, u, v + 0.2 * u}, {0, 1, 0.2}, {0.5, 0, 1}, {0, 0, 0}};
}

// The rolling circle of radius r about a centre circle of radius rc in the xy plane, n samples
// from angle th0 to th1.
inline std::vector<proc_test::fillet_sample> ring_samples(double rc, double r, double th0,
                                                          double th1, int n) {
    std::vector<proc_test::fillet_sample> out;
    for (int i = 0; i < n; ++i) {
        const double th = th0 + (th1 - th0) * i / (n - 1);
        const double c = std::cos(th), s = std::sin(th);
        out.push_back({th,
                       {(rc - r) * c, (rc - r) * s, 0},
                       {-(rc - r) * s, (rc - r) * c, 0},
                       {rc * c, rc * s, 0},
                       {-rc * s, rc * c, 0},
                       {-s, c, 0},
                       {-c, -s, 0}});
    }
    return out;
}

inline const proc_test::frame& tilted() {
    static const proc_test::frame f({2.0 / 3, 2.0 / 3, 1.0 / 3}, {-2.0 / 3, 1.0 / 3, 2.0 / 3},
                                    {1.0 / 3, -2.0 / 3, 2.0 / 3}, {1.0, -2.0, 3.0});
    return f;
}

} // namespace type_samples
