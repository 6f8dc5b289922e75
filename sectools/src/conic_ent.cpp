// Conic entities: creation, the normalised system, circular entities as ellipses, the conic
// through a curve's samples and the conic of a quadratic form.
#include "ent_cast.h"
#include <hooks/hooks.h>
#include <sectools/conic_box.h>
#include <sectools/conic_bspline.h>
#include <sectools/conic_ent.h>
#include <sectools/conic_eval.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_direction.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_outline.h>
#include <sectools/ent_type.h>
#include <sectools/ent_xform.h>
#include <sectools/pnt_fit.h>

#include <kernel/status.h>
#include <qb/linalg.h>
#include <qb/mass.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <math.h>
#include <string.h>

namespace {

using sectools_detail::as;
using sectools_detail::code_of;

constexpr double CN_EPS = 1e-9;
constexpr double CN_TWO_PI = 6.283185307179586;
constexpr double CN_PI = 3.141592653589793;
constexpr double CN_BIG_EXTENT = 999999999.9999999;
constexpr int CN_SAMPLES = 6;

bool cn_is_conic_code(int32_t code) {
    return code == SEC_ENT_ELLIPSE || code == SEC_ENT_PARABOLA || code == SEC_ENT_HYPERBOLA ||
           code == SEC_ENT_FULL_ELLIPSE;
}

bool cn_is_circular_code(int32_t code) {
    return code == SEC_ENT_ARC || code == SEC_ENT_CIRCLE || code == SEC_ENT_ARC_Z ||
           code == SEC_ENT_TRF_ARC;
}

// The value of a six-coefficient form at (x, y).
double cn_form_at(const double f[6], double x, double y) {
    return f[0] * x * x + f[1] * x * y + f[2] * y * y + f[3] * x + f[4] * y + f[5];
}

// The form in the plane system of origin o and axes X, Y (unit, in the form's plane): the motion
// substituted into the polynomial.
void cn_form_in_system(const double f[6], const double o[2], const double X[2], const double Y[2],
                       double g[6]) {
    const double A = f[0], B = f[1], C = f[2], D = f[3], E = f[4];
    double r[6];
    r[0] = A * X[0] * X[0] + B * X[0] * X[1] + C * X[1] * X[1];
    r[1] = 2 * A * X[0] * Y[0] + B * (X[0] * Y[1] + X[1] * Y[0]) + 2 * C * X[1] * Y[1];
    r[2] = A * Y[0] * Y[0] + B * Y[0] * Y[1] + C * Y[1] * Y[1];
    r[3] = 2 * A * o[0] * X[0] + B * (o[0] * X[1] + o[1] * X[0]) + 2 * C * o[1] * X[1] + D * X[0] +
           E * X[1];
    r[4] = 2 * A * o[0] * Y[0] + B * (o[0] * Y[1] + o[1] * Y[0]) + 2 * C * o[1] * Y[1] + D * Y[0] +
           E * Y[1];
    r[5] = cn_form_at(f, o[0], o[1]);
    memcpy(g, r, sizeof r);
}

// A plane system: origin and the angle of its x axis.
struct cn_plane_sys {
    double o[2];
    double angle;
    void axes(double X[2], double Y[2]) const {
        X[0] = cos(angle), X[1] = sin(angle);
        Y[0] = -X[1], Y[1] = X[0];
    }
    void to_local(const double* p, double out[2]) const {
        double X[2], Y[2];
        axes(X, Y);
        const double d0 = p[0] - o[0], d1 = p[1] - o[1];
        out[0] = d0 * X[0] + d1 * X[1];
        out[1] = d0 * Y[0] + d1 * Y[1];
    }
    void form(const double f[6], double g[6]) const {
        double X[2], Y[2];
        axes(X, Y);
        cn_form_in_system(f, o, X, Y, g);
    }
    void frame(double m[4][3]) const {
        double X[2], Y[2];
        axes(X, Y);
        const double x[3] = {X[0], X[1], 0}, y[3] = {Y[0], Y[1], 0}, z[3] = {0, 0, 1};
        const double org[3] = {o[0], o[1], 0};
        put_vectors(m, x, y, z, org);
    }
};

// Sets the range of a circular or conic entity (its angle slots), answering the old range.
void cn_swap_range(sec_entity* ent, double* t0, double* t1) {
    double a = 0, b = 0;
    switch (code_of(ent)) {
    case SEC_ENT_ARC:
        a = as<sec_arc>(ent)->t0, b = as<sec_arc>(ent)->t1;
        as<sec_arc>(ent)->t0 = *t0, as<sec_arc>(ent)->t1 = *t1;
        break;
    case SEC_ENT_ARC_Z:
        a = as<sec_arc_z>(ent)->t0, b = as<sec_arc_z>(ent)->t1;
        as<sec_arc_z>(ent)->t0 = *t0, as<sec_arc_z>(ent)->t1 = *t1;
        break;
    case SEC_ENT_TRF_ARC:
        a = as<sec_trf_arc>(ent)->t0, b = as<sec_trf_arc>(ent)->t1;
        as<sec_trf_arc>(ent)->t0 = *t0, as<sec_trf_arc>(ent)->t1 = *t1;
        break;
    default:
        a = as<sec_conic>(ent)->t0, b = as<sec_conic>(ent)->t1;
        as<sec_conic>(ent)->t0 = *t0, as<sec_conic>(ent)->t1 = *t1;
        break;
    }
    *t0 = a, *t1 = b;
}

bool cn_is_open_circular(const sec_entity* ent) {
    const ent_type_info* info = get_ent_info_by_type(ent->type);
    return cn_is_circular_code(code_of(ent)) && info && (info->props & ENT_PROP_OPEN) != 0;
}

// Six samples at 0, 0.2 ... 1, pulled back where two coincide. K_OK or K_FAILED.
int cn_take_samples(const sec_entity* ent, double samples[CN_SAMPLES][3]) {
    for (int i = 0; i < CN_SAMPLES; ++i) {
        double t = 0.2 * i;
        bool pulled = false;
        for (;;) {
            eval_section_entity(ent, t, samples[i], nullptr, nullptr);
            int hit = -1;
            for (int j = 0; j < i; ++j)
                if (dist_sqr(samples[i], samples[j]) < CN_EPS) {
                    hit = j;
                    break;
                }
            if (hit < 0)
                break;
            if (pulled) {
                dbg_print_info("entity_to_conic", "Cant pick distinct pnts");
                return K_FAILED;
            }
            dbg_print_info("entity_to_conic", "Coincident pnts %d, %d", hit, i);
            t -= 0.1 / i;
            pulled = true;
        }
    }
    return K_OK;
}

// The 3 x 3 determinant of the symmetric matrix of the form x^2 + 2 qxy xy + qyy y^2 + 2 qx x +
// 2 qy y + q0 (qxx = 1).
double cn_det3(double qxx, double qxy, double qyy, double qx, double qy, double q0) {
    return qxx * (qyy * q0 - qy * qy) - qxy * (qxy * q0 - qy * qx) + qx * (qxy * qy - qyy * qx);
}

} // namespace

