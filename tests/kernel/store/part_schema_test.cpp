// The model-file schema of the part, feature and id-table records: records found by name with
// their sizes, fields with their places, kinds and defaults, the section table, the per-file
// adjusts and a repeated set-up. Nothing is bound in the registry here: the library's own
// records and routines apply.
#include <store/part.h>
#include <store/part_schema.h>
#include <store/part_subrecords.h>

#include <qb/ugc_dd.h>
#include <qb/ugc_file.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

#define OFF(r, f) static_cast<int32_t>(offsetof(r, f))

class PartSchema : public testing::Test {
protected:
    static void SetUpTestSuite() { setup_model_schema(); }
};

ugc_dd_entry* rec(const char* name) {
    ugc_dd_entry* r = part_dd_find_record(name);
    EXPECT_NE(r, nullptr) << name;
    return r;
}

ugc_dd_entry* field(const char* record, const char* name) {
    ugc_dd_entry* f = ugc_find_dd_entry(rec(record), name);
    EXPECT_NE(f, nullptr) << record << "." << name;
    return f;
}

std::string text(const char* s) {
    return s != nullptr ? s : "<null>";
}

// Everything an entry says about a field, to compare whole schemas.
std::string describe(const ugc_dd_entry& e, int depth = 0) {
    std::string out = text(e.name) + " k" + std::to_string(e.kind) + " d" + text(e.default_text) +
                      " " + std::to_string(e.dim1) + "x" + std::to_string(e.dim2) + " @" +
                      std::to_string(e.mem_offset) + " s" + std::to_string(e.elem_size) + " x" +
                      std::to_string(reinterpret_cast<uintptr_t>(e.ext_addr)) + " c" +
                      text(e.count_field) + "\n";
    if (depth < 3 && (e.kind & UGC_K_CHAINED) == 0)
        for (int32_t i = 0; i < e.member_count; ++i)
            out += describe(e.members[i], depth + 1);
    return out;
}

std::string describe_all() {
    std::string out;
    for (const char* name :
         {"Solid", "Sld_BasicData", "Sld_BasicText", "Sld_GeomDepend", "Sld_VisGeom",
          "Sld_Entities", "Sld_Features", "Sld_FullData", "Sld_NonVisGeom", "Sld_NeutPart",
          "Sld_NeutAssem", "feature_record", "Fid_tab", "unit_def", "unit_ptr"})
        out += describe(*rec(name));
    return out;
}

TEST_F(PartSchema, RecordsAreFoundByNameWithTheirSizesAndFieldCounts) {
    const struct {
        const char* name;
        size_t size;
        int32_t fields;
    } cases[] = {
        {"Solid", sizeof(sld_part), 67},         {"Sld_BasicData", sizeof(sld_part), 24},
        {"Sld_BasicText", sizeof(sld_part), 9},  {"Sld_GeomDepend", sizeof(sld_part), 7},
        {"Sld_VisGeom", sizeof(sld_part), 1},    {"Sld_Entities", sizeof(sld_part), 1},
        {"Sld_Features", sizeof(sld_part), 4},   {"Sld_FullData", sizeof(sld_part), 46},
        {"Sld_NonVisGeom", sizeof(sld_part), 2}, {"Sld_NeutPart", sizeof(sld_part), 1},
        {"Sld_NeutAssem", sizeof(sld_part), 1},  {"feature_record", sizeof(td_feature_record), 43},
        {"Fid_tab", sizeof(fid_tab), 23}};
    for (const auto& c : cases) {
        ugc_dd_entry* r = rec(c.name);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->name, c.name);
        EXPECT_EQ(r->elem_size, static_cast<int32_t>(c.size)) << c.name;
        EXPECT_EQ(r->member_count, c.fields) << c.name;
        EXPECT_EQ(r->kind & UGC_K_PTR, UGC_K_PTR) << c.name;
    }
    EXPECT_EQ(rec("feature_record")->kind, UGC_K_CHAINED | UGC_K_PTR);
    EXPECT_EQ(rec("feature_record")->extra[4], 1);
    EXPECT_EQ(rec("Fid_tab")->kind, 0x2000400);
    EXPECT_EQ(rec("unit_def")->kind, 0);
    EXPECT_EQ(rec("unit_def")->member_count, 3);
    EXPECT_EQ(rec("unit_ptr")->kind, UGC_K_PTR);
    EXPECT_EQ(part_dd_find_record("Geometry"), nullptr);
    EXPECT_EQ(part_dd_find_record(nullptr), nullptr);
}

