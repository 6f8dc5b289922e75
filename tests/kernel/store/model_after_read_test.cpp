// What the end of a read makes of a part: its units come from the unit database the file carried
// and the part gets a database of the session built from them; a read that fails half-way leaves
// no block behind.
#include <store/model_file.h>

#include "model_file_fixture.h"

#include <kernel/status.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_create.h>
#include <store/fidtab_field.h>
#include <store/geom_alloc.h>
#include <store/name_list.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_schema.h>
#include <store/part_subrecords.h>
#include <store/sret_info.h>
#include <units/model_units.h>
#include <units/unit_db.h>
#include <xml/pobj.h>

#include <qb/mem.h>
#include <qb/text.h>
#include <qb/ugc_io.h>
#include <qb/xar.h>
#include <qb_test/alloc_counter.h>
#include <sectools/ent_schema.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const ::testing::Environment* const g_ar_env =
    ::testing::AddGlobalTestEnvironment(new store_test::ModelFileEnvironment);

// A new part, current while the test runs.
struct ar_part {
    sld_part* kept = get_cur_part();
    sld_part* part = alloc_part_model();
    ar_part() { set_cur_part(part); }
    ~ar_part() {
        set_cur_part(kept);
        free_g_model(part);
    }
    ar_part(const ar_part&) = delete;
    ar_part& operator=(const ar_part&) = delete;
};

// Stores `part` and reads it back as a part; the part read (its name list item taken out), or
// null.
sld_part* ar_round_trip(sld_part* part, const char* leaf) {
    const std::u16string path = store_test::model_tmp_path(leaf);
    EXPECT_EQ(ugc_store_g_model(part, path.c_str(), 0), K_OK);
    sld_part* read = nullptr;
    int32_t version = -1;
    EXPECT_EQ(retr_model(path.c_str(), MODEL_TYPE_PART, 1, &version, &read, 0), K_OK);
    if (read != nullptr) {
        const int32_t list = name_list_of_model_type(read->type);
        if (read->id >= 0 && get_name_list_item_model(list, read->id) == read)
            remove_name_list_item(list, read->id);
    }
    return read;
}

void ar_release(sld_part* read, sld_part* current) {
    if (get_cur_solid_part() == read)
        set_cur_solid_part(nullptr);
    free_g_model(read);
    set_cur_part(current);
}

std::u16string ar_principal(sld_part* model) {
    unit_info* info = um_get_unit_info(model);
    return info != nullptr ? std::u16string(info->principal_name) : u"(none)";
}

} // namespace

// ---- Units -------------------------------------------------------------------------------------

// The file's database names metres and kilograms while the records it carries still say inches
// and pounds: the records are made from the database (1 m = 1 / 0.0254 in; 1 kg = 2.2046 lb to
// the five figures the units table carries the pound to), and the part's database is one of the
// session, built from those records.
TEST(AfterReadUnits, RecordsComeFromThePrincipalSystemTheFileCarried) {
    ar_part p;
    ASSERT_NE(p.part->p_unit_info, nullptr);
    ASSERT_EQ(um_set_principal_by_name(p.part, u"Meter Kilogram Second (MKS)"), K_OK);
    unit_rec* length = find_model_unit_rec(p.part, UNIT_KIND_LENGTH);
    ASSERT_NE(length, nullptr);
    build_unit_rec(length, UNIT_INCH);
    unit_info* written = p.part->p_unit_info;
    sld_part* read = ar_round_trip(p.part, "ar_units_mks.prt");
    ASSERT_NE(read, nullptr);
    const unit_rec* got_length = find_model_unit_rec(read, UNIT_KIND_LENGTH);
    const unit_rec* got_mass = find_model_unit_rec(read, UNIT_KIND_MASS);
    ASSERT_NE(got_length, nullptr);
    ASSERT_NE(got_mass, nullptr);
    EXPECT_EQ(got_length->type, UNIT_M);
    EXPECT_NEAR(got_length->factor, 1.0 / 0.0254, 1e-9);
    EXPECT_EQ(got_mass->type, UNIT_KILOGRAM);
    EXPECT_NEAR(got_mass->factor, 1.0 / 0.45359237, 2e-5);
    ASSERT_NE(read->p_unit_info, nullptr);
    EXPECT_NE(read->p_unit_info, written);
    EXPECT_EQ(ar_principal(read), u"Meter Kilogram Second (MKS)");
    ar_release(read, p.part);
}

