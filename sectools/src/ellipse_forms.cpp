// Normal forms of ellipse entities.
#include <sectools/ellipse_forms.h>

#include <sectools/ent_switches.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <sectools/conic_ent.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_length.h>
#include <sectools/ent_names.h>
#include <sectools/ent_xform.h>

#include <algorithm>
#include <cmath>

#include "ent_cast.h"

using sectools_detail::as;
using sectools_detail::code_of;

namespace {

constexpr double kEllPi = 3.14159265358979323846;
constexpr double kEllTwoPi = 6.28318530717958647692;

double ell_dot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void ell_cross(const double* a, const double* b, double* c) {
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    c[0] = x, c[1] = y, c[2] = z;
}

// Whether the fixed angle ordering of fill_ellipse_from_data applies: asked at every call, since
// the answer follows the current feature.
int ell_params_fixed() {
    return fill_ellipse_params_fixed() != 0 ? 1 : 0;
}

} // namespace

int is_ellipse_code(int32_t code) {
    return code == SEC_ENT_ELLIPSE || code == SEC_ENT_FULL_ELLIPSE;
}

void get_conic_c1c2(const sec_entity* ent, double* c1, double* c2) {
    if (ent == nullptr)
        return;
    const auto* c = as<sec_conic>(ent);
    if (c1 != nullptr)
        *c1 = c->c1;
    if (c2 != nullptr)
        *c2 = c->c2;
}

sec_entity* set_conic_c1c2(sec_entity* ent, double c1, double c2) {
    if (ent != nullptr) {
        as<sec_conic>(ent)->c1 = c1;
        as<sec_conic>(ent)->c2 = c2;
    }
    return ent;
}

void get_ellipse_axis_angle(const sec_entity* ent, double* angle) {
    if (ent == nullptr || angle == nullptr)
        return;
    double x[3], y[3];
    get_vectors(as<sec_conic>(ent)->local_sys, x, y, nullptr, nullptr);
    *angle = std::atan2(y[0], x[0]);
}

sec_entity* set_ellipse_axis_angle(sec_entity* ent, double angle) {
    if (ent == nullptr)
        return ent;
    const double c = std::cos(angle), s = std::sin(angle);
    const double x[3] = {c, s, 0.0}, y[3] = {-s, c, 0.0}, z[3] = {0.0, 0.0, 1.0};
    put_vectors(as<sec_conic>(ent)->local_sys, x, y, z, nullptr);
    return ent;
}

