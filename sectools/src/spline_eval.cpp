// Evaluation of interpolating splines: the spline entities 12, 67, 59 and 55, single pieces, the
// third derivative from the piece ends, and spl_data records.
//
// Notation: n points P[0..n-1] at parameters u[0..n-1] with tangents T (derivatives by u); piece
// k runs from u[k] to u[k+1], its length D (a zero length counts as 1) and its local parameter
// s = (u - u[k]) / D; `range` = u[n-1] - u[0]. A basis is six weights per order, applied to
// P[k], P[k+1], D T[k], D T[k+1], D^2 A0, D^2 A1 (A0, A1 the prescribed second derivatives of a
// type-59 spline at its start and end; absent for the other kinds).
#include <sectools/spline.h>

#include <qb/geom_small.h>
#include <qb/har.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <cmath>

#include "polar_jet.h"

namespace {

// A read-only view of the three arrays of a spline, growable or segmented.
struct spline_view {
    int32_t n = 0;
    int32_t tan_cond = 0;
    bool huge = false;
    const double* params = nullptr; // growable
    const sec_vec3* pnts = nullptr;
    const sec_vec3* tangts = nullptr;
    const void* hparams = nullptr; // segmented
    const void* hpnts = nullptr;
    const void* htangts = nullptr;

    double u(int32_t i) const {
        return huge ? *static_cast<const double*>(har_access(hparams, i)) : params[i];
    }
    const double* p(int32_t i) const {
        return huge ? static_cast<const double*>(har_access(hpnts, i)) : pnts[i];
    }
    const double* t(int32_t i) const {
        return huge ? static_cast<const double*>(har_access(htangts, i)) : tangts[i];
    }
    bool closed() const { return tan_cond == SPL_COND_CLOSED; }
};

// Fills the view from the arrays of a record with the layout of a type-12 spline; SPL_NONE when
// the three arrays differ in length.
template <class R>
int view_arrays(const R* s, spline_view& v, const char* routine) {
    v.tan_cond = s->tan_cond;
    v.pnts = s->i_pnts;
    v.tangts = s->tangts;
    v.params = s->params;
    v.n = xar_count(&s->i_pnts);
    if (xar_count(&s->tangts) != v.n || xar_count(&s->params) != v.n) {
        dbg_err_crash(routine, "Spline arrays of different lengths.");
        return SPL_NONE;
    }
    return SPL_OK;
}

// A view of a type-12 or type-67 spline (type-59 records share the type-12 layout).
int view_spline(const sec_entity* e, spline_view& v, const char* routine) {
    if (!e) {
        dbg_err_crash(routine, "Pointer is NULL.");
        return SPL_NULL_ENTITY;
    }
    if ((e->type & SEC_TYPE_CODE_MASK) != SEC_ENT_HUGE_SPLINE)
        return view_arrays(reinterpret_cast<const sec_spline*>(e), v, routine);
    const auto* h = reinterpret_cast<const sec_huge_spline*>(e);
    v.huge = true;
    v.tan_cond = h->tan_cond;
    v.hparams = h->params;
    v.hpnts = h->i_pnts;
    v.htangts = h->tangts;
    v.n = har_total(h->i_pnts);
    if (har_total(h->tangts) != v.n || har_total(h->params) != v.n) {
        dbg_err_crash(routine, "Spline arrays of different lengths.");
        return SPL_NONE;
    }
    return SPL_OK;
}

// The piece of u: binary search with u[k] <= u < u[k+1]; below u[0] piece 0, at or beyond
// u[n-1] piece n-2 (and a NaN ends on some piece rather than looping).
int32_t find_piece(const spline_view& v, double u) {
    int32_t hi = v.n - 2, lo = 0, k = hi / 2;
    while (lo < hi) {
        if (v.u(k) > u)
            hi = k - 1;
        else if (v.u(k + 1) <= u)
            lo = k + 1;
        else
            lo = hi = k;
        k = (lo + hi) / 2;
    }
    return k;
}

// Moves u by whole periods into [u[0], u[n-1]) (the parameter one period on evaluates like the
// start). A period that is not positive leaves u.
double wrap_into_period(double u, double u0, double range) {
    if (!(range > 0.0) || !std::isfinite(u))
        return u;
    double w = std::fmod(u - u0, range);
    if (w < 0.0)
        w += range;
    return u0 + w;
}

struct piece_at {
    int32_t k;
    double d; // piece length (1 for a zero length)
    double s;
};

// The local parameter of u on piece k.
piece_at locate_in(const spline_view& v, double u, int32_t k) {
    piece_at p;
    p.k = k;
    p.d = v.u(k + 1) - v.u(k);
    if (p.d == 0.0)
        p.d = 1.0;
    p.s = (u - v.u(k)) / p.d;
    return p;
}

piece_at locate(const spline_view& v, double u) {
    return locate_in(v, u, find_piece(v, u));
}

// One-sided limits at a knot: a parameter within SPL_KNOT_TOL of a knot is taken on the piece
// on the side asked (side < 0 below, side > 0 above); on a closed spline the start and the end
// are one knot. Side 0 keeps the piece of the search.
piece_at snap_to_side(const spline_view& v, double u, piece_at p, int side, double range) {
    bool wrap = v.closed() && range > 0.0;
    if (side < 0 && p.s < SPL_KNOT_TOL) {
        if (p.k > 0)
            return locate_in(v, u, p.k - 1);
        if (wrap)
            return locate_in(v, u + range, v.n - 2);
    } else if (side > 0 && p.s > 1.0 - SPL_KNOT_TOL) {
        if (p.k < v.n - 2)
            return locate_in(v, u, p.k + 1);
        if (wrap)
            return locate_in(v, u - range, 0);
    }
    return p;
}

// The third derivative at a knot where two pieces meet has two values.
bool third_at_knot(const spline_view& v, const piece_at& p) {
    return (p.s < SPL_KNOT_TOL && (v.closed() || p.k > 0)) ||
           (p.s > 1.0 - SPL_KNOT_TOL && (v.closed() || p.k < v.n - 2));
}

// The terms of one piece, each scaled as the basis wants it.
struct piece_terms {
    const double* p0;
    const double* p1;
    double t0[3];
    double t1[3];
    double a0[3]; // D^2 A0, or zero
    double a1[3]; // D^2 A1, or zero
};

piece_terms terms_of(const spline_view& v, const piece_at& p, const double* a0, const double* a1) {
    piece_terms t;
    t.p0 = v.p(p.k);
    t.p1 = v.p(p.k + 1);
    const double* tg0 = v.t(p.k);
    const double* tg1 = v.t(p.k + 1);
    double d2 = p.d * p.d;
    for (int i = 0; i < 3; ++i) {
        t.t0[i] = p.d * tg0[i];
        t.t1[i] = p.d * tg1[i];
        t.a0[i] = a0 ? d2 * a0[i] : 0.0;
        t.a1[i] = a1 ? d2 * a1[i] : 0.0;
    }
    return t;
}

void combine(const double c[6], const piece_terms& t, double scale, double* out) {
    for (int i = 0; i < 3; ++i)
        out[i] = scale * (c[0] * t.p0[i] + c[1] * t.p1[i] + c[2] * t.t0[i] + c[3] * t.t1[i] +
                          c[4] * t.a0[i] + c[5] * t.a1[i]);
}

// Which basis a piece takes.
enum basis_kind { CUBIC, QUARTIC_START, QUARTIC_END, QUINTIC };

// basis[m] = the six weights of order m, for the orders asked.
void basis_at(basis_kind kind, double s, const bool want[4], double basis[4][6]) {
    double b[4][6] = {};
    double* out[4];
    for (int m = 0; m < 4; ++m)
        out[m] = want[m] ? b[m] : nullptr;
    if (kind == CUBIC) {
        hermite3_low(s, out[0], out[1], out[2], out[3]);
    } else if (kind == QUINTIC) {
        quintic_hermite_basis(s, out[0], out[1], out[2], out[3]);
    } else {
        quartic_hermite_basis(s, out[0], out[1], out[2], out[3], kind == QUARTIC_START);
        if (kind == QUARTIC_END)
            for (int m = 0; m < 4; ++m)
                b[m][5] = b[m][4], b[m][4] = 0.0;
    }
    for (int m = 0; m < 4; ++m)
        for (int j = 0; j < 6; ++j)
            basis[m][j] = b[m][j];
}

// The worker of every entity evaluator: the piece at u (from below at a knot for side -1), its
// basis, and the sums; derivatives scaled to x when `range_scale` is not 1.
int eval_view(const spline_view& v, double u, int side, double range_scale, const double* a0,
              const double* a1, double* out[4]) {
    double range = v.u(v.n - 1) - v.u(0);
    piece_at p = locate(v, u);
    if (side != 0)
        p = snap_to_side(v, u, p, side, range);
    int status = SPL_OK;
    bool want[4] = {out[0] != nullptr, out[1] != nullptr, out[2] != nullptr, out[3] != nullptr};
    if (want[3] && third_at_knot(v, p)) {
        out[3][0] = out[3][1] = out[3][2] = 0.0;
        want[3] = false;
        status = SPL_THIRD_AT_KNOT;
    }
    basis_kind kind = CUBIC;
    if (v.n == 2 && a0 && a1)
        kind = QUINTIC;
    else if (p.k == 0 && a0)
        kind = QUARTIC_START;
    else if (p.k == v.n - 2 && a1)
        kind = QUARTIC_END;
    double basis[4][6];
    basis_at(kind, p.s, want, basis);
    piece_terms t = terms_of(v, p, kind == QUARTIC_START || kind == QUINTIC ? a0 : nullptr,
                             kind == QUARTIC_END || kind == QUINTIC ? a1 : nullptr);
    double scale = 1.0;
    for (int m = 0; m < 4; ++m) {
        if (want[m])
            combine(basis[m], t, scale, out[m]);
        scale *= range_scale / p.d;
    }
    return status;
}

// The parameter u of x, and the factor that turns derivatives by u into derivatives by x.
double param_of(const spline_view& v, double x, int normalised, double* range_scale) {
    double u0 = v.u(0), range = v.u(v.n - 1) - u0;
    *range_scale = normalised ? range : 1.0;
    return normalised ? u0 + range * x : x;
}

int eval_entity(const sec_entity* e, double x, int normalised, int side, double* pnt, double* der1,
                double* der2, double* der3, const char* routine) {
    spline_view v;
    if (int status = view_spline(e, v, routine))
        return status;
    if (v.n < 2)
        return SPL_OK;
    double scale;
    double u = param_of(v, x, normalised, &scale);
    if (v.closed()) {
        double u0 = v.u(0), un = v.u(v.n - 1);
        adjust_mod_period(0.5 * (u0 + un), &u, un - u0);
    }
    double* out[4] = {pnt, der1, der2, der3};
    return eval_view(v, u, side, scale, nullptr, nullptr, out);
}

int eval_2der_entity(const sec_entity* e, double x, int normalised, int side, double* pnt,
                     double* der1, double* der2, double* der3, const char* routine) {
    spline_view v;
    if (int status = view_spline(e, v, routine))
        return status;
    if (v.n < 2)
        return SPL_OK;
    const auto* s = reinterpret_cast<const sec_spline2nd*>(e);
    double scale;
    double u = param_of(v, x, normalised, &scale);
    if (v.closed())
        u = wrap_into_period(u, v.u(0), v.u(v.n - 1) - v.u(0));
    double* out[4] = {pnt, der1, der2, der3};
    return eval_view(v, u, side, scale, s->der2st, s->der2end, out);
}

// Power-basis coefficients (s^0 .. s^5) of the quintic and quartic Hermite functions.
constexpr double k_quintic[6][6] = {
    {1, 0, 0, -10, 15, -6},       // (1-s)^3 (1 + 3s + 6s^2)
    {0, 0, 0, 10, -15, 6},        // 1 - the above
    {0, 1, 0, -6, 8, -3},         // s (1-s)^3 (1 + 3s)
    {0, 0, 0, -4, 7, -3},         // -s^3 (1-s) (4 - 3s)
    {0, 0, 0.5, -1.5, 1.5, -0.5}, // s^2 (1-s)^3 / 2
    {0, 0, 0, 0.5, -1, 0.5},      // s^3 (1-s)^2 / 2
};
constexpr double k_quartic_start[5][6] = {
    {1, 0, 0, -4, 3, 0},     // (1-s)^2 (1 + 2s + 3s^2)
    {0, 0, 0, 4, -3, 0},     // 1 - the above
    {0, 1, 0, -3, 2, 0},     // s (1-s)^2 (1 + 2s)
    {0, 0, 0, -1, 1, 0},     // -s^3 (1-s)
    {0, 0, 0.5, -1, 0.5, 0}, // s^2 (1-s)^2 / 2
};
constexpr double k_quartic_end[5][6] = {
    {1, 0, -6, 8, -3, 0},    // (1-s)^3 (1 + 3s)
    {0, 0, 6, -8, 3, 0},     // 1 - the above
    {0, 1, -3, 3, -1, 0},    // s (1-s)^3
    {0, 0, -3, 5, -2, 0},    // -s^2 (1-s) (3 - 2s)
    {0, 0, 0.5, -1, 0.5, 0}, // s^2 (1-s)^2 / 2
};

// Values of `count` polynomials of degree 5 and their first three derivatives at s.
void power_basis(const double (*coef)[6], int count, double s, double* b0, double* b1, double* b2,
                 double* b3) {
    for (int j = 0; j < count; ++j) {
        const double* c = coef[j];
        // Horner carried to the third derivative: p[m] = (m-th derivative) / m!.
        double p[4] = {c[5], 0.0, 0.0, 0.0};
        for (int i = 4; i >= 0; --i) {
            p[3] = p[3] * s + p[2];
            p[2] = p[2] * s + p[1];
            p[1] = p[1] * s + p[0];
            p[0] = p[0] * s + c[i];
        }
        if (b0)
            b0[j] = p[0];
        if (b1)
            b1[j] = p[1];
        if (b2)
            b2[j] = 2.0 * p[2];
        if (b3)
            b3[j] = 6.0 * p[3];
    }
}

} // namespace

