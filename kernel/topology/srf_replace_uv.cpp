// Replacing a surface under its edges by a known reparametrisation.
#include <topology/srf_replace_uv.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <store/record_create.h>
#include <topology/srf_outline.h>
#include <topology/srf_projection.h>

#include <cmath>
#include <string.h>
#include <vector>

namespace {

constexpr double SRPL_DET_EPS = 1e-9;

// New uv of every point of one edge, by side (only the sides on the old surface are filled).
struct srpl_edge_uv {
    edge_record* edge;
    std::vector<double> uv[2];
};

// Computes the edge's new uv points into out; the edge is not touched.
int srpl_map_edge(edge_record* edge, const geom_record* old_srf, const geom_record* new_srf,
                  srf_rprm_fn fn, void* data, double tol, int32_t* sign, int32_t check,
                  srpl_edge_uv* out) {
    out->edge = edge;
    const int32_t n = edge->crv_pnt_arr != nullptr ? xar_count(&edge->crv_pnt_arr) : 0;
    for (int side = 0; side < 2; ++side) {
        if (edge->crv_hdr_geom_ptr[side] != old_srf)
            continue;
        std::vector<double>& dst = out->uv[side];
        dst.resize(2 * static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            const double old_uv[2] = {edge->crv_pnt_arr[i][2 * side],
                                      edge->crv_pnt_arr[i][2 * side + 1]};
            double uv[2] = {old_uv[0], old_uv[1]};
            double jac[2][2] = {{1.0, 0.0}, {0.0, 1.0}};
            if (fn != nullptr) {
                const int st = fn(old_uv, data, uv, jac);
                if (st != K_OK)
                    return st;
            }
            if (!std::isfinite(uv[0]) || !std::isfinite(uv[1]))
                return K_FAILED;
            const double det = jac[0][0] * jac[1][1] - jac[0][1] * jac[1][0];
            if (sign != nullptr && std::fabs(det) > SRPL_DET_EPS) {
                const int32_t s = det > 0.0 ? 1 : -1;
                if (*sign == 0)
                    *sign = s;
                else if (*sign != s)
                    return K_FAILED;
            }
            if (check) {
                double p_old[3], p_new[3];
                if (eval_srf(old_srf, old_uv, p_old, nullptr, nullptr, nullptr) != K_OK ||
                    eval_srf(new_srf, uv, p_new, nullptr, nullptr, nullptr) != K_OK)
                    return K_FAILED;
                if (!(dist(p_old, p_new) <= tol)) {
                    // Off by more than the tolerance: the foot of the old point near the new uv.
                    const double ref[2] = {uv[0], uv[1]};
                    if (xyz_to_uv_periodic(new_srf, p_old, ref, tol, uv) != K_OK ||
                        eval_srf(new_srf, uv, p_new, nullptr, nullptr, nullptr) != K_OK ||
                        !(dist(p_old, p_new) <= tol))
                        return K_FAILED;
                }
            }
            dst[2 * i] = uv[0];
            dst[2 * i + 1] = uv[1];
        }
    }
    return K_OK;
}

void srpl_write_edge(const srpl_edge_uv& m) {
    const int32_t n = m.edge->crv_pnt_arr != nullptr ? xar_count(&m.edge->crv_pnt_arr) : 0;
    for (int side = 0; side < 2; ++side) {
        if (m.uv[side].size() != 2 * static_cast<size_t>(n))
            continue;
        for (int32_t i = 0; i < n; ++i) {
            m.edge->crv_pnt_arr[i][2 * side] = m.uv[side][2 * i];
            m.edge->crv_pnt_arr[i][2 * side + 1] = m.uv[side][2 * i + 1];
        }
    }
}

// The side of the edge whose ring belongs to srf (0 when both or neither).
int srpl_ring_side(const edge_record* e, const geom_record* srf) {
    return e->crv_hdr_geom_ptr[0] == srf ? 0 : (e->crv_hdr_geom_ptr[1] == srf ? 1 : 0);
}

} // namespace

int swap_uv_scaled(const double old_uv[2], void* data, double new_uv[2], double jac[2][2]) {
    if (!old_uv || !data || !new_uv || !jac)
        return K_INVALID_INPUT;
    const double* d = static_cast<const double*>(data); // p, r, q, w
    if (d[2] == 0.0 || d[3] == 0.0)
        return K_INVALID_INPUT;
    const double u = old_uv[0], v = old_uv[1];
    new_uv[0] = (v - d[0]) / d[2];
    new_uv[1] = (u - d[1]) / d[3];
    jac[0][0] = 0.0;
    jac[0][1] = 1.0 / d[2];
    jac[1][0] = 1.0 / d[3];
    jac[1][1] = 0.0;
    return K_OK;
}

