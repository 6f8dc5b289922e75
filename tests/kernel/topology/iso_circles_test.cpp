// Circles of iso-lines against their closed forms (cylinder, cone, offset cone, torus, sphere,
// surfaces of revolution, ruled surfaces between circles, tabulated cylinders), the frames of
// circular and elliptic entities, the ellipse between two conics against the linear blend of
// their points, the placed ellipse frames, the plane of a placed entity, and the iso-line
// shape tests that reach these services by name.
#include <topology/iso_shapes.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <qb/registry.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/id_context.h>
#include <topology/edge_iso.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "geometry_test/analytic.h"
#include "geometry_test/procedural.h"
#include "store_test/id_context.h"

namespace {

using geometry_test::srf_handle;
using v3 = std::array<double, 3>;

constexpr double kPiC = 3.14159265358979323846;

// Binds `fn` under `name` for the scope and puts back what was bound before.
struct circle_bind_scope {
    const char* name;
    tal_func before;
    circle_bind_scope(const char* n, tal_func fn) : name(n), before(tal_call(n)) {
        tal_bind(n, fn);
    }
    ~circle_bind_scope() { tal_bind(name, before); }
    circle_bind_scope(const circle_bind_scope&) = delete;
    circle_bind_scope& operator=(const circle_bind_scope&) = delete;
};

template <typename F>
tal_func to_tal(F* f) {
    return reinterpret_cast<tal_func>(f);
}

void expect_v3(const double* got, const v3& want, double tol, const char* what) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], tol) << what << " [" << i << "]";
}

// Every point of the iso-line (x, k) lies on the circle: at the radius from the centre, in the
// plane through the centre normal to the axis.
void expect_points_on_circle(const geom_record* srf, double x, int k, double r, const double* c,
                             const double* a, double tol) {
    const double al = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    ASSERT_GT(al, 0.0);
    for (int j = 0; j <= 8; ++j) {
        const double run =
            srf->envlp[0][1 - k] + (srf->envlp[1][1 - k] - srf->envlp[0][1 - k]) * j / 8.0;
        double uv[2], p[3];
        uv[k] = x;
        uv[1 - k] = run;
        ASSERT_EQ(eval_srf(srf, uv, p, nullptr, nullptr, nullptr), 0);
        const double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        const double h = (d[0] * a[0] + d[1] * a[1] + d[2] * a[2]) / al;
        EXPECT_NEAR(h, 0.0, tol) << "off the circle's plane at run " << run;
        EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), r, tol)
            << "off the radius at run " << run;
    }
}

// ---- Circles of iso-lines ---------------------------------------------------------------------

struct rca_case {
    const char* what;
    int type; // 0 cylinder, 1 cone, 2 offset cone, 3 torus, 4 sphere
    bool tilted;
    double a, b; // radius or half angle, and tube radius or pole
    double x;
    int family;
    double radius;
    double height; // centre = O + height Z (family 0)
};

srf_handle rca_surface(const rca_case& c) {
    const geometry_test::frame f =
        c.tilted ? geometry_test::tilted_frame() : geometry_test::identity_frame();
    switch (c.type) {
    case 0:
        return geometry_test::make_cylinder(f, c.a, -3, 3);
    case 1:
        return geometry_test::make_cone(f, c.a, -3, 3);
    case 2:
        return geometry_test::make_offset_cone(f, c.a, c.b, -3, 3);
    case 3:
        return geometry_test::make_torus(f, c.a, c.b);
    default:
        return geometry_test::make_torus(f, 0.0, c.b, -kPiC / 2, kPiC / 2);
    }
}

TEST(IsolineRadiusCenterAxis, CirclesOfSurfacesOfRevolution) {
    const double s30 = 0.5, c30 = std::sqrt(3.0) / 2;
    const rca_case cases[] = {
        {"cylinder r 5, v 2", 0, false, 5.0, 0, 2.0, 0, 5.0, 2.0},
        {"tilted cylinder r 5, v -1.5", 0, true, 5.0, 0, -1.5, 0, 5.0, -1.5},
        {"cone 45 deg, v 2", 1, false, kPiC / 4, 0, 2.0, 0, 2.0, 2.0},
        {"cone 45 deg, v -2", 1, false, kPiC / 4, 0, -2.0, 0, 2.0, -2.0},
        {"tilted cone 30 deg, v 3", 1, true, kPiC / 6, 0, 3.0, 0, std::sqrt(3.0), 3.0},
        {"offset cone 45 deg pole 1, v 3", 2, false, kPiC / 4, 1.0, 3.0, 0, 2.0, 2.0},
        {"torus R 10 r 2, tube angle pi/2", 3, false, 10.0, 2.0, kPiC / 2, 0, 10.0, 2.0},
        {"torus R 10 r 2, tube angle pi", 3, true, 10.0, 2.0, kPiC, 0, 8.0, 0.0},
        {"sphere r 3, latitude 30 deg", 4, true, 0.0, 3.0, kPiC / 6, 0, 3.0 * c30, 3.0 * s30},
    };
    for (const rca_case& c : cases) {
        SCOPED_TRACE(c.what);
        srf_handle s = rca_surface(c);
        const double(*sys)[3] = s->srf_prim_ptr->plane.local_sys;
        double r = -1, centre[3], axis[3];
        isoline_radius_center_axis(s.get(), c.x, &r, centre, axis, c.family);
        EXPECT_NEAR(r, c.radius, 1e-12);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(centre[i], sys[3][i] + c.height * sys[i][2], 1e-12);
            EXPECT_NEAR(axis[i], sys[i][2], 1e-12);
        }
        // isoline_circle answers the same circle for the v-line, and the surface agrees.
        double r2 = -1, c2[3], a2[3];
        ASSERT_EQ(isoline_circle(s.get(), c.x, 1, &r2, c2, a2), 1);
        EXPECT_EQ(r2, r);
        expect_points_on_circle(s.get(), c.x, 1, r, centre, axis, 1e-9);
    }
}

