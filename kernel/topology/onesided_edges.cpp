// One-sided edges and the walks over every contour edge of a surface chain.
#include <topology/onesided_edges.h>

#include <topology/brep_model.h>

#include <store/dbkey.h>
#include <store/geom_records.h>

#include <qb/report.h>
#include <qb/sort.h>
#include <qb/xar.h>

#include <cstdint>

namespace {

constexpr int32_t ONESIDED_FIRST_CAPACITY = 480;
constexpr int32_t ONESIDED_GROWTH = 100;

// The work arrays of onesided_edges, kept from call to call: the saved mark byte and the edge of
// every visited position. Their capacity is one count shared by both.
int8_t* onesided_saved_marks = nullptr;
edge_record** onesided_visited = nullptr;
int32_t onesided_capacity = 0;

void onesided_ensure_arrays() {
    if (onesided_capacity > 0)
        return;
    onesided_saved_marks =
        static_cast<int8_t*>(xar_alloc(ONESIDED_FIRST_CAPACITY, sizeof(int8_t), ONESIDED_GROWTH));
    onesided_visited = static_cast<edge_record**>(
        xar_alloc(ONESIDED_FIRST_CAPACITY, sizeof(edge_record*), ONESIDED_GROWTH));
    onesided_capacity = ONESIDED_FIRST_CAPACITY;
}

void onesided_store(int32_t position, edge_record* edge) {
    if (position >= onesided_capacity) {
        xar_extend(&onesided_saved_marks, ONESIDED_GROWTH);
        xar_extend(&onesided_visited, ONESIDED_GROWTH);
        onesided_capacity += ONESIDED_GROWTH;
    }
    onesided_saved_marks[position] = static_cast<int8_t>(edge_mark_byte(edge));
    set_edge_mark_byte(edge, 0);
    onesided_visited[position] = edge;
}

// The next edge of the ring of `srf` after `edge`, or null where the ring is broken.
edge_record* onesided_next(const edge_record* edge, const geom_record* srf) {
    return edge->crv_hdr_geom_ptr[0] == srf ? edge->next_crv_hdr_ptr[0] : edge->next_crv_hdr_ptr[1];
}

} // namespace

int edge_mark_byte(const edge_record* edge) {
    return static_cast<int8_t>(static_cast<uint32_t>(edge->crv_mark) & 0xFFu);
}

void set_edge_mark_byte(edge_record* edge, int value) {
    const uint32_t rest = static_cast<uint32_t>(edge->crv_mark) & ~0xFFu;
    edge->crv_mark = static_cast<int32_t>(rest | (static_cast<uint32_t>(value) & 0xFFu));
}

int compare_edges_by_id(const void* a, const void* b) {
    const auto* ea = static_cast<const edge_record*>(a);
    const auto* eb = static_cast<const edge_record*>(b);
    if (ea == eb)
        return 0;
    if (ea->crv_id != eb->crv_id)
        return ea->crv_id < eb->crv_id ? -1 : 1;
    const void* registered = ea->crv_id >= 0 ? dbkey_get_cur(ea->crv_id) : nullptr;
    if (registered == ea)
        return -1;
    if (registered == eb)
        return 1;
    return reinterpret_cast<uintptr_t>(ea) < reinterpret_cast<uintptr_t>(eb) ? -1 : 1;
}

int onesided_edges(geom_record* first, edge_record*** out) {
    if (out != nullptr) {
        if (*out == nullptr)
            *out = static_cast<edge_record**>(xar_alloc(0, sizeof(edge_record*), 8));
        else
            xar_resize(out, 0);
    }
    onesided_ensure_arrays();
    // Collect every ring edge, saving its mark byte and clearing it for the count.
    int32_t n = 0;
    for (geom_record* srf = first; srf != nullptr; srf = srf->next_geom_ptr)
        for (contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
            edge_record* start = c->frst_cntr_crv_hdr_ptr;
            edge_record* e = start;
            // A ring that cycles without coming back to its first edge ends where it repeats.
            for (int32_t left = cntr_edge_count(c, srf); e != nullptr && left > 0; --left) {
                onesided_store(n++, e);
                if (e->crv_hdr_geom_ptr[0] != srf && e->crv_hdr_geom_ptr[1] != srf) {
                    dbg_err_crash("onesided_edges",
                                  "The edge id %i is in a contour of geom id %i but does not "
                                  "refer it",
                                  static_cast<int>(e->crv_id), static_cast<int>(srf->geom_id));
                    break;
                }
                e = onesided_next(e, srf);
                if (e == start)
                    break;
            }
        }
    // Count the references of every edge in its mark byte.
    for (int32_t i = 0; i < n; ++i) {
        edge_record* e = onesided_visited[i];
        int mark = edge_mark_byte(e) + 1;
        if (mark > 2) {
            dbg_err_crash("onesided_edges", "Edge %d is referenced thrice?",
                          static_cast<int>(e->crv_id));
            mark %= 2;
        }
        set_edge_mark_byte(e, mark);
    }
    // Pick the edges counted an odd number of times.
    int result = 0;
    for (int32_t i = 0; i < n; ++i) {
        edge_record* e = onesided_visited[i];
        if ((edge_mark_byte(e) & 1) == 0)
            continue;
        result = 1;
        if (out == nullptr)
            break;
        xar_append(out, 1, &e);
        set_edge_mark_byte(e, 0);
    }
    // Restore backwards: an edge met twice ends with the mark it had before the call.
    for (int32_t i = n - 1; i >= 0; --i)
        set_edge_mark_byte(onesided_visited[i], onesided_saved_marks[i]);
    if (out != nullptr && xar_count(out) > 1)
        sort_pointers(reinterpret_cast<void**>(*out), xar_count(out), &compare_edges_by_id);
    return result;
}

int srf_has_hidden_nbr(const geom_record* srf) {
    if (srf == nullptr)
        return 0;
    for (const contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        const edge_record* start = c->frst_cntr_crv_hdr_ptr;
        int32_t left = cntr_edge_count(c, srf);
        for (const edge_record* e = start; e != nullptr && left > 0; --left) {
            const geom_record* other =
                e->crv_hdr_geom_ptr[0] == srf ? e->crv_hdr_geom_ptr[1] : e->crv_hdr_geom_ptr[0];
            if (other == nullptr || other->boundary_type == K_INVISIBLE)
                return 1;
            e = onesided_next(e, srf);
            if (e == start)
                break;
        }
    }
    return 0;
}

void clear_geom_list_edge_marks(geom_record* first) {
    for (geom_record* srf = first; srf != nullptr; srf = srf->next_geom_ptr)
        for (contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
            edge_record* start = c->frst_cntr_crv_hdr_ptr;
            int32_t left = cntr_edge_count(c, srf);
            for (edge_record* e = start; e != nullptr && left > 0; --left) {
                e->crv_link = nullptr;
                set_edge_mark_byte(e, 0);
                e = onesided_next(e, srf);
                if (e == start)
                    break;
            }
        }
}
