// Setting a model's unit records, keeping its principal system in step, and comparing models.
#include <units/model_units.h>

#include <gtest/gtest.h>
#include <qb_test/stderr_capture.h>

#include <qb/text.h>
#include <qb/xar.h>

#include <string>

namespace {

constexpr double INCH_MM = 25.4;
constexpr double POUND_KG = 0.45359237;

std::u16string principal(sld_part* model) {
    return model->p_unit_info ? std::u16string(model->p_unit_info->principal_name) : u"";
}

unit_rec length_rec(int32_t type) {
    unit_rec rec;
    reset_unit_rec(&rec);
    build_unit_rec(&rec, type);
    return rec;
}

unit_rec mass_rec(int32_t type) {
    unit_rec rec;
    reset_unit_rec(&rec);
    rec.kind = UNIT_KIND_MASS;
    build_mass_units(&rec, type);
    return rec;
}

// A part whose principal system is the n-th standard system (0: a part without a unit database).
class Model {
public:
    explicit Model(int32_t mode, int32_t type = MODEL_TYPE_PART) {
        part_.type = type;
        if (mode > 0) {
            kkSetUnitsFileMode(mode);
            EXPECT_EQ(alloc_init_model_units(&part_), 0);
            EXPECT_EQ(um_alloc_unit_info(&part_, 1, 1), 0);
            kkSetUnitsFileMode(0);
        }
    }
    ~Model() {
        if (part_.type == MODEL_TYPE_PART || part_.type == MODEL_TYPE_ASSEMBLY) {
            um_free_model_sysunits(&part_);
            free_model_units(&part_);
        }
    }
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    sld_part* get() { return &part_; }

private:
    sld_part part_{};
};

class ModelUnits : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(um_initiate_std(0), 0); }
};

// Standard systems by position: 1 MKS, 2 CGS, 4 FPS, 6 the library default (in, lbm), 7 mmKs.
TEST_F(ModelUnits, SettingARecordMakesTheMatchingStandardSystemPrincipal) {
    Model fps(4);
    ASSERT_EQ(principal(fps.get()), u"Foot Pound Second (FPS)");
    unit_rec inch = length_rec(UNIT_INCH);
    set_model_unit_ptr(fps.get(), &inch);
    EXPECT_EQ(get_unit_type(fps.get()), UNIT_INCH);
    EXPECT_EQ(principal(fps.get()), u"Inch Pound Second (IPS)"); // same slug-free force, lbf
    EXPECT_DOUBLE_EQ(get_unit_factor(fps.get()), 1.0);

    Model cgs(2);
    unit_rec mm = length_rec(UNIT_MM);
    set_model_unit_rec(cgs.get(), &mm, 0);
    // mm with g matches no standard system: the model gets a system of its own.
    EXPECT_EQ(principal(cgs.get()), u"Custom");
    EXPECT_NEAR(get_unit_factor(cgs.get()), 1.0 / INCH_MM, 1e-15);
    unit_rec kg = mass_rec(UNIT_KILOGRAM);
    set_model_unit_ptr(cgs.get(), &kg);
    EXPECT_EQ(principal(cgs.get()), u"millimeter Kilogram Sec (mmKs)");
    EXPECT_NEAR(get_unit_factor(cgs.get()), 1.0 / INCH_MM, 1e-15);
    // The standard table gives kg to ten digits.
    EXPECT_NEAR(get_model_unit_factor(cgs.get(), 1), 1.0 / POUND_KG, 1e-9);
    char16_t name[UM_NAME_MAX + 1];
    ASSERT_EQ(get_unit_name(cgs.get(), name), 0);
    EXPECT_EQ(std::u16string(name), u"MM");
}

TEST_F(ModelUnits, SettersIgnoreMissingRecordsAndClearOnNull) {
    Model in(6);
    unit_rec time_rec;
    reset_unit_rec(&time_rec);
    time_rec.kind = 7; // no record of that kind
    set_model_unit_ptr(in.get(), &time_rec);
    set_model_unit_ptr(in.get(), nullptr);
    EXPECT_EQ(get_unit_type(in.get()), UNIT_INCH);
    EXPECT_EQ(principal(in.get()), u"Inch lbm Second (Talvex Default)");

    Model bare(0);
    ASSERT_EQ(alloc_init_model_units(bare.get()), 0);
    set_model_unit_rec(bare.get(), nullptr, 1);
    int32_t type = 0;
    double factor = 0;
    char16_t name[UM_NAME_MAX + 1] = u"x";
    ASSERT_EQ(get_model_unit_rec_values(bare.get(), 1, &type, &factor, name, nullptr), 1);
    EXPECT_EQ(type, UNIT_TYPE_NONE);
    EXPECT_EQ(factor, 1.0);
    EXPECT_EQ(name[0], u'\0');
}

