// Logical objects on a part made by the store's creation functions: their elements, their making
// under the id context with their histories, their list, the creation data a feature collects,
// the objects made from requests, and their way through a store and a retrieval. The list service
// "link_lo" is bound as the kernel library binds it, so this file has a process of its own.
#include <store/logical_obj.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <qb_test/stderr_capture.h>
#include <regen/lo_list.h>
#include <store/applinfo.h>
#include <store/dbkey.h>
#include <store/feat_create.h>
#include <store/feat_list.h>
#include <store/fidtab_field.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/history.h>
#include <store/id_context.h>
#include <store/lo_feat_data.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>

#include "model_file_fixture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

const ::testing::Environment* const g_lo_env =
    ::testing::AddGlobalTestEnvironment(new store_test::ModelFileEnvironment);

// A growable id array from a list; the caller frees it.
int32_t* ids_of(std::initializer_list<int32_t> ids) {
    auto* out = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 4));
    for (int32_t id : ids)
        xar_append(&out, 1, &id);
    return out;
}

std::vector<int32_t> vec_of(const int32_t* ids) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < xar_count(&ids); ++i)
        out.push_back(ids[i]);
    return out;
}

std::vector<int32_t> elt_ids(const logical_object* object) {
    int32_t* ids = nullptr;
    lo_elt_ids(&object->object_data, 1, &ids);
    std::vector<int32_t> out = vec_of(ids);
    xar_free(&ids);
    return out;
}

struct LogicalObjects : ::testing::Test {
    sld_part* part = nullptr;
    td_feature_record* feature = nullptr;

    static void SetUpTestSuite() {
        set_default_applinfotab();
        tal_bind("link_lo", reinterpret_cast<tal_func>(&link_lo));
    }
    void SetUp() override {
        part = set_default_geom_model();
        ASSERT_NE(part, nullptr);
        feature = part->first_feat_ptr;
        ASSERT_NE(feature, nullptr);
    }
    void TearDown() override {
        set_fid_mode(KEY_NONE, nullptr, -1);
        set_cur_part(nullptr);
        free_g_model(part);
    }

    logical_object* make(int32_t type, int32_t subtype, std::initializer_list<int32_t> ids,
                         logical_object** tail, int32_t r1 = -1, int32_t r2 = -1) {
        int32_t* list = ids_of(ids);
        logical_object* object = create_lo(type, subtype, r1, r2, -1, part, list, tail);
        xar_free(&list);
        return object;
    }
};

// ---- Elements -----------------------------------------------------------------------------------

TEST_F(LogicalObjects, EachLogicalTypeBuildsElementsOfItsOwnType) {
    const struct {
        int32_t lo_type;
        int32_t elt_type;
    } rows[] = {{700, LO_ELEM_GEOM}, {701, LO_ELEM_EDGE}, {702, LO_ELEM_PNT},
                {703, LO_ELEM_PLN},  {704, LO_ELEM_AXIS}, {705, LO_ELEM_CSYS}};
    for (const auto& row : rows) {
        lo_element* elements = nullptr;
        int32_t* ids = ids_of({4, -9});
        ASSERT_EQ(set_lo_elts(&elements, row.lo_type, ids), K_OK) << row.lo_type;
        ASSERT_EQ(xar_count(&elements), 2) << row.lo_type;
        EXPECT_EQ(elements[0].elt_type, row.elt_type);
        EXPECT_EQ(elements[1].elt_type, row.elt_type);
        EXPECT_EQ(elements[0].gen_ent.edge.edge_id, 4);
        EXPECT_EQ(elements[1].gen_ent.edge.edge_id, -9);
        // Built again from other ids: the old elements go.
        int32_t* other = ids_of({11});
        ASSERT_EQ(set_lo_elts(&elements, row.lo_type, other), K_OK);
        ASSERT_EQ(xar_count(&elements), 1);
        EXPECT_EQ(elements[0].gen_ent.edge.edge_id, 11);
        xar_free(&other);
        xar_free(&ids);
        xar_free(&elements);
    }
}

TEST_F(LogicalObjects, EmptyIdsLeaveElementsAndWrongTypesAreRefused) {
    lo_element* elements = nullptr;
    int32_t* ids = ids_of({1, 2});
    ASSERT_EQ(set_face_elts(ids, &elements), K_OK);
    int32_t* none = ids_of({});
    EXPECT_EQ(set_lo_elts(&elements, 700, none), K_OK);
    EXPECT_EQ(set_lo_elts(&elements, 700, nullptr), K_OK);
    EXPECT_EQ(xar_count(&elements), 2);
    std::string report =
        qb_test::stderr_of([&] { EXPECT_EQ(set_lo_elts(&elements, 706, ids), K_INVALID_INPUT); });
    EXPECT_NE(report.find("wrong LO type"), std::string::npos);
    EXPECT_EQ(xar_count(&elements), 2);
    for (int32_t bad : {int32_t{LO_ELEM_VERT}, 0, 9, -1})
        EXPECT_EQ(set_lo_elts_low(ids, bad, &elements), K_INVALID_INPUT) << bad;
    EXPECT_EQ(xar_count(&elements), 2);
    EXPECT_EQ(set_edge_elts(ids, &elements), K_OK); // appends
    ASSERT_EQ(xar_count(&elements), 4);
    EXPECT_EQ(elements[3].elt_type, LO_ELEM_EDGE);
    EXPECT_EQ(set_lo_elts(nullptr, 700, ids), K_INVALID_INPUT);
    xar_free(&none);
    xar_free(&ids);
    xar_free(&elements);
}

