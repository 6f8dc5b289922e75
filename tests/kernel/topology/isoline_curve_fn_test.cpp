// The iso-lines of a cylinder are its circles and rulings, with the derivative along each.
#include <topology/isoline_curve_fn.h>

#include <kernel/status.h>
#include <store/geom_records.h>

#include <gtest/gtest.h>

#include <cmath>

#include "topo_test/solids.h"

namespace {

namespace tt = topo_test;

TEST(IsolineEval, CirclesAndRulingsOfACylinder) {
    const double R = 2.0;
    tt::cylinder_solid cyl(R, 3.0, 9);
    for (double x : {0.0, 0.7, 2.5}) {
        // v held at 1.5: the circle of angle x.
        isoline_eval_ctx circle = {cyl.side[0], 1, 1.5};
        double p[3], d[3];
        ASSERT_EQ(isoline_eval_fn(x, &circle, p, d), 0);
        EXPECT_NEAR(p[0], R * std::cos(x), 1e-12);
        EXPECT_NEAR(p[1], R * std::sin(x), 1e-12);
        EXPECT_NEAR(p[2], 1.5, 1e-12);
        EXPECT_NEAR(d[0], -R * std::sin(x), 1e-12);
        EXPECT_NEAR(d[1], R * std::cos(x), 1e-12);
        EXPECT_NEAR(d[2], 0.0, 1e-12);
        // u held at 0.7: the ruling at height x.
        isoline_eval_ctx ruling = {cyl.side[0], 0, 0.7};
        ASSERT_EQ(isoline_eval_fn(x, &ruling, p, nullptr), 0);
        EXPECT_NEAR(p[0], R * std::cos(0.7), 1e-12);
        EXPECT_NEAR(p[2], x, 1e-12);
        ASSERT_EQ(isoline_eval_fn(x, &ruling, p, d), 0);
        EXPECT_NEAR(d[0], 0.0, 1e-12);
        EXPECT_NEAR(d[1], 0.0, 1e-12);
        EXPECT_NEAR(d[2], 1.0, 1e-12);
    }
    isoline_eval_ctx bad = {cyl.side[0], 2, 0.0};
    double p[3];
    EXPECT_EQ(isoline_eval_fn(0.0, &bad, p, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(isoline_eval_fn(0.0, nullptr, p, nullptr), K_INVALID_INPUT);
}

} // namespace
