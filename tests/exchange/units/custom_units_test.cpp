// A model's own units and systems: custom units, the "Custom" systems of records that no
// standard system matches, the custom mass record of FLT systems, and copies between models.
// The host's notification and parameter hooks are bound before anything runs: the hooks keep
// what they find at their first call.
#include <units/model_units.h>

#include <gtest/gtest.h>
#include <qb_test/stderr_capture.h>

#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/text.h>
#include <qb/xar.h>

#include <string>
#include <vector>

namespace {

constexpr double INCH_MM = 25.4;
// The table's pound per kilogram (ten digits).
constexpr double LBM_PER_KG = 2.204622622;
// One pound force is one pound mass times standard gravity, 9.80665 m/s^2, in inches.
constexpr double LBF_SEC2_PER_IN_IN_LBM = 9.80665 / 0.0254;

struct notice {
    int32_t code;
    sld_part* model;
    void* item;
    int32_t flags;
    int32_t extra;
};
std::vector<notice> g_notices;
// The unit id the host says one of its parameters is measured in (-1: none).
int32_t g_param_unit = -1;
std::vector<int32_t> g_param_asked;

int host_notify(int32_t code, sld_part* model, void* item, int32_t flags, int32_t extra) {
    g_notices.push_back({code, model, item, flags, extra});
    return 0;
}
int host_unit_in_params(sld_part*, int32_t id) {
    g_param_asked.push_back(id);
    return id == g_param_unit ? 1 : 0;
}

template <class F>
tal_func as_tal(F* f) {
    return reinterpret_cast<tal_func>(f);
}

struct bind_host : testing::Environment {
    void SetUp() override {
        tal_bind("MTrackNotifyBasic", as_tal(&host_notify));
        tal_bind("um_is_unit_used_in_params", as_tal(&host_unit_in_params));
    }
};
const auto* g_env = testing::AddGlobalTestEnvironment(new bind_host);

std::vector<int32_t> codes_for(sld_part* model) {
    std::vector<int32_t> codes;
    for (const notice& n : g_notices) {
        EXPECT_EQ(n.item, nullptr);
        EXPECT_EQ(n.flags, 4);
        EXPECT_EQ(n.extra, 1028);
        if (n.model == model) {
            codes.push_back(n.code);
        }
    }
    return codes;
}

using names_t = char16_t[UM_BASIC_COUNT][UM_NAME_MAX + 1];

void set_names(names_t names, std::initializer_list<const char16_t*> list) {
    int q = 0;
    for (const char16_t* name : list)
        wscpy(names[q++], name);
}

std::u16string principal(sld_part* model) {
    return model->p_unit_info ? std::u16string(model->p_unit_info->principal_name) : u"";
}

int32_t system_count(sld_part* model) {
    return xar_count(&model->p_unit_info->systems);
}

int32_t std_id(const char16_t* name) {
    const Unit_def* unit = um_find_basic_unit_in(um_std_db(), name);
    return unit ? unit->id : -2;
}

double std_factor(sld_part* model, const char16_t* name) {
    um_pair factor{};
    EXPECT_EQ(um_get_unit_std_factor_by_name(model->p_unit_info, name, &factor), 0) << "unit";
    return factor.scale;
}

// A part whose principal system is the n-th standard system; with 0 a part with the new unit
// array (INCH, POUND, HOURS) and no database yet.
class Model {
public:
    explicit Model(int32_t mode) {
        part_.type = MODEL_TYPE_PART;
        kkSetUnitsFileMode(mode);
        EXPECT_EQ(alloc_init_model_units(&part_), 0);
        if (mode > 0) {
            EXPECT_EQ(um_alloc_unit_info(&part_, 1, 1), 0);
        }
        kkSetUnitsFileMode(0);
    }
    ~Model() {
        um_free_model_sysunits(&part_);
        free_model_units(&part_);
    }
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    sld_part* get() { return &part_; }
    unit_info* info() { return part_.p_unit_info; }

private:
    sld_part part_{};
};

class CustomUnits : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(um_initiate_std(0), 0); }
    void SetUp() override {
        g_notices.clear();
        g_param_unit = -1;
        g_param_asked.clear();
    }
};

// ---- "Custom" systems for records that match no standard system
// ----------------------------------

