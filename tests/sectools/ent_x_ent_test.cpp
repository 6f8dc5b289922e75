// Intersection of section entities in closed form against points computed by hand: line/line
// (also beyond the ends), line/circle and circle/circle (crossing, touching, within the
// tolerance of touching, coincident), arcs with a crossing off their range, sketcher trains, the
// refinement of numeric candidates (touching and near-touching curves, duplicates), and the
// filtered intersections from a reference parameter and away from the ends.
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_x_ent.h>
#include <sectools/ent_x_filter.h>

#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace ent_test;

constexpr double kTol = 1e-6;
const double kS3 = std::sqrt(3.0);

// ---- Closed forms -------------------------------------------------------------------------------

using pts_t = std::vector<std::pair<double, double>>;

pts_t sorted_xy(const double out[2][3], int n) {
    pts_t r;
    for (int i = 0; i < n; ++i)
        r.emplace_back(out[i][0], out[i][1]);
    std::sort(r.begin(), r.end());
    return r;
}

void expect_pts(const pts_t& got, const pts_t& want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, tol) << i;
        EXPECT_NEAR(got[i].second, want[i].second, tol) << i;
    }
}

TEST(EntXEntClosedForm, LineAgainstCircle) {
    const double u[3] = {1, 0, 0}, c[3] = {0, 0, 0};
    struct lc {
        const char* name;
        double y;            // the line y = const through x = -3
        double px;           // its base point's x
        int exact, tol_form; // number of points of each form
        pts_t exact_pts;     // (sorted)
        pts_t tol_pts;
    };
    const double h = 2 * std::sqrt(1e-8 - 0.25e-16); // half chord at depth 1e-8
    const lc cases[] = {
        {"cuts", 1, -3, 2, 2, {{-kS3, 1}, {kS3, 1}}, {{-kS3, 1}, {kS3, 1}}},
        {"through_centre_from_centre", 0, 0, 2, 2, {{-2, 0}, {2, 0}}, {{-2, 0}, {2, 0}}},
        {"touches", 2, -3, 1, 1, {{0, 2}, {0, 2}}, {{0, 2}, {0, 2}}},
        // Outside by half the tolerance: one touch in both forms, the exact form's second point
        // on the circle.
        {"outside_within_tol",
         2 + 5e-7,
         -3,
         1,
         1,
         {{0, 2}, {0, 2 + 5e-7}},
         {{0, 2}, {0, 2 + 5e-7}}},
        // Cutting by 1e-8: two points for the exact form, a touch for the tolerant one.
        {"cuts_by_1e-8",
         2 - 1e-8,
         -3,
         2,
         1,
         {{-h, 2 - 1e-8}, {h, 2 - 1e-8}},
         {{0, 2 - 1e-8}, {0, 2}}},
        {"misses", 2 + 2e-6, -3, 0, 0, {}, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const double p[3] = {k.px, k.y, 0};
        double out[2][3];
        const int ne = line_x_circle_exact(p, u, c, 2.0, kTol, out);
        ASSERT_EQ(ne, k.exact);
        expect_pts(sorted_xy(out, ne == 1 ? 2 : ne), k.exact_pts, 1e-12);
        const int nt = line_x_circle_tol(p, u, c, 2.0, kTol, out);
        ASSERT_EQ(nt, k.tol_form);
        expect_pts(sorted_xy(out, nt == 1 ? 2 : nt), k.tol_pts, 1e-12);
    }
    const double p[3] = {0, 0, 0};
    double out[2][3];
    EXPECT_EQ(line_x_circle_exact(p, u, c, 1e-10, kTol, out), 0);
}

TEST(EntXEntClosedForm, CircleAgainstCircle) {
    struct cc {
        const char* name;
        double c1x, r1, c2x, r2;
        int exact, tol_form;
        pts_t exact_pts, tol_pts;
    };
    const double y57 = std::sqrt(36 - 5.7 * 5.7);
    const cc cases[] = {
        {"equal_radii", 0, 5, 8, 5, 2, 2, {{4, -3}, {4, 3}}, {{4, -3}, {4, 3}}},
        {"larger_first", 0, 6, 5, 2, 2, 2, {{5.7, -y57}, {5.7, y57}}, {{5.7, -y57}, {5.7, y57}}},
        {"larger_second", 5, 2, 0, 6, 2, 2, {{5.7, -y57}, {5.7, y57}}, {{5.7, -y57}, {5.7, y57}}},
        {"touch_outside", 0, 1, 3, 2, 1, 1, {{1, 0}, {1, 0}}, {{1, 0}, {1, 0}}},
        // Apart by half the tolerance: the exact form gives each circle's own point.
        {"apart_within_tol", 0, 1, 3 + 5e-7, 2, 1, 1, {{1, 0}, {1 + 5e-7, 0}}, {{1, 0}, {1, 0}}},
        {"touch_inside", 0, 1, 1, 2, 1, 1, {{-1, 0}, {-1, 0}}, {{-1, 0}, {-1, 0}}},
        {"touch_inside_larger_first", 0, 2, 1, 1, 1, 1, {{2, 0}, {2, 0}}, {{2, 0}, {2, 0}}},
        {"apart", 0, 1, 3.1, 2, 0, 0, {}, {}},
        {"inside", 0, 1, 0.5, 3, 0, 0, {}, {}},
        {"coincident", 0, 2, 0, 2, 0, 0, {}, {}},
        {"concentric", 0, 2, 0, 3, 0, 0, {}, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const double c1[3] = {k.c1x, 0, 0}, c2[3] = {k.c2x, 0, 0};
        double out[2][3];
        const int ne = circle_x_circle_exact(c1, k.r1, c2, k.r2, kTol, out);
        ASSERT_EQ(ne, k.exact);
        expect_pts(sorted_xy(out, ne == 1 ? 2 : ne), k.exact_pts, 1e-12);
        const int nt = circle_x_circle_tol(c1, k.r1, c2, k.r2, kTol, out);
        ASSERT_EQ(nt, k.tol_form);
        expect_pts(sorted_xy(out, nt == 1 ? 2 : nt), k.tol_pts, 1e-12);
    }
}

TEST(EntXEntClosedForm, SegmentOutOfBox) {
    const double box[6] = {0, 0, -5, 1, 1, 5};
    struct sb {
        double a[3], b[3];
        int out;
    };
    const sb cases[] = {
        {{-1, 0.5, 0}, {-0.5, 0.7, 0}, 1},    // left
        {{2, 0.5, 0}, {1.5, 3, 0}, 1},        // right
        {{0.5, 2, 0}, {3, 1.5, 0}, 1},        // above
        {{-1, -1, 0}, {2, -0.5, 0}, 1},       // below, across x
        {{-1, 0.5, 0}, {2, 0.5, 0}, 0},       // through
        {{-1, 2, 0}, {2, -1, 0}, 0},          // on both sides
        {{0.5, 0.5, 9}, {0.6, 0.5, 9}, 0},    // above in z only
        {{-1e-7, 0.5, 0}, {-0.5, 0.7, 0}, 0}, // within the widening
    };
    for (const auto& k : cases)
        EXPECT_EQ(seg_out_of_box(k.a, k.b, box, 1e-6), k.out);
}

// ---- entity_x_entity ----------------------------------------------------------------------------

struct x_result {
    sec_vec3* points = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), 2));
    sec_par2* pairs = static_cast<sec_par2*>(xar_alloc(0, sizeof(sec_par2), 2));
    ~x_result() {
        xar_free(&points);
        xar_free(&pairs);
    }
    int count() const { return xar_count(&points); }
};

