// Placed curves compared point by point under the parameter map their ends fix.
#include <sectools/ent_placed_equal.h>

#include <sectools/ent_eval.h>

#include <qb/vec.h>

#include <cmath>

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

// Every sample of c1 at t lies within tol of c2 at sign t + offset.
bool eqpl_samples_agree(const sec_entity* c1, const double trf1[4][3], const sec_entity* c2,
                        const double trf2[4][3], double tol, int sign, double offset) {
    for (int i = 1; i < EQPL_SAMPLES; ++i) {
        const double t = static_cast<double>(i) / EQPL_SAMPLES;
        double a[3], b[3];
        if (!eqpl_point(c1, trf1, t, a) || !eqpl_point(c2, trf2, sign * t + offset, b))
            return false;
        if (!(dist(a, b) <= tol))
            return false;
    }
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
    return 0;
}
