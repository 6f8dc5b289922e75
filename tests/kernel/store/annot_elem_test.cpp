// Annotation elements with no host function bound: the records, the part's sorted array, reading
// old models, increments between two arrays and their merge, revived elements and tool motions.
#include <store/annot_elem.h>

#include <kernel/status.h>
#include <store/dbkey.h>
#include <store/part.h>
#include <store/record_checks.h>

#include <qb/mem.h>
#include <qb/xar.h>
#include <qb_test/stderr_capture.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qb_test::stderr_of;

bool has(const std::string& out, const char* text) {
    return out.find(text) != std::string::npos;
}

// A part with a plain key table of `keys` slots, elements released on every exit.
struct ae_part {
    sld_part part{};
    explicit ae_part(int32_t keys = 20) {
        part.type = MODEL_TYPE_PART;
        EXPECT_EQ(dbkey_init(&part, keys, DBKEY_KIND_PLAIN), K_OK);
    }
    // A new element of `id` in the array and under its key.
    ae_obj* add(int32_t id) {
        ae_obj* e = alloc_ae_obj();
        ae_obj_id_set(e, id);
        EXPECT_EQ(insert_model_annot_elem(&part, e), K_OK);
        EXPECT_EQ(dbkey_put(&part, e, id), K_OK);
        return e;
    }
    ~ae_part() {
        const int32_t n = dbkey_count(&part);
        for (int32_t id = 0; id < n; ++id)
            if (auto* e = static_cast<ae_obj*>(dbkey_get(&part, id)))
                free_ae_obj(e);
        xar_free(&part.annot_elems);
        xar_free(&part.annotation_planes);
        dbkey_release(&part);
    }
};

std::vector<int32_t> ids_of(ae_obj* const* array) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < xar_count(&array); ++i)
        ids.push_back(ae_obj_id_get(array[i]));
    return ids;
}

void set_children(ae_obj* e, std::initializer_list<int32_t> ids) {
    xar_free(&e->gen_info.Children_Ids);
    e->gen_info.Children_Ids =
        static_cast<int32_t*>(xar_alloc(0, static_cast<int32_t>(sizeof(int32_t)), 4));
    for (int32_t id : ids)
        xar_append(&e->gen_info.Children_Ids, 1, &id);
}

// The transform that turns 90 degrees about z and moves by (1, 2, 3): x axis (0, 1, 0), y axis
// (-1, 0, 0). Its inverse turns back and moves by (-2, 1, -3).
void turn_and_move(double trf[4][3]) {
    const double m[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 2, 3}};
    std::memcpy(trf, m, sizeof m);
}

void expect_trf(const double trf[4][3], const double (&expected)[4][3]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(trf[i][j], expected[i][j], 1e-12) << i << "," << j;
}

constexpr double IDENTITY[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};

// A sorted array of copies of elements of the given ids.
ae_obj** array_of(std::initializer_list<int32_t> ids) {
    ae_obj** a = nullptr;
    for (int32_t id : ids) {
        ae_obj* e = alloc_ae_obj();
        ae_obj_id_set(e, id);
        if (!a)
            a = static_cast<ae_obj**>(xar_alloc(0, static_cast<int32_t>(sizeof(ae_obj*)), 4));
        xar_append(&a, 1, &e);
    }
    return a;
}

} // namespace

TEST(AeObj, CreatedAsTheRecordDescribes) {
    ae_obj* e = alloc_ae_obj();
    EXPECT_EQ(e->header.item.id, -1);
    EXPECT_EQ(e->header.item.type, 219);
    EXPECT_EQ(e->header.annot.annot_id, -1);
    EXPECT_EQ(e->header.annot.annot_type, -1);
    EXPECT_EQ(e->header.appl.appl_id, -1);
    EXPECT_EQ(e->header.appl.appl_type, -1);
    EXPECT_EQ(e->header.attr.options, 0);
    EXPECT_EQ(e->owner.Owner_Type, -1);
    EXPECT_EQ(e->owner.Owner_Id, -1);
    EXPECT_EQ(e->owner.Owner_Sub_Id, -1);
    expect_trf(e->gen_info.AE_trf, IDENTITY);
    EXPECT_EQ(e->gen_info.Children_Ids, nullptr);
    free_ae_obj(e);
}

