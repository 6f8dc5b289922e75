// The numeric intersection record of a surface pair: three pairs whose intersection curves are
// known in closed form (a tilted plane through a cylinder's axis cuts an ellipse, two crossing
// cylinders, a sphere and a torus about one axis meet in circles) evaluated along those curves
// for closeness, point, curve direction and its parameter form; the box of interest, the
// singular bands, the cached singular data, the tangential threshold with its fixes and the
// second-order solver's contract, the reset by the store, and bad input.
#include <intersect/nint_fcn.h>

#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <store/feat_create.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <topology/srf_sing_find.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "geometry_test/analytic.h"
#include "store_test/feature_part.h"

namespace {

namespace gt = geometry_test;
constexpr double PI = 3.14159265358979323846;

// A feature's id context whose compatibility fixes a test sets; the record and the registry
// names the tests bind are put back afterwards.
struct NintFcn : store_test::feature_part_test {
    nint_fcn saved{};
    tal_func saved_sel = nullptr, saved_k3 = nullptr, saved_reset = nullptr;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(feature_part_test::SetUp());
        saved = *get_nint_fcn();
        saved_sel = tal_call(NINT_SRV_TANGENT_DIR_SEL);
        saved_k3 = tal_call(NINT_SRV_TANGENT_DIR_K3);
        saved_reset = tal_call("nint_fcn_reset");
        nint_fcn_reset();
        nint_special_clear();
    }
    void TearDown() override {
        tal_bind(NINT_SRV_TANGENT_DIR_SEL, saved_sel);
        tal_bind(NINT_SRV_TANGENT_DIR_K3, saved_k3);
        tal_bind("nint_fcn_reset", saved_reset);
        *get_nint_fcn() = saved;
        nint_special_clear();
        feature_part_test::TearDown();
    }
};

struct curve_sample {
    double uv[4];   // both surfaces' parameters of the point
    double pnt[3];  // the point
    double tan[3];  // a tangent of the curve (any length, either sense)
    double dpar[4]; // d(u1, v1, u2, v2)/dt along that same tangent (d pnt/dt = tan)
    double n1[3];   // unit normals of the two surfaces there
    double n2[3];
};

// Evaluates the pair at a point of its intersection curve and checks: the point, closeness
// (type 1), the direction (unit, along the tangent, with the sense of n1 x n2) and its
// parameter form (the tangent's parameter derivatives scaled to unit 3D speed).
void expect_on_curve(const curve_sample& c, double tol) {
    double pnt[3], dir[3], pd[4];
    ASSERT_EQ(nint_fcn_eval(c.uv, pd, nullptr, nullptr, pnt, dir, NINT_EVAL_DIR), 0);
    for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(pnt[j], c.pnt[j], tol) << j;
    EXPECT_EQ(nint_fcn_eval(c.uv, nullptr, nullptr, nullptr, nullptr, nullptr, NINT_EVAL_NEAR_EPS),
              1);
    double n[3];
    cross(c.n1, c.n2, n);
    const double speed = vector_length(c.tan);
    const double sense = dot(n, c.tan) > 0 ? 1.0 : -1.0;
    for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(dir[j], sense * c.tan[j] / speed, tol) << j;
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(pd[i], sense * c.dpar[i] / speed, tol) << i;
    // The record's frame: both points, unit normals.
    const nint_fcn* rec = get_nint_fcn();
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(rec->pnt2[j], c.pnt[j], tol);
        EXPECT_NEAR(rec->norm1[j], c.n1[j], tol);
        EXPECT_NEAR(rec->norm2[j], c.n2[j], tol);
    }
}

