// Non-uniform scaling of surfaces. Every exact conversion is checked as one table: the scaled
// surface at the uv the map gives equals the scaled point of an untouched copy of the original,
// and its normal is the original's turned by the inverse transpose of the stretch. The stretch
// runs along tilted axes by the factors (2, 0.5, 1.5) about (1, -2, 3), so that no axis of a
// surface is one of its axes. The fitted conversions wait for the spline fits: their statuses and
// the untouched record are pinned. Axially symmetric scales against closed forms (radius times r,
// tan(half angle) times r / a, profiles stretched).
#include <geometry/srf_nonuniform_scale.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/xar.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "geometry_test/analytic.h"
#include "geometry_test/bspline.h"
#include "geometry_test/hermite.h"
#include "geometry_test/procedural.h"
#include "qb_test/stderr_capture.h"
#include "topo_test/solids.h"

namespace {

namespace gt = geometry_test;
namespace pt = proc_test;
constexpr double PI = 3.14159265358979323846;

struct geom_free {
    void operator()(geom_record* g) const { free_geom_record(g); }
};
using owned = std::unique_ptr<geom_record, geom_free>;

// The stretch: tilted axes with lengths (2, 0.5, 1.5) about (1, -2, 3).
void tilted_stretch(double s[4][3], double fx = 2.0, double fy = 0.5, double fz = 1.5) {
    const gt::frame f = gt::tilted_frame();
    for (int i = 0; i < 3; ++i) {
        s[i][0] = fx * f.x[i];
        s[i][1] = fy * f.y[i];
        s[i][2] = fz * f.z[i];
    }
    s[3][0] = 1;
    s[3][1] = -2;
    s[3][2] = 3;
}

// The stretch of a point (about the origin) and of a normal (inverse transpose), in closed form
// from the axes: A = sum f_k e_k e_k^T, A^-T = sum e_k e_k^T / f_k.
void stretch_point(const double s[4][3], const double p[3], double out[3]) {
    double w[3] = {p[0] - s[3][0], p[1] - s[3][1], p[2] - s[3][2]};
    for (int i = 0; i < 3; ++i)
        out[i] = s[3][i];
    for (int k = 0; k < 3; ++k) {
        const double e[3] = {s[0][k], s[1][k], s[2][k]};
        const double f2 = e[0] * e[0] + e[1] * e[1] + e[2] * e[2]; // f^2
        // f (w.e_k) e_k with e = f e_k: (w.e) e / f.
        const double c = (w[0] * e[0] + w[1] * e[1] + w[2] * e[2]) / std::sqrt(f2);
        for (int i = 0; i < 3; ++i)
            out[i] += c * e[i];
    }
}
void stretch_normal(const double s[4][3], const double n[3], double out[3]) {
    out[0] = out[1] = out[2] = 0;
    for (int k = 0; k < 3; ++k) {
        const double e[3] = {s[0][k], s[1][k], s[2][k]};
        const double f2 = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
        // (n.e_k) e_k / f = (n.e) e / f^3.
        const double c = (n[0] * e[0] + n[1] * e[1] + n[2] * e[2]) / (f2 * std::sqrt(f2));
        for (int i = 0; i < 3; ++i)
            out[i] += c * e[i];
    }
    const double l = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    for (int i = 0; i < 3; ++i)
        out[i] /= l;
}

void map_uv(const double m[3][3], const double uv[2], double out[2]) {
    out[0] = m[0][0] * uv[0] + m[0][1] * uv[1] + m[0][2];
    out[1] = m[1][0] * uv[0] + m[1][1] * uv[1] + m[1][2];
}

// Scaled `scaled` against the untouched `orig` at the mapped uv of every sample.
void expect_scaled_image(const geom_record* orig, const geom_record* scaled, const double s[4][3],
                         const double m[3][3], const std::vector<std::array<double, 2>>& uvs,
                         double tol) {
    for (const auto& uv : uvs) {
        SCOPED_TRACE(testing::Message() << "uv " << uv[0] << " " << uv[1]);
        double p[3], n[3], want[3], wn[3], uv2[2], q[3], qn[3];
        ASSERT_EQ(eval_srf(orig, uv.data(), p, nullptr, nullptr, n), 0);
        stretch_point(s, p, want);
        stretch_normal(s, n, wn);
        map_uv(m, uv.data(), uv2);
        ASSERT_EQ(eval_srf(scaled, uv2, q, nullptr, nullptr, qn), 0);
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(q[j], want[j], tol);
            EXPECT_NEAR(qn[j], wn[j], 1e3 * tol);
        }
    }
}

