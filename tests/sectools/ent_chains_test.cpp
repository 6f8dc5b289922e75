// Ordering entities into chains, and the array and list conversions around it.
#include <sectools/ent_chain.h>

#include <kernel/status.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_list.h>
#include <sectools/sec_entity.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace ent_test;

sec_entity* chn_line(double ax, double ay, double bx, double by) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_LINE, &e), K_OK);
    auto* l = reinterpret_cast<sec_line*>(e);
    l->flip = 1;
    set3(l->end1, ax, ay, 0);
    set3(l->end2, bx, by, 0);
    return e;
}

// Owns the entities of a test; arrays only borrow them.
struct chn_pool {
    std::vector<ent_ptr> ents;
    sec_entity* add(sec_entity* e) {
        ents.emplace_back(e);
        return e;
    }
};

sec_entity** chn_array(std::initializer_list<sec_entity*> ents) {
    auto** a = static_cast<sec_entity**>(xar_alloc(0, sizeof(sec_entity*), 4));
    for (sec_entity* e : ents)
        xar_append(&a, 1, &e);
    return a;
}

// The point of e at its chain start or end, honouring its flip.
void chn_end(const sec_entity* e, int end, double* p) {
    const auto* l = reinterpret_cast<const sec_line*>(e);
    const bool at_end2 = (end == 1) == (l->flip >= 0);
    for (int k = 0; k < 3; ++k)
        p[k] = at_end2 ? l->end2[k] : l->end1[k];
}

void expect_connected(sec_entity* const* chain, const int32_t* dirs) {
    const int32_t n = xar_count(&chain);
    for (int32_t i = 1; i < n; ++i) {
        // With dirs the flips were left alone: the factor gives the direction.
        double a[3], b[3];
        const auto* prev = reinterpret_cast<const sec_line*>(chain[i - 1]);
        const auto* cur = reinterpret_cast<const sec_line*>(chain[i]);
        const int fp = dirs ? dirs[i - 1] * prev->flip : prev->flip;
        const int fc = dirs ? dirs[i] * cur->flip : cur->flip;
        for (int k = 0; k < 3; ++k) {
            a[k] = fp >= 0 ? prev->end2[k] : prev->end1[k];
            b[k] = fc >= 0 ? cur->end1[k] : cur->end2[k];
        }
        EXPECT_NEAR(a[0], b[0], 1e-12);
        EXPECT_NEAR(a[1], b[1], 1e-12);
    }
}

TEST(EntChains, FrontThenBack) {
    chn_pool pool;
    sec_entity* l1 = pool.add(chn_line(0, 0, 1, 0));
    sec_entity* l2 = pool.add(chn_line(1, 0, 1, 1));
    sec_entity* l3 = pool.add(chn_line(1, 1, 0, 1));
    sec_entity** arr = chn_array({l2, l1, l3});
    int32_t* dirs = nullptr;
    ASSERT_EQ(chain_entities_simple(&arr, &dirs, 1e-9), 0);
    ASSERT_EQ(xar_count(&arr), 3);
    EXPECT_EQ(arr[0], l1);
    EXPECT_EQ(arr[1], l2);
    EXPECT_EQ(arr[2], l3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dirs[i], 1);
    xar_free(&arr);
    xar_free(&dirs);
}

TEST(EntChains, ReversedLineIsTurnedOrReported) {
    chn_pool pool;
    sec_entity* a = pool.add(chn_line(0, 0, 1, 0));
    sec_entity* b = pool.add(chn_line(2, 0, 1, 0)); // runs against the chain
    sec_entity** arr = chn_array({a, b});
    ASSERT_EQ(chain_entities_simple(&arr, nullptr, 1e-9), 0);
    EXPECT_EQ(b->flip, -1);
    expect_connected(arr, nullptr);
    xar_free(&arr);

    b->flip = 1;
    arr = chn_array({a, b});
    int32_t* dirs = nullptr;
    ASSERT_EQ(chain_entities_simple(&arr, &dirs, 1e-9), 0);
    EXPECT_EQ(b->flip, 1);
    ASSERT_EQ(xar_count(&dirs), 2);
    EXPECT_EQ(dirs[0], 1);
    EXPECT_EQ(dirs[1], -1);
    expect_connected(arr, dirs);
    xar_free(&arr);
    xar_free(&dirs);
}

