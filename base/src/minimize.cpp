// Minimisers (Powell, line minimisation, Brent, conjugate gradients) and the one-sided limit.
//
// Notation: p the current point, dir a search direction, s the coordinate along p + s dir,
// (a, b, c) a bracket of s with the middle value below the outer two.
#include <qb/mem.h>
#include <qb/minimize.h>
#include <qb/newton.h>
#include <qb/report.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Outer iterations of powell and frprmn_mod before they give up.
constexpr int k_max_outer = 200;
// Absolute floor of the value tests, for objectives whose minimum is 0.
constexpr double k_tiny_value = 1e-25;
// Golden ratio of the bracket expansion and the section search.
constexpr double k_gold = 1.618033988749895;
constexpr double k_cgold = 0.3819660112501051;
// Largest parabolic jump of the bracket search, in bracket widths.
constexpr double k_glimit = 100.0;
// Expansions before a line minimum counts as unbracketable.
constexpr int k_max_expansions = 80;
// Iterations of one Brent search.
constexpr int k_brent_steps = 200;

// The objective as the line searches see it: remembers the best point, and turns the
// objective's answers into "go on", "stop with success" (answer 1) and "stop with status".
struct objective {
    qb_objective_fn fcn;
    void* data;
    int n;
    int iteration;
    double* best_x; // n values
    double best_f;
    bool has_best;
    bool stop;  // the objective answered 1
    int status; // a stop code

    bool halted() const { return stop || status != 0; }

    // Value at x; false when the run must end.
    bool value(const double* x, double* f, int mode = 0, double* vec = nullptr) {
        *f = HUGE_VAL;
        int st = fcn(x, data, mode, iteration, f, vec);
        if (st != 0 && st != 1) {
            status = st;
            return false;
        }
        if (std::isfinite(*f) && (!has_best || *f < best_f)) {
            std::copy(x, x + n, best_x);
            best_f = *f;
            has_best = true;
        }
        if (st == 1) {
            stop = true;
            return false;
        }
        return true;
    }
};

// Value of the objective at p + s dir (tmp holds the point).
bool line_value(objective& obj, const double* p, const double* dir, double s, double* tmp,
                double* f) {
    for (int i = 0; i < obj.n; ++i)
        tmp[i] = p[i] + s * dir[i];
    return obj.value(tmp, f);
}

