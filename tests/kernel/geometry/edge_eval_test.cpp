// Edge evaluation: in parameter space the uniform Hermite curve through an edge's point array,
// checked against data it must reproduce exactly (lines and quadratics in the point index) and
// against hand-computed Hermite values where the tangents or the segment choice matter; in 3D the
// composition with a plane or a cylinder, against the known line and circle.
#include <geometry/edge_eval.h>

#include <kernel/status.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/id_context.h>

#include <qb/mem.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <cmath>

#include <geometry_test/edges.h>
#include <math_expect.h>
#include <qb_test/alloc_counter.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using geom_test::kPi;
using geom_test::make_edge;
using geom_test::part_records;
using geom_test::plane_cylinder;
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
    edge_record* e = keep.keep(make_edge(42, nullptr, nullptr, 1, 0, {{0}, {0}, {1}, {0}, {2}}));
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

// ---- In 3D -------------------------------------------------------------------------------------

// e0 of the two planes, but with its side-1 uv lifted to v = 0.5: on B that is the line z = 0.5.
edge_record* lifted_edge(two_planes& f) {
    std::vector<std::vector<double>> pts;
    for (int i = 0; i < 5; ++i)
        pts.push_back({i / 4.0, 0.0, 1.0 + i / 4.0, 0.5});
    return f.keep(make_edge(50, f.A, f.B, 1, -1, pts));
}

TEST(EvalXyzEdge, TwoPlanesEvaluateOnSideZero) {
    two_planes f;
    edge_record* e = lifted_edge(f);
    for (double t : {0.0, 0.3, 0.5, 1.0}) {
        double p[3], d1[3], d2[3], u[3];
        eval_xyz_edge(e, t, p, d1, d2, u);
        const double on_a[3] = {t, 0, 0}, x[3] = {1, 0, 0}, zero[3] = {0, 0, 0};
        EXPECT_VEC3_NEAR(p, on_a, 1e-14);
        EXPECT_VEC3_NEAR(d1, x, 1e-13);
        EXPECT_VEC3_NEAR(d2, zero, 1e-12);
        EXPECT_VEC3_NEAR(u, x, 1e-13);

        ASSERT_EQ(eval_xyz_edge_on_geom(e, f.B, t, p, nullptr, nullptr, u), K_OK);
        const double on_b[3] = {t, 0, 0.5};
        EXPECT_VEC3_NEAR(p, on_b, 1e-14);
        EXPECT_VEC3_NEAR(u, x, 1e-13);

        // The two sides disagree by 0.5 in z: both sides together give the midpoint.
        eval_xyz_edge_both_sides(e, t, p, u);
        const double mid[3] = {t, 0, 0.25};
        EXPECT_VEC3_NEAR(p, mid, 1e-14);
        EXPECT_VEC3_NEAR(u, x, 1e-13);
    }
}

TEST(EvalXyzEdge, NormalOfTheNamedSurface) {
    two_planes f;
    double n[3];
    ASSERT_EQ(eval_xyz_edge_on_geom_ext(f.e0, f.A, 0.5, nullptr, nullptr, nullptr, nullptr, n),
              K_OK);
    const double za[3] = {0, 0, 1};
    EXPECT_VEC3_NEAR(n, za, 1e-14);
    // B's axes are x and z: its normal is x cross z = -y.
    ASSERT_EQ(eval_xyz_edge_on_geom_ext(f.e0, f.B, 0.5, nullptr, nullptr, nullptr, nullptr, n),
              K_OK);
    const double nb[3] = {0, -1, 0};
    EXPECT_VEC3_NEAR(n, nb, 1e-14);
}

// On the cylinder the side-0 uv curve is exactly u = 2 pi t, v = 0: the circle of radius 2.
TEST(EvalXyzEdge, CircleOnTheCylinderIsExact) {
    plane_cylinder f;
    const double R = plane_cylinder::R, w = 2 * kPi;
    for (double t : {0.0, 0.05, 0.3, 0.5, 0.77, 1.0}) {
        double p[3], d1[3], d2[3], u[3];
        ASSERT_EQ(eval_xyz_edge_on_geom(f.circle, f.C, t, p, d1, d2, u), K_OK);
        const double a = w * t;
        const double want[3] = {R * std::cos(a), R * std::sin(a), 0};
        const double want1[3] = {-R * w * std::sin(a), R * w * std::cos(a), 0};
        const double want2[3] = {-R * w * w * std::cos(a), -R * w * w * std::sin(a), 0};
        const double unit[3] = {-std::sin(a), std::cos(a), 0};
        EXPECT_VEC3_NEAR(p, want, 1e-12) << t;
        EXPECT_VEC3_NEAR(d1, want1, 1e-11) << t;
        EXPECT_VEC3_NEAR(d2, want2, 1e-10) << t;
        EXPECT_VEC3_NEAR(u, unit, 1e-12) << t;
    }
}