TEST_F(LogicalObjects, ElementIdsWithAndWithoutSignsSkipVertices) {
    lo_element* elements = static_cast<lo_element*>(xar_alloc(0, sizeof(lo_element), 4));
    const lo_element rows[] = {{LO_ELEM_EDGE, {{-3}}},
                               {LO_ELEM_VERT, {{8}}},
                               {LO_ELEM_CRV, {{5}}},
                               {LO_ELEM_CSYS, {{-12}}},
                               {42, {{99}}}};
    xar_append(&elements, 5, rows);
    int32_t* signed_ids = nullptr;
    int32_t* plain = nullptr;
    ASSERT_EQ(lo_elt_ids(&elements, 1, &signed_ids), K_OK);
    ASSERT_EQ(lo_elt_ids_abs(&elements, &plain), K_OK);
    EXPECT_EQ(vec_of(signed_ids), (std::vector<int32_t>{-3, 5, -12}));
    EXPECT_EQ(vec_of(plain), (std::vector<int32_t>{3, 5, 12}));
    EXPECT_EQ(lo_elt_ids(&elements, 1, nullptr), K_INVALID_INPUT);
    xar_free(&signed_ids);
    xar_free(&plain);
    xar_free(&elements);
}

lo_element* elements_of(std::initializer_list<lo_element> rows) {
    auto* out = static_cast<lo_element*>(xar_alloc(0, sizeof(lo_element), 4));
    for (const lo_element& e : rows)
        xar_append(&out, 1, &e);
    return out;
}

TEST_F(LogicalObjects, ElementArraysAreTheSameOnlyElementByElement) {
    lo_element vert_a{LO_ELEM_VERT, {}};
    vert_a.gen_ent.vert = {7, 0};
    lo_element vert_b = vert_a;
    vert_b.gen_ent.vert.end_idx = 1;
    const lo_element face{LO_ELEM_GEOM, {{4}}};
    const lo_element edge4{LO_ELEM_EDGE, {{4}}};
    const lo_element bad{0, {{4}}};
    const struct {
        std::initializer_list<lo_element> a;
        std::initializer_list<lo_element> b;
        int same;
    } rows[] = {
        {{face, vert_a}, {face, vert_a}, 1},
        {{face}, {face, vert_a}, 0},         // lengths differ
        {{face, vert_a}, {face, vert_b}, 0}, // a vertex's other end
        {{face}, {edge4}, 0},                // same id, other type
        {{vert_a, face}, {face, vert_a}, 0}, // order counts
        {{}, {}, 1},
    };
    for (const auto& row : rows) {
        lo_element* a = elements_of(row.a);
        lo_element* b = elements_of(row.b);
        EXPECT_EQ(same_lo_object_data(&a, &b), row.same);
        xar_free(&a);
        xar_free(&b);
    }
    lo_element* a = elements_of({bad});
    lo_element* b = elements_of({bad});
    std::string report = qb_test::stderr_of([&] { EXPECT_EQ(same_lo_object_data(&a, &b), 0); });
    EXPECT_NE(report.find("wrong data"), std::string::npos);
    xar_free(&a);
    xar_free(&b);
}

TEST_F(LogicalObjects, IdListsFindIdsAsThemselvesOrNegated) {
    int32_t* list = ids_of({5, -8, 13});
    const struct {
        int32_t id;
        int32_t index;
    } rows[] = {{5, 0}, {-5, 0}, {8, 1}, {-8, 1}, {13, 2}, {6, -1}, {0, -1}};
    for (const auto& row : rows)
        EXPECT_EQ(lo_index_of(row.id, &list), row.index) << row.id;
    const struct {
        std::initializer_list<int32_t> a;
        std::initializer_list<int32_t> b;
        int subset;
    } subsets[] = {
        {{-5, 8}, {5, -8, 13}, 1},       // negated ids count
        {{}, {1}, 1},                    // the empty list
        {{5, 8, 13, 5}, {5, -8, 13}, 0}, // a longer first list is refused
        {{5, 9}, {5, -8, 13}, 0},
    };
    for (const auto& row : subsets) {
        int32_t* a = ids_of(row.a);
        int32_t* b = ids_of(row.b);
        EXPECT_EQ(lo_ids_subset(&a, &b), row.subset);
        xar_free(&a);
        xar_free(&b);
    }
    xar_free(&list);
}

// ---- Objects and their list ---------------------------------------------------------------------

TEST_F(LogicalObjects, NewObjectsGetIdsHistoriesAndJoinTheListInOrder) {
    logical_object* tail = nullptr;
    logical_object* faces = make(700, 751, {9, 4}, &tail);
    ASSERT_NE(faces, nullptr);
    EXPECT_EQ(part->first_lo_ptr, faces);
    EXPECT_EQ(tail, faces);
    logical_object* chain = make(701, 759, {-6}, &tail, 3, 5);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(faces->next_lo_ptr, chain);
    EXPECT_EQ(tail, chain);
    EXPECT_EQ(chain->next_lo_ptr, nullptr);

    EXPECT_EQ(faces->db_type, DB_TYPE_LOGICAL_OBJECT);
    EXPECT_EQ(faces->lo_type, 700);
    EXPECT_EQ(faces->lo_subtype, 751);
    EXPECT_EQ(faces->feat_id, feature->id);
    EXPECT_EQ(faces->model_ptr, part);
    EXPECT_EQ(faces->attributes & LO_ATTR_LIVE, LO_ATTR_LIVE);
    EXPECT_EQ(elt_ids(faces), (std::vector<int32_t>{9, 4}));
    EXPECT_EQ(faces->object_data[0].elt_type, LO_ELEM_GEOM);
    EXPECT_EQ(dbkey_get(part, faces->lo_id), faces);
    EXPECT_NE(faces->lo_id, chain->lo_id);
    // The histories carry type, subtype and references.
    int32_t type = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    ASSERT_EQ(get_lohist_ref(feature->idtab_ptr, chain->lo_id, &type, &s1, &s2, &s3, &s4), K_OK);
    EXPECT_EQ(type, 701);
    EXPECT_EQ(s1, 759);
    EXPECT_EQ(s2, 3);
    EXPECT_EQ(s3, 5);
    EXPECT_EQ(s4, -1);
    // A single element is reached by the object's id.
    lo_element* single = lo_single_elt_obj(part, chain->lo_id);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->gen_ent.edge.edge_id, -6);
    EXPECT_EQ(lo_single_elt_obj(part, faces->lo_id), nullptr);
    EXPECT_EQ(lo_single_elt_obj(part, feature->id), nullptr); // not a logical object
    EXPECT_EQ(lo_single_elt_obj(nullptr, chain->lo_id), nullptr);
}

