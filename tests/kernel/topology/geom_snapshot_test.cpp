// Snapshots of geometry lists: a snapshot and its restore give back every record at its address
// with the same contents, undo changes made in between (points moved, a contour removed, a side
// pointer changed, a primitive edited), and the primitive and reference save lists put back what
// they saved.
#include <topology/geom_snapshot.h>

#include <topology/brep_model.h>
#include <topology/onesided_edges.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <sectools/sec_entity.h>
#include <store/geom_alloc.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/xar.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "topo_test/solids.h"

namespace {

using namespace topo_test;

std::vector<edge_record*> snap_ring_edges(const geom_record* g) {
    std::vector<edge_record*> out;
    for (const contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        edge_record* e = c->frst_cntr_crv_hdr_ptr;
        for (int guard = 0; e != nullptr && guard < 1000; ++guard) {
            out.push_back(e);
            e = ring_next_edge(e, g);
            if (e == c->frst_cntr_crv_hdr_ptr)
                break;
        }
    }
    return out;
}

// The state of a list: each surface's record (contour pointer cleared unless `contour_addresses`),
// each contour's contents (first word and marks as they are), each edge's record and points.
struct list_state {
    std::vector<std::vector<unsigned char>> srfs, cntrs, edges;
    std::vector<std::vector<double>> points;
    std::vector<const void*> cntr_addr;

    static std::vector<unsigned char> bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        return {b, b + n};
    }
    static list_state of(const std::vector<geom_record*>& faces, bool mask_arrays = false) {
        list_state s;
        std::set<const edge_record*> seen;
        for (geom_record* g : faces) {
            geom_record copy = *g;
            copy.frst_cntr_ptr = nullptr;
            s.srfs.push_back(bytes(&copy, sizeof(copy)));
            for (contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
                contour_record k = *c;
                k.next_cntr_ptr = nullptr;
                s.cntrs.push_back(bytes(&k, sizeof(k)));
                s.cntr_addr.push_back(c);
            }
            for (edge_record* e : snap_ring_edges(g)) {
                if (!seen.insert(e).second)
                    continue;
                edge_record rec = *e;
                if (mask_arrays)
                    rec.crv_pnt_arr = nullptr;
                s.edges.push_back(bytes(&rec, sizeof(rec)));
                const int n = xar_count(&e->crv_pnt_arr);
                s.points.emplace_back(&e->crv_pnt_arr[0][0], &e->crv_pnt_arr[0][0] + 4 * n);
            }
        }
        return s;
    }
};

void expect_same(const list_state& a, const list_state& b, bool contour_addresses,
                 const std::string& what) {
    EXPECT_EQ(a.srfs, b.srfs) << what;
    EXPECT_EQ(a.cntrs, b.cntrs) << what;
    EXPECT_EQ(a.edges, b.edges) << what;
    EXPECT_EQ(a.points, b.points) << what;
    if (contour_addresses)
        EXPECT_EQ(a.cntr_addr, b.cntr_addr) << what;
}

// Two faces of a box sharing an edge, as a list of their own (the chain restored afterwards).
struct pair_list {
    box_solid box{0, 0, 0, 1, 2, 3};
    geom_record* a;
    geom_record* b;
    geom_record* saved_next[2];
    pair_list() {
        a = box.face[0];
        b = box.face[2];
        saved_next[0] = a->next_geom_ptr;
        saved_next[1] = b->next_geom_ptr;
        a->next_geom_ptr = b;
        b->next_geom_ptr = nullptr;
    }
    ~pair_list() {
        a->next_geom_ptr = saved_next[0];
        b->next_geom_ptr = saved_next[1];
    }
};

