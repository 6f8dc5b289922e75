// Intersection of free-form entities through the numeric path: the candidates come from coarse
// polylines (a stand-in for the sampling methods, bound under their names in this process only)
// and are refined, de-duplicated and sorted by the intersection code. Checked against an
// independent reference: the crossings of dense polylines refined by a Newton iteration of the
// test's own. Also: the dispatch of each pair kind to its method, a line against an ellipse, and
// tangent, coincident, barely missing and non-finite pairs fed to every solver, each ending with
// a status within a time limit.
#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <sectools/crv_x_crv.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_pair_newton.h>
#include <sectools/ent_x_ent.h>

#include <sectools_test/bspline_entities.h>
#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ent_test;
using bspl_test::b_spline_ent;

constexpr double kTol = 1e-6;

// ---- The stand-in sampler -----------------------------------------------------------------------

// Samples per entity of the stand-in.
int g_samples = 200;
// Which method the last intersection asked for, and how many candidates it handed over.
std::string g_method;
int g_candidates = 0;

int coarse_pairs(const sec_entity* a, const sec_entity* b, double tol, sec_vec3** points,
                 sec_par2** pairs, int32_t options) {
    const int n = g_samples;
    std::vector<std::array<double, 3>> pa(n), pb(n);
    for (int i = 0; i < n; ++i) {
        eval_section_entity(a, double(i) / (n - 1), pa[i].data(), nullptr, nullptr);
        eval_section_entity(b, double(i) / (n - 1), pb[i].data(), nullptr, nullptr);
    }
    const sec_entity* pair[2] = {a, b};
    int added = 0;
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j) {
            // Segments count as crossing within a quarter of their length beyond their ends, so
            // that one crossing gives candidates on neighbouring segments too.
            const double reach =
                0.25 * std::hypot(pa[i + 1][0] - pa[i][0], pa[i + 1][1] - pa[i][1]);
            double pt[3], fr[2];
            if (seg_x_seg(pa[i].data(), pa[i + 1].data(), pb[j].data(), pb[j + 1].data(), reach, pt,
                          fr) != GEOM_OK)
                continue;
            double t[2] = {(i + fr[0]) / (n - 1), (j + fr[1]) / (n - 1)};
            ++g_candidates;
            added += ent_x_ent_add(pair, t, tol, points, pairs, options, nullptr);
        }
    return added;
}

int stand_in_general(int32_t options, const sec_entity* a, const sec_entity* b, double tol,
                     sec_vec3** points, sec_par2** pairs) {
    g_method = "num_ent_x_ent";
    return coarse_pairs(a, b, tol, points, pairs, options);
}

int stand_in_line(const sec_entity* const* pair, double tol, sec_vec3** points, sec_par2** pairs,
                  int32_t options) {
    g_method = "num_line_x_ent";
    return coarse_pairs(pair[0], pair[1], tol, points, pairs, options);
}

int stand_in_circle(const sec_entity* const* pair, double tol, sec_vec3** points, sec_par2** pairs,
                    int32_t options) {
    g_method = "num_circle_x_ent";
    return coarse_pairs(pair[0], pair[1], tol, points, pairs, options);
}

class NumericIntersection : public testing::Test {
protected:
    static void SetUpTestSuite() {
        tal_bind("num_ent_x_ent", reinterpret_cast<tal_func>(&stand_in_general));
        tal_bind("num_line_x_ent", reinterpret_cast<tal_func>(&stand_in_line));
        tal_bind("num_circle_x_ent", reinterpret_cast<tal_func>(&stand_in_circle));
    }
};

struct x_result {
    sec_vec3* points = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), 2));
    sec_par2* pairs = static_cast<sec_par2*>(xar_alloc(0, sizeof(sec_par2), 2));
    ~x_result() {
        xar_free(&points);
        xar_free(&pairs);
    }
};

// ---- Curves -------------------------------------------------------------------------------------

// A clamped uniform cubic B-spline through control points (x0 + i dx, amp (-1)^i + y0), i = 0 ..
// n - 1: a wave, monotone in x.
std::unique_ptr<b_spline_ent> wave(int n, double x0, double dx, double amp, double y0) {
    std::vector<double> knots{0, 0, 0, 0};
    for (int i = 1; i <= n - 4; ++i)
        knots.push_back(double(i) / (n - 3));
    knots.insert(knots.end(), {1, 1, 1, 1});
    std::vector<double> cp;
    for (int i = 0; i < n; ++i)
        cp.insert(cp.end(), {x0 + i * dx, y0 + amp * (i % 2 ? -1 : 1), 0});
    return std::make_unique<b_spline_ent>(3, knots, cp);
}

