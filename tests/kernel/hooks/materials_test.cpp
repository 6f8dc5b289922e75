// Materials through their hooks with nothing bound: the library's material store answers. The
// model is made by the hook create_object on the store's records.
#include <analysis/mass_density.h>
#include <features/materials.h>
#include <hooks/hooks.h>
#include <hooks/material_defaults.h>
#include <qb/mem.h>
#include <qb/text.h>
#include <qb/xar.h>
#include <qb_test/stderr_capture.h>
#include <store/feat_list.h>
#include <store/name_list.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <units/model_units.h>
#include <units/units.h>

#include <kernel/status.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string w(const char16_t* text) {
    return text ? std::u16string(text) : std::u16string(u"<null>");
}

void set_text(char16_t* target, const char16_t* text) {
    int i = 0;
    for (; text[i] != 0; ++i)
        target[i] = text[i];
    target[i] = 0;
}

struct Materials : ::testing::Test {
    sld_part* part = nullptr;

    static void SetUpTestSuite() {
        ASSERT_EQ(um_initiate_std(0), K_OK);
        kkSetUnitsFileMode(1);
    }
    void SetUp() override {
        bind_name_list_funcs();
        ASSERT_EQ(create_object(MODEL_TYPE_PART, "BLOCK"), 1);
        part = get_cur_part();
        ASSERT_NE(part, nullptr);
    }
    void TearDown() override {
        set_cur_part(nullptr);
        delete_object(MODEL_TYPE_PART, "BLOCK");
        free_g_model(part);
    }

    // Makes `name` the part's current material.
    void make_current(const char16_t* name) {
        relmem(&part->mat_name_ptr);
        const int n = wslen(name);
        part->mat_name_ptr = static_cast<char16_t*>(getmem((n + 1) * sizeof(char16_t)));
        set_text(part->mat_name_ptr, name);
    }

    static hk_material_values steel() {
        hk_material_values v{};
        for (int i = 0; i < HK_MATERIAL_REALS; ++i)
            v.reals[i] = 0.5 * (i + 1); // 0.5, 1, 1.5 ... 7
        v.reals[0] = 2.1e11;
        v.reals[3] = 7850.0; // MASS_DENSITY
        set_text(v.condition, u"annealed");
        v.bend_y_factor = 0.45;
        set_text(v.bend_table, u"TABLE_A");
        return v;
    }
};

TEST_F(Materials, AMaterialCreatedWithValuesReadsBackEveryProperty) {
    const hk_material_values v = steel();
    hk_material_ref ref{};
    ASSERT_EQ(TalMaterialCreate(part, u"Steel", &v, &ref), 0);
    EXPECT_EQ(w(ref.name), u"STEEL");
    EXPECT_EQ(ref.model, part);
    ASSERT_EQ(xar_count(&part->material_arr), 1);
    EXPECT_EQ(part->material_arr[0]->id, 1);

    // Each number went through "%g": six significant digits.
    for (int i = 0; i < HK_MATERIAL_REALS; ++i) {
        double got = -1.0;
        ASSERT_EQ(get_material_property(u"steel", part, material_prop_name(i), nullptr, &got), K_OK)
            << material_prop_name(i);
        EXPECT_DOUBLE_EQ(got, v.reals[i]) << material_prop_name(i);
    }
    char16_t text[MATERIAL_TEXT_LEN] = {};
    ASSERT_EQ(get_material_property(u"STEEL", part, "CONDITION", text, nullptr), K_OK);
    EXPECT_EQ(w(text), u"annealed");
    ASSERT_EQ(get_material_property(u"STEEL", part, "BEND_TABLE", text, nullptr), K_OK);
    EXPECT_EQ(w(text), u"TABLE_A");
    double bend = 0.0;
    ASSERT_EQ(get_material_property(u"STEEL", part, "INITIAL_BEND_Y_FACTOR", nullptr, &bend), K_OK);
    EXPECT_DOUBLE_EQ(bend, 0.45);
    // The unit properties were given empty: not set.
    EXPECT_EQ(get_material_property(u"STEEL", part, "TAL_UNIT_MASS", text, nullptr), K_NOT_FOUND);
}

TEST_F(Materials, NumbersKeepSixSignificantDigits) {
    hk_material_values v{};
    v.reals[1] = 0.123456789; // POISSON_RATIO
    ASSERT_EQ(TalMaterialCreate(part, u"m", &v, nullptr), 0);
    double got = 0.0;
    ASSERT_EQ(get_material_property(u"M", part, "POISSON_RATIO", nullptr, &got), K_OK);
    EXPECT_DOUBLE_EQ(got, 0.123457);
}

