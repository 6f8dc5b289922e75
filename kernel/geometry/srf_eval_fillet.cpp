// Evaluation of fillet surfaces: the three splines along the blend and the rolling circle about
// the axis through the centres.
//
// Notation: w the spline parameter of v; P, Cn, T the point, centre and unit-tangent splines at
// w, a trailing digit k their k-th derivative by v; R = P - Cn the radius vector at u = 0 and
// Q = T x R its quarter turn about the axis; c = cos u, s = sin u. Then
//     S = Cn + c R + s Q,   S_u = -s R + c Q,   S_v = Cn1 + c R1 + s Q1,
// the u-derivatives turning (R, Q) by further quarter turns and the v-derivatives of Q following
// the product rule: Q1 = T1 x R + T x R1, Q2 = T2 x R + 2 T1 x R1 + T x R2, and so on.
#include <geometry/srf_eval_fillet.h>

#include "param_interval.h"

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/sec_entity.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;
// A local parameter within this of 0 or 1 stands on a knot.
constexpr double KNOT_TAU_EPS = 1e-9;
// Parameters of the centre and tangent splines may differ from the point spline's by this.
constexpr double SHARED_PARAM_EPS = 1e-10;
// A first derivative whose squared length is below this has no direction.
constexpr double DER_SQR_ZERO = 1e-18;
// A squared rate of change of the radius vector below this cannot size the first search step.
constexpr double RADIUS_RATE_SQR_ZERO = 1e-9;
// A normal cross product shorter than this gives the zero normal.
constexpr double NORMAL_LENGTH_ZERO = 1e-9;
// The least half-range of the search for a normal along v and along u at the first call.
constexpr double MIN_V_SEARCH_HALF = 0.5;
constexpr double MIN_U_SEARCH_HALF = PI / 2.0;
// The first search step along u, as a fraction of the half-range of u.
constexpr double U_SEARCH_STEP_FRACTION = 1e-9;

const sec_spline* as_spline(const sec_entity* e) {
    return reinterpret_cast<const sec_spline*>(e);
}

// A code-12 spline whose three arrays hold at least n entries.
bool spline_has(const sec_entity* e, int32_t n) {
    if (!e || (e->type & SEC_TYPE_CODE_MASK) != SEC_ENT_SPLINE)
        return false;
    const sec_spline* s = as_spline(e);
    return xar_count(&s->i_pnts) >= n && xar_count(&s->tangts) >= n && xar_count(&s->params) >= n;
}

bool is_periodic(const sec_entity* e) {
    return e && (e->type & SEC_TYPE_CODE_MASK) == SEC_ENT_SPLINE &&
           as_spline(e)->tan_cond == SEC_TAN_PERIODIC;
}

// One spline's point and derivatives on the segment, all three components.
void spline_on_segment(const sec_entity* spl, int32_t seg, double delta, double scale,
                       const double h[4], const double* d1, const double* d2, const double* d3,
                       double* value, double* first, double* second, double* third) {
    if (!value && !first && !second && !third)
        return;
    for (int comp = 0; comp < 3; ++comp)
        filsrp_piece_value(seg, h, comp, value, spl, delta, scale, first, second, third, d1, d2,
                           d3);
}

bool params_shared(const sec_entity* spl, const sec_entity* ref, int32_t seg) {
    const double* a = as_spline(spl)->params;
    const double* b = as_spline(ref)->params;
    return std::fabs(a[seg] - b[seg]) <= SHARED_PARAM_EPS &&
           std::fabs(a[seg + 1] - b[seg + 1]) <= SHARED_PARAM_EPS;
}

void fillet_zero3(double* v) {
    if (v)
        v[0] = v[1] = v[2] = 0.0;
}

// out = a x b + k (c x d).
void cross_sum(const double* a, const double* b, double k, const double* c, const double* d,
               double* out) {
    double x[3], y[3];
    cross(a, b, x);
    cross(c, d, y);
    lincom(1.0, x, k, y, out);
}

