// Curves read off procedural surfaces, the uv trace of an entity on a surface, an entity's end
// point with the surface normal there, and points on singular lines (see
// topology/srf_gen_curves.h).
#include <topology/srf_gen_curves.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_eval_hermite.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_xform.h>
#include <sectools/pnts_on_line.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/srf_projection.h>
#include <topology/srf_sing_find.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Parameters within this of 0 or 1 are the ruled surface's boundary curves.
constexpr double SGC_END_TOL = 1e-9;
// Cross-section parameters may lie this far outside the fillet's v range.
constexpr double SGC_SECTION_TOL = 1e-9;

const prim_srf_rev* sgc_prim(const geom_record* srf, int32_t type) {
    if (!srf || srf->geom_type != type || !srf->srf_prim_ptr)
        return nullptr;
    return reinterpret_cast<const prim_srf_rev*>(srf->srf_prim_ptr);
}

// A copy of `curve` mapped by the local frame `local` and then by the surface system `sys`, into
// *out. 1 on success.
int sgc_copy_placed(const sec_entity* curve, const double sys[4][3], const double local[4][3],
                    sec_entity** out) {
    if (!curve || !out)
        return 0;
    sec_entity* c = curve_copy(curve);
    if (!c)
        return 0;
    double m[4][3];
    trfxtrf(sys, local, m);
    if (transform_3d_entity(m, c) != K_OK) {
        release_sec_entity(c);
        return 0;
    }
    release_sec_entity(*out);
    *out = c;
    return 1;
}

void sgc_identity(double m[4][3]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = i == j ? 1.0 : 0.0;
}

