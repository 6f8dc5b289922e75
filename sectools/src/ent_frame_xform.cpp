// The planar frame transform of section entities, entities put onto a height, and the lifting of
// section entities into space through their arc_z forms.
#include "ent_cast.h"
#include <sectools/circ_ent.h>
#include <sectools/conic_ent.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_frame_xform.h>
#include <sectools/ent_type.h>
#include <sectools/ent_xform.h>
#include <sectools/fcn_spline_approx.h>
#include <sectools/spline.h>

#include <kernel/status.h>
#include <qb/mass.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <store/part_accuracy.h>

#include <initializer_list>
#include <math.h>
#include <stddef.h>
#include <string.h>

namespace {

using sectools_detail::as;
using sectools_detail::code_of;

constexpr double FX_EPS = 1e-9;
constexpr double FX_TWO_PI = 6.283185307179586;
constexpr int32_t FX_READ_ONLY_POINT = SEC_FLAG_READ_ONLY | SEC_ENT_POINT;

typedef int (*fx_frame_fn)(const double frame[4][3], sec_entity* ent);

fx_frame_fn fx_frame_entity_function() {
    static const fx_frame_fn f = [] {
        const tal_func g = tal_call("transform_frame");
        return g == tal_call_get_default() ? nullptr : reinterpret_cast<fx_frame_fn>(g);
    }();
    return f;
}

// A point mapped by the frame with its z then set to 0.
void fx_flat(const double frame[4][3], double* p) {
    trfxpnt(frame, p, p);
    p[2] = 0.0;
}

// A point mapped keeping its own z (a z below 1e-9 in magnitude written back as 0).
void fx_keep_z(const double frame[4][3], double* p) {
    trfxpnt(frame, p, p);
    if (fabs(p[2]) < FX_EPS)
        p[2] = 0.0;
}

bool fx_mirrors(const double frame[4][3]) {
    double x[3], y[3], z[3];
    get_vectors(frame, x, y, z, nullptr);
    return vol(x, y, z) < 0.0;
}

void fx_xar_flat(const double frame[4][3], sec_vec3* pts) {
    const int32_t n = pts ? xar_count(&pts) : 0;
    for (int32_t i = 0; i < n; ++i)
        fx_flat(frame, pts[i]);
}

void fx_xar_points(const double frame[4][3], sec_vec3* pts) {
    const int32_t n = pts ? xar_count(&pts) : 0;
    for (int32_t i = 0; i < n; ++i)
        trfxpnt(frame, pts[i], pts[i]);
}

// The sketched text: its attach point, the inverse frame kept as a 4 x 4 matrix, its height and
// its text's angle, width factor and display lists.
void fx_sketched_text(const double frame[4][3], sec_entity* ent, double s) {
    sec_sketched_text* st = as<sec_sketched_text>(ent);
    fx_flat(frame, st->att_point);
    double inv[4][3];
    invtranf(frame, inv);
    matrix_to_matrix4(inv, st->inv_frame);
    st->height_in_sec_units *= s;
    sec_text* text = reinterpret_cast<sec_text*>(st->text_ptr);
    if (!text)
        return;
    text->height = st->height_in_sec_units;
    double x[3], y[3], z[3];
    get_vectors(frame, x, y, z, nullptr);
    double angle = text->angle + atan2(x[1], x[0]) * 180.0 / 3.141592653589793;
    angle = fmod(angle, 360.0);
    if (angle < 0.0)
        angle += 360.0;
    text->angle = angle;
    if (vol(x, y, z) < 0.0)
        text->width_factor = -text->width_factor;
    transform_frame_list(frame, text->first_stroke);
    transform_frame_list(frame, text->bounding_box);
}

} // namespace

