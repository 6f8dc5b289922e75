// A part stored into a model file and read back is the part it was, field by field; bad files
// give a status and leave nothing of a half-read part behind.
#include <store/model_file.h>

#include "model_compare.h"
#include "model_file_fixture.h"

#include <kernel/status.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_create.h>
#include <store/feat_list.h>
#include <store/fid_tab.h>
#include <store/fidtab_field.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/idhist.h>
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
#include <qb/report.h>
#include <qb/text.h>
#include <qb/ugc_io.h>
#include <qb/xar.h>
#include <sectools/ent_schema.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new store_test::ModelFileEnvironment);

using store_test::expect_same_part;

// A part with features of several kinds, histories, fix bits, attributes and layers; current.
struct rt_part {
    sld_part* kept = get_cur_part();
    sld_part* part = alloc_part_model();
    rt_part() {
        set_cur_part(part);
        part->rel_part_eps = 0.0025;
        part->max_part_size = 123.5;
        part->outline[0][0] = -1.5;
        part->outline[1][2] = 42.25;
        part->first_ent_id = 17;
        const int32_t types[] = {917, 921, 1051};
        const int32_t forms[] = {0, 0x40, 4096};
        for (int k = 0; k < 3; ++k) {
            td_feature_record* f = create_feature(part, 0);
            EXPECT_NE(f, nullptr);
            f->feat_type_ptr->type = types[k];
            f->feat_type_ptr->form = forms[k];
            f->revnum = 10 + k;
            f->first_geom_id = 100 * (k + 1);
            set_feat_attr(f, 3 + k);
            set_feat_attr(f, 150); // beyond the four words of files up to 1161
            const char16_t* names[] = {u"BASE", u"CUT_1", u"SLOT"};
            feat_set_sectname(f, names[k]);
            const srf_id_entry s1{1000 + k, 210, 1, 2};
            const srf_id_entry s2{1010 + k, 2017, 3, 0};
            const srf_id_entry* srf[] = {&s1, &s2};
            EXPECT_EQ(fidtab_field_append(f->idtab_ptr, FIDTAB_SURF, 2, srf), K_OK);
            const misc_id_entry m1{2000 + k, 501, 7, 8, 500};
            const misc_id_entry* misc[] = {&m1};
            EXPECT_EQ(fidtab_field_append(f->idtab_ptr, FIDTAB_MISC, 1, misc), K_OK);
            fidtab_fix_bit_set(f->idtab_ptr, 181 + k, 1);
        }
        put_part_attr(part, 5);
        put_part_attr(part, 70);
    }
    ~rt_part() {
        set_cur_part(kept);
        free_g_model(part);
    }
};

std::vector<char> rt_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void rt_write_bytes(const std::string& path, const std::vector<char>& bytes, size_t n) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(n));
}

// Nothing of a part read from `path` is left in the session's lists.
bool rt_name_listed(const std::u16string& path) {
    for (int32_t t : {MODEL_TYPE_ASSEMBLY, MODEL_TYPE_PART})
        if (model_by_path(name_list_of_model_type(t), path.c_str()) != nullptr)
            return true;
    return false;
}

// Removes the name list item of a part read, before the part goes.
} // namespace

