// Kernel start-up: the optional annotation module, the callbacks the library publishes in the
// base library's named-function registry, and the one sequence that starts the kernel at the
// first session request.
#pragma once
#include <stdint.h>

#include <qb/module.h>
#include <qb/xobject.h>
#include <quarnel/kfwd.h>

// Runs the start-up in its fixed order and puts the new session's handle into `session` (also
// answered). No step's result is tested. The session's construction may throw (kernel error
// 10003 for a second session); the steps before it have then run, the ones after it have not,
// and `session` is left as it was.
xrchandle<KSession>& kkStartKernel(xrchandle<KSession>& session);

// Loads the optional annotation module "qAnnotations50md.dll" from the folders of PATH, once per
// process, and binds its six functions under their "_bind" names, replacing what is bound there.
// 0 when the module is (or already was) loaded and all six are bound; K_MODULE_NOT_LOADED (9)
// when it was not loaded; K_MODULE_INCOMPLETE (229) when a function was missing or refused,
// in which case the names after the first failure stay as they were.
int kkLoadAnnotationModule(void);

// The annotation module, null until kkLoadAnnotationModule has loaded it; never unloaded.
dll_module* kkGetAnnotationModule(void);

// Searches `dll` along the folders named by the environment variable `variable` (PATH is
// pointed at them for the search and load, and given back its value afterwards) and loads it
// into *module. True when found and loaded; false, with *module untouched, when the variable is
// not set or the module is not found.
bool kkLoadDllFromPath(const char* variable, const char* dll, dll_module** module);

// Binds the library's callbacks under their registry names, each only where nothing is bound
// yet, so that a host's own binding made before start-up wins. Answers 0.
int kkBindKernelCallbacks(void);

// The callbacks bound by kkBindKernelCallbacks that are defined with it.
//
// The item argument is what the key table's item table holds for a record: the interface
// layer's item implementation as its `KObj_i*`, converted to void*. Null stands for no item.
extern "C" {
// Maps a kernel state code to an item state (1 -> 0 active, 3 -> 1 no record, 4 -> 2 deleted,
// anything else -> 3) and sets it on the item. Answers the mapped state, whether or not an
// item was given; K_FAILED (26) when setting the state threw.
int talkernel_update_state(void* item, int32_t state);
// Constant answers the library gives the kernel in place of a host application's.
int feat_can_change_prev_feats(void* feature);    // 1: a feature may change earlier features
int rmv_sweep_zero_cntrs(void);                   // 0
int check_regen_status(void* side1, void* side2); // 1: the interference pass over items runs
int running_quarnel_application(void);            // 1: the host is the library's own application
// A density given for a part by name: the part's mass-property record (made when it has none)
// records it as a density of the update mode (2). The record's status; K_INVALID_INPUT for no
// part or a density that is not a positive finite number.
int set_part_density_(struct sld_part* part, double density);
}
