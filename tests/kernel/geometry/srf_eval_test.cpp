// Surface evaluation through eval_srf: the analytic closed forms against the geometry of each
// surface (distances from axes, heights, angles), derivatives against central differences of the
// evaluator's own points, normals against Su x Sv and against the sides the degenerate places
// take; foreign surfaces through a test evaluator in a turned and moved placement; the repairs of
// degenerate normals.
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <store/geom_records.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "geometry_test/analytic.h"
#include "geometry_test/foreign.h"
#include "geometry_test/vec_checks.h"
#include "qb_test/stderr_capture.h"

using namespace geometry_test;

namespace {

constexpr double kPi = 3.141592653589793;

struct eval_out {
    double p[3], d1[6], d2[9], d3[12], n[3];
    int status;
};

eval_out eval_all(const geom_record* g, double u, double v) {
    eval_out o{};
    const double uv[2] = {u, v};
    o.status = eval_srf_low(g, uv, o.p, o.d1, o.d2, o.d3, o.n);
    return o;
}

// Central differences of the evaluator's own outputs: der1 from points, der2 from der1, der3 from
// der2, each against the evaluated derivative, within tol scaled by the surface's size.
void check_by_differences(const geom_record* g, double u, double v, double size) {
    const double h = 1e-5, tol = 1e-6 * size;
    const eval_out c = eval_all(g, u, v);
    const eval_out up = eval_all(g, u + h, v), um = eval_all(g, u - h, v);
    const eval_out vp = eval_all(g, u, v + h), vm = eval_all(g, u, v - h);
    auto diff = [&](const double* plus, const double* minus, double* out) {
        for (int i = 0; i < 3; ++i)
            out[i] = (plus[i] - minus[i]) / (2 * h);
    };
    double fd[3];
    SCOPED_TRACE(testing::Message() << "type " << g->geom_type << " at (" << u << ", " << v << ")");
    diff(up.p, um.p, fd);
    EXPECT_VEC_NEAR(c.d1, fd, tol); // Su
    diff(vp.p, vm.p, fd);
    EXPECT_VEC_NEAR(c.d1 + 3, fd, tol); // Sv
    diff(up.d1, um.d1, fd);
    EXPECT_VEC_NEAR(c.d2, fd, tol); // Suu
    diff(vp.d1, vm.d1, fd);
    EXPECT_VEC_NEAR(c.d2 + 3, fd, tol); // Suv = d/dv Su
    diff(up.d1 + 3, um.d1 + 3, fd);
    EXPECT_VEC_NEAR(c.d2 + 3, fd, tol); // Suv = d/du Sv
    diff(vp.d1 + 3, vm.d1 + 3, fd);
    EXPECT_VEC_NEAR(c.d2 + 6, fd, tol); // Svv
    diff(up.d2, um.d2, fd);
    EXPECT_VEC_NEAR(c.d3, fd, tol); // Suuu
    diff(vp.d2, vm.d2, fd);
    EXPECT_VEC_NEAR(c.d3 + 3, fd, tol); // Suuv
    diff(vp.d2 + 3, vm.d2 + 3, fd);
    EXPECT_VEC_NEAR(c.d3 + 6, fd, tol); // Suvv
    diff(vp.d2 + 6, vm.d2 + 6, fd);
    EXPECT_VEC_NEAR(c.d3 + 9, fd, tol); // Svvv
}

// The unit normal along Su x Sv times the sign of orient (where Su x Sv does not vanish).
void check_normal_follows_derivatives(const geom_record* g, double u, double v) {
    const eval_out c = eval_all(g, u, v);
    double n[3];
    cross3(c.d1, c.d1 + 3, n);
    const double len = len3(n);
    ASSERT_GT(len, 1e-9);
    const double sign = g->orient < 0 ? -1.0 : 1.0;
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(c.n[i], sign * n[i] / len, 1e-12)
            << "type " << g->geom_type << " at (" << u << ", " << v << ")";
}

// The local coordinates of a world point in a frame (the frame's axes are orthonormal).
void to_local(const frame& f, const double* p, double* out) {
    const double d[3] = {p[0] - f.o[0], p[1] - f.o[1], p[2] - f.o[2]};
    out[0] = dot3(d, f.x);
    out[1] = dot3(d, f.y);
    out[2] = dot3(d, f.z);
}

const double kUvTable[][2] = {{0.0, 0.5}, {0.7, 1.3}, {2.1, -0.4}, {3.6, 1.9}, {5.5, 0.25}};

// ---- Analytic closed forms ------------------------------------------------------------------

TEST(EvalSrfAnalytic, PlaneIsTheOriginPlusUAlongXPlusVAlongY) {
    const frame f = tilted_frame();
    srf_handle g = make_plane(f);
    for (const auto& uv : kUvTable) {
        const eval_out o = eval_all(g.get(), uv[0], uv[1]);
        EXPECT_EQ(o.status, K_OK);
        double want[3];
        f.point(uv[0], uv[1], 0.0, want);
        EXPECT_VEC_NEAR(o.p, want, 1e-14);
        EXPECT_VEC_NEAR(o.d1, f.x, 1e-15);
        EXPECT_VEC_NEAR(o.d1 + 3, f.y, 1e-15);
        EXPECT_VEC_NEAR(o.n, f.z, 1e-15);
        for (double d : o.d2)
            EXPECT_EQ(d, 0.0);
        for (double d : o.d3)
            EXPECT_EQ(d, 0.0);
    }
}

TEST(EvalSrfAnalytic, PlaneWithNegativeOrientFlipsOnlyTheNormal) {
    const frame f = tilted_frame();
    srf_handle g = make_plane(f);
    g->orient = -1;
    const eval_out o = eval_all(g.get(), 0.3, -0.6);
    const double minus_z[3] = {-f.z[0], -f.z[1], -f.z[2]};
    EXPECT_VEC_NEAR(o.n, minus_z, 1e-15);
    EXPECT_VEC_NEAR(o.d1, f.x, 1e-15);
    EXPECT_VEC_NEAR(o.d1 + 3, f.y, 1e-15);
}

TEST(EvalSrfAnalytic, CylinderPointsLieAtTheRadiusAtTheirAngleAndHeight) {
    const frame f = tilted_frame();
    for (double radius : {2.5, -2.5}) {
        srf_handle g = make_cylinder(f, radius);
        for (const auto& uv : kUvTable) {
            const eval_out o = eval_all(g.get(), uv[0], uv[1]);
            double l[3];
            to_local(f, o.p, l);
            EXPECT_NEAR(std::hypot(l[0], l[1]), std::fabs(radius), 1e-12);
            EXPECT_NEAR(l[2], uv[1], 1e-12);
            // The point of angle u is (R cos u, R sin u): a negative radius lies opposite.
            EXPECT_NEAR(l[0], radius * std::cos(uv[0]), 1e-12);
            EXPECT_NEAR(l[1], radius * std::sin(uv[0]), 1e-12);
            // The normal points away from the axis at angle u, whatever the sign of R.
            double want[3];
            f.vector(std::cos(uv[0]), std::sin(uv[0]), 0.0, want);
            EXPECT_VEC_NEAR(o.n, want, 1e-14);
            check_by_differences(g.get(), uv[0], uv[1], std::fabs(radius));
        }
    }
}

TEST(EvalSrfAnalytic, CylinderDerivativesAtAngleZero) {
    // R = 2 at u = 0: Su = 2 Y, Sv = Z, Suu = -2 X, Suuu = -2 Y, nothing else.
    srf_handle g = make_cylinder(identity_frame(), 2.0);
    const eval_out o = eval_all(g.get(), 0.0, 0.75);
    const double p[3] = {2, 0, 0.75}, su[3] = {0, 2, 0}, sv[3] = {0, 0, 1}, suu[3] = {-2, 0, 0},
                 suuu[3] = {0, -2, 0}, zero[3] = {0, 0, 0}, n[3] = {1, 0, 0};
    EXPECT_VEC_NEAR(o.p, p, 1e-15);
    EXPECT_VEC_NEAR(o.d1, su, 1e-15);
    EXPECT_VEC_NEAR(o.d1 + 3, sv, 1e-15);
    EXPECT_VEC_NEAR(o.d2, suu, 1e-15);
    EXPECT_VEC_NEAR(o.d2 + 3, zero, 0.0);
    EXPECT_VEC_NEAR(o.d2 + 6, zero, 0.0);
    EXPECT_VEC_NEAR(o.d3, suuu, 1e-15);
    for (int i = 3; i < 12; ++i)
        EXPECT_EQ(o.d3[i], 0.0);
    EXPECT_VEC_NEAR(o.n, n, 1e-15);
}

TEST(EvalSrfAnalytic, ConePointsLieOnTheConeOfItsHalfAngle) {
    const frame f = tilted_frame();
    const double alpha = 0.4;
    srf_handle g = make_cone(f, alpha);
    for (const auto& uv : kUvTable) {
        const eval_out o = eval_all(g.get(), uv[0], uv[1]);
        EXPECT_EQ(o.status, K_OK);
        double l[3];
        to_local(f, o.p, l);
        EXPECT_NEAR(l[2], uv[1], 1e-12);
        EXPECT_NEAR(std::hypot(l[0], l[1]), std::fabs(uv[1] * std::tan(alpha)), 1e-12);
        if (std::fabs(uv[1]) > 1e-6) {
            EXPECT_NEAR(std::atan2(l[1] / uv[1], l[0] / uv[1]), std::remainder(uv[0], 2 * kPi),
                        1e-12);
        }
        check_by_differences(g.get(), uv[0], uv[1], 2.0);
        check_normal_follows_derivatives(g.get(), uv[0], uv[1]);
    }
}

TEST(EvalSrfAnalytic, ConeNormalMakesTheHalfAngleWithTheRadialDirection) {
    // Half angle 30 degrees, u = 0, v = 1 (above the apex): the normal is (cos 30, 0, -sin 30).
    srf_handle g = make_cone(identity_frame(), kPi / 6);
    const eval_out o = eval_all(g.get(), 0.0, 1.0);
    const double n[3] = {std::sqrt(3.0) / 2, 0.0, -0.5};
    EXPECT_VEC_NEAR(o.n, n, 1e-15);
    // Below the apex the radius grows the other way and Su x Sv turns with it.
    const eval_out b = eval_all(g.get(), 0.0, -1.0);
    const double nb[3] = {-std::sqrt(3.0) / 2, 0.0, 0.5};
    EXPECT_VEC_NEAR(b.n, nb, 1e-15);
}

TEST(EvalSrfAnalytic, ConeApexGivesZeroSuAndTheNormalOfTheMiddleOfTheVRange) {
    const frame f = tilted_frame();
    const double alpha = 0.5;
    // The v range [0, 2] lies above the apex, [-2, 0] below it: the apex normal is the limit
    // from that side.
    struct row {
        double vmin, vmax;
        int orient;
        double sign; // of the normal of the upper nappe, cos(a) radial - sin(a) Z
    } rows[] = {{0, 2, 1, 1.0}, {-2, 0, 1, -1.0}, {0, 2, -1, -1.0}, {-2, 0, -1, 1.0}};
    for (const row& r : rows) {
        srf_handle g = make_cone(f, alpha, r.vmin, r.vmax);
        g->orient = r.orient;
        const double u = 1.1;
        const eval_out o = eval_all(g.get(), u, 0.0);
        const double zero[3] = {0, 0, 0};
        EXPECT_VEC_NEAR(o.d1, zero, 1e-15);
        EXPECT_NEAR(len3(o.n), 1.0, 1e-14);
        double want[3];
        f.vector(r.sign * std::cos(alpha) * std::cos(u), r.sign * std::cos(alpha) * std::sin(u),
                 -r.sign * std::sin(alpha), want);
        SCOPED_TRACE(testing::Message() << "vmin " << r.vmin << " orient " << r.orient);
        EXPECT_VEC_NEAR(o.n, want, 1e-14);
    }
}

TEST(EvalSrfAnalytic, OffsetConeWithPoleZeroIsTheCone) {
    const frame f = tilted_frame();
    srf_handle cone = make_cone(f, 0.3, -1, 2);
    srf_handle off = make_offset_cone(f, 0.3, 0.0, -1, 2);
    for (const auto& uv : kUvTable) {
        const eval_out a = eval_all(cone.get(), uv[0], uv[1]);
        const eval_out b = eval_all(off.get(), uv[0], uv[1]);
        EXPECT_EQ(0, std::memcmp(a.p, b.p, sizeof a.p));
        EXPECT_EQ(0, std::memcmp(a.d1, b.d1, sizeof a.d1));
        EXPECT_EQ(0, std::memcmp(a.d2, b.d2, sizeof a.d2));
        EXPECT_EQ(0, std::memcmp(a.d3, b.d3, sizeof a.d3));
        EXPECT_EQ(0, std::memcmp(a.n, b.n, sizeof a.n));
    }
}

TEST(EvalSrfAnalytic, OffsetConeHasItsApexAtThePoleParameter) {
    const frame f = tilted_frame();
    const double pole = 0.75, alpha = 0.6;
    srf_handle g = make_offset_cone(f, alpha, pole, 0.75, 3.0);
    const eval_out apex = eval_all(g.get(), 0.4, pole);
    EXPECT_VEC_NEAR(apex.p, f.o, 1e-14);
    EXPECT_NEAR(len3(apex.n), 1.0, 1e-14);
    // The apex takes the side of the middle of the v range (above the pole).
    const eval_out above = eval_all(g.get(), 0.4, pole + 1.0);
    EXPECT_VEC_NEAR(apex.n, above.n, 1e-14);
    double l[3];
    to_local(f, above.p, l);
    EXPECT_NEAR(l[2], 1.0, 1e-12);
    EXPECT_NEAR(std::hypot(l[0], l[1]), std::tan(alpha), 1e-12);
    for (const auto& uv : kUvTable) {
        check_by_differences(g.get(), uv[0], uv[1], 3.0);
        if (std::fabs(uv[1] - pole) > 1e-3)
            check_normal_follows_derivatives(g.get(), uv[0], uv[1]);
    }
}

TEST(EvalSrfAnalytic, TorusPointsLieOnTheTubeAroundTheCentreCircle) {
    const frame f = tilted_frame();
    const double r1 = 3.0, r2 = 1.25;
    srf_handle g = make_torus(f, r1, r2);
    for (const auto& uv : kUvTable) {
        const eval_out o = eval_all(g.get(), uv[0], uv[1]);
        EXPECT_EQ(o.status, K_OK);
        double l[3];
        to_local(f, o.p, l);
        // Distance from the centre circle is the tube radius; the angle around Z is u.
        const double rho = std::hypot(l[0], l[1]);
        EXPECT_NEAR(std::hypot(rho - r1, l[2]), r2, 1e-12);
        EXPECT_NEAR(std::atan2(l[1], l[0]), std::remainder(uv[0], 2 * kPi), 1e-12);
        check_by_differences(g.get(), uv[0], uv[1], r1 + r2);
        check_normal_follows_derivatives(g.get(), uv[0], uv[1]);
    }
}

TEST(EvalSrfAnalytic, SpindleTorusNormalsKeepTheSideOfSuCrossSv) {
    // radius1 1, radius2 2: rho = 1 + 2 cos v is negative for v in (2 pi / 3, 4 pi / 3).
    const frame f = tilted_frame();
    srf_handle g = make_torus(f, 1.0, 2.0, 0.0, kPi);
    for (double v : {0.3, 1.5, 2.3, 2.5, 3.0}) {
        for (double u : {0.2, 4.0})
            check_normal_follows_derivatives(g.get(), u, v);
    }
    // Where rho vanishes Su does too; the side comes from the middle of the v range (pi / 2,
    // where rho is 1): the normal (cos v radial + sin v Z) keeps its orient sign.
    const double v0 = 2 * kPi / 3, u = 0.9;
    const eval_out o = eval_all(g.get(), u, v0);
    EXPECT_LT(len3(o.d1), 1e-12);
    double want[3];
    f.vector(std::cos(v0) * std::cos(u), std::cos(v0) * std::sin(u), std::sin(v0), want);
    EXPECT_VEC_NEAR(o.n, want, 1e-14);
    // With the v range around pi (rho = -1 in the middle), the other side.
    srf_handle h = make_torus(f, 1.0, 2.0, kPi / 2, 3 * kPi / 2);
    const eval_out p = eval_all(h.get(), u, v0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(p.n[i], -want[i], 1e-14);
}

TEST(EvalSrfAnalytic, OnlyRequestedOutputsAreWritten) {
    srf_handle g = make_torus(tilted_frame(), 3.0, 1.0);
    const double uv[2] = {0.3, 0.8};
    double n[3] = {7, 7, 7}, full[3], d1[6];
    EXPECT_EQ(eval_srf(g.get(), uv, nullptr, nullptr, nullptr, n), K_OK);
    EXPECT_EQ(eval_srf(g.get(), uv, nullptr, d1, nullptr, full), K_OK);
    EXPECT_VEC_NEAR(n, full, 0.0);
    double p[3];
    EXPECT_EQ(eval_srf(g.get(), uv, p, nullptr, nullptr, nullptr), K_OK);
    const eval_out o = eval_all(g.get(), uv[0], uv[1]);
    EXPECT_VEC_NEAR(p, o.p, 0.0);
}

// The local closed forms of the analytic surfaces and of the kernel's sphere: point, Su, Sv,
// Suu, Suv, Svv and the unit normal, in the components of the surface's own frame.
struct closed_form {
    double p[3], su[3], sv[3], suu[3], suv[3], svv[3], n[3];
};
using closed_form_fn = std::function<closed_form(double u, double v)>;

closed_form plane_form(double u, double v) {
    return {{u, v, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}};
}

closed_form cylinder_form(double r, double u, double v) {
    const double c = std::cos(u), s = std::sin(u);
    return {{r * c, r * s, v}, {-r * s, r * c, 0}, {0, 0, 1}, {-r * c, -r * s, 0},
            {0, 0, 0},         {0, 0, 0},          {c, s, 0}};
}

// The apex at the origin, the point of parameter v at height w = v - pole (w > 0 here).
closed_form cone_form(double alpha, double pole, double u, double v) {
    const double c = std::cos(u), s = std::sin(u), t = std::tan(alpha), w = v - pole;
    return {{w * t * c, w * t * s, w},
            {-w * t * s, w * t * c, 0},
            {t * c, t * s, 1},
            {-w * t * c, -w * t * s, 0},
            {-t * s, t * c, 0},
            {0, 0, 0},
            {std::cos(alpha) * c, std::cos(alpha) * s, -std::sin(alpha)}};
}

closed_form torus_form(double r1, double r2, double u, double v) {
    const double c = std::cos(u), s = std::sin(u), cb = std::cos(v), sb = std::sin(v);
    const double rho = r1 + r2 * cb;
    return {{rho * c, rho * s, r2 * sb},
            {-rho * s, rho * c, 0},
            {-r2 * sb * c, -r2 * sb * s, r2 * cb},
            {-rho * c, -rho * s, 0},
            {r2 * sb * s, -r2 * sb * c, 0},
            {-r2 * cb * c, -r2 * cb * s, -r2 * sb},
            {cb * c, cb * s, sb}};
}

// Centre (1, 2, 3), the sphere's axes those of its frame, latitude v.
closed_form sphere_form(double r, double u, double v) {
    const double c = std::cos(u), s = std::sin(u), cb = std::cos(v), sb = std::sin(v);
    return {{1 + r * cb * c, 2 + r * cb * s, 3 + r * sb},
            {-r * cb * s, r * cb * c, 0},
            {-r * sb * c, -r * sb * s, r * cb},
            {-r * cb * c, -r * cb * s, 0},
            {r * sb * s, -r * sb * c, 0},
            {-r * cb * c, -r * cb * s, -r * sb},
            {cb * c, cb * s, sb}};
}

// The record frees the sphere's data through the store's foreign release, bound here.
srf_handle sphere_in(const frame& f, double radius) {
    bind_frgnsrf_store();
    const double centre[3] = {1, 2, 3}, axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    srf_handle g(sphere(centre, axes, radius));
    f.to(g->srf_prim_ptr->frgn_srf.local_sys);
    return g;
}

// One surface of each analytic type and the sphere in two frames, with its frame and closed form.
struct analytic_row {
    const char* name;
    srf_handle g;
    frame f;
    closed_form_fn form;
};

std::vector<analytic_row> analytic_rows() {
    const frame t = tilted_frame(), w = identity_frame();
    std::vector<analytic_row> rows;
    rows.push_back({"plane", make_plane(t), t, plane_form});
    rows.push_back({"cylinder", make_cylinder(t, 2.0), t,
                    [](double u, double v) { return cylinder_form(2.0, u, v); }});
    rows.push_back({"cone", make_cone(t, 0.4, 0.5, 3), t,
                    [](double u, double v) { return cone_form(0.4, 0.0, u, v); }});
    rows.push_back({"offset cone", make_offset_cone(t, 0.4, -0.75, 0.5, 3), t,
                    [](double u, double v) { return cone_form(0.4, -0.75, u, v); }});
    rows.push_back({"torus", make_torus(t, 3.0, 1.0), t,
                    [](double u, double v) { return torus_form(3.0, 1.0, u, v); }});
    rows.push_back({"sphere in the world frame", sphere_in(w, 2.0), w,
                    [](double u, double v) { return sphere_form(2.0, u, v); }});
    rows.push_back({"sphere in a turned frame", sphere_in(t, 2.0), t,
                    [](double u, double v) { return sphere_form(2.0, u, v); }});
    return rows;
}

// The closed form of a row at (u, v) in world components: point, Su, Sv, Suu, Suv, Svv and the
// normal for the record's orient.
void closed_form_in_world(const analytic_row& r, double u, double v, double want[7][3]) {
    const closed_form c = r.form(u, v);
    r.f.point(c.p[0], c.p[1], c.p[2], want[0]);
    const double* vectors[6] = {c.su, c.sv, c.suu, c.suv, c.svv, c.n};
    for (int k = 0; k < 6; ++k)
        r.f.vector(vectors[k][0], vectors[k][1], vectors[k][2], want[k + 1]);
    for (double& x : want[6])
        x *= r.g->orient < 0 ? -1.0 : 1.0;
}

TEST(EvalSrfAnalytic, DispatcherAnswersTheClosedFormsOfEveryAnalyticType) {
    std::vector<analytic_row> rows = analytic_rows();
    const double uvs[][2] = {{0.7, 1.3}, {2.1, 0.9}, {5.5, 1.4}};
    for (const analytic_row& r : rows) {
        for (int orient : {1, -1}) {
            r.g->orient = orient;
            for (const auto& uv : uvs) {
                SCOPED_TRACE(testing::Message() << r.name << " orient " << orient << " at ("
                                                << uv[0] << ", " << uv[1] << ")");
                const closed_form c = r.form(uv[0], uv[1]);
                double want[7][3];
                r.f.point(c.p[0], c.p[1], c.p[2], want[0]);
                const double* vectors[6] = {c.su, c.sv, c.suu, c.suv, c.svv, c.n};
                for (int k = 0; k < 6; ++k)
                    r.f.vector(vectors[k][0], vectors[k][1], vectors[k][2], want[k + 1]);
                for (double& x : want[6])
                    x *= orient;
                double p[3], d1[6], d2[9], n[3];
                ASSERT_EQ(eval_srf(r.g.get(), uv, p, d1, d2, n), K_OK);
                EXPECT_VEC_NEAR(p, want[0], 1e-13);
                EXPECT_VEC_NEAR(d1, want[1], 1e-13);
                EXPECT_VEC_NEAR(d1 + 3, want[2], 1e-13);
                EXPECT_VEC_NEAR(d2, want[3], 1e-13);
                EXPECT_VEC_NEAR(d2 + 3, want[4], 1e-13);
                EXPECT_VEC_NEAR(d2 + 6, want[5], 1e-13);
                EXPECT_VEC_NEAR(n, want[6], 1e-14);
            }
        }
    }
}

// Without a normal, eval_srf answers the point, Su and Sv, and the second derivatives through
// workers fixed to the outputs asked for. Each such set, with or without the point, at angles in
// every quadrant, beyond one turn and where the library finds the sines: the outputs asked for
// equal those of the full evaluation and the closed forms, and nothing else is written.
TEST(EvalSrfAnalytic, EachSetOfOutputsWithoutTheNormalMatchesTheFullEvaluation) {
    constexpr double SENTINEL = -7.25e33;
    std::vector<analytic_row> rows = analytic_rows();
    // The last two take the workers' way round for angles whose sines only the library finds
    // (the double nearest pi/2, a huge angle), and a latitude of zero.
    const double uvs[][2] = {{0.3, 0.2},
                             {1.9, 1.1},
                             {3.5, 0.6},
                             {5.2, 1.45},
                             {-2.4, 0.8},
                             {8.1, 1.2},
                             {1.5707963267948966, 0.0},
                             {3.0e6, 0.7}};
    // Outputs 0 point, 1 der1, 2 der2, 3 normal (never asked for here).
    const int sizes[4] = {3, 6, 9, 3};
    const bool sets[][3] = {{true, false, false}, {true, true, false}, {true, true, true},
                            {false, true, false}, {false, true, true}, {false, false, true},
                            {false, false, false}};
    for (const analytic_row& r : rows) {
        for (int orient : {1, -1}) {
            r.g->orient = orient;
            for (const auto& uv : uvs) {
                double want[7][3];
                closed_form_in_world(r, uv[0], uv[1], want);
                double fp[3], fd1[6], fd2[9], fn[3];
                ASSERT_EQ(eval_srf(r.g.get(), uv, fp, fd1, fd2, fn), K_OK);
                const double* full[3] = {fp, fd1, fd2};
                for (const auto& set : sets) {
                    SCOPED_TRACE(testing::Message()
                                 << r.name << " orient " << orient << " at (" << uv[0] << ", "
                                 << uv[1] << ") outputs " << set[0] << set[1] << set[2]);
                    double buf[4][12];
                    for (auto& b : buf)
                        for (double& x : b)
                            x = SENTINEL;
                    double* arg[3];
                    for (int i = 0; i < 3; ++i)
                        arg[i] = set[i] ? buf[i] : nullptr;
                    ASSERT_EQ(eval_srf(r.g.get(), uv, arg[0], arg[1], arg[2], nullptr), K_OK);
                    for (int i = 0; i < 3; ++i) {
                        for (int k = 0; k < 12; ++k) {
                            if (set[i] && k < sizes[i])
                                EXPECT_EQ(buf[i][k], full[i][k])
                                    << "output " << i << "[" << k << "]";
                            else
                                EXPECT_EQ(buf[i][k], SENTINEL) << "output " << i << "[" << k << "]";
                        }
                    }
                    if (set[0])
                        EXPECT_VEC_NEAR(buf[0], want[0], 1e-13);
                    if (set[1]) {
                        EXPECT_VEC_NEAR(buf[1], want[1], 1e-13);
                        EXPECT_VEC_NEAR(buf[1] + 3, want[2], 1e-13);
                    }
                    if (set[2]) {
                        EXPECT_VEC_NEAR(buf[2], want[3], 1e-13);
                        EXPECT_VEC_NEAR(buf[2] + 3, want[4], 1e-13);
                        EXPECT_VEC_NEAR(buf[2] + 6, want[5], 1e-13);
                    }
                }
            }
        }
    }
}

// Parameters that are numbers are evaluated however large: a pair whose sum overflows is no
// reason to refuse it.
TEST(EvalSrfAnalytic, HugeFiniteParametersAreEvaluated) {
    const frame t = tilted_frame();
    srf_handle plane = make_plane(t);
    srf_handle cylinder = make_cylinder(t, 2.0);
    for (const auto& uv :
         {std::array<double, 2>{1e308, 1e308}, {-1e308, 1e308}, {1.5e308, 1.5e308}}) {
        SCOPED_TRACE(testing::Message() << "(" << uv[0] << ", " << uv[1] << ")");
        double p[3] = {7, 7, 7}, want[3];
        ASSERT_EQ(eval_srf(plane.get(), uv.data(), p, nullptr, nullptr, nullptr), K_OK);
        t.point(uv[0], uv[1], 0.0, want);
        for (int i = 0; i < 3; ++i) {
            if (std::isfinite(want[i]))
                EXPECT_NEAR(p[i], want[i], 1e-15 * std::fabs(want[i]));
            else
                EXPECT_EQ(p[i], want[i]);
        }
        double d1[6] = {}, n[3] = {};
        ASSERT_EQ(eval_srf(cylinder.get(), uv.data(), p, d1, nullptr, n), K_OK);
        const closed_form c = cylinder_form(2.0, uv[0], uv[1]);
        t.vector(c.su[0], c.su[1], c.su[2], want);
        EXPECT_VEC_NEAR(d1, want, 1e-13);
        t.vector(c.n[0], c.n[1], c.n[2], want);
        EXPECT_VEC_NEAR(n, want, 1e-14);
    }
}

TEST(EvalSrfForeign, SpherePlacementDifferingFromTheWorldInAnyOneEntryIsApplied) {
    // The world frame with one of its twelve entries changed: every output must go through it.
    const double uv[2] = {0.6, 0.35};
    const closed_form c = sphere_form(2.0, uv[0], uv[1]);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            SCOPED_TRACE(testing::Message() << "entry [" << i << "][" << j << "]");
            srf_handle g = sphere_in(identity_frame(), 2.0);
            srf_local_sys& ls = g->srf_prim_ptr->frgn_srf.local_sys;
            ls[i][j] += 0.5;
            frame f; // the changed frame, read back column by column
            for (int k = 0; k < 3; ++k) {
                f.x[k] = ls[k][0];
                f.y[k] = ls[k][1];
                f.z[k] = ls[k][2];
                f.o[k] = ls[3][k];
            }
            double p[3], d1[6], n[3], want[3];
            ASSERT_EQ(eval_srf(g.get(), uv, p, d1, nullptr, n), K_OK);
            f.point(c.p[0], c.p[1], c.p[2], want);
            EXPECT_VEC_NEAR(p, want, 1e-14);
            f.vector(c.sv[0], c.sv[1], c.sv[2], want);
            EXPECT_VEC_NEAR(d1 + 3, want, 1e-14);
            f.vector(c.n[0], c.n[1], c.n[2], want);
            EXPECT_VEC_NEAR(n, want, 1e-14);
        }
    }
}

