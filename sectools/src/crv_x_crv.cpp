// Intersection of two section entities by polylines and Newton refinement.
#include <sectools/crv_x_crv.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/newton.h>
#include <qb/pnt_segm.h>
#include <qb/registry.h>
#include <qb/sort.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_ends.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_polyline.h>
#include <store/part_accuracy.h>

#include <cmath>

#include "ent_cast.h"

using sectools_detail::as;
using sectools_detail::code_of;

namespace {

// Parameters, lengths and steps below this count as zero; parameters this close are the same.
constexpr double kCxcTiny = 1e-9;
// Segment parameters above this count as the segment's end.
constexpr double kCxcNearOne = 0.999999999;
// The projection distance of an end that was not projected.
constexpr double kCxcNoProjection = 999999999.9999999;
// Iterations of the refinement.
constexpr int kCxcMaxIter = 15;
// Damping of the first two Newton steps.
constexpr double kCxcDamp0 = 0.333, kCxcDamp1 = 0.5;

// The projection of a point on an entity, bound by the family that owns it.
typedef double (*cxc_project_fn)(const double* point, const sec_entity* ent, const double* guess,
                                 double* param, double* dist);

cxc_project_fn cxc_projector() {
    if (!tal_is_bound("project_pnt_on_entity"))
        return nullptr;
    return reinterpret_cast<cxc_project_fn>(tal_call("project_pnt_on_entity"));
}

// ---- Polylines ----------------------------------------------------------------------------

struct cxc_polyline {
    double* params = nullptr;
    sec_vec3* points = nullptr;
    ~cxc_polyline() {
        xar_free(&params);
        xar_free(&points);
    }
    int32_t count() const { return xar_count(&params); }
};

// Samples the entity and inserts the hint (when given and not already a vertex) in its place.
void cxc_sample(const sec_entity* ent, double tol, const double* hint, cxc_polyline* pl) {
    entity_to_polyline_xar(ent, tol, 0.0, 1.0, &pl->params, &pl->points);
    if (hint == nullptr || !std::isfinite(*hint) || pl->count() == 0)
        return;
    int32_t pos = 0;
    if (binary_srch_doubles(pl->count(), pl->params, *hint, kCxcTiny, &pos))
        return;
    double p[3];
    eval_section_entity(ent, *hint, p, nullptr, nullptr);
    xar_insert(&pl->params, pos, 1, hint);
    xar_insert(&pl->points, pos, 1, p);
}

// The end flag of a segment parameter u on segment i of a polyline of n vertices (u snapped).
int32_t cxc_end_flag(double* u, int32_t i, int32_t n, bool last_known) {
    int32_t flag = CXC_INSIDE;
    if (*u < kCxcTiny) {
        *u = 0.0;
        if (i == 0)
            flag = CXC_AT_START;
    } else if (*u > kCxcNearOne) {
        *u = 1.0;
        if (i == n - 2 && last_known)
            flag = CXC_AT_END;
    }
    return flag;
}

// ---- Refinement ---------------------------------------------------------------------------

// One entity as refined: a composite curve is refined on one component.
struct cxc_side {
    const sec_entity* ent;  // the entity evaluated (the component for a composite)
    const sec_entity* comp; // the composite, or null
    int32_t n;              // components
    int32_t i;              // component index
    int comp_flip;          // the component's direction in the composite
    int cflip;              // the composite's flip word
    double t, lo, hi;       // local parameter and window
    bool cut_lo, cut_hi;    // the window was cut at the component's start / end
};

const sec_compref* cxc_refs(const sec_entity* comp) {
    return as<sec_compcrv>(comp)->comprefs;
}

// The side of component i of a composite: t and the window (lo, hi) in the composite's own
// direction in component units relative to the component's start.
void cxc_component_side(cxc_side* s, int32_t i, double t, double lo, double hi) {
    s->i = i;
    const sec_compref& r = cxc_refs(s->comp)[i];
    s->ent = r.component_ptr;
    s->comp_flip = r.component_flip == -1 ? -1 : 1;
    s->cut_lo = s->cut_hi = false;
    if (lo < 0.0)
        lo = 0.0, s->cut_lo = true;
    if (hi > 1.0)
        hi = 1.0, s->cut_hi = true;
    if (s->comp_flip == -1) {
        t = 1.0 - t;
        const double l = 1.0 - hi;
        hi = 1.0 - lo;
        lo = l;
    }
    s->t = t, s->lo = lo, s->hi = hi;
}

void cxc_resolve(const sec_entity* ent, double t, double lo, double hi, cxc_side* s) {
    s->comp = nullptr;
    s->ent = ent;
    s->n = 0, s->i = 0, s->comp_flip = 1, s->cflip = 1;
    s->t = t, s->lo = lo, s->hi = hi;
    s->cut_lo = s->cut_hi = false;
    if (code_of(ent) != SEC_ENT_COMPCRV)
        return;
    const int32_t n = xar_count(&as<sec_compcrv>(ent)->comprefs);
    if (n == 0)
        return;
    s->comp = ent;
    s->n = n;
    s->cflip = as<sec_compcrv>(ent)->always_1 == -1 ? -1 : 1;
    if (s->cflip == -1) {
        t = 1.0 - t;
        const double l = 1.0 - hi;
        hi = 1.0 - lo;
        lo = l;
    }
    const double T = n * t;
    int32_t i = static_cast<int32_t>(std::floor(T));
    if (i > n - 1)
        i = n - 1;
    if (i < 0)
        i = 0;
    cxc_component_side(s, i, T - i, n * lo - i, n * hi - i);
}

// The composite parameter of the local parameter e of the side.
double cxc_to_composite(const cxc_side* s, double e) {
    if (s->comp == nullptr)
        return e;
    const double ep = s->comp_flip == -1 ? 1.0 - e : e;
    const double v = (s->i + ep) / s->n;
    return s->cflip == -1 ? 1.0 - v : v;
}

// The neighbouring component of a side (dir -1 before, +1 after) in the composite's direction,
// starting at the end adjoining the current one; false when there is none.
bool cxc_neighbour(const cxc_side* s, int dir, double window_lo, double window_hi, cxc_side* out) {
    const int32_t j = s->i + dir;
    if (s->comp == nullptr || j < 0 || j >= s->n)
        return false;
    *out = *s;
    // The window in the composite's direction, in units of the new component.
    const double lo = dir < 0 ? window_lo + 1.0 : 0.0;
    const double hi = dir < 0 ? 1.0 : window_hi - 1.0;
    cxc_component_side(out, j, dir < 0 ? 1.0 : 0.0, lo, hi);
    return true;
}

struct cxc_newton_data {
    const sec_entity* e1;
    const sec_entity* e2;
    double lo[2], hi[2];
    int32_t mode;
    double normal[3];
};

int crv_x_crv_newton_cb(const double* x, void* data, int mode, int iteration, double* step,
                        double* f, double* jac) {
    const cxc_newton_data* d = static_cast<const cxc_newton_data*>(data);
    if (mode == 1) {
        double p1[3], d1[3], s1[3], p2[3], d2[3], s2[3], delta[3];
        eval_section_entity(d->e1, x[0], p1, d1, s1);
        eval_section_entity(d->e2, x[1], p2, d2, s2);
        vsub3(p1, p2, delta);
        const double d1d2 = dot(d1, d2);
        f[0] = dot(d1, delta);
        jac[0] = dot(d1, d1) + dot(delta, s1);
        jac[1] = -d1d2;
        if (d->mode == 0) {
            f[1] = dot(delta, d2);
            jac[2] = d1d2;
            jac[3] = dot(delta, s2) - dot(d2, d2);
        } else {
            double c[3];
            cross(d1, d2, c);
            f[1] = dot(c, d->normal);
            cross(s1, d2, c);
            jac[2] = dot(c, d->normal);
            cross(d1, s2, c);
            jac[3] = dot(c, d->normal);
        }
        return 0;
    }
    if (std::fabs(step[0]) < kCxcTiny && std::fabs(step[1]) < kCxcTiny)
        return 1;
    if (iteration >= kCxcMaxIter)
        return -1;
    for (int k = 0; k < 2; ++k) {
        const double next = x[k] - step[k];
        if (next < d->lo[k] - kCxcTiny)
            step[k] = x[k] - d->lo[k];
        else if (next > d->hi[k] + kCxcTiny)
            step[k] = x[k] - d->hi[k];
    }
    const double damp = iteration == 0 ? kCxcDamp0 : iteration == 1 ? kCxcDamp1 : 1.0;
    step[0] *= damp;
    step[1] *= damp;
    return 0;
}

// One refinement on two resolved sides: 0 converged with x the local parameters.
int cxc_refine(const cxc_side* a, const cxc_side* b, int32_t mode, double x[2]) {
    x[0] = a->t, x[1] = b->t;
    double p1[3], d1[3], p2[3], delta[3];
    eval_section_entity(a->ent, x[0], p1, d1, nullptr);
    eval_section_entity(b->ent, x[1], p2, nullptr, nullptr);
    vsub3(p1, p2, delta);
    if (vector_length(delta) < kCxcTiny)
        return 0;
    cxc_newton_data data{a->ent, b->ent, {a->lo, b->lo}, {a->hi, b->hi}, mode, {0, 0, 0}};
    if (mode != 0) {
        double nrm[3];
        cross(d1, delta, nrm);
        normalize_vector(nrm, data.normal);
    }
    int iterations = kCxcMaxIter + 2; // the callback gives up first
    const double x0[2] = {x[0], x[1]};
    return newton_mn(2, 2, x0, &data, &crv_x_crv_newton_cb, &iterations, x);
}

} // namespace

