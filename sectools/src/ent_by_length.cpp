// Evaluation by arc length, step counts and sampling of section entities.
//
// The length table turns the length into a parameter for curves without a closed form: a fine
// polygon on the curve, halved until its length stops growing within the table's tolerance; the
// lengths along the curve up to its vertices as abscissae and their parameters as values of a
// cubic Hermite spline whose tangents are the inverse speeds. The parameter at a length is the
// root of the table's length at a parameter (the length at the sample below it and the integral
// of the speed from there) minus the length asked, on a bracket a little wider than the curve.
#include <sectools/ent_by_length.h>

#include "ent_cast.h"
#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/har.h>
#include <qb/linalg.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/conic_box.h>
#include <sectools/ent_direction.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_kinds.h>
#include <sectools/ent_length.h>
#include <sectools/ent_smooth_segments.h>
#include <sectools/ent_type.h>
#include <store/part_accuracy.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using sectools_detail::as;
using sectools_detail::code_of;

constexpr double BYLEN_TWO_PI = 6.283185307179586;
constexpr double BYLEN_END_EPS = 1e-9;       // a fraction this close to 0 or 1 is the end
constexpr double BYLEN_COMP_END_EPS = 1e-12; // a composite length this close to its total
constexpr double BYLEN_TINY_TOTAL = 1e-9;    // a composite this short has no length
constexpr double BYLEN_NO_STEP = 1e15;       // the step where nothing bounds it
constexpr double BYLEN_MIN_CURVATURE = 1e-9; // second derivatives below this count as this
constexpr double BYLEN_MIN_SPEED = 1e-15;    // speeds at most this have no step
constexpr int32_t BYLEN_TABLE_START = 10;    // intervals of a table's first polygon
constexpr int32_t BYLEN_TABLE_MAX = 59999;   // a table stops growing past this many intervals

double bylen_norm(const double* v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

double bylen_dist(const double* a, const double* b) {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return bylen_norm(d);
}

bool bylen_linear_kind(int32_t code) {
    return code == SEC_ENT_LINE || code == SEC_ENT_ARC || code == SEC_ENT_CIRCLE ||
           code == SEC_ENT_ARC_Z || code == SEC_ENT_TRF_ARC;
}

// The step rule shared by the entity and the table: speed v and |second derivative| a, the
// curvature step scaled by `factor`.
double bylen_step(double v, double a, double len, double factor) {
    if (v < 2.5 * len) {
        const double h = std::min(factor * std::sqrt(2.0 * len / std::max(a, BYLEN_MIN_CURVATURE)),
                                  BYLEN_NO_STEP);
        if (h * v < len)
            return h;
    }
    return v <= BYLEN_MIN_SPEED ? BYLEN_NO_STEP : len / v;
}

struct bylen_sample {
    double t;
    double p[3];
    double speed;
};

bylen_sample bylen_eval(const sec_entity* ent, double t) {
    bylen_sample s{t, {0, 0, 0}, 0.0};
    double d1[3] = {0, 0, 0};
    eval_section_entity(ent, t, s.p, d1, nullptr);
    s.speed = bylen_norm(d1);
    return s;
}

double bylen_polygon(const std::vector<bylen_sample>& v) {
    double len = 0.0;
    for (size_t i = 1; i < v.size(); ++i)
        len += bylen_dist(v[i - 1].p, v[i].p);
    return len;
}

// The length between two parameters by 8-point Gauss-Legendre on the speed: between neighbouring
// samples of a table the curve is so well resolved that this is exact to rounding.
double bylen_gauss_length(const sec_entity* ent, double a, double b) {
    static const double x[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                                0.9602898564975363};
    static const double w[4] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745,
                                0.1012285362903763};
    const double m = 0.5 * (a + b), h = 0.5 * (b - a);
    double sum = 0.0;
    for (int i = 0; i < 4; ++i)
        sum += w[i] * (bylen_eval(ent, m - h * x[i]).speed + bylen_eval(ent, m + h * x[i]).speed);
    return sum * h;
}

// The same over a long range, in segments of at most h.
double bylen_gauss_long(const sec_entity* ent, double a, double b, double h) {
    const int n = h > 0.0 ? std::max(1, static_cast<int>(std::ceil((b - a) / h))) : 1;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += bylen_gauss_length(ent, a + (b - a) * i / n,
                                  i + 1 == n ? b : a + (b - a) * (i + 1) / n);
    return sum;
}

