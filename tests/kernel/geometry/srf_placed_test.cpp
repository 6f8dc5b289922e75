// uv boxes of placed surfaces widened to cover a 3D box, against the box's corners read in the
// surface's placement by hand.
#include <geometry/srf_placed.h>
#include <kernel/status.h>
#include <store/geom_records.h>

#include <gtest/gtest.h>

#include "geometry_test/analytic.h"
#include "qb_test/stderr_capture.h"

using namespace geometry_test;

namespace {

// A placement turned a quarter about Z and moved to (0, 0, 1): local x = world y, local y =
// -world x, local z = world z - 1.
frame quarter_turn() { return {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 1}}; }

void expect_envlp(const geom_record* g, double umin, double vmin, double umax, double vmax) {
    EXPECT_DOUBLE_EQ(g->envlp[0][0], umin);
    EXPECT_DOUBLE_EQ(g->envlp[0][1], vmin);
    EXPECT_DOUBLE_EQ(g->envlp[1][0], umax);
    EXPECT_DOUBLE_EQ(g->envlp[1][1], vmax);
}

TEST(ProjectOutlineOnSrf, PlaneTakesTheLocalCornersOfTheBox) {
    srf_handle g = make_plane(quarter_turn(), 0, 0, 1, 1);
    const double box[6] = {-2, 0.5, 0, 3, 4, 9};
    EXPECT_EQ(project_outline_on_srf(box, g.get()), K_OK);
    // local x = y in [0.5, 4], local y = -x in [-3, 2]
    expect_envlp(g.get(), 0, -3, 4, 2);
}

TEST(ProjectOutlineOnSrf, CylinderTakesTheLocalHeightOfTheBox) {
    srf_handle g = make_cylinder(quarter_turn(), 2.0, 0, 1);
    const double box[6] = {-1, -1, -3, 1, 1, 5};
    EXPECT_EQ(project_outline_on_srf(box, g.get()), K_OK);
    expect_envlp(g.get(), 0, -4, 6.283185307179586, 4);
}

TEST(ProjectOutlineOnSrf, ConeTakesOnlyTheHeightsOnItsSideOfTheApex) {
    // A cone at negative heights and a box straddling the apex: heights from the box's lower
    // end up to the apex.
    srf_handle below = make_cone(identity_frame(), 0.5, -2, -1);
    const double box[6] = {-1, -1, -3, 1, 1, 2};
    EXPECT_EQ(project_outline_on_srf(box, below.get()), K_OK);
    expect_envlp(below.get(), 0, -3, 6.283185307179586, 0);
    srf_handle above = make_cone(identity_frame(), 0.5, 1, 2);
    EXPECT_EQ(project_outline_on_srf(box, above.get()), K_OK);
    expect_envlp(above.get(), 0, 0, 6.283185307179586, 2);
    // A box wholly on the other side adds nothing.
    const double low[6] = {-1, -1, -5, 1, 1, -4};
    srf_handle other = make_cone(identity_frame(), 0.5, 1, 2);
    EXPECT_EQ(project_outline_on_srf(low, other.get()), K_OK);
    expect_envlp(other.get(), 0, 1, 6.283185307179586, 2);
}

TEST(ProjectOutlineOnSrf, OtherTypesAndBadInput) {
    srf_handle torus = make_torus(identity_frame(), 3, 1, 0, 1);
    const double box[6] = {-9, -9, -9, 9, 9, 9};
    EXPECT_EQ(project_outline_on_srf(box, torus.get()), K_OK);
    expect_envlp(torus.get(), 0, 0, 6.283185307179586, 1);
    qb_test::stderr_of([&] {
        EXPECT_EQ(project_outline_on_srf(nullptr, torus.get()), K_INVALID_INPUT);
        EXPECT_EQ(project_outline_on_srf(box, nullptr), K_INVALID_INPUT);
    });
}

} // namespace