extern "C" {

int create_conic(sec_entity** cell, int32_t code, const double* origin, const double* x_dir,
                 const double* z_dir, double t0, double t1, double c1, double c2) {
    if (!cell || !origin || !x_dir || !cn_is_conic_code(code)) {
        dbg_err_crash("create_conic", "bad input");
        return K_FAILED;
    }
    if (*cell && code_of(*cell) != code) {
        dbg_err_crash("create_conic", "wrong type %d", (*cell)->type);
        return K_FAILED;
    }
    if (!*cell && alloc_entity(code, cell) != K_OK)
        return K_FAILED;
    sec_conic* c = as<sec_conic>(*cell);
    c->flip = 1;
    c->t0 = t0, c->t1 = t1, c->c1 = c1, c->c2 = c2;
    double x[3], y[3];
    const double z[3] = {z_dir ? z_dir[0] : 0.0, z_dir ? z_dir[1] : 0.0, z_dir ? z_dir[2] : 1.0};
    normalize_vector(x_dir, x);
    cross(z, x, y);
    put_vectors(c->local_sys, x, y, z, origin);
    const bool full = code == SEC_ENT_FULL_ELLIPSE;
    eval_conic_entity_2der(*cell, full ? 0.5 : 0.0, c->end1, nullptr, nullptr);
    eval_conic_entity_2der(*cell, full ? 0.0 : 1.0, c->end2, nullptr, nullptr);
    return K_OK;
}

int normalize_conic_sys(sec_entity* conic) {
    if (!conic) {
        dbg_err_crash("normalize_conic_sys", "NULL pointer");
        return K_INVALID_INPUT;
    }
    sec_conic* c = as<sec_conic>(conic);
    double x[3], y[3], z[3];
    get_vectors(c->local_sys, x, y, nullptr, nullptr);
    const double lx = vector_length(x), ly = vector_length(y);
    if (lx > 0.0)
        scvec(1.0 / lx, x, x);
    if (ly > 0.0)
        scvec(1.0 / ly, y, y);
    c->c1 *= lx;
    c->c2 *= ly;
    cross(x, y, z);
    put_vectors(c->local_sys, x, y, z, nullptr);
    return K_OK;
}

int transform_conic(const double frame[4][3], sec_entity* conic) {
    if (!frame || !conic || !cn_is_conic_code(code_of(conic))) {
        dbg_err_crash("transform_conic", "bad input");
        return K_INVALID_INPUT;
    }
    sec_conic* c = as<sec_conic>(conic);
    trfxpnt(frame, c->end1, c->end1);
    trfxpnt(frame, c->end2, c->end2);
    trfxtrf(frame, c->local_sys, c->local_sys);
    return normalize_conic_sys(conic);
}

int arc_to_ellipse(const sec_entity* circular, sec_entity* conic) {
    if (!circular || !conic) {
        dbg_err_crash("arc_to_ellipse", "NULL pointer");
        return K_FAILED;
    }
    const int32_t code = code_of(circular);
    sec_conic* c = as<sec_conic>(conic);
    double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1}, org[3];
    double r = 0;
    switch (code) {
    case SEC_ENT_ARC:
        copy_vector(as<sec_arc>(circular)->center, org);
        r = as<sec_arc>(circular)->radius;
        break;
    case SEC_ENT_CIRCLE:
        copy_vector(as<sec_circle>(circular)->center, org);
        r = as<sec_circle>(circular)->radius;
        break;
    case SEC_ENT_ARC_Z: {
        const sec_arc_z* a = as<sec_arc_z>(circular);
        double v[3];
        vsub3(a->end1, a->center, v);
        normalize_vector(v, x);
        cross(a->z_vec, x, y);
        copy_vector(a->z_vec, z);
        copy_vector(a->center, org);
        r = a->radius;
        break;
    }
    case SEC_ENT_TRF_ARC: {
        const sec_trf_arc* a = as<sec_trf_arc>(circular);
        copy_vector(a->x_vec, x);
        copy_vector(a->y_vec, y);
        copy_vector(a->z_vec, z);
        copy_vector(a->center, org);
        r = a->radius;
        break;
    }
    default:
        dbg_err_crash("arc_to_ellipse", "bad input enttype %d", circular->type);
        return K_FAILED;
    }
    put_vectors(c->local_sys, x, y, z, org);
    c->c1 = c->c2 = r;
    c->flip = circular->flip;
    switch (code) {
    case SEC_ENT_CIRCLE:
        c->t0 = 0.0, c->t1 = CN_TWO_PI;
        break;
    case SEC_ENT_ARC:
        c->t0 = as<sec_arc>(circular)->t0, c->t1 = as<sec_arc>(circular)->t1;
        copy_vector(as<sec_arc>(circular)->end1, c->end1);
        copy_vector(as<sec_arc>(circular)->end2, c->end2);
        break;
    case SEC_ENT_ARC_Z:
        c->t0 = as<sec_arc_z>(circular)->t0, c->t1 = as<sec_arc_z>(circular)->t1;
        copy_vector(as<sec_arc_z>(circular)->end1, c->end1);
        copy_vector(as<sec_arc_z>(circular)->end2, c->end2);
        break;
    default: {
        const sec_trf_arc* a = as<sec_trf_arc>(circular);
        c->t0 = a->t0, c->t1 = a->t1;
        const double ts[2] = {a->t0, a->t1};
        double* ends[2] = {c->end1, c->end2};
        for (int k = 0; k < 2; ++k) {
            double v[3];
            lincom(r * cos(ts[k]), x, r * sin(ts[k]), y, v);
            vadd(org, v, ends[k]);
        }
        break;
    }
    }
    return K_OK;
}

