// Creating features and default models: a part built with alloc_part_model gets features through
// create_feature and init_tal_feat (new and given ids), with their id tables, chain and list
// entries and the id context; placeholders are created and removed; the feature date tests, the
// id-table fields, the part attribute setters, the application-info items and the largest size;
// and the statuses of bad input.
#include <store/applinfo.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_create.h>
#include <store/feat_list.h>
#include <store/fid_tab.h>
#include <store/fidtab_field.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/history.h>
#include <store/id_context.h>
#include <store/lo_feat_data.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <units/model_units.h>
#include <units/units.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/xar.h>
#include <qb_test/stderr_capture.h>
#include <store_test/part_lists.h>
#include <store_test/id_context.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using store_test::cur_id_context;

struct FeatCreate : ::testing::Test {
    sld_part* part = nullptr;

    static void SetUpTestSuite() {
        ASSERT_EQ(um_initiate_std(0), K_OK);
        kkSetUnitsFileMode(1);
        set_default_applinfotab();
    }
    void SetUp() override {
        part = alloc_part_model();
        set_cur_part(part);
    }
    void TearDown() override {
        swap_cur_feat(nullptr);
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        set_hist_dup_check_off(0);
        set_cur_part(nullptr);
        free_g_model(part);
    }
    std::vector<int32_t> list_ids() const { return store_test::layer_list_feat_ids(part); }
    std::vector<int32_t> layer_ids() const { return store_test::layer_list_layer_ids(part); }
    std::vector<int32_t> chain_ids() const { return store_test::feat_chain_ids(part); }
};

// --- create_feature -----------------------------------------------------------------------------

TEST_F(FeatCreate, FirstFeatureOfAnEmptyPartIsFirstLastAndCreating) {
    td_feature_record* f = create_feature(part, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->t_feature, FEAT_KIND_FEATURE);
    ASSERT_GE(f->id, 0);
    EXPECT_EQ(dbkey_get(part, f->id), f);
    EXPECT_EQ(part->first_feat_ptr, f);
    EXPECT_EQ(part->last_feat_ptr, f);
    EXPECT_EQ(f->next_feat_ptr, nullptr);
    EXPECT_EQ(list_ids(), std::vector<int32_t>{f->id});
    EXPECT_EQ(layer_ids(), std::vector<int32_t>{LAYER_REGULAR});

    EXPECT_EQ(get_cur_feat(), f);
    const store_test::id_context_state c = cur_id_context();
    EXPECT_EQ(c.mode, KEY_REUSE);
    EXPECT_EQ(c.idtab, f->idtab_ptr);
    EXPECT_EQ(c.feat_id, f->id);

    // Marked as having curves, and nothing else of the flag word.
    EXPECT_EQ(f->indep_attributes, FEAT_FLAG_HAS_CURVES);
    // The id table: both dates stamped, the misc history field made for the first misc record.
    ASSERT_NE(f->idtab_ptr, nullptr);
    ASSERT_NE(f->idtab_ptr->feat_dates_ptr, nullptr);
    EXPECT_EQ(f->idtab_ptr->feat_dates_ptr->creat_date, 271005);
    EXPECT_EQ(f->idtab_ptr->feat_dates_ptr->regen_date, 271005);
    EXPECT_NE(f->idtab_ptr->misc_id_tab_ptr, nullptr);
    EXPECT_EQ(fidtab_field_count(f->idtab_ptr, FIDTAB_MISC), 0);
    // Type block with ids -1, choices cleared; the model's header; the own ids unset.
    ASSERT_NE(f->feat_type_ptr, nullptr);
    EXPECT_EQ(f->feat_type_ptr->table_id, -1);
    EXPECT_EQ(f->feat_type_ptr->type, -1);
    ASSERT_NE(f->feat_type_ptr->param_choice_ptr, nullptr);
    EXPECT_EQ(f->feat_type_ptr->param_choice_ptr->misc_choice[0], 0);
    EXPECT_EQ(f->model_id, part->id);
    EXPECT_EQ(f->model_type, MODEL_TYPE_PART);
    EXPECT_EQ(f->model_keys, part->tab_key_struct);
    for (int32_t id : f->own_ids)
        EXPECT_EQ(id, -1);
    EXPECT_EQ(xar_count(&f->local_data[0]), 0);
    EXPECT_NE(f->local_data[1], nullptr);
    // No host adds to it: the local system is the kernel's identity.
    ASSERT_NE(f->local_sys, nullptr);
    EXPECT_EQ(f->local_sys->id, -1);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(f->local_sys->sys[i][j], i == j ? 1.0 : 0.0) << i << j;
}

