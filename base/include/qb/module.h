// Modules loaded at run time, and the search for files along PATH.
//
// Callers name modules the Windows way ("qfx50.dll"); one mapping turns such a name into the
// shared library's name on this system ("libqfx50.so"), and every load goes through it. A
// module named without a folder is looked for first in the folder of this base library (the
// build and the installation keep the libraries side by side), then by the system's own
// library search.
#pragma once
#include <stddef.h>

#include <qb/export.h>
#include <qb/registry.h>

QB_BEGIN_C

// A loaded module.
typedef struct dll_module dll_module;

// Flags of dll_load.
enum {
    DLL_LOAD_NOW = 1 // resolve every symbol of the module at load time, not at first call
};

// Statuses of dll_map_name, tal_which and the component search paths.
enum {
    QB_PATH_OK = 0,
    QB_PATH_BAD_INPUT = 1, // null or empty name, null buffer or a capacity of 0
    QB_PATH_NOT_FOUND = 2, // no such file along PATH, or no path set for the component
    QB_PATH_TOO_LONG = 3   // the answer does not fit the buffer; the buffer holds ""
};

// Maps a module name: a last component "X.dll" (".dll" in any case; '/' or '\' separates
// folders) becomes "libX.so" in the same folder, with '\' turned into '/'. Any other name is
// copied unchanged.
QB_API int dll_map_name(const char* name, char* mapped, size_t capacity);

// Loads the module `name` (mapped as above) and puts it into *module. Answers 1 when loaded,
// else 0 with *module null and a report. Loading a module twice gives the same module; each
// load is matched by one dll_unload.
QB_API int dll_load(const char* name, dll_module** module, int flags);

// Looks up the plain function `function` of `module`; `identity` names the module in reports.
// Answers 1 and the function in *out, else 0 with *out null and a report.
QB_API int dll_get_func_ptr(dll_module* module, const char16_t* identity, const char* function,
                            tal_func* out);

// Releases one load of `module`. Answers 1, or 0 (with a report) when the system refuses.
QB_API int dll_unload(dll_module* module, const char16_t* identity);

// Searches the folders of PATH (separated by ':' or ';'; '\' read as '/'; empty entries are
// skipped, never taken as the current folder) for the file `name`, and puts the first match,
// folder and name, into `full_path`. A module name "X.dll" is searched under its mapped name;
// a name "X.exe" as given and then as "X". A name with a folder is not searched: it is checked
// where it says. Programs must be executable, modules readable.
QB_API int tal_which(const char* name, char* full_path, size_t capacity);

// Sets the installation folder of a component (UTF-16 text, copied); a null path removes it.
QB_API int tal_search_component_set(const char* component, const char16_t* path);

// The installation folder set for `component`, into `path` of `capacity` units.
QB_API int tal_search_get_path(const char* component, char16_t* path, size_t capacity);

QB_END_C
