// The structural comparison of two parts: what a file carries of a part, field by field; every
// difference is a failure naming the field. Used by the round trips of the store's tests.
#pragma once
#include <kernel/status.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/fid_tab.h>
#include <store/fidtab_field.h>
#include <store/fix_bits.h>
#include <store/part.h>
#include <store/part_subrecords.h>

#include <qb/ugc_io.h>
#include <qb/xar.h>

#include <gtest/gtest.h>

#include <string>

namespace store_test {

// Compares what a file carries of two parts, field by field; every difference is a failure
// naming the field.
inline void expect_same_idtab(const fid_tab* a, const fid_tab* b, int32_t feat) {
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    fid_tab* ma = const_cast<fid_tab*>(a);
    fid_tab* mb = const_cast<fid_tab*>(b);
    for (int32_t type : {FIDTAB_SURF, FIDTAB_MISC}) {
        const int32_t n = fidtab_field_count(ma, type);
        ASSERT_EQ(fidtab_field_count(mb, type), n) << "feature " << feat << " history " << type;
        const size_t words = type == FIDTAB_SURF ? 4 : 5;
        for (int32_t i = 0; i < n; ++i) {
            const auto* ea = static_cast<const int32_t*>(fidtab_field_access(ma, type, i));
            const auto* eb = static_cast<const int32_t*>(fidtab_field_access(mb, type, i));
            ASSERT_NE(ea, nullptr);
            ASSERT_NE(eb, nullptr);
            for (size_t w = 0; w < words; ++w)
                EXPECT_EQ(eb[w], ea[w])
                    << "feature " << feat << " history " << type << " entry " << i << " word " << w;
        }
    }
    for (int32_t fix : {11, 181, 184, 232})
        EXPECT_EQ(fidtab_fix_bit_test(b, fix), fidtab_fix_bit_test(a, fix))
            << "feature " << feat << " fix " << fix;
    ASSERT_EQ(a->feat_dates_ptr != nullptr, b->feat_dates_ptr != nullptr);
    if (a->feat_dates_ptr != nullptr) {
        EXPECT_EQ(b->feat_dates_ptr->creat_date, a->feat_dates_ptr->creat_date);
        EXPECT_EQ(b->feat_dates_ptr->regen_date, a->feat_dates_ptr->regen_date);
    }
}

// Attribute words a file of `version` carries: 4 up to 1161, 5 up to 1300, 6 up to 1399, then 7.
inline int32_t rt_attr_words(int32_t version) {
    return version <= 1161 ? 4 : version <= 1300 ? 5 : version <= 1399 ? 6 : 7;
}

inline void expect_same_feature(const td_feature_record* a, const td_feature_record* b,
                                int32_t version) {
    EXPECT_EQ(b->id, a->id);
    EXPECT_EQ(b->t_feature, a->t_feature);
    EXPECT_EQ(b->indep_attributes, a->indep_attributes);
    EXPECT_EQ(b->revnum, a->revnum) << "feature " << a->id;
    EXPECT_EQ(b->first_geom_id, a->first_geom_id);
    ASSERT_NE(b->feat_type_ptr, nullptr);
    EXPECT_EQ(b->feat_type_ptr->type, a->feat_type_ptr->type);
    EXPECT_EQ(b->feat_type_ptr->form, a->feat_type_ptr->form);
    EXPECT_EQ(b->feat_type_ptr->table_id, a->feat_type_ptr->table_id);
    EXPECT_EQ(b->feat_type_ptr->placement, a->feat_type_ptr->placement);
    for (int32_t attr = 1; attr <= 32 * rt_attr_words(version); ++attr)
        EXPECT_EQ(feat_attr_is_set(b, attr), feat_attr_is_set(a, attr))
            << "feature " << a->id << " attribute " << attr;
    ASSERT_EQ(a->sect_name != nullptr, b->sect_name != nullptr) << "feature " << a->id;
    if (a->sect_name != nullptr)
        EXPECT_EQ(std::u16string(b->sect_name), std::u16string(a->sect_name));
    expect_same_idtab(a->idtab_ptr, b->idtab_ptr, a->id);
}

inline void expect_same_part(const sld_part* a, const sld_part* b,
                             int32_t version = get_save_ver()) {
    EXPECT_EQ(b->type, a->type);
    EXPECT_EQ(b->rel_part_eps, a->rel_part_eps);
    EXPECT_EQ(b->model_eps, a->model_eps);
    EXPECT_EQ(b->fixed_model_eps, a->fixed_model_eps);
    EXPECT_EQ(b->max_part_size, a->max_part_size);
    EXPECT_EQ(b->first_ent_id, a->first_ent_id);
    EXPECT_EQ(b->insert_layer_id, a->insert_layer_id);
    EXPECT_EQ(b->tab_key, a->tab_key);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(b->outline[i][j], a->outline[i][j]) << i << "," << j;
    const sld_part* pa = a;
    sld_part* pb = const_cast<sld_part*>(b);
    ASSERT_EQ(xar_count(&pb->attrib_array), xar_count(&const_cast<sld_part*>(pa)->attrib_array));
    for (int32_t i = 0; i < xar_count(&pb->attrib_array); ++i)
        EXPECT_EQ(b->attrib_array[i], a->attrib_array[i]) << "attribute word " << i;
    ASSERT_EQ(b->layer_count, a->layer_count);
    const int32_t layers = xar_count(&const_cast<sld_part*>(pa)->layer_list);
    ASSERT_EQ(xar_count(&pb->layer_list), layers);
    for (int32_t i = 0; i < layers; ++i) {
        EXPECT_EQ(b->layer_list[i].feat_id, a->layer_list[i].feat_id);
        EXPECT_EQ(b->layer_list[i].layer_id, a->layer_list[i].layer_id);
    }
    const td_feature_record* fa = a->first_feat_ptr;
    const td_feature_record* fb = b->first_feat_ptr;
    for (; fa != nullptr && fb != nullptr; fa = fa->next_feat_ptr, fb = fb->next_feat_ptr) {
        expect_same_feature(fa, fb, version);
        // The key table of the part read holds each feature under its id.
        EXPECT_EQ(dbkey_get(b, fb->id), fb);
    }
    EXPECT_EQ(fa, nullptr) << "the part read has fewer features";
    EXPECT_EQ(fb, nullptr) << "the part read has more features";
    EXPECT_EQ(b->last_feat_ptr != nullptr ? b->last_feat_ptr->id : -1,
              a->last_feat_ptr != nullptr ? a->last_feat_ptr->id : -1);
}

} // namespace store_test
