// Tangents of interpolating cubic splines. For the Hermite cubics through points P[i] at
// parameters u[i], with D[i] = u[i+1] - u[i], continuity of the second derivative at an inner
// knot i asks, scaled by 1 / (D[i-1] D[i]),
//     e T[i-1] + 2 (e + h) T[i] + h T[i+1] = 3 (h^2 (P[i+1] - P[i]) + e^2 (P[i] - P[i-1]))
// with e = 1 / D[i-1] and h = 1 / D[i]. The two end rows come from the end conditions: a given
// tangent, a zero second derivative, the tangent of the parabola or of the circle through the
// three end points, or not-a-knot (the third derivative continuous at the second knot from that
// end), which is folded into the neighbouring inner row so that the matrix stays tridiagonal.
// A closed spline closes the system cyclically. Every curve of a grid shares the coefficients;
// the right-hand sides are written into the tangent grid, which the solver turns into tangents.
#include <sectools/spline_compute.h>

#include <sectools/arc_3_points.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_kinds.h>
#include <sectools/spline.h>

#include <qb/har.h>
#include <qb/linalg.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int32_t k_spc_start_bits =
    SPL_COND_TAN_START | SPL_COND_NAT_START | SPL_COND_PARAB_START | SPL_COND_CIRC_START;
constexpr int32_t k_spc_end_bits =
    SPL_COND_TAN_END | SPL_COND_NAT_END | SPL_COND_PARAB_END | SPL_COND_CIRC_END;

// The shape of a grid: n knots per curve, `curves` curves.
struct spc_shape {
    int32_t n_a;
    int32_t n_b;
    int32_t dim;
    int32_t direction;
    int32_t n() const { return direction != 0 ? n_a : n_b; }
    int32_t curves() const { return direction != 0 ? n_b : n_a; }
    // The point index (a-index fastest) of knot k of curve c.
    int64_t index(int32_t c, int32_t k) const {
        return direction != 0 ? int64_t(c) * n_a + k : int64_t(k) * n_a + c;
    }
};

// A grid held in one block of doubles.
struct spc_flat {
    spc_shape s;
    const double* points;
    double* rhs;
    const double* params;
    const double* pnt(int32_t c, int32_t k) const { return points + s.index(c, k) * s.dim; }
    double* tan(int32_t c, int32_t k) const { return rhs + s.index(c, k) * s.dim; }
    double u(int32_t k) const { return params[k]; }
};

// A grid held in chunked arrays of dim-double elements (parameters: one double each).
struct spc_chunked {
    spc_shape s;
    const void* points;
    void* rhs;
    const void* params;
    const double* pnt(int32_t c, int32_t k) const {
        return static_cast<const double*>(har_access(points, int32_t(s.index(c, k))));
    }
    double* tan(int32_t c, int32_t k) const {
        return static_cast<double*>(har_access(rhs, int32_t(s.index(c, k))));
    }
    double u(int32_t k) const { return *static_cast<const double*>(har_access(params, k)); }
};

// knot m of every curve's tangent = a * (fixed vector of the curve) + b * (knot k of `from`);
// with no fixed vectors the first term is left out.
template <typename G>
void spc_lincom_knot(const G& g, double a, const double* fixed, double b, const double* from_k,
                     int32_t c, double* out) {
    for (int32_t j = 0; j < g.s.dim; ++j)
        out[j] = (fixed != nullptr ? a * fixed[size_t(c) * g.s.dim + j] : 0.0) + b * from_k[j];
}

template <typename G>
void spc_inner_rows(const G& g, double* sub, double* diag, double* super) {
    const int32_t n = g.s.n();
    const int32_t dim = g.s.dim;
    for (int32_t i = 1; i + 1 < n; ++i) {
        const double e = 1.0 / (g.u(i) - g.u(i - 1));
        const double h = 1.0 / (g.u(i + 1) - g.u(i));
        sub[i] += e;
        super[i] += h;
        diag[i] += 2.0 * (e + h);
        for (int32_t c = 0; c < g.s.curves(); ++c) {
            const double* p0 = g.pnt(c, i - 1);
            const double* p1 = g.pnt(c, i);
            const double* p2 = g.pnt(c, i + 1);
            double* r = g.tan(c, i);
            for (int32_t j = 0; j < dim; ++j)
                r[j] = 3.0 * (h * h * (p2[j] - p1[j]) + e * e * (p1[j] - p0[j]));
        }
    }
}

