// Registered projection grids (topology/proj_grid_table.h).
#include <topology/proj_grid_table.h>

#include <cmath>
#include <cstring>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/sec_entity.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <topology/grid_guess.h>
#include <topology/srf_projection.h>

namespace {

constexpr double pgt_tiny = 1e-9;
constexpr double pgt_tie = 1e-13;
constexpr double pgt_point_share = 0.999999999;
constexpr int32_t pgt_base_count = 10;
constexpr double pgt_chord = 0.01;
constexpr int32_t pgt_refine_factor = 1;
constexpr int32_t pgt_spline_type = 12;
constexpr int32_t pgt_fix_knots_per_dir = 1520;

struct pgt_sample {
    double x[3];
    double uv[2];
};

// The work table.
int32_t pgt_n = 0;
int32_t* pgt_ids = nullptr;
int32_t* pgt_nu = nullptr;
int32_t* pgt_nv = nullptr;
pgt_sample** pgt_grids = nullptr; // each a growable array

typedef int (*pgt_limited_steps_fn)(const geom_record* srf, const double first[2],
                                    const double last[2], double chord, int extra, double factor,
                                    const int32_t max_counts[2], int32_t counts[2], void* unused,
                                    double steps[2]);

void pgt_clear_slots() {
    for (int32_t i = 0; i < pgt_n; ++i) {
        xar_free(&pgt_grids[i]);
        pgt_nu[i] = pgt_nv[i] = 0;
        pgt_ids[i] = -1;
    }
}

void pgt_release() {
    pgt_clear_slots();
    rlsmem(pgt_ids);
    rlsmem(pgt_nu);
    rlsmem(pgt_nv);
    rlsmem(pgt_grids);
    pgt_ids = pgt_nu = pgt_nv = nullptr;
    pgt_grids = nullptr;
    pgt_n = 0;
}

// Each span of the knots divided into b equal parts: b (k - 1) + 1 values (holder of doubles).
void pgt_refine_knots(const double* knots, int32_t k, int32_t b, double** out) {
    for (int32_t s = 0; s + 1 < k; ++s)
        for (int32_t j = 0; j < b; ++j) {
            const double v = knots[s] + (knots[s + 1] - knots[s]) * j / b;
            xar_append(out, 1, &v);
        }
    if (k > 0)
        xar_append(out, 1, &knots[k - 1]);
}

int32_t pgt_parts(int32_t n, int32_t k) {
    return k > 1 ? ((n - 2) / (k - 1) + 1) * pgt_refine_factor : 1;
}

// (n - 1) factor + 1 equal steps over [lo, hi], the last value exactly hi.
void pgt_uniform(double lo, double hi, int32_t n, double** out) {
    const int32_t m = (n - 1) * pgt_refine_factor + 1;
    for (int32_t i = 0; i < m; ++i) {
        const double v = i == m - 1 ? hi : lo + (hi - lo) * i / (m - 1);
        xar_append(out, 1, &v);
    }
}

void pgt_grid_params(const geom_record* srf, const int32_t n[2], double** up, double** vp) {
    const srf_prim* p = srf->srf_prim_ptr;
    if (srf->geom_type == SPLSRF && p != nullptr) {
        const int32_t ku = xar_count(&p->splsrf.u_params);
        const int32_t kv = xar_count(&p->splsrf.v_params);
        const int32_t kv_used = cur_fix_is_on(pgt_fix_knots_per_dir) ? kv : ku;
        pgt_refine_knots(p->splsrf.u_params, ku, pgt_parts(n[0], ku), up);
        pgt_refine_knots(p->splsrf.v_params, kv, pgt_parts(n[1], kv_used), vp);
        return;
    }
    if (srf->geom_type == TAB_CYL && p != nullptr) {
        const sec_entity* prof = p->tab_cyl.curve;
        const auto* spl = reinterpret_cast<const sec_spline*>(prof);
        const int32_t k =
            prof != nullptr && (prof->type & 0xff) == pgt_spline_type ? xar_count(&spl->params) : 0;
        if (k >= 2) {
            double* raw = nullptr;
            raw = static_cast<double*>(xar_alloc(0, sizeof(double), 16));
            pgt_refine_knots(spl->params, k, pgt_parts(n[0], k), &raw);
            const double lo = spl->params[0], range = spl->params[k - 1] - lo;
            const int32_t m = xar_count(&raw);
            for (int32_t i = 0; i < m; ++i) {
                const double v = range > 0 ? (raw[i] - lo) / range : 0.0;
                xar_append(up, 1, &v);
            }
            xar_free(&raw);
        } else {
            const double ends[2] = {srf->envlp[0][0], srf->envlp[1][0]};
            pgt_refine_knots(ends, 2, pgt_parts(n[0], 2), up);
        }
        pgt_uniform(srf->envlp[0][1], srf->envlp[1][1], n[1], vp);
        return;
    }
    pgt_uniform(srf->envlp[0][0], srf->envlp[1][0], n[0], up);
    pgt_uniform(srf->envlp[0][1], srf->envlp[1][1], n[1], vp);
}

bool pgt_in_box(const double x[3], const srf_parm_query* q) {
    for (int k = 0; k < 3; ++k)
        if (x[k] < q->box_min[k] || x[k] > q->box_max[k])
            return false;
    return true;
}

// Both ends beyond the same face of the box.
bool pgt_beyond_same_face(const double a[3], const double b[3], const srf_parm_query* q) {
    for (int k = 0; k < 3; ++k) {
        if (a[k] < q->box_min[k] && b[k] < q->box_min[k])
            return true;
        if (a[k] > q->box_max[k] && b[k] > q->box_max[k])
            return true;
    }
    return false;
}

double pgt_d2(const double a[3], const double b[3]) {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// 1 with the start value in q->uv; 0 when nothing was found (or the search stopped at a hit).
int pgt_closest(const pgt_sample* g, int32_t nu, int32_t nv, const double P[3], srf_parm_query* q,
                bool use_box) {
    const bool box = use_box && q->box_on;
    double best_seg = HUGE_VAL, best_pt = HUGE_VAL;
    double seg_uv[2] = {0, 0}, pt_uv[2] = {0, 0};
    const double r2 = q->radius * q->radius - pgt_tiny;
    for (int32_t i = 0; i < nu; ++i)
        for (int32_t j = 0; j < nv; ++j) {
            const pgt_sample& A = g[i * nv + j];
            if (q->stop_on_hit && (!box || pgt_in_box(A.x, q)) && pgt_d2(A.x, P) < r2) {
                q->hit = 1;
                if (q->stop_first)
                    return 0;
            }
            for (int dir = 0; dir < 2; ++dir) {
                if ((dir == 0 && i + 1 >= nu) || (dir == 1 && j + 1 >= nv))
                    continue;
                const pgt_sample& B = dir == 0 ? g[(i + 1) * nv + j] : g[i * nv + j + 1];
                if (box && pgt_beyond_same_face(A.x, B.x, q))
                    continue;
                const double ab[3] = {B.x[0] - A.x[0], B.x[1] - A.x[1], B.x[2] - A.x[2]};
                const double ap[3] = {P[0] - A.x[0], P[1] - A.x[1], P[2] - A.x[2]};
                const double l2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
                if (l2 < pgt_tiny)
                    continue;
                const double t = ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2];
                if (t < -pgt_tiny || t > l2 + pgt_tiny)
                    continue;
                const double d = (ap[0] * ap[0] + ap[1] * ap[1] + ap[2] * ap[2]) - t * t / l2;
                if (d < best_seg - pgt_tie) {
                    best_seg = d;
                    const double f = t / l2;
                    seg_uv[0] = A.uv[0] + f * (B.uv[0] - A.uv[0]);
                    seg_uv[1] = A.uv[1] + f * (B.uv[1] - A.uv[1]);
                }
            }
            const bool border = i == 0 || i == nu - 1 || j == 0 || j == nv - 1;
            if (border && (!box || pgt_in_box(A.x, q))) {
                const double d = pgt_d2(A.x, P);
                if (d < pgt_point_share * best_pt) {
                    best_pt = d;
                    pt_uv[0] = A.uv[0];
                    pt_uv[1] = A.uv[1];
                }
            }
        }
    if (best_seg == HUGE_VAL && best_pt == HUGE_VAL)
        return 0;
    const bool seg = best_seg < pgt_point_share * best_pt;
    q->uv[0] = seg ? seg_uv[0] : pt_uv[0];
    q->uv[1] = seg ? seg_uv[1] : pt_uv[1];
    return 1;
}

} // namespace

