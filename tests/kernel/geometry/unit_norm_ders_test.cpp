// Derivatives of the unit normal: against central differences of the evaluated unit normal on
// every analytic kind, a spline surface and both orientations; against the closed forms of the
// cylinder (n = cos u X + sin u Y) and the sphere (n = S / r, so that n_i = S_i / r and
// n_ij = S_ij / r); on the poles of a sphere, where the closed form has no normal; and the
// offset surface S + x n of a sphere and a cylinder, which is the sphere or cylinder of radius
// r + x.
#include <geometry/unit_norm_ders.h>

#include <geometry/edge_eval.h>
#include <geometry/frgnsrf.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <store/geom_records.h>
#include <topology/srf_sing_lines.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry_test/analytic.h"
#include "geometry_test/bspline.h"
#include "geometry_test/foreign.h"
#include "topo_test/solids.h"

namespace {

using namespace geometry_test;

constexpr double kPi = 3.14159265358979323846;

void expect_vec_near(const double* got, const double* want, double tol, const std::string& what) {
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], want[k], tol) << what << " component " << k;
}

// The unit normal from evaluation.
void unit_normal_at(const geom_record* g, double u, double v, double n[3]) {
    const double uv[2] = {u, v};
    ASSERT_EQ(eval_srf(g, uv, nullptr, nullptr, nullptr, n), 0);
}

// (Nu, Nv) by central differences of the evaluated unit normal.
void normal_ders_by_differences(const geom_record* g, double u, double v, double h, double nd[6]) {
    double a[3], b[3];
    unit_normal_at(g, u + h, v, a);
    unit_normal_at(g, u - h, v, b);
    for (int k = 0; k < 3; ++k)
        nd[k] = (a[k] - b[k]) / (2 * h);
    unit_normal_at(g, u, v + h, a);
    unit_normal_at(g, u, v - h, b);
    for (int k = 0; k < 3; ++k)
        nd[3 + k] = (a[k] - b[k]) / (2 * h);
}

struct named_srf {
    std::string name;
    srf_handle srf;
    std::vector<std::array<double, 2>> uvs;
};

std::vector<named_srf> test_surfaces() {
    const frame f = tilted_frame();
    std::vector<named_srf> out;
    out.push_back({"cylinder", make_cylinder(f, 2.5, -1, 3), {{0.3, 0.5}, {2.0, -0.5}}});
    out.push_back({"cone", make_cone(f, 0.4, 0.5, 3), {{0.3, 1.0}, {4.0, 2.5}}});
    out.push_back({"offset cone", make_offset_cone(f, 0.3, -1.0, 0.0, 3), {{1.0, 0.5}, {5.0, 2}}});
    out.push_back({"torus", make_torus(f, 3.0, 1.0), {{0.3, 0.0}, {1.0, kPi}, {2.0, 2.0}}});
    out.push_back({"sphere", make_torus(f, 0.0, 2.0, -kPi / 2, kPi / 2), {{0.3, 0.4}, {4, -1}}});
    srf_handle flipped = make_torus(f, 3.0, 1.0);
    flipped->orient = -1;
    out.push_back({"torus orient -1", std::move(flipped), {{0.3, 0.7}, {2.5, 4.0}}});
    out.push_back({"u2v2 B-spline",
                   srf_handle(make_bspline_srf(u2v2_surface())),
                   {{0.5, 0.5}, {1.5, 0.25}, {1.9, 0.9}}});
    return out;
}

TEST(UnitNormDers, ClosedFormAgreesWithDifferencesOfTheUnitNormal) {
    for (const named_srf& s : test_surfaces())
        for (const auto& uv : s.uvs) {
            const std::string what =
                s.name + " at (" + std::to_string(uv[0]) + ", " + std::to_string(uv[1]) + ")";
            double want[6];
            normal_ders_by_differences(s.srf.get(), uv[0], uv[1], 1e-6, want);
            double got[6], got_at[6];
            ASSERT_EQ(eval_srf_w_norm_ders(s.srf.get(), uv.data(), nullptr, nullptr, nullptr,
                                           nullptr, got),
                      K_OK)
                << what;
            ASSERT_EQ(srf_unit_norm_ders_at(s.srf.get(), uv.data(), got_at), K_OK) << what;
            expect_vec_near(got, want, 1e-7, what + " Nu");
            expect_vec_near(got + 3, want + 3, 1e-7, what + " Nv");
            expect_vec_near(got_at, got, 1e-14, what + " at, Nu");
            expect_vec_near(got_at + 3, got + 3, 1e-14, what + " at, Nv");
        }
}

