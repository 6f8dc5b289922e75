// Intersection of two entities against crossings computed by hand: line/line, line/circle,
// circle/circle and circle/ellipse; tangent and overlapping entities, the seam of a circle, hints
// and composite curves crossed near a joint.
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/crv_x_crv.h>
#include <sectools/ent_eval.h>

#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using namespace ent_test;

// The tolerance of every intersection here.
constexpr double kTol = 1e-6;

using sols_t = std::vector<std::pair<double, double>>;

sols_t intersect(const sec_entity* a, const sec_entity* b, const double* h1 = nullptr,
                 const double* h2 = nullptr, double tol = kTol) {
    double* s = nullptr;
    const int32_t n = crv_x_crv_3d(a, b, h1, h2, &s, tol);
    EXPECT_EQ(n, xar_count(&s));
    sols_t out;
    for (int32_t i = 0; i < n; ++i)
        out.emplace_back(s[2 * i], s[2 * i + 1]);
    xar_free(&s);
    std::sort(out.begin(), out.end());
    return out;
}

// Every solution is a point of both entities within tol.
void expect_on_both(const sec_entity* a, const sec_entity* b, const sols_t& sols,
                    double tol = kTol) {
    for (const auto& s : sols) {
        double p[3], q[3];
        eval_section_entity(a, s.first, p, nullptr, nullptr);
        eval_section_entity(b, s.second, q, nullptr, nullptr);
        EXPECT_LT(std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]), tol);
    }
}

// The same crossings known by hand (sorted by t1), each found once.
void expect_sols(const sols_t& got, const sols_t& want, double ptol = 1e-9) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, ptol) << i;
        EXPECT_NEAR(got[i].second, want[i].second, ptol) << i;
    }
}

TEST(CrvXCrv, CrossingLines) {
    ent_ptr a = xy_line(0, 0, 4, 0), b = xy_line(1, -1, 1, 3);
    const sols_t s = intersect(a.get(), b.get());
    expect_sols(s, {{0.25, 0.25}});
}

TEST(CrvXCrv, ParallelLinesApartMeetNowhere) {
    ent_ptr a = xy_line(0, 0, 4, 0), b = xy_line(0, 2 * kTol, 4, 2 * kTol);
    EXPECT_TRUE(intersect(a.get(), b.get()).empty());
    double t1, t2;
    EXPECT_EQ(crv_x_crv_3d_nearest(a.get(), b.get(), nullptr, nullptr, &t1, &t2, kTol),
              K_NOTHING_TO_SPLIT);
}

TEST(CrvXCrv, LineThroughCircle) {
    // y = 1 across the circle of radius 2: x = -sqrt(3) at the angle 5 pi/6, sqrt(3) at pi/6.
    ent_ptr l = xy_line(-3, 1, 3, 1), c = xy_circle(0, 0, 2);
    const double r3 = std::sqrt(3.0);
    const sols_t s = intersect(l.get(), c.get());
    expect_sols(s, {{(3 - r3) / 6, 5.0 / 12}, {(3 + r3) / 6, 1.0 / 12}});
    // The other way round, the parameters swap places.
    const sols_t r = intersect(c.get(), l.get());
    expect_sols(r, {{1.0 / 12, (3 + r3) / 6}, {5.0 / 12, (3 - r3) / 6}});
}

TEST(CrvXCrv, TwoCircles) {
    // Radius 2 about (0, 0) and (2, 0): crossings (1, +-sqrt 3), at the angles pi/3 and 5 pi/3 of
    // the first and 2 pi/3 and 4 pi/3 of the second.
    ent_ptr a = xy_circle(0, 0, 2), b = xy_circle(2, 0, 2);
    expect_sols(intersect(a.get(), b.get()), {{1.0 / 6, 1.0 / 3}, {5.0 / 6, 2.0 / 3}});
    // Apart: nothing.
    ent_ptr far = xy_circle(4.5, 0, 0.4);
    EXPECT_TRUE(intersect(a.get(), far.get()).empty());
}