TEST_F(CustomUnits, MillimetresOnAnMksPartGiveACustomSystemAndItIsFoundAgain) {
    Model mks(1);
    sld_part* model = mks.get();
    ASSERT_EQ(principal(model), u"Meter Kilogram Second (MKS)");
    ASSERT_EQ(TaldbSetModelUnits(model, 0, UNIT_MM, u"MM", 1.0 / INCH_MM), 1);

    // mm with kg, N and K is no standard system (mmKs has C and no force unit).
    ASSERT_EQ(principal(model), u"Custom");
    ASSERT_EQ(system_count(model), 1);
    const Sys_unit_def* custom = mks.info()->systems[0];
    EXPECT_EQ(custom->type, UM_SYS_MLT);
    EXPECT_EQ(mks.info()->principal_id, custom->id);
    EXPECT_GE(custom->id, UM_MODEL_ID_BASE);
    const char16_t* expected[] = {u"mm", u"kg", u"N", u"sec", u"K", u"rad"};
    for (int q = 0; q < UM_BASIC_COUNT; ++q) {
        EXPECT_EQ(std::u16string(custom->unit_names[q]), expected[q]) << q;
        EXPECT_EQ(custom->unit_ids[q], std_id(expected[q])) << q;
    }
    EXPECT_NEAR(get_unit_factor(model), 1.0 / INCH_MM, 1e-15);
    EXPECT_NEAR(get_model_unit_factor(model, 1), LBM_PER_KG, 1e-12);
    // One newton in the library's force base (lbm in / sec^2): kg times m.
    um_pair force{};
    ASSERT_EQ(um_get_sys_quantity_factor(mks.info(), nullptr, UM_FORCE, &force), 0);
    EXPECT_NEAR(force.scale, LBM_PER_KG * 1000.0 / INCH_MM, 1e-6);
    char16_t name[UM_NAME_MAX + 1];
    ASSERT_EQ(get_unit_name(model, name), 0);
    EXPECT_EQ(std::u16string(name), u"MM");
    EXPECT_EQ(qb_test::stderr_of([&] { um_check_model_unit_info(model); }), "");

    // The same records again: the model's system is found, nothing changes.
    const int32_t changes = mks.info()->change_count;
    const int32_t id = custom->id;
    ASSERT_EQ(TaldbSetModelUnits(model, 0, UNIT_MM, u"MM", 1.0 / INCH_MM), 1);
    EXPECT_EQ(system_count(model), 1);
    EXPECT_EQ(mks.info()->principal_id, id);
    EXPECT_EQ(mks.info()->change_count, changes);

    // Other units under the taken name: a new system "unit_system1" becomes principal.
    ASSERT_EQ(TaldbSetModelUnits(model, 0, UNIT_CM, u"CM", 1.0 / 2.54), 1);
    EXPECT_EQ(principal(model), u"unit_system1");
    EXPECT_EQ(system_count(model), 2);
    EXPECT_NEAR(get_unit_factor(model), 1.0 / 2.54, 1e-15);
    EXPECT_EQ(mks.info()->prev_principal_id, id);

    // Back to millimetres: the first system is found again.
    ASSERT_EQ(TaldbSetModelUnits(model, 0, UNIT_MM, u"MM", 1.0 / INCH_MM), 1);
    EXPECT_EQ(principal(model), u"Custom");
    EXPECT_EQ(mks.info()->principal_id, id);
    EXPECT_EQ(system_count(model), 2);
}

TEST_F(CustomUnits, InchAndKilogramWithoutTimeGiveACustomMltSystem) {
    Model model(0);
    model.get()->unit_arr[1].kind = UNIT_KIND_MASS;
    build_mass_units(&model.get()->unit_arr[1], UNIT_KILOGRAM);
    ASSERT_EQ(um_alloc_unit_info(model.get(), 0, 0), 0);
    ASSERT_EQ(principal(model.get()), u"Custom");
    const Sys_unit_def* custom = um_find_sys_unit_in(model.info(), u"Custom", nullptr);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->type, UM_SYS_MLT);
    // No coherent combination has inches with kilograms: no force unit.
    const char16_t* expected[] = {u"in", u"kg", u"", u"sec", u"F", u"rad"};
    for (int q = 0; q < UM_BASIC_COUNT; ++q)
        EXPECT_EQ(std::u16string(custom->unit_names[q]), expected[q]) << q;
    EXPECT_EQ(custom->unit_ids[UM_FORCE], -1);
    EXPECT_EQ(custom->unit_ids[UM_MASS], std_id(u"kg"));
    EXPECT_DOUBLE_EQ(get_unit_factor(model.get()), 1.0);
    EXPECT_NEAR(get_model_unit_factor(model.get(), 1), LBM_PER_KG, 1e-12);
    EXPECT_EQ(get_model_mass_unit(model.get())->type, UNIT_KILOGRAM);
}

TEST_F(CustomUnits, AUserDefinedLengthRecordBecomesACustomUnitOfThePrincipalSystem) {
    Model in(6);
    sld_part* model = in.get();
    ASSERT_EQ(TaldbSetModelUnits(model, 0, UNIT_TYPE_USER, u"furlong", 7920.0), 1);
    const Unit_def* furlong = um_find_basic_unit_in(in.info(), u"furlong");
    ASSERT_NE(furlong, nullptr);
    EXPECT_EQ(furlong->quantity, UM_LENGTH);
    EXPECT_EQ(furlong->scale, 7920.0);
    EXPECT_EQ(furlong->offset, 0.0);
    EXPECT_EQ(std::u16string(furlong->ref_name), u"in");
    EXPECT_EQ(furlong->ref_id, std_id(u"in"));
    EXPECT_GE(furlong->id, UM_MODEL_ID_BASE);

    ASSERT_EQ(principal(model), u"Custom");
    char16_t name[UM_NAME_MAX + 1];
    ASSERT_EQ(um_get_sys_unit_name(model, nullptr, UM_LENGTH, name), 0);
    EXPECT_EQ(std::u16string(name), u"furlong");
    EXPECT_DOUBLE_EQ(get_unit_factor(model), 7920.0);
    // No record name for a custom unit: the unit's own name, status 4.
    EXPECT_EQ(get_unit_name(model, name), 4);
    EXPECT_EQ(std::u16string(name), u"furlong");
    EXPECT_EQ(qb_test::stderr_of([&] { um_check_model_unit_info(model); }), "");
    double factor = 0;
    ASSERT_EQ(length_conv_factor_to(model, u"FOOT", &factor), 0);
    EXPECT_NEAR(factor, 12.0 / 7920.0, 1e-15);
}

