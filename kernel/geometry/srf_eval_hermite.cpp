// Hermite spline surfaces: SPLSRF, CYL_SPLSRF and SPLSRF2DER.
//
// A grid surface is evaluated patch by patch. Each parameter's interval is found by bisection
// over its knots; the patch over the interval pair is the tensor product of Hermite bases in the
// local parameters, weighting the data stored at the four corner knots. The plain grid uses the
// cubic basis both ways. A SPLSRF2DER direction with a curvature condition uses the quartic basis
// on its conditioned end interval, or the quintic one when its only interval is conditioned at
// both ends; the extra functions weight the boundary second derivatives and their cross
// derivatives.
//
// Evaluation is the kernel's inner loop: everything here lives on the stack.
#include <geometry/srf_eval_hermite.h>

#include "param_interval.h"

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>
#include <spline/splsrf_arrays.h>
#include <store/geom_records.h>

#include <qb/geom_small.h>
#include <qb/report.h>
#include <qb/sort.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

// A local parameter this close to 0 or 1 stands on a knot.
constexpr double k_tau_zero = 1e-9;
constexpr double k_tau_one = 0.999999999;
// A line this close to a knot is read from the grid arrays at the knot.
constexpr double k_iso_knot_tol = 0.0001;
// Angles of a cylindrical grid at least this large (100 pi) are brought near 0 first, so that
// their cosine and sine keep their precision.
constexpr double k_angle_reduce = 314.1592653589793;

constexpr int k_max_order = 3; // derivative orders per direction
constexpr int k_max_funcs = 6; // basis functions per direction (quintic)

// The datum a basis function weights: its order of derivative across the direction is kind / 2
// (value, tangent, second derivative) and its end of the interval is kind % 2.
enum hermite_kind : int {
    HK_VALUE0,
    HK_VALUE1,
    HK_TAN0,
    HK_TAN1,
    HK_CURV0, // second derivative along the start boundary of the grid
    HK_CURV1, // second derivative along the end boundary of the grid
};

// A grid surface as the evaluator reads it. The SPLSRF2DER fields are those of the conditions
// that can be used (their arrays are complete); a plain grid has none.
struct grid_view {
    const double (*pts)[3];
    const double (*tu)[3];
    const double (*tv)[3];
    const double (*tuv)[3];
    const double* knots[2];
    int32_t n[2];
    int32_t tan_cond[2];
    const prim_splsrf2der* d2;
    int32_t crvt[2]; // usable condition bits: 1 start, 2 end
};

enum grid_state { GRID_OK, GRID_EMPTY, GRID_BAD };

// Reads the arrays common to SPLSRF and SPLSRF2DER. GRID_EMPTY: fewer than two knots in a
// direction, nothing to evaluate. GRID_BAD (reported): arrays shorter than the grid.
template <class Prim>
grid_state open_grid(const Prim* p, grid_view& g, const char* fn) {
    g.pts = p->i_points;
    g.tu = p->u_tangts;
    g.tv = p->v_tangts;
    g.tuv = p->uv_deriv;
    g.knots[0] = p->u_params;
    g.knots[1] = p->v_params;
    g.n[0] = xar_count(&p->u_params);
    g.n[1] = xar_count(&p->v_params);
    g.tan_cond[0] = p->tan_cond[0];
    g.tan_cond[1] = p->tan_cond[1];
    g.d2 = nullptr;
    g.crvt[0] = g.crvt[1] = 0;
    if (g.n[0] < 2 || g.n[1] < 2)
        return GRID_EMPTY;
    const int32_t points = g.n[0] * g.n[1];
    if (xar_count(&p->i_points) < points || xar_count(&p->u_tangts) < points ||
        xar_count(&p->v_tangts) < points || xar_count(&p->uv_deriv) < points) {
        dbg_err_crash(fn, "arrays shorter than the %d x %d grid", g.n[0], g.n[1]);
        return GRID_BAD;
    }
    return GRID_OK;
}