TEST(AeObj, DuplicateOwnsItsChildrenAndInitResets) {
    ae_obj* e = alloc_ae_obj();
    ae_obj_id_set(e, 8);
    e->header.annot = {30, 31};
    e->owner = {AE_OWNER_FEATURE, 44, 2};
    turn_and_move(e->gen_info.AE_trf);
    set_children(e, {5, 6});
    ae_obj* copy = dup_ae_obj(e);
    free_ae_obj(e); // the copy keeps nothing of the original
    EXPECT_EQ(ae_obj_id_get(copy), 8);
    EXPECT_EQ(ae_obj_annot_id_get(copy), 30);
    EXPECT_EQ(ae_obj_annot_type_get(copy), 31);
    EXPECT_EQ(ae_obj_owner_feat_id_get(copy), 44);
    ASSERT_EQ(xar_count(&copy->gen_info.Children_Ids), 2);
    EXPECT_EQ(copy->gen_info.Children_Ids[1], 6);
    EXPECT_DOUBLE_EQ(copy->gen_info.AE_trf[3][1], 2.0);
    init_ae_obj(copy);
    EXPECT_EQ(ae_obj_id_get(copy), -1);
    EXPECT_EQ(copy->gen_info.Children_Ids, nullptr);
    expect_trf(copy->gen_info.AE_trf, IDENTITY);
    free_ae_obj(copy);
    EXPECT_EQ(dup_ae_obj(nullptr), nullptr);
}

TEST(AeObj, GettersOfNullAndOwnersOtherThanFeatures) {
    EXPECT_EQ(ae_obj_id_get(nullptr), -1);
    EXPECT_EQ(ae_obj_annot_id_get(nullptr), -1);
    EXPECT_EQ(ae_obj_annot_type_get(nullptr), -1);
    EXPECT_EQ(ae_obj_owner_feat_id_get(nullptr), -1);
    ae_obj* e = alloc_ae_obj();
    e->owner = {5, 44, 0}; // owned by a surface
    EXPECT_EQ(ae_obj_owner_feat_id_get(e), -1);
    free_ae_obj(e);
}

TEST(AeObj, OldApplicationTypesAreConverted) {
    struct row {
        int32_t appl_type, annot_type, appl_after, annot_after;
    } rows[] = {
        {0, 7, -1, 7},   // none: the annotation type stays
        {1, 7, 801, -1}, // the history type, which has no annotation type
        {-1, 7, -1, 7},
        {900, 7, 900, -1},
    };
    for (const row& r : rows) {
        ae_header h{};
        h.appl.appl_type = r.appl_type;
        h.annot.annot_type = r.annot_type;
        postread_ae_header_struct(&h);
        EXPECT_EQ(h.appl.appl_type, r.appl_after) << r.appl_type;
        EXPECT_EQ(h.annot.annot_type, r.annot_after) << r.appl_type;
    }
    postread_ae_header_struct(nullptr);
}

TEST(AeObj, RecordChecksFindElementsById) {
    ae_part p;
    ae_obj* e = p.add(4);
    EXPECT_EQ(obj_matches_type(OBJ_TYPE_ANNOT_ELEM, e, 4), 1);
    EXPECT_EQ(obj_matches_type(OBJ_TYPE_ANNOT_ELEM, e, 5), 0);
    EXPECT_EQ(obj_id_by_type(OBJ_TYPE_ANNOT_ELEM, e), 4);
    EXPECT_EQ(dbkey_match(nullptr, &p.part, 4, OBJ_TYPE_ANNOT_ELEM), e);
}

