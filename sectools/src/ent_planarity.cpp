// Whether section entities lie in one plane, and which plane.
#include <sectools/ent_planarity.h>
#include <sectools/ent_queries.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/expr.h>
#include <qb/geom_small.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/crv_eqn.h>
#include <sectools/ent_arc_recog.h>
#include <sectools/ent_by_length.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_smooth_segments.h>
#include <sectools/pnt_fit.h>
#include <store/fix_bits.h>
#include <store/part_accuracy.h>

#include <algorithm>
#include <cmath>

#include "ent_cast.h"

using sectools_detail::as;
using sectools_detail::code_of;

namespace {

double plan_dot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void plan_cross(const double* a, const double* b, double* c) {
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    c[0] = x, c[1] = y, c[2] = z;
}

void plan_sub(const double* a, const double* b, double* c) {
    for (int k = 0; k < 3; ++k)
        c[k] = a[k] - b[k];
}

void plan_mid(const double* a, const double* b, double* c) {
    for (int k = 0; k < 3; ++k)
        c[k] = 0.5 * (a[k] + b[k]);
}

void plan_copy(double* to, const double* from) {
    for (int k = 0; k < 3; ++k)
        to[k] = from[k];
}

// Normalises v in place: 1, or 0 when it has no direction (v untouched).
int plan_unit(double* v) {
    double u[3];
    if (normalize_vector(v, u) != 0)
        return 0;
    plan_copy(v, u);
    return 1;
}

// Whether three-point splines compare unit chords (the host's "is_ent_in_pl_3pnt_spline").
int plan_use_unit() {
    static const int use_unit = is_ent_in_pl_3pnt_spline();
    return use_unit;
}

// The points and tangents of an interpolating spline (12 and 59 share the layout).
const sec_spline* plan_spline(const sec_entity* ent) {
    const int32_t code = code_of(ent);
    if (code != SEC_ENT_SPLINE && code != SEC_ENT_SPLINE2ND)
        return nullptr;
    return as<sec_spline>(ent);
}

// The index of the j-th of k points chosen evenly from n (k <= n): j itself when k = n, else
// ceil(j (n - 1) / (k - 1)).
int32_t plan_pick(int32_t j, int32_t k, int32_t n) {
    if (k == n || k < 2)
        return j;
    return static_cast<int32_t>(std::ceil(static_cast<double>(j) * (n - 1) / (k - 1) - 1e-12));
}

// A growable point array holding the spline's points (released by the caller).
sec_vec3* plan_points_of(const sec_spline* s) {
    const int32_t n = xar_count(&s->i_pnts);
    auto* pts = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), n > 0 ? n : 1));
    xar_append(&pts, n, s->i_pnts);
    return pts;
}

int plan_spline_two(const sec_spline* s, double* normal, double* point) {
    const double* p0 = s->i_pnts[0];
    const double* p1 = s->i_pnts[1];
    double c[3], test[3];
    plan_sub(p0, p1, c);
    if (isvecpar(s->tangts[0], s->tangts[1]) != 0) {
        plan_cross(s->tangts[0], c, normal);
        plan_copy(test, s->tangts[1]);
    } else {
        plan_cross(s->tangts[0], s->tangts[1], normal);
        plan_copy(test, c);
    }
    plan_unit(normal);
    plan_unit(test);
    plan_mid(p0, p1, point);
    return isvecnor(test, normal) ? ENT_PLANE_FOUND : ENT_PLANE_NONE;
}

int plan_spline_three(const sec_spline* s, double* normal, double* point) {
    const int use_unit = plan_use_unit();
    double c1[3], c2[3];
    plan_sub(s->i_pnts[0], s->i_pnts[1], c1);
    plan_sub(s->i_pnts[0], s->i_pnts[2], c2);
    if (use_unit) {
        plan_unit(c1);
        plan_unit(c2);
    }
    if (isvecpar(c1, c2) == 0) {
        plan_cross(c1, c2, normal);
    } else if (isvecpar(s->tangts[1], c1) != 0) {
        // Three collinear points with the middle tangent along them: the end tangents leave
        // the line in the plane sought.
        double a[3], b[3];
        plan_cross(c1, s->tangts[0], a);
        plan_cross(c1, s->tangts[2], b);
        if (use_unit) {
            plan_unit(a);
            plan_unit(b);
        }
        if (plan_dot(a, b) < 0.0)
            for (double& v : a)
                v = -v;
        for (int k = 0; k < 3; ++k)
            normal[k] = 0.5 * (a[k] + b[k]);
    } else {
        plan_cross(c1, s->tangts[1], normal);
    }
    plan_unit(normal);
    double t0[3], t2[3];
    plan_copy(t0, s->tangts[0]);
    plan_copy(t2, s->tangts[2]);
    plan_unit(t0);
    plan_unit(t2);
    plan_mid(s->i_pnts[0], s->i_pnts[1], point);
    return isvecnor(normal, t0) && isvecnor(normal, t2) ? ENT_PLANE_FOUND : ENT_PLANE_NONE;
}

