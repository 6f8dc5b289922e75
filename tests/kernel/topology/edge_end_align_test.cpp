// Alignment of edge ends at vertices on a plane (uv equals x, y): the crossing of the end
// tangents, parallel tangents with and without the midpoint rule, a gap beyond the part accuracy,
// the move limit halved at a crowded vertex, ends at a singular line of a cone, the other side's
// uv reprojected, and the contour walk (a one-edge loop, a box face).
#include <topology/edge_end_align.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <store/part_accuracy.h>
#include <topology/srf_sing_lines.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry_test/analytic.h"
#include "topo_test/solids.h"

namespace {

namespace gt = geometry_test;
constexpr double PI = 3.14159265358979323846;

using topo_test::uv2;

// The plane z = 0 (uv = (x, y)) and the plane y = 0 (uv = (x, z)) on the edges' other side.
struct align_fixture {
    topo_test::solid s;
    geom_record* pl = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    geom_record* side = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    // A straight edge from a to b on the plane; its other side's uv is (x, 0) off by `skew` in u.
    edge_record* line(uv2 a, uv2 b, int n = 3, double skew = 0) {
        return s.line_edge(pl, a, b, side, {a[0] + skew, 0}, {b[0] + skew, 0}, n);
    }
};

double* uv_of(edge_record* e, int i, int side = 0) {
    return e->crv_pnt_arr[i] + 2 * side;
}

TEST(AlignEdgePnts, CornerOfTheEndTangents) {
    const double npe = get_new_part_eps();
    // e1 runs along v = 0 to (1, 0); e2 leaves (1 + g, g) along u = 1 + g: the tangent lines
    // cross at (1 + g, 0). The 3D gap g sqrt 2 is half the new part eps.
    const double g = 0.5 * npe / std::sqrt(2.0);
    align_fixture f;
    edge_record* e1 = f.line({0, 0}, {1, 0}, 3, 1e-3);
    edge_record* e2 = f.line({1 + g, g}, {1 + g, 1}, 3, 1e-3);
    ASSERT_EQ(Align_edge_pnts(f.pl, e1, 0, 2, e2, 0, 0, 1, 1), 1);
    EXPECT_NEAR(uv_of(e1, 2)[0], 1 + g, 1e-15);
    EXPECT_NEAR(uv_of(e1, 2)[1], 0, 1e-15);
    EXPECT_EQ(uv_of(e1, 2)[0], uv_of(e2, 0)[0]);
    EXPECT_EQ(uv_of(e1, 2)[1], uv_of(e2, 0)[1]);
    // Reprojected onto the plane y = 0: the point (1 + g, 0, 0) is (1 + g, 0) there, replacing
    // the skewed values.
    EXPECT_NEAR(uv_of(e1, 2, 1)[0], 1 + g, 1e-12);
    EXPECT_NEAR(uv_of(e1, 2, 1)[1], 0, 1e-12);
    EXPECT_NEAR(uv_of(e2, 0, 1)[0], 1 + g, 1e-12);
    // The other points are untouched; the plane's box holds the target.
    EXPECT_EQ(uv_of(e1, 1)[0], 0.5);
    EXPECT_EQ(uv_of(e2, 1)[1], 0.5 * (g + 1));
    EXPECT_GE(f.pl->envlp[1][0], 1 + g);
    // Aligned ends answer 0 the second time.
    EXPECT_EQ(Align_edge_pnts(f.pl, e1, 0, 2, e2, 0, 0, 0, 1), 0);
}

TEST(AlignEdgePnts, ParallelEndTangents) {
    const double npe = get_new_part_eps();
    const double g = 0.5 * npe;
    struct row {
        int parallel_mid;
        double u; // where both ends go
    };
    const row rows[] = {{0, 1.0}, {1, 1 + 0.5 * g}};
    for (const row& r : rows) {
        // Two collinear edges along v = 0 with a gap g between (1, 0) and (1 + g, 0).
        align_fixture f;
        edge_record* e1 = f.line({0, 0}, {1, 0});
        edge_record* e2 = f.line({1 + g, 0}, {2, 0});
        ASSERT_EQ(Align_edge_pnts(f.pl, e1, 0, 2, e2, 0, 0, 0, r.parallel_mid), 1);
        EXPECT_NEAR(uv_of(e1, 2)[0], r.u, 1e-15) << r.parallel_mid;
        EXPECT_EQ(uv_of(e2, 0)[0], uv_of(e1, 2)[0]) << r.parallel_mid;
        EXPECT_EQ(uv_of(e2, 0)[1], 0.0) << r.parallel_mid;
    }
}

TEST(AlignEdgePnts, GapBeyondThePartAccuracyStays) {
    const double pe = get_part_eps();
    align_fixture f;
    edge_record* e1 = f.line({0, 0}, {1, 0});
    edge_record* e2 = f.line({1, 1.5 * pe}, {1, 1});
    const int mode = get_run_mode();
    set_run_mode(1);
    testing::internal::CaptureStdout();
    const int moved = Align_edge_pnts(f.pl, e1, 0, 2, e2, 0, 0, 0, 1);
    const std::string said = testing::internal::GetCapturedStdout();
    set_run_mode(mode);
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(uv_of(e1, 2)[1], 0.0);
    EXPECT_EQ(uv_of(e2, 0)[1], 1.5 * pe);
    EXPECT_NE(said.find("Align_edge_pnts: points not within part_eps. Crv_ids:" +
                        std::to_string(e1->crv_id) + " " + std::to_string(e2->crv_id)),
              std::string::npos)
        << said;
    // In run mode 0 nothing is said.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Align_edge_pnts(f.pl, e1, 0, 2, e2, 0, 0, 0, 1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(AlignEdgePnts, CrowdedVertexHalvesTheMoveLimit) {
    const double npe = get_new_part_eps();
    // e1 along v = 0 to P1 = (1, 0); e2 leaves P2 = (1, g) on the line through K = (1 + c, 0):
    // the corner lies |K - M| ~ 0.7 npe from the midpoint M = (1, g / 2), within the new part eps
    // but beyond half of it.
    const double g = 0.1 * npe, c = 0.7 * npe;
    const double len = std::hypot(c, g);
    const uv2 far = {1 - c / len, g + g / len}; // one unit from P2, away from K
    const double d[2] = {c, -0.5 * g};          // K - M
    const double nn = d[0] * d[0] + d[1] * d[1], h = 0.25 * g * g;
    const double half = 0.5 * npe - 1e-9;
    const double share = std::sqrt((half * half - h) / nn);
    for (bool crowded : {false, true}) {
        align_fixture f;
        edge_record* e1 = f.line({0, 0}, {1, 0});
        edge_record* e2 = f.line({1, g}, far);
        if (crowded) {
            // A third end next to the vertex.
            edge_record* e3 = f.line({1 + 0.2 * npe, 0.3 * npe}, {1, -1});
            f.s.ring(f.pl, {e1, e2, e3}, 1);
        } else {
            f.s.ring(f.pl, {e1, e2}, 1);
        }
        ASSERT_EQ(Align_edge_pnts(f.pl, e1, 0, 2, e2, 0, 0, 0, 1), 1) << crowded;
        const double want_u = crowded ? 1 + share * d[0] : 1 + c;
        const double want_v = crowded ? 0.5 * g + share * d[1] : 0;
        EXPECT_NEAR(uv_of(e1, 2)[0], want_u, 1e-15) << crowded;
        EXPECT_NEAR(uv_of(e1, 2)[1], want_v, 1e-15) << crowded;
        EXPECT_EQ(uv_of(e2, 0)[0], uv_of(e1, 2)[0]);
    }
}

TEST(AlignEdgePnts, EndsAtASingularLine) {
    // A cone about z with its apex line v = 0; both ends lie within twice the line's tolerance
    // of it, at different u.
    topo_test::solid s;
    gt::srf_handle made = gt::make_cone(gt::identity_frame(), PI / 4, 0, 2);
    geom_record* cone = s.adopt(made.release());
    geom_record* side = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    edge_record* e1 = s.line_edge(cone, {1, 1}, {1, 0.0005}, side, {0, 0}, {1, 0}, 3);
    edge_record* e2 = s.line_edge(cone, {1.3, -0.0008}, {1.3, 1}, side, {0, 0}, {1, 0}, 3);
    srf_sing_lines lines = {};
    lines.count = 1;
    lines.param[0] = 0;
    lines.tol[0] = 1e-3;
    lines.dir[0] = 0; // the line v = 0
    ASSERT_EQ(Align_edge_pnts_low(cone, e1, 0, 2, e2, 0, 0, 0, 1, &lines), 1);
    EXPECT_EQ(uv_of(e1, 2)[1], 0.0);
    EXPECT_EQ(uv_of(e2, 0)[1], 0.0);
    EXPECT_EQ(uv_of(e1, 2)[0], 1.0); // the coordinate along the line keeps both values
    EXPECT_EQ(uv_of(e2, 0)[0], 1.3);
    // An end three times the tolerance away: the line does not take them; they are aligned as
    // ends off the line (both near the apex in 3D), to one uv point.
    edge_record* e3 = s.line_edge(cone, {2, 0.003}, {2, 1}, side, {0, 0}, {1, 0}, 3);
    Align_edge_pnts_low(cone, e1, 0, 2, e3, 0, 0, 0, 1, &lines);
    EXPECT_NE(uv_of(e3, 0)[1], 0.0);
    EXPECT_EQ(uv_of(e3, 0)[0], uv_of(e1, 2)[0]);
    EXPECT_EQ(uv_of(e3, 0)[1], uv_of(e1, 2)[1]);
}

TEST(AlignCntrEdgePnts, OneEdgeLoopAndABoxFace) {
    const double npe = get_new_part_eps();
    const double g = 0.5 * npe;
    // A closed polyline of nine points around the unit circle whose last point is (1, g)
    // instead of (1, 0).
    align_fixture f;
    const int n = 9;
    edge_record* loop = f.s.add_edge(
        f.pl, f.side, n,
        [&](double t) {
            return t == 1.0 ? uv2{1, g} : uv2{std::cos(2 * PI * t), std::sin(2 * PI * t)};
        },
        [](double t) {
            return uv2{t, 0};
        });
    f.s.ring(f.pl, {loop}, 1);
    const double last[2] = {1, g}, first[2] = {1, 0};
    const double t_last[2] = {1 - std::cos(PI / 4), g + std::sin(PI / 4)}; // into the last point
    const double t_first[2] = {1 - std::cos(PI / 4), -std::sin(PI / 4)};   // point 1 to point 0
    ASSERT_EQ(align_cntr_edge_pnts(f.pl, 0), 1);
    const double* a = uv_of(loop, n - 1);
    const double* b = uv_of(loop, 0);
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
    // The common point is where the two end tangent lines cross.
    EXPECT_NEAR((a[0] - last[0]) * t_last[1] - (a[1] - last[1]) * t_last[0], 0, 1e-15);
    EXPECT_NEAR((a[0] - first[0]) * t_first[1] - (a[1] - first[1]) * t_first[0], 0, 1e-15);
    EXPECT_EQ(align_cntr_edge_pnts(f.pl, 0), 0);

    // A box face whose edges meet exactly: nothing moves; one end moved off by a fraction of the
    // new part eps is brought back, the other vertices stay.
    topo_test::box_solid box(0, 0, 0, 2, 3, 1);
    geom_record* top = box.face[5];
    EXPECT_EQ(align_cntr_edge_pnts(top, 0), 0);
    edge_record* e = top->frst_cntr_ptr->frst_cntr_crv_hdr_ptr;
    const int side = e->crv_hdr_geom_ptr[0] == top ? 0 : 1;
    const int ne = 2;
    const int leave = (ne - 1) * (e->crv_pnt_dir[side] + 1) / 2;
    double* end = e->crv_pnt_arr[leave] + 2 * side;
    const double was[2] = {end[0], end[1]};
    end[0] += 0.3 * npe;
    EXPECT_EQ(align_cntr_edge_pnts(top, 0), 1);
    // Two straight edges meeting at a right angle: their tangent lines cross at the old corner.
    EXPECT_NEAR(end[0], was[0], 1e-15);
    EXPECT_NEAR(end[1], was[1], 1e-15);
    EXPECT_EQ(align_cntr_edge_pnts(top, 0), 0);
    EXPECT_EQ(align_cntr_edge_pnts(nullptr, 0), 0);
}

TEST(AlignEdgePnts, BadInputAnswersZero) {
    align_fixture f;
    edge_record* e1 = f.line({0, 0}, {1, 0});
    edge_record* e2 = f.line({1, 1e-9}, {1, 1});
    EXPECT_EQ(Align_edge_pnts(nullptr, e1, 0, 2, e2, 0, 0, 0, 1), 0);
    EXPECT_EQ(Align_edge_pnts(f.pl, nullptr, 0, 2, e2, 0, 0, 0, 1), 0);
    EXPECT_EQ(Align_edge_pnts(f.pl, e1, 2, 2, e2, 0, 0, 0, 1), 0);
    EXPECT_EQ(Align_edge_pnts(f.pl, e1, 0, 1, e2, 0, 0, 0, 1), 0); // not an end
    EXPECT_EQ(Align_edge_pnts(f.pl, e1, 0, 7, e2, 0, 0, 0, 1), 0);
    EXPECT_EQ(uv_of(e2, 0)[1], 1e-9);
}

} // namespace