// The tangent at `a` of the circle through a, b and c, as long as the arc from a to c over
// `span`: r phi D / span, D the unit vector of ((b - a) x (c - a)) x (a - Q), Q the centre.
// Without a circle (collinear or coincident points, c at the centre, or not three coordinates)
// the chord slope (b - a) / `first_step`.
void spc_circle_tangent(const double* a, const double* b, const double* c, int32_t dim, double span,
                        double first_step, double* out) {
    double pa[3] = {0, 0, 0}, pb[3] = {0, 0, 0}, pc[3] = {0, 0, 0};
    double radius = 0.0, centre[3], phi = 0.0;
    int status = ARC3_COLLINEAR;
    if (dim <= 3) {
        std::copy_n(a, dim, pa);
        std::copy_n(b, dim, pb);
        std::copy_n(c, dim, pc);
        status = arc_3_points(pa, pb, pc, &radius, centre, nullptr, nullptr, &phi);
    }
    double dir[3];
    if (status == ARC3_FOUND) {
        double ab[3], ac[3], n[3], qa[3], d[3];
        vsub3(pb, pa, ab);
        vsub3(pc, pa, ac);
        cross(ab, ac, n);
        vsub3(pa, centre, qa);
        cross(n, qa, d);
        if (normalize_vector(d, dir) != 0)
            status = ARC3_COLLINEAR;
    }
    if (status != ARC3_FOUND) {
        for (int32_t j = 0; j < dim; ++j)
            out[j] = (b[j] - a[j]) / first_step;
        return;
    }
    for (int32_t j = 0; j < dim; ++j)
        out[j] = radius * phi * dir[j] / span;
}

void spc_identity(double* sub, double* diag, double* super, int32_t row) {
    sub[row] = 0.0;
    diag[row] = 1.0;
    super[row] = 0.0;
}

// Row 0 or n-1 of a two-point spline whose other end has no condition of its own: the single
// span is a parabola, T0 + T1 = 2 (P1 - P0) / D0 (row 0 written with the opposite sign).
template <typename G>
void spc_parabola_row(const G& g, double* sub, double* diag, double* super, int32_t row) {
    const double d0 = g.u(1) - g.u(0);
    const double sign = row == 0 ? -1.0 : 1.0;
    sub[row] = row == 0 ? 0.0 : 1.0;
    diag[row] = sign;
    super[row] = row == 0 ? -1.0 : 0.0;
    for (int32_t c = 0; c < g.s.curves(); ++c) {
        const double* p0 = g.pnt(c, 0);
        const double* p1 = g.pnt(c, 1);
        double* r = g.tan(c, row);
        for (int32_t j = 0; j < g.s.dim; ++j)
            r[j] = row == 0 ? 2.0 * (p0[j] - p1[j]) / d0 : 2.0 * (p1[j] - p0[j]) / d0;
    }
}

template <typename G>
void spc_start_row(const G& g, int32_t flags, double* sub, double* diag, double* super) {
    const int32_t dim = g.s.dim;
    const int32_t curves = g.s.curves();
    if (flags & SPL_COND_TAN_START) {
        spc_identity(sub, diag, super, 0);
        return;
    }
    const double d0 = g.u(1) - g.u(0);
    if (flags & SPL_COND_NAT_START) {
        diag[0] = 2.0;
        super[0] = 1.0;
        sub[0] = 0.0;
        for (int32_t c = 0; c < curves; ++c) {
            const double* p0 = g.pnt(c, 0);
            const double* p1 = g.pnt(c, 1);
            double* r = g.tan(c, 0);
            for (int32_t j = 0; j < dim; ++j)
                r[j] = 3.0 * (p1[j] - p0[j]) / d0;
        }
        return;
    }
    if (flags & SPL_COND_PARAB_START) {
        spc_identity(sub, diag, super, 0);
        const double l = 1.0 / d0;
        const double m = 1.0 / (g.u(2) - g.u(0));
        for (int32_t c = 0; c < curves; ++c) {
            const double* p0 = g.pnt(c, 0);
            const double* p1 = g.pnt(c, 1);
            const double* p2 = g.pnt(c, 2);
            double* r = g.tan(c, 0);
            for (int32_t j = 0; j < dim; ++j)
                r[j] = (l * l * (p1[j] - p0[j]) - m * m * (p2[j] - p0[j])) / (l - m);
        }
        return;
    }
    if (flags & SPL_COND_CIRC_START) {
        spc_identity(sub, diag, super, 0);
        const double span = g.u(2) - g.u(0);
        for (int32_t c = 0; c < curves; ++c)
            spc_circle_tangent(g.pnt(c, 0), g.pnt(c, 1), g.pnt(c, 2), dim, span, d0, g.tan(c, 0));
        return;
    }
    // Not-a-knot at u1, folded into row 1 as the inner rows left it.
    const double d1 = g.u(2) - g.u(1);
    diag[0] = d1 / (d0 * d0) + sub[1];
    super[0] = d1 * (1.0 / (d0 * d0) - 1.0 / (d1 * d1)) + diag[1];
    sub[0] = 0.0;
    for (int32_t c = 0; c < curves; ++c) {
        const double* p0 = g.pnt(c, 0);
        const double* p1 = g.pnt(c, 1);
        const double* p2 = g.pnt(c, 2);
        const double* r1 = g.tan(c, 1);
        double* r = g.tan(c, 0);
        for (int32_t j = 0; j < dim; ++j)
            r[j] = d1 * (2.0 * (p1[j] - p0[j]) / (d0 * d0 * d0) -
                         2.0 * (p2[j] - p1[j]) / (d1 * d1 * d1)) +
                   r1[j];
    }
}

