// Geometry lists and pointer arrays, each edge of a set once, the transient marks and their
// saving, and contour removal with undo, on hand-made surfaces whose rings are known.
#include <topology/geom_lists.h>

#include <kernel/status.h>
#include <qb/har.h>
#include <qb/mem.h>
#include <qb/xar.h>
#include <store/dbkey.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/part.h>
#include <store/part_subrecords.h>

#include "geometry_test/edges.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace {

using geom_test::two_planes;

// Three bare surfaces chained a -> b -> c.
struct three_srfs : testing::Test {
    geom_record a{}, b{}, c{}, stray{};
    void SetUp() override {
        a.geom_id = 7;
        b.geom_id = 8;
        c.geom_id = 9;
        stray.geom_id = 10;
        a.next_geom_ptr = &b;
        b.next_geom_ptr = &c;
    }
};

TEST_F(three_srfs, CountsAndPredecessors) {
    EXPECT_EQ(geom_list_count(&a), 3);
    EXPECT_EQ(geom_list_count(nullptr), 0);
    EXPECT_EQ(geom_list_count_to(&a, &c), 2);
    EXPECT_EQ(geom_list_count_to(&a, &a), 0);
    geom_record* prev = &stray;
    EXPECT_EQ(geom_list_prev(&a, &a, &prev), 0);
    EXPECT_EQ(prev, nullptr);
    EXPECT_EQ(geom_list_prev(&a, &c, &prev), 0);
    EXPECT_EQ(prev, &b);
    prev = &a;
    EXPECT_EQ(geom_list_prev(&a, &stray, &prev), GEOM_LIST_NOT_IN);
    EXPECT_EQ(prev, nullptr);
    EXPECT_EQ(geom_list_find_id(&a, 9), &c);
    EXPECT_EQ(geom_list_find_id(&a, 10), nullptr);
}

TEST_F(three_srfs, ListToArrayAndBack) {
    geom_record** arr = nullptr;
    ASSERT_EQ(geom_list_to_array(&a, &arr), 3);
    ASSERT_EQ(xar_count(&arr), 3);
    EXPECT_EQ(arr[0], &a);
    EXPECT_EQ(arr[2], &c);
    EXPECT_EQ(geom_list_to_array_low(&b, &arr), 2); // appends
    EXPECT_EQ(xar_count(&arr), 5);
    EXPECT_EQ(any_geom_in_list(&arr, &c), 1);
    xar_resize(&arr, 0);
    geom_record* pc = &c;
    geom_record* pa = &a;
    xar_append(&arr, 1, &pc);
    xar_append(&arr, 1, &pa);
    geom_record* first = nullptr;
    EXPECT_EQ(array_to_list(&first, &arr), 2);
    EXPECT_EQ(first, &c);
    EXPECT_EQ(c.next_geom_ptr, &a);
    EXPECT_EQ(a.next_geom_ptr, nullptr);
    EXPECT_EQ(any_geom_in_list(&arr, &stray), 0);
    xar_resize(&arr, 1);
    b.next_geom_ptr = &stray;
    arr[0] = &b;
    EXPECT_EQ(array_to_list(&first, &arr), 1);
    EXPECT_EQ(b.next_geom_ptr, nullptr);
    xar_resize(&arr, 0);
    first = &a;
    EXPECT_EQ(array_to_list(&first, &arr), 0);
    EXPECT_EQ(first, nullptr);
    xar_free(&arr);
}

TEST_F(three_srfs, IdsOfAList) {
    int32_t* ids = nullptr;
    ASSERT_EQ(geom_list_ids(&a, &ids), 3);
    EXPECT_EQ(ids[0], 7);
    EXPECT_EQ(ids[1], 8);
    EXPECT_EQ(ids[2], 9);
    rlsmem(ids);
    EXPECT_EQ(geom_list_ids(nullptr, &ids), -1);
}

TEST(GeomLists, IdsToListSkipsUnknownIds) {
    sld_part part{};
    part.type = MODEL_TYPE_PART;
    ASSERT_EQ(dbkey_init(&part, 10, DBKEY_KIND_PLAIN), K_OK);
    geom_record g[3]{};
    for (int i = 0; i < 3; ++i) {
        g[i].geom_id = 2 + 3 * i; // 2, 5, 8
        ASSERT_EQ(dbkey_put(&part, &g[i], g[i].geom_id), K_OK);
    }
    g[2].next_geom_ptr = &g[0]; // stale links must go
    const int32_t ids[] = {8, 3, 2, 5};
    geom_record* first = nullptr;
    EXPECT_EQ(ids_to_geom_list(&part, ids, 4, &first), 3);
    EXPECT_EQ(first, &g[2]);
    EXPECT_EQ(g[2].next_geom_ptr, &g[0]);
    EXPECT_EQ(g[0].next_geom_ptr, &g[1]);
    EXPECT_EQ(g[1].next_geom_ptr, nullptr);
    EXPECT_EQ(ids_to_geom_list(nullptr, ids, 4, &first), -1);
    EXPECT_EQ(ids_to_geom_list(&part, nullptr, 4, &first), -1);
    dbkey_release(&part);
}

