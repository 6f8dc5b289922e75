// Samples of iso-lines of B-spline surfaces against the surface's closed form, the sample
// parameters of other types, singular points of collapsed iso-lines (a cone's apex, a sphere's
// poles, a B-spline's collapsed row), the one-span and plane tests of B-spline iso-lines, and the
// iso-line shape tests that reach the sampler by name.
#include <topology/iso_shapes.h>

#include <geometry/srf_prim.h>
#include <qb/registry.h>
#include <qb/xar.h>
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
#include "geometry_test/bspline.h"
#include "geometry_test/hermite.h"
#include "store_test/id_context.h"

namespace {

using geometry_test::bspline_data;
using geometry_test::bspline_srf;
using geometry_test::srf_handle;
using v3 = std::array<double, 3>;

constexpr double kPiS2 = 3.14159265358979323846;

// The samples of one call, freed with the scope.
struct samples {
    double (*pts)[3] = nullptr;
    double (*tans)[3] = nullptr;
    int n = 0;
    samples(const geom_record* s, double x, int k) { n = isoline_samples(s, x, k, &pts, &tans); }
    ~samples() {
        if (pts != nullptr)
            xar_free(&pts);
        if (tans != nullptr)
            xar_free(&tans);
    }
    samples(const samples&) = delete;
    samples& operator=(const samples&) = delete;
};

void set_envlp(geom_record* g, double u0, double v0, double u1, double v1) {
    g->envlp[0][0] = u0;
    g->envlp[0][1] = v0;
    g->envlp[1][0] = u1;
    g->envlp[1][1] = v1;
}

// S(u, v) = (u, v, u^2 v^2): along v = x the point (u, x, u^2 x^2) and tangent (1, 0, 2 u x^2);
// along u = x the point (x, v, x^2 v^2) and tangent (0, 1, 2 x^2 v).
v3 u2v2_point(double u, double v) {
    return {u, v, u * u * v * v};
}
v3 u2v2_tangent(double u, double v, int k) {
    return k == 1 ? v3{1, 0, 2 * u * v * v} : v3{0, 1, 2 * u * u * v};
}

TEST(IsolineSamples, BsplineAtItsKnotsOrItsGrevillePoints) {
    geometry_test::ensure_sec_ent_types();
    bspline_srf s(geometry_test::u2v2_surface());
    set_envlp(s.g, 0, 0, 2, 1);
    for (int k : {0, 1}) {
        SCOPED_TRACE(k);
        const double x = k == 1 ? 0.5 : 1.5;
        {
            // At the knots of the running direction: 0, 0, 0, end, end, end.
            store_test::fixes_on_scope fx({});
            samples sm(s.g, x, k);
            ASSERT_EQ(sm.n, 6);
            const double end = k == 1 ? 2.0 : 1.0;
            for (int j = 0; j < sm.n; ++j) {
                const double run = j < 3 ? 0.0 : end;
                const double u = k == 1 ? run : x, v = k == 1 ? x : run;
                const v3 p = u2v2_point(u, v), t = u2v2_tangent(u, v, k);
                for (int i = 0; i < 3; ++i) {
                    EXPECT_NEAR(sm.pts[j][i], p[i], 1e-12) << "point " << j;
                    EXPECT_NEAR(sm.tans[j][i], t[i], 1e-12) << "tangent " << j;
                }
            }
        }
        {
            // As a curve, at its Greville points: the start, the middle and the end.
            store_test::fixes_on_scope fx({3441});
            samples sm(s.g, x, k);
            ASSERT_EQ(sm.n, 3);
            const double end = k == 1 ? 2.0 : 1.0;
            for (int j = 0; j < 3; ++j) {
                const double run = end * j / 2.0;
                const double u = k == 1 ? run : x, v = k == 1 ? x : run;
                const v3 p = u2v2_point(u, v), t = u2v2_tangent(u, v, k);
                for (int i = 0; i < 3; ++i) {
                    EXPECT_NEAR(sm.pts[j][i], p[i], 1e-12) << "point " << j;
                    EXPECT_NEAR(sm.tans[j][i], t[i], 1e-12) << "tangent " << j;
                }
            }
        }
    }
}

TEST(IsolineSamples, ChunkedBsplineAtItsKnots) {
    // The second B-spline code holds the same surface with a chunked net: sampled at its knots.
    geometry_test::ensure_sec_ent_types();
    bspline_srf s(geometry_test::u2v2_surface(), HUGE_B_SPLSRF);
    set_envlp(s.g, 0, 0, 2, 1);
    store_test::fixes_on_scope fx({});
    samples sm(s.g, 0.5, 1);
    ASSERT_EQ(sm.n, 6);
    for (int j = 0; j < 6; ++j) {
        const double u = j < 3 ? 0.0 : 2.0;
        const v3 p = u2v2_point(u, 0.5), t = u2v2_tangent(u, 0.5, 1);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(sm.pts[j][i], p[i], 1e-12) << j;
            EXPECT_NEAR(sm.tans[j][i], t[i], 1e-12) << j;
        }
    }
}

