// The boundary representation: sides, rings, end accessors and temporary edges.
#include <topology/brep_model.h>

#include <kernel/status.h>
#include <sectools/edge_contour.h>
#include <store/geom_alloc.h>

#include <qb/report.h>
#include <qb/xar.h>

namespace {

// Growth step of the edge arrays walk_cntr_collect makes.
constexpr int32_t EDGE_ARRAY_GROWTH = 8;

// The next edge of the ring of `srf`, by the kernel's next-edge rule: the link of side 0 when the
// side-0 surface is `srf`, else the link of side 1.
edge_record* rule_next(const edge_record* e, const geom_record* srf) {
    return e->crv_hdr_geom_ptr[0] == srf ? e->next_crv_hdr_ptr[0] : e->next_crv_hdr_ptr[1];
}

// The next edge, or null past an edge that does not lie on `srf`.
edge_record* strict_next(const edge_record* e, const geom_record* srf) {
    if (e->crv_hdr_geom_ptr[0] == srf)
        return e->next_crv_hdr_ptr[0];
    if (e->crv_hdr_geom_ptr[1] == srf)
        return e->next_crv_hdr_ptr[1];
    return nullptr;
}

// A walker over a ring with a guard that moves one step for every second step of the walker: on
// a ring that cycles without passing the start, the two meet and the walk is known to be endless.
struct ring_walk {
    const geom_record* srf;
    edge_record* (*next_of)(const edge_record*, const geom_record*);
    const edge_record* at;
    const edge_record* guard;
    int steps = 0;

    ring_walk(const edge_record* start, const geom_record* s,
              edge_record* (*next)(const edge_record*, const geom_record*))
        : srf(s), next_of(next), at(start), guard(start) {}

    // Moves to the next edge; false when a cycle was seen (at is then the meeting edge).
    bool step() {
        at = next_of(at, srf);
        if (at == nullptr)
            return true;
        if (++steps % 2 == 0)
            guard = next_of(guard, srf);
        return at != guard;
    }
};

const edge_pnt4* points_of(const edge_record* edge, int32_t* n, const char* caller) {
    if (edge == nullptr) {
        dbg_err_crash(caller, "NULL pointer");
        return nullptr;
    }
    *n = xar_count(&edge->crv_pnt_arr);
    if (*n < 1) {
        dbg_err_crash(caller, "edge %d has no points", edge->crv_id);
        return nullptr;
    }
    return edge->crv_pnt_arr;
}

void copy_uv(const edge_pnt4 p, int side, double out[2]) {
    out[0] = p[2 * side];
    out[1] = p[2 * side + 1];
}

// The side of `srf`, a reference geometry standing for a missing surface; -1 for neither.
int side_of(const edge_record* edge, const geom_record* srf) {
    const int s = edge_side_index(edge, srf);
    if (s >= 0 || srf == nullptr || edge == nullptr)
        return s;
    if (edge->ref_geom[0] == srf)
        return 0;
    if (edge->ref_geom[1] == srf)
        return 1;
    return -1;
}

// The side-0-or-else-1 choice of the plain end accessors.
int plain_side(const edge_record* edge, const geom_record* srf) {
    return edge->crv_hdr_geom_ptr[0] == srf ? 0 : 1;
}

// Index of the point at which the edge starts (or ends) in the traversal of side `side`.
int32_t traversal_end_index(const edge_record* edge, int side, int32_t n, bool end) {
    const bool forward = edge->crv_pnt_dir[side] != -1;
    return forward != end ? 0 : n - 1;
}

int dir_end_uv(const edge_record* edge, const geom_record* srf, bool end, double out[2],
               const char* caller) {
    int32_t n = 0;
    const edge_pnt4* p = points_of(edge, &n, caller);
    if (p == nullptr || out == nullptr || srf == nullptr) {
        if (p != nullptr)
            dbg_err_crash(caller, "NULL pointer");
        return K_INVALID_INPUT;
    }
    const int side = side_of(edge, srf);
    if (side < 0) {
        dbg_err_crash(caller, "invalid Geom");
        return K_INVALID_INPUT;
    }
    copy_uv(p[traversal_end_index(edge, side, n, end)], side, out);
    return K_OK;
}

} // namespace

