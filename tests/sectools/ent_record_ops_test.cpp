// Direction words stored by type and spline tangents recomputed through the points: the
// tangents of the cubic through points of a known cubic are that cubic's derivatives.
#include <sectools/ent_record_ops.h>

#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>
#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>

#include "qb_test/stderr_capture.h"

namespace {

TEST(SetEntityDirWord, StoredOnlyWhereTheTypeHasOne) {
    sec_entity* arc = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_TRF_ARC, &arc), K_OK);
    EXPECT_EQ(set_entity_dir_word(arc, -1), 0);
    EXPECT_EQ(arc->flip, -1);
    EXPECT_EQ(set_entity_dir_word(arc, 1), 0);
    EXPECT_EQ(arc->flip, 1);
    // A 3D construction line keeps a surface id in that word: untouched.
    sec_entity* sline = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_SLINE, &sline), K_OK);
    reinterpret_cast<sec_line3d*>(sline)->geom_id = 42;
    EXPECT_EQ(set_entity_dir_word(sline, -1), 0);
    EXPECT_EQ(reinterpret_cast<sec_line3d*>(sline)->geom_id, 42);
    EXPECT_EQ(set_entity_dir_word(nullptr, 1), 0);
    release_sec_entity(arc);
    release_sec_entity(sline);
}

TEST(ComputeSplineEnt, TangentsOfTheCubicThroughItsPoints) {
    // x(t) = t^3 at t = 0, 1, 2, 3 with both end tangents given (0 and 27): the interpolant is
    // the cubic itself, so the inner tangents are 3 t^2 = 3 and 12.
    sec_entity* e = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_SPLINE, &e), K_OK);
    resize_spline(e, 4);
    auto* s = reinterpret_cast<sec_spline*>(e);
    for (int i = 0; i < 4; ++i) {
        s->params[i] = i;
        s->i_pnts[i][0] = i * i * i;
        s->i_pnts[i][1] = s->i_pnts[i][2] = 0;
        s->tangts[i][0] = s->tangts[i][1] = s->tangts[i][2] = 0;
    }
    s->tangts[3][0] = 27;
    s->tan_cond = SEC_TAN_START | SEC_TAN_END;
    ASSERT_EQ(compute_spline_ent(e), 0);
    EXPECT_NEAR(s->tangts[0][0], 0.0, 1e-12);
    EXPECT_NEAR(s->tangts[1][0], 3.0, 1e-12);
    EXPECT_NEAR(s->tangts[2][0], 12.0, 1e-12);
    EXPECT_NEAR(s->tangts[3][0], 27.0, 1e-12);
    // Arrays of different lengths: reported, 100, nothing changed.
    xar_resize(&s->tangts, 3);
    s->tangts[1][0] = 5;
    const std::string msg = qb_test::stderr_of([&] { EXPECT_EQ(compute_spline_ent(e), 100); });
    EXPECT_NE(msg.find("spline's arrays not all same length"), std::string::npos) << msg;
    EXPECT_EQ(s->tangts[1][0], 5.0);
    EXPECT_EQ(compute_spline_ent(nullptr), K_INVALID_INPUT);
    release_sec_entity(e);
}

} // namespace