TEST(ModelRoundTrip, PartWithFeaturesHistoriesAndLayersComesBackFieldByField) {
    rt_part p;
    const std::u16string path = store_test::model_tmp_path("rt_features.prt");
    ASSERT_EQ(ugc_store_g_model(p.part, path.c_str(), 0), K_OK);
    int32_t version = -1;
    sld_part* read = nullptr;
    ASSERT_EQ(retr_model(path.c_str(), MODEL_TYPE_PART, 1, &version, &read, 0), K_OK);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(version, get_save_ver());
    EXPECT_NE(read, p.part);
    expect_same_part(p.part, read);
    // The caller's current part is the one it had; the part read is listed under its name.
    EXPECT_EQ(get_cur_part(), read);
    EXPECT_TRUE(rt_name_listed(path));
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

TEST(ModelRoundTrip, SingleRecordFileComesBackFieldByField) {
    rt_part p;
    const std::u16string path = store_test::model_tmp_path("rt_single.prt");
    // An output of a file version before tagged sections holds the part as one record.
    ugc_file* out = ugc_open_output(path.c_str(), UGC_KIND_PART, 900);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(should_use_solid_tags(out), 0);
    tal_setup_solid_retr_info_if_empty(out);
    sld_part* holder = p.part;
    ASSERT_EQ(ugc_writestruct(out, &part_dd_solid()->entry, &holder), UGC_OK);
    ASSERT_GE(ugc_close_output(out), 0);
    sld_part* read = nullptr;
    int32_t version = -1;
    ASSERT_EQ(retr_model(path.c_str(), MODEL_TYPE_PART, 1, &version, &read, 0), K_OK);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(version, 900);
    expect_same_part(p.part, read, version);
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

TEST(ModelRoundTrip, AssemblyComesBackAsAnAssembly) {
    rt_part p;
    p.part->type = MODEL_TYPE_ASSEMBLY;
    const std::u16string path = store_test::model_tmp_path("rt_assembly.asm");
    ASSERT_EQ(ugc_store_g_model(p.part, path.c_str(), 0), K_OK);
    EXPECT_EQ(model_file_inst_type(path.c_str()), UGC_KIND_ASSEMBLY);
    sld_part* read = nullptr;
    int32_t version = -1;
    ASSERT_EQ(retr_model(path.c_str(), MODEL_TYPE_ASSEMBLY, 1, &version, &read, 0), K_OK);
    ASSERT_NE(read, nullptr);
    expect_same_part(p.part, read);
    EXPECT_EQ(get_cur_solid_part(), read);
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

TEST(ModelStore, InstanceTypeOfAPartIsPartAtEveryVersionAndOfAnAssemblyFrom1350) {
    struct row {
        int32_t model_type, save_option, inst;
    } rows[] = {{MODEL_TYPE_PART, 0, UGC_KIND_PART},
                {MODEL_TYPE_PART, 3, UGC_KIND_PART},
                {MODEL_TYPE_ASSEMBLY, 2, UGC_KIND_PART},     // 1300
                {MODEL_TYPE_ASSEMBLY, 3, UGC_KIND_ASSEMBLY}, // 1350
                {MODEL_TYPE_ASSEMBLY, 0, UGC_KIND_ASSEMBLY}};
    for (const row& r : rows) {
        rt_part p;
        p.part->type = r.model_type;
        const std::u16string path = store_test::model_tmp_path("rt_inst.mdl");
        ASSERT_EQ(ugc_store_g_model(p.part, path.c_str(), r.save_option), K_OK);
        EXPECT_EQ(model_file_inst_type(path.c_str()), r.inst)
            << r.model_type << " option " << r.save_option;
    }
}

TEST(ModelStore, OutputThatCannotBeOpenedAnswers9AndKeepsTheLanguage) {
    rt_part p;
    set_lang_env(3);
    const int32_t before = get_lang_env();
    EXPECT_EQ(ugc_store_g_model(p.part, u"/nonexistent-folder/x/y.prt", 2), K_NO_OUTPUT);
    EXPECT_EQ(get_lang_env(), before);
    set_lang_env(-1);
    EXPECT_EQ(ugc_store_g_model(nullptr, u"/tmp/x.prt", 0), K_INVALID_INPUT);
    EXPECT_EQ(ugc_store_g_model_char(p.part, nullptr, 0), K_INVALID_INPUT);
}

TEST(ModelStore, Version1161WritesEightSections) {
    rt_part p;
    const std::u16string path = store_test::model_tmp_path("rt_1161.prt");
    ugc_file* out = ugc_open_output(path.c_str(), UGC_KIND_PART, 1161);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(should_use_solid_tags(out), 1);
    tal_setup_solid_retr_info_if_empty(out);
    ASSERT_EQ(write_solid_sections(out, p.part), K_OK);
    ASSERT_GE(ugc_close_output(out), 0);
    ugc_file* in = ugc_open_input(path.c_str(), UGC_KIND_ANY);
    ASSERT_NE(in, nullptr);
    for (const char16_t* tag : {u"BasicData", u"BasicText", u"GeomDepen", u"VisibGeom",
                                u"ActEntity", u"AllFeatur", u"FullMData", u"NovisGeom"})
        EXPECT_EQ(is_ugc_tag_in_file(in, tag), 1);
    for (const char16_t* tag : {u"NeuPrtSld", u"NeuAsmSld", u"LargeText"})
        EXPECT_EQ(is_ugc_tag_in_file(in, tag), 0);
    ugc_close_input(in);
    // Without the optional sections the file reads.
    sld_part* read = nullptr;
    int32_t version = -1;
    ASSERT_EQ(retr_model(path.c_str(), MODEL_TYPE_PART, 1, &version, &read, 0), K_OK);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(version, 1161);
    expect_same_part(p.part, read, version);
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

TEST(ModelRetrieve, BasicFilterReadsOnlyTheBasicData) {
    rt_part p;
    unit_rec* seconds = find_model_unit_rec(p.part, UNIT_KIND_TIME);
    ASSERT_NE(seconds, nullptr);
    build_time_unit_rec(seconds, UNIT_SECS);
    const std::u16string path = store_test::model_tmp_path("rt_basic.prt");
    ASSERT_EQ(ugc_store_g_model(p.part, path.c_str(), 0), K_OK);
    sld_part* read = nullptr;
    int32_t version = -1;
    ASSERT_EQ(retr_model(path.c_str(), MODEL_TYPE_PART, 1, &version, &read, RETR_FILTER_BASIC),
              K_OK);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->rel_part_eps, p.part->rel_part_eps);
    EXPECT_EQ(read->outline[1][2], 42.25);
    EXPECT_EQ(read->max_part_size, 123.5);
    // Nothing of the other views: the units are the defaults of a part read without any (hours,
    // where the part written counted in seconds).
    EXPECT_EQ(read->first_feat_ptr, nullptr);
    const unit_rec* time = find_model_unit_rec(read, UNIT_KIND_TIME);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->type, UNIT_HOURS);
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

TEST(ModelRetrieve, UnknownTypeReadsAPartFile) {
    rt_part p;
    const std::string narrow = store_test::model_tmp_narrow("rt_unknown.prt");
    const std::u16string path = store_test::model_tmp_path("rt_unknown.prt");
    ASSERT_EQ(ugc_store_g_model_char(p.part, narrow.c_str(), 0), K_OK);
    sld_part* read = nullptr;
    int32_t version = -1;
    ASSERT_EQ(retr_model_char(narrow.c_str(), -1, 5, &version, &read), K_OK);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->type, MODEL_TYPE_PART);
    expect_same_part(p.part, read);
    store_test::release_read_model(read);
    set_cur_part(p.part);
    // A null model out: the read runs all the same.
    EXPECT_EQ(retr_model_char(narrow.c_str(), MODEL_TYPE_PART, 1, &version, nullptr), K_OK);
    sld_part* again = model_by_path(name_list_of_model_type(MODEL_TYPE_PART), path.c_str());
    ASSERT_NE(again, nullptr);
    store_test::release_read_model(again);
    set_cur_part(p.part);
}

TEST(ModelRetrieve, MissingFileAnswers4AfterBothAttempts) {
    sld_part* kept = get_cur_part();
    sld_part* read = reinterpret_cast<sld_part*>(&read);
    int32_t version = -1;
    EXPECT_EQ(retr_model_char("/nonexistent-folder/none.prt", -1, 1, &version, &read), K_NOT_FOUND);
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(retr_model_char(nullptr, 2, 1, &version, &read), K_NOT_FOUND);
    EXPECT_EQ(retr_model(u"", 2, 1, &version, &read, 0), K_NOT_FOUND);
    std::string longer(400, 'a');
    EXPECT_EQ(retr_model_char(longer.c_str(), 2, 1, &version, &read), K_NOT_FOUND);
    EXPECT_EQ(get_cur_part(), kept);
    EXPECT_EQ(model_file_inst_type(u"/nonexistent-folder/none.prt"), -1);
    EXPECT_EQ(model_file_inst_type(nullptr), -1);
}

TEST(ModelRetrieve, DamagedFilesGiveAStatusAndLeaveNothingBehind) {
    rt_part p;
    const std::u16string good = store_test::model_tmp_path("rt_good.prt");
    ASSERT_EQ(ugc_store_g_model(p.part, good.c_str(), 0), K_OK);
    const std::vector<char> bytes = rt_bytes(store_test::model_tmp_narrow("rt_good.prt"));
    ASSERT_GT(bytes.size(), 64u);
    const std::string bad = store_test::model_tmp_narrow("rt_bad.prt");
    const std::u16string bad_w = store_test::model_tmp_path("rt_bad.prt");
    std::vector<std::vector<char>> cases;
    // Truncated at a spread of places, a wrong banner, a flipped byte in the middle.
    for (size_t cut : {size_t{0}, size_t{10}, bytes.size() / 3, bytes.size() / 2, bytes.size() - 5})
        cases.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    std::vector<char> banner = bytes;
    banner[0] = static_cast<char>(banner[0] ^ 0x20);
    cases.push_back(banner);
    std::vector<char> flipped = bytes;
    flipped[bytes.size() * 2 / 3] = static_cast<char>(flipped[bytes.size() * 2 / 3] ^ 0x5a);
    cases.push_back(flipped);
    for (size_t i = 0; i < cases.size(); ++i) {
        rt_write_bytes(bad, cases[i], cases[i].size());
        sld_part* read = nullptr;
        int32_t version = -1;
        const int status = retr_model(bad_w.c_str(), MODEL_TYPE_PART, 1, &version, &read, 0);
        EXPECT_NE(status, K_OK) << "case " << i;
        EXPECT_EQ(read, nullptr) << "case " << i;
        EXPECT_FALSE(rt_name_listed(bad_w)) << "case " << i;
        EXPECT_EQ(get_cur_part(), p.part) << "case " << i;
    }
}

TEST(ModelRetrieve, FileReadBeforeAnyWriteOfTheProcessFollowsTheFeatureChain) {
    // Under CTest each test runs in a process of its own: nothing was written before this read.
    for (const char* leaf : {"/seed_single_record", "/seed_features_sections"}) {
        char16_t path[MODEL_PATH_LEN] = {};
        strtows((std::string(RETRIEVE_CORPUS) + leaf).c_str(), path, MODEL_PATH_LEN);
        sld_part* read = nullptr;
        int32_t version = -1;
        ASSERT_EQ(retr_model(path, MODEL_TYPE_PART, 1, &version, &read, 0), K_OK) << leaf;
        ASSERT_NE(read, nullptr);
        int32_t features = 0;
        for (td_feature_record* f = read->first_feat_ptr; f != nullptr; f = f->next_feat_ptr)
            ++features;
        EXPECT_EQ(features, 3) << leaf;
        ASSERT_NE(read->last_feat_ptr, nullptr);
        EXPECT_EQ(read->last_feat_ptr->next_feat_ptr, nullptr);
        store_test::release_read_model(read);
    }
}

TEST(ModelRetrieve, FileWithoutBasicDataEndsWith4AndLeavesNothing) {
    rt_part p;
    const std::u16string path = store_test::model_tmp_path("rt_nobasic.prt");
    ugc_file* out = ugc_open_output(path.c_str(), UGC_KIND_PART, get_save_ver());
    ASSERT_NE(out, nullptr);
    tal_setup_solid_retr_info_if_empty(out);
    ugc_top_entry* solid = part_dd_solid();
    // Every section but the first.
    prewrite_sld_prt(p.part, nullptr, out);
    for (int32_t r = 1; r < solid->row_count; ++r)
        if (solid->rows[r].view != nullptr)
            ASSERT_EQ(ugc_insert_tagstruct(out, solid->rows[r].tag, solid->rows[r].view, p.part),
                      UGC_OK);
    solid_after_write(p.part, nullptr, out);
    ASSERT_GE(ugc_close_output(out), 0);
    sld_part* read = nullptr;
    int32_t version = -1;
    EXPECT_EQ(retr_model(path.c_str(), MODEL_TYPE_PART, 1, &version, &read, 0), K_NOT_FOUND);
    EXPECT_EQ(read, nullptr);
    EXPECT_FALSE(rt_name_listed(path));
    EXPECT_EQ(get_cur_part(), p.part);
    // The part written is whole after the write.
    EXPECT_NE(p.part->first_feat_ptr, nullptr);
}

// A feature's own data record is chosen by its kind word and comes back as the same alternative
// with its fields.
TEST(ModelRoundTrip, FeatureWithComponentDataKeepsItsData) {
    rt_part p;
    td_feature_record* f = p.part->first_feat_ptr;
    ASSERT_NE(f, nullptr);
    auto* data = static_cast<comp_data*>(getmem(sizeof(comp_data)));
    *data = comp_data{};
    data->type = FEAT_DAT_COMPONENT;
    data->placed_flag = 5;
    data->subst_asm_ref_id = 11;
    data->dep_id = 7;
    data->ref_contr_flags = 3;
    f->dat_ptr = data;
    const std::u16string path = store_test::model_tmp_path("rt_comp_data.prt");
    const int stored = ugc_store_g_model(p.part, path.c_str(), 0);
    int32_t version = -1;
    sld_part* read = nullptr;
    const int retrieved = retr_model(path.c_str(), MODEL_TYPE_PART, 1, &version, &read, 0);
    f->dat_ptr = nullptr;
    relmem(&data);
    ASSERT_EQ(stored, K_OK);
    ASSERT_EQ(retrieved, K_OK);
    ASSERT_NE(read, nullptr);
    td_feature_record* g = read->first_feat_ptr;
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->dat_ptr, nullptr);
    const auto* back = static_cast<const comp_data*>(g->dat_ptr);
    EXPECT_EQ(back->type, FEAT_DAT_COMPONENT);
    EXPECT_EQ(back->placed_flag, 5);
    EXPECT_EQ(back->subst_asm_ref_id, 11);
    EXPECT_EQ(back->dep_id, 7);
    EXPECT_EQ(back->ref_contr_flags, 3);
    EXPECT_EQ(back->model_ptr, nullptr);
    relmem(&g->dat_ptr);
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

// ---- After-reads of the smaller records, through a file ------------------------------------

namespace {

// Writes `part` at `version` as sections and reads it back; the part read, or null.
sld_part* rt_write_read_at(sld_part* part, int32_t version, const char* leaf) {
    const std::u16string path = store_test::model_tmp_path(leaf);
    ugc_file* out = ugc_open_output(path.c_str(), UGC_KIND_PART, version);
    EXPECT_NE(out, nullptr);
    if (out == nullptr)
        return nullptr;
    tal_setup_solid_retr_info_if_empty(out);
    EXPECT_EQ(write_solid_sections(out, part), K_OK);
    EXPECT_GE(ugc_close_output(out), 0);
    sld_part* read = nullptr;
    int32_t got = -1;
    EXPECT_EQ(retr_model(path.c_str(), MODEL_TYPE_PART, 1, &got, &read, 0), K_OK);
    EXPECT_EQ(got, version);
    return read;
}

} // namespace

TEST(ModelRoundTrip, MergedSurfacesOfOneSurfaceComeBackAsOneEntrySpanningAll) {
    rt_part p;
    merged_srf* list = static_cast<merged_srf*>(xar_alloc(0, sizeof(merged_srf), 4));
    const merged_srf entries[] = {{7, 1, {{0.0, 2.0}, {1.0, 3.0}}},
                                  {7, 2, {{-1.0, 1.0}, {2.0, 4.0}}},
                                  {7, 3, {{0.5, 5.0}, {-2.0, 2.5}}}};
    xar_append(&list, 3, entries);
    p.part->merged_srfs = static_cast<merged_srf**>(xar_alloc(0, sizeof(merged_srf*), 2));
    xar_append(&p.part->merged_srfs, 1, &list);
    sld_part* read = rt_write_read_at(p.part, get_save_ver(), "rt_merged.prt");
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->merged_srfs, nullptr);
    ASSERT_EQ(xar_count(&read->merged_srfs), 1);
    merged_srf* got = read->merged_srfs[0];
    ASSERT_EQ(xar_count(&got), 1);
    EXPECT_EQ(got[0].geom_id, 7);
    EXPECT_EQ(got[0].feat_id, 1);
    // Smallest of 0, -1, 0.5; largest of 2, 1, 5; smallest of 1, 2, -2; largest of 3, 4, 2.5.
    EXPECT_EQ(got[0].old_envlp[0][0], -1.0);
    EXPECT_EQ(got[0].old_envlp[0][1], 5.0);
    EXPECT_EQ(got[0].old_envlp[1][0], -2.0);
    EXPECT_EQ(got[0].old_envlp[1][1], 4.0);
    // The part's release does not own the merged lists.
    free_xar_xar(&read->merged_srfs);
    free_xar_xar(&p.part->merged_srfs);
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

TEST(ModelRoundTrip, ChoiceWordsUnknownToTheFilesReleaseComeBackCleared) {
    struct row {
        int32_t version;
        int32_t third, fourth;
    } rows[] = {{1161, 0, 0}, {1300, 33, 0}, {get_save_ver(), 33, 44}};
    for (const row& r : rows) {
        rt_part p;
        for (td_feature_record* f = p.part->first_feat_ptr; f != nullptr; f = f->next_feat_ptr) {
            ASSERT_NE(f->feat_type_ptr->param_choice_ptr, nullptr);
            int32_t* words = f->feat_type_ptr->param_choice_ptr->misc_choice;
            words[0] = 11;
            words[1] = 22;
            words[2] = 33;
            words[3] = 44;
        }
        sld_part* read = rt_write_read_at(p.part, r.version, "rt_choice.prt");
        ASSERT_NE(read, nullptr);
        int32_t seen = 0;
        for (td_feature_record* f = read->first_feat_ptr; f != nullptr; f = f->next_feat_ptr) {
            ASSERT_NE(f->feat_type_ptr->param_choice_ptr, nullptr);
            const int32_t* words = f->feat_type_ptr->param_choice_ptr->misc_choice;
            EXPECT_EQ(words[0], 11) << r.version;
            EXPECT_EQ(words[1], 22) << r.version;
            EXPECT_EQ(words[2], r.third) << r.version;
            EXPECT_EQ(words[3], r.fourth) << r.version;
            ++seen;
        }
        EXPECT_EQ(seen, 3);
        store_test::release_read_model(read);
        set_cur_part(p.part);
    }
}

TEST(ModelRoundTrip, UnitsThePrincipalSystemDoesNotUseAreNotInTheNewDatabase) {
    rt_part p;
    // The part's own unit database, which its release frees, gets two units and a system.
    unit_info* info = p.part->p_unit_info;
    ASSERT_NE(info, nullptr);
    auto* plain = static_cast<Unit_def*>(getmem(sizeof(Unit_def)));
    plain->id = UM_MODEL_ID_BASE;
    std::memcpy(plain->name, u"furlong", sizeof u"furlong");
    plain->quantity = 0;
    plain->scale = 201.168;
    plain->std_factor = {0.0, 0.0};
    auto* known = static_cast<Unit_def*>(getmem(sizeof(Unit_def)));
    known->id = UM_MODEL_ID_BASE + 1;
    std::memcpy(known->name, u"span", sizeof u"span");
    known->quantity = 0;
    known->scale = 0.2286;
    known->std_factor = {9.0, 0.0};
    if (info->units == nullptr)
        info->units = static_cast<Unit_def**>(xar_alloc(0, sizeof(Unit_def*), 2));
    xar_append(&info->units, 1, &plain);
    xar_append(&info->units, 1, &known);
    auto* sys = static_cast<Sys_unit_def*>(getmem(sizeof(Sys_unit_def)));
    sys->id = UM_MODEL_ID_BASE + 2;
    sys->kind = UM_OBJ_SYSTEM;
    std::memcpy(sys->name, u"mine", sizeof u"mine");
    sys->factor_cache = static_cast<um_pair*>(getmem(sizeof(um_pair) * UM_QUANTITY_COUNT));
    sys->factor_cache[0] = {25.4, 0.0}; // computed
    sys->factor_cache[1] = {-1.0, 0.0}; // not computed
    // Pairs 2 and up stay (0, 0), as an older release that knew fewer quantities leaves them.
    if (info->systems == nullptr)
        info->systems = static_cast<Sys_unit_def**>(xar_alloc(0, sizeof(Sys_unit_def*), 2));
    xar_append(&info->systems, 1, &sys);
    sld_part* read = rt_write_read_at(p.part, get_save_ver(), "rt_units.prt");
    ASSERT_NE(read, nullptr);
    // The database read makes the part's unit records and goes; the part's new database is
    // built from the records, so units and systems the principal system does not use are not
    // in it.
    unit_info* got = read->p_unit_info;
    ASSERT_NE(got, nullptr);
    EXPECT_NE(got, info);
    const Sys_unit_def* principal = um_find_sys_unit(got, got->principal_name, nullptr);
    ASSERT_NE(principal, nullptr);
    EXPECT_EQ(std::u16string(principal->unit_names[UM_LENGTH]), u"in");
    EXPECT_EQ(um_find_basic_unit(got, u"furlong"), nullptr);
    EXPECT_EQ(um_find_basic_unit(got, u"span"), nullptr);
    EXPECT_EQ(um_find_sys_unit(got, u"mine", nullptr), nullptr);
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

TEST(ModelRoundTrip, ReferenceRevisionsAndSurfacePairsComeBackAndGoWithTheirFeature) {
    rt_part p;
    td_feature_record* f = p.part->first_feat_ptr;
    ASSERT_NE(f, nullptr);
    f->rev_rec = static_cast<feat_rev_rec*>(getmem(sizeof(feat_rev_rec)));
    f->rev_rec->num_plins = 2;
    f->rev_rec->largest_prev_rev = 12;
    auto* ref = static_cast<feat_ref_revnum*>(getmem(sizeof(feat_ref_revnum)));
    *ref = {1, 2, 30, 40, 5, 0, nullptr};
    ref->memb_tab_revnums = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 2));
    const int32_t membs[] = {7, 8};
    xar_append(&ref->memb_tab_revnums, 2, membs);
    f->rev_rec->revnums = static_cast<feat_ref_revnum**>(xar_alloc(0, sizeof(void*), 2));
    xar_append(&f->rev_rec->revnums, 1, &ref);
    f->intrs_pairs_ptr = static_cast<intrs_pairs*>(getmem(sizeof(intrs_pairs)));
    f->intrs_pairs_ptr->srf_ids1 = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 2));
    f->intrs_pairs_ptr->srf_ids2 = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 2));
    const int32_t ids1[] = {101, 102}, ids2[] = {201, 202};
    xar_append(&f->intrs_pairs_ptr->srf_ids1, 2, ids1);
    xar_append(&f->intrs_pairs_ptr->srf_ids2, 2, ids2);
    sld_part* read = rt_write_read_at(p.part, get_save_ver(), "rt_revs.prt");
    ASSERT_NE(read, nullptr);
    const td_feature_record* g = read->first_feat_ptr;
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->rev_rec, nullptr);
    EXPECT_EQ(g->rev_rec->num_plins, 2);
    EXPECT_EQ(g->rev_rec->largest_prev_rev, 12);
    ASSERT_EQ(xar_count(&g->rev_rec->revnums), 1);
    const feat_ref_revnum* got = g->rev_rec->revnums[0];
    EXPECT_EQ(got->ref_id, 30);
    EXPECT_EQ(got->owner_id, 40);
    ASSERT_EQ(xar_count(&got->memb_tab_revnums), 2);
    EXPECT_EQ(got->memb_tab_revnums[1], 8);
    ASSERT_NE(g->intrs_pairs_ptr, nullptr);
    ASSERT_EQ(xar_count(&g->intrs_pairs_ptr->srf_ids2), 2);
    EXPECT_EQ(g->intrs_pairs_ptr->srf_ids1[0], 101);
    EXPECT_EQ(g->intrs_pairs_ptr->srf_ids2[1], 202);
    // Both parts' releases free these records: the leak check of the run sees nothing left.
    store_test::release_read_model(read);
    set_cur_part(p.part);
}
