// Callbacks of the adaptive tessellation of curves on surfaces (sample evaluation, arc length,
// arc length back to parameter, step proposals, the midpoint check), and the chord sag of an
// edge's point spacing.
#include <topology/curve_tess_cb.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_small_services.h>
#include <intersect/cntr_crv.h>
#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_eval.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// Compatibility fixes.
constexpr int32_t FIX_TWO_SAMPLE_LOOP_LENGTH = 3921; // a one-span loop measured through its middle
constexpr int32_t FIX_ARC_LENGTH_TESS = 2962;        // the arc-length callback is recognised
constexpr int32_t FIX_ENTITY_CHORD_STEP = 223;       // entity steps also bounded by the chord

// Two samples closer than this are one point.
constexpr double TESS_MIN_SPAN = 1e-9;
// Arc lengths this close beyond the last sample are clamped to it.
constexpr double TESS_LENGTH_TOL = 1e-9;
// A step is at least this share of the curve's length.
constexpr double TESS_STEP_FLOOR = 1e-6;
// cos^2 of 30 degrees: a chord further off its tangent than that marks a turn.
constexpr double TESS_TURN_COS2 = 0.75;
// A span whose midpoint strays limits its end steps to this share of its half length.
constexpr double TESS_MID_LIMIT = 0.499;
// Within this of 1 an entity is evaluated as the limit from below.
constexpr double TESS_END_TOL = 1e-9;

double* tess_sample(tess_curve_work* w, int32_t k) {
    return w->spl.pnts + static_cast<ptrdiff_t>(k) * TESS_SAMPLE_SIZE;
}
const double* tess_sample(const tess_curve_work* w, int32_t k) {
    return w->spl.pnts + static_cast<ptrdiff_t>(k) * TESS_SAMPLE_SIZE;
}

// 1 when the point lies within eps of the line through a and b (of a itself when they meet).
int line_dist_below_eps(const double p[3], const double a[3], const double b[3], double eps) {
    const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double len2 = dot(ab, ab);
    double d2 = dot(ap, ap);
    if (len2 > 0) {
        const double t = dot(ap, ab);
        d2 -= t * t / len2;
    }
    return d2 < eps * eps ? 1 : 0;
}

int tess_eval_sample(tess_curve_work* w, double* s, void* data) {
    double uv[2];
    const int st = w->eval(s[TESS_S_PARAM], data, uv, nullptr, nullptr);
    if (st != 0)
        return st;
    s[TESS_S_UV] = uv[0];
    s[TESS_S_UV + 1] = uv[1];
    eval_srf(w->srf, uv, s + TESS_S_PNT, s + TESS_S_SU, s + TESS_S_SUU, nullptr);
    s[TESS_S_FLAG] = 1;
    return 0;
}

// The length of the one span of a two-sample curve, through the surface point at its uv
// middle: a closed loop of one span has coinciding ends but not a zero length.
double tess_length_through_middle(const tess_curve_work* w, const double* a, const double* b) {
    const double uv[2] = {0.5 * (a[TESS_S_UV] + b[TESS_S_UV]),
                          0.5 * (a[TESS_S_UV + 1] + b[TESS_S_UV + 1])};
    double m[3];
    eval_srf(w->srf, uv, m, nullptr, nullptr, nullptr);
    return dist(a + TESS_S_PNT, m) + dist(m, b + TESS_S_PNT);
}

// Turn marks of step k against its neighbours: the own step is negated when the chord to the
// neighbour leaves the own tangent by more than 30 degrees.
void mark_turn(double* steps, int32_t k, bool fires) {
    if (fires && steps[k] > 0)
        steps[k] = -steps[k];
}

double total_length(const tess_curve_work* w) {
    const int32_t n = tess_sample_count(w);
    return n > 0 ? tess_sample(w, n - 1)[TESS_S_LEN] : 0.0;
}

} // namespace

tess_curve_work* tess_work_of(const cntr_crv* curve) {
    spl_data* spl = cntr_crv_get_spl(curve);
    if (spl == nullptr) {
        if (curve != nullptr)
            dbg_err_crash("tess_work_of", "NULL");
        return nullptr;
    }
    // The spline record is the work record's first member.
    return reinterpret_cast<tess_curve_work*>(spl);
}

int32_t tess_sample_count(const tess_curve_work* work) {
    if (work == nullptr)
        return 0;
    return xar_count(&work->spl.pnts) / TESS_SAMPLE_SIZE;
}

