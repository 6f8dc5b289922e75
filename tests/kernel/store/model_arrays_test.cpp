// A model's record arrays by database type on models built in memory: which class keeps which
// type, the two array forms, the drawing tables, the external-object items of a part, the bad
// types, and the small questions about models.
#include <store/applinfo.h>
#include <store/model_arrays.h>
#include <store/part.h>
#include <store/part_subrecords.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/xar.h>

#include <qb_test/stderr_capture.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using qb_test::stderr_of;

struct rec56 {
    int32_t words[14];
};

// A model of a type with its slot tables released on every exit.
struct model {
    sld_part m{};
    explicit model(int32_t type) { m.type = type; }
    ~model() {
        release_model_arrays(&m);
        release_sld_appl_info(&m);
    }
};

int lookup(sld_part* m, int32_t db_type, void** array = nullptr, int32_t* form = nullptr,
           int32_t* size = nullptr) {
    void* a = nullptr;
    int32_t f = 0, s = 0;
    const int status = get_model_array_ptr_low(m, db_type, &a, &f, &s);
    if (array)
        *array = a;
    if (form)
        *form = f;
    if (size)
        *size = s;
    return status;
}

} // namespace

TEST(ModelArrays, DrawingHasNoType42AndType9IsNoType) {
    model dwg(MODEL_TYPE_DRAWING);
    void* holder = &dwg; // any holder: a drawing never keeps 42
    set_model_array(&dwg.m, 42, holder, MODEL_ARRAY_POINTERS, 0, 0);
    void* array = &holder;
    EXPECT_EQ(lookup(&dwg.m, 42, &array), 100);
    EXPECT_EQ(array, nullptr);
    std::string out = stderr_of([&] { EXPECT_EQ(lookup(&dwg.m, 9, &array), 52); });
    EXPECT_NE(out.find("Invalid db type 9 !"), std::string::npos);
    out = stderr_of([&] { EXPECT_EQ(lookup(&dwg.m, -1), 52); });
    EXPECT_EQ(out, "");
    int32_t form = 0, size = 0;
    EXPECT_EQ(lookup(nullptr, 8, &array, &form, &size), 52);
    EXPECT_EQ(form, 2);
    EXPECT_EQ(size, 4);
}

TEST(ModelArrays, EachClassKeepsItsTypes) {
    struct row {
        int32_t model_type, db_type, status;
    } rows[] = {
        {MODEL_TYPE_PART, 8, 0},
        {MODEL_TYPE_ASSEMBLY, 109, 0},
        {27, 8, 0},
        {4, 8, 0},
        {MODEL_TYPE_PART, 42, 0},
        {27, 42, 0},
        {MODEL_TYPE_PART, 69, 0},
        {27, 849, 0},
        {121, 69, 100},
        {MODEL_TYPE_PART, 196, 0},
        {27, 196, 100},
        {19, 196, 100},
        {MODEL_TYPE_PART, 18, 100},
        {27, 20319, 100},
        {128, 20319, 0},
        {19, 177, 0},
        {4, 177, 100},
        {MODEL_TYPE_GMODEL, 8, 100},
        {MODEL_TYPE_PART, 44, 100},
    };
    int32_t* ids = static_cast<int32_t*>(xar_alloc(2, sizeof(int32_t), 2));
    for (const row& r : rows) {
        model m(r.model_type);
        set_model_array(&m.m, r.db_type, &ids, MODEL_ARRAY_POINTERS, 0, 0);
        void* array = nullptr;
        EXPECT_EQ(lookup(&m.m, r.db_type, &array), r.status) << r.model_type << " " << r.db_type;
        EXPECT_EQ(array, r.status == 0 ? static_cast<void*>(&ids) : nullptr)
            << r.model_type << " " << r.db_type;
    }
    xar_free(&ids);
}

TEST(ModelArrays, PointerArrayItemsByIndex) {
    model part(MODEL_TYPE_PART);
    int32_t a = 1, c = 3;
    void** items = static_cast<void**>(xar_alloc(0, sizeof(void*), 4));
    void* three[3] = {&a, nullptr, &c};
    xar_append(&items, 3, three);
    set_model_array(&part.m, 8, &items, MODEL_ARRAY_POINTERS, 0, 0);
    void* item = &a;
    EXPECT_EQ(mg_get_model_item_ptr(&part.m, 0, 8, &item), 1);
    EXPECT_EQ(item, &a);
    EXPECT_EQ(mg_get_model_item_ptr(&part.m, 2, 8, &item), 1);
    EXPECT_EQ(item, &c);
    EXPECT_EQ(mg_get_model_item_ptr(&part.m, 1, 8, &item), 0); // a null element
    EXPECT_EQ(item, nullptr);
    for (int32_t bad : {3, -1, 1000}) {
        item = &a;
        EXPECT_EQ(mg_get_model_item_ptr(&part.m, bad, 8, &item), 0) << bad;
        EXPECT_EQ(item, nullptr) << bad;
    }
    EXPECT_EQ(mg_get_model_item_ptr(&part.m, 0, 28, &item), 0); // no array of that type
    EXPECT_EQ(mg_get_model_item_ptr(nullptr, 0, 8, &item), 0);
    // A slot removed is no array.
    set_model_array(&part.m, 8, nullptr, 0, 0, 0);
    EXPECT_EQ(mg_get_model_item_ptr(&part.m, 0, 8, &item), 0);
    xar_free(&items);
}

