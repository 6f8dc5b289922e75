// The part records and the first-geometry accessors.
#include <store/part.h>

#include <kernel/status.h>
#include <store/part_accuracy.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

static_assert(std::is_standard_layout_v<sld_part>);
static_assert(std::is_standard_layout_v<td_feature_record>);
static_assert(std::is_standard_layout_v<fid_tab>);

namespace {

// Offsets must rise in the order the model file's schema places the fields.
template <size_t N>
void expect_rising(const char* record, const size_t (&offsets)[N]) {
    for (size_t i = 1; i < N; ++i)
        EXPECT_LT(offsets[i - 1], offsets[i]) << record << ": field " << i << " out of order";
}

} // namespace

TEST(PartRecords, FieldsLieInTheSchemaOrder) {
    // The model header is the record's first three words, shared by every model record.
    EXPECT_EQ(offsetof(sld_part, id), 0u);
    EXPECT_EQ(offsetof(sld_part, type), sizeof(int32_t));
    EXPECT_EQ(offsetof(sld_part, tab_key_struct), sizeof(void*));
    expect_rising("sld_part", {offsetof(sld_part, id),
                               offsetof(sld_part, type),
                               offsetof(sld_part, tab_key_struct),
                               offsetof(sld_part, revnum_ptr),
                               offsetof(sld_part, attrib_array),
                               offsetof(sld_part, mass_prop_ptr),
                               offsetof(sld_part, unit_arr),
                               offsetof(sld_part, p_unit_info),
                               offsetof(sld_part, assign_mp_ptr),
                               offsetof(sld_part, material_arr),
                               offsetof(sld_part, mat_name_ptr),
                               offsetof(sld_part, first_feat_ptr),
                               offsetof(sld_part, layer_count),
                               offsetof(sld_part, layer_list),
                               offsetof(sld_part, ref_part_table),
                               offsetof(sld_part, frst_geom_ptr),
                               offsetof(sld_part, first_quilt_ptr),
                               offsetof(sld_part, merged_srfs),
                               offsetof(sld_part, rel_part_eps),
                               offsetof(sld_part, model_eps),
                               offsetof(sld_part, fixed_model_eps),
                               offsetof(sld_part, first_ent_id),
                               offsetof(sld_part, outline),
                               offsetof(sld_part, max_part_size),
                               offsetof(sld_part, assem_mass_prop_ptr),
                               offsetof(sld_part, insert_layer_id),
                               offsetof(sld_part, tab_key),
                               offsetof(sld_part, ipar_dim_tab),
                               offsetof(sld_part, first_lo_ptr),
                               offsetof(sld_part, faceted_rep),
                               offsetof(sld_part, footer),
                               offsetof(sld_part, cri_shift_layout_arr)});
    EXPECT_EQ(offsetof(td_feature_record, id), 0u);
    expect_rising(
        "td_feature_record",
        {offsetof(td_feature_record, id), offsetof(td_feature_record, t_feature),
         offsetof(td_feature_record, indep_attributes), offsetof(td_feature_record, feat_type_ptr),
         offsetof(td_feature_record, dat_ptr), offsetof(td_feature_record, sect_name),
         offsetof(td_feature_record, gsec_ptr), offsetof(td_feature_record, next_feat_ptr),
         offsetof(td_feature_record, place_rec_ptr), offsetof(td_feature_record, idtab_ptr),
         offsetof(td_feature_record, rev_rec), offsetof(td_feature_record, revnum),
         offsetof(td_feature_record, entity), offsetof(td_feature_record, intrs_pairs_ptr),
         offsetof(td_feature_record, first_geom_id),
         offsetof(td_feature_record, topology_increment)});
    EXPECT_EQ(offsetof(td_feature_record, entity), offsetof(td_feature_record, entity_ptr));
    expect_rising("fid_tab", {offsetof(fid_tab, srf_id_tab_ptr), offsetof(fid_tab, edg_id_tab_ptr),
                              offsetof(fid_tab, misc_id_tab_ptr), offsetof(fid_tab, par_id_tab),
                              offsetof(fid_tab, cr_flags_xar), offsetof(fid_tab, feat_dates_ptr),
                              offsetof(fid_tab, lo_id_tab_ptr), offsetof(fid_tab, comp_hist)});
    EXPECT_EQ(offsetof(fid_tab, srf_id_tab), offsetof(fid_tab, srf_id_tab_ptr));
    EXPECT_EQ(offsetof(fid_tab, edg_id_arr), offsetof(fid_tab, edg_id_tab_ptr));
    EXPECT_EQ(offsetof(fid_tab, lo_id_tab), offsetof(fid_tab, lo_id_tab_ptr));
}

TEST(PartRecords, FirstGeometryOfAGivenOrTheCurrentPart) {
    sld_part a{}, b{};
    auto* ga = reinterpret_cast<geom_record*>(&a.outline); // any distinct addresses will do
    auto* gb = reinterpret_cast<geom_record*>(&b.outline);

    EXPECT_EQ(set_first_geom(&a, ga), K_OK);
    EXPECT_EQ(get_first_geom(&a), ga);
    EXPECT_EQ(get_first_geom(&b), nullptr);

    set_cur_part(&b);
    EXPECT_EQ(set_first_geom(nullptr, gb), K_OK); // null: the current part
    EXPECT_EQ(b.frst_geom_ptr, gb);
    EXPECT_EQ(get_first_geom(nullptr), gb);
    EXPECT_EQ(set_first_geom(nullptr, nullptr), K_OK);
    EXPECT_EQ(b.frst_geom_ptr, nullptr);
    EXPECT_EQ(a.frst_geom_ptr, ga);

    // Neither a part nor a current one: nothing to read, and a write is refused, not lost.
    set_cur_part(nullptr);
    EXPECT_EQ(get_first_geom(nullptr), nullptr);
    EXPECT_EQ(set_first_geom(nullptr, ga), K_INVALID_INPUT);
}