TEST(IsolineSamples, OtherTypesAtFixedParametersAndBadInput) {
    // A cylinder of radius 2 has no knots: samples at 0, 0.25, .. 1 of the running coordinate.
    srf_handle cyl = geometry_test::make_cylinder(geometry_test::identity_frame(), 2.0);
    store_test::fixes_on_scope fx({});
    samples sm(cyl.get(), 0.5, 1);
    ASSERT_EQ(sm.n, 5);
    for (int j = 0; j < 5; ++j) {
        const double u = 0.25 * j;
        EXPECT_NEAR(sm.pts[j][0], 2 * std::cos(u), 1e-12);
        EXPECT_NEAR(sm.pts[j][1], 2 * std::sin(u), 1e-12);
        EXPECT_NEAR(sm.pts[j][2], 0.5, 1e-12);
        EXPECT_NEAR(sm.tans[j][0], -2 * std::sin(u), 1e-12);
    }
    double(*p)[3] = nullptr;
    double(*t)[3] = nullptr;
    EXPECT_EQ(isoline_samples(nullptr, 0.5, 1, &p, &t), 0);
    EXPECT_EQ(isoline_samples(cyl.get(), 0.5, 2, &p, &t), 0);
    EXPECT_EQ(isoline_samples(cyl.get(), NAN, 1, &p, &t), 0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(isoline_samples(cyl.get(), 0.5, 1, nullptr, &t), 0);
}

TEST(IsolineSamples, TwoParametersGetAMiddleSample) {
    // The Hermite patch S(u, v) = (u, v, u v) on one cell: along v = 0.5 its two u parameters and
    // their mean, with the points (u, 0.5, u / 2) and tangents (1, 0, 0.5).
    auto s = geom_test::make_splsrf({0, 1}, {0, 1}, [](double u, double v) {
        return geom_test::hermite_sample{{u, v, u * v}, {1, 0, v}, {0, 1, u}, {0, 0, 1}};
    });
    set_envlp(s->g, 0, 0, 1, 1);
    store_test::fixes_on_scope fx({});
    samples sm(s->g, 0.5, 1);
    ASSERT_EQ(sm.n, 3);
    for (int j = 0; j < 3; ++j) {
        const double u = 0.5 * j;
        const v3 p = {u, 0.5, 0.5 * u}, t = {1, 0, 0.5};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(sm.pts[j][i], p[i], 1e-12) << "point " << j;
            EXPECT_NEAR(sm.tans[j][i], t[i], 1e-12) << "tangent " << j;
        }
    }
}

