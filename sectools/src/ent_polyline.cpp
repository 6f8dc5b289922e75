// Polyline sampling of section entities.
#include <sectools/ent_polyline.h>

#include "ent_cast.h"
#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/sort.h>
#include <qb/xar.h>
#include <sectools/ent_by_length.h>
#include <sectools/ent_direction.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_freeform.h>
#include <sectools/ent_outline.h>
#include <sectools/ent_pieces.h>
#include <store/part_accuracy.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using sectools_detail::as;
using sectools_detail::code_of;

constexpr double PLN_TWO_PI = 6.283185307179586;
constexpr double PLN_EPS = 1e-9;
constexpr double PLN_MIN_RADIUS = 1e-14;
constexpr double PLN_MAX_RADIUS = 1e10;
constexpr double PLN_REFINE_SHARE = 0.05; // an interval is split down to 5% of its start

// Work arrays standing in for the arrays a caller did not give.
struct pln_work {
    double* params = nullptr;
    sec_vec3* points = nullptr;
    bool own_params = false, own_points = false;
    pln_work(double* p, sec_vec3* q, int32_t capacity) : params(p), points(q) {
        if (params == nullptr) {
            params = static_cast<double*>(getmem(sizeof(double) * capacity));
            own_params = true;
        }
        if (points == nullptr) {
            points = static_cast<sec_vec3*>(getmem(sizeof(sec_vec3) * capacity));
            own_points = true;
        }
    }
    ~pln_work() {
        if (own_params)
            rlsmem(params);
        if (own_points)
            rlsmem(points);
    }
    pln_work(const pln_work&) = delete;
    pln_work& operator=(const pln_work&) = delete;
};

double pln_dot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void pln_set(double* out, const double* in) {
    out[0] = in[0], out[1] = in[1], out[2] = in[2];
}

int32_t pln_type_without_construction(const sec_entity* ent) {
    return ent->type & ~SEC_FLAG_CONSTRUCTION;
}

// acos of a value rounded just outside [-1, 1].
double pln_acos(double x) {
    return std::acos(std::clamp(x, -1.0, 1.0));
}

// Uniform vertices u0 + i (u1 - u0) / (count - 1), the last exactly u1.
void pln_uniform(const sec_entity* ent, double u0, double u1, int32_t count, double* params,
                 sec_vec3* points) {
    const double step = (u1 - u0) / (count - 1);
    double u = u0;
    for (int32_t i = 0; i < count; ++i) {
        const double t = i == count - 1 ? u1 : u;
        if (params != nullptr)
            params[i] = t;
        if (points != nullptr)
            eval_section_entity(ent, t, points[i], nullptr, nullptr);
        u += step;
    }
}

