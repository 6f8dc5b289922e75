// Unit records, the standard units table, unit databases and systems of units. Expected values
// come from the exact definitions (1 in = 25.4 mm, 1 lb = 0.45359237 kg, 1 lbf = 4.4482216152605
// N, 1 ft = 12 in) or from the factors each table states, never from the code's own output.
#include <units/unit_db.h>

#include <gtest/gtest.h>

#include <qb/mem.h>
#include <qb/text.h>
#include <qb/xar.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::u16string w(const char* text) {
    char16_t buffer[300];
    strtows(text, buffer, 300);
    return buffer;
}

// The standard databases, read once for the suite.
class StdUnits : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(um_initiate_std(0), 0); }

    static um_pair factor(const char* name) {
        um_pair f{-1, 0};
        int32_t id = um_get_unit_id(nullptr, w(name).c_str(), 1, nullptr);
        EXPECT_GE(id, 0) << name;
        EXPECT_EQ(um_get_unit_std_factor(nullptr, id, &f), 0) << name;
        return f;
    }
    // How many `to` units make one `from` unit.
    static double ratio(const char* from, const char* to) {
        return factor(from).scale / factor(to).scale;
    }
};

TEST(UnitRec, BuildersGiveTheTablesFactorsAndNames) {
    struct row {
        int (*build)(unit_rec*, int32_t);
        int32_t type;
        double factor;
        const char* name;
    };
    const row rows[] = {
        {build_unit_rec, UNIT_INCH, 1.0, "INCH"},
        {build_unit_rec, UNIT_FOOT, 12.0, "FOOT"},
        {build_unit_rec, UNIT_MM, 1.0 / 25.4, "MM"},
        {build_unit_rec, UNIT_M, 1000.0 / 25.4, "M"},
        {build_unit_rec, UNIT_MICROMETER, 1.0 / 25400.0, "MICROMETER"},
        {build_mass_units, UNIT_OUNCE, 1.0 / 16.0, "OUNCE"},
        {build_mass_units, UNIT_TON, 2000.0, "TON"},
        {build_mass_units, UNIT_KILOGRAM, 1.0 / 0.45359, "KILOGRAM"},
        {build_time_unit_rec, UNIT_WEEKS, 168.0, "WEEKS"},
        {build_time_unit_rec, UNIT_SECS, 1.0 / 3600.0, "SECS"},
    };
    for (const row& r : rows) {
        unit_rec rec;
        reset_unit_rec(&rec);
        EXPECT_EQ(r.build(&rec, r.type), 0);
        EXPECT_EQ(rec.type, r.type);
        EXPECT_DOUBLE_EQ(rec.factor, r.factor) << r.name;
        EXPECT_EQ(std::u16string(rec.name), w(r.name));
    }
    unit_rec rec;
    build_unit_rec(&rec, UNIT_MICROMETER);
    EXPECT_EQ(rec.factor, 1.0 / 25400.0); // exactly, not 0.001/25.4
    build_mass_units(&rec, UNIT_KILOGRAM);
    EXPECT_NEAR(rec.factor, 2.204634140964307, 1e-15);
}

TEST(UnitRec, UnknownCodesKeepFactorAndNameAndKindRules) {
    unit_rec rec;
    set_unit_rec_values(&rec, 0, 3.5, u"KEEP");
    rec.kind = UNIT_KIND_MASS;
    EXPECT_NE(build_mass_units(&rec, 5), 0);
    EXPECT_EQ(rec.type, 5);
    EXPECT_EQ(rec.factor, 3.5);
    EXPECT_EQ(std::u16string(rec.name), u"KEEP");
    EXPECT_EQ(rec.kind, UNIT_KIND_MASS); // mass builder leaves the kind
    EXPECT_EQ(build_unit_rec(&rec, UNIT_TYPE_USER), 0);
    EXPECT_EQ(rec.factor, 3.5);
    EXPECT_EQ(rec.kind, UNIT_KIND_LENGTH); // length builder sets it
    EXPECT_NE(build_unit_rec(nullptr, 1), 0);
}

