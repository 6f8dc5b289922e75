// Whether an edge lies on a surface: sampled, projected, the on part narrowed by bisection.
#include <topology/edge_on_srf.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_type_tests.h>
#include <intersect/trim_int_crv.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/edge_other_side.h>
#include <topology/param_range.h>
#include <topology/srf_periodic.h>
#include <topology/srf_projection.h>
#include <topology/srf_sing_find.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The module's own sample array, reused between calls that pass none.
double (*g_eon_samples)[4] = nullptr;

// The edge's point at t on its side's surface.
int eon_edge_pnt(const edge_record* edge, int side, double t, double p[3]) {
    double uv4[4];
    eval_uv_edge(edge, t, uv4, nullptr, nullptr);
    return eval_srf(edge->crv_hdr_geom_ptr[side], uv4 + 2 * side, p, nullptr, nullptr, nullptr);
}

double eon_dist_to(const geom_record* srf, const double uv[2], const double p[3]) {
    double q[3];
    if (eval_srf(srf, uv, q, nullptr, nullptr, nullptr) != K_OK)
        return HUGE_VAL;
    return dist(p, q);
}

bool eon_in_outline(const geom_record* srf, const double p[3], double grow) {
    for (int i = 0; i < 3; ++i)
        if (p[i] < srf->outline[0][i] - grow || p[i] > srf->outline[1][i] + grow)
            return false;
    return true;
}

int eon_sampled(const edge_record* edge, int side, const geom_record* srf, const double* range,
                double tol, double (**samples)[4], int32_t verify, int depth);

} // namespace

int last_on_srf_param(double uv[2], const edge_record* edge, int side, const geom_record* srf,
                      double t_on, double t_off, double* t_out) {
    if (!uv || !edge || !srf || !t_out || (side != 0 && side != 1) ||
        edge->crv_hdr_geom_ptr[side] == nullptr)
        return K_INVALID_INPUT;
    const double eps = get_new_part_eps();
    for (int step = 0; step < 4; ++step) {
        const double mid = 0.5 * (t_on + t_off);
        double p[3], m[2];
        int st = eon_edge_pnt(edge, side, mid, p);
        if (st != K_OK)
            return st;
        st = xyz_to_uv(srf, p, m);
        if (st != K_OK)
            return st;
        if (eon_dist_to(srf, m, p) <= eps) {
            t_on = mid;
            uv[0] = m[0];
            uv[1] = m[1];
        } else if (trouble_to_evaluate(srf, m, 1.1)) {
            return EDGE_ON_SRF_FAR_OUT;
        } else {
            t_off = mid;
        }
    }
    *t_out = t_on;
    return K_OK;
}

int edge_on_srf_sampled(const edge_record* edge, int side, const geom_record* srf,
                        const double* range, double tol, double (**samples)[4], int32_t verify) {
    return eon_sampled(edge, side, srf, range, tol, samples, verify, 0);
}

int edge_on_srf_dist(const edge_record* edge, const geom_record* srf, double (**samples)[4]) {
    if (!edge || !srf)
        return 0;
    const int side = edge->crv_hdr_geom_ptr[0] != nullptr ? 0 : 1;
    return edge_on_srf_sampled(edge, side, srf, nullptr, get_new_part_eps(), samples, 1) == 1;
}