int run(const sec_entity* a, const sec_entity* b, x_result& r, int32_t options = 0,
        double tol = kTol) {
    const int n = options ? ent_x_ent_low(a, b, tol, &r.points, &r.pairs, options)
                          : entity_x_entity(a, b, tol, &r.points, &r.pairs);
    EXPECT_EQ(n, xar_count(&r.pairs));
    EXPECT_EQ(n, xar_count(&r.points));
    for (int i = 1; i < n; ++i)
        EXPECT_LE(r.pairs[i - 1][0], r.pairs[i][0]);
    return n;
}

// The point of entry i lies on both entities at their parameters.
void expect_consistent(const sec_entity* a, const sec_entity* b, const x_result& r, int i,
                       double tol = 1e-9) {
    double p[3], q[3];
    ASSERT_EQ(eval_section_entity(a, r.pairs[i][0], p, nullptr, nullptr), K_OK);
    ASSERT_EQ(eval_section_entity(b, r.pairs[i][1], q, nullptr, nullptr), K_OK);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(p[k], r.points[i][k], tol);
        EXPECT_NEAR(q[k], r.points[i][k], tol);
    }
}

ent_ptr xy_arc(double cx, double cy, double r, double t0, double t1) {
    ent_ptr o;
    auto* a = make<sec_arc>(SEC_ENT_ARC, o);
    set3(a->center, cx, cy, 0);
    a->radius = r;
    a->t0 = t0;
    a->t1 = t1;
    set3(a->end1, cx + r * std::cos(t0), cy + r * std::sin(t0), 0);
    set3(a->end2, cx + r * std::cos(t1), cy + r * std::sin(t1), 0);
    a->flip = 1;
    return o;
}