// A part stored without unit records or database comes back with the default records (inch,
// pound, hours, each of factor 1) and the default system made from them.
TEST(AfterReadUnits, PartStoredWithoutUnitsGetsTheDefaults) {
    ar_part p;
    um_free_model_sysunits(p.part);
    free_model_units(p.part);
    ASSERT_EQ(p.part->unit_arr, nullptr);
    sld_part* read = ar_round_trip(p.part, "ar_units_none.prt");
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(model_unit_count(read), 3);
    const struct {
        int32_t kind, type;
        const char16_t* name;
    } want[] = {{UNIT_KIND_LENGTH, UNIT_INCH, u"INCH"},
                {UNIT_KIND_MASS, UNIT_POUND, u"POUND"},
                {UNIT_KIND_TIME, UNIT_HOURS, u"HOURS"}};
    for (const auto& w : want) {
        const unit_rec* rec = find_model_unit_rec(read, w.kind);
        ASSERT_NE(rec, nullptr) << w.kind;
        EXPECT_EQ(rec->type, w.type) << w.kind;
        EXPECT_EQ(rec->factor, 1.0) << w.kind;
        EXPECT_EQ(std::u16string(rec->name), w.name) << w.kind;
    }
    EXPECT_EQ(ar_principal(read), u"Inch lbm Second (Talvex Default)");
    ar_release(read, p.part);
}

// A principal system of the model's own, in furlongs (201.168 m = 7920 in) and kilograms: the
// length record read names the furlong with its factor in inches, the mass record is the
// kilogram's (a unit name after the system's first comes through the file too), and the new
// database holds both in a system made from the records.
TEST(AfterReadUnits, OwnUnitOfThePrincipalSystemSurvivesTheNewDatabase) {
    ar_part p;
    const um_pair in_metres{201.168, 0.0};
    ASSERT_EQ(um_define_custom_unit(p.part, u"furlong", UM_LENGTH, &in_metres, u"m", 0, 0), K_OK);
    char16_t names[UM_BASIC_COUNT][UM_NAME_MAX + 1] = {};
    wscpy(names[UM_LENGTH], u"furlong");
    wscpy(names[UM_MASS], u"kg");
    wscpy(names[UM_TIME], u"sec");
    wscpy(names[UM_TEMPERATURE], u"F");
    wscpy(names[UM_ANGLE], u"rad");
    Sys_unit_def* system = nullptr;
    ASSERT_EQ(um_create_su(p.part, u"Furlongs", UM_SYS_MLT, names, &system), K_OK);
    ASSERT_EQ(um_set_principal_by_name(p.part, u"Furlongs"), K_OK);
    sld_part* read = ar_round_trip(p.part, "ar_units_furlong.prt");
    ASSERT_NE(read, nullptr);
    const unit_rec* length = find_model_unit_rec(read, UNIT_KIND_LENGTH);
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->type, UNIT_TYPE_USER);
    EXPECT_EQ(std::u16string(length->name), u"furlong");
    EXPECT_NEAR(length->factor, 7920.0, 1e-9);
    const unit_rec* mass = find_model_unit_rec(read, UNIT_KIND_MASS);
    ASSERT_NE(mass, nullptr);
    EXPECT_EQ(mass->type, UNIT_KILOGRAM);
    // The database read went; the system of the new one is made from the records.
    EXPECT_EQ(ar_principal(read), u"Custom");
    unit_info* info = um_get_unit_info(read);
    ASSERT_NE(info, nullptr);
    Sys_unit_def* principal = um_find_sys_unit(info, info->principal_name, nullptr);
    ASSERT_NE(principal, nullptr);
    EXPECT_EQ(std::u16string(principal->unit_names[UM_LENGTH]), u"furlong");
    EXPECT_EQ(std::u16string(principal->unit_names[UM_MASS]), u"kg");
    ar_release(read, p.part);
}

// ---- A system stored without factors -----------------------------------------------------------

