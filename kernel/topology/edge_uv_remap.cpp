// Projecting one side of an edge onto a new surface, with singular ends and period shifts.
#include <topology/edge_uv_remap.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <topology/edge_other_side.h>
#include <topology/edge_pnt_rings.h>
#include <topology/srf_periodic.h>
#include <topology/srf_projection.h>
#include <topology/srf_sing_find.h>
#include <topology/uv_box_margins.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t FIX_REMAP_PERIOD_SHIFT = 1592; // ends far from the envlp's middle move by periods
constexpr int32_t FIX_SING_END_PERIOD = 3453;    // a singular end next to its neighbour by periods

int eur_side_of(const edge_record* e, const geom_record* srf) {
    return e->crv_hdr_geom_ptr[0] == srf ? 0 : (e->crv_hdr_geom_ptr[1] == srf ? 1 : -1);
}

double eur_mid(const geom_record* srf, int k) {
    return 0.499999999 * srf->envlp[1][k] + 0.500000001 * srf->envlp[0][k];
}

} // namespace

int edge_sing_contact(const geom_record* new_srf, const geom_record* old_srf,
                      const edge_record* edge, double tol, int32_t dir,
                      edge_sing_contact_rec* out) {
    if (!new_srf || !old_srf || !edge || !out || eur_side_of(edge, old_srf) < 0)
        return K_INVALID_INPUT;
    *out = edge_sing_contact_rec{};
    const double ts[3] = {dir >= 0 ? 0.0 : 1.0, dir >= 0 ? 1.0 : 0.0, 0.5};
    bool on[3] = {false, false, false};
    double param[3] = {0, 0, 0};
    int index[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        double p[3];
        const int st = eval_xyz_edge_on_geom(edge, old_srf, ts[i], p, nullptr, nullptr, nullptr);
        if (st != K_OK)
            return st;
        on[i] = pnt_at_srf_sing(new_srf, nullptr, p, tol, &param[i], &index[i]) == 1;
        if (i < 2) {
            copy_vector(p, out->pnt[i]);
            out->param[i] = on[i] ? param[i] : 0.0;
            out->index[i] = on[i] ? index[i] : 0;
        }
    }
    if (on[0] && on[1]) {
        const bool same = on[2] && index[2] == index[0] && index[2] == index[1] &&
                          std::fabs(param[2] - param[0]) <= 1e-9 &&
                          std::fabs(param[2] - param[1]) <= 1e-9;
        out->kind = same ? EDGE_SING_ALONG : EDGE_SING_BOTH;
    } else {
        out->kind = on[0] ? EDGE_SING_START : (on[1] ? EDGE_SING_END : EDGE_SING_NONE);
    }
    return K_OK;
}

int project_edge_pnts_to_srf(edge_record* edge, const geom_record* old_srf,
                             const geom_record* new_srf, const double* start_uv, double* end_uv,
                             int32_t index, double tol, int32_t skip, double box[4]) {
    if (!edge || !old_srf || !new_srf || (index != 0 && index != 1))
        return K_INVALID_INPUT;
    const int side = eur_side_of(edge, old_srf);
    if (side < 0 || edge->crv_pnt_arr == nullptr)
        return K_INVALID_INPUT;
    const int32_t n = xar_count(&edge->crv_pnt_arr);
    const int dir = edge->crv_pnt_dir[side] >= 0 ? 1 : -1;
    double run[4] = {UV_BOX_HUGE, UV_BOX_HUGE, -UV_BOX_HUGE, -UV_BOX_HUGE};
    bool have_ref = start_uv != nullptr;
    double ref[2] = {have_ref ? start_uv[0] : 0.0, have_ref ? start_uv[1] : 0.0};
    const bool skip_start = skip == EDGE_SING_START || skip == EDGE_SING_BOTH;
    const bool skip_end = skip == EDGE_SING_END || skip == EDGE_SING_BOTH;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = dir > 0 ? k : n - 1 - k;
        if ((k == 0 && skip_start) || (k == n - 1 && skip_end))
            continue;
        // A short edge is also followed at t = 0.25 and 0.75 (in its direction), so that the
        // branch of a periodic surface follows the edge and not the shortest way.
        for (int q = 0; n < 4 && q < 2 && k > 0 && have_ref; ++q) {
            const double walk_t = q == 0 ? 0.25 : 0.75;
            const double prev_t = static_cast<double>(k - 1) / (n - 1);
            const double this_t = static_cast<double>(k) / (n - 1);
            if (!(walk_t > prev_t && walk_t < this_t))
                continue;
            const double tq = dir > 0 ? walk_t : 1.0 - walk_t;
            double uvq[2], pq[3], fq[2];
            if (eval_uv_edge_side(edge, tq, uvq, nullptr, nullptr, side) == K_OK &&
                eval_srf(old_srf, uvq, pq, nullptr, nullptr, nullptr) == K_OK &&
                xyz_to_uv_periodic(new_srf, pq, ref, tol, fq) == K_OK) {
                ref[0] = fq[0];
                ref[1] = fq[1];
            }
        }
        const double old_uv[2] = {edge->crv_pnt_arr[i][2 * side],
                                  edge->crv_pnt_arr[i][2 * side + 1]};
        double p[3];
        int st = eval_srf(old_srf, old_uv, p, nullptr, nullptr, nullptr);
        if (st != K_OK)
            return st;
        double uv[2];
        st = xyz_to_uv_periodic(new_srf, p, have_ref ? ref : nullptr, tol, uv);
        if (st != K_OK)
            return st;
        edge->crv_pnt_arr[i][2 * index] = uv[0];
        edge->crv_pnt_arr[i][2 * index + 1] = uv[1];
        ref[0] = uv[0];
        ref[1] = uv[1];
        have_ref = true;
        for (int c = 0; c < 2; ++c) {
            run[c] = std::min(run[c], uv[c]);
            run[2 + c] = std::max(run[2 + c], uv[c]);
        }
        if (end_uv != nullptr) {
            end_uv[0] = uv[0];
            end_uv[1] = uv[1];
        }
    }
    if (box != nullptr)
        std::copy(run, run + 4, box);
    return K_OK;
}

