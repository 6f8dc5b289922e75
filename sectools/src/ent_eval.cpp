// Evaluation of section entities: the flip, the dispatch by type code with the formulas of the
// simple kinds, and the one-sided limits. Composite curves, trains and equation curves are in
// ent_eval_compound.cpp.
//
// Notation: t the unit parameter of the entity; P, D1, D2, D3 the point and the derivatives by t.
#include "ent_cast.h"
#include <sectools/ent_eval.h>

#include <kernel/status.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/bspline_eval.h>
#include <sectools/conic_eval.h>
#include <sectools/ent_type.h>
#include <sectools/spline.h>

#include "ent_eval_compound.h"

#include <cmath>

namespace {

using sectools_detail::as;

constexpr double EVAL_TWO_PI = 6.283185307179586476925286766559;

void eval_zero3(double* v) {
    if (v)
        v[0] = v[1] = v[2] = 0.0;
}
void set3(double* out, double x, double y, double z) {
    if (out) {
        out[0] = x;
        out[1] = y;
        out[2] = z;
    }
}
void eval_copy3(double* out, const double* v) {
    if (out)
        copy_vector(v, out);
}

// A fixed position: the point, no motion.
void eval_fixed(const double* at, double* pnt, double* der1, double* der2) {
    eval_copy3(pnt, at);
    eval_zero3(der1);
    eval_zero3(der2);
}

// P = a + t (b - a).
void eval_segment(const double* a, const double* b, double t, double* pnt, double* der1,
                  double* der2) {
    double d[3];
    vsub3(b, a, d);
    if (pnt)
        lincom(1.0, a, t, d, pnt);
    eval_copy3(der1, d);
    eval_zero3(der2);
}

// The circle of radius r about the origin of the XY plane at angle th, its derivatives by
// t for dth/dt = w.
void circle_jet(double r, double th, double w, double* pnt, double* der1, double* der2,
                double* der3) {
    const double c = std::cos(th), s = std::sin(th);
    set3(pnt, r * c, r * s, 0.0);
    set3(der1, -w * r * s, w * r * c, 0.0);
    set3(der2, -w * w * r * c, -w * w * r * s, 0.0);
    set3(der3, w * w * w * r * s, -w * w * w * r * c, 0.0);
}

// Arcs (3) and circles (10) lie in the section's plane: z is 0 whatever the centre holds.
void eval_planar_circle(const double* center, double r, double th, double w, double* pnt,
                        double* der1, double* der2, double* der3) {
    circle_jet(r, th, w, pnt, der1, der2, der3);
    if (pnt) {
        pnt[0] += center[0];
        pnt[1] += center[1];
    }
}

void eval_arc_z(const sec_arc_z* a, double t, double* pnt, double* der1, double* der2,
                double* der3) {
    const double w = a->t1 - a->t0, th = a->t0 + t * w;
    const double c = std::cos(th), s = std::sin(th);
    double x[3], y[3];
    vsub3(a->end1, a->center, x);
    cross(a->z_vec, x, y);
    if (pnt) {
        double v[3];
        lincom(c, x, s, y, v);
        vadd(a->center, v, pnt);
    }
    if (der1)
        lincom(-w * s, x, w * c, y, der1);
    if (der2)
        lincom(-w * w * c, x, -w * w * s, y, der2);
    if (der3)
        lincom(w * w * w * s, x, -w * w * w * c, y, der3);
}

void eval_trf_arc(const sec_trf_arc* a, double t, double* pnt, double* der1, double* der2,
                  double* der3) {
    const double w = a->t1 - a->t0, th = a->t0 + t * w;
    double frame[4][3];
    put_vectors(frame, a->x_vec, a->y_vec, a->z_vec, a->center);
    double v[4][3];
    circle_jet(a->radius, th, w, v[0], v[1], v[2], v[3]);
    if (pnt)
        trfxpnt(frame, v[0], pnt);
    if (der1)
        matrix_x_vector(frame, v[1], der1);
    if (der2)
        matrix_x_vector(frame, v[2], der2);
    if (der3)
        matrix_x_vector(frame, v[3], der3);
}

int32_t point_count(const sec_entity* e) {
    ent_point_count_fcn f = get_ent_point_count_fcn(e->type);
    return f ? f(e) : 0;
}

void eval_polyline(const sec_entity* e, double t, double* pnt, double* der1, double* der2) {
    const sec_polyline* p = as<sec_polyline>(e);
    const int32_t n = point_count(e);
    eval_zero3(der2);
    if (n <= 0 || !p->pnts || xar_count(&p->pnts) < n) {
        dbg_err_crash("eval_section_entity", "zero-point polyline");
        eval_zero3(pnt);
        eval_zero3(der1);
        return;
    }
    if (n == 1) {
        eval_copy3(pnt, p->pnts[0]);
        eval_zero3(der1);
        return;
    }
    const double s = (n - 1) * t;
    double kf = std::ceil(s) - 1.0;
    kf = kf >= 0.0 ? (kf <= n - 2 ? kf : n - 2) : 0.0; // no number: segment 0
    const int32_t k = static_cast<int32_t>(kf);
    const double u = s - k;
    if (pnt)
        lincom(1.0 - u, p->pnts[k], u, p->pnts[k + 1], pnt);
    if (der1) {
        vsub3(p->pnts[k + 1], p->pnts[k], der1);
        scvec(n - 1, der1, der1);
    }
}

void eval_multiline(const sec_entity* e, double t, double* pnt, double* der1, double* der2) {
    const sec_multiline* m = as<sec_multiline>(e);
    const int32_t n = point_count(e);
    eval_zero3(der2);
    if (n <= 0 || !m->seg_starts || !m->seg_ends || xar_count(&m->seg_starts) < n ||
        xar_count(&m->seg_ends) < n) {
        dbg_err_crash("eval_section_entity", "zero-segment multiline");
        eval_zero3(pnt);
        eval_zero3(der1);
        return;
    }
    const double s = n * t;
    double kf = std::ceil(s) - 1.0;
    // The ceiling can land one segment off at the bounds: check t against the segment itself.
    if (t <= kf / n)
        kf -= 1.0;
    else if (t > (kf + 1.0) / n)
        kf += 1.0;
    kf = kf >= 0.0 ? (kf <= n - 1 ? kf : n - 1) : 0.0; // no number: segment 0
    const int32_t k = static_cast<int32_t>(kf);
    const double u = s - k;
    if (pnt)
        lincom(1.0 - u, m->seg_starts[k], u, m->seg_ends[k], pnt);
    if (der1) {
        vsub3(m->seg_ends[k], m->seg_starts[k], der1);
        scvec(n, der1, der1);
    }
}

void eval_polygon(const sec_entity* e, double* pnt, double* der1, double* der2) {
    const sec_polygon* p = as<sec_polygon>(e);
    if (p->vertex && xar_count(&p->vertex) > 0)
        eval_copy3(pnt, p->vertex[0]);
    else
        eval_zero3(pnt);
    eval_zero3(der1);
    eval_zero3(der2);
}

// An embedded object runs from its origin to the origin moved by its two extents; it has no
// motion of its own, so a parameter takes the nearer of the two.
void eval_ole(const sec_entity* e, double t, double* pnt, double* der1, double* der2) {
    const sec_ole_obj* b = as<sec_ole_ent>(e)->obj;
    eval_zero3(der1);
    eval_zero3(der2);
    if (!b) {
        eval_zero3(pnt);
        return;
    }
    if (t < 0.5)
        eval_copy3(pnt, b->point);
    else
        set3(pnt, b->point[0] + b->size[0], b->point[1] + b->size[1], b->point[2]);
}

// The type's case at the already flipped parameter. der3 is zero on entry.
int eval_by_type(const sec_entity* e, double t, double* pnt, double* der1, double* der2,
                 double* der3) {
    const int32_t code = e->type & SEC_TYPE_CODE_MASK;
    switch (code) {
    case SEC_ENT_POINT:
    case SEC_ENT_FILLED_POINT:
        eval_fixed(as<sec_point>(e)->pnt, pnt, der1, der2);
        return K_OK;
    case SEC_ENT_SKETCHED_TEXT:
        eval_fixed(as<sec_sketched_text>(e)->att_point, pnt, der1, der2);
        return K_OK;
    case SEC_ENT_PLACEHOLDER:
        eval_fixed(as<sec_placeholder>(e)->coord, pnt, der1, der2);
        return K_OK;
    case SEC_ENT_VERTEX:
        eval_fixed(as<sec_vertex_ent>(e)->pnt, pnt, der1, der2);
        return K_OK;
    case SEC_ENT_RIGID_GROUP:
        eval_fixed(as<sec_rg_entity>(e)->placement_matr[3], pnt, der1, der2);
        return K_OK;
    case SEC_ENT_COORD_SYS:
        eval_fixed(as<sec_coord_sys>(e)->local_sys[3], pnt, der1, der2);
        return K_OK;
    case SEC_ENT_LINE:
    case SEC_ENT_CENTER_LINE:
        eval_segment(as<sec_line>(e)->end1, as<sec_line>(e)->end2, t, pnt, der1, der2);
        return K_OK;
    case SEC_ENT_SLINE:
    case SEC_ENT_AXIS_LINE:
        eval_segment(as<sec_line3d>(e)->end1, as<sec_line3d>(e)->end2, t, pnt, der1, der2);
        return K_OK;
    case SEC_ENT_ARROW: // an arrow runs from end2 to end1
        eval_segment(as<sec_arrow>(e)->end2, as<sec_arrow>(e)->end1, t, pnt, der1, der2);
        return K_OK;
    case SEC_ENT_ARC: {
        const sec_arc* a = as<sec_arc>(e);
        const double w = a->t1 - a->t0;
        eval_planar_circle(a->center, a->radius, a->t0 + t * w, w, pnt, der1, der2, der3);
        return K_OK;
    }
    case SEC_ENT_CIRCLE: {
        const sec_circle* c = as<sec_circle>(e);
        eval_planar_circle(c->center, c->radius, EVAL_TWO_PI * t, EVAL_TWO_PI, pnt, der1, der2,
                           der3);
        return K_OK;
    }
    case SEC_ENT_ARC_Z:
        eval_arc_z(as<sec_arc_z>(e), t, pnt, der1, der2, der3);
        return K_OK;
    case SEC_ENT_TRF_ARC:
        eval_trf_arc(as<sec_trf_arc>(e), t, pnt, der1, der2, der3);
        return K_OK;
    case SEC_ENT_POLYLINE:
        eval_polyline(e, t, pnt, der1, der2);
        return K_OK;
    case SEC_ENT_MULTILINE:
        eval_multiline(e, t, pnt, der1, der2);
        return K_OK;
    case SEC_ENT_POLYGON:
    case SEC_ENT_IMAGE:
        eval_polygon(e, pnt, der1, der2);
        return K_OK;
    case SEC_ENT_COMPCRV:
        // Derivatives inside the components are as good as at the ends: nothing to report.
        return eval_compcrv(e, t, 1, pnt, der1, der2, der3);
    case SEC_ENT_TRAIN:
        return eval_train(e, t, pnt, der1, der2, der3);
    case SEC_ENT_CRV_FR_EQN:
        return eval_crv_from_eq(e, t, pnt, der1, der2, der3);
    case SEC_ENT_SPLINE:
    case SEC_ENT_HUGE_SPLINE:
        return eval_spline_ent(e, t, 1, pnt, der1, der2, der3);
    case SEC_ENT_SPLINE2ND:
        return eval_spline_w_2der(e, t, 1, pnt, der1, der2, der3);
    case SEC_ENT_CYL_SPLINE:
        return eval_cyl_spline(e, t, 1, pnt, der1, der2, der3);
    case SEC_ENT_B_SPLINE:
    case SEC_ENT_HUGE_B_SPLINE:
        return eval_b_spline_limit(e, t, 1, 1, pnt, der1, der2, der3, nullptr);
    case SEC_ENT_ELLIPSE:
    case SEC_ENT_PARABOLA:
    case SEC_ENT_HYPERBOLA:
    case SEC_ENT_FULL_ELLIPSE:
        eval_conic_entity(e, t, pnt, der1, der2, der3);
        return K_OK;
    case SEC_ENT_OLE:
        eval_ole(e, t, pnt, der1, der2);
        return K_OK;
    default:
        break;
    }
    const ent_type_info* info = get_ent_info_by_type(code);
    if (info && info->type == code && info->eval_fcn)
        return info->eval_fcn(e, t, pnt, der1, der2);
    dbg_err_crash("eval_section_entity", "unknown entity type %d", code);
    eval_zero3(pnt);
    eval_zero3(der1);
    eval_zero3(der2);
    return K_NOT_IMPLEMENTED;
}

// Points and coordinate systems have no direction to reverse.
bool keeps_derivatives(int32_t code) {
    return code == SEC_ENT_POINT || code == SEC_ENT_FILLED_POINT || code == SEC_ENT_COORD_SYS;
}

void negate(double* v) {
    if (v)
        scvec(-1.0, v, v);
}

// A parameter that is no number: reported, the outputs left as they are.
bool param_not_finite(double t) {
    if (std::isfinite(t))
        return false;
    dbg_err_crash("eval_section_entity", "parameter %g is not finite", t);
    return true;
}

int null_entity(double* pnt, double* der1, double* der2, double* der3) {
    dbg_err_crash("eval_section_entity", "Pointer is NULL.");
    eval_zero3(pnt);
    eval_zero3(der1);
    eval_zero3(der2);
    eval_zero3(der3);
    return K_INVALID_INPUT;
}

} // namespace