extern "C" {

int transform_frame(const double frame[4][3], sec_entity* ent) {
    if (!frame || !ent) {
        dbg_err_crash("transform_frame", "NULL pointer");
        return K_INVALID_INPUT;
    }
    const double s = get_transform_scale(frame);
    const int32_t word = ent->type & SEC_MASK_PLANAR_TRF;
    if (word == FX_READ_ONLY_POINT || word == SEC_ENT_POINT || word == SEC_ENT_FILLED_POINT) {
        fx_flat(frame, as<sec_point>(ent)->pnt);
        return K_OK;
    }
    if ((word & ~SEC_TYPE_CODE_MASK) != 0 && code_of(ent) != SEC_ENT_CENTER_LINE)
        return ENT_XF_NO_RULE;
    switch (code_of(ent)) {
    case SEC_ENT_LINE:
    case SEC_ENT_CENTER_LINE:
        fx_flat(frame, as<sec_line>(ent)->end1);
        fx_flat(frame, as<sec_line>(ent)->end2);
        return K_OK;
    case SEC_ENT_ARROW:
        fx_flat(frame, as<sec_arrow>(ent)->end1);
        fx_flat(frame, as<sec_arrow>(ent)->end2);
        return K_OK;
    case SEC_ENT_ARC: {
        sec_arc* a = as<sec_arc>(ent);
        // The passage keeps the arc's flip; under a mirror the arc must run the mirrored way.
        if (trf_arc_via_arc_z(ent, ent, frame) == K_OK && fx_mirrors(frame))
            a->flip = a->flip == -1 ? 1 : -1;
        a->center[2] = a->end1[2] = a->end2[2] = 0.0;
        return K_OK;
    }
    case SEC_ENT_CIRCLE:
        fx_flat(frame, as<sec_circle>(ent)->center);
        as<sec_circle>(ent)->radius *= s;
        return K_OK;
    case SEC_ENT_SPLINE: {
        sec_spline* sp = as<sec_spline>(ent);
        const int32_t n = sp->i_pnts ? xar_count(&sp->i_pnts) : 0;
        const int32_t nt = sp->tangts ? xar_count(&sp->tangts) : 0;
        for (int32_t i = 0; i < n; ++i)
            fx_keep_z(frame, sp->i_pnts[i]);
        for (int32_t i = 0; i < nt; ++i)
            matrix_x_vector(frame, sp->tangts[i], sp->tangts[i]);
        return K_OK;
    }
    case SEC_ENT_ARC_Z: {
        sec_arc_z* a = as<sec_arc_z>(ent);
        trfxpnt(frame, a->center, a->center);
        trfxpnt(frame, a->end1, a->end1);
        trfxpnt(frame, a->end2, a->end2);
        matrix_x_vector(frame, a->z_vec, a->z_vec);
        if (s > 0.0)
            scvec(1.0 / s, a->z_vec, a->z_vec);
        a->radius *= s;
        return K_OK;
    }
    case SEC_ENT_B_SPLINE: {
        sec_b_spline* b = as<sec_b_spline>(ent);
        const int32_t n = b->c_pnts ? xar_count(&b->c_pnts) : 0;
        const int32_t nw = b->weights ? xar_count(&b->weights) : 0;
        double m4[4][4];
        matrix_to_matrix4(frame, m4);
        for (int32_t i = 0; i < n; ++i) {
            if (b->weights && i < nw)
                weighted_point_x_matrix4(b->c_pnts[i], b->weights[i], m4, b->c_pnts[i]);
            else
                trfxpnt(frame, b->c_pnts[i], b->c_pnts[i]);
            if (fabs(b->c_pnts[i][2]) < FX_EPS)
                b->c_pnts[i][2] = 0.0;
        }
        return K_OK;
    }
    case SEC_ENT_COORD_SYS: {
        sec_coord_sys* cs = as<sec_coord_sys>(ent);
        trfxtrf(frame, cs->local_sys, cs->local_sys);
        double o[3];
        get_vectors(cs->local_sys, nullptr, nullptr, nullptr, o);
        o[2] = 0.0;
        put_vectors(cs->local_sys, nullptr, nullptr, nullptr, o);
        if (s > 0.0)
            scale_orient(cs->local_sys, 1.0 / s);
        return K_OK;
    }
    case SEC_ENT_TEXT:
        fx_flat(frame, as<sec_text>(ent)->coord);
        return K_OK;
    case SEC_ENT_DATUM:
    case SEC_ENT_AXIS: {
        sec_axis_datum* d = as<sec_axis_datum>(ent);
        if (d->line_ptr)
            transform_frame(frame, d->line_ptr);
        if (d->text_ptr)
            transform_frame(frame, d->text_ptr);
        return K_OK;
    }
    case SEC_ENT_POLYLINE:
        fx_xar_points(frame, as<sec_polyline>(ent)->pnts);
        return K_OK;
    case SEC_ENT_SKETCHED_TEXT:
        fx_sketched_text(frame, ent, s);
        return K_OK;
    case SEC_ENT_RIGID_GROUP: {
        sec_rg_entity* g = as<sec_rg_entity>(ent);
        trfxtrf(frame, g->placement_matr, g->placement_matr);
        get_vectors(g->placement_matr, nullptr, nullptr, nullptr, g->att_point);
        return K_OK;
    }
    case SEC_ENT_ELLIPSE:
    case SEC_ENT_PARABOLA:
    case SEC_ENT_HYPERBOLA:
    case SEC_ENT_FULL_ELLIPSE:
        return transform_3d_entity(frame, ent);
    case SEC_ENT_MULTILINE:
        fx_xar_flat(frame, as<sec_multiline>(ent)->seg_starts);
        fx_xar_flat(frame, as<sec_multiline>(ent)->seg_ends);
        return K_OK;
    case SEC_ENT_POLYGON:
    case SEC_ENT_IMAGE:
        fx_xar_points(frame, as<sec_polygon>(ent)->vertex);
        return K_OK;
    case SEC_ENT_FRAME: {
        const fx_frame_fn f = fx_frame_entity_function();
        return f ? f(frame, ent) : ENT_XF_NO_RULE;
    }
    case SEC_ENT_OLE: {
        sec_ole_obj* obj = as<sec_ole_ent>(ent)->obj;
        if (obj) {
            double x[3], y[3];
            get_vectors(frame, x, y, nullptr, nullptr);
            trfxpnt(frame, obj->point, obj->point);
            obj->size[0] *= vector_length(x);
            obj->size[1] *= vector_length(y);
        }
        return K_OK;
    }
    case SEC_ENT_PLACEHOLDER:
        fx_flat(frame, as<sec_placeholder>(ent)->coord);
        return K_OK;
    case SEC_ENT_TRAIN: {
        sec_train* t = as<sec_train>(ent);
        const int32_t n = t->components ? xar_count(&t->components) : 0;
        int status = K_OK;
        for (int32_t i = 0; i < n; ++i)
            if (t->components[i].component_ptr &&
                transform_frame(frame, t->components[i].component_ptr) != K_OK)
                status = K_FAILED;
        return status;
    }
    default:
        return ENT_XF_NO_RULE;
    }
}

int reverse_arc_by_reflection(sec_entity* ent) {
    if (!ent || code_of(ent) != SEC_ENT_ARC) {
        dbg_err_crash("reverse_arc_by_reflection", "not an arc");
        return K_INVALID_INPUT;
    }
    const sec_arc* a = as<sec_arc>(ent);
    // The mirror in the line through the centre that halves the angle between the end radii.
    double r1[3], r2[3], d[3];
    vsub3(a->end1, a->center, r1);
    vsub3(a->end2, a->center, r2);
    r1[2] = r2[2] = 0.0;
    normalize_vector(r1, r1);
    normalize_vector(r2, r2);
    vadd(r1, r2, d);
    if (normalize_vector(d, d) != 0) {
        // Opposite radii: the mirror line is perpendicular to both.
        d[0] = -r1[1], d[1] = r1[0], d[2] = 0.0;
    }
    auto mirror = [&](const double* v, double* out) {
        const double k = 2.0 * (d[0] * v[0] + d[1] * v[1]);
        out[0] = k * d[0] - v[0];
        out[1] = k * d[1] - v[1];
        out[2] = v[2];
    };
    const double ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0}, ez[3] = {0, 0, 1};
    double x[3], y[3], mc[3], org[3];
    mirror(ex, x);
    mirror(ey, y);
    mirror(a->center, mc);
    vsub3(a->center, mc, org);
    org[2] = 0.0;
    double frame[4][3];
    put_vectors(frame, x, y, ez, org);
    return transform_frame(frame, ent);
}

