// Hits of lines with surfaces, against hits worked out by hand: planes, cylinders and cones by
// their quadratics, tori through the tube and along their equator (four hits, tangent hits, the
// sphere), revolved profiles (a frustum and a quarter circle), and sampled surfaces (a saddle
// z = x y met by an oblique line at the golden section).
#include <intersect/ray_srf_hits.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "geometry_test/analytic.h"
#include "geometry_test/bspline.h"
#include "geometry_test/procedural.h"
#include "qb_test/stderr_capture.h"

namespace {

namespace gt = geometry_test;
namespace pt = proc_test;
constexpr double PI = 3.14159265358979323846;

struct expected_hit {
    double t, u, v;
};

// Runs the line through the surface and checks the hits, in order of t, against the list: the
// point on the line at t, the uv, and the surface at that uv on the point.
void expect_hits(const geom_record* g, const double ray[2][3],
                 const std::vector<expected_hit>& want, int options = 0, double tol = 1e-10) {
    double uv[10][2], pnt[10][3];
    const int n = ray_x_srf_by_type(g, ray, 10, options, uv, pnt);
    ASSERT_EQ(n, static_cast<int>(want.size()));
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(pnt[i][j], ray[0][j] + want[i].t * ray[1][j], tol);
        EXPECT_NEAR(uv[i][0], want[i].u, tol);
        EXPECT_NEAR(uv[i][1], want[i].v, tol);
        double s[3];
        ASSERT_EQ(eval_srf(g, uv[i], s, nullptr, nullptr, nullptr), 0);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(s[j], pnt[i][j], tol);
    }
}

// The line through a local point along a local direction of a frame, in world terms.
void local_ray(const gt::frame& f, const double p[3], const double d[3], double ray[2][3]) {
    f.point(p[0], p[1], p[2], ray[0]);
    f.vector(d[0], d[1], d[2], ray[1]);
}

TEST(RayPlaneX, HitsThePlaneAtItsUvAndRefusesParallelLinesAndOtherTypes) {
    const gt::frame f = gt::tilted_frame();
    gt::srf_handle pl = gt::make_plane(f);
    double ray[2][3];
    const double p[3] = {0.5, 0.25, 3.0}, d[3] = {0.0, 0.0, -2.0};
    local_ray(f, p, d, ray);
    double uv[1][2], pnt[1][3];
    ASSERT_EQ(ray_plane_x(pl.get(), ray, 1, uv, pnt), 1);
    EXPECT_NEAR(uv[0][0], 0.5, 1e-13);
    EXPECT_NEAR(uv[0][1], 0.25, 1e-13);
    double w[3];
    f.point(0.5, 0.25, 0.0, w);
    for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(pnt[0][j], w[j], 1e-13);
    // A plane point is hit wherever it lies: ray_plane_x does not bound the plane.
    const double p2[3] = {7.0, -9.0, 1.0}, d2[3] = {1.0, 1.0, -1.0};
    local_ray(f, p2, d2, ray);
    ASSERT_EQ(ray_plane_x(pl.get(), ray, 1, uv, pnt), 1);
    EXPECT_NEAR(uv[0][0], 8.0, 1e-12);
    EXPECT_NEAR(uv[0][1], -8.0, 1e-12);
    // |unit direction . normal| = 0.0001 / |d| is at the threshold: parallel.
    const double p3[3] = {0, 0, 1}, d3[3] = {1.0, 0.0, 0.0001};
    local_ray(f, p3, d3, ray);
    EXPECT_EQ(ray_plane_x(pl.get(), ray, 1, uv, pnt), 0);
    const double d4[3] = {1.0, 0.0, 0.0002};
    local_ray(f, p3, d4, ray);
    EXPECT_EQ(ray_plane_x(pl.get(), ray, 1, uv, pnt), 1);
    gt::srf_handle cyl = gt::make_cylinder(f, 1.0);
    EXPECT_EQ(ray_plane_x(cyl.get(), ray, 1, uv, pnt), 0);
    // Through the dispatcher, the plane's `envlp` [-1, 1]^2 bounds it: (8, -8) lies outside.
    local_ray(f, p2, d2, ray);
    expect_hits(pl.get(), ray, {});
    expect_hits(pl.get(), ray, {{1.0, 8.0, -8.0}}, RAY_X_EXTEND_SRF);
}