// Fields in stored order: the ends and a few fixed positions of each record's list.
TEST_F(PartSchema, FieldsAreListedInStoredOrder) {
    const struct {
        const char* record;
        int32_t index;
        const char* name;
    } cases[] = {{"Solid", 0, "tmp_dtm_prt"},        {"Solid", 1, "tab_key_ptr"},
                 {"Solid", 19, "tab_key"},           {"Solid", 28, "rel_part_eps"},
                 {"Solid", 50, "first_feat_ptr"},    {"Solid", 66, "neut_assem"},
                 {"Sld_BasicData", 0, "tab_key"},    {"Sld_BasicData", 23, "sel_outl_info"},
                 {"Sld_FullData", 45, "pmech_data"}, {"feature_record", 0, "id"},
                 {"feature_record", 27, "dat_ptr"},  {"feature_record", 42, "next_feat_ptr"},
                 {"Fid_tab", 0, "srf_id_tab_ptr"},   {"Fid_tab", 12, "par_id_tab"},
                 {"Fid_tab", 22, "comp_hist"}};
    for (const auto& c : cases) {
        ugc_dd_entry* r = rec(c.record);
        ASSERT_LT(c.index, r->member_count);
        EXPECT_STREQ(r->members[c.index].name, c.name) << c.record << "[" << c.index << "]";
    }
    // Every name of a record is listed once.
    for (const char* name : {"Solid", "feature_record", "Fid_tab", "Sld_FullData"}) {
        ugc_dd_entry* r = rec(name);
        for (int32_t i = 0; i < r->member_count; ++i)
            EXPECT_EQ(ugc_find_dd_entry(r, r->members[i].name), &r->members[i])
                << name << "." << r->members[i].name;
    }
}