extern "C" {

int crv_x_crv_newton(const sec_entity* ent1, const sec_entity* ent2, double params[2],
                     const double window[4], int32_t mode) {
    if (ent1 == nullptr || ent2 == nullptr || params == nullptr || window == nullptr)
        return K_INVALID_INPUT;
    cxc_side a, b;
    cxc_resolve(ent1, params[0], window[0], window[1], &a);
    cxc_resolve(ent2, params[1], window[2], window[3], &b);
    // The windows in the composite's own direction and in units of the current component, for
    // the neighbours' windows.
    auto units = [](const cxc_side& s, double lo, double hi, double* ulo, double* uhi) {
        if (s.comp == nullptr)
            return;
        if (s.cflip == -1) {
            const double l = 1.0 - hi;
            hi = 1.0 - lo;
            lo = l;
        }
        *ulo = s.n * lo - s.i;
        *uhi = s.n * hi - s.i;
    };
    double alo = 0, ahi = 1, blo = 0, bhi = 1;
    units(a, window[0], window[1], &alo, &ahi);
    units(b, window[2], window[3], &blo, &bhi);
    double x[2];
    cxc_side ua = a, ub = b;
    int status = cxc_refine(&a, &b, mode, x);
    if (status != 0) {
        cxc_side n;
        bool tried = false;
        if (a.cut_lo && cxc_neighbour(&a, -1, alo, ahi, &n))
            tried = true;
        else if (a.cut_hi && cxc_neighbour(&a, 1, alo, ahi, &n))
            tried = true;
        if (tried) {
            ua = n, ub = b;
            status = cxc_refine(&ua, &ub, mode, x);
        }
        if (status != 0) {
            tried = false;
            if (b.cut_lo && cxc_neighbour(&b, -1, blo, bhi, &n))
                tried = true;
            else if (b.cut_hi && cxc_neighbour(&b, 1, blo, bhi, &n))
                tried = true;
            if (tried) {
                double y[2];
                const int s2 = cxc_refine(&a, &n, mode, y);
                // The last iterate is the latest try's.
                ua = a, ub = n, x[0] = y[0], x[1] = y[1];
                status = s2;
            }
        }
    }
    if (status == 0 || fix_crv_x_crv_at_end_add()) {
        params[0] = cxc_to_composite(&ua, x[0]);
        params[1] = cxc_to_composite(&ub, x[1]);
    }
    return status;
}

int32_t crv_x_crv_candidates(const sec_entity* ent1, const sec_entity* ent2, const double* t1_hint,
                             const double* t2_hint, crv_x_crv_cand** candidates, double tol) {
    if (candidates == nullptr)
        return 0;
    if (*candidates == nullptr)
        *candidates = static_cast<crv_x_crv_cand*>(xar_alloc(0, sizeof(crv_x_crv_cand), 16));
    else
        xar_resize(candidates, 0);
    if (ent1 == nullptr || ent2 == nullptr || !(tol >= 0.0))
        return 0;
    cxc_polyline a, b;
    cxc_sample(ent1, tol, t1_hint, &a);
    cxc_sample(ent2, tol, t2_hint, &b);
    const int32_t na = a.count(), nb = b.count();
    const bool last_known = fix_crv_x_crv_at_end() != 0;
    const double tol2 = tol * tol;
    for (int32_t i = 0; i + 1 < na; ++i) {
        if (dist(a.points[i], a.points[i + 1]) < kCxcTiny)
            continue;
        double box_a[6];
        update_box(box_a, a.points[i], 1);
        update_box(box_a, a.points[i + 1], 0);
        for (int32_t j = 0; j + 1 < nb; ++j) {
            double box_b[6];
            update_box(box_b, b.points[j], 1);
            update_box(box_b, b.points[j + 1], 0);
            if (!outline_x_outline_epsilon(box_a, box_b, 3.0 * tol))
                continue;
            if (dist(b.points[j], b.points[j + 1]) < kCxcTiny)
                continue;
            double u1 = 0, u2 = 0;
            int32_t parallel = 0;
            const double q = dist_segm_segm_sqr(a.points[i], a.points[i + 1], b.points[j],
                                                b.points[j + 1], &u1, &u2, &parallel);
            const int32_t end1 = cxc_end_flag(&u1, i, na, last_known);
            const int32_t end2 = cxc_end_flag(&u2, j, nb, last_known);
            if (!(q < 4.0 * tol2))
                continue;
            crv_x_crv_cand c;
            c.t1 = a.params[i] + u1 * (a.params[i + 1] - a.params[i]);
            c.t2 = b.params[j] + u2 * (b.params[j + 1] - b.params[j]);
            c.lo1 = a.params[i > 0 ? i - 1 : 0];
            c.hi1 = a.params[i + 2 < na ? i + 2 : i + 1];
            c.lo2 = b.params[j > 0 ? j - 1 : 0];
            c.hi2 = b.params[j + 2 < nb ? j + 2 : j + 1];
            c.end1 = end1, c.end2 = end2;
            c.mode = parallel;
            xar_append(candidates, 1, &c);
        }
    }
    return xar_count(candidates);
}

} // extern "C"