// ---- The reference: dense polylines, Newton of the test's own
// ------------------------------------

struct crossing {
    double u, v, x, y;
};

bool reference_newton(const sec_entity* a, const sec_entity* b, double& u, double& v) {
    for (int it = 0; it < 50; ++it) {
        double p[3], da[3], q[3], db[3];
        eval_section_entity(a, u, p, da, nullptr);
        eval_section_entity(b, v, q, db, nullptr);
        const double fx = p[0] - q[0], fy = p[1] - q[1];
        if (std::hypot(fx, fy) < 1e-13)
            return true;
        // [da, -db] (du, dv) = -f
        const double det = da[0] * -db[1] - -db[0] * da[1];
        if (det == 0)
            return false;
        u -= (fx * -db[1] - -db[0] * fy) / det;
        v -= (da[0] * fy - fx * da[1]) / det;
    }
    return false;
}

std::vector<crossing> reference_crossings(const sec_entity* a, const sec_entity* b, int n) {
    std::vector<std::array<double, 2>> pa(n), pb(n);
    for (int i = 0; i < n; ++i) {
        double p[3];
        eval_section_entity(a, double(i) / (n - 1), p, nullptr, nullptr);
        pa[i] = {p[0], p[1]};
        eval_section_entity(b, double(i) / (n - 1), p, nullptr, nullptr);
        pb[i] = {p[0], p[1]};
    }
    std::vector<crossing> out;
    // Both curves are monotone in x: walk the segments of both in x order.
    int j = 0;
    for (int i = 0; i + 1 < n; ++i) {
        while (j + 1 < n && pb[j + 1][0] < pa[i][0])
            ++j;
        for (int k = j; k + 1 < n && pb[k][0] <= pa[i + 1][0]; ++k) {
            // Segment crossing by the signs of the two cross products.
            auto side = [](const std::array<double, 2>& o, const std::array<double, 2>& e,
                           const std::array<double, 2>& p) {
                return (e[0] - o[0]) * (p[1] - o[1]) - (e[1] - o[1]) * (p[0] - o[0]);
            };
            const double s1 = side(pa[i], pa[i + 1], pb[k]), s2 = side(pa[i], pa[i + 1], pb[k + 1]);
            const double s3 = side(pb[k], pb[k + 1], pa[i]), s4 = side(pb[k], pb[k + 1], pa[i + 1]);
            if ((s1 > 0) == (s2 > 0) || (s3 > 0) == (s4 > 0))
                continue;
            double u = (i + s3 / (s3 - s4)) / (n - 1), v = (k + s1 / (s1 - s2)) / (n - 1);
            if (!reference_newton(a, b, u, v))
                continue;
            double p[3];
            eval_section_entity(a, u, p, nullptr, nullptr);
            bool seen = false;
            for (const auto& c : out)
                seen = seen || std::hypot(c.x - p[0], c.y - p[1]) < 1e-9;
            if (!seen)
                out.push_back({u, v, p[0], p[1]});
        }
    }
    std::sort(out.begin(), out.end(),
              [](const crossing& l, const crossing& r) { return l.u < r.u; });
    return out;
}

TEST_F(NumericIntersection, EveryCrossingOfTwoWavySplines) {
    struct waves {
        int n1;
        double dx1, amp1, y1;
        int n2;
        double dx2, amp2, y2;
        int samples; // of the stand-in sampler
    };
    const waves cases[] = {
        {24, 1.0, 1.0, 0.0, 18, 23.0 / 17, 0.6, 0.1, 200},
        {40, 0.5, 1.0, 0.0, 33, 19.5 / 32, 0.9, -0.05, 300},
        // Nearly the same wave shifted a little: crossings meet the curves at shallow angles.
        {20, 1.0, 1.0, 0.0, 20, 1.0, 0.97, 0.0, 200},
    };
    for (const auto& w : cases) {
        SCOPED_TRACE(w.n1);
        auto a = wave(w.n1, 0, w.dx1, w.amp1, w.y1);
        auto b = wave(w.n2, 0.3, w.dx2, w.amp2, w.y2);
        const std::vector<crossing> ref = reference_crossings(a->ent(), b->ent(), 20001);
        ASSERT_GE(ref.size(), 10u);
        RecordProperty("crossings_" + std::to_string(w.n1), static_cast<int>(ref.size()));
        g_samples = w.samples;
        g_candidates = 0;
        x_result r;
        const int n = entity_x_entity(a->ent(), b->ent(), kTol, &r.points, &r.pairs);
        EXPECT_EQ(g_method, "num_ent_x_ent");
        // Most crossings came as more than one candidate: the duplicates were dropped.
        EXPECT_GT(g_candidates, n);
        ASSERT_EQ(n, static_cast<int>(ref.size()));
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(r.pairs[i][0], ref[i].u, 1e-9) << i;
            EXPECT_NEAR(r.pairs[i][1], ref[i].v, 1e-9) << i;
            EXPECT_NEAR(r.points[i][0], ref[i].x, 1e-9) << i;
            EXPECT_NEAR(r.points[i][1], ref[i].y, 1e-9) << i;
        }
    }
}

