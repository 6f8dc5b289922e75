// Feature creation with a host bound before the kernel first runs: the host's "init_tal_feat"
// hears of every new feature and the kernel then leaves the feature's local system to it; the
// host's own feature ids are mapped to keys for their layer ids.
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_create.h>
#include <store/feat_list.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <units/model_units.h>
#include <units/units.h>

#include <kernel/status.h>
#include <qb/registry.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<std::pair<sld_part*, td_feature_record*>> g_told;
int32_t g_mapped_key = -1;

extern "C" int host_init_tal_feat(sld_part* part, td_feature_record* feature) {
    g_told.emplace_back(part, feature);
    return 55; // whatever the host answers, the kernel goes on
}

extern "C" int32_t host_dbkey_map(sld_part*, int32_t id) {
    return id == -2500 ? g_mapped_key : -1;
}

struct FeatCreateHost : ::testing::Test {
    sld_part* part = nullptr;

    static void SetUpTestSuite() {
        tal_bind("init_tal_feat", reinterpret_cast<tal_func>(&host_init_tal_feat));
        tal_bind("dbkey_map", reinterpret_cast<tal_func>(&host_dbkey_map));
        ASSERT_EQ(um_initiate_std(0), K_OK);
        kkSetUnitsFileMode(1);
    }
    void SetUp() override {
        g_told.clear();
        part = alloc_part_model();
        set_cur_part(part);
    }
    void TearDown() override {
        swap_cur_feat(nullptr);
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        set_cur_part(nullptr);
        free_g_model(part);
    }
};

TEST_F(FeatCreateHost, TheHostHearsOfEachNewFeatureAndKeepsItsLocalSystem) {
    td_feature_record* a = create_feature(part, 1);
    td_feature_record* loose = nullptr;
    ASSERT_EQ(init_tal_feat(nullptr, &loose, 0, -1, FEAT_NEW_ID, 0), K_OK);
    ASSERT_EQ(g_told.size(), 2u);
    EXPECT_EQ(g_told[0], std::make_pair(part, a));
    EXPECT_EQ(g_told[1], std::make_pair(static_cast<sld_part*>(nullptr), loose));
    // The feature was registered before the host heard of it.
    EXPECT_EQ(dbkey_get(part, a->id), a);
    EXPECT_EQ(a->local_sys, nullptr);
    EXPECT_EQ(loose->local_sys, nullptr);
    release_feat_record(loose);
}

TEST_F(FeatCreateHost, HostIdsAreMappedToKeysForTheirLayerIds) {
    td_feature_record* a = create_feature(part, 0);
    td_feature_record* b = create_feature(part, 0);
    ASSERT_TRUE(a && b);
    part->layer_list[1].layer_id = LAYER_SET_ASIDE;
    g_mapped_key = b->id;
    EXPECT_EQ(feat_layer_id_by_id(part, -2500), LAYER_SET_ASIDE);
    EXPECT_EQ(feat_layer_is_set_by_id(part, -2500), 1);
    g_mapped_key = a->id;
    EXPECT_EQ(feat_layer_id_by_id(part, -2500), LAYER_REGULAR);
    EXPECT_EQ(feat_layer_is_set_by_id(part, -2500), 0);
    // Outside -3001 to -2001 the host is not asked: a negative id names no feature.
    EXPECT_EQ(feat_layer_id_by_id(part, -4000), 0);
    EXPECT_EQ(feat_layer_id_by_id(part, -2000), 0);
}

} // namespace