extern "C" {

// ---- Sides and rings -----------------------------------------------------------------------

edge_pnt4* edge_points(const edge_record* edge, const geom_record* srf, int32_t* count,
                       int32_t* side, int32_t* dir) {
    if (count != nullptr)
        *count = 0;
    if (edge == nullptr) {
        dbg_err_crash("edge_points", "NULL pointer");
        return nullptr;
    }
    edge_pnt4* points = edge->crv_pnt_arr;
    if (points == nullptr)
        dbg_err_syserr(" edge_points", "invalid traverse");
    if (count != nullptr)
        *count = xar_count(&edge->crv_pnt_arr);

    geom_record* const* geoms = edge->crv_hdr_geom_ptr;
    int s = 0;
    if (srf == nullptr) {
        if (geoms[0] != nullptr && geoms[1] != nullptr) {
            // Only the array is asked for: no side has to be told.
            if (side == nullptr && dir == nullptr)
                return points;
            dbg_err_crash("edge_points", "invalid Geom");
        } else {
            s = geoms[0] == nullptr ? 0 : 1;
        }
    } else if (geoms[0] == geoms[1] &&
               (edge->next_crv_hdr_ptr[0] != nullptr || edge->next_crv_hdr_ptr[1] != nullptr)) {
        dbg_err_syserr("edge_points", "neighbors are the same");
        if (is_run_mode(EDGE_SAME_NEIGHBOR_RUN_MODE))
            crash("edge_points", "edge %d has the same surface on both sides", edge->crv_id);
    } else if (srf == geoms[0] || srf == edge->ref_geom[0]) {
        s = 0;
    } else if (srf == geoms[1] || srf == edge->ref_geom[1]) {
        s = 1;
    } else {
        dbg_err_crash("edge_points", "invalid Geom");
    }
    if (side != nullptr)
        *side = s;
    if (dir != nullptr)
        *dir = edge->crv_pnt_dir[s];
    return points;
}

int get_s_idx(const edge_record* edge, const geom_record* srf) {
    const int s = edge_side_index(edge, srf);
    if (s >= 0)
        return s;
    dbg_err_syserr("get_s_idx", "invalid Geom");
    return 2;
}

int edge_side_index(const edge_record* edge, const geom_record* srf) {
    if (edge == nullptr)
        return -1;
    if (edge->crv_hdr_geom_ptr[0] == srf)
        return 0;
    if (edge->crv_hdr_geom_ptr[1] == srf)
        return 1;
    return -1;
}

geom_record* opp_srf(const edge_record* edge, const geom_record* srf) {
    const int s = edge_side_index(edge, srf);
    if (s >= 0)
        return edge->crv_hdr_geom_ptr[1 - s];
    if (!user_run_mode()) {
        iqel_printf("opp_srf: wrong topology\n");
        crash("opp_srf", "wrong topology");
    }
    return nullptr;
}

int edge_is_one_sided(const edge_record* edge) {
    if (edge == nullptr) {
        dbg_err_crash("edge_is_one_sided", "NULL pointer");
        return 0;
    }
    return edge->crv_hdr_geom_ptr[0] == nullptr || edge->crv_hdr_geom_ptr[1] == nullptr;
}

edge_record* ring_next_edge(const edge_record* edge, const geom_record* srf) {
    return edge != nullptr ? rule_next(edge, srf) : nullptr;
}

edge_record* prev_curve(const edge_record* edge, const geom_record* srf) {
    if (edge == nullptr)
        return nullptr;
    ring_walk w(edge, srf, rule_next);
    bool restarted = false;
    for (;;) {
        const edge_record* before = w.at;
        const edge_record* next = rule_next(before, srf);
        if (next == edge)
            return const_cast<edge_record*>(before);
        if (next == nullptr) {
            // An open chain: the predecessor lies between the chain's first edge and the edge.
            const contour_record* c = restarted ? nullptr : find_edge_contour(srf, edge);
            if (c == nullptr || c->frst_cntr_crv_hdr_ptr == edge ||
                c->frst_cntr_crv_hdr_ptr == nullptr)
                return nullptr;
            w = ring_walk(c->frst_cntr_crv_hdr_ptr, srf, rule_next);
            restarted = true;
            continue;
        }
        if (!w.step()) {
            if (get_run_mode() == 0)
                return nullptr;
            iqel_printf("prev_curve: infinite loop.\n");
            crash("prev_curve", "ring of edge %d does not close", edge->crv_id);
        }
    }
}

// ---- Counting and ring tests ---------------------------------------------------------------

int cntr_count(const geom_record* srf) {
    int n = 0;
    for (const contour_record* c = srf != nullptr ? srf->frst_cntr_ptr : nullptr; c != nullptr;
         c = c->next_cntr_ptr)
        ++n;
    return n;
}

int cntr_edge_count(const contour_record* cntr, const geom_record* srf) {
    if (cntr == nullptr || cntr->frst_cntr_crv_hdr_ptr == nullptr)
        return 0;
    const edge_record* first = cntr->frst_cntr_crv_hdr_ptr;
    ring_walk w(first, srf, rule_next);
    int n = 1;
    for (;;) {
        const bool ok = w.step();
        if (w.at == nullptr || w.at == first)
            return n;
        if (!ok) {
            dbg_err_crash("cntr_edge_count", "ring of edge %d does not close", first->crv_id);
            return n;
        }
        ++n;
    }
}

int srf_edge_count(const geom_record* srf) {
    int n = 0;
    for (const contour_record* c = srf != nullptr ? srf->frst_cntr_ptr : nullptr; c != nullptr;
         c = c->next_cntr_ptr)
        n += cntr_edge_count(c, srf);
    return n;
}

int cntr_trv_count(const geom_record* srf, int32_t value) {
    int n = 0;
    for (const contour_record* c = srf != nullptr ? srf->frst_cntr_ptr : nullptr; c != nullptr;
         c = c->next_cntr_ptr)
        n += c->trv == value;
    return n;
}

int cntr_is_closed_ring(const edge_record* edge, const geom_record* srf) {
    if (edge == nullptr)
        return 0;
    ring_walk w(edge, srf, rule_next);
    for (;;) {
        const bool ok = w.step();
        if (w.at == edge)
            return 1;
        if (w.at == nullptr || !ok)
            return 0;
    }
}

int edge_in_cntr_of(const edge_record* edge, const edge_record* other, const geom_record* srf) {
    if (edge == nullptr || other == nullptr)
        return 0;
    ring_walk w(edge, srf, strict_next);
    for (;;) {
        const bool ok = w.step();
        if (w.at == nullptr || w.at == edge)
            return 0;
        if (w.at == other)
            return 1;
        if (!ok)
            return 0;
    }
}

int walk_cntr_collect(const geom_record* srf, edge_record* from, const edge_record* to,
                      edge_record*** edges) {
    if (srf == nullptr || from == nullptr || to == nullptr || edges == nullptr) {
        dbg_err_crash("walk_cntr_collect", "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (*edges == nullptr)
        *edges = static_cast<edge_record**>(xar_alloc(0, sizeof(edge_record*), EDGE_ARRAY_GROWTH));
    const int from_side = edge_side_index(from, srf);
    const geom_record* opposite = from_side >= 0 ? from->crv_hdr_geom_ptr[1 - from_side] : nullptr;
    ring_walk w(from, srf, rule_next);
    for (;;) {
        edge_record* e = const_cast<edge_record*>(w.at);
        xar_append(edges, 1, &e);
        if (e == to)
            return K_OK;
        const bool ok = w.step();
        if (w.at == nullptr || w.at == from || !ok)
            return K_COUNT_MISMATCH;
        const int s = edge_side_index(w.at, srf);
        if (s < 0 || w.at->crv_hdr_geom_ptr[1 - s] != opposite)
            return K_COUNT_MISMATCH;
    }
}

// ---- End accessors -------------------------------------------------------------------------

int edge_end_pnt(const edge_record* edge, int last, double out[4]) {
    int32_t n = 0;
    const edge_pnt4* p = points_of(edge, &n, "edge_end_pnt");
    if (p == nullptr || out == nullptr)
        return K_INVALID_INPUT;
    const edge_pnt4& q = p[last ? n - 1 : 0];
    for (int i = 0; i < 4; ++i)
        out[i] = q[i];
    return K_OK;
}

int edge_end_uv_side(int side, const edge_record* edge, int last, double out[2]) {
    int32_t n = 0;
    const edge_pnt4* p = points_of(edge, &n, "edge_end_uv_side");
    if (p == nullptr || out == nullptr || (side != 0 && side != 1))
        return K_INVALID_INPUT;
    copy_uv(p[last ? n - 1 : 0], side, out);
    return K_OK;
}

int edge_end_uv(const geom_record* srf, const edge_record* edge, int which, double out[2]) {
    if (which != 0 && which != 1)
        return K_NONE_FOUND;
    if (edge == nullptr) {
        dbg_err_crash("edge_end_uv", "NULL pointer");
        return K_INVALID_INPUT;
    }
    return edge_end_uv_side(plain_side(edge, srf), edge, which, out);
}

int edge_start_uv_side(const geom_record* srf, const edge_record* edge, double out[2]) {
    return edge_end_uv(srf, edge, 0, out);
}

int edge_last_uv_side(const geom_record* srf, const edge_record* edge, double out[2]) {
    return edge_end_uv(srf, edge, 1, out);
}

int edge_dir_start_uv(const edge_record* edge, const geom_record* srf, double out[2]) {
    return dir_end_uv(edge, srf, false, out, "edge_dir_start_uv");
}

int edge_dir_end_uv(const edge_record* edge, const geom_record* srf, double out[2]) {
    return dir_end_uv(edge, srf, true, out, "edge_dir_end_uv");
}

int edge_end_uv_pair(const geom_record* srf, const edge_record* edge1, const edge_record* edge2,
                     int coord, double out[2]) {
    if (out == nullptr || (coord != 0 && coord != 1)) {
        dbg_err_crash("edge_end_uv_pair", "bad argument");
        return K_INVALID_INPUT;
    }
    double start[2], end[2];
    int status = dir_end_uv(edge1, srf, false, start, "edge_end_uv_pair");
    if (status == K_OK)
        status = dir_end_uv(edge2, srf, true, end, "edge_end_uv_pair");
    if (status != K_OK)
        return status;
    out[0] = start[coord];
    out[1] = end[coord];
    return K_OK;
}

int edge_ring_end_pick(edge_record* const* edges, int n, const geom_record* srf,
                       const int32_t* signs, edge_record** end, edge_record** other) {
    if (edges == nullptr || n < 1 || signs == nullptr || end == nullptr || other == nullptr) {
        dbg_err_crash("edge_ring_end_pick", "bad argument");
        return K_INVALID_INPUT;
    }
    const int first_side = side_of(edges[0], srf);
    const int last_side = side_of(edges[n - 1], srf);
    if (first_side < 0 || last_side < 0) {
        dbg_err_crash("edge_ring_end_pick", "invalid Geom");
        return K_INVALID_INPUT;
    }
    const int32_t s0 = edges[0]->crv_pnt_dir[first_side] * signs[0];
    if (edges[n - 1]->crv_pnt_dir[last_side] * signs[n - 1] * s0 < 0)
        return K_COUNT_MISMATCH;
    *end = s0 < 1 ? edges[n - 1] : edges[0];
    *other = s0 < 1 ? edges[0] : edges[n - 1];
    return K_OK;
}

// ---- Temporary edges -----------------------------------------------------------------------

edge_record* alloc_temp_edge(int32_t n) {
    edge_record* edge = alloc_edge();
    if (edge != nullptr)
        edge->crv_id = n > 0 ? -n : (n == 0 ? -1 : n);
    return edge;
}

int edge_is_temp(const edge_record* edge) {
    return edge != nullptr && edge->crv_id < 0;
}

} // extern "C"