TEST(GeomLists, PointerSearches) {
    int32_t r1[2] = {5, 0}, r2[2] = {6, 0}, r3[2] = {5, 1};
    void* arr[3] = {r1, r2, r3};
    EXPECT_EQ(ptr_in_array(arr, r2, 3), 1);
    EXPECT_EQ(ptr_in_array(arr, r3, 2), 0); // only the first two
    EXPECT_EQ(ptr_index_in_array(arr, r3, 3), 3);
    EXPECT_EQ(ptr_index_in_array(arr, r1, 0), 0);
    EXPECT_EQ(find_rec_by_id(arr, 3, 5), r1);
    EXPECT_EQ(find_rec_by_id(arr, 3, 6), r2);
    EXPECT_EQ(find_rec_by_id(arr, 1, 6), nullptr);
}

TEST(GeomLists, SharedEdgeCollectedOnceOneSidedFromEitherSide) {
    two_planes p;
    // A's rings: e0 a1 a2 a3 and h0; B's ring: b1 b2 b3 e0. e0 has A on side 0.
    p.A->next_geom_ptr = p.B;
    void* har = har_alloc(sizeof(edge_record*), 8);
    EXPECT_EQ(collect_geom_list_edges(p.A, har), 8);
    std::multiset<edge_record*> got;
    for (int32_t i = 0; i < har_total(har); ++i)
        got.insert(*static_cast<edge_record**>(har_access(har, i)));
    EXPECT_EQ(got.count(p.e0), 1u);
    EXPECT_EQ(got.count(p.h0), 1u);
    EXPECT_EQ(got.count(p.b3), 1u);
    har_free(&har);
    EXPECT_EQ(collect_geom_list_edges(p.A, nullptr), 8);
    // B alone: e0 belongs to A's side 0, so only B's own three edges.
    p.A->next_geom_ptr = nullptr;
    EXPECT_EQ(collect_geom_list_edges(p.B, nullptr), 3);
    // A one-sided edge whose only surface is on side 1 is still taken.
    p.b2->crv_hdr_geom_ptr[1] = p.B;
    p.b2->crv_hdr_geom_ptr[0] = nullptr;
    p.b2->next_crv_hdr_ptr[1] = p.b2->next_crv_hdr_ptr[0];
    EXPECT_EQ(collect_geom_list_edges(p.B, nullptr), 3);
}

TEST(GeomLists, SurfaceArrayEdgesIntoAGivenOrTheKeptArray) {
    two_planes p;
    geom_record** srfs = static_cast<geom_record**>(xar_alloc(3, sizeof(geom_record*), 4));
    srfs[0] = p.B;
    srfs[1] = nullptr;
    srfs[2] = p.A;
    edge_record** edges = nullptr;
    EXPECT_EQ(collect_srf_array_edges(&srfs, &edges), 8);
    EXPECT_EQ(xar_count(&edges), 8);
    EXPECT_EQ(std::count(edges, edges + 8, p.e0), 1);
    xar_free(&edges);
    EXPECT_EQ(collect_srf_array_edges(&srfs, nullptr), 8);
    edge_record** kept8 = collected_srf_array_edges();
    EXPECT_EQ(xar_count(&kept8), 8);
    // The kept array is emptied before each use.
    xar_resize(&srfs, 1);
    EXPECT_EQ(collect_srf_array_edges(&srfs, nullptr), 3);
    edge_record** kept = collected_srf_array_edges();
    EXPECT_EQ(xar_count(&kept), 3);
    xar_free(&srfs);
}

