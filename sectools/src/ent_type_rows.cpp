// The library's entity types: one registration per type, in the library's order, with the
// callbacks of the families that own each kind. Callbacks of families still to come (the
// evaluators of the geometry subsystem) stand in the rows as named empty places.
#include "ent_cast.h"
#include <sectools/bspline_record.h>
#include <sectools/circ_ent.h>
#include <sectools/conic_box.h>
#include <sectools/crv_eqn.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_list.h>
#include <sectools/ent_outline.h>
#include <sectools/ent_type.h>
#include <sectools/special_ent.h>
#include <sectools/spline.h>

#include <stddef.h>

#include <initializer_list>

#include <hooks/hooks.h>
#include <qb/mem.h>
#include <qb/xar.h>

namespace {

using sectools_detail::as;

// ---- Helpers --------------------------------------------------------------------------------

void zero3(double v[3]) {
    v[0] = v[1] = v[2] = 0.0;
}
void copy3(double to[3], const double from[3]) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}
void identity_sys(sec_sys43 m) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            m[i][j] = (i == j) ? 1.0 : 0.0;
        }
    }
}
void copy_sys(sec_sys43 to, const sec_sys43 from) {
    bytcpy_func(to, from, sizeof(sec_sys43));
}

// Growth step of the arrays the init callbacks leave empty.
constexpr int32_t ENT_ARRAY_GROWTH = 10;

// ---- Points (1, 42) -------------------------------------------------------------------------
void point_init(sec_entity* e) {
    zero3(as<sec_point>(e)->pnt);
    as<sec_point>(e)->ref_id = -1;
    as<sec_point>(e)->feat_id = -1;
}
void point_copy(const sec_entity* s, sec_entity* t) {
    copy3(as<sec_point>(t)->pnt, as<sec_point>(s)->pnt);
}

// ---- Lines (2, 5) and three-dimensional lines (11, 13) --------------------------------------
void line_init(sec_entity* e) {
    zero3(as<sec_line>(e)->end1);
    zero3(as<sec_line>(e)->end2);
}
void line_copy(const sec_entity* s, sec_entity* t) {
    copy3(as<sec_line>(t)->end1, as<sec_line>(s)->end1);
    copy3(as<sec_line>(t)->end2, as<sec_line>(s)->end2);
}
void line3d_init(sec_entity* e) {
    sec_line3d* l = as<sec_line3d>(e);
    zero3(l->end1);
    zero3(l->end2);
    l->geom_id = -1;
    l->orig_len = -1.0;
}

// ---- Circular kinds (3, 15, 22, 10) ---------------------------------------------------------
void arc_init(sec_entity* e) {
    sec_arc* a = as<sec_arc>(e);
    zero3(a->center);
    zero3(a->end1);
    zero3(a->end2);
    a->radius = a->t0 = a->t1 = 0.0;
}
void arc_copy(const sec_entity* s, sec_entity* t) {
    const sec_arc* a = as<sec_arc>(s);
    sec_arc* b = as<sec_arc>(t);
    copy3(b->center, a->center);
    b->radius = a->radius;
    copy3(b->end1, a->end1);
    copy3(b->end2, a->end2);
    b->t0 = a->t0;
    b->t1 = a->t1;
}
void arc_z_init(sec_entity* e) {
    arc_init(e);
    zero3(as<sec_arc_z>(e)->z_vec);
}
void arc_z_copy(const sec_entity* s, sec_entity* t) {
    arc_copy(s, t);
    copy3(as<sec_arc_z>(t)->z_vec, as<sec_arc_z>(s)->z_vec);
}
void trf_arc_init(sec_entity* e) {
    sec_trf_arc* a = as<sec_trf_arc>(e);
    sec_sys43 m;
    identity_sys(m);
    a->radius = a->t0 = a->t1 = 0.0;
    copy3(a->x_vec, m[0]);
    copy3(a->y_vec, m[1]);
    copy3(a->z_vec, m[2]);
    copy3(a->center, m[3]);
}
void trf_arc_copy(const sec_entity* s, sec_entity* t) {
    const sec_trf_arc* a = as<sec_trf_arc>(s);
    sec_trf_arc* b = as<sec_trf_arc>(t);
    b->radius = a->radius;
    copy3(b->center, a->center);
    b->t0 = a->t0;
    b->t1 = a->t1;
    copy3(b->x_vec, a->x_vec);
    copy3(b->y_vec, a->y_vec);
    copy3(b->z_vec, a->z_vec);
}
void circle_init(sec_entity* e) {
    zero3(as<sec_circle>(e)->center);
    as<sec_circle>(e)->radius = 0.0;
}
void circle_copy(const sec_entity* s, sec_entity* t) {
    copy3(as<sec_circle>(t)->center, as<sec_circle>(s)->center);
    as<sec_circle>(t)->radius = as<sec_circle>(s)->radius;
}

