// Analytic surfaces of the shape model: creation, shared use, evaluation and the search of the
// parameter point nearest a 3-D point.
#include "jgl/jgl.h"
#include "jpg/jpg_output.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace {

size_t jgl_surface_def_size(int type) {
    switch (type) {
    case JGL_SURF_CONE:
        return sizeof(jglConeDef);
    case JGL_SURF_CYLINDER:
    case JGL_SURF_PLANE:
    case JGL_SURF_SPHERE:
        return sizeof(jglAxesDef);
    case JGL_SURF_EXTRUDE:
        return sizeof(jglExtrudeDef);
    case JGL_SURF_NURB:
        return sizeof(jnrbSurface);
    case JGL_SURF_REVOLVE:
        return sizeof(jglRevolveDef);
    case JGL_SURF_RULED:
        return sizeof(jglRuledDef);
    case JGL_SURF_TORUS:
        return sizeof(jglTorusDef);
    default:
        return 0;
    }
}

// The point of the underlying surface (no offset).
int jgl_surface_base_point(const jglSurface* s, double u, double v, double p[3]) {
    const void* def = s->definition;
    if (!def)
        return -1;
    switch (s->type) {
    case JGL_SURF_PLANE: {
        const jglAxesDef* a = (const jglAxesDef*)def;
        for (int k = 0; k < 3; ++k)
            p[k] = a->point[k] + u * a->axisX[k] + v * a->axisY[k];
        return 0;
    }
    case JGL_SURF_CYLINDER: {
        const jglAxesDef* a = (const jglAxesDef*)def;
        double cu = cos(u), su = sin(u);
        for (int k = 0; k < 3; ++k)
            p[k] = a->point[k] + cu * a->axisX[k] + su * a->axisY[k] + v * a->axisZ[k];
        return 0;
    }
    case JGL_SURF_CONE: {
        const jglConeDef* a = (const jglConeDef*)def;
        double r = a->scale[0] + a->scale[1] * v, cu = cos(u), su = sin(u);
        for (int k = 0; k < 3; ++k)
            p[k] = a->point[k] + r * (cu * a->axisX[k] + su * a->axisY[k]) + v * a->axisZ[k];
        return 0;
    }
    case JGL_SURF_SPHERE: {
        const jglAxesDef* a = (const jglAxesDef*)def;
        double cu = cos(u), su = sin(u), cv = cos(v), sv = sin(v);
        for (int k = 0; k < 3; ++k)
            p[k] = a->point[k] + cv * (cu * a->axisX[k] + su * a->axisY[k]) + sv * a->axisZ[k];
        return 0;
    }
    case JGL_SURF_TORUS: {
        const jglTorusDef* a = (const jglTorusDef*)def;
        double cu = cos(u), su = sin(u), cv = cos(v), sv = sin(v);
        for (int k = 0; k < 3; ++k)
            p[k] = a->point[k] + cu * a->major[0][k] + su * a->major[1][k] +
                   cv * (cu * a->minor[0][k] + su * a->minor[1][k]) + sv * a->minor[2][k];
        return 0;
    }
    case JGL_SURF_EXTRUDE: {
        const jglExtrudeDef* a = (const jglExtrudeDef*)def;
        if (jglCurveGetPoint(a->profile, u, p) != 0)
            return -1;
        for (int k = 0; k < 3; ++k)
            p[k] += v * a->direction[k];
        return 0;
    }
    case JGL_SURF_REVOLVE: {
        const jglRevolveDef* a = (const jglRevolveDef*)def;
        double q[3];
        if (jglCurveGetPoint(a->profile, v, q) != 0)
            return -1;
        double len =
            sqrt(a->axis[0] * a->axis[0] + a->axis[1] * a->axis[1] + a->axis[2] * a->axis[2]);
        if (!(len > 0))
            return -1;
        double k3[3] = {a->axis[0] / len, a->axis[1] / len, a->axis[2] / len};
        double r[3] = {q[0] - a->point[0], q[1] - a->point[1], q[2] - a->point[2]};
        // Rodrigues: r cos + (k x r) sin + k (k.r)(1 - cos).
        double c = cos(u), sn = sin(u);
        double kxr[3] = {k3[1] * r[2] - k3[2] * r[1], k3[2] * r[0] - k3[0] * r[2],
                         k3[0] * r[1] - k3[1] * r[0]};
        double kr = k3[0] * r[0] + k3[1] * r[1] + k3[2] * r[2];
        for (int k = 0; k < 3; ++k)
            p[k] = a->point[k] + r[k] * c + kxr[k] * sn + k3[k] * kr * (1 - c);
        return 0;
    }
    case JGL_SURF_RULED: {
        const jglRuledDef* a = (const jglRuledDef*)def;
        double p0[3], p1[3];
        if (jglCurveGetPoint(a->curves[0], u, p0) != 0 ||
            jglCurveGetPoint(a->curves[1], u, p1) != 0)
            return -1;
        for (int k = 0; k < 3; ++k)
            p[k] = (1 - v) * p0[k] + v * p1[k];
        return 0;
    }
    case JGL_SURF_NURB: {
        double buf[3];
        if (jnrbSurfaceDerivs((const jnrbSurface*)def, u, v, 0, buf) != 0)
            return -1;
        memcpy(p, buf, sizeof buf);
        return 0;
    }
    default:
        return -1;
    }
}

