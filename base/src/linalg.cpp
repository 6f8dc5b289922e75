// Dense, tridiagonal and cyclic linear systems, the singular value decomposition, quadratic and
// polynomial roots and bracketed scalar roots.
//
// Notation: n unknowns, m right-hand sides; a row-major; "rhs" the right-hand sides that the
// solvers overwrite with the solution.
#include <qb/har.h>
#include <qb/linalg.h>
#include <qb/mem.h>
#include <qb/report.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>

#include "math_dense.h"

namespace qb_math {

double max_abs(const double* v, int count) {
    double big = 0.0;
    for (int i = 0; i < count; ++i)
        big = std::max(big, std::fabs(v[i]));
    return big;
}

int lu_solve(int n, int m, double* a, double* b, double tol, double* det) {
    double d = 1.0;
    for (int k = 0; k < n; ++k) {
        int piv = k;
        double best = std::fabs(a[k * n + k]);
        for (int i = k + 1; i < n; ++i) {
            double v = std::fabs(a[i * n + k]);
            if (v > best) {
                best = v;
                piv = i;
            }
        }
        // Not (best > tol) so that a NaN pivot counts as singular as well.
        if (!(best > tol)) {
            if (det)
                *det = 0.0;
            return QB_SOLVE_SINGULAR;
        }
        if (piv != k) {
            for (int j = 0; j < n; ++j)
                std::swap(a[k * n + j], a[piv * n + j]);
            for (int j = 0; j < m; ++j)
                std::swap(b[k * m + j], b[piv * m + j]);
            d = -d;
        }
        double p = a[k * n + k];
        d *= p;
        for (int i = k + 1; i < n; ++i) {
            double f = a[i * n + k] / p;
            if (f == 0.0)
                continue;
            for (int j = k + 1; j < n; ++j)
                a[i * n + j] -= f * a[k * n + j];
            for (int j = 0; j < m; ++j)
                b[i * m + j] -= f * b[k * m + j];
        }
    }
    for (int k = n - 1; k >= 0; --k) {
        for (int j = 0; j < m; ++j) {
            double s = b[k * m + j];
            for (int i = k + 1; i < n; ++i)
                s -= a[k * n + i] * b[i * m + j];
            b[k * m + j] = s / a[k * n + k];
        }
    }
    if (det)
        *det = d;
    return QB_SOLVE_OK;
}

int svd_jacobi(double* a, int m, int n, double* w, double* v) {
    // Sweeps of plane rotations that make the columns of a mutually orthogonal; a settles in a
    // handful of sweeps, the cap only guards against a non-finite input.
    const int max_sweeps = 60;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            v[i * n + j] = (i == j) ? 1.0 : 0.0;
    bool settled = false;
    for (int sweep = 0; sweep < max_sweeps && !settled; ++sweep) {
        settled = true;
        for (int p = 0; p < n - 1; ++p) {
            for (int q = p + 1; q < n; ++q) {
                double alpha = 0.0, beta = 0.0, gamma = 0.0;
                for (int i = 0; i < m; ++i) {
                    double ap = a[i * n + p], aq = a[i * n + q];
                    alpha += ap * ap;
                    beta += aq * aq;
                    gamma += ap * aq;
                }
                if (gamma == 0.0 || std::fabs(gamma) <= DBL_EPSILON * std::sqrt(alpha * beta))
                    continue;
                if (!std::isfinite(gamma))
                    return QB_SOLVE_GAVE_UP;
                settled = false;
                double zeta = (beta - alpha) / (2.0 * gamma);
                double t = std::copysign(1.0, zeta) / (std::fabs(zeta) + std::hypot(1.0, zeta));
                double c = 1.0 / std::sqrt(1.0 + t * t);
                double s = c * t;
                for (int i = 0; i < m; ++i) {
                    double ap = a[i * n + p], aq = a[i * n + q];
                    a[i * n + p] = c * ap - s * aq;
                    a[i * n + q] = s * ap + c * aq;
                }
                for (int i = 0; i < n; ++i) {
                    double vp = v[i * n + p], vq = v[i * n + q];
                    v[i * n + p] = c * vp - s * vq;
                    v[i * n + q] = s * vp + c * vq;
                }
            }
        }
    }
    if (!settled)
        return QB_SOLVE_GAVE_UP;
    for (int j = 0; j < n; ++j) {
        double s = 0.0;
        for (int i = 0; i < m; ++i)
            s += a[i * n + j] * a[i * n + j];
        w[j] = std::sqrt(s);
    }
    // Descending order by selection: n is small and the swaps move whole columns.
    for (int j = 0; j < n; ++j) {
        int big = j;
        for (int k = j + 1; k < n; ++k)
            if (w[k] > w[big])
                big = k;
        if (big != j) {
            std::swap(w[j], w[big]);
            for (int i = 0; i < m; ++i)
                std::swap(a[i * n + j], a[i * n + big]);
            for (int i = 0; i < n; ++i)
                std::swap(v[i * n + j], v[i * n + big]);
        }
    }
    double cut = (n > 0 ? w[0] : 0.0) * DBL_EPSILON * std::max(m, n);
    for (int j = 0; j < n; ++j) {
        if (w[j] > cut && w[j] > 0.0) {
            for (int i = 0; i < m; ++i)
                a[i * n + j] /= w[j];
        } else {
            for (int i = 0; i < m; ++i)
                a[i * n + j] = 0.0;
        }
    }
    return QB_SOLVE_OK;
}

int least_squares_step(int m, int n, const double* jac, const double* f, double* x) {
    for (int i = 0; i < m * n; ++i)
        if (!std::isfinite(jac[i]))
            return -1;
    for (int i = 0; i < m; ++i)
        if (!std::isfinite(f[i]))
            return -1;
    double big = max_abs(jac, m * n);
    if (big == 0.0) {
        for (int j = 0; j < n; ++j)
            x[j] = 0.0;
        return 0;
    }
    if (m == n) {
        double a[QB_SOLVE_MAX_N * QB_SOLVE_MAX_N];
        std::copy(jac, jac + n * n, a);
        std::copy(f, f + n, x);
        if (lu_solve(n, 1, a, x, k_rel_singular * big, nullptr) == QB_SOLVE_OK)
            return n;
    }
    double u[QB_SOLVE_MAX_N * QB_SOLVE_MAX_N];
    double v[QB_SOLVE_MAX_N * QB_SOLVE_MAX_N];
    double w[QB_SOLVE_MAX_N];
    std::copy(jac, jac + m * n, u);
    if (svd_jacobi(u, m, n, w, v) != QB_SOLVE_OK)
        return -1;
    double cut = k_rel_singular * w[0];
    int rank = 0;
    double coef[QB_SOLVE_MAX_N];
    for (int j = 0; j < n; ++j) {
        coef[j] = 0.0;
        if (w[j] > cut && w[j] > 0.0) {
            double s = 0.0;
            for (int i = 0; i < m; ++i)
                s += u[i * n + j] * f[i];
            coef[j] = s / w[j];
            ++rank;
        }
    }
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < n; ++j)
            s += v[i * n + j] * coef[j];
        x[i] = s;
    }
    return rank;
}

} // namespace qb_math

