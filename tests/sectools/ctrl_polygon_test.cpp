// Control polygon repairs and crossing tests, on polygons whose answers follow by hand.
#include <sectools/ctrl_polygon.h>

#include <gtest/gtest.h>

#include <vector>

#include "bspline_sample.h"
#include "ent_owned.h"
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/polygon_crossing.h>

namespace {

using ent_test::ent_ptr;

const sec_b_spline* bs_of(const ent_ptr& e) {
    return reinterpret_cast<const sec_b_spline*>(e.get());
}

ent_ptr curve(int p, std::vector<double> knots, std::vector<double> pnts) {
    bspl_test::curve_data d;
    d.degree = p;
    d.knots = std::move(knots);
    d.pnts = std::move(pnts);
    return ent_ptr(bspl_test::make_entity(d));
}

sec_vec3* polyline(const std::vector<double>& xy) {
    auto* pts = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), 8));
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        const double p[3] = {xy[i], xy[i + 1], 0.0};
        xar_append(&pts, 1, p);
    }
    return pts;
}

TEST(CtrlPolygon, SegmentIntersection) {
    const double a0[3] = {0, 0, 0}, a1[3] = {2, 2, 0}, b0[3] = {2, 0, 0}, b1[3] = {0, 2, 0};
    double pt[3], st[2];
    EXPECT_EQ(segment_intersection(a0, a1, b0, b1, 1e-9, pt, st), 0);
    EXPECT_NEAR(pt[0], 1.0, 1e-15);
    EXPECT_NEAR(pt[1], 1.0, 1e-15);
    EXPECT_NEAR(st[0], 0.5, 1e-15);
    EXPECT_NEAR(st[1], 0.5, 1e-15);
    // The rays meet beyond the second segment's end.
    const double c0[3] = {2, 0, 0}, c1[3] = {1.5, 0.5, 0};
    EXPECT_EQ(segment_intersection(a0, a1, c0, c1, 1e-9, pt, st), 4);
    EXPECT_NEAR(st[1], 2.0, 1e-14);
    // Parallel, or a point-like segment.
    const double d0[3] = {0, 1, 0}, d1[3] = {1, 2, 0};
    EXPECT_EQ(segment_intersection(a0, a1, d0, d1, 1e-9, pt, st), K_FAILED);
    EXPECT_EQ(segment_intersection(a0, a0, b0, b1, 1e-9, pt, st), K_FAILED);
    // Skew in space: the rays pass 1 apart.
    const double e0[3] = {2, 0, 1}, e1[3] = {0, 2, 1};
    EXPECT_EQ(segment_intersection(a0, a1, e0, e1, 1e-6, nullptr, nullptr), 4);
}

TEST(CtrlPolygon, PolygonCrossings) {
    struct row {
        std::vector<double> xy;
        int want;
    } rows[] = {
        {{0, 0, 1, 1, 1, 0, 0, 1}, 1},        // figure eight
        {{0, 0, 1, 0, 2, 1, 2, 3, 1, 4}, 0},  // open convex
        {{0, 0, 2, 0, 2, 2, 0, 2, 0, 0}, 1},  // last point on the first
        {{0, 0, 1, 0, 1, 1, 0, 1}, 0},        // open square
        {{0, 0, 3, 0, 3, 1, 1, 1, 1, -1}, 1}, // folds back over its first leg
    };
    for (const row& r : rows) {
        sec_vec3* pts = polyline(r.xy);
        int pair[2] = {-1, -1};
        EXPECT_EQ(polygon_self_crossing(pts, pair, nullptr), r.want) << r.xy.size();
        if (r.want)
            EXPECT_GE(pair[1], pair[0] + 2);
        xar_free(&pts);
    }
    int pair[2];
    double st[2];
    sec_vec3* eight = polyline({0, 0, 1, 1, 1, 0, 0, 1});
    ASSERT_EQ(polygon_self_crossing(eight, pair, st), 1);
    EXPECT_EQ(pair[0], 0);
    EXPECT_EQ(pair[1], 2);
    EXPECT_NEAR(st[0], 0.5, 1e-15);
    xar_free(&eight);
}

TEST(CtrlPolygon, SelfIntersectionOfEntities) {
    ent_ptr eight = curve(1, {0, 0, 1, 2, 3, 3}, {0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 1, 0});
    EXPECT_EQ(control_polygon_self_intersects(eight.get()), 1);
    ent_ptr convex = curve(2, {0, 0, 0, 1, 2, 2, 2}, {0, 0, 0, 1, 0, 0, 2, 1, 0, 2, 3, 0});
    EXPECT_EQ(control_polygon_self_intersects(convex.get()), 0);
    reinterpret_cast<sec_b_spline*>(eight.get())->tan_cond = SEC_TAN_PERIODIC;
    EXPECT_EQ(control_polygon_self_intersects(eight.get()), 0);
}

TEST(CtrlPolygon, StraightenProjectsOntoChord) {
    ent_ptr c = curve(3, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 0, 2, -1, 0, 3, 0, 0});
    EXPECT_EQ(straighten_control_polygon(c.get()), 0);
    const double want[4][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(bs_of(c)->c_pnts[i][k], want[i][k], 1e-15) << i;
}

