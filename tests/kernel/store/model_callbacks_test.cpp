// The callbacks that the part, feature and id-table records run while a model file is written or
// read, called directly on records built in memory: the version fix-ups of a feature read, the
// duplicate id, the merged-surface lists, the choice words, the edge ids of older files, the
// read start of a part, the state of a part without features and the edges written as active.
#include <store/model_file.h>

#include <geometry/geom_kinds.h>
#include <kernel/status.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_create.h>
#include <store/fid_tab.h>
#include <store/geom_records.h>
#include <store/name_list.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_schema.h>
#include <store/part_subrecords.h>
#include <store/sret_info.h>
#include <units/unit_db.h>
#include <xml/pobj.h>

#include <qb/har.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/ugc_file.h>
#include <qb/ugc_io.h>
#include <qb/xar.h>
#include <qb_test/stderr_capture.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An input (or output) file of `version` whose retrieval state carries the kernel's record.
// The unit database every new part gets its defaults from.
class UnitsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(um_initiate_std(0), K_OK); }
};
const ::testing::Environment* const g_units =
    ::testing::AddGlobalTestEnvironment(new UnitsEnvironment);

struct cb_file {
    ugc_file* file = nullptr;
    explicit cb_file(int32_t version, int32_t mode = UGC_FILE_INPUT) {
        EXPECT_EQ(register_geom_sret_info(), K_OK);
        file = ugc_file_create(mode, version, -1, UGC_NO_VALUE);
        EXPECT_EQ(tal_setup_solid_retr_info_if_empty(file), UGC_OK);
    }
    ~cb_file() { ugc_file_dispose(&file); }
};

// The current part being read, with a key table; its features go with it.
struct cb_part {
    sld_part* part = alloc_part_model();
    sld_part* kept = get_cur_part();
    cb_part() { set_cur_part(part); }
    ~cb_part() {
        set_cur_part(kept);
        free_g_model(part);
    }
    // A feature record as the engine leaves it after its fields: id, type block and id table.
    td_feature_record* read_feature(int32_t id, int32_t type, int32_t form = 0) {
        td_feature_record* f = nullptr;
        EXPECT_EQ(init_tal_feat(nullptr, &f, 0, -1, -1, 0), K_OK);
        f->id = id;
        f->feat_type_ptr->type = type;
        f->feat_type_ptr->form = form;
        // Chained so that the part frees it.
        f->next_feat_ptr = part->first_feat_ptr;
        part->first_feat_ptr = f;
        return f;
    }
};

} // namespace

TEST(FeatureAfterRead, BlockTypesOfOldVersionsAreRenamed) {
    struct row {
        int32_t version, before, after;
    } rows[] = {{814, 1051, 1061}, {815, 1051, 1051}, {1, 1051, 1061},   {879, 1069, 1066},
                {886, 1069, 1066}, {878, 1069, 1069}, {887, 1069, 1069}, {814, 1069, 1069}};
    for (const row& r : rows) {
        cb_part p;
        cb_file f(r.version);
        td_feature_record* feat = p.read_feature(40, r.before);
        EXPECT_EQ(feature_after_read(feat, nullptr, f.file), K_OK);
        EXPECT_EQ(feat->feat_type_ptr->type, r.after) << r.version << " " << r.before;
        // The feature is filed under its id and knows the model it was read into.
        EXPECT_EQ(dbkey_get(p.part, 40), feat);
        EXPECT_EQ(feat->model_id, p.part->id);
        EXPECT_EQ(feat->model_keys, p.part->tab_key_struct);
        EXPECT_EQ(geom_sret_get_dup_flag(geom_sret_fp_get_info(f.file)), 0);
    }
}

TEST(FeatureAfterRead, FormOfMinusOneBecomesZeroAndType921GetsItsBit) {
    cb_part p;
    cb_file f(1400);
    td_feature_record* a = p.read_feature(3, 917, -1);
    td_feature_record* b = p.read_feature(4, 921, 0x3);
    td_feature_record* c = p.read_feature(5, 921, 0x41);
    for (td_feature_record* x : {a, b, c})
        ASSERT_EQ(feature_after_read(x, nullptr, f.file), K_OK);
    EXPECT_EQ(a->feat_type_ptr->form, 0);
    EXPECT_EQ(b->feat_type_ptr->form, 64);
    EXPECT_EQ(c->feat_type_ptr->form, 0x41);
}