// A plane through the x axis tilted by a about it, and the cylinder x^2 + y^2 = r^2 along z:
// the ellipse (r cos t, r sin t, r sin t tan a).
TEST_F(NintFcn, PlaneThroughCylinderFollowsTheEllipse) {
    const double a = 0.6, r = 1.5, ca = std::cos(a), sa = std::sin(a);
    const gt::frame pf = {{1, 0, 0}, {0, ca, sa}, {0, -sa, ca}, {0, 0, 0}};
    gt::srf_handle pl = gt::make_plane(pf, -3, -3, 3, 3);
    gt::srf_handle cyl = gt::make_cylinder(gt::identity_frame(), r, -3, 3);
    ASSERT_EQ(set_nint_fcn_std(pl.get(), cyl.get(), 1e-9), 0);
    for (double t : {0.0, 0.4, 1.3, 2.5, 3.9, 5.5}) {
        SCOPED_TRACE(t);
        const double c = std::cos(t), s = std::sin(t);
        curve_sample k = {{r * c, r * s / ca, t, r * s * sa / ca},
                          {r * c, r * s, r * s * sa / ca},
                          {-r * s, r * c, r * c * sa / ca},
                          {-r * s, r * c / ca, 1.0, r * c * sa / ca},
                          {0, -sa, ca},
                          {c, s, 0}};
        expect_on_curve(k, 1e-12);
    }
    // Off the ellipse: the cylinder's point lifted by 0.01 is not on the plane.
    const double off[4] = {r, 0.01 / ca, 0.0, 0.0};
    EXPECT_EQ(nint_fcn_eval(off, nullptr, nullptr, nullptr, nullptr, nullptr, NINT_EVAL_DIR), 0);
    EXPECT_EQ(nint_fcn_eval(off, nullptr, nullptr, nullptr, nullptr, nullptr, NINT_EVAL_NEAR_EPS),
              0);
}

// x^2 + y^2 = 4 (along z) and y^2 + z^2 = 1 (along x): (sqrt(4 - cos^2 s), cos s, sin s).
TEST_F(NintFcn, CrossingCylindersFollowTheirSpaceCurve) {
    const double R = 2.0, r = 1.0;
    gt::srf_handle a = gt::make_cylinder(gt::identity_frame(), R, -3, 3);
    const gt::frame bf = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}};
    gt::srf_handle b = gt::make_cylinder(bf, r, -3, 3);
    ASSERT_EQ(set_nint_fcn_std(a.get(), b.get(), 1e-9), 0);
    for (double s : {0.3, 1.0, 2.2, 3.0, 4.4, 6.0}) {
        SCOPED_TRACE(s);
        const double y = std::cos(s), z = std::sin(s), x = std::sqrt(R * R - y * y);
        const double dx = y * z / x, dy = -z, dz = y;
        // Cylinder a: u = atan2(y, x), v = z; cylinder b: u = s, v = x.
        const double ua = std::atan2(y, x);
        const double dua = (x * dy - y * dx) / (x * x + y * y);
        curve_sample k = {{ua, z, s, x},      {x, y, z},         {dx, dy, dz},
                          {dua, dz, 1.0, dx}, {x / R, y / R, 0}, {0, y / r, z / r}};
        expect_on_curve(k, 1e-11);
    }
}

// A sphere of radius 3 (a torus without a hole) and a torus (3, 1) about one tilted axis meet
// in two circles of radius 17/6 at heights +-sqrt(9 - (17/6)^2).
TEST_F(NintFcn, SphereAndTorusMeetInCircles) {
    const gt::frame f = gt::tilted_frame();
    const double R = 3.0, a = 3.0, r = 1.0;
    gt::srf_handle sph = gt::make_torus(f, 0.0, R, -PI / 2, PI / 2);
    gt::srf_handle tor = gt::make_torus(f, a, r);
    ASSERT_EQ(set_nint_fcn_std(sph.get(), tor.get(), 1e-9), 0);
    const double rho = (R * R - r * r + a * a) / (2 * a);
    for (double sign : {1.0, -1.0})
        for (double phi : {0.2, 1.7, 3.3, 5.0}) {
            SCOPED_TRACE(phi);
            const double z = sign * std::sqrt(R * R - rho * rho);
            const double c = std::cos(phi), s = std::sin(phi);
            const double vs = std::asin(z / R), vt = std::atan2(z / r, (rho - a) / r);
            curve_sample k{};
            const double uv[4] = {phi, vs, phi, vt};
            std::memcpy(k.uv, uv, sizeof uv);
            f.point(rho * c, rho * s, z, k.pnt);
            f.vector(-rho * s, rho * c, 0, k.tan);
            const double dp[4] = {1, 0, 1, 0};
            std::memcpy(k.dpar, dp, sizeof dp);
            f.vector(rho * c / R, rho * s / R, z / R, k.n1);
            f.vector((rho - a) / r * c, (rho - a) / r * s, z / r, k.n2);
            expect_on_curve(k, 1e-11);
        }
}