namespace {

// Whether two parameters of an entity name the same point: within 1e-9, or 0 and 1 of a
// closed entity.
bool same_param_closed(double a, double b, bool closed) {
    if (std::fabs(a - b) < kCxcTiny)
        return true;
    if (!closed)
        return false;
    const bool a_end = a < kCxcTiny || a > 1.0 - kCxcTiny;
    const bool b_end = b < kCxcTiny || b > 1.0 - kCxcTiny;
    return a_end && b_end;
}

// Projects the point of `from` at t onto `onto` with the guess g: the parameter and distance,
// false when no projection is bound.
bool cxc_project(const sec_entity* from, double t, const sec_entity* onto, double g, double* param,
                 double* distance) {
    const cxc_project_fn fn = cxc_projector();
    if (fn == nullptr)
        return false;
    double p[3];
    eval_section_entity(from, t, p, nullptr, nullptr);
    *param = g;
    *distance = kCxcNoProjection;
    fn(p, onto, &g, param, distance);
    return true;
}

// t snapped to 0 or 1 within 1e-9.
double cxc_snap(double t) {
    if (std::fabs(t) < kCxcTiny)
        return 0.0;
    if (std::fabs(t - 1.0) < kCxcTiny)
        return 1.0;
    return t;
}

// The seam of one closed entity (k its index in each pair): removes the doubled seam solution.
void cxc_seam(double** solutions, int k, bool other_closed) {
    double(*s)[2] = reinterpret_cast<double(*)[2]>(*solutions);
    const int32_t n = xar_count(solutions);
    bool at0 = false, at1 = false;
    double other0 = 0, other1 = 0;
    int32_t lowest = -1;
    for (int32_t i = n - 1; i >= 0; --i) {
        const double t = s[i][k];
        if (std::fabs(t) < kCxcTiny) {
            at0 = true, other0 = s[i][1 - k], lowest = i;
        } else if (std::fabs(t - 1.0) < kCxcTiny) {
            at1 = true, other1 = s[i][1 - k], lowest = i;
        }
    }
    if (at0 != at1) {
        xar_remove(solutions, lowest, 1);
        return;
    }
    if (at0 && at1 && same_param_closed(other0, other1, other_closed) &&
        fix_at_ends_closed_ent_end())
        xar_remove(solutions, lowest, 1);
}

} // namespace

