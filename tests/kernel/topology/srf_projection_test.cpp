// Projection of points onto surfaces: points built at a known distance along the normal of a
// known surface point (from the surfaces' closed forms in their frames, not from the evaluator)
// must come back to that point's uv, at that distance; on B-spline surfaces the foot is a true
// local minimum of the distance.
#include <topology/srf_projection.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/xar.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/id_context.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "geometry_test/analytic.h"
#include "geometry_test/bspline.h"
#include "geometry_test/procedural.h"
#include "topo_test/solids.h"

using namespace geometry_test;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

double foot_dist(const geom_record* g, const double uv[2], const double p[3]) {
    double s[3];
    EXPECT_EQ(eval_srf(g, uv, s, nullptr, nullptr, nullptr), 0);
    return std::sqrt((s[0] - p[0]) * (s[0] - p[0]) + (s[1] - p[1]) * (s[1] - p[1]) +
                     (s[2] - p[2]) * (s[2] - p[2]));
}

// A surface, and for a uv and an offset d the world point at distance |d| from the surface
// point of that uv along its normal line, from the surface's own formulas in its frame.
struct analytic_case {
    const char* name;
    std::function<srf_handle()> make;
    std::function<void(double u, double v, double d, double out[3])> point;
    std::vector<std::array<double, 2>> uvs;
};

std::vector<analytic_case> analytic_cases() {
    const frame f = tilted_frame();
    const double R = 2.0, a = 0.4, R1 = 3.0, R2 = 1.0, Rs = 1.5, pole = 0.75;
    return {
        {"plane",
         [=] { return make_plane(f, -5, -5, 5, 5); },
         [=](double u, double v, double d, double* o) { f.point(u, v, d, o); },
         {{0.0, 0.0}, {1.5, -2.0}, {-3.25, 4.0}}},
        {"cylinder",
         [=] { return make_cylinder(f, R, -3, 3); },
         [=](double u, double v, double d, double* o) {
             f.point((R + d) * std::cos(u), (R + d) * std::sin(u), v, o);
         },
         {{0.25, 0.0}, {2.0, -1.5}, {4.0, 2.5}, {6.0, 1.0}}},
        {"cone",
         [=] { return make_cone(f, a, 0.5, 3); },
         [=](double u, double v, double d, double* o) {
             // Surface point (v tan a cos u, v tan a sin u, v); outward normal (cos a cos u,
             // cos a sin u, -sin a).
             const double r = v * std::tan(a);
             f.point(r * std::cos(u) + d * std::cos(a) * std::cos(u),
                     r * std::sin(u) + d * std::cos(a) * std::sin(u), v - d * std::sin(a), o);
         },
         {{0.25, 1.0}, {2.0, 2.5}, {5.0, 0.75}}},
        {"offset_cone",
         [=] { return make_offset_cone(f, a, pole, 1.0, 4.0); },
         [=](double u, double v, double d, double* o) {
             const double w = v - pole, r = w * std::tan(a);
             f.point(r * std::cos(u) + d * std::cos(a) * std::cos(u),
                     r * std::sin(u) + d * std::cos(a) * std::sin(u), w - d * std::sin(a), o);
         },
         {{0.25, 1.5}, {3.0, 3.0}, {5.5, 2.0}}},
        {"torus",
         [=] { return make_torus(f, R1, R2); },
         [=](double u, double v, double d, double* o) {
             const double rho = R1 + (R2 + d) * std::cos(v);
             f.point(rho * std::cos(u), rho * std::sin(u), (R2 + d) * std::sin(v), o);
         },
         {{0.25, 0.5}, {2.0, 3.0}, {4.0, 5.0}, {6.0, 1.5}}},
        {"sphere",
         [=] { return make_torus(f, 0.0, Rs, -kPi / 2, kPi / 2); },
         [=](double u, double v, double d, double* o) {
             const double r = Rs + d;
             f.point(r * std::cos(v) * std::cos(u), r * std::cos(v) * std::sin(u), r * std::sin(v),
                     o);
         },
         {{0.25, 0.5}, {2.0, -1.0}, {4.0, 1.25}, {6.0, -0.25}}},
    };
}

class analytic_projection : public testing::TestWithParam<analytic_case> {};

void PrintTo(const analytic_case& c, std::ostream* os) {
    *os << c.name;
}

