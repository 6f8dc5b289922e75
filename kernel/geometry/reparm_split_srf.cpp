// Reparametrised split surfaces made standard. Along an iso line C(p), p in [0, 1], of length L
// the arc-length parameter is s(p) / L; the table s(p) (with s' = |C'|) is inverted by Newton
// steps, and the new curve is C(p(t)) with derivative C'(p) dp/dt, dp/dt = L / s'(p) = 1 / ratio.
#include <geometry/reparm_split_srf.h>

#include <geometry/srf_conversions.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_transform.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_arclen_table.h>
#include <sectools/fcn_spline_approx.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>
#include <spline/splsrf_approx.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>

#include <cmath>
#include <string.h>

namespace {

// The host's patch box of a reparametrised split surface: (geom, box out in envlp order umin,
// vmin, umax, vmax) -> non-zero when it answered.
typedef int (*reparm_patch_fn)(const geom_record* geom, double box[4]);
constexpr const char* REPARM_PATCH_HOOK = "get_reparm_split_srf_patch";

constexpr double REPARM_MIN_LENGTH = 1e-9;
constexpr double REPARM_MIN_RATIO = 2e-9;
constexpr double REPARM_RATIO_FLOOR = 3e-9;
constexpr double REPARM_TRAIL = 1e-9;
constexpr double REPARM_BIG_DERIV = 999999999.9999999;

reparm_patch_fn reparm_patch_host() {
    const tal_func fn = tal_call(REPARM_PATCH_HOOK);
    return fn == tal_call_get_default() ? nullptr : reinterpret_cast<reparm_patch_fn>(fn);
}

// A stand-in record of the underlying surface over the patch box: the geometry's own record
// with the host's primitive and type, no contours. False without a primitive.
bool reparm_underlying(const geom_record* geom, geom_record* tmp) {
    srf_prim* prim = nullptr;
    int32_t type = 0;
    if (unpack_reparm_split_srf_prim(&prim, geom, &type) != K_OK || !prim)
        return false;
    *tmp = *geom;
    tmp->geom_type = type;
    tmp->srf_prim_ptr = prim;
    tmp->frst_cntr_ptr = nullptr;
    tmp->next_geom_ptr = nullptr;
    double box[4];
    if (get_reparm_split_srf_patch(box, geom) == K_OK) {
        tmp->envlp[0][0] = box[0];
        tmp->envlp[1][0] = box[1];
        tmp->envlp[0][1] = box[2];
        tmp->envlp[1][1] = box[3];
    }
    return true;
}

// The iso line of the underlying surface as a function on [0, 1]: constant parameter `index`
// at `value`, the other over range[2]; an optional arc-length reparametrisation.
struct reparm_iso_ctx {
    const geom_record* srf;
    int index;
    double value;
    double range[2];
    const reparm_iso_rec* rec; // null: no reparametrisation
};

int reparm_iso_eval(double t, void* data, double* pnt, double* der1, double* der2) {
    (void)der2;
    const auto* c = static_cast<const reparm_iso_ctx*>(data);
    const int other = 1 - c->index;
    const double span = c->range[1] - c->range[0];
    double p = c->range[0] + t * span, ratio = 1.0;
    if (c->rec)
        reparm_param(&ratio, c->rec, &p, p);
    double uv[2];
    uv[c->index] = c->value;
    uv[other] = p;
    double q[3], d1[6];
    const int st = eval_srf(c->srf, uv, q, d1, nullptr, nullptr);
    if (st != K_OK)
        return st;
    if (pnt)
        copy_vector(q, pnt);
    if (der1) {
        scvec(span, d1 + 3 * other, der1);
        // The new parameter's derivative: divided by the ratio, unless that would blow it up.
        if (c->rec && vector_length(der1) < ratio * REPARM_BIG_DERIV && ratio > 0.0)
            scvec(1.0 / ratio, der1, der1);
    }
    return K_OK;
}

sec_entity* reparm_fit(const reparm_iso_ctx& ctx, double tol) {
    sec_entity* s = alloc_spline();
    if (!s)
        return nullptr;
    const double params[2] = {0.0, 1.0};
    reparm_iso_ctx c = ctx;
    if (approx_fcn_with_spline_std_place(s, SPL_COND_TAN_START | SPL_COND_TAN_END, 2, params,
                                         reparm_iso_eval, &c, tol, -1) != K_OK) {
        release_spline(s);
        return nullptr;
    }
    return s;
}

// The context of the iso line of direction index at fraction x over the patch box.
bool reparm_iso_ctx_at(const geom_record* under, const double box[4], int index, double x,
                       reparm_iso_ctx* c) {
    c->srf = under;
    c->index = index;
    c->value = (1.0 - x) * box[2 * index] + x * box[2 * index + 1];
    const int other = 1 - index;
    c->range[0] = box[2 * other];
    c->range[1] = box[2 * other + 1];
    c->rec = nullptr;
    return true;
}

void reparm_release_rec(reparm_iso_rec* rec) {
    if (rec && rec->table) {
        release_spl_data(rec->table);
        rec->table = nullptr;
    }
}

} // namespace