int init_tess_samples(int32_t size, int32_t count, double* buffer) {
    if (size != TESS_SAMPLE_SIZE)
        return K_FAILED;
    if (buffer == nullptr || count < 0)
        return K_INVALID_INPUT;
    for (int32_t k = 0; k < count; ++k) {
        double* s = buffer + static_cast<ptrdiff_t>(k) * TESS_SAMPLE_SIZE;
        std::fill(s, s + TESS_SAMPLE_SIZE, 0.0);
        s[TESS_S_LEN] = 1.0;
    }
    return K_OK;
}

int copy_tess_params(cntr_crv* curve) {
    tess_curve_work* w = tess_work_of(curve);
    if (w == nullptr)
        return K_INVALID_INPUT;
    const int32_t n = xar_count(&w->spl.params);
    if (xar_alloc_or_resize(&w->params2, n, sizeof(double), 4) == nullptr && n > 0)
        return K_FAILED;
    for (int32_t i = 0; i < n; ++i)
        w->params2[i] = w->spl.params[i];
    return K_OK;
}

int tess_arc_lengths(tess_curve_work* w, void* curve_data) {
    if (w == nullptr || w->eval == nullptr || w->srf == nullptr) {
        dbg_err_crash("tess_arc_lengths", "NULL");
        return K_INVALID_INPUT;
    }
    const int32_t n = tess_sample_count(w);
    if (xar_alloc_or_resize(&w->lengths, n, sizeof(double), 16) == nullptr && n > 0)
        return K_FAILED;
    void* data = curve_data != nullptr ? curve_data : w->eval_data;
    for (int32_t k = 0; k < n; ++k) {
        double* s = tess_sample(w, k);
        if (s[TESS_S_FLAG] <= 0) {
            const int st = tess_eval_sample(w, s, data);
            if (st != 0)
                return st;
        }
    }
    double len = 0.0;
    for (int32_t k = 0; k < n; ++k) {
        double* s = tess_sample(w, k);
        if (k > 0) {
            const double* prev = tess_sample(w, k - 1);
            double step = dist(prev + TESS_S_PNT, s + TESS_S_PNT);
            if (step < TESS_MIN_SPAN) {
                if (n != 2 || !cur_fix_is_on(FIX_TWO_SAMPLE_LOOP_LENGTH))
                    return K_FAILED;
                step = tess_length_through_middle(w, prev, s);
                if (step < TESS_MIN_SPAN)
                    return K_FAILED;
            }
            len += step;
        }
        w->lengths[k] = len;
        s[TESS_S_LEN] = w->store_param ? s[TESS_S_PARAM] : len;
    }
    return K_OK;
}

int tess_arc_lengths_cb(cntr_crv* curve, void* curve_data) {
    tess_curve_work* w = tess_work_of(curve);
    if (w == nullptr)
        return K_INVALID_INPUT;
    return tess_arc_lengths(w, curve_data);
}

int is_arc_length_tess(int32_t count, tess_lengths_fn callback) {
    return count == TESS_SAMPLE_SIZE && callback == &tess_arc_lengths_cb &&
                   cur_fix_is_on(FIX_ARC_LENGTH_TESS)
               ? 1
               : 0;
}

int tess_param_at_length(const tess_curve_work* w, double s, double* param, double* ratio) {
    const int32_t n = tess_sample_count(w);
    if (n == 0 || std::isnan(s))
        return K_FAILED;
    const double first = tess_sample(w, 0)[TESS_S_LEN];
    const double last = tess_sample(w, n - 1)[TESS_S_LEN];
    if (s - last >= TESS_LENGTH_TOL || first - s >= TESS_LENGTH_TOL)
        return K_FAILED;
    s = std::clamp(s, first, last);
    if (n == 1) {
        if (param)
            *param = tess_sample(w, 0)[TESS_S_PARAM];
        if (ratio)
            *ratio = 0.0;
        return K_OK;
    }
    // The span [lo, lo + 1] whose lengths hold s.
    int32_t lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        const int32_t mid = (lo + hi) / 2;
        if (tess_sample(w, mid)[TESS_S_LEN] <= s)
            lo = mid;
        else
            hi = mid;
    }
    const double* a = tess_sample(w, lo);
    const double* b = tess_sample(w, lo + 1);
    const double dl = b[TESS_S_LEN] - a[TESS_S_LEN];
    const double dp = b[TESS_S_PARAM] - a[TESS_S_PARAM];
    const double t = dl > 0 ? (s - a[TESS_S_LEN]) / dl : 0.0;
    if (param)
        *param = a[TESS_S_PARAM] + t * dp;
    if (ratio)
        *ratio = dl > 0 ? dp / dl : 0.0;
    return K_OK;
}

