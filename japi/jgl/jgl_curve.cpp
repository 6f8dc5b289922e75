// Analytic curves of the shape model: creation, freeing and evaluation.
#include "jgl/jgl.h"
#include "jpg/jpg_output.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace {

size_t jgl_curve_def_size(int type) {
    switch (type) {
    case JGL_CURVE_CIRCLE:
    case JGL_CURVE_ELLIPSE:
        return sizeof(jglConicDef);
    case JGL_CURVE_COMPOSITE:
        return sizeof(jglCompositeDef);
    case JGL_CURVE_DEGENERATE:
        return sizeof(jglDegenerateDef);
    case JGL_CURVE_LINE:
        return sizeof(jglLineDef);
    case JGL_CURVE_NURB:
        return sizeof(jnrbCurve);
    case JGL_CURVE_POLYLINE:
    case JGL_CURVE_POINT_LIST:
        return sizeof(jglPointsDef);
    default:
        return 0;
    }
}

// Composite members may nest; this bounds the recursion on a malformed (cyclic) composite.
const int kJglCompositeDepthMax = 64;

int jgl_curve_point(const jglCurve* curve, double t, double point[3], int depth) {
    if (!curve || !point || !isfinite(t) || depth > kJglCompositeDepthMax)
        return -1;
    const void* def = curve->definition;
    switch (curve->type) {
    case JGL_CURVE_CIRCLE:
    case JGL_CURVE_ELLIPSE: {
        if (!def)
            return -1;
        const jglConicDef* c = (const jglConicDef*)def;
        double ct = cos(t), st = sin(t);
        for (int k = 0; k < 3; ++k)
            point[k] = c->point[k] + ct * c->axisX[k] + st * c->axisY[k];
        return 0;
    }
    case JGL_CURVE_COMPOSITE: {
        const jglCompositeDef* c = (const jglCompositeDef*)def;
        if (!c || c->count < 1 || !c->members)
            return -1;
        int k = (int)floor(t);
        if (t < 0)
            k = 0;
        if (k > c->count - 1)
            k = c->count - 1;
        double f = t - k;
        const jglCurve* m = c->members[k];
        if (!m)
            return -1;
        return jgl_curve_point(m, m->start + f * (m->end - m->start), point, depth + 1);
    }
    case JGL_CURVE_DEGENERATE:
        if (!def)
            return -1;
        memcpy(point, ((const jglDegenerateDef*)def)->point, 3 * sizeof(double));
        return 0;
    case JGL_CURVE_LINE: {
        if (!def)
            return -1;
        const jglLineDef* l = (const jglLineDef*)def;
        for (int k = 0; k < 3; ++k)
            point[k] = l->point[k] + t * l->direction[k];
        return 0;
    }
    case JGL_CURVE_NURB:
        return jnrbCurvePoint((const jnrbCurve*)def, t, point);
    case JGL_CURVE_POLYLINE: {
        const jglPointsDef* p = (const jglPointsDef*)def;
        if (!p || p->count < 1 || !p->points)
            return -1;
        if (p->count == 1 || t <= 0) {
            memcpy(point, p->points, 3 * sizeof(double));
            return 0;
        }
        if (t >= p->count - 1) {
            memcpy(point, p->points + 3 * (p->count - 1), 3 * sizeof(double));
            return 0;
        }
        int i = (int)floor(t);
        double f = t - i;
        const double* a = p->points + 3 * i;
        for (int k = 0; k < 3; ++k)
            point[k] = a[k] + f * (a[3 + k] - a[k]);
        return 0;
    }
    case JGL_CURVE_POINT_LIST: {
        const jglPointsDef* p = (const jglPointsDef*)def;
        if (!p || p->count < 1 || !p->points)
            return -1;
        double r = floor(t + 0.5);
        int i = r <= 0 ? 0 : r >= p->count - 1 ? p->count - 1 : (int)r;
        memcpy(point, p->points + 3 * i, 3 * sizeof(double));
        return 0;
    }
    default:
        jpgErrorReport(JGL_ERR_CURVE_TYPE, 1, "jglCurveGetPoint Bad type %d\n", curve->type);
        return -1;
    }
}

} // namespace

extern "C" {

jglCurve* jglCurveCreate(int type) {
    jglCurve* c = (jglCurve*)jpgCalloc(1, sizeof(jglCurve));
    c->type = (uint8_t)type;
    c->end = 1.0;
    size_t size = jgl_curve_def_size(type);
    if (size)
        c->definition = jpgCalloc(1, size);
    return c;
}

void jglCurveFree(jglCurve* curve) {
    if (!curve)
        return;
    void* def = curve->definition;
    if (def) {
        switch (curve->type) {
        case JGL_CURVE_COMPOSITE: {
            jglCompositeDef* c = (jglCompositeDef*)def;
            for (int i = 0; c->members && i < c->count; ++i)
                jglCurveFree(c->members[i]);
            free(c->members);
            free(c);
            break;
        }
        case JGL_CURVE_NURB:
            jnrbCurveFree((jnrbCurve*)def);
            break;
        case JGL_CURVE_POLYLINE:
        case JGL_CURVE_POINT_LIST:
            free(((jglPointsDef*)def)->points);
            free(def);
            break;
        default:
            free(def);
            break;
        }
    }
    free(curve);
}

int jglCurveGetPoint(const jglCurve* curve, double parameter, double point[3]) {
    return jgl_curve_point(curve, parameter, point, 0);
}

} // extern "C"