TEST_F(CustomUnits, AnFltSystemGetsATemporaryMassUnitForItsMassRecord) {
    Model ips(5);
    sld_part* model = ips.get();
    ASSERT_EQ(principal(model), u"Inch Pound Second (IPS)");
    const unit_rec* mass = find_model_unit_rec(model, UNIT_KIND_MASS);
    ASSERT_NE(mass, nullptr);
    EXPECT_EQ(mass->type, UNIT_TYPE_USER);
    EXPECT_EQ(std::u16string(mass->name), u"lbf sec^2 / in");
    EXPECT_NEAR(mass->factor, LBF_SEC2_PER_IN_IN_LBM, 1e-9);
    // The unit lived only for the rewrite, and was deleted without a notice.
    EXPECT_EQ(um_find_basic_unit_in(ips.info(), u"lbf sec^2 / in"), nullptr);
    for (int32_t code : codes_for(model))
        EXPECT_NE(code, 5040);

    // A unit of that name the model had before is the model's own: it is kept.
    const um_pair own = {LBF_SEC2_PER_IN_IN_LBM, 0.0};
    ASSERT_EQ(um_define_custom_unit(model, u"lbf sec^2 / in", UM_MASS, &own, u"lbm", 0, 0), 0);
    EXPECT_EQ(unit_mgr_to_unit_rec_arr(model, 0), 0);
    EXPECT_NE(um_find_basic_unit_in(ips.info(), u"lbf sec^2 / in"), nullptr);
    EXPECT_EQ(principal(model), u"Inch Pound Second (IPS)");
}

// ---- Finding and creating systems
// ----------------------------------------------------------------

TEST_F(CustomUnits, FindOrCreateAnswersStandardAndExistingSystems) {
    Model in(6);
    unit_info* info = in.info();
    Sys_unit_def* system = nullptr;
    names_t names = {};
    // Type 0 compares length and mass only; MKS, CGS, mmNs, FPS and IPS come first.
    set_names(names, {u"in", u"lbm"});
    EXPECT_EQ(um_find_or_create_su(info, u"Custom", 0, names, 0, &system), 125);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(std::u16string(system->name), u"Inch lbm Second (Talvex Default)");

    set_names(names, {u"mm", u"g", u"", u"sec", u"C", u"rad"});
    ASSERT_EQ(um_find_or_create_su(info, u"Custom", UM_SYS_MLT, names, 0, &system), 0);
    Sys_unit_def* first = system;
    EXPECT_EQ(std::u16string(first->name), u"Custom");
    EXPECT_EQ(first->unit_ids[UM_MASS], std_id(u"g"));
    EXPECT_EQ(system_count(in.get()), 1);
    EXPECT_EQ(um_find_or_create_su(info, u"Other", UM_SYS_MLT, names, 0, &system), 125);
    EXPECT_EQ(system, first);
    // Type 0 never matches a model system.
    EXPECT_EQ(um_find_or_create_su(info, u"Custom", 0, names, 0, &system), 0);
    EXPECT_EQ(std::u16string(system->name), u"unit_system1");

    // A new system under a taken name is renamed, and a principal name of that name follows.
    ASSERT_EQ(um_make_principal(in.get(), first), 0);
    set_names(names, {u"mm", u"g", u"", u"min", u"C", u"rad"});
    ASSERT_EQ(um_find_or_create_su(info, u"Custom", UM_SYS_MLT, names, 1, &system), 0);
    EXPECT_EQ(std::u16string(system->name), u"unit_system2");
    EXPECT_EQ(principal(in.get()), u"unit_system2");
    EXPECT_EQ(system_count(in.get()), 3);

    // With force_new even equal units give a new system.
    set_names(names, {u"mm", u"g", u"", u"sec", u"C", u"rad"});
    EXPECT_EQ(um_find_or_create_su(info, u"Again", UM_SYS_MLT, names, 1, &system), 0);
    EXPECT_NE(system, first);

    set_names(names, {u"ft", u"g", u"", u"sec", u"C", u"rad"});
    std::string err = qb_test::stderr_of([&] {
        EXPECT_EQ(
            um_find_or_create_su(info, u"Foot Pound Second (FPS)", UM_SYS_MLT, names, 0, &system),
            100);
    });
    EXPECT_NE(err.find("Attempt to create a custom unit with the name of a standard one."),
              std::string::npos);
    const int32_t count = system_count(in.get());
    EXPECT_EQ(um_find_or_create_su(nullptr, u"X", 1, names, 0, &system), 92);
    EXPECT_EQ(um_find_or_create_su(info, u"", 1, names, 0, &system), 92);
    EXPECT_EQ(um_find_or_create_su(info, nullptr, 1, names, 0, &system), 92);
    EXPECT_EQ(um_find_or_create_su(info, u"X", 1, nullptr, 0, &system), 92);
    EXPECT_EQ(um_find_or_create_su(info, u"X", 1, names, 0, nullptr), 92);
    err = qb_test::stderr_of([&] {
        EXPECT_EQ(um_find_or_create_su(info, u"a name longer than thirty-two characters", 1, names,
                                       0, &system),
                  100);
    });
    EXPECT_EQ(system_count(in.get()), count);
}

