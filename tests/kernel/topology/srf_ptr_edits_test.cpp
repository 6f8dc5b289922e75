// Edits of surface pointers: loops handed over to another surface (stopping where the old surface
// ends), surfaces detached from their neighbours with or without reference copies, records taken
// out of lists, contours dropped, and surfaces disconnected from a feature's records before they
// are freed. Expected states are written by hand per edge.
#include <topology/srf_ptr_edits.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <store/dbkey.h>
#include <store/feat_list.h>
#include <store/fid_tab.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/history.h>
#include <store/id_context.h>
#include <store/idhist.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_subrecords.h>
#include <topology/brep_model.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "qb_test/stderr_capture.h"
#include "topo_test/solids.h"

namespace {

namespace tt = topo_test;

// A fake maker of reference copies that records its calls.
std::vector<std::tuple<edge_record*, int, geom_record*>>* g_spe_made = nullptr;
void spe_fake_maker(edge_record* e, int side, geom_record* srf) {
    g_spe_made->emplace_back(e, side, srf);
}

struct bound_maker {
    std::vector<std::tuple<edge_record*, int, geom_record*>> made;
    bound_maker() {
        g_spe_made = &made;
        tal_bind(SRF_EDIT_MAKE_REF_GEOM, reinterpret_cast<tal_func>(&spe_fake_maker));
    }
    ~bound_maker() {
        tal_bind(SRF_EDIT_MAKE_REF_GEOM, tal_call_get_default());
        g_spe_made = nullptr;
    }
};

// The ring of the top of a box: its four edges in ring order, each with the top on `side`.
std::vector<edge_record*> ring_of(geom_record* g) {
    std::vector<edge_record*> out;
    edge_record* first = g->frst_cntr_ptr->frst_cntr_crv_hdr_ptr;
    edge_record* e = first;
    do {
        out.push_back(e);
        e = ring_next_edge(e, g);
    } while (e != first && e != nullptr);
    return out;
}

// ---- Handing loops over -------------------------------------------------------------------------

TEST(ChangeCntrSrfPtrs, StopsAtTheFirstEdgeWithoutTheOldSurface) {
    tt::box_solid b(0, 0, 0, 1, 1, 1);
    geom_record* top = b.face[5];
    const std::vector<edge_record*> ring = ring_of(top);
    ASSERT_EQ(ring.size(), 4u);
    // The third edge no longer carries the top: a stand-in takes its place there.
    geom_record* stand_in = alloc_geom();
    geom_record* replacement = alloc_geom();
    const int s2 = edge_side_index(ring[2], top);
    ring[2]->crv_hdr_geom_ptr[s2] = stand_in;
    EXPECT_EQ(change_cntr_srf_ptrs(top->frst_cntr_ptr, top, replacement), K_OK);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(edge_side_index(ring[i], replacement), -1) << i;
        EXPECT_EQ(edge_side_index(ring[i], top), -1) << i;
    }
    EXPECT_EQ(ring[2]->crv_hdr_geom_ptr[s2], stand_in);
    EXPECT_NE(edge_side_index(ring[3], top), -1);
    // Put the box back together for its release.
    ring[2]->crv_hdr_geom_ptr[s2] = top;
    for (int i = 0; i < 2; ++i)
        ring[i]->crv_hdr_geom_ptr[edge_side_index(ring[i], replacement)] = top;
    free_geom_record(stand_in);
    free_geom_record(replacement);
}

