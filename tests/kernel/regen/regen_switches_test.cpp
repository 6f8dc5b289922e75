// The topology check mode of regeneration.
#include <regen/regen_switches.h>

#include <gtest/gtest.h>

namespace {

// Nothing else in this executable touches the mode, so the first swap sees its start value.
TEST(TopologyCheckMode, StartsOnAndEachSwapAnswersThePreviousMode) {
    EXPECT_EQ(swap_topology_check_mode(TOPOLOGY_CHECK_OFF), TOPOLOGY_CHECK_ON);
    EXPECT_EQ(swap_topology_check_mode(TOPOLOGY_CHECK_OFF), TOPOLOGY_CHECK_OFF);
    // The word holds whatever it is given: the display code distinguishes a mode -1.
    EXPECT_EQ(swap_topology_check_mode(-1), TOPOLOGY_CHECK_OFF);
    EXPECT_EQ(swap_topology_check_mode(TOPOLOGY_CHECK_ON), -1);
    EXPECT_EQ(swap_topology_check_mode(TOPOLOGY_CHECK_ON), TOPOLOGY_CHECK_ON);
}

} // namespace