int transform_arc_z_as_conic(const double frame[4][3], const sec_entity* arc_z, sec_entity** cell) {
    if (!arc_z || !cell || code_of(arc_z) != SEC_ENT_ARC_Z)
        return K_INVALID_INPUT;
    if (!*cell && alloc_entity(SEC_ENT_ELLIPSE, cell) != K_OK)
        return K_FAILED;
    const int status = arc_to_ellipse(arc_z, *cell);
    return status != K_OK ? status : transform_conic(frame, *cell);
}

int ellipse_point_param(const sec_entity* ellipse, const double* pnt, double* t) {
    if (!ellipse || !pnt || !t) {
        dbg_err_crash("ellipse_point_param", "NULL pointer");
        return K_INVALID_INPUT;
    }
    const sec_conic* c = as<sec_conic>(ellipse);
    double inv[4][3], p[3];
    invtranf(c->local_sys, inv);
    trfxpnt(inv, pnt, p);
    const double x = p[0], y = p[1];
    double angle;
    if (fabs(y) < CN_EPS) {
        angle = 0.0;
    } else if (fabs(x) < CN_EPS) {
        angle = CN_PI / 2;
    } else {
        const double k = x * c->c2 / (y * c->c1);
        angle = asin(sqrt(1.0 / (k * k + 1.0)));
    }
    const bool x_neg = x < CN_EPS, y_low = y <= -CN_EPS;
    if (x_neg && !y_low)
        angle = CN_PI - angle;
    else if (x_neg && y_low)
        angle = CN_PI + angle;
    else if (y_low)
        angle = CN_TWO_PI - angle;
    adjust_angle(0.5 * (c->t0 + c->t1), &angle);
    double u = (angle - c->t0) / (c->t1 - c->t0);
    if (c->flip == -1)
        u = 1.0 - u;
    *t = u;
    return K_OK;
}

