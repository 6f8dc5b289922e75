// Periodicity of surfaces and the moves of uv values by whole periods, against periods known by
// type and points whose 3D images are compared.
#include <topology/srf_periodic.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/xar.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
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

struct period_case {
    const char* name;
    std::function<srf_handle()> make;
    int flags[2];
    double periods[2];
};

TEST(periodic_srf, analytic_types_by_their_angles) {
    const frame f = tilted_frame();
    const std::vector<period_case> cases = {
        {"plane", [&] { return make_plane(f); }, {0, 0}, {0, 0}},
        {"cylinder", [&] { return make_cylinder(f, 2.0); }, {1, 0}, {kTwoPi, 0}},
        {"cone", [&] { return make_cone(f, 0.3); }, {1, 0}, {kTwoPi, 0}},
        {"offset_cone", [&] { return make_offset_cone(f, 0.3, 0.5); }, {1, 0}, {kTwoPi, 0}},
        {"torus", [&] { return make_torus(f, 3.0, 1.0); }, {1, 1}, {kTwoPi, kTwoPi}},
        {"sphere", [&] { return make_torus(f, 0.0, 1.0); }, {1, 1}, {kTwoPi, kTwoPi}},
    };
    for (const period_case& c : cases) {
        SCOPED_TRACE(c.name);
        srf_handle g = c.make();
        int32_t flags[2] = {7, 7};
        double periods[2] = {7, 7};
        EXPECT_EQ(periodic_srf(g.get(), flags, periods), c.flags[0] || c.flags[1] ? 1 : 0);
        EXPECT_EQ(flags[0], c.flags[0]);
        EXPECT_EQ(flags[1], c.flags[1]);
        EXPECT_EQ(periods[0], c.periods[0]);
        EXPECT_EQ(periods[1], c.periods[1]);
    }
}

TEST(periodic_srf, bspline_period_is_the_span_of_its_knots) {
    bspline_srf tube(periodic_tube()); // u periodic over knots 0 .. 6
    int32_t flags[2];
    double periods[2];
    EXPECT_EQ(periodic_srf(tube.g, flags, periods), 1);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 0);
    EXPECT_EQ(periods[0], 6.0);
    EXPECT_EQ(periods[1], 0.0);
    bspline_srf open(u2v2_surface());
    EXPECT_EQ(periodic_srf(open.g, flags, periods), 0);
}

// The Hermite spline surface with periodic end conditions is periodic with the spans of its
// parameter arrays; the kind with curvature conditions never is.
TEST(periodic_srf, hermite_surfaces_and_the_curvature_kind) {
    for (int32_t type : {SPLSRF, SPLSRF2DER}) {
        srf_handle g = new_surface(type, 0, 0, 1, 1);
        double* u = nullptr;
        double* v = nullptr;
        const double us[3] = {0.5, 1.0, 3.5}, vs[2] = {-1.0, 1.0};
        u = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
        v = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
        xar_append(&u, 3, us);
        xar_append(&v, 2, vs);
        auto fill = [&](auto& s) {
            xar_free(&s.u_params);
            xar_free(&s.v_params);
            s.u_params = u;
            s.v_params = v;
            s.tan_cond[0] = s.tan_cond[1] = SRF_TAN_COND_PERIODIC;
        };
        if (type == SPLSRF)
            fill(g->srf_prim_ptr->splsrf);
        else
            fill(g->srf_prim_ptr->splsrf2der);
        int32_t flags[2];
        double periods[2];
        const int answer = periodic_srf(g.get(), flags, periods);
        if (type == SPLSRF) {
            EXPECT_EQ(answer, 1);
            EXPECT_EQ(flags[0], 1);
            EXPECT_EQ(flags[1], 1);
            EXPECT_EQ(periods[0], 3.0);
            EXPECT_EQ(periods[1], 2.0);
        } else {
            EXPECT_EQ(answer, 0);
            EXPECT_EQ(flags[0] + flags[1], 0);
        }
    }
}

TEST(periodic_srf, null_surface_is_not_periodic) {
    int32_t flags[2] = {3, 3};
    double periods[2] = {3, 3};
    EXPECT_EQ(periodic_srf(nullptr, flags, periods), 0);
    EXPECT_EQ(flags[0] + flags[1], 0);
    EXPECT_EQ(periods[0] + periods[1], 0.0);
}

TEST(adjust_periodic_uv, moves_towards_the_envlp_middle_or_the_reference) {
    srf_handle cyl = make_cylinder(identity_frame(), 1.0, 0.0, 2.0); // envlp u [0, 2 pi]
    double uv[2] = {7.0, 5.0};
    adjust_uv_to_period_mid(cyl.get(), uv);
    EXPECT_DOUBLE_EQ(uv[0], 7.0 - kTwoPi);
    EXPECT_EQ(uv[1], 5.0); // v is not periodic
    const double ref[2] = {20.0, 0.0};
    double uv2[2] = {1.0, 5.0};
    adjust_periodic_uv_low(cyl.get(), ref, uv2);
    EXPECT_NEAR(uv2[0], 1.0 + 3 * kTwoPi, 1e-12);
    srf_handle plane = make_plane(identity_frame());
    double uv3[2] = {9.0, -9.0};
    adjust_uv_to_period_mid(plane.get(), uv3);
    EXPECT_EQ(uv3[0], 9.0);
    EXPECT_EQ(uv3[1], -9.0);
}