// The definitions the set-up gives: place equal to offsetof, kind and default text.
TEST_F(PartSchema, SetUpGivesEachFieldItsPlaceKindAndDefault) {
    const struct {
        const char* record;
        const char* name;
        int32_t offset;
        int32_t kind;
        const char* dflt;
    } cases[] = {
        {"Solid", "type", OFF(sld_part, type), UGC_K_INT32, "2"},
        {"Solid", "tab_key", OFF(sld_part, tab_key), UGC_K_INT32, "0"},
        {"Solid", "rel_part_eps", OFF(sld_part, rel_part_eps), UGC_K_DOUBLE, "0.0012"},
        {"Solid", "model_eps", OFF(sld_part, model_eps), UGC_K_DOUBLE, "0.0"},
        {"Solid", "fixed_model_eps", OFF(sld_part, fixed_model_eps), UGC_K_INT32, "0"},
        {"Solid", "outline", OFF(sld_part, outline), UGC_K_FIXED | UGC_K_DOUBLE, "0.0"},
        {"Solid", "max_part_size", OFF(sld_part, max_part_size), UGC_K_DOUBLE, "0.0"},
        {"Solid", "attrib_array", OFF(sld_part, attrib_array), 0x11, "NULL"},
        {"Solid", "revnum_ptr", OFF(sld_part, revnum_ptr), UGC_K_PTR, "NULL"},
        {"Solid", "insert_layer_id", OFF(sld_part, insert_layer_id), UGC_K_INT32, "-1"},
        {"Solid", "layer_count", OFF(sld_part, layer_count), UGC_K_INT32, "0"},
        {"Solid", "first_ent_id", OFF(sld_part, first_ent_id), UGC_K_INT32, "0"},
        {"Solid", "frst_geom_ptr", OFF(sld_part, frst_geom_ptr), UGC_K_INT32, "0"},
        {"Solid", "first_quilt_ptr", OFF(sld_part, first_quilt_ptr), UGC_K_INT32, "0"},
        {"Solid", "first_lo_ptr", OFF(sld_part, first_lo_ptr), UGC_K_INT32, "0"},
        {"Solid", "mat_name_ptr", OFF(sld_part, mat_name_ptr), 0x40a, "NULL"},
        {"Solid", "material_arr", OFF(sld_part, material_arr), 0x410, "NULL"},
        {"Solid", "unit_arr", OFF(sld_part, unit_arr), UGC_K_XAR, "NULL"},
        {"Solid", "p_unit_info", OFF(sld_part, p_unit_info), UGC_K_PTR, "NULL"},
        {"Solid", "mass_prop_ptr", OFF(sld_part, mass_prop_ptr), UGC_K_PTR, "NULL"},
        {"Solid", "assem_mass_prop_ptr", OFF(sld_part, assem_mass_prop_ptr), UGC_K_PTR, "NULL"},
        {"Solid", "assign_mp_ptr", OFF(sld_part, assign_mp_ptr), UGC_K_PTR, "NULL"},
        {"Solid", "tab_key_ptr", 0, 0x51400, "NULL"},
        {"Sld_BasicData", "rel_part_eps", OFF(sld_part, rel_part_eps), UGC_K_DOUBLE, "0.0012"},
        {"Sld_BasicData", "insert_layer_id", OFF(sld_part, insert_layer_id), UGC_K_INT32, "-1"},
        {"Sld_GeomDepend", "first_lo_ptr", OFF(sld_part, first_lo_ptr), UGC_K_INT32, "0"},
        {"Sld_BasicText", "unit_arr", OFF(sld_part, unit_arr), UGC_K_XAR, "NULL"},
        {"Sld_FullData", "faceted_rep", OFF(sld_part, faceted_rep), UGC_K_INT32, "0"},
        {"Sld_FullData", "ipar_dim_tab", OFF(sld_part, ipar_dim_tab), 0x11, "NULL"},
        {"feature_record", "id", OFF(td_feature_record, id), 0x4001, "-1"},
        {"feature_record", "indep_attributes", OFF(td_feature_record, indep_attributes),
         UGC_K_INT32, "0"},
        {"feature_record", "t_feature", OFF(td_feature_record, t_feature), 0x801, "3"},
        {"feature_record", "feat_type_ptr", OFF(td_feature_record, feat_type_ptr), 0x4400, "NULL"},
        {"feature_record", "sect_name", OFF(td_feature_record, sect_name), 0x40a, "NULL"},
        {"feature_record", "revnum", OFF(td_feature_record, revnum), UGC_K_INT32, "-1"},
        {"feature_record", "rev_rec", OFF(td_feature_record, rev_rec), UGC_K_PTR, "NULL"},
        {"feature_record", "intrs_pairs_ptr", OFF(td_feature_record, intrs_pairs_ptr), UGC_K_PTR,
         "NULL"},
        {"feature_record", "first_geom_id", OFF(td_feature_record, first_geom_id), UGC_K_INT32,
         "0"},
        {"Fid_tab", "srf_id_tab_ptr", OFF(fid_tab, srf_id_tab_ptr), 0x410, "NULL"},
        {"Fid_tab", "srf_id_arr", OFF(fid_tab, srf_id_arr), 0x51001, nullptr},
        {"Fid_tab", "edg_id_tab_ptr", OFF(fid_tab, edg_id_tab_ptr), 0x10400, "NULL"},
        {"Fid_tab", "edg_id_tab", OFF(fid_tab, edg_id_tab), 0x51000, "NULL"},
        {"Fid_tab", "misc_id_tab", OFF(fid_tab, misc_id_tab), 0x41010, "NULL"},
        {"Fid_tab", "lo_id_tab_ptr", OFF(fid_tab, lo_id_tab_ptr), 0x410, "NULL"},
        {"Fid_tab", "par_size", 0, 0x1801, "0"},
        {"Fid_tab", "cr_flags", 0, 0x41001, "0"},
        {"Fid_tab", "more_cr_flags", 0, 0x41021, "0"},
        {"Fid_tab", "cr_flags_xar", OFF(fid_tab, cr_flags_xar), 0x11, "NULL"},
        {"Fid_tab", "feat_dates_ptr", OFF(fid_tab, feat_dates_ptr), UGC_K_PTR, "NULL"},
        {"Fid_tab", "comp_hist", OFF(fid_tab, comp_hist), UGC_K_XAR, "NULL"},
    };
    for (const auto& c : cases) {
        ugc_dd_entry* f = field(c.record, c.name);
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(f->name, c.name);
        EXPECT_EQ(f->mem_offset, c.offset) << c.record << "." << c.name;
        EXPECT_EQ(f->kind, c.kind) << c.record << "." << c.name;
        EXPECT_EQ(text(f->default_text), text(c.dflt)) << c.record << "." << c.name;
    }
    // Fields that nothing defines store nothing.
    for (const char* name : {"tmp_dtm_prt", "revnum", "dim_num", "user_attr", "neut_part"}) {
        ugc_dd_entry* f = field("Solid", name);
        EXPECT_EQ(ugc_need_to_replace_entry(f), 1) << name;
    }
}