int transform_frame_list(const double frame[4][3], sec_entity* first) {
    int status = K_OK;
    for (sec_entity* e = first; e; e = e->next_line_ptr) {
        const int s = transform_frame(frame, e);
        if (s != K_OK)
            status = s;
    }
    return status;
}

int set_entity_coords(sec_entity* ent, double h, sec_entity** out, int refit) {
    if (!ent) {
        dbg_err_crash("set_entity_coords", "NULL pointer");
        return K_INVALID_INPUT;
    }
    const ent_type_info* info = get_ent_info_by_type(ent->type);
    if (!info)
        return K_OK;
    if (info->props & ENT_PROP_ENDS) {
        double p[3];
        for (int32_t slot : {ENT_SLOT_END1, ENT_SLOT_END2}) {
            p[0] = p[1] = p[2] = 0.0;
            get_int_from_entity(ent, slot, p, ENT_FIELD_VEC_BYTES);
            p[2] = h;
            set_int_in_entity(ent, slot, p, ENT_FIELD_VEC_BYTES);
        }
    }
    if (info->props & ENT_PROP_CENTER) {
        double p[3] = {0, 0, 0};
        get_int_from_entity(ent, ENT_SLOT_CENTER, p, ENT_FIELD_VEC_BYTES);
        p[2] = h;
        set_int_in_entity(ent, ENT_SLOT_CENTER, p, ENT_FIELD_VEC_BYTES);
    }
    switch (info->class_bit) {
    case ENT_CLASS_SPLINE: {
        sec_spline* sp = as<sec_spline>(ent);
        const int32_t n = sp->i_pnts ? xar_count(&sp->i_pnts) : 0;
        const int32_t nt = sp->tangts ? xar_count(&sp->tangts) : 0;
        for (int32_t i = 0; i < n; ++i)
            sp->i_pnts[i][2] = h;
        for (int32_t i = 0; i < nt; ++i)
            sp->tangts[i][2] = 0.0;
        if (code_of(ent) == SEC_ENT_SPLINE2ND) {
            sec_spline2nd* s2 = as<sec_spline2nd>(ent);
            if (s2->der2st)
                s2->der2st[2] = 0.0;
            if (s2->der2end)
                s2->der2end[2] = 0.0;
        }
        break;
    }
    case ENT_CLASS_B_SPLINE: {
        sec_b_spline* b = as<sec_b_spline>(ent);
        const int32_t n = b->c_pnts ? xar_count(&b->c_pnts) : 0;
        const int32_t nw = b->weights ? xar_count(&b->weights) : 0;
        for (int32_t i = 0; i < n; ++i)
            b->c_pnts[i][2] = h * (b->weights && i < nw ? b->weights[i] : 1.0);
        break;
    }
    case ENT_CLASS_CONIC: {
        sec_conic* c = as<sec_conic>(ent);
        double x[3], y[3], z[3], o[3];
        get_vectors(c->local_sys, x, y, z, o);
        const bool flat = fabs(x[2]) <= FX_EPS && fabs(y[2]) <= FX_EPS && fabs(z[0]) <= FX_EPS &&
                          fabs(z[1]) <= FX_EPS && fabs(z[2] - 1.0) <= FX_EPS &&
                          fabs(o[2] - h) <= FX_EPS;
        if (refit && out) {
            if (flat)
                return K_OK;
            x[2] = y[2] = 0.0;
            if (vector_length(x) < FX_EPS || vector_length(y) < FX_EPS) {
                dbg_err_crash("set_entity_coords", "W-skipped conic perp. to plane");
                return K_OK;
            }
            sec_entity* copy = curve_copy(ent);
            const int status = entity_to_conic_at_height(copy, out, h, 0);
            release_sec_entity(copy);
            return status;
        }
        x[2] = y[2] = 0.0;
        o[2] = h;
        const double lx = vector_length(x), ly = vector_length(y);
        if (lx == 0.0 || ly == 0.0) {
            dbg_err_syserr("set_entity_coords", "W-skipped conic perp. to plane");
            return K_OK;
        }
        c->c1 *= lx;
        c->c2 *= ly;
        scvec(1.0 / lx, x, x);
        scvec(1.0 / ly, y, y);
        cross(x, y, z);
        put_vectors(c->local_sys, x, y, z, o);
        break;
    }
    case ENT_CLASS_POLYLINE: {
        sec_polyline* p = as<sec_polyline>(ent);
        const int32_t n = p->pnts ? xar_count(&p->pnts) : 0;
        for (int32_t i = 0; i < n; ++i)
            p->pnts[i][2] = h;
        break;
    }
    default:
        break;
    }
    if (info->role & ENT_ROLE_TEXT && code_of(ent) == SEC_ENT_TEXT)
        as<sec_text>(ent)->coord[2] = h;
    return K_OK;
}