int ellipse_normalized_form(const sec_entity* ellipse, double form[6]) {
    if (!ellipse || !form || code_of(ellipse) != SEC_ENT_ELLIPSE)
        return CONIC_NOT_AN_ELLIPSE;
    const sec_conic* c = as<sec_conic>(ellipse);
    const double a2 = c->c1 * c->c1, b2 = c->c2 * c->c2;
    if (b2 < a2) {
        const double f[6] = {b2 / a2, 0, 1, 0, 0, -b2};
        memcpy(form, f, sizeof f);
    } else {
        const double f[6] = {1, 0, a2 / b2, 0, 0, -a2};
        memcpy(form, f, sizeof f);
    }
    return K_OK;
}

int conic_from_quadratic_form(const double form[6], const double* start, const double* end,
                              int orient, sec_entity** target) {
    if (!form || !start || !end || !target)
        return K_INVALID_INPUT;
    double f[6];
    memcpy(f, form, sizeof f);
    const int32_t code = conic_type_from_coeffs(f);
    if (!cn_is_conic_code(code))
        return K_FAILED;
    if (*target && code_of(*target) != code) {
        release_sec_entity(*target);
        *target = nullptr;
    }
    if (!*target && alloc_entity(code, target) != K_OK)
        return K_FAILED;
    sec_entity* ent = *target;
    sec_conic* c = as<sec_conic>(ent);
    if (code != SEC_ENT_ELLIPSE && code != SEC_ENT_FULL_ELLIPSE)
        orient = 1;
    // 1. The principal system.
    cn_plane_sys sys{{0, 0}, 0};
    if (fabs(f[1]) > CN_EPS && hypot(f[1], f[0] - f[2]) >= CN_EPS)
        sys.angle = 0.5 * atan2(f[1], f[0] - f[2]);
    double g[6];
    sys.form(f, g);
    double cu = fabs(g[0]) < CN_EPS ? 0.0 : -g[3] / (2 * g[0]);
    double cv = fabs(g[2]) < CN_EPS ? 0.0 : -g[4] / (2 * g[2]);
    if (code == SEC_ENT_PARABOLA && fabs(g[5]) > CN_EPS) {
        if (fabs(g[0]) < CN_EPS && fabs(g[3]) > CN_EPS)
            cu = -(g[2] * cv * cv + g[4] * cv + g[5]) / g[3];
        else if (fabs(g[4]) > CN_EPS)
            cv = -(g[0] * cu * cu + g[3] * cu + g[5]) / g[4];
    }
    double X[2], Y[2];
    sys.axes(X, Y);
    sys.o[0] = cu * X[0] + cv * Y[0];
    sys.o[1] = cu * X[1] + cv * Y[1];
    sys.form(f, g);
    if (orient) {
        if (code == SEC_ENT_PARABOLA) {
            if (fabs(g[0]) < fabs(g[2])) {
                sys.angle += CN_PI / 2;
                sys.form(f, g);
            }
            if (fabs(g[4]) > 0.0 && -g[0] / g[4] < 0.0) {
                sys.angle += CN_PI;
                sys.form(f, g);
            }
        } else if (code == SEC_ENT_HYPERBOLA) {
            if (g[0] * g[5] > -CN_EPS) {
                sys.angle += CN_PI / 2;
                sys.form(f, g);
            }
        } else if (fabs(g[0]) > fabs(g[2])) {
            sys.angle += CN_PI / 2;
            sys.form(f, g);
        }
    }
    // 2. Usable forms only.
    if (code != SEC_ENT_PARABOLA &&
        (fabs(g[0]) < 1e-18 || fabs(g[2]) < 1e-18 || fabs(g[5]) < 1e-18))
        return K_FAILED;
    double s[2], e[2];
    sys.to_local(start, s);
    sys.to_local(end, e);
    double t0 = 0, t1 = 0, c1 = 0, c2 = 0;
    if (code == SEC_ENT_PARABOLA) {
        if (fabs(g[4]) < CN_EPS)
            return K_FAILED;
        c1 = -g[0] / g[4];
        t0 = s[0], t1 = e[0];
    } else if (code == SEC_ENT_HYPERBOLA) {
        if (fabs(s[1]) < CN_EPS || fabs(e[1]) < CN_EPS)
            return K_FAILED;
        if (s[0] < 0.0) {
            sys.angle += CN_PI;
            sys.form(f, g);
            sys.to_local(start, s);
            sys.to_local(end, e);
        }
        if (e[0] <= 0.0)
            return K_FAILED;
        if (!(g[0] * g[5] < 0.0 && g[2] * g[5] > 0.0))
            return K_FAILED;
        c1 = sqrt(-g[5] / g[0]);
        c2 = sqrt(g[5] / g[2]);
        t0 = atan2(s[1], c2);
        t1 = atan2(e[1], c2);
    } else {
        if (-g[5] / g[0] < 0.0 || -g[5] / g[2] < 0.0)
            return K_FAILED;
        c1 = sqrt(-g[5] / g[0]);
        c2 = sqrt(-g[5] / g[2]);
        const double close = fmax(0.5 * (c1 + c2) * 1e-6, CN_EPS);
        if (hypot(s[0] - e[0], s[1] - e[1]) < close) {
            t0 = 0.0, t1 = CN_TWO_PI;
        } else {
            t0 = atan2(c1 * s[1], c2 * s[0]);
            t1 = atan2(c1 * e[1], c2 * e[0]);
            while (t1 < t0)
                t1 += CN_TWO_PI;
            while (t1 >= t0 + CN_TWO_PI)
                t1 -= CN_TWO_PI;
        }
    }
    const int32_t keep_id = ent->id;
    sec_entity* next = ent->next_line_ptr;
    sec_entity* prev = ent->prev_line_ptr;
    const sec_ent_gen_info info = ent->gen_info;
    init_entity(ent, code);
    ent->id = keep_id, ent->next_line_ptr = next, ent->prev_line_ptr = prev;
    ent->gen_info = info;
    sys.frame(c->local_sys);
    c->c1 = c1, c->c2 = c2, c->t0 = t0, c->t1 = t1;
    copy_vector(start, c->end1);
    copy_vector(end, c->end2);
    c->flip = 1;
    if (code != SEC_ENT_ELLIPSE && code != SEC_ENT_FULL_ELLIPSE && c->t0 > c->t1) {
        const double t = c->t0;
        c->t0 = c->t1, c->t1 = t;
        double p[3];
        copy_vector(c->end1, p);
        copy_vector(c->end2, c->end1);
        copy_vector(p, c->end2);
        c->flip = -1;
    }
    return K_OK;
}

