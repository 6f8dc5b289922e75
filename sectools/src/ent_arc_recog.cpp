// Recognising straight and circular entities, and turning circular ones into trf_arcs.
#include <sectools/ent_arc_recog.h>
#include <sectools/ent_queries.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/bspline_basis.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_smooth_segments.h>
#include <sectools/pnt_filter.h>
#include <sectools/pnt_fit.h>
#include <store/fix_bits.h>
#include <store/part_accuracy.h>

#include <cmath>

#include "ent_cast.h"

using sectools_detail::as;
using sectools_detail::code_of;

namespace {

constexpr double kArcRecogTwoPi = 6.28318530717958647692;

void arc_recog_copy3(double* to, const double* from) {
    if (to != nullptr)
        for (int k = 0; k < 3; ++k)
            to[k] = from[k];
}

// Axis `k` of a local system: its column k (row i holds component i of each axis).
void arc_recog_axis_column(double* to, const double sys[4][3], int k) {
    if (to != nullptr)
        for (int i = 0; i < 3; ++i)
            to[i] = sys[i][k];
}

void arc_recog_cross(const double* a, const double* b, double* c) {
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    c[0] = x, c[1] = y, c[2] = z;
}

double arc_recog_dot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Normalises v in place; 0 when it has no length (v untouched).
int arc_recog_unit(double* v) {
    const double l = std::sqrt(arc_recog_dot(v, v));
    if (!(l > 0.0) || !std::isfinite(l))
        return 0;
    for (int k = 0; k < 3; ++k)
        v[k] /= l;
    return 1;
}

// The samples of the arc test, kept between calls (the kernel is single-threaded).
sec_vec3* g_arc_recog_samples = nullptr;

void arc_recog_add_sample(const sec_entity* ent, double t, int side) {
    double p[3] = {0, 0, 0};
    eval_section_entity_limit(ent, t, side, p, nullptr, nullptr);
    xar_append(&g_arc_recog_samples, 1, p);
}

void arc_recog_insert_sample(const sec_entity* ent, double t, int32_t index) {
    double p[3] = {0, 0, 0};
    eval_section_entity(ent, t, p, nullptr, nullptr);
    xar_insert(&g_arc_recog_samples, index, 1, p);
}

// The samples of a B-spline at its distinct knot values; k2 the normalised second distinct knot
// when there are exactly three. 0 when the knots give no samples.
int arc_recog_bspline_samples(const sec_entity* ent, double* k2) {
    const auto* b = as<sec_b_spline>(ent);
    const int32_t m = xar_count(&b->params);
    if (m < 2)
        return 0;
    const double first = b->params[0], range = b->params[m - 1] - first;
    if (!(range >= 1e-9))
        return 0;
    int distinct = 0;
    double second = -1.0;
    for (int32_t i = 0; i < m; ++i) {
        if (i > 0 && b->params[i] == b->params[i - 1])
            continue;
        const double t = (b->params[i] - first) / range;
        arc_recog_add_sample(ent, t, i == m - 1 ? -1 : 1);
        if (++distinct == 2)
            second = t;
    }
    *k2 = distinct == 3 ? second : -1.0;
    return 1;
}

} // namespace

