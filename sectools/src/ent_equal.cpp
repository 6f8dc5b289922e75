// Equality of section entities under a placement.
#include <sectools/ent_equal.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/sort.h>
#include <qb/text.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_kinds.h>

#include <cmath>
#include <vector>

#include "ent_cast.h"

using sectools_detail::as;
using sectools_detail::code_of;

namespace {

constexpr double eqent_pi = 3.14159265358979323846;
// Zero threshold of the tangent comparison of splines when none is given.
constexpr double eqent_tan_zero = 1e-15;

// A behaviour switch's answer as on (1) or off (0); unbound switches answer 1.
int eqent_on(int answer) {
    return answer != 0 ? 1 : 0;
}

void eqent_move(const double m[4][3], const double* p, double* out) {
    if (m)
        trfxpnt(m, p, out);
    else
        copy_vector(p, out);
}

void eqent_turn(const double m[4][3], const double* v, double* out) {
    if (m)
        matrix_x_vector(m, v, out);
    else
        copy_vector(v, out);
}

// Squared distance of a's moved point to b's point, against eps squared.
bool eqent_near_strict(const double m[4][3], const double* pa, const double* pb, double eps) {
    double q[3];
    eqent_move(m, pa, q);
    return dist_sqr(q, pb) < eps * eps;
}
bool eqent_near(const double m[4][3], const double* pa, const double* pb, double eps) {
    double q[3];
    eqent_move(m, pa, q);
    return dist_sqr(q, pb) <= eps * eps;
}

int eqent_flip(const sec_entity* e) {
    return e->flip < 0 ? -1 : 1;
}

int eqent_points(const sec_entity* a, const sec_entity* b, const double m[4][3], double eps) {
    if (code_of(b) != SEC_ENT_POINT)
        return 0;
    if (!eqent_near_strict(m, as<sec_point>(a)->pnt, as<sec_point>(b)->pnt, eps))
        return 0;
    return eqent_flip(a) * eqent_flip(b);
}

int eqent_lines(const sec_entity* a, const sec_entity* b, const double m[4][3], double eps) {
    if (code_of(b) != SEC_ENT_LINE)
        return 0;
    const sec_line* la = as<sec_line>(a);
    const sec_line* lb = as<sec_line>(b);
    const int f = eqent_flip(a) * eqent_flip(b);
    if (eqent_near_strict(m, la->end1, lb->end1, eps))
        return eqent_near_strict(m, la->end2, lb->end2, eps) ? f : 0;
    if (eqent_near_strict(m, la->end1, lb->end2, eps) &&
        eqent_near_strict(m, la->end2, lb->end1, eps))
        return -f;
    return 0;
}

bool eqent_is_arc_code(int32_t c) {
    return c == SEC_ENT_ARC || c == SEC_ENT_ARC_Z || c == SEC_ENT_TRF_ARC;
}

const double* eqent_arc_centre(const sec_entity* e) {
    switch (code_of(e)) {
    case SEC_ENT_ARC:
        return as<sec_arc>(e)->center;
    case SEC_ENT_ARC_Z:
        return as<sec_arc_z>(e)->center;
    case SEC_ENT_TRF_ARC:
        return as<sec_trf_arc>(e)->center;
    default:
        return nullptr;
    }
}

double eqent_arc_radius(const sec_entity* e) {
    switch (code_of(e)) {
    case SEC_ENT_ARC:
        return as<sec_arc>(e)->radius;
    case SEC_ENT_ARC_Z:
        return as<sec_arc_z>(e)->radius;
    default:
        return as<sec_trf_arc>(e)->radius;
    }
}

// The axis an arc is compared by in arc mode; false when the kind gives none.
bool eqent_arc_normal(const sec_entity* e, int accept_all, double* n) {
    switch (code_of(e)) {
    case SEC_ENT_ARC_Z:
        copy_vector(as<sec_arc_z>(e)->z_vec, n);
        return true;
    case SEC_ENT_ARC:
        if (!accept_all)
            return false;
        n[0] = 0.0, n[1] = 0.0, n[2] = 1.0;
        return true;
    case SEC_ENT_TRF_ARC:
        if (!accept_all)
            return false;
        copy_vector(as<sec_trf_arc>(e)->z_vec, n);
        return true;
    default:
        return false;
    }
}

int eqent_arcs(const sec_entity* a, const sec_entity* b, const double m[4][3], int arc_mode,
               double eps) {
    if (!eqent_is_arc_code(code_of(b)))
        return 0;
    if (arc_mode) {
        const double* ca = eqent_arc_centre(a);
        const double* cb = eqent_arc_centre(b);
        if (!ca || !cb || !eqent_near(m, ca, cb, eps))
            return 0;
        const int accept_all = (code_of(a) == SEC_ENT_ARC_Z && code_of(b) == SEC_ENT_ARC_Z) ||
                                       eqent_on(equal_arcs_fixed())
                                   ? 1
                                   : 0;
        double na[3], nb[3], ma[3];
        if (!eqent_arc_normal(a, accept_all, na) || !eqent_arc_normal(b, accept_all, nb))
            return 0;
        eqent_turn(m, na, ma);
        if (isvecpar(ma, nb) == 0)
            return 0;
        return std::fabs(eqent_arc_radius(a) - eqent_arc_radius(b)) < eps ? 1 : 0;
    }
    double pa[3][3], pb[3][3];
    const double ts[3] = {0.0, 0.5, 1.0};
    for (int i = 0; i < 3; ++i) {
        if (eval_section_entity(a, ts[i], pa[i], nullptr, nullptr) != K_OK ||
            eval_section_entity(b, ts[i], pb[i], nullptr, nullptr) != K_OK)
            return 0;
    }
    if (!eqent_near(m, pa[1], pb[1], eps))
        return 0;
    if (eqent_near_strict(m, pa[0], pb[0], eps))
        return eqent_near_strict(m, pa[2], pb[2], eps) ? 1 : 0;
    if (eqent_near_strict(m, pa[0], pb[2], eps) && eqent_near_strict(m, pa[2], pb[0], eps))
        return -1;
    return 0;
}

// The tangent comparison the host may bind; equal while unbound.
int eqent_tangent_equal(double x, double y, double tol, double zero) {
    return float_equal_eps_zero_eps_g(x, y, tol, zero) != 0 ? 1 : 0;
}

bool eqent_is_identity(const double m[4][3]) {
    if (!m)
        return true;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            if (m[i][j] != ((i == j) ? 1.0 : 0.0))
                return false;
    return true;
}

// The spline data shared by codes 12 and 59 (59 starts with the same fields).
int eqent_spline_data(const sec_spline* a, const sec_spline* b, const double m[4][3],
                      double par_tol, double pnt_tol, double tan_tol, double tan_eps) {
    const int32_t n = xar_count(&a->i_pnts);
    if (n != xar_count(&b->i_pnts) || n != xar_count(&a->params) || n != xar_count(&b->params) ||
        n != xar_count(&a->tangts) || n != xar_count(&b->tangts))
        return 0;
    if (n == 0)
        return 1;
    if (!same_array(a->params, b->params, n, par_tol))
        return 0;
    if (!same_array_3d_trf(a->i_pnts, b->i_pnts, n, m, pnt_tol))
        return 0;
    const bool turn = !eqent_is_identity(m);
    for (int32_t i = 0; i < n; ++i) {
        double t[3];
        if (turn)
            matrix_x_vector(m, a->tangts[i], t);
        else
            copy_vector(a->tangts[i], t);
        for (int k = 0; k < 3; ++k)
            if (!eqent_tangent_equal(t[k], b->tangts[i][k], tan_tol, tan_eps))
                return 0;
    }
    return 1;
}

int eqent_spl2der(const sec_entity* a, const sec_entity* b, const double m[4][3], double eps) {
    if (code_of(b) != SEC_ENT_SPLINE2ND)
        return 0;
    if (!eqent_spline_data(reinterpret_cast<const sec_spline*>(a),
                           reinterpret_cast<const sec_spline*>(b), m, eps, eps, eps,
                           eqent_tan_zero))
        return 0;
    const sec_spline2nd* sa = as<sec_spline2nd>(a);
    const sec_spline2nd* sb = as<sec_spline2nd>(b);
    const double* da[2] = {sa->der2st, sa->der2end};
    const double* db[2] = {sb->der2st, sb->der2end};
    for (int k = 0; k < 2; ++k) {
        if (!da[k] && !db[k])
            continue;
        if (!da[k] || !db[k])
            return 0;
        double t[3];
        eqent_turn(m, da[k], t);
        if (!same_array(t, db[k], 3, eps))
            return 0;
    }
    return eqent_flip(a) * eqent_flip(b);
}

int eqent_ellipses(const sec_entity* a, const sec_entity* b, const double m[4][3], int arc_mode,
                   double eps) {
    const int32_t ca = code_of(a);
    const int32_t cb = code_of(b);
    if (ca == SEC_ENT_ELLIPSE && !arc_mode && !is_full_ellipse_entity(a))
        return cb == SEC_ENT_ELLIPSE ? equal_ents_sampled(a, b, m, 6, eps) : 0;
    if ((arc_mode && cb == SEC_ENT_ELLIPSE) || is_full_ellipse_entity(b)) {
        double map[2];
        return equal_ellipses_trf(a, b, m, map, eps);
    }
    return 0;
}

// Composite curves (41) and trains (65): components forwards with matching directions, or
// backwards with opposite ones.
template <typename Comp>
int eqent_components(const Comp* ca, int32_t n, const Comp* cb, int32_t nb, const double m[4][3],
                     int arc_mode, double eps) {
    if (n != nb)
        return 0;
    if (n == 0)
        return 1;
    bool forward = true;
    for (int32_t i = 0; i < n && forward; ++i) {
        const int r = equal_ent_trf(ca[i].component_ptr, cb[i].component_ptr, m, arc_mode, eps);
        forward = r == ca[i].component_flip * cb[i].component_flip;
    }
    if (forward)
        return 1;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = n - 1 - i;
        const int r = equal_ent_trf(ca[i].component_ptr, cb[j].component_ptr, m, arc_mode, eps);
        if (r + ca[i].component_flip * cb[j].component_flip != 0)
            return 0;
    }
    return -1;
}