int fix_edge_sing_ends(edge_record* edge, const geom_record* old_srf, const geom_record* new_srf,
                       int32_t index, double tol, const edge_sing_contact_rec* contact,
                       double u_span, double v_span, double* start_uv, double* end_uv) {
    if (!edge || !old_srf || !new_srf || !contact || (index != 0 && index != 1))
        return K_INVALID_INPUT;
    const int side = eur_side_of(edge, old_srf);
    if (side < 0 || edge->crv_pnt_arr == nullptr)
        return K_INVALID_INPUT;
    const int32_t n = xar_count(&edge->crv_pnt_arr);
    if (n < 2)
        return K_INVALID_INPUT;
    const int dir = edge->crv_pnt_dir[side] >= 0 ? 1 : -1;
    const int32_t kind = contact->kind;
    int32_t flags[2];
    double periods[2];
    periodic_srf(new_srf, flags, periods);
    for (int end = 0; end < 2; ++end) {
        if (!((end == 0 && (kind == EDGE_SING_START || kind == EDGE_SING_BOTH)) ||
              (end == 1 && (kind == EDGE_SING_END || kind == EDGE_SING_BOTH))))
            continue;
        // The point at this end and its inward neighbour, in array order.
        const int32_t i = (end == 0) == (dir > 0) ? 0 : n - 1;
        const int32_t j = i == 0 ? 1 : n - 2;
        const double uv_old[2] = {edge->crv_pnt_arr[i][2 * side],
                                  edge->crv_pnt_arr[i][2 * side + 1]};
        const double uv_nb[2] = {edge->crv_pnt_arr[j][2 * side],
                                 edge->crv_pnt_arr[j][2 * side + 1]};
        // (1) The old surface's derivatives at the end, taken from the side of its envlp the end
        // is nearer to; the tangent leaving the end along the edge.
        int sgn[2];
        for (int c = 0; c < 2; ++c)
            sgn[c] = std::fabs(uv_old[c] - old_srf->envlp[1][c]) >
                             std::fabs(uv_old[c] - old_srf->envlp[0][c])
                         ? 1
                         : -1;
        double pnt[3], der1[6];
        int st = eval_srf_limit(old_srf, uv_old, sgn[0], sgn[1], pnt, der1, nullptr, nullptr);
        if (st != K_OK)
            return st;
        const double du = uv_nb[0] - uv_old[0], dv = uv_nb[1] - uv_old[1];
        double tan[3];
        lincom(du, der1, dv, der1 + 3, tan);
        // (2) The line's parameter; the free component first from the projected neighbour.
        const int c_fix = contact->index[end];
        const int c_free = 1 - c_fix;
        double uv[2];
        uv[c_fix] = contact->param[end];
        uv[c_free] = edge->crv_pnt_arr[j][2 * index + c_free];
        // (3) The free component from the tangent.
        {
            double scale = c_free == 0 ? u_span : v_span;
            if (!(scale > 1e-9))
                scale = 0.1;
            st = sing_line_param_for_dir(new_srf, tan, c_fix, uv[c_fix], scale, &uv[c_free]);
            if (st != K_OK)
                return st;
        }
        // (4) The new point must be the end's point.
        if (tol > 0.0) {
            double q[3];
            st = eval_srf(new_srf, uv, q, nullptr, nullptr, nullptr);
            if (st != K_OK)
                return st;
            if (!(dist(q, contact->pnt[end]) <= tol))
                return K_FAILED;
        }
        // (5) Next to the inward neighbour by whole periods (the envlp's middle when the
        // neighbour is itself a singular end not yet set).
        if (cur_fix_is_on(FIX_SING_END_PERIOD)) {
            const bool nb_ok = n > 2 || kind != EDGE_SING_BOTH;
            for (int c = 0; c < 2; ++c)
                if (flags[c] && periods[c] > 0.0) {
                    const double r =
                        nb_ok ? edge->crv_pnt_arr[j][2 * index + c] : eur_mid(new_srf, c);
                    adjust_mod_period(r, &uv[c], periods[c]);
                }
        }
        // (6) Written, and handed back.
        edge->crv_pnt_arr[i][2 * index] = uv[0];
        edge->crv_pnt_arr[i][2 * index + 1] = uv[1];
        double* dst = end == 0 ? start_uv : end_uv;
        if (dst != nullptr) {
            dst[0] = uv[0];
            dst[1] = uv[1];
        }
    }
    return K_OK;
}

