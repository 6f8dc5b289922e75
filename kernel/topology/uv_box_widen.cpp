// uv boxes widened within their periods and short of singular lines; period shifts between boxes;
// outlines merged with a surface's.
#include <topology/uv_box_widen.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/split_merge_services.h>
#include <topology/srf_outline.h>
#include <topology/srf_periodic.h>

#include <cmath>

namespace {
constexpr double UBW_EPS = 1e-9;
// Compatibility fix: the widening of a periodic direction stops at the singular line brought
// into its period.
constexpr int32_t FIX_SING_IN_PERIOD = 4338;

typedef int (*ubw_calc_sing_fn)(const geom_record* srf, const double* box, srf_sing_lines* out);

// The singular lines of the surface, through the singular-line family (none while it is not
// bound).
int ubw_sing_lines(const geom_record* srf, srf_sing_lines* out) {
    out->count = 0;
    const tal_func fn = tal_call(CALC_SING_ALL_NAME);
    if (fn == tal_call_get_default())
        return 0;
    reinterpret_cast<ubw_calc_sing_fn>(fn)(srf, nullptr, out);
    if (out->count < 0 || out->count > 4)
        out->count = 0;
    return out->count;
}

// The nearest whole number, halves away from zero.
double ubw_round(double x) {
    return x < 0.0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
}
} // namespace

int extend_uv_box_w_sing(const geom_record* srf, double box[4], double fu, double fv, int32_t sym_u,
                         int32_t sym_v, double factor) {
    if (!srf || !box)
        return K_INVALID_INPUT;
    int32_t pflags[2] = {0, 0};
    double periods[2] = {0.0, 0.0};
    periodic_srf(srf, pflags, periods);
    srf_sing_lines lines{};
    bool have_lines = false;
    for (int j = 0; j < 2; ++j) {
        const double lo = box[j], hi = box[2 + j], t = hi - lo;
        double f = j == 0 ? fu : fv;
        const bool sym = (j == 0 ? sym_u : sym_v) != 0;
        if (!(t >= UBW_EPS) || !std::isfinite(f) ||
            (sym ? !(f >= UBW_EPS) : !(std::fabs(f) >= UBW_EPS)))
            continue;
        const bool periodic = pflags[j] != 0 && periods[j] > 0.0;
        if (periodic) {
            const double m = (just_below(periods[j]) / t - 1.0) / 2.0;
            if (m < UBW_EPS)
                continue;
            if (m < std::fabs(f))
                f = std::copysign(m, f);
        }
        double nlo = lo, nhi = hi;
        if (sym) {
            nlo = lo - f * t;
            nhi = hi + f * t;
        } else if (f > 0.0) {
            nhi = hi + 2.0 * f * t;
        } else {
            nlo = lo + 2.0 * f * t;
        }
        if (!have_lines) {
            ubw_sing_lines(srf, &lines);
            have_lines = true;
        }
        for (int32_t i = 0; i < lines.count; ++i) {
            if (1 - lines.dir[i] != j) // the line's constant coordinate
                continue;
            double c = lines.param[i];
            const double tau = lines.tol[i];
            if (periodic && cur_fix_is_on(FIX_SING_IN_PERIOD))
                adjust_mod_period(0.5 * (nlo + nhi), &c, periods[j]);
            if (nlo < c && c < lo + UBW_EPS)
                nlo = c + tau * factor;
            else if (hi - UBW_EPS < c && c < nhi)
                nhi = c - tau * factor;
        }
        box[j] = nlo;
        box[2 + j] = nhi;
    }
    return K_OK;
}

int sing_line_in_range(const srf_sing_lines* lines, double lo, double hi, int32_t k, int32_t side) {
    if (!lines)
        return 0;
    const int32_t n = lines->count < 0 ? 0 : (lines->count > 4 ? 4 : lines->count);
    for (int32_t i = 0; i < n; ++i) {
        if (lines->dir[i] != 1 - k)
            continue;
        const double a = side < 0 ? lines->tol[i] : UBW_EPS;
        const double b = side < 0 ? UBW_EPS : lines->tol[i];
        if (lo - a < lines->param[i] && lines->param[i] < hi + b)
            return i + 1;
    }
    return 0;
}

int periodic_shifts_to_box(const double box_a[4], const int32_t periodic[2],
                           const double periods[2], const double box_b[4], const double* trf2d,
                           int32_t counts[2], double shifts[2][2]) {
    if (!box_a || !periodic || !periods || !box_b || !counts || !shifts)
        return K_INVALID_INPUT;
    for (int k = 0; k < 2; ++k)
        if (periodic[k] && !(periods[k] > 0.0 && std::isfinite(periods[k])))
            return K_INVALID_INPUT;
    for (int k = 0; k < 2; ++k) {
        shifts[0][k] = shifts[1][k] = 0.0;
        counts[k] = 1;
        if (!periodic[k])
            continue;
        const int other = 1 - k;
        const double a_mid = 0.5 * (box_a[k] + box_a[2 + k]);
        for (int j = 0; j < 2; ++j) {
            double uv[2];
            uv[k] = j == 0 ? box_b[k] : box_b[2 + k];
            uv[other] = 0.5 * (box_b[other] + box_b[2 + other]);
            if (trf2d) {
                double mapped[2];
                trfxpnt2(trf2d, uv, mapped);
                uv[0] = mapped[0];
                uv[1] = mapped[1];
            }
            shifts[j][k] = ubw_round((a_mid - uv[k]) / periods[k]) * periods[k];
        }
        counts[k] = std::fabs(shifts[0][k] - shifts[1][k]) <= UBW_EPS ? 1 : 2;
    }
    return K_OK;
}

int update_outline_with_srf(const geom_record* srf, const double trf[4][3], int32_t flag,
                            double outline[6]) {
    if (!srf || !outline)
        return K_INVALID_INPUT;
    const double* own = &srf->outline[0][0];
    if (!trf) {
        update_outline(outline, own, flag);
        return K_OK;
    }
    double box[6];
    if (srf->geom_type == PLANE) {
        double b[2][3];
        surface_outline(srf, nullptr, trf, b);
        for (int i = 0; i < 6; ++i)
            box[i] = (&b[0][0])[i];
    } else {
        transform_outline(trf, own, box);
    }
    update_outline(outline, box, flag);
    return K_OK;
}
