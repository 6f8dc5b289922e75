// Rings of edges as tests read them back, and the walk that checks every ring of a solid after
// edges were taken out.
#pragma once
#include <store/geom_records.h>
#include <topology/brep_model.h>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace topo_test {

// The ring of the contour on its surface as a list of edges, from the contour's first edge (at
// most 64).
inline std::vector<edge_record*> contour_ring(const geom_record* srf, const contour_record* c) {
    std::vector<edge_record*> out;
    edge_record* e = c->frst_cntr_crv_hdr_ptr;
    while (e != nullptr && out.size() < 64) {
        out.push_back(e);
        e = ring_next_edge(e, srf);
        if (e == c->frst_cntr_crv_hdr_ptr)
            break;
    }
    return out;
}

// Every ring of every surface closes and passes only edges of that surface, and neither a ring, a
// contour nor a live edge's link names a removed edge.
inline void expect_rings_consistent(const std::vector<geom_record*>& faces,
                                    const std::vector<edge_record*>& edges,
                                    const std::set<edge_record*>& removed) {
    for (geom_record* g : faces)
        for (contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
            ASSERT_NE(c->frst_cntr_crv_hdr_ptr, nullptr) << "face " << g->geom_id;
            EXPECT_EQ(removed.count(c->frst_cntr_crv_hdr_ptr), 0u) << "face " << g->geom_id;
            EXPECT_EQ(cntr_is_closed_ring(c->frst_cntr_crv_hdr_ptr, g), 1) << "face " << g->geom_id;
            for (edge_record* e : contour_ring(g, c)) {
                EXPECT_GE(edge_side_index(e, g), 0) << "face " << g->geom_id;
                EXPECT_EQ(removed.count(e), 0u) << "face " << g->geom_id;
            }
        }
    for (edge_record* e : edges) {
        if (removed.count(e) != 0)
            continue;
        for (int side = 0; side < 2; ++side)
            EXPECT_EQ(removed.count(e->next_crv_hdr_ptr[side]), 0u) << "edge " << e->crv_id;
    }
}

} // namespace topo_test