// The squared distance of p from the midpoint of a b (midpoint test), or from the line a b.
double pln_chord_dist2(const double* a, const double* b, const double* p, int midpoint_test) {
    if (midpoint_test) {
        const double m[3] = {0.5 * (a[0] + b[0]) - p[0], 0.5 * (a[1] + b[1]) - p[1],
                             0.5 * (a[2] + b[2]) - p[2]};
        return pln_dot(m, m);
    }
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double w[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double dd = pln_dot(d, d);
    const double ww = pln_dot(w, w);
    if (dd <= 0.0)
        return ww;
    const double wd = pln_dot(w, d);
    return std::max(0.0, ww - wd * wd / dd);
}

// Splits interval i (and the pieces it is split into) at parameter midpoints while the curve
// leaves the chord by more than sqrt(tol2); never below 5% of the interval's start length.
void pln_refine_interval(const sec_entity* ent, int32_t i, double* params, sec_vec3* points,
                         int32_t* count, int32_t capacity, double tol2, int midpoint_test) {
    const double min_len = PLN_REFINE_SHARE * (params[i + 1] - params[i]);
    int32_t end = i + 1;
    int32_t cur = i;
    while (cur < end && *count < capacity) {
        const double a = params[cur], b = params[cur + 1];
        if (b - a >= min_len) {
            const double m = 0.5 * (a + b);
            double p[3];
            eval_section_entity(ent, m, p, nullptr, nullptr);
            if (pln_chord_dist2(points[cur], points[cur + 1], p, midpoint_test) > tol2) {
                std::memmove(params + cur + 2, params + cur + 1,
                             sizeof(double) * (*count - cur - 1));
                std::memmove(points + cur + 2, points + cur + 1,
                             sizeof(sec_vec3) * (*count - cur - 1));
                params[cur + 1] = m;
                pln_set(points[cur + 1], p);
                ++*count;
                ++end;
                continue; // the left half next
            }
        }
        ++cur;
    }
}

void pln_refine_all(const sec_entity* ent, double* params, sec_vec3* points, int32_t* count,
                    int32_t capacity, double tol2, int midpoint_test) {
    for (int32_t i = *count - 2; i >= 0; --i)
        pln_refine_interval(ent, i, params, points, count, capacity, tol2, midpoint_test);
}

// The parameter step whose chord stays within tol of the curve with the derivatives d1, d2.
double pln_param_step(const double* d1, const double* d2, double tol, double max_step) {
    const double V = pln_dot(d1, d1);
    const double c[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                         d1[0] * d2[1] - d1[1] * d2[0]};
    const double K = std::sqrt(pln_dot(c, c));
    if (K < PLN_EPS || !(V > 0.0))
        return max_step;
    const double R = std::clamp(std::sqrt(V * V * V / (K * K)), PLN_MIN_RADIUS, PLN_MAX_RADIUS);
    const double step = std::sqrt(8.0 * R * tol / V);
    return step < max_step ? step : max_step;
}

int32_t pln_conic_count(const sec_entity* ent, double u0, double u1, double a, int fix1, int fix2) {
    const auto* c = as<sec_conic>(ent);
    double span;
    if (fix2)
        span = std::fabs((u1 - u0) * (c->t1 - c->t0));
    else if (fix1)
        span = (u1 - u0) * PLN_TWO_PI;
    else
        span = u1 - u0;
    int32_t count = static_cast<int32_t>(span / a + 1.0);
    if (fix1 || fix2)
        ++count;
    return count;
}

// The breaks of the stepping sampler inside [u0, u1]: u0, the smooth-piece ends strictly
// between, u1; into a growable array.
double* pln_breaks(const sec_entity* ent, double u0, double u1) {
    auto* breaks = static_cast<double*>(xar_alloc(0, sizeof(double), 8));
    xar_append(&breaks, 1, &u0);
    const int32_t code = code_of(ent);
    if (code == SEC_ENT_B_SPLINE || code == SEC_ENT_CRV_FR_EQN) {
        double* all = get_entity_param_array(ent);
        const int32_t n = xar_count(&all);
        int32_t i0 = 0;
        if (n > 0 && !binary_srch_doubles(n, all, u0, PLN_EPS, &i0))
            i0 -= 1; // the value below u0
        for (int32_t i = std::max(0, i0); i < n; ++i)
            if (all[i] > u0 + PLN_EPS && all[i] < u1 - PLN_EPS)
                xar_append(&breaks, 1, &all[i]);
        xar_free(&all);
    }
    xar_append(&breaks, 1, &u1);
    return breaks;
}

// One curve point with the derivatives that set the step there.
struct pln_jet {
    double p[3], d1[3], d2[3];
};

void pln_eval_jet(const sec_entity* ent, double t, pln_jet* j) {
    eval_section_entity(ent, t, j->p, j->d1, j->d2);
}

// The type-53 case: a piece of a spline or B-spline between two of its distinct knot values.
int32_t pln_knot_piece(const sec_entity* ent, double tol, double u0, double u1, double* params,
                       sec_vec3* points, int32_t capacity) {
    const auto* kp = as<sec_knot_piece>(ent);
    const sec_entity* src = kp->source;
    if (src == nullptr || (code_of(src) != SEC_ENT_B_SPLINE && code_of(src) != SEC_ENT_SPLINE)) {
        dbg_err_crash("entity_to_approx_polyline", "wrong entity!");
        return 0;
    }
    // A spline or a cubic B-spline without weights has its own sampler between knot indices;
    // waits for act_spl_to_polyln (spline polylines, sectools/), until then the knot range is
    // sampled as the other B-splines are.
    const double* knots = code_of(src) == SEC_ENT_B_SPLINE ? as<sec_b_spline>(src)->params
                                                           : as<sec_spline>(src)->params;
    double* k = distinct_knot_values(knots);
    const int32_t m = xar_count(&k);
    if (m < 2) {
        xar_free(&k);
        return 0;
    }
    const int32_t i_first = std::clamp(kp->first_knot, 0, m - 1);
    const int32_t i_last = kp->last_knot == -1 ? m - 1 : std::clamp(kp->last_knot, 0, m - 1);
    const double ua = k[i_first] + u0 * (k[i_last] - k[i_first]);
    const double ub = k[i_first] + u1 * (k[i_last] - k[i_first]);
    const double a = (ua - k[0]) / (k[m - 1] - k[0]);
    const double b = (ub - k[0]) / (k[m - 1] - k[0]);
    xar_free(&k);
    if (b > a)
        return entity_to_polyline_farr(src, tol, a, b, params, points, capacity);
    // The range wraps over the end of a closed curve.
    const int32_t first = entity_to_polyline_farr(src, tol, a, 1.0, params, points, capacity);
    if (first == 0)
        return 0;
    const int32_t second =
        entity_to_polyline_farr(src, tol, 0.0, b, params ? params + first - 1 : nullptr,
                                points ? points + first - 1 : nullptr, capacity - first + 1);
    return second > 0 ? first + second - 1 : first;
}

} // namespace

