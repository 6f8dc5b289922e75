// Point parameters on edges, edge length and the measures they start from, checked against
// closed forms on the solids of the topology fixtures.
#include <topology/edge_measures.h>
#include <topology/edge_pnt_param.h>
#include <topology/pnt_in_contour.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <qb/registry.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "topo_test/solids.h"

using namespace topo_test;

namespace {

xyz3 at(const edge_record* e, double t) {
    xyz3 p{0, 0, 0};
    eval_xyz_edge(e, t, p.data(), nullptr, nullptr, nullptr);
    return p;
}

double dist(const xyz3& a, const xyz3& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// Every solid of the fixtures, by name, the spline-topped block among them.
struct named_solid {
    std::string name;
    std::unique_ptr<solid> s;
};

std::vector<named_solid> all_solids() {
    std::vector<named_solid> v;
    v.push_back({"box", std::make_unique<box_solid>(0, 0, 0, 4, 2, 1)});
    v.push_back({"cylinder", std::make_unique<cylinder_solid>(2.0, 3.0)});
    v.push_back({"sphere", std::make_unique<sphere_solid>(1.5)});
    v.push_back({"torus", std::make_unique<torus_solid>(3.0, 1.0)});
    v.push_back({"holed block", std::make_unique<holed_block_solid>(false)});
    v.push_back({"spline-topped block", std::make_unique<holed_block_solid>(true)});
    return v;
}

// A fake of the iso-parameter test of another family: every CYLINDER side is iso-parametric.
int cylinders_are_iso(const edge_record*, const geom_record* srf, double, double*, int*, double*,
                      double*) {
    return srf != nullptr && srf->geom_type == CYLINDER ? 1 : 0;
}

// Binds the fake for the life of the guard and restores the registry after.
struct iso_fake_guard {
    tal_func before;
    iso_fake_guard() : before(tal_call(EDGE_SRV_IS_ISO_ON_SRF)) {
        tal_bind(EDGE_SRV_IS_ISO_ON_SRF, reinterpret_cast<tal_func>(&cylinders_are_iso));
    }
    ~iso_fake_guard() { tal_bind(EDGE_SRV_IS_ISO_ON_SRF, before); }
};

} // namespace

// Evaluate, then find the parameter of the point: on every edge of every solid the foot comes back
// to the same point within the part's accuracy; edges that shrink to a point (the sphere's poles)
// answer as degenerate and leave t alone.
TEST(EdgePntParam, RoundTripOnEveryEdgeKind) {
    const double eps = get_cur_part_eps();
    for (const named_solid& ns : all_solids()) {
        for (const edge_record* e : ns.s->edges) {
            if (edge_is_point(e, nullptr)) {
                double t = 0.123;
                EXPECT_EQ(edge_pnt_param(e, at(e, 0.5).data(), &t), EDGE_GUESS_DEGENERATE)
                    << ns.name;
                EXPECT_EQ(t, 0.123);
                continue;
            }
            for (double t0 : {0.0, 0.13, 0.5, 0.77, 1.0}) {
                const xyz3 p = at(e, t0);
                double t = -7.0;
                ASSERT_EQ(edge_pnt_param(e, p.data(), &t), 0) << ns.name << " t0 " << t0;
                EXPECT_LE(dist(at(e, t), p), eps) << ns.name << " t0 " << t0;
                EXPECT_NEAR(t, t0, 1e-6) << ns.name;
                double t2 = -7.0;
                ASSERT_EQ(edge_pnt_param_in_range(e, p.data(), &t2), 0) << ns.name;
                EXPECT_LE(dist(at(e, t2), p), eps) << ns.name;
            }
        }
    }
}

// A point off the edge along a surface normal (perpendicular to the edge) has its foot where it
// was lifted from: the Newton solves the normal condition, not only the polyline.
TEST(EdgePntParam, PointLiftedAlongANormalFallsBackToItsFoot) {
    cylinder_solid cyl(2.0, 3.0);
    torus_solid tor(3.0, 1.0);
    holed_block_solid blk(true);
    const edge_record* edges[] = {cyl.top_arc[0], cyl.bottom_arc[1], tor.along_u[0][0],
                                  tor.along_v[1][1], blk.top_hole_arc[0]};
    for (const edge_record* e : edges) {
        for (double t0 : {0.21, 0.5, 0.68}) {
            double uv[4], n[3], p[3];
            eval_uv_edge(e, t0, uv, nullptr, nullptr);
            eval_srf(e->crv_hdr_geom_ptr[0], uv, p, nullptr, nullptr, n);
            const xyz3 foot = at(e, t0);
            const xyz3 q = {foot[0] + 0.05 * n[0], foot[1] + 0.05 * n[1], foot[2] + 0.05 * n[2]};
            double t = 0.0;
            ASSERT_EQ(edge_pnt_param(e, q.data(), &t), 0);
            // The side-0 normal is perpendicular to the edge on that surface; the edge's 3D
            // curve may come from the other side, which agrees to the interpolation's accuracy.
            EXPECT_NEAR(t, t0, 1e-4) << e->crv_id;
            EXPECT_NEAR(dist(at(e, t), q), 0.05, 1e-6) << e->crv_id;
            double tf = 0.5;
            ASSERT_EQ(edge_pnt_param_from(e, q.data(), &tf), 0);
            EXPECT_NEAR(tf, t, 1e-9);
        }
    }
}

// Beyond the end of a straight edge on its line: the guess stops at t = 1 with the distance to
// the end; the search with the tangent extension goes on to 1 + |Q - C(1)| / |C'(1)|; without
// the extension the foot stays on the edge.
TEST(EdgePntParam, BeyondTheEndAlongTheTangentExtension) {
    box_solid box(0, 0, 0, 4, 2, 1);
    for (const edge_record* e : box.edges) {
        const xyz3 a = at(e, 0.0), b = at(e, 1.0);
        const double len = dist(a, b);
        for (double beyond : {0.5, 3.0}) {
            const xyz3 q = {b[0] + (b[0] - a[0]) / len * beyond,
                            b[1] + (b[1] - a[1]) / len * beyond,
                            b[2] + (b[2] - a[2]) / len * beyond};
            double t = -1.0, h = -1.0;
            ASSERT_EQ(edge_pnt_param_guess(e, q.data(), &t, &h, 0), 0);
            EXPECT_EQ(t, 1.0);
            EXPECT_NEAR(h, beyond, 1e-12);
            double tc = t;
            ASSERT_EQ(edge_pnt_param_clamped(e, q.data(), &tc), 0);
            EXPECT_NEAR(tc, 1.0 + beyond / len, 1e-9);
            double tr = 0.0;
            ASSERT_EQ(edge_pnt_param_in_range(e, q.data(), &tr), 0);
            EXPECT_NEAR(tr, 1.0 + beyond / len, 1e-9);
        }
    }
}

// The guess interpolates along the nearest segment in the exact mode; a point behind the joint of
// two segments takes the joint.
TEST(EdgePntParamGuess, NearestSegmentAndJoints) {
    box_solid box(0, 0, 0, 4, 2, 1, 5); // edges of five points
    const edge_record* e = box.edges[0];
    const xyz3 a = at(e, 0.0), b = at(e, 1.0);
    // A point beside the edge at 30 % of its way, 0.7 off it.
    xyz3 side_dir{0, 0, 0};
    for (int k = 0; k < 3; ++k)
        if (std::fabs(b[k] - a[k]) < 1e-12 && side_dir == xyz3{0, 0, 0})
            side_dir[k] = a[k] > 0.5 ? -1.0 : 1.0;
    const xyz3 q = {a[0] + 0.3 * (b[0] - a[0]) + 0.7 * side_dir[0],
                    a[1] + 0.3 * (b[1] - a[1]) + 0.7 * side_dir[1],
                    a[2] + 0.3 * (b[2] - a[2]) + 0.7 * side_dir[2]};
    double t = 0, h = 0;
    ASSERT_EQ(edge_pnt_param_guess(e, q.data(), &t, &h, 1), 0);
    EXPECT_NEAR(t, 0.3, 1e-12);
    EXPECT_NEAR(h, 0.7, 1e-12);
    // Before the start: t = 0 and the distance to the start.
    const xyz3 q0 = {2 * a[0] - b[0], 2 * a[1] - b[1], 2 * a[2] - b[2]};
    ASSERT_EQ(edge_pnt_param_guess(e, q0.data(), &t, &h, 1), 0);
    EXPECT_EQ(t, 0.0);
    EXPECT_NEAR(h, dist(a, b), 1e-12);
    // The cylinder's top arc: 17 samples on the circle of radius 2 about the z axis at z = 3,
    // sample i at the angle i pi / 16.
    cylinder_solid cyl(2.0, 3.0);
    const edge_record* arc = cyl.top_arc[0];
    // A point on the axis above the circle projects onto the middle of every chord; the first
    // chord's middle (t = 1/32) stands, at the distance over the chord's middle 2 cos(pi/32).
    const xyz3 apex = {0, 0, 5};
    ASSERT_EQ(edge_pnt_param_guess(arc, apex.data(), &t, &h, 1), 0);
    EXPECT_NEAR(t, 1.0 / 32, 1e-12);
    const double c = 2.0 * std::cos(kPi / 32);
    EXPECT_NEAR(h, std::sqrt(c * c + 4.0), 1e-12);
    // A point 1 out from sample 5 in the circle's plane lies behind the end of chord 4 and
    // before the start of chord 5: the sample itself is the candidate, at distance 1.
    const double a5 = 5 * kPi / 16;
    const xyz3 out = {3.0 * std::cos(a5), 3.0 * std::sin(a5), 3.0};
    ASSERT_EQ(edge_pnt_param_guess(arc, out.data(), &t, &h, 1), 0);
    EXPECT_NEAR(t, 5.0 / 16, 1e-12);
    EXPECT_NEAR(h, 1.0, 1e-12);
    // Mode 0 (fix on, as for a new feature) interpolates too; the distance is the same.
    double t0 = 0, h0 = 0;
    ASSERT_EQ(edge_pnt_param_guess(arc, apex.data(), &t0, &h0, 0), 0);
    EXPECT_NEAR(t0, 1.0 / 32, 1e-12);
}

TEST(EdgePntParam, BadInputAnswersAStatus) {
    box_solid box(0, 0, 0, 1, 1, 1);
    const edge_record* e = box.edges[0];
    const double nan = std::nan("");
    const double bad[3] = {nan, 0, 0}, good[3] = {0.5, 0, 0};
    double t = 0.25;
    EXPECT_NE(edge_pnt_param(nullptr, good, &t), 0);
    EXPECT_NE(edge_pnt_param(e, nullptr, &t), 0);
    EXPECT_NE(edge_pnt_param(e, bad, &t), 0);
    EXPECT_NE(normal_point(good, e, nullptr, 0), 0);
    double tn = nan;
    EXPECT_NE(edge_pnt_param_clamped(e, good, &tn), 0);
    EXPECT_EQ(t, 0.25);
    EXPECT_NE(edge_newton_param(e, 2, 0, 0.0, &t), 0);
    EXPECT_NE(edge_newton_param(e, 0, 5, 0.0, &t), 0);
    EXPECT_NE(edge_uv_extremum(e, 0, -1, &t), 0);
    EXPECT_EQ(edge_length(nullptr), 0.0);
    EXPECT_EQ(edge_is_short(0, nullptr, 1.0, nullptr), 0);
    double d = 0;
    EXPECT_EQ(edge_pnt_param_scan(good, nullptr, 1.0, &t, &d), 0);
    EXPECT_EQ(edge_pnt_uv_params(good, nullptr, 0, 0.0, &t, nullptr), EDGE_PNT_UV_NONE);
    EXPECT_NE(
        find_cntr_normal_point(nullptr, box.face[0], good, nullptr, &t, nullptr, nullptr, nullptr),
        0);
}

// The scan finds the foot only within the radius and keeps the radius as the best distance
// otherwise.
TEST(EdgePntParamScan, FootWithinTheRadius) {
    cylinder_solid cyl(2.0, 3.0);
    const edge_record* e = cyl.top_arc[0]; // (2 cos pi t, 2 sin pi t, 3)
    const double a = 0.3 * kPi;
    const xyz3 q = {2.05 * std::cos(a), 2.05 * std::sin(a), 3.0};
    double t = -1, d = 0;
    ASSERT_EQ(edge_pnt_param_scan(q.data(), e, 0.2, &t, &d), 1);
    // The edge's curve is interpolated through its samples on the circle: within 1e-4 of it.
    EXPECT_NEAR(t, 0.3, 1e-4);
    EXPECT_NEAR(d, 0.05, 1e-4);
    EXPECT_NEAR(d, dist(at(e, t), q), 1e-12);
    t = -1;
    EXPECT_EQ(edge_pnt_param_scan(q.data(), e, 0.01, &t, &d), 0);
    EXPECT_EQ(d, 0.01);
    EXPECT_EQ(t, -1);
}

// The nearest point of a contour: the top face of a box [0,4]x[0,2]x[0,1]; a point above the face
// near its edge y = 0 finds that edge, the foot and the distance; a point equally far from two
// edges keeps the first edge walked.
TEST(FindCntrNormalPoint, NearestEdgeOfTheContourAndTies) {
    box_solid box(0, 0, 0, 4, 2, 1);
    geom_record* top = box.face[5];
    const contour_record* c = top->frst_cntr_ptr;
    const xyz3 q = {1.0, 0.25, 1.5};
    edge_record* e = nullptr;
    double t = -1, h = -1, uv[2], p[3];
    ASSERT_EQ(find_cntr_normal_point(c, top, q.data(), &e, &t, &h, uv, p), 0);
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(p[0], 1.0, 1e-9);
    EXPECT_NEAR(p[1], 0.0, 1e-9);
    EXPECT_NEAR(p[2], 1.0, 1e-9);
    EXPECT_NEAR(h, std::hypot(0.25, 0.5), 1e-9);
    EXPECT_NEAR(dist(at(e, t), xyz3{1, 0, 1}), 0.0, 1e-9);
    double sp[3];
    eval_srf(top, uv, sp, nullptr, nullptr, nullptr);
    EXPECT_NEAR(dist(xyz3{sp[0], sp[1], sp[2]}, xyz3{1, 0, 1}), 0.0, 1e-9);
    // Equally far from the edges x = 0 and y = 0: the one met first on the walk wins.
    const xyz3 corner_q = {0.5, 0.5, 1.0};
    edge_record* first_found = nullptr;
    ASSERT_EQ(find_cntr_normal_point(c, top, corner_q.data(), &first_found, nullptr, nullptr,
                                     nullptr, nullptr),
              0);
    edge_record* walk = c->frst_cntr_crv_hdr_ptr;
    edge_record* expected = nullptr;
    for (int i = 0; i < 4 && expected == nullptr; ++i) {
        const xyz3 a = at(walk, 0.0), b = at(walk, 1.0);
        const bool on_x0 = a[0] == 0.0 && b[0] == 0.0, on_y0 = a[1] == 0.0 && b[1] == 0.0;
        if (on_x0 || on_y0)
            expected = walk;
        walk = walk->next_crv_hdr_ptr[walk->crv_hdr_geom_ptr[0] == top ? 0 : 1];
    }
    EXPECT_EQ(first_found, expected);
}

// The uv of both sides at the foot map to the same 3D point, the point of the edge.
TEST(EdgePntUvParams, BothSidesAtTheFoot) {
    cylinder_solid cyl(2.0, 3.0);
    box_solid box(0, 0, 0, 4, 2, 1);
    const edge_record* edges[] = {cyl.seam0, cyl.top_arc[1], box.edges[3]};
    for (const edge_record* e : edges) {
        const xyz3 p = at(e, 0.4);
        double t = -1, uv[4];
        ASSERT_EQ(edge_pnt_uv_params(p.data(), e, 0, 0.0, &t, uv), 0);
        EXPECT_NEAR(t, 0.4, 1e-6);
        // Refined onto both surfaces: one 3D point, in the plane through p across the edge, and
        // within the interpolation's deviation (below 1e-4 here) of p.
        double x[2][3];
        for (int s = 0; s < 2; ++s)
            eval_srf(e->crv_hdr_geom_ptr[s], uv + 2 * s, x[s], nullptr, nullptr, nullptr);
        EXPECT_LE(dist(xyz3{x[0][0], x[0][1], x[0][2]}, xyz3{x[1][0], x[1][1], x[1][2]}),
                  get_cur_part_eps() / 100);
        double tan[3];
        eval_xyz_edge(e, t, nullptr, nullptr, nullptr, tan);
        const double along =
            (x[0][0] - p[0]) * tan[0] + (x[0][1] - p[1]) * tan[1] + (x[0][2] - p[2]) * tan[2];
        EXPECT_NEAR(along, 0.0, 1e-6);
        EXPECT_LT(dist(xyz3{x[0][0], x[0][1], x[0][2]}, p), 1e-4);
        // From a given start value, without uv.
        double t2 = -1;
        ASSERT_EQ(edge_pnt_uv_params(p.data(), e, 1, 0.45, &t2, nullptr), 0);
        EXPECT_NEAR(t2, t, 1e-8);
    }
}

// Where one uv coordinate reaches a value, and where it turns: the cylinder's top arc runs u = pi t
// on the cylinder and (2 cos pi t, 2 sin pi t) on the top plane.
TEST(EdgeNewtonParam, CoordinateReachesValueAndTurns) {
    cylinder_solid cyl(2.0, 3.0);
    const edge_record* e = cyl.top_arc[0];
    struct row {
        int side, coord;
        double value, start, expect;
    };
    const row rows[] = {
        {0, 0, 1.0, 0.5, 1.0 / kPi}, // u on the cylinder is linear in t
        {0, 0, 2.5, 0.1, 2.5 / kPi},
        {1, 0, 0.0, 0.4, 0.5},  // x = 2 cos pi t is 0 at the sample t = 1/2
        {1, 1, 2.0, 0.49, 0.5}, // y reaches its top 2 only at its sample t = 1/2
    };
    for (const row& r : rows) {
        double t = r.start;
        const int st = edge_newton_param(e, r.side, r.coord, r.value, &t);
        if (r.coord == 1) {
            // A double root: Newton creeps toward it; the sample value bounds the result.
            double uv[2];
            eval_uv_edge_side(e, t, uv, nullptr, nullptr, r.side);
            EXPECT_LE(uv[1], 2.0 + 1e-12);
            continue;
        }
        ASSERT_EQ(st, 0) << r.value;
        EXPECT_NEAR(t, r.expect, 1e-9);
        double uv[2];
        eval_uv_edge_side(e, t, uv, nullptr, nullptr, r.side);
        EXPECT_NEAR(uv[r.coord], r.value, 1e-9);
    }
    // The top of y = 2 sin pi t on the plane side is at t = 1/2 (the samples are symmetric).
    for (double start : {0.4, 0.55}) {
        double t = start;
        ASSERT_EQ(edge_uv_extremum(e, 1, 1, &t), 0) << start;
        EXPECT_NEAR(t, 0.5, 1e-9);
    }
}

// Arc lengths against closed forms within the integration's accuracy: straight lines, a helix on
// a cylinder, the circles of a cylinder and a torus measured on the surface along whose iso line
// they run.
TEST(EdgeLength, ClosedForms) {
    box_solid box(0, 0, 0, 4, 2, 1);
    for (const edge_record* e : box.edges)
        EXPECT_NEAR(edge_length(e), dist(at(e, 0), at(e, 1)), 1e-7);
    cylinder_solid cyl(2.0, 3.0);
    EXPECT_NEAR(edge_length(cyl.seam0), 3.0, 1e-7);
    // The torus circles are iso lines on both sides: u circles of radius R1 + R2 cos v, v circles
    // of radius R2.
    torus_solid tor(3.0, 1.0);
    EXPECT_NEAR(edge_length(tor.along_v[0][0]), kPi * 1.0, 1e-7);
    EXPECT_NEAR(edge_length(tor.along_u[0][0]), kPi * (3.0 - 1.0), 1e-7); // v = pi
    EXPECT_NEAR(edge_length(tor.along_u[0][1]), kPi * (3.0 + 1.0), 1e-7); // v = 0
    // A helix: the one-sided edge u = 4 pi t, v = 5 t on a cylinder of radius 2.
    {
        solid s;
        geom_record* c = s.add_face(CYLINDER);
        c->srf_prim_ptr->cylinder.radius = 2.0;
        edge_record* h = s.line_edge(c, {0, 0}, {4 * kPi, 5}, nullptr, {0, 0}, {0, 0}, 9);
        const double full = std::hypot(2.0 * 4 * kPi, 5.0);
        EXPECT_NEAR(edge_length(h), full, 1e-7);
        EXPECT_NEAR(edge_length_between(h, 0.25, 0.75), full / 2, 1e-7);
        EXPECT_NEAR(edge_length_between(h, 0.75, 0.25), -full / 2, 1e-7);
        EXPECT_EQ(edge_length_between(h, 0.3, 0.3), 0.0);
        double err = -1;
        EXPECT_NEAR(edge_length_low(h, 0, 1, &err), full, 1e-7);
        EXPECT_GE(err, 0.0);
        EXPECT_LT(err, 1e-7 * full);
    }
    // The cylinder's top arc lies along an iso line of the cylinder: measured there, its length is
    // the half circle pi R even though the plane on its other side is the simpler surface (where
    // the interpolated uv circle is only close to it).
    {
        iso_fake_guard fake;
        EXPECT_NEAR(edge_length(cyl.top_arc[0]), kPi * 2.0, 1e-7);
        EXPECT_NEAR(edge_length(cyl.bottom_arc[1]), kPi * 2.0, 1e-7);
    }
    const double on_plane = edge_length(cyl.top_arc[0]);
    EXPECT_NEAR(on_plane, kPi * 2.0, 1e-3);
    EXPECT_GT(std::fabs(on_plane - kPi * 2.0), 1e-7);
}

namespace {

// The complete elliptic integral of the second kind E(k) by the arithmetic-geometric mean.
double elliptic_e(double k) {
    double a = 1.0, b = std::sqrt(1.0 - k * k), c = k;
    double sum = c * c / 2.0, pow2 = 0.5;
    for (int n = 1; n < 30 && c > 1e-17; ++n) {
        const double an = (a + b) / 2.0, bn = std::sqrt(a * b);
        c = (a - b) / 2.0;
        pow2 *= 2.0;
        sum += pow2 * c * c;
        a = an;
        b = bn;
    }
    return kPi / (2.0 * a) * (1.0 - sum);
}

} // namespace

// An ellipse of semi-axes 3 and 2: the line v = 0 of a cylinder of radius 3 whose second axis is
// shortened to 2/3, run once around by u = 2 pi t. Its perimeter is 4 a E(e), e^2 = 1 - b^2/a^2;
// a quarter of it runs from the end of the major axis to the end of the minor one.
TEST(EdgeLength, EllipseByItsEllipticIntegral) {
    solid s;
    geom_record* c = s.add_face(CYLINDER);
    c->srf_prim_ptr->cylinder.radius = 3.0;
    c->srf_prim_ptr->cylinder.local_sys[1][1] = 2.0 / 3.0;
    edge_record* e = s.line_edge(c, {0, 0}, {2 * kPi, 0}, nullptr, {0, 0}, {0, 0}, 5);
    const double k = std::sqrt(1.0 - 4.0 / 9.0);
    const double perimeter = 4.0 * 3.0 * elliptic_e(k);
    EXPECT_NEAR(perimeter, 15.865439589290589, 1e-9); // the tabulated perimeter of (3, 2)
    EXPECT_NEAR(edge_length(e), perimeter, 1e-7);
    EXPECT_NEAR(edge_length_between(e, 0.0, 0.25), perimeter / 4, 1e-7);
    EXPECT_NEAR(edge_length_between(e, 0.25, 0.75), perimeter / 2, 1e-7);
    // And the point parameters come back on it.
    for (double t0 : {0.0, 0.1, 0.33, 0.5, 0.9}) {
        const xyz3 p = at(e, t0);
        double t = 0;
        ASSERT_EQ(edge_pnt_param(e, p.data(), &t), 0);
        EXPECT_LE(dist(at(e, t), p), get_cur_part_eps());
        EXPECT_NEAR(t, t0, 1e-6);
    }
}

// Short edges: the mid speed answers first; in quick mode a mid speed of 0.9 L is short and is
// what comes out; otherwise the length decides.
TEST(EdgeIsShort, MidSpeedThenLength) {
    cylinder_solid cyl(2.0, 3.0);
    const edge_record* seam = cyl.seam0; // a straight edge of length 3: mid speed 3
    double v = 0;
    EXPECT_EQ(edge_is_short(1, seam, 3.0 / 0.9, &v), 1);
    EXPECT_NEAR(v, 3.0, 1e-12);
    EXPECT_EQ(edge_is_short(0, seam, 3.0 / 0.9, &v), 1);
    EXPECT_NEAR(v, 3.0, 1e-7);
    EXPECT_EQ(edge_is_short(0, seam, 3.0, &v), 0);
    EXPECT_EQ(edge_is_short(1, seam, 2.5, &v), 0);
    EXPECT_NEAR(v, 3.0, 1e-12);
}

// The small measures: a point-like edge, samples within a tolerance, the polyline through the
// points, the distance at a parameter.
TEST(EdgeMeasures, PointsPolylinesAndDistances) {
    sphere_solid sph(1.5);
    double p[3] = {9, 9, 9};
    EXPECT_EQ(edge_is_point(sph.north, p), 1);
    EXPECT_NEAR(p[2], 1.5, 1e-12);
    EXPECT_EQ(edge_samples_within(sph.north, p, 1e-9), 1);
    EXPECT_EQ(edge_is_point(sph.meridian0, nullptr), 0);
    EXPECT_EQ(edge_samples_within(sph.meridian0, nullptr, 1.0), 0);
    EXPECT_EQ(edge_is_point(nullptr, nullptr), 0);
    cylinder_solid cyl(2.0, 3.0, 17);
    double len = 0;
    ASSERT_EQ(edge_polyline_length_side(cyl.top_arc[0], 0, &len), 0);
    EXPECT_NEAR(len, 16 * 2 * 2.0 * std::sin(kPi / 32), 1e-12); // 16 chords of pi/16
    EXPECT_EQ(edge_polyline_length_side(cyl.top_arc[0], 2, &len), EDGE_POLYLINE_BAD_INPUT);
    EXPECT_EQ(edge_polyline_length_side(nullptr, 0, &len), EDGE_POLYLINE_BAD_INPUT);
    EXPECT_NEAR(edge_polyline_length(cyl.seam0), 3.0, 1e-12);
    const xyz3 q = {0, 0, 3};
    EXPECT_NEAR(edge_pnt_dist(cyl.top_arc[0], 0.375, q.data()), 2.0, 1e-12); // sample 6
    edge_speed_ctx ctx{cyl.top_arc[0], 0};
    double speed = 0;
    ASSERT_EQ(edge_speed_cb(0.3, &ctx, &speed), 0);
    EXPECT_NEAR(speed, 2.0 * kPi, 1e-12); // u = pi t on radius 2
}

// One directed step of a closest-point iteration, against hand computation: the straight edge
// B = (1, 0, 0) with the target 0.3 ahead.
TEST(EdgeParamStep, DirectedStepsAndFallBacks) {
    struct row {
        double t0, h;
        int dir;
        double a[3], b[3], c[3];
        double expect;
    };
    const row rows[] = {
        // Gauss-Newton forward: s = 0.3 within 5 h, prediction exact.
        {0.2, 0.1, 1, {-0.3, 0, 0}, {1, 0, 0}, {0, 0, 0}, 0.5},
        // Forward asked, the target behind: fall-back 5 h (no curvature term).
        {0.6, 0.1, 1, {0.3, 0, 0}, {1, 0, 0}, {0, 0, 0}, 1.0},
        // Backward: the step's magnitude makes the prediction fail; fall-back bounded by |s|.
        {0.6, 0.1, -1, {0.3, 0, 0}, {1, 0, 0}, {0, 0, 0}, 0.3},
        // Too large a step (s = 0.8 > 5 h): 5 h, unless the curvature bound 0.5 B.B / |A.C| is
        // smaller: here 0.5 / 2 = 0.25.
        {0.1, 0.1, 1, {-0.8, 0, 0}, {1, 0, 0}, {-2.5, 0, 0}, 0.35},
        // A tiny fall-back is raised to 0.1 h.
        {0.5, 0.1, 1, {0.3, 0, 0}, {1, 0, 0}, {1000, 0, 0}, 0.51},
    };
    for (const row& r : rows) {
        double t = r.t0;
        edge_param_step(&t, r.h, r.dir, r.a, r.b, r.c);
        EXPECT_NEAR(t, r.expect, 1e-12) << r.t0 << " " << r.dir;
    }
}

// The residuals handed to the solvers, against the derivatives of the cylinder's top arc on its
// plane side (x, y) = (2 cos pi t, 2 sin pi t) near its middle.
TEST(EdgeSolverCallbacks, UvExtremumAndUvClosest) {
    cylinder_solid cyl(2.0, 3.0);
    const edge_record* e = cyl.top_arc[0];
    edge_uv_coord_ctx c{e, 1, 1};
    double f = 9, df = 9, tol = 0;
    ASSERT_EQ(uv_extremum_cb(0.5, &c, 0, &f, &df, &tol), 0);
    EXPECT_NEAR(f, 0.0, 1e-12);
    EXPECT_NEAR(df, -2.0 * kPi * kPi, 0.05 * 2.0 * kPi * kPi);
    EXPECT_EQ(tol, 1e-9);
    EXPECT_EQ(uv_extremum_cb(0.5, &c, 40, &f, &df, &tol), 33);
    // Side 0 (u = pi t) has no second derivative: the search cannot turn there.
    edge_uv_coord_ctx flat{e, 0, 0};
    EXPECT_EQ(uv_extremum_cb(0.5, &flat, 0, &f, &df, &tol), 1);
    // The point of the arc nearest in uv to (0, 5) on the plane side is its middle.
    edge_uv_target_ctx u{e, 1, {0.0, 5.0}};
    double x[1] = {0.5}, g = 9, dg = 9;
    ASSERT_EQ(edge_uv_closest_cb(x, &u, 1, 0, &g, &dg), 0);
    EXPECT_NEAR(g, 0.0, 1e-12);
    EXPECT_GT(dg, 0.0);
    EXPECT_EQ(edge_uv_closest_cb(x, &u, 1, 11, &g, &dg), 2);
    double out[1] = {2.5};
    EXPECT_EQ(edge_uv_closest_cb(out, &u, 1, 0, &g, &dg), 2);
}

// The residual refuses a parameter more than 10000 from the middle of the edge: the search along
// the tangent extension of a straight edge 4 long stops with the refusal for a point 50000 beyond
// its end, and leaves t as it was; 20 beyond, it reaches t = 6.
TEST(EdgePntParam, TooFarAlongTheExtensionIsRefused) {
    solid s;
    geom_record* p = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    edge_record* e = s.line_edge(p, {0, 0}, {4, 0}, nullptr, {0, 0}, {0, 0}, 2);
    const double far_q[3] = {4.0 + 50000.0, 0, 0}, near_q[3] = {4.0 + 20.0, 0, 0};
    double t = 1.0;
    EXPECT_EQ(edge_pnt_param_clamped(e, far_q, &t), EDGE_NORMAL_PNT_REFUSED);
    EXPECT_EQ(t, 1.0);
    ASSERT_EQ(edge_pnt_param_clamped(e, near_q, &t), 0);
    EXPECT_NEAR(t, 6.0, 1e-9);
}

// An edge shorter than a tenth of the kernel's length tolerance is a point: at 0.09 of the
// tolerance it is, at 0.11 it is not; below the tolerance itself its point search answers
// degenerate and leaves t alone.
TEST(EdgeMeasures, PointLikeEdgesByTheTolerance) {
    const double eps = get_new_part_eps();
    ASSERT_GT(eps, 0.0);
    struct row {
        double length_in_eps;
        int is_point;
        int guess_status;
    };
    const row rows[] = {
        {0.09, 1, EDGE_GUESS_DEGENERATE}, {0.11, 0, EDGE_GUESS_DEGENERATE}, {2.0, 0, 0}};
    for (const row& r : rows) {
        solid s;
        geom_record* p = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        const double len = r.length_in_eps * eps;
        edge_record* e = s.line_edge(p, {1, 1}, {1 + len, 1}, nullptr, {0, 0}, {0, 0}, 2);
        EXPECT_EQ(edge_is_point(e, nullptr), r.is_point) << r.length_in_eps;
        const double q[3] = {1, 1, 0};
        double t = 0.77;
        EXPECT_EQ(edge_pnt_param(e, q, &t), r.guess_status) << r.length_in_eps;
        if (r.guess_status != 0)
            EXPECT_EQ(t, 0.77);
        else
            EXPECT_NEAR(t, 0.0, 1e-9);
        // The exact mode still finds a parameter on an edge of 0.09 eps.
        double te = -1;
        EXPECT_EQ(edge_pnt_param_guess(e, q, &te, nullptr, 1), 0);
        EXPECT_NEAR(te, 0.0, 1e-12);
    }
}

// The nearest point of a contour falls back to the polyline guess, and says so, when the Newton
// foot lies beyond the edge: a ring of one straight edge from (1, 1) to (3, 1) on the plane z = 0
// and a point on its line 2 beyond its end.
TEST(FindCntrNormalPoint, GuessStandsWhenTheFootLeavesTheEdge) {
    solid s;
    geom_record* p = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    edge_record* e = s.line_edge(p, {1, 1}, {3, 1}, nullptr, {0, 0}, {0, 0}, 2);
    const contour_record* c = s.ring(p, {e}, 1);
    const double q[3] = {5, 1, 0};
    edge_record* found = nullptr;
    double t = -1, h = -1, uv[2] = {0, 0}, x[3] = {0, 0, 0};
    EXPECT_EQ(find_cntr_normal_point(c, p, q, &found, &t, &h, uv, x), CNTR_NORMAL_PNT_GUESS_ONLY);
    EXPECT_EQ(found, e);
    EXPECT_EQ(t, 1.0);
    EXPECT_NEAR(h, 2.0, 1e-12);
    EXPECT_NEAR(uv[0], 3.0, 1e-12);
    EXPECT_NEAR(uv[1], 1.0, 1e-12);
    EXPECT_NEAR(x[0], 3.0, 1e-12);
    EXPECT_NEAR(x[1], 1.0, 1e-12);
    // Beside the edge the Newton foot stands.
    const double q2[3] = {2.5, 4, 0};
    EXPECT_EQ(find_cntr_normal_point(c, p, q2, &found, &t, &h, uv, x), 0);
    EXPECT_NEAR(t, 0.75, 1e-9);
    EXPECT_NEAR(h, 3.0, 1e-9);
    // Only the edge asked: 0 at once.
    EXPECT_EQ(find_cntr_normal_point(c, p, q, &found, nullptr, nullptr, nullptr, nullptr), 0);
}

// The point-in-contour family's parameter of a surface point on an edge runs through the bound
// search: with the search bound, the foot of a point 0.1 below the cylinder's top arc at the angle
// 0.3 pi is found from a poor guess; unbound, the guess stands.
TEST(EdgePntParam, BoundSearchServesTheSurfacePointParameter) {
    cylinder_solid cyl(2.0, 3.0);
    const double p[2] = {0.3 * kPi, 2.9};
    double t = -1, d = -1;
    const tal_func before = tal_call("edge_pnt_param_clamped");
    tal_bind("edge_pnt_param_clamped", tal_call_get_default());
    EXPECT_NE(srf_pnt_to_edge_param(cyl.side[0], cyl.top_arc[0], p, 0.6, &t, &d), 0);
    EXPECT_EQ(t, 0.6);
    tal_bind("edge_pnt_param_clamped", reinterpret_cast<tal_func>(&edge_pnt_param_clamped));
    EXPECT_EQ(srf_pnt_to_edge_param(cyl.side[0], cyl.top_arc[0], p, 0.6, &t, &d), 0);
    EXPECT_NEAR(t, 0.3, 1e-4);
    EXPECT_NEAR(d, 0.1, 1e-4);
    tal_bind("edge_pnt_param_clamped", before);
}
