// Newton solvers over caller callbacks. One iteration engine serves the callback protocols of
// newton_mn, Newton_n, newton_n and newton; the quadratic-model solvers and the bracketed
// one-unknown solver have their own loops.
//
// Notation: m equations, n unknowns, F the residual, J the m x n Jacobian (row-major), d the
// step (the next iterate is x - d, so J d = F).
#include <qb/newton.h>
#include <qb/report.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "math_dense.h"

namespace {

using namespace qb_math;

bool sizes_ok(const char* routine, int m, int n) {
    if (m < 1 || n < 1 || m > QB_SOLVE_MAX_N || n > QB_SOLVE_MAX_N) {
        dbg_err_crash(routine, "Out of range: %d equations, %d unknowns (1 to %d)", m, n,
                      QB_SOLVE_MAX_N);
        return false;
    }
    return true;
}

int limit_or_default(int limit) {
    return limit > 0 ? limit : QB_NEWTON_DEFAULT_LIMIT;
}

// The step J d = F. A Jacobian that vanishes while the residual does not, or non-finite
// values, leave no usable step.
bool newton_step(int m, int n, const double* jac, const double* f, double* d) {
    int rank = least_squares_step(m, n, jac, f, d);
    if (rank < 0)
        return false;
    if (rank == 0 && max_abs(f, m) > 0.0)
        return false;
    return true;
}

// The shared loop. eval(x, iteration, f, jac) and check(x, iteration, d, f, jac) follow the
// caller's protocol and answer in the newton_mn convention: evaluation 0 go on, -1 converged
// at x (translated by the adapters), anything else stop; check 1 converged, 0 go on, anything
// else stop.
constexpr int k_converged_at_x = -0x7fffffff;

template <class Eval, class Check>
int newton_loop(int m, int n, double* x, int limit, int* steps, Eval eval, Check check) {
    // Only the m x n corner is used; clearing all of it would cost more than a small solve.
    double f[QB_SOLVE_MAX_N];
    double jac[QB_SOLVE_MAX_N * QB_SOLVE_MAX_N];
    double d[QB_SOLVE_MAX_N];
    std::fill_n(f, m, 0.0);
    std::fill_n(jac, m * n, 0.0);
    std::fill_n(d, n, 0.0);
    int it = 0;
    int status = QB_SOLVE_LIMIT;
    for (; it < limit; ++it) {
        int st = eval(x, it, f, jac);
        if (st == k_converged_at_x) {
            status = QB_SOLVE_OK;
            break;
        }
        if (st != 0) {
            status = st;
            break;
        }
        if (!newton_step(m, n, jac, f, d)) {
            status = QB_SOLVE_GAVE_UP;
            break;
        }
        st = check(x, it, d, f, jac);
        if (st != 0 && st != 1) {
            status = st;
            break;
        }
        for (int j = 0; j < n; ++j)
            x[j] -= d[j];
        if (st == 1) {
            ++it;
            status = QB_SOLVE_OK;
            break;
        }
    }
    if (steps)
        *steps = it;
    return status;
}

// A NaN with a payload no arithmetic produces: a residual slot still holding it after an
// evaluation call was not written by the callback.
const uint64_t k_untouched_bits = 0x7ff4d1e5c0ffee11ULL;

double untouched() {
    double v;
    std::memcpy(&v, &k_untouched_bits, sizeof v);
    return v;
}

bool is_untouched(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits == k_untouched_bits;
}

bool all_untouched(const double* f, int n) {
    for (int i = 0; i < n; ++i)
        if (!is_untouched(f[i]))
            return false;
    return true;
}

// Newton_n and newton_n: evaluation in mode 0 (or 0 then 2, see the header), check in mode 1
// with the step in the residual's place.
template <class Call>
int square_newton(int n, int max_iter, double* x, Call call) {
    auto eval = [&](double* xc, int, double* f, double* jac) {
        for (int i = 0; i < n; ++i)
            f[i] = untouched();
        int st = call(xc, f, jac, 0);
        if (st == 0 && all_untouched(f, n))
            st = call(xc, f, jac, 2);
        return st;
    };
    auto check = [&](double* xc, int, double* d, double*, double* jac) {
        return call(xc, d, jac, 1);
    };
    return newton_loop(n, n, x, limit_or_default(max_iter), nullptr, eval, check);
}

} // namespace