// ---- Foreign surfaces -----------------------------------------------------------------------

// A paraboloid z = k (u^2 + v^2) in local coordinates, k read through frgn_id; the normal as the
// evaluator's own (unoriented) unit Su x Sv.
int paraboloid(intptr_t id, const double uv[2], double point[3], double der1[2][3],
               double der2[3][3], double normal[3]) {
    const double k = *reinterpret_cast<const double*>(id);
    const double u = uv[0], v = uv[1];
    if (point) {
        point[0] = u;
        point[1] = v;
        point[2] = k * (u * u + v * v);
    }
    if (der1) {
        const double d[2][3] = {{1, 0, 2 * k * u}, {0, 1, 2 * k * v}};
        std::memcpy(der1, d, sizeof d);
    }
    if (der2) {
        const double d[3][3] = {{0, 0, 2 * k}, {0, 0, 0}, {0, 0, 2 * k}};
        std::memcpy(der2, d, sizeof d);
    }
    if (normal) {
        const double len = std::sqrt(1 + 4 * k * k * (u * u + v * v));
        normal[0] = -2 * k * u / len;
        normal[1] = -2 * k * v / len;
        normal[2] = 1 / len;
    }
    return 99; // not used
}

TEST(EvalSrfForeign, EvaluatorResultsAreMappedByThePlacement) {
    const frame f = tilted_frame();
    static const double k = 0.5;
    srf_handle g = make_frgnsrf(f, paraboloid, reinterpret_cast<intptr_t>(&k), -1, -1, 1, 1);
    for (const double* uv : {kUvTable[0], kUvTable[1]}) {
        const double u = uv[0] / 4, v = uv[1] / 2;
        const eval_out o = eval_all(g.get(), u, v);
        EXPECT_EQ(o.status, K_OK);
        double want[3];
        f.point(u, v, k * (u * u + v * v), want);
        EXPECT_VEC_NEAR(o.p, want, 1e-14);
        f.vector(0, 0, 2 * k, want);
        EXPECT_VEC_NEAR(o.d2, want, 1e-14);
        EXPECT_VEC_NEAR(o.d2 + 6, want, 1e-14);
        for (double d : o.d3)
            EXPECT_EQ(d, 0.0);
        double su[3], sv[3];
        f.vector(1, 0, 2 * k * u, su);
        f.vector(0, 1, 2 * k * v, sv);
        EXPECT_VEC_NEAR(o.d1, su, 1e-14);
        EXPECT_VEC_NEAR(o.d1 + 3, sv, 1e-14);
        check_normal_follows_derivatives(g.get(), u, v);
    }
    g->orient = -1;
    check_normal_follows_derivatives(g.get(), 0.2, -0.3);
}