TEST(RayXSrfByType, CylinderAndConeQuadratics) {
    const gt::frame f = gt::tilted_frame();
    gt::srf_handle cyl = gt::make_cylinder(f, 2.0, 0.0, 1.0);
    double ray[2][3];
    {
        const double p[3] = {-5, 0, 0.5}, d[3] = {1, 0, 0};
        local_ray(f, p, d, ray);
        expect_hits(cyl.get(), ray, {{3, PI, 0.5}, {7, 0, 0.5}});
    }
    {
        // Off the axis by 1: x = -sqrt 3 and +sqrt 3, at the angles 5 pi / 6 and pi / 6.
        const double p[3] = {-5, 1, 0.25}, d[3] = {2, 0, 0};
        local_ray(f, p, d, ray);
        const double r3 = std::sqrt(3.0);
        expect_hits(cyl.get(), ray,
                    {{(5 - r3) / 2, 5 * PI / 6, 0.25}, {(5 + r3) / 2, PI / 6, 0.25}});
    }
    {
        // Above the v range: no hit, unless the extension is asked for.
        const double p[3] = {-5, 0, 2}, d[3] = {1, 0, 0};
        local_ray(f, p, d, ray);
        expect_hits(cyl.get(), ray, {});
        expect_hits(cyl.get(), ray, {{3, PI, 2}, {7, 0, 2}}, RAY_X_EXTEND_SRF);
        // Along the axis: none.
        const double q[3] = {0, 0, -3}, e[3] = {0, 0, 1};
        local_ray(f, q, e, ray);
        expect_hits(cyl.get(), ray, {});
    }
    // A cone of half angle pi / 4, apex at the origin: radius v at height v.
    gt::srf_handle cone = gt::make_cone(f, PI / 4, 0.0, 2.0);
    {
        const double p[3] = {-5, 0, 1}, d[3] = {1, 0, 0};
        local_ray(f, p, d, ray);
        expect_hits(cone.get(), ray, {{4, PI, 1}, {6, 0, 1}});
        // Along a ruling through the apex region to height 1.5 on the far side: a line
        // x = -1.5 + s, z = 1.5 ... crossing: hit the cone where x^2 = z^2 with z = 1.5 - 0.5 s.
        const double q[3] = {-3, 0, 2}, e[3] = {1, 0, -0.5};
        local_ray(f, q, e, ray);
        // (-3 + s)^2 = (2 - s / 2)^2: s = 2 (x = -1, z = 1) and s = 10/3 (x = 1/3, z = 1/3).
        expect_hits(cone.get(), ray, {{2, PI, 1}, {10.0 / 3, 0, 1.0 / 3}});
    }
    // An offset cone with its apex at v = 1: the same line at local height 1 meets it at v = 2.
    gt::srf_handle oc = gt::make_offset_cone(f, PI / 4, 1.0, 0.0, 3.0);
    {
        const double p[3] = {-5, 0, 1}, d[3] = {1, 0, 0};
        local_ray(f, p, d, ray);
        expect_hits(oc.get(), ray, {{4, PI, 2}, {6, 0, 2}});
    }
}