TEST_P(analytic_projection, closed_form_returns_the_foot_and_its_distance) {
    const analytic_case& c = GetParam();
    srf_handle g = c.make();
    for (const auto& q : c.uvs)
        for (double d : {0.0, 0.125, -0.25}) {
            double p[3];
            c.point(q[0], q[1], d, p);
            double uv[2] = {NAN, NAN};
            ASSERT_EQ(xyz_to_uv(g.get(), p, uv), K_OK);
            EXPECT_NEAR(uv[0], q[0], 1e-12) << "u of " << q[0] << ", " << q[1] << " d " << d;
            EXPECT_NEAR(uv[1], q[1], 1e-12) << "v of " << q[0] << ", " << q[1] << " d " << d;
            EXPECT_NEAR(foot_dist(g.get(), uv, p), std::fabs(d), 1e-12);
        }
}

// With a guess next to the foot the near forms give the same foot.
TEST_P(analytic_projection, near_forms_with_a_close_guess_give_the_same_foot) {
    const analytic_case& c = GetParam();
    srf_handle g = c.make();
    for (const auto& q : c.uvs) {
        double p[3];
        c.point(q[0], q[1], 0.125, p);
        const double guess[2] = {q[0] + 0.1, q[1] - 0.1};
        double uv[2];
        ASSERT_EQ(project_pnt_on_srf(p, g.get(), guess, uv), K_OK);
        EXPECT_NEAR(uv[0], q[0], 1e-12);
        EXPECT_NEAR(uv[1], q[1], 1e-12);
        EXPECT_NEAR(foot_dist(g.get(), uv, p), 0.125, 1e-12);
    }
}

// Newton from a start off the foot converges onto it on every analytic surface too.
TEST_P(analytic_projection, newton_from_a_nearby_start_reaches_the_foot) {
    const analytic_case& c = GetParam();
    srf_handle g = c.make();
    for (const auto& q : c.uvs) {
        double p[3];
        c.point(q[0], q[1], 0.125, p);
        double uv[2] = {q[0] + 0.05, q[1] - 0.05};
        ASSERT_EQ(xyz_to_uv_newton(g.get(), p, uv), K_OK);
        EXPECT_NEAR(uv[0], q[0], 1e-9);
        EXPECT_NEAR(uv[1], q[1], 1e-9);
        EXPECT_NEAR(foot_dist(g.get(), uv, p), 0.125, 1e-12);
    }
}

INSTANTIATE_TEST_SUITE_P(types, analytic_projection, testing::ValuesIn(analytic_cases()),
                         [](const testing::TestParamInfo<analytic_case>& info) {
                             return info.param.name;
                         });

// ---- Angles and the envlp ----------------------------------------------------------------------

TEST(cyl_xyz_to_uv, angles_outside_the_envlp_move_next_to_its_biased_middle) {
    srf_handle cyl = make_cylinder(identity_frame(), 1.0, 0.0, 1.0); // u in [0, 2 pi]
    double uv[2];
    const double tiny_below[3] = {std::cos(-1e-12), std::sin(-1e-12), 0.5};
    cyl_xyz_to_uv(tiny_below, cyl.get(), uv);
    EXPECT_NEAR(uv[0], -1e-12, 1e-20); // within pi of the middle, which lies just below pi
    const double below[3] = {std::cos(-1e-6), std::sin(-1e-6), 0.5};
    cyl_xyz_to_uv(below, cyl.get(), uv);
    EXPECT_NEAR(uv[0], kTwoPi - 1e-6, 1e-15);
    const double axis[3] = {0.0, 0.0, 0.25};
    cyl_xyz_to_uv(axis, cyl.get(), uv);
    EXPECT_EQ(uv[0], 0.0);
    EXPECT_EQ(uv[1], 0.25);
    const double guess[2] = {2.5, 0.0};
    cyl_xyz_to_uv_near(axis, cyl.get(), guess, uv);
    EXPECT_EQ(uv[0], 2.5); // on the axis the guess's angle is kept
}

