// With the host's switch "check_and_trim_any_ent" off (bound before the first trim, as the trims
// keep the switch for the life of the process), the length of a trimmed interval is tested only
// on entities that have two ends: a circle or an infinite line trims over an interval far
// shorter than the tolerance, while a line or an arc refuses it.
#include "ent_xform_support.h"

#include <sectools/ent_eval.h>
#include <sectools/ent_trim.h>

#include <qb/registry.h>

#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace xform_test;

int trim_any_switch_off() {
    return 0;
}

class TrimAnySwitchOff : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NE(
            tal_bind("check_and_trim_any_ent", reinterpret_cast<tal_func>(&trim_any_switch_off)),
            0);
    }
};

// 1e-4 of a unit parameter: far below the tolerance on every entity below.
constexpr double kA = 0.1, kB = 0.1001, kTolerance = 0.01;

TEST_F(TrimAnySwitchOff, ACircleTrimsOverAShortInterval) {
    ent_ptr o;
    sec_circle* c = make<sec_circle>(SEC_ENT_CIRCLE, o);
    set3(c->center, -1, 2, 0);
    c->radius = 1.5;
    sec_entity* out = nullptr;
    ASSERT_EQ(trim_sec_entity_min_len(o.get(), kA, kB, &out, kTolerance), K_OK);
    ent_ptr owned(out);
    ASSERT_NE(out, nullptr);
    // The trimmed arc runs from the circle's point at angle 2 pi a to the one at 2 pi b.
    double p0[3], p1[3];
    eval_section_entity(out, 0.0, p0, nullptr, nullptr);
    eval_section_entity(out, 1.0, p1, nullptr, nullptr);
    const double a0 = 2 * kPi * kA, a1 = 2 * kPi * kB;
    EXPECT_NEAR(p0[0], -1 + 1.5 * std::cos(a0), 1e-12);
    EXPECT_NEAR(p0[1], 2 + 1.5 * std::sin(a0), 1e-12);
    EXPECT_NEAR(p1[0], -1 + 1.5 * std::cos(a1), 1e-12);
    EXPECT_NEAR(p1[1], 2 + 1.5 * std::sin(a1), 1e-12);
}

TEST_F(TrimAnySwitchOff, AnInfiniteLineTrimsOverAShortInterval) {
    ent_ptr o;
    sec_line* l = make<sec_line>(SEC_ENT_LINE, o);
    set3(l->end1, 0, 0, 0);
    set3(l->end2, 4, 0, 0);
    l->gen_info.attributes = SEC_ATTR_INFINITE_LINE;
    sec_entity* out = nullptr;
    ASSERT_EQ(trim_sec_entity_min_len(o.get(), kA, kB, &out, kTolerance), K_OK);
    ent_ptr owned(out);
    ASSERT_NE(out, nullptr);
    const sec_line* t = reinterpret_cast<const sec_line*>(out);
    EXPECT_NEAR(t->end1[0], 0.4, 1e-12);
    EXPECT_NEAR(t->end2[0], 0.4004, 1e-12);
}

TEST_F(TrimAnySwitchOff, EntitiesWithEndsStillRefuseAShortInterval) {
    ent_ptr line;
    sec_line* l = make<sec_line>(SEC_ENT_LINE, line);
    set3(l->end1, 0, 0, 0);
    set3(l->end2, 4, 0, 0);
    ent_ptr arc;
    sec_arc* a = make<sec_arc>(SEC_ENT_ARC, arc);
    a->radius = 1.5;
    a->t0 = 0.0;
    a->t1 = 3.0;
    set3(a->end1, 1.5, 0, 0);
    set3(a->end2, 1.5 * std::cos(3.0), 1.5 * std::sin(3.0), 0);
    for (const ent_ptr* e : {&line, &arc}) {
        sec_entity* out = nullptr;
        EXPECT_EQ(trim_sec_entity_min_len(e->get(), kA, kB, &out, kTolerance), ENT_TRIM_TOO_SHORT);
        EXPECT_EQ(out, nullptr);
    }
    // A longer interval of the same line trims.
    sec_entity* out = nullptr;
    ASSERT_EQ(trim_sec_entity_min_len(line.get(), 0.1, 0.2, &out, kTolerance), K_OK);
    ent_ptr owned(out);
    EXPECT_NEAR(reinterpret_cast<const sec_line*>(out)->end2[0], 0.8, 1e-12);
}

} // namespace
