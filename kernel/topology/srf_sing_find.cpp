// Singular lines of surfaces, found per surface type. Degeneracy is judged against a hundredth
// of the model tolerance; the width of a line is the caller's 3D tolerance divided by the
// surface's speed across the line (or a second-order estimate where that speed vanishes too).
#include <topology/srf_sing_find.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/newton.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_direction.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/iso_line_deriv.h>
#include <topology/srf_periodic.h>
#include <topology/uv_box_margins.h>

#include <cmath>
#include <initializer_list>
#include <string.h>

namespace {

constexpr double SSF_EPS = 1e-9;
// Compatibility fixes read by the search.
constexpr int32_t FIX_SSF_FILLET_PARAM = 610;     // fillet params in the surface's v
constexpr int32_t FIX_SSF_REV_BOUNDS = 1517;      // revolved profile ends at the uv box
constexpr int32_t FIX_SSF_REV_RETRY = 1563;       // ... retried at the profile's natural end
constexpr int32_t FIX_SSF_REV_SPLINE_SPAN = 3081; // spline profile widths without the span
constexpr int32_t FIX_SSF_SPL_ALONG = 3360;       // spline rows must also have no speed along
constexpr int32_t FIX_SSF_REV_ELLIPSE = 3564;     // elliptic profiles cut with the axis
constexpr int32_t FIX_SSF_CONST_TANGENT = 3333;   // no search along a line whose tangent stays

// The lines found so far.
struct ssf_list {
    double* params;
    int32_t* dirs;
    double* tols;
    int n;
    void add(int32_t dir, double param, double tol) {
        if (n >= SRF_SING_FIND_MAX)
            return;
        params[n] = param;
        dirs[n] = dir;
        tols[n] = tol;
        ++n;
    }
};

// Point, first and second derivatives; false when the surface cannot be evaluated there.
bool ssf_eval(const geom_record* srf, double u, double v, double* p, double* d1, double* d2) {
    const double uv[2] = {u, v};
    return eval_srf(srf, uv, p, d1, d2, nullptr) == K_OK;
}

// ---- Hermite spline surfaces ------------------------------------------------------------------

struct ssf_grid {
    const double (*pts)[3];
    const double* us;
    const double* vs;
    int nu, nv;
    bool cyl; // points hold (radius, angle, height)
    const double* at(int i, int j) const { return pts[i * nv + j]; }
};

// Whether two grid points coincide within m: in space, or for a cylindrical grid by the
// distance measured on the mean radius, or both on the axis.
bool ssf_grid_close(const ssf_grid& g, const double* a, const double* b, double m) {
    if (!g.cyl)
        return dist(a, b) <= m;
    const double dr = a[0] - b[0], da = a[1] - b[1], dh = a[2] - b[2];
    const double mean_r = 0.5 * (a[0] + b[0]);
    const double d = std::sqrt(dr * dr + dh * dh + (da * mean_r) * (da * mean_r));
    return d <= m || (std::fabs(a[0]) <= m && std::fabs(b[0]) <= m);
}

bool ssf_row_degenerate(const ssf_grid& g, int j, double m) {
    if (g.cyl)
        return g.nu < 2 || ssf_grid_close(g, g.at(0, j), g.at(1, j), m);
    if (g.nu < 2)
        return true;
    if (g.nu == 2)
        return ssf_grid_close(g, g.at(0, j), g.at(1, j), m);
    return ssf_grid_close(g, g.at(0, j), g.at(1, j), m) &&
           ssf_grid_close(g, g.at(0, j), g.at(g.nu - 2, j), m);
}

bool ssf_col_degenerate(const ssf_grid& g, int i, double m) {
    if (g.nv < 2)
        return true;
    if (g.cyl)
        return ssf_grid_close(g, g.at(i, 0), g.at(i, 1), m);
    return ssf_grid_close(g, g.at(i, 0), g.at(i, 1), m) &&
           ssf_grid_close(g, g.at(i, 0), g.at(i, g.nv - 1), m);
}

// The width of a degenerate boundary line of a spline surface; k is the coordinate the line
// fixes (1 for v = p, 0 for u = p), lo and hi the range of the other coordinate. Answers false
// when the line is to be dropped (it still moves along itself).
bool ssf_spline_line_tol(const geom_record* srf, int k, double p, double lo, double hi, double e,
                         double m, int mode, double* tol) {
    const int a = 1 - k; // the coordinate along the line
    auto at = [&](double t, double* d1, double* d2) {
        double uv[2];
        uv[k] = p;
        uv[a] = t;
        return ssf_eval(srf, uv[0], uv[1], nullptr, d1, d2);
    };
    const double mid = 0.5 * (lo + hi);
    double d1[6] = {}, d2[9] = {};
    if (!at(mid, d1, d2))
        return false;
    const double* across1 = k == 1 ? d1 + 3 : d1;
    const double* across2 = k == 1 ? d2 + 6 : d2;
    if (cur_fix_is_on(FIX_SSF_SPL_ALONG)) {
        const double range = hi - lo;
        const double lim = range > 0.0 ? (m / range) * (m / range) : 0.0;
        double e1[6] = {}, f1[6] = {};
        const double* along_mid = a == 0 ? d1 : d1 + 3;
        if (!at(lo, e1, nullptr) || !at(hi, f1, nullptr))
            return false;
        const double* along_lo = a == 0 ? e1 : e1 + 3;
        const double* along_hi = a == 0 ? f1 : f1 + 3;
        for (const double* s : {along_mid, along_lo, along_hi}) {
            const double l = vector_length(s);
            if (l * l > lim)
                return false;
        }
    }
    double D = vector_length(across1);
    double Z = 0.0;
    if (D < SSF_EPS)
        Z = vector_length(across2);
    if (mode == 1) {
        double s1[6] = {}, s2[9] = {}, t1[6] = {};
        if (at(lo, s1, s2) && at(hi, t1, nullptr)) {
            const double* first1 = k == 1 ? s1 + 3 : s1;
            const double* first2 = k == 1 ? s2 + 6 : s2;
            const double* last1 = k == 1 ? t1 + 3 : t1;
            D = std::fmax(D, vector_length(first1));
            if (D < SSF_EPS)
                Z = std::fmax(Z, vector_length(first2));
            D = std::fmax(D, vector_length(last1));
            if (D < SSF_EPS)
                Z = std::fmax(Z, vector_length(first2));
        }
    }
    if (D > SSF_EPS)
        *tol = e / D;
    else if (Z > SSF_EPS)
        *tol = std::sqrt(2.0 * e / Z);
    else {
        *tol = 1.0;
        if (get_run_mode() != 0)
            iqel_printf(k == 1 ? "calc_all_sing_eps_splsrf: unexpected degeneracy - 1\n"
                               : "calc_all_sing_eps_splsrf: unexpected degeneracy - 2\n");
    }
    return true;
}

void ssf_spline_lines(const geom_record* srf, double e, double m, int mode, ssf_list& out) {
    const srf_prim* p = srf->srf_prim_ptr;
    ssf_grid g{};
    switch (srf->geom_type) {
    case SPLSRF:
        g = {p->splsrf.i_points, p->splsrf.u_params, p->splsrf.v_params, 0, 0, false};
        break;
    case SPLSRF2DER:
        g = {p->splsrf2der.i_points, p->splsrf2der.u_params, p->splsrf2der.v_params, 0, 0, false};
        break;
    default: // CYL_SPLSRF
        g = {p->cyl_splsrf.splsrf.i_points,
             p->cyl_splsrf.splsrf.u_params,
             p->cyl_splsrf.splsrf.v_params,
             0,
             0,
             true};
        break;
    }
    if (g.pts == nullptr || g.us == nullptr || g.vs == nullptr)
        return;
    g.nu = xar_count(&g.us);
    g.nv = xar_count(&g.vs);
    if (g.nu < 1 || g.nv < 1 || xar_count(&g.pts) < g.nu * g.nv)
        return;
    const double u0 = g.us[0], u1 = g.us[g.nu - 1], v0 = g.vs[0], v1 = g.vs[g.nv - 1];
    double tol = 0.0;
    for (int j : {0, g.nv - 1}) {
        if (!ssf_row_degenerate(g, j, m))
            continue;
        if (ssf_spline_line_tol(srf, 1, g.vs[j], u0, u1, e, m, mode, &tol))
            out.add(0, g.vs[j], tol);
        if (g.nv == 1)
            break;
    }
    for (int i : {0, g.nu - 1}) {
        if (!ssf_col_degenerate(g, i, m))
            continue;
        if (ssf_spline_line_tol(srf, 0, g.us[i], v0, v1, e, m, mode, &tol))
            out.add(1, g.us[i], tol);
        if (g.nu == 1)
            break;
    }
}

// ---- B-spline surfaces ------------------------------------------------------------------------

void ssf_bspline_lines(const geom_record* srf, double e, double m, ssf_list& out) {
    const prim_b_splsrf& b = srf->srf_prim_ptr->b_splsrf;
    const double* us = b.u_params;
    const double* vs = b.v_params;
    if (us == nullptr || vs == nullptr)
        return;
    const int nu = xar_count(&us), nv = xar_count(&vs);
    if (nu < 2 || nv < 2)
        return;
    const double U[2] = {us[0], us[nu - 1]}, V[2] = {vs[0], vs[nv - 1]};
    double P[2][2][3], D[2][2][6];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            if (!ssf_eval(srf, U[i], V[j], P[i][j], D[i][j], nullptr))
                return;
    auto boundary = [&](int32_t dir, const double* c0, const double* c1, double mu, double mv,
                        const double* speed, double param) {
        if (dist(c0, c1) > m)
            return;
        double mid[3];
        if (!ssf_eval(srf, mu, mv, mid, nullptr, nullptr))
            return;
        if (dist(c0, mid) > m || dist(c1, mid) > m)
            return;
        out.add(dir, param, 1.0 / std::fmax(SSF_EPS, vector_length(speed) / e));
    };
    const double vm = 0.5 * (V[0] + V[1]), um = 0.5 * (U[0] + U[1]);
    for (int i = 0; i < 2; ++i)
        boundary(1, P[i][0], P[i][1], U[i], vm, D[i][0], U[i]);
    for (int j = 0; j < 2; ++j)
        boundary(0, P[0][j], P[1][j], um, V[j], D[0][j] + 3, V[j]);
}

// ---- Fillets ------------------------------------------------------------------------------------

void ssf_fillet_lines(const geom_record* srf, const double* box, double e, double m,
                      ssf_list& out) {
    const prim_fillet_srf& f = srf->srf_prim_ptr->fillet_srf;
    const sec_entity* ps = f.pnt_spline;
    const sec_entity* cs = f.ctr_spline;
    if (ps != nullptr && cs != nullptr && (ps->type & SEC_TYPE_CODE_MASK) == SEC_ENT_SPLINE &&
        (cs->type & SEC_TYPE_CODE_MASK) == SEC_ENT_SPLINE) {
        const sec_spline* sp = reinterpret_cast<const sec_spline*>(ps);
        const sec_spline* sc = reinterpret_cast<const sec_spline*>(cs);
        const int n = xar_count(&sp->i_pnts);
        if (n >= 1 && xar_count(&sp->params) >= n && xar_count(&sp->tangts) >= n &&
            xar_count(&sc->i_pnts) >= n) {
            const bool fix610 = cur_fix_is_on(FIX_SSF_FILLET_PARAM) != 0;
            for (int idx : {0, n - 1}) {
                const double d = dist(sp->i_pnts[idx], sc->i_pnts[idx]);
                if (!(d * d < m * m))
                    continue;
                double param = sp->params[idx];
                const double speed = vector_length(sp->tangts[idx]);
                double tol = speed > SSF_EPS ? e / speed : 1.0;
                if (fix610 && (std::fabs(param) > SSF_EPS || std::fabs(f.par_v_0) > SSF_EPS)) {
                    const double dp = f.par_v_1 - f.par_v_0;
                    if (std::fabs(dp) < SSF_EPS) {
                        param = 0.0;
                        tol = 1.0;
                    } else {
                        const double q =
                            std::fabs(f.par_v_0) >= SSF_EPS ? param - f.par_v_0 : param;
                        const bool unit = dp > 0.999999999 && dp < 1.000000001;
                        param = unit ? q : q / dp;
                        if (!unit)
                            tol /= dp;
                    }
                }
                out.add(0, param, tol);
                if (n == 1)
                    break;
            }
        }
    }
    if (box == nullptr)
        return;
    const double vext = box[3] - box[1];
    for (double u : {box[0], box[2]}) {
        double d1[6];
        if (!ssf_eval(srf, u, 0.5 * (box[1] + box[3]), nullptr, d1, nullptr))
            continue;
        const double sv = vector_length(d1 + 3);
        if (sv * sv * vext * vext <= m * m) {
            const double su = vector_length(d1);
            out.add(1, u, su > SSF_EPS ? e / su : 1.0);
        }
    }
}

// ---- Ruled surfaces -----------------------------------------------------------------------------

void ssf_ruled_lines(const geom_record* srf, double e, double m, ssf_list& out) {
    const prim_ruled_srf& r = srf->srf_prim_ptr->ruled_srf;
    const sec_entity* curves[2] = {r.curve_1, r.curve_2};
    for (int c = 0; c < 2; ++c) {
        if (curves[c] == nullptr)
            continue;
        double pnt[3], der[3];
        if (eval_section_entity_limit(curves[c], 0.0, 1, pnt, der, nullptr) != K_OK)
            continue;
        if (!(vector_length(der) < m))
            continue;
        double d1[6];
        if (!ssf_eval(srf, 0.0, c, nullptr, d1, nullptr))
            continue;
        double sv = vector_length(d1 + 3);
        if (sv < SSF_EPS)
            sv = 1.0;
        out.add(0, c, e / sv);
    }
    for (int u = 0; u < 2; ++u) {
        double a[3], b[3];
        if (!ssf_eval(srf, u, 0.0, a, nullptr, nullptr) ||
            !ssf_eval(srf, u, 1.0, b, nullptr, nullptr) || dist(a, b) > m)
            continue;
        double L = 0.0;
        for (double v : {0.0, 0.5, 1.0}) {
            double d1[6];
            if (ssf_eval(srf, u, v, nullptr, d1, nullptr))
                L = std::fmax(L, vector_length(d1));
        }
        if (L < SSF_EPS)
            L = 1.0;
        out.add(1, u, e / L);
    }
}

// ---- Surfaces of revolution ---------------------------------------------------------------------

// An elliptic profile whose plane holds the axis meets it where the ellipse crosses it, not only
// at its ends: the crossings come from the ellipse's own frame. False when the profile is no such
// ellipse (its ends are then read like any profile's).
bool ssf_rev_ellipse_lines(const sec_entity* c, double e, double m, ssf_list& out) {
    const int32_t code = c->type & SEC_TYPE_CODE_MASK;
    if (code != SEC_ENT_ELLIPSE && code != SEC_ENT_FULL_ELLIPSE)
        return false;
    const sec_conic* el = reinterpret_cast<const sec_conic*>(c);
    double x[3], y[3], n[3], o[3];
    get_vectors(el->local_sys, x, y, n, o);
    if (!(n[2] < SSF_EPS) || !(o[0] * n[0] + o[1] * n[1] + o[2] * n[2] < SSF_EPS))
        return false;
    const double c1 = el->c1, c2 = el->c2;
    if (!(std::fabs(c1) > SSF_EPS) || !(std::fabs(c2) > SSF_EPS))
        return true;
    // The axis (0, 0, s) in the ellipse's frame: a + s b.
    const double a[2] = {-(o[0] * x[0] + o[1] * x[1] + o[2] * x[2]),
                         -(o[0] * y[0] + o[1] * y[1] + o[2] * y[2])};
    const double b[2] = {x[2], y[2]};
    // (a + s b) scaled by the semi-axes lies on the unit circle.
    const double p[2] = {a[0] / c1, a[1] / c2}, q[2] = {b[0] / c1, b[1] / c2};
    const double A = q[0] * q[0] + q[1] * q[1];
    if (!(A > SSF_EPS * SSF_EPS))
        return true;
    const double B = 2.0 * (p[0] * q[0] + p[1] * q[1]);
    const double C = p[0] * p[0] + p[1] * p[1] - 1.0;
    double disc = B * B - 4.0 * A * C;
    double roots[2];
    int nroots = 0;
    const double s0 = -B / (2.0 * A);
    if (disc < 0.0) {
        // The axis passes the ellipse: a touch within the tolerance still counts.
        const double px = a[0] + s0 * b[0], py = a[1] + s0 * b[1];
        const double ang = std::atan2(py / c2, px / c1);
        const double ex = c1 * std::cos(ang) - px, ey = c2 * std::sin(ang) - py;
        if (std::sqrt(ex * ex + ey * ey) > m)
            return true;
        disc = 0.0;
    }
    const double h = std::sqrt(disc) / (2.0 * A);
    roots[nroots++] = s0 - h;
    if (h * std::sqrt(b[0] * b[0] + b[1] * b[1]) > m)
        roots[nroots++] = s0 + h;
    for (int i = 0; i < nroots; ++i) {
        const double px = a[0] + roots[i] * b[0], py = a[1] + roots[i] * b[1];
        double ang = std::atan2(py / c2, px / c1);
        const double span = el->t1 - el->t0;
        if (!(std::fabs(span) > SSF_EPS))
            continue;
        adjust_angle(0.5 * (el->t0 + el->t1), &ang);
        double t = (ang - el->t0) / span;
        if (t < -SSF_EPS || t > 1.0 + SSF_EPS)
            continue; // the crossing lies off the arc
        if (el->flip == -1)
            t = 1.0 - t;
        double pnt[3], d1[3];
        if (eval_section_entity(c, t, pnt, d1, nullptr) != K_OK)
            continue;
        const double speed = vector_length(d1);
        out.add(0, t, speed > SSF_EPS ? e / speed : 1.0);
    }
    return true;
}

void ssf_rev_lines(const geom_record* srf, const double* box, double e, double m, ssf_list& out) {
    const sec_entity* c = srf->srf_prim_ptr->srf_rev.curve;
    if (c == nullptr)
        return;
    const bool fix3564 = cur_fix_is_on(FIX_SSF_REV_ELLIPSE) != 0;
    if (fix3564 && ssf_rev_ellipse_lines(c, e, m, out))
        return;
    const bool use_bounds = !fix3564 && cur_fix_is_on(FIX_SSF_REV_BOUNDS);
    const bool retry = !fix3564 && cur_fix_is_on(FIX_SSF_REV_RETRY);
    for (int end = 0; end < 2; ++end) {
        const int side = end == 0 ? 1 : -1;
        double t = end;
        if (use_bounds)
            t = box != nullptr ? box[1 + 2 * end] : srf->envlp[end][1];
        double p[3], d1[3], d2[3];
        if (eval_section_entity_limit(c, t, side, p, d1, d2) != K_OK)
            continue;
        bool on_axis = std::hypot(p[0], p[1]) < e;
        if (!on_axis && box == nullptr && retry && std::fabs(t - end) > SSF_EPS && t > SSF_EPS &&
            t < 1.0 - SSF_EPS) {
            double period = 0.0;
            if (!get_entity_period(c, &period)) {
                t = end;
                if (eval_section_entity_limit(c, t, side, p, d1, d2) != K_OK)
                    continue;
                on_axis = std::hypot(p[0], p[1]) < e;
            }
        }
        if (!on_axis)
            continue;
        double s = 1.0;
        if ((c->type & SEC_TYPE_CODE_MASK) == SEC_ENT_SPLINE &&
            !cur_fix_is_on(FIX_SSF_REV_SPLINE_SPAN)) {
            const double* prm = reinterpret_cast<const sec_spline*>(c)->params;
            const int n = prm != nullptr ? xar_count(&prm) : 0;
            if (n >= 2 && prm[n - 1] - prm[0] > SSF_EPS)
                s = prm[n - 1] - prm[0];
        }
        const double K = std::fabs(d1[1]) <= SSF_EPS ? std::fabs(d1[0]) : std::hypot(d1[0], d1[1]);
        double tol;
        if (e < K) {
            tol = e / (K * s);
        } else {
            const double N = std::hypot(d2[0], d2[1]);
            if (N < m) {
                tol = e / s;
            } else {
                const double P = std::hypot(p[0], p[1]);
                tol = (std::sqrt(2.0 * N * (e - P) + K * K) - K) / N / s;
            }
        }
        out.add(0, t, tol);
    }
}

// ---- Foreign surfaces ---------------------------------------------------------------------------

typedef int (*ssf_host_fn)(const geom_record* srf, const double* box, double* params, int32_t* dirs,
                           double* tols, double e, int mode);

int ssf_host_lines(const char* name, const geom_record* srf, const double* box, double* params,
                   int32_t* dirs, double* tols, double e, int mode) {
    const tal_func fn = tal_call(name);
    if (fn == tal_call_get_default())
        return 0;
    const int n = reinterpret_cast<ssf_host_fn>(fn)(srf, box, params, dirs, tols, e, mode);
    return n < 0 ? 0 : (n > SRF_SING_FIND_MAX ? SRF_SING_FIND_MAX : n);
}

// ---- The box filter -----------------------------------------------------------------------------

// Moves each line's param by periods towards the middle of the box's range of its fixed
// coordinate and keeps, in order, the lines that `keep` accepts.
template <typename Keep>
int ssf_filter(const geom_record* srf, const double* box, ssf_list& l, Keep keep) {
    int32_t flags[2];
    double periods[2];
    periodic_srf(srf, flags, periods);
    int kept = 0;
    for (int i = 0; i < l.n; ++i) {
        const int k = l.dirs[i] == 0 ? 1 : 0;
        const double lo = box[k], hi = box[2 + k];
        double p = l.params[i];
        if (flags[k] && periods[k] > 0.0)
            adjust_mod_period(0.5 * (lo + hi), &p, periods[k]);
        if (!keep(p, l.tols[i], lo, hi))
            continue;
        l.params[kept] = p;
        l.dirs[kept] = l.dirs[i];
        l.tols[kept] = l.tols[i];
        ++kept;
    }
    l.n = kept;
    return kept;
}

bool ssf_box_ok(const double* box) {
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(box[i]))
            return false;
    return true;
}

