// The uv box a 3D radius spans around a point, by hand from the speeds.
#include <intersect/uv_box_around.h>

#include <gtest/gtest.h>

namespace {

TEST(UvBoxAroundPnt, HalfWidthsAreRadiusOverSpeed) {
    const double uv[2] = {1.0, -2.0};
    const double speeds[2] = {2.0, 0.5};
    double box[4];
    EXPECT_EQ(uv_box_around_pnt(nullptr, uv, 0.1, box, speeds), 0);
    EXPECT_DOUBLE_EQ(box[0], 0.95);
    EXPECT_DOUBLE_EQ(box[2], 1.05);
    EXPECT_DOUBLE_EQ(box[1], -2.2);
    EXPECT_DOUBLE_EQ(box[3], -1.8);
}

TEST(UvBoxAroundPnt, StillDirectionsSpanEverything) {
    const double uv[2] = {0.0, 0.0};
    double box[4];
    // A zero speed, and one of exactly 1e-9 times the radius (not above it).
    const double speeds[2] = {0.0, 1e-10};
    uv_box_around_pnt(nullptr, uv, 0.1, box, speeds);
    EXPECT_EQ(box[0], -999999999.9999999);
    EXPECT_EQ(box[2], 999999999.9999999);
    EXPECT_EQ(box[1], -999999999.9999999);
    // Just above the limit the radius over the speed holds.
    const double moving[2] = {2e-10, 1.0};
    uv_box_around_pnt(nullptr, uv, 0.1, box, moving);
    EXPECT_DOUBLE_EQ(box[2], 0.1 / 2e-10);
    EXPECT_DOUBLE_EQ(box[3], 0.1);
}

} // namespace
