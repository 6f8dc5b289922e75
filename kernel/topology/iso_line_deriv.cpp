// The derivative across an iso-parameter line (topology/iso_line_deriv.h).
#include <topology/iso_line_deriv.h>

#include <cmath>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/fcn_spline_approx.h>
#include <sectools/sec_entity.h>
#include <spline/splsrf_arrays.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>

namespace {

constexpr double ild_pi = 3.14159265358979323846;
constexpr double ild_tiny = 1e-9;
constexpr int32_t ild_fix_entity_scale = 904;
constexpr int32_t ild_approx_start_count = 5;

// An arc in the axes of the local system: the given radius, its centre `lift` along Z, angles
// from the free direction's envlp range plus `offset`.
int ild_arc(const geom_record* srf, int k, double radius, double lift, double offset,
            sec_entity** out) {
    sec_entity* e = nullptr;
    const int status = alloc_entity(SEC_ENT_TRF_ARC, &e);
    if (status != K_OK)
        return status;
    auto* arc = reinterpret_cast<sec_trf_arc*>(e);
    const double(*sys)[3] = srf->srf_prim_ptr->plane.local_sys; // every placed kind begins so
    for (int i = 0; i < 3; ++i) {
        arc->x_vec[i] = sys[i][0];
        arc->y_vec[i] = sys[i][1];
        arc->z_vec[i] = sys[i][2];
        arc->center[i] = lift * sys[i][2];
    }
    const int free = 1 - k;
    arc->radius = radius;
    arc->t0 = srf->envlp[0][free] + offset;
    arc->t1 = srf->envlp[1][free] + offset;
    *out = e;
    return K_OK;
}

// A line entity from the surface's derivative in direction k at the ends of the free range
// along x_k = a: exact where that derivative is linear in the free coordinate.
int ild_line(const geom_record* srf, int k, double a, sec_entity** out) {
    const int free = 1 - k;
    double ends[2][3];
    for (int j = 0; j < 2; ++j) {
        double uv[2], d1[6];
        uv[k] = a;
        uv[free] = srf->envlp[j][free];
        const int status = eval_srf(srf, uv, nullptr, d1, nullptr, nullptr);
        if (status != K_OK)
            return status;
        for (int i = 0; i < 3; ++i)
            ends[j][i] = d1[3 * k + i];
    }
    sec_entity* e = nullptr;
    const int status = alloc_entity(SEC_ENT_LINE, &e);
    if (status != K_OK)
        return status;
    auto* line = reinterpret_cast<sec_line*>(e);
    for (int i = 0; i < 3; ++i) {
        line->end1[i] = ends[0][i];
        line->end2[i] = ends[1][i];
    }
    *out = e;
    return K_OK;
}

struct ild_approx_data {
    const geom_record* srf;
    int k;
    double a;
    double lo, hi; // the free direction's range; the spline runs over [0, 1]
};

int ild_approx_eval(double t, void* data, double* pnt, double* der1, double*) {
    const auto* d = static_cast<const ild_approx_data*>(data);
    const int free = 1 - d->k;
    double uv[2];
    uv[d->k] = d->a;
    uv[free] = d->lo + t * (d->hi - d->lo);
    double d1[6], d2[9];
    const int status = eval_srf(d->srf, uv, nullptr, d1, der1 != nullptr ? d2 : nullptr, nullptr);
    if (status != K_OK)
        return status;
    for (int i = 0; i < 3; ++i)
        pnt[i] = d1[3 * d->k + i];
    if (der1 != nullptr)
        for (int i = 0; i < 3; ++i)
            der1[i] = d2[3 + i] * (d->hi - d->lo); // the mixed derivative along the line
    return K_OK;
}

} // namespace

