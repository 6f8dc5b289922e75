// Deformation of section entities by three scale factors along the axes of a system.
#include <sectools/ent_deform.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/conic_ent.h>
#include <sectools/ellipse_forms.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_arc_recog.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_list.h>
#include <sectools/ent_xform.h>
#include <sectools/fcn_spline_approx.h>
#include <sectools/special_ent.h>
#include <store/part_accuracy.h>

#include <cmath>

#include "ent_cast.h"

using sectools_detail::as;
using sectools_detail::code_of;

namespace {

double dfm_len(const double* v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void dfm_map_point(const double trf[4][3], double* p) {
    double q[3];
    trfxpnt(trf, p, q);
    p[0] = q[0], p[1] = q[1], p[2] = q[2];
}

void dfm_map_dir(const double trf[4][3], double* v) {
    double q[3];
    trfxpntcs(trf, v, q);
    v[0] = q[0], v[1] = q[1], v[2] = q[2];
}

// The source evaluated at t and carried by the map (the spline approximation's callback).
struct dfm_approx_data {
    const sec_entity* ent;
    const double (*trf)[3];
};

int dfm_approx_eval(double t, void* data, double* pnt, double* der1, double* /*der2*/) {
    const auto* d = static_cast<const dfm_approx_data*>(data);
    double p[3] = {0, 0, 0}, v[3] = {0, 0, 0};
    eval_section_entity(d->ent, t, p, v, nullptr);
    if (pnt != nullptr)
        trfxpnt(d->trf, p, pnt);
    if (der1 != nullptr)
        trfxpntcs(d->trf, v, der1);
    return 0;
}

// The point of a component at its start (end 0) or end (end 1) in the composite's direction.
void dfm_comp_end(const sec_compref& r, int end, double* p) {
    const int at_one = (end == 1) == (r.component_flip >= 0);
    p[0] = p[1] = p[2] = 0.0;
    eval_section_entity(r.component_ptr, at_one ? 1.0 : 0.0, p, nullptr, nullptr);
}

double dfm_dist2(const double* a, const double* b) {
    const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

} // namespace

int update_ret_status(int status, int* accumulated) {
    if (accumulated == nullptr)
        return status;
    const int acc = *accumulated;
    if (acc != 0 && acc != DEFORM_GAP && acc != DEFORM_NOTE && !user_run_mode())
        iqel_printf("update_ret_status: unknown ret_status: %d\n", acc);
    if (status == 0)
        return 0;
    if (status == DEFORM_NOTE) {
        if (acc != DEFORM_GAP)
            *accumulated = DEFORM_NOTE;
        return 0;
    }
    *accumulated = status;
    return status == DEFORM_GAP ? 0 : status;
}

int deform_trf_from_scales(const double csys[4][3], const double* scales, double trf[4][3]) {
    if (csys == nullptr || scales == nullptr || trf == nullptr)
        return K_INVALID_INPUT;
    double inv[4][3];
    if (invtranf(csys, inv) != 0)
        return K_INVALID_INPUT;
    double s[4][3] = {{scales[0], 0, 0}, {0, scales[1], 0}, {0, 0, scales[2]}, {0, 0, 0}};
    double ls[4][3];
    trfxtrf(csys, s, ls);
    trfxtrf(ls, inv, trf);
    return 0;
}

int arc_deform_is_similar(const double csys[4][3], const double* scales, const sec_entity* ent) {
    if (csys == nullptr || scales == nullptr || ent == nullptr)
        return 0;
    double axis[3] = {0.0, 0.0, 1.0}, centre[3];
    switch (code_of(ent)) {
    case SEC_ENT_ARC:
        for (int k = 0; k < 3; ++k)
            centre[k] = as<sec_arc>(ent)->center[k];
        break;
    case SEC_ENT_ARC_Z:
        for (int k = 0; k < 3; ++k) {
            centre[k] = as<sec_arc_z>(ent)->center[k];
            axis[k] = as<sec_arc_z>(ent)->z_vec[k];
        }
        break;
    case SEC_ENT_TRF_ARC:
        for (int k = 0; k < 3; ++k) {
            centre[k] = as<sec_trf_arc>(ent)->center[k];
            axis[k] = as<sec_trf_arc>(ent)->z_vec[k];
        }
        break;
    default:
        return 0;
    }
    double a[3][3], o[3];
    get_vectors(csys, a[0], a[1], a[2], o);
    const double len[3] = {dfm_len(a[0]) * scales[0], dfm_len(a[1]) * scales[1],
                           dfm_len(a[2]) * scales[2]};
    // A centre off the line through the origin along the arc's axis moves sideways unevenly.
    double v[3];
    for (int k = 0; k < 3; ++k)
        v[k] = centre[k] - o[k];
    if (dfm_len(v) > get_model_eps() && isvecpar(axis, v) == 0)
        return 0;
    // The plane of the arc must be scaled evenly: the two other scaled axes equally long, and
    // the remaining axis along the arc's.
    for (int r = 0; r < 3; ++r) {
        const double e = std::fabs(len[(r + 1) % 3] - len[(r + 2) % 3]);
        if (e < 1e-9 && isvecpar(a[r], axis) != 0)
            return 1;
    }
    return 0;
}

int deform_arc_to_arc(const double trf[4][3], sec_entity* ent) {
    if (ent == nullptr || trf == nullptr)
        return K_INVALID_INPUT;
    switch (code_of(ent)) {
    case SEC_ENT_ARC_Z: {
        auto* a = as<sec_arc_z>(ent);
        dfm_map_point(trf, a->center);
        dfm_map_point(trf, a->end1);
        dfm_map_point(trf, a->end2);
        dfm_map_dir(trf, a->z_vec);
        normalize_vector(a->z_vec, a->z_vec);
        double r[3];
        for (int k = 0; k < 3; ++k)
            r[k] = a->end1[k] - a->center[k];
        a->radius = dfm_len(r);
        return 0;
    }
    case SEC_ENT_TRF_ARC: {
        auto* a = as<sec_trf_arc>(ent);
        dfm_map_point(trf, a->center);
        dfm_map_dir(trf, a->x_vec);
        dfm_map_dir(trf, a->y_vec);
        const double b = dfm_len(a->x_vec);
        if (b > 0.0)
            for (int k = 0; k < 3; ++k) {
                a->x_vec[k] /= b;
                a->y_vec[k] /= b;
            }
        a->radius *= b;
        dfm_map_dir(trf, a->z_vec);
        normalize_vector(a->z_vec, a->z_vec);
        return 0;
    }
    default:
        dbg_err_crash("deform_arc_to_arc", "invalid type");
        return DEFORM_NOT_AN_ARC;
    }
}

int deform_ellipse_rec(const double trf[4][3], sec_entity* ellipse) {
    if (ellipse == nullptr || !is_ellipse_code(code_of(ellipse)))
        return K_INVALID_INPUT;
    if (trf == nullptr)
        return 0;
    auto* e = as<sec_conic>(ellipse);
    // The semi-diameters c1 x and c2 y stay conjugate under an affine map.
    double x[3], y[3], z[3], o[3];
    get_vectors(e->local_sys, x, y, nullptr, o);
    for (int k = 0; k < 3; ++k) {
        x[k] *= e->c1;
        y[k] *= e->c2;
    }
    dfm_map_dir(trf, x);
    dfm_map_dir(trf, y);
    dfm_map_point(trf, o);
    dfm_map_point(trf, e->end1);
    dfm_map_point(trf, e->end2);
    e->c1 = dfm_len(x);
    e->c2 = dfm_len(y);
    normalize_vector(x, x);
    normalize_vector(y, y);
    cross(x, y, z);
    normalize_vector(z, z);
    put_vectors(e->local_sys, x, y, z, o);
    // An orthonormal frame of the deformed ellipse's plane; the principal axes are found in it.
    double py[3], plane[4][3];
    cross(z, x, py);
    put_vectors(plane, x, py, z, o);
    const int32_t flip = e->flip;
    const int status = ellipse_to_principal_axis_in_frame(ellipse, plane, ellipse);
    e->flip = flip;
    return status;
}

int deform_by_transform(const deform_context* ctx, const sec_entity* ent, sec_entity** out) {
    if (ctx == nullptr || ent == nullptr || out == nullptr)
        return K_INVALID_INPUT;
    sec_entity* copy = curve_copy(ent);
    if (copy == nullptr)
        return K_FAILED;
    int status = 0;
    if (code_of(copy) == SEC_ENT_COORD_SYS && dont_deform_csys())
        dfm_map_point(ctx->trf, as<sec_coord_sys>(copy)->local_sys[3]);
    else
        status = transform_3d_entity(ctx->trf, copy);
    if (status != 0) {
        release_sec_entity(copy);
        copy = nullptr;
    }
    *out = copy;
    return status;
}

int deform_ellipse(const deform_context* ctx, const sec_entity* ent, sec_entity** out) {
    if (ctx == nullptr || ent == nullptr || out == nullptr)
        return K_INVALID_INPUT;
    sec_entity* copy = curve_copy(ent);
    if (copy == nullptr)
        return K_FAILED;
    const int status = deform_ellipse_rec(ctx->trf, copy);
    if (status != 0) {
        release_sec_entity(copy);
        *out = nullptr;
        return status;
    }
    // A circular result is kept as an arc in its own axes.
    sec_entity* arc = nullptr;
    if (circular_ellipse_to_arc(copy, &arc) == 0 && arc != nullptr) {
        release_sec_entity(copy);
        copy = arc;
    }
    *out = copy;
    return 0;
}

int deform_by_spline_approx(const deform_context* ctx, const sec_entity* ent, sec_entity** out) {
    if (ctx == nullptr || ent == nullptr || out == nullptr)
        return K_INVALID_INPUT;
    sec_entity* spline = nullptr;
    int status = alloc_entity(SEC_ENT_SPLINE, &spline);
    if (status == 0) {
        dfm_approx_data data{ent, ctx->trf};
        const double params[2] = {0.0, 1.0};
        status = approx_fcn_with_spline_std_place(spline, 3, 2, params, dfm_approx_eval, &data,
                                                  get_model_eps(), -1);
    }
    if (status != 0) {
        release_sec_entity(spline);
        spline = nullptr;
    }
    *out = spline;
    return status;
}

int deform_circular_entity(const deform_context* ctx, const sec_entity* ent, sec_entity** out,
                           int allow_conic) {
    if (ctx == nullptr || ent == nullptr || out == nullptr)
        return K_INVALID_INPUT;
    if (ctx->csys != nullptr && ctx->scales != nullptr &&
        arc_deform_is_similar(ctx->csys, ctx->scales, ent)) {
        sec_entity* copy = curve_copy(ent);
        if (copy == nullptr)
            return K_FAILED;
        int status;
        if (code_of(copy) != SEC_ENT_ARC && deform_arc_fixed())
            status = deform_arc_to_arc(ctx->trf, copy);
        else
            status = transform_3d_entity(ctx->trf, copy);
        if (status != 0) {
            release_sec_entity(copy);
            copy = nullptr;
        }
        *out = copy;
        return status;
    }
    if (allow_conic) {
        sec_entity* conic = nullptr;
        int status = alloc_entity(SEC_ENT_ELLIPSE, &conic);
        if (status == 0)
            status = arc_to_ellipse(ent, conic);
        if (status == 0)
            status = deform_ellipse(ctx, conic, out);
        else
            *out = nullptr;
        release_sec_entity(conic);
        return status;
    }
    return deform_by_spline_approx(ctx, ent, out);
}

int deform_compcrv(const deform_context* ctx, const sec_entity* ent, sec_entity** out,
                   int allow_conic) {
    if (ctx == nullptr || ent == nullptr || out == nullptr)
        return K_INVALID_INPUT;
    if (code_of(ent) != SEC_ENT_COMPCRV) {
        dbg_err_crash("deform_compcrv", "Not implemented case.");
        return K_NOT_IMPLEMENTED;
    }
    const auto* src = as<sec_compcrv>(ent);
    sec_entity* copy = curve_copy(ent);
    if (copy == nullptr)
        return K_FAILED;
    auto* c = as<sec_compcrv>(copy);
    const double eps = get_model_eps(), tol2 = eps * eps;
    const int32_t n = xar_count(&c->comprefs);
    int acc = 0, error = 0;
    for (int32_t i = 0; i < n && i < xar_count(&src->comprefs); ++i) {
        sec_entity* deformed = nullptr;
        const int st = deform_3d_entity(ctx->csys, ctx->scales, ctx->trf,
                                        src->comprefs[i].component_ptr, &deformed, allow_conic);
        error = update_ret_status(st, &acc);
        if (error != 0) {
            release_sec_entity(deformed);
            break;
        }
        // The copy's own component gives way to the deformed one, which the copy owns.
        sec_compref& r = c->comprefs[i];
        if (r.copied)
            release_sec_entity(r.component_ptr);
        r.component_ptr = deformed;
        r.copied = 1;
        if (i > 0) {
            double prev_end[3], start[3];
            dfm_comp_end(c->comprefs[i - 1], 1, prev_end);
            dfm_comp_end(r, 0, start);
            if (dfm_dist2(prev_end, start) > tol2)
                update_ret_status(DEFORM_GAP, &acc);
        }
    }
    if (error != 0) {
        release_sec_entity(copy);
        *out = nullptr;
        return acc;
    }
    if (n > 0) {
        double first[3], last[3];
        dfm_comp_end(c->comprefs[0], 0, first);
        dfm_comp_end(c->comprefs[n - 1], 1, last);
        const double d2 = dfm_dist2(first, last);
        if (c->closed && d2 > tol2)
            c->closed = 0;
        else if (!c->closed && d2 < tol2)
            c->closed = 1;
    }
    *out = copy;
    return acc;
}

int deform_cosmetic_entity(const deform_context* ctx, const sec_entity* ent, sec_entity** out,
                           int allow_conic) {
    if (ctx == nullptr || ent == nullptr || out == nullptr)
        return K_INVALID_INPUT;
    if (code_of(ent) != SEC_ENT_COSMETIC) {
        dbg_err_crash("deform_cosmetic_entity", "Not implemented case.");
        return K_NOT_IMPLEMENTED;
    }
    sec_entity* copy = curve_copy(ent);
    if (copy == nullptr)
        return K_FAILED;
    const auto* src = as<sec_cosmetic>(ent);
    auto* c = as<sec_cosmetic>(copy);
    int acc = 0;
    if (src->owner_type == SEC_COSM_OWNER_PLANE) {
        sec_entity* head = nullptr;
        sec_entity* tail = nullptr;
        int error = 0;
        const sec_entity* e = src->cosm_disp_ents != nullptr ? *src->cosm_disp_ents : nullptr;
        for (; e != nullptr && error == 0; e = e->next_line_ptr) {
            sec_entity* deformed = nullptr;
            const int st = deform_3d_entity(ctx->csys, ctx->scales, ctx->trf,
                                            const_cast<sec_entity*>(e), &deformed, allow_conic);
            error = update_ret_status(st, &acc);
            if (error != 0) {
                release_sec_entity(deformed);
                break;
            }
            deformed->next_line_ptr = nullptr;
            deformed->prev_line_ptr = tail;
            if (tail != nullptr)
                tail->next_line_ptr = deformed;
            else
                head = deformed;
            tail = deformed;
        }
        if (error != 0) {
            release_entity_list(head);
            release_sec_entity(copy);
            *out = nullptr;
            return acc;
        }
        if (c->cosm_disp_ents == nullptr)
            c->cosm_disp_ents = static_cast<sec_entity**>(getmem(sizeof(sec_entity*)));
        release_entity_list(*c->cosm_disp_ents);
        *c->cosm_disp_ents = head;
    }
    *out = copy;
    return acc;
}

int deform_3d_entity(const double csys[4][3], const double* scales, const double trf[4][3],
                     sec_entity* ent, sec_entity** out, int allow_conic) {
    if (ent == nullptr || out == nullptr)
        return K_INVALID_INPUT;
    deform_context ctx{scales, csys, {}};
    if (trf != nullptr) {
        copy_matrix(trf, ctx.trf);
    } else {
        const int st = deform_trf_from_scales(csys, scales, ctx.trf);
        if (st != 0)
            return st;
    }
    sec_entity* result = nullptr;
    int status;
    switch (code_of(ent)) {
    case SEC_ENT_POINT:
    case SEC_ENT_LINE:
    case SEC_ENT_CENTER_LINE:
    case SEC_ENT_SLINE:
    case SEC_ENT_SPLINE:
    case SEC_ENT_AXIS_LINE:
    case SEC_ENT_COORD_SYS:
    case SEC_ENT_B_SPLINE:
    case SEC_ENT_SPLINE2ND:
    case SEC_ENT_CRV_FR_EQN:
        status = deform_by_transform(&ctx, ent, &result);
        break;
    case SEC_ENT_ELLIPSE:
        status = deform_ellipse(&ctx, ent, &result);
        break;
    case SEC_ENT_COMPCRV:
        status = deform_compcrv(&ctx, ent, &result, allow_conic);
        break;
    case SEC_ENT_COSMETIC:
        status = deform_cosmetic_entity(&ctx, ent, &result, allow_conic);
        break;
    case SEC_ENT_CYL_SPLINE:
        status = allow_conic ? deform_by_spline_approx(&ctx, ent, &result)
                             : deform_circular_entity(&ctx, ent, &result, allow_conic);
        break;
    case SEC_ENT_ARC:
    case SEC_ENT_ARC_Z:
    case SEC_ENT_TRF_ARC:
        status = deform_circular_entity(&ctx, ent, &result, allow_conic);
        break;
    case SEC_ENT_UV_CURVE:
        status = deform_uv_curve_g(csys, scales, ent, &result);
        break;
    default:
        dbg_err_crash("deform_3d_entity", "Not implemented case.");
        return K_NOT_IMPLEMENTED;
    }
    int acc = 0;
    if (update_ret_status(status, &acc) != 0 || result == nullptr) {
        // The caller's cell and the source stay as they were.
        release_sec_entity(result);
        return acc != 0 ? acc : K_FAILED;
    }
    if (*out == ent)
        release_sec_entity(ent);
    *out = result;
    return acc;
}

int deform_3d_entity_std(const double csys[4][3], const double* scales, sec_entity* ent,
                         sec_entity** out) {
    return deform_3d_entity(csys, scales, nullptr, ent, out, 1);
}
