// Iso-parametric edges and iso-line shapes: straightness, planes and in-plane tests of iso-lines
// by surface type against hand-known lines and circles, and the iso-edge test on the solids'
// edges and on a circle between a cylinder and a flat or tilted plane.
#include <topology/edge_iso.h>

#include <geometry/srf_prim.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/id_context.h>
#include <topology/brep_model.h>
#include <topology/isoline_tol.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "geometry_test/analytic.h"
#include "geometry_test/edges.h"
#include "geometry_test/procedural.h"
#include "topo_test/solids.h"

namespace {

using geometry_test::frame;
using geometry_test::srf_handle;

constexpr double kPiS = 3.14159265358979323846;

// An id context whose table has fix 327 (and the other fixes read here) on except those listed.
struct shape_fixes_scope {
    fid_tab* t = nullptr;
    explicit shape_fixes_scope(std::initializer_list<int32_t> off) {
        t = alloc_fid_tab(nullptr, 1);
        fidtab_fix_bits_ensure(t, nullptr);
        for (int32_t f : {976, 1060, 1227, 3854, 327, 900, 445, 523, 253})
            fidtab_fix_bit_set(t, f, 1);
        for (int32_t f : off)
            fidtab_fix_bit_set(t, f, 0);
        set_fid_mode(KEY_NO_FID, t, K_NOT_USED);
    }
    ~shape_fixes_scope() {
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        free_fid_tab(t);
    }
    shape_fixes_scope(const shape_fixes_scope&) = delete;
    shape_fixes_scope& operator=(const shape_fixes_scope&) = delete;
};

// Binds `fn` under `name` for the scope and puts back what was bound before.
struct bind_scope {
    const char* name;
    tal_func before;
    bind_scope(const char* n, tal_func fn) : name(n), before(tal_call(n)) { tal_bind(n, fn); }
    ~bind_scope() { tal_bind(name, before); }
    bind_scope(const bind_scope&) = delete;
    bind_scope& operator=(const bind_scope&) = delete;
};

// Stand-in for the iso-circle service on cylinders: the circle v = x has its centre at
// origin + x Z and the axis Z of the surface's frame.
void cyl_circle_standin(const geom_record* srf, double x, double* radius, double* centre,
                        double* axis, int family) {
    if (srf->geom_type != CYLINDER || family != 0)
        return;
    const double(*sys)[3] = srf->srf_prim_ptr->cylinder.local_sys;
    for (int i = 0; i < 3; ++i) {
        if (centre != nullptr)
            centre[i] = sys[3][i] + x * sys[i][2];
        if (axis != nullptr)
            axis[i] = sys[i][2];
    }
    if (radius != nullptr)
        *radius = srf->srf_prim_ptr->cylinder.radius;
}

// Stand-in for the entity plane service: lines answer 2; any other entity is planar in the
// placed local plane z = 0.
int entity_plane_standin(double* normal, double* point, const sec_entity* ent,
                         const double (*placement)[3], double) {
    if (ent->type == SEC_ENT_LINE)
        return 2;
    for (int i = 0; i < 3; ++i) {
        normal[i] = placement != nullptr ? placement[i][2] : (i == 2 ? 1.0 : 0.0);
        point[i] = placement != nullptr ? placement[3][i] : 0.0;
    }
    return 1;
}

tal_func as_tal(void (*f)(const geom_record*, double, double*, double*, double*, int)) {
    return reinterpret_cast<tal_func>(f);
}
tal_func as_tal(int (*f)(double*, double*, const sec_entity*, const double (*)[3], double)) {
    return reinterpret_cast<tal_func>(f);
}

void expect_vec(const double* got, std::initializer_list<double> want, double tol,
                const char* what) {
    int i = 0;
    for (double w : want) {
        EXPECT_NEAR(got[i], w, tol) << what << " [" << i << "]";
        ++i;
    }
}

// ---- Straight iso-lines -----------------------------------------------------------------------

TEST(IsolineIsLine, AnalyticTypesWithTheirEndPoints) {
    const frame id = geometry_test::identity_frame();
    srf_handle cyl = geometry_test::make_cylinder(id, 2.0, 0.0, 1.0);
    srf_handle cone = geometry_test::make_cone(id, kPiS / 4, 0.0, 2.0);
    srf_handle plane = geometry_test::make_plane(id, -1, -1, 1, 1);
    srf_handle torus = geometry_test::make_torus(id, 5.0, 1.0);
    double a[3], b[3];
    // The ruling u = pi/2 of the cylinder: from (0, 2, 0) to (0, 2, 1).
    ASSERT_EQ(isoline_is_line(cyl.get(), kPiS / 2, 0, a, b), 1);
    expect_vec(a, {0, 2, 0}, 1e-12, "cylinder start");
    expect_vec(b, {0, 2, 1}, 1e-12, "cylinder end");
    EXPECT_EQ(isoline_is_line(cyl.get(), 0.5, 1, a, b), 0); // a circle
    // The cone's ruling u = 0 from the apex to radius 2 tan 45 = 2 at v = 2.
    ASSERT_EQ(isoline_is_line(cone.get(), 0.0, 0, a, b), 1);
    expect_vec(a, {0, 0, 0}, 1e-12, "cone start");
    expect_vec(b, {2, 0, 2}, 1e-12, "cone end");
    EXPECT_EQ(isoline_is_line(cone.get(), 1.0, 1, nullptr, nullptr), 0);
    // The plane's line v = 0.5 across its envlp.
    ASSERT_EQ(isoline_is_line(plane.get(), 0.5, 1, a, b), 1);
    expect_vec(a, {-1, 0.5, 0}, 1e-15, "plane start");
    expect_vec(b, {1, 0.5, 0}, 1e-15, "plane end");
    for (int k : {0, 1})
        EXPECT_EQ(isoline_is_line(torus.get(), 0.3, k, nullptr, nullptr), 0);
    // Bad input.
    EXPECT_EQ(isoline_is_line(nullptr, 0.0, 0, a, b), 0);
    EXPECT_EQ(isoline_is_line(cyl.get(), 0.0, 2, a, b), 0);
    EXPECT_EQ(isoline_is_line(cyl.get(), std::nan(""), 0, a, b), 0);
}

TEST(IsolineIsLine, CurveTypesFollowTheirCurves) {
    using namespace proc_test;
    srf_holder lines(RULED_SRF), line_arc(RULED_SRF);
    make_ruled(lines, proc_test::frame::identity(), 0.0, line_ent({0, 0, 0}, {4, 0, 0}),
               line_ent({0, 2, 0}, {4, 2, 0}));
    make_ruled(line_arc, proc_test::frame::identity(), 1.0, line_ent({0, 0, 0}, {4, 0, 0}),
               plane_arc_ent(0, 0, 2, 0, kPiS));
    srf_holder tab_line(TAB_CYL), tab_arc(TAB_CYL), rev_line(SRF_REV);
    make_tab_cyl(tab_line, proc_test::frame::identity(), line_ent({0, 0, 0}, {1, 1, 0}), 0, 3);
    make_tab_cyl(tab_arc, proc_test::frame::identity(), plane_arc_ent(0, 0, 1, 0, kPiS), 0, 3);
    make_srf_rev(rev_line, proc_test::frame::identity(), line_ent({1, 0, 0}, {2, 0, 3}));
    struct row {
        const geom_record* s;
        double x;
        int k, expect;
        const char* what;
    };
    const row rows[] = {
        {lines.g, 0.3, 1, 1, "ruled between lines, inner v"},
        {lines.g, 0.3, 0, 1, "ruled, u"},
        {line_arc.g, 0.0, 1, 1, "ruled, v = 0 is the line"},
        {line_arc.g, 1e-10, 1, 1, "near 0"},
        {line_arc.g, 0.5, 1, 0, "ruled line to arc, inner"},
        {line_arc.g, 1.0, 1, 0, "the arc"},
        {line_arc.g, 0.5, 0, 1, "ruled line to arc, u"},
        {tab_line.g, 1.0, 1, 1, "tab line"},
        {tab_arc.g, 1.0, 1, 0, "tab arc"},
        {tab_arc.g, 0.5, 0, 1, "tab generator"},
        {rev_line.g, 0.7, 0, 1, "meridian of a line"},
        {rev_line.g, 0.5, 1, 0, "rev circle"},
    };
    for (const row& r : rows)
        EXPECT_EQ(isoline_is_line(r.s, r.x, r.k, nullptr, nullptr), r.expect) << r.what;
}

// ---- Planes of iso-lines ----------------------------------------------------------------------

TEST(IsolinePlane, LinesCirclesAndUndecided) {
    const frame tf = geometry_test::tilted_frame(); // Z = (1, -2, 2) / 3, origin (1, -2, 3)
    srf_handle cyl = geometry_test::make_cylinder(tf, 2.0, 0.0, 1.0);
    srf_handle plane = geometry_test::make_plane(tf);
    double n[3] = {0, 0, 0}, p[3] = {0, 0, 0};
    int circle = -1;
    EXPECT_EQ(isoline_plane(cyl.get(), 0.4, 0, n, p, &circle), 2); // a ruling
    EXPECT_EQ(circle, 0);
    EXPECT_EQ(isoline_plane(plane.get(), 0.4, 1, n, p, &circle), 2);
    // The circle v = 0.6 without a circle service: undecided.
    if (tal_call(ISOLINE_RCA_NAME) == tal_call_get_default())
        EXPECT_EQ(isoline_plane(cyl.get(), 0.6, 1, n, p, &circle), 0);
    {
        bind_scope b(ISOLINE_RCA_NAME, as_tal(&cyl_circle_standin));
        ASSERT_EQ(isoline_plane(cyl.get(), 0.6, 1, n, p, &circle), 1);
        EXPECT_EQ(circle, 1);
        expect_vec(n, {1.0 / 3, -2.0 / 3, 2.0 / 3}, 1e-15, "axis");
        expect_vec(p, {1.2, -2.4, 3.4}, 1e-15, "centre");
    }
    EXPECT_EQ(isoline_plane(nullptr, 0.6, 1, n, p, &circle), 0);
    EXPECT_EQ(isoline_plane(cyl.get(), 0.6, -1, n, p, &circle), 0);
}

TEST(IsolinePlane, CurveTypesThroughTheirCurvesPlanes) {
    using namespace proc_test;
    bind_scope b(ENTITY_PLANE_TRF_NAME, as_tal(&entity_plane_standin));
    // A ruled surface between two parallel coplanar lines: every v-line is a line.
    srf_holder lines(RULED_SRF);
    make_ruled(lines, proc_test::frame::identity(), 0.0, line_ent({0, 0, 0}, {4, 0, 0}),
               line_ent({0, 2, 0}, {4, 2, 0}));
    double n[3], p[3];
    int circle = -1;
    for (double v : {0.0, 0.3, 1.0})
        EXPECT_EQ(isoline_plane(lines.g, v, 1, n, p, &circle), 2) << v;
    // Between two arcs in parallel planes (the second lifted by 3): planar at every v, with the
    // blended normal z and the iso-line's start as its point.
    srf_holder arcs(RULED_SRF);
    make_ruled(arcs, proc_test::frame::identity(), 3.0, plane_arc_ent(0, 0, 1, 0, kPiS),
               plane_arc_ent(0, 0, 2, 0, kPiS));
    ASSERT_EQ(isoline_plane(arcs.g, 0.0, 1, n, p, &circle), 1);
    expect_vec(n, {0, 0, 1}, 1e-15, "first boundary normal");
    expect_vec(p, {0, 0, 0}, 1e-15, "first boundary point");
    ASSERT_EQ(isoline_plane(arcs.g, 1.0, 1, n, p, &circle), 1);
    expect_vec(p, {0, 0, 3}, 1e-15, "second boundary point, lifted");
    ASSERT_EQ(isoline_plane(arcs.g, 0.5, 1, n, p, &circle), 1);
    expect_vec(n, {0, 0, 1}, 1e-15, "blended normal");
    expect_vec(p, {1.5, 0, 1.5}, 1e-12, "iso-line start");
    EXPECT_EQ(circle, 0);
    // A tabulated cylinder over a planar arc: the copy at v = 2 lies in z = 2.
    srf_holder tab(TAB_CYL);
    make_tab_cyl(tab, proc_test::frame::identity(), plane_arc_ent(0, 0, 1, 0, kPiS), 0, 3);
    ASSERT_EQ(isoline_plane(tab.g, 2.0, 1, n, p, &circle), 1);
    expect_vec(n, {0, 0, 1}, 1e-15, "tab normal");
    expect_vec(p, {0, 0, 2}, 1e-15, "tab point");
    EXPECT_EQ(isoline_plane(tab.g, 2.0, 0, n, p, &circle), 2);
    // The meridian at u = pi/2 of a planar profile lies in the plane x = 0: normal Z x Y = -X.
    srf_holder rev(SRF_REV);
    make_srf_rev(rev, proc_test::frame::identity(), plane_arc_ent(3, 0, 1, 0, kPiS));
    ASSERT_EQ(isoline_plane(rev.g, kPiS / 2, 0, n, p, &circle), 1);
    expect_vec(n, {-1, 0, 0}, 1e-15, "meridian normal");
    expect_vec(p, {0, 0, 0}, 1e-15, "meridian point");
}

TEST(IsolineInPlane, RulingAndCircleAgainstPlanes) {
    srf_handle cyl = geometry_test::make_cylinder(geometry_test::identity_frame(), 2.0, 0.0, 1.0);
    bind_scope b(ISOLINE_RCA_NAME, as_tal(&cyl_circle_standin));
    const double tol = 1e-6;
    struct row {
        double x;
        int k;
        double n[3], p[3];
        int expect;
        const char* what;
    };
    const row rows[] = {
        // The ruling u = 0: the line x = 2, y = 0.
        {0.0, 0, {0, 1, 0}, {0, 0, 0}, 1, "plane y = 0 holds it"},
        {0.0, 0, {1, 0, 0}, {0, 0, 0}, 0, "plane x = 0 is 2 away"},
        {0.0, 0, {1, 0, 0}, {2, 5, 7}, 1, "plane x = 2 holds it"},
        {0.0, 0, {0, 0, 1}, {2, 0, 0}, 0, "it crosses z = 0"},
        // The circle v = 0.6.
        {0.6, 1, {0, 0, 1}, {9, 9, 0.6}, 1, "plane z = 0.6"},
        {0.6, 1, {0, 0, -3}, {0, 0, 0.6 + 0.5e-6}, 1, "within tol, normal reversed"},
        {0.6, 1, {0, 0, 1}, {0, 0, 0.6 + 2e-6}, 0, "beyond tol"},
        {0.6, 1, {0, 0.1, 1}, {0, 0, 0.6}, 0, "tilted plane"},
    };
    for (const row& r : rows)
        EXPECT_EQ(isoline_in_plane(cyl.get(), r.x, r.k, r.n, r.p, tol), r.expect) << r.what;
    const double z[3] = {0, 0, 1}, o[3] = {0, 0, 0};
    EXPECT_EQ(isoline_in_plane(cyl.get(), 0.6, 1, nullptr, o, tol), 0);
    EXPECT_EQ(isoline_in_plane(cyl.get(), 0.6, 1, z, o, std::nan("")), 0);
}

// ---- Iso-parametric edges ---------------------------------------------------------------------

// The circle v = 0 of the cylinder R = 2 with the plane z = 0 turned about x by `tilt`.
struct circle_on_plane : geom_test::plane_cylinder {
    explicit circle_on_plane(double tilt, double lift = 0.0) {
        double(*sys)[3] = P->srf_prim_ptr->plane.local_sys;
        sys[3][2] = lift;
        const double y[3] = {0, std::cos(tilt), std::sin(tilt)};
        const double zz[3] = {0, -std::sin(tilt), std::cos(tilt)};
        for (int i = 0; i < 3; ++i) {
            sys[i][1] = y[i];
            sys[i][2] = zz[i];
        }
        circle->type = NORMAL_EDGE;
    }
};

TEST(EdgeIsIsoOnSrf, CircleAgainstFlatAndTiltedPlane) {
    bind_scope b(ISOLINE_RCA_NAME, as_tal(&cyl_circle_standin));
    struct row {
        double tilt, lift;
        std::initializer_list<int32_t> off;
        int expect;
        const char* what;
    };
    const row rows[] = {
        {0.0, 0.0, {}, 1, "the circle lies in the plane"},
        {0.01, 0.0, {}, 0, "the tilted plane leaves it"},
        {0.01, 0.0, {327}, 1, "without the pair check only the uv points count"},
        {0.0, 1e-3, {}, 0, "a parallel plane 1e-3 away does not hold it"},
        {0.0, 1e-3, {327}, 1, "the uv points alone"},
    };
    for (const row& r : rows) {
        shape_fixes_scope fx(r.off);
        circle_on_plane f(r.tilt, r.lift);
        double x = -1;
        int k = -1;
        EXPECT_EQ(edge_is_iso_on_srf(f.circle, f.C, 1e-6, &x, &k, nullptr, nullptr), r.expect)
            << r.what;
        if (r.expect == 1) {
            EXPECT_EQ(k, 1);
            EXPECT_EQ(x, 0.0);
        } else {
            EXPECT_EQ(k, -1); // nothing written on failure
        }
    }
}

int refuse_pair(const geom_record*, const geom_record*) {
    return 0;
}

TEST(EdgeIsIsoOnSrf, SurfacePairPreCheckComesFirst) {
    // A cylinder's pair test that refuses every partner: no iso-edge under the pair check.
    bind_scope rca(ISOLINE_RCA_NAME, as_tal(&cyl_circle_standin));
    bind_scope b(CYLINDER_PAIR_TEST_NAME, reinterpret_cast<tal_func>(&refuse_pair));
    for (int on : {1, 0}) {
        shape_fixes_scope fx(on ? std::initializer_list<int32_t>{}
                                : std::initializer_list<int32_t>{327});
        circle_on_plane f(0.0);
        EXPECT_EQ(edge_is_iso_on_srf(f.circle, f.C, 1e-6, nullptr, nullptr, nullptr, nullptr),
                  on ? 0 : 1);
    }
}

TEST(EdgeIsIsoOnSrf, SolidEdgesOnPlanesAndCylinderSeams) {
    shape_fixes_scope fx({});
    topo_test::box_solid box(0, 0, 0, 2, 3, 4, 3);
    for (edge_record* e : box.edges)
        for (int s = 0; s < 2; ++s) {
            int k = -1;
            EXPECT_EQ(
                edge_is_iso_on_srf(e, e->crv_hdr_geom_ptr[s], 1e-6, nullptr, &k, nullptr, nullptr),
                1);
            EXPECT_TRUE(k == 0 || k == 1);
        }
    // The seam u = 0 of the cylinder (u = 2 pi on the other half): the halves meet smoothly.
    topo_test::cylinder_solid cyl(2.0, 3.0, 5);
    double x = -1;
    int k = -1;
    ASSERT_EQ(edge_is_iso_on_srf(cyl.seam0, cyl.side[0], 1e-6, &x, &k, nullptr, nullptr), 1);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(x, 0.0);
    ASSERT_EQ(edge_is_iso_on_srf(cyl.seam0, cyl.side[1], 1e-6, &x, &k, nullptr, nullptr), 1);
    EXPECT_EQ(k, 0);
    EXPECT_NEAR(x, 2 * kPiS, 1e-15);
    // The same through the part's tolerance.
    EXPECT_EQ(edge_is_iso_on_srf_eps(cyl.seam0, cyl.side[0], 1, &x, &k, nullptr), 1);
    EXPECT_EQ(edge_is_iso_on_srf(nullptr, cyl.side[0], 1e-6, &x, &k, nullptr, nullptr), 0);
    EXPECT_EQ(edge_is_iso_on_srf(cyl.seam0, nullptr, 1e-6, &x, &k, nullptr, nullptr), 0);
}

// ---- Sampled iso-lines -----------------------------------------------------------------------

// Stand-in sampler: hands out the samples set by the test, whatever the surface.
std::vector<std::array<double, 6>> g_samples; // point, tangent

int samples_standin(const geom_record*, double, int, double (**pts)[3], double (**tans)[3]) {
    const int n = static_cast<int>(g_samples.size());
    *pts = static_cast<double(*)[3]>(xar_alloc(n, sizeof(double[3]), 4));
    *tans = static_cast<double(*)[3]>(xar_alloc(n, sizeof(double[3]), 4));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < 3; ++i) {
            (*pts)[j][i] = g_samples[j][i];
            (*tans)[j][i] = g_samples[j][3 + i];
        }
    return n;
}

