#include <qb/vec.h>

#include <gtest/gtest.h>
#include <math_expect.h>

#include <climits>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(VecArithmetic, CrossDotVolAgainstHandValues) {
    const double a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, c[3] = {7, 8, 10};
    double r[3];
    cross(a, b, r);
    const double axb[3] = {-3, 6, -3};
    EXPECT_VEC3_NEAR(r, axb, 0);
    EXPECT_EQ(dot(a, b), 32.0);
    // det [a; b; c] = 1(50-48) - 2(40-42) + 3(32-35) = -3
    EXPECT_DOUBLE_EQ(vol(a, b, c), -3.0);
    // The output may be an input.
    double x[3] = {1, 0, 0};
    const double y[3] = {0, 1, 0};
    cross(x, y, x);
    const double z[3] = {0, 0, 1};
    EXPECT_VEC3_NEAR(x, z, 0);
    lincom(2.0, a, -1.0, b, r);
    const double l[3] = {-2, -1, 0};
    EXPECT_VEC3_NEAR(r, l, 0);
    EXPECT_DOUBLE_EQ(dist(a, b), std::sqrt(27.0));
    EXPECT_DOUBLE_EQ(dist_sqr(a, b), 27.0);
    const double p2[2] = {0, 0}, q2[2] = {3, 4};
    EXPECT_DOUBLE_EQ(dist2d(p2, q2), 5.0);
}

TEST(VecArithmetic, CopiesTreatANullSourceAsZeros) {
    double v[3] = {1, 2, 3};
    copy_vector(nullptr, v);
    const double zero[3] = {0, 0, 0};
    EXPECT_VEC3_NEAR(v, zero, 0);
    double w[5] = {1, 1, 1, 1, 1};
    copy_vector_n(nullptr, w, 4);
    EXPECT_EQ(w[3], 0.0);
    EXPECT_EQ(w[4], 1.0); // only n written
}

TEST(VecNormalize, ZeroVectorAnswersThreeAndUnitOtherwise) {
    const double zero[3] = {0, 0, 0};
    double out[3] = {9, 9, 9};
    EXPECT_EQ(normalize_vector(zero, out), VEC_ZERO_LENGTH);
    EXPECT_VEC3_NEAR(out, zero, 0);
    const double v[3] = {3, 0, 4};
    EXPECT_EQ(normalize_vector(v, out), VEC_OK);
    const double u[3] = {0.6, 0, 0.8};
    EXPECT_VEC3_NEAR(out, u, 1e-15);
}

TEST(VecNormalize, NormalVectorIsAUnitPerpendicular) {
    const double inputs[][3] = {{0, 0, 1}, {1, 0, 0},     {0, 1, 0},
                                {1, 2, 3}, {-5, 1e-3, 2}, {1e-8, 0, 0}};
    for (const auto& in : inputs) {
        double n[3];
        ASSERT_EQ(normal_vector(in, n), VEC_OK);
        EXPECT_NEAR(vector_length(n), 1.0, 1e-15);
        EXPECT_NEAR(dot(n, in) / vector_length(in), 0.0, 1e-15);
    }
    const double zero[3] = {0, 0, 0};
    double n[3];
    EXPECT_EQ(normal_vector(zero, n), VEC_ZERO_LENGTH);
}

TEST(VecDirections, ParallelAndNormalTestsByAngle) {
    // b is a turned by `angle` about z, scaled by `len`.
    struct Case {
        double angle, len;
        int par, almost, nor;
    };
    const Case cases[] = {
        {0.0, 2.0, 1, 1, 0},
        {1e-10, 1.0, 1, 1, 0},
        {kPi, 0.5, -1, -1, 0},
        {kPi - 1e-10, 1.0, -1, -1, 0},
        {1e-6, 1.0, 0, 1, 0},
        {-1e-6, 1.0, 0, 1, 0},
        {1e-3, 1.0, 0, 0, 0},
        {kPi / 2, 3.0, 0, 0, 1},
        {kPi / 2 + 1e-10, 1.0, 0, 0, 1},
        {kPi / 2 + 1e-6, 1.0, 0, 0, 0},
    };
    const double a[3] = {1, 0, 0};
    for (const Case& c : cases) {
        const double b[3] = {c.len * std::cos(c.angle), c.len * std::sin(c.angle), 0};
        EXPECT_EQ(isvecpar(a, b), c.par) << c.angle;
        EXPECT_EQ(is_vec_almost_par(a, b), c.almost) << c.angle;
        EXPECT_EQ(isvecnor(a, b), c.nor) << c.angle;
    }
}

