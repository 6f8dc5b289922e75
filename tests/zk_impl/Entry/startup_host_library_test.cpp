// The kernel library's initialisation as the start-up runs it, in a process whose host bound some
// of the library's own names before the first session request: the host keeps those, every
// other name gets the library's function, and the stored records' schema is set up, so that each
// record can be listed field by field without anyone calling the set-up again. Start-up runs once
// per process, so this is an executable of its own.
#include <zk/KSession_i.h>

#include <hooks/kernel_library.h>
#include <quarnel.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>
#include <store/applinfo.h>
#include <store/fix_predicates.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_schema.h>

#include <qb/env.h>
#include <qb/registry.h>
#include <qb/ugc_dd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

sld_part host_part{};
sld_part* host_get_cur_part(void) {
    return &host_part;
}
int host_curv_vect(void) {
    return 42;
}
int host_partkey_put(void*, int32_t) {
    return 5;
}
int host_is_proc_offset(void*) {
    return 7;
}
int host_eval_reparm(void) {
    return 8;
}

template <typename F>
tal_func as_tal(F* fn) {
    return reinterpret_cast<tal_func>(fn);
}

struct host_binding {
    const char* name;
    tal_func fn;
};

// One name of each of the library's binders: the accuracy defaults, the curvature defaults, the
// last step of the initialisation, the procedural-offset defaults and the interface surfaces.
const host_binding host[] = {
    {"get_cur_part", as_tal(&host_get_cur_part)},
    {"new_curv_vect", as_tal(&host_curv_vect)},
    {"partkey_put", as_tal(&host_partkey_put)},
    {"is_geom_proc_offset_srf", as_tal(&host_is_proc_offset)},
    {"eval_reparm_frgnsrf_limit", as_tal(&host_eval_reparm)},
};

// What the process looked like just before its first session request.
bool library_bound_before_start = true;
const ent_type_info* line_type_before_start = nullptr;
int32_t feature_id_kind_before_start = -1;
const applinfotab_item* creation_data_row_before_start = nullptr;

class StartUpWithHost : public ::testing::Test {
protected:
    void SetUp() override {
        if (kkGetSession_i() == nullptr) {
            btk_putenv("QUARNEL_NO_MODULES", "1");
            library_bound_before_start = tal_is_bound("conic_to_poly_fix") != 0;
            line_type_before_start = get_ent_info_by_type(SEC_ENT_LINE);
            creation_data_row_before_start = get_applinfotab_item(APPL_INFO_LO_CREATE);
            feature_id_kind_before_start =
                ugc_find_dd_entry(part_dd_find_record("feature_record"), "id")->kind;
            for (const host_binding& h : host)
                ASSERT_NE(tal_bind(h.name, h.fn), 0) << h.name;
        }
        session_ = KGetSession();
        ASSERT_FALSE(session_.IsNull());
    }
    xrchandle<KSession> session_;
};

TEST_F(StartUpWithHost, TheLibraryWasInitialisedByTheStartUp) {
    // Nothing of it existed before the first session request.
    EXPECT_FALSE(library_bound_before_start);
    EXPECT_EQ(line_type_before_start, nullptr);
    EXPECT_EQ(feature_id_kind_before_start, 0);
    EXPECT_EQ(creation_data_row_before_start, nullptr);
    // Now the entity types are registered, the application-info table installed, and the
    // initialisation reports itself done.
    EXPECT_NE(get_ent_info_by_type(SEC_ENT_LINE), nullptr);
    EXPECT_NE(get_applinfotab_item(APPL_INFO_LO_CREATE), nullptr);
    EXPECT_EQ(init_geomtools_lib(), 0);
    EXPECT_EQ(intf_eval_functions_bound(), 1);
}

TEST_F(StartUpWithHost, HostBindingsMadeFirstAreKept) {
    for (const host_binding& h : host)
        EXPECT_EQ(tal_call(h.name), h.fn) << h.name;
    // The section tools see the host's current part, not the store's.
    using get_part_fn = sld_part* (*)(void);
    EXPECT_EQ(reinterpret_cast<get_part_fn>(tal_call("get_cur_part"))(), &host_part);
    EXPECT_NE(get_cur_part(), &host_part);
}