template <typename G>
void spc_end_row(const G& g, int32_t flags, double* sub, double* diag, double* super) {
    const int32_t dim = g.s.dim;
    const int32_t curves = g.s.curves();
    const int32_t last = g.s.n() - 1;
    if (flags & SPL_COND_TAN_END) {
        spc_identity(sub, diag, super, last);
        return;
    }
    const double db = g.u(last) - g.u(last - 1);
    if (flags & SPL_COND_NAT_END) {
        sub[last] = 1.0;
        diag[last] = 2.0;
        super[last] = 0.0;
        for (int32_t c = 0; c < curves; ++c) {
            const double* pa = g.pnt(c, last - 1);
            const double* pb = g.pnt(c, last);
            double* r = g.tan(c, last);
            for (int32_t j = 0; j < dim; ++j)
                r[j] = 3.0 * (pb[j] - pa[j]) / db;
        }
        return;
    }
    if (flags & SPL_COND_PARAB_END) {
        spc_identity(sub, diag, super, last);
        const double nn = 1.0 / db;
        const double m = 1.0 / (g.u(last) - g.u(last - 2));
        for (int32_t c = 0; c < curves; ++c) {
            const double* p3 = g.pnt(c, last - 2);
            const double* p2 = g.pnt(c, last - 1);
            const double* p1 = g.pnt(c, last);
            double* r = g.tan(c, last);
            for (int32_t j = 0; j < dim; ++j)
                r[j] = (nn * nn * (p1[j] - p2[j]) - m * m * (p1[j] - p3[j])) / (nn - m);
        }
        return;
    }
    if (flags & SPL_COND_CIRC_END) {
        spc_identity(sub, diag, super, last);
        const double span = g.u(last) - g.u(last - 2);
        for (int32_t c = 0; c < curves; ++c) {
            // The circle's tangent at the last point, turned to run towards the end.
            double* r = g.tan(c, last);
            spc_circle_tangent(g.pnt(c, last), g.pnt(c, last - 1), g.pnt(c, last - 2), dim, span,
                               db, r);
            for (int32_t j = 0; j < dim; ++j)
                r[j] = -r[j];
        }
        return;
    }
    // Not-a-knot at u[n-2], folded into row n-2.
    const double da = g.u(last - 1) - g.u(last - 2);
    sub[last] = diag[last - 1] - da * (1.0 / (da * da) - 1.0 / (db * db));
    diag[last] = da / (db * db) + super[last - 1];
    super[last] = 0.0;
    for (int32_t c = 0; c < curves; ++c) {
        const double* p3 = g.pnt(c, last - 2);
        const double* p2 = g.pnt(c, last - 1);
        const double* p1 = g.pnt(c, last);
        const double* r2 = g.tan(c, last - 1);
        double* r = g.tan(c, last);
        for (int32_t j = 0; j < dim; ++j)
            r[j] = r2[j] + 2.0 * da * (p1[j] - p2[j]) / (db * db * db) -
                   2.0 * (p2[j] - p3[j]) / (da * da);
    }
}

