// Circles and ellipses of iso-lines: the circle of an iso-line of a surface of revolution, the
// data and frames of circular and elliptic section entities, the ellipse between two conics, and
// the plane of a placed entity.
#include <topology/iso_shapes.h>

#include <geometry/srf_eval_fillet.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_type_tests.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_planarity.h>
#include <sectools/sec_entity.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <topology/edge_iso.h>
#include <topology/isoline_tol.h>
#include <topology/srf_gen_curves.h>

#include <math.h>
#include <string.h>

namespace {

constexpr int32_t kIcrFixNewMiddle = 3118;   // fixed arc axes; full ellipses read as ellipses
constexpr int32_t kIcrFixFilletAxis = 1140;  // the fillet circle's axis normalised
constexpr int32_t kIcrFixNoRuledBlend = 596; // no circle blended between ruled boundaries
constexpr double kIcrEndParTol = 1e-9;       // a ruled v this near 0 or 1 is that boundary
constexpr double kIcrSpanTol = 1e-9;         // conics of one span for the middle ellipse
constexpr double kIcrPerpCos = 0.0014;       // conjugate semi-diameters this near perpendicular
constexpr double kIcrPi = 3.14159265358979323846;
void icr_set3(double* out, const double* in) {
    if (out != nullptr)
        memcpy(out, in, 3 * sizeof(double));
}

bool icr_unit(double* a) {
    const double l = vector_length(a);
    if (!(l > 0.0) || !isfinite(l))
        return false;
    for (int i = 0; i < 3; ++i)
        a[i] /= l;
    return true;
}

// The local system of a placed surface type (null for the others).
const double (*icr_sys(const geom_record* srf))[3] {
    void* prim = nullptr;
    get_srf_prim(srf, &prim);
    return static_cast<const double(*)[3]>(prim);
}

// The world vector of local (a, b, c).
void icr_place_vec(const double (*sys)[3], double a, double b, double c, double* out) {
    for (int i = 0; i < 3; ++i)
        out[i] = a * sys[i][0] + b * sys[i][1] + c * sys[i][2];
}

// Turns v by `angle` about the local z axis.
void icr_turn_z(const double* v, double angle, double* out) {
    const double c = cos(angle), s = sin(angle);
    const double x = c * v[0] - s * v[1], y = s * v[0] + c * v[1];
    out[0] = x;
    out[1] = y;
    out[2] = v[2];
}

void icr_write_circle(double r, const double* c, const double* a, double* radius, double* centre,
                      double* axis) {
    if (radius != nullptr)
        *radius = r;
    icr_set3(centre, c);
    icr_set3(axis, a);
}

// The circle between the two circular boundaries of a ruled surface at v = x (world data).
bool icr_ruled_circle(const geom_record* srf, double x, double* radius, double* centre,
                      double* axis) {
    const prim_ruled_srf& r = srf->srf_prim_ptr->ruled_srf;
    const double(*sys)[3] = r.local_sys;
    double r1 = 0.0, c1[3], a1[3];
    double r2 = 0.0, c2[3], a2[3];
    const double lift = r.height;
    if (fabs(x) <= kIcrEndParTol) {
        if (circ_entity_data(&r1, nullptr, a1, c1, r.curve_1, sys) != 1)
            return false;
        icr_write_circle(r1, c1, a1, radius, centre, axis);
        return true;
    }
    if (fabs(x - 1.0) <= kIcrEndParTol) {
        if (circ_entity_data(&r2, &lift, a2, c2, r.curve_2, sys) != 1)
            return false;
        icr_write_circle(r2, c2, a2, radius, centre, axis);
        return true;
    }
    if (cur_fix_is_on(kIcrFixNoRuledBlend))
        return false;
    if (circ_entity_data(&r1, nullptr, a1, c1, r.curve_1, sys) != 1 ||
        circ_entity_data(&r2, &lift, a2, c2, r.curve_2, sys) != 1)
        return false;
    const int par = isvecpar(a1, a2);
    if (par == 0)
        return false;
    double u1[3] = {a1[0], a1[1], a1[2]};
    if (!icr_unit(u1))
        return false;
    // The centres on one line along the axes.
    double d[3], w[3];
    vsub3(c2, c1, d);
    cross(d, u1, w);
    if (vector_length(w) > isoline_tol())
        return false;
    double a[3], c[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = 0.5 * (a1[i] + par * a2[i]);
        c[i] = (1.0 - x) * c1[i] + x * c2[i];
    }
    icr_write_circle((1.0 - x) * r1 + x * r2, c, a, radius, centre, axis);
    return true;
}

// The frame of an ellipse entity (type 30 or a full ellipse) in local coordinates.
struct icr_conic {
    double x[3], y[3], c[3];
    double r1, r2, t0, t1;
};

bool icr_frame(const sec_entity* e, icr_conic* f) {
    return conic_entity_frame(f->y, e, f->x, f->c, &f->r1, &f->r2, &f->t0, &f->t1) == 1;
}

// The centre and axes of an ellipse entity turned by `angle` and shifted by `lift` along its
// local z, then placed by `trf`.
void icr_ell_placed(double* point, double* x_axis, double* y_axis, const sec_entity* ell,
                    double angle, double lift, const double (*trf)[3], double* r1, double* r2) {
    if (ell == nullptr)
        return;
    const int32_t type = get_entity_type(ell);
    if (type != SEC_ENT_ELLIPSE && type != SEC_ENT_FULL_ELLIPSE)
        return;
    const auto* c = reinterpret_cast<const sec_conic*>(ell);
    double centre[3], xa[3], ya[3];
    get_vectors(c->local_sys, xa, ya, nullptr, centre);
    centre[2] += lift; // along the z of the entity's own coordinates
    icr_turn_z(centre, angle, centre);
    icr_turn_z(xa, angle, xa);
    icr_turn_z(ya, angle, ya);
    double out[3];
    if (point != nullptr) {
        trfxpnt(trf, centre, out);
        icr_set3(point, out);
    }
    if (x_axis != nullptr) {
        trfxpntcs(trf, xa, out);
        icr_set3(x_axis, out);
    }
    if (y_axis != nullptr) {
        trfxpntcs(trf, ya, out);
        icr_set3(y_axis, out);
    }
    if (r1 != nullptr)
        *r1 = c->c1;
    if (r2 != nullptr)
        *r2 = c->c2;
}

} // namespace