TEST(VecDirections, ZeroVectorsAreNeitherAndANullSecondVectorIsTheZAxis) {
    const double zero[3] = {0, 0, 0}, x[3] = {1, 0, 0}, z[3] = {0, 0, -2};
    EXPECT_EQ(isvecpar(zero, x), 0);
    EXPECT_EQ(isvecnor(zero, x), 0);
    EXPECT_EQ(is_vec_eps_par(zero, x, 0.5), 0);
    EXPECT_EQ(isvecpar(z, nullptr), -1);
    EXPECT_EQ(isvecpar(x, nullptr), 0);
}

TEST(VecDirections, EpsilonTestsUseTheCallersCosineAndAngle) {
    const double a[3] = {1, 0, 0};
    const double cos20 = 0.939692621;
    struct Case {
        double deg;
        int par20, nor_0014;
    };
    const Case cases[] = {
        {19.9, 1, 0}, {20.1, 0, 0}, {180 - 19.9, -1, 0}, {90.07, 0, 1}, {90.09, 0, 0}};
    for (const Case& c : cases) {
        double t = c.deg * kPi / 180;
        const double b[3] = {std::cos(t), std::sin(t), 0};
        EXPECT_EQ(is_vec_eps_par(a, b, cos20), c.par20) << c.deg;
        EXPECT_EQ(is_vec_eps_nor(a, b, 0.0014), c.nor_0014) << c.deg; // 0.0014 rad = 0.0802 deg
    }
}

TEST(VecDirections, BetweenTwoVectorsSweepsCounterClockwiseAboutTheNormal) {
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
    const double d45[3] = {1, 1, 5}, d225[3] = {-1, -1, 0}, dx[3] = {2, 0, 0};
    EXPECT_EQ(between_2_vect(x, y, up, d45), 1);
    EXPECT_EQ(between_2_vect(x, y, up, d225), 0);
    EXPECT_EQ(between_2_vect(x, y, down, d45), 0); // the long way round
    EXPECT_EQ(between_2_vect(x, y, down, d225), 1);
    EXPECT_EQ(between_2_vect(x, y, up, dx), 0); // on a bounding direction: not strictly inside
}

TEST(VecProjections, OntoPlanesAndLines) {
    const double v[3] = {3, 4, 12}, n[3] = {0, 0, 2};
    double out[3];
    project_onto_plane(v, n, out);
    const double flat[3] = {3, 4, 0};
    EXPECT_VEC3_NEAR(out, flat, 1e-15);
    ASSERT_EQ(rotate_onto_plane(v, n, out), VEC_OK);
    const double kept[3] = {3.0 * 13 / 5, 4.0 * 13 / 5, 0}; // |v| = 13 kept
    EXPECT_VEC3_NEAR(out, kept, 1e-14);
    const double along[3] = {0, 0, 5};
    EXPECT_EQ(rotate_onto_plane(along, n, out), VEC_ZERO_LENGTH);

    const double p[3] = {1, 1, 7}, o[3] = {0, 0, 2};
    project_pnt_on_plane(p, o, n, out);
    const double foot[3] = {1, 1, 2};
    EXPECT_VEC3_NEAR(out, foot, 1e-15);

    const double lp[3] = {0, 0, 0}, ld[3] = {2, 2, 0}, q[3] = {2, 0, 3};
    ASSERT_EQ(proj_point_line(q, lp, ld, out), VEC_OK);
    const double lf[3] = {1, 1, 0};
    EXPECT_VEC3_NEAR(out, lf, 1e-15);
    const double zero[3] = {0, 0, 0};
    EXPECT_EQ(proj_point_line(q, lp, zero, out), VEC_ZERO_LENGTH);
}

TEST(VecAngles, KdmAcosClampsItsArgument) {
    EXPECT_EQ(kdm_acos(1.0000001), 0.0);
    EXPECT_DOUBLE_EQ(kdm_acos(-1.5), kPi);
    EXPECT_DOUBLE_EQ(kdm_acos(0.5), std::acos(0.5));
}

