// Parameters of points on surfaces of revolution: points built from the profile's closed form,
// turned about the axis by a known u and set off along the profile's normal in its plane, come
// back to that u and the profile parameter of their foot; profiles that are not in a plane through
// the axis leave the point to the general method.
#include <topology/srf_projection.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "geometry_test/procedural.h"

namespace {

using proc_test::frame;
using proc_test::srf_holder;
using proc_test::vec3;

constexpr double kPi = 3.141592653589793;

// A frame whose axes are a permutation of the world's, away from the origin.
frame srev_frame() {
    return frame({0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1, 2, 3});
}

// A quadratic B-spline of the profile plane XZ through three control points (x, z).
sec_entity* bezier_profile(const std::vector<std::array<double, 2>>& xz) {
    proc_test::ensure_ent_types();
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_B_SPLINE, &e), K_OK);
    auto* b = reinterpret_cast<sec_b_spline*>(e);
    b->degree = 2;
    const double knots[6] = {0, 0, 0, 1, 1, 1};
    // The new record holds empty knot and control point arrays.
    xar_append(&b->params, 6, knots);
    for (const auto& p : xz) {
        const double c[3] = {p[0], 0.0, p[1]};
        xar_append(&b->c_pnts, 1, c);
    }
    return e;
}

// A profile point (x, z) and its derivative, from the profile's closed form.
using profile_form = std::function<void(double v, double p[2], double d[2])>;

struct srev_case {
    const char* what;
    std::function<sec_entity*()> profile;
    profile_form form;
    double offset; // along the profile's normal in its plane
    std::vector<std::array<double, 2>> uvs;
};

// The world point of (u, v) set off by d along the profile's in-plane normal (dz, -dx).
vec3 srev_point(const frame& f, const profile_form& form, double u, double v, double d) {
    double p[2], dp[2];
    form(v, p, dp);
    const double len = std::hypot(dp[0], dp[1]);
    const double x = p[0] + d * dp[1] / len, z = p[1] - d * dp[0] / len;
    return f.map({x * std::cos(u), x * std::sin(u), z});
}

TEST(srev_parm, points_come_back_to_their_angle_and_profile_parameter) {
    const srev_case cases[] = {
        {"line",
         [] {
             return proc_test::line_ent({2, 0, 0}, {3, 0, 4});
         },
         [](double v, double* p, double* d) {
             p[0] = 2 + v, p[1] = 4 * v;
             d[0] = 1, d[1] = 4;
         },
         0.0,
         {{1.0, 0.25}, {5.0, 0.9}, {0.3, 0.5}}},
        // Half a tube of radius 1 about the circle of radius 5: angles -pi/2 .. pi/2 in XZ.
        {"arc",
         [] {
             return proc_test::arc_ent({5, 0, 0}, 1, {1, 0, 0}, {0, 0, 1}, -kPi / 2, kPi / 2);
         },
         [](double v, double* p, double* d) {
             const double th = -kPi / 2 + v * kPi;
             p[0] = 5 + std::cos(th), p[1] = std::sin(th);
             d[0] = -kPi * std::sin(th), d[1] = kPi * std::cos(th);
         },
         0.3,
         {{2.0, 0.3}, {4.5, 0.8}, {0.1, 0.5}}},
        {"b-spline",
         [] {
             return bezier_profile({{1, 0}, {3, 1}, {1, 2}});
         },
         [](double v, double* p, double* d) {
             p[0] = (1 - v) * (1 - v) + 6 * v * (1 - v) + v * v, p[1] = 2 * v * (1 - v) + 2 * v * v;
             d[0] = 4 - 8 * v, d[1] = 2;
         },
         0.1,
         {{1.0, 0.3}, {3.5, 0.7}, {6.0, 0.5}}},
    };
    const frame f = srev_frame();
    for (const srev_case& c : cases) {
        SCOPED_TRACE(c.what);
        srf_holder s(SRF_REV);
        proc_test::make_srf_rev(s, f, c.profile());
        for (const auto& want : c.uvs) {
            const vec3 q = srev_point(f, c.form, want[0], want[1], c.offset);
            double uv[2] = {-9, -9};
            ASSERT_EQ(srev_parm(s.g, q.data(), uv, nullptr), K_OK);
            EXPECT_NEAR(uv[0], want[0], 1e-9);
            EXPECT_NEAR(uv[1], want[1], 1e-9);
            // xyz_to_uv takes the same way.
            double uv2[2] = {-9, -9};
            ASSERT_EQ(xyz_to_uv(s.g, q.data(), uv2), K_OK);
            EXPECT_NEAR(uv2[0], want[0], 1e-9);
            EXPECT_NEAR(uv2[1], want[1], 1e-9);
            // From a guess a period away, u stays next to the guess.
            const double guess[2] = {want[0] + 2 * kPi + 0.2, want[1] + 0.05};
            ASSERT_EQ(srev_parm(s.g, q.data(), uv, guess), K_OK);
            EXPECT_NEAR(uv[0], want[0] + 2 * kPi, 1e-9);
            EXPECT_NEAR(uv[1], want[1], 1e-9);
        }
    }
}

