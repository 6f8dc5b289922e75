// The part outline after a feature: which of the geometry list's, the quilts' and the feature
// entities' boxes are taken, recomputed or reused from the part's cache, and how a flat union is
// widened. The list outline and the quilts' activity are reached by name; here test functions
// bound under those names answer a fixed box per geometry list.
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_create.h>
#include <store/feat_list.h>
#include <store/geom_records.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <units/model_units.h>
#include <units/units.h>

#include <kernel/status.h>
#include <qb/registry.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>

namespace {

using box6 = std::array<double, 6>;

// The box each geometry list answers, by its first surface.
std::map<const geom_record*, box6> g_list_boxes;
int g_quilts_active = 0;
int g_list_calls = 0;

extern "C" int fake_list_outline(const geom_record* first, const double (*)[3], double box[2][3]) {
    ++g_list_calls;
    const auto it = g_list_boxes.find(first);
    if (it == g_list_boxes.end())
        return 1;
    for (int j = 0; j < 3; ++j) {
        box[0][j] = it->second[j];
        box[1][j] = it->second[3 + j];
    }
    return 0;
}

extern "C" int fake_quilts_active(const sld_part*) {
    return g_quilts_active;
}

box6 flat(const double box[2][3]) {
    return {box[0][0], box[0][1], box[0][2], box[1][0], box[1][1], box[1][2]};
}

struct PartOutline : ::testing::Test {
    sld_part* part = nullptr;
    td_feature_record* feature = nullptr;
    geom_record part_geom{};
    geom_record quilt_geoms[4]{};
    quilt_record quilts[4]{};