TEST_F(Materials, CreationRefusesBadArgumentsAndDuplicates) {
    ASSERT_EQ(TalMaterialCreate(part, u"Alu", nullptr, nullptr), 0);
    EXPECT_EQ(TalMaterialCreate(part, u"ALU", nullptr, nullptr), HK_MATERIAL_EXISTS);
    EXPECT_EQ(TalMaterialCreate(part, u"alu", nullptr, nullptr), HK_MATERIAL_EXISTS);
    EXPECT_EQ(TalMaterialCreate(nullptr, u"X", nullptr, nullptr), HK_MATERIAL_BAD_ARG);
    EXPECT_EQ(TalMaterialCreate(part, nullptr, nullptr, nullptr), HK_MATERIAL_BAD_ARG);
    EXPECT_EQ(TalMaterialCreate(part, u"", nullptr, nullptr), HK_MATERIAL_BAD_ARG);
    sld_part third{};
    third.type = MODEL_TYPE_GMODEL;
    EXPECT_EQ(TalMaterialCreate(&third, u"X", nullptr, nullptr), HK_MATERIAL_BAD_ARG);
    EXPECT_EQ(xar_count(&part->material_arr), 1);
    // Without values the material has no properties.
    double got = 0.0;
    EXPECT_EQ(get_material_property(u"ALU", part, "MASS_DENSITY", nullptr, &got), K_NOT_FOUND);
}

TEST_F(Materials, TheMaterialStoreAnswersItsStatuses) {
    ASSERT_EQ(TalMaterialCreate(part, u"Brass", nullptr, nullptr), 0);
    double number = 8500.0;
    char16_t text[MATERIAL_TEXT_LEN] = {};
    const struct {
        const char16_t* material;
        sld_part* model;
        const char* property;
        char16_t* text;
        double* number;
        int status;
    } rows[] = {
        {u"BRASS", nullptr, "MASS_DENSITY", nullptr, &number, MATERIAL_NO_PART},
        {u"BRONZE", part, "MASS_DENSITY", nullptr, &number, K_NOT_FOUND},
        {u"BRASS", part, "COLOUR", text, &number, K_FAILED},
        {u"BRASS", part, "CONDITION", nullptr, &number, K_FAILED}, // no text output
        {u"BRASS", part, "MASS_DENSITY", text, nullptr, K_FAILED}, // no number output
        {u"BRASS", part, "MASS_DENSITY", nullptr, &number, K_NOT_FOUND},
    };
    for (const auto& row : rows)
        EXPECT_EQ(
            get_material_property(row.material, row.model, row.property, row.text, row.number),
            row.status)
            << row.property;
    EXPECT_EQ(set_material_property(u"BRASS", part, "COLOUR", nullptr, &number), K_FAILED);
    EXPECT_EQ(set_material_property(u"BRONZE", part, "MASS_DENSITY", nullptr, &number),
              K_NOT_FOUND);
    EXPECT_EQ(set_material_property(u"BRASS", nullptr, "MASS_DENSITY", nullptr, &number),
              MATERIAL_NO_PART);
    // Set, replaced, and removed by a set without value.
    ASSERT_EQ(set_material_property(u"brass", part, "MASS_DENSITY", nullptr, &number), K_OK);
    number = 8400.0;
    ASSERT_EQ(set_material_property(u"BRASS", part, "MASS_DENSITY", nullptr, &number), K_OK);
    double got = 0.0;
    ASSERT_EQ(get_material_property(u"BRASS", part, "MASS_DENSITY", nullptr, &got), K_OK);
    EXPECT_EQ(got, 8400.0);
    EXPECT_EQ(xar_count(&part->material_arr[0]->temp_prop_arr[0]->property_arr), 1);
    ASSERT_EQ(set_material_property(u"BRASS", part, "MASS_DENSITY", nullptr, nullptr), K_OK);
    EXPECT_EQ(get_material_property(u"BRASS", part, "MASS_DENSITY", nullptr, &got), K_NOT_FOUND);

    char16_t lower[] = u"brass";
    EXPECT_EQ(model_has_material(lower, part), 1);
    EXPECT_EQ(w(lower), u"BRASS");
    char16_t other[] = u"lead";
    EXPECT_EQ(model_has_material(other, part), 0);
    EXPECT_EQ(model_has_material(nullptr, part), 0);
    EXPECT_EQ(material_prop_type("CONDITION"), MATERIAL_PROP_TEXT);
    EXPECT_EQ(material_prop_type("HARDNESS"), MATERIAL_PROP_REAL);
    EXPECT_EQ(material_prop_type("hardness"), MATERIAL_PROP_UNKNOWN);
    EXPECT_EQ(material_prop_name(20), nullptr);
}

