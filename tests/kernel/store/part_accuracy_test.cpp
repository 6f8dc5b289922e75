// The current part and its accuracy context, with no host check bound (both checks pass).
// Expected values are worked by hand from the part's fields: a 30 x 40 outline has the diagonal
// 50, and the stored accuracy 0.0012 is 0.00099996 on the internal scale.
#include <store/part_accuracy.h>

#include <kernel/status.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "store_parts.h"

using store_test::make_part;

namespace {

constexpr double REL_INTERNAL = 0.00099996; // 0.0012 / 1.2000480019200768
constexpr double PI_3 = std::numbers::pi / 3.0;

// Each test starts from a plain part of diagonal 50, made current, so that tests do not depend
// on one another's context.
class PartAccuracy : public ::testing::Test {
protected:
    void SetUp() override {
        swap_accuracy_use_outline(1);
        set_cur_part(&plain_);
        set_cur_solid_part(nullptr);
    }
    void TearDown() override { set_cur_part(nullptr); }

    sld_part plain_ = make_part(0.0012, {30.0, 40.0, 0.0});
};

// The four invariants of the context hold after any operation.
void expect_invariants() {
    EXPECT_REL_NEAR(get_cur_part_eps(), get_accuracy_size() * get_cur_rel_accuracy());
    EXPECT_REL_NEAR(get_model_eps(), 0.1 * get_cur_part_eps());
    EXPECT_REL_NEAR(get_size_step_factor(), 0.05 / get_accuracy_size());
    EXPECT_EQ(get_new_part_eps(), get_model_eps());
}

} // namespace

TEST(AccuracyConstants, ScaleFactorIsTheStoredOverInternalRatio) {
    EXPECT_TRUE(store_test::rel_near(ACC_STORED_TO_INTERNAL, 1.2 / 0.99996, 1e-15));
    static_assert(ACC_NO_STEP_LIMIT == 0x1.dcd64ffffffffp+29);
}

TEST_F(PartAccuracy, RelativePartTakesItsAccuracyFromTheOutlineDiagonal) {
    EXPECT_EQ(get_cur_part(), &plain_);
    EXPECT_REL_NEAR(get_cur_rel_accuracy(), REL_INTERNAL);
    EXPECT_REL_NEAR(get_accuracy_size(), 50.0);
    EXPECT_REL_NEAR(get_part_size(), 50.0);
    EXPECT_REL_NEAR(get_cur_part_size(), 50.0);
    EXPECT_REL_NEAR(get_cur_part_eps(), 0.049998);
    EXPECT_REL_NEAR(get_model_eps(), 0.0049998);
    EXPECT_REL_NEAR(get_new_part_eps(), 0.0049998);
    EXPECT_REL_NEAR(get_part_eps(), 0.06); // 50 x 0.0012 on the stored scale
    EXPECT_REL_NEAR(get_size_step_factor(), 0.001);
    EXPECT_EQ(is_fixed_accuracy(), 0);
    EXPECT_REL_NEAR(get_effective_rel_accuracy(), REL_INTERNAL);
    EXPECT_REL_NEAR(get_rel_part_eps_abs_acc(), 0.0012);
}

TEST_F(PartAccuracy, ReferenceSizeIsTheLargerOfMaximumAndOutline) {
    struct Case {
        double upper[3];
        double max_size;
        int use_larger;
        double accuracy_size;
        double part_size;
    };
    // The 100 x 200 x 200 outline has the diagonal 300.
    const Case cases[] = {
        {{30.0, 40.0, 0.0}, 200.0, 1, 200.0, 50.0},      // outline smaller than the maximum
        {{100.0, 200.0, 200.0}, 200.0, 1, 300.0, 300.0}, // outline larger
        {{100.0, 200.0, 200.0}, 200.0, 0, 200.0, 300.0}, // larger one not asked for
        {{100.0, 200.0, 200.0}, 0.0, 0, 300.0, 300.0},   // no maximum: the outline
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "max " << c.max_size << " use_larger " << c.use_larger
                                        << " outline x " << c.upper[0]);
        swap_accuracy_use_outline(c.use_larger);
        sld_part part = make_part(0.0012, c.upper, c.max_size);
        set_cur_part(&part);
        EXPECT_REL_NEAR(get_accuracy_size(), c.accuracy_size);
        EXPECT_REL_NEAR(get_part_size(), c.part_size);
        EXPECT_REL_NEAR(get_model_eps(), 0.1 * c.accuracy_size * REL_INTERNAL);
        expect_invariants();
        set_cur_part(nullptr);
    }
}