TEST_F(LogicalObjects, TheElementLimitRefusesLargerObjects) {
    logical_object* tail = nullptr;
    ASSERT_EQ(set_lo_elt_limit(2), -1);
    EXPECT_EQ(make(700, 750, {1, 2, 3}, &tail), nullptr);
    EXPECT_EQ(part->first_lo_ptr, nullptr);
    EXPECT_NE(make(700, 750, {1, 2}, &tail), nullptr);
    EXPECT_EQ(set_lo_elt_limit(-1), 2);
    EXPECT_NE(make(700, 752, {1, 2, 3}, &tail), nullptr);
}

TEST_F(LogicalObjects, ObjectsWithoutIdsAreUnlinkedByTheNextWalk) {
    logical_object* tail = nullptr;
    logical_object* a = make(700, 750, {3, 1}, &tail);
    logical_object* b = make(700, 751, {2}, &tail);
    logical_object* c = make(701, 754, {7}, &tail);
    ASSERT_NE(c, nullptr);
    // New ids are sorted; no ids leave the object dead.
    int32_t* ids = ids_of({8, -2, 5});
    ASSERT_EQ(lo_set_ids(a, &ids), K_OK);
    EXPECT_EQ(vec_of(ids), (std::vector<int32_t>{-2, 5, 8}));
    EXPECT_EQ(elt_ids(a), (std::vector<int32_t>{-2, 5, 8}));
    xar_free(&ids);
    int32_t* none = ids_of({});
    ASSERT_EQ(lo_set_ids(b, &none), K_OK);
    xar_free(&none);
    EXPECT_EQ(b->attributes & LO_ATTR_LIVE, 0);

    logical_object* before = reinterpret_cast<logical_object*>(1);
    EXPECT_EQ(lo_list_prev(part, b, &before), 1);
    EXPECT_EQ(before, a);
    EXPECT_EQ(lo_list_prev(part, a, &before), 1);
    EXPECT_EQ(before, nullptr);

    lo_walk_state state{b};
    logical_object* cursor = part->first_lo_ptr;
    logical_object* previous = nullptr;
    std::vector<int> unlinked;
    while (cursor != nullptr)
        unlinked.push_back(lo_list_remove_step(part, &cursor, &previous, &state));
    EXPECT_EQ(unlinked, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(part->first_lo_ptr, a);
    EXPECT_EQ(a->next_lo_ptr, c);
    EXPECT_EQ(state.first_made, c);
    EXPECT_EQ(lo_list_prev(part, b, &before), 0);
    EXPECT_EQ(before, nullptr);
    EXPECT_EQ(lo_list_remove_step(part, &cursor, &previous, &state), K_INVALID_INPUT);

    // A dead first object leaves the head of the list.
    a->attributes &= ~LO_ATTR_LIVE;
    cursor = part->first_lo_ptr;
    previous = nullptr;
    EXPECT_EQ(lo_list_remove_step(part, &cursor, &previous, nullptr), 1);
    EXPECT_EQ(part->first_lo_ptr, c);
    EXPECT_EQ(cursor, c);
}

TEST_F(LogicalObjects, NormalizingSortsTheObjectsOwnSignedIds) {
    logical_object* tail = nullptr;
    logical_object* chain = make(701, 755, {9, -4, 6}, &tail);
    ASSERT_EQ(lo_normalize(chain), K_OK);
    EXPECT_EQ(elt_ids(chain), (std::vector<int32_t>{-4, 6, 9}));
    EXPECT_EQ(lo_normalize(nullptr), K_INVALID_INPUT);
}

TEST_F(LogicalObjects, AnIntersectionChainIsAPairChainWithoutReferences) {
    logical_object* tail = nullptr;
    logical_object* merged = make(701, 759, {1}, &tail);
    logical_object* pair = make(701, 759, {2}, &tail, 40, 41);
    logical_object* self = make(701, 759, {3}, &tail, 40, 40);
    logical_object* other = make(701, 754, {4}, &tail);
    logical_object* faces = make(700, 759, {5}, &tail);
    EXPECT_EQ(is_intersection_lo(merged), 1);
    EXPECT_EQ(is_intersection_lo(pair), 0);
    EXPECT_EQ(is_intersection_lo(self), 0);
    EXPECT_EQ(is_intersection_lo(other), 0);
    EXPECT_EQ(is_intersection_lo(faces), 0);
    EXPECT_EQ(is_intersection_lo(nullptr), 0);
    // An owner that is not there.
    merged->feat_id = 999999;
    std::string report = qb_test::stderr_of([&] { EXPECT_EQ(is_intersection_lo(merged), 0); });
    EXPECT_NE(report.find("wrong LO"), std::string::npos);
    merged->feat_id = feature->id;
}

TEST_F(LogicalObjects, EdgeHistoriesLeadBackToTheEdgeTheyCameFrom) {
    // 30 <- 20 (286) <- 10 (291); 20 was made by a history of type 230; 50 leads to itself.
    const edg_id_entry rows[] = {{10, 291, 20, -1, -1, 0},
                                 {20, 286, 30, -1, -1, 0},
                                 {30, 230, 1, -1, -1, 0},
                                 {50, 291, 50, -1, -1, 0},
                                 {60, 286, 70, -1, -1, 0}};
    const edg_id_entry* list[] = {&rows[0], &rows[1], &rows[2], &rows[3], &rows[4]};
    ASSERT_EQ(fidtab_field_append(feature->idtab_ptr, FIDTAB_EDGE, 5, list), K_OK);
    fid_tab* idtab = feature->idtab_ptr;
    EXPECT_EQ(find_papa(10, idtab, 230), 30);
    EXPECT_EQ(find_papa(20, idtab, 230), 30);
    EXPECT_EQ(find_papa(30, idtab, 230), 30);
    EXPECT_EQ(find_papa(10, idtab, 214), -1); // it ends in a history of another type
    EXPECT_EQ(find_papa(60, idtab, 230), -1); // 70 has no history
    std::string report = qb_test::stderr_of([&] { EXPECT_EQ(find_papa(50, idtab, 230), -1); });
    EXPECT_NE(report.find("Endless loop in history for id = 50. Skipped."), std::string::npos);
}

// ---- Creation data ------------------------------------------------------------------------------

TEST_F(LogicalObjects, CreationDataIsKeptPerFeatureAndCopiedDeep) {
    EXPECT_EQ(lo_feat_data_cur(part), nullptr);
    // Without data, added records are released (the sanitizer sees any leak).
    lo_create_rec* early = lo_create_rec_alloc(1, 1, -1, nullptr, 5, ids_of({1}));
    EXPECT_EQ(lo_create_recs_add(part, &early, 1), K_NOT_FOUND);

    ASSERT_EQ(init_logical_feat_data(part, feature->id), K_OK);
    lo_feat_data* data = lo_feat_data_cur(part);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data, lo_feat_data_get(part, feature->id));
    EXPECT_EQ(data->feat_id, feature->id);
    EXPECT_EQ(lo_feat_data_get(part, feature->id + 1), nullptr);

    lo_create_rec* recs[] = {
        lo_create_rec_alloc(LO_REC_REPLACE, -1, 6, ids_of({3}), 6, ids_of({4, 5})),
        lo_create_rec_alloc(LO_REC_ASK, 2, -1, nullptr, 5, ids_of({8})),
    };
    EXPECT_EQ(lo_create_recs_add_cur(recs, 2), K_OK);
    ASSERT_EQ(xar_count(&data->recs), 2);
    EXPECT_EQ(data->recs[1]->state, 0);
    int edge = -1, face = -1;
    lo_request_kinds(data, &edge, &face);
    EXPECT_EQ(edge, 1);
    EXPECT_EQ(face, 0);

    lo_feat_data* copy = lo_feat_data_copy(part);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(xar_count(&copy->recs), 2);
    EXPECT_NE(copy->recs[0], data->recs[0]);
    EXPECT_NE(copy->recs[0]->ids2, data->recs[0]->ids2);
    EXPECT_EQ(vec_of(copy->recs[0]->ids2), (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(copy->recs[1]->type2, 5);

    // Re-initialising empties the feature's data; the copy goes back in its place.
    ASSERT_EQ(init_logical_feat_data(nullptr, feature->id), K_OK);
    EXPECT_EQ(xar_count(&lo_feat_data_cur(part)->recs), 0);
    EXPECT_EQ(lo_feat_data_reset(part, copy), K_OK);
    EXPECT_EQ(lo_feat_data_cur(part), copy);
    EXPECT_EQ(lo_feat_data_reset(part, nullptr), K_OK);
    EXPECT_EQ(lo_feat_data_cur(part), nullptr);

    lo_request_kinds(nullptr, &edge, &face);
    EXPECT_EQ(edge, 0);
    EXPECT_EQ(lo_feat_data_free(nullptr), K_FAILED);
}

TEST_F(LogicalObjects, CreationDataNeedsAPartAndACurrentFeature) {
    set_cur_part(nullptr);
    std::string report = qb_test::stderr_of(
        [&] { EXPECT_EQ(init_logical_feat_data(nullptr, feature->id), K_FAILED); });
    EXPECT_NE(report.find("wrong call"), std::string::npos);
    set_cur_part(part);
    set_fid_mode(KEY_NONE, nullptr, -1);
    EXPECT_EQ(lo_feat_data_reset(part, nullptr), K_NONE_FOUND);
    EXPECT_EQ(lo_feat_data_cur(part), nullptr);
}

TEST_F(LogicalObjects, RequestsMakeOneObjectPerMatchingRow) {
    // A feature of an id table from before signed chains.
    fidtab_fix_bit_set(feature->idtab_ptr, LO_FIX_SIGNED_CHAINS, 0);
    ASSERT_EQ(init_logical_feat_data(part, feature->id), K_OK);
    lo_create_rec* recs[] = {
        lo_create_rec_alloc(LO_REC_ASK, 1, -1, nullptr, 5, ids_of({3, -1})),
        lo_create_rec_alloc(LO_REC_ASK, 1, -1, nullptr, 5, ids_of({3})),
        lo_create_rec_alloc(LO_REC_ASK, 2, -1, nullptr, 6, ids_of({-7, 5})),
        lo_create_rec_alloc(LO_REC_ASK, 9, -1, nullptr, 6, ids_of({2})), // no row
    };
    lo_create_recs_add(part, recs, 4);
    logical_object* first = nullptr;
    logical_object* tail = nullptr;
    int made = 0;
    ASSERT_EQ(lo_create_from_requests(lo_feat_data_cur(part), part, feature, &first, &tail, &made),
              K_OK);
    EXPECT_EQ(made, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->lo_type, 700);
    EXPECT_EQ(first->lo_subtype, 751);
    EXPECT_EQ(elt_ids(first), (std::vector<int32_t>{1, 3}));
    logical_object* chain = first->next_lo_ptr;
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->lo_type, 701);
    EXPECT_EQ(chain->lo_subtype, 754);
    EXPECT_EQ(elt_ids(chain), (std::vector<int32_t>{5, 7}));
    EXPECT_EQ(chain->direction, 0);
    EXPECT_EQ(chain->next_lo_ptr, nullptr);
    EXPECT_EQ(tail, chain);
    // The records' ids were made non-negative in place.
    EXPECT_EQ(vec_of(lo_feat_data_cur(part)->recs[2]->ids2), (std::vector<int32_t>{7, 5}));
}

TEST_F(LogicalObjects, WithSignedChainsTheFirstChainRecordGivesTheDirection) {
    fidtab_fix_bit_set(feature->idtab_ptr, LO_FIX_SIGNED_CHAINS, 1);
    ASSERT_EQ(init_logical_feat_data(part, feature->id), K_OK);
    lo_create_rec* recs[] = {
        lo_create_rec_alloc(LO_REC_ASK, 2, -1, nullptr, 6, ids_of({-7, 5})),
        lo_create_rec_alloc(LO_REC_ASK, 2, -1, nullptr, 6, ids_of({-2})),
        lo_create_rec_alloc(LO_REC_ASK, 11, -1, nullptr, 6, ids_of({-4})), // no direction row
    };
    lo_create_recs_add(part, recs, 3);
    logical_object* first = nullptr;
    logical_object* tail = nullptr;
    int made = 0;
    ASSERT_EQ(lo_create_from_requests(lo_feat_data_cur(part), part, feature, &first, &tail, &made),
              K_OK);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->lo_subtype, 754);
    EXPECT_EQ(first->direction, -7);
    EXPECT_EQ(elt_ids(first), (std::vector<int32_t>{-7, -2, 5}));
    logical_object* other = first->next_lo_ptr;
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->lo_subtype, 766);
    EXPECT_EQ(other->direction, 0);
    EXPECT_EQ(elt_ids(other), (std::vector<int32_t>{4}));
}

