// Record checks: object types and ids by type, the part and feature of surface and edge
// records, id tables of feature-like records, owner types, logical-object element sets and the
// type-name tables.
#include <store/id_owner.h>
#include <store/record_checks.h>

#include <kernel/status.h>
#include <store/dbkey.h>
#include <store/part.h>

#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <qb_test/stderr_capture.h>
#include <sectools/sec_entity.h>
#include <store/feat_access.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <store/part_subrecords.h>

#include <gtest/gtest.h>

#include <qb_test/alloc_counter.h>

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
    td_feature_record feature{};
    feature.id = 4;
    feature.t_feature = OBJ_TYPE_FEATURE;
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

TEST_F(part_fixture, GeometryTypeEpsilonAndMemberOwner) {
    EXPECT_EQ(geom_has_type(&srf, 34), 1);
    EXPECT_EQ(geom_has_type(&srf, 36), 0);
    EXPECT_EQ(geom_has_type(nullptr, 34), 0);
    EXPECT_EQ(feat_of_record_is_member(&part, &srf), 0);
    feature.t_feature = OBJ_TYPE_XSEC_MEMBER;
    EXPECT_EQ(feat_of_record_is_member(&part, &srf), 1);
    EXPECT_EQ(feat_of_record_is_member(nullptr, &edge), 1); // the record's own part
    geom_head stray{9, OBJ_TYPE_SURFACE, 34, 500, &part};   // a feature id beyond the table
    EXPECT_EQ(feat_of_record_is_member(&part, &stray), 0);
    EXPECT_EQ(feat_of_record_is_member(&part, nullptr), 0);

    // A surface of a part other than the current one is measured with that part's epsilon.
    part.fixed_model_eps = 1;
    part.model_eps = 0.125;
    EXPECT_EQ(get_geom_part_eps(&srf), get_part_model_eps(&part));
    EXPECT_EQ(get_geom_part_eps(&srf), 0.125);
    srf.id = -1; // no id: not a stored surface
    EXPECT_EQ(get_geom_part_eps(&srf), get_new_part_eps());
    EXPECT_EQ(get_geom_part_eps(nullptr), get_new_part_eps());
}

TEST(EdgeRecords, FlagsAreTwoBitsOfTheMarkWord) {
    edge_record edge{};
    edge.crv_mark = 0x10;
    EXPECT_EQ(is_edge_flag1_set(&edge), 0);
    EXPECT_EQ(edge_flag2_is_set(&edge), 0);
    set_edge_flag1(&edge);
    EXPECT_EQ(edge.crv_mark, 0x11);
    EXPECT_EQ(is_edge_flag1_set(&edge), 1);
    EXPECT_EQ(edge_flag2_is_set(&edge), 0);
    set_edge_flag2(&edge);
    EXPECT_EQ(edge.crv_mark, 0x13);
    EXPECT_EQ(edge_flag2_is_set(&edge), 1);
    set_edge_flag1(nullptr);
    EXPECT_EQ(is_edge_flag1_set(nullptr), 0);
    EXPECT_EQ(edge_flag2_is_set(nullptr), 0);
}

namespace {

// An edge with a point array and a topology reference record with both its id arrays.
edge_record* edge_with_arrays() {
    auto* edge = static_cast<edge_record*>(getmem(sizeof(edge_record)));
    edge->crv_pnt_arr = static_cast<double(*)[4]>(xar_alloc(2, sizeof(double[4]), 2));
    edge->topol_ref_data = static_cast<topol_ref_rec*>(getmem(sizeof(topol_ref_rec)));
    edge->topol_ref_data->parent_feats = static_cast<int32_t*>(xar_alloc(3, sizeof(int32_t), 5));
    edge->topol_ref_data->GeomOwn_feat_id_arr =
        static_cast<int32_t*>(xar_alloc(1, sizeof(int32_t), 5));
    return edge;
}

} // namespace

TEST(EdgeRecords, FreedWithItsArraysAndTopologyReference) {
    // A first round settles what the memory services keep for the process.
    free_edge_record(edge_with_arrays());
    long built = 0, left = 0, bare_left = 0;
    {
        qb_test::alloc_window window;
        edge_record* edge = edge_with_arrays();
        built = window.live();
        free_edge_record(edge);
        left = window.live();
        auto* bare = static_cast<edge_record*>(getmem(sizeof(edge_record)));
        free_edge_record(bare);
        free_edge_record(nullptr);
        bare_left = window.live();
    }
    // The record, its point array, the reference record and its two id arrays.
    EXPECT_EQ(built, 5);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(bare_left, 0);
}