int remap_edge_pnts_by_map(edge_record* edge, const geom_record* old_srf,
                           const geom_record* new_srf, srf_rprm_fn fn, void* data, double tol,
                           int32_t* sign, int32_t check) {
    if (!edge || !old_srf || !new_srf || (check && !std::isfinite(tol)))
        return K_INVALID_INPUT;
    srpl_edge_uv m{};
    int32_t s = sign != nullptr ? *sign : 0;
    const int st =
        srpl_map_edge(edge, old_srf, new_srf, fn, data, tol, sign ? &s : nullptr, check, &m);
    if (st != K_OK)
        return st;
    srpl_write_edge(m);
    if (sign != nullptr)
        *sign = s;
    return K_OK;
}

int store_replaced_srf(srf_prim* old_prim, int32_t old_type, geom_record* srf) {
    if (!old_prim || !srf)
        return K_INVALID_INPUT;
    geom_record* rec = nullptr;
    const tal_func find = tal_call(FIND_STORED_REPLACED_SRF_NAME);
    if (find != tal_call_get_default()) {
        // Any stored record of this surface will do: its own primitive is released below,
        // whatever its type (the search's list filters surface types, not histories).
        typedef geom_record* (*find_fn)(const geom_record*, const int32_t*, int32_t);
        rec = reinterpret_cast<find_fn>(find)(srf, nullptr, 0);
    }
    if (rec == nullptr)
        rec = make_geom(HIST_STORE_REPLACED_SRF, srf->geom_id, 0);
    if (rec == nullptr)
        return K_NOT_IMPLEMENTED;
    // A record used before drops what it kept.
    if (rec->srf_prim_ptr != nullptr && rec->srf_prim_ptr != old_prim)
        release_surface(rec->geom_type, rec->srf_prim_ptr);
    rec->srf_prim_ptr = nullptr;
    rec->geom_type = old_type;
    rec->srf_prim_ptr = old_prim;
    rec->orient = srf->orient;
    rec->boundary_type = BOUNDARY_INVISIBLE;
    rec->feat_id = srf->feat_id;
    rec->model_ptr = srf->model_ptr;
    return K_OK;
}

int rplc_geom_by_srf_w_known_rprm(geom_record* srf, int32_t new_type, srf_prim* new_prim,
                                  srf_rprm_fn fn, void* data, int32_t keep_old, int32_t check) {
    if (!srf || !new_prim)
        return K_INVALID_INPUT;
    if (srf->frst_cntr_ptr == nullptr) {
        if (get_run_mode() != 0)
            iqel_printf("rplc_geom_by_srf_w_known_rprm: no contour\n");
        return K_FAILED;
    }
    // The new surface as the edges will see it: the new primitive over the same uv box.
    geom_record target;
    memcpy(&target, srf, sizeof(target));
    target.geom_type = new_type;
    target.srf_prim_ptr = new_prim;
    target.frst_cntr_ptr = nullptr;
    target.next_geom_ptr = nullptr;
    const double tol = get_new_part_eps();

    // Every edge of every ring once; nothing is written until all of them map.
    std::vector<srpl_edge_uv> mapped;
    int32_t sign = 0;
    for (contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        edge_record* first = c->frst_cntr_crv_hdr_ptr;
        edge_record* e = first;
        while (e != nullptr) {
            bool seen = false;
            for (const srpl_edge_uv& m : mapped)
                seen = seen || m.edge == e;
            if (!seen) {
                mapped.emplace_back();
                const int st =
                    srpl_map_edge(e, srf, &target, fn, data, tol, &sign, check, &mapped.back());
                if (st != K_OK)
                    return st;
            }
            e = e->next_crv_hdr_ptr[srpl_ring_side(e, srf)];
            if (e == first || mapped.size() > 1000000)
                break;
        }
    }
    if (sign == 0)
        return K_FAILED; // every Jacobian degenerate: no orientation to follow
    srf_prim* old_prim = srf->srf_prim_ptr;
    const int32_t old_type = srf->geom_type;
    if (keep_old) {
        const int st = store_replaced_srf(old_prim, old_type, srf);
        if (st != K_OK)
            return st;
    }
    for (const srpl_edge_uv& m : mapped)
        srpl_write_edge(m);
    srf->geom_type = new_type;
    srf->srf_prim_ptr = new_prim;
    if (!keep_old && old_prim != nullptr)
        release_surface(old_type, old_prim);
    if (sign < 0)
        srf->orient = -srf->orient;
    refresh_srf_outline(srf);
    return K_OK;
}
