// The kernel's foreign surfaces: the sphere and the pipe around an edge against their closed
// forms, their unit-normal derivatives against differences of their own normals, the radius
// handling, and the kinds' allocation, copy and release with nothing bound by a host.
#include <geometry/edge_eval.h>
#include <geometry/frgnsrf.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <geometry/unit_norm_ders.h>
#include <intersect/sphere_frgnsrf.h>
#include <store/geom_alloc.h>
#include <store/part_accuracy.h>
#include <tessellation/srf_mesh_step.h>
#include <topology/edge_copy.h>

#include <kernel/status.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "geometry_test/edges.h"
#include "geometry_test/foreign.h"
#include "math_expect.h"

namespace {

namespace gt = geometry_test;
constexpr double PI = 3.14159265358979323846;
constexpr double H = 1e-5; // central-difference step

struct eval_out {
    double p[3], d1[2][3], d2[3][3], n[3];
};

eval_out eval_kind(const geom_record* srf, double u, double v) {
    const prim_frgn_srf& prim = srf->srf_prim_ptr->frgn_srf;
    eval_out o{};
    const double uv[2] = {u, v};
    prim.eval_fcn(prim.frgn_id, uv, o.p, o.d1, o.d2, o.n);
    return o;
}

// Central differences of the evaluator's own points (first derivatives) and first derivatives
// (second derivatives), tolerance scaled to the surface's size.
void expect_derivatives_match_differences(const geom_record* srf, double u, double v, double size,
                                          double tol2 = 1e-5) {
    const eval_out o = eval_kind(srf, u, v);
    const eval_out up = eval_kind(srf, u + H, v), um = eval_kind(srf, u - H, v);
    const eval_out vp = eval_kind(srf, u, v + H), vm = eval_kind(srf, u, v - H);
    double su[3], sv[3], suu[3], suv[3], svv[3];
    for (int k = 0; k < 3; ++k) {
        su[k] = (up.p[k] - um.p[k]) / (2 * H);
        sv[k] = (vp.p[k] - vm.p[k]) / (2 * H);
        suu[k] = (up.d1[0][k] - um.d1[0][k]) / (2 * H);
        suv[k] = (vp.d1[0][k] - vm.d1[0][k]) / (2 * H);
        svv[k] = (vp.d1[1][k] - vm.d1[1][k]) / (2 * H);
    }
    SCOPED_TRACE(::testing::Message() << "uv " << u << " " << v);
    EXPECT_VEC3_NEAR(o.d1[0], su, 1e-6 * size);
    EXPECT_VEC3_NEAR(o.d1[1], sv, 1e-6 * size);
    EXPECT_VEC3_NEAR(o.d2[0], suu, 1e-6 * size);
    EXPECT_VEC3_NEAR(o.d2[1], suv, 1e-6 * size);
    EXPECT_VEC3_NEAR(o.d2[2], svv, tol2 * size);
}

// (Nu, Nv) of frgnsrf_norm_ders against differences of the evaluator's normal times orient.
void expect_norm_ders_match_differences(const geom_record* srf, double u, double v) {
    double nder[2][3];
    const double uv[2] = {u, v};
    ASSERT_EQ(frgnsrf_norm_ders(srf, uv, nder), K_OK);
    const eval_out up = eval_kind(srf, u + H, v), um = eval_kind(srf, u - H, v);
    const eval_out vp = eval_kind(srf, u, v + H), vm = eval_kind(srf, u, v - H);
    double nu[3], nv[3];
    for (int k = 0; k < 3; ++k) {
        nu[k] = srf->orient * (up.n[k] - um.n[k]) / (2 * H);
        nv[k] = srf->orient * (vp.n[k] - vm.n[k]) / (2 * H);
    }
    SCOPED_TRACE(::testing::Message() << "uv " << u << " " << v);
    EXPECT_VEC3_NEAR(nder[0], nu, 1e-6);
    EXPECT_VEC3_NEAR(nder[1], nv, 1e-6);
}

// The surfaces whose outline was refreshed, in order. The outline service takes the surface, a uv
// box (null: the surface's own envelope), a transform (null: none) and the box to fill; a
// refresh asks for the surface's own outline over its envelope, untransformed, and the box
// written here lands in it.
std::vector<const geom_record*> g_refreshed;
int g_outline_misuses = 0;
constexpr double REFRESHED_BOX[2][3] = {{-1, -2, -3}, {4, 5, 6}};
int count_outline(geom_record* srf, const double* uv_box, const double (*transform)[3],
                  double box[2][3]) {
    g_refreshed.push_back(srf);
    if (srf == nullptr || uv_box != nullptr || transform != nullptr || box != srf->outline) {
        ++g_outline_misuses;
        return 0;
    }
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            box[i][k] = REFRESHED_BOX[i][k];
    return 1;
}

class FrgnsrfTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        gt::bind_frgnsrf_store();
        tal_bind("srf_mesh_step_generic", reinterpret_cast<tal_func>(&srf_mesh_step_generic));
        tal_bind("surface_outline", reinterpret_cast<tal_func>(&count_outline));
    }
};

// ---- Unit-normal derivatives ---------------------------------------------------------------