extern "C" {

void srf_parm_tab_init(int32_t n) {
    if (n < 0)
        n = 0;
    if (n != pgt_n) {
        pgt_release();
        if (n > 0) {
            pgt_ids = static_cast<int32_t*>(getmem(sizeof(int32_t) * n));
            pgt_nu = static_cast<int32_t*>(getmem(sizeof(int32_t) * n));
            pgt_nv = static_cast<int32_t*>(getmem(sizeof(int32_t) * n));
            pgt_grids = static_cast<pgt_sample**>(getmem(sizeof(pgt_sample*) * n));
            pgt_n = n;
        }
    }
    pgt_clear_slots();
}

void srf_parm_tab_free(void) {
    pgt_release();
}

int32_t srf_parm_tab_find(const geom_record* srf) {
    if (srf == nullptr)
        return -1;
    for (int32_t i = 0; i < pgt_n; ++i)
        if (pgt_ids[i] == srf->geom_id)
            return i;
    return -1;
}

int32_t srf_parm_tab_slot(const geom_record* srf) {
    const int32_t at = srf_parm_tab_find(srf);
    if (at >= 0)
        return at;
    for (int32_t i = 0; i < pgt_n; ++i)
        if (pgt_ids[i] == -1)
            return i;
    return 0;
}

int srf_parm_tab_rename(const geom_record* srf, int32_t new_id) {
    const int32_t at = srf_parm_tab_find(srf);
    if (at < 0)
        return SRF_PARM_NOT_IN_TAB;
    pgt_ids[at] = new_id;
    return 0;
}

int srf_parm_tab_add_grid(const geom_record* srf, int32_t slot) {
    if (srf == nullptr || srf->srf_prim_ptr == nullptr || pgt_n == 0)
        return K_INVALID_INPUT;
    if (slot < 0)
        slot = srf_parm_tab_slot(srf);
    if (slot >= pgt_n)
        return K_INVALID_INPUT;
    int32_t base[2] = {pgt_base_count, pgt_base_count};
    int32_t n[2] = {base[0], base[1]};
    const tal_func lim = tal_call("get_limited_num_steps");
    if (lim != tal_call_get_default()) {
        const double first[2] = {srf->envlp[0][0], srf->envlp[0][1]};
        const double last[2] = {srf->envlp[1][0], srf->envlp[1][1]};
        double steps[2];
        reinterpret_cast<pgt_limited_steps_fn>(lim)(srf, first, last, pgt_chord, 0, 0.5, base, n,
                                                    nullptr, steps);
    }
    n[0] += 2;
    n[1] += 2;
    double* up = static_cast<double*>(xar_alloc(0, sizeof(double), 16));
    double* vp = static_cast<double*>(xar_alloc(0, sizeof(double), 16));
    pgt_grid_params(srf, n, &up, &vp);
    const int32_t nu = xar_count(&up), nv = xar_count(&vp);
    int status = K_OK;
    if (static_cast<int64_t>(nu) * nv > SRF_PARM_MAX_SAMPLES) {
        status = SRF_PARM_TOO_MANY;
    } else {
        xar_free(&pgt_grids[slot]);
        pgt_grids[slot] = static_cast<pgt_sample*>(xar_alloc(nu * nv, sizeof(pgt_sample), 1));
        for (int32_t i = 0; i < nu && status == K_OK; ++i)
            for (int32_t j = 0; j < nv && status == K_OK; ++j) {
                pgt_sample& s = pgt_grids[slot][i * nv + j];
                s.uv[0] = up[i];
                s.uv[1] = vp[j];
                status = eval_srf(srf, s.uv, s.x, nullptr, nullptr, nullptr);
            }
        if (status == K_OK) {
            pgt_nu[slot] = nu;
            pgt_nv[slot] = nv;
            pgt_ids[slot] = srf->geom_id;
        } else {
            xar_free(&pgt_grids[slot]);
        }
    }
    xar_free(&up);
    xar_free(&vp);
    return status;
}

int srf_parm_new(const geom_record* srf, const double pnt[3], double uv[2], srf_parm_query* query) {
    if (srf == nullptr || pnt == nullptr || uv == nullptr || query == nullptr ||
        !std::isfinite(pnt[0]) || !std::isfinite(pnt[1]) || !std::isfinite(pnt[2]))
        return K_INVALID_INPUT;
    const int32_t at = srf_parm_tab_find(srf);
    if (at >= 0) {
        int found = pgt_closest(pgt_grids[at], pgt_nu[at], pgt_nv[at], pnt, query, true);
        if (!found && query->box_on && !(query->hit && query->stop_first))
            found = pgt_closest(pgt_grids[at], pgt_nu[at], pgt_nv[at], pnt, query, false);
        if (!found)
            return SRF_PARM_NO_SAMPLE;
    } else {
        if (get_run_mode() != 0)
            iqel_printf("srf_parm_new: %s %d\n", "geom does not match the geom in data struct",
                        srf->geom_id);
        const int status = xyz_to_uv_grid_guess(srf, pnt, query->uv, nullptr);
        if (status != K_OK)
            return status;
    }
    uv[0] = query->uv[0];
    uv[1] = query->uv[1];
    return xyz_to_uv_newton_low(srf, pnt, uv, -1);
}

} // extern "C"