TEST_F(PartAccuracy, SwapAccuracyUseOutlineAnswersThePreviousValue) {
    EXPECT_EQ(swap_accuracy_use_outline(0), 1);
    EXPECT_EQ(swap_accuracy_use_outline(1), 0);
}

TEST_F(PartAccuracy, EmptyOutlineKeepsTheLastPartSize) {
    // Both corners equal: a diagonal of 0 and no maximum size fall back to the last part size.
    sld_part empty = make_part(0.0024, {0.0, 0.0, 0.0});
    set_cur_part(&empty);
    EXPECT_REL_NEAR(get_part_size(), 50.0);
    EXPECT_REL_NEAR(get_accuracy_size(), 50.0);
    EXPECT_REL_NEAR(get_cur_rel_accuracy(), 2.0 * REL_INTERNAL);
    expect_invariants();
}

TEST_F(PartAccuracy, FixedPartTakesItsModelEpsilon) {
    sld_part fixed = make_part(0.0012, {30.0, 40.0, 0.0}, 0.0, 1, 0.001);
    set_cur_part(&fixed);
    EXPECT_EQ(is_fixed_accuracy(), 1);
    EXPECT_REL_NEAR(get_model_eps(), 0.001);
    EXPECT_REL_NEAR(get_cur_part_eps(), 0.01);
    EXPECT_REL_NEAR(get_cur_rel_accuracy(), REL_INTERNAL);
    EXPECT_REL_NEAR(get_accuracy_size(), 0.01 / REL_INTERNAL);
    EXPECT_REL_NEAR(get_part_size(), 50.0);
    expect_invariants();
    // With no host check bound the absolute accuracy counts: 0.01 over the part size 50.
    EXPECT_REL_NEAR(get_effective_rel_accuracy(), 0.0002);
    EXPECT_REL_NEAR(get_rel_part_eps_abs_acc(), 0.0002 * 1.2000480019200768);
}

TEST_F(PartAccuracy, NullCurrentKeepsThePreviousTolerances) {
    sld_part fixed = make_part(0.0012, {30.0, 40.0, 0.0}, 0.0, 1, 0.001);
    set_cur_part(&fixed);
    EXPECT_EQ(set_cur_part(nullptr), K_OK);
    EXPECT_EQ(get_cur_part(), nullptr);
    EXPECT_REL_NEAR(get_model_eps(), 0.001);
    EXPECT_EQ(is_fixed_accuracy(), 1);
    EXPECT_REL_NEAR(get_part_size(), 50.0);
}

TEST_F(PartAccuracy, NextPartReplacesTheSettersEffect) {
    set_accuracy_size(400.0);
    EXPECT_REL_NEAR(get_model_eps(), 0.1 * 400.0 * REL_INTERNAL);
    set_cur_part(&plain_);
    EXPECT_REL_NEAR(get_model_eps(), 0.0049998);
}

TEST_F(PartAccuracy, SetAccuracySizeIgnoresFixedModeAndNonPositiveSizes) {
    set_accuracy_size(0.0);
    set_accuracy_size(-5.0);
    EXPECT_REL_NEAR(get_accuracy_size(), 50.0);
    sld_part fixed = make_part(0.0012, {30.0, 40.0, 0.0}, 0.0, 1, 0.001);
    set_cur_part(&fixed);
    const double before = get_accuracy_size();
    EXPECT_EQ(set_accuracy_size(123.0), K_OK);
    EXPECT_EQ(get_accuracy_size(), before);
    EXPECT_REL_NEAR(get_model_eps(), 0.001);
}

