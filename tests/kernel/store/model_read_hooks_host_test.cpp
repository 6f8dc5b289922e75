// The host's steps at the end of a part's read: the tolerances and auxiliary sections of the part
// read, the fitting of its datum axes (which must leave the part's box, current part and accuracy
// rule as they were) and the update of old miscellaneous id tables. The host binds before the
// kernel first asks.
#include <store/model_file.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/text.h>
#include <qb/ugc_io.h>
#include <sectools/ent_schema.h>
#include <store/feat_create.h>
#include <store/name_list.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_schema.h>
#include <store/sret_info.h>
#include <units/unit_db.h>
#include <xml/pobj.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct host_calls {
    std::vector<std::pair<void*, int32_t>> gtol; // (first member, version)
    std::vector<sld_part*> gtol_parts;
    std::vector<std::pair<sld_part*, int32_t>> aux;
    std::vector<sld_part*> axis_parts, trim_parts;
    std::vector<int32_t> axis_flags, trim_flags;
    std::vector<const double*> axis_boxes;
    std::vector<sld_part*> current_at_axis;
    std::vector<int> rule_at_axis;
    std::vector<fid_tab*> misc_tables;
};
host_calls g_calls;

int host_gtol(void* member, sld_part* part, int32_t version) {
    g_calls.gtol.emplace_back(member, version);
    g_calls.gtol_parts.push_back(part);
    return 0;
}
int host_aux(sld_part* part, int32_t version) {
    g_calls.aux.emplace_back(part, version);
    return 5; // not the read's concern
}
// Moves the box and the current part and turns the rule on, as a careless host might.
int host_axis(sld_part* part, int32_t flag, double* box) {
    g_calls.axis_parts.push_back(part);
    g_calls.axis_flags.push_back(flag);
    g_calls.axis_boxes.push_back(box);
    g_calls.current_at_axis.push_back(get_cur_part());
    const int rule = swap_accuracy_use_outline(1);
    g_calls.rule_at_axis.push_back(rule);
    box[0] = -1000.0;
    box[5] = 1000.0;
    return 0;
}
int host_trim(sld_part* part, int32_t flag) {
    g_calls.trim_parts.push_back(part);
    g_calls.trim_flags.push_back(flag);
    set_cur_part(nullptr);
    return 0;
}
int host_misc(fid_tab* table) {
    g_calls.misc_tables.push_back(table);
    return 0;
}

class ReadHooksEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        tal_bind("post_read_gtol_bind", reinterpret_cast<tal_func>(&host_gtol));
        tal_bind("postread_aux_sections_bind", reinterpret_cast<tal_func>(&host_aux));
        tal_bind("axis_update", reinterpret_cast<tal_func>(&host_axis));
        tal_bind("trim_axis_lines", reinterpret_cast<tal_func>(&host_trim));
        tal_bind("upd_misc_id_tab", reinterpret_cast<tal_func>(&host_misc));
        ASSERT_EQ(um_initiate_std(0), K_OK);
        bind_name_list_funcs();
        part_dd_set_entity_records(sec_dd_entity_list(), sec_dd_entity_ptr());
        setup_model_schema();
        ASSERT_EQ(register_geom_sret_info(), K_OK);
    }
};
const ::testing::Environment* const g_hooks_env =
    ::testing::AddGlobalTestEnvironment(new ReadHooksEnvironment);

std::u16string rh_path(const char* leaf) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string p = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + leaf;
    char16_t wide[MODEL_PATH_LEN] = {};
    strtows(p.c_str(), wide, MODEL_PATH_LEN);
    return wide;
}