// ---- Conics (30, 31, 32, 58) ----------------------------------------------------------------
void conic_init(sec_entity* e) {
    sec_conic* c = as<sec_conic>(e);
    identity_sys(c->local_sys);
    zero3(c->end1);
    zero3(c->end2);
    c->t0 = c->t1 = c->c1 = c->c2 = 0.0;
}
void conic_copy(const sec_entity* s, sec_entity* t) {
    const sec_conic* a = as<sec_conic>(s);
    sec_conic* b = as<sec_conic>(t);
    copy3(b->end1, a->end1);
    copy3(b->end2, a->end2);
    b->t0 = a->t0;
    b->t1 = a->t1;
    b->c1 = a->c1;
    b->c2 = a->c2;
    copy_sys(b->local_sys, a->local_sys);
}

// ---- Arrow (29) -----------------------------------------------------------------------------
void arrow_init(sec_entity* e) {
    zero3(as<sec_arrow>(e)->end1);
    zero3(as<sec_arrow>(e)->end2);
    as<sec_arrow>(e)->arrow_type = SEC_ARROW_TYPE_DEFAULT;
}
void arrow_copy(const sec_entity* s, sec_entity* t) {
    copy3(as<sec_arrow>(t)->end1, as<sec_arrow>(s)->end1);
    copy3(as<sec_arrow>(t)->end2, as<sec_arrow>(s)->end2);
    as<sec_arrow>(t)->arrow_type = as<sec_arrow>(s)->arrow_type;
}

// ---- Coordinate system (18) -----------------------------------------------------------------
void coord_sys_init(sec_entity* e) {
    sec_coord_sys* c = as<sec_coord_sys>(e);
    identity_sys(c->local_sys);
    c->sys_type = -1;
    c->ref_csys_type = -1;
    c->feat_id = -1;
}
void coord_sys_copy(const sec_entity* s, sec_entity* t) {
    copy_sys(as<sec_coord_sys>(t)->local_sys, as<sec_coord_sys>(s)->local_sys);
}

// ---- Dimension (4): its data is the host's --------------------------------------------------
void dimension_clean(sec_entity* e) {
    clean_dimv_node(e);
}

// ---- Polyline (34) and multiline (35) -------------------------------------------------------
void polyline_init(sec_entity* e) {
    sec_polyline* p = as<sec_polyline>(e);
    p->n_pnts = -1;
    p->pnts = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), ENT_ARRAY_GROWTH));
}
void polyline_clean(sec_entity* e) {
    xar_free(&as<sec_polyline>(e)->pnts);
}
int polyline_point_count(const sec_entity* e) {
    const sec_polyline* p = as<sec_polyline>(e);
    return p->n_pnts == -1 ? xar_count(&p->pnts) : p->n_pnts;
}
void multiline_init(sec_entity* e) {
    sec_multiline* m = as<sec_multiline>(e);
    m->n_segs = -1;
    m->seg_starts = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), ENT_ARRAY_GROWTH));
    m->seg_ends = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), ENT_ARRAY_GROWTH));
}
void multiline_clean(sec_entity* e) {
    xar_free(&as<sec_multiline>(e)->seg_starts);
    xar_free(&as<sec_multiline>(e)->seg_ends);
}
int multiline_point_count(const sec_entity* e) {
    const sec_multiline* m = as<sec_multiline>(e);
    return m->n_segs == -1 ? xar_count(&m->seg_starts) : m->n_segs;
}