TEST(ModelAnnotElems, ArraysAreMadeOnceWithTheirGrowth) {
    sld_part part{};
    EXPECT_EQ(alloc_model_annot_elems(&part), K_OK);
    EXPECT_EQ(alloc_model_annot_planes(&part), K_OK);
    ae_obj** elems = part.annot_elems;
    EXPECT_EQ(alloc_model_annot_elems(&part), K_OK);
    EXPECT_EQ(part.annot_elems, elems);
    int32_t growth = 0;
    xar_params(&part.annot_elems, nullptr, nullptr, nullptr, &growth);
    EXPECT_EQ(growth, 10);
    xar_params(&part.annotation_planes, nullptr, nullptr, nullptr, &growth);
    EXPECT_EQ(growth, 5);
    EXPECT_EQ(alloc_model_annot_elems(nullptr), K_INVALID_INPUT);
    xar_free(&part.annot_elems);
    xar_free(&part.annotation_planes);
}

TEST(ModelAnnotElems, InsertKeepsIdOrderAndFindSearchesIt) {
    ae_part p;
    for (int32_t id : {9, 2, 14, 5})
        p.add(id);
    EXPECT_EQ(ids_of(get_model_annot_elems(&p.part)), (std::vector<int32_t>{2, 5, 9, 14}));
    EXPECT_EQ(get_model_annot_elems_count(&p.part), 4);
    struct row {
        int32_t id, index, found;
    } rows[] = {{2, 0, 1}, {9, 2, 1}, {14, 3, 1}, {1, -1, 0}, {6, -1, 0}, {15, -1, 0}};
    for (const row& r : rows) {
        int found = -7;
        EXPECT_EQ(find_model_annot_elem(&p.part, r.id, &found), r.index) << r.id;
        EXPECT_EQ(found, r.found) << r.id;
    }
    ae_obj twin{};
    init_ae_obj(&twin);
    ae_obj_id_set(&twin, 5);
    std::string out =
        stderr_of([&] { EXPECT_EQ(insert_model_annot_elem(&p.part, &twin), K_FAILED); });
    EXPECT_TRUE(has(out, "id 5")) << out;
    EXPECT_EQ(get_model_annot_elems_count(&p.part), 4);
    int found = 1;
    EXPECT_EQ(find_model_annot_elem(nullptr, 2, &found), -1);
    EXPECT_EQ(found, 0);
}

TEST(ModelAnnotElems, PutReplacesSameIdElseInserts) {
    ae_part p;
    p.add(3);
    p.add(7);
    ae_obj* replacement = alloc_ae_obj();
    ae_obj_id_set(replacement, 7);
    ae_obj* extra = alloc_ae_obj();
    ae_obj_id_set(extra, 5);
    EXPECT_EQ(put_model_annot_elem(&p.part, replacement), K_OK);
    EXPECT_EQ(put_model_annot_elem(&p.part, extra), K_OK);
    EXPECT_EQ(ids_of(p.part.annot_elems), (std::vector<int32_t>{3, 5, 7}));
    EXPECT_EQ(p.part.annot_elems[2], replacement);
    EXPECT_EQ(remove_model_annot_elems(&p.part, 5), K_OK);
    EXPECT_EQ(remove_model_annot_elems(&p.part, 5), K_NOT_FOUND);
    EXPECT_EQ(ids_of(p.part.annot_elems), (std::vector<int32_t>{3, 7}));
    free_ae_obj(replacement);
    free_ae_obj(extra);
    reset_model_annot_elems(&p.part);
    EXPECT_EQ(get_model_annot_elems_count(&p.part), 0);
    EXPECT_NE(dbkey_get(&p.part, 3), nullptr); // still registered
}

TEST(ModelAnnotElems, CountLeavesOutOption14ButNotNullEntries) {
    ae_part p;
    ae_obj* hidden = p.add(1);
    p.add(2);
    ae_obj_option_set(hidden, AE_OPT_NOT_COUNTED, 1);
    EXPECT_EQ(hidden->header.attr.options, 1 << 13);
    ae_obj* none = nullptr;
    xar_insert(&p.part.annot_elems, 0, 1, &none);
    EXPECT_EQ(get_model_annot_elems_count(&p.part), 3);
    EXPECT_EQ(count_model_annot_elems(&p.part), 2);
    EXPECT_EQ(count_model_annot_elems(nullptr), 0);
}