TEST(ChangeCntrSrfPtrs, WholeRingsAndNullReplacements) {
    tt::box_solid b(0, 0, 0, 1, 1, 1);
    geom_record* top = b.face[5];
    const std::vector<edge_record*> ring = ring_of(top);
    geom_record* replacement = alloc_geom();
    EXPECT_EQ(change_geom_srf_ptrs(top, replacement), K_OK);
    for (edge_record* e : ring) {
        EXPECT_EQ(edge_side_index(e, top), -1);
        EXPECT_NE(edge_side_index(e, replacement), -1);
    }
    // Back through another surface's loops: the top's contour still holds the ring.
    EXPECT_EQ(change_srf_ptrs_in_other(top, replacement, top), K_OK);
    for (edge_record* e : ring)
        EXPECT_NE(edge_side_index(e, top), -1);
    const std::string err = qb_test::stderr_of(
        [&] { EXPECT_EQ(change_cntr_srf_ptrs(top->frst_cntr_ptr, top, nullptr), K_OK); });
    EXPECT_NE(err.find("use change_cntr_srf_ptrs_to_null instead"), std::string::npos);
    // The walk reads each link before it changes the edge, so the whole ring goes to null.
    for (edge_record* e : ring) {
        EXPECT_EQ(edge_side_index(e, top), -1);
        for (int s = 0; s < 2; ++s)
            if (e->crv_hdr_geom_ptr[s] == nullptr)
                e->crv_hdr_geom_ptr[s] = top;
    }
    free_geom_record(replacement);
    EXPECT_EQ(change_cntr_srf_ptrs(nullptr, top, top), K_INVALID_INPUT);
}

// A temporary edge's reference geometry on the side that changes hands is released with it.
TEST(ChangeCntrSrfPtrs, ReleasesTheReferenceGeometryOfTheSide) {
    geom_record* a = alloc_geom();
    geom_record* b = alloc_geom();
    edge_record* e = alloc_edge(); // crv_id -1: a temporary edge
    e->crv_hdr_geom_ptr[0] = a;
    e->next_crv_hdr_ptr[0] = e;
    e->ref_geom[0] = alloc_geom();
    add_srf_contour(a, e);
    EXPECT_EQ(change_cntr_srf_ptrs(a->frst_cntr_ptr, a, b), K_OK);
    EXPECT_EQ(e->crv_hdr_geom_ptr[0], b);
    EXPECT_EQ(e->ref_geom[0], nullptr); // freed: LeakSanitizer would see it otherwise
    release_edge(e);
    free_geom_record(a);
    free_geom_record(b);
}

TEST(ReplaceCntrFirstEdge, EveryContourStartingThere) {
    geom_record* g = alloc_geom();
    edge_record* e1 = alloc_edge();
    edge_record* e2 = alloc_edge();
    edge_record* e3 = alloc_edge();
    contour_record* c1 = add_srf_contour(g, e1);
    contour_record* c2 = add_srf_contour(g, e2);
    contour_record* c3 = add_srf_contour(g, e1);
    EXPECT_EQ(replace_cntr_first_edge(g, e1, e3), K_OK);
    EXPECT_EQ(c1->frst_cntr_crv_hdr_ptr, e3);
    EXPECT_EQ(c2->frst_cntr_crv_hdr_ptr, e2);
    EXPECT_EQ(c3->frst_cntr_crv_hdr_ptr, e3);
    EXPECT_EQ(replace_cntr_first_edge(nullptr, e1, e3), K_OK);
    for (edge_record* e : {e1, e2, e3})
        release_edge(e);
    free_geom_record(g);
}

// ---- Detaching ----------------------------------------------------------------------------------