// ---- The table's inverse: the length at a parameter -----------------------------------------

// The abscissa of segment k at which the Hermite segment reaches the value t (values increase along
// the table): safeguarded Newton on the segment's unit parameter.
double bylen_smseg_inverse(const spl_data* tb, int32_t k, double t) {
    const double s0 = tb->params[k], s1 = tb->params[k + 1];
    const double D = s1 - s0;
    const double v0 = tb->pnts[k], v1 = tb->pnts[k + 1];
    const double g0 = D * tb->tangts[k], g1 = D * tb->tangts[k + 1];
    double lo = 0.0, hi = 1.0;
    double x = v1 != v0 ? (t - v0) / (v1 - v0) : 0.5;
    x = std::clamp(x, 0.0, 1.0);
    for (int it = 0; it < 60; ++it) {
        double h[4], d[4];
        hermite3(x, h, d, nullptr);
        const double f = h[0] * v0 + h[1] * v1 + h[2] * g0 + h[3] * g1 - t;
        const double df = d[0] * v0 + d[1] * v1 + d[2] * g0 + d[3] * g1;
        if (f > 0.0)
            hi = x;
        else
            lo = x;
        if (std::fabs(f) <= 1e-15 * (std::fabs(v1 - v0) + std::fabs(t)))
            break;
        double next = df > 0.0 ? x - f / df : -1.0;
        if (!(next > lo && next < hi))
            next = 0.5 * (lo + hi);
        if (std::fabs(next - x) < 1e-16)
            break;
        x = next;
    }
    return s0 + x * D;
}

struct bylen_root_data {
    const sec_entity* ent;
    const spl_data* table;
    double s;
    double scale;
};

// The table's length at t: the length at the table's sample below t and the integral of the
// speed from there; beyond the table its end speeds continue it.
double bylen_table_length(const sec_entity* ent, const spl_data* table, double t) {
    const int32_t n = xar_count(&table->params);
    const double* v = table->pnts;
    if (n < 2)
        return length_table_length_at(table, t);
    // Beyond the table the curve goes on: a closed curve's next turn, or its end extended.
    const double h = (v[n - 1] - v[0]) / (n - 1);
    if (t >= v[n - 1])
        return table->params[n - 1] + bylen_gauss_long(ent, v[n - 1], t, h);
    if (t <= v[0])
        return table->params[0] - bylen_gauss_long(ent, t, v[0], h);
    const int32_t k =
        std::min(static_cast<int32_t>(std::upper_bound(v, v + n, t) - v) - 1, n - 2); // v[k] <= t
    return table->params[k] + bylen_gauss_length(ent, v[k], t);
}

int bylen_root_fcn(double t, void* data, int phase, double* value) {
    auto* d = static_cast<bylen_root_data*>(data);
    if (phase == 1) {
        *value = bylen_table_length(d->ent, d->table, t) - d->s;
        return 0;
    }
    return std::fabs(*value) <= 1e-14 * d->scale ? 0 : 1;
}

// ---- Composite curves -------------------------------------------------------------------------

int bylen_composite(const sec_entity* ent, const double* known, double s, int relative,
                    double* len_out, double* param) {
    const auto* c = as<sec_compcrv>(ent);
    const int32_t n = xar_count(&c->comprefs);
    std::vector<double> lens(n, 0.0);
    double total = 0.0;
    for (int32_t k = 0; k < n; ++k) {
        if (known != nullptr)
            lens[k] = known[k];
        else if (ent_length(c->comprefs[k].component_ptr, &lens[k]) != K_OK)
            lens[k] = 0.0;
        total += lens[k];
    }
    *len_out = 0.0;
    if (n == 0 || total <= BYLEN_TINY_TOTAL) {
        *param = 0.0;
        return K_OK;
    }
    const double whole = relative ? 1.0 : total;
    const double end_eps = relative ? BYLEN_COMP_END_EPS : BYLEN_COMP_END_EPS * total;
    if (std::fabs(s - whole) <= end_eps) {
        // The end: the last component that is not a point, at its end.
        int32_t k = n - 1;
        while (k > 0 && code_of(c->comprefs[k].component_ptr) == SEC_ENT_POINT)
            --k;
        *param = static_cast<double>(k + 1) / n;
        *len_out = total;
        return K_OK;
    }
    if (s > whole)
        return ENT_BY_LENGTH_BEYOND;
    double before = 0.0;
    int32_t k = 0;
    for (; k < n; ++k) {
        const double share = relative ? lens[k] / total : lens[k];
        if (before + share > s)
            break;
        before += share;
    }
    if (k == n)
        k = n - 1;
    const sec_compref& ref = c->comprefs[k];
    double rest = s - before;
    const double share = relative ? lens[k] / total : lens[k];
    if (relative)
        rest = share > 0.0 ? rest / share : 0.0;
    const bool turn = ref.component_flip == -1 && eval_cmpcrv_by_len_fix();
    if (turn)
        rest = (relative ? 1.0 : lens[k]) - rest;
    double local = 0.0, reached = 0.0;
    // A known length stands for a single length only where it is read as one.
    const double* comp_known = bylen_linear_kind(code_of(ref.component_ptr)) ? &lens[k] : nullptr;
    const int status = eval_ent_by_length_low(ref.component_ptr, nullptr, comp_known, rest,
                                              relative, &reached, &local, nullptr);
    if (status != K_OK)
        return status;
    if (turn) {
        local = 1.0 - local;
        reached = lens[k] - reached;
    }
    *param = (k + local) / n;
    for (int32_t i = 0; i < k; ++i)
        *len_out += lens[i];
    *len_out += reached;
    return K_OK;
}

