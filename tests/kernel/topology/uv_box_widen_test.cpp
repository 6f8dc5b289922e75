// uv boxes widened within periods and short of singular lines, singular lines in a range, period
// shifts between boxes and outlines merged with a surface's, against hand-worked boxes.
#include <topology/uv_box_widen.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/registry.h>

#include <gtest/gtest.h>

#include <cmath>

#include "geometry_test/analytic.h"

using geometry_test::identity_frame;
using geometry_test::srf_handle;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBelow = 0.9991087323186854;

void expect_box(const double* box, double a, double b, double c, double d, double tol = 1e-12) {
    EXPECT_NEAR(box[0], a, tol);
    EXPECT_NEAR(box[1], b, tol);
    EXPECT_NEAR(box[2], c, tol);
    EXPECT_NEAR(box[3], d, tol);
}

TEST(ExtendUvBoxWSing, FullCylinderKeepsItsAngleRange) {
    srf_handle cyl = geometry_test::make_cylinder(identity_frame(), 2.0, 0, 3);
    double box[4] = {0, 0, 2 * kPi, 3};
    ASSERT_EQ(extend_uv_box_w_sing(cyl.get(), box, 0.1, 0.1, 1, 1, 2.0), K_OK);
    expect_box(box, 0, -0.3, 2 * kPi, 3.3);
}

TEST(ExtendUvBoxWSing, HalfCylinderGrowsToJustBelowItsPeriod) {
    // Span pi: m = (just_below(2 pi) / pi - 1) / 2 = kBelow - 1/2 < 0.6, so f = m on both sides.
    srf_handle cyl = geometry_test::make_cylinder(identity_frame(), 2.0, 0, 3);
    double box[4] = {1, 0, 1 + kPi, 3};
    ASSERT_EQ(extend_uv_box_w_sing(cyl.get(), box, 0.6, 0.0, 1, 1, 2.0), K_OK);
    const double m = kBelow - 0.5;
    expect_box(box, 1 - m * kPi, 0, 1 + kPi + m * kPi, 3);
    EXPECT_NEAR(box[2] - box[0], kBelow * 2 * kPi, 1e-12);
}

TEST(ExtendUvBoxWSing, OneSidedByTheSignOfTheFraction) {
    srf_handle pl = geometry_test::make_plane(identity_frame());
    double box[4] = {0, 0, 1, 2};
    ASSERT_EQ(extend_uv_box_w_sing(pl.get(), box, -0.25, 0.1, 0, 0, 2.0), K_OK);
    expect_box(box, -0.5, 0, 1, 2.4);
    // Symmetric mode ignores negative fractions; tiny spans are left alone.
    double box2[4] = {0, 0, 1, 0};
    ASSERT_EQ(extend_uv_box_w_sing(pl.get(), box2, -0.25, 0.5, 1, 1, 2.0), K_OK);
    expect_box(box2, 0, 0, 1, 0);
    EXPECT_EQ(extend_uv_box_w_sing(nullptr, box2, 0.1, 0.1, 1, 1, 2.0), K_INVALID_INPUT);
}

// A stand-in for the singular-line family: one line v = -0.2 (direction 0) of tolerance 0.01.
int fake_sing_lines(const geom_record*, const double*, srf_sing_lines* out) {
    out->count = 1;
    out->param[0] = -0.2;
    out->tol[0] = 0.01;
    out->dir[0] = 0;
    return 1;
}

TEST(ExtendUvBoxWSing, StopsShortOfASingularLine) {
    ASSERT_NE(tal_bind(CALC_SING_ALL_NAME, reinterpret_cast<tal_func>(&fake_sing_lines)), 0);
    srf_handle pl = geometry_test::make_plane(identity_frame());
    double box[4] = {0, 0, 1, 2};
    // v would grow down to -1; the line at -0.2 stops it at -0.2 + 2 x 0.01.
    ASSERT_EQ(extend_uv_box_w_sing(pl.get(), box, 0.0, -0.25, 0, 0, 2.0), K_OK);
    expect_box(box, 0, -0.18, 1, 2);
    // Growing upwards passes no line.
    double up[4] = {0, 0, 1, 2};
    ASSERT_EQ(extend_uv_box_w_sing(pl.get(), up, 0.0, 0.25, 0, 0, 2.0), K_OK);
    expect_box(up, 0, 0, 1, 3);
    tal_bind(CALC_SING_ALL_NAME, tal_call_get_default());
}