TEST_F(part_fixture, EdgeOfAMemberOnAReferenceSurface) {
    geom_record side{}, ref{};
    edge_record e{};
    e.crv_id = 30;
    e.db_type = OBJ_TYPE_EDGE;
    e.feat_id = feature.id;
    e.model_ptr = &part;
    e.crv_hdr_geom_ptr[0] = &side;
    e.ref_geom[1] = &ref;
    EXPECT_EQ(edge_of_member_on_ref(&e), 0); // a plain feature's edge
    feature.t_feature = OBJ_TYPE_XSEC_MEMBER;
    EXPECT_EQ(edge_of_member_on_ref(&e), 1); // side 1: no surface, a reference surface
    e.crv_hdr_geom_ptr[1] = &side;
    EXPECT_EQ(edge_of_member_on_ref(&e), 0); // both sides have surfaces
    e.crv_hdr_geom_ptr[1] = nullptr;
    e.ref_geom[1] = nullptr;
    EXPECT_EQ(edge_of_member_on_ref(&e), 0); // neither surface nor reference
    EXPECT_EQ(edge_of_member_on_ref(nullptr), 0);
}

TEST(GeomLists, InThePartOrUnusedByQuilts) {
    geom_record listed{}, quilted{}, loose{}, both{};
    quilt_record quilts[2]{};
    sld_part part{};
    part.type = MODEL_TYPE_PART;
    part.frst_geom_ptr = &listed;
    listed.next_geom_ptr = &both;
    quilts[0].next_quilt_ptr = &quilts[1];
    quilts[0].first_geom_ptr = &both; // the tail of the part's list is a quilt's too
    quilts[1].first_geom_ptr = &quilted;
    quilted.next_geom_ptr = nullptr;
    part.first_quilt_ptr = &quilts[0];
    EXPECT_EQ(geom_in_part_or_unused(&part, &listed), 1);
    EXPECT_EQ(geom_in_part_or_unused(&part, &both), 1);    // in the list wins over a quilt
    EXPECT_EQ(geom_in_part_or_unused(&part, &quilted), 0); // only a quilt uses it
    EXPECT_EQ(geom_in_part_or_unused(&part, &loose), 1);
    EXPECT_EQ(geom_in_part_or_unused(nullptr, &loose), 0);
    EXPECT_EQ(geom_in_part_or_unused(&part, nullptr), 0);
}

TEST(FeatForms, FormsAndComponentIds) {
    feat_type type{};
    td_feature_record feature{};
    feature.id = 12;
    feature.t_feature = OBJ_TYPE_FEATURE;
    feature.feat_type_ptr = &type;
    for (int32_t form : {938, 977, 1103}) {
        type.type = form;
        EXPECT_EQ(feat_form_is_938_977_1103(&feature), 1) << form;
    }
    type.type = 939;
    EXPECT_EQ(feat_form_is_938_977_1103(&feature), 0);
    EXPECT_EQ(feat_form_is_938_977_1103(nullptr), 1); // no form type at all
    // A component answers the host's component id; unbound, the record's first word.
    type.type = 1000;
    EXPECT_EQ(obj_id_by_type(OBJ_TYPE_FEATURE, &feature), 12);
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
        {5, 5, 0},
        {5, 6, 52},
        {62, 21, 0},
        {62, 25, 0},
        {21, 62, 0},
        {25, 62, 0},
        {74, 180, 0},
        {75, 180, 0},
        {74, 62, 0},
        {625, 640, 0},
        {915, 640, 0},
        {640, 625, 52},
        {3, 5, 52},
        // Detailed codes count by their general type: a point surface is a surface, an edge end
        // an edge, a point or composite curve a curve.
        {919, 5, 0},
        {920, 6, 0},
        {919, 6, 52},
        {71, 6, 0},
        {66, 62, 0},
        {180, 62, 0},
        {62, 66, 0},
        {21, 66, 52},
        {5, 919, 52},
    };
    for (const row& r : rows)
        EXPECT_EQ(owner_types_compatible(r.new_type, r.old_type), r.expected)
            << r.new_type << " over " << r.old_type;
}

