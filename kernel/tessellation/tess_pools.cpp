// The record pools of the tessellation code.
#include <tessellation/tess_pools.h>

#include <kernel/status.h>

namespace {

// Process-wide, like the facet representations whose records they hold.
qb_pool* g_pools[TESS_POOL_COUNT] = {};

} // namespace

int tess_pools_setup(void) {
    for (int32_t kind = 0; kind < TESS_POOL_COUNT; ++kind) {
        if (g_pools[kind] == nullptr)
            g_pools[kind] = alloc_pool(static_cast<size_t>(tess_pool_record_size[kind]));
    }
    return K_OK;
}

void tess_pools_release(void) {
    for (qb_pool*& pool : g_pools) {
        free_pool(pool);
        pool = nullptr;
    }
}

qb_pool* tess_pool(tess_pool_kind kind) {
    if (kind < 0 || kind >= TESS_POOL_COUNT)
        return nullptr;
    return g_pools[kind];
}