TEST(RayXSrfByType, TorusQuarticThroughTheTubeAndAlongTheEquator) {
    const gt::frame f = gt::tilted_frame();
    gt::srf_handle tor = gt::make_torus(f, 3.0, 1.0); // u, v over [0, 2 pi]
    double ray[2][3];
    {
        // The equator line: four hits, outer, inner, inner, outer.
        const double p[3] = {-10, 0, 0}, d[3] = {1, 0, 0};
        local_ray(f, p, d, ray);
        expect_hits(tor.get(), ray, {{6, PI, 0}, {8, PI, PI}, {12, 0, PI}, {14, 0, 0}});
    }
    {
        // Vertically through the tube at radius 3.5: z = -sqrt(0.75) and +sqrt(0.75).
        const double p[3] = {3.5, 0, -5}, d[3] = {0, 0, 1};
        local_ray(f, p, d, ray);
        const double h = std::sqrt(0.75);
        const double v = std::atan2(h, 0.5);
        expect_hits(tor.get(), ray, {{5 - h, 0, 2 * PI - v}, {5 + h, 0, v}}, 0, 1e-9);
    }
    {
        // Tangent to the top of the tube (z = 1): two touching hits at x = -3 and 3.
        const double p[3] = {-10, 0, 1}, d[3] = {1, 0, 0};
        local_ray(f, p, d, ray);
        expect_hits(tor.get(), ray, {{7, PI, PI / 2}, {13, 0, PI / 2}}, 0, 2e-6);
    }
    {
        // An oblique line in the plane y = 0, z = 0.2 + 0.1 x: the hits are those of the line with
        // the two tube circles (centres x = -3 and 3, radius 1), each a quadratic in x.
        const double p[3] = {-6, 0, -0.4}, d[3] = {1, 0, 0.1};
        local_ray(f, p, d, ray);
        std::vector<expected_hit> want;
        for (double c : {-3.0, 3.0}) {
            // (x - c)^2 + (0.2 + 0.1 x)^2 = 1.
            const double a = 1.01, b = -2 * c + 0.04, cc = c * c + 0.04 - 1;
            const double disc = std::sqrt(b * b - 4 * a * cc);
            for (double x : {(-b - disc) / (2 * a), (-b + disc) / (2 * a)}) {
                const double z = 0.2 + 0.1 * x;
                const double u = x < 0 ? PI : 0.0;
                double v = std::atan2(z, std::fabs(x) - 3);
                if (v < 0)
                    v += 2 * PI;
                want.push_back({x + 6, u, v});
            }
        }
        expect_hits(tor.get(), ray, want, 0, 1e-9);
    }
    {
        // At most `max` hits: the two first along the line.
        const double p[3] = {-10, 0, 0}, d[3] = {1, 0, 0};
        local_ray(f, p, d, ray);
        double uv[2][2], pnt[2][3];
        ASSERT_EQ(ray_x_srf_by_type(tor.get(), ray, 2, 0, uv, pnt), 2);
        EXPECT_NEAR(uv[0][1], 0.0, 1e-10);
        EXPECT_NEAR(uv[1][1], PI, 1e-10);
    }
    // A sphere of radius 2 (radius1 0), v over [-pi/2, pi/2]: the line y = 0, z = 1 meets it at
    // x = -sqrt 3 (u = pi) and x = sqrt 3 (u = 0), both at v = pi / 6.
    gt::srf_handle sph = gt::make_torus(f, 0.0, 2.0, -PI / 2, PI / 2);
    {
        const double p[3] = {-5, 0, 1}, d[3] = {1, 0, 0};
        local_ray(f, p, d, ray);
        const double r3 = std::sqrt(3.0);
        expect_hits(sph.get(), ray, {{5 - r3, PI, PI / 6}, {5 + r3, 0, PI / 6}});
    }
}