TEST(EvalXyzEdge, PlaneWinsOverTheCylinderOnEitherSide) {
    plane_cylinder f;
    // The same circle with the plane on side 0.
    std::vector<std::vector<double>> swapped;
    for (int i = 0; i < xar_count(&f.circle->crv_pnt_arr); ++i) {
        const double* q = f.circle->crv_pnt_arr[i];
        swapped.push_back({q[2], q[3], q[0], q[1]});
    }
    edge_record* other = f.keep(make_edge(31, f.P, f.C, -1, 1, swapped));
    for (double t : {0.0625, 0.3, 0.9}) {
        double p[3], d1[3], on_p[3], d1_p[3], on_c[3];
        eval_xyz_edge(f.circle, t, p, d1, nullptr, nullptr);
        eval_xyz_edge_on_geom(f.circle, f.P, t, on_p, d1_p, nullptr, nullptr);
        eval_xyz_edge_on_geom(f.circle, f.C, t, on_c, nullptr, nullptr, nullptr);
        EXPECT_VEC3_NEAR(p, on_p, 0);
        EXPECT_VEC3_NEAR(d1, d1_p, 0);
        // Between points the plane's Hermite chord leaves the circle a little.
        EXPECT_GT(dist(p, on_c), 1e-6) << t;
        EXPECT_LT(dist(p, on_c), 0.1) << t;
        eval_xyz_edge(other, t, p, nullptr, nullptr, nullptr);
        EXPECT_VEC3_NEAR(p, on_p, 1e-15);
    }
    // At the points themselves the plane gives the circle exactly.
    for (int i = 0; i < 9; ++i) {
        double p[3];
        eval_xyz_edge(f.circle, i / 8.0, p, nullptr, nullptr, nullptr);
        EXPECT_NEAR(std::hypot(p[0], p[1]), plane_cylinder::R, 1e-14) << i;
    }
}

TEST(EvalXyzEdge, DerivativesMatchDifferencesOfItsOwnPoints) {
    plane_cylinder f;
    const double h = 1e-5;
    for (const geom_record* s : {f.C, f.P}) {
        for (double t : {0.1, 0.33, 0.52, 0.9}) {
            double p0[3], p1[3], d1[3], d2[3], a[3], b[3];
            eval_xyz_edge_on_geom(f.circle, s, t, nullptr, d1, d2, nullptr);
            eval_xyz_edge_on_geom(f.circle, s, t - h, p0, a, nullptr, nullptr);
            eval_xyz_edge_on_geom(f.circle, s, t + h, p1, b, nullptr, nullptr);
            double fd1[3], fd2[3];
            for (int i = 0; i < 3; ++i) {
                fd1[i] = (p1[i] - p0[i]) / (2 * h);
                fd2[i] = (b[i] - a[i]) / (2 * h);
            }
            // |C'| is about 4 pi, |C''| about 8 pi^2.
            EXPECT_VEC3_NEAR(d1, fd1, 1e-6) << t;
            EXPECT_VEC3_NEAR(d2, fd2, 1e-4) << t;
        }
    }
}

// One-sided edges on the plane A (u = x) whose uv curve stands still at a point: u = (2t)^2 at
// t = 0, u = (2 - 2t)^2 at t = 1, u = (2t - 1)^2 at t = 1/2; C'' is (8, 0, 0) throughout.
TEST(EvalXyzEdge, ZeroFirstDerivativeTakesTheDirectionOfTheSecond) {
    two_planes f;
    edge_record* start = f.keep(make_edge(51, f.A, nullptr, 1, 0, {{0}, {1}, {4}}));
    edge_record* end = f.keep(make_edge(52, f.A, nullptr, 1, 0, {{4}, {1}, {0}}));
    edge_record* mid = f.keep(make_edge(53, f.A, nullptr, 1, 0, {{1}, {0}, {1}}));
    const double x[3] = {1, 0, 0}, minus_x[3] = {-1, 0, 0};
    struct row {
        edge_record* edge;
        double t;
        const double* unit;
        bool reported;
    } rows[] = {
        {start, 0.0, x, false},
        // Without a context the newest behaviour holds: the curve arrives against C''.
        {end, 1.0, minus_x, false},
        {mid, 0.5, x, true},
    };
    for (const row& r : rows) {
        for (bool with_d2 : {false, true}) {
            double u[3] = {9, 9, 9}, d2[3];
            testing::internal::CaptureStderr();
            eval_xyz_edge(r.edge, r.t, nullptr, nullptr, with_d2 ? d2 : nullptr, u);
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_VEC3_NEAR(u, r.unit, 1e-12) << r.edge->crv_id;
            EXPECT_EQ(err.find("undefined unit_der") != std::string::npos, r.reported) << err;
        }
    }
    // With no first and no second derivative there is no direction to give: zero.
    edge_record* still = f.keep(make_edge(54, f.A, nullptr, 1, 0, {{0.5, 0.5}, {0.5, 0.5}}));
    double u[3] = {9, 9, 9};
    const double zero[3] = {0, 0, 0};
    eval_xyz_edge(still, 0.5, nullptr, nullptr, nullptr, u);
    EXPECT_VEC3_NEAR(u, zero, 0);
}

