// The derivative across an iso-line as an entity, checked against the surface's own derivative
// along the line; the singular-line Newton residual on a plane, where it is a fixed triple
// product, and its step control.
#include <topology/iso_line_deriv.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <store/geom_records.h>

#include "geometry_test/analytic.h"
#include "geometry_test/bspline.h"
#include "geometry_test/hermite.h"
#include "geometry_test/procedural.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using geometry_test::tilted_frame;

// Along the line x_k = a, the entity at s equals dS/dx_k at the free coordinate lo + s (hi - lo).
void expect_matches_srf(const geom_record* srf, int k, double a, const sec_entity* e) {
    const int free = 1 - k;
    const double lo = srf->envlp[0][free], hi = srf->envlp[1][free];
    for (double s : {0.0, 0.15, 0.5, 0.8, 1.0}) {
        double uv[2];
        uv[k] = a;
        uv[free] = lo + s * (hi - lo);
        double d1[6], pnt[3];
        ASSERT_EQ(eval_srf(srf, uv, nullptr, d1, nullptr, nullptr), 0);
        ASSERT_EQ(eval_section_entity(e, s, pnt, nullptr, nullptr), 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(pnt[i], d1[3 * k + i], 1e-12) << "s " << s << " i " << i;
    }
}

struct ent_owner {
    sec_entity* e = nullptr;
    ~ent_owner() {
        if (e != nullptr)
            release_sec_entity(e);
    }
};

TEST(IsoLineDeriv, ConeAcrossItsParallels) {
    geometry_test::ensure_sec_ent_types();
    auto cone = geometry_test::make_cone(tilted_frame(), 0.4, 0.5, 3);
    ent_owner o;
    ASSERT_EQ(iso_line_deriv_entity(cone.get(), 1, 1.7, &o.e), 0);
    expect_matches_srf(cone.get(), 1, 1.7, o.e);
}

TEST(IsoLineDeriv, TorusAboveAndBelowItsEquator) {
    geometry_test::ensure_sec_ent_types();
    auto tor = geometry_test::make_torus(tilted_frame(), 3.0, 1.25);
    for (double a : {0.7, -0.7, 2.5, 4.0}) {
        ent_owner o;
        ASSERT_EQ(iso_line_deriv_entity(tor.get(), 1, a, &o.e), 0);
        expect_matches_srf(tor.get(), 1, a, o.e);
    }
}

// z = sin u cos v over knots 0, 1, 2, 3 in both directions: across the boundary line u = 0 the
// derivative is Su = (1, 0, cos u cos v), at u = 3 (a from the middle on) the same at u = 3.
TEST(IsoLineDeriv, SplineSurfaceBoundaryTangents) {
    geometry_test::ensure_sec_ent_types();
    const std::vector<double> knots{0, 1, 2, 3};
    auto spl = geom_test::make_splsrf(knots, knots, [](double u, double v) {
        geom_test::hermite_sample k{};
        const double su = std::sin(u), cu = std::cos(u), sv = std::sin(v), cv = std::cos(v);
        const double p[3] = {u, v, su * cv}, du[3] = {1, 0, cu * cv}, dv[3] = {0, 1, -su * sv},
                     duv[3] = {0, 0, -cu * sv};
        for (int i = 0; i < 3; ++i) {
            k.p[i] = p[i];
            k.su[i] = du[i];
            k.sv[i] = dv[i];
            k.suv[i] = duv[i];
        }
        return k;
    });
    geom_record* g = spl->g;
    g->envlp[0][0] = g->envlp[0][1] = 0;
    g->envlp[1][0] = g->envlp[1][1] = 3;
    for (double a : {0.0, 3.0}) {
        ent_owner o;
        ASSERT_EQ(iso_line_deriv_entity(g, 0, a, &o.e), 0);
        expect_matches_srf(g, 0, a, o.e);
    }
    ent_owner across_v;
    ASSERT_EQ(iso_line_deriv_entity(g, 1, 0.0, &across_v.e), 0);
    expect_matches_srf(g, 1, 0.0, across_v.e);
}

TEST(IsoLineDeriv, UnbuiltKindsAndBadInput) {
    geometry_test::ensure_sec_ent_types();
    auto ruled = geometry_test::new_surface(RULED_SRF, 0, 0, 1, 1);
    sec_entity* e = reinterpret_cast<sec_entity*>(1);
    // A ruled surface without its curves.
    EXPECT_EQ(iso_line_deriv_entity(ruled.get(), 0, 0.5, &e), K_INVALID_INPUT);
    auto cone = geometry_test::make_cone(tilted_frame(), 0.4);
    EXPECT_EQ(iso_line_deriv_entity(cone.get(), 2, 0.5, &e), K_INVALID_INPUT);
    EXPECT_EQ(iso_line_deriv_entity(cone.get(), 1, std::nan(""), &e), K_INVALID_INPUT);
    EXPECT_EQ(iso_line_deriv_entity(nullptr, 1, 0.5, &e), K_INVALID_INPUT);
    EXPECT_EQ(e, reinterpret_cast<sec_entity*>(1));
}

// Ruled surfaces in the axes X = (0, 0, 1), Y = (1, 0, 0), Z = (0, 1, 0) about (1, 2, 3): a local
// direction (x, y, z) is (y, z, x) in the world.
proc_test::frame ruled_axes() {
    return proc_test::frame({0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1, 2, 3});
}

void expect_entity_at(const sec_entity* e, double s, const double want[3]) {
    double pnt[3];
    ASSERT_EQ(eval_section_entity(e, s, pnt, nullptr, nullptr), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(pnt[i], want[i], 1e-12) << "s " << s << " i " << i;
}

// From the line G1(t) = (2t, 0, 0) to the quarter circle G2(t) = (cos th, sin th, 0),
// th = t pi / 2, lifted by 0.5: across u = a the derivative is
// (1 - v) G1' + v G2'(a) = (2 (1 - v) - v pi/2 sin th, v pi/2 cos th, 0) locally.
TEST(IsoLineDeriv, RuledSurfaceAcrossARuling) {
    constexpr double kPi = 3.14159265358979323846;
    proc_test::srf_holder s(RULED_SRF);
    proc_test::make_ruled(s, ruled_axes(), 0.5, proc_test::line_ent({0, 0, 0}, {2, 0, 0}),
                          proc_test::plane_arc_ent(0, 0, 1.0, 0.0, kPi / 2));
    for (double a : {0.0, 0.35, 0.8, 1.0}) {
        SCOPED_TRACE("a = " + std::to_string(a));
        ent_owner o;
        ASSERT_EQ(iso_line_deriv_entity(s.g, 0, a, &o.e), 0);
        const double th = a * kPi / 2;
        for (double v : {0.0, 0.3, 0.75, 1.0}) {
            const double local[3] = {2 * (1 - v) - v * kPi / 2 * std::sin(th),
                                     v * kPi / 2 * std::cos(th), 0.0};
            const double want[3] = {local[1], local[2], local[0]};
            expect_entity_at(o.e, v, want);
        }
        expect_matches_srf(s.g, 0, a, o.e);
    }
}

// Between the lines G1(t) = (2t, 0, 0) and G2(t) = (t, 1 + 2t, 0), lifted by 0.5: across v = a
// the derivative is G2 + (0, 0, 0.5) - G1 = (-u, 1 + 2u, 0.5) locally, whatever a.
TEST(IsoLineDeriv, RuledSurfaceBetweenLinesAlongARuling) {
    proc_test::srf_holder s(RULED_SRF);
    proc_test::make_ruled(s, ruled_axes(), 0.5, proc_test::line_ent({0, 0, 0}, {2, 0, 0}),
                          proc_test::line_ent({0, 1, 0}, {1, 3, 0}));
    for (double a : {0.0, 0.3, 0.9}) {
        SCOPED_TRACE("a = " + std::to_string(a));
        ent_owner o;
        ASSERT_EQ(iso_line_deriv_entity(s.g, 1, a, &o.e), 0);
        for (double u : {0.0, 0.4, 1.0}) {
            const double want[3] = {1 + 2 * u, 0.5, -u};
            expect_entity_at(o.e, u, want);
        }
        expect_matches_srf(s.g, 1, a, o.e);
    }
}

// Along a ruling from a line to a quarter circle the derivative G2 - G1 is no line: it comes from
// the spline approximation, whose failure is the answer and leaves the output alone.
TEST(IsoLineDeriv, RuledSurfaceWithACurveAlongARulingIsApproximated) {
    constexpr double kPi = 3.14159265358979323846;
    proc_test::srf_holder s(RULED_SRF);
    proc_test::make_ruled(s, ruled_axes(), 0.5, proc_test::line_ent({0, 0, 0}, {2, 0, 0}),
                          proc_test::plane_arc_ent(0, 0, 1.0, 0.0, kPi / 2));
    sec_entity* const untouched = reinterpret_cast<sec_entity*>(1);
    ent_owner o;
    o.e = untouched;
    const int status = iso_line_deriv_entity(s.g, 1, 0.4, &o.e);
    if (status != K_OK) {
        EXPECT_EQ(o.e, untouched);
        o.e = nullptr;
        return;
    }
    for (double u : {0.0, 0.25, 0.6, 1.0}) {
        const double th = u * kPi / 2;
        const double local[3] = {std::cos(th) - 2 * u, std::sin(th), 0.5};
        const double want[3] = {local[1], local[2], local[0]};
        double pnt[3];
        ASSERT_EQ(eval_section_entity(o.e, u, pnt, nullptr, nullptr), 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(pnt[i], want[i], 1e-6);
    }
}

TEST(SingLineNewton, PlaneResidualIsAFixedTripleProduct) {
    // The plane of the tilted frame: Su = X, Sv = Y, Suv = 0, so n falls back to the unit normal
    // Z, and vol(Z, Y, X) = -1 whatever t.
    auto pl = geometry_test::make_plane(tilted_frame(), 0, 0, 4, 2);
    const auto f = tilted_frame();
    sing_line_newton_data d{};
    d.srf = pl.get();
    for (int i = 0; i < 3; ++i)
        d.w[i] = f.y[i];
    d.b = 0;
    d.fixed = 1.0;
    d.no_entity = 1;
    d.step_tol = 1e-9;
    double x = 0.4, r = 0, dr = 7;
    EXPECT_EQ(sing_line_newton_fcn(&x, &d, 1, 0, &r, &dr), 0);
    EXPECT_NEAR(r, -1.0, 1e-12);
    EXPECT_NEAR(dr, 0.0, 1e-12);
    // w along the derivative p itself: the triple product vanishes, converged.
    for (int i = 0; i < 3; ++i)
        d.w[i] = f.x[i];
    EXPECT_EQ(sing_line_newton_fcn(&x, &d, 1, 0, &r, &dr), 1);
    EXPECT_NEAR(r, 0.0, 1e-12);
}

TEST(SingLineNewton, StepControl) {
    sing_line_newton_data d{};
    d.step_tol = 1e-6;
    double x = 0, step = 0.9;
    EXPECT_EQ(sing_line_newton_fcn(&x, &d, 0, 0, &step, nullptr), 0);
    EXPECT_DOUBLE_EQ(step, 0.3);
    step = 0.9;
    EXPECT_EQ(sing_line_newton_fcn(&x, &d, 0, 1, &step, nullptr), 0);
    EXPECT_DOUBLE_EQ(step, 0.45);
    step = 0.9;
    EXPECT_EQ(sing_line_newton_fcn(&x, &d, 0, 2, &step, nullptr), 0);
    EXPECT_DOUBLE_EQ(step, 0.9);
    step = 5e-7;
    EXPECT_EQ(sing_line_newton_fcn(&x, &d, 0, 3, &step, nullptr), 1);
}

} // namespace