// The near form of a cone takes the generator on the guess's side: a point on the opposite
// generator goes to its foot on the guess's generator (here the apex).
TEST(cone_xyz_to_uv_near, point_across_the_axis_goes_to_the_guess_generator) {
    srf_handle cone = make_cone(identity_frame(), kPi / 4, 0.0, 2.0);
    const double p[3] = {-1.0, 0.0, 1.0}; // on the generator u = pi at v = 1
    const double guess[2] = {0.0, 1.0};
    double uv[2];
    cone_xyz_to_uv_near(p, cone.get(), guess, uv);
    EXPECT_NEAR(uv[0], 0.0, 1e-15);
    EXPECT_NEAR(uv[1], 0.0, 1e-15);
    double closed[2];
    cone_xyz_to_uv(p, cone.get(), closed);
    EXPECT_NEAR(closed[0], kPi, 1e-15);
    EXPECT_NEAR(closed[1], 1.0, 1e-15);
}

// Apex: a point within 1e-9 of the apex height goes to the side where the envlp lies.
TEST(cone_xyz_to_uv, apex_height_takes_the_side_of_the_envlp) {
    srf_handle up = make_cone(identity_frame(), kPi / 4, 0.5, 2.0);
    srf_handle down = make_cone(identity_frame(), kPi / 4, -2.0, -0.5);
    const double p[3] = {1.0, 0.0, 0.0};
    double uv[2];
    cone_xyz_to_uv(p, up.get(), uv);
    EXPECT_NEAR(uv[1], 0.5, 1e-15); // |k rho| with k = sin(pi/2)/2
    cone_xyz_to_uv(p, down.get(), uv);
    EXPECT_NEAR(uv[1], -0.5, 1e-15);
}

// Torus whose tube crosses the axis: of two candidates the nearer wins.
TEST(torus_xyz_to_uv, tube_crossing_the_axis_takes_the_nearer_candidate) {
    srf_handle t = make_torus(identity_frame(), 0.5, 1.0);
    // The point (0.2, 0, 0.9): the first candidate (u 0) lies on the tube around (0.5, 0, 0),
    // the second (u pi) on the tube around (-0.5, 0, 0); the nearer is the first here
    // (distances |1 - 0.949...| and |1 - 1.12...|).
    const double p[3] = {0.2, 0.0, 0.9};
    double uv[2];
    torus_xyz_to_uv(p, t.get(), uv);
    double s[3];
    eval_srf(t.get(), uv, s, nullptr, nullptr, nullptr);
    const double d_best = std::fabs(1.0 - std::hypot(0.2 - 0.5, 0.9));
    EXPECT_NEAR(foot_dist(t.get(), uv, p), d_best, 1e-12);
    // From the other side the second candidate wins.
    const double q[3] = {-0.2, 0.0, 0.9};
    torus_xyz_to_uv(q, t.get(), uv);
    EXPECT_NEAR(foot_dist(t.get(), uv, q), d_best, 1e-12);
}

// On a sphere the near form passes the pole to the twin next to the guess.
TEST(proj_pnt_on_torus, sphere_point_past_the_pole_keeps_next_to_the_guess) {
    srf_handle s = make_torus(identity_frame(), 0.0, 1.0, -kPi / 2, kPi / 2);
    const double beyond[2] = {0.5, 1.8};
    double p[3];
    eval_srf(s.get(), beyond, p, nullptr, nullptr, nullptr);
    const double guess[2] = {0.3, 1.4};
    double uv[2];
    proj_pnt_on_torus(p, s.get(), guess, uv);
    EXPECT_NEAR(foot_dist(s.get(), uv, p), 0.0, 1e-12);
    EXPECT_NEAR(uv[1], kPi - 1.8, 1e-12);
    EXPECT_NEAR(uv[0], 0.5 + kPi - kTwoPi, 1e-12);
}

// ---- B-spline faces
// ------------------------------------------------------------------------------

// A bicubic bump over [0, 3] x [0, 2] with interior knots.
bspline_data bump_surface() {
    bspline_data d;
    d.degree[0] = d.degree[1] = 3;
    d.u_knots = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
    d.v_knots = {0, 0, 0, 0, 1, 2, 2, 2, 2};
    const int nu = 6, nv = 5;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const double z = 0.4 * std::sin(1.1 * i) * std::cos(0.9 * j) + 0.1 * i;
            d.points.push_back({3.0 * i / (nu - 1), 2.0 * j / (nv - 1), z});
        }
    return d;
}