TEST_F(FrgnsrfTest, UnitNormDersOfPlaneCylinderAndDegeneratePoint) {
    const double plane1[6] = {2, 0, 0, 0, 3, 0}, zero2[9] = {};
    double nder[6] = {9, 9, 9, 9, 9, 9};
    unit_norm_ders(plane1, zero2, 1, nder);
    const double zero[6] = {};
    EXPECT_TRUE(qbtest::vec_near(nder, zero, 6, 1e-15));
    // Cylinder of radius 3 at angle u: n = (c, s, 0), so Nu = (-s, c, 0) and Nv = 0.
    const double u = 0.7, c = std::cos(u), s = std::sin(u), r = 3.0;
    const double d1[6] = {-r * s, r * c, 0, 0, 0, 1};
    const double d2[9] = {-r * c, -r * s, 0, 0, 0, 0, 0, 0, 0};
    unit_norm_ders(d1, d2, 1, nder);
    const double expect[6] = {-s, c, 0, 0, 0, 0};
    EXPECT_TRUE(qbtest::vec_near(nder, expect, 6, 1e-14));
    unit_norm_ders(d1, d2, -1, nder);
    const double flipped[6] = {s, -c, 0, 0, 0, 0};
    EXPECT_TRUE(qbtest::vec_near(nder, flipped, 6, 1e-14));
    const double parallel[6] = {1, 0, 0, 2, 0, 0};
    unit_norm_ders(parallel, d2, 1, nder);
    EXPECT_TRUE(qbtest::vec_near(nder, zero, 6, 0.0));
}

// ---- The sphere ----------------------------------------------------------------------------