// Brent's minimisation of g on the bracket (a, b, c) with g(b) = fb, tolerance tol.
template <class G>
int brent_core(double ax, double bx, double cx, double fb, double tol, G g, double* xmin,
               double* fmin) {
    double a = std::min(ax, cx), b = std::max(ax, cx);
    double x = bx, w = bx, v = bx;
    double fx = fb, fw = fb, fv = fb;
    double d = 0.0, e = 0.0;
    tol = std::max(std::fabs(tol), 2.0 * DBL_EPSILON);
    for (int it = 0; it < k_brent_steps; ++it) {
        double xm = 0.5 * (a + b);
        double tol1 = tol * std::fabs(x) + 1e-10 * tol;
        double tol2 = 2.0 * tol1;
        if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) {
            *xmin = x;
            *fmin = fx;
            return QB_SOLVE_OK;
        }
        if (std::fabs(e) > tol1) {
            double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0)
                p = -p;
            q = std::fabs(q);
            double etemp = e;
            e = d;
            if (std::fabs(p) >= std::fabs(0.5 * q * etemp) || p <= q * (a - x) ||
                p >= q * (b - x)) {
                e = (x >= xm) ? a - x : b - x;
                d = k_cgold * e;
            } else {
                d = p / q;
                double u = x + d;
                if (u - a < tol2 || b - u < tol2)
                    d = std::copysign(tol1, xm - x);
            }
        } else {
            e = (x >= xm) ? a - x : b - x;
            d = k_cgold * e;
        }
        double u = (std::fabs(d) >= tol1) ? x + d : x + std::copysign(tol1, d);
        double fu = 0.0;
        int st = g(u, &fu);
        if (st)
            return st;
        if (fu <= fx) {
            if (u >= x)
                a = x;
            else
                b = x;
            v = w;
            w = x;
            x = u;
            fv = fw;
            fw = fx;
            fx = fu;
        } else {
            if (u < x)
                a = u;
            else
                b = u;
            if (fu <= fw || w == x) {
                v = w;
                w = u;
                fv = fw;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    *xmin = x;
    *fmin = fx;
    return QB_SOLVE_GAVE_UP;
}

// Minimum of the objective along p + s dir, from the value f0 at p. p moves there, dir becomes
// the displacement, *f the value. 0, QB_SOLVE_NO_BRACKET, or -1 when the objective halted
// the run (see objective).
int line_min(objective& obj, double* p, double* dir, double f0, double tol, double* tmp,
             double* f) {
    const int n = obj.n;
    *f = f0;
    bool any = false;
    for (int i = 0; i < n; ++i)
        any = any || dir[i] != 0.0;
    if (!any)
        return QB_SOLVE_OK;
    auto g = [&](double s, double* val) { return line_value(obj, p, dir, s, tmp, val) ? 0 : -1; };
    // Bracket search: downhill from s = 0 and s = 1 by golden and parabolic steps.
    double a = 0.0, b = 1.0, fa = f0, fb = 0.0;
    if (g(b, &fb))
        return -1;
    if (fb > fa) {
        std::swap(a, b);
        std::swap(fa, fb);
    }
    double c = b + k_gold * (b - a), fc = 0.0;
    if (g(c, &fc))
        return -1;
    int expansions = 0;
    while (fb > fc) {
        if (++expansions > k_max_expansions)
            return QB_SOLVE_NO_BRACKET;
        double r = (b - a) * (fb - fc);
        double q = (b - c) * (fb - fa);
        double den = 2.0 * std::copysign(std::max(std::fabs(q - r), 1e-20), q - r);
        double u = b - ((b - c) * q - (b - a) * r) / den;
        double ulim = b + k_glimit * (c - b);
        double fu = 0.0;
        if ((b - u) * (u - c) > 0.0) {
            if (g(u, &fu))
                return -1;
            if (fu < fc) {
                a = b;
                fa = fb;
                b = u;
                fb = fu;
                break;
            }
            if (fu > fb) {
                c = u;
                fc = fu;
                break;
            }
            u = c + k_gold * (c - b);
            if (g(u, &fu))
                return -1;
        } else if ((c - u) * (u - ulim) > 0.0) {
            if (g(u, &fu))
                return -1;
            if (fu < fc) {
                b = c;
                c = u;
                u = c + k_gold * (c - b);
                fb = fc;
                fc = fu;
                if (g(u, &fu))
                    return -1;
            }
        } else if ((u - ulim) * (ulim - c) >= 0.0) {
            u = ulim;
            if (g(u, &fu))
                return -1;
        } else {
            u = c + k_gold * (c - b);
            if (g(u, &fu))
                return -1;
        }
        a = b;
        b = c;
        c = u;
        fa = fb;
        fb = fc;
        fc = fu;
    }
    double smin = 0.0, fmin = 0.0;
    int st = brent_core(a, b, c, fb, tol, g, &smin, &fmin);
    if (st == -1)
        return -1;
    if (fmin > f0) {
        smin = 0.0;
        fmin = f0;
    }
    for (int i = 0; i < n; ++i) {
        dir[i] *= smin;
        p[i] += dir[i];
    }
    *f = fmin;
    return QB_SOLVE_OK;
}

// Common end of powell and frprmn_mod: the best point seen is the answer.
int finish_search(objective& obj, int status, double* result, double* value) {
    if (obj.has_best) {
        std::copy(obj.best_x, obj.best_x + obj.n, result);
        *value = obj.best_f;
    }
    if (obj.status)
        return obj.status;
    if (obj.stop)
        return QB_SOLVE_OK;
    return status;
}

bool converged(double before, double after, double tol) {
    return 2.0 * std::fabs(before - after) <=
           tol * (std::fabs(before) + std::fabs(after)) + k_tiny_value;
}

} // namespace

QB_BEGIN_C

