// Conversions of surface records between types and the reparametrisations the transforms use.
#include <geometry/srf_conversions.h>

#include <geometry/local_sys_ops.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_deform.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_record_ops.h>
#include <sectools/ent_xform.h>
#include <sectools/sec_entity.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/arc_full_turn.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {
constexpr double CNV_TWO_PI = 6.283185307179586;
// Compatibility fixes.
constexpr int32_t FIX_DEFORM_ELLIPTIC_DIRECTRIX = 1437; // circular profiles may become ellipses
constexpr int32_t FIX_SWEEP_REFINE_SIDES = 1616;        // refine the profile of a sweep
constexpr int32_t FIX_SWEEP_ELLIPSE_TURN = 1424;        // elliptic profiles run a full turn
// Option flags of the entity transform: refine into an equivalent entity (and, with the sweep
// refinement fix, its further kinds).
constexpr int32_t CNV_TRF_OPT_REFINE = 0x20;
constexpr int32_t CNV_TRF_OPT_REFINE_SIDES = 0x60;
// A derivative of u' by u this small cannot be divided by.
constexpr double CNV_DERIV_EPS = 1e-9;
// Cylindrical spline placements agree, and keep their axis, within this.
constexpr double CNV_SYS_EPS = 1e-9;
// An end derivative shorter than this (squared) cannot stand in for a vanishing tangent.
constexpr double CNV_MIN_END_DER2 = 0.0001;

typedef int (*cnv_unpack_fn)(const geom_record* srf, int32_t a, int32_t b, int32_t* type,
                             srf_prim** prim);
typedef int (*cnv_trf_opts_fn)(const double trf[4][3], sec_entity** ent, int32_t options,
                               int32_t model_tol, sec_entity* second);

template <typename F>
F cnv_bound(const char* name) {
    const tal_func fn = tal_call(name);
    return fn == tal_call_get_default() ? nullptr : reinterpret_cast<F>(fn);
}

void cnv_zero_comp(double (*arr)[3], int32_t comp) {
    if (!arr)
        return;
    const int32_t n = xar_count(&arr);
    for (int32_t i = 0; i < n; ++i)
        arr[i][comp] = 0.0;
}
} // namespace

int cyl_to_tab_cyl_circle(const prim_cylinder* cyl, prim_tab_cyl* tab) {
    if (!cyl || !tab)
        return K_INVALID_INPUT;
    sec_entity* ent = nullptr;
    const int st = alloc_entity(SEC_ENT_TRF_ARC, &ent);
    if (st != K_OK)
        return st;
    auto* a = reinterpret_cast<sec_trf_arc*>(ent);
    a->radius = cyl->radius;
    for (int i = 0; i < 3; ++i) {
        a->center[i] = 0.0;
        a->x_vec[i] = i == 0 ? 1.0 : 0.0;
        a->y_vec[i] = i == 1 ? 1.0 : 0.0;
        a->z_vec[i] = i == 2 ? 1.0 : 0.0;
    }
    a->t0 = 0.0;
    a->t1 = CNV_TWO_PI;
    set_entity_dir_word(ent, 1);
    std::memcpy(tab->local_sys, cyl->local_sys, sizeof tab->local_sys);
    if (tab->curve)
        release_sec_entity(tab->curve);
    tab->curve = ent;
    return K_OK;
}