TEST_F(FeatCreate, LaterFeaturesFollowInChainAndList) {
    td_feature_record* a = create_feature(part, 0);
    td_feature_record* b = create_default_feat(nullptr); // the current part
    td_feature_record* c = create_feature(part, 1);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(chain_ids(), (std::vector<int32_t>{a->id, b->id, c->id}));
    EXPECT_EQ(list_ids(), (std::vector<int32_t>{a->id, b->id, c->id}));
    EXPECT_EQ(part->last_feat_ptr, c);
    EXPECT_EQ(get_cur_feat(), c);
    EXPECT_EQ(cur_id_context().feat_id, c->id);
    EXPECT_NE(a->id, b->id);
}

TEST_F(FeatCreate, NewEntryFollowsTheListsLastFeatureWhenChainAndListDiffer) {
    td_feature_record* a = create_feature(part, 0);
    td_feature_record* b = create_feature(part, 0);
    // b's entry moves to the head: the list ends with a, the chain with b.
    ASSERT_EQ(remove_layer_entry(&part->layer_list, b->id), K_OK);
    ASSERT_EQ(insert_layer_entry(&part->layer_list, -1, b->id, LAYER_REGULAR), K_OK);
    td_feature_record* c = create_feature(part, 0);
    EXPECT_EQ(list_ids(), (std::vector<int32_t>{b->id, a->id, c->id}));
    EXPECT_EQ(chain_ids(), (std::vector<int32_t>{a->id, b->id, c->id}));
}

TEST_F(FeatCreate, NoPartNoFeature) {
    set_cur_part(nullptr);
    EXPECT_EQ(create_feature(nullptr, 1), nullptr);
    EXPECT_EQ(create_default_feat(nullptr), nullptr);
}

// --- init_tal_feat ------------------------------------------------------------------------------

TEST_F(FeatCreate, GivenIdIsTheFeaturesKeyAndTheContextIsRestored) {
    ASSERT_EQ(dbkey_resize(part, 10), K_OK);
    fid_tab* other = alloc_fid_tab(nullptr, 1);
    set_fid_mode(KEY_ASSIGN, other, 3);

    td_feature_record* f = nullptr;
    ASSERT_EQ(init_tal_feat(part, &f, 0, -1, 7, 1), K_OK);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->id, 7);
    EXPECT_EQ(dbkey_get(part, 7), f);
    EXPECT_NE(f->idtab_ptr, nullptr);
    EXPECT_NE(f->idtab_ptr, other);
    // In no list and no chain: that is the caller's work.
    EXPECT_EQ(part->first_feat_ptr, nullptr);
    EXPECT_EQ(layer_list_length(part), 0);
    const store_test::id_context_state c = cur_id_context();
    EXPECT_EQ(c.mode, KEY_ASSIGN);
    EXPECT_EQ(c.idtab, other);
    EXPECT_EQ(c.feat_id, 3);

    // A new key goes past the table's end.
    td_feature_record* g = nullptr;
    ASSERT_EQ(init_tal_feat(part, &g, 0, -1, FEAT_NEW_ID, 0), K_OK);
    EXPECT_EQ(g->id, 10);
    EXPECT_EQ(dbkey_get(part, 10), g);

    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
    free_fid_tab(other);
    dbkey_put(part, nullptr, 7);
    dbkey_put(part, nullptr, 10);
    release_feat_record(f);
    release_feat_record(g);
}

TEST_F(FeatCreate, WithoutAPartTheFeatureHasNoId) {
    td_feature_record* f = nullptr;
    ASSERT_EQ(init_tal_feat(nullptr, &f, 0, -1, FEAT_NEW_ID, 0), K_OK);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->id, -1);
    EXPECT_EQ(f->model_id, -1);
    EXPECT_EQ(f->model_type, -1);
    EXPECT_EQ(f->model_keys, nullptr);
    release_feat_record(f);
}

