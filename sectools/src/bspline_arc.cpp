// Arcs and lines as B-splines; conic B-spline segments and their parameter map.
//
// Notation: a conic segment has control points P0, P1, P2 (Cartesian: the stored homogeneous
// triple divided by its weight) and weights w0, w1, w2; x is the normalised parameter a caller
// evaluates at, s the segment's own parameter; W(s) the weight function.
#include <sectools/bspline_arc.h>

#include <cmath>
#include <initializer_list>

#include "bspline_tol.h"
#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/har.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>

namespace {

constexpr double TWO_PI = 6.283185307179586;
// Swept angles below these get 1, 2 or 3 segments: a quarter, a half and three quarters of a turn
// widened by the angle zero, so that an exact quarter turn stays one segment.
constexpr double ONE_SEGMENT_LIMIT = 1.5707963277948966;
constexpr double TWO_SEGMENT_LIMIT = 3.141592654589793;
constexpr double THREE_SEGMENT_LIMIT = 4.71238898138469;
constexpr int MAX_ARC_SEGMENTS = 4;
// Inner knots per segment count (the pairs of each segment boundary).
constexpr double THIRD = 0.3333333333333333;
constexpr double TWO_THIRDS = 0.6666666666666666;
// The conic map's window on x: parameters up to this beyond 1 still count as inside.
constexpr double MAP_UPPER = 1.000000001;
constexpr double MAP_UPPER_INNER = 0.999999999;
// Number of knots of one clamped quadratic segment.
constexpr int CONIC_KNOTS = 6;

// The three control points (Cartesian), the weights, the degree and the knot count of a code 19
// or 66 entity; false when it has no weights or fewer than three control points.
struct conic_data {
    int degree;
    int nknots;
    double knots[CONIC_KNOTS];
    double P[3][3];
    double w[3];
};

bool read_conic(const sec_entity* entity, conic_data& c) {
    if (!entity)
        return false;
    const int code = entity->type & SEC_TYPE_CODE_MASK;
    if (code == SEC_ENT_B_SPLINE) {
        const auto* b = reinterpret_cast<const sec_b_spline*>(entity);
        c.degree = b->degree;
        c.nknots = xar_count(&b->params);
        if (!b->weights || xar_count(&b->weights) < 3 || xar_count(&b->c_pnts) < 3)
            return false;
        for (int i = 0; i < CONIC_KNOTS && i < c.nknots; ++i)
            c.knots[i] = b->params[i];
        for (int i = 0; i < 3; ++i) {
            c.w[i] = b->weights[i];
            for (int k = 0; k < 3; ++k)
                c.P[i][k] = b->c_pnts[i][k];
        }
    } else if (code == SEC_ENT_HUGE_B_SPLINE) {
        const auto* b = reinterpret_cast<const sec_huge_b_spline*>(entity);
        c.degree = b->degree;
        c.nknots = har_total(b->params);
        if (!b->weights || har_total(b->weights) < 3 || har_total(b->c_pnts) < 3)
            return false;
        for (int i = 0; i < CONIC_KNOTS && i < c.nknots; ++i)
            c.knots[i] = *static_cast<const double*>(har_access(b->params, i));
        for (int i = 0; i < 3; ++i) {
            c.w[i] = *static_cast<const double*>(har_access(b->weights, i));
            const auto* p = static_cast<const double*>(har_access(b->c_pnts, i));
            for (int k = 0; k < 3; ++k)
                c.P[i][k] = p[k];
        }
    } else {
        return false;
    }
    return true;
}

int conic_test(const conic_data& c, int normalised) {
    if (!normalised || c.degree != 2 || c.nknots != CONIC_KNOTS)
        return 0;
    const double t = BSPL_REL_KNOT_TOL * (c.knots[5] - c.knots[0]);
    return c.knots[2] - c.knots[0] < t && c.knots[5] - c.knots[3] < t ? 1 : 0;
}

} // namespace