// Sub-records: their sizes and the places, kinds and defaults of their fields.
TEST_F(PartSchema, SubRecordsCarryTheirFields) {
    ugc_dd_entry* revnum = field("Solid", "revnum_ptr");
    EXPECT_EQ(revnum->elem_size, static_cast<int32_t>(sizeof(part_revnum)));
    ASSERT_EQ(revnum->member_count, 2);
    EXPECT_STREQ(revnum->members[0].default_text, "-9999");
    EXPECT_EQ(revnum->members[1].mem_offset, OFF(part_revnum, cosm_revnum));

    ugc_dd_entry* mass = field("Solid", "mass_prop_ptr");
    EXPECT_EQ(mass->elem_size, static_cast<int32_t>(sizeof(mass_prop)));
    const struct {
        const char* name;
        int32_t offset;
        int32_t kind;
        const char* dflt;
    } mass_fields[] = {{"type", OFF(mass_prop, type), UGC_K_INT32, "0"},
                       {"density", OFF(mass_prop, density), UGC_K_DOUBLE, "1.0"},
                       {"init_dens", OFF(mass_prop, init_dens), UGC_K_INT16, "0"},
                       {"rel_density", OFF(mass_prop, rel_density), UGC_K_DOUBLE, "0.0"},
                       {"init_rel_dens", OFF(mass_prop, init_rel_dens), UGC_K_INT16, "0"},
                       {"aver_density", OFF(mass_prop, aver_density), UGC_K_DOUBLE, "-1.0"},
                       {"vrevnum", OFF(mass_prop, vrevnum), UGC_K_INT32, "0"},
                       {"volume", OFF(mass_prop, volume), UGC_K_DOUBLE, "0"},
                       {"cg", OFF(mass_prop, cg), UGC_K_FIXED | UGC_K_DOUBLE, "200.0"},
                       {"inertia", OFF(mass_prop, inertia), UGC_K_FIXED | UGC_K_DOUBLE, "1.0"},
                       {"eps", OFF(mass_prop, eps), UGC_K_DOUBLE, "0.0"},
                       {"surfarea", OFF(mass_prop, surfarea), UGC_K_DOUBLE, "0.0"},
                       {"csys_id", OFF(mass_prop, csys_id), UGC_K_INT32, "-1"}};
    ASSERT_EQ(mass->member_count, 13);
    for (int i = 0; i < 13; ++i) {
        const ugc_dd_entry& m = mass->members[i];
        EXPECT_STREQ(m.name, mass_fields[i].name);
        EXPECT_EQ(m.mem_offset, mass_fields[i].offset) << m.name;
        EXPECT_EQ(m.kind, mass_fields[i].kind) << m.name;
        EXPECT_STREQ(m.default_text, mass_fields[i].dflt) << m.name;
    }
    EXPECT_EQ(mass->members[9].dim1, 3);
    EXPECT_EQ(mass->members[9].dim2, 3);

    // The unit array's records: default name "INCH", 32 characters.
    ugc_dd_entry* units = field("Solid", "unit_arr");
    ASSERT_EQ(units->member_count, 4);
    EXPECT_STREQ(units->members[2].name, "name");
    EXPECT_EQ(units->members[2].kind, UGC_K_WCHAR);
    EXPECT_EQ(units->members[2].dim1, 32);
    EXPECT_STREQ(units->members[2].default_text, "INCH");
    EXPECT_EQ(field("Solid", "material_arr")->dim1, 4);

    // Id-table entries: the written array, then the same words by name, never written.
    const struct {
        const char* table;
        size_t size;
        int32_t words;
        const char* last;
        const char* last_default;
    } ids[] = {{"srf_id_tab_ptr", sizeof(srf_id_entry), 4, "srch3", "0"},
               {"edg_id_tab_ptr", sizeof(edg_id_entry), 6, "plus_fc", "-1"},
               {"misc_id_tab_ptr", sizeof(misc_id_entry), 5, "misc_type", "-1"},
               {"lo_id_tab_ptr", sizeof(lo_id_entry), 6, "lo_type", "0"}};
    for (const auto& t : ids) {
        ugc_dd_entry* f = field("Fid_tab", t.table);
        EXPECT_EQ(f->elem_size, static_cast<int32_t>(t.size)) << t.table;
        ASSERT_EQ(f->member_count, t.words + 1) << t.table;
        EXPECT_EQ(f->members[0].kind, UGC_K_FIXED | UGC_K_INT32) << t.table;
        EXPECT_EQ(f->members[0].dim1, t.words) << t.table;
        EXPECT_EQ(f->members[0].mem_offset, 0) << t.table;
        const ugc_dd_entry& last = f->members[t.words];
        EXPECT_STREQ(last.name, t.last);
        EXPECT_EQ(last.kind, 0x801) << t.table;
        EXPECT_EQ(last.mem_offset, static_cast<int32_t>((t.words - 1) * sizeof(int32_t)));
        EXPECT_STREQ(last.default_text, t.last_default);
    }
    ugc_dd_entry* hist = field("Fid_tab", "comp_hist");
    EXPECT_EQ(hist->dim1, 3);
    EXPECT_EQ(hist->members[1].dim1, 5);
}