namespace {

using namespace qb_math;

bool dense_args_ok(const char* routine, int n, int m, const double* a, const double* b) {
    if (!a || !b) {
        dbg_err_crash(routine, "NULL pointer");
        return false;
    }
    if (n < 1 || m < 1) {
        dbg_err_crash(routine, "Out of range: %d unknowns, %d right-hand sides", n, m);
        return false;
    }
    return true;
}

// Layout of the systems inside a point grid (see solve_3_diago_lin).
struct grid_walk {
    int n;           // unknowns per system
    int systems;     // number of systems (curves)
    int dim;         // components per point
    long long step;  // doubles between consecutive unknowns of one system
    long long shift; // doubles between the first unknowns of consecutive systems
};

bool grid_setup(const char* routine, int n_a, int n_b, int dim, int direction, const void* x,
                grid_walk* g) {
    if (!x) {
        dbg_err_crash(routine, "NULL pointer");
        return false;
    }
    if (n_a < 1 || n_b < 1 || dim < 1) {
        dbg_err_crash(routine, "Out of range: grid %d x %d of dimension %d", n_a, n_b, dim);
        return false;
    }
    g->dim = dim;
    if (direction) {
        g->n = n_a;
        g->systems = n_b;
        g->step = dim;
        g->shift = static_cast<long long>(n_a) * dim;
    } else {
        g->n = n_b;
        g->systems = n_a;
        g->step = static_cast<long long>(n_a) * dim;
        g->shift = dim;
    }
    return true;
}

// Thomas factorisation of the tridiagonal rows first..last (inclusive) of (sub, diag,
// super): den[k] receives the pivot of row k, up[k] the eliminated super-diagonal
// coefficient. A pivot that vanishes against its row's size makes the matrix singular.
bool thomas_factor(int first, int last, const double* sub, const double* diag, const double* super,
                   double* den, double* up) {
    for (int k = first; k <= last; ++k) {
        double d = diag[k] - (k > first ? sub[k] * up[k - 1] : 0.0);
        double size = std::fabs(sub[k]) + std::fabs(diag[k]) + std::fabs(super[k]);
        if (!(std::fabs(d) > 1e-14 * size) || !std::isfinite(d))
            return false;
        den[k] = d;
        up[k] = (k < last) ? super[k] / d : 0.0;
    }
    return true;
}

// Solves the factored rows first..last for the strided vector r (in place).
void thomas_solve(int first, int last, const double* sub, const double* den, const double* up,
                  double* r, long long step) {
    for (int k = first; k <= last; ++k) {
        double prev = (k > first) ? r[(k - 1) * step] : 0.0;
        r[k * step] = (r[k * step] - sub[k] * prev) / den[k];
    }
    for (int k = last - 1; k >= first; --k)
        r[k * step] -= up[k] * r[(k + 1) * step];
}

// Scratch of count doubles owned by one solver call.
struct scratch {
    double* p;
    explicit scratch(size_t count) : p(static_cast<double*>(getmem(count * sizeof(double)))) {}
    ~scratch() { rlsmem(p); }
    scratch(const scratch&) = delete;
    scratch& operator=(const scratch&) = delete;
};

// Small systems (n <= 2) solved densely, one component at a time. rows holds the n x n matrix.
int small_dense_systems(const grid_walk& g, const double* rows, double* x) {
    for (int s = 0; s < g.systems; ++s) {
        for (int c = 0; c < g.dim; ++c) {
            double* r = x + s * g.shift + c;
            double a[4];
            double b[2];
            std::copy(rows, rows + g.n * g.n, a);
            for (int k = 0; k < g.n; ++k)
                b[k] = r[k * g.step];
            if (lu_solve(g.n, 1, a, b, k_rel_singular * max_abs(rows, g.n * g.n), nullptr))
                return QB_SOLVE_SINGULAR;
            for (int k = 0; k < g.n; ++k)
                r[k * g.step] = b[k];
        }
    }
    return QB_SOLVE_OK;
}

// The n x n matrix (n = 1 or 2) of a system too short for the wrap-around form: the corner
// coefficients fold onto the diagonal or onto the one other unknown.
void short_system_rows(int n, const double* sub, const double* diag, const double* super,
                       int non_cyclic, double rows[4]) {
    if (n == 1) {
        rows[0] = diag[0] + (non_cyclic ? 0.0 : sub[0] + super[0]);
    } else {
        rows[0] = diag[0];
        rows[1] = super[0] + (non_cyclic ? 0.0 : sub[0]);
        rows[2] = sub[1] + (non_cyclic ? 0.0 : super[1]);
        rows[3] = diag[1];
    }
}

// A factored tridiagonal or cyclic matrix of n >= 3 rows, ready for any number of right-hand
// sides. It points into the caller's work space of 4n doubles.
struct tri_plan {
    int n;
    const double* sub;
    double* den;
    double* up;
    double* z; // cyclic only: the solution for the correction vector, else null
    double beta_over_gamma;
    double one_plus_vz;
};

// Cyclic systems: Sherman-Morrison on the tridiagonal matrix whose first and last diagonal
// entries absorb the two corners; gamma = -diag[0] keeps the first pivot away from
// cancellation. False when the matrix is singular.
bool tri_prepare(int n, const double* sub, const double* diag, const double* super, int non_cyclic,
                 double* work, tri_plan* plan) {
    plan->n = n;
    plan->sub = sub;
    plan->den = work;
    plan->up = work + n;
    plan->z = nullptr;
    if (non_cyclic)
        return thomas_factor(0, n - 1, sub, diag, super, plan->den, plan->up);
    const double alpha = super[n - 1]; // row n-1, column 0
    const double beta = sub[0];        // row 0, column n-1
    const double gamma = (diag[0] != 0.0) ? -diag[0] : -1.0;
    double* d2 = work + 2 * n;
    double* z = work + 3 * n;
    std::copy(diag, diag + n, d2);
    d2[0] = diag[0] - gamma;
    d2[n - 1] = diag[n - 1] - alpha * beta / gamma;
    if (!thomas_factor(0, n - 1, sub, d2, super, plan->den, plan->up))
        return false;
    for (int k = 0; k < n; ++k)
        z[k] = 0.0;
    z[0] = gamma;
    z[n - 1] = alpha;
    thomas_solve(0, n - 1, sub, plan->den, plan->up, z, 1);
    double vz = z[0] + beta / gamma * z[n - 1];
    if (!(std::fabs(1.0 + vz) > 1e-14 * (1.0 + std::fabs(vz))))
        return false;
    plan->z = z;
    plan->beta_over_gamma = beta / gamma;
    plan->one_plus_vz = 1.0 + vz;
    return true;
}

// Solves the planned system for the strided right-hand side r, in place.
void tri_apply(const tri_plan& plan, double* r, long long step) {
    const int n = plan.n;
    thomas_solve(0, n - 1, plan.sub, plan.den, plan.up, r, step);
    if (!plan.z)
        return;
    double f = (r[0] + plan.beta_over_gamma * r[(n - 1) * step]) / plan.one_plus_vz;
    for (int k = 0; k < n; ++k)
        r[k * step] -= f * plan.z[k];
}

} // namespace