// Central differences of the underlying surface; the step scales with the parameters.
int jgl_surface_derivs(const jglSurface* s, double u, double v, double su[3], double sv[3]) {
    double hu = 1e-6 * (1 + fabs(u)), hv = 1e-6 * (1 + fabs(v));
    double a[3], b[3], c[3], d[3];
    if (jgl_surface_base_point(s, u + hu, v, a) || jgl_surface_base_point(s, u - hu, v, b) ||
        jgl_surface_base_point(s, u, v + hv, c) || jgl_surface_base_point(s, u, v - hv, d))
        return -1;
    for (int k = 0; k < 3; ++k) {
        su[k] = (a[k] - b[k]) / (2 * hu);
        sv[k] = (c[k] - d[k]) / (2 * hv);
    }
    return 0;
}

int jgl_surface_point(const jglSurface* s, double u, double v, double p[3]) {
    if (jgl_surface_base_point(s, u, v, p) != 0)
        return -1;
    if (s->flags & JGL_SURF_OFFSET && s->offset != 0) {
        double su[3], sv[3];
        if (jgl_surface_derivs(s, u, v, su, sv) != 0)
            return -1;
        double n[3] = {su[1] * sv[2] - su[2] * sv[1], su[2] * sv[0] - su[0] * sv[2],
                       su[0] * sv[1] - su[1] * sv[0]};
        double len = sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (!(len > 0))
            return -1;
        double f = s->offset / len * (s->flags & JGL_SURF_REVERSED ? -1 : 1);
        for (int k = 0; k < 3; ++k)
            p[k] += f * n[k];
    }
    for (int k = 0; k < 3; ++k)
        if (!isfinite(p[k]))
            return -1;
    return 0;
}

double jgl_dist2(const double a[3], const double b[3]) {
    double d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
    return d0 * d0 + d1 * d1 + d2 * d2;
}

// Gradient of |S(u, v) - target|^2 / 2: (Su . r, Sv . r) with r = S - target.
int jgl_surface_gradient(const jglSurface* s, double u, double v, const double target[3],
                         double g[2]) {
    double p[3], su[3], sv[3];
    if (jgl_surface_point(s, u, v, p) != 0 || jgl_surface_derivs(s, u, v, su, sv) != 0)
        return -1;
    double r[3] = {p[0] - target[0], p[1] - target[1], p[2] - target[2]};
    g[0] = su[0] * r[0] + su[1] * r[1] + su[2] * r[2];
    g[1] = sv[0] * r[0] + sv[1] * r[1] + sv[2] * r[2];
    return 0;
}

void jgl_surface_clamp(const jglSurface* s, double* u, double* v) {
    if (s->flags & JGL_SURF_U_RANGE)
        *u = *u < s->urange[0] ? s->urange[0] : *u > s->urange[1] ? s->urange[1] : *u;
    if (s->flags & JGL_SURF_V_RANGE)
        *v = *v < s->vrange[0] ? s->vrange[0] : *v > s->vrange[1] ? s->vrange[1] : *v;
}

} // namespace