TEST(EntityXEntity, LinesCrossingWithinAndBeyondTheirEnds) {
    ent_ptr a = xy_line(0, 0, 2, 2), b = xy_line(0, 2, 2, 0);
    x_result r;
    ASSERT_EQ(run(a.get(), b.get(), r), 1);
    expect_xyz(r.points[0], 1, 1, 0);
    EXPECT_NEAR(r.pairs[0][0], 0.5, 1e-12);
    EXPECT_NEAR(r.pairs[0][1], 0.5, 1e-12);

    // The line x = 3 meets the x axis segment 0..1 at 3 on its extension.
    ent_ptr s = xy_line(0, 0, 1, 0), v = xy_line(3, -1, 3, 1);
    ASSERT_EQ(run(s.get(), v.get(), r), 1);
    expect_xyz(r.points[0], 3, 0, 0);
    EXPECT_NEAR(r.pairs[0][0], 3.0, 1e-12);
    EXPECT_NEAR(r.pairs[0][1], 0.5, 1e-12);
    EXPECT_EQ(run(s.get(), v.get(), r, ENT_X_IN_RANGE), 0);
    EXPECT_EQ(run(s.get(), v.get(), r, ENT_X_END_FILTER), 0);
    // Beyond the end by less than the tolerance the end filter keeps it.
    ent_ptr near = xy_line(1 + 5e-7, -1, 1 + 5e-7, 1);
    EXPECT_EQ(run(s.get(), near.get(), r, ENT_X_END_FILTER), 1);

    ent_ptr par = xy_line(0, 1, 1, 1), dot = xy_line(0.5, -1, 0.5, -1);
    EXPECT_EQ(run(s.get(), par.get(), r), 0);
    EXPECT_EQ(run(s.get(), dot.get(), r), 0);
}

TEST(EntityXEntity, LineAndCircleInEitherOrder) {
    ent_ptr line = xy_line(-3, 1, 3, 1), circle = xy_circle(0, 0, 2);
    x_result r;
    ASSERT_EQ(run(line.get(), circle.get(), r), 2);
    EXPECT_NEAR(r.pairs[0][0], (3 - kS3) / 6, 1e-12);
    EXPECT_NEAR(r.pairs[0][1], 5.0 / 12, 1e-12);
    EXPECT_NEAR(r.pairs[1][0], (3 + kS3) / 6, 1e-12);
    EXPECT_NEAR(r.pairs[1][1], 1.0 / 12, 1e-12);
    expect_xyz(r.points[0], -kS3, 1, 0);
    for (int i = 0; i < 2; ++i)
        expect_consistent(line.get(), circle.get(), r, i);

    ASSERT_EQ(run(circle.get(), line.get(), r), 2);
    EXPECT_NEAR(r.pairs[0][0], 1.0 / 12, 1e-12);
    EXPECT_NEAR(r.pairs[0][1], (3 + kS3) / 6, 1e-12);
    EXPECT_NEAR(r.pairs[1][0], 5.0 / 12, 1e-12);
    for (int i = 0; i < 2; ++i)
        expect_consistent(circle.get(), line.get(), r, i);

    // Below the centre the circle's parameters lie past one half turn.
    ent_ptr low = xy_line(3, -1, -3, -1);
    ASSERT_EQ(run(circle.get(), low.get(), r), 2);
    EXPECT_NEAR(r.pairs[0][0], 7.0 / 12, 1e-12);
    EXPECT_NEAR(r.pairs[1][0], 11.0 / 12, 1e-12);
    EXPECT_NEAR(r.pairs[1][1], (3 - kS3) / 6, 1e-12);
}