// A sphere about (1, 2, 3) with axes turned 30 degrees about world Z.
struct sphere_fixture {
    double center[3] = {1, 2, 3};
    double axes[3][3];
    sphere_fixture() {
        const double c = std::cos(PI / 6), s = std::sin(PI / 6);
        const double a[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                axes[i][k] = a[i][k];
    }
};

TEST_F(FrgnsrfTest, SphereKnownPointsLieOnTheAxes) {
    sphere_fixture f;
    geom_record* srf = gt::sphere(f.center, f.axes, 2.0);
    struct row {
        double u, v;
        int axis;
        double sign;
    } rows[] = {
        {0, 0, 0, 1}, {PI / 2, 0, 1, 1}, {PI, 0, 0, -1}, {0, PI / 2, 2, 1}, {1.3, -PI / 2, 2, -1}};
    for (const row& r : rows) {
        const eval_out o = eval_kind(srf, r.u, r.v);
        double expect_p[3], expect_n[3];
        for (int k = 0; k < 3; ++k) {
            expect_n[k] = r.sign * f.axes[r.axis][k];
            expect_p[k] = f.center[k] + 2.0 * expect_n[k];
        }
        EXPECT_VEC3_NEAR(o.p, expect_p, 1e-14);
        EXPECT_VEC3_NEAR(o.n, expect_n, 1e-14);
    }
    free_geom_record(srf);
}

TEST_F(FrgnsrfTest, SpherePointsNormalsAndDerivatives) {
    sphere_fixture f;
    geom_record* srf = gt::sphere(f.center, f.axes, 2.0);
    const double uvs[][2] = {{0.3, 0.2}, {2.5, -1.1}, {-1.0, 1.4}, {4.0, 0.0}};
    for (const auto& uv : uvs) {
        const eval_out o = eval_kind(srf, uv[0], uv[1]);
        double radial[3];
        vsub3(o.p, f.center, radial);
        EXPECT_NEAR(vector_length(radial), 2.0, 1e-14);
        double n[3];
        scvec(0.5, radial, n);
        EXPECT_VEC3_NEAR(o.n, n, 1e-14); // outward
        double x[3];
        cross(o.d1[0], o.d1[1], x);
        EXPECT_GT(dot(x, o.n), 0.0); // along Su x Sv
        // Latitude: the height over the equator is r sin v.
        EXPECT_NEAR(dot(radial, f.axes[2]), 2.0 * std::sin(uv[1]), 1e-14);
        expect_derivatives_match_differences(srf, uv[0], uv[1], 2.0);
        expect_norm_ders_match_differences(srf, uv[0], uv[1]);
    }
    free_geom_record(srf);
}

TEST_F(FrgnsrfTest, SpherePoleHasUnitNormalAndNoUDerivative) {
    sphere_fixture f;
    geom_record* srf = gt::sphere(f.center, f.axes, 2.0);
    const eval_out o = eval_kind(srf, 0.8, PI / 2);
    EXPECT_NEAR(vector_length(o.n), 1.0, 1e-15);
    EXPECT_VEC3_NEAR(o.n, f.axes[2], 1e-15);
    EXPECT_LT(vector_length(o.d1[0]), 1e-15);
    free_geom_record(srf);
}

TEST_F(FrgnsrfTest, SphereOfZeroRadiusIsItsCentre) {
    sphere_fixture f;
    geom_record* srf = gt::sphere(f.center, f.axes, 2.0);
    zero_pipe_sphere_radius(srf, 0);
    const eval_out o = eval_kind(srf, 0.4, 0.3);
    EXPECT_VEC3_NEAR(o.p, f.center, 0.0);
    const double zero[3] = {0, 0, 0};
    EXPECT_VEC3_NEAR(o.d1[0], zero, 0.0);
    EXPECT_VEC3_NEAR(o.d2[2], zero, 0.0);
    EXPECT_NEAR(vector_length(o.n), 1.0, 1e-15);
    free_geom_record(srf);
}

TEST_F(FrgnsrfTest, SphereNormalDerivativesFollowOrientAndPlacement) {
    sphere_fixture f;
    geom_record* srf = gt::sphere(f.center, f.axes, 1.5);
    srf->orient = -1;
    expect_norm_ders_match_differences(srf, 0.9, 0.4);
    // Closed form at (0, 0): Nu = Y, Nv = Z, negated by the orient.
    double nder[2][3];
    const double uv[2] = {0, 0};
    ASSERT_EQ(frgnsrf_norm_ders(srf, uv, nder), K_OK);
    const double ny[3] = {-f.axes[1][0], -f.axes[1][1], -f.axes[1][2]};
    const double nz[3] = {0, 0, -1};
    EXPECT_VEC3_NEAR(nder[0], ny, 1e-15);
    EXPECT_VEC3_NEAR(nder[1], nz, 1e-15);
    // A placement turned a quarter about Z maps the derivatives with it.
    srf->orient = 1;
    srf_local_sys& sys = srf->srf_prim_ptr->frgn_srf.local_sys;
    sys[0][0] = 0, sys[0][1] = -1, sys[1][0] = 1, sys[1][1] = 0;
    ASSERT_EQ(frgnsrf_norm_ders(srf, uv, nder), K_OK);
    const double turned[3] = {-f.axes[1][1], f.axes[1][0], 0};
    EXPECT_VEC3_NEAR(nder[0], turned, 1e-15);
    free_geom_record(srf);
}

TEST_F(FrgnsrfTest, SphereThroughEvalSrfIsPlacedAndOriented) {
    // Unit axes, centre at the local origin; the placement turns a quarter about Z and moves by
    // (10, 0, 0); orient -1 turns the normal inwards.
    const double origin[3] = {0, 0, 0}, axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    geom_record* srf = gt::sphere(origin, axes, 2.0);
    srf->orient = -1;
    srf_local_sys& sys = srf->srf_prim_ptr->frgn_srf.local_sys;
    sys[0][0] = 0, sys[0][1] = -1, sys[1][0] = 1, sys[1][1] = 0, sys[3][0] = 10;
    const double uv[2] = {0.0, 0.0};
    double p[3], d1[6], d2[9], n[3];
    ASSERT_EQ(eval_srf(srf, uv, p, d1, d2, n), K_OK);
    const double expect_p[3] = {10, 2, 0}, expect_n[3] = {0, -1, 0};
    EXPECT_VEC3_NEAR(p, expect_p, 1e-14);
    EXPECT_VEC3_NEAR(n, expect_n, 1e-14);
    const double su[3] = {-2, 0, 0}, sv[3] = {0, 0, 2};
    EXPECT_VEC3_NEAR(d1, su, 1e-14);
    EXPECT_VEC3_NEAR(d1 + 3, sv, 1e-14);
    // The normal derivatives agree with differences of eval_srf's own normals.
    const double at[2] = {0.7, -0.4};
    double nder[2][3], np[3], nm[3], nu[3], nv[3];
    ASSERT_EQ(frgnsrf_norm_ders(srf, at, nder), K_OK);
    double a[2] = {at[0] + H, at[1]}, b[2] = {at[0] - H, at[1]};
    eval_srf(srf, a, nullptr, nullptr, nullptr, np);
    eval_srf(srf, b, nullptr, nullptr, nullptr, nm);
    for (int k = 0; k < 3; ++k)
        nu[k] = (np[k] - nm[k]) / (2 * H);
    a[0] = b[0] = at[0], a[1] = at[1] + H, b[1] = at[1] - H;
    eval_srf(srf, a, nullptr, nullptr, nullptr, np);
    eval_srf(srf, b, nullptr, nullptr, nullptr, nm);
    for (int k = 0; k < 3; ++k)
        nv[k] = (np[k] - nm[k]) / (2 * H);
    EXPECT_VEC3_NEAR(nder[0], nu, 1e-6);
    EXPECT_VEC3_NEAR(nder[1], nv, 1e-6);
    // At the pole the dispatcher keeps the evaluator's unit normal.
    const double pole[2] = {0.3, -PI / 2};
    ASSERT_EQ(eval_srf(srf, pole, p, d1, nullptr, n), K_OK);
    const double up[3] = {0, 0, 1};
    EXPECT_VEC3_NEAR(n, up, 1e-14);
    free_geom_record(srf);
}

// A sphere of radius 2 about the local origin placed in a frame: the normal and its derivatives
// keep the direction of Su x Sv times orient also when the frame is left-handed (the frame a
// mirror leaves), where the frame's image of the sphere's own outward normal points the other
// way. At uv (0, b), c = cos b, s = sin b, local point 2 (c, 0, s) and local outward normal
// n = (c, 0, s), Nu = (0, c, 0), Nv = (-s, 0, c); Su x Sv = 4 c n locally.
TEST_F(FrgnsrfTest, SphereNormalFollowsSuxSvInEitherHandedFrame) {
    const double origin[3] = {0, 0, 0}, axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double b = 0.5, c = std::cos(b), s = std::sin(b);
    struct row {
        const char* name;
        srf_local_sys sys;
        int32_t orient;
        double p[3], n[3], nu[3], nv[3];
    };
    // Mirror in z with a shift (0, 0, 5): point (2c, 0, 5 - 2s); Su = (0, 2c, 0),
    // Sv = (-2s, 0, -2c), Su x Sv = 4c (-c, 0, s): the mirrored outward normal (c, 0, -s)
    // reversed. Its derivatives, by hand from -(c cos u, c sin u, -s): Nu = (0, -c, 0),
    // Nv = (s, 0, c). A quarter turn about z (x -> y) with the same shift keeps the sphere's own
    // normal: (0, c, s), Nu = (-c, 0, 0), Nv = (0, -s, c).
    const row rows[] = {
        {"mirror in z",
         {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 5}},
         1,
         {2 * c, 0, 5 - 2 * s},
         {-c, 0, s},
         {0, -c, 0},
         {s, 0, c}},
        {"mirror in z, orient -1",
         {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 5}},
         -1,
         {2 * c, 0, 5 - 2 * s},
         {c, 0, -s},
         {0, c, 0},
         {-s, 0, -c}},
        {"quarter turn",
         {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 5}},
         1,
         {0, 2 * c, 5 + 2 * s},
         {0, c, s},
         {-c, 0, 0},
         {0, -s, c}},
        {"quarter turn, orient -1",
         {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 5}},
         -1,
         {0, 2 * c, 5 + 2 * s},
         {0, -c, -s},
         {c, 0, 0},
         {0, s, -c}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        geom_record* srf = gt::sphere(origin, axes, 2.0);
        srf->orient = r.orient;
        std::memcpy(srf->srf_prim_ptr->frgn_srf.local_sys, r.sys, sizeof r.sys);
        const double uv[2] = {0.0, b};
        double p[3], d1[6], n[3], nder[2][3];
        ASSERT_EQ(eval_srf(srf, uv, p, d1, nullptr, n), K_OK);
        EXPECT_VEC3_NEAR(p, r.p, 1e-14);
        EXPECT_VEC3_NEAR(n, r.n, 1e-14);
        double x[3];
        cross(d1, d1 + 3, x);
        EXPECT_GT(r.orient * dot(x, n), 0.0);
        ASSERT_EQ(frgnsrf_norm_ders(srf, uv, nder), K_OK);
        EXPECT_VEC3_NEAR(nder[0], r.nu, 1e-14);
        EXPECT_VEC3_NEAR(nder[1], r.nv, 1e-14);
        free_geom_record(srf);
    }
}

