// The direction of the intersection of two surfaces from their derivatives: crossing branches of
// two cylinders that touch, the double branch of a cylinder on a plane or in a cylinder, no branch
// for a sphere on a plane, N1 x N2 across a transversal cut, bad input; then the touching-point
// equations and the pair's direction wrappers reaching it by name.
#include <intersect/nint_tangent_dir.h>

#include <intersect/nint_cn_eqs.h>
#include <intersect/nint_fcn.h>

#include <kernel/status.h>
#include <qb/newton.h>
#include <qb/registry.h>
#include <store/part_accuracy.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "geometry_test/touching_pairs.h"
#include "store_test/id_context.h"

namespace {

namespace gt = geometry_test;

struct tdir_part_size_scope {
    double old;
    explicit tdir_part_size_scope(double size) : old(get_cur_part_size()) {
        set_cur_part_size(size);
    }
    ~tdir_part_size_scope() { set_cur_part_size(old); }
};

struct tdir_bind_scope {
    const char* name;
    tal_func before;
    tdir_bind_scope(const char* n, tal_func fn) : name(n), before(tal_call(n)) { tal_bind(n, fn); }
    ~tdir_bind_scope() { tal_bind(name, before); }
};

// The uv direction e maps to the same 3D direction on both surfaces, of unit length on surface 1,
// and that direction is along `want`.
void tdir_expect_along(const gt::touching_eval& ev, const double e[4], const double want[3]) {
    double d1[3], d2[3];
    gt::uv_dir_to_3d(ev.der1, e, 0, d1);
    gt::uv_dir_to_3d(ev.der1, e, 1, d2);
    EXPECT_NEAR(std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]), 1.0, 1e-9);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(d1[i], d2[i], 1e-9) << "coordinate " << i;
    EXPECT_NEAR(gt::abs_cos(d1, want), 1.0, 1e-12);
}

const gt::frame tdir_placements[] = {gt::identity_frame(), gt::tilted_frame()};

TEST(SolveTangentDir, CrossingCylindersGiveBothBranches) {
    const struct {
        double r1, r2; // x / z = +-sqrt(r2 / r1)
    } rows[] = {{1.5, 1.5}, {1.0, 4.0}, {3.0, 0.5}};
    for (const auto& pl : tdir_placements)
        for (const auto& r : rows) {
            SCOPED_TRACE(r.r1 * 100 + r.r2);
            const gt::touching_pair t = gt::crossing_cylinders(pl, r.r1, r.r2);
            const gt::touching_eval ev = gt::evaluate_touching(t);
            double e1[4], e2[4], e3[4];
            int32_t st2 = 5;
            ASSERT_EQ(solve_tangent_dir(1, ev.der1, ev.der2, ev.normals, e1, &st2), 0);
            EXPECT_EQ(st2, 0);
            ASSERT_EQ(solve_tangent_dir(2, ev.der1, ev.der2, ev.normals, e2, &st2), 0);
            EXPECT_EQ(st2, 0);
            // Kinds 1 and 2 are the two branches, in either order.
            double d1[3], d2[3];
            gt::uv_dir_to_3d(ev.der1, e1, 0, d1);
            gt::uv_dir_to_3d(ev.der1, e2, 0, d2);
            const bool order = gt::abs_cos(d1, t.dirs[0]) > gt::abs_cos(d1, t.dirs[1]);
            tdir_expect_along(ev, e1, t.dirs[order ? 0 : 1]);
            tdir_expect_along(ev, e2, t.dirs[order ? 1 : 0]);
            // Kind 3 is one of them, unflagged.
            st2 = 5;
            ASSERT_EQ(solve_tangent_dir(3, ev.der1, ev.der2, ev.normals, e3, &st2), 0);
            EXPECT_EQ(st2, 0);
            double d3[3];
            gt::uv_dir_to_3d(ev.der1, e3, 0, d3);
            EXPECT_NEAR(std::fmax(gt::abs_cos(d3, t.dirs[0]), gt::abs_cos(d3, t.dirs[1])), 1.0,
                        1e-12);
            // Without a second status word the answer is the same.
            double e4[4];
            ASSERT_EQ(solve_tangent_dir(3, ev.der1, ev.der2, ev.normals, e4, nullptr), 0);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(e4[i], e3[i]);
        }
}

