// Record checks: object types and ids by type, the part and feature of surface and edge
// records, id tables of feature-like records, owner types, logical-object element sets and the
// type-name tables.
#include <store/record_checks.h>

#include <kernel/status.h>
#include <store/dbkey.h>
#include <store/part.h>

#include <qb/xar.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct rec {
    int32_t id;
    int32_t kind;
};

sec_entity_head entity(int32_t id, int32_t type) {
    sec_entity_head e{};
    e.id = id;
    e.db_type = OBJ_TYPE_SEC_ENTITY;
    e.type = type | 0x100; // flags above the low byte do not change the type
    return e;
}

} // namespace

TEST(ObjType, MatchesTable) {
    rec feature{4, OBJ_TYPE_FEATURE}, srf{5, OBJ_TYPE_SURFACE}, edge{6, OBJ_TYPE_EDGE},
        lo{8, OBJ_TYPE_LOGICAL_OBJECT};
    sec_entity_head axis = entity(9, 13), datum_axis = entity(9, 17), point = entity(9, 1),
                    csys = entity(9, 18), comp = entity(9, 41), line = entity(9, 2);
    struct row {
        int32_t type;
        const void* record;
        int32_t id;
        int expected;
    } rows[] = {
        {3, &feature, 4, 1},     {3, &feature, 5, 0}, {3, &srf, 5, 0},
        {93, &edge, 6, 1},       {93, &srf, 5, 1},    {5, &edge, 6, 0},
        {5, &srf, 5, 1},         {6, &edge, 6, 1},    {71, &edge, 6, 1},
        {72, &srf, 5, 0},        {4, &edge, 6, 1},    {21, &axis, 9, 1},
        {21, &datum_axis, 9, 1}, {21, &line, 9, 0},   {66, &point, 9, 1},
        {66, &line, 9, 0},       {25, &csys, 9, 1},   {408, &csys, 9, 1},
        {25, &line, 9, 0},       {180, &comp, 9, 1},  {180, &line, 9, 0},
        {62, &line, 9, 1},       {62, &srf, 5, 0},    {625, &lo, 8, 1},
        {914, &lo, 8, 1},        {640, &lo, 8, 1},    {625, &feature, 4, 0},
        {34, &feature, 4, 0}, // unbound host check
        {3, nullptr, 4, 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(obj_matches_type(r.type, r.record, r.id), r.expected)
            << "type " << r.type << " id " << r.id;
}

TEST(ObjType, IdByTypeAndKeyTypes) {
    rec feature{4, OBJ_TYPE_FEATURE};
    EXPECT_EQ(obj_id_by_type(3, &feature), 4);
    EXPECT_EQ(obj_id_by_type(907, &feature), 4);
    EXPECT_EQ(obj_id_by_type(4, &feature), -1);
    EXPECT_EQ(obj_id_by_type(3, nullptr), -1);
    EXPECT_EQ(obj_id_by_type(17001, &feature), -1); // unbound host: no id
    for (int32_t t : {3,   5,   6,   18,  21,  25,  57,  62,  66,  71,  72,  74,    75, 93,
                      100, 117, 123, 180, 219, 309, 385, 625, 626, 804, 805, 17001, 34})
        EXPECT_EQ(is_tab_key_type(t), 1) << t;
    for (int32_t t : {0, 4, 640, 907, 54000, -1})
        EXPECT_EQ(is_tab_key_type(t), 0) << t;
}

// A part with a feature and a surface and an edge of it registered under their ids.
struct part_fixture : testing::Test {
    sld_part part{};
    td_feature_record feature{};
    geom_head srf{}, edge{};
    void SetUp() override {
        part.type = MODEL_TYPE_PART;
        ASSERT_EQ(dbkey_init(&part, 0, 'X'), K_OK);
        feature.t_feature = OBJ_TYPE_FEATURE;
        feature.id = dbkey_add(&part, &feature, 0, -1);
        srf = {dbkey_add(&part, &srf, 0, -1), OBJ_TYPE_SURFACE, 34, feature.id, &part};
        edge = {dbkey_add(&part, &edge, 0, -1), OBJ_TYPE_EDGE, 0, feature.id, &part};
    }
    void TearDown() override { dbkey_release(&part); }
};

TEST_F(part_fixture, RegisteredRecordsKnowTheirPartAndFeature) {
    EXPECT_EQ(geom_is_registered(&srf), 1);
    EXPECT_EQ(get_geom_model(&srf), &part);
    EXPECT_EQ(get_edge_model(&edge), &part);
    EXPECT_EQ(get_geom_feat_ptr(&srf), &feature);
    EXPECT_EQ(get_geom_feat_ptr(&edge), &feature);
    EXPECT_EQ(get_edge_feat_ptr(&edge), &feature);
    EXPECT_EQ(same_part(&srf, &edge), 1);
    EXPECT_EQ(same_part_and_feat(&srf, &edge), 1);
    EXPECT_EQ(same_owning_feat(&edge, &srf), 1);
}

TEST_F(part_fixture, StaleOrForeignRecordsAreRefused) {
    // A copy carries the id but is not the record registered under it.
    geom_head copy = srf;
    EXPECT_EQ(geom_is_registered(&copy), 0);
    EXPECT_EQ(get_geom_model(&copy), nullptr);
    EXPECT_EQ(get_geom_feat_ptr(&copy), nullptr);
    EXPECT_EQ(same_owning_feat(&copy, &srf), 0);
    // No part: no check to make; an edge without part is reported.
    geom_head detached{-1, OBJ_TYPE_EDGE, 0, 0, nullptr};
    EXPECT_EQ(get_geom_model(&detached), nullptr);
    EXPECT_EQ(get_edge_feat_ptr(&detached), nullptr);
    EXPECT_EQ(same_part(&detached, &detached), 0);
    // A type code of 100 or more is neither a surface nor an edge.
    srf.type = 100;
    EXPECT_EQ(get_geom_feat_ptr(&srf), nullptr);
    EXPECT_EQ(get_geom_model(nullptr), nullptr);
    EXPECT_EQ(get_geom_feat_ptr(nullptr), nullptr);
}

TEST(FidTable, OfFeatureLikeRecords) {
    fid_tab table{};
    td_feature_record feature{};
    feature.t_feature = OBJ_TYPE_FEATURE;
    feature.idtab_ptr = &table;
    fid_tab* out = nullptr;
    EXPECT_EQ(get_fid_table(&feature, &out), K_OK);
    EXPECT_EQ(out, &table);
    EXPECT_EQ(get_feat_idtab_for_hist(&feature, &out), K_OK);
    EXPECT_EQ(out, &table);
    // Members ask the host; unbound, no table.
    rec member{1, OBJ_TYPE_XSEC_MEMBER};
    out = &table;
    EXPECT_EQ(get_fid_table(&member, &out), K_OK);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(get_fid_table(nullptr, &out), K_FAILED);
    EXPECT_EQ(get_fid_table(&feature, nullptr), K_FAILED);
}

TEST(OwnerTypes, Compatibility) {
    // Detailed types meet their general type: a curve end or a point is a curve, a point
    // surface a surface, an edge end an edge; not the other way for surfaces.
    struct row {
        int32_t new_type, old_type, expected;
    } rows[] = {
        {5, 5, 0},      {5, 6, 52},   {62, 21, 0},  {62, 25, 0},   {21, 62, 0},
        {25, 62, 0},    {74, 180, 0}, {75, 180, 0}, {625, 640, 0}, {915, 640, 0},
        {640, 625, 52}, {3, 5, 52},   {74, 62, 0},  {66, 62, 0},   {62, 66, 0},
        {919, 5, 0},    {71, 6, 0},   {5, 919, 52}, {21, 66, 52},
    };
    for (const row& r : rows)
        EXPECT_EQ(owner_types_compatible(r.new_type, r.old_type), r.expected)
            << r.new_type << " over " << r.old_type;
}

namespace {

lo_elem* elems(std::initializer_list<lo_elem> list) {
    lo_elem* a = static_cast<lo_elem*>(xar_alloc(0, sizeof(lo_elem), 4));
    for (const lo_elem& e : list)
        xar_append(&a, 1, &e);
    return a;
}

std::vector<int32_t> values(lo_elem* a) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < xar_count(&a); ++i)
        v.push_back(a[i].value);
    return v;
}

} // namespace