TEST(ModelAnnotElems, ReleaseDropsFreesAndClearsTheKey) {
    ae_part p;
    ae_obj* e = p.add(6);
    p.add(8);
    release_annot_elem(&p.part, &e);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(dbkey_get(&p.part, 6), nullptr);
    EXPECT_EQ(ids_of(p.part.annot_elems), (std::vector<int32_t>{8}));
    release_annot_elem(&p.part, &e); // null slot: nothing
}

TEST(ModelAnnotElems, RevivedElementsAreMarkedAndRemoved) {
    ae_part p;
    ae_obj* e = p.add(3);
    std::string out = stderr_of([&] { remove_revived_annot_elem(&p.part, e); });
    EXPECT_EQ(get_model_annot_elems_count(&p.part), 1); // not marked: stays
    out = stderr_of([&] { mark_annot_elem_as_revived(e); });
    EXPECT_TRUE(has(out, "revived annot elem 3")) << out;
    EXPECT_EQ(ae_obj_option_is_set(e, AE_OPT_REVIVED), 1);
    out = stderr_of([&] { remove_revived_annot_elem(&p.part, e); });
    EXPECT_TRUE(has(out, "removed annot elem 3")) << out;
    EXPECT_EQ(ae_obj_option_is_set(e, AE_OPT_REVIVED), 0);
    EXPECT_EQ(get_model_annot_elems_count(&p.part), 0);
    EXPECT_EQ(dbkey_get(&p.part, 3), e);
}

TEST(PostreadAeObjs, ElementsAreRegisteredAgainAndOldVersionsStepped) {
    struct row {
        int32_t version;
        bool identity, children;
    } rows[] = {
        {1312, true, false}, {1313, false, false}, {1314, false, false}, {1315, false, true}};
    for (const row& r : rows) {
        ae_part p(2); // the keys of the read elements lie beyond the table
        ae_obj* e = alloc_ae_obj();
        ae_obj_id_set(e, 5);
        turn_and_move(e->gen_info.AE_trf);
        set_children(e, {1, 2});
        insert_model_annot_elem(&p.part, e);
        ASSERT_EQ(postread_model_ae_objs(&p.part, r.version), K_OK);
        EXPECT_EQ(dbkey_get(&p.part, 5), e) << r.version;
        EXPECT_EQ(e->gen_info.AE_trf[3][0] == 0.0, r.identity) << r.version;
        EXPECT_EQ(e->gen_info.Children_Ids != nullptr, r.children) << r.version;
    }
}

TEST(PostreadAeObjs, ElementWithoutIdIsReported) {
    ae_part p;
    ae_obj* e = alloc_ae_obj();
    alloc_model_annot_elems(&p.part);
    xar_append(&p.part.annot_elems, 1, &e);
    std::string out = stderr_of([&] { postread_model_ae_objs(&p.part, 2000); });
    EXPECT_TRUE(has(out, "ae_obj_handle_id")) << out;
    EXPECT_TRUE(has(out, "id does not exist")) << out;
    free_ae_obj(e);
}

TEST(PostreadAeObjs, IncrementsTakeTheSameSteps) {
    ae_incr* incrs = static_cast<ae_incr*>(xar_alloc(1, static_cast<int32_t>(sizeof(ae_incr)), 4));
    turn_and_move(incrs[0].elem.gen_info.AE_trf);
    set_children(&incrs[0].elem, {3});
    postread_ae_incrs(incrs, 1314);
    expect_trf(incrs[0].elem.gen_info.AE_trf, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 2, 3}});
    EXPECT_EQ(incrs[0].elem.gen_info.Children_Ids, nullptr);
    postread_ae_incrs(incrs, 1300);
    expect_trf(incrs[0].elem.gen_info.AE_trf, IDENTITY);
    free_ae_incrs(&incrs);
    EXPECT_EQ(incrs, nullptr);
}

TEST(AeIncr, EqualArraysGiveNoIncrements) {
    ae_part p;
    p.add(2);
    set_children(p.add(4), {7});
    ae_obj** other = array_of({2, 4});
    set_children(other[1], {7});
    ae_incr* incrs = nullptr;
    EXPECT_EQ(ae_obj_make_incr(&p.part, other, 0, &incrs), K_OK);
    EXPECT_EQ(xar_count(&incrs), 0);
    free_ae_obj_array(&other);
}