TEST_F(LogicalObjects, AReplacementMakesNoObjectButCounts) {
    ASSERT_EQ(init_logical_feat_data(part, feature->id), K_OK);
    lo_create_rec* rec = lo_create_rec_alloc(LO_REC_REPLACE, -1, 5, ids_of({1}), 5, ids_of({2}));
    lo_create_recs_add(part, &rec, 1);
    logical_object* first = reinterpret_cast<logical_object*>(1);
    int made = 0;
    ASSERT_EQ(
        lo_create_from_requests(lo_feat_data_cur(part), part, feature, &first, nullptr, &made),
        K_OK);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(part->first_lo_ptr, nullptr);
    EXPECT_EQ(lo_create_from_requests(nullptr, nullptr, nullptr, nullptr, nullptr, &made),
              K_INVALID_INPUT);
}

TEST_F(LogicalObjects, PairEntriesGatherIdsPerKeyAndBecomeRecords) {
    ASSERT_EQ(init_logical_feat_data(part, feature->id), K_OK);
    int32_t** pairs = nullptr;
    EXPECT_EQ(lo_pair_list_add(&pairs, 10, 100, 2), K_OK);
    EXPECT_EQ(lo_pair_list_add(&pairs, 10, 101, 2), K_OK);
    EXPECT_EQ(lo_pair_list_add(&pairs, 10, 100, 2), K_OK); // held already
    EXPECT_EQ(lo_pair_list_add(&pairs, 20, 200, 5), K_OK);
    EXPECT_EQ(lo_pair_list_add(&pairs, 20, 201, 4), K_OK); // kind 4 overrides
    ASSERT_EQ(xar_count(&pairs), 2);
    EXPECT_EQ(vec_of(pairs[0]), (std::vector<int32_t>{2, 10, 100, 101}));
    EXPECT_EQ(vec_of(pairs[1]), (std::vector<int32_t>{4, 20, 200, 201}));
    EXPECT_EQ(lo_pair_list_add(nullptr, 1, 1, 1), K_INVALID_INPUT);

    EXPECT_EQ(lo_requests_pairs(part, &pairs, 5, -1), 2);
    const lo_feat_data* data = lo_feat_data_cur(part);
    ASSERT_EQ(xar_count(&data->recs), 2);
    const lo_create_rec* r = data->recs[1];
    EXPECT_EQ(r->kind, 4);
    EXPECT_EQ(r->request, -1);
    EXPECT_EQ(r->type1, 5);
    EXPECT_EQ(r->type2, 5);
    EXPECT_EQ(vec_of(r->ids1), (std::vector<int32_t>{20}));
    EXPECT_EQ(vec_of(r->ids2), (std::vector<int32_t>{200, 201}));
    lo_pair_list_free(&pairs);
    EXPECT_EQ(pairs, nullptr);
}

