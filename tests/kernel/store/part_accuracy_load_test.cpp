// The accuracy context at load, before any part has been made current: its own process, since
// nothing resets the context.
#include <store/part_accuracy.h>

#include <gtest/gtest.h>

TEST(PartAccuracyAtLoad, DefaultContext) {
    EXPECT_EQ(get_cur_part(), nullptr);
    EXPECT_EQ(get_cur_solid_part(), nullptr);
    EXPECT_EQ(get_new_part_eps(), 0.1);
    EXPECT_EQ(get_cur_part_eps(), 1.0);
    EXPECT_EQ(get_part_size(), 1000.0);
    EXPECT_EQ(get_accuracy_size(), 1000.0);
    EXPECT_EQ(get_cur_rel_accuracy(), 0.001);
    EXPECT_EQ(get_size_step_factor(), 5e-05);
    EXPECT_EQ(is_fixed_accuracy(), 0);
    // The larger of maximum and outline is the reference size until a caller says otherwise.
    EXPECT_EQ(swap_accuracy_use_outline(1), 1);
    // Null made current changes nothing.
    set_cur_part(nullptr);
    EXPECT_EQ(get_new_part_eps(), 0.1);
}
