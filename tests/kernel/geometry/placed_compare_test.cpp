// Placed surfaces: the uv map of a placement and the comparisons of two placed surfaces, checked
// by the closed forms of the surfaces: the point of the first surface at uv and the point of the
// second at the mapped uv are one world point.
#include <geometry/placed_compare.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_placed_equal.h>
#include <sectools/sec_entity.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "geometry_test/analytic.h"
#include "geometry_test/procedural.h"

using geometry_test::frame;
using geometry_test::srf_handle;

namespace {

constexpr double kPi = 3.14159265358979323846;
using v3 = std::array<double, 3>;

// The frame f turned by angle a about its own Z axis (flip: Z and Y reversed too), then moved by
// d along its Z and by e along its X.
frame turned(const frame& f, double a, double d = 0.0, double e = 0.0, bool flip = false) {
    frame g = f;
    const double c = std::cos(a), s = std::sin(a), k = flip ? -1.0 : 1.0;
    for (int i = 0; i < 3; ++i) {
        g.x[i] = c * f.x[i] + s * f.y[i];
        g.y[i] = k * (-s * f.x[i] + c * f.y[i]);
        g.z[i] = k * f.z[i];
        g.o[i] = f.o[i] + d * f.z[i] + e * f.x[i];
    }
    return g;
}

const srf_local_sys& sys_of(const geom_record* g) {
    return *reinterpret_cast<const srf_local_sys*>(g->srf_prim_ptr);
}

frame frame_of(const geom_record* g) {
    const srf_local_sys& m = sys_of(g);
    frame f;
    for (int i = 0; i < 3; ++i) {
        f.x[i] = m[i][0];
        f.y[i] = m[i][1];
        f.z[i] = m[i][2];
        f.o[i] = m[3][i];
    }
    return f;
}

// Closed forms of the analytic types in their own frame.
v3 closed_form(const geom_record* g, double u, double v) {
    const frame f = frame_of(g);
    const srf_prim* p = g->srf_prim_ptr;
    v3 out{};
    switch (g->geom_type) {
    case PLANE:
        f.point(u, v, 0, out.data());
        break;
    case CYLINDER: {
        const double r = p->cylinder.radius;
        f.point(r * std::cos(u), r * std::sin(u), v, out.data());
        break;
    }
    case CONE: {
        const double r = v * std::tan(p->cone.half_angle);
        f.point(r * std::cos(u), r * std::sin(u), v, out.data());
        break;
    }
    case TORUS: {
        const double r = p->torus.radius1 + p->torus.radius2 * std::cos(v);
        f.point(r * std::cos(u), r * std::sin(u), p->torus.radius2 * std::sin(v), out.data());
        break;
    }
    default:
        ADD_FAILURE() << "no closed form";
    }
    return out;
}

v3 placed(const double trf[4][3], const v3& p) {
    if (!trf)
        return p;
    v3 q;
    for (int i = 0; i < 3; ++i)
        q[i] = trf[3][i] + trf[i][0] * p[0] + trf[i][1] * p[1] + trf[i][2] * p[2];
    return q;
}

// For a grid of uv on a: a placed at uv is b placed at map(uv).
void expect_map_carries(const geom_record* a, const double ta[4][3], const geom_record* b,
                        const double tb[4][3], const double map[6], double tol = 1e-12) {
    for (double u : {-1.0, 0.3, 1.7, 4.0})
        for (double v : {0.25, 0.8, 1.9}) {
            const double u2 = map[0] * u + map[1] * v + map[2];
            const double v2 = map[3] * u + map[4] * v + map[5];
            const v3 p = placed(ta, closed_form(a, u, v)), q = placed(tb, closed_form(b, u2, v2));
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(p[i], q[i], tol) << "uv " << u << "," << v << " coord " << i;
        }
}

TEST(PlacedSrfUvMap, MovedSurfaceAtUvIsTheOriginalAtTheMappedUv) {
    // A placement turning 0.6 about the surface's own axis and lifting 1.5 along it (and, for
    // the plane, a shift along X too): the moved surface at uv is the original at map(uv).
    const frame base = geometry_test::tilted_frame();
    srf_handle srfs[] = {geometry_test::make_plane(base), geometry_test::make_cylinder(base, 2.0),
                         geometry_test::make_torus(base, 3.0, 1.0)};
    for (const srf_handle& g : srfs) {
        // The placement as a world map: turned by 0.6 about the frame's Z line, lifted along it
        // (cylinder) or shifted in the plane (plane), so that the surface stays on itself.
        const frame moved = turned(base, 0.6, g->geom_type == CYLINDER ? 1.5 : 0.0,
                                   g->geom_type == PLANE ? 0.7 : 0.0);
        // trf = moved o base^-1, built from the two frames.
        double fb[4][3], fm[4][3], trf[4][3];
        base.to(fb);
        moved.to(fm);
        // base is orthonormal: its inverse rotation is the transpose.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                trf[i][j] = 0;
                for (int k = 0; k < 3; ++k)
                    trf[i][j] += fm[i][k] * fb[j][k];
            }
        for (int i = 0; i < 3; ++i) {
            trf[3][i] = fm[3][i];
            for (int j = 0; j < 3; ++j)
                trf[3][i] -= trf[i][j] * fb[3][j];
        }
        double map[6];
        ASSERT_EQ(placed_srf_uv_map(trf, g.get(), map), K_OK);
        for (double u : {0.1, 2.0, 5.0})
            for (double v : {-0.5, 0.4}) {
                const v3 p = placed(trf, closed_form(g.get(), u, v));
                const v3 q = closed_form(g.get(), map[0] * u + map[1] * v + map[2],
                                         map[3] * u + map[4] * v + map[5]);
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(p[i], q[i], 1e-12) << g->geom_type;
            }
    }
}

