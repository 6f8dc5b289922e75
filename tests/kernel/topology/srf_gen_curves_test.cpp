// Curves read off procedural surfaces against the iso-lines they stand for (hand-placed ruled,
// revolved, extruded and fillet surfaces), circles of cylindrical spline surfaces, the uv trace
// of entities on a plane and a cylinder, end normals, and points on singular lines.
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>
#include <topology/srf_gen_curves.h>

#include <geometry_test/hermite.h>
#include <geometry_test/procedural.h>
#include <topo_test/solids.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr double kPi = 3.14159265358979323846;
using proc_test::vec3;

struct ent_free {
    void operator()(sec_entity* e) const { release_sec_entity(e); }
};
using ent_ptr = std::unique_ptr<sec_entity, ent_free>;

void expect_point(const sec_entity* e, double t, const vec3& want, double tol = 1e-12) {
    double p[3];
    ASSERT_EQ(eval_section_entity(e, t, p, nullptr, nullptr), K_OK);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(p[k], want[k], tol) << "t " << t << " component " << k;
}

// The surface's point at uv.
vec3 srf_at(const geom_record* g, double u, double v) {
    const double uv[2] = {u, v};
    vec3 p{};
    EXPECT_EQ(eval_srf(g, uv, p.data(), nullptr, nullptr, nullptr), K_OK);
    return p;
}

// A frame moved to `o` with X and Y swapped (Z reversed): a system no curve survives by chance.
proc_test::frame moved_frame(const vec3& o) {
    return proc_test::frame({0, 1, 0}, {1, 0, 0}, {0, 0, -1}, o);
}

TEST(RuledSrfEndCurve, BoundaryCurvesAtBothEnds) {
    proc_test::srf_holder s(RULED_SRF);
    const proc_test::frame f = moved_frame({5, 0, 1});
    proc_test::make_ruled(s, f, 2.0, proc_test::line_ent({0, 0, 0}, {1, 0, 0}),
                          proc_test::line_ent({0, 1, 0}, {1, 1, 0}));
    sec_entity* raw = nullptr;
    ASSERT_EQ(ruled_srf_end_curve(s.g, &raw, 0.0), 1);
    ent_ptr first(raw);
    // The first curve is the stored one, as it stands.
    expect_point(first.get(), 0.0, {0, 0, 0});
    expect_point(first.get(), 1.0, {1, 0, 0});
    raw = nullptr;
    ASSERT_EQ(ruled_srf_end_curve(s.g, &raw, 1.0 - 1e-10), 1);
    ent_ptr second(raw);
    // The second curve lifted by the height and placed: local (x, 1, 2) -> world (6, x, -1).
    expect_point(second.get(), 0.0, {6, 0, -1});
    expect_point(second.get(), 1.0, {6, 1, -1});
    for (double u : {0.0, 0.3, 1.0})
        expect_point(second.get(), u, srf_at(s.g, u, 1.0));
    raw = nullptr;
    EXPECT_EQ(ruled_srf_end_curve(s.g, &raw, 0.5), 0);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(ruled_srf_end_curve(nullptr, &raw, 0.0), 0);
    EXPECT_EQ(ruled_srf_end_curve(s.g, nullptr, 0.0), 0);
}

TEST(SrfRevCurveAt, ProfileTurnedToTheIsoLine) {
    proc_test::srf_holder s(SRF_REV);
    const proc_test::frame f = proc_test::frame({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1});
    // A cone's profile: radius 1 at local z 0 to radius 2 at z 2.
    proc_test::make_srf_rev(s, f, proc_test::line_ent({1, 0, 0}, {2, 0, 2}));
    struct row {
        double angle;
        vec3 start, end;
    };
    const row rows[] = {
        {0.0, {1, 0, 1}, {2, 0, 3}},
        {kPi / 2, {0, 1, 1}, {0, 2, 3}},
        {kPi, {-1, 0, 1}, {-2, 0, 3}},
        {-kPi / 2, {0, -1, 1}, {0, -2, 3}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.angle);
        sec_entity* raw = nullptr;
        ASSERT_EQ(srf_rev_curve_at(s.g, &raw, r.angle), 1);
        ent_ptr c(raw);
        expect_point(c.get(), 0.0, r.start);
        expect_point(c.get(), 1.0, r.end);
        for (double v : {0.25, 0.8})
            expect_point(c.get(), v, srf_at(s.g, r.angle, v));
    }
    proc_test::srf_holder other(TAB_CYL);
    sec_entity* raw = nullptr;
    EXPECT_EQ(srf_rev_curve_at(other.g, &raw, 0.0), 0);
    EXPECT_EQ(raw, nullptr);
}

