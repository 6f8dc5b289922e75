// Edge types and edge record operations on the closed solids: the box's edges settle by the
// class of their surfaces, a reference surface stands in for a missing side only while it is
// asked about, which edges may be refined, exchanging sides, relinking rings, detaching a surface
// from the current feature's edges and the upgrade of obsolete surface history types.
#include <topology/edge_types.h>

#include <topology/brep_model.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <store/dbkey.h>
#include <store/fid_tab.h>
#include <store/fidtab_field.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/id_context.h>
#include <store/idhist.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "topo_test/solids.h"

namespace {

using topo_test::box_solid;
using topo_test::cylinder_solid;

// The edges of the face's first ring, in ring order.
std::vector<edge_record*> ring_of(const geom_record* srf) {
    std::vector<edge_record*> out;
    edge_record* start = srf->frst_cntr_ptr->frst_cntr_crv_hdr_ptr;
    edge_record* e = start;
    do {
        out.push_back(e);
        e = ring_next_edge(e, srf);
    } while (e != nullptr && e != start && out.size() < 100);
    return out;
}

// Answers of the edge tangency family, bound for a test and unbound again after it.
int g_class = 1;
int g_smooth = 0;
int g_side1_seen = 0;
int answer_class(const edge_record* e) {
    g_side1_seen = e->crv_hdr_geom_ptr[1] != nullptr;
    return g_class;
}
int answer_smooth(const edge_record*) {
    return g_smooth;
}

class TangencyBound : public testing::Test {
protected:
    tal_func saved_class = nullptr, saved_smooth = nullptr;
    void SetUp() override {
        saved_class = tal_call(EDGE_SRV_ORIENT_CLASS);
        saved_smooth = tal_call(EDGE_SRV_IS_SMOOTH);
        tal_bind(EDGE_SRV_ORIENT_CLASS, reinterpret_cast<tal_func>(&answer_class));
        tal_bind(EDGE_SRV_IS_SMOOTH, reinterpret_cast<tal_func>(&answer_smooth));
        g_class = 1;
        g_smooth = 0;
    }
    void TearDown() override {
        tal_bind(EDGE_SRV_ORIENT_CLASS, saved_class);
        tal_bind(EDGE_SRV_IS_SMOOTH, saved_smooth);
    }
};

TEST(SettleEdgeType, BoxEdgesBetweenPlanesAtRightAnglesAreNormal) {
    box_solid box(0, 0, 0, 1, 2, 3);
    for (edge_record* e : box.edges)
        ASSERT_EQ(e->type, UNINIT_EDGE);
    settle_geom_list_edge_types(box.first());
    for (edge_record* e : box.edges)
        EXPECT_EQ(e->type, NORMAL_EDGE);
}

TEST_F(TangencyBound, ClassDecidesTheTypeOfANewEdge) {
    const struct {
        int smooth, cls;
        int32_t want;
    } rows[] = {
        {1, 1, ARTIFICIAL_EDGE}, {0, 0, NON_REFINABLE_EDGE}, {0, 8, TANGENT_EDGE},
        {0, 1, NORMAL_EDGE},     {0, -1, NORMAL_EDGE},
    };
    cylinder_solid cyl;
    for (const auto& r : rows) {
        g_smooth = r.smooth;
        g_class = r.cls;
        cyl.seam0->type = UNINIT_EDGE;
        settle_edge_type(cyl.seam0);
        EXPECT_EQ(cyl.seam0->type, r.want) << r.smooth << " " << r.cls;
    }
    // A settled edge, or one of another type, keeps its type.
    g_class = 8;
    settle_edge_type(cyl.seam0);
    EXPECT_EQ(cyl.seam0->type, NORMAL_EDGE);
    cyl.seam0->type = SPLIT_EDGE;
    settle_edge_type(cyl.seam0);
    EXPECT_EQ(cyl.seam0->type, SPLIT_EDGE);
    settle_edge_type(nullptr);
}

TEST_F(TangencyBound, ReferenceSurfaceStandsInOnlyWhileAsked) {
    box_solid box(0, 0, 0, 1, 1, 1);
    edge_record* e = box.edges[0];
    geom_record* s1 = e->crv_hdr_geom_ptr[1];
    e->crv_hdr_geom_ptr[1] = nullptr;
    e->ref_geom[1] = s1;
    g_class = 8;
    settle_edge_type(e);
    EXPECT_EQ(g_side1_seen, 1);
    EXPECT_EQ(e->type, TANGENT_EDGE);
    EXPECT_EQ(e->crv_hdr_geom_ptr[1], nullptr);
    EXPECT_EQ(e->ref_geom[1], s1);
    e->crv_hdr_geom_ptr[1] = s1;
    e->ref_geom[1] = nullptr;
}

TEST_F(TangencyBound, RefinableOnlyWhenSharpWithBothSides) {
    box_solid box(0, 0, 0, 1, 1, 1);
    edge_record* e = box.edges[0];
    for (const int32_t t : {ONE_SIDED_EDGE, SPLIT_EDGE, NON_REFINABLE_EDGE, REMAPPED_EDGE}) {
        e->type = t;
        EXPECT_EQ(edge_is_refinable(e), 0) << t;
    }
    e->type = NORMAL_EDGE;
    EXPECT_EQ(edge_is_refinable(e), 1);
    g_smooth = 1;
    EXPECT_EQ(edge_is_refinable(e), 0);
    g_smooth = 0;
    geom_record* s0 = e->crv_hdr_geom_ptr[0];
    e->crv_hdr_geom_ptr[0] = nullptr;
    EXPECT_EQ(edge_is_refinable(e), 0); // a side with nothing
    e->ref_geom[0] = s0;
    EXPECT_EQ(edge_is_refinable(e), 1); // its reference surface will do
    EXPECT_EQ(e->crv_hdr_geom_ptr[0], nullptr);
    e->ref_geom[0] = nullptr;
    e->crv_hdr_geom_ptr[0] = s0;
    EXPECT_EQ(edge_is_refinable(nullptr), 0);
}

TEST(EdgeIsRefinable, WithoutTheTangencyFamilyAnArtificialEdgeIsSmooth) {
    box_solid box(0, 0, 0, 1, 1, 1);
    edge_record* e = box.edges[0];
    e->type = ARTIFICIAL_EDGE;
    EXPECT_EQ(edge_is_smooth_with_refs(e), 1);
    EXPECT_EQ(edge_is_refinable(e), 0);
    e->type = NORMAL_EDGE;
    EXPECT_EQ(edge_is_refinable(e), 1);
}

TEST(ExchangeEdgeSides, SwapsEverySidedFieldAndTwiceRestores) {
    box_solid box(0, 0, 0, 1, 1, 1, 3);
    edge_record* e = box.edges[1];
    geom_record* ref = alloc_geom();
    e->ref_geom[0] = ref;
    edge_record before = *e;
    std::vector<double> points(&e->crv_pnt_arr[0][0], &e->crv_pnt_arr[0][0] + 12);
    exchange_edge_sides(e);
    EXPECT_EQ(e->crv_hdr_geom_ptr[0], before.crv_hdr_geom_ptr[1]);
    EXPECT_EQ(e->crv_hdr_geom_ptr[1], before.crv_hdr_geom_ptr[0]);
    EXPECT_EQ(e->next_crv_hdr_ptr[0], before.next_crv_hdr_ptr[1]);
    EXPECT_EQ(e->crv_pnt_dir[0], before.crv_pnt_dir[1]);
    EXPECT_EQ(e->ref_geom[1], ref);
    EXPECT_EQ(e->ref_geom[0], nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(e->crv_pnt_arr[i][0], points[4 * i + 2]);
        EXPECT_EQ(e->crv_pnt_arr[i][1], points[4 * i + 3]);
        EXPECT_EQ(e->crv_pnt_arr[i][2], points[4 * i + 0]);
        EXPECT_EQ(e->crv_pnt_arr[i][3], points[4 * i + 1]);
    }
    exchange_edge_sides(e);
    EXPECT_EQ(std::memcmp(&before, e, sizeof before), 0);
    EXPECT_EQ(std::memcmp(points.data(), &e->crv_pnt_arr[0][0], 12 * sizeof(double)), 0);
    e->ref_geom[0] = nullptr;
    free_geom_record(ref);
}

TEST(EdgeRecordOps, AllocIntoAndNextLinkBySurface) {
    edge_record* e = nullptr;
    alloc_edge_into(&e);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, UNINIT_EDGE);
    EXPECT_EQ(e->crv_id, -1);
    alloc_edge_into(nullptr);
    geom_record a{}, b{};
    edge_record n1{}, n2{};
    e->crv_hdr_geom_ptr[0] = &a;
    e->crv_hdr_geom_ptr[1] = &b;
    EXPECT_EQ(set_edge_next_on_srf(e, &n1, &b), 0);
    EXPECT_EQ(e->next_crv_hdr_ptr[1], &n1);
    EXPECT_EQ(set_edge_next_on_srf(e, &n2, &a), 0);
    EXPECT_EQ(e->next_crv_hdr_ptr[0], &n2);
    EXPECT_EQ(set_edge_next_on_srf(nullptr, &n2, &a), K_INVALID_INPUT);
    e->crv_hdr_geom_ptr[0] = e->crv_hdr_geom_ptr[1] = nullptr;
    e->next_crv_hdr_ptr[0] = e->next_crv_hdr_ptr[1] = nullptr;
    release_edge(e);
}

