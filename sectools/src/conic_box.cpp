// Boxes, steps and classification of conic entities.
#include "ent_cast.h"
#include <sectools/conic_box.h>
#include <sectools/conic_eval.h>
#include <sectools/ent_kinds.h>

#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/plane_angles.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <store/part_accuracy.h>

#include <math.h>

using sectools_detail::as;
using sectools_detail::code_of;

namespace {

constexpr double k_pi_cb = 3.14159265358979323846;
// A vector component, a parameter slack or a coefficient below this is zero.
constexpr double CONIC_TINY = 1e-9;
// The ends of a full conic's whole range need no points of their own.
constexpr double CONIC_RANGE_END = 0.999999999;
// Determinants below this are zero in the plain classification.
constexpr double CONIC_DET_TINY = 1e-18;
// Cosine of the angle within which an ellipse axis counts as the world axis (about 3 degrees).
constexpr double CONIC_TILT_COS = 0.9986;

// Adds the point at natural parameter u, placed by the matrix, to the box.
void conic_box_add(const sec_entity* ent, double u, const double m4[4][4], double box[6],
                   bool* first, int init) {
    double p[3];
    eval_conic_entity(ent, u, p, nullptr, nullptr, nullptr);
    if (m4)
        point_x_matrix4(p, m4, p);
    update_box(box, p, *first ? init : 0);
    *first = false;
}

double conic_step_at(const sec_entity* ent, double u) {
    double d1[3] = {0, 0, 0}, d2[3] = {0, 0, 0};
    eval_conic_entity(ent, u, nullptr, d1, d2, nullptr);
    return calc_deriv_step(d1, d2);
}

void conic_dets(const double c[6], double* det2, double* det3) {
    const double A = c[0], B = c[1] / 2.0, C = c[2], D = c[3] / 2.0, E = c[4] / 2.0, F = c[5];
    *det2 = A * C - B * B;
    *det3 = A * (C * F - E * E) - B * (B * F - E * D) + D * (B * E - C * D);
}

} // namespace

