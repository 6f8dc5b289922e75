// The arc transform: a quarter arc turned and moved keeps its radius and runs between the images
// of its ends; a transform that tilts it out of the xy plane leaves it as it was.
#include <kernel/status.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_arc_xform.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>

#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

// The quarter of the unit circle about (1, 0) from (2, 0) to (1, 1).
sec_entity* arc_xform_quarter() {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_ARC, &e), K_OK);
    auto* a = reinterpret_cast<sec_arc*>(e);
    a->flip = 1;
    a->center[0] = 1;
    a->radius = 1;
    a->t0 = 0;
    a->t1 = kPi / 2;
    a->end1[0] = 2;
    a->end2[0] = 1;
    a->end2[1] = 1;
    return e;
}

void arc_xform_expect_point(const sec_entity* e, double t, double x, double y) {
    double p[3];
    ASSERT_EQ(eval_section_entity(e, t, p, nullptr, nullptr), K_OK);
    EXPECT_NEAR(p[0], x, 1e-12) << t;
    EXPECT_NEAR(p[1], y, 1e-12) << t;
}

TEST(TransformArcEntity, AQuarterTurnAndAShiftMoveTheArcAndKeepItAnArc) {
    sec_entity* e = arc_xform_quarter();
    // x axis to (0, 1, 0), y axis to (-1, 0, 0) (axes as columns), origin (5, 0, 0):
    // (x, y) goes to (5 - y, x).
    const double turn[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {5, 0, 0}};
    ASSERT_EQ(transform_arc_entity(turn, e), K_OK);
    EXPECT_EQ(e->type & SEC_TYPE_CODE_MASK, SEC_ENT_ARC);
    const auto* a = reinterpret_cast<const sec_arc*>(e);
    EXPECT_NEAR(a->radius, 1.0, 1e-12);
    EXPECT_NEAR(a->center[0], 5.0, 1e-12);
    EXPECT_NEAR(a->center[1], 1.0, 1e-12);
    // (2, 0) -> (5, 2); (1, 1) -> (4, 1); the middle (1 + 1/sqrt2, 1/sqrt2) -> (5 - 1/sqrt2,
    // 1 + 1/sqrt2).
    arc_xform_expect_point(e, 0.0, 5, 2);
    arc_xform_expect_point(e, 1.0, 4, 1);
    arc_xform_expect_point(e, 0.5, 5 - std::sqrt(0.5), 1 + std::sqrt(0.5));
    release_sec_entity(e);
}

TEST(TransformArcEntity, ATransformThatTiltsTheArcLeavesItAsItWas) {
    sec_entity* e = arc_xform_quarter();
    // A quarter turn about x: the arc would stand upright.
    const double tilt[4][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {0, 0, 0}};
    EXPECT_NE(transform_arc_entity(tilt, e), K_OK);
    arc_xform_expect_point(e, 0.0, 2, 0);
    arc_xform_expect_point(e, 1.0, 1, 1);
    release_sec_entity(e);
}

TEST(TransformArcEntity, RefusesWhatIsNotAnArc) {
    sec_entity* line = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_LINE, &line), K_OK);
    const double identity[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    EXPECT_EQ(transform_arc_entity(identity, line), K_INVALID_INPUT);
    EXPECT_EQ(transform_arc_entity(identity, nullptr), K_INVALID_INPUT);
    sec_entity* arc = arc_xform_quarter();
    EXPECT_EQ(transform_arc_entity(nullptr, arc), K_INVALID_INPUT);
    release_sec_entity(arc);
    release_sec_entity(line);
}

} // namespace
