// Hermite spline surfaces for the tests: SPLSRF, CYL_SPLSRF and SPLSRF2DER records whose grids
// are sampled from a function given with its derivatives (a closed form the test knows), owned
// by a holder that frees them through the store's release functions.
#pragma once

#include <geometry/srf_prim.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>

#include <qb/mem.h>
#include <qb/xar.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace geom_test {

// What a grid knot stores: the point, the two tangents and the twist.
struct hermite_sample {
    double p[3];
    double su[3];
    double sv[3];
    double suv[3];
};
using hermite_fn = std::function<hermite_sample(double u, double v)>;

// A surface record with its primitive; the store frees both.
struct srf_record {
    geom_record* g;

    explicit srf_record(int32_t type) {
        g = alloc_geom();
        g->geom_type = type;
        g->orient = 1;
        g->srf_prim_ptr = alloc_surf_prim(type);
    }
    ~srf_record() { free_geom_record(g); }
    srf_record(const srf_record&) = delete;
    srf_record& operator=(const srf_record&) = delete;

    srf_prim* prim() const { return g->srf_prim_ptr; }
};
using srf_ptr = std::unique_ptr<srf_record>;

// Sizes the six grid arrays of a SPLSRF-like record (SPLSRF, the inner grid of a CYL_SPLSRF, the
// head of a SPLSRF2DER) and samples `f` at every knot.
template <class Grid>
void fill_hermite_grid(Grid* s, const std::vector<double>& us, const std::vector<double>& vs,
                       const hermite_fn& f, int32_t tan_u = 0, int32_t tan_v = 0) {
    const auto nu = static_cast<int32_t>(us.size()), nv = static_cast<int32_t>(vs.size());
    xar_resize(&s->u_params, nu);
    xar_resize(&s->v_params, nv);
    xar_resize(&s->i_points, nu * nv);
    xar_resize(&s->u_tangts, nu * nv);
    xar_resize(&s->v_tangts, nu * nv);
    xar_resize(&s->uv_deriv, nu * nv);
    s->tan_cond[0] = tan_u;
    s->tan_cond[1] = tan_v;
    for (int32_t i = 0; i < nu; ++i)
        s->u_params[i] = us[i];
    for (int32_t j = 0; j < nv; ++j)
        s->v_params[j] = vs[j];
    for (int32_t i = 0; i < nu; ++i)
        for (int32_t j = 0; j < nv; ++j) {
            const hermite_sample k = f(us[i], vs[j]);
            const int32_t at = i * nv + j;
            std::memcpy(s->i_points[at], k.p, sizeof k.p);
            std::memcpy(s->u_tangts[at], k.su, sizeof k.su);
            std::memcpy(s->v_tangts[at], k.sv, sizeof k.sv);
            std::memcpy(s->uv_deriv[at], k.suv, sizeof k.suv);
        }
}

inline srf_ptr make_splsrf(const std::vector<double>& us, const std::vector<double>& vs,
                           const hermite_fn& f, int32_t tan_u = 0, int32_t tan_v = 0) {
    auto r = std::make_unique<srf_record>(SPLSRF);
    fill_hermite_grid(&r->prim()->splsrf, us, vs, f, tan_u, tan_v);
    return r;
}

// `f` gives (radius, angle in radians, height) and their derivatives.
inline srf_ptr make_cyl_splsrf(const srf_local_sys sys, const std::vector<double>& us,
                               const std::vector<double>& vs, const hermite_fn& f) {
    auto r = std::make_unique<srf_record>(CYL_SPLSRF);
    std::memcpy(r->prim()->cyl_splsrf.local_sys, sys, sizeof(srf_local_sys));
    fill_hermite_grid(&r->prim()->cyl_splsrf.splsrf, us, vs, f);
    return r;
}

// A SPLSRF2DER without conditions; add them with set_2der_boundary and set_2der_corner.
inline srf_ptr make_splsrf2der(const std::vector<double>& us, const std::vector<double>& vs,
                               const hermite_fn& f) {
    auto r = std::make_unique<srf_record>(SPLSRF2DER);
    fill_hermite_grid(&r->prim()->splsrf2der, us, vs, f);
    return r;
}

// One curvature condition: direction 0 (the boundary u = first or last knot, sampled at every v
// knot) or 1 (v boundary, at every u knot); side 0 start, 1 end. `f` (knot along the boundary)
// gives the second derivative across the boundary and its derivative along it (Suu and Suuv
// on a u boundary, Svv and Svvu on a v boundary).
inline void set_2der_boundary(prim_splsrf2der* s, int direction, int side,
                              const std::function<void(double, double[3], double[3])>& f) {
    const double* along = direction == 0 ? s->v_params : s->u_params;
    const int32_t n = xar_count(direction == 0 ? &s->v_params : &s->u_params);
    auto& der2 = direction == 0 ? s->u_der2[side] : s->v_der2[side];
    auto& cross = direction == 0 ? s->uuv[side] : s->vvu[side];
    xar_resize(&der2, n);
    xar_resize(&cross, n);
    for (int32_t k = 0; k < n; ++k)
        f(along[k], der2[k], cross[k]);
    s->crvt_cond[direction] |= side == 0 ? 1 : 2;
}

// The corner derivative Suuvv of corner (u start, v start), (u start, v end), (u end, v start),
// (u end, v end) = 0 .. 3.
inline void set_2der_corner(prim_splsrf2der* s, int corner, const double v[3]) {
    if (s->der4[corner] == nullptr)
        s->der4[corner] = static_cast<double*>(getmem(3 * sizeof(double)));
    std::memcpy(s->der4[corner], v, 3 * sizeof(double));
}

} // namespace geom_test