extern "C" {

int is_arc_type_entity(const sec_entity* ent) {
    if (ent == nullptr)
        return 0;
    const int32_t c = code_of(ent);
    return c == SEC_ENT_ARC || c == SEC_ENT_CIRCLE || c == SEC_ENT_ARC_Z || c == SEC_ENT_TRF_ARC;
}

int is_circular_ellipse(const sec_entity* ellipse) {
    if (ellipse == nullptr)
        return 0;
    const int32_t c = code_of(ellipse);
    if (c != SEC_ENT_ELLIPSE && c != SEC_ENT_FULL_ELLIPSE)
        return 0;
    const auto* e = as<sec_conic>(ellipse);
    return std::fabs(std::fabs(e->c1) - std::fabs(e->c2)) < 1e-9 ? 1 : 0;
}

int check_arc_ders_cos(const double* der0, const double* der1, const double* p0, const double* p1,
                       double cos_tol, double radius, const double* centre, const double* axis,
                       int by_direction) {
    if (der0 == nullptr || der1 == nullptr || p0 == nullptr || p1 == nullptr || centre == nullptr ||
        axis == nullptr)
        return 0;
    const double r0[3] = {p0[0] - centre[0], p0[1] - centre[1], p0[2] - centre[2]};
    const double r1[3] = {p1[0] - centre[0], p1[1] - centre[1], p1[2] - centre[2]};
    if (by_direction) {
        if (!(radius >= 1e-9))
            return 0;
        double u0[3], u1[3];
        arc_recog_cross(axis, r0, u0);
        arc_recog_cross(axis, r1, u1);
        const int s0 = is_vec_eps_par(der0, u0, cos_tol);
        const int s1 = is_vec_eps_par(der1, u1, cos_tol);
        if (s0 == 0 || s1 == 0)
            return 0;
        // The senses must agree too: a curve leaving the circle one way and arriving the other
        // way round is not an arc.
        if (more_check_arc_ders_g() && s0 != s1)
            return 0;
        return 1;
    }
    const double r2 = radius * radius;
    if (!(r2 > 0.0))
        return 0;
    double n[3];
    arc_recog_cross(r0, r1, n);
    const double y = arc_recog_dot(n, axis) / r2;
    const double x = arc_recog_dot(r0, r1) / r2;
    if (x == 0.0 && y == 0.0)
        return 0;
    double angle = std::atan2(y, x);
    if (angle < 0.0)
        angle += kArcRecogTwoPi;
    double t0[3];
    arc_recog_cross(axis, r0, t0);
    double e0[3], e1[3];
    for (int k = 0; k < 3; ++k) {
        e0[k] = angle * t0[k];
        e1[k] = angle * (x * t0[k] - y * r0[k]);
    }
    return is_vec_eps_par(der0, e0, cos_tol) != 0 && is_vec_eps_par(der1, e1, cos_tol) != 0 ? 1 : 0;
}

int check_arc_ders(const double* der0, const double* der1, const double* p0, const double* p1,
                   double radius, const double* centre, const double* axis, int by_direction) {
    return check_arc_ders_cos(der0, der1, p0, p1, ARC_DERS_COS_TOL, radius, centre, axis,
                              by_direction);
}

int spline_is_arc(const sec_entity* ent, double tol, double* axis, double* centre, double* radius) {
    if (ent == nullptr)
        return 0;
    double ts = 0.0, te = 1.0, k2 = -1.0;
    if (g_arc_recog_samples == nullptr)
        g_arc_recog_samples = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), 16));
    else
        xar_resize(&g_arc_recog_samples, 0);
    const int32_t code = code_of(ent);
    switch (code) {
    case SEC_ENT_SPLINE: {
        const auto* s = as<sec_spline>(ent);
        xar_append(&g_arc_recog_samples, xar_count(&s->i_pnts), s->i_pnts);
        break;
    }
    case SEC_ENT_SPLINE2ND: {
        const auto* s = as<sec_spline2nd>(ent);
        xar_append(&g_arc_recog_samples, xar_count(&s->i_pnts), s->i_pnts);
        break;
    }
    case SEC_ENT_CRV_FR_EQN: {
        double* breaks = get_entity_param_array(ent);
        const int32_t nb = xar_count(&breaks);
        for (int32_t i = 0; i < nb; ++i)
            arc_recog_add_sample(ent, breaks[i], 0);
        xar_free(&breaks);
        break;
    }
    case SEC_ENT_B_SPLINE:
        if (!arc_recog_bspline_samples(ent, &k2))
            return 0;
        break;
    default:
        return 0;
    }

    if (xar_count(&g_arc_recog_samples) == 2)
        arc_recog_insert_sample(ent, 0.5, 1);

    if (code == SEC_ENT_B_SPLINE) {
        remove_close_pnts(&g_arc_recog_samples, tol, nullptr);
        const int32_t n = xar_count(&g_arc_recog_samples);
        const auto* b = as<sec_b_spline>(ent);
        if ((n == 2 || n == 3) && b->tan_cond == SEC_TAN_PERIODIC && k2 >= 0.0) {
            // A closed curve sampled at three knots gives too few distinct points: sample the
            // middles of the first and last spans instead of the end that repeats the start.
            arc_recog_insert_sample(ent, k2 / 2.0, 1);
            te = 1.0 - (1.0 - k2) / 2.0;
            arc_recog_insert_sample(ent, te, xar_count(&g_arc_recog_samples) - 1);
            xar_shrink(&g_arc_recog_samples, 1);
            remove_close_pnts(&g_arc_recog_samples, tol, nullptr);
        }
    }

    const int32_t n = xar_count(&g_arc_recog_samples);
    if (n <= 2)
        return 0;
    double dev = 0.0, r = 0.0, c[3] = {0, 0, 0}, a[3] = {0, 0, 0};
    const arc_fit_request request{&g_arc_recog_samples, tol, &dev, &r, c, a};
    if (!best_average_arc(&request) || !(dev < tol))
        return 0;
    double d0[3] = {0, 0, 0}, d1[3] = {0, 0, 0};
    eval_section_entity_limit(ent, ts, 1, nullptr, d0, nullptr);
    eval_section_entity_limit(ent, te, -1, nullptr, d1, nullptr);
    if (!check_arc_ders_cos(d0, d1, g_arc_recog_samples[0], g_arc_recog_samples[n - 1],
                            ARC_DERS_COS_TOL, r, c, a, 1))
        return 0;
    arc_recog_copy3(axis, a);
    arc_recog_copy3(centre, c);
    if (radius != nullptr)
        *radius = r;
    return 1;
}

