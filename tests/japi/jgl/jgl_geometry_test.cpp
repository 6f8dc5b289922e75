// Curve and surface evaluation of the shape model against closed forms.
#include "jgl/jgl.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace {

void set3(double* d, double x, double y, double z) {
    d[0] = x;
    d[1] = y;
    d[2] = z;
}

struct CurveDeleter {
    void operator()(jglCurve* c) const { jglCurveFree(c); }
};

jglCurve* circle(double r) {
    jglCurve* c = jglCurveCreate(JGL_CURVE_CIRCLE);
    jglConicDef* d = (jglConicDef*)c->definition;
    set3(d->point, 1, 2, 3);
    set3(d->axisX, r, 0, 0);
    set3(d->axisY, 0, r, 0);
    set3(d->axisZ, 0, 0, 1);
    return c;
}

TEST(JglCurve, CircleAndLinePoints) {
    jglCurve* c = circle(2.0);
    double p[3];
    ASSERT_EQ(jglCurveGetPoint(c, M_PI / 2, p), 0);
    EXPECT_NEAR(p[0], 1.0, 1e-15);
    EXPECT_NEAR(p[1], 4.0, 1e-15);
    EXPECT_NEAR(p[2], 3.0, 1e-15);
    jglCurveFree(c);

    jglCurve* l = jglCurveCreate(JGL_CURVE_LINE);
    jglLineDef* d = (jglLineDef*)l->definition;
    set3(d->point, 1, 0, 0);
    set3(d->direction, 0, 2, 0);
    ASSERT_EQ(jglCurveGetPoint(l, 1.5, p), 0);
    EXPECT_DOUBLE_EQ(p[1], 3.0);
    jglCurveFree(l);
}

TEST(JglCurve, PolylineAndPointListParameters) {
    jglCurve* c = jglCurveCreate(JGL_CURVE_POLYLINE);
    jglPointsDef* d = (jglPointsDef*)c->definition;
    d->count = 3;
    d->points = (double*)malloc(9 * sizeof(double));
    const double pts[9] = {0, 0, 0, 2, 0, 0, 2, 4, 0};
    memcpy(d->points, pts, sizeof pts);
    double p[3];
    ASSERT_EQ(jglCurveGetPoint(c, 0.5, p), 0);
    EXPECT_DOUBLE_EQ(p[0], 1.0);
    ASSERT_EQ(jglCurveGetPoint(c, 1.25, p), 0);
    EXPECT_DOUBLE_EQ(p[0], 2.0);
    EXPECT_DOUBLE_EQ(p[1], 1.0);
    ASSERT_EQ(jglCurveGetPoint(c, 7.0, p), 0); // clamped to the last point
    EXPECT_DOUBLE_EQ(p[1], 4.0);
    c->type = JGL_CURVE_POINT_LIST;
    ASSERT_EQ(jglCurveGetPoint(c, 1.4, p), 0);
    EXPECT_DOUBLE_EQ(p[0], 2.0);
    EXPECT_DOUBLE_EQ(p[1], 0.0);
    c->type = JGL_CURVE_POLYLINE;
    jglCurveFree(c);
}

TEST(JglCurve, CompositeMapsOntoMemberRanges) {
    jglCurve* c = jglCurveCreate(JGL_CURVE_COMPOSITE);
    jglCompositeDef* d = (jglCompositeDef*)c->definition;
    d->count = 2;
    d->members = (jglCurve**)calloc(2, sizeof(jglCurve*));
    d->members[0] = circle(1.0);
    d->members[0]->start = 0;
    d->members[0]->end = M_PI;
    jglCurve* l = jglCurveCreate(JGL_CURVE_LINE);
    jglLineDef* ld = (jglLineDef*)l->definition;
    set3(ld->point, 0, 2, 3);
    set3(ld->direction, 1, 0, 0);
    l->start = 0;
    l->end = 2;
    d->members[1] = l;
    double p[3];
    // 0.5 of the first member: angle pi/2 on the unit circle about (1, 2, 3).
    ASSERT_EQ(jglCurveGetPoint(c, 0.5, p), 0);
    EXPECT_NEAR(p[0], 1.0, 1e-15);
    EXPECT_NEAR(p[1], 3.0, 1e-15);
    // 1.25: a quarter along the line, parameter 0.5.
    ASSERT_EQ(jglCurveGetPoint(c, 1.25, p), 0);
    EXPECT_DOUBLE_EQ(p[0], 0.5);
    jglCurveFree(c); // frees its members too
}

