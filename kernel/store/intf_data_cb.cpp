// Callbacks of the interface data schema: the general topology's rings and cross references
// become stored ids around a write and come back exactly afterwards; the read leaves ids for
// the topology's own resolution. Also the small services on topological instances.
#include "intf_data_internal.h"

#include <kernel/status.h>
#include <store/dbkey.h>
#include <store/part_accuracy.h>

#include <qb/har.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>

#include <cmath>
#include <cstdint>

using namespace intf_dd;

namespace intf_dd {

void* g_ring_head = nullptr;

} // namespace intf_dd

namespace {

// ---- Words kept aside for the length of a write -----------------------------------------------

struct intf_kept_word {
    void** slot;
    void* value;
};
intf_kept_word* g_kept = nullptr; // growable array
void* g_inst_head = nullptr;      // the head of the face-instance ring being written
top_topology* g_cur_topology = nullptr;

void intf_keep(void* slot) {
    auto** word = static_cast<void**>(slot);
    const intf_kept_word kept = {word, *word};
    if (g_kept == nullptr)
        g_kept = static_cast<intf_kept_word*>(xar_alloc(0, sizeof(intf_kept_word), 16));
    xar_append(&g_kept, 1, &kept);
}

// Puts back every word kept inside the record of `size` bytes at `record`, latest first.
void intf_put_back(const void* record, size_t size) {
    const auto* begin = static_cast<const char*>(record);
    for (int32_t i = xar_count(&g_kept) - 1; i >= 0; --i) {
        const auto* at = reinterpret_cast<const char*>(g_kept[i].slot);
        if (at < begin || at >= begin + size)
            continue;
        *g_kept[i].slot = g_kept[i].value;
        xar_remove(&g_kept, i, 1);
    }
    if (xar_count(&g_kept) == 0)
        xar_free(&g_kept);
}

void* intf_id_word(int32_t id) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}

// Every topological element starts with its top_id.
int32_t intf_top_id(const void* element) {
    return element != nullptr ? *static_cast<const int32_t*>(element) : -1;
}

// A pointer array for the write: the ids of its elements in a new int32 array of `growth`.
int32_t* intf_ids_of(void* const* pointers, int32_t growth) {
    const int32_t n = xar_count(&pointers);
    auto* ids = static_cast<int32_t*>(xar_alloc(n, sizeof(int32_t), growth));
    for (int32_t i = 0; ids != nullptr && i < n; ++i)
        ids[i] = intf_top_id(pointers[i]);
    return ids;
}

// An int32 array read becomes an array of pointer words (growth 1) holding the ids, which the
// topology's resolution turns into pointers in place.
void intf_widen_ids(void* slot) {
    auto** ids = static_cast<int32_t**>(slot);
    if (*ids == nullptr)
        return;
    const int32_t n = xar_count(ids);
    auto* words = static_cast<void**>(xar_alloc(n, sizeof(void*), 1));
    for (int32_t i = 0; words != nullptr && i < n; ++i)
        words[i] = intf_id_word((*ids)[i]);
    xar_free(ids);
    *reinterpret_cast<void***>(slot) = words;
}

// A ring written as a chain: the element whose link leads back to the head is cut for the write.
void intf_cut_ring(void*& head, void* element, void** link) {
    if (head == nullptr)
        head = element;
    if (*link == head) {
        intf_keep(link);
        *link = nullptr;
        head = nullptr;
    } else if (*link == nullptr) {
        head = nullptr;
    }
}

// The general topology's own steps: making a topology current for its elements' callbacks,
// turning a constraint's references into ids, rebuilding the id index, resolving the ids read
// and closing the rings, and giving the selected faces their instance data. They wait for the
// topology family; until then the current topology is kept here, a reference is written as the
// id its element starts with, and a read topology keeps its ids.
void intf_set_cur_topology(top_topology* topology) {
    g_cur_topology = topology;
}
void intf_constraint_refs_to_ids(top_constraint* c) {
    c->refs_0 = intf_id_word(intf_top_id(c->refs_0));
    c->refs_1 = intf_id_word(intf_top_id(c->refs_1));
}
void intf_topology_resolve(top_topology*) {}

} // namespace

