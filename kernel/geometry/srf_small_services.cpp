// Small services over surface records.
#include <geometry/srf_small_services.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/circ_ent.h>
#include <sectools/ent_direction.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>
#include <store/dbkey.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <store/split_merge_services.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr double SSV_EPS = 1e-9;
// Compatibility fix: a cylindrical spline surface of negative radius is measured by its size.
constexpr int32_t FIX_CYLSPL_NEGATIVE_RADIUS = 4216;
// spl_value_newton_fn: the spline decreases at x.
constexpr int SSV_NEWTON_DECREASING = 10;

int32_t ssv_count(const void* holder_value) {
    return holder_value ? xar_count(&holder_value) : 0;
}
} // namespace

double pnt_plane_dist(const double pnt[3], const geom_record* plane) {
    if (!pnt || !plane || plane->geom_type != PLANE || !plane->srf_prim_ptr)
        return 0.0;
    double z[3], o[3], d[3];
    get_vectors(plane->srf_prim_ptr->plane.local_sys, nullptr, nullptr, z, o);
    vsub3(pnt, o, d);
    return plane->orient * dot(d, z);
}

int eval_srf_trf(const geom_record* srf, const double trf[4][3], const double uv[2], double* pnt,
                 double* der1, double* der2, double* normal) {
    if (!srf || !uv)
        return K_INVALID_INPUT;
    const int st = eval_srf(srf, uv, pnt, der1, der2, normal);
    if (!trf)
        return st;
    double tmp[3];
    if (pnt) {
        trfxpnt(trf, pnt, tmp);
        copy_vector(tmp, pnt);
    }
    for (int k = 0; der1 && k < 2; ++k) {
        trfxpntcs(trf, der1 + 3 * k, tmp);
        copy_vector(tmp, der1 + 3 * k);
    }
    for (int k = 0; der2 && k < 3; ++k) {
        trfxpntcs(trf, der2 + 3 * k, tmp);
        copy_vector(tmp, der2 + 3 * k);
    }
    if (normal) {
        trfxpntcs(trf, normal, tmp);
        if (normalize_vector(tmp, normal) != 0)
            copy_vector(tmp, normal);
    }
    return st;
}

double uv_metric_det(const double speeds[2], const double d1[2], const double d2[2]) {
    if (!speeds || !d1 || !d2)
        return 0.0;
    const double a[3] = {speeds[0] * d1[0], speeds[1] * d1[1], 0.0};
    const double b[3] = {speeds[0] * d2[0], speeds[1] * d2[1], 0.0};
    return calc_deriv_step(a, b);
}

int srfs_differ_at_uv(const geom_record* a, const geom_record* b, const double uv[2], double tol,
                      int32_t use_dist) {
    if (!a || !b || !uv)
        return 1;
    double p[3], q[3];
    if (eval_srf(a, uv, p, nullptr, nullptr, nullptr) != 0 ||
        eval_srf(b, uv, q, nullptr, nullptr, nullptr) != 0)
        return 1;
    if (use_dist)
        return dist_sqr(p, q) > tol ? 1 : 0;
    return p[0] != q[0] || p[1] != q[1] || p[2] != q[2] ? 1 : 0;
}

int fillet_srf_const_radius(const prim_fillet_srf* data, double* radius) {
    if (!data || !data->pnt_spline || !data->ctr_spline ||
        (data->pnt_spline->type & SEC_TYPE_CODE_MASK) != SEC_ENT_SPLINE ||
        (data->ctr_spline->type & SEC_TYPE_CODE_MASK) != SEC_ENT_SPLINE)
        return 1;
    const auto* p = reinterpret_cast<const sec_spline*>(data->pnt_spline);
    const auto* c = reinterpret_cast<const sec_spline*>(data->ctr_spline);
    const int32_t n = std::min(ssv_count(p->i_pnts), ssv_count(c->i_pnts));
    if (n < 1)
        return 1;
    const double a = dist(p->i_pnts[0], c->i_pnts[0]);
    const double tol = std::min(get_new_part_eps(), 0.1 * a);
    double sum = a;
    for (int32_t i = 1; i < n; ++i) {
        const double d2 = dist_sqr(p->i_pnts[i], c->i_pnts[i]);
        if (d2 < a * (a - 2.0 * tol) || d2 > a * (a + 2.0 * tol))
            return 1;
        sum += std::sqrt(d2);
    }
    if (radius)
        *radius = sum / n;
    return 0;
}