TEST(JglCurve, BadTypeReportsAndFails) {
    jglCurve* c = jglCurveCreate(42);
    EXPECT_EQ(c->definition, nullptr);
    double p[3];
    EXPECT_EQ(jglCurveGetPoint(c, 0.0, p), -1);
    EXPECT_EQ(jglCurveGetPoint(nullptr, 0.0, p), -1);
    jglCurveFree(c);
    // A definition missing on a known type is refused too.
    jglCurve* l = jglCurveCreate(JGL_CURVE_LINE);
    free(l->definition);
    l->definition = nullptr;
    EXPECT_EQ(jglCurveGetPoint(l, 0.0, p), -1);
    jglCurveFree(l);
}

jglSurface* axes_surface(int type) {
    jglSurface* s = jglSurfaceCreate(type);
    jglAxesDef* d = (jglAxesDef*)s->definition;
    set3(d->point, 1, 1, 1);
    set3(d->axisX, 2, 0, 0);
    set3(d->axisY, 0, 2, 0);
    set3(d->axisZ, 0, 0, 2);
    return s;
}

TEST(JglSurface, AnalyticPoints) {
    double p[3];
    jglSurface* s = axes_surface(JGL_SURF_SPHERE);
    const double uv[2] = {M_PI / 2, M_PI / 4};
    ASSERT_EQ(jglSurfaceGetPoint(s, uv, p), 0);
    // cos(pi/4) * 2 along y, sin(pi/4) * 2 along z.
    EXPECT_NEAR(p[0], 1.0, 1e-15);
    EXPECT_NEAR(p[1], 1.0 + M_SQRT2, 1e-15);
    EXPECT_NEAR(p[2], 1.0 + M_SQRT2, 1e-15);
    jglSurfaceRelease(s);

    s = axes_surface(JGL_SURF_CYLINDER);
    const double uv2[2] = {M_PI, 0.5};
    ASSERT_EQ(jglSurfaceGetPoint(s, uv2, p), 0);
    EXPECT_NEAR(p[0], -1.0, 1e-15);
    EXPECT_NEAR(p[1], 1.0, 1e-15);
    EXPECT_NEAR(p[2], 2.0, 1e-15);
    jglSurfaceRelease(s);

    s = jglSurfaceCreate(JGL_SURF_TORUS);
    jglTorusDef* t = (jglTorusDef*)s->definition;
    set3(t->major[0], 3, 0, 0);
    set3(t->major[1], 0, 3, 0);
    set3(t->minor[0], 1, 0, 0);
    set3(t->minor[1], 0, 1, 0);
    set3(t->minor[2], 0, 0, 1);
    const double uv3[2] = {0, M_PI / 2};
    ASSERT_EQ(jglSurfaceGetPoint(s, uv3, p), 0);
    EXPECT_NEAR(p[0], 3.0, 1e-15);
    EXPECT_NEAR(p[2], 1.0, 1e-15);
    jglSurfaceRelease(s);
}

TEST(JglSurface, RevolvedLineIsACylinder) {
    jglSurface* s = jglSurfaceCreate(JGL_SURF_REVOLVE);
    jglRevolveDef* d = (jglRevolveDef*)s->definition;
    d->profile = jglCurveCreate(JGL_CURVE_LINE);
    jglLineDef* l = (jglLineDef*)d->profile->definition;
    set3(l->point, 2, 0, 0);
    set3(l->direction, 0, 0, 1);
    set3(d->axis, 0, 0, 5); // not unit: only its direction counts
    const double uv[2] = {M_PI / 2, 3.0};
    double p[3];
    ASSERT_EQ(jglSurfaceGetPoint(s, uv, p), 0);
    EXPECT_NEAR(p[0], 0.0, 1e-15);
    EXPECT_NEAR(p[1], 2.0, 1e-15);
    EXPECT_NEAR(p[2], 3.0, 1e-15);
    jglSurfaceRelease(s); // frees the profile
}

TEST(JglSurface, OffsetPlaneMovesAlongNormal) {
    jglSurface* s = axes_surface(JGL_SURF_PLANE);
    s->flags |= JGL_SURF_OFFSET;
    s->offset = 0.5;
    const double uv[2] = {1, 1};
    double p[3];
    ASSERT_EQ(jglSurfaceGetPoint(s, uv, p), 0);
    EXPECT_NEAR(p[0], 3.0, 1e-9);
    EXPECT_NEAR(p[2], 1.5, 1e-9); // x cross y is +z
    s->flags |= JGL_SURF_REVERSED;
    ASSERT_EQ(jglSurfaceGetPoint(s, uv, p), 0);
    EXPECT_NEAR(p[2], 0.5, 1e-9);
    jglSurfaceRelease(s);
}

