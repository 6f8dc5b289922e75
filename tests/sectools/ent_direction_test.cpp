// Flipping and reversing entities, periods of closed entities, end points and predicates. A
// reversal keeps the point set and turns the direction: the point at t afterwards is the point
// at 1 - t before, which the evaluator checks independently of the data layout.
#include <kernel/status.h>
#include <qb/har.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_direction.h>
#include <sectools/ent_eval.h>
#include <sectools/spline.h>

#include <sectools_test/bspline_entities.h>
#include <sectools_test/ent_registry_env.h>

#include "bspline_sample.h"

#include "ent_owned.h"

#include <gtest/gtest.h>
#include <math_expect.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace ent_test;

// The points at eleven parameters.
std::vector<std::vector<double>> samples(const sec_entity* e) {
    std::vector<std::vector<double>> out;
    for (int i = 0; i <= 10; ++i) {
        double p[3];
        EXPECT_EQ(eval_section_entity(e, i / 10.0, p, nullptr, nullptr), K_OK);
        out.push_back({p[0], p[1], p[2]});
    }
    return out;
}

void expect_reversed(const std::vector<std::vector<double>>& before, const sec_entity* after,
                     double tol) {
    const auto now = samples(after);
    for (int i = 0; i <= 10; ++i)
        EXPECT_VEC3_NEAR(now[i].data(), before[10 - i].data(), tol) << i;
}

TEST(FlipEntity, TogglesOrReports) {
    ent_ptr o;
    sec_line* l = make<sec_line>(SEC_ENT_LINE, o);
    l->flip = 0;
    EXPECT_EQ(flip_entity(o.get()), 0);
    EXPECT_EQ(l->flip, -1);
    flip_entity(o.get());
    EXPECT_EQ(l->flip, 1);
    ent_ptr c;
    sec_coord_sys* cs = make<sec_coord_sys>(SEC_ENT_COORD_SYS, c);
    const int32_t word = cs->sys_type;
    testing::internal::CaptureStderr();
    EXPECT_EQ(flip_entity(c.get()), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("can't flip entity of type 18"),
              std::string::npos);
    EXPECT_EQ(cs->sys_type, word);
}

TEST(ReverseEnt, LineSwapsEndsAndKeepsFlip) {
    ent_ptr o;
    sec_line* l = make<sec_line>(SEC_ENT_LINE, o);
    set3(l->end1, 1, 2, 3);
    set3(l->end2, 4, 5, 6);
    ASSERT_EQ(reverse_ent(o.get()), K_OK);
    const double a[3] = {4, 5, 6}, b[3] = {1, 2, 3};
    EXPECT_VEC3_NEAR(l->end1, a, 0.0);
    EXPECT_VEC3_NEAR(l->end2, b, 0.0);
    EXPECT_EQ(l->flip, 1);
    EXPECT_EQ(reverse_ent(nullptr), K_OK);
}

TEST(ReverseEnt, PointByFlipAndTextRefused) {
    ent_ptr p;
    sec_point* pt = make<sec_point>(SEC_ENT_POINT, p);
    testing::internal::CaptureStderr();
    EXPECT_EQ(reverse_ent(p.get()), K_OK);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("had to reverse ent (type"), std::string::npos) << out;
    EXPECT_NE(out.find("via flip *= -1"), std::string::npos) << out;
    EXPECT_EQ(pt->flip, -1);

    ent_ptr t;
    make<sec_text>(SEC_ENT_TEXT, t);
    testing::internal::CaptureStderr();
    EXPECT_EQ(reverse_ent(t.get()), K_FAILED);
    out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("(6) has no flip!"), std::string::npos) << out;
}

