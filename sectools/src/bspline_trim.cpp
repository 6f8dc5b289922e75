// Trimming of B-spline entities by knot insertion.
//
// Notation: p the degree, R the knot range, t0 and t1 the knot values of the trimming interval,
// tol the parameter tolerance of the interval (param_tolerance_of). The work is done on a copy, so
// that the input may also be the output.
#include <sectools/bspline_trim.h>

#include <cmath>
#include <initializer_list>

#include "bspline_access.h"
#include "bspline_ops_internal.h"
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/bspline_arc.h>
#include <sectools/bspline_basis.h>
#include <sectools/bspline_knots.h>
#include <sectools/bspline_power.h>
#include <sectools/conic_bspline.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>

namespace {

// Statuses of trim_b_spline.
constexpr int TRIM_OK = 0;
constexpr int TRIM_FAILED = 1;

// Relative reach beyond [0, 1] that counts as asking for an extension.
constexpr double TRIM_EXTEND_EPS = 1e-9;

// Knots closer than this (absolute) are one break of the power portions.
constexpr double POWER_BREAK_EPS = 1e-9;

// Views of the input and the output when both are B-splines of one code and the input is well
// formed; reported otherwise.
bool trim_views(const sec_entity* entity, sec_entity* out, bsp_ref* in, bsp_ref* o,
                const char* routine) {
    if (!bsp_ref_of(const_cast<sec_entity*>(entity), in) || !bsp_ref_of(out, o) ||
        in->huge != o->huge) {
        dbg_print_info(routine, "B-spline entities of one code expected");
        return false;
    }
    return bsp_well_formed(*in, routine);
}

// The conic through the curve's points at a and b (with the tangents there) and at their middle.
int trim_extend_conic(const sec_entity* entity, double a, double b, sec_entity* out) {
    double pa[3], da[3], pb[3], db[3], pm[3], shape = 0.0;
    if (eval_section_entity(entity, a, pa, da, nullptr) != K_OK ||
        eval_section_entity(entity, b, pb, db, nullptr) != K_OK ||
        eval_section_entity(entity, 0.5 * (a + b), pm, nullptr, nullptr) != K_OK) {
        dbg_print_info("trim_b_spline", "trimming conic b-spline failed.");
        return TRIM_FAILED;
    }
    for (double& x : db)
        x = -x;
    if (conic_b_spline_from_points(pa, pb, da, db, pm, &shape, out) != K_OK) {
        dbg_print_info("trim_b_spline", "trimming conic b-spline failed.");
        return TRIM_FAILED;
    }
    return TRIM_OK;
}

void trim_snap(const bsp_ref& r, double t0, double t1, double tol, int periodic) {
    const double interval[2] = {t0, t1};
    if (r.huge)
        snap_knots_to_interval_huge(interval, *static_cast<void**>(r.knots), tol, periodic);
    else
        snap_knots_to_interval(interval, *static_cast<double**>(r.knots), tol, periodic);
}

} // namespace