TEST(srev_parm, point_on_the_axis_takes_the_guess_or_the_start_of_the_u_range) {
    const frame f = srev_frame();
    srf_holder s(SRF_REV);
    proc_test::make_srf_rev(s, f, proc_test::line_ent({2, 0, 0}, {3, 0, 4}));
    const vec3 q = f.map({0, 0, 2});
    double uv[2];
    // Without a guess: u the start of the range, v from the height along the line.
    ASSERT_EQ(srev_parm(s.g, q.data(), uv, nullptr), K_OK);
    EXPECT_EQ(uv[0], 0.0);
    EXPECT_NEAR(uv[1], 0.5, 1e-12);
    // With one: its u, and the foot on the profile: (2 + v) + 4 (4 v - 2) = 0.
    const double guess[2] = {1.3, 0.4};
    ASSERT_EQ(srev_parm(s.g, q.data(), uv, guess), K_OK);
    EXPECT_EQ(uv[0], 1.3);
    EXPECT_NEAR(uv[1], 6.0 / 17.0, 1e-12);
}

TEST(srev_parm, profiles_off_the_axis_plane_go_to_the_general_method) {
    const frame f = frame::identity();
    // A plane curve whose plane y = 1 does not hold the axis, and one tilted against the axis.
    auto lifted = [](double y2) {
        sec_entity* e = bezier_profile({{1, 0}, {3, 1}, {1, 2}});
        auto* b = reinterpret_cast<sec_b_spline*>(e);
        b->c_pnts[0][1] = 1.0;
        b->c_pnts[1][1] = 1.0;
        b->c_pnts[2][1] = y2;
        return e;
    };
    for (double y2 : {1.0, 2.0}) {
        SCOPED_TRACE(y2);
        srf_holder s(SRF_REV);
        proc_test::make_srf_rev(s, f, lifted(y2));
        double p[3];
        const double uv_in[2] = {1.2, 0.4};
        ASSERT_EQ(eval_srf(s.g, uv_in, p, nullptr, nullptr, nullptr), K_OK);
        double uv[2];
        EXPECT_EQ(srev_parm(s.g, p, uv, nullptr), XYZ_TO_UV_NOT_CLOSED_FORM);
        // The general method still finds the point.
        ASSERT_EQ(xyz_to_uv(s.g, p, uv), K_OK);
        double back[3];
        ASSERT_EQ(eval_srf(s.g, uv, back, nullptr, nullptr, nullptr), K_OK);
        EXPECT_NEAR(std::hypot(std::hypot(back[0] - p[0], back[1] - p[1]), back[2] - p[2]), 0.0,
                    1e-7);
    }
}

TEST(srev_parm, bad_input_gets_a_status) {
    srf_holder s(SRF_REV);
    proc_test::make_srf_rev(s, frame::identity(), proc_test::line_ent({2, 0, 0}, {3, 0, 4}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double bad[3] = {nan, 0, 0}, good[3] = {2, 0, 1};
    double uv[2];
    EXPECT_EQ(srev_parm(s.g, bad, uv, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(srev_parm(nullptr, good, uv, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(srev_parm(s.g, good, nullptr, nullptr), K_INVALID_INPUT);
    // A guess that is not finite counts as none.
    const double nan_guess[2] = {nan, 0.5};
    ASSERT_EQ(srev_parm(s.g, good, uv, nan_guess), K_OK);
    EXPECT_NEAR(uv[1], 0.25, 1e-12);
    srf_holder t(TAB_CYL);
    proc_test::make_tab_cyl(t, frame::identity(), proc_test::line_ent({0, 0, 0}, {1, 0, 0}), 0, 1);
    EXPECT_EQ(srev_parm(t.g, good, uv, nullptr), K_FAILED);
}

} // namespace
