// The old-format switch (regen/old_format.h).
#include <regen/old_format.h>

namespace {

// On at start; a store turns it off while it converts a part for an older file.
int32_t g_old_format_switch = 1;

} // namespace

extern "C" {

int32_t set_old_format_switch(int32_t value) {
    const int32_t previous = g_old_format_switch;
    g_old_format_switch = value;
    return previous;
}

int32_t old_format_switch(void) {
    return g_old_format_switch;
}

} // extern "C"