QB_BEGIN_C

int solvelin_tol_m_with_det(int n, int m, double* a, double* b, double tol, double* det) {
    if (!dense_args_ok("solvelin_tol_m_with_det", n, m, a, b))
        return QB_SOLVE_BAD_INPUT;
    return lu_solve(n, m, a, b, tol, det);
}

int solvelin_tol_m(int n, int m, double* a, double* b, double tol) {
    if (!dense_args_ok("solvelin_tol_m", n, m, a, b))
        return QB_SOLVE_BAD_INPUT;
    return lu_solve(n, m, a, b, tol, nullptr);
}

int solvelin_tol(int n, double* a, double* b, double tol) {
    if (!dense_args_ok("solvelin_tol", n, 1, a, b))
        return QB_SOLVE_BAD_INPUT;
    return lu_solve(n, 1, a, b, tol, nullptr);
}

int solvelin(int n, double* a, double* b) {
    if (!dense_args_ok("solvelin", n, 1, a, b))
        return QB_SOLVE_BAD_INPUT;
    return lu_solve(n, 1, a, b, k_rel_singular * max_abs(a, n * n), nullptr);
}

int lusimpos_solve(int n, double* a, double* b) {
    if (!dense_args_ok("lusimpos_solve", n, 1, a, b))
        return QB_SOLVE_BAD_INPUT;
    return lu_solve(n, 1, a, b, k_rel_singular * max_abs(a, n * n), nullptr);
}