struct exact_case {
    std::string name;
    std::function<geom_record*()> build;
    int32_t new_type;
    std::vector<std::array<double, 2>> uvs;
};

geom_record* tilted_plane() {
    return gt::make_plane(gt::tilted_frame(), -1, -2, 3, 1).release();
}
geom_record* splsrf_u2v() {
    // (u, v, u^2 v): a bicubic patch reproduces it exactly.
    auto r = geom_test::make_splsrf({0, 0.5, 1}, {0, 1}, [](double u, double v) {
        return geom_test::hermite_sample{
            {u, v, u * u * v}, {1, 0, 2 * u * v}, {0, 1, u * u}, {0, 0, 2 * u}};
    });
    geom_record* g = r->g;
    r->g = alloc_geom(); // the holder frees a blank record; the test owns g
    g->envlp[0][0] = g->envlp[0][1] = 0;
    g->envlp[1][0] = g->envlp[1][1] = 1;
    return g;
}
geom_record* rational_bspline() {
    // Degree 2 by 1 with weights and seven u knots: no conic direction.
    gt::bspline_data d;
    d.degree[0] = 2;
    d.degree[1] = 1;
    d.u_knots = {0, 0, 0, 0.5, 1, 1, 1};
    d.v_knots = {0, 0, 1, 1};
    d.points = {{0, 0, 0},   {0, 1, 0.5}, {1, 0, 1}, {1, 1, 0},
                {2, 0, 0.5}, {2, 1, 1},   {3, 0, 0}, {3, 1, 0.2}};
    d.weights = {1, 1, 0.7, 1.3, 1, 0.8, 1, 1};
    geom_record* g = gt::make_bspline_srf(d);
    g->envlp[0][0] = g->envlp[0][1] = 0;
    g->envlp[1][0] = g->envlp[1][1] = 1;
    return g;
}

geom_record* arc_tab_cyl() {
    // Half a circle of radius 1.5 from the angle 0.5, extruded; u over [0.2, 0.9] of it.
    const pt::frame f({2.0 / 3, 2.0 / 3, 1.0 / 3}, {-2.0 / 3, 1.0 / 3, 2.0 / 3},
                      {1.0 / 3, -2.0 / 3, 2.0 / 3}, {1, -2, 3});
    auto* h = new pt::srf_holder(TAB_CYL);
    pt::make_tab_cyl(*h, f, pt::arc_ent({0.5, 0, 0}, 1.5, {1, 0, 0}, {0, 1, 0}, 0.5, 0.5 + PI), -1,
                     1);
    h->set_envlp(0.2, -1, 0.9, 1);
    geom_record* g = h->g;
    h->g = alloc_geom(); // the holder frees a blank record; the caller owns g
    delete h;
    return g;
}

TEST(NonuniformScaleSrf, ExactTypesAgreeWithTheScaledOriginal) {
    const exact_case cases[] = {
        {"tilted plane", tilted_plane, PLANE, {{-1, -2}, {0.3, 0.4}, {3, 1}, {2, -1.5}}},
        {"spline surface", splsrf_u2v, SPLSRF, {{0, 0}, {0.3, 0.7}, {0.8, 0.2}, {1, 1}}},
        {"rational B-spline surface",
         rational_bspline,
         B_SPLSRF,
         {{0.1, 0.2}, {0.6, 0.9}, {0.95, 0.5}}},
        {"elliptic cylinder",
         [] { return gt::make_cylinder(gt::tilted_frame(), 1.5, -1, 2).release(); },
         TAB_CYL,
         {{0, -1}, {1, 0.5}, {3, 2}, {5.5, 1}}},
        {"half cylinder",
         [] {
             geom_record* g = gt::make_cylinder(gt::tilted_frame(), 1.5, 0, 1).release();
             g->envlp[0][0] = 0.5;
             g->envlp[1][0] = 0.5 + PI;
             return g;
         },
         TAB_CYL,
         {{0.5, 0}, {1.7, 0.5}, {0.5 + PI, 1}}},
        {"extruded arc", arc_tab_cyl, TAB_CYL, {{0.2, -1}, {0.5, 0.3}, {0.9, 1}}},
    };
    double s[4][3];
    tilted_stretch(s);
    for (const exact_case& c : cases) {
        SCOPED_TRACE(c.name);
        pt::ensure_ent_types();
        owned orig(c.build()), scaled(c.build());
        double m[3][3];
        ASSERT_EQ(nonuniform_scale_srf(scaled.get(), s, m), K_OK);
        EXPECT_EQ(scaled->geom_type, c.new_type);
        expect_scaled_image(orig.get(), scaled.get(), s, m, c.uvs, 1e-12);
        // The surface's own box went along: its corners map to the new box.
        double lo[2], hi[2];
        const double c0[2] = {orig->envlp[0][0], orig->envlp[0][1]};
        const double c1[2] = {orig->envlp[1][0], orig->envlp[1][1]};
        map_uv(m, c0, lo);
        map_uv(m, c1, hi);
        if (c.new_type != SPLSRF && c.new_type != B_SPLSRF) {
            EXPECT_NEAR(std::fmin(lo[0], hi[0]), scaled->envlp[0][0], 1e-12);
            EXPECT_NEAR(std::fmax(lo[1], hi[1]), scaled->envlp[1][1], 1e-12);
        }
        // The map alone, without touching the surface, is the same.
        double m2[3][3];
        ASSERT_EQ(nonuniform_scale_uv_trf(orig.get(), s, m2), K_OK);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(m2[i][j], m[i][j], 1e-12);
    }
}