int plan_spline_many(const sec_entity* ent, const sec_spline* s, double tol, int stable,
                     double* normal, double* point) {
    const int32_t n = xar_count(&s->i_pnts);
    plan_mid(s->i_pnts[0], s->i_pnts[n - 1], point);
    const int32_t m = (n - 1) / 2;
    double a[3], b[3];
    plan_sub(s->i_pnts[m], s->i_pnts[0], a);
    plan_sub(s->i_pnts[n - 1], s->i_pnts[m], b);
    plan_cross(a, b, normal);
    if (plan_unit(normal)) {
        if (!spline_pnt_in_plane(ent, 0, point, normal) ||
            !spline_pnt_in_plane(ent, m, point, normal))
            return ENT_PLANE_NONE;
    }
    sec_vec3* pts = plan_points_of(s);
    sec_sys43 plane;
    const double dev = best_plane_of_points(&pts, plane, 0.0, nullptr, stable);
    xar_free(&pts);
    if (dev > tol)
        return ENT_PLANE_NONE;
    get_vectors(plane, nullptr, nullptr, normal, nullptr);
    plan_copy(point, plane[3]);
    const int32_t k = std::min<int32_t>(n, 5);
    for (int32_t j = 0; j < k; ++j)
        if (!spline_pnt_in_plane(ent, plan_pick(j, k, n), point, normal))
            return ENT_PLANE_NONE;
    return ENT_PLANE_FOUND;
}

int plan_spline(const sec_entity* ent, double tol, int stable, double* normal, double* point) {
    const sec_spline* s = plan_spline(ent);
    const int32_t n = xar_count(&s->i_pnts);
    if (n < 2 || xar_count(&s->tangts) < n)
        return ENT_PLANE_NONE;
    if (spline_is_flat_xy(ent)) {
        normal[0] = 0.0, normal[1] = 0.0, normal[2] = 1.0;
        plan_mid(s->i_pnts[0], s->i_pnts[n / 2], point);
        return ENT_PLANE_FOUND;
    }
    if (n == 2)
        return plan_spline_two(s, normal, point);
    if (n == 3)
        return plan_spline_three(s, normal, point);
    return plan_spline_many(ent, s, tol, stable, normal, point);
}

// An equation curve: a constant Cartesian coordinate, else its break points and tangents fitted
// by a plane.
int plan_crv_eqn(const sec_entity* ent, double tol, int stable, double* normal, double* point) {
    if (crv_eqn_in_axis_plane(ent, normal, point))
        return ENT_PLANE_FOUND;
    sec_vec3* pts = nullptr;
    sec_vec3* ders = nullptr;
    const int32_t n = eval_ent_at_param_array(ent, &pts, &ders);
    int answer = ENT_PLANE_NONE;
    if (n > 0) {
        sec_sys43 plane;
        const double dev = best_plane_of_points(&pts, plane, tol, nullptr, stable);
        if (!(dev > tol)) {
            get_vectors(plane, nullptr, nullptr, normal, nullptr);
            plan_copy(point, plane[3]);
            answer = ENT_PLANE_FOUND;
            for (int32_t i = 0; i < n && answer == ENT_PLANE_FOUND; ++i)
                if (!isvecnor(ders[i], normal))
                    answer = ENT_PLANE_NONE;
        }
    }
    xar_free(&pts);
    xar_free(&ders);
    return answer;
}

