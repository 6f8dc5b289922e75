// B-splines as interpolating splines: sampling at the knots, the approximation of a portion, and
// two small helpers (the length residual of the evaluation by arc length, the work array of a
// composite curve's components).
#include <sectools/bspline_to_spline.h>

#include <cmath>

#include "bspline_access.h"
#include <kernel/status.h>
#include <qb/har.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/bspline_eval.h>
#include <sectools/ent_eval.h>
#include <sectools/fcn_spline_approx.h>
#include <sectools/interp_conds.h>
#include <store/part_accuracy.h>

namespace {

constexpr double kKnotSameTol = 1e-9;

int b2s_code(const sec_entity* e) {
    return e ? (e->type & SEC_TYPE_CODE_MASK) : -1;
}

// The three arrays of a plain or segmented spline, created empty or emptied.
void b2s_empty_arrays(sec_entity* spline) {
    if (b2s_code(spline) == SEC_ENT_HUGE_SPLINE) {
        auto* s = reinterpret_cast<sec_huge_spline*>(spline);
        void** arrs[3] = {&s->params, &s->i_pnts, &s->tangts};
        const int32_t sizes[3] = {sizeof(double), sizeof(sec_vec3), sizeof(sec_vec3)};
        for (int i = 0; i < 3; ++i) {
            if (*arrs[i])
                har_resize(*arrs[i], 0);
            else
                *arrs[i] = har_alloc(sizes[i], SPL_HUGE_BLOCK);
        }
        return;
    }
    auto* s = reinterpret_cast<sec_spline*>(spline);
    auto prep = [](void* holder, int32_t size) {
        if (*static_cast<void**>(holder))
            xar_resize(holder, 0);
        else
            *static_cast<void**>(holder) = xar_alloc(0, size, SPL_ARRAY_GROWTH);
    };
    prep(&s->params, sizeof(double));
    prep(&s->i_pnts, sizeof(sec_vec3));
    prep(&s->tangts, sizeof(sec_vec3));
}

int b2s_count(const sec_entity* spline) {
    if (b2s_code(spline) == SEC_ENT_HUGE_SPLINE)
        return har_total(reinterpret_cast<const sec_huge_spline*>(spline)->params);
    return xar_count(&reinterpret_cast<const sec_spline*>(spline)->params);
}

double b2s_last_param(const sec_entity* spline) {
    if (b2s_code(spline) == SEC_ENT_HUGE_SPLINE)
        return *static_cast<const double*>(
            har_last(reinterpret_cast<const sec_huge_spline*>(spline)->params));
    return *static_cast<const double*>(
        xar_last(&reinterpret_cast<const sec_spline*>(spline)->params));
}

void b2s_append(sec_entity* spline, double u, const double* p, const double* d) {
    if (b2s_code(spline) == SEC_ENT_HUGE_SPLINE) {
        auto* s = reinterpret_cast<sec_huge_spline*>(spline);
        har_append(s->params, 1, &u);
        har_append(s->i_pnts, 1, p);
        har_append(s->tangts, 1, d);
        return;
    }
    auto* s = reinterpret_cast<sec_spline*>(spline);
    xar_append(&s->params, 1, &u);
    xar_append(&s->i_pnts, 1, p);
    xar_append(&s->tangts, 1, d);
}

void b2s_resize_zero(sec_entity* spline) {
    if (b2s_code(spline) == SEC_ENT_HUGE_SPLINE) {
        auto* s = reinterpret_cast<sec_huge_spline*>(spline);
        har_resize(s->params, 0);
        har_resize(s->i_pnts, 0);
        har_resize(s->tangts, 0);
        return;
    }
    resize_spline(spline, 0);
}

// flip and tan_cond of either kind of spline (the fields follow the header alike).
void b2s_set_flags(sec_entity* spline, int32_t flip, int32_t tan_cond) {
    if (b2s_code(spline) == SEC_ENT_HUGE_SPLINE) {
        auto* s = reinterpret_cast<sec_huge_spline*>(spline);
        s->flip = flip;
        s->tan_cond = tan_cond;
        return;
    }
    auto* s = reinterpret_cast<sec_spline*>(spline);
    s->flip = flip;
    s->tan_cond = tan_cond;
}

} // namespace