TEST(UnitRec, ResetCopyAndAccessors) {
    unit_rec a, b;
    build_unit_rec(&a, UNIT_MM);
    copy_unit_rec(nullptr, &a);
    EXPECT_EQ(a.type, -1);
    EXPECT_EQ(a.factor, 1.0);
    EXPECT_EQ(a.name[0], 0);
    EXPECT_EQ(a.kind, 0);
    EXPECT_EQ(set_unit_rec_info_(&a, UNIT_TYPE_USER, 7.0, u"SPAN", UNIT_KIND_TIME), 1);
    copy_unit_rec(&a, &b);
    int32_t type, kind;
    double f;
    char16_t name[UM_NAME_MAX + 1];
    EXPECT_EQ(get_unit_rec_fields(&b, &type, &f, name, &kind), 1);
    EXPECT_EQ(type, UNIT_TYPE_USER);
    EXPECT_EQ(f, 7.0);
    EXPECT_EQ(std::u16string(name), u"SPAN");
    EXPECT_EQ(get_unit_rec_values(nullptr, &type, nullptr, nullptr), 0);
    EXPECT_EQ(set_unit_rec_info_(&a, UNIT_SECS, 0, nullptr, UNIT_KIND_TIME), 1);
    EXPECT_DOUBLE_EQ(a.factor, 1.0 / 3600.0);
    EXPECT_EQ(set_unit_rec_info_(&a, 1, 0, nullptr, 7), 0);
}

TEST(UnitRec, NamesToTypesAreExactAndWhole) {
    EXPECT_EQ(unit_name_to_type(u"MM"), UNIT_MM);
    EXPECT_EQ(unit_name_to_type(u"mm"), UNIT_TYPE_USER);
    EXPECT_EQ(unit_name_to_type(u"MMX"), UNIT_TYPE_USER);
    EXPECT_EQ(unit_name_to_type(nullptr), UNIT_TYPE_USER);
    EXPECT_EQ(mass_unit_name_to_type(u"TONNE"), UNIT_TONNE);
    EXPECT_EQ(time_unit_name_to_type(u"DAYS"), UNIT_DAYS);
}

TEST(UnitDefaults, SettersAnswerOneAndStore) {
    EXPECT_EQ(get_user_unit_length(), UNIT_INCH);
    EXPECT_EQ(set_user_unit_mass(UNIT_KILOGRAM), 1);
    EXPECT_EQ(get_user_unit_mass(), UNIT_KILOGRAM);
    EXPECT_EQ(kkSetUnitsFileMode(1), 0);
    EXPECT_EQ(um_get_units_file_mode(), 1);
    set_user_unit_mass(UNIT_POUND);
    kkSetUnitsFileMode(0);
}

TEST(Quantities, NamesIgnoreCaseAndDerivedPowersFollowFromBasics) {
    EXPECT_EQ(um_quantity_by_name("DENSITY"), UM_Q_DENSITY);
    EXPECT_EQ(um_quantity_by_name("Dimensionless"), UM_Q_DIMENSIONLESS);
    EXPECT_EQ(um_quantity_by_name("speed"), -1);
    EXPECT_STREQ(um_quantity_name(57), "damping_coeff_per_length");
    EXPECT_EQ(um_quantity_name(58), nullptr);
    // Derived quantities as products of the basic ones: density = mass / length^3, pressure =
    // force / length^2, power = force length / time, specific heat = length^2/(time^2 temp).
    struct row {
        const char* name;
        int32_t powers[6];
    };
    const row rows[] = {{"density", {-3, 1, 0, 0, 0, 0}},
                        {"pressure", {-2, 0, 1, 0, 0, 0}},
                        {"power", {1, 0, 1, -1, 0, 0}},
                        {"specific_heat", {2, 0, 0, -2, -1, 0}},
                        {"angular_momentum", {2, 1, 0, -1, 0, 1}},
                        {"dimensionless", {0, 0, 0, 0, 0, 0}}};
    for (const row& r : rows) {
        int32_t p[6];
        ASSERT_EQ(um_quantity_powers(um_quantity_by_name(r.name), p), 0);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(p[i], r.powers[i]) << r.name << " " << i;
    }
    int32_t keys_seen = um_quantity_key(0);
    EXPECT_NE(keys_seen, um_quantity_key(1));
}