TEST(GeomSnapshot, SnapshotAndRestoreLeaveEverythingAsItWas) {
    for (int swap : {0, 1})
        for (int prims : {0, 1}) {
            pair_list p;
            // A swap leaves the live edges with the new point arrays: their addresses change.
            const list_state before = list_state::of({p.a, p.b}, swap == 1);
            srf_prim* prim_a = p.a->srf_prim_ptr;
            geom_record* snap = nullptr;
            ASSERT_EQ(snapshot_geom_list_low(p.a, &snap, prims, swap), K_OK);
            ASSERT_NE(snap, nullptr);
            EXPECT_NE(snap, p.a);
            EXPECT_EQ(snap->geom_link, p.a);
            ASSERT_NE(snap->next_geom_ptr, nullptr);
            EXPECT_EQ(snap->next_geom_ptr->geom_link, p.b);
            EXPECT_EQ(snap->next_geom_ptr->next_geom_ptr, nullptr);
            // The snapshot is a topology of its own: its rings run through its own edges, whose
            // sides inside the list are the snapshot's surfaces.
            const std::vector<edge_record*> live_ring = snap_ring_edges(p.a);
            const std::vector<edge_record*> snap_ring = snap_ring_edges(snap);
            ASSERT_EQ(snap_ring.size(), live_ring.size());
            for (size_t k = 0; k < snap_ring.size(); ++k) {
                EXPECT_NE(snap_ring[k], live_ring[k]);
                EXPECT_EQ(snap_ring[k]->crv_link, live_ring[k]);
                EXPECT_EQ(snap_ring[k]->crv_id, live_ring[k]->crv_id);
                EXPECT_NE(snap_ring[k]->crv_pnt_arr, live_ring[k]->crv_pnt_arr);
            }
            // The live records' transient words are clear: the state is unchanged but for the
            // contours and arrays a swap exchanged.
            // (copied primitives: the snapshot keeps the live object, the live surface a copy).
            if (!swap && !prims)
                expect_same(before, list_state::of({p.a, p.b}), true, "after the snapshot");
            ASSERT_EQ(restore_geom_list_low(snap, 1, 1, prims), K_OK);
            expect_same(before, list_state::of({p.a, p.b}, swap == 1), swap == 1,
                        "swap " + std::to_string(swap) + " prims " + std::to_string(prims));
            EXPECT_EQ(p.a->srf_prim_ptr, prim_a);
        }
}

TEST(GeomSnapshot, RestoreUndoesChangesMadeInBetween) {
    pair_list p;
    const list_state before = list_state::of({p.a, p.b});
    const list_state before_masked = list_state::of({p.a, p.b}, true);
    geom_record* snap = nullptr;
    ASSERT_EQ(snapshot_geom_list(p.a, &snap), K_OK);
    // Points moved, the shared edge's point count changed, a side pointer and the orientation
    // changed, the only contour of b deleted.
    edge_record* shared = nullptr;
    for (edge_record* e : snap_ring_edges(p.a))
        if (e->crv_hdr_geom_ptr[0] == p.b || e->crv_hdr_geom_ptr[1] == p.b)
            shared = e;
    ASSERT_NE(shared, nullptr);
    shared->crv_pnt_arr[0][0] += 0.5;
    const double extra[4] = {9, 9, 9, 9};
    xar_append(&shared->crv_pnt_arr, 1, extra);
    shared->crv_hdr_geom_ptr[1] = nullptr;
    p.a->orient = -p.a->orient;
    p.a->envlp[1][0] = 77;
    contour_record* gone = p.b->frst_cntr_ptr;
    p.b->frst_cntr_ptr = gone->next_cntr_ptr;
    rlsmem(gone);
    ASSERT_EQ(restore_geom_list_low(snap, 1, 1, 0), K_OK);
    // The live array of the shared edge (moved by the append) is kept, with the saved points.
    const list_state masked = list_state::of({p.a, p.b}, true);
    EXPECT_EQ(masked.edges.size(), before.edges.size());
    expect_same(before_masked, masked, false, "after the changes");
    ASSERT_NE(p.b->frst_cntr_ptr, nullptr); // the contour is back (the snapshot's record)
    EXPECT_EQ(snap_ring_edges(p.b).size(), 4u);
}