TEST(GeomLists, ClearMarksTouchesSurfaceContoursAndRingEdges) {
    two_planes p;
    int dummy = 0;
    p.A->geom_mark = 5;
    p.A->geom_link = p.B;
    p.a_outer->cntr_mark = 3;
    p.a_hole->cntr_mark = 4;
    p.a_outer->cntr_label = 9;
    for (edge_record* e : {p.e0, p.a2, p.h0, p.b1}) {
        e->crv_link = &dummy;
        e->crv_mark = 0x1234;
    }
    clear_geom_marks(p.A);
    EXPECT_EQ(p.A->geom_mark, 0);
    EXPECT_EQ(p.A->geom_link, nullptr);
    EXPECT_EQ(p.a_outer->cntr_mark, 0);
    EXPECT_EQ(p.a_hole->cntr_mark, 0);
    EXPECT_EQ(p.a_outer->cntr_label, 9); // labels are not marks
    for (edge_record* e : {p.e0, p.a2, p.h0}) {
        EXPECT_EQ(e->crv_link, nullptr) << e->crv_id;
        EXPECT_EQ(e->crv_mark, 0x1200) << e->crv_id; // only the flag byte
    }
    EXPECT_EQ(p.b1->crv_link, &dummy); // not A's
    EXPECT_EQ(p.b1->crv_mark, 0x1234);
    p.B->geom_mark = 2;
    clear_geom_edge_marks(p.B);
    EXPECT_EQ(p.b1->crv_link, nullptr);
    EXPECT_EQ(p.B->geom_mark, 2);
}

TEST(GeomLists, EdgeLinksByRingAndByContour) {
    two_planes p;
    int tag = 0;
    set_cntr_edges_mark(p.A, p.a_hole, &tag);
    EXPECT_EQ(p.h0->crv_link, &tag);
    EXPECT_EQ(p.e0->crv_link, nullptr);
    set_cntr_edges_mark(p.A, nullptr, &tag); // nothing
    mark_geom_edges(p.B, &tag);
    for (edge_record* e : {p.b1, p.b2, p.b3, p.e0})
        EXPECT_EQ(e->crv_link, &tag);
    mark_edges_with_cntr(p.A);
    for (edge_record* e : {p.e0, p.a1, p.a2, p.a3})
        EXPECT_EQ(e->crv_link, p.a_outer);
    EXPECT_EQ(p.h0->crv_link, p.a_hole);
    set_cntr_labels(p.A, 6);
    EXPECT_EQ(p.a_outer->cntr_label, 6);
    EXPECT_EQ(p.a_hole->cntr_label, 6);
}

TEST(GeomLists, GeomMarksOfListsAndArrays) {
    geom_record g[3]{};
    g[0].next_geom_ptr = &g[1];
    set_geom_list_mark(&g[0], 4);
    EXPECT_EQ(g[0].geom_mark, 4);
    EXPECT_EQ(g[1].geom_mark, 4);
    EXPECT_EQ(g[2].geom_mark, 0);
    geom_record* arr[3] = {&g[2], nullptr, &g[0]};
    EXPECT_EQ(set_srf_array_mark(arr, 3, 7), 3);
    EXPECT_EQ(g[2].geom_mark, 7);
    EXPECT_EQ(g[1].geom_mark, 4);
    geom_record** x = static_cast<geom_record**>(xar_alloc(2, sizeof(geom_record*), 2));
    x[0] = &g[1];
    x[1] = &g[2];
    EXPECT_EQ(set_xar_geom_mark(&x, -1), 2);
    EXPECT_EQ(g[1].geom_mark, -1);
    EXPECT_EQ(g[0].geom_mark, 7);
    xar_free(&x);
}

TEST(GeomLists, EdgeFlagByteOncePerEdge) {
    two_planes p;
    p.e0->crv_mark = 0x300;
    set_geom_list_edge_byte(p.B, 0x5a); // e0 is A's
    EXPECT_EQ(p.e0->crv_mark, 0x300);
    EXPECT_EQ(p.b1->crv_mark, 0x5a);
    set_geom_list_edge_byte(p.A, 0x1ff); // only the byte is written
    EXPECT_EQ(p.e0->crv_mark, 0x3ff);
}

TEST(GeomLists, SavedMarksComeBack) {
    geom_record g[2]{};
    g[0].next_geom_ptr = &g[1];
    g[0].geom_mark = 11;
    g[1].geom_mark = -12;
    saved_value* saved = save_geom_list_marks(&g[0]);
    EXPECT_EQ(g[0].geom_mark, 0);
    EXPECT_EQ(g[1].geom_mark, 0);
    g[1].geom_mark = 99;
    restore_saved_marks(&saved);
    EXPECT_EQ(saved, nullptr);
    EXPECT_EQ(g[0].geom_mark, 11);
    EXPECT_EQ(g[1].geom_mark, -12);
}

