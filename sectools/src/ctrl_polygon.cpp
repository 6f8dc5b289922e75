// Control polygon checks and repairs of B-spline entities.
#include <sectools/ctrl_polygon.h>

#include <cmath>

#include <kernel/status.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/polygon_crossing.h>

namespace {

constexpr double kKinkParallelCos = 0.939692621; // cosine of 20 degrees

double cpg_len(const double* a, const double* b) {
    return std::sqrt(dist_sqr(a, b));
}

} // namespace

int kink_fit_point(double* out, int i, const sec_vec3* pnts, int side, double tol2,
                   double* ratio_out) {
    const int n = xar_count(&pnts);
    if (!pnts || i < 1 || i + 1 >= n)
        return K_NONE_FOUND;
    const double* pm = pnts[i - 1];
    const double* pc = pnts[i];
    const double* pp = pnts[i + 1];
    double dir[3], foot[3];
    for (int k = 0; k < 3; ++k)
        dir[k] = pp[k] - pm[k];
    const int st = proj_point_line(pc, pm, dir, foot);
    if (st != 0)
        return st;
    const double a = cpg_len(pm, foot), e = cpg_len(pp, foot);
    double l1[3], l2[3];
    for (int k = 0; k < 3; ++k) {
        l1[k] = pm[k] - pc[k];
        l2[k] = pp[k] - pc[k];
    }
    if (!is_vec_eps_par(l1, l2, kKinkParallelCos) && dist_sqr(pc, foot) > tol2)
        return K_NONE_FOUND;
    if (a < 1e-9 || e < 1e-9)
        return K_NONE_FOUND;
    if (ratio_out)
        *ratio_out = a / (a + e);
    if (!out)
        return 0;
    if (side > 0) {
        if (i < 2)
            return K_NONE_FOUND;
        for (int k = 0; k < 3; ++k)
            out[k] = -(e / a) * pnts[i - 2][k] + (e / a + 1.0) * pnts[i - 1][k];
    } else if (side < 0) {
        if (i + 2 >= n)
            return K_NONE_FOUND;
        for (int k = 0; k < 3; ++k)
            out[k] = -(a / e) * pnts[i + 2][k] + (a / e + 1.0) * pnts[i + 1][k];
    } else {
        if (i < 2 || i + 2 >= n)
            return K_NONE_FOUND;
        for (int k = 0; k < 3; ++k)
            out[k] = -(e / (2.0 * a)) * pnts[i - 2][k] +
                     ((a + e) * (a + e) / (2.0 * a * e)) * pnts[i][k] -
                     (a / (2.0 * e)) * pnts[i + 2][k];
    }
    return 0;
}

int smooth_multiple_knot_kinks(sec_entity* entity, double tol) {
    if (!entity || (entity->type & SEC_TYPE_CODE_MASK) != SEC_ENT_B_SPLINE)
        return 4;
    auto* s = reinterpret_cast<sec_b_spline*>(entity);
    const int p = s->degree, nk = xar_count(&s->params);
    const double tol2 = tol * tol;
    int changes = 0;
    int b = p + 1;
    while (b < nk - p - 1) {
        int len = 0;
        while (b + len < nk - p - 1 && s->params[b + len] <= s->params[b] + 1e-9)
            ++len;
        if (len < 1)
            len = 1;
        const int next = b + len;
        if (len < 3 || len > p + 1 || b + 1 >= xar_count(&s->c_pnts)) {
            b = next;
            continue;
        }
        double remembered[3] = {0, 0, 0};
        const bool jump = len == p + 1;
        if (jump) {
            if (dist_sqr(s->c_pnts[b - 1], s->c_pnts[b]) > tol2) {
                b = next;
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                s->c_pnts[b][k] = 0.5 * (s->c_pnts[b - 1][k] + s->c_pnts[b][k]);
                remembered[k] = s->c_pnts[b][k];
            }
            xar_remove(&s->c_pnts, b - 1, 1);
        }
        double fit[3], ratio = 0.0;
        if (b + 1 < xar_count(&s->c_pnts) &&
            kink_fit_point(fit, b - 1, s->c_pnts, +1, tol2, &ratio) == 0) {
            const double e = ratio;
            double q[3];
            for (int k = 0; k < 3; ++k)
                q[k] = e * s->c_pnts[b + 1][k] + (1.0 - e) * fit[k];
            if (dist_sqr(q, s->c_pnts[b]) < tol2) {
                double q2[3];
                for (int k = 0; k < 3; ++k) {
                    s->c_pnts[b][k] = q[k];
                    q2[k] = e * s->c_pnts[b][k] + (1.0 - e) * s->c_pnts[b - 2][k];
                    remembered[k] = q2[k];
                }
                if (dist_sqr(q2, s->c_pnts[b - 1]) < tol2) {
                    for (int k = 0; k < 3; ++k)
                        s->c_pnts[b - 1][k] = q2[k];
                    ++changes;
                }
            }
        }
        if (jump)
            xar_insert(&s->c_pnts, b - 1, 1, remembered);
        b = next;
    }
    return changes > 0 ? 0 : 4;
}

int straighten_control_polygon(sec_entity* entity) {
    if (!entity || (entity->type & SEC_TYPE_CODE_MASK) != SEC_ENT_B_SPLINE)
        return 0;
    auto* s = reinterpret_cast<sec_b_spline*>(entity);
    const int n = xar_count(&s->c_pnts);
    if (n < 3)
        return 0;
    double first[3], dir[3];
    for (int k = 0; k < 3; ++k) {
        first[k] = s->c_pnts[0][k];
        dir[k] = s->c_pnts[n - 1][k] - first[k];
    }
    for (int i = 1; i < n - 1; ++i) {
        double foot[3];
        const int st = proj_point_line(s->c_pnts[i], first, dir, foot);
        if (st != 0)
            return st;
        for (int k = 0; k < 3; ++k)
            s->c_pnts[i][k] = foot[k];
    }
    return 0;
}

int control_polygon_self_intersects(const sec_entity* entity) {
    if (!entity || (entity->type & SEC_TYPE_CODE_MASK) != SEC_ENT_B_SPLINE)
        return 0;
    const auto* s = reinterpret_cast<const sec_b_spline*>(entity);
    if (s->tan_cond == SEC_TAN_PERIODIC)
        return 0;
    return polygon_self_crossing(s->c_pnts, nullptr, nullptr);
}
