// Entity outlines: boxes of parameter ranges, the 3D outline, the section outlines of the type
// table and of entity lists.
#include "ent_cast.h"
#include <sectools/circ_ent.h>
#include <sectools/conic_box.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_outline.h>
#include <sectools/ent_polyline.h>
#include <sectools/ent_switches.h>
#include <sectools/ent_type.h>
#include <sectools/special_ent.h>
#include <sectools/spline.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/har.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <store/part_accuracy.h>

#include <math.h>

#include <vector>

using sectools_detail::as;
using sectools_detail::code_of;

namespace {

constexpr double OUTL_BOUND = 999999999.9999999;
// A vector component below this has no extreme of its own.
constexpr double OUTL_TINY = 1e-9;
// The polyline of a range is taken within ten model epsilons.
constexpr double OUTL_CHORD_FACTOR = 10.0;
// Most vertices of that polyline.
constexpr int32_t OUTL_MAX_POLYLINE = 1000;
// A length exceeds a box when it exceeds its larger side times this (not the full root of two).
constexpr double OUTL_DIAG_FACTOR = 1.4142136;
constexpr double k_pi_o = 3.14159265358979323846;

void outl_add(double box[6], const double p[3], const double m4[4][4]) {
    double q[3];
    point_x_matrix4(p, m4, q);
    update_box(box, q, 0);
}

void outl_flatten(double box[6]) {
    box[2] = 0.0;
    box[5] = 0.0;
}

void outl_widen(double box[6], const double other[6], bool* first) {
    update_outline(box, other, *first ? 1 : 0);
    *first = false;
}

const ent_type_info* outl_info(const sec_entity* ent) {
    return get_ent_info_by_type(ent->type);
}

// The polyline of the range within ten model epsilons, at most OUTL_MAX_POLYLINE vertices, its
// box widened by that tolerance when asked.
void outl_range_polyline(const sec_entity* ent, double u0, double u1, const double m4[4][4],
                         double box[6], int inflate) {
    const double e = OUTL_CHORD_FACTOR * get_model_eps();
    std::vector<sec_vec3> pts(OUTL_MAX_POLYLINE);
    const int32_t n =
        entity_to_polyline_farr(ent, e, u0, u1, nullptr, pts.data(), OUTL_MAX_POLYLINE);
    if (n < 1)
        return;
    double local[6];
    init_empty_outline(local);
    for (int32_t i = 0; i < n; ++i)
        outl_add(local, pts[i], m4);
    if (inflate) {
        for (int k = 0; k < 3; ++k) {
            local[k] -= e;
            local[k + 3] += e;
        }
    }
    update_box(box, local, 0);
    update_box(box, local + 3, 0);
}

void outl_arc_range(const sec_entity* ent, double t0, double t1, const double m4[4][4],
                    double box[6]) {
    double first[3], last[3];
    eval_section_entity(ent, t0, first, nullptr, nullptr);
    eval_section_entity(ent, t1, last, nullptr, nullptr);
    const int32_t flip = ent->flip;
    if (flip < 1)
        for (int k = 0; k < 3; ++k) {
            const double s = first[k];
            first[k] = last[k];
            last[k] = s;
        }
    double centre[3], axis[3] = {0.0, 0.0, 1.0};
    double span, a0;
    switch (code_of(ent)) {
    case SEC_ENT_CIRCLE:
        copy_vector(as<sec_circle>(ent)->center, centre);
        span = 2.0 * k_pi_o;
        a0 = 0.0;
        break;
    case SEC_ENT_ARC_Z:
        copy_vector(as<sec_arc_z>(ent)->center, centre);
        copy_vector(as<sec_arc_z>(ent)->z_vec, axis);
        span = as<sec_arc_z>(ent)->t1 - as<sec_arc_z>(ent)->t0;
        a0 = as<sec_arc_z>(ent)->t0;
        break;
    case SEC_ENT_TRF_ARC:
        copy_vector(as<sec_trf_arc>(ent)->center, centre);
        copy_vector(as<sec_trf_arc>(ent)->z_vec, axis);
        span = as<sec_trf_arc>(ent)->t1 - as<sec_trf_arc>(ent)->t0;
        a0 = as<sec_trf_arc>(ent)->t0;
        break;
    default:
        copy_vector(as<sec_arc>(ent)->center, centre);
        span = as<sec_arc>(ent)->t1 - as<sec_arc>(ent)->t0;
        a0 = as<sec_arc>(ent)->t0;
        break;
    }
    double U[3], V[3];
    vsub3(first, centre, U);
    cross(axis, U, V);
    const double a = a0 + span * (flip > 0 ? t0 : 1.0 - t1);
    const double b = a0 + span * (flip > 0 ? t1 : 1.0 - t0);
    if (m4) {
        point_x_matrix4(first, m4, first);
        point_x_matrix4(last, m4, last);
        point_x_matrix4(centre, m4, centre);
        direction_x_matrix4(U, m4, U);
        direction_x_matrix4(V, m4, V);
    }
    arc_range_outline(centre, U, V, a, b, first, last, box, 0);
}

void outl_point_list(const sec_vec3* pts, int n, const double m4[4][4], double box[6]) {
    for (int i = 0; i < n; ++i)
        outl_add(box, pts[i], m4);
}

// The stored box of an embedded object: its origin and its two extents.
void outl_ole_box(const sec_entity* ent, double box[6]) {
    const sec_ole_obj* o = as<sec_ole_ent>(ent)->obj;
    if (!o) {
        init_empty_outline(box);
        return;
    }
    box[0] = o->point[0];
    box[1] = o->point[1];
    box[2] = o->point[2];
    box[3] = o->point[0] + o->size[0];
    box[4] = o->point[1] + o->size[1];
    box[5] = o->point[2];
}

// The spline walk of the section outlines: the points and the point between each pair of
// neighbouring parameters.
template <class Eval>
int outl_spline_walk(const sec_entity* ent, int n, const double* (*param)(const sec_entity*, int),
                     const double* (*pnt)(const sec_entity*, int), Eval eval, double box[6]) {
    if (n <= 0)
        return K_FAILED;
    update_box(box, pnt(ent, 0), 1);
    const double p0 = *param(ent, 0), pn = *param(ent, n - 1);
    for (int i = 1; i < n; ++i) {
        update_box(box, pnt(ent, i), 0);
        if (pn != p0) {
            const double t = (0.5 * (*param(ent, i - 1) + *param(ent, i)) - p0) / (pn - p0);
            double p[3];
            if (eval(ent, t, p))
                update_box(box, p, 0);
        }
    }
    outl_flatten(box);
    return K_OK;
}

const double* outl_spl_param(const sec_entity* e, int i) {
    return &as<sec_spline>(e)->params[i];
}
const double* outl_spl_pnt(const sec_entity* e, int i) {
    return as<sec_spline>(e)->i_pnts[i];
}
const double* outl_huge_param(const sec_entity* e, int i) {
    return static_cast<const double*>(har_access(as<sec_huge_spline>(e)->params, i));
}
const double* outl_huge_pnt(const sec_entity* e, int i) {
    return static_cast<const double*>(har_access(as<sec_huge_spline>(e)->i_pnts, i));
}

bool outl_is_aux(const sec_entity* ent) {
    const ent_type_info* info = outl_info(ent);
    const bool centre_line =
        info && info->class_bit == ENT_CLASS_LINE && (info->role & ENT_ROLE_CONSTR_LINE);
    return centre_line || (ent->type & (SEC_FLAG_KNOWN | SEC_FLAG_CONSTRUCTION)) ||
           (info && info->class_bit == ENT_CLASS_DUMMY);
}

} // namespace