TEST(FeatureAfterRead, FeatureWithAnIdThePartHoldsIsLeftExactlyAsRead) {
    cb_part p;
    cb_file f(814);
    td_feature_record* first = p.read_feature(12, 917);
    ASSERT_EQ(feature_after_read(first, nullptr, f.file), K_OK);
    td_feature_record* dup = p.read_feature(12, 1051, -1);
    EXPECT_EQ(feature_id_after_read(dup, nullptr, f.file), 1);
    EXPECT_EQ(geom_sret_get_dup_flag(geom_sret_fp_get_info(f.file)), 1);
    EXPECT_EQ(feature_after_read(dup, nullptr, f.file), K_OK);
    EXPECT_EQ(dup->feat_type_ptr->type, 1051);
    EXPECT_EQ(dup->feat_type_ptr->form, -1);
    EXPECT_EQ(dup->model_keys, nullptr);
    EXPECT_EQ(dbkey_get(p.part, 12), first);
    // A later feature with a new id clears the flag again.
    td_feature_record* next = p.read_feature(13, 917);
    EXPECT_EQ(feature_after_read(next, nullptr, f.file), K_OK);
    EXPECT_EQ(geom_sret_get_dup_flag(geom_sret_fp_get_info(f.file)), 0);
    EXPECT_EQ(dbkey_get(p.part, 13), next);
}

// A key holds its record's index in 25 bits: an id of 2^25 or more names nothing a part can
// hold. The read refuses it instead of growing the key table to tens of millions of entries.
TEST(FeatureAfterRead, AnIdBeyondTheKeyRangeFailsTheReadWithoutGrowingTheTable) {
    for (const int32_t id : {int32_t{1} << 25, 0x14000002, 0x3fffffff}) {
        cb_part p;
        cb_file f(1400);
        td_feature_record* good = p.read_feature(7, 917);
        ASSERT_EQ(feature_after_read(good, nullptr, f.file), K_OK);
        const int32_t before = dbkey_count(p.part);
        td_feature_record* far = p.read_feature(id, 917);
        EXPECT_EQ(feature_after_read(far, nullptr, f.file), K_NO_TABLE) << id;
        EXPECT_EQ(dbkey_count(p.part), before) << id;
        EXPECT_EQ(dbkey_get(p.part, 7), good);
    }
    // A high id inside the range is filed, the table grown to hold it.
    cb_part p;
    cb_file f(1400);
    td_feature_record* high = p.read_feature(1 << 20, 917);
    ASSERT_EQ(feature_after_read(high, nullptr, f.file), K_OK);
    EXPECT_EQ(dbkey_count(p.part), (1 << 20) + 1);
    EXPECT_EQ(dbkey_get(p.part, 1 << 20), high);
}

// A file read from bytes is held to the ids its size can stand for: 2^20 for any file, more
// only at 64 per byte. A file of a few hundred bytes cannot file an id of 2^20.
TEST(FeatureAfterRead, ASmallFileCannotFileAnIdBeyondTheFloorOfItsKeys) {
    const std::string path = ::testing::TempDir() + "/key_limit.prt";
    std::u16string wide(path.begin(), path.end());
    ugc_file* out = ugc_open_output(wide.c_str(), UGC_KIND_PART, 1400);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(ugc_close_output(out), UGC_OK);
    ugc_file* in = ugc_open_input_char(path.c_str(), UGC_KIND_ANY);
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(tal_setup_solid_retr_info_if_empty(in), UGC_OK);
    ASSERT_LT(ugc_file_input_size(in), (int64_t{1} << 20) / 64);
    {
        cb_part p;
        td_feature_record* far = p.read_feature(1 << 20, 917);
        EXPECT_EQ(feature_after_read(far, nullptr, in), K_NO_TABLE);
        EXPECT_LT(dbkey_count(p.part), 1 << 20);
        td_feature_record* below = p.read_feature((1 << 20) - 1, 917);
        EXPECT_EQ(feature_after_read(below, nullptr, in), K_OK);
        EXPECT_EQ(dbkey_get(p.part, (1 << 20) - 1), below);
    }
    ugc_close_input(in);
    std::remove(path.c_str());
}

