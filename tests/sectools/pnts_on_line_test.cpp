// Points on a line within a tolerance: distances from lines in general position known by hand.
#include <sectools/pnts_on_line.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PntsOnLineTol, DistanceFromTheLineDecides) {
    // The line through (1, 1, 0) along (0.6, 0.8, 0); (0, 0, 1) is normal to it.
    const double o[3] = {1, 1, 0}, d[3] = {0.6, 0.8, 0};
    struct row {
        double off; // distance of the middle point from the line
        double tol;
        int want;
    };
    const row rows[] = {
        {0.0, 1e-9, 1},
        {0.01, 0.0101, 1},
        {0.01, 0.0099, 0},
        {-0.5, 0.49, 0},
    };
    for (const row& r : rows) {
        // Far along the line in both senses, and one point off it along (-0.8, 0.6, 0) and z.
        const double pts[3][3] = {{1 + 60, 1 + 80, 0},
                                  {1 - 0.8 * r.off * std::sqrt(0.5) - 6,
                                   1 + 0.6 * r.off * std::sqrt(0.5) - 8, r.off * std::sqrt(0.5)},
                                  {1 - 0.3, 1 - 0.4, 0}};
        EXPECT_EQ(pnts_on_line_tol(3, pts, r.tol, o, d), r.want) << r.off << " " << r.tol;
    }
}

TEST(PntsOnLineTol, EmptyAndBadInput) {
    const double o[3] = {0, 0, 0}, d[3] = {1, 0, 0};
    const double pts[1][3] = {{5, 0, 0}};
    EXPECT_EQ(pnts_on_line_tol(0, nullptr, 0.1, o, d), 1);
    EXPECT_EQ(pnts_on_line_tol(1, nullptr, 0.1, o, d), 0);
    EXPECT_EQ(pnts_on_line_tol(-1, pts, 0.1, o, d), 0);
    EXPECT_EQ(pnts_on_line_tol(1, pts, NAN, o, d), 0);
    EXPECT_EQ(pnts_on_line_tol(1, pts, 0.1, nullptr, d), 0);
    const double nan_pt[1][3] = {{NAN, 0, 0}};
    EXPECT_EQ(pnts_on_line_tol(1, nan_pt, 0.1, o, d), 0);
    EXPECT_EQ(pnts_on_line_tol(1, pts, 0.1, o, d), 1);
}

} // namespace
