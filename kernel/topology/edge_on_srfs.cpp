// Edges and surfaces.
#include <topology/edge_on_srfs.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_type_tests.h>
#include <kernel/status.h>
#include <sectools/ent_ends.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/edge_measures.h>
#include <topology/pnt_in_contour.h>
#include <topology/srf_projection.h>
#include <topology/srf_sing_find.h>

#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <cmath>
#include <initializer_list>

namespace {

// Widening of an edge's box on each axis, as a fraction of its extent.
constexpr double EDGE_OUTLINE_MARGIN = 0.02;
// Most edges one ring walk takes (guards a ring that never closes).
constexpr int EOS_RING_LIMIT = 1000000;

// The distance of x from the line through a and b (from a when they coincide).
double eos_line_dist(const double x[3], const double a[3], const double b[3]) {
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double w[3] = {x[0] - a[0], x[1] - a[1], x[2] - a[2]};
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (!(dd > 0.0))
        return dist(x, a);
    const double s = (w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / dd;
    const double f[3] = {a[0] + s * d[0], a[1] + s * d[1], a[2] + s * d[2]};
    return dist(x, f);
}

int eos_count(const edge_record* edge) {
    return edge->crv_pnt_arr != nullptr ? xar_count(&edge->crv_pnt_arr) : 0;
}

void eos_point(const edge_record* edge, double t, double p[3]) {
    p[0] = p[1] = p[2] = 0.0;
    eval_xyz_edge(edge, t, p, nullptr, nullptr, nullptr);
}

} // namespace

extern "C" {

int edge_touches_srf(const edge_record* edge, const geom_record* srf, double tol) {
    if (edge == nullptr || srf == nullptr || srf->boundary_type == BOUNDARY_INVISIBLE ||
        eos_count(edge) < 2)
        return 0;
    for (const double t : {0.25, 0.5, 0.75}) {
        double p[3], uv[2] = {0, 0}, s[3] = {0, 0, 0};
        eos_point(edge, t, p);
        if (xyz_to_uv(srf, p, uv) != 0)
            continue;
        if (eval_srf(srf, uv, s, nullptr, nullptr, nullptr) != 0 || !(dist(p, s) <= tol))
            continue;
        if (pnt_in_srf_domain(uv, srf, tol) != 0)
            return 1;
    }
    return 0;
}

int edge_uv_coord_const(const edge_record* edge, const geom_record* srf, int coord, double value,
                        double tol) {
    if (edge == nullptr || srf == nullptr || (coord != 0 && coord != 1))
        return 0;
    const int side = edge_side_index(edge, srf);
    const int n = eos_count(edge);
    if (side < 0 || n < 2)
        return 0;
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(edge->crv_pnt_arr[i][2 * side + coord] - value) <= tol))
            return 0;
    return 1;
}

int edge_uv_is_straight(const edge_record* edge, const geom_record* srf) {
    if (edge == nullptr || srf == nullptr)
        return 0;
    const int side = edge_side_index(edge, srf);
    const int n = eos_count(edge);
    if (side < 0 || n < 2)
        return 0;
    if (n == 2)
        return 1;
    const double* p0 = &edge->crv_pnt_arr[0][2 * side];
    const double* pl = &edge->crv_pnt_arr[n - 1][2 * side];
    const double c[2] = {pl[0] - p0[0], pl[1] - p0[1]};
    if (std::fabs(c[0]) < EDGE_ALMOST_ZERO && std::fabs(c[1]) < EDGE_ALMOST_ZERO)
        return 0;
    const int dom = std::fabs(c[0]) >= std::fabs(c[1]) ? 0 : 1, oth = 1 - dom;
    const double slope = c[oth] / c[dom];
    for (int i = 1; i < n - 1; ++i) {
        const double* p = &edge->crv_pnt_arr[i][2 * side];
        const double off[2] = {p[0] - p0[0], p[1] - p0[1]};
        if (std::fabs(off[dom]) < EDGE_ALMOST_ZERO)
            return 0;
        if (!(std::fabs(off[oth] / off[dom] - slope) <= EDGE_ALMOST_ZERO))
            return 0;
    }
    return 1;
}

int edge_on_selected_srfs(const edge_record* edge, int n, geom_record* const* srfs, int32_t trv) {
    if (edge == nullptr)
        return 0;
    int qualified = 0;
    for (int s = 0; s < 2; ++s) {
        const geom_record* srf = edge->crv_hdr_geom_ptr[s];
        if (srf == nullptr || srf->boundary_type == BOUNDARY_INVISIBLE)
            continue;
        bool selected = n <= 0 || srfs == nullptr;
        for (int i = 0; i < n && !selected && srfs != nullptr; ++i)
            selected = srfs[i] == srf;
        if (!selected)
            continue;
        const contour_record* holder = nullptr;
        for (const contour_record* c = srf->frst_cntr_ptr; c != nullptr && holder == nullptr;
             c = c->next_cntr_ptr)
            if (edge_in_cntr(edge, c, srf) != 0)
                holder = c;
        if (holder == nullptr || (trv != 0 && holder->trv != trv))
            return 0;
        ++qualified;
    }
    return qualified > 0 ? 1 : 0;
}