TEST(AeIncr, AddRemoveAndChangeBits) {
    ae_part p;
    ae_obj* gone = p.add(1);
    turn_and_move(gone->gen_info.AE_trf);
    p.add(3);
    p.add(5);
    p.add(6);
    ae_obj** other = array_of({3, 4, 5, 6});
    other[0]->header.annot.annot_id = 77;    // 3: AE_Annot
    other[2]->header.attr.options = 1;       // 5: AE_Attr
    other[2]->owner.Owner_Id = 9;            //    and AE_Owner
    other[3]->gen_info.AE_trf[3][2] = 1e-10; // 6: within 1e-9, no change
    ae_incr* incrs = nullptr;
    std::string out = stderr_of([&] { ae_obj_make_incr(&p.part, other, 0, &incrs); });
    EXPECT_TRUE(has(out, "object id 1 from feature -1 should not be added to delete increment"))
        << out;
    EXPECT_FALSE(has(out, "added increment")) << out;
    ASSERT_EQ(xar_count(&incrs), 4);
    EXPECT_EQ(incrs[0].kind, AE_INCR_REMOVE);
    EXPECT_EQ(ae_obj_id_get(&incrs[0].elem), 1);
    expect_trf(incrs[0].trf, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {-2, 1, -3}});
    EXPECT_EQ(incrs[1].kind, AE_INCR_ANNOT);
    EXPECT_EQ(incrs[1].elem.header.annot.annot_id, 77);
    EXPECT_EQ(incrs[2].kind, AE_INCR_ADD);
    EXPECT_EQ(ae_obj_id_get(&incrs[2].elem), 4);
    EXPECT_EQ(incrs[3].kind, AE_INCR_ATTR | AE_INCR_OWNER);
    free_ae_incrs(&incrs);

    // Another mode expects removals, not additions.
    out = stderr_of([&] { ae_obj_make_incr(&p.part, other, 1, &incrs); });
    EXPECT_TRUE(has(out, "object id 4 from feature -1 should not be added to added increment"))
        << out;
    EXPECT_FALSE(has(out, "delete increment")) << out;
    EXPECT_EQ(xar_count(&incrs), 4);
    free_ae_incrs(&incrs);
    free_ae_obj_array(&other);
}

TEST(AeIncr, ChildrenAndTransformAreOneBit) {
    ae_part p;
    set_children(p.add(1), {4});
    p.add(2);
    ae_obj** other = array_of({1, 2});
    set_children(other[0], {4, 5});
    other[1]->gen_info.AE_trf[0][0] = 2.0;
    ae_incr* incrs = nullptr;
    ae_obj_make_incr(&p.part, other, 0, &incrs);
    ASSERT_EQ(xar_count(&incrs), 2);
    EXPECT_EQ(incrs[0].kind, AE_INCR_GEN_INFO);
    EXPECT_EQ(incrs[1].kind, AE_INCR_GEN_INFO);
    EXPECT_EQ(xar_count(&incrs[0].elem.gen_info.Children_Ids), 2);
    free_ae_incrs(&incrs);
    free_ae_obj_array(&other);
}

