// The contour of a surface whose edge ring holds a given edge.
#include <sectools/edge_contour.h>

#include <store/geom_records.h>

namespace {

// The next edge of the ring of `srf`; null past an edge that does not lie on `srf`.
const edge_record* ring_next(const edge_record* e, const geom_record* srf) {
    if (e->crv_hdr_geom_ptr[0] == srf)
        return e->next_crv_hdr_ptr[0];
    if (e->crv_hdr_geom_ptr[1] == srf)
        return e->next_crv_hdr_ptr[1];
    return nullptr;
}

// 1 when the ring from `first` holds `edge`. A corrupt ring that cycles without coming back to its
// first edge is caught by a guard that moves at half the walker's speed.
bool ring_holds(const edge_record* first, const geom_record* srf, const edge_record* edge) {
    const edge_record* guard = first;
    int step = 0;
    for (const edge_record* e = first; e != nullptr;) {
        if (e == edge)
            return true;
        e = ring_next(e, srf);
        if (e == first)
            return false;
        if (++step % 2 == 0)
            guard = ring_next(guard, srf);
        if (e == guard)
            return false;
    }
    return false;
}

} // namespace

extern "C" contour_record* find_edge_contour(const geom_record* srf, const edge_record* edge) {
    if (srf == nullptr || edge == nullptr)
        return nullptr;
    for (contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        if (ring_holds(c->frst_cntr_crv_hdr_ptr, srf, edge))
            return c;
    }
    return nullptr;
}