TEST_F(Materials, MakingAMaterialCurrentCarriesTheDensityEitherWay) {
    const hk_material_values v = steel();
    hk_material_ref with_density{};
    ASSERT_EQ(TalMaterialCreate(part, u"steel", &v, &with_density), 0);
    // The material's density becomes the part's.
    ASSERT_EQ(TalMaterialCurrentSet(&with_density), 0);
    ASSERT_NE(part->mass_prop_ptr, nullptr);
    EXPECT_EQ(part->mass_prop_ptr->density, 7850.0);

    // A material without density takes the part's, once it is the current material.
    hk_material_ref plain{};
    ASSERT_EQ(TalMaterialCreate(part, u"plain", nullptr, &plain), 0);
    make_current(u"PLAIN");
    ASSERT_EQ(TalMaterialCurrentSet(&plain), 0);
    double got = 0.0;
    ASSERT_EQ(get_material_property(u"PLAIN", part, "MASS_DENSITY", nullptr, &got), K_OK);
    EXPECT_EQ(got, 7850.0);

    hk_material_ref missing = plain;
    set_text(missing.name, u"NONE");
    EXPECT_EQ(TalMaterialCurrentSet(&missing), HK_MATERIAL_BAD_ARG);
    EXPECT_EQ(TalMaterialCurrentSet(nullptr), HK_MATERIAL_BAD_ARG);
    missing.model = nullptr;
    EXPECT_EQ(TalMaterialCurrentSet(&missing), HK_MATERIAL_BAD_ARG);
}

TEST_F(Materials, ThePartsDensityIsSetOnlyForItsOwnKind) {
    EXPECT_EQ(set_part_density(part, 2700.0, MASS_DENSITY_IGNORED, nullptr), K_OK);
    EXPECT_EQ(part->mass_prop_ptr, nullptr);
    EXPECT_EQ(set_part_density(part, -1.0, MASS_DENSITY_PART, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(set_part_density(part, 2700.0, 2, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(set_part_density(nullptr, 2700.0, MASS_DENSITY_PART, nullptr), K_INVALID_INPUT);
    static double told = 0.0;
    told = 0.0;
    ASSERT_EQ(
        set_part_density(part, 2700.0, MASS_DENSITY_PART, [](sld_part*, double d) { told = d; }),
        K_OK);
    EXPECT_EQ(part->mass_prop_ptr->density, 2700.0);
    EXPECT_EQ(part->mass_prop_ptr->init_dens, 1);
    EXPECT_EQ(told, 2700.0);
    // Without a current material nothing is written.
    write_density_to_material(part, 1.0);
    EXPECT_EQ(xar_count(&part->material_arr), 0);
}

TEST_F(Materials, TheCurrentMaterialsDataComesBackAsItsRecord) {
    hk_material_data data{};
    EXPECT_EQ(intf_out_get_material_data(part, &data), 0); // no current material
    const hk_material_values v = steel();
    ASSERT_EQ(TalMaterialCreate(part, u"steel", &v, nullptr), 0);
    make_current(u"GHOST");
    EXPECT_EQ(intf_out_get_material_data(part, &data), 0); // not one of the part's
    make_current(u"STEEL");
    ASSERT_EQ(intf_out_get_material_data(part, &data), 1);
    for (int i = 0; i < HK_MATERIAL_REALS; ++i)
        EXPECT_DOUBLE_EQ(data.values.reals[i], v.reals[i]) << i;
    EXPECT_EQ(w(data.values.condition), u"annealed");
    EXPECT_EQ(data.values.bend_y_factor, 0.45);
    EXPECT_EQ(w(data.values.bend_table), u"TABLE_A");
    EXPECT_EQ(w(data.name), u"STEEL");
    // A material without properties gives zeros.
    ASSERT_EQ(TalMaterialCreate(part, u"bare", nullptr, nullptr), 0);
    make_current(u"BARE");
    data.values.reals[3] = 99.0;
    ASSERT_EQ(intf_out_get_material_data(part, &data), 1);
    EXPECT_EQ(data.values.reals[3], 0.0);
    EXPECT_EQ(data.values.condition[0], 0);
    EXPECT_EQ(intf_out_get_material_data(nullptr, &data), 0);

    char16_t name[MATERIAL_TEXT_LEN] = u"x";
    EXPECT_EQ(model_current_material_name(part, name), K_OK);
    EXPECT_EQ(w(name), u"BARE");
    relmem(&part->mat_name_ptr);
    EXPECT_EQ(model_current_material_name(part, name), K_NOT_FOUND);
    EXPECT_EQ(w(name), u"");
    EXPECT_EQ(model_current_material_name(nullptr, name), K_INVALID_INPUT);
}

} // namespace