TEST(GeomLists, SavedEdgeLinksRestoredOrReleased) {
    two_planes p;
    EXPECT_EQ(save_geom_list_edge_links(nullptr), nullptr);
    int x = 0, y = 0;
    p.e0->crv_link = &x;
    p.b1->crv_link = &y;
    p.A->next_geom_ptr = p.B;
    saved_value* saved = save_geom_list_edge_links(p.A);
    EXPECT_EQ(xar_count(&saved), 8); // e0 once
    mark_geom_edges(p.A, nullptr);
    mark_geom_edges(p.B, nullptr);
    restore_saved_values(saved);
    EXPECT_EQ(p.e0->crv_link, &x);
    EXPECT_EQ(p.b1->crv_link, &y);
    EXPECT_EQ(p.a1->crv_link, nullptr);
    // Released: each saved value is a block of its own (the others are null).
    mark_geom_edges(p.A, nullptr);
    mark_geom_edges(p.B, nullptr);
    p.a2->crv_link = getmem(16);
    p.b3->crv_link = getmem(32);
    saved = save_geom_list_edge_links(p.A);
    p.a2->crv_link = p.b3->crv_link = nullptr;
    free_saved_values(saved); // leak-checked under the sanitizer build
}

TEST(GeomLists, SavedSurfaceAndContourLinks) {
    two_planes p;
    p.A->next_geom_ptr = p.B;
    p.A->geom_link = p.B;
    p.a_hole->cntr_mark = 8;
    p.b_outer->cntr_mark = -2;
    saved_value *sp = nullptr, *cp = nullptr;
    EXPECT_EQ(save_geom_list_links(nullptr, &sp, &cp), 0);
    ASSERT_EQ(save_geom_list_links(p.A, &sp, &cp), 1);
    EXPECT_EQ(xar_count(&sp), 2);
    EXPECT_EQ(xar_count(&cp), 3);
    p.A->geom_link = nullptr;
    p.a_hole->cntr_mark = p.b_outer->cntr_mark = 0;
    p.a_outer->cntr_spare = 77; // the word after the mark must survive
    restore_saved_values(sp);
    restore_saved_values(cp);
    EXPECT_EQ(p.A->geom_link, p.B);
    EXPECT_EQ(p.a_hole->cntr_mark, 8);
    EXPECT_EQ(p.b_outer->cntr_mark, -2);
    EXPECT_EQ(p.a_outer->cntr_spare, 77);
}

// A surface with four contours labelled 1 to 4 (no edges needed).
struct four_contours : testing::Test {
    geom_record g{}, h{};
    contour_record c[4]{};
    contour_record hc{};
    void SetUp() override {
        for (int i = 0; i < 4; ++i) {
            c[i].cntr_label = i + 1;
            c[i].next_cntr_ptr = i < 3 ? &c[i + 1] : nullptr;
        }
        g.frst_cntr_ptr = &c[0];
        hc.cntr_label = 3;
        h.frst_cntr_ptr = &hc;
    }
    std::vector<int> labels(const geom_record& s) {
        std::vector<int> v;
        for (contour_record* k = s.frst_cntr_ptr; k; k = k->next_cntr_ptr)
            v.push_back(k->cntr_label);
        return v;
    }
};

int label_2_or_3(contour_record* k) {
    return k->cntr_label == 2 || k->cntr_label == 3;
}
int label_odd(contour_record* k) {
    return k->cntr_label % 2;
}

