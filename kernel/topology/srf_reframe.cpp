// Surface edits that carry the uv of their edges: new placements and the halves of a closed
// fillet sweep.
#include <topology/srf_reframe.h>

#include <geometry/srf_prim.h>
#include <geometry/srf_type_tests.h>
#include <kernel/status.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_record_ops.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <topology/uv_envelope.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {
constexpr double RF_PI = 3.14159265358979323846;
// A ring longer than this is taken as broken and not walked further.
constexpr int32_t RF_MAX_RING = 1000000;

// Every edge of the surface's contours, each once.
std::vector<edge_record*> rf_srf_edges(const geom_record* srf) {
    std::vector<edge_record*> edges;
    for (const contour_record* c = srf->frst_cntr_ptr; c; c = c->next_cntr_ptr) {
        edge_record* first = c->frst_cntr_crv_hdr_ptr;
        edge_record* e = first;
        for (int32_t k = 0; e && k < RF_MAX_RING; ++k) {
            bool seen = false;
            for (edge_record* x : edges)
                seen = seen || x == e;
            if (!seen)
                edges.push_back(e);
            const int side = e->crv_hdr_geom_ptr[0] == srf ? 0 : 1;
            e = e->next_crv_hdr_ptr[side];
            if (e == first)
                break;
        }
    }
    return edges;
}

// Applies fn to the uv of every edge point on the surface's side(s).
void rf_map_edge_uv(const geom_record* srf, const std::function<void(double* uv)>& fn) {
    for (edge_record* e : rf_srf_edges(srf)) {
        if (!e->crv_pnt_arr)
            continue;
        const int32_t n = xar_count(&e->crv_pnt_arr);
        for (int s = 0; s < 2; ++s) {
            if (e->crv_hdr_geom_ptr[s] != srf)
                continue;
            for (int32_t i = 0; i < n; ++i)
                fn(&e->crv_pnt_arr[i][2 * s]);
        }
    }
}

// The angle of the old system's X axis in the new system.
double rf_x_angle(const double old_sys[4][3], const double new_sys[4][3]) {
    double xo[3], xn[3], yn[3];
    get_vectors(old_sys, xo, nullptr, nullptr, nullptr);
    get_vectors(new_sys, xn, yn, nullptr, nullptr);
    return std::atan2(dot(xo, yn), dot(xo, xn));
}

// A placement whose twelve numbers are finite and whose axes can be inverted.
bool rf_placement_ok(const double trf[4][3]) {
    if (!trf)
        return false;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(trf[i][j]))
                return false;
    double inv[4][3];
    return invtranf(trf, inv) == 0;
}

bool rf_fillet(const geom_record* g) {
    return g && g->geom_type == FILLET_SRF && g->srf_prim_ptr;
}

// A spline entity's arrays replaced by the join of two: all of a's points, tangents and
// parameters, then b's without its first.
void rf_join_spline(const sec_entity* a, const sec_entity* b, sec_entity* out) {
    const auto* sa = reinterpret_cast<const sec_spline*>(a);
    const auto* sb = reinterpret_cast<const sec_spline*>(b);
    const int32_t na = xar_count(&sa->i_pnts), nb = xar_count(&sb->i_pnts);
    resize_spline(out, na + nb - 1);
    auto* so = reinterpret_cast<sec_spline*>(out);
    for (int32_t i = 0; i < na; ++i) {
        copy_vector(sa->i_pnts[i], so->i_pnts[i]);
        copy_vector(sa->tangts[i], so->tangts[i]);
        so->params[i] = sa->params[i];
    }
    for (int32_t i = 1; i < nb; ++i) {
        copy_vector(sb->i_pnts[i], so->i_pnts[na + i - 1]);
        copy_vector(sb->tangts[i], so->tangts[na + i - 1]);
        so->params[na + i - 1] = sb->params[i];
    }
}

bool rf_spline_ok(const sec_entity* e) {
    if (!e || (e->type & SEC_TYPE_CODE_MASK) != SEC_ENT_SPLINE)
        return false;
    const auto* s = reinterpret_cast<const sec_spline*>(e);
    const int32_t n = s->i_pnts ? xar_count(&s->i_pnts) : 0;
    return n >= 1 && s->tangts && s->params && xar_count(&s->tangts) == n &&
           xar_count(&s->params) == n;
}
} // namespace

int trf_srf_edges_uv(geom_record* srf, const double trf[4][3]) {
    void* prim = nullptr;
    if (srf)
        get_srf_prim(srf, &prim);
    double inv[4][3];
    if (!prim || !rf_placement_ok(trf) || invtranf(trf, inv) != 0)
        return K_INVALID_INPUT;
    auto& ls = *static_cast<srf_local_sys*>(prim);
    if (srf->geom_type == PLANE) {
        double m[4][3];
        trfxtrf(inv, ls, m); // old local to new local
        const double a = m[0][0], b = m[0][1], tx = m[3][0], c = m[1][0], d = m[1][1], ty = m[3][1];
        rf_map_edge_uv(srf, [&](double* uv) {
            const double u = uv[0], v = uv[1];
            uv[0] = a * u + b * v + tx;
            uv[1] = c * u + d * v + ty;
        });
        std::memcpy(ls, trf, sizeof ls);
        set_uv_env(srf);
        if (a * d - b * c < 0.0) {
            srf->orient = -srf->orient;
            for (contour_record* k = srf->frst_cntr_ptr; k; k = k->next_cntr_ptr)
                k->trv = -k->trv;
        }
        return K_OK;
    }
    double zo[3], oo[3], zn[3], on[3], d[3];
    get_vectors(ls, nullptr, nullptr, zo, oo);
    get_vectors(trf, nullptr, nullptr, zn, on);
    const double a = dot(zo, zn), theta = rf_x_angle(ls, trf);
    // The old origin's height in the new system (the origins' distance, with its sense).
    vsub3(oo, on, d);
    const double delta = dot(d, zn);
    rf_map_edge_uv(srf, [&](double* uv) {
        uv[0] = theta + a * uv[0];
        uv[1] = delta + a * uv[1];
    });
    std::memcpy(ls, trf, sizeof ls);
    set_uv_env(srf);
    return K_OK;
}