TEST(EntChains, TwoTrianglesMakeTwoChains) {
    chn_pool pool;
    std::vector<sec_entity*> t;
    // Triangle (0,0) (1,0) (0,1) and triangle (5,5) (6,5) (5,6), mixed and partly reversed.
    t.push_back(pool.add(chn_line(0, 0, 1, 0)));
    t.push_back(pool.add(chn_line(6, 5, 5, 5)));
    t.push_back(pool.add(chn_line(0, 1, 1, 0)));
    t.push_back(pool.add(chn_line(5, 6, 6, 5)));
    t.push_back(pool.add(chn_line(0, 1, 0, 0)));
    t.push_back(pool.add(chn_line(5, 5, 5, 6)));
    sec_entity** arr = chn_array({t[0], t[1], t[2], t[3], t[4], t[5]});
    sec_entity*** chains = nullptr;
    int32_t** dirs = nullptr;
    ASSERT_EQ(sort_ents_into_chains(&arr, &chains, &dirs, 1e-9), 0);
    EXPECT_EQ(arr, nullptr);
    ASSERT_EQ(xar_count(&chains), 2);
    ASSERT_EQ(xar_count(&dirs), 2);
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(xar_count(&chains[c]), 3);
        expect_connected(chains[c], dirs[c]);
        // Every entity of a chain is of one triangle.
        const double x = reinterpret_cast<sec_line*>(chains[c][0])->end1[0];
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(reinterpret_cast<sec_line*>(chains[c][i])->end1[0] >= 5, x >= 5);
        xar_free(&chains[c]);
        xar_free(&dirs[c]);
    }
    for (sec_entity* e : t)
        EXPECT_EQ(e->flip, 1); // directions only reported
    xar_free(&chains);
    xar_free(&dirs);
}

TEST(EntChains, CoordinateSystemOnTheEndIsNotChained) {
    chn_pool pool;
    sec_entity* a = pool.add(chn_line(0, 0, 1, 0));
    sec_entity* b = pool.add(chn_line(1, 0, 2, 0));
    sec_entity* cs = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_COORD_SYS, &cs), K_OK);
    pool.add(cs);
    auto* c = reinterpret_cast<sec_coord_sys*>(cs);
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1}, o[3] = {2, 0, 0};
    put_vectors(c->local_sys, x, y, z, o);
    sec_entity** arr = chn_array({a, b, cs});
    sec_entity** rest = nullptr;
    // Its origin touches the chain's end, but a system has no ends to match: it is left over.
    EXPECT_EQ(chain_entities(&arr, nullptr, 1e-9, &rest), ENT_CHAIN_STOPPED);
    ASSERT_EQ(xar_count(&arr), 2);
    EXPECT_EQ(arr[1], b);
    ASSERT_EQ(xar_count(&rest), 1);
    EXPECT_EQ(rest[0], cs);
    xar_free(&arr);
    xar_free(&rest);
}

TEST(EntChains, LeftOversAndFlaggedEntities) {
    chn_pool pool;
    sec_entity* a = pool.add(chn_line(0, 0, 1, 0));
    sec_entity* far = pool.add(chn_line(5, 5, 6, 6));
    sec_entity* known = pool.add(chn_line(1, 0, 2, 0));
    known->type |= SEC_FLAG_KNOWN;
    // Without rest the failed chain leaves the array as it came.
    sec_entity** arr = chn_array({a, far});
    EXPECT_EQ(chain_entities_simple(&arr, nullptr, 1e-9), ENT_CHAIN_STOPPED);
    ASSERT_EQ(xar_count(&arr), 2);
    EXPECT_EQ(arr[1], far);
    xar_free(&arr);
    // A flagged entity touching the chain is left out of it.
    arr = chn_array({a, known});
    EXPECT_EQ(chain_entities_simple(&arr, nullptr, 1e-9), 0);
    ASSERT_EQ(xar_count(&arr), 1);
    xar_free(&arr);
    sec_entity** empty = nullptr;
    EXPECT_EQ(chain_entities_simple(&empty, nullptr, 1e-9), ENT_CHAIN_NOTHING);
}

