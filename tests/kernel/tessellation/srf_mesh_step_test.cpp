// Generic tessellation steps against the chord height of circles: a cylinder's u step is the
// angle whose chord strays by the chord height from its circle; its straight v direction steps
// half the part size.
#include <tessellation/srf_mesh_step.h>

#include <geometry/srf_prim.h>
#include <store/geom_alloc.h>
#include <store/part_accuracy.h>

#include <kernel/status.h>

#include <gtest/gtest.h>

#include <cmath>

#include "geometry_test/analytic.h"

namespace {

namespace gt = geometry_test;

TEST(SrfMeshStepGeneric, CylinderStepsFollowTheChordHeight) {
    gt::srf_handle cyl = gt::make_cylinder(gt::tilted_frame(), 10.0, 0.0, 5.0);
    double steps[2] = {0, 0};
    ASSERT_EQ(srf_mesh_step_generic(cyl.get(), 0.1, steps), K_OK);
    // Half-angle a with 10 (1 - cos a) = 0.1: the step in angle is 2a.
    EXPECT_NEAR(steps[0], 2.0 * std::acos(0.99), 1e-12);
    EXPECT_NEAR(steps[1], 0.5 * get_part_size(), 1e-9);
}

TEST(SrfMeshStepGeneric, BadInputGivesNoStep) {
    gt::srf_handle plane = gt::make_plane(gt::identity_frame());
    double steps[2] = {0, 0};
    EXPECT_EQ(srf_mesh_step_generic(plane.get(), 0.0, steps), K_INVALID_INPUT);
    EXPECT_EQ(steps[0], SRF_MESH_NO_STEP);
    EXPECT_EQ(srf_mesh_step_generic(nullptr, 0.1, steps), K_INVALID_INPUT);
    EXPECT_EQ(srf_mesh_step_generic(plane.get(), 0.1, nullptr), K_INVALID_INPUT);
}

} // namespace