// ---- Requests from histories --------------------------------------------------------------------

// A record as text: kind request type1 [ids1] type2 [ids2].
std::string rec_text(const lo_create_rec* r) {
    std::string out = std::to_string(r->kind) + " " + std::to_string(r->request) + " " +
                      std::to_string(r->type1) + " [";
    for (int32_t id : vec_of(r->ids1))
        out += " " + std::to_string(id);
    out += " ] " + std::to_string(r->type2) + " [";
    for (int32_t id : vec_of(r->ids2))
        out += " " + std::to_string(id);
    return out + " ]";
}

std::vector<std::string> recs_text(const lo_feat_data* data) {
    std::vector<std::string> out;
    for (int32_t i = 0; data && i < xar_count(&data->recs); ++i)
        out.push_back(rec_text(data->recs[i]));
    return out;
}

// Surfaces and edges registered in the part's key table with the feature's histories: surface
// A replaced old surface B (214), C replaced D (209); edge E made from F (230), and F moved to G
// (349); edge H made from K (230).
struct HistoryRequests : LogicalObjects {
    geom_record a{}, b{}, c{};
    edge_record e{}, h{};
    int32_t contour_word = 0;
    int32_t ia = -1, ib = -1, ic = -1, id = 901, ie = -1, ih = -1, ifrom = 902, ig = 903, ik = 904;