TEST(ReverseBSpline, KnotsMirroredPointsReversedFlipNegated) {
    bspl_test::b_spline_ent b(2, {0, 0, 0, 0.4, 1, 1, 1}, {0, 0, 0, 1, 0, 0, 2, 1, 0, 3, 0, 0},
                              {1, 2, 0.5, 1});
    ASSERT_EQ(reverse_b_spline(b.ent()), K_OK);
    EXPECT_EQ(bspl_test::knots_of(b.ent()), (std::vector<double>{0, 0, 0, 0.6, 1, 1, 1}));
    const double first[3] = {3, 0, 0}, second[3] = {2, 1, 0};
    EXPECT_VEC3_NEAR(b.b->c_pnts[0], first, 0.0);
    EXPECT_VEC3_NEAR(b.b->c_pnts[1], second, 0.0);
    EXPECT_EQ(b.b->weights[1], 0.5);
    EXPECT_EQ(b.b->weights[2], 2.0);
    EXPECT_EQ(b.b->flip, -1); // a direct call leaves the flip negated
    ent_ptr l;
    make<sec_line>(SEC_ENT_LINE, l);
    EXPECT_EQ(reverse_b_spline(l.get()), K_FAILED);
}

TEST(ReverseEnt, BSplinesOfEveryKindRunBackwards) {
    std::mt19937 rng(7);
    for (auto kind : {bspl_test::curve_kind::plain, bspl_test::curve_kind::rational}) {
        for (bool huge : {false, true}) {
            SCOPED_TRACE(huge);
            const bspl_test::curve_data d = bspl_test::random_curve(rng, kind, 3, 7);
            ent_ptr e(bspl_test::make_entity(d, huge));
            const auto before = samples(e.get());
            ASSERT_EQ(reverse_ent(e.get()), K_OK);
            EXPECT_EQ(e->flip, 1);
            expect_reversed(before, e.get(), 1e-12);
        }
    }
}

TEST(ReverseEnt, SplineRunsBackwardsWithItsConditionsExchanged) {
    ent_ptr o(alloc_spline());
    sec_spline* s = reinterpret_cast<sec_spline*>(o.get());
    resize_spline(o.get(), 3);
    const double pts[3][3] = {{0, 0, 0}, {1, 2, 0}, {3, 1, 1}};
    const double tans[3][3] = {{1, 1, 0}, {1, 0, 0}, {2, -1, 1}};
    const double pars[3] = {0, 0.4, 1};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) {
            s->i_pnts[i][k] = pts[i][k];
            s->tangts[i][k] = tans[i][k];
        }
        s->params[i] = pars[i];
    }
    s->tan_cond = SEC_TAN_START | SEC_CURV_END;
    const auto before = samples(o.get());
    ASSERT_EQ(reverse_ent(o.get()), K_OK);
    EXPECT_EQ(s->flip, 1);
    EXPECT_EQ(s->tan_cond, SEC_TAN_END | SEC_CURV_START);
    EXPECT_DOUBLE_EQ(s->params[1], 0.6);
    const double t0[3] = {-2, 1, -1};
    EXPECT_VEC3_NEAR(s->tangts[0], t0, 0.0);
    expect_reversed(before, o.get(), 1e-12);
}

struct conic_case {
    int32_t code;
    double c1, c2, t0, t1;
};

class ReverseConic : public testing::TestWithParam<conic_case> {};