TEST(PlacedSrfUvMap, FlippedConeAddsHalfATurnAndOtherTypesWriteNothing) {
    // A half turn about X reverses the cone's axis: s = -1, angle shift atan2(0, 1) + pi.
    srf_handle cone = geometry_test::make_cone(geometry_test::identity_frame(), 0.4);
    const double trf[4][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 0}};
    double map[6];
    ASSERT_EQ(placed_srf_uv_map(trf, cone.get(), map), K_OK);
    const double want[6] = {-1, 0, kPi, 0, -1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(map[i], want[i], 1e-15) << i;
    srf_handle oc = geometry_test::make_offset_cone(geometry_test::identity_frame(), 0.4, 1.25);
    ASSERT_EQ(placed_srf_uv_map(trf, oc.get(), map), K_OK);
    EXPECT_NEAR(map[2], kPi, 1e-15);
    EXPECT_NEAR(map[5], 2.5, 1e-15); // twice pole_v

    srf_handle coons = geometry_test::new_surface(COONS, 0, 0, 1, 1);
    double untouched[6] = {7, 7, 7, 7, 7, 7};
    EXPECT_EQ(placed_srf_uv_map(trf, coons.get(), untouched), K_OK);
    EXPECT_EQ(untouched[0], 7.0);
    EXPECT_EQ(placed_srf_uv_map(trf, nullptr, map), K_INVALID_INPUT);
    EXPECT_EQ(placed_srf_uv_map(trf, cone.get(), nullptr), K_INVALID_INPUT);
}

TEST(PlacedSamePlanes, SameAndOppositeSenseWithTheirMaps) {
    const frame base = geometry_test::tilted_frame();
    srf_handle a = geometry_test::make_plane(base, -2, -1, 3, 2);
    struct row {
        double angle, shift;
        bool flip;
        int want;
    };
    const row rows[] = {
        {0.0, 0.0, false, 1}, {0.9, 0.0, false, 1}, {-2.2, 0.0, true, -1}, {1.3, 0.05, false, 0}};
    for (const row& r : rows) {
        // b: a's plane turned in-plane and moved along its X by 1.2 (and off it by `shift`).
        frame fb = turned(base, r.angle, r.shift, 1.2, r.flip);
        srf_handle b = geometry_test::make_plane(fb, -5, -5, 5, 5);
        double map[6];
        EXPECT_EQ(placed_same_plns(a.get(), nullptr, b.get(), nullptr, 1e-6, map), r.want)
            << r.angle;
        if (r.want != 0)
            expect_map_carries(a.get(), nullptr, b.get(), nullptr, map);
    }
}

TEST(PlacedSamePlanes, PlacementsAreApplied) {
    // b lies 3 above a; placing b 3 lower makes them one plane.
    srf_handle a = geometry_test::make_plane(geometry_test::identity_frame());
    frame up = geometry_test::identity_frame();
    up.o[2] = 3.0;
    srf_handle b = geometry_test::make_plane(up);
    const double down[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5, 0, -3}};
    EXPECT_EQ(placed_same_plns(a.get(), nullptr, b.get(), nullptr, 1e-6, nullptr), 0);
    double map[6];
    EXPECT_EQ(placed_same_plns(a.get(), nullptr, b.get(), down, 1e-6, map), 1);
    expect_map_carries(a.get(), nullptr, b.get(), down, map);
    EXPECT_EQ(placed_same_plns(nullptr, nullptr, b.get(), down, 1e-6, map), 0);
}

