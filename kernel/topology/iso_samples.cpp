// Samples of iso-lines of surfaces whose iso-lines have no closed form (spline and foreign
// surfaces), the singular point of a collapsed iso-line, and the one-span and plane tests of
// B-spline iso-lines.
#include <topology/iso_shapes.h>

#include <geometry/srf_curvature.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_eval_bspline.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/bspline_eval.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <topology/srf_sing_find.h>
#include <topology/uv_box_widen.h>

#include <math.h>
#include <string.h>

namespace {

constexpr int32_t kIsmFixCylSplFullSpan = 3075; // the angle span over the whole spline
constexpr int32_t kIsmFixMergeParams = 809;     // the spline's own parameters among the samples
constexpr int32_t kIsmFixIsoBspline = 3441;     // B-spline iso-lines sampled as curves
constexpr int32_t kIsmFixSingleSpan = 3437;     // the one-span test of B-spline iso-lines
constexpr double kIsmMergeTol = 1e-9;           // relative to the span of the parameters
constexpr double kIsmSingTol = 1e-9;            // relative to the span of the coordinate
constexpr double kIsmLongerTol = 1e-9;          // a later normal candidate must be this longer

bool ism_bspline_type(const geom_record* srf) {
    return srf->geom_type == B_SPLSRF || srf->geom_type == HUGE_B_SPLSRF;
}

// The parameter (knot) array of the running coordinate `run` (0 u, 1 v) of a spline surface;
// null for other types.
const double* ism_run_params(const geom_record* srf, int run) {
    const srf_prim* p = srf->srf_prim_ptr;
    switch (srf->geom_type) {
    case SPLSRF:
        return run == 0 ? p->splsrf.u_params : p->splsrf.v_params;
    case B_SPLSRF:
    case HUGE_B_SPLSRF:
        return run == 0 ? p->b_splsrf.u_params : p->b_splsrf.v_params;
    case CYL_SPLSRF:
        return run == 0 ? p->cyl_splsrf.splsrf.u_params : p->cyl_splsrf.splsrf.v_params;
    default:
        return nullptr;
    }
}

int32_t ism_count(const double* const* holder) {
    return *holder != nullptr ? xar_count(holder) : 0;
}

// The surface point at coordinate k = x and the running coordinate at `run`, with the first
// derivative along the running coordinate.
bool ism_iso_point(const geom_record* srf, double x, int k, double run, double* pnt, double* tan) {
    double uv[2], d1[6];
    uv[k] = x;
    uv[1 - k] = run;
    if (eval_srf(srf, uv, pnt, d1, nullptr, nullptr) != K_OK)
        return false;
    if (tan != nullptr)
        memcpy(tan, d1 + 3 * (1 - k), 3 * sizeof(double));
    return true;
}

// The iso-line of a B-spline surface as a B-spline curve sampled at its Greville points.
int ism_bspline_samples(const geom_record* srf, double x, int k, double (**pts)[3],
                        double (**tans)[3]) {
    sec_entity* curve = nullptr;
    if (alloc_entity(SEC_ENT_B_SPLINE, &curve) != K_OK || curve == nullptr)
        return 0;
    int n = 0;
    if (bsrf_iso_curve(&srf->srf_prim_ptr->b_splsrf, 1 - k, x, curve, nullptr, 0) == K_OK) {
        const auto* b = reinterpret_cast<const sec_b_spline*>(curve);
        const int32_t deg = b->degree;
        const int32_t nk = ism_count(&b->params);
        const int32_t np = nk - deg - 1;
        if (deg >= 1 && np >= 1) {
            *pts = static_cast<double(*)[3]>(xar_alloc(np, sizeof(double[3]), 8));
            *tans = static_cast<double(*)[3]>(xar_alloc(np, sizeof(double[3]), 8));
            for (int32_t i = 0; i < np; ++i) {
                double g = 0.0;
                for (int32_t j = 1; j <= deg; ++j)
                    g += b->params[i + j];
                g /= deg;
                if (eval_b_spline_side(curve, g, 0, (*pts)[i], (*tans)[i], nullptr, nullptr) !=
                    K_OK) {
                    xar_free(pts);
                    xar_free(tans);
                    release_sec_entity(curve);
                    return 0;
                }
            }
            n = np;
        }
    }
    release_sec_entity(curve);
    return n;
}

} // namespace

int isoline_sample_params(const double* params, const geom_record* srf, double** out) {
    if (out == nullptr)
        return K_INVALID_INPUT;
    *out = nullptr;
    if (srf == nullptr)
        return K_INVALID_INPUT;
    const int32_t n = ism_count(&params);
    if (srf->geom_type != CYL_SPLSRF || srf->srf_prim_ptr == nullptr || n < 1) {
        *out = static_cast<double*>(xar_alloc(n, sizeof(double), 8));
        if (n > 0)
            memcpy(*out, params, n * sizeof(double));
        return K_OK;
    }
    // Enough even steps for the angle the surface turns through.
    const double f = get_num_pi_cyl_splsrf_low(srf, cur_fix_is_on(kIsmFixCylSplFullSpan));
    const int32_t m = static_cast<int32_t>(2.0 * (f + 0.5) + 1.0);
    const double a = params[0], b = params[n - 1];
    *out = static_cast<double*>(xar_alloc(m, sizeof(double), 8));
    for (int32_t i = 0; i < m; ++i)
        (*out)[i] = m > 1 ? (i == m - 1 ? b : a + (b - a) * i / (m - 1)) : a;
    if (cur_fix_is_on(kIsmFixMergeParams))
        (void)merge_params_to_first(out, &params, kIsmMergeTol * fabs(b - a));
    return K_OK;
}