int ssf_copy_four(const double* params, const int32_t* dirs, const double* tols, int n,
                  srf_sing_lines* out) {
    const int c = n < SRF_SING_LINES_MAX ? n : SRF_SING_LINES_MAX;
    for (int i = 0; i < c; ++i) {
        out->param[i] = params[i];
        out->tol[i] = tols[i];
        out->dir[i] = dirs[i];
    }
    out->count = c;
    return c;
}

int ssf_calc(const geom_record* srf, const double* box, srf_sing_lines* out, int mode) {
    if (out == nullptr)
        return 0;
    memset(out, 0, sizeof(*out));
    if (srf == nullptr)
        return 0;
    double params[SRF_SING_FIND_MAX], tols[SRF_SING_FIND_MAX];
    int32_t dirs[SRF_SING_FIND_MAX];
    const int n = find_srf_sing_lines(srf, box, params, dirs, tols, get_new_part_eps(), mode);
    return ssf_copy_four(params, dirs, tols, n, out);
}

} // namespace

int find_srf_sing_lines(const geom_record* srf, const double* box, double* params, int32_t* dirs,
                        double* tols, double e, int mode) {
    if (srf == nullptr || params == nullptr || dirs == nullptr || tols == nullptr ||
        srf->srf_prim_ptr == nullptr || !(e > 0.0) || !std::isfinite(e))
        return 0;
    if (box != nullptr && !ssf_box_ok(box))
        return 0;
    const double m = 0.01 * get_new_part_eps();
    const srf_prim* p = srf->srf_prim_ptr;
    ssf_list l{params, dirs, tols, 0};
    switch (srf->geom_type) {
    case CONE:
        l.add(0, 0.0, std::fabs(e * std::cos(p->cone.half_angle)));
        break;
    case OFFSET_CONE:
        l.add(0, p->offset_cone.pole_v, e * std::cos(p->offset_cone.half_angle));
        break;
    case TORUS: {
        const double R = p->torus.radius1, r = p->torus.radius2;
        if (R > r + SSF_EPS || -R > r + SSF_EPS || std::fabs(r) < SSF_EPS)
            break;
        const double w = std::fabs(R / r) > 1.0 ? std::copysign(std::fabs(R), r) : r;
        const double a = std::acos(-R / w);
        l.add(0, a, e / std::fabs(r));
        l.add(0, -a, e / std::fabs(r));
        break;
    }
    case SPLSRF:
    case CYL_SPLSRF:
    case SPLSRF2DER:
        ssf_spline_lines(srf, e, m, mode, l);
        break;
    case B_SPLSRF:
    case HUGE_B_SPLSRF:
        ssf_bspline_lines(srf, e, m, l);
        break;
    case FILLET_SRF:
        ssf_fillet_lines(srf, box, e, m, l);
        break;
    case RULED_SRF:
        ssf_ruled_lines(srf, e, m, l);
        break;
    case SRF_REV:
        ssf_rev_lines(srf, box, e, m, l);
        break;
    case FRGNSRF:
        if (is_reparm_split_srf(srf) != 0)
            l.n =
                ssf_host_lines("calc_all_sing_eps_rprmsrf", srf, box, params, dirs, tols, e, mode);
        else if (is_intf_fillet_srf(srf) != nullptr)
            l.n = ssf_host_lines("calc_all_sing_eps_intf_fillet_srf", srf, box, params, dirs, tols,
                                 e, mode);
        break;
    default: // planes, cylinders, Coons patches, extrusions: none
        break;
    }
    if (box != nullptr && l.n > 0)
        ssf_filter(srf, box, l, [](double q, double tol, double lo, double hi) {
            return q + tol > lo && q - tol < hi;
        });
    return l.n;
}