// The box of interest is both outlines joined and widened by 100 part sizes; a collapsed
// outline is recomputed first, except for reference geometry.
TEST_F(NintFcn, BoxJoinsBothOutlinesWidenedByHundredPartSizes) {
    gt::srf_handle cyl = gt::make_cylinder(gt::identity_frame(), 2.0, -1, 4);
    gt::srf_handle pl = gt::make_plane(gt::identity_frame(), 1, -5, 7, 2);
    // Both outlines are still empty: both are recomputed from the uv envelopes.
    ASSERT_EQ(set_nint_fcn(cyl.get(), pl.get(), 1e-6, 0.5, 3, 1, 1), 0);
    const double m = 100.0 * get_part_size();
    const double lo[3] = {-2, -5, -1}, hi[3] = {7, 2, 4};
    const nint_fcn* rec = get_nint_fcn();
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(rec->box_min[j], lo[j] - m, 1e-9 * m) << j;
        EXPECT_NEAR(rec->box_max[j], hi[j] + m, 1e-9 * m) << j;
    }
    EXPECT_EQ(rec->eps, 1e-6);
    EXPECT_EQ(rec->step_factor, 0.5);
    EXPECT_EQ(rec->cntr_mode, 3);
    EXPECT_EQ(rec->proj_mode, 1);
    EXPECT_EQ(rec->relax_tangency, 1);
    // The standard form: 1.0, 6, 0, 0.
    ASSERT_EQ(set_nint_fcn_std(cyl.get(), pl.get(), 2e-6), 0);
    EXPECT_EQ(rec->step_factor, 1.0);
    EXPECT_EQ(rec->cntr_mode, 6);
    EXPECT_EQ(rec->proj_mode, 0);
    EXPECT_EQ(rec->relax_tangency, 0);

    // Reference geometry keeps its (empty) outline: recomputed, x and y would reach 20.
    gt::srf_handle ref = gt::make_plane(gt::identity_frame(), 10, 10, 20, 20);
    ref->boundary_type = BOUNDARY_REF_GEOM;
    ASSERT_EQ(set_nint_fcn_std(cyl.get(), ref.get(), 1e-6), 0);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(ref->outline[1][j], 0.0);
    EXPECT_NEAR(rec->box_min[0], -2 - m, 1e-9 * m);
    EXPECT_NEAR(rec->box_max[0], 2 + m, 1e-9 * m);
    EXPECT_NEAR(rec->box_max[1], 2 + m, 1e-9 * m);

    // A point 101 part sizes beyond the plane's outline leaves the box: -1 for every type that
    // evaluates, while the distance tests (1 and -1) evaluate nothing.
    ASSERT_EQ(set_nint_fcn_std(cyl.get(), pl.get(), 1e-6), 0);
    const double far[4] = {0, 0, 7 + 101 * get_part_size(), 0};
    for (int type : {0, 2, 3, 4, 5, 7}) {
        double pd[4] = {1, 1, 1, 1}, dir[3];
        EXPECT_EQ(nint_fcn_eval(far, pd, nullptr, nullptr, nullptr, dir, type), -1) << type;
    }
    EXPECT_EQ(nint_fcn_eval(far, nullptr, nullptr, nullptr, nullptr, nullptr, 1), 0);
    EXPECT_EQ(nint_fcn_eval(far, nullptr, nullptr, nullptr, nullptr, nullptr, -1), 0);
    const double near[4] = {0, 0, 7 + 99 * get_part_size(), 0};
    EXPECT_EQ(nint_fcn_eval(near, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0);
}