// The parameter bound of the root search above 1.
double bylen_upper_bound(const sec_entity* ent, const spl_data* given_table) {
    if (code_of(ent) != SEC_ENT_ELLIPSE)
        return 1.0;
    const auto* e = as<sec_conic>(ent);
    const double span = e->t1 - e->t0;
    if (std::fabs(span) < 1e-12)
        return 1.0;
    if (eval_ellipse_by_len_fix()) {
        if (given_table != nullptr)
            return given_table->pnts[xar_count(&given_table->params) - 1];
        return BYLEN_TWO_PI / span;
    }
    return (BYLEN_TWO_PI - e->t0) / span;
}

int bylen_tabled(const sec_entity* ent, spl_data** cell, double s, int relative, double* len_out,
                 double* param) {
    spl_data* given = cell != nullptr ? *cell : nullptr;
    spl_data* table = given;
    if (table == nullptr) {
        const int status = make_ent_length_table(ent, 0.0, 1.0, BYLEN_TABLE_START, &table);
        if (status != K_OK)
            return status;
    }
    const int32_t n = xar_count(&table->params);
    const double L = table->params[n - 1];
    int status = K_OK;
    double t = 0.0;
    bool done = false;
    if (relative) {
        if (std::fabs(s) < BYLEN_END_EPS) {
            t = 0.0, done = true;
        } else if (std::fabs(s - 1.0) < BYLEN_END_EPS) {
            t = 1.0, done = true;
        }
        s *= L;
    } else if (L > 0.0) {
        if (std::fabs(s / L) < BYLEN_END_EPS) {
            t = 0.0, done = true;
        } else if (std::fabs(s / L - 1.0) < BYLEN_END_EPS) {
            t = 1.0, done = true;
        }
    }
    // A closed entity measures within one turn: s is brought into (-1e-9, turn + 1e-9) by whole
    // turns, the turn being the length over its period.
    double period = 0.0;
    if (!done && get_entity_period(ent, &period) && period > 0.0) {
        double turn = L;
        if (std::fabs(period - 1.0) > BYLEN_END_EPS) {
            const int32_t m = xar_count(&table->params);
            turn = bylen_table_length(ent, table, period) - (m > 0 ? table->params[0] : 0.0);
        }
        if (turn > 0.0 && (s > turn + BYLEN_END_EPS || s < -BYLEN_END_EPS))
            s -= std::floor(s / turn) * turn;
    }
    if (!done) {
        const double eps = get_model_eps();
        double step0, step1;
        if (is_eval_by_length_delta()) {
            step0 = length_table_param_step(table, 0.0, eps);
            step1 = length_table_param_step(table, 1.0, eps);
        } else {
            double d1[3], d2[3];
            eval_section_entity(ent, 0.0, nullptr, d1, d2);
            step0 = ent_param_step_for_length(d1, d2, eps);
            eval_section_entity(ent, 1.0, nullptr, d1, d2);
            step1 = ent_param_step_for_length(d1, d2, eps);
        }
        // The bracket only needs to reach a little past the ends.
        step0 = std::min(step0, 1.0);
        step1 = std::min(step1, 1.0);
        bylen_root_data data{ent, table, s, std::max(1.0, L)};
        t = 0.0;
        status = findroot(bylen_root_fcn, &t, -step0, bylen_upper_bound(ent, given) + step1, &data);
    }
    if (status == K_OK) {
        *param = t;
        *len_out = s;
    }
    if (cell != nullptr)
        *cell = table;
    else
        release_spl_data(table);
    return status;
}