TEST(OwnerTypes, EntityTypeIsRefinedFromTheEntity) {
    rec feature{3, OBJ_TYPE_FEATURE};
    sec_entity_head axis = entity(1, 13), datum_axis = entity(1, 17), point = entity(1, 1),
                    filled = entity(1, 42), csys = entity(1, 18), comp = entity(1, 41),
                    line = entity(1, 2);
    struct row {
        int32_t type;
        const void* entity;
        int32_t expected;
    } rows[] = {
        {62, &axis, 21},   {62, &datum_axis, 21}, {62, &point, 66}, {62, &filled, 66},
        {62, &csys, 25},   {62, &comp, 180},      {62, &line, 62},  {-1, &point, 66},
        {-1, &line, 62},   {-1, &feature, 3},     {5, &point, 5},   {-1, nullptr, -1},
        {62, nullptr, 62},
    };
    for (const row& r : rows)
        EXPECT_EQ(refine_entity_type(r.type, r.entity), r.expected) << r.type;
}

TEST(OwnerTypes, UnsetOwnerTakesTheGeneralOrRefinedType) {
    sec_entity_head point = entity(1, 1), line = entity(1, 2);
    struct row {
        int32_t type;
        const void* entity;
        int32_t expected;
    } rows[] = {
        {919, nullptr, 5},  {920, nullptr, 6},   {74, nullptr, 180},
        {75, nullptr, 180}, {913, nullptr, 640}, {626, nullptr, 640},
        {62, &point, 66},   {62, &line, 62},     {25, nullptr, 25},
    };
    for (const row& r : rows) {
        id_owner_entry owner{-1, -1, 0};
        EXPECT_EQ(validate_n_update_id_owner(r.type, &owner, r.entity, 40, 7, 11), K_OK) << r.type;
        EXPECT_EQ(owner.db_type, r.expected) << r.type;
        EXPECT_EQ(owner.owner_id, 7);
        EXPECT_EQ(owner.attr, 11);
    }
}