TEST(EntChains, ListChainedInPlaceAndAsACopy) {
    chn_pool pool;
    sec_entity* l1 = pool.add(chn_line(0, 0, 1, 0));
    sec_entity* l2 = pool.add(chn_line(1, 0, 1, 1));
    sec_entity* l3 = pool.add(chn_line(1, 1, 0, 1));
    l2->next_line_ptr = l1;
    l1->next_line_ptr = l3;
    sec_entity *head = nullptr, *tail = nullptr;
    ASSERT_EQ(chain_entity_list(l2, 1e-9, 1, &head, &tail), 0);
    // The copy is chained; the original list is untouched.
    EXPECT_EQ(l2->next_line_ptr, l1);
    ASSERT_EQ(count_entity_list(head, nullptr), 3);
    EXPECT_NE(head, l1);
    EXPECT_EQ(reinterpret_cast<sec_line*>(head)->end1[0], 0.0);
    EXPECT_EQ(reinterpret_cast<sec_line*>(tail)->end1[1], 1.0);
    EXPECT_EQ(release_entity_list(head), K_OK);

    ASSERT_EQ(chain_entity_list(l2, 1e-9, 0, &head, &tail), 0);
    EXPECT_EQ(head, l1);
    EXPECT_EQ(l1->next_line_ptr, l2);
    EXPECT_EQ(l2->next_line_ptr, l3);
    EXPECT_EQ(l2->prev_line_ptr, l1);
    EXPECT_EQ(tail, l3);
    EXPECT_EQ(l3->next_line_ptr, nullptr);
    l1->next_line_ptr = l2->next_line_ptr = nullptr;
    l2->prev_line_ptr = l3->prev_line_ptr = nullptr;
    EXPECT_EQ(chain_entity_list(nullptr, 1e-9, 0, &head, &tail), ENT_CHAIN_NOTHING);

    // A flagged entity touching the chain leaves the list without links into it.
    sec_entity* flagged = pool.add(chn_line(0, 0, -1, -1));
    flagged->type |= SEC_FLAG_KNOWN;
    l1->next_line_ptr = flagged;
    flagged->next_line_ptr = l2;
    ASSERT_EQ(chain_entity_list(l1, 1e-9, 0, &head, &tail), 0);
    EXPECT_EQ(count_entity_list(head, nullptr), 2);
    EXPECT_EQ(flagged->next_line_ptr, nullptr);
    EXPECT_EQ(flagged->prev_line_ptr, nullptr);
    l1->next_line_ptr = l1->prev_line_ptr = l2->next_line_ptr = l2->prev_line_ptr = nullptr;
    // The same as a copy: the flagged copy is released (the sanitizer sees a leak otherwise).
    l1->next_line_ptr = flagged;
    flagged->next_line_ptr = l2;
    ASSERT_EQ(chain_entity_list(l1, 1e-9, 1, &head, &tail), 0);
    EXPECT_EQ(count_entity_list(head, nullptr), 2);
    EXPECT_EQ(release_entity_list(head), K_OK);
    l1->next_line_ptr = flagged->next_line_ptr = nullptr;
}

