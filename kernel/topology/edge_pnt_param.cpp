// Point parameters on edges and edge length.
#include <topology/edge_pnt_param.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <store/fix_bits.h>
#include <store/fix_predicates.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/edge_measures.h>
#include <topology/edge_refined_eval.h>
#include <topology/edge_types.h>
#include <topology/param_range.h>
#include <topology/pnt_in_contour.h>

#include <qb/integrate.h>
#include <qb/newton.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <cmath>
#include <initializer_list>

namespace {

// The Newton stops when its step is this fraction of the part size along the edge.
constexpr double NORMAL_PNT_TOL_FRACTION = 1e-9;
// The residual refuses a t this far from the middle of the edge ...
constexpr double NORMAL_PNT_MAX_OFFSET = 10000.0;
// ... and checks the uv for absurd values beyond this offset.
constexpr double NORMAL_PNT_UV_CHECK_OFFSET = 5.0;
// Accuracy asked of the length integration.
constexpr double EDGE_LENGTH_ACCURACY = 1e-7;
// The integrator's give-up that still yields a length when its error estimate is asked for.
constexpr int EDGE_LENGTH_ROUGH = 33;
// Start of the best distance over a contour.
constexpr double CNTR_FAR_AWAY = 999999999.9999999;
// Iterations of edge_newton_param.
constexpr int EDGE_NEWTON_PARAM_ITERATIONS = 10;
// Most edges one contour walk takes (guards a ring that never closes).
constexpr int CNTR_WALK_LIMIT = 1000000;
// The uv refinement's solver status that counts as success.
constexpr int EPUV_REFINE_LIMIT_OK = 10;

bool epp_finite3(const double p[3]) {
    return p != nullptr && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// The context of the normal-point residual.
struct normal_pnt_ctx {
    const edge_record* edge;
    double target[3];
    int extension;
    double scale;
    double tol_base;
};

int normal_point_residual(double x, void* data, int iteration, double* f, double* df,
                          double* xtol) {
    auto* c = static_cast<normal_pnt_ctx*>(data);
    if (iteration < 1)
        c->tol_base = get_part_size() * NORMAL_PNT_TOL_FRACTION;
    const double t = x * c->scale;
    if (!std::isfinite(t) || std::fabs(t - 0.5) > NORMAL_PNT_MAX_OFFSET)
        return EDGE_NORMAL_PNT_REFUSED;
    if (std::fabs(t - 0.5) > NORMAL_PNT_UV_CHECK_OFFSET) {
        double uv[4] = {0, 0, 0, 0};
        eval_uv_edge(c->edge, t, uv, nullptr, nullptr);
        for (int s = 0; s < 2; ++s) {
            const geom_record* srf = c->edge->crv_hdr_geom_ptr[s];
            if (srf != nullptr && trouble_to_evaluate(srf, uv + 2 * s, 0.0) != 0)
                return EDGE_NORMAL_PNT_REFUSED;
        }
    }
    double p[3] = {0, 0, 0}, d[3] = {0, 0, 0}, d2[3] = {0, 0, 0};
    if ((t < 0.0 || t > 1.0) && c->extension == 1) {
        const double end = t < 0.0 ? 0.0 : 1.0;
        eval_xyz_edge(c->edge, end, p, d, nullptr, nullptr);
        for (int k = 0; k < 3; ++k)
            p[k] += (t - end) * d[k];
    } else {
        eval_xyz_edge(c->edge, t, p, d, d2, nullptr);
    }
    const double s = c->scale;
    for (int k = 0; k < 3; ++k) {
        d[k] *= s;
        d2[k] *= s * s;
    }
    const double w[3] = {p[0] - c->target[0], p[1] - c->target[1], p[2] - c->target[2]};
    *f = dot(w, d);
    *df = dot(d, d) + dot(w, d2);
    const double speed = std::sqrt(dot(d, d));
    if (!(speed >= EDGE_ALMOST_ZERO))
        return EDGE_NORMAL_PNT_REFUSED;
    *xtol = c->tol_base / speed;
    return 0;
}

// The 3D point of the edge at t.
void epp_point(const edge_record* edge, double t, double p[3]) {
    p[0] = p[1] = p[2] = 0.0;
    eval_xyz_edge(edge, t, p, nullptr, nullptr, nullptr);
}

int epp_guess_then_newton(const edge_record* edge, const double pnt[3], double* t, int mode,
                          int extension) {
    if (edge == nullptr || pnt == nullptr || t == nullptr) {
        dbg_err_crash("edge_pnt_param", "NULL pointer");
        return K_INVALID_INPUT;
    }
    double guess = 0.0;
    const int status = edge_pnt_param_guess(edge, pnt, &guess, nullptr, mode);
    if (status != 0)
        return status;
    double x = guess;
    const int st = normal_point(pnt, edge, &x, extension);
    if (st == 0)
        *t = x;
    return st;
}

// ---- The refinement of edge_pnt_uv_params: both surface points coincide and lie in the plane
// through the target normal to the cutting direction.

struct epuv_ctx {
    const geom_record* srf[2];
    double target[3];
    double dir[3];
    double eps;
    double residual; // max |F| of the last evaluation
};

int epuv_refine_cb(const double* x, void* data, int /*iteration*/, double* vec, double* jac,
                   qb_newt_info* info, double* /*quad*/, int phase, const double* /*prev*/,
                   int /*argument*/) {
    auto* c = static_cast<epuv_ctx*>(data);
    if (phase == 0)
        return c->residual < c->eps ? 1 : 0;
    double p[2][3], d1[2][6];
    for (int s = 0; s < 2; ++s)
        if (eval_srf(c->srf[s], x + 2 * s, p[s], d1[s], nullptr, nullptr) != 0)
            return K_FAILED;
    // Rows 0 to 2: S0 - S1; row 3: (S0 - Q) . dir.
    for (int k = 0; k < 3; ++k) {
        vec[k] = p[0][k] - p[1][k];
        jac[4 * k + 0] = d1[0][k];
        jac[4 * k + 1] = d1[0][3 + k];
        jac[4 * k + 2] = -d1[1][k];
        jac[4 * k + 3] = -d1[1][3 + k];
    }
    const double w[3] = {p[0][0] - c->target[0], p[0][1] - c->target[1], p[0][2] - c->target[2]};
    vec[3] = dot(w, c->dir);
    jac[12] = dot(d1[0], c->dir);
    jac[13] = dot(d1[0] + 3, c->dir);
    jac[14] = 0.0;
    jac[15] = 0.0;
    if (info != nullptr) {
        info->flag = 0;
        info->row = 0;
        info->unknown = -1;
    }
    double r = 0.0;
    for (int k = 0; k < 4; ++k)
        r = std::fmax(r, std::fabs(vec[k]));
    c->residual = r;
    return r == 0.0 ? 1 : 0;
}

// The residual of edge_newton_param: coordinate k of side s minus the value.
struct enp_ctx {
    const edge_record* edge;
    int side;
    int coord;
    double value;
    double residual;
};

int edge_newton_param_cb(const double* x, double* f, double* jac, int mode, void* data) {
    auto* c = static_cast<enp_ctx*>(data);
    if (mode != 0)
        return std::fabs(c->residual) < EDGE_ALMOST_ZERO ? 1 : 0;
    double uv[2] = {0, 0}, d1[2] = {0, 0};
    eval_uv_edge_side(c->edge, x[0], uv, d1, nullptr, c->side);
    c->residual = uv[c->coord] - c->value;
    f[0] = c->residual;
    jac[0] = d1[c->coord];
    return 0;
}

// Whether the straight segment a -> b meets the box [lo, hi]: on every axis its interval
// overlaps the box's, and it crosses one of the box's faces within that face or starts inside.
bool epp_segment_meets_box(const double a[3], const double b[3], const double lo[3],
                           const double hi[3]) {
    for (int k = 0; k < 3; ++k)
        if (std::fmax(a[k], b[k]) < lo[k] || std::fmin(a[k], b[k]) > hi[k])
            return false;
    bool inside = true;
    for (int k = 0; k < 3; ++k)
        inside = inside && a[k] >= lo[k] && a[k] <= hi[k];
    if (inside)
        return true;
    constexpr double slack = EDGE_ALMOST_ZERO;
    for (int k = 0; k < 3; ++k) {
        const double dk = b[k] - a[k];
        if (dk == 0.0)
            continue;
        for (const double plane : {lo[k], hi[k]}) {
            const double s = (plane - a[k]) / dk;
            if (s < 0.0 || s > 1.0)
                continue;
            bool within = true;
            for (int j = 0; j < 3 && within; ++j) {
                if (j == k)
                    continue;
                const double y = a[j] + s * (b[j] - a[j]);
                within = y >= lo[j] - slack && y <= hi[j] + slack;
            }
            if (within)
                return true;
        }
    }
    return false;
}

} // namespace

extern "C" {

int normal_point(const double pnt[3], const edge_record* edge, double* t, int extension) {
    if (pnt == nullptr || edge == nullptr || t == nullptr) {
        dbg_err_crash("normal_point", "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (!epp_finite3(pnt) || !std::isfinite(*t))
        return K_INVALID_INPUT;
    normal_pnt_ctx ctx{edge, {pnt[0], pnt[1], pnt[2]}, extension, 1.0, 0.0};
    double x0 = *t;
    if (cur_fix_is_on(FIX_NORMAL_PNT_SCALED) != 0) {
        double t0 = *t;
        if (extension == 1)
            t0 = t0 < 0.0 ? 0.0 : (t0 > 1.0 ? 1.0 : t0);
        double d[3] = {0, 0, 0};
        eval_xyz_edge(edge, t0, nullptr, d, nullptr, nullptr);
        const double speed = std::sqrt(dot(d, d));
        if (speed > EDGE_ALMOST_ZERO) {
            ctx.scale = 1.0 / speed;
            x0 = *t * speed;
        }
    }
    double x = x0;
    const int status = bracketed_newton(&normal_point_residual, &ctx, x0, &x, cur_fix2357_level());
    if (status != 0)
        return status;
    *t = x * ctx.scale;
    return 0;
}

int edge_pnt_param(const edge_record* edge, const double pnt[3], double* t) {
    return epp_guess_then_newton(edge, pnt, t, 0, 0);
}

int edge_pnt_param_in_range(const edge_record* edge, const double pnt[3], double* t) {
    return epp_guess_then_newton(edge, pnt, t, 1, 1);
}

int edge_pnt_param_newton(const edge_record* edge, const double pnt[3], double* t) {
    return normal_point(pnt, edge, t, 0);
}

int edge_pnt_param_clamped(const edge_record* edge, const double pnt[3], double* t) {
    return normal_point(pnt, edge, t, 1);
}

int edge_pnt_param_from(const edge_record* edge, const double pnt[3], double* t) {
    if (edge == nullptr || pnt == nullptr || t == nullptr) {
        dbg_err_crash("edge_pnt_param_from", "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (!epp_finite3(pnt) || !std::isfinite(*t))
        return K_INVALID_INPUT;
    double x = *t;
    if (normal_point(pnt, edge, &x, 0) == 0) {
        double pc[3], pn[3];
        epp_point(edge, *t, pc);
        epp_point(edge, x, pn);
        const double eps = get_new_part_eps();
        if (dist_sqr(pnt, pn) <= dist_sqr(pnt, pc) + eps * eps) {
            *t = x;
            return 0;
        }
    }
    // The Newton failed or wandered to a worse foot: start again from the polyline.
    return epp_guess_then_newton(edge, pnt, t, 0, 0);
}

int edge_pnt_param_scan(const double pnt[3], const edge_record* edge, double radius, double* t,
                        double* dist) {
    if (pnt == nullptr || edge == nullptr || t == nullptr || dist == nullptr) {
        dbg_err_crash("edge_pnt_param_scan", "NULL pointer");
        return 0;
    }
    *dist = radius;
    if (!epp_finite3(pnt) || !std::isfinite(radius))
        return 0;
    const double m = radius + get_cur_part_eps();
    const double lo[3] = {pnt[0] - m, pnt[1] - m, pnt[2] - m};
    const double hi[3] = {pnt[0] + m, pnt[1] + m, pnt[2] + m};
    const int side = edge->crv_hdr_geom_ptr[0] != nullptr ? 0 : 1;
    const geom_record* srf = edge->crv_hdr_geom_ptr[side];
    if (srf == nullptr || edge->crv_pnt_arr == nullptr)
        return 0;
    const int n = xar_count(&edge->crv_pnt_arr);
    if (n < 2)
        return 0;
    int found = 0;
    double a[3] = {0, 0, 0};
    eval_srf(srf, &edge->crv_pnt_arr[0][2 * side], a, nullptr, nullptr, nullptr);
    for (int i = 0; i + 1 < n; ++i) {
        double b[3] = {0, 0, 0};
        eval_srf(srf, &edge->crv_pnt_arr[i + 1][2 * side], b, nullptr, nullptr, nullptr);
        if (epp_segment_meets_box(a, b, lo, hi)) {
            double x = static_cast<double>(i) / (n - 1);
            if (normal_point(pnt, edge, &x, 0) == 0) {
                x = x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
                double p[3];
                epp_point(edge, x, p);
                const double h = std::sqrt(dist_sqr(pnt, p));
                if (h < *dist) {
                    *dist = h;
                    *t = x;
                    found = 1;
                }
            }
        }
        for (int k = 0; k < 3; ++k)
            a[k] = b[k];
    }
    return found;
}

int edge_pnt_uv_params(const double pnt[3], const edge_record* edge, int use_start, double start,
                       double* t, double uv[4]) {
    if (pnt == nullptr || edge == nullptr) {
        dbg_err_crash("edge_pnt_uv_params", "NULL pointer");
        return EDGE_PNT_UV_NONE;
    }
    double t0 = start;
    if (!use_start && edge_pnt_param_guess(edge, pnt, &t0, nullptr, 0) != 0)
        return EDGE_PNT_UV_NONE;
    if (normal_point(pnt, edge, &t0, 0) != 0)
        return EDGE_PNT_UV_NONE;
    if (t != nullptr)
        *t = t0;
    if (uv == nullptr)
        return 0;
    double duv[4] = {0, 0, 0, 0};
    eval_uv_edge(edge, t0, uv, duv, nullptr);
    geom_record* const* srfs = edge->crv_hdr_geom_ptr;
    if (srfs[0] == nullptr || srfs[1] == nullptr)
        return 0;
    // The refinement mode: smooth or not refinable edges keep the interpolated uv.
    edge_record* e = const_cast<edge_record*>(edge);
    if (edge_is_smooth_with_refs(e) != 0 || edge->type == NON_REFINABLE_EDGE)
        return 0;
    // The cutting plane runs through the target normal to the edge's mean tangent over both
    // surfaces.
    epuv_ctx ctx{{srfs[0], srfs[1]},
                 {pnt[0], pnt[1], pnt[2]},
                 {0, 0, 0},
                 get_cur_part_eps() / 100.0,
                 HUGE_VAL};
    double dir[3] = {0, 0, 0};
    for (int s = 0; s < 2; ++s) {
        double d1[6] = {0, 0, 0, 0, 0, 0};
        eval_srf(srfs[s], uv + 2 * s, nullptr, d1, nullptr, nullptr);
        double d[3];
        for (int k = 0; k < 3; ++k)
            d[k] = duv[2 * s] * d1[k] + duv[2 * s + 1] * d1[3 + k];
        const double len = std::sqrt(dot(d, d));
        if (len > EDGE_ALMOST_ZERO)
            for (int k = 0; k < 3; ++k)
                dir[k] += d[k] / len;
    }
    const double len = std::sqrt(dot(dir, dir));
    if (!(len > EDGE_ALMOST_ZERO))
        return 0; // no direction to cut across: the interpolated uv stands
    for (int k = 0; k < 3; ++k)
        ctx.dir[k] = dir[k] / len;
    // The pair becomes the numeric intersection's current one, as every refinement onto two
    // surfaces leaves it; a pair it refuses is not refined.
    if (const tal_func set_fn = tal_call(NINT_SRV_SET_FCN_STD); set_fn != tal_call_get_default()) {
        const int set = reinterpret_cast<nint_set_fcn_std_fn>(set_fn)(srfs[0], srfs[1], ctx.eps);
        if (set != 0)
            return set;
    }
    // Where the surfaces meet tangentially (a tangent edge) the system is singular across the
    // edge; the solver's least-squares step keeps the points together there.
    double x[4] = {uv[0], uv[1], uv[2], uv[3]};
    int status = newt_type_quad(4, x, &ctx, &epuv_refine_cb, nullptr, x);
    if (status == EPUV_REFINE_LIMIT_OK)
        status = 0;
    if (status != 0)
        return status;
    for (int k = 0; k < 4; ++k)
        uv[k] = x[k];
    return 0;
}

int find_cntr_normal_point(const contour_record* cntr, const geom_record* srf, const double pnt[3],
                           edge_record** edge_out, double* t, double* dist, double uv[2],
                           double xyz[3]) {
    if (cntr == nullptr || srf == nullptr || pnt == nullptr ||
        cntr->frst_cntr_crv_hdr_ptr == nullptr) {
        dbg_err_crash("find_cntr_normal_point", "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (!epp_finite3(pnt))
        return K_INVALID_INPUT;
    const bool strict = cur_fix_is_on(FIX_CNTR_NORMAL_PNT_ALMOST_ZERO) != 0;
    edge_record* first = cntr->frst_cntr_crv_hdr_ptr;
    edge_record* best_edge = nullptr;
    double best = CNTR_FAR_AWAY, best_t = 0.5;
    bool best_degenerate = false;
    edge_record* e = first;
    for (int steps = 0; e != nullptr && steps < CNTR_WALK_LIMIT; ++steps) {
        double g = 0.5, h = 0.0;
        const int st = edge_pnt_param_guess(e, pnt, &g, &h, 0);
        const bool degenerate = st != 0;
        if (degenerate) {
            g = 0.5;
            double p[3];
            epp_point(e, g, p);
            h = std::sqrt(dist_sqr(pnt, p));
        }
        if (strict ? h < best - EDGE_ALMOST_ZERO : h < best) {
            best = h;
            best_t = g;
            best_edge = e;
            best_degenerate = degenerate;
        }
        const int side = edge_side_index(e, srf);
        if (side < 0)
            break;
        e = e->next_crv_hdr_ptr[side];
        if (e == first)
            break;
    }
    if (best_edge == nullptr)
        return K_INVALID_INPUT;
    if (edge_out != nullptr)
        *edge_out = best_edge;
    if (t == nullptr && dist == nullptr && uv == nullptr && xyz == nullptr)
        return 0;
    int side = edge_side_index(best_edge, srf);
    if (side < 0)
        side = 0;
    if (!best_degenerate) {
        double x = best_t;
        if (normal_point(pnt, best_edge, &x, 0) == 0 && x >= 0.0 && x <= 1.0) {
            if (t != nullptr)
                *t = x;
            if (uv != nullptr || xyz != nullptr || dist != nullptr) {
                double w[2] = {0, 0}, p[3] = {0, 0, 0};
                eval_uv_edge_side(best_edge, x, w, nullptr, nullptr, side);
                eval_srf(srf, w, p, nullptr, nullptr, nullptr);
                if (uv != nullptr) {
                    uv[0] = w[0];
                    uv[1] = w[1];
                }
                if (xyz != nullptr)
                    for (int k = 0; k < 3; ++k)
                        xyz[k] = p[k];
                if (dist != nullptr)
                    *dist = std::sqrt(dist_sqr(pnt, p));
            }
            return 0;
        }
    }
    if (t != nullptr)
        *t = best_t;
    if (dist != nullptr)
        *dist = best;
    if (xyz != nullptr)
        epp_point(best_edge, best_t, xyz);
    if (uv != nullptr)
        eval_uv_edge_side(best_edge, best_t, uv, nullptr, nullptr, side);
    return CNTR_NORMAL_PNT_GUESS_ONLY;
}

int edge_newton_param(const edge_record* edge, int side, int coord, double value, double* t) {
    if (edge == nullptr || t == nullptr || (side != 0 && side != 1) || (coord != 0 && coord != 1)) {
        dbg_err_crash("edge_newton_param", "invalid input");
        return K_INVALID_INPUT;
    }
    if (!std::isfinite(value) || !std::isfinite(*t))
        return K_INVALID_INPUT;
    enp_ctx ctx{edge, side, coord, value, HUGE_VAL};
    return Newton_n(1, &edge_newton_param_cb, &ctx, EDGE_NEWTON_PARAM_ITERATIONS, t);
}

double edge_length_low(const edge_record* edge, double a, double b, double* err) {
    if (edge == nullptr) {
        dbg_err_crash("edge_length_low", "NULL pointer");
        return 0.0;
    }
    if (!std::isfinite(a) || !std::isfinite(b) || edge->crv_pnt_arr == nullptr ||
        xar_count(&edge->crv_pnt_arr) < 2)
        return 0.0;
    int side = -1;
    const tal_func iso = tal_call(EDGE_SRV_IS_ISO_ON_SRF);
    if (iso != tal_call_get_default()) {
        const double eps = get_new_part_eps();
        for (int s = 0; s < 2 && side < 0; ++s) {
            const geom_record* srf = edge->crv_hdr_geom_ptr[s];
            if (srf != nullptr && reinterpret_cast<edge_is_iso_on_srf_fn>(iso)(
                                      edge, srf, eps, nullptr, nullptr, nullptr, nullptr) != 0)
                side = s;
        }
    }
    if (side < 0)
        side = edge_eval_side(edge);
    if (edge->crv_hdr_geom_ptr[side] == nullptr)
        return 0.0;
    edge_speed_ctx ctx{edge, side};
    const double tol = EDGE_LENGTH_ACCURACY;
    double length = 0.0;
    const int status = many_int(a, b, 1, &tol, &edge_speed_cb, &ctx, &length, err, 0);
    if (status == 0 || (status == EDGE_LENGTH_ROUGH && err != nullptr))
        return length;
    return 0.0;
}

double edge_length(const edge_record* edge) {
    return edge_length_low(edge, 0.0, 1.0, nullptr);
}

double edge_length_between(const edge_record* edge, double a, double b) {
    return edge_length_low(edge, a, b, nullptr);
}

int edge_is_short(int quick, const edge_record* edge, double len, double* value) {
    if (edge == nullptr) {
        dbg_err_crash("edge_is_short", "NULL pointer");
        return 0;
    }
    double v = edge_mid_deriv_length(edge);
    int is_short = 0;
    if (v < len) {
        if (quick) {
            is_short = 1;
        } else {
            v = edge_length(edge);
            is_short = v < len ? 1 : 0;
        }
    }
    if (value != nullptr)
        *value = v;
    return is_short;
}

} // extern "C"