QB_BEGIN_C

int newton_mn(int m, int n, const double* x0, void* data, qb_newton_mn_fn fcn, int* iterations,
              double* x) {
    if (!x0 || !fcn || !x) {
        dbg_err_crash("newton_mn", "NULL pointer");
        return QB_SOLVE_BAD_INPUT;
    }
    if (!sizes_ok("newton_mn", m, n))
        return QB_SOLVE_BAD_INPUT;
    int limit = limit_or_default(iterations ? *iterations : 0);
    if (x != x0)
        std::memmove(x, x0, sizeof(double) * n);
    double no_step[QB_SOLVE_MAX_N];
    std::fill_n(no_step, n, 0.0);
    auto eval = [&](double* xc, int it, double* f, double* jac) {
        return fcn(xc, data, 1, it, no_step, f, jac);
    };
    auto check = [&](double* xc, int it, double* d, double* f, double* jac) {
        return fcn(xc, data, 0, it, d, f, jac);
    };
    return newton_loop(m, n, x, limit, iterations, eval, check);
}

int Newton_n(int n, qb_newton_n_fn fcn, void* data, int max_iter, double* x) {
    if (!fcn || !x) {
        dbg_err_crash("Newton_n", "NULL pointer");
        return QB_SOLVE_BAD_INPUT;
    }
    if (!sizes_ok("Newton_n", n, n))
        return QB_SOLVE_BAD_INPUT;
    return square_newton(n, max_iter, x, [&](double* xc, double* f, double* jac, int mode) {
        return fcn(xc, f, jac, mode, data);
    });
}

int newton_n(int n, qb_newton_n_plain_fn fcn, int max_iter, double* x) {
    if (!fcn || !x) {
        dbg_err_crash("newton_n", "NULL pointer");
        return QB_SOLVE_BAD_INPUT;
    }
    if (!sizes_ok("newton_n", n, n))
        return QB_SOLVE_BAD_INPUT;
    return square_newton(n, max_iter, x, [&](double* xc, double* f, double* jac, int mode) {
        return fcn(xc, f, jac, mode);
    });
}

int newton(int n, const double* start, void* data, qb_newton_fn fcn, int* iterations, double* x) {
    if (!start || !fcn || !x) {
        dbg_err_crash("newton", "NULL pointer");
        return QB_SOLVE_BAD_INPUT;
    }
    if (!sizes_ok("newton", n, n))
        return QB_SOLVE_BAD_INPUT;
    if (x != start)
        std::memmove(x, start, sizeof(double) * n);
    auto eval = [&](double* xc, int it, double* f, double* jac) {
        int st = fcn(xc, data, 1, it, f, jac);
        return st == 1 ? k_converged_at_x : st;
    };
    auto check = [&](double* xc, int it, double* d, double*, double* jac) {
        return fcn(xc, data, 0, it, d, jac);
    };
    return newton_loop(n, n, x, QB_NEWTON_DEFAULT_LIMIT, iterations, eval, check);
}

QB_END_C