// The conversion of any entity to a conic:
// 1. null entity or cell: 0; a cell holding the entity itself: K_FAILED.
// 2. without a frame a conic is copied (CONIC_COPIED) and a circular entity becomes an ellipse.
// 3. otherwise the conic through six samples of the entity (scaled to unit size first) is found
//    in the samples' best plane, classified by its principal values, and built in that plane.
int entity_to_conic(const sec_entity* ent, sec_entity** cell, const double frame[4][3],
                    int keep_direction) {
    if (!ent || !cell)
        return K_OK;
    if (*cell == ent)
        return K_FAILED;
    const int32_t code = code_of(ent);
    if (!frame && cn_is_conic_code(code)) {
        if (*cell)
            return copy_entity(ent, *cell) == K_OK ? CONIC_COPIED : K_FAILED;
        *cell = curve_copy(ent);
        return *cell ? CONIC_COPIED : K_FAILED;
    }
    if (!frame && cn_is_circular_code(code)) {
        const int32_t want = cn_is_open_circular(ent) ? SEC_ENT_ELLIPSE : SEC_ENT_FULL_ELLIPSE;
        if (*cell && code_of(*cell) != want) {
            dbg_err_crash("entity_to_conic", "wrong type %d", (*cell)->type);
            return K_FAILED;
        }
        if (!*cell && alloc_entity(want, cell) != K_OK)
            return K_FAILED;
        const int status = arc_to_ellipse(ent, *cell);
        (*cell)->type = (ent->type & ~SEC_TYPE_CODE_MASK) | want;
        return status;
    }
    int status = K_OK;
    if (!cn_is_conic_code(code) && !cn_is_circular_code(code) &&
        !is_conic_b_spline_ent(ent, nullptr))
        status = CONIC_APPROXIMATED;

    // A copy at unit size.
    sec_entity* work = curve_copy(ent);
    if (!work)
        return K_FAILED;
    double scale = 1.0;
    double box[6];
    if (entity_outline(work, box) == K_OK) {
        scale = fmax(fmax(box[3] - box[0], box[4] - box[1]), box[5] - box[2]);
        if (!(scale >= CN_EPS && scale <= CN_BIG_EXTENT))
            scale = 1.0;
    }
    if (scale != 1.0)
        scale_sec_entity(1.0 / scale, work);

    // Samples, over the full angle of an ellipse or open circular entity when asked.
    const bool full =
        fix_sample_for_conic() != 0 && (code == SEC_ENT_ELLIPSE || cn_is_open_circular(work));
    double samples[CN_SAMPLES][3], ref[3][3];
    double r0 = 0.0, r1 = CN_TWO_PI;
    if (full) {
        eval_section_entity(work, 0.0, ref[0], nullptr, nullptr);
        eval_section_entity(work, 0.5, ref[1], nullptr, nullptr);
        eval_section_entity(work, 1.0, ref[2], nullptr, nullptr);
        cn_swap_range(work, &r0, &r1);
    }
    int s_status = cn_take_samples(work, samples);
    if (full)
        cn_swap_range(work, &r0, &r1);
    if (s_status != K_OK) {
        release_sec_entity(work);
        return K_FAILED;
    }
    if (!full) {
        copy_vector(samples[0], ref[0]);
        copy_vector(samples[2], ref[1]);
        copy_vector(samples[5], ref[2]);
    }
    if (frame) {
        for (auto& p : samples)
            trfxpnt(frame, p, p);
        for (auto& p : ref)
            trfxpnt(frame, p, p);
    }

    // The best plane and the samples in it.
    sec_vec3* pts = static_cast<sec_vec3*>(xar_alloc(CN_SAMPLES, sizeof(sec_vec3), 1));
    memcpy(pts, samples, sizeof samples);
    double plane[4][3];
    int32_t planar = 0;
    const double dev = best_plane_of_points(&pts, plane, CN_EPS, &planar, 1);
    xar_free(&pts);
    if (planar == PNT_FIT_NO_POINTS || planar == PNT_FIT_ON_LINE || planar == PNT_FIT_ON_POINT) {
        if (planar == PNT_FIT_NO_POINTS)
            dbg_err_syserr("entity_to_conic", "did not get plane");
        release_sec_entity(work);
        return planar == PNT_FIT_NO_POINTS ? K_FAILED : CONIC_DEGENERATE;
    }
    if (dev > CN_EPS)
        dbg_print_info("entity_to_conic", "norm = %g", dev);
    double inv[4][3];
    invtranf(plane, inv);
    double lp[CN_SAMPLES][3], lr[3][3];
    for (int i = 0; i < CN_SAMPLES; ++i) {
        trfxpnt(inv, samples[i], lp[i]);
        if (fabs(lp[i][2]) > CN_EPS)
            dbg_print_info("entity_to_conic", "z[%d] = %f", i, lp[i][2]);
    }
    for (int i = 0; i < 3; ++i)
        trfxpnt(inv, ref[i], lr[i]);

    // x^2 + 2 qxy xy + qyy y^2 + 2 qx x + 2 qy y + q0 = 0 through the first five samples.
    double a[25], b[5];
    for (int i = 0; i < 5; ++i) {
        const double x = lp[i][0], y = lp[i][1];
        const double row[5] = {2 * x * y, y * y, 2 * x, 2 * y, 1};
        memcpy(a + 5 * i, row, sizeof row);
        b[i] = -x * x;
    }
    if (solvelin(5, a, b) != 0) {
        release_sec_entity(work);
        return CONIC_DEGENERATE;
    }
    const double qxx = 1, qxy = b[0], qyy = b[1], qx = b[2], qy = b[3], q0 = b[4];
    auto miss = [&](const double* p) {
        const double x = p[0], y = p[1];
        return x * x + 2 * qxy * x * y + qyy * y * y + 2 * qx * x + 2 * qy * y + q0;
    };
    if (status == CONIC_APPROXIMATED && fabs(miss(lp[5])) > CN_EPS && !full)
        copy_vector(lp[4], lr[2]);

    // Classification by the principal values.
    const double delta = cn_det3(qxx, qxy, qyy, qx, qy, q0);
    const double phi =
        (fabs(qxy) < 1e-300 && fabs(qxx - qyy) < 1e-300) ? 0.0 : 0.5 * atan2(2 * qxy, qxx - qyy);
    const double cp = cos(phi), sp = sin(phi);
    double l1 = qxx * cp * cp + 2 * qxy * sp * cp + qyy * sp * sp;
    double l2 = qxx * sp * sp - 2 * qxy * sp * cp + qyy * cp * cp;
    const double off = (qyy - qxx) * sp * cp + qxy * (cp * cp - sp * sp);
    if (fabs(off) > CN_EPS)
        dbg_print_info("entity_to_conic", "_a12_ = %g", off);
    int32_t kind = -1;
    if (fabs(l1) < CN_EPS && fabs(l2) < CN_EPS)
        kind = -1;
    else if (fabs(l1) < CN_EPS || fabs(l2) < CN_EPS)
        kind = fabs(delta) > CN_EPS ? SEC_ENT_PARABOLA : -1;
    else if (l1 * l2 > 1e-18)
        kind = (fabs(delta) > CN_EPS && delta / (qxx + qyy) < -CN_EPS) ? SEC_ENT_ELLIPSE : -1;
    else
        kind = fabs(delta) > CN_EPS ? SEC_ENT_HYPERBOLA : -1;
    if (kind < 0) {
        release_sec_entity(work);
        return CONIC_DEGENERATE;
    }

    // The conic's own system in the plane, and its parameters.
    const double form6[6] = {qxx, 2 * qxy, qyy, 2 * qx, 2 * qy, q0};
    cn_plane_sys sys{{0, 0}, phi};
    double g[6];
    double c1 = 0, c2 = 0, ts = 0, te = 0;
    bool reversed = false;
    double s[2], m[2], e[2];
    if (kind == SEC_ENT_PARABOLA) {
        // The quadratic term along x, the vertex at the origin, opening towards +y.
        if (fabs(l1) < fabs(l2))
            sys.angle += CN_PI / 2;
        sys.form(form6, g);
        const double lam = g[0], du = g[3] / 2, dv = g[4] / 2;
        const double u0 = -du / lam, v0 = (du * du / lam - g[5]) / (2 * dv);
        double X[2], Y[2];
        sys.axes(X, Y);
        sys.o[0] = u0 * X[0] + v0 * Y[0];
        sys.o[1] = u0 * X[1] + v0 * Y[1];
        c1 = -lam / (2 * dv);
        if (c1 < 0.0) {
            sys.angle += CN_PI;
            c1 = -c1;
        }
        sys.to_local(lr[0], s);
        sys.to_local(lr[2], e);
        ts = s[0], te = e[0];
    } else {
        // The centre solves [[qxx, qxy], [qxy, qyy]] c = -(qx, qy).
        const double det2 = qxx * qyy - qxy * qxy;
        sys.o[0] = (-qx * qyy + qy * qxy) / det2;
        sys.o[1] = (-qy * qxx + qx * qxy) / det2;
        const double k = delta / det2; // the constant after centring
        if (kind == SEC_ENT_ELLIPSE) {
            c1 = sqrt(-k / l1);
            c2 = sqrt(-k / l2);
            sys.to_local(lr[0], s);
            sys.to_local(lr[1], m);
            sys.to_local(lr[2], e);
            ts = atan2(s[1] / c2, s[0] / c1);
            double tm = atan2(m[1] / c2, m[0] / c1);
            te = atan2(e[1] / c2, e[0] / c1);
            auto inside = [](double v, double lo, double hi) { return v >= lo && v <= hi; };
            if (ts >= te && !inside(tm, te, ts))
                te += CN_TWO_PI;
            else if (ts < te && !inside(tm, ts, te))
                ts += CN_TWO_PI;
        } else {
            // The transverse axis along x.
            if (-k / l1 < 0.0) {
                sys.angle += CN_PI / 2;
                const double t = l1;
                l1 = l2, l2 = t;
            }
            c1 = sqrt(-k / l1);
            c2 = sqrt(k / l2);
            sys.to_local(lr[0], s);
            if (s[0] < 0.0) {
                sys.angle += CN_PI;
                sys.to_local(lr[0], s);
            }
            sys.to_local(lr[2], e);
            if (e[0] < 0.0) {
                dbg_print_info("entity_to_conic", "Pruning 2nd branch at pnt %d", 2);
                e[0] = -e[0];
            }
            ts = asin(fmax(-1.0, fmin(1.0, c1 * s[1] / (c2 * s[0]))));
            te = asin(fmax(-1.0, fmin(1.0, c1 * e[1] / (c2 * e[0]))));
        }
    }
    int32_t out_code = kind;
    if (kind == SEC_ENT_ELLIPSE && *cell && code_of(*cell) == SEC_ENT_FULL_ELLIPSE)
        out_code = SEC_ENT_FULL_ELLIPSE;
    if (te < ts) {
        const double t = ts;
        ts = te, te = t;
        reversed = true;
    }
    if (out_code == SEC_ENT_FULL_ELLIPSE && fabs(te - ts - CN_TWO_PI) < CN_EPS &&
        fabs(ts) > CN_EPS) {
        ts = 0.0, te = CN_TWO_PI;
        reversed = false;
    }
    double X[2], Y[2];
    sys.axes(X, Y);
    const double org[3] = {sys.o[0], sys.o[1], 0}, xd[3] = {X[0], X[1], 0};
    const int made = create_conic(cell, out_code, org, xd, nullptr, ts, te, c1, c2);
    release_sec_entity(work);
    if (made != K_OK)
        return made;
    if (reversed) {
        if (!keep_direction)
            reverse_conic_data(*cell);
        (*cell)->flip = (*cell)->flip == -1 ? 1 : -1;
    }
    transform_conic(plane, *cell);
    if (scale != 1.0)
        scale_sec_entity(scale, *cell);
    return status;
}

int entity_to_conic_at_height(const sec_entity* ent, sec_entity** cell, double h,
                              int keep_direction) {
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 0}, o[3] = {0, 0, h};
    double frame[4][3];
    put_vectors(frame, x, y, z, o);
    return entity_to_conic(ent, cell, frame, keep_direction);
}

} // extern "C"