TEST(CrvXCrv, CircleAndEllipse) {
    // x^2 + y^2 = 4 and x^2/9 + y^2 = 1: x^2 = 27/8, y^2 = 5/8, one crossing in each quadrant.
    ent_ptr c = xy_circle(0, 0, 2), e = xy_ellipse(3, 1);
    const sols_t s = intersect(c.get(), e.get());
    ASSERT_EQ(s.size(), 4u);
    expect_on_both(c.get(), e.get(), s);
    const double x = std::sqrt(27.0 / 8), y = std::sqrt(5.0 / 8);
    const double a = std::atan2(y, x); // the circle's angle in the first quadrant
    const double want[4] = {a, kPi - a, kPi + a, 2 * kPi - a};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(s[i].first, want[i] / (2 * kPi), 1e-9) << i;
        double p[3];
        eval_section_entity(e.get(), s[i].second, p, nullptr, nullptr);
        EXPECT_NEAR(std::fabs(p[0]), x, 1e-7) << i;
        EXPECT_NEAR(std::fabs(p[1]), y, 1e-7) << i;
    }
}

TEST(CrvXCrv, LineTangentToCircle) {
    // y = 2 touches the circle of radius 2 at (0, 2), its angle pi/2 (t = 1/4), the line's middle.
    ent_ptr l = xy_line(-3, 2, 3, 2), c = xy_circle(0, 0, 2);
    const sols_t s = intersect(l.get(), c.get());
    ASSERT_FALSE(s.empty());
    expect_on_both(l.get(), c.get(), s);
    // Points within kTol of both lie within sqrt(2 r kTol) of the touching point.
    for (const auto& p : s) {
        EXPECT_NEAR(p.first, 0.5, std::sqrt(4 * kTol) / 6 + 1e-9);
        EXPECT_NEAR(p.second, 0.25, std::sqrt(4 * kTol) / (4 * kPi) + 1e-9);
    }
    // Lifted by twice the tolerance the line misses.
    ent_ptr miss = xy_line(-3, 2 + 2 * kTol, 3, 2 + 2 * kTol);
    EXPECT_TRUE(intersect(miss.get(), c.get()).empty());
}

// Points within kTol of two touching circles lie within an angle of about sqrt(kTol) of the
// touching point.
void expect_near_touch(const sols_t& s, double t1, double r1, double t2, double r2) {
    for (const auto& p : s) {
        EXPECT_NEAR(p.first, t1, 2 * std::sqrt(kTol) / (2 * kPi * r1));
        EXPECT_NEAR(p.second, t2, 2 * std::sqrt(kTol) / (2 * kPi * r2));
    }
}

TEST(CrvXCrv, CirclesTouchingFromOutside) {
    // Radius 1 about (0, 0) and (0, 2) touch at (0, 1): the angles pi/2 and 3 pi/2.
    ent_ptr a = xy_circle(0, 0, 1), b = xy_circle(0, 2, 1);
    const sols_t s = intersect(a.get(), b.get());
    ASSERT_FALSE(s.empty());
    expect_on_both(a.get(), b.get(), s);
    expect_near_touch(s, 0.25, 1, 0.75, 1);
}

TEST(CrvXCrv, CirclesTouchingFromInsideAnswerOnlyTouchingPoints) {
    // Radius 2 about (0, 0) and 1 about (0, 1) touch at (0, 2). The segments near the touch are
    // not parallel, so the candidates take the normal equations, whose Jacobian is singular at a
    // touch: the refinement may give up, but whatever it answers is the touching point.
    ent_ptr a = xy_circle(0, 0, 2), b = xy_circle(0, 1, 1);
    const sols_t s = intersect(a.get(), b.get());
    expect_on_both(a.get(), b.get(), s);
    expect_near_touch(s, 0.25, 2, 0.25, 1);
}

