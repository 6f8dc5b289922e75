// A copy run spanning several calls: what it notes, the ids its lookups hand out, and the copies
// it makes at the end, linked among themselves through keyed fixups.
#include <topology/copy_map.h>

#include <topology/brep_model.h>
#include <topology/srf_copy.h>

#include <store/dbkey.h>
#include <store/feat_create.h>
#include <store/geom_alloc.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>

#include <kernel/status.h>
#include <qb/xar.h>

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "store_test/feature_part.h"
#include "topo_test/solids.h"

namespace {

using namespace topo_test;

std::vector<edge_record*> cmap_test_ring(const geom_record* g) {
    std::vector<edge_record*> out;
    for (const contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        edge_record* e = c->frst_cntr_crv_hdr_ptr;
        for (int guard = 0; e != nullptr && guard < 100; ++guard) {
            out.push_back(e);
            e = ring_next_edge(e, g);
            if (e == c->frst_cntr_crv_hdr_ptr)
                break;
        }
    }
    return out;
}

struct CopyMapRun : store_test::feature_part_test {
    copy_map_ctx ctx{};
    copy_map_handle handle{0};
    copy_map_options options{COPY_SRF_HIST, 230, 0};
    std::vector<geom_record*> new_srfs;
    std::vector<edge_record*> new_edges;

    void TearDown() override {
        end_copy_map();
        free_copy_id_maps();
        for (edge_record* e : new_edges)
            release_edge(e);
        for (geom_record* g : new_srfs)
            release_geom(g);
        feature_part_test::TearDown();
    }
    void keep(geom_record* g) {
        if (g != nullptr)
            new_srfs.push_back(g);
    }
    void keep(edge_record* e) {
        if (e != nullptr)
            new_edges.push_back(e);
    }
};

TEST_F(CopyMapRun, BeginNoteAndEnd) {
    box_solid box(0, 0, 0, 1, 1, 1);
    geom_record* top = box.face[5];
    EXPECT_EQ(get_copy_map(), nullptr);
    EXPECT_EQ(copy_map_add_cntr(top, top->frst_cntr_ptr), 0); // no run: nothing noted
    EXPECT_EQ(begin_copy_map(nullptr, &handle, &options), K_INVALID_INPUT);
    ASSERT_EQ(begin_copy_map(&ctx, &handle, &options), K_OK);
    EXPECT_EQ(get_copy_map(), &ctx);
    EXPECT_EQ(copy_map_add_cntr(top, top->frst_cntr_ptr), 0);
    EXPECT_EQ(xar_count(&ctx.srfs), 1);
    EXPECT_EQ(xar_count(&ctx.edges), 4);
    // The handle's flags reject by the surface's mark.
    struct row {
        int32_t flags, mark, expected;
    };
    for (const row r : {row{0x20, 1, 1}, row{0x20, 0, 0}, row{0x40, 0, 1}, row{0x40, 1, 0},
                        row{0x60, 0, 1}, row{0, 5, 0}}) {
        handle.flags = r.flags;
        top->geom_mark = r.mark;
        const int32_t before = xar_count(&ctx.srfs);
        EXPECT_EQ(copy_map_add_cntr(top, top->frst_cntr_ptr), r.expected) << r.flags;
        EXPECT_EQ(xar_count(&ctx.srfs), before + (r.expected ? 0 : 1));
    }
    top->geom_mark = 0;
    end_copy_map();
    EXPECT_EQ(get_copy_map(), nullptr);
    EXPECT_EQ(ctx.srfs, nullptr);
    EXPECT_EQ(ctx.edge_fixups, nullptr);
}

TEST_F(CopyMapRun, LookupsHandOutTheCopiesIds) {
    box_solid box(0, 0, 0, 1, 1, 1);
    geom_record* top = box.face[5];
    edge_record* e = box.edges[0];
    ASSERT_EQ(begin_copy_map(&ctx, &handle, &options), K_OK);
    // Without id maps: the records' own ids.
    EXPECT_EQ(geom_copy_map_lookup(top, 1), top->geom_id);
    EXPECT_EQ(edge_copy_map_lookup(e), e->crv_id);
    EXPECT_EQ(geom_copy_map_lookup(nullptr, 1), -1);
    init_copy_id_maps();
    EXPECT_EQ(geom_copy_map_lookup(top, 0), -1);
    const int32_t id = geom_copy_map_lookup(top, 1);
    geom_record* made = copy_map_new_srf(top);
    keep(made);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->geom_id, id);
    EXPECT_EQ(dbkey_get(part, id), made);
    EXPECT_EQ(geom_copy_map_lookup(top, 0), id); // found again, nothing new
    EXPECT_EQ(xar_count(&ctx.srfs), 1);          // noted in the run once
    const int32_t eid = edge_copy_map_lookup(e);
    edge_record* made_edge = copy_map_new_edge(e);
    keep(made_edge);
    ASSERT_NE(made_edge, nullptr);
    EXPECT_EQ(made_edge->crv_id, eid);
    EXPECT_EQ(edge_copy_map_lookup(e), eid);
    // Kind 228: edges keep their own ids.
    end_copy_map();
    options.edge_ref_kind = COPY_EDGE_REF_KIND;
    ASSERT_EQ(begin_copy_map(&ctx, &handle, &options), K_OK);
    EXPECT_EQ(edge_copy_map_lookup(box.edges[1]), box.edges[1]->crv_id);
    // Many surfaces in the map stay ordered: each finds its own copy.
    std::set<int32_t> ids;
    for (geom_record* g : box.faces) {
        const int32_t gid = geom_copy_map_lookup(g, 1);
        if (g != top)
            keep(copy_map_new_srf(g));
        ids.insert(gid);
        EXPECT_EQ(copy_map_new_srf(g)->geom_id, gid);
    }
    EXPECT_EQ(ids.size(), box.faces.size());
    for (geom_record* g : box.faces)
        EXPECT_EQ(geom_copy_map_lookup(g, 0), copy_map_new_srf(g)->geom_id);
}

