// Points near surfaces (distance, uv box, the 3D box's early rejection, periodic uv moved into
// the box, a point at a singular line), the nearest face of a list (ties keep the earlier face),
// and the parameters where a line passes an edge's polyline (crossings, a vertex counted by two
// segments, a segment lying inside the square, the maximum count).
#include <topology/pnt_near_srf.h>

#include <topology/srf_outline.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/registry.h>

#include <gtest/gtest.h>

#include <cmath>

#include "geometry_test/analytic.h"
#include "topo_test/solids.h"

namespace {

namespace gt = geometry_test;
constexpr double PI = 3.14159265358979323846;

TEST(IsPntOnSrfWithinEps, DistanceBoxAndOutline) {
    gt::srf_handle cyl = gt::make_cylinder(gt::identity_frame(), 2.0, 0, 1);
    const double p[3] = {0, 2.05, 0.5}; // 0.05 off the cylinder at u = pi/2, v = 0.5
    struct row {
        const char* what;
        double box[4];
        bool use_box;
        double r;
        int want;
    };
    const row rows[] = {
        {"within r", {}, false, 0.1, 1},
        {"r equals no more than the distance", {}, false, 0.05 - 1e-12, 0},
        {"inside the box", {1, 0, 2, 1}, true, 0.1, 1},
        {"within 5 % beyond the box", {0, 0, PI / 2 - 0.04, 1}, true, 0.1, 1},
        {"beyond 5 % of the box", {0, 0, PI / 2 - 0.1, 1}, true, 0.1, 0},
        {"v beyond the box", {1, 0.6, 2, 1}, true, 0.1, 0},
    };
    for (const row& r : rows) {
        double uv[2] = {-9, -9}, d = -1;
        ASSERT_EQ(is_pnt_on_srf_within_eps_low(cyl.get(), r.use_box ? r.box : nullptr, nullptr, p,
                                               r.r, uv, &d, nullptr),
                  r.want)
            << r.what;
        if (r.want) {
            EXPECT_NEAR(uv[0], PI / 2, 1e-12) << r.what;
            EXPECT_NEAR(uv[1], 0.5, 1e-12) << r.what;
            EXPECT_NEAR(d, 0.05, 1e-12) << r.what;
        } else {
            EXPECT_EQ(uv[0], -9) << r.what;
            EXPECT_EQ(d, -1) << r.what;
        }
    }
    // A box over u in [5.5, 7]: the projection's u = 0.1 is moved a turn up into it.
    const double q[3] = {2 * std::cos(0.1), 2 * std::sin(0.1), 0.25};
    const double turn_box[4] = {5.5, 0, 7, 1};
    double uv[2];
    ASSERT_EQ(
        is_pnt_on_srf_within_eps_low(cyl.get(), turn_box, nullptr, q, 0.01, uv, nullptr, nullptr),
        1);
    EXPECT_NEAR(uv[0], 0.1 + 2 * PI, 1e-12);
    EXPECT_NEAR(uv[1], 0.25, 1e-12);

    // A plane with an outline of one point: the allowance is 10 r beyond it (its extent is 0).
    gt::srf_handle pl = gt::make_plane(gt::identity_frame(), -100, -100, 100, 100);
    const double outl[6] = {0, 0, 0, 0, 0, 0};
    const double r = 0.01;
    const double at9[3] = {9 * r, 0, 0}, at11[3] = {11 * r, 0, 0}, below[3] = {0, -11 * r, 0};
    EXPECT_EQ(
        is_pnt_on_srf_within_eps_low(pl.get(), nullptr, outl, at9, r, nullptr, nullptr, nullptr),
        1);
    EXPECT_EQ(
        is_pnt_on_srf_within_eps_low(pl.get(), nullptr, outl, at11, r, nullptr, nullptr, nullptr),
        0);
    EXPECT_EQ(
        is_pnt_on_srf_within_eps_low(pl.get(), nullptr, outl, below, r, nullptr, nullptr, nullptr),
        0);
    // A wider outline widens the allowance by a twentieth of its extent.
    const double wide[6] = {-1, 0, 0, 1, 0, 0}; // x extent 2: 0.1 + 10 r
    const double at_x[3] = {1.19, 0, 0}, past_x[3] = {1.21, 0, 0};
    EXPECT_EQ(
        is_pnt_on_srf_within_eps_low(pl.get(), nullptr, wide, at_x, r, nullptr, nullptr, nullptr),
        1);
    EXPECT_EQ(
        is_pnt_on_srf_within_eps_low(pl.get(), nullptr, wide, past_x, r, nullptr, nullptr, nullptr),
        0);

    // Bad input answers 0.
    const double nan_p[3] = {NAN, 0, 0};
    EXPECT_EQ(xyz_near_srf(nullptr, p, 0.1, nullptr, nullptr), 0);
    EXPECT_EQ(xyz_near_srf(cyl.get(), nullptr, 0.1, nullptr, nullptr), 0);
    EXPECT_EQ(xyz_near_srf(cyl.get(), nan_p, 0.1, nullptr, nullptr), 0);
    EXPECT_EQ(xyz_near_srf(cyl.get(), p, -1, nullptr, nullptr), 0);
}

// A stand-in for the singular-line test: every point lies at the line v = 0.
TEST(IsPntOnSrfWithinEps, PointAtASingularLineTakesTheLine) {
    gt::srf_handle cone = gt::make_cone(gt::identity_frame(), PI / 4, 0, 2);
    const double apex[3] = {0, 0, 0};
    const double box[4] = {0.5, 0, 1.5, 2};
    double uv[2], d = -1;
    const int with_box =
        is_pnt_on_srf_within_eps_low(cone.get(), box, nullptr, apex, 0.01, uv, &d, nullptr);
    const double uv_box[2] = {uv[0], uv[1]};
    const int without = is_pnt_on_srf_within_eps_low(cone.get(), nullptr, nullptr, apex, 0.01, uv,
                                                     nullptr, nullptr);
    ASSERT_EQ(with_box, 1);
    EXPECT_EQ(uv_box[0], 1.0); // the middle of the box's u range
    EXPECT_EQ(uv_box[1], 0.0);
    EXPECT_NEAR(d, 0.0, 1e-15);
    ASSERT_EQ(without, 1);
    EXPECT_NEAR(uv[0], PI, 1e-15); // the middle of the envlp's u range
    EXPECT_EQ(uv[1], 0.0);
}

TEST(NearestSrfInList, NearestFaceInsideItsDomain) {
    // Box [0, 2] x [0, 3] x [0, 1], and a thin one of height 0.02; faces in list order -x, +x,
    // -y, +y, -z, +z.
    topo_test::box_solid box(0, 0, 0, 2, 3, 1);
    topo_test::box_solid thin(0, 0, 0, 2, 3, 0.02);
    ASSERT_EQ(refresh_srf_list_outlines(box.first()), K_OK);
    ASSERT_EQ(refresh_srf_list_outlines(thin.first()), K_OK);
    struct row {
        const char* what;
        const topo_test::box_solid* solid;
        double p[3];
        int face; // -1: none
        double dist;
    };
    const row rows[] = {
        {"above the top", &box, {1, 1.5, 1.02}, 5, 0.02},
        {"inside, near +x", &box, {1.97, 1.5, 0.5}, 1, 0.03},
        {"near the top's boundary: on it, not inside", &box, {1.99, 1.5, 1.01}, -1, 0},
        {"above the top, outside its domain", &box, {2.5, 1.5, 1.01}, -1, 0},
        {"far from every face", &box, {1, 1.5, 0.5}, -1, 0},
        {"equal to bottom and top: the earlier", &thin, {1, 1.5, 0.01}, 4, 0.01},
        {"nearer to the top", &thin, {1, 1.5, 0.012}, 5, 0.008},
        {"nearer to the bottom", &thin, {1, 1.5, 0.008}, 4, 0.008},
    };
    for (const row& r : rows) {
        geom_record* found = nullptr;
        double uv[2];
        const int st = nearest_srf_in_list(r.solid->first(), r.p, 0.05, &found, uv);
        if (r.face < 0) {
            EXPECT_EQ(st, NEAREST_SRF_NONE) << r.what;
            EXPECT_EQ(found, nullptr) << r.what;
            continue;
        }
        ASSERT_EQ(st, K_OK) << r.what;
        EXPECT_EQ(found, r.solid->face[r.face]) << r.what;
        // The uv is the foot of the point on the face.
        double q[3];
        ASSERT_EQ(eval_srf(found, uv, q, nullptr, nullptr, nullptr), K_OK);
        EXPECT_NEAR(std::hypot(q[0] - r.p[0], q[1] - r.p[1], q[2] - r.p[2]), r.dist, 1e-12)
            << r.what;
    }
    geom_record* found = box.face[0];
    const double p[3] = {1, 1.5, 1.02};
    EXPECT_EQ(nearest_srf_in_list(nullptr, p, 0.05, &found, nullptr), NEAREST_SRF_NONE);
    EXPECT_EQ(found, nullptr);
}

TEST(EdgeIntersectRay, ParametersWhereTheLinePassesTheEdge) {
    topo_test::solid s;
    geom_record* pl = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    geom_record* other = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    // A straight edge of five points along x from 0 to 4, and a V through (0, 0), (1, 1), (2, 2),
    // (3, 1), (4, 0).
    edge_record* straight = s.line_edge(pl, {0, 0}, {4, 0}, other, {0, 0}, {4, 0}, 5);
    edge_record* vee = s.add_edge(
        pl, other, 5,
        [](double t) {
            return topo_test::uv2{4 * t, 2 - std::fabs(4 * t - 2)};
        },
        [](double t) {
            return topo_test::uv2{4 * t, 0};
        });
    struct row {
        const char* what;
        const edge_record* edge;
        double line[2][3];
        int max;
        int count;
        double params[2];
    };
    const row rows[] = {
        {"a crossing inside a segment", straight, {{2.3, 0, 5}, {0, 0, -1}}, 4, 1, {2.3 / 4}},
        {"at a vertex: two segments, one kept", straight, {{2, 0, 5}, {0, 0, 2}}, 4, 1, {0.5}},
        {"slanted line through the edge", straight, {{1, -1, -1}, {0, 1, 1}}, 4, 1, {0.25}},
        {"beside the edge", straight, {{2.3, 0.5, 5}, {0, 0, -1}}, 4, 0, {}},
        {"along the edge: the last segment", straight, {{0, 0.05, 0}, {1, 0, 0}}, 4, 1, {0.875}},
        {"two crossings of a V", vee, {{0, 0.5, 0}, {1, 0, 0}}, 4, 2, {0.125, 0.875}},
        {"the first only", vee, {{0, 0.5, 0}, {1, 0, 0}}, 1, 1, {0.125}},
        {"no room", vee, {{0, 0.5, 0}, {1, 0, 0}}, 0, 0, {}},
    };
    for (const row& r : rows) {
        double out[4] = {-1, -1, -1, -1};
        const int n = edge_intersect_ray(r.line, r.edge, pl, 0.1, r.max, out);
        ASSERT_EQ(n, r.count) << r.what;
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(out[i], r.params[i], 1e-12) << r.what << " " << i;
    }
    // Bad input answers 0.
    double out[2];
    const double zero[2][3] = {{0, 0, 0}, {0, 0, 0}};
    const double line[2][3] = {{2, 0, 5}, {0, 0, 1}};
    EXPECT_EQ(edge_intersect_ray(zero, straight, pl, 0.1, 2, out), 0);
    EXPECT_EQ(edge_intersect_ray(line, nullptr, pl, 0.1, 2, out), 0);
    EXPECT_EQ(edge_intersect_ray(line, straight, pl, 0.0, 2, out), 0);
    EXPECT_EQ(edge_intersect_ray(line, straight, pl, 0.1, 2, nullptr), 0);
}

} // namespace