TEST(SingLineInRange, DirectionAndSideTolerances) {
    srf_sing_lines s{};
    s.count = 3;
    const double params[3] = {1.0, 2.0, 5.0}, tols[3] = {0.1, 0.1, 0.1};
    const int32_t dirs[3] = {1, 0, 0};
    for (int i = 0; i < 3; ++i) {
        s.param[i] = params[i];
        s.tol[i] = tols[i];
        s.dir[i] = dirs[i];
    }
    struct row {
        double lo, hi;
        int32_t k, side, want;
    };
    const row rows[] = {
        {0.0, 3.0, 0, 1, 1},   // u lines (dir 1) fix u: the first
        {0.0, 3.0, 1, 1, 2},   // v lines: the one at 2
        {2.05, 4.0, 1, -1, 2}, // 2 lies within its tolerance below lo
        {2.05, 4.0, 1, 1, 0},  // ... but not on the other side
        {3.0, 4.95, 1, 1, 3},  // 5 within its tolerance above hi
        {3.0, 4.95, 1, -1, 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(sing_line_in_range(&s, r.lo, r.hi, r.k, r.side), r.want) << r.lo << " " << r.k;
    EXPECT_EQ(sing_line_in_range(nullptr, 0, 1, 0, 1), 0);
}

TEST(PeriodicShiftsToBox, WholePeriodsTowardsTheMiddle) {
    const double a[4] = {0, 0, 1, 1};
    const int32_t per[2] = {1, 0};
    const double periods[2] = {2 * kPi, 0};
    int32_t counts[2];
    double sh[2][2];
    // B in u [6.5, 7]: both ends one period back.
    const double b1[4] = {6.5, 0, 7, 1};
    ASSERT_EQ(periodic_shifts_to_box(a, per, periods, b1, nullptr, counts, sh), K_OK);
    EXPECT_EQ(counts[0], 1);
    EXPECT_NEAR(sh[0][0], -2 * kPi, 1e-15);
    EXPECT_NEAR(sh[1][0], -2 * kPi, 1e-15);
    EXPECT_EQ(counts[1], 1);
    EXPECT_EQ(sh[0][1], 0.0);
    // B in u [3, 4.5]: the start stays, the end goes one period back.
    const double b2[4] = {3, 0, 4.5, 1};
    ASSERT_EQ(periodic_shifts_to_box(a, per, periods, b2, nullptr, counts, sh), K_OK);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(sh[0][0], 0.0);
    EXPECT_NEAR(sh[1][0], -2 * kPi, 1e-15);
    // Through a 2D map u' = u + 4 pi: the shifts take it back too.
    const double map[6] = {1, 0, 4 * kPi, 0, 1, 0};
    ASSERT_EQ(periodic_shifts_to_box(a, per, periods, b1, map, counts, sh), K_OK);
    EXPECT_NEAR(sh[0][0], -6 * kPi, 1e-12);
    const double bad[2] = {0, 0};
    EXPECT_EQ(periodic_shifts_to_box(a, per, bad, b1, nullptr, counts, sh), K_INVALID_INPUT);
}

TEST(UpdateOutlineWithSrf, OwnOutlinePlacedBoxAndPlaneOutline) {
    srf_handle cyl = geometry_test::make_cylinder(identity_frame(), 1.0, 0, 2);
    const double own[6] = {-1, -1, 0, 1, 1, 2};
    std::memcpy(cyl->outline, own, sizeof own);
    double out[6] = {0, 0, 5, 0.5, 0.5, 6};
    ASSERT_EQ(update_outline_with_srf(cyl.get(), nullptr, 0, out), K_OK);
    expect_box(out, -1, -1, 0, 1);
    EXPECT_EQ(out[4], 1);
    EXPECT_EQ(out[5], 6);
    // Placed 10 along x: the box moves with it; flag 1 replaces the outline.
    const double shift[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {10, 0, 0}};
    ASSERT_EQ(update_outline_with_srf(cyl.get(), shift, 1, out), K_OK);
    expect_box(out, 9, -1, 0, 11);
    // A plane's outline is recomputed under the placement: [0, 1]^2 at z = 0 moved by 10.
    srf_handle pl = geometry_test::make_plane(identity_frame(), 0, 0, 1, 1);
    ASSERT_EQ(update_outline_with_srf(pl.get(), shift, 1, out), K_OK);
    expect_box(out, 10, 0, 0, 11, 1e-9);
    EXPECT_NEAR(out[4], 1, 1e-9);
    EXPECT_NEAR(out[5], 0, 1e-9);
    EXPECT_EQ(update_outline_with_srf(nullptr, shift, 1, out), K_INVALID_INPUT);
}

} // namespace