extern "C" {

int is_new_ent_to_pln_on(void) {
    static const int on = is_new_ent_to_pln() != 0 && is_cur_dwg_version_attr_739731() != 0;
    return on;
}

int is_cubic_bspline(const sec_entity* ent) {
    if (ent == nullptr || code_of(ent) != SEC_ENT_B_SPLINE)
        return 0;
    const auto* b = as<sec_b_spline>(ent);
    return b->degree == 3 && xar_count(&b->weights) == 0;
}

int is_cubic_huge_bspline(const sec_entity* ent) {
    if (ent == nullptr || code_of(ent) != SEC_ENT_HUGE_B_SPLINE)
        return 0;
    const auto* b = as<sec_huge_b_spline>(ent);
    return b->degree == 3 && b->weights == nullptr;
}

double* distinct_knot_values(const double* values) {
    const int32_t n = xar_count(&values);
    auto* out = static_cast<double*>(xar_alloc(0, sizeof(double), std::max(n, 1)));
    if (n == 0)
        return out;
    const double eps = (values[n - 1] - values[0]) * 1e-9;
    for (int32_t i = 0; i + 1 < n; ++i)
        if (values[i + 1] - values[i] > eps)
            xar_append(&out, 1, &values[i]);
    xar_append(&out, 1, &values[n - 1]);
    return out;
}

void print_double_array(const double* values) {
    for (int32_t i = 0; i < xar_count(&values); ++i)
        iqel_printf("%lf\n", values[i]);
}

void print_point_array(const sec_vec3* points) {
    for (int32_t i = 0; i < xar_count(&points); ++i)
        iqel_printf("%lf %lf %lf\n", points[i][0], points[i][1], points[i][2]);
}

int32_t arc_polyline_steps(const sec_entity* ent, double tol) {
    double span;
    switch (code_of(ent)) {
    case SEC_ENT_ARC:
    case SEC_ENT_ARC_Z:
    case SEC_ENT_TRF_ARC: {
        double radius;
        if (code_of(ent) == SEC_ENT_TRF_ARC) {
            const auto* a = as<sec_trf_arc>(ent);
            radius = a->radius, span = a->t1 - a->t0;
        } else {
            const auto* a = as<sec_arc>(ent);
            radius = a->radius, span = a->t1 - a->t0;
        }
        if (std::fabs(radius) < PLN_EPS || !(tol > 0.0))
            return 2;
        // An arc stored from its end angle back to its start (t1 < t0) is as long as the other.
        const double h = std::sqrt(8.0 * tol / std::fabs(radius));
        return std::max(2, static_cast<int32_t>(std::fabs(span) / h + 1.0));
    }
    case SEC_ENT_PARABOLA: {
        const auto* p = as<sec_conic>(ent);
        span = p->t1 - p->t0;
        // A parabola of no positive coefficient has no curvature to bound the step.
        if (std::fabs(span) <= PLN_EPS || !(p->c1 > 0.0) || !(tol > 0.0))
            return 2;
        const double v = 2.0 * std::sqrt(tol / p->c1) / span;
        if (std::fabs(v) <= PLN_EPS)
            return 2;
        return std::max(2, static_cast<int32_t>(span / v + 1.0));
    }
    default:
        return 2;
    }
}

int32_t entity_to_polyline_farr(const sec_entity* ent, double tol, double u0, double u1,
                                double* params, sec_vec3* points, int32_t capacity) {
    if (capacity < 2) {
        dbg_err_crash("entity_to_polyline_farr", " Too small array.");
        return 0;
    }
    if (ent == nullptr) {
        dbg_err_crash("entity_to_polyline_farr", "wrong entity!");
        return 0;
    }
    capacity = std::min(capacity, ENT_PLN_MAX_VERTICES);
    int32_t count;
    switch (code_of(ent)) {
    case SEC_ENT_POINT:
    case SEC_ENT_LINE:
        count = 2;
        break;
    case SEC_ENT_ARC:
    case SEC_ENT_ARC_Z:
    case SEC_ENT_TRF_ARC:
    case SEC_ENT_PARABOLA: {
        const int32_t e = arc_polyline_steps(ent, tol);
        const double x = (u1 - u0) / (1.0 / (e - 1)) + 1.0;
        count = ent_plln_fix_npnts() ? static_cast<int32_t>(std::floor(x)) + 1
                                     : static_cast<int32_t>(x) + 1;
        count = std::max(2, std::min(count, capacity));
        break;
    }
    case SEC_ENT_COMPCRV:
        return composite_to_polyline_farr(ent, tol, u0, u1, params, points, capacity);
    case SEC_ENT_HUGE_SPLINE:
        dbg_err_crash("entity_to_polyline_farr", "wrong entity!");
        return 0;
    default:
        // Splines (12) have a sampler of their own; waits for spline_to_polyline (spline
        // polylines, sectools/), until then they take the general sampler.
        return entity_to_approx_polyline(ent, tol, u0, u1, params, points, capacity);
    }
    pln_uniform(ent, u0, u1, count, params, points);
    return count;
}

int32_t entity_to_polyline_xar(const sec_entity* ent, double tol, double u0, double u1,
                               double** params, sec_vec3** points) {
    pln_work buf(nullptr, nullptr, ENT_PLN_MAX_VERTICES);
    const int32_t n =
        entity_to_polyline_farr(ent, tol, u0, u1, buf.params, buf.points, ENT_PLN_MAX_VERTICES);
    if (params != nullptr && xar_alloc_or_resize(params, n, sizeof(double), 16) != nullptr && n > 0)
        std::memcpy(*params, buf.params, sizeof(double) * n);
    if (points != nullptr && xar_alloc_or_resize(points, n, sizeof(sec_vec3), 16) != nullptr &&
        n > 0)
        std::memcpy(*points, buf.points, sizeof(sec_vec3) * n);
    return n;
}

int32_t periodic_entity_to_polyline(const sec_entity* ent, double tol, double u0, double u1,
                                    double** params, sec_vec3** points) {
    double period = 0.0;
    const int periodic = get_entity_period(ent, &period);
    if (params != nullptr && *params == nullptr)
        *params = static_cast<double*>(xar_alloc(0, sizeof(double), 64));
    if (points != nullptr && *points == nullptr)
        *points = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), 64));
    auto append = [&](double a, double b, double shift, bool drop_first) -> int32_t {
        double* p = nullptr;
        sec_vec3* q = nullptr;
        const int32_t n = entity_to_polyline_xar(ent, tol, a, b, &p, &q);
        const int32_t skip = drop_first && n > 0 ? 1 : 0;
        for (int32_t i = skip; i < n; ++i) {
            const double v = p[i] + shift;
            if (params != nullptr)
                xar_append(params, 1, &v);
            if (points != nullptr)
                xar_append(points, 1, q[i]);
        }
        xar_free(&p);
        xar_free(&q);
        return n - skip;
    };
    if (is_freeform_entity(ent) || !periodic) {
        if (!is_freeform_entity(ent)) {
            if (u0 < PLN_EPS)
                u0 = 0.0;
            if (u1 > 1.0 - PLN_EPS)
                u1 = 1.0;
        }
        return append(u0, u1, 0.0, false);
    }
    const double h = std::floor(u0 + PLN_EPS);
    const double l = std::floor(u1 - PLN_EPS);
    if (!(h + PLN_EPS < l))
        return append(u0 - h, u1 - l, h, false);
    int32_t total = append(u0 - h, 1.0, h, false);
    for (double turn = h + 1; turn < l; turn += 1.0)
        total += append(0.0, 1.0, turn, total > 0);
    total += append(0.0, u1 - l, l, total > 0);
    return total;
}

