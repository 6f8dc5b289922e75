// Whether a point lies on a section entity, at which parameter, and the 2D parameter of a point.
#include <sectools/ent_point_on.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/plane_angles.h>
#include <qb/pnt_segm.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <sectools/circ_ent.h>
#include <sectools/conic_ent.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_fields.h>
#include <sectools/ent_foot.h>
#include <sectools/ent_ref_points.h>
#include <sectools/ent_switches.h>
#include <sectools/ent_type.h>
#include <store/part_accuracy.h>

#include <cmath>

#include "ent_cast.h"

using sectools_detail::as;
using sectools_detail::code_of;

namespace {

constexpr double kPonTiny = 1e-9;
constexpr double kPonTinySqr = 1e-18;
constexpr double kPonPi = 3.14159265358979323846;
constexpr double kPonTwoPi = 2.0 * kPonPi;
// Annotation codes without a name of their own that have no curve parameter.
constexpr int32_t kPonNoCurve7 = 7, kPonNoCurve9 = 9;

bool pon_finite3(const double* p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

void pon_put(double* out, double v) {
    if (out != nullptr)
        *out = v;
}

uint32_t pon_class(const sec_entity* ent) {
    const ent_type_info* info = get_ent_info_by_type(ent->type);
    return info != nullptr ? info->class_bit : ENT_CLASS_NONE;
}

uint32_t pon_props(const sec_entity* ent) {
    const ent_type_info* info = get_ent_info_by_type(ent->type);
    return info != nullptr ? info->props : 0u;
}

// The in-plane coordinates of q - centre for a circular entity with an axis of its own: false
// when q lies off the plane by more than eps.
bool pon_own_axis_coords(const double n[3], const double s[3], const double m[3], double r,
                         const double v[3], double eps, double* x, double* y) {
    if (std::fabs(dot(v, n)) > eps)
        return false;
    const double u[3] = {s[0] - m[0], s[1] - m[1], s[2] - m[2]};
    double uxv[3];
    cross(u, v, uxv);
    *x = dot(v, u) / r;
    *y = dot(n, uxv) / r;
    return true;
}

// The overlap test of two spline-class entities, bound by the family that owns it.
typedef int (*pon_freeform_overlap_fn)(const sec_entity*, const sec_entity*, double, double*,
                                       double*, double*, double*);

bool pon_is_line_type(const sec_entity* ent) {
    const int32_t c = code_of(ent);
    return c == SEC_ENT_LINE || c == SEC_ENT_CENTER_LINE;
}

} // namespace

extern "C" {

int point_on_segment_par(const double a[3], const double b[3], const double q[3], double eps,
                         double* t, double* par_tol) {
    if (a == nullptr || b == nullptr || q == nullptr)
        return 0;
    const double e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double w[3] = {q[0] - a[0], q[1] - a[1], q[2] - a[2]};
    double len = vector_length(e);
    if (len < kPonTiny)
        len = kPonTiny;
    const double s = dot(e, w) / len;
    const double f = s / len;
    const double perp[3] = {w[0] - f * e[0], w[1] - f * e[1], w[2] - f * e[2]};
    if (!(dot(perp, perp) <= eps * eps))
        return 0;
    pon_put(t, f);
    pon_put(par_tol, eps / len);
    return 1;
}

int point_on_straight_entity(const sec_entity* ent, const double q[3], double eps, double* t,
                             double* par_tol) {
    if (ent == nullptr || q == nullptr || !pon_finite3(q))
        return 0;
    double a[3], b[3];
    if (get_ent_start_pnt(ent, a) != K_OK || get_ent_end_pnt(ent, b) != K_OK)
        return 0;
    double tt = 0.0, tau = 0.0;
    if (!point_on_segment_par(a, b, q, eps, &tt, &tau))
        return 0;
    if (get_entity_flip(ent) < 0)
        tt = 1.0 - tt;
    pon_put(t, tt);
    pon_put(par_tol, tau);
    return 1;
}

int point_on_circular_entity(const sec_entity* ent, const double q[3], double eps, double* t,
                             double* par_tol) {
    if (ent == nullptr || q == nullptr || !pon_finite3(q))
        return 0;
    double m[3] = {0, 0, 0};
    get_ent_field_vec(ent, m);
    const double r = get_ent_radius(ent);
    const double v[3] = {q[0] - m[0], q[1] - m[1], q[2] - m[2]};
    const int32_t code = code_of(ent);
    const uint32_t props = pon_props(ent);
    const int flip = get_entity_flip(ent);
    double x = 0.0, y = 0.0, delta = eps;
    if (props & ENT_PROP_OWN_AXIS) {
        double n[3] = {0, 0, 1}, s[3];
        get_ent_normal(ent, n);
        if (get_ent_start_pnt(ent, s) != K_OK)
            return 0;
        if (!pon_own_axis_coords(n, s, m, r, v, eps, &x, &y))
            return 0;
        delta = eps / 2.0;
    } else if (code == SEC_ENT_TRF_ARC && norm_to_cir_analyt_g()) {
        const sec_trf_arc* a = as<sec_trf_arc>(ent);
        double s[3];
        if (eval_section_entity(ent, flip < 0 ? 1.0 : 0.0, s, nullptr, nullptr) != K_OK)
            return 0;
        if (!pon_own_axis_coords(a->z_vec, s, m, r, v, eps, &x, &y))
            return 0;
        delta = eps / 2.0;
    } else {
        x = v[0];
        y = v[1];
    }
    const double h = std::hypot(x, y);
    if (!(h >= kPonTiny) || std::fabs(h - r) > delta)
        return 0;
    double a = std::atan2(y, x);
    double span, tt;
    if (props & ENT_PROP_OPEN) {
        const double a0 = get_ent_start_angle(ent), a1 = get_ent_end_angle(ent);
        if (code == SEC_ENT_TRF_ARC && more_srev_fixes())
            a += a0;
        const double mid = 0.5 * (a0 + a1);
        if (stable_adjust_angle())
            adjust_angle_stable(mid, &a);
        else
            adjust_angle(mid, &a);
        span = a1 - a0;
        tt = std::fabs(span) < kPonTiny ? 0.0 : (a - a0) / span;
    } else {
        while (a < 0.0)
            a += kPonTwoPi;
        tt = a / kPonTwoPi;
        span = kPonTwoPi;
    }
    if (flip < 0)
        tt = 1.0 - tt;
    pon_put(t, tt);
    pon_put(par_tol, eps / std::fmax(std::fabs(r * span), kPonTiny));
    return 1;
}

int point_on_entity_by_normal(const sec_entity* ent, const double q[3], double eps,
                              const double* start, double* t, double* par_tol) {
    if (ent == nullptr || q == nullptr)
        return 0;
    double tt = 0.0, dist = 0.0;
    if (normal_to_entity(ent, q, start, &tt, &dist) != K_OK)
        return 0;
    double d1[3];
    if (eval_section_entity(ent, tt, nullptr, d1, nullptr) != K_OK)
        return 0;
    const double speed = std::fmax(vector_length(d1), kPonTiny);
    if (!(eps > dist))
        return 0;
    pon_put(t, tt);
    pon_put(par_tol, eps / speed);
    return 1;
}

int point_on_entity(const sec_entity* ent, const double q[3], double eps, double* t,
                    double* par_tol) {
    if (ent == nullptr || q == nullptr || !pon_finite3(q))
        return 0;
    switch (pon_class(ent)) {
    case ENT_CLASS_LINE:
        return point_on_straight_entity(ent, q, eps, t, par_tol);
    case ENT_CLASS_CIRCULAR:
        return point_on_circular_entity(ent, q, eps, t, par_tol);
    case ENT_CLASS_POINT: {
        double p[3] = {0, 0, 0};
        get_ent_field_vec(ent, p);
        if (compare_xyz_points(p, q, eps) != 0) // 0: the points agree
            return 0;
        pon_put(t, 0.0);
        pon_put(par_tol, 0.0);
        return 1;
    }
    case ENT_CLASS_DUMMY:
        return 0;
    default:
        return point_on_entity_by_normal(ent, q, eps, nullptr, t, par_tol);
    }
}

int point_on_entity_in_range(const sec_entity* ent, const double q[3], double eps, double* t,
                             double* par_tol) {
    double tt = 0.0, tau = 0.0;
    if (!point_on_entity(ent, q, eps, &tt, &tau))
        return 0;
    if (!(-tau < tt && tt < 1.0 + tau))
        return 0;
    pon_put(t, tt);
    pon_put(par_tol, tau);
    return 1;
}

int point_inside_entity(const sec_entity* ent, const double q[3], double eps, double* t,
                        double* par_tol) {
    double tt = 0.0, tau = 0.0;
    if (!point_on_entity(ent, q, eps, &tt, &tau))
        return 0;
    if (!(tau <= tt && tt <= 1.0 - tau))
        return 0;
    pon_put(t, tt);
    pon_put(par_tol, tau);
    return 1;
}

void unwrap_periodic_par_pair(const sec_entity* ent, int dir, double pars[2]) {
    if (ent == nullptr || pars == nullptr)
        return;
    const double range = get_ent_angle_range(ent);
    if (std::fabs(range) < kPonTiny)
        return;
    const double turn = kPonTwoPi / range;
    if (dir == 1 && pars[1] < pars[0]) {
        if (pars[0] > 1.0)
            pars[0] -= turn;
        else
            pars[1] += turn;
    } else if (dir == -1 && pars[1] > pars[0]) {
        if (pars[1] > 1.0)
            pars[1] -= turn;
        else
            pars[0] += turn;
    }
}

int entity_overlap_params_tol(const sec_entity* e, const sec_entity* f, double eps, double p[2],
                              double q[2], double par_tol_p[2], double par_tol_q[2]) {
    if (e == nullptr || f == nullptr || p == nullptr || q == nullptr || par_tol_p == nullptr ||
        par_tol_q == nullptr)
        return 0;
    if ((e->type & SEC_MASK_SAME_KIND) != (f->type & SEC_MASK_SAME_KIND))
        return 0;
    const uint32_t cls = pon_class(e);
    if (cls == ENT_CLASS_SPLINE || cls == ENT_CLASS_B_SPLINE) {
        // Spline classes compare their defining data: the family that owns that test binds it.
        if (!tal_is_bound("freeform_overlap_params"))
            return 0;
        const auto fn =
            reinterpret_cast<pon_freeform_overlap_fn>(tal_call("freeform_overlap_params"));
        return fn != nullptr ? fn(e, f, eps, p, q, par_tol_p, par_tol_q) : 0;
    }
    const int n = (cls == ENT_CLASS_LINE && (pon_props(e) & ENT_PROP_OPEN)) ? 2 : 4;
    for (int i = 0; i < n; ++i) {
        double s[3], ti = 0.0, taui = 0.0;
        if (eval_section_entity(e, static_cast<double>(i) / (n - 1), s, nullptr, nullptr) != K_OK)
            return 0;
        if (!point_on_entity(f, s, eps, &ti, &taui))
            return 0;
        if (i == 0) {
            p[0] = ti;
            par_tol_p[0] = taui;
        } else if (i == n - 1) {
            p[1] = ti;
            par_tol_p[1] = taui;
        }
    }
    int direction = 1;
    if (pon_class(f) == ENT_CLASS_CIRCULAR && (pon_props(f) & ENT_PROP_OPEN)) {
        if (pon_props(f) & ENT_PROP_OWN_AXIS) {
            double ne[3] = {0, 0, 1}, nf[3] = {0, 0, 1};
            get_ent_normal(e, ne);
            get_ent_normal(f, nf);
            direction = isvecpar(ne, nf);
        }
        if (get_entity_flip(e) == -1)
            direction = -direction;
        if (get_entity_flip(f) == -1)
            direction = -direction;
        unwrap_periodic_par_pair(f, direction, p);
    }
    const bool any_construction_line = (pon_is_line_type(e) && (e->type & SEC_FLAG_CONSTRUCTION)) ||
                                       (pon_is_line_type(f) && (f->type & SEC_FLAG_CONSTRUCTION));
    if (!any_construction_line) {
        if (par_tol_p[0] > p[0] && par_tol_p[1] > p[1])
            return 0;
        if (p[0] > 1.0 - par_tol_p[0] && p[1] > 1.0 - par_tol_p[1])
            return 0;
    }
    for (int i = 0; i < 2; ++i) {
        double s[3];
        if (eval_section_entity(f, static_cast<double>(i), s, nullptr, nullptr) != K_OK)
            return 0;
        if (!point_on_entity(e, s, eps, &q[i], &par_tol_q[i]))
            return 0;
    }
    if (code_of(e) == SEC_ENT_ARC_Z)
        unwrap_periodic_par_pair(e, direction, q);
    return 1;
}

int entity_overlap_params(const sec_entity* e, const sec_entity* f, double p[2], double q[2],
                          double par_tol_p[2], double par_tol_q[2]) {
    return entity_overlap_params_tol(e, f, get_cur_part_eps(), p, q, par_tol_p, par_tol_q);
}

int entity_point_by_selector(const sec_entity* ent, const double q[3], int32_t selector, double eps,
                             double pnt[3], double* der, double* vec) {
    if (ent == nullptr || pnt == nullptr)
        return K_INVALID_INPUT;
    int status = K_OK;
    double d[3] = {0, 0, 0};
    switch (selector) {
    case ENT_SEL_START:
    case ENT_SEL_END:
        status = eval_section_entity(ent, selector == ENT_SEL_START ? 0.0 : 1.0, pnt, d, nullptr);
        break;
    case ENT_SEL_FOOT: {
        double t = 0.0;
        if (q == nullptr || !point_on_entity_in_range(ent, q, eps, &t, nullptr))
            return ENT_POINT_NO_FOOT;
        status = eval_section_entity(ent, t, pnt, d, nullptr);
        break;
    }
    default:
        status = ent_point_by_kind(ent, selector, pnt);
        break;
    }
    if (der != nullptr)
        for (int i = 0; i < 3; ++i)
            der[i] = d[i];
    if (vec != nullptr && q != nullptr)
        for (int i = 0; i < 3; ++i)
            vec[i] = pnt[i] - q[i];
    return status;
}

int sec_ent_param(const sec_entity* ent, const double* q, double* t) {
    if (ent == nullptr || q == nullptr || t == nullptr || !std::isfinite(q[0]) ||
        !std::isfinite(q[1]))
        return K_INVALID_INPUT;
    const int32_t code = code_of(ent);
    switch (code) {
    case SEC_ENT_POINT:
    case SEC_ENT_COORD_SYS:
    case SEC_ENT_POLYGON:
    case SEC_ENT_FILLED_POINT:
    case SEC_ENT_IMAGE:
    case SEC_ENT_PLACEHOLDER:
    case SEC_ENT_OLE:
        *t = 0.0;
        return K_OK;
    case SEC_ENT_LINE:
    case SEC_ENT_CENTER_LINE:
    case SEC_ENT_ARROW: {
        double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
        get_ent_start_pnt(ent, a);
        get_ent_end_pnt(ent, b);
        const double ex = b[0] - a[0], ey = b[1] - a[1];
        const double len2 = ex * ex + ey * ey;
        int status = K_OK;
        double tt = 0.0;
        if (len2 < kPonTinySqr)
            status = ENT_PARAM_DEGENERATE;
        else
            tt = ((q[0] - a[0]) * ex + (q[1] - a[1]) * ey) / len2;
        if (get_entity_flip(ent) == -1)
            tt = 1.0 - tt;
        *t = tt;
        return status;
    }
    case SEC_ENT_ARC:
    case SEC_ENT_CIRCLE: {
        double m[3] = {0, 0, 0};
        get_ent_field_vec(ent, m);
        double a0 = 0.0, span = kPonTwoPi, mid = kPonPi;
        if (code == SEC_ENT_ARC) {
            a0 = get_ent_start_angle(ent);
            span = get_ent_end_angle(ent) - a0;
            mid = a0 + 0.5 * span;
        }
        const double dx = q[0] - m[0], dy = q[1] - m[1];
        int status = K_OK;
        double a = a0;
        if (std::fabs(dx) < kPonTiny && std::fabs(dy) < kPonTiny) {
            status = ENT_POINT_NO_FOOT;
        } else {
            a = std::atan2(dy, dx);
            adjust_angle(mid, &a);
        }
        double tt = std::fabs(span) < kPonTiny ? 0.0 : (a - a0) / span;
        if (get_entity_flip(ent) == -1)
            tt = 1.0 - tt;
        *t = tt;
        return status;
    }
    case SEC_ENT_TEXT:
    case kPonNoCurve7:
    case kPonNoCurve9:
    case SEC_ENT_AXIS_LINE:
        dbg_err_syserr("sec_ent_param", "illegal type %d.", code);
        *t = 0.5;
        return K_OK;
    case SEC_ENT_ELLIPSE:
    case SEC_ENT_FULL_ELLIPSE: {
        const double p[3] = {q[0], q[1], 0.0};
        return ellipse_point_param(ent, p, t);
    }
    default:
        return normal_to_entity_xy(ent, q, t);
    }
}

// ---- Angle operations ----------------------------------------------------------------------

double closing_angle_of_sum(int32_t n, const double* angles) {
    double s = 0.0;
    for (int32_t i = 0; angles != nullptr && i < n; ++i)
        s += angles[i];
    if (s == 0.0)
        return 0.0;
    const double turns = s / kPonTwoPi;
    double r = (std::floor(turns) - turns) * kPonTwoPi;
    if (s > 0.0)
        r += kPonTwoPi;
    return r;
}

double signed_angle_about(const double p[3], const double q[3], const double r[3]) {
    const double a = kdm_acos(dot(p, q));
    double pxq[3];
    cross(p, q, pxq);
    return dot(pxq, r) < 0.0 ? -a : a;
}

double angle_between_frame_axes(const double a[4][3], const double b[4][3], const double seg[6]) {
    const double za[3] = {a[0][2], a[1][2], a[2][2]};
    const double zb[3] = {b[0][2], b[1][2], b[2][2]};
    const double dir[3] = {seg[3] - seg[0], seg[4] - seg[1], seg[5] - seg[2]};
    return signed_angle_about(za, zb, dir);
}

double polar_angle_in_frame(const double m[4][3], const double p[3], const double w[3], int neg) {
    double pl[3];
    trfxpnt(m, p, pl);
    if (std::fabs(pl[0]) + std::fabs(pl[1]) > kPonTiny)
        return std::atan2(pl[1], pl[0]);
    double wl[3];
    matrix_x_vector(m, w, wl);
    if (neg) {
        wl[0] = -wl[0];
        wl[1] = -wl[1];
        wl[2] = -wl[2];
    }
    return std::atan2(wl[1], wl[0]);
}

void reverse_ray_and_angles(double seg[6], double* angles, int32_t n) {
    for (int i = 0; i < 3; ++i)
        seg[3 + i] = seg[i] - (seg[3 + i] - seg[i]);
    for (int32_t i = 0; angles != nullptr && i < n; ++i)
        angles[i] = -angles[i];
}

double x_in_frame(const double p[3], const double m[4][3]) {
    double inv[4][3], pl[3];
    invtranf(m, inv);
    trfxpnt(inv, p, pl);
    return pl[0];
}

} // extern "C"
