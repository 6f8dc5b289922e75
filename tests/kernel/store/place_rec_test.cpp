// Placement records of features: the merge accessors (records by id, topology, points), the merge
// base recorded by the tail feature and another placement of the same base; stored references:
// their placement directly or through their member, and the 3-D point they name by kind,
// parameter bounds and the member's transform (hand-computed points).
#include <sectools/ent_alloc.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_list.h>
#include <store/geom_alloc.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/place_rec.h>
#include <units/model_units.h>
#include <units/units.h>

#include "../../support/store_test/features.h"

#include <kernel/status.h>
#include <qb/registry.h>

#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// An edge along (t, 2t, 0): what the geometry family's evaluation answers for the test's edge.
void fake_eval_edge(const edge_record*, double t, double* point, double*, double*, double*) {
    point[0] = t;
    point[1] = 2.0 * t;
    point[2] = 0.0;
}

std::string captured_err(const std::function<void()>& fn) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    fn();
    std::string out = testing::internal::GetCapturedStdout();
    return out + testing::internal::GetCapturedStderr();
}

struct PlaceRec : ::testing::Test {
    sld_part* part = nullptr;
    int32_t n_feats = 0;

    static void SetUpTestSuite() {
        ASSERT_EQ(um_initiate_std(0), K_OK);
        kkSetUnitsFileMode(1);
    }
    void SetUp() override {
        part = alloc_part_model();
        set_cur_part(part);
    }
    void TearDown() override {
        set_cur_part(nullptr);
        free_g_model(part);
    }
    // A feature in the part's chain with a placement of its own.
    td_feature_record* feature_with_place() {
        td_feature_record* f = store_test::new_hand_feature(part, 100);
        EXPECT_EQ(insert_layer_entry(&part->layer_list, n_feats++ - 1, f->id, LAYER_REGULAR), K_OK);
        EXPECT_EQ(relink_feat_chain(part, 0), K_OK);
        f->place_rec_ptr = alloc_place_rec();
        return f;
    }
};

// A reference with the identity as its member's transform.
stored_ref reference(int32_t kind, void* record, double param) {
    stored_ref r{};
    r.kind = kind;
    r.record = record;
    r.param = param;
    r.memb_id = -1;
    for (int i = 0; i < 3; ++i)
        r.memb_trf[i][i] = 1.0;
    return r;
}

} // namespace

TEST_F(PlaceRec, NewPlacementRefersToNothing) {
    place_rec* p = alloc_place_rec();
    EXPECT_EQ(p->flags, 0);
    EXPECT_EQ(p->tail_feat_id, -1);
    EXPECT_EQ(p->base_feat_id, -1);
    EXPECT_EQ(get_merge_ref_quilt(part, p), nullptr);
    EXPECT_EQ(get_merge_ref_srf(part, p), nullptr);
    EXPECT_EQ(get_merge_ref_edge(part, p), nullptr);
    EXPECT_EQ(get_merge_topology(p), nullptr);
    free_place_rec(p);
    free_place_rec(nullptr);
}