int32_t ent_polyline_count(const sec_entity* ent) {
    double* p = nullptr;
    sec_vec3* q = nullptr;
    const int32_t n = entity_to_polyline_xar(ent, 10.0 * get_model_eps(), 0.0, 1.0, &p, &q);
    xar_free(&p);
    xar_free(&q);
    return n;
}

int32_t composite_to_polyline_farr(const sec_entity* comp, double tol, double u0, double u1,
                                   double* params, sec_vec3* points, int32_t capacity) {
    const auto* c = as<sec_compcrv>(comp);
    const int32_t n = xar_count(&c->comprefs);
    if (n == 0)
        return 0;
    pln_work buf(params, points, capacity);
    int32_t i0 = std::max(0, static_cast<int32_t>(n * u0));
    int32_t i1 = std::min(n - 1, static_cast<int32_t>(n * u1));
    double f0 = std::fabs(u0) < PLN_EPS ? 0.0 : n * u0 - i0;
    if (std::fabs(f0 - 1.0) < PLN_EPS && i0 < i1) {
        ++i0;
        f0 = 0.0;
    }
    double f1 = std::fabs(u1 - 1.0) < PLN_EPS ? 1.0 : n * u1 - i1;
    if (std::fabs(f1) < PLN_EPS && i0 < i1) {
        --i1;
        f1 = 1.0;
    }
    int32_t lines = 0, others = 0;
    for (int32_t i = i0; i <= i1; ++i) {
        if (pln_type_without_construction(c->comprefs[i].component_ptr) == SEC_ENT_LINE)
            ++lines;
        else
            ++others;
    }
    const int32_t share = others > 0 ? (capacity - lines - 1) / others : 2;
    int32_t count = 0;
    bool after_line = false;
    for (int32_t i = i0; i <= i1; ++i) {
        const sec_compref& ref = c->comprefs[i];
        const sec_entity* e = ref.component_ptr;
        const bool reversed = ref.component_flip < 0;
        const double s = i == i0 ? f0 : 0.0;
        const double t = i == i1 ? f1 : 1.0;
        if (pln_type_without_construction(e) == SEC_ENT_LINE) {
            const auto add = [&](double local) {
                if (count >= capacity)
                    return;
                buf.params[count] = (local + i) / n;
                eval_section_entity(e, reversed ? 1.0 - local : local, buf.points[count], nullptr,
                                    nullptr);
                ++count;
            };
            if (after_line || i == i0)
                add(s);
            if (i == i1)
                add(t);
            after_line = true;
            continue;
        }
        if (!after_line && i != i0 && count > 0)
            --count; // the component's first vertex replaces the last one
        const int32_t room = std::min(share, capacity - count);
        const double a = reversed ? 1.0 - t : s;
        const double b = reversed ? 1.0 - s : t;
        const int32_t m =
            entity_to_polyline_farr(e, tol, a, b, buf.params + count, buf.points + count, room);
        for (int32_t k = 0; k < m; ++k) {
            const double local = reversed ? 1.0 - buf.params[count + k] : buf.params[count + k];
            buf.params[count + k] = (local + i) / n;
        }
        if (reversed) {
            std::reverse(buf.params + count, buf.params + count + m);
            for (int32_t lo = count, hi = count + m - 1; lo < hi; ++lo, --hi)
                for (int d = 0; d < 3; ++d)
                    std::swap(buf.points[lo][d], buf.points[hi][d]);
        }
        count += m;
        after_line = false;
    }
    return count;
}