int solve_3_diago_lin(int n_a, int n_b, int dim, const double* sub, const double* diag,
                      const double* super, int direction, int non_cyclic, double* x) {
    grid_walk g;
    if (!grid_setup("solve_3_diago_lin", n_a, n_b, dim, direction, x, &g))
        return QB_SOLVE_BAD_INPUT;
    if (!sub || !diag || !super) {
        dbg_err_crash("solve_3_diago_lin", "NULL pointer");
        return QB_SOLVE_BAD_INPUT;
    }
    const int n = g.n;
    if (n <= 2) {
        double rows[4];
        short_system_rows(n, sub, diag, super, non_cyclic, rows);
        return small_dense_systems(g, rows, x);
    }
    scratch work(4 * static_cast<size_t>(n));
    tri_plan plan;
    if (!tri_prepare(n, sub, diag, super, non_cyclic, work.p, &plan))
        return QB_SOLVE_SINGULAR;
    for (int s = 0; s < g.systems; ++s)
        for (int c = 0; c < dim; ++c)
            tri_apply(plan, x + s * g.shift + c, g.step);
    return QB_SOLVE_OK;
}

int solve_huge_3_diago_lin(int n_a, int n_b, int dim, const double* sub, const double* diag,
                           const double* super, int direction, int non_cyclic, void* x) {
    const char* routine = "solve_huge_3_diago_lin";
    grid_walk g;
    if (!grid_setup(routine, n_a, n_b, dim, direction, x, &g))
        return QB_SOLVE_BAD_INPUT;
    if (!sub || !diag || !super) {
        dbg_err_crash(routine, "NULL pointer");
        return QB_SOLVE_BAD_INPUT;
    }
    int32_t element_size = 0, total = 0;
    if (har_params(x, &element_size, nullptr, &total) != HAR_OK)
        return QB_SOLVE_BAD_INPUT;
    // Every knot is one element of dim doubles; anything else would be read past its end.
    if (static_cast<size_t>(element_size) != dim * sizeof(double) ||
        static_cast<long long>(n_a) * n_b > total) {
        dbg_err_crash(routine, "%d elements of %d bytes do not hold a grid %d x %d of dimension %d",
                      total, element_size, n_a, n_b, dim);
        return QB_SOLVE_BAD_INPUT;
    }
    const int n = g.n;
    const size_t line = static_cast<size_t>(n) * dim;
    // One system's knots are gathered into a contiguous line, solved there and scattered back;
    // the factorisation is made once for all systems. Knot k of system s is element
    // k * knot_step + s * system_step of the chunked array.
    const int32_t knot_step = direction ? 1 : n_a;
    const int32_t system_step = direction ? n_a : 1;
    scratch work(4 * static_cast<size_t>(n) + line);
    double* r = work.p + 4 * static_cast<size_t>(n);
    tri_plan plan;
    double rows[4];
    if (n <= 2)
        short_system_rows(n, sub, diag, super, non_cyclic, rows);
    else if (!tri_prepare(n, sub, diag, super, non_cyclic, work.p, &plan))
        return QB_SOLVE_SINGULAR;
    const grid_walk one = {n, 1, dim, dim, 0};
    for (int s = 0; s < g.systems; ++s) {
        for (int k = 0; k < n; ++k) {
            const auto* knot =
                static_cast<const double*>(har_access(x, k * knot_step + s * system_step));
            std::copy(knot, knot + dim, r + static_cast<size_t>(k) * dim);
        }
        if (n <= 2) {
            if (small_dense_systems(one, rows, r) != QB_SOLVE_OK)
                return QB_SOLVE_SINGULAR;
        } else {
            for (int c = 0; c < dim; ++c)
                tri_apply(plan, r + c, dim);
        }
        for (int k = 0; k < n; ++k) {
            auto* knot = static_cast<double*>(har_access(x, k * knot_step + s * system_step));
            std::copy(r + static_cast<size_t>(k) * dim, r + static_cast<size_t>(k + 1) * dim, knot);
        }
    }
    return QB_SOLVE_OK;
}