int entity_is_arc_geometrically(const sec_entity* ent, double tol, double* axis, double* centre,
                                double* radius) {
    if (ent == nullptr)
        return 0;
    static const double z_axis[3] = {0.0, 0.0, 1.0};
    switch (code_of(ent)) {
    case SEC_ENT_ARC: {
        const auto* a = as<sec_arc>(ent);
        arc_recog_copy3(axis, z_axis);
        arc_recog_copy3(centre, a->center);
        if (radius != nullptr)
            *radius = a->radius;
        return 1;
    }
    case SEC_ENT_CIRCLE: {
        const auto* a = as<sec_circle>(ent);
        arc_recog_copy3(axis, z_axis);
        arc_recog_copy3(centre, a->center);
        if (radius != nullptr)
            *radius = a->radius;
        return 1;
    }
    case SEC_ENT_ARC_Z: {
        const auto* a = as<sec_arc_z>(ent);
        arc_recog_copy3(axis, a->z_vec);
        arc_recog_copy3(centre, a->center);
        if (radius != nullptr)
            *radius = a->radius;
        return 1;
    }
    case SEC_ENT_TRF_ARC: {
        const auto* a = as<sec_trf_arc>(ent);
        arc_recog_copy3(axis, a->z_vec);
        arc_recog_copy3(centre, a->center);
        if (radius != nullptr)
            *radius = a->radius;
        return 1;
    }
    case SEC_ENT_ELLIPSE: {
        if (!is_circular_ellipse(ent))
            return 0;
        // The conic's axes are the columns of its local system, the origin its last row.
        const auto* e = as<sec_conic>(ent);
        arc_recog_axis_column(axis, e->local_sys, 2);
        arc_recog_copy3(centre, e->local_sys[3]);
        if (radius != nullptr)
            *radius = (std::fabs(e->c1) + std::fabs(e->c2)) / 2.0;
        return 1;
    }
    case SEC_ENT_SPLINE:
    case SEC_ENT_B_SPLINE:
    case SEC_ENT_SPLINE2ND:
    case SEC_ENT_CRV_FR_EQN:
        return spline_is_arc(ent, tol, axis, centre, radius);
    case SEC_ENT_HUGE_B_SPLINE:
        dbg_err_crash("entity_is_arc_geometrically", "not implemented for huge_b_spline");
        return K_NOT_IMPLEMENTED;
    case SEC_ENT_HUGE_SPLINE:
        dbg_err_crash("entity_is_arc_geometrically", "not implemented for huge_spline");
        return K_NOT_IMPLEMENTED;
    default:
        return 0;
    }
}