TEST(EvalSrfForeign, WithoutAnEvaluatorTheCallIsRefused) {
    srf_handle g = make_frgnsrf(tilted_frame(), nullptr, 0);
    double p[3] = {5, 5, 5};
    const double uv[2] = {0.1, 0.2};
    int status = K_OK;
    qb_test::stderr_of([&] { status = eval_srf(g.get(), uv, p, nullptr, nullptr, nullptr); });
    EXPECT_EQ(status, K_INVALID_INPUT);
    EXPECT_EQ(p[0], 5.0);
}

TEST(EvalSrfForeign, LimitEvaluationWithoutAHostIsThePlainEvaluation) {
    static const double k = -0.25;
    srf_handle g = make_frgnsrf(tilted_frame(), paraboloid, reinterpret_cast<intptr_t>(&k));
    const double uv[2] = {0.4, 0.9};
    double p[3], d1[6], d2[9], n[3];
    EXPECT_EQ(eval_srf_limit(g.get(), uv, -1, 1, p, d1, d2, n), K_OK);
    const eval_out o = eval_all(g.get(), uv[0], uv[1]);
    EXPECT_VEC_NEAR(p, o.p, 0.0);
    EXPECT_VEC_NEAR(d1 + 3, o.d1 + 3, 0.0);
    EXPECT_VEC_NEAR(d2 + 6, o.d2 + 6, 0.0);
    EXPECT_VEC_NEAR(n, o.n, 0.0);
}