int eqent_compcrvs(const sec_entity* a, const sec_entity* b, const double m[4][3], int arc_mode,
                   double eps) {
    if (code_of(b) != SEC_ENT_COMPCRV)
        return 0;
    const sec_compcrv* x = as<sec_compcrv>(a);
    const sec_compcrv* y = as<sec_compcrv>(b);
    if (x->closed != y->closed || x->attributes != y->attributes)
        return 0;
    return eqent_components(x->comprefs, xar_count(&x->comprefs), y->comprefs,
                            xar_count(&y->comprefs), m, arc_mode, eps);
}

int eqent_trains(const sec_entity* a, const sec_entity* b, const double m[4][3], int arc_mode,
                 double eps) {
    if (code_of(b) != SEC_ENT_TRAIN)
        return 0;
    const sec_train* x = as<sec_train>(a);
    const sec_train* y = as<sec_train>(b);
    if (x->attributes != y->attributes || x->flip != y->flip)
        return 0;
    return eqent_components(x->components, xar_count(&x->components), y->components,
                            xar_count(&y->components), m, arc_mode, eps);
}

// Points agree in the base library's sense of equal vectors: within 1e-9.
bool eqent_same_vector(const double* a, const double* b) {
    return dist_sqr(a, b) <= 1e-18;
}