// With copied primitives, an edit of the live primitive is undone.
TEST(GeomSnapshot, CopiedPrimitivesComeBack) {
    pair_list p;
    srf_prim* prim = p.a->srf_prim_ptr;
    const double uv[2] = {0.3, 0.7};
    double before[3];
    ASSERT_EQ(eval_srf(p.a, uv, before, nullptr, nullptr, nullptr), K_OK);
    geom_record* snap = nullptr;
    ASSERT_EQ(snapshot_geom_list_low(p.a, &snap, 1, 0), K_OK);
    p.a->srf_prim_ptr->plane.local_sys[3][0] += 5.0;
    ASSERT_EQ(restore_geom_list_low(snap, 1, 1, 1), K_OK);
    EXPECT_EQ(p.a->srf_prim_ptr, prim);
    double after[3];
    ASSERT_EQ(eval_srf(p.a, uv, after, nullptr, nullptr, nullptr), K_OK);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(after[k], before[k]);
    // -x face at x = 0: the point lies on it.
    EXPECT_EQ(after[0], 0.0);
}

TEST(GeomSnapshot, NullListAndBadInput) {
    geom_record* snap = reinterpret_cast<geom_record*>(0x10);
    EXPECT_EQ(snapshot_geom_list(nullptr, &snap), K_OK);
    EXPECT_EQ(snap, nullptr);
    EXPECT_EQ(snapshot_geom_list_low(nullptr, nullptr, 0, 0), K_INVALID_INPUT);
    EXPECT_EQ(restore_geom_list(nullptr, 1), K_OK);
    // By id without a current part: nothing found; the snapshot is freed, the list untouched.
    pair_list p;
    const list_state before = list_state::of({p.a, p.b});
    ASSERT_EQ(snapshot_geom_list(p.a, &snap), K_OK);
    EXPECT_EQ(restore_geom_list_low(snap, 0, 0, 0), K_NOT_FOUND);
    expect_same(before, list_state::of({p.a, p.b}), true, "not found");
    // Surfaces by their links but edges by id: no edge is found, nothing is written.
    ASSERT_EQ(snapshot_geom_list(p.a, &snap), K_OK);
    p.a->orient = -1;
    EXPECT_EQ(restore_geom_list(snap, 1), K_NOT_FOUND);
    EXPECT_EQ(p.a->orient, -1);
    p.a->orient = 1;
    expect_same(before, list_state::of({p.a, p.b}), true, "edges not found");
}

// ---- Primitive and reference save lists ---------------------------------------------------------

TEST(SrfPrimSave, PlainPrimitivesAreRewrittenInPlace) {
    pair_list p;
    srf_prim* prim = p.a->srf_prim_ptr;
    const double x0 = prim->plane.local_sys[3][0];
    srf_prim_save* saved = save_srf_prims(p.a);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(xar_count(&saved), 2);
    EXPECT_EQ(p.a->srf_prim_ptr, prim); // not shared: the surface keeps its own
    prim->plane.local_sys[3][0] = x0 + 3;
    restore_srf_prim_info(saved);
    EXPECT_EQ(p.a->srf_prim_ptr, prim);
    EXPECT_EQ(prim->plane.local_sys[3][0], x0);
    EXPECT_EQ(save_srf_prims(nullptr), nullptr);
    restore_srf_prim_info(nullptr);
}