TEST(SolveTangentDir, ContactAlongALineIsOneDoubleBranchForEveryKind) {
    for (const auto& pl : tdir_placements) {
        const struct {
            const char* what;
            gt::touching_pair t;
        } rows[] = {
            {"cylinder on plane at 0", gt::cylinder_on_plane(pl, 0.8, 0.0)},
            {"cylinder on plane at 1.7", gt::cylinder_on_plane(pl, 2.5, 1.7)},
            {"cylinder in cylinder", gt::cylinder_in_cylinder(pl, 1.0, 3.0)},
        };
        for (const auto& r : rows) {
            SCOPED_TRACE(r.what);
            const gt::touching_eval ev = gt::evaluate_touching(r.t);
            for (int kind = 1; kind <= 3; ++kind) {
                SCOPED_TRACE(kind);
                double e[4];
                int32_t st2 = 5;
                ASSERT_EQ(solve_tangent_dir(kind, ev.der1, ev.der2, ev.normals, e, &st2), 0);
                EXPECT_EQ(st2, 0);
                tdir_expect_along(ev, e, r.t.dirs[0]);
            }
        }
    }
}

// A sphere on a plane or on a cylinder meets it in the point alone: kinds 1 and 2 fail, kind 3
// gives a flagged direction in the tangent plane, the cylinder's axis where the sphere sits on
// one (the surfaces part slowest along it).
TEST(SolveTangentDir, AnIsolatedContactHasNoBranchButAFlaggedDirection) {
    for (const auto& pl : tdir_placements) {
        const struct {
            const char* what;
            gt::touching_pair t;
        } rows[] = {
            {"sphere 0.5 on plane", gt::sphere_on_plane(pl, 0.5)},
            {"sphere 2 on plane", gt::sphere_on_plane(pl, 2.0)},
            {"sphere 1 on cylinder 3", gt::sphere_on_cylinder(pl, 1.0, 3.0)},
            {"sphere 4 on cylinder 0.5", gt::sphere_on_cylinder(pl, 4.0, 0.5)},
        };
        for (const auto& r : rows) {
            SCOPED_TRACE(r.what);
            const gt::touching_eval ev = gt::evaluate_touching(r.t);
            for (int kind = 1; kind <= 2; ++kind) {
                double e[4] = {7, 7, 7, 7};
                int32_t st2 = 5;
                EXPECT_EQ(solve_tangent_dir(kind, ev.der1, ev.der2, ev.normals, e, &st2), K_FAILED);
                EXPECT_EQ(e[0], 7.0); // nothing written
            }
            double e[4];
            int32_t st2 = 0;
            ASSERT_EQ(solve_tangent_dir(3, ev.der1, ev.der2, ev.normals, e, &st2), 0);
            EXPECT_EQ(st2, SOLVE_TANGENT_ISOLATED);
            double d[3];
            gt::uv_dir_to_3d(ev.der1, e, 0, d);
            EXPECT_NEAR(gt::abs_cos(d, ev.normals), 0.0, 1e-12);
            if (r.t.n_dirs > 0)
                tdir_expect_along(ev, e, r.t.dirs[0]);
            else
                tdir_expect_along(ev, e, d);
        }
    }
}