// ---- The pipe ------------------------------------------------------------------------------

// The pipe of radius r around the X axis from 0 to 4, made on the XY plane: a cylinder.
struct straight_pipe {
    geom_record* plane = gt::xy_plane();
    geom_record* srf;
    explicit straight_pipe(double r, int flip = 0) {
        const double a[2] = {0, 0}, b[2] = {4, 0};
        srf = gt::pipe(gt::uv_line_edge(plane, a, b, 5), plane, r, flip);
    }
    ~straight_pipe() {
        free_geom_record(srf);
        free_geom_record(plane);
    }
};

TEST_F(FrgnsrfTest, PipeAroundStraightEdgeIsCylinder) {
    straight_pipe f(1.5);
    const double uvs[][2] = {{0.0, 0.0}, {0.7, 0.25}, {2.0, 0.5}, {-2.5, 0.9}, {5.0, 1.0}};
    for (const auto& uv : uvs) {
        const double c = std::cos(uv[0]), s = std::sin(uv[0]);
        const eval_out o = eval_kind(f.srf, uv[0], uv[1]);
        // X = (4t, 0, 0), N = Z of the plane, T = X, B = N x T = Y: D = (0, s, c).
        const double p[3] = {4 * uv[1], 1.5 * s, 1.5 * c};
        const double n[3] = {0, -s, -c}; // towards the edge
        EXPECT_VEC3_NEAR(o.p, p, 1e-12);
        EXPECT_VEC3_NEAR(o.n, n, 1e-12);
        const double su[3] = {0, 1.5 * c, -1.5 * s}, sv[3] = {4, 0, 0};
        EXPECT_VEC3_NEAR(o.d1[0], su, 1e-12);
        EXPECT_VEC3_NEAR(o.d1[1], sv, 1e-12);
        const double suu[3] = {0, -1.5 * s, -1.5 * c}, zero[3] = {0, 0, 0};
        EXPECT_VEC3_NEAR(o.d2[0], suu, 1e-12);
        EXPECT_VEC3_NEAR(o.d2[1], zero, 1e-12);
        EXPECT_VEC3_NEAR(o.d2[2], zero, 1e-10);
    }
}

TEST_F(FrgnsrfTest, FlippedPipeTurnsTheOtherWayWithNormalOutwards) {
    straight_pipe f(1.5, 1);
    const double u = 0.6, c = std::cos(u), s = std::sin(u);
    const eval_out o = eval_kind(f.srf, u, 0.5);
    // B = -Y: D = (0, -s, c), and the normal is +D.
    const double p[3] = {2, -1.5 * s, 1.5 * c}, n[3] = {0, -s, c};
    EXPECT_VEC3_NEAR(o.p, p, 1e-12);
    EXPECT_VEC3_NEAR(o.n, n, 1e-12);
    double x[3];
    cross(o.d1[0], o.d1[1], x);
    EXPECT_GT(dot(x, o.n), 0.0);
}