TEST(JglSurface, UseCountAndRelease) {
    jglSurface* s = axes_surface(JGL_SURF_PLANE);
    EXPECT_EQ(jglSurfaceTake(s), s);
    EXPECT_EQ(jglSurfaceTake(s), s);
    EXPECT_EQ(s->use_count, 2);
    jglSurfaceRelease(s);
    EXPECT_EQ(s->use_count, 1);
    jglSurfaceRelease(s); // freed: the sanitizer build checks no leak remains
    jglSurfaceRelease(nullptr);
    // The count saturates at 255.
    jglSurface* t = axes_surface(JGL_SURF_PLANE);
    for (int i = 0; i < 300; ++i)
        jglSurfaceTake(t);
    EXPECT_EQ(t->use_count, 255);
    t->use_count = 1;
    jglSurfaceRelease(t);
}

TEST(JglSurface, FailuresAnswerMinusOne) {
    double p[3];
    const double uv[2] = {0, 0};
    jglSurface* s = jglSurfaceCreate(JGL_SURF_NONE);
    EXPECT_EQ(jglSurfaceGetPoint(s, uv, p), -1);
    jglSurfaceRelease(s);
    EXPECT_EQ(jglSurfaceGetPoint(nullptr, uv, p), -1);
    jglSurface* e = jglSurfaceCreate(JGL_SURF_EXTRUDE); // no profile curve
    EXPECT_EQ(jglSurfaceGetPoint(e, uv, p), -1);
    const double nan_uv[2] = {NAN, 0};
    jglSurface* pl = axes_surface(JGL_SURF_PLANE);
    EXPECT_EQ(jglSurfaceGetPoint(pl, nan_uv, p), -1);
    jglSurfaceRelease(pl);
    jglSurfaceRelease(e);
}

TEST(JglSurface, FindPointProjectsOntoCylinder) {
    jglSurface* s = axes_surface(JGL_SURF_CYLINDER);
    // A point at radius 5 in direction 30 degrees: the nearest surface point is at u = pi/6.
    const double target[3] = {1 + 5 * cos(M_PI / 6), 1 + 5 * sin(M_PI / 6), 1 + 2 * 0.7};
    const double guess[2] = {0.3, 0.0};
    double uv[2], p[3];
    ASSERT_EQ(jglSurfaceFindPoint(s, guess, target, uv, p, nullptr, nullptr) & 0xF, 1);
    EXPECT_NEAR(uv[0], M_PI / 6, 1e-7);
    EXPECT_NEAR(uv[1], 0.7, 1e-7);
    EXPECT_NEAR(p[0], 1 + 2 * cos(M_PI / 6), 1e-7);
    jglSurfaceRelease(s);
}

TEST(JglSurface, FindPointStaysInsideRanges) {
    jglSurface* s = axes_surface(JGL_SURF_PLANE);
    s->flags |= JGL_SURF_U_RANGE;
    s->urange[0] = 0;
    s->urange[1] = 1;
    const double target[3] = {11, 2, 1}; // u would be 5
    const double guess[2] = {0.5, 0.0};
    double uv[2], p[3];
    jglSurfaceFindPoint(s, guess, target, uv, p, nullptr, nullptr);
    EXPECT_LE(uv[0], 1.0);
    EXPECT_NEAR(uv[1], 0.5, 1e-9);
    const double nan_target[3] = {NAN, 0, 0};
    EXPECT_EQ(jglSurfaceFindPoint(s, guess, nan_target, uv, p, nullptr, nullptr), -1);
    jglSurfaceRelease(s);
}

TEST(JglSurface, NurbFormOnlyForNurbSurfaces) {
    jglSurface* s = jglSurfaceCreate(JGL_SURF_NURB);
    EXPECT_EQ(jglSurfaceNurbForm(s), s->definition);
    jglSurfaceRelease(s);
    jglSurface* p = axes_surface(JGL_SURF_PLANE);
    EXPECT_EQ(jglSurfaceNurbForm(p), nullptr);
    jglSurfaceRelease(p);
}

} // namespace