int powell(int n, const double* start, void* data, qb_objective_fn fcn, const double* steps,
           double tol, int* iterations, double* result, double* value) {
    if (!start || !fcn || !result || !value) {
        dbg_err_crash("powell", "NULL pointer");
        return QB_SOLVE_BAD_INPUT;
    }
    if (n < 1 || n > QB_SOLVE_MAX_N) {
        dbg_err_crash("powell", "Out of range: %d unknowns (1 to %d)", n, QB_SOLVE_MAX_N);
        return QB_SOLVE_BAD_INPUT;
    }
    if (iterations)
        *iterations = 0;
    double best[QB_SOLVE_MAX_N];
    objective obj = {fcn, data, n, 0, best, HUGE_VAL, false, false, 0};
    double p[QB_SOLVE_MAX_N], pt[QB_SOLVE_MAX_N], ptt[QB_SOLVE_MAX_N], xit[QB_SOLVE_MAX_N];
    double tmp[QB_SOLVE_MAX_N], h[QB_SOLVE_MAX_N];
    double dirs[QB_SOLVE_MAX_N][QB_SOLVE_MAX_N];
    std::copy(start, start + n, p);
    // Default search step where neither the caller nor the objective gives one.
    const double default_step = 0.1;
    for (int i = 0; i < n; ++i)
        h[i] = (steps && std::isfinite(steps[i]) && steps[i] != 0.0) ? steps[i] : default_step;
    double fret = 0.0;
    if (!obj.value(p, &fret, 2, h))
        return finish_search(obj, QB_SOLVE_OK, result, value);
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(h[i]) || h[i] == 0.0)
            h[i] = default_step;
        for (int j = 0; j < n; ++j)
            dirs[i][j] = (i == j) ? h[i] : 0.0;
    }
    std::copy(p, p + n, pt);
    // Brent's tolerance along each line: well below the value tolerance's square root.
    const double line_tol = std::max(1e-8, std::min(1e-3, std::sqrt(std::fabs(tol)) * 0.1));
    for (int iter = 0; iter < k_max_outer; ++iter) {
        obj.iteration = iter;
        if (iterations)
            *iterations = iter + 1;
        double fp = fret, del = 0.0;
        int ibig = 0;
        for (int i = 0; i < n; ++i) {
            // The set keeps its directions at their lengths: a search on a direction scaled to
            // a tiny displacement would see only rounding in the next sweep.
            double line[QB_SOLVE_MAX_N];
            std::copy(dirs[i], dirs[i] + n, line);
            double fptt = fret;
            int st = line_min(obj, p, line, fret, line_tol, tmp, &fret);
            if (st == -1 || obj.halted())
                return finish_search(obj, QB_SOLVE_OK, result, value);
            if (st)
                return finish_search(obj, st, result, value);
            if (fptt - fret > del) {
                del = fptt - fret;
                ibig = i;
            }
        }
        if (converged(fp, fret, tol))
            return finish_search(obj, QB_SOLVE_OK, result, value);
        for (int j = 0; j < n; ++j) {
            ptt[j] = 2.0 * p[j] - pt[j];
            xit[j] = p[j] - pt[j];
            pt[j] = p[j];
        }
        double fptt = 0.0;
        if (!obj.value(ptt, &fptt))
            return finish_search(obj, QB_SOLVE_OK, result, value);
        if (fptt < fp) {
            double t = 2.0 * (fp - 2.0 * fret + fptt) * (fp - fret - del) * (fp - fret - del) -
                       del * (fp - fptt) * (fp - fptt);
            if (t < 0.0) {
                int st = line_min(obj, p, xit, fret, line_tol, tmp, &fret);
                if (st == -1 || obj.halted())
                    return finish_search(obj, QB_SOLVE_OK, result, value);
                if (st)
                    return finish_search(obj, st, result, value);
                for (int j = 0; j < n; ++j) {
                    dirs[ibig][j] = dirs[n - 1][j];
                    dirs[n - 1][j] = xit[j];
                }
            }
        }
    }
    return finish_search(obj, QB_SOLVE_GAVE_UP, result, value);
}

int dlinmin(int n, double* p, double* dir, void* data, qb_objective_fn fcn, double tol,
            double* value) {
    if (!p || !dir || !fcn || !value) {
        dbg_err_crash("dlinmin", "NULL pointer");
        return QB_SOLVE_BAD_INPUT;
    }
    if (n < 1 || n > QB_SOLVE_MAX_N) {
        dbg_err_crash("dlinmin", "Out of range: %d unknowns (1 to %d)", n, QB_SOLVE_MAX_N);
        return QB_SOLVE_BAD_INPUT;
    }
    double best[QB_SOLVE_MAX_N], tmp[QB_SOLVE_MAX_N];
    objective obj = {fcn, data, n, 0, best, HUGE_VAL, false, false, 0};
    double f0 = 0.0;
    if (!obj.value(p, &f0)) {
        *value = f0;
        return obj.status;
    }
    int st = line_min(obj, p, dir, f0, tol, tmp, value);
    if (st == -1) {
        // The objective stopped the search: the best point seen is the answer.
        for (int i = 0; i < n; ++i) {
            dir[i] = best[i] - p[i];
            p[i] = best[i];
        }
        *value = obj.best_f;
        return obj.status;
    }
    return st;
}

int brent(double ax, double bx, double cx, qb_scalar_fn fcn, void* data, double tol, double* xmin,
          double* fmin) {
    if (!fcn || !xmin || !fmin) {
        dbg_err_crash("brent", "NULL pointer");
        return QB_SOLVE_BAD_INPUT;
    }
    if (!std::isfinite(ax) || !std::isfinite(bx) || !std::isfinite(cx)) {
        dbg_err_crash("brent", "Non-finite bracket %g %g %g", ax, bx, cx);
        return QB_SOLVE_BAD_INPUT;
    }
    double fb = 0.0;
    int st = fcn(bx, data, &fb);
    if (st)
        return st;
    auto g = [&](double x, double* v) { return fcn(x, data, v); };
    return brent_core(ax, bx, cx, fb, tol, g, xmin, fmin);
}