// During the read a system's after-read allocates nothing: a system without factors stays
// without; factors the file did not know get the not-computed pair.
TEST(AfterReadUnits, SystemAfterReadAllocatesNothing) {
    Sys_unit_def bare{};
    {
        qb_test::alloc_window window;
        ASSERT_EQ(custom_sys_unit_after_read(&bare, nullptr, nullptr), K_OK);
        EXPECT_EQ(window.count(), 0);
    }
    EXPECT_EQ(bare.factor_cache, nullptr);
    Sys_unit_def held{};
    held.factor_cache = static_cast<um_pair*>(getmem(sizeof(um_pair) * UM_QUANTITY_COUNT));
    held.factor_cache[0] = {25.4, 0.0};
    held.factor_cache[1] = {0.0, 3.0}; // an offset alone is a factor
    ASSERT_EQ(custom_sys_unit_after_read(&held, nullptr, nullptr), K_OK);
    EXPECT_EQ(held.factor_cache[0].scale, 25.4);
    EXPECT_EQ(held.factor_cache[1].scale, 0.0);
    EXPECT_EQ(held.factor_cache[1].offset, 3.0);
    for (int32_t q = 2; q < UM_QUANTITY_COUNT; ++q) {
        EXPECT_EQ(held.factor_cache[q].scale, -1.0) << q;
        EXPECT_EQ(held.factor_cache[q].offset, 0.0) << q;
    }
    rlsmem(held.factor_cache);
}