int eqent_eqn_curves(const sec_entity* a, const sec_entity* b, const double m[4][3], double eps) {
    if (code_of(b) != SEC_ENT_CRV_FR_EQN)
        return 0;
    const sec_crv_fr_eqn* x = as<sec_crv_fr_eqn>(a);
    const sec_crv_fr_eqn* y = as<sec_crv_fr_eqn>(b);
    if (x->csys_type != y->csys_type || x->periodic != y->periodic ||
        x->parser_version != y->parser_version)
        return 0;
    if (!(std::fabs(x->t0 - y->t0) <= 1e-9) || !(std::fabs(x->t1 - y->t1) <= 1e-9))
        return 0;
    double f[4][3];
    trfxtrf(m, x->local_sys, f);
    double fx[3], fy[3], fz[3], fo[3], gx[3], gy[3], gz[3], go[3];
    get_vectors(f, fx, fy, fz, fo);
    get_vectors(y->local_sys, gx, gy, gz, go);
    if (!(dist_sqr(fo, go) <= eps * eps) || !eqent_same_vector(fx, gx) ||
        !eqent_same_vector(fy, gy) || !eqent_same_vector(fz, gz))
        return 0;
    const int32_t n = xar_count(&x->expression);
    if (n != xar_count(&y->expression))
        return 0;
    for (int32_t i = 0; i < n; ++i) {
        const char16_t* s = x->expression[i];
        const char16_t* t = y->expression[i];
        if ((s == nullptr) != (t == nullptr) || (s && wscmp(s, t) != 0))
            return 0;
    }
    const int32_t k = xar_count(&x->params);
    if (k != xar_count(&y->params) || (k > 0 && !same_array(x->params, y->params, k, eps)))
        return 0;
    return eqent_flip(a) * eqent_flip(b);
}