// The intersection of two curves by their own polylines and Newton (no stand-in involved) finds
// the same crossings as the dense reference, each once.
TEST_F(NumericIntersection, CurveIntersectionByPolylinesFindsEveryCrossing) {
    struct waves {
        int n1;
        double dx1, amp1, y1;
        int n2;
        double dx2, amp2, y2;
    };
    const waves cases[] = {
        {24, 1.0, 1.0, 0.0, 18, 23.0 / 17, 0.6, 0.1},
        {40, 0.5, 1.0, 0.0, 33, 19.5 / 32, 0.9, -0.05},
        {20, 1.0, 1.0, 0.0, 20, 1.0, 0.97, 0.0},
    };
    for (const auto& w : cases) {
        SCOPED_TRACE(w.n1);
        auto a = wave(w.n1, 0, w.dx1, w.amp1, w.y1);
        auto b = wave(w.n2, 0.3, w.dx2, w.amp2, w.y2);
        const std::vector<crossing> ref = reference_crossings(a->ent(), b->ent(), 20001);
        ASSERT_GE(ref.size(), 10u);
        double* sols = nullptr;
        const int32_t n = crv_x_crv_3d(a->ent(), b->ent(), nullptr, nullptr, &sols, kTol);
        std::vector<std::array<double, 2>> got;
        for (int32_t i = 0; i < n; ++i)
            got.push_back({sols[2 * i], sols[2 * i + 1]});
        xar_free(&sols);
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got.size(), ref.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i][0], ref[i].u, 1e-7) << i;
            EXPECT_NEAR(got[i][1], ref[i].v, 1e-7) << i;
        }
    }
}

TEST_F(NumericIntersection, EachPairKindGoesToItsMethod) {
    ent_ptr line = xy_line(2, -5, 2, 5), circle = xy_circle(4, 0, 1), ell = xy_ellipse(4, 2);
    auto spline = wave(8, -5, 1.5, 1, 0);
    struct route {
        const sec_entity* a;
        const sec_entity* b;
        int32_t options;
        const char* method;
    };
    const route routes[] = {
        {line.get(), ell.get(), 0, "num_line_x_ent"},
        {ell.get(), line.get(), 0, "num_line_x_ent"},
        {circle.get(), ell.get(), 0, "num_ent_x_ent"},
        {ell.get(), circle.get(), ENT_X_SAMPLED, "num_circle_x_ent"},
        {spline->ent(), ell.get(), 0, "num_ent_x_ent"},
    };
    g_samples = 200;
    for (const auto& r : routes) {
        g_method.clear();
        x_result x;
        ent_x_ent_low(r.a, r.b, kTol, &x.points, &x.pairs, r.options);
        EXPECT_EQ(g_method, r.method);
    }
}

TEST_F(NumericIntersection, LineAgainstEllipse) {
    // x = 2 against x^2/16 + y^2/4 = 1 at (2, -sqrt 3) and (2, sqrt 3); the line upward.
    ent_ptr line = xy_line(2, -5, 2, 5), ell = xy_ellipse(4, 2);
    const double s3 = std::sqrt(3.0);
    x_result r;
    ASSERT_EQ(entity_x_entity(line.get(), ell.get(), kTol, &r.points, &r.pairs), 2);
    expect_xyz(r.points[0], 2, -s3, 0, 1e-9);
    expect_xyz(r.points[1], 2, s3, 0, 1e-9);
    EXPECT_NEAR(r.pairs[0][0], (5 - s3) / 10, 1e-9);
    EXPECT_NEAR(r.pairs[0][1], 5.0 / 6, 1e-9);
    EXPECT_NEAR(r.pairs[1][1], 1.0 / 6, 1e-9);
    // The ellipse first: sorted by its own parameter.
    ASSERT_EQ(entity_x_entity(ell.get(), line.get(), kTol, &r.points, &r.pairs), 2);
    EXPECT_NEAR(r.pairs[0][0], 1.0 / 6, 1e-9);
    EXPECT_NEAR(r.pairs[1][0], 5.0 / 6, 1e-9);
    // A slanted line y = x / 2 + 1: x^2/16 + (x/2 + 1)^2/4 = 1 gives x^2 + 2x - 6 = 0, so
    // x = -1 +- sqrt(7), y = x / 2 + 1.
    ent_ptr slant = xy_line(-6, -2, 6, 4);
    ASSERT_EQ(entity_x_entity(slant.get(), ell.get(), kTol, &r.points, &r.pairs), 2);
    const double xa = -1 - std::sqrt(7.0), xb = -1 + std::sqrt(7.0);
    expect_xyz(r.points[0], xa, xa / 2 + 1, 0, 1e-9);
    expect_xyz(r.points[1], xb, xb / 2 + 1, 0, 1e-9);
}

