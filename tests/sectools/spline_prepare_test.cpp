// Parameters chosen before a spline's tangents are computed: chord length and the Foley-Nielson
// rule against hand values, the end tangents and their vectors, and the cases that change
// nothing or only the array lengths.
#include <kernel/status.h>
#include <qb/har.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/spline.h>
#include <sectools/spline_prepare.h>

#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

sec_entity* prep_test_spline(const std::vector<std::array<double, 3>>& pts) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_SPLINE, &e), K_OK);
    auto* s = reinterpret_cast<sec_spline*>(e);
    resize_spline(e, static_cast<int32_t>(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i)
        for (int k = 0; k < 3; ++k)
            s->i_pnts[i][k] = pts[i][k];
    return e;
}

sec_spline* prep_as(sec_entity* e) {
    return reinterpret_cast<sec_spline*>(e);
}

TEST(PrepareSplineToCompute, ChordLengthAddsTheDistancesBetweenPoints) {
    sec_entity* e = prep_test_spline({{0, 0, 0}, {3, 4, 0}, {3, 4, 12}});
    prep_as(e)->params[0] = 7.0;
    prepare_spline_to_compute(e, 0, SPL_PARAM_CHORD, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(prep_as(e)->params[0], 0.0);
    EXPECT_DOUBLE_EQ(prep_as(e)->params[1], 5.0);
    EXPECT_DOUBLE_EQ(prep_as(e)->params[2], 17.0);
    release_sec_entity(e);
}

TEST(PrepareSplineToCompute, EveryOddModeIsChordLength) {
    sec_entity* e = prep_test_spline({{0, 0, 0}, {3, 4, 0}, {3, 4, 12}});
    prepare_spline_to_compute(e, 0, 3, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(prep_as(e)->params[2], 17.0);
    release_sec_entity(e);
}

TEST(PrepareSplineToCompute, FoleyOnEvenlySpacedCollinearPointsGivesEqualMetricSteps) {
    // Spread about the mean x = 1.5: 2.25 + 0.25 + 0.25 + 2.25 = 5 along x, none across, which
    // counts as 1. Metric length of a unit step along x: sqrt(1/5); no turning.
    sec_entity* e = prep_test_spline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    prepare_spline_to_compute(e, 0, SPL_PARAM_FOLEY, nullptr, nullptr);
    const double step = std::sqrt(0.2);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(prep_as(e)->params[i], i * step, 1e-12) << i;
    release_sec_entity(e);
}

TEST(PrepareSplineToCompute, FoleyAtARightAngleLengthensBothSpansByTheCappedTurn) {
    // Scatter about (2/3, 1/3, 0): [[2/3, 1/3], [1/3, 2/3]] in xy, nothing along z (taken as 1);
    // its inverse [[2, -1], [-1, 2]] gives both unit steps the metric length sqrt 2. The metric
    // turn is 2 pi / 3, capped at pi / 2; each increment is sqrt 2 (1 + 1.5 (pi/2) / 2).
    sec_entity* e = prep_test_spline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    prepare_spline_to_compute(e, 0, SPL_PARAM_FOLEY, nullptr, nullptr);
    const double increment = std::sqrt(2.0) * (1.0 + 3.0 * kPi / 8.0);
    EXPECT_NEAR(prep_as(e)->params[0], 0.0, 1e-15);
    EXPECT_NEAR(prep_as(e)->params[1], increment, 1e-12);
    EXPECT_NEAR(prep_as(e)->params[2], 2.0 * increment, 1e-12);
    release_sec_entity(e);
}

TEST(PrepareSplineToCompute, FoleyWithTwoPointsFallsBackToChordLength) {
    sec_entity* e = prep_test_spline({{0, 0, 0}, {0, 3, 4}});
    prepare_spline_to_compute(e, 0, SPL_PARAM_FOLEY, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(prep_as(e)->params[0], 0.0);
    EXPECT_DOUBLE_EQ(prep_as(e)->params[1], 5.0);
    release_sec_entity(e);
}

TEST(PrepareSplineToCompute, FoleyGivesAnEndTangentTheLengthOfChordOverStep) {
    sec_entity* e = prep_test_spline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    sec_spline* s = prep_as(e);
    s->tan_cond = SPL_COND_TAN_START;
    s->tangts[0][0] = 2.0; // length 2 along x
    double vec[3] = {1, 0, 0};
    prepare_spline_to_compute(e, SPL_RESCALE_START, SPL_PARAM_FOLEY, vec, nullptr);
    const double step = std::sqrt(2.0) * (1.0 + 3.0 * kPi / 8.0);
    const double length = 1.0 / step; // chord 1 over the first step
    EXPECT_NEAR(s->tangts[0][0], length, 1e-12);
    EXPECT_NEAR(s->tangts[0][1], 0.0, 1e-15);
    EXPECT_NEAR(vec[0], length * length / 4.0, 1e-12);
    release_sec_entity(e);
}

TEST(PrepareSplineToCompute, ChordLengthMakesAPrescribedTangentUnitAndRescalesItsVector) {
    sec_entity* e = prep_test_spline({{0, 0, 0}, {3, 4, 0}, {3, 4, 12}});
    sec_spline* s = prep_as(e);
    s->tan_cond = SPL_COND_TAN_START | SPL_COND_TAN_END;
    s->tangts[0][1] = 2.0;
    s->tangts[2][2] = 3.0;
    double start_vec[3] = {1, 0, 0};
    double end_vec[3] = {0, 9, 0};
    // Only the start vector is asked to follow.
    prepare_spline_to_compute(e, SPL_RESCALE_START, SPL_PARAM_CHORD, start_vec, end_vec);
    EXPECT_DOUBLE_EQ(s->tangts[0][1], 1.0);
    EXPECT_DOUBLE_EQ(s->tangts[2][2], 1.0);
    EXPECT_DOUBLE_EQ(start_vec[0], 0.25);
    EXPECT_DOUBLE_EQ(end_vec[1], 9.0);
    release_sec_entity(e);
}

TEST(PrepareSplineToCompute, AZeroPrescribedTangentZeroesItsVectorUnderChordLength) {
    sec_entity* e = prep_test_spline({{0, 0, 0}, {1, 0, 0}});
    prep_as(e)->tan_cond = SPL_COND_TAN_START;
    double vec[3] = {1, 2, 3};
    prepare_spline_to_compute(e, SPL_RESCALE_START, SPL_PARAM_CHORD, vec, nullptr);
    EXPECT_EQ(vec[0], 0.0);
    EXPECT_EQ(vec[1], 0.0);
    EXPECT_EQ(vec[2], 0.0);
    release_sec_entity(e);
}

TEST(PrepareSplineToCompute, AnEvenModeOtherThanFoleyOnlyFixesTheArraysAndTheFirstParameter) {
    sec_entity* e = prep_test_spline({{0, 0, 0}, {3, 4, 0}, {3, 4, 12}});
    sec_spline* s = prep_as(e);
    xar_resize(&s->params, 1);
    xar_resize(&s->tangts, 1);
    s->params[0] = 7.0;
    prepare_spline_to_compute(e, 0, 2, nullptr, nullptr);
    ASSERT_EQ(xar_count(&s->params), 3);
    ASSERT_EQ(xar_count(&s->tangts), 3);
    EXPECT_EQ(s->params[0], 0.0);
    EXPECT_EQ(s->params[1], 0.0);
    EXPECT_EQ(s->params[2], 0.0);
    release_sec_entity(e);
}

TEST(PrepareSplineToCompute, MissingPrescribedTangentsOrModeZeroChangeNothing) {
    sec_entity* e = prep_test_spline({{0, 0, 0}, {3, 4, 0}, {3, 4, 12}});
    sec_spline* s = prep_as(e);
    s->params[0] = 7.0;
    s->tan_cond = SPL_COND_TAN_END;
    xar_resize(&s->tangts, 2);
    prepare_spline_to_compute(e, 0, SPL_PARAM_CHORD, nullptr, nullptr);
    EXPECT_EQ(s->params[0], 7.0);
    EXPECT_EQ(xar_count(&s->tangts), 2);
    s->tan_cond = 0;
    prepare_spline_to_compute(e, 0, SPL_PARAM_KEEP, nullptr, nullptr);
    EXPECT_EQ(s->params[0], 7.0);
    release_sec_entity(e);
}

TEST(PrepareSplineToCompute, AnEntityWithoutTheSplineLayoutIsLeftAsItIs) {
    sec_entity* e = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_LINE, &e), K_OK);
    auto* l = reinterpret_cast<sec_line*>(e);
    l->end1[0] = 1.0;
    l->end2[0] = 2.0;
    prepare_spline_to_compute(e, 0, SPL_PARAM_CHORD, nullptr, nullptr);
    EXPECT_EQ(l->end1[0], 1.0);
    EXPECT_EQ(l->end2[0], 2.0);
    release_sec_entity(e);
}

TEST(MetricSqDists, WeighsEachDifferenceByTheMetric) {
    const double metric[9] = {2, -1, 0, -1, 2, 0, 0, 0, 1};
    const double a[6] = {0, 0, 0, 1, 1, 1};
    const double b[6] = {1, 1, 0, 1, 1, 4};
    double out[2];
    metric_sq_dists(metric, a, b, 2, out);
    EXPECT_DOUBLE_EQ(out[0], 2.0); // (1,1,0): 2 - 1 - 1 + 2
    EXPECT_DOUBLE_EQ(out[1], 9.0); // (0,0,3): 9
}

// A huge spline (type 67) set up by hand: its three arrays chunked in blocks of two elements,
// so that the points span several blocks.
struct prep_huge {
    sec_huge_spline rec;
    explicit prep_huge(const std::vector<std::array<double, 3>>& pts, int32_t tangents) {
        std::memset(&rec, 0, sizeof rec);
        rec.type = SEC_ENT_HUGE_SPLINE;
        rec.flip = 1;
        rec.i_pnts = har_alloc(sizeof(double[3]), 2);
        rec.tangts = har_alloc(sizeof(double[3]), 2);
        rec.params = har_alloc(sizeof(double), 2);
        for (const auto& p : pts)
            har_append(rec.i_pnts, 1, p.data());
        if (tangents > 0)
            har_append(rec.tangts, tangents, nullptr);
        har_append(rec.params, 1, nullptr);
    }
    ~prep_huge() {
        har_free(&rec.i_pnts);
        har_free(&rec.tangts);
        har_free(&rec.params);
    }
    double u(int32_t i) const { return *static_cast<const double*>(har_access(rec.params, i)); }
    double* tan(int32_t i) { return static_cast<double*>(har_access(rec.tangts, i)); }
    sec_entity* ent() { return reinterpret_cast<sec_entity*>(&rec); }
};

TEST(PrepareSplineToCompute, HugeSplineChordLengthAndFoley) {
    {
        prep_huge h({{0, 0, 0}, {3, 4, 0}, {3, 4, 12}}, 0);
        prepare_spline_to_compute(h.ent(), 0, SPL_PARAM_CHORD, nullptr, nullptr);
        ASSERT_EQ(har_total(h.rec.params), 3);
        ASSERT_EQ(har_total(h.rec.tangts), 3);
        EXPECT_DOUBLE_EQ(h.u(0), 0.0);
        EXPECT_DOUBLE_EQ(h.u(1), 5.0);
        EXPECT_DOUBLE_EQ(h.u(2), 17.0);
    }
    {
        // The right angle of the flat case: both increments sqrt 2 (1 + 3 pi / 8); the start
        // tangent of length 2 gets the length chord / step.
        prep_huge h({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 3);
        h.rec.tan_cond = SPL_COND_TAN_START;
        h.tan(0)[0] = 2.0;
        prepare_spline_to_compute(h.ent(), 0, SPL_PARAM_FOLEY, nullptr, nullptr);
        const double increment = std::sqrt(2.0) * (1.0 + 3.0 * kPi / 8.0);
        EXPECT_NEAR(h.u(1), increment, 1e-12);
        EXPECT_NEAR(h.u(2), 2.0 * increment, 1e-12);
        EXPECT_NEAR(h.tan(0)[0], 1.0 / increment, 1e-12);
    }
    {
        // An end tangent asked for and missing: nothing changes.
        prep_huge h({{0, 0, 0}, {3, 4, 0}, {3, 4, 12}}, 2);
        h.rec.tan_cond = SPL_COND_TAN_END;
        prepare_spline_to_compute(h.ent(), 0, SPL_PARAM_CHORD, nullptr, nullptr);
        EXPECT_EQ(har_total(h.rec.params), 1);
        EXPECT_EQ(har_total(h.rec.tangts), 2);
    }
}

TEST(MetricSqDists, HugeFormTakesBothPointsFromOneChunkedArray) {
    const double metric[9] = {2, -1, 0, -1, 2, 0, 0, 0, 1};
    void* pts = har_alloc(sizeof(double[3]), 2);
    const double p[12] = {0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 4};
    har_append(pts, 4, p);
    double out[2];
    metric_sq_dists_huge(metric, pts, 0, 2, 2, out);
    EXPECT_DOUBLE_EQ(out[0], 2.0); // (1,1,0)
    EXPECT_DOUBLE_EQ(out[1], 9.0); // (0,0,3)
    har_free(&pts);
}

} // namespace
