// Part models allocated and released whole: the fields a new part is given, its units under the
// units file mode of start-up, features with id tables, revision numbers.
#include <store/dbkey.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <store/revnum.h>
#include <units/model_units.h>

#include <kernel/status.h>
#include <qb/har.h>
#include <qb/mem.h>
#include <qb/xar.h>

#include <gtest/gtest.h>

#include <qb_test/alloc_counter.h>

#include <cmath>
#include <string>

namespace {

std::u16string name_of(const char16_t* name) {
    return std::u16string(name);
}

// Start-up reads the standard units table and sets units file mode 1.
class PartModel : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(um_initiate_std(0), K_OK);
        kkSetUnitsFileMode(1);
    }
    void TearDown() override { set_fid_mode(KEY_NONE, nullptr, K_NOT_USED); }
};

// A feature record with a new id table, appended to the part's chain.
td_feature_record* add_feature(sld_part* part, int32_t id) {
    auto* feature = static_cast<td_feature_record*>(getmem(sizeof(td_feature_record)));
    feature->id = id;
    feature->t_feature = 3;
    alloc_fid_tab(&feature->idtab_ptr, 1);
    if (part->last_feat_ptr)
        part->last_feat_ptr->next_feat_ptr = feature;
    else
        part->first_feat_ptr = feature;
    part->last_feat_ptr = feature;
    return feature;
}

} // namespace

TEST_F(PartModel, NewPartFieldsAreInitialised) {
    sld_part* part = alloc_part_model();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->id, -1);
    EXPECT_EQ(part->type, MODEL_TYPE_PART);
    EXPECT_EQ(part->rel_part_eps, 0.0012);
    EXPECT_EQ(part->model_eps, 0.0);
    EXPECT_EQ(part->fixed_model_eps, 0);
    EXPECT_EQ(part->first_feat_ptr, nullptr);
    EXPECT_EQ(part->frst_geom_ptr, nullptr);
    ASSERT_NE(part->revnum_ptr, nullptr);
    ASSERT_NE(part->p_unit_info, nullptr);
    EXPECT_EQ(model_unit_count(part), 3);
    // An empty hashed key table: the first record registered gets key 0.
    ASSERT_NE(part->tab_key_struct, nullptr);
    EXPECT_EQ(dbkey_count(part), 0);
    int32_t record = 0;
    EXPECT_EQ(dbkey_add(part, &record, 0, -1), 0);
    EXPECT_EQ(dbkey_get(part, 0), &record);
    free_g_model(part);
}

TEST_F(PartModel, NewPartTakesTheStandardSystemOfTheUnitsFileMode) {
    // Mode 1 names "Meter Kilogram Second (MKS)": the records become metres, kilograms, seconds.
    sld_part* part = alloc_part_model();
    EXPECT_EQ(name_of(part->p_unit_info->principal_name), u"Meter Kilogram Second (MKS)");
    EXPECT_EQ(get_unit_type(part), UNIT_M);
    char16_t name[UM_NAME_MAX + 1] = {};
    EXPECT_EQ(get_unit_name(part, name), K_OK);
    EXPECT_EQ(name_of(name), u"M");
    // One metre is 1 / 0.0254 inches.
    EXPECT_NEAR(get_unit_factor(part), 1.0 / 0.0254, 1e-12);
    const unit_rec* mass = get_model_mass_unit(part);
    ASSERT_NE(mass, nullptr);
    EXPECT_EQ(name_of(mass->name), u"KILOGRAM");
    EXPECT_EQ(mass->type, UNIT_KILOGRAM);
    // One kilogram in pounds (1 / 0.45359237), to the precision the record table keeps.
    EXPECT_NEAR(mass->factor, 1.0 / 0.45359237, 1e-4);
    const unit_rec* time = find_model_unit_rec(part, UNIT_KIND_TIME);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(name_of(time->name), u"SECS");
    EXPECT_EQ(time->type, UNIT_SECS);
    // The records are found by kind, whatever their place.
    int32_t type = 0, kind = -1;
    double factor = 0;
    char16_t rec_name[UM_NAME_MAX + 1] = {};
    EXPECT_EQ(get_model_unit_rec_values(part, 0, &type, &factor, rec_name, &kind), 1);
    EXPECT_EQ(kind, UNIT_KIND_LENGTH);
    EXPECT_EQ(name_of(rec_name), u"M");
    EXPECT_EQ(get_model_unit_rec_values(part, 3, &type, &factor, rec_name, &kind), 0);
    free_g_model(part);
}