// ---- Refused input --------------------------------------------------------------------------

TEST(EvalSrfRefused, UnknownCodesReportAndLeaveTheOutputsButDer3) {
    for (int32_t code : {35, 33, 51, -1}) {
        geom_record g{};
        g.geom_type = code;
        g.orient = 1;
        double p[3] = {7, 7, 7}, d1[6] = {7, 7, 7, 7, 7, 7}, d2[9], d3[12], n[3] = {7, 7, 7};
        std::fill(d2, d2 + 9, 7.0);
        std::fill(d3, d3 + 12, 7.0);
        const double uv[2] = {0.5, 0.5};
        int status = -1;
        const std::string err =
            qb_test::stderr_of([&] { status = eval_srf_low(&g, uv, p, d1, d2, d3, n); });
        EXPECT_EQ(status, K_OK) << code;
        EXPECT_NE(err.find("Unknown geometry type"), std::string::npos) << err;
        for (double d : p)
            EXPECT_EQ(d, 7.0);
        for (double d : d1)
            EXPECT_EQ(d, 7.0);
        for (double d : d2)
            EXPECT_EQ(d, 7.0);
        for (double d : n)
            EXPECT_EQ(d, 7.0);
        for (double d : d3)
            EXPECT_EQ(d, 0.0);
    }
}

