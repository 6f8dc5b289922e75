// Tiny edges taken out of contour rings, one-sided and dangling spikes removed from the rings of
// their surfaces and recorded for the user.
#include <topology/tiny_edges.h>

#include <geometry/edge_eval.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <sectools/edge_contour.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/edge_pnt_param.h>
#include <topology/edge_types.h>
#include <topology/onesided_edges.h>
#include <topology/srf_ptr_edits.h>
#include <topology/vertex_walk.h>

#include <math.h>

#include <vector>

namespace {

constexpr int32_t kTinyFixKeepTwoEdgeRing = 4125; // a ring of a spike and one edge stays
constexpr const char* kTinyAddRgerror = "add_rgerror";
// The longest ring walked while collecting a contour's edges.
constexpr size_t kTinyRingLimit = 100000;

typedef int (*tiny_add_rgerror_fn)(int32_t kind, int32_t int1, int32_t int2, int32_t int3,
                                   double real1, double real2, double real3, void* data1,
                                   void* data2, void* data3);

int32_t tiny_point_count(const edge_record* edge) {
    return edge->crv_pnt_arr != nullptr ? xar_count(&edge->crv_pnt_arr) : 0;
}

// The surface whose contours hold the one-sided edge, or null.
geom_record* tiny_present_srf(const edge_record* edge) {
    for (int side = 0; side < 2; ++side) {
        geom_record* s = edge->crv_hdr_geom_ptr[side];
        if (s != nullptr && find_edge_contour(s, edge) != nullptr)
            return s;
    }
    return nullptr;
}

// 1 when the edge before a spike and the edge after it meet at the vertex where the edge after
// it starts in the ring of `srf` (so that the ring closes without the spike). A ring of the spike
// and one other edge meets itself there.
bool tiny_neighbours_meet(const edge_record* prev, const edge_record* next,
                          const geom_record* srf) {
    if (prev == next)
        return true;
    const int side = edge_side_index(next, srf);
    if (side < 0)
        return false;
    const int start = next->crv_pnt_dir[side] == 1 ? 0 : 1;
    return edges_meet_at_vertex_low(next, start, prev, nullptr) == 1;
}

void tiny_record(edge_record* edge, geom_record* srf, double length) {
    const tal_func fn = tal_call(kTinyAddRgerror);
    if (fn == nullptr || fn == tal_call_get_default())
        return;
    (void)reinterpret_cast<tiny_add_rgerror_fn>(fn)(RGERROR_TINY_ONESIDED_EDGE, edge->crv_id, 0, 0,
                                                    length, 0.0, 0.0, edge, srf, nullptr);
}

// The edges of the contour's ring from its first edge (once each).
std::vector<edge_record*> tiny_ring_edges(const contour_record* c, const geom_record* srf) {
    std::vector<edge_record*> out;
    edge_record* first = c->frst_cntr_crv_hdr_ptr;
    for (edge_record* e = first; e != nullptr && out.size() < kTinyRingLimit;) {
        out.push_back(e);
        e = ring_next_edge(e, srf);
        if (e == first)
            break;
    }
    return out;
}

} // namespace

int edge_is_tiny(const edge_record* edge) {
    if (edge == nullptr || tiny_point_count(edge) < 2)
        return 0;
    double p[3], d1[3];
    eval_xyz_edge(edge, 0.5, p, d1, nullptr, nullptr);
    const double speed = sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]);
    return speed < get_new_part_eps() ? 1 : 0;
}

int unlink_edge_from_rings(edge_record* edge) {
    if (edge == nullptr)
        return K_INVALID_INPUT;
    // Every predecessor is found first, so that a ring that cannot be mended leaves both as
    // they were.
    edge_record* prev[2] = {nullptr, nullptr};
    for (int side = 0; side < 2; ++side) {
        geom_record* s = edge->crv_hdr_geom_ptr[side];
        if (s == nullptr)
            continue;
        prev[side] = prev_curve(edge, s);
        if (prev[side] == nullptr || prev[side] == edge)
            return K_FAILED;
    }
    for (int side = 0; side < 2; ++side) {
        geom_record* s = edge->crv_hdr_geom_ptr[side];
        if (s == nullptr)
            continue;
        set_edge_next_on_srf(prev[side], edge->next_crv_hdr_ptr[side], s);
        replace_cntr_first_edge(s, edge, prev[side]);
    }
    return K_OK;
}