// Points at distance d along the normal of a known surface point: with d below the radius of
// curvature the foot is that point. Both the projection with a guess and the one without must
// find it, and there the distance is a local minimum: the residual is orthogonal to both
// tangents and no nearby uv is closer.
TEST(bspline_projection, foot_is_the_known_point_and_a_true_local_minimum) {
    bspline_srf b(bump_surface());
    geom_record* g = b.g;
    g->envlp[0][0] = 0;
    g->envlp[0][1] = 0;
    g->envlp[1][0] = 3;
    g->envlp[1][1] = 2;
    int checked = 0;
    for (int i = 1; i < 8; ++i)
        for (int j = 1; j < 6; ++j)
            for (double d : {0.03, -0.03}) {
                const double q[2] = {3.0 * i / 8, 2.0 * j / 6};
                double s[3], n[3];
                ASSERT_EQ(eval_srf(g, q, s, nullptr, nullptr, n), 0);
                const double p[3] = {s[0] + d * n[0], s[1] + d * n[1], s[2] + d * n[2]};
                const double guess[2] = {q[0] + 0.08, q[1] - 0.06};
                double with_guess[2], without[2];
                ASSERT_EQ(project_pnt_on_srf(p, g, guess, with_guess), K_OK);
                ASSERT_EQ(xyz_to_uv(g, p, without), K_OK);
                for (const double* uv : {with_guess, without}) {
                    EXPECT_NEAR(uv[0], q[0], 1e-8);
                    EXPECT_NEAR(uv[1], q[1], 1e-8);
                    double f[3], der[6];
                    ASSERT_EQ(eval_srf(g, uv, f, der, nullptr, nullptr), 0);
                    const double r[3] = {p[0] - f[0], p[1] - f[1], p[2] - f[2]};
                    for (int k = 0; k < 2; ++k) {
                        const double* t = der + 3 * k;
                        const double cosine =
                            (r[0] * t[0] + r[1] * t[1] + r[2] * t[2]) /
                            (std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]) * std::fabs(d));
                        EXPECT_LT(std::fabs(cosine), 1e-7);
                    }
                    const double here = foot_dist(g, uv, p);
                    for (double du : {-1e-3, 1e-3})
                        for (double dv : {-1e-3, 1e-3}) {
                            const double near_uv[2] = {uv[0] + du, uv[1] + dv};
                            EXPECT_GT(foot_dist(g, near_uv, p), here);
                        }
                }
                ++checked;
            }
    EXPECT_EQ(checked, 7 * 5 * 2);
}

// The projection onto the faces of the test solids lands on the same 3D point for points on
// the faces (periodic surfaces split into halves and quarters).
TEST(solid_face_projection, points_on_torus_and_sphere_faces_come_back) {
    topo_test::torus_solid t(3.0, 1.0, 5);
    topo_test::sphere_solid s(1.5, 5);
    std::vector<geom_record*> faces(t.faces.begin(), t.faces.end());
    faces.insert(faces.end(), s.faces.begin(), s.faces.end());
    for (geom_record* g : faces)
        for (double a : {0.2, 0.5, 0.8})
            for (double b : {0.3, 0.6}) {
                const double uv0[2] = {g->envlp[0][0] + a * (g->envlp[1][0] - g->envlp[0][0]),
                                       g->envlp[0][1] + b * (g->envlp[1][1] - g->envlp[0][1])};
                double p[3];
                eval_srf(g, uv0, p, nullptr, nullptr, nullptr);
                double uv[2];
                ASSERT_EQ(xyz_to_uv(g, p, uv), K_OK);
                EXPECT_NEAR(foot_dist(g, uv, p), 0.0, 1e-12);
                // Inside the face's envlp, the uv is the one the point was made from.
                EXPECT_NEAR(uv[0], uv0[0], 1e-12);
                EXPECT_NEAR(uv[1], uv0[1], 1e-12);
            }
}

// ---- One-dimensional Newton along an iso-line --------------------------------------------------