TEST_F(ModelUnits, ArraysOfOlderModelsAndAppendedRecords) {
    Model bare(0);
    unit_rec mm = length_rec(UNIT_MM);
    EXPECT_EQ(set_model_unit_arr(bare.get(), &mm), 0);
    ASSERT_EQ(model_unit_count(bare.get()), 2);
    int32_t type, kind;
    double factor;
    char16_t name[UM_NAME_MAX + 1];
    ASSERT_EQ(get_model_unit_rec_values(bare.get(), 0, &type, &factor, name, &kind), 1);
    EXPECT_EQ(type, UNIT_MM);
    EXPECT_NEAR(factor, 1.0 / INCH_MM, 1e-15);
    ASSERT_EQ(get_model_unit_rec_values(bare.get(), 1, &type, &factor, name, &kind), 1);
    EXPECT_EQ(std::u16string(name), u"POUND");
    EXPECT_EQ(kind, UNIT_KIND_MASS);
    EXPECT_EQ(factor, 1.0);

    // A second call replaces the array; no record is given: the cleared one.
    EXPECT_EQ(set_model_unit_arr(bare.get(), nullptr), 0);
    EXPECT_EQ(model_unit_count(bare.get()), 2);
    EXPECT_EQ(get_unit_type(bare.get()), UNIT_TYPE_NONE);

    Model empty(0);
    unit_rec* first = append_model_unit_rec(empty.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->type, UNIT_TYPE_NONE);
    ASSERT_NE(append_model_unit_rec(empty.get()), nullptr);
    EXPECT_EQ(model_unit_count(empty.get()), 2);

    Model drawing(0, 300);
    std::string err = qb_test::stderr_of([&] {
        EXPECT_EQ(append_model_unit_rec(drawing.get()), nullptr);
        EXPECT_EQ(set_model_unit_arr(drawing.get(), &mm), 100);
    });
    EXPECT_NE(err.find("Invalid model type 300"), std::string::npos);
}