TEST(OwnerTypes, ChangesOfTypeOrOwnerAreRefusedAndReported) {
    // A detailed surface over a surface owner is the same owner.
    id_owner_entry owner{7, 5, 1};
    EXPECT_EQ(validate_n_update_id_owner(919, &owner, nullptr, 40, 7, 2), K_OK);
    EXPECT_EQ(owner.db_type, 5);
    EXPECT_EQ(owner.attr, 2);

    // A surface becoming an edge: refused, owner and value untouched.
    std::string said = qb_test::stderr_of([&] {
        EXPECT_EQ(validate_n_update_id_owner(6, &owner, nullptr, 40, 7, 3), K_UNKNOWN_DB_TYPE);
    });
    EXPECT_NE(said.find("Id's owner of id 40 have suddenly changed:"), std::string::npos) << said;
    EXPECT_NE(said.find("type 6 old_type 5 owner_id 7 old_owner_id 7"), std::string::npos) << said;
    EXPECT_EQ(owner.db_type, 5);
    EXPECT_EQ(owner.attr, 2);

    // Another owner: reported, the new owner kept, the value not.
    said = qb_test::stderr_of([&] {
        EXPECT_EQ(validate_n_update_id_owner(5, &owner, nullptr, 40, 8, 4), K_INVALID_INPUT);
    });
    EXPECT_NE(said.find("type 5 old_type 5 owner_id 8 old_owner_id 7"), std::string::npos) << said;
    EXPECT_EQ(owner.owner_id, 8);
    EXPECT_EQ(owner.attr, 2);

    // A recorded curve is refined from the entity first: an axis entity may then be owned as 21.
    sec_entity_head axis = entity(1, 13);
    id_owner_entry curve{9, 62, 0};
    EXPECT_EQ(validate_n_update_id_owner(21, &curve, &axis, 41, 9, 5), K_OK);
    EXPECT_EQ(curve.db_type, 21);
    EXPECT_EQ(validate_n_update_id_owner(21, nullptr, &axis, 41, 9, 5), K_INVALID_INPUT);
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

namespace {

// A point, a coordinate system and entities of other types, each made whole from its record.
template <typename T>
T* new_entity(int32_t code) {
    auto* e = static_cast<T*>(getmem(sizeof(T)));
    e->id = 40 + code;
    e->db_type = SEC_ENT_DB_TYPE;
    e->type = code | SEC_FLAG_CONSTRUCTION; // a flag above the low byte leaves the type as it is
    return e;
}

int32_t attr_asked = 0;
const void* attr_entity = nullptr;
int recording_attr(const void* entity, int32_t n) {
    attr_asked = n;
    attr_entity = entity;
    return 7; // any non-zero answer counts as set
}
int attr_never(const void*, int32_t) {
    return 0;
}

} // namespace

TEST(SectionEntities, DataLinkGoesToTheOwnerWordOfPointsAndCoordinateSystems) {
    auto* point = new_entity<sec_point>(SEC_ENT_POINT);
    auto* csys = new_entity<sec_coord_sys>(SEC_ENT_COORD_SYS);
    point->feat_id = -1;
    csys->feat_id = -1;
    EXPECT_EQ(set_entity_data_link(point, 812), K_OK);
    EXPECT_EQ(point->feat_id, 812);
    EXPECT_EQ(set_entity_data_link(csys, 813), K_OK);
    EXPECT_EQ(csys->feat_id, 813);
    // Nothing else of the records moves.
    EXPECT_EQ(point->id, 41);
    EXPECT_EQ(point->ref_id, 0);
    EXPECT_EQ(csys->id, 58);
    EXPECT_EQ(csys->radius, 0.0);

    // Other types, the filled point among them, are left alone: their bytes stay as they were.
    auto* filled = new_entity<sec_point>(SEC_ENT_FILLED_POINT);
    auto* line = new_entity<sec_line>(SEC_ENT_LINE);
    auto* axis = new_entity<sec_axis_datum>(SEC_ENT_AXIS);
    const struct {
        void* entity;
        size_t size;
    } others[] = {
        {filled, sizeof(sec_point)}, {line, sizeof(sec_line)}, {axis, sizeof(sec_axis_datum)}};
    for (const auto& o : others) {
        const std::vector<unsigned char> before(static_cast<unsigned char*>(o.entity),
                                                static_cast<unsigned char*>(o.entity) + o.size);
        EXPECT_EQ(set_entity_data_link(o.entity, 99), K_NOT_APPLICABLE);
        EXPECT_EQ(std::memcmp(before.data(), o.entity, o.size), 0);
    }

    // No record, or a record that is not a section entity.
    rec surface{5, OBJ_TYPE_SURFACE};
    EXPECT_EQ(set_entity_data_link(nullptr, 1), K_INVALID_INPUT);
    EXPECT_EQ(set_entity_data_link(&surface, 1), K_INVALID_INPUT);
    EXPECT_EQ(surface.id, 5);
    EXPECT_EQ(surface.kind, OBJ_TYPE_SURFACE);

    for (void* e : {static_cast<void*>(point), static_cast<void*>(csys), static_cast<void*>(filled),
                    static_cast<void*>(line), static_cast<void*>(axis)})
        rlsmem(e);
}

TEST(SectionEntities, AttributeTenIsAskedOfTheBoundTest) {
    auto* line = new_entity<sec_line>(SEC_ENT_LINE);
    line->gen_info.attributes = -1;
    // Not bound: no attribute is known.
    ASSERT_FALSE(tal_is_bound("entity_has_attr"));
    EXPECT_EQ(entity_has_attr10(line), 0);

    ASSERT_TRUE(tal_bind("entity_has_attr", reinterpret_cast<tal_func>(&recording_attr)));
    EXPECT_EQ(entity_has_attr10(line), 1);
    EXPECT_EQ(attr_asked, 10);
    EXPECT_EQ(attr_entity, line);
    attr_asked = 0;
    EXPECT_EQ(entity_has_attr10(nullptr), 0);
    EXPECT_EQ(attr_asked, 0); // no entity is not asked about

    ASSERT_TRUE(tal_bind("entity_has_attr", reinterpret_cast<tal_func>(&attr_never)));
    EXPECT_EQ(entity_has_attr10(line), 0);
    rlsmem(line);
}