extern "C" {

void init_empty_outline(double outline[6]) {
    if (!outline)
        return;
    for (int k = 0; k < 3; ++k) {
        outline[k] = OUTL_BOUND;
        outline[k + 3] = -OUTL_BOUND;
    }
}

void arc_range_outline(const double centre[3], const double U[3], const double V[3], double a,
                       double b, const double first[3], const double last[3], double outline[6],
                       int init) {
    update_box(outline, first, init);
    update_box(outline, last, 0);
    const double sweep = b - a;
    for (int i = 0; i < 3; ++i) {
        if (fabs(U[i]) < OUTL_TINY && fabs(V[i]) < OUTL_TINY)
            continue;
        const double psi0 = atan2(V[i], U[i]);
        for (int k = 0; k < 2; ++k) {
            double psi = psi0 + k * k_pi_o;
            adjust_angle(0.5 * sweep, &psi);
            if (psi >= 0.0 && psi <= sweep) {
                double p[3];
                for (int j = 0; j < 3; ++j)
                    p[j] = centre[j] + cos(psi) * U[j] + sin(psi) * V[j];
                update_box(outline, p, 0);
            }
        }
    }
}

void cmpcrv_range_outline(const sec_entity* compcrv, double t0, double t1, const double m4[4][4],
                          double outline[6], int sampled, int inflate, int init) {
    const sec_compcrv* c = as<sec_compcrv>(compcrv);
    const int n = xar_count(&c->comprefs);
    if (init)
        init_empty_outline(outline);
    if (n <= 0)
        return;
    const double x0 = n * t0, x1 = n * t1;
    int i0 = static_cast<int>(x0);
    if (i0 < 0)
        i0 = 0;
    int i1 = static_cast<int>(x1);
    if (i1 > n - 1)
        i1 = n - 1;
    double u0 = fabs(t0) < OUTL_TINY ? 0.0 : x0 - i0;
    if (fabs(u0 - 1.0) < OUTL_TINY && i0 < i1) {
        u0 = 0.0;
        ++i0;
    }
    double u1 = fabs(t1 - 1.0) < OUTL_TINY ? 1.0 : x1 - i1;
    if (fabs(u1) < OUTL_TINY && i0 < i1) {
        u1 = 1.0;
        --i1;
    }
    for (int i = i0; i <= i1; ++i)
        get_ent_outline_low(c->comprefs[i].component_ptr, i == i0 ? u0 : 0.0, i == i1 ? u1 : 1.0,
                            m4, outline, sampled, inflate, 0);
}

void train_outline_range(const sec_entity* train, double u0, double u1, const double m4[4][4],
                         double outline[6], int sampled, int inflate, int init) {
    if (init)
        init_empty_outline(outline);
    int32_t i0 = 0, i1 = 0;
    double p0 = 0.0, p1 = 0.0, share = 0.0;
    if (comp_and_param_in_train(train, u0, &i0, &p0, &share) != K_OK ||
        comp_and_param_in_train(train, u1, &i1, &p1, &share) != K_OK)
        return;
    const sec_train_comp* comps = as<sec_train>(train)->components;
    if (i0 == i1) {
        get_ent_outline_low(comps[i0].component_ptr, p0, p1, m4, outline, sampled, inflate, 0);
        return;
    }
    const int lo = i0 < i1 ? i0 : i1, hi = i0 < i1 ? i1 : i0;
    const double plo = i0 < i1 ? p0 : p1, phi = i0 < i1 ? p1 : p0;
    const sec_train_comp& a = comps[lo];
    if (a.component_flip <= 0)
        get_ent_outline_low(a.component_ptr, 0.0, plo, m4, outline, sampled, inflate, 0);
    else
        get_ent_outline_low(a.component_ptr, plo, 1.0, m4, outline, sampled, inflate, 0);
    for (int i = lo + 1; i < hi; ++i)
        get_ent_outline_low(comps[i].component_ptr, 0.0, 1.0, m4, outline, sampled, inflate, 0);
    const sec_train_comp& b = comps[hi];
    if (b.component_flip <= 0)
        get_ent_outline_low(b.component_ptr, phi, 1.0, m4, outline, sampled, inflate, 0);
    else
        get_ent_outline_low(b.component_ptr, 0.0, phi, m4, outline, sampled, inflate, 0);
}

void get_ent_outline_low(const sec_entity* ent, double u0, double u1, const double m4[4][4],
                         double outline[6], int sampled, int inflate, int init) {
    if (!outline)
        return;
    if (init)
        init_empty_outline(outline);
    if (!ent)
        return;
    switch (code_of(ent)) {
    case SEC_ENT_POINT:
    case SEC_ENT_FILLED_POINT:
        outl_add(outline, as<sec_point>(ent)->pnt, m4);
        return;
    case SEC_ENT_PLACEHOLDER:
        outl_add(outline, as<sec_placeholder>(ent)->coord, m4);
        return;
    case SEC_ENT_LINE:
    case SEC_ENT_CENTER_LINE: {
        const sec_line* l = as<sec_line>(ent);
        double w[3], p[3];
        vsub3(l->end2, l->end1, w);
        const bool fwd = l->flip > 0;
        const double a = fwd ? u0 : 1.0 - u0, b = fwd ? u1 : 1.0 - u1;
        lincom(1.0, l->end1, a, w, p);
        outl_add(outline, p, m4);
        lincom(1.0, l->end1, b, w, p);
        outl_add(outline, p, m4);
        return;
    }
    case SEC_ENT_ARC:
    case SEC_ENT_CIRCLE:
    case SEC_ENT_ARC_Z:
    case SEC_ENT_TRF_ARC:
        outl_arc_range(ent, u0, u1, m4, outline);
        return;
    case SEC_ENT_TEXT:
        return;
    case SEC_ENT_COORD_SYS: {
        double o[3];
        get_vectors(as<sec_coord_sys>(ent)->local_sys, nullptr, nullptr, nullptr, o);
        outl_add(outline, o, m4);
        return;
    }
    case SEC_ENT_ARROW:
        outl_add(outline, as<sec_arrow>(ent)->end1, m4);
        outl_add(outline, as<sec_arrow>(ent)->end2, m4);
        return;
    case SEC_ENT_ELLIPSE:
    case SEC_ENT_PARABOLA:
    case SEC_ENT_HYPERBOLA:
    case SEC_ENT_FULL_ELLIPSE:
        conic_box_between(ent, u0, u1, m4, outline, 0);
        return;
    case SEC_ENT_POLYLINE: {
        const sec_polyline* p = as<sec_polyline>(ent);
        outl_point_list(p->pnts, xar_count(&p->pnts), m4, outline);
        return;
    }
    case SEC_ENT_POLYGON:
    case SEC_ENT_IMAGE: {
        const sec_polygon* p = as<sec_polygon>(ent);
        outl_point_list(p->vertex, xar_count(&p->vertex), m4, outline);
        return;
    }
    case SEC_ENT_COMPCRV:
        cmpcrv_range_outline(ent, u0, u1, m4, outline, sampled, inflate, 0);
        return;
    case SEC_ENT_TRAIN:
        train_outline_range(ent, u0, u1, m4, outline, sampled, inflate, 0);
        return;
    case SEC_ENT_RIGID_GROUP: {
        // The host draws rigid groups: its box, or nothing when it has none.
        double local[6];
        init_empty_outline(local);
        if (rg_entity_outline(ent, local) != 0)
            return;
        outl_add(outline, local, m4);
        outl_add(outline, local + 3, m4);
        return;
    }
    case SEC_ENT_OLE: {
        double local[6];
        outl_ole_box(ent, local);
        outline_x_matrix4(local, m4, local);
        update_box(outline, local, 0);
        update_box(outline, local + 3, 0);
        return;
    }
    default:
        break;
    }
    if (sampled) {
        sampled_entity_outline(ent, m4, outline);
        return;
    }
    outl_range_polyline(ent, u0, u1, m4, outline, inflate);
}

void entity_outline_range(const sec_entity* ent, double t0, double t1, const double m[4][3],
                          double outline[6], int init) {
    double m4[4][4];
    if (m)
        matrix_to_matrix4(m, m4);
    get_ent_outline_low(ent, t0, t1, m ? m4 : nullptr, outline, 0, 1, init);
}

int get_outline_sample_count(const sec_entity* ent) {
    if (!ent)
        return 6;
    const int32_t type =
        is_new_ent_to_pln_on() ? code_of(ent) : (ent->type & ~SEC_FLAG_CONSTRUCTION);
    switch (type) {
    case SEC_ENT_SPLINE:
    case SEC_ENT_SPLINE2ND:
        return xar_count(&as<sec_spline>(ent)->i_pnts);
    case SEC_ENT_HUGE_B_SPLINE:
        return har_total(as<sec_huge_b_spline>(ent)->params);
    case SEC_ENT_B_SPLINE:
        return xar_count(&as<sec_b_spline>(ent)->c_pnts) + 2;
    case SEC_ENT_CYL_SPLINE: {
        const int n = xar_count(&as<sec_cyl_spline>(ent)->params);
        return n >= 6 ? n : 6;
    }
    case SEC_ENT_KNOT_PIECE: {
        const sec_entity* src = as<sec_knot_piece>(ent)->source;
        if (!src)
            return 6;
        const int n = get_outline_sample_count(src);
        const int32_t sc = code_of(src);
        if (sc == SEC_ENT_B_SPLINE || sc == SEC_ENT_HUGE_B_SPLINE) {
            const int32_t tc = sc == SEC_ENT_B_SPLINE ? as<sec_b_spline>(src)->tan_cond
                                                      : as<sec_huge_b_spline>(src)->tan_cond;
            return tc == SEC_TAN_PERIODIC ? n - 1 : n - 4;
        }
        return n;
    }
    default:
        return 6;
    }
}

int sampled_entity_outline(const sec_entity* ent, const double m4[4][4], double outline[6]) {
    if (!ent || !outline)
        return 0;
    const int n = get_outline_sample_count(ent);
    const int m = 2 * n - 1;
    if (ent->type == SEC_ENT_KNOT_PIECE && as<sec_knot_piece>(ent)->source)
        ent = as<sec_knot_piece>(ent)->source;
    if (m < 1)
        return 0;
    for (int i = 0; i < m; ++i) {
        const double t = m > 1 ? static_cast<double>(i) / (m - 1) : 0.0;
        double p[3] = {0, 0, 0};
        eval_section_entity(ent, t, p, nullptr, nullptr);
        update_box(outline, p, i == 0);
    }
    if (m4)
        outline_x_matrix4(outline, m4, outline);
    return 0;
}

int entity_outline(const sec_entity* ent, double outline[6]) {
    if (!ent || !outline)
        return K_FAILED;
    if (!is_new_ent_outline_on() || code_of(ent) == SEC_ENT_COSMETIC)
        return entity_outline_by_type(ent, outline);
    if (code_of(ent) == SEC_ENT_COMPCRV)
        return sampled_entity_outline(ent, nullptr, outline);
    get_ent_outline_low(ent, 0.0, 1.0, nullptr, outline, 1, 0, 1);
    return K_OK;
}

int entity_outline_by_type(const sec_entity* ent, double outline[6]) {
    if (!ent || !outline)
        return K_FAILED;
    const int32_t code = code_of(ent);
    switch (code) {
    case SEC_ENT_POINT:
    case SEC_ENT_FILLED_POINT:
        update_box(outline, as<sec_point>(ent)->pnt, 1);
        return K_OK;
    case SEC_ENT_LINE:
    case SEC_ENT_CENTER_LINE:
        update_box(outline, as<sec_line>(ent)->end1, 1);
        update_box(outline, as<sec_line>(ent)->end2, 0);
        return K_OK;
    case SEC_ENT_ARC_Z: {
        const sec_arc_z* a = as<sec_arc_z>(ent);
        update_box(outline, a->end1, 1);
        update_box(outline, a->end2, 0);
        double v[3], w[3];
        vsub3(a->end1, a->center, v);
        cross(a->z_vec, v, w);
        const double mid = 0.5 * (a->t0 + a->t1);
        for (int k = 0; k < 3; ++k) {
            if (fabs(v[k]) < OUTL_TINY && fabs(w[k]) < OUTL_TINY)
                continue;
            const double a0 = atan2(w[k], v[k]);
            for (int j = 0; j < 2; ++j) {
                double ang = a0 + j * k_pi_o;
                adjust_angle(mid, &ang);
                if (a->t0 <= ang && ang <= a->t1) {
                    double p[3];
                    for (int i = 0; i < 3; ++i)
                        p[i] = a->center[i] + cos(ang) * v[i] + sin(ang) * w[i];
                    update_box(outline, p, 0);
                }
            }
        }
        return K_OK;
    }
    case SEC_ENT_POLYGON:
        return polygon_outline(ent, outline);
    case SEC_ENT_IMAGE: {
        // The image is boxed as the polygon it starts with; its type word is put back whole.
        sec_entity* e = const_cast<sec_entity*>(ent);
        const int32_t word = e->type;
        e->type = SEC_ENT_POLYGON;
        const int status = polygon_outline(e, outline);
        e->type = word;
        return status;
    }
    case SEC_ENT_WIRE: {
        const ent_outline_fcn fn = get_ent_outline_fcn(SEC_ENT_WIRE);
        if (!fn) {
            dbg_err_crash("entity_outline", "dgm_get_wire_outline() not bound");
            return K_OK;
        }
        return fn(ent, outline);
    }
    case SEC_ENT_COSMETIC: {
        const sec_cosmetic* c = as<sec_cosmetic>(ent);
        if (c->owner_type != 3)
            dbg_err_crash("entity_outline", "unimplemented case");
        const sec_entity* first = c->cosm_disp_ents ? *c->cosm_disp_ents : nullptr;
        if (!first)
            return K_FAILED;
        entity_list_outline(first, outline);
        if (c->plane_ptr)
            transform_outline(*c->plane_ptr, outline, outline);
        return K_OK;
    }
    case SEC_ENT_OLE:
        outl_ole_box(ent, outline);
        return K_OK;
    default:
        return sampled_entity_outline(ent, nullptr, outline);
    }
}

int get_entity_outline(const sec_entity* ent, double outline[6], int keep_z) {
    if (!ent || !outline)
        return K_FAILED;
    const ent_type_info* info = outl_info(ent);
    if (info && info->class_bit == ENT_CLASS_LINE && (info->props & ENT_PROP_OPEN) &&
        (ent->gen_info.attributes & SEC_ATTR_INFINITE_LINE)) {
        for (int k = 0; k < 3; ++k) {
            outline[k] = -OUTL_BOUND;
            outline[k + 3] = OUTL_BOUND;
        }
        return K_OK;
    }
    if (!info || !info->outline_fcn)
        return K_FAILED;
    if (is_new_ent_outline_on()) {
        const int status = entity_outline(ent, outline);
        if (status != K_OK)
            return status;
        if (!keep_z)
            outl_flatten(outline);
        return K_OK;
    }
    return info->outline_fcn(ent, outline);
}

int get_entity_2d_outline(const sec_entity* ent, double outline[6]) {
    return get_entity_outline(ent, outline, 0);
}

int is_constr_attr_line(const sec_entity* ent) {
    return (ent && (ent->type & SEC_FLAG_CONSTRUCTION) && code_of(ent) == SEC_ENT_LINE &&
            (ent->gen_info.attributes & SEC_ATTR_INFINITE_LINE))
               ? 1
               : 0;
}

int is_constr_circle(const sec_entity* ent) {
    return (ent && (ent->type & SEC_FLAG_CONSTRUCTION) && code_of(ent) == SEC_ENT_CIRCLE) ? 1 : 0;
}

int is_plain_constr_line(const sec_entity* ent) {
    if (!ent)
        return 0;
    const int32_t code = code_of(ent);
    return ((code == SEC_ENT_LINE || code == SEC_ENT_CENTER_LINE) &&
            ent->type == (SEC_FLAG_CONSTRUCTION | code) &&
            !(ent->gen_info.attributes & SEC_ATTR_INFINITE_LINE))
               ? 1
               : 0;
}

int is_outline_entity(const sec_entity* ent, int with_centre_lines, int with_points, int with_csys,
                      int with_construction) {
    if (!ent)
        return 0;
    switch (code_of(ent)) {
    case SEC_ENT_CENTER_LINE:
        return with_centre_lines;
    case SEC_ENT_POINT:
        return with_points;
    case SEC_ENT_COORD_SYS:
        return with_csys;
    default:
        break;
    }
    if (((ent->type & SEC_FLAG_CONSTRUCTION) && !with_construction) ||
        (ent->type & SEC_FLAG_KNOWN) || is_constr_attr_line(ent) ||
        (is_constr_circle(ent) && should_sec_outline_omit_constr_circle()) ||
        ent->type == SEC_ENT_DUMMY)
        return 0;
    return 1;
}

int section_outline_filtered(const sec_entity* first, double outline[6], int with_centre_lines,
                             int with_points, int with_csys, ent_outline_filter_fn filter,
                             int keep_z, int with_construction) {
    if (!first)
        return ENT_OUTLINE_NULL_LIST;
    bool first_hit = true, all_aux = true;
    for (const sec_entity* e = first; e; e = e->next_line_ptr) {
        if (!outl_is_aux(e) || is_plain_constr_line(e))
            all_aux = false;
        const bool admitted =
            (filter && filter(e, with_centre_lines, with_points, with_csys, with_construction)) ||
            (e->type & SEC_FLAG_SECONDARY);
        if (!admitted)
            continue;
        double one[6];
        if (get_entity_outline(e, one, keep_z) == K_OK)
            outl_widen(outline, one, &first_hit);
    }
    if (!first_hit)
        return K_OK;
    return all_aux ? ENT_OUTLINE_ALL_AUX : K_FAILED;
}

int section_outline(const sec_entity* first, double outline[6]) {
    return section_outline_filtered(first, outline, 1, 1, 1, is_outline_entity, 0, 1);
}

int section_outline_ex(const sec_entity* first, double outline[6], int with_centre_lines,
                       int with_points, int with_csys) {
    return section_outline_filtered(first, outline, with_centre_lines, with_points, with_csys,
                                    is_outline_entity, 0, 1);
}

int entity_list_outline(const sec_entity* first, double outline[6]) {
    bool first_hit = true;
    for (const sec_entity* e = first; e; e = e->next_line_ptr) {
        double one[6];
        if (entity_outline(e, one) == K_OK)
            outl_widen(outline, one, &first_hit);
    }
    return 0;
}

int entity_list_outline_skip(const sec_entity* first, double outline[6], int32_t* const* types) {
    bool first_hit = true, all_skipped = true;
    const int nt = types ? xar_count(types) : 0;
    for (const sec_entity* e = first; e; e = e->next_line_ptr) {
        bool skip = false;
        for (int i = 0; i < nt && !skip; ++i)
            skip = (*types)[i] == code_of(e);
        if (skip)
            continue;
        all_skipped = false;
        double one[6];
        if (entity_outline(e, one) == K_OK)
            outl_widen(outline, one, &first_hit);
    }
    return all_skipped ? 1 : 0;
}

int entity_list_2d_outline(const sec_entity* first, double outline[6]) {
    bool first_hit = true;
    for (const sec_entity* e = first; e; e = e->next_line_ptr) {
        double one[6];
        if (get_entity_2d_outline(e, one) == K_OK)
            outl_widen(outline, one, &first_hit);
    }
    return first_hit ? ENT_OUTLINE_NONE_ADDED : K_OK;
}

int aux_entity_list_outline(const sec_entity* first, double outline[6]) {
    if (!first)
        return ENT_OUTLINE_NULL_LIST;
    bool has_construction = false;
    for (const sec_entity* e = first; e && !has_construction; e = e->next_line_ptr)
        has_construction = (e->type & SEC_FLAG_CONSTRUCTION) && !is_plain_constr_line(e);
    bool first_hit = true;
    for (const sec_entity* e = first; e; e = e->next_line_ptr) {
        const bool known = (e->type & SEC_FLAG_KNOWN) &&
                           !(e->gen_info.attributes & SEC_ATTR_INFINITE_LINE) && !has_construction;
        const bool constr = (e->type & SEC_FLAG_CONSTRUCTION) && !is_plain_constr_line(e);
        if (!known && !constr)
            continue;
        double one[6];
        if (get_entity_2d_outline(e, one) == K_OK)
            outl_widen(outline, one, &first_hit);
    }
    if (first_hit)
        return ENT_OUTLINE_ALL_AUX;
    return has_construction ? K_OK : ENT_OUTLINE_KNOWN_ONLY;
}

int bspline_hull_outline(sec_vec3* const* points, double* const* weights, double outline[6]) {
    const int n = points ? xar_count(points) : 0;
    const bool rational = weights && *weights && xar_count(weights) >= n;
    for (int i = 0; i < n; ++i) {
        double p[3];
        const double w = rational ? (*weights)[i] : 1.0;
        for (int k = 0; k < 3; ++k)
            p[k] = (*points)[i][k] / w;
        update_box(outline, p, i == 0);
    }
    return 0;
}

int entity_hull_outline(const sec_entity* ent, double outline[6]) {
    if (!ent)
        return K_FAILED;
    if ((ent->type & ~SEC_FLAG_CONSTRUCTION) == SEC_ENT_B_SPLINE) {
        const sec_b_spline* b = as<sec_b_spline>(ent);
        return bspline_hull_outline(&b->c_pnts, b->weights ? &b->weights : nullptr, outline);
    }
    return get_entity_2d_outline(ent, outline);
}

int len_exceeds_outline(const double outline[6], double len) {
    const double side = fmax(outline[3] - outline[0], outline[4] - outline[1]);
    return len > side * OUTL_DIAG_FACTOR ? 1 : 0;
}

// ---- Outline callbacks ------------------------------------------------------------------------

int line_2d_outline(const sec_entity* ent, double box[6]) {
    update_box(box, as<sec_line>(ent)->end1, 1);
    update_box(box, as<sec_line>(ent)->end2, 0);
    outl_flatten(box);
    return K_OK;
}

int circle_2d_outline(const sec_entity* ent, double box[6]) {
    const sec_circle* c = as<sec_circle>(ent);
    for (int k = 0; k < 2; ++k) {
        box[k] = c->center[k] - c->radius;
        box[k + 3] = c->center[k] + c->radius;
    }
    outl_flatten(box);
    return K_OK;
}

int point_2d_outline(const sec_entity* ent, double box[6]) {
    update_box(box, as<sec_point>(ent)->pnt, 1);
    outl_flatten(box);
    return K_OK;
}

int placeholder_2d_outline(const sec_entity* ent, double box[6]) {
    update_box(box, as<sec_placeholder>(ent)->coord, 1);
    outl_flatten(box);
    return K_OK;
}

int csys_2d_outline(const sec_entity* ent, double box[6]) {
    double o[3];
    get_vectors(as<sec_coord_sys>(ent)->local_sys, nullptr, nullptr, nullptr, o);
    update_box(box, o, 1);
    outl_flatten(box);
    return K_OK;
}

int spline_2d_outline(const sec_entity* ent, double box[6]) {
    const sec_spline* s = as<sec_spline>(ent);
    const int n = xar_count(&s->i_pnts) < xar_count(&s->params) ? xar_count(&s->i_pnts)
                                                                : xar_count(&s->params);
    return outl_spline_walk(
        ent, n, outl_spl_param, outl_spl_pnt,
        [](const sec_entity* e, double t, double* p) {
            return eval_spline_limit(e, t, 0, p, nullptr, nullptr) == 0;
        },
        box);
}

int spline2der_2d_outline(const sec_entity* ent, double box[6]) {
    const sec_spline* s = as<sec_spline>(ent);
    const int n = xar_count(&s->i_pnts) < xar_count(&s->params) ? xar_count(&s->i_pnts)
                                                                : xar_count(&s->params);
    return outl_spline_walk(
        ent, n, outl_spl_param, outl_spl_pnt,
        [](const sec_entity* e, double t, double* p) {
            return eval_spline_w_2der_limit(e, t, 0, p, nullptr, nullptr) == 0;
        },
        box);
}

int huge_spline_2d_outline(const sec_entity* ent, double box[6]) {
    const sec_huge_spline* s = as<sec_huge_spline>(ent);
    const int np = har_total(s->i_pnts), nq = har_total(s->params);
    return outl_spline_walk(
        ent, np < nq ? np : nq, outl_huge_param, outl_huge_pnt,
        [](const sec_entity* e, double t, double* p) {
            return eval_spline_limit(e, t, 0, p, nullptr, nullptr) == 0;
        },
        box);
}

int polyline_2d_outline(const sec_entity* ent, double box[6]) {
    const sec_polyline* p = as<sec_polyline>(ent);
    const int n = xar_count(&p->pnts);
    if (n <= 0)
        return K_FAILED;
    for (int i = 0; i < n; ++i)
        update_box(box, p->pnts[i], i == 0);
    return K_OK;
}

int arrow_2d_outline(const sec_entity* ent, double box[6]) {
    const sec_arrow* a = as<sec_arrow>(ent);
    for (int k = 0; k < 3; ++k) {
        box[k] = a->end1[k];
        box[k + 3] = a->end2[k];
    }
    return K_OK;
}

int composite_2d_outline(const sec_entity* ent, double box[6]) {
    const sec_compcrv* c = as<sec_compcrv>(ent);
    const int n = xar_count(&c->comprefs);
    bool first = true;
    for (int i = 0; i < n; ++i) {
        double one[6];
        if (get_entity_2d_outline(c->comprefs[i].component_ptr, one) == K_OK)
            outl_widen(box, one, &first);
    }
    return K_OK;
}

int ptr_composite_2d_outline(sec_entity** const* ents, double box[6]) {
    const int n = ents ? xar_count(ents) : 0;
    bool first = true;
    for (int i = 0; i < n; ++i) {
        double one[6];
        if (get_entity_2d_outline((*ents)[i], one) == K_OK)
            outl_widen(box, one, &first);
    }
    return K_OK;
}

int flat_3d_outline(const sec_entity* ent, double box[6]) {
    const int status = entity_outline(ent, box);
    outl_flatten(box);
    return status;
}

int cosm_2d_outline(const sec_entity* ent, double box[6]) {
    if (as<sec_cosmetic>(ent)->owner_type == 3)
        return flat_3d_outline(ent, box);
    dbg_err_crash("get_entity_outline", "unimplemented case");
    return K_NOT_IMPLEMENTED;
}

} // extern "C"
