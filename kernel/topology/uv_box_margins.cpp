// uv boxes around a surface's envlp, parameter margins and the per-type accessors.
#include <topology/uv_box_margins.h>

#include <geometry/geom_domain.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_small_services.h>
#include <geometry/srf_type_tests.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>
#include <spline/splsrf_arrays.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/srf_periodic.h>
#include <topology/srf_sing_find.h>
#include <topology/srf_sing_lines.h>
#include <topology/uv_box_widen.h>

#include <algorithm>
#include <cmath>
#include <string.h>

namespace {

constexpr double UVBM_EPS = 1e-9;
constexpr double UVBM_TWO_PI = 6.283185307179586476925286766559;
constexpr double UVBM_PI = 3.1415926535897932384626433832795;
constexpr int32_t FIX_UVBOX_ON_COPY = 2684;      // the widening and clipping work on a copy
constexpr int32_t FIX_CYL_SPLSRF_MARGINS = 4283; // cylindrical spline margins see their radius
constexpr int32_t FIX_UVBM_EXT_DIR = 4388;       // iso splines cut the margins across them

bool uvbm_finite2(const double v[2]) {
    return std::isfinite(v[0]) && std::isfinite(v[1]);
}

// The parameter limits of a B-spline curve entity through the bound function; false when
// unbound or failing.
bool uvbm_bspline_limits(const sec_entity* curve, double lim[2]) {
    const tal_func fn = tal_call(BSPLINE_PARAM_LIMITS_NAME);
    if (fn == tal_call_get_default())
        return false;
    typedef int (*limits_fn)(const sec_entity*, double*);
    lim[0] = -UV_BOX_HUGE;
    lim[1] = UV_BOX_HUGE;
    return reinterpret_cast<limits_fn>(fn)(curve, lim) == K_OK;
}

bool uvbm_is_bspline_curve(const sec_entity* c) {
    return c != nullptr && (c->type & SEC_TYPE_CODE_MASK) == SEC_ENT_B_SPLINE;
}

// Squared length of a vector of three.
double uvbm_len2(const double* v) {
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

// Whether the derivatives at uv match those at the reference uv in sense and size.
bool uvbm_ders_match(const geom_record* srf, const double uv[2], const double ref[2]) {
    double d[2][3], r[2][3];
    if (eval_srf(srf, uv, nullptr, &d[0][0], nullptr, nullptr) != K_OK ||
        eval_srf(srf, ref, nullptr, &r[0][0], nullptr, nullptr) != K_OK)
        return false;
    for (int k = 0; k < 2; ++k) {
        if (!(dot(d[k], r[k]) > -UVBM_EPS))
            return false;
        const double a = uvbm_len2(d[k]), b = uvbm_len2(r[k]);
        if (!(a < 10.0 * b && b < 10.0 * a))
            return false;
    }
    return true;
}

} // namespace

int uv_box_around_envlp(const geom_record* srf, const int32_t* flags, const double* periods,
                        const double low[2], const double high[2], double box[4], int32_t* hits,
                        int32_t angle_mode) {
    if (!srf || !low || !high || !box || !uvbm_finite2(low) || !uvbm_finite2(high))
        return K_INVALID_INPUT;
    const double lo_env[2] = {srf->envlp[0][0], srf->envlp[0][1]};
    const double hi_env[2] = {srf->envlp[1][0], srf->envlp[1][1]};
    bool periodic[2] = {false, false};
    double period[2] = {0.0, 0.0};
    for (int i = 0; i < 2; ++i) {
        if (flags != nullptr && periods != nullptr && flags[i] != 0 && periods[i] > 0.0) {
            periodic[i] = true;
            period[i] = periods[i];
            // Angles are held as full turns that may carry rounding; mode 0 reads such a period
            // as the exact turn.
            if (angle_mode == 0 && std::fabs(period[i] - UVBM_TWO_PI) < UVBM_EPS)
                period[i] = UVBM_TWO_PI;
        }
    }
    srf_sing_lines lines{};
    calc_sing_bound(srf, nullptr, &lines);
    // Lines that fix a periodic coordinate are brought into the envlp's period.
    for (int32_t j = 0; j < lines.count; ++j) {
        const int c = 1 - lines.dir[j];
        if (c < 0 || c > 1 || !periodic[c])
            continue;
        if (lines.param[j] < lo_env[c] || lines.param[j] > hi_env[c])
            adjust_angle(0.499999999 * hi_env[c] + 0.500000001 * lo_env[c], &lines.param[j]);
    }
    int32_t hit[4] = {0, 0, 0, 0};
    double out[4];
    for (int i = 0; i < 2; ++i) {
        double span = hi_env[i] - lo_env[i];
        if (span < UVBM_EPS)
            span = 1.0;
        double L = span * low[i], H = span * high[i];
        if (periodic[i] && period[i] < L + H + span) {
            const double cap = std::max(0.0, (period[i] - span) / 2.0);
            L = std::min(L, cap);
            H = std::min(H, cap);
        }
        double nlo = lo_env[i] - L, nhi = hi_env[i] + H;
        // The nearest line to each side within its margin stops it.
        for (int32_t j = 0; j < lines.count; ++j) {
            if (1 - lines.dir[j] != i)
                continue;
            const double p = lines.param[j];
            if (p >= lo_env[i] - L && p <= lo_env[i] && (!hit[i] || p > nlo)) {
                nlo = p;
                hit[i] = 1;
            }
            if (p >= hi_env[i] && p <= hi_env[i] + H && (!hit[2 + i] || p < nhi)) {
                nhi = p;
                hit[2 + i] = 1;
            }
        }
        out[i] = nlo;
        out[2 + i] = nhi;
    }
    memcpy(box, out, sizeof(out));
    if (hits != nullptr)
        memcpy(hits, hit, sizeof(hit));
    return K_OK;
}

int adjust_uv_box_periods_hits(geom_record* srf, const double low[2], const double high[2],
                               int32_t hits[4]) {
    if (!srf || !low || !high)
        return K_INVALID_INPUT;
    int32_t flags[2];
    double periods[2];
    periodic_srf(srf, flags, periods);
    double box[4];
    const int st = uv_box_around_envlp(srf, flags, periods, low, high, box, hits, 1);
    if (st != K_OK)
        return st;
    srf->envlp[0][0] = box[0];
    srf->envlp[0][1] = box[1];
    srf->envlp[1][0] = box[2];
    srf->envlp[1][1] = box[3];
    return K_OK;
}

int adjust_uv_box_periods(geom_record* srf, const double low[2], const double high[2]) {
    return adjust_uv_box_periods_hits(srf, low, high, nullptr);
}

int srf_domain_clip_box(const geom_record* srf, double box[4]) {
    if (!srf || !box)
        return K_INVALID_INPUT;
    const double env[4] = {srf->envlp[0][0], srf->envlp[0][1], srf->envlp[1][0], srf->envlp[1][1]};
    const int tries = is_analytic_or_linear_ruled(srf) ? 15 : 5;
    for (int s = 0; s < 4; ++s) {
        const int k = s % 2;      // the coordinate this side bounds
        const bool high = s >= 2; // the high side
        const int other = 1 - k;
        const double beyond = high ? box[s] - env[s] : env[s] - box[s];
        if (!(beyond > UVBM_EPS))
            continue;
        // The corner of this side at the low end of the other coordinate, matched to the envlp's.
        double ref[2], uv[2];
        ref[k] = env[s];
        ref[other] = env[other];
        uv[other] = std::max(box[other], env[other]);
        for (int n = 0; n < tries; ++n) {
            uv[k] = box[s];
            if (uvbm_ders_match(srf, uv, ref))
                break;
            box[s] = env[s] + 0.5 * (box[s] - env[s]);
        }
    }
    return K_OK;
}

int adjust_uv_box_w_srf_low(const geom_record* srf, double box[4], double a, double b, int32_t opt1,
                            int32_t opt2) {
    if (!srf || !box || !std::isfinite(a) || !std::isfinite(b))
        return K_INVALID_INPUT;
    // The caller's order is (umin, umax, vmin, vmax); the widening works in envlp order.
    double work[4] = {box[0], box[2], box[1], box[3]};
    int st = extend_uv_box_w_sing(srf, work, a, b, opt1, opt2, 1.0);
    if (st == K_OK)
        st = srf_domain_clip_box(srf, work);
    if (st != K_OK && cur_fix_is_on(FIX_UVBOX_ON_COPY))
        return st;
    box[0] = work[0];
    box[1] = work[2];
    box[2] = work[1];
    box[3] = work[3];
    return st;
}

int adjust_uv_box_w_srf(const geom_record* srf, double box[4], double a, double b) {
    return adjust_uv_box_w_srf_low(srf, box, a, b, 1, 1);
}

int adjust_uv_box_w_srf_plain(const geom_record* srf, double box[4], double a, double b) {
    return extend_uv_box_w_sing(srf, box, a, b, 0, 0, 1.0);
}

int srf_param_margins(const geom_record* srf, double margins[4], const double ext[2]) {
    if (!srf || !margins || !ext || !uvbm_finite2(ext))
        return K_INVALID_INPUT;
    const double Eu = ext[0], Ev = ext[1];
    margins[0] = margins[2] = Eu;
    margins[1] = margins[3] = Ev;
    const srf_prim* p = srf->srf_prim_ptr;
    if (p == nullptr)
        return K_OK;
    switch (srf->geom_type) {
    case SPLSRF:
        return splsrf_ext_limits(margins, &p->splsrf, ext);
    case FILLET_SRF:
        return fillet_ext_limits(ext, &p->fillet_srf, margins);
    case B_SPLSRF:
    case HUGE_B_SPLSRF:
        return b_splsrf_ext_limits(margins, &p->b_splsrf, srf->geom_type, ext);
    case RULED_SRF: {
        // u runs along both curves: each end takes the smaller of their limits.
        double s1 = Eu, e1 = Eu, s2 = Eu, e2 = Eu;
        if (p->ruled_srf.curve_1)
            spline_ext_limits(p->ruled_srf.curve_1, &s1, &e1, Eu);
        if (p->ruled_srf.curve_2)
            spline_ext_limits(p->ruled_srf.curve_2, &s2, &e2, Eu);
        margins[0] = std::min(s1, s2);
        margins[2] = std::min(e1, e2);
        return K_OK;
    }
    case SRF_REV:
        if (p->srf_rev.curve)
            spline_ext_limits(p->srf_rev.curve, &margins[1], &margins[3], Ev);
        return K_OK;
    case TAB_CYL:
        if (p->tab_cyl.curve)
            spline_ext_limits(p->tab_cyl.curve, &margins[0], &margins[2], Eu);
        return K_OK;
    case CYL_SPLSRF:
        if (cur_fix_is_on(FIX_CYL_SPLSRF_MARGINS))
            return cyl_splsrf_margins(srf, margins, ext);
        return cyl_splsrf_ext_limits(&p->cyl_splsrf, margins, ext);
    default:
        return K_OK;
    }
}

int cyl_splsrf_margins(const geom_record* srf, double margins[4], const double ext[2]) {
    if (!srf || !margins || !ext || !uvbm_finite2(ext) || srf->geom_type != CYL_SPLSRF ||
        !srf->srf_prim_ptr)
        return K_INVALID_INPUT;
    // The iso splines' own limits first.
    const prim_cyl_splsrf* cyl = &srf->srf_prim_ptr->cyl_splsrf;
    const int st = cyl_splsrf_ext_limits(cyl, margins, ext);
    if (st != K_OK)
        return st;
    const prim_splsrf& s = cyl->splsrf;
    const int32_t nu = xar_count(&s.u_params), nv = xar_count(&s.v_params);
    if (nu < 2 || nv < 2)
        return K_OK;
    const double eps = get_new_part_eps();
    double params[SRF_SING_FIND_MAX], tols[SRF_SING_FIND_MAX];
    int32_t dirs[SRF_SING_FIND_MAX];
    const int lines = find_srf_sing_lines(srf, nullptr, params, dirs, tols, eps, 0);
    sec_entity* iso = nullptr;
    if (alloc_entity(SEC_ENT_SPLINE, &iso) != K_OK)
        return K_OK;
    const int across = cur_fix_is_on(FIX_UVBM_EXT_DIR);
    for (int q = 0; q < 2; ++q) {
        // q 0: the v line of each row (u fixed), 1: the u line of each column (v fixed).
        const int e = across ? 1 - q : q;
        const int32_t count = q == 0 ? nu : nv;
        for (int32_t i = 0; i < count; ++i) {
            if (splsrf_get_array_by_name(&s, q == 0 ? SPLSRF_LINE_IN_V : SPLSRF_LINE_IN_U, i,
                                         "i_points", iso) != 0)
                continue;
            const sec_spline* sp = reinterpret_cast<const sec_spline*>(iso);
            const int32_t n = xar_count(&sp->i_pnts);
            if (n < 2 || xar_count(&sp->tangts) < n || xar_count(&sp->params) < n)
                continue;
            for (int end = 0; end < 2; ++end) {
                const int32_t k = end ? n - 1 : 0;
                const double r = sp->i_pnts[k][0], dr = sp->tangts[k][0];
                double& m = margins[e + 2 * end];
                if (r < eps) {
                    // The radius vanishes at this end: only a singular point of the surface may
                    // be continued beyond.
                    double uv[2];
                    uv[q == 0 ? 0 : 1] = (q == 0 ? s.u_params : s.v_params)[i];
                    uv[q == 0 ? 1 : 0] = sp->params[k];
                    if (!uv_on_sing_line_index(uv, lines, params, dirs, nullptr, tols))
                        m = 0.0;
                    continue;
                }
                // The radius, continued linearly outwards, reaches zero at r / |r'|: stop halfway.
                const double outward = end ? dr : -dr;
                if (outward < 0.0)
                    m = std::min(m, 0.5 * r / -outward);
            }
        }
    }
    release_sec_entity(iso);
    return K_OK;
}

int srf_param_margins_equal(const geom_record* srf, double margins[4], double ext) {
    const double e[2] = {ext, ext};
    return srf_param_margins(srf, margins, e);
}

int srf_curve_limit_box(const geom_record* srf, double box[4]) {
    if (!srf || !box)
        return K_INVALID_INPUT;
    box[0] = box[1] = -UV_BOX_HUGE;
    box[2] = box[3] = UV_BOX_HUGE;
    const srf_prim* p = srf->srf_prim_ptr;
    if (p == nullptr)
        return K_OK;
    const sec_entity* curve = nullptr;
    int k = 0; // the direction along the curve
    switch (srf->geom_type) {
    case RULED_SRF:
        curve = p->ruled_srf.curve_1;
        break;
    case SRF_REV:
        curve = p->srf_rev.curve;
        k = 1;
        break;
    case TAB_CYL:
        curve = p->tab_cyl.curve;
        break;
    case B_SPLSRF:
    case HUGE_B_SPLSRF:
        return b_splsrf_rational_limits(srf, box);
    default:
        return K_OK;
    }
    double lim[2];
    if (uvbm_is_bspline_curve(curve) && uvbm_bspline_limits(curve, lim)) {
        box[k] = lim[0];
        box[2 + k] = lim[1];
    }
    return K_OK;
}

int srf_angle_ranges(const geom_record* srf, double box[4], int32_t flags[2]) {
    if (!srf || !box || !flags)
        return K_INVALID_INPUT;
    int32_t natural[2] = {0, 0};
    // A direction without a natural range is unlimited.
    box[0] = box[1] = -UV_BOX_HUGE;
    box[2] = box[3] = UV_BOX_HUGE;
    const int st = get_geom_domain(srf, box, natural);
    flags[0] = flags[1] = 0;
    if (st != K_OK)
        return st;
    switch (srf->geom_type) {
    case CYLINDER:
    case CONE:
    case FILLET_SRF:
    case SRF_REV:
    case OFFSET_CONE:
        flags[0] = 1;
        box[0] = -UVBM_PI;
        box[2] = UVBM_PI;
        break;
    case TORUS:
        flags[0] = flags[1] = 1;
        box[0] = box[1] = -UVBM_PI;
        box[2] = box[3] = UVBM_PI;
        break;
    case RULED_SRF:
        flags[1] = 1;
        box[1] = 0.0;
        box[3] = 1.0;
        break;
    default:
        break;
    }
    return K_OK;
}

int fillet_srf_radius(const geom_record* srf, double* radius) {
    if (!srf || srf->geom_type != FILLET_SRF || !srf->srf_prim_ptr)
        return -1;
    return fillet_srf_const_radius(&srf->srf_prim_ptr->fillet_srf, radius);
}

int fillet_srf_flag_get(const geom_record* srf) {
    return fillet_srf_radius(srf, nullptr);
}