TEST(IsolineRadiusCenterAxis, TubeCirclesOfATorus) {
    // Torus R 10, r 2 on the tilted frame: the tube circle at u = x lies in the plane of Z and
    // w = cos x X + sin x Y, centred at O + 10 w, with axis Z x w.
    const geometry_test::frame f = geometry_test::tilted_frame();
    srf_handle t = geometry_test::make_torus(f, 10.0, 2.0);
    for (double x : {0.0, kPiC / 3, 2.5}) {
        SCOPED_TRACE(x);
        double w[3], c[3], z[3], a[3];
        f.vector(std::cos(x), std::sin(x), 0, w);
        f.vector(0, 0, 1, z);
        f.point(10 * std::cos(x), 10 * std::sin(x), 0, c);
        a[0] = z[1] * w[2] - z[2] * w[1];
        a[1] = z[2] * w[0] - z[0] * w[2];
        a[2] = z[0] * w[1] - z[1] * w[0];
        double r = -1, centre[3], axis[3];
        isoline_radius_center_axis(t.get(), x, &r, centre, axis, 1);
        EXPECT_NEAR(r, 2.0, 1e-12);
        expect_v3(centre, {c[0], c[1], c[2]}, 1e-12, "centre");
        expect_v3(axis, {a[0], a[1], a[2]}, 1e-12, "axis");
        // The u-line of a torus is that tube circle.
        double r2 = -1, c2[3], a2[3];
        ASSERT_EQ(isoline_circle(t.get(), x, 0, &r2, c2, a2), 1);
        expect_v3(c2, {c[0], c[1], c[2]}, 1e-12, "isoline_circle centre");
        expect_points_on_circle(t.get(), x, 0, 2.0, c, a, 1e-9);
    }
}

TEST(IsolineRadiusCenterAxis, OutsNullAndOtherTypesWriteNothing) {
    srf_handle plane = geometry_test::make_plane(geometry_test::identity_frame());
    double r = 7.0, c[3] = {7, 7, 7}, a[3] = {7, 7, 7};
    isoline_radius_center_axis(plane.get(), 1.0, &r, c, a, 0);
    EXPECT_EQ(r, 7.0);
    expect_v3(c, {7, 7, 7}, 0, "centre");
    expect_v3(a, {7, 7, 7}, 0, "axis");
    EXPECT_EQ(isoline_circle(plane.get(), 1.0, 1, &r, c, a), 0);
    isoline_radius_center_axis(nullptr, 1.0, &r, c, a, 0);
    EXPECT_EQ(r, 7.0);
    // Only the radius asked for.
    srf_handle cyl = geometry_test::make_cylinder(geometry_test::identity_frame(), 4.0);
    isoline_radius_center_axis(cyl.get(), 1.0, &r, nullptr, nullptr, 0);
    EXPECT_EQ(r, 4.0);
    // A ruling of a cylinder or cone is no circle; neither is a NaN parameter or a bad index.
    EXPECT_EQ(isoline_circle(cyl.get(), 1.0, 0, &r, c, a), 0);
    EXPECT_EQ(isoline_circle(cyl.get(), NAN, 1, &r, c, a), 0);
    EXPECT_EQ(isoline_circle(cyl.get(), 1.0, 2, &r, c, a), 0);
}