TEST_F(four_contours, RunOfTwoRemovedAndRestored) {
    geom_record** srfs = static_cast<geom_record**>(xar_alloc(2, sizeof(geom_record*), 2));
    srfs[0] = &g;
    srfs[1] = &h;
    cntr_undo_rec* undo = nullptr;
    EXPECT_EQ(remove_cntrs_if(label_2_or_3, &srfs, &undo), 1); // h lost its only contour
    EXPECT_EQ(srfs[0], &g);
    EXPECT_EQ(labels(g), (std::vector<int>{1, 4}));
    EXPECT_EQ(h.frst_cntr_ptr, nullptr);
    ASSERT_EQ(xar_count(&undo), 3);
    EXPECT_EQ(undo[0].first_of_run, 1);
    EXPECT_EQ(undo[1].first_of_run, 0);
    EXPECT_EQ(undo[2].first_of_run, 1);
    EXPECT_EQ(undo_cntr_removal(undo), 0);
    EXPECT_EQ(labels(g), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(labels(h), (std::vector<int>{3}));
    xar_free(&undo);
    xar_free(&srfs);
}

TEST_F(four_contours, SeparateRunsIncludingTheFirstContour) {
    geom_record** srfs = static_cast<geom_record**>(xar_alloc(1, sizeof(geom_record*), 2));
    srfs[0] = &g;
    cntr_undo_rec* undo = nullptr;
    EXPECT_EQ(remove_cntrs_if(label_odd, &srfs, &undo), 1);
    EXPECT_EQ(labels(g), (std::vector<int>{2, 4}));
    ASSERT_EQ(xar_count(&undo), 2);
    EXPECT_EQ(undo[0].first_of_run, 1);
    EXPECT_EQ(undo[1].first_of_run, 1);
    undo_cntr_removal(undo);
    EXPECT_EQ(labels(g), (std::vector<int>{1, 2, 3, 4}));
    xar_free(&undo);
    xar_free(&srfs);
}

TEST(GeomLists, SavedPairAndOrderings) {
    int a = 0, b = 0;
    set_saved_geom_pair(&a, &b);
    void *x = nullptr, *y = nullptr;
    get_saved_geom_pair(&x, &y);
    EXPECT_EQ(x, &a);
    EXPECT_EQ(y, &b);
    set_saved_geom_pair(nullptr, nullptr);

    double d[] = {3.5, -1.0, 2.0, -1.0};
    std::qsort(d, 4, sizeof(double), cmp_doubles);
    EXPECT_EQ(d[0], -1.0);
    EXPECT_EQ(d[2], 2.0);
    EXPECT_EQ(d[3], 3.5);
    int32_t keys[4][2] = {{5, 2}, {3, 9}, {5, -1}, {3, 1}};
    std::qsort(keys, 4, sizeof(keys[0]), cmp_id_key);
    EXPECT_EQ(keys[0][1], 1);
    EXPECT_EQ(keys[1][1], 9);
    EXPECT_EQ(keys[2][1], -1);
    EXPECT_EQ(keys[3][1], 2);
}

} // namespace

namespace {

TEST(GeomLists, PartMarksReachActiveQuiltsOnly) {
    sld_part part{};
    geom_record g[3]{};
    for (geom_record& s : g)
        s.geom_mark = 5;
    part.frst_geom_ptr = &g[0];
    quilt_record active{}, used{};
    active.used_by_feat_id = -1;
    active.first_geom_ptr = &g[1];
    used.used_by_feat_id = 12;
    used.first_geom_ptr = &g[2];
    part.first_quilt_ptr = &active;
    active.next_quilt_ptr = &used;
    clear_part_geom_marks(&part);
    EXPECT_EQ(g[0].geom_mark, 0);
    EXPECT_EQ(g[1].geom_mark, 0);
    EXPECT_EQ(g[2].geom_mark, 5);
}

TEST(GeomLists, IdTableMarksOfResolvedRecords) {
    sld_part part{};
    part.type = MODEL_TYPE_PART;
    ASSERT_EQ(dbkey_init(&part, 10, DBKEY_KIND_PLAIN), K_OK);
    geom_record g{};
    g.geom_id = 3;
    g.geom_mark = 4;
    g.geom_link = &g;
    edge_record e{};
    e.crv_id = 6;
    e.crv_mark = 0x2ff;
    e.crv_link = &g;
    ASSERT_EQ(dbkey_put(&part, &g, 3), K_OK);
    ASSERT_EQ(dbkey_put(&part, &e, 6), K_OK);
    srf_id_entry s_known{3, 0, 0, 0}, s_unknown{7, 0, 0, 0};
    edg_id_entry e_known{6, 0, 0, 0, 0, 0};
    fid_tab idtab{};
    idtab.srf_id_tab_ptr = static_cast<srf_id_entry**>(xar_alloc(2, sizeof(srf_id_entry*), 2));
    idtab.srf_id_tab_ptr[0] = &s_unknown;
    idtab.srf_id_tab_ptr[1] = &s_known;
    idtab.edg_id_tab_ptr = har_alloc(sizeof(edg_id_entry*), 4);
    edg_id_entry* ep = &e_known;
    har_append(idtab.edg_id_tab_ptr, 1, &ep);
    clear_idtab_srf_marks(&part, &idtab);
    EXPECT_EQ(g.geom_mark, 0);
    EXPECT_EQ(g.geom_link, nullptr);
    EXPECT_EQ(e.crv_link, &g);
    clear_idtab_marks(&part, &idtab);
    EXPECT_EQ(e.crv_link, nullptr);
    EXPECT_EQ(e.crv_mark, 0x200);
    xar_free(&idtab.srf_id_tab_ptr);
    har_free(&idtab.edg_id_tab_ptr);
    dbkey_release(&part);
}

} // namespace