int ellipse_to_principal_axis(sec_entity* ellipse, const double* u, const double* v) {
    if (ellipse == nullptr || !is_ellipse_code(code_of(ellipse)))
        return K_INVALID_INPUT;
    static const double wx[3] = {1.0, 0.0, 0.0}, wy[3] = {0.0, 1.0, 0.0};
    if (u == nullptr)
        u = wx;
    if (v == nullptr)
        v = wy;
    auto* e = as<sec_conic>(ellipse);
    double X[3], Y[3], Z[3], O[3];
    get_vectors(e->local_sys, X, Y, Z, O);
    const double m11 = ell_dot(X, u), m12 = ell_dot(Y, u);
    const double m21 = ell_dot(X, v), m22 = ell_dot(Y, v);
    const double det = m11 * m22 - m12 * m21;
    if (std::fabs(det) < 1e-9)
        return ELLIPSE_PARALLEL_DIAMETERS;
    // The curve O + c1 cos t X + c2 sin t Y, written as an implicit form about O in (u, v).
    const double A = e->c1 * e->c1, B = e->c2 * e->c2;
    const double form[6] = {m21 * m21 * A + m22 * m22 * B,
                            -2.0 * (m11 * m21 * A + m12 * m22 * B),
                            m11 * m11 * A + m12 * m12 * B,
                            0.0,
                            0.0,
                            -A * B * det * det};
    // The end points in the same coordinates about O. The rebuilt arc runs counter-clockwise
    // in (u, v) from its start to its end; an ellipse turning the other way (its axis against
    // u x v) is rebuilt from end2 to end1 so that it covers the same arc.
    double uv[3];
    ell_cross(u, v, uv);
    const int reversed = ell_dot(uv, Z) < 0.0;
    double d1[3], d2[3];
    for (int k = 0; k < 3; ++k)
        d1[k] = e->end1[k] - O[k], d2[k] = e->end2[k] - O[k];
    const double s[3] = {ell_dot(d1, u), ell_dot(d1, v), 0.0};
    const double f[3] = {ell_dot(d2, u), ell_dot(d2, v), 0.0};
    sec_entity* built = nullptr;
    const int status = reversed ? conic_from_quadratic_form(form, f, s, 1, &built)
                                : conic_from_quadratic_form(form, s, f, 1, &built);
    if (status != K_OK || built == nullptr || !is_ellipse_code(code_of(built))) {
        release_sec_entity(built);
        dbg_err_crash("ellipse_to_principal_axis", "Something wrong");
        return status != K_OK ? status : K_FAILED;
    }
    const auto* b = as<sec_conic>(built);
    double bx[3], by[3];
    get_vectors(b->local_sys, bx, by, nullptr, nullptr);
    // The principal axes back in space; the centre stays O.
    double x[3], y[3], z[3];
    for (int k = 0; k < 3; ++k) {
        x[k] = bx[0] * u[k] + bx[1] * v[k];
        y[k] = by[0] * u[k] + by[1] * v[k];
    }
    ell_cross(x, y, z);
    e->c1 = b->c1;
    e->c2 = b->c2;
    e->t0 = b->t0;
    e->t1 = b->t1;
    release_sec_entity(built);
    if (isvecpar(z, Z) == -1) {
        // Mirror the parameter (x negated, t -> pi - t) so that z keeps the old sense: the
        // range then runs from end1 to end2 again, and the curve keeps its direction (flip).
        const double t0 = e->t0;
        e->t0 = kEllPi - e->t1;
        e->t1 = kEllPi - t0;
        for (int k = 0; k < 3; ++k) {
            x[k] = -x[k];
            z[k] = -z[k];
        }
    }
    put_vectors(e->local_sys, x, y, z, O);
    return K_OK;
}

int ellipse_to_principal_axis_in_frame(const sec_entity* source, const double frame[4][3],
                                       sec_entity* ellipse) {
    if (source == nullptr || ellipse == nullptr || frame == nullptr ||
        !is_ellipse_code(code_of(source)))
        return K_INVALID_INPUT;
    if (source != ellipse) {
        const int st = copy_entity(source, ellipse);
        if (st != K_OK)
            return st;
    }
    double inv[4][3];
    if (invtranf(frame, inv) != 0)
        return K_INVALID_INPUT;
    auto* e = as<sec_conic>(ellipse);
    // The ellipse in the frame's coordinates, flattened onto its xy plane.
    double X[3], Y[3], O[3], x[3], y[3], o[3], z[3];
    get_vectors(e->local_sys, X, Y, nullptr, O);
    trfxpntcs(inv, X, x);
    trfxpntcs(inv, Y, y);
    trfxpnt(inv, O, o);
    double p1[3], p2[3];
    trfxpnt(inv, e->end1, p1);
    trfxpnt(inv, e->end2, p2);
    x[2] = y[2] = o[2] = p1[2] = p2[2] = 0.0;
    ell_cross(x, y, z);
    for (int k = 0; k < 3; ++k)
        e->end1[k] = p1[k], e->end2[k] = p2[k];
    put_vectors(e->local_sys, x, y, z, o);
    int status = ellipse_to_principal_axis(ellipse, nullptr, nullptr);
    if (status != K_OK) {
        // Nothing converted: the entity goes back where it was.
        transform_3d_entity(frame, ellipse);
        return status;
    }
    put_vectors(e->local_sys, nullptr, nullptr, nullptr, o);
    return transform_3d_entity(frame, ellipse);
}