TEST(VecAngles, AdjustAngleBringsWithinHalfATurnNearPlusMinusPi) {
    struct Case {
        double ref, in, out;
    };
    const Case cases[] = {
        {0.0, kPi + 1e-9, -kPi + 1e-9},
        {0.0, -kPi - 1e-9, kPi - 1e-9},
        {0.0, 3 * kPi, -kPi},
        {0.0, -kPi, -kPi},
        {kPi, -kPi + 0.1, kPi + 0.1},
        {kPi, 0.5, 0.5},
        {-kPi, kPi - 0.1, -kPi - 0.1},
        {10.0, 0.0, 4 * kPi},
        {0.0, 1e6, 1e6 - 159155 * 2 * kPi},
    };
    for (const Case& c : cases) {
        double a = c.in;
        adjust_angle(c.ref, &a);
        EXPECT_NEAR(a, c.out, 1e-9) << c.ref << " " << c.in;
        EXPECT_GE(a, c.ref - kPi);
        EXPECT_LT(a, c.ref + kPi);
    }
}

TEST(VecAngles, AdjustModPeriodUsesAHalfOpenWindowAndRefusesABadPeriod) {
    double v = 1.0;
    adjust_mod_period(0.5, &v, 1.0);
    EXPECT_EQ(v, 0.0); // [0, 1): the upper end belongs to the next period
    v = 1e6 + 0.25;
    adjust_mod_period(0.5, &v, 1.0);
    EXPECT_NEAR(v, 0.25, 1e-9);
    v = 7.0;
    adjust_mod_period(0.0, &v, 0.0);
    EXPECT_EQ(v, 7.0);
    adjust_mod_period(0.0, &v, -2.0);
    EXPECT_EQ(v, 7.0);
}

// The frame with axes x' = (0, 1, 0), y' = (-1, 0, 0), z' = (0, 0, 1) and origin (1, 2, 3),
// written in the layout m[i][j] = component i of axis j.
const double kTurn[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 2, 3}};

TEST(VecFrames, PointsAndVectorsThroughAHandBuiltFrame) {
    const double p[3] = {1, 0, 0}, q[3] = {2, 5, -1};
    double out[3];
    trfxpnt(kTurn, p, out);
    const double p_world[3] = {1, 3, 3};
    EXPECT_VEC3_NEAR(out, p_world, 0);
    trfxpnt(kTurn, q, out); // 1 + 2 x' + 5 y' - z': (1 - 5, 2 + 2, 3 - 1)
    const double q_world[3] = {-4, 4, 2};
    EXPECT_VEC3_NEAR(out, q_world, 0);
    matrix_x_vector(kTurn, q, out);
    const double q_dir[3] = {-5, 2, -1};
    EXPECT_VEC3_NEAR(out, q_dir, 0);
    trfxpntcs(kTurn, q, out);
    EXPECT_VEC3_NEAR(out, q_dir, 0);
    trfxpnt(nullptr, q, out);
    EXPECT_VEC3_NEAR(out, q, 0);
}

