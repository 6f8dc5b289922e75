// Transforms of section entities by 4 x 4 matrices and placements: the per-type rules, the
// chain and array forms, uniform scaling, the arc's passage through its arc_z form and the
// planar transform of section entities.
#include "ent_cast.h"
#include "xform_host.h"
#include <hooks/hooks.h>
#include <sectools/circ_ent.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_xform.h>

#include <kernel/status.h>
#include <qb/har.h>
#include <qb/mass.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <math.h>
#include <string.h>

namespace {

using sectools_detail::as;
using sectools_detail::code_of;
using sectools_xform::bound_or_null;

typedef double xf_m4[4][4];

// A type word of 0 is the oldest form of a line.
constexpr int32_t XF_LINE_DEFAULT = SEC_ENT_LINE;
// The tolerance of the test that a matrix keeps the xy plane's normal.
constexpr double XF_PLANE_EPS = 1e-9;

// The host function that transforms the frame entity (type 52) by a placement.
typedef int (*xf_frame_fn)(const double placement[4][3], sec_entity* ent);
// The host hook that transforms a UV-curve's local geometry; non-zero: done.

xf_frame_fn xf_frame_function() {
    static const xf_frame_fn f = reinterpret_cast<xf_frame_fn>(bound_or_null("transform_frame"));
    return f;
}

// The sign of the matrix's orientation: -1 for a mirror.
double xf_orientation(const double m4[4][4]) {
    return vol(m4[0], m4[1], m4[2]) < 0.0 ? -1.0 : 1.0;
}

void xf_point(double* p, const double m4[4][4]) {
    point_x_matrix4(p, m4, p);
}

void xf_dir(double* v, const double m4[4][4]) {
    direction_x_matrix4(v, m4, v);
}

// A local system composed with the matrix and, when asked, brought back to unit axes.
void xf_local_sys(sec_sys43 sys, const double m4[4][4], double inv_scale, bool rescale) {
    matrix_x_matrix4_to_matrix(sys, m4, sys);
    if (rescale)
        scale_orient(sys, inv_scale);
}

// The points of a growable array of points, at most `n` of them (never past the array).
void xf_xar_points(sec_vec3* pts, int32_t n, const double m4[4][4]) {
    if (!pts)
        return;
    const int32_t have = xar_count(&pts);
    if (n > have)
        n = have;
    point_array_x_matrix4(pts, n, m4, pts);
}

void xf_spline_arrays(sec_vec3* pnts, sec_vec3* tangts, const double m4[4][4]) {
    const int32_t n = pnts ? xar_count(&pnts) : 0;
    const int32_t nt = tangts ? xar_count(&tangts) : 0;
    for (int32_t i = 0; i < n; ++i) {
        xf_point(pnts[i], m4);
        if (i < nt)
            xf_dir(tangts[i], m4);
    }
}

// Arcs and circles: the switch and the plane test. True when the transform may go on.
bool xf_arc_allowed(const double m4[4][4]) {
    if (should_xform_kdm_arc_or_e_circle() == 0) {
        if (get_run_mode())
            dbg_err_crash("transform_3d_entity", "arcs and circles cannot be transformed.");
        return false;
    }
    if (fabs(m4[2][0]) > XF_PLANE_EPS || fabs(m4[2][1]) > XF_PLANE_EPS ||
        fabs(m4[2][3]) > XF_PLANE_EPS) {
        dbg_err_crash("transform_3d_entity",
                      "arcs and circles cannot be transformed out of xy plane");
        return false;
    }
    return true;
}

void xf_b_spline(sec_b_spline* b, const double m4[4][4]) {
    const int32_t n = b->c_pnts ? xar_count(&b->c_pnts) : 0;
    const int32_t nw = b->weights ? xar_count(&b->weights) : 0;
    for (int32_t i = 0; i < n; ++i) {
        if (b->weights && i < nw)
            weighted_point_x_matrix4(b->c_pnts[i], b->weights[i], m4, b->c_pnts[i]);
        else
            xf_point(b->c_pnts[i], m4);
    }
}

void xf_huge_b_spline(sec_huge_b_spline* b, const double m4[4][4]) {
    const int32_t n = b->c_pnts ? har_total(b->c_pnts) : 0;
    const int32_t nw = b->weights ? har_total(b->weights) : 0;
    for (int32_t i = 0; i < n; ++i) {
        double* p = static_cast<double*>(har_access(b->c_pnts, i));
        const double* w = i < nw ? static_cast<const double*>(har_access(b->weights, i)) : nullptr;
        if (!p)
            continue;
        if (w)
            weighted_point_x_matrix4(p, *w, m4, p);
        else
            xf_point(p, m4);
    }
}

void xf_huge_spline(sec_huge_spline* s, const double m4[4][4]) {
    const int32_t n = s->i_pnts ? har_total(s->i_pnts) : 0;
    const int32_t nt = s->tangts ? har_total(s->tangts) : 0;
    for (int32_t i = 0; i < n; ++i) {
        if (double* p = static_cast<double*>(har_access(s->i_pnts, i)))
            xf_point(p, m4);
        if (i < nt)
            if (double* t = static_cast<double*>(har_access(s->tangts, i)))
                xf_dir(t, m4);
    }
}

// Conics: the local system composed and brought back to unit axes; the lengths scaled (the
// parabola's x range with the scale, its coefficient y = c1 x^2 against it); then the ends.
void xf_conic(sec_conic* c, int32_t code, const double m4[4][4], double s) {
    xf_local_sys(c->local_sys, m4, 1.0 / s, true);
    if (code == SEC_ENT_PARABOLA) {
        c->t0 *= s;
        c->t1 *= s;
        c->c1 /= s;
    } else {
        c->c1 *= s;
        c->c2 *= s;
    }
    xf_point(c->end1, m4);
    xf_point(c->end2, m4);
}

// Radius and angle values of a cylindrical spline scale with the matrix; its angles do not.
void xf_cyl_spline(sec_cyl_spline* c, const double m4[4][4], double s) {
    const int32_t n = c->i_pnts ? xar_count(&c->i_pnts) : 0;
    const int32_t nt = c->tangts ? xar_count(&c->tangts) : 0;
    for (int32_t i = 0; i < n; ++i) {
        c->i_pnts[i][0] *= s;
        c->i_pnts[i][2] *= s;
        if (i < nt) {
            c->tangts[i][0] *= s;
            c->tangts[i][2] *= s;
        }
    }
    double x[3], y[3], z[3], o[3];
    get_vectors(c->local_sys, x, y, nullptr, o);
    xf_point(o, m4);
    xf_dir(x, m4);
    xf_dir(y, m4);
    scvec(1.0 / s, x, x);
    scvec(1.0 / s, y, y);
    cross(x, y, z);
    put_vectors(c->local_sys, x, y, z, o);
}

// The embedded object: its origin moved, its extents scaled by the lengths of the images of the
// x and y axes.
void xf_ole(sec_ole_ent* e, const double m4[4][4]) {
    sec_ole_obj* obj = e->obj;
    if (!obj)
        return;
    xf_point(obj->point, m4);
    obj->size[0] *= vector_length(m4[0]);
    obj->size[1] *= vector_length(m4[1]);
}

void xf_cosmetic(sec_cosmetic* c, const double m4[4][4]) {
    switch (c->owner_type) {
    case 1:
        return;
    case 3:
        if (c->plane_ptr)
            matrix_x_matrix4_to_matrix(*c->plane_ptr, m4, *c->plane_ptr);
        else if (c->cosm_disp_ents)
            entity_chain_x_matrix4(m4, *c->cosm_disp_ents);
        return;
    default:
        dbg_err_crash("entity3d_x_matrix4", "unknown cosmetic entity owner type: %d",
                      c->owner_type);
        return;
    }
}

void xf_frame_entity(sec_entity* ent, const double m4[4][4]) {
    const xf_frame_fn f = xf_frame_function();
    if (!f) {
        dbg_err_crash("entity3d_x_matrix4", "transform_frame not bound");
        return;
    }
    double placement[4][3];
    matrix4_to_matrix(m4, placement);
    f(placement, ent);
}

void xf_set_z0(double* p) {
    p[2] = 0.0;
}

} // namespace