TEST_F(PartSchema, SectionTableHasItsTenViewsAndNoLargeTextUnbound) {
    const ugc_top_entry* solid = part_dd_solid();
    EXPECT_STREQ(solid->entry.name, "Solid");
    ASSERT_EQ(solid->row_count, 11);
    const struct {
        const char16_t* tag;
        int32_t bit;
        const char* view;
    } rows[] = {{u"BasicData", 0x1, "Sld_BasicData"},   {u"BasicText", 0x2, "Sld_BasicText"},
                {u"GeomDepen", 0x4, "Sld_GeomDepend"},  {u"VisibGeom", 0x80, "Sld_VisGeom"},
                {u"ActEntity", 0x200, "Sld_Entities"},  {u"AllFeatur", 0x400, "Sld_Features"},
                {u"FullMData", 0x800, "Sld_FullData"},  {u"NovisGeom", 0x100, "Sld_NonVisGeom"},
                {u"NeuPrtSld", 0x1000, "Sld_NeutPart"}, {u"NeuAsmSld", 0x2000, "Sld_NeutAssem"},
                {u"LargeText", 0x20, nullptr}};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(std::u16string(solid->rows[i].tag), std::u16string(rows[i].tag)) << i;
        EXPECT_EQ(solid->rows[i].bit, rows[i].bit) << i;
        if (rows[i].view == nullptr)
            EXPECT_EQ(solid->rows[i].view, nullptr);
        else
            EXPECT_EQ(solid->rows[i].view, part_dd_find_record(rows[i].view)) << i;
    }
    EXPECT_EQ(solid->long_term_vers[0], 260);
    EXPECT_EQ(solid->long_term_vers[1], 1);
    EXPECT_EQ(solid->long_term_vers[2], 729);
    EXPECT_EQ(setup_model_schema(), nullptr);
}

TEST_F(PartSchema, SetUpTwiceChangesNothing) {
    const std::string before = describe_all();
    setup_model_schema();
    setup_basic_data_entries(0);
    setup_basic_data_entries(1);
    EXPECT_EQ(describe_all(), before);
}

// One file context per case.
struct file_holder {
    ugc_file* file;
    file_holder(int32_t mode, int32_t version, int32_t product = 0)
        : file(ugc_file_create(mode, version, -1, product)) {}
    ~file_holder() { ugc_file_dispose(&file); }
};

TEST_F(PartSchema, ParentIdsByFileVersion) {
    const struct {
        int32_t version;
        int32_t kind;
    } cases[] = {{1, 0x41},  {20, 0x41}, {21, 0x11},  {24, 0x11},
                 {25, 0x41}, {26, 0x11}, {1400, 0x11}};
    ugc_dd_entry* fid = rec("Fid_tab");
    for (const auto& c : cases) {
        file_holder f(UGC_FILE_INPUT, c.version);
        fid_tab_adjust(fid, f.file);
        ugc_dd_entry* par = ugc_find_dd_entry(fid, "par_id_tab");
        EXPECT_EQ(par->kind, c.kind) << c.version;
        EXPECT_EQ(par->mem_offset, OFF(fid_tab, par_id_tab)) << c.version;
        if (c.kind == 0x41)
            EXPECT_STREQ(par->count_field, "par_size");
        else
            EXPECT_EQ(par->count_field, nullptr);
    }
    // The external fields read into the scratch places, whatever the version.
    fid_tab_read_scratch* s = part_dd_fid_tab_scratch();
    EXPECT_EQ(field("Fid_tab", "par_size")->ext_addr, &s->par_size);
    EXPECT_EQ(field("Fid_tab", "more_cr_flags")->ext_addr, s->more_cr_flags);
    EXPECT_EQ(field("Fid_tab", "lo_id_tab")->ext_addr, &s->lo_id_tab);
}