namespace {

int eon_sampled(const edge_record* edge, int side, const geom_record* srf, const double* range,
                double tol, double (**samples)[4], int32_t verify, int depth) {
    if (!edge || !srf || (side != 0 && side != 1) || edge->crv_hdr_geom_ptr[side] == nullptr ||
        edge->crv_pnt_arr == nullptr || !(tol >= 0.0))
        return 0;
    if (range != nullptr && (!std::isfinite(range[0]) || !std::isfinite(range[1])))
        return 0;
    double(**holder)[4] = samples != nullptr ? samples : &g_eon_samples;
    int32_t flags[2];
    double periods[2];
    periodic_srf(srf, flags, periods);
    const double t0 = range ? range[0] : 0.0, t1 = range ? range[1] : 1.0;
    const int32_t np = xar_count(&edge->crv_pnt_arr);
    const int n = std::max(4, static_cast<int>((t1 - t0) * np));
    if (xar_alloc_or_resize(holder, n, sizeof(double[4]), 8) == nullptr)
        return 0;
    double(*s)[4] = *holder;
    const bool screen = range == nullptr && !is_analytic_or_linear_ruled(srf);
    std::vector<double> ts(n);
    std::vector<char> on(n, 0);
    std::vector<double> pts(3 * static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        ts[k] = k == n - 1 ? t1 : t0 + k * (t1 - t0) / (n - 1);
        eval_uv_edge(edge, ts[k], s[k], nullptr, nullptr);
        if (eval_srf(edge->crv_hdr_geom_ptr[side], s[k] + 2 * side, &pts[3 * k], nullptr, nullptr,
                     nullptr) != K_OK)
            return 0;
        if (screen && !eon_in_outline(srf, &pts[3 * k], 10.0 * tol))
            return 0;
    }
    int sing_flag = 0;
    bool have_prev = false;
    double prev[2] = {0, 0};
    int on_count = 0, first_on = -1, last_on = -1;
    for (int k = 0; k < n; ++k) {
        const double* p = &pts[3 * k];
        double uv[2] = {prev[0], prev[1]};
        int st = K_FAILED;
        if (have_prev) {
            st = xyz_to_uv_newton(srf, p, uv);
            if (st != K_OK || eon_dist_to(srf, uv, p) > tol)
                st = xyz_to_uv(srf, p, uv);
        } else {
            st = xyz_to_uv(srf, p, uv);
        }
        if (st != K_OK)
            return 0;
        double param = 0.0;
        int index = 0;
        if (pnt_at_srf_sing(srf, &srf->envlp[0][0], p, tol, &param, &index) == 1 &&
            (index == 0 || index == 1)) {
            // Any value of the free parameter gives the point: the neighbouring sample's
            // projection, or the direction of the edge, chooses it.
            sing_flag = 1;
            const int free = 1 - index;
            const int nb = k + 1 < n ? k + 1 : k - 1;
            double nuv[2] = {uv[0], uv[1]};
            if (nb >= 0 && xyz_to_uv(srf, &pts[3 * nb], nuv) == K_OK)
                uv[free] = nuv[free];
            uv[index] = param;
            {
                double pt[3], tan[3];
                if (eval_xyz_edge_on_geom(edge, edge->crv_hdr_geom_ptr[side], ts[k], pt, nullptr,
                                          nullptr, tan) == K_OK) {
                    double scale = srf->envlp[1][free] - srf->envlp[0][free];
                    if (scale < 1e-9)
                        scale = 0.1;
                    sing_line_param_for_dir(srf, tan, index, param, scale, &uv[free]);
                }
            }
        }
        if (have_prev)
            for (int c = 0; c < 2; ++c)
                if (flags[c] && periods[c] > 0.0)
                    adjust_mod_period(prev[c], &uv[c], periods[c]);
        if (eon_dist_to(srf, uv, p) > tol) {
            if (range == nullptr || trouble_to_evaluate(srf, uv, 1.1))
                return 0;
        } else {
            on[k] = 1;
            ++on_count;
            if (first_on < 0)
                first_on = k;
            last_on = k;
        }
        s[k][2 * side] = uv[0];
        s[k][2 * side + 1] = uv[1];
        prev[0] = uv[0];
        prev[1] = uv[1];
        have_prev = true;
    }
    if (on_count < n) {
        if (range == nullptr || on_count < 2 || depth > 8)
            return 0;
        // The on part, its ends pushed out toward the off samples beside it.
        double lo = ts[first_on], hi = ts[last_on];
        double uv_lo[2] = {s[first_on][2 * side], s[first_on][2 * side + 1]};
        double uv_hi[2] = {s[last_on][2 * side], s[last_on][2 * side + 1]};
        if (first_on > 0 &&
            last_on_srf_param(uv_lo, edge, side, srf, lo, ts[first_on - 1], &lo) != K_OK)
            return 0;
        if (last_on < n - 1 &&
            last_on_srf_param(uv_hi, edge, side, srf, hi, ts[last_on + 1], &hi) != K_OK)
            return 0;
        if (!(hi > lo))
            return 0;
        const double narrowed[2] = {lo, hi};
        return eon_sampled(edge, side, srf, narrowed, get_new_part_eps(), samples, verify,
                           depth + 1);
    }
    if (!verify)
        return 1;
    // The trim pieces are counted; the trimming answers none while it is not there.
    void* trims = nullptr;
    const int pieces = trim_int_crv_edge_place(edge, srf, &trims);
    xar_free(&trims);
    if (pieces >= 1 && pieces <= 6)
        return 1;
    return -sing_flag;
}

} // namespace