TEST(LogicalObjects, ElementSets) {
    lo_elem* a = elems({{1, 1, 0}, {1, 3, 0}, {1, 5, 0}, {1, 7, 0}});
    lo_elem* b = elems({{1, 3, 0}, {1, 4, 0}, {1, 7, 0}, {1, 9, 0}});
    lo_elem *common = nullptr, *only_a = nullptr, *only_b = nullptr;
    EXPECT_EQ(compare_lo_elts(&a, &b, &common, &only_a, &only_b), K_OK);
    EXPECT_EQ(values(common), (std::vector<int32_t>{3, 7}));
    EXPECT_EQ(values(only_a), (std::vector<int32_t>{1, 5}));
    EXPECT_EQ(values(only_b), (std::vector<int32_t>{4, 9}));
    // The outputs are emptied first.
    EXPECT_EQ(compare_lo_elts(&a, &a, &common, &only_a, &only_b), K_OK);
    EXPECT_EQ(values(common), (std::vector<int32_t>{1, 3, 5, 7}));
    EXPECT_TRUE(values(only_a).empty());

    EXPECT_EQ(remove_lo_elts(&a, &b), K_OK);
    EXPECT_EQ(values(a), (std::vector<int32_t>{1, 5}));
    EXPECT_EQ(add_lo_elts_arrays(&a, &b), K_OK);
    EXPECT_EQ(values(a), (std::vector<int32_t>{1, 3, 4, 5, 7, 9}));
    // An absent destination is reported and created.
    lo_elem* none = nullptr;
    EXPECT_EQ(add_lo_elts_arrays(&none, &b), K_OK);
    EXPECT_EQ(values(none), (std::vector<int32_t>{3, 4, 7, 9}));
    for (lo_elem** p : {&a, &b, &common, &only_a, &only_b, &none})
        xar_free(p);
    EXPECT_EQ(lo_type_is_768_769(768), 1);
    EXPECT_EQ(lo_type_is_768_769(770), 0);
    EXPECT_EQ(lo_type_is_700(700), 1);
    EXPECT_EQ(lo_type_is_701(700), 0);
}