TEST(Quantities, FamiliesAndPowerMatching) {
    EXPECT_TRUE(um_quantities_compatible(18, 19));
    EXPECT_TRUE(um_quantities_compatible(55, 17));
    EXPECT_TRUE(um_quantities_compatible(14, 29));
    EXPECT_FALSE(um_quantities_compatible(14, 2));
    EXPECT_FALSE(um_quantities_compatible(0, 6));
    EXPECT_TRUE(um_quantities_compatible(6, 6));
    // Length 1, force 1 is moment (14) before energy (27).
    const int32_t moment[6] = {1, 0, 1, 0, 0, 0};
    EXPECT_EQ(um_get_quantity_type_from_power(moment), 14);
    // lbf sec^2 / in is a mass through the FLT form.
    const int32_t ips_mass[6] = {-1, 0, 1, 2, 0, 0};
    EXPECT_EQ(um_get_quantity_type_from_power(ips_mass), 1);
    const int32_t none[6] = {1, 0, 0, 7, 0, 0};
    EXPECT_EQ(um_get_quantity_type_from_power(none), -1);
}

TEST(FileUnitTables, NamesCodesRecordNamesAndCoherentRows) {
    EXPECT_EQ(um_file_unit_type(UNIT_KIND_LENGTH, "micron"), UNIT_MICROMETER);
    EXPECT_EQ(um_file_unit_type(UNIT_KIND_MASS, "lbm"), UNIT_POUND);
    EXPECT_EQ(um_file_unit_type(UNIT_KIND_LENGTH, "furlong"), UNIT_TYPE_USER);
    char name[UM_NAME_MAX + 1];
    EXPECT_EQ(um_file_unit_name(UNIT_KIND_TIME, UNIT_HOURS, name), 0);
    EXPECT_STREQ(name, "hr");
    EXPECT_EQ(um_file_unit_name(UNIT_KIND_TIME, 99, name), 100);
    EXPECT_EQ(um_file_unit_record_name("micron", name), 0);
    EXPECT_STREQ(name, "MICROMETER");
    EXPECT_EQ(um_file_unit_record_name("mil", name), 4);

    char mass[UM_NAME_MAX + 1] = "", force[UM_NAME_MAX + 1] = "kN";
    EXPECT_EQ(um_coherent_units("mm", mass, force, "msec"), 0);
    EXPECT_STREQ(mass, "kg"); // 1 kN = 1 kg mm / ms^2
    char force2[UM_NAME_MAX + 1] = "";
    char slug[UM_NAME_MAX + 1] = "slug";
    EXPECT_EQ(um_coherent_units("ft", slug, force2, "sec"), 0);
    EXPECT_STREQ(force2, "lbf");
    EXPECT_EQ(um_coherent_units("ft", slug, force, "sec"), 100); // both given
    char none[UM_NAME_MAX + 1] = "";
    char g[UM_NAME_MAX + 1] = "g";
    EXPECT_EQ(um_coherent_units("in", g, none, "sec"), 4);
}

TEST_F(StdUnits, TableYieldsTheCountsItDefines) {
    unit_info* db = um_std_db();
    EXPECT_EQ(um_std_table_count(), 109);
    EXPECT_EQ(xar_count(&db->units), 36); // 6 basic-set units and 30 more
    EXPECT_EQ(xar_count(&db->derived_units), 66);
    EXPECT_EQ(xar_count(&db->systems), 7);
    EXPECT_EQ(um_std_initiated(), 1);
    // Ids follow the order of definition: "in" first, "mm" the ninth line.
    EXPECT_EQ(um_get_unit_id(nullptr, u"in", 0, nullptr), 0);
    EXPECT_EQ(um_get_unit_id(nullptr, u"mm", 0, nullptr), 8);
    // The standard flag is clear on the first 13 derived units and set from the 14th on.
    EXPECT_EQ(um_find_derived_unit(nullptr, u"mW")->flags, 0);
    EXPECT_EQ(um_find_derived_unit(nullptr, u"sq_in")->flags, UM_FLAG_STANDARD);
    // A second initiation keeps what the first one read.
    EXPECT_EQ(um_initiate_std(0), 0);
    EXPECT_EQ(xar_count(&db->units), 36);
}