// The curvature conditions of a SPLSRF2DER whose arrays are there. A condition bit without its
// boundary arrays is reported and the end evaluated as a plain one.
void open_conditions(const prim_splsrf2der* p, grid_view& g, const char* fn) {
    g.d2 = p;
    for (int d = 0; d < 2; ++d) {
        const int32_t along = g.n[1 - d]; // a u boundary holds one vector per v knot
        g.crvt[d] = 0;
        for (int side = 0; side < 2; ++side) {
            const int32_t bit = 1 << side;
            if ((p->crvt_cond[d] & bit) == 0)
                continue;
            const void* der2 = d == 0 ? static_cast<const void*>(&p->u_der2[side])
                                      : static_cast<const void*>(&p->v_der2[side]);
            const void* cross = d == 0 ? static_cast<const void*>(&p->uuv[side])
                                       : static_cast<const void*>(&p->vvu[side]);
            if (xar_count(der2) >= along && xar_count(cross) >= along)
                g.crvt[d] |= bit;
            else
                dbg_err_crash(fn, "%s condition of direction %c without its %d boundary vectors",
                              side == 0 ? "start" : "end", d == 0 ? 'u' : 'v', along);
        }
    }
}

// Where a parameter falls in one direction.
struct dir_place {
    int32_t mid;  // interval index, 0 .. n - 2
    double tau;   // local parameter
    double delta; // interval length (1 for an empty interval)
    bool no_third;
};

// Periodic wrap, interval by bisection and local parameter of p in one direction.
dir_place place_param(double p, const double* knots, int32_t n, bool periodic) {
    if (periodic) {
        const double first = knots[0], last = knots[n - 1], period = last - first;
        if (period > 0.0) {
            if (p < first || p > last) {
                adjust_mod_period(first, &p, period);
                if (p < first)
                    p += period;
            }
            if (p == last)
                p = first;
        }
    }
    // Outside the range the end interval is extrapolated.
    const int32_t mid = param_interval(knots, n, p);
    dir_place pl;
    pl.mid = mid;
    pl.delta = knots[mid + 1] - knots[mid];
    if (pl.delta == 0.0)
        pl.delta = 1.0;
    pl.tau = (p - knots[mid]) / pl.delta;
    // Two patches meet at an interior knot (and at every knot of a closed direction): their
    // third derivatives differ there.
    pl.no_third = (pl.tau < k_tau_zero && (periodic || mid > 0)) ||
                  (pl.tau > k_tau_one && (periodic || mid < n - 2));
    return pl;
}

// The basis of one direction at its place: b[k][f] is the k-th derivative of function f by the
// surface parameter, times the interval length to the order of the datum f weights, so that the
// grid data enter as stored.
struct hermite_dir_basis {
    int count;
    int kind[k_max_funcs];
    double b[k_max_order + 1][k_max_funcs];
};

// `crvt`: the usable curvature conditions of the direction (0 for a plain grid). `max_order` 3
// takes the cubic basis with its third derivatives; below that only up to the second.
void fill_basis(hermite_dir_basis& d, const dir_place& pl, int32_t n, int32_t crvt, int max_order) {
    double raw[k_max_order + 1][k_max_funcs] = {};
    static const int plain[6] = {HK_VALUE0, HK_VALUE1, HK_TAN0, HK_TAN1, HK_CURV0, HK_CURV1};
    std::memcpy(d.kind, plain, sizeof plain);
    if (n == 2 && (crvt & 3) == 3) {
        d.count = 6;
        quintic_hermite_basis(pl.tau, raw[0], raw[1], raw[2], raw[3]);
    } else if (pl.mid == 0 && (crvt & 1)) {
        d.count = 5;
        quartic_hermite_basis(pl.tau, raw[0], raw[1], raw[2], raw[3], 1);
    } else if (pl.mid == n - 2 && (crvt & 2)) {
        d.count = 5;
        d.kind[4] = HK_CURV1;
        quartic_hermite_basis(pl.tau, raw[0], raw[1], raw[2], raw[3], 0);
    } else {
        d.count = 4;
        if (max_order >= 3)
            hermite3_low(pl.tau, raw[0], raw[1], raw[2], raw[3]);
        else
            hermite3(pl.tau, raw[0], raw[1], raw[2]);
    }
    const double inv = 1.0 / pl.delta;
    for (int f = 0; f < d.count; ++f) {
        double scale = 1.0;
        for (int o = 0; o < d.kind[f] / 2; ++o)
            scale *= pl.delta;
        for (int k = 0; k <= k_max_order; ++k) {
            d.b[k][f] = raw[k][f] * scale;
            scale *= inv;
        }
    }
}