TEST_F(ModelUnits, FactorRatiosBetweenModels) {
    Model m(1), mm(7), in(6), fps(4);
    struct Case {
        sld_part* a;
        sld_part* b;
        int32_t selector;
        double ratio;
    } cases[] = {
        {mm.get(), in.get(), 0, 1.0 / INCH_MM},
        {in.get(), mm.get(), 0, INCH_MM},
        {m.get(), mm.get(), 0, 1000.0},
        {fps.get(), in.get(), 0, 12.0},
        {mm.get(), in.get(), 1, 1.0 / POUND_KG},
        {in.get(), m.get(), 1, POUND_KG},
        {m.get(), mm.get(), 2, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(model_unit_factor_ratio(c.a, c.b, c.selector), c.ratio, c.ratio * 1e-9)
            << c.selector;
    EXPECT_NEAR(model_length_factor_ratio(m.get(), in.get()), 1000.0 / INCH_MM, 1e-10);
    // No second model: its factor is 1.
    EXPECT_NEAR(model_length_factor_ratio(m.get(), nullptr), 1000.0 / INCH_MM, 1e-10);
}

TEST_F(ModelUnits, LengthConversionFactorToTheModelsUnit) {
    Model mm(7), m(1);
    struct Case {
        sld_part* model;
        const char16_t* name;
        double factor;
    } cases[] = {
        {mm.get(), u"INCH", INCH_MM},    {mm.get(), u"MM", 1.0},
        {mm.get(), u"M", 1000.0},        {mm.get(), u"FOOT", 12 * INCH_MM},
        {mm.get(), u"furlong", INCH_MM}, // no record name: one inch
        {m.get(), u"MM", 0.001},         {m.get(), u"CM", 0.01},
    };
    for (const Case& c : cases) {
        double factor = 0;
        ASSERT_EQ(length_conv_factor_to(c.model, c.name, &factor), 0);
        EXPECT_NEAR(factor, c.factor, c.factor * 1e-12);
    }
    double factor = 0;
    EXPECT_EQ(length_conv_factor_to(mm.get(), u"INCH", nullptr), 92);
    EXPECT_EQ(length_conv_factor_to(nullptr, u"INCH", &factor), 92);
    EXPECT_EQ(length_conv_factor_to(mm.get(), nullptr, &factor), 92);
}

TEST_F(ModelUnits, RecordAgainstUnitDefinition) {
    Model in(6);
    sld_part* model = in.get();
    struct Case {
        const char16_t* unit;
        int32_t kind;
        int equal;
        const char* report;
    } cases[] = {
        {u"in", 0, 1, ""},
        {u"mm", 0, 0, "Unit_rec and Unit_def are differ"},
        {u"lbm", 1, 1, ""},
        {u"kg", 1, 0, "Unit_rec and Unit_def are differ"},
        {u"in", 1, 0, "Unit_rec and Unit_def are differ"},
        {u"nosuch", 0, 0, "Can't find unit 'nosuch'"},
        {u"in", 5, 0, "Can't find Unit rec"},
    };
    for (const Case& c : cases) {
        int equal = -1;
        std::string err =
            qb_test::stderr_of([&] { equal = um_cmp_urec_udef(c.unit, model, c.kind); });
        EXPECT_EQ(equal, c.equal) << c.report;
        if (c.report[0]) {
            EXPECT_NE(err.find(c.report), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
    // A user-defined record must carry the unit's name and its exact standard factor.
    unit_rec& mass = model->unit_arr[1];
    set_unit_rec_values(&mass, UNIT_TYPE_USER, 1.0 / POUND_KG, u"kg");
    EXPECT_EQ(um_cmp_urec_udef(u"kg", model, 1), 1);
    set_unit_rec_values(&mass, UNIT_TYPE_USER, 1.0 / 0.45359, u"kg");
    qb_test::stderr_of([&] { EXPECT_EQ(um_cmp_urec_udef(u"kg", model, 1), 0); });
    set_unit_rec_values(&mass, UNIT_TYPE_USER, 1.0, u"lbm");
    qb_test::stderr_of([&] { EXPECT_EQ(um_cmp_urec_udef(u"kg", model, 1), 0); });
}

TEST_F(ModelUnits, RecordToUnitName) {
    Model mks(1);
    sld_part* model = mks.get();
    struct Case {
        int32_t selector;
        int status;
        const char16_t* name;
    } cases[] = {{0, 0, u"m"}, {1, 0, u"kg"}, {2, 0, u"sec"}, {3, 99, u""}, {-1, 99, u""}};
    for (const Case& c : cases) {
        char16_t name[UM_NAME_MAX + 1] = {};
        EXPECT_EQ(um_unit_rec_to_unit_def(model, c.selector, name), c.status) << c.selector;
        EXPECT_EQ(std::u16string(name), c.name);
    }
    char16_t name[UM_NAME_MAX + 1] = {};
    set_unit_rec_values(&model->unit_arr[0], UNIT_TYPE_USER, 12.0, u"ft");
    EXPECT_EQ(um_unit_rec_to_unit_def(model, 0, name), 0);
    EXPECT_EQ(std::u16string(name), u"ft");
    set_unit_rec_values(&model->unit_arr[0], UNIT_TYPE_USER, 1.0, u"kg"); // not a length
    EXPECT_EQ(um_unit_rec_to_unit_def(model, 0, name), 100);
    model->unit_arr[1].kind = UNIT_KIND_TIME;
    std::string err =
        qb_test::stderr_of([&] { EXPECT_EQ(um_unit_rec_to_unit_def(model, 1, name), 100); });
    EXPECT_NE(err.find("inconsistent unit array data"), std::string::npos);
}

TEST_F(ModelUnits, LookupsCheckConsistencyWhileTheSwitchIsOn) {
    Model in(6);
    sld_part* model = in.get();
    EXPECT_EQ(qb_test::stderr_of([&] { get_model_length_unit(model); }), "");
    // The record changed behind the database's back.
    model->unit_arr[0] = length_rec(UNIT_MM);
    std::string err = qb_test::stderr_of([&] { get_model_length_unit(model); });
    EXPECT_NE(err.find("Unit_rec and Unit_def are differ"), std::string::npos);
    ASSERT_EQ(um_set_unit_check_switch(0), 1);
    EXPECT_EQ(qb_test::stderr_of([&] { get_model_length_unit(model); }), "");
    EXPECT_EQ(um_set_unit_check_switch(1), 0);

    model->p_unit_info->principal_name[0] = u'\0';
    err = qb_test::stderr_of([&] { EXPECT_EQ(um_check_model_unit_info(model), 92); });
    EXPECT_NE(err.find("NULL Sys_unit_def"), std::string::npos);
    EXPECT_EQ(um_update_model_unit_info(model), 92);
}

TEST_F(ModelUnits, UpdateAnswersMissingAndInconsistentRecords) {
    Model in(6);
    sld_part* model = in.get();
    model->unit_arr[1].kind = UNIT_KIND_LENGTH;
    std::string err = qb_test::stderr_of([&] { EXPECT_EQ(um_update_model_unit_info(model), 100); });
    EXPECT_NE(err.find("inconsistent unit array data"), std::string::npos);
    model->unit_arr[1].kind = UNIT_KIND_MASS;
    model->unit_arr[1].name[0] = u'\0';
    err = qb_test::stderr_of([&] { EXPECT_EQ(um_update_model_unit_info(model), 92); });
    EXPECT_NE(err.find("Can't find Unit rec"), std::string::npos);
    EXPECT_EQ(principal(model), u"Inch lbm Second (Talvex Default)");

    // Nothing to keep in step: no database, or the assembly that never carries units.
    Model bare(0);
    EXPECT_EQ(um_update_model_unit_info(bare.get()), 0);
    model->id = -2004;
    EXPECT_EQ(um_update_model_unit_info(model), 0);
}

TEST_F(ModelUnits, OlderArraysAreCompletedWhenARecordIsRebuilt) {
    Model old(0);
    *append_model_unit_rec(old.get()) = length_rec(UNIT_INCH);
    set_user_unit_mass(UNIT_KILOGRAM);
    // Time needs mass first: the mass record comes from the library's default mass unit.
    EXPECT_EQ(unit_def_to_unit_rec(UM_TIME, old.get(), u"sec"), 0);
    set_user_unit_mass(UNIT_POUND);
    ASSERT_EQ(model_unit_count(old.get()), 3);
    const unit_rec* recs = old.get()->unit_arr;
    EXPECT_EQ(recs[0].type, UNIT_INCH);
    EXPECT_EQ(recs[1].kind, UNIT_KIND_MASS);
    EXPECT_EQ(std::u16string(recs[1].name), u"KILOGRAM");
    EXPECT_EQ(recs[2].kind, UNIT_KIND_TIME);
    EXPECT_EQ(std::u16string(recs[2].name), u"SECS");
    EXPECT_NEAR(recs[2].factor, 1.0 / 3600.0, 1e-18);

    Model length_only(0);
    *append_model_unit_rec(length_only.get()) = length_rec(UNIT_MM);
    EXPECT_EQ(unit_def_to_unit_rec(UM_MASS, length_only.get(), u"g"), 0);
    ASSERT_EQ(model_unit_count(length_only.get()), 2);
    EXPECT_EQ(length_only.get()->unit_arr[1].type, UNIT_GRAM);

    Model empty(0);
    ASSERT_EQ(alloc_init_model_units(empty.get()), 0);
    xar_resize(&empty.get()->unit_arr, 0);
    std::string err = qb_test::stderr_of(
        [&] { EXPECT_EQ(unit_def_to_unit_rec(UM_MASS, empty.get(), u"kg"), 100); });
    EXPECT_NE(err.find("Can't get unit_rec of type 1"), std::string::npos);
}

TEST_F(ModelUnits, WithoutAUnitsFileModeTheRecordsChooseThePrincipalSystem) {
    struct Case {
        int32_t user_length; // the library default decides the temperature unit
        int32_t length, mass;
        int with_time; // 2: with the time record left in hours
        int status;
        const char16_t* system;
    } cases[] = {
        {UNIT_INCH, UNIT_INCH, UNIT_POUND, 1, 0, u"Inch lbm Second (Talvex Default)"},
        {UNIT_INCH, UNIT_INCH, UNIT_POUND, 0, 0, u"Inch lbm Second (Talvex Default)"},
        {UNIT_MM, UNIT_MM, UNIT_KILOGRAM, 1, 0, u"millimeter Kilogram Sec (mmKs)"},
        // With the time record hours name no standard system: a system of the model's own.
        {UNIT_INCH, UNIT_INCH, UNIT_POUND, 2, 0, u"Custom"},
        // mm and kg with F name no standard system either.
        {UNIT_INCH, UNIT_MM, UNIT_KILOGRAM, 1, 0, u"Custom"},
    };
    for (const Case& c : cases) {
        Model model(0);
        ASSERT_EQ(alloc_init_model_units(model.get()), 0);
        model.get()->unit_arr[0] = length_rec(c.length);
        model.get()->unit_arr[1] = mass_rec(c.mass);
        // Every standard system counts time in seconds.
        if (c.with_time != 2)
            build_time_unit_rec(&model.get()->unit_arr[2], UNIT_SECS);
        set_user_unit_length(c.user_length);
        std::string err = qb_test::stderr_of(
            [&] { EXPECT_EQ(um_alloc_unit_info(model.get(), 0, c.with_time), c.status); });
        set_user_unit_length(UNIT_INCH);
        EXPECT_EQ(principal(model.get()), c.system);
        EXPECT_EQ(err.find("Error creating default SU") != std::string::npos, c.status != 0) << err;
        if (c.status == 0) {
            EXPECT_EQ(get_unit_type(model.get()), c.length);
        }
    }
}

TEST_F(ModelUnits, ToolkitGetAndSetOfARecord) {
    Model fps(4);
    int32_t type = 0;
    double factor = 0;
    char16_t name[UM_NAME_MAX + 1] = {};
    ASSERT_EQ(TaldbGetModelUnits(fps.get(), 0, &type, name, &factor), 1);
    EXPECT_EQ(type, UNIT_FOOT);
    EXPECT_EQ(std::u16string(name), u"FOOT");
    EXPECT_DOUBLE_EQ(factor, 12.0);
    EXPECT_EQ(TaldbGetModelUnits(fps.get(), 0, nullptr, nullptr, nullptr), 1);

    // A known type takes the table's factor and name, whatever was passed.
    ASSERT_EQ(TaldbSetModelUnits(fps.get(), 0, UNIT_INCH, u"ignored", 3.0), 1);
    ASSERT_EQ(TaldbGetModelUnits(fps.get(), 0, &type, name, &factor), 1);
    EXPECT_EQ(std::u16string(name), u"INCH");
    EXPECT_DOUBLE_EQ(factor, 1.0);
    EXPECT_EQ(principal(fps.get()), u"Inch Pound Second (IPS)");

    qb_test::stderr_of([&] {
        EXPECT_EQ(TaldbSetModelUnits(fps.get(), 7, UNIT_INCH, u"INCH", 1.0), 0);
        EXPECT_EQ(TaldbGetModelUnits(fps.get(), 7, &type, name, &factor), 0);
    });
    Model bare(0);
    EXPECT_EQ(TaldbGetModelUnits(bare.get(), 0, &type, name, &factor), 0);
    EXPECT_EQ(TaldbGetModelUnits(nullptr, 0, &type, name, &factor), 0);
}

TEST_F(ModelUnits, LookupByModelType) {
    Model in(6);
    unit_rec* rec = nullptr;
    EXPECT_EQ(has_model_length_unit(in.get(), &rec), 1);
    EXPECT_EQ(rec, &in.get()->unit_arr[0]);
    EXPECT_EQ(get_model_mass_unit(in.get()), &in.get()->unit_arr[1]);

    struct Case {
        int32_t type;
        const char* report;
    } cases[] = {
        {300, ""},                   // no units, nothing to say
        {27, "group not bounded"},   // the group hook is not bound here
        {4, "Invalid model type 4"}, // nor the drawing hook
        {128, "Invalid model type 128"},
        {55, "Invalid model type 55"},
    };
    for (const Case& c : cases) {
        Model other(0, c.type);
        std::string err = qb_test::stderr_of([&] {
            EXPECT_EQ(get_model_unit_ptr_(other.get(), 0), nullptr);
            EXPECT_EQ(has_model_length_unit(other.get(), &rec), 0);
        });
        EXPECT_EQ(rec, nullptr);
        if (c.report[0]) {
            EXPECT_NE(err.find(c.report), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
    EXPECT_EQ(get_model_unit_ptr_(nullptr, 0), nullptr);
}

TEST_F(ModelUnits, ANewDatabaseAfterReading) {
    Model in(6);
    um_free_model_sysunits(in.get());
    ASSERT_EQ(in.get()->p_unit_info, nullptr);
    EXPECT_EQ(um_new_db(in.get(), 0, 1), 0);
    EXPECT_EQ(principal(in.get()), u"Inch lbm Second (Talvex Default)");
    Model drawing(0, 4);
    EXPECT_EQ(um_new_db(drawing.get(), 0, 1), 100);
}

} // namespace