// The top of a box detached: every ring edge loses the top on its side, and with references asked
// for each gets one (from the top) first; one-sided edges keep their surface.
TEST(DetachSrfEdges, TwoSidedEdgesLetGoOfTheSurface) {
    for (int make_ref = 0; make_ref < 2; ++make_ref) {
        tt::box_solid b(0, 0, 0, 1, 1, 1);
        geom_record* top = b.face[5];
        const std::vector<edge_record*> ring = ring_of(top);
        // The last edge is one-sided already: it keeps the top.
        edge_record* lone = ring[3];
        const int lone_side = edge_side_index(lone, top);
        geom_record* neighbour = lone->crv_hdr_geom_ptr[1 - lone_side];
        lone->crv_hdr_geom_ptr[1 - lone_side] = nullptr;
        std::vector<int> sides;
        for (edge_record* e : ring)
            sides.push_back(edge_side_index(e, top));
        bound_maker maker;
        EXPECT_EQ(detach_srf_edges(top, make_ref), K_OK);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ring[i]->crv_hdr_geom_ptr[sides[i]], nullptr) << i;
            EXPECT_NE(ring[i]->crv_hdr_geom_ptr[1 - sides[i]], nullptr) << i;
        }
        // The one-sided edge keeps the top.
        EXPECT_EQ(lone->crv_hdr_geom_ptr[lone_side], top);
        if (make_ref) {
            ASSERT_EQ(maker.made.size(), 3u);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(maker.made[i], std::make_tuple(ring[i], sides[i], top));
        } else {
            EXPECT_TRUE(maker.made.empty());
        }
        for (int i = 0; i < 3; ++i)
            ring[i]->crv_hdr_geom_ptr[sides[i]] = top;
        lone->crv_hdr_geom_ptr[1 - lone_side] = neighbour;
    }
}

// Without a maker bound a reference copy cannot be made: reported, K_FAILED, detached anyway.
TEST(DetachSrfEdges, WithoutAMakerTheReferenceIsReported) {
    tt::box_solid b(0, 0, 0, 1, 1, 1);
    geom_record* top = b.face[5];
    const std::vector<edge_record*> ring = ring_of(top);
    std::vector<int> sides;
    for (edge_record* e : ring)
        sides.push_back(edge_side_index(e, top));
    const std::string err =
        qb_test::stderr_of([&] { EXPECT_EQ(detach_srf_edges(top, 1), K_FAILED); });
    EXPECT_NE(err.find("no reference geometry maker"), std::string::npos);
    for (size_t i = 0; i < ring.size(); ++i) {
        EXPECT_EQ(ring[i]->crv_hdr_geom_ptr[sides[i]], nullptr);
        ring[i]->crv_hdr_geom_ptr[sides[i]] = top;
    }
    EXPECT_EQ(detach_srf_edges(nullptr, 1), K_OK);
}

// ---- Lists and contours -------------------------------------------------------------------------

TEST(RemoveGeomFromList, HeadMiddleAndAbsent) {
    geom_record* r[4];
    for (auto& g : r)
        g = alloc_geom();
    r[0]->next_geom_ptr = r[1];
    r[1]->next_geom_ptr = r[2];
    geom_record* head = r[0];
    EXPECT_EQ(remove_geom_from_list_low(&head, r[3]), 4);
    EXPECT_EQ(head, r[0]);
    EXPECT_EQ(r[0]->next_geom_ptr, r[1]);
    EXPECT_EQ(r[1]->next_geom_ptr, r[2]);
    EXPECT_EQ(remove_geom_from_list(&head, r[3]), 4);
    EXPECT_EQ(r[3]->boundary_type, -1);
    EXPECT_EQ(remove_geom_from_list(&head, r[1]), K_OK);
    EXPECT_EQ(r[0]->next_geom_ptr, r[2]);
    EXPECT_EQ(r[1]->boundary_type, -1);
    EXPECT_EQ(remove_geom_from_list_low(&head, r[0]), K_OK);
    EXPECT_EQ(head, r[2]);
    EXPECT_EQ(r[0]->boundary_type, 0);
    EXPECT_EQ(remove_geom_from_list_low(nullptr, r[0]), K_INVALID_INPUT);
    for (geom_record* g : r)
        free_geom_record(g);
}