int calc_sing(const geom_record* srf, const double* box, srf_sing_lines* out) {
    return ssf_calc(srf, box, out, 0);
}

int calc_sing_all(const geom_record* srf, const double* box, srf_sing_lines* out) {
    return ssf_calc(srf, box, out, 1);
}

int all_srf_sing_lines(const geom_record* srf, double* params, int32_t* dirs, double* tols) {
    return find_srf_sing_lines(srf, nullptr, params, dirs, tols, get_new_part_eps(), 1);
}

int find_srf_sing_lines_eps(const geom_record* srf, const double* box, double* params,
                            int32_t* dirs, double* tols) {
    return find_srf_sing_lines(srf, box, params, dirs, tols, get_part_eps(), 1);
}

int uv_on_sing_line_index(const double uv[2], int n, const double* params, const int32_t* dirs,
                          int* index, const double* tols) {
    if (uv == nullptr || params == nullptr || dirs == nullptr || tols == nullptr)
        return 0;
    for (int i = 0; i < n; ++i) {
        const double c = dirs[i] == 0 ? uv[1] : uv[0];
        if (std::fabs(params[i] - c) < 0.001 * tols[i]) {
            if (index != nullptr)
                *index = i;
            return 1;
        }
    }
    return 0;
}

int uv_near_sing_line(const geom_record* srf, const double* box, const double uv[2], int* dir) {
    if (srf == nullptr || uv == nullptr)
        return 0;
    srf_sing_lines lines;
    const int n = calc_sing(srf, box, &lines);
    int i = 0;
    if (!uv_on_sing_line_index(uv, n, lines.param, lines.dir, &i, lines.tol))
        return 0;
    if (dir != nullptr)
        *dir = lines.dir[i];
    return 1;
}

