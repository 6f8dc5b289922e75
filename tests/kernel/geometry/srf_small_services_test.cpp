// Small surface services against closed forms: plane distances, evaluation under a matrix,
// surfaces compared at a uv, fillet radii, thinness, straight parameter lines, merged-surface
// leaders and the Newton objective of a spline value.
#include <geometry/srf_small_services.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>
#include <store/dbkey.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_subrecords.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "geometry_test/analytic.h"
#include "geometry_test/hermite.h"
#include "geometry_test/procedural.h"
#include "qb_test/stderr_capture.h"

using geometry_test::identity_frame;
using geometry_test::srf_handle;
using geometry_test::tilted_frame;

namespace {

TEST(PntPlaneDist, SignedByTheNormalAndOrient) {
    srf_handle pl = geometry_test::make_plane(tilted_frame());
    // Z = (1, -2, 2) / 3 at (1, -2, 3): the point O + 2 Z + X lies 2 above.
    const geometry_test::frame f = tilted_frame();
    double p[3];
    f.point(1, 0, 2, p);
    EXPECT_NEAR(pnt_plane_dist(p, pl.get()), 2.0, 1e-14);
    pl->orient = -1;
    EXPECT_NEAR(pnt_plane_dist(p, pl.get()), -2.0, 1e-14);
    srf_handle cyl = geometry_test::make_cylinder(identity_frame(), 1);
    EXPECT_EQ(pnt_plane_dist(p, cyl.get()), 0.0);
}

TEST(EvalSrfTrf, PointPlacedDerivativesAndNormalTurned) {
    // Cylinder of radius 2 about Z; matrix: a quarter turn about Z and a move (5, 0, 1). At
    // (u, v) = (0, 1) the point (2, 0, 1) goes to (5, 2, 2), Su = (0, 2, 0) to (-2, 0, 0),
    // the normal (1, 0, 0) to (0, 1, 0).
    srf_handle cyl = geometry_test::make_cylinder(identity_frame(), 2.0);
    const double trf[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {5, 0, 1}};
    const double uv[2] = {0, 1};
    double p[3], d1[6], d2[9], n[3];
    ASSERT_EQ(eval_srf_trf(cyl.get(), trf, uv, p, d1, d2, n), 0);
    const double wp[3] = {5, 2, 2}, wsu[3] = {-2, 0, 0}, wn[3] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(p[i], wp[i], 1e-14);
        EXPECT_NEAR(d1[i], wsu[i], 1e-14);
        EXPECT_NEAR(n[i], wn[i], 1e-14);
    }
    EXPECT_NEAR(d2[1], -2.0, 1e-14); // Suu = (-2, 0, 0) turned
    EXPECT_EQ(eval_srf_trf(nullptr, trf, uv, p, d1, d2, n), K_INVALID_INPUT);
}

TEST(UvMetricDet, StepOfTheScaledUvDerivatives) {
    // Speeds (2, 3): the derivatives (1, 1) and (0.5, -1) measure as (2, 3, 0) and (1, -3, 0).
    const double sp[2] = {2, 3}, d1[2] = {1, 1}, d2[2] = {0.5, -1};
    const double a[3] = {2, 3, 0}, b[3] = {1, -3, 0};
    EXPECT_EQ(uv_metric_det(sp, d1, d2), calc_deriv_step(a, b));
}

TEST(SrfsDifferAtUv, SquaredDistanceOrAnyCoordinate) {
    srf_handle a = geometry_test::make_cylinder(identity_frame(), 2.0);
    srf_handle b = geometry_test::make_cylinder(identity_frame(), 2.001);
    const double uv[2] = {0.3, 0.5};
    // The points lie 0.001 apart: squared 1e-6.
    EXPECT_EQ(srfs_differ_at_uv(a.get(), b.get(), uv, 1e-5, 1), 0);
    EXPECT_EQ(srfs_differ_at_uv(a.get(), b.get(), uv, 1e-7, 1), 1);
    EXPECT_EQ(srfs_differ_at_uv(a.get(), b.get(), uv, 1e-5, 0), 1);
    EXPECT_EQ(srfs_differ_at_uv(a.get(), a.get(), uv, 0.0, 0), 0);
    EXPECT_EQ(srfs_differ_at_uv(a.get(), nullptr, uv, 0.0, 0), 1);
}

struct fillet_radius : ::testing::Test {
    void SetUp() override { proc_test::ensure_ent_types(); }
};
using FilletSrfConstRadius = fillet_radius;