TEST(VecFrames, GetAndPutVectorsReadColumnsAndSkipNullSlots) {
    double x[3], y[3], z[3], o[3];
    get_vectors(kTurn, x, y, z, o);
    const double ex[3] = {0, 1, 0}, ey[3] = {-1, 0, 0}, ez[3] = {0, 0, 1}, eo[3] = {1, 2, 3};
    EXPECT_VEC3_NEAR(x, ex, 0);
    EXPECT_VEC3_NEAR(y, ey, 0);
    EXPECT_VEC3_NEAR(z, ez, 0);
    EXPECT_VEC3_NEAR(o, eo, 0);

    double m[4][3];
    copy_matrix(kTurn, m);
    const double nz[3] = {0, 0, -1};
    put_vectors(m, nullptr, nullptr, nz, nullptr);
    get_vectors(m, x, y, z, o);
    EXPECT_VEC3_NEAR(x, ex, 0);
    EXPECT_VEC3_NEAR(z, nz, 0);
    EXPECT_VEC3_NEAR(o, eo, 0);

    copy_matrix(nullptr, m);
    const double id[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_VEC3_NEAR(m[i], id[i], 0);

    const double scaled[4][3] = {{2, 0, 0}, {0, 0, -3}, {0, 4, 0}, {5, 6, 7}};
    unpack_sys(scaled, x, y, z, o);
    const double ux[3] = {1, 0, 0}, uy[3] = {0, 0, 1}, uz[3] = {0, -1, 0}, uo[3] = {5, 6, 7};
    EXPECT_VEC3_NEAR(x, ux, 0);
    EXPECT_VEC3_NEAR(y, uy, 0);
    EXPECT_VEC3_NEAR(z, uz, 0);
    EXPECT_VEC3_NEAR(o, uo, 0);
}

// A general frame: rotated, non-uniformly scaled and sheared.
const double kGeneral[4][3] = {{0.9, -0.3, 0.2}, {0.4, 1.7, -0.5}, {-0.1, 0.6, 2.3}, {4, -5, 6}};

TEST(VecFrames, CompositionIsFirstAppliedToSecond) {
    const double p[3] = {0.3, -1.2, 2.5};
    double ab[4][3], step[3], direct[3];
    trfxtrf(kTurn, kGeneral, ab);
    trfxpnt(kGeneral, p, step);
    trfxpnt(kTurn, step, step);
    trfxpnt(ab, p, direct);
    EXPECT_VEC3_NEAR(direct, step, 1e-13);
    // A null factor is the identity; the output may be a factor.
    double m[4][3];
    trfxtrf(nullptr, kGeneral, m);
    for (int i = 0; i < 4; ++i)
        EXPECT_VEC3_NEAR(m[i], kGeneral[i], 0);
    copy_matrix(kGeneral, m);
    trfxtrf(kTurn, m, m);
    for (int i = 0; i < 4; ++i)
        EXPECT_VEC3_NEAR(m[i], ab[i], 1e-15);
}

TEST(VecFrames, InverseComposedWithTheFrameIsTheIdentity) {
    for (const auto* f : {kTurn, kGeneral}) {
        double inv[4][3], id[4][3];
        ASSERT_EQ(invtranf(f, inv), VEC_OK);
        const double e[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
        trfxtrf(f, inv, id);
        for (int i = 0; i < 4; ++i)
            EXPECT_VEC3_NEAR(id[i], e[i], 1e-14);
        trfxtrf(inv, f, id);
        for (int i = 0; i < 4; ++i)
            EXPECT_VEC3_NEAR(id[i], e[i], 1e-14);
    }
    // The inverse of the quarter turn, by hand: world (1, 3, 3) is local (1, 0, 0).
    double inv[4][3], p[3];
    invtranf(kTurn, inv);
    const double w[3] = {1, 3, 3}, l[3] = {1, 0, 0};
    trfxpnt(inv, w, p);
    EXPECT_VEC3_NEAR(p, l, 1e-15);
    const double flat[4][3] = {{1, 0, 1}, {0, 1, 1}, {0, 0, 0}, {1, 1, 1}};
    EXPECT_EQ(invtranf(flat, inv), VEC_BAD_DATA);
}

TEST(VecFrames, TwoDimensionalMaps) {
    const double map[6] = {0, -2, 1, 3, 0, -1}; // u' = -2v + 1, v' = 3u - 1
    const double uv[2] = {2, 5};
    double out[2];
    trfxpnt2(map, uv, out);
    const double e[2] = {-9, 5};
    EXPECT_VEC2_NEAR(out, e, 0);
    const double m[2][2] = {{1, 2}, {3, 4}};
    matrix_x_vector2(m, uv, out);
    const double mv[2] = {12, 26};
    EXPECT_VEC2_NEAR(out, mv, 0);
}

TEST(VecMatrix4, RowsAreTheImagesOfTheAxesAndAgreeWithTheFrame) {
    double m4[4][4];
    matrix_to_matrix4(kTurn, m4);
    const double row0[4] = {0, 1, 0, 0}, row3[4] = {1, 2, 3, 1};
    EXPECT_TRUE(qbtest::vec_near(m4[0], row0, 4, 0));
    EXPECT_TRUE(qbtest::vec_near(m4[3], row3, 4, 0));

    matrix_to_matrix4(kGeneral, m4);
    const double p[3] = {0.3, -1.2, 2.5};
    double a[3], b[3];
    point_x_matrix4(p, m4, a);
    trfxpnt(kGeneral, p, b);
    EXPECT_VEC3_NEAR(a, b, 1e-14);
    direction_x_matrix4(p, m4, a);
    matrix_x_vector(kGeneral, p, b);
    EXPECT_VEC3_NEAR(a, b, 1e-14);
    double back[4][3];
    matrix4_to_matrix(m4, back);
    for (int i = 0; i < 4; ++i)
        EXPECT_VEC3_NEAR(back[i], kGeneral[i], 0);
    point_x_matrix4(p, nullptr, a);
    EXPECT_VEC3_NEAR(a, p, 0);
}

TEST(VecMatrix4, ProductAppliesTheFirstMatrixFirstAndScaleIsUniform) {
    double a4[4][4], b4[4][4], ab[4][4];
    matrix_to_matrix4(kGeneral, a4);
    matrix_to_matrix4(kTurn, b4);
    matrix4_x_matrix4(a4, b4, ab);
    const double p[3] = {1.5, 0.25, -2};
    double direct[3], step[3];
    point_x_matrix4(p, ab, direct);
    trfxpnt(kGeneral, p, step);
    trfxpnt(kTurn, step, step);
    EXPECT_VEC3_NEAR(direct, step, 1e-13);

    double s2[4][3];
    copy_matrix(kTurn, s2);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            s2[i][j] *= 2.5;
    matrix_to_matrix4(s2, a4);
    EXPECT_NEAR(get_matrix4_scale(a4), 2.5, 1e-15);
}

TEST(VecCompare, TheThreeFormsOfTheToleranceComparison) {
    struct Case {
        double a, b, eps, zero;
        int first, second;
    };
    const Case cases[] = {
        {1.0, 1.0 + 1e-10, 1e-9, 1e-14, 1, 1}, // relatively equal
        {1.0, 1.0 + 1e-8, 1e-9, 1e-14, 0, 0},  // relatively different
        {5e-15, -5e-15, 1e-9, 1e-14, 1, 1},    // both zero; the gap 1e-14 is within the floor
        {9e-15, -9e-15, 1e-9, 1e-14, 1, 0},    // both zero, but 1.8e-14 apart
        {0.0, 2e-14, 1e-9, 1e-14, 0, 0},       // zero against a value beyond the threshold
        {1e-20, 3e-20, 1e-9, 1e-14, 1, 1},     {NAN, NAN, 1e-9, 1e-14, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(float_equal_eps_zero_eps(c.a, c.b, c.eps, c.zero), c.first) << c.a << " " << c.b;
        EXPECT_EQ(float_equal_eps_zero_eps_2(c.a, c.b, c.eps, c.zero), c.second)
            << c.a << " " << c.b;
    }
    // The scaled form measures at the caller's scale: 1e-9 relative to a vector of size 1000.
    EXPECT_EQ(float_equal_eps_zero_eps_mod(0.001, 0.0010005, 1000.0, 1e-9, 1e-14), 1);
    EXPECT_EQ(float_equal_eps_zero_eps_mod(0.001, 0.0010005, 1.0, 1e-9, 1e-14), 0);
    EXPECT_EQ(float_equal_eps_zero_eps_mod(0.0, 5e-15, 0.0, 1e-9, 1e-14), 1);
}

TEST(VecPower, IntegerPowers) {
    EXPECT_EQ(ipower(2.0, 10), 1024.0);
    EXPECT_EQ(ipower(2.0, -2), 0.25);
    EXPECT_EQ(ipower(-3.0, 3), -27.0);
    EXPECT_EQ(ipower(7.5, 0), 1.0);
    EXPECT_EQ(ipower(10.0, INT_MIN), 0.0);
    EXPECT_DOUBLE_EQ(ipower(1.1, 7), std::pow(1.1, 7));
}

TEST(VecBadInput, NullArgumentsAreReportedNotFollowed) {
    double out[3] = {7, 7, 7};
    const double v[3] = {1, 2, 3};
    cross(v, nullptr, out);
    const double zero[3] = {0, 0, 0};
    EXPECT_VEC3_NEAR(out, zero, 0);
    EXPECT_EQ(dot(nullptr, v), 0.0);
    EXPECT_EQ(normalize_vector(nullptr, out), VEC_BAD_DATA);
    EXPECT_EQ(isvecpar(nullptr, v), 0);
    double inv[4][3];
    EXPECT_EQ(invtranf(nullptr, inv), VEC_BAD_DATA);
    adjust_angle(0.0, nullptr);
}

} // namespace

TEST(VecCompare, EqualVectorsReportsADifferenceAbove1e9) {
    const double a[3] = {1.0, -2.0, 3.0};
    struct {
        double b[3];
        int differs;
    } const cases[] = {
        {{1.0, -2.0, 3.0}, 0},        {{1.0 + 9e-10, -2.0 - 9e-10, 3.0}, 0},
        {{1.0, -2.0, 3.0 + 2e-9}, 1}, {{1.0 - 1e-6, -2.0, 3.0}, 1},
        {{NAN, -2.0, 3.0}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(equal_vectors(a, c.b), c.differs) << c.b[0] << " " << c.b[1] << " " << c.b[2];
    EXPECT_EQ(equal_vectors(a, nullptr), 1);
}