// The pipe of radius r around the quarter circle of radius 3 at height 2 on the Z cylinder: a
// torus about Z with radii 3 and r.
struct arc_pipe {
    geom_record* cyl = gt::z_cylinder(3.0);
    geom_record* srf;
    explicit arc_pipe(double r, int flip = 0) {
        const double a[2] = {0, 2}, b[2] = {PI / 2, 2};
        srf = gt::pipe(gt::uv_line_edge(cyl, a, b, 7), cyl, r, flip);
    }
    ~arc_pipe() {
        free_geom_record(srf);
        free_geom_record(cyl);
    }
};

TEST_F(FrgnsrfTest, PipeAroundArcEdgeIsTorus) {
    arc_pipe f(0.5);
    const double uvs[][2] = {{0.0, 0.0}, {0.9, 0.3}, {2.2, 0.5}, {-1.2, 0.8}, {3.5, 1.0}};
    for (const auto& uv : uvs) {
        const eval_out o = eval_kind(f.srf, uv[0], uv[1]);
        const double rho = std::hypot(o.p[0], o.p[1]);
        EXPECT_NEAR((rho - 3.0) * (rho - 3.0) + (o.p[2] - 2.0) * (o.p[2] - 2.0), 0.25, 1e-12);
        // Moving back along the normal by r lands on the circle, at the edge's angle.
        double centre[3];
        lincom(1.0, o.p, 0.5, o.n, centre);
        const double angle = uv[1] * PI / 2;
        const double expect[3] = {3 * std::cos(angle), 3 * std::sin(angle), 2};
        EXPECT_VEC3_NEAR(centre, expect, 1e-12);
        EXPECT_NEAR(vector_length(o.n), 1.0, 1e-14);
        // u = 0 lies outside on the cylinder's normal: N outwards, so D = N there.
        if (uv[0] == 0.0)
            EXPECT_NEAR(rho, 3.5, 1e-12);
        // Svv is a one-sided quotient over 0.01 in t: its error is about 0.005 |Svvv|, with
        // |Svvv| near |C'|^3 / 3 = 35 here.
        expect_derivatives_match_differences(f.srf, uv[0], uv[1], 3.0, 0.1);
        expect_norm_ders_match_differences(f.srf, uv[0], uv[1]);
    }
}

TEST_F(FrgnsrfTest, PipeNormalDerivativesWithFlipAndOrient) {
    arc_pipe f(0.5, 1);
    f.srf->orient = -1;
    const double uvs[][2] = {{0.4, 0.2}, {2.0, 0.7}};
    for (const auto& uv : uvs)
        expect_norm_ders_match_differences(f.srf, uv[0], uv[1]);
}

TEST_F(FrgnsrfTest, PipeOfZeroRadiusIsItsEdgeWithTurningNormal) {
    arc_pipe f(0.5);
    zero_pipe_sphere_radius(f.srf, 0);
    const double t = 0.4, angle = t * PI / 2;
    const double edge_point[3] = {3 * std::cos(angle), 3 * std::sin(angle), 2};
    const double tangent[3] = {-std::sin(angle), std::cos(angle), 0};
    const double zero[3] = {0, 0, 0};
    double previous[3] = {0, 0, 0};
    for (double u : {0.0, 1.0, 2.0}) {
        const eval_out o = eval_kind(f.srf, u, t);
        EXPECT_VEC3_NEAR(o.p, edge_point, 1e-12);
        EXPECT_VEC3_NEAR(o.d1[0], zero, 0.0);
        EXPECT_NEAR(vector_length(o.n), 1.0, 1e-12);
        EXPECT_NEAR(dot(o.n, tangent), 0.0, 1e-12);
        EXPECT_GT(dist(o.n, previous), 0.5); // it turns with u
        copy_vector(o.n, previous);
    }
    // u = 0: the normal is -N, the cylinder's inward normal.
    const eval_out o = eval_kind(f.srf, 0.0, t);
    const double inward[3] = {-std::cos(angle), -std::sin(angle), 0};
    EXPECT_VEC3_NEAR(o.n, inward, 1e-12);
}

TEST_F(FrgnsrfTest, PipeEvaluatesItsCurrentEdge) {
    arc_pipe f(0.5);
    geom_record* plane = gt::xy_plane();
    const double a[2] = {0, 0}, b[2] = {4, 0};
    edge_record* other = gt::uv_line_edge(plane, a, b, 3);
    edge_pipe_data* data = gt::pipe_data_of(f.srf);
    EXPECT_EQ(pipe_frgnsrf_edge(f.srf), data->edge);
    data->cur_edge = other;
    data->geom = plane;
    EXPECT_EQ(pipe_frgnsrf_edge(f.srf), other);
    const eval_out o = eval_kind(f.srf, 0.0, 0.5);
    const double p[3] = {2, 0, 0.5};
    EXPECT_VEC3_NEAR(o.p, p, 1e-12);
    data->cur_edge = nullptr;
    data->geom = f.cyl;
    release_edge(other);
    free_geom_record(plane);
}