TEST(ReplaceEdgeInRings, NewEdgeTakesTheOldOnesPlaceOnBothSurfaces) {
    box_solid box(0, 0, 0, 1, 1, 1);
    edge_record* old_edge = box.face[5]->frst_cntr_ptr->frst_cntr_crv_hdr_ptr; // a first edge
    geom_record* s0 = old_edge->crv_hdr_geom_ptr[0];
    geom_record* s1 = old_edge->crv_hdr_geom_ptr[1];
    const std::vector<edge_record*> ring0 = ring_of(s0), ring1 = ring_of(s1);
    edge_record* fresh = alloc_edge();
    fresh->crv_hdr_geom_ptr[0] = s1; // its sides the other way round
    fresh->crv_hdr_geom_ptr[1] = s0;
    replace_edge_in_rings(fresh, old_edge);
    for (const auto& [srf, before] : {std::make_pair(s0, ring0), std::make_pair(s1, ring1)}) {
        std::vector<edge_record*> want = before;
        for (edge_record*& x : want)
            if (x == old_edge)
                x = fresh;
        std::vector<edge_record*> got = ring_of(srf);
        // The same cycle, maybe from another start.
        ASSERT_EQ(got.size(), want.size());
        size_t k = 0;
        while (k < want.size() && want[k] != got[0])
            ++k;
        ASSERT_LT(k, want.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], want[(k + i) % want.size()]) << i;
    }
    EXPECT_EQ(old_edge->next_crv_hdr_ptr[0], nullptr);
    EXPECT_EQ(old_edge->next_crv_hdr_ptr[1], nullptr);
    EXPECT_EQ(box.face[5]->frst_cntr_ptr->frst_cntr_crv_hdr_ptr, fresh);
    // Surfaces that do not match change nothing.
    edge_record* stranger = alloc_edge();
    stranger->crv_hdr_geom_ptr[0] = box.face[0];
    const std::vector<edge_record*> kept = ring_of(s0);
    replace_edge_in_rings(stranger, fresh);
    EXPECT_EQ(ring_of(s0), kept);
    // The solid releases the edges of its list: swap the new one in for the old.
    for (edge_record*& x : box.edges)
        if (x == old_edge)
            x = fresh;
    old_edge->crv_hdr_geom_ptr[0] = old_edge->crv_hdr_geom_ptr[1] = nullptr;
    release_edge(old_edge);
    stranger->crv_hdr_geom_ptr[0] = nullptr;
    release_edge(stranger);
}