// Type 4 turns parameter steps into 3D lengths: unchanged on a plane, times the radius in u on a
// cylinder.
TEST_F(NintFcn, ScaleTypeMultipliesByDerivativeLengths) {
    gt::srf_handle pl = gt::make_plane(gt::tilted_frame());
    gt::srf_handle cyl = gt::make_cylinder(gt::identity_frame(), 2.5, -1, 1);
    ASSERT_EQ(set_nint_fcn_std(pl.get(), cyl.get(), 1e-6), 0);
    const double uv[4] = {0.3, -0.2, 1.1, 0.4};
    double pd[4] = {0.25, -3.0, 0.5, 7.0};
    ASSERT_EQ(nint_fcn_eval(uv, pd, nullptr, nullptr, nullptr, nullptr, NINT_EVAL_SCALE), 0);
    EXPECT_NEAR(pd[0], 0.25, 1e-15);
    EXPECT_NEAR(pd[1], -3.0, 1e-15);
    EXPECT_NEAR(pd[2], 1.25, 1e-14);
    EXPECT_NEAR(pd[3], 7.0, 1e-15);
}

// Two planes whose normals make 0.001 radians take the tangential method (sine below 0.0014),
// at 0.002 radians the cross product; with fix 2175 two analytic surfaces stay transversal.
TEST_F(NintFcn, NearlyParallelNormalsTakeTheTangentialMethod) {
    struct row {
        double angle;
        bool fix2175;
        int want; // K_FAILED: the tangential method, unbound here
    };
    const row rows[] = {
        {0.001, false, K_FAILED}, {0.002, false, 0}, {0.001, true, 0}, {0.0, true, K_FAILED}};
    tal_bind(NINT_SRV_TANGENT_DIR_K3, tal_call_get_default());
    for (const row& rw : rows) {
        SCOPED_TRACE(rw.angle);
        fix(2175, rw.fix2175);
        const double c = std::cos(rw.angle), s = std::sin(rw.angle);
        gt::srf_handle p1 = gt::make_plane(gt::identity_frame());
        const gt::frame f2 = {{1, 0, 0}, {0, c, s}, {0, -s, c}, {0, 0, 0}};
        gt::srf_handle p2 = gt::make_plane(f2);
        ASSERT_EQ(set_nint_fcn_std(p1.get(), p2.get(), 1e-6), 0);
        nint_special_clear();
        const double uv[4] = {0.5, 0, 0.5, 0};
        double dir[3] = {0, 0, 0}, pd[4];
        EXPECT_EQ(nint_fcn_eval(uv, pd, nullptr, nullptr, nullptr, dir, NINT_EVAL_DIR), rw.want);
        if (rw.want == 0) {
            // The planes share the x axis: the curve runs along +x (n1 x n2 = (s, 0, 0)).
            EXPECT_NEAR(dir[0], 1.0, 1e-12);
            EXPECT_NEAR(pd[0], 1.0, 1e-12);
            EXPECT_NEAR(pd[2], 1.0, 1e-12);
            EXPECT_NEAR(pd[1], 0.0, 1e-12);
            EXPECT_NEAR(pd[3], 0.0, 1e-12);
            EXPECT_EQ(nint_special_code(), 0);
        } else {
            EXPECT_EQ(nint_special_code(), NINT_SPECIAL_TANGENT);
        }
    }
}

