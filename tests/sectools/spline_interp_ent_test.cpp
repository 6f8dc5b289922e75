// Interpolating splines built from points: curves a cubic reproduces exactly (a line, a
// parabola) against hand tangents, prescribed tangents kept, the closed form, and the statuses
// of points or parameters too close and of refused input.
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/spline.h>
#include <sectools/spline_interp_ent.h>
#include <sectools/spline_params.h>
#include <sectools/spline_prepare.h>

#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

sec_spline* interp_as(sec_entity* e) {
    return reinterpret_cast<sec_spline*>(e);
}

TEST(InterpolateSplineEntity, CollinearPointsUnderChordLengthGiveUnitTangentsAlongTheLine) {
    const double pts[9] = {0, 0, 0, 1, 0, 0, 3, 0, 0};
    sec_entity* e = nullptr;
    ASSERT_EQ(
        interpolate_spline_entity(pts, 3, nullptr, nullptr, 0, nullptr, SPL_PARAM_CHORD, 1e-6, &e),
        0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type & SEC_TYPE_CODE_MASK, SEC_ENT_SPLINE);
    sec_spline* s = interp_as(e);
    ASSERT_EQ(xar_count(&s->params), 3);
    EXPECT_DOUBLE_EQ(s->params[1], 1.0);
    EXPECT_DOUBLE_EQ(s->params[2], 3.0);
    // x = u exactly: every tangent is (1, 0, 0).
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(s->tangts[i][0], 1.0, 1e-12) << i;
        EXPECT_NEAR(s->tangts[i][1], 0.0, 1e-12) << i;
    }
    release_sec_entity(e);
}

TEST(InterpolateSplineEntity, GivenParametersAreKeptAndAParabolaIsReproduced) {
    // y = x^2 at x = 0 .. 3, parameters x: the tangent at x is (1, 2x, 0).
    const double pts[12] = {0, 0, 0, 1, 1, 0, 2, 4, 0, 3, 9, 0};
    const double params[4] = {0, 1, 2, 3};
    sec_entity* e = nullptr;
    ASSERT_EQ(
        interpolate_spline_entity(pts, 4, nullptr, nullptr, 0, params, SPL_PARAM_KEEP, 1e-6, &e),
        0);
    sec_spline* s = interp_as(e);
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(s->params[i], params[i]);
        EXPECT_NEAR(s->tangts[i][0], 1.0, 1e-12) << i;
        EXPECT_NEAR(s->tangts[i][1], 2.0 * i, 1e-12) << i;
    }
    release_sec_entity(e);
}

TEST(InterpolateSplineEntity, PrescribedEndTangentsAreKept) {
    const double pts[6] = {0, 0, 0, 1, 1, 0};
    const double params[2] = {0, 1};
    const double start[3] = {1, 0, 0}, end[3] = {0, 2, 0};
    sec_entity* e = nullptr;
    ASSERT_EQ(interpolate_spline_entity(pts, 2, start, end, 0, params, SPL_PARAM_KEEP, 1e-6, &e),
              0);
    sec_spline* s = interp_as(e);
    EXPECT_EQ(s->tan_cond, SPL_COND_TAN_START | SPL_COND_TAN_END);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(s->tangts[0][k], start[k]);
        EXPECT_EQ(s->tangts[1][k], end[k]);
    }
    release_sec_entity(e);
}

TEST(InterpolateSplineEntity, AClosedSplineEndsOnItsFirstPoint) {
    // Four points of the unit circle: four chords of sqrt 2; by symmetry the tangent at (1, 0, 0)
    // points along +y.
    const double pts[12] = {1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0};
    sec_entity* e = nullptr;
    ASSERT_EQ(
        interpolate_spline_entity(pts, 4, nullptr, nullptr, 1, nullptr, SPL_PARAM_CHORD, 1e-6, &e),
        0);
    sec_spline* s = interp_as(e);
    EXPECT_EQ(s->tan_cond, SPL_COND_CLOSED);
    ASSERT_EQ(xar_count(&s->i_pnts), 5);
    EXPECT_EQ(s->i_pnts[4][0], 1.0);
    EXPECT_EQ(s->i_pnts[4][1], 0.0);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(s->params[i], i * std::sqrt(2.0), 1e-12) << i;
    EXPECT_NEAR(s->tangts[0][0], 0.0, 1e-12);
    EXPECT_GT(s->tangts[0][1], 0.0);
    EXPECT_NEAR(s->tangts[4][0], s->tangts[0][0], 1e-12);
    EXPECT_NEAR(s->tangts[4][1], s->tangts[0][1], 1e-12);
    release_sec_entity(e);
}