int remap_edge_uv_to_srf(edge_record* edge, int32_t side, int32_t index, const geom_record* new_srf,
                         double tol) {
    if (!edge || !new_srf || (side != 0 && side != 1) || (index != 0 && index != 1))
        return K_INVALID_INPUT;
    const geom_record* old_srf = edge->crv_hdr_geom_ptr[side];
    if (old_srf == nullptr || edge->crv_pnt_arr == nullptr)
        return K_INVALID_INPUT;
    const int dir = edge->crv_pnt_dir[side] >= 0 ? 1 : -1;
    edge_sing_contact_rec contact;
    int st = edge_sing_contact(new_srf, old_srf, edge, tol, dir, &contact);
    if (st != K_OK)
        return st;
    if (contact.kind == EDGE_SING_ALONG)
        return K_DEGENERATE;
    // The work is done on a copy that the edge holds meanwhile.
    double(*original)[4] = edge->crv_pnt_arr;
    double(*work)[4] = nullptr;
    if (xar_copy(&original, &work) != K_OK || work == nullptr)
        return K_FAILED;
    edge->crv_pnt_arr = work;
    double box[4], start[2], end[2];
    st = project_edge_pnts_to_srf(edge, old_srf, new_srf, nullptr, end, index, tol, contact.kind,
                                  box);
    if (st == K_OK && contact.kind != EDGE_SING_NONE)
        st = fix_edge_sing_ends(edge, old_srf, new_srf, index, tol, &contact, box[2] - box[0],
                                box[3] - box[1], start, end);
    if (st == K_OK && cur_fix_is_on(FIX_REMAP_PERIOD_SHIFT)) {
        int32_t flags[2];
        double periods[2];
        if (periodic_srf(new_srf, flags, periods)) {
            const int32_t n = xar_count(&edge->crv_pnt_arr);
            const int32_t first = dir > 0 ? 0 : n - 1, last = dir > 0 ? n - 1 : 0;
            for (int k = 0; k < 2 && n > 0; ++k) {
                if (!flags[k] || !(periods[k] > 0.0))
                    continue;
                const double b = eur_mid(new_srf, k);
                const double ds = std::fabs(edge->crv_pnt_arr[first][2 * index + k] - b);
                const double de = std::fabs(edge->crv_pnt_arr[last][2 * index + k] - b);
                const double c = de >= ds - 1e-9 * periods[k] ? de : ds;
                if (c > 0.500000001 * periods[k])
                    edge_pnts_shift_periods(edge, index, b, periods[k], k);
            }
        }
    }
    if (st != K_OK) {
        edge->crv_pnt_arr = original;
        xar_free(&work);
        return st;
    }
    xar_free(&original);
    return K_OK;
}