void fill_ellipse_from_data(const sec_vec3 points[3], const double* origin, const double* x_dir,
                            double c1, const double* y_dir, double c2, sec_entity* ellipse,
                            int32_t flags) {
    if (points == nullptr || origin == nullptr || x_dir == nullptr || y_dir == nullptr ||
        ellipse == nullptr)
        return;
    if (!is_ellipse_code(code_of(ellipse)))
        dbg_err_crash("fill_ellipse_from_data", "called with improperly set entity type %d",
                      ellipse->type);
    auto* e = as<sec_conic>(ellipse);
    e->c1 = c1;
    e->c2 = c2;
    double z[3];
    ell_cross(x_dir, y_dir, z);
    put_vectors(e->local_sys, x_dir, y_dir, z, origin);
    double a[3];
    for (int i = 0; i < 3; ++i) {
        double p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = points[i][k] - origin[k];
        double ai = ell_dot(p, x_dir), bi = ell_dot(p, y_dir);
        if (flags & ELLIPSE_FILL_BY_PARAMETER) {
            ai /= c1;
            bi /= c2;
        }
        a[i] = std::atan2(bi, ai);
    }
    if (ell_params_fixed()) {
        // Make the three angles monotone, then keep the later end within a turn.
        if ((a[1] < a[0]) != (a[2] < a[1])) {
            if (a[2] > a[0])
                a[0] += kEllTwoPi;
            else
                a[2] += kEllTwoPi;
        }
        const int sg = a[2] > a[0] ? 1 : -1;
        if (a[1 + sg] > kEllTwoPi) {
            a[0] -= kEllTwoPi;
            a[2] -= kEllTwoPi;
        }
    } else {
        if (a[1] < a[0])
            a[1] += kEllTwoPi;
        if (a[2] < a[1])
            a[2] += kEllTwoPi;
        if (a[2] - a[0] > kEllTwoPi)
            a[2] -= 12.566370614359172;
    }
    const int sg = a[2] > a[0] ? 1 : -1;
    e->t0 = a[1 - sg];
    e->t1 = a[1 + sg];
    for (int k = 0; k < 3; ++k) {
        e->end1[k] = points[1 - sg][k];
        e->end2[k] = points[1 + sg][k];
    }
    e->flip = sg;
}

void ellipse_range_from_ends(sec_entity* ellipse) {
    if (ellipse == nullptr || !is_ellipse_code(code_of(ellipse)))
        return;
    auto* e = as<sec_conic>(ellipse);
    if (code_of(ellipse) == SEC_ENT_FULL_ELLIPSE) {
        e->t0 = 0.0;
        e->t1 = kEllTwoPi;
        return;
    }
    double inv[4][3];
    if (invtranf(e->local_sys, inv) != 0)
        return;
    double p1[3], p2[3];
    trfxpnt(inv, e->end1, p1);
    trfxpnt(inv, e->end2, p2);
    e->t0 = std::atan2(p1[1] / e->c2, p1[0] / e->c1);
    e->t1 = std::atan2(p2[1] / e->c2, p2[0] / e->c1);
    if (e->t1 - e->t0 < 1e-9)
        e->t1 += kEllTwoPi;
}

int is_elliptical_arc_linear(const sec_entity* ellipse) {
    if (ellipse == nullptr)
        return 1;
    if (code_of(ellipse) != SEC_ENT_ELLIPSE) {
        dbg_err_crash("is_elliptical_arc_linear", "input entity isn't ellipse (%s)",
                      get_ent_type_name(code_of(ellipse)));
        return 1;
    }
    const auto* e = as<sec_conic>(ellipse);
    const double span = std::fabs(e->t0 - e->t1);
    if (span >= 0.0014)
        return 0;
    double p0[3] = {0, 0, 0}, pm[3] = {0, 0, 0}, p1[3] = {0, 0, 0};
    eval_section_entity(ellipse, 0.0, p0, nullptr, nullptr);
    eval_section_entity(ellipse, 0.5, pm, nullptr, nullptr);
    eval_section_entity(ellipse, 1.0, p1, nullptr, nullptr);
    double a[3], b[3], c[3];
    for (int k = 0; k < 3; ++k)
        a[k] = p0[k] - pm[k], b[k] = p1[k] - pm[k];
    normalize_vector(a, a);
    normalize_vector(b, b);
    ell_cross(a, b, c);
    const double s = std::sqrt(ell_dot(c, c));
    if (s >= 0.0014 || user_run_mode())
        return 0;
    double len = 0.0;
    ent_length(ellipse, &len);
    dbg_print_info("is_elliptical_arc_linear", "almost linear elliptical arc detected");
    dbg_print_info("is_elliptical_arc_linear",
                   "ellipse characteristics:\n-----------------------:\n|t0-t1|          = "
                   "%20.10f,\narc/max(c1,c2)   = %20.10f,\n|AMxBM|/|AM||BM| = %20.10f\n",
                   span, len / std::max(e->c1, e->c2), s);
    return 1;
}