extern "C" {

int conic_box_between(const sec_entity* ent, double a, double b, const double m4[4][4],
                      double box[6], int init) {
    if (!is_conic_entity(ent) || !box)
        return 0;
    const sec_conic* c = as<sec_conic>(ent);
    double lo = fmin(a, b), hi = fmax(a, b);
    if (c->flip == -1) {
        const double l = 1.0 - hi, h = 1.0 - lo;
        lo = l;
        hi = h;
    }
    bool first = true;
    if (!(is_full_ellipse(ent) && lo < CONIC_TINY && hi > CONIC_RANGE_END)) {
        conic_box_add(ent, lo, m4, box, &first, init);
        conic_box_add(ent, hi, m4, box, &first, init);
    }
    const double span = c->t1 - c->t0;
    if (span == 0.0)
        return 0;
    const int32_t code = code_of(ent);
    const bool parabola = code == SEC_ENT_PARABOLA;
    const double mid = 0.5 * (lo + hi) * span + c->t0;
    // The local axes as placed by the matrix.
    double X[3], Y[3];
    if (m4) {
        double l4[4][4], p4[4][4], frame[4][3];
        matrix_to_matrix4(c->local_sys, l4);
        matrix4_x_matrix4(l4, m4, p4);
        matrix4_to_matrix(p4, frame);
        get_vectors(frame, X, Y, nullptr, nullptr);
    } else {
        get_vectors(c->local_sys, X, Y, nullptr, nullptr);
    }
    for (int e = 0; e < 3; ++e) {
        double cand[2];
        int n = 0;
        if (code == SEC_ENT_ELLIPSE || code == SEC_ENT_FULL_ELLIPSE) {
            const double p = X[e] * c->c1, q = Y[e] * c->c2;
            const double th =
                (fabs(p) < CONIC_TINY && fabs(q) < CONIC_TINY) ? 0.5 * k_pi_cb : atan2(q, p);
            cand[n++] = th;
            cand[n++] = th + k_pi_cb;
        } else if (parabola) {
            const double h = 2.0 * c->c1 * Y[e];
            if (fabs(h) > CONIC_TINY)
                cand[n++] = -X[e] / h;
        } else {
            const double v = X[e] * c->c1, w = Y[e] * c->c2;
            if (fabs(w) < fabs(v)) {
                const double th = asin(-w / v);
                cand[n++] = th;
                cand[n++] = th + k_pi_cb;
            }
        }
        for (int k = 0; k < n; ++k) {
            double x = cand[k];
            if (!parabola)
                adjust_angle(mid, &x);
            const double u = (x - c->t0) / span;
            if (lo - CONIC_TINY < u && u < hi + CONIC_TINY)
                conic_box_add(ent, u, m4, box, &first, init);
        }
    }
    return 0;
}

int conic_2d_outline(const sec_entity* ent, double box[6]) {
    if (!box)
        return K_FAILED;
    conic_box_between(ent, 0.0, 1.0, nullptr, box, 1);
    box[2] = 0.0;
    box[5] = 0.0;
    return 0;
}

double conic_min_deriv_step(const sec_entity* ent) {
    double result = 999999999.9999999;
    if (!ent)
        return result;
    result = conic_step_at(ent, 0.0);
    result = fmin(result, conic_step_at(ent, 1.0));
    const sec_conic* c = as<sec_conic>(ent);
    const int32_t code = code_of(ent);
    const double span = c->t1 - c->t0;
    if (span == 0.0)
        return result;
    if (code == SEC_ENT_ELLIPSE || code == SEC_ENT_FULL_ELLIPSE) {
        const double two_pi = 2.0 * k_pi_cb;
        for (int k = 0; k < 4; ++k) {
            double th = k * 0.5 * k_pi_cb;
            if (c->t0 < two_pi && two_pi < c->t1)
                th += two_pi;
            const double u = (th - c->t0) / span;
            if (u < 0.0 || u > 1.0)
                continue;
            const double s = conic_step_at(ent, u);
            // The step on the major-axis point stands for the whole ellipse: it replaces the
            // end-point value, the other axis points can only lower it.
            if (k == 0 || s < result)
                result = s;
        }
    } else if (code == SEC_ENT_PARABOLA || code == SEC_ENT_HYPERBOLA) {
        const double u = c->t0 / (c->t0 - c->t1);
        if (u >= 0.0 && u <= 1.0)
            result = conic_step_at(ent, u);
    }
    return result;
}

int conic_type_from_coeffs(const double coeffs[6]) {
    if (!coeffs)
        return -1;
    double det2, det3;
    conic_dets(coeffs, &det2, &det3);
    const double trace = coeffs[0] + coeffs[2];
    if (det2 > CONIC_DET_TINY && det3 * trace < 0.0)
        return SEC_ENT_ELLIPSE;
    if (det2 < -CONIC_DET_TINY && det3 != 0.0)
        return SEC_ENT_HYPERBOLA;
    if (fabs(det2) < CONIC_DET_TINY && det3 != 0.0)
        return SEC_ENT_PARABOLA;
    return -1;
}

int conic_type_from_coeffs_norm(double coeffs[6]) {
    if (!coeffs)
        return -1;
    double norm = 0.0;
    for (int i = 0; i < 6; ++i)
        norm += coeffs[i] * coeffs[i];
    norm = sqrt(norm);
    if (!floating_equal(norm, 0.0))
        for (int i = 0; i < 6; ++i)
            coeffs[i] /= norm;
    double det2, det3;
    conic_dets(coeffs, &det2, &det3);
    const bool det2_zero = floating_equal(det2, 0.0) != 0;
    const bool det3_zero = floating_equal(det3, 0.0) != 0;
    if (det2_zero)
        return det3_zero ? -1 : SEC_ENT_PARABOLA;
    if (det2 < 0.0)
        return det3_zero ? -1 : SEC_ENT_HYPERBOLA;
    const double s = det3 * (coeffs[0] + coeffs[2]);
    if (!floating_equal(s, 0.0) && s < 0.0)
        return SEC_ENT_ELLIPSE;
    return -1;
}

int ellipse_is_tilted(const sec_entity* ent) {
    if (!is_ellipse_entity(ent)) {
        dbg_err_crash("ellipse_is_tilted", "invalid input entity");
        return 0;
    }
    double x[3], y[3], z[3];
    get_vectors(as<sec_conic>(ent)->local_sys, x, y, z, nullptr);
    return (x[0] > CONIC_TILT_COS && y[1] > CONIC_TILT_COS && z[2] > CONIC_TILT_COS) ? 0 : 1;
}

int is_ellipse_entity(const sec_entity* ent) {
    if (!ent)
        return 0;
    const int32_t code = code_of(ent);
    return (code == SEC_ENT_ELLIPSE || code == SEC_ENT_FULL_ELLIPSE) ? 1 : 0;
}

} // extern "C"