int trim_b_spline(const sec_entity* entity, double a, double b, sec_entity* out) {
    if (!(a < b)) {
        dbg_print_info("trim_b_spline", "Params in wrong order.");
        return TRIM_FAILED;
    }
    bsp_ref in, o;
    if (!trim_views(entity, out, &in, &o, "trim_b_spline"))
        return TRIM_FAILED;
    // Clamped insertion does not hold on a cyclic vector: a periodic curve takes its own path.
    if (*in.tan_cond == SEC_TAN_PERIODIC && bsp_nknots(in) == bsp_npnts(in) + 1 &&
        !is_conic_b_spline_ent(entity, nullptr))
        return trim_b_spline_periodic(entity, a, b, out);
    if (a < -TRIM_EXTEND_EPS || b > 1.0 + TRIM_EXTEND_EPS) {
        if (is_conic_b_spline_ent(entity, nullptr))
            return trim_extend_conic(entity, a, b, out);
        dbg_print_info("trim_b_spline",
                       "non-rational b-spline with par outside [0,1].  no extension done!");
    }
    sec_entity* copy = curve_copy(entity);
    bsp_ref c;
    if (!bsp_ref_of(copy, &c)) {
        release_sec_entity(copy);
        return TRIM_FAILED;
    }
    const int p = *c.degree;
    const double first = *bsp_knot(c, 0), R = bsp_knot_range(c);
    if (c.huge ? is_conic_b_spline_huge(copy, 1) : is_conic_b_spline(copy, 1)) {
        double s = 0.0, r1 = 0.0, r2 = 0.0;
        conic_param_map(copy, a, &s, &r1, &r2, nullptr);
        a = s;
        conic_param_map(copy, b, &s, &r1, &r2, nullptr);
        b = s;
    }
    const double tol = param_tolerance_of(b - a);
    const double t0 = first + R * a, t1 = first + R * b;
    trim_snap(c, t0, t1, tol, 0);
    int status = K_OK;
    for (double t : {t0, t1}) {
        const int k = bsp_find_knot_index(c, t);
        const int m = bsp_knot_mult(c, t, k, R);
        for (int i = p - m + 1; i > 0 && status == K_OK; --i)
            status = insert_knot_checked(c, t);
    }
    if (status == K_OK)
        status = extract_trimmed_from_temp(out, t0, t1, copy);
    release_sec_entity(copy);
    if (status != K_OK)
        return TRIM_FAILED;
    return bsp_npnts(o) < 2 ? TRIM_FAILED : TRIM_OK;
}

int trim_b_spline_periodic(const sec_entity* entity, double a, double b, sec_entity* out) {
    bsp_ref in;
    if (!bsp_ref_of(const_cast<sec_entity*>(entity), &in) || *in.tan_cond != SEC_TAN_PERIODIC ||
        is_conic_b_spline_ent(entity, nullptr) || !(a <= b) || bsp_nknots(in) != bsp_npnts(in) + 1)
        return trim_b_spline(entity, a, b, out);
    bsp_ref o;
    if (!trim_views(entity, out, &in, &o, "trim_b_spline_periodic") || !std::isfinite(a) ||
        !std::isfinite(b))
        return TRIM_FAILED;
    // Whole periods move the start into [0, 1]; more than one period is one period.
    const double shifted = bsp_into_period(a, 0.0, 1.0);
    b += shifted - a;
    a = shifted;
    if (b - a > 1.0)
        b = a + 1.0;
    sec_entity* copy = curve_copy(entity);
    bsp_ref c;
    if (!bsp_ref_of(copy, &c)) {
        release_sec_entity(copy);
        return TRIM_FAILED;
    }
    const int p = *c.degree;
    const double first = *bsp_knot(c, 0), R = bsp_knot_range(c), last = first + R;
    const double tol = param_tolerance_of(b - a);
    double t0 = first + R * a, t1 = first + R * b;
    trim_snap(c, t0, t1, tol, 1);
    int status = K_OK;
    for (double t : {t0, t1})
        for (int i = 0; i <= p && status == K_OK; ++i)
            status = insert_knot_periodic_checked(c, t);
    if (t0 > last)
        t0 -= R;
    if (t1 > last)
        t1 -= R;
    if (status != K_OK) {
        release_sec_entity(copy);
        return TRIM_FAILED;
    }
    const int mk = bsp_nknots(c), n = mk - 1;
    const int s0 = bsp_find_knot_index(c, t0), s1 = bsp_find_knot_index(c, t1);
    const bool crossing = s1 <= s0;
    const int B = crossing ? s1 - s0 - p + mk : s1 - s0 - p + 1;
    const int nk = B + 2 * p, np = B + p - 1;
    const bool rational = bsp_rational(c);
    if (B < 1 || s0 - p < 0 || (!crossing && s1 > mk - 1) || np > n || !bsp_resize_knots(o, nk) ||
        !bsp_resize_pnts(o, np) || (rational && !bsp_resize_wts(o, np))) {
        dbg_print_info("trim_b_spline_periodic", "no portion between %.17g and %.17g", t0, t1);
        release_sec_entity(copy);
        return TRIM_FAILED;
    }
    if (!rational)
        bsp_drop_wts(o);
    int j = 0;
    if (!crossing) {
        for (int i = s0 - p; i <= s1; ++i)
            *bsp_knot(o, j++) = *bsp_knot(c, i);
    } else {
        for (int i = s0 - p; i <= mk - 1; ++i)
            *bsp_knot(o, j++) = *bsp_knot(c, i);
        for (int i = 1; i <= s1; ++i)
            *bsp_knot(o, j++) = *bsp_knot(c, i) + R;
    }
    for (int i = 0; i < np; ++i) {
        const int from = (s0 - p + i) % n;
        const double* src = bsp_pnt(c, from);
        double* dst = bsp_pnt(o, i);
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        if (rational)
            *bsp_wt(o, i) = *bsp_wt(c, from);
    }
    *o.degree = p;
    *o.tan_cond = 0;
    out->flip = entity->flip;
    release_sec_entity(copy);
    return TRIM_OK;
}