TEST_F(PartAccuracy, SizeSetters) {
    EXPECT_EQ(set_cur_part_size(-1.0), K_OK);
    EXPECT_REL_NEAR(get_part_size(), 50.0);
    set_cur_part_size(70.0);
    EXPECT_REL_NEAR(get_part_size(), 70.0);
    EXPECT_REL_NEAR(get_accuracy_size(), 50.0); // the part size alone moves no tolerance

    // Without a part the reference size follows the part size.
    set_part_accuracy_size(nullptr, 80.0);
    EXPECT_REL_NEAR(get_part_size(), 80.0);
    EXPECT_REL_NEAR(get_accuracy_size(), 80.0);
    set_part_accuracy_size(nullptr, -1.0);
    EXPECT_REL_NEAR(get_accuracy_size(), 80.0);

    // With a part its largest size competes with the size given.
    sld_part big = make_part(0.0012, {1.0, 0.0, 0.0}, 200.0);
    set_part_accuracy_size(&big, 100.0);
    EXPECT_REL_NEAR(get_part_size(), 100.0);
    EXPECT_REL_NEAR(get_accuracy_size(), 200.0);
    set_part_accuracy_size(&big, 300.0);
    EXPECT_REL_NEAR(get_accuracy_size(), 300.0);
    expect_invariants();
}

TEST_F(PartAccuracy, ModelEpsilonAndRelativeAccuracySetters) {
    set_new_model_eps(0.002);
    EXPECT_REL_NEAR(get_model_eps(), 0.002);
    EXPECT_REL_NEAR(get_cur_part_eps(), 0.02);
    EXPECT_REL_NEAR(get_accuracy_size(), 0.02 / REL_INTERNAL);
    EXPECT_REL_NEAR(get_cur_rel_accuracy(), REL_INTERNAL);
    EXPECT_EQ(is_fixed_accuracy(), 0);
    expect_invariants();

    set_cur_part(&plain_);
    set_cur_rel_accuracy(0.004);
    EXPECT_REL_NEAR(get_cur_part_eps(), 0.2);
    EXPECT_REL_NEAR(get_model_eps(), 0.02);
    EXPECT_REL_NEAR(get_accuracy_size(), 50.0);
    set_stored_rel_accuracy(0.0024);
    EXPECT_REL_NEAR(get_cur_rel_accuracy(), 2.0 * REL_INTERNAL);
    EXPECT_REL_NEAR(get_part_eps(), 50.0 * 0.0024);

    EXPECT_EQ(set_fixed_accuracy(1), K_OK);
    EXPECT_EQ(is_fixed_accuracy(), 1);
    set_fixed_accuracy(0);
}

TEST_F(PartAccuracy, ApplyPartAccuracyChoosesTheMode) {
    struct Case {
        int cur_fixed, new_fixed, switch_mode;
        int fixed_after; // -1: the flag is left alone
        bool absolute;   // the model epsilon given is taken
    };
    // Modes that differ: switch 1 takes the requested mode, 0 keeps the current one.
    const Case cases[] = {
        {0, 0, 0, -1, false}, {1, 1, 0, -1, true}, {1, 0, 1, 0, false},
        {1, 0, 0, 1, true},   {0, 1, 1, 1, true},  {0, 1, 0, 0, false},
    };
    const double rel = 0.0024, eps = 0.003;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cur " << c.cur_fixed << " new " << c.new_fixed
                                        << " switch " << c.switch_mode);
        set_cur_part(&plain_);
        EXPECT_EQ(apply_part_accuracy(c.cur_fixed, c.new_fixed, rel, eps, c.switch_mode), K_OK);
        if (c.fixed_after >= 0) {
            EXPECT_EQ(is_fixed_accuracy(), c.fixed_after);
        }
        const bool modes_differ = c.cur_fixed != c.new_fixed;
        if (c.absolute) {
            EXPECT_REL_NEAR(get_model_eps(), eps);
            // Switching into absolute mode measures against the internal accuracy 0.001.
            EXPECT_REL_NEAR(get_cur_rel_accuracy(), modes_differ ? 0.001 : REL_INTERNAL);
        } else {
            // A relative value on the reference size: 1000 after a switch, else the part's 50.
            const double size = modes_differ ? 1000.0 : 50.0;
            EXPECT_REL_NEAR(get_accuracy_size(), size);
            EXPECT_REL_NEAR(get_model_eps(), 0.1 * size * 2.0 * REL_INTERNAL);
        }
        expect_invariants();
        set_fixed_accuracy(0);
    }
}