TEST_F(PartSchema, AttributeWordsOfTheFeatureTypeByFileVersion) {
    ugc_dd_entry* type_block = field("feature_record", "feat_type_ptr");
    ASSERT_NE(type_block->adjust, nullptr);
    const struct {
        int32_t mode;
        int32_t version;
        int32_t kind;
        int32_t words;
    } cases[] = {{UGC_FILE_INPUT, 300, 0x1001, 0}, {UGC_FILE_INPUT, 451, 0x1001, 0},
                 {UGC_FILE_INPUT, 452, 0x81, 4},   {UGC_FILE_OUTPUT, 1161, 0x81, 4},
                 {UGC_FILE_OUTPUT, 1162, 0x81, 5}, {UGC_FILE_OUTPUT, 1300, 0x81, 5},
                 {UGC_FILE_OUTPUT, 1301, 0x81, 6}, {UGC_FILE_OUTPUT, 1399, 0x81, 6},
                 {UGC_FILE_OUTPUT, 1400, 0x81, 7}, {UGC_FILE_INPUT, 1400, 0x81, 7},
                 {UGC_FILE_INPUT, 2000, 0x81, 7}};
    for (const auto& c : cases) {
        file_holder f(c.mode, c.version);
        type_block->adjust(type_block, f.file);
        ugc_dd_entry* attrs = ugc_find_dd_entry(type_block, "attributes");
        EXPECT_EQ(attrs->kind, c.kind) << c.version;
        EXPECT_EQ(attrs->mem_offset, OFF(feat_type, attributes)) << c.version;
        if (c.words > 0)
            EXPECT_EQ(attrs->dim1, c.words) << c.version;
        else
            EXPECT_NE(attrs->ext_addr, nullptr) << c.version;
        ugc_dd_entry* choice = ugc_find_dd_entry(type_block, "param_choice_ptr");
        EXPECT_EQ(choice->elem_size, static_cast<int32_t>(sizeof(feat_param_choice)));
        EXPECT_EQ(choice->mem_offset, OFF(feat_type, param_choice_ptr));
    }
    // The choice record's misc_choice: four words after version 950, one outside word before.
    ugc_dd_entry* choice = ugc_find_dd_entry(type_block, "param_choice_ptr");
    for (const auto& [version, kind] : {std::pair{950, 0x1001}, std::pair{951, 0x21}}) {
        file_holder f(UGC_FILE_INPUT, version);
        choice->adjust(choice, f.file);
        ugc_dd_entry* misc = ugc_find_dd_entry(choice, "misc_choice");
        EXPECT_EQ(misc->kind, kind) << version;
        EXPECT_EQ(misc->mem_offset, OFF(feat_param_choice, misc_choice));
    }
}

TEST_F(PartSchema, MaterialAndMassFieldsAbsentOnlyForOldFilesOfThisProduct) {
    ugc_dd_entry* text_view = rec("Sld_BasicText");
    const struct {
        int32_t version;
        int32_t product; // unbound, this product's id is 0
        bool absent;
    } cases[] = {{1161, 0, true}, {900, 0, true}, {1161, 7, false}, {1162, 0, false}};
    for (const auto& c : cases) {
        file_holder f(UGC_FILE_INPUT, c.version, c.product);
        text_view->adjust(text_view, f.file);
        for (const char* name : {"mat_name_ptr", "material_arr", "assem_mass_prop_ptr",
                                 "mass_prop_ptr", "assign_mp_ptr"})
            EXPECT_EQ((ugc_find_dd_entry(text_view, name)->kind & UGC_K_ABSENT) != 0, c.absent)
                << c.version << " " << c.product << " " << name;
        EXPECT_EQ(ugc_find_dd_entry(text_view, "unit_arr")->kind & UGC_K_ABSENT, 0);
    }
}