// ---- Composite curve (41) -------------------------------------------------------------------
void compcrv_init(sec_entity* e) {
    as<sec_compcrv>(e)->comprefs =
        static_cast<sec_compref*>(xar_alloc(0, sizeof(sec_compref), ENT_ARRAY_GROWTH));
}
void compcrv_clean(sec_entity* e) {
    sec_compcrv* c = as<sec_compcrv>(e);
    const int32_t n = xar_count(&c->comprefs);
    for (int32_t i = 0; i < n; ++i) {
        if (c->comprefs[i].copied) {
            release_sec_entity(c->comprefs[i].component_ptr);
        }
    }
    xar_free(&c->comprefs);
}

// ---- Placeholder (49) -----------------------------------------------------------------------
void placeholder_init(sec_entity* e) {
    zero3(as<sec_placeholder>(e)->coord);
    as<sec_placeholder>(e)->depth_level = 0;
}
void placeholder_copy(const sec_entity* s, sec_entity* t) {
    as<sec_placeholder>(t)->depth_level = as<sec_placeholder>(s)->depth_level;
    copy3(as<sec_placeholder>(t)->coord, as<sec_placeholder>(s)->coord);
}

// ---- Datum and axis (16, 17) ----------------------------------------------------------------
void axis_datum_init(sec_entity* e) {
    sec_axis_datum* d = as<sec_axis_datum>(e);
    d->text_ptr = nullptr;
    d->line_ptr = nullptr;
    d->p_attach = nullptr;
    d->p_attach_aux = nullptr;
}
void axis_datum_clean(sec_entity* e) {
    sec_axis_datum* d = as<sec_axis_datum>(e);
    release_sec_entity(d->line_ptr);
    d->line_ptr = nullptr;
    release_sec_entity(d->text_ptr);
    d->text_ptr = nullptr;
    release_attach_point(d->p_attach);
    d->p_attach = nullptr;
}

// ---- Cosmetic entity (50) -------------------------------------------------------------------
void cosmetic_clean(sec_entity* e) {
    sec_cosmetic* c = as<sec_cosmetic>(e);
    if (c->cosm_disp_ents) {
        release_entity_list(*c->cosm_disp_ents);
        rlsmem(c->cosm_disp_ents);
        c->cosm_disp_ents = nullptr;
    }
    release_sec_entity(c->text_ptr);
    c->text_ptr = nullptr;
    relmem(&c->plane_ptr);
}

// ---- Section vertex (51) --------------------------------------------------------------------
void vertex_init(sec_entity* e) {
    sec_vertex_ent* v = as<sec_vertex_ent>(e);
    v->properties |= SEC_VERTEX_RIBBON_STACK;
    v->real_vert_id = -1;
    v->vertex_info_ar = nullptr;
    v->ribbon_ar = nullptr;
    zero3(v->pnt);
}
void vertex_clean(sec_entity* e) {
    xar_free(&as<sec_vertex_ent>(e)->vertex_info_ar);
    xar_free(&as<sec_vertex_ent>(e)->ribbon_ar);
}

// ---- Curve from equation (62): the defaults; its data is the equation family's --------------
void crv_fr_eqn_init(sec_entity* e) {
    sec_crv_fr_eqn* c = as<sec_crv_fr_eqn>(e);
    c->csys_type = 1; // Cartesian
    identity_sys(c->local_sys);
    c->expression = static_cast<char16_t**>(xar_alloc(0, sizeof(char16_t*), 3));
    c->t0 = 0.0;
    c->t1 = 1.0;
    c->params = static_cast<double*>(xar_alloc(0, sizeof(double), ENT_ARRAY_GROWTH));
    c->periodic = 0;
}

