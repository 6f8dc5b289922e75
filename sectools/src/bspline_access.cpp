// The storage-neutral view of B-spline entity arrays.
#include "bspline_access.h"

#include <cmath>

#include "bspline_tol.h"
#include <qb/har.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/bspline_basis.h>
#include <sectools/knot_span.h>

namespace {

constexpr int32_t BSP_XAR_GROWTH = 8;

// The handle a segmented holder keeps.
void* bsp_har(void* holder) {
    return *static_cast<void**>(holder);
}

} // namespace

bool bsp_ref_of(sec_entity* ent, bsp_ref* out) {
    if (!ent)
        return false;
    const int code = ent->type & SEC_TYPE_CODE_MASK;
    if (code == SEC_ENT_B_SPLINE) {
        auto* b = reinterpret_cast<sec_b_spline*>(ent);
        *out = {ent, false, &b->degree, &b->tan_cond, &b->params, &b->c_pnts, &b->weights};
        return true;
    }
    if (code == SEC_ENT_HUGE_B_SPLINE) {
        auto* b = reinterpret_cast<sec_huge_b_spline*>(ent);
        *out = {ent, true, &b->degree, &b->tan_cond, &b->params, &b->c_pnts, &b->weights};
        return true;
    }
    return false;
}

int bsp_nknots(const bsp_ref& r) {
    return r.huge ? har_total(bsp_har(r.knots)) : xar_count(r.knots);
}
int bsp_npnts(const bsp_ref& r) {
    return r.huge ? har_total(bsp_har(r.pnts)) : xar_count(r.pnts);
}
int bsp_nwts(const bsp_ref& r) {
    return r.huge ? har_total(bsp_har(r.wts)) : xar_count(r.wts);
}
bool bsp_rational(const bsp_ref& r) {
    return bsp_har(r.wts) != nullptr;
}
double* bsp_knot(const bsp_ref& r, int i) {
    return r.huge ? static_cast<double*>(har_access(bsp_har(r.knots), i))
                  : *static_cast<double**>(r.knots) + i;
}
double* bsp_pnt(const bsp_ref& r, int i) {
    return r.huge ? static_cast<double*>(har_access(bsp_har(r.pnts), i))
                  : (*static_cast<sec_vec3**>(r.pnts))[i];
}
double* bsp_wt(const bsp_ref& r, int i) {
    return r.huge ? static_cast<double*>(har_access(bsp_har(r.wts), i))
                  : *static_cast<double**>(r.wts) + i;
}

bool bsp_insert_knot(const bsp_ref& r, int i, double value) {
    return r.huge ? har_insert(bsp_har(r.knots), i, 1, &value) != nullptr
                  : xar_insert(r.knots, i, 1, &value) != nullptr;
}
bool bsp_insert_pnt(const bsp_ref& r, int i, const double* value) {
    return r.huge ? har_insert(bsp_har(r.pnts), i, 1, value) != nullptr
                  : xar_insert(r.pnts, i, 1, value) != nullptr;
}
bool bsp_insert_wt(const bsp_ref& r, int i, double value) {
    return r.huge ? har_insert(bsp_har(r.wts), i, 1, &value) != nullptr
                  : xar_insert(r.wts, i, 1, &value) != nullptr;
}

bool bsp_resize_knots(const bsp_ref& r, int n) {
    if (r.huge) {
        if (!bsp_har(r.knots))
            *static_cast<void**>(r.knots) = har_alloc(sizeof(double), 256);
        return har_resize(bsp_har(r.knots), n) == HAR_OK;
    }
    return xar_alloc_or_resize(r.knots, n, sizeof(double), BSP_XAR_GROWTH) != nullptr;
}
bool bsp_resize_pnts(const bsp_ref& r, int n) {
    if (r.huge) {
        if (!bsp_har(r.pnts))
            *static_cast<void**>(r.pnts) = har_alloc(sizeof(sec_vec3), 256);
        return har_resize(bsp_har(r.pnts), n) == HAR_OK;
    }
    return xar_alloc_or_resize(r.pnts, n, sizeof(sec_vec3), BSP_XAR_GROWTH) != nullptr;
}
bool bsp_resize_wts(const bsp_ref& r, int n) {
    if (r.huge) {
        if (!bsp_har(r.wts))
            *static_cast<void**>(r.wts) = har_alloc(sizeof(double), 256);
        return har_resize(bsp_har(r.wts), n) == HAR_OK;
    }
    return xar_alloc_or_resize(r.wts, n, sizeof(double), BSP_XAR_GROWTH) != nullptr;
}
void bsp_drop_wts(const bsp_ref& r) {
    if (r.huge)
        har_free(r.wts);
    else
        xar_free(r.wts);
}