TEST(SrfPrimSave, SharedPrimitives) {
    holed_block_solid block(true, 5);
    geom_record* top = block.top;
    ASSERT_EQ(top->geom_type, B_SPLSRF);
    geom_record* after = top->next_geom_ptr;
    top->next_geom_ptr = nullptr;
    srf_prim* shared = top->srf_prim_ptr;
    shrsrf_ref_inc(B_SPLSRF, shared); // another owner holds it too
    ASSERT_TRUE(shrsrf_is_shared(B_SPLSRF, shared));
    srf_prim_save* saved = save_srf_prims(top);
    ASSERT_EQ(xar_count(&saved), 1);
    EXPECT_NE(top->srf_prim_ptr, shared); // the surface works on a private copy
    const double uv[2] = {0.5, 0.5};
    double p0[3], p1[3];
    ASSERT_EQ(eval_srf(top, uv, p0, nullptr, nullptr, nullptr), K_OK);
    EXPECT_NEAR(p0[2], 1.0 + 0.25 * 0.25 * 0.25, 1e-12); // z = H + c x^2 y^2
    restore_srf_prim_info(saved);
    EXPECT_EQ(top->srf_prim_ptr, shared);
    ASSERT_EQ(eval_srf(top, uv, p1, nullptr, nullptr, nullptr), K_OK);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(p0[k], p1[k]);
    // Saving again, then putting the shared object back by hand: the restore finds it current,
    // says so and leaves the surface as it is.
    saved = save_srf_prims(top);
    srf_prim* own = top->srf_prim_ptr;
    top->srf_prim_ptr = shared;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    restore_srf_prim_info(saved);
    const std::string said =
        testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Same shared surf. primitive."), std::string::npos) << said;
    EXPECT_EQ(top->srf_prim_ptr, shared);
    release_surface(B_SPLSRF, own);
    shrsrf_ref_dec(B_SPLSRF, shared);
    top->next_geom_ptr = after;
}

TEST(RefGeomSave, FreeSideReferenceComesBack) {
    box_solid box(0, 0, 0, 1, 1, 1);
    geom_record* face = box.face[5];
    edge_record* e = snap_ring_edges(face)[0];
    const int free_side = e->crv_hdr_geom_ptr[0] == face ? 1 : 0;
    geom_record* other = e->crv_hdr_geom_ptr[free_side];
    e->crv_hdr_geom_ptr[free_side] = nullptr;
    geom_record* ref = alloc_geom();
    ref->geom_type = PLANE;
    ref->orient = 1;
    ref->srf_prim_ptr = alloc_surf_prim(PLANE);
    e->ref_geom[free_side] = ref;
    geom_record* after = face->next_geom_ptr;
    face->next_geom_ptr = nullptr;
    ref_geom_save* saved = save_ref_geoms(face);
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(xar_count(&saved), 1);
    EXPECT_EQ(saved[0].slot, &e->ref_geom[free_side]);
    EXPECT_EQ(saved[0].ref_geom, ref);
    // Lost and changed in between.
    e->ref_geom[free_side] = nullptr;
    ref->orient = -1;
    ref->envlp[0][0] = 42;
    restore_ref_geoms(saved);
    EXPECT_EQ(e->ref_geom[free_side], ref);
    EXPECT_EQ(ref->orient, 1);
    EXPECT_EQ(ref->envlp[0][0], 0.0);
    face->next_geom_ptr = after;
    e->ref_geom[free_side] = nullptr;
    free_geom_record(ref);
    e->crv_hdr_geom_ptr[free_side] = other;
    EXPECT_EQ(save_ref_geoms(face->next_geom_ptr == nullptr ? nullptr : nullptr), nullptr);
}

TEST(GeomSnapshotLists, SeveralListsWithPrimitives) {
    pair_list p;
    const list_state before = list_state::of({p.a, p.b});
    geom_record* lists[1] = {p.a};
    geom_list_snapshot* snaps = nullptr;
    ASSERT_EQ(snapshot_geom_lists(lists, 1, &snaps), K_OK);
    ASSERT_EQ(xar_count(&snaps), 1);
    p.b->srf_prim_ptr->plane.local_sys[3][1] = 12;
    p.b->orient = -1;
    restore_geom_lists(&snaps);
    EXPECT_EQ(snaps, nullptr);
    expect_same(before, list_state::of({p.a, p.b}), false, "lists");
    geom_prims_pair* pairs = nullptr;
    ASSERT_EQ(save_geom_lists_prims(lists, 1, &pairs), K_OK);
    p.b->srf_prim_ptr->plane.local_sys[3][1] = 12;
    restore_geom_lists_prims(&pairs);
    EXPECT_EQ(pairs, nullptr);
    expect_same(before, list_state::of({p.a, p.b}), false, "prims");
    EXPECT_EQ(save_geom_lists_prims(nullptr, 1, &pairs), K_INVALID_INPUT);
}

