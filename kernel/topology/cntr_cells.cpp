// Edge-to-contour cells and the edges of a contour.
#include <topology/cntr_cells.h>

#include <kernel/status.h>
#include <qb/xar.h>
#include <store/geom_records.h>

#include <algorithm>
#include <vector>

#include "ring_steps.h"

namespace {

// The cells are carved from blocks of this size.
constexpr size_t CC_ZONE_BLOCK = 4096;

// 1 when the edge is visited from `srf`: its side-0 surface, or its side-1 surface when side 0
// is absent or invisible.
bool cc_visits_from(const edge_record* e, const geom_record* srf) {
    const geom_record* s0 = e->crv_hdr_geom_ptr[0];
    if (s0 != nullptr && s0->boundary_type != K_INVISIBLE)
        return s0 == srf;
    return e->crv_hdr_geom_ptr[1] == srf;
}

// Calls fn(surface, contour, edge) for every ring edge of every surface of the list.
template <typename Fn>
void cc_each_ring_edge(geom_record* first, Fn fn) {
    for (geom_record* g = first; g != nullptr; g = g->next_geom_ptr)
        for (contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
            edge_record* e = c->frst_cntr_crv_hdr_ptr;
            const int steps = topo_ring::steps_from(e, g);
            for (int i = 0; i < steps && e != nullptr; ++i) {
                edge_record* next = ring_next_edge(e, g);
                fn(g, c, e);
                e = next;
            }
        }
}

} // namespace

qb_zone* attach_cntr_cells(geom_record* first) {
    if (first == nullptr)
        return nullptr;
    qb_zone* zone = alloc_zone(nullptr, CC_ZONE_BLOCK, 0);
    if (zone == nullptr)
        return nullptr;
    std::vector<const edge_record*> visited;
    cc_each_ring_edge(first, [&](geom_record* g, contour_record*, edge_record* e) {
        if (!cc_visits_from(e, g))
            return;
        auto* cell = static_cast<cntr_cell*>(zone_getmem(zone, sizeof(cntr_cell)));
        cell->prev_link = e->crv_link;
        e->crv_link = cell;
        visited.push_back(e);
    });
    std::sort(visited.begin(), visited.end());
    // Only the edges that got a cell above: an edge visited from a surface outside the list
    // keeps a crv_link that is not ours.
    cc_each_ring_edge(first, [&](geom_record* g, contour_record* c, edge_record* e) {
        const int side = edge_side_index(e, g);
        if (side < 0 || !std::binary_search(visited.begin(), visited.end(), e))
            return;
        static_cast<cntr_cell*>(e->crv_link)->cntr[side] = c;
    });
    return zone;
}

int detach_cntr_cells(geom_record* first, qb_zone* zone) {
    if (zone != nullptr)
        cc_each_ring_edge(first, [&](geom_record* g, contour_record*, edge_record* e) {
            if (cc_visits_from(e, g) && e->crv_link != nullptr)
                e->crv_link = static_cast<cntr_cell*>(e->crv_link)->prev_link;
        });
    free_zone(zone);
    return K_OK;
}

int collect_cntr_edges(const geom_record* srf, const contour_record* cntr, edge_record*** edges,
                       edge_srf_pair** pairs) {
    if (srf == nullptr || cntr == nullptr)
        return K_INVALID_INPUT;
    edge_record* e = cntr->frst_cntr_crv_hdr_ptr;
    const int steps = topo_ring::steps_from(e, srf);
    for (int i = 0; i < steps && e != nullptr; ++i, e = ring_next_edge(e, srf)) {
        const int side = edge_side_index(e, srf);
        if (side < 0)
            break;
        if (edges != nullptr) {
            if (*edges == nullptr)
                *edges = static_cast<edge_record**>(xar_alloc(0, sizeof(edge_record*), 10));
            xar_append(edges, 1, &e);
        }
        geom_record* other = e->crv_hdr_geom_ptr[1 - side];
        if (other != nullptr && pairs != nullptr) {
            if (*pairs == nullptr)
                *pairs = static_cast<edge_srf_pair*>(xar_alloc(0, sizeof(edge_srf_pair), 10));
            const edge_srf_pair pair = {e, other};
            xar_append(pairs, 1, &pair);
        }
        if (e->crv_link != nullptr) {
            int32_t* marks = static_cast<int32_t*>(e->crv_link);
            if (marks[1 - side] >= 0)
                marks[1 - side] = -2;
        }
    }
    return K_OK;
}