TEST_F(FeatCreate, BadCallsCreateNothing) {
    ASSERT_EQ(dbkey_resize(part, 4), K_OK);
    td_feature_record* holder = create_feature(part, 0); // takes key 4
    ASSERT_EQ(holder->id, 4);
    struct row {
        const char* what;
        int32_t id;
        bool out;
        int status;
    };
    const row rows[] = {
        {"no output", FEAT_NEW_ID, false, K_INVALID_INPUT},
        {"an id below -1", -2, true, K_INVALID_INPUT},
        {"a taken key", 4, true, K_INVALID_INPUT},
        {"a key beyond the table", 40, true, K_NO_TABLE},
    };
    for (const row& r : rows) {
        td_feature_record* f = nullptr;
        const int32_t keys = dbkey_count(part);
        int status = -1;
        qb_test::stderr_of(
            [&] { status = init_tal_feat(part, r.out ? &f : nullptr, 0, -1, r.id, 0); });
        EXPECT_EQ(status, r.status) << r.what;
        EXPECT_EQ(f, nullptr) << r.what;
        EXPECT_EQ(dbkey_count(part), keys) << r.what;
    }
    // The record under the taken key is still there.
    EXPECT_EQ(dbkey_get(part, 4), holder);
}

// --- Default models -----------------------------------------------------------------------------

TEST_F(FeatCreate, DefaultEnvironmentHasFixedAccuracyAndOneFeature) {
    sld_part* model = create_default_g_model_enviroment(0.001);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(get_cur_part(), model);
    EXPECT_EQ(model->type, MODEL_TYPE_PART);
    EXPECT_EQ(model->fixed_model_eps, 1);
    EXPECT_DOUBLE_EQ(get_new_part_eps(), 0.001);
    ASSERT_NE(model->first_feat_ptr, nullptr);
    EXPECT_EQ(model->first_feat_ptr, model->last_feat_ptr);
    EXPECT_EQ(cur_id_context().mode, KEY_REUSE);
    EXPECT_EQ(cur_id_context().idtab, model->first_feat_ptr->idtab_ptr);
    // The duplicate check is off for the default models.
    EXPECT_EQ(hist_dup_check_applies(model->first_feat_ptr->idtab_ptr, 5), 0);
    swap_cur_feat(nullptr);
    free_g_model(model);
    EXPECT_EQ(cur_id_context().mode, KEY_NONE);
}

TEST_F(FeatCreate, DefaultGeomModelAssignsIdsForItsOneFeature) {
    sld_part* model = set_default_geom_model();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(get_cur_part(), model);
    EXPECT_EQ(model->type, MODEL_TYPE_PART);
    EXPECT_DOUBLE_EQ(model->rel_part_eps, 0.0012);
    EXPECT_EQ(model->model_eps, 0.0);
    EXPECT_EQ(model->max_part_size, 0.0);
    EXPECT_EQ(model->fixed_model_eps, 0);
    td_feature_record* f = model->first_feat_ptr;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(model->last_feat_ptr, f);
    EXPECT_EQ(layer_list_length(model), 0);
    const store_test::id_context_state c = cur_id_context();
    EXPECT_EQ(c.mode, KEY_ASSIGN);
    EXPECT_EQ(c.idtab, f->idtab_ptr);
    EXPECT_EQ(c.feat_id, f->id);
    EXPECT_EQ(hist_dup_check_applies(f->idtab_ptr, 5), 0);
    free_g_model(model);
}

TEST_F(FeatCreate, TemporaryFeatureNeedsATemporarySet) {
    // Without a set the answer is null; the feature is created all the same and stays.
    EXPECT_EQ(create_temp_feature(part), nullptr);
    ASSERT_NE(part->first_feat_ptr, nullptr);
    EXPECT_EQ(part->first_feat_ptr, part->last_feat_ptr);
    EXPECT_EQ(dbkey_count(part), 1);
}

// --- Dates --------------------------------------------------------------------------------------