int b_spline_sub_range(const sec_entity* entity, double ka, double kb, sec_entity* out) {
    bsp_ref in;
    if (!bsp_ref_of(const_cast<sec_entity*>(entity), &in) || bsp_nknots(in) < 2 ||
        !(bsp_knot_range(in) > 0.0)) {
        dbg_print_info("b_spline_sub_range", "not a B-spline entity with a knot range");
        return TRIM_FAILED;
    }
    const double k0 = *bsp_knot(in, 0), R = bsp_knot_range(in);
    const double a = (ka - k0) / R, b = (kb - k0) / R;
    if ((a < 0.0 && b < 0.0) || (a > 1.0 && b > 1.0))
        return K_NONE_FOUND;
    return trim_b_spline(entity, a, b, out);
}

int b_spline_to_power_pieces(const sec_entity* entity, sec_vec3*** portions) {
    bsp_ref r;
    if (!portions || !bsp_ref_of(const_cast<sec_entity*>(entity), &r)) {
        dbg_print_info("b_spline_to_power_pieces", "NULL portions or not a B-spline entity");
        return K_DEGENERATE;
    }
    if (bsp_rational(r))
        return K_NOT_IMPLEMENTED;
    if (!bsp_well_formed(r, "b_spline_to_power_pieces"))
        return K_DEGENERATE;
    sec_entity* tmp = nullptr;
    if (alloc_entity(r.huge ? SEC_ENT_HUGE_B_SPLINE : SEC_ENT_B_SPLINE, &tmp) != K_OK)
        return K_DEGENERATE;
    const int p = *r.degree, nk = bsp_nknots(r);
    const double first = *bsp_knot(r, 0), R = bsp_knot_range(r);
    // A periodic curve's spans run from its first knot to its last; a clamped curve's between
    // its end runs.
    const bool periodic = *r.tan_cond == SEC_TAN_PERIODIC && nk == bsp_npnts(r) + 1;
    const int stop = periodic ? nk : nk - p;
    int status = K_OK;
    double s = 0.0;
    int i = periodic ? 1 : p + 1;
    // The first span always gives a portion; a curve without interior knots has just that one.
    do {
        const double e = (*bsp_knot(r, i) - first) / R;
        if (trim_b_spline(entity, s, e, tmp) != TRIM_OK) {
            status = K_DEGENERATE;
            break;
        }
        sec_vec3* portion = nullptr;
        bezier_to_power(tmp, &portion);
        if (!*portions)
            *portions = static_cast<sec_vec3**>(xar_alloc(0, sizeof(sec_vec3*), 10));
        if (!portion || !xar_append(portions, 1, &portion)) {
            xar_free(&portion);
            status = K_DEGENERATE;
            break;
        }
        int next = i + 1;
        while (next < stop && *bsp_knot(r, next) - *bsp_knot(r, next - 1) < POWER_BREAK_EPS)
            ++next;
        i = next;
        s = e;
    } while (i < stop);
    release_sec_entity(tmp);
    return status;
}