// ---- Edge curve (54) ------------------------------------------------------------------------
void edge_curve_init(sec_entity* e) {
    sec_edge_curve* c = as<sec_edge_curve>(e);
    c->edge = nullptr;
    identity_sys(c->local_sys);
    c->t0 = 0.0;
    c->t1 = 1.0;
}
// It owns nothing.
void edge_curve_clean(sec_entity*) {}
void edge_curve_copy(const sec_entity* s, sec_entity* t) {
    const sec_edge_curve* a = as<sec_edge_curve>(s);
    sec_edge_curve* b = as<sec_edge_curve>(t);
    b->id = a->id;
    b->type = a->type;
    b->gen_info = a->gen_info;
    b->flip = a->flip;
    b->edge = a->edge;
    copy_sys(b->local_sys, a->local_sys);
    b->t0 = a->t0;
    b->t1 = a->t1;
}

// ---- UV-curve (56) --------------------------------------------------------------------------
void uv_curve_init(sec_entity* e) {
    sec_uv_curve* u = as<sec_uv_curve>(e);
    identity_sys(u->local_sys);
    u->crv2d = nullptr;
    u->ref_geom = -1;
    u->release_ref_geom = 0;
    u->loc_geom = nullptr;
}

// ---- Curve set (57) -------------------------------------------------------------------------
void crv_set_init(sec_entity* e) {
    sec_crv_set_ent* c = as<sec_crv_set_ent>(e);
    zero3(c->end1);
    zero3(c->end2);
    c->first_ent = nullptr;
    c->last_ent = nullptr;
}
// The members run from first_ent to last_ent; whatever follows last_ent is not the set's.
void crv_set_clean(sec_entity* e) {
    sec_crv_set_ent* c = as<sec_crv_set_ent>(e);
    if (c->first_ent && c->last_ent) {
        c->last_ent->next_line_ptr = nullptr;
    }
    release_entity_list(c->first_ent);
    c->first_ent = nullptr;
    c->last_ent = nullptr;
}

// ---- Slots ----------------------------------------------------------------------------------
struct slot_init {
    int32_t slot;
    size_t at;
};
struct slot_row {
    int32_t s[ENT_SLOT_COUNT];
};
slot_row slots(std::initializer_list<slot_init> given) {
    slot_row r;
    for (int32_t& v : r.s) {
        v = ENT_SLOT_ABSENT;
    }
    for (const slot_init& g : given) {
        r.s[g.slot] = static_cast<int32_t>(g.at);
    }
    return r;
}

#define SLOT(slot, record, field)                                                                  \
    slot_init {                                                                                    \
        slot, offsetof(record, field)                                                              \
    }

const slot_row line_slots =
    slots({SLOT(ENT_SLOT_END1, sec_line, end1), SLOT(ENT_SLOT_END2, sec_line, end2)});
const slot_row arc_slots =
    slots({SLOT(ENT_SLOT_END1, sec_arc, end1), SLOT(ENT_SLOT_END2, sec_arc, end2),
           SLOT(ENT_SLOT_CENTER, sec_arc, center), SLOT(ENT_SLOT_RADIUS, sec_arc, radius),
           SLOT(ENT_SLOT_T0, sec_arc, t0), SLOT(ENT_SLOT_T1, sec_arc, t1)});
const slot_row arc_z_slots =
    slots({SLOT(ENT_SLOT_END1, sec_arc_z, end1), SLOT(ENT_SLOT_END2, sec_arc_z, end2),
           SLOT(ENT_SLOT_CENTER, sec_arc_z, center), SLOT(ENT_SLOT_RADIUS, sec_arc_z, radius),
           SLOT(ENT_SLOT_T0, sec_arc_z, t0), SLOT(ENT_SLOT_T1, sec_arc_z, t1),
           SLOT(ENT_SLOT_Z_VEC, sec_arc_z, z_vec)});
