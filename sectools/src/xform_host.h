// Host switches and host functions that the transforms, trims and conic conversions of section
// entities reach by registry name. Each is looked up once, at its first use, and kept for the
// life of the process; a switch that nobody bound is on.
#pragma once
#include <qb/registry.h>

namespace sectools_xform {

typedef int (*host_switch_fn)(void);

// The function bound under `name`, or null when the registry has none.
inline tal_func bound_or_null(const char* name) {
    const tal_func f = tal_call(name);
    return f == tal_call_get_default() ? nullptr : f;
}

// The answer of the switch whose looked-up function `cached` keeps: on (1) when unbound.
inline int switch_on(tal_func cached) {
    return cached ? (reinterpret_cast<host_switch_fn>(cached)() != 0 ? 1 : 0) : 1;
}

} // namespace sectools_xform