extern "C" {

int32_t crv_x_crv_3d(const sec_entity* ent1, const sec_entity* ent2, const double* t1_hint,
                     const double* t2_hint, double** solutions, double tol) {
    if (solutions == nullptr)
        return 0;
    if (*solutions == nullptr)
        *solutions = static_cast<double*>(xar_alloc(0, 2 * sizeof(double), 8));
    crv_x_crv_cand* cands = nullptr;
    const int32_t nc = crv_x_crv_candidates(ent1, ent2, t1_hint, t2_hint, &cands, tol);
    if (nc <= 0) {
        // Nothing can meet: the caller's array stays as it was, and nothing was found.
        xar_free(&cands);
        return 0;
    }
    xar_resize(solutions, 0);
    const bool paral_fix = fix_crvxcrv_paral_case() != 0;
    const bool at_ends = fix_crv_x_crv_at_ends() != 0;
    const bool end_add = fix_crv_x_crv_at_end_add() != 0;
    const double tol2 = tol * tol;
    bool prev_failed = false;
    crv_x_crv_cand prev{};
    bool have_prev = false;
    for (int32_t c = 0; c < nc; ++c) {
        crv_x_crv_cand cand = cands[c];
        if (paral_fix) {
            if (have_prev && prev_failed && cand.mode == prev.mode && cand.end1 == prev.end1 &&
                cand.end2 == prev.end2 && std::fabs(cand.t1 - prev.t1) < kCxcTiny &&
                std::fabs(cand.t2 - prev.t2) < kCxcTiny)
                cand.mode = cand.mode ? 0 : 1;
            prev = cand;
            have_prev = true;
        }
        double t[2] = {cand.t1, cand.t2};
        const double window[4] = {cand.lo1, cand.hi1, cand.lo2, cand.hi2};
        bool refined = crv_x_crv_newton(ent1, ent2, t, window, cand.mode) == 0;
        prev_failed = !refined;
        if (!refined && at_ends) {
            bool ran = false;
            double qa = kCxcNoProjection, qb = kCxcNoProjection;
            double pa[2] = {t[0], t[1]}, pb[2] = {t[0], t[1]};
            if (cand.end1 != CXC_INSIDE || (end_add && (t[0] < kCxcTiny || t[0] > kCxcNearOne))) {
                if (end_add)
                    pa[0] = cxc_snap(pa[0]);
                if (cxc_project(ent1, pa[0], ent2, t[1], &pa[1], &qa))
                    ran = true;
                else
                    qa = kCxcNoProjection;
            }
            if (cand.end2 != CXC_INSIDE || (end_add && (t[1] < kCxcTiny || t[1] > kCxcNearOne))) {
                if (end_add)
                    pb[1] = cxc_snap(pb[1]);
                if (cxc_project(ent2, pb[1], ent1, t[0], &pb[0], &qb))
                    ran = true;
                else
                    qb = kCxcNoProjection;
            }
            if (ran) {
                const double* pick = qb > qa ? pa : pb;
                t[0] = pick[0], t[1] = pick[1];
                refined = true;
            }
        }
        if (!refined)
            continue;
        const double(*s)[2] = reinterpret_cast<const double(*)[2]>(*solutions);
        bool seen = false;
        for (int32_t i = 0; i < xar_count(solutions) && !seen; ++i)
            seen = std::fabs(s[i][0] - t[0]) < kCxcTiny && std::fabs(s[i][1] - t[1]) < kCxcTiny;
        if (seen)
            continue;
        double p1[3], p2[3];
        eval_section_entity(ent1, t[0], p1, nullptr, nullptr);
        eval_section_entity(ent2, t[1], p2, nullptr, nullptr);
        if (dist_sqr(p1, p2) < tol2)
            xar_append(solutions, 1, t);
    }
    xar_free(&cands);
    if (xar_count(solutions) > 0 && fix_at_ends_closed_ent()) {
        const bool closed1 = is_entity_closed_tol(ent1, kCxcTiny) != 0;
        const bool closed2 = is_entity_closed_tol(ent2, kCxcTiny) != 0;
        if (closed1)
            cxc_seam(solutions, 0, closed2);
        if (closed2)
            cxc_seam(solutions, 1, closed1);
    }
    return xar_count(solutions);
}

int32_t crv_x_crv_3d_std(const sec_entity* ent1, const sec_entity* ent2, const double* t1_hint,
                         const double* t2_hint, double** solutions) {
    return crv_x_crv_3d(ent1, ent2, t1_hint, t2_hint, solutions, get_model_eps());
}

int crv_x_crv_3d_nearest(const sec_entity* ent1, const sec_entity* ent2, const double* t1_pref,
                         const double* t2_pref, double* t1, double* t2, double tol) {
    double* sols = nullptr;
    const int32_t n = crv_x_crv_3d(ent1, ent2, nullptr, nullptr, &sols, tol);
    if (n <= 0) {
        xar_free(&sols);
        return K_NOTHING_TO_SPLIT;
    }
    const double(*s)[2] = reinterpret_cast<const double(*)[2]>(sols);
    int32_t best = 0;
    if (n > 1 && (t1_pref || t2_pref)) {
        double best_d = 0.0;
        for (int32_t i = 0; i < n; ++i) {
            const double d = (t1_pref ? std::fabs(s[i][0] - *t1_pref) : 0.0) +
                             (t2_pref ? std::fabs(s[i][1] - *t2_pref) : 0.0);
            if (i == 0 || d < best_d)
                best = i, best_d = d;
        }
    }
    if (t1)
        *t1 = s[best][0];
    if (t2)
        *t2 = s[best][1];
    xar_free(&sols);
    return K_OK;
}

} // extern "C"