TEST_F(FrgnsrfTest, PipeOnEitherSideOfATwoSidedEdge) {
    // The circle of radius 2 where the Z cylinder meets the plane z = 0: side 0 on the cylinder,
    // side 1 on the plane. The pipe borrows it as its current edge and owns none.
    geom_test::plane_cylinder part;
    auto* data = static_cast<edge_pipe_data*>(getmem(sizeof(edge_pipe_data)));
    data->cur_edge = part.circle;
    data->geom = part.C;
    data->radius = data->eval_radius = 0.5;
    geom_record* srf = gt::foreign_surface(&eval_edge_pipe_srf, data);
    for (double t : {0.1, 0.45, 0.8}) {
        const eval_out o = eval_kind(srf, 1.1, t);
        const double rho = std::hypot(o.p[0], o.p[1]);
        EXPECT_NEAR((rho - 2.0) * (rho - 2.0) + o.p[2] * o.p[2], 0.25, 1e-12) << t;
    }
    // On the plane side the edge is the Hermite curve through nine points of the circle: the
    // pipe's points lie at the radius from it, across its tangent, and u = 0 is straight up (the
    // plane's normal).
    data->geom = part.P;
    for (double t : {0.1, 0.45, 0.8}) {
        double x[3], c1[3], c2[3], tan[3];
        ASSERT_EQ(eval_xyz_edge_on_geom(part.circle, part.P, t, x, c1, c2, tan), K_OK);
        for (double u : {0.0, 1.1, 4.0}) {
            const eval_out o = eval_kind(srf, u, t);
            double back[3];
            lincom(1.0, o.p, 0.5, o.n, back);
            EXPECT_VEC3_NEAR(back, x, 1e-12);
            EXPECT_NEAR(dot(o.n, tan), 0.0, 1e-12);
            if (u == 0.0)
                EXPECT_NEAR(o.p[2], 0.5, 1e-12);
        }
    }
    free_geom_record(srf);
}

TEST_F(FrgnsrfTest, KindTests) {
    straight_pipe p(1.0);
    sphere_fixture sf;
    geom_record* sph = gt::sphere(sf.center, sf.axes, 1.0);
    geom_record* other = gt::foreign_surface(nullptr, nullptr);
    struct row {
        const geom_record* srf;
        int pipe, sphere;
    } rows[] = {{p.srf, 1, 0}, {sph, 0, 1}, {p.plane, 0, 0}, {other, 0, 0}, {nullptr, 0, 0}};
    for (const row& r : rows) {
        EXPECT_EQ(is_edge_pipe_frgnsrf(r.srf), r.pipe);
        EXPECT_EQ(is_sphere_frgnsrf(r.srf), r.sphere);
        EXPECT_EQ(is_pipe_or_sphere_frgnsrf(r.srf), r.pipe | r.sphere);
    }
    EXPECT_EQ(pipe_frgnsrf_edge(sph), nullptr);
    EXPECT_EQ(pipe_frgnsrf_edge(nullptr), nullptr);
    free_geom_record(sph);
    free_geom_record(other);
}

// ---- Radius handling and distances ---------------------------------------------------------

TEST_F(FrgnsrfTest, RadiusSettersKeepTheSignedRadius) {
    straight_pipe p(-2.0);
    sphere_fixture sf;
    geom_record* sph = gt::sphere(sf.center, sf.axes, -3.0);
    struct row {
        void (*set)(geom_record*, int);
        double pipe_eval, sphere_eval;
    } rows[] = {{set_pipe_sphere_abs_radius, 2.0, 3.0},
                {zero_pipe_sphere_radius, 0.0, 0.0},
                {set_pipe_sphere_radius, -2.0, -3.0}};
    for (const row& r : rows) {
        r.set(p.srf, 1);
        r.set(sph, 0);
        EXPECT_EQ(gt::pipe_data_of(p.srf)->eval_radius, r.pipe_eval);
        EXPECT_EQ(gt::pipe_data_of(p.srf)->radius, -2.0);
        EXPECT_EQ(gt::sphere_data_of(sph)->eval_radius, r.sphere_eval);
        EXPECT_EQ(gt::sphere_data_of(sph)->radius, -3.0);
        r.set(p.plane, 1); // other surfaces are left alone
        r.set(nullptr, 1);
    }
    // Only the pipe asked for its outline to be refreshed, once per setter, over its own envelope
    // and into its own outline.
    const std::vector<const geom_record*> refreshed = {p.srf, p.srf, p.srf};
    EXPECT_EQ(g_refreshed, refreshed);
    EXPECT_EQ(g_outline_misuses, 0);
    EXPECT_EQ(p.srf->outline[0][2], -3.0);
    EXPECT_EQ(p.srf->outline[1][0], 4.0);
    free_geom_record(sph);
}

TEST_F(FrgnsrfTest, NegativeRadiusPipeLiesOnTheOtherSide) {
    straight_pipe p(-2.0);
    const eval_out o = eval_kind(p.srf, 0.0, 0.5);
    const double point[3] = {2, 0, -2}; // X + r D with D = N = Z
    EXPECT_VEC3_NEAR(o.p, point, 1e-12);
}

TEST_F(FrgnsrfTest, PointDistanceUsesTheSignedRadius) {
    // A pipe evaluated at radius 0 with signed radius 2: opposite angles at one edge point are
    // a diameter of the true pipe apart.
    straight_pipe p(2.0);
    zero_pipe_sphere_radius(p.srf, 0);
    const double a[2] = {0.3, 0.5}, b[2] = {0.3 + PI, 0.5};
    EXPECT_NEAR(pipe_sphere_pnt_dist_sqr(p.srf, a, b), 16.0, 1e-12);
    EXPECT_NEAR(pipe_sphere_pnt_dist_sqr(p.srf, a, a), 0.0, 1e-24);
    // Sphere of radius 2 about the origin, X and Y points: (3X - 3Y)^2 r^2 = 18 * 4.
    const double origin[3] = {0, 0, 0}, axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    geom_record* sph = gt::sphere(origin, axes, 2.0);
    const double x[2] = {0, 0}, y[2] = {PI / 2, 0};
    EXPECT_NEAR(pipe_sphere_pnt_dist_sqr(sph, x, y), 72.0, 1e-12);
    EXPECT_EQ(pipe_sphere_pnt_dist_sqr(p.plane, x, y), 0.0);
    free_geom_record(sph);
}

