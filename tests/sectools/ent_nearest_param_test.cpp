// The coarse nearest parameter of a curve, on a line (exact: the polyline is the line) and on an
// arc (within the chord of its samples).
#include <sectools/ent_nearest_param.h>

#include <kernel/status.h>
#include <sectools/ent_alloc.h>

#include <gtest/gtest.h>

#include <cmath>

#include "geometry_test/procedural.h"

namespace {

TEST(nearest_entity_param, line_gives_the_foot_parameter) {
    sec_entity* line = proc_test::line_ent({0, 0, 0}, {4, 0, 0});
    const double p[3] = {1.0, 2.0, -1.0};
    double t = -1;
    EXPECT_EQ(nearest_entity_param(line, p, 0, 0.0, 1.0, &t), K_OK);
    EXPECT_NEAR(t, 0.25, 1e-12);
    // Over a part of the range the nearest end of that part.
    EXPECT_EQ(nearest_entity_param(line, p, 0, 0.5, 0.25, &t), K_OK);
    EXPECT_NEAR(t, 0.5, 1e-12);
    release_sec_entity(line);
}

TEST(nearest_entity_param, arc_gives_the_angle_within_a_sample_step) {
    sec_entity* arc = proc_test::plane_arc_ent(0, 0, 2.0, 0.0, 3.141592653589793);
    const double p[3] = {3.0 * std::cos(1.0), 3.0 * std::sin(1.0), 0.0};
    double t = -1;
    EXPECT_EQ(nearest_entity_param(arc, p, 0, 0.0, 1.0, &t), K_OK);
    EXPECT_NEAR(t, 1.0 / 3.141592653589793, 0.05);
    const double nan_p[3] = {NAN, 0, 0};
    EXPECT_EQ(nearest_entity_param(arc, nan_p, 0, 0.0, 1.0, &t), K_INVALID_INPUT);
    EXPECT_EQ(nearest_entity_param(arc, p, 0, 0.0, 0.0, &t), K_INVALID_INPUT);
    EXPECT_EQ(nearest_entity_param(nullptr, p, 0, 0.0, 1.0, &t), K_INVALID_INPUT);
    release_sec_entity(arc);
}

} // namespace