// The datum weighted by the u function of kind ku and the v function of kind kv on the patch
// (mid_u, mid_v); null for an absent corner fourth derivative, which counts as zero.
const double* grid_datum(const grid_view& g, int ku, int32_t mid_u, int kv, int32_t mid_v) {
    const int su = ku % 2, sv = kv % 2;
    const int32_t iu = mid_u + su, iv = mid_v + sv;
    const int32_t at = iu * g.n[1] + iv;
    switch ((ku / 2) * 3 + kv / 2) {
    case 0:
        return g.pts[at];
    case 1:
        return g.tv[at];
    case 3:
        return g.tu[at];
    case 4:
        return g.tuv[at];
    // The boundary arrays run along their boundary: a u boundary by the v knot, a v boundary by
    // the u knot.
    case 6:
        return g.d2->u_der2[su][iv];
    case 7:
        return g.d2->uuv[su][iv];
    case 2:
        return g.d2->v_der2[sv][iu];
    case 5:
        return g.d2->vvu[sv][iu];
    default:
        return g.d2->der4[2 * su + sv];
    }
}

// The derivatives a caller asks for, by (order in u, order in v).
struct der_request {
    bool want[k_max_order + 1][k_max_order + 1] = {};
    bool third_status = false; // the third derivatives Suuu and Svvv are asked for
    int max_order = 2;         // k_max_order: the cubic basis with its third derivatives
};

struct patch_result {
    double d[k_max_order + 1][k_max_order + 1][3];
    bool no_third[2]; // Suuu (index 0) or Svvv (1) has no value at the parameter
};

// The requested derivatives S^(k,l) of the patch holding uv.
void patch_derivs(const grid_view& g, const double uv[2], const der_request& rq, patch_result& r) {
    dir_place pl[2];
    hermite_dir_basis bs[2];
    for (int d = 0; d < 2; ++d) {
        pl[d] = place_param(uv[d], g.knots[d], g.n[d], g.tan_cond[d] == SRF_TAN_COND_PERIODIC);
        fill_basis(bs[d], pl[d], g.n[d], g.crvt[d], rq.max_order);
        r.no_third[d] = rq.third_status && pl[d].no_third;
    }
    const hermite_dir_basis &bu = bs[0], &bv = bs[1];

    double geo[k_max_funcs][k_max_funcs][3];
    for (int a = 0; a < bu.count; ++a)
        for (int b = 0; b < bv.count; ++b) {
            const double* x = grid_datum(g, bu.kind[a], pl[0].mid, bv.kind[b], pl[1].mid);
            for (int c = 0; c < 3; ++c)
                geo[a][b][c] = x != nullptr ? x[c] : 0.0;
        }
    // Sum over u first, once per u order, then over v for each requested pair.
    for (int k = 0; k <= k_max_order; ++k) {
        bool any = false;
        for (int l = 0; l <= k_max_order; ++l)
            any = any || rq.want[k][l];
        if (!any)
            continue;
        double w[k_max_funcs][3];
        for (int b = 0; b < bv.count; ++b) {
            w[b][0] = w[b][1] = w[b][2] = 0.0;
            for (int a = 0; a < bu.count; ++a) {
                const double h = bu.b[k][a];
                for (int c = 0; c < 3; ++c)
                    w[b][c] += h * geo[a][b][c];
            }
        }
        for (int l = 0; l <= k_max_order; ++l) {
            if (!rq.want[k][l])
                continue;
            double* out = r.d[k][l];
            out[0] = out[1] = out[2] = 0.0;
            for (int b = 0; b < bv.count; ++b) {
                const double h = bv.b[l][b];
                for (int c = 0; c < 3; ++c)
                    out[c] += h * w[b][c];
            }
        }
    }
    if (r.no_third[0] && rq.want[3][0])
        r.d[3][0][0] = r.d[3][0][1] = r.d[3][0][2] = 0.0;
    if (r.no_third[1] && rq.want[0][3])
        r.d[0][3][0] = r.d[0][3][1] = r.d[0][3][2] = 0.0;
}