TEST(solve_srf_param_newton, finds_where_the_iso_tangent_is_perpendicular) {
    srf_handle t = make_torus(identity_frame(), 3.0, 1.0);
    // Along v = 0.7, Sv = R2 (-sin v cos u, -sin v sin u, cos v): perpendicular to X at u = pi/2.
    const double x_axis[3] = {1, 0, 0};
    double u = 1.2;
    EXPECT_EQ(solve_srf_param_newton(t.get(), x_axis, 1, 0.7, 10.0, &u), 0);
    EXPECT_NEAR(u, kPi / 2, 1e-4 / std::sin(0.7));
    // On a sphere of radius 2 along u = 0.4, Su = 2 cos v (-sin u, cos u, 0): perpendicular to
    // w = (-sin u, cos u, 0) at the pole v = pi/2.
    srf_handle sphere = make_torus(identity_frame(), 0.0, 2.0, -kPi / 2, kPi / 2);
    const double w[3] = {-std::sin(0.4), std::cos(0.4), 0.0};
    double v = 1.3;
    EXPECT_EQ(solve_srf_param_newton(sphere.get(), w, 0, 0.4, 10.0, &v), 0);
    EXPECT_NEAR(v, kPi / 2, 1e-4 / 2.0);
    // Along u on the torus Sv.Z = R2 cos v never changes: no solution, a status and no hang.
    const double z_axis[3] = {0, 0, 1};
    double u2 = 1.3;
    EXPECT_NE(solve_srf_param_newton(t.get(), z_axis, 1, 0.4, 10.0, &u2), 0);
    EXPECT_EQ(solve_srf_param_newton(nullptr, z_axis, 1, 0.4, 10.0, &v), K_INVALID_INPUT);
    EXPECT_EQ(solve_srf_param_newton(t.get(), z_axis, 2, 0.4, 10.0, &v), K_INVALID_INPUT);
}

// ---- Bad input ---------------------------------------------------------------------------------

TEST(projection_bad_input, nan_infinite_and_null_are_statuses) {
    srf_handle cyl = make_cylinder(identity_frame(), 1.0, 0.0, 1.0);
    bspline_srf b(bump_surface());
    const double nan_p[3] = {NAN, 0, 0}, inf_p[3] = {INFINITY, 0, 0}, p[3] = {1, 1, 1};
    double uv[2] = {0.5, 0.5};
    for (const geom_record* g :
         {static_cast<const geom_record*>(cyl.get()), static_cast<const geom_record*>(b.g)}) {
        EXPECT_EQ(xyz_to_uv(g, nan_p, uv), K_INVALID_INPUT);
        EXPECT_EQ(xyz_to_uv(g, inf_p, uv), K_INVALID_INPUT);
        EXPECT_EQ(project_pnt_on_srf(nan_p, g, uv, uv), K_INVALID_INPUT);
        EXPECT_EQ(xyz_to_uv_newton(g, inf_p, uv), K_INVALID_INPUT);
    }
    EXPECT_EQ(xyz_to_uv(nullptr, p, uv), K_INVALID_INPUT);
    EXPECT_EQ(xyz_to_uv(cyl.get(), p, nullptr), K_INVALID_INPUT);
    double nan_uv[2] = {NAN, 0.0};
    EXPECT_EQ(xyz_to_uv_newton(b.g, p, nan_uv), K_INVALID_INPUT);
    // A NaN guess is no guess.
    const double nan_guess[2] = {NAN, NAN};
    EXPECT_EQ(project_pnt_on_srf(p, cyl.get(), nan_guess, uv), K_OK);
    EXPECT_NEAR(uv[0], kPi / 4, 1e-15);
}

// A point very far from a B-spline face: the Newton solve stops (a status) instead of running.
TEST(projection_bad_input, far_point_on_a_spline_face_ends_with_a_status) {
    bspline_srf b(bump_surface());
    b.g->envlp[1][0] = 3;
    b.g->envlp[1][1] = 2;
    const double far[3] = {1e25, -1e25, 3e24};
    double uv[2] = {1.0, 1.0};
    EXPECT_NE(xyz_to_uv_newton(b.g, far, uv), K_OK);
}

} // namespace

// ---- Next to a reference on periodic surfaces
// ----------------------------------------------------