int cone_is_thin(const geom_record* srf, double x) {
    if (!srf || srf->geom_type != CONE || !srf->srf_prim_ptr)
        return 0;
    const double t = std::tan(srf->srf_prim_ptr->cone.half_angle);
    return x / 2.0 > std::fabs(t * srf->envlp[0][1]) && x / 2.0 > std::fabs(t * srf->envlp[1][1])
               ? 1
               : 0;
}

int cyl_splsrf_is_thin(const prim_cyl_splsrf* data, double x) {
    if (!data)
        return 0;
    const prim_splsrf& s = data->splsrf;
    const int32_t nu = ssv_count(s.u_params), nv = ssv_count(s.v_params), n = nu * nv;
    if (n < 1 || ssv_count(s.i_points) < n || ssv_count(s.u_tangts) < n ||
        ssv_count(s.v_tangts) < n)
        return 0;
    const double du = std::max(s.u_params[nu - 1] - s.u_params[0], SSV_EPS);
    const double dv = std::max(s.v_params[nv - 1] - s.v_params[0], SSV_EPS);
    const bool by_size = cur_fix_is_on(FIX_CYLSPL_NEGATIVE_RADIUS);
    for (int32_t i = 0; i < n; ++i) {
        const double r = by_size ? std::fabs(s.i_points[i][0]) : s.i_points[i][0];
        if (r > x || std::fabs(s.u_tangts[i][0]) > x * nu / du ||
            std::fabs(s.v_tangts[i][0]) > x * nv / dv)
            return 0;
    }
    return 1;
}

int srf_is_thin(sld_part* part, const geom_record* srf, double x) {
    if (!srf || !srf->srf_prim_ptr)
        return 0;
    sld_part* before = get_cur_part();
    if (part && part != before)
        set_cur_part(part);
    int thin = 0;
    switch (srf->geom_type) {
    case CYLINDER:
        thin = x / 2.0 > srf->srf_prim_ptr->cylinder.radius ? 1 : 0;
        break;
    case CONE:
        thin = cone_is_thin(srf, x);
        break;
    case CYL_SPLSRF:
        thin = cyl_splsrf_is_thin(&srf->srf_prim_ptr->cyl_splsrf, x);
        break;
    default:
        break;
    }
    if (part && part != before)
        set_cur_part(before);
    return thin;
}

void srf_line_flags(const geom_record* srf, int32_t out[2]) {
    if (!out)
        return;
    out[0] = out[1] = 0;
    if (!srf)
        return;
    switch (srf->geom_type) {
    case PLANE:
        out[0] = out[1] = 1;
        break;
    case RULED_SRF: {
        out[0] = 1;
        const prim_ruled_srf* r = srf->srf_prim_ptr ? &srf->srf_prim_ptr->ruled_srf : nullptr;
        out[1] = r && r->curve_1 && r->curve_2 && is_linear_entity(r->curve_1) &&
                 is_linear_entity(r->curve_2);
        break;
    }
    case CYLINDER:
    case CONE:
    case TAB_CYL:
    case OFFSET_CONE:
        out[0] = 1;
        break;
    default:
        break;
    }
}

int merged_srf_leader(sld_part* part, int32_t id, int32_t* leader) {
    if (leader)
        *leader = -1;
    if (!part)
        return K_NOT_FOUND;
    const int32_t first = merged_group_leader(part, id);
    if (first < 0)
        return K_NOT_FOUND;
    const auto* g = static_cast<const geom_record*>(dbkey_get_geom(part, first));
    if (!g || g->boundary_type == BOUNDARY_INVISIBLE)
        return K_NOT_FOUND;
    if (leader)
        *leader = first;
    return K_OK;
}