TEST(ModelArrays, RecordArraysOfDrawingsAnswerTheElementsAddress) {
    model dwg(MODEL_TYPE_DRAWING_105);
    // Without an array: the class's form and size.
    int32_t form = 0, size = 0;
    EXPECT_EQ(lookup(&dwg.m, 179, nullptr, &form, &size), 100);
    EXPECT_EQ(form, 1);
    EXPECT_EQ(size, 108);
    EXPECT_EQ(lookup(&dwg.m, 229, nullptr, &form, &size), 100);
    EXPECT_EQ(size, 20);
    rec56* records = static_cast<rec56*>(xar_alloc(4, sizeof(rec56), 2));
    set_model_array(&dwg.m, 131, &records, MODEL_ARRAY_RECORDS, sizeof(rec56), 0);
    EXPECT_EQ(lookup(&dwg.m, 131, nullptr, &form, &size), 0);
    EXPECT_EQ(form, 1);
    EXPECT_EQ(size, 56);
    void* item = nullptr;
    EXPECT_EQ(mg_get_model_item_ptr(&dwg.m, 3, 131, &item), 1);
    EXPECT_EQ(item, &records[3]);
    EXPECT_EQ(mg_get_model_item_ptr(&dwg.m, 4, 131, &item), 0);
    // A form no array has is reported.
    set_model_array(&dwg.m, 131, &records, 7, sizeof(rec56), 0);
    const std::string out =
        stderr_of([&] { EXPECT_EQ(mg_get_model_item_ptr(&dwg.m, 0, 131, &item), 0); });
    EXPECT_NE(out.find("unknown array type 7!"), std::string::npos);
    xar_free(&records);
}

TEST(ModelArrays, DrawingTablesOnlyWhenTheDrawingHasThem) {
    model dwg(MODEL_TYPE_DRAWING_122);
    int32_t* table = static_cast<int32_t*>(xar_alloc(1, sizeof(int32_t), 2));
    // In the model's own slots, not its drawing tables: not found there.
    set_model_array(&dwg.m, 125, &table, MODEL_ARRAY_POINTERS, 0, 0);
    EXPECT_EQ(lookup(&dwg.m, 125), 100);
    set_model_array(&dwg.m, 125, &table, MODEL_ARRAY_POINTERS, 0, 1);
    void* array = nullptr;
    EXPECT_EQ(lookup(&dwg.m, 125, &array), 0);
    EXPECT_EQ(array, &table);
    EXPECT_EQ(lookup(&dwg.m, 535), 100);
    xar_free(&table);
}

TEST(ModelArrays, Type44OnADrawingIsReportedAndAnswered) {
    model dwg(MODEL_TYPE_DRAWING);
    int32_t* list = static_cast<int32_t*>(xar_alloc(1, sizeof(int32_t), 2));
    set_model_array(&dwg.m, 44, &list, MODEL_ARRAY_POINTERS, 0, 0);
    void* array = nullptr;
    const std::string out = stderr_of([&] { EXPECT_EQ(lookup(&dwg.m, 44, &array), 0); });
    EXPECT_NE(out.find("should never get dwg models by this method"), std::string::npos);
    EXPECT_EQ(array, &list);
    xar_free(&list);
}

TEST(ModelArrays, ExternalObjectsOfAPartComeFromItsApplicationItems) {
    model part(MODEL_TYPE_PART);
    EXPECT_EQ(lookup(&part.m, 385), 100);
    int32_t data = 0;
    ASSERT_EQ(add_sld_appl_info_item(&part.m, 0, 10, &data), K_OK);
    void* array = nullptr;
    EXPECT_EQ(lookup(&part.m, 385, &array), 0);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(*static_cast<void**>(array), &data);
    ASSERT_EQ(add_sld_appl_info_item(&part.m, 1, 10, &data), K_OK);
    const std::string out = stderr_of([&] { EXPECT_EQ(lookup(&part.m, 385, &array), 0); });
    EXPECT_NE(out.find("too much"), std::string::npos);
    model udf(MODEL_TYPE_UDF_LIKE);
    ASSERT_EQ(add_sld_appl_info_item(&udf.m, 0, 10, &data), K_OK);
    EXPECT_EQ(lookup(&udf.m, 385), 100);
}

