// Singular lines as the curvature services read them: the bound search (unbound: none; more
// lines than the record holds: the first four) and whether the normal stays the same along a
// line: at a sphere's pole it does (the normal is the axis), along a cone's apex line it turns
// with the ruling, and along an ordinary iso-line of a cylinder it turns with u.
#include <topology/srf_sing_lines.h>

#include <qb/registry.h>
#include <store/geom_records.h>

#include <gtest/gtest.h>

#include "geometry_test/analytic.h"

namespace {

using namespace geometry_test;

constexpr double kPi = 3.14159265358979323846;

int five_lines(const geom_record*, const double* box, srf_sing_lines* out) {
    // Writes what fits and answers how many it found.
    for (int i = 0; i < SRF_SING_LINES_MAX; ++i) {
        out->param[i] = box != nullptr ? box[0] + i : i;
        out->tol[i] = 1e-6;
        out->dir[i] = i % 2;
    }
    return 5;
}

TEST(CalcSingBound, UnboundFindsNoneAndExtraLinesAreCut) {
    srf_handle cone = make_cone(identity_frame(), 0.4);
    srf_sing_lines lines;
    lines.count = 9;
    EXPECT_EQ(calc_sing_bound(cone.get(), nullptr, &lines), 0);
    EXPECT_EQ(lines.count, 0);
    tal_bind(CALC_SING_NAME, reinterpret_cast<tal_func>(&five_lines));
    const double box[4] = {10, 0, 20, 1};
    EXPECT_EQ(calc_sing_bound(cone.get(), box, &lines), SRF_SING_LINES_MAX);
    EXPECT_EQ(lines.count, SRF_SING_LINES_MAX);
    EXPECT_EQ(lines.param[3], 13.0);
    EXPECT_EQ(lines.dir[1], 1);
    EXPECT_EQ(calc_sing_bound(nullptr, box, &lines), 0);
    EXPECT_EQ(calc_sing_bound(cone.get(), box, nullptr), 0);
    tal_bind(CALC_SING_NAME, tal_call_get_default());
}

TEST(IsolineNormalIsConst, PoleApexAndOrdinaryLine) {
    srf_handle sphere = make_torus(tilted_frame(), 0.0, 2.0, -kPi / 2, kPi / 2);
    EXPECT_EQ(isoline_normal_is_const(sphere.get(), 0, kPi / 2, 0.0, 2 * kPi), 1);
    EXPECT_EQ(isoline_normal_is_const(sphere.get(), 0, -kPi / 2, 0.0, 2 * kPi), 1);
    EXPECT_EQ(isoline_normal_is_const(sphere.get(), 0, 0.3, 0.0, 2 * kPi), 0);
    srf_handle cone = make_cone(tilted_frame(), 0.4, 0.0, 2.0);
    EXPECT_EQ(isoline_normal_is_const(cone.get(), 0, 0.0, 0.0, 2 * kPi), 0);
    srf_handle cyl = make_cylinder(tilted_frame(), 1.0);
    // Along a ruling (v varies, u fixed) the normal stays; around the circle it turns.
    EXPECT_EQ(isoline_normal_is_const(cyl.get(), 1, 0.7, 0.0, 1.0), 1);
    EXPECT_EQ(isoline_normal_is_const(cyl.get(), 0, 0.5, 0.0, 1.0), 0);
    EXPECT_EQ(isoline_normal_is_const(cyl.get(), 2, 0.5, 0.0, 1.0), 0);
    EXPECT_EQ(isoline_normal_is_const(nullptr, 0, 0.5, 0.0, 1.0), 0);
}

} // namespace