// A plane through the sphere's lowest point, turned by a: tangential below the limit cosine, a
// contact point below the contact sine. The circle's tangent N1 x N2 is the answer of kind 3, and
// kinds 1 and 2 send the caller there, or fail at a contact, where kind 3 flags its answer;
// across a right-angled cut of a cylinder, N1 x N2 with its sign.
TEST(SolveTangentDir, TransversalPointsGiveTheCrossProductOfTheNormals) {
    const struct {
        const char* what;
        gt::touching_pair t;
        int want12;  // answer of kinds 1 and 2
        int32_t st2; // second status of kind 3
    } rows[] = {
        {"tilt 0.3", gt::sphere_cut_by_tilted_plane(gt::tilted_frame(), 1.0, 0.3), 2, 0},
        {"tilt 0.01", gt::sphere_cut_by_tilted_plane(gt::tilted_frame(), 1.0, 0.01), 2, 0},
        {"tilt 0.0005", gt::sphere_cut_by_tilted_plane(gt::tilted_frame(), 1.0, 0.0005), K_FAILED,
         SOLVE_TANGENT_ISOLATED},
        {"tilt 1e-7", gt::sphere_cut_by_tilted_plane(gt::identity_frame(), 2.0, 1e-7), K_FAILED,
         SOLVE_TANGENT_ISOLATED},
        {"plane across cylinder", gt::plane_across_cylinder(gt::identity_frame(), 1.2), 2, 0},
        {"plane across cylinder, placed", gt::plane_across_cylinder(gt::tilted_frame(), 0.7), 2, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const gt::touching_eval ev = gt::evaluate_touching(r.t);
        double e[4];
        EXPECT_EQ(solve_tangent_dir(1, ev.der1, ev.der2, ev.normals, e, nullptr), r.want12);
        EXPECT_EQ(solve_tangent_dir(2, ev.der1, ev.der2, ev.normals, e, nullptr), r.want12);
        int32_t st2 = 5;
        ASSERT_EQ(solve_tangent_dir(3, ev.der1, ev.der2, ev.normals, e, &st2), 0);
        EXPECT_EQ(st2, r.st2);
        tdir_expect_along(ev, e, r.t.dirs[0]);
        // Oriented along N1 x N2 (surface 1 first).
        double d[3], x[3];
        const double *n1 = ev.normals, *n2 = ev.normals + 3;
        x[0] = n1[1] * n2[2] - n1[2] * n2[1];
        x[1] = n1[2] * n2[0] - n1[0] * n2[2];
        x[2] = n1[0] * n2[1] - n1[1] * n2[0];
        gt::uv_dir_to_3d(ev.der1, e, 0, d);
        EXPECT_GT(d[0] * x[0] + d[1] * x[1] + d[2] * x[2], 0.0);
    }
}

// Swapping the surfaces swaps the uv halves and turns N1 x N2 round.
TEST(SolveTangentDir, SwappedSurfacesSwapTheHalves) {
    const gt::touching_pair t = gt::plane_across_cylinder(gt::identity_frame(), 1.2);
    const gt::touching_eval ev = gt::evaluate_touching(t);
    double der1[12], der2[18], normals[6];
    for (int i = 0; i < 6; ++i) {
        der1[i] = ev.der1[6 + i];
        der1[6 + i] = ev.der1[i];
        normals[i] = ev.normals[(i + 3) % 6];
    }
    for (int i = 0; i < 9; ++i) {
        der2[i] = ev.der2[9 + i];
        der2[9 + i] = ev.der2[i];
    }
    double e[4], f[4];
    ASSERT_EQ(solve_tangent_dir(3, ev.der1, ev.der2, ev.normals, e, nullptr), 0);
    ASSERT_EQ(solve_tangent_dir(3, der1, der2, normals, f, nullptr), 0);
    EXPECT_NEAR(f[0], -e[2], 1e-12);
    EXPECT_NEAR(f[1], -e[3], 1e-12);
    EXPECT_NEAR(f[2], -e[0], 1e-12);
    EXPECT_NEAR(f[3], -e[1], 1e-12);
    // The plane's line is the y axis: (0, 1, 0) = -(N_cyl x N_plane).
    EXPECT_NEAR(e[1], 1.0, 1e-12);
}

TEST(SolveTangentDir, BadAndDegenerateInputGetAStatus) {
    const gt::touching_pair t = gt::crossing_cylinders(gt::identity_frame(), 1.0, 1.0);
    const gt::touching_eval ev = gt::evaluate_touching(t);
    double e[4];
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(solve_tangent_dir(0, ev.der1, ev.der2, ev.normals, e, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(solve_tangent_dir(4, ev.der1, ev.der2, ev.normals, e, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(solve_tangent_dir(3, nullptr, ev.der2, ev.normals, e, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(solve_tangent_dir(3, ev.der1, nullptr, ev.normals, e, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(solve_tangent_dir(3, ev.der1, ev.der2, nullptr, e, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(solve_tangent_dir(3, ev.der1, ev.der2, ev.normals, nullptr, nullptr),
              K_INVALID_INPUT);
    // A value that is not finite anywhere in the three inputs.
    for (int which = 0; which < 3; ++which) {
        const int n = which == 0 ? 12 : which == 1 ? 18 : 6;
        for (int i = 0; i < n; ++i)
            for (double bad : {nan, inf}) {
                gt::touching_eval b = ev;
                double* arr = which == 0 ? b.der1 : which == 1 ? b.der2 : b.normals;
                arr[i] = bad;
                int32_t st2 = 5;
                EXPECT_EQ(solve_tangent_dir(3, b.der1, b.der2, b.normals, e, &st2), K_INVALID_INPUT)
                    << which << " " << i;
                EXPECT_EQ(st2, 0);
            }
    }
    // Degenerate derivatives: a vanishing or a parallel derivative on either surface, a zero
    // normal, and values so large that their products overflow.
    const struct {
        const char* what;
        int index;    // into der1, or 100 + index into normals
        double value; // all three coordinates set to it, or scaled: see below
        bool parallel;
    } rows[] = {{"S1u zero", 0, 0.0, false},     {"S2v zero", 9, 0.0, false},
                {"S1v along S1u", 3, 0.0, true}, {"S2u along S2v", 6, 0.0, true},
                {"N1 zero", 100, 0.0, false},    {"N2 zero", 103, 0.0, false},
                {"S1u huge", 0, 1e300, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        gt::touching_eval b = ev;
        double* v = r.index >= 100 ? b.normals + (r.index - 100) : b.der1 + r.index;
        for (int i = 0; i < 3; ++i) {
            if (r.parallel) {
                const double* other =
                    r.index % 6 == 3 ? b.der1 + r.index - 3 : b.der1 + r.index + 3;
                v[i] = 2.0 * other[i];
            } else if (r.value != 0.0) {
                v[i] *= r.value;
            } else {
                v[i] = 0.0;
            }
        }
        EXPECT_EQ(solve_tangent_dir(3, b.der1, b.der2, b.normals, e, nullptr), K_DEGENERATE);
    }
}

// Two surfaces that agree to second order at a contact carry no direction; where their normals
// still make an angle the first-order direction holds.
TEST(SolveTangentDir, SurfacesAgreeingToSecondOrderGiveNoDirection) {
    const gt::touching_pair t = gt::crossing_cylinders(gt::tilted_frame(), 1.0, 1.0);
    gt::touching_eval ev = gt::evaluate_touching(t);
    // The first cylinder against itself, and a plane against itself.
    for (int i = 0; i < 6; ++i)
        ev.der1[6 + i] = ev.der1[i];
    for (int i = 0; i < 9; ++i)
        ev.der2[9 + i] = ev.der2[i];
    for (int i = 0; i < 3; ++i)
        ev.normals[3 + i] = -ev.normals[i]; // facing each other: the same surface
    double e[4];
    for (int kind = 1; kind <= 3; ++kind)
        EXPECT_EQ(solve_tangent_dir(kind, ev.der1, ev.der2, ev.normals, e, nullptr), K_DEGENERATE);
    for (int i = 0; i < 18; ++i)
        ev.der2[i] = 0.0;
    for (int kind = 1; kind <= 3; ++kind)
        EXPECT_EQ(solve_tangent_dir(kind, ev.der1, ev.der2, ev.normals, e, nullptr), K_DEGENERATE);
}

// ---- Reached by name --------------------------------------------------------------------------

TEST(SolveTangentDirByName, PairWrappersGiveTheBranchesAndTheIsolatedFlag) {
    tdir_part_size_scope ps(20.0);
    tdir_bind_scope bind(NINT_SOLVE_TANGENT_DIR_NAME,
                         reinterpret_cast<tal_func>(&solve_tangent_dir));
    const gt::touching_pair t = gt::crossing_cylinders(gt::tilted_frame(), 1.0, 4.0);
    const gt::touching_eval ev = gt::evaluate_touching(t);
    double e[4];
    int32_t flag = 7;
    ASSERT_EQ(srf_srf_tangent_dir(t.srf1.get(), t.srf2.get(), t.uv4, e, 3, &flag), 0);
    EXPECT_EQ(flag, 0);
    double d[3];
    gt::uv_dir_to_3d(ev.der1, e, 0, d);
    EXPECT_NEAR(std::fmax(gt::abs_cos(d, t.dirs[0]), gt::abs_cos(d, t.dirs[1])), 1.0, 1e-12);
    ASSERT_EQ(tangent_pnt_dir(t.srf1.get(), t.srf2.get(), t.uv4, e), 0);
    gt::uv_dir_to_3d(ev.der1, e, 0, d);
    EXPECT_NEAR(std::fmax(gt::abs_cos(d, t.dirs[0]), gt::abs_cos(d, t.dirs[1])), 1.0, 1e-12);
    // Kinds 1 and 2 give the two branches.
    double b1[4], b2[4], d1[3], d2[3];
    ASSERT_EQ(srf_srf_tangent_dir(t.srf1.get(), t.srf2.get(), t.uv4, b1, 1, &flag), 0);
    ASSERT_EQ(srf_srf_tangent_dir(t.srf1.get(), t.srf2.get(), t.uv4, b2, 2, &flag), 0);
    gt::uv_dir_to_3d(ev.der1, b1, 0, d1);
    gt::uv_dir_to_3d(ev.der1, b2, 0, d2);
    EXPECT_NEAR(gt::abs_cos(d1, t.dirs[0]) * gt::abs_cos(d2, t.dirs[1]) +
                    gt::abs_cos(d1, t.dirs[1]) * gt::abs_cos(d2, t.dirs[0]),
                1.0 + gt::abs_cos(t.dirs[0], t.dirs[1]) * gt::abs_cos(t.dirs[0], t.dirs[1]), 1e-9);
    // The double branch of a cylinder on a plane raises no flag.
    const gt::touching_pair c = gt::cylinder_on_plane(gt::tilted_frame(), 0.8, 0.3);
    ASSERT_EQ(srf_srf_tangent_dir(c.srf1.get(), c.srf2.get(), c.uv4, e, 3, &flag), 0);
    EXPECT_EQ(flag, 0);
    tdir_expect_along(gt::evaluate_touching(c), e, c.dirs[0]);
    // A sphere on a cylinder: the cylinder's axis, flagged; no branch of kind 1.
    const gt::touching_pair s = gt::sphere_on_cylinder(gt::tilted_frame(), 1.0, 2.0);
    ASSERT_EQ(srf_srf_tangent_dir(s.srf1.get(), s.srf2.get(), s.uv4, e, 3, &flag), 0);
    EXPECT_EQ(flag, 1);
    tdir_expect_along(gt::evaluate_touching(s), e, s.dirs[0]);
    ASSERT_EQ(tangent_pnt_dir(s.srf1.get(), s.srf2.get(), s.uv4, e), 0);
    tdir_expect_along(gt::evaluate_touching(s), e, s.dirs[0]);
    EXPECT_EQ(srf_srf_tangent_dir(s.srf1.get(), s.srf2.get(), s.uv4, e, 1, &flag), K_FAILED);
    EXPECT_EQ(flag, 0);
    // A plane on itself: no direction, tangent_pnt_dir answers 3 with a zero vector.
    const gt::touching_pair same = gt::cylinder_on_plane(gt::identity_frame(), 1.0, 0.0);
    const double uv4[4] = {0.2, 0.3, 0.2, 0.3};
    EXPECT_EQ(srf_srf_tangent_dir(same.srf1.get(), same.srf1.get(), uv4, e, 3, &flag),
              K_DEGENERATE);
    EXPECT_EQ(tangent_pnt_dir(same.srf1.get(), same.srf1.get(), uv4, e), NINT_EQS_NO_DIR);
    for (double v : e)
        EXPECT_EQ(v, 0.0);
}

// The touching-point equations with the solver's direction reach an isolated contact: a sphere
// on a plane, from starts beside it, ends at the contact point.
TEST(SolveTangentDirByName, TangentPointEquationsReachAnIsolatedContact) {
    tdir_part_size_scope ps(20.0);
    store_test::fixes_off_scope fixes({});
    tdir_bind_scope bind(NINT_SOLVE_TANGENT_DIR_NAME,
                         reinterpret_cast<tal_func>(&solve_tangent_dir));
    const gt::touching_pair t = gt::sphere_on_plane(gt::identity_frame(), 1.5);
    nint_fcn rec{};
    rec.srf1 = t.srf1.get(); // the plane
    rec.srf2 = t.srf2.get(); // the sphere, lowest at (u, v) = (0, 0)
    const struct {
        int fixed;
        double x0[4];
    } rows[] = {
        {-1, {0.0, 0.05, 0.1, 0.0}},
        {0, {0.0, -0.1, -0.2, 0.0}},
        {-1, {0.0, 0.01, 0.02, 0.0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.x0[1]);
        tp_ctx ctx{};
        ctx.rec = &rec;
        ctx.fixed_param = row.fixed;
        double x[4];
        int it = 0;
        ASSERT_EQ(newton_mn(4, 4, row.x0, &ctx, tangent_pnt_eqs, &it, x), 0);
        double q1[3], q2[3];
        ASSERT_EQ(eval_srf(t.srf1.get(), x, q1, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(eval_srf(t.srf2.get(), x + 2, q2, nullptr, nullptr, nullptr), 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(q1[i], 0.0, 1e-8);
            EXPECT_NEAR(q2[i], 0.0, 1e-8);
        }
        EXPECT_LE(it, TP_MAX_ITERATIONS + 1);
    }
}

// The touching-point equations with the solver's direction (fix 1493 on): from starts off the
// contact line of a cylinder on a plane they end on it, where the fourth condition puts them.
TEST(SolveTangentDirByName, TangentPointEquationsEndOnTheContactLine) {
    tdir_part_size_scope ps(20.0);
    store_test::fixes_off_scope fixes({}); // every fix on: the solver gives the direction
    tdir_bind_scope bind(NINT_SOLVE_TANGENT_DIR_NAME,
                         reinterpret_cast<tal_func>(&solve_tangent_dir));
    tdir_bind_scope unbound(NINT_TANGENT_CONTACT_BRANCH_DIR_NAME, tal_call_get_default());
    const double r = 0.8;
    const gt::touching_pair t = gt::cylinder_on_plane(gt::identity_frame(), r, 0.0);
    nint_fcn rec{};
    rec.srf1 = t.srf2.get(); // the cylinder
    rec.srf2 = t.srf1.get(); // the plane
    const double pi = 3.14159265358979323846;
    const struct {
        int fixed;
        double x0[4];
        double want_x; // where the contact ends along the line
    } rows[] = {
        {-1, {1.5 * pi - 0.15, 0.4, 0.6, 0.2}, 0.5},
        {1, {1.5 * pi - 0.15, 0.4, 0.6, 0.2}, 0.4},
        {2, {1.5 * pi + 0.1, -0.3, 0.6, -0.1}, 0.6},
        {-1, {1.5 * pi + 0.02, 1.0, 1.0, 0.05}, 1.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fixed);
        tp_ctx ctx{};
        ctx.rec = &rec;
        ctx.fixed_param = row.fixed;
        double x[4];
        int it = 0;
        ASSERT_EQ(newton_mn(4, 4, row.x0, &ctx, tangent_pnt_eqs, &it, x), 0);
        double q1[3], q2[3];
        ASSERT_EQ(eval_srf(t.srf2.get(), x, q1, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(eval_srf(t.srf1.get(), x + 2, q2, nullptr, nullptr, nullptr), 0);
        const double want[3] = {row.want_x, 0.0, 0.0};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(q1[i], want[i], 1e-8);
            EXPECT_NEAR(q2[i], want[i], 1e-8);
        }
        // The direction the equations held is the contact line.
        EXPECT_NEAR(std::fabs(rec.dir[0]), 1.0, 1e-9);
        EXPECT_LE(it, TP_MAX_ITERATIONS + 1);
    }
}

} // namespace