// A stand-in of the second-order solver with a known answer: the parameter derivatives
// (1, 2, 0, 0) (or all zero), its flag raised on request; the kinds asked are recorded.
struct fake_solver {
    static inline double e[4] = {1, 2, 0, 0};
    static inline int flag = 0;
    static inline int first_answer = 0;
    static inline std::vector<int> kinds;
    static int k3(const geom_record*, const geom_record*, const double*, double* out, int* f) {
        std::memcpy(out, e, sizeof e);
        *f = flag;
        return 0;
    }
    static int sel(const geom_record*, const geom_record*, const double*, double* out, int kind) {
        kinds.push_back(kind);
        if (kinds.size() == 1 && first_answer != 0)
            return first_answer;
        std::memcpy(out, e, sizeof e);
        return 0;
    }
};

// The tangential results: the direction e1 Su + e2 Sv made unit (153), 134 for type 5 when the
// solver raises its flag, 3 without a usable direction; the special-point words 1 and 303.
TEST_F(NintFcn, TangentialDirectionFromTheSecondOrderSolver) {
    tal_bind(NINT_SRV_TANGENT_DIR_K3, reinterpret_cast<tal_func>(&fake_solver::k3));
    tal_bind(NINT_SRV_TANGENT_DIR_SEL, reinterpret_cast<tal_func>(&fake_solver::sel));
    // Two planes touching along their whole extent (same plane): tangential.
    gt::srf_handle p1 = gt::make_plane(gt::identity_frame());
    gt::srf_handle p2 = gt::make_plane(gt::identity_frame());
    ASSERT_EQ(set_nint_fcn_std(p1.get(), p2.get(), 1e-6), 0);
    const double uv[4] = {0.1, 0.2, 0.1, 0.2};
    const double inv5 = 1.0 / std::sqrt(5.0);
    struct row {
        int type, flag;
        bool fix2099;
        double e0, e1;
        int want, special;
    };
    const row rows[] = {
        {NINT_EVAL_DIR, 0, false, 1, 2, NINT_TANGENT_CONTACT, NINT_SPECIAL_TANGENT},
        {NINT_EVAL_DIR, 1, false, 1, 2, NINT_TANGENT_CONTACT, NINT_SPECIAL_TANGENT},
        {NINT_EVAL_DIR, 1, true, 1, 2, NINT_TANGENT_CONTACT, NINT_SPECIAL_TANGENT_FLAG},
        {NINT_EVAL_DIR_ISOLATED, 1, true, 1, 2, NINT_ISOLATED_TANGENT, NINT_SPECIAL_TANGENT},
        {NINT_EVAL_DIR_ISOLATED, 0, false, 1, 2, NINT_TANGENT_CONTACT, NINT_SPECIAL_TANGENT},
        {NINT_EVAL_DIR, 0, false, 0, 0, NINT_NO_DIRECTION, NINT_SPECIAL_TANGENT},
    };
    for (const row& rw : rows) {
        SCOPED_TRACE(rw.type * 10 + rw.flag);
        fix(2099, rw.fix2099);
        fake_solver::flag = rw.flag;
        fake_solver::e[0] = rw.e0;
        fake_solver::e[1] = rw.e1;
        nint_special_clear();
        double dir[3] = {}, pd[4] = {};
        EXPECT_EQ(nint_fcn_eval(uv, pd, nullptr, nullptr, nullptr, dir, rw.type), rw.want);
        EXPECT_EQ(nint_special_code(), rw.special);
        if (rw.want != NINT_NO_DIRECTION) {
            EXPECT_NEAR(dir[0], inv5, 1e-14);
            EXPECT_NEAR(dir[1], 2 * inv5, 1e-14);
            EXPECT_NEAR(pd[0], inv5, 1e-14);
            EXPECT_NEAR(pd[1], 2 * inv5, 1e-14);
        }
    }
    // Types 2 and 3 ask the selector with kinds 1 and 2; its answer 2 sends it on to kind 3.
    fake_solver::e[0] = 1;
    fake_solver::e[1] = 2;
    for (int type : {2, 3}) {
        fake_solver::kinds.clear();
        fake_solver::first_answer = 2;
        double dir[3];
        EXPECT_EQ(nint_fcn_eval(uv, nullptr, nullptr, nullptr, nullptr, dir, type),
                  NINT_TANGENT_CONTACT);
        EXPECT_EQ(fake_solver::kinds, (std::vector<int>{type - 1, 3}));
        // Any other failure is handed back as it stands.
        fake_solver::kinds.clear();
        fake_solver::first_answer = 57;
        EXPECT_EQ(nint_fcn_eval(uv, nullptr, nullptr, nullptr, nullptr, dir, type), 57);
        EXPECT_EQ(fake_solver::kinds, (std::vector<int>{type - 1}));
        // Nothing wanted: no solver, 0.
        fake_solver::kinds.clear();
        EXPECT_EQ(nint_fcn_eval(uv, nullptr, nullptr, nullptr, nullptr, nullptr, type), 0);
        EXPECT_TRUE(fake_solver::kinds.empty());
    }
    fake_solver::first_answer = 0;
}

