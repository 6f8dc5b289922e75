// Every Newton and marching entry of the numeric intersection, fed tangent, coincident,
// overlapping, barely-missing and non-finite surface pairs, ends with a status: a point the
// entry accepts is finite, a point it refuses is left as it was, and the status machine's solve
// decides within its own iteration limit. The whole table runs under a timeout.
#include <intersect/nint_cn_eqs.h>
#include <intersect/nint_fcn.h>
#include <intersect/nint_march.h>
#include <intersect/nint_status.h>

#include <kernel/status.h>
#include <qb/newton.h>
#include <qb/registry.h>
#include <store/part_accuracy.h>
#include <topology/srf_projection.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "geometry_test/analytic.h"
#include "intersect_test/unit_accuracy.h"

namespace {

namespace gt = geometry_test;
constexpr double PI = 3.14159265358979323846;

struct NintTermination : intersect_test::unit_accuracy_test {
    tal_func saved_proj = nullptr;
    void SetUp() override {
        unit_accuracy_test::SetUp();
        saved_proj = tal_call("xyz_to_uv_newton_low");
        // The projection of status 1 runs for real.
        tal_bind("xyz_to_uv_newton_low", reinterpret_cast<tal_func>(&xyz_to_uv_newton_low));
        nint_fcn_reset();
    }
    void TearDown() override {
        tal_bind("xyz_to_uv_newton_low", saved_proj);
        unit_accuracy_test::TearDown();
    }
};

// The status machine's solve with its callback counted: the checks it makes.
struct counted_solve {
    int checks = 0;
    int evaluations = 0;
};
counted_solve* g_count = nullptr;
int counting_status_fcn(const double* x, void* ctx, int it, double* vec, double* jac,
                        qb_newt_info* info, double* quad, int phase, const double* prev, int r) {
    if (phase != 0)
        ++g_count->evaluations;
    else
        ++g_count->checks;
    return nint_status_fcn(x, ctx, it, vec, jac, info, quad, phase, prev, r);
}

struct pair_row {
    std::string name;
    const geom_record *a, *b;
    double x[4];
    bool finite;
};

// Runs `body` on another thread; a run that outlives the timeout ends the process, so a hang
// shows as a failure instead of stopping the suite.
void within_timeout(const std::function<void()>& body, std::chrono::seconds limit) {
    auto done = std::async(std::launch::async, body);
    if (done.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "numeric intersection entries did not end within %lld s\n",
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(3);
    }
    done.get();
}

TEST_F(NintTermination, EveryEntryEndsWithAStatus) {
    // Tangent: the plane z = 0 and the unit sphere touching it at the origin (its (0, 0)).
    gt::srf_handle plane = gt::make_plane(gt::identity_frame(), -3, -3, 3, 3);
    gt::srf_handle plane_twin = gt::make_plane(gt::identity_frame(), -3, -3, 3, 3);
    gt::srf_handle sphere =
        gt::make_torus({{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, 0.0, 1.0, -PI / 2, PI / 2);
    // Barely missing: the same sphere lifted by 1e-4.
    gt::srf_handle lifted = gt::make_torus({{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1.0001}}, 0.0,
                                           1.0, -PI / 2, PI / 2);
    // Overlapping: one cylinder twice, over overlapping stretches of its axis.
    gt::srf_handle cyl_low = gt::make_cylinder(gt::identity_frame(), 1.0, -2, 1);
    gt::srf_handle cyl_high = gt::make_cylinder(gt::identity_frame(), 1.0, 0, 3);
    // Two cylinders touching along a line: radius 1 about z and radius 1 about the parallel
    // axis through (2, 0, 0).
    gt::srf_handle cyl_side =
        gt::make_cylinder({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0}}, 1.0, -3, 3);
    const double nan = std::nan(""), inf = INFINITY;
    const std::vector<pair_row> rows = {
        {"tangent", plane.get(), sphere.get(), {0.02, -0.01, 0.03, 0.01}, true},
        {"tangent at the contact", plane.get(), sphere.get(), {0, 0, 0, 0}, true},
        {"tangent cylinders", cyl_low.get(), cyl_side.get(), {0.05, 0.3, PI - 0.04, 0.2}, true},
        {"coincident", plane.get(), plane_twin.get(), {0.2, 0.3, 0.25, 0.35}, true},
        {"overlapping", cyl_low.get(), cyl_high.get(), {1.0, 0.5, 1.1, 0.45}, true},
        {"barely missing", plane.get(), lifted.get(), {0.01, 0.02, -0.01, 0.0}, true},
        {"non-finite", plane.get(), sphere.get(), {nan, 0.0, 0.0, 0.0}, false},
        {"infinite", cyl_low.get(), cyl_side.get(), {0.1, inf, 3.0, 0.0}, false},
    };
    const double dirs[4] = {1, 0, 1, 0};

    struct entry {
        std::string name;
        std::function<int(pair_row&, double*)> run;
    };
    const auto status_step = [&](int mode, int status, bool with_dir) {
        return [=](pair_row& r, double* x) {
            set_nint_fcn_std(r.a, r.b, 1e-6);
            int s = status;
            return nint_pnt_status_step(mode, x, with_dir ? dirs : nullptr, &s);
        };
    };
    std::vector<entry> entries = {
        {"step null status",
         [&](pair_row& r, double* x) {
             set_nint_fcn_std(r.a, r.b, 1e-6);
             return nint_pnt_status_step(0, x, nullptr, nullptr);
         }},
        {"step 0", status_step(0, 0, false)},
        {"step 1", status_step(0, 1, false)},
        {"step 2", status_step(0, 2, true)},
        {"step 3", status_step(0, 3, true)},
        {"step 6", status_step(0, 6, true)},
        {"step 6 without direction", status_step(0, 6, false)},
        {"step -2", status_step(0, NINT_STATUS_MAY_TOUCH, true)},
        {"step 7", status_step(0, 7, false)},
        {"step mode 1", status_step(1, 0, false)},
        {"set status 0",
         [&](pair_row& r, double* x) {
             set_nint_fcn_std(r.a, r.b, 1e-6);
             return nint_set_status(0, 10, x, nullptr);
         }},
        {"set status 1",
         [&](pair_row& r, double* x) {
             set_nint_fcn_std(r.a, r.b, 1e-6);
             return nint_set_status(1, 15, x, nullptr);
         }},
        {"pair newton",
         [&](pair_row& r, double* x) { return nint_pair_newton_n(r.a, r.b, x, x + 2); }},
        {"refine point newton",
         [&](pair_row& r, double* x) {
             set_nint_fcn_std(r.a, r.b, 1e-6);
             return nint_refine_pnt_newton(x, nullptr, nullptr);
         }},
        {"valid check",
         [&](pair_row& r, double* x) {
             set_nint_fcn_std(r.a, r.b, 1e-6);
             return nint_pnt_valid_check(x, nullptr);
         }},
        {"edge pair refinement",
         [&](pair_row& r, double* x) { return refine_uv_on_srf_pair(x, r.a, r.b, 0.0, 2, dirs); }},
        {"common-normal point",
         [&](pair_row& r, double* x) { return refine_common_normal_pnt(r.a, r.b, x, x + 2); }},
        {"tangent point equations",
         [&](pair_row& r, double* x) {
             set_nint_fcn_std(r.a, r.b, 1e-6);
             tp_ctx ctx{};
             ctx.rec = get_nint_fcn();
             ctx.fixed_param = -1;
             double y[4];
             int it = 0;
             const int st = newton_mn(4, 4, x, &ctx, tangent_pnt_eqs, &it, y);
             EXPECT_LE(it, QB_NEWTON_DEFAULT_LIMIT);
             if (st == 0)
                 std::memcpy(x, y, sizeof y);
             return st;
         }},
        {"projection onto the pair",
         [&](pair_row& r, double* x) {
             set_nint_fcn_std(r.a, r.b, 1e-6);
             double y[4];
             std::memcpy(y, x, sizeof y);
             const int st = nint_project_pnt(get_nint_fcn(), y);
             if (st == 0)
                 std::memcpy(x, y, sizeof y);
             return st;
         }},
    };

    within_timeout(
        [&] {
            for (auto& r : std::vector<pair_row>(rows)) {
                for (const auto& e : entries) {
                    SCOPED_TRACE(r.name + " / " + e.name);
                    double x[4];
                    std::memcpy(x, r.x, sizeof x);
                    const int st = e.run(r, x);
                    if (!r.finite) {
                        EXPECT_NE(st, 0);
                    }
                    bool finite = true;
                    for (int i = 0; i < 4; ++i)
                        finite = finite && std::isfinite(x[i]);
                    // Accepted: a finite point. Refused: the point as it came (the common-normal
                    // Newton may keep its last iterate at its iteration limit).
                    if (st == 0 || (st == QB_SOLVE_LIMIT && e.name == "pair newton")) {
                        EXPECT_TRUE(finite);
                    } else {
                        for (int i = 0; i < 4; ++i)
                            EXPECT_TRUE(std::memcmp(&x[i], &r.x[i], sizeof(double)) == 0) << i;
                    }
                }
                // The status machine's own solve decides by its sixteenth check.
                for (uint32_t status : {0u, 2u, 3u, 6u, 7u}) {
                    SCOPED_TRACE(r.name + " / counted solve " + std::to_string(status));
                    set_nint_fcn_std(r.a, r.b, 1e-6);
                    get_nint_fcn()->status = status;
                    counted_solve count;
                    g_count = &count;
                    int32_t mode = NINT_MODE_STATUS;
                    nint_newton_ctx ctx{get_nint_fcn(), &mode, nullptr, nullptr};
                    double y[4];
                    const int st = newt_type_quad(4, r.x, &ctx, counting_status_fcn, nullptr, y);
                    g_count = nullptr;
                    EXPECT_NE(st, QB_SOLVE_LIMIT);
                    EXPECT_LE(count.checks, 16);
                    EXPECT_LE(count.evaluations, 16);
                }
            }
        },
        std::chrono::seconds(120));
}

// A march along each known intersection curve: from a point on the curve, a step along the
// curve's parameter direction (from the pair's evaluation) is refined back onto the curve, time
// after time.
TEST_F(NintTermination, MarchingAlongTheKnownCurves) {
    const double k = std::atan(0.5);
    gt::srf_handle tilted = gt::make_plane(
        {{std::cos(k), 0, std::sin(k)}, {0, 1, 0}, {-std::sin(k), 0, std::cos(k)}, {0, 0, 0.3}}, -3,
        -3, 3, 3);
    gt::srf_handle cyl = gt::make_cylinder(gt::identity_frame(), 1.0, -3, 3);
    gt::srf_handle cyl_x =
        gt::make_cylinder({{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}}, 0.8, -3, 3);
    gt::srf_handle sph = gt::make_torus(gt::identity_frame(), 0.0, 2.0, -PI / 2, PI / 2);
    gt::srf_handle tor = gt::make_torus(gt::identity_frame(), 2.0, 1.0);
    const double y0 = 0.8 * std::cos(1.1), z0 = 0.8 * std::sin(1.1);
    const double x0 = std::sqrt(1 - y0 * y0);
    const double vs = std::asin(std::sqrt(15.0) / 8), vt = std::atan2(std::sqrt(15.0) / 4, -0.25);
    struct {
        const char* name;
        const geom_record *a, *b;
        double start[4];
        double (*off)(const double p[3]);
    } rows[] = {
        {"plane/cylinder",
         tilted.get(),
         cyl.get(),
         {std::cos(0.7) / std::cos(k), std::sin(0.7), 0.7, 0.3 + 0.5 * std::cos(0.7)},
         [](const double p[3]) {
             return std::fabs(std::hypot(p[0], p[1]) - 1.0) + std::fabs(p[2] - 0.3 - 0.5 * p[0]);
         }},
        {"cylinder/cylinder",
         cyl.get(),
         cyl_x.get(),
         {std::atan2(y0, x0), z0, 1.1, x0},
         [](const double p[3]) {
             return std::fabs(std::hypot(p[0], p[1]) - 1.0) +
                    std::fabs(std::hypot(p[1], p[2]) - 0.8);
         }},
        {"sphere/torus",
         sph.get(),
         tor.get(),
         {0.4, vs, 0.4, vt},
         [](const double p[3]) {
             return std::fabs(std::hypot(p[0], p[1]) - 1.75) +
                    std::fabs(std::fabs(p[2]) - std::sqrt(15.0) / 4);
         }},
    };
    const double e = get_new_part_eps();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(set_nint_fcn_std(r.a, r.b, 1e-6), 0);
        double x[4];
        std::memcpy(x, r.start, sizeof x);
        double p[3], q[3];
        for (int n = 0; n < 30; ++n) {
            SCOPED_TRACE(n);
            double pd[4], pnt[3], dir[3];
            ASSERT_EQ(nint_fcn_eval(x, pd, nullptr, nullptr, pnt, dir, NINT_EVAL_DIR), 0);
            const double h = 0.1; // a 3D step of about 0.1 along the curve
            for (int i = 0; i < 4; ++i)
                x[i] += h * pd[i];
            int status = 2;
            ASSERT_EQ(nint_pnt_status_step(0, x, pd, &status), 0);
            nint_fcn_eval(x, nullptr, nullptr, nullptr, nullptr, nullptr, NINT_EVAL_DIR);
            std::memcpy(p, get_nint_fcn()->pnt1, sizeof p);
            std::memcpy(q, get_nint_fcn()->pnt2, sizeof q);
            EXPECT_LT(std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                (p[2] - q[2]) * (p[2] - q[2])),
                      5 * e);
            EXPECT_LT(r.off(p), 10 * e);
            // The step moved the point on by about h.
            const double d =
                std::sqrt((p[0] - pnt[0]) * (p[0] - pnt[0]) + (p[1] - pnt[1]) * (p[1] - pnt[1]) +
                          (p[2] - pnt[2]) * (p[2] - pnt[2]));
            EXPECT_NEAR(d, h, 0.01);
        }
    }
}

} // namespace