TEST(CtrlPolygon, KinkFitPoint) {
    // Points on y = 0 at x = 0 .. 4, the corner at x = 2 lifted by 0.01.
    sec_vec3* pts = polyline({0, 0, 1, 0, 2, 0.01, 3, 0, 4, 0});
    double out[3], ratio = 0.0;
    ASSERT_EQ(kink_fit_point(out, 2, pts, 1, 1e-6, &ratio), 0);
    EXPECT_NEAR(ratio, 0.5, 1e-15);
    // Side +1: the leg 0 -> 1 extended by e / a = 1: (2, 0).
    EXPECT_NEAR(out[0], 2.0, 1e-15);
    EXPECT_NEAR(out[1], 0.0, 1e-15);
    ASSERT_EQ(kink_fit_point(out, 2, pts, -1, 1e-6, nullptr), 0);
    EXPECT_NEAR(out[0], 2.0, 1e-15);
    // Side 0: -(1/2) P0 + 2 P2 - (1/2) P4 = (2, 0.02).
    ASSERT_EQ(kink_fit_point(out, 2, pts, 0, 1e-6, nullptr), 0);
    EXPECT_NEAR(out[0], 2.0, 1e-15);
    EXPECT_NEAR(out[1], 0.02, 1e-15);
    xar_free(&pts);
    // A right-angle corner 1 off the chord: not removable within 0.1.
    sec_vec3* corner = polyline({0, 0, 1, 1, 2, 0});
    EXPECT_EQ(kink_fit_point(nullptr, 1, corner, 1, 0.01, nullptr), K_NONE_FOUND);
    // Within the tolerance it is (ratio only, no replacement asked).
    EXPECT_EQ(kink_fit_point(nullptr, 1, corner, 1, 1.5, &ratio), 0);
    EXPECT_NEAR(ratio, 0.5, 1e-15);
    // The foot on an end point: a = 0.
    sec_vec3* foot_end = polyline({0, 0, 0, 0.001, 2, 0});
    EXPECT_EQ(kink_fit_point(nullptr, 1, foot_end, 1, 1.0, nullptr), K_NONE_FOUND);
    EXPECT_EQ(kink_fit_point(nullptr, 0, corner, 1, 1.0, nullptr), K_NONE_FOUND);
    xar_free(&corner);
    xar_free(&foot_end);
}

// A cubic with one interior knot 2 of multiplicity m and control points at x = 0, 1, 2, ...
ent_ptr run_curve(int m, const std::vector<double>& ys) {
    std::vector<double> knots(4, 0.0);
    knots.insert(knots.end(), m, 2.0);
    knots.insert(knots.end(), 4, 4.0);
    std::vector<double> pts;
    for (size_t i = 0; i < ys.size(); ++i) {
        pts.push_back(static_cast<double>(i));
        pts.push_back(ys[i]);
        pts.push_back(0.0);
    }
    return curve(3, knots, pts);
}

TEST(CtrlPolygon, KinkAtTripleKnotStraightened) {
    // Knot run at index 4, corner P3 lifted by 1e-4 within tol 1e-3: it moves onto the line.
    ent_ptr c = run_curve(3, {0, 0, 0, 1e-4, 0, 0, 0});
    EXPECT_EQ(smooth_multiple_knot_kinks(c.get(), 1e-3), 0);
    EXPECT_NEAR(bs_of(c)->c_pnts[3][1], 0.0, 1e-15);
    EXPECT_NEAR(bs_of(c)->c_pnts[3][0], 3.0, 1e-15);
    EXPECT_EQ(xar_count(&bs_of(c)->c_pnts), 7);
    // Lifted by more than the tolerance: left alone.
    ent_ptr far = run_curve(3, {0, 0, 0, 0.1, 0, 0, 0});
    EXPECT_EQ(smooth_multiple_knot_kinks(far.get(), 1e-3), 4);
    EXPECT_EQ(bs_of(far)->c_pnts[3][1], 0.1);
}

TEST(CtrlPolygon, CollinearCornerLeftAlone) {
    // P2, P3, P4 collinear along y = x, but the extension of P1 -> P2 misses P4's neighbourhood:
    // no change, status 4.
    ent_ptr c = run_curve(3, {0, 3, 2, 3, 4, 0, 1});
    const double* flat = &bs_of(c)->c_pnts[0][0];
    std::vector<double> before(flat, flat + 21);
    EXPECT_EQ(smooth_multiple_knot_kinks(c.get(), 1e-3), 4);
    flat = &bs_of(c)->c_pnts[0][0];
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(flat[i], before[i]) << i;
}

TEST(CtrlPolygon, JumpKnotMergesCloseControlPoints) {
    // Multiplicity 4 at index 4: P3 and P4 are the two ends of the jump.
    std::vector<double> knots = {0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 4};
    ent_ptr c = curve(
        3, knots, {0, 0, 0, 1, 2, 0, 2, -1, 0, 3, 1, 0, 3, 1.0005, 0, 4, 0, 0, 5, 2, 0, 6, 0, 0});
    smooth_multiple_knot_kinks(c.get(), 1e-3);
    const sec_b_spline* b = bs_of(c);
    ASSERT_EQ(xar_count(&b->c_pnts), 8);
    EXPECT_EQ(xar_count(&b->params), 12);
    EXPECT_EQ(b->c_pnts[3][0], b->c_pnts[4][0]);
    EXPECT_EQ(b->c_pnts[3][1], b->c_pnts[4][1]);
    EXPECT_NEAR(b->c_pnts[3][1], 1.00025, 1e-15);
    // Farther apart than the tolerance: nothing changes.
    ent_ptr apart = curve(
        3, knots, {0, 0, 0, 1, 2, 0, 2, -1, 0, 3, 1, 0, 3, 1.5, 0, 4, 0, 0, 5, 2, 0, 6, 0, 0});
    EXPECT_EQ(smooth_multiple_knot_kinks(apart.get(), 1e-3), 4);
    EXPECT_EQ(bs_of(apart)->c_pnts[3][1], 1.0);
    EXPECT_EQ(bs_of(apart)->c_pnts[4][1], 1.5);
}

} // namespace