TEST(NonuniformScaleSrf, PlaneAlongItsOwnXAxisKeepsAnOrthonormalSystem) {
    owned g(gt::make_plane(gt::identity_frame()).release());
    const double s[4][3] = {{2, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    double m[3][3];
    ASSERT_EQ(nonuniform_scale_srf(g.get(), s, m), K_OK);
    EXPECT_DOUBLE_EQ(m[0][0], 2.0);
    EXPECT_DOUBLE_EQ(m[1][1], 1.0);
    EXPECT_DOUBLE_EQ(m[0][1], 0.0);
    EXPECT_DOUBLE_EQ(g->envlp[0][0], -2.0); // [-1, 1] stretched
    EXPECT_DOUBLE_EQ(g->envlp[1][0], 2.0);
    const double(*ls)[3] = g->srf_prim_ptr->plane.local_sys;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            double d = 0;
            for (int i = 0; i < 3; ++i)
                d += ls[i][a] * ls[i][b];
            EXPECT_NEAR(d, a == b ? 1.0 : 0.0, 1e-15);
        }
    // A sheared frame: X stretched by 2 and Y by 0.5 along tilted axes; m01 picks up the shear.
    owned g2(gt::make_plane(gt::identity_frame()).release());
    double t[4][3];
    tilted_stretch(t);
    ASSERT_EQ(nonuniform_scale_srf(g2.get(), t, m), K_OK);
    const double(*l2)[3] = g2->srf_prim_ptr->plane.local_sys;
    double xy = 0;
    for (int i = 0; i < 3; ++i)
        xy += l2[i][0] * l2[i][1];
    EXPECT_NEAR(xy, 0.0, 1e-15);
    EXPECT_GT(std::fabs(m[0][1]), 1e-3);
}

TEST(NonuniformScaleSrf, CylinderScaledAlongItsAxisStaysACylinder) {
    pt::ensure_ent_types();
    const gt::frame f = gt::tilted_frame();
    owned orig(gt::make_cylinder(f, 1.5, 0, 2).release()),
        g(gt::make_cylinder(f, 1.5, 0, 2).release());
    // Factor 1.2 across the axis, 3 along it.
    double s[4][3];
    for (int i = 0; i < 3; ++i) {
        s[i][0] = 1.2 * f.x[i];
        s[i][1] = 1.2 * f.y[i];
        s[i][2] = 3.0 * f.z[i];
        s[3][i] = 0.5 * i;
    }
    double m[3][3];
    ASSERT_EQ(nonuniform_scale_srf(g.get(), s, m), K_OK);
    ASSERT_EQ(g->geom_type, CYLINDER);
    EXPECT_NEAR(g->srf_prim_ptr->cylinder.radius, 1.8, 1e-12);
    EXPECT_NEAR(m[1][1], 3.0, 1e-12);
    expect_scaled_image(orig.get(), g.get(), s, m, {{0, 0}, {1, 1}, {4, 2}}, 1e-12);
}

TEST(NonuniformScaleSrf, FittedConversionsAnswerTheFitStatusAndLeaveTheRecord) {
    // Cones, spheres and conic B-spline surfaces need the spline fits.
    pt::ensure_ent_types();
    gt::bspline_data d;
    d.degree[0] = 2;
    d.degree[1] = 1;
    d.u_knots = {0, 0, 0, 1, 1, 1};
    d.v_knots = {0, 0, 1, 1};
    d.points = {{1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}, {0, 1, 0}, {0, 1, 1}};
    d.weights = {1, 1, std::sqrt(0.5), std::sqrt(0.5), 1, 1};
    const std::function<geom_record*()> builds[] = {
        [] { return gt::make_cone(gt::tilted_frame(), 0.4, 0.5, 2).release(); },
        [] { return gt::make_torus(gt::tilted_frame(), 0.0, 2.0, -PI / 2, PI / 2).release(); },
        [&] {
            geom_record* g = gt::make_bspline_srf(d);
            g->envlp[1][0] = g->envlp[1][1] = 1;
            return g;
        },
    };
    double s[4][3];
    tilted_stretch(s);
    for (const auto& build : builds) {
        owned orig(build()), g(build());
        const int32_t type = g->geom_type;
        double m[3][3] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
        std::string said =
            qb_test::stderr_of([&] { EXPECT_EQ(nonuniform_scale_srf(g.get(), s, m), K_FAILED); });
        EXPECT_NE(said.find("approximation not built"), std::string::npos);
        EXPECT_EQ(g->geom_type, type);
        EXPECT_EQ(m[0][0], 7.0); // no map handed out
        const double uv[2] = {0.3, 0.6};
        double p[3], q[3];
        ASSERT_EQ(eval_srf(orig.get(), uv, p, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(eval_srf(g.get(), uv, q, nullptr, nullptr, nullptr), 0);
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(p[j], q[j]);
    }
}

TEST(NonuniformScaleSrf, UvDataOfTheFaceFollowTheMap) {
    topo_test::box_solid box(0, 0, 0, 2, 3, 1);
    geom_record* top = box.face[5];
    // Old 3D points of every edge point on the top face.
    struct pnt_ref {
        edge_record* e;
        int side, k;
        double p[3];
    };
    std::vector<pnt_ref> refs;
    for (edge_record* e : box.edges)
        for (int side = 0; side < 2; ++side)
            if (e->crv_hdr_geom_ptr[side] == top)
                for (int k = 0; k < xar_count(&e->crv_pnt_arr); ++k) {
                    pnt_ref r{e, side, k, {}};
                    ASSERT_EQ(
                        eval_srf(top, &e->crv_pnt_arr[k][2 * side], r.p, nullptr, nullptr, nullptr),
                        0);
                    refs.push_back(r);
                }
    ASSERT_FALSE(refs.empty());
    double s[4][3];
    tilted_stretch(s);
    ASSERT_EQ(nonuniform_scale_srf(top, s, nullptr), K_OK);
    for (const pnt_ref& r : refs) {
        double q[3], want[3];
        ASSERT_EQ(eval_srf(top, &r.e->crv_pnt_arr[r.k][2 * r.side], q, nullptr, nullptr, nullptr),
                  0);
        stretch_point(s, r.p, want);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(q[j], want[j], 1e-12);
    }
}

TEST(NonuniformScaleSrf, BadScalesAreRefusedWithTheRecordUntouched) {
    owned g(gt::make_cylinder(gt::tilted_frame(), 1.0).release());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double good[4][3];
    tilted_stretch(good);
    double with_nan[4][3], zero_axis[4][3], flat[4][3];
    memcpy(with_nan, good, sizeof good);
    with_nan[3][1] = nan;
    memcpy(zero_axis, good, sizeof good);
    zero_axis[0][1] = zero_axis[1][1] = zero_axis[2][1] = 0.0;
    memcpy(flat, good, sizeof good);
    for (int i = 0; i < 3; ++i)
        flat[i][2] = good[i][0]; // Z along X: no volume
    const std::string said = qb_test::stderr_of([&] {
        EXPECT_EQ(nonuniform_scale_srf(nullptr, good, nullptr), K_INVALID_INPUT);
        EXPECT_EQ(nonuniform_scale_srf(g.get(), nullptr, nullptr), K_INVALID_INPUT);
        EXPECT_EQ(nonuniform_scale_srf(g.get(), with_nan, nullptr), K_INVALID_INPUT);
        EXPECT_EQ(nonuniform_scale_srf(g.get(), zero_axis, nullptr), K_INVALID_INPUT);
        EXPECT_EQ(nonuniform_scale_srf(g.get(), flat, nullptr), K_INVALID_INPUT);
        EXPECT_EQ(axisym_scale_srf(g.get(), zero_axis, nullptr), K_INVALID_INPUT);
    });
    EXPECT_NE(said.find("not finite"), std::string::npos);
    ASSERT_EQ(g->geom_type, CYLINDER);
    EXPECT_EQ(g->srf_prim_ptr->cylinder.radius, 1.0);
}

TEST(AxisymScaleSrf, RadiiAnglesAndProfilesAgainstClosedForms) {
    pt::ensure_ent_types();
    // Radial factor 2, axial factor 3 (the x and z factors differ, so r = sx and a = sz).
    const double s[4][3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 3}, {0, 0, 0}};
    double m[3][3];
    {
        owned g(gt::make_cylinder(gt::identity_frame(), 1.0, 0, 1).release());
        ASSERT_EQ(axisym_scale_srf(g.get(), s, m), K_OK);
        EXPECT_DOUBLE_EQ(g->srf_prim_ptr->cylinder.radius, 2.0);
        EXPECT_DOUBLE_EQ(m[1][1], 3.0);
        EXPECT_DOUBLE_EQ(g->envlp[1][1], 3.0);
    }
    {
        owned orig(gt::make_cone(gt::identity_frame(), PI / 4, 0.5, 2).release());
        owned g(gt::make_cone(gt::identity_frame(), PI / 4, 0.5, 2).release());
        ASSERT_EQ(axisym_scale_srf(g.get(), s, m), K_OK);
        EXPECT_NEAR(g->srf_prim_ptr->cone.half_angle, std::atan2(2.0, 3.0), 1e-15);
        expect_scaled_image(orig.get(), g.get(), s, m, {{0, 0.5}, {1, 1}, {4, 2}}, 1e-12);
    }
    {
        owned orig(gt::make_offset_cone(gt::identity_frame(), 0.3, 0.5, 1, 2).release());
        owned g(gt::make_offset_cone(gt::identity_frame(), 0.3, 0.5, 1, 2).release());
        ASSERT_EQ(axisym_scale_srf(g.get(), s, m), K_OK);
        EXPECT_DOUBLE_EQ(g->srf_prim_ptr->offset_cone.pole_v, 1.5);
        expect_scaled_image(orig.get(), g.get(), s, m, {{0, 1}, {2, 1.5}, {5, 2}}, 1e-12);
    }
    {
        // A revolved line from (1, 0, 0) to (2, 0, 1) becomes one from (2, 0, 0) to (4, 0, 3).
        auto build = [] {
            auto* h = new pt::srf_holder(SRF_REV);
            pt::make_srf_rev(*h, pt::frame::identity(), pt::line_ent({1, 0, 0}, {2, 0, 1}));
            geom_record* g = h->g;
            h->g = alloc_geom();
            delete h;
            return g;
        };
        owned orig(build()), g(build());
        ASSERT_EQ(axisym_scale_srf(g.get(), s, m), K_OK);
        EXPECT_EQ(g->geom_type, SRF_REV);
        expect_scaled_image(orig.get(), g.get(), s, m, {{0, 0}, {1, 0.5}, {4, 1}}, 1e-12);
    }
    {
        // A torus becomes a revolved ellipse arc, v mapped onto [0, 1].
        owned orig(gt::make_torus(gt::identity_frame(), 3.0, 1.0, -PI / 2, PI).release());
        owned g(gt::make_torus(gt::identity_frame(), 3.0, 1.0, -PI / 2, PI).release());
        ASSERT_EQ(axisym_scale_srf(g.get(), s, m), K_OK);
        EXPECT_EQ(g->geom_type, SRF_REV);
        EXPECT_NEAR(m[1][1], 1.0 / (1.5 * PI), 1e-15);
        expect_scaled_image(orig.get(), g.get(), s, m, {{0, -PI / 2}, {1, 0}, {4, 2}, {6, PI}},
                            1e-12);
    }
    {
        // Factors (3, 2, 2): y and z agree, so r = 2 and a = 3.
        const double s2[4][3] = {{3, 0, 0}, {0, 2, 0}, {0, 0, 2}, {0, 0, 0}};
        owned g(gt::make_cylinder(gt::identity_frame(), 1.0, 0, 1).release());
        ASSERT_EQ(axisym_scale_srf(g.get(), s2, m), K_OK);
        EXPECT_DOUBLE_EQ(g->srf_prim_ptr->cylinder.radius, 2.0);
        EXPECT_DOUBLE_EQ(m[1][1], 3.0);
    }
    owned pl(gt::make_plane(gt::identity_frame()).release());
    EXPECT_EQ(axisym_scale_srf(pl.get(), s, m), NUSCALE_AXISYM_TYPE);
}

} // namespace