bool sgc_finite3(const double* v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

bool sgc_is_line(const sec_entity* ent) {
    switch (ent->type & SEC_TYPE_CODE_MASK) {
    case SEC_ENT_LINE:
    case SEC_ENT_CENTER_LINE:
    case SEC_ENT_SLINE:
    case SEC_ENT_AXIS_LINE:
    case SEC_ENT_LINE_ALIAS:
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" {

int ruled_srf_end_curve(const geom_record* srf, sec_entity** out, double t) {
    if (!out || !srf || srf->geom_type != RULED_SRF || !srf->srf_prim_ptr || !std::isfinite(t))
        return 0;
    const prim_ruled_srf* p = &srf->srf_prim_ptr->ruled_srf;
    if (std::fabs(t) <= SGC_END_TOL) {
        if (!p->curve_1)
            return 0;
        sec_entity* c = curve_copy(p->curve_1);
        if (!c)
            return 0;
        release_sec_entity(*out);
        *out = c;
        return 1;
    }
    if (std::fabs(t - 1.0) <= SGC_END_TOL) {
        double lift[4][3];
        sgc_identity(lift);
        lift[3][2] = p->height;
        return sgc_copy_placed(p->curve_2, p->local_sys, lift, out);
    }
    return 0;
}

int srf_rev_curve_at(const geom_record* srf, sec_entity** out, double angle) {
    const prim_srf_rev* p = sgc_prim(srf, SRF_REV);
    if (!p || !std::isfinite(angle))
        return 0;
    const double c = std::cos(angle), s = std::sin(angle);
    double turn[4][3];
    sgc_identity(turn);
    turn[0][0] = c, turn[1][0] = s;  // the image of X
    turn[0][1] = -s, turn[1][1] = c; // the image of Y
    return sgc_copy_placed(p->curve, p->local_sys, turn, out);
}

int tab_cyl_curve_at(const geom_record* srf, sec_entity** out, double distance) {
    if (!srf || srf->geom_type != TAB_CYL || !srf->srf_prim_ptr || !std::isfinite(distance))
        return 0;
    const prim_tab_cyl* p = &srf->srf_prim_ptr->tab_cyl;
    double move[4][3];
    sgc_identity(move);
    move[3][2] = distance;
    return sgc_copy_placed(p->curve, p->local_sys, move, out);
}

int fillet_srf_curve_at(const geom_record* srf, double value, sec_entity** out) {
    if (!out || !srf || srf->geom_type != FILLET_SRF || !srf->srf_prim_ptr || !std::isfinite(value))
        return 0;
    const prim_fillet_srf* p = &srf->srf_prim_ptr->fillet_srf;
    if (!p->pnt_spline || (p->pnt_spline->type & SEC_TYPE_CODE_MASK) != SEC_ENT_SPLINE)
        return 0;
    const sec_spline* ps = reinterpret_cast<const sec_spline*>(p->pnt_spline);
    const double range = p->par_v_1 - p->par_v_0;
    if (!(std::fabs(range) > 0.0))
        return 0;
    std::vector<double> vs;
    const int32_t np = xar_count(&ps->params);
    for (int32_t i = 0; i < np; ++i) {
        const double v = (ps->params[i] - p->par_v_0) / range;
        if (v >= -SGC_SECTION_TOL && v <= 1.0 + SGC_SECTION_TOL)
            vs.push_back(std::clamp(v, 0.0, 1.0));
    }
    const int32_t n = static_cast<int32_t>(vs.size());
    if (n < 2)
        return 0;
    sec_entity* e = alloc_spline();
    if (!e)
        return 0;
    resize_spline(e, n);
    sec_spline* s = reinterpret_cast<sec_spline*>(e);
    for (int32_t i = 0; i < n; ++i) {
        const double uv[2] = {value, vs[i]};
        double der1[6];
        if (eval_srf(srf, uv, s->i_pnts[i], der1, nullptr, nullptr) != K_OK) {
            release_sec_entity(e);
            return 0;
        }
        copy_vector(der1 + 3, s->tangts[i]);
        s->params[i] = vs[i];
    }
    s->tan_cond = SEC_TAN_START | SEC_TAN_END;
    release_sec_entity(*out);
    *out = e;
    return 1;
}

int cyl_splsrf_iso_circle(const geom_record* srf, double value, int dir, double tol, double* radius,
                          double centre[3], double axis[3]) {
    if (!srf || srf->geom_type != CYL_SPLSRF || !srf->srf_prim_ptr || !radius || !centre || !axis ||
        (dir != 0 && dir != 1) || !std::isfinite(value) || !std::isfinite(tol))
        return 0;
    const prim_cyl_splsrf* p = &srf->srf_prim_ptr->cyl_splsrf;
    const double* knots = dir == 0 ? p->splsrf.v_params : p->splsrf.u_params;
    const int32_t n = xar_count(dir == 0 ? &p->splsrf.v_params : &p->splsrf.u_params);
    if (n < 2)
        return 0;
    std::vector<double> samples(3 * static_cast<size_t>(n));
    double(*pts)[3] = reinterpret_cast<double(*)[3]>(samples.data());
    for (int32_t i = 0; i < n; ++i) {
        const double uv[2] = {dir == 0 ? value : knots[i], dir == 0 ? knots[i] : value};
        if (eval_splsrf(&p->splsrf, 1, uv, pts[i], nullptr, nullptr, nullptr) != K_OK)
            return 0;
    }
    const double* a = pts[0];
    const double* b = pts[n - 1];
    if (std::fabs(a[0] - b[0]) > tol || std::fabs(a[2] - b[2]) > tol)
        return 0;
    double d[3], u[3];
    vsub3(b, a, d);
    if (normalize_vector(d, u) != VEC_OK) {
        // The iso-line closes on itself: the samples must share the radius and the height.
        u[0] = 0.0, u[1] = 1.0, u[2] = 0.0;
    }
    if (!pnts_on_line_tol(n, pts, tol, a, u))
        return 0;
    const srf_local_sys& sys = p->local_sys;
    double z[3] = {sys[0][2], sys[1][2], sys[2][2]};
    double zu[3];
    if (normalize_vector(z, zu) != VEC_OK)
        return 0;
    *radius = a[0];
    for (int k = 0; k < 3; ++k) {
        centre[k] = sys[3][k] + a[2] * zu[k];
        axis[k] = zu[k];
    }
    return 1;
}

int entity_samples_to_uv(const geom_record* srf, const sec_entity* ent, int32_t n, double tol,
                         ent_uv_trace* trace) {
    if (!srf || !ent || !trace || n < 2)
        return K_INVALID_INPUT;
    if (trace->uv)
        xar_resize(&trace->uv, 0);
    else
        trace->uv = static_cast<double(*)[2]>(xar_alloc(0, sizeof(double[2]), n));
    if (trace->outside)
        xar_resize(&trace->outside, 0);
    else
        trace->outside = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), n));
    trace->box[0] = trace->box[1] = 1e300;
    trace->box[2] = trace->box[3] = -1e300;
    double prev_p[3] = {0, 0, 0}, prev_uv[2] = {0, 0};
    for (int32_t i = 0; i < n; ++i) {
        const double x = i == n - 1 ? 1.0 : static_cast<double>(i) / (n - 1);
        double p[3];
        const int est = eval_section_entity(ent, x, p, nullptr, nullptr);
        if (est != K_OK)
            return est;
        double guess[2] = {prev_uv[0], prev_uv[1]};
        const double* ref = nullptr;
        if (i > 0) {
            // The first-order step: the uv step whose image by S_u, S_v is the 3D step.
            double der1[6], step[3], duv[2];
            vsub3(p, prev_p, step);
            if (eval_srf(srf, prev_uv, nullptr, der1, nullptr, nullptr) == K_OK &&
                pullback(reinterpret_cast<const double(*)[3]>(der1), step, duv) == 0) {
                double img[3];
                lincom(duv[0], der1, duv[1], der1 + 3, img);
                const double l2 = dot(img, img);
                const double r = l2 > 0.0 ? dot(step, step) / l2 : 0.0;
                double f = 0.0;
                if (std::fabs(r - 1.0) <= 0.01)
                    f = 1.0;
                else if (r > 0.1 && r < 9.0)
                    f = std::sqrt(r);
                guess[0] += f * duv[0];
                guess[1] += f * duv[1];
            }
            ref = guess;
        }
        double uv[2] = {guess[0], guess[1]};
        const int st = xyz_to_uv_periodic(srf, p, ref, tol, uv);
        int32_t outside = 0;
        if (st == SRF_GEN_SAMPLE_OUTSIDE)
            outside = 1;
        else if (st != K_OK && st != SRF_GEN_SAMPLE_FAR)
            return st;
        xar_append(&trace->uv, 1, uv);
        xar_append(&trace->outside, 1, &outside);
        trace->box[0] = std::min(trace->box[0], uv[0]);
        trace->box[1] = std::min(trace->box[1], uv[1]);
        trace->box[2] = std::max(trace->box[2], uv[0]);
        trace->box[3] = std::max(trace->box[3], uv[1]);
        copy_vector(p, prev_p);
        prev_uv[0] = uv[0];
        prev_uv[1] = uv[1];
    }
    return K_OK;
}

