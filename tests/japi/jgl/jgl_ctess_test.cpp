// Curve tessellation points and chord tests: hand-computed chord heights of a circle and the
// turn test of the chord pairs.
#include "japi_capture.h"
#include "jgl/jgl_ctess.h"
#include "jpg/jpg_block.h"

#include <gtest/gtest.h>
#include <math.h>

namespace {

class CTess : public ::testing::Test {
protected:
    void SetUp() override {
        japi_test::reset_output();
        jglSetMaxEdgeAngle(0);
        jglSetMaxChordHeight(0);
    }
    void TearDown() override {
        jglSetMaxEdgeAngle(0);
        jglSetMaxChordHeight(0);
    }
};

jglCurve* circle(double r) {
    jglCurve* c = jglCurveCreate(JGL_CURVE_CIRCLE);
    jglConicDef* d = (jglConicDef*)c->definition;
    d->axisX[0] = r;
    d->axisY[1] = r;
    d->axisZ[2] = 1;
    return c;
}

TEST_F(CTess, ChordTestCases) {
    const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, m[3] = {1, 0, 0};
    EXPECT_EQ(jglCTessChordTest(a, b, m), 0); // collinear, evenly spaced
    const double corner[3] = {1, 1, 0}, end[3] = {2, 0, 0};
    // Chords (1, 1) and (1, -1) meet at a right angle: cosine 0 is below cos(1.309) ~ 0.259.
    EXPECT_EQ(jglCTessChordTest(a, end, corner), 1);
    EXPECT_EQ(jglCTessChordTest(a, b, a), -3); // middle equal to the start
    EXPECT_EQ(jglCTessChordTest(a, a, a), -1); // and the end too
    EXPECT_EQ(jglCTessChordTest(a, b, b), -2); // middle equal to the end
    // One half a millionth of the other: negligible.
    const double tiny[3] = {1e-6, 0, 0};
    EXPECT_EQ(jglCTessChordTest(a, b, tiny), -3);
    const double near_end[3] = {2 - 1e-6, 0, 0};
    EXPECT_EQ(jglCTessChordTest(a, b, near_end), -2);
    // A turn of 60 degrees passes the default (75 degrees) but fails a 45-degree limit.
    const double c60[3] = {1, 0, 0}, e60[3] = {1.5, sqrt(3.0) / 2, 0};
    EXPECT_EQ(jglCTessChordTest(a, e60, c60), 0);
    jglSetMaxEdgeAngle(M_PI / 4);
    EXPECT_EQ(jglCTessChordTest(a, e60, c60), 1);
}

TEST_F(CTess, PointCreationEvaluatesAndLinks) {
    jglCurve* c = circle(3.0);
    jglCTessContext ctx{c, 0, nullptr};
    jglCTessPoint* p0 = jglCTessPointCreate(&ctx, nullptr, 0.0);
    ASSERT_NE(p0, nullptr);
    EXPECT_EQ(p0->next, nullptr);
    EXPECT_EQ(p0->mark, 0);
    jglCTessPoint* p2 = jglCTessPointCreate(&ctx, p0, M_PI);
    jglCTessPoint* p1 = jglCTessPointCreate(&ctx, p0, M_PI / 2);
    ASSERT_TRUE(p1 && p2);
    EXPECT_EQ(p0->next, p1);
    EXPECT_EQ(p1->next, p2);
    EXPECT_EQ(p2->next, nullptr);
    EXPECT_NEAR(p1->curve_point[0], 0.0, 1e-15);
    EXPECT_NEAR(p1->curve_point[1], 3.0, 1e-15);
    EXPECT_NEAR(p2->curve_point[0], -3.0, 1e-15);
    for (jglCTessPoint* p : {p0, p1, p2})
        jpgBlockFree(p, JGL_CTESS_POINT_CLASS);
    jglCurveFree(c);
}

TEST_F(CTess, ParameterSpaceCurveEvaluatesTheSurface) {
    // A line in the (u, v) plane of a cylinder of radius 2: (t, 1) maps to (2 cos t, 2 sin t, 1).
    jglCurve* line = jglCurveCreate(JGL_CURVE_LINE);
    jglLineDef* ld = (jglLineDef*)line->definition;
    ld->point[1] = 1.0;
    ld->direction[0] = 1.0;
    jglSurface* cyl = jglSurfaceCreate(JGL_SURF_CYLINDER);
    jglAxesDef* ad = (jglAxesDef*)cyl->definition;
    ad->axisX[0] = 2;
    ad->axisY[1] = 2;
    ad->axisZ[2] = 1;
    jglCTessContext ctx{line, 1, cyl};
    jglCTessPoint* p = jglCTessPointCreate(&ctx, nullptr, M_PI / 2);
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->curve_point[0], M_PI / 2, 1e-15);
    EXPECT_NEAR(p->curve_point[1], 1.0, 1e-15);
    EXPECT_NEAR(p->surface_point[0], 0.0, 1e-15);
    EXPECT_NEAR(p->surface_point[1], 2.0, 1e-15);
    EXPECT_NEAR(p->surface_point[2], 1.0, 1e-15);
    jpgBlockFree(p, JGL_CTESS_POINT_CLASS);
    jglSurfaceRelease(cyl);
    jglCurveFree(line);
}