// The axis triple is x_vec, y_vec, z_vec in a row.
const slot_row trf_arc_slots =
    slots({SLOT(ENT_SLOT_CENTER, sec_trf_arc, center), SLOT(ENT_SLOT_RADIUS, sec_trf_arc, radius),
           SLOT(ENT_SLOT_T0, sec_trf_arc, t0), SLOT(ENT_SLOT_T1, sec_trf_arc, t1),
           SLOT(ENT_SLOT_XYZ_VECS, sec_trf_arc, x_vec)});
const slot_row circle_slots =
    slots({SLOT(ENT_SLOT_CENTER, sec_circle, center), SLOT(ENT_SLOT_RADIUS, sec_circle, radius)});
const slot_row line3d_slots =
    slots({SLOT(ENT_SLOT_END1, sec_line3d, end1), SLOT(ENT_SLOT_END2, sec_line3d, end2)});
const slot_row point_slots = slots({SLOT(ENT_SLOT_CENTER, sec_point, pnt)});
const slot_row vertex_slots = slots({SLOT(ENT_SLOT_END2, sec_vertex_ent, pnt)});
// The conic's centre is the origin row of its local system.
const slot_row conic_slots =
    slots({SLOT(ENT_SLOT_END1, sec_conic, end1), SLOT(ENT_SLOT_END2, sec_conic, end2),
           slot_init{ENT_SLOT_CENTER, offsetof(sec_conic, local_sys) + 3 * sizeof(sec_vec3)},
           SLOT(ENT_SLOT_T0, sec_conic, t0), SLOT(ENT_SLOT_T1, sec_conic, t1),
           SLOT(ENT_SLOT_LOCAL_SYS, sec_conic, local_sys)});
const slot_row arrow_slots =
    slots({SLOT(ENT_SLOT_END1, sec_arrow, end1), SLOT(ENT_SLOT_END2, sec_arrow, end2)});
const slot_row coord_sys_slots =
    slots({slot_init{ENT_SLOT_CENTER, offsetof(sec_coord_sys, local_sys) + 3 * sizeof(sec_vec3)},
           SLOT(ENT_SLOT_LOCAL_SYS, sec_coord_sys, local_sys)});
const slot_row placeholder_slots = slots(
    {SLOT(ENT_SLOT_END1, sec_placeholder, coord), SLOT(ENT_SLOT_CENTER, sec_placeholder, coord)});
const slot_row sketched_text_slots = slots({SLOT(ENT_SLOT_END1, sec_sketched_text, att_point),
                                            SLOT(ENT_SLOT_CENTER, sec_sketched_text, att_point)});
const slot_row no_slots = slots({});

#undef SLOT

// The name of the place another family fills: it stands where that family's callback goes.
constexpr ent_eval_fcn geometry_eval_place = nullptr; // geometry subsystem (54, 56, 57)

// One registration with the shared defaults: point count and copy fall back to the defaults
// when a type has none of its own.
void reg(int32_t code, uint32_t props, int32_t kind, uint32_t role, uint32_t class_bit,
         int32_t size, ent_init_fcn init, ent_clean_fcn clean, ent_point_count_fcn count,
         ent_copy_geom_fcn copy, ent_outline_fcn outline, ent_eval_fcn eval, const slot_row& s) {
    register_ent_type(code, props, kind, role, class_bit, size, init, clean,
                      count ? count : entity_point_count_default, copy ? copy : copy_ent_geom, 0,
                      outline, eval, s.s);
}

constexpr uint32_t P_LINE = 0x10B, P_CLINE = 0x009, P_ARC = 0x11F, P_ARC_Z = 0x13F,
                   P_TRF_ARC = 0x19E, P_CIRCLE = 0x114, P_SPLINE = 0x10B, P_CYL_SPLINE = 0x14B,
                   P_LINE3D = 0x009, P_POINT = 0x104, P_CONIC = 0x14F, P_FULL_ELLIPSE = 0x14C,
                   P_ARROW = 0x101, P_CSYS = 0x044, P_POLY = 0x102, P_COMPCRV = 0x103,
                   P_PLACEHOLDER = 0x004, P_EDGE_CURVE = 0x102, P_UV_CURVE = 0x10B,
                   P_CRV_SET = 0x101, P_CRV_FR_EQN = 0x142, P_KNOT_PIECE = 0x10B;