int edges_to_neighbour_id(const geom_record* srf, int32_t id, edge_record*** edges) {
    if (srf == nullptr || edges == nullptr)
        return 0;
    if (*edges == nullptr)
        *edges =
            static_cast<edge_record**>(xar_alloc(0, sizeof(edge_record*), EDGE_NBR_ARRAY_GROWTH));
    int added = 0;
    for (const contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        edge_record* first = c->frst_cntr_crv_hdr_ptr;
        edge_record* e = first;
        for (int steps = 0; e != nullptr && steps < EOS_RING_LIMIT; ++steps) {
            const int side = edge_side_index(e, srf);
            if (side < 0)
                break;
            const geom_record* other = e->crv_hdr_geom_ptr[1 - side];
            if (other != nullptr && other->geom_id == id) {
                xar_append(edges, 1, &e);
                ++added;
            }
            e = e->next_crv_hdr_ptr[side];
            if (e == first)
                break;
        }
    }
    return added;
}

int edge_outline(const edge_record* edge, const double (*m)[3], double box[2][3]) {
    if (edge == nullptr || box == nullptr) {
        dbg_err_crash("edge_outline", "NULL pointer");
        return K_INVALID_INPUT;
    }
    const int side = edge->crv_hdr_geom_ptr[0] != nullptr ? 0 : 1;
    const geom_record* srf = edge->crv_hdr_geom_ptr[side];
    int32_t n = 0;
    edge_pnt4* pts = edge_points(edge, srf, &n, nullptr, nullptr);
    if (srf == nullptr || pts == nullptr || n < 1)
        return K_INVALID_INPUT;
    for (int k = 0; k < 3; ++k) {
        box[0][k] = HUGE_VAL;
        box[1][k] = -HUGE_VAL;
    }
    for (int i = 0; i < n; ++i) {
        double p[3] = {0, 0, 0}, w[3];
        eval_srf(srf, &pts[i][2 * side], p, nullptr, nullptr, nullptr);
        for (int k = 0; k < 3; ++k)
            w[k] = m == nullptr ? p[k] : m[3][k] + m[k][0] * p[0] + m[k][1] * p[1] + m[k][2] * p[2];
        for (int k = 0; k < 3; ++k) {
            box[0][k] = std::fmin(box[0][k], w[k]);
            box[1][k] = std::fmax(box[1][k], w[k]);
        }
    }
    for (int k = 0; k < 3; ++k) {
        const double margin = EDGE_OUTLINE_MARGIN * (box[1][k] - box[0][k]);
        box[0][k] -= margin;
        box[1][k] += margin;
    }
    return 0;
}