TEST_F(StdUnits, LengthMassAndTimeFactorsMatchExactDefinitions) {
    EXPECT_DOUBLE_EQ(factor("in").scale, 1.0);
    EXPECT_NEAR(ratio("mm", "in"), 1.0 / 25.4, 1e-15);
    EXPECT_NEAR(ratio("ft", "m"), 0.3048, 1e-15);
    EXPECT_NEAR(ratio("micron", "mm"), 1e-3, 1e-18);
    EXPECT_NEAR(ratio("kg", "lbm"), 1.0 / 0.45359237, 1e-9);
    EXPECT_NEAR(ratio("tonne", "g"), 1e6, 1e-6);
    EXPECT_NEAR(ratio("week", "sec"), 7 * 24 * 3600.0, 1e-9);
    EXPECT_NEAR(ratio("micro-sec", "sec"), 1e-6, 1e-21);
    // One pound force is 4.4482216152605 N; one slug is one lbf s^2 / ft.
    EXPECT_NEAR(ratio("lbf", "N"), 4.4482216152605, 1e-8);
    EXPECT_NEAR(ratio("kN", "N"), 1000.0, 1e-10);
    EXPECT_NEAR(ratio("kg-f", "N"), 9.80665, 1e-12);
    EXPECT_NEAR(factor("slug").scale, factor("lbf").scale / 12.0, 1e-8);
    EXPECT_NEAR(factor("lbf").scale, 386.088582677165, 1e-12);
}

TEST_F(StdUnits, TemperatureOffsetsCompose) {
    um_pair k = factor("K");
    EXPECT_NEAR(k.scale, 1.8, 1e-15);
    EXPECT_NEAR(k.offset, -459.67, 1e-9);
    um_pair c = factor("C");
    EXPECT_NEAR(c.scale, 1.8, 1e-15);
    EXPECT_NEAR(c.offset, 32.0, 1e-12);
    um_pair coeff;
    int32_t c_id = um_get_unit_id(nullptr, u"C", 0, nullptr);
    int32_t k_id = um_get_unit_id(nullptr, u"K", 0, nullptr);
    ASSERT_EQ(um_get_conv_coeff(nullptr, UM_TEMPERATURE, c_id, k_id, &coeff), 0);
    EXPECT_NEAR(coeff.scale, 1.0, 1e-15);
    EXPECT_NEAR(coeff.offset, 273.15, 1e-9);
    // 100 C in F is 212.
    EXPECT_NEAR(100 * c.scale + c.offset, 212.0, 1e-9);
}

TEST_F(StdUnits, DerivedUnitsAgreeWithTheirDefinitions) {
    // 1 psi = 6894.757293168 Pa; the table's newton (0.224808943 lbf) is good to 1e-9.
    EXPECT_NEAR(ratio("psi", "Pa") / 6894.757293168361, 1.0, 1e-8);
    EXPECT_NEAR(ratio("ksi", "MPa"), 6.894757293168361, 1e-7);
    EXPECT_NEAR(ratio("cu_ft", "cu_in"), 1728.0, 1e-9);
    EXPECT_NEAR(ratio("CGS_dens_unit", "MKS_dens_unit"), 1000.0, 1e-9);
    EXPECT_NEAR(ratio("kjoule", "joule"), 1000.0, 1e-9);
    EXPECT_NEAR(ratio("joule", "erg"), 1e7, 1e-3);
    EXPECT_NEAR(ratio("kW", "W"), 1000.0, 1e-9);
    // lbf sec^2/in is the mass that one lbf accelerates at 1 in/s^2: 386.088... lbm.
    EXPECT_NEAR(factor("IPS_mass_unit").scale, 386.088582677165, 1e-9);
    EXPECT_NEAR(ratio("MKS_inv_stress_unit_Pa", "MKS_inv_stress_unit_kPa"), 1000.0, 1e-9);
    // Basic ids of a derived unit: Pa uses m and N.
    Derived_unit_def* pa = um_find_derived_unit(nullptr, u"Pa");
    EXPECT_EQ(pa->quantity, UM_Q_STRESS);
    EXPECT_EQ(pa->basic_ids[UM_LENGTH], um_get_unit_id(nullptr, u"m", 0, nullptr));
    EXPECT_EQ(pa->basic_ids[UM_FORCE], um_get_unit_id(nullptr, u"N", 0, nullptr));
    EXPECT_EQ(pa->basic_ids[UM_MASS], -1);
}