TEST(FeatureAfterRead, AttributeFiftyNineOfOldFilesBecomesSixty) {
    struct row {
        int32_t version;
        bool moved;
    } rows[] = {{949, true}, {950, false}};
    for (const row& r : rows) {
        cb_part p;
        cb_file f(r.version);
        td_feature_record* feat = p.read_feature(7, 917);
        set_feat_attr(feat, 59);
        ASSERT_EQ(feature_after_read(feat, nullptr, f.file), K_OK);
        EXPECT_EQ(feat_attr_is_set(feat, 59) != 0, !r.moved) << r.version;
        EXPECT_EQ(feat_attr_is_set(feat, 60) != 0, r.moved) << r.version;
    }
}

TEST(MergedSrfsAfterRead, EntriesOfOneSurfaceMergeIntoTheFirstWithTheSpanOfAll) {
    merged_srf* list = static_cast<merged_srf*>(xar_alloc(0, sizeof(merged_srf), 4));
    const merged_srf entries[] = {
        {7, 1, {{0.0, 2.0}, {1.0, 3.0}}},
        {8, 1, {{5.0, 6.0}, {5.0, 6.0}}},
        {7, 2, {{-1.0, 1.0}, {2.0, 4.0}}},
        {7, 3, {{0.5, 5.0}, {-2.0, 2.5}}},
    };
    xar_append(&list, 4, entries);
    EXPECT_EQ(merged_srfs_after_read(&list, nullptr, nullptr), K_OK);
    ASSERT_EQ(xar_count(&list), 2);
    EXPECT_EQ(list[0].geom_id, 7);
    EXPECT_EQ(list[0].feat_id, 1);
    // First and third numbers the smallest, second and fourth the largest of the three.
    EXPECT_EQ(list[0].old_envlp[0][0], -1.0);
    EXPECT_EQ(list[0].old_envlp[0][1], 5.0);
    EXPECT_EQ(list[0].old_envlp[1][0], -2.0);
    EXPECT_EQ(list[0].old_envlp[1][1], 4.0);
    EXPECT_EQ(list[1].geom_id, 8);
    EXPECT_EQ(list[1].old_envlp[0][1], 6.0);
    xar_free(&list);
    merged_srf* none = nullptr;
    EXPECT_EQ(merged_srfs_after_read(&none, nullptr, nullptr), K_OK);
    EXPECT_EQ(merged_srfs_after_read(nullptr, nullptr, nullptr), K_OK);
}

TEST(ParamChoiceAfterRead, ChoiceWordsOfOlderFilesAreCleared) {
    struct row {
        int32_t version;
        int32_t third, fourth;
    } rows[] = {{1251, 0, 0}, {1252, 33, 0}, {1359, 33, 0}, {1360, 33, 44}};
    for (const row& r : rows) {
        cb_file f(r.version);
        feat_param_choice c{};
        c.misc_choice[0] = 11;
        c.misc_choice[1] = 22;
        c.misc_choice[2] = 33;
        c.misc_choice[3] = 44;
        ASSERT_EQ(param_choice_after_read(&c, nullptr, f.file), K_OK);
        EXPECT_EQ(c.misc_choice[0], 11) << r.version;
        EXPECT_EQ(c.misc_choice[1], 22) << r.version;
        EXPECT_EQ(c.misc_choice[2], r.third) << r.version;
        EXPECT_EQ(c.misc_choice[3], r.fourth) << r.version;
    }
    EXPECT_EQ(param_choice_after_read(nullptr, nullptr, nullptr), K_INVALID_INPUT);
}

// The edge entries an id table's record entry writes from: the table's own while nothing is
// redirected, else the array at the field's external place.
std::vector<const edg_id_entry*> cb_written_edges(ugc_dd_entry* record, fid_tab* tab) {
    ugc_dd_entry* field = ugc_find_dd_entry(record, "edg_id_tab_ptr");
    EXPECT_NE(field, nullptr);
    void* har = tab->edg_id_tab_ptr;
    if (field != nullptr && (field->kind & UGC_K_EXTERNAL))
        har = *static_cast<void**>(field->ext_addr);
    std::vector<const edg_id_entry*> out;
    for (int32_t i = 0; har != nullptr && i < har_total(har); ++i)
        out.push_back(*static_cast<edg_id_entry**>(har_access(har, i)));
    return out;
}