int set_entity_z0(sec_entity* ent) {
    return set_entity_coords(ent, 0.0, nullptr, 0);
}

int entity_to_arc_z_form(sec_entity* ent, sec_entity** out) {
    if (!ent || !out)
        return K_INVALID_INPUT;
    *out = ent;
    if (code_of(ent) == SEC_ENT_COMPCRV) {
        sec_compcrv* c = as<sec_compcrv>(ent);
        const int32_t n = c->comprefs ? xar_count(&c->comprefs) : 0;
        for (int32_t i = 0; i < n; ++i) {
            sec_compref& ref = c->comprefs[i];
            if (!ref.copied || !ref.component_ptr)
                continue;
            sec_entity* made = nullptr;
            const int status = entity_to_arc_z_form(ref.component_ptr, &made);
            if (status != K_OK)
                return status;
            if (made != ref.component_ptr) {
                release_sec_entity(ref.component_ptr);
                ref.component_ptr = made;
            }
        }
        return K_OK;
    }
    const ent_type_info* info = get_ent_info_by_type(ent->type);
    if (!info || info->class_bit != ENT_CLASS_CIRCULAR ||
        (info->props & (ENT_PROP_OWN_AXIS | ENT_PROP_XYZ_VECS)) != 0)
        return K_OK;
    sec_entity* made = nullptr;
    const int status = alloc_entity(SEC_ENT_ARC_Z, &made);
    if (status != K_OK)
        return status;
    if (info->props & ENT_PROP_ENDS) {
        make_arc_z_from_arc(ent, made);
    } else {
        const sec_circle* c = as<sec_circle>(ent);
        sec_arc_z* a = as<sec_arc_z>(made);
        copy_vector(c->center, a->center);
        a->radius = c->radius;
        const double r[3] = {c->radius, 0, 0};
        vadd(c->center, r, a->end1);
        copy_vector(a->end1, a->end2);
        a->t0 = 0.0, a->t1 = FX_TWO_PI;
        a->z_vec[0] = a->z_vec[1] = 0.0, a->z_vec[2] = 1.0;
        a->flip = c->flip;
        a->id = c->id;
        a->gen_info = c->gen_info;
    }
    *out = made;
    return K_OK;
}