TEST_F(CustomUnits, CreateSystemChecksItsInputAndNotifies) {
    Model in(6);
    sld_part* model = in.get();
    g_notices.clear();
    Sys_unit_def* system = nullptr;
    names_t names = {};
    set_names(names, {u"cm", u"", u"N", u"sec", u"C", u"rad"});
    // FLT: the mass unit comes from the coherent rows, and none has cm with N.
    ASSERT_EQ(um_create_su(model, u"Mine", UM_SYS_FLT, names, &system), 0);
    EXPECT_EQ(system->type, UM_SYS_FLT);
    EXPECT_EQ(std::u16string(system->unit_names[UM_MASS]), u"");
    EXPECT_EQ(codes_for(model), std::vector<int32_t>{5042});
    // An MLT system's force unit is filled in: mm, tonne and sec give N.
    set_names(names, {u"mm", u"tonne", u"kip", u"sec", u"K", u"rad"});
    ASSERT_EQ(um_create_su(model, u"Tonnes", UM_SYS_MLT, names, &system), 0);
    EXPECT_EQ(std::u16string(system->unit_names[UM_FORCE]), u"N");
    EXPECT_EQ(system->unit_ids[UM_FORCE], std_id(u"N"));

    g_notices.clear();
    struct Case {
        const char16_t* name;
        int32_t type;
        std::initializer_list<const char16_t*> units;
        int status;
    } cases[] = {
        {u"Mine", 1, {u"m", u"kg"}, 125},                 // a system of that name exists
        {u"Meter Kilogram Second (MKS)", 1, {u"m"}, 125}, // and so does a standard one
        {u"Odd", 3, {u"m", u"kg"}, 92},
        {u"Odd", -1, {u"m", u"kg"}, 92},
        {u"", 1, {u"m", u"kg"}, 92},
        {u"Odd", 1, {u"m", u"nosuch", u"", u"sec"}, 92}, // no such unit
    };
    for (const Case& c : cases) {
        names_t given = {};
        set_names(given, c.units);
        qb_test::stderr_of(
            [&] { EXPECT_EQ(um_create_su(model, c.name, c.type, given, &system), c.status); });
    }
    std::string err = qb_test::stderr_of([&] {
        names_t given = {};
        set_names(given, {u"m", u"nosuch", u"", u"sec"});
        um_create_su(model, u"Odd", 1, given, &system);
    });
    EXPECT_NE(err.find("Can't find unit 'nosuch'"), std::string::npos) << err;
    EXPECT_EQ(system_count(model), 2);
    EXPECT_TRUE(codes_for(model).empty());
    EXPECT_EQ(um_create_su(nullptr, u"X", 1, names, &system), 92);

    // Copies under a new name; the copy can be made principal by name.
    ASSERT_EQ(um_copy_su(model, u"Mine", u"Mine too"), 0);
    EXPECT_EQ(um_copy_su(model, u"Mine", u"Mine too"), 125);
    EXPECT_EQ(um_copy_su(model, u"Mine", u"Inch Pound Second (IPS)"), 125);
    EXPECT_EQ(um_copy_su(model, u"Nothing", u"New"), 4);
    EXPECT_EQ(um_set_principal_by_name(model, u"Mine too"), 0);
    EXPECT_EQ(principal(model), u"Mine too");
    EXPECT_EQ(um_set_principal_by_name(model, u"Nothing"), 92);
    EXPECT_EQ(codes_for(model), (std::vector<int32_t>{5042, 5038}));
}

TEST_F(CustomUnits, ASystemOfTheUnitsFileIsUsedThroughTheModelsCopy) {
    // Read before the models: the file's own unit and a system that uses it.
    ASSERT_EQ(
        um_read_unit_line(1, 0, "units.sup", 1, "standard_unit length surveyors_chain 66 ft", 0),
        0);
    ASSERT_EQ(um_read_unit_line(
                  1, 0, "units.sup", 2,
                  "standard_unit_system MLT \"Chain lbm\" surveyors_chain lbm - sec F rad", 0),
              0);
    Sys_unit_def* file_system = um_find_sys_unit_in(um_file_db(), u"Chain lbm", nullptr);
    ASSERT_NE(file_system, nullptr);
    ASSERT_GE(file_system->id, UM_FILE_ID_BASE);
    ASSERT_LT(file_system->id, UM_MODEL_ID_BASE);

    Model in(6);
    sld_part* model = in.get();
    g_notices.clear();
    ASSERT_EQ(umgr_su_set_principal(model, file_system->id, 1), 0);
    EXPECT_EQ(principal(model), u"Chain lbm");
    ASSERT_EQ(system_count(model), 1);
    const Sys_unit_def* copy = in.info()->systems[0];
    EXPECT_EQ(in.info()->principal_id, copy->id);
    EXPECT_GE(copy->id, UM_MODEL_ID_BASE);
    // The file's unit is copied into the model along with the system.
    const Unit_def* chain = um_find_basic_unit_in(in.info(), u"surveyors_chain");
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(copy->unit_ids[UM_LENGTH], chain->id);
    EXPECT_DOUBLE_EQ(get_unit_factor(model), 66.0 * 12.0);
    EXPECT_EQ(codes_for(model), (std::vector<int32_t>{5042, 5038}));
    // Once more: the copy is used again.
    ASSERT_EQ(umgr_su_set_principal(model, file_system->id, 0), 0);
    EXPECT_EQ(system_count(model), 1);

    std::string err = qb_test::stderr_of([&] {
        EXPECT_EQ(umgr_su_set_principal(model, std_id(u"in"), 1), 92);
        EXPECT_EQ(umgr_su_set_principal(model, 4999, 1), 92);
        EXPECT_EQ(umgr_su_set_principal(model, -1, 1), 92);
    });
    EXPECT_NE(err.find("Wrong type 0"), std::string::npos) << err;
    EXPECT_EQ(principal(model), u"Chain lbm");
    Model bare(0);
    EXPECT_EQ(umgr_su_set_principal(bare.get(), file_system->id, 1), 92);
}