// The evaluator's outputs; any may be null.
struct srf_outputs {
    double* point;
    double* der1;   // Su, Sv
    double* der2;   // Suu, Suv, Svv
    double* der3;   // Suuu, Suuv, Suvv, Svvv
    double* mixed;  // Suuv, Suvv
    double* suuvv;  // Suuvv
    double* normal; // unit Su x Sv times the sign of orient
};

der_request request_for(const srf_outputs& o) {
    der_request rq;
    rq.want[0][0] = o.point != nullptr;
    if (o.der1 != nullptr || o.normal != nullptr)
        rq.want[1][0] = rq.want[0][1] = true;
    if (o.der2 != nullptr)
        rq.want[2][0] = rq.want[1][1] = rq.want[0][2] = true;
    if (o.der3 != nullptr) {
        rq.want[3][0] = rq.want[2][1] = rq.want[1][2] = rq.want[0][3] = true;
        rq.third_status = true;
        rq.max_order = k_max_order;
    }
    if (o.mixed != nullptr)
        rq.want[2][1] = rq.want[1][2] = true;
    if (o.suuvv != nullptr)
        rq.want[2][2] = true;
    return rq;
}

void copy3(const double* from, double* to) {
    to[0] = from[0], to[1] = from[1], to[2] = from[2];
}

// The unit normal along su x sv, turned for a negative orient; zero where it has no direction
// (the dispatcher repairs such normals).
void oriented_normal(const double* su, const double* sv, int orient, double* normal) {
    double n[3];
    cross(su, sv, n);
    if (orient < 0)
        n[0] = -n[0], n[1] = -n[1], n[2] = -n[2];
    normalize_vector(n, normal);
}

// The third-derivative status of a result.
int third_status(const patch_result& r) {
    if (r.no_third[0] && r.no_third[1])
        return SRF_DER3_NONE;
    if (r.no_third[0])
        return SRF_DER3_NO_UUU;
    if (r.no_third[1])
        return SRF_DER3_NO_VVV;
    return K_OK;
}

// Evaluates an opened grid into the outputs; the third-derivative status.
int eval_grid(const grid_view& g, int orient, const double uv[2], const srf_outputs& o) {
    const der_request rq = request_for(o);
    patch_result r;
    patch_derivs(g, uv, rq, r);
    if (o.point)
        copy3(r.d[0][0], o.point);
    if (o.der1) {
        copy3(r.d[1][0], o.der1);
        copy3(r.d[0][1], o.der1 + 3);
    }
    if (o.der2) {
        copy3(r.d[2][0], o.der2);
        copy3(r.d[1][1], o.der2 + 3);
        copy3(r.d[0][2], o.der2 + 6);
    }
    if (o.der3) {
        copy3(r.d[3][0], o.der3);
        copy3(r.d[2][1], o.der3 + 3);
        copy3(r.d[1][2], o.der3 + 6);
        copy3(r.d[0][3], o.der3 + 9);
    }
    if (o.mixed) {
        copy3(r.d[2][1], o.mixed);
        copy3(r.d[1][2], o.mixed + 3);
    }
    if (o.suuvv)
        copy3(r.d[2][2], o.suuvv);
    if (o.normal)
        oriented_normal(r.d[1][0], r.d[0][1], orient, o.normal);
    return o.der3 != nullptr ? third_status(r) : K_OK;
}