TEST(AeIncr, MergeAddsRemovesAndTakesFlaggedParts) {
    ae_part p;
    p.add(2);
    ae_obj* changed = p.add(4);
    changed->header.annot = {10, 11};
    ae_obj** elements = array_of({2, 4, 6});
    elements[1]->header.annot = {10, 11};

    ae_incr* incrs = static_cast<ae_incr*>(xar_alloc(0, static_cast<int32_t>(sizeof(ae_incr)), 4));
    ae_incr* add = static_cast<ae_incr*>(xar_extend(&incrs, 1));
    add->kind = AE_INCR_ADD;
    init_ae_obj(&add->elem);
    ae_obj_id_set(&add->elem, 3);
    ae_incr* change = static_cast<ae_incr*>(xar_extend(&incrs, 1));
    change->kind = AE_INCR_APPL;
    init_ae_obj(&change->elem);
    ae_obj_id_set(&change->elem, 4);
    change->elem.header.appl = {50, 51};
    change->elem.header.annot = {98, 99}; // not flagged: not taken
    ae_incr* remove = static_cast<ae_incr*>(xar_extend(&incrs, 1));
    remove->kind = AE_INCR_REMOVE;
    init_ae_obj(&remove->elem);
    ae_obj_id_set(&remove->elem, 6);

    ae_obj** out = nullptr;
    ASSERT_EQ(ae_obj_incr_add(&p.part, elements, incrs, &out), K_OK);
    EXPECT_EQ(ids_of(out), (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(changed->header.appl.appl_id, 50); // the registered element takes the parts
    EXPECT_EQ(changed->header.annot.annot_id, 10);
    EXPECT_EQ(out[2]->header.appl.appl_type, 51);
    EXPECT_NE(out[2], changed);
    free_ae_obj_array(&out);
    free_ae_incrs(&incrs);
    free_ae_obj_array(&elements);
}

TEST(AeIncr, MergeReportsWhatItCannotApply) {
    ae_part p;
    ae_obj** elements = array_of({1});
    ae_incr* incrs = static_cast<ae_incr*>(xar_alloc(3, static_cast<int32_t>(sizeof(ae_incr)), 4));
    const int32_t kinds[] = {AE_INCR_REMOVE, AE_INCR_ATTR, 3};
    const int32_t ids[] = {0, 1, 2};
    for (int i = 0; i < 3; ++i) {
        incrs[i].kind = kinds[i];
        init_ae_obj(&incrs[i].elem);
        ae_obj_id_set(&incrs[i].elem, ids[i]);
    }
    ae_obj** out = nullptr;
    std::string out_text = stderr_of([&] { ae_obj_incr_add(&p.part, elements, incrs, &out); });
    EXPECT_TRUE(has(out_text, "can not find ae to transform")) << out_text;
    EXPECT_TRUE(has(out_text, "can not find ae to append")) << out_text;
    EXPECT_TRUE(has(out_text, "something wrong in incr flags")) << out_text;
    EXPECT_EQ(ids_of(out), (std::vector<int32_t>{1})); // kept as it was
    free_ae_obj_array(&out);
    free_ae_incrs(&incrs);
    free_ae_obj_array(&elements);
}

TEST(AeXarPut, PartArrayBecomesTheRegisteredElementsNamed) {
    ae_part p;
    ae_obj* two = p.add(2);
    p.add(5);
    ae_obj* nine = p.add(9);
    ae_obj** given = array_of({9, 2, 11});
    given[0]->header.annot.annot_id = 19;
    ae_obj_option_set(given[1], AE_OPT_REVIVED, 1);
    std::string out = stderr_of([&] { EXPECT_EQ(ae_obj_xar_put(&p.part, given), K_OK); });
    EXPECT_TRUE(has(out, "found revived annot elem")) << out;
    EXPECT_TRUE(has(out, "can not find ae to append")) << out;
    EXPECT_EQ(ids_of(p.part.annot_elems), (std::vector<int32_t>{2, 9}));
    EXPECT_EQ(p.part.annot_elems[0], two);
    EXPECT_EQ(p.part.annot_elems[1], nine);
    EXPECT_EQ(nine->header.annot.annot_id, 19);
    EXPECT_NE(dbkey_get(&p.part, 5), nullptr); // dropped from the array only
    free_ae_obj_array(&given);
}

TEST(ToolMotion, OwnersGoToTheirField) {
    tool_motion* by_feature = alloc_tool_motion(OBJ_TYPE_FEATURE, 12);
    EXPECT_EQ(by_feature->id, -1);
    EXPECT_EQ(by_feature->type, 907);
    EXPECT_EQ(by_feature->owner_feat_id, 12);
    EXPECT_EQ(by_feature->ref_id, -1);
    EXPECT_EQ(by_feature->owner_id, -1);
    EXPECT_EQ(by_feature->flags, 0);
    tool_motion* by_other = alloc_tool_motion(OBJ_TYPE_SURFACE, 13);
    EXPECT_EQ(by_other->owner_feat_id, -1);
    EXPECT_EQ(by_other->owner_id, 13);
    release_tool_motion(by_feature);
    release_tool_motion(by_other);
    release_tool_motion(nullptr);
}
