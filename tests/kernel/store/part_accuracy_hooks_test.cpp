// The accuracy context with the host checks "is_check_abs_accuracy" and "is_fixed_abs_accuracy"
// bound before the kernel first looks them up: a check that answers 0 makes a fixed part use
// its relative accuracy. Its own process, since the look-up happens once.
#include <store/part_accuracy.h>

#include <qb/registry.h>

#include <gtest/gtest.h>

#include <cmath>

#include "store_parts.h"

using store_test::make_part;

namespace {

constexpr double REL_INTERNAL = 0.00099996; // 0.0012 / 1.2000480019200768

int g_answer = 0;     // what both bound checks answer
int g_late_calls = 0; // calls of a check bound after the look-up

int host_check() {
    return g_answer;
}
int late_check() {
    ++g_late_calls;
    return 1;
}

void bind_checks(int (*fn)()) {
    ASSERT_NE(tal_bind("is_check_abs_accuracy", reinterpret_cast<tal_func>(fn)), 0);
    ASSERT_NE(tal_bind("is_fixed_abs_accuracy", reinterpret_cast<tal_func>(fn)), 0);
}

// A fixed part of diagonal 50 with model epsilon 0.001: absolute tolerances t = 0.01 and
// q = 0.0002; relative ones t = 50 x 0.00099996 and q = 0.00099996.
class HostChecks : public ::testing::Test {
protected:
    void SetUp() override {
        bind_checks(host_check);
        set_cur_part(&fixed_);
    }
    void TearDown() override {
        g_answer = 0;
        set_cur_part(nullptr);
    }

    sld_part fixed_ = make_part(0.0012, {30.0, 40.0, 0.0}, 0.0, 1, 0.001);
    const double d1_[3] = {2.0, 0.0, 0.0};
    const double d2_[3] = {3.0, 4.0, 0.0}; // |d1 . d2| = 6, |d1| = 2
};

} // namespace

TEST_F(HostChecks, FailingChecksGiveTheRelativeTolerances) {
    g_answer = 0;
    EXPECT_EQ(is_fixed_accuracy(), 1);
    EXPECT_REL_NEAR(get_model_eps(), 0.001); // the model epsilon stays the fixed one
    EXPECT_REL_NEAR(get_effective_rel_accuracy(), REL_INTERNAL);
    EXPECT_REL_NEAR(calc_chord_step(d1_, d2_), std::sqrt(4.0 * 50.0 * REL_INTERNAL * 2.0 / 6.0));
    EXPECT_REL_NEAR(get_arc_angle_step(1e6), 4.0 * std::sqrt(REL_INTERNAL * 2.5e-5));
}

TEST_F(HostChecks, PassingChecksGiveTheAbsoluteTolerances) {
    g_answer = 7;
    EXPECT_REL_NEAR(get_effective_rel_accuracy(), 0.0002);
    EXPECT_REL_NEAR(calc_chord_step(d1_, d2_), std::sqrt(4.0 * 0.01 * 2.0 / 6.0));
    EXPECT_REL_NEAR(get_arc_angle_step(1e6), 4.0 * std::sqrt(0.0002 * 2.5e-5));
}

TEST_F(HostChecks, ChecksAreLookedUpOnce) {
    g_answer = 0;
    EXPECT_REL_NEAR(get_effective_rel_accuracy(), REL_INTERNAL); // looks both names up ...
    EXPECT_REL_NEAR(calc_chord_step(d1_, d2_), std::sqrt(4.0 * 50.0 * REL_INTERNAL * 2.0 / 6.0));
    bind_checks(late_check); // ... so a later binding is never called
    EXPECT_REL_NEAR(get_effective_rel_accuracy(), REL_INTERNAL);
    EXPECT_REL_NEAR(get_arc_angle_step(1e6), 4.0 * std::sqrt(REL_INTERNAL * 2.5e-5));
    EXPECT_EQ(g_late_calls, 0);
}

TEST_F(HostChecks, RelativePartNeverAsks) {
    g_answer = 0;
    sld_part plain = make_part(0.0012, {30.0, 40.0, 0.0});
    set_cur_part(&plain);
    EXPECT_REL_NEAR(get_effective_rel_accuracy(), REL_INTERNAL);
    EXPECT_REL_NEAR(calc_chord_step(d1_, d2_), std::sqrt(4.0 * 0.049998 * 2.0 / 6.0));
}
