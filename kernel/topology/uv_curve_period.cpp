// Closed UV-curves. A uv line closes on a periodic surface when it runs a whole number of periods
// in each periodic direction, like the seam-to-seam circle of a cylinder drawn as the line from
// (0, v) to (2 pi, v).
#include <topology/uv_curve_period.h>

#include <sectools/sec_entity.h>
#include <store/geom_records.h>
#include <topology/srf_periodic.h>

#include <cmath>

namespace {

constexpr double kUvPeriodTol = 1e-9;
// The end condition of a spline or B-spline that repeats beyond its ends, shifted.
constexpr int32_t kUvTranslatedCond = 1024;

} // namespace

extern "C" int is_periodic_uv_crv(const sec_entity* curve, double* period) {
    if (period != nullptr)
        *period = 1.0;
    if (curve == nullptr || (curve->type & SEC_TYPE_CODE_MASK) != SEC_ENT_UV_CURVE)
        return 0;
    const auto* uv = reinterpret_cast<const sec_uv_curve*>(curve);
    const sec_entity* crv = uv->crv2d;
    if (crv == nullptr)
        return 0;
    const int32_t code = crv->type & SEC_TYPE_CODE_MASK;
    if (code == SEC_ENT_SPLINE || code == SEC_ENT_B_SPLINE) {
        // Both records keep their end condition after the orientation word.
        const int32_t cond = code == SEC_ENT_SPLINE
                                 ? reinterpret_cast<const sec_spline*>(crv)->tan_cond
                                 : reinterpret_cast<const sec_b_spline*>(crv)->tan_cond;
        return cond == SEC_TAN_PERIODIC || cond == kUvTranslatedCond ? 1 : 0;
    }
    if (code != SEC_ENT_LINE)
        return 0;
    int32_t flags[2] = {0, 0};
    double periods[2] = {0.0, 0.0};
    const auto* srf = static_cast<const geom_record*>(uv->loc_geom);
    if (srf == nullptr || periodic_srf(srf, flags, periods) == 0)
        return 0;
    const auto* line = reinterpret_cast<const sec_line*>(crv);
    for (int k = 0; k < 2; ++k) {
        double w = std::fabs(line->end1[k] - line->end2[k]);
        if (flags[k] != 0 && periods[k] > 0.0)
            w -= std::floor((w + kUvPeriodTol) / periods[k]) * periods[k];
        if (!(std::fabs(w) <= kUvPeriodTol))
            return 0;
    }
    return 1;
}
