// Which features may make surfaces anew while ids are taken from history (KEY_REASSIGN): the
// feature forms and choices that allow it, the option flags of the feature's choices with and
// without fix 1882, and the host's checks, bound before the kernel first asks them.
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_create.h>
#include <store/feat_list.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <store/record_create.h>
#include <units/model_units.h>
#include <units/units.h>

#include "../../support/store_test/features.h"

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The host's answers, by check name; a check not in the map answers 0.
std::map<std::string, int> g_host;

extern "C" int host_hole_thread(td_feature_record*) {
    return g_host["is_22_hole_thread_correction_allowed"];
}
extern "C" int host_cbore(td_feature_record*) {
    return g_host["allow_same_cbore_csink_dia_in_hole_feat"];
}
extern "C" int host_sket_text(td_feature_record*) {
    return g_host["sket_text_by_param_exists_in_feat"];
}
extern "C" int host_revolved(sld_part*, td_feature_record*) {
    return g_host["is_var_revolved_360_feat"];
}

constexpr int32_t FIX_OPTION_CONFIRM = 1882;
constexpr int32_t HIST_SWEPT = 200;
constexpr int32_t HIST_TOP = 201;

struct Recreation : ::testing::Test {
    sld_part* part = nullptr;
    int32_t n_feats = 0;

    static void SetUpTestSuite() {
        ASSERT_EQ(um_initiate_std(0), K_OK);
        kkSetUnitsFileMode(1);
        tal_bind("is_22_hole_thread_correction_allowed",
                 reinterpret_cast<tal_func>(&host_hole_thread));
        tal_bind("allow_same_cbore_csink_dia_in_hole_feat",
                 reinterpret_cast<tal_func>(&host_cbore));
        tal_bind("sket_text_by_param_exists_in_feat", reinterpret_cast<tal_func>(&host_sket_text));
        tal_bind("is_var_revolved_360_feat", reinterpret_cast<tal_func>(&host_revolved));
    }
    void SetUp() override {
        g_host.clear();
        part = alloc_part_model();
        set_cur_part(part);
    }
    void TearDown() override {
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        set_cur_part(nullptr);
        free_g_model(part);
    }
    // A feature of the form with a choice record; `misc` choices set, `options` in the flag word.
    td_feature_record* feature(int32_t form, std::initializer_list<int32_t> misc = {},
                               int32_t options = 0) {
        td_feature_record* f = store_test::new_hand_feature(part, form);
        auto* choices = static_cast<feat_param_choice*>(getmem(sizeof(feat_param_choice)));
        for (int32_t c : misc)
            choices->misc_choice[c / 32] |= 1 << (c % 32);
        choices->draft_choice = options;
        f->feat_type_ptr->param_choice_ptr = choices;
        // In the part's chain, so that the part's release frees it.
        EXPECT_EQ(insert_layer_entry(&part->layer_list, n_feats++ - 1, f->id, LAYER_REGULAR), K_OK);
        EXPECT_EQ(relink_feat_chain(part, 0), K_OK);
        return f;
    }
    // Whether the feature may make a surface of the history type without a history of it.
    bool allowed(td_feature_record* f, int32_t hist_type) {
        set_fid_mode(KEY_REASSIGN, f->idtab_ptr, f->id);
        testing::internal::CaptureStdout();
        geom_record* g = make_geom(hist_type, 7, 0);
        testing::internal::GetCapturedStdout();
        if (g)
            release_geom(g);
        return g != nullptr;
    }
};

TEST_F(Recreation, FormsAndChoicesDecideForSweepLikeHistoriesOnly) {
    struct row {
        int32_t form;
        std::initializer_list<int32_t> misc;
        int32_t hist;
        bool expected;
    };
    const row rows[] = {
        {952, {}, HIST_SWEPT, true}, {952, {}, HIST_TOP, false}, // only the sweep-like types
        {1019, {}, 216, true},       {941, {}, HIST_SWEPT, false}, {941, {9}, HIST_SWEPT, true},
        {949, {8}, 2031, true},      {949, {30}, 2032, true},      {949, {}, HIST_SWEPT, false},
        {1130, {}, 204, true},       {1226, {}, 203, true},        {100, {}, HIST_SWEPT, false},
        {934, {}, HIST_TOP, true}, // form 934 makes anything
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "form " << r.form << " history " << r.hist);
        EXPECT_EQ(allowed(feature(r.form, r.misc), r.hist), r.expected);
    }
}

TEST_F(Recreation, OptionFlagsNeedTheConfirmingBitOnceFix1882IsOn) {
    constexpr int32_t bit7 = 1 << 7, bit17 = 1 << 17;
    struct row {
        int32_t options;
        bool choice0;
        bool fix_on;
        bool expected;
    };
    const row rows[] = {
        {0, true, false, false},             // no option bit 7: nothing to confirm
        {bit7, false, false, false},         // before the fix, choice 0 confirms
        {bit7, true, false, true},           //
        {bit7 | bit17, false, false, false}, // ... and bit 17 does not
        {bit7 | bit17, false, true, true},   // with the fix, bit 17 confirms
        {bit7, true, true, false},           // ... and choice 0 no longer does
        {bit17, false, true, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << r.options << " choice0 " << r.choice0 << " fix " << r.fix_on);
        td_feature_record* f =
            r.choice0 ? feature(100, {0}, r.options) : feature(100, {}, r.options);
        fidtab_fix_bit_set(f->idtab_ptr, FIX_OPTION_CONFIRM, r.fix_on);
        EXPECT_EQ(allowed(f, HIST_SWEPT), r.expected);
    }
}

TEST_F(Recreation, EachHostCheckAllowsOnItsOwn) {
    for (const char* check :
         {"is_var_revolved_360_feat", "is_22_hole_thread_correction_allowed",
          "allow_same_cbore_csink_dia_in_hole_feat", "sket_text_by_param_exists_in_feat"}) {
        SCOPED_TRACE(check);
        g_host.clear();
        td_feature_record* f = feature(100);
        EXPECT_FALSE(allowed(f, HIST_SWEPT));
        g_host[check] = 1;
        EXPECT_TRUE(allowed(f, HIST_SWEPT));
        EXPECT_FALSE(allowed(f, HIST_TOP)); // still only for the sweep-like types
    }
}

} // namespace
