// Process-wide switches of feature regeneration.
#include <regen/regen_switches.h>

namespace {

// Plain process-wide word: regeneration runs on the caller's thread, and whoever switches the
// mode saves and restores it around nested work.
int32_t g_topology_check_mode = TOPOLOGY_CHECK_ON;

} // namespace

int32_t swap_topology_check_mode(int32_t mode) {
    const int32_t previous = g_topology_check_mode;
    g_topology_check_mode = mode;
    return previous;
}