    void SetUp() override {
        LogicalObjects::SetUp();
        for (geom_record* g : {&a, &b, &c}) {
            g->db_type = DB_TYPE_GEOM;
            g->frst_cntr_ptr = reinterpret_cast<contour_record*>(&contour_word);
        }
        for (edge_record* x : {&e, &h})
            x->db_type = DB_TYPE_EDGE;
        ia = a.geom_id = dbkey_add_default(part, &a);
        ib = b.geom_id = dbkey_add_default(part, &b);
        ic = c.geom_id = dbkey_add_default(part, &c);
        ie = e.crv_id = dbkey_add_default(part, &e);
        ih = h.crv_id = dbkey_add_default(part, &h);
        const srf_id_entry srf[] = {{ia, 214, ib, -1}, {ic, 209, id, -1}};
        const srf_id_entry* slist[] = {&srf[0], &srf[1]};
        ASSERT_EQ(fidtab_field_append(feature->idtab_ptr, FIDTAB_SURF, 2, slist), K_OK);
        const edg_id_entry edg[] = {
            {ie, 230, ifrom, -1, -1, 0}, {ifrom, 349, ig, -1, -1, 0}, {ih, 230, ik, -1, -1, 0}};
        const edg_id_entry* elist[] = {&edg[0], &edg[1], &edg[2]};
        ASSERT_EQ(fidtab_field_append(feature->idtab_ptr, FIDTAB_EDGE, 3, elist), K_OK);
        ASSERT_EQ(init_logical_feat_data(part, feature->id), K_OK);
    }
    void TearDown() override {
        for (int32_t key : {ia, ib, ic, ie, ih})
            dbkey_put(part, nullptr, key);
        LogicalObjects::TearDown();
    }
    std::string s(int32_t v) { return std::to_string(v); }
};

TEST_F(HistoryRequests, AFeaturesHistoriesAskForRemovalsAndReplacements) {
    ASSERT_TRUE(fidtab_fix_bit_test(feature->idtab_ptr, 2705));
    ASSERT_TRUE(fidtab_fix_bit_test(feature->idtab_ptr, 2772));
    lo_requests_for_feature(part, feature->idtab_ptr, 0);
    const std::vector<std::string> expected = {
        "5 -1 5 [ " + s(ia) + " ] 5 [ ]",                             // A removed: B is in use too
        "2 -1 5 [ " + s(ib) + " ] 5 [ " + s(ib) + " " + s(ia) + " ]", // B's pair entry
        "2 -1 5 [ " + s(id) + " ] 5 [ " + s(ic) + " ]",               // C replaced D
        "2 -1 6 [ " + s(ik) + " ] 6 [ " + s(ih) + " ]",               // H from K, K never moved
        "2 -1 6 [ " + s(ig) + " ] 6 [ " + s(ie) + " ]",               // E from F, F moved to G
    };
    EXPECT_EQ(recs_text(lo_feat_data_cur(part)), expected);
}

TEST_F(HistoryRequests, AMissingOldSurfaceOnlyJoinsThePairEntry) {
    dbkey_put(part, nullptr, ib); // B is gone
    lo_requests_from_surfaces(part, feature->idtab_ptr, 0);
    EXPECT_EQ(recs_text(lo_feat_data_cur(part)),
              (std::vector<std::string>{"2 -1 5 [ " + s(ib) + " ] 5 [ " + s(ia) + " ]"}));
}

TEST_F(HistoryRequests, WithTheFlagSetTheRemovalIsAlwaysMade) {
    dbkey_put(part, nullptr, ib);
    lo_requests_from_surfaces(part, feature->idtab_ptr, 1);
    EXPECT_EQ(recs_text(lo_feat_data_cur(part)),
              (std::vector<std::string>{"5 -1 5 [ " + s(ia) + " ] 5 [ ]",
                                        "2 -1 5 [ " + s(ib) + " ] 5 [ " + s(ia) + " ]"}));
}

TEST_F(HistoryRequests, BeforeTheInUseFixAHiddenSurfaceIsNotRemoved) {
    fidtab_fix_bit_set(feature->idtab_ptr, 2705, 0);
    a.boundary_type = -1;
    lo_requests_from_surfaces(part, feature->idtab_ptr, 0);
    EXPECT_EQ(
        recs_text(lo_feat_data_cur(part)),
        (std::vector<std::string>{"2 -1 5 [ " + s(ib) + " ] 5 [ " + s(ib) + " " + s(ia) + " ]"}));
    // A surface without contours is not removed either; a visible one with contours is.
    a.boundary_type = 0;
    a.frst_cntr_ptr = nullptr;
    ASSERT_EQ(init_logical_feat_data(part, feature->id), K_OK);
    lo_requests_from_surfaces(part, feature->idtab_ptr, 0);
    EXPECT_EQ(recs_text(lo_feat_data_cur(part)).size(), 1u);
    a.frst_cntr_ptr = reinterpret_cast<contour_record*>(&contour_word);
    ASSERT_EQ(init_logical_feat_data(part, feature->id), K_OK);
    lo_requests_from_surfaces(part, feature->idtab_ptr, 0);
    EXPECT_EQ(recs_text(lo_feat_data_cur(part)).front(), "5 -1 5 [ " + s(ia) + " ] 5 [ ]");
}

TEST_F(HistoryRequests, BeforeChainsEveryType230EdgeIsReplacedFromItsOwnSource) {
    fidtab_fix_bit_set(feature->idtab_ptr, 2772, 0);
    lo_requests_for_feature(part, feature->idtab_ptr, 0);
    const std::vector<std::string> got = recs_text(lo_feat_data_cur(part));
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[3], "2 -1 6 [ " + s(ifrom) + " ] 6 [ " + s(ie) + " ]");
    EXPECT_EQ(got[4], "2 -1 6 [ " + s(ik) + " ] 6 [ " + s(ih) + " ]");
}