int srf_rev_take_local_sys(geom_record* srf, const double trf[4][3]) {
    if (!srf || srf->geom_type != SRF_REV || !srf->srf_prim_ptr || !rf_placement_ok(trf))
        return K_INVALID_INPUT;
    auto& ls = srf->srf_prim_ptr->srf_rev.local_sys;
    const double theta = rf_x_angle(ls, trf);
    srf->envlp[0][0] += theta;
    srf->envlp[1][0] += theta;
    for (contour_record* c = srf->frst_cntr_ptr; c; c = c->next_cntr_ptr) {
        c->envlp[0][0] += theta;
        c->envlp[1][0] += theta;
    }
    rf_map_edge_uv(srf, [&](double* uv) { uv[0] += theta; });
    std::memcpy(ls, trf, sizeof ls);
    return K_OK;
}

int fillet_copy_half(const geom_record* half1, geom_record* half2) {
    if (!rf_fillet(half1) || !rf_fillet(half2))
        return K_INVALID_INPUT;
    const prim_fillet_srf& f1 = half1->srf_prim_ptr->fillet_srf;
    prim_fillet_srf& f2 = half2->srf_prim_ptr->fillet_srf;
    sec_entity* p = curve_copy(f1.pnt_spline);
    sec_entity* c = curve_copy(f1.ctr_spline);
    sec_entity* t = curve_copy(f1.tan_spline);
    if (!p || !c || !t) {
        release_sec_entity(p);
        release_sec_entity(c);
        release_sec_entity(t);
        return K_FAILED;
    }
    release_sec_entity(f2.pnt_spline);
    release_sec_entity(f2.ctr_spline);
    release_sec_entity(f2.tan_spline);
    f2.pnt_spline = p;
    f2.ctr_spline = c;
    f2.tan_spline = t;
    f2.par_v_0 = f1.par_v_0;
    f2.par_v_1 = f1.par_v_1;
    f2.offset_type = f1.offset_type;
    rf_map_edge_uv(half2, [](double* uv) { uv[0] += RF_PI; });
    half2->envlp[0][0] += RF_PI;
    half2->envlp[1][0] += RF_PI;
    return K_OK;
}

int fillet_join_halves_v(geom_record* half1, geom_record* half2) {
    if (!rf_fillet(half1) || !rf_fillet(half2) || half1 == half2)
        return K_INVALID_INPUT;
    const bool swap =
        half2->srf_prim_ptr->fillet_srf.par_v_0 < half1->srf_prim_ptr->fillet_srf.par_v_0;
    geom_record* first = swap ? half2 : half1;
    geom_record* second = swap ? half1 : half2;
    const prim_fillet_srf& a = first->srf_prim_ptr->fillet_srf;
    const prim_fillet_srf& b = second->srf_prim_ptr->fillet_srf;
    if (!rf_spline_ok(a.pnt_spline) || !rf_spline_ok(a.ctr_spline) || !rf_spline_ok(a.tan_spline) ||
        !rf_spline_ok(b.pnt_spline) || !rf_spline_ok(b.ctr_spline) || !rf_spline_ok(b.tan_spline))
        return K_INVALID_INPUT;
    const double p0 = a.par_v_0, p1 = a.par_v_1, q1 = b.par_v_1;
    if (!(q1 - p0 != 0.0) || !std::isfinite(q1 - p0))
        return K_INVALID_INPUT;
    const double f0 = (p1 - p0) / (q1 - p0), f1 = (q1 - p1) / (q1 - p0);
    srf_prim* joined = alloc_surf_prim(FILLET_SRF);
    if (!joined)
        return K_FAILED;
    prim_fillet_srf& j = joined->fillet_srf;
    j.par_v_0 = p0;
    j.par_v_1 = q1;
    j.offset_type = a.offset_type;
    const sec_entity* from[3][2] = {
        {a.pnt_spline, b.pnt_spline}, {a.ctr_spline, b.ctr_spline}, {a.tan_spline, b.tan_spline}};
    sec_entity* to[3] = {j.pnt_spline, j.ctr_spline, j.tan_spline};
    for (int k = 0; k < 3; ++k) {
        rf_join_spline(from[k][0], from[k][1], to[k]);
        reinterpret_cast<sec_spline*>(to[k])->tan_cond = SEC_TAN_PERIODIC;
        const int st = compute_spline_ent(to[k]);
        if (st != 0) {
            release_surface(FILLET_SRF, joined);
            return st;
        }
    }
    srf_prim* copy = nullptr;
    const int st = copy_surface_prim(FILLET_SRF, joined, &copy);
    if (st != K_OK || !copy) {
        release_surface(FILLET_SRF, joined);
        return st != K_OK ? st : K_FAILED;
    }
    rf_map_edge_uv(first, [&](double* uv) { uv[1] = f0 * uv[1]; });
    rf_map_edge_uv(second, [&](double* uv) { uv[1] = f1 * uv[1] + f0; });
    release_surface(FILLET_SRF, half1->srf_prim_ptr);
    release_surface(FILLET_SRF, half2->srf_prim_ptr);
    half1->srf_prim_ptr = joined;
    half2->srf_prim_ptr = copy;
    return K_OK;
}
