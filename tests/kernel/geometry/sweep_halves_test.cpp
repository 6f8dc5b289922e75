// The halves of a closed sweep: end data, end matching, spline parameter edits, joined ellipses
// and spline equality, against values worked out by hand.
#include <geometry/sweep_halves.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "geometry_test/hermite.h"
#include "geometry_test/procedural.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct sweep_halves : ::testing::Test {
    void SetUp() override { proc_test::ensure_ent_types(); }
};
using SplineNormaliseDir = sweep_halves;
using EntityEndData = sweep_halves;
using SplineParamsShift = sweep_halves;
using EllipseJoinRule = sweep_halves;
using SameSplineEnt = sweep_halves;

sec_spline* as_spline(sec_entity* e) {
    return reinterpret_cast<sec_spline*>(e);
}

TEST_F(SplineNormaliseDir, ReversedSplineRunsForwardOverTheSameCurve) {
    // Points A, B, C at 0, 1, 3 running reversed; end conditions: start tangent and end curvature.
    sec_entity* e = proc_test::spline_ent({{0, 0, 0}, {1, 1, 0}, {3, 0, 0}},
                                          {{1, 2, 0}, {2, 0, 0}, {1, -1, 0}}, {0, 1, 3});
    sec_spline* s = as_spline(e);
    s->flip = -1;
    s->tan_cond = SEC_TAN_START | SEC_CURV_END;
    ASSERT_EQ(spline_normalise_dir(e), K_OK);
    EXPECT_EQ(s->flip, 1);
    EXPECT_EQ(s->tan_cond, SEC_TAN_END | SEC_CURV_START);
    const double pts[3][3] = {{3, 0, 0}, {1, 1, 0}, {0, 0, 0}};
    const double tans[3][3] = {{-1, 1, 0}, {-2, 0, 0}, {-1, -2, 0}};
    const double params[3] = {0, 2, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s->params[i], params[i]);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(s->i_pnts[i][k], pts[i][k]);
            EXPECT_EQ(s->tangts[i][k], tans[i][k]);
        }
    }
    // Already forward: nothing changes.
    ASSERT_EQ(spline_normalise_dir(e), K_OK);
    EXPECT_EQ(s->params[1], 2.0);
    sec_entity* line = proc_test::line_ent({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(spline_normalise_dir(line), K_INVALID_INPUT);
    release_sec_entity(e);
    release_sec_entity(line);
}

TEST_F(EntityEndData, SplineAndLine) {
    sec_entity* spl = proc_test::spline_ent({{0, 0, 0}, {1, 1, 0}, {3, 0, 0}},
                                            {{1, 2, 0}, {2, 0, 0}, {1, -1, 0}}, {0, 1, 3});
    as_spline(spl)->flip = -1;
    double d[4][3];
    ASSERT_EQ(entity_end_data(d, spl), K_OK);
    const double want[4][3] = {{3, 0, 0}, {-1, 1, 0}, {0, 0, 0}, {-1, -2, 0}};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(d[r][k], want[r][k]);
    sec_entity* line = proc_test::line_ent({1, 2, 3}, {4, 6, 3});
    ASSERT_EQ(entity_end_data(d, line), K_OK);
    const double lw[4][3] = {{1, 2, 3}, {3, 4, 0}, {4, 6, 3}, {3, 4, 0}};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(d[r][k], lw[r][k], 1e-14);
    EXPECT_EQ(entity_end_data(nullptr, line), K_INVALID_INPUT);
    release_sec_entity(spl);
    release_sec_entity(line);
}

TEST(MatchCurveEnds, OrdersAndEndFlags) {
    // a: P -> Q with tangents; b continues it Q -> P (order 0) or starts at P (order 1).
    const double P[3] = {0, 0, 0}, Q[3] = {2, 0, 0};
    auto data = [](const double* s, const double* ts, const double* e, const double* te,
                   double out[4][3]) {
        for (int k = 0; k < 3; ++k) {
            out[0][k] = s[k];
            out[1][k] = ts[k];
            out[2][k] = e[k];
            out[3][k] = te[k];
        }
    };
    const double up[3] = {0, 1, 0}, down[3] = {0, -1, 0}, right[3] = {1, 0, 0};
    double a[1][4][3], b[1][4][3];
    int32_t joint = 0, order = -1, ends[2] = {9, 9};
    struct row {
        const double *bs, *bts, *be, *bte;
        int32_t order, e0, e1, joint;
    };
    // a runs P (up) -> Q (down), as the upper half of a circle clockwise.
    data(P, up, Q, down, a[0]);
    const row rows[] = {
        {Q, down, P, up, 0, 1, 1, 1},    // lower half continues smoothly at both ends
        {Q, up, P, up, 0, 1, 0, 2},      // meets at Q with opposite tangents: end flag 0 there
        {Q, down, P, right, 0, 0, 1, 1}, // a kink at P
        {P, down, Q, up, 1, 1, 1, 1},    // b starts at P too and runs the other way
        {P, right, Q, up, 1, 0, 1, 1},
    };
    for (const row& r : rows) {
        data(r.bs, r.bts, r.be, r.bte, b[0]);
        ASSERT_EQ(match_curve_ends(a, b, 1, &joint, &order, ends), K_OK);
        EXPECT_EQ(order, r.order);
        EXPECT_EQ(ends[0], r.e0);
        EXPECT_EQ(ends[1], r.e1);
        EXPECT_EQ(joint, r.joint);
    }
    // Smooth at a's start, kinked at its end: joint 2.
    data(Q, right, P, up, b[0]);
    ASSERT_EQ(match_curve_ends(a, b, 1, &joint, &order, ends), K_OK);
    EXPECT_EQ(ends[0], 1);
    EXPECT_EQ(ends[1], 0);
    EXPECT_EQ(joint, 2);
    // Only the start meets on the second pair of two: -1 at a's end.
    double a2[2][4][3], b2[2][4][3];
    data(P, up, Q, down, a2[0]);
    data(Q, down, P, up, b2[0]);
    const double R[3] = {5, 5, 5};
    data(P, up, Q, down, a2[1]);
    data(R, down, P, up, b2[1]);
    ASSERT_EQ(match_curve_ends(a2, b2, 2, &joint, &order, ends), K_OK);
    EXPECT_EQ(ends[0], 1);
    EXPECT_EQ(ends[1], -1);
    EXPECT_EQ(joint, 2);
    // Apart: joint 1, order 0, flags untouched.
    ends[0] = ends[1] = 7;
    data(R, up, R, up, b[0]);
    ASSERT_EQ(match_curve_ends(a, b, 1, &joint, &order, ends), K_OK);
    EXPECT_EQ(joint, 1);
    EXPECT_EQ(order, 0);
    EXPECT_EQ(ends[0], 7);
    EXPECT_EQ(match_curve_ends(a, b, 0, &joint, &order, ends), K_INVALID_INPUT);
}

TEST_F(SplineParamsShift, ShiftAndNormalise) {
    sec_entity* e =
        proc_test::spline_ent({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}},
                              {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, {0, 1, 2, 4});
    // After index 1, every parameter grows by p_1 - 0.5 = 0.5: (0, 1, 2.5, 4.5).
    ASSERT_EQ(spline_params_shift(1, e, 0, 0.5), K_OK);
    const double w1[4] = {0, 1, 2.5, 4.5};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(as_spline(e)->params[i], w1[i]);
    // Then shifted by p_0 - 1 = -1 after index 0 and divided by the last: (0, 0, 1.5, 3.5) / 3.5.
    ASSERT_EQ(spline_params_shift(0, e, 1, 1.0), K_OK);
    const double w2[4] = {0, 0, 1.5 / 3.5, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(as_spline(e)->params[i], w2[i], 1e-15);
    EXPECT_EQ(spline_params_shift(4, e, 0, 0.0), K_INVALID_INPUT);
    EXPECT_EQ(spline_params_shift(-1, e, 0, 0.0), K_INVALID_INPUT);
    release_sec_entity(e);
}

TEST(SplsrfRenormDir, ParametersOntoTheUnitRangeTangentsScaled) {
    auto f = [](double u, double v) {
        return geom_test::hermite_sample{{u, v, u * v}, {1, 0, v}, {0, 1, u}, {0, 0, 1}};
    };
    geom_test::srf_ptr s = geom_test::make_splsrf({1, 2, 5}, {0, 2}, f);
    ASSERT_EQ(splsrf_renorm_dir(0, s->prim()), K_OK);
    const prim_splsrf& d = s->prim()->splsrf;
    EXPECT_EQ(d.u_params[0], 0.0);
    EXPECT_EQ(d.u_params[1], 0.25);
    EXPECT_EQ(d.u_params[2], 1.0);
    EXPECT_EQ(d.v_params[1], 2.0);
    // Knot (u = 2, v = 2) is index 3: Su = (1, 0, 2) times the span 4, Sv unchanged, twist 4.
    EXPECT_EQ(d.u_tangts[3][0], 4.0);
    EXPECT_EQ(d.u_tangts[3][2], 8.0);
    EXPECT_EQ(d.v_tangts[3][1], 1.0);
    EXPECT_EQ(d.uv_deriv[3][2], 4.0);
    ASSERT_EQ(splsrf_renorm_dir(1, s->prim()), K_OK);
    EXPECT_EQ(d.v_params[1], 1.0);
    EXPECT_EQ(d.v_tangts[3][1], 2.0);
    EXPECT_EQ(d.uv_deriv[3][2], 8.0);
    EXPECT_EQ(splsrf_renorm_dir(2, s->prim()), K_INVALID_INPUT);
    EXPECT_EQ(splsrf_renorm_dir(0, nullptr), K_INVALID_INPUT);
}

sec_entity* ellipse(double t0, double t1, int flip) {
    sec_entity* e = proc_test::new_entity(SEC_ENT_ELLIPSE);
    auto* c = reinterpret_cast<sec_conic*>(e);
    c->c1 = 3;
    c->c2 = 2;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c->local_sys[i][j] = i == j ? 1.0 : 0.0;
    c->local_sys[3][0] = 1.0;
    c->t0 = t0;
    c->t1 = t1;
    c->flip = flip;
    return e;
}

TEST_F(EllipseJoinRule, FirstMadeAFullTurnOtherTakesItsRange) {
    struct row {
        int32_t order, reversed, flip;
    };
    for (const row r : {row{1, 0, 1}, row{0, 1, 1}, row{1, 1, -1}}) {
        sec_entity* a = ellipse(0.5, 2.0, r.flip);
        sec_entity* b = ellipse(2.0, 5.0, 1);
        reinterpret_cast<sec_conic*>(b)->c1 = 7; // taken over from the first
        double ma[2], mb[2];
        ASSERT_EQ(ellipse_join_rule(a, ma, mb, b, r.order, r.reversed), K_OK);
        // With order 1 a is the first; otherwise b is, and the maps change places too.
        auto* first = reinterpret_cast<sec_conic*>(r.order == 1 ? a : b);
        auto* other = reinterpret_cast<sec_conic*>(r.order == 1 ? b : a);
        const double* mf = r.order == 1 ? ma : mb;
        const double* mo = r.order == 1 ? mb : ma;
        const double t0 = r.order == 1 ? 0.5 : 2.0, t1 = r.order == 1 ? 2.0 : 5.0;
        const int flip = r.order == 1 ? r.flip : 1;
        EXPECT_NEAR(first->t0, flip == 1 ? t0 : t1 - 2 * kPi, 1e-15);
        EXPECT_NEAR(first->t1, flip == 1 ? t0 + 2 * kPi : t1, 1e-15);
        EXPECT_EQ(other->t0, first->t0);
        EXPECT_EQ(other->t1, first->t1);
        EXPECT_EQ(other->c1, first->c1);
        // The ends of a full turn coincide: the point at angle t0 on the ellipse about (1, 0, 0).
        const double x = 1 + first->c1 * std::cos(first->t0), y = first->c2 * std::sin(first->t0);
        for (const sec_conic* c : {first, other}) {
            EXPECT_NEAR(c->end1[0], c->end2[0], 1e-12);
            EXPECT_NEAR(c->end1[1], c->end2[1], 1e-12);
        }
        if (flip == 1) {
            EXPECT_NEAR(first->end1[0], x, 1e-12);
            EXPECT_NEAR(first->end1[1], y, 1e-12);
        }
        EXPECT_EQ(mf[0], 0.5);
        EXPECT_EQ(mf[1], 0.0);
        EXPECT_EQ(mo[0], r.reversed ? -0.5 : 0.5);
        EXPECT_EQ(mo[1], r.reversed ? 1.0 : 0.5);
        release_sec_entity(a);
        release_sec_entity(b);
    }
    sec_entity* line = proc_test::line_ent({0, 0, 0}, {1, 0, 0});
    double ma[2], mb[2];
    EXPECT_EQ(ellipse_join_rule(line, ma, mb, line, 1, 0), K_INVALID_INPUT);
    release_sec_entity(line);
}

TEST_F(SameSplineEnt, DataWithinTolerances) {
    auto make = [] {
        return proc_test::spline_ent({{0, 0, 0}, {1, 1, 0}, {3, 0, 0}},
                                     {{1, 2, 0}, {2, 0, 0}, {1, -1, 0}}, {0, 1, 3});
    };
    sec_entity* a = make();
    EXPECT_EQ(same_spline_ent(a, a), 1);
    struct row {
        void (*edit)(sec_spline*);
        int want;
    };
    const row rows[] = {
        {[](sec_spline*) {}, 1},
        {[](sec_spline* s) { s->params[1] += 0.9e-9; }, 1},
        {[](sec_spline* s) { s->params[1] += 2e-9; }, 0},
        {[](sec_spline* s) { s->i_pnts[2][0] += 3e-5; }, 1}, // squared 9e-10
        {[](sec_spline* s) { s->i_pnts[2][0] += 4e-5; }, 0}, // squared 1.6e-9
        {[](sec_spline* s) { s->tangts[0][1] += 1e-4; }, 0},
        {[](sec_spline* s) { s->tan_cond = 3; }, 0},
        {[](sec_spline* s) { s->flip = -1; }, 0},
    };
    for (const row& r : rows) {
        sec_entity* b = make();
        r.edit(as_spline(b));
        EXPECT_EQ(same_spline_ent(a, b), r.want);
        release_sec_entity(b);
    }
    sec_entity* line = proc_test::line_ent({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(same_spline_ent(a, line), 0);
    EXPECT_EQ(same_spline_ent(line, line), 1);
    EXPECT_EQ(same_spline_ent(nullptr, a), 0);
    release_sec_entity(a);
    release_sec_entity(line);
}

TEST_F(SameSplineEnt, BSplinesByHeaderKnotsNetAndWeights) {
    auto make = [](bool weights) {
        sec_entity* e = nullptr;
        EXPECT_EQ(alloc_entity(SEC_ENT_B_SPLINE, &e), K_OK);
        auto* b = reinterpret_cast<sec_b_spline*>(e);
        b->degree = 2;
        const double knots[6] = {0, 0, 0, 1, 1, 1};
        const double pts[3][3] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
        const double w[3] = {1, 0.5, 1};
        xar_resize(&b->params, 0);
        xar_append(&b->params, 6, knots);
        xar_resize(&b->c_pnts, 0);
        xar_append(&b->c_pnts, 3, pts);
        if (weights) {
            b->weights = static_cast<double*>(xar_alloc(0, sizeof(double), 3));
            xar_append(&b->weights, 3, w);
        }
        return e;
    };
    sec_entity* a = make(true);
    struct row {
        void (*edit)(sec_b_spline*);
        int want;
    };
    const row rows[] = {
        {[](sec_b_spline*) {}, 1},
        {[](sec_b_spline* b) { b->params[3] += 0.5e-9; }, 1},
        {[](sec_b_spline* b) { b->params[3] += 2e-9; }, 0},
        {[](sec_b_spline* b) { b->c_pnts[1][1] += 1e-4; }, 0},
        {[](sec_b_spline* b) { b->weights[1] += 2e-9; }, 0},
        {[](sec_b_spline* b) { b->degree = 3; }, 0},
        {[](sec_b_spline* b) { xar_free(&b->weights); }, 0},
    };
    for (const row& r : rows) {
        sec_entity* b = make(true);
        r.edit(reinterpret_cast<sec_b_spline*>(b));
        EXPECT_EQ(same_spline_ent(a, b), r.want);
        release_sec_entity(b);
    }
    sec_entity* plain1 = make(false);
    sec_entity* plain2 = make(false);
    EXPECT_EQ(same_spline_ent(plain1, plain2), 1);
    for (sec_entity* e : {a, plain1, plain2})
        release_sec_entity(e);
}

} // namespace