TEST(ModelQuestions, RunTimeAttributeBitsOfDrawings) {
    model dwg(MODEL_TYPE_DRAWING);
    EXPECT_EQ(get_dwg_runtime_attribute(&dwg.m, 3), 0);
    int32_t words[DWG_RUNTIME_ATTR_WORDS] = {0x8, 0, 0, static_cast<int32_t>(0x80000000u)};
    dwg.m.runtime_attr = words;
    EXPECT_EQ(get_dwg_runtime_attribute(&dwg.m, 3), 1);
    EXPECT_EQ(get_dwg_runtime_attribute(&dwg.m, 2), 0);
    EXPECT_EQ(get_dwg_runtime_attribute(&dwg.m, 127), 1);
    EXPECT_EQ(get_dwg_runtime_attribute(&dwg.m, 128), 0);
    EXPECT_EQ(get_dwg_runtime_attribute(&dwg.m, -1), 0);
    EXPECT_EQ(get_dwg_runtime_attribute(nullptr, 3), 0);
    dwg.m.runtime_attr = nullptr; // not the model's to free
}

namespace {
sld_part g_component{};
const sld_part* resolve_to_component(const sld_part* m) {
    return m->id == 12 ? &g_component : nullptr;
}
} // namespace

TEST(ModelQuestions, SameModels) {
    sld_part a{}, b{}, c{};
    a.type = b.type = MODEL_TYPE_PART;
    a.id = b.id = 12;
    c.type = MODEL_TYPE_PART;
    c.id = 13;
    EXPECT_EQ(same_models_(&a, &a), 1);
    EXPECT_EQ(same_models_(&a, &b), 1);
    EXPECT_EQ(same_models_(&a, &c), 0);
    EXPECT_EQ(same_models_(nullptr, &a), 0);
    EXPECT_EQ(same_models_(&a, nullptr), 0);
    // Two drawings of type 33 under one id are one model only as one loaded component.
    a.type = b.type = c.type = 33;
    c.id = 12;
    EXPECT_EQ(same_models_(&a, &b), 0);
    ASSERT_TRUE(
        tal_bind("get_loaded_component_model", reinterpret_cast<tal_func>(&resolve_to_component)));
    EXPECT_EQ(same_models_(&a, &b), 1);
    c.id = 14;
    EXPECT_EQ(same_models_(&a, &c), 0);
    tal_bind("get_loaded_component_model", tal_call_get_default());
    EXPECT_EQ(same_models_(&a, &b), 0);
}

TEST(ModelQuestions, DiffAttGeomAbsEpsGroupFeaturesAndStoredHistories) {
    const int32_t r11[3] = {11, 0, 5}, r14n[3] = {14, 0, -1}, r14p[3] = {14, 0, 0},
                  r12[3] = {12, 0, -1};
    EXPECT_EQ(diff_should_diff_att_geom(r11), 1);
    EXPECT_EQ(diff_should_diff_att_geom(r14n), 1);
    EXPECT_EQ(diff_should_diff_att_geom(r14p), 0);
    EXPECT_EQ(diff_should_diff_att_geom(r12), 0);
    EXPECT_EQ(diff_should_diff_att_geom(nullptr), 0);

    sld_part part{};
    part.rel_part_eps = 1e-3;
    const double lo[3] = {1, 2, 3}, hi[3] = {4, 6, 15}; // diagonal (3, 4, 12): length 13
    for (int j = 0; j < 3; ++j) {
        part.outline[0][j] = lo[j];
        part.outline[1][j] = hi[j];
    }
    EXPECT_NEAR(part_abs_eps(&part), 0.013, 1e-15);
    EXPECT_EQ(part_abs_eps(nullptr), 0.0);

    feat_type block{};
    td_feature_record feature{};
    EXPECT_EQ(feat_type_932_967_968(&feature), 0);
    feature.feat_type_ptr = &block;
    for (int32_t type : {932, 967, 968, 931, 969, 0}) {
        block.type = type;
        EXPECT_EQ(feat_type_932_967_968(&feature), type == 932 || type == 967 || type == 968)
            << type;
    }
    EXPECT_EQ(feat_type_932_967_968(nullptr), 0);

    for (int32_t type : {212, 2006, 2023, 2033, 2036, 2037, 2039, 265, 285})
        EXPECT_EQ(hist_type_always_stored(type), 1) << type;
    EXPECT_EQ(hist_type_always_stored(292), 1); // the import form of the iso-split edge
    for (int32_t type : {0, 211, 2007, 264, 433, 231, -1})
        EXPECT_EQ(hist_type_always_stored(type), 0) << type;
}
