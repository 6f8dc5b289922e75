// Walks around vertices and over neighbouring surfaces.
#include <topology/vertex_walk.h>

#include "ring_steps.h"

#include <kernel/status.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/edge_contour.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/edge_measures.h>

#include <algorithm>
#include <cstdint>
#include <set>

namespace {

// Growth step of the surface and edge arrays made here.
constexpr int32_t VW_ARRAY_GROWTH = 16;
// The fan capacity above which running out of it is worth a line.
constexpr int VW_QUIET_CAPACITY = 4;
// Walks over fans and free sides that have no capacity of their own stop after this many steps:
// a model whose rings loop without closing must not hang them.
constexpr int VW_STEP_LIMIT = 100000;

bool vw_counts(const geom_record* s, int include_invisible) {
    return s != nullptr && (include_invisible || s->boundary_type != K_INVISIBLE);
}

bool vw_present(const geom_record* s) {
    return s != nullptr && s->boundary_type != BOUNDARY_REF_GEOM;
}

int32_t vw_dir_on(const edge_record* e, const geom_record* s) {
    const int side = edge_side_index(e, s);
    return side >= 0 ? e->crv_pnt_dir[side] : 0;
}

void vw_check_dirs(const edge_record* e, int include_invisible) {
    const geom_record* s0 = e->crv_hdr_geom_ptr[0];
    const geom_record* s1 = e->crv_hdr_geom_ptr[1];
    if (vw_counts(s0, include_invisible) && vw_counts(s1, include_invisible) &&
        e->crv_pnt_dir[0] + e->crv_pnt_dir[1] != 0 && get_run_mode() != 0)
        iqel_printf("around_vertex: inconsistent crv_pnt_dir. Crv_id %d\n", e->crv_id);
}

template <class T>
void vw_put(T* arr, int k, T value) {
    if (arr != nullptr)
        arr[k] = value;
}

template <class T>
void vw_reverse(T* arr, int from, int to) {
    if (arr != nullptr)
        std::reverse(arr + from, arr + to);
}

bool vw_addr_less(const void* a, const void* b) {
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

// Inserts p into the sorted growable array *arr (made when null); false when it was there.
template <class T>
bool vw_sorted_insert(T*** arr, T* p) {
    if (*arr == nullptr)
        *arr = static_cast<T**>(xar_alloc(0, sizeof(T*), VW_ARRAY_GROWTH));
    const int32_t n = xar_count(arr);
    T** at = std::lower_bound(*arr, *arr + n, p, vw_addr_less);
    if (at != *arr + n && *at == p)
        return false;
    xar_insert(arr, static_cast<int32_t>(at - *arr), 1, &p);
    return true;
}

template <class T>
bool vw_sorted_has(T** arr, const T* p) {
    const int32_t n = xar_count(&arr);
    return arr != nullptr && std::binary_search(arr, arr + n, p, vw_addr_less);
}

// Calls visit(edge) for every edge of every ring of the surface.
template <class Visit>
void vw_each_ring_edge(const geom_record* srf, Visit visit) {
    for (const contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        const edge_record* e = c->frst_cntr_crv_hdr_ptr;
        const int steps = topo_ring::steps_from(e, srf);
        for (int k = 0; k < steps && e != nullptr; ++k, e = ring_next_edge(e, srf))
            if (!visit(const_cast<edge_record*>(e)))
                return;
    }
}

} // namespace

extern "C" {

int around_vertex(const edge_record* edge, int end, int capacity, edge_record** edges,
                  int32_t* dirs, geom_record** srfs, int* open) {
    return around_vertex_low(edge, end, 0, capacity, edges, dirs, srfs, open);
}

int around_vertex_low(const edge_record* edge, int end, int include_invisible, int capacity,
                      edge_record** edges, int32_t* dirs, geom_record** srfs, int* open) {
    if (edge == nullptr)
        return 0;
    geom_record* const* g = edge->crv_hdr_geom_ptr;
    if (g[0] == nullptr && g[1] == nullptr)
        return 0;
    const int32_t c = g[0] != nullptr ? edge->crv_pnt_dir[0] : -edge->crv_pnt_dir[1];
    geom_record* const start = (c == 1) == (end == 1) ? g[1] : g[0];
    const auto fail_capacity = [capacity]() {
        if (capacity > VW_QUIET_CAPACITY && get_run_mode() != 0)
            iqel_printf("around_vertex: more than %d surfaces at a vertex\n", capacity);
        return 0;
    };

    const edge_record* e = edge;
    geom_record* s = start;
    int k = 0;
    for (;;) {
        if (k == capacity)
            return fail_capacity();
        if (e == nullptr) {
            // A broken ring: one empty entry, then the fan is open.
            vw_put<edge_record*>(edges, k, nullptr);
            vw_put<geom_record*>(srfs, k, nullptr);
            vw_put<int32_t>(dirs, k, 0);
            ++k;
            break;
        }
        vw_put(edges, k, const_cast<edge_record*>(e));
        const int side = edge_side_index(e, s);
        if (side < 0) {
            if (get_run_mode() != 0)
                iqel_printf("around_vertex: invalid model\n");
            return 0;
        }
        geom_record* t = e->crv_hdr_geom_ptr[1 - side];
        vw_put(srfs, k, t);
        vw_check_dirs(e, include_invisible);
        const bool t_counts = vw_counts(t, include_invisible);
        vw_put<int32_t>(dirs, k, t_counts ? vw_dir_on(e, t) == 1 : e->crv_pnt_dir[side] != 1);
        ++k;
        if (!t_counts)
            break;
        e = ring_next_edge(e, t);
        s = t;
        if (e == edge && s == start) {
            if (open != nullptr)
                *open = 0;
            return k;
        }
    }

    // An open fan: the rest lies behind the given edge in the start surface's ring.
    if (open != nullptr)
        *open = 1;
    const int forward = k;
    e = edge;
    s = start;
    while (vw_counts(s, include_invisible) && k < capacity) {
        e = prev_curve(e, s);
        if (e == nullptr)
            break;
        vw_put(edges, k, const_cast<edge_record*>(e));
        vw_put(srfs, k, s);
        vw_put<int32_t>(dirs, k, vw_dir_on(e, s) == 1);
        vw_check_dirs(e, include_invisible);
        ++k;
        s = opp_srf(e, s);
    }
    vw_reverse(edges, forward, k);
    vw_reverse(srfs, forward, k);
    vw_reverse(dirs, forward, k);
    return k;
}

int edges_meet_at_vertex_low(const edge_record* edge, int end, const edge_record* other,
                             int* agree) {
    if (edge == nullptr)
        return 0;
    geom_record* const* g = edge->crv_hdr_geom_ptr;
    if (g[0] == nullptr && g[1] == nullptr)
        return 0;
    const int32_t b = vw_present(g[0]) ? edge->crv_pnt_dir[0] : -edge->crv_pnt_dir[1];
    const int f = (b == 1) != (end == 1) ? 1 : 0;
    const geom_record* s = g[f];
    const geom_record* r = g[1 - f];

    const edge_record* cur = edge;
    for (int k = 0; vw_present(s) && k < VW_STEP_LIMIT; ++k) {
        const edge_record* n = ring_next_edge(cur, s);
        if (n == edge || n == nullptr)
            return 0;
        if (n == other) {
            if (agree != nullptr)
                *agree = vw_dir_on(n, s) != 1;
            return 1;
        }
        const int side = edge_side_index(n, s);
        if (side < 0)
            return 0;
        s = n->crv_hdr_geom_ptr[1 - side];
        cur = n;
    }
    const edge_record* e = edge;
    for (int k = 0; vw_present(r) && k < VW_STEP_LIMIT; ++k) {
        e = prev_curve(e, r);
        if (e == other) {
            if (agree != nullptr)
                *agree = vw_dir_on(e, r) == 1;
            return 1;
        }
        if (e == nullptr)
            return 0;
        const int side = edge_side_index(e, r);
        if (side < 0)
            return 0;
        r = e->crv_hdr_geom_ptr[1 - side];
    }
    return 0;
}

int edges_meet_at_vertex(const edge_record* edge, int end, const edge_record* other) {
    return edges_meet_at_vertex_low(edge, end, other, nullptr);
}

int edges_consecutive(const edge_record* edge, int end, const edge_record* other, int side) {
    if (edge == nullptr || other == nullptr || (side != 0 && side != 1))
        return 0;
    const geom_record* p = edge->crv_hdr_geom_ptr[side];
    if (edge_side_index(other, p) < 0)
        return 0;
    const int32_t dir = edge->crv_pnt_dir[side];
    const bool at_start = (end == 0 && dir == 1) || (end == 1 && dir == -1);
    const bool at_end = (end == 1 && dir == 1) || (end == 0 && dir == -1);
    if (at_start && ring_next_edge(other, p) == edge)
        return 1;
    if (at_end && ring_next_edge(edge, p) == other)
        return 1;
    if (!cur_fix_is_on(FIX_CONSECUTIVE_OVER_SHORT))
        return 0;
    const edge_record* m = nullptr;
    if (at_end) {
        m = ring_next_edge(edge, p);
        if (m == nullptr || ring_next_edge(m, p) != other)
            return 0;
    } else if (at_start) {
        m = ring_next_edge(other, p);
        if (m == nullptr || ring_next_edge(m, p) != edge)
            return 0;
    } else {
        return 0;
    }
    return edge_mid_speed_below(m, CONSECUTIVE_SHORT_SPEED);
}

int edge_mid_speed_below(const edge_record* edge, double tol) {
    const double limit = 0.1 * get_new_part_eps();
    if (tol < 0.0 || tol > limit)
        tol = limit;
    return edge_mid_deriv_length(edge) < tol ? 1 : 0;
}

int collect_connected_geoms_low(geom_record* srf, int skip_invisible, int check_rings,
                                geom_record*** result) {
    if (result == nullptr) {
        dbg_err_crash("collect_connected_geoms_low", "NULL pointer");
        return 0;
    }
    if (*result == nullptr)
        *result = static_cast<geom_record**>(xar_alloc(0, sizeof(geom_record*), VW_ARRAY_GROWTH));
    if (srf == nullptr || (skip_invisible && srf->boundary_type == K_INVISIBLE))
        return xar_count(result);
    geom_record** stack =
        static_cast<geom_record**>(xar_alloc(0, sizeof(geom_record*), VW_ARRAY_GROWTH));
    geom_record** pushed = nullptr;
    xar_append(&stack, 1, &srf);
    vw_sorted_insert(&pushed, srf);
    while (xar_count(&stack) > 0) {
        const int32_t top = xar_count(&stack) - 1;
        geom_record* g = stack[top];
        xar_remove(&stack, top, 1);
        if (!vw_sorted_insert(result, g))
            continue;
        vw_each_ring_edge(g, [&](edge_record* e) {
            const int side = edge_side_index(e, g);
            if (side < 0 || e->crv_hdr_geom_ptr[0] == nullptr || e->crv_hdr_geom_ptr[1] == nullptr)
                return true;
            geom_record* n = e->crv_hdr_geom_ptr[1 - side];
            if (check_rings && find_edge_contour(n, e) == nullptr) {
                dbg_err_crash("collect_connected_geoms_low", "inconsistent");
                e->crv_hdr_geom_ptr[1 - side] = nullptr;
                return true;
            }
            if (skip_invisible && n->boundary_type == K_INVISIBLE)
                return true;
            if (vw_sorted_insert(&pushed, n))
                xar_append(&stack, 1, &n);
            return true;
        });
    }
    xar_free(&stack);
    xar_free(&pushed);
    return xar_count(result);
}

int collect_connected_geoms(geom_record* srf, geom_record*** result) {
    return collect_connected_geoms_low(srf, 0, 0, result);
}

int collect_connected_geoms_tree(geom_record*** tree, geom_record* srf) {
    if (tree == nullptr) {
        dbg_err_crash("collect_connected_geoms_tree", "NULL pointer");
        return 0;
    }
    return collect_connected_geoms_low(srf, 0, 0, tree);
}

int connected_geoms_to_array(geom_record* srf, geom_record*** array) {
    if (array == nullptr) {
        dbg_err_crash("connected_geoms_to_array", "NULL pointer");
        return 0;
    }
    geom_record** sorted = nullptr;
    const int n = collect_connected_geoms_tree(&sorted, srf);
    if (*array == nullptr)
        *array = static_cast<geom_record**>(xar_alloc(0, sizeof(geom_record*), VW_ARRAY_GROWTH));
    if (n > 0)
        xar_append(array, n, sorted);
    xar_free(&sorted);
    return n;
}

int has_one_sided_edges(geom_record* srf, geom_record*** visited) {
    if (srf == nullptr)
        return 0;
    if (visited != nullptr && *visited == nullptr)
        *visited = static_cast<geom_record**>(xar_alloc(0, sizeof(geom_record*), VW_ARRAY_GROWTH));
    struct frame {
        geom_record* srf;
        const contour_record* cntr;
        const edge_record* edge;
        int left; // edges of the contour's ring still to visit, this one included
    };
    const auto first_frame = [](geom_record* g) {
        const contour_record* c = g->frst_cntr_ptr;
        const edge_record* e = c != nullptr ? c->frst_cntr_crv_hdr_ptr : nullptr;
        return frame{g, c, e, topo_ring::steps_from(e, g)};
    };
    int result = 0;
    const auto visit = [&](geom_record* g) {
        g->geom_mark = 1;
        if (visited != nullptr)
            xar_append(visited, 1, &g);
    };
    if (srf->frst_cntr_ptr == nullptr) {
        dbg_print_info("has_one_sided_edges()", "NULL->1st cntr");
        visit(srf);
        return 1;
    }
    frame* stack = static_cast<frame*>(xar_alloc(0, sizeof(frame), VW_ARRAY_GROWTH));
    visit(srf);
    frame f0 = first_frame(srf);
    xar_append(&stack, 1, &f0);
    while (xar_count(&stack) > 0) {
        frame& f = stack[xar_count(&stack) - 1];
        // The next edge of the current ring, or the next contour's first edge.
        while (f.cntr != nullptr && (f.left <= 0 || f.edge == nullptr)) {
            f.cntr = f.cntr->next_cntr_ptr;
            f.edge = f.cntr != nullptr ? f.cntr->frst_cntr_crv_hdr_ptr : nullptr;
            f.left = topo_ring::steps_from(f.edge, f.srf);
        }
        if (f.cntr == nullptr) {
            xar_remove(&stack, xar_count(&stack) - 1, 1);
            continue;
        }
        const edge_record* e = f.edge;
        geom_record* g = f.srf;
        f.edge = ring_next_edge(e, g);
        --f.left;
        const int side = edge_side_index(e, g);
        if (side < 0)
            continue;
        geom_record* n = e->crv_hdr_geom_ptr[1 - side];
        if (n == nullptr) {
            result = 1;
            continue;
        }
        if (n->geom_mark == 1)
            continue;
        if (n->frst_cntr_ptr == nullptr) {
            dbg_print_info("has_one_sided_edges()", "NULL->1st cntr");
            result = 1;
            continue;
        }
        visit(n);
        frame fn = first_frame(n);
        xar_append(&stack, 1, &fn); // may move the array: f is not used after this
    }
    xar_free(&stack);
    return result;
}

int srf_has_neighbour(const geom_record* srf) {
    if (srf == nullptr)
        return 0;
    int found = 0;
    vw_each_ring_edge(srf, [&](edge_record* e) {
        const int side = edge_side_index(e, srf);
        if (side >= 0 && e->crv_hdr_geom_ptr[1 - side] != nullptr)
            found = 1;
        return !found;
    });
    return found;
}

int srf_is_neighbour(const geom_record* srf, const geom_record* other) {
    if (srf == nullptr || other == nullptr)
        return 0;
    int found = 0;
    vw_each_ring_edge(srf, [&](edge_record* e) {
        const int side = edge_side_index(e, srf);
        if (side >= 0 && e->crv_hdr_geom_ptr[1 - side] == other)
            found = 1;
        return !found;
    });
    return found;
}

int srf_one_sided_edges(const geom_record* srf, edge_record*** edges, int* overflow) {
    if (srf == nullptr)
        return 0;
    const int32_t max_count = xar_max_count_get(sizeof(edge_record*));
    int found = 0;
    vw_each_ring_edge(srf, [&](edge_record* e) {
        const int side = edge_side_index(e, srf);
        if (side < 0 || e->crv_hdr_geom_ptr[1 - side] != nullptr)
            return true;
        found = 1;
        if (edges == nullptr || *edges == nullptr)
            return false;
        if (xar_count(edges) >= max_count) {
            if (overflow != nullptr)
                *overflow = 1;
            return false;
        }
        xar_append(edges, 1, &e);
        return true;
    });
    return found;
}

int geom_list_one_sided_srfs(geom_record* list, geom_record*** srfs, edge_record*** edges,
                             int* overflow) {
    if (srfs == nullptr) {
        dbg_err_crash("geom_list_one_sided_srfs", "NULL pointer");
        return 0;
    }
    if (*srfs == nullptr)
        *srfs = static_cast<geom_record**>(xar_alloc(0, sizeof(geom_record*), VW_ARRAY_GROWTH));
    if (edges != nullptr && *edges == nullptr)
        *edges = static_cast<edge_record**>(xar_alloc(0, sizeof(edge_record*), VW_ARRAY_GROWTH));
    int n = 0;
    for (geom_record* g = list; g != nullptr; g = g->next_geom_ptr) {
        int over = 0;
        if (!srf_one_sided_edges(g, edges, &over))
            continue;
        xar_append(srfs, 1, &g);
        ++n;
        if (over) {
            if (overflow != nullptr)
                *overflow = 1;
            break;
        }
    }
    return n;
}

int link_free_edge_sides(geom_record* srf) {
    geom_record** connected = nullptr;
    const int count = connected_geoms_to_array(srf, &connected);
    for (int i = 0; i < count; ++i) {
        geom_record* q = connected[i];
        vw_each_ring_edge(q, [&](edge_record* s) {
            const int side = edge_side_index(s, q);
            if (side < 0 || s->crv_hdr_geom_ptr[1 - side] != nullptr)
                return true;
            // Turn around the vertex at s's end until a free side is met.
            const geom_record* p = q;
            edge_record* c = ring_next_edge(s, q);
            for (int k = 0; c != nullptr && k < VW_STEP_LIMIT; ++k) {
                const int cs = edge_side_index(c, p);
                if (cs < 0)
                    return true;
                const geom_record* a = c->crv_hdr_geom_ptr[1 - cs];
                if (a == nullptr) {
                    c->next_crv_hdr_ptr[1 - cs] = s;
                    return true;
                }
                c = ring_next_edge(c, a);
                p = a;
            }
            return true;
        });
    }
    xar_free(&connected);
    return count;
}

int check_srf_rings(const geom_record* srf) {
    if (srf == nullptr)
        return 0;
    for (const contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        const edge_record* first = c->frst_cntr_crv_hdr_ptr;
        if (first == nullptr)
            return RING_CHECK_FAILED;
        std::set<const edge_record*> seen;
        const edge_record* e = first;
        while (e != nullptr && seen.insert(e).second) {
            if (edge_side_index(e, srf) < 0)
                return RING_CHECK_FAILED;
            e = ring_next_edge(e, srf);
        }
        if (e != first)
            return RING_CHECK_FAILED;
    }
    return 0;
}

int check_part_rings(const sld_part* part) {
    for (const geom_record* g = part != nullptr ? get_first_geom(part) : nullptr; g != nullptr;
         g = g->next_geom_ptr)
        if (check_srf_rings(g) != 0)
            return PART_RING_CHECK_FAILED;
    return 0;
}

} // extern "C"