// The sweep code registers the frame entity (52) itself, from its own start-up.
constexpr void (*register_frame_src_ent_type_place)(int32_t user_word) = nullptr;

} // namespace

extern "C" void register_all_ent_types(void) {
    reg(SEC_ENT_LINE, P_LINE, 3, ENT_ROLE_SKETCH_CURVE, ENT_CLASS_LINE, sizeof(sec_line), line_init,
        nullptr, nullptr, line_copy, line_2d_outline, nullptr, line_slots);
    reg(SEC_ENT_CENTER_LINE, P_CLINE, 0, ENT_ROLE_CONSTR_LINE, ENT_CLASS_LINE, sizeof(sec_line),
        line_init, nullptr, nullptr, line_copy, line_2d_outline, nullptr, line_slots);
    reg(SEC_ENT_ARC, P_ARC, 3, ENT_ROLE_SKETCH_CURVE, ENT_CLASS_CIRCULAR, sizeof(sec_arc), arc_init,
        nullptr, nullptr, arc_copy, arc_2d_outline, nullptr, arc_slots);
    reg(SEC_ENT_ARC_Z, P_ARC_Z, 3, ENT_ROLE_SKETCH_CURVE, ENT_CLASS_CIRCULAR, sizeof(sec_arc_z),
        arc_z_init, nullptr, nullptr, arc_z_copy, flat_3d_outline, nullptr, arc_z_slots);
    reg(SEC_ENT_TRF_ARC, P_TRF_ARC, 3, ENT_ROLE_SKETCH_CURVE, ENT_CLASS_CIRCULAR,
        sizeof(sec_trf_arc), trf_arc_init, nullptr, nullptr, trf_arc_copy, nullptr, nullptr,
        trf_arc_slots);
    reg(SEC_ENT_CIRCLE, P_CIRCLE, 1, 0, ENT_CLASS_CIRCULAR, sizeof(sec_circle), circle_init,
        nullptr, nullptr, circle_copy, circle_2d_outline, nullptr, circle_slots);
    reg(SEC_ENT_SPLINE, P_SPLINE, 1, ENT_ROLE_SKETCH_CURVE, ENT_CLASS_SPLINE, sizeof(sec_spline),
        init_spline, clean_spline, spline_point_count, copy_spline_geom, spline_2d_outline, nullptr,
        no_slots);
    reg(SEC_ENT_SPLINE2ND, P_SPLINE, 1, ENT_ROLE_SKETCH_CURVE, ENT_CLASS_SPLINE,
        sizeof(sec_spline2nd), init_spline_w_2der, clean_spline_w_2der, spline_point_count,
        copy_spline_w_2der_geom, spline2der_2d_outline, nullptr, no_slots);
    reg(SEC_ENT_CYL_SPLINE, P_CYL_SPLINE, 1, ENT_ROLE_SKETCH_CURVE, ENT_CLASS_SPLINE,
        sizeof(sec_cyl_spline), init_cyl_spline, clean_cyl_spline, nullptr, copy_cyl_spline_geom,
        flat_3d_outline, nullptr, no_slots);
    reg(SEC_ENT_B_SPLINE, P_SPLINE, 1, ENT_ROLE_SKETCH_CURVE, ENT_CLASS_B_SPLINE,
        sizeof(sec_b_spline), init_b_spline_data, clean_b_spline, nullptr, copy_b_spline_data,
        flat_3d_outline, nullptr, no_slots);
    reg(SEC_ENT_SLINE, P_LINE3D, 0, ENT_ROLE_CONSTR_LINE, ENT_CLASS_LINE3D, sizeof(sec_line3d),
        line3d_init, nullptr, nullptr, nullptr, nullptr, nullptr, line3d_slots);
    reg(SEC_ENT_AXIS_LINE, P_LINE3D, 0, 0, ENT_CLASS_LINE3D, sizeof(sec_line3d), line3d_init,
        nullptr, nullptr, nullptr, nullptr, nullptr, line3d_slots);
    reg(SEC_ENT_FILLED_POINT, P_POINT, 0, 0, ENT_CLASS_POINT, sizeof(sec_point), point_init,
        nullptr, nullptr, point_copy, point_2d_outline, nullptr, point_slots);
    reg(SEC_ENT_POINT, P_POINT, 0, 0, ENT_CLASS_POINT, sizeof(sec_point), point_init, nullptr,
        nullptr, point_copy, point_2d_outline, nullptr, point_slots);
    reg(SEC_ENT_VERTEX, 0, 0, 0, ENT_CLASS_NONE, sizeof(sec_vertex_ent), vertex_init, vertex_clean,
        nullptr, nullptr, nullptr, nullptr, vertex_slots);
    reg(SEC_ENT_ELLIPSE, P_CONIC, 3, 0, ENT_CLASS_CONIC, sizeof(sec_conic), conic_init, nullptr,
        nullptr, conic_copy, conic_2d_outline, nullptr, conic_slots);
    reg(SEC_ENT_FULL_ELLIPSE, P_FULL_ELLIPSE, 1, 0, ENT_CLASS_CONIC, sizeof(sec_conic), conic_init,
        nullptr, nullptr, conic_copy, conic_2d_outline, nullptr, conic_slots);
    reg(SEC_ENT_PARABOLA, P_CONIC, 3, 0, ENT_CLASS_CONIC, sizeof(sec_conic), conic_init, nullptr,
        nullptr, conic_copy, conic_2d_outline, nullptr, conic_slots);
    reg(SEC_ENT_HYPERBOLA, P_CONIC, 3, 0, ENT_CLASS_CONIC, sizeof(sec_conic), conic_init, nullptr,
        nullptr, conic_copy, conic_2d_outline, nullptr, conic_slots);
    reg(SEC_ENT_ARROW, P_ARROW, 0, 0, ENT_CLASS_ARROW, sizeof(sec_arrow), arrow_init, nullptr,
        nullptr, arrow_copy, arrow_2d_outline, nullptr, arrow_slots);
    reg(SEC_ENT_COORD_SYS, P_CSYS, 0, ENT_ROLE_COORD_SYS, ENT_CLASS_NONE, sizeof(sec_coord_sys),
        coord_sys_init, nullptr, nullptr, coord_sys_copy, csys_2d_outline, nullptr,
        coord_sys_slots);
    reg(SEC_ENT_DIMENSION, 0, 0, ENT_ROLE_DIMENSION, ENT_CLASS_NONE, sizeof(sec_dimen), nullptr,
        dimension_clean, nullptr, nullptr, nullptr, nullptr, no_slots);
    reg(SEC_ENT_POLYLINE, P_POLY, 3, 0, ENT_CLASS_POLYLINE, sizeof(sec_polyline), polyline_init,
        polyline_clean, polyline_point_count, nullptr, polyline_2d_outline, nullptr, no_slots);
    reg(SEC_ENT_MULTILINE, P_POLY, 0, 0, ENT_CLASS_MULTILINE, sizeof(sec_multiline), multiline_init,
        multiline_clean, multiline_point_count, nullptr, nullptr, nullptr, no_slots);
    reg(SEC_ENT_COMPCRV, P_COMPCRV, 0, 0, ENT_CLASS_COMPCRV, sizeof(sec_compcrv), compcrv_init,
        compcrv_clean, nullptr, nullptr, composite_2d_outline, nullptr, no_slots);
    reg(SEC_ENT_PLACEHOLDER, P_PLACEHOLDER, 0, 0, ENT_CLASS_POINT, sizeof(sec_placeholder),
        placeholder_init, nullptr, nullptr, placeholder_copy, placeholder_2d_outline, nullptr,
        placeholder_slots);
    reg(SEC_ENT_AXIS, 0, 0, ENT_ROLE_DATUM, ENT_CLASS_NONE, sizeof(sec_axis_datum), axis_datum_init,
        axis_datum_clean, nullptr, nullptr, nullptr, nullptr, no_slots);
    reg(SEC_ENT_DATUM, 0, 0, ENT_ROLE_DATUM, ENT_CLASS_NONE, sizeof(sec_axis_datum),
        axis_datum_init, axis_datum_clean, nullptr, nullptr, nullptr, nullptr, no_slots);
    reg(SEC_ENT_COSMETIC, 0, 0, 0, ENT_CLASS_NONE, sizeof(sec_cosmetic), nullptr, cosmetic_clean,
        nullptr, nullptr, cosm_2d_outline, nullptr, no_slots);
    reg(SEC_ENT_DUMMY, 0, 0, 0, ENT_CLASS_DUMMY, sizeof(sec_dummy_ent), nullptr, nullptr, nullptr,
        nullptr, nullptr, nullptr, no_slots);
    // The knot piece has no callback at all, not even the defaults.
    register_ent_type(SEC_ENT_KNOT_PIECE, P_KNOT_PIECE, 1, ENT_ROLE_SKETCH_CURVE, ENT_CLASS_NONE,
                      sizeof(sec_knot_piece), nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                      nullptr, no_slots.s);
    reg(SEC_ENT_CRV_FR_EQN, P_CRV_FR_EQN, 0, 0, ENT_CLASS_NONE, sizeof(sec_crv_fr_eqn),
        crv_fr_eqn_init, clean_curve_from_equation, nullptr, copy_curve_from_equation_geom,
        flat_3d_outline, nullptr, no_slots);
    reg(SEC_ENT_HUGE_B_SPLINE, P_SPLINE, 1, ENT_ROLE_SKETCH_CURVE, ENT_CLASS_B_SPLINE,
        sizeof(sec_huge_b_spline), init_huge_b_spline_data, clean_huge_b_spline, nullptr,
        copy_huge_b_spline_data, flat_3d_outline, nullptr, no_slots);
    reg(SEC_ENT_EDGE_CURVE, P_EDGE_CURVE, 1, 0, ENT_CLASS_NONE, sizeof(sec_edge_curve),
        edge_curve_init, edge_curve_clean, nullptr, edge_curve_copy, nullptr, geometry_eval_place,
        no_slots);
    reg(SEC_ENT_UV_CURVE, P_UV_CURVE, 1, ENT_ROLE_SKETCH_CURVE, ENT_CLASS_SPLINE,
        sizeof(sec_uv_curve), uv_curve_init, clean_uv_curve, nullptr, copy_uv_curve, nullptr,
        geometry_eval_place, no_slots);
    reg(SEC_ENT_CRV_SET, P_CRV_SET, 0, 0, ENT_CLASS_NONE, sizeof(sec_crv_set_ent), crv_set_init,
        crv_set_clean, nullptr, copy_crv_set, nullptr, geometry_eval_place, no_slots);
    if (register_frame_src_ent_type_place) {
        register_frame_src_ent_type_place(0);
    }
    // A text owns its stroke and box lists, and a sketched text its text and font name: their
    // cleans free them, which nothing else would.
    reg(SEC_ENT_TEXT, 0, 0, ENT_ROLE_TEXT, ENT_CLASS_NONE, sizeof(sec_text), init_text_entity,
        clean_text, nullptr, copy_text_geom, nullptr, nullptr, no_slots);
    reg(SEC_ENT_SKETCHED_TEXT, P_POINT, 0, 0, ENT_CLASS_POINT, sizeof(sec_sketched_text), nullptr,
        clean_sketched_text, nullptr, nullptr, nullptr, nullptr, sketched_text_slots);
}
