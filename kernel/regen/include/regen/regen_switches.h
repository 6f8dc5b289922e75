// Process-wide switches of feature regeneration.
//
// The topology check mode: while it is non-zero, regeneration restores chains from sorted id
// lists and checks the topology increments it applies. It starts on (1), the kernel start-up sets
// it on again, and a few operations switch it off around work whose intermediate topology is
// knowingly incomplete, putting the previous value back afterwards.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

QUARNEL_BEGIN_C

enum topology_check_mode : int32_t {
    TOPOLOGY_CHECK_OFF = 0,
    TOPOLOGY_CHECK_ON = 1,
};

// Stores `mode` as the topology check mode and answers the previous one.
int32_t swap_topology_check_mode(int32_t mode);

QUARNEL_END_C