TEST_F(FilletSrfConstRadius, ConstantAndVaryingSpokes) {
    // Spokes of length 2 along y: constant radius 2; then one of length 2.1.
    auto make = [](proc_test::srf_holder& s, double last) {
        std::vector<proc_test::fillet_sample> samples;
        for (double w : {0.0, 0.5, 1.0}) {
            const double r = w == 1.0 ? last : 2.0;
            samples.push_back(
                {w, {w, r, 0}, {1, 0, 0}, {w, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}});
        }
        proc_test::make_fillet(s, samples, 0.0, 1.0, 0.0, 1.0);
    };
    proc_test::srf_holder c(FILLET_SRF), v(FILLET_SRF);
    make(c, 2.0);
    make(v, 2.1);
    double r = 0;
    EXPECT_EQ(fillet_srf_const_radius(&c.prim()->fillet_srf, &r), 0);
    EXPECT_NEAR(r, 2.0, 1e-15);
    EXPECT_EQ(fillet_srf_const_radius(&v.prim()->fillet_srf, &r), 1);
    EXPECT_EQ(fillet_srf_const_radius(nullptr, &r), 1);
}

TEST(SrfIsThin, CylinderConeAndOtherTypes) {
    srf_handle cyl = geometry_test::make_cylinder(identity_frame(), 1.0);
    EXPECT_EQ(srf_is_thin(nullptr, cyl.get(), 2.1), 1);
    EXPECT_EQ(srf_is_thin(nullptr, cyl.get(), 1.9), 0);
    // A cone from its apex (vmin 0) to v = 0.1, half angle 0.5: radius tan(0.5) 0.1 = 0.0546.
    srf_handle cone = geometry_test::make_cone(identity_frame(), 0.5, 0.0, 0.1);
    EXPECT_EQ(cone_is_thin(cone.get(), 0.12), 1);
    EXPECT_EQ(cone_is_thin(cone.get(), 0.1), 0);
    EXPECT_EQ(srf_is_thin(nullptr, cone.get(), 0.12), 1);
    srf_handle pl = geometry_test::make_plane(identity_frame());
    EXPECT_EQ(srf_is_thin(nullptr, pl.get(), 100.0), 0);
    EXPECT_EQ(cone_is_thin(cyl.get(), 100.0), 0);
}

TEST(CylSplsrfIsThin, RadiusAndItsDerivatives) {
    struct row {
        double r, dr_u, x;
        int want;
    };
    // u and v knots {0, 1}: n / span = 2, so the radius derivatives may reach 2 x.
    const row rows[] = {{0.01, 0.0, 0.02, 1},  {1.0, 0.0, 0.02, 0},   {0.01, 0.03, 0.02, 1},
                        {0.01, 0.05, 0.02, 0}, {-0.01, 0.0, 0.02, 1}, {-0.03, 0.0, 0.02, 0}};
    for (const row& r : rows) {
        auto f = [&](double, double) {
            return geom_test::hermite_sample{{r.r, 0, 0}, {r.dr_u, 1, 0}, {0, 0, 1}, {0, 0, 0}};
        };
        srf_local_sys sys;
        identity_frame().to(sys);
        geom_test::srf_ptr s = geom_test::make_cyl_splsrf(sys, {0, 1}, {0, 1}, f);
        EXPECT_EQ(cyl_splsrf_is_thin(&s->prim()->cyl_splsrf, r.x), r.want) << r.r << " " << r.dr_u;
    }
    EXPECT_EQ(cyl_splsrf_is_thin(nullptr, 1.0), 0);
}

struct line_flags : ::testing::Test {
    void SetUp() override { proc_test::ensure_ent_types(); }
};
using SrfLineFlags = line_flags;

TEST_F(SrfLineFlags, TypesWithStraightLines) {
    struct row {
        int32_t type;
        int32_t a, b;
    };
    const row rows[] = {{PLANE, 1, 1},       {CYLINDER, 1, 0}, {CONE, 1, 0},   {TAB_CYL, 1, 0},
                        {OFFSET_CONE, 1, 0}, {TORUS, 0, 0},    {SPLSRF, 0, 0}, {COONS, 0, 0}};
    for (const row& r : rows) {
        proc_test::srf_holder s(r.type);
        int32_t out[2] = {7, 7};
        srf_line_flags(s.g, out);
        EXPECT_EQ(out[0], r.a) << r.type;
        EXPECT_EQ(out[1], r.b) << r.type;
    }
    proc_test::srf_holder lines(RULED_SRF), curved(RULED_SRF);
    proc_test::make_ruled(lines, proc_test::frame::identity(), 0.0,
                          proc_test::line_ent({0, 0, 0}, {1, 0, 0}),
                          proc_test::line_ent({0, 1, 0}, {1, 1, 1}));
    proc_test::make_ruled(curved, proc_test::frame::identity(), 0.0,
                          proc_test::line_ent({0, 0, 0}, {1, 0, 0}),
                          proc_test::arc_ent({0, 1, 0}, 1, {1, 0, 0}, {0, 1, 0}, 0, 1));
    int32_t out[2];
    srf_line_flags(lines.g, out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 1);
    srf_line_flags(curved.g, out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 0);
}

