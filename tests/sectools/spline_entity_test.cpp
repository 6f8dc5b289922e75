// Spline and equation-curve entities through the type table: allocation, point counts, deep
// copies that own their data, and release with nothing leaked.
#include <qb/expr.h>
#include <qb/mem.h>
#include <qb/text.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/crv_eqn.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_type.h>
#include <sectools/spline.h>

#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>
#include <math_expect.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Two points of the line (t, 2t, 0) at 0 and 1.
template <class R>
void two_point_line(R* s) {
    int32_t n = 2;
    xar_resize(&s->i_pnts, n);
    xar_resize(&s->tangts, n);
    xar_resize(&s->params, n);
    for (int i = 0; i < n; ++i) {
        s->params[i] = i;
        s->i_pnts[i][0] = i, s->i_pnts[i][1] = 2 * i, s->i_pnts[i][2] = 0;
        s->tangts[i][0] = 1, s->tangts[i][1] = 2, s->tangts[i][2] = 0;
    }
}

TEST(SplineEntities, AllocatedThroughTheTypeTable) {
    sec_entity* e = alloc_spline();
    ASSERT_NE(e, nullptr);
    auto* s = reinterpret_cast<sec_spline*>(e);
    EXPECT_EQ(s->type, SEC_ENT_SPLINE);
    EXPECT_EQ(s->flip, 1);
    EXPECT_EQ(s->tan_cond, 0);
    EXPECT_EQ(xar_count(&s->i_pnts), 0);
    two_point_line(s);
    EXPECT_EQ(entity_point_count(e), 2);
    EXPECT_EQ(release_sec_entity(e), 0);

    sec_entity* w = alloc_spline_w_2der();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(reinterpret_cast<sec_spline2nd*>(w)->der2st, nullptr);
    const double a[3] = {1, 2, 3};
    set_spline_2der(w, a, 0);
    EXPECT_EQ(release_sec_entity(w), 0); // the block goes with the entity

    sec_entity* c = alloc_cyl_spline();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(reinterpret_cast<sec_cyl_spline*>(c)->local_sys[0][0], 1.0);
    EXPECT_EQ(release_sec_entity(c), 0);

    // Type 67 has no row of its own in the type table: no record.
    EXPECT_EQ(alloc_huge_spline(), nullptr);
}

TEST(SplineEntities, CopiesOwnTheirArraysAndBlocks) {
    auto* s = reinterpret_cast<sec_spline2nd*>(alloc_spline_w_2der());
    two_point_line(s);
    s->tan_cond = SPL_COND_TAN_START;
    const double a[3] = {0.5, 0, 0};
    set_spline_2der(reinterpret_cast<sec_entity*>(s), a, 1);
    auto* c = reinterpret_cast<sec_spline2nd*>(curve_copy(reinterpret_cast<sec_entity*>(s)));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->tan_cond, SPL_COND_TAN_START);
    ASSERT_EQ(xar_count(&c->i_pnts), 2);
    EXPECT_NE(c->i_pnts, s->i_pnts);
    ASSERT_NE(c->der2st, nullptr);
    EXPECT_NE(c->der2st, s->der2st);
    EXPECT_EQ(c->der2end, nullptr);
    // Changing the source leaves the copy as it was.
    s->i_pnts[1][0] = 42;
    s->der2st[0] = 42;
    EXPECT_EQ(c->i_pnts[1][0], 1);
    EXPECT_EQ(c->der2st[0], 0.5);
    release_sec_entity(reinterpret_cast<sec_entity*>(s));
    release_sec_entity(reinterpret_cast<sec_entity*>(c));

    auto* y = reinterpret_cast<sec_cyl_spline*>(alloc_cyl_spline());
    two_point_line(y);
    const double origin[3] = {1, 2, 3};
    put_vectors(y->local_sys, nullptr, nullptr, nullptr, origin);
    auto* z = reinterpret_cast<sec_cyl_spline*>(curve_copy(reinterpret_cast<sec_entity*>(y)));
    ASSERT_NE(z, nullptr);
    double o[3];
    get_vectors(z->local_sys, nullptr, nullptr, nullptr, o);
    EXPECT_VEC3_NEAR(o, origin, 0);
    EXPECT_EQ(z->params[1], 1);
    release_sec_entity(reinterpret_cast<sec_entity*>(y));
    release_sec_entity(reinterpret_cast<sec_entity*>(z));
}

// An equation curve with its texts, prepared as reading a model prepares it.
sec_crv_fr_eqn* equation_curve(int32_t csys, const char16_t* const texts[3]) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_CRV_FR_EQN, &e), 0);
    auto* c = reinterpret_cast<sec_crv_fr_eqn*>(e);
    c->csys_type = csys;
    for (int i = 0; i < 3; ++i) {
        auto* text = static_cast<char16_t*>(getmem((wslen(texts[i]) + 1) * sizeof(char16_t)));
        wscpy(text, texts[i]);
        xar_append(&c->expression, 1, &text);
    }
    prepare_crv_eqn_expression(c->expression, 3, &c->expr_handle, c->expr_vars, csys, 1);
    return c;
}

TEST(EquationCurveEntities, ACopyIsPreparedAnewAndEvaluatesAlike) {
    const char16_t* texts[3] = {u"r = 2", u"theta = 360*t", u"z = t^2"};
    sec_crv_fr_eqn* c = equation_curve(CRV_EQN_CYLINDRICAL, texts);
    ASSERT_NE(c->expr_handle, nullptr);
    c->t1 = 0.5;
    auto* d = reinterpret_cast<sec_crv_fr_eqn*>(curve_copy(reinterpret_cast<sec_entity*>(c)));
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d->expr_handle, nullptr);
    EXPECT_NE(d->expr_handle, c->expr_handle);
    EXPECT_NE(d->expr_vars[2], nullptr); // z = t^2 is a polynomial
    ASSERT_EQ(xar_count(&d->expression), 3);
    EXPECT_NE(d->expression[1], c->expression[1]);
    EXPECT_EQ(wscmp(d->expression[1], u"theta = 360*t"), 0);
    EXPECT_EQ(d->t1, 0.5);
    EXPECT_EQ(d->csys_type, CRV_EQN_CYLINDRICAL);
    // The source goes; the copy still evaluates: (2 cos 90, 2 sin 90, 1/16) at t = 0.25.
    release_sec_entity(reinterpret_cast<sec_entity*>(c));
    double p[3];
    ASSERT_EQ(eval_expTree(d->csys_type, d->expr_handle, d->expr_vars, 0.25, p, nullptr, nullptr,
                           nullptr, 1),
              0);
    const double e[3] = {2 * std::cos(kPi / 2), 2, 0.0625};
    EXPECT_VEC3_NEAR(p, e, 1e-14);
    release_sec_entity(reinterpret_cast<sec_entity*>(d));
}

TEST(EquationCurveEntities, ACopyWhoseTextsDoNotPrepareHasNoExpression) {
    const char16_t* texts[3] = {u"x = t", u"y = (t", u"z = 0"};
    sec_crv_fr_eqn* c = equation_curve(CRV_EQN_CARTESIAN, texts);
    EXPECT_EQ(c->expr_handle, nullptr);
    auto* d = reinterpret_cast<sec_crv_fr_eqn*>(curve_copy(reinterpret_cast<sec_entity*>(c)));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->expr_handle, nullptr);
    EXPECT_EQ(xar_count(&d->expression), 3); // the texts are kept for the user to mend
    release_sec_entity(reinterpret_cast<sec_entity*>(c));
    release_sec_entity(reinterpret_cast<sec_entity*>(d));
}

} // namespace