void isoline_radius_center_axis(const geom_record* srf, double x, double* radius, double* centre,
                                double* axis, int family) {
    if (srf == nullptr || srf->srf_prim_ptr == nullptr || !isfinite(x))
        return;
    const srf_prim* p = srf->srf_prim_ptr;
    const int32_t type = srf->geom_type;
    double A[3] = {0, 0, 1}, O[3] = {0, 0, 0};
    const double(*sys)[3] = icr_sys(srf);
    if (sys != nullptr)
        for (int i = 0; i < 3; ++i) {
            A[i] = sys[i][2];
            O[i] = sys[3][i];
        }
    double r = 0.0, c[3], a[3];
    auto along_axis = [&](double h) {
        for (int i = 0; i < 3; ++i) {
            c[i] = O[i] + h * A[i];
            a[i] = A[i];
        }
    };
    switch (type) {
    case CYLINDER:
        along_axis(x);
        r = p->cylinder.radius;
        break;
    case CONE:
        along_axis(x);
        r = fabs(tan(p->cone.half_angle) * x);
        break;
    case OFFSET_CONE: {
        const double w = x - p->offset_cone.pole_v;
        along_axis(w);
        r = fabs(tan(p->offset_cone.half_angle) * w);
        break;
    }
    case TORUS: {
        const double R = p->torus.radius1, rt = p->torus.radius2;
        if (family) {
            double w[3];
            icr_place_vec(sys, cos(x), sin(x), 0.0, w);
            cross(A, w, a);
            for (int i = 0; i < 3; ++i)
                c[i] = O[i] + R * w[i];
            r = rt;
        } else {
            along_axis(rt * sin(x));
            r = fabs(rt * cos(x) + R);
        }
        break;
    }
    case FILLET_SRF: {
        double P[3], Cn[3], T[3];
        if (eval_filsrf(&p->fillet_srf, x, P, Cn, T, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr) != K_OK)
            return;
        memcpy(c, Cn, sizeof c);
        memcpy(a, T, sizeof a);
        r = dist(P, Cn);
        if (cur_fix_is_on(kIcrFixFilletAxis))
            (void)icr_unit(a);
        break;
    }
    case SRF_REV: {
        double q[3];
        if (p->srf_rev.curve == nullptr ||
            eval_section_entity(p->srf_rev.curve, x, q, nullptr, nullptr) != K_OK)
            return;
        along_axis(q[2]);
        r = sqrt(q[0] * q[0] + q[1] * q[1]);
        break;
    }
    default:
        if (get_run_mode() != 0)
            err_syserr("isoline_radius_center_axis", "bad geom");
        return;
    }
    icr_write_circle(r, c, a, radius, centre, axis);
}