TEST_F(StdUnits, ExpressionsEvaluateToQuantitiesAndScales) {
    struct row {
        const char* expression;
        int32_t quantity;
        double scale;
    };
    const row rows[] = {
        {"N/m^2", UM_Q_FORCE_OVER_SURFACE, 1.0},
        {"1e3 Pa", UM_Q_FORCE_OVER_SURFACE, 1000.0},
        {"m/mm", UM_Q_DIMENSIONLESS, 1000.0},
        {"(in sec^2)/lbm", UM_Q_INV_STRESS, 1.0},
        {"lbf sec^2/in^4", UM_Q_DENSITY, 1.0},
        {"N m", UM_Q_MOMENT, 1.0},
        {"in^-2", 51, 1.0},
        {"/F", 24, 1.0},
        {"ft in", 6, 0.0}, // scale checked below
    };
    for (const row& r : rows) {
        um_cue_value v;
        char16_t message[UM_MESSAGE_MAX];
        ASSERT_EQ(um_eval_unit_expr(nullptr, w(r.expression).c_str(), &v, message), 0)
            << r.expression;
        EXPECT_EQ(v.quantity, r.quantity) << r.expression;
        if (std::string(r.expression) != "ft in") {
            EXPECT_NEAR(v.scale, r.scale, 1e-9 * r.scale) << r.expression;
        }
    }
    um_cue_value v;
    ASSERT_EQ(um_eval_unit_expr(nullptr, u"ft in", &v, nullptr), 0);
    EXPECT_NEAR(v.scale, 1.0 / 12.0, 1e-15); // one ft·in is 1/12 ft^2
    EXPECT_EQ(std::u16string(v.unit_names[UM_LENGTH]), u"ft");
}

TEST_F(StdUnits, BadExpressionsFailWithAMessage) {
    const char* bad[] = {"2 3 m", "m^2.5", "m)",    "(m", "furlong", "m sec^7",
                         "m*",    "",      "m $ s", "^2", "m^"};
    for (const char* expression : bad) {
        um_cue_value v;
        char16_t message[UM_MESSAGE_MAX] = u"";
        EXPECT_EQ(um_eval_unit_expr(nullptr, w(expression).c_str(), &v, message), 100)
            << expression;
    }
    char16_t message[UM_MESSAGE_MAX];
    um_cue_value v;
    um_eval_unit_expr(nullptr, u"furlong/sec", &v, message);
    EXPECT_NE(std::u16string(message).find(u"furlong"), std::u16string::npos);
    EXPECT_EQ(um_expr_uses_name(u"in", u"lbm/(in sec^2)"), 1);
    EXPECT_EQ(um_expr_uses_name(u"i", u"lbm/(in sec^2)"), 0);
}