TEST(UnitNormDers, CylinderTurnsOnlyAroundItsAxis) {
    const frame f = tilted_frame();
    srf_handle cyl = make_cylinder(f, 2.5, -1, 3);
    for (double u : {0.0, 0.8, 2.5, 4.0}) {
        const double uv[2] = {u, 1.2};
        double nd[6];
        ASSERT_EQ(srf_unit_norm_ders_at(cyl.get(), uv, nd), K_OK);
        double want[3];
        f.vector(-std::sin(u), std::cos(u), 0.0, want);
        expect_vec_near(nd, want, 1e-14, "Nu");
        const double zero[3] = {0, 0, 0};
        expect_vec_near(nd + 3, zero, 1e-14, "Nv");
    }
}

// n = S / r on a sphere about the frame's origin: n_u = Su / r, n_v = Sv / r, n_ij = S_ij / r.
TEST(UnitNormDers, SphereDerivativesAreTheSurfaceDerivativesOverTheRadius) {
    const frame f = tilted_frame();
    const double r = 2.0;
    srf_handle sphere = make_torus(f, 0.0, r, -kPi / 2, kPi / 2);
    for (const auto& at : {std::array<double, 2>{0.3, 0.4}, {2.0, -1.1}, {5.0, 1.2}}) {
        double d1[6], d2[9], d3[12];
        ASSERT_EQ(eval_srf_low(sphere.get(), at.data(), nullptr, d1, d2, d3, nullptr), 0);
        double nd[6], nd2[9];
        ASSERT_EQ(unit_norm_all_ders(d1, d2, d3, sphere->orient, nd, nd2), K_OK);
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(nd[k], d1[k] / r, 1e-13) << k;
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(nd2[k], d2[k] / r, 1e-13) << k;
        // The numeric second block agrees within what steps of 1e-9 can give.
        double num[9];
        ASSERT_EQ(unit_norm_ders2_num_std(sphere.get(), at.data(), num), K_OK);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(num[k], d2[k] / r, 2e-6) << k;
    }
}

// The second block against central differences of the first block, on the curved kinds and
// both orientations.
TEST(UnitNormDers, SecondBlockAgreesWithDifferencesOfTheFirst) {
    for (const named_srf& s : test_surfaces())
        for (const auto& uv : s.uvs) {
            const std::string what =
                s.name + " at (" + std::to_string(uv[0]) + ", " + std::to_string(uv[1]) + ")";
            double d1[6], d2[9], d3[12];
            ASSERT_EQ(eval_srf_low(s.srf.get(), uv.data(), nullptr, d1, d2, d3, nullptr) % 372, 0);
            double nd[6], nd2[9];
            ASSERT_EQ(unit_norm_all_ders(d1, d2, d3, s.srf->orient, nd, nd2), K_OK) << what;
            double plain[6];
            unit_norm_ders(d1, d2, s.srf->orient, plain);
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ(nd[k], plain[k]) << what;
            const double h = 1e-5;
            double a[6], b[6], want[9];
            const double up[2] = {uv[0] + h, uv[1]}, um[2] = {uv[0] - h, uv[1]};
            const double vp[2] = {uv[0], uv[1] + h}, vm[2] = {uv[0], uv[1] - h};
            ASSERT_EQ(srf_unit_norm_ders_at(s.srf.get(), up, a), K_OK);
            ASSERT_EQ(srf_unit_norm_ders_at(s.srf.get(), um, b), K_OK);
            for (int k = 0; k < 3; ++k) {
                want[k] = (a[k] - b[k]) / (2 * h);             // Nuu
                want[3 + k] = (a[3 + k] - b[3 + k]) / (2 * h); // Nuv from Nv
            }
            ASSERT_EQ(srf_unit_norm_ders_at(s.srf.get(), vp, a), K_OK);
            ASSERT_EQ(srf_unit_norm_ders_at(s.srf.get(), vm, b), K_OK);
            for (int k = 0; k < 3; ++k) {
                want[6 + k] = (a[3 + k] - b[3 + k]) / (2 * h); // Nvv
                EXPECT_NEAR((a[k] - b[k]) / (2 * h), want[3 + k], 1e-6) << what << " Nuv sym";
            }
            for (int k = 0; k < 9; ++k)
                EXPECT_NEAR(nd2[k], want[k], 1e-6) << what << " entry " << k;
        }
}

