// Where an entity passes near a line: parameters against hand values for a line and an arc,
// the tolerance as the cut, the sense of the entity, the placeholder type and an array that
// already holds values.
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_ray_params.h>
#include <sectools/sec_entity.h>

#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

sec_entity* ray_test_line(const double a[3], const double b[3], int32_t flip) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_LINE, &e), K_OK);
    auto* l = reinterpret_cast<sec_line*>(e);
    for (int k = 0; k < 3; ++k) {
        l->end1[k] = a[k];
        l->end2[k] = b[k];
    }
    l->flip = flip;
    return e;
}

// A full turn of radius r about (cx, cy) in the XY plane, from angle 0.
sec_entity* ray_test_circle_arc(double cx, double cy, double r) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_ARC, &e), K_OK);
    auto* a = reinterpret_cast<sec_arc*>(e);
    a->flip = 1;
    a->center[0] = cx;
    a->center[1] = cy;
    a->radius = r;
    a->t0 = 0.0;
    a->t1 = 2.0 * kPi;
    a->end1[0] = a->end2[0] = cx + r;
    a->end1[1] = a->end2[1] = cy;
    return e;
}

// The line along z through (0.5, y, 0): n = x, m = y.
const double kAlongZn[3] = {1, 0, 0};
const double kAlongZm[3] = {0, 1, 0};

TEST(EntityNearRayParams, ALineCrossedByARayGivesTheParameterOfTheCrossing) {
    const double a[3] = {-1, 0, 0}, b[3] = {1, 0, 0};
    sec_entity* line = ray_test_line(a, b, 1);
    const double origin[3] = {0.5, 0, 5};
    double* params = nullptr;
    // x = -1 + 2 t = 0.5 at t = 0.75.
    ASSERT_EQ(entity_near_ray_params(line, kAlongZn, kAlongZm, origin, 1e-6, &params), 1);
    ASSERT_EQ(xar_count(&params), 1);
    EXPECT_NEAR(params[0], 0.75, 1e-9);
    xar_free(&params);
    release_sec_entity(line);
}

TEST(EntityNearRayParams, TheToleranceDecidesWhetherAPassCounts) {
    const double a[3] = {-1, 0, 0}, b[3] = {1, 0, 0};
    sec_entity* line = ray_test_line(a, b, 1);
    // The ray passes 0.1 from the line, at x = 0.5.
    const double origin[3] = {0.5, 0.1, 5};
    double* params = nullptr;
    EXPECT_EQ(entity_near_ray_params(line, kAlongZn, kAlongZm, origin, 0.01, &params), 0);
    EXPECT_EQ(params, nullptr);
    ASSERT_EQ(entity_near_ray_params(line, kAlongZn, kAlongZm, origin, 0.2, &params), 1);
    EXPECT_NEAR(params[0], 0.75, 1e-9);
    xar_free(&params);
    release_sec_entity(line);
}

TEST(EntityNearRayParams, AReversedLineAnswersInItsOwnSense) {
    const double a[3] = {-1, 0, 0}, b[3] = {1, 0, 0};
    sec_entity* line = ray_test_line(a, b, -1);
    const double origin[3] = {0.5, 0, 5};
    double* params = nullptr;
    ASSERT_EQ(entity_near_ray_params(line, kAlongZn, kAlongZm, origin, 1e-6, &params), 1);
    EXPECT_NEAR(params[0], 0.25, 1e-9);
    xar_free(&params);
    release_sec_entity(line);
}

TEST(EntityNearRayParams, ACircleCutByALineInItsPlaneGivesBothCrossingsInOrder) {
    // Radius 2 about (1, 1); the line x = 1 along y meets it at angles pi/2 and 3 pi/2.
    sec_entity* arc = ray_test_circle_arc(1, 1, 2);
    const double n[3] = {1, 0, 0}, m[3] = {0, 0, 1}, origin[3] = {1, -10, 0};
    double* params = nullptr;
    ASSERT_EQ(entity_near_ray_params(arc, n, m, origin, 1e-6, &params), 2);
    EXPECT_NEAR(params[0], 0.25, 1e-9);
    EXPECT_NEAR(params[1], 0.75, 1e-9);
    xar_free(&params);
    release_sec_entity(arc);
}

TEST(EntityNearRayParams, ALineThatMissesACircleGivesNothing) {
    sec_entity* arc = ray_test_circle_arc(0, 0, 1);
    const double n[3] = {1, 0, 0}, m[3] = {0, 0, 1}, origin[3] = {1.5, 0, 0};
    double* params = nullptr;
    EXPECT_EQ(entity_near_ray_params(arc, n, m, origin, 0.1, &params), 0);
    EXPECT_EQ(params, nullptr);
    release_sec_entity(arc);
}

TEST(EntityNearRayParams, FindingsAreAppendedAfterWhatTheArrayHolds) {
    const double a[3] = {-1, 0, 0}, b[3] = {1, 0, 0};
    sec_entity* line = ray_test_line(a, b, 1);
    const double origin[3] = {0, 0, 5};
    double* params = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
    const double held = 9.0;
    xar_append(&params, 1, &held);
    ASSERT_EQ(entity_near_ray_params(line, kAlongZn, kAlongZm, origin, 1e-6, &params), 1);
    ASSERT_EQ(xar_count(&params), 2);
    EXPECT_EQ(params[0], 9.0);
    EXPECT_NEAR(params[1], 0.5, 1e-9);
    xar_free(&params);
    release_sec_entity(line);
}

TEST(EntityNearRayParams, ThePlaceholderAndMissingInputGiveNothing) {
    sec_entity* dummy = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_DUMMY, &dummy), K_OK);
    const double origin[3] = {0, 0, 0};
    double* params = nullptr;
    EXPECT_EQ(entity_near_ray_params(dummy, kAlongZn, kAlongZm, origin, 1.0, &params), 0);
    EXPECT_EQ(entity_near_ray_params(nullptr, kAlongZn, kAlongZm, origin, 1.0, &params), 0);
    EXPECT_EQ(entity_near_ray_params(dummy, nullptr, kAlongZm, origin, 1.0, &params), 0);
    EXPECT_EQ(entity_near_ray_params(dummy, kAlongZn, kAlongZm, origin, 1.0, nullptr), 0);
    EXPECT_EQ(params, nullptr);
    release_sec_entity(dummy);
}

} // namespace
