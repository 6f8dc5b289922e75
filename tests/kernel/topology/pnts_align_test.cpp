// Aligning the vertices of a feature's surfaces at the end of its regeneration: the surfaces of
// the edges the feature's id table lists (collect_feature_srfs), a vertex opened by a fraction of
// the part accuracy on one face closed again, the short-edge neighbours noted for the feature
// saved and the list emptied, and nothing done for a feature without edges.
#include <topology/edge_end_align.h>

#include <topology/brep_model.h>
#include <topology/ring_surgery.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <regen/feat_srfs.h>
#include <store/dbkey.h>
#include <store/fid_tab.h>
#include <store/geom_records.h>
#include <store/id_context.h>
#include <store/idhist.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "topo_test/solids.h"

namespace {

std::vector<edge_record*> pa_saved;
int pa_save(edge_record* e, int keep) {
    EXPECT_EQ(keep, 1);
    pa_saved.push_back(e);
    return 1;
}

class PntsAlign : public testing::Test {
protected:
    sld_part* part = nullptr;
    sld_part* previous = nullptr;
    td_feature_record feat{};
    tal_func saved_fn = nullptr;
    void SetUp() override {
        previous = get_cur_part();
        part = alloc_part_model();
        dbkey_add_default(part, nullptr); // key 0 names nothing
        set_cur_part(part);
        alloc_fid_tab(&feat.idtab_ptr, 1);
        feat.id = 77;
        saved_fn = tal_call("save_old_crv_pnts");
        tal_bind("save_old_crv_pnts", reinterpret_cast<tal_func>(&pa_save));
        pa_saved.clear();
        reset_align_edges();
    }
    void TearDown() override {
        tal_bind("save_old_crv_pnts", saved_fn);
        reset_align_edges();
        free_fid_tab(feat.idtab_ptr);
        set_cur_part(previous);
        free_g_model(part);
    }
    // Registers the edge in the part and lists it in the feature's edge history.
    void list(edge_record* e) {
        e->crv_id = dbkey_add_default(part, e);
        idhist_key* key = nullptr;
        ASSERT_EQ(IdhistAlloc(IDHIST_EDGE, &key), K_OK);
        key->words[1] = 223;
        key->set[0] = 1;
        ASSERT_EQ(FeatureIdhistAdd(feat.idtab_ptr, e->crv_id, key, IDHIST_EDGE, nullptr), K_OK);
        IdhistFree(key);
    }
    void unlist(const std::vector<edge_record*>& edges) {
        for (edge_record* e : edges)
            dbkey_put(part, nullptr, e->crv_id);
    }
};

// The uv of the edge's end (0 start, 1 end) on the surface, in the surface's traversal sense.
double* pa_end_uv(edge_record* e, const geom_record* g, int end) {
    const int side = e->crv_hdr_geom_ptr[0] == g ? 0 : 1;
    const int n = xar_count(&e->crv_pnt_arr);
    const bool fwd = e->crv_pnt_dir[side] != -1;
    return &e->crv_pnt_arr[(end == 0) == fwd ? 0 : n - 1][2 * side];
}

TEST_F(PntsAlign, TheSurfacesOfTheFeaturesEdgesOnce) {
    topo_test::box_solid box(0, 0, 0, 1, 2, 3);
    geom_record* bottom = box.face[4];
    std::vector<edge_record*> ring;
    for (edge_record* e = bottom->frst_cntr_ptr->frst_cntr_crv_hdr_ptr; ring.size() < 4;
         e = ring_next_edge(e, bottom))
        ring.push_back(e);
    for (edge_record* e : {ring[0], ring[1]})
        list(e);
    geom_record** srfs = nullptr;
    // The bottom and the two side faces of the two edges: three, the bottom once.
    EXPECT_EQ(collect_feature_srfs(part, &feat, 0, &srfs, 0), 3);
    ASSERT_EQ(xar_count(&srfs), 3);
    EXPECT_EQ(std::count(srfs, srfs + 3, bottom), 1);
    for (edge_record* e : {ring[0], ring[1]})
        for (geom_record* g : e->crv_hdr_geom_ptr)
            EXPECT_EQ(std::count(srfs, srfs + 3, g), 1);
    // A second call adds none that are already there; a surface with id -1 is left out.
    EXPECT_EQ(collect_feature_srfs(part, &feat, 0, &srfs, 0), 0);
    xar_free(&srfs);
    const int32_t id = bottom->geom_id;
    bottom->geom_id = -1;
    EXPECT_EQ(collect_feature_srfs(part, &feat, 0, &srfs, 0), 2);
    bottom->geom_id = id;
    xar_free(&srfs);
    EXPECT_EQ(collect_feature_srfs(nullptr, &feat, 0, &srfs, 0), 0);
    unlist({ring[0], ring[1]});
}

TEST_F(PntsAlign, AnOpenedVertexIsClosedAndTheNotedNeighboursSaved) {
    topo_test::box_solid box(0, 0, 0, 1, 2, 3);
    geom_record* bottom = box.face[4];
    edge_record* e = bottom->frst_cntr_ptr->frst_cntr_crv_hdr_ptr;
    edge_record* o = ring_next_edge(e, bottom);
    list(e);
    // Open the vertex between e and o on the bottom by a tenth of the part accuracy.
    double* end_e = pa_end_uv(e, bottom, 1);
    const double* start_o = pa_end_uv(o, bottom, 0);
    ASSERT_EQ(end_e[0], start_o[0]);
    ASSERT_EQ(end_e[1], start_o[1]);
    end_e[0] += 0.1 * get_part_eps();
    // The neighbours noted for this feature are saved; one noted for another feature is not.
    note_align_edge(o, feat.id);
    EXPECT_EQ(Make_pnts_align(&feat), 0);
    EXPECT_DOUBLE_EQ(end_e[0], start_o[0]);
    EXPECT_DOUBLE_EQ(end_e[1], start_o[1]);
    EXPECT_EQ(pa_saved, std::vector<edge_record*>{o});
    edge_record** list_now = nullptr;
    EXPECT_EQ(get_align_edges(&list_now), -1);
    EXPECT_EQ(xar_count(&list_now), 0);

    note_align_edge(o, feat.id + 1);
    pa_saved.clear();
    EXPECT_EQ(Make_pnts_align(&feat), 0);
    EXPECT_TRUE(pa_saved.empty());
    EXPECT_EQ(get_align_edges(&list_now), -1);
    unlist({e});
}

TEST_F(PntsAlign, AFeatureWithoutEdgesChangesNothing) {
    topo_test::box_solid box(0, 0, 0, 1, 2, 3);
    geom_record* bottom = box.face[4];
    edge_record* e = bottom->frst_cntr_ptr->frst_cntr_crv_hdr_ptr;
    double* end_e = pa_end_uv(e, bottom, 1);
    end_e[0] += 0.1 * get_part_eps();
    const double moved = end_e[0];
    note_align_edge(e, feat.id);
    EXPECT_EQ(Make_pnts_align(&feat), 0);
    EXPECT_EQ(end_e[0], moved);
    EXPECT_TRUE(pa_saved.empty());
    edge_record** list_now = nullptr;
    EXPECT_EQ(get_align_edges(&list_now), feat.id); // the list is not touched either
    EXPECT_EQ(Make_pnts_align(nullptr), 0);
}

} // namespace