// A cone's apex is a singular line (v = 0, along which Su vanishes); its band marks u as
// degenerate near v = 0 only. A surface that stays in its slot keeps the singular data read
// for it; a new surface in the other slot gets its own.
TEST_F(NintFcn, SingularBandsAreReadOncePerSlot) {
    gt::srf_handle cone = gt::make_cone(gt::identity_frame(), 0.5, 0, 2);
    gt::srf_handle cyl = gt::make_cylinder(gt::identity_frame(), 1.0, -1, 1);
    gt::srf_handle pl = gt::make_plane(gt::identity_frame());
    ASSERT_EQ(set_nint_fcn_std(cone.get(), cyl.get(), 1e-6), 0);
    nint_fcn* rec = get_nint_fcn();
    ASSERT_EQ(rec->n_sing[0], 1);
    EXPECT_EQ(rec->n_sing[1], 0);
    EXPECT_EQ(rec->sing_dir[0][0], 0);
    const double lo = rec->sing_band[0][0][0], hi = rec->sing_band[0][0][1];
    EXPECT_LT(lo, 0.0);
    EXPECT_GT(hi, 0.0);
    EXPECT_NEAR(lo, -hi, 1e-15);
    // The band is three tenths of the line's half-width on either side.
    double params[SRF_SING_FIND_MAX], widths[SRF_SING_FIND_MAX];
    int32_t dirs[SRF_SING_FIND_MAX];
    ASSERT_EQ(all_srf_sing_lines(cone.get(), params, dirs, widths), 1);
    EXPECT_EQ(params[0], 0.0);
    EXPECT_NEAR(hi, 0.3 * widths[0], 1e-15);
    const double at_apex[2] = {1.0, 0.0}, away[2] = {1.0, 1.0};
    EXPECT_EQ(nint_param_degenerate(rec, 0, 0, at_apex), 1);
    EXPECT_EQ(nint_param_degenerate(rec, 0, 1, at_apex), 0);
    EXPECT_EQ(nint_param_degenerate(rec, 0, 0, away), 0);
    EXPECT_EQ(nint_param_degenerate(rec, 1, 0, at_apex), 0);
    // The band is open.
    const double on_edge[2] = {1.0, hi};
    EXPECT_EQ(nint_param_degenerate(rec, 0, 0, on_edge), 0);

    // Marker values show which slot is read again.
    rec->n_sing[0] = 3;
    rec->n_sing[1] = 2;
    ASSERT_EQ(set_nint_fcn_std(cone.get(), pl.get(), 1e-6), 0);
    EXPECT_EQ(rec->n_sing[0], 3);
    EXPECT_EQ(rec->n_sing[1], 0);
    // The cone in the second slot is read there.
    ASSERT_EQ(set_nint_fcn_std(cone.get(), cone.get(), 1e-6), 0);
    EXPECT_EQ(rec->n_sing[0], 3);
    EXPECT_EQ(rec->n_sing[1], 1);
    EXPECT_EQ(rec->sing_band[1][0][1], hi);
}