TEST_F(FeatCreate, DatesOfANewTableAreTheStamp) {
    fid_tab* table = alloc_fid_tab(nullptr, 1);
    struct row {
        int32_t major, minor;
        int less;
    };
    for (const row& r : {row{271, 6, 1}, row{271, 5, 0}, row{272, 0, 1}, row{270, 999, 0}}) {
        EXPECT_EQ(feat_creat_date_is_less_low(table, r.major, r.minor), r.less)
            << r.major << "." << r.minor;
        EXPECT_EQ(feat_regen_date_is_less_low(table, r.major, r.minor), r.less)
            << r.major << "." << r.minor;
    }
    // The two dates are read separately.
    table->feat_dates_ptr->regen_date = 300000;
    EXPECT_EQ(feat_creat_date_is_less_low(table, 280, 0), 1);
    EXPECT_EQ(feat_regen_date_is_less_low(table, 280, 0), 0);

    // A null table is the id context's.
    set_fid_mode(KEY_REUSE, table, 1);
    EXPECT_EQ(feat_regen_date_is_less_low(nullptr, 280, 0), 0);
    EXPECT_EQ(feat_creat_date_is_less_low(nullptr, 280, 0), 1);
    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
    free_fid_tab(table);
}

TEST_F(FeatCreate, DateTestWithoutTableIsReportedAndFalse) {
    int less = -1;
    const std::string creat =
        qb_test::stderr_of([&] { less = feat_creat_date_is_less_low(nullptr, 999, 0); });
    EXPECT_EQ(less, 0);
    EXPECT_NE(creat.find("cannot find idtab_ptr"), std::string::npos) << creat;
    const std::string regen =
        qb_test::stderr_of([&] { less = feat_regen_date_is_less_low(nullptr, 999, 0); });
    EXPECT_EQ(less, 0);
    EXPECT_NE(regen.find("feat_regen_date_is_less_low"), std::string::npos) << regen;
}

// --- Id-table fields ----------------------------------------------------------------------------

TEST_F(FeatCreate, FieldAllocationCreatesSizesAndReplaces) {
    fid_tab* table = alloc_fid_tab(nullptr, 1);
    // The misc field is absent in a new table; created on request.
    EXPECT_EQ(table->misc_id_tab_ptr, nullptr);
    EXPECT_EQ(fidtab_field_alloc_if_null(table, FIDTAB_MISC), K_OK);
    EXPECT_NE(table->misc_id_tab_ptr, nullptr);

    // A plain field is sized by the count.
    EXPECT_EQ(fidtab_field_alloc(table, FIDTAB_PARENT, 3), K_OK);
    EXPECT_EQ(fidtab_field_count(table, FIDTAB_PARENT), 3);
    // alloc_if_null leaves an existing field and its elements alone.
    EXPECT_EQ(fidtab_field_alloc_if_null(table, FIDTAB_PARENT), K_OK);
    EXPECT_EQ(fidtab_field_count(table, FIDTAB_PARENT), 3);

    // A field that holds elements is reported and replaced by an empty one.
    srf_id_entry rec{12, 1, 2, 3};
    const void* recs[] = {&rec};
    ASSERT_EQ(fidtab_field_append(table, FIDTAB_SURF, 1, recs), K_OK);
    ASSERT_EQ(fidtab_field_count(table, FIDTAB_SURF), 1);
    int status = -1;
    const std::string warned =
        qb_test::stderr_of([&] { status = fidtab_field_alloc(table, FIDTAB_SURF, 0); });
    EXPECT_EQ(status, K_OK);
    EXPECT_NE(warned.find("WARNING old data not freed"), std::string::npos) << warned;
    EXPECT_EQ(fidtab_field_count(table, FIDTAB_SURF), 0);
    // An empty field is replaced without a word.
    EXPECT_EQ(qb_test::stderr_of([&] { fidtab_field_alloc(table, FIDTAB_EDGE, 0); }), "");
    free_fid_tab(table);
}

TEST_F(FeatCreate, FieldAllocationRefusesBadCalls) {
    fid_tab* table = alloc_fid_tab(nullptr, 1);
    struct row {
        fid_tab* table;
        int32_t type;
    };
    for (const row& r : {row{table, 0}, row{table, 8}, row{nullptr, FIDTAB_SURF}}) {
        int status = -1;
        const std::string said =
            qb_test::stderr_of([&] { status = fidtab_field_alloc(r.table, r.type, 0); });
        EXPECT_EQ(status, K_INVALID_INPUT) << r.type;
        EXPECT_NE(said.find("fidtab_field_alloc"), std::string::npos) << said;
        EXPECT_NE(said.find("invalid call"), std::string::npos) << said;
        const std::string said_if_null =
            qb_test::stderr_of([&] { status = fidtab_field_alloc_if_null(r.table, r.type); });
        EXPECT_EQ(status, K_INVALID_INPUT) << r.type;
        EXPECT_NE(said_if_null.find("fidtab_field_alloc_if_null"), std::string::npos);
    }
    free_fid_tab(table);
}