int isoline_circle(const geom_record* srf, double x, int k, double* radius, double* centre,
                   double* axis) {
    if (srf == nullptr || srf->srf_prim_ptr == nullptr || (k != 0 && k != 1) || !isfinite(x))
        return 0;
    const srf_prim* p = srf->srf_prim_ptr;
    switch (srf->geom_type) {
    case CYLINDER:
    case CONE:
    case TORUS:
    case FILLET_SRF:
    case SRF_REV:
    case OFFSET_CONE:
        if (k == 1 || srf->geom_type == TORUS) {
            double r = NAN, c[3] = {NAN, NAN, NAN}, a[3] = {NAN, NAN, NAN};
            isoline_radius_center_axis(srf, x, &r, c, a, 1 - k);
            if (isnan(r + c[0] + c[1] + c[2] + a[0] + a[1] + a[2]))
                return 0; // nothing could be evaluated
            icr_write_circle(r, c, a, radius, centre, axis);
            return 1;
        }
        if (srf->geom_type == SRF_REV) {
            // The meridian at angle x: the circular profile turned by x about the axis.
            double r = 0.0, c[3], a[3];
            if (circ_entity_data(&r, nullptr, a, c, p->srf_rev.curve, nullptr) != 1)
                return 0;
            const double(*sys)[3] = p->srf_rev.local_sys;
            icr_turn_z(c, x, c);
            icr_turn_z(a, x, a);
            double wc[3], wa[3];
            trfxpnt(sys, c, wc);
            trfxpntcs(sys, a, wa);
            icr_write_circle(r, wc, wa, radius, centre, axis);
            return 1;
        }
        return 0;
    case RULED_SRF:
        if (k != 1)
            return 0;
        return icr_ruled_circle(srf, x, radius, centre, axis) ? 1 : 0;
    case TAB_CYL: {
        if (k != 1)
            return 0;
        return circ_entity_data(radius, &x, axis, centre, p->tab_cyl.curve, p->tab_cyl.local_sys);
    }
    case CYL_SPLSRF: {
        double r = 0.0, c[3], a[3];
        if (cyl_splsrf_iso_circle(srf, x, k, isoline_tol(), &r, c, a) != 1)
            return 0;
        icr_write_circle(r, c, a, radius, centre, axis);
        return 1;
    }
    default:
        return 0;
    }
}

int circ_entity_data(double* radius, const double* offset, double* axis, double* centre,
                     const sec_entity* ent, const double (*trf)[3]) {
    if (ent == nullptr)
        return 0;
    double r = 0.0, c[3], a[3] = {0, 0, 1};
    switch (get_entity_type(ent)) {
    case SEC_ENT_ARC: {
        const auto* e = reinterpret_cast<const sec_arc*>(ent);
        r = e->radius;
        memcpy(c, e->center, sizeof c);
        break;
    }
    case SEC_ENT_ARC_Z: {
        const auto* e = reinterpret_cast<const sec_arc_z*>(ent);
        r = e->radius;
        memcpy(c, e->center, sizeof c);
        memcpy(a, e->z_vec, sizeof a);
        break;
    }
    case SEC_ENT_TRF_ARC: {
        const auto* e = reinterpret_cast<const sec_trf_arc*>(ent);
        r = e->radius;
        memcpy(c, e->center, sizeof c);
        memcpy(a, e->z_vec, sizeof a);
        break;
    }
    default:
        return 0;
    }
    if (offset != nullptr)
        c[2] += *offset;
    double wc[3], wa[3];
    trfxpnt(trf, c, wc);
    trfxpntcs(trf, a, wa);
    icr_write_circle(r, wc, wa, radius, centre, axis);
    return 1;
}