TEST(IsolineSampled, LinesCirclesAndSpaceCurvesFromSamples) {
    bind_scope b(
        ISOLINE_SAMPLES_NAME,
        reinterpret_cast<tal_func>(
            static_cast<int (*)(const geom_record*, double, int, double(**)[3], double(**)[3])>(
                &samples_standin)));
    srf_handle spl = geometry_test::new_surface(B_SPLSRF, 0, 0, 1, 1);
    const double z[3] = {0, 0, 1};
    double a[3], e[3], n[3], p[3];
    int circle = -1;
    // A straight line (t, t, 0).
    g_samples = {{0, 0, 0, 1, 1, 0}, {1, 1, 0, 1, 1, 0}, {2, 2, 0, 1, 1, 0}};
    ASSERT_EQ(isoline_is_line(spl.get(), 0.5, 1, a, e), 1);
    expect_vec(a, {0, 0, 0}, 0, "line start");
    expect_vec(e, {2, 2, 0}, 0, "line end");
    EXPECT_EQ(isoline_plane(spl.get(), 0.5, 1, n, p, &circle), 2);
    const double origin[3] = {5, -3, 0}, up[3] = {0, 0, 0.7};
    EXPECT_EQ(isoline_in_plane(spl.get(), 0.5, 1, z, origin, 1e-9), 1);
    EXPECT_EQ(isoline_in_plane(spl.get(), 0.5, 1, z, up, 1e-9), 0);
    // Its middle point 1e-6 off the line: no longer straight.
    g_samples[1][2] = 1e-6;
    EXPECT_EQ(isoline_is_line(spl.get(), 0.5, 1, a, e), 0);
    // A tangent off the line's direction.
    g_samples[1][2] = 0;
    g_samples[1][3] = 2;
    EXPECT_EQ(isoline_is_line(spl.get(), 0.5, 1, a, e), 0);
    // A quarter circle of radius 1 in z = 0.5 (tangents along the circle).
    g_samples.clear();
    for (int j = 0; j < 5; ++j) {
        const double t = kPiS / 2 * j / 4;
        g_samples.push_back({std::cos(t), std::sin(t), 0.5, -std::sin(t), std::cos(t), 0});
    }
    ASSERT_EQ(isoline_plane(spl.get(), 0.5, 1, n, p, &circle), 1);
    EXPECT_EQ(circle, 0);
    EXPECT_NEAR(std::fabs(n[2]), 1.0, 1e-12);
    EXPECT_NEAR(p[2], 0.5, 1e-15);
    EXPECT_EQ(isoline_is_line(spl.get(), 0.5, 1, a, e), 0);
    const double half[3] = {0, 0, 0.5}, tilted[3] = {0, 0.1, 1};
    EXPECT_EQ(isoline_in_plane(spl.get(), 0.5, 1, z, half, 1e-9), 1);
    EXPECT_EQ(isoline_in_plane(spl.get(), 0.5, 1, z, up, 1e-9), 0);
    EXPECT_EQ(isoline_in_plane(spl.get(), 0.5, 1, tilted, half, 1e-9), 0);
    // A helix: not planar.
    for (int j = 0; j < 5; ++j) {
        g_samples[j][2] = 0.1 * j;
        g_samples[j][5] = 0.1;
    }
    EXPECT_EQ(isoline_plane(spl.get(), 0.5, 1, n, p, &circle), 0);
    EXPECT_EQ(isoline_in_plane(spl.get(), 0.5, 1, z, half, 1e-9), 0);
    g_samples.clear();
}

TEST(IsolineSampled, NoSamplerLeavesTheShapeUndecided) {
    if (tal_call(ISOLINE_SAMPLES_NAME) != tal_call_get_default())
        GTEST_SKIP() << "a sampler is bound in this process";
    srf_handle spl = geometry_test::new_surface(B_SPLSRF, 0, 0, 1, 1);
    const double z[3] = {0, 0, 1}, o[3] = {0, 0, 0};
    EXPECT_EQ(isoline_is_line(spl.get(), 0.5, 1, nullptr, nullptr), 0);
    EXPECT_EQ(isoline_plane(spl.get(), 0.5, 1, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(isoline_in_plane(spl.get(), 0.5, 1, z, o, 1e-9), 0);
}

TEST(IsolineTol, RelativeToThePartUnderFix445) {
    {
        shape_fixes_scope fx({445});
        EXPECT_EQ(isoline_tol(), 1e-9);
    }
    shape_fixes_scope fx({});
    EXPECT_GE(isoline_tol(), 1e-13);
}

} // namespace