// Null arguments and parameters that are no numbers are refused, reported under the caller.
bool bad_input(const void* prim, const double uv[2], const char* fn) {
    if (prim == nullptr || uv == nullptr) {
        dbg_err_crash(fn, "NULL pointer");
        return true;
    }
    if (!std::isfinite(uv[0]) || !std::isfinite(uv[1])) {
        dbg_err_crash(fn, "parameters (%g, %g) are not finite", uv[0], uv[1]);
        return true;
    }
    return false;
}

// A grid primitive evaluated into the outputs: the status of eval_grid, 0 with nothing computed
// for fewer than two knots, K_INVALID_INPUT for bad input. A SPLSRF2DER adds its curvature
// conditions to the grid.
template <class Prim>
int eval_grid_prim(const Prim* prim, int orient, const double uv[2], const srf_outputs& o,
                   const char* fn) {
    if (bad_input(prim, uv, fn))
        return K_INVALID_INPUT;
    grid_view g;
    switch (open_grid(prim, g, fn)) {
    case GRID_EMPTY:
        return K_OK;
    case GRID_BAD:
        return K_INVALID_INPUT;
    case GRID_OK:
        break;
    }
    if constexpr (std::is_same_v<Prim, prim_splsrf2der>)
        open_conditions(prim, g, fn);
    return eval_grid(g, orient, uv, o);
}

// ---- Cylindrical coordinates ----------------------------------------------------------------
// A function of (u, v) as its Taylor coefficients up to the total order 3: the derivative
// d^(i+j) / du^i dv^j divided by i! j!, in the order 1, u, v, uu, uv, vv, uuu, uuv, uvv, vvv.
// Products and the cosine and sine of such jets carry the chain rule through (r cos a, r sin a).
constexpr int k_jet_size = 10;
constexpr int k_jet_i[k_jet_size] = {0, 1, 0, 2, 1, 0, 3, 2, 1, 0};
constexpr int k_jet_j[k_jet_size] = {0, 0, 1, 0, 1, 2, 0, 1, 2, 3};
constexpr double k_jet_fact[k_jet_size] = {1, 1, 1, 2, 1, 2, 6, 2, 2, 6}; // i! j!

struct jet {
    double c[k_jet_size];
};

constexpr int jet_index(int i, int j) {
    return (i + j) * (i + j + 1) / 2 + j;
}

jet jet_mul(const jet& a, const jet& b) {
    jet r{};
    for (int p = 0; p < k_jet_size; ++p) {
        if (a.c[p] == 0.0)
            continue;
        for (int q = 0; q < k_jet_size; ++q) {
            const int i = k_jet_i[p] + k_jet_i[q], j = k_jet_j[p] + k_jet_j[q];
            if (i + j <= k_max_order)
                r.c[jet_index(i, j)] += a.c[p] * b.c[q];
        }
    }
    return r;
}

// cos and sin of the jet a = a0 + e: cos a0 (1 - e^2/2) - sin a0 (e - e^3/6) and its sibling,
// exact to the third order since e has no constant term.
void jet_cos_sin(const jet& a, jet& cos_a, jet& sin_a) {
    jet e = a;
    e.c[0] = 0.0;
    const jet e2 = jet_mul(e, e);
    const jet e3 = jet_mul(e2, e);
    const double c0 = std::cos(a.c[0]), s0 = std::sin(a.c[0]);
    for (int p = 0; p < k_jet_size; ++p) {
        const double even = (p == 0 ? 1.0 : 0.0) - 0.5 * e2.c[p];
        const double odd = e.c[p] - e3.c[p] / 6.0;
        cos_a.c[p] = c0 * even - s0 * odd;
        sin_a.c[p] = s0 * even + c0 * odd;
    }
}

} // namespace

// ---- SPLSRF ---------------------------------------------------------------------------------

int eval_splsrf_low(const prim_splsrf* prim, int orient, const double uv[2], double* point,
                    double* der1, double* der2, double* der3, double* normal) {
    const srf_outputs o{point, der1, der2, der3, nullptr, nullptr, normal};
    return eval_grid_prim(prim, orient, uv, o, "eval_splsrf_low");
}