// ---- Generator surfaces -------------------------------------------------------------------------

TEST(GeneratorSrfs, UvCurvesOfProceduralSurfacesNameTheirSurfaces) {
    geom_record* carrier = alloc_geom(); // no contours: a generator
    geom_record* bounded = alloc_geom(); // has a contour: not one
    bounded->frst_cntr_ptr = static_cast<contour_record*>(getmem(sizeof(contour_record)));
    sec_uv_curve c1{}, c2{}, c3{};
    c1.type = SEC_ENT_UV_CURVE;
    c1.loc_geom = carrier;
    c2.type = SEC_ENT_UV_CURVE | 0x100; // flags above the code
    c2.loc_geom = bounded;
    c3.type = 3; // some other entity
    geom_record* ruled = alloc_geom();
    ruled->geom_type = RULED_SRF;
    ruled->srf_prim_ptr = static_cast<srf_prim*>(getmem(sizeof(srf_prim)));
    ruled->srf_prim_ptr->ruled_srf.curve_1 = reinterpret_cast<sec_entity*>(&c1);
    ruled->srf_prim_ptr->ruled_srf.curve_2 = reinterpret_cast<sec_entity*>(&c2);
    geom_record* rev = alloc_geom();
    rev->geom_type = SRF_REV;
    rev->srf_prim_ptr = static_cast<srf_prim*>(getmem(sizeof(srf_prim)));
    rev->srf_prim_ptr->srf_rev.curve = reinterpret_cast<sec_entity*>(&c1);
    geom_record* tab = alloc_geom();
    tab->geom_type = TAB_CYL;
    tab->srf_prim_ptr = static_cast<srf_prim*>(getmem(sizeof(srf_prim)));
    tab->srf_prim_ptr->tab_cyl.curve = reinterpret_cast<sec_entity*>(&c3);

    geom_record** found = nullptr;
    EXPECT_EQ(collect_generator_srfs(ruled, &found), 1);
    ASSERT_EQ(xar_count(&found), 1);
    EXPECT_EQ(found[0], carrier);
    EXPECT_EQ(collect_generator_srfs(tab, &found), 0);
    EXPECT_EQ(collect_generator_srfs(bounded, &found), 0);
    xar_free(&found);
    ruled->next_geom_ptr = rev;
    rev->next_geom_ptr = tab;
    EXPECT_EQ(collect_list_generator_srfs(&found, ruled), 1);
    EXPECT_EQ(xar_count(&found), 2); // once from each surface
    xar_free(&found);
    // Across lists: duplicates go, and so does a generator that is itself in a list.
    geom_record* lists[2] = {ruled, carrier};
    EXPECT_EQ(collect_generator_srfs_not_in(lists, 1, &found), 1);
    EXPECT_EQ(xar_count(&found), 1);
    xar_free(&found);
    EXPECT_EQ(collect_generator_srfs_not_in(lists, 2, &found), 0);
    EXPECT_EQ(found, nullptr);
    for (geom_record* g : {ruled, rev, tab}) {
        rlsmem(g->srf_prim_ptr);
        g->srf_prim_ptr = nullptr;
        rlsmem(g);
    }
    rlsmem(bounded->frst_cntr_ptr);
    bounded->frst_cntr_ptr = nullptr;
    free_geom_record(bounded);
    free_geom_record(carrier);
}

} // namespace