TEST_F(FrgnsrfTest, NormDersRefuseOtherSurfaces) {
    straight_pipe p(1.0);
    double nder[2][3];
    const double uv[2] = {0, 0};
    EXPECT_EQ(frgnsrf_norm_ders(p.plane, uv, nder), K_NOT_APPLICABLE);
    EXPECT_EQ(frgnsrf_norm_ders(nullptr, uv, nder), K_INVALID_INPUT);
    EXPECT_EQ(frgnsrf_norm_ders(p.srf, uv, nullptr), K_INVALID_INPUT);
}

// ---- Allocation, copy and release ----------------------------------------------------------

TEST_F(FrgnsrfTest, NewPrimitiveHasNoKindYet) {
    srf_prim* prim = alloc_surf_prim(FRGNSRF);
    ASSERT_NE(prim, nullptr);
    EXPECT_EQ(prim->frgn_srf.frgn_id, 0);
    EXPECT_EQ(prim->frgn_srf.eval_fcn, nullptr);
    EXPECT_EQ(release_frgnsrf_prim(prim), 1);
    EXPECT_EQ(release_frgnsrf_prim(nullptr), 0);
    EXPECT_EQ(copy_frgnsrf_prim(nullptr), nullptr);
}

TEST_F(FrgnsrfTest, CopiedPipeOwnsANewEdge) {
    arc_pipe f(0.5);
    edge_pipe_data* data = gt::pipe_data_of(f.srf);
    data->cur_edge = data->edge;
    data->uv_ends = static_cast<double*>(getmem(8 * sizeof(double)));
    data->uv_ends[3] = 7.0;
    srf_prim* copy = copy_frgnsrf_prim(f.srf->srf_prim_ptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, f.srf->srf_prim_ptr);
    const auto* cd = reinterpret_cast<const edge_pipe_data*>(copy->frgn_srf.frgn_id);
    ASSERT_NE(cd, data);
    EXPECT_EQ(copy->frgn_srf.eval_fcn, &eval_edge_pipe_srf);
    ASSERT_NE(cd->edge, nullptr);
    EXPECT_NE(cd->edge, data->edge);
    EXPECT_EQ(cd->cur_edge, cd->edge);
    EXPECT_EQ(cd->edge->crv_id, -1);
    EXPECT_EQ(cd->edge->feat_id, -1);
    EXPECT_NE(cd->edge->crv_pnt_arr, data->edge->crv_pnt_arr);
    EXPECT_EQ(xar_count(&cd->edge->crv_pnt_arr), 7);
    EXPECT_EQ(cd->edge->crv_pnt_arr[6][0], PI / 2);
    EXPECT_EQ(cd->edge->crv_hdr_geom_ptr[0], f.cyl);
    EXPECT_EQ(cd->geom, f.cyl);
    EXPECT_EQ(cd->radius, 0.5);
    ASSERT_NE(cd->uv_ends, data->uv_ends);
    EXPECT_EQ(cd->uv_ends[3], 7.0);
    // The copy evaluates as the source does, and outlives it.
    geom_record* twin = gt::foreign_surface(nullptr, nullptr);
    release_surface(FRGNSRF, twin->srf_prim_ptr);
    twin->srf_prim_ptr = copy;
    const eval_out a = eval_kind(f.srf, 0.7, 0.3), b = eval_kind(twin, 0.7, 0.3);
    EXPECT_VEC3_NEAR(a.p, b.p, 0.0);
    free_geom_record(twin);
}