int32_t entity_to_approx_polyline(const sec_entity* ent, double tol, double u0, double u1,
                                  double* params, sec_vec3* points, int32_t capacity) {
    const int32_t code = code_of(ent);
    if (code == SEC_ENT_KNOT_PIECE)
        return pln_knot_piece(ent, tol, u0, u1, params, points, capacity);
    pln_work buf(params, points, capacity);
    int32_t count = 0;
    int midpoint_test = 1;
    if (code == SEC_ENT_ELLIPSE || code == SEC_ENT_FULL_ELLIPSE || code == SEC_ENT_HYPERBOLA) {
        const auto* c = as<sec_conic>(ent);
        const double s = c->c1 + c->c2;
        const int fix1 = conic_to_poly_fix();
        const int fix2 = conic_to_poly_fix2();
        if (code == SEC_ENT_HYPERBOLA) {
            const double h = 2.0 * tol / s + 1.0;
            const double r = std::sqrt(h * h - 1.0) + h;
            const double m = r * r;
            count = pln_conic_count(ent, u0, u1, pln_acos(2.0 / (m + 1.0 / m)), fix1, fix2);
        } else {
            if (2.0 * tol > s) {
                count = code == SEC_ENT_ELLIPSE ? 2 : 4;
            } else {
                const double a = 2.0 * pln_acos(1.0 - 2.0 * tol / s);
                count = pln_conic_count(ent, u0, u1, a, fix1, fix2);
            }
            if (fix1)
                count = std::max(count, static_cast<int32_t>((u1 - u0) * 4.0 + 2.0));
        }
    } else if (is_new_ent_to_pln_on()) {
        int completed = 1;
        count = entity_to_approx_polyline_new(ent, tol, u0, u1, buf.params, buf.points, capacity,
                                              &completed);
        if (!ent_plln_fix_max_npnts() || completed)
            return count;
        midpoint_test = 1;
    } else {
        if (code == SEC_ENT_HUGE_B_SPLINE || code == SEC_ENT_HUGE_SPLINE)
            dbg_err_crash("entity_to_approx_polyline", "wrong entity!");
        const auto* b = as<sec_b_spline>(ent);
        if (code == SEC_ENT_B_SPLINE &&
            xar_count(&b->params) == xar_count(&b->c_pnts) + b->degree + 1) {
            count = (xar_count(&b->params) - 2 * b->degree - 1) *
                    (xar_count(&b->weights) > 0 ? 2 * b->degree + 1 : b->degree + 1);
        } else {
            const int32_t s = get_ent_num_steps(ent);
            count = static_cast<int32_t>((u1 - u0) / (1.0 / (s - 1)) + 1.0) + 1;
        }
    }
    count = std::max(2, std::min(count, capacity));
    pln_uniform(ent, u0, u1, count, buf.params, buf.points);
    pln_refine_all(ent, buf.params, buf.points, &count, capacity, tol * tol, midpoint_test);
    return count;
}