int entity_to_arc(const sec_entity* ent, sec_entity** arc) {
    if (ent == nullptr || arc == nullptr)
        return K_INVALID_INPUT;
    double axis[3], centre[3], radius = 0.0;
    if (entity_is_arc_geometrically(ent, get_model_eps(), axis, centre, &radius) != 1)
        return K_FAILED;
    double p0[3] = {0, 0, 0}, d0[3] = {0, 0, 0}, p1[3] = {0, 0, 0};
    eval_section_entity(ent, 0.0, p0, d0, nullptr);
    eval_section_entity(ent, 1.0, p1, nullptr, nullptr);
    double x[3] = {p0[0] - centre[0], p0[1] - centre[1], p0[2] - centre[2]};
    if (!arc_recog_unit(x))
        return K_FAILED;
    double z[3] = {axis[0], axis[1], axis[2]}, y[3];
    arc_recog_cross(z, x, y);
    if (isvecpar(y, d0) == -1)
        for (int k = 0; k < 3; ++k)
            z[k] = -z[k], y[k] = -y[k];
    double t1;
    const int32_t code = code_of(ent);
    if (code == SEC_ENT_ARC) {
        t1 = as<sec_arc>(ent)->t1 - as<sec_arc>(ent)->t0;
    } else if (code == SEC_ENT_ARC_Z) {
        t1 = as<sec_arc_z>(ent)->t1 - as<sec_arc_z>(ent)->t0;
    } else {
        double p[3] = {p1[0] - centre[0], p1[1] - centre[1], p1[2] - centre[2]};
        arc_recog_unit(p);
        double pz[3];
        arc_recog_cross(p, z, pz);
        t1 = std::atan2(arc_recog_dot(x, pz), arc_recog_dot(x, p));
        // An end angle of (almost) nothing means the curve closes: a full turn.
        if (t1 < 0.0014)
            t1 += kArcRecogTwoPi;
    }
    if (*arc == nullptr && alloc_entity(SEC_ENT_TRF_ARC, arc) != K_OK)
        return K_FAILED;
    auto* out = as<sec_trf_arc>(*arc);
    out->flip = 1;
    out->radius = radius;
    arc_recog_copy3(out->center, centre);
    out->t0 = 0.0;
    out->t1 = t1;
    arc_recog_copy3(out->x_vec, x);
    arc_recog_copy3(out->y_vec, y);
    arc_recog_copy3(out->z_vec, z);
    return K_OK;
}

int circular_ellipse_to_arc(const sec_entity* ellipse, sec_entity** arc) {
    if (ellipse == nullptr || arc == nullptr)
        return K_INVALID_INPUT;
    if (!is_circular_ellipse(ellipse))
        return K_FAILED;
    if (*arc == nullptr && alloc_entity(SEC_ENT_TRF_ARC, arc) != K_OK)
        return K_FAILED;
    const auto* e = as<sec_conic>(ellipse);
    auto* out = as<sec_trf_arc>(*arc);
    out->flip = e->flip;
    out->radius = (std::fabs(e->c1) + std::fabs(e->c2)) / 2.0;
    arc_recog_axis_column(out->x_vec, e->local_sys, 0);
    arc_recog_axis_column(out->y_vec, e->local_sys, 1);
    arc_recog_axis_column(out->z_vec, e->local_sys, 2);
    arc_recog_copy3(out->center, e->local_sys[3]);
    out->t0 = e->t0;
    out->t1 = e->t1;
    return K_OK;
}

} // extern "C"