TEST_F(HistoryRequests, AMovedSourceSharedWithAnUnmovedOneIsLeftOut) {
    // H now comes from G too, without moving: E's request (from G after the move) goes.
    const edg_id_entry extra{ih, 230, ig, -1, -1, 0};
    fid_tab* idtab = feature->idtab_ptr;
    edg_id_entry* entry = nullptr;
    for (int32_t i = 0; i < fidtab_field_count(idtab, FIDTAB_EDGE); ++i) {
        auto* at = static_cast<edg_id_entry*>(fidtab_field_access(idtab, FIDTAB_EDGE, i));
        if (at->edge_id == ih)
            entry = at;
    }
    ASSERT_NE(entry, nullptr);
    *entry = extra;
    lo_requests_230_chain(part, idtab);
    EXPECT_EQ(recs_text(lo_feat_data_cur(part)),
              (std::vector<std::string>{"2 -1 6 [ " + s(ig) + " ] 6 [ " + s(ih) + " ]"}));
}

TEST_F(HistoryRequests, ListsOfOldAndNewSurfacesBecomeOneReplacement) {
    geom_record* old[] = {&a, &b};
    geom_record* added[] = {&c};
    lo_requests_from_lists(old, 2, added, 1);
    const std::vector<std::string> got = recs_text(lo_feat_data_cur(part));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "2 -1 5 [ " + s(ia) + " " + s(ib) + " ] 5 [ " + s(ic) + " ]");
    EXPECT_EQ(got[1], "2 -1 6 [ " + s(ifrom) + " ] 6 [ " + s(ie) + " ]");
    // Without an id context nothing is asked for.
    set_fid_mode(KEY_NONE, nullptr, -1);
    lo_requests_from_lists(old, 2, added, 1);
    set_fid_mode(KEY_ASSIGN, feature->idtab_ptr, feature->id);
    EXPECT_EQ(recs_text(lo_feat_data_cur(part)).size(), 3u);
}

// ---- Entry records of a surface replacement -----------------------------------------------------

// A body's list B -> C and a quilt's list A (A, B and C as in HistoryRequests; A is a copy of B
// under history 214). The replacement takes B out of the body and brings the quilt's surfaces
// in.
struct EntryRecords : HistoryRequests {
    geom_record q{}; // a quilt surface with no record in the key table
    void SetUp() override {
        HistoryRequests::SetUp();
        q.geom_id = 905;
        q.db_type = DB_TYPE_GEOM;
    }
    // Links the surfaces into a list through next_geom_ptr; the first, or null.
    static geom_record* chain(std::initializer_list<geom_record*> list) {
        geom_record* prev = nullptr;
        geom_record* first = nullptr;
        for (geom_record* g : list) {
            g->next_geom_ptr = nullptr;
            (prev ? prev->next_geom_ptr : first) = g;
            prev = g;
        }
        return first;
    }
};

TEST_F(EntryRecords, MakingFillsTheThreeSetsWithoutRepeats) {
    geom_record* values[] = {&b, nullptr, &b, &c};
    geom_record* body = chain({&b, &c});
    // Two lists through next_geom_ptr cannot share records: the wanted list is the quilt alone.
    lo_entry_rec* entry = lo_entry_rec_make(values, 4, &q, 7, 3, body);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, 3);
    EXPECT_EQ(entry->value, 7);
    EXPECT_EQ(vec_of(entry->removed), (std::vector<int32_t>{ib, ic}));
    EXPECT_EQ(vec_of(entry->ids), (std::vector<int32_t>{ib, ic}));
    EXPECT_EQ(vec_of(entry->wanted), (std::vector<int32_t>{905}));
    // Kept: nothing is asked for, whatever the list became.
    EXPECT_EQ(lo_entry_rec_release(entry, &c, 1), K_OK);
    EXPECT_TRUE(recs_text(lo_feat_data_cur(part)).empty());
}

TEST_F(EntryRecords, BadInputMakesNothing) {
    geom_record* values[] = {&b};
    EXPECT_EQ(lo_entry_rec_make(values, -1, nullptr, 0, 0, nullptr), nullptr);
    EXPECT_EQ(lo_entry_rec_make(nullptr, 2, nullptr, 0, 0, nullptr), nullptr);
    // Lists that run in a cycle, of one and of three surfaces, are refused from either side.
    geom_record* loop = chain({&a});
    a.next_geom_ptr = &a;
    EXPECT_EQ(lo_entry_rec_make(values, 1, loop, 0, 0, nullptr), nullptr);
    geom_record* ring = chain({&a, &b, &c});
    c.next_geom_ptr = &b;
    EXPECT_EQ(lo_entry_rec_make(values, 1, nullptr, 0, 0, ring), nullptr);
    // Releasing against a cycle still frees the entry (the sanitizer build checks no leak).
    lo_entry_rec* entry = lo_entry_rec_make(values, 1, nullptr, 0, 0, nullptr);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(lo_entry_rec_release(entry, ring, 0), K_INVALID_INPUT);
    EXPECT_EQ(lo_entry_rec_release(nullptr, nullptr, 0), K_INVALID_INPUT);
    c.next_geom_ptr = nullptr;
    // No surfaces at all is an empty entry, not a failure.
    entry = lo_entry_rec_make(nullptr, 0, nullptr, 0, 0, nullptr);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(xar_count(&entry->removed), 0);
    EXPECT_EQ(lo_entry_rec_release(entry, nullptr, 0), K_OK);
    EXPECT_TRUE(recs_text(lo_feat_data_cur(part)).empty());
}

