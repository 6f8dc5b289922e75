// End matching, chain checks and closure tests on lines, arcs and circles whose ends are known
// by construction.
#include <kernel/status.h>
#include <sectools/ent_ends.h>

#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace ent_test;

// The arc of radius r about (x, y) from angle a0 to a1.
ent_ptr arc(double x, double y, double r, double a0, double a1) {
    ent_ptr o;
    auto* a = make<sec_arc>(SEC_ENT_ARC, o);
    set3(a->center, x, y, 0);
    a->radius = r;
    a->t0 = a0;
    a->t1 = a1;
    set3(a->end1, x + r * std::cos(a0), y + r * std::sin(a0), 0);
    set3(a->end2, x + r * std::cos(a1), y + r * std::sin(a1), 0);
    a->flip = 1;
    return o;
}

// Links the entities in order; the owners keep them.
void chain(const std::vector<ent_ptr*>& ents) {
    for (size_t i = 0; i < ents.size(); ++i) {
        (*ents[i])->prev_line_ptr = i > 0 ? ents[i - 1]->get() : nullptr;
        (*ents[i])->next_line_ptr = i + 1 < ents.size() ? ents[i + 1]->get() : nullptr;
    }
}

TEST(NearestEndPnt, TiesKeepTheFirst) {
    const double p[3] = {0, 0, 0};
    // Squared distances 4 and 4 - 5e-10: a tie within 1e-9.
    sec_vec3 ends[2] = {{2, 0, 0}, {0, std::sqrt(4.0 - 5e-10), 0}};
    int32_t i = -1;
    double q = 0;
    nearest_end_pnt(p, ends, &i, &q);
    EXPECT_EQ(i, 0);
    EXPECT_DOUBLE_EQ(q, 4.0);
    // 4 and 3.9: the second.
    ends[1][1] = std::sqrt(3.9);
    nearest_end_pnt(p, ends, &i, &q);
    EXPECT_EQ(i, 1);
    EXPECT_NEAR(q, 3.9, 1e-12);
}

TEST(EntEndsMatch, LinesMeetingEndToStart) {
    ent_ptr a = xy_line(0, 0, 1, 0), b = xy_line(1, 0, 1, 1);
    int32_t e = -1, o = -1;
    ASSERT_EQ(ent_ends_match(b.get(), a.get(), 1e-6, &e, &o), 1);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(o, 1);
    EXPECT_EQ(ent_ends_nearest(b.get(), a.get(), 0.1, &e, &o), 1);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(o, 1);
    // Far apart: no match, and the nearest pair is reported but not within tolerance.
    ent_ptr c = xy_line(5, 5, 6, 6);
    EXPECT_EQ(ent_ends_match(c.get(), a.get(), 0.1, &e, &o), 0);
    EXPECT_EQ(ent_ends_nearest(c.get(), a.get(), 0.1, &e, &o), 0);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(o, 1);
}

TEST(EntEndsMatch, FlipChangesWhichEndIsTheStart) {
    ent_ptr a = xy_line(0, 0, 1, 0), b = xy_line(1, 0, 1, 1);
    reinterpret_cast<sec_line*>(a.get())->flip = -1; // a now runs from (1, 0) to (0, 0)
    int32_t e = -1, o = -1;
    ASSERT_EQ(ent_ends_match(b.get(), a.get(), 1e-6, &e, &o), 1);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(o, 0);
}

TEST(EntEndsMatch, ClosedTypesTakeNoPart) {
    ent_ptr c = xy_circle(0, 0, 1), l = xy_line(1, 0, 2, 0);
    int32_t e, o;
    EXPECT_EQ(ent_ends_match(l.get(), c.get(), 0.1, &e, &o), 0);
    EXPECT_EQ(ent_ends_nearest(l.get(), c.get(), 0.1, &e, &o), 0);
    EXPECT_EQ(ent_ends_match(l.get(), nullptr, 0.1, &e, &o), 0);
}

