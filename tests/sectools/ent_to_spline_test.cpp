// Entities as interpolating splines: the exact path for cubic B-splines and the refusals.
#include <sectools/ent_to_spline.h>

#include <gtest/gtest.h>

#include "bspline_sample.h"
#include "ent_owned.h"
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_eval.h>
#include <sectools/spline.h>

namespace {

using ent_test::ent_ptr;

TEST(EntToSpline, CubicBsplineTakenOverExactly) {
    bspl_test::curve_data d;
    d.degree = 3;
    d.knots = {0, 0, 0, 0, 0.3, 1, 1, 1, 1};
    d.pnts = {0, 0, 0, 1, 3, 0, 2, -1, 1, 4, 2, 0, 5, 0, 2};
    ent_ptr src(bspl_test::make_entity(d));
    src->flip = -1;
    ent_ptr spl(alloc_spline());
    const double junk[3] = {9, 9, 9};
    xar_append(&reinterpret_cast<sec_spline*>(spl.get())->i_pnts, 1, junk);
    ASSERT_EQ(entity_to_spline_tol(src.get(), spl.get(), 1e-6, E2S_EXACT_CUBIC), K_OK);
    const auto* s = reinterpret_cast<const sec_spline*>(spl.get());
    ASSERT_EQ(xar_count(&s->params), 3);
    ASSERT_EQ(xar_count(&s->i_pnts), 3);
    EXPECT_EQ(s->params[1], 0.3);
    EXPECT_EQ(spl->flip, -1);
    for (int i = 0; i <= 100; ++i) {
        double p[3], q[3];
        eval_section_entity(src.get(), i / 100.0, p, nullptr, nullptr);
        eval_section_entity(spl.get(), i / 100.0, q, nullptr, nullptr);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], q[k], 1e-12) << i;
    }
}

TEST(EntToSpline, Refusals) {
    ent_ptr spl(alloc_spline());
    EXPECT_EQ(entity_to_spline_tol(nullptr, spl.get(), 1e-6, 0), K_FAILED);
    ent_ptr line;
    ent_test::make<sec_line>(SEC_ENT_LINE, line);
    EXPECT_EQ(entity_to_spline_tol(spl.get(), line.get(), 1e-6, 0), K_FAILED);
}

} // namespace