extern "C" {

int32_t get_ent_type_ext(const sec_entity* ent) {
    if (!ent)
        return -1;
    const int32_t code = ent->type & ENT_XF_CODE_MASK;
    return ent->type == 0 ? XF_LINE_DEFAULT : code;
}

int entity3d_x_matrix4(const double m4[4][4], sec_entity* ent) {
    if (!ent || !m4) {
        dbg_err_crash("entity3d_x_matrix4", "NULL pointer");
        return K_INVALID_INPUT;
    }
    const double s = get_matrix4_scale(m4);
    const double inv_s = s != 0.0 ? 1.0 / s : 0.0;
    const int32_t code = get_ent_type_ext(ent);
    switch (code) {
    case SEC_ENT_POINT:
    case SEC_ENT_FILLED_POINT:
        xf_point(as<sec_point>(ent)->pnt, m4);
        return K_OK;
    case SEC_ENT_LINE:
    case SEC_ENT_CENTER_LINE:
    case 7:
    case 9:
        // The unnamed two-point types keep their ends where a line keeps them.
        xf_point(as<sec_line>(ent)->end1, m4);
        xf_point(as<sec_line>(ent)->end2, m4);
        return K_OK;
    case SEC_ENT_ARROW:
        xf_point(as<sec_arrow>(ent)->end1, m4);
        xf_point(as<sec_arrow>(ent)->end2, m4);
        return K_OK;
    case SEC_ENT_SLINE:
    case SEC_ENT_AXIS_LINE:
        xf_point(as<sec_line3d>(ent)->end1, m4);
        xf_point(as<sec_line3d>(ent)->end2, m4);
        return K_OK;
    case SEC_ENT_ARC: {
        if (!xf_arc_allowed(m4))
            return ENT_XF_ARC_REFUSED;
        double placement[4][3];
        matrix4_to_matrix(m4, placement);
        // A failed conversion leaves the arc as it was; the transform still answers done.
        trf_arc_via_arc_z(ent, ent, placement);
        return K_OK;
    }
    case SEC_ENT_CIRCLE: {
        if (!xf_arc_allowed(m4))
            return ENT_XF_ARC_REFUSED;
        sec_circle* c = as<sec_circle>(ent);
        xf_point(c->center, m4);
        c->radius *= s;
        return K_OK;
    }
    case SEC_ENT_SPLINE: {
        sec_spline* sp = as<sec_spline>(ent);
        xf_spline_arrays(sp->i_pnts, sp->tangts, m4);
        return K_OK;
    }
    case SEC_ENT_SPLINE2ND: {
        sec_spline2nd* sp = as<sec_spline2nd>(ent);
        xf_spline_arrays(sp->i_pnts, sp->tangts, m4);
        if (sp->der2st)
            xf_dir(sp->der2st, m4);
        if (sp->der2end)
            xf_dir(sp->der2end, m4);
        return K_OK;
    }
    case SEC_ENT_ARC_Z: {
        sec_arc_z* a = as<sec_arc_z>(ent);
        xf_point(a->center, m4);
        xf_point(a->end1, m4);
        xf_point(a->end2, m4);
        xf_dir(a->z_vec, m4);
        a->radius *= s;
        // A mirror turns the axis too, so that the arc keeps its trace.
        scvec(xf_orientation(m4) * inv_s, a->z_vec, a->z_vec);
        return K_OK;
    }
    case SEC_ENT_COORD_SYS:
        xf_local_sys(as<sec_coord_sys>(ent)->local_sys, m4, inv_s, true);
        return K_OK;
    case SEC_ENT_B_SPLINE:
        xf_b_spline(as<sec_b_spline>(ent), m4);
        return K_OK;
    case SEC_ENT_HUGE_B_SPLINE:
        xf_huge_b_spline(as<sec_huge_b_spline>(ent), m4);
        return K_OK;
    case SEC_ENT_HUGE_SPLINE:
        xf_huge_spline(as<sec_huge_spline>(ent), m4);
        return K_OK;
    case SEC_ENT_TRF_ARC: {
        sec_trf_arc* a = as<sec_trf_arc>(ent);
        xf_point(a->center, m4);
        xf_dir(a->x_vec, m4);
        xf_dir(a->y_vec, m4);
        xf_dir(a->z_vec, m4);
        a->radius *= s;
        scvec(inv_s, a->x_vec, a->x_vec);
        scvec(inv_s, a->y_vec, a->y_vec);
        scvec(xf_orientation(m4) * inv_s, a->z_vec, a->z_vec);
        return K_OK;
    }
    case SEC_ENT_ELLIPSE:
    case SEC_ENT_PARABOLA:
    case SEC_ENT_HYPERBOLA:
    case SEC_ENT_FULL_ELLIPSE:
        xf_conic(as<sec_conic>(ent), code, m4, s);
        return K_OK;
    case SEC_ENT_POLYLINE:
        xf_xar_points(as<sec_polyline>(ent)->pnts, entity_point_count(ent), m4);
        return K_OK;
    case SEC_ENT_MULTILINE: {
        sec_multiline* m = as<sec_multiline>(ent);
        const int32_t n = entity_point_count(ent);
        xf_xar_points(m->seg_starts, n, m4);
        xf_xar_points(m->seg_ends, n, m4);
        return K_OK;
    }
    case SEC_ENT_POLYGON:
    case SEC_ENT_IMAGE: {
        sec_vec3* v = as<sec_polygon>(ent)->vertex;
        xf_xar_points(v, v ? xar_count(&v) : 0, m4);
        return K_OK;
    }
    case SEC_ENT_COMPCRV: {
        sec_compref* refs = as<sec_compcrv>(ent)->comprefs;
        const int32_t n = refs ? xar_count(&refs) : 0;
        for (int32_t i = 0; i < n; ++i)
            if (refs[i].copied && refs[i].component_ptr)
                entity3d_x_matrix4(m4, refs[i].component_ptr);
        return K_OK;
    }
    case SEC_ENT_COSMETIC:
        xf_cosmetic(as<sec_cosmetic>(ent), m4);
        return K_OK;
    case SEC_ENT_TEXT:
        return K_OK;
    case SEC_ENT_FRAME:
        xf_frame_entity(ent, m4);
        return K_OK;
    case SEC_ENT_EDGE_CURVE:
        xf_local_sys(as<sec_edge_curve>(ent)->local_sys, m4, inv_s, true);
        return K_OK;
    case SEC_ENT_CYL_SPLINE:
        xf_cyl_spline(as<sec_cyl_spline>(ent), m4, s);
        return K_OK;
    case SEC_ENT_UV_CURVE: {
        if (trf_uv_curve_local_geom_g(ent, m4) != 0)
            return K_OK;
        xf_local_sys(as<sec_uv_curve>(ent)->local_sys, m4, inv_s, true);
        return K_OK;
    }
    case SEC_ENT_CRV_SET: {
        sec_entity* first = as<sec_crv_set_ent>(ent)->first_ent;
        if (first)
            entity_chain_x_matrix4(m4, first);
        return K_OK;
    }
    case SEC_ENT_CRV_FR_EQN:
        xf_local_sys(as<sec_crv_fr_eqn>(ent)->local_sys, m4, inv_s, false);
        return K_OK;
    case SEC_ENT_OLE:
        xf_ole(as<sec_ole_ent>(ent), m4);
        return K_OK;
    default:
        if (get_run_mode())
            iqel_printf("entity3d_x_matrix4: unknown entity type %d.\n", code);
        return ENT_XF_NO_RULE;
    }
}

int transform_3d_entity(const double placement[4][3], sec_entity* ent) {
    if (!placement || !ent) {
        dbg_err_crash("transform_3d_entity", "NULL pointer");
        return K_INVALID_INPUT;
    }
    xf_m4 m4;
    matrix_to_matrix4(placement, m4);
    return entity3d_x_matrix4(m4, ent);
}

void entity_chain_x_matrix4(const double m4[4][4], sec_entity* first) {
    for (sec_entity* e = first; e; e = e->next_line_ptr)
        entity3d_x_matrix4(m4, e);
}

int transform_3d_entity_low(const double placement[4][3], sec_entity* first) {
    if (!placement) {
        dbg_err_crash("transform_3d_entity_low", "NULL pointer");
        return K_INVALID_INPUT;
    }
    xf_m4 m4;
    matrix_to_matrix4(placement, m4);
    entity_chain_x_matrix4(m4, first);
    return K_OK;
}

void transform_3d_entity_array(const double placement[4][3], sec_entity*** array) {
    if (!placement || !array) {
        dbg_err_crash("transform_3d_entity_array", "NULL pointer");
        return;
    }
    xf_m4 m4;
    matrix_to_matrix4(placement, m4);
    sec_entity** ents = *array;
    const int32_t n = ents ? xar_count(array) : 0;
    for (int32_t i = 0; i < n; ++i)
        if (ents[i])
            entity3d_x_matrix4(m4, ents[i]);
}

int scale_sec_entity(double factor, sec_entity* ent) {
    if (!ent) {
        dbg_err_crash("scale_sec_entity", "NULL pointer");
        return K_INVALID_INPUT;
    }
    switch (code_of(ent)) {
    case SEC_ENT_ARC: {
        sec_arc* a = as<sec_arc>(ent);
        a->radius *= factor;
        scvec(factor, a->center, a->center);
        scvec(factor, a->end1, a->end1);
        scvec(factor, a->end2, a->end2);
        return K_OK;
    }
    case SEC_ENT_CIRCLE: {
        sec_circle* c = as<sec_circle>(ent);
        c->radius *= factor;
        scvec(factor, c->center, c->center);
        return K_OK;
    }
    default: {
        double placement[4][3];
        const double x[3] = {factor, 0, 0}, y[3] = {0, factor, 0}, z[3] = {0, 0, factor};
        const double o[3] = {0, 0, 0};
        put_vectors(placement, x, y, z, o);
        return transform_3d_entity(placement, ent);
    }
    }
}

int trf_pnt_scaled_origin(const double placement[4][3], const double* point, double factor,
                          double* out) {
    if (!point || !out) {
        dbg_err_crash("trf_pnt_scaled_origin", "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (!placement) {
        copy_vector(point, out);
        return K_OK;
    }
    double scaled[4][3];
    copy_matrix(placement, scaled);
    scvec(factor, scaled[3], scaled[3]);
    trfxpnt(scaled, point, out);
    return K_OK;
}

} // extern "C"

namespace {

// The passage itself, for either form of the transform; answers K_OK or K_FAILED and fills
// `arc_out` (a local record) on success.
template <typename Xform>
int xf_arc_passage(const sec_arc* in, sec_arc* arc_out, Xform&& xform) {
    sec_arc_z arc_z;
    memset(&arc_z, 0, sizeof arc_z);
    init_entity(reinterpret_cast<sec_entity*>(&arc_z), SEC_ENT_ARC_Z);
    memset(arc_out, 0, sizeof *arc_out);
    init_entity(reinterpret_cast<sec_entity*>(arc_out), SEC_ENT_ARC);
    make_arc_z_from_arc(reinterpret_cast<const sec_entity*>(in),
                        reinterpret_cast<sec_entity*>(&arc_z));
    if (xform(reinterpret_cast<sec_entity*>(&arc_z)) != K_OK)
        return K_FAILED;
    // Back to an arc only while the axis still stands along z.
    return make_arc_from_arc_z(reinterpret_cast<const sec_entity*>(&arc_z),
                               reinterpret_cast<sec_entity*>(arc_out)) == 0
               ? K_OK
               : K_FAILED;
}

} // namespace

extern "C" {

int trf_arc_via_arc_z(const sec_entity* in, sec_entity* out, const double placement[4][3]) {
    if (!in || !out || code_of(in) != SEC_ENT_ARC) {
        dbg_err_crash("trf_arc_via_arc_z", "not an arc");
        return K_INVALID_INPUT;
    }
    const int32_t flip = in->flip, type = in->type;
    sec_arc arc;
    int status = xf_arc_passage(as<sec_arc>(in), &arc,
                                [&](sec_entity* e) { return transform_3d_entity(placement, e); });
    if (status == K_OK)
        *as<sec_arc>(out) = arc;
    else if (in != out)
        *as<sec_arc>(out) = *as<sec_arc>(in);
    if (status == K_OK && as<sec_arc>(out)->radius < ENT_XF_RADIUS_EPS)
        status = ENT_XF_ZERO_RADIUS;
    out->flip = flip;
    out->type = type;
    return status;
}

int arc_x_matrix4_via_arc_z(const sec_entity* in, sec_entity* out, const double m4[4][4]) {
    if (!in || !out || code_of(in) != SEC_ENT_ARC) {
        dbg_err_crash("arc_x_matrix4_via_arc_z", "not an arc");
        return K_INVALID_INPUT;
    }
    const int32_t flip = in->flip;
    sec_arc arc;
    int status = xf_arc_passage(as<sec_arc>(in), &arc,
                                [&](sec_entity* e) { return entity3d_x_matrix4(m4, e); });
    if (status == K_OK)
        *as<sec_arc>(out) = arc;
    else if (in != out)
        *as<sec_arc>(out) = *as<sec_arc>(in);
    if (status == K_OK && as<sec_arc>(out)->radius < ENT_XF_RADIUS_EPS)
        status = ENT_XF_ZERO_RADIUS;
    out->flip = flip;
    return status;
}

int conv_trf_arc_to_arc_z(const sec_entity* trf_arc, sec_entity** out) {
    if (!trf_arc || code_of(trf_arc) != SEC_ENT_TRF_ARC) {
        dbg_err_crash("conv_trf_arc_to_arc_z", "not a trf_arc");
        return K_INVALID_INPUT;
    }
    const sec_trf_arc* t = as<sec_trf_arc>(trf_arc);
    sec_entity* made = nullptr;
    int status = K_OK;
    if (t->radius < ENT_XF_RADIUS_EPS) {
        status = alloc_entity(SEC_ENT_POINT, &made);
        if (status != K_OK)
            return status;
        copy_vector(t->center, as<sec_point>(made)->pnt);
    } else {
        status = alloc_entity(SEC_ENT_ARC_Z, &made);
        if (status != K_OK)
            return status;
        sec_arc_z* a = as<sec_arc_z>(made);
        a->flip = t->flip;
        a->radius = t->radius;
        copy_vector(t->center, a->center);
        copy_vector(t->z_vec, a->z_vec);
        a->t0 = 0.0;
        a->t1 = t->t1 - t->t0;
        // The ends are the trf_arc's points at its own start and end angle: with flip -1 its
        // evaluation runs the other way.
        const bool swap = a->flip == -1 && check_trf_arc_flip() != 0;
        eval_section_entity(trf_arc, swap ? 1.0 : 0.0, a->end1, nullptr, nullptr);
        eval_section_entity(trf_arc, swap ? 0.0 : 1.0, a->end2, nullptr, nullptr);
    }
    if (out)
        *out = made;
    else
        release_sec_entity(made);
    return K_OK;
}

int trf_section_entity_2d(sec_entity* ent, const double placement[4][3], int drop_z) {
    if (!ent)
        return K_EMPTY_ENTITY;
    if (!placement)
        return K_OK;
    const int32_t word = ent->type & ~SEC_FLAG_CONSTRUCTION;
    switch (word) {
    case SEC_ENT_POINT:
        trfxpnt(placement, as<sec_point>(ent)->pnt, as<sec_point>(ent)->pnt);
        return K_OK;
    case SEC_ENT_LINE:
    case SEC_ENT_CENTER_LINE:
    case SEC_ENT_LINE_ALIAS:
    case SEC_FLAG_READ_ONLY | SEC_ENT_CENTER_LINE:
    case SEC_FLAG_KNOWN | SEC_ENT_LINE: {
        sec_line* l = as<sec_line>(ent);
        trfxpnt(placement, l->end1, l->end1);
        trfxpnt(placement, l->end2, l->end2);
        if (drop_z) {
            xf_set_z0(l->end1);
            xf_set_z0(l->end2);
        }
        return K_OK;
    }
    case SEC_ENT_ARC:
    case SEC_ENT_ARC_Z_ALIAS1:
    case SEC_ENT_ARC_Z_ALIAS2:
    case SEC_FLAG_KNOWN | SEC_ENT_ARC: {
        sec_arc* a = as<sec_arc>(ent);
        // The passage through the arc_z form works on arc records; the aliases share the
        // arc's leading fields.
        const int32_t type = a->type;
        a->type = SEC_ENT_ARC;
        trf_arc_via_arc_z(ent, ent, placement);
        a->type = type;
        if (drop_z) {
            xf_set_z0(a->center);
            xf_set_z0(a->end1);
            xf_set_z0(a->end2);
        }
        a->radius = dist(a->end1, a->center);
        return K_OK;
    }
    case SEC_ENT_CIRCLE:
    case SEC_FLAG_KNOWN | SEC_ENT_CIRCLE: {
        sec_circle* c = as<sec_circle>(ent);
        trfxpnt(placement, c->center, c->center);
        if (drop_z)
            xf_set_z0(c->center);
        c->radius *= get_transform_scale(placement);
        return K_OK;
    }
    case SEC_ENT_COORD_SYS:
    case SEC_FLAG_READ_ONLY | SEC_ENT_COORD_SYS: {
        sec_coord_sys* cs = as<sec_coord_sys>(ent);
        trfxtrf(placement, cs->local_sys, cs->local_sys);
        const double own = get_transform_scale(cs->local_sys);
        if (own > 0.0)
            scale_orient(cs->local_sys, 1.0 / own);
        return K_OK;
    }
    default:
        return K_OK;
    }
}

} // extern "C"
