// Compatibility fixes of the current feature.
#include <store/fix_bits.h>

extern "C" int cur_fix_is_on(int32_t /*fix*/) {
    // Without a valid id context every fix is on: newly made geometry takes the newest behaviour.
    return 1;
}