int bspline_to_existing_spline_low(int first, const sec_entity* bspline, int last,
                                   sec_entity* spline) {
    bsp_ref r;
    if (!spline || !bsp_ref_of(const_cast<sec_entity*>(bspline), &r))
        return K_FAILED;
    const int sc = b2s_code(spline);
    const bool spline_huge = sc == SEC_ENT_HUGE_SPLINE;
    if (r.huge != spline_huge || (sc != SEC_ENT_SPLINE && sc != SEC_ENT_HUGE_SPLINE)) {
        dbg_err_crash("bspline_to_existing_spline_low", "diff. length types of spline/b_spline");
        return K_NOT_IMPLEMENTED;
    }
    b2s_empty_arrays(spline);
    const int nk = bsp_nknots(r);
    if (first < 0)
        first = 0;
    if (last > nk)
        last = nk;
    int status = K_OK;
    for (int k = first; k < last; ++k) {
        const double u = *bsp_knot(r, k);
        if (b2s_count(spline) > 0 && std::fabs(u - b2s_last_param(spline)) <= kKnotSameTol)
            continue;
        double p[3] = {0, 0, 0}, d[3] = {0, 0, 0};
        status = eval_b_spline_limit(bspline, u, 0, +1, p, d, nullptr, nullptr, nullptr);
        if (status != K_OK)
            break;
        b2s_append(spline, u, p, d);
    }
    b2s_set_flags(spline, bspline->flip, *r.tan_cond);
    if (status != K_OK) {
        b2s_resize_zero(spline);
        return status;
    }
    return K_OK;
}

int bspline_to_spline_periodic(const sec_entity* bspline, sec_entity* spline) {
    bsp_ref r;
    if (!bsp_ref_of(const_cast<sec_entity*>(bspline), &r))
        return K_FAILED;
    const int nk = bsp_nknots(r);
    if (*r.tan_cond != SEC_TAN_PERIODIC || nk != bsp_npnts(r) + 1)
        return K_FAILED;
    return bspline_to_existing_spline_low(0, bspline, nk, spline);
}

int bspline_to_existing_spline(const sec_entity* bspline, sec_entity* spline) {
    bsp_ref r;
    if (!bsp_ref_of(const_cast<sec_entity*>(bspline), &r))
        return K_FAILED;
    if (*r.tan_cond == SEC_TAN_PERIODIC && bspline_to_spline_periodic(bspline, spline) == K_OK)
        return K_OK;
    return bspline_to_existing_spline_low(*r.degree, bspline, bsp_nknots(r), spline);
}

sec_entity* bspline_to_new_spline(const sec_entity* bspline) {
    sec_entity* s = alloc_spline();
    if (s)
        bspline_to_existing_spline(bspline, s);
    return s;
}

sec_entity* bspline_to_new_huge_spline(const sec_entity* bspline) {
    sec_entity* s = alloc_huge_spline();
    if (s)
        bspline_to_existing_spline(bspline, s);
    return s;
}

sec_entity* bspline_to_new_spline_range(const sec_entity* bspline, int last) {
    bsp_ref r;
    if (!bsp_ref_of(const_cast<sec_entity*>(bspline), &r))
        return nullptr;
    sec_entity* s = alloc_spline();
    if (s)
        bspline_to_existing_spline_low(*r.degree, bspline, last, s);
    return s;
}