TEST(FidTabWrite, EdgeIdsOfVersion1349AreMappedForTheWriteAndRestoredAfter) {
    setup_model_schema();
    ugc_dd_entry* record = part_dd_find_record("Fid_tab");
    ASSERT_NE(record, nullptr);
    ugc_dd_entry* field = ugc_find_dd_entry(record, "edg_id_tab_ptr");
    ASSERT_NE(field, nullptr);
    const int32_t field_kind = field->kind;
    void* const field_place = field->ext_addr;
    fid_tab* tab = alloc_fid_tab(nullptr, 1);
    ASSERT_NE(tab, nullptr);
    if (tab->edg_id_tab_ptr == nullptr)
        tab->edg_id_tab_ptr = har_alloc(sizeof(edg_id_entry*), 10);
    const edg_id_entry words[] = {{100, 354, 1, 2, 3, 0},
                                  {101, 355, 9, 8, 7, 0},
                                  {102, 327, 4, 0, 0, 0},
                                  {103, 357, 5, 5, 5, 0},
                                  {104, 500, 6, 6, 6, 0}};
    std::vector<edg_id_entry*> entries;
    for (const edg_id_entry& w : words) {
        auto* e = static_cast<edg_id_entry*>(getmem(sizeof(edg_id_entry)));
        *e = w;
        entries.push_back(e);
        ASSERT_NE(har_append(tab->edg_id_tab_ptr, 1, &e), nullptr);
    }
    // The table in memory is never touched: every written entry is checked against it after each
    // step.
    auto expect_table_unchanged = [&](const char* when) {
        ASSERT_EQ(har_total(tab->edg_id_tab_ptr), 5) << when;
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(*static_cast<edg_id_entry**>(har_access(tab->edg_id_tab_ptr, i)), entries[i]);
            EXPECT_EQ(std::memcmp(entries[i], &words[i], sizeof(edg_id_entry)), 0)
                << when << " entry " << i;
        }
    };
    cb_file out(1349, UGC_FILE_OUTPUT);
    ASSERT_EQ(prewrite_fid_tab(tab, record, out.file), K_OK);
    expect_table_unchanged("during the write of 1349");
    std::vector<const edg_id_entry*> written = cb_written_edges(record, tab);
    ASSERT_EQ(written.size(), 5u);
    for (size_t i = 0; i < written.size(); ++i) {
        ASSERT_NE(written[i], nullptr);
        EXPECT_NE(written[i], entries[i]) << "entry " << i << " is written from the table itself";
        EXPECT_EQ(written[i]->edge_id, words[i].edge_id);
    }
    EXPECT_EQ(written[0]->srch1, 310);
    EXPECT_EQ(written[0]->srch2, 1);
    // 355 to 357 become 327 numbered after the highest 327 entry of the table (4).
    EXPECT_EQ(written[1]->srch1, 327);
    EXPECT_EQ(written[1]->srch2, 5);
    EXPECT_EQ(written[1]->srch3, 0);
    EXPECT_EQ(written[1]->srch4, 0);
    EXPECT_EQ(written[3]->srch1, 327);
    EXPECT_EQ(written[3]->srch2, 6);
    EXPECT_EQ(written[2]->srch1, 327);
    EXPECT_EQ(written[2]->srch2, 4);
    EXPECT_EQ(written[4]->srch1, 500);
    ASSERT_EQ(fid_tab_after_write(tab, record, out.file), K_OK);
    expect_table_unchanged("after the write of 1349");
    EXPECT_EQ(field->kind, field_kind);
    EXPECT_EQ(field->ext_addr, field_place);
    // At 1350 only 355 to 357 are mapped; from 1400 on the table is written as it stands.
    cb_file mid(1350, UGC_FILE_OUTPUT);
    ASSERT_EQ(prewrite_fid_tab(tab, record, mid.file), K_OK);
    written = cb_written_edges(record, tab);
    ASSERT_EQ(written.size(), 5u);
    EXPECT_EQ(written[0]->srch1, 354);
    EXPECT_EQ(written[1]->srch1, 327);
    fid_tab_after_write(tab, record, mid.file);
    expect_table_unchanged("after the write of 1350");
    cb_file now(1400, UGC_FILE_OUTPUT);
    ASSERT_EQ(prewrite_fid_tab(tab, record, now.file), K_OK);
    written = cb_written_edges(record, tab);
    ASSERT_EQ(written.size(), 5u);
    EXPECT_EQ(written[1], entries[1]);
    EXPECT_EQ(written[1]->srch1, 355);
    fid_tab_after_write(tab, record, now.file);
    EXPECT_EQ(field->kind, field_kind);
    free_fid_tab(tab);
}