TEST(EvalSrfRefused, NullRecordOrDataIsInvalidInput) {
    const double uv[2] = {0, 0};
    double p[3];
    qb_test::stderr_of([&] {
        EXPECT_EQ(eval_srf(nullptr, uv, p, nullptr, nullptr, nullptr), K_INVALID_INPUT);
        geom_record g{};
        g.geom_type = TORUS;
        EXPECT_EQ(eval_srf(&g, uv, p, nullptr, nullptr, nullptr), K_INVALID_INPUT);
        EXPECT_EQ(eval_srf_limit(&g, uv, 1, 1, p, nullptr, nullptr, nullptr), K_INVALID_INPUT);
        srf_handle plane = make_plane(identity_frame());
        EXPECT_EQ(eval_srf(plane.get(), nullptr, p, nullptr, nullptr, nullptr), K_INVALID_INPUT);
    });
}

// ---- Degenerate normals ---------------------------------------------------------------------

TEST(SrfNormalRepair, ConeApexNormalFromTheMixedDerivative) {
    // At the apex Su vanishes; Suv x Sv is the normal of the nappe on the domain's side.
    const frame f = tilted_frame();
    const double alpha = 0.35, u = 2.0;
    for (int below = 0; below < 2; ++below) {
        srf_handle g = below ? make_cone(f, alpha, -3, 0) : make_cone(f, alpha, 0, 3);
        const double sign = below ? -1.0 : 1.0;
        double want[3];
        f.vector(sign * std::cos(alpha) * std::cos(u), sign * std::cos(alpha) * std::sin(u),
                 -sign * std::sin(alpha), want);
        const eval_out o = eval_all(g.get(), u, 0.0);
        double n[3] = {0, 0, 0};
        const double uv[2] = {u, 0.0};
        EXPECT_EQ(fix_zero_srf_normal(g.get(), uv, o.d1, o.d2, n, 0, 0), K_OK);
        EXPECT_VEC_NEAR(n, want, 1e-14);
        // Without derivatives from the caller they are evaluated.
        double m[3] = {0, 0, 0};
        EXPECT_EQ(fix_zero_srf_normal(g.get(), uv, nullptr, nullptr, m, 0, 0), K_OK);
        EXPECT_VEC_NEAR(m, want, 1e-14);
        g->orient = -1;
        EXPECT_EQ(fix_zero_srf_normal(g.get(), uv, nullptr, nullptr, m, 0, 0), K_OK);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(m[i], -want[i], 1e-14);
    }
}