int torus_to_srf_rev(const geom_record* torus, prim_srf_rev** out) {
    if (!out)
        return K_INVALID_INPUT;
    *out = nullptr;
    if (!torus || torus->geom_type != TORUS || !torus->srf_prim_ptr)
        return K_INVALID_INPUT;
    const prim_torus& t = torus->srf_prim_ptr->torus;
    sec_entity* ent = nullptr;
    int st = alloc_entity(SEC_ENT_ARC_Z, &ent);
    if (st != K_OK)
        return st;
    srf_prim* prim = alloc_surf_prim(SRF_REV);
    if (!prim) {
        release_sec_entity(ent);
        return K_FAILED;
    }
    const double v0 = torus->envlp[0][1], v1 = torus->envlp[1][1];
    auto* a = reinterpret_cast<sec_arc_z*>(ent);
    a->center[0] = t.radius1;
    a->center[1] = a->center[2] = 0.0;
    a->radius = t.radius2;
    a->end1[0] = t.radius1 + t.radius2 * std::cos(v0);
    a->end1[1] = 0.0;
    a->end1[2] = t.radius2 * std::sin(v0);
    a->end2[0] = t.radius1 + t.radius2 * std::cos(v1);
    a->end2[1] = 0.0;
    a->end2[2] = t.radius2 * std::sin(v1);
    a->t0 = 0.0;
    a->t1 = v1 - v0;
    // Turning about -Y carries X towards Z: the arc's angle grows with the torus's v.
    a->z_vec[0] = 0.0;
    a->z_vec[1] = -1.0;
    a->z_vec[2] = 0.0;
    std::memcpy(prim->srf_rev.local_sys, t.local_sys, sizeof t.local_sys);
    prim->srf_rev.curve = ent;
    *out = &prim->srf_rev;
    return K_OK;
}

int scale_deform_uv_curve(const double scale_sys[4][3], const sec_entity* curve, sec_entity** out) {
    if (!scale_sys || !curve || !out)
        return K_INVALID_INPUT;
    double axes[3][3], unit[3][3], scales[3], o[3], csys[4][3];
    get_vectors(scale_sys, axes[0], axes[1], axes[2], o);
    for (int k = 0; k < 3; ++k) {
        scales[k] = vector_length(axes[k]);
        if (normalize_vector(axes[k], unit[k]) != 0)
            return K_INVALID_INPUT;
    }
    put_vectors(csys, unit[0], unit[1], unit[2], o);
    sec_entity* result = nullptr;
    const int st = deform_3d_entity(csys, scales, nullptr, const_cast<sec_entity*>(curve), &result,
                                    cur_fix_is_on(FIX_DEFORM_ELLIPTIC_DIRECTRIX));
    if (st != K_OK && st != DEFORM_GAP && st != DEFORM_NOTE) {
        *out = nullptr;
        return st;
    }
    *out = result;
    return st;
}

srf_prim* splsrf_zero_component(geom_record* srf, int32_t comp) {
    if (!srf || !srf->srf_prim_ptr || (srf->geom_type != SPLSRF && srf->geom_type != CYL_SPLSRF))
        return nullptr;
    if (comp < 0 || comp > 2)
        comp = 2;
    srf_prim* copy = nullptr;
    if (copy_surface_prim(srf->geom_type, srf->srf_prim_ptr, &copy) != K_OK || !copy)
        return nullptr;
    prim_splsrf& s = srf->geom_type == SPLSRF ? copy->splsrf : copy->cyl_splsrf.splsrf;
    cnv_zero_comp(s.i_points, comp);
    cnv_zero_comp(s.u_tangts, comp);
    cnv_zero_comp(s.v_tangts, comp);
    cnv_zero_comp(s.uv_deriv, comp);
    srf_prim* old = srf->srf_prim_ptr;
    srf->srf_prim_ptr = copy;
    return old;
}