// ---- Custom units
// ----------------------------------------------------------------------------------

TEST_F(CustomUnits, DefineCreateAndModifyCustomUnits) {
    Model in(6);
    sld_part* model = in.get();
    g_notices.clear();
    const um_pair furlong = {7920.0, 0.0};
    ASSERT_EQ(um_define_custom_unit(model, u"furlong", UM_LENGTH, &furlong, u"in", 1, 0), 0);
    EXPECT_DOUBLE_EQ(std_factor(model, u"furlong"), 7920.0);
    EXPECT_EQ(codes_for(model), std::vector<int32_t>{5038});
    // The same unit again, or without leave to change it: refused, nothing sent.
    EXPECT_EQ(um_define_custom_unit(model, u"furlong", UM_LENGTH, &furlong, u"in", 1, 1), 125);
    const um_pair other = {600.0, 0.0};
    EXPECT_EQ(um_define_custom_unit(model, u"furlong", UM_LENGTH, &other, u"ft", 1, 0), 125);
    EXPECT_DOUBLE_EQ(std_factor(model, u"furlong"), 7920.0);
    // With leave to change it: 600 feet.
    ASSERT_EQ(um_define_custom_unit(model, u"furlong", UM_LENGTH, &other, u"ft", 1, 1), 0);
    EXPECT_DOUBLE_EQ(std_factor(model, u"furlong"), 7200.0);
    EXPECT_EQ(codes_for(model), (std::vector<int32_t>{5038, 5038}));
    // Standard and file names are not the model's to define.
    EXPECT_EQ(um_define_custom_unit(model, u"mm", UM_LENGTH, &furlong, u"in", 1, 1), 125);
    EXPECT_EQ(um_define_custom_unit(model, u"Pa", UM_LENGTH, &furlong, u"in", 1, 1), 125);

    struct Case {
        const char16_t* name;
        int32_t quantity;
        um_pair factor;
        const char16_t* ref;
    } refused[] = {
        {u"", UM_LENGTH, {2.0, 0.0}, u"in"},
        {u"rod", UM_LENGTH, {0.0, 0.0}, u"in"},  // zero scale
        {u"rod", UM_LENGTH, {-2.0, 0.0}, u"in"}, // negative scale
        {u"rod", UM_LENGTH, {2.0, 1.0}, u"in"},  // an offset only temperatures have
        {u"rod", UM_LENGTH, {2.0, 0.0}, u"nosuch"},
        {u"rod", UM_LENGTH, {2.0, 0.0}, u"kg"}, // a mass is no length
        {u"rod", UM_LENGTH, {2.0, 0.0}, u"Pa"}, // nor a derived unit a reference
        {u"rod", 6, {2.0, 0.0}, u"in"},         // no basic quantity
        {u"furlong", UM_LENGTH, {2.0, 0.0}, u"in"},
        {u"kg", UM_MASS, {2.0, 0.0}, u"lbm"},
    };
    for (const Case& c : refused)
        EXPECT_EQ(um_create_custom_unit(in.info(), c.name, c.quantity, &c.factor, c.ref), nullptr)
            << std::string(c.name, c.name + wslen(c.name));
    EXPECT_EQ(um_find_basic_unit_in(in.info(), u"rod"), nullptr);
    EXPECT_EQ(um_define_custom_unit(model, u"rod", UM_LENGTH, &furlong, u"nosuch", 1, 0), 100);
    EXPECT_EQ(um_define_custom_unit(nullptr, u"rod", UM_LENGTH, &furlong, u"in", 1, 0), 92);
    EXPECT_EQ(um_define_custom_unit(model, u"rod", UM_LENGTH, nullptr, u"in", 1, 0), 92);

    // A unit measured from another custom unit follows it when that one changes.
    const um_pair rod = {0.025, 0.0};
    ASSERT_EQ(um_define_custom_unit(model, u"rod", UM_LENGTH, &rod, u"furlong", 0, 0), 0);
    EXPECT_DOUBLE_EQ(std_factor(model, u"rod"), 180.0);
    g_notices.clear();
    ASSERT_EQ(um_modify_custom_unit(model, u"furlong", -1, &furlong, u"in"), 0);
    EXPECT_DOUBLE_EQ(std_factor(model, u"rod"), 198.0);
    EXPECT_EQ(codes_for(model), std::vector<int32_t>{5038});
    EXPECT_EQ(um_modify_custom_unit(model, u"in", -1, &furlong, u"in"), 125);
    EXPECT_EQ(um_modify_custom_unit(model, u"nosuch", -1, &furlong, u"in"), 4);
    const um_pair zero = {0.0, 0.0};
    EXPECT_EQ(um_modify_custom_unit(model, u"furlong", -1, &zero, u"in"), 92);
    EXPECT_EQ(um_modify_custom_unit(model, u"furlong", -1, &furlong, u"kg"), 92);
    EXPECT_EQ(um_modify_custom_unit(model, u"furlong", 9, &furlong, u"in"), 92);
    // A reference that is measured from the unit itself would leave both without a factor.
    EXPECT_EQ(um_modify_custom_unit(model, u"furlong", -1, &furlong, u"rod"), 92);
    EXPECT_DOUBLE_EQ(std_factor(model, u"rod"), 198.0);
    EXPECT_DOUBLE_EQ(std_factor(model, u"furlong"), 7920.0);
}

