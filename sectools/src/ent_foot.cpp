// The foot of the perpendicular from a point to a section entity.
#include <sectools/ent_foot.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/har.h>
#include <qb/mem.h>
#include <qb/newton.h>
#include <qb/plane_angles.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/circ_ent.h>
#include <sectools/ent_by_length.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_freeform.h>
#include <sectools/ent_point_on.h>
#include <sectools/ent_polyline.h>
#include <store/part_accuracy.h>

#include <cmath>

#include "ent_cast.h"

using sectools_detail::as;
using sectools_detail::code_of;

namespace {

// Parameters, steps and lengths below this count as zero; the acceptance of a Newton step.
constexpr double kFootTiny = 1e-9;
// A derivative whose squared length is below this does not give a walking step.
constexpr double kFootTinySqr = 1e-18;
// The walk past an end: its step count and the step that never stops the first comparison.
constexpr int kFootWalkSteps = 5;
constexpr double kFootNoStep = 999999999.9999999;

bool foot_finite3(const double* p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

bool foot_is_circular(const sec_entity* ent) {
    switch (code_of(ent)) {
    case SEC_ENT_ARC:
    case SEC_ENT_CIRCLE:
    case SEC_ENT_ARC_Z:
    case SEC_ENT_TRF_ARC:
        return true;
    default:
        return false;
    }
}

double foot_dist_sqr(const double* a, const double* b) {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// The parameter of a place (segment j, fraction u) on a polyline with vertex parameters tau.
double foot_polyline_param(const double* tau, int32_t n, int32_t j, double u) {
    if (n < 2)
        return n == 1 ? tau[0] : 0.0;
    if (j < 0)
        j = 0;
    if (j > n - 2)
        j = n - 2;
    return tau[j] + (tau[j + 1] - tau[j]) * u;
}

// Data of one solve.
struct foot_newton_data {
    double q[3];
    const sec_entity* ent;
    bool freeform;
    bool big_par_fix;
    double k; // entity parameter = solver variable x k
};

bool foot_out_of_window(double t) {
    return t < FOOT_WINDOW_LOW || t > FOOT_WINDOW_HIGH;
}

int foot_newton_fcn(const double* x, void* data, int mode, int iteration, double* f, double* df) {
    const foot_newton_data& d = *static_cast<const foot_newton_data*>(data);
    const double t = x[0] * d.k;
    if (mode == 1) {
        if (d.freeform && d.big_par_fix && foot_out_of_window(t))
            return FOOT_OUT_OF_WINDOW;
        double p[3], d1[3], d2[3];
        const int st = eval_section_entity(d.ent, t, p, d1, d2);
        if (st != K_OK)
            return st;
        const double r[3] = {p[0] - d.q[0], p[1] - d.q[1], p[2] - d.q[2]};
        const double k2 = d.k * d.k;
        f[0] = d.k * dot(r, d1);
        df[0] = k2 * dot(d1, d1) + k2 * dot(r, d2);
        return 0;
    }
    const double c = f[0] * d.k;
    if (-kFootTiny < c && c < kFootTiny)
        return 1;
    if (d.freeform && foot_out_of_window(t))
        return FOOT_OUT_OF_WINDOW;
    if (iteration >= FOOT_MAX_ITERATIONS)
        return FOOT_NO_CONVERGENCE;
    return 0;
}

// The nearest of n equal parameter samples over [t0, t0 + dt] (the earliest on ties).
double foot_sample_guess(const sec_entity* ent, const double q[3], int flat, double t0, double dt) {
    int32_t n = get_ent_num_steps(ent);
    if (n < 2)
        n = 2;
    double best = t0, best_d = HUGE_VAL;
    for (int32_t i = 0; i < n; ++i) {
        const double t = t0 + i * dt / (n - 1);
        double p[3];
        if (eval_section_entity(ent, t, p, nullptr, nullptr) != K_OK)
            continue;
        if (flat)
            p[2] = 0.0;
        const double d = foot_dist_sqr(p, q);
        if (d < best_d) {
            best_d = d;
            best = t;
        }
    }
    return best;
}

// The parameter array of a spline or B-spline: its first and last value. false for another type
// or an empty array.
bool foot_own_range(const sec_entity* ent, double* a0, double* a1) {
    const double* xa = nullptr;
    const void* ha = nullptr;
    switch (code_of(ent)) {
    case SEC_ENT_SPLINE:
        xa = as<sec_spline>(ent)->params;
        break;
    case SEC_ENT_SPLINE2ND:
        xa = as<sec_spline2nd>(ent)->params;
        break;
    case SEC_ENT_CYL_SPLINE:
        xa = as<sec_cyl_spline>(ent)->params;
        break;
    case SEC_ENT_B_SPLINE:
        xa = as<sec_b_spline>(ent)->params;
        break;
    case SEC_ENT_HUGE_SPLINE:
        ha = as<sec_huge_spline>(ent)->params;
        break;
    case SEC_ENT_HUGE_B_SPLINE:
        ha = as<sec_huge_b_spline>(ent)->params;
        break;
    default:
        return false;
    }
    if (xa != nullptr) {
        const int32_t n = xar_count(&xa);
        if (n < 1)
            return false;
        *a0 = xa[0];
        *a1 = xa[n - 1];
        return true;
    }
    if (ha == nullptr)
        return false;
    const int32_t n = har_total(ha);
    if (n < 1)
        return false;
    *a0 = *static_cast<const double*>(har_access(ha, 0));
    *a1 = *static_cast<const double*>(har_access(ha, n - 1));
    return true;
}

} // namespace

extern "C" {

int norm_to_circle_analytic(const sec_entity* ent, const double q[3], double* t) {
    if (ent == nullptr || q == nullptr || t == nullptr || !foot_finite3(q))
        return FOOT_NO_CLOSED_FORM;
    double m[3], r = 0.0, n[3];
    if (!get_arc_circle_data(ent, m, &r, n))
        return FOOT_NO_CLOSED_FORM;
    double v[3] = {q[0] - m[0], q[1] - m[1], q[2] - m[2]};
    const double along = dot(v, n);
    for (int i = 0; i < 3; ++i)
        v[i] -= along * n[i];
    double u[3];
    if (std::fabs(r) <= kFootTiny || normalize_vector(v, u) != 0)
        return FOOT_NO_CLOSED_FORM;
    const double p[3] = {m[0] + r * u[0], m[1] + r * u[1], m[2] + r * u[2]};
    double tp = 0.0, tau = 0.0;
    if (!point_on_entity_in_range(ent, p, kFootTiny, &tp, &tau))
        return FOOT_NO_CLOSED_FORM;
    if (!(-tau < tp && tp < 1.0 + tau))
        return FOOT_NO_CLOSED_FORM;
    *t = tp;
    return K_OK;
}

void norm_to_ent_walk_beyond_range(const sec_entity* ent, double t0, double t1, const double q[3],
                                   int flat, double* t) {
    if (ent == nullptr || q == nullptr || t == nullptr)
        return;
    const bool high = 0.5 * (t0 + t1) < *t;
    const double start = high ? t1 : t0;
    if (!srev_parm_fixes()) {
        *t = start;
        return;
    }
    double cur = start, p[3], d[3];
    if (eval_section_entity(ent, cur, p, d, nullptr) != K_OK) {
        *t = start;
        return;
    }
    if (flat)
        p[2] = 0.0;
    double dmin = foot_dist_sqr(q, p);
    double last = kFootNoStep;
    bool accepted = false;
    for (int i = 0; i < kFootWalkSteps; ++i) {
        const double dd = dot(d, d);
        if (dd < kFootTinySqr)
            break;
        const double r[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
        const double step = dot(r, d) / dd;
        if (std::fabs(last) < std::fabs(step))
            break; // the steps grow
        const double next = cur + step;
        if (high ? next < t1 + kFootTiny : next > t0 - kFootTiny)
            break; // back in the range
        double p2[3], d2[3];
        if (eval_section_entity(ent, next, p2, d2, nullptr) != K_OK)
            break;
        if (flat)
            p2[2] = 0.0;
        const double e2 = foot_dist_sqr(q, p2);
        if (dmin < e2)
            break;
        double u = 0.0;
        if (proj_pnt_to_segment(q, p, p2, kFootTiny, &u, nullptr)) {
            cur = cur + (next - cur) * u;
            accepted = true;
            break;
        }
        last = step;
        cur = next;
        dmin = e2;
        for (int j = 0; j < 3; ++j) {
            p[j] = p2[j];
            d[j] = d2[j];
        }
        if (i == kFootWalkSteps - 1)
            accepted = true;
    }
    *t = accepted ? cur : start;
}

void norm_to_ent_start_guess(const sec_entity* ent, const double q[3], int flat, double t0,
                             double dt, double* t) {
    if (ent == nullptr || q == nullptr || t == nullptr)
        return;
    if (!new_norm_to_ent_guess()) {
        *t = foot_sample_guess(ent, q, flat, t0, dt);
        return;
    }
    const double t1 = t0 + dt;
    double tau[ENT_PLN_MAX_VERTICES];
    sec_vec3 pts[ENT_PLN_MAX_VERTICES];
    const int32_t n =
        entity_to_polyline_farr(ent, get_cur_part_eps(), t0, t1, tau, pts, ENT_PLN_MAX_VERTICES);
    if (n <= 0) {
        *t = 0.0;
        return;
    }
    if (flat)
        for (int32_t i = 0; i < n; ++i)
            pts[i][2] = 0.0;
    int32_t seg = 0;
    double u = 0.0;
    dist_pnt3d_polyline_sqr_w_par(q, n, pts, 1, &seg, &u);
    double g = foot_polyline_param(tau, n, seg, u);
    if (g < t0 - kFootTiny || g > t1 + kFootTiny)
        norm_to_ent_walk_beyond_range(ent, t0, t1, q, flat, &g);
    *t = g;
}

int normal_to_entity(const sec_entity* ent, const double q[3], const double* start, double* t,
                     double* distance) {
    if (ent == nullptr || q == nullptr || t == nullptr || !foot_finite3(q) ||
        (start != nullptr && !std::isfinite(*start)))
        return K_INVALID_INPUT;
    int status = FOOT_NO_CLOSED_FORM;
    double tr = 0.0;
    if (start == nullptr && foot_is_circular(ent) && norm_to_cir_analyt_g() &&
        norm_to_circle_analytic(ent, q, &tr) == K_OK) {
        status = K_OK;
    } else {
        double t0 = 0.0;
        if (start != nullptr)
            t0 = *start;
        else
            norm_to_ent_start_guess(ent, q, 0, 0.0, 1.0, &t0);
        foot_newton_data d{{q[0], q[1], q[2]},
                           ent,
                           is_freeform_entity(ent) != 0,
                           norm_to_ent_big_par_fix() != 0,
                           1.0};
        double s0 = t0;
        if (norm_to_ent_repar_ent()) {
            // Iterate in a variable that runs at about unit speed near the start.
            double d1[3];
            if (eval_section_entity(ent, t0, nullptr, d1, nullptr) == K_OK) {
                const double len = vector_length(d1);
                if (len > kFootTiny) {
                    d.k = 1.0 / len;
                    s0 = t0 * len;
                }
            }
        }
        double s = s0;
        int iterations = 0;
        status = newton(1, &s0, &d, foot_newton_fcn, &iterations, &s);
        tr = s * d.k;
    }
    *t = tr;
    if (status == K_OK && distance != nullptr) {
        double p[3];
        const int st = eval_section_entity(ent, tr, p, nullptr, nullptr);
        if (st != K_OK)
            return st;
        *distance = std::sqrt(foot_dist_sqr(p, q));
    }
    return status;
}

void alloc_norm_guess_cache(const sec_entity* ent, norm_guess_cache** cache) {
    if (cache == nullptr)
        return;
    *cache = nullptr;
    if (ent == nullptr)
        return;
    if (foot_is_circular(ent) && norm_to_cir_analyt_g())
        return;
    auto* c = static_cast<norm_guess_cache*>(getmem(sizeof(norm_guess_cache)));
    if (new_norm_to_ent_guess()) {
        c->kind = NORM_GUESS_POLYLINE;
        entity_to_polyline_xar(ent, get_cur_part_eps(), 0.0, 1.0, &c->params, &c->points);
    } else {
        c->kind = NORM_GUESS_SAMPLES;
        int32_t n = get_ent_num_steps(ent);
        if (n < 2)
            n = 2;
        c->params = static_cast<double*>(xar_alloc(0, sizeof(double), n));
        c->points = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), n));
        for (int32_t i = 0; i < n; ++i) {
            const double ti = static_cast<double>(i) / (n - 1);
            double p[3];
            if (eval_section_entity(ent, ti, p, nullptr, nullptr) != K_OK)
                continue;
            xar_append(&c->params, 1, &ti);
            xar_append(&c->points, 1, p);
        }
    }
    *cache = c;
}

void norm_guess_from_cache(const norm_guess_cache* cache, const double q[3], double* t) {
    if (cache == nullptr || q == nullptr || t == nullptr)
        return;
    const int32_t n = cache->params != nullptr ? xar_count(&cache->params) : 0;
    if (n <= 0 || cache->points == nullptr) {
        *t = 0.0;
        return;
    }
    if (cache->kind == NORM_GUESS_POLYLINE) {
        int32_t seg = 0;
        double u = 0.0;
        dist_pnt3d_polyline_sqr_w_par(q, n, cache->points, 0, &seg, &u);
        *t = foot_polyline_param(cache->params, n, seg, u);
        return;
    }
    double best_d = HUGE_VAL;
    *t = cache->params[0];
    for (int32_t i = 0; i < n; ++i) {
        const double d = foot_dist_sqr(cache->points[i], q);
        if (d < best_d) {
            best_d = d;
            *t = cache->params[i];
        }
    }
}

int normal_to_entity_w_cache(const sec_entity* ent, const norm_guess_cache* cache,
                             const double q[3], double* t, double* distance) {
    if (cache == nullptr || q == nullptr || !foot_finite3(q))
        return normal_to_entity(ent, q, nullptr, t, distance);
    double start = 0.0;
    norm_guess_from_cache(cache, q, &start);
    return normal_to_entity(ent, q, &start, t, distance);
}

void free_norm_guess_cache(norm_guess_cache* cache) {
    if (cache == nullptr)
        return;
    xar_free(&cache->params);
    xar_free(&cache->points);
    rlsmem(cache);
}

int normal_to_entity_xy(const sec_entity* ent, const double xy[2], double* t) {
    if (xy == nullptr)
        return K_INVALID_INPUT;
    const double q[3] = {xy[0], xy[1], 0.0};
    return normal_to_entity(ent, q, nullptr, t, nullptr);
}

int signed_normal_to_entity_xy(const sec_entity* ent, const double q[3], const double* start,
                               double* t, double* distance) {
    const int status = normal_to_entity(ent, q, start, t, distance);
    if (status != K_OK || distance == nullptr)
        return status;
    double p[3], d1[3];
    const int st = eval_section_entity(ent, *t, p, d1, nullptr);
    if (st != K_OK)
        return st;
    double left[3];
    rotate_plus_90(d1, left);
    const double r[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    if (!(dot(r, left) > kFootTiny))
        *distance = -*distance;
    return status;
}

double ent_par_to_unit(const sec_entity* ent, double x) {
    double a0 = 0.0, a1 = 1.0;
    if (ent == nullptr || !foot_own_range(ent, &a0, &a1) || a1 == a0)
        return x;
    const double u = (x - a0) / (a1 - a0);
    return ent->flip == -1 ? 1.0 - u : u;
}

double unit_par_to_ent(const sec_entity* ent, double u) {
    double a0 = 0.0, a1 = 1.0;
    if (ent == nullptr || !foot_own_range(ent, &a0, &a1))
        return u;
    if (ent->flip == -1)
        u = 1.0 - u;
    return a0 + (a1 - a0) * u;
}

int normal_to_entity_own_par(const sec_entity* ent, const double q[3], int unit,
                             const double* start, double* t, double* distance) {
    double a0 = 0.0, a1 = 0.0;
    if (ent == nullptr || !foot_own_range(ent, &a0, &a1) || !(a1 != a0))
        return K_INVALID_INPUT;
    double s = 0.0;
    const double* sp = nullptr;
    if (start != nullptr) {
        s = unit ? *start : ent_par_to_unit(ent, *start);
        sp = &s;
    }
    double tu = 0.0;
    const int status = normal_to_entity(ent, q, sp, &tu, distance);
    if (t != nullptr)
        *t = unit ? tu : unit_par_to_ent(ent, tu);
    return status;
}

} // extern "C"
