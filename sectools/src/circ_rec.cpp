// Circle records and arcs from points.
#include <sectools/circ_rec.h>

#include <kernel/status.h>
#include <qb/vec.h>
#include <sectools/ent_eval.h>
#include <store/part_accuracy.h>

#include <cmath>

#include "ent_cast.h"

using sectools_detail::code_of;

namespace {

constexpr double kCircRecPi = 3.14159265358979323846;
constexpr double kCircRecTwoPi = 2.0 * kCircRecPi;
// Lengths below this have no direction; radii below it are refused.
constexpr double kCircRecTiny = 1e-9;
// The tolerance of the radius check in part accuracies.
constexpr double kCircRecRadiusTolScale = 1.2000480019200768;

void circ_rec_point(const circ_rec* rec, double a, double* out) {
    const double c = std::cos(a), s = std::sin(a);
    for (int k = 0; k < 3; ++k)
        out[k] = rec->centre[k] + rec->radius * (c * rec->x_axis[k] + s * rec->y_axis[k]);
}

} // namespace

extern "C" {

int eval_ellipse_at_angle(const circ_rec* rec, double a, int as_fraction, double* pnt, double* der1,
                          double* der2, double* unit_tangent) {
    const double angle = as_fraction ? rec->a0 + a * (rec->a1 - rec->a0) : a;
    const double c = std::cos(angle), s = std::sin(angle), r = rec->radius;
    for (int k = 0; k < 3; ++k) {
        const double radial = c * rec->x_axis[k] + s * rec->y_axis[k];
        const double along = -s * rec->x_axis[k] + c * rec->y_axis[k];
        if (pnt)
            pnt[k] = rec->centre[k] + r * radial;
        if (der1)
            der1[k] = r * along;
        if (der2)
            der2[k] = -r * radial;
        if (unit_tangent)
            unit_tangent[k] = along;
    }
    return 0;
}

int circ_rec_from_2pnts_radius(const double* p1, const double* p2, double radius,
                               const double* centre, const double* x_axis, const double* y_axis,
                               circ_rec* rec) {
    const double tol = get_cur_part_eps() * kCircRecRadiusTolScale;
    if (!(radius > kCircRecTiny))
        return 1;
    rec->radius = radius;
    copy_vector(centre, rec->centre);
    double r1[3], r2[3];
    vsub3(p1, centre, r1);
    vsub3(p2, centre, r2);
    const double l1 = vector_length(r1), l2 = vector_length(r2);
    if (std::fabs(l1 - radius) > tol || std::fabs(l2 - radius) > tol)
        return 1;
    rec->a0 = 0.0;
    if (x_axis && y_axis) {
        double a1 = std::atan2(dot(r2, y_axis), dot(r2, x_axis));
        adjust_angle(kCircRecPi, &a1);
        rec->a1 = a1;
        copy_vector(x_axis, rec->x_axis);
        copy_vector(y_axis, rec->y_axis);
        return 0;
    }
    double a1 = kdm_acos(dot(r1, r2) / (l1 * l2));
    adjust_angle(kCircRecPi, &a1);
    rec->a1 = a1;
    double x[3], w[3];
    normalize_vector(r1, x);
    lincom(1.0, r2, -dot(r2, x), x, w);
    if (vector_length(w) < kCircRecTiny)
        return 1;
    copy_vector(x, rec->x_axis);
    normalize_vector(w, rec->y_axis);
    return 0;
}

void circ_rec_from_pnts(const double* centre, const double* p_start, const double* p_end,
                        const double* normal, const double* x_axis, const double* end_dir,
                        circ_rec* rec) {
    double r0[3];
    vsub3(p_start, centre, r0);
    rec->radius = vector_length(r0);
    copy_vector(centre, rec->centre);
    if (x_axis)
        copy_vector(x_axis, rec->x_axis);
    else
        normalize_vector(r0, rec->x_axis);
    cross(normal, rec->x_axis, rec->y_axis);
    rec->a0 = 0.0;
    double s[3];
    if (end_dir)
        copy_vector(end_dir, s);
    else
        vsub3(p_end, centre, s);
    double a1 = std::atan2(dot(s, rec->y_axis), dot(s, rec->x_axis));
    if (a1 < rec->a0)
        a1 += kCircRecTwoPi;
    rec->a1 = a1;
}

int arc_to_circ_rec(const sec_entity* ent, circ_rec* rec) {
    if (ent == nullptr || rec == nullptr)
        return K_INVALID_INPUT;
    const int32_t code = code_of(ent);
    if (code != SEC_ENT_ARC && code != SEC_ENT_CIRCLE && code != SEC_ENT_ARC_Z)
        return K_INVALID_INPUT;
    // The arc, the circle and the arc_z keep their centre and radius at the same places.
    const sec_arc* arc = reinterpret_cast<const sec_arc*>(ent);
    const double* centre = arc->center;
    rec->radius = arc->radius;
    copy_vector(centre, rec->centre);
    double p0[3], d0[3], p1[3], x[3], y[3];
    eval_section_entity(ent, 0.0, p0, d0, nullptr);
    normalize_vector(d0, y);
    vsub3(p0, centre, x);
    normalize_vector(x, x);
    if (std::fabs(dot(x, y)) > kCircRecTiny)
        return K_FAILED;
    copy_vector(x, rec->x_axis);
    copy_vector(y, rec->y_axis);
    rec->a0 = 0.0;
    eval_section_entity(ent, 1.0, p1, nullptr, nullptr);
    double v[3];
    vsub3(p1, centre, v);
    const int status = normalize_vector(v, v);
    if (status != 0)
        return status;
    double a1 = std::atan2(dot(v, y), dot(v, x));
    if (a1 < 0.0)
        a1 += kCircRecTwoPi;
    rec->a1 = a1;
    return K_OK;
}

void circ_rec_to_arc_z(const circ_rec* rec, sec_arc_z* arc) {
    arc->flip = 1;
    arc->type = SEC_ENT_ARC_Z;
    arc->radius = rec->radius;
    copy_vector(rec->centre, arc->center);
    cross(rec->x_axis, rec->y_axis, arc->z_vec);
    circ_rec_point(rec, 0.0, arc->end1);
    circ_rec_point(rec, kCircRecPi, arc->end2);
    arc->t0 = 0.0;
    arc->t1 = kCircRecPi;
}

int arc_from_2pnts_tangent_low(const double* p1, const double* p2, const double* tangent,
                               double cos_limit, double* radius, double* centre, double* radial,
                               double* unit_tangent) {
    double ch[3], t[3], n[3], w[3];
    vsub3(p2, p1, ch);
    const double chord = vector_length(ch);
    if (!(chord >= kCircRecTiny))
        return 1;
    if (normalize_vector(tangent, t) != 0)
        return 1;
    const double b = dot(ch, t);
    const double cs = b / chord;
    if (!(std::fabs(cs) <= cos_limit))
        return 1;
    lincom(1.0, ch, -b, t, w);
    normalize_vector(w, n);
    const double alpha = kdm_acos(cs);
    const double r = 0.5 * chord / std::sin(alpha);
    if (radius)
        *radius = r;
    if (centre)
        lincom(1.0, p1, r, n, centre);
    if (radial)
        scvec(-1.0, n, radial);
    if (unit_tangent)
        copy_vector(t, unit_tangent);
    return 0;
}

int arc_from_2pnts_tangent(const double* p1, const double* p2, const double* tangent,
                           double* radius, double* centre, double* radial, double* unit_tangent) {
    return arc_from_2pnts_tangent_low(p1, p2, tangent, CIRC_TANGENT_COS_LIMIT, radius, centre,
                                      radial, unit_tangent);
}

int arc_from_2pnts_tangent_fine(const double* p1, const double* p2, const double* tangent,
                                double* radius, double* centre, double* radial,
                                double* unit_tangent) {
    return arc_from_2pnts_tangent_low(p1, p2, tangent, CIRC_TANGENT_COS_LIMIT_FINE, radius, centre,
                                      radial, unit_tangent);
}

int arc_2pnts_angle_xy(const double* p1, const double* p2, double angle, double* centre,
                       double* radius, double* start, double* end) {
    const double h = 0.5 * angle;
    double ch[3];
    vsub3(p2, p1, ch);
    const double r = 0.5 * vector_length(ch) / std::fabs(std::sin(h));
    const double q_raw[3] = {-ch[1], ch[0], 0.0};
    double q[3];
    normalize_vector(q_raw, q);
    double c[3];
    for (int k = 0; k < 2; ++k)
        c[k] = p1[k] + 0.5 * ch[k] + std::cos(h) * r * q[k];
    c[2] = 0.5 * (p1[2] + p2[2]);
    const double dx1 = p1[0] - c[0], dy1 = p1[1] - c[1];
    const double dx2 = p2[0] - c[0], dy2 = p2[1] - c[1];
    double a_start = (std::fabs(dx1) < kCircRecTiny && std::fabs(dy1) < kCircRecTiny)
                         ? 0.0
                         : std::atan2(dy1, dx1);
    double a_end = (std::fabs(dx2) < kCircRecTiny && std::fabs(dy2) < kCircRecTiny)
                       ? kCircRecTwoPi
                       : std::atan2(dy2, dx2);
    adjust_angle(kCircRecPi, &a_start);
    adjust_angle(kCircRecPi, &a_end);
    if (a_start > a_end)
        a_end += kCircRecTwoPi;
    if (centre)
        copy_vector(c, centre);
    if (radius)
        *radius = r;
    if (start)
        *start = a_start;
    if (end)
        *end = a_end;
    return 0;
}

} // extern "C"