TEST(pole_reflection, classifies_the_pole_between_at_or_apart) {
    EXPECT_EQ(pole_between_v(1.4, 1.8), 1);
    EXPECT_EQ(pole_between_v(1.8, 1.4), 1);
    EXPECT_EQ(pole_between_v(1.0, 1.2), 0);
    EXPECT_EQ(pole_between_v(kPi / 2, 1.0), -1);
    EXPECT_EQ(pole_between_v(-1.4, -1.8), 1); // the pole -pi/2
}

// On a sphere (u, v) and (u + pi, pi - v) are one point: past the pole the value is replaced
// by the twin next to the reference, and the 3D point stays.
TEST(pole_reflection, sphere_value_past_the_pole_takes_its_twin) {
    srf_handle sphere = make_torus(tilted_frame(), 0.0, 1.5, -kPi / 2, kPi / 2);
    const double ref[2] = {0.3, 1.4};
    double uv[2] = {0.5, 1.8};
    double before[3], after[3];
    eval_srf(sphere.get(), uv, before, nullptr, nullptr, nullptr);
    adjust_periodic_uv_low(sphere.get(), ref, uv);
    EXPECT_NEAR(uv[0], 0.5 + kPi - kTwoPi, 1e-12);
    EXPECT_NEAR(uv[1], kPi - 1.8, 1e-12);
    eval_srf(sphere.get(), uv, after, nullptr, nullptr, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(after[i], before[i], 1e-12);
    // A value apart from the pole stays; at the pole the twin is taken only when nearer.
    double apart[2] = {0.5, 1.0};
    EXPECT_EQ(reflect_uv_over_pole(ref, apart), 0);
    EXPECT_EQ(apart[1], 1.0);
    const double at_ref[2] = {0.0, kPi / 2};
    double at[2] = {0.2, 1.7};
    EXPECT_EQ(reflect_uv_over_pole(at_ref, at), 0); // pi - 1.7 is as far from pi/2 as 1.7
    // A torus that is no sphere keeps its v.
    srf_handle torus = make_torus(tilted_frame(), 3.0, 1.0);
    double t_uv[2] = {0.5, 1.8};
    adjust_periodic_uv_low(torus.get(), ref, t_uv);
    EXPECT_EQ(t_uv[1], 1.8);
}

TEST(check_uv_box_on_srf, a_box_wider_than_a_period_is_refused_and_the_envlp_stays) {
    srf_handle cyl = make_cylinder(identity_frame(), 1.0, 0.0, 1.0);
    cyl->envlp[0][0] = 0.25;
    cyl->envlp[1][0] = 1.5;
    const double wide[4] = {0.0, 0.0, kTwoPi + 2e-9, 1.0};
    const double full[4] = {0.0, 0.0, kTwoPi, 1.0};
    EXPECT_EQ(check_uv_box_on_srf(cyl.get(), wide), UV_BOX_WIDER_THAN_PERIOD);
    EXPECT_EQ(cyl->envlp[0][0], 0.25);
    EXPECT_EQ(cyl->envlp[1][0], 1.5);
    EXPECT_EQ(check_uv_box_on_srf(cyl.get(), full), K_OK);
    EXPECT_EQ(cyl->envlp[1][0], 1.5);
    // Width in a direction that is not periodic does not count.
    const double tall[4] = {0.0, -100.0, 1.0, 100.0};
    EXPECT_EQ(check_uv_box_on_srf(cyl.get(), tall), K_OK);
    EXPECT_EQ(check_uv_box_on_srf(nullptr, full), K_INVALID_INPUT);
    EXPECT_EQ(envlp_spans_periods(cyl.get(), 1.0), 0);
}

TEST(pnt_in_on_outside_envlp, neighbourhood_inside_touching_and_outside) {
    srf_handle plane = make_plane(identity_frame(), 0.0, 0.0, 1.0, 1.0); // speeds 1
    const double inside[2] = {0.5, 0.5}, touching[2] = {1.25, 0.5}, outside[2] = {2.0, 0.5};
    EXPECT_EQ(pnt_in_on_outside_envlp(inside, plane.get(), 0.25), 1);
    EXPECT_EQ(pnt_in_on_outside_envlp(touching, plane.get(), 0.25), -1);
    EXPECT_EQ(pnt_in_on_outside_envlp(outside, plane.get(), 0.25), 0);
    const double nan_uv[2] = {NAN, 0.5};
    EXPECT_EQ(pnt_in_on_outside_envlp(nan_uv, plane.get(), 0.25), 0);
    EXPECT_EQ(pnt_in_on_outside_envlp(inside, nullptr, 0.25), 0);
}

// With one periodic direction only that direction is compared: far above in v but inside in u
// is inside.
TEST(pnt_in_on_outside_envlp, cylinder_compares_the_periodic_direction_only) {
    srf_handle cyl = make_cylinder(identity_frame(), 1.0, 0.0, 1.0);
    const double above[2] = {1.0, 50.0};
    EXPECT_EQ(pnt_in_on_outside_envlp(above, cyl.get(), 0.1), 1);
    const double beside[2] = {kTwoPi + 1.0, 0.5};
    EXPECT_EQ(pnt_in_on_outside_envlp(beside, cyl.get(), 0.1), 0);
}

} // namespace

