// Degenerate primitives and the repair of a drifted local system, on primitives built by hand;
// expected systems are computed by hand beside each case.
#include <geometry/srf_prim_checks.h>

#include <geometry/srf_prim.h>
#include <store/geom_records.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct placed_srf {
    srf_prim prim{};
    geom_record srf{};
    explicit placed_srf(int32_t type) {
        srf.db_type = DB_TYPE_GEOM;
        srf.geom_type = type;
        srf.srf_prim_ptr = &prim;
    }
    void identity() {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                prim.plane.local_sys[i][j] = i == j ? 1.0 : 0.0;
    }
};

TEST(SrfPrimDegenerate, CylinderRadiusAgainstHalfTheTolerance) {
    placed_srf c(CYLINDER);
    c.prim.cylinder.radius = 0.004;
    EXPECT_EQ(srf_prim_is_degenerate(nullptr, &c.srf, 0.01), 1);
    c.prim.cylinder.radius = 0.006;
    EXPECT_EQ(srf_prim_is_degenerate(nullptr, &c.srf, 0.01), 0);
    c.prim.cylinder.radius = 0.005; // not below
    EXPECT_EQ(srf_prim_is_degenerate(nullptr, &c.srf, 0.01), 0);
}

TEST(SrfPrimDegenerate, ConeRadiusAtBothEndsOfItsHeight) {
    placed_srf c(CONE);
    c.prim.cone.half_angle = std::atan(0.5); // radius = height / 2
    c.srf.envlp[0][1] = 0.002;               // radius 0.001
    c.srf.envlp[1][1] = 0.008;               // radius 0.004
    EXPECT_EQ(srf_prim_is_degenerate(nullptr, &c.srf, 0.01), 1);
    c.srf.envlp[1][1] = 0.012; // radius 0.006 at the top
    EXPECT_EQ(srf_prim_is_degenerate(nullptr, &c.srf, 0.01), 0);
    c.srf.envlp[0][1] = -0.008; // below the apex: radius 0.004
    c.srf.envlp[1][1] = 0.002;
    EXPECT_EQ(srf_prim_is_degenerate(nullptr, &c.srf, 0.01), 1);
}

TEST(SrfPrimDegenerate, OtherTypesAndMissingRecords) {
    placed_srf p(PLANE);
    EXPECT_EQ(srf_prim_is_degenerate(nullptr, &p.srf, 1.0), 0);
    EXPECT_EQ(srf_prim_is_degenerate(nullptr, nullptr, 1.0), 0);
    p.srf.geom_type = CYLINDER;
    p.srf.srf_prim_ptr = nullptr;
    EXPECT_EQ(srf_prim_is_degenerate(nullptr, &p.srf, 1.0), 0);
}

TEST(SrfLocSys, AnOrthonormalSystemIsLeftAlone) {
    placed_srf p(PLANE);
    p.identity();
    p.prim.plane.local_sys[3][0] = 7.0;
    EXPECT_EQ(fix_srf_loc_sys(&p.srf), 0);
    EXPECT_EQ(p.prim.plane.local_sys[0][0], 1.0);
    EXPECT_EQ(p.prim.plane.local_sys[3][0], 7.0);
}

TEST(SrfLocSys, AxesSlightlyTooLongAreRepaired) {
    placed_srf c(CYLINDER);
    c.identity();
    for (int i = 0; i < 3; ++i)
        c.prim.cylinder.local_sys[i][i] = 1.0 + 2e-13; // squared length 1 + 4e-13
    c.prim.cylinder.local_sys[3][2] = -3.0;
    EXPECT_EQ(fix_srf_loc_sys(&c.srf), SRF_LOC_SYS_FIXED);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(c.prim.cylinder.local_sys[i][j], i == j ? 1.0 : 0.0, 1e-15);
    EXPECT_EQ(c.prim.cylinder.local_sys[3][2], -3.0); // the origin stays
    EXPECT_EQ(fix_srf_loc_sys(&c.srf), 0);
}

TEST(SrfLocSys, ASkewedSystemIsRebuiltFromItsThirdAxis) {
    // Z = (0, 0, 2), X = (1, 1, 0), Y = (0, 1, 0): Z -> (0, 0, 1), X -> (1, 1, 0) / sqrt 2,
    // Y = Z x X = (-1, 1, 0) / sqrt 2.
    placed_srf t(TAB_CYL);
    auto& m = t.prim.tab_cyl.local_sys;
    m[0][0] = 1.0, m[1][0] = 1.0, m[2][0] = 0.0;
    m[0][1] = 0.0, m[1][1] = 1.0, m[2][1] = 0.0;
    m[0][2] = 0.0, m[1][2] = 0.0, m[2][2] = 2.0;
    EXPECT_EQ(fix_srf_loc_sys(&t.srf), SRF_LOC_SYS_FIXED);
    const double h = 1.0 / std::sqrt(2.0);
    const double expected[3][3] = {{h, -h, 0.0}, {h, h, 0.0}, {0.0, 0.0, 1.0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m[i][j], expected[i][j], 1e-15) << i << "," << j;
}

TEST(SrfLocSys, NoSystemOrNoRepairPossible) {
    placed_srf c(COONS);
    EXPECT_EQ(fix_srf_loc_sys(&c.srf), 0);
    EXPECT_EQ(fix_srf_loc_sys(nullptr), 0);
    placed_srf z(PLANE);
    z.identity();
    z.prim.plane.local_sys[2][2] = 0.0; // no third axis
    EXPECT_EQ(fix_srf_loc_sys(&z.srf), 0);
    EXPECT_EQ(z.prim.plane.local_sys[0][0], 1.0);
}

} // namespace