TEST_F(CTess, FailedEvaluationReports9014) {
    jpgOutputStateGet()->error_level = 2; // severity 2 prints from level 2 on
    jglCurve* bad = jglCurveCreate(JGL_CURVE_LINE);
    free(bad->definition);
    bad->definition = nullptr;
    jglCTessContext ctx{bad, 0, nullptr};
    japi_test::FdCapture err(2);
    EXPECT_EQ(jglCTessPointCreate(&ctx, nullptr, 0.25), nullptr);
    EXPECT_NE(err.text().find("jglCTessPointCreate failed on param 0.25"), std::string::npos);
    // The surface failing counts the same.
    jglCurve* line = jglCurveCreate(JGL_CURVE_LINE);
    jglSurface* none = jglSurfaceCreate(JGL_SURF_NONE);
    jglCTessContext ctx2{line, 1, none};
    EXPECT_EQ(jglCTessPointCreate(&ctx2, nullptr, 0.5), nullptr);
    jglSurfaceRelease(none);
    jglCurveFree(line);
    jglCurveFree(bad);
}

TEST_F(CTess, ChordHeightOfACircleSampledAtAKnownAngle) {
    // Span from angle 0 to theta on a circle of radius r; the middle point at theta / 2 lies
    // r (1 - cos(theta / 2)) off the chord.
    const double r = 5.0, theta = 0.8;
    const double height = r * (1 - cos(theta / 2));
    jglCurve* c = circle(r);
    jglCTessContext ctx{c, 0, nullptr};
    jglCTessPoint* a = jglCTessPointCreate(&ctx, nullptr, 0.0);
    jglCTessPoint* b = jglCTessPointCreate(&ctx, a, theta);
    jglCTessPoint* m = jglCTessPointCreate(&ctx, a, theta / 2);
    ASSERT_TRUE(a && b && m);
    double dir[3] = {b->curve_point[0] - a->curve_point[0], b->curve_point[1] - a->curve_point[1],
                     0};
    double len = sqrt(dir[0] * dir[0] + dir[1] * dir[1]);
    dir[0] /= len;
    dir[1] /= len;
    EXPECT_EQ(jglCTessHeightTest(a, m, dir, &ctx), 0); // unset: never fails
    jglSetMaxChordHeight(height * 1.001);
    EXPECT_EQ(jglCTessHeightTest(a, m, dir, &ctx), 0);
    jglSetMaxChordHeight(height * 0.999);
    EXPECT_EQ(jglCTessHeightTest(a, m, dir, &ctx), 1);
    for (jglCTessPoint* p : {a, b, m})
        jpgBlockFree(p, JGL_CTESS_POINT_CLASS);
    jglCurveFree(c);
}

TEST_F(CTess, SurfaceTangentOfANurbPatch) {
    // Bilinear patch S(u, v) = (u, v, u v / 2) over [0, 2] x [0, 1]: Su = (1, 0, v / 2),
    // Sv = (0, 1, u / 2).
    jglSurface* s = jglSurfaceCreate(JGL_SURF_NURB);
    jnrbSurface* n = (jnrbSurface*)s->definition;
    const double ku[4] = {0, 0, 2, 2}, kv[4] = {0, 0, 1, 1};
    const double net[16] = {0, 0, 0, 1, 0, 1, 0, 1, 2, 0, 0, 1, 2, 1, 1, 1};
    n->u = {2, 4, (double*)malloc(sizeof ku)};
    n->v = {2, 4, (double*)malloc(sizeof kv)};
    memcpy(n->u.knots, ku, sizeof ku);
    memcpy(n->v.knots, kv, sizeof kv);
    n->rows = n->columns = 2;
    n->points = (double*)malloc(sizeof net);
    memcpy(n->points, net, sizeof net);
    double t[3];
    const double u = 1.0, v = 0.5;
    ASSERT_EQ(jglCTessSurfaceTangent(u, v, 1.0, 1.0, t, s), 0);
    // Su + Sv = (1, 1, 0.25 + 0.5) normalised.
    double len = sqrt(1 + 1 + 0.75 * 0.75);
    EXPECT_NEAR(t[0], 1 / len, 1e-12);
    EXPECT_NEAR(t[1], 1 / len, 1e-12);
    EXPECT_NEAR(t[2], 0.75 / len, 1e-12);
    // Only a (negative): Su normalised, the sign not applied.
    ASSERT_EQ(jglCTessSurfaceTangent(u, v, -3.0, 0.0, t, s), 0);
    len = sqrt(1 + 0.25 * 0.25);
    EXPECT_NEAR(t[0], 1 / len, 1e-12);
    EXPECT_NEAR(t[2], 0.25 / len, 1e-12);
    ASSERT_EQ(jglCTessSurfaceTangent(u, v, 0.0, 2.0, t, s), 0);
    len = sqrt(1 + 0.5 * 0.5);
    EXPECT_NEAR(t[1], 1 / len, 1e-12);
    EXPECT_NEAR(t[2], 0.5 / len, 1e-12);
    // No direction at all.
    EXPECT_EQ(jglCTessSurfaceTangent(u, v, 0.0, 0.0, t, s), -1);
    // A plane has no NURB form here.
    jglSurface* plane = jglSurfaceCreate(JGL_SURF_PLANE);
    EXPECT_EQ(jglCTessSurfaceTangent(u, v, 1.0, 0.0, t, plane), -1);
    jglSurfaceRelease(plane);
    jglSurfaceRelease(s);
}

} // namespace