int solve_quasi_3_diag_lin(int n_a, int n_b, int dim, const double* sub, const double* diag,
                           const double* super, const double* first_row, const double* last_row,
                           int direction, double* x) {
    grid_walk g;
    if (!grid_setup("solve_quasi_3_diag_lin", n_a, n_b, dim, direction, x, &g))
        return QB_SOLVE_BAD_INPUT;
    if (!sub || !diag || !super || !first_row || !last_row) {
        dbg_err_crash("solve_quasi_3_diag_lin", "NULL pointer");
        return QB_SOLVE_BAD_INPUT;
    }
    const int n = g.n;
    if (n <= 2) {
        double rows[4];
        rows[0] = first_row[0];
        if (n == 2) {
            rows[1] = first_row[1];
            rows[2] = last_row[0];
            rows[3] = last_row[1];
        }
        return small_dense_systems(g, rows, x);
    }
    // The interior rows 1..n-2 give the interior unknowns as p - x0 al - xl be, where
    // T p = interior right-hand sides, T al = sub[1] e1 and T be = super[n-2] e(n-2); the
    // two dense rows then leave a 2 x 2 system in x0 and xl.
    scratch work(4 * static_cast<size_t>(n));
    double* den = work.p;
    double* up = work.p + n;
    double* al = work.p + 2 * n;
    double* be = work.p + 3 * n;
    if (!thomas_factor(1, n - 2, sub, diag, super, den, up))
        return QB_SOLVE_SINGULAR;
    for (int k = 0; k < n; ++k)
        al[k] = be[k] = 0.0;
    al[1] = sub[1];
    be[n - 2] = super[n - 2];
    thomas_solve(1, n - 2, sub, den, up, al, 1);
    thomas_solve(1, n - 2, sub, den, up, be, 1);
    double fa = 0.0, fb = 0.0, la = 0.0, lb = 0.0;
    for (int k = 1; k <= n - 2; ++k) {
        fa += first_row[k] * al[k];
        fb += first_row[k] * be[k];
        la += last_row[k] * al[k];
        lb += last_row[k] * be[k];
    }
    double m00 = first_row[0] - fa, m01 = first_row[n - 1] - fb;
    double m10 = last_row[0] - la, m11 = last_row[n - 1] - lb;
    double det = m00 * m11 - m01 * m10;
    double size = std::max(std::fabs(m00) + std::fabs(m01), std::fabs(m10) + std::fabs(m11));
    if (!(std::fabs(det) > 1e-14 * size * size))
        return QB_SOLVE_SINGULAR;
    for (int s = 0; s < g.systems; ++s) {
        for (int c = 0; c < dim; ++c) {
            double* r = x + s * g.shift + c;
            thomas_solve(1, n - 2, sub, den, up, r, g.step);
            double fp = 0.0, lp = 0.0;
            for (int k = 1; k <= n - 2; ++k) {
                fp += first_row[k] * r[k * g.step];
                lp += last_row[k] * r[k * g.step];
            }
            double r0 = r[0] - fp, rl = r[(n - 1) * g.step] - lp;
            double x0 = (r0 * m11 - m01 * rl) / det;
            double xl = (m00 * rl - m10 * r0) / det;
            r[0] = x0;
            r[(n - 1) * g.step] = xl;
            for (int k = 1; k <= n - 2; ++k)
                r[k * g.step] -= x0 * al[k] + xl * be[k];
        }
    }
    return QB_SOLVE_OK;
}

int singular_value_decomposition(double* a, int m, int n, double* w, double* v) {
    if (!a || !w || !v) {
        dbg_err_crash("singular_value_decomposition", "NULL pointer");
        return QB_SOLVE_BAD_INPUT;
    }
    if (m < 1 || n < 1) {
        dbg_err_crash("singular_value_decomposition", "Out of range: %d x %d", m, n);
        return QB_SOLVE_BAD_INPUT;
    }
    return svd_jacobi(a, m, n, w, v);
}