int pnt_at_srf_sing(const geom_record* srf, const double* box, const double pnt[3], double distance,
                    double* param, int* index) {
    if (srf == nullptr || pnt == nullptr || !(distance >= 0.0))
        return 0;
    srf_sing_lines lines;
    const int n = calc_sing(srf, box, &lines);
    for (int i = 0; i < n; ++i) {
        const int k = 1 - lines.dir[i]; // the coordinate the line fixes
        double uv[2];
        uv[k] = lines.param[i];
        uv[1 - k] = box != nullptr ? 0.5 * (box[1 - k] + box[3 - k]) : 0.0;
        double q[3];
        if (eval_srf(srf, uv, q, nullptr, nullptr, nullptr) != K_OK)
            continue;
        if (dist_sqr(q, pnt) < distance * distance) {
            if (param != nullptr)
                *param = lines.param[i];
            if (index != nullptr)
                *index = k;
            return 1;
        }
    }
    return 0;
}

int sing_lines_inside_box(geom_record* srf, const double box[4], srf_sing_lines* out) {
    if (out != nullptr)
        memset(out, 0, sizeof(*out));
    if (srf == nullptr || box == nullptr || !ssf_box_ok(box))
        return 0;
    double saved[2][2];
    memcpy(saved, srf->envlp, sizeof(saved));
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            srf->envlp[i][j] = box[2 * i + j];
    double params[SRF_SING_FIND_MAX], tols[SRF_SING_FIND_MAX];
    int32_t dirs[SRF_SING_FIND_MAX];
    ssf_list l{params, dirs, tols, 0};
    l.n = find_srf_sing_lines(srf, nullptr, params, dirs, tols, get_new_part_eps(), 0);
    if (l.n > 0)
        ssf_filter(srf, box, l, [](double q, double tol, double lo, double hi) {
            return q - tol > lo && q + tol < hi;
        });
    memcpy(srf->envlp, saved, sizeof(saved));
    if (out != nullptr)
        ssf_copy_four(params, dirs, tols, l.n, out);
    return l.n;
}