int eval_splsrf(const prim_splsrf* prim, int orient, const double uv[2], double* point,
                double* der1, double* der2, double* normal) {
    const srf_outputs o{point, der1, der2, nullptr, nullptr, nullptr, normal};
    return eval_grid_prim(prim, orient, uv, o, "eval_splsrf");
}

int eval_splsrf_pnt(const prim_splsrf* prim, int orient, const double uv[2], double* point,
                    double* der1, double* der2, double* mixed, double* suuvv, double* normal) {
    const srf_outputs o{point, der1, der2, nullptr, mixed, suuvv, normal};
    return eval_grid_prim(prim, orient, uv, o, "eval_splsrf_pnt");
}

// ---- CYL_SPLSRF -----------------------------------------------------------------------------

int eval_cyl_splsrf(const prim_cyl_splsrf* prim, int orient, const double uv[2], double* point,
                    double* der1, double* der2, double* der3, double* normal) {
    static const char* const fn = "eval_cyl_splsrf";
    if (bad_input(prim, uv, fn))
        return K_INVALID_INPUT;
    grid_view g;
    switch (open_grid(&prim->splsrf, g, fn)) {
    case GRID_EMPTY:
        return K_OK;
    case GRID_BAD:
        return K_INVALID_INPUT;
    case GRID_OK:
        break;
    }
    // The (radius, angle, height) grid up to the highest order asked for.
    int order = -1;
    if (point)
        order = 0;
    if (der1 || normal)
        order = 1;
    if (der2)
        order = 2;
    if (der3)
        order = 3;
    if (order < 0)
        return K_OK;
    der_request rq;
    for (int k = 0; k <= order; ++k)
        for (int l = 0; k + l <= order; ++l)
            rq.want[k][l] = true;
    if (der3) {
        rq.third_status = true;
        rq.max_order = k_max_order;
    }
    patch_result r;
    patch_derivs(g, uv, rq, r);

    jet rho{}, ang{}, hgt{};
    for (int p = 0; p < k_jet_size; ++p) {
        const int k = k_jet_i[p], l = k_jet_j[p];
        if (k + l > order)
            continue;
        const double* d = r.d[k][l];
        rho.c[p] = d[0] / k_jet_fact[p];
        ang.c[p] = d[1] / k_jet_fact[p];
        hgt.c[p] = d[2] / k_jet_fact[p];
    }
    if (std::fabs(ang.c[0]) >= k_angle_reduce)
        adjust_angle(0.0, &ang.c[0]);
    jet cos_a, sin_a;
    jet_cos_sin(ang, cos_a, sin_a);
    const jet x = jet_mul(rho, cos_a), y = jet_mul(rho, sin_a);

    // Derivative (k, l) of the local point, mapped by the axes.
    double world[k_jet_size][3];
    for (int p = 0; p < k_jet_size; ++p) {
        if (k_jet_i[p] + k_jet_j[p] > order)
            continue;
        const double local[3] = {x.c[p] * k_jet_fact[p], y.c[p] * k_jet_fact[p],
                                 hgt.c[p] * k_jet_fact[p]};
        if (p == 0)
            trfxpnt(prim->local_sys, local, world[p]);
        else
            matrix_x_vector(prim->local_sys, local, world[p]);
    }
    // A third derivative the grid cannot give stays zero after the mapping too.
    if (r.no_third[0])
        world[jet_index(3, 0)][0] = world[jet_index(3, 0)][1] = world[jet_index(3, 0)][2] = 0.0;
    if (r.no_third[1])
        world[jet_index(0, 3)][0] = world[jet_index(0, 3)][1] = world[jet_index(0, 3)][2] = 0.0;

    if (point)
        copy3(world[0], point);
    if (der1) {
        copy3(world[jet_index(1, 0)], der1);
        copy3(world[jet_index(0, 1)], der1 + 3);
    }
    if (der2) {
        copy3(world[jet_index(2, 0)], der2);
        copy3(world[jet_index(1, 1)], der2 + 3);
        copy3(world[jet_index(0, 2)], der2 + 6);
    }
    if (der3) {
        copy3(world[jet_index(3, 0)], der3);
        copy3(world[jet_index(2, 1)], der3 + 3);
        copy3(world[jet_index(1, 2)], der3 + 6);
        copy3(world[jet_index(0, 3)], der3 + 9);
    }
    if (normal)
        oriented_normal(world[jet_index(1, 0)], world[jet_index(0, 1)], orient, normal);
    return der3 != nullptr ? third_status(r) : K_OK;
}