int b_spline_sample_params(const sec_entity* bspline, bspl_sample_rec** records) {
    bsp_ref r;
    if (!records || !bsp_ref_of(const_cast<sec_entity*>(bspline), &r))
        return -1;
    if (*records)
        xar_resize(records, 0);
    else
        *records = static_cast<bspl_sample_rec*>(xar_alloc(0, sizeof(bspl_sample_rec), 8));
    const int nk = bsp_nknots(r);
    if (nk < 1)
        return -1;
    bspl_sample_rec rec{*bsp_knot(r, 0), 0.0};
    xar_append(records, 1, &rec);
    double prev[3] = {0, 0, 0};
    eval_b_spline_limit(bspline, rec.param, 0, +1, prev, nullptr, nullptr, nullptr, nullptr);
    for (int k = 1; k < nk; ++k) {
        const double u = *bsp_knot(r, k);
        const double last = static_cast<bspl_sample_rec*>(xar_last(records))->param;
        if (!(u > last + 2e-9))
            continue;
        double p[3] = {0, 0, 0};
        eval_b_spline_limit(bspline, u, 0, +1, p, nullptr, nullptr, nullptr, nullptr);
        if (dist_sqr(p, prev) < 1e-18) {
            const bspl_sample_rec mid{0.5 * (*bsp_knot(r, k - 1) + u), 0.0};
            xar_append(records, 1, &mid);
        }
        const bspl_sample_rec at{u, 0.0};
        xar_append(records, 1, &at);
        for (int c = 0; c < 3; ++c)
            prev[c] = p[c];
    }
    return xar_count(records) - 1;
}

int approx_b_spline_by_spline(const sec_entity* bspline, double a, double b, sec_entity* spline) {
    if (!bspline || !spline)
        return K_FAILED;
    b2s_empty_arrays(spline);
    spline->flip = 1;
    const double tol = 0.5 * get_model_eps();
    bspl_sample_rec* recs = nullptr;
    const int last = b_spline_sample_params(bspline, &recs);
    if (b - a < 1e-9) {
        xar_free(&recs);
        return 3;
    }
    double* breaks = static_cast<double*>(xar_alloc(0, sizeof(double), 8));
    xar_append(&breaks, 1, &a);
    if (last >= 1) {
        const double p0 = recs[0].param, pl = recs[last].param;
        for (int i = 1; i < last; ++i) {
            const double m = (recs[i].param - p0) / (pl - p0);
            if (!(a < m && m < b))
                continue;
            double d[3] = {0, 0, 0};
            eval_section_entity(bspline, m, nullptr, d, nullptr);
            const double speed = vector_length(d);
            if (speed * std::fabs(m - a) > tol && speed * std::fabs(m - b) > tol)
                xar_append(&breaks, 1, &m);
        }
    }
    xar_append(&breaks, 1, &b);
    const int n = xar_count(&breaks);
    for (int i = 0; i < n; ++i)
        breaks[i] = (breaks[i] - a) / (b - a);
    breaks[0] = 0.0;
    breaks[n - 1] = 1.0;
    sub_interval_rec data{bspline, a, b};
    const int status =
        approx_fcn_with_spline_std_place(spline, 3, n, breaks, eval_sub_interval, &data, tol, -1);
    xar_free(&breaks);
    xar_free(&recs);
    if (status != 0)
        iqel_printf("approx_fcn_with_spline() returns error=%d\n", status);
    return status;
}

int spl_length_residual(double t, void* data, int phase, double* value) {
    const auto* d = static_cast<const spl_length_target*>(data);
    if (phase == 1) {
        if (!d || !d->length_spline || !value)
            return 30;
        double len = 0.0;
        eval_spl_data(d->length_spline, t, 0, &len, nullptr, nullptr);
        *value = len - d->target;
        return 0;
    }
    if (phase == 0)
        return value && std::fabs(*value) < 1e-9 ? 0 : 1;
    return 30;
}

int alloc_comprefs_work_array(const sec_entity* compcrv, int32_t** out) {
    if (!out)
        return 0;
    int n = 0;
    if (compcrv && b2s_code(compcrv) == SEC_ENT_COMPCRV)
        n = xar_count(&reinterpret_cast<const sec_compcrv*>(compcrv)->comprefs);
    *out = static_cast<int32_t*>(xar_alloc(n, sizeof(int32_t), 2));
    return 0;
}