int isoline_samples(const geom_record* srf, double x, int k, double (**points)[3],
                    double (**tangents)[3]) {
    if (points == nullptr || tangents == nullptr)
        return 0;
    *points = nullptr;
    *tangents = nullptr;
    if (srf == nullptr || srf->srf_prim_ptr == nullptr || (k != 0 && k != 1) || !isfinite(x))
        return 0;
    if (srf->geom_type == B_SPLSRF && cur_fix_is_on(kIsmFixIsoBspline))
        return ism_bspline_samples(srf, x, k, points, tangents);
    // The parameters of the running coordinate.
    double* params = nullptr;
    const int run = 1 - k;
    if (srf->geom_type == CYL_SPLSRF && k == 0) {
        const double* inner = ism_run_params(srf, run);
        if (isoline_sample_params(inner, srf, &params) != K_OK)
            return 0;
    } else if (const double* own = ism_run_params(srf, run)) {
        const int32_t n = ism_count(&own);
        params = static_cast<double*>(xar_alloc(n, sizeof(double), 8));
        if (n > 0)
            memcpy(params, own, n * sizeof(double));
    } else {
        const double fixed[5] = {0.0, 0.25, 0.5, 0.75, 1.0};
        params = static_cast<double*>(xar_alloc(5, sizeof(double), 8));
        memcpy(params, fixed, sizeof fixed);
    }
    int32_t n = ism_count(&params);
    if (n >= 2 && n < 3) {
        const double mid = 0.5 * (params[0] + params[1]);
        xar_insert(&params, 1, 1, &mid);
        n = ism_count(&params);
    }
    if (n < 2) {
        if (params != nullptr)
            xar_free(&params);
        return 0;
    }
    *points = static_cast<double(*)[3]>(xar_alloc(n, sizeof(double[3]), 8));
    *tangents = static_cast<double(*)[3]>(xar_alloc(n, sizeof(double[3]), 8));
    for (int32_t i = 0; i < n; ++i)
        if (!ism_iso_point(srf, x, k, params[i], (*points)[i], (*tangents)[i])) {
            xar_free(points);
            xar_free(tangents);
            xar_free(&params);
            return 0;
        }
    xar_free(&params);
    return n;
}

int isoline_sing_point(const geom_record* srf, double x, int k, double* point) {
    if (srf == nullptr || (k != 0 && k != 1) || !isfinite(x))
        return 0;
    srf_sing_lines lines;
    const int n = calc_sing(srf, nullptr, &lines);
    double r = srf->envlp[1][k] - srf->envlp[0][k];
    if (r < 1e-9)
        r = 1.0;
    for (int i = 0; i < n && i < 4; ++i) {
        if (lines.dir[i] != 1 - k || fabs(lines.param[i] - x) > r * kIsmSingTol)
            continue;
        double uv[2], p[3];
        uv[k] = x;
        uv[1 - k] = 0.0;
        if (eval_srf(srf, uv, p, nullptr, nullptr, nullptr) != K_OK)
            return 0;
        if (point != nullptr)
            memcpy(point, p, sizeof p);
        return 1;
    }
    return 0;
}

int bsrf_isoline_single_span(const geom_record* srf, int k) {
    if (srf == nullptr || srf->srf_prim_ptr == nullptr || !ism_bspline_type(srf) ||
        (k != 0 && k != 1))
        return 0;
    if (!cur_fix_is_on(kIsmFixSingleSpan) || cur_fix_is_on(kIsmFixIsoBspline))
        return 0;
    const prim_b_splsrf& b = srf->srf_prim_ptr->b_splsrf;
    const int run = 1 - k;
    if (b.tan_cond[run] == SRF_TAN_COND_PERIODIC)
        return 0;
    const double* knots = ism_run_params(srf, run);
    return ism_count(&knots) == 2 * b.degree[run] + 2 ? 1 : 0;
}

int bsrf_isoline_plane(const geom_record* srf, double x, int k, double* normal, double* point) {
    if (srf == nullptr || srf->srf_prim_ptr == nullptr || !ism_bspline_type(srf) ||
        (k != 0 && k != 1) || !isfinite(x))
        return 0;
    const double* knots = ism_run_params(srf, 1 - k);
    const int32_t n = ism_count(&knots);
    if (n < 2)
        return 0;
    double p1[3], p2[3], t1[3], t2[3], d[3];
    if (!ism_iso_point(srf, x, k, knots[0], p1, t1) ||
        !ism_iso_point(srf, x, k, knots[n - 1], p2, t2))
        return 0;
    vsub3(p2, p1, d);
    if (normalize_vector(t1, t1) != 0 || normalize_vector(t2, t2) != 0 ||
        normalize_vector(d, d) != 0)
        return 0;
    double c[3][3];
    cross(t1, t2, c[0]);
    cross(t2, d, c[1]);
    cross(d, t1, c[2]);
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (dot(c[i], c[i]) > dot(c[best], c[best]) + kIsmLongerTol)
            best = i;
    double nrm[3];
    if (normalize_vector(c[best], nrm) != 0)
        return 0;
    if (isvecnor(t1, nrm) != 1 || isvecnor(t2, nrm) != 1 || isvecnor(d, nrm) != 1)
        return 0;
    if (normal != nullptr)
        memcpy(normal, nrm, sizeof nrm);
    if (point != nullptr)
        for (int i = 0; i < 3; ++i)
            point[i] = 0.5 * (p1[i] + p2[i]);
    return 1;
}