TEST(EntChains, ListWalksAndArrays) {
    chn_pool pool;
    sec_entity* a = pool.add(chn_line(0, 0, 1, 0));
    sec_entity* b = pool.add(chn_line(1, 0, 2, 0));
    sec_entity* c = pool.add(chn_line(2, 0, 3, 0));
    sec_entity** arr = chn_array({a, b, c});
    sec_entity *head = nullptr, *tail = nullptr;
    EXPECT_EQ(link_ent_array(arr, &head, &tail), 3);
    EXPECT_EQ(head, a);
    EXPECT_EQ(tail, c);
    EXPECT_EQ(c->prev_line_ptr, b);
    EXPECT_EQ(count_entity_list(a, nullptr), 3);
    EXPECT_EQ(count_entity_list(a, b), 2);
    EXPECT_EQ(count_entity_list(nullptr, nullptr), 0);
    EXPECT_EQ(entity_in_list_upto(b, a, b), 1);
    EXPECT_EQ(entity_in_list_upto(c, a, b), 0);
    EXPECT_EQ(entity_in_list(c, a), 1);
    EXPECT_EQ(entity_in_list(a, b), 0);

    sec_entity** succ = nullptr;
    EXPECT_EQ(ent_successors_to_array(a, &succ), 1);
    ASSERT_EQ(xar_count(&succ), 2);
    EXPECT_EQ(succ[0], b);
    xar_free(&succ);
    EXPECT_EQ(ent_successors_to_array(c, &succ), 0);
    EXPECT_EQ(succ, nullptr);

    EXPECT_EQ(reverse_ent_array(&arr), 3);
    EXPECT_EQ(arr[0], c);
    EXPECT_EQ(arr[2], a);
    EXPECT_EQ(a->flip, -1);
    xar_free(&arr);
    a->next_line_ptr = b->next_line_ptr = nullptr;
    b->prev_line_ptr = c->prev_line_ptr = nullptr;

    // Copies into a list, and an array whose entities are released with it.
    sec_entity** owned = chn_array({chn_line(0, 0, 1, 1), chn_line(1, 1, 2, 2)});
    EXPECT_EQ(ent_array_to_list(owned, &head, &tail, 1), 2);
    EXPECT_NE(head, owned[0]);
    EXPECT_EQ(reinterpret_cast<sec_line*>(tail)->end2[0], 2.0);
    EXPECT_EQ(release_entity_list(head), K_OK);
    release_ent_array(&owned);
    EXPECT_EQ(owned, nullptr);
}

TEST(EntChains, MatcherSelection) {
    chain_opts o;
    init_chain_opts(&o);
    EXPECT_EQ(get_chain_matcher(&o), &ent_ends_match);
    init_chain_opts_default(&o);
    EXPECT_EQ(o.words[5], 0);
    EXPECT_EQ(o.words[6], 1);
    EXPECT_EQ(get_chain_matcher(&o), &ent_ends_nearest_pref_m);
    o.words[4] = 0;
    EXPECT_EQ(get_chain_matcher(&o), &ent_ends_nearest_pref_rev_m);
    o.words[3] = 0;
    o.words[9] = 0;
    EXPECT_EQ(get_chain_matcher(&o), &ent_ends_nearest);
}

TEST(EntChains, StopWhenClosed) {
    chn_pool pool;
    sec_entity* a = pool.add(chn_line(0, 0, 1, 0));
    sec_entity* b = pool.add(chn_line(1, 0, 0, 1));
    sec_entity* c = pool.add(chn_line(0, 1, 0, 0));
    sec_entity* d = pool.add(chn_line(0, 0, -1, -1)); // touches the closed triangle's corner
    sec_entity** work = chn_array({b, c, d});
    sec_entity** chain = chn_array({a});
    chain_opts o;
    init_chain_opts(&o);
    o.words[7] = 1;
    EXPECT_EQ(grow_chain(&o, &work, &chain, nullptr, 1e-9), 0);
    EXPECT_EQ(xar_count(&chain), 3);
    ASSERT_EQ(xar_count(&work), 1);
    EXPECT_EQ(work[0], d);
    xar_free(&work);
    xar_free(&chain);
}

} // namespace