TEST(TypeNames, Tables) {
    struct row {
        const char* (*name)(int32_t);
        int32_t type;
        const char* expected;
    } rows[] = {
        {srf_type_name, 34, "PLANE"},
        {srf_type_name, 50, "SPLSRF2DER"},
        {srf_type_name, 35, "*** Unknown Type ***"},
        {bnd_type_name, -5, "K_NOT_ATTACHED"},
        {bnd_type_name, 15000, "K_ATTACHED_NEW"},
        {bnd_type_name, 3, "*** Unknown Boundary Type ***"},
        {edge_type_name, 0, "NORMAL_EDGE"},
        {edge_type_name, 11, "REMAPPED_EDGE"},
        {edge_type_name, 12, "*** Unknown Type ***"},
        {quilt_hist_type_name, 200, "FEATURE_QUILT"},
        {quilt_hist_type_name, 224, "STYLE QUILT"},
        {quilt_hist_type_name, 250, "MAX_QUILT_TYPE"},
        {quilt_hist_type_name, 217, "UNKNOWN QUILT HIST"},
        {hist_type_name, 250, "COPY TRF"}, // the first of its two rows
        {hist_type_name, 99, "UNKNOWN"},
        {hist_type_name, 0, "UNINTIALIZED"},
        {hist_type_name, 217, "FOREIGN"}, // before "FACETED QUILT"
        {hist_type_name, 283, "SPLITTING EDGE WITH REF"},
        {hist_type_name, 781, "LO_AXIS_COPY_DIF"}, // the last row
        {hist_type_name, 200, "SWEPT"},
    };
    for (const row& r : rows)
        EXPECT_STREQ(r.name(r.type), r.expected) << r.type;
}