extern "C" {

int topology_before_write(void* topology, ugc_dd_entry*, ugc_file*) {
    intf_set_cur_topology(static_cast<top_topology*>(topology));
    g_ring_head = nullptr;
    g_inst_head = nullptr;
    return 0;
}

int topology_after_write(void*, ugc_dd_entry*, ugc_file*) {
    intf_set_cur_topology(nullptr);
    return 0;
}

int topology_after_read(void* topology, ugc_dd_entry*, ugc_file*) {
    if (topology != nullptr)
        intf_topology_resolve(static_cast<top_topology*>(topology));
    return 0;
}

int bsrf_bkp_before_write(void* backup, ugc_dd_entry*, ugc_file*) {
    const auto* b = static_cast<const intf_bsrf_bkp*>(backup);
    g_patch_length = 0;
    if (b != nullptr && b->patches != nullptr && b->n_u > 0 && b->n_v > 0)
        g_patch_length = b->n_u * b->n_v;
    return 0;
}

int top_curve_before_write(void* curve, ugc_dd_entry*, ugc_file*) {
    auto* c = static_cast<top_curve*>(curve);
    if (c == nullptr)
        return 0;
    intf_keep(&c->p_t_verts_0);
    intf_keep(&c->p_t_verts_1);
    c->p_t_verts_0 = static_cast<top_vertex*>(intf_id_word(intf_top_id(c->p_t_verts_0)));
    c->p_t_verts_1 = static_cast<top_vertex*>(intf_id_word(intf_top_id(c->p_t_verts_1)));
    return 0;
}

int top_curve_after_write(void* curve, ugc_dd_entry*, ugc_file*) {
    if (curve != nullptr)
        intf_put_back(curve, sizeof(top_curve));
    return 0;
}

int top_vertex_before_write(void* vertex, ugc_dd_entry*, ugc_file*) {
    auto* v = static_cast<top_vertex*>(vertex);
    if (v == nullptr || v->top_crv_array == nullptr)
        return 0;
    intf_keep(&v->top_crv_array);
    v->top_crv_array = reinterpret_cast<top_curve**>(
        intf_ids_of(reinterpret_cast<void* const*>(v->top_crv_array), k_vertex_step));
    return 0;
}

int top_vertex_after_write(void* vertex, ugc_dd_entry*, ugc_file*) {
    auto* v = static_cast<top_vertex*>(vertex);
    if (v == nullptr)
        return 0;
    for (int32_t i = 0; i < xar_count(&g_kept); ++i)
        if (g_kept[i].slot == reinterpret_cast<void**>(&v->top_crv_array)) {
            xar_free(&v->top_crv_array);
            break;
        }
    intf_put_back(v, sizeof(top_vertex));
    return 0;
}

int top_vertex_after_read(void* vertex, ugc_dd_entry*, ugc_file*) {
    if (vertex != nullptr)
        intf_widen_ids(&static_cast<top_vertex*>(vertex)->top_crv_array);
    return 0;
}

int top_crv_arr_before_write(void* array, ugc_dd_entry*, ugc_file*) {
    auto* a = static_cast<top_crv_arr*>(array);
    if (a == nullptr || a->xar_id == nullptr)
        return 0;
    intf_keep(&a->xar_id);
    a->xar_id = reinterpret_cast<top_curve**>(
        intf_ids_of(reinterpret_cast<void* const*>(a->xar_id), k_intf_ids_step));
    return 0;
}

int top_crv_arr_after_write(void* array, ugc_dd_entry*, ugc_file*) {
    auto* a = static_cast<top_crv_arr*>(array);
    if (a == nullptr)
        return 0;
    for (int32_t i = 0; i < xar_count(&g_kept); ++i)
        if (g_kept[i].slot == reinterpret_cast<void**>(&a->xar_id)) {
            xar_free(&a->xar_id);
            break;
        }
    intf_put_back(a, sizeof(top_crv_arr));
    return 0;
}

int top_crv_arr_after_read(void* array, ugc_dd_entry*, ugc_file*) {
    if (array != nullptr)
        intf_widen_ids(&static_cast<top_crv_arr*>(array)->xar_id);
    return 0;
}

int top_crv_inst_before_write(void* instance, ugc_dd_entry*, ugc_file*) {
    auto* inst = static_cast<top_crv_inst*>(instance);
    if (inst == nullptr)
        return 0;
    intf_keep(&inst->p_top_face);
    inst->p_top_face = static_cast<top_face*>(intf_id_word(intf_top_id(inst->p_top_face)));
    intf_cut_ring(g_ring_head, inst, reinterpret_cast<void**>(&inst->p_next_crv));
    return 0;
}

int top_crv_inst_after_write(void* instance, ugc_dd_entry*, ugc_file*) {
    if (instance != nullptr)
        intf_put_back(instance, sizeof(top_crv_inst));
    return 0;
}

int top_face_inst_before_write(void* instance, ugc_dd_entry*, ugc_file*) {
    auto* inst = static_cast<top_face_inst*>(instance);
    if (inst != nullptr)
        intf_cut_ring(g_inst_head, inst, reinterpret_cast<void**>(&inst->p_next_inst));
    return 0;
}

int top_face_inst_after_write(void* instance, ugc_dd_entry*, ugc_file*) {
    if (instance != nullptr)
        intf_put_back(instance, sizeof(top_face_inst));
    return 0;
}

int top_constraint_before_write(void* constraint, ugc_dd_entry*, ugc_file*) {
    auto* c = static_cast<top_constraint*>(constraint);
    if (c == nullptr)
        return 0;
    intf_keep(&c->refs_0);
    intf_keep(&c->refs_1);
    intf_keep(&c->aux);
    intf_constraint_refs_to_ids(c);
    c->aux = static_cast<int32_t*>(getmem(2 * sizeof(int32_t)));
    if (c->aux != nullptr)
        c->aux[0] = c->aux[1] = -1;
    return 0;
}

int top_constraint_after_write(void* constraint, ugc_dd_entry*, ugc_file*) {
    auto* c = static_cast<top_constraint*>(constraint);
    if (c == nullptr)
        return 0;
    for (int32_t i = 0; i < xar_count(&g_kept); ++i)
        if (g_kept[i].slot == reinterpret_cast<void**>(&c->aux)) {
            rlsmem(c->aux);
            break;
        }
    intf_put_back(c, sizeof(top_constraint));
    return 0;
}

ugc_dd_entry* top_face_data_select(ugc_dd_entry* choice, void* instance) {
    if (choice == nullptr || instance == nullptr)
        return nullptr;
    switch (static_cast<top_face_inst*>(instance)->data_type) {
    case TOP_FACE_DATA_ID:
        return &choice->members[0];
    case TOP_FACE_DATA_DOMAIN:
        return &choice->members[1];
    case TOP_FACE_DATA_COMPONENT:
        return &choice->members[2];
    default:
        return nullptr;
    }
}

ugc_dd_entry* top_chain_select(ugc_dd_entry* list, void*) {
    return list;
}

// ---- Services -----------------------------------------------------------------------------------

int same_top_instance(const top_crv_inst* instance, top_crv_inst* ring, top_crv_inst** out) {
    if (out != nullptr)
        *out = nullptr;
    if (instance == nullptr || ring == nullptr || out == nullptr)
        return 0;
    // A second cursor at half speed ends a walk that never comes back to the head.
    const top_crv_inst* slow = ring;
    bool move_slow = false;
    for (top_crv_inst* w = ring; w != nullptr;) {
        if (w->inst_type == instance->inst_type && w->subtype == instance->subtype &&
            w->p_top_face == instance->p_top_face && w->instance == instance->instance) {
            *out = w;
            return 1;
        }
        w = w->p_next_crv;
        if (w == ring)
            break;
        if (move_slow)
            slow = slow->p_next_crv;
        move_slow = !move_slow;
        if (w == slow)
            break;
    }
    return 0;
}

int compare_by_param(const void* a, const void* b) {
    const double x = *static_cast<const double*>(a);
    const double y = *static_cast<const double*>(b);
    if (std::fabs(x - y) <= 1e-9)
        return 0;
    return x < y ? -1 : 1;
}

int top_inst_data(const top_crv_inst* instance, void** geometry, double range[2], int32_t* side) {
    enum : int32_t { k_edge = 6, k_trimmed_curve = 11 };
    if (instance == nullptr ||
        (instance->inst_type != k_edge && instance->inst_type != k_trimmed_curve))
        return K_NOT_FOUND;
    void* record = nullptr;
    const sld_part* part = get_cur_part();
    if (part != nullptr && instance->instance >= 0 && instance->instance < dbkey_count(part))
        record = dbkey_get(part, instance->instance);
    if (instance->inst_type == k_trimmed_curve && record == nullptr)
        return K_NOT_FOUND;
    if (geometry != nullptr)
        *geometry = record;
    if (range != nullptr) {
        range[0] = std::fmin(instance->end_pars[0], instance->end_pars[1]);
        range[1] = std::fmax(instance->end_pars[0], instance->end_pars[1]);
    }
    if (side != nullptr)
        *side = instance->flip;
    return K_OK;
}

int find_top_inst_by_id(top_crv_inst* instance, const int32_t* wanted, top_crv_inst** found) {
    enum : int32_t { k_stop = 125 };
    if (instance == nullptr || wanted == nullptr || instance->inst_type != *wanted)
        return 0;
    if (found != nullptr)
        *found = instance;
    return k_stop;
}

} // extern "C"