TEST_F(EntryRecords, AppliedTheSurfacesThatCameInReplaceThoseThatWent) {
    struct Case {
        const char* what;
        bool b_stays;  // B is still in the body afterwards
        bool quilt_in; // the quilt's surface Q came into the body
        bool copy_in;  // A (a copy of B under 214) came into the body
        int keep;
        int status;
        std::string record; // the one record asked for, "" for none
    };
    const std::string sb = s(ib), sa = s(ia);
    const Case cases[] = {
        {"Q in for B", false, true, false, 0, K_OK, "2 -1 5 [ " + sb + " ] 5 [ 905 ]"},
        {"Q and A in for B", false, true, true, 0, K_OK,
         "2 -1 5 [ " + sb + " ] 5 [ 905 " + sa + " ]"},
        {"kept", false, true, false, 1, K_OK, ""},
        {"B still there", true, true, false, 0, K_OK, ""},
        {"B gone, nothing came", false, false, false, 0, K_COUNT_MISMATCH, ""},
    };
    for (const Case& c0 : cases) {
        SCOPED_TRACE(c0.what);
        ASSERT_EQ(init_logical_feat_data(part, feature->id), K_OK);
        geom_record* values[] = {&b};
        geom_record* before = chain({&b, &c});
        lo_entry_rec* entry = lo_entry_rec_make(values, 1, nullptr, 0, 0, before);
        ASSERT_NE(entry, nullptr);
        std::vector<geom_record*> after_list = {&c};
        if (c0.b_stays)
            after_list.insert(after_list.begin(), &b);
        if (c0.quilt_in)
            after_list.push_back(&q);
        if (c0.copy_in)
            after_list.push_back(&a);
        geom_record* after = nullptr;
        for (auto it = after_list.rbegin(); it != after_list.rend(); ++it) {
            (*it)->next_geom_ptr = after;
            after = *it;
        }
        EXPECT_EQ(lo_entry_rec_release(entry, after, c0.keep), c0.status);
        const std::vector<std::string> got = recs_text(lo_feat_data_cur(part));
        if (c0.record.empty())
            EXPECT_TRUE(got.empty());
        else
            EXPECT_EQ(got, (std::vector<std::string>{c0.record}));
    }
}

TEST_F(EntryRecords, WithoutASnapshotTheWantedSurfacesOrTheirCopiesComeIn) {
    geom_record* values[] = {&b};
    // No list before: Q and B are wanted. Q came into the body itself; B did not, but A, made
    // from B under history 214, did. C, there all along, is not new.
    geom_record* wanted = chain({&q, &b});
    lo_entry_rec* entry = lo_entry_rec_make(values, 1, wanted, 0, 0, nullptr);
    ASSERT_NE(entry, nullptr);
    geom_record* after = chain({&c, &q, &a});
    EXPECT_EQ(lo_entry_rec_release(entry, after, 0), K_OK);
    EXPECT_EQ(recs_text(lo_feat_data_cur(part)),
              (std::vector<std::string>{"2 -1 5 [ " + s(ib) + " ] 5 [ 905 " + s(ia) + " ]"}));
}

TEST_F(EntryRecords, CopiesAreFoundOnlyUnderTheCurrentIdTable) {
    geom_record* values[] = {&b};
    geom_record* wanted = chain({&b});
    lo_entry_rec* entry = lo_entry_rec_make(values, 1, wanted, 0, 0, nullptr);
    ASSERT_NE(entry, nullptr);
    // Without an id context A's history is out of reach: B went and nothing is known to have come.
    set_fid_mode(KEY_NONE, nullptr, -1);
    geom_record* after = chain({&c, &a});
    EXPECT_EQ(lo_entry_rec_release(entry, after, 0), K_COUNT_MISMATCH);
    set_fid_mode(KEY_ASSIGN, feature->idtab_ptr, feature->id);
    EXPECT_TRUE(recs_text(lo_feat_data_cur(part)).empty());
}

// ---- Store and retrieval ------------------------------------------------------------------------

TEST_F(LogicalObjects, ObjectsSurviveAStoreAndARetrieval) {
    logical_object* tail = nullptr;
    logical_object* faces = make(700, 751, {4, 9}, &tail);
    logical_object* chain = make(701, 759, {-6, 8}, &tail, 3, 5);
    ASSERT_NE(chain, nullptr);
    chain->direction = -6;
    const std::u16string path = store_test::model_tmp_path("lo_toolkit.prt");
    ASSERT_EQ(register_new_model_name(u"LO_TOOLKIT", part, MODEL_TYPE_PART), 1);
    set_fid_mode(KEY_NONE, nullptr, -1);
    ASSERT_EQ(ugc_store_g_model(part, path.c_str(), 0), K_OK);
    int32_t version = -1;
    sld_part* read = nullptr;
    qb_test::stderr_of(
        [&] { EXPECT_EQ(retr_model(path.c_str(), MODEL_TYPE_PART, 1, &version, &read, 0), K_OK); });
    ASSERT_NE(read, nullptr);
    const logical_object* a = read->first_lo_ptr;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->lo_id, faces->lo_id);
    EXPECT_EQ(a->lo_type, 700);
    EXPECT_EQ(a->lo_subtype, 751);
    EXPECT_EQ(a->feat_id, feature->id);
    EXPECT_EQ(a->attributes & LO_ATTR_LIVE, LO_ATTR_LIVE);
    EXPECT_EQ(elt_ids(a), (std::vector<int32_t>{4, 9}));
    const logical_object* b = a->next_lo_ptr;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->lo_id, chain->lo_id);
    EXPECT_EQ(b->lo_type, 701);
    EXPECT_EQ(b->direction, -6);
    EXPECT_EQ(elt_ids(b), (std::vector<int32_t>{-6, 8}));
    EXPECT_EQ(b->next_lo_ptr, nullptr);
    // The histories came back with the feature's id table: still an intersection chain or not.
    EXPECT_EQ(is_intersection_lo(b), 0);
    int32_t type = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    ASSERT_EQ(get_lohist_ref(read->first_feat_ptr->idtab_ptr, b->lo_id, &type, &s1, &s2, &s3, &s4),
              K_OK);
    EXPECT_EQ(type, 701);
    EXPECT_EQ(s1, 759);
    EXPECT_EQ(s2, 3);
    EXPECT_EQ(s3, 5);
    store_test::release_read_model(read);
    set_cur_part(part);
    remove_model_name(MODEL_TYPE_PART, u"LO_TOOLKIT");
}

} // namespace