TEST(EntEndsNearest, PreferSame) {
    // Both ends of a short line lie within 0.1 of the end (0, 0) of `other`; its end 1 is
    // nearer. Without preference and with it, end 1 replaces end 0 (same end of other).
    ent_ptr other = xy_line(0, 0, 5, 0);
    ent_ptr ent = xy_line(0.05, 0, 0.01, 0);
    int32_t e = -1, o = -1;
    EXPECT_EQ(ent_ends_nearest_pref(ent.get(), other.get(), 0.1, &e, &o), 1);
    EXPECT_EQ(e, 1);
    EXPECT_EQ(o, 0);
    EXPECT_EQ(ent_ends_nearest(ent.get(), other.get(), 0.1, &e, &o), 1);
    EXPECT_EQ(e, 1);
    // A line whose start is within tolerance of other's start and whose end is nearer to
    // other's end: with preference the first pair stays, without it the nearer one wins.
    ent_ptr other2 = xy_line(0, 0, 0.3, 0);
    ent_ptr ent2 = xy_line(0.05, 0, 0.29, 0);
    EXPECT_EQ(ent_ends_nearest_pref(ent2.get(), other2.get(), 0.1, &e, &o), 1);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(o, 0);
    EXPECT_EQ(ent_ends_nearest(ent2.get(), other2.get(), 0.1, &e, &o), 1);
    EXPECT_EQ(e, 1);
    EXPECT_EQ(o, 1);
    // Starting from end 1: its pair (1, 1) is within tolerance and stays.
    EXPECT_EQ(ent_ends_nearest_pref_rev(ent2.get(), other2.get(), 0.1, &e, &o), 1);
    EXPECT_EQ(e, 1);
    EXPECT_EQ(o, 1);
    // With preference both outputs are required.
    EXPECT_EQ(ent_ends_nearest_pref(ent2.get(), other2.get(), 0.1, nullptr, &o), 0);
}

TEST(EntEndsNearest, MarginKeepsNearTies) {
    // End 0 at squared distance 0.0025, end 1 at 0.0025 - 5e-10: the margin keeps end 0.
    ent_ptr other = xy_line(0, 0, 5, 0);
    ent_ptr ent = xy_line(0.05, 0, 0, std::sqrt(0.0025 - 5e-10));
    int32_t e = -1, o = -1;
    EXPECT_EQ(ent_ends_nearest_m(ent.get(), other.get(), 0.1, &e, &o), 1);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(ent_ends_nearest(ent.get(), other.get(), 0.1, &e, &o), 1);
    EXPECT_EQ(e, 1);
}

TEST(CheckEntityChain, Triangle) {
    ent_ptr a = xy_line(0, 0, 1, 0), b = xy_line(1, 0, 0, 1), c = xy_line(0, 1, 0, 0);
    chain({&a, &b, &c});
    EXPECT_EQ(check_entity_chain(a.get(), 1e-6, 1), ENT_CHAIN_OK);
    EXPECT_EQ(check_entity_chain(a.get(), 1e-6, 0), ENT_CHAIN_OK);
    // The last line reversed still joins end to end: matching does not look at directions.
    ent_ptr cr = xy_line(0, 0, 0, 1);
    chain({&a, &b, &cr});
    EXPECT_EQ(check_entity_chain(a.get(), 1e-6, 1), ENT_CHAIN_OK);
    // A gap larger than the tolerance between the last and the first.
    ent_ptr cg = xy_line(0, 1, 0, 0.01);
    chain({&a, &b, &cg});
    EXPECT_EQ(check_entity_chain(a.get(), 1e-6, 1), ENT_CHAIN_NOT_CLOSED);
    EXPECT_EQ(check_entity_chain(a.get(), 1e-6, 0), ENT_CHAIN_OK);
    EXPECT_EQ(check_entity_chain(a.get(), 0.1, 1), ENT_CHAIN_OK);
}

TEST(CheckEntityChain, ForksAndBreaks) {
    // The third line leaves the second at the end where the second was entered.
    ent_ptr a = xy_line(0, 0, 1, 0), b = xy_line(1, 0, 1, 1), c = xy_line(1, 0, 2, 0);
    chain({&a, &b, &c});
    EXPECT_EQ(check_entity_chain(a.get(), 1e-6, 0), ENT_CHAIN_SAME_END);
    // Neighbours that do not touch.
    ent_ptr d = xy_line(3, 3, 4, 4);
    chain({&a, &b, &d});
    EXPECT_EQ(check_entity_chain(a.get(), 1e-6, 0), ENT_CHAIN_BROKEN);
    EXPECT_EQ(check_entity_chain(nullptr, 1e-6, 0), ENT_CHAIN_BROKEN);
    // Closing back on the first entity's end that already meets the second.
    ent_ptr e = xy_line(0, 0, 1, 0), f = xy_line(1, 0, 2, 1), g = xy_line(2, 1, 1, 0);
    chain({&e, &f, &g});
    EXPECT_EQ(check_entity_chain(e.get(), 1e-6, 1), ENT_CHAIN_SAME_END);
}