// Any other curve: five samples and their derivatives.
int plan_sampled(const sec_entity* ent, double tol, double* normal, double* point) {
    double q[5][3], d[5][3];
    for (int i = 0; i < 5; ++i) {
        for (int k = 0; k < 3; ++k)
            q[i][k] = d[i][k] = 0.0;
        eval_section_entity(ent, 0.25 * i, q[i], d[i], nullptr);
    }
    double a[3], b[3];
    plan_sub(q[2], q[0], a);
    plan_sub(q[4], q[2], b);
    plan_cross(a, b, normal);
    if (!plan_unit(normal)) {
        if (!more_ents_in_plane_on())
            return ENT_PLANE_NONE;
        plan_sub(q[2], q[1], a);
        plan_cross(a, b, normal);
        if (!plan_unit(normal))
            return ENT_PLANE_NONE;
    }
    plan_mid(q[0], q[4], point);
    for (int i = 0; i < 5; ++i) {
        double v[3];
        plan_sub(q[i], point, v);
        if (!isvecnor(d[i], normal) || std::fabs(plan_dot(v, normal)) > tol)
            return ENT_PLANE_NONE;
    }
    return ENT_PLANE_FOUND;
}

// The place of a point and of a direction by a 4x3 system (null: unchanged).
void plan_place_point(const double trf[4][3], const double* p, double* out) {
    trfxpnt(trf, p, out);
}

void plan_place_dir(const double trf[4][3], const double* v, double* out) {
    trfxpntcs(trf, v, out);
}

struct placed_plane {
    const double (*trf)[3];
    const double* normal;
    const double* point;
    double tol;
};

int plan_within(const placed_plane& pl, const double* p) {
    double q[3], v[3];
    plan_place_point(pl.trf, p, q);
    plan_sub(q, pl.point, v);
    return std::fabs(plan_dot(v, pl.normal)) <= pl.tol;
}

int plan_along(const placed_plane& pl, const double* d) {
    double v[3];
    plan_place_dir(pl.trf, d, v);
    return isvecnor(v, pl.normal);
}

int plan_placed_circular(const sec_entity* ent, const placed_plane& pl) {
    double axis[3] = {0.0, 0.0, 1.0};
    const int32_t code = code_of(ent);
    if (code == SEC_ENT_ARC_Z)
        plan_copy(axis, as<sec_arc_z>(ent)->z_vec);
    else if (code == SEC_ENT_TRF_ARC)
        plan_copy(axis, as<sec_trf_arc>(ent)->z_vec);
    else if (code == SEC_ENT_ELLIPSE)
        get_vectors(as<sec_conic>(ent)->local_sys, nullptr, nullptr, axis, nullptr);
    double a[3];
    plan_place_dir(pl.trf, axis, a);
    if (isvecpar(a, pl.normal) == 0)
        return 0;
    for (int i = 0; i < 3; ++i) {
        double p[3] = {0, 0, 0};
        eval_section_entity(ent, 0.5 * i, p, nullptr, nullptr);
        if (!plan_within(pl, p))
            return 0;
    }
    return 1;
}

int plan_placed_spline(const sec_entity* ent, const placed_plane& pl) {
    const sec_spline* s = plan_spline(ent);
    const int32_t n = xar_count(&s->i_pnts);
    if (xar_count(&s->tangts) < n)
        return 0;
    const int32_t k = std::min<int32_t>(n, 5);
    for (int32_t j = 0; j < k; ++j) {
        const int32_t i = plan_pick(j, k, n);
        if (!plan_within(pl, s->i_pnts[i]) || !plan_along(pl, s->tangts[i]))
            return 0;
    }
    return 1;
}

int plan_placed_crv_eqn(const sec_entity* ent, const placed_plane& pl) {
    sec_vec3* pts = nullptr;
    sec_vec3* ders = nullptr;
    const int32_t n = eval_ent_at_param_array(ent, &pts, &ders);
    int ok = 1;
    for (int32_t i = 0; i < n && ok; ++i) {
        double q[3], v[3];
        plan_place_point(pl.trf, pts[i], q);
        plan_sub(q, pl.point, v);
        ok = std::fabs(plan_dot(v, pl.normal)) < pl.tol && plan_along(pl, ders[i]);
    }
    xar_free(&pts);
    xar_free(&ders);
    return ok;
}

} // namespace

int more_ents_in_plane_on(void) {
    return more_ents_in_plane_g() != 0;
}

int spline_is_flat_xy(const sec_entity* spline) {
    const sec_spline* s = spline != nullptr ? plan_spline(spline) : nullptr;
    if (s == nullptr)
        return 0;
    const int32_t n = xar_count(&s->i_pnts);
    if (n < 1 || xar_count(&s->tangts) < n)
        return 0;
    double z = 0.0;
    for (int32_t i = 0; i < n; ++i)
        z += s->i_pnts[i][2];
    z /= n;
    for (int32_t i = 0; i < n; ++i)
        if (std::fabs(s->i_pnts[i][2] - z) > 1e-9 || std::fabs(s->tangts[i][2]) > 1e-9)
            return 0;
    return 1;
}

