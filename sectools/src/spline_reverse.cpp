// Reversal of interpolating splines, on growable or segmented arrays.
#include "ent_cast.h"
#include <sectools/spline_reverse.h>

#include <qb/har.h>
#include <qb/xar.h>

#include <utility>

using sectools_detail::as;
using sectools_detail::code_of;

namespace {

// The i-th point, tangent and parameter of either storage.
struct spl_view {
    bool huge;
    void* pnts;
    void* tans;
    void* pars;
    int count() const {
        return huge ? har_total(pnts) : xar_count(static_cast<sec_vec3* const*>(pnts));
    }
    int par_count() const {
        return huge ? har_total(pars) : xar_count(static_cast<double* const*>(pars));
    }
    double* pnt(int i) const {
        return huge ? static_cast<double*>(har_access(pnts, i))
                    : (*static_cast<sec_vec3**>(pnts))[i];
    }
    double* tan(int i) const {
        return huge ? static_cast<double*>(har_access(tans, i))
                    : (*static_cast<sec_vec3**>(tans))[i];
    }
    double* par(int i) const {
        return huge ? static_cast<double*>(har_access(pars, i))
                    : &(*static_cast<double**>(pars))[i];
    }
};

void swap3(double* a, double* b) {
    for (int k = 0; k < 3; ++k)
        std::swap(a[k], b[k]);
}

int32_t swap_end_bits(int32_t tc) {
    int32_t out = tc & ~(0x1 | 0x2 | 0x8 | 0x10);
    if (tc & 0x1)
        out |= 0x2;
    if (tc & 0x2)
        out |= 0x1;
    if (tc & 0x8)
        out |= 0x10;
    if (tc & 0x10)
        out |= 0x8;
    return out;
}

void reverse_spline_view(const spl_view& v, int32_t* tan_cond, int32_t* flip) {
    const int n = v.count();
    const int nt = v.huge ? har_total(v.tans) : xar_count(static_cast<sec_vec3* const*>(v.tans));
    for (int i = 0, j = n - 1; i < j; ++i, --j)
        swap3(v.pnt(i), v.pnt(j));
    for (int i = 0, j = nt - 1; i < j; ++i, --j)
        swap3(v.tan(i), v.tan(j));
    for (int i = 0; i < nt; ++i)
        for (int k = 0; k < 3; ++k)
            v.tan(i)[k] = -v.tan(i)[k];
    const int np = v.par_count();
    if (np > 0) {
        const double last = *v.par(np - 1);
        for (int i = 0, j = np - 1; i < j; ++i, --j)
            std::swap(*v.par(i), *v.par(j));
        for (int i = 0; i < np; ++i)
            *v.par(i) = last - *v.par(i);
    }
    *tan_cond = swap_end_bits(*tan_cond);
    *flip = -*flip;
}

} // namespace

extern "C" {

void reverse_spline_ent(sec_entity* ent) {
    if (!ent || code_of(ent) != SEC_ENT_SPLINE)
        return;
    sec_spline* s = as<sec_spline>(ent);
    reverse_spline_view({false, &s->i_pnts, &s->tangts, &s->params}, &s->tan_cond, &s->flip);
}

void reverse_spline2nd_ent(sec_entity* ent) {
    if (!ent || code_of(ent) != SEC_ENT_SPLINE2ND)
        return;
    sec_spline2nd* s = as<sec_spline2nd>(ent);
    reverse_spline_view({false, &s->i_pnts, &s->tangts, &s->params}, &s->tan_cond, &s->flip);
    std::swap(s->der2st, s->der2end);
}

void reverse_huge_spline_ent(sec_entity* ent) {
    if (!ent || code_of(ent) != SEC_ENT_HUGE_SPLINE)
        return;
    sec_huge_spline* s = as<sec_huge_spline>(ent);
    reverse_spline_view({true, s->i_pnts, s->tangts, s->params}, &s->tan_cond, &s->flip);
}

} // extern "C"