TEST(IsolineCircle, CurveTypesThroughTheirCircles) {
    using proc_test::frame;
    using proc_test::srf_holder;
    const frame id = frame::identity();
    {
        // A surface of revolution over the line x = 2 (a cylinder of radius 2, z from 0 to 4):
        // the v-line at 0.5 is the circle of radius 2 at height 2.
        srf_holder s(SRF_REV);
        proc_test::make_srf_rev(s, id, proc_test::line_ent({2, 0, 0}, {2, 0, 4}));
        double r = -1, c[3], a[3];
        ASSERT_EQ(isoline_circle(s.g, 0.5, 1, &r, c, a), 1);
        EXPECT_NEAR(r, 2.0, 1e-12);
        expect_v3(c, {0, 0, 2}, 1e-12, "centre");
        expect_v3(a, {0, 0, 1}, 1e-12, "axis");
        EXPECT_EQ(isoline_circle(s.g, 0.5, 0, &r, c, a), 0); // a line meridian
    }
    {
        // Over the circle of radius 1 about (5, 0, 0) in the xz plane (a torus): the meridian at
        // angle pi/2 is that circle about (0, 5, 0), its axis Z x ... turned to (1, 0, 0).
        srf_holder s(SRF_REV);
        proc_test::make_srf_rev(
            s, id, proc_test::arc_ent({5, 0, 0}, 1.0, {1, 0, 0}, {0, 0, 1}, 0.0, 2 * kPiC));
        double r = -1, c[3], a[3];
        ASSERT_EQ(isoline_circle(s.g, kPiC / 2, 0, &r, c, a), 1);
        EXPECT_NEAR(r, 1.0, 1e-12);
        expect_v3(c, {0, 5, 0}, 1e-12, "meridian centre");
        expect_v3(a, {1, 0, 0}, 1e-12, "meridian axis"); // (0, -1, 0) turned by pi/2
        expect_points_on_circle(s.g, kPiC / 2, 0, 1.0, c, a, 1e-9);
        // Its parallel at the top of the profile (t = 0.25: (5, 0, 1)) has radius 5 at height 1.
        ASSERT_EQ(isoline_circle(s.g, 0.25, 1, &r, c, a), 1);
        EXPECT_NEAR(r, 5.0, 1e-12);
        expect_v3(c, {0, 0, 1}, 1e-12, "parallel centre");
    }
    {
        // A ruled surface between coaxial circles of radii 4 (z = 0) and 6 (z = 0, lifted by 2):
        // the v-line at 0.25 is the circle of radius 4.5 at height 0.5.
        srf_holder s(RULED_SRF);
        proc_test::make_ruled(
            s, id, 2.0, proc_test::arc_ent({0, 0, 0}, 4.0, {1, 0, 0}, {0, 1, 0}, 0, 2 * kPiC),
            proc_test::arc_ent({0, 0, 0}, 6.0, {1, 0, 0}, {0, 1, 0}, 0, 2 * kPiC));
        store_test::fixes_on_scope fx({});
        double r = -1, c[3], a[3];
        ASSERT_EQ(isoline_circle(s.g, 0.25, 1, &r, c, a), 1);
        EXPECT_NEAR(r, 4.5, 1e-12);
        expect_v3(c, {0, 0, 0.5}, 1e-12, "centre");
        expect_v3(a, {0, 0, 1}, 1e-12, "axis");
        expect_points_on_circle(s.g, 0.25, 1, 4.5, c, a, 1e-9);
        // The boundaries themselves; the second lifted by the height.
        ASSERT_EQ(isoline_circle(s.g, 1.0, 1, &r, c, a), 1);
        EXPECT_NEAR(r, 6.0, 1e-12);
        expect_v3(c, {0, 0, 2}, 1e-12, "second boundary");
        EXPECT_EQ(isoline_circle(s.g, 0.25, 0, &r, c, a), 0); // a ruling
        {
            store_test::fixes_on_scope no_blend({596});
            EXPECT_EQ(isoline_circle(s.g, 0.25, 1, &r, c, a), 0);
            EXPECT_EQ(isoline_circle(s.g, 0.0, 1, &r, c, a), 1);
        }
    }
    {
        // Circles whose centres are not on one axis line blend into no circle.
        srf_holder s(RULED_SRF);
        proc_test::make_ruled(
            s, id, 2.0, proc_test::arc_ent({0, 0, 0}, 4.0, {1, 0, 0}, {0, 1, 0}, 0, 2 * kPiC),
            proc_test::arc_ent({1, 0, 0}, 6.0, {1, 0, 0}, {0, 1, 0}, 0, 2 * kPiC));
        store_test::fixes_on_scope fx({});
        EXPECT_EQ(isoline_circle(s.g, 0.5, 1, nullptr, nullptr, nullptr), 0);
    }
    {
        // A tabulated cylinder over the arc of radius 3 about (1, 2): the v-line at 4 is that
        // circle at height 4; the u-line is a generator.
        srf_holder s(TAB_CYL);
        proc_test::make_tab_cyl(s, id, proc_test::plane_arc_ent(1, 2, 3.0, 0, kPiC), 0, 5);
        double r = -1, c[3], a[3];
        ASSERT_EQ(isoline_circle(s.g, 4.0, 1, &r, c, a), 1);
        EXPECT_NEAR(r, 3.0, 1e-12);
        expect_v3(c, {1, 2, 4}, 1e-12, "centre");
        expect_v3(a, {0, 0, 1}, 1e-12, "axis");
        EXPECT_EQ(isoline_circle(s.g, 0.5, 0, &r, c, a), 0);
    }
}

TEST(IsolineCircle, AFilletsCrossSectionCircle) {
    // A straight fillet of radius 3 about the z axis: boundary points (3, 0, w), centres (0, 0, w),
    // axis tangent (0, 0, 1); v runs with w over [0, 2].
    proc_test::srf_holder f(FILLET_SRF);
    proc_test::make_fillet(
        f,
        {{0.0, {3, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}},
         {2.0, {3, 0, 2}, {0, 0, 1}, {0, 0, 2}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}}},
        0.0, 2.0, 0.0, kPiC / 2);
    double r = -1, c[3], a[3];
    ASSERT_EQ(isoline_circle(f.g, 0.25, 1, &r, c, a), 1);
    EXPECT_NEAR(r, 3.0, 1e-12);
    expect_v3(a, {0, 0, 1}, 1e-12, "axis");
    EXPECT_NEAR(c[0], 0.0, 1e-12);
    EXPECT_NEAR(c[1], 0.0, 1e-12);
    // The surface's own points at that v lie on the circle.
    expect_points_on_circle(f.g, 0.25, 1, r, c, a, 1e-9);
    EXPECT_EQ(isoline_circle(f.g, 0.25, 0, &r, c, a), 0);
}

// ---- Entity data and frames -------------------------------------------------------------------

