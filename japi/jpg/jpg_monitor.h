// Monitor lines of the visualisation libraries: a line prints when a bit of its library's
// channel flags is set, after the header "<program> MONITOR:<channel>: ".
#pragma once

#include "jpg/jpg_output.h"

#include <string.h>

// Flags of the channel registered under `name`, 0 while no library registered it.
static inline uint32_t ijpgMonitorFlags(const char* name) {
    int count = jpgChannelCount();
    for (int i = 2; i < count; ++i) {
        jpgChannel* c = jpgChannelGet(i);
        if (c && c->name && strcmp(c->name, name) == 0)
            return c->flags;
    }
    return 0;
}

static inline bool ijpgMonitorOn(const char* name, uint32_t bit) {
    return (ijpgMonitorFlags(name) & bit) != 0;
}

static inline void ijpgMonitorHeader(const char* name) {
    jpgPrintStamped("%s MONITOR:%s: ", jpgOutputStateGet()->program_name, name);
}

// Prints the header and the line when the bit is set.
#define IJPG_MONITOR(channel, bit, ...)                                                            \
    do {                                                                                           \
        if (ijpgMonitorOn(channel, bit)) {                                                         \
            ijpgMonitorHeader(channel);                                                            \
            jpgPrintf(__VA_ARGS__);                                                                \
        }                                                                                          \
    } while (0)