// A part of three features, with a box of its own, written at `version` and read back; the part
// read, with its name list item taken out.
sld_part* rh_write_read(int32_t version, const char* leaf, sld_part** written) {
    sld_part* part = alloc_part_model();
    set_cur_part(part);
    part->outline[0][0] = -2.0;
    part->outline[1][2] = 3.5;
    for (int k = 0; k < 3; ++k)
        EXPECT_NE(create_feature(part, 0), nullptr);
    const std::u16string path = rh_path(leaf);
    ugc_file* out = ugc_open_output(path.c_str(), UGC_KIND_PART, version);
    EXPECT_NE(out, nullptr);
    if (out == nullptr)
        return nullptr;
    tal_setup_solid_retr_info_if_empty(out);
    EXPECT_EQ(write_solid_sections(out, part), K_OK);
    EXPECT_GE(ugc_close_output(out), 0);
    g_calls = {};
    sld_part* read = nullptr;
    int32_t got = -1;
    EXPECT_EQ(retr_model(path.c_str(), MODEL_TYPE_PART, 1, &got, &read, 0), K_OK);
    EXPECT_EQ(got, version);
    if (read != nullptr) {
        const int32_t list = name_list_of_model_type(read->type);
        if (read->id >= 0 && get_name_list_item_model(list, read->id) == read)
            remove_name_list_item(list, read->id);
    }
    *written = part;
    return read;
}

void rh_release(sld_part* read, sld_part* written) {
    if (get_cur_solid_part() == read)
        set_cur_solid_part(nullptr);
    set_cur_part(nullptr);
    free_g_model(read);
    free_g_model(written);
}

} // namespace

TEST(ReadHooks, EndOfReadHandsThePartReadToTheHost) {
    const int32_t version = get_save_ver();
    sld_part* written = nullptr;
    const int rule = swap_accuracy_use_outline(0);
    sld_part* read = rh_write_read(version, "rh_end.prt", &written);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(g_calls.gtol.size(), 1u);
    EXPECT_EQ(g_calls.gtol[0].first, nullptr); // the part keeps no member list
    EXPECT_EQ(g_calls.gtol[0].second, version);
    EXPECT_EQ(g_calls.gtol_parts[0], read);
    ASSERT_EQ(g_calls.aux.size(), 1u);
    EXPECT_EQ(g_calls.aux[0].first, read);
    EXPECT_EQ(g_calls.aux[0].second, version);
    ASSERT_EQ(g_calls.axis_parts.size(), 1u);
    EXPECT_EQ(g_calls.axis_parts[0], read);
    EXPECT_EQ(g_calls.axis_flags[0], 0);
    EXPECT_EQ(g_calls.axis_boxes[0], &read->outline[0][0]);
    // The part is current and the outline rule off while the axes are fitted.
    EXPECT_EQ(g_calls.current_at_axis[0], read);
    EXPECT_EQ(g_calls.rule_at_axis[0], 0);
    ASSERT_EQ(g_calls.trim_parts.size(), 1u);
    EXPECT_EQ(g_calls.trim_parts[0], read);
    EXPECT_EQ(g_calls.trim_flags[0], 0);
    // What the fitting changed is undone: the box as stored, the rule as it was.
    EXPECT_EQ(read->outline[0][0], -2.0);
    EXPECT_EQ(read->outline[1][2], 3.5);
    EXPECT_EQ(swap_accuracy_use_outline(rule), 0);
    // A file of this release has its miscellaneous ids as they are.
    EXPECT_TRUE(g_calls.misc_tables.empty());
    rh_release(read, written);
}

// Files before release 559 let the host update each feature's miscellaneous id table; from 559
// they do not.
TEST(ReadHooks, MiscIdTablesOfOldFilesGoToTheHost) {
    for (const int32_t version : {558, 559}) {
        sld_part* written = nullptr;
        sld_part* read = rh_write_read(version, "rh_misc.prt", &written);
        ASSERT_NE(read, nullptr) << version;
        std::vector<fid_tab*> tables;
        for (td_feature_record* f = read->first_feat_ptr; f != nullptr; f = f->next_feat_ptr)
            tables.push_back(f->idtab_ptr);
        ASSERT_EQ(tables.size(), 3u);
        if (version == 558)
            EXPECT_EQ(g_calls.misc_tables, tables);
        else
            EXPECT_TRUE(g_calls.misc_tables.empty());
        rh_release(read, written);
    }
}