int lift_entity_list(const double frame[4][3], sec_entity** cell) {
    if (!frame || !cell)
        return K_INVALID_INPUT;
    int result = K_OK;
    for (sec_entity* e = *cell; e;) {
        sec_entity* next = e->next_line_ptr;
        sec_entity* made = nullptr;
        int status = entity_to_arc_z_form(e, &made);
        if (status == K_OK && made != e) {
            // The new form takes the old one's place in the list.
            made->prev_line_ptr = e->prev_line_ptr;
            made->next_line_ptr = e->next_line_ptr;
            if (e->prev_line_ptr)
                e->prev_line_ptr->next_line_ptr = made;
            else
                *cell = made;
            if (e->next_line_ptr)
                e->next_line_ptr->prev_line_ptr = made;
            e->next_line_ptr = e->prev_line_ptr = nullptr;
            release_sec_entity(e);
        }
        if (status == K_OK)
            status = transform_3d_entity(frame, made);
        if (status != K_OK)
            result = status;
        e = next;
    }
    return result;
}

int lift_entity_copy(const double frame[4][3], const sec_entity* ent, sec_entity** out) {
    if (!frame || !ent || !out)
        return K_INVALID_INPUT;
    sec_entity* copy = curve_copy(ent);
    if (!copy)
        return K_FAILED;
    copy->next_line_ptr = copy->prev_line_ptr = nullptr;
    const int status = lift_entity_list(frame, &copy);
    *out = copy;
    return status;
}

} // extern "C"

// ---- The general transform ------------------------------------------------------------------

