// Copies of an id table: every field, the fix bits, the conversion data, the dates and the
// component history land in a table of their own (the source freed afterwards leaves the copy
// intact under the leak and use-after-free checks); shared blocks are reported and kept; the
// highest id of a table with and without sub-table keys.
#include <store/dbkey.h>
#include <store/feat_create.h>
#include <store/fid_tab.h>
#include <store/fid_tab_copy.h>
#include <store/fidtab_field.h>
#include <store/fix_bits.h>
#include <store/part.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <units/model_units.h>
#include <units/units.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/xar.h>
#include <qb_test/stderr_capture.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A history element of field `type` (stored layout, first word the id).
void add_history(fid_tab* t, int32_t type, int32_t id) {
    int32_t rec[6] = {id, 1, 2, 3, 4, 5};
    const int32_t* p = rec;
    ASSERT_EQ(fidtab_field_append(t, type, 1, &p), K_OK);
}

std::vector<int32_t> ids_of(fid_tab* t, int32_t type) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < fidtab_field_count(t, type); ++i)
        out.push_back(*static_cast<int32_t*>(fidtab_field_access(t, type, i)));
    return out;
}

fid_tab* filled_table() {
    fid_tab* t = alloc_fid_tab(nullptr, 1);
    add_history(t, FIDTAB_SURF, 7);
    add_history(t, FIDTAB_SURF, 3);
    add_history(t, FIDTAB_EDGE, 11);
    fidtab_field_alloc_if_null(t, FIDTAB_MISC);
    add_history(t, FIDTAB_MISC, 5);
    add_history(t, FIDTAB_LO, 9);
    const int32_t parents[] = {40, 41};
    fidtab_field_append(t, FIDTAB_PARENT, 2, parents);
    fidtab_fix_bits_ensure(t, nullptr);
    if (!t->feat_dates_ptr)
        t->feat_dates_ptr = static_cast<feat_dates*>(getmem(sizeof(feat_dates)));
    t->feat_dates_ptr->creat_date = 5001;
    t->feat_dates_ptr->regen_date = 5002;
    comp_hist_entry entry{70, static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 2))};
    const int32_t comps[] = {71, 72, 73};
    xar_append(&entry.component_ids, 3, comps);
    t->comp_hist = static_cast<comp_hist_entry*>(xar_alloc(0, sizeof(comp_hist_entry), 2));
    xar_append(&t->comp_hist, 1, &entry);
    t->cvt_feat_dat = static_cast<cvt_feat_data*>(getmem(sizeof(cvt_feat_data)));
    t->cvt_feat_dat->words[0] = 61;
    t->cvt_feat_dat->words[1] = 62;
    t->cvt_feat_dat->values = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 2));
    const int32_t values[] = {63, 64};
    xar_append(&t->cvt_feat_dat->values, 2, values);
    return t;
}

TEST(FidTabCopy, ACopyOwnsEverythingItHolds) {
    fid_tab* source = filled_table();
    for (int new_flag : {1, 0}) {
        SCOPED_TRACE(new_flag);
        fid_tab* copy = new_flag ? nullptr : alloc_fid_tab(nullptr, 1);
        if (!new_flag)
            add_history(copy, FIDTAB_SURF, 99); // reinitialised away
        fid_tab* before = copy;
        ASSERT_EQ(copy_fid_tab(source, &copy, new_flag), K_OK);
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy, source);
        if (!new_flag)
            EXPECT_EQ(copy, before); // the same block, reused
        EXPECT_EQ(ids_of(copy, FIDTAB_SURF), (std::vector<int32_t>{3, 7}));
        EXPECT_EQ(ids_of(copy, FIDTAB_EDGE), (std::vector<int32_t>{11}));
        EXPECT_EQ(ids_of(copy, FIDTAB_MISC), (std::vector<int32_t>{5}));
        EXPECT_EQ(ids_of(copy, FIDTAB_LO), (std::vector<int32_t>{9}));
        EXPECT_EQ(ids_of(copy, FIDTAB_PARENT), (std::vector<int32_t>{40, 41}));
        ASSERT_NE(copy->feat_dates_ptr, nullptr);
        EXPECT_NE(copy->feat_dates_ptr, source->feat_dates_ptr);
        EXPECT_EQ(copy->feat_dates_ptr->creat_date, 5001);
        EXPECT_EQ(copy->feat_dates_ptr->regen_date, 5002);
        ASSERT_EQ(xar_count(&copy->comp_hist), 1);
        EXPECT_EQ(copy->comp_hist[0].owner_id, 70);
        ASSERT_NE(copy->comp_hist[0].component_ids, source->comp_hist[0].component_ids);
        EXPECT_EQ(xar_count(&copy->comp_hist[0].component_ids), 3);
        EXPECT_EQ(copy->comp_hist[0].component_ids[2], 73);
        EXPECT_EQ(copy->cr_flags_xar != nullptr, source->cr_flags_xar != nullptr);
        ASSERT_NE(copy->cvt_feat_dat, nullptr);
        ASSERT_NE(copy->cvt_feat_dat, source->cvt_feat_dat);
        EXPECT_EQ(copy->cvt_feat_dat->words[1], 62);
        ASSERT_NE(copy->cvt_feat_dat->values, source->cvt_feat_dat->values);
        ASSERT_EQ(xar_count(&copy->cvt_feat_dat->values), 2);
        EXPECT_EQ(copy->cvt_feat_dat->values[1], 64);
        free_fid_tab(copy);
    }
    free_fid_tab(source);
}

