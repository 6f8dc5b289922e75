// Conic evaluation, unit tangents, linear extension of a curve beyond its ends, and base type
// codes.
#include <sectools/conic_eval.h>

#include <kernel/status.h>
#include <qb/newton.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <sectools/ent_by_length.h>
#include <sectools/ent_eval.h>

#include <cmath>

namespace {

const sec_conic* as_conic(const sec_entity* e) {
    return reinterpret_cast<const sec_conic*>(e);
}

void put2(double* out, double x, double y) {
    if (out) {
        out[0] = x;
        out[1] = y;
        out[2] = 0.0;
    }
}

// Two sample distances closer than this (squared) keep the earlier sample.
constexpr double NEAREST_SAMPLE_EPS = 1e-9;
// The Newton correction below which the nearest parameter is accepted.
constexpr double NEAREST_STEP_EPS = 1e-9;

struct nearest_data {
    const sec_entity* ent;
    const double* q;
};

// f(t) = (P - Q) . D1 and its derivative D1 . D1 + (P - Q) . D2 on the extended curve.
int nearest_fcn(const double* x, void* data, int mode, int, double* step, double* f, double* jac) {
    if (mode == 0)
        return std::fabs(step[0]) < NEAREST_STEP_EPS ? 1 : 0;
    const nearest_data* d = static_cast<const nearest_data*>(data);
    double p[3], d1[3], d2[3], pq[3];
    eval_entity_extrapolated(d->ent, x[0], p, d1, d2, nullptr);
    vsub3(p, d->q, pq);
    f[0] = dot(pq, d1);
    jac[0] = dot(d1, d1) + dot(pq, d2);
    return 0;
}

} // namespace