template <typename G>
void spc_end_rows(const G& g, int32_t flags, double* sub, double* diag, double* super) {
    const int32_t n = g.s.n();
    const int32_t dim = g.s.dim;
    const int32_t curves = g.s.curves();
    const int32_t last = n - 1;
    if (flags == SPL_COND_CLOSED) {
        // T0 = T[n-1], and continuity at the closing point with the first span after it.
        diag[0] = 1.0;
        super[0] = 0.0;
        sub[0] = -1.0;
        const double jj = 1.0 / (g.u(1) - g.u(0));
        const double kk = 1.0 / (g.u(last) - g.u(last - 1));
        sub[last] = kk;
        diag[last] = 2.0 * (jj + kk);
        super[last] = jj;
        for (int32_t c = 0; c < curves; ++c) {
            const double* p0 = g.pnt(c, 0);
            const double* p1 = g.pnt(c, 1);
            const double* pa = g.pnt(c, last - 1);
            const double* pb = g.pnt(c, last);
            double* r0 = g.tan(c, 0);
            double* r = g.tan(c, last);
            for (int32_t j = 0; j < dim; ++j) {
                r0[j] = 0.0;
                r[j] = 3.0 * kk * kk * (pb[j] - pa[j]) + 3.0 * jj * jj * (p1[j] - p0[j]);
            }
        }
        return;
    }
    if (n == 3 && flags == 0) {
        // Both end spans without a third derivative: the parabola through the three points.
        const double d0 = g.u(1) - g.u(0);
        const double d1 = g.u(2) - g.u(1);
        diag[0] = -1.0;
        super[0] = -1.0;
        sub[0] = 0.0;
        sub[2] = 1.0;
        diag[2] = 1.0;
        super[2] = 0.0;
        for (int32_t c = 0; c < curves; ++c) {
            const double* p0 = g.pnt(c, 0);
            const double* p1 = g.pnt(c, 1);
            const double* p2 = g.pnt(c, 2);
            double* r0 = g.tan(c, 0);
            double* r2 = g.tan(c, 2);
            for (int32_t j = 0; j < dim; ++j) {
                r0[j] = 2.0 * (p0[j] - p1[j]) / d0;
                r2[j] = 2.0 * (p2[j] - p1[j]) / d1;
            }
        }
        return;
    }
    if (n == 2) {
        // An end condition that needs a third point leaves that end free: the other end's row
        // and the single span's parabola decide.
        const bool start_free = (flags & (SPL_COND_TAN_START | SPL_COND_NAT_START)) == 0;
        const bool end_free = (flags & (SPL_COND_TAN_END | SPL_COND_NAT_END)) == 0;
        if (start_free && end_free) {
            // Neither end has a row of its own: both tangents are the chord.
            const double d0 = g.u(1) - g.u(0);
            for (int32_t row : {0, 1}) {
                spc_identity(sub, diag, super, row);
                for (int32_t c = 0; c < curves; ++c) {
                    const double* p0 = g.pnt(c, 0);
                    const double* p1 = g.pnt(c, 1);
                    double* r = g.tan(c, row);
                    for (int32_t j = 0; j < dim; ++j)
                        r[j] = (p1[j] - p0[j]) / d0;
                }
            }
            return;
        }
        if (start_free)
            spc_parabola_row(g, sub, diag, super, 0);
        else
            spc_start_row(g, flags, sub, diag, super);
        if (end_free && !start_free)
            spc_parabola_row(g, sub, diag, super, last);
        else if (!end_free)
            spc_end_row(g, flags, sub, diag, super);
        return;
    }
    spc_start_row(g, flags, sub, diag, super);
    spc_end_row(g, flags, sub, diag, super);
}

// The two-point chord for every curve of a grid: T0 = T1 = (P1 - P0) / (u1 - u0).
template <typename G>
void spc_chord(const G& g) {
    const double d0 = g.u(1) - g.u(0);
    for (int32_t c = 0; c < g.s.curves(); ++c) {
        const double* p0 = g.pnt(c, 0);
        const double* p1 = g.pnt(c, 1);
        double* t0 = g.tan(c, 0);
        double* t1 = g.tan(c, 1);
        for (int32_t j = 0; j < g.s.dim; ++j) {
            t1[j] = (p1[j] - p0[j]) / d0;
            t0[j] = t1[j];
        }
    }
}

// Two free ends of a two-point spline: the chord; only a given or natural end has a row.
bool spc_two_point_chord(int32_t n, int32_t flags) {
    if (n != 2 || flags == SPL_COND_CLOSED)
        return false;
    return (flags &
            (SPL_COND_TAN_START | SPL_COND_NAT_START | SPL_COND_TAN_END | SPL_COND_NAT_END)) == 0;
}

bool spc_shape_ok(const spc_shape& s) {
    return s.n_a >= 1 && s.n_b >= 1 && s.dim >= 1;
}

// Every point finite, and the end tangents the conditions take as given.
template <typename G>
bool spc_finite_input(const G& g, int32_t flags) {
    const int32_t n = g.s.n();
    const bool closed = flags == SPL_COND_CLOSED;
    for (int32_t c = 0; c < g.s.curves(); ++c)
        for (int32_t k = 0; k < n; ++k) {
            const double* p = g.pnt(c, k);
            const bool given = !closed && ((k == 0 && (flags & SPL_COND_TAN_START) != 0) ||
                                           (k == n - 1 && (flags & SPL_COND_TAN_END) != 0));
            const double* t = given ? g.tan(c, k) : nullptr;
            for (int32_t j = 0; j < g.s.dim; ++j)
                if (!std::isfinite(p[j]) || (t != nullptr && !std::isfinite(t[j])))
                    return false;
        }
    return true;
}

template <typename G>
bool spc_params_increase(const G& g) {
    for (int32_t k = 0; k + 1 < g.s.n(); ++k)
        if (!(g.u(k + 1) > g.u(k)) || !std::isfinite(g.u(k + 1) - g.u(k)))
            return false;
    return true;
}