// ---- Termination on bad pairs
// ---------------------------------------------------------------------

TEST_F(NumericIntersection, BadPairsEndWithAStatusWithinATimeLimit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto w1 = wave(12, 0, 1, 1, 0);
    auto w2 = wave(12, 0, 1, 1, 0);    // coincident
    auto w3 = wave(12, 0, 1, 1, 1e-3); // barely missing: above by 1e-3
    auto w4 = wave(12, 0, 1, 1, 2.0);  // touching: its lowest points on w1's highest... near
    auto w5 = wave(12, 5, 1, 1, 0);    // overlapping: the same wave over half its length
    b_spline_ent bad(3, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 1, nan, 0, 2, 1, 0, 3, 0, 0});
    ent_ptr c1 = xy_circle(0, 0, 1), c2 = xy_circle(0, 0, 1);
    struct bad_pair {
        const char* name;
        const sec_entity* a;
        const sec_entity* b;
        double u, v;
    };
    const bad_pair cases[] = {
        {"coincident_splines", w1->ent(), w2->ent(), 0.3, 0.35},
        {"barely_missing", w1->ent(), w3->ent(), 0.5, 0.5},
        {"near_touching", w1->ent(), w4->ent(), 0.5, 0.45},
        {"overlapping", w1->ent(), w5->ent(), 0.75, 0.25},
        {"coincident_circles", c1.get(), c2.get(), 0.1, 0.2},
        {"nan_point", w1->ent(), bad.ent(), 0.5, 0.5},
        {"nan_start", w1->ent(), w3->ent(), nan, 0.5},
        {"inf_start", w1->ent(), w3->ent(), 0.5, -inf},
    };
    auto run_all = [&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const sec_entity* pair[2] = {c.a, c.b};
            ent_pair_newton np{c.a, c.b, 0, {}};
            double u, v;
            u = c.u, v = c.v;
            const int s1 = ent_pair_xy_x(&np, &u, &v);
            u = c.u, v = c.v;
            const int s2 = ent_pair_tangency(&np, &u, &v);
            u = c.u, v = c.v;
            const int s3 = ent_pair_closest(&np, &u, &v);
            u = c.u, v = c.v;
            const int s4 = ent_x_ent_3d_newton(c.a, c.b, &u, &v);
            u = c.u;
            const int s5 = ent_coord_extreme(c.a, 1, &u);
            x_result r;
            double t[2] = {c.u, c.v};
            ent_x_ent_add(pair, t, kTol, &r.points, &r.pairs, ENT_X_TOUCH_FIRST, nullptr);
            entity_x_entity(c.a, c.b, kTol, &r.points, &r.pairs);
            // Whatever was found lies on both entities.
            for (int i = 0; i < xar_count(&r.points); ++i) {
                double p[3], q[3];
                eval_section_entity(c.a, r.pairs[i][0], p, nullptr, nullptr);
                eval_section_entity(c.b, r.pairs[i][1], q, nullptr, nullptr);
                EXPECT_LT(std::hypot(p[0] - q[0], p[1] - q[1]), 1e-5);
            }
            // Starts that are not finite are refused before any solve.
            if (!std::isfinite(c.u) || !std::isfinite(c.v)) {
                EXPECT_EQ(s1, ENT_PAIR_OUT_OF_WINDOW);
                EXPECT_EQ(s2, ENT_PAIR_OUT_OF_WINDOW);
                EXPECT_EQ(s3, ENT_PAIR_OUT_OF_WINDOW);
                EXPECT_EQ(s4, K_INVALID_INPUT);
            }
            if (std::string(c.name) == "barely_missing")
                EXPECT_NE(s1, 0);
            (void)s5;
        }
    };
    std::packaged_task<void()> task(run_all);
    auto done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "a solver did not come back";
        std::_Exit(1);
    }
    // The runner is joined, not left behind: a thread still alive when the process ends makes
    // the leak check at exit fail.
    runner.join();
    done.get();
}

} // namespace
