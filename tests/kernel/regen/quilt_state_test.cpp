// The activity of quilts: a quilt is active while no feature uses it up.
#include <regen/quilt_state.h>
#include <store/geom_records.h>
#include <store/part.h>

#include <gtest/gtest.h>

namespace {

TEST(QuiltState, ActiveWhileNoFeatureUsesIt) {
    quilt_record q{};
    q.used_by_feat_id = -1;
    EXPECT_EQ(is_active_quilt(&q), 1);
    q.used_by_feat_id = 12;
    EXPECT_EQ(is_active_quilt(&q), 0);
    q.used_by_feat_id = 0;
    EXPECT_EQ(is_active_quilt(&q), 0);
    EXPECT_EQ(is_active_quilt(nullptr), 0);
}

TEST(QuiltState, APartHasActiveQuiltsWhenAnyOfItsListIs) {
    quilt_record used{};
    used.used_by_feat_id = 4;
    quilt_record active{};
    active.used_by_feat_id = -1;
    sld_part part{};
    EXPECT_EQ(part_has_active_quilts(&part), 0);
    part.first_quilt_ptr = &used;
    EXPECT_EQ(part_has_active_quilts(&part), 0);
    used.next_quilt_ptr = &active;
    EXPECT_EQ(part_has_active_quilts(&part), 1);
    EXPECT_EQ(part_has_active_quilts(nullptr), 0);
}

} // namespace