TEST(CrvXCrv, SameCircleTwiceAnswersPointsOfBoth) {
    ent_ptr a = xy_circle(1, 1, 2), b = xy_circle(1, 1, 2);
    const sols_t s = intersect(a.get(), b.get());
    ASSERT_FALSE(s.empty());
    expect_on_both(a.get(), b.get(), s);
}

TEST(CrvXCrv, OverlappingLinesAnswerPointsOfBoth) {
    // Collinear lines overlapping from x = 1 to 2: every answer lies on both, within the overlap.
    ent_ptr a = xy_line(0, 0, 2, 0), b = xy_line(1, 0, 3, 0);
    const sols_t s = intersect(a.get(), b.get());
    ASSERT_FALSE(s.empty());
    expect_on_both(a.get(), b.get(), s);
    for (const auto& p : s) {
        EXPECT_GE(p.first, 0.5 - 1e-9);
        EXPECT_LE(p.second, 0.5 + 1e-9);
    }
}

TEST(CrvXCrv, EndTouchingTheMiddleOfAnother) {
    ent_ptr a = xy_line(0, 0, 1, 0), b = xy_line(1, -1, 1, 1);
    expect_sols(intersect(a.get(), b.get()), {{1.0, 0.5}});
    crv_x_crv_cand* cands = nullptr;
    ASSERT_GT(crv_x_crv_candidates(a.get(), b.get(), nullptr, nullptr, &cands, kTol), 0);
    // The candidate lies at the first line's end.
    bool at_end = false;
    for (int32_t i = 0; i < xar_count(&cands); ++i)
        at_end = at_end || cands[i].end1 == CXC_AT_END;
    EXPECT_TRUE(at_end);
    xar_free(&cands);
}

TEST(CrvXCrv, EndShortOfAnotherWithoutProjection) {
    // The first line stops 0.4 tol before the second: no crossing for Newton, and without a
    // bound "project_pnt_on_entity" no end projection (its own executable binds one).
    ent_ptr a = xy_line(0, 0, 1 - 0.4 * kTol, 0), b = xy_line(1, -1, 1, 1);
    EXPECT_TRUE(intersect(a.get(), b.get()).empty());
}

TEST(CrvXCrv, CircleSeamCrossedOnce) {
    // The x axis from 0 to 2 crosses the unit circle at its seam (1, 0): found at 0 and at 1 of
    // the circle, answered once.
    ent_ptr c = xy_circle(0, 0, 1), l = xy_line(0, 0, 2, 0);
    const sols_t s = intersect(c.get(), l.get());
    ASSERT_EQ(s.size(), 1u);
    EXPECT_TRUE(s[0].first < 1e-9 || s[0].first > 1 - 1e-9);
    EXPECT_NEAR(s[0].second, 0.5, 1e-9);
}

TEST(CrvXCrv, HintAtAVertexIsNotInsertedTwice) {
    ent_ptr a = xy_line(0, 0, 4, 0), b = xy_line(1, -1, 1, 3);
    crv_x_crv_cand* plain = nullptr;
    crv_x_crv_cand* hinted = nullptr;
    const double at_vertex = 1e-10; // the line's first vertex 0 within 1e-9
    const int32_t n0 = crv_x_crv_candidates(a.get(), b.get(), nullptr, nullptr, &plain, kTol);
    const int32_t n1 = crv_x_crv_candidates(a.get(), b.get(), &at_vertex, nullptr, &hinted, kTol);
    EXPECT_EQ(n0, n1);
    // A hint at the crossing splits both lines there: the crossing is a vertex of each.
    const double h = 0.25;
    const int32_t n2 = crv_x_crv_candidates(a.get(), b.get(), &h, &h, &hinted, kTol);
    EXPECT_GT(n2, n0);
    for (int32_t i = 0; i < n2; ++i) {
        EXPECT_NEAR(hinted[i].t1, 0.25, 1e-12);
        EXPECT_NEAR(hinted[i].t2, 0.25, 1e-12);
    }
    expect_sols(intersect(a.get(), b.get(), &h, &h), {{0.25, 0.25}});
    xar_free(&plain);
    xar_free(&hinted);
}