TEST(RayXSrfByType, RevolvedProfiles) {
    const pt::frame f({0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {1, 2, 3});
    double ray[2][3];
    auto world = [&](const double p[3], const double d[3]) {
        const pt::vec3 a = f.map({p[0], p[1], p[2]}), b = f.turn({d[0], d[1], d[2]});
        for (int j = 0; j < 3; ++j) {
            ray[0][j] = a[j];
            ray[1][j] = b[j];
        }
    };
    {
        // A straight profile from (1, 0, 0) to (2, 0, 1): radius 1 + v at height v.
        pt::srf_holder s(SRF_REV);
        pt::make_srf_rev(s, f, pt::line_ent({1, 0, 0}, {2, 0, 1}));
        const double p[3] = {-5, 0, 0.5}, d[3] = {1, 0, 0};
        world(p, d);
        expect_hits(s.g, ray, {{3.5, PI, 0.5}, {6.5, 0, 0.5}});
        // Half a turn only: the hit at u = pi is outside.
        s.set_envlp(-PI / 2, 0.0, PI / 2, 1.0);
        expect_hits(s.g, ray, {{6.5, 0, 0.5}});
    }
    {
        // The outer half of a tube circle: centre (3, 0, 0), radius 1, angle -pi/2 + pi v.
        pt::srf_holder s(SRF_REV);
        pt::make_srf_rev(s, f, pt::arc_ent({3, 0, 0}, 1.0, {1, 0, 0}, {0, 0, 1}, -PI / 2, PI / 2));
        const double p[3] = {-6, 0, 0.6}, d[3] = {1, 0, 0};
        world(p, d);
        const double v = (std::asin(0.6) + PI / 2) / PI;
        expect_hits(s.g, ray, {{6 - 3.8, PI, v}, {6 + 3.8, 0, v}}, 0, 1e-9);
    }
}

TEST(RayXSrfByType, SampledSaddleAtTheGoldenSection) {
    // z = x y over [0, 1]^2 as a bilinear B-spline surface; u = x, v = y.
    gt::bspline_data d;
    d.degree[0] = d.degree[1] = 1;
    d.u_knots = {0, 0, 1, 1};
    d.v_knots = {0, 0, 1, 1};
    d.points = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}};
    gt::bspline_srf b(d);
    b.g->envlp[0][0] = b.g->envlp[0][1] = 0.0;
    b.g->envlp[1][0] = b.g->envlp[1][1] = 1.0;
    // A vertical line at (0.3, 0.7): z = 0.21.
    double ray[2][3] = {{0.3, 0.7, 5}, {0, 0, -1}};
    expect_hits(b.g, ray, {{5 - 0.21, 0.3, 0.7}});
    // From (0, 0, 1) along (1, 1, -1): x = y = s, 1 - s = s^2, s = (sqrt 5 - 1) / 2.
    double ray2[2][3] = {{0, 0, 1}, {1, 1, -1}};
    const double s = (std::sqrt(5.0) - 1) / 2;
    expect_hits(b.g, ray2, {{s, s, s}});
    // A line above the saddle misses it.
    double ray3[2][3] = {{0, 0, 2}, {1, 1, 0}};
    expect_hits(b.g, ray3, {});
}

