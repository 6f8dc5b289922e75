// B-spline entities for the tests: a code-19 record filled from plain vectors, owned by the test
// object and released with it.
#pragma once

#include <vector>

#include <qb/mem.h>
#include <qb/xar.h>
#include <sectools/bspline_record.h>
#include <sectools/sec_entity.h>

namespace bspl_test {

struct b_spline_ent {
    sec_b_spline* b;

    // `cp` holds xyz triples (homogeneous when weights are given).
    b_spline_ent(int degree, const std::vector<double>& knots, const std::vector<double>& cp,
                 const std::vector<double>& weights = {}, int tan_cond = 0) {
        b = static_cast<sec_b_spline*>(getmem(sizeof(sec_b_spline)));
        init_b_spline_entity(ent());
        b->degree = degree;
        b->tan_cond = tan_cond;
        b->params = static_cast<double*>(xar_alloc(0, sizeof(double), 8));
        xar_append(&b->params, static_cast<int>(knots.size()), knots.data());
        b->c_pnts = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), 8));
        xar_append(&b->c_pnts, static_cast<int>(cp.size() / 3), cp.data());
        if (!weights.empty()) {
            b->weights = static_cast<double*>(xar_alloc(0, sizeof(double), 8));
            xar_append(&b->weights, static_cast<int>(weights.size()), weights.data());
        }
    }
    ~b_spline_ent() { release_b_spline(ent()); }
    b_spline_ent(const b_spline_ent&) = delete;
    b_spline_ent& operator=(const b_spline_ent&) = delete;

    sec_entity* ent() { return reinterpret_cast<sec_entity*>(b); }
};

} // namespace bspl_test
