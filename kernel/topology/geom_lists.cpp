// Geometry lists, pointer arrays and transient marks (topology/geom_lists.h).
#include <topology/geom_lists.h>

#include <cstring>

#include <qb/har.h>
#include <qb/mem.h>
#include <qb/sort.h>
#include <qb/xar.h>
#include <regen/quilt_state.h>
#include <sectools/geom_in_list.h>
#include <store/dbkey.h>
#include <store/geom_records.h>
#include <store/part.h>
#include <store/part_subrecords.h>

namespace {

// The flag byte of an edge's crv_mark is its low byte.
constexpr int32_t glst_flag_byte_mask = 0xff;
constexpr int32_t glst_array_growth = 10;
constexpr int32_t glst_edges_growth = 100;
constexpr int32_t glst_har_chunk = 50;

int glst_side(const edge_record* e, const geom_record* srf) {
    if (e->crv_hdr_geom_ptr[0] == srf)
        return 0;
    if (e->crv_hdr_geom_ptr[1] == srf)
        return 1;
    return -1;
}

// Calls fn(edge) for each edge of one ring of `srf` from `first`. The walk ends at a null link,
// back at the first edge, at an edge not on the surface, or where a cycle that misses the first
// edge closes (found by a second walker at half speed).
template <typename F>
void glst_walk_ring(const geom_record* srf, edge_record* first, F&& fn) {
    edge_record* cur = first;
    edge_record* slow = first;
    bool move_slow = false;
    while (cur != nullptr) {
        const int side = glst_side(cur, srf);
        if (side < 0)
            return;
        edge_record* next = cur->next_crv_hdr_ptr[side];
        fn(cur);
        if (next == first || next == nullptr)
            return;
        cur = next;
        if (move_slow) {
            const int s = glst_side(slow, srf);
            slow = s < 0 ? nullptr : slow->next_crv_hdr_ptr[s];
        }
        move_slow = !move_slow;
        if (cur == slow)
            return;
    }
}

template <typename F>
void glst_for_srf_edges(const geom_record* srf, F&& fn) {
    if (srf == nullptr)
        return;
    for (contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
        glst_walk_ring(srf, c->frst_cntr_crv_hdr_ptr, fn);
}

// The once-per-edge rule: from its side-0 surface, or from any side of a one-sided edge.
template <typename F>
void glst_for_srf_edges_once(const geom_record* srf, F&& fn) {
    glst_for_srf_edges(srf, [&](edge_record* e) {
        if (e->crv_hdr_geom_ptr[0] == srf || e->crv_hdr_geom_ptr[0] == nullptr ||
            e->crv_hdr_geom_ptr[1] == nullptr)
            fn(e);
    });
}

void glst_clear_edge(edge_record* e) {
    e->crv_link = nullptr;
    e->crv_mark &= ~glst_flag_byte_mask;
}

template <typename T>
T** glst_new_ptr_array(int32_t growth) {
    return static_cast<T**>(xar_alloc(0, sizeof(T*), growth));
}

saved_value* glst_new_saved(void) {
    return static_cast<saved_value*>(xar_alloc(0, sizeof(saved_value), glst_array_growth));
}

void glst_save(saved_value** holder, void* address, intptr_t value, int32_t width) {
    const saved_value sv{address, value, width};
    xar_append(holder, 1, &sv);
}

void glst_write_back(const saved_value& sv) {
    if (sv.address == nullptr)
        return;
    if (sv.width == static_cast<int32_t>(sizeof(int32_t))) {
        const auto v = static_cast<int32_t>(sv.value);
        std::memcpy(sv.address, &v, sizeof v);
    } else {
        void* p = reinterpret_cast<void*>(sv.value);
        std::memcpy(sv.address, &p, sizeof p);
    }
}

edge_record** glst_kept_edges = nullptr;
void* glst_saved_pair[2] = {nullptr, nullptr};

} // namespace

extern "C" {

int geom_list_count(const geom_record* list) {
    int n = 0;
    for (const geom_record* g = list; g != nullptr; g = g->next_geom_ptr)
        ++n;
    return n;
}

int geom_list_count_to(const geom_record* list, const geom_record* record) {
    int n = 0;
    for (const geom_record* g = list; g != nullptr && g != record; g = g->next_geom_ptr)
        ++n;
    return n;
}

int geom_list_prev(geom_record* list, const geom_record* record, geom_record** prev) {
    geom_record* before = nullptr;
    for (geom_record* g = list; g != nullptr; before = g, g = g->next_geom_ptr) {
        if (g == record) {
            if (prev != nullptr)
                *prev = before;
            return 0;
        }
    }
    if (prev != nullptr)
        *prev = nullptr;
    return GEOM_LIST_NOT_IN;
}

geom_record* geom_list_find_id(geom_record* list, int32_t id) {
    for (geom_record* g = list; g != nullptr; g = g->next_geom_ptr)
        if (g->geom_id == id)
            return g;
    return nullptr;
}

int geom_list_to_array(geom_record* list, geom_record*** out) {
    if (out == nullptr)
        return 0;
    *out = glst_new_ptr_array<geom_record>(glst_array_growth);
    return geom_list_to_array_low(list, out);
}

int geom_list_to_array_low(geom_record* list, geom_record*** holder) {
    if (holder == nullptr)
        return 0;
    if (*holder == nullptr)
        *holder = glst_new_ptr_array<geom_record>(glst_array_growth);
    int n = 0;
    for (geom_record* g = list; g != nullptr; g = g->next_geom_ptr, ++n)
        xar_append(holder, 1, &g);
    return n;
}

int array_to_list(geom_record** first, geom_record** const* holder) {
    const int32_t n = xar_count(holder);
    if (first != nullptr)
        *first = n > 0 ? (*holder)[0] : nullptr;
    for (int32_t i = 0; i < n; ++i)
        (*holder)[i]->next_geom_ptr = i + 1 < n ? (*holder)[i + 1] : nullptr;
    return n;
}

int geom_list_ids(const geom_record* list, int32_t** ids) {
    if (ids != nullptr)
        *ids = nullptr;
    if (list == nullptr)
        return -1;
    const int n = geom_list_count(list);
    auto* out = static_cast<int32_t*>(getmem(sizeof(int32_t) * static_cast<size_t>(n)));
    int i = 0;
    for (const geom_record* g = list; g != nullptr; g = g->next_geom_ptr)
        out[i++] = g->geom_id;
    if (ids != nullptr)
        *ids = out;
    else
        rlsmem(out);
    return n;
}

int ids_to_geom_list(const sld_part* part, const int32_t* ids, int n, geom_record** first) {
    if (part == nullptr || ids == nullptr || first == nullptr)
        return -1;
    *first = nullptr;
    geom_record* last = nullptr;
    int found = 0;
    for (int i = 0; i < n; ++i) {
        auto* g = static_cast<geom_record*>(dbkey_get(part, ids[i]));
        if (g == nullptr)
            continue;
        if (last == nullptr)
            *first = g;
        else
            last->next_geom_ptr = g;
        last = g;
        ++found;
    }
    if (last != nullptr)
        last->next_geom_ptr = nullptr;
    return found;
}

int any_geom_in_list(geom_record** const* holder, const geom_record* list) {
    const int32_t n = xar_count(holder);
    for (int32_t i = 0; i < n; ++i)
        if (geom_in_list((*holder)[i], list))
            return 1;
    return 0;
}

int ptr_in_array(void* const* array, const void* ptr, int n) {
    return ptr_index_in_array(array, ptr, n) > 0 ? 1 : 0;
}

int ptr_index_in_array(void* const* array, const void* ptr, int n) {
    if (array == nullptr)
        return 0;
    for (int i = 0; i < n; ++i)
        if (array[i] == ptr)
            return i + 1;
    return 0;
}

void* find_rec_by_id(void* const* array, int n, int32_t id) {
    if (array == nullptr)
        return nullptr;
    for (int i = 0; i < n; ++i)
        if (array[i] != nullptr && *static_cast<const int32_t*>(array[i]) == id)
            return array[i];
    return nullptr;
}

int collect_geom_list_edges(const geom_record* list, void* har) {
    void* own = har == nullptr ? har_alloc(sizeof(edge_record*), glst_har_chunk) : nullptr;
    void* target = har != nullptr ? har : own;
    int n = 0;
    for (const geom_record* g = list; g != nullptr; g = g->next_geom_ptr)
        glst_for_srf_edges_once(g, [&](edge_record* e) {
            har_append(target, 1, &e);
            ++n;
        });
    if (own != nullptr)
        har_free(&own);
    return n;
}

int collect_srf_array_edges(geom_record** const* srfs, edge_record*** edges) {
    edge_record*** target = edges;
    if (target == nullptr) {
        if (glst_kept_edges == nullptr)
            glst_kept_edges = glst_new_ptr_array<edge_record>(glst_edges_growth);
        else
            xar_resize(&glst_kept_edges, 0);
        target = &glst_kept_edges;
    } else if (*target == nullptr) {
        *target = glst_new_ptr_array<edge_record>(glst_edges_growth);
    }
    int n = 0;
    const int32_t count = xar_count(srfs);
    for (int32_t i = 0; i < count; ++i)
        glst_for_srf_edges_once((*srfs)[i], [&](edge_record* e) {
            xar_append(target, 1, &e);
            ++n;
        });
    return n;
}

edge_record** collected_srf_array_edges(void) {
    return glst_kept_edges;
}

void clear_geom_marks(geom_record* srf) {
    if (srf == nullptr)
        return;
    srf->geom_link = nullptr;
    srf->geom_mark = 0;
    for (contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
        c->cntr_mark = 0;
    glst_for_srf_edges(srf, glst_clear_edge);
}

void clear_geom_list_marks(geom_record* list) {
    for (geom_record* g = list; g != nullptr; g = g->next_geom_ptr)
        clear_geom_marks(g);
}

void clear_part_geom_marks(const sld_part* part) {
    if (part == nullptr)
        return;
    clear_geom_list_marks(get_first_geom(part));
    for (quilt_record* q = part->first_quilt_ptr; q != nullptr; q = q->next_quilt_ptr)
        if (is_active_quilt(q))
            clear_geom_list_marks(q->first_geom_ptr);
}

void clear_geom_edge_marks(geom_record* srf) {
    glst_for_srf_edges(srf, glst_clear_edge);
}

void clear_idtab_srf_marks(const sld_part* part, const fid_tab* idtab) {
    if (part == nullptr || idtab == nullptr)
        return;
    const int32_t n = xar_count(&idtab->srf_id_tab_ptr);
    for (int32_t i = 0; i < n; ++i) {
        const srf_id_entry* entry = idtab->srf_id_tab_ptr[i];
        if (entry == nullptr)
            continue;
        auto* g = static_cast<geom_record*>(dbkey_get(part, entry->geom_id));
        if (g == nullptr)
            continue;
        g->geom_link = nullptr;
        g->geom_mark = 0;
    }
}

void clear_idtab_edge_marks(const sld_part* part, const fid_tab* idtab) {
    if (part == nullptr || idtab == nullptr)
        return;
    const int32_t n = har_total(idtab->edg_id_tab_ptr);
    for (int32_t i = 0; i < n; ++i) {
        auto* const* slot = static_cast<edg_id_entry* const*>(har_access(idtab->edg_id_tab_ptr, i));
        if (slot == nullptr || *slot == nullptr)
            continue;
        auto* e = static_cast<edge_record*>(dbkey_get(part, (*slot)->edge_id));
        if (e != nullptr)
            glst_clear_edge(e);
    }
}

void clear_idtab_marks(const sld_part* part, const fid_tab* idtab) {
    clear_idtab_srf_marks(part, idtab);
    clear_idtab_edge_marks(part, idtab);
}

void set_cntr_edges_mark(geom_record* srf, contour_record* cntr, void* ptr) {
    if (srf == nullptr || cntr == nullptr)
        return;
    glst_walk_ring(srf, cntr->frst_cntr_crv_hdr_ptr, [&](edge_record* e) { e->crv_link = ptr; });
}

void mark_geom_edges(geom_record* srf, void* ptr) {
    glst_for_srf_edges(srf, [&](edge_record* e) { e->crv_link = ptr; });
}

void mark_edges_with_cntr(geom_record* srf) {
    if (srf == nullptr)
        return;
    for (contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
        set_cntr_edges_mark(srf, c, c);
}

void set_cntr_labels(geom_record* srf, int32_t value) {
    if (srf == nullptr)
        return;
    for (contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
        c->cntr_label = value;
}

void set_geom_list_mark(geom_record* list, int32_t value) {
    for (geom_record* g = list; g != nullptr; g = g->next_geom_ptr)
        g->geom_mark = value;
}

int set_srf_array_mark(geom_record* const* srfs, int n, int32_t value) {
    if (srfs == nullptr)
        return 0;
    for (int i = 0; i < n; ++i)
        if (srfs[i] != nullptr)
            srfs[i]->geom_mark = value;
    return n;
}

int set_xar_geom_mark(geom_record** const* holder, int32_t value) {
    const int32_t n = xar_count(holder);
    for (int32_t i = 0; i < n; ++i)
        if ((*holder)[i] != nullptr)
            (*holder)[i]->geom_mark = value;
    return n;
}

void set_geom_list_edge_byte(geom_record* list, int32_t value) {
    for (geom_record* g = list; g != nullptr; g = g->next_geom_ptr)
        glst_for_srf_edges_once(g, [&](edge_record* e) {
            e->crv_mark = (e->crv_mark & ~glst_flag_byte_mask) | (value & glst_flag_byte_mask);
        });
}

saved_value* save_geom_list_marks(geom_record* list) {
    saved_value* pairs = glst_new_saved();
    for (geom_record* g = list; g != nullptr; g = g->next_geom_ptr) {
        glst_save(&pairs, &g->geom_mark, g->geom_mark, sizeof(int32_t));
        g->geom_mark = 0;
    }
    return pairs;
}

void restore_saved_marks(saved_value** holder) {
    if (holder == nullptr)
        return;
    const int32_t n = xar_count(holder);
    for (int32_t i = 0; i < n; ++i)
        glst_write_back((*holder)[i]);
    xar_free(holder);
}

saved_value* save_geom_list_edge_links(geom_record* list) {
    if (list == nullptr)
        return nullptr;
    saved_value* pairs = glst_new_saved();
    for (geom_record* g = list; g != nullptr; g = g->next_geom_ptr)
        glst_for_srf_edges_once(g, [&](edge_record* e) {
            glst_save(&pairs, &e->crv_link, reinterpret_cast<intptr_t>(e->crv_link), sizeof(void*));
        });
    return pairs;
}

void restore_saved_values(saved_value* pairs) {
    restore_saved_marks(&pairs);
}

void free_saved_values(saved_value* pairs) {
    const int32_t n = xar_count(&pairs);
    for (int32_t i = 0; i < n; ++i)
        if (pairs[i].width == static_cast<int32_t>(sizeof(void*)))
            rlsmem(reinterpret_cast<void*>(pairs[i].value));
    xar_free(&pairs);
}

int save_geom_list_links(geom_record* list, saved_value** srf_pairs, saved_value** cntr_pairs) {
    if (list == nullptr || srf_pairs == nullptr || cntr_pairs == nullptr)
        return 0;
    *srf_pairs = glst_new_saved();
    *cntr_pairs = glst_new_saved();
    for (geom_record* g = list; g != nullptr; g = g->next_geom_ptr) {
        glst_save(srf_pairs, &g->geom_link, reinterpret_cast<intptr_t>(g->geom_link),
                  sizeof(void*));
        for (contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
            glst_save(cntr_pairs, &c->cntr_mark, c->cntr_mark, sizeof(int32_t));
    }
    return 1;
}

int remove_cntrs_if(cntr_predicate pred, geom_record*** srfs, cntr_undo_rec** undo) {
    if (srfs == nullptr || *srfs == nullptr)
        return 0;
    if (pred == nullptr)
        return xar_count(srfs);
    if (undo != nullptr && *undo == nullptr)
        *undo = static_cast<cntr_undo_rec*>(xar_alloc(0, sizeof(cntr_undo_rec), glst_array_growth));
    const int32_t n = xar_count(srfs);
    for (int32_t i = 0; i < n; ++i) {
        geom_record* g = (*srfs)[i];
        if (g == nullptr)
            continue;
        contour_record** link = &g->frst_cntr_ptr;
        bool in_run = false;
        while (*link != nullptr) {
            contour_record* c = *link;
            if (pred(c)) {
                if (undo != nullptr) {
                    const cntr_undo_rec r{link, c, in_run ? 0 : 1};
                    xar_append(undo, 1, &r);
                }
                *link = c->next_cntr_ptr;
                in_run = true;
            } else {
                link = &c->next_cntr_ptr;
                in_run = false;
            }
        }
        if (g->frst_cntr_ptr == nullptr)
            (*srfs)[i] = nullptr;
    }
    return compress_pointer_array(srfs);
}

int undo_cntr_removal(cntr_undo_rec* undo) {
    const int32_t n = xar_count(&undo);
    // Runs come back last first, so that a run restored behind an earlier one finds its link
    // where the removal left it.
    for (int32_t i = n - 1; i >= 0; --i)
        if (undo[i].first_of_run && undo[i].link != nullptr)
            *undo[i].link = undo[i].cntr;
    return 0;
}

void set_saved_geom_pair(void* first, void* second) {
    glst_saved_pair[0] = first;
    glst_saved_pair[1] = second;
}

void get_saved_geom_pair(void** first, void** second) {
    if (first != nullptr)
        *first = glst_saved_pair[0];
    if (second != nullptr)
        *second = glst_saved_pair[1];
}

int cmp_doubles(const void* a, const void* b) {
    const double x = *static_cast<const double*>(a);
    const double y = *static_cast<const double*>(b);
    return x > y ? 1 : (x < y ? -1 : 0);
}

int cmp_id_key(const void* a, const void* b) {
    const auto* x = static_cast<const int32_t*>(a);
    const auto* y = static_cast<const int32_t*>(b);
    if (x[0] != y[0])
        return x[0] - y[0];
    return x[1] - y[1];
}

} // extern "C"