extern "C" {

void eval_ellipse_local(const sec_entity* ent, double th, double* pnt, double* der1, double* der2,
                        double* der3) {
    const double a = as_conic(ent)->c1, b = as_conic(ent)->c2;
    const double c = std::cos(th), s = std::sin(th);
    put2(pnt, a * c, b * s);
    put2(der1, -a * s, b * c);
    put2(der2, -a * c, -b * s);
    put2(der3, a * s, -b * c);
}

void eval_parabola_local(const sec_entity* ent, double x, double* pnt, double* der1, double* der2,
                         double* der3) {
    const double p = as_conic(ent)->c1;
    put2(pnt, x, p * x * x);
    put2(der1, 1.0, 2.0 * p * x);
    put2(der2, 0.0, 2.0 * p);
    put2(der3, 0.0, 0.0);
}

void eval_hyperbola(const sec_entity* ent, double th, double* pnt, double* der1, double* der2,
                    double* der3) {
    const double a = as_conic(ent)->c1, b = as_conic(ent)->c2;
    const double c = std::cos(th);
    double s = 0.0;
    if (c == 0.0)
        dbg_err_syserr("eval_hyperbola", "domain error");
    else
        s = 1.0 / c;
    const double u = std::tan(th);
    put2(pnt, a * s, b * u);
    put2(der1, a * s * u, b * s * s);
    put2(der2, a * (s * s * s + s * u * u), 2.0 * b * s * s * u);
    put2(der3, a * (5.0 * s * s * s * u + s * u * u * u),
         b * (4.0 * s * s * u * u + 2.0 * s * s * s * s));
}

void eval_conic_entity(const sec_entity* ent, double t, double* pnt, double* der1, double* der2,
                       double* der3) {
    const int32_t code = ent->type & SEC_TYPE_CODE_MASK;
    if (code != SEC_ENT_ELLIPSE && code != SEC_ENT_FULL_ELLIPSE && code != SEC_ENT_PARABOLA &&
        code != SEC_ENT_HYPERBOLA) {
        // Another record is smaller than a conic's: read none of its fields.
        dbg_err_crash("eval_conic_entity", "invalid entity");
        return;
    }
    const sec_conic* c = as_conic(ent);
    const double span = c->t1 - c->t0;
    const double th = c->t0 + t * span;
    double v[4][3];
    switch (code) {
    case SEC_ENT_ELLIPSE:
    case SEC_ENT_FULL_ELLIPSE:
        eval_ellipse_local(ent, th, v[0], der1 ? v[1] : nullptr, der2 ? v[2] : nullptr,
                           der3 ? v[3] : nullptr);
        break;
    case SEC_ENT_PARABOLA:
        eval_parabola_local(ent, th, v[0], der1 ? v[1] : nullptr, der2 ? v[2] : nullptr,
                            der3 ? v[3] : nullptr);
        break;
    case SEC_ENT_HYPERBOLA:
        eval_hyperbola(ent, th, v[0], der1 ? v[1] : nullptr, der2 ? v[2] : nullptr,
                       der3 ? v[3] : nullptr);
        break;
    default:
        return;
    }
    if (pnt)
        trfxpnt(c->local_sys, v[0], pnt);
    double* outs[3] = {der1, der2, der3};
    double scale = 1.0;
    for (int k = 0; k < 3; ++k) {
        scale *= span;
        if (outs[k]) {
            double w[3];
            scvec(scale, v[k + 1], w);
            matrix_x_vector(c->local_sys, w, outs[k]);
        }
    }
}

void eval_conic_entity_2der(const sec_entity* ent, double t, double* pnt, double* der1,
                            double* der2) {
    eval_conic_entity(ent, t, pnt, der1, der2, nullptr);
}

void ent_unit_tangent_frame(const sec_entity* ent, double t, double* tangent, double* side,
                            const double* up) {
    double d1[3], tan[3];
    eval_section_entity(ent, t, nullptr, d1, nullptr);
    normalize_vector(d1, tan);
    if (tangent)
        copy_vector(tan, tangent);
    if (side) {
        static const double z_axis[3] = {0.0, 0.0, 1.0};
        cross(tan, up ? up : z_axis, side);
    }
}

void eval_unit_tangent_curv_gen(const sec_entity* ent, double t, double* pnt, double* tangent,
                                double* tangent_der) {
    double p[3], d1[3], d2[3];
    eval_section_entity(ent, t, p, d1, tangent_der ? d2 : nullptr);
    if (pnt)
        copy_vector(p, pnt);
    const double len = vector_length(d1);
    if (tangent)
        scvec(1.0 / len, d1, tangent);
    if (tangent_der) {
        // d/dt (D1 / |D1|) = D2 / |D1| - (D1 . D2) D1 / |D1|^3
        lincom(1.0 / len, d2, -dot(d1, d2) / (len * len * len), d1, tangent_der);
    }
}

void eval_unit_tangent_curv(const sec_entity* ent, double t, double* pnt, double* tangent,
                            double* tangent_der) {
    const int32_t code = ent ? ent->type & SEC_TYPE_CODE_MASK : 0;
    // A zero-radius arc is a point with a direction: its tangent still turns with the angle.
    if (code == SEC_ENT_ARC || code == SEC_ENT_TRF_ARC) {
        double radius, t0, t1;
        const double* center;
        if (code == SEC_ENT_ARC) {
            const sec_arc* a = reinterpret_cast<const sec_arc*>(ent);
            radius = a->radius, t0 = a->t0, t1 = a->t1, center = a->center;
        } else {
            const sec_trf_arc* a = reinterpret_cast<const sec_trf_arc*>(ent);
            radius = a->radius, t0 = a->t0, t1 = a->t1, center = a->center;
        }
        if (!(radius > 0.0)) {
            const int flipped = ent->flip == -1;
            const double span = t1 - t0;
            const double th = t0 + span * (flipped ? 1.0 - t : t);
            const double c = std::cos(th), s = std::sin(th);
            double p[3] = {center[0], center[1], 0.0};
            double tn[3] = {flipped ? s : -s, flipped ? -c : c, 0.0};
            double td[3] = {-span * c, -span * s, 0.0};
            if (code == SEC_ENT_TRF_ARC) {
                const sec_trf_arc* a = reinterpret_cast<const sec_trf_arc*>(ent);
                double frame[4][3];
                put_vectors(frame, a->x_vec, a->y_vec, a->z_vec, a->center);
                copy_vector(a->center, p);
                double w[3];
                matrix_x_vector(frame, tn, w), copy_vector(w, tn);
                matrix_x_vector(frame, td, w), copy_vector(w, td);
            }
            if (pnt)
                copy_vector(p, pnt);
            if (tangent)
                copy_vector(tn, tangent);
            if (tangent_der)
                copy_vector(td, tangent_der);
            return;
        }
    }
    eval_unit_tangent_curv_gen(ent, t, pnt, tangent, tangent_der);
}

void eval_entity_extrapolated(const sec_entity* ent, double t, double* pnt, double* der1,
                              double* der2, double* normal2d) {
    double p[3], d1[3];
    if (t >= 0.0 && t <= 1.0) {
        eval_section_entity(ent, t, p, d1, der2);
    } else {
        const double end = t < 0.0 ? 0.0 : 1.0;
        double p_end[3];
        eval_section_entity(ent, end, p_end, d1, nullptr);
        lincom(1.0, p_end, t - end, d1, p);
        if (der2)
            der2[0] = der2[1] = der2[2] = 0.0;
    }
    if (pnt)
        copy_vector(p, pnt);
    if (der1)
        copy_vector(d1, der1);
    if (normal2d) {
        const double n[3] = {d1[1], -d1[0], 0.0};
        normalize_vector(n, normal2d);
    }
}

int nearest_par_extrapolated(const sec_entity* ent, const double* q, const double* start, double* t,
                             double* distance) {
    double x0;
    if (start) {
        x0 = start[0];
    } else {
        // Without a start the search begins at the best of the entity's display samples.
        const int32_t n = get_ent_num_steps(ent);
        double best = 0.0;
        x0 = 0.0;
        for (int32_t i = 0; i < n; ++i) {
            const double ti = static_cast<double>(i) / (n - 1);
            double p[3];
            eval_section_entity(ent, ti, p, nullptr, nullptr);
            const double d = dist_sqr(p, q);
            if (i == 0 || d < best - NEAREST_SAMPLE_EPS) {
                best = d;
                x0 = ti;
            }
        }
    }
    nearest_data data{ent, q};
    double x = x0;
    const int status = newton_mn(1, 1, &x0, &data, nearest_fcn, nullptr, &x);
    if (status != 0)
        return status;
    double p[3];
    eval_entity_extrapolated(ent, x, p, nullptr, nullptr, nullptr);
    if (t)
        *t = x;
    if (distance)
        *distance = dist(q, p);
    return 0;
}

int32_t get_ent_base_type(int32_t word) {
    const int32_t w = word & ~(SEC_FLAG_CONSTRUCTION | SEC_FLAG_OFFSET2 | SEC_FLAG_SUPP_DISP);
    switch (w) {
    case 1:
    case 42:
    case 0x8001:
        return 1;
    case 2:
    case 5:
    case 0x2005:
    case 0x8002:
    case 0x8005:
    case 0xA005:
        return 2;
    case 3:
    case 0x8003:
        return 3;
    case 4:
        return 4;
    case 10:
    case 0x800A:
        return 10;
    case 11:
    case 0x400B:
        return 11;
    case 12:
    case 0x800C:
        return 12;
    case 18:
    case 0x2012:
    case 0xA012:
        return 18;
    case 19:
    case 0x8013:
        return 19;
    case 30:
    case 0x801E:
        return 30;
    case 58:
    case 0x803A:
        return 58;
    case 59:
    case 0x803B:
        return 59;
    case 15:
    case 16:
    case 17:
    case 22:
    case 31:
    case 32:
    case 41:
    case 47:
    case 52:
    case 54:
    case 56:
    case 57:
    case 62:
    case 64:
        return w;
    default:
        return -1;
    }
}

int32_t get_entity_base_type(const sec_entity* ent) {
    return ent ? get_ent_base_type(ent->type) : -1;
}

} // extern "C"