TEST(UnlinkContour, TakesItOutAndFreesIt) {
    geom_record* g = alloc_geom();
    contour_record* c1 = add_srf_contour(g, nullptr);
    contour_record* c2 = add_srf_contour(g, nullptr);
    contour_record* c3 = add_srf_contour(g, nullptr); // list: c3, c2, c1
    contour_record stray{};
    EXPECT_EQ(unlink_contour(g, &stray), K_OK);
    EXPECT_EQ(unlink_contour(g, c2), K_OK);
    EXPECT_EQ(g->frst_cntr_ptr, c3);
    EXPECT_EQ(c3->next_cntr_ptr, c1);
    EXPECT_EQ(unlink_contour(g, c3), K_OK);
    EXPECT_EQ(g->frst_cntr_ptr, c1);
    free_geom_record(g);
}

// ---- Disconnecting a surface from a feature's records -------------------------------------------

// A box whose faces and edges are registered in a part and listed in a feature's id table, which
// is the current id context.
struct registered_box {
    sld_part part{};
    td_feature_record feature{};
    tt::box_solid box{0, 0, 0, 1, 1, 1};

    registered_box() {
        part.type = MODEL_TYPE_PART;
        EXPECT_EQ(dbkey_init(&part, 2048, DBKEY_KIND_PLAIN), K_OK);
        feature.id = 12;
        feature.t_feature = 3;
        alloc_fid_tab(&feature.idtab_ptr, 1);
        for (geom_record* g : box.faces) {
            EXPECT_EQ(dbkey_put(&part, g, g->geom_id), K_OK);
            add(IDHIST_SURF, g->geom_id, {300, g->geom_id, -1});
        }
        for (edge_record* e : box.edges) {
            EXPECT_EQ(dbkey_put(&part, e, e->crv_id), K_OK);
            add(IDHIST_EDGE, e->crv_id, {301, e->crv_id, -1, -1});
        }
        set_cur_part(&part);
        set_fid_mode(KEY_NO_FID, feature.idtab_ptr, K_NOT_USED);
    }
    ~registered_box() {
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        set_cur_part(nullptr);
        free_fid_tab(feature.idtab_ptr);
        dbkey_release(&part);
    }
    void add(int32_t kind, int32_t id, std::initializer_list<int32_t> keys) {
        idhist_key* key = nullptr;
        ASSERT_EQ(IdhistAlloc(kind, &key), K_OK);
        const int32_t* k = keys.begin();
        const int32_t none = -1;
        if (kind == IDHIST_SURF)
            SurfhistSet(key, &k[0], &k[1], &k[2]);
        else
            EdgehistSet(key, &k[0], &k[1], &k[2], &k[3], &none);
        void* rec = nullptr;
        EXPECT_EQ(FeatureIdhistAdd(feature.idtab_ptr, id, key, kind, &rec), K_OK);
        IdhistFree(key);
    }
    registered_box(const registered_box&) = delete;
    registered_box& operator=(const registered_box&) = delete;
};

int spe_choose_not_first(edge_record* e, int side, const edg_id_entry* entry, void* data) {
    EXPECT_EQ(entry->edge_id, e->crv_id);
    EXPECT_GE(side, 0);
    return e != static_cast<edge_record*>(data);
}