int solve_quadratic(double a, double b, double c, double tol, double* roots, int* count) {
    if (!roots) {
        dbg_err_crash("solve_quadratic", "NULL pointer");
        if (count)
            *count = QB_QUAD_NO_ROOT;
        return QB_QUAD_NO_ROOT;
    }
    tol = std::fabs(tol);
    int kind;
    roots[0] = roots[1] = 0.0;
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(tol)) {
        // No number solves an equation that holds an undefined or infinite term.
        dbg_err_crash("solve_quadratic", "Non-finite input: %g x^2 + %g x + %g (tol %g)", a, b, c,
                      tol);
        kind = QB_QUAD_NO_ROOT;
    } else if (std::fabs(a) <= tol) {
        if (std::fabs(b) <= tol) {
            kind = (std::fabs(c) <= tol) ? QB_QUAD_ANY : QB_QUAD_NO_ROOT;
        } else {
            kind = QB_QUAD_LINEAR;
            roots[0] = roots[1] = -c / b;
        }
    } else {
        // Root separation is sqrt(|disc|) / |a|, real or imaginary; a separation within tol
        // is one double root (a line that grazes a cylinder within tolerance touches it).
        double disc = b * b - 4.0 * a * c;
        double sep = std::sqrt(std::fabs(disc)) / std::fabs(a);
        if (sep <= tol) {
            kind = QB_QUAD_DOUBLE;
            roots[0] = roots[1] = -b / (2.0 * a);
        } else if (disc < 0.0) {
            kind = QB_QUAD_COMPLEX;
            roots[0] = -b / (2.0 * a);
            roots[1] = 0.5 * sep;
        } else {
            // The larger root from the sum without cancellation, the other from the product.
            kind = QB_QUAD_TWO;
            double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
            double r1 = q / a;
            double r2 = (q != 0.0) ? c / q : -r1;
            roots[0] = std::min(r1, r2);
            roots[1] = std::max(r1, r2);
        }
    }
    if (count)
        *count = kind;
    return kind;
}

int poly_root_cmplx(int degree, const double* coeffs, double* re, double* im) {
    using cplx = std::complex<double>;
    if (!coeffs || !re || !im) {
        dbg_err_crash("poly_root_cmplx", "NULL pointer");
        return QB_SOLVE_BAD_INPUT;
    }
    if (degree < 1 || degree > QB_POLY_MAX_DEGREE || coeffs[degree] == 0.0) {
        dbg_err_crash("poly_root_cmplx", "Out of range: degree %d, leading coefficient %g", degree,
                      degree >= 1 && degree <= QB_POLY_MAX_DEGREE ? coeffs[degree] : 0.0);
        return QB_SOLVE_BAD_INPUT;
    }
    for (int i = 0; i <= degree; ++i)
        if (!std::isfinite(coeffs[i])) {
            dbg_err_crash("poly_root_cmplx", "Non-finite coefficient %d", i);
            return QB_SOLVE_BAD_INPUT;
        }
    // Vanishing low coefficients are exact roots at 0; the rest is a polynomial of degree n
    // with a non-zero constant term, scaled by a power of two (exactly) so that its largest
    // coefficient is about 1: evaluated in the form below, no term can overflow.
    int zeros = 0;
    while (coeffs[zeros] == 0.0)
        ++zeros;
    const int n = degree - zeros;
    double a[QB_POLY_MAX_DEGREE + 1];
    int big_exp = 0;
    std::frexp(qb_math::max_abs(coeffs + zeros, n + 1), &big_exp);
    for (int i = 0; i <= n; ++i)
        a[i] = std::ldexp(coeffs[zeros + i], -big_exp);

    cplx z[QB_POLY_MAX_DEGREE];
    for (int k = 0; k < zeros; ++k)
        z[n + k] = 0.0;

    // The value at x over the rounding bound of its evaluation, and the Newton correction
    // p(x) / p'(x). Inside the unit circle p is evaluated as it stands; outside it through the
    // reversed polynomial q(w) = w^n p(1/w), so that the terms stay below the largest
    // coefficient however far the root lies (roots 1e40 apart are common after scaling).
    struct newton_eval {
        double residual; // |value| / rounding bound: up to about 1 is a root to working precision
        cplx correction;
    };
    auto evaluate = [&](cplx x) {
        newton_eval out;
        double ax = std::abs(x);
        cplx p, dp = 0.0;
        double bound;
        if (ax <= 1.0) {
            p = a[n];
            bound = std::fabs(a[n]);
            for (int i = n - 1; i >= 0; --i) {
                dp = dp * x + p;
                p = p * x + a[i];
                bound = bound * ax + std::fabs(a[i]);
            }
            out.correction = p / dp;
        } else {
            cplx w = 1.0 / x;
            double aw = 1.0 / ax;
            p = a[0];
            bound = std::fabs(a[0]);
            for (int i = 1; i <= n; ++i) {
                dp = dp * w + p;
                p = p * w + a[i];
                bound = bound * aw + std::fabs(a[i]);
            }
            // p(x) = x^n q(w) and p'(x) = x^(n-1) (n q(w) - w q'(w)).
            out.correction = x * p / (static_cast<double>(n) * p - w * dp);
        }
        // Horner's rounding bound in complex arithmetic, with room for the scaling above.
        double tol = 4.0 * DBL_EPSILON * (2 * n + 1) * bound;
        out.residual = tol > 0.0 ? std::abs(p) / tol : (std::abs(p) == 0.0 ? 0.0 : HUGE_VAL);
        return out;
    };

    if (n > 0) {
        // Starting points from the Newton polygon: the upper convex hull of (i, log|a_i|). An
        // edge from i to j of the hull stands for j - i roots of modulus about
        // (|a_i| / |a_j|)^(1 / (j - i)); they start spread on that circle, turned off the axes
        // so that conjugate pairs separate. Starting all roots on one circle fails when their
        // moduli lie many decades apart.
        int hull[QB_POLY_MAX_DEGREE + 1];
        int h = 0;
        double lg[QB_POLY_MAX_DEGREE + 1];
        for (int i = 0; i <= n; ++i)
            lg[i] = a[i] != 0.0 ? std::log(std::fabs(a[i])) : -HUGE_VAL;
        for (int i = 0; i <= n; ++i) {
            if (a[i] == 0.0)
                continue;
            // Drop the last hull point while it lies on or below the chord to i.
            while (h >= 2) {
                int p0 = hull[h - 2], p1 = hull[h - 1];
                double cross =
                    (p1 - p0) * (lg[i] - lg[p0]) - (lg[p1] - lg[p0]) * static_cast<double>(i - p0);
                if (cross < 0.0)
                    break;
                --h;
            }
            hull[h++] = i;
        }
        const double two_pi = 6.283185307179586;
        int k = 0;
        for (int e = 0; e + 1 < h; ++e) {
            int i = hull[e], j = hull[e + 1], m = j - i;
            double radius = std::exp((lg[i] - lg[j]) / m);
            for (int t = 0; t < m; ++t)
                z[k++] = std::polar(radius, two_pi * t / m + 0.4 + 0.7 * e);
        }

        // Aberth-Ehrlich iteration. A root is settled only where the polynomial vanishes to
        // working precision: a step that rounds to nothing elsewhere is a stall, not a root.
        bool done[QB_POLY_MAX_DEGREE] = {};
        const int max_rounds = 500;
        int settled = 0;
        for (int round = 0; round < max_rounds && settled < n; ++round) {
            settled = 0;
            for (int r = 0; r < n; ++r) {
                if (done[r]) {
                    ++settled;
                    continue;
                }
                newton_eval v = evaluate(z[r]);
                if (v.residual <= 1.0) {
                    done[r] = true;
                    ++settled;
                    continue;
                }
                cplx ratio = v.correction;
                cplx sum = 0.0;
                for (int j = 0; j < n; ++j)
                    if (j != r)
                        sum += 1.0 / (z[r] - z[j]);
                cplx step = ratio / (1.0 - ratio * sum);
                if (!std::isfinite(step.real()) || !std::isfinite(step.imag()))
                    step = ratio;
                if (!std::isfinite(step.real()) || !std::isfinite(step.imag()) ||
                    std::abs(step) <= DBL_EPSILON * std::abs(z[r])) {
                    // A vanishing derivative or a stall away from a root: move off the spot
                    // by a small turn, and let the iteration go on from there.
                    double nudge = std::max(std::abs(z[r]), DBL_MIN) * 1e-3 * (1 + r % 7);
                    step = std::polar(nudge, 1.0 + round + r);
                }
                z[r] -= step;
            }
        }
        // The answer holds only roots: every one is checked where it ended up.
        for (int r = 0; r < n; ++r) {
            if (!std::isfinite(z[r].real()) || !std::isfinite(z[r].imag()) ||
                !(evaluate(z[r]).residual <= 1.0))
                return QB_SOLVE_GAVE_UP;
        }
    }
    for (int k = 0; k < degree; ++k) {
        re[k] = z[k].real();
        im[k] = z[k].imag();
    }
    return QB_SOLVE_OK;
}