TEST(CrvXCrv, NearestToPreference) {
    ent_ptr l = xy_line(-3, 1, 3, 1), c = xy_circle(0, 0, 2);
    const double r3 = std::sqrt(3.0);
    double t1 = -1, t2 = -1;
    const double pref = 0.7;
    ASSERT_EQ(crv_x_crv_3d_nearest(l.get(), c.get(), &pref, nullptr, &t1, &t2, kTol), K_OK);
    EXPECT_NEAR(t1, (3 + r3) / 6, 1e-9);
    EXPECT_NEAR(t2, 1.0 / 12, 1e-9);
    const double pref2 = 0.4; // on the circle: nearer 5/12
    ASSERT_EQ(crv_x_crv_3d_nearest(l.get(), c.get(), nullptr, &pref2, &t1, &t2, kTol), K_OK);
    EXPECT_NEAR(t1, (3 - r3) / 6, 1e-9);
    EXPECT_NEAR(t2, 5.0 / 12, 1e-9);
}

// A composite of the lines (0,0)-(1,0) and (1,0)-(2,0), the second stored reversed.
ent_ptr two_line_composite() {
    ent_ptr o;
    auto* c = make<sec_compcrv>(SEC_ENT_COMPCRV, o);
    ent_ptr first = xy_line(0, 0, 1, 0), second = xy_line(2, 0, 1, 0);
    sec_compref r1{first.release(), 1, 1}, r2{second.release(), -1, 1};
    xar_append(&c->comprefs, 1, &r1);
    xar_append(&c->comprefs, 1, &r2);
    return o;
}

TEST(CrvXCrv, CompositeNearAJoint) {
    ent_ptr comp = two_line_composite();
    // Crossed at x = 1 + 1e-4 (composite parameter (1 + 1e-4) / 2) and at x = 0.5.
    for (double x : {1.0 + 1e-4, 1.0 - 1e-4, 0.5, 1.75}) {
        SCOPED_TRACE(x);
        ent_ptr cut = xy_line(x, -1, x, 1);
        expect_sols(intersect(comp.get(), cut.get()), {{x / 2, 0.5}});
    }
}

TEST(CrvXCrvNewton, CompositeMovesToTheAdjoiningComponent) {
    ent_ptr comp = two_line_composite();
    ent_ptr cut = xy_line(1.2, -1, 1.2, 1);
    // A guess on the first component whose window reaches into the second.
    double t[2] = {0.45, 0.5};
    const double window[4] = {0.4, 0.7, 0, 1};
    ASSERT_EQ(crv_x_crv_newton(comp.get(), cut.get(), t, window, 0), 0);
    EXPECT_NEAR(t[0], 0.6, 1e-9);
    EXPECT_NEAR(t[1], 0.5, 1e-9);
    EXPECT_EQ(crv_x_crv_newton(nullptr, cut.get(), t, window, 0), K_INVALID_INPUT);
}

TEST(CrvXCrv, NoCandidatesLeaveTheArrayAndCountNone) {
    // Entities far apart: nothing found, and the caller's array is neither emptied nor counted.
    ent_ptr a = xy_line(0, 0, 1, 0), b = xy_line(5, 5, 6, 5);
    double* s = static_cast<double*>(xar_alloc(0, 2 * sizeof(double), 4));
    const double old[2] = {0.0, 1.0};
    xar_append(&s, 1, old);
    EXPECT_EQ(crv_x_crv_3d(a.get(), b.get(), nullptr, nullptr, &s, kTol), 0);
    ASSERT_EQ(xar_count(&s), 1);
    EXPECT_EQ(s[0], 0.0);
    EXPECT_EQ(s[1], 1.0);
    xar_free(&s);
}