int32_t bylen_general_steps(const sec_entity* ent) {
    double step = BYLEN_NO_STEP;
    for (int i = 0; i <= 3; ++i) {
        double d1[3] = {0, 0, 0}, d2[3] = {0, 0, 0};
        eval_section_entity(ent, i / 3.0, nullptr, d1, d2);
        step = std::min(step, calc_deriv_step(d1, d2));
    }
    // Conics also take the smallest step over their characteristic points.
    if (is_conic_entity(ent))
        step = std::min(step, conic_min_deriv_step(ent));
    double n = step > 0.0 ? 1.0 / step + 2.0 : ENT_MAX_NUM_STEPS;
    n = std::min(n, static_cast<double>(ENT_MAX_NUM_STEPS));
    int32_t count = static_cast<int32_t>(n);
    switch (code_of(ent)) {
    case SEC_ENT_SPLINE:
    case SEC_ENT_SPLINE2ND:
    case SEC_ENT_CRV_FR_EQN:
    case SEC_ENT_HUGE_SPLINE:
        count = std::max(count, ent_num_smooth_pieces(ent) + 1);
        break;
    case SEC_ENT_B_SPLINE:
        count = std::max(count, xar_count(&as<sec_b_spline>(ent)->c_pnts));
        break;
    case SEC_ENT_HUGE_B_SPLINE: {
        const void* cp = as<sec_huge_b_spline>(ent)->c_pnts;
        count = std::max(count, cp ? har_total(cp) : 0);
        break;
    }
    default:
        break;
    }
    return count;
}

int32_t bylen_raw_steps(const sec_entity* ent) {
    if (code_of(ent) == SEC_ENT_FRAME) {
        const sec_entity* axis = frame_axis_entity_g(ent, 0, 0);
        if (axis != nullptr)
            ent = axis;
    }
    switch (code_of(ent)) {
    case SEC_ENT_POINT:
    case SEC_ENT_LINE:
        return 2;
    case SEC_ENT_ARC:
    case SEC_ENT_ARC_Z: {
        const auto* a = as<sec_arc>(ent);
        const double span = std::fabs(a->t1 - a->t0);
        const double step = get_arc_angle_step(a->radius);
        int32_t n = static_cast<int32_t>(std::min(span / step + 1.0, 1e9));
        if (n < 2)
            return n + 1;
        // One more when the absolute tolerance asks for a finer step than the one taken.
        if (get_arc_angle_step_abs(a->radius) < span / (n - 1))
            ++n;
        return n;
    }
    case SEC_ENT_CIRCLE:
        return static_cast<int32_t>(
            std::min(BYLEN_TWO_PI / get_arc_angle_step(as<sec_circle>(ent)->radius) + 2.0, 1e9));
    case SEC_ENT_POLYLINE:
        return ent_num_smooth_pieces(ent) + 1;
    case SEC_ENT_UV_CURVE: {
        const int n = get_uv_ent_num_steps_g(ent);
        if (n != HK_UV_STEPS_UNBOUND)
            return n;
        const sec_entity* c = as<sec_uv_curve>(ent)->crv2d;
        return c != nullptr ? get_ent_num_steps(c) : 2;
    }
    case SEC_ENT_TRAIN: {
        const auto* tr = as<sec_train>(ent);
        int32_t n = 4;
        for (int32_t i = 0; i < xar_count(&tr->components); ++i)
            n += get_ent_num_steps(tr->components[i].component_ptr);
        return n;
    }
    default:
        return bylen_general_steps(ent);
    }
}

} // namespace

