// The optional annotation module: found along PATH by its mapped name, loaded once, and its six
// functions published under "_bind" names for the kernel's hooks. Without it those hooks keep
// their defaults.
#include <zk/kkStartKernel.h>

#include <kernel/status.h>

#include <qb/env.h>
#include <qb/format.h>
#include <qb/mem.h>
#include <qb/module.h>
#include <qb/registry.h>
#include <qb/tfa.h>

#include <string.h>

namespace {

dll_module* annotation_module = nullptr;

// A module symbol and the registry name it is published under.
struct kk_module_row {
    const char* symbol;
    const char* name;
};

const kk_module_row annotation_rows[] = {
    {"ant_init_fulldata_geom_ddt", "init_fulldata_geom_ddt_bind"},
    {"ant_postread_aux_sections", "postread_aux_sections_bind"},
    {"ddf_antmodel_largetext", "ddf_largetext_bind"},
    {"ddi_antmodel_fulldata", "ddi_gmodel_fulldata_bind"},
    {"post_read_gtol", "post_read_gtol_bind"},
    {"private_getmem_for_old_dim_text", "getmem_for_old_dim_text_bind"},
};

// Sets PATH to `value` through one "PATH=value" assignment; a null value removes PATH.
void set_path(const char* value) {
    if (value == nullptr) {
        btk_putenv("PATH", nullptr);
        return;
    }
    size_t size = strlen(value) + sizeof "PATH=";
    char* assignment = static_cast<char*>(getmem(size));
    btk_sprintf(assignment, size, "%s%c%s", "PATH", '=', value);
    tal_putenv(assignment);
    rlsmem(assignment);
}

} // namespace

dll_module* kkGetAnnotationModule(void) {
    return annotation_module;
}

bool kkLoadDllFromPath(const char* variable, const char* dll, dll_module** module) {
    // PATH is changed for the search and load: keep a copy to give it back. An unset PATH is
    // given back unset, not as an empty one.
    const char* current = btk_getenv("PATH");
    size_t length = current != nullptr ? strlen(current) : 0;
    char* saved = static_cast<char*>(getmem(length + 10));
    if (current != nullptr)
        memcpy(saved, current, length);
    const char* restore = current != nullptr ? saved : nullptr;

    const char* folders = variable != nullptr ? btk_getenv(variable) : nullptr;
    if (folders == nullptr || dll == nullptr || module == nullptr) {
        rlsmem(saved);
        return false;
    }
    set_path(folders);
    char full_path[TFA_PATH_MAX + 1];
    if (tal_which(dll, full_path, sizeof full_path) != QB_PATH_OK) {
        set_path(restore);
        rlsmem(saved);
        return false;
    }
    int loaded = dll_load(full_path, module, DLL_LOAD_NOW);
    set_path(restore);
    rlsmem(saved);
    return loaded == 1;
}

int kkLoadAnnotationModule(void) {
    if (annotation_module != nullptr)
        return K_OK;
    kkLoadDllFromPath("PATH", "qAnnotations50md.dll", &annotation_module);
    if (annotation_module == nullptr)
        return K_MODULE_NOT_LOADED;
    // Every symbol is looked up; binding stops at the first failure, so that a partial module
    // leaves the names after it as they were.
    bool all_bound = true;
    for (const kk_module_row& row : annotation_rows) {
        tal_func function = nullptr;
        int found = dll_get_func_ptr(annotation_module, u"qAnnotations50", row.symbol, &function);
        all_bound = all_bound && found != 0 && tal_bind(row.name, function) != 0;
    }
    return all_bound ? K_OK : K_MODULE_INCOMPLETE;
}