// The reset empties the surface slots and two option words; the next set-up reads the
// singular lines again. The store resets the record when it releases a feature's geometry.
TEST_F(NintFcn, ResetForgetsTheSurfacesAndTheStoreCallsIt) {
    gt::srf_handle cone = gt::make_cone(gt::identity_frame(), 0.5, 0, 2);
    gt::srf_handle pl = gt::make_plane(gt::identity_frame());
    ASSERT_EQ(set_nint_fcn(cone.get(), pl.get(), 1e-6, 2.0, 4, 5, 1), 0);
    nint_fcn* rec = get_nint_fcn();
    nint_fcn_reset();
    EXPECT_EQ(rec->srf1, nullptr);
    EXPECT_EQ(rec->srf2, nullptr);
    EXPECT_EQ(rec->proj_mode, 0);
    EXPECT_EQ(rec->relax_tangency, 0);
    EXPECT_EQ(rec->eps, 1e-6);
    EXPECT_EQ(rec->cntr_mode, 4);
    rec->n_sing[0] = 3;
    ASSERT_EQ(set_nint_fcn_std(cone.get(), pl.get(), 1e-6), 0);
    EXPECT_EQ(rec->n_sing[0], 1);

    tal_bind("nint_fcn_reset", reinterpret_cast<tal_func>(&nint_fcn_reset));
    ASSERT_EQ(release_feat_geom_list(part, feat->idtab_ptr), 0);
    EXPECT_EQ(rec->srf1, nullptr);
    EXPECT_EQ(rec->srf2, nullptr);
}

// Bad input gets a status: no surfaces, parameters that are not finite, a null quadruple; the
// direction setter copies, and refuses a null vector.
TEST_F(NintFcn, BadInputGetsAStatus) {
    const double uv[4] = {0, 0, 0, 0};
    double dir[3], pd[4];
    EXPECT_EQ(nint_fcn_eval(uv, pd, nullptr, nullptr, nullptr, dir, NINT_EVAL_DIR), -1);
    gt::srf_handle pl = gt::make_plane(gt::identity_frame());
    ASSERT_EQ(set_nint_fcn_std(pl.get(), nullptr, 1e-6), 0);
    EXPECT_EQ(nint_fcn_eval(uv, pd, nullptr, nullptr, nullptr, dir, NINT_EVAL_DIR), -1);
    gt::srf_handle cyl = gt::make_cylinder(gt::identity_frame(), 1.0, -1, 1);
    ASSERT_EQ(set_nint_fcn_std(pl.get(), cyl.get(), 1e-6), 0);
    for (int i = 0; i < 4; ++i)
        for (double bad : {NAN, INFINITY}) {
            double x[4] = {0.5, 0, 0, 0};
            x[i] = bad;
            EXPECT_EQ(nint_fcn_eval(x, pd, nullptr, nullptr, nullptr, dir, NINT_EVAL_DIR), -1);
            EXPECT_EQ(nint_fcn_eval(x, pd, nullptr, nullptr, nullptr, dir, NINT_EVAL_SCALE), -1);
        }
    EXPECT_EQ(nint_fcn_eval(nullptr, pd, nullptr, nullptr, nullptr, dir, NINT_EVAL_DIR), -1);
    const double v[3] = {0, 0.6, 0.8};
    EXPECT_EQ(nint_set_dir(v), 0);
    EXPECT_EQ(get_nint_fcn()->dir[2], 0.8);
    EXPECT_EQ(nint_set_dir(nullptr), K_FAILED);
    EXPECT_EQ(get_nint_fcn()->dir[1], 0.6);
    const double w[3] = {1, 0, 0};
    nint_set_tangent_dir(w);
    EXPECT_EQ(get_nint_fcn()->dir[0], 1.0);
}

} // namespace
