// Edge evaluation in parameter space: the uniform Hermite curve through an edge's point array,
// checked against data it must reproduce exactly (lines and quadratics in the point index) and
// against hand-computed Hermite values where the tangents or the segment choice matter.
#include <geometry/edge_eval.h>

#include <kernel/status.h>
#include <store/geom_alloc.h>

#include <qb/mem.h>

#include <geometry_test/edges.h>
#include <math_expect.h>
#include <qb_test/alloc_counter.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using geom_test::make_edge;
using geom_test::part_records;
using geom_test::two_planes;

// Five points: side 0 u = i^2, v = 3 - 2 i; side 1 u = 1 + i, v = 0.5 i^2 (i the point index).
// Central and second-order end differences are exact for quadratics, so the curve is exactly
// u0 = (4t)^2, v0 = 3 - 8t, u1 = 1 + 4t, v1 = 8 t^2, also beyond [0, 1].
edge_record* quadratic_edge(part_records& keep) {
    std::vector<std::vector<double>> pts;
    for (int i = 0; i < 5; ++i)
        pts.push_back({double(i * i), 3.0 - 2.0 * i, 1.0 + i, 0.5 * i * i});
    return keep.keep(make_edge(40, nullptr, nullptr, 1, -1, pts));
}

TEST(EvalUvEdge, ReproducesQuadraticDataInsideAndBeyond) {
    part_records keep;
    edge_record* e = quadratic_edge(keep);
    for (double t : {0.0, 0.1, 0.25, 0.3, 0.5, 0.74, 0.9, 1.0, 1.1, -0.1}) {
        double uv[4], d1[4], d2[4];
        eval_uv_edge(e, t, uv, d1, d2);
        const double want[4] = {16 * t * t, 3 - 8 * t, 1 + 4 * t, 8 * t * t};
        const double want1[4] = {32 * t, -8, 4, 16 * t};
        const double want2[4] = {32, 0, 0, 16};
        EXPECT_TRUE(qbtest::vec_near(uv, want, 4, 1e-12)) << "t " << t;
        EXPECT_TRUE(qbtest::vec_near(d1, want1, 4, 1e-11)) << "t " << t;
        EXPECT_TRUE(qbtest::vec_near(d2, want2, 4, 1e-10)) << "t " << t;

        double s_uv[2], s_d1[2], s_d2[2];
        for (int side = 0; side < 2; ++side) {
            ASSERT_EQ(eval_uv_edge_side(e, t, s_uv, s_d1, s_d2, side), K_OK);
            EXPECT_VEC2_NEAR(s_uv, want + 2 * side, 1e-12);
            EXPECT_VEC2_NEAR(s_d1, want1 + 2 * side, 1e-11);
            EXPECT_VEC2_NEAR(s_d2, want2 + 2 * side, 1e-10);
        }
    }
}

TEST(EvalUvEdge, AtEachKnotThePointItself) {
    part_records keep;
    edge_record* e = quadratic_edge(keep);
    for (int i = 0; i < 5; ++i) {
        double uv[4];
        eval_uv_edge(e, i / 4.0, uv, nullptr, nullptr);
        EXPECT_TRUE(qbtest::vec_near(uv, e->crv_pnt_arr[i], 4, 1e-13)) << i;
    }
}

TEST(EvalUvEdge, TwoPointsMakeAStraightSegment) {
    part_records keep;
    edge_record* e = keep.keep(make_edge(41, nullptr, nullptr, 1, 0, {{0, 0, 5, 5}, {2, 1, 3, 5}}));
    for (double t : {0.0, 0.3, 1.0, 1.5}) {
        double uv[4], d1[4], d2[4];
        eval_uv_edge(e, t, uv, d1, d2);
        const double want[4] = {2 * t, t, 5 - 2 * t, 5};
        const double want1[4] = {2, 1, -2, 0};
        const double zero[4] = {0, 0, 0, 0};
        EXPECT_TRUE(qbtest::vec_near(uv, want, 4, 1e-14));
        EXPECT_TRUE(qbtest::vec_near(d1, want1, 4, 1e-14));
        EXPECT_TRUE(qbtest::vec_near(d2, zero, 4, 1e-14));
    }
}

// u = 0, 0, 1, 0, 2 (v = 0): the index-unit tangents are T1 = 0.5, T2 = 0, T3 = 0.5, and the
// second derivative jumps at point 2: segment 1 ends with (6 P1 - 6 P2 + 2 T1 + 4 T2) 16 = -80,
// segment 2 starts with (-6 P2 + 6 P3 - 4 T2 - 2 T3) 16 = -112.
TEST(EvalUvEdge, ParameterJustBelowAKnotTakesTheNextSegmentWithoutCallerTangents) {
    part_records keep;
    edge_record* e =
        keep.keep(make_edge(42, nullptr, nullptr, 1, 0, {{0}, {0}, {1}, {0}, {2}}));
    const double just_below = (2.0 - 5e-13) / 4.0, well_below = (2.0 - 1e-9) / 4.0;
    double d2[2];
    eval_uv_edge_side(e, just_below, nullptr, nullptr, d2, 0);
    EXPECT_NEAR(d2[0], -112, 1e-6);
    eval_uv_edge_side(e, well_below, nullptr, nullptr, d2, 0);
    EXPECT_NEAR(d2[0], -80, 1e-5);
    // With the caller's end tangents there is no tolerance: still segment 1.
    const double ends[4] = {-0.5, 0, 0, 0};
    eval_uv_edge_side_tan(e, just_below, nullptr, nullptr, d2, 0, ends);
    EXPECT_NEAR(d2[0], -80, 1e-6);
}