// ---- SPLSRF2DER -----------------------------------------------------------------------------

int eval_splsrf2der(const prim_splsrf2der* prim, int orient, const double uv[2], double* point,
                    double* der1, double* der2, double* der3, double* extra, double* normal) {
    const srf_outputs o{point, der1, der2, der3, nullptr, extra, normal};
    return eval_grid_prim(prim, orient, uv, o, "eval_splsrf2der");
}

int eval_splsrf2der_mixed(const prim_splsrf2der* prim, int orient, const double uv[2],
                          double* point, double* der1, double* der2, double* mixed, double* extra,
                          double* normal) {
    const srf_outputs o{point, der1, der2, nullptr, mixed, extra, normal};
    return eval_grid_prim(prim, orient, uv, o, "eval_splsrf2der_mixed");
}

// ---- Iso-line derivative splines ------------------------------------------------------------

int splsrf_iso_spline(const geom_record* srf, int a, double x, sec_entity* spline) {
    static const char* const fn = "splsrf_iso_spline";
    if (srf == nullptr || spline == nullptr) {
        dbg_err_crash(fn, "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (srf->geom_type != SPLSRF && srf->geom_type != CYL_SPLSRF)
        return K_NOT_IMPLEMENTED;
    if (srf->srf_prim_ptr == nullptr || (a != 0 && a != 1) || !std::isfinite(x) ||
        (spline->type & SEC_TYPE_CODE_MASK) != SEC_ENT_SPLINE) {
        dbg_err_crash(fn, "bad input: surface data %p, direction %d, parameter %g, entity type %d",
                      static_cast<const void*>(srf->srf_prim_ptr), a, x,
                      spline->type & SEC_TYPE_CODE_MASK);
        return K_INVALID_INPUT;
    }
    const prim_splsrf* grid = srf->geom_type == SPLSRF ? &srf->srf_prim_ptr->splsrf
                                                       : &srf->srf_prim_ptr->cyl_splsrf.splsrf;
    grid_view g;
    switch (open_grid(grid, g, fn)) {
    case GRID_EMPTY:
        return K_FAILED;
    case GRID_BAD:
        return K_INVALID_INPUT;
    case GRID_OK:
        break;
    }
    // On a knot line the grid holds the derivative and its twist exactly.
    int32_t knot = 0;
    if (binary_srch_doubles(g.n[a], g.knots[a], x, k_iso_knot_tol, &knot) != 0)
        return splsrf_get_array_by_name(grid, a == 0 ? SPLSRF_LINE_IN_V : SPLSRF_LINE_IN_U, knot,
                                        a == 0 ? "u_tangts" : "v_tangts", spline);

    const int32_t count = g.n[1 - a];
    const double* along = g.knots[1 - a];
    resize_spline(spline, count);
    auto* s = reinterpret_cast<sec_spline*>(spline);
    if (xar_count(&s->i_pnts) != count || xar_count(&s->tangts) != count ||
        xar_count(&s->params) != count) {
        dbg_err_syserr(fn, "spline arrays not resized to %d", count);
        return K_FAILED;
    }
    s->tan_cond = SPL_COND_TAN_START | SPL_COND_TAN_END;
    for (int32_t k = 0; k < count; ++k) {
        double uv[2];
        uv[a] = x;
        uv[1 - a] = along[k];
        double der1[6], der2[9];
        eval_splsrf_low(grid, 1, uv, nullptr, der1, der2, nullptr, nullptr);
        s->params[k] = along[k];
        copy3(der1 + 3 * a, s->i_pnts[k]);
        copy3(der2 + 3, s->tangts[k]);
    }
    return K_OK;
}