TEST(EntityXEntity, LineWithinToleranceOfTouchingACircle) {
    ent_ptr circle = xy_circle(0, 0, 2);
    struct touch {
        double d; // the line y = 2 + d
        int by_default, exact;
    };
    const touch cases[] = {
        {0.0, 1, 1}, {5e-7, 1, 1}, {-5e-7, 1, 2}, {-1e-8, 1, 2}, {2e-6, 0, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.d);
        ent_ptr line = xy_line(-3, 2 + k.d, 3, 2 + k.d);
        x_result r;
        ASSERT_EQ(run(line.get(), circle.get(), r), k.by_default);
        if (k.by_default == 1) {
            EXPECT_NEAR(r.pairs[0][0], 0.5, 1e-12);
            EXPECT_NEAR(r.pairs[0][1], 0.25, 1e-9);
        }
        ASSERT_EQ(run(line.get(), circle.get(), r, ENT_X_EXACT), k.exact);
        if (k.exact == 1) {
            // The line's parameter from the foot, the circle's from its own point.
            EXPECT_NEAR(r.pairs[0][0], 0.5, 1e-12);
            EXPECT_NEAR(r.pairs[0][1], 0.25, 1e-12);
            expect_xyz(r.points[0], 0, 2 + k.d, 0);
        }
    }
}

TEST(EntityXEntity, CirclesCrossingTouchingAndCoincident) {
    ent_ptr a = xy_circle(0, 0, 5), b = xy_circle(8, 0, 5);
    x_result r;
    ASSERT_EQ(run(a.get(), b.get(), r), 2);
    const double t = std::atan2(3.0, 4.0) / (2 * kPi);
    EXPECT_NEAR(r.pairs[0][0], t, 1e-12);
    EXPECT_NEAR(r.pairs[0][1], 0.5 - t, 1e-12);
    EXPECT_NEAR(r.pairs[1][0], 1 - t, 1e-12);
    EXPECT_NEAR(r.pairs[1][1], 0.5 + t, 1e-12);
    expect_xyz(r.points[0], 4, 3, 0);
    expect_xyz(r.points[1], 4, -3, 0);

    ent_ptr one = xy_circle(0, 0, 1), two = xy_circle(3 + 5e-7, 0, 2);
    for (int32_t options : {0, int32_t{ENT_X_EXACT}}) {
        ASSERT_EQ(run(one.get(), two.get(), r, options), 1);
        EXPECT_NEAR(r.pairs[0][0], 0.0, 1e-12);
        EXPECT_NEAR(r.pairs[0][1], 0.5, 1e-12);
        expect_xyz(r.points[0], 1, 0, 0);
    }
    ent_ptr same = xy_circle(0, 0, 1), nudged = xy_circle(2e-7, 0, 1 + 2e-7);
    EXPECT_EQ(run(one.get(), same.get(), r), 0);
    EXPECT_EQ(run(one.get(), nudged.get(), r), 0);
}

TEST(EntityXEntity, ArcCrossingOffItsRange) {
    // The quarter arc of radius 2 from 0 to 90 degrees meets y = 1 at 30 degrees; the circle's
    // other crossing, at 150 degrees, lies at 5/3 of the arc's range.
    ent_ptr arc = xy_arc(0, 0, 2, 0, kPi / 2), line = xy_line(-3, 1, 3, 1);
    x_result r;
    ASSERT_EQ(run(arc.get(), line.get(), r), 2);
    EXPECT_NEAR(r.pairs[0][0], 1.0 / 3, 1e-12);
    EXPECT_NEAR(r.pairs[1][0], 5.0 / 3, 1e-12);
    ASSERT_EQ(run(arc.get(), line.get(), r, ENT_X_IN_RANGE), 1);
    EXPECT_NEAR(r.pairs[0][0], 1.0 / 3, 1e-12);
    ASSERT_EQ(run(arc.get(), line.get(), r, ENT_X_END_FILTER), 1);
    expect_xyz(r.points[0], kS3, 1, 0);
}