TEST(SrfNormalRepair, RepairsAgreeWithTheClosedFormsAtDegeneratePlaces) {
    const frame f = tilted_frame();
    // Spindle torus where rho = 1 + 2 cos v vanishes (v = 2 pi / 3), its v range below that.
    srf_handle torus = make_torus(f, 1.0, 2.0, 0.0, kPi);
    // Cone apex, v range above it.
    srf_handle cone = make_cone(f, 0.45, 0.0, 2.0);
    struct row {
        const geom_record* g;
        double uv[2];
    } rows[] = {{torus.get(), {0.9, 2 * kPi / 3}}, {cone.get(), {2.5, 0.0}}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "type " << r.g->geom_type);
        const eval_out closed = eval_all(r.g, r.uv[0], r.uv[1]);
        ASSERT_NEAR(len3(closed.n), 1.0, 1e-14);
        double n[3] = {0, 0, 0};
        EXPECT_EQ(fix_zero_srf_normal(r.g, r.uv, closed.d1, closed.d2, n, 0, 0), K_OK);
        EXPECT_VEC_NEAR(n, closed.n, 1e-12);
        // The one-sided limit from inside the v range gives the same normal.
        const double range[2] = {r.g->envlp[0][1], r.g->envlp[1][1]};
        double m[3] = {0, 0, 0};
        EXPECT_EQ(srf_normal_limit(r.g, r.uv, 1, range, 0, 0, m), K_OK);
        EXPECT_VEC_NEAR(m, closed.n, 1e-8);
    }
}