extern "C" {

int eval_section_entity_low(const sec_entity* ent, double t, double* pnt, double* der1,
                            double* der2, double* der3) {
    if (!ent)
        return null_entity(pnt, der1, der2, der3);
    if (param_not_finite(t))
        return K_INVALID_INPUT;
    // The word is read for every type: a type that keeps another field there and holds -1 in it
    // is evaluated reversed as well.
    const bool flipped = ent->flip == -1;
    if (flipped)
        t = 1.0 - t;
    eval_zero3(der3);
    const int status = eval_by_type(ent, t, pnt, der1, der2, der3);
    if (flipped && !keeps_derivatives(ent->type & SEC_TYPE_CODE_MASK)) {
        negate(der1);
        negate(der3);
    }
    return status;
}

int eval_section_entity(const sec_entity* ent, double t, double* pnt, double* der1, double* der2) {
    return eval_section_entity_low(ent, t, pnt, der1, der2, nullptr);
}

int eval_section_entity_limit_low(const sec_entity* ent, double t, int side, double* pnt,
                                  double* der1, double* der2, double* der3) {
    if (!ent)
        return null_entity(pnt, der1, der2, der3);
    if (param_not_finite(t))
        return K_INVALID_INPUT;
    const int32_t code = ent->type & SEC_TYPE_CODE_MASK;
    if (code != SEC_ENT_B_SPLINE && code != SEC_ENT_HUGE_B_SPLINE && code != SEC_ENT_COMPCRV)
        return eval_section_entity_low(ent, t, pnt, der1, der2, der3);
    const bool flipped = ent->flip == -1;
    if (flipped)
        t = 1.0 - t;
    int status;
    if (code == SEC_ENT_COMPCRV) {
        eval_zero3(der3);
        status = eval_compcrv(ent, t, side, pnt, der1, der2, der3);
    } else {
        status = eval_b_spline_limit(ent, t, 1, side, pnt, der1, der2, der3, nullptr);
    }
    if (flipped) {
        negate(der1);
        negate(der3);
    }
    return status;
}

int eval_section_entity_limit(const sec_entity* ent, double t, int side, double* pnt, double* der1,
                              double* der2) {
    return eval_section_entity_limit_low(ent, t, side, pnt, der1, der2, nullptr);
}

int eval_ent_cb(double u, const sec_entity* ent, double* pnt, double* der1, double* der2) {
    eval_section_entity(ent, u, pnt, der1, der2);
    return 0;
}

} // extern "C"