TEST(EntityXEntity, ModuleArraysWhenNoneAreGiven) {
    ent_ptr line = xy_line(-3, 1, 3, 1), circle = xy_circle(0, 0, 2);
    ASSERT_EQ(entity_x_entity(line.get(), circle.get(), kTol, nullptr, nullptr), 2);
    sec_vec3* pts = entity_x_entity_points();
    sec_par2* prs = entity_x_entity_pairs();
    ASSERT_EQ(xar_count(&pts), 2);
    EXPECT_NEAR(prs[1][1], 1.0 / 12, 1e-12);
    EXPECT_NEAR(pts[1][0], kS3, 1e-12);
    // The next call empties them.
    ent_ptr far = xy_line(-3, 9, 3, 9);
    EXPECT_EQ(entity_x_entity(far.get(), circle.get(), kTol, nullptr, nullptr), 0);
    pts = entity_x_entity_points();
    EXPECT_EQ(xar_count(&pts), 0);
}

TEST(EntityXEntity, BadInputGivesNoPoints) {
    ent_ptr line = xy_line(-3, 1, 3, 1), circle = xy_circle(0, 0, 2);
    ent_ptr tiny = xy_circle(0, 0, 1e-12);
    x_result r;
    EXPECT_EQ(run(nullptr, circle.get(), r), 0);
    EXPECT_EQ(run(line.get(), tiny.get(), r), 0);
    EXPECT_EQ(run(line.get(), circle.get(), r, 0, std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(run(line.get(), circle.get(), r, 0, -1.0), 0);
    EXPECT_EQ(ent_x_ent_low(line.get(), circle.get(), kTol, nullptr, &r.pairs, 0), 0);
    // Absent arrays are made.
    sec_vec3* pts = nullptr;
    sec_par2* prs = nullptr;
    EXPECT_EQ(ent_x_ent_low(line.get(), circle.get(), kTol, &pts, &prs, 0), 2);
    xar_free(&pts);
    xar_free(&prs);
}

TEST(EntityXEntity, NonFiniteEntitiesGiveNoPoints) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    ent_ptr line = xy_line(-3, 1, 3, 1), circle = xy_circle(0, 0, 2);
    ent_ptr nan_line = xy_line(-3, nan, 3, 1), inf_line = xy_line(-inf, 1, 3, 1);
    ent_ptr nan_circle = xy_circle(nan, 0, 2), nan_radius = xy_circle(0, 0, nan);
    ent_ptr inf_radius = xy_circle(0, 0, inf);
    struct bad {
        const sec_entity* a;
        const sec_entity* b;
    };
    const bad cases[] = {
        {nan_line.get(), circle.get()},   {inf_line.get(), circle.get()},
        {line.get(), nan_circle.get()},   {line.get(), nan_radius.get()},
        {line.get(), inf_radius.get()},   {circle.get(), nan_circle.get()},
        {nan_radius.get(), circle.get()}, {nan_line.get(), line.get()},
        {inf_line.get(), line.get()},
    };
    for (const auto& c : cases)
        for (int32_t options : {0, int32_t{ENT_X_EXACT}}) {
            x_result r;
            EXPECT_EQ(run(c.a, c.b, r, options), 0);
        }
}

TEST(EntityXEntity, TrainMemberByMember) {
    // A train of two members along the x axis: (0,0)-(1,0), then (2,0)-(1,0) run backwards from
    // the train's parameter 0.5 on.
    ent_ptr m0 = xy_line(0, 0, 1, 0), m1 = xy_line(2, 0, 1, 0);
    sec_train tr{};
    tr.type = SEC_ENT_TRAIN;
    tr.flip = 1;
    tr.components = static_cast<sec_train_comp*>(xar_alloc(0, sizeof(sec_train_comp), 2));
    const sec_train_comp comps[2] = {{m0.get(), 1, 0.0}, {m1.get(), -1, 0.5}};
    xar_append(&tr.components, 2, comps);
    const sec_entity* train = reinterpret_cast<const sec_entity*>(&tr);

    ent_ptr v = xy_line(1.5, -1, 1.5, 1);
    x_result r;
    ASSERT_EQ(run(train, v.get(), r), 1);
    EXPECT_NEAR(r.pairs[0][0], 0.75, 1e-12);
    EXPECT_NEAR(r.pairs[0][1], 0.5, 1e-12);
    expect_consistent(train, v.get(), r, 0);
    // The other order: the train's parameter second.
    ASSERT_EQ(run(v.get(), train, r), 1);
    EXPECT_NEAR(r.pairs[0][1], 0.75, 1e-12);
    // A line beyond the train's end is not found (members keep to their range).
    ent_ptr beyond = xy_line(2.5, -1, 2.5, 1);
    EXPECT_EQ(run(train, beyond.get(), r), 0);
    // Through the joint: each member reports it.
    ent_ptr joint = xy_line(1, -1, 1, 1);
    ASSERT_EQ(run(train, joint.get(), r), 2);
    EXPECT_NEAR(r.pairs[0][0], 0.5, 1e-12);
    EXPECT_NEAR(r.pairs[1][0], 0.5, 1e-12);
    xar_free(&tr.components);
}

// ---- Refinement of numeric candidates -----------------------------------------------------------

TEST(EntXEntAdd, CandidatesRefinedDeduplicatedAndFiltered) {
    // x = 2 against x^2/16 + y^2/4 = 1: (2, +-sqrt(3)) at the ellipse's 1/6 and 5/6.
    ent_ptr line = xy_line(2, -5, 2, 5), ell = xy_ellipse(4, 2);
    const sec_entity* pair[2] = {line.get(), ell.get()};
    x_result r;
    struct cand {
        double t1, t2;
        int added;
    };
    const cand cands[] = {
        {0.62, 0.2, 1}, // refined onto (2, sqrt 3)
        {0.7, 0.15, 0}, // the same point again: a duplicate
        {0.3, 0.85, 1}, // (2, -sqrt 3)
    };
    for (const auto& c : cands) {
        double t[2] = {c.t1, c.t2};
        EXPECT_EQ(ent_x_ent_add(pair, t, kTol, &r.points, &r.pairs, 0, nullptr), c.added);
    }
    ASSERT_EQ(r.count(), 2);
    expect_xyz(r.points[0], 2, kS3, 0, 1e-9);
    EXPECT_NEAR(r.pairs[0][0], (5 + kS3) / 10, 1e-9);
    EXPECT_NEAR(r.pairs[0][1], 1.0 / 6, 1e-9);
    expect_xyz(r.points[1], 2, -kS3, 0, 1e-9);
    EXPECT_NEAR(r.pairs[1][1], 5.0 / 6, 1e-9);

    // A start outside the ellipse's window, or a pair that does not meet: dropped.
    double t[2] = {0.5, 7.0};
    EXPECT_EQ(ent_x_ent_add(pair, t, kTol, &r.points, &r.pairs, 0, nullptr), 0);
    ent_ptr far = xy_line(9, -5, 9, 5);
    const sec_entity* miss[2] = {far.get(), ell.get()};
    t[0] = 0.5, t[1] = 0.0;
    EXPECT_EQ(ent_x_ent_add(miss, t, kTol, &r.points, &r.pairs, 0, nullptr), 0);
    EXPECT_EQ(r.count(), 2);

    // A window narrower than the way to the crossing: the solve stops at its edge.
    x_result w;
    const double narrow[2] = {0.1, 0.1}; // both entities kept within 0.45 .. 0.55
    ent_ptr diag = xy_line(-4, -4, 4, 4);
    const sec_entity* dpair[2] = {ell.get(), diag.get()};
    t[0] = 0.5, t[1] = 0.5;
    EXPECT_EQ(ent_x_ent_add(dpair, t, kTol, &w.points, &w.pairs, 0, narrow), 0);
    const double wide[2] = {1.0, 1.0};
    t[0] = 0.6, t[1] = 0.3;
    ASSERT_EQ(ent_x_ent_add(dpair, t, kTol, &w.points, &w.pairs, 0, wide), 1);
    const double s = 4 / std::sqrt(5.0); // x = y on the ellipse: x^2 (1/16 + 1/4) = 1
    expect_xyz(w.points[0], -s, -s, 0, 1e-9);
}

TEST(EntXEntAdd, TouchingAndNearTouchingCurves) {
    // y = 2 touches the ellipse x^2/16 + y^2/4 = 1 at its top (0, 2), the ellipse's 1/4.
    ent_ptr ell = xy_ellipse(4, 2), top = xy_line(-6, 2, 6, 2);
    const sec_entity* pair[2] = {ell.get(), top.get()};
    for (int32_t options : {0, int32_t{ENT_X_TOUCH_FIRST}, int32_t{ENT_X_CLOSEST_FIRST}}) {
        SCOPED_TRACE(options);
        x_result r;
        double t[2] = {0.27, 0.45};
        ASSERT_EQ(ent_x_ent_add(pair, t, kTol, &r.points, &r.pairs, options, nullptr), 1);
        expect_xyz(r.points[0], 0, 2, 0, 1e-6);
        EXPECT_NEAR(r.pairs[0][0], 0.25, 1e-6);
        EXPECT_NEAR(r.pairs[0][1], 0.5, 1e-6);
    }
    // y = 2 - 1e-4 cuts it at x = +-4 sqrt(1 - (1 - 5e-5)^2): two points near the top.
    const double y = 2 - 1e-4, x = 4 * std::sqrt(1 - (y / 2) * (y / 2));
    ent_ptr cut = xy_line(-6, y, 6, y);
    const sec_entity* cpair[2] = {ell.get(), cut.get()};
    x_result r;
    const double a = std::atan2(y / 2, x / 4) / (2 * kPi);
    double t[2] = {a - 2e-4, (x + 6) / 12 + 1e-3};
    ASSERT_EQ(ent_x_ent_add(cpair, t, kTol, &r.points, &r.pairs, 0, nullptr), 1);
    t[0] = 0.5 - a + 2e-4, t[1] = (6 - x) / 12 - 1e-3;
    ASSERT_EQ(ent_x_ent_add(cpair, t, kTol, &r.points, &r.pairs, 0, nullptr), 1);
    expect_xyz(r.points[0], x, y, 0, 1e-9);
    expect_xyz(r.points[1], -x, y, 0, 1e-9);
    // The ellipse's flattest point missed by 1e-3: nothing.
    ent_ptr miss = xy_line(-6, 2 + 1e-3, 6, 2 + 1e-3);
    const sec_entity* mpair[2] = {ell.get(), miss.get()};
    for (int32_t options : {0, int32_t{ENT_X_TOUCH_FIRST}, int32_t{ENT_X_CLOSEST_FIRST}}) {
        SCOPED_TRACE(options);
        t[0] = 0.27, t[1] = 0.45;
        EXPECT_EQ(ent_x_ent_add(mpair, t, kTol, &r.points, &r.pairs, options, nullptr), 0);
    }
    EXPECT_EQ(r.count(), 2);
}

TEST(EntityXEntity, NumericPairsFindNothingWhileNoMethodIsBound) {
    // Free-form pairs go to the sampling methods by name; none is bound in this process.
    ent_ptr ell = xy_ellipse(4, 2), other = xy_ellipse(2, 4), line = xy_line(2, -5, 2, 5);
    ent_ptr circle = xy_circle(0, 0, 3);
    x_result r;
    EXPECT_EQ(run(ell.get(), other.get(), r), 0);
    EXPECT_EQ(run(line.get(), ell.get(), r), 0);
    EXPECT_EQ(run(circle.get(), ell.get(), r), 0);
    EXPECT_EQ(run(ell.get(), circle.get(), r, ENT_X_SAMPLED), 0);
}

TEST(EntXEntAdd, PushRules) {
    ent_ptr s = xy_line(0, 0, 1, 0), c = xy_circle(0, 0, 1);
    x_result r;
    const double p[3] = {1.5, 0, 0};
    const double beyond[2] = {1.5, 0.0};
    EXPECT_EQ(ent_x_ent_push(s.get(), beyond, p, c.get(), &r.points, &r.pairs, 0, kTol), 1);
    EXPECT_EQ(
        ent_x_ent_push(s.get(), beyond, p, c.get(), &r.points, &r.pairs, ENT_X_IN_RANGE, kTol), 0);
    EXPECT_EQ(
        ent_x_ent_push(s.get(), beyond, p, c.get(), &r.points, &r.pairs, ENT_X_END_FILTER, kTol),
        0);
    // The end filter asks only entities with ends: the circle's parameter may run past 1.
    const double q[3] = {1, 0, 0};
    const double round[2] = {1.0, 1.0000001};
    EXPECT_EQ(
        ent_x_ent_push(s.get(), round, q, c.get(), &r.points, &r.pairs, ENT_X_END_FILTER, kTol), 1);
    // Bits other than the end filter in the mask switch it off.
    EXPECT_EQ(ent_x_ent_push(s.get(), beyond, p, c.get(), &r.points, &r.pairs,
                             ENT_X_END_FILTER | 0x2, kTol),
              1);
    EXPECT_EQ(r.count(), 3);
}

// ---- Filtered intersections ---------------------------------------------------------------------

TEST(EntXFilter, AcceptAndOrder) {
    const ent_x_filter fwd{1, 1, 0.5, 0.01}, any{0, 0, 0.5, 0.01};
    struct acc {
        const ent_x_filter* f;
        double x;
        int ok;
    };
    const acc accs[] = {
        {&fwd, 0.5, 0},  {&fwd, 0.505, 0}, {&fwd, 0.52, 1}, {&fwd, 0.495, 0},
        {&fwd, 0.48, 0}, {&any, 0.5, 1},   {&any, 0.1, 1},
    };
    for (const auto& a : accs)
        EXPECT_EQ(ent_x_filter_accept(a.x, a.f), a.ok) << a.x;
    const ent_x_filter fwd_keep{1, 0, 0.5, 0.01};
    EXPECT_EQ(ent_x_filter_accept(0.495, &fwd_keep), 1);
    struct ord {
        const ent_x_filter* f;
        double x1, x2;
        int cmp;
    };
    const ord ords[] = {
        {&fwd, 0.6, 0.4, -2},  {&fwd, 0.4, 0.6, 2}, {&fwd, 0.6, 0.7, -1}, {&fwd, 0.8, 0.7, 1},
        {&any, 0.45, 0.6, -1}, {&any, 0.3, 0.6, 1}, {&any, 0.4, 0.6, 0},
    };
    for (const auto& o : ords)
        EXPECT_EQ(ent_x_filter_cmp(o.x1, o.x2, o.f), o.cmp) << o.x1 << " " << o.x2;
}

TEST(EntXFilter, FromAReferenceRoundACircle) {
    // The circle of radius 2 meets y = 1 at its 1/12 and 5/12.
    ent_ptr circle = xy_circle(0, 0, 2), line = xy_line(-3, 1, 3, 1);
    struct from {
        double t;
        int dir, exclude;
        std::vector<double> want;
    };
    const from cases[] = {
        {0.3, 1, 0, {5.0 / 12, 13.0 / 12}},     {0.3, -1, 0, {1.0 / 12, -7.0 / 12}},
        {0.3, 0, 0, {5.0 / 12, 1.0 / 12}},      {1.0 / 12, 1, 1, {5.0 / 12}},
        {1.0 / 12, 1, 0, {1.0 / 12, 5.0 / 12}}, {0.9, 1, 0, {13.0 / 12, 17.0 / 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        x_result r;
        const int n = sorted_ent_intersections_from(circle.get(), c.t, c.dir, line.get(), kTol,
                                                    &r.points, &r.pairs, c.exclude, 0);
        ASSERT_EQ(n, static_cast<int>(c.want.size()));
        ASSERT_EQ(r.count(), n);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(r.pairs[i][0], c.want[i], 1e-12);
            const double y = r.points[i][1];
            EXPECT_NEAR(y, 1.0, 1e-12);
        }
        for (int k = 0; k < 3; ++k) {
            double pt[3], pr[2];
            const int got = nth_ent_intersection_from(circle.get(), c.t, c.dir, k, line.get(), kTol,
                                                      pt, pr, c.exclude, 0);
            EXPECT_EQ(got, k < n ? 1 : 0);
            if (got)
                EXPECT_NEAR(pr[0], c.want[k], 1e-12);
        }
    }
}

TEST(EntXFilter, OffTheEnds) {
    // The line from (-1, 0) to (4, 0) meets the circle about (2, 0) of radius 2 at (0, 0),
    // inside, and at (4, 0), its own end.
    ent_ptr line = xy_line(-1, 0, 4, 0), circle = xy_circle(2, 0, 2);
    x_result r;
    ent_x_ent_off_ends(line.get(), circle.get(), kTol, &r.points, &r.pairs);
    ASSERT_EQ(r.count(), 1);
    expect_xyz(r.points[0], 0, 0, 0);
    EXPECT_NEAR(r.pairs[0][0], 0.2, 1e-12);
    EXPECT_NEAR(r.pairs[0][1], 0.5, 1e-12);
    // Lines crossing beyond an end: nothing; the arrays are emptied first.
    ent_ptr s = xy_line(0, 0, 1, 0), v = xy_line(3, -1, 3, 1);
    ent_x_ent_off_ends(s.get(), v.get(), kTol, &r.points, &r.pairs);
    EXPECT_EQ(r.count(), 0);
    EXPECT_EQ(xar_count(&r.pairs), 0);
    ent_x_ent_off_ends(line.get(), circle.get(), kTol, nullptr, nullptr);
}

} // namespace