void free_ent_uv_trace(ent_uv_trace* trace) {
    if (!trace)
        return;
    xar_free(&trace->uv);
    xar_free(&trace->outside);
}

int entity_tangent_on_srf(double pnt[3], const sec_entity* ent, const geom_record* srf, double t,
                          double normal[3]) {
    if (!pnt || !ent || !srf || !normal || !std::isfinite(t))
        return K_INVALID_INPUT;
    double p[3], at[3];
    if (sgc_is_line(ent)) {
        double d1[3];
        int st = eval_section_entity(ent, t, p, d1, nullptr);
        if (st != K_OK)
            return st;
        double u[3];
        if (normalize_vector(d1, u) != VEC_OK)
            return K_INVALID_INPUT;
        const double inward = t < 0.5 ? 1.0 : -1.0;
        lincom(1.0, p, inward * 2.0 * get_new_part_eps(), u, at);
    } else {
        const int st = eval_section_entity_limit(ent, t, t < 0.5 ? 1 : -1, p, nullptr, nullptr);
        if (st != K_OK)
            return st;
        copy_vector(p, at);
    }
    double uv[2];
    const int pst = xyz_to_uv(srf, at, uv);
    if (pst != K_OK)
        return pst;
    const int nst = eval_srf(srf, uv, nullptr, nullptr, nullptr, normal);
    if (nst != K_OK)
        return nst;
    copy_vector(p, pnt);
    return K_OK;
}

int pnt_on_sing_line_of_srf(const geom_record* srf, const double pnt[3], double tol) {
    if (!srf || !pnt || !sgc_finite3(pnt) || !std::isfinite(tol))
        return 0;
    double params[SRF_SING_FIND_MAX], tols[SRF_SING_FIND_MAX];
    int32_t dirs[SRF_SING_FIND_MAX];
    const int n = find_srf_sing_lines_eps(srf, nullptr, params, dirs, tols);
    for (int i = 0; i < n; ++i) {
        // A singular line maps to one point: any uv on it gives that point.
        double uv[2];
        if (dirs[i] == 0) {
            uv[0] = 0.5 * (srf->envlp[0][0] + srf->envlp[1][0]);
            uv[1] = params[i];
        } else {
            uv[0] = params[i];
            uv[1] = 0.5 * (srf->envlp[0][1] + srf->envlp[1][1]);
        }
        double q[3];
        if (eval_srf(srf, uv, q, nullptr, nullptr, nullptr) != K_OK)
            continue;
        if (dist(q, pnt) <= tol)
            return 1;
    }
    return 0;
}

} // extern "C"