int edge_pnts_on_line(const edge_record* edge, int end, const edge_record* other) {
    if (edge == nullptr || other == nullptr || (end != 0 && end != 1))
        return 0;
    const int n = eos_count(edge);
    const int m = eos_count(other);
    if (m < 1)
        return 1;
    if (n < 2)
        return 0;
    const double eps = get_new_part_eps();
    double p[3], q[3];
    eos_point(edge, end == 1 ? 1.0 : 0.0, p);
    const double tq = 1.0 / (n - 1);
    eos_point(edge, end == 1 ? 1.0 - tq : tq, q);
    const double pq[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    for (int i = 0; i < m; ++i) {
        double s[3];
        eos_point(other, m == 1 ? 0.0 : static_cast<double>(i) / (m - 1), s);
        if (!(dist(s, p) > eps))
            continue;
        const double sp[3] = {s[0] - p[0], s[1] - p[1], s[2] - p[2]};
        if (is_vec_almost_par(sp, pq) == 0 || !(eos_line_dist(s, q, p) <= eps) ||
            !(eos_line_dist(p, q, s) <= eps))
            return 0;
    }
    return 1;
}

int chain_edge_dirs(edge_record* const* edges, int* dirs, int n) {
    if (edges == nullptr || dirs == nullptr || n < 1) {
        dbg_err_crash("chain_edge_dirs", "invalid input");
        return K_INVALID_INPUT;
    }
    for (int i = 0; i < n; ++i)
        if (edges[i] == nullptr) {
            dbg_err_crash("chain_edge_dirs", "NULL pointer");
            return K_INVALID_INPUT;
        }
    dirs[0] = 1;
    if (n == 1)
        return 0;
    auto ends_of = [](const edge_record* e, sec_vec3 out[2]) {
        eos_point(e, 0.0, out[0]);
        eos_point(e, 1.0, out[1]);
    };
    sec_vec3 a[2], b[2];
    ends_of(edges[0], a);
    ends_of(edges[1], b);
    // The end of the first edge nearest to either end of the second joins the chain.
    int32_t ia0 = 0, ia1 = 0;
    double d0 = 0, d1 = 0;
    nearest_end_pnt(b[0], a, &ia0, &d0);
    nearest_end_pnt(b[1], a, &ia1, &d1);
    const bool second_start_nearer = !(d1 < d0 - EDGE_ALMOST_ZERO);
    const int32_t joint_end = second_start_nearer ? ia0 : ia1;
    dirs[0] = joint_end == 1 ? 1 : -1;
    dirs[1] = second_start_nearer ? 1 : -1;
    double free_end[3];
    for (int k = 0; k < 3; ++k)
        free_end[k] = dirs[1] == 1 ? b[1][k] : b[0][k];
    for (int i = 2; i < n; ++i) {
        sec_vec3 c[2];
        ends_of(edges[i], c);
        int32_t idx = 0;
        nearest_end_pnt(free_end, c, &idx, nullptr);
        dirs[i] = idx == 0 ? 1 : -1;
        for (int k = 0; k < 3; ++k)
            free_end[k] = idx == 0 ? c[1][k] : c[0][k];
    }
    return 0;
}

int chain_ends_meet(edge_record* const* edges, int n, const geom_record* srf, const int* signs,
                    double tol) {
    if (n <= 1)
        return 1;
    if (edges == nullptr || srf == nullptr || signs == nullptr)
        return 0;
    for (int i = 0; i + 1 < n; ++i) {
        if (edges[i] == nullptr || edges[i + 1] == nullptr)
            return 0;
        double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
        if (eval_xyz_edge_on_geom(edges[i], srf, signs[i] > 0 ? 1.0 : 0.0, a, nullptr, nullptr,
                                  nullptr) != 0 ||
            eval_xyz_edge_on_geom(edges[i + 1], srf, signs[i + 1] < 0 ? 1.0 : 0.0, b, nullptr,
                                  nullptr, nullptr) != 0)
            return 0;
        if (!(dist(a, b) <= tol))
            return 0;
        double param = 0.0;
        int index = 0;
        if (pnt_at_srf_sing(srf, nullptr, a, tol, &param, &index) != 0)
            return 0;
    }
    return 1;
}

int edges_end_normals_parallel(const edge_record* edge, double t, const edge_record* other,
                               double other_t) {
    if (edge == nullptr || other == nullptr || eos_count(edge) < 2 || eos_count(other) < 2)
        return 0;
    double ta[3] = {0, 0, 0}, tb[3] = {0, 0, 0};
    eval_xyz_edge(edge, t, nullptr, nullptr, nullptr, ta);
    eval_xyz_edge(other, other_t, nullptr, nullptr, nullptr, tb);
    if (is_vec_almost_par(ta, tb) == 0)
        return 0;
    double uva[4] = {0, 0, 0, 0}, uvb[4] = {0, 0, 0, 0};
    eval_uv_edge(edge, t, uva, nullptr, nullptr);
    eval_uv_edge(other, other_t, uvb, nullptr, nullptr);
    for (int s = 0; s < 2; ++s) {
        const geom_record* sa = edge->crv_hdr_geom_ptr[s];
        double na[3] = {0, 0, 0};
        if (sa == nullptr || eval_srf(sa, uva + 2 * s, nullptr, nullptr, nullptr, na) != 0)
            continue;
        for (int o = 0; o < 2; ++o) {
            const geom_record* sb = other->crv_hdr_geom_ptr[o];
            double nb[3] = {0, 0, 0};
            if (sb == nullptr || eval_srf(sb, uvb + 2 * o, nullptr, nullptr, nullptr, nb) != 0)
                continue;
            if (isvecpar(na, nb) != 0)
                return 1;
        }
    }
    return 0;
}

int edge_srfs_tangent_w_refs(edge_record* edge) {
    if (edge == nullptr)
        return 0;
    const tal_func fn = tal_call(EDGE_SRV_SRFS_TANGENCY);
    if (fn == tal_call_get_default())
        return 0;
    geom_record* const kept[2] = {edge->crv_hdr_geom_ptr[0], edge->crv_hdr_geom_ptr[1]};
    if (kept[1] == nullptr && edge->ref_geom[1] == nullptr)
        return 0;
    for (int s = 0; s < 2; ++s)
        if (kept[s] == nullptr)
            edge->crv_hdr_geom_ptr[s] = edge->ref_geom[s];
    const int answer = reinterpret_cast<edge_srfs_tangency_fn>(fn)(edge, EDGE_SRFS_TANGENT_COS, 1);
    edge->crv_hdr_geom_ptr[0] = kept[0];
    edge->crv_hdr_geom_ptr[1] = kept[1];
    return answer;
}

} // extern "C"
