// Temporary feature sets with a host bound before the kernel first runs: the host hears when the
// part's temporary attributes change, and when it shrinks the key table itself the kernel leaves
// the table to it.
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_create.h>
#include <store/feat_list.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/tmp_feats.h>
#include <units/model_units.h>
#include <units/units.h>

#include <kernel/status.h>
#include <qb/registry.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<sld_part*> g_attrs_told;
std::vector<std::pair<sld_part*, int32_t>> g_shrinks;

extern "C" int host_upd_fam_tab_tmp_attrs(sld_part* part) {
    g_attrs_told.push_back(part);
    return 0;
}

extern "C" int host_shrink_key_array(sld_part* part, int32_t count) {
    g_shrinks.emplace_back(part, count);
    return dbkey_resize(part, count);
}

struct TmpFeatsHost : ::testing::Test {
    sld_part* part = nullptr;

    static void SetUpTestSuite() {
        tal_bind("upd_fam_tab_tmp_attrs", reinterpret_cast<tal_func>(&host_upd_fam_tab_tmp_attrs));
        tal_bind("shrink_key_array", reinterpret_cast<tal_func>(&host_shrink_key_array));
        ASSERT_EQ(um_initiate_std(0), K_OK);
        kkSetUnitsFileMode(1);
    }
    void SetUp() override {
        g_attrs_told.clear();
        g_shrinks.clear();
        part = alloc_part_model();
        set_cur_part(part);
    }
    void TearDown() override {
        remove_tmp_record(part);
        swap_cur_feat(nullptr);
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        set_cur_part(nullptr);
        free_g_model(part);
    }
};

TEST_F(TmpFeatsHost, TheHostHearsOfAttributesAndShrinksTheKeys) {
    td_feature_record* a = create_feature(part, 1);
    ASSERT_NE(a, nullptr);
    // Empty keys at the top: the kernel's own trim would cut them, the host's resize keeps them.
    dbkey_resize(part, 10);
    ASSERT_EQ(begin_tmp_features(part), K_OK);
    EXPECT_EQ(g_attrs_told, (std::vector<sld_part*>{part}));
    ASSERT_NE(create_temp_feature(part), nullptr);

    ASSERT_EQ(set_aside_tmp_features(part), 0);
    ASSERT_EQ(g_shrinks.size(), 1u);
    EXPECT_EQ(g_shrinks[0].first, part);
    EXPECT_EQ(g_shrinks[0].second, 10);
    EXPECT_EQ(dbkey_count(part), 10);
    // Attribute 215 was clear before: the temporary attributes are cleared and the host told.
    EXPECT_EQ(g_attrs_told, (std::vector<sld_part*>{part, part}));
    EXPECT_EQ(get_part_attr(part, PART_ATTR_TEMP_62), 0);

    ASSERT_EQ(relink_tmp_features(part), K_OK);
    EXPECT_EQ(g_attrs_told.size(), 3u);
    ASSERT_EQ(mark_part_features(part), K_OK);
    EXPECT_EQ(dbkey_count(part), 10);
    EXPECT_EQ(part->first_feat_ptr, a);
    EXPECT_EQ(part->last_feat_ptr, a);
}

} // namespace
