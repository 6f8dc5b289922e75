// Arc-length tables against closed forms: a spline x(t) = (t^2 + t) / 2 (speed t + 1/2, length
// (t^2 + t) / 2) and an arc of radius 2 over half a turn (length 2 pi t, speed 2 pi).
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_arclen_table.h>
#include <sectools/spline.h>

#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ent_test;

// The cubic Hermite from (0, 0, 0) to (1, 0, 0) with end tangents 1/2 and 3/2 along x:
// x(t) = (t^2 + t) / 2.
ent_ptr quad_spline() {
    ent_ptr o(alloc_spline());
    resize_spline(o.get(), 2);
    auto* s = reinterpret_cast<sec_spline*>(o.get());
    set3(s->i_pnts[0], 0, 0, 0);
    set3(s->i_pnts[1], 1, 0, 0);
    set3(s->tangts[0], 0.5, 0, 0);
    set3(s->tangts[1], 1.5, 0, 0);
    s->params[0] = 0;
    s->params[1] = 1;
    return o;
}

TEST(EntArclenTable, LengthsAndSpeedsAgainstClosedForms) {
    ent_ptr spl = quad_spline();
    spl_data* t = alloc_spl_data();
    ASSERT_EQ(ent_arclen_table(spl.get(), 4, nullptr, t), K_OK);
    ASSERT_EQ(xar_count(&t->params), 5);
    EXPECT_EQ(t->dim, 1);
    for (int i = 0; i <= 4; ++i) {
        const double x = i / 4.0;
        EXPECT_DOUBLE_EQ(t->params[i], x);
        EXPECT_NEAR(t->pnts[i], (x * x + x) / 2, 1e-14);
        EXPECT_NEAR(t->tangts[i], x + 0.5, 1e-14);
    }
    // The table interpolates the length between its points too.
    double s = 0, ds = 0;
    eval_spl_data(t, 0.3, 0, &s, &ds, nullptr);
    EXPECT_NEAR(s, (0.09 + 0.3) / 2, 1e-14);
    EXPECT_NEAR(ds, 0.8, 1e-14);

    ent_ptr arc;
    auto* a = make<sec_trf_arc>(SEC_ENT_TRF_ARC, arc);
    a->radius = 2;
    set3(a->center, 1, 2, 3);
    set3(a->x_vec, 0, 1, 0);
    set3(a->y_vec, 0, 0, 1);
    set3(a->z_vec, 1, 0, 0);
    a->t0 = 0.5;
    a->t1 = 0.5 + kPi;
    ASSERT_EQ(ent_arclen_table(arc.get(), 3, nullptr, t), K_OK);
    for (int i = 0; i <= 3; ++i) {
        EXPECT_NEAR(t->pnts[i], 2 * kPi * i / 3.0, 1e-12);
        EXPECT_NEAR(t->tangts[i], 2 * kPi, 1e-12);
    }
    release_spl_data(t);
}

TEST(EntArclenTable, BadInputIsRefused) {
    ent_ptr spl = quad_spline();
    spl_data* t = alloc_spl_data();
    testing::internal::CaptureStderr();
    EXPECT_EQ(ent_arclen_table(nullptr, 4, nullptr, t), K_INVALID_INPUT);
    EXPECT_EQ(ent_arclen_table(spl.get(), 0, nullptr, t), K_INVALID_INPUT);
    EXPECT_EQ(ent_arclen_table(spl.get(), 4, nullptr, nullptr), K_INVALID_INPUT);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ent_arclen_table"), std::string::npos);
    release_spl_data(t);
}

} // namespace