extern "C" {

jglSurface* jglSurfaceCreate(int type) {
    jglSurface* s = (jglSurface*)jpgCalloc(1, sizeof(jglSurface));
    s->type = (uint8_t)type;
    size_t size = jgl_surface_def_size(type);
    if (size)
        s->definition = jpgCalloc(1, size);
    return s;
}

jglSurface* jglSurfaceTake(jglSurface* surface) {
    if (surface && surface->use_count < 255)
        ++surface->use_count;
    return surface;
}

void jglSurfaceRelease(jglSurface* surface) {
    if (!surface)
        return;
    if (surface->use_count > 1) {
        --surface->use_count;
        return;
    }
    void* def = surface->definition;
    if (def) {
        switch (surface->type) {
        case JGL_SURF_EXTRUDE:
            jglCurveFree(((jglExtrudeDef*)def)->profile);
            free(def);
            break;
        case JGL_SURF_REVOLVE:
            jglCurveFree(((jglRevolveDef*)def)->profile);
            free(def);
            break;
        case JGL_SURF_RULED:
            jglCurveFree(((jglRuledDef*)def)->curves[0]);
            jglCurveFree(((jglRuledDef*)def)->curves[1]);
            free(def);
            break;
        case JGL_SURF_NURB:
            jnrbSurfaceFree((jnrbSurface*)def);
            break;
        default:
            free(def);
            break;
        }
    }
    free(surface);
}

int jglSurfaceGetPoint(const jglSurface* surface, const double uv[2], double point[3]) {
    if (!surface || !uv || !point || !isfinite(uv[0]) || !isfinite(uv[1]))
        return -1;
    return jgl_surface_point(surface, uv[0], uv[1], point);
}

const jnrbSurface* jglSurfaceNurbForm(const jglSurface* surface) {
    if (!surface || surface->type != JGL_SURF_NURB)
        return nullptr;
    return (const jnrbSurface*)surface->definition;
}

int jglSurfaceFindPoint(const jglSurface* surface, const double uvGuess[2], const double point[3],
                        double uvOut[2], double pointOut[3], void* unused1, void* unused2) {
    (void)unused1;
    (void)unused2;
    if (!surface || !uvGuess || !point || !uvOut || !pointOut)
        return -1;
    if (!isfinite(uvGuess[0]) || !isfinite(uvGuess[1]) || !isfinite(point[0]) ||
        !isfinite(point[1]) || !isfinite(point[2]))
        return -1;
    double u = uvGuess[0], v = uvGuess[1];
    jgl_surface_clamp(surface, &u, &v);
    double p[3];
    if (jgl_surface_point(surface, u, v, p) != 0)
        return -1;
    int found = 0;
    // Newton steps on the gradient of |S(u, v) - point|^2 / 2, with its Hessian by differences;
    // where that Hessian is not positive definite, a Gauss-Newton step. Each step is halved until
    // the distance decreases.
    double dist = jgl_dist2(p, point);
    for (int iter = 0; iter < 100; ++iter) {
        double g[2], gu[2], gv[2], gu2[2], gv2[2];
        double hu = 1e-4 * (1 + fabs(u)), hv = 1e-4 * (1 + fabs(v));
        if (jgl_surface_gradient(surface, u, v, point, g) ||
            jgl_surface_gradient(surface, u + hu, v, point, gu) ||
            jgl_surface_gradient(surface, u - hu, v, point, gu2) ||
            jgl_surface_gradient(surface, u, v + hv, point, gv) ||
            jgl_surface_gradient(surface, u, v - hv, point, gv2))
            return -1;
        double a = (gu[0] - gu2[0]) / (2 * hu), b = (gv[0] - gv2[0]) / (2 * hv);
        double b2 = (gu[1] - gu2[1]) / (2 * hu), c = (gv[1] - gv2[1]) / (2 * hv);
        b = 0.5 * (b + b2);
        double det = a * c - b * b;
        if (!(a > 0 && det > 0)) {
            double su[3], sv[3];
            if (jgl_surface_derivs(surface, u, v, su, sv) != 0)
                return -1;
            a = su[0] * su[0] + su[1] * su[1] + su[2] * su[2];
            b = su[0] * sv[0] + su[1] * sv[1] + su[2] * sv[2];
            c = sv[0] * sv[0] + sv[1] * sv[1] + sv[2] * sv[2];
            det = a * c - b * b;
            if (!(fabs(det) > 1e-300))
                break;
        }
        double du = -(c * g[0] - b * g[1]) / det, dv = -(a * g[1] - b * g[0]) / det;
        double nu = u, nv = v, q[3], nd = dist;
        bool moved = false;
        for (int half = 0; half < 40; ++half) {
            nu = u + du;
            nv = v + dv;
            jgl_surface_clamp(surface, &nu, &nv);
            if (jgl_surface_point(surface, nu, nv, q) == 0) {
                nd = jgl_dist2(q, point);
                if (nd <= dist) {
                    moved = true;
                    break;
                }
            }
            du *= 0.5;
            dv *= 0.5;
        }
        double step = fabs(nu - u) + fabs(nv - v);
        if (!moved || step <= 1e-11 * (1 + fabs(u) + fabs(v))) {
            found = 1;
            break;
        }
        u = nu;
        v = nv;
        memcpy(p, q, sizeof q);
        dist = nd;
    }
    uvOut[0] = u;
    uvOut[1] = v;
    memcpy(pointOut, p, sizeof p);
    return found;
}

} // extern "C"