TEST(CircEntityData, TypesOffsetAndPlacement) {
    proc_test::ensure_ent_types();
    sec_entity* arc3 = proc_test::plane_arc_ent(1, 2, 3.0, 0, 1);
    sec_entity* arc22 = proc_test::arc_ent({1, 1, 1}, 2.0, {0, 1, 0}, {0, 0, 1}, 0, 1);
    sec_entity* arc15 = proc_test::new_entity(SEC_ENT_ARC_Z);
    auto* z = reinterpret_cast<sec_arc_z*>(arc15);
    z->radius = 5.0;
    z->center[0] = -1;
    z->z_vec[1] = 1.0;
    sec_entity* line = proc_test::line_ent({0, 0, 0}, {1, 0, 0});
    double r = -1, c[3], a[3];
    ASSERT_EQ(circ_entity_data(&r, nullptr, a, c, arc3, nullptr), 1);
    EXPECT_EQ(r, 3.0);
    expect_v3(c, {1, 2, 0}, 0, "arc centre");
    expect_v3(a, {0, 0, 1}, 0, "arc axis");
    ASSERT_EQ(circ_entity_data(&r, nullptr, a, c, arc22, nullptr), 1);
    EXPECT_EQ(r, 2.0);
    expect_v3(a, {1, 0, 0}, 0, "arc in frame: axis");
    ASSERT_EQ(circ_entity_data(&r, nullptr, a, c, arc15, nullptr), 1);
    EXPECT_EQ(r, 5.0);
    expect_v3(c, {-1, 0, 0}, 0, "arc in space: centre");
    expect_v3(a, {0, 1, 0}, 0, "arc in space: axis");
    // Offset along the local z, then placed by the tilted frame.
    const geometry_test::frame f = geometry_test::tilted_frame();
    double m[4][3];
    f.to(m);
    const double off = 2.0;
    ASSERT_EQ(circ_entity_data(&r, &off, a, c, arc3, m), 1);
    double wc[3], wa[3];
    f.point(1, 2, 2, wc);
    f.vector(0, 0, 1, wa);
    expect_v3(c, {wc[0], wc[1], wc[2]}, 1e-12, "placed centre");
    expect_v3(a, {wa[0], wa[1], wa[2]}, 1e-12, "placed axis");
    EXPECT_EQ(circ_entity_data(&r, nullptr, a, c, line, nullptr), 0);
    EXPECT_EQ(circ_entity_data(&r, nullptr, a, c, nullptr, nullptr), 0);
    for (sec_entity* e : {arc3, arc22, arc15, line})
        release_sec_entity(e);
}

