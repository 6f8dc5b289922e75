// Circular entity data and arc conversions.
#include "ent_cast.h"
#include <sectools/circ_ent.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_kinds.h>
#include <sectools/ent_switches.h>
#include <sectools/ent_type.h>

#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/plane_angles.h>
#include <qb/report.h>
#include <qb/vec.h>

#include <math.h>

#include <initializer_list>

using sectools_detail::as;
using sectools_detail::code_of;

namespace {

constexpr double k_pi_c = 3.14159265358979323846;
constexpr double k_two_pi_c = 2.0 * k_pi_c;
// A radius or a vector component below this is zero.
constexpr double CIRC_TINY = 1e-9;

void circ_copy3(double* to, const double* from) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

// The axis of an entity with its own axis: z_vec, reversed by the flip when the flip is set.
void own_axis(const double* z_vec, int32_t flip, double* axis) {
    const double s = flip != 0 ? static_cast<double>(flip) : 1.0;
    axis[0] = s * z_vec[0];
    axis[1] = s * z_vec[1];
    axis[2] = s * z_vec[2];
}

double slot_value(const sec_entity* ent, int32_t slot) {
    double v = 0.0;
    get_int_from_entity(ent, slot, &v, ENT_FIELD_DOUBLE_BYTES);
    return v;
}

// The header fields an arc and its arc_z form share.
template <class From, class To>
void copy_arc_head(const From* s, To* t) {
    t->next_line_ptr = s->next_line_ptr;
    t->prev_line_ptr = s->prev_line_ptr;
    t->id = s->id;
    t->radius = s->radius;
    circ_copy3(t->center, s->center);
    t->gen_info = s->gen_info;
}

void adjust_in_window(double reference, double* angle) {
    if (stable_adjust_angle())
        adjust_angle_stable(reference, angle);
    else
        adjust_angle(reference, angle);
}

} // namespace