TEST_F(CustomUnits, DerivedUnitsAndDeletingUnitsInUse) {
    Model in(6);
    sld_part* model = in.get();
    g_notices.clear();
    const um_pair chain = {792.0, 0.0};
    ASSERT_EQ(um_define_custom_unit(model, u"chain", UM_LENGTH, &chain, u"in", 0, 0), 0);
    const um_pair link = {0.01, 0.0};
    ASSERT_EQ(um_define_custom_unit(model, u"link", UM_LENGTH, &link, u"chain", 0, 0), 0);
    const um_pair stone = {14.0, 0.0};
    ASSERT_EQ(um_define_custom_unit(model, u"stone", UM_MASS, &stone, u"lbm", 0, 0), 0);

    Derived_unit_def* derived = nullptr;
    ASSERT_EQ(um_create_derived_unit(model, u"acre_area", 6, u"10 chain^2", 1, 0, &derived), 0);
    ASSERT_NE(derived, nullptr);
    EXPECT_EQ(derived->basic_ids[UM_LENGTH], um_find_basic_unit_in(in.info(), u"chain")->id);
    um_pair factor{};
    ASSERT_EQ(um_get_unit_std_factor(in.info(), derived->id, &factor), 0);
    EXPECT_DOUBLE_EQ(factor.scale, 792.0 * 792.0 * 10.0); // square inches
    EXPECT_EQ(codes_for(model), std::vector<int32_t>{5039});
    EXPECT_EQ(um_create_derived_unit(model, u"acre_area", 6, u"chain^2", 1, 0, nullptr), 125);
    EXPECT_EQ(um_create_derived_unit(model, u"Pa", 19, u"N/m^2", 1, 0, nullptr), 125);
    EXPECT_EQ(um_create_derived_unit(model, u"bad", 6, u"nosuch^2", 1, 0, nullptr), 100);
    EXPECT_EQ(um_create_derived_unit(model, u"", 6, u"chain^2", 1, 0, nullptr), 92);
    EXPECT_EQ(um_create_derived_unit(model, u"bad", 6, nullptr, 1, 0, nullptr), 92);

    // A system of the model uses the stone.
    names_t names = {};
    set_names(names, {u"in", u"stone"});
    Sys_unit_def* system = nullptr;
    ASSERT_EQ(um_create_su(model, u"Stones", 0, names, &system), 0);

    g_notices.clear();
    struct Case {
        const char16_t* name;
        int status;
    } cases[] = {
        {u"stone", 125},               // a system names it
        {u"chain", 125},               // link is measured from it, acre_area names it
        {u"acre_area", 0},             // nothing uses the derived unit
        {u"chain", 125},               // still the reference of link
        {u"nosuch", 4},    {u"in", 4}, // not the model's
        {u"link", 0},      {u"chain", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(um_delete_unit(model, c.name, 1), c.status)
            << std::string(c.name, c.name + wslen(c.name));
    EXPECT_EQ(codes_for(model), (std::vector<int32_t>{5040, 5040, 5040}));
    EXPECT_EQ(um_find_basic_unit_in(in.info(), u"chain"), nullptr);
    EXPECT_EQ(um_get_unit_id(in.info(), u"acre_area", 0, nullptr), -1);

    // The host's parameters count as use.
    const um_pair rod = {198.0, 0.0};
    ASSERT_EQ(um_define_custom_unit(model, u"rod", UM_LENGTH, &rod, u"in", 0, 0), 0);
    const int32_t rod_id = um_find_basic_unit_in(in.info(), u"rod")->id;
    g_param_unit = rod_id;
    EXPECT_EQ(um_delete_unit(model, u"rod", 0), 125);
    EXPECT_EQ(g_param_asked.back(), rod_id);
    g_param_unit = -1;
    EXPECT_EQ(um_delete_unit(model, u"rod", 0), 0);
    // Its id now names nothing; the ids of units made after it do not reuse it.
    qb_test::stderr_of([&] { EXPECT_EQ(umdb_key_get(in.info(), rod_id), nullptr); });
    ASSERT_EQ(um_define_custom_unit(model, u"rod", UM_LENGTH, &rod, u"in", 0, 0), 0);
    EXPECT_GT(um_find_basic_unit_in(in.info(), u"rod")->id, rod_id);
    EXPECT_EQ(um_delete_unit(nullptr, u"rod", 0), 92);
}

TEST_F(CustomUnits, UniqueNamesSkipEveryLayer) {
    Model in(6);
    char16_t name[UM_NAME_MAX + 1];
    ASSERT_EQ(um_unique_unit_name(in.info(), 0, UM_LENGTH, name), 0);
    EXPECT_EQ(std::u16string(name), u"length1");
    ASSERT_EQ(um_unique_unit_name(in.info(), 0, -1, name), 0);
    EXPECT_EQ(std::u16string(name), u"unit1");
    ASSERT_EQ(um_unique_unit_name(in.info(), 1, UM_LENGTH, name), 0);
    EXPECT_EQ(std::u16string(name), u"unit_system1");
    const um_pair factor = {2.0, 0.0};
    ASSERT_NE(um_create_custom_unit(in.info(), u"length1", UM_LENGTH, &factor, u"in"), nullptr);
    names_t names = {};
    set_names(names, {u"length1", u"lbm"});
    Sys_unit_def* system = nullptr;
    ASSERT_EQ(um_find_or_create_su(in.info(), u"length2", 0, names, 0, &system), 0);
    ASSERT_EQ(um_unique_unit_name(in.info(), 0, UM_LENGTH, name), 0);
    EXPECT_EQ(std::u16string(name), u"length3");
    EXPECT_EQ(um_unique_unit_name(in.info(), 0, 58, name), 92);
    EXPECT_EQ(um_unique_unit_name(in.info(), 0, 0, nullptr), 92);
    EXPECT_EQ(um_count_sys_using_unit(in.info(), u"length1", UM_LENGTH, nullptr), 1);
    EXPECT_EQ(um_count_sys_using_unit(in.info(), u"length1", UM_MASS, nullptr), 0);
}

// ---- Copies between models
// -------------------------------------------------------------------------

TEST_F(CustomUnits, UnitsAreCopiedIntoAnotherModelOnce) {
    Model a(6), b(6), c(6);
    const um_pair chain = {792.0, 0.0};
    ASSERT_EQ(um_define_custom_unit(a.get(), u"chain", UM_LENGTH, &chain, u"in", 0, 0), 0);
    const um_pair link = {0.01, 0.0};
    ASSERT_EQ(um_define_custom_unit(a.get(), u"link", UM_LENGTH, &link, u"chain", 0, 0), 0);
    const int32_t link_a = um_find_basic_unit_in(a.info(), u"link")->id;

    // The reference comes along first.
    int32_t id = -1;
    ASSERT_EQ(um_copy_unit_to_model(b.info(), a.info(), link_a, 1, &id), 0);
    const Unit_def* link_b = umdb_get_basic_unit(b.info(), id);
    ASSERT_NE(link_b, nullptr);
    EXPECT_EQ(std::u16string(link_b->name), u"link");
    EXPECT_EQ(std::u16string(link_b->ref_name), u"chain");
    EXPECT_NE(um_find_basic_unit_in(b.info(), u"chain"), nullptr);
    EXPECT_DOUBLE_EQ(std_factor(b.get(), u"link"), 7.92);
    // An equal unit is found, not copied again.
    const int32_t units = xar_count(&b.info()->units);
    int32_t again = -1;
    ASSERT_EQ(um_copy_unit_to_model(b.info(), a.info(), link_a, 0, &again), 0);
    EXPECT_EQ(again, id);
    EXPECT_EQ(xar_count(&b.info()->units), units);

    // A name the target uses for another unit: the copy gets a unique name.
    const um_pair short_chain = {700.0, 0.0};
    ASSERT_EQ(um_define_custom_unit(c.get(), u"chain", UM_LENGTH, &short_chain, u"in", 0, 0), 0);
    const int32_t chain_a = um_find_basic_unit_in(a.info(), u"chain")->id;
    ASSERT_EQ(um_copy_unit_to_model(c.info(), a.info(), chain_a, 1, &id), 0);
    EXPECT_EQ(std::u16string(umdb_get_basic_unit(c.info(), id)->name), u"length1");
    EXPECT_DOUBLE_EQ(std_factor(c.get(), u"length1"), 792.0);

    // A derived unit brings the units its expression names.
    Model d(6);
    Derived_unit_def* area = nullptr;
    ASSERT_EQ(um_create_derived_unit(a.get(), u"sq_link", 6, u"link^2", 0, 0, &area), 0);
    ASSERT_EQ(um_copy_unit_to_model(d.info(), a.info(), area->id, 1, &id), 0);
    const Derived_unit_def* copy = umdb_get_derived_unit(d.info(), id);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::u16string(copy->name), u"sq_link");
    EXPECT_EQ(copy->flags, 0);
    um_pair factor{};
    ASSERT_EQ(um_get_unit_std_factor(d.info(), id, &factor), 0);
    EXPECT_NEAR(factor.scale, 7.92 * 7.92, 1e-12);

    // Standard units and copies within one model keep their ids; bad input.
    ASSERT_EQ(um_copy_unit_to_model(b.info(), a.info(), std_id(u"mm"), 1, &id), 0);
    EXPECT_EQ(id, std_id(u"mm"));
    ASSERT_EQ(um_copy_unit_to_model(a.info(), a.info(), link_a, 1, &id), 0);
    EXPECT_EQ(id, link_a);
    const int32_t system_id = um_find_sys_unit(nullptr, u"Inch Pound Second (IPS)", nullptr)->id;
    Sys_unit_def* own = nullptr;
    names_t names = {};
    set_names(names, {u"link", u"lbm"});
    ASSERT_EQ(um_find_or_create_su(a.info(), u"Links", 0, names, 0, &own), 0);
    EXPECT_EQ(um_copy_unit_to_model(b.info(), a.info(), own->id, 1, &id), 92);
    EXPECT_EQ(um_copy_unit_to_model(nullptr, a.info(), link_a, 1, &id), 92);
    EXPECT_EQ(um_copy_unit_to_model(b.info(), a.info(), -3, 1, &id), 92);
    EXPECT_GE(system_id, 0);
    // Nothing equal and no leave to create: failure.
    Model e(6);
    EXPECT_EQ(um_copy_unit_to_model(e.info(), a.info(), link_a, 0, &id), 100);
}

// ---- Unit texts
// -----------------------------------------------------------------------------------

TEST_F(CustomUnits, UnitTextsOfQuantitiesInSystems) {
    names_t mks = {}, ips = {};
    set_names(mks, {u"m", u"kg", u"N", u"sec", u"K", u"rad"});
    set_names(ips, {u"in", u"", u"lbf", u"sec", u"F", u"rad"});
    struct Case {
        int with_one;
        const char* quantity;
        bool in_ips;
        const char16_t* text;
    } cases[] = {
        {0, "stress", false, u"N / m^2"},     {0, "conductivity", false, u"N / (sec K)"},
        {1, "mass", true, u"lbf sec^2 / in"}, {0, "length", false, u"m"},
        {1, "length", false, u"m "},          {0, "dimensionless", false, u""},
        {0, "velocity", true, u"in / sec"},
    };
    for (const Case& c : cases) {
        char16_t text[UM_TEXT_MAX + 1] = u"x";
        const int32_t quantity = um_quantity_by_name(c.quantity);
        ASSERT_GE(quantity, 0) << c.quantity;
        EXPECT_EQ(um_quantity_unit_text(c.with_one, quantity, c.in_ips ? ips : mks, nullptr, text),
                  0);
        EXPECT_EQ(std::u16string(text), c.text) << c.quantity;
    }
}

// ---- Holders, key tables and walks --------------------------------------------------------------

int count_system(unit_info*, Sys_unit_def*, void* data) {
    ++*static_cast<int*>(data);
    return 0;
}
int skip_custom(unit_info*, Sys_unit_def* system, void*) {
    return wscmp(system->name, u"Custom") == 0 ? 137 : 0;
}
int stop_at_second(unit_info*, Sys_unit_def*, void* data) {
    return *static_cast<int*>(data) >= 2 ? 26 : 0;
}

TEST_F(CustomUnits, HoldersKeyTablesAndWalksOverSystems) {
    Model in(6);
    sld_part* model = in.get();
    EXPECT_EQ(um_has_no_unit_info(model), 0);
    EXPECT_EQ(umdb_init_unit_db(model), 0);
    int is_static = -1;
    EXPECT_EQ(get_model_um_db(&is_static, model, 0), &in.info()->keys);
    EXPECT_EQ(is_static, 0);
    EXPECT_EQ(get_model_um_db(&is_static, nullptr, 1), &um_std_db()->keys);
    EXPECT_EQ(is_static, 1);
    EXPECT_EQ(get_model_um_db(nullptr, nullptr, 0), &um_file_db()->keys);

    // Another model type cannot hold a database; a group can.
    sld_part drawing{};
    drawing.type = 4;
    unit_info* spare = um_new_unit_info();
    std::string err = qb_test::stderr_of([&] {
        EXPECT_EQ(set_unit_info(&drawing, spare), 100);
        EXPECT_EQ(um_has_no_unit_info(&drawing), 100);
        EXPECT_EQ(umdb_init_unit_db(&drawing), 100);
        EXPECT_EQ(get_model_um_db(nullptr, &drawing, 0), nullptr);
    });
    EXPECT_NE(err.find("Invalid model type 4"), std::string::npos) << err;
    EXPECT_NE(err.find("NULL unit info"), std::string::npos) << err;
    EXPECT_EQ(drawing.p_unit_info, nullptr);
    sld_part group{};
    group.type = 27;
    ASSERT_EQ(set_unit_info(&group, spare), 0);
    EXPECT_EQ(um_has_no_unit_info(&group), 0);
    um_free_model_sysunits(&group);
    EXPECT_EQ(group.p_unit_info, nullptr);
    EXPECT_EQ(set_unit_info(nullptr, nullptr), 92);

    // The walk: `first` answering 137 skips `second`; another answer stops it.
    names_t names = {};
    Sys_unit_def* system = nullptr;
    set_names(names, {u"mm", u"g", u"", u"sec", u"C", u"rad"});
    ASSERT_EQ(um_find_or_create_su(in.info(), u"Custom", UM_SYS_MLT, names, 0, &system), 0);
    set_names(names, {u"mm", u"g", u"", u"min", u"C", u"rad"});
    ASSERT_EQ(um_find_or_create_su(in.info(), u"Minutes", UM_SYS_MLT, names, 0, &system), 0);
    set_names(names, {u"mm", u"g", u"", u"hr", u"C", u"rad"});
    ASSERT_EQ(um_find_or_create_su(in.info(), u"Hours", UM_SYS_MLT, names, 0, &system), 0);
    int counted = 0;
    EXPECT_EQ(um_for_each_sys_unit(in.info(), skip_custom, count_system, &counted), 0);
    EXPECT_EQ(counted, 2);
    counted = 0;
    EXPECT_EQ(um_for_each_sys_unit(in.info(), stop_at_second, count_system, &counted), 26);
    EXPECT_EQ(counted, 2);
    EXPECT_EQ(um_for_each_sys_unit(nullptr, stop_at_second, count_system, &counted), 0);

    // A system's name holds 32 characters.
    Sys_unit_def* fresh = um_new_sys_unit(in.info(), 0, u"x", UM_SYS_MLT, names);
    ASSERT_NE(fresh, nullptr);
    err = qb_test::stderr_of([&] {
        EXPECT_EQ(um_fill_su_def(in.info(), fresh, u"123456789012345678901234567890123", UM_SYS_FLT,
                                 names, 1),
                  100);
    });
    EXPECT_NE(err.find("name too long."), std::string::npos);
    EXPECT_EQ(std::u16string(fresh->name), u"x");
    EXPECT_EQ(fresh->type, UM_SYS_MLT);
    ASSERT_EQ(um_fill_su_def(in.info(), fresh, u"12345678901234567890123456789012", -1, names, 1),
              0);
    EXPECT_EQ(fresh->type, UM_SYS_MLT);
    EXPECT_EQ(fresh->id, -1);
    EXPECT_EQ(fresh->unit_ids[UM_TIME], std_id(u"hr"));
    // Numbered in the model's key table, but listed only by its creator.
    in.info()->keys[xar_count(&in.info()->keys) - 1] = nullptr;
    rlsmem(fresh->factor_cache);
    rlsmem(fresh);
}

} // namespace