bool eqent_spline_code(const sec_entity* e, int32_t code) {
    return (e->type & ~SEC_FLAG_CONSTRUCTION) == code;
}

// Frame, semi-axes and angle range of an ellipse kind.
struct eqent_ellipse {
    double x[3], y[3], z[3], o[3];
    double ra, rb, t0, t1;
};

void eqent_ellipse_of(const sec_entity* e, eqent_ellipse* out) {
    const sec_conic* c = as<sec_conic>(e);
    unpack_sys(c->local_sys, out->x, out->y, out->z, out->o);
    out->ra = c->c1;
    out->rb = c->c2;
    out->t0 = c->t0;
    out->t1 = c->t1;
}

bool eqent_is_ellipse_code(int32_t c) {
    return c == SEC_ENT_ELLIPSE || c == SEC_ENT_FULL_ELLIPSE;
}

} // namespace

extern "C" {

int same_array_3d_trf(const double (*a)[3], const double (*b)[3], int32_t n,
                      const double placement[4][3], double tol) {
    if (n <= 0)
        return 1;
    if (!a || !b)
        return 0;
    for (int32_t i = 0; i < n; ++i) {
        double q[3];
        eqent_move(placement, a[i], q);
        for (int k = 0; k < 3; ++k)
            if (!(std::fabs(q[k] - b[i][k]) <= tol))
                return 0;
    }
    return 1;
}

int same_array_3d(const double (*a)[3], const double (*b)[3], int32_t n, double tol) {
    return same_array_3d_trf(a, b, n, nullptr, tol);
}

int is_full_ellipse_entity(const sec_entity* ent) {
    return is_full_ellipse(ent);
}

int equal_ents_sampled(const sec_entity* a, const sec_entity* b, const double placement[4][3],
                       int32_t n, double eps) {
    if (!a || !b)
        return 0;
    if (n < 3)
        n = 3;
    std::vector<double> p(3 * static_cast<size_t>(n)), q(3 * static_cast<size_t>(n));
    double u = 0.0;
    const double step = 1.0 / (n - 1);
    for (int32_t i = 0; i < n; ++i, u += step) {
        const double t = i == n - 1 ? 1.0 : u;
        double pa[3];
        if (eval_section_entity(a, t, pa, nullptr, nullptr) != K_OK ||
            eval_section_entity(b, t, &q[3 * i], nullptr, nullptr) != K_OK)
            return 0;
        eqent_move(placement, pa, &p[3 * i]);
    }
    const double e2 = eps * eps;
    bool same = true;
    for (int32_t i = 0; i < n && same; ++i)
        same = dist_sqr(&p[3 * i], &q[3 * i]) <= e2;
    if (same)
        return 1;
    for (int32_t i = 0; i < n; ++i)
        if (!(dist_sqr(&p[3 * i], &q[3 * (n - 1 - i)]) <= e2))
            return 0;
    return -1;
}

int equal_splines_low(const sec_entity* a, const sec_entity* b, const double placement[4][3],
                      double par_tol, double pnt_tol, double tan_tol, double tan_eps) {
    if (!a || !b || !eqent_spline_code(a, SEC_ENT_SPLINE) || !eqent_spline_code(b, SEC_ENT_SPLINE))
        return 0;
    return eqent_spline_data(as<sec_spline>(a), as<sec_spline>(b), placement, par_tol, pnt_tol,
                             tan_tol, tan_eps);
}

int equal_spline_ent(const sec_entity* a, const sec_entity* b, double par_tol, double pnt_tol,
                     double tan_tol, double tan_eps) {
    return equal_splines_low(a, b, nullptr, par_tol, pnt_tol, tan_tol, tan_eps);
}

int equal_bsplines_trf(const sec_entity* a, const sec_entity* b, const double placement[4][3],
                       double eps) {
    if (!a || !b || !eqent_spline_code(a, SEC_ENT_B_SPLINE) ||
        !eqent_spline_code(b, SEC_ENT_B_SPLINE))
        return 0;
    const sec_b_spline* x = as<sec_b_spline>(a);
    const sec_b_spline* y = as<sec_b_spline>(b);
    const int32_t n = xar_count(&x->c_pnts);
    if (n != xar_count(&y->c_pnts))
        return 0;
    if ((x->weights == nullptr) != (y->weights == nullptr))
        return 0;
    if (x->weights) {
        const int32_t w = xar_count(&x->weights);
        if (w != xar_count(&y->weights) || !same_array(x->weights, y->weights, w, eps))
            return 0;
    }
    const int32_t k = xar_count(&x->params);
    if (k != xar_count(&y->params) || (k > 0 && !same_array(x->params, y->params, k, eps)))
        return 0;
    if (x->weights) {
        // Homogeneous points: the weight carries the translation.
        double m4[4][4];
        matrix_to_matrix4(placement, m4);
        for (int32_t i = 0; i < n; ++i) {
            double q[3];
            weighted_point_x_matrix4(x->c_pnts[i], x->weights[i], m4, q);
            for (int c = 0; c < 3; ++c)
                if (!(std::fabs(q[c] - y->c_pnts[i][c]) <= eps))
                    return 0;
        }
        return 1;
    }
    return same_array_3d_trf(x->c_pnts, y->c_pnts, n, placement, eps);
}

int equal_ellipses_trf_old(const sec_entity* a, const sec_entity* b, const double placement[4][3],
                           double map[2], double eps) {
    if (!a || !b || !eqent_is_ellipse_code(code_of(a)) || !eqent_is_ellipse_code(code_of(b)))
        return 0;
    eqent_ellipse ea, eb;
    eqent_ellipse_of(a, &ea);
    eqent_ellipse_of(b, &eb);
    if (!eqent_near(placement, ea.o, eb.o, eps))
        return 0;
    double za[3], xa[3], ya[3];
    eqent_turn(placement, ea.z, za);
    eqent_turn(placement, ea.x, xa);
    eqent_turn(placement, ea.y, ya);
    const int nz = isvecpar(za, eb.z);
    if (nz == 0)
        return 0;
    int r = 0;
    bool swapped = false;
    int sx = isvecpar(xa, eb.x), sy = isvecpar(ya, eb.y);
    if (sx != 0 && sy != 0 && std::fabs(ea.ra - eb.ra) < eps && std::fabs(ea.rb - eb.rb) < eps) {
        r = 1;
    } else {
        sx = isvecpar(xa, eb.y);
        sy = isvecpar(ya, eb.x);
        swapped = true;
        if (sx != 0 && sy != 0 && std::fabs(ea.ra - eb.rb) < eps && std::fabs(ea.rb - eb.ra) < eps)
            r = 1;
    }
    const double span = eb.t1 - eb.t0;
    if (span == 0.0)
        return 0;
    const double a0 = ea.t0, a1 = ea.t1, b0 = eb.t0, b1 = eb.t1;
    double m0 = (a1 - a0) / span, o = 0.0;
    const int fa = a->flip < 0 ? -1 : 1, fb = b->flip < 0 ? -1 : 1;
    if (fa == 1 && fb == 1) {
        o = (a0 - b0) / span;
    } else if (fa == 1) {
        m0 = (a0 - a1) / span;
        o = (a1 - b0) / span;
    } else if (fb == -1) {
        o = (b1 - a1) / span;
    } else {
        o = (b1 - b0) / span;
    }
    double m1;
    if (!swapped)
        m1 = sx > 0 ? (sy > 0 ? o : -o) : (sy > 0 ? eqent_pi / span - o : eqent_pi / span + o);
    else if (sx > 0)
        m1 = sy > 0 ? eqent_pi / (2 * span) - o : eqent_pi / (2 * span) + o;
    else
        m1 = sy > 0 ? -o - eqent_pi / (2 * span) : 3 * eqent_pi / (2 * span) - o;
    if (map) {
        map[0] = m0;
        map[1] = m1;
    }
    if (eqent_on(is_place_same_ents_fix()))
        r *= nz;
    return r;
}

int equal_ellipses_trf(const sec_entity* a, const sec_entity* b, const double placement[4][3],
                       double map[2], double eps) {
    if (!a || !b || !eqent_is_ellipse_code(code_of(a)) || !eqent_is_ellipse_code(code_of(b)))
        return 0;
    // Models made before the newer comparison keep the old one.
    if (!eqent_on(full_ellipse_trf_bind_fixed()))
        return equal_ellipses_trf_old(a, b, placement, map, eps);
    eqent_ellipse ea, eb;
    eqent_ellipse_of(a, &ea);
    eqent_ellipse_of(b, &eb);
    if (!eqent_near(placement, ea.o, eb.o, eps))
        return 0;
    double za[3], xa[3], ya[3];
    eqent_turn(placement, ea.z, za);
    eqent_turn(placement, ea.x, xa);
    eqent_turn(placement, ea.y, ya);
    if (isvecpar(za, eb.z) == 0)
        return 0;
    const int sx = isvecpar(xa, eb.x);
    int sy = 0, sxy = 0, syx = 0;
    if (sx != 0) {
        sy = isvecpar(ya, eb.y);
        if (sy == 0 || !(std::fabs(ea.ra - eb.ra) < eps) || !(std::fabs(ea.rb - eb.rb) < eps))
            return 0;
    } else {
        sxy = isvecpar(xa, eb.y);
        syx = isvecpar(ya, eb.x);
        if (sxy == 0 || syx == 0 || !(std::fabs(ea.ra - eb.rb) < eps) ||
            !(std::fabs(ea.rb - eb.ra) < eps))
            return 0;
    }
    double a0 = ea.t0, a1 = ea.t1, b0 = eb.t0, b1 = eb.t1;
    if (a->flip < 0)
        std::swap(a0, a1);
    if (b->flip < 0)
        std::swap(b0, b1);
    // A's angles as angles of B's frame.
    auto to_b = [&](double t) {
        if (sx != 0)
            return (1 - sx) * eqent_pi / 2 + sx * sy * t;
        return sxy * eqent_pi / 2 - sxy * syx * t;
    };
    a0 = to_b(a0);
    a1 = to_b(a1);
    // The range of A brought into the turn around the middle of B's range.
    const double c = 0.5 * (a0 + a1);
    double c2 = c;
    adjust_angle(0.5 * (b0 + b1) - 1e-9, &c2);
    a0 += c2 - c;
    a1 += c2 - c;
    const double span = b1 - b0;
    if (span == 0.0)
        return 0;
    if (map) {
        map[1] = (a0 - b0) / span;
        map[0] = (a1 - a0) / span;
    }
    return (a0 < a1) == (b0 < b1) ? 1 : -1;
}

int ellipse_param_map(const sec_entity* e1, const sec_entity* e2, const double placement[4][3],
                      double ac[2], double tol) {
    double map[2];
    const int r = equal_ellipses_trf(e1, e2, placement, map, tol);
    if (r == 0)
        return 0;
    if (ac) {
        ac[0] = map[0];
        ac[1] = map[1];
    }
    return r;
}

int equal_ent_trf(const sec_entity* a, const sec_entity* b, const double placement[4][3],
                  int arc_mode, double eps) {
    if (a == b)
        return 1;
    if (!a || !b)
        return 0;
    const int32_t ca = code_of(a);
    switch (ca) {
    case SEC_ENT_POINT:
        return eqent_points(a, b, placement, eps);
    case SEC_ENT_LINE:
        return eqent_lines(a, b, placement, eps);
    case SEC_ENT_ARC:
    case SEC_ENT_ARC_Z:
    case SEC_ENT_TRF_ARC:
        return eqent_arcs(a, b, placement, arc_mode, eps);
    case SEC_ENT_SPLINE:
        if (code_of(b) != SEC_ENT_SPLINE)
            return 0;
        return equal_splines_low(a, b, placement, eps, eps, eps, eqent_tan_zero)
                   ? eqent_flip(a) * eqent_flip(b)
                   : 0;
    case SEC_ENT_B_SPLINE:
        if (code_of(b) != SEC_ENT_B_SPLINE)
            return 0;
        return equal_bsplines_trf(a, b, placement, eps) ? eqent_flip(a) * eqent_flip(b) : 0;
    case SEC_ENT_ELLIPSE:
    case SEC_ENT_FULL_ELLIPSE:
        return eqent_ellipses(a, b, placement, arc_mode, eps);
    case SEC_ENT_COMPCRV:
        return eqent_compcrvs(a, b, placement, arc_mode, eps);
    case SEC_ENT_UV_CURVE: {
        if (code_of(b) != SEC_ENT_UV_CURVE)
            return 0;
        return equal_uv_crv_trf_g(a, b, placement, eps);
    }
    case SEC_ENT_SPLINE2ND:
        return eqent_spl2der(a, b, placement, eps);
    case SEC_ENT_CRV_FR_EQN:
        return eqent_eqn_curves(a, b, placement, eps);
    case SEC_ENT_TRAIN:
        return eqent_trains(a, b, placement, arc_mode, eps);
    case SEC_ENT_HUGE_B_SPLINE:
        dbg_err_crash("equal_ent_trf", "not implemented for huge_b_spline");
        return K_NOT_IMPLEMENTED;
    case SEC_ENT_HUGE_SPLINE:
        dbg_err_crash("equal_ent_trf", "not implemented for huge_spline");
        return K_NOT_IMPLEMENTED;
    default:
        return 0;
    }
}

int equal_ent(const sec_entity* a, const sec_entity* b, double eps) {
    return equal_ent_trf(a, b, nullptr, 0, eps);
}

} // extern "C"
