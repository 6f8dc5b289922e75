// Corner points and twists of four-sided patches bounded by straight lines, against the
// bilinear patch through the same corners.
#include <topology/coons_corners.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <sectools/sec_entity.h>

#include <gtest/gtest.h>

namespace {

sec_line make_line(const double a[3], const double b[3]) {
    sec_line l{};
    l.type = 2; // line
    l.flip = 1;
    for (int k = 0; k < 3; ++k) {
        l.end1[k] = a[k];
        l.end2[k] = b[k];
    }
    return l;
}

struct line_patch {
    sec_line dn, up, le, ri;
    prim_coons c{};
    line_patch(const double p00[3], const double p10[3], const double p01[3], const double p11[3])
        : dn(make_line(p00, p10)), up(make_line(p01, p11)), le(make_line(p00, p01)),
          ri(make_line(p10, p11)) {
        c.p_dn_ent = reinterpret_cast<sec_entity*>(&dn);
        c.p_up_ent = reinterpret_cast<sec_entity*>(&up);
        c.p_le_ent = reinterpret_cast<sec_entity*>(&le);
        c.p_ri_ent = reinterpret_cast<sec_entity*>(&ri);
    }
};

TEST(CoonsCorners, ParallelogramHasNoTwist) {
    const double p00[3] = {1, 2, 3}, u[3] = {2, 0, 1}, v[3] = {-1, 3, 0.5};
    double p10[3], p01[3], p11[3];
    for (int k = 0; k < 3; ++k) {
        p10[k] = p00[k] + u[k];
        p01[k] = p00[k] + v[k];
        p11[k] = p00[k] + u[k] + v[k];
    }
    line_patch p(p00, p10, p01, p11);
    ASSERT_EQ(coons_patch_data(&p.c), 0);
    const double* expect[2][2] = {{p00, p01}, {p10, p11}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(p.c.point_matrix[i][j][k], expect[i][j][k], 1e-14);
                EXPECT_NEAR(p.c.uvder_matrix[i][j][k], 0.0, 1e-14);
            }
}

TEST(CoonsCorners, SkewQuadTwistIsTheBilinearOne) {
    const double p00[3] = {0, 0, 0}, p10[3] = {2, 0, 1}, p01[3] = {0, 3, -1}, p11[3] = {4, 5, 2};
    line_patch p(p00, p10, p01, p11);
    ASSERT_EQ(coons_patch_data(&p.c), 0);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(p.c.uvder_matrix[i][j][k], p11[k] - p10[k] - p01[k] + p00[k], 1e-13)
                    << i << j << k;
    EXPECT_EQ(p.c.point_matrix[1][0][0], 2.0);
    EXPECT_EQ(p.c.point_matrix[1][1][1], 5.0);
    EXPECT_EQ(p.c.point_matrix[0][1][2], -1.0);
}

TEST(CoonsCorners, OneCurveFillsItsOwnEntries) {
    const double p00[3] = {0, 0, 0}, p10[3] = {2, 0, 0}, p01[3] = {0, 3, 0}, p11[3] = {2, 3, 0};
    line_patch p(p00, p10, p01, p11);
    sec_entity* const curves[4] = {p.c.p_dn_ent, p.c.p_le_ent, p.c.p_up_ent, p.c.p_ri_ent};
    double corners[4][3] = {};
    double ders[2][2][2][3] = {};
    // Curve (1, 0) is the v = 1 boundary: its end at 1 is the corner u = 1, v = 1 (slot 3).
    ASSERT_EQ(coons_corner_data(curves, 1, 0, corners, ders), 0);
    EXPECT_EQ(corners[3][0], 2.0);
    EXPECT_EQ(corners[3][1], 3.0);
    EXPECT_EQ(corners[2][0], 0.0);
    EXPECT_EQ(ders[1][0][0][0], 2.0);
    EXPECT_EQ(ders[1][0][1][0], 2.0);
    EXPECT_EQ(ders[0][0][0][0], 0.0);
    EXPECT_EQ(coons_corner_data(curves, 2, 0, corners, ders), K_INVALID_INPUT);
}

TEST(CoonsCorners, MissingCurveIsRefused) {
    const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0};
    line_patch p(o, x, o, x);
    p.c.p_ri_ent = nullptr;
    p.c.point_matrix[0][0][0] = 7;
    EXPECT_EQ(coons_patch_data(&p.c), K_INVALID_INPUT);
    EXPECT_EQ(p.c.point_matrix[0][0][0], 7.0);
    EXPECT_EQ(coons_patch_data(nullptr), K_INVALID_INPUT);
}

} // namespace