TEST(PlacedSameCylinders, AxisTurnOffsetAndRadius) {
    const frame base = geometry_test::tilted_frame();
    srf_handle a = geometry_test::make_cylinder(base, 2.0);
    struct row {
        double angle, lift, side, radius;
        bool flip;
        int want;
    };
    const row rows[] = {{0.7, 1.5, 0.0, 2.0, false, 1},
                        {-2.0, -0.3, 0.0, 2.0, true, 1},
                        {0.0, 0.0, 1e-3, 2.0, false, 0},
                        {0.0, 0.0, 0.0, 2.001, false, 0},
                        {0.0, 0.0, 1e-7, 2.0, false, 1}};
    for (const row& r : rows) {
        srf_handle b =
            geometry_test::make_cylinder(turned(base, r.angle, r.lift, r.side, r.flip), r.radius);
        double map[6];
        EXPECT_EQ(placed_same_cyls(a.get(), nullptr, b.get(), nullptr, 1e-6, map), r.want);
        if (r.want)
            expect_map_carries(a.get(), nullptr, b.get(), nullptr, map, 1e-6);
    }
}

TEST(PlacedSameCones, HalfAnglesSupplementaryAndOfOppositeSign) {
    srf_handle a = geometry_test::make_cone(geometry_test::identity_frame(), 0.3);
    struct row {
        double half;
        int want;
    };
    const row rows[] = {{0.3, 1}, {kPi - 0.3, -1}, {-0.3, -1}, {0.3 + 0.001, 1}, {0.31, 0}};
    for (const row& r : rows) {
        srf_handle b = geometry_test::make_cone(geometry_test::identity_frame(), r.half);
        double map[6];
        EXPECT_EQ(placed_same_cones(a.get(), nullptr, b.get(), nullptr, 1e-6, map), r.want)
            << r.half;
        // The reversed openings run half a turn round: the map adds pi to u.
        if (r.want != 0 && std::fabs(std::fabs(r.half) - 0.3) < 1e-9)
            expect_map_carries(a.get(), nullptr, b.get(), nullptr, map);
        if (r.want == -1 && std::fabs(r.half) < 1)
            EXPECT_NEAR(map[2], kPi, 1e-15);
    }
    srf_handle supp = geometry_test::make_cone(geometry_test::identity_frame(), kPi - 0.3);
    double smap[6];
    ASSERT_EQ(placed_same_cones(a.get(), nullptr, supp.get(), nullptr, 1e-6, smap), -1);
    expect_map_carries(a.get(), nullptr, supp.get(), nullptr, smap);
    // Turned about the axis: one cone, map u' = u - angle.
    srf_handle b = geometry_test::make_cone(turned(geometry_test::identity_frame(), 0.8), 0.3);
    double map[6];
    EXPECT_EQ(placed_same_cones(a.get(), nullptr, b.get(), nullptr, 1e-6, map), 1);
    expect_map_carries(a.get(), nullptr, b.get(), nullptr, map);
    // Apex elsewhere: different.
    srf_handle c = geometry_test::make_cone(turned(geometry_test::identity_frame(), 0, 0.1), 0.3);
    EXPECT_EQ(placed_same_cones(a.get(), nullptr, c.get(), nullptr, 1e-6, map), 0);
    srf_handle cyl = geometry_test::make_cylinder(geometry_test::identity_frame(), 1.0);
    EXPECT_EQ(placed_same_cones(a.get(), nullptr, cyl.get(), nullptr, 1e-6, map), 0);
}