extern "C" {

int get_reparm_split_srf_patch(double box[4], const geom_record* geom) {
    if (!box || !geom)
        return REPARM_NO_DATA;
    static const reparm_patch_fn host = reparm_patch_host();
    double env[4];
    if (host && host(geom, env) != 0) {
        box[0] = env[0];
        box[1] = env[2];
        box[2] = env[1];
        box[3] = env[3];
        return K_OK;
    }
    srf_prim* prim = nullptr;
    int32_t type = 0;
    if (unpack_reparm_split_srf_prim(&prim, geom, &type) != K_OK || !prim)
        return REPARM_NO_DATA;
    switch (type) {
    case SPLSRF: {
        const prim_splsrf& s = prim->splsrf;
        const int nu = s.u_params ? xar_count(&s.u_params) : 0;
        const int nv = s.v_params ? xar_count(&s.v_params) : 0;
        if (nu < 1 || nv < 1)
            return REPARM_NO_DATA;
        box[0] = s.u_params[0];
        box[1] = s.u_params[nu - 1];
        box[2] = s.v_params[0];
        box[3] = s.v_params[nv - 1];
        return K_OK;
    }
    case B_SPLSRF: {
        const prim_b_splsrf& b = prim->b_splsrf;
        const int nu = b.u_params ? xar_count(&b.u_params) : 0;
        const int nv = b.v_params ? xar_count(&b.v_params) : 0;
        if (nu < 1 || nv < 1)
            return REPARM_NO_DATA;
        box[0] = b.u_params[0];
        box[1] = b.u_params[nu - 1];
        box[2] = b.v_params[0];
        box[3] = b.v_params[nv - 1];
        return K_OK;
    }
    case RULED_SRF:
    case SRF_REV:
    case TAB_CYL:
        box[0] = 0.0;
        box[1] = 1.0;
        box[2] = 0.0;
        box[3] = 1.0;
        return K_OK;
    default:
        return REPARM_NO_DATA;
    }
}

sec_entity* fit_iso_spline(const geom_record* geom, int index, double value,
                           const double range[2]) {
    if (!geom || !range || (index != 0 && index != 1))
        return nullptr;
    geom_record under;
    if (!reparm_underlying(geom, &under))
        return nullptr;
    reparm_iso_ctx c{&under, index, value, {range[0], range[1]}, nullptr};
    return reparm_fit(c, get_new_part_eps());
}

sec_entity* reparm_iso_curve(const geom_record* geom, int index, double x) {
    double box[4];
    if (!geom || (index != 0 && index != 1) || get_reparm_split_srf_patch(box, geom) != K_OK)
        return nullptr;
    const double value = (1.0 - x) * box[2 * index] + x * box[2 * index + 1];
    const int other = 1 - index;
    const double range[2] = {box[2 * other], box[2 * other + 1]};
    return fit_iso_spline(geom, index, value, range);
}

spl_data* iso_arclen_data(const sec_entity* spline) {
    if (!spline || get_entity_type(spline) != SEC_ENT_SPLINE)
        return nullptr;
    const auto* s = reinterpret_cast<const sec_spline*>(spline);
    int n = s->i_pnts ? xar_count(&s->i_pnts) : 0;
    if (n < 1)
        return nullptr;
    // Trailing points that together lie within 1e-9 of the last one add nothing.
    double trail = 0.0;
    while (n > 1) {
        trail += dist(s->i_pnts[n - 1], s->i_pnts[n - 2]);
        if (trail > REPARM_TRAIL)
            break;
        --n;
    }
    if (n < 2)
        return nullptr;
    spl_data* d = alloc_spl_data();
    if (!d)
        return nullptr;
    if (ent_arclen_table(spline, n - 1, nullptr, d) != K_OK) {
        release_spl_data(d);
        return nullptr;
    }
    return d;
}

void iso_table_speed_bounds(spl_data* table, double bounds[2]) {
    double m = 1.0, big = 1.0;
    const int n = table && table->params ? xar_count(&table->params) : 0;
    const double L = n > 0 ? table->pnts[n - 1] : 0.0;
    if (n > 0 && L > REPARM_MIN_LENGTH) {
        for (int i = 0; i < n; ++i) {
            const double r = table->tangts[i] / L;
            m = std::fmin(m, r);
            big = std::fmax(big, r);
        }
        if (m < REPARM_MIN_RATIO) {
            const double f = REPARM_RATIO_FLOOR - m, k = L / (f + L);
            for (int i = 0; i < n; ++i) {
                table->pnts[i] = k * (f * table->params[i] + table->pnts[i]);
                table->tangts[i] = k * (f + table->tangts[i]);
            }
        }
    }
    if (bounds) {
        bounds[0] = m;
        bounds[1] = big;
    }
}

void iso_speed_bounds(const geom_record* geom, int index, double x, spl_data** data,
                      sec_entity** curve, double bounds[2]) {
    if (data)
        *data = nullptr;
    if (curve)
        *curve = nullptr;
    if (bounds)
        bounds[0] = bounds[1] = 1.0;
    sec_entity* c = reparm_iso_curve(geom, index, x);
    spl_data* d = c ? iso_arclen_data(c) : nullptr;
    if (d)
        iso_table_speed_bounds(d, bounds);
    if (data)
        *data = d;
    else if (d)
        release_spl_data(d);
    if (curve)
        *curve = c;
    else if (c)
        release_sec_entity(c);
}

int reparm_iso_data(const geom_record* geom, reparm_iso_rec* rec, int index, double x,
                    sec_entity** curve, double low, double high) {
    double box[4];
    if (!rec || !geom || (index != 0 && index != 1) ||
        get_reparm_split_srf_patch(box, geom) != K_OK)
        return REPARM_NO_DATA;
    const int other = 1 - index;
    rec->first = box[2 * other];
    rec->last = box[2 * other + 1];
    rec->length = 0.0;
    rec->table = nullptr;
    double bounds[2];
    spl_data* d = nullptr;
    iso_speed_bounds(geom, index, x, &d, curve, bounds);
    if (!d)
        return REPARM_NO_DATA;
    rec->table = d;
    rec->length = d->pnts[xar_count(&d->params) - 1];
    if (low < bounds[0] && bounds[1] < high) {
        reparm_release_rec(rec);
        return REPARM_UNIFORM;
    }
    return K_OK;
}

int arclen_to_param(double length, const reparm_iso_rec* rec, double* param, double* derivative) {
    if (!rec || !rec->table || !param || rec->length < REPARM_MIN_LENGTH)
        return K_FAILED;
    const spl_data* t = rec->table;
    const double L = rec->length;
    double lo = 0.0, hi = 1.0;
    double p = std::fmin(std::fmax(length / L, 0.0), 1.0);
    for (int it = 0; it < 100; ++it) {
        double s = 0.0, ds = 0.0;
        eval_spl_data(t, p, 0, &s, &ds, nullptr);
        const double f = s - length;
        if (std::fabs(f) <= 1e-14 * (1.0 + L)) {
            *param = p;
            if (derivative)
                *derivative = ds;
            return K_OK;
        }
        if (f < 0.0)
            lo = p;
        else
            hi = p;
        double next = ds > 0.0 ? p - f / ds : 0.5 * (lo + hi);
        if (!(next > lo && next < hi))
            next = 0.5 * (lo + hi); // Newton left the bracket: bisect
        if (hi - lo < 1e-16) {
            *param = next;
            eval_spl_data(t, next, 0, nullptr, derivative, nullptr);
            return K_OK;
        }
        p = next;
    }
    return K_FAILED;
}

int reparm_param(double* ratio, const reparm_iso_rec* rec, double* out, double t) {
    double r = 1.0, o = t;
    if (rec && rec->table && rec->length >= REPARM_MIN_LENGTH &&
        rec->last - rec->first >= REPARM_MIN_LENGTH) {
        const double span = rec->last - rec->first;
        double p = 0.0, ds = 0.0;
        if (arclen_to_param(rec->length * (t - rec->first) / span, rec, &p, &ds) == K_OK) {
            o = p * span + rec->first;
            r = ds / rec->length;
        }
    }
    if (out)
        *out = o;
    if (ratio)
        *ratio = r;
    return K_OK;
}

srf_prim* reparm_srf_rev_tab_cyl_low(const geom_record* geom, double low, double high, double tol,
                                     int* fitted_flag, int32_t* type) {
    geom_record under;
    double box[4];
    if (!geom || !reparm_underlying(geom, &under) || get_reparm_split_srf_patch(box, geom) != K_OK)
        return nullptr;
    if (under.geom_type != SRF_REV && under.geom_type != TAB_CYL)
        return nullptr;
    if (type)
        *type = under.geom_type;
    // The profile runs along v on a SRF_REV (constant u, direction 0) and along u on a TAB_CYL.
    const int index = under.geom_type == TAB_CYL ? 1 : 0;
    reparm_iso_rec rec{};
    sec_entity* curve = nullptr;
    const int st = reparm_iso_data(geom, &rec, index, 0.0, &curve, low, high);
    if (curve)
        release_sec_entity(curve);
    srf_prim* out = nullptr;
    if (st == REPARM_UNIFORM) {
        copy_surface_prim(under.geom_type, under.srf_prim_ptr, &out);
        return out;
    }
    if (st != K_OK)
        return nullptr;
    reparm_iso_ctx c;
    reparm_iso_ctx_at(&under, box, index, 0.0, &c);
    c.rec = &rec;
    sec_entity* fitted = reparm_fit(c, tol);
    reparm_release_rec(&rec);
    if (!fitted)
        return nullptr;
    if (copy_surface_prim(under.geom_type, under.srf_prim_ptr, &out) != K_OK || !out) {
        release_sec_entity(fitted);
        return nullptr;
    }
    // The fitted curve lies in world space: into the primitive's own system.
    sec_entity** slot = under.geom_type == TAB_CYL ? &out->tab_cyl.curve : &out->srf_rev.curve;
    double inv[4][3];
    invtranf(out->plane.local_sys, inv);
    trf_mesh_pnts(fitted, inv);
    release_sec_entity(*slot);
    *slot = fitted;
    *fitted_flag = 1;
    return out;
}

srf_prim* reparm_ruled_low(const geom_record* geom, double low, double high, double tol,
                           int* fitted, int32_t* type) {
    geom_record under;
    double box[4];
    if (!geom || !reparm_underlying(geom, &under) ||
        get_reparm_split_srf_patch(box, geom) != K_OK || under.geom_type != RULED_SRF)
        return nullptr;
    if (type)
        *type = RULED_SRF;
    reparm_iso_rec rec{};
    const int st = reparm_iso_data(geom, &rec, 1, 0.5, nullptr, low, high);
    srf_prim* out = nullptr;
    if (st == REPARM_UNIFORM) {
        copy_surface_prim(RULED_SRF, under.srf_prim_ptr, &out);
        return out;
    }
    if (st != K_OK)
        return nullptr;
    sec_entity* c[2] = {nullptr, nullptr};
    for (int k = 0; k < 2; ++k) {
        reparm_iso_ctx ctx;
        reparm_iso_ctx_at(&under, box, 1, k, &ctx);
        ctx.rec = &rec;
        c[k] = reparm_fit(ctx, tol);
    }
    reparm_release_rec(&rec);
    if (!c[0] || !c[1]) {
        for (sec_entity* e : c)
            if (e)
                release_sec_entity(e);
        return nullptr;
    }
    out = alloc_surf_prim(RULED_SRF);
    if (!out) {
        release_sec_entity(c[0]);
        release_sec_entity(c[1]);
        return nullptr;
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            out->ruled_srf.local_sys[i][j] = i == j ? 1.0 : 0.0;
    out->ruled_srf.height = 0.0;
    out->ruled_srf.curve_1 = c[0];
    out->ruled_srf.curve_2 = c[1];
    *fitted = 1;
    return out;
}

namespace {

// The surface re-evaluated through the arc-length maps of both directions.
struct reparm_srf_ctx {
    const geom_record* srf;
    const reparm_iso_rec* rec[2]; // per parameter u, v
};

int reparm_srf_eval(const double uv[2], void* data, double* pnt, double* su, double* sv,
                    double* suv) {
    const auto* c = static_cast<const reparm_srf_ctx*>(data);
    double old[2], ratio[2];
    for (int k = 0; k < 2; ++k)
        reparm_param(&ratio[k], c->rec[k], &old[k], uv[k]);
    double p[3], d1[6], d2[9];
    const int st = eval_srf(c->srf, old, p, d1, suv ? d2 : nullptr, nullptr);
    if (st != K_OK)
        return st;
    if (pnt)
        copy_vector(p, pnt);
    // d old_k / d new_k = 1 / ratio_k.
    if (su)
        scvec(1.0 / ratio[0], d1, su);
    if (sv)
        scvec(1.0 / ratio[1], d1 + 3, sv);
    if (suv)
        scvec(1.0 / (ratio[0] * ratio[1]), d2 + 3, suv);
    return K_OK;
}

} // namespace

srf_prim* reparm_spline_srf_low(const geom_record* geom, double low, double high, double tol,
                                int* fitted, int32_t* type) {
    geom_record under;
    double box[4];
    if (!geom || !reparm_underlying(geom, &under) ||
        get_reparm_split_srf_patch(box, geom) != K_OK ||
        (under.geom_type != SPLSRF && under.geom_type != B_SPLSRF))
        return nullptr;
    if (type)
        *type = under.geom_type;
    // rec[k]: the map of parameter k, from the iso line along k (constant other parameter).
    reparm_iso_rec rec[2] = {};
    int st[2];
    for (int k = 0; k < 2; ++k)
        st[k] = reparm_iso_data(geom, &rec[k], 1 - k, 0.5, nullptr, low, high);
    srf_prim* out = nullptr;
    if (st[0] == REPARM_UNIFORM && st[1] == REPARM_UNIFORM) {
        copy_surface_prim(under.geom_type, under.srf_prim_ptr, &out);
        return out;
    }
    if ((st[0] != K_OK && st[0] != REPARM_UNIFORM) || (st[1] != K_OK && st[1] != REPARM_UNIFORM)) {
        reparm_release_rec(&rec[0]);
        reparm_release_rec(&rec[1]);
        return nullptr;
    }
    out = alloc_surf_prim(SPLSRF);
    reparm_srf_ctx ctx{&under, {&rec[0], &rec[1]}};
    const double up[2] = {box[0], box[1]}, vp[2] = {box[2], box[3]};
    const int32_t ends[2] = {0, 0};
    const int fs = out ? approx_fcn_with_splsrf_place(out, ends, nullptr, up, vp, 2, 2,
                                                      reparm_srf_eval, &ctx, tol, -1)
                       : K_FAILED;
    reparm_release_rec(&rec[0]);
    reparm_release_rec(&rec[1]);
    if (fs != K_OK) {
        if (out)
            release_surface(SPLSRF, out);
        return nullptr;
    }
    if (type)
        *type = SPLSRF;
    *fitted = 1;
    return out;
}

srf_prim* reparm_srf_rev_tab_cyl(const geom_record* geom, double low, double high, double tol,
                                 int32_t* type) {
    int fitted = 0;
    return reparm_srf_rev_tab_cyl_low(geom, low, high, tol, &fitted, type);
}

srf_prim* reparm_ruled(const geom_record* geom, double low, double high, double tol,
                       int32_t* type) {
    int fitted = 0;
    return reparm_ruled_low(geom, low, high, tol, &fitted, type);
}

srf_prim* reparm_spline_srf(const geom_record* geom, double low, double high, double tol,
                            int32_t* type) {
    int fitted = 0;
    return reparm_spline_srf_low(geom, low, high, tol, &fitted, type);
}

int reparm_split_srf_to_std(const geom_record* geom, srf_prim** out, int32_t* type) {
    if (out)
        *out = nullptr;
    geom_record under;
    if (!geom || !reparm_underlying(geom, &under))
        return 0;
    const double tol = get_new_part_eps() / 10.0;
    srf_prim* made = nullptr;
    int32_t made_type = under.geom_type;
    int fitted = 0;
    switch (under.geom_type) {
    case SPLSRF:
    case B_SPLSRF:
        made = reparm_spline_srf_low(geom, REPARM_BAND_LOW, REPARM_BAND_HIGH, tol, &fitted,
                                     &made_type);
        break;
    case RULED_SRF:
        made = reparm_ruled_low(geom, REPARM_BAND_LOW, REPARM_BAND_HIGH, tol, &fitted, &made_type);
        break;
    case SRF_REV:
    case TAB_CYL:
        made = reparm_srf_rev_tab_cyl_low(geom, REPARM_BAND_LOW, REPARM_BAND_HIGH, tol, &fitted,
                                          &made_type);
        break;
    default:
        return 0;
    }
    if (!made)
        return 0;
    if (out)
        *out = made;
    else
        release_surface(made_type, made);
    if (type)
        *type = made_type;
    // A copy of the underlying primitive is no new one.
    return fitted ? 1 : 0;
}

} // extern "C"