TEST_F(PartAccuracy, OutlineEpsPair) {
    double out[2] = {0.0, 0.0};
    EXPECT_EQ(get_outline_eps_pair(1000.0, out), K_OK);
    // 0.0001 and 0.010001 on the stored scale, times 1000 x 0.1.
    EXPECT_REL_NEAR(out[0], 100.0 * 0.0001 / 1.2000480019200768);
    EXPECT_REL_NEAR(out[1], 100.0 * 0.010001 / 1.2000480019200768);
    EXPECT_EQ(get_outline_eps_pair(1000.0, nullptr), K_INVALID_INPUT);
}

TEST_F(PartAccuracy, PartModelEpsLeavesCurrentPartAndContext) {
    sld_part fixed = make_part(0.0012, {30.0, 40.0, 0.0}, 0.0, 1, 0.001);
    sld_part wide = make_part(0.0012, {60.0, 80.0, 0.0}); // diagonal 100

    set_accuracy_size(400.0); // a setter's effect on the current part survives the look
    EXPECT_REL_NEAR(get_part_model_eps(&fixed), 0.001);
    EXPECT_REL_NEAR(get_part_model_eps(&wide), 0.1 * 100.0 * REL_INTERNAL);
    EXPECT_EQ(get_cur_part(), &plain_);
    EXPECT_REL_NEAR(get_accuracy_size(), 400.0);

    // Without a current part the context stays that of the last part, also after looking at a
    // fixed part.
    set_cur_part(&plain_);
    set_cur_part(nullptr);
    EXPECT_REL_NEAR(get_part_model_eps(&fixed), 0.001);
    EXPECT_EQ(get_cur_part(), nullptr);
    EXPECT_EQ(is_fixed_accuracy(), 0);
    EXPECT_REL_NEAR(get_model_eps(), 0.0049998);
    EXPECT_REL_NEAR(get_part_size(), 50.0);
    expect_invariants();
}

TEST_F(PartAccuracy, SolidPartIsSetForAssembliesOnly) {
    sld_part assembly = make_part(0.0012, {1.0, 1.0, 1.0}, 0.0, 0, 0.0, MODEL_TYPE_ASSEMBLY);
    sld_part other = make_part(0.0012, {1.0, 1.0, 1.0});

    EXPECT_EQ(set_cur_part_and_solid(&assembly, nullptr), K_OK);
    EXPECT_EQ(get_cur_part(), &assembly);
    EXPECT_EQ(get_cur_solid_part(), &assembly);

    set_cur_part(&plain_); // making a part current alone leaves the solid part
    EXPECT_EQ(get_cur_solid_part(), &assembly);

    set_cur_part_and_solid(&plain_, nullptr);
    EXPECT_EQ(get_cur_solid_part(), nullptr);

    set_cur_part_and_solid(&plain_, &other); // named explicitly
    EXPECT_EQ(get_cur_solid_part(), &other);

    set_cur_part_and_solid(nullptr, nullptr);
    EXPECT_EQ(get_cur_part(), nullptr);
    EXPECT_EQ(get_cur_solid_part(), nullptr);

    EXPECT_EQ(set_cur_solid_part(&assembly), &assembly);
    EXPECT_EQ(get_cur_solid_part(), &assembly);
}

// ---- Step functions, relative branch: part size 50, q = 0.00099996, t = 0.049998 ----------

