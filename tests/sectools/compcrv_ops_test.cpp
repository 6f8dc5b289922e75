// Composite curve operations on composites of lines and arcs built by hand.
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/compcrv_ops.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_list.h>

#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ent_test;

sec_entity* new_line(double x0, double y0, double x1, double y1) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_LINE, &e), K_OK);
    auto* l = reinterpret_cast<sec_line*>(e);
    set3(l->end1, x0, y0, 0);
    set3(l->end2, x1, y1, 0);
    l->flip = 1;
    return e;
}

sec_entity* new_arc() {
    // The upper half of the unit circle about (2, 0): from (3, 0) to (1, 0).
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_ARC, &e), K_OK);
    auto* a = reinterpret_cast<sec_arc*>(e);
    set3(a->center, 2, 0, 0);
    a->radius = 1;
    a->t0 = 0;
    a->t1 = kPi;
    set3(a->end1, 3, 0, 0);
    set3(a->end2, 1, 0, 0);
    a->flip = 1;
    return e;
}

sec_compcrv* composite(ent_ptr& o, std::initializer_list<sec_compref> refs) {
    auto* c = make<sec_compcrv>(SEC_ENT_COMPCRV, o);
    for (const sec_compref& r : refs)
        xar_append(&c->comprefs, 1, &r);
    return c;
}

TEST(IsCompCrv, ByLowByte) {
    ent_ptr o;
    sec_compcrv* c = composite(o, {});
    EXPECT_EQ(is_comp_crv(o.get()), 1);
    c->type |= SEC_FLAG_CONSTRUCTION;
    EXPECT_EQ(is_comp_crv(o.get()), 1);
    ent_ptr l(new_line(0, 0, 1, 0));
    EXPECT_EQ(is_comp_crv(l.get()), 0);
}

TEST(CompcrvToEntityList, CopiesWithTheirDirections) {
    ent_ptr o;
    // The line (0,0)-(1,0) walked backwards, then the half arc.
    composite(o, {{new_line(0, 0, 1, 0), -1, 1}, {new_arc(), 1, 1}});
    sec_entity* first = nullptr;
    sec_entity* last = nullptr;
    ASSERT_EQ(compcrv_to_entity_list(o.get(), &first, &last), 2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->next_line_ptr, last);
    EXPECT_EQ(last->prev_line_ptr, first);
    EXPECT_EQ(last->next_line_ptr, nullptr);
    EXPECT_EQ(first->flip, -1);
    EXPECT_EQ(last->flip, 1);
    // The copies are new entities that run as the composite's components do.
    auto* comp = reinterpret_cast<sec_compcrv*>(o.get());
    EXPECT_NE(first, comp->comprefs[0].component_ptr);
    double p[3];
    eval_section_entity(first, 0.0, p, nullptr, nullptr);
    EXPECT_NEAR(p[0], 1.0, 1e-12);
    eval_section_entity(last, 0.5, p, nullptr, nullptr);
    EXPECT_NEAR(p[0], 2.0, 1e-12);
    EXPECT_NEAR(p[1], 1.0, 1e-12);
    release_entity_list(first);
    // An empty composite.
    ent_ptr e;
    composite(e, {});
    first = last = reinterpret_cast<sec_entity*>(&first);
    EXPECT_EQ(compcrv_to_entity_list(e.get(), &first, &last), 0);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(last, nullptr);
}

TEST(CompcrvParamOfComponent, UnitsAlongTheWhole) {
    ent_ptr o;
    sec_compcrv* c = composite(o, {{new_line(0, 0, 1, 0), 1, 1},
                                   {new_line(1, 0, 2, 0), -1, 1},
                                   {new_line(2, 0, 3, 0), 1, 1}});
    double out = -1;
    compcrv_param_of_component(o.get(), 1, 0.25, &out);
    EXPECT_DOUBLE_EQ(out, 1.75);
    compcrv_param_of_component(o.get(), 2, 0.25, &out);
    EXPECT_DOUBLE_EQ(out, 2.25);
    // Reversed composite (flip word -1): positions count from the other end.
    c->always_1 = -1;
    compcrv_param_of_component(o.get(), 2, 0.25, &out); // b = 0.75, 3 - 2 - 0.75
    EXPECT_DOUBLE_EQ(out, 0.25);
    compcrv_param_of_component(o.get(), 1, 0.25, &out); // b = 0.25, 3 - 1 - 0.25
    EXPECT_DOUBLE_EQ(out, 1.75);
}

TEST(ReverseCompcrvComps, OrderAndDirections) {
    ent_ptr o;
    sec_entity* a = new_line(0, 0, 1, 0);
    sec_entity* b = new_line(1, 0, 2, 0);
    sec_compcrv* c = composite(o, {{a, 1, 1}, {b, -1, 0}});
    reverse_compcrv_comps(o.get());
    ASSERT_EQ(xar_count(&c->comprefs), 2);
    EXPECT_EQ(c->comprefs[0].component_ptr, b);
    EXPECT_EQ(c->comprefs[0].component_flip, 1);
    EXPECT_EQ(c->comprefs[0].copied, 0);
    EXPECT_EQ(c->comprefs[1].component_ptr, a);
    EXPECT_EQ(c->comprefs[1].component_flip, -1);
    EXPECT_EQ(c->comprefs[1].copied, 1);
    // b is not owned by the composite: released here.
    c->comprefs[0].copied = 1;
    // Another entity is left alone.
    ent_ptr l(new_line(0, 0, 1, 0));
    reverse_compcrv_comps(l.get());
    EXPECT_EQ(l->flip, 1);
}

TEST(SetCompcrvTypeFlags, OwnedComponentsOnly) {
    ent_ptr shared(new_line(1, 0, 2, 0));
    ent_ptr o;
    sec_entity* owned = new_line(0, 0, 1, 0);
    composite(o, {{owned, 1, 1}, {shared.get(), 1, 0}});
    EXPECT_EQ(set_compcrv_type_flags(o.get(), SEC_FLAG_CONSTRUCTION, 1), K_OK);
    EXPECT_EQ(o->type, SEC_ENT_COMPCRV | SEC_FLAG_CONSTRUCTION);
    EXPECT_EQ(owned->type, SEC_ENT_LINE | SEC_FLAG_CONSTRUCTION);
    EXPECT_EQ(shared->type, SEC_ENT_LINE);
    set_compcrv_type_flags(o.get(), SEC_FLAG_CONSTRUCTION, 0);
    EXPECT_EQ(o->type, SEC_ENT_COMPCRV);
    EXPECT_EQ(owned->type, SEC_ENT_LINE);
}

TEST(LinkEntityAfter, LinksBothWays) {
    ent_ptr a(new_line(0, 0, 1, 0)), b(new_line(1, 0, 2, 0)), c(new_line(5, 5, 6, 6));
    b->next_line_ptr = c.get();
    EXPECT_EQ(link_entity_after(a.get(), b.get()), b.get());
    EXPECT_EQ(a->next_line_ptr, b.get());
    EXPECT_EQ(b->prev_line_ptr, a.get());
    EXPECT_EQ(b->next_line_ptr, nullptr);
    EXPECT_EQ(link_entity_after(nullptr, c.get()), c.get());
    EXPECT_EQ(c->prev_line_ptr, nullptr);
    a->next_line_ptr = nullptr; // the owners release each entity on its own
}

} // namespace