TEST(IsolineSampleParams, CopyOrEvenStepsOfACylindricalSpline) {
    srf_handle cyl = geometry_test::make_cylinder(geometry_test::identity_frame(), 2.0);
    double* in = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
    const double vals[3] = {0.0, 0.5, 1.0};
    xar_append(&in, 3, vals);
    double* out = nullptr;
    ASSERT_EQ(isoline_sample_params(in, cyl.get(), &out), 0);
    ASSERT_EQ(xar_count(&out), 3);
    EXPECT_EQ(out[1], 0.5);
    xar_free(&out);
    // A cylindrical spline turning through half a turn (radius 2, angle pi v, height u): four
    // even steps (2 (1 + 0.5) + 1), and with fix 809 the given parameters merged in.
    double sys[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    auto cs = geom_test::make_cyl_splsrf(sys, {0, 1}, {0, 1}, [](double u, double v) {
        return geom_test::hermite_sample{{2, kPiS2 * v, u}, {0, 0, 1}, {0, kPiS2, 0}, {0, 0, 0}};
    });
    set_envlp(cs->g, 0, 0, 1, 1);
    {
        store_test::fixes_on_scope fx({});
        ASSERT_EQ(isoline_sample_params(in, cs->g, &out), 0);
        const double want[4] = {0, 1.0 / 3, 2.0 / 3, 1};
        ASSERT_EQ(xar_count(&out), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], want[i], 1e-15);
        xar_free(&out);
    }
    {
        store_test::fixes_on_scope fx({809});
        ASSERT_EQ(isoline_sample_params(in, cs->g, &out), 0);
        const double want[5] = {0, 1.0 / 3, 0.5, 2.0 / 3, 1};
        ASSERT_EQ(xar_count(&out), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(out[i], want[i], 1e-15);
        xar_free(&out);
        // The u-line (k = 0) of the surface samples at the even steps over its v knots 0, 1
        // (which they hold already): on the half circle of radius 2 at height 0.5.
        samples sm(cs->g, 0.5, 0);
        ASSERT_EQ(sm.n, 4);
        for (int j = 0; j < 4; ++j) {
            const double a = kPiS2 * j / 3.0;
            EXPECT_NEAR(sm.pts[j][0], 2 * std::cos(a), 1e-12) << j;
            EXPECT_NEAR(sm.pts[j][1], 2 * std::sin(a), 1e-12) << j;
            EXPECT_NEAR(sm.pts[j][2], 0.5, 1e-12) << j;
        }
    }
    EXPECT_NE(isoline_sample_params(in, nullptr, &out), 0);
    xar_free(&in);
    // Its u-line at 0.5 (the angle runs) is the circle of radius 2 about the axis at height 0.5;
    // its v-line (the height runs) is none.
    double r = 0, c[3], a[3];
    ASSERT_EQ(isoline_circle(cs->g, 0.5, 0, &r, c, a), 1);
    EXPECT_NEAR(r, 2.0, 1e-12);
    EXPECT_NEAR(c[0], 0.0, 1e-12);
    EXPECT_NEAR(c[1], 0.0, 1e-12);
    EXPECT_NEAR(c[2], 0.5, 1e-12);
    EXPECT_NEAR(std::fabs(a[2]), 1.0, 1e-12);
    EXPECT_EQ(isoline_circle(cs->g, 0.5, 1, &r, c, a), 0);
}

TEST(IsolineSingPoint, ApexPolesAndCollapsedRow) {
    const geometry_test::frame f = geometry_test::tilted_frame();
    store_test::fixes_on_scope fx({});
    double p[3];
    {
        // A cone's apex at v = 0 is the frame's origin; v = 1 and the rulings are no point.
        srf_handle cone = geometry_test::make_cone(f, 0.5, 0, 2);
        ASSERT_EQ(isoline_sing_point(cone.get(), 0.0, 1, p), 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(p[i], f.o[i], 1e-12);
        EXPECT_EQ(isoline_sing_point(cone.get(), 1.0, 1, p), 0);
        EXPECT_EQ(isoline_sing_point(cone.get(), 0.0, 0, p), 0);
    }
    {
        // A sphere of radius 3 (torus without centre circle): its poles at v = +-pi/2.
        srf_handle sphere = geometry_test::make_torus(f, 0.0, 3.0, -kPiS2 / 2, kPiS2 / 2);
        for (int s : {-1, 1}) {
            ASSERT_EQ(isoline_sing_point(sphere.get(), s * kPiS2 / 2, 1, p), 1);
            double w[3];
            f.point(0, 0, 3.0 * s, w);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(p[i], w[i], 1e-12);
        }
        EXPECT_EQ(isoline_sing_point(sphere.get(), 0.0, 1, p), 0);
    }
    {
        // The quarter B-spline cone collapses its row v = 0 to the origin.
        geometry_test::ensure_sec_ent_types();
        bspline_srf s(geometry_test::quarter_cone(2.0));
        set_envlp(s.g, 0, 0, 1, 1);
        ASSERT_EQ(isoline_sing_point(s.g, 0.0, 1, p), 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(p[i], 0.0, 1e-12);
        EXPECT_EQ(isoline_sing_point(s.g, 1.0, 1, p), 0);
    }
    EXPECT_EQ(isoline_sing_point(nullptr, 0.0, 1, p), 0);
}

TEST(BsrfIsolineSingleSpan, KnotCountsPeriodicityAndFixes) {
    geometry_test::ensure_sec_ent_types();
    bspline_srf bezier(geometry_test::u2v2_surface());     // 6 knots of degree 2 both ways
    bspline_srf two_spans(geometry_test::bspline_plane()); // u has an interior knot
    bspline_srf tube(geometry_test::periodic_tube());
    {
        store_test::fixes_on_scope fx({3437});
        EXPECT_EQ(bsrf_isoline_single_span(bezier.g, 0), 1);
        EXPECT_EQ(bsrf_isoline_single_span(bezier.g, 1), 1);
        EXPECT_EQ(bsrf_isoline_single_span(two_spans.g, 1), 0); // u runs over two spans
        EXPECT_EQ(bsrf_isoline_single_span(tube.g, 1), 0);      // u periodic
        srf_handle cyl = geometry_test::make_cylinder(geometry_test::identity_frame(), 2.0);
        EXPECT_EQ(bsrf_isoline_single_span(cyl.get(), 1), 0);
    }
    {
        store_test::fixes_on_scope fx({3437, 3441});
        EXPECT_EQ(bsrf_isoline_single_span(bezier.g, 0), 0);
    }
    {
        store_test::fixes_on_scope fx({});
        EXPECT_EQ(bsrf_isoline_single_span(bezier.g, 0), 0);
    }
}

TEST(BsrfIsolinePlane, PlanarAndTwistedIsoLines) {
    geometry_test::ensure_sec_ent_types();
    store_test::fixes_on_scope fx({});
    bspline_srf s(geometry_test::u2v2_surface());
    double n[3], p[3];
    // v = 0.5: (u, 0.5, u^2 / 4) lies in the plane y = 0.5; the chord's middle is (1, .5, .5).
    ASSERT_EQ(bsrf_isoline_plane(s.g, 0.5, 1, n, p), 1);
    EXPECT_NEAR(std::fabs(n[1]), 1.0, 1e-12);
    EXPECT_NEAR(p[0], 1.0, 1e-12);
    EXPECT_NEAR(p[1], 0.5, 1e-12);
    EXPECT_NEAR(p[2], 0.5, 1e-12);
    // A cubic row through (0,0,0), (1,0,0), (1,1,0), (1,1,1): end tangents along x and z, chord
    // (1, 1, 1): not in one plane.
    bspline_data d;
    d.degree[0] = 3;
    d.degree[1] = 1;
    d.u_knots = {0, 0, 0, 0, 1, 1, 1, 1};
    d.v_knots = {0, 0, 1, 1};
    const geometry_test::pnt3 row[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j)
            d.points.push_back({row[i][0] + 5.0 * j, row[i][1], row[i][2]});
    bspline_srf twisted(d);
    EXPECT_EQ(bsrf_isoline_plane(twisted.g, 0.0, 1, n, p), 0);
    // A straight iso-line has no plane of its own.
    bspline_srf plane(geometry_test::bilinear_plane());
    EXPECT_EQ(bsrf_isoline_plane(plane.g, 0.5, 1, n, p), 0);
    EXPECT_EQ(bsrf_isoline_plane(nullptr, 0.5, 1, n, p), 0);
}

TEST(IsoSamplesThroughCallers, ShapesOfBsplineIsoLinesBySampling) {
    geometry_test::ensure_sec_ent_types();
    const tal_func before = tal_call(ISOLINE_SAMPLES_NAME);
    tal_bind(ISOLINE_SAMPLES_NAME, reinterpret_cast<tal_func>(&isoline_samples));
    {
        store_test::fixes_on_scope fx({3441});
        bspline_srf s(geometry_test::u2v2_surface());
        set_envlp(s.g, 0, 0, 2, 1);
        // v = 0.5 is a parabola in the plane y = 0.5; v = 0 the straight line (u, 0, 0).
        const double y[3] = {0, 1, 0}, on[3] = {7, 0.5, -3}, off[3] = {0, 0.6, 0};
        EXPECT_EQ(isoline_in_plane(s.g, 0.5, 1, y, on, 1e-9), 1);
        EXPECT_EQ(isoline_in_plane(s.g, 0.5, 1, y, off, 1e-9), 0);
        double n[3], p[3];
        int circle = -1;
        ASSERT_EQ(isoline_plane(s.g, 0.5, 1, n, p, &circle), 1);
        EXPECT_EQ(circle, 0);
        EXPECT_NEAR(std::fabs(n[1]), 1.0, 1e-12);
        EXPECT_EQ(isoline_is_line(s.g, 0.5, 1, nullptr, nullptr), 0);
        double a[3], b[3];
        ASSERT_EQ(isoline_is_line(s.g, 0.0, 1, a, b), 1);
        EXPECT_NEAR(b[0], 2.0, 1e-12);
        EXPECT_NEAR(b[2], 0.0, 1e-12);
    }
    tal_bind(ISOLINE_SAMPLES_NAME, before);
}

} // namespace
