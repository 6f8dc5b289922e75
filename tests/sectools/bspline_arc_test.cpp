// Arcs and lines as B-splines, the conic test and the conic parameter map.
#include <sectools/bspline_arc.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include <sectools_test/bspline_entities.h>
#include <kernel/status.h>
#include <qb/xar.h>

namespace {

using bspl_test::b_spline_ent;
constexpr double PI = std::numbers::pi;

struct arc_arrays {
    double* knots = nullptr;
    sec_vec3* cp = nullptr;
    double* w = nullptr;
    int n = -1;
    ~arc_arrays() {
        xar_free(&knots);
        xar_free(&cp);
        xar_free(&w);
    }
    int make(double start, double end, double r = 2.0) {
        const double O[3] = {1, 2, 3}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
        return MakeNurbsArc(O, X, Y, r, start, end, &n, &knots, &cp, &w);
    }
};

TEST(BsplineArc, SegmentCountsAndKnotLayouts) {
    struct {
        double start, end;
        int segments;
        std::vector<double> knots;
    } cases[] = {
        {0, PI / 2, 1, {0, 0, 0, 1, 1, 1}},
        {0, PI, 2, {0, 0, 0, 0.5, 0.5, 1, 1, 1}},
        {0.1,
         0.1 + 4.0,
         3,
         {0, 0, 0, 0.3333333333333333, 0.3333333333333333, 0.6666666666666666, 0.6666666666666666,
          1, 1, 1}},
        {1.0, 1.0 + 2 * PI, 4, {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1}},
        // 350 degrees to 10 degrees sweeps 20 degrees through zero.
        {350 * PI / 180, 10 * PI / 180, 1, {0, 0, 0, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        arc_arrays a;
        ASSERT_EQ(a.make(c.start, c.end), K_OK);
        EXPECT_EQ(a.n, 2 * c.segments);
        ASSERT_EQ(xar_count(&a.knots), static_cast<int>(c.knots.size()));
        for (size_t i = 0; i < c.knots.size(); ++i)
            EXPECT_EQ(a.knots[i], c.knots[i]) << c.start;
        ASSERT_EQ(xar_count(&a.cp), 2 * c.segments + 1);
        ASSERT_EQ(xar_count(&a.w), 2 * c.segments + 1);
        // Even control points lie on the circle with weight 1, at the segment boundaries.
        double sweep = c.end - c.start;
        if (sweep < 0)
            sweep += 2 * PI;
        for (int i = 0; i <= c.segments; ++i) {
            const double ang = c.start + sweep * i / c.segments;
            EXPECT_EQ(a.w[2 * i], 1.0);
            EXPECT_NEAR(a.cp[2 * i][0], 1 + 2 * std::cos(ang), 1e-14);
            EXPECT_NEAR(a.cp[2 * i][1], 2 + 2 * std::sin(ang), 1e-14);
            EXPECT_NEAR(a.cp[2 * i][2], 3.0, 1e-15);
        }
        for (int i = 0; i < c.segments; ++i)
            EXPECT_NEAR(a.w[2 * i + 1], std::cos(sweep / c.segments / 2), 1e-15);
    }
}

TEST(BsplineArc, QuarterCircleMiddlePointIsTheWeightedCorner) {
    arc_arrays a;
    ASSERT_EQ(a.make(0, PI / 2), K_OK);
    const double c = std::cos(PI / 4);
    EXPECT_NEAR(a.w[1], c, 1e-16);
    // The corner O + rX + rY = (3, 4, 3), stored times the weight.
    EXPECT_NEAR(a.cp[1][0], c * 3, 1e-14);
    EXPECT_NEAR(a.cp[1][1], c * 4, 1e-14);
    EXPECT_NEAR(a.cp[1][2], c * 3, 1e-14);
}

TEST(BsplineArc, NoSweepIsRefusedAndLeavesTheArrays) {
    arc_arrays a;
    EXPECT_EQ(a.make(1.0, 1.0), K_DEGENERATE);
    EXPECT_EQ(a.knots, nullptr);
    EXPECT_EQ(a.n, -1);
    EXPECT_EQ(a.make(1.0, 1.0 + 1e-10), K_DEGENERATE);
}

TEST(BsplineArc, LineBecomesADegreeOneBspline) {
    sec_line line{};
    line.type = SEC_ENT_LINE;
    line.flip = -1;
    const double e1[3] = {0, 0, 0}, e2[3] = {1, 2, 3};
    std::copy(e1, e1 + 3, line.end1);
    std::copy(e2, e2 + 3, line.end2);
    // Starts rational with other data, which must all go.
    b_spline_ent b(2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1, 2, 2, 2}, {1, 2, 1});
    ASSERT_EQ(line_to_b_spline(reinterpret_cast<sec_entity*>(&line), b.ent()), K_OK);
    EXPECT_EQ(b.b->degree, 1);
    EXPECT_EQ(b.b->flip, -1);
    EXPECT_EQ(b.b->weights, nullptr);
    ASSERT_EQ(xar_count(&b.b->params), 4);
    EXPECT_EQ(b.b->params[1], 0.0);
    EXPECT_EQ(b.b->params[2], 1.0);
    ASSERT_EQ(xar_count(&b.b->c_pnts), 2);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(b.b->c_pnts[0][c], e1[c]);
        EXPECT_EQ(b.b->c_pnts[1][c], e2[c]);
    }
    EXPECT_EQ(line_to_b_spline(nullptr, b.ent()), K_NONE_FOUND);
    EXPECT_EQ(line_to_b_spline(reinterpret_cast<sec_entity*>(&line), nullptr), K_NONE_FOUND);
}

TEST(BsplineArc, ConicRecognition) {
    const double s = std::sqrt(0.5);
    const std::vector<double> cp = {1, 0, 0, s, s, 0, 0, 1, 0};
    b_spline_ent conic(2, {0, 0, 0, 1, 1, 1}, cp, {1, s, 1});
    b_spline_ent plain(2, {0, 0, 0, 1, 1, 1}, cp);
    b_spline_ent seven(2, {0, 0, 0, 0.5, 1, 1, 1}, {1, 0, 0, s, s, 0, 0, 1, 0, 0, 1, 0},
                       {1, s, 1, 1});
    b_spline_ent unclamped(2, {0, 0, 0.1, 1, 1, 1}, cp, {1, s, 1});
    EXPECT_EQ(is_conic_b_spline(conic.ent(), 1), 1);
    EXPECT_EQ(is_conic_b_spline(conic.ent(), 0), 0);
    EXPECT_EQ(is_conic_b_spline(plain.ent(), 1), 0);
    EXPECT_EQ(is_conic_b_spline(seven.ent(), 1), 0);
    EXPECT_EQ(is_conic_b_spline(unclamped.ent(), 1), 0);
    EXPECT_EQ(is_conic_b_spline(nullptr, 1), 0);
    EXPECT_EQ(is_conic_b_spline_huge(conic.ent(), 1), 0); // not the segmented form
}

TEST(BsplineArc, ConicMapOfASymmetricSegment) {
    const double s = std::sqrt(0.5);
    b_spline_ent conic(2, {0, 0, 0, 1, 1, 1}, {1, 0, 0, s, s, 0, 0, 1, 0}, {1, s, 1});
    struct {
        double x, s;
    } fixed_points[] = {{0.0, 0.0}, {0.5, 0.5}, {1.0, 1.0}};
    for (const auto& f : fixed_points) {
        double so, r1, r2, r3;
        EXPECT_EQ(conic_param_map(conic.ent(), f.x, &so, &r1, &r2, &r3), K_OK);
        EXPECT_NEAR(so, f.s, 1e-15) << f.x;
    }
    // The rates are the derivatives of x(s): compare with differences of the inverse map.
    for (double x : {0.2, 0.5, 0.7}) {
        double s0, r1, r2, r3;
        conic_param_map(conic.ent(), x, &s0, &r1, &r2, &r3);
        const double h = 1e-6;
        double sp, sm, t1, t2, t3;
        conic_param_map_short(conic.ent(), x + h, &sp, &t1, &t2);
        conic_param_map(conic.ent(), x - h, &sm, &t1, &t2, &t3);
        EXPECT_NEAR((sp - sm) / (2 * h), 1.0 / r1, 1e-8) << x;
        // The derivative of the rate along s gives the second rate.
        double a1, b1, dummy;
        double sa, sb;
        conic_param_map(conic.ent(), x + h, &sa, &a1, &dummy, nullptr);
        conic_param_map(conic.ent(), x - h, &sb, &b1, &dummy, nullptr);
        EXPECT_NEAR((a1 - b1) / (sa - sb), r2, 1e-6) << x;
    }
    // A non-conic answers the identity.
    b_spline_ent cubic(3, {0, 0, 0, 0, 1, 1, 1, 1}, std::vector<double>(12, 1.0), {1, 1, 1, 1});
    double so, r1, r2, r3 = 5;
    conic_param_map(cubic.ent(), 0.3, &so, &r1, &r2, &r3);
    EXPECT_EQ(so, 0.3);
    EXPECT_EQ(r1, 1.0);
    EXPECT_EQ(r2, 0.0);
    EXPECT_EQ(r3, 0.0);
}

} // namespace