TEST(ReplaceEdgePairInRing, TwoEdgesBecomeOne) {
    box_solid box(0, 0, 0, 1, 1, 1);
    geom_record* top = box.face[5];
    contour_record* c = top->frst_cntr_ptr;
    const std::vector<edge_record*> ring = ring_of(top); // e0 e1 e2 e3
    edge_record* fresh = alloc_edge();
    fresh->crv_hdr_geom_ptr[1] = top;
    EXPECT_EQ(replace_edge_pair_in_ring(ring[0], ring[1], c, top, fresh), 0);
    EXPECT_EQ(c->frst_cntr_crv_hdr_ptr, fresh);
    EXPECT_EQ(ring_of(top), (std::vector<edge_record*>{fresh, ring[2], ring[3]}));
    EXPECT_EQ(ring_next_edge(ring[0], top), nullptr);
    EXPECT_EQ(ring_next_edge(ring[1], top), nullptr);
    EXPECT_EQ(replace_edge_pair_in_ring(ring[0], nullptr, c, top, fresh), K_INVALID_INPUT);
    // Put the ring back for the solid's release.
    set_edge_next_on_srf(ring[3], ring[0], top);
    set_edge_next_on_srf(ring[0], ring[1], top);
    set_edge_next_on_srf(ring[1], ring[2], top);
    c->frst_cntr_crv_hdr_ptr = ring[0];
    fresh->crv_hdr_geom_ptr[1] = nullptr;
    fresh->next_crv_hdr_ptr[1] = nullptr;
    release_edge(fresh);
}

