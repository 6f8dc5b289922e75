// Host hooks: the kernel's only way to reach the host application, the interface layer and
// optional modules. Each hook is a kernel function with a fixed name; at its first call it asks
// the named-function registry whether a function is bound under its key, keeps the answer for
// the life of the process, and from then on either forwards to that function or applies its own
// default. A function bound after a hook's first call is never seen by it: bind before the
// kernel first runs.
//
// Every hook is declared here from the one table in hook_table.def, so a caller that passes the
// wrong arguments does not compile. Most hooks answer 0, null or nothing when unbound; the
// table gives the others.
#pragma once
#include <stdint.h>

#include <hooks/hook_records.h>
#include <qb/registry.h>

// Answers of unbound hooks that are not kernel statuses.
enum hook_default_value : int {
    HK_TEMPLATE_UNBOUND = -8,        // TalSolidTemplateCreate: the host has no model template
    HK_FTTAB_MISC_UNBOUND = 0x10000, // fttab_misc_flag: the feature's default misc flags
    HK_OPERATION_UNBOUND = 2,        // get_feat_tab_operation: the operation it reports
    HK_MP_BOUND_FLAG = 0x80,         // model_mp_compute: added for the host's computation
    HK_MP_LIBRARY_FLAGS = 0x210,     // model_mp_compute: added for the library's computation
    HK_UV_STEPS_UNBOUND = -1,        // get_uv_ent_num_steps_g: the caller counts the steps itself
    HK_COPY_DATUM_PLAIN = 232,       // copy_datum_ent: the caller copies the datum plainly
    HK_SCHEMA_OWN = -1,              // schema routine hooks: unbound, the library runs its own
    HK_INIT_TAL_FEAT_UNBOUND = -1,   // init_tal_feat_host: the host adds nothing to a new feature
    HK_SHRINK_KEYS_UNBOUND = -1      // shrink_key_array: the kernel trims the key table itself
};

#ifdef __cplusplus
extern "C" {
#endif

#define HOOK_KEYED(name, key, form, result, dflt, bound, ...) result name(__VA_ARGS__);
#define HOOK_VARIADIC(name, key, result, dflt, bound, ...) result name(__VA_ARGS__, ...);
// Identity-test hook: 1 when `fn` is the function bound under the key, else 0 (with nothing
// bound, 1 only for a null `fn`).
#define HOOK_IDENTITY(name) int name(tal_func fn);
#include <hooks/hook_table.def>
#undef HOOK_IDENTITY
#undef HOOK_VARIADIC
#undef HOOK_KEYED

#ifdef __cplusplus
}
#endif