    static void SetUpTestSuite() {
        ASSERT_EQ(um_initiate_std(0), K_OK);
        kkSetUnitsFileMode(1);
        tal_bind("geom_list_outline", reinterpret_cast<tal_func>(&fake_list_outline));
        tal_bind("part_has_active_quilts", reinterpret_cast<tal_func>(&fake_quilts_active));
    }
    void SetUp() override {
        g_list_boxes.clear();
        g_quilts_active = 0;
        g_list_calls = 0;
        part = alloc_part_model();
        set_cur_part(part);
        feature = create_feature(part, 0);
        for (int i = 0; i < 4; ++i) {
            quilts[i].used_by_feat_id = -1;
            quilts[i].feat_id = feature->id;
            quilts[i].first_geom_ptr = &quilt_geoms[i];
            quilts[i].next_quilt_ptr = i + 1 < 4 ? &quilts[i + 1] : nullptr;
        }
    }
    void TearDown() override {
        part->frst_geom_ptr = nullptr;
        part->first_quilt_ptr = nullptr;
        swap_cur_feat(nullptr);
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        set_cur_part(nullptr);
        free_g_model(part);
    }
    // A feature of its own of form `form`, owning quilt i.
    td_feature_record* quilt_owner(int i, int32_t form) {
        td_feature_record* owner = create_feature(part, 0);
        owner->feat_type_ptr->type = form;
        quilts[i].feat_id = owner->id;
        return owner;
    }
};

TEST_F(PartOutline, GeometryBoxFlatInZIsWidenedByHalfTheMeanOfTheOthers) {
    part->frst_geom_ptr = &part_geom;
    g_list_boxes[&part_geom] = {0, 0, 0, 10, 8, 0};
    ASSERT_EQ(update_part_outline(part, feature), K_OK);
    // Extents 10, 8 and 0: the flat one grows by (10 + 8) / 2 / 2 = 4.5 on each side.
    EXPECT_EQ(flat(part->outline), (box6{0, 0, -4.5, 10, 8, 4.5}));
    // The cache keeps the box as computed, not widened.
    EXPECT_EQ(flat(part->outline_boxes[0]), (box6{0, 0, 0, 10, 8, 0}));
}

TEST_F(PartOutline, ActiveQuiltsAddTheirListsExceptUsedAndZoneQuilts) {
    part->frst_geom_ptr = &part_geom;
    part->first_quilt_ptr = &quilts[0];
    g_quilts_active = 1;
    g_list_boxes[&part_geom] = {0, 0, 0, 10, 8, 1};
    g_list_boxes[&quilt_geoms[0]] = {-5, 0, 0, 0, 1, 1};
    g_list_boxes[&quilt_geoms[1]] = {100, 100, 100, 200, 200, 200}; // used by a feature
    g_list_boxes[&quilt_geoms[2]] = {0, -70, 0, 1, 0, 1};           // a zone quilt
    g_list_boxes[&quilt_geoms[3]] = {0, 0, 0, 1, 1, 30};            // form 932 with plain data
    quilts[1].used_by_feat_id = 7;
    quilt_owner(2, 1052);
    quilt_owner(3, 932);
    ASSERT_EQ(update_part_outline(part, feature), K_OK);
    EXPECT_EQ(flat(part->outline), (box6{-5, 0, 0, 10, 8, 30}));
    EXPECT_EQ(flat(part->outline_boxes[1]), (box6{-5, 0, 0, 1, 1, 30}));
}

TEST_F(PartOutline, InactiveQuiltsAreNotAsked) {
    part->first_quilt_ptr = &quilts[0];
    g_list_boxes[&quilt_geoms[0]] = {0, 0, 0, 1, 1, 1};
    const double before[2][3] = {{1, 2, 3}, {4, 5, 6}};
    std::memcpy(part->outline, before, sizeof before);
    ASSERT_EQ(update_part_outline(part, feature), K_OK);
    EXPECT_EQ(g_list_calls, 0);
    // No box at all: the outline stays as it was.
    EXPECT_EQ(flat(part->outline), (box6{1, 2, 3, 4, 5, 6}));
}

TEST_F(PartOutline, CachedGeometryBoxReusedOnlyForAFeatureThatKeepsIt) {
    part->frst_geom_ptr = &part_geom;
    g_list_boxes[&part_geom] = {0, 0, 0, 1, 1, 1};
    ASSERT_EQ(update_part_outline(part, feature), K_OK);
    g_list_boxes[&part_geom] = {0, 0, 0, 2, 2, 2};

    set_feat_attr(feature, 31); // the feature leaves the geometry box as it was
    ASSERT_EQ(update_part_outline(part, feature), K_OK);
    EXPECT_EQ(flat(part->outline), (box6{0, 0, 0, 1, 1, 1}));

    clear_feat_attr(feature, 31);
    ASSERT_EQ(update_part_outline(part, feature), K_OK);
    EXPECT_EQ(flat(part->outline), (box6{0, 0, 0, 2, 2, 2}));
}

TEST_F(PartOutline, CachedQuiltBoxIsReusedOnceSet) {
    part->first_quilt_ptr = &quilts[0];
    g_quilts_active = 1;
    g_list_boxes[&quilt_geoms[0]] = {0, 0, 0, 1, 1, 1};
    ASSERT_EQ(update_part_outline(part, feature), K_OK);
    g_list_boxes[&quilt_geoms[0]] = {0, 0, 0, 3, 3, 3};
    const int calls = g_list_calls;
    ASSERT_EQ(update_part_outline(part, feature), K_OK);
    EXPECT_EQ(g_list_calls, calls);
    EXPECT_EQ(flat(part->outline), (box6{0, 0, 0, 1, 1, 1}));
}

TEST_F(PartOutline, MissingPartOrFeature) {
    EXPECT_EQ(update_part_outline(nullptr, feature), K_MISSING_RECORD);
    EXPECT_EQ(update_part_outline(part, nullptr), K_MISSING_RECORD);
    EXPECT_EQ(post_regen_updates(nullptr, feature, nullptr), K_MISSING_RECORD);
    EXPECT_EQ(post_regen_updates(part, nullptr, nullptr), K_MISSING_RECORD);
}

TEST_F(PartOutline, PostRegenerationUpdatesEndWithTheOutline) {
    part->frst_geom_ptr = &part_geom;
    g_list_boxes[&part_geom] = {0, 0, 0, 4, 4, 4};
    ASSERT_EQ(post_regen_updates(part, feature, part->frst_geom_ptr), K_OK);
    EXPECT_EQ(flat(part->outline), (box6{0, 0, 0, 4, 4, 4}));
}

} // namespace