TEST(PlacedSameTori, RadiiAndCentre) {
    const frame base = geometry_test::tilted_frame();
    srf_handle a = geometry_test::make_torus(base, 3.0, 1.0);
    srf_handle same = geometry_test::make_torus(turned(base, 1.1), 3.0, 1.0);
    double map[6];
    EXPECT_EQ(placed_same_tori(a.get(), nullptr, same.get(), nullptr, 1e-6, map), 1);
    expect_map_carries(a.get(), nullptr, same.get(), nullptr, map);
    srf_handle r1 = geometry_test::make_torus(base, 3.01, 1.0);
    srf_handle r2 = geometry_test::make_torus(base, 3.0, 0.99);
    srf_handle moved = geometry_test::make_torus(turned(base, 0, 0.01), 3.0, 1.0);
    EXPECT_EQ(placed_same_tori(a.get(), nullptr, r1.get(), nullptr, 1e-6, map), 0);
    EXPECT_EQ(placed_same_tori(a.get(), nullptr, r2.get(), nullptr, 1e-6, map), 0);
    EXPECT_EQ(placed_same_tori(a.get(), nullptr, moved.get(), nullptr, 1e-6, map), 0);
}

TEST(PlaneCornersOnPlane, AllFourCornersWithinTheTolerance) {
    srf_handle g = geometry_test::make_plane(geometry_test::identity_frame(), -1, -1, 1, 1);
    const double z[3] = {0, 0, 1}, at0[3] = {5, 5, 0}, at1[3] = {0, 0, 1e-3};
    EXPECT_EQ(plane_corners_on_plane(z, at0, g.get(), nullptr, 1e-6), 1);
    EXPECT_EQ(plane_corners_on_plane(z, at1, g.get(), nullptr, 1e-6), 0);
    // Tilted by a placement: the corners at x = +-1 rise and fall by 0.01.
    const double tilt[4][3] = {{1, 0, 0}, {0, 1, 0}, {0.01, 0, 1}, {0, 0, 0}};
    EXPECT_EQ(plane_corners_on_plane(z, at0, g.get(), tilt, 0.005), 0);
    EXPECT_EQ(plane_corners_on_plane(z, at0, g.get(), tilt, 0.02), 1);
}

// ---- Procedural surfaces --------------------------------------------------------------------

struct proc_fixture : ::testing::Test {
    void SetUp() override { proc_test::ensure_ent_types(); }
};

using PlacedSameTabCyls = proc_fixture;
using PlacedSameSrfRevs = proc_fixture;
using EqualEntPlaced = proc_fixture;
using CurveToWorld = proc_fixture;

TEST_F(EqualEntPlaced, SameReversedAndDifferentCurves) {
    sec_entity* a = proc_test::line_ent({0, 0, 0}, {1, 2, 0});
    sec_entity* rev = proc_test::line_ent({1, 2, 0}, {0, 0, 0});
    sec_entity* arc = proc_test::arc_ent(
        {0.5, 1, 0}, std::sqrt(1.25), {1 / std::sqrt(5.0), 2 / std::sqrt(5.0), 0},
        {-2 / std::sqrt(5.0), 1 / std::sqrt(5.0), 0}, kPi, 2 * kPi);
    double k = 0, c = 0;
    EXPECT_EQ(equal_ent_placed(a, nullptr, a, nullptr, 1e-9, &k, &c), 1);
    EXPECT_EQ(k, 1.0);
    EXPECT_EQ(c, 0.0);
    EXPECT_EQ(equal_ent_placed(a, nullptr, rev, nullptr, 1e-9, &k, &c), -1);
    EXPECT_EQ(k, 1.0);
    EXPECT_EQ(c, 1.0);
    // The arc shares the line's ends but not its points.
    EXPECT_EQ(equal_ent_placed(a, nullptr, arc, nullptr, 1e-6, &k, &c), 0);
    // Moved by a placement onto the other.
    const double shift[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 3}};
    sec_entity* up = proc_test::line_ent({0, 0, -3}, {1, 2, -3});
    EXPECT_EQ(equal_ent_placed(a, nullptr, up, shift, 1e-9, &k, &c), 1);
    EXPECT_EQ(equal_ent_placed(nullptr, nullptr, up, shift, 1e-9, &k, &c), 0);
    for (sec_entity* e : {a, rev, arc, up})
        release_sec_entity(e);
}