TEST_F(PartModel, UnitArrayCannotBeAllocatedTwice) {
    sld_part* part = alloc_part_model();
    testing::internal::CaptureStderr();
    EXPECT_EQ(alloc_init_model_units(part), K_NONE_FOUND);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unit array exists"), std::string::npos);
    free_g_model(part);
}

TEST_F(PartModel, ModelKindsWithoutUnits) {
    sld_part other{};
    other.type = 300; // no units, answered silently
    testing::internal::CaptureStderr();
    EXPECT_EQ(get_model_unit_ptr_(&other, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    other.type = 5;
    testing::internal::CaptureStderr();
    EXPECT_EQ(get_model_length_unit(&other), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Invalid model type 5"),
              std::string::npos);
    EXPECT_EQ(get_unit_type(nullptr), UNIT_TYPE_NONE);
    EXPECT_EQ(get_unit_factor(nullptr), 1.0);
    char16_t name[UM_NAME_MAX + 1] = {};
    EXPECT_EQ(get_unit_name(nullptr, name), K_NONE_FOUND);
}

TEST_F(PartModel, NewIdTableFields) {
    fid_tab* table = alloc_fid_tab(nullptr, 1);
    ASSERT_NE(table, nullptr);
    // The history tables are there and empty; the miscellaneous one waits for its first record.
    ASSERT_NE(table->srf_id_tab_ptr, nullptr);
    ASSERT_NE(table->edg_id_tab_ptr, nullptr);
    ASSERT_NE(table->lo_id_tab_ptr, nullptr);
    EXPECT_EQ(table->misc_id_tab_ptr, nullptr);
    EXPECT_EQ(xar_count(&table->srf_id_tab_ptr), 0);
    EXPECT_EQ(har_total(table->edg_id_tab_ptr), 0);
    struct field_case {
        void* holder;
        int32_t element_size;
        int32_t growth;
    } fields[] = {
        {&table->par_id_tab, 4, 2},
        {&table->pair_tab, 8, 5},
        {&table->rec_tab, 48, 2},
        {&table->srf_id_tab_ptr, static_cast<int32_t>(sizeof(void*)), 10},
        {&table->lo_id_tab_ptr, static_cast<int32_t>(sizeof(void*)), 10},
    };
    for (const field_case& f : fields) {
        int32_t size = 0, count = -1, growth = 0;
        ASSERT_EQ(xar_params(f.holder, &size, &count, nullptr, &growth), XAR_OK);
        EXPECT_EQ(size, f.element_size);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(growth, f.growth);
    }
    ASSERT_NE(table->feat_dates_ptr, nullptr);
    EXPECT_EQ(table->feat_dates_ptr->creat_date, 271005);
    EXPECT_EQ(table->feat_dates_ptr->regen_date, 271005);
    // Room for every fix number (146 words, bits 0 to 4671), and the fixes of the current release
    // set (fix 0 has no release condition, 4639 is the newest).
    EXPECT_EQ(xar_count(&table->cr_flags_xar), 146);
    EXPECT_GT(146 * 32, 4639);
    EXPECT_EQ(fidtab_fix_bit_test(table, 0), 1);
    EXPECT_EQ(fidtab_fix_bit_test(table, 4639), 1);
    // A number that is no fix keeps its bit clear.
    EXPECT_EQ(fidtab_fix_bit_test(table, 216), 0);
    free_fid_tab(table);
}

TEST_F(PartModel, IdTableSlotIsReusedUnlessANewOneIsAsked) {
    fid_tab* slot = nullptr;
    fid_tab* first = alloc_fid_tab(&slot, 0);
    EXPECT_EQ(slot, first);
    // Filled fields are released when the block is reused (the sanitizer would see a leak).
    auto* history = static_cast<int32_t*>(getmem(4 * sizeof(int32_t)));
    xar_append(&first->srf_id_tab_ptr, 1, &history);
    int32_t parent = 7;
    xar_append(&first->par_id_tab, 1, &parent);
    fid_tab* again = alloc_fid_tab(&slot, 0);
    EXPECT_EQ(again, first);
    EXPECT_EQ(xar_count(&again->srf_id_tab_ptr), 0);
    EXPECT_EQ(xar_count(&again->par_id_tab), 0);
    fid_tab* fresh = alloc_fid_tab(&slot, 1);
    EXPECT_NE(fresh, first);
    EXPECT_EQ(slot, fresh);
    free_fid_tab(first);
    free_fid_tab(fresh);
    free_fid_tab(nullptr);
}

TEST_F(PartModel, FreeingTheCurrentIdTableLeavesNoContext) {
    fid_tab* table = alloc_fid_tab(nullptr, 1);
    set_fid_mode(KEY_REUSE, table, 4);
    free_fid_tab(table);
    int32_t mode = 0;
    fid_tab* current = nullptr;
    EXPECT_EQ(get_fid_mode(&mode, &current, nullptr), K_OK);
    EXPECT_EQ(mode, KEY_NONE);
    EXPECT_EQ(current, nullptr);
}

TEST_F(PartModel, PartWithFeaturesIsReleasedWhole) {
    sld_part* part = alloc_part_model();
    set_cur_part(part);
    td_feature_record* features[3];
    for (int32_t i = 0; i < 3; ++i)
        features[i] = add_feature(part, 10 + i);
    // Each table holds history records of its own, as record creation leaves them.
    for (td_feature_record* feature : features) {
        auto* surface_hist = static_cast<int32_t*>(getmem(4 * sizeof(int32_t)));
        xar_append(&feature->idtab_ptr->srf_id_tab_ptr, 1, &surface_hist);
        auto* edge_hist = static_cast<int32_t*>(getmem(6 * sizeof(int32_t)));
        har_append(feature->idtab_ptr->edg_id_tab_ptr, 1, &edge_hist);
    }
    set_fid_mode(KEY_REUSE, features[1]->idtab_ptr, features[1]->id);
    EXPECT_EQ(part->first_feat_ptr, features[0]);
    EXPECT_EQ(part->last_feat_ptr, features[2]);
    free_g_model(part);
    EXPECT_EQ(get_cur_part(), nullptr);
    EXPECT_EQ(cur_id_table(), nullptr);
}

namespace {

// A part with a feature whose type block has its choices, a layer list, and a footer with its
// own feature and layers.
sld_part* part_with_footer() {
    sld_part* part = alloc_part_model();
    td_feature_record* main_feature = add_feature(part, 10);
    auto* type = static_cast<feat_type*>(getmem(sizeof(feat_type)));
    type->feattype_key = static_cast<char16_t*>(getmem(8 * sizeof(char16_t)));
    type->param_choice_ptr = static_cast<feat_param_choice*>(getmem(sizeof(feat_param_choice)));
    type->param_choice_ptr->alt_misc_choice_ptr =
        static_cast<int32_t*>(xar_alloc(2, sizeof(int32_t), 4));
    main_feature->feat_type_ptr = type;
    const layer_entry entry{main_feature->id, 0, 0, {0, 0}};
    part->layer_list = static_cast<layer_entry*>(xar_alloc(0, sizeof(layer_entry), 4));
    xar_append(&part->layer_list, 1, &entry);

    part->footer = static_cast<part_footer*>(getmem(sizeof(part_footer)));
    auto* footer_feature = static_cast<td_feature_record*>(getmem(sizeof(td_feature_record)));
    footer_feature->id = 20;
    alloc_fid_tab(&footer_feature->idtab_ptr, 1);
    part->footer->foot_first_feat_ptr = footer_feature;
    part->footer->foot_layer_list = static_cast<layer_entry*>(xar_alloc(0, sizeof(layer_entry), 4));
    const layer_entry footer_entry{20, 0, 0, {0, 0}};
    xar_append(&part->footer->foot_layer_list, 1, &footer_entry);
    return part;
}

} // namespace

// Everything a part holds besides its main chain goes with it: the layer list, the footer with
// its own chain and layers, and each feature's type block with its choices. Every block taken
// from the part's allocation on is given back.
TEST_F(PartModel, FooterLayersAndTypeBlocksAreReleasedWithThePart) {
    // A first part settles what the store and the memory services keep for the process (the
    // pool of feature records among them).
    free_g_model(part_with_footer());
    long built = 0, left = 0;
    {
        qb_test::alloc_window window;
        sld_part* part = part_with_footer();
        built = window.live();
        free_g_model(part);
        left = window.live();
    }
    EXPECT_GT(built, 10);
    EXPECT_EQ(left, 0);
}

namespace {

char16_t* pm_text(const char16_t* text) {
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    auto* out = static_cast<char16_t*>(getmem((n + 1) * sizeof(char16_t)));
    for (size_t i = 0; i < n; ++i)
        out[i] = text[i];
    return out;
}

// A part holding what a file may give it beyond its features: the three mass-property records,
// the material name and a material with a temperature and a property.
sld_part* part_with_materials() {
    sld_part* part = alloc_part_model();
    for (mass_prop** slot :
         {&part->mass_prop_ptr, &part->assem_mass_prop_ptr, &part->assign_mp_ptr})
        *slot = static_cast<mass_prop*>(getmem(sizeof(mass_prop)));
    part->mat_name_ptr = pm_text(u"STEEL");
    auto* property = static_cast<material_property*>(getmem(sizeof(material_property)));
    property->name = pm_text(u"YOUNG");
    property->descriptions = pm_text(u"modulus");
    property->values = static_cast<double*>(xar_alloc(2, sizeof(double), 4));
    auto* temp = static_cast<material_temp_prop*>(getmem(sizeof(material_temp_prop)));
    temp->property_arr =
        static_cast<material_property**>(xar_alloc(0, sizeof(material_property*), 10));
    xar_append(&temp->property_arr, 1, &property);
    auto* material = static_cast<material_rec*>(getmem(sizeof(material_rec)));
    material->temp_prop_arr =
        static_cast<material_temp_prop**>(xar_alloc(0, sizeof(material_temp_prop*), 2));
    xar_append(&material->temp_prop_arr, 1, &temp);
    part->material_arr = static_cast<material_rec**>(xar_alloc(0, sizeof(material_rec*), 4));
    xar_append(&part->material_arr, 1, &material);
    return part;
}

} // namespace

// The mass properties and materials a part holds (a file read may give any part them) go with
// the part.
TEST_F(PartModel, MassPropertiesAndMaterialsAreReleasedWithThePart) {
    free_g_model(part_with_materials());
    long built = 0, left = 0;
    {
        qb_test::alloc_window window;
        sld_part* part = part_with_materials();
        built = window.live();
        free_g_model(part);
        left = window.live();
    }
    EXPECT_GT(built, 10);
    EXPECT_EQ(left, 0);
}

TEST_F(PartModel, RevisionNumbersByObjectKindAndRevisionKind) {
    sld_part* part = alloc_part_model();
    EXPECT_EQ(get_obj_revnum_str_ptr(part), part->revnum_ptr);
    part->revnum_ptr->cosm_revnum = 4;
    part->revnum_ptr->third_revnum = 5;
    part->revnum_ptr->last_revnum = 6;
    // An object that keeps one int revision in the same word.
    sld_part drawing{};
    drawing.type = 7;
    int32_t* slot = get_obj_revnum_int_ptr(&drawing);
    ASSERT_NE(slot, nullptr);
    set_obj_revnum_int(slot, 1, 12);
    set_obj_revnum_int(slot, 3, 99); // only kinds 1 and 2 store
    sld_part surface{};
    surface.type = 5;
    struct revnum_case {
        void* object;
        int32_t kind;
        int32_t expected;
    } cases[] = {
        {part, 1, -9999},  {part, 2, 4},      {part, 3, 5},      {part, 99, 6},
        {part, 4, -9999},  {&drawing, 1, 12}, {&drawing, 2, 12}, {&drawing, 3, -9999},
        {&surface, 1, -5}, {nullptr, 1, -5},
    };
    for (const revnum_case& c : cases)
        EXPECT_EQ(get_obj_revnum(c.object, c.kind), c.expected)
            << "type " << (c.object ? static_cast<sld_part*>(c.object)->type : 0) << " kind "
            << c.kind;
    EXPECT_EQ(cmp_obj_revnum(&drawing, 11), 101);
    EXPECT_EQ(cmp_obj_revnum(&drawing, 12), 102);
    EXPECT_EQ(cmp_obj_revnum(&surface, 1000), 101);
    EXPECT_EQ(cmp_obj_revnum(part, -9999), 102);
    testing::internal::CaptureStderr();
    EXPECT_EQ(get_obj_revnum_str_ptr(&surface), nullptr);
    EXPECT_EQ(get_obj_revnum_int_ptr(part), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("invalid object type 5"), std::string::npos) << err;
    EXPECT_NE(err.find("invalid object type 2"), std::string::npos) << err;
    free_g_model(part);
}