TEST(ConicEntityFrame, ArcsAndEllipses) {
    proc_test::ensure_ent_types();
    // The arc of radius 2 about (1, 1) starting at (1, 3): x axis towards the start.
    sec_entity* arc = proc_test::plane_arc_ent(1, 1, 2.0, kPiC / 2, kPiC);
    auto* a3 = reinterpret_cast<sec_arc*>(arc);
    a3->end1[0] = 1;
    a3->end1[1] = 3;
    sec_entity* ell = proc_test::ellipse_ent({0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, 3, 1, 0.5, 2.0);
    sec_entity* full = proc_test::ellipse_ent({0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, 3, 1, 0, 2 * kPiC,
                                              SEC_ENT_FULL_ELLIPSE);
    sec_entity* line = proc_test::line_ent({0, 0, 0}, {1, 0, 0});
    double x[3], y[3], c[3], r1, r2, t0, t1;
    {
        store_test::fixes_on_scope fx({});
        ASSERT_EQ(conic_entity_frame(y, arc, x, c, &r1, &r2, &t0, &t1), 1);
        expect_v3(x, {0, 1, 0}, 1e-15, "arc x");
        expect_v3(y, {-1, 0, 0}, 1e-15, "arc y");
        expect_v3(c, {1, 1, 0}, 0, "arc centre");
        EXPECT_EQ(r1, 2.0);
        EXPECT_EQ(r2, 2.0);
        EXPECT_EQ(t0, kPiC / 2);
        EXPECT_EQ(t1, kPiC);
        ASSERT_EQ(conic_entity_frame(y, ell, x, c, &r1, &r2, &t0, &t1), 1);
        expect_v3(x, {0, 1, 0}, 0, "ellipse x");
        expect_v3(y, {-1, 0, 0}, 0, "ellipse y");
        expect_v3(c, {0, 0, 1}, 0, "ellipse centre");
        EXPECT_EQ(r1, 3.0);
        EXPECT_EQ(r2, 1.0);
        EXPECT_EQ(t0, 0.5);
        EXPECT_EQ(t1, 2.0);
        EXPECT_EQ(conic_entity_frame(y, full, x, c, &r1, &r2, &t0, &t1), 0);
        EXPECT_EQ(conic_entity_frame(y, line, x, c, &r1, &r2, &t0, &t1), 0);
        EXPECT_EQ(conic_entity_frame(y, nullptr, x, c, &r1, &r2, &t0, &t1), 0);
    }
    {
        store_test::fixes_on_scope fx({3118});
        ASSERT_EQ(conic_entity_frame(y, arc, x, c, &r1, &r2, &t0, &t1), 1);
        expect_v3(x, {1, 0, 0}, 0, "arc x under 3118");
        expect_v3(y, {0, 1, 0}, 0, "arc y under 3118");
        ASSERT_EQ(conic_entity_frame(y, full, x, c, &r1, &r2, &t0, &t1), 1);
        EXPECT_EQ(r1, 3.0);
        EXPECT_EQ(t1, 2 * kPiC);
    }
    for (sec_entity* e : {arc, ell, full, line})
        release_sec_entity(e);
}

TEST(ConicEntityFrame, ArcsInSpaceAndInTheirOwnFrame) {
    proc_test::ensure_ent_types();
    store_test::fixes_on_scope fx({});
    // An arc about (1, 2, 3) with axis (0, 1, 0) starting at (1, 2, 5): x axis (0, 0, 1) towards
    // the start, y axis = axis x x = (1, 0, 0).
    sec_entity* az = proc_test::new_entity(SEC_ENT_ARC_Z);
    auto* z = reinterpret_cast<sec_arc_z*>(az);
    const double c[3] = {1, 2, 3}, s[3] = {1, 2, 5}, ax[3] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        z->center[i] = c[i];
        z->end1[i] = s[i];
        z->z_vec[i] = ax[i];
    }
    z->radius = 2.0;
    z->t0 = 0.0;
    z->t1 = 1.5;
    // An arc in its own frame keeps its stored axes.
    sec_entity* tf = proc_test::arc_ent({0, 0, 1}, 5.0, {0, 0, 1}, {1, 0, 0}, 0.25, 0.75);
    double x[3], y[3], cc[3], r1, r2, t0, t1;
    ASSERT_EQ(conic_entity_frame(y, az, x, cc, &r1, &r2, &t0, &t1), 1);
    expect_v3(x, {0, 0, 1}, 1e-15, "x");
    expect_v3(y, {1, 0, 0}, 1e-15, "y");
    expect_v3(cc, {1, 2, 3}, 0, "centre");
    EXPECT_EQ(r1, 2.0);
    EXPECT_EQ(r2, 2.0);
    EXPECT_EQ(t1, 1.5);
    ASSERT_EQ(conic_entity_frame(y, tf, x, cc, &r1, &r2, &t0, &t1), 1);
    expect_v3(x, {0, 0, 1}, 0, "own x");
    expect_v3(y, {1, 0, 0}, 0, "own y");
    EXPECT_EQ(r1, 5.0);
    EXPECT_EQ(t0, 0.25);
    // An arc whose start is its centre has no x axis.
    for (int i = 0; i < 3; ++i)
        z->end1[i] = c[i];
    EXPECT_EQ(conic_entity_frame(y, az, x, cc, &r1, &r2, &t0, &t1), 0);
    release_sec_entity(az);
    release_sec_entity(tf);
}

// The point of an entity at t.
v3 ent_at(const sec_entity* e, double t) {
    v3 p{};
    EXPECT_EQ(eval_section_entity(e, t, p.data(), nullptr, nullptr), 0);
    return p;
}

struct middle_case {
    const char* what;
    v3 c1, x1, y1;
    double a1, b1, s1, e1;
    v3 c2, x2, y2;
    double a2, b2, s2, e2;
    double t, h;
    int32_t flip1 = 1, flip2 = 1; // the orientation words
};

TEST(IsMiddleEll, PointsAreTheBlendOfTheTwoConics) {
    proc_test::ensure_ent_types();
    const double c30 = std::sqrt(3.0) / 2, s30 = 0.5;
    const middle_case cases[] = {
        {"equal circles, raised by h",
         {0, 0, 0},
         {1, 0, 0},
         {0, 1, 0},
         2,
         2,
         0,
         kPiC,
         {0, 0, 0},
         {1, 0, 0},
         {0, 1, 0},
         2,
         2,
         0,
         kPiC,
         0.5,
         4.0},
        {"circles of radii 2 and 4",
         {0, 0, 0},
         {1, 0, 0},
         {0, 1, 0},
         2,
         2,
         0,
         kPiC / 2,
         {0, 0, 3},
         {1, 0, 0},
         {0, 1, 0},
         4,
         4,
         0,
         kPiC / 2,
         0.25,
         0.0},
        {"quarter arcs a quarter turn apart",
         {0, 0, 0},
         {1, 0, 0},
         {0, 1, 0},
         2,
         2,
         0,
         kPiC / 2,
         {0, 0, 0},
         {1, 0, 0},
         {0, 1, 0},
         2,
         2,
         kPiC / 2,
         kPiC,
         0.5,
         0.0},
        {"circle to a turned ellipse (skew conjugate diameters)",
         {0, 0, 0},
         {1, 0, 0},
         {0, 1, 0},
         2,
         2,
         0.3,
         2.0,
         {1, 1, 2},
         {c30, s30, 0},
         {-s30, c30, 0},
         3,
         1,
         0.3,
         2.0,
         0.5,
         1.0},
        {"an ellipse run the other way to a circle",
         {0, 0, 0},
         {c30, s30, 0},
         {-s30, c30, 0},
         3,
         1,
         0.4,
         2.9,
         {0, 0, 1},
         {1, 0, 0},
         {0, 1, 0},
         2,
         2,
         -1.0,
         1.5,
         0.3,
         0.5,
         -1,
         1},
    };
    for (const middle_case& m : cases) {
        SCOPED_TRACE(m.what);
        sec_entity* e1 = proc_test::ellipse_ent(m.c1, m.x1, m.y1, m.a1, m.b1, m.s1, m.e1);
        sec_entity* e2 = proc_test::ellipse_ent(m.c2, m.x2, m.y2, m.a2, m.b2, m.s2, m.e2);
        sec_entity* raised = proc_test::ellipse_ent({m.c2[0], m.c2[1], m.c2[2] + m.h}, m.x2, m.y2,
                                                    m.a2, m.b2, m.s2, m.e2);
        e1->flip = m.flip1;
        e2->flip = m.flip2;
        raised->flip = m.flip2;
        sec_entity* out = proc_test::new_entity(SEC_ENT_ELLIPSE);
        ASSERT_EQ(is_middle_ell(e1, e2, out, m.t, m.h), 1);
        EXPECT_EQ(out->flip, m.flip2);
        const auto* o = reinterpret_cast<const sec_conic*>(out);
        // An orthonormal frame and positive radii.
        double xy = 0, xx = 0, yy = 0;
        for (int i = 0; i < 3; ++i) {
            xy += o->local_sys[i][0] * o->local_sys[i][1];
            xx += o->local_sys[i][0] * o->local_sys[i][0];
            yy += o->local_sys[i][1] * o->local_sys[i][1];
        }
        EXPECT_NEAR(xy, 0.0, 1e-12);
        EXPECT_NEAR(xx, 1.0, 1e-12);
        EXPECT_NEAR(yy, 1.0, 1e-12);
        EXPECT_GT(o->c1, 0.0);
        EXPECT_GT(o->c2, 0.0);
        // Each point is the blend of the points of the two conics at the same fraction.
        for (double tau : {0.0, 0.2, 0.5, 0.9, 1.0}) {
            const v3 p = ent_at(out, tau), a = ent_at(e1, tau), b = ent_at(raised, tau);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(p[i], (1 - m.t) * a[i] + m.t * b[i], 1e-9) << "tau " << tau;
        }
        // The end points are set.
        const v3 p0 = ent_at(out, 0.0), p1 = ent_at(out, 1.0);
        expect_v3(o->end1, p0, 1e-12, "end1");
        expect_v3(o->end2, p1, 1e-12, "end2");
        for (sec_entity* e : {e1, e2, raised, out})
            release_sec_entity(e);
    }
}

TEST(IsMiddleEll, ObliqueCutsOfACylinder) {
    // A cylinder of radius R about z cut square at z = 0 (a circle) and obliquely by the plane
    // z = h + tan(a) x (an ellipse with semi-axes R / cos a along (cos a, 0, sin a) and R along
    // y, centred at (0, 0, h)). The blend at t is the cut by z = t h + t tan(a) x: centre
    // (0, 0, t h), semi-axes R / cos b along (cos b, 0, sin b) and R along y, tan b = t tan a.
    proc_test::ensure_ent_types();
    const double R = 2.0, a = 0.6, h = 5.0;
    sec_entity* circle = proc_test::ellipse_ent({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, R, R, 0, 2 * kPiC);
    sec_entity* cut = proc_test::ellipse_ent({0, 0, 0}, {std::cos(a), 0, std::sin(a)}, {0, 1, 0},
                                             R / std::cos(a), R, 0, 2 * kPiC);
    // The oblique cut's own frame.
    double x[3], y[3], c[3], r1, r2, t0, t1;
    ASSERT_EQ(conic_entity_frame(y, cut, x, c, &r1, &r2, &t0, &t1), 1);
    expect_v3(x, {std::cos(a), 0, std::sin(a)}, 1e-15, "cut x");
    expect_v3(y, {0, 1, 0}, 0, "cut y");
    EXPECT_NEAR(r1, R / std::cos(a), 1e-15);
    for (double t : {0.25, 0.5, 0.9}) {
        SCOPED_TRACE(t);
        sec_entity* out = proc_test::new_entity(SEC_ENT_ELLIPSE);
        ASSERT_EQ(is_middle_ell(circle, cut, out, t, h), 1);
        const double b = std::atan(t * std::tan(a));
        ASSERT_EQ(conic_entity_frame(y, out, x, c, &r1, &r2, &t0, &t1), 1);
        EXPECT_NEAR(r1, R / std::cos(b), 1e-12);
        EXPECT_NEAR(r2, R, 1e-12);
        expect_v3(x, {std::cos(b), 0, std::sin(b)}, 1e-12, "x axis");
        expect_v3(y, {0, 1, 0}, 1e-12, "y axis");
        expect_v3(c, {0, 0, t * h}, 1e-12, "centre");
        // Its points lie on the cylinder and in the cutting plane.
        for (double tau : {0.0, 0.15, 0.4, 0.77}) {
            const v3 p = ent_at(out, tau);
            EXPECT_NEAR(std::hypot(p[0], p[1]), R, 1e-12) << tau;
            EXPECT_NEAR(p[2], t * h + t * std::tan(a) * p[0], 1e-12) << tau;
        }
        release_sec_entity(out);
    }
    release_sec_entity(circle);
    release_sec_entity(cut);
}

TEST(IsMiddleEll, ClosedFormsAndRefusals) {
    proc_test::ensure_ent_types();
    // Two equal half circles of radius 2, the second raised by 4: the middle is a circle of
    // radius 2 at height 2.
    sec_entity* a = proc_test::ellipse_ent({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 2, 0, kPiC);
    sec_entity* b = proc_test::ellipse_ent({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 2, 0, kPiC);
    sec_entity* other_span =
        proc_test::ellipse_ent({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 2, 0, kPiC / 2);
    sec_entity* out = proc_test::new_entity(SEC_ENT_ELLIPSE);
    ASSERT_EQ(is_middle_ell(a, b, out, 0.5, 4.0), 1);
    const auto* o = reinterpret_cast<const sec_conic*>(out);
    EXPECT_NEAR(o->c1, 2.0, 1e-12);
    EXPECT_NEAR(o->c2, 2.0, 1e-12);
    expect_v3(o->local_sys[3], {0, 0, 2}, 1e-12, "centre");
    EXPECT_NEAR(o->t0, 0.0, 1e-12);
    EXPECT_NEAR(o->t1, kPiC, 1e-12);
    // Arcs of different spans: no ellipse.
    EXPECT_EQ(is_middle_ell(a, other_span, out, 0.5, 0.0), 0);
    // A circle and its mirror image through the centre at the half: everything collapses.
    sec_entity* opposite = proc_test::ellipse_ent({0, 0, 0}, {-1, 0, 0}, {0, -1, 0}, 2, 2, 0, kPiC);
    EXPECT_EQ(is_middle_ell(a, opposite, out, 0.5, 0.0), 0);
    // Missing or wrong arguments.
    EXPECT_EQ(is_middle_ell(nullptr, b, out, 0.5, 0.0), 0);
    EXPECT_EQ(is_middle_ell(a, b, nullptr, 0.5, 0.0), 0);
    EXPECT_EQ(is_middle_ell(a, b, out, NAN, 0.0), 0);
    sec_entity* line = proc_test::line_ent({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(is_middle_ell(a, b, line, 0.5, 0.0), 0);
    EXPECT_EQ(is_middle_ell(a, line, out, 0.5, 0.0), 0);
    for (sec_entity* e : {a, b, other_span, out, opposite, line})
        release_sec_entity(e);
}

TEST(EllFrame, RotateAndShiftThenPlace) {
    proc_test::ensure_ent_types();
    sec_entity* e = proc_test::ellipse_ent({1, 0, 0}, {1, 0, 0}, {0, 1, 0}, 3, 2, 0, 1);
    const double lift[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 5}};
    double p[3], x[3], y[3], r1 = 0, r2 = 0;
    ell_frame_rotate(p, x, y, e, kPiC / 2, lift, &r1, &r2);
    expect_v3(p, {0, 1, 5}, 1e-15, "turned centre");
    expect_v3(x, {0, 1, 0}, 1e-15, "turned x");
    expect_v3(y, {-1, 0, 0}, 1e-15, "turned y");
    EXPECT_EQ(r1, 3.0);
    EXPECT_EQ(r2, 2.0);
    ell_frame_shift(p, x, y, e, 3.0, nullptr, &r1, &r2);
    expect_v3(p, {1, 0, 3}, 0, "shifted centre");
    expect_v3(x, {1, 0, 0}, 0, "shifted x");
    // Placed by the tilted frame.
    const geometry_test::frame f = geometry_test::tilted_frame();
    double m[4][3];
    f.to(m);
    ell_frame_shift(p, x, y, e, 3.0, m, nullptr, nullptr);
    double w[3];
    f.point(1, 0, 3, w);
    expect_v3(p, {w[0], w[1], w[2]}, 1e-12, "placed centre");
    f.vector(0, 1, 0, w);
    expect_v3(y, {w[0], w[1], w[2]}, 1e-12, "placed y");
    release_sec_entity(e);
}

TEST(EntityPlaneTrf, PlanarLineAndPointPlaced) {
    proc_test::ensure_ent_types();
    store_test::fixes_on_scope fx({523});
    const geometry_test::frame f = geometry_test::tilted_frame();
    double m[4][3];
    f.to(m);
    // A half circle in the local plane z = 1: placed, the plane's normal is the frame's Z and
    // its point lies at local height 1.
    sec_entity* arc = proc_test::arc_ent({0, 0, 1}, 2.0, {1, 0, 0}, {0, 1, 0}, 0, kPiC);
    double n[3], p[3];
    ASSERT_EQ(entity_plane_trf(n, p, arc, m, 1e-9), 1);
    double z[3];
    f.vector(0, 0, 1, z);
    EXPECT_NEAR(std::fabs(n[0] * z[0] + n[1] * z[1] + n[2] * z[2]), 1.0, 1e-12);
    double h = 0;
    for (int i = 0; i < 3; ++i)
        h += (p[i] - f.o[i]) * z[i];
    EXPECT_NEAR(h, 1.0, 1e-12);
    // Unplaced, the plane is z = 1 itself.
    ASSERT_EQ(entity_plane_trf(n, p, arc, nullptr, 1e-9), 1);
    EXPECT_NEAR(std::fabs(n[2]), 1.0, 1e-12);
    EXPECT_NEAR(p[2], 1.0, 1e-12);
    sec_entity* line = proc_test::line_ent({0, 0, 0}, {1, 2, 3});
    EXPECT_EQ(entity_plane_trf(n, p, line, m, 1e-9), 2);
    EXPECT_EQ(entity_plane_trf(n, p, nullptr, m, 1e-9), 0);
    release_sec_entity(arc);
    release_sec_entity(line);
}

// ---- The iso-line shape tests that reach these services by name --------------------------------

struct shapes_bound {
    circle_bind_scope rca{ISOLINE_RCA_NAME, to_tal(&isoline_radius_center_axis)};
    circle_bind_scope plane{ENTITY_PLANE_TRF_NAME, to_tal(&entity_plane_trf)};
    circle_bind_scope frame{CONIC_ENTITY_FRAME_NAME, to_tal(&conic_entity_frame)};
    circle_bind_scope middle{IS_MIDDLE_ELL_NAME, to_tal(&is_middle_ell)};
};

TEST(IsoShapesThroughCallers, CirclePlanesOfTorusAndCone) {
    shapes_bound bound;
    const geometry_test::frame f = geometry_test::tilted_frame();
    srf_handle torus = geometry_test::make_torus(f, 10.0, 2.0);
    double n[3], p[3], z[3], c[3];
    int circle = 0;
    // The circle around the main axis at tube angle pi/2: its plane is normal to Z through
    // O + 2 Z.
    ASSERT_EQ(isoline_plane(torus.get(), kPiC / 2, 1, n, p, &circle), 1);
    EXPECT_EQ(circle, 1);
    f.vector(0, 0, 1, z);
    f.point(0, 0, 2, c);
    expect_v3(n, {z[0], z[1], z[2]}, 1e-12, "normal");
    expect_v3(p, {c[0], c[1], c[2]}, 1e-12, "point");
    // That circle lies in the plane, and not in the one through the frame's origin.
    EXPECT_EQ(isoline_in_plane(torus.get(), kPiC / 2, 1, z, c, 1e-9), 1);
    EXPECT_EQ(isoline_in_plane(torus.get(), kPiC / 2, 1, z, f.o, 1e-9), 0);
    // A cone's v-line at 3.
    srf_handle cone = geometry_test::make_cone(f, kPiC / 6, -3, 3);
    ASSERT_EQ(isoline_plane(cone.get(), 3.0, 1, n, p, &circle), 1);
    f.point(0, 0, 3, c);
    expect_v3(p, {c[0], c[1], c[2]}, 1e-12, "cone circle centre");
}

TEST(IsoShapesThroughCallers, MeridianPlaneOfARevolvedArc) {
    shapes_bound bound;
    store_test::fixes_on_scope fx({523});
    using proc_test::frame;
    proc_test::srf_holder s(SRF_REV);
    proc_test::make_srf_rev(s, frame::identity(),
                            proc_test::arc_ent({5, 0, 0}, 1.0, {1, 0, 0}, {0, 0, 1}, 0.0, kPiC));
    double n[3], p[3];
    int circle = 0;
    // The meridian at angle pi/2 lies in the plane x = 0.
    ASSERT_EQ(isoline_plane(s.g, kPiC / 2, 0, n, p, &circle), 1);
    EXPECT_NEAR(std::fabs(n[0]), 1.0, 1e-12);
    EXPECT_NEAR(p[0], 0.0, 1e-12);
}

TEST(IsoShapesThroughCallers, MiddleEllipseOfARuledSurfaceUnderFix3118) {
    shapes_bound bound;
    store_test::fixes_on_scope fx({3118});
    using proc_test::frame;
    proc_test::srf_holder s(RULED_SRF);
    // Half circles of radii 2 and 4 about the z axis, the second lifted by 4.
    proc_test::make_ruled(s, frame::identity(), 4.0,
                          proc_test::ellipse_ent({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 2, 0, kPiC),
                          proc_test::ellipse_ent({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 4, 4, 0, kPiC));
    sec_entity* e = nullptr;
    ASSERT_EQ(fillet_middle_ellipse(s.g, 0.5, &e), 1);
    ASSERT_NE(e, nullptr);
    const auto* o = reinterpret_cast<const sec_conic*>(e);
    EXPECT_NEAR(o->c1, 3.0, 1e-12);
    EXPECT_NEAR(o->c2, 3.0, 1e-12);
    expect_v3(o->local_sys[3], {0, 0, 2}, 1e-12, "centre");
    // The surface's own point at (u, 0.5) lies on it.
    double uv[2] = {0.3, 0.5}, q[3];
    ASSERT_EQ(eval_srf(s.g, uv, q, nullptr, nullptr, nullptr), 0);
    EXPECT_NEAR(std::hypot(q[0], q[1]), 3.0, 1e-9);
    EXPECT_NEAR(q[2], 2.0, 1e-9);
    release_sec_entity(e);
    iso_ellipse_data d;
    ASSERT_EQ(isoline_ellipse(s.g, 0.5, 1, &d), 1);
    EXPECT_NEAR(d.r1, 3.0, 1e-12);
}

TEST(IsoShapesThroughCallers, MiddleEllipseOfACylinderBetweenASquareAndAnObliqueCut) {
    // The ruled surface between the circle of radius 2 at z = 0 and the oblique cut of the same
    // cylinder lifted by 5: every v-line is an oblique cut, and its points are the surface's.
    shapes_bound bound;
    store_test::fixes_on_scope fx({3118});
    using proc_test::frame;
    const double a = 0.6;
    proc_test::srf_holder s(RULED_SRF);
    proc_test::make_ruled(
        s, frame::identity(), 5.0,
        proc_test::ellipse_ent({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 2, 0, 2 * kPiC),
        proc_test::ellipse_ent({0, 0, 0}, {std::cos(a), 0, std::sin(a)}, {0, 1, 0}, 2 / std::cos(a),
                               2, 0, 2 * kPiC));
    for (double v : {0.3, 0.7}) {
        SCOPED_TRACE(v);
        sec_entity* e = nullptr;
        ASSERT_EQ(fillet_middle_ellipse(s.g, v, &e), 1);
        for (double u : {0.0, 0.2, 0.45, 0.8}) {
            double uv[2] = {u, v}, q[3];
            ASSERT_EQ(eval_srf(s.g, uv, q, nullptr, nullptr, nullptr), 0);
            const v3 p = ent_at(e, u);
            expect_v3(p.data(), {q[0], q[1], q[2]}, 1e-9, "middle ellipse point");
        }
        release_sec_entity(e);
    }
}

} // namespace