TEST_F(StdUnits, SystemsOfUnitsAndTheirFactors) {
    int32_t type;
    char16_t names[UM_BASIC_COUNT][UM_NAME_MAX + 1];
    ASSERT_EQ(um_get_sys_unit_info(nullptr, u"Inch Pound Second (IPS)", &type, names), 0);
    EXPECT_EQ(type, UM_SYS_FLT);
    EXPECT_EQ(names[UM_MASS][0], 0);
    EXPECT_EQ(std::u16string(names[UM_FORCE]), u"lbf");
    EXPECT_EQ(um_get_sys_unit_info(nullptr, u"IPS", &type, names), 100);

    Sys_unit_def* ips = um_find_sys_unit(nullptr, u"Inch Pound Second (IPS)", nullptr);
    Sys_unit_def* mks = um_find_sys_unit(nullptr, u"Meter Kilogram Second (MKS)", nullptr);
    ASSERT_NE(ips, nullptr);
    ASSERT_NE(mks, nullptr);
    EXPECT_EQ(ips->unit_ids[UM_MASS], -1);
    EXPECT_EQ(mks->unit_ids[UM_LENGTH], um_get_unit_id(nullptr, u"m", 0, nullptr));
    um_pair f;
    ASSERT_EQ(um_get_sys_quantity_factor(nullptr, ips, 1, &f), 0); // mass via lbf s^2/in
    EXPECT_NEAR(f.scale, 386.088582677165, 1e-9);
    ASSERT_EQ(um_get_sys_quantity_factor(nullptr, mks, UM_Q_DENSITY, &f), 0);
    EXPECT_NEAR(f.scale, factor("MKS_dens_unit").scale, 1e-12 * f.scale);
    ASSERT_EQ(um_get_sys_quantity_factor(nullptr, mks, UM_TEMPERATURE, &f), 0);
    EXPECT_NEAR(f.offset, -459.67, 1e-9);
    EXPECT_EQ(um_get_sys_quantity_factor(nullptr, mks, 58, &f), 92);

    // The default system, asked for without a model.
    Sys_unit_def* def = umdb_get_unit_sys(nullptr, -1);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(std::u16string(def->name), u"Inch lbm Second (Talvex Default)");

    // Type 0 compares length and mass only: in + lbm is the fifth... the sixth system.
    char16_t units[UM_BASIC_COUNT][UM_NAME_MAX + 1] = {u"in", u"lbm"};
    char16_t found[UM_NAME_MAX + 1];
    ASSERT_EQ(um_same_sys_units(0, units, found), 0);
    EXPECT_EQ(std::u16string(found), u"Inch lbm Second (Talvex Default)");
    char16_t fps[UM_BASIC_COUNT][UM_NAME_MAX + 1] = {u"ft", u"other", u"lbf", u"sec", u"F", u"rad"};
    ASSERT_EQ(um_same_sys_units(UM_SYS_FLT, fps, found), 0); // FLT ignores the mass unit
    EXPECT_EQ(std::u16string(found), u"Foot Pound Second (FPS)");
}

TEST_F(StdUnits, KeyTableRangesAndReports) {
    EXPECT_EQ(umdb_key_get(nullptr, -1), nullptr);
    EXPECT_EQ(umdb_key_get(nullptr, 10000), nullptr);      // ambiguous without a model
    EXPECT_EQ(umdb_key_get(nullptr, 4000), nullptr);       // past the end
    EXPECT_EQ(umdb_get_derived_unit(nullptr, 0), nullptr); // "in" is basic
    EXPECT_EQ(um_is_basic_unit(nullptr, 0), 1);
    int32_t quantity;
    char16_t expression[UM_EXPR_MAX + 1];
    ASSERT_EQ(um_get_derived_unit_info(nullptr, u"joule", &quantity, expression), 0);
    EXPECT_EQ(quantity, 27);
    EXPECT_EQ(std::u16string(expression), u"N m");
    EXPECT_EQ(um_get_derived_unit_info(nullptr, u"Joule", &quantity, expression), 4);

    unit_info* model = um_new_unit_info();
    auto* own = static_cast<Unit_def*>(getmem(sizeof(Unit_def)));
    own->kind = UM_OBJ_UNIT;
    EXPECT_EQ(umdb_add_object(model, 0, reinterpret_cast<um_object*>(own)), 10000);
    EXPECT_EQ(umdb_key_get(model, 10000), reinterpret_cast<um_object*>(own));
    EXPECT_EQ(umdb_key_put(model, reinterpret_cast<um_object*>(own), 10003), 0);
    EXPECT_EQ(umdb_key_get(model, 10002), nullptr); // the gap holds nothing
    rlsmem(own);
    um_dispose_unit_info(&model);
    EXPECT_EQ(model, nullptr);
}

// A supplementary file read into the file database; the test removes what it adds.
class SupFile : public StdUnits {
protected:
    // Each test runs in a process of its own, in parallel with the others: one file per process.
    std::string path = std::string(::testing::TempDir()) + "units_test_units_" +
                       std::to_string(getpid()) + ".sup";
    void write(const char* text) { std::ofstream(path) << text; }
    void TearDown() override {
        std::remove(path.c_str());
        um_free_unit_info(um_file_db());
    }
};

