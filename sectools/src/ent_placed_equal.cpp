// Placed curves compared point by point under the parameter map their ends fix.
#include <sectools/ent_placed_equal.h>

#include <sectools/ent_eval.h>

#include <qb/vec.h>

#include <cmath>
#include <initializer_list>

namespace {
// Interior samples checked once the ends agree: enough to tell apart curves that share their
// ends (an arc and its chord, two arcs of one chord, splines through common ends).
constexpr int EQPL_SAMPLES = 16;

bool eqpl_point(const sec_entity* c, const double trf[4][3], double t, double out[3]) {
    double p[3];
    if (eval_section_entity(c, t, p, nullptr, nullptr) != 0)
        return false;
    trfxpnt(trf, p, out);
    return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
}

// Samples of the nearest-point search on a closed curve, and its refining steps.
constexpr int EQPL_SEARCH_SAMPLES = 64;
constexpr int EQPL_SEARCH_STEPS = 80;

// t brought into [0, 1).
double eqpl_wrap(double t) {
    return t - std::floor(t);
}

// Every sample of c1 at t lies within tol of c2 at sign t + offset (taken round a closed c2).
bool eqpl_samples_agree(const sec_entity* c1, const double trf1[4][3], const sec_entity* c2,
                        const double trf2[4][3], double tol, int sign, double offset,
                        bool closed = false) {
    for (int i = 1; i < EQPL_SAMPLES; ++i) {
        const double t = static_cast<double>(i) / EQPL_SAMPLES;
        const double t2 = closed ? eqpl_wrap(sign * t + offset) : sign * t + offset;
        double a[3], b[3];
        if (!eqpl_point(c1, trf1, t, a) || !eqpl_point(c2, trf2, t2, b))
            return false;
        if (!(dist(a, b) <= tol))
            return false;
    }
    return true;
}
// The parameter of the closed curve c (under trf) nearest the point p, and its distance: the
// best of evenly spread samples, refined by narrowing the bracket around it.
bool eqpl_nearest(const sec_entity* c, const double trf[4][3], const double p[3], double* t_out,
                  double* d_out) {
    double best_t = 0.0, best_d = 0.0;
    for (int i = 0; i < EQPL_SEARCH_SAMPLES; ++i) {
        const double t = static_cast<double>(i) / EQPL_SEARCH_SAMPLES;
        double q[3];
        if (!eqpl_point(c, trf, t, q))
            return false;
        const double d = dist(p, q);
        if (i == 0 || d < best_d) {
            best_t = t;
            best_d = d;
        }
    }
    double lo = best_t - 1.0 / EQPL_SEARCH_SAMPLES, hi = best_t + 1.0 / EQPL_SEARCH_SAMPLES;
    for (int k = 0; k < EQPL_SEARCH_STEPS; ++k) {
        const double m1 = lo + (hi - lo) / 3.0, m2 = hi - (hi - lo) / 3.0;
        double q1[3], q2[3];
        if (!eqpl_point(c, trf, eqpl_wrap(m1), q1) || !eqpl_point(c, trf, eqpl_wrap(m2), q2))
            return false;
        if (dist(p, q1) < dist(p, q2))
            hi = m2;
        else
            lo = m1;
    }
    *t_out = eqpl_wrap(0.5 * (lo + hi));
    double q[3];
    if (!eqpl_point(c, trf, *t_out, q))
        return false;
    *d_out = dist(p, q);
    return true;
}
} // namespace

int equal_ent_placed(const sec_entity* c1, const double trf1[4][3], const sec_entity* c2,
                     const double trf2[4][3], double tol, double* scale, double* offset) {
    if (scale)
        *scale = 1.0;
    if (offset)
        *offset = 0.0;
    if (!c1 || !c2 || !(tol >= 0.0))
        return 0;
    double a0[3], a1[3], b0[3], b1[3];
    if (!eqpl_point(c1, trf1, 0.0, a0) || !eqpl_point(c1, trf1, 1.0, a1) ||
        !eqpl_point(c2, trf2, 0.0, b0) || !eqpl_point(c2, trf2, 1.0, b1))
        return 0;
    // Same way first (t2 = t1), then the other way (t2 = 1 - t1); a closed curve whose start
    // agrees may run either way.
    if (dist(a0, b0) <= tol && dist(a1, b1) <= tol &&
        eqpl_samples_agree(c1, trf1, c2, trf2, tol, 1, 0.0))
        return 1;
    if (dist(a0, b1) <= tol && dist(a1, b0) <= tol &&
        eqpl_samples_agree(c1, trf1, c2, trf2, tol, -1, 1.0)) {
        if (offset)
            *offset = 1.0;
        return -1;
    }
    // Two closed curves may start at different points: c1's start found on c2 gives the shift,
    // and the curves run either way from there (parameters taken round the closed c2).
    if (dist(a0, a1) <= tol && dist(b0, b1) <= tol) {
        double shift = 0.0, d = 0.0;
        if (!eqpl_nearest(c2, trf2, a0, &shift, &d) || !(d <= tol))
            return 0;
        for (int sign : {1, -1})
            if (eqpl_samples_agree(c1, trf1, c2, trf2, tol, sign, shift, true)) {
                if (offset)
                    *offset = shift;
                return sign;
            }
    }
    return 0;
}