int MakeNurbsArc(const double O[3], const double X[3], const double Y[3], double r, double start,
                 double end, int* n_out, double** knots, sec_vec3** c_pnts, double** weights) {
    if (end < start)
        end += TWO_PI;
    const double theta = end - start;
    if (!(theta >= BSPL_ABS_ZERO))
        return K_DEGENERATE;
    const int k = theta < ONE_SEGMENT_LIMIT     ? 1
                  : theta < TWO_SEGMENT_LIMIT   ? 2
                  : theta < THREE_SEGMENT_LIMIT ? 3
                                                : MAX_ARC_SEGMENTS;
    double* kn = static_cast<double*>(xar_alloc_or_resize(knots, 2 * k + 4, sizeof(double), 4));
    auto* cp = static_cast<sec_vec3*>(xar_alloc_or_resize(c_pnts, 2 * k + 1, sizeof(sec_vec3), 4));
    double* w = static_cast<double*>(xar_alloc_or_resize(weights, 2 * k + 1, sizeof(double), 4));
    if (!kn || !cp || !w)
        return K_DEGENERATE;
    if (n_out)
        *n_out = 2 * k;

    const double delta = theta / k;
    const double w1 = std::cos(delta / 2.0);
    auto on_circle = [&](double a, double P[3], double T[3]) {
        const double c = std::cos(a), s = std::sin(a);
        for (int i = 0; i < 3; ++i) {
            P[i] = O[i] + r * c * X[i] + r * s * Y[i];
            T[i] = -s * X[i] + c * Y[i];
        }
    };
    double P0[3], T0[3];
    on_circle(start, P0, T0);
    copy_vector(P0, cp[0]);
    w[0] = 1.0;
    double angle = start;
    for (int i = 1; i <= k; ++i) {
        angle += delta;
        double P2[3], T2[3];
        on_circle(angle, P2, T2);
        copy_vector(P2, cp[2 * i]);
        w[2 * i] = 1.0;
        // The middle control point is where the end tangents meet; only the point is used.
        double A1[3], B1[3], P1[3];
        vadd(P0, T0, A1);
        vadd(P2, T2, B1);
        seg_x_seg(P0, A1, P2, B1, BSPL_ABS_ZERO, P1, nullptr);
        scvec(w1, P1, cp[2 * i - 1]);
        w[2 * i - 1] = w1;
        copy_vector(P2, P0);
        copy_vector(T2, T0);
    }

    int j = 0;
    for (int i = 0; i < 3; ++i)
        kn[j++] = 0.0;
    switch (k) {
    case 2:
        kn[j++] = 0.5;
        kn[j++] = 0.5;
        break;
    case 3:
        kn[j++] = THIRD;
        kn[j++] = THIRD;
        kn[j++] = TWO_THIRDS;
        kn[j++] = TWO_THIRDS;
        break;
    case 4:
        for (double v : {0.25, 0.5, 0.75}) {
            kn[j++] = v;
            kn[j++] = v;
        }
        break;
    default:
        break;
    }
    for (int i = 0; i < 3; ++i)
        kn[j++] = 1.0;
    return K_OK;
}

int line_to_b_spline(const sec_entity* line, sec_entity* bspline) {
    if (!line || !bspline)
        return K_NONE_FOUND;
    const int lc = line->type & SEC_TYPE_CODE_MASK;
    if ((lc != SEC_ENT_LINE && lc != SEC_ENT_CENTER_LINE) ||
        (bspline->type & SEC_TYPE_CODE_MASK) != SEC_ENT_B_SPLINE) {
        dbg_err_crash("line_to_b_spline", "wrong entity type");
        return K_NONE_FOUND;
    }
    const auto* l = reinterpret_cast<const sec_line*>(line);
    auto* b = reinterpret_cast<sec_b_spline*>(bspline);
    auto* cp = static_cast<sec_vec3*>(xar_alloc_or_resize(&b->c_pnts, 2, sizeof(sec_vec3), 2));
    double* kn = static_cast<double*>(xar_alloc_or_resize(&b->params, 4, sizeof(double), 4));
    if (!cp || !kn)
        return K_NONE_FOUND;
    copy_vector(l->end1, cp[0]);
    copy_vector(l->end2, cp[1]);
    kn[0] = kn[1] = 0.0;
    kn[2] = kn[3] = 1.0;
    xar_free(&b->weights);
    b->degree = 1;
    b->flip = l->flip;
    return K_OK;
}