int sweep_profile_to_local(const double trf[4][3], sec_entity* curve, int32_t flag,
                           prim_tab_cyl* out, double* start, double* end) {
    if (start)
        *start = 0.0;
    if (end)
        *end = 1.0;
    if (!trf || !curve || !out)
        return K_INVALID_INPUT;
    for (int i = 0; i < 12; ++i)
        if (!std::isfinite((&trf[0][0])[i]))
            return K_INVALID_INPUT;
    double inv[4][3];
    if (invtranf(trf, inv) != 0)
        return K_INVALID_INPUT;
    std::memcpy(out->local_sys, trf, sizeof out->local_sys);
    if (out->curve != curve) {
        sec_entity* copy = curve_copy(curve);
        if (!copy)
            return K_FAILED;
        if (out->curve)
            release_sec_entity(out->curve);
        out->curve = copy;
    }
    int st = transform_3d_entity(inv, out->curve);
    if (st != K_OK)
        return st;
    const int refine_sides = cur_fix_is_on(FIX_SWEEP_REFINE_SIDES);
    if (flag || refine_sides) {
        // The refinement into an equivalent entity belongs to the entity transforms; without
        // them the profile stays as moved.
        if (const auto refine = cnv_bound<cnv_trf_opts_fn>("transform_entity_opts")) {
            const double ident[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
            st = refine(ident, &out->curve,
                        refine_sides ? CNV_TRF_OPT_REFINE_SIDES : CNV_TRF_OPT_REFINE, 1, nullptr);
            if (st != K_OK)
                return st;
        }
    }
    if ((out->curve->type & SEC_TYPE_CODE_MASK) == SEC_ENT_ELLIPSE &&
        cur_fix_is_on(FIX_SWEEP_ELLIPSE_TURN)) {
        double fr[2];
        st = arc_entity_full_turn(out->curve, fr);
        if (st != K_OK)
            return st;
        if (start)
            *start = fr[1];
        if (end)
            *end = fr[1] + fr[0];
    }
    return K_OK;
}

int unpack_reparm_split_srf_prim(srf_prim** prim, const geom_record* srf, int32_t* type) {
    if (!srf)
        return K_FAILED;
    if (!prim || !type)
        return K_INVALID_INPUT;
    static const cnv_unpack_fn host = cnv_bound<cnv_unpack_fn>(UNPACK_REPARM_SPLIT_SRF_NAME);
    if (host && host(srf, 0, 0, type, prim) != 0)
        return K_OK;
    *type = srf->geom_type;
    *prim = srf->srf_prim_ptr;
    return K_OK;
}

int tab_cyl_quad_reparm(const geom_record* srf, prim_tab_cyl* prim, double** map) {
    if (!map)
        return 0;
    *map = nullptr;
    if (!srf || srf->geom_type != TAB_CYL || !prim || !prim->curve)
        return 0;
    sec_entity* curve = prim->curve;
    if ((curve->type & SEC_TYPE_CODE_MASK) != SEC_ENT_SPLINE)
        return 0;
    auto* spl = reinterpret_cast<sec_spline*>(curve);
    if (spl->tan_cond == SEC_TAN_PERIODIC)
        return 0;
    const double eps = get_new_part_eps();
    double ends[2][3];
    bool degenerate = false;
    for (int e = 0; e < 2; ++e) {
        double p[3], d1[3], d2[3];
        if (eval_section_entity(curve, e, p, d1, d2) != 0)
            return 0;
        if (9.0 * dot(d1, d1) + 1e-9 <= vector_length(d2) * eps) {
            degenerate = true;
            scvec(e == 0 ? 1.0 : -1.0, d2, d1);
            if (dot(d1, d1) < CNV_MIN_END_DER2)
                return 0;
        }
        copy_vector(d1, ends[e]);
    }
    const int32_t n = xar_count(&spl->i_pnts);
    if (!degenerate || n <= 2 || xar_count(&spl->params) != n || xar_count(&spl->tangts) != n)
        return 0;
    const double p0 = spl->params[0], pl = spl->params[n - 1];
    if (!(pl - p0 > 0.0))
        return 0;
    const int32_t mid = n / 2;
    const double s0 = (spl->params[mid] - p0) / (pl - p0);
    const double h = s0 * (1.0 - s0);
    if (h < 1e-9)
        return 0;
    // Re-derive the parameters from the chords over the old range, then the tangents with both
    // end tangents given. Points that repeat leave no parameter rule: nothing changes.
    std::vector<double> chord(n, 0.0);
    for (int32_t i = 1; i < n; ++i) {
        const double d = dist(spl->i_pnts[i - 1], spl->i_pnts[i]);
        if (!(d > 0.0) || !std::isfinite(d))
            return 0;
        chord[i] = chord[i - 1] + d;
    }
    const std::vector<double> old_params(spl->params, spl->params + n);
    std::vector<double> old_tangts(3 * static_cast<size_t>(n));
    std::memcpy(old_tangts.data(), spl->tangts, sizeof(double) * 3 * n);
    for (int32_t i = 0; i < n; ++i)
        spl->params[i] = i == n - 1 ? pl : p0 + (pl - p0) * chord[i] / chord[n - 1];
    const double s1 = (spl->params[mid] - p0) / (pl - p0);
    // The end derivatives are by the curve's unit parameter; the stored tangents by its own.
    scvec(1.0 / (pl - p0), ends[0], spl->tangts[0]);
    scvec(1.0 / (pl - p0), ends[1], spl->tangts[n - 1]);
    const int32_t cond = spl->tan_cond;
    spl->tan_cond = SEC_TAN_START | SEC_TAN_END;
    const int st = compute_spline_ent(curve);
    spl->tan_cond = cond;
    if (st != 0) {
        std::memcpy(spl->params, old_params.data(), sizeof(double) * n);
        std::memcpy(spl->tangts, old_tangts.data(), sizeof(double) * 3 * n);
        return 0;
    }
    const double m = (s0 - s1) / h, o = (s1 - s0 * s0) / h;
    double* q = static_cast<double*>(getmem(4 * sizeof(double)));
    q[0] = o * 0.5 + m * 0.25;
    q[1] = o + m;
    q[2] = m;
    q[3] = 0.5;
    *map = q;
    return 1;
}

int bilinear_u_tranfm(const geom_record* srf, const double* uv, double* uv_out, const double* der,
                      double* der_out, const double map[4]) {
    (void)srf;
    if (!map || (!uv && !der) || (uv && !uv_out) || (der && !der_out))
        return K_INVALID_INPUT;
    double factor = map[1];
    if (uv) {
        const double x = uv[0] - map[3];
        factor = map[1] + 2.0 * map[2] * x;
        uv_out[0] = map[0] + map[1] * x + map[2] * x * x;
        uv_out[1] = uv[1];
    }
    if (der) {
        // Su and Sv (three doubles each): Su divided by du'/du, Sv as it is.
        const bool defined = std::fabs(factor) > CNV_DERIV_EPS;
        for (int i = 0; i < 3; ++i) {
            der_out[i] = defined ? der[i] / factor : der[i];
            der_out[3 + i] = der[3 + i];
        }
        if (!defined && get_run_mode() != 0)
            iqel_printf(" bilinear_u_tranfm error : deriv not defined.\n");
    }
    return K_OK;
}

int cyl_splsrf_take_local_sys(const prim_cyl_splsrf* first, prim_cyl_splsrf* second) {
    if (!first || !second)
        return K_FAILED;
    if (local_sys_equal(first->local_sys, second->local_sys))
        return K_OK;
    double inv[4][3], r[4][3];
    if (invtranf(first->local_sys, inv) != 0)
        return K_FAILED;
    trfxtrf(inv, second->local_sys, r);
    const double rz[3] = {r[0][2], r[1][2], r[2][2] - 1.0};
    if (!(vector_length(rz) <= CNV_SYS_EPS) || !(std::fabs(r[3][0]) <= CNV_SYS_EPS) ||
        !(std::fabs(r[3][1]) <= CNV_SYS_EPS))
        return K_FAILED;
    const double theta = std::atan2(r[1][0], r[0][0]), h = r[3][2];
    double(*pts)[3] = second->splsrf.i_points;
    const int32_t n = pts ? xar_count(&pts) : 0;
    for (int32_t i = 0; i < n; ++i) {
        pts[i][1] += theta; // (radius, angle, height)
        pts[i][2] += h;
    }
    std::memcpy(second->local_sys, first->local_sys, sizeof second->local_sys);
    return K_OK;
}