extern "C" {

double ent_param_step_for_length(const double* d1, const double* d2, double len) {
    return bylen_step(bylen_norm(d1), bylen_norm(d2), len, 1.0);
}

double length_table_param_step(const spl_data* table, double t, double len) {
    // dt/ds and d2t/ds2 of the table at the length of t give the speed and the second
    // derivative of the length in the parameter.
    const double s = length_table_length_at(table, t);
    double v = 0.0, d1 = 0.0, d2 = 0.0;
    eval_spl_data(table, s, 0, &v, &d1, &d2);
    if (!(std::fabs(d1) > 0.0))
        return BYLEN_NO_STEP;
    const double speed = 1.0 / std::fabs(d1);
    const double accel = std::fabs(d2) / (d1 * d1 * std::fabs(d1));
    return bylen_step(speed, accel, len, std::sqrt(0.5));
}

double length_table_length_at(const spl_data* table, double t) {
    const int32_t n = xar_count(&table->params);
    if (n < 2)
        return 0.0;
    const double* s = table->params;
    const double* v = table->pnts;
    const double* g = table->tangts;
    if (t <= v[0])
        return g[0] > 0.0 ? s[0] + (t - v[0]) / g[0] : s[0];
    if (t >= v[n - 1])
        return g[n - 1] > 0.0 ? s[n - 1] + (t - v[n - 1]) / g[n - 1] : s[n - 1];
    const int32_t k =
        static_cast<int32_t>(std::upper_bound(v, v + n, t) - v) - 1; // v[k] <= t < v[k + 1]
    return bylen_smseg_inverse(table, std::min(k, n - 2), t);
}

int make_ent_length_table(const sec_entity* ent, double u0, double u1, int32_t c,
                          spl_data** table) {
    *table = nullptr;
    if (c < 1)
        c = 1;
    std::vector<bylen_sample> v;
    v.reserve(c + 1);
    for (int32_t i = 0; i <= c; ++i)
        v.push_back(bylen_eval(ent, u0 + (u1 - u0) * i / c));
    double poly = bylen_polygon(v);
    double tol = 0.1 * get_model_eps() / std::max(poly, 1e-9);
    if (tol < 1e-9)
        tol = 0.01 * get_effective_rel_accuracy();
    double L = 0.0;
    const int status = ent_length_tol_ab(ent, tol, u0, u1, &L);
    if (status != K_OK)
        return status;
    tol *= 0.5;
    if (is_eval_by_length_new_tess()) {
        const int segments = ent_num_smooth_pieces(ent);
        if (segments > 1) {
            c *= segments;
            v.clear();
            for (int32_t i = 0; i <= c; ++i)
                v.push_back(bylen_eval(ent, u0 + (u1 - u0) * i / c));
            poly = bylen_polygon(v);
        }
    }
    while (static_cast<int32_t>(v.size()) - 1 <= BYLEN_TABLE_MAX) {
        std::vector<bylen_sample> w;
        w.reserve(2 * v.size() - 1);
        for (size_t i = 0; i + 1 < v.size(); ++i) {
            w.push_back(v[i]);
            w.push_back(bylen_eval(ent, 0.5 * (v[i].t + v[i + 1].t)));
        }
        w.push_back(v.back());
        const double grown = bylen_polygon(w);
        v.swap(w);
        const double growth = grown - poly;
        poly = grown;
        if (growth <= L * tol)
            break;
    }
    const int32_t n = static_cast<int32_t>(v.size());
    spl_data* tb = alloc_spl_data();
    tb->dim = 1;
    resize_spl_data(tb, n);
    // The abscissae are the lengths along the curve up to each vertex of the final polygon.
    double run = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0)
            run += bylen_gauss_length(ent, v[i - 1].t, v[i].t);
        tb->params[i] = run;
        tb->pnts[i] = v[i].t;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (v[i].speed > 1e-12 * std::max(1.0, run)) {
            tb->tangts[i] = 1.0 / v[i].speed;
        } else {
            // A stop on the curve: the slope of the polygon around it stands in.
            const int32_t a = std::max(0, i - 1), b = std::min(n - 1, i + 1);
            const double ds = tb->params[b] - tb->params[a];
            tb->tangts[i] = ds > 0.0 ? (tb->pnts[b] - tb->pnts[a]) / ds : 0.0;
        }
    }
    *table = tb;
    return K_OK;
}

void release_ent_length_tables(spl_data*** tables, double** companion) {
    if (tables != nullptr && *tables != nullptr) {
        for (int32_t i = 0; i < xar_count(tables); ++i)
            release_spl_data((*tables)[i]);
        xar_free(tables);
    }
    if (companion != nullptr)
        xar_free(companion);
}

