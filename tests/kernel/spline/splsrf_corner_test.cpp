// Degenerate corners of Hermite spline surfaces: the first corner, in the grid's order, whose
// stored u and v tangents are almost parallel.
#include <spline/splsrf_corner.h>

#include <geometry/srf_prim.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry_test/hermite.h"

namespace {

// S(u, v) = (u, v, 0) with the tangents of one corner turned: the u tangent at the corner (cu, cv)
// is made parallel to the v tangent (scaled by `scale`, negative for the opposite sense).
geom_test::srf_ptr plane_with_corner(double cu, double cv, double scale) {
    const std::vector<double> us = {0, 1, 3}, vs = {-1, 2};
    return geom_test::make_splsrf(us, vs, [=](double u, double v) {
        geom_test::hermite_sample s = {{u, v, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
        if (u == cu && v == cv) {
            s.su[0] = 0.0;
            s.su[1] = scale;
        }
        return s;
    });
}

TEST(SplsrfDegenerateCorner, FirstCornerInGridOrder) {
    struct row {
        double cu, cv, scale;
        int hit;
    };
    const row rows[] = {
        {0, -1, 1.0, 1}, // first u, first v
        {0, 2, -2.0, 1}, // first u, last v: opposite sense counts too
        {3, -1, 0.5, 1}, // last u, first v
        {3, 2, 1.0, 1},  // last u, last v
        {1, -1, 1.0, 0}, // an inner knot of the row is no corner
        {5, 5, 1.0, 0},  // nothing turned: the plane has none
    };
    for (const row& r : rows) {
        geom_test::srf_ptr s = plane_with_corner(r.cu, r.cv, r.scale);
        double uv[2] = {-9, -9};
        EXPECT_EQ(splsrf_degenerate_corner(&s->prim()->splsrf, uv), r.hit) << r.cu << " " << r.cv;
        if (r.hit == 1) {
            EXPECT_EQ(uv[0], r.cu);
            EXPECT_EQ(uv[1], r.cv);
        } else {
            EXPECT_EQ(uv[0], -9);
        }
        EXPECT_EQ(splsrf_degenerate_corner(&s->prim()->splsrf, nullptr), r.hit);
    }
    EXPECT_EQ(splsrf_degenerate_corner(nullptr, nullptr), 0);
}

TEST(SplsrfDegenerateCorner, CollapsedFirstRowGivesTheFirstCorner) {
    // Every u tangent of the first row v = 0 parallel to the v tangent there.
    const std::vector<double> us = {0, 1, 2}, vs = {0, 1};
    geom_test::srf_ptr s = geom_test::make_splsrf(us, vs, [](double u, double v) {
        geom_test::hermite_sample k = {{u, v, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
        if (v == 0.0) {
            k.su[0] = 0.0;
            k.su[1] = 0.25;
        }
        return k;
    });
    double uv[2];
    ASSERT_EQ(splsrf_degenerate_corner(&s->prim()->splsrf, uv), 1);
    EXPECT_EQ(uv[0], 0.0);
    EXPECT_EQ(uv[1], 0.0);
}

} // namespace
