// Point comparison and the closest points of two segments, against distances known by
// construction.
#include <qb/pnt_segm.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(CompareXyzPoints, DistanceWithinTolerance) {
    const double a[3] = {1, 2, 3};
    const double b[3] = {1.0006, 2.0008, 3}; // 0.001 away, each coordinate less
    EXPECT_EQ(compare_xyz_points(a, b, 0.0011), 0);
    EXPECT_EQ(compare_xyz_points(a, b, 0.0009), 1);
    EXPECT_EQ(compare_xyz_points(a, a, 0.0), 0);
    const double bad[3] = {std::nan(""), 2, 3};
    EXPECT_EQ(compare_xyz_points(a, bad, 1.0), 1);
    EXPECT_EQ(compare_xyz_points(a, nullptr, 1.0), 1);
}

struct segm_case {
    const char* what;
    double a0[3], a1[3], b0[3], b1[3];
    double q, u1, u2;
    int32_t parallel;
};

const segm_case kSegmCases[] = {
    // Skew segments: x axis and a line along y at height 2 through x = 0.25.
    {"skew", {0, 0, 0}, {4, 0, 0}, {1, -1, 2}, {1, 3, 2}, 4.0, 0.25, 0.25, 0},
    // Crossing in the plane at (1, 1).
    {"crossing", {0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}, 0.0, 0.5, 0.5, 0},
    // The lines cross beyond the first segment's end: its end (2, 0) and the second segment's
    // start (3, 0) are the closest points.
    {"beyond the ends", {0, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 5, 0}, 1.0, 1.0, 0.0, 0},
    // Parallel at distance 3 with an overlap from x = 1 to 2.
    {"parallel", {0, 0, 0}, {2, 0, 0}, {1, 3, 0}, {5, 3, 0}, 9.0, 0.5, 0.0, 1},
    // Antiparallel, no overlap: nearest ends (2, 0, 0) and (4, 0, 1).
    {"antiparallel apart", {0, 0, 0}, {2, 0, 0}, {6, 0, 1}, {4, 0, 1}, 5.0, 1.0, 1.0, 1},
    // A point against a segment: the foot of (1, 1, 0) on the x axis.
    {"point", {1, 1, 0}, {1, 1, 0}, {0, 0, 0}, {4, 0, 0}, 1.0, 0.0, 0.25, 0},
};

TEST(DistSegmSegmSqr, KnownClosestPoints) {
    for (const segm_case& c : kSegmCases) {
        SCOPED_TRACE(c.what);
        double u1 = -1, u2 = -1;
        int32_t par = -1;
        EXPECT_NEAR(dist_segm_segm_sqr(c.a0, c.a1, c.b0, c.b1, &u1, &u2, &par), c.q, 1e-12);
        EXPECT_NEAR(u1, c.u1, 1e-12);
        EXPECT_NEAR(u2, c.u2, 1e-12);
        EXPECT_EQ(par, c.parallel);
    }
}

TEST(DistSegmSegmSqr, SymmetricAndOptionalOutputs) {
    const segm_case& c = kSegmCases[0];
    double u1, u2;
    EXPECT_NEAR(dist_segm_segm_sqr(c.b0, c.b1, c.a0, c.a1, &u1, &u2, nullptr), c.q, 1e-12);
    EXPECT_NEAR(u1, c.u2, 1e-12);
    EXPECT_NEAR(u2, c.u1, 1e-12);
    EXPECT_NEAR(dist_segm_segm_sqr(c.a0, c.a1, c.b0, c.b1, nullptr, nullptr, nullptr), c.q, 1e-12);
}

} // namespace