int mark_tiny_edges(edge_record* const* edges, int32_t count) {
    if (edges == nullptr)
        return 0;
    int n = 0;
    for (int32_t i = 0; i < count; ++i) {
        edge_record* e = edges[i];
        if (e == nullptr || edge_is_tiny(e) != 1)
            continue;
        if (unlink_edge_from_rings(e) == K_OK) {
            e->type = INVISIBLE_EDGE;
            ++n;
        }
    }
    return n;
}

int unlink_tiny_edge(edge_record* edge) {
    if (edge == nullptr || edge_is_tiny(edge) != 1)
        return 0;
    return unlink_edge_from_rings(edge) == K_OK ? 1 : 0;
}

int unlink_tiny_two_sided_edges(edge_record* const* edges, int32_t count) {
    if (edges == nullptr)
        return 0;
    int n = 0;
    for (int32_t i = 0; i < count; ++i) {
        edge_record* e = edges[i];
        if (e != nullptr && e->next_crv_hdr_ptr[0] != nullptr && e->next_crv_hdr_ptr[1] != nullptr)
            n += unlink_tiny_edge(e);
    }
    return n;
}

int chk_rmv_tiny_onesided_edges(geom_record* first, int collect_only, int* found) {
    if (found != nullptr)
        *found = 0;
    if (first == nullptr)
        return K_INVALID_INPUT;
    edge_record** list = nullptr;
    (void)onesided_edges(first, &list);
    const int32_t n = list != nullptr ? xar_count(&list) : 0;
    const double part_eps = get_cur_part_eps();
    const double new_eps = get_new_part_eps();
    int result = K_OK;
    bool any = false;
    for (int32_t i = 0; i < n; ++i) {
        edge_record* e = list[i];
        geom_record* s = tiny_present_srf(e);
        if (s == nullptr)
            continue;
        edge_record* next = ring_next_edge(e, s);
        if (next == nullptr || next == e)
            continue;
        edge_record* prev = prev_curve(e, s);
        if (prev == nullptr || !tiny_neighbours_meet(prev, next, s))
            continue;
        const double length = edge_length(e);
        bool record = false;
        if (length > part_eps) {
            result = TINY_EDGE_TOO_LONG;
            record = true;
        } else {
            record = length > 2.0 * new_eps || collect_only;
            const bool keep = prev == next && cur_fix_is_on(kTinyFixKeepTwoEdgeRing);
            if (!collect_only && !keep) {
                replace_cntr_first_edge(s, e, next);
                set_edge_next_on_srf(prev, next, s);
            }
        }
        if (record) {
            tiny_record(e, s, length);
            any = true;
        }
    }
    if (list != nullptr)
        xar_free(&list);
    if (found != nullptr)
        *found = any ? 1 : 0;
    return result;
}

int chk_rmv_tiny_onesided_edges_dflt(geom_record* first) {
    return chk_rmv_tiny_onesided_edges(first, 0, nullptr);
}

int rmv_tiny_dangling_edges(geom_record* srf) {
    if (srf == nullptr)
        return K_INVALID_INPUT;
    const double limit = 2.0 * get_new_part_eps();
    int result = K_OK;
    for (contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        if (c->frst_cntr_crv_hdr_ptr == nullptr)
            continue;
        for (edge_record* e : tiny_ring_edges(c, srf)) {
            const int side = edge_side_index(e, srf);
            if (side < 0)
                continue;
            const geom_record* other = e->crv_hdr_geom_ptr[1 - side];
            if (other != nullptr && find_edge_contour(other, e) != nullptr)
                continue;
            edge_record* next = ring_next_edge(e, srf);
            if (next == nullptr || next == e)
                continue;
            edge_record* prev = prev_curve(e, srf);
            if (prev == nullptr || !tiny_neighbours_meet(prev, next, srf))
                continue;
            if (edge_length(e) > limit) {
                result = TINY_EDGE_TOO_LONG;
                break;
            }
            if (c->frst_cntr_crv_hdr_ptr == e)
                c->frst_cntr_crv_hdr_ptr = prev;
            set_edge_next_on_srf(prev, next, srf);
            set_edge_next_on_srf(e, nullptr, srf);
        }
    }
    return result;
}