namespace {

// Step of the quadratic model: the rows other than `row` stay linear and leave a line
// d = d0 + s e through the unknowns (e[unknown] = 1, d0[unknown] = 0); the quadratic row then
// fixes s. Of two real roots the smaller step wins; without a real root the vertex (the
// smallest model residual) is taken.
bool quadratic_step(int n, const double* f, const double* jac, const double* quad, int row,
                    int unknown, double* d) {
    const int k = n - 1;
    double a[QB_SOLVE_MAX_N * QB_SOLVE_MAX_N];
    double rhs[QB_SOLVE_MAX_N * 2];
    for (int i = 0, ri = 0; i < n; ++i) {
        if (i == row)
            continue;
        for (int j = 0, cj = 0; j < n; ++j) {
            if (j == unknown)
                continue;
            a[ri * k + cj] = jac[i * n + j];
            ++cj;
        }
        rhs[ri * 2] = f[i];
        rhs[ri * 2 + 1] = -jac[i * n + unknown];
        ++ri;
    }
    if (k > 0 &&
        lu_solve(k, 2, a, rhs, k_rel_singular * std::max(max_abs(a, k * k), DBL_MIN), nullptr))
        return false;
    double d0[QB_SOLVE_MAX_N], e[QB_SOLVE_MAX_N];
    for (int j = 0, cj = 0; j < n; ++j) {
        if (j == unknown) {
            d0[j] = 0.0;
            e[j] = 1.0;
        } else {
            d0[j] = rhs[cj * 2];
            e[j] = rhs[cj * 2 + 1];
            ++cj;
        }
    }
    double eqe = 0.0, eqd = 0.0, dqd = 0.0, je = 0.0, jd = 0.0;
    for (int i = 0; i < n; ++i) {
        je += jac[row * n + i] * e[i];
        jd += jac[row * n + i] * d0[i];
        for (int j = 0; j < n; ++j) {
            double q = quad[i * n + j];
            eqe += e[i] * q * e[j];
            eqd += 0.5 * (e[i] * q * d0[j] + d0[i] * q * e[j]);
            dqd += d0[i] * q * d0[j];
        }
    }
    // An undefined model gives no step along the line; the caller takes the linear one.
    const double qa = 0.5 * eqe, qb = eqd - je, qc = f[row] - jd + 0.5 * dqd;
    if (!std::isfinite(qa) || !std::isfinite(qb) || !std::isfinite(qc))
        return false;
    double roots[2];
    int kind = solve_quadratic(qa, qb, qc, 0.0, roots, nullptr);
    double s = 0.0;
    switch (kind) {
    case QB_QUAD_TWO:
        s = std::fabs(roots[0]) <= std::fabs(roots[1]) ? roots[0] : roots[1];
        break;
    case QB_QUAD_DOUBLE:
    case QB_QUAD_LINEAR:
    case QB_QUAD_COMPLEX:
        s = roots[0];
        break;
    default:
        s = 0.0;
    }
    if (!std::isfinite(s))
        return false;
    for (int j = 0; j < n; ++j)
        d[j] = d0[j] + s * e[j];
    return true;
}

int quad_solve(const char* routine, int n, const double* start, void* data, qb_newt_quad_fn fcn,
               int* iterations, double* x, int passes, int mode) {
    if (!start || !fcn || !x) {
        dbg_err_crash(routine, "NULL pointer");
        return QB_SOLVE_BAD_INPUT;
    }
    if (!sizes_ok(routine, n, n))
        return QB_SOLVE_BAD_INPUT;
    if (x != start)
        std::memmove(x, start, sizeof(double) * n);
    double f[QB_SOLVE_MAX_N];
    double jac[QB_SOLVE_MAX_N * QB_SOLVE_MAX_N];
    double quad[QB_SOLVE_MAX_N * QB_SOLVE_MAX_N];
    double d[QB_SOLVE_MAX_N];
    double prev[QB_SOLVE_MAX_N];
    std::fill_n(f, n, 0.0);
    std::fill_n(jac, n * n, 0.0);
    std::fill_n(d, n, 0.0);
    std::fill_n(prev, n, 0.0);
    int total = 0;
    int status = QB_SOLVE_LIMIT;
    for (int pass = 0; pass < std::max(passes, 1) && status == QB_SOLVE_LIMIT; ++pass) {
        for (int it = 0; it < QB_NEWTON_DEFAULT_LIMIT; ++it) {
            qb_newt_info info = {0, -1, -1};
            std::fill(quad, quad + n * n, 0.0);
            const double* before = it > 0 ? prev : nullptr;
            int st = fcn(x, data, it, f, jac, &info, quad, 1, before, mode);
            if (st == 1) {
                status = QB_SOLVE_OK;
                break;
            }
            if (st != 0) {
                status = st;
                break;
            }
            bool quadratic =
                info.flag && info.row >= 0 && info.row < n && info.unknown >= 0 && info.unknown < n;
            bool ok = quadratic && quadratic_step(n, f, jac, quad, info.row, info.unknown, d);
            if (!ok && !newton_step(n, n, jac, f, d)) {
                status = QB_SOLVE_GAVE_UP;
                break;
            }
            st = fcn(x, data, it, d, jac, &info, quad, 0, before, mode);
            if (st != 0 && st != 1) {
                status = st;
                break;
            }
            ++total;
            for (int j = 0; j < n; ++j) {
                x[j] -= d[j];
                prev[j] = d[j];
            }
            if (st == 1) {
                status = QB_SOLVE_OK;
                break;
            }
        }
    }
    if (iterations)
        *iterations = total;
    return status;
}

} // namespace