TEST(SolidReadStart, PartWithoutSolidNameGetsTheUnnamedIdAndBecomesCurrent) {
    cb_file f(1400);
    ASSERT_EQ(geom_sret_fp_set_cur_retr_solid_type(f.file, MODEL_TYPE_PART), K_OK);
    sld_part* kept = get_cur_part();
    sld_part* part = static_cast<sld_part*>(getmem(sizeof(sld_part)));
    part->id = 5;
    ASSERT_EQ(solid_read_start(part, nullptr, f.file), K_OK);
    EXPECT_EQ(part->id, RETR_UNNAMED_PART_ID);
    EXPECT_EQ(part->type, MODEL_TYPE_PART);
    EXPECT_EQ(get_cur_part(), part);
    EXPECT_EQ(get_cur_solid_part(), part);
    EXPECT_NE(part->tab_key_struct, nullptr);
    EXPECT_EQ(geom_sret_fp_get_cur_part(f.file), part);
    EXPECT_EQ(geom_sret_get_cur_asm(geom_sret_fp_get_info(f.file)), part);
    set_cur_part(kept);
    set_cur_solid_part(nullptr);
    free_g_model(part);
}

TEST(SolidReadStart, NamedPartIsEnteredInTheNameListOfItsType) {
    bind_name_list_funcs();
    cb_file f(1400);
    ASSERT_EQ(geom_sret_fp_set_cur_retr_solid_type(f.file, MODEL_TYPE_ASSEMBLY), K_OK);
    ASSERT_EQ(geom_sret_fp_set_cur_retr_solid_name(f.file, u"/tmp/cbtest/gear.asm"), K_OK);
    sld_part* kept = get_cur_part();
    sld_part* part = static_cast<sld_part*>(getmem(sizeof(sld_part)));
    ASSERT_EQ(solid_read_start(part, nullptr, f.file), K_OK);
    const int32_t list = name_list_of_model_type(MODEL_TYPE_ASSEMBLY);
    ASSERT_GE(part->id, 0);
    EXPECT_EQ(part->type, MODEL_TYPE_ASSEMBLY);
    EXPECT_EQ(get_name_list_item_model(list, part->id), part);
    name_list_item* item = get_name_list_item(list, part->id);
    ASSERT_NE(item, nullptr);
    EXPECT_NE(item->flags & NL_FLAG_80, 0);
    EXPECT_EQ(item->flags & NL_FLAG_100, 0);
    EXPECT_EQ(std::u16string(get_name_list_item_name(list, part->id)), u"GEAR");
    remove_name_list_item(list, part->id);
    set_cur_part(kept);
    set_cur_solid_part(nullptr);
    free_g_model(part);
}

TEST(SolidWrite, PartWithoutFeaturesIsWrittenWithState17AndKeepsItsOwn) {
    cb_part p;
    cb_file out(1400, UGC_FILE_OUTPUT);
    p.part->part_state = 3;
    ASSERT_EQ(prewrite_sld_prt(p.part, nullptr, out.file), K_OK);
    EXPECT_EQ(p.part->part_state, STORE_EMPTY_PART_STATE);
    ASSERT_EQ(solid_after_write(p.part, nullptr, out.file), K_OK);
    EXPECT_EQ(p.part->part_state, 3);
    // With a feature the state is written as it is.
    p.read_feature(9, 917);
    ASSERT_EQ(prewrite_sld_prt(p.part, nullptr, out.file), K_OK);
    EXPECT_EQ(p.part->part_state, 3);
    ASSERT_EQ(solid_after_write(p.part, nullptr, out.file), K_OK);
}

