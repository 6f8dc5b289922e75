// Newton solvers on pairs of section entities.
#include "ent_cast.h"
#include <sectools/ent_eval.h>
#include <sectools/ent_pair_newton.h>
#include <sectools/ent_unit_params.h>

#include <kernel/status.h>
#include <qb/newton.h>
#include <qb/vec.h>
#include <store/part_accuracy.h>

#include <cmath>

using sectools_detail::code_of;

namespace {

// Windows of a line (wide enough for crossings far outside the segment) and of other entities,
// both centred on 0.5.
constexpr double kEpnLineLow = -49999999.5, kEpnLineHigh = 50000000.5;
constexpr double kEpnCurveLow = -4.5, kEpnCurveHigh = 5.5;
// Step limit of the pair solves and of the coordinate extreme.
constexpr int kEpnPairIter = 10;
// Step limit of the transversal solve in space.
constexpr int kEpnSpaceIter = 25;
// A converged step.
constexpr double kEpnStepTol = 1e-9;
// Points closer than this times the summed speeds touch.
constexpr double kEpnTouchFactor = 1e-5;
// Tangents whose cross product is shorter than this are parallel for the space solve.
constexpr double kEpnMinCross = 0.0014;
// The space solve converges when its squared residual is below this.
constexpr double kEpnSpaceResidual2 = 1e-18;
// The coordinate extreme converges when the derivative is below this.
constexpr double kEpnExtremeTol = 1e-9;

bool epn_is_line(const sec_entity* ent) {
    const int32_t c = code_of(ent);
    return c == SEC_ENT_LINE || c == SEC_ENT_CENTER_LINE;
}

double epn_dot2(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1];
}

// Point and two derivatives of both entities of the pair at x; the evaluation status.
struct epn_jet {
    double p[3], a1[3], a2[3];
    double q[3], b1[3], b2[3];
};

int epn_eval(const ent_pair_newton* pair, const double* x, epn_jet* j) {
    int st = eval_section_entity(pair->ent_a, x[0], j->p, j->a1, j->a2);
    if (st != K_OK)
        return st;
    return eval_section_entity(pair->ent_b, x[1], j->q, j->b1, j->b2);
}

// Context of the transversal solve in space.
struct epn_space_ctx {
    const sec_entity* a;
    const sec_entity* b;
    double e1[3], e2[3];
    double res2; // squared residual of the last evaluation
};

int epn_space_fcn(const double* x, double* f, double* jac, int mode, void* data) {
    auto* c = static_cast<epn_space_ctx*>(data);
    if (mode != 0)
        return c->res2 < kEpnSpaceResidual2 ? 1 : 0;
    double p[3], a1[3], q[3], b1[3], d[3];
    int st = eval_section_entity(c->a, x[0], p, a1, nullptr);
    if (st == K_OK)
        st = eval_section_entity(c->b, x[1], q, b1, nullptr);
    if (st != K_OK)
        return st;
    vsub3(p, q, d);
    f[0] = dot(d, c->e1);
    f[1] = dot(d, c->e2);
    jac[0] = dot(a1, c->e1);
    jac[1] = -dot(b1, c->e1);
    jac[2] = dot(a1, c->e2);
    jac[3] = -dot(b1, c->e2);
    c->res2 = f[0] * f[0] + f[1] * f[1];
    return 0;
}

// Context of the coordinate extreme.
struct epn_extreme_ctx {
    const sec_entity* ent;
    int32_t k;
    double res; // |first derivative| at the last evaluation
};

int epn_extreme_fcn(const double* x, double* f, double* jac, int mode, void* data) {
    auto* c = static_cast<epn_extreme_ctx*>(data);
    if (mode != 0)
        return c->res < kEpnExtremeTol ? 1 : 0;
    double d1[3], d2[3];
    const int st = eval_section_entity(c->ent, x[0], nullptr, d1, d2);
    if (st != K_OK)
        return st;
    f[0] = d1[c->k];
    jac[0] = d2[c->k];
    c->res = std::fabs(f[0]);
    return 0;
}

