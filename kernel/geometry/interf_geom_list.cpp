// The interference list: the surfaces of the intersected pairs, collected by the intersection
// loops while the interference computation runs its intersect-and-split.
#include <geometry/srf_curvature.h>

#include <qb/sort.h>
#include <qb/xar.h>
#include <store/geom_records.h>

namespace {

// The one list of the process, between create and free.
geom_record** g_interf_list = nullptr;

void interf_add_srf(geom_record* srf) {
    if (g_interf_list == nullptr || srf == nullptr)
        return;
    if (is_in_array(&g_interf_list, srf) != 0)
        return;
    (void)xar_append(&g_interf_list, 1, &srf);
}

// Every element of a growable array of pointers: the surface through the element record's
// first word, or (`via_second`) through the first word of the record its second word points to.
void interf_add_elements(void* const* array, bool via_second) {
    if (array == nullptr)
        return;
    void* const* holder = array;
    const int32_t n = xar_count(&holder);
    for (int32_t i = 0; i < n; ++i) {
        void* const* elem = static_cast<void* const*>(array[i]);
        if (elem == nullptr)
            continue;
        if (via_second) {
            void* const* rec = static_cast<void* const*>(elem[1]);
            if (rec != nullptr)
                interf_add_srf(static_cast<geom_record*>(rec[0]));
        } else {
            interf_add_srf(static_cast<geom_record*>(elem[0]));
        }
    }
}

} // namespace

geom_record** interf_geom_list_create(void) {
    // A list left from an earlier run that was never freed goes first.
    xar_free(&g_interf_list);
    g_interf_list = static_cast<geom_record**>(xar_alloc(0, sizeof(geom_record*), 1));
    return g_interf_list;
}

void interf_geom_list_free(void) {
    if (g_interf_list != nullptr)
        xar_free(&g_interf_list);
    g_interf_list = nullptr;
}

geom_record** interf_geom_list_get(geom_record*** out) {
    if (out != nullptr)
        *out = g_interf_list;
    return g_interf_list;
}

void interf_geom_list_add_loop(const void* loop) {
    if (loop == nullptr || g_interf_list == nullptr)
        return;
    void* const* const* arrays = static_cast<void* const* const*>(loop);
    interf_add_elements(arrays[0], true);
    interf_add_elements(arrays[1], true);
}

void interf_geom_list_add(void* const* array) {
    if (g_interf_list == nullptr)
        return;
    interf_add_elements(array, false);
}