int eval_ent_by_length_low(const sec_entity* ent, spl_data** table, const double* known, double s,
                           int relative, double* len_out, double* param, double* pnt) {
    double len = 0.0, t = 0.0;
    if (ent == nullptr) {
        dbg_err_crash("eval_ent_by_length_low", "null entity");
        return K_INVALID_INPUT;
    }
    int status = K_OK;
    const int32_t code = code_of(ent);
    if (code == SEC_ENT_SKETCHED_TEXT) {
        dbg_err_crash("eval_ent_by_length_low", "Dont try Sketched_text %ld",
                      static_cast<long>(ent->id));
        return K_FAILED;
    }
    if (code == SEC_ENT_RIGID_GROUP) {
        dbg_err_crash("eval_ent_by_length_low", "cannot be applied to a rigid group");
        return K_FAILED;
    }
    if (code == SEC_ENT_POINT) {
        t = 0.0;
    } else if (bylen_linear_kind(code)) {
        double whole = 0.0;
        if (known != nullptr)
            whole = *known;
        else
            status = ent_length_tol_ab(ent, 0.0, 0.0, 1.0, &whole);
        if (status != K_OK)
            return status;
        if (relative) {
            t = s;
            len = s * whole;
        } else {
            t = whole > 0.0 ? s / whole : 0.0;
            len = s;
        }
    } else if (code == SEC_ENT_COMPCRV) {
        status = bylen_composite(ent, known, s, relative, &len, &t);
    } else {
        status = bylen_tabled(ent, table, s, relative, &len, &t);
    }
    if (status != K_OK)
        return status;
    if (param != nullptr)
        *param = t;
    if (len_out != nullptr)
        *len_out = len;
    if (pnt != nullptr)
        eval_section_entity(ent, t, pnt, nullptr, nullptr);
    return K_OK;
}

int eval_ent_by_length_std(const sec_entity* ent, double s, int relative, double* len_out,
                           double* param, double* pnt) {
    return eval_ent_by_length_low(ent, nullptr, nullptr, s, relative, len_out, param, pnt);
}

int32_t get_ent_num_steps(const sec_entity* ent) {
    if (ent == nullptr)
        return 2;
    int32_t n = bylen_raw_steps(ent);
    n = std::min(n, ENT_MAX_NUM_STEPS);
    switch (code_of(ent)) {
    case SEC_ENT_POINT:
    case SEC_ENT_LINE:
    case SEC_ENT_DUMMY:
    case SEC_ENT_POLYLINE:
        return n;
    default:
        return std::max(n, ENT_MIN_NUM_STEPS);
    }
}

int32_t sample_ent_to_points(const sec_entity* ent, int reversed, sec_vec3** points) {
    const int32_t n = get_ent_num_steps(ent);
    double start, step;
    uniform_param_start_step(reversed, n, &start, &step);
    const int32_t first = xar_count(points) > 0 ? 1 : 0;
    if (*points == nullptr)
        *points = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), n));
    const int32_t at = xar_count(points);
    if (xar_extend(points, n - first) == nullptr)
        return 0;
    for (int32_t i = first; i < n; ++i) {
        // The last sample sits exactly on the far end.
        const double t = i == n - 1 ? (reversed ? 0.0 : 1.0) : start + i * step;
        eval_section_entity(ent, t, (*points)[at + i - first], nullptr, nullptr);
    }
    return n - first;
}

int32_t build_ent_polyline(ent_polyline_rec* rec) {
    if (rec == nullptr || rec->ent == nullptr) {
        dbg_err_crash("build_ent_polyline", "NULL pointer");
        return rec != nullptr ? rec->n_pnts : 0;
    }
    const int32_t n = std::max<int32_t>(3, get_ent_num_steps(rec->ent));
    if (rec->pnts == nullptr)
        rec->pnts = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), 10));
    const int32_t at = xar_count(&rec->pnts);
    if (xar_extend(&rec->pnts, n) == nullptr)
        return rec->n_pnts;
    for (int32_t k = 0; k < n; ++k) {
        double* p = rec->pnts[at + k];
        eval_section_entity(rec->ent, static_cast<double>(k) / (n - 1), p, nullptr, nullptr);
        update_box(rec->box, p, rec->n_pnts == 0 && k == 0);
    }
    rec->n_pnts += n;
    return rec->n_pnts;
}

int32_t sample_ent_list_to_points(const sec_entity* first, int backward, sec_vec3** points) {
    int32_t total = 0;
    for (const sec_entity* e = first; e != nullptr;
         e = backward ? e->prev_line_ptr : e->next_line_ptr) {
        if (code_of(e) == SEC_ENT_PLACEHOLDER)
            continue;
        total += sample_ent_to_points(e, backward, points);
    }
    return total;
}

} // extern "C"