TEST_F(PlaceRec, ReferredRecordsAreKeptByIdAndFoundOnlyAsTheirOwnKind) {
    place_rec* p = alloc_place_rec();
    geom_record* geom = alloc_geom_cur();
    geom->geom_id = dbkey_add(part, geom, 0, -1);
    edge_record* edge = alloc_edge_cur();
    edge->crv_id = dbkey_add(part, edge, 0, -1);

    ASSERT_EQ(put_merge_ref_srf(p, geom), K_OK);
    ASSERT_EQ(put_merge_ref_edge(p, edge), K_OK);
    EXPECT_EQ(p->srf_id, geom->geom_id);
    EXPECT_EQ(get_merge_ref_srf(part, p), geom);
    EXPECT_EQ(get_merge_ref_edge(part, p), edge);
    p->quilt_id = geom->geom_id; // a quilt id naming a surface finds no quilt
    EXPECT_EQ(get_merge_ref_quilt(part, p), nullptr);
    ASSERT_EQ(put_merge_ref_srf(p, nullptr), K_OK);
    EXPECT_EQ(p->srf_id, -1);
    EXPECT_EQ(put_merge_ref_edge(nullptr, edge), K_INVALID_INPUT);

    const double pts[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    double back[3][3] = {};
    ASSERT_EQ(put_merge_points(p, pts), K_OK);
    ASSERT_EQ(get_merge_points(p, back), K_OK);
    EXPECT_EQ(back[2][1], 8.0);
    EXPECT_EQ(get_merge_points(nullptr, back), K_INVALID_INPUT);

    dbkey_put(part, nullptr, geom->geom_id);
    dbkey_put(part, nullptr, edge->crv_id);
    free_geom_record(geom);
    release_edge(edge);
    free_place_rec(p);
}

TEST_F(PlaceRec, MaxPartSizeMakesTheMergeTopologyOnce) {
    place_rec* p = alloc_place_rec();
    ASSERT_EQ(put_merge_max_part_size(part, p, 250.0), K_OK);
    merge_topology* topol = get_merge_topology(p);
    ASSERT_NE(topol, nullptr);
    EXPECT_EQ(topol->max_part_size, 250.0);
    ASSERT_EQ(put_merge_max_part_size(part, p, 300.0), K_OK);
    EXPECT_EQ(get_merge_topology(p), topol);
    EXPECT_EQ(topol->max_part_size, 300.0);
    const std::string err =
        captured_err([&] { EXPECT_EQ(put_merge_max_part_size(part, nullptr, 1.0), K_FAILED); });
    EXPECT_NE(err.find("could not allocate merge topology"), std::string::npos) << err;
    free_place_rec(p); // with its topology: LeakSanitizer checks
}

TEST_F(PlaceRec, TheMergeBaseIsTheOneTheTailRecords) {
    td_feature_record* base = feature_with_place();
    td_feature_record* first = feature_with_place();
    td_feature_record* second = feature_with_place();
    td_feature_record* tail = feature_with_place();
    tail->place_rec_ptr->base_feat_id = base->id;
    first->place_rec_ptr->tail_feat_id = tail->id;
    second->place_rec_ptr->tail_feat_id = tail->id;

    EXPECT_EQ(get_merge_feat_base(part, first->place_rec_ptr), base->id);
    EXPECT_EQ(find_merge_place_of_base(part, second->place_rec_ptr), first->place_rec_ptr);
    EXPECT_EQ(find_merge_place_of_base(part, first->place_rec_ptr), second->place_rec_ptr);

    second->place_rec_ptr->flags |= PLACE_FLAG_NO_MERGE;
    EXPECT_EQ(get_merge_feat_base(part, second->place_rec_ptr), -1);
    EXPECT_EQ(find_merge_place_of_base(part, first->place_rec_ptr), nullptr);
    EXPECT_EQ(get_merge_feat_base(part, base->place_rec_ptr), -1); // no tail

    first->place_rec_ptr->tail_feat_id = 9999;
    const std::string err =
        captured_err([&] { EXPECT_EQ(get_merge_feat_base(part, first->place_rec_ptr), -1); });
    EXPECT_NE(err.find("Tail feat id 9999 is missing!"), std::string::npos) << err;
}

TEST_F(PlaceRec, AReferencesPlacementIsItsOwnOrItsMembers) {
    td_feature_record* member = feature_with_place();
    const double pts[3][3] = {{1, 0, 0}, {0, 1, 0}, {9, 9, 9}};
    put_merge_points(member->place_rec_ptr, pts);
    place_rec own{};
    own.points[0][2] = 5.0;

    stored_ref r = reference(REF_KIND_EDGE, nullptr, 0.0);
    r.memb_id = member->id;
    r.place = &own;
    place_rec* found = nullptr;
    ASSERT_EQ(ref_placement(part, &r, &found), K_OK);
    EXPECT_EQ(found, member->place_rec_ptr);
    double two[6];
    ASSERT_EQ(ref_two_points(part, &r, two), K_OK);
    EXPECT_EQ(std::vector<double>(two, two + 6), (std::vector<double>{1, 0, 0, 0, 1, 0}));

    for (int32_t flag : {REF_FLAG_DIRECT_PLACE, REF_FLAG_DIRECT_PLACE2}) {
        r.flags = flag;
        ASSERT_EQ(ref_placement(part, &r, &found), K_OK);
        EXPECT_EQ(found, &own);
    }
    r.flags = 0;
    r.memb_id = 12345; // no such member
    EXPECT_EQ(ref_placement(part, &r, &found), K_NOT_FOUND);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(ref_two_points(part, &r, two), K_NOT_FOUND);
    EXPECT_EQ(ref_placement(part, nullptr, &found), K_INVALID_INPUT);
}

TEST_F(PlaceRec, PointsOfEdgeAndEntityReferencesByKindAndParameter) {
    tal_bind(PLACE_SRV_EVAL_XYZ_EDGE, reinterpret_cast<tal_func>(&fake_eval_edge));
    edge_record* edge = alloc_edge_cur();
    sec_entity* seg = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_LINE, &seg), K_OK);
    auto* l = reinterpret_cast<sec_line*>(seg);
    l->end1[0] = 2.0; // from (2, 0, 0) to (2, 4, 0)
    l->end2[0] = 2.0;
    l->end2[1] = 4.0;
    sec_entity* pt = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_POINT, &pt), K_OK);
    reinterpret_cast<sec_point*>(pt)->pnt[2] = 7.0;

    struct row {
        int32_t kind;
        void* record;
        double param;
        int status;
        double x, y, z;
    };
    const row rows[] = {
        {REF_KIND_EDGE, edge, 0.5, K_OK, 0.5, 1.0, 0.0},
        {REF_KIND_EDGE_ALT, edge, 1.0000000005, K_OK, 1.0000000005, 2.000000001, 0.0},
        {REF_KIND_EDGE, edge, 1.00000001, K_INVALID_INPUT},
        {REF_KIND_EDGE, edge, -0.1, K_INVALID_INPUT},
        {REF_KIND_EDGE_START, edge, 0.7, K_OK, 0.0, 0.0, 0.0},
        {REF_KIND_EDGE_END, edge, 0.7, K_OK, 1.0, 2.0, 0.0},
        {REF_KIND_ENTITY, seg, 0.25, K_OK, 2.0, 1.0, 0.0},
        {REF_KIND_ENTITY_ALT, seg, 1.5, K_INVALID_INPUT},
        {REF_KIND_ENTITY, pt, 1.5, K_OK, 0.0, 0.0, 7.0}, // a point: the bounds do not apply
        {REF_KIND_POINT, pt, 0.0, K_OK, 0.0, 0.0, 7.0},
        {REF_KIND_ENTITY_START, seg, 0.9, K_OK, 2.0, 0.0, 0.0},
        {REF_KIND_ENTITY_END, seg, 0.1, K_OK, 2.0, 4.0, 0.0},
        {REF_KIND_ENTITY_FREE, seg, 1.5, K_OK, 2.0, 6.0, 0.0}, // unbounded: the line goes on
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << r.kind << " at " << r.param);
        stored_ref ref = reference(r.kind, r.record, r.param);
        double p[3] = {-1, -1, -1};
        ASSERT_EQ(get_ref_obj_xyz(&ref, p), r.status);
        if (r.status != K_OK)
            continue;
        EXPECT_NEAR(p[0], r.x, 1e-12);
        EXPECT_NEAR(p[1], r.y, 1e-12);
        EXPECT_NEAR(p[2], r.z, 1e-12);
    }

    // The member's transform: a quarter turn about z, then 10 along x.
    stored_ref moved = reference(REF_KIND_ENTITY_END, seg, 0.0);
    moved.memb_trf[0][0] = 0.0;
    moved.memb_trf[1][0] = 1.0; // x axis (0, 1, 0) as the first column
    moved.memb_trf[0][1] = -1.0;
    moved.memb_trf[1][1] = 0.0; // y axis (-1, 0, 0)
    moved.memb_trf[3][0] = 10.0;
    double p[3];
    ASSERT_EQ(get_ref_obj_xyz(&moved, p), K_OK);
    // (2, 4, 0) -> 2 (0, 1, 0) + 4 (-1, 0, 0) + (10, 0, 0) = (6, 2, 0)
    EXPECT_NEAR(p[0], 6.0, 1e-12);
    EXPECT_NEAR(p[1], 2.0, 1e-12);
    EXPECT_NEAR(p[2], 0.0, 1e-12);

    stored_ref unknown = reference(999, seg, 0.0);
    std::string err =
        captured_err([&] { EXPECT_EQ(get_ref_obj_xyz(&unknown, p), K_INVALID_INPUT); });
    EXPECT_NE(err.find("999 type is not implemented."), std::string::npos) << err;
    stored_ref empty = reference(REF_KIND_EDGE, nullptr, 0.0);
    EXPECT_EQ(get_ref_obj_xyz(&empty, p), K_INVALID_INPUT);

    tal_bind(PLACE_SRV_EVAL_XYZ_EDGE, tal_call_get_default());
    stored_ref on_edge = reference(REF_KIND_EDGE, edge, 0.5);
    err = captured_err([&] { EXPECT_EQ(get_ref_obj_xyz(&on_edge, p), K_FAILED); });

    release_sec_entity(seg);
    release_sec_entity(pt);
    rlsmem(edge);
}