// In the single-record layout the merged surfaces are not stored; in the sectioned layout they
// are stored once, with the features.
TEST_F(PartSchema, FeatureListAndFullDataAdjusts) {
    file_holder f(UGC_FILE_OUTPUT, 1400);
    ugc_dd_entry* solid = rec("Solid");
    solid->adjust(solid, f.file);
    ugc_dd_entry* first = ugc_find_dd_entry(solid, "first_feat_ptr");
    EXPECT_EQ(first->kind, UGC_K_CHAINED | UGC_K_PTR);
    EXPECT_EQ(first->members, rec("feature_record")->members);
    EXPECT_EQ(first->mem_offset, OFF(sld_part, first_feat_ptr));
    EXPECT_EQ(ugc_find_dd_entry(solid, "merged_srfs")->kind & UGC_K_ABSENT, UGC_K_ABSENT);
    ugc_dd_entry* layers = ugc_find_dd_entry(solid, "layer_list");
    EXPECT_EQ(layers->kind, UGC_K_XAR);
    EXPECT_EQ(layers->elem_size, static_cast<int32_t>(sizeof(layer_entry)));
    ugc_dd_entry* quilts = ugc_find_dd_entry(solid, "quilt_list_array");
    EXPECT_EQ(quilts->kind, 0x41010);
    EXPECT_EQ(quilts->dim1, 2);
    EXPECT_NE(quilts->ext_addr, nullptr);

    ugc_dd_entry* features = rec("Sld_Features");
    features->adjust(features, f.file);
    EXPECT_EQ(ugc_find_dd_entry(features, "merged_srfs")->kind, UGC_K_XAR);
    EXPECT_EQ(ugc_find_dd_entry(features, "merged_srfs")->mem_offset, OFF(sld_part, merged_srfs));

    ugc_dd_entry* full = rec("Sld_FullData");
    full->adjust(full, f.file);
    EXPECT_EQ(ugc_find_dd_entry(full, "merged_srfs")->kind & UGC_K_ABSENT, UGC_K_ABSENT);
    EXPECT_EQ(ugc_find_dd_entry(full, "cri_shift_layout_arr")->kind, UGC_K_XAR | UGC_K_ABSENT);
    ugc_dd_entry* refs = ugc_find_dd_entry(full, "ref_part_table");
    EXPECT_EQ(refs->kind, 0x2008410);
    EXPECT_EQ(refs->mem_offset, OFF(sld_part, ref_part_table));
    EXPECT_EQ(refs->elem_size, static_cast<int32_t>(sizeof(ref_part_elem)));

    // The footer repeats the feature list and the layers at its own places.
    ugc_dd_entry* footer = ugc_find_dd_entry(solid, "footer");
    ASSERT_NE(footer->adjust, nullptr);
    footer->adjust(footer, f.file);
    ugc_dd_entry* foot_first = ugc_find_dd_entry(footer, "foot_first_feat_ptr");
    EXPECT_EQ(foot_first->kind, UGC_K_CHAINED | UGC_K_PTR);
    EXPECT_EQ(foot_first->mem_offset, OFF(part_footer, foot_first_feat_ptr));
    EXPECT_EQ(ugc_find_dd_entry(footer, "foot_layer_list")->mem_offset,
              OFF(part_footer, foot_layer_list));
}

TEST_F(PartSchema, FeatureRecordAdjust) {
    file_holder f(UGC_FILE_INPUT, 1400);
    ugc_dd_entry* feature = rec("feature_record");
    feature->adjust(feature, f.file);
    ugc_dd_entry* next = ugc_find_dd_entry(feature, "next_feat_ptr");
    EXPECT_EQ(next->kind, UGC_K_CHAINED | UGC_K_PTR);
    EXPECT_EQ(next->mem_offset, OFF(td_feature_record, next_feat_ptr));
    ugc_dd_entry* idtab = ugc_find_dd_entry(feature, "idtab_ptr");
    EXPECT_EQ(idtab->kind, 0x2000400);
    EXPECT_EQ(idtab->members, rec("Fid_tab")->members);
    EXPECT_EQ(idtab->mem_offset, OFF(td_feature_record, idtab_ptr));
    ugc_dd_entry* dat = ugc_find_dd_entry(feature, "dat_ptr");
    EXPECT_EQ(dat->kind, UGC_K_CHOICE | UGC_K_PTR);
    EXPECT_EQ(dat->mem_offset, OFF(td_feature_record, dat_ptr));
    ASSERT_EQ(dat->member_count, 3);
    EXPECT_STREQ(dat->members[0].name, "(comp_data)");
    EXPECT_STREQ(dat->members[1].name, "(intf_data)");
    EXPECT_EQ(dat->members[1].member_count, 0);
    EXPECT_STREQ(dat->members[2].name, "(cutcpy_data)");
    for (const char* name : {"parent_table", "dep_dims_array"}) {
        ugc_dd_entry* arr = ugc_find_dd_entry(feature, name);
        EXPECT_EQ(arr->kind, UGC_K_EXTERNAL | 0x11) << name;
        EXPECT_NE(arr->ext_addr, nullptr) << name;
    }
    // Unbound, the feature's section and the entity forms stay without a definition.
    EXPECT_EQ(ugc_need_to_replace_entry(ugc_find_dd_entry(feature, "gsec_ptr")), 1);
    EXPECT_EQ(ugc_find_dd_entry(feature, "gsec_ptr")->mem_offset, OFF(td_feature_record, gsec_ptr));
}