TEST(MergedSrfLeader, VisibleLeaderOfALaterMember) {
    sld_part part{};
    part.type = MODEL_TYPE_PART;
    ASSERT_EQ(dbkey_init(&part, 20, DBKEY_KIND_PLAIN), K_OK);
    srf_handle lead = geometry_test::make_plane(identity_frame());
    lead->geom_id = 7;
    ASSERT_EQ(dbkey_put(&part, lead.get(), 7), K_OK);
    // Groups {7, 8} and {3, 5}; surface 3 does not exist.
    const int32_t groups[2][2] = {{7, 8}, {3, 5}};
    for (const auto& g : groups) {
        auto* grp = static_cast<merged_srf*>(xar_alloc(0, sizeof(merged_srf), 4));
        for (int32_t id : g) {
            merged_srf m{};
            m.geom_id = id;
            xar_append(&grp, 1, &m);
        }
        if (!part.merged_srfs)
            part.merged_srfs = static_cast<merged_srf**>(xar_alloc(0, sizeof(merged_srf*), 4));
        xar_append(&part.merged_srfs, 1, &grp);
    }
    int32_t out = 0;
    EXPECT_EQ(merged_srf_leader(&part, 8, &out), K_OK);
    EXPECT_EQ(out, 7);
    EXPECT_EQ(merged_srf_leader(&part, 7, &out), K_NOT_FOUND);
    EXPECT_EQ(out, -1);
    qb_test::stderr_of([&] { EXPECT_EQ(merged_srf_leader(&part, 5, &out), K_NOT_FOUND); });
    lead->boundary_type = BOUNDARY_INVISIBLE;
    EXPECT_EQ(merged_srf_leader(&part, 8, &out), K_NOT_FOUND);
    EXPECT_EQ(out, -1);
    EXPECT_EQ(merged_srf_leader(nullptr, 8, &out), K_NOT_FOUND);
    free_xar_xar(&part.merged_srfs);
    dbkey_release(&part);
}

struct newton : ::testing::Test {
    void SetUp() override { proc_test::ensure_ent_types(); }
};
using SplValueNewtonFn = newton;

TEST_F(SplValueNewtonFn, ValueDerivativeAndConvergence) {
    // x(t) = 3 t along the first coordinate (a straight spline from 0 to 3).
    sec_entity* s = proc_test::spline_ent({{0, 0, 0}, {3, 0, 0}}, {{3, 0, 0}, {3, 0, 0}}, {0, 1});
    spl_value_newton_ctx ctx{s, 1.5, 1.0, 0};
    double val = 0, der = 0, tol = 0;
    EXPECT_EQ(spl_value_newton_fn(0.25, &ctx, nullptr, &val, &der, &tol), 0);
    EXPECT_NEAR(val, -0.75, 1e-14);
    EXPECT_NEAR(der, 3.0, 1e-14);
    EXPECT_EQ(tol, 1e-9);
    EXPECT_EQ(spl_value_newton_fn(0.5, &ctx, nullptr, &val, &der, &tol), 1);
    ctx.scale = 0.0; // a zero scale: value and derivative 0, converged
    EXPECT_EQ(spl_value_newton_fn(0.25, &ctx, nullptr, &val, &der, &tol), 1);
    EXPECT_EQ(val, 0.0);
    EXPECT_EQ(der, 0.0);
    // Decreasing along x: 10.
    sec_entity* back =
        proc_test::spline_ent({{3, 0, 0}, {0, 0, 0}}, {{-3, 0, 0}, {-3, 0, 0}}, {0, 1});
    spl_value_newton_ctx down{back, 1.5, 1.0, 0};
    EXPECT_EQ(spl_value_newton_fn(0.25, &down, nullptr, &val, &der, &tol), 10);
    EXPECT_EQ(spl_value_newton_fn(0.25, nullptr, nullptr, &val, &der, &tol), K_INVALID_INPUT);
    release_sec_entity(s);
    release_sec_entity(back);
}

