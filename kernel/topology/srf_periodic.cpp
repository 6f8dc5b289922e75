// Periodicity of surfaces and period adjustment of uv values.
#include <topology/srf_periodic.h>

#include <geometry/frgnsrf.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_type_tests.h>
#include <geometry/srf_uv_speeds.h>
#include <intersect/uv_box_around.h>
#include <sectools/ent_direction.h>
#include <sectools/sec_entity.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <topology/uv_box_widen.h>
#include <topology/uv_envelope.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <cmath>

namespace {

constexpr double kPeriodicTwoPi = 6.283185307179586;
constexpr double kPeriodicPi = 3.141592653589793;
constexpr double kPeriodicEps = 1e-9;

// Closed-profile rule: the profile's period goes straight into the slot; a closed profile makes
// the direction periodic under fix 1566, or when its parameter spans exactly one period.
void profile_periodicity(const sec_entity* curve, int32_t* flag, double* period) {
    if (curve == nullptr)
        return;
    if (get_entity_period(curve, period) &&
        (cur_fix_is_on(1566) || std::fabs(*period - 1.0) < kPeriodicEps))
        *flag = 1;
}

// Ruled rule on the two curves of a RULED_SRF (u direction).
void ruled_periodicity(const prim_ruled_srf& p, int32_t* flag, double* period) {
    double p1 = 0.0, p2 = 0.0;
    const int c1 = p.curve_1 ? get_entity_period(p.curve_1, &p1) : 0;
    const int c2 = p.curve_2 ? get_entity_period(p.curve_2, &p2) : 0;
    const bool fix = cur_fix_is_on(1566) != 0;
    if (c1 && c2) {
        *flag = fix ? std::fabs(p1 - p2) < kPeriodicEps
                    : std::fabs(p1 - 1.0) < kPeriodicEps && std::fabs(p2 - 1.0) < kPeriodicEps;
        *period = std::fabs(p1 - 1.0) < kPeriodicEps ? 1.0 : (p1 + p2) / 2.0;
    } else if (c1 || c2) {
        const double e = c1 ? p1 : p2;
        const sec_entity* other = c1 ? p.curve_2 : p.curve_1;
        const bool point = other && (other->type & SEC_TYPE_CODE_MASK) == SEC_ENT_POINT;
        *flag = point && (fix || std::fabs(e - 1.0) < kPeriodicEps);
        *period = std::fabs(e - 1.0) < kPeriodicEps ? 1.0 : e;
    }
}

bool spline_is_closed(const sec_entity* e) {
    return e && (e->type & SEC_TYPE_CODE_MASK) == SEC_ENT_SPLINE &&
           reinterpret_cast<const sec_spline*>(e)->tan_cond == SEC_TAN_PERIODIC;
}

// Period of a direction given by a parameter array: last minus first.
double array_span(const double* params) {
    const int n = xar_count(&params);
    return n > 0 ? params[n - 1] - params[0] : 0.0;
}

// The singular lines of a surface inside a box belong to the singular-line family, bound under
// this name: (surface, box, record out or null) -> the count; unbound, no line is counted.
typedef int (*sing_lines_inside_box_fn)(geom_record* srf, const double box[4],
                                        srf_sing_lines* lines);

int count_sing_lines_inside(geom_record* srf, const double box[4]) {
    const tal_func fn = tal_call("sing_lines_inside_box");
    if (fn == tal_call_get_default())
        return 0;
    return reinterpret_cast<sing_lines_inside_box_fn>(fn)(srf, box, nullptr);
}

} // namespace

int periodic_srf(const geom_record* srf, int32_t flags[2], double periods[2]) {
    flags[0] = flags[1] = 0;
    periods[0] = periods[1] = 0.0;
    if (srf == nullptr || srf->srf_prim_ptr == nullptr)
        return 0;
    const srf_prim* p = srf->srf_prim_ptr;
    switch (srf->geom_type) {
    case CYLINDER:
    case CONE:
    case OFFSET_CONE:
        flags[0] = 1;
        periods[0] = kPeriodicTwoPi;
        break;
    case TORUS:
        flags[0] = flags[1] = 1;
        periods[0] = periods[1] = kPeriodicTwoPi;
        break;
    case SRF_REV:
        flags[0] = 1;
        periods[0] = kPeriodicTwoPi;
        profile_periodicity(p->srf_rev.curve, &flags[1], &periods[1]);
        break;
    case FILLET_SRF:
        flags[0] = 1;
        periods[0] = kPeriodicTwoPi;
        if (spline_is_closed(p->fillet_srf.pnt_spline) &&
            spline_is_closed(p->fillet_srf.ctr_spline) &&
            spline_is_closed(p->fillet_srf.tan_spline)) {
            flags[1] = 1;
            periods[1] = 1.0;
        }
        break;
    case TAB_CYL:
        profile_periodicity(p->tab_cyl.curve, &flags[0], &periods[0]);
        break;
    case RULED_SRF:
        ruled_periodicity(p->ruled_srf, &flags[0], &periods[0]);
        break;
    case SPLSRF:
    case CYL_SPLSRF: {
        const prim_splsrf& s = srf->geom_type == SPLSRF ? p->splsrf : p->cyl_splsrf.splsrf;
        for (int d = 0; d < 2; ++d)
            if (s.tan_cond[d] == SRF_TAN_COND_PERIODIC) {
                flags[d] = 1;
                periods[d] = array_span(d == 0 ? s.u_params : s.v_params);
            }
        break;
    }
    case B_SPLSRF:
    case HUGE_B_SPLSRF: {
        const prim_b_splsrf& b = p->b_splsrf;
        for (int d = 0; d < 2; ++d)
            if (b.tan_cond[d] == SRF_TAN_COND_PERIODIC) {
                flags[d] = 1;
                periods[d] = array_span(d == 0 ? b.u_params : b.v_params);
            }
        break;
    }
    case FRGNSRF:
        (void)frgnsrf_periodicity(srf, flags, periods);
        break;
    default: // PLANE, COONS, SPLSRF2DER and codes that are no surface
        break;
    }
    return flags[0] || flags[1] ? 1 : 0;
}

