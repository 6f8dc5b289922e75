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
    EXPECT_EQ(iso_line_deriv_entity(ruled.get(), 0, 0.5, &e), K_NOT_IMPLEMENTED);
    auto cone = geometry_test::make_cone(tilted_frame(), 0.4);
    EXPECT_EQ(iso_line_deriv_entity(cone.get(), 2, 0.5, &e), K_INVALID_INPUT);
    EXPECT_EQ(iso_line_deriv_entity(cone.get(), 1, std::nan(""), &e), K_INVALID_INPUT);
    EXPECT_EQ(iso_line_deriv_entity(nullptr, 1, 0.5, &e), K_INVALID_INPUT);
    EXPECT_EQ(e, reinterpret_cast<sec_entity*>(1));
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
