// Periods shortened by just_below and the leaders of merged-surface groups.
#include <store/split_merge_services.h>

#include <qb/xar.h>
#include <store/part.h>
#include <store/part_subrecords.h>

#include <gtest/gtest.h>

namespace {

TEST(JustBelow, ScalesByTheFixedFactor) {
    EXPECT_DOUBLE_EQ(just_below(6.283185307179586), 6.283185307179586 * 0.9991087323186854);
    EXPECT_EQ(just_below(0.0), 0.0);
    EXPECT_LT(just_below(1.0), 1.0);
}

TEST(MergedGroupLeader, LaterMembersNameTheFirst) {
    sld_part part{};
    EXPECT_EQ(merged_group_leader(&part, 5), -1);
    ASSERT_NE(part.merged_srfs, nullptr); // created empty on first use
    EXPECT_EQ(xar_count(&part.merged_srfs), 0);
    // Groups {7, 8, 9} and {3, 5}.
    const int32_t groups[2][3] = {{7, 8, 9}, {3, 5, 0}};
    const int32_t sizes[2] = {3, 2};
    for (int g = 0; g < 2; ++g) {
        auto* grp = static_cast<merged_srf*>(xar_alloc(0, sizeof(merged_srf), 4));
        for (int k = 0; k < sizes[g]; ++k) {
            merged_srf m{};
            m.geom_id = groups[g][k];
            xar_append(&grp, 1, &m);
        }
        xar_append(&part.merged_srfs, 1, &grp);
    }
    EXPECT_EQ(merged_group_leader(&part, 9), 7);
    EXPECT_EQ(merged_group_leader(&part, 8), 7);
    EXPECT_EQ(merged_group_leader(&part, 5), 3);
    EXPECT_EQ(merged_group_leader(&part, 7), -1); // the leader itself is not a later member
    EXPECT_EQ(merged_group_leader(&part, 4), -1);
    EXPECT_EQ(merged_group_leader(nullptr, 9), -1);
    free_xar_xar(&part.merged_srfs);
}

} // namespace