// S(u, v) = (u v^2, v, 0): Su = (v^2, 0, 0) and Suv = (2v, 0, 0) both vanish at v = 0, while the
// normal is Z everywhere else. The evaluator gives a zero normal where Su x Sv vanishes.
int flat_degenerate(intptr_t, const double uv[2], double point[3], double der1[2][3],
                    double der2[3][3], double normal[3]) {
    const double u = uv[0], v = uv[1];
    if (point) {
        point[0] = u * v * v;
        point[1] = v;
        point[2] = 0;
    }
    if (der1) {
        const double d[2][3] = {{v * v, 0, 0}, {2 * u * v, 1, 0}};
        std::memcpy(der1, d, sizeof d);
    }
    if (der2) {
        const double d[3][3] = {{0, 0, 0}, {2 * v, 0, 0}, {2 * u, 0, 0}};
        std::memcpy(der2, d, sizeof d);
    }
    if (normal) {
        normal[0] = normal[1] = 0;
        normal[2] = v * v > 1e-12 ? 1.0 : 0.0;
    }
    return 0;
}

TEST(SrfNormalRepair, SecondOrderDegeneracyTakesTheOneSidedLimit) {
    const frame f = tilted_frame();
    srf_handle g = make_frgnsrf(f, flat_degenerate, 0, 0, 0, 1, 1);
    const double uv[2] = {0.5, 0.0};
    double n[3] = {0, 0, 0};
    // The dispatcher repairs the zero normal; its mixed third derivatives need the spline
    // approximation, so the limit along v gives the normal.
    qb_test::stderr_of(
        [&] { EXPECT_EQ(eval_srf(g.get(), uv, nullptr, nullptr, nullptr, n), K_OK); });
    EXPECT_VEC_NEAR(n, f.z, 1e-9);
    g->orient = -1;
    double m[3] = {0, 0, 0};
    const double range[2] = {0.0, 1.0};
    EXPECT_EQ(srf_normal_limit(g.get(), uv, 1, range, 0, 0, m), K_OK);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(m[i], -f.z[i], 1e-9);
}