namespace {

// Reads the bytes of a file of the retrieval corpus as the retrieval reads any input; the status,
// and the blocks the read left behind (what the process keeps for later reads is set up by a
// first read outside the count).
struct ar_replay {
    int status = K_OK;
    bool model = false;
    long live = 0;
};

ar_replay ar_replay_corpus(const char* leaf) {
    std::ifstream in(std::string(RETRIEVE_CORPUS) + "/" + leaf, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_GT(bytes.size(), 0u) << leaf;
    ar_replay result;
    auto read_once = [&bytes, &result]() {
        ugc_file* file = ugc_open_input_bytes(bytes.data(), bytes.size(), UGC_KIND_ANY);
        EXPECT_NE(file, nullptr);
        if (file == nullptr)
            return;
        sld_part* part = nullptr;
        int32_t version = -1;
        result.status = read_solid_keep_cur(MODEL_TYPE_PART, file, &version, &part, 1, 0);
        ugc_close_input(file);
        result.model = part != nullptr;
        free_g_model(part);
    };
    read_once();
    {
        qb_test::alloc_window window;
        read_once();
        result.live = window.live();
    }
    return result;
}

} // namespace

// A file whose unit database holds a system stored without factors, and whose read fails in a
// later record (a fuzzing finding): everything the read took is given back.
TEST(AfterReadUnits, FailedReadAfterASystemWithoutFactorsLeavesNoBlock) {
    sld_part* kept = get_cur_part();
    const ar_replay r = ar_replay_corpus("leak-custom-sys-unit-failed-read");
    EXPECT_NE(r.status, K_OK);
    EXPECT_FALSE(r.model);
    EXPECT_EQ(r.live, 0);
    EXPECT_EQ(get_cur_part(), kept);
}

// ---- Damaged files (fuzzing findings) ----------------------------------------------------------

// A part file whose model type word is neither part nor assembly (2560, as a damaged file had it)
// is refused: no model, and nothing of it left (its units would not have been released with a
// model of that type).
TEST(AfterReadDamaged, ModelOfNoKnownTypeIsRefused) {
    ar_part p;
    const std::u16string path = store_test::model_tmp_path("ar_type_2560.prt");
    p.part->type = 2560;
    const int stored = ugc_store_g_model(p.part, path.c_str(), 0);
    p.part->type = MODEL_TYPE_PART;
    ASSERT_EQ(stored, K_OK);
    auto read_once = [&path]() {
        sld_part* read = nullptr;
        int32_t version = -1;
        EXPECT_EQ(retr_model(path.c_str(), MODEL_TYPE_PART, 1, &version, &read, 0), K_NOT_FOUND);
        EXPECT_EQ(read, nullptr);
        free_g_model(read);
    };
    read_once();
    long live = 0;
    {
        qb_test::alloc_window window;
        read_once();
        live = window.live();
    }
    EXPECT_EQ(live, 0);
    EXPECT_EQ(get_cur_part(), p.part);
}

// A file read as one record whose record fails after the part's own record was complete: what
// the end of the part's read makes (units, key table, feature tables) is made only once the read
// succeeded, so nothing is left behind.
TEST(AfterReadDamaged, SingleRecordFileFailingAfterThePartLeavesNothing) {
    sld_part* kept = get_cur_part();
    const ar_replay r = ar_replay_corpus("leak-single-record-after-part");
    EXPECT_NE(r.status, K_OK);
    EXPECT_FALSE(r.model);
    EXPECT_EQ(r.live, 0);
    EXPECT_EQ(get_cur_part(), kept);
}

// ---- Features ----------------------------------------------------------------------------------

namespace {

// A feature of `type` and `form` on the part, with misc choice 18 when asked.
td_feature_record* ar_feature(sld_part* part, int32_t type, int32_t form, bool choice_18) {
    td_feature_record* f = create_feature(part, 0);
    EXPECT_NE(f, nullptr);
    if (f == nullptr)
        return nullptr;
    f->feat_type_ptr->type = type;
    f->feat_type_ptr->form = form;
    EXPECT_NE(f->feat_type_ptr->param_choice_ptr, nullptr);
    if (choice_18)
        f->feat_type_ptr->param_choice_ptr->misc_choice[0] |= 1 << 18;
    return f;
}

td_feature_record* ar_nth(sld_part* part, int n) {
    td_feature_record* f = part->first_feat_ptr;
    for (int i = 0; i < n && f != nullptr; ++i)
        f = f->next_feat_ptr;
    return f;
}

} // namespace

// A surface copy that reuses its source's ids (type 942, form bit 4096, choice 18) comes back
// marked with attribute 45; without the choice, or without the form bit, it does not.
TEST(AfterReadFeatures, SurfaceCopyReusingIdsIsMarked) {
    ar_part p;
    ar_feature(p.part, 942, 4096, true);
    ar_feature(p.part, 942, 4096, false);
    ar_feature(p.part, 942, 0, true);
    ar_feature(p.part, 917, 4096, true);
    sld_part* read = ar_round_trip(p.part, "ar_srfcpy.prt");
    ASSERT_NE(read, nullptr);
    const bool want[] = {true, false, false, false};
    for (int i = 0; i < 4; ++i) {
        td_feature_record* f = ar_nth(read, i);
        ASSERT_NE(f, nullptr) << i;
        EXPECT_EQ(feat_attr_is_set(f, 45) != 0, want[i]) << i;
    }
    ar_release(read, p.part);
}

// A feature of block type 1061 whose history names a key of sub-table 2 at index 9: the part read
// has that sub-table grown to hold it.
TEST(AfterReadFeatures, BlockType1061GrowsItsKeySubTable) {
    ar_part p;
    td_feature_record* f = ar_feature(p.part, 1061, 0, false);
    ASSERT_NE(f, nullptr);
    const srf_id_entry entry{dbkey_make_subtable_key(2, 9), 2017, 0, 0};
    const srf_id_entry* entries[] = {&entry};
    ASSERT_EQ(fidtab_field_append(f->idtab_ptr, FIDTAB_SURF, 1, entries), K_OK);
    ASSERT_LT(dbkey_count_in(p.part, 2), 10);
    sld_part* read = ar_round_trip(p.part, "ar_1061.prt");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(dbkey_count_in(read, 2), 10);
    ar_release(read, p.part);
}

// A section name stored as the default "no_name" leaves the feature read without a name of its
// own; another name is kept.
TEST(AfterReadFeatures, DefaultSectionNameLeavesNoNameOfItsOwn) {
    ar_part p;
    td_feature_record* named = ar_feature(p.part, 917, 0, false);
    td_feature_record* plain = ar_feature(p.part, 917, 0, false);
    ASSERT_EQ(feat_set_sectname(named, u"SLOT"), K_OK);
    // Stored as it stands, past the setter that would not keep it.
    plain->sect_name = static_cast<char16_t*>(getmem(sizeof u"no_name"));
    std::memcpy(plain->sect_name, u"no_name", sizeof u"no_name");
    sld_part* read = ar_round_trip(p.part, "ar_sectname.prt");
    ASSERT_NE(read, nullptr);
    ASSERT_NE(ar_nth(read, 0), nullptr);
    ASSERT_NE(ar_nth(read, 1), nullptr);
    ASSERT_NE(ar_nth(read, 0)->sect_name, nullptr);
    EXPECT_EQ(std::u16string(ar_nth(read, 0)->sect_name), u"SLOT");
    EXPECT_EQ(ar_nth(read, 1)->sect_name, nullptr);
    EXPECT_EQ(std::u16string(feat_get_sectname(ar_nth(read, 1))), u"no_name");
    ar_release(read, p.part);
}