// --- Part attributes and size -------------------------------------------------------------------

TEST_F(FeatCreate, PartAttributesAreNumberedFromOne) {
    EXPECT_EQ(put_part_attr(part, 33), K_OK);
    EXPECT_EQ(get_part_attr(part, 33), 1);
    EXPECT_EQ(get_part_attr(part, 1), 0);
    EXPECT_EQ(get_part_attr(part, 34), 0);
    ASSERT_EQ(xar_count(&part->attrib_array), 2);
    EXPECT_EQ(part->attrib_array[1], 1); // attribute 33 is bit 0 of the second word
    EXPECT_EQ(part->attrib_count, 2);
    EXPECT_EQ(clear_part_attr(part, 33), K_OK);
    EXPECT_EQ(get_part_attr(part, 33), 0);

    part_attrs_set_temp(part, 1);
    EXPECT_EQ(get_part_attr(part, 215), 1);
    EXPECT_EQ(get_part_attr(part, 62), 1);
    put_part_attr(part, 61);
    put_part_attr(part, 214);
    part_attrs_set_temp(part, 0);
    EXPECT_EQ(get_part_attr(part, 62), 0);
    EXPECT_EQ(get_part_attr(part, 61), 0);
    EXPECT_EQ(get_part_attr(part, 214), 0);
    EXPECT_EQ(get_part_attr(part, 215), 1); // the temporary mark itself stays
}

TEST_F(FeatCreate, AttributesOfANonSolidAreRefused) {
    part->type = 27;
    int status = -1;
    const std::string put = qb_test::stderr_of([&] { status = put_part_attr(part, 5); });
    EXPECT_EQ(status, K_OK);
    EXPECT_NE(put.find("non-solid passed!"), std::string::npos) << put;
    EXPECT_EQ(part->attrib_array, nullptr);
    const std::string clear = qb_test::stderr_of([&] { clear_part_attr(part, 5); });
    EXPECT_NE(clear.find("clear_part_attr"), std::string::npos) << clear;
    EXPECT_NE(qb_test::stderr_of([&] { put_part_attr(nullptr, 5); }).find("non-solid passed!"),
              std::string::npos);
    part->type = MODEL_TYPE_PART;
}

TEST_F(FeatCreate, LargestSizeFollowsTheAccuracyContextOnlyWithFeatureAndGeometry) {
    set_accuracy_size(42.0);
    const double size = get_accuracy_size();
    ASSERT_GT(size, 0.0);
    part->max_part_size = -1.0;
    EXPECT_EQ(update_max_part_size(part), K_OK);
    EXPECT_EQ(part->max_part_size, -1.0); // no feature yet

    td_feature_record* f = create_feature(part, 0);
    fidtab_fix_bit_set(f->idtab_ptr, FIX_MAX_SIZE_NO_GEOM, 0);
    update_max_part_size(part);
    EXPECT_EQ(part->max_part_size, -1.0); // no surfaces and no fix 280

    fidtab_fix_bit_set(f->idtab_ptr, FIX_MAX_SIZE_NO_GEOM, 1);
    update_max_part_size(part);
    EXPECT_EQ(part->max_part_size, size);

    part->max_part_size = -1.0;
    fidtab_fix_bit_set(f->idtab_ptr, FIX_MAX_SIZE_NO_GEOM, 0);
    geom_record surface{};
    part->frst_geom_ptr = &surface;
    update_max_part_size(part);
    EXPECT_EQ(part->max_part_size, size);
    part->frst_geom_ptr = nullptr;
    EXPECT_EQ(update_max_part_size(nullptr), K_INVALID_INPUT);
}

// --- Application-info items ---------------------------------------------------------------------