TEST_F(PartSchema, FeatureDataChoiceByTheDataKind) {
    ugc_dd_entry* feature = rec("feature_record");
    feature_record_adjust(feature, nullptr);
    ugc_dd_entry* dat = ugc_find_dd_entry(feature, "dat_ptr");
    const struct {
        int32_t kind;
        int index; // -1: none
    } cases[] = {{123, 0}, {342, 1}, {0, -1}, {-1, -1}, {124, -1}};
    // The engine asks with the feature that holds the choice, not with the data record.
    for (const auto& c : cases) {
        int32_t data[4] = {c.kind, 0, 0, 0};
        td_feature_record holder{};
        holder.id = 123; // the feature's own first word must not decide
        holder.dat_ptr = data;
        ugc_dd_entry* chosen = dat->select(dat, &holder);
        EXPECT_EQ(chosen, c.index < 0 ? nullptr : &dat->members[c.index]) << c.kind;
    }
    td_feature_record without_data{};
    EXPECT_EQ(dat->select(dat, &without_data), nullptr);
    EXPECT_EQ(dat->select(dat, nullptr), nullptr);
}

// A current file changes nothing that set-up and a first current adjust gave; an old one changes
// what it must and a current one afterwards puts it back.
TEST_F(PartSchema, CurrentFileAdjustsAreStable) {
    file_holder current(UGC_FILE_OUTPUT, 1400);
    auto adjust_all = [](ugc_file* file) {
        for (const char* name : {"Solid", "Sld_BasicData", "Sld_BasicText", "Sld_Entities",
                                 "Sld_Features", "Sld_FullData", "feature_record", "Fid_tab"}) {
            ugc_dd_entry* r = rec(name);
            r->adjust(r, file);
        }
        ugc_dd_entry* type_block = field("feature_record", "feat_type_ptr");
        type_block->adjust(type_block, file);
    };
    adjust_all(current.file);
    const std::string once = describe_all();
    adjust_all(current.file);
    EXPECT_EQ(describe_all(), once);

    file_holder old(UGC_FILE_INPUT, 20);
    adjust_all(old.file);
    EXPECT_NE(describe_all(), once);
    adjust_all(current.file);
    EXPECT_EQ(describe_all(), once);
}

TEST_F(PartSchema, BadInputChangesNothing) {
    const std::string before = describe_all();
    testing::internal::CaptureStderr();
    setup_basic_data_entries(2);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(solid_adjust(nullptr, nullptr), nullptr);
    EXPECT_EQ(fid_tab_adjust(nullptr, nullptr), nullptr);
    EXPECT_EQ(feature_record_adjust(nullptr, nullptr), nullptr);
    init_fulldata_geom_ddt(nullptr);
    EXPECT_EQ(describe_all(), before);
}

} // namespace

namespace {

// The section-entity records, once given, take the feature's two entity fields: one place, the
// pointer form never read from the record itself.
TEST(PartSchemaEntities, EntityFieldsTakeTheSectionRecords) {
    static ugc_dd_entry list = {.name = "entity", .kind = UGC_K_CHAINED | UGC_K_CHOICE | UGC_K_PTR};
    static ugc_dd_entry single = {.name = "entity_ptr", .kind = UGC_K_CHOICE | UGC_K_PTR};
    part_dd_set_entity_records(&list, &single);
    setup_model_schema();
    ugc_dd_entry* feature = part_dd_find_record("feature_record");
    feature_record_adjust(feature, nullptr);
    ugc_dd_entry* entity = ugc_find_dd_entry(feature, "entity");
    ugc_dd_entry* entity_ptr = ugc_find_dd_entry(feature, "entity_ptr");
    EXPECT_EQ(entity->kind, list.kind);
    EXPECT_EQ(entity_ptr->kind, single.kind | UGC_K_ABSENT);
    EXPECT_EQ(entity->mem_offset, entity_ptr->mem_offset);
    EXPECT_EQ(entity->mem_offset, static_cast<int32_t>(offsetof(td_feature_record, entity)));
}

} // namespace