TEST(SrfNormalRepair, NearlyParallelDerivativesBlendTowardsTheDerivativeOfTheNormal) {
    // A crafted record: Su = (1, 0, 0), Sv = (1, 1e-4, 0) (0.006 degrees apart), Suv = Z, Suu =
    // Svv = 0, the worker's normal Z. With uv (0.2, 0.7) in the box [0, 1]^2:
    //   Nu = Suu x Sv + Su x Suv = (0, -1, 0), kept (u below the middle);
    //   Nv = Suv x Sv + Su x Svv = (-1e-4, 1, 0), negated (v above the middle);
    //   N = (1e-4, -2, 0); w = (1 - cos) / (1 - 0.99999902) with cos = 1 / sqrt(1 + 1e-8).
    srf_handle g = make_plane(identity_frame(), 0, 0, 1, 1);
    const double uv[2] = {0.2, 0.7};
    const double d1[6] = {1, 0, 0, 1, 1e-4, 0};
    const double d2[9] = {0, 0, 0, 0, 0, 1, 0, 0, 0};
    const double a = 1.0, b = 1.0 + 1e-8, k = 1.0 / 0.99999902;
    double n[3] = {0, 0, 1};
    EXPECT_EQ(blend_srf_normal_par_ders(g.get(), uv, d1, d2, a, b, k, n), K_OK);
    const double w = (1.0 - 1.0 / std::sqrt(1.0 + 1e-8)) / 9.800000000392828e-7;
    ASSERT_GT(w, 0.004);
    ASSERT_LT(w, 0.006);
    const double bx = (1 - w) * 1e-4, by = (1 - w) * -2.0, bz = w;
    const double len = std::sqrt(bx * bx + by * by + bz * bz);
    const double want[3] = {bx / len, by / len, bz / len};
    // w is 1 - cos over a gap of 1e-6: a rounding of k moves it by about 1e-10.
    EXPECT_VEC_NEAR(n, want, 1e-9);
}

TEST(SrfNormalRepair, MixedThirdDerivativesOfTheAnalyticTypes) {
    const frame f = tilted_frame();
    const double h = 1e-5;
    srf_handle torus = make_torus(f, 3.0, 1.5);
    srf_handle cyl = make_cylinder(f, 2.0);
    srf_handle plane = make_plane(f);
    for (const auto& uv : kUvTable) {
        double w[6];
        ASSERT_EQ(srf_mixed_der3(torus.get(), uv, w), K_OK);
        // Suuv = d/dv Suu, Suvv = d/dv Suv.
        const eval_out p = eval_all(torus.get(), uv[0], uv[1] + h);
        const eval_out m = eval_all(torus.get(), uv[0], uv[1] - h);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(w[i], (p.d2[i] - m.d2[i]) / (2 * h), 1e-6);
            EXPECT_NEAR(w[3 + i], (p.d2[3 + i] - m.d2[3 + i]) / (2 * h), 1e-6);
        }
        for (const geom_record* g : {cyl.get(), plane.get()}) {
            ASSERT_EQ(srf_mixed_der3(g, uv, w), K_OK);
            for (double d : w)
                EXPECT_EQ(d, 0.0);
        }
    }
    // The cone answers the direction of its Suuv, which stays a unit vector at the apex.
    srf_handle cone = make_cone(f, 0.7);
    const double uv[2] = {0.8, 0.0};
    double w[6];
    ASSERT_EQ(srf_mixed_der3(cone.get(), uv, w), K_OK);
    double want[3];
    f.vector(-std::cos(0.8), -std::sin(0.8), 0.0, want);
    EXPECT_VEC_NEAR(w, want, 1e-15);
}

// Surfaces without a Hermite grid take their iso-line splines from the spline approximation,
// which is not there yet: its failure status comes back.
TEST(SrfNormalRepair, IsoSplinesOfOtherSurfacesAnswerTheApproximationsFailure) {
    srf_handle g = make_torus(tilted_frame(), 3.0, 1.0);
    const double uv[2] = {0.1, 0.2};
    double w[6] = {7, 7, 7, 7, 7, 7};
    EXPECT_EQ(srf_iso_der3_by_spline(g.get(), uv, w, nullptr), K_FAILED);
}

TEST(SrfNormalRepair, SecondOutputSetOfIsoSplinesIsOnlyForHermiteGrids) {
    srf_handle g = make_torus(tilted_frame(), 3.0, 1.0);
    const double uv[2] = {0.1, 0.2};
    double w[6], w2[6];
    EXPECT_EQ(srf_iso_der3_by_spline(g.get(), uv, w, w2), K_NOT_IMPLEMENTED);
}

} // namespace