TEST_P(ReverseConic, RunsBackwardsAndKeepsItsFlip) {
    const conic_case k = GetParam();
    ent_ptr o;
    sec_conic* c = make<sec_conic>(k.code, o);
    c->c1 = k.c1;
    c->c2 = k.c2;
    c->t0 = k.t0;
    c->t1 = k.t1;
    // A placed conic: axes turned about z by 0.3 and an origin off zero.
    const double a = 0.3;
    const double X[3] = {std::cos(a), std::sin(a), 0}, Y[3] = {-std::sin(a), std::cos(a), 0};
    const double Z[3] = {0, 0, 1}, O[3] = {1, -2, 3};
    for (int i = 0; i < 3; ++i) {
        c->local_sys[i][0] = X[i];
        c->local_sys[i][1] = Y[i];
        c->local_sys[i][2] = Z[i];
        c->local_sys[3][i] = O[i];
    }
    set3(c->end1, 1, 1, 1);
    set3(c->end2, 2, 2, 2);
    const auto before = samples(o.get());
    ASSERT_EQ(reverse_ent(o.get()), K_OK);
    EXPECT_EQ(c->flip, 1);
    EXPECT_EQ(c->t0, -k.t1);
    EXPECT_EQ(c->t1, -k.t0);
    EXPECT_EQ(c->end1[0], 2.0);
    expect_reversed(before, o.get(), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReverseConic,
                         testing::Values(conic_case{SEC_ENT_ELLIPSE, 2, 1, 0.2, 2.5},
                                         conic_case{SEC_ENT_PARABOLA, 0.5, 0, -1, 2},
                                         conic_case{SEC_ENT_HYPERBOLA, 1, 2, -0.7, 1.1}));

TEST(NormalizeArcZFlip, AxisAndEndsTurned) {
    ent_ptr o;
    sec_arc_z* z = make<sec_arc_z>(SEC_ENT_ARC_Z, o);
    set3(z->z_vec, 0, 0, 1);
    set3(z->end1, 1, 0, 0);
    set3(z->end2, 0, 1, 0);
    z->flip = -1;
    normalize_arc_z_flip(o.get());
    const double down[3] = {0, 0, -1}, e1[3] = {0, 1, 0};
    EXPECT_VEC3_NEAR(z->z_vec, down, 0.0);
    EXPECT_VEC3_NEAR(z->end1, e1, 0.0);
    EXPECT_EQ(z->flip, 1);
}

TEST(EntityPeriod, ClosedEntitiesAndTheirPeriods) {
    ent_ptr fe, sp, ci, ar, li, el;
    make<sec_conic>(SEC_ENT_FULL_ELLIPSE, fe);
    EXPECT_EQ(is_full_periodic_entity(fe.get()), 1);
    sec_spline* s = reinterpret_cast<sec_spline*>(alloc_spline());
    sp.reset(reinterpret_cast<sec_entity*>(s));
    s->tan_cond = SEC_TAN_PERIODIC;
    EXPECT_EQ(is_full_periodic_entity(sp.get()), 1);
    make<sec_circle>(SEC_ENT_CIRCLE, ci);
    EXPECT_EQ(is_full_periodic_entity(ci.get()), 1);
    sec_arc* a = make<sec_arc>(SEC_ENT_ARC, ar);
    a->t0 = 0;
    a->t1 = kPi;
    double period = -1;
    EXPECT_EQ(get_entity_period(ar.get(), &period), 1);
    EXPECT_DOUBLE_EQ(period, 2.0);
    EXPECT_EQ(is_full_periodic_entity(ar.get()), 0);
    // A point-sized arc: closed in mode 1 only.
    a->t1 = 0;
    EXPECT_EQ(entity_period_low(1, ar.get(), &period), 1);
    EXPECT_DOUBLE_EQ(period, 2 * kPi);
    EXPECT_EQ(entity_period_low(0, ar.get(), &period), 0);
    EXPECT_EQ(period, 0.0);
    sec_conic* e = make<sec_conic>(SEC_ENT_ELLIPSE, el);
    e->t0 = 0;
    e->t1 = kPi / 2;
    EXPECT_EQ(get_entity_period(el.get(), &period), 1);
    EXPECT_DOUBLE_EQ(period, 4.0);
    make<sec_line>(SEC_ENT_LINE, li);
    EXPECT_EQ(get_entity_period(li.get(), &period), 0);
    EXPECT_EQ(period, 0.0);
    EXPECT_EQ(get_entity_period(nullptr, &period), 0);
}

TEST(EntPredicates, FullArcsAndChains) {
    ent_ptr ar, li;
    sec_arc* a = make<sec_arc>(SEC_ENT_ARC, ar);
    a->t1 = 2 * kPi - 2e-5;
    EXPECT_EQ(is_full_arc(ar.get()), 0);
    a->t1 = 2 * kPi;
    EXPECT_EQ(is_full_arc(ar.get()), 1);
    EXPECT_EQ(is_unchainable_entity(ar.get(), 0), 0);
    EXPECT_EQ(is_unchainable_entity(ar.get(), 1), 1);
    sec_line* l = make<sec_line>(SEC_ENT_LINE, li);
    l->gen_info.attributes = SEC_ATTR_INFINITE_LINE;
    EXPECT_EQ(is_unchainable_entity(li.get(), 1), 0); // the bare word 2 never
    l->type |= SEC_FLAG_CONSTRUCTION;
    EXPECT_EQ(is_unchainable_entity(li.get(), 1), 1);
    EXPECT_EQ(is_constr_line_entity(li.get()), 1);
    EXPECT_EQ(is_unchainable_entity(nullptr, 0), 1);
    EXPECT_EQ(is_drawable_curve(nullptr), 1);
    EXPECT_EQ(is_geom_curve_entity(ar.get()), 1);
    EXPECT_EQ(is_plain_point_entity(ar.get()), 0);
}

TEST(EntFields, PointReferencesAndEndTypes) {
    EXPECT_EQ(is_spline_pnt_ref(1 | (5 << 12)), 1);
    EXPECT_EQ(is_spline_pnt_ref(1), 0);
    EXPECT_EQ(is_spline_pnt_ref(2 | (5 << 12)), 0);
    int32_t index = -1;
    EXPECT_EQ(spline_pnt_ref_index(1 | (0x1234 << 12), &index), 0);
    EXPECT_EQ(index, 0x1234);
    EXPECT_EQ(end_type_param(1), 0.0);
    EXPECT_EQ(end_type_param(5), 0.5);
    EXPECT_EQ(end_type_param(2), 1.0);
    EXPECT_EQ(get_ent_outline_switch(), 1);
}

TEST(CosmeticQueries, WrongTypeReported) {
    ent_ptr li;
    make<sec_line>(SEC_ENT_LINE, li);
    testing::internal::CaptureStderr();
    EXPECT_EQ(get_cosm_ent_owner_type(li.get()), -1);
    EXPECT_EQ(get_cosm_ent_owner_id(nullptr), -1);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("entity has wrong type = 2"), std::string::npos) << out;
    EXPECT_NE(out.find("entity has wrong type = -1"), std::string::npos) << out;
}

} // namespace