int spl_value_newton_fn(double x, void* ctx, void* unused, double* value, double* der,
                        double* tol) {
    (void)unused;
    const auto* c = static_cast<const spl_value_newton_ctx*>(ctx);
    if (!c || !c->spline || !value || !der || !tol || c->comp < 0 || c->comp > 2)
        return K_INVALID_INPUT;
    double p[3], d1[3];
    if (eval_section_entity(c->spline, x, p, d1, nullptr) != 0)
        return K_INVALID_INPUT;
    if (d1[c->comp] < 0.0)
        return SSV_NEWTON_DECREASING;
    *tol = SSV_EPS;
    if (std::fabs(c->scale) < SSV_EPS) {
        *value = *der = 0.0;
    } else {
        *value = p[c->comp] - c->target;
        *der = d1[c->comp];
    }
    return std::fabs(*value) <= c->scale * SSV_EPS ? 1 : 0;
}

int srev_as_torus(const sec_entity* arc, const prim_srf_rev* srev, prim_torus* torus,
                  const double envlp[2][2], double torus_envlp[2][2], double uv_map[6]) {
    if (!arc || !srev || !torus || !uv_map)
        return 0;
    const int32_t code = arc->type & SEC_TYPE_CODE_MASK;
    if (code != SEC_ENT_ARC_Z && code != SEC_ENT_TRF_ARC)
        return 0;
    double m[3], r = 0.0, n[3];
    if (!get_arc_circle_data(arc, m, &r, n) || !(std::fabs(r) > SSV_EPS))
        return 0;
    // The arc's plane must hold the axis: its normal across the axis, the origin in it.
    const double z[3] = {0.0, 0.0, 1.0};
    if (!isvecnor(n, z) || std::fabs(dot(m, n)) > SSV_EPS * std::max(1.0, vector_length(m))) {
        iqel_printf("srev_as_torus(): z_axis not parallel to rotated arc.\n");
        return 0;
    }
    // The plane's direction away from the axis, toward the arc's centre when that is off it.
    double h[3] = {m[0], m[1], 0.0};
    double r1 = std::hypot(m[0], m[1]);
    if (r1 > SSV_EPS) {
        h[0] /= r1;
        h[1] /= r1;
    } else {
        r1 = 0.0;
        cross(z, n, h);
        if (normalize_vector(h, h) != 0)
            return 0;
    }
    // The tube angle of the arc's points runs linearly with the arc's parameter: its value and
    // rate at the start.
    double p[3], d[3];
    if (eval_section_entity(arc, 0.0, p, d, nullptr) != K_OK)
        return 0;
    const double v0 = std::atan2(p[2] - m[2], dot(p, h) - r1);
    const double rate = (-std::sin(v0) * dot(d, h) + std::cos(v0) * d[2]) / std::fabs(r);
    if (!(std::fabs(rate) > SSV_EPS))
        return 0;
    const double a = std::atan2(h[1], h[0]);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            torus->local_sys[i][j] = srev->local_sys[i][j];
    for (int i = 0; i < 3; ++i)
        torus->local_sys[3][i] += m[2] * srev->local_sys[i][2];
    torus->radius1 = r1;
    torus->radius2 = std::fabs(r);
    uv_map[0] = 1.0, uv_map[1] = 0.0, uv_map[2] = a;
    uv_map[3] = 0.0, uv_map[4] = rate, uv_map[5] = v0;
    if (envlp && torus_envlp) {
        torus_envlp[0][0] = envlp[0][0] + a;
        torus_envlp[1][0] = envlp[1][0] + a;
        const double va = v0 + rate * envlp[0][1], vb = v0 + rate * envlp[1][1];
        torus_envlp[0][1] = std::min(va, vb);
        torus_envlp[1][1] = std::max(va, vb);
    }
    return 1;
}
