// The kernel library's one-time initialisation, run by the kernel start-up before any section
// entity exists, and callable by a host that uses the kernel without the interface layer; and the
// library's default bindings of the names its hooks look up.
//
// Binding a name by default: when nothing is bound under it yet, the library's function is bound;
// a host that bound its own function first keeps it. Bindings are never removed. A binding that
// fails leaves the name unbound and the hook answers its own default.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

QUARNEL_BEGIN_C

// Once per process: registers the section entity types, builds the entity type table, sets the
// model-file schema up, binds the accuracy and curvature defaults and the section entities'
// records, installs the application-info table, initialises the base library's retrieval state,
// and binds "correctfile_main" and "partkey_put" by default. Answers 0 when already initialised;
// otherwise non-zero exactly when "partkey_put" is bound at the end.
QUARNEL_API int init_geomtools_lib(void);

// Once per process (the flag is set at the end): the evaluators of the special interface
// surfaces by default, init_geomtools_lib, the procedural-offset defaults and the session's
// name-list callbacks.
void bind_intf_eval_functions(void);

// 1 once bind_intf_eval_functions has run to its end in this process, else 0.
int intf_eval_functions_bound(void);

// The compatibility switches and small functions of the section tools and the accuracy code, by
// default, then the section entities' model-file records.
void bind_accuracy_defaults(void);

// The three switches of the curvature and matrix code, by default.
void bind_curvature_defaults(void);

// The procedural-offset surface's functions reached by name, by default.
void bind_proc_offset_srf_defaults(void);

// 1 when the base library's run mode is -151, else 0.
int is_run_mode_minus_151(void);

QUARNEL_END_C