TEST_F(StartUpWithHost, NamesTheHostLeftAloneGetTheLibrarysFunctions) {
    // A switch of each binder that reads a compatibility fix: bound to the store's predicate.
    EXPECT_EQ(tal_call("conic_to_poly_fix"), as_tal(&cur_fix2349_on));
    EXPECT_EQ(tal_call("should_zero_out"), as_tal(&cur_fix3572_on));
    EXPECT_EQ(tal_call("is_fixed_abs_accuracy"), as_tal(&cur_fix1059_on));
    for (const char* name : {"correctfile_main", "should_stabilize_sign", "deform_arc_fixed",
                             "float_equal_eps_zero_eps_g", "is_new_ent_outln"}) {
        EXPECT_TRUE(tal_is_bound(name)) << name;
        for (const host_binding& h : host)
            EXPECT_NE(tal_call(name), h.fn) << name;
    }
}

// The stored names of a record's fields, in stored order.
std::vector<std::string> field_names(const char* record) {
    std::vector<std::string> names;
    const ugc_dd_entry* r = part_dd_find_record(record);
    if (r == nullptr)
        return names;
    for (int32_t i = 0; i < r->member_count; ++i)
        names.emplace_back(r->members[i].name);
    return names;
}

TEST_F(StartUpWithHost, TheFeatureRecordIsListedFieldByField) {
    const std::vector<std::string> expected = {"id",
                                               "indep_attributes",
                                               "t_feature",
                                               "feat_type_ptr",
                                               "symbol_key",
                                               "sect_name",
                                               "model_type",
                                               "entity",
                                               "entity_ptr",
                                               "idtab_ptr",
                                               "geometry",
                                               "group_info_ptr",
                                               "intrs_pairs_ptr",
                                               "place_rec_ptr",
                                               "pat_rec_ptr",
                                               "layers",
                                               "next_prop",
                                               "first_geom_id",
                                               "gsec_ptr",
                                               "ext_reference_id",
                                               "cond_tbl_idx",
                                               "comment",
                                               "dep_dims_array",
                                               "merge_info_ptr",
                                               "feat_cosm",
                                               "cosm_offs_xar",
                                               "mfg_info_ptr",
                                               "dat_ptr",
                                               "parent_table",
                                               "topology_increment",
                                               "style_tab",
                                               "state_ind",
                                               "diagnosis",
                                               "alumni_info",
                                               "sub_feat_arr",
                                               "revnum",
                                               "rev_rec",
                                               "expl_state_ref",
                                               "feat_outl_info",
                                               "parchild_table",
                                               "copy_info_ptr",
                                               "embed_info_ptr",
                                               "next_feat_ptr"};
    EXPECT_EQ(field_names("feature_record"), expected);
}

TEST_F(StartUpWithHost, TheIdTableIsListedFieldByField) {
    const std::vector<std::string> expected = {
        "srf_id_tab_ptr", "srf_id_arr",      "srf_id_tab",   "edg_id_tab_ptr", "edg_id_arr",
        "edg_id_tab",     "misc_id_tab_ptr", "misc_id_tab",  "lo_id_tab_ptr",  "lo_id_tab",
        "ger_hist",       "par_size",        "par_id_tab",   "dtm_id_tab",     "cr_flags",
        "more_cr_flags",  "gerrors",         "proc_gerrors", "save_geoms",     "cr_flags_xar",
        "cvt_feat_dat",   "feat_dates_ptr",  "comp_hist"};
    EXPECT_EQ(field_names("Fid_tab"), expected);
}

