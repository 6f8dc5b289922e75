// The geometry index and the store's geometry sets (regen/store_geom.h).
#include <regen/store_geom.h>

#include <kernel/status.h>
#include <qb/har.h>
#include <qb/report.h>
#include <qb/sort.h>
#include <qb/xar.h>
#include <regen/quilt_state.h>
#include <store/geom_records.h>
#include <store/geom_schema.h>
#include <store/part.h>

#include <initializer_list>

namespace {

// One surface of an active list: its feature and its id.
struct geom_index_pair {
    int32_t feat_id;
    int32_t geom_id;
};

// The surfaces of one feature in the active lists, ids sorted and unique.
struct geom_index_group {
    int32_t feat_id;
    int32_t* ids; // growable array
};

// Growth of the index's arrays.
constexpr int32_t k_geom_index_growth = 16;
// Array steps of the active set.
constexpr int32_t k_active_srf_step = 6;
constexpr int32_t k_active_crv_step = 12;
constexpr int32_t k_active_qlt_step = 4;
constexpr int32_t k_active_lo_step = 12;
constexpr int32_t k_active_fct_step = 4;

// The index: groups sorted by feature id; null until built.
geom_index_group* g_geom_index = nullptr;

int compare_index_pairs(const void* a, const void* b) {
    const auto* x = static_cast<const geom_index_pair*>(a);
    const auto* y = static_cast<const geom_index_pair*>(b);
    if (x->feat_id != y->feat_id)
        return x->feat_id < y->feat_id ? -1 : 1;
    if (x->geom_id != y->geom_id)
        return x->geom_id < y->geom_id ? -1 : 1;
    return 0;
}

// Appends the surfaces of a list linked through next_geom_ptr. A list that comes back on itself
// is followed to where it comes back, found by a second cursor at half speed.
void collect_list_pairs(geom_record* first, geom_index_pair** pairs) {
    geom_record* guard = first;
    int32_t step = 0;
    for (geom_record* g = first; g != nullptr; g = g->next_geom_ptr) {
        const geom_index_pair pair = {g->feat_id, g->geom_id};
        xar_append(pairs, 1, &pair);
        if (++step % 2 == 0)
            guard = guard->next_geom_ptr;
        if (g->next_geom_ptr != nullptr && g->next_geom_ptr == guard) {
            dbg_err_crash("build_geom_index", "geometry list of geom %d runs into itself",
                          first->geom_id);
            return;
        }
    }
}

const geom_index_group* find_group(int32_t feat_id) {
    const int32_t count = g_geom_index ? xar_count(&g_geom_index) : 0;
    int32_t low = 0;
    int32_t high = count - 1;
    while (low <= high) {
        const int32_t mid = low + (high - low) / 2;
        const int32_t key = g_geom_index[mid].feat_id;
        if (key == feat_id)
            return &g_geom_index[mid];
        if (key < feat_id)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return nullptr;
}

void empty_ptr_xar(void* holder, int32_t step) {
    if (*static_cast<void**>(holder) != nullptr)
        xar_resize(holder, 0);
    else
        *static_cast<void**>(holder) = xar_alloc(0, sizeof(void*), step);
}

void empty_ptr_har(void** holder, int32_t step) {
    if (*holder != nullptr)
        har_resize(*holder, 0);
    else
        *holder = har_alloc(sizeof(void*), step);
}

} // namespace

extern "C" {

int build_geom_index(sld_part* part) {
    free_geom_index();
    if (part == nullptr)
        return K_INVALID_INPUT;
    geom_index_pair* pairs =
        static_cast<geom_index_pair*>(xar_alloc(0, sizeof(geom_index_pair), k_geom_index_growth));
    collect_list_pairs(part->frst_geom_ptr, &pairs);
    quilt_record* guard = part->first_quilt_ptr;
    int32_t step = 0;
    for (quilt_record* q = part->first_quilt_ptr; q != nullptr; q = q->next_quilt_ptr) {
        if (is_active_quilt(q))
            collect_list_pairs(q->first_geom_ptr, &pairs);
        if (++step % 2 == 0)
            guard = guard->next_quilt_ptr;
        if (q->next_quilt_ptr != nullptr && q->next_quilt_ptr == guard) {
            dbg_err_crash("build_geom_index", "quilt list runs into itself at quilt %d",
                          q->quilt_id);
            break;
        }
    }
    const int32_t count = xar_count(&pairs);
    sort_objects(pairs, count, sizeof(geom_index_pair), &compare_index_pairs);
    g_geom_index =
        static_cast<geom_index_group*>(xar_alloc(0, sizeof(geom_index_group), k_geom_index_growth));
    for (int32_t i = 0; i < count; ++i) {
        const geom_index_pair& p = pairs[i];
        geom_index_group* last = static_cast<geom_index_group*>(xar_last(&g_geom_index));
        if (last == nullptr || last->feat_id != p.feat_id) {
            const geom_index_group group = {
                p.feat_id,
                static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), k_geom_index_growth))};
            last = static_cast<geom_index_group*>(xar_append(&g_geom_index, 1, &group));
        }
        const int32_t* top = static_cast<const int32_t*>(xar_last(&last->ids));
        if (top == nullptr || *top != p.geom_id)
            xar_append(&last->ids, 1, &p.geom_id);
    }
    xar_free(&pairs);
    return K_OK;
}