TEST_F(FrgnsrfTest, ReleasedPipeWithoutEdgeFreesItsData) {
    auto* data = static_cast<edge_pipe_data*>(getmem(sizeof(edge_pipe_data)));
    data->radius = 1.0;
    geom_record* srf = gt::foreign_surface(&eval_edge_pipe_srf, data);
    srf_prim* copy = copy_frgnsrf_prim(srf->srf_prim_ptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(reinterpret_cast<edge_pipe_data*>(copy->frgn_srf.frgn_id)->edge, nullptr);
    EXPECT_EQ(release_frgnsrf_prim(copy), 1);
    // The pipe has nothing to evaluate: its outputs stay as they were.
    double point[3] = {5, 5, 5};
    const double uv[2] = {0, 0}, untouched[3] = {5, 5, 5};
    eval_edge_pipe_srf(srf->srf_prim_ptr->frgn_srf.frgn_id, uv, point, nullptr, nullptr, nullptr);
    EXPECT_VEC3_NEAR(point, untouched, 0.0);
    // Nor has a pipe whose surface is not one of its edge's (reported), nor one whose edge has a
    // single point, at any radius.
    geom_record* plane = gt::xy_plane();
    geom_record* elsewhere = gt::xy_plane();
    const double a[2] = {0, 0};
    data->cur_edge = gt::uv_line_edge(plane, a, a, 2);
    data->geom = elsewhere;
    for (double r : {1.0, 0.0}) {
        data->eval_radius = r;
        eval_edge_pipe_srf(srf->srf_prim_ptr->frgn_srf.frgn_id, uv, point, nullptr, nullptr,
                           nullptr);
        EXPECT_VEC3_NEAR(point, untouched, 0.0);
    }
    data->geom = plane;
    xar_resize(&data->cur_edge->crv_pnt_arr, 1);
    for (double r : {1.0, 0.0}) {
        data->eval_radius = r;
        eval_edge_pipe_srf(srf->srf_prim_ptr->frgn_srf.frgn_id, uv, point, nullptr, nullptr,
                           nullptr);
        EXPECT_VEC3_NEAR(point, untouched, 0.0);
    }
    release_edge(data->cur_edge);
    data->cur_edge = nullptr;
    free_geom_record(plane);
    free_geom_record(elsewhere);
    free_geom_record(srf);
}

TEST_F(FrgnsrfTest, StoreCopiesAndReleasesSpheresThroughTheKinds) {
    sphere_fixture sf;
    geom_record* sph = gt::sphere(sf.center, sf.axes, 2.0);
    geom_record* twin = alloc_geom();
    ASSERT_EQ(copy_geom_data(sph, twin), K_OK);
    ASSERT_EQ(twin->geom_type, FRGNSRF);
    EXPECT_NE(twin->srf_prim_ptr->frgn_srf.frgn_id, sph->srf_prim_ptr->frgn_srf.frgn_id);
    zero_pipe_sphere_radius(sph, 0);
    EXPECT_EQ(gt::sphere_data_of(twin)->eval_radius, 2.0); // its data is its own
    const eval_out o = eval_kind(twin, 0.0, 0.0);
    const double p[3] = {1 + 2 * sf.axes[0][0], 2 + 2 * sf.axes[0][1], 3};
    EXPECT_VEC3_NEAR(o.p, p, 1e-14);
    free_geom_record(twin);
    free_geom_record(sph);
}

// ---- Dispatchers with no host kind bound ---------------------------------------------------

TEST_F(FrgnsrfTest, DispatchersOfTheKernelKinds) {
    straight_pipe p(2.0);
    sphere_fixture sf;
    geom_record* sph = gt::sphere(sf.center, sf.axes, -3.0);
    geom_record* other = gt::foreign_surface(nullptr, nullptr);
    EXPECT_EQ(frgnsrf_max_grid(p.srf, 30), 30);
    struct row {
        const geom_record* srf;
        int answer;
        int32_t flags[2];
        double periods[2];
    } rows[] = {{p.srf, 1, {1, 0}, {6.283185307179586, 0}},
                {sph, 1, {1, 1}, {6.283185307179586, 6.283185307179586}},
                {other, 0, {0, 0}, {0, 0}}};
    for (const row& r : rows) {
        int32_t flags[2] = {7, 7};
        double periods[2] = {7, 7};
        EXPECT_EQ(frgnsrf_periodicity(r.srf, flags, periods), r.answer);
        EXPECT_EQ(flags[0], r.flags[0]);
        EXPECT_EQ(flags[1], r.flags[1]);
        EXPECT_EQ(periods[0], r.periods[0]);
        EXPECT_EQ(periods[1], r.periods[1]);
    }
    const double lo[2] = {0, 0}, hi[2] = {1, 1};
    double box[2][3] = {};
    EXPECT_EQ(frgnsrf_outline(p.srf, lo, hi, box, 0), K_NOT_IMPLEMENTED);
    EXPECT_EQ(frgnsrf_uv_far_out(p.srf, lo, 0.5), 0);
    int32_t flags[2] = {5, 5};
    double limits[4] = {1, 2, 3, 4};
    EXPECT_EQ(frgnsrf_limits_of_move(p.srf, lo, limits, flags), 0);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[1], 0);
    EXPECT_EQ(limits[2], 3.0);
    int32_t nu = -5, nv = -5;
    frgnsrf_num_params(p.srf, &nu, &nv);
    EXPECT_EQ(nu, -5);
    // Mesh steps of the kernel kinds: the angle step of the radius; 1/(n - 1) along 5 points.
    double steps[2] = {0, 0};
    ASSERT_EQ(frgnsrf_kernel_mesh_steps(p.srf, 0, 0, steps), K_OK);
    EXPECT_EQ(steps[0], get_arc_angle_step(2.0));
    EXPECT_EQ(steps[1], 0.25);
    ASSERT_EQ(frgnsrf_kernel_mesh_steps(sph, 0, 0, steps), K_OK);
    EXPECT_EQ(steps[0], get_arc_angle_step(3.0));
    EXPECT_EQ(steps[1], get_arc_angle_step(3.0));
    EXPECT_EQ(frgnsrf_kernel_mesh_steps(other, 0, 0, steps), K_INVALID_INPUT);
    // Any kind the host does not step goes to the generic steps: around the pipe a circle of
    // radius 2, along it a straight line of speed 4 stepping half the part size.
    ASSERT_EQ(frgnsrf_mesh_step(p.srf, 0.02, steps), 0);
    EXPECT_NEAR(steps[0], 2.0 * std::acos(0.99), 1e-9);
    EXPECT_NEAR(steps[1], 0.5 * get_part_size() / 4.0, 1e-9);
    free_geom_record(sph);
    free_geom_record(other);
}

} // namespace