namespace {

// A point of the periodic tube just before its seam, asked next to a reference just after it:
// the uv stays within half a period of the reference.
TEST(xyz_to_uv_periodic, spline_tube_result_stays_next_to_the_reference_across_the_seam) {
    bspline_srf tube(periodic_tube()); // u periodic over [0, 6]
    tube.g->envlp[0][0] = 0;
    tube.g->envlp[1][0] = 6;
    tube.g->envlp[0][1] = 0;
    tube.g->envlp[1][1] = 1;
    const double on[2] = {5.9, 0.5};
    double p[3];
    ASSERT_EQ(eval_srf(tube.g, on, p, nullptr, nullptr, nullptr), 0);
    const double ref[2] = {0.2, 0.5};
    double uv[2];
    ASSERT_EQ(xyz_to_uv_periodic(tube.g, p, ref, 1e-6, uv), K_OK);
    EXPECT_NEAR(uv[0], -0.1, 1e-9);
    EXPECT_NEAR(uv[1], 0.5, 1e-9);
    // Without a reference the sampled grid starts the solve: the result lies in the envlp.
    ASSERT_EQ(xyz_to_uv_periodic(tube.g, p, nullptr, 1e-6, uv), K_OK);
    EXPECT_NEAR(uv[0], 5.9, 1e-9);
    // From a reference on the same side of the seam the result stays there.
    const double before_seam[2] = {5.5, 0.5};
    ASSERT_EQ(xyz_to_uv_periodic(tube.g, p, before_seam, 1e-6, uv), K_OK);
    EXPECT_NEAR(uv[0], 5.9, 1e-9);
    // A point more than half a period from the reference.
    const double across[2] = {3.5, 0.5};
    double q[3];
    ASSERT_EQ(eval_srf(tube.g, across, q, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(xyz_to_uv_periodic(tube.g, q, ref, 1e-6, uv), XYZ_TO_UV_OFF_PERIOD);
    EXPECT_NEAR(uv[0], 3.5, 1e-9);
    // A point off the surface by more than the tolerance.
    const double off[3] = {p[0] * 1.1, p[1] * 1.1, p[2]};
    EXPECT_EQ(xyz_to_uv_periodic(tube.g, off, ref, 1e-3, uv), K_FAILED);
}

TEST(xyz_to_uv_periodic, cylinder_result_next_to_the_reference_or_off_period) {
    srf_handle cyl = make_cylinder(identity_frame(), 2.0, 0.0, 1.0);
    const double p[3] = {2.0 * std::cos(0.1), 2.0 * std::sin(0.1), 0.5};
    const double near_end[2] = {6.0, 0.5};
    double uv[2];
    ASSERT_EQ(xyz_to_uv_periodic(cyl.get(), p, near_end, 1e-9, uv), K_OK);
    EXPECT_NEAR(uv[0], 0.1 + kTwoPi, 1e-12);
    // Nearly opposite the reference: the projection next to the reference takes the generator on
    // the reference's side, whose foot lies farther than the tolerance.
    const double q[3] = {2.0 * std::cos(kPi + 0.5), 2.0 * std::sin(kPi + 0.5), 0.5};
    const double zero[2] = {0.0, 0.5};
    EXPECT_EQ(xyz_to_uv_periodic(cyl.get(), q, zero, 1e-9, uv), K_FAILED);
    EXPECT_EQ(xyz_to_uv_periodic(cyl.get(), q, zero, 0.0, uv), K_OK);
    EXPECT_NEAR(uv[0], 0.5, 1e-12);
    const double nan_p[3] = {NAN, 0, 0};
    EXPECT_EQ(xyz_to_uv_periodic(cyl.get(), nan_p, zero, 1e-9, uv), K_INVALID_INPUT);
}

} // namespace

// ---- Extruded surfaces
// -----------------------------------------------------------------------------

namespace {

// The half circle of radius 2 (profile parameter t at angle pi t) extruded along Z, placed
// tilted: a point at radius 3 over angle pi t and height h has the foot (t, h) at distance 1.
TEST(tab_cyl_xyz_to_uv, arc_profile_gives_the_profile_parameter_and_height) {
    const proc_test::frame f({2.0 / 3, 2.0 / 3, 1.0 / 3}, {-2.0 / 3, 1.0 / 3, 2.0 / 3},
                             {1.0 / 3, -2.0 / 3, 2.0 / 3}, {1.0, -2.0, 3.0});
    proc_test::srf_holder s(TAB_CYL);
    proc_test::make_tab_cyl(s, f, proc_test::plane_arc_ent(0, 0, 2.0, 0.0, kPi), -1.0, 2.0);
    for (double t : {0.05, 0.3, 0.5, 0.8, 0.95})
        for (double h : {-0.5, 0.0, 1.5}) {
            const proc_test::vec3 p = f.map({3.0 * std::cos(kPi * t), 3.0 * std::sin(kPi * t), h});
            double uv[2];
            ASSERT_EQ(tab_cyl_xyz_to_uv(s.g, p.data(), uv, nullptr), K_OK);
            EXPECT_NEAR(uv[0], t, 1e-12);
            EXPECT_NEAR(uv[1], h, 1e-12);
            double via[2];
            ASSERT_EQ(xyz_to_uv(s.g, p.data(), via), K_OK);
            EXPECT_NEAR(via[0], t, 1e-12);
            EXPECT_NEAR(foot_dist(s.g, via, p.data()), 1.0, 1e-12);
            const double guess[2] = {t + 0.04, h};
            double near_guess[2];
            ASSERT_EQ(project_pnt_on_srf(p.data(), s.g, guess, near_guess), K_OK);
            EXPECT_NEAR(near_guess[0], t, 1e-12);
            EXPECT_NEAR(near_guess[1], h, 1e-12);
        }
}

TEST(tab_cyl_xyz_to_uv, line_profile_and_the_wrong_type) {
    proc_test::srf_holder s(TAB_CYL);
    proc_test::make_tab_cyl(s, proc_test::frame::identity(),
                            proc_test::line_ent({0, 0, 0}, {4, 0, 0}), 0.0, 1.0);
    const double p[3] = {1.0, 0.75, 0.25};
    double uv[2];
    ASSERT_EQ(tab_cyl_xyz_to_uv(s.g, p, uv, nullptr), K_OK);
    EXPECT_NEAR(uv[0], 0.25, 1e-15);
    EXPECT_NEAR(uv[1], 0.25, 1e-15);
    srf_handle plane = make_plane(identity_frame());
    EXPECT_EQ(tab_cyl_xyz_to_uv(plane.get(), p, uv, nullptr), K_FAILED);
}

} // namespace

// ---- Fillet surfaces
// -------------------------------------------------------------------------------

namespace {

// The straight fillet: centre line along x (4 per unit v), boundary at radius r below it, the
// cylinder piece (4v, -r cos u, -r sin u). A point at radius r + d over (u, v) has the foot
// (u, v) at distance |d|; the start value alone finds it, since the centre runs linearly.
TEST(fillet_projection, straight_fillet_is_a_cylinder_piece) {
    const double r = 1.5;
    proc_test::srf_holder s(FILLET_SRF);
    std::vector<proc_test::fillet_sample> samples;
    for (double w : {0.0, 0.5, 1.0})
        samples.push_back(
            {w, {4 * w, -r, 0}, {4, 0, 0}, {4 * w, 0, 0}, {4, 0, 0}, {1, 0, 0}, {0, 0, 0}});
    proc_test::make_fillet(s, samples, 0, 1, 0, kPi / 2);
    for (double u : {0.2, 0.7, 1.3})
        for (double v : {0.1, 0.45, 0.9})
            for (double d : {0.0, 0.25, -0.5}) {
                const double p[3] = {4 * v, -(r + d) * std::cos(u), -(r + d) * std::sin(u)};
                double guess[2];
                ASSERT_EQ(guess_fil_srf_parm(s.g, p, guess), K_OK);
                EXPECT_NEAR(guess[0], u, 1e-12);
                EXPECT_NEAR(guess[1], v, 1e-12);
                double uv[2];
                ASSERT_EQ(xyz_to_uv(s.g, p, uv), K_OK);
                EXPECT_NEAR(uv[0], u, 1e-12);
                EXPECT_NEAR(uv[1], v, 1e-12);
                EXPECT_NEAR(foot_dist(s.g, uv, p), std::fabs(d), 1e-12);
            }
    // The point on the centre line has no angle.
    const double centre[3] = {2.0, 0.0, 0.0};
    double uv[2];
    EXPECT_EQ(guess_fil_srf_parm(s.g, centre, uv), 174);
    srf_handle plane = make_plane(identity_frame());
    EXPECT_EQ(guess_fil_srf_parm(plane.get(), centre, uv), K_FAILED);
}

} // namespace

// ---- Fillet start from the splines' samples, under a feature whose fixes are all off ----------

namespace {

// Makes a feature's id table with no fix set current for the scope.
struct fil_fixes_off {
    fid_tab table{};
    fil_fixes_off() {
        table.cr_flags_xar = static_cast<int32_t*>(xar_alloc(FIX_BIT_WORDS, sizeof(int32_t), 1));
        set_fid_mode(KEY_NO_FID, &table, K_NOT_USED);
    }
    ~fil_fixes_off() {
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        xar_free(&table.cr_flags_xar);
    }
    fil_fixes_off(const fil_fixes_off&) = delete;
    fil_fixes_off& operator=(const fil_fixes_off&) = delete;
};

// The straight fillet of radius r along x with samples at w = 0, 1, ..., 10 (x = w), v = w / 10;
// the sample at w = 0 gets radius r0. The surface point of (u, v) is (10 v, -r cos u, -r sin u).
void straight_sampled_fillet(proc_test::srf_holder& s, double r, double r0) {
    std::vector<proc_test::fillet_sample> samples;
    for (int k = 0; k <= 10; ++k) {
        const double w = k;
        samples.push_back(
            {w, {w, k == 0 ? -r0 : -r, 0}, {1, 0, 0}, {w, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}});
    }
    proc_test::make_fillet(s, samples, 0, 10, -1.0, 2.0);
}

TEST(fillet_projection, sampled_start_takes_the_nearest_visited_sample_and_the_exact_angle) {
    fil_fixes_off off;
    ASSERT_EQ(cur_fix_is_on(840), 0);
    const double r = 1.5;
    proc_test::srf_holder s(FILLET_SRF);
    straight_sampled_fillet(s, r, r);
    // Visited: every third sample and the last, w = 0, 3, 6, 9, 10. The point's own circle lies
    // in the plane x = 10 v; the nearest visited plane wins, the earlier one on a tie.
    struct row {
        double v, expect_v;
    };
    for (const row& c :
         {row{0.02, 0.0}, row{0.14, 0.0}, row{0.16, 0.3}, row{0.41, 0.3}, row{0.47, 0.6},
          row{0.74, 0.6}, row{0.8, 0.9}, row{0.94, 0.9}, row{0.97, 1.0}})
        for (double u : {-0.7, 0.2, 1.3, 2.9})
            for (double d : {0.0, 0.4}) {
                SCOPED_TRACE("v = " + std::to_string(c.v) + ", u = " + std::to_string(u));
                const double p[3] = {10 * c.v, -(r + d) * std::cos(u), -(r + d) * std::sin(u)};
                double uv[2];
                ASSERT_EQ(guess_fil_srf_parm(s.g, p, uv), K_OK);
                EXPECT_NEAR(uv[1], c.expect_v, 1e-15);
                EXPECT_LE(std::fabs(uv[1] - c.v), 0.15 + 1e-12);
                EXPECT_NEAR(uv[0], u, 1e-12);
            }
    // A point on the axis has no angle: the middle of the u range.
    const double axis[3] = {4.0, 0.0, 0.0};
    double uv[2];
    ASSERT_EQ(guess_fil_srf_parm(s.g, axis, uv), K_OK);
    EXPECT_DOUBLE_EQ(uv[0], 0.5);
    EXPECT_NEAR(uv[1], 0.3, 1e-15);
    srf_handle plane = make_plane(identity_frame());
    EXPECT_EQ(guess_fil_srf_parm(plane.get(), axis, uv), K_FAILED);
}

TEST(fillet_projection, sampled_start_moves_off_a_sample_of_no_radius) {
    fil_fixes_off off;
    const double r = 2.0;
    proc_test::srf_holder s(FILLET_SRF);
    straight_sampled_fillet(s, r, 0.0);
    // Nearest to the first sample, whose circle has no radius: the next sample (w = 1) stands in
    // and gives the angle.
    const double u = 0.8;
    const double p[3] = {0.1, -r * std::cos(u), -r * std::sin(u)};
    double uv[2];
    ASSERT_EQ(guess_fil_srf_parm(s.g, p, uv), K_OK);
    EXPECT_NEAR(uv[1], 0.1, 1e-15);
    EXPECT_NEAR(uv[0], u, 1e-12);

    // With two samples, both of no radius: the other one is taken, and with no radius there
    // either, the middle of the u range.
    proc_test::srf_holder two(FILLET_SRF);
    std::vector<proc_test::fillet_sample> samples;
    for (double w : {0.0, 1.0})
        samples.push_back({w, {w, 0, 0}, {1, 0, 0}, {w, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}});
    proc_test::make_fillet(two, samples, 0, 1, 0.25, 1.75);
    const double q[3] = {0.2, 0.0, 1.0};
    ASSERT_EQ(guess_fil_srf_parm(two.g, q, uv), K_OK);
    EXPECT_DOUBLE_EQ(uv[0], 1.0);
    EXPECT_NEAR(uv[1], 1.0, 1e-15);
}

} // namespace