TEST(UnitNormDers, PlaneHasNoTurning) {
    srf_handle plane = make_plane(tilted_frame());
    const double uv[2] = {0.2, -0.3};
    double d1[6], d2[9], d3[12], nd[6], nd2[9];
    ASSERT_EQ(eval_srf_low(plane.get(), uv, nullptr, d1, d2, d3, nullptr), 0);
    ASSERT_EQ(unit_norm_all_ders(d1, d2, d3, 1, nd, nd2), K_OK);
    for (double x : nd)
        EXPECT_EQ(x, 0.0);
    for (double x : nd2)
        EXPECT_EQ(x, 0.0);
}

TEST(UnitNormDers, NoNormalGivesZerosAndItsStatus) {
    // Su parallel to Sv: no normal.
    const double d1[6] = {1, 0, 0, 2, 0, 0};
    const double d2[9] = {0, 1, 0, 0, 0, 1, 1, 1, 1};
    const double d3[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    double nd[6] = {9, 9, 9, 9, 9, 9}, nd2[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(unit_norm_all_ders(d1, d2, d3, 1, nd, nd2), UNIT_NORM_NO_NORMAL);
    for (double x : nd)
        EXPECT_EQ(x, 0.0);
    for (double x : nd2)
        EXPECT_EQ(x, 0.0);
    double plain[6] = {9, 9, 9, 9, 9, 9};
    unit_norm_ders(d1, d2, 1, plain);
    for (double x : plain)
        EXPECT_EQ(x, 0.0);
    // The second block needs the third derivatives.
    const double ok1[6] = {1, 0, 0, 0, 1, 0};
    EXPECT_EQ(unit_norm_all_ders(ok1, d2, nullptr, 1, nd, nd2), K_INVALID_INPUT);
    EXPECT_EQ(unit_norm_all_ders(ok1, d2, nullptr, 1, nd, nullptr), K_OK);
}

// The caller's normal decides the sense: the opposite normal gives the opposite derivatives.
TEST(UnitNormDers, CallersNormalDecidesTheSense) {
    srf_handle torus = make_torus(tilted_frame(), 3.0, 1.0);
    const double uv[2] = {0.4, 0.9};
    double d1[6], d2[9], n[3];
    ASSERT_EQ(eval_srf(torus.get(), uv, nullptr, d1, d2, n), 0);
    double plain[6], same[6], flipped[6];
    unit_norm_ders(d1, d2, 1, plain);
    unit_norm_ders_w_normal(d1, d2, 1, n, same);
    const double m[3] = {-n[0], -n[1], -n[2]};
    unit_norm_ders_w_normal(d1, d2, 1, m, flipped);
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(same[k], plain[k], 1e-14);
        EXPECT_NEAR(flipped[k], -plain[k], 1e-14);
    }
}

// The offset of a sphere of radius r by x is the sphere of radius r + x: its point and
// derivatives are those of the sphere scaled by (r + x) / r about the centre.
TEST(UnitNormDers, OffsetOfASphereIsTheLargerSphere) {
    const frame f = tilted_frame();
    const double r = 2.0;
    srf_handle sphere = make_torus(f, 0.0, r, -kPi / 2, kPi / 2);
    const double uv[2] = {0.7, 0.3};
    double p[3], d1[6], d2[9];
    ASSERT_EQ(eval_srf(sphere.get(), uv, p, d1, d2, nullptr), 0);
    for (double x : {0.0, 0.5, -1.5}) {
        const double s = (r + x) / r;
        double op[3], od1[6], od2[9];
        ASSERT_EQ(eval_srf_w_norm_ders_step(sphere.get(), x, uv, op, od1, od2), K_OK);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(op[k], f.o[k] + s * (p[k] - f.o[k]), 1e-13) << x;
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(od1[k], s * d1[k], 1e-13) << x;
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(od2[k], s * d2[k], x == 0.0 ? 0.0 : 4e-6) << x;
    }
}

// offset_srf_pnt_ders follows N = Su x Sv, which points away from a cylinder's axis: the offset
// of radius R by x has radius R + x and Su scaled by (R + x) / R.
TEST(UnitNormDers, OffsetPointOfACylinder) {
    const frame f = identity_frame();
    const double R = 2.5;
    srf_handle cyl = make_cylinder(f, R, -1, 3);
    cyl->orient = -1; // the sense of the offset does not follow orient
    for (double u : {0.0, 1.0, 3.0}) {
        const double uv[2] = {u, 0.5};
        double p[3], d1[6], d2[9];
        ASSERT_EQ(eval_srf(cyl.get(), uv, p, d1, d2, nullptr), 0);
        const double x = 0.75;
        double op[3], od1[6];
        ASSERT_EQ(offset_srf_pnt_ders(p, d1, d2, x, op, od1), 0);
        const double want_p[3] = {(R + x) * std::cos(u), (R + x) * std::sin(u), 0.5};
        expect_vec_near(op, want_p, 1e-13, "point");
        const double want_su[3] = {-(R + x) * std::sin(u), (R + x) * std::cos(u), 0};
        expect_vec_near(od1, want_su, 1e-13, "Su");
        expect_vec_near(od1 + 3, d1 + 3, 1e-13, "Sv");
    }
    const double flat[6] = {1, 0, 0, 1e-6, 0, 0}, d2[9] = {};
    const double p0[3] = {0, 0, 0};
    double op[3];
    EXPECT_EQ(offset_srf_pnt_ders(p0, flat, d2, 1.0, op, nullptr), 1);
    const double huge[6] = {1e5, 0, 0, 0, 1e5, 0};
    EXPECT_EQ(offset_srf_pnt_ders(p0, huge, d2, 1.0, op, nullptr), -1);
}

// The second derivative along a tangent direction at a 3D point: along the circle of a
// cylinder it is the circle's curvature vector, -(cos u, sin u, 0) / R for a unit direction.
TEST(UnitNormDers, DirectionalSecondDerivativeAtAPoint) {
    const double R = 2.0;
    srf_handle cyl = make_cylinder(identity_frame(), R, -1, 3);
    const double u = 0.6;
    const double xyz[3] = {R * std::cos(u), R * std::sin(u), 1.0};
    const double along_circle[3] = {-std::sin(u), std::cos(u), 0.0};
    double out[3];
    ASSERT_EQ(srf_dir_der2nd_at_xyz(cyl.get(), xyz, along_circle, out), 0);
    const double want[3] = {-std::cos(u) / R, -std::sin(u) / R, 0.0};
    expect_vec_near(out, want, 1e-12, "along the circle");
    const double along_axis[3] = {0, 0, 3.0};
    ASSERT_EQ(srf_dir_der2nd_at_xyz(cyl.get(), xyz, along_axis, out), 0);
    const double zero[3] = {0, 0, 0};
    expect_vec_near(out, zero, 1e-12, "along the axis");
}

// ---- Singular lines ----

// The poles of a sphere (TORUS with radius1 0) as the singular-line search reports them, so that
// the singular form is reached: lines v = -pi/2 and v = pi/2 (direction 0).
int sphere_poles(const geom_record* srf, const double*, srf_sing_lines* out) {
    if (srf->geom_type != TORUS || srf->srf_prim_ptr->torus.radius1 != 0.0)
        return 0;
    out->count = 2;
    out->param[0] = -kPi / 2;
    out->param[1] = kPi / 2;
    out->tol[0] = out->tol[1] = 1e-6;
    out->dir[0] = out->dir[1] = 0;
    return 2;
}

struct bound_sing_lines {
    bound_sing_lines() { tal_bind(CALC_SING_NAME, reinterpret_cast<tal_func>(&sphere_poles)); }
    ~bound_sing_lines() { tal_bind(CALC_SING_NAME, tal_call_get_default()); }
};

// At a pole n = S / r has the derivatives Su / r = 0 and Sv / r = -+(cos u, sin u, 0) (north,
// south), which the limit form gives although Su vanishes there.
TEST(UnitNormDers, OnThePolesOfASphere) {
    const frame f = identity_frame();
    const double r = 2.0;
    srf_handle sphere = make_torus(f, 0.0, r, -kPi / 2, kPi / 2);
    bound_sing_lines bound;
    for (double u : {0.0, 1.0, 2.5}) {
        for (int pole : {-1, 1}) {
            const double uv[2] = {u, pole * kPi / 2};
            double direct[6], at[6];
            ASSERT_EQ(unit_norm_ders_on_sing(sphere.get(), uv, 1, direct), K_OK);
            ASSERT_EQ(srf_unit_norm_ders_at(sphere.get(), uv, at), K_OK);
            const double zero[3] = {0, 0, 0};
            const double nv[3] = {-pole * std::cos(u), -pole * std::sin(u), 0.0};
            expect_vec_near(direct, zero, 1e-12, "Nu");
            expect_vec_near(direct + 3, nv, 1e-12, "Nv");
            expect_vec_near(at, direct, 1e-15, "at Nu");
            expect_vec_near(at + 3, direct + 3, 1e-15, "at Nv");
        }
    }
    // The inward sphere turns the other way.
    sphere->orient = -1;
    const double uv[2] = {1.0, kPi / 2};
    double at[6];
    ASSERT_EQ(srf_unit_norm_ders_at(sphere.get(), uv, at), K_OK);
    EXPECT_NEAR(at[3], std::cos(1.0), 1e-12);
    EXPECT_NEAR(at[4], std::sin(1.0), 1e-12);
}

// The derivative of the normal along an edge is the chain of Nu, Nv with the edge's uv rates:
// against central differences of the edge's normal, on a cylinder and a sphere.
TEST(UnitNormDers, EdgeNormalDerivativeFollowsTheEdge) {
    topo_test::cylinder_solid cyl(2.0, 3.0);
    topo_test::sphere_solid sph(1.5);
    struct edge_case {
        const char* name;
        const edge_record* e;
        const geom_record* s;
    } cases[] = {{"cylinder top arc", cyl.top_arc[0], cyl.side[0]},
                 {"cylinder seam", cyl.seam0, cyl.side[0]},
                 {"sphere meridian", sph.meridian_pi, sph.half[0]}};
    for (const edge_case& c : cases)
        for (double t : {0.3, 0.55}) {
            double nd[3], n[3], a[3], b[3];
            ASSERT_EQ(eval_xyz_edge_on_geom_low(c.e, nullptr, c.s, t, nullptr, nullptr, nullptr,
                                                nullptr, n, nd),
                      K_OK)
                << c.name;
            const double h = 1e-6;
            ASSERT_EQ(eval_xyz_edge_on_geom_low(c.e, nullptr, c.s, t + h, nullptr, nullptr, nullptr,
                                                nullptr, a, nullptr),
                      K_OK);
            ASSERT_EQ(eval_xyz_edge_on_geom_low(c.e, nullptr, c.s, t - h, nullptr, nullptr, nullptr,
                                                nullptr, b, nullptr),
                      K_OK);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(nd[k], (a[k] - b[k]) / (2 * h), 1e-6) << c.name << " t " << t;
        }
}

// The foreign sphere keeps its own normal derivatives; the evaluation entry hands them on, and
// they agree with the turning of the evaluated normal, for both orientations.
TEST(UnitNormDers, ForeignSphereTakesItsOwnDerivatives) {
    bind_frgnsrf_store();
    const double center[3] = {1, 2, 3};
    const double axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    geom_record* srf = sphere(center, axes, 1.5);
    for (int orient : {1, -1}) {
        srf->orient = orient;
        for (const auto& at : {std::array<double, 2>{0.4, 0.3}, {3.0, -1.0}}) {
            double got[6], own[2][3], want[6];
            ASSERT_EQ(eval_srf_w_norm_ders(srf, at.data(), nullptr, nullptr, nullptr, nullptr, got),
                      K_OK);
            ASSERT_EQ(frgnsrf_norm_ders(srf, at.data(), own), K_OK);
            expect_vec_near(got, own[0], 0.0, "Nu as its own");
            expect_vec_near(got + 3, own[1], 0.0, "Nv as its own");
            normal_ders_by_differences(srf, at[0], at[1], 1e-6, want);
            expect_vec_near(got, want, 1e-7, "Nu");
            expect_vec_near(got + 3, want + 3, 1e-7, "Nv");
        }
    }
    free_geom_record(srf);
}

TEST(UnitNormDers, BadInputGetsAStatus) {
    srf_handle torus = make_torus(identity_frame(), 3.0, 1.0);
    const double uv[2] = {0.1, 0.2};
    const double nan_uv[2] = {std::nan(""), 0.2};
    double nd[6], nd2[9], p[3];
    EXPECT_EQ(eval_srf_w_norm_ders(nullptr, uv, nullptr, nullptr, nullptr, nullptr, nd),
              K_INVALID_INPUT);
    EXPECT_EQ(eval_srf_w_norm_ders(torus.get(), nan_uv, nullptr, nullptr, nullptr, nullptr, nd),
              K_INVALID_INPUT);
    EXPECT_EQ(srf_unit_norm_ders_at(torus.get(), nan_uv, nd), K_INVALID_INPUT);
    EXPECT_EQ(srf_unit_norm_ders_at(nullptr, uv, nd), K_INVALID_INPUT);
    EXPECT_EQ(unit_norm_ders2_num(torus.get(), uv, 1e-6, 1e-6, nullptr), K_COUNT_MISMATCH);
    EXPECT_EQ(unit_norm_ders2_num(torus.get(), uv, 0.0, 1e-6, nd2), K_INVALID_INPUT);
    EXPECT_EQ(eval_srf_w_norm_ders_step(torus.get(), std::nan(""), uv, p, nullptr, nullptr),
              K_INVALID_INPUT);
    EXPECT_EQ(unit_norm_ders_on_sing(torus.get(), uv, 2, nd), K_INVALID_INPUT);
    EXPECT_EQ(srf_dir_der2nd_at_xyz(torus.get(), nullptr, p, p), K_INVALID_INPUT);
}

} // namespace