int fillet_low(const geom_record* srf, const double uv[2], double* point, double* der1,
               double* der2, double* der3, double* normal, double step) {
    if (!srf || !srf->srf_prim_ptr || !uv) {
        dbg_err_crash("eval_fillet_srf", "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (srf->geom_type != FILLET_SRF) {
        dbg_err_crash("eval_fillet_srf", "surface of type %d", static_cast<int>(srf->geom_type));
        return K_INVALID_INPUT;
    }
    if (!std::isfinite(uv[0]) || !std::isfinite(uv[1])) {
        dbg_err_crash("eval_fillet_srf", "parameters (%g, %g) are not finite", uv[0], uv[1]);
        return K_INVALID_INPUT;
    }
    const prim_fillet_srf* prim = &srf->srf_prim_ptr->fillet_srf;
    const int order = der3 ? 3 : der2 ? 2 : (der1 || normal) ? 1 : 0;
    // [0] value, [k] k-th derivative by v.
    double P[4][3] = {}, C[4][3] = {}, T[4][3] = {};
    const int sp = eval_filsrp(prim, uv[1], P[0], C[0], T[0], order >= 1 ? P[1] : nullptr,
                               order >= 1 ? C[1] : nullptr, order >= 1 ? T[1] : nullptr,
                               order >= 2 ? P[2] : nullptr, order >= 2 ? C[2] : nullptr,
                               order >= 2 ? T[2] : nullptr, order >= 3 ? P[3] : nullptr,
                               order >= 3 ? C[3] : nullptr, order >= 3 ? T[3] : nullptr);
    if (sp != K_OK && sp != SRF_DER3_NO_VVV)
        return sp;
    double R[4][3], Q[4][3];
    for (int k = 0; k <= order; ++k)
        vsub3(P[k], C[k], R[k]);
    cross(T[0], R[0], Q[0]);
    if (order >= 1)
        cross_sum(T[1], R[0], 1.0, T[0], R[1], Q[1]);
    if (order >= 2) {
        double x[3], y[3];
        cross_sum(T[2], R[0], 2.0, T[1], R[1], x);
        cross(T[0], R[2], y);
        vadd(x, y, Q[2]);
    }
    if (order >= 3) {
        double x[3], y[3];
        cross_sum(T[3], R[0], 3.0, T[2], R[1], x);
        cross_sum(T[0], R[3], 3.0, T[1], R[2], y);
        vadd(x, y, Q[3]);
    }
    const double c = std::cos(uv[0]), s = std::sin(uv[0]);
    if (point) {
        double q[3];
        lincom(c, R[0], s, Q[0], q);
        vadd(C[0], q, point);
    }
    double su[3] = {0.0, 0.0, 0.0}, sv[3] = {0.0, 0.0, 0.0};
    if (order >= 1) {
        lincom(-s, R[0], c, Q[0], su);
        lincom(c, R[1], s, Q[1], sv);
        vadd(C[1], sv, sv);
    }
    if (der1) {
        copy_vector(su, der1);
        copy_vector(sv, der1 + 3);
    }
    if (der2) {
        lincom(-c, R[0], -s, Q[0], der2);
        lincom(-s, R[1], c, Q[1], der2 + 3);
        lincom(c, R[2], s, Q[2], der2 + 6);
        vadd(C[2], der2 + 6, der2 + 6);
    }
    int status = sp;
    if (der3) {
        lincom(s, R[0], -c, Q[0], der3);
        lincom(-c, R[1], -s, Q[1], der3 + 3);
        lincom(-s, R[2], c, Q[2], der3 + 6);
        if (status == SRF_DER3_NO_VVV) {
            fillet_zero3(der3 + 9);
        } else {
            lincom(c, R[3], s, Q[3], der3 + 9);
            vadd(C[3], der3 + 9, der3 + 9);
        }
    }
    if (!normal)
        return status;
    double n[3];
    cross(su, sv, n);
    const double* env = &srf->envlp[0][0]; // umin, vmin, umax, vmax
    const bool no_su = dot(su, su) < DER_SQR_ZERO;
    if (no_su || dot(sv, sv) < DER_SQR_ZERO) {
        // The surface degenerates here (a vanishing radius, or a point where the blend stops
        // moving): take the normal of a nearby point, moving towards the middle of the range
        // with a step that doubles at each nested call until it passes half the range.
        const int dir = no_su ? 1 : 0;
        double half = (env[2 + dir] - env[dir]) / 2.0;
        double next;
        if (step == 0.0) {
            half = std::max(half, no_su ? MIN_V_SEARCH_HALF : MIN_U_SEARCH_HALF);
            if (no_su) {
                const double e = get_new_part_eps();
                const double r1 = dot(R[1], R[1]);
                const double svl = vector_length(sv);
                next = r1 > RADIUS_RATE_SQR_ZERO ? e / std::sqrt(r1) : svl > 0.0 ? e / svl : half;
            } else {
                next = 2.0 * half * U_SEARCH_STEP_FRACTION;
            }
            next = std::min(next, half);
            if (2.0 * uv[dir] > env[dir] + env[2 + dir])
                next = -next;
        } else {
            next = 2.0 * step;
        }
        // Written so that a step or range that is not a number ends the search as well.
        if (!(std::fabs(next) <= half)) {
            copy_vector(n, normal);
            return FILLET_NO_NORMAL;
        }
        double near_uv[2] = {uv[0], uv[1]};
        near_uv[dir] += next;
        double near_normal[3];
        const int st =
            fillet_low(srf, near_uv, nullptr, nullptr, nullptr, nullptr, near_normal, next);
        if (st != K_OK) {
            copy_vector(n, normal);
            return st;
        }
        copy_vector(near_normal, normal);
        return status;
    }
    const double len = vector_length(n);
    if (len < NORMAL_LENGTH_ZERO)
        fillet_zero3(normal);
    else
        scvec(1.0 / (len * (srf->orient < 0 ? -1.0 : 1.0)), n, normal);
    return status;
}

} // namespace