extern "C" {

int quintic_hermite_basis(double s, double* b0, double* b1, double* b2, double* b3) {
    power_basis(k_quintic, 6, s, b0, b1, b2, b3);
    return 0;
}

int quartic_hermite_basis(double s, double* b0, double* b1, double* b2, double* b3, int start) {
    power_basis(start ? k_quartic_start : k_quartic_end, 5, s, b0, b1, b2, b3);
    return 0;
}

int eval_spline_ent(const sec_entity* e, double x, int normalised, double* pnt, double* der1,
                    double* der2, double* der3) {
    return eval_entity(e, x, normalised, 0, pnt, der1, der2, der3, "eval_spline_ent");
}

int eval_spline_limit(const sec_entity* e, double t, int side, double* pnt, double* der1,
                      double* der2) {
    return eval_entity(e, t, 1, side, pnt, der1, der2, nullptr, "eval_spline_limit");
}

int eval_spline_w_2der(const sec_entity* e, double x, int normalised, double* pnt, double* der1,
                       double* der2, double* der3) {
    return eval_2der_entity(e, x, normalised, 0, pnt, der1, der2, der3, "eval_spline_w_2der");
}

int eval_spline_w_2der_limit(const sec_entity* e, double t, int side, double* pnt, double* der1,
                             double* der2) {
    return eval_2der_entity(e, t, 1, side, pnt, der1, der2, nullptr, "eval_spline_w_2der_limit");
}

void eval_spline_segment(const sec_entity* e, int32_t k, double u, double* pnt, double* der1,
                         double* der2) {
    spline_view v;
    if (view_spline(e, v, "eval_spline_segment"))
        return;
    if (k < 0 || k > v.n - 2) {
        dbg_err_crash("eval_spline_segment", "Piece %d out of range.", static_cast<int>(k));
        return;
    }
    piece_at p = locate_in(v, u, k);
    double h[4], h1[4], h2[4];
    hermite3(p.s, pnt ? h : nullptr, der1 ? h1 : nullptr, der2 ? h2 : nullptr);
    piece_terms t = terms_of(v, p, nullptr, nullptr);
    const double* basis[3] = {h, h1, h2};
    double* out[3] = {pnt, der1, der2};
    double scale = 1.0;
    for (int m = 0; m < 3; ++m) {
        if (out[m]) {
            const double c[6] = {basis[m][0], basis[m][1], basis[m][2], basis[m][3], 0.0, 0.0};
            combine(c, t, scale, out[m]);
        }
        scale /= p.d;
    }
}

int spline_third_der(const sec_entity* e, double x, int normalised, double* out) {
    spline_view v;
    if (int status = view_spline(e, v, "spline_third_der"))
        return status;
    if (v.n < 2)
        return SPL_NONE;
    double scale;
    double u = param_of(v, x, normalised, &scale);
    if (v.closed())
        u = wrap_into_period(u, v.u(0), v.u(v.n - 1) - v.u(0));
    int32_t k = find_piece(v, u);
    double uk = v.u(k), uk1 = v.u(k + 1);
    if (std::fabs(u - uk) < SPL_KNOT_TOL && k >= 1)
        return SPL_NONE;
    if (uk1 - uk < SPL_KNOT_TOL)
        return SPL_NEWTON_SHORT;
    double d_start[3], d_end[3];
    eval_spline_segment(e, k, uk, nullptr, nullptr, d_start);
    eval_spline_segment(e, k, uk1, nullptr, nullptr, d_end);
    double f = scale * scale * scale / (uk1 - uk);
    for (int i = 0; i < 3; ++i)
        out[i] = (d_end[i] - d_start[i]) * f;
    return SPL_OK;
}

void eval_spl_data(const spl_data* s, double x, int normalised, double* pnt, double* der1,
                   double* der2) {
    if (!s) {
        dbg_err_crash("eval_spl_data", "Pointer is NULL.");
        return;
    }
    int32_t n = xar_count(&s->params), dim = s->dim;
    if (n < 2 || dim <= 0)
        return;
    int64_t values = static_cast<int64_t>(n) * dim;
    if (xar_count(&s->pnts) < values || xar_count(&s->tangts) < values) {
        dbg_err_crash("eval_spl_data", "Spline arrays too short.");
        return;
    }
    const double* u_ = s->params;
    double u0 = u_[0], range = u_[n - 1] - u0;
    double u = normalised ? u0 + range * x : x;
    if (s->tan_cond == SPL_COND_CLOSED)
        u = wrap_into_period(u, u0, range);
    // The same piece search as for the entities, over the record's parameters.
    int32_t hi = n - 2, lo = 0, k = hi / 2;
    while (lo < hi) {
        if (u_[k] > u)
            hi = k - 1;
        else if (u_[k + 1] <= u)
            lo = k + 1;
        else
            lo = hi = k;
        k = (lo + hi) / 2;
    }
    double d = u_[k + 1] - u_[k];
    if (d == 0.0)
        d = 1.0;
    double h[3][4];
    hermite3((u - u_[k]) / d, pnt ? h[0] : nullptr, der1 ? h[1] : nullptr, der2 ? h[2] : nullptr);
    const double* p0 = s->pnts + static_cast<int64_t>(k) * dim;
    const double* p1 = p0 + dim;
    const double* t0 = s->tangts + static_cast<int64_t>(k) * dim;
    const double* t1 = t0 + dim;
    double* out[3] = {pnt, der1, der2};
    double scale = 1.0, range_scale = normalised ? range : 1.0;
    for (int m = 0; m < 3; ++m) {
        if (out[m])
            for (int32_t i = 0; i < dim; ++i)
                out[m][i] = scale * (h[m][0] * p0[i] + h[m][1] * p1[i] +
                                     d * (h[m][2] * t0[i] + h[m][3] * t1[i]));
        scale *= range_scale / d;
    }
}

int eval_cyl_spline(const sec_entity* e, double t, int side, double* pnt, double* der1,
                    double* der2, double* der3) {
    if (!e) {
        dbg_err_crash("eval_cyl_spline", "Pointer is NULL.");
        return SPL_NULL_ENTITY;
    }
    const auto* c = reinterpret_cast<const sec_cyl_spline*>(e);
    spline_view v;
    if (int status = view_arrays(c, v, "eval_cyl_spline"))
        return status;
    if (v.n < 2)
        return SPL_OK;
    // The inner spline's (radius, angle, height) and as many derivatives as the outputs need.
    int order = der3 ? 3 : der2 ? 2 : der1 ? 1 : 0;
    double q[4][3] = {};
    double* inner[4] = {q[0], order >= 1 ? q[1] : nullptr, order >= 2 ? q[2] : nullptr,
                        order >= 3 ? q[3] : nullptr};
    double scale;
    double u = param_of(v, t, 1, &scale);
    if (v.closed()) {
        double u0 = v.u(0), un = v.u(v.n - 1);
        adjust_mod_period(0.5 * (u0 + un), &u, un - u0);
    }
    int status = eval_view(v, u, side, scale, nullptr, nullptr, inner);
    double r[4], a[4], x[4], y[4];
    for (int m = 0; m < 4; ++m)
        r[m] = q[m][0], a[m] = q[m][1];
    sectools_detail::polar_jet(r, a, x, y);
    double ax[3], ay[3], az[3], origin[3];
    get_vectors(c->local_sys, ax, ay, az, origin);
    double* out[4] = {pnt, der1, der2, der3};
    for (int m = 0; m < 4; ++m) {
        if (!out[m])
            continue;
        for (int i = 0; i < 3; ++i)
            out[m][i] = (m == 0 ? origin[i] : 0.0) + x[m] * ax[i] + y[m] * ay[i] + q[m][2] * az[i];
    }
    if (status == SPL_THIRD_AT_KNOT && der3)
        der3[0] = der3[1] = der3[2] = 0.0;
    return status;
}

int eval_cyl_spline_std(const sec_entity* e, double t, int side, double* pnt, double* der1,
                        double* der2) {
    return eval_cyl_spline(e, t, side, pnt, der1, der2, nullptr);
}

} // extern "C"