TEST(SettleGeomListEdgeTypesOpen, StopsAtABrokenLinkAndSkipsAnEmptyContour) {
    box_solid box(0, 0, 0, 1, 1, 1);
    geom_record* top = box.face[5];
    const std::vector<edge_record*> ring = ring_of(top);
    box.face[4]->next_geom_ptr = nullptr;
    top->next_geom_ptr = nullptr;
    set_edge_next_on_srf(ring[1], nullptr, top); // the ring ends after two edges
    contour_record* empty = add_srf_contour(top, nullptr);
    ASSERT_NE(empty, nullptr);
    settle_geom_list_edge_types_open(top);
    EXPECT_EQ(ring[0]->type, NORMAL_EDGE);
    EXPECT_EQ(ring[1]->type, NORMAL_EDGE);
    EXPECT_EQ(ring[2]->type, UNINIT_EDGE);
    EXPECT_EQ(ring[3]->type, UNINIT_EDGE);
    set_edge_next_on_srf(ring[1], ring[2], top);
    box.face[4]->next_geom_ptr = top;
}

// ---- Feature tables ------------------------------------------------------------------------

class EdgeTypesPart : public testing::Test {
protected:
    sld_part* part = nullptr;
    sld_part* previous = nullptr;
    fid_tab* table = nullptr;
    void SetUp() override {
        previous = get_cur_part();
        part = alloc_part_model();
        dbkey_add_default(part, nullptr); // key 0 names nothing
        set_cur_part(part);
        table = alloc_fid_tab(nullptr, 1);
    }
    void TearDown() override {
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        free_fid_tab(table);
        set_cur_part(previous);
        free_g_model(part);
    }
    void add_hist(int32_t kind, int32_t id, int32_t type) {
        idhist_key* key = nullptr;
        ASSERT_EQ(IdhistAlloc(kind, &key), K_OK);
        key->words[1] = type;
        key->set[0] = 1;
        ASSERT_EQ(FeatureIdhistAdd(table, id, key, kind, nullptr), K_OK);
        IdhistFree(key);
    }
    std::vector<int32_t> surf_types() {
        std::vector<int32_t> out;
        fidtab_field_iter it{};
        for (void* e = first_fidtab_field(table, FIDTAB_SURF, &it); e; e = next_fidtab_field(&it)) {
            int32_t t = 0;
            IdhistGetType(e, &t);
            out.push_back(t);
        }
        return out;
    }
};

TEST_F(EdgeTypesPart, DetachingASurfaceClearsItFromTheFeaturesEdges) {
    box_solid box(0, 0, 0, 1, 1, 1);
    geom_record* front = box.face[2];
    // Register two of front's edges and one edge away from it under the feature's table.
    std::vector<edge_record*> mine = ring_of(front);
    edge_record* away = ring_of(box.face[3])[0]; // +y does not meet -y
    for (edge_record* e : {mine[0], mine[1], away}) {
        e->crv_id = dbkey_add_default(part, e);
        add_hist(IDHIST_EDGE, e->crv_id, 223);
    }
    set_fid_mode(KEY_REUSE, table, 3);
    unlink_srf_from_feat_edges(front);
    EXPECT_FALSE(mine[0]->crv_hdr_geom_ptr[0] == front || mine[0]->crv_hdr_geom_ptr[1] == front);
    EXPECT_FALSE(mine[1]->crv_hdr_geom_ptr[0] == front || mine[1]->crv_hdr_geom_ptr[1] == front);
    EXPECT_TRUE(mine[2]->crv_hdr_geom_ptr[0] == front || mine[2]->crv_hdr_geom_ptr[1] == front);
    EXPECT_NE(away->crv_hdr_geom_ptr[0], nullptr);
    EXPECT_NE(away->crv_hdr_geom_ptr[1], nullptr);
    // Give the front back to its edges for the solid's release.
    for (edge_record* e : {mine[0], mine[1]})
        for (int s = 0; s < 2; ++s)
            if (e->crv_hdr_geom_ptr[s] == nullptr)
                e->crv_hdr_geom_ptr[s] = front;
    for (edge_record* e : {mine[0], mine[1], away})
        dbkey_put(part, nullptr, e->crv_id);
}

TEST_F(EdgeTypesPart, ObsoleteSurfaceHistoryTypesOfOldModelsAreUpgraded) {
    add_hist(IDHIST_SURF, 11, SRF_HIST_SPLIT_TWEAK_EDGE);
    add_hist(IDHIST_SURF, 12, SRF_HIST_TWEAK_CORNER_DUMMY);
    add_hist(IDHIST_SURF, 13, 201);
    EXPECT_EQ(upgrade_srf_hist_types(table, 1301), 0);
    EXPECT_EQ(surf_types(), (std::vector<int32_t>{270, 271, 201}));
    EXPECT_EQ(upgrade_srf_hist_types(table, 1300), 0);
    EXPECT_EQ(surf_types(), (std::vector<int32_t>{2017, 2044, 201}));
    EXPECT_EQ(upgrade_srf_hist_types(nullptr, 1000), 0);
}

} // namespace