// The torus of a revolved arc: the surface's points, from the profile's closed form turned about
// the axis, are the torus's closed-form points at the mapped uv.
TEST(SrevAsTorus, TheTorusHasTheSurfacesPointsAtTheMappedUv) {
    struct arc_case {
        const char* what;
        // The arc: centre, radius, unit axes x and y of its plane, angles.
        proc_test::vec3 c, x, y;
        double r, th0, th1;
        double r1, z_shift, plane_angle;
    };
    const double a = 0.7, ca = std::cos(a), sa = std::sin(a);
    const arc_case cases[] = {
        {"in XZ, angle 0 up", {5, 0, 2}, {0, 0, 1}, {-1, 0, 0}, 1.5, 0.2, 2.5, 5.0, 2.0, 0.0},
        {"in a turned plane, running down",
         {3 * ca, 3 * sa, -1},
         {ca, sa, 0},
         {0, 0, -1},
         0.5,
         -1.0,
         2.0,
         3.0,
         -1.0,
         a},
    };
    const proc_test::frame f({0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1, 2, 3});
    for (const arc_case& c : cases) {
        SCOPED_TRACE(c.what);
        sec_entity* arc = proc_test::arc_ent(c.c, c.r, c.x, c.y, c.th0, c.th1);
        prim_srf_rev srev{};
        std::memcpy(srev.local_sys, f.m, sizeof srev.local_sys);
        srev.curve = arc;
        prim_torus torus{};
        double map[6];
        const double envlp[2][2] = {{0.0, 0.0}, {6.0, 1.0}};
        double tenv[2][2];
        ASSERT_EQ(srev_as_torus(arc, &srev, &torus, envlp, tenv, map), 1);
        EXPECT_NEAR(torus.radius1, c.r1, 1e-12);
        EXPECT_NEAR(torus.radius2, c.r, 1e-12);
        const proc_test::vec3 o = f.map({0, 0, c.z_shift});
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(torus.local_sys[3][i], o[i], 1e-12);
        EXPECT_NEAR(tenv[0][0], c.plane_angle, 1e-12);
        EXPECT_NEAR(tenv[1][0], 6.0 + c.plane_angle, 1e-12);
        for (const double u : {0.0, 1.3, 4.0})
            for (const double v : {0.0, 0.35, 1.0}) {
                // The profile point, turned by u in the surface's frame.
                const double th = c.th0 + v * (c.th1 - c.th0);
                proc_test::vec3 q;
                for (int i = 0; i < 3; ++i)
                    q[i] = c.c[i] + c.r * (std::cos(th) * c.x[i] + std::sin(th) * c.y[i]);
                const proc_test::vec3 want = f.map({q[0] * std::cos(u) - q[1] * std::sin(u),
                                                    q[0] * std::sin(u) + q[1] * std::cos(u), q[2]});
                // The torus at the mapped uv, from its own record.
                const double tu = map[0] * u + map[1] * v + map[2];
                const double tv = map[3] * u + map[4] * v + map[5];
                const double rho = torus.radius1 + torus.radius2 * std::cos(tv);
                for (int i = 0; i < 3; ++i) {
                    const double got = torus.local_sys[3][i] +
                                       rho * (std::cos(tu) * torus.local_sys[i][0] +
                                              std::sin(tu) * torus.local_sys[i][1]) +
                                       torus.radius2 * std::sin(tv) * torus.local_sys[i][2];
                    EXPECT_NEAR(got, want[i], 1e-12) << u << " " << v;
                }
            }
        release_sec_entity(arc);
    }
}

TEST(SrevAsTorus, ArcsOffTheAxisPlaneAndOtherProfilesAreNotTori) {
    prim_srf_rev srev{};
    for (int i = 0; i < 3; ++i)
        srev.local_sys[i][i] = 1.0;
    prim_torus torus{};
    double map[6];
    // The XZ plane moved to y = 1 does not hold the axis.
    sec_entity* off = proc_test::arc_ent({5, 1, 0}, 1, {1, 0, 0}, {0, 0, 1}, 0, 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(srev_as_torus(off, &srev, &torus, nullptr, nullptr, map), 0);
    fflush(stdout);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "srev_as_torus(): z_axis not parallel to rotated arc."),
              std::string::npos);
    sec_entity* line = proc_test::line_ent({1, 0, 0}, {2, 0, 1});
    EXPECT_EQ(srev_as_torus(line, &srev, &torus, nullptr, nullptr, map), 0);
    release_sec_entity(off);
    release_sec_entity(line);
}

} // namespace