TEST(TabCylCurveAt, ProfileMovedAlongTheDirection) {
    proc_test::srf_holder s(TAB_CYL);
    const proc_test::frame f = moved_frame({0, 0, 4});
    proc_test::make_tab_cyl(s, f, proc_test::arc_ent({0, 0, 0}, 1, {1, 0, 0}, {0, 1, 0}, 0, kPi), 0,
                            5);
    for (double d : {0.0, 1.5, -2.0}) {
        SCOPED_TRACE(d);
        sec_entity* raw = nullptr;
        ASSERT_EQ(tab_cyl_curve_at(s.g, &raw, d), 1);
        ent_ptr c(raw);
        // Local (cos, sin, d) -> world (sin, cos, 4 - d).
        expect_point(c.get(), 0.0, {0, 1, 4 - d});
        expect_point(c.get(), 0.5, {1, 0, 4 - d});
        for (double u : {0.1, 0.7})
            expect_point(c.get(), u, srf_at(s.g, u, d));
    }
}

TEST(FilletSrfCurveAt, RollingCircleOfAConstantRadius) {
    // A quarter of a cylinder of radius 2 about the z axis, its cross-sections at z = 0, 1, 2, 3:
    // at angle u the fillet runs along the line (2 cos u, 2 sin u, z).
    proc_test::srf_holder s(FILLET_SRF);
    std::vector<proc_test::fillet_sample> samples;
    for (int i = 0; i < 4; ++i) {
        const double z = i;
        samples.push_back({z, {2, 0, z}, {0, 0, 1}, {0, 0, z}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}});
    }
    proc_test::make_fillet(s, samples, 0.0, 3.0, 0.0, kPi / 2, 3);
    for (double u : {0.0, kPi / 6, kPi / 2}) {
        SCOPED_TRACE(u);
        sec_entity* raw = nullptr;
        ASSERT_EQ(fillet_srf_curve_at(s.g, u, &raw), 1);
        ent_ptr c(raw);
        ASSERT_EQ(c->type & SEC_TYPE_CODE_MASK, SEC_ENT_SPLINE);
        const auto* sp = reinterpret_cast<const sec_spline*>(c.get());
        ASSERT_EQ(xar_count(&sp->i_pnts), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(sp->params[i], i / 3.0, 1e-15);
            EXPECT_NEAR(sp->tangts[i][2], 3.0, 1e-9); // dz/dv over the v range of 3
        }
        for (double t : {0.0, 0.4, 1.0})
            expect_point(c.get(), t, {2 * std::cos(u), 2 * std::sin(u), 3 * t}, 1e-9);
    }
}

// A cylindrical spline surface of (radius, angle, height) = (r0 + k u, u, 3 v).
geom_test::srf_ptr cyl_spl(double r0, double k) {
    const srf_local_sys sys = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}};
    return geom_test::make_cyl_splsrf(sys, {0, kPi / 2, kPi}, {0, 0.5, 1}, [=](double u, double v) {
        return geom_test::hermite_sample{{r0 + k * u, u, 3 * v}, {k, 1, 0}, {0, 0, 3}, {0, 0, 0}};
    });
}

TEST(CylSplsrfIsoCircle, ConstantRadiusAndHeightMakeACircle) {
    auto s = cyl_spl(2.0, 0.0);
    double r = 0, c[3] = {}, a[3] = {};
    ASSERT_EQ(cyl_splsrf_iso_circle(s->g, 0.5, 1, 1e-9, &r, c, a), 1);
    EXPECT_NEAR(r, 2.0, 1e-12);
    EXPECT_NEAR(c[0], 1.0, 1e-12);
    EXPECT_NEAR(c[1], 2.0, 1e-12);
    EXPECT_NEAR(c[2], 3.0 + 1.5, 1e-12);
    EXPECT_NEAR(a[2], 1.0, 1e-15);
    // Along v the height changes: no circle.
    EXPECT_EQ(cyl_splsrf_iso_circle(s->g, 0.3, 0, 1e-9, &r, c, a), 0);
    // A growing radius: the ends disagree.
    auto g = cyl_spl(2.0, 0.1);
    r = -1;
    EXPECT_EQ(cyl_splsrf_iso_circle(g->g, 0.5, 1, 1e-6, &r, c, a), 0);
    EXPECT_EQ(r, -1);
    // Within a wide enough tolerance it counts as a circle again.
    EXPECT_EQ(cyl_splsrf_iso_circle(g->g, 0.5, 1, 0.4, &r, c, a), 1);
    EXPECT_EQ(cyl_splsrf_iso_circle(s->g, 0.5, 2, 1e-9, &r, c, a), 0);
    EXPECT_EQ(cyl_splsrf_iso_circle(nullptr, 0.5, 1, 1e-9, &r, c, a), 0);
}