extern "C" {

int arc_circle_data_low(const sec_entity* ent, double* centre, double* radius, double* axis,
                        double* ref_dir) {
    if (!is_circular_entity(ent))
        return 0;
    // The default axis and reference direction are those of the identity system.
    double identity[4][3], x[3], z[3];
    copy_matrix(nullptr, identity);
    get_vectors(identity, x, nullptr, z, nullptr);
    switch (code_of(ent)) {
    case SEC_ENT_ARC:
    case SEC_ENT_CIRCLE: {
        // The arc and the circle share the first fields (centre, radius).
        const sec_circle* c = as<sec_circle>(ent);
        if (centre)
            circ_copy3(centre, c->center);
        if (radius)
            *radius = c->radius;
        if (axis)
            circ_copy3(axis, z);
        if (ref_dir)
            circ_copy3(ref_dir, x);
        return 1;
    }
    case SEC_ENT_ARC_Z: {
        const sec_arc_z* a = as<sec_arc_z>(ent);
        if (centre)
            circ_copy3(centre, a->center);
        if (radius)
            *radius = a->radius;
        if (axis)
            own_axis(a->z_vec, a->flip, axis);
        if (ref_dir) {
            double v[3];
            vsub3(a->end1, a->center, v);
            normalize_vector(v, ref_dir);
        }
        return 1;
    }
    default: { // trf_arc
        const sec_trf_arc* a = as<sec_trf_arc>(ent);
        if (centre)
            circ_copy3(centre, a->center);
        if (radius)
            *radius = a->radius;
        if (axis)
            own_axis(a->z_vec, a->flip, axis);
        if (ref_dir)
            circ_copy3(ref_dir, a->x_vec);
        return 1;
    }
    }
}

int get_arc_circle_data(const sec_entity* ent, double* centre, double* radius, double* axis) {
    return arc_circle_data_low(ent, centre, radius, axis, nullptr);
}

int get_arc_circle_data_3d(const sec_entity* ent, double* centre, double* radius, double* axis) {
    if (!is_circular_entity(ent))
        return 0;
    const int32_t code = code_of(ent);
    if (code == SEC_ENT_ARC_Z || code == SEC_ENT_TRF_ARC) {
        sec_entity* copy = curve_copy(ent);
        if (!copy)
            return 0;
        const int r = get_arc_circle_data(copy, centre, radius, axis);
        release_sec_entity(copy);
        return r;
    }
    // A planar arc or circle is lifted to its arc_z form, as a section placed in space is.
    sec_entity* lifted = nullptr;
    if (alloc_entity(SEC_ENT_ARC_Z, &lifted) != K_OK || !lifted)
        return 0;
    if (code == SEC_ENT_ARC) {
        make_arc_z_from_arc(ent, lifted);
    } else {
        const sec_circle* c = as<sec_circle>(ent);
        sec_arc_z* z = as<sec_arc_z>(lifted);
        copy_arc_head(c, z);
        z->flip = c->flip;
        z->t0 = 0.0;
        z->t1 = k_two_pi_c;
        const double start[3] = {c->center[0] + c->radius, c->center[1], c->center[2]};
        circ_copy3(z->end1, start);
        circ_copy3(z->end2, start);
        z->z_vec[0] = 0.0;
        z->z_vec[1] = 0.0;
        z->z_vec[2] = 1.0;
    }
    const int r = get_arc_circle_data(lifted, centre, radius, axis);
    release_sec_entity(lifted);
    return r;
}

int get_circular_ent_ang_range(const sec_entity* ent, double* range) {
    if (range)
        *range = 0.0;
    if (!is_circular_entity(ent))
        return 0;
    double t0 = 0.0, t1 = 0.0;
    switch (code_of(ent)) {
    case SEC_ENT_ARC:
        t0 = as<sec_arc>(ent)->t0;
        t1 = as<sec_arc>(ent)->t1;
        break;
    case SEC_ENT_ARC_Z:
        t0 = as<sec_arc_z>(ent)->t0;
        t1 = as<sec_arc_z>(ent)->t1;
        break;
    case SEC_ENT_CIRCLE:
        t1 = k_two_pi_c;
        break;
    case SEC_ENT_TRF_ARC:
        t0 = as<sec_trf_arc>(ent)->t0;
        t1 = as<sec_trf_arc>(ent)->t1;
        break;
    default:
        dbg_err_crash("get_circular_ent_ang_range", "unknown arc type");
        return 0;
    }
    if (range)
        *range = fabs(t1 - t0);
    return 1;
}

int get_circ_ent_radius(const sec_entity* ent, double* radius) {
    double r = 0.0;
    if (!is_circular_entity(ent) || !get_arc_circle_data(ent, nullptr, &r, nullptr))
        return K_EMPTY_ENTITY;
    if (radius)
        *radius = r;
    return K_OK;
}

double put_entity_radius(sec_entity* ent, double new_radius) {
    if (!ent)
        return 0.0;
    double old = 0.0;
    double* center = nullptr;
    double* ends[2] = {nullptr, nullptr};
    switch (code_of(ent)) {
    case SEC_ENT_ARC: {
        sec_arc* a = as<sec_arc>(ent);
        old = a->radius;
        a->radius = new_radius;
        center = a->center;
        ends[0] = a->end1;
        ends[1] = a->end2;
        break;
    }
    case SEC_ENT_ARC_Z: {
        sec_arc_z* a = as<sec_arc_z>(ent);
        old = a->radius;
        a->radius = new_radius;
        center = a->center;
        ends[0] = a->end1;
        ends[1] = a->end2;
        break;
    }
    case SEC_ENT_CIRCLE:
        old = as<sec_circle>(ent)->radius;
        as<sec_circle>(ent)->radius = new_radius;
        break;
    case SEC_ENT_TRF_ARC:
        old = as<sec_trf_arc>(ent)->radius;
        as<sec_trf_arc>(ent)->radius = new_radius;
        break;
    default:
        dbg_err_crash("put_entity_radius", "unknown ent type %d", ent->type);
        return 0.0;
    }
    // A point-sized arc has no direction to move its ends along.
    if (center && old > CIRC_TINY) {
        const double k = new_radius / old;
        for (double* e : ends)
            for (int i = 0; i < 3; ++i)
                e[i] = center[i] + k * (e[i] - center[i]);
    }
    return old;
}

void make_arc_z_from_arc(const sec_entity* arc, sec_entity* arc_z) {
    if (!arc || !arc_z)
        return;
    const sec_arc* a = as<sec_arc>(arc);
    sec_arc_z* z = as<sec_arc_z>(arc_z);
    z->type = SEC_ENT_ARC_Z;
    copy_arc_head(a, z);
    z->flip = a->flip;
    z->t0 = 0.0;
    z->t1 = a->t1 - a->t0;
    circ_copy3(z->end1, a->end1);
    circ_copy3(z->end2, a->end2);
    z->z_vec[0] = 0.0;
    z->z_vec[1] = 0.0;
    z->z_vec[2] = 1.0;
}

void make_arc_z_from_arc_eval(const sec_entity* arc, sec_entity* arc_z) {
    if (!arc || !arc_z)
        return;
    make_arc_z_from_arc(arc, arc_z);
    double p0[3], p1[3];
    eval_section_entity(arc, 0.0, p0, nullptr, nullptr);
    eval_section_entity(arc, 1.0, p1, nullptr, nullptr);
    sec_arc_z* z = as<sec_arc_z>(arc_z);
    // end1 is the point at t0 whichever way the arc runs.
    const bool forward = as<sec_arc>(arc)->flip == 1;
    circ_copy3(z->end1, forward ? p0 : p1);
    circ_copy3(z->end2, forward ? p1 : p0);
}

int make_arc_from_arc_z(const sec_entity* arc_z, sec_entity* arc) {
    if (!arc_z || !arc)
        return 1;
    const sec_arc_z* z = as<sec_arc_z>(arc_z);
    sec_arc* a = as<sec_arc>(arc);
    a->type = SEC_ENT_ARC;
    if (isvecpar(z->z_vec, nullptr) == 0)
        return 1;
    const double vx = z->end1[0] - z->center[0], vy = z->end1[1] - z->center[1];
    double ang = (fabs(vx) < CIRC_TINY && fabs(vy) < CIRC_TINY) ? 0.0 : atan2(vy, vx);
    if (ang < 0.0)
        ang += k_two_pi_c;
    if (z->z_vec[2] > 0.0) {
        a->t0 = ang + z->t0;
        a->t1 = ang + z->t1;
        a->flip = z->flip == -1 ? -1 : 1;
        circ_copy3(a->end1, z->end1);
        circ_copy3(a->end2, z->end2);
    } else {
        // Seen from above, an arc about the downward axis runs clockwise: its angles turn.
        a->t0 = ang - z->t1;
        a->t1 = ang - z->t0;
        a->flip = z->flip == -1 ? 1 : -1;
        double e1[3], e2[3];
        circ_copy3(e1, z->end1);
        circ_copy3(e2, z->end2);
        circ_copy3(a->end1, e2);
        circ_copy3(a->end2, e1);
    }
    if (a->t1 < a->t0)
        a->t1 += k_two_pi_c;
    copy_arc_head(z, a);
    return 0;
}

int arc_2d_outline(const sec_entity* ent, double box[6]) {
    if (!ent || !box)
        return K_FAILED;
    double c[3] = {0, 0, 0}, start[3] = {0, 0, 0}, end[3] = {0, 0, 0};
    double r = 0.0;
    get_int_from_entity(ent, ENT_SLOT_CENTER, c, ENT_FIELD_VEC_BYTES);
    get_int_from_entity(ent, ENT_SLOT_RADIUS, &r, ENT_FIELD_DOUBLE_BYTES);
    get_int_from_entity(ent, ENT_SLOT_END1, start, ENT_FIELD_VEC_BYTES);
    get_int_from_entity(ent, ENT_SLOT_END2, end, ENT_FIELD_VEC_BYTES);
    update_box(box, start, 1);
    update_box(box, end, 0);
    const double quadrant[4][3] = {
        {c[0] + r, c[1], 0.0}, {c[0], c[1] + r, 0.0}, {c[0] - r, c[1], 0.0}, {c[0], c[1] - r, 0.0}};
    for (int k = 0; k < 4; ++k)
        if (angle_in_arc_range(0.5 * k_pi_c * k, ent))
            update_box(box, quadrant[k], 0);
    box[2] = 0.0;
    box[5] = 0.0;
    return K_OK;
}

int angle_in_arc_range(double angle, const sec_entity* ent) {
    if (!ent)
        return 0;
    const double t0 = slot_value(ent, ENT_SLOT_T0), t1 = slot_value(ent, ENT_SLOT_T1);
    adjust_angle(0.5 * (t0 + t1), &angle);
    return (angle > t0 && angle < t1) ? 1 : 0;
}

void adjust_periodic_ent_param(const sec_entity* ent, double* t) {
    if (!ent || !t || !(*t < 0.0 || *t > 1.0))
        return;
    const ent_type_info* info = get_ent_info_by_type(ent->type);
    if (!info || !(info->class_bit == ENT_CLASS_CIRCULAR || info->class_bit == ENT_CLASS_CONIC))
        return;
    const bool reversed = ent->flip == -1;
    const double u = reversed ? *t : 1.0 - *t;
    double u2;
    if (info->props & ENT_PROP_ENDS) {
        const double t0 = slot_value(ent, ENT_SLOT_T0), t1 = slot_value(ent, ENT_SLOT_T1);
        if (t1 == t0)
            return;
        double theta = t0 + u * (t1 - t0);
        adjust_in_window(0.5 * (t0 + t1), &theta);
        u2 = (theta - t0) / (t1 - t0);
    } else {
        double theta = k_two_pi_c * u;
        adjust_in_window(k_pi_c, &theta);
        u2 = theta / k_two_pi_c;
    }
    *t = reversed ? u2 : 1.0 - u2;
}

int arc_minus_arc(const sec_entity* arc_a, const sec_entity* arc_b, double tol, sec_entity* piece1,
                  sec_entity* piece2) {
    if (!arc_a || !arc_b || !piece1 || !piece2)
        return 0;
    const sec_arc* a = as<sec_arc>(arc_a);
    const sec_arc* b = as<sec_arc>(arc_b);
    const double r = b->radius;
    if (!(r > 0.0))
        return 0;
    const double side_tol = tol * r, ang_tol = tol / r;
    const double* bc = b->center;
    const double a1[2] = {a->end1[0] - bc[0], a->end1[1] - bc[1]};
    const double a2[2] = {a->end2[0] - bc[0], a->end2[1] - bc[1]};
    const double b1[2] = {b->end1[0] - bc[0], b->end1[1] - bc[1]};
    const double b2[2] = {b->end2[0] - bc[0], b->end2[1] - bc[1]};
    auto between = [&](const double* d, const double* from, const double* to) {
        return between_2_vect2d(from, to, d, side_tol) != 0;
    };
    // Angles of b, in the turn that starts at a's start.
    auto from_b = [&](double angle) {
        adjust_angle(a->t0 + k_pi_c, &angle);
        return angle;
    };
    sec_arc p1 = *a, p2 = *a;
    auto set_start = [&](sec_arc& p, double angle, const double* pnt) {
        p.t0 = from_b(angle);
        p.end1[0] = pnt[0];
        p.end1[1] = pnt[1];
    };
    auto set_end = [&](sec_arc& p, double angle, const double* pnt) {
        p.t1 = from_b(angle);
        p.end2[0] = pnt[0];
        p.end2[1] = pnt[1];
    };
    int count = 1;
    bool second = false;
    if (between(a1, b1, b2)) {
        if (!between(a2, b1, b2)) {
            set_start(p1, b->t1, b->end2); // a runs on after b
        } else {
            const double span = a->t1 - a->t0;
            const double cross_a = a1[0] * a2[1] - a1[1] * a2[0];
            if (!between(a2, b1, a1) || (span <= k_pi_c / 10.0 && 2.0 * side_tol > cross_a))
                return 0; // a lies inside b
            // a runs out of b through b's gap and back in.
            set_start(p1, b->t1, b->end2);
            set_end(p1, b->t0, b->end1);
        }
    } else if (between(a2, b1, b2)) {
        set_end(p1, b->t0, b->end1); // a ends inside b
    } else if (between(b1, a1, a2) || a->t1 - a->t0 > k_two_pi_c - ang_tol) {
        set_end(p1, b->t0, b->end1);
        set_start(p2, b->t1, b->end2);
        second = a->t1 - p2.t0 > ang_tol;
        count = second ? 2 : 1;
    }
    for (sec_arc* p : {&p1, &p2})
        if (p->t1 < p->t0)
            p->t1 += k_two_pi_c;
    if (p1.t1 - p1.t0 < ang_tol) {
        if (!second)
            return 0;
        p1 = p2;
        second = false;
        count = 1;
    }
    // Each piece is a whole arc record: a's header and data with the new ends.
    sec_arc* out1 = as<sec_arc>(piece1);
    sec_arc* out2 = as<sec_arc>(piece2);
    *out1 = p1;
    if (second)
        *out2 = p2;
    return count;
}

int circle_outside_box(const double* centre, double r, const double box[6]) {
    if (!centre || !box)
        return 0;
    return (centre[0] + r < box[0] || centre[0] - r > box[3] || centre[1] + r < box[1] ||
            centre[1] - r > box[4])
               ? 1
               : 0;
}

} // extern "C"
