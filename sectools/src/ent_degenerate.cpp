// Degenerate and tiny entities.
#include <sectools/ent_degenerate.h>

#include <qb/mem.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_outline.h>
#include <sectools/ent_smooth_segments.h>
#include <store/part_accuracy.h>

#include "ent_cast.h"

using sectools_detail::as;
using sectools_detail::code_of;

namespace {

// The centroid of n points and whether all lie within sqrt(eps2) of it.
int degen_collapses(const sec_vec3* pts, int32_t n, double eps2, double* point) {
    if (n <= 0)
        return 0;
    double c[3] = {0, 0, 0};
    for (int32_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            c[k] += pts[i][k];
    for (int k = 0; k < 3; ++k)
        c[k] /= n;
    for (int32_t i = 0; i < n; ++i)
        if (dist_sqr(pts[i], c) > eps2)
            return 0;
    if (point)
        copy_vector(c, point);
    return 1;
}

} // namespace

extern "C" {

int point_set_collapses(const sec_vec3* points, const double* weights, double eps2, double* point) {
    const int32_t n = xar_count(&points);
    if (n == 0)
        return 0;
    if (weights == nullptr)
        return degen_collapses(points, n, eps2, point);
    if (xar_count(&weights) < n)
        return 0;
    sec_vec3* copy = static_cast<sec_vec3*>(xar_alloc(n, sizeof(sec_vec3), 1));
    for (int32_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            copy[i][k] = points[i][k] / weights[i];
    const int answer = degen_collapses(copy, n, eps2, point);
    xar_free(&copy);
    return answer;
}

int degenerate_entity(const sec_entity* ent, double* point) {
    if (ent == nullptr)
        return 0;
    const double eps = get_model_eps();
    const double eps2 = eps * eps;
    switch (code_of(ent)) {
    case SEC_ENT_POINT:
        if (point)
            copy_vector(as<sec_point>(ent)->pnt, point);
        return 1;
    case SEC_ENT_LINE: {
        const sec_line* l = as<sec_line>(ent);
        if (!(dist_sqr(l->end1, l->end2) < eps2))
            return 0;
        if (point)
            lincom(0.5, l->end1, 0.5, l->end2, point);
        return 1;
    }
    case SEC_ENT_ARC:
    case SEC_ENT_ARC_Z:
    case SEC_ENT_TRF_ARC: {
        double r, t0, t1;
        const double* centre;
        if (code_of(ent) == SEC_ENT_TRF_ARC) {
            const sec_trf_arc* a = as<sec_trf_arc>(ent);
            r = a->radius, t0 = a->t0, t1 = a->t1, centre = a->center;
        } else if (code_of(ent) == SEC_ENT_ARC_Z) {
            const sec_arc_z* a = as<sec_arc_z>(ent);
            r = a->radius, t0 = a->t0, t1 = a->t1, centre = a->center;
        } else {
            const sec_arc* a = as<sec_arc>(ent);
            r = a->radius, t0 = a->t0, t1 = a->t1, centre = a->center;
        }
        if (r < eps) {
            if (point)
                copy_vector(centre, point);
            return 1;
        }
        if ((t1 - t0) * r < eps) {
            if (point)
                eval_section_entity(ent, 0.5, point, nullptr, nullptr);
            return 1;
        }
        return 0;
    }
    case SEC_ENT_SPLINE:
        return point_set_collapses(as<sec_spline>(ent)->i_pnts, nullptr, eps2, point);
    case SEC_ENT_SPLINE2ND:
        return point_set_collapses(as<sec_spline2nd>(ent)->i_pnts, nullptr, eps2, point);
    case SEC_ENT_B_SPLINE: {
        const sec_b_spline* b = as<sec_b_spline>(ent);
        return point_set_collapses(b->c_pnts, b->weights, eps2, point);
    }
    case SEC_ENT_CRV_FR_EQN: {
        double* params = get_entity_param_array(ent);
        const int32_t n = xar_count(&params);
        sec_vec3* pts = static_cast<sec_vec3*>(xar_alloc(n, sizeof(sec_vec3), 1));
        for (int32_t i = 0; i < n; ++i)
            eval_section_entity(ent, params[i], pts[i], nullptr, nullptr);
        const int answer = point_set_collapses(pts, nullptr, eps2, point);
        xar_free(&pts);
        xar_free(&params);
        return answer;
    }
    case SEC_ENT_HUGE_B_SPLINE:
        dbg_err_crash("degenerate_entity", "not implemented for huge_b_spline");
        return 0;
    case SEC_ENT_HUGE_SPLINE:
        dbg_err_crash("degenerate_entity", "not implemented for huge_spline");
        return 0;
    default:
        return 0;
    }
}

int entity_outline_below(const sec_entity* ent, double size) {
    if (ent == nullptr)
        return 0;
    double box[6] = {0, 0, 0, 0, 0, 0};
    entity_outline(ent, box);
    return dist_sqr(box, box + 3) < size * size ? 1 : 0;
}

int has_extent(const sec_entity* ent) {
    if (ent == nullptr)
        return 0;
    const int32_t code = code_of(ent);
    return code == SEC_ENT_POINT || code == SEC_ENT_COORD_SYS || code == SEC_ENT_FILLED_POINT ? 0
                                                                                              : 1;
}

} // extern "C"