TEST(EntitySamplesToUv, LineOnAPlaneAndArcOnACylinder) {
    topo_test::solid sol;
    geom_record* plane = sol.add_plane({1, 0, 0}, {1, 0, 0}, {0, 1, 0});
    plane->envlp[0][0] = plane->envlp[0][1] = -10;
    plane->envlp[1][0] = plane->envlp[1][1] = 10;
    ent_ptr line(proc_test::line_ent({1, 0, 0}, {5, 2, 0}));
    ent_uv_trace tr{};
    ASSERT_EQ(entity_samples_to_uv(plane, line.get(), 5, 1e-6, &tr), K_OK);
    ASSERT_EQ(xar_count(&tr.uv), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(tr.uv[i][0], i, 1e-9);
        EXPECT_NEAR(tr.uv[i][1], 0.5 * i, 1e-9);
        EXPECT_EQ(tr.outside[i], 0);
    }
    EXPECT_NEAR(tr.box[0], 0, 1e-9);
    EXPECT_NEAR(tr.box[1], 0, 1e-9);
    EXPECT_NEAR(tr.box[2], 4, 1e-9);
    EXPECT_NEAR(tr.box[3], 2, 1e-9);

    geom_record* cyl = sol.add_face(CYLINDER);
    cyl->srf_prim_ptr->cylinder.radius = 2.0;
    cyl->envlp[0][0] = 0;
    cyl->envlp[0][1] = 0;
    cyl->envlp[1][0] = kPi;
    cyl->envlp[1][1] = 3;
    ent_ptr arc(proc_test::arc_ent({0, 0, 1}, 2, {1, 0, 0}, {0, 1, 0}, 0.2, 2.6));
    ASSERT_EQ(entity_samples_to_uv(cyl, arc.get(), 7, 1e-6, &tr), K_OK);
    ASSERT_EQ(xar_count(&tr.uv), 7); // the arrays were emptied first
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(tr.uv[i][0], 0.2 + 2.4 * i / 6.0, 1e-7) << i;
        EXPECT_NEAR(tr.uv[i][1], 1.0, 1e-7) << i;
    }
    free_ent_uv_trace(&tr);
    EXPECT_EQ(tr.uv, nullptr);
    EXPECT_EQ(entity_samples_to_uv(cyl, arc.get(), 1, 1e-6, &tr), K_INVALID_INPUT);
}

TEST(EntityTangentOnSrf, LineEndsOnAPlaneAndArcOnACylinder) {
    topo_test::solid sol;
    geom_record* plane = sol.add_plane({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    plane->orient = -1;
    ent_ptr line(proc_test::line_ent({0, 0, 1}, {3, 4, 1}));
    for (double t : {0.0, 1.0}) {
        double p[3], n[3];
        ASSERT_EQ(entity_tangent_on_srf(p, line.get(), plane, t, n), K_OK);
        EXPECT_NEAR(p[0], 3 * t, 1e-12);
        EXPECT_NEAR(p[1], 4 * t, 1e-12);
        EXPECT_NEAR(p[2], 1, 1e-12);
        EXPECT_NEAR(n[2], -1, 1e-12);
    }
    geom_record* cyl = sol.add_face(CYLINDER);
    cyl->srf_prim_ptr->cylinder.radius = 2.0;
    ent_ptr arc(proc_test::arc_ent({0, 0, 1}, 2, {1, 0, 0}, {0, 1, 0}, 0.0, kPi / 2));
    double p[3], n[3];
    ASSERT_EQ(entity_tangent_on_srf(p, arc.get(), cyl, 1.0, n), K_OK);
    EXPECT_NEAR(p[0], 0, 1e-12);
    EXPECT_NEAR(p[1], 2, 1e-12);
    EXPECT_NEAR(n[0], 0, 1e-9);
    EXPECT_NEAR(n[1], 1, 1e-9);
    EXPECT_EQ(entity_tangent_on_srf(p, nullptr, cyl, 1.0, n), K_INVALID_INPUT);
    EXPECT_EQ(entity_tangent_on_srf(p, arc.get(), cyl, NAN, n), K_INVALID_INPUT);
}

TEST(PntOnSingLineOfSrf, SpherePolesAndConeApex) {
    topo_test::sphere_solid sphere(1.5);
    geom_record* h = sphere.half[0];
    struct row {
        vec3 p;
        double tol;
        int want;
    };
    const row rows[] = {
        {{0, 0, 1.5}, 1e-6, 1},    // north pole
        {{0, 0, -1.5}, 1e-6, 1},   // south pole
        {{0, 1e-3, 1.5}, 1e-6, 0}, // beside it
        {{0, 1e-3, 1.5}, 2e-3, 1}, // within a looser tolerance
        {{1.5, 0, 0}, 1e-3, 0},    // the equator
        {{0, 0, NAN}, 1.0, 0},     // not finite
    };
    for (const row& r : rows)
        EXPECT_EQ(pnt_on_sing_line_of_srf(h, r.p.data(), r.tol), r.want)
            << r.p[0] << " " << r.p[1] << " " << r.p[2];
    topo_test::solid sol;
    geom_record* cone = sol.add_face(CONE);
    cone->srf_prim_ptr->cone.half_angle = kPi / 6;
    cone->envlp[0][0] = 0;
    cone->envlp[1][0] = 2 * kPi;
    cone->envlp[0][1] = 0;
    cone->envlp[1][1] = 2;
    const double apex[3] = {0, 0, 0}, side[3] = {0.5, 0, 1};
    EXPECT_EQ(pnt_on_sing_line_of_srf(cone, apex, 1e-6), 1);
    EXPECT_EQ(pnt_on_sing_line_of_srf(cone, side, 1e-6), 0);
    // A plane has no singular line.
    geom_record* plane = sol.add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(pnt_on_sing_line_of_srf(plane, apex, 1.0), 0);
    EXPECT_EQ(pnt_on_sing_line_of_srf(nullptr, apex, 1.0), 0);
}

} // namespace