int spline_pnt_in_plane(const sec_entity* spline, int32_t i, const double* point,
                        const double* normal) {
    const sec_spline* s = spline != nullptr ? plan_spline(spline) : nullptr;
    if (s == nullptr || point == nullptr || normal == nullptr)
        return 0;
    const int32_t n = xar_count(&s->i_pnts);
    if (i < 0 || i >= n || xar_count(&s->tangts) < n || xar_count(&s->params) < n)
        return 0;
    double v[3];
    plan_sub(s->i_pnts[i], point, v);
    if (std::sqrt(plan_dot(v, v)) > get_model_eps() && !isvecnor(v, normal))
        return 0;
    const double* t = s->tangts[i];
    if (i == n - 1)
        return isvecnor(t, normal);
    // The tangent may stray from the plane only by what the neighbouring interval turns into
    // a distance of twice the model epsilon.
    double h = s->params[i + 1] - s->params[i];
    if (i > 0)
        h = std::min(h, s->params[i] - s->params[i - 1]);
    return std::fabs(plan_dot(t, normal)) * h <= 2.0 * get_model_eps() && isvecnor(t, normal);
}

int crv_eqn_in_axis_plane(const sec_entity* ent, double* normal, double* point) {
    if (ent == nullptr || code_of(ent) != SEC_ENT_CRV_FR_EQN)
        return 0;
    const auto* c = as<sec_crv_fr_eqn>(ent);
    if (c->csys_type != CRV_EQN_CARTESIAN)
        return 0;
    for (int i = 0; i < 3; ++i) {
        const auto* poly = static_cast<const qb_expr_poly*>(c->expr_vars[i]);
        if (poly == nullptr || get_polynomial_degree(poly) != 0)
            continue;
        if (point != nullptr)
            eval_section_entity(ent, 0.5, point, nullptr, nullptr);
        if (normal != nullptr) {
            if (fix_crveq_plane()) {
                // The local axis of the constant coordinate: the curve's own plane.
                double axes[3][3];
                get_vectors(c->local_sys, axes[0], axes[1], axes[2], nullptr);
                plan_copy(normal, axes[i]);
            } else {
                normal[0] = normal[1] = normal[2] = 0.0;
                normal[i] = 1.0;
            }
        }
        return 1;
    }
    return 0;
}

int entity_in_plane_tol(const sec_entity* ent, double* normal, double* point, double tol,
                        int stable) {
    double own_normal[3], own_point[3];
    double* nv = normal != nullptr ? normal : own_normal;
    double* pv = point != nullptr ? point : own_point;
    for (int k = 0; k < 3; ++k)
        nv[k] = pv[k] = 0.0;
    if (ent == nullptr)
        return ENT_PLANE_NONE;
    plan_use_unit();
    if (entity_is_line_tol(ent, nullptr, get_cur_part_size() * 1e-9, stable)) {
        eval_section_entity(ent, 0.5, pv, nullptr, nullptr);
        return ENT_PLANE_STRAIGHT;
    }
    switch (code_of(ent)) {
    case SEC_ENT_POINT:
        plan_copy(pv, as<sec_point>(ent)->pnt);
        return ENT_PLANE_POINT;
    case SEC_ENT_LINE:
        plan_mid(as<sec_line>(ent)->end1, as<sec_line>(ent)->end2, pv);
        return ENT_PLANE_STRAIGHT;
    case SEC_ENT_ARC:
        nv[2] = 1.0;
        plan_copy(pv, as<sec_arc>(ent)->center);
        return ENT_PLANE_FOUND;
    case SEC_ENT_ARC_Z:
        plan_copy(nv, as<sec_arc_z>(ent)->z_vec);
        plan_copy(pv, as<sec_arc_z>(ent)->center);
        return ENT_PLANE_FOUND;
    case SEC_ENT_TRF_ARC:
        plan_copy(nv, as<sec_trf_arc>(ent)->z_vec);
        plan_copy(pv, as<sec_trf_arc>(ent)->center);
        return ENT_PLANE_FOUND;
    case SEC_ENT_ELLIPSE:
    case SEC_ENT_PARABOLA:
    case SEC_ENT_HYPERBOLA:
    case SEC_ENT_FULL_ELLIPSE:
        get_vectors(as<sec_conic>(ent)->local_sys, nullptr, nullptr, nv, nullptr);
        plan_copy(pv, as<sec_conic>(ent)->local_sys[3]);
        return ENT_PLANE_FOUND;
    case SEC_ENT_SPLINE:
    case SEC_ENT_SPLINE2ND:
        return plan_spline(ent, tol, stable, nv, pv);
    case SEC_ENT_COMPCRV:
        return ents_in_plane(xar_count(&as<sec_compcrv>(ent)->comprefs), ent, 0, normal, point);
    case SEC_ENT_CRV_FR_EQN:
        return plan_crv_eqn(ent, tol, stable, nv, pv);
    case SEC_ENT_HUGE_SPLINE:
        dbg_err_crash("entity_in_plane_tol", "not implemented for huge_spline");
        return ENT_PLANE_FOUND;
    default:
        return plan_sampled(ent, tol, nv, pv);
    }
}