int bsp_find_knot_index(const bsp_ref& r, double u) {
    return r.huge ? find_knot_index_huge(u, bsp_har(r.knots))
                  : find_knot_index(u, *static_cast<double**>(r.knots));
}

int bsp_knot_mult(const bsp_ref& r, double u, int start, double range) {
    if (r.huge) {
        const knot_mult_huge_args args = {u, bsp_har(r.knots), start, range};
        return knot_multiplicity_huge(&args);
    }
    return knot_multiplicity(u, *static_cast<double**>(r.knots), start, range);
}

double* bsp_knots_copy(const bsp_ref& r) {
    const int n = bsp_nknots(r);
    if (n <= 0)
        return nullptr;
    auto* out = static_cast<double*>(xar_alloc(n, sizeof(double), BSP_XAR_GROWTH));
    if (!out)
        return nullptr;
    for (int i = 0; i < n; ++i)
        out[i] = *bsp_knot(r, i);
    return out;
}

double bsp_knot_range(const bsp_ref& r) {
    const int n = bsp_nknots(r);
    return n < 2 ? 0.0 : *bsp_knot(r, n - 1) - *bsp_knot(r, 0);
}

bool bsp_well_formed(const bsp_ref& r, const char* routine, bool need_order) {
    const int p = *r.degree;
    const int nk = bsp_nknots(r), np = bsp_npnts(r);
    const bool periodic = *r.tan_cond == SEC_TAN_PERIODIC && nk == np + 1;
    if (p < 1) {
        dbg_print_info(routine, "degree %d below 1", p);
        return false;
    }
    if (np < (need_order ? p + 1 : 1)) {
        dbg_print_info(routine, "%d control points, fewer than the order %d", np, p + 1);
        return false;
    }
    if (!periodic && nk != np + p + 1) {
        dbg_print_info(routine, "%d knots do not fit %d control points of degree %d", nk, np, p);
        return false;
    }
    const double t = BSPL_REL_KNOT_TOL * bsp_knot_range(r);
    if (!(bsp_knot_range(r) > 0.0)) {
        dbg_print_info(routine, "empty knot range");
        return false;
    }
    int run = 1;
    double prev = *bsp_knot(r, 0);
    for (int i = 1; i < nk; ++i) {
        const double k = *bsp_knot(r, i);
        if (!(k >= prev)) {
            dbg_print_info(routine, "knot %d decreases", i);
            return false;
        }
        run = k - prev < t ? run + 1 : 1;
        if (run > p + 1) {
            dbg_print_info(routine, "knot %d repeated more than %d times", i, p + 1);
            return false;
        }
        prev = k;
    }
    if (bsp_rational(r)) {
        if (bsp_nwts(r) != np) {
            dbg_print_info(routine, "%d weights for %d control points", bsp_nwts(r), np);
            return false;
        }
        for (int i = 0; i < np; ++i)
            if (!(*bsp_wt(r, i) > 0.0)) {
                dbg_print_info(routine, "weight %d not above zero", i);
                return false;
            }
    }
    for (int i = 0; i < np; ++i) {
        const double* c = bsp_pnt(r, i);
        if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2])) {
            dbg_print_info(routine, "control point %d not finite", i);
            return false;
        }
    }
    return true;
}

double bsp_into_period(double x, double first, double last) {
    const double per = last - first;
    if (!(per > 0.0) || !std::isfinite(x))
        return x;
    if (x < first)
        x += per * std::ceil((first - x) / per);
    else if (x > last)
        x -= per * std::ceil((x - last) / per);
    return x < first ? first : (x > last ? last : x);
}