int tess_reparam_sample(cntr_crv* curve, double* sample, void* /*unused*/, void* /*data*/) {
    const tess_curve_work* w = tess_work_of(curve);
    if (w == nullptr || sample == nullptr)
        return K_INVALID_INPUT;
    double p;
    const int st = tess_param_at_length(w, sample[TESS_S_LEN], &p, nullptr);
    if (st != K_OK)
        return st;
    sample[TESS_S_PARAM] = p;
    sample[TESS_S_FLAG] = -1;
    return K_OK;
}

int tess_turns(const double p[3], const double q[3], const double r[3], double m) {
    const double d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    const double dd = dot(d, d);
    if (!(dd > m))
        return 0;
    const double rd = dot(r, d);
    return rd * rd < TESS_TURN_COS2 * dot(r, r) * dd ? 1 : 0;
}

int tess_entity_steps(cntr_crv* curve, const sec_entity* entity, double* steps) {
    tess_curve_work* w = tess_work_of(curve);
    if (w == nullptr || entity == nullptr || steps == nullptr) {
        dbg_err_crash("tess_entity_steps", "NULL");
        return K_INVALID_INPUT;
    }
    const int32_t n = tess_sample_count(w);
    const double eps = get_new_part_eps();
    const double m = eps * eps;
    const bool chord = cur_fix_is_on(FIX_ENTITY_CHORD_STEP) != 0;
    double prev_p[3] = {0, 0, 0}, prev_d1[3] = {0, 0, 0};
    for (int32_t k = 0; k < n; ++k) {
        double p[3], d1[3], d2[3];
        const int st = eval_section_entity(entity, tess_sample(w, k)[TESS_S_PARAM], p, d1, d2);
        if (st != 0)
            return st;
        double step = calc_deriv_step(d1, d2);
        if (chord)
            step = std::min(step, calc_chord_step(d1, d2));
        steps[k] = step;
        if (k > 0) {
            mark_turn(steps, k, tess_turns(p, prev_p, d1, m) != 0);
            mark_turn(steps, k - 1, tess_turns(prev_p, p, prev_d1, m) != 0);
        }
        std::copy(p, p + 3, prev_p);
        std::copy(d1, d1 + 3, prev_d1);
    }
    return K_OK;
}

int tess_srf_curve_steps(cntr_crv* curve, const tess_curve_opts* opts, double* steps) {
    tess_curve_work* w = tess_work_of(curve);
    if (w == nullptr || opts == nullptr || opts->eval == nullptr || steps == nullptr) {
        dbg_err_crash("tess_srf_curve_steps", "NULL");
        return K_INVALID_INPUT;
    }
    const int32_t n = tess_sample_count(w);
    const double floor_step = TESS_STEP_FLOOR * total_length(w);
    const double eps = get_new_part_eps();
    const double m = eps * eps;
    // The 3D tangents, kept for the turn tests against both neighbours.
    double* tangents = static_cast<double*>(xar_alloc(3 * n, sizeof(double), 3));
    for (int32_t k = 0; k < n; ++k) {
        const double* s = tess_sample(w, k);
        double uv[2], t1[2], t2[2], ratio = 0.0;
        int st = opts->eval(s[TESS_S_PARAM], opts->eval_data, uv, t1, t2);
        if (st == 0)
            st = tess_param_at_length(w, s[TESS_S_LEN], nullptr, &ratio);
        if (st != 0) {
            xar_free(&tangents);
            return st;
        }
        const double u1 = t1[0] * ratio, v1 = t1[1] * ratio;
        const double u2 = t2[0] * ratio * ratio, v2 = t2[1] * ratio * ratio;
        const double* su = s + TESS_S_SU;
        const double* sv = s + TESS_S_SV;
        const double* suu = s + TESS_S_SUU;
        const double* suv = s + TESS_S_SUV;
        const double* svv = s + TESS_S_SVV;
        double c1[3], c11[3], c2[3];
        for (int i = 0; i < 3; ++i) {
            c1[i] = su[i] * u1 + sv[i] * v1;
            c11[i] = su[i] * u2 + sv[i] * v2;
            c2[i] = c11[i] + suu[i] * u1 * u1 + 2 * suv[i] * u1 * v1 + svv[i] * v1 * v1;
        }
        const double speeds[2] = {vector_length(su), vector_length(sv)};
        const double d1s[2] = {u1, v1}, d2s[2] = {u2, v2};
        double step = uv_metric_det(speeds, d1s, d2s);
        step = std::min(step, calc_deriv_step(c1, c2));
        step = std::min(step, calc_chord_step(c1, c11));
        steps[k] = std::max(step, floor_step);
        std::copy(c1, c1 + 3, tangents + 3 * k);
    }
    for (int32_t k = 0; k < n; ++k) {
        const double* p = tess_sample(w, k) + TESS_S_PNT;
        const double* r = tangents + 3 * k;
        if (k > 0 && tess_turns(p, tess_sample(w, k - 1) + TESS_S_PNT, r, m))
            steps[k] = -steps[k];
        else if (k + 1 < n && tess_turns(p, tess_sample(w, k + 1) + TESS_S_PNT, r, m))
            steps[k] = -steps[k];
        steps[k] *= opts->step_factor;
    }
    xar_free(&tangents);
    return K_OK;
}