TEST_F(PlacedSameTabCyls, LiftedCopyAndDifferentProfile) {
    // An arc profile in the XY plane; b: the same profile in a frame 2 higher.
    proc_test::srf_holder a(TAB_CYL), b(TAB_CYL), c(TAB_CYL);
    proc_test::make_tab_cyl(a, proc_test::frame::identity(),
                            proc_test::arc_ent({0, 0, 0}, 2.0, {1, 0, 0}, {0, 1, 0}, 0.2, 2.0), 0,
                            1);
    proc_test::make_tab_cyl(b, proc_test::frame({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 2}),
                            proc_test::arc_ent({0, 0, 0}, 2.0, {1, 0, 0}, {0, 1, 0}, 0.2, 2.0), 0,
                            1);
    proc_test::make_tab_cyl(c, proc_test::frame::identity(),
                            proc_test::arc_ent({0, 0, 0}, 2.1, {1, 0, 0}, {0, 1, 0}, 0.2, 2.0), 0,
                            1);
    double map[6];
    EXPECT_EQ(
        placed_same_tab_cyls(&a.prim()->tab_cyl, nullptr, &b.prim()->tab_cyl, nullptr, 1e-6, map),
        1);
    const double want[6] = {1, 0, 0, 0, 1, -2}; // v on b is v on a less the lift
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(map[i], want[i], 1e-12) << i;
    EXPECT_EQ(
        placed_same_tab_cyls(&a.prim()->tab_cyl, nullptr, &c.prim()->tab_cyl, nullptr, 1e-6, map),
        0);
    EXPECT_EQ(placed_same_tab_cyls(nullptr, nullptr, &c.prim()->tab_cyl, nullptr, 1e-6, map), 0);
}

TEST_F(PlacedSameSrfRevs, TurnedAboutTheAxisAndReversedProfile) {
    // Profile from (1, 0, 0) to (2, 0, 1) in the XZ plane; b's frame is turned 0.5 about Z.
    proc_test::srf_holder a(SRF_REV), b(SRF_REV), r(SRF_REV), d(SRF_REV);
    proc_test::make_srf_rev(a, proc_test::frame::identity(),
                            proc_test::line_ent({1, 0, 0}, {2, 0, 1}));
    const double c5 = std::cos(0.5), s5 = std::sin(0.5);
    const proc_test::frame t({c5, s5, 0}, {-s5, c5, 0}, {0, 0, 1}, {0, 0, 0});
    proc_test::make_srf_rev(b, t, proc_test::line_ent({1, 0, 0}, {2, 0, 1}));
    proc_test::make_srf_rev(r, t, proc_test::line_ent({2, 0, 1}, {1, 0, 0}));
    proc_test::make_srf_rev(d, t, proc_test::line_ent({1, 0, 0}, {2, 0, 1.5}));
    double map[6];
    EXPECT_EQ(
        placed_same_srf_revs(&a.prim()->srf_rev, nullptr, &b.prim()->srf_rev, nullptr, 1e-6, map),
        1);
    const double want[6] = {1, 0, -0.5, 0, 1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(map[i], want[i], 1e-12) << i;
    EXPECT_EQ(
        placed_same_srf_revs(&a.prim()->srf_rev, nullptr, &r.prim()->srf_rev, nullptr, 1e-6, map),
        1);
    const double want_r[6] = {1, 0, -0.5, 0, -1, 1}; // v' = 1 - v
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(map[i], want_r[i], 1e-12) << i;
    EXPECT_EQ(
        placed_same_srf_revs(&a.prim()->srf_rev, nullptr, &d.prim()->srf_rev, nullptr, 1e-6, map),
        0);
}

TEST_F(CurveToWorld, PlanarArcBecomesASpaceArcAndIsPlaced) {
    sec_entity* arc = proc_test::plane_arc_ent(1, 0, 2, 0, kPi / 2);
    auto* rec = reinterpret_cast<sec_arc*>(arc); // its ends, as a sketch keeps them
    rec->end1[0] = 3;
    rec->end2[0] = 1;
    rec->end2[1] = 2;
    const double trf[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 5}};
    sec_entity* out = nullptr;
    ASSERT_EQ(curve_to_world(&out, arc, trf), K_OK);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->type & SEC_TYPE_CODE_MASK, SEC_ENT_ARC_Z);
    // The arc's mid point (1 + 2 cos 45, 2 sin 45, 0) mapped by (x, y, z) -> (y, -x, z + 5).
    double p[3];
    ASSERT_EQ(eval_section_entity(out, 0.5, p, nullptr, nullptr), 0);
    const double h = std::sqrt(2.0);
    EXPECT_NEAR(p[0], h, 1e-12);
    EXPECT_NEAR(p[1], -1 - h, 1e-12);
    EXPECT_NEAR(p[2], 5, 1e-12);
    release_sec_entity(out);
    release_sec_entity(arc);
    EXPECT_EQ(curve_to_world(nullptr, arc, trf), K_INVALID_INPUT);
}

} // namespace