int isoline_tangent_is_const(const geom_record* srf, int k, double a) {
    if (srf == nullptr || (k != 0 && k != 1) || !std::isfinite(a))
        return 0;
    double box[4];
    int32_t flags[2];
    if (srf_angle_ranges(srf, box, flags) != K_OK)
        return 0;
    const double lo = box[k], hi = box[2 + k];
    if (!(hi - lo >= SSF_EPS) || !std::isfinite(hi - lo))
        return 0;
    const int across = 1 - k;
    auto tangent = [&](double t, double* out) {
        double uv[2], d1[6];
        uv[across] = a;
        uv[k] = t;
        if (eval_srf(srf, uv, nullptr, d1, nullptr, nullptr) != K_OK)
            return false;
        for (int i = 0; i < 3; ++i)
            out[i] = d1[3 * across + i];
        return true;
    };
    double mid[3];
    if (!tangent(0.5 * (lo + hi), mid))
        return 0;
    for (int i = 0; i < 8; ++i) {
        double t[3];
        if (!tangent(lo + (hi - lo) * i / 7.0, t) || is_vec_eps_par(mid, t, 0.999999755) == 0)
            return 0;
    }
    return 1;
}

int sing_line_param_for_dir(const geom_record* srf, const double w[3], int index, double a,
                            double scale, double* p) {
    if (srf == nullptr || w == nullptr || p == nullptr || (index != 0 && index != 1) ||
        !std::isfinite(a) || !std::isfinite(*p) || srf->srf_prim_ptr == nullptr)
        return K_INVALID_INPUT;
    const int free = 1 - index;
    if (cur_fix_is_on(FIX_SSF_CONST_TANGENT) && isoline_tangent_is_const(srf, free, a))
        return 0;
    sing_line_newton_data data{};
    const double len = vector_length(w);
    if (!(len > 0.0) || !std::isfinite(len))
        return K_INVALID_INPUT;
    for (int i = 0; i < 3; ++i)
        data.w[i] = w[i] / len;
    double uv[2], d1[6];
    uv[index] = a;
    uv[free] = *p;
    if (eval_srf(srf, uv, nullptr, d1, nullptr, nullptr) != K_OK)
        return K_DEGENERATE;
    const double* across = d1 + 3 * index;
    if (data.w[0] * across[0] + data.w[1] * across[1] + data.w[2] * across[2] < 0.0)
        for (double& c : data.w)
            c = -c;
    data.srf = srf;
    data.b = index;
    data.fixed = a;
    data.low = srf->envlp[0][free];
    data.high = srf->envlp[1][free];
    data.step_tol = scale * 1e-9;
    if (!isoline_normal_is_const(srf, free, a, data.low, data.high)) {
        const int st = iso_line_deriv_entity(srf, index, a, &data.deriv);
        if (st != 0) {
            release_sec_entity(data.deriv);
            return st;
        }
    }
    data.no_entity = data.deriv == nullptr ? 1 : 0;
    const double start = *p;
    double x = start;
    const int status = newton(1, &start, &data, &sing_line_newton_fcn, nullptr, &x);
    release_sec_entity(data.deriv);
    if (status == 0)
        *p = x;
    return status;
}
