// The updates after a feature regenerated check the part's geometry first, through the check the
// kernel library binds as "valid_part_geometry": a part that fails it is reported and the updates
// go on; without the check bound nothing is reported.
#include <regen/store_geom.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_list.h>
#include <store/geom_records.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <units/model_units.h>
#include <units/units.h>

#include <kernel/status.h>
#include <qb/registry.h>

#include <store_test/features.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct SettleCheck : ::testing::Test {
    sld_part* part = nullptr;
    td_feature_record* feature = nullptr;
    geom_record srf{};

    static void SetUpTestSuite() {
        ASSERT_EQ(um_initiate_std(0), K_OK);
        kkSetUnitsFileMode(1);
    }
    void SetUp() override {
        part = alloc_part_model();
        feature = store_test::new_hand_feature(part, 917);
        ASSERT_EQ(insert_layer_entry(&part->layer_list, -1, feature->id, LAYER_REGULAR), K_OK);
        ASSERT_EQ(relink_feat_chain(part, 0), K_OK);
        // A registered surface without contours: the check answers 224.
        srf.db_type = DB_TYPE_GEOM;
        srf.geom_type = 34;
        srf.feat_id = feature->id;
        srf.model_ptr = part;
        srf.geom_id = dbkey_add(part, &srf, 0, -1);
        part->frst_geom_ptr = &srf;
        set_cur_part(part);
    }
    void TearDown() override {
        tal_bind("valid_part_geometry", tal_call_get_default());
        part->frst_geom_ptr = nullptr;
        dbkey_put(part, nullptr, srf.geom_id);
        set_cur_part(nullptr);
        free_g_model(part);
    }
    std::string updates_report() {
        testing::internal::CaptureStderr();
        EXPECT_EQ(post_regen_updates(part, feature, nullptr), K_OK);
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(SettleCheck, AFailedCheckIsReportedAndTheUpdatesGoOn) {
    ASSERT_TRUE(tal_bind("valid_part_geometry", reinterpret_cast<tal_func>(&valid_part_geometry)));
    const std::string out = updates_report();
    EXPECT_NE(out.find("invalid geometry"), std::string::npos) << out;
}

TEST_F(SettleCheck, AValidPartIsNotReported) {
    ASSERT_TRUE(tal_bind("valid_part_geometry", reinterpret_cast<tal_func>(&valid_part_geometry)));
    part->frst_geom_ptr = nullptr; // nothing to check
    const std::string out = updates_report();
    EXPECT_EQ(out.find("invalid geometry"), std::string::npos) << out;
}

TEST_F(SettleCheck, WithoutTheCheckNothingIsReported) {
    const std::string out = updates_report();
    EXPECT_EQ(out.find("invalid geometry"), std::string::npos) << out;
}

} // namespace