int32_t entity_to_approx_polyline_new(const sec_entity* ent, double tol, double u0, double u1,
                                      double* params, sec_vec3* points, int32_t capacity,
                                      int* completed) {
    const int32_t code = code_of(ent);
    if (code == SEC_ENT_HUGE_B_SPLINE || code == SEC_ENT_HUGE_SPLINE)
        dbg_err_crash("entity_to_approx_polyline_new", "wrong entity!");
    *completed = 1;
    if (capacity < 2) {
        *completed = 0;
        return 0;
    }
    pln_work buf(params, points, capacity);
    const double max_step = 0.1 * (u1 - u0);
    const double bias = entity_to_approx_polyline_fix() ? 1.0 : 0.0;
    double* breaks = pln_breaks(ent, u0, u1);
    const int32_t nb = xar_count(&breaks);
    // One-sided limits at every break, computed once.
    auto* right = static_cast<pln_jet*>(getmem(sizeof(pln_jet) * nb));
    auto* left = static_cast<pln_jet*>(getmem(sizeof(pln_jet) * nb));
    for (int32_t i = 0; i < nb; ++i) {
        if (i < nb - 1)
            eval_section_entity_limit(ent, breaks[i], 1, right[i].p, right[i].d1, right[i].d2);
        if (i > 0)
            eval_section_entity_limit(ent, breaks[i], -1, left[i].p, left[i].d1, left[i].d2);
    }
    // Vertices stepped in from the right end wait at the top of the buffer until the piece is
    // done; those from the left go straight to their place.
    int32_t count = 0;
    auto put = [&](int32_t at, double t, const double* p) {
        buf.params[at] = t;
        pln_set(buf.points[at], p);
    };
    put(count++, breaks[0], right[0].p);
    for (int32_t k = 0; k + 1 < nb && *completed; ++k) {
        double lo = breaks[k], hi = breaks[k + 1];
        double step_lo = pln_param_step(right[k].d1, right[k].d2, tol, max_step);
        double step_hi = pln_param_step(left[k + 1].d1, left[k + 1].d2, tol, max_step);
        int32_t n_right = 0; // vertices parked at the top, the nearest to hi first
        const int32_t top = capacity - 1;
        // The vertex at hi is counted from the start.
        while (true) {
            if (count + n_right + 1 >= capacity) {
                *completed = 0;
                break;
            }
            if (hi - lo - PLN_EPS < step_lo && hi - lo - PLN_EPS < step_hi)
                break;
            pln_jet j;
            if (step_lo < step_hi - bias * PLN_EPS) {
                lo += step_lo;
                pln_eval_jet(ent, lo, &j);
                double K = pln_param_step(j.d1, j.d2, tol, max_step);
                if (step_lo > K) {
                    lo -= step_lo - K;
                    pln_eval_jet(ent, lo, &j);
                    K = pln_param_step(j.d1, j.d2, tol, max_step);
                }
                step_lo = K;
                put(count++, lo, j.p);
            } else {
                hi -= step_hi;
                pln_eval_jet(ent, hi, &j);
                double K = pln_param_step(j.d1, j.d2, tol, max_step);
                if (step_hi > K) {
                    hi += step_hi - K;
                    pln_eval_jet(ent, hi, &j);
                    K = pln_param_step(j.d1, j.d2, tol, max_step);
                }
                step_hi = K;
                put(top - n_right, hi, j.p);
                ++n_right;
            }
        }
        for (int32_t r = n_right - 1; r >= 0; --r) {
            buf.params[count] = buf.params[top - r];
            pln_set(buf.points[count], buf.points[top - r]);
            ++count;
        }
        put(count++, breaks[k + 1], left[k + 1].p);
    }
    rlsmem(right);
    rlsmem(left);
    xar_free(&breaks);
    if (*completed)
        pln_refine_all(ent, buf.params, buf.points, &count, capacity, tol * tol, 0);
    return count;
}

