// Small accessors: smoothly connected surfaces, an edge's side binormal, forward period moves,
// a pipe or sphere at radius 0.
#include <topology/connected_srfs.h>

#include <geometry/frgnsrf.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <store/geom_records.h>
#include <topology/edge_pnt_rings.h>

#include <algorithm>
#include <functional>

namespace {

typedef int (*cs_merge_check_fn)(geom_record*, int, int, void*);

int cs_collect(geom_record* const* srfs, int count, geom_record*** list) {
    if (*list == nullptr)
        *list = static_cast<geom_record**>(xar_alloc(0, sizeof(geom_record*), 8));
    if (*list == nullptr)
        return K_FAILED;
    for (int i = 0; i < count; ++i) {
        if (srfs[i] == nullptr)
            continue;
        geom_record* buf[CONNECTED_SRFS_MAX_EACH];
        const int n = collect_smooth_srfs(srfs[i], CONNECTED_SRFS_MAX_EACH, buf, 0);
        for (int k = 0; k < n; ++k) {
            const int32_t at = xar_count(list);
            if (xar_alloc_or_resize(list, at + 1, sizeof(geom_record*), 8) == nullptr)
                return K_FAILED;
            (*list)[at] = buf[k];
        }
    }
    return K_OK;
}

} // namespace

int connected_srfs(geom_record* srf, int n, geom_record** out) {
    return collect_smooth_srfs(srf, n, out, 1);
}

int connected_srfs_lists(void* data, geom_record* const* srfs, int count, int32_t recheck,
                         geom_record*** list) {
    if (!srfs || !list || count < 0)
        return K_INVALID_INPUT;
    int st = cs_collect(srfs, count, list);
    if (st != K_OK || !recheck)
        return st;
    const tal_func fn = tal_call(MERGE_SRF_WITH_SMOOTH_NBRS_NAME);
    if (fn == tal_call_get_default())
        return K_OK;
    const int32_t n = xar_count(list);
    for (int32_t i = 0; i < n; ++i) {
        geom_record* g = (*list)[i];
        if (g == nullptr || g->boundary_type == BOUNDARY_INVISIBLE)
            continue;
        st = reinterpret_cast<cs_merge_check_fn>(fn)(g, 0, 1, data);
        if (st != K_OK)
            return st;
    }
    return K_OK;
}

int connected_srfs_sorted(void* data, geom_record* const* srfs, int count, int32_t recheck,
                          geom_record*** list) {
    const int st = connected_srfs_lists(data, srfs, count, recheck, list);
    if (st != K_OK)
        return st;
    geom_record** a = *list;
    const int32_t n = xar_count(list);
    std::sort(a, a + n, std::less<geom_record*>());
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (a[i] == nullptr || a[i]->boundary_type == BOUNDARY_INVISIBLE)
            continue;
        if (kept > 0 && a[kept - 1] == a[i])
            continue;
        a[kept++] = a[i];
    }
    xar_alloc_or_resize(list, kept, sizeof(geom_record*), 8);
    return K_OK;
}

int edge_side_eval_at(const edge_record* edge, int side, double t, double out[3]) {
    return edge_srf_binormal(edge, side, t, out, nullptr);
}

int edge_pnts_mod_period_fwd(edge_record* edge, int side, double ref, double period, int coord) {
    return edge_pnts_mod_period(edge, side, ref, period, coord, 1);
}

void zero_pipe_sphere_radius_outl(geom_record* srf) {
    zero_pipe_sphere_radius(srf, 1);
}