int conic_entity_frame(double* y_axis, const sec_entity* ent, double* x_axis, double* centre,
                       double* r1, double* r2, double* start, double* end) {
    if (ent == nullptr)
        return 0;
    double x[3], y[3], c[3], ra = 0.0, rb = 0.0, t0 = 0.0, t1 = 0.0;
    int32_t type = get_entity_type(ent);
    if (type == SEC_ENT_FULL_ELLIPSE && cur_fix_is_on(kIcrFixNewMiddle))
        type = SEC_ENT_ELLIPSE;
    switch (type) {
    case SEC_ENT_ARC: {
        const auto* e = reinterpret_cast<const sec_arc*>(ent);
        memcpy(c, e->center, sizeof c);
        if (cur_fix_is_on(kIcrFixNewMiddle)) {
            const double ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0};
            memcpy(x, ex, sizeof x);
            memcpy(y, ey, sizeof y);
        } else {
            vsub3(e->end1, e->center, x);
            if (!icr_unit(x))
                return 0;
            const double z[3] = {0, 0, 1};
            cross(z, x, y);
        }
        ra = rb = e->radius;
        t0 = e->t0;
        t1 = e->t1;
        break;
    }
    case SEC_ENT_ARC_Z: {
        const auto* e = reinterpret_cast<const sec_arc_z*>(ent);
        memcpy(c, e->center, sizeof c);
        vsub3(e->end1, e->center, x);
        if (!icr_unit(x))
            return 0;
        cross(e->z_vec, x, y);
        ra = rb = e->radius;
        t0 = e->t0;
        t1 = e->t1;
        break;
    }
    case SEC_ENT_TRF_ARC: {
        const auto* e = reinterpret_cast<const sec_trf_arc*>(ent);
        memcpy(c, e->center, sizeof c);
        memcpy(x, e->x_vec, sizeof x);
        memcpy(y, e->y_vec, sizeof y);
        ra = rb = e->radius;
        t0 = e->t0;
        t1 = e->t1;
        break;
    }
    case SEC_ENT_ELLIPSE: {
        const auto* e = reinterpret_cast<const sec_conic*>(ent);
        get_vectors(e->local_sys, x, y, nullptr, c);
        ra = e->c1;
        rb = e->c2;
        t0 = e->t0;
        t1 = e->t1;
        break;
    }
    default:
        return 0;
    }
    icr_set3(x_axis, x);
    icr_set3(y_axis, y);
    icr_set3(centre, c);
    if (r1 != nullptr)
        *r1 = ra;
    if (r2 != nullptr)
        *r2 = rb;
    if (start != nullptr)
        *start = t0;
    if (end != nullptr)
        *end = t1;
    return 1;
}