// u = 0, 1, 2: interior tangent 1. With a first-point tangent g (index units) the first segment
// at tau = 1/2 is 1/2 + g/8 - 1/8; with a last-point tangent h the second is 3/2 + 1/8 - h/8.
TEST(EvalUvEdge, CallerEndTangentsShapeTheEndSegments) {
    part_records keep;
    edge_record* e = keep.keep(
        make_edge(43, nullptr, nullptr, 1, 0, {{0, 0, 9, 9}, {1, 0, 9, 9}, {2, 0, 9, 9}}));
    double uv[2];
    const double flat[4] = {0, 0, 0, 0};
    eval_uv_edge_side_tan(e, 0.25, uv, nullptr, nullptr, 0, flat);
    EXPECT_NEAR(uv[0], 0.375, 1e-15);
    eval_uv_edge_side_tan(e, 0.75, uv, nullptr, nullptr, 0, flat);
    EXPECT_NEAR(uv[0], 1.625, 1e-15);

    // In t units: u' = 4 at t = 0 is 2 per point step; u' = 0 at t = 1.
    const double ends[8] = {4, 0, 0, 0, 0, 0, 0, 0};
    eval_uv_edge_side_ext(e, ends, 0.25, uv, nullptr, nullptr, 0);
    EXPECT_NEAR(uv[0], 0.5 + 2.0 / 8 - 1.0 / 8, 1e-15);
    eval_uv_edge_side_ext(e, ends, 0.75, uv, nullptr, nullptr, 0);
    EXPECT_NEAR(uv[0], 1.625, 1e-15);
    // Without them, the plain curve: a straight line here.
    eval_uv_edge_side_ext(e, nullptr, 0.25, uv, nullptr, nullptr, 0);
    EXPECT_NEAR(uv[0], 0.5, 1e-15);

    // Two points: the chord, whatever the caller gives.
    edge_record* two = keep.keep(make_edge(44, nullptr, nullptr, 1, 0, {{0}, {2}}));
    const double steep[4] = {10, 0, 10, 0};
    eval_uv_edge_side_tan(two, 0.25, uv, nullptr, nullptr, 0, steep);
    EXPECT_NEAR(uv[0], 0.5, 1e-15);
}

TEST(EvalUvEdgeOnSrfDir, RunsInTheDirectionOfEachSurfacesContour) {
    two_planes f;
    struct row {
        const geom_record* srf;
        double t;
        double uv[2], d1[2], unit[2];
    } rows[] = {
        // On A the edge runs forward: u = t.
        {f.A, 0.0, {0, 0}, {1, 0}, {1, 0}},
        {f.A, 0.75, {0.75, 0}, {1, 0}, {1, 0}},
        // On B it runs backward from its last point: u = 1 + (1 - t).
        {f.B, 0.0, {2, 0}, {-1, 0}, {-1, 0}},
        {f.B, 0.25, {1.75, 0}, {-1, 0}, {-1, 0}},
    };
    for (const row& r : rows) {
        double uv[2], d1[2], d2[2], unit[2];
        ASSERT_EQ(eval_uv_edge_on_srf_dir(f.e0, r.srf, r.t, uv, d1, d2, unit), K_OK);
        EXPECT_VEC2_NEAR(uv, r.uv, 1e-14);
        EXPECT_VEC2_NEAR(d1, r.d1, 1e-13);
        EXPECT_VEC2_NEAR(unit, r.unit, 1e-13);
    }
}

TEST(EvalUvEdge, BadInputLeavesOutputsAlone) {
    part_records keep;
    edge_record* one = keep.keep(make_edge(45, nullptr, nullptr, 1, 0, {{1, 2, 3, 4}}));
    double uv[4] = {7, 7, 7, 7};
    eval_uv_edge(one, 0.5, uv, nullptr, nullptr);
    EXPECT_EQ(uv[0], 7);
    EXPECT_EQ(eval_uv_edge_side(one, 0.5, uv, nullptr, nullptr, 1), K_OK);
    EXPECT_EQ(uv[0], 7);

    testing::internal::CaptureStderr();
    eval_uv_edge(nullptr, 0.5, uv, nullptr, nullptr);
    EXPECT_EQ(eval_uv_edge_side(one, 0.5, uv, nullptr, nullptr, 2), K_INVALID_INPUT);
    EXPECT_EQ(eval_uv_edge_side(nullptr, 0.5, uv, nullptr, nullptr, 0), K_INVALID_INPUT);
    EXPECT_EQ(eval_uv_edge_on_srf_dir(one, nullptr, 0.5, uv, nullptr, nullptr, nullptr),
              K_INVALID_INPUT);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("eval_uv_edge"), std::string::npos);
    EXPECT_EQ(uv[0], 7);
}

TEST(AllocEdgeUvEnds, NoneForAOneSidedEdge) {
    two_planes f;
    double* ends = reinterpret_cast<double*>(&f); // anything but null
    EXPECT_EQ(alloc_edge_uv_ends(f.a1, &ends, 1, 1, 0), K_OK);
    EXPECT_EQ(ends, nullptr);
    ends = reinterpret_cast<double*>(&f);
    EXPECT_EQ(alloc_edge_uv_ends(nullptr, &ends, 1, 1, 0), K_OK);
    EXPECT_EQ(ends, nullptr);
}

TEST(EvalUvEdge, EvaluationAllocatesNothing) {
    two_planes f;
    double uv[4], d1[4], d2[4], unit[2];
    qb_test::alloc_window w;
    for (double t : {0.0, 0.3, 1.0}) {
        eval_uv_edge(f.e0, t, uv, d1, d2);
        eval_uv_edge_side(f.e0, t, uv, d1, d2, 1);
        eval_uv_edge_on_srf_dir(f.e0, f.B, t, uv, d1, d2, unit);
    }
    EXPECT_EQ(w.count(), 0);
}

} // namespace