QB_BEGIN_C

int newt_type_quad(int n, const double* start, void* data, qb_newt_quad_fn fcn, int* iterations,
                   double* x) {
    return quad_solve("newt_type_quad", n, start, data, fcn, iterations, x, 1, 0);
}

int newt_type_quad_new(int n, const double* start, void* data, qb_newt_quad_fn fcn, int* iterations,
                       double* x, int passes, int mode) {
    return quad_solve("newt_type_quad_new", n, start, data, fcn, iterations, x, passes, mode);
}

int bracketed_newton(qb_bracketed_fn fcn, void* data, double x0, double* x, int level) {
    if (!fcn || !x) {
        dbg_err_crash("bracketed_newton", "NULL pointer");
        return QB_SOLVE_BAD_INPUT;
    }
    double cur = x0;
    *x = cur;
    if (!std::isfinite(cur)) {
        dbg_err_crash("bracketed_newton", "Non-finite start %g", cur);
        return QB_SOLVE_BAD_INPUT;
    }
    bool bracketed = false;
    double lo = 0.0, flo = 0.0, hi = 0.0, fhi = 0.0; // bracket ends, residuals of opposite sign
    bool have_prev = false;
    double xp = 0.0, fp = 0.0;    // the previous iterate and its residual
    double prev_abs_f = HUGE_VAL; // |f| at the previous iterate
    for (int it = 0; it < QB_NEWTON_DEFAULT_LIMIT; ++it) {
        double f = 0.0, df = 0.0;
        double xtol = 4.0 * DBL_EPSILON * (1.0 + std::fabs(cur));
        int st = fcn(cur, data, it, &f, &df, &xtol);
        if (st)
            return st;
        if (!std::isfinite(f) || !std::isfinite(df))
            return QB_SOLVE_GAVE_UP;
        *x = cur;
        if (f == 0.0)
            return QB_SOLVE_OK;
        if (bracketed) {
            if ((f > 0.0) == (flo > 0.0)) {
                lo = cur;
                flo = f;
            } else {
                hi = cur;
                fhi = f;
            }
        } else if (have_prev && (f > 0.0) != (fp > 0.0)) {
            bracketed = true;
            lo = xp;
            flo = fp;
            hi = cur;
            fhi = f;
        }
        have_prev = true;
        xp = cur;
        fp = f;
        xtol = std::fabs(xtol);
        double step = (df != 0.0) ? f / df : HUGE_VAL;
        if (std::isfinite(step) && std::fabs(step) <= xtol) {
            *x = cur - step;
            return QB_SOLVE_OK;
        }
        double next = cur - step;
        if (bracketed) {
            double a = std::min(lo, hi), b = std::max(lo, hi);
            if (b - a <= xtol) {
                *x = std::fabs(flo) <= std::fabs(fhi) ? lo : hi;
                return QB_SOLVE_OK;
            }
            bool outside = !std::isfinite(next) || next <= a || next >= b;
            bool stalled = level >= 3 && std::fabs(f) > 0.5 * prev_abs_f;
            if (outside || stalled)
                next = 0.5 * (a + b);
        } else if (!std::isfinite(next)) {
            return QB_SOLVE_GAVE_UP;
        }
        prev_abs_f = std::fabs(f);
        cur = next;
    }
    *x = cur;
    return QB_SOLVE_LIMIT;
}

QB_END_C
