// A part current with a feature being regenerated, for tests that make registered records.
#pragma once
#include <store/feat_create.h>
#include <store/fix_bits.h>
#include <store/id_context.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>

#include <gtest/gtest.h>

#include <stdint.h>

namespace store_test {

// Records made under the fixture take their ids from the feature's id table (KEY_REUSE); the id
// context, the current part and the part itself are released after. A fixture with more to set
// up derives from this one: its SetUp calls this SetUp first (under ASSERT_NO_FATAL_FAILURE), its
// TearDown puts back its own state and then calls this TearDown.
struct feature_part_test : ::testing::Test {
    sld_part* part = nullptr;
    td_feature_record* feat = nullptr;
    void SetUp() override {
        part = alloc_part_model();
        set_cur_part(part);
        feat = create_feature(part, 0);
        ASSERT_NE(feat, nullptr);
        set_fid_mode(KEY_REUSE, feat->idtab_ptr, feat->id);
    }
    void TearDown() override {
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        set_cur_part(nullptr);
        free_g_model(part);
    }
    // Sets or clears one compatibility fix of the feature.
    void fix(int32_t f, bool on) { fidtab_fix_bit_set(feat->idtab_ptr, f, on ? 1 : 0); }
};

} // namespace store_test
