// The foot of the perpendicular as models made before its newer behaviours compute it: the host
// binds every switch of the foot off before the first projection (the switches keep their first
// answer for the life of the process, so this is an executable of its own). The start comes from
// equal parameter samples, a guess past an end falls back to that end, the iteration runs in the
// entity's own parameter, circles take no closed form, and arcs measure their angles in XY.
#include <sectools/ent_foot.h>
#include <sectools/ent_point_on.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <sectools/ent_eval.h>

#include <sectools_test/bspline_entities.h>
#include <sectools_test/ent_registry_env.h>
#include <sectools_test/simple_entities.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ent_test::ent_ptr;

int foot_switch_off() {
    return 0;
}

class FootSwitchesOff : public testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const char* name :
             {"new_norm_to_ent_guess", "srev_parm_fixes", "norm_to_ent_repar_ent",
              "norm_to_ent_big_par_fix", "norm_to_cir_analyt_g", "more_srev_fixes"})
            ASSERT_NE(tal_bind(name, reinterpret_cast<tal_func>(&foot_switch_off)), 0) << name;
    }
};

TEST_F(FootSwitchesOff, EqualSamplesGiveTheEarliestParameter) {
    // Every sample of a line without length is the same point: the first one wins.
    ent_ptr dot = ent_ptr(sectools_test::line_entity(1, 1, 0, 1, 1, 0));
    const double q[3] = {4, 5, 6};
    double t = -1;
    norm_to_ent_start_guess(dot.get(), q, 0, 0.0, 1.0, &t);
    EXPECT_EQ(t, 0.0);
    norm_to_ent_start_guess(dot.get(), q, 0, 0.25, 0.5, &t);
    EXPECT_EQ(t, 0.25);
    // Otherwise the nearest sample: the end of a line beyond which the point lies.
    ent_ptr line = ent_ptr(sectools_test::line_entity(0, 0, 0, 1, 0, 0));
    const double past[3] = {3, 1, 0};
    norm_to_ent_start_guess(line.get(), past, 0, 0.0, 1.0, &t);
    EXPECT_EQ(t, 1.0);
}

TEST_F(FootSwitchesOff, AGuessPastAnEndFallsBackToThatEnd) {
    ent_ptr line = ent_ptr(sectools_test::line_entity(0, 0, 0, 1, 0, 0));
    const double q[3] = {3, 1, 0};
    double t = 2.0;
    norm_to_ent_walk_beyond_range(line.get(), 0.0, 1.0, q, 0, &t);
    EXPECT_EQ(t, 1.0);
    t = -3.0;
    norm_to_ent_walk_beyond_range(line.get(), 0.0, 1.0, q, 0, &t);
    EXPECT_EQ(t, 0.0);
    // The Newton iteration still reaches the foot on the line's extension.
    double d = -1;
    ASSERT_EQ(normal_to_entity(line.get(), q, nullptr, &t, &d), K_OK);
    EXPECT_NEAR(t, 3.0, 1e-9);
    EXPECT_NEAR(d, 1.0, 1e-9);
}

TEST_F(FootSwitchesOff, FeetInTheEntitysOwnParameterAndTheWindowCheckedAfterEvaluation) {
    // The quadratic Bezier y = x^2, x = 2t - 1, and the point (0.3, 2): the foot's x solves
    // 2 x^3 - 3 x - 0.3 = 0 (the root beyond 1, by bisection).
    bspl_test::b_spline_ent b(2, {0, 0, 0, 1, 1, 1}, {-1, 1, 0, 0, -1, 0, 1, 1, 0});
    double lo = 1, hi = 2;
    for (int i = 0; i < 200; ++i) {
        const double m = 0.5 * (lo + hi);
        (2 * m * m * m - 3 * m - 0.3 < 0 ? lo : hi) = m;
    }
    const double q[3] = {0.3, 2.0, 0};
    double t = -1, d = -1;
    ASSERT_EQ(normal_to_entity(b.ent(), q, nullptr, &t, &d), K_OK);
    EXPECT_NEAR(t, (lo + 1) / 2, 1e-9);
    // A degree-1 B-spline whose foot lies at t = 10: one step lands on it, and without the
    // check before evaluation the converged foot is accepted outside the window.
    bspl_test::b_spline_ent seg(1, {0, 0, 1, 1}, {0, 0, 0, 1, 0, 0});
    const double far[3] = {10, 1, 0};
    ASSERT_EQ(normal_to_entity(seg.ent(), far, nullptr, &t, &d), K_OK);
    EXPECT_NEAR(t, 10.0, 1e-9);
    // A foot far along the parabola's extension, the only root of 2 x^3 + x - 8000 = 0
    // (x = 15.87, t = 8.4), taken in several steps: the window stops the iteration once passed.
    const double along[3] = {8000, 0, 0};
    EXPECT_EQ(normal_to_entity(b.ent(), along, nullptr, &t, &d), FOOT_OUT_OF_WINDOW);
    // The sample cache of the older guess gives the same feet.
    norm_guess_cache* cache = nullptr;
    alloc_norm_guess_cache(b.ent(), &cache);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->kind, NORM_GUESS_SAMPLES);
    double tc = -1;
    ASSERT_EQ(normal_to_entity_w_cache(b.ent(), cache, q, &tc, &d), K_OK);
    EXPECT_NEAR(tc, (lo + 1) / 2, 1e-9);
    free_norm_guess_cache(cache);
}

TEST_F(FootSwitchesOff, CirclesTakeTheNewtonPathAndArcsMeasureAnglesInXY) {
    ent_ptr circle = ent_test::xy_circle(0, 0, 1);
    norm_guess_cache* cache = nullptr;
    alloc_norm_guess_cache(circle.get(), &cache);
    ASSERT_NE(cache, nullptr); // no closed form: a cache of samples
    const double q[3] = {0, 3, 4};
    double t = -1, d = -1;
    ASSERT_EQ(normal_to_entity_w_cache(circle.get(), cache, q, &t, &d), K_OK);
    EXPECT_NEAR(t, 0.25, 1e-9);
    EXPECT_NEAR(d, std::sqrt(20.0), 1e-9);
    free_norm_guess_cache(cache);

    // A trf_arc in the XY plane over [0.5, 2]: the angle from +x, not added to the start angle.
    ent_ptr o;
    auto* a = ent_test::make<sec_trf_arc>(SEC_ENT_TRF_ARC, o);
    a->flip = 1;
    a->radius = 2;
    ent_test::set3(a->x_vec, 1, 0, 0);
    ent_test::set3(a->y_vec, 0, 1, 0);
    ent_test::set3(a->z_vec, 0, 0, 1);
    a->t0 = 0.5;
    a->t1 = 2.0;
    const double on[3] = {2 * std::cos(1.2), 2 * std::sin(1.2), 0};
    ASSERT_EQ(point_on_entity(o.get(), on, 1e-6, &t, nullptr), 1);
    EXPECT_NEAR(t, 0.7 / 1.5, 1e-9);
    // Tilted into XZ, its points are measured in XY and miss the circle.
    ent_test::set3(a->y_vec, 0, 0, 1);
    ent_test::set3(a->z_vec, 0, -1, 0);
    const double tilted[3] = {2 * std::cos(1.2), 0, 2 * std::sin(1.2)};
    EXPECT_EQ(point_on_entity(o.get(), tilted, 1e-6, nullptr, nullptr), 0);
}

} // namespace