namespace {

// Every vector parallel (either sense) to dir.
int arc_recog_all_par(int32_t n, const sec_vec3* vecs, const double* dir) {
    for (int32_t i = 0; i < n; ++i)
        if (isvecpar(vecs[i], dir) == 0)
            return 0;
    return 1;
}

// Points along the line through their middle one, in the direction first to last; tangents (when
// given) parallel to it.
int arc_recog_pnts_straight(int32_t n, const sec_vec3* pnts, const sec_vec3* tans, double tol) {
    if (n < 2)
        return 0;
    double dir[3] = {pnts[n - 1][0] - pnts[0][0], pnts[n - 1][1] - pnts[0][1],
                     pnts[n - 1][2] - pnts[0][2]};
    if (!arc_recog_unit(dir))
        return 0;
    if (!pnts_within_line_tol(n, pnts, tol, pnts[(n - 1) / 2], dir))
        return 0;
    return tans == nullptr || arc_recog_all_par(n, tans, dir) ? 1 : 0;
}

int arc_recog_bspline_is_line(const sec_entity* ent, const double* range, double tol) {
    const auto* b = as<sec_b_spline>(ent);
    const int32_t ncp = xar_count(&b->c_pnts);
    const bool rational = b->weights != nullptr && xar_count(&b->weights) >= ncp;
    int32_t i0 = 0, i1 = ncp - 1;
    const int32_t m = xar_count(&b->params);
    if (range != nullptr && m >= 2) {
        const double first = b->params[0], r = b->params[m - 1] - first;
        const double interval[2] = {first + range[0] * r, first + range[1] * r};
        int lo = 0, hi = 0;
        knot_index_bracket(b->params, b->degree, interval, &lo, &hi);
        // The last span reached ends at knot `hi`; its last control point is hi - 1.
        i0 = lo < 0 ? 0 : lo;
        i1 = hi - 1 < ncp - 1 ? hi - 1 : ncp - 1;
    }
    const int32_t n = i1 - i0 + 1;
    if (n < 2)
        return 0;
    sec_vec3* q = static_cast<sec_vec3*>(xar_alloc(n, sizeof(sec_vec3), n));
    if (q == nullptr)
        return 0;
    for (int32_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            q[i][k] = rational ? b->c_pnts[i0 + i][k] / b->weights[i0 + i] : b->c_pnts[i0 + i][k];
    int ok = 0;
    double dir[3] = {q[n - 1][0] - q[0][0], q[n - 1][1] - q[0][1], q[n - 1][2] - q[0][2]};
    if (arc_recog_unit(dir)) {
        ok = 1;
        for (int32_t i = 0; ok && i + 1 < n; ++i) {
            const double d[3] = {q[i + 1][0] - q[i][0], q[i + 1][1] - q[i][1],
                                 q[i + 1][2] - q[i][2]};
            ok = isvecpar(d, dir) != 0;
        }
        if (ok)
            ok = pnts_within_line_tol(n, q, tol, q[(n - 1) / 2], dir);
    }
    xar_free(&q);
    return ok;
}

int arc_recog_crv_eqn_is_line(const sec_entity* ent, double tol) {
    double* breaks = get_entity_param_array(ent);
    const int32_t n = xar_count(&breaks);
    sec_vec3* p = static_cast<sec_vec3*>(xar_alloc(n, sizeof(sec_vec3), n > 0 ? n : 1));
    sec_vec3* d = static_cast<sec_vec3*>(xar_alloc(n, sizeof(sec_vec3), n > 0 ? n : 1));
    int ok = 0;
    if (p != nullptr && d != nullptr) {
        for (int32_t i = 0; i < n; ++i)
            eval_section_entity(ent, breaks[i], p[i], d[i], nullptr);
        ok = arc_recog_pnts_straight(n, p, d, tol);
    }
    xar_free(&p);
    xar_free(&d);
    xar_free(&breaks);
    return ok;
}

int arc_recog_sampled_is_line(const sec_entity* ent, double tol) {
    sec_vec3 p[5], d[5];
    for (int i = 0; i < 5; ++i)
        eval_section_entity(ent, i / 4.0, p[i], d[i], nullptr);
    return arc_recog_pnts_straight(5, p, d, tol);
}

} // namespace

extern "C" {

int entity_is_line_tol(const sec_entity* ent, const double* range, double tol, int stable) {
    if (ent == nullptr)
        return 0;
    switch (code_of(ent)) {
    case SEC_ENT_POINT:
    case SEC_ENT_ARC:
    case SEC_ENT_ARC_Z:
    case SEC_ENT_TRF_ARC:
        return 0;
    case SEC_ENT_LINE:
        return 1;
    case SEC_ENT_SPLINE: {
        const auto* s = as<sec_spline>(ent);
        const int32_t n = xar_count(&s->i_pnts);
        if (xar_count(&s->tangts) < n)
            return 0;
        return arc_recog_pnts_straight(n, s->i_pnts, s->tangts, tol);
    }
    case SEC_ENT_B_SPLINE:
        return arc_recog_bspline_is_line(ent, range, tol);
    case SEC_ENT_COMPCRV:
        return ents_are_line(xar_count(&as<sec_compcrv>(ent)->comprefs), ent, 0, range, stable);
    case SEC_ENT_CRV_FR_EQN:
        return arc_recog_crv_eqn_is_line(ent, tol);
    case SEC_ENT_HUGE_B_SPLINE:
        dbg_err_crash("entity_is_line_tol", "not implemented for huge_b_spline");
        return K_NOT_IMPLEMENTED;
    case SEC_ENT_HUGE_SPLINE:
        dbg_err_crash("entity_is_line_tol", "not implemented for huge_spline");
        return K_NOT_IMPLEMENTED;
    default:
        return arc_recog_sampled_is_line(ent, tol);
    }
}

int ents_are_line_tol(int32_t n, const void* ents, int mode, double tol, const double* range,
                      int stable) {
    if (ents == nullptr || n <= 0 || mode < 0 || mode > 2)
        return 0;
    int32_t i0 = 0, i1 = n;
    if (range != nullptr) {
        if (!std::isfinite(range[0]) || !std::isfinite(range[1]))
            return 0;
        i0 = static_cast<int32_t>(std::trunc(n * range[0]));
        i1 = static_cast<int32_t>(std::trunc(n * range[1]));
        if (i0 < 0)
            i0 = 0;
        if (i1 > n)
            i1 = n;
    }
    sec_vec3* pnts = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), 16));
    sec_vec3* ders = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), 8));
    int ok = pnts != nullptr && ders != nullptr;
    for (int32_t i = i0; ok && i < i1; ++i) {
        const sec_entity* e = ent_set_member(ents, mode, i);
        if (e == nullptr) {
            ok = 0;
        } else if (e->type == SEC_ENT_POINT) {
            const double* p = as<sec_point>(e)->pnt;
            xar_append(&pnts, 1, p);
            xar_append(&pnts, 1, p);
        } else if (entity_is_line_tol(e, nullptr, tol, stable) != 1) {
            ok = 0;
        } else {
            double p0[3] = {0, 0, 0}, d0[3] = {0, 0, 0}, p1[3] = {0, 0, 0};
            eval_section_entity(e, 0.0, p0, nullptr, nullptr);
            eval_section_entity_limit(e, 0.0, 1, nullptr, d0, nullptr);
            eval_section_entity(e, 1.0, p1, nullptr, nullptr);
            xar_append(&pnts, 1, p0);
            xar_append(&pnts, 1, p1);
            xar_append(&ders, 1, d0);
        }
    }
    if (ok && xar_count(&pnts) == 0)
        ok = 0;
    if (ok) {
        double mean[3] = {0, 0, 0}, dir[3] = {0, 0, 0};
        const double dist = best_line_of_points(&pnts, mean, dir, stable);
        ok = dist < tol && arc_recog_all_par(xar_count(&ders), ders, dir);
    }
    xar_free(&pnts);
    xar_free(&ders);
    return ok ? 1 : 0;
}

int ents_are_line(int32_t n, const void* ents, int mode, const double* range, int stable) {
    return ents_are_line_tol(n, ents, mode, get_cur_part_size() * 1e-9, range, stable);
}

int entity_is_line(const sec_entity* ent, const double* range) {
    // Fix 523: the stable average line of nearly coincident points.
    return entity_is_line_tol(ent, range, get_cur_part_size() * 1e-9, cur_fix_is_on(523) ? 1 : 0);
}

} // extern "C"