TEST_F(PartAccuracy, ArcAngleStep) {
    struct Case {
        double r;
        double step;     // get_arc_angle_step
        double step_abs; // get_arc_angle_step_abs
    };
    const double q = REL_INTERNAL;
    const Case cases[] = {
        {1e-7, PI_3, PI_3},                      // below 50 / 1e8: a point
        {-3.0, PI_3, PI_3},                      // a negative radius is below it too
        {1e-6, PI_3, 4.0 * std::sqrt(q * 25e6)}, // capped
        {5.0, 4.0 * std::sqrt(q * std::sqrt(5.0)), 4.0 * std::sqrt(q * 5.0)}, // damped
        {25.0, 4.0 * std::sqrt(q), 4.0 * std::sqrt(q)},                       // a = 1
        {1e6, 4.0 * std::sqrt(q * 2.5e-5), 4.0 * std::sqrt(q * 2.5e-5)},      // chord height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "r " << c.r);
        EXPECT_REL_NEAR(get_arc_angle_step(c.r), c.step);
        EXPECT_REL_NEAR(get_arc_angle_step_abs(c.r), c.step_abs);
    }
    // On a large circle the step leaves a chord height of q x part size: r (1 - cos(step / 2)).
    const double r = 1e4, step = get_arc_angle_step(r);
    EXPECT_NEAR(r * (1.0 - std::cos(step / 2.0)), q * 50.0, 1e-3 * q * 50.0);
}

TEST_F(PartAccuracy, ChordStep) {
    const double x[3] = {2.0, 0.0, 0.0}, y[3] = {0.0, 1.0, 0.0}, d2[3] = {3.0, 4.0, 0.0};
    EXPECT_EQ(calc_chord_step(x, y), ACC_NO_STEP_LIMIT); // second derivative across the first
    // |d1 . d2| = 6, |d1| = 2.
    EXPECT_REL_NEAR(calc_chord_step(x, d2), std::sqrt(4.0 * 0.049998 * 2.0 / 6.0));
    EXPECT_EQ(calc_chord_step(nullptr, d2), ACC_NO_STEP_LIMIT); // reported, as a zero vector
}

TEST_F(PartAccuracy, RadiusStep) {
    const double big = 1e6 * 4.0 * std::sqrt(REL_INTERNAL * 2.5e-5);
    EXPECT_REL_NEAR(calc_radius_step(1e6, 2.0), big / 2.0);
    EXPECT_REL_NEAR(calc_radius_step(1e6, 0.0), big / 1e-10);
    // A tiny arc steps at least the model epsilon.
    EXPECT_REL_NEAR(calc_radius_step(1e-7, 2.0), 0.0049998 / 2.0);
}

TEST_F(PartAccuracy, DerivStepOfACircleIsItsAngleStep) {
    // A circle of radius 10 by angle: d1 = (0, 10, 0), d2 = (-10, 0, 0); its curvature radius is
    // 10 and its speed 10, so the step is the arc's angle step (a = 2.5, damped).
    const double d1[3] = {0.0, 10.0, 0.0}, d2[3] = {-10.0, 0.0, 0.0};
    const double expected = 4.0 * std::sqrt(REL_INTERNAL * std::sqrt(2.5));
    EXPECT_TRUE(store_test::rel_near(calc_deriv_step(d1, d2), expected, 1e-9));
    // A straight line: the curvature floor gives a huge radius and so a capped angle step.
    const double zero[3] = {0.0, 0.0, 0.0};
    const double s = 10.0 + 1e-10, radius = s * s * s / (1e-10 * s);
    EXPECT_TRUE(store_test::rel_near(
        calc_deriv_step(d1, zero),
        radius * 4.0 * std::sqrt(REL_INTERNAL * 50.0 / (2.0 * radius)) / s, 1e-9));
}

TEST_F(PartAccuracy, StepsOfAFixedPartUseTheAbsoluteAccuracy) {
    // Fixed model epsilon 0.001: t = part_eps = 0.01, q = 0.01 / 50.
    sld_part fixed = make_part(0.0012, {30.0, 40.0, 0.0}, 0.0, 1, 0.001);
    set_cur_part(&fixed);
    const double x[3] = {2.0, 0.0, 0.0}, d2[3] = {3.0, 4.0, 0.0};
    EXPECT_REL_NEAR(calc_chord_step(x, d2), std::sqrt(4.0 * 0.01 * 2.0 / 6.0));
    EXPECT_REL_NEAR(get_arc_angle_step(1e6), 4.0 * std::sqrt(0.0002 * 2.5e-5));
}
