// Reparametrising a spline onto [0, 1] keeps its curve: parameters and tangents against hand
// values, points before and after; and the small point copy.
#include <kernel/status.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_utils.h>
#include <sectools/spline.h>
#include <sectools/spline_params.h>

#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>

namespace {

TEST(NormalizeSplineParams, MapsTheParametersOntoTheUnitRangeAndKeepsTheCurve) {
    sec_entity* e = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_SPLINE, &e), K_OK);
    auto* s = reinterpret_cast<sec_spline*>(e);
    s->flip = 1;
    resize_spline(e, 3);
    const double pts[3][3] = {{0, 0, 0}, {2, 1, 0}, {4, 0, 1}};
    const double tans[3][3] = {{1, 0.5, 0}, {1, 0, 0.25}, {1, -0.5, 0.5}};
    const double params[3] = {2.0, 4.0, 6.0};
    for (int i = 0; i < 3; ++i) {
        s->params[i] = params[i];
        for (int k = 0; k < 3; ++k) {
            s->i_pnts[i][k] = pts[i][k];
            s->tangts[i][k] = tans[i][k];
        }
    }
    double before[5][3];
    for (int j = 0; j < 5; ++j)
        eval_section_entity(e, j / 4.0, before[j], nullptr, nullptr);

    EXPECT_EQ(normalize_spline_params(e), 0);

    const double expected_params[3] = {0.0, 0.5, 1.0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(s->params[i], expected_params[i]);
        for (int k = 0; k < 3; ++k)
            EXPECT_DOUBLE_EQ(s->tangts[i][k], 4.0 * tans[i][k]); // old range 4
    }
    for (int j = 0; j < 5; ++j) {
        double after[3];
        eval_section_entity(e, j / 4.0, after, nullptr, nullptr);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(after[k], before[j][k], 1e-12);
    }
    release_sec_entity(e);
}

TEST(CopyOrZeroPnt3, CopiesAPointOrZeroesTheTarget) {
    const double source[3] = {1.5, -2.0, 3.25};
    double target[4] = {9, 9, 9, 9};
    copy_or_zero_pnt3(target, source);
    EXPECT_EQ(target[0], 1.5);
    EXPECT_EQ(target[1], -2.0);
    EXPECT_EQ(target[2], 3.25);
    EXPECT_EQ(target[3], 9); // nothing beyond the point
    copy_or_zero_pnt3(target, nullptr);
    EXPECT_EQ(target[0], 0.0);
    EXPECT_EQ(target[1], 0.0);
    EXPECT_EQ(target[2], 0.0);
    EXPECT_EQ(target[3], 9);
}

} // namespace