TEST_F(FeatCreate, ApplicationInfoItemsAreFoundAndDeleted) {
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(add_sld_appl_info_item(part, 1, 69, &a), K_OK);
    EXPECT_EQ(add_sld_appl_info_item(part, 2, 69, &b), K_OK);
    EXPECT_EQ(add_sld_appl_info_item(part, 1, 70, &c), K_OK);
    // A removal through the table's release when the model goes.
    auto* lo = static_cast<lo_feat_data*>(getmem(sizeof(lo_feat_data)));
    EXPECT_EQ(add_sld_appl_info_item(part, 3, APPL_INFO_LO_CREATE, lo), K_OK);

    struct row {
        int32_t value, type;
        std::vector<void*> data;
    };
    const row rows[] = {
        {1, 69, {&a}}, {-1, 69, {&a, &b}}, {1, -1, {&a, &c}}, {-1, -1, {&a, &b, &c, lo}},
        {5, -1, {}},
    };
    for (const row& r : rows) {
        sld_appl_info** found = nullptr;
        EXPECT_EQ(find_sld_appl_info_items(part, r.value, r.type, nullptr, &found),
                  static_cast<int32_t>(r.data.size()));
        std::vector<void*> data;
        for (int32_t i = 0; i < xar_count(&found); ++i)
            data.push_back(found[i]->data);
        EXPECT_EQ(data, r.data) << r.value << " " << r.type;
        xar_free(&found);
    }
    sld_appl_info** found = nullptr;
    EXPECT_EQ(find_sld_appl_info_items(part, -1, -1, &b, &found), 1);
    xar_free(&found);

    // Two items of (-1 any, 69): reported, the first goes.
    int status = -1;
    const std::string said =
        qb_test::stderr_of([&] { status = del_sld_appl_info_item(part, -1, 69); });
    EXPECT_EQ(status, K_OK);
    EXPECT_NE(said.find("Multiple entries found."), std::string::npos) << said;
    EXPECT_EQ(find_sld_appl_info_items(part, -1, 69, nullptr, &found), 1);
    EXPECT_EQ(found[0]->data, &b);
    xar_free(&found);
    EXPECT_EQ(del_sld_appl_info_item(part, 9, 69), K_NOT_FOUND);
    EXPECT_EQ(add_sld_appl_info_item(nullptr, 1, 1, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(del_sld_appl_info_item(nullptr, 1, 1), K_INVALID_INPUT);
}

// --- Placeholders -------------------------------------------------------------------------------

TEST_F(FeatCreate, PlaceholdersAreListedAsideFromTheChain) {
    td_feature_record* a = create_feature(part, 0);
    swap_cur_feat(nullptr);
    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);

    td_feature_record* p = nullptr;
    ASSERT_EQ(create_placeholder_feat(part, nullptr, &p), K_OK);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(feat_form_type(p), FEAT_FORM_PLACEHOLDER);
    EXPECT_TRUE(p->indep_attributes & FEAT_FLAG_HAS_CURVES);
    EXPECT_NE(p->idtab_ptr->misc_id_tab_ptr, nullptr);
    EXPECT_EQ(dbkey_get(part, p->id), p);
    EXPECT_EQ(list_ids(), (std::vector<int32_t>{a->id, p->id}));
    EXPECT_EQ(layer_ids(), (std::vector<int32_t>{LAYER_REGULAR, LAYER_PLACEHOLDER}));
    EXPECT_EQ(p->layer_index, 1);
    EXPECT_EQ(part->layer_count, 2);
    EXPECT_EQ(chain_ids(), std::vector<int32_t>{a->id});
    // The id context is left as it was.
    EXPECT_EQ(cur_id_context().mode, KEY_NONE);
    EXPECT_EQ(get_cur_feat(), nullptr);

    // A second one just before the first.
    td_feature_record* q = nullptr;
    ASSERT_EQ(create_placeholder_feat(part, p, &q), K_OK);
    EXPECT_EQ(list_ids(), (std::vector<int32_t>{a->id, q->id, p->id}));
    EXPECT_EQ(q->layer_index, 1);

    // Removed whole: entry and key.
    const int32_t pid = p->id;
    EXPECT_EQ(delete_placeholder_feat(part, p), K_OK);
    EXPECT_EQ(list_ids(), (std::vector<int32_t>{a->id, q->id}));
    EXPECT_EQ(dbkey_get(part, pid), nullptr);
    // A regular feature is no placeholder.
    EXPECT_EQ(delete_placeholder_feat(part, a), K_INVALID_INPUT);
}

TEST_F(FeatCreate, PlaceholderResumedAndFinishedJoinsTheChain) {
    td_feature_record* a = create_feature(part, 0);
    swap_cur_feat(nullptr);
    td_feature_record* p = nullptr;
    ASSERT_EQ(create_placeholder_feat(part, nullptr, &p), K_OK);
    p->idtab_ptr->feat_dates_ptr->regen_date = 0;
    ASSERT_EQ(resume_feat(part, p), K_OK);
    EXPECT_EQ(get_cur_feat(), p);
    EXPECT_EQ(cur_id_context().mode, KEY_REUSE);
    EXPECT_EQ(finish_cur_feat(part, p), K_OK);
    EXPECT_EQ(chain_ids(), (std::vector<int32_t>{a->id, p->id}));
    EXPECT_EQ(layer_ids(), (std::vector<int32_t>{LAYER_REGULAR, LAYER_REGULAR}));
    EXPECT_EQ(p->idtab_ptr->feat_dates_ptr->regen_date, 271005);
    EXPECT_EQ(part->layer_count, 1);
    EXPECT_EQ(get_cur_feat(), nullptr);
    EXPECT_EQ(cur_id_context().mode, KEY_NONE);
}

TEST_F(FeatCreate, PlaceholderCreationRefusesBadCalls) {
    td_feature_record* a = create_feature(part, 0);
    td_feature_record* b = create_feature(part, 0);
    td_feature_record* p = nullptr;
    EXPECT_EQ(create_placeholder_feat(part, nullptr, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(create_placeholder_feat(nullptr, nullptr, &p), K_INVALID_INPUT);

    // A feature outside the list cannot be the place.
    td_feature_record* loose = nullptr;
    ASSERT_EQ(init_tal_feat(nullptr, &loose, 0, -1, FEAT_NEW_ID, 0), K_OK);
    loose->id = 99;
    EXPECT_EQ(create_placeholder_feat(part, loose, &p), K_INVALID_INPUT);
    release_feat_record(loose);

    EXPECT_EQ(create_placeholder_feat_checked(part, nullptr, nullptr), K_INVALID_INPUT);
    // A feature follows a in the chain; none follows b.
    EXPECT_EQ(create_placeholder_feat_checked(part, a, &p), K_NO_TABLE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(create_placeholder_feat_checked(part, b, &p), K_OK);
    EXPECT_NE(p, nullptr);

    // Another part than the current one.
    set_cur_part(nullptr);
    EXPECT_EQ(create_placeholder_feat(part, nullptr, &p), K_NOT_CURRENT_PART);
    EXPECT_EQ(create_placeholder_feat_checked(part, nullptr, &p), K_NOT_CURRENT_PART);
    set_cur_part(part);

    // A part without a layer list.
    sld_part* bare = alloc_part_model();
    set_cur_part(bare);
    EXPECT_EQ(create_placeholder_feat_checked(bare, nullptr, &p), K_NO_TABLE);
    EXPECT_EQ(dbkey_count(bare), 0);
    set_cur_part(part);
    free_g_model(bare);
    EXPECT_EQ(list_ids().size(), 3u);
}

// --- Logical objects ----------------------------------------------------------------------------

TEST_F(FeatCreate, LogicalObjectsOfAnIdAreUnlinked) {
    logical_object los[4]{};
    const int32_t ids[4] = {5, 6, 5, 7};
    for (int i = 0; i < 4; ++i) {
        los[i].lo_id = ids[i];
        los[i].next_lo_ptr = i + 1 < 4 ? &los[i + 1] : nullptr;
    }
    part->first_lo_ptr = &los[0];
    EXPECT_EQ(remove_lo_from_part(part, 5), K_OK);
    std::vector<int32_t> left;
    for (logical_object* lo = part->first_lo_ptr; lo; lo = lo->next_lo_ptr)
        left.push_back(lo->lo_id);
    EXPECT_EQ(left, (std::vector<int32_t>{6, 7}));
    EXPECT_EQ(los[2].next_lo_ptr, nullptr);
    EXPECT_EQ(remove_lo_from_part(part, 5), K_NOT_FOUND);
    EXPECT_EQ(remove_lo_from_part(part, 7), K_OK);
    EXPECT_EQ(los[1].next_lo_ptr, nullptr);
    EXPECT_EQ(remove_lo_from_part(nullptr, 6), K_INVALID_INPUT);
    part->first_lo_ptr = nullptr;
}

} // namespace