namespace {

TEST(EntEndPoints, CompositeCurveEndsAreItsEvaluation) {
    ent_ptr c, a, b;
    sec_line* l1 = make<sec_line>(SEC_ENT_LINE, a);
    set3(l1->end1, 1, 0, 0);
    set3(l1->end2, 2, 0, 0);
    sec_line* l2 = make<sec_line>(SEC_ENT_LINE, b);
    set3(l2->end1, 2, 0, 0);
    set3(l2->end2, 2, 3, 0);
    sec_compcrv* cc = make<sec_compcrv>(SEC_ENT_COMPCRV, c);
    const sec_compref refs[2] = {{a.get(), 1, 0}, {b.get(), 1, 0}};
    xar_append(&cc->comprefs, 2, refs);
    double p[3] = {9, 9, 9};
    get_ent_start_point(c.get(), p);
    EXPECT_VEC3_NEAR(p, l1->end1, 1e-15);
    get_ent_end_point(c.get(), p);
    EXPECT_VEC3_NEAR(p, l2->end2, 1e-15);
    // A type without end slots leaves the point alone.
    ent_ptr ci;
    make<sec_circle>(SEC_ENT_CIRCLE, ci);
    double q[3] = {7, 7, 7};
    get_ent_start_point(ci.get(), q);
    EXPECT_EQ(q[0], 7.0);
}

} // namespace