TEST(CrvXCrv, ReversedCompositeCountsFromItsOtherEnd) {
    ent_ptr comp = two_line_composite();
    reinterpret_cast<sec_compcrv*>(comp.get())->always_1 = -1;
    for (double x : {1.0 + 1e-4, 0.5, 1.75}) {
        SCOPED_TRACE(x);
        ent_ptr cut = xy_line(x, -1, x, 1);
        // The composite now runs from (2, 0) to (0, 0).
        expect_sols(intersect(comp.get(), cut.get()), {{1 - x / 2, 0.5}});
        expect_sols(intersect(cut.get(), comp.get()), {{0.5, 1 - x / 2}});
    }
}

TEST(CrvXCrvNewton, SecondEntityMovesToTheAdjoiningComponent) {
    ent_ptr comp = two_line_composite();
    ent_ptr cut = xy_line(0.8, -1, 0.8, 1);
    // A guess on the composite's second component whose window reaches back into the first.
    double t[2] = {0.5, 0.55};
    const double window[4] = {0, 1, 0.35, 0.7};
    ASSERT_EQ(crv_x_crv_newton(cut.get(), comp.get(), t, window, 0), 0);
    EXPECT_NEAR(t[0], 0.5, 1e-9);
    EXPECT_NEAR(t[1], 0.4, 1e-9);
}

TEST(CrvXCrv, BadInput) {
    ent_ptr a = xy_line(0, 0, 1, 0);
    double* s = nullptr;
    EXPECT_EQ(crv_x_crv_3d(a.get(), nullptr, nullptr, nullptr, &s, kTol), 0);
    EXPECT_EQ(crv_x_crv_3d(nullptr, a.get(), nullptr, nullptr, &s, kTol), 0);
    EXPECT_EQ(crv_x_crv_3d(a.get(), a.get(), nullptr, nullptr, nullptr, kTol), 0);
    const double nan = std::nan("");
    EXPECT_EQ(crv_x_crv_3d(a.get(), a.get(), &nan, nullptr, &s, nan), 0);
    xar_free(&s);
}

} // namespace

// A zig-zag of n equal lines between y = -0.5 and y = 0.5, vertices 0.1 apart in x.
ent_ptr zigzag(int n) {
    ent_ptr o;
    auto* c = make<sec_compcrv>(SEC_ENT_COMPCRV, o);
    for (int k = 0; k < n; ++k) {
        const double y0 = k % 2 ? 0.5 : -0.5;
        ent_ptr seg = xy_line(0.1 * k, y0, 0.1 * (k + 1), -y0);
        sec_compref r{seg.release(), 1, 1};
        xar_append(&c->comprefs, 1, &r);
    }
    return o;
}

TEST(CrvXCrv, EveryCrossingOfALongZigzagInEitherOrder) {
    // The line y = 0.3 from x = -1 to x = 0.1 n + 1 crosses line k of the zig-zag where its
    // height reaches 0.3: a fraction 0.8 along a rising line, 0.2 along a falling one. The
    // zig-zag's polyline has many segments, so the search over the second entity's segments
    // must not lose any of them.
    for (int n : {5, 9, 64, 301}) {
        SCOPED_TRACE(n);
        ent_ptr zz = zigzag(n);
        const double x_end = 0.1 * n + 1.0;
        ent_ptr cut = xy_line(-1.0, 0.3, x_end, 0.3);
        sols_t want;
        for (int k = 0; k < n; ++k) {
            const double s = k % 2 ? 0.2 : 0.8;
            const double x = 0.1 * (k + s);
            want.emplace_back((x + 1.0) / (x_end + 1.0), (k + s) / n);
        }
        expect_sols(intersect(cut.get(), zz.get()), want);
        sols_t swapped;
        for (const auto& w : want)
            swapped.emplace_back(w.second, w.first);
        expect_sols(intersect(zz.get(), cut.get()), swapped);
    }
}