namespace {

// What the approximation's evaluator needs: the curve and the frame that moves it.
struct gxf_curve_data {
    const sec_entity* ent;
    const double (*frame)[3];
};

// The moved curve at t: the curve's point mapped by the frame, its derivatives by the frame's
// axes.
int gxf_eval_mapped(double t, void* data, double* pnt, double* der1, double* der2) {
    const gxf_curve_data& d = *static_cast<const gxf_curve_data*>(data);
    double p[3], d1[3], d2[3];
    const int status = eval_section_entity(d.ent, t, p, der1 ? d1 : nullptr, der2 ? d2 : nullptr);
    if (status != K_OK)
        return status;
    if (pnt)
        trfxpnt(d.frame, p, pnt);
    if (der1)
        trfxpntcs(d.frame, d1, der1);
    if (der2)
        trfxpntcs(d.frame, d2, der2);
    return K_OK;
}

bool gxf_keeps_kind(int32_t code) {
    switch (code) {
    case SEC_ENT_POINT:
    case SEC_ENT_LINE:
    case SEC_ENT_CENTER_LINE:
    case SEC_ENT_SLINE:
    case SEC_ENT_AXIS_LINE:
        return true;
    default:
        return false;
    }
}

bool gxf_by_spline(int32_t code) {
    switch (code) {
    case SEC_ENT_ARC:
    case SEC_ENT_CIRCLE:
    case SEC_ENT_SPLINE:
    case SEC_ENT_ARC_Z:
    case SEC_ENT_B_SPLINE:
    case SEC_ENT_TRF_ARC:
    case SEC_ENT_ELLIPSE:
    case SEC_ENT_PARABOLA:
    case SEC_ENT_HYPERBOLA:
    case SEC_ENT_FULL_ELLIPSE:
    case SEC_ENT_SPLINE2ND:
    case SEC_ENT_CRV_FR_EQN:
        return true;
    default:
        return false;
    }
}

// The stored points of a point or line mapped by the frame.
void gxf_map_points(const double frame[4][3], sec_entity* ent) {
    if (code_of(ent) == SEC_ENT_POINT) {
        double* p = as<sec_point>(ent)->pnt;
        trfxpnt(frame, p, p);
        return;
    }
    // Lines and the three-dimensional lines keep their ends at the same place in the record.
    static_assert(offsetof(sec_line, end1) == offsetof(sec_line3d, end1) &&
                  offsetof(sec_line, end2) == offsetof(sec_line3d, end2));
    sec_line* l = as<sec_line>(ent);
    trfxpnt(frame, l->end1, l->end1);
    trfxpnt(frame, l->end2, l->end2);
}

// `made` takes the place of `ent` in its list: the links and the id pass over and the
// neighbours point at `made`; `ent` is left unlinked with id -1.
void gxf_take_place(sec_entity* ent, sec_entity* made) {
    made->prev_line_ptr = ent->prev_line_ptr;
    made->next_line_ptr = ent->next_line_ptr;
    if (ent->prev_line_ptr)
        ent->prev_line_ptr->next_line_ptr = made;
    if (ent->next_line_ptr)
        ent->next_line_ptr->prev_line_ptr = made;
    made->id = ent->id;
    ent->next_line_ptr = ent->prev_line_ptr = nullptr;
    ent->id = -1;
}

} // namespace

extern "C" {

int gen_transform_entity(sec_entity** cell, const double frame[4][3], sec_entity** out) {
    if (out)
        *out = nullptr;
    if (!cell || !*cell || !frame) {
        dbg_err_crash("gen_transform_entity", "NULL pointer");
        return K_INVALID_INPUT;
    }
    sec_entity* ent = *cell;
    const int32_t code = code_of(ent);
    if (gxf_keeps_kind(code)) {
        sec_entity* target = ent;
        if (out) {
            target = curve_copy(ent);
            if (!target)
                return K_FAILED;
            target->next_line_ptr = target->prev_line_ptr = nullptr;
        }
        gxf_map_points(frame, target);
        if (out)
            *out = target;
        return K_OK;
    }
    if (!gxf_by_spline(code)) {
        iqel_printf("gen_transform_entity: Wrong entity type.\n");
        return ENT_XF_NO_RULE;
    }
    sec_entity* spline = alloc_spline();
    if (!spline)
        return K_FAILED;
    gxf_curve_data data{ent, frame};
    sec_spline* s = as<sec_spline>(spline);
    resize_spline(spline, 2);
    s->flip = 1;
    s->params[0] = 0.0, s->params[1] = 1.0;
    gxf_eval_mapped(0.0, &data, s->i_pnts[0], nullptr, nullptr);
    gxf_eval_mapped(1.0, &data, s->i_pnts[1], nullptr, nullptr);
    // The starting parameters apart from the spline's own array, which the approximation refills.
    const double starts[2] = {0.0, 1.0};
    const int32_t tan_cond = SEC_TAN_START | SEC_TAN_END;
    const int status = approx_fcn_with_spline_std_place(
        spline, tan_cond, 2, starts, &gxf_eval_mapped, &data, get_model_eps(), -1);
    if (status != K_OK) {
        release_spline(spline);
        return status;
    }
    if (out) {
        *out = spline;
        return K_OK;
    }
    gxf_take_place(ent, spline);
    release_sec_entity(ent);
    *cell = spline;
    return K_OK;
}

} // extern "C"
