// B-spline surface nets read row by row.
#include <spline/bsplsrf_iso.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/har.h>
#include <qb/xar.h>
#include <sectools/sec_entity.h>

#include <cmath>
#include <cstring>

namespace {
constexpr double BSI_HUGE = 999999999.9999999;

int32_t bsi_count(const void* holder_value) {
    return holder_value ? xar_count(&holder_value) : 0;
}

const double* bsi_point(const prim_b_splsrf* d, int32_t huge, int32_t at) {
    if (huge)
        return static_cast<const double*>(har_access(d->c_pnts, at));
    return d->c_pnts[at];
}

double bsi_weight(const prim_b_splsrf* d, int32_t huge, int32_t at) {
    if (huge)
        return *static_cast<const double*>(har_access(d->weights, at));
    return d->weights[at];
}

int32_t bsi_total(const void* arr, int32_t huge) {
    if (!arr)
        return 0;
    return huge ? har_total(arr) : bsi_count(arr);
}

// The roots of w(t) = a (1 - t)^2 + 2 b t (1 - t) + c t^2 nearest [0, 1] on each side: lo the
// largest below 0 (or stays), hi the smallest above 1 (or stays).
void bsi_weight_roots(double a, double b, double c, double* lo, double* hi) {
    // w(t) = A t^2 + B t + C.
    const double A = a - 2 * b + c, B = 2 * (b - a), C = a;
    double r[2];
    int n = 0;
    if (std::fabs(A) < 1e-300) {
        if (B != 0.0)
            r[n++] = -C / B;
    } else {
        const double disc = B * B - 4 * A * C;
        if (disc >= 0.0) {
            const double s = std::sqrt(disc);
            const double q = -0.5 * (B + (B >= 0 ? s : -s));
            r[n++] = q / A;
            if (q != 0.0)
                r[n++] = C / q;
        }
    }
    for (int k = 0; k < n; ++k) {
        if (r[k] < 0.0 && r[k] > *lo)
            *lo = r[k];
        if (r[k] > 1.0 && r[k] < *hi)
            *hi = r[k];
    }
}
} // namespace

int32_t b_splsrf_net_count(const prim_b_splsrf* data, int32_t dir) {
    if (!data || (dir != 0 && dir != 1))
        return 0;
    const int32_t nk = bsi_count(dir == 0 ? data->u_params : data->v_params);
    const int32_t n =
        data->tan_cond[dir] == SRF_TAN_COND_PERIODIC ? nk - 1 : nk - data->degree[dir] - 1;
    return n > 0 ? n : 0;
}

int b_splsrf_iso_curve(const prim_b_splsrf* data, int32_t type, int32_t i, int32_t dir,
                       sec_entity* ent) {
    if (!data || !ent || (ent->type & SEC_TYPE_CODE_MASK) != SEC_ENT_B_SPLINE ||
        (dir != 0 && dir != 1))
        return K_INVALID_INPUT;
    const int32_t huge = type == HUGE_B_SPLSRF;
    const int32_t nu = b_splsrf_net_count(data, 0), nv = b_splsrf_net_count(data, 1);
    const int32_t along = dir == 0 ? 1 : 0; // the direction the curve runs in
    if (i < 0 || i >= (dir == 0 ? nu : nv) || bsi_total(data->c_pnts, huge) < nu * nv ||
        (data->weights && bsi_total(data->weights, huge) < nu * nv))
        return K_INVALID_INPUT;
    const int32_t n = along == 1 ? nv : nu;
    const double* knots = along == 1 ? data->v_params : data->u_params;
    const int32_t nk = bsi_count(knots);
    auto* b = reinterpret_cast<sec_b_spline*>(ent);
    b->degree = data->degree[along];
    b->tan_cond = data->tan_cond[along];
    xar_free(&b->params);
    xar_free(&b->c_pnts);
    xar_free(&b->weights);
    b->params = static_cast<double*>(xar_alloc(nk, sizeof(double), 8));
    std::memcpy(b->params, knots, sizeof(double) * nk);
    b->c_pnts = static_cast<sec_vec3*>(xar_alloc(n, sizeof(sec_vec3), 8));
    if (data->weights)
        b->weights = static_cast<double*>(xar_alloc(n, sizeof(double), 8));
    for (int32_t k = 0; k < n; ++k) {
        const int32_t at = dir == 0 ? i * nv + k : k * nv + i;
        std::memcpy(b->c_pnts[k], bsi_point(data, huge, at), sizeof(sec_vec3));
        if (data->weights)
            b->weights[k] = bsi_weight(data, huge, at);
    }
    return K_OK;
}

int b_splsrf_quad_limits(const prim_b_splsrf* data, int32_t dir, double limits[2], int32_t huge) {
    if (!data || !limits || (dir != 0 && dir != 1))
        return K_INVALID_INPUT;
    limits[0] = -BSI_HUGE;
    limits[1] = BSI_HUGE;
    const double* knots = dir == 0 ? data->u_params : data->v_params;
    if (!data->weights || data->degree[dir] != 2 || bsi_count(knots) != 6)
        return K_OK;
    const int32_t nu = b_splsrf_net_count(data, 0), nv = b_splsrf_net_count(data, 1);
    if ((dir == 0 ? nu : nv) != 3 || bsi_total(data->weights, huge) < nu * nv)
        return K_OK;
    double lo = -BSI_HUGE, hi = BSI_HUGE;
    const int32_t rows = dir == 0 ? nv : nu;
    for (int32_t r = 0; r < rows; ++r) {
        double w[3];
        for (int32_t k = 0; k < 3; ++k)
            w[k] = bsi_weight(data, huge, dir == 0 ? k * nv + r : r * nv + k);
        bsi_weight_roots(w[0], w[1], w[2], &lo, &hi);
    }
    const double k0 = knots[0], span = knots[5] - knots[0];
    if (lo > -BSI_HUGE)
        limits[0] = k0 + lo * span;
    if (hi < BSI_HUGE)
        limits[1] = k0 + hi * span;
    return K_OK;
}