extern "C" {

int iso_line_deriv_entity(const geom_record* srf, int k, double a, sec_entity** out) {
    if (srf == nullptr || srf->srf_prim_ptr == nullptr || out == nullptr || (k != 0 && k != 1) ||
        !std::isfinite(a))
        return K_INVALID_INPUT;
    const srf_prim* p = srf->srf_prim_ptr;
    switch (srf->geom_type) {
    case CONE:
        return ild_arc(srf, k, std::tan(p->cone.half_angle), 1.0, 0.0, out);
    case OFFSET_CONE:
        return ild_arc(srf, k, std::tan(p->offset_cone.half_angle), 1.0, 0.0, out);
    case TORUS: {
        const double s = std::sin(a);
        return ild_arc(srf, k, std::fabs(s) * p->torus.radius2, std::cos(a) * p->torus.radius2,
                       s > 0 ? ild_pi : 0.0, out);
    }
    case SRF_REV: {
        double d[3];
        if (p->srf_rev.curve == nullptr)
            return K_INVALID_INPUT;
        const int status = eval_section_entity_limit(p->srf_rev.curve, a, -1, nullptr, d, nullptr);
        if (status != K_OK)
            return status;
        return ild_arc(srf, k, std::hypot(d[0], d[1]), d[2], std::atan2(d[1], d[0]), out);
    }
    case SPLSRF: {
        // The stored tangents across the first (or, from the middle of the range on, the last)
        // knot line, with the twists as their derivatives along it.
        const prim_splsrf& g = p->splsrf;
        const int32_t knots = xar_count(k == 0 ? &g.u_params : &g.v_params);
        if (knots < 1)
            return K_INVALID_INPUT;
        const bool upper = a >= 0.5 * (srf->envlp[0][k] + srf->envlp[1][k]);
        const int32_t index = upper ? knots - 1 : 0;
        sec_entity* e = nullptr;
        int status = alloc_entity(SEC_ENT_SPLINE, &e);
        if (status != K_OK)
            return status;
        status = k == 0 ? splsrf_get_array_by_name(&g, SPLSRF_LINE_IN_V, index, "u_tangts", e)
                        : splsrf_get_array_by_name(&g, SPLSRF_LINE_IN_U, index, "v_tangts", e);
        if (status != K_OK) {
            release_sec_entity(e);
            return status;
        }
        *out = e;
        return K_OK;
    }
    case RULED_SRF: {
        // S = G1(u) + v (G2(u) - G1(u)) in the local axes: across u = a the derivative is linear
        // in v; across v = a it is G2 - G1 along u, linear where both curves are lines, else
        // approximated like any other surface's.
        const prim_ruled_srf& r = p->ruled_srf;
        if (r.curve_1 == nullptr || r.curve_2 == nullptr)
            return K_INVALID_INPUT;
        if (k == 0 || ((r.curve_1->type & SEC_TYPE_CODE_MASK) == SEC_ENT_LINE &&
                       (r.curve_2->type & SEC_TYPE_CODE_MASK) == SEC_ENT_LINE))
            return ild_line(srf, k, a, out);
        [[fallthrough]];
    }
    default: {
        sec_entity* e = nullptr;
        int status = alloc_entity(SEC_ENT_SPLINE, &e);
        if (status != K_OK)
            return status;
        const int free = 1 - k;
        ild_approx_data data{srf, k, a, srf->envlp[0][free], srf->envlp[1][free]};
        double params[ild_approx_start_count];
        for (int i = 0; i < ild_approx_start_count; ++i)
            params[i] = static_cast<double>(i) / (ild_approx_start_count - 1);
        const double range = srf->envlp[1][k] - srf->envlp[0][k];
        status = approx_fcn_with_spline_std_place(e, SEC_TAN_START | SEC_TAN_END,
                                                  ild_approx_start_count, params, &ild_approx_eval,
                                                  &data, get_new_part_eps() * range / 4, -1);
        if (status != K_OK) {
            release_sec_entity(e);
            return status;
        }
        *out = e;
        return K_OK;
    }
    }
}

int sing_line_newton_fcn(const double* x, void* data, int mode, int iteration, double* f,
                         double* df) {
    auto* d = static_cast<sing_line_newton_data*>(data);
    if (d == nullptr || x == nullptr || f == nullptr)
        return K_INVALID_INPUT;
    if (mode == 0) {
        if (std::fabs(*f) < d->step_tol)
            return 1;
        if (iteration == 0)
            *f /= 3;
        else if (iteration == 1)
            *f /= 2;
        return 0;
    }
    const int b = d->b;
    double uv[2];
    uv[b] = d->fixed;
    uv[1 - b] = *x;
    double d1[6], d2[9], unit[3];
    const int status = eval_srf(d->srf, uv, nullptr, d1, d2, unit);
    if (status != K_OK)
        return status;
    const double* p = d1 + 3 * b;
    const double* suv = d2 + 3;
    double n[3];
    cross(p, suv, n);
    double len = std::sqrt(dot(n, n));
    if (len < ild_tiny) {
        n[0] = unit[0];
        n[1] = unit[1];
        n[2] = unit[2];
        len = std::sqrt(dot(n, n));
        if (len < ild_tiny)
            return K_DEGENERATE;
    }
    for (double& c : n)
        c /= len;
    *f = vol(n, d->w, p);
    if (df != nullptr) {
        double g = vol(n, d->w, suv);
        if (!d->no_entity && d->deriv != nullptr && d->high > d->low) {
            const double w = d->high - d->low;
            double e1[3];
            if (eval_section_entity(d->deriv, (*x - d->low) / w, nullptr, e1, nullptr) == K_OK) {
                const double scale = cur_fix_is_on(ild_fix_entity_scale) ? 1.0 / (w * w) : w * w;
                for (double& c : e1)
                    c *= scale;
                double c[3];
                cross(e1, p, c);
                const double along = dot(c, n);
                for (int i = 0; i < 3; ++i)
                    c[i] -= along * n[i];
                g += vol(c, d->w, p);
            }
        }
        *df = g;
    }
    return std::fabs(*f) < ild_tiny ? 1 : 0;
}

} // extern "C"