int geom_index_holds(int32_t feat_id, int32_t geom_id) {
    const geom_index_group* group = find_group(feat_id);
    if (group == nullptr)
        return 0;
    int32_t low = 0;
    int32_t high = xar_count(&group->ids) - 1;
    while (low <= high) {
        const int32_t mid = low + (high - low) / 2;
        if (group->ids[mid] == geom_id)
            return 1;
        if (group->ids[mid] < geom_id)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return 0;
}

const int32_t* geom_index_feat_ids(int32_t feat_id, int32_t* count) {
    const geom_index_group* group = find_group(feat_id);
    const int32_t n = group ? xar_count(&group->ids) : 0;
    if (count != nullptr)
        *count = n;
    return n > 0 ? group->ids : nullptr;
}

void free_geom_index(void) {
    if (g_geom_index == nullptr)
        return;
    const int32_t count = xar_count(&g_geom_index);
    for (int32_t i = 0; i < count; ++i)
        xar_free(&g_geom_index[i].ids);
    xar_free(&g_geom_index);
}

int alloc_active_geom_sets(void) {
    geom_arrays* set = geom_dd_arrays(GEOM_DD_ACTIVE);
    empty_ptr_har(&set->srf_array, k_active_srf_step);
    empty_ptr_har(&set->crv_array, k_active_crv_step);
    empty_ptr_xar(&set->qlt_array, k_active_qlt_step);
    empty_ptr_xar(&set->lo_array, k_active_lo_step);
    empty_ptr_xar(&set->new_faceted_qlt_array, k_active_fct_step);
    return K_OK;
}

void free_active_geom_sets(void) {
    geom_arrays* set = geom_dd_arrays(GEOM_DD_ACTIVE);
    har_free(&set->srf_array);
    har_free(&set->crv_array);
    xar_free(&set->qlt_array);
    xar_free(&set->lo_array);
    xar_free(&set->faceted_qlt_array);
    xar_free(&set->new_faceted_qlt_array);
}

int drop_faceted_for_old_files(void) {
    for (int32_t instance : {GEOM_DD_ACTIVE, GEOM_DD_INACTIVE, GEOM_DD_EXTERNAL}) {
        geom_arrays* set = geom_dd_arrays(instance);
        xar_free(&set->new_faceted_qlt_array);
        empty_ptr_xar(&set->faceted_qlt_array, k_active_fct_step);
    }
    return K_OK;
}

} // extern "C"
