// The kernel library's initialisation lives here; its hooks reach the host and the interface
// layer only through the base library's named-function registry.
#include <hooks/kernel_library.h>

#include <qb/registry.h>
#include <sectools/ent_schema.h>
#include <sectools/ent_type.h>

namespace {

// Set at the start of the first run, never cleared: a call made while it runs returns at once.
int geomtools_initialised = 0;

} // namespace

extern "C" int init_geomtools_lib(void) {
    if (geomtools_initialised) {
        return 0;
    }
    geomtools_initialised = 1;
    // The entity type table exists before any entity is made.
    register_all_ent_types();
    build_ent_type_table();
    // The entity records of the model file, once the host's names are bound.
    setup_entity_dictionary();
    // The default bindings of the accuracy, curvature and
    // section-tool names, the application-info table, the retrieval callbacks and the key-table
    // binding follow here as the store and the model-file engine provide them.
    return 0;
}