// Run and rise of a straight entity in XY, and its two ends.
struct epn_line_xy {
    double x0, y0, x1, y1, dx, dy;
};

epn_line_xy epn_line_of(const sec_entity* ent) {
    const auto* l = sectools_detail::as<sec_line>(ent);
    epn_line_xy r{l->end1[0], l->end1[1], l->end2[0], l->end2[1], 0.0, 0.0};
    r.dx = r.x1 - r.x0;
    r.dy = r.y1 - r.y0;
    return r;
}

} // namespace

extern "C" {

int newton_ent_pair(ent_pair_newton* pair, double* u, double* v, ent_pair_fcn fcn,
                    const double* windows) {
    if (!pair || !u || !v || !fcn || !pair->ent_a || !pair->ent_b)
        return K_INVALID_INPUT;
    const sec_entity* ents[2] = {pair->ent_a, pair->ent_b};
    double x[2] = {*u, *v};
    for (int i = 0; i < 2; ++i) {
        if (epn_is_line(ents[i])) {
            pair->win[i][0] = kEpnLineLow;
            pair->win[i][1] = kEpnLineHigh;
        } else if (windows) {
            pair->win[i][0] = windows[2 * i];
            pair->win[i][1] = windows[2 * i + 1];
        } else {
            pair->win[i][0] = kEpnCurveLow;
            pair->win[i][1] = kEpnCurveHigh;
        }
        // Written so that a value that is not a number lies outside too.
        if (!(x[i] >= pair->win[i][0] && x[i] <= pair->win[i][1]))
            return ENT_PAIR_OUT_OF_WINDOW;
    }
    pair->iter = 0;
    const int st = Newton_n(2, fcn, pair, kEpnPairIter, x);
    if (st == 0) {
        normalize_ent_param(ents[0], &x[0]);
        normalize_ent_param(ents[1], &x[1]);
    }
    *u = x[0];
    *v = x[1];
    return st;
}

int ent_pair_step_check(ent_pair_newton* pair, const double* x, double* step) {
    if (!pair || !x || !step)
        return 0;
    ++pair->iter;
    if (pair->iter == 1) {
        step[0] /= 3.0;
        step[1] /= 3.0;
    } else if (pair->iter == 2) {
        step[0] /= 2.0;
        step[1] /= 2.0;
    }
    bool accepted = true;
    for (int k = 0; k < 2; ++k) {
        if (x[k] - step[k] < pair->win[k][0]) {
            step[k] = x[k] - pair->win[k][0];
            accepted = false;
        }
        if (x[k] - step[k] > pair->win[k][1]) {
            step[k] = x[k] - pair->win[k][1];
            accepted = false;
        }
        if (!(std::fabs(step[k]) <= kEpnStepTol))
            accepted = false;
    }
    return accepted ? 1 : 0;
}

int ent_pair_tangency_fcn(const double* x, double* f, double* jac, int mode, void* data) {
    auto* pair = static_cast<ent_pair_newton*>(data);
    if (mode != 0)
        return ent_pair_step_check(pair, x, f);
    epn_jet j;
    const int st = epn_eval(pair, x, &j);
    if (st != K_OK)
        return st;
    const double d[2] = {j.p[0] - j.q[0], j.p[1] - j.q[1]};
    f[0] = j.a1[0] * j.b1[1] - j.b1[0] * j.a1[1];
    f[1] = epn_dot2(d, j.a1);
    jac[0] = j.a2[0] * j.b1[1] - j.b1[0] * j.a2[1];
    jac[1] = j.a1[0] * j.b2[1] - j.b2[0] * j.a1[1];
    jac[2] = epn_dot2(d, j.a2) + epn_dot2(j.a1, j.a1);
    jac[3] = -epn_dot2(j.a1, j.b1);
    return 0;
}

int ent_pair_closest_fcn(const double* x, double* f, double* jac, int mode, void* data) {
    auto* pair = static_cast<ent_pair_newton*>(data);
    if (mode != 0)
        return ent_pair_step_check(pair, x, f);
    epn_jet j;
    const int st = epn_eval(pair, x, &j);
    if (st != K_OK)
        return st;
    double d[3];
    vsub3(j.p, j.q, d);
    f[0] = dot(d, j.a1);
    f[1] = dot(d, j.b1);
    jac[0] = dot(j.a1, j.a1) + dot(d, j.a2);
    jac[1] = -dot(j.b1, j.a1);
    jac[2] = dot(j.a1, j.b1);
    jac[3] = -dot(j.b1, j.b1) + dot(d, j.b2);
    return 0;
}

int ent_pair_xy_x_fcn(const double* x, double* f, double* jac, int mode, void* data) {
    auto* pair = static_cast<ent_pair_newton*>(data);
    if (mode != 0) {
        if (ent_pair_step_check(pair, x, f) != 1)
            return 0;
        // Where the tangents are parallel the step is a least-squares one: it can die out while
        // the points stay apart (two parallel lines). That is no crossing; the solve goes on to
        // its limit, and ent_pair_xy_x then asks whether the entities touch.
        double p[3], a1[3], q[3], b1[3];
        if (eval_section_entity(pair->ent_a, x[0], p, a1, nullptr) != K_OK ||
            eval_section_entity(pair->ent_b, x[1], q, b1, nullptr) != K_OK)
            return 0;
        const double reach = (vector_length(a1) + vector_length(b1)) * kEpnTouchFactor;
        return std::hypot(p[0] - q[0], p[1] - q[1]) <= reach ? 1 : 0;
    }
    epn_jet j;
    const int st = epn_eval(pair, x, &j);
    if (st != K_OK)
        return st;
    f[0] = j.p[0] - j.q[0];
    f[1] = j.p[1] - j.q[1];
    jac[0] = j.a1[0];
    jac[1] = -j.b1[0];
    jac[2] = j.a1[1];
    jac[3] = -j.b1[1];
    return 0;
}

int ent_pair_tangency(ent_pair_newton* pair, double* u, double* v) {
    return newton_ent_pair(pair, u, v, &ent_pair_tangency_fcn, nullptr);
}

int ent_pair_tangency_win(ent_pair_newton* pair, double* u, double* v, const double* windows) {
    return newton_ent_pair(pair, u, v, &ent_pair_tangency_fcn, windows);
}

int ent_pair_closest(ent_pair_newton* pair, double* u, double* v) {
    return newton_ent_pair(pair, u, v, &ent_pair_closest_fcn, nullptr);
}

int ent_pair_xy_x(ent_pair_newton* pair, double* u, double* v) {
    return ent_pair_xy_x_win(pair, u, v, nullptr);
}

int ent_pair_xy_x_win(ent_pair_newton* pair, double* u, double* v, const double* windows) {
    const int a = newton_ent_pair(pair, u, v, &ent_pair_xy_x_fcn, windows);
    if (a != QB_SOLVE_LIMIT && a != QB_SOLVE_GAVE_UP)
        return a;
    const int b = newton_ent_pair(pair, u, v, &ent_pair_tangency_fcn, windows);
    if (b != 0 && b != QB_SOLVE_LIMIT && b != QB_SOLVE_GAVE_UP)
        return a;
    double p[3], a1[3], q[3], b1[3];
    if (eval_section_entity(pair->ent_a, *u, p, a1, nullptr) != K_OK ||
        eval_section_entity(pair->ent_b, *v, q, b1, nullptr) != K_OK)
        return a;
    const double reach = (vector_length(a1) + vector_length(b1)) * kEpnTouchFactor;
    return reach > dist(p, q) ? 0 : a;
}

int ent_x_ent_3d_newton(const sec_entity* ent_a, const sec_entity* ent_b, double* u, double* v) {
    if (!ent_a || !ent_b || !u || !v || !std::isfinite(*u) || !std::isfinite(*v))
        return K_INVALID_INPUT;
    double a1[3], b1[3], n[3];
    int st = eval_section_entity(ent_a, *u, nullptr, a1, nullptr);
    if (st == K_OK)
        st = eval_section_entity(ent_b, *v, nullptr, b1, nullptr);
    if (st != K_OK)
        return st;
    cross(a1, b1, n);
    const double len = vector_length(n);
    if (!(len >= kEpnMinCross))
        return ENT_PAIR_PARALLEL;
    scvec(1.0 / len, n, n);
    epn_space_ctx ctx{ent_a, ent_b, {0, 0, 0}, {0, 0, 0}, 0.0};
    normal_vector(n, ctx.e1);
    normalize_vector(ctx.e1, ctx.e1);
    cross(n, ctx.e1, ctx.e2);
    double x[2] = {*u, *v};
    st = Newton_n(2, &epn_space_fcn, &ctx, kEpnSpaceIter, x);
    if (st != 0)
        return st;
    double p[3], q[3];
    st = eval_section_entity(ent_a, x[0], p, nullptr, nullptr);
    if (st == K_OK)
        st = eval_section_entity(ent_b, x[1], q, nullptr, nullptr);
    if (st != K_OK)
        return st;
    const double eps = get_model_eps();
    if (dist_sqr(p, q) > eps * eps)
        return ENT_PAIR_NOT_COMMON;
    *u = x[0];
    *v = x[1];
    return 0;
}

int ent_coord_extreme(const sec_entity* ent, int32_t k, double* t) {
    if (!ent || !t || k < 0 || k > 2 || !std::isfinite(*t))
        return K_INVALID_INPUT;
    epn_extreme_ctx ctx{ent, k, 0.0};
    return Newton_n(1, &epn_extreme_fcn, &ctx, kEpnPairIter, t);
}

int line_x_line_slopes(const sec_entity* line_a, const sec_entity* line_b, double* out, double eps,
                       double cos_limit) {
    if (!line_a || !line_b || !out || !epn_is_line(line_a) || !epn_is_line(line_b))
        return K_INVALID_INPUT;
    out[0] = out[1] = out[2] = 0.0;
    const epn_line_xy a = epn_line_of(line_a), b = epn_line_of(line_b);
    const bool vert_a = a.dx == 0.0, vert_b = b.dx == 0.0;
    const double ma = vert_a ? 0.0 : a.dy / a.dx, mb = vert_b ? 0.0 : b.dy / b.dx;
    const double ka = a.y1 - ma * a.x1, kb = b.y1 - mb * b.x1;
    if (!vert_a && !vert_b && std::fabs(ma - mb) < eps)
        return ENT_PAIR_PARALLEL_LINES;
    if ((std::fabs(a.dx) < eps && std::fabs(b.dx) < eps) || (vert_a && vert_b))
        return ENT_PAIR_PARALLEL_LINES;
    const double la2 = a.dx * a.dx + a.dy * a.dy, lb2 = b.dx * b.dx + b.dy * b.dy;
    if (la2 < eps * eps || lb2 < eps * eps)
        return ENT_PAIR_PARALLEL_LINES;
    if (vert_a) {
        out[0] = a.x0;
        out[1] = mb * out[0] + kb;
    } else if (vert_b) {
        out[0] = b.x0;
        out[1] = ma * out[0] + ka;
    } else {
        const double dm = ma - mb;
        out[0] = (kb - ka) / dm;
        out[1] = ma * kb / dm - mb * ka / dm;
    }
    const double c = (a.dx * b.dx + a.dy * b.dy) / std::sqrt(la2 * lb2);
    return std::fabs(c) > cos_limit ? ENT_PAIR_PARALLEL_LINES : 0;
}

} // extern "C"
