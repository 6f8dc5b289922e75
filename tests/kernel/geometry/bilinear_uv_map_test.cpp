// Bilinear uv maps against hand computation (the map, the inverse-Jacobian derivative, the
// singular Jacobian), boxes grown by mapped edge points, corner records from quarter-line
// crossings of a square boundary, the widened search box, the nearest line hit ahead of a
// point (two hits on a cylinder, a hit just behind the point, a hit on the far side of a half
// cylinder, a plane met outside its box) and the point-in-outer-contour answer on a box face.
#include <geometry/bilinear_uv_map.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <store/part_accuracy.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry_test/analytic.h"
#include "qb_test/stderr_capture.h"
#include "topo_test/solids.h"

namespace {

namespace gt = geometry_test;
constexpr double PI = 3.14159265358979323846;

TEST(BilinearUvTranfm, MapAndInverseJacobianByHand) {
    // u' = 2u + v + 0.5uv + 1, v' = -u + 3v + 2.
    const double map[8] = {2, 1, 0.5, 1, -1, 3, 0, 2};
    const double uv[2] = {2, 4};
    double out[2], dout[2];
    const double duv[2] = {1, 1};
    bilinear_uv_tranfm(uv, out, duv, dout, map);
    EXPECT_DOUBLE_EQ(out[0], 2 * 2 + 4 + 0.5 * 8 + 1);
    EXPECT_DOUBLE_EQ(out[1], -2 + 12 + 2);
    // J = [[2 + 0.5 * 4, 1 + 0.5 * 2], [-1, 3]] = [[4, 2], [-1, 3]], det 14; J^-1 (1, 1) =
    // (3 - 2, 1 + 4) / 14.
    EXPECT_NEAR(dout[0], 1.0 / 14, 1e-15);
    EXPECT_NEAR(dout[1], 5.0 / 14, 1e-15);
    // Without uv: the map is not applied and J is taken at (0, 0): [[2, 1], [-1, 3]], det 7.
    out[0] = out[1] = 42;
    bilinear_uv_tranfm(nullptr, out, duv, dout, map);
    EXPECT_EQ(out[0], 42);
    EXPECT_NEAR(dout[0], 2.0 / 7, 1e-15);
    EXPECT_NEAR(dout[1], 3.0 / 7, 1e-15);
}

TEST(BilinearUvTranfm, SingularJacobianKeepsTheDerivative) {
    // u' = u v, v' = u v: singular everywhere.
    const double map[8] = {0, 0, 1, 0, 0, 0, 1, 0};
    const double uv[2] = {0.5, 2}, duv[2] = {3, -4};
    double out[2], dout[2];
    const int mode = get_run_mode();
    set_run_mode(1);
    const std::string said =
        qb_test::stderr_of([&] { bilinear_uv_tranfm(uv, out, duv, dout, map); });
    set_run_mode(mode);
    EXPECT_EQ(dout[0], 3);
    EXPECT_EQ(dout[1], -4);
    EXPECT_DOUBLE_EQ(out[0], 1.0);
    (void)said; // the message goes to the kernel's own output stream
}

TEST(GrowEnvlpByBilinear, TheBoxHoldsEveryMappedEdgePoint) {
    topo_test::box_solid box(0, 0, 0, 2, 3, 1);
    geom_record* top = box.face[5];
    geom_record* target = box.face[4];
    const double before[2][2] = {{target->envlp[0][0], target->envlp[0][1]},
                                 {target->envlp[1][0], target->envlp[1][1]}};
    // u' = 3u + 5, v' = v - 10: the top's uv box [0, 2] x [0, 3] (up to its own frame) lands far
    // off the bottom's.
    const double map[8] = {3, 0, 0, 5, 0, 1, 0, -10};
    ASSERT_EQ(grow_envlp_by_bilinear(target, top, map), K_OK);
    const double tu0 = top->envlp[0][0], tu1 = top->envlp[1][0];
    const double tv0 = top->envlp[0][1], tv1 = top->envlp[1][1];
    EXPECT_DOUBLE_EQ(target->envlp[1][0], std::fmax(before[1][0], 3 * tu1 + 5));
    EXPECT_DOUBLE_EQ(target->envlp[0][0], std::fmin(before[0][0], 3 * tu0 + 5));
    EXPECT_DOUBLE_EQ(target->envlp[0][1], std::fmin(before[0][1], tv0 - 10));
    EXPECT_DOUBLE_EQ(target->envlp[1][1], std::fmax(before[1][1], tv1 - 10));
    EXPECT_EQ(grow_envlp_by_bilinear(nullptr, top, map), K_INVALID_INPUT);
}

TEST(BilinearCornersFromEdge, QuarterLineCrossingsOfASquareBoundary) {
    // A plane whose boundary is the square [1, 9]^2 inside the box [0, 10]^2, and one edge point
    // list along each side; the corners find the square's corners.
    topo_test::solid s;
    geom_record* pl = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    geom_record* other = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    edge_record* sides[4] = {
        s.line_edge(pl, {1, 1}, {9, 1}, other, {0, 0}, {1, 0}, 9),
        s.line_edge(pl, {9, 1}, {9, 9}, other, {0, 0}, {1, 0}, 9),
        s.line_edge(pl, {9, 9}, {1, 9}, other, {0, 0}, {1, 0}, 9),
        s.line_edge(pl, {1, 9}, {1, 1}, other, {0, 0}, {1, 0}, 9),
    };
    const double box[4] = {0, 0, 10, 10};
    bilin_corner c[4];
    for (bilin_corner& k : c)
        k.uv[0] = k.uv[1] = 5; // the box's centre
    for (edge_record* e : sides)
        bilinear_corners_from_edge(box, pl, e, c);
    const double want[4][2] = {{1, 1}, {9, 1}, {1, 9}, {9, 9}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(c[i].uv[0], want[i][0], 1e-12) << i;
        EXPECT_NEAR(c[i].uv[1], want[i][1], 1e-12) << i;
    }
    // A slanted bottom side from (0, 0.5) to (10, 2.5): it crosses u = 3.5 at v = 1.2 and
    // u = 6.5 at v = 1.8, both nearer than the stored 1... only when nearer to vmin: they are
    // not, and the stored values (within twice the tolerance) stay.
    edge_record* slant = s.line_edge(pl, {0, 0.5}, {10, 2.5}, other, {0, 0}, {1, 0}, 3);
    bilinear_corners_from_edge(box, pl, slant, c);
    EXPECT_NEAR(c[0].uv[1], 1.0, 1e-12);
    EXPECT_NEAR(c[1].uv[1], 1.0, 1e-12);
    // A far stored value (more than twice 1 from vmin) is replaced by the crossing.
    c[0].uv[1] = 5;
    bilinear_corners_from_edge(box, pl, slant, c);
    EXPECT_NEAR(c[0].uv[1], 0.5 + 0.2 * 3.5, 1e-12);
}

TEST(LineHitsSrfParam, NearestHitAheadOfThePoint) {
    const double eps = get_new_part_eps();
    // A cylinder of radius 2 over the half turn u in [0, pi], v in [0, 1].
    gt::srf_handle cyl = gt::make_cylinder(gt::identity_frame(), 2.0, 0, 1);
    cyl->envlp[1][0] = PI;
    double uv[2];
    {
        // Along -y at x = 1, z = 0.5: hits at y = sqrt 3 (u = pi / 3) and y = -sqrt 3 (u = -pi / 3,
        // outside the half turn but inside the widened box: the periodic u spans nearly a whole
        // turn about pi / 2).
        const double r3 = std::sqrt(3.0);
        const double line[2][3] = {{1, 5, 0.5}, {0, -1, 0}};
        const double p[3] = {1, 5, 0.5};
        ASSERT_EQ(line_hits_srf_param(p, cyl.get(), line, uv), K_OK);
        EXPECT_NEAR(uv[0], PI / 3, 1e-10);
        EXPECT_NEAR(uv[1], 0.5, 1e-10);
        // From the inside the hit ahead is the far one.
        const double q[3] = {1, 0, 0.5};
        ASSERT_EQ(line_hits_srf_param(q, cyl.get(), line, uv), K_OK);
        EXPECT_NEAR(uv[0], -PI / 3, 1e-10);
        // A point just beyond the first hit (by less than eps) still takes it.
        const double r[3] = {1, r3 - 0.5 * eps, 0.5};
        ASSERT_EQ(line_hits_srf_param(r, cyl.get(), line, uv), K_OK);
        EXPECT_NEAR(uv[0], PI / 3, 1e-10);
        // The box is restored.
        EXPECT_EQ(cyl->envlp[0][0], 0.0);
        EXPECT_EQ(cyl->envlp[1][0], PI);
        EXPECT_EQ(cyl->envlp[1][1], 1.0);
        // The point's projection onto the line counts, not the line's own point; a height beyond
        // v = 1 is reached through the widened v.
        const double far[2][3] = {{1, 5, 7}, {0, -1, 0}};
        const double pf[3] = {1, 9, 7.5};
        ASSERT_EQ(line_hits_srf_param(pf, cyl.get(), far, uv), K_OK);
        EXPECT_NEAR(uv[0], PI / 3, 1e-10);
        EXPECT_NEAR(uv[1], 7.0, 1e-10);
        // Past both hits: none ahead.
        const double past[3] = {1, -3, 0.5};
        EXPECT_EQ(line_hits_srf_param(past, cyl.get(), line, uv), LINE_HITS_NONE);
    }
    {
        // A plane [-1, 1]^2 met at (50, -30): the planar box widens by 10 part sizes.
        gt::srf_handle pl = gt::make_plane(gt::identity_frame());
        const double line[2][3] = {{50, -30, 4}, {0, 0, -2}};
        ASSERT_EQ(line_hits_srf_param(line[0], pl.get(), line, uv), K_OK);
        EXPECT_NEAR(uv[0], 50, 1e-10);
        EXPECT_NEAR(uv[1], -30, 1e-10);
    }
    const double zero[2][3] = {{0, 0, 0}, {0, 0, 0}};
    const std::string said = qb_test::stderr_of(
        [&] { EXPECT_EQ(line_hits_srf_param(zero[0], cyl.get(), zero, uv), K_INVALID_INPUT); });
    EXPECT_NE(said.find("zero length"), std::string::npos);
}

TEST(WidenEnvlpForRay, PeriodicAndStraightDirections) {
    gt::srf_handle tor = gt::make_torus(gt::identity_frame(), 3, 1, 0.5, 1.5);
    tor->envlp[0][0] = 1;
    tor->envlp[1][0] = 2;
    double box[4];
    widen_envlp_for_ray(tor.get(), box);
    // Both directions periodic: a width of 2 pi - 0.0014 about the middles 1.5 and 1.
    EXPECT_NEAR(box[0], 1.5 - (PI - 0.0007), 1e-12);
    EXPECT_NEAR(box[2], 1.5 + (PI - 0.0007), 1e-12);
    EXPECT_NEAR(box[1], 1.0 - (PI - 0.0007), 1e-12);
    EXPECT_NEAR(box[3], 1.0 + (PI - 0.0007), 1e-12);
    // A cone: u periodic, v along straight lines, widened by 10 part sizes over the v speed
    // 1 / cos(half angle).
    gt::srf_handle cone = gt::make_cone(gt::identity_frame(), PI / 3, 1, 2);
    widen_envlp_for_ray(cone.get(), box);
    const double half = 10 * get_part_size() * std::cos(PI / 3);
    EXPECT_NEAR(box[1], 1.5 - half, 1e-9);
    EXPECT_NEAR(box[3], 1.5 + half, 1e-9);
}

TEST(UvInOuterCntrs, InsideOutsideAndNoContour) {
    topo_test::box_solid box(0, 0, 0, 2, 3, 1);
    geom_record* top = box.face[5];
    const double mid[2] = {0.5 * (top->envlp[0][0] + top->envlp[1][0]),
                           0.5 * (top->envlp[0][1] + top->envlp[1][1])};
    const double out[2] = {top->envlp[1][0] + 5, mid[1]};
    EXPECT_EQ(uv_in_outer_cntrs(mid, top, 1e-6), 1);
    EXPECT_EQ(uv_in_outer_cntrs(out, top, 1e-6), 0);
    gt::srf_handle bare = gt::make_plane(gt::identity_frame());
    EXPECT_EQ(uv_in_outer_cntrs(out, bare.get(), 1e-6), 1);
}

} // namespace