int entity_in_plane(const sec_entity* ent, double* normal, double* point) {
    return entity_in_plane_tol(ent, normal, point, get_model_eps(), cur_fix_is_on(523) ? 1 : 0);
}

int ents_in_plane(int32_t n, const void* ents, int mode, double* normal, double* point) {
    return ents_in_plane_tol(n, ents, mode, get_model_eps(), get_cur_part_size() * 1e-9, normal,
                             point);
}

int ents_in_plane_tol(int32_t n, const void* ents, int mode, double tol, double line_tol,
                      double* normal, double* point) {
    double own_normal[3], own_point[3];
    double* nv = normal != nullptr ? normal : own_normal;
    double* pv = point != nullptr ? point : own_point;
    for (int k = 0; k < 3; ++k)
        nv[k] = pv[k] = 0.0;
    if (ents == nullptr || n <= 0 || mode < 0 || mode > 2)
        return ENT_PLANE_NONE;
    if (ents_are_line_tol(n, ents, mode, line_tol, nullptr, 1))
        return ENT_PLANE_STRAIGHT;

    // Per entity: its answer and its normal (a line's: its direction).
    auto* answers = static_cast<int*>(xar_alloc(0, sizeof(int), n));
    auto* dirs = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), n));
    auto* ends = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), 2 * n));
    double sum[3] = {0, 0, 0}, start_sum[3] = {0, 0, 0};
    int32_t planar = 0, curves = n;
    int answer = ENT_PLANE_FOUND;
    for (int32_t j = 0; j < n && answer != ENT_PLANE_NONE; ++j) {
        const sec_entity* e = ent_set_member(ents, mode, j);
        double nj[3] = {0, 0, 0};
        const int r = e != nullptr ? entity_in_plane_tol(e, nj, nullptr, tol, 1) : 0;
        if (r == ENT_PLANE_NONE) {
            answer = ENT_PLANE_NONE;
            break;
        }
        double p0[3] = {0, 0, 0}, p1[3] = {0, 0, 0};
        eval_section_entity(e, 0.0, p0, nullptr, nullptr);
        eval_section_entity(e, 1.0, p1, nullptr, nullptr);
        xar_append(&ends, 1, p0);
        xar_append(&ends, 1, p1);
        if (r == ENT_PLANE_STRAIGHT) {
            eval_section_entity_limit(e, 0.5, 1, nullptr, nj, nullptr);
        } else if (r == ENT_PLANE_FOUND) {
            const double s = plan_dot(sum, nj) >= 0.0 ? 1.0 : -1.0;
            if (planar == 0)
                plan_copy(sum, nj);
            else
                for (int k = 0; k < 3; ++k)
                    sum[k] += s * nj[k];
            ++planar;
        } else {
            --curves;
        }
        for (int k = 0; k < 3; ++k)
            start_sum[k] += p0[k];
        xar_append(&answers, 1, &r);
        xar_append(&dirs, 1, nj);
    }

    const int32_t m = xar_count(&answers);
    if (answer != ENT_PLANE_NONE && curves == 0) {
        // Points only: one point when all lie within tol of the first.
        answer = ENT_PLANE_POINT;
        for (int32_t j = 1; j < m && answer == ENT_PLANE_POINT; ++j) {
            double v[3];
            plan_sub(ends[2 * j], ends[0], v);
            if (std::sqrt(plan_dot(v, v)) > tol)
                answer = ENT_PLANE_NONE;
        }
        if (answer == ENT_PLANE_POINT)
            plan_copy(pv, ends[0]);
    } else if (answer != ENT_PLANE_NONE) {
        if (planar > 0) {
            for (int k = 0; k < 3; ++k) {
                nv[k] = sum[k] / planar;
                pv[k] = start_sum[k] / m;
            }
            for (int32_t j = 0; j < 2 * m && answer != ENT_PLANE_NONE; ++j) {
                double v[3];
                plan_sub(ends[j], pv, v);
                if (std::fabs(plan_dot(v, nv)) > tol)
                    answer = ENT_PLANE_NONE;
            }
        } else {
            sec_sys43 plane;
            const double dev = best_plane_of_points(&ends, plane, tol, nullptr, 1);
            if (dev > tol) {
                answer = ENT_PLANE_NONE;
            } else {
                get_vectors(plane, nullptr, nullptr, nv, nullptr);
                plan_copy(pv, plane[3]);
            }
        }
        for (int32_t j = 0; j < m && answer != ENT_PLANE_NONE; ++j) {
            if (answers[j] == ENT_PLANE_FOUND && isvecpar(dirs[j], nv) == 0)
                answer = ENT_PLANE_NONE;
            if (answers[j] == ENT_PLANE_STRAIGHT && !isvecnor(dirs[j], nv))
                answer = ENT_PLANE_NONE;
        }
    }
    xar_free(&answers);
    xar_free(&dirs);
    xar_free(&ends);
    if (answer == ENT_PLANE_NONE)
        for (int k = 0; k < 3; ++k)
            nv[k] = pv[k] = 0.0;
    return answer;
}