TEST(ActiveEdgeToStore, CollectedIdsDecideWhenNoVisibleContourDoes) {
    edge_record edge{};
    edge.crv_id = 21;
    const int32_t ids[] = {3, 21, 40};
    EXPECT_EQ(is_active_edge_to_store(nullptr, &edge, 3, ids), 1);
    EXPECT_EQ(is_active_edge_to_store(nullptr, &edge, 0, ids), 0);
    edge.crv_id = 22;
    EXPECT_EQ(is_active_edge_to_store(nullptr, &edge, 3, ids), 0);
    EXPECT_EQ(is_active_edge_to_store(nullptr, nullptr, 3, ids), 0);
}

TEST(ActiveEdgeToStore, SideThatIsNoSurfaceIsReportedAsCorrupt) {
    edge_record edge{};
    edge.crv_id = 21;
    edge.feat_id = 8;
    edge.crv_pnt_arr = static_cast<double(*)[4]>(xar_alloc(1, sizeof(double[4]), 2));
    // A record whose type word says edge where a surface belongs.
    edge_record other{};
    other.crv_id = 77;
    other.type = 3;
    edge.crv_hdr_geom_ptr[1] = reinterpret_cast<geom_record*>(&other);
    geom_record srf{};
    srf.geom_id = 5;
    srf.geom_type = 34;
    edge.crv_hdr_geom_ptr[0] = &srf;
    const int32_t ids[] = {21};
    int answer = -1;
    const std::string out =
        qb_test::stderr_of([&] { answer = is_active_edge_to_store(nullptr, &edge, 1, ids); });
    EXPECT_NE(out.find("Geom 1 of curve 21 (Feat: 8) is corrupt. (Geom ID: 77, type 6)"),
              std::string::npos)
        << out;
    EXPECT_EQ(answer, 1);
    xar_free(&edge.crv_pnt_arr);
}

TEST(FooterAfterRead, LastFeatureIsTheEndOfTheChainAndTheCursorStartsOver) {
    td_feature_record feats[3]{};
    feats[0].next_feat_ptr = &feats[1];
    feats[1].next_feat_ptr = &feats[2];
    part_footer footer{};
    footer.foot_first_feat_ptr = &feats[0];
    for (int32_t& w : footer.foot_cursor)
        w = 9;
    ASSERT_EQ(footer_after_read(&footer, nullptr, nullptr), K_OK);
    EXPECT_EQ(footer.foot_last_feat_ptr, &feats[2]);
    const int32_t start[FOOTER_CURSOR_WORDS] = {0, 0, -1, 0, 0};
    for (int32_t i = 0; i < FOOTER_CURSOR_WORDS; ++i)
        EXPECT_EQ(footer.foot_cursor[i], start[i]) << i;
    // One feature: it is also the last; none: no last.
    footer.foot_first_feat_ptr = &feats[2];
    ASSERT_EQ(footer_after_read(&footer, nullptr, nullptr), K_OK);
    EXPECT_EQ(footer.foot_last_feat_ptr, &feats[2]);
    footer.foot_first_feat_ptr = nullptr;
    ASSERT_EQ(footer_after_read(&footer, nullptr, nullptr), K_OK);
    EXPECT_EQ(footer.foot_last_feat_ptr, nullptr);
    // A damaged chain that loops has no end, and the walk stops.
    feats[2].next_feat_ptr = &feats[1];
    footer.foot_first_feat_ptr = &feats[0];
    ASSERT_EQ(footer_after_read(&footer, nullptr, nullptr), K_OK);
    EXPECT_EQ(footer.foot_last_feat_ptr, nullptr);
    EXPECT_EQ(footer_after_read(nullptr, nullptr, nullptr), K_INVALID_INPUT);
}

TEST(UnitAfterRead, NullRecordsAnswerInvalidInput) {
    EXPECT_EQ(xp_unit_after_read(nullptr, nullptr, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(custom_sys_unit_after_read(nullptr, nullptr, nullptr), K_INVALID_INPUT);
}

TEST(UnitAfterRead, SystemWithoutFactorsIsLeftWithoutUntilThePartIsRead) {
    // Its block comes with the end of the part's read, which a failed read never reaches.
    Sys_unit_def sys{};
    ASSERT_EQ(custom_sys_unit_after_read(&sys, nullptr, nullptr), K_OK);
    EXPECT_EQ(sys.factor_cache, nullptr);
}