int is_middle_ell(const sec_entity* e1, const sec_entity* e2, sec_entity* out, double t, double h) {
    if (e1 == nullptr || e2 == nullptr || out == nullptr || !isfinite(t) || !isfinite(h) ||
        get_entity_type(out) != SEC_ENT_ELLIPSE)
        return 0;
    icr_conic f1, f2;
    if (!icr_frame(e1, &f1) || !icr_frame(e2, &f2))
        return 0;
    if (fabs((f1.t1 - f1.t0) - (f2.t1 - f2.t0)) > kIcrSpanTol)
        return 0;
    if (e1->flip != e2->flip) {
        for (int i = 0; i < 3; ++i)
            f1.y[i] = -f1.y[i];
        const double s = f1.t0;
        f1.t0 = -f1.t1;
        f1.t1 = -s;
    }
    const double delta = f2.t0 - f1.t0;
    const double cd = cos(delta), sd = sin(delta);
    double S[3], P[3];
    for (int i = 0; i < 3; ++i) {
        const double X1 = f1.r1 * f1.x[i], Y1 = f1.r2 * f1.y[i];
        const double X2 = f2.r1 * f2.x[i], Y2 = f2.r2 * f2.y[i];
        S[i] = (1.0 - t) * X1 + t * (cd * X2 + sd * Y2);
        P[i] = (1.0 - t) * Y1 + t * (cd * Y2 - sd * X2);
    }
    if (isvecpar(S, P) != 0) {
        dbg_print_info("is_middle_ell", "Degenerated ellipse");
        return 0;
    }
    double theta = 0.0;
    const double sp = dot(S, P), ls = vector_length(S), lp = vector_length(P);
    double Sp[3], Pp[3];
    memcpy(Sp, S, sizeof Sp);
    memcpy(Pp, P, sizeof Pp);
    if (fabs(sp) > kIcrPerpCos * ls * lp) {
        // Principal axes of the pair of conjugate semi-diameters.
        double phi = atan2(2.0 * sp, ls * ls - lp * lp);
        if (phi > kIcrPi / 2)
            phi -= kIcrPi;
        else if (phi < -kIcrPi / 2)
            phi += kIcrPi;
        theta = phi / 2.0;
        const double ct = cos(theta), st = sin(theta);
        for (int i = 0; i < 3; ++i) {
            Sp[i] = ct * S[i] + st * P[i];
            Pp[i] = -st * S[i] + ct * P[i];
        }
    }
    const double ra = vector_length(Sp), rb = vector_length(Pp);
    if (!icr_unit(Sp) || !icr_unit(Pp)) {
        dbg_err_syserr("is_middle_ell", "Something wrong");
        return 0;
    }
    double z[3];
    cross(Sp, Pp, z);
    auto* o = reinterpret_cast<sec_conic*>(out);
    o->c1 = ra;
    o->c2 = rb;
    double centre[3];
    for (int i = 0; i < 3; ++i)
        centre[i] = (1.0 - t) * f1.c[i] + t * (f2.c[i] + (i == 2 ? h : 0.0));
    put_vectors(o->local_sys, Sp, Pp, z, centre);
    o->flip = e2->flip;
    double s = f1.t0 - theta, e = f1.t1 - theta;
    if (s < -2.0 * kIcrPi) {
        s += 2.0 * kIcrPi;
        e += 2.0 * kIcrPi;
    } else if (e > 2.0 * kIcrPi) {
        s -= 2.0 * kIcrPi;
        e -= 2.0 * kIcrPi;
    }
    o->t0 = s;
    o->t1 = e;
    if (eval_section_entity(out, 0.0, o->end1, nullptr, nullptr) != K_OK ||
        eval_section_entity(out, 1.0, o->end2, nullptr, nullptr) != K_OK)
        return 0;
    return 1;
}

void ell_frame_rotate(double* point, double* x_axis, double* y_axis, const sec_entity* ell,
                      double angle, const double (*trf)[3], double* r1, double* r2) {
    icr_ell_placed(point, x_axis, y_axis, ell, angle, 0.0, trf, r1, r2);
}

void ell_frame_shift(double* point, double* x_axis, double* y_axis, const sec_entity* ell,
                     double offset, const double (*trf)[3], double* r1, double* r2) {
    icr_ell_placed(point, x_axis, y_axis, ell, 0.0, offset, trf, r1, r2);
}

int entity_plane_trf(double* normal, double* point, const sec_entity* ent,
                     const double (*placement)[3], double tol) {
    if (ent == nullptr)
        return 0;
    double n[3] = {0, 0, 0}, p[3] = {0, 0, 0};
    const int r = entity_in_plane_tol(ent, n, p, tol, cur_fix523_on());
    if (r == ENT_PLANE_FOUND) {
        double wn[3], wp[3];
        trfxpntcs(placement, n, wn);
        trfxpnt(placement, p, wp);
        (void)icr_unit(wn);
        icr_set3(normal, wn);
        icr_set3(point, wp);
    }
    return r;
}