TEST(FidTabCopy, SharedBlocksAreReportedAndKept) {
    fid_tab* t = filled_table();
    feat_dates* dates = t->feat_dates_ptr;
    std::string err =
        qb_test::stderr_of([&] { EXPECT_EQ(copy_feat_dates(t, t), K_INVALID_INPUT); });
    EXPECT_NE(err.find("target has same ptr, so source ptr about to be freed!"), std::string::npos);
    EXPECT_EQ(t->feat_dates_ptr, dates);
    EXPECT_EQ(dates->regen_date, 5002);
    err = qb_test::stderr_of([&] { EXPECT_EQ(copy_compcrv_hist(t, t), K_INVALID_INPUT); });
    EXPECT_NE(err.find("target has same ptr"), std::string::npos);
    EXPECT_EQ(t->comp_hist[0].component_ids[0], 71);
    cvt_feat_data* cvt = t->cvt_feat_dat;
    err = qb_test::stderr_of([&] { EXPECT_EQ(copy_cvt_feat_dat(t, t), K_INVALID_INPUT); });
    EXPECT_NE(err.find("target has same ptr"), std::string::npos);
    EXPECT_EQ(t->cvt_feat_dat, cvt);
    EXPECT_EQ(cvt->values[0], 63);
    // A whole table onto itself stays as it is.
    fid_tab* slot = t;
    EXPECT_EQ(copy_fid_tab(t, &slot, 0), K_OK);
    EXPECT_EQ(ids_of(t, FIDTAB_SURF), (std::vector<int32_t>{3, 7}));
    // A source without dates takes the destination's away.
    fid_tab* bare = alloc_fid_tab(nullptr, 1);
    relmem(&bare->feat_dates_ptr);
    EXPECT_EQ(copy_feat_dates(bare, t), K_OK);
    EXPECT_EQ(t->feat_dates_ptr, nullptr);
    EXPECT_EQ(copy_cvt_feat_dat(bare, t), K_OK); // so does one without conversion data
    EXPECT_EQ(t->cvt_feat_dat, nullptr);
    EXPECT_EQ(copy_feat_dates(nullptr, t), K_INVALID_INPUT);
    qb_test::stderr_of([&] { EXPECT_EQ(copy_fid_tab(nullptr, &slot, 1), K_INVALID_INPUT); });
    free_fid_tab(bare);
    free_fid_tab(t);
}

TEST(FidTabCopy, HighestIdWithAndWithoutSubtableKeys) {
    fid_tab* t = alloc_fid_tab(nullptr, 1);
    int32_t max = 4;
    EXPECT_EQ(max_id_in_idtab(t, 0, &max), 4); // empty: unchanged
    EXPECT_EQ(max_id_in_idtab(nullptr, 1, &max), 4);
    add_history(t, FIDTAB_SURF, 12);
    add_history(t, FIDTAB_EDGE, 30);
    const int32_t sub = dbkey_make_subtable_key(2, 5);
    add_history(t, FIDTAB_LO, sub);
    add_history(t, FIDTAB_LO, 8);
    EXPECT_EQ(max_id_in_idtab(t, 0, &max), 30);
    EXPECT_EQ(max, 30);
    max = 4;
    EXPECT_EQ(max_id_in_idtab(t, 1, &max), sub);
    max = 100;
    EXPECT_EQ(max_id_in_idtab(t, 0, &max), 100);
    free_fid_tab(t);
}

TEST(FidTabCopy, SubtableGrowsToTheFeaturesHighestKey) {
    ASSERT_EQ(um_initiate_std(0), K_OK);
    kkSetUnitsFileMode(1);
    sld_part* part = alloc_part_model();
    td_feature_record* feature = nullptr;
    ASSERT_EQ(init_tal_feat(part, &feature, 0, -1, -1, 0), K_OK);
    ASSERT_NE(dbkey_add(part, &part->id, 0, 3), -1); // sub-table 3 with one key
    EXPECT_EQ(dbkey_count_in(part, 3), 1);
    add_history(feature->idtab_ptr, FIDTAB_SURF, 6);
    EXPECT_EQ(grow_key_subtable_for_feat(part, feature), K_OK); // a plain key: nothing
    EXPECT_EQ(dbkey_count_in(part, 3), 1);
    fidtab_field_alloc_if_null(feature->idtab_ptr, FIDTAB_MISC);
    add_history(feature->idtab_ptr, FIDTAB_MISC, dbkey_make_subtable_key(3, 0));
    EXPECT_EQ(grow_key_subtable_for_feat(part, feature), K_OK); // index 0 is inside
    EXPECT_EQ(dbkey_count_in(part, 3), 1);
    add_history(feature->idtab_ptr, FIDTAB_EDGE, dbkey_make_subtable_key(3, 7));
    EXPECT_EQ(grow_key_subtable_for_feat(part, feature), K_OK);
    EXPECT_EQ(dbkey_count_in(part, 3), 8);
    EXPECT_EQ(grow_key_subtable_for_feat(nullptr, feature), K_INVALID_INPUT);
    EXPECT_EQ(grow_key_subtable_for_feat(part, nullptr), K_INVALID_INPUT);
    dbkey_put(part, nullptr, feature->id);
    release_feat_record(feature);
    free_g_model(part);
}

} // namespace