// The second-derivative conditions folded into rows 1 and n-2 (see add_spline_2der_rows).
template <typename G>
void spc_2der_rows(const G& g, int32_t cond2, const double* start2, const double* end2,
                   double* super, double* diag, double* sub) {
    const int32_t n = g.s.n();
    const int32_t dim = g.s.dim;
    if (n <= 2)
        return;
    if ((cond2 & 1) && start2 != nullptr) {
        const double d0 = g.u(1) - g.u(0);
        const double d1 = g.u(2) - g.u(1);
        sub[1] = 0.0;
        super[1] *= 2.0;
        diag[1] = 2.0 * diag[1] + 2.0 / d0;
        for (int32_t c = 0; c < g.s.curves(); ++c) {
            const double* p0 = g.pnt(c, 0);
            const double* p1 = g.pnt(c, 1);
            const double* p2 = g.pnt(c, 2);
            const double* t0 = g.tan(c, 0);
            const double* a0 = start2 + size_t(c) * dim;
            double* r = g.tan(c, 1);
            for (int32_t j = 0; j < dim; ++j)
                r[j] = -a0[j] - 6.0 * t0[j] / d0 + 12.0 * (p1[j] - p0[j]) / (d0 * d0) +
                       6.0 * (p2[j] - p1[j]) / (d1 * d1);
        }
    }
    if ((cond2 & 2) && end2 != nullptr) {
        const int32_t last = n - 1;
        const double db = g.u(last) - g.u(last - 1);
        const double da = g.u(last - 1) - g.u(last - 2);
        super[last - 1] = 0.0;
        sub[last - 1] *= 2.0;
        diag[last - 1] = 2.0 * diag[last - 1] + 2.0 / db;
        for (int32_t c = 0; c < g.s.curves(); ++c) {
            const double* p3 = g.pnt(c, last - 2);
            const double* p2 = g.pnt(c, last - 1);
            const double* p1 = g.pnt(c, last);
            const double* t1 = g.tan(c, last);
            const double* a1 = end2 + size_t(c) * dim;
            double* r = g.tan(c, last - 1);
            for (int32_t j = 0; j < dim; ++j)
                r[j] = a1[j] - 6.0 * t1[j] / db + 12.0 * (p1[j] - p2[j]) / (db * db) +
                       6.0 * (p2[j] - p3[j]) / (da * da);
        }
    }
}

// Solves the rows of a closed spline. The row of the closing knot couples T[n-2] and T[1]
// around T[n-1] = T[0]; the base library's cyclic solver couples its last row with its first
// unknown, so the knots 0 .. n-2 of every spline are gathered into a cyclic system of n - 1
// unknowns whose first row is the closing row, solved, and T[n-1] set to T[0].
template <typename G>
bool spc_solve_closed(const G& g, const double* sub, const double* diag, const double* super) {
    const int32_t n = g.s.n();
    const int32_t m = n - 1;
    const int32_t dim = g.s.dim;
    const int32_t curves = g.s.curves();
    std::vector<double> csub(sub, sub + m), cdiag(diag, diag + m), csuper(super, super + m);
    csub[0] = sub[n - 1];
    cdiag[0] = diag[n - 1];
    csuper[0] = super[n - 1];
    if (m == 1) {
        // One unknown, its own neighbour on both sides.
        cdiag[0] += csub[0] + csuper[0];
        csub[0] = csuper[0] = 0.0;
    }
    std::vector<double> x(size_t(m) * curves * dim);
    for (int32_t c = 0; c < curves; ++c)
        for (int32_t k = 0; k < m; ++k) {
            const double* r = g.tan(c, k == 0 ? n - 1 : k);
            std::copy_n(r, dim, &x[(size_t(c) * m + k) * dim]);
        }
    if (solve_3_diago_lin(m, curves, dim, csub.data(), cdiag.data(), csuper.data(), 1,
                          m == 1 ? 1 : 0, x.data()) != QB_SOLVE_OK)
        return false;
    for (int32_t c = 0; c < curves; ++c) {
        for (int32_t k = 0; k < m; ++k)
            std::copy_n(&x[(size_t(c) * m + k) * dim], dim, g.tan(c, k));
        std::copy_n(&x[size_t(c) * m * dim], dim, g.tan(c, n - 1));
    }
    return true;
}

} // namespace

namespace {

// The tridiagonal system of the tangents: inner rows, end rows and (with cond2, open splines
// only) the rows of held end second derivatives (none when cond2 is 0), solved in place. The
// right-hand sides overwrite the grid, so it is kept for a system that cannot be solved.
int spc_solve_tangents(const spc_flat& g, int32_t tan_cond, int32_t cond2, const double* start2,
                       const double* end2) {
    const int32_t n = g.s.n();
    const size_t total = size_t(g.s.n_a) * size_t(g.s.n_b) * size_t(g.s.dim);
    std::vector<double> kept(g.rhs, g.rhs + total);
    std::vector<double> sub(n, 0.0), diag(n, 0.0), super(n, 0.0);
    spc_inner_rows(g, sub.data(), diag.data(), super.data());
    spc_end_rows(g, tan_cond, sub.data(), diag.data(), super.data());
    bool solved;
    if (tan_cond == SPL_COND_CLOSED) {
        solved = spc_solve_closed(g, sub.data(), diag.data(), super.data());
    } else {
        spc_2der_rows(g, cond2, start2, end2, super.data(), diag.data(), sub.data());
        solved = solve_3_diago_lin(g.s.n_a, g.s.n_b, g.s.dim, sub.data(), diag.data(), super.data(),
                                   g.s.direction, 1, g.rhs) == QB_SOLVE_OK;
    }
    if (!solved) {
        std::copy(kept.begin(), kept.end(), g.rhs);
        return SPL_NONE;
    }
    return SPL_OK;
}

} // namespace