TEST(CheckEntityChain, OneAndTwoEntities) {
    ent_ptr c = xy_circle(0, 0, 1);
    EXPECT_EQ(check_entity_chain(c.get(), 1e-6, 1), ENT_CHAIN_OK);
    ent_ptr l = xy_line(0, 0, 1, 0);
    EXPECT_EQ(check_entity_chain(l.get(), 1e-6, 1), ENT_CHAIN_NOT_CLOSED);
    EXPECT_EQ(check_entity_chain(l.get(), 1e-6, 0), ENT_CHAIN_OK);
    // Two half circles close; a half circle and a quarter do not.
    ent_ptr h1 = arc(0, 0, 1, 0, kPi), h2 = arc(0, 0, 1, kPi, 2 * kPi);
    chain({&h1, &h2});
    EXPECT_EQ(check_entity_chain(h1.get(), 1e-6, 1), ENT_CHAIN_OK);
    ent_ptr q = arc(0, 0, 1, kPi, 1.5 * kPi);
    chain({&h1, &q});
    EXPECT_EQ(check_entity_chain(h1.get(), 1e-6, 1), ENT_CHAIN_NOT_CLOSED);
    EXPECT_EQ(check_entity_chain(h1.get(), 1e-6, 0), ENT_CHAIN_OK);
}

TEST(IsEntityClosed, ClosedAndDegenerate) {
    ent_ptr big = xy_circle(0, 0, 1);
    int32_t deg = -1;
    EXPECT_EQ(is_entity_closed_nondegen(big.get(), 1e-6, &deg), 1);
    EXPECT_EQ(deg, 0);
    EXPECT_EQ(is_entity_closed_tol(big.get(), 1e-6), 1);
    // Circumference 2 pi 1e-4 below the tolerance 1e-3.
    ent_ptr tiny = xy_circle(0, 0, 1e-4);
    EXPECT_EQ(is_entity_closed_nondegen(tiny.get(), 1e-3, &deg), 0);
    EXPECT_EQ(deg, 3);
    // A line never closes, however short.
    ent_ptr l = xy_line(0, 0, 1e-8, 0);
    EXPECT_EQ(is_entity_closed_tol(l.get(), 1e-6), 1);
    EXPECT_EQ(is_entity_closed_nondegen(l.get(), 1e-6, &deg), 0);
    EXPECT_EQ(deg, 0);
    // An open arc does not close.
    ent_ptr a = arc(0, 0, 1, 0, kPi);
    EXPECT_EQ(is_entity_closed_tol(a.get(), 1e-6), 0);
    EXPECT_EQ(is_entity_closed_nondegen(a.get(), 1e-6, &deg), 0);
}

TEST(IsEntityDegenerate2d, LinesAndPoints) {
    ent_ptr shortl = xy_line(0, 0, 5e-10, 0);
    EXPECT_EQ(is_entity_degenerate_2d_std(shortl.get()), 1);
    ent_ptr longl = xy_line(0, 0, 1, 0);
    EXPECT_EQ(is_entity_degenerate_2d_std(longl.get()), 0);
    EXPECT_EQ(is_entity_degenerate_2d(longl.get(), 2.0), 1);
    ent_ptr p;
    make<sec_point>(SEC_ENT_POINT, p);
    EXPECT_EQ(is_entity_degenerate_2d_std(p.get()), 0);
    EXPECT_EQ(is_entity_degenerate_2d_std(nullptr), 0);
    const double small[6] = {0, 0, 0, 5e-10, 5e-10, 7};
    const double wide[6] = {0, 0, 0, 1e-9, 0, 0};
    EXPECT_EQ(is_outline_degenerate(small), 1);
    EXPECT_EQ(is_outline_degenerate(wide), 0);
}

} // namespace
