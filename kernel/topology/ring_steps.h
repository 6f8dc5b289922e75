// Internal to the topology family: how many edges a ring walk may visit. A walk from an edge
// visits it and its successors until the next one would be the start again or a null link; a
// corrupt ring that cycles without passing the start is cut where the cycle is seen, so that no
// walk runs forever.
#pragma once
#include <topology/brep_model.h>

namespace topo_ring {

// The number of edges a walk from `first` over the ring of `srf` visits (0 for a null edge).
inline int steps_from(const edge_record* first, const geom_record* srf) {
    if (first == nullptr)
        return 0;
    const edge_record* at = first;
    const edge_record* guard = first;
    int n = 1;
    for (;;) {
        at = ring_next_edge(at, srf);
        if (at == nullptr || at == first)
            return n;
        if (n % 2 == 0)
            guard = ring_next_edge(guard, srf);
        if (at == guard)
            return n;
        ++n;
    }
}

} // namespace topo_ring
