// Near passes of an entity by a line. The squared distance from the line is sampled; every
// sample below both neighbours (an end below its one neighbour) brackets a minimum, which a
// golden-section search narrows to the parameter resolution. A curve is smooth between its
// samples at this density for every entity kind the kernel draws, so one minimum per bracket is
// assumed.
#include <sectools/ent_ray_params.h>

#include <sectools/ent_eval.h>

#include <kernel/status.h>
#include <qb/xar.h>

#include <cmath>
#include <vector>

namespace {

// Samples over [0, 1]; the refinement stops when the bracket is this narrow.
constexpr int32_t kRaySamples = 128;
constexpr double kRayParamResolution = 1e-13;
// Two minima closer than this in parameter are one.
constexpr double kRaySameParam = 1e-9;

struct ray_frame {
    const double* n;
    const double* m;
    const double* origin;
};

// Squared distance of the entity's point at t from the line; false when it cannot be evaluated.
bool ray_sq_dist(const sec_entity* ent, const ray_frame& line, double t, double* out) {
    double p[3];
    if (eval_section_entity(ent, t, p, nullptr, nullptr) != K_OK)
        return false;
    const double d[3] = {p[0] - line.origin[0], p[1] - line.origin[1], p[2] - line.origin[2]};
    const double a = d[0] * line.n[0] + d[1] * line.n[1] + d[2] * line.n[2];
    const double b = d[0] * line.m[0] + d[1] * line.m[1] + d[2] * line.m[2];
    *out = a * a + b * b;
    return std::isfinite(*out);
}

// Golden-section search for the minimum in [lo, hi]; answers the parameter and its value.
bool ray_refine(const sec_entity* ent, const ray_frame& line, double lo, double hi, double* t_out,
                double* f_out) {
    const double ratio = 0.5 * (std::sqrt(5.0) - 1.0);
    double x1 = hi - ratio * (hi - lo), x2 = lo + ratio * (hi - lo);
    double f1, f2;
    if (!ray_sq_dist(ent, line, x1, &f1) || !ray_sq_dist(ent, line, x2, &f2))
        return false;
    while (hi - lo > kRayParamResolution) {
        if (f1 <= f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - ratio * (hi - lo);
            if (!ray_sq_dist(ent, line, x1, &f1))
                return false;
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + ratio * (hi - lo);
            if (!ray_sq_dist(ent, line, x2, &f2))
                return false;
        }
    }
    *t_out = f1 <= f2 ? x1 : x2;
    *f_out = f1 <= f2 ? f1 : f2;
    return true;
}

} // namespace

int32_t entity_near_ray_params(const sec_entity* ent, const double n[3], const double m[3],
                               const double origin[3], double tol, double** params) {
    if (ent == nullptr || n == nullptr || m == nullptr || origin == nullptr || params == nullptr)
        return 0;
    if ((ent->type & SEC_TYPE_CODE_MASK) == SEC_ENT_DUMMY)
        return 0;
    const ray_frame line{n, m, origin};
    std::vector<double> f(kRaySamples + 1);
    for (int32_t i = 0; i <= kRaySamples; ++i)
        if (!ray_sq_dist(ent, line, double(i) / kRaySamples, &f[i]))
            return 0;
    const double tol_sq = tol * tol;
    std::vector<double> found;
    for (int32_t i = 0; i <= kRaySamples; ++i) {
        const bool below_left = i == 0 || f[i] < f[i - 1];
        const bool below_right = i == kRaySamples || f[i] <= f[i + 1];
        if (!below_left || !below_right)
            continue;
        const double lo = double(i > 0 ? i - 1 : 0) / kRaySamples;
        const double hi = double(i < kRaySamples ? i + 1 : kRaySamples) / kRaySamples;
        double t = double(i) / kRaySamples, value = f[i];
        double refined_t, refined_value;
        if (ray_refine(ent, line, lo, hi, &refined_t, &refined_value) && refined_value < value) {
            t = refined_t;
            value = refined_value;
        }
        if (value > tol_sq)
            continue;
        if (!found.empty() && t - found.back() < kRaySameParam)
            continue;
        found.push_back(t);
    }
    if (found.empty())
        return 0;
    if (*params == nullptr) {
        *params = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
        if (*params == nullptr)
            return 0;
    }
    if (xar_append(params, static_cast<int32_t>(found.size()), found.data()) == nullptr)
        return 0;
    return static_cast<int32_t>(found.size());
}