void append_ent_polyline(const sec_entity* ent, int reversed, sec_vec3** points, double* last,
                         int32_t* count) {
    // The tolerance follows the entity's size: a thousandth of its box's diagonal.
    double box[6];
    get_ent_outline_low(ent, 0.0, 1.0, nullptr, box, 0, 0, 1);
    const double diag[3] = {box[3] - box[0], box[4] - box[1], box[5] - box[2]};
    const double tol = std::max(0.001 * std::sqrt(pln_dot(diag, diag)), PLN_EPS);
    sec_vec3* q = nullptr;
    const int32_t n = entity_to_polyline_xar(ent, tol, 0.0, 1.0, nullptr, &q);
    if (*points == nullptr)
        *points = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), std::max(n, 1)));
    const int32_t skip = *count != 0 ? 1 : 0;
    for (int32_t i = skip; i < n; ++i)
        xar_append(points, 1, q[reversed ? n - 1 - i : i]);
    if (n > skip) {
        *count += n - skip;
        if (last != nullptr)
            pln_set(last, q[reversed ? 0 : n - 1]);
    }
    xar_free(&q);
}

int32_t sample_ent_list_to_polyline(const sec_entity* first, int backward, sec_vec3** points) {
    int32_t count = xar_count(points);
    const int32_t start = count;
    for (const sec_entity* e = first; e != nullptr;
         e = backward ? e->prev_line_ptr : e->next_line_ptr) {
        if (code_of(e) == SEC_ENT_PLACEHOLDER)
            continue;
        append_ent_polyline(e, backward, points, nullptr, &count);
    }
    return count - start;
}

} // extern "C"
