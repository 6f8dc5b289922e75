// The registry handed over by the library and the plain functions bound for it.
#include <qb/ndreg.h>
#include <qb/report.h>

namespace {

ndregistry* g_ndreg_registry = nullptr;
ndreg_path_fn g_ndreg_path = nullptr;
ndreg_capi g_ndreg_capi{};
bool g_ndreg_bound = false;

bool ndreg_table_complete(const ndreg_capi& c) {
    return c.alloc_and_load_pmeta != nullptr && c.unload_pmeta != nullptr &&
           c.uobj_copy != nullptr && c.uobj_free != nullptr && c.ddf_uobj_id != nullptr &&
           c.uobj_generate != nullptr && c.copy_persistent_id != nullptr &&
           c.get_model_persistent_id != nullptr && c.name_list_index_of_type != nullptr;
}

} // namespace

int ndreg_bind_capi_impl(ndreg_path_fn search_path, const ndreg_capi* callbacks) {
    if (search_path == nullptr && callbacks == nullptr) {
        g_ndreg_path = nullptr;
        g_ndreg_capi = ndreg_capi{};
        g_ndreg_bound = false;
        return NDREG_OK;
    }
    if (search_path == nullptr || callbacks == nullptr || !ndreg_table_complete(*callbacks)) {
        dbg_err_crash("ndreg_bind_capi_impl", "NULL pointer");
        return NDREG_E_MISSING;
    }
    g_ndreg_path = search_path;
    g_ndreg_capi = *callbacks;
    g_ndreg_bound = true;
    return NDREG_OK;
}

const ndreg_capi* ndreg_get_capi(void) {
    return g_ndreg_bound ? &g_ndreg_capi : nullptr;
}

ndreg_path_fn ndreg_get_path_fn(void) {
    return g_ndreg_path;
}

void talvex_set_ndreg(ndregistry* registry) {
    g_ndreg_registry = registry;
}

ndregistry* talvex_get_ndreg(void) {
    return g_ndreg_registry;
}