int frprmn_mod(int n, const double* start, void* data, qb_objective_fn fcn, double* work,
               double ftol, int* iterations, double* result, double* value) {
    if (!start || !fcn || !result || !value) {
        dbg_err_crash("frprmn_mod", "NULL pointer");
        return QB_SOLVE_BAD_INPUT;
    }
    if (n < 1) {
        dbg_err_crash("frprmn_mod", "Out of range: %d unknowns", n);
        return QB_SOLVE_BAD_INPUT;
    }
    if (iterations)
        *iterations = 0;
    // Scratch: gradient g, conjugate direction h, search direction xi, line point tmp, and
    // the best point seen.
    double* own = nullptr;
    double* ws = work;
    if (!ws)
        ws = own = static_cast<double*>(getmem(sizeof(double) * 5 * static_cast<size_t>(n)));
    double* best = ws + 4 * static_cast<size_t>(n);
    double* g = ws;
    double* h = ws + n;
    double* xi = ws + 2 * static_cast<size_t>(n);
    double* tmp = ws + 3 * static_cast<size_t>(n);
    objective obj = {fcn, data, n, 0, best, HUGE_VAL, false, false, 0};
    std::copy(start, start + n, result);
    int status = QB_SOLVE_GAVE_UP;
    double fp = 0.0, fret = 0.0;
    const double line_tol = 1e-4;
    if (obj.value(result, &fp, 2, xi)) {
        for (int j = 0; j < n; ++j) {
            g[j] = -xi[j];
            h[j] = g[j];
            xi[j] = g[j];
        }
        for (int its = 0; its < k_max_outer; ++its) {
            obj.iteration = its;
            if (iterations)
                *iterations = its + 1;
            int st = line_min(obj, result, xi, fp, line_tol, tmp, &fret);
            if (st == -1 || obj.halted())
                break;
            if (st) {
                status = st;
                break;
            }
            if (converged(fp, fret, ftol)) {
                status = QB_SOLVE_OK;
                break;
            }
            if (!obj.value(result, &fp, 2, xi))
                break;
            double gg = 0.0, dgg = 0.0;
            for (int j = 0; j < n; ++j) {
                gg += g[j] * g[j];
                dgg += (xi[j] + g[j]) * xi[j];
            }
            if (gg == 0.0) {
                status = QB_SOLVE_OK;
                break;
            }
            double gam = dgg / gg;
            for (int j = 0; j < n; ++j) {
                g[j] = -xi[j];
                h[j] = g[j] + gam * h[j];
                xi[j] = h[j];
            }
        }
    }
    status = finish_search(obj, status, result, value);
    rlsmem(own);
    return status;
}

int limit(int n, qb_limit_fn fcn, void* data, double h0, double* result) {
    if (!fcn || !result) {
        dbg_err_crash("limit", "NULL pointer");
        return QB_SOLVE_BAD_INPUT;
    }
    if (n < 1 || n > QB_SOLVE_MAX_N || !std::isfinite(h0) || h0 == 0.0) {
        dbg_err_crash("limit", "Out of range: %d values, start step %g", n, h0);
        return QB_SOLVE_BAD_INPUT;
    }
    // Halvings before giving up, and the depth of the extrapolation table (the error of the
    // quotients is a power series in h; deeper columns only amplify rounding).
    const int max_halvings = 40;
    const int depth = 6;
    double row[depth + 1][QB_SOLVE_MAX_N];
    double prev_row[depth + 1][QB_SOLVE_MAX_N];
    double est[QB_SOLVE_MAX_N] = {}, diff[QB_SOLVE_MAX_N] = {};
    double h = h0;
    for (int k = 0; k <= max_halvings; ++k, h *= 0.5) {
        int st = fcn(h, data, 1, k, row[0]);
        if (st)
            return st;
        int cols = std::min(k, depth);
        double pow2 = 1.0;
        for (int j = 1; j <= cols; ++j) {
            pow2 *= 2.0;
            for (int i = 0; i < n; ++i)
                row[j][i] = (pow2 * row[j - 1][i] - prev_row[j - 1][i]) / (pow2 - 1.0);
        }
        for (int i = 0; i < n; ++i) {
            if (!std::isfinite(row[cols][i]))
                return QB_SOLVE_GAVE_UP;
            diff[i] = row[cols][i] - est[i];
            est[i] = row[cols][i];
            result[i] = est[i];
        }
        for (int j = 0; j <= cols; ++j)
            std::copy(row[j], row[j] + n, prev_row[j]);
        if (k == 0)
            continue;
        st = fcn(h, data, 0, k, diff);
        if (st == 0)
            return QB_SOLVE_OK;
        if (st != QB_SOLVE_GAVE_UP)
            return st;
    }
    return QB_SOLVE_GAVE_UP;
}

QB_END_C