extern "C" {

void set_spline_inner_rows(int32_t n_a, int32_t n_b, int32_t dim, const double* points,
                           int32_t direction, const double* params, double* rhs, double* sub,
                           double* diag, double* super) {
    const spc_shape s = {n_a, n_b, dim, direction};
    if (!spc_shape_ok(s) || !points || !params || !rhs || !sub || !diag || !super)
        return;
    spc_inner_rows(spc_flat{s, points, rhs, params}, sub, diag, super);
}

void set_spline_end_rows(int32_t n_a, int32_t n_b, int32_t dim, const double* points,
                         int32_t direction, const double* params, int32_t flags, double* rhs,
                         double* sub, double* diag, double* super) {
    const spc_shape s = {n_a, n_b, dim, direction};
    if (!spc_shape_ok(s) || s.n() < 2 || !points || !params || !rhs || !sub || !diag || !super)
        return;
    spc_end_rows(spc_flat{s, points, rhs, params}, flags, sub, diag, super);
}

int compute_spline(int32_t n_a, int32_t n_b, int32_t dim, const double* points, int32_t direction,
                   const double* params, int32_t tan_cond, double* tangents) {
    const spc_shape s = {n_a, n_b, dim, direction};
    if (points == nullptr || params == nullptr || tangents == nullptr || !spc_shape_ok(s))
        return SPL_NONE;
    const int32_t n = s.n();
    if (n < 2)
        return SPL_OK;
    const spc_flat g = {s, points, tangents, params};
    if (!spc_params_increase(g) || !spc_finite_input(g, tan_cond))
        return SPL_NONE;
    if (spc_two_point_chord(n, tan_cond)) {
        spc_chord(g);
        return SPL_OK;
    }
    return spc_solve_tangents(g, tan_cond, 0, nullptr, nullptr);
}

int compute_huge_spline(int32_t n_a, int32_t n_b, int32_t dim, const void* points,
                        int32_t direction, const void* params, int32_t tan_cond, void* tangents) {
    const spc_shape s = {n_a, n_b, dim, direction};
    if (points == nullptr || params == nullptr || tangents == nullptr || !spc_shape_ok(s))
        return SPL_NONE;
    const int32_t n = s.n();
    if (n < 2)
        return SPL_OK;
    // Every knot must be there, as one element of dim doubles.
    int32_t psize = 0, ptotal = 0, tsize = 0, ttotal = 0, usize = 0, utotal = 0;
    har_params(points, &psize, nullptr, &ptotal);
    har_params(tangents, &tsize, nullptr, &ttotal);
    har_params(params, &usize, nullptr, &utotal);
    const int64_t need = int64_t(n_a) * n_b;
    if (size_t(psize) != dim * sizeof(double) || size_t(tsize) != dim * sizeof(double) ||
        size_t(usize) != sizeof(double) || ptotal < need || ttotal < need || utotal < n)
        return SPL_NONE;
    const spc_chunked g = {s, points, tangents, params};
    if (!spc_params_increase(g) || !spc_finite_input(g, tan_cond))
        return SPL_NONE;
    if (spc_two_point_chord(n, tan_cond)) {
        spc_chord(g);
        return SPL_OK;
    }
    std::vector<double> sub(n, 0.0), diag(n, 0.0), super(n, 0.0);
    spc_inner_rows(g, sub.data(), diag.data(), super.data());
    spc_end_rows(g, tan_cond, sub.data(), diag.data(), super.data());
    if (tan_cond == SPL_COND_CLOSED)
        return spc_solve_closed(g, sub.data(), diag.data(), super.data()) ? SPL_OK : SPL_NONE;
    if (solve_huge_3_diago_lin(n_a, n_b, dim, sub.data(), diag.data(), super.data(), direction, 1,
                               tangents) != QB_SOLVE_OK)
        return SPL_NONE;
    return SPL_OK;
}

int add_spline_2der_rows(int32_t n_a, int32_t n_b, int32_t dim, int32_t direction, int32_t cond2,
                         const double* params, const double* points, double* rhs,
                         const double* start2, const double* end2, double* super, double* diag,
                         double* sub) {
    const spc_shape s = {n_a, n_b, dim, direction};
    if (!spc_shape_ok(s) || !points || !params || !rhs || !sub || !diag || !super)
        return 0;
    spc_2der_rows(spc_flat{s, points, rhs, params}, cond2, start2, end2, super, diag, sub);
    return 0;
}

int compute_3pnt_spline_w_2der(int32_t n_a, int32_t n_b, int32_t dim, const double* points,
                               int32_t direction, const double* params, int32_t tan_cond,
                               int32_t cond2, const double* start2, const double* end2,
                               double* tangents) {
    const spc_shape s = {n_a, n_b, dim, direction};
    if (!spc_shape_ok(s) || !points || !params || !tangents || !start2 || !end2)
        return SPL_NONE;
    if (s.n() != 3 || (tan_cond != 3 && cond2 != 3))
        dbg_err_crash("compute_3pnt_spline_w_2der", "Wrong end conditions");
    if (s.n() != 3)
        return SPL_NONE;
    const spc_flat g = {s, points, tangents, params};
    if (!spc_params_increase(g))
        return SPL_NONE;
    const double d0 = g.u(1) - g.u(0);
    const double d1 = g.u(2) - g.u(1);
    for (int32_t c = 0; c < s.curves(); ++c) {
        const double* p0 = g.pnt(c, 0);
        const double* p1 = g.pnt(c, 1);
        const double* p2 = g.pnt(c, 2);
        const double* t0 = g.tan(c, 0);
        const double* t2 = g.tan(c, 2);
        const double* a0 = start2 + size_t(c) * dim;
        const double* a2 = end2 + size_t(c) * dim;
        double* t1 = g.tan(c, 1);
        for (int32_t j = 0; j < dim; ++j)
            t1[j] = (2.0 * d1 * (p1[j] - p0[j]) / d0 + 2.0 * d0 * (p2[j] - p1[j]) / d1 -
                     d1 * t0[j] - d0 * t2[j] - (d0 * d1 / 6.0) * (a0[j] - a2[j])) /
                    (d0 + d1);
    }
    return SPL_OK;
}

int compute_spline_2der(int32_t n_a, int32_t n_b, int32_t dim, const double* points,
                        int32_t direction, const double* params, int32_t tan_cond, int32_t cond2,
                        const double* start2, const double* end2, double* tangents) {
    const spc_shape s = {n_a, n_b, dim, direction};
    if (points == nullptr || params == nullptr || tangents == nullptr || !spc_shape_ok(s))
        return SPL_NONE;
    // A condition whose vectors are missing is no condition.
    if (start2 == nullptr)
        cond2 &= ~1;
    if (end2 == nullptr)
        cond2 &= ~2;
    const int32_t n = s.n();
    if (n < 2)
        return SPL_OK;
    const spc_flat g = {s, points, tangents, params};
    if (!spc_params_increase(g) || !spc_finite_input(g, tan_cond))
        return SPL_NONE;
    if (n == 2 && tan_cond == 0) {
        spc_chord(g);
        return SPL_OK;
    }
    // Two points with both ends held by tangents and second derivatives: nothing to compute.
    if (n == 2 && (cond2 & 3) == 3)
        return SPL_OK;
    if (n == 3 && (cond2 & 3) == 3)
        return compute_3pnt_spline_w_2der(n_a, n_b, dim, points, direction, params, tan_cond, cond2,
                                          start2, end2, tangents);
    if (spc_two_point_chord(n, tan_cond)) {
        spc_chord(g);
        return SPL_OK;
    }
    return spc_solve_tangents(g, tan_cond, cond2, start2, end2);
}

void lincom_knot_vector(int32_t n_a, int32_t n_b, int32_t dim, int32_t direction, double a,
                        const double* fixed, double b, const double* input, int32_t k,
                        double* output, int32_t m) {
    const spc_shape s = {n_a, n_b, dim, direction};
    if (!spc_shape_ok(s) || !input || !output || k < 0 || m < 0 || k >= s.n() || m >= s.n())
        return;
    const spc_flat in = {s, input, nullptr, nullptr};
    for (int32_t c = 0; c < s.curves(); ++c)
        spc_lincom_knot(in, a, fixed, b, in.pnt(c, k), c, output + s.index(c, m) * dim);
}

void set_lsq_tangent_end_rows(int32_t n_a, int32_t n_b, int32_t dim, int32_t direction,
                              const double* given, const double* weights, double* diag,
                              double* super, double* sub, double* rhs, double* first_row,
                              double* last_row) {
    const spc_shape s = {n_a, n_b, dim, direction};
    if (!spc_shape_ok(s) || !given || !diag || !super || !sub || !rhs || !first_row || !last_row)
        return;
    const int32_t n = s.n();
    if (n < 2)
        return;
    // How every tangent answers a unit start tangent (column 0) and a unit end tangent
    // (column 1) with the interior rows as they stand.
    std::vector<double> csub(sub, sub + n), cdiag(diag, diag + n), csuper(super, super + n);
    for (int32_t row : {0, n - 1}) {
        csub[row] = 0.0;
        cdiag[row] = 1.0;
        csuper[row] = 0.0;
    }
    std::vector<double> z(size_t(n) * 2, 0.0);
    z[0] = 1.0;
    z[size_t(n - 1) * 2 + 1] = 1.0;
    if (solve_3_diago_lin(n, 1, 2, csub.data(), cdiag.data(), csuper.data(), 1, 1, z.data()) !=
        QB_SOLVE_OK)
        return;
    const spc_flat g = {s, given, nullptr, nullptr};
    for (int32_t i = 0; i < n; ++i) {
        double w;
        if (weights != nullptr) {
            w = weights[i];
        } else {
            double sum = 0.0;
            for (int32_t c = 0; c < s.curves(); ++c) {
                const double* t = g.pnt(c, i);
                for (int32_t j = 0; j < dim; ++j)
                    sum += t[j] * t[j];
            }
            w = 1.0 / (1e-9 + sum);
        }
        first_row[i] = w * z[size_t(i) * 2];
        last_row[i] = w * z[size_t(i) * 2 + 1];
    }
    const spc_flat out = {s, rhs, rhs, nullptr};
    for (int32_t c = 0; c < s.curves(); ++c) {
        double* r0 = out.tan(c, 0);
        double* r1 = out.tan(c, n - 1);
        for (int32_t j = 0; j < dim; ++j) {
            double a = 0.0, b = 0.0;
            for (int32_t i = 0; i < n; ++i) {
                a += first_row[i] * g.pnt(c, i)[j];
                b += last_row[i] * g.pnt(c, i)[j];
            }
            r0[j] = a;
            r1[j] = b;
        }
    }
}

int spline_from_entity_samples(const sec_entity* source, int32_t count, sec_entity* spline) {
    if (source == nullptr || spline == nullptr || count < 2 ||
        (spline->type & SEC_TYPE_CODE_MASK) != SEC_ENT_SPLINE)
        return SPL_NONE;
    auto* s = reinterpret_cast<sec_spline*>(spline);
    if (xar_resize(&s->i_pnts, count) != 0 || xar_resize(&s->tangts, count) != 0 ||
        xar_resize(&s->params, count) != 0)
        return SPL_NONE;
    s->flip = 1;
    const int32_t code = source->type & SEC_TYPE_CODE_MASK;
    // A closed source gives a closed spline; an open one its end derivatives.
    s->tan_cond = (code == SEC_ENT_CIRCLE || is_full_ellipse(source) != 0)
                      ? SPL_COND_CLOSED
                      : (SPL_COND_TAN_START | SPL_COND_TAN_END);
    for (int32_t i = 0; i < count; ++i) {
        const double u = double(i) / double(count - 1);
        s->params[i] = u;
        const bool end = i == 0 || i == count - 1;
        double* der = (end && s->tan_cond != SPL_COND_CLOSED) ? s->tangts[i] : nullptr;
        eval_section_entity(source, u, s->i_pnts[i], der, nullptr);
    }
    return compute_spline(count, 1, 3, &s->i_pnts[0][0], 1, s->params, s->tan_cond,
                          &s->tangts[0][0]);
}

int spline_tangents_recomputable(const sec_entity* spline) {
    if (spline == nullptr)
        return 0;
    const int32_t code = spline->type & 0xff;
    if (code != SEC_ENT_SPLINE && code != SEC_ENT_SPLINE2ND)
        return 0;
    // Types 12 and 59 share the layout up to their parameters.
    const auto* s = reinterpret_cast<const sec_spline*>(spline);
    const int32_t n = xar_count(&s->i_pnts);
    if (n < 2 || xar_count(&s->tangts) != n || xar_count(&s->params) != n)
        return 0;
    const int32_t cond =
        s->tan_cond == SPL_COND_CLOSED ? SPL_COND_CLOSED : (SPL_COND_TAN_START | SPL_COND_TAN_END);
    std::vector<double> trial(&s->tangts[0][0], &s->tangts[0][0] + size_t(n) * 3);
    if (compute_spline(n, 1, 3, &s->i_pnts[0][0], 1, s->params, cond, trial.data()) != SPL_OK)
        return 0;
    for (int32_t k = 0; k < n; ++k) {
        const double* own = s->tangts[k];
        const double scale =
            std::max(1.0, std::sqrt(own[0] * own[0] + own[1] * own[1] + own[2] * own[2]));
        for (int32_t c = 0; c < 3; ++c)
            if (std::fabs(trial[size_t(k) * 3 + c] - own[c]) > SPL_KNOT_TOL * scale)
                return 0;
    }
    return 1;
}

} // extern "C"