// Lines through known points of a surface, in many directions: each must report a hit at the
// known line parameter, at a uv whose surface point is the known point.
TEST(RayXSrfByType, LinesThroughKnownSurfacePointsFindThem) {
    const gt::frame f = gt::tilted_frame();
    gt::srf_handle torus = gt::make_torus(f, 3.0, 1.0);
    gt::srf_handle spindle = gt::make_torus(f, 0.5, 1.0); // the tube crosses the axis
    gt::srf_handle cone = gt::make_cone(f, 0.6, 0.2, 2.0);
    gt::srf_handle ocone = gt::make_offset_cone(f, 0.4, -1.0, 0.0, 2.0);
    gt::srf_handle cyl = gt::make_cylinder(f, 1.3, -1, 1);
    pt::srf_holder rev(SRF_REV);
    pt::make_srf_rev(rev, pt::frame::identity(),
                     pt::arc_ent({2, 0, 0}, 0.7, {1, 0, 0}, {0, 0, 1}, -2.0, 2.5));
    gt::bspline_data d;
    d.degree[0] = d.degree[1] = 1;
    d.u_knots = {0, 0, 1, 1};
    d.v_knots = {0, 0, 1, 1};
    d.points = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}};
    gt::bspline_srf saddle(d);
    saddle.g->envlp[1][0] = saddle.g->envlp[1][1] = 1.0;
    struct srf_uvs {
        const char* name;
        const geom_record* g;
        std::vector<std::array<double, 2>> uvs;
    } cases[] = {
        {"torus", torus.get(), {{0.3, 0.2}, {2.0, 2.5}, {4.0, 4.0}, {5.9, 3.1}}},
        {"spindle torus", spindle.get(), {{0.3, 0.2}, {2.0, 1.5}, {4.0, 2.2}}},
        {"cone", cone.get(), {{0.3, 0.5}, {2.0, 1.5}, {4.0, 1.9}}},
        {"offset cone", ocone.get(), {{0.3, 0.5}, {2.0, 1.5}, {5.0, 0.1}}},
        {"cylinder", cyl.get(), {{0.3, 0.5}, {2.0, -0.5}, {6.0, 0.9}}},
        {"revolved arc", rev.g, {{0.3, 0.2}, {2.0, 0.5}, {4.0, 0.9}}},
        {"saddle", saddle.g, {{0.2, 0.3}, {0.7, 0.6}, {0.95, 0.1}}},
    };
    const double dirs[][3] = {{1, 0, 0}, {0, 1, 0.3}, {0.2, -0.5, 1}, {-1, 1, 1}, {0.3, 0.3, -1}};
    for (const srf_uvs& c : cases) {
        for (const auto& uv : c.uvs) {
            double p[3], n[3];
            ASSERT_EQ(eval_srf(c.g, uv.data(), p, nullptr, nullptr, n), 0);
            for (const auto& dd : dirs) {
                SCOPED_TRACE(testing::Message()
                             << c.name << " uv " << uv[0] << " " << uv[1] << " dir " << dd[0] << " "
                             << dd[1] << " " << dd[2]);
                // A grazing line meets the surface at a double root: skip those.
                const double dl = std::sqrt(dd[0] * dd[0] + dd[1] * dd[1] + dd[2] * dd[2]);
                if (std::fabs(n[0] * dd[0] + n[1] * dd[1] + n[2] * dd[2]) < 0.05 * dl)
                    continue;
                double ray[2][3];
                for (int j = 0; j < 3; ++j) {
                    ray[1][j] = dd[j];
                    ray[0][j] = p[j] - 5 * dd[j];
                }
                double huv[10][2], hp[10][3];
                const int k = ray_x_srf_by_type(c.g, ray, 10, 0, huv, hp);
                bool found = false;
                for (int i = 0; i < k && !found; ++i) {
                    double q[3];
                    ASSERT_EQ(eval_srf(c.g, huv[i], q, nullptr, nullptr, nullptr), 0);
                    double e = 0, e2 = 0;
                    for (int j = 0; j < 3; ++j) {
                        e = std::fmax(e, std::fabs(hp[i][j] - p[j]));
                        e2 = std::fmax(e2, std::fabs(q[j] - p[j]));
                    }
                    found = e < 1e-9 && e2 < 1e-9;
                }
                EXPECT_TRUE(found) << k << " hits";
            }
        }
    }
}

TEST(RayXSrfByType, BadInputAnswersNoHit) {
    gt::srf_handle cyl = gt::make_cylinder(gt::identity_frame(), 1.0);
    double uv[4][2], pnt[4][3];
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double good[2][3] = {{-5, 0, 0.5}, {1, 0, 0}};
    const double zero_dir[2][3] = {{-5, 0, 0.5}, {0, 0, 0}};
    const double nan_pnt[2][3] = {{nan, 0, 0.5}, {1, 0, 0}};
    const std::string said = qb_test::stderr_of([&] {
        EXPECT_EQ(ray_x_srf_by_type(nullptr, good, 4, 0, uv, pnt), 0);
        EXPECT_EQ(ray_x_srf_by_type(cyl.get(), nullptr, 4, 0, uv, pnt), 0);
        EXPECT_EQ(ray_x_srf_by_type(cyl.get(), zero_dir, 4, 0, uv, pnt), 0);
        EXPECT_EQ(ray_x_srf_by_type(cyl.get(), nan_pnt, 4, 0, uv, pnt), 0);
        EXPECT_EQ(ray_x_srf_by_type(cyl.get(), good, 0, 0, uv, pnt), 0);
        EXPECT_EQ(ray_plane_x(nullptr, good, 1, uv, pnt), 0);
    });
    EXPECT_NE(said.find("zero length"), std::string::npos);
    EXPECT_NE(said.find("not finite"), std::string::npos);
    // Outputs may be left out.
    EXPECT_EQ(ray_x_srf_by_type(cyl.get(), good, 4, 0, nullptr, nullptr), 2);
}

} // namespace