int pole_between_v(double ref_v, double v) {
    double m = kPeriodicPi / 2;
    adjust_mod_period((ref_v + v) / 2, &m, kPeriodicPi);
    const double lo = std::fmin(ref_v, v), hi = std::fmax(ref_v, v);
    if (m > lo + kPeriodicEps && m < hi - kPeriodicEps)
        return 1;
    if (std::fabs(ref_v - m) < kPeriodicEps || std::fabs(v - m) < kPeriodicEps)
        return -1;
    return 0;
}

int reflect_uv_over_pole(const double ref_uv[2], double uv[2]) {
    const int where = pole_between_v(ref_uv[1], uv[1]);
    if (where == 0)
        return 0;
    double u2 = uv[0] + kPeriodicPi, v2 = kPeriodicPi - uv[1];
    adjust_angle(ref_uv[0], &u2);
    adjust_angle(ref_uv[1], &v2);
    if (where == -1 && !(std::fabs(v2 - ref_uv[1]) < std::fabs(uv[1] - ref_uv[1]) - kPeriodicEps))
        return 0;
    uv[0] = u2;
    uv[1] = v2;
    return 1;
}

void adjust_periodic_uv_low(const geom_record* srf, const double* ref_uv, double uv[2]) {
    int32_t flags[2];
    double periods[2];
    if (!periodic_srf(srf, flags, periods))
        return;
    double ref[2] = {0.0, 0.0};
    for (int d = 0; d < 2; ++d) {
        if (!flags[d])
            continue;
        ref[d] = ref_uv ? ref_uv[d] : (srf->envlp[0][d] + srf->envlp[1][d]) / 2;
        adjust_mod_period(ref[d], &uv[d], periods[d]);
    }
    if (srf_is_sphere(srf, nullptr, nullptr) && cur_fix_is_on(3546))
        (void)reflect_uv_over_pole(ref, uv);
}

void adjust_uv_to_period_mid(const geom_record* srf, double uv[2]) {
    adjust_periodic_uv_low(srf, nullptr, uv);
}

int envlp_spans_periods(const geom_record* srf, double n) {
    int32_t flags[2];
    double periods[2];
    if (!periodic_srf(srf, flags, periods))
        return 0;
    for (int d = 0; d < 2; ++d)
        if (flags[d] && srf->envlp[0][d] + n * periods[d] + kPeriodicEps < srf->envlp[1][d])
            return 1;
    return 0;
}

int check_uv_box_on_srf(geom_record* srf, const double box[4]) {
    if (srf == nullptr || box == nullptr)
        return K_INVALID_INPUT;
    double saved[2][2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            saved[i][j] = srf->envlp[i][j];
            srf->envlp[i][j] = box[2 * i + j];
        }
    const int spans = envlp_spans_periods(srf, 1.0);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            srf->envlp[i][j] = saved[i][j];
    if (spans)
        return UV_BOX_WIDER_THAN_PERIOD;
    if (count_sing_lines_inside(srf, box) > 0)
        return UV_BOX_HOLDS_SING_LINE;
    return K_OK;
}

int pnt_in_on_outside_envlp(const double uv[2], geom_record* srf, double r) {
    if (srf == nullptr || uv == nullptr || !std::isfinite(uv[0]) || !std::isfinite(uv[1]))
        return 0;
    double speeds[2] = {0.0, 0.0};
    (void)calc_srf_uv_speeds(srf, uv, speeds);
    double box[4];
    (void)uv_box_around_pnt(srf, uv, r, box, speeds);
    if (box[2] - box[0] > srf->envlp[1][0] - srf->envlp[0][0] ||
        box[3] - box[1] > srf->envlp[1][1] - srf->envlp[0][1])
        recalc_srf_envlp(srf);
    const double eu0 = srf->envlp[0][0], ev0 = srf->envlp[0][1];
    const double eu1 = srf->envlp[1][0], ev1 = srf->envlp[1][1];
    int32_t flags[2];
    double periods[2];
    const int periodic = periodic_srf(srf, flags, periods);
    if (cur_fix_is_on(1543) && periodic && flags[0] != flags[1]) {
        const int d = flags[0] ? 0 : 1;
        const double b0 = box[d], b1 = box[d + 2];
        const double e0 = srf->envlp[0][d], e1 = srf->envlp[1][d];
        if (b1 < e0 || b0 > e1)
            return 0;
        if (b1 > e0 && b0 < e1)
            return 1;
        return -1;
    }
    if (box[2] < eu0 || box[0] > eu1 || box[3] < ev0 || box[1] > ev1)
        return 0;
    if (box[2] > eu0 && box[0] < eu1 && box[3] > ev0 && box[1] < ev1)
        return 1;
    return -1;
}