// ---- Older behaviours, under a feature whose fixes are all off --------------------------------

namespace {

// Makes a feature's id table with no fix set current for the scope.
struct fixes_off {
    fid_tab table{};
    fixes_off() {
        table.cr_flags_xar = static_cast<int32_t*>(xar_alloc(FIX_BIT_WORDS, sizeof(int32_t), 1));
        set_fid_mode(KEY_NO_FID, &table, K_NOT_USED);
    }
    ~fixes_off() {
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        xar_free(&table.cr_flags_xar);
    }
    fixes_off(const fixes_off&) = delete;
    fixes_off& operator=(const fixes_off&) = delete;
};

TEST(periodic_srf, extruded_arc_profile_is_periodic_by_its_circle_when_the_fix_allows) {
    proc_test::srf_holder full(TAB_CYL), half(TAB_CYL), line(TAB_CYL);
    proc_test::make_tab_cyl(full, proc_test::frame::identity(),
                            proc_test::plane_arc_ent(0, 0, 1.0, 0.0, kTwoPi), 0.0, 1.0);
    proc_test::make_tab_cyl(half, proc_test::frame::identity(),
                            proc_test::plane_arc_ent(0, 0, 1.0, 0.0, kPi), 0.0, 1.0);
    proc_test::make_tab_cyl(line, proc_test::frame::identity(),
                            proc_test::line_ent({0, 0, 0}, {1, 0, 0}), 0.0, 1.0);
    int32_t flags[2];
    double periods[2];
    EXPECT_EQ(periodic_srf(full.g, flags, periods), 1);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(periods[0], 1.0);
    // Half the circle in the profile's parameter: the circle's period is 2 of them.
    EXPECT_EQ(periodic_srf(half.g, flags, periods), 1);
    EXPECT_NEAR(periods[0], 2.0, 1e-12);
    EXPECT_EQ(periodic_srf(line.g, flags, periods), 0);
    EXPECT_EQ(periods[0], 0.0);
    fixes_off off;
    EXPECT_EQ(periodic_srf(half.g, flags, periods), 0);
    EXPECT_EQ(flags[0], 0);
    EXPECT_NEAR(periods[0], 2.0, 1e-12); // the slot still holds the profile's period
    EXPECT_EQ(periodic_srf(full.g, flags, periods), 1);
}

TEST(adjust_periodic_uv, no_pole_twin_without_its_fix) {
    srf_handle sphere = make_torus(tilted_frame(), 0.0, 1.5, -kPi / 2, kPi / 2);
    const double ref[2] = {0.3, 1.4};
    double uv[2] = {0.5, 1.8};
    fixes_off off;
    adjust_periodic_uv_low(sphere.get(), ref, uv);
    EXPECT_EQ(uv[0], 0.5);
    EXPECT_EQ(uv[1], 1.8);
}

TEST(pnt_in_on_outside_envlp, cylinder_compares_both_directions_without_its_fix) {
    srf_handle cyl = make_cylinder(identity_frame(), 1.0, 0.0, 1.0);
    const double above[2] = {1.0, 50.0};
    fixes_off off;
    EXPECT_EQ(pnt_in_on_outside_envlp(above, cyl.get(), 0.1), 0);
}

// A neighbourhood wider than the face's box: the box is first made again from the contours.
TEST(pnt_in_on_outside_envlp, box_too_narrow_for_the_radius_is_recomputed_from_the_contours) {
    topo_test::box_solid box(0, 0, 0, 2, 3, 4, 2);
    geom_record* f = box.face[5]; // the top, uv box 2 by 3
    const double true_box[2][2] = {{f->envlp[0][0], f->envlp[0][1]},
                                   {f->envlp[1][0], f->envlp[1][1]}};
    f->envlp[0][0] = f->envlp[1][0] = true_box[0][0]; // collapsed in u
    const double mid[2] = {(true_box[0][0] + true_box[1][0]) / 2,
                           (true_box[0][1] + true_box[1][1]) / 2};
    EXPECT_EQ(pnt_in_on_outside_envlp(mid, f, 0.5), 1);
    EXPECT_EQ(f->envlp[0][0], true_box[0][0]);
    EXPECT_EQ(f->envlp[1][0], true_box[1][0]);
}

} // namespace