// Every edge of the top is shared: each becomes one-sided on its neighbour's side, with a
// reference copy of the top where the callback agrees; the face chained to the top lets go.
TEST(ReleaseSrfTopology, SharedEdgesBecomeOneSidedOnTheNeighbour) {
    registered_box r;
    geom_record* top = r.box.face[5];
    geom_record* before_top = r.box.face[4];
    ASSERT_EQ(before_top->next_geom_ptr, top);
    const std::vector<edge_record*> ring = ring_of(top);
    std::vector<int> sides;
    std::vector<geom_record*> neighbours;
    for (edge_record* e : ring) {
        sides.push_back(edge_side_index(e, top));
        neighbours.push_back(e->crv_hdr_geom_ptr[1 - sides.back()]);
    }
    bound_maker maker;
    EXPECT_EQ(release_srf_topology(top, 1, &spe_choose_not_first, ring[0]), K_OK);
    EXPECT_EQ(before_top->next_geom_ptr, nullptr);
    for (size_t i = 0; i < ring.size(); ++i) {
        EXPECT_EQ(ring[i]->crv_hdr_geom_ptr[sides[i]], nullptr);
        EXPECT_EQ(ring[i]->next_crv_hdr_ptr[sides[i]], nullptr);
        EXPECT_EQ(ring[i]->crv_hdr_geom_ptr[1 - sides[i]], neighbours[i]);
        EXPECT_NE(ring[i]->next_crv_hdr_ptr[1 - sides[i]], nullptr);
    }
    EXPECT_EQ(maker.made.size(), 3u);
    for (const auto& m : maker.made) {
        EXPECT_NE(std::get<0>(m), ring[0]);
        EXPECT_EQ(std::get<2>(m), top);
    }
    // The top is freed by the box; its contour still names the edges.
    before_top->next_geom_ptr = top;
}

// An edge whose only surface is the released one is released itself, after the edges of the
// table that link to it let go.
TEST(ReleaseSrfTopology, AnEdgeOfTheSurfaceAloneIsReleased) {
    registered_box r;
    geom_record* top = r.box.face[5];
    const std::vector<edge_record*> ring = ring_of(top);
    edge_record* lone = ring[1];
    const int s = edge_side_index(lone, top);
    geom_record* neighbour = lone->crv_hdr_geom_ptr[1 - s];
    // The neighbour's ring runs past the lone edge: it gets a ring of its own without it.
    edge_record* prev_on_neighbour = prev_curve(lone, neighbour);
    ASSERT_NE(prev_on_neighbour, nullptr);
    const int pn = edge_side_index(prev_on_neighbour, neighbour);
    ASSERT_EQ(prev_on_neighbour->next_crv_hdr_ptr[pn], lone);
    lone->crv_hdr_geom_ptr[1 - s] = nullptr;
    const int32_t lone_id = lone->crv_id;
    EXPECT_EQ(release_srf_topology(top, 0, nullptr, nullptr), K_OK);
    EXPECT_EQ(dbkey_get(&r.part, lone_id), nullptr);
    EXPECT_EQ(prev_on_neighbour->next_crv_hdr_ptr[pn], nullptr);
    r.box.edges.erase(std::find(r.box.edges.begin(), r.box.edges.end(), lone));
}

TEST(ReleaseSrfTopology, WithTopologyFreesTheSurface) {
    registered_box r;
    geom_record* top = r.box.face[5];
    const int32_t id = top->geom_id;
    // The top's contour goes with it; the box lets go of the record.
    r.box.faces.erase(std::find(r.box.faces.begin(), r.box.faces.end(), top));
    r.box.face[4]->next_geom_ptr = nullptr;
    EXPECT_EQ(release_srf_w_topology(top, 0, nullptr, nullptr), K_OK);
    EXPECT_EQ(dbkey_get(&r.part, id), nullptr);
    for (edge_record* e : r.box.edges)
        for (int s = 0; s < 2; ++s)
            EXPECT_NE(e->crv_hdr_geom_ptr[s], top);
}

TEST(ReleaseSrfTopology, WithoutAnIdTableNothingChanges) {
    tt::box_solid b(0, 0, 0, 1, 1, 1);
    geom_record* top = b.face[5];
    const std::vector<edge_record*> ring = ring_of(top);
    qb_test::stderr_of([&] {
        EXPECT_EQ(release_srf_topology(top, 0, nullptr, nullptr), K_FAILED);
        EXPECT_EQ(release_srf_w_topology(top, 0, nullptr, nullptr), K_FAILED);
    });
    for (edge_record* e : ring)
        EXPECT_NE(edge_side_index(e, top), -1);
    EXPECT_EQ(release_srf_topology(nullptr, 0, nullptr, nullptr), K_INVALID_INPUT);
}

} // namespace