TEST_F(StartUpWithHost, ThePartRecordIsListedFieldByField) {
    const std::vector<std::string> expected = {"tmp_dtm_prt",
                                               "tab_key_ptr",
                                               "revnum",
                                               "ref_part_tab",
                                               "off_num",
                                               "user_fem_data",
                                               "user_assem_fem_data",
                                               "shell_model_ptr",
                                               "constr_case_ptr",
                                               "dim_tab_file",
                                               "dim_tab_name",
                                               "names_ptr",
                                               "relatnum",
                                               "param",
                                               "relation",
                                               "unit_ptr",
                                               "split_id_list",
                                               "quilt_list_array",
                                               "attributes",
                                               "tab_key",
                                               "tab_key_struct",
                                               "type",
                                               "revnum_ptr",
                                               "tol_default_ptr",
                                               "datum_count",
                                               "axis_count",
                                               "insert_layer_id",
                                               "layer_count",
                                               "rel_part_eps",
                                               "model_eps",
                                               "fixed_model_eps",
                                               "assembled_count",
                                               "part_type",
                                               "first_ent_id",
                                               "first_view_id",
                                               "outline",
                                               "dim_num",
                                               "geom_lib_ptr",
                                               "attrib_array",
                                               "max_part_size",
                                               "model_name",
                                               "disp_outl_info",
                                               "sel_outl_info",
                                               "frst_geom_ptr",
                                               "fem_data",
                                               "first_quilt_ptr",
                                               "reroute_info",
                                               "map_table",
                                               "topol_state",
                                               "first_lo_ptr",
                                               "first_feat_ptr",
                                               "layer_list",
                                               "merged_srfs",
                                               "footer",
                                               "active_geom",
                                               "assem_mass_prop_ptr",
                                               "mass_prop_ptr",
                                               "assign_mp_ptr",
                                               "user_attr",
                                               "mat_name_ptr",
                                               "material_arr",
                                               "unit_arr",
                                               "p_unit_info",
                                               "dsgnate_data",
                                               "act_feat_ents",
                                               "neut_part",
                                               "neut_assem"};
    EXPECT_EQ(field_names("Solid"), expected);
}

// Definitions that only the set-up gives: seeing them proves the start-up ran it.
TEST_F(StartUpWithHost, FieldsCarryTheDefinitionsTheSetUpGives) {
    const struct {
        const char* record;
        const char* field;
        int32_t kind;
        const char* default_text;
    } cases[] = {
        {"feature_record", "id", 0x4001, "-1"},
        {"feature_record", "indep_attributes", 0x1, "0"},
        {"feature_record", "t_feature", 0x801, "3"},
        {"feature_record", "revnum", 0x1, "-1"},
        {"feature_record", "first_geom_id", 0x1, "0"},
        {"Fid_tab", "cr_flags_xar", 0x11, "NULL"},
        {"Fid_tab", "par_size", 0x1801, "0"},
        {"Fid_tab", "cr_flags", 0x41001, "0"},
        {"Fid_tab", "more_cr_flags", 0x41021, "0"},
        {"Solid", "rel_part_eps", 0x2, "0.0012"},
        {"Solid", "insert_layer_id", 0x1, "-1"},
        {"Solid", "tab_key", 0x1, "0"},
        {"Sld_BasicData", "rel_part_eps", 0x2, "0.0012"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.record) + "." + c.field);
        const ugc_dd_entry* f = ugc_find_dd_entry(part_dd_find_record(c.record), c.field);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->kind, c.kind);
        ASSERT_NE(f->default_text, nullptr);
        EXPECT_STREQ(f->default_text, c.default_text);
    }
    // Fields nothing defines keep kind 0 and no members: nothing is stored under them.
    for (const char* name : {"tmp_dtm_prt", "names_ptr", "dsgnate_data"}) {
        const ugc_dd_entry* f = ugc_find_dd_entry(part_dd_find_record("Solid"), name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->kind, 0) << name;
        EXPECT_EQ(f->member_count, 0) << name;
    }
    // The section table: ten views; the large-text row empty, no module being loaded.
    const ugc_top_entry* solid = part_dd_solid();
    ASSERT_EQ(solid->row_count, SLD_SECTION_ROWS);
    for (int32_t row = 0; row < 10; ++row)
        EXPECT_NE(solid->rows[row].view, nullptr) << row;
    EXPECT_EQ(solid->rows[10].view, nullptr);
    EXPECT_STREQ(solid->rows[5].view->name, "Sld_Features");
}

} // namespace
