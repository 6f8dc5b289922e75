// The coarse parameter of a curve nearest to a point.
#include <sectools/ent_nearest_param.h>

#include <sectools/ent_by_length.h>
#include <sectools/ent_eval.h>

#include <kernel/status.h>

#include <algorithm>
#include <cmath>
#include <vector>

extern "C" int nearest_entity_param(const sec_entity* ent, const double point[3], int flag,
                                    double low, double range, double* param) {
    (void)flag;
    if (ent == nullptr || point == nullptr || param == nullptr || !(range > 0.0) ||
        !std::isfinite(range) || !std::isfinite(low) || !std::isfinite(point[0]) ||
        !std::isfinite(point[1]) || !std::isfinite(point[2]))
        return K_INVALID_INPUT;
    const int n = std::clamp(static_cast<int>(get_ent_num_steps(ent)), 3, 10000);
    std::vector<double> pts(3 * static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        if (eval_section_entity(ent, low + range * k / (n - 1), &pts[3 * k], nullptr, nullptr) !=
            K_OK)
            return K_FAILED;
    double best = HUGE_VAL;
    double best_t = low;
    for (int k = 0; k + 1 < n; ++k) {
        const double* a = &pts[3 * k];
        const double* b = &pts[3 * k + 3];
        const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double ap[3] = {point[0] - a[0], point[1] - a[1], point[2] - a[2]};
        const double len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
        double s = len2 > 0.0 ? (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / len2 : 0.0;
        s = std::clamp(s, 0.0, 1.0);
        const double d[3] = {ap[0] - s * ab[0], ap[1] - s * ab[1], ap[2] - s * ab[2]};
        const double dist2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (dist2 < best) {
            best = dist2;
            best_t = low + range * (k + s) / (n - 1);
        }
    }
    *param = best_t;
    return K_OK;
}
