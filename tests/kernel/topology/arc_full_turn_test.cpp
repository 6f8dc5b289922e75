// Arcs widened to a full turn: the fractions that place the old arc on the new one, by hand.
#include <topology/arc_full_turn.h>

#include <kernel/status.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>

#include <gtest/gtest.h>

#include <cmath>

#include "geometry_test/procedural.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct ArcEntityFullTurn : ::testing::Test {
    void SetUp() override { proc_test::ensure_ent_types(); }
};

TEST_F(ArcEntityFullTurn, FractionsOfSpanAndStart) {
    struct row {
        double t0, t1;
        int flip;
        double span, start;
    };
    const row rows[] = {{1.5 * kPi, 2.0 * kPi, 1, 0.25, 0.75},
                        {1.5 * kPi, 2.5 * kPi, 1, 0.5, 0.75},
                        {0.5 * kPi, kPi, 1, 0.25, 0.25},
                        {0.5 * kPi, kPi, -1, 0.25, 0.5},
                        {0.0, 2 * kPi, 1, 1.0, 0.0}};
    for (const row& r : rows) {
        sec_entity* arc = proc_test::plane_arc_ent(1, 2, 3, r.t0, r.t1);
        arc->flip = r.flip;
        double fr[2];
        ASSERT_EQ(arc_entity_full_turn(arc, fr), K_OK);
        EXPECT_NEAR(fr[0], r.span, 1e-15);
        EXPECT_NEAR(fr[1], r.start, 1e-15);
        const auto* a = reinterpret_cast<const sec_arc*>(arc);
        EXPECT_EQ(a->t0, 0.0);
        EXPECT_NEAR(a->t1, 2 * kPi, 1e-15);
        // Both stored ends at angle 0: (1 + 3, 2, 0).
        EXPECT_NEAR(a->end1[0], 4.0, 1e-12);
        EXPECT_NEAR(a->end1[1], 2.0, 1e-12);
        EXPECT_NEAR(a->end2[0], 4.0, 1e-12);
        release_sec_entity(arc);
    }
}

TEST_F(ArcEntityFullTurn, BadSpansAndTypes) {
    sec_entity* empty = proc_test::plane_arc_ent(0, 0, 1, 1.0, 1.0);
    double fr[2] = {5, 5};
    EXPECT_EQ(arc_entity_full_turn(empty, fr), K_NOT_IMPLEMENTED);
    EXPECT_EQ(fr[0], 0.0);
    EXPECT_EQ(reinterpret_cast<sec_arc*>(empty)->t1, 1.0); // unchanged
    sec_entity* over = proc_test::plane_arc_ent(0, 0, 1, 0.0, 7.0);
    EXPECT_EQ(arc_entity_full_turn(over, fr), K_NOT_IMPLEMENTED);
    sec_entity* line = proc_test::line_ent({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(arc_entity_full_turn(line, fr), K_NOT_IMPLEMENTED);
    EXPECT_EQ(arc_entity_full_turn(nullptr, fr), K_INVALID_INPUT);
    for (sec_entity* e : {empty, over, line})
        release_sec_entity(e);
}

} // namespace