TEST_F(SupFile, DefinesNewUnitsSkipsStandardNamesAndStopsAtTheFirstBadLine) {
    write("! a comment\n"
          "\n"
          "standard_unit length hand 4 in\n"
          "standard_unit length mm 1 in\n"
          "basic_set_unit length other\n"
          "standard_unit temperature Re 1.25 C 0\n"
          "standard_unit_system mlt \"Hand lbm Second\" hand lbm - sec F rad\n"
          "std_derived_unit area sq_hand hand^2\n"
          "standard_unit length hand 4 in\n"
          "standard_unit length late 1 in\n");
    EXPECT_EQ(um_read_sup_file(path.c_str(), 0), 100);
    unit_info* file = um_file_db();
    ASSERT_EQ(xar_count(&file->units), 2);
    EXPECT_EQ(std::u16string(file->units[0]->name), u"hand");
    EXPECT_EQ(file->units[0]->id, UM_FILE_ID_BASE);
    EXPECT_EQ(xar_count(&file->systems), 1);
    EXPECT_EQ(xar_count(&file->derived_units), 1);
    EXPECT_EQ(um_find_basic_unit_in(file, u"late"), nullptr);
    // "mm" stayed the standard one.
    EXPECT_EQ(um_find_basic_unit(nullptr, u"mm")->id, 8);
    // File units are found only when asked for.
    EXPECT_EQ(um_get_unit_id(nullptr, u"hand", 0, nullptr), -1);
    EXPECT_EQ(um_get_unit_id(nullptr, u"hand", 1, nullptr), UM_FILE_ID_BASE);
    ASSERT_EQ(um_postprocess_db(file), 0);
    EXPECT_NEAR(factor("hand").scale, 4.0, 1e-15);
    EXPECT_NEAR(factor("sq_hand").scale, 16.0, 1e-12);
}

TEST_F(SupFile, MissingFileAnswersNotFound) {
    EXPECT_EQ(um_read_sup_file((path + ".absent").c_str(), 0), 4);
}

TEST_F(SupFile, LineChecksOfTheInstructionLanguage) {
    struct row {
        const char* line;
        int status;
    };
    // Each line is read as a "units.sup" line into the file database.
    const row rows[] = {
        {"standard_unit length a1 1 in 5", 100},    // offset for a length: extra field
        {"standard_unit temperature t1 1 C 5", 0},  // accepted for a temperature
        {"standard_unit length a2 x1", 100},        // scale not a number
        {"standard_unit length a3 2.5x", 100},      // two conversions
        {"standard_unit length a4 1 kg", 100},      // reference of another quantity
        {"standard_unit length a5 1 nowhere", 100}, // reference not defined
        {"standard_unit area a6 1", 100},           // not basic
        {"standard_unit length", 100},              // name missing
        {"standard_unit length a7", 100},           // scale missing
        {"std_derived_unit speedy v1 m/sec", 100},  // illegal quantity
        {"std_derived_unit velocity v2", 100},      // expression missing
        {"standard_unit_system mlt \"S1\" in lbm - sec F rad", 0},
        {"standard_unit_system mlt \"S2\" in - lbf sec F rad", 100},  // "-" for mass in MLT
        {"standard_unit_system flt \"S3\" in - lbf sec F", 100},      // missing unit
        {"standard_unit_system xyz \"S4\" in - lbf sec F rad", 100},  // illegal type
        {"standard_unit_system flt \"S5\" lbm - lbf sec F rad", 100}, // wrong quantity
        {"standard_unit_system flt \"Inch Pound Second (IPS)\" in - lbf sec F rad", 0},
        {" ! blanks before the comment mark", 100},
        {"no_such_instruction x", 100},
        {"Standard_Unit LENGTH a8 2", 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(um_read_unit_line(1, 0, "units.sup", 1, r.line, 0), r.status) << r.line;
    // A user unit file (kind 0) may use none of the instructions.
    EXPECT_EQ(um_read_unit_line(0, 0, "user", 1, "standard_unit length a9 2", 0), 100);
}

} // namespace