void filsrp_piece_value(int32_t seg, const double h[4], int comp, double* value,
                        const sec_entity* spline, double delta, double scale, double* first,
                        double* second, double* third, const double d1[4], const double d2[4],
                        const double d3[4]) {
    const sec_spline* s = as_spline(spline);
    const double q0 = s->i_pnts[seg][comp], q1 = s->i_pnts[seg + 1][comp];
    const double t0 = delta * s->tangts[seg][comp], t1 = delta * s->tangts[seg + 1][comp];
    auto blend = [&](const double* b) { return b[0] * q0 + b[1] * q1 + b[2] * t0 + b[3] * t1; };
    if (value)
        value[comp] = blend(h);
    if (first && d1)
        first[comp] = scale * blend(d1);
    if (second && d2)
        second[comp] = scale * scale * blend(d2);
    if (third && d3)
        third[comp] = scale * scale * scale * blend(d3);
}

int eval_filsrp(const prim_fillet_srf* prim, double v, double* P, double* Cn, double* T, double* P1,
                double* Cn1, double* T1, double* P2, double* Cn2, double* T2, double* P3,
                double* Cn3, double* T3) {
    if (!prim) {
        dbg_err_crash("eval_filsrp", "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (!std::isfinite(v)) {
        dbg_err_crash("eval_filsrp", "parameter %g is not finite", v);
        return K_INVALID_INPUT;
    }
    const sec_entity* ps = prim->pnt_spline;
    if (!ps || (ps->type & SEC_TYPE_CODE_MASK) != SEC_ENT_SPLINE) {
        err_crash("eval_filsrp", "invalid splines");
        return K_INVALID_INPUT;
    }
    const int32_t n = xar_count(&as_spline(ps)->i_pnts);
    if (n < 2)
        return K_OK;
    const bool want_ctr = Cn || Cn1 || Cn2 || Cn3;
    const bool want_tan = T || T1 || T2 || T3;
    if (!spline_has(ps, n) || (want_ctr && !spline_has(prim->ctr_spline, n)) ||
        (want_tan && !spline_has(prim->tan_spline, n))) {
        err_crash("eval_filsrp", "invalid splines");
        return K_INVALID_INPUT;
    }
    const double* knots = as_spline(ps)->params;
    const double range = prim->par_v_1 - prim->par_v_0;
    double w = prim->par_v_0 + range * v;
    const bool periodic =
        is_periodic(ps) && is_periodic(prim->ctr_spline) && is_periodic(prim->tan_spline);
    if (periodic && range != 0.0)
        adjust_mod_period((knots[0] + knots[n - 1]) / 2.0, &w, std::fabs(range));
    const int32_t seg = param_interval(knots, n, w);
    double delta = knots[seg + 1] - knots[seg];
    if (delta == 0.0)
        delta = 1.0;
    const double tau = (w - knots[seg]) / delta;
    int status = K_OK;
    const bool want_third = P3 || Cn3 || T3;
    if (want_third) {
        const bool at_start = tau<KNOT_TAU_EPS, at_end = tau> 1.0 - KNOT_TAU_EPS;
        // Two cubic pieces meet at an interior knot (and at the seam of a closed spline): the
        // third derivative jumps there.
        if (((at_start || at_end) && periodic) || (at_start && seg > 0) || (at_end && seg < n - 2))
            status = SRF_DER3_NO_VVV;
    }
    double h[4], d1[4], d2[4], d3[4];
    hermite3_low(tau, h, d1, d2, d3);
    const double scale = range / delta;
    spline_on_segment(ps, seg, delta, scale, h, d1, d2, d3, P, P1, P2, P3);
    if (want_ctr || want_tan) {
        if ((want_ctr && !params_shared(prim->ctr_spline, ps, seg)) ||
            (want_tan && !params_shared(prim->tan_spline, ps, seg))) {
            err_crash("eval_filsrp", "invalid splines");
            return K_INVALID_INPUT;
        }
        spline_on_segment(prim->ctr_spline, seg, delta, scale, h, d1, d2, d3, Cn, Cn1, Cn2, Cn3);
        spline_on_segment(prim->tan_spline, seg, delta, scale, h, d1, d2, d3, T, T1, T2, T3);
    }
    if (status == SRF_DER3_NO_VVV) {
        fillet_zero3(P3);
        fillet_zero3(Cn3);
        fillet_zero3(T3);
    }
    return status;
}

int eval_filsrf(const prim_fillet_srf* prim, double v, double* P, double* Cn, double* T, double* P1,
                double* Cn1, double* T1, double* P2, double* Cn2, double* T2) {
    return eval_filsrp(prim, v, P, Cn, T, P1, Cn1, T1, P2, Cn2, T2, nullptr, nullptr, nullptr);
}

int eval_fillet_srf(const geom_record* srf, const double uv[2], double* point, double* der1,
                    double* der2, double* der3, double* normal, double step) {
    return fillet_low(srf, uv, point, der1, der2, der3, normal, step);
}

int eval_fillet_srf_step(const geom_record* srf, const double uv[2], double* point, double* der1,
                         double* der2, double* normal, double step) {
    return fillet_low(srf, uv, point, der1, der2, nullptr, normal, step);
}

double fillet_v_to_spline_fraction(const prim_fillet_srf* prim, double v) {
    if (!prim || !prim->pnt_spline ||
        (prim->pnt_spline->type & SEC_TYPE_CODE_MASK) != SEC_ENT_SPLINE) {
        dbg_err_crash("fillet_v_to_spline_fraction", "NULL pointer");
        return 0.0;
    }
    const sec_spline* s = as_spline(prim->pnt_spline);
    const int32_t n = xar_count(&s->params);
    if (n < 2)
        return 0.0;
    const double first = s->params[0], last = s->params[n - 1];
    if (last == first)
        return 0.0;
    const double w = prim->par_v_0 + (prim->par_v_1 - prim->par_v_0) * v;
    return (w - first) / (last - first);
}
