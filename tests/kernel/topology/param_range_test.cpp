// Far-from-range tests of uv and curve parameters, the Newton limits per surface type and the
// far-outside-the-box test, against limits worked out by hand.
#include <topology/param_range.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/sec_entity.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/id_context.h>

#include "geometry_test/analytic.h"

#include <gtest/gtest.h>

namespace {

using geometry_test::new_surface;

// An entity carrying only its type word.
template <typename T>
struct stack_ent {
    T rec{};
    explicit stack_ent(int32_t type) { rec.type = type; }
    sec_entity* e() { return reinterpret_cast<sec_entity*>(&rec); }
};

// Replaces a knot array of a primitive (whatever it held is freed).
void set_knots(double** holder, std::initializer_list<double> values) {
    xar_free(holder);
    *holder = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
    for (double v : values)
        xar_append(holder, 1, &v);
}

TEST(TroubleToEvaluate, FactorBelowOneMeansTen) {
    auto cyl = new_surface(CYLINDER, 0, 0, 6.283185307179586, 1);
    const double near_u[2] = {3000, 1e9}, far_u[2] = {3200, 0}, far_neg[2] = {-3200, 0};
    EXPECT_EQ(trouble_to_evaluate(cyl.get(), near_u, 0.5), 0); // L = 1000 pi = 3141.59...
    EXPECT_NE(trouble_to_evaluate(cyl.get(), far_u, 0.5), 0);
    EXPECT_NE(trouble_to_evaluate(cyl.get(), far_neg, 0.5), 0);
    // With factor 1 the angle limit is 100 pi = 314.159...
    const double u314[2] = {314.0, 0}, u315[2] = {315.0, 0};
    EXPECT_EQ(trouble_to_evaluate(cyl.get(), u314, 1.0), 0);
    EXPECT_NE(trouble_to_evaluate(cyl.get(), u315, 1.0), 0);
}

TEST(TroubleToEvaluate, UvFarOutOfSurfaceIsTheSameTestWithFactorZeroAsTen) {
    // The intersection code's name, asked with 0.0: an angle past 1000 pi is far, one below is
    // not; a plane has no natural range.
    auto cyl = new_surface(CYLINDER, 0, 0, 6.283185307179586, 1);
    auto pl = new_surface(PLANE, -1, -1, 1, 1);
    const double near_u[2] = {3141.0, 5}, far_u[2] = {3142.0, 5}, huge[2] = {1e12, -1e12};
    EXPECT_EQ(uv_far_out_of_srf(cyl.get(), near_u, 0.0), 0);
    EXPECT_NE(uv_far_out_of_srf(cyl.get(), far_u, 0.0), 0);
    EXPECT_EQ(uv_far_out_of_srf(pl.get(), huge, 0.0), 0);
    EXPECT_EQ(uv_far_out_of_srf(nullptr, huge, 0.0), 0);
}

TEST(TroubleToEvaluate, TorusTestsBothAnglesPlaneNeither) {
    auto tor = new_surface(TORUS, 0, 0, 1, 1);
    const double far_v[2] = {0, 400}, ok[2] = {300, -300};
    EXPECT_NE(trouble_to_evaluate(tor.get(), far_v, 1.0), 0);
    EXPECT_EQ(trouble_to_evaluate(tor.get(), ok, 1.0), 0);
    auto pl = new_surface(PLANE, 0, 0, 1, 1);
    const double huge[2] = {1e12, -1e12};
    EXPECT_EQ(trouble_to_evaluate(pl.get(), huge, 1.0), 0);
    auto oc = new_surface(OFFSET_CONE, 0, 0, 1, 1);
    EXPECT_EQ(trouble_to_evaluate(oc.get(), huge, 1.0), 0);
    EXPECT_EQ(trouble_to_evaluate(nullptr, huge, 1.0), 0);
}

TEST(TroubleToEvaluate, FilletVRangeScalesWithTheFactor) {
    auto fil = new_surface(FILLET_SRF, 0, 0, 1, 1);
    const double low_far[2] = {0, -9.5}, low_ok[2] = {0, -8}, high_far[2] = {0, 10.5},
                 high_ok[2] = {0, 9.9};
    EXPECT_NE(trouble_to_evaluate(fil.get(), low_far, 10), 0); // v < 1 - 10
    EXPECT_EQ(trouble_to_evaluate(fil.get(), low_ok, 10), 0);
    EXPECT_NE(trouble_to_evaluate(fil.get(), high_far, 10), 0);
    EXPECT_EQ(trouble_to_evaluate(fil.get(), high_ok, 10), 0);
}

// far_away_point against [0, 1]: far when more than the factor beyond it.
TEST(TroubleToEvaluate, ExtrusionFarOnlyOverAFreeFormProfile) {
    stack_ent<sec_circle> circle(10);
    stack_ent<sec_entity> spline(12);
    auto tab = new_surface(TAB_CYL, 0, 0, 1, 1);
    const double u12[2] = {12, 0}, u9[2] = {9.5, 0};
    tab->srf_prim_ptr->tab_cyl.curve = circle.e();
    EXPECT_EQ(trouble_to_evaluate(tab.get(), u12, 10), 0);
    tab->srf_prim_ptr->tab_cyl.curve = spline.e();
    EXPECT_NE(trouble_to_evaluate(tab.get(), u12, 10), 0);
    EXPECT_EQ(trouble_to_evaluate(tab.get(), u9, 10), 0);
    tab->srf_prim_ptr->tab_cyl.curve = nullptr; // the test's entities
}

TEST(TroubleToEvaluate, RevolvedSurfaceAngleThenProfile) {
    stack_ent<sec_line> line(2);
    stack_ent<sec_entity> spline(12);
    auto rev = new_surface(SRF_REV, 0, 0, 1, 1);
    rev->srf_prim_ptr->srf_rev.curve = line.e();
    const double far_angle[2] = {400, 0.5}, far_v[2] = {0, 12};
    EXPECT_NE(trouble_to_evaluate(rev.get(), far_angle, 1), 0);
    EXPECT_EQ(trouble_to_evaluate(rev.get(), far_v, 10), 0);
    rev->srf_prim_ptr->srf_rev.curve = spline.e();
    EXPECT_NE(trouble_to_evaluate(rev.get(), far_v, 10), 0);
    rev->srf_prim_ptr->srf_rev.curve = nullptr;
}

TEST(TroubleToEvaluate, CoonsDirectionsBetweenLinesAreNeverFar) {
    stack_ent<sec_line> l1(2), l2(2);
    stack_ent<sec_entity> s1(12), s2(12);
    auto c = new_surface(COONS, 0, 0, 1, 1);
    prim_coons& p = c->srf_prim_ptr->coons;
    p.p_dn_ent = l1.e();
    p.p_up_ent = l2.e();
    p.p_le_ent = s1.e();
    p.p_ri_ent = s2.e();
    const double far_u[2] = {20, 0.5}, far_v[2] = {0.5, 20};
    EXPECT_EQ(trouble_to_evaluate(c.get(), far_u, 10), 0); // u runs along the lines
    EXPECT_NE(trouble_to_evaluate(c.get(), far_v, 10), 0);
    p.p_up_ent = s1.e();
    EXPECT_NE(trouble_to_evaluate(c.get(), far_u, 10), 0);
    p.p_dn_ent = p.p_up_ent = p.p_le_ent = p.p_ri_ent = nullptr;
}

// far_away_point in two dimensions measures against the factor times the box's diagonal.
TEST(TroubleToEvaluate, SplineBoxWidenedToTheEnvelope) {
    // Knots [0, 1] x [0, 1] (diagonal sqrt 2: far beyond 14.14 for factor 10); envlp [-5, 1] x
    // [0, 1] (union diagonal sqrt 37: far beyond 60.83). u = -20 lies 20 beyond the knots, 15
    // beyond the union box.
    auto spl = new_surface(SPLSRF, -5, 0, 1, 1);
    set_knots(&spl->srf_prim_ptr->splsrf.u_params, {0, 0.5, 1});
    set_knots(&spl->srf_prim_ptr->splsrf.v_params, {0, 1});
    const double uv[2] = {-20, 0.5}, very_far[2] = {-70, 0.5};
    EXPECT_EQ(trouble_to_evaluate(spl.get(), uv, 10), 0);
    EXPECT_NE(trouble_to_evaluate(spl.get(), very_far, 10), 0);
    // Under a feature whose fix 1277 is off only the knots count.
    fid_tab table{};
    table.cr_flags_xar = static_cast<int32_t*>(xar_alloc(FIX_BIT_WORDS, sizeof(int32_t), 1));
    set_fid_mode(KEY_NO_FID, &table, K_NOT_USED);
    const int far_without = trouble_to_evaluate(spl.get(), uv, 10);
    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
    xar_free(&table.cr_flags_xar);
    EXPECT_NE(far_without, 0);
}

TEST(EntFarOrWrapped, ClosedCircleByPeriods) {
    stack_ent<sec_circle> circle(10);
    circle.rec.radius = 1;
    EXPECT_EQ(ent_far_or_wrapped(circle.e(), 1000.5, 10), 1);
    EXPECT_EQ(ent_far_or_wrapped(circle.e(), -1000.5, 10), 1);
    EXPECT_EQ(ent_far_or_wrapped(circle.e(), 999, 10), 0);
}

TEST(EntFarOrWrapped, FreeFormByUnitRangeLineNever) {
    stack_ent<sec_entity> spline(12);
    EXPECT_EQ(ent_far_or_wrapped(spline.e(), 12, 10), 1);
    EXPECT_EQ(ent_far_or_wrapped(spline.e(), 10.5, 10), 0);
    EXPECT_EQ(ent_far_or_wrapped(spline.e(), 12, 0.5), 1); // factor 10
    stack_ent<sec_line> line(2);
    EXPECT_EQ(ent_far_or_wrapped(line.e(), 1e9, 10), 0);
    EXPECT_EQ(ent_far_or_wrapped(nullptr, 1e9, 10), 0);
}

TEST(EntFarOrWrapped, HyperbolaPastItsAsymptote) {
    stack_ent<sec_conic> h(32);
    h.rec.t0 = -0.25; // start angle
    // |t pi - 0.25| > pi / 2: t > 0.5796 or t < -0.4204.
    EXPECT_EQ(ent_far_or_wrapped(h.e(), 0.57, 10), 0);
    EXPECT_EQ(ent_far_or_wrapped(h.e(), 0.59, 10), 1);
    EXPECT_EQ(ent_far_or_wrapped(h.e(), -0.41, 10), 0);
    EXPECT_EQ(ent_far_or_wrapped(h.e(), -0.43, 10), 1);
}

TEST(SrfParamLimits, ByType) {
    double scale[2] = {-7, -7}, limit[2] = {-7, -7};
    int32_t flag[2] = {9, 9};
    auto pl = new_surface(PLANE, 0, 0, 1, 1);
    EXPECT_EQ(srf_param_limits(pl.get(), scale, limit, flag), 0);
    EXPECT_EQ(flag[0], 0);
    EXPECT_EQ(flag[1], 0);
    EXPECT_EQ(scale[0], -7); // not written without a flag
    for (int32_t t : {CYLINDER, CONE, FILLET_SRF, SRF_REV}) {
        auto s = new_surface(t, 0, 0, 1, 1);
        srf_param_limits(s.get(), scale, limit, flag);
        EXPECT_EQ(flag[0], 1) << t;
        EXPECT_EQ(flag[1], 0) << t;
        EXPECT_EQ(scale[0], 1.0);
        EXPECT_DOUBLE_EQ(limit[0], 100 * 3.14159265358979323846);
    }
    auto oc = new_surface(OFFSET_CONE, 0, 0, 1, 1);
    srf_param_limits(oc.get(), scale, limit, flag);
    EXPECT_EQ(flag[0], 0);
    auto tor = new_surface(TORUS, 0, 0, 1, 1);
    srf_param_limits(tor.get(), scale, limit, flag);
    EXPECT_EQ(flag[0], 1);
    EXPECT_EQ(flag[1], 1);
    EXPECT_DOUBLE_EQ(limit[1], 314.1592653589793);
}

TEST(SrfParamLimits, SplineByHalfItsKnotSpan) {
    auto spl = new_surface(SPLSRF, 0, 0, 1, 1);
    set_knots(&spl->srf_prim_ptr->splsrf.u_params, {0, 1, 2, 4});
    set_knots(&spl->srf_prim_ptr->splsrf.v_params, {-1, 0});
    double scale[2], limit[2];
    int32_t flag[2];
    srf_param_limits(spl.get(), scale, limit, flag);
    EXPECT_EQ(flag[0], 1);
    EXPECT_EQ(flag[1], 1);
    EXPECT_EQ(scale[0], 2.0);
    EXPECT_EQ(limit[0], 40.0);
    EXPECT_EQ(scale[1], 0.5);
    EXPECT_EQ(limit[1], 10.0);
    // The packed form for the foreign surfaces: scales, then limits.
    double packed[4] = {0, 0, 0, 0};
    int32_t flags[2] = {0, 0};
    srf_param_limits_of_move(spl.get(), nullptr, packed, flags);
    EXPECT_EQ(packed[0], 2.0);
    EXPECT_EQ(packed[1], 0.5);
    EXPECT_EQ(packed[2], 40.0);
    EXPECT_EQ(packed[3], 10.0);
    EXPECT_EQ(flags[1], 1);
}

TEST(PntFarOutsideEnvlp, FirstOrderOffsetAgainstTheTolerance) {
    // The plane z = 0 with u = 2x, v = y: |Su| = 2.
    auto pl = geometry_test::make_plane(geometry_test::identity_frame(), 0, 0, 1, 1);
    pl->srf_prim_ptr->plane.local_sys[0][0] = 2.0;
    const double out_u[2] = {1.25, 0.5}; // 0.25 beyond in u: 0.5 in space
    EXPECT_EQ(pnt_far_outside_envlp(pl.get(), out_u, 0.49), 1);
    EXPECT_EQ(pnt_far_outside_envlp(pl.get(), out_u, 0.51), 0);
    const double out_both[2] = {-0.3, 1.4}; // (0.6, 0.4) in space: 0.7211
    EXPECT_EQ(pnt_far_outside_envlp(pl.get(), out_both, 0.72), 1);
    EXPECT_EQ(pnt_far_outside_envlp(pl.get(), out_both, 0.73), 0);
    // Inside the widened box: never far, whatever the tolerance.
    const double border[2] = {1.00009, 0.5};
    EXPECT_EQ(pnt_far_outside_envlp(pl.get(), border, 0.0), 0);
    EXPECT_EQ(pnt_far_outside_envlp(pl.get(), border, -1.0), 0);
}

} // namespace