int tess_check_midpoints(cntr_crv* curve, const tess_curve_opts* opts, double* steps) {
    tess_curve_work* w = tess_work_of(curve);
    if (w == nullptr || opts == nullptr || opts->eval == nullptr || steps == nullptr) {
        dbg_err_crash("tess_check_midpoints", "NULL");
        return K_INVALID_INPUT;
    }
    if (std::abs(opts->step_factor - 1.0) > 1e-9)
        return K_OK;
    set_extra_check_flag(curve, 0);
    const int32_t n = tess_sample_count(w);
    const double floor_step = TESS_STEP_FLOOR * total_length(w);
    const double eps = get_cur_part_eps();
    for (int32_t k = 0; k + 1 < n; ++k) {
        if (!(steps[k] > floor_step))
            continue;
        const double* a = tess_sample(w, k);
        const double* b = tess_sample(w, k + 1);
        double uv[2], mid[3];
        const int st = opts->eval(0.5 * (a[TESS_S_PARAM] + b[TESS_S_PARAM]), opts->eval_data, uv,
                                  nullptr, nullptr);
        if (st != 0)
            return st;
        eval_srf(w->srf, uv, mid, nullptr, nullptr, nullptr);
        if (line_dist_below_eps(mid, a + TESS_S_PNT, b + TESS_S_PNT, eps))
            continue;
        set_extra_check_flag(curve, 1);
        if (!get_extra_fine_step_flag(curve))
            break;
        const double limit = TESS_MID_LIMIT * 0.5 * (b[TESS_S_LEN] - a[TESS_S_LEN]);
        for (int32_t j : {k, k + 1})
            if (std::abs(steps[j]) > limit)
                steps[j] = std::copysign(limit, steps[j]);
    }
    return K_OK;
}

int tess_edge_side_eval(double t, void* data, double uv[2], double d1[2], double d2[2]) {
    const auto* d = static_cast<const tess_edge_side*>(data);
    if (d == nullptr)
        return K_INVALID_INPUT;
    double u[2], a[2], b[2];
    eval_uv_edge_side(d->edge, t, u, a, b, d->side);
    if (uv) {
        uv[0] = u[0];
        uv[1] = u[1];
    }
    if (d1) {
        d1[0] = a[0];
        d1[1] = a[1];
    }
    if (d2) {
        d2[0] = b[0];
        d2[1] = b[1];
    }
    return 0;
}

int uv_entity_ratio_eval(double t, void* data, double* pnt, double* d1, double* d2) {
    const auto* d = static_cast<const tess_uv_entity*>(data);
    if (d == nullptr || d->entity == nullptr)
        return K_INVALID_INPUT;
    double p[3] = {0, 0, 0}, a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    const int side = 1.0 - t < TESS_END_TOL ? -1 : 1;
    eval_section_entity_limit(d->entity, t, side, p, a, b);
    if (d->bnd_xform != nullptr) {
        double q[3] = {p[0], p[1], p[2]};
        xform_bnd_pnt(d->bnd_xform, q, p);
        std::copy(a, a + 3, q);
        xform_bnd_pnt_deriv(d->bnd_xform, q, a);
        std::copy(b, b + 3, q);
        xform_bnd_pnt_deriv(d->bnd_xform, q, b);
    }
    if (pnt)
        std::copy(p, p + 3, pnt);
    if (d1)
        std::copy(a, a + 3, d1);
    if (d2)
        std::copy(b, b + 3, d2);
    return 0;
}

double edge_mid_sag(const edge_record* edge) {
    const int32_t n = edge != nullptr ? xar_count(&edge->crv_pnt_arr) : 0;
    if (n < 2)
        return get_cur_part_eps();
    double p[3], c1[3], c2[3], t[3];
    eval_xyz_edge(edge, 0.5, p, c1, c2, t);
    const double speed = vector_length(c1);
    if (speed < 1e-9)
        return get_cur_part_eps();
    double x[3];
    cross(c1, c2, x);
    const double h = 1.0 / (n - 1);
    return vector_length(x) / speed * h * h / 8.0;
}