TEST_F(CopyMapRun, CopyRecordsLinksTheCopiesAndResolvesNotedFixups) {
    box_solid box(0, 0, 0, 1, 2, 3);
    geom_record* a = box.face[0];
    geom_record* b = box.face[2];
    ASSERT_EQ(begin_copy_map(&ctx, &handle, &options), K_OK);
    init_copy_id_maps();
    copy_map_add_cntr(a, a->frst_cntr_ptr);
    copy_map_add_cntr(b, b->frst_cntr_ptr);
    // A pointer of the caller's to the old b, noted for the copy.
    geom_record* mine = b;
    copy_map_note_srf_fixup(&mine, &ctx);
    edge_record* my_edge = cmap_test_ring(a)[2];
    edge_record* noted_edge = my_edge;
    copy_map_note_edge_fixup(&my_edge, &ctx);
    ASSERT_EQ(copy_map_copy_records(a, &ctx), K_OK);
    geom_record* na = copy_map_new_srf(a);
    geom_record* nb = copy_map_new_srf(b);
    ASSERT_NE(na, nullptr);
    ASSERT_NE(nb, nullptr);
    keep(na);
    keep(nb);
    std::set<edge_record*> made;
    for (edge_record* e : box.edges)
        if (edge_record* n = copy_map_new_edge(e))
            made.insert(n);
    EXPECT_EQ(made.size(), 7u); // 4 + 4 ring edges, one shared
    for (edge_record* e : made)
        keep(e);
    EXPECT_EQ(mine, nb);
    EXPECT_EQ(my_edge, copy_map_new_edge(noted_edge));
    int shared = 0;
    for (geom_record* g : {na, nb}) {
        const std::vector<edge_record*> r = cmap_test_ring(g);
        ASSERT_EQ(r.size(), 4u);
        for (edge_record* e : r) {
            EXPECT_EQ(made.count(e), 1u);
            const bool both = (e->crv_hdr_geom_ptr[0] == na || e->crv_hdr_geom_ptr[0] == nb) &&
                              (e->crv_hdr_geom_ptr[1] == na || e->crv_hdr_geom_ptr[1] == nb);
            shared += both ? 1 : 0;
        }
    }
    EXPECT_EQ(shared, 2); // the shared edge, once in each ring
}

TEST_F(CopyMapRun, HiddenCopiesWithoutCopiedEdgesLoseTheirContours) {
    box_solid box(0, 0, 0, 1, 1, 1);
    geom_record* a = box.face[1];
    ASSERT_EQ(begin_copy_map(&ctx, &handle, &options), K_OK);
    init_copy_id_maps();
    copy_map_add_cntr(a, nullptr); // the surface alone: none of its edges is noted
    geom_copy_map_lookup(a, 1);
    copy_map_hide_new_srfs();
    geom_record* na = copy_map_new_srf(a);
    keep(na);
    ASSERT_NE(na, nullptr);
    EXPECT_EQ(na->boundary_type, BOUNDARY_INVISIBLE);
    ASSERT_EQ(copy_map_copy_records(a, &ctx), K_OK);
    // The copy's record took the source's boundary type (0): it is no longer hidden and keeps
    // its contour, still naming the old edge.
    EXPECT_NE(na->frst_cntr_ptr, nullptr);
    // Hidden again and copied again: now the contour goes.
    copy_map_hide_new_srfs();
    a->boundary_type = BOUNDARY_INVISIBLE;
    ASSERT_EQ(copy_map_copy_records(a, &ctx), K_OK);
    a->boundary_type = 0;
    EXPECT_EQ(na->frst_cntr_ptr, nullptr);
    EXPECT_EQ(na->next_geom_ptr, nullptr);
    EXPECT_EQ(copy_map_copy_records(a, nullptr), K_INVALID_INPUT);
}

} // namespace