int entity_in_placed_plane(const sec_entity* ent, const double trf[4][3], const double* normal,
                           const double* point, double tol) {
    if (ent == nullptr || normal == nullptr || point == nullptr)
        return 0;
    const placed_plane pl{trf, normal, point, tol};
    switch (code_of(ent)) {
    case SEC_ENT_POINT:
        return plan_within(pl, as<sec_point>(ent)->pnt);
    case SEC_ENT_LINE: {
        const auto* l = as<sec_line>(ent);
        double d[3];
        plan_sub(l->end2, l->end1, d);
        return plan_within(pl, l->end1) && plan_within(pl, l->end2) && plan_along(pl, d);
    }
    case SEC_ENT_ARC:
    case SEC_ENT_ARC_Z:
    case SEC_ENT_TRF_ARC:
    case SEC_ENT_ELLIPSE:
        return plan_placed_circular(ent, pl);
    case SEC_ENT_SPLINE:
    case SEC_ENT_SPLINE2ND:
        return plan_placed_spline(ent, pl);
    case SEC_ENT_COMPCRV: {
        const auto* c = as<sec_compcrv>(ent);
        for (int32_t i = 0; i < xar_count(&c->comprefs); ++i)
            if (!entity_in_placed_plane(c->comprefs[i].component_ptr, trf, normal, point, tol))
                return 0;
        return 1;
    }
    case SEC_ENT_CRV_FR_EQN:
        return plan_placed_crv_eqn(ent, pl);
    default:
        for (int i = 0; i < 5; ++i) {
            double p[3] = {0, 0, 0}, d[3] = {0, 0, 0};
            eval_section_entity(ent, 0.25 * i, p, d, nullptr);
            if (!plan_along(pl, d) || !plan_within(pl, p))
                return 0;
        }
        return 1;
    }
}

int entity_in_polygon(const sec_entity* ent, const sec_vec3* polygon, int32_t n) {
    if (ent == nullptr || polygon == nullptr || n < 3)
        return 0;
    double box[6];
    update_box(box, polygon[0], 1);
    for (int32_t i = 1; i < n; ++i)
        update_box(box, polygon[i], 0);
    const double tol = 1e-5 * std::max(box[3] - box[0], box[4] - box[1]);
    const int32_t k = get_ent_num_steps(ent);
    const double step = k <= 1 ? 1.0 : 1.0 / (k - 1);
    for (int32_t i = 0; i < k; ++i) {
        double p[3] = {0, 0, 0};
        eval_section_entity(ent, i * step, p, nullptr, nullptr);
        if (!point_within_outline(p, box, tol) || !pnt_in_poly(p, polygon, n))
            return 0;
    }
    return 1;
}