int is_conic_b_spline(const sec_entity* entity, int normalised) {
    conic_data c;
    if (!entity || (entity->type & SEC_TYPE_CODE_MASK) != SEC_ENT_B_SPLINE ||
        !read_conic(entity, c))
        return 0;
    return conic_test(c, normalised);
}

int is_conic_b_spline_huge(const sec_entity* entity, int normalised) {
    conic_data c;
    if (!entity || (entity->type & SEC_TYPE_CODE_MASK) != SEC_ENT_HUGE_B_SPLINE ||
        !read_conic(entity, c))
        return 0;
    return conic_test(c, normalised);
}

int conic_param_map(const sec_entity* entity, double x, double* s_out, double* rate1, double* rate2,
                    double* rate3) {
    *s_out = x;
    *rate1 = 1.0;
    *rate2 = 0.0;
    if (rate3)
        *rate3 = 0.0;
    conic_data c;
    if (!read_conic(entity, c) || c.degree != 2 || c.nknots > CONIC_KNOTS)
        return K_OK;
    const double w0 = c.w[0], w1 = c.w[1], w2 = c.w[2];
    if (w0 == 0.0 || w1 == 0.0 || w2 == 0.0)
        return K_OK;
    double P[3][3];
    for (int i = 0; i < 3; ++i)
        scvec(1.0 / c.w[i], c.P[i], P[i]);
    const double L1 = dist(P[0], P[1]);
    const double L = L1 + dist(P[1], P[2]);
    if (L < BSPL_ABS_ZERO)
        return K_OK;

    // x(s) is the rational quadratic with the curve's weights and scalar controls 0, L1/L, 1;
    // its inverse is the root of F(s) = qa s^2 + qb s - x w0 nearest the sensible branch,
    // solved for the offset h = s - x: qa h^2 + A h + D = 0.
    const double v = w1 * L1 / L;
    const double c2 = 2.0 * w1 - w0 - w2;
    const double qa = w2 - 2.0 * v + x * c2;
    const double qb = 2.0 * (x * (w0 - w1) + v);
    const double A = qb + 2.0 * x * qa;
    const double D = qa * x * x + qb * x - x * w0;
    double s;
    if (std::fabs(qa) < BSPL_ABS_ZERO) {
        if (std::fabs(A) < BSPL_ABS_ZERO)
            return K_OK;
        s = x - D / A;
    } else {
        const double disc = A * A - 4.0 * qa * D;
        if (disc <= BSPL_ABS_ZERO)
            return K_OK;
        const double sigma = A < 0.0 ? -1.0 : 1.0;
        const double q = -(A + sigma * std::sqrt(disc)) / 2.0;
        const double r1 = x + q / qa, r2 = x + D / q;
        const bool first_primary = (qa > -BSPL_ABS_ZERO) == (A >= 0.0);
        const double E = first_primary ? r1 : r2;
        const double I = first_primary ? r2 : r1;
        const bool closer_alt = std::fabs(E - x) > std::fabs(I - x);
        if (x < -BSPL_ABS_ZERO && I > BSPL_ABS_ZERO)
            s = E;
        else if (x > MAP_UPPER && E < MAP_UPPER_INNER)
            s = I;
        else if (x > -BSPL_ABS_ZERO && x < MAP_UPPER)
            s = (E < -BSPL_ABS_ZERO || (I <= MAP_UPPER && closer_alt)) ? I : E;
        else
            s = closer_alt ? I : E;
    }

    // N = -W(s); x(s) = -G(s)/N(s), differentiated implicitly.
    const double N = s * (2.0 * (w0 - w1) + s * c2) - w0;
    if (std::fabs(N) <= BSPL_ABS_ZERO)
        return K_OK;
    const double K = 2.0 * (w0 - w1) + 2.0 * s * c2;
    const double d1 = -(2.0 * qa * s + qb) / N;
    const double d2 = -2.0 * (qa + K * d1) / N;
    *s_out = s;
    *rate1 = d1;
    *rate2 = d2;
    if (rate3)
        *rate3 = -3.0 * (2.0 * c2 * d1 + K * d2) / N;
    return K_OK;
}

int conic_param_map_short(const sec_entity* entity, double x, double* s_out, double* rate1,
                          double* rate2) {
    return conic_param_map(entity, x, s_out, rate1, rate2, nullptr);
}
