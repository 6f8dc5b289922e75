// Release of edge records: a temporary edge takes its own reference surfaces with it, a registered
// edge leaves its key empty, and an edge that is not the record its part files under its id is
// refused.
#include <topology/edge_release.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/xar.h>
#include <store/dbkey.h>
#include <store/geom_alloc.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>

#include <gtest/gtest.h>

namespace {

edge_record* edge_with_points(int32_t n) {
    edge_record* edge = alloc_edge();
    edge->crv_pnt_arr = static_cast<double(*)[4]>(xar_alloc(n, sizeof(double[4]), 4));
    return edge;
}

class EdgeRelease : public testing::Test {
protected:
    sld_part* part = nullptr;
    sld_part* previous = nullptr;
    void SetUp() override {
        previous = get_cur_part();
        part = alloc_part_model();
        dbkey_add_default(part, nullptr); // key 0 names nothing
        set_cur_part(part);
    }
    void TearDown() override {
        set_cur_part(previous);
        free_g_model(part);
    }
};

TEST_F(EdgeRelease, TemporaryEdgeFreesItsOwnReferenceSurfacesOnly) {
    edge_record* edge = edge_with_points(3); // crv_id -1
    geom_record* own = alloc_geom();
    geom_record* shared = alloc_geom();
    shared->boundary_type = REF_GEOM_SHARED;
    edge->ref_geom[0] = own;
    edge->ref_geom[1] = shared;
    EXPECT_EQ(release_curve_header(edge), K_OK); // `own` goes with it (the sanitizer sees a leak)
    free_geom_record(shared);                    // a shared one stays
}

TEST_F(EdgeRelease, RegisteredEdgeKeepsItsReferenceSurfacesAndLeavesItsKeyEmpty) {
    edge_record* edge = edge_with_points(2);
    edge->model_ptr = part;
    edge->crv_id = dbkey_add_default(part, edge);
    ASSERT_GT(edge->crv_id, 0);
    const int32_t id = edge->crv_id;
    geom_record* ref = alloc_geom();
    edge->ref_geom[0] = ref;
    release_edge_ref_geom(edge, 0);
    EXPECT_EQ(edge->ref_geom[0], nullptr);
    EXPECT_EQ(release_curve_header(edge), K_OK);
    EXPECT_EQ(dbkey_get(part, id), nullptr);
    free_geom_record(ref); // the part's, not the edge's
}

TEST_F(EdgeRelease, OwnModelReleaseChecksTheKeyTable) {
    edge_record* edge = edge_with_points(2);
    edge->model_ptr = part;
    edge->crv_id = dbkey_add_default(part, edge);
    const int32_t id = edge->crv_id;
    edge_record* impostor = edge_with_points(2);
    impostor->model_ptr = part;
    impostor->crv_id = id;
    EXPECT_EQ(release_crv_hdr_own_model(impostor), K_OK); // "crazy pointer": nothing freed
    EXPECT_EQ(dbkey_get(part, id), edge);
    EXPECT_EQ(release_crv_hdr_own_model(edge), K_OK);
    EXPECT_EQ(dbkey_get(part, id), nullptr);
    EXPECT_EQ(free_edge_rec(&impostor), K_OK);
    EXPECT_EQ(impostor, nullptr);
    EXPECT_EQ(free_edge_rec(nullptr), K_OK);
    EXPECT_EQ(release_curve_header(nullptr), K_OK);
}

} // namespace