int findroot(qb_root_fn fcn, double* x, double lower, double upper, void* data) {
    if (!fcn || !x) {
        dbg_err_crash("findroot", "NULL pointer");
        return QB_SOLVE_BAD_INPUT;
    }
    if (!std::isfinite(lower) || !std::isfinite(upper)) {
        dbg_err_crash("findroot", "Non-finite bracket [%g, %g]", lower, upper);
        return QB_SOLVE_BAD_INPUT;
    }
    double a = lower, b = upper, fa = 0.0, fb = 0.0;
    int st = fcn(a, data, 1, &fa);
    if (st)
        return st;
    st = fcn(b, data, 1, &fb);
    if (st)
        return st;
    // An undefined or infinite value is no root and gives no sign to bracket one.
    if (!std::isfinite(fa) || !std::isfinite(fb))
        return QB_SOLVE_GAVE_UP;
    // An end that already passes the caller's test is the root.
    double ends[2] = {a, b}, vals[2] = {fa, fb};
    int order0 = std::fabs(fa) <= std::fabs(fb) ? 0 : 1;
    for (int e = 0; e < 2; ++e) {
        int k = e == 0 ? order0 : 1 - order0;
        double v = vals[k];
        st = fcn(ends[k], data, 0, &v);
        if (st == 0 || vals[k] == 0.0) {
            *x = ends[k];
            return QB_SOLVE_OK;
        }
        if (st != 1)
            return st;
    }
    if ((fa > 0.0) == (fb > 0.0))
        return QB_SOLVE_NO_BRACKET;
    // Brent's method: inverse quadratic or secant steps inside the bracket [b, c], bisection
    // whenever they do not shrink it fast enough.
    double c = a, fc = fa, d = b - a, e = d;
    const int max_steps = 300;
    for (int it = 0; it < max_steps; ++it) {
        if ((fb > 0.0) == (fc > 0.0)) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        double tol1 = 2.0 * DBL_EPSILON * std::fabs(b) + 0.5 * DBL_MIN;
        double xm = 0.5 * (c - b);
        if (std::fabs(xm) <= tol1 || fb == 0.0) {
            *x = b;
            return QB_SOLVE_OK;
        }
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            double s = fb / fa, p, q;
            if (a == c) {
                p = 2.0 * xm * s;
                q = 1.0 - s;
            } else {
                double qa = fa / fc, r = fb / fc;
                p = s * (2.0 * xm * qa * (qa - r) - (b - a) * (r - 1.0));
                q = (qa - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (p > 0.0)
                q = -q;
            p = std::fabs(p);
            if (2.0 * p < std::min(3.0 * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        b += (std::fabs(d) > tol1) ? d : std::copysign(tol1, xm);
        st = fcn(b, data, 1, &fb);
        if (st)
            return st;
        if (!std::isfinite(fb))
            return QB_SOLVE_GAVE_UP;
        double v = fb;
        st = fcn(b, data, 0, &v);
        if (st == 0) {
            *x = b;
            return QB_SOLVE_OK;
        }
        if (st != 1)
            return st;
    }
    *x = b;
    return QB_SOLVE_GAVE_UP;
}

int find_roots_in_interval(qb_root_fn fcn, void* data, double lower, double upper, double step,
                           double tol, int max_roots, double* roots, int* flags, int* count) {
    if (!fcn || !roots || !count) {
        dbg_err_crash("find_roots_in_interval", "NULL pointer");
        return QB_SOLVE_BAD_INPUT;
    }
    *count = 0;
    // Sample count cap: a finer scan than this is a caller's mistake, not a search.
    const double max_samples = 1e6;
    if (!std::isfinite(lower) || !std::isfinite(upper) || !(step > 0.0) || max_roots < 0 ||
        (upper - lower) / step > max_samples) {
        dbg_err_crash("find_roots_in_interval", "Out of range: [%g, %g] step %g, %d roots", lower,
                      upper, step, max_roots);
        return QB_SOLVE_BAD_INPUT;
    }
    if (lower > upper)
        std::swap(lower, upper);
    tol = std::fabs(tol);
    int samples = std::max(1, static_cast<int>(std::ceil((upper - lower) / step)));
    double h = (upper - lower) / samples;
    int found = 0;
    bool reported = false;
    auto add = [&](double r, int falling) {
        if (found > 0 && std::fabs(r - roots[found - 1]) <= tol)
            return;
        if (found >= max_roots) {
            if (!reported)
                dbg_err_crash("find_roots_in_interval", "More than %d roots; the rest dropped",
                              max_roots);
            reported = true;
            return;
        }
        roots[found] = r;
        if (flags)
            flags[found] = falling;
        ++found;
    };
    double t0 = lower, f0 = 0.0, fprev = 0.0;
    int st = fcn(t0, data, 1, &f0);
    if (st)
        return st;
    // A sample without a finite value hides whatever roots lie around it.
    if (!std::isfinite(f0))
        return QB_SOLVE_GAVE_UP;
    for (int i = 1; i <= samples; ++i) {
        double t1 = (i == samples) ? upper : lower + i * h;
        double f1 = 0.0;
        st = fcn(t1, data, 1, &f1);
        if (st)
            return st;
        if (!std::isfinite(f1))
            return QB_SOLVE_GAVE_UP;
        if (f0 == 0.0) {
            double before = (i > 1) ? fprev : f1;
            add(t0, before > 0.0 || (i == 1 && f1 < 0.0) ? 1 : 0);
        } else if (f1 != 0.0 && (f0 > 0.0) != (f1 > 0.0)) {
            double r = 0.5 * (t0 + t1);
            st = findroot(fcn, &r, t0, t1, data);
            if (st)
                return st;
            add(r, f0 > 0.0 ? 1 : 0);
        }
        fprev = f0;
        t0 = t1;
        f0 = f1;
    }
    if (f0 == 0.0)
        add(t0, fprev > 0.0 ? 1 : 0);
    *count = found;
    return QB_SOLVE_OK;
}

QB_END_C

double binomial_coeff(int n, int k) {
    if (k < 0 || k > n)
        return 0.0;
    if (k > n - k)
        k = n - k;
    // Each partial product C(n-k+i, i) is an integer, so the division is exact.
    double c = 1.0;
    for (int i = 1; i <= k; ++i)
        c = c * (n - k + i) / i;
    return c;
}

void matrix_multiply(int r, int m, int c, const double* a, const double* b, double* out) {
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j) {
            double sum = 0.0;
            for (int k = 0; k < m; ++k)
                sum += a[i * m + k] * b[k * c + j];
            out[i * c + j] = sum;
        }
}