// Under a feature whose fix 4159 is off, the unit tangent at the end keeps the sense of C''.
TEST(EvalXyzEdge, EndTangentFromTheSecondDerivativeKeptWithoutTheFix) {
    two_planes f;
    edge_record* end = f.keep(make_edge(52, f.A, nullptr, 1, 0, {{4}, {1}, {0}}));
    fid_tab table{};
    table.cr_flags_xar = static_cast<int32_t*>(xar_alloc(FIX_BIT_WORDS, sizeof(int32_t), 1));
    set_fid_mode(KEY_NO_FID, &table, K_NOT_USED);
    ASSERT_EQ(cur_fix_is_on(4159), 0);
    double u[3], d2[3];
    eval_xyz_edge(end, 1.0, nullptr, nullptr, d2, u);
    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
    xar_free(&table.cr_flags_xar);
    const double x[3] = {1, 0, 0};
    EXPECT_VEC3_NEAR(u, x, 1e-12);
}

TEST(EvalXyzEdge, PlacedByAMatrix) {
    two_planes f;
    // A quarter turn about z, then moved by (1, 2, 3).
    const double m[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 2, 3}};
    double p[3], d1[3], d2[3], u[3];
    eval_xyz_edge_trf(f.e0, m, 0.5, p, d1, d2, u);
    const double want[3] = {1, 2.5, 3}, y[3] = {0, 1, 0}, zero[3] = {0, 0, 0};
    EXPECT_VEC3_NEAR(p, want, 1e-14);
    EXPECT_VEC3_NEAR(d1, y, 1e-13);
    EXPECT_VEC3_NEAR(d2, zero, 1e-12);
    EXPECT_VEC3_NEAR(u, y, 1e-13);
}

TEST(EvalXyzEdge, BadInputIsReportedAndLeavesOutputsAlone) {
    two_planes f;
    edge_record* bare = f.keep(make_edge(55, nullptr, nullptr, 1, 0, {{0, 0}, {1, 0}}));
    edge_record* one = f.keep(make_edge(56, f.A, nullptr, 1, 0, {{0, 0}}));
    double p[3] = {9, 9, 9};
    testing::internal::CaptureStderr();
    eval_xyz_edge(nullptr, 0.5, p, nullptr, nullptr, nullptr);
    eval_xyz_edge(bare, 0.5, p, nullptr, nullptr, nullptr);
    EXPECT_EQ(eval_xyz_edge_on_geom(one, f.A, 0.5, p, nullptr, nullptr, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(eval_xyz_edge_on_geom(f.e0, nullptr, 0.5, p, nullptr, nullptr, nullptr),
              K_INVALID_INPUT);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("eval_xyz_edge"), std::string::npos);
    EXPECT_EQ(p[0], 9);
}

// The placed evaluation maps only what the edge gave: an edge that cannot be evaluated leaves
// every output as it was (rather than the matrix applied to values never set).
TEST(EvalXyzEdge, PlacedEvaluationOfABadEdgeLeavesOutputsAlone) {
    two_planes f;
    edge_record* bare = f.keep(make_edge(55, nullptr, nullptr, 1, 0, {{0, 0}, {1, 0}}));
    edge_record* one = f.keep(make_edge(56, f.A, nullptr, 1, 0, {{0, 0}}));
    const double m[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 2, 3}};
    for (const edge_record* e :
         {static_cast<const edge_record*>(nullptr), static_cast<const edge_record*>(bare),
          static_cast<const edge_record*>(one)}) {
        double p[3] = {9, 9, 9}, d1[3] = {9, 9, 9}, d2[3] = {9, 9, 9}, u[3] = {9, 9, 9};
        testing::internal::CaptureStderr();
        eval_xyz_edge_trf(e, m, 0.5, p, d1, d2, u);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("eval_xyz_edge"), std::string::npos) << err;
        const double nine[3] = {9, 9, 9};
        EXPECT_VEC3_NEAR(p, nine, 0) << (e ? e->crv_id : 0);
        EXPECT_VEC3_NEAR(d1, nine, 0);
        EXPECT_VEC3_NEAR(d2, nine, 0);
        EXPECT_VEC3_NEAR(u, nine, 0);
    }
}

TEST(EvalXyzEdge, EvaluationAllocatesNothing) {
    plane_cylinder f;
    double p[3], d1[3], d2[3], u[3];
    qb_test::alloc_window w;
    for (double t : {0.0, 0.3, 1.0}) {
        eval_xyz_edge(f.circle, t, p, d1, d2, u);
        eval_xyz_edge_on_geom(f.circle, f.C, t, p, d1, d2, u);
        eval_xyz_edge_both_sides(f.circle, t, p, u);
    }
    EXPECT_EQ(w.count(), 0);
}

} // namespace