TEST(InterpolateSplineEntity, PointsOrParametersCloserThanTheToleranceAreRefused) {
    const double pts[9] = {0, 0, 0, 1e-7, 0, 0, 1, 0, 0};
    sec_entity* e = nullptr;
    EXPECT_EQ(
        interpolate_spline_entity(pts, 3, nullptr, nullptr, 0, nullptr, SPL_PARAM_CHORD, 1e-6, &e),
        SPL_POINTS_TOO_CLOSE);
    EXPECT_EQ(e, nullptr);
    const double spread[9] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    const double params[3] = {0, 0.5, 0.5 + 1e-8};
    EXPECT_EQ(
        interpolate_spline_entity(spread, 3, nullptr, nullptr, 0, params, SPL_PARAM_KEEP, 1e-6, &e),
        SPL_POINTS_TOO_CLOSE);
    EXPECT_EQ(e, nullptr);
}

TEST(InterpolateSplineEntity, AClosedSplineWhosePointsCloseChecksItsLastSpanToo) {
    // The last point is the first; the one before it lies 5e-7 from it.
    const double pts[18] = {1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0, 1, -5e-7, 0, 1, 0, 0};
    sec_entity* e = nullptr;
    EXPECT_EQ(
        interpolate_spline_entity(pts, 6, nullptr, nullptr, 1, nullptr, SPL_PARAM_CHORD, 1e-6, &e),
        SPL_POINTS_TOO_CLOSE);
    EXPECT_EQ(e, nullptr);
}

TEST(InterpolateSplineEntity, AClosedSplineWhosePointsCloseKeepsThem) {
    const double pts[15] = {1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0, 1, 0, 0};
    sec_entity* e = nullptr;
    ASSERT_EQ(
        interpolate_spline_entity(pts, 5, nullptr, nullptr, 1, nullptr, SPL_PARAM_CHORD, 1e-6, &e),
        0);
    EXPECT_EQ(xar_count(&interp_as(e)->i_pnts), 5);
    EXPECT_NEAR(interp_as(e)->params[4], 4.0 * std::sqrt(2.0), 1e-12);
    release_sec_entity(e);
}

TEST(InterpolateSplineEntity, RefusedInputGetsTheNoneStatusAndNoSpline) {
    const double pts[9] = {0, 0, 0, 1, 0, 0, 2, 1, 0};
    const double tangent[3] = {1, 0, 0};
    sec_entity* e = nullptr;
    // A closed spline with an end tangent.
    EXPECT_EQ(
        interpolate_spline_entity(pts, 3, tangent, nullptr, 1, nullptr, SPL_PARAM_CHORD, 1e-6, &e),
        SPL_NONE);
    // Parameters for a closed spline whose points do not close.
    const double params[3] = {0, 1, 2};
    EXPECT_EQ(
        interpolate_spline_entity(pts, 3, nullptr, nullptr, 1, params, SPL_PARAM_KEEP, 1e-6, &e),
        SPL_NONE);
    // One point, no points, no output.
    EXPECT_EQ(
        interpolate_spline_entity(pts, 1, nullptr, nullptr, 0, nullptr, SPL_PARAM_CHORD, 1e-6, &e),
        SPL_NONE);
    EXPECT_EQ(interpolate_spline_entity(nullptr, 3, nullptr, nullptr, 0, nullptr, SPL_PARAM_CHORD,
                                        1e-6, &e),
              SPL_NONE);
    EXPECT_EQ(interpolate_spline_entity(pts, 3, nullptr, nullptr, 0, nullptr, SPL_PARAM_CHORD, 1e-6,
                                        nullptr),
              SPL_NONE);
    // Kept parameters without parameters: none increase.
    EXPECT_EQ(
        interpolate_spline_entity(pts, 3, nullptr, nullptr, 0, nullptr, SPL_PARAM_KEEP, 1e-6, &e),
        SPL_NONE);
    EXPECT_EQ(e, nullptr);
}

} // namespace
