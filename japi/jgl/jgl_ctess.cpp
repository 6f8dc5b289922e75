// Curve tessellation points and the chord tests that decide whether a span is split.
#include "jgl/jgl_ctess.h"
#include "jpg/jpg_block.h"
#include "jpg/jpg_output.h"

#include <math.h>

static_assert(sizeof(jglCTessPoint) <= 8 * JGL_CTESS_POINT_CLASS, "a point fits its block class");

namespace {

double jgl_ctess_dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // namespace

extern "C" {

jglCTessPoint* jglCTessPointCreate(const jglCTessContext* context, jglCTessPoint* after,
                                   double parameter) {
    if (!context)
        return nullptr;
    jglCTessPoint* p = (jglCTessPoint*)jpgBlockAlloc(JGL_CTESS_POINT_CLASS, 0);
    if (!p)
        return nullptr;
    p->parameter = parameter;
    int status = jglCurveGetPoint(context->curve, parameter, p->curve_point);
    if (status != -1 && context->on_surface) {
        const double uv[2] = {p->curve_point[0], p->curve_point[1]};
        status = jglSurfaceGetPoint(context->surface, uv, p->surface_point);
    }
    if (status == -1) {
        jpgErrorReport(JGL_ERR_CTESS_POINT, 2, "jglCTessPointCreate failed on param %g\n",
                       parameter);
        // The block goes back to its pool: nothing refers to it.
        jpgBlockFree(p, JGL_CTESS_POINT_CLASS);
        return nullptr;
    }
    if (after) {
        p->next = after->next;
        after->next = p;
    } else {
        p->next = nullptr;
    }
    p->mark = 0;
    return p;
}

int jglCTessChordTest(const double a[3], const double b[3], const double m[3]) {
    double d1[3], d2[3], s[3];
    for (int k = 0; k < 3; ++k) {
        d1[k] = m[k] - a[k];
        d2[k] = b[k] - m[k];
        s[k] = a[k] + b[k];
    }
    double e = jgl_ctess_dot(d1, d1), h = jgl_ctess_dot(d2, d2);
    double t = 1e-20 * jgl_ctess_dot(s, s);
    if (e <= t)
        return h <= t ? -1 : -3;
    if (h <= t)
        return -2;
    if (e > h) {
        if (e >= 1000000.0 * h)
            return -2;
    } else if (h >= 1000000.0 * e) {
        return -3;
    }
    double cosine = jgl_ctess_dot(d1, d2) / (sqrt(e) * sqrt(h));
    return cosine < jglChordCosineMin() ? 1 : 0;
}

int jglCTessHeightTest(const jglCTessPoint* p, const jglCTessPoint* q, const double direction[3],
                       const jglCTessContext* context) {
    if (!p || !q || !direction || !context)
        return 0;
    const double* a = context->on_surface ? p->surface_point : p->curve_point;
    const double* b = context->on_surface ? q->surface_point : q->curve_point;
    double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    double c[3] = {d[1] * direction[2] - d[2] * direction[1],
                   d[2] * direction[0] - d[0] * direction[2],
                   d[0] * direction[1] - d[1] * direction[0]};
    return jgl_ctess_dot(c, c) >= jglChordHeightSquaredMax() ? 1 : 0;
}

int jglCTessSurfaceTangent(double u, double v, double a, double b, double tangent[3],
                           const jglSurface* surface) {
    if (a == 0 && b == 0)
        return -1;
    double buf[9];
    if (!tangent || jnrbSurfaceDerivs(jglSurfaceNurbForm(surface), u, v, 1, buf) != 0)
        return -1;
    const double* su = buf + 3;
    const double* sv = buf + 6;
    if (a != 0 && b != 0) {
        double t[3] = {a * su[0] + b * sv[0], a * su[1] + b * sv[1], a * su[2] + b * sv[2]};
        double len = sqrt(jgl_ctess_dot(t, t));
        if (!(len > 0))
            return -1;
        for (int k = 0; k < 3; ++k)
            tangent[k] = t[k] / len;
        return 0;
    }
    // One component only: the unit derivative along it, without the component's sign.
    const double* d = a != 0 ? su : sv;
    double len = sqrt(jgl_ctess_dot(d, d));
    if (len > 0)
        for (int k = 0; k < 3; ++k)
            tangent[k] = d[k] / len;
    return 0;
}

} // extern "C"
