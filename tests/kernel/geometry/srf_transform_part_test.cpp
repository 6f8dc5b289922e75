// A plane made unbounded over the current part. Making a part current recomputes the kernel's
// accuracy from it, and nothing restores the earlier values, so this test has its own process.
#include <geometry/srf_transform.h>
#include <store/part.h>
#include <store/part_accuracy.h>

#include <gtest/gtest.h>

#include <cstring>

#include "geometry_test/analytic.h"
#include "geometry_test/vec_checks.h"

namespace {

namespace gt = geometry_test;

TEST(SrfTransformPart, PlaneMadeUnboundedOverThePart) {
    sld_part part{};
    part.type = MODEL_TYPE_PART;
    const double box[2][3] = {{-1, -2, -3}, {4, 5, 6}};
    std::memcpy(part.outline, box, sizeof box);
    set_cur_part(&part);
    gt::srf_handle g = gt::make_plane(gt::identity_frame(), 0, 0, 1, 1);
    EXPECT_EQ(make_plane_infinite(g.get(), 1, 100.0), 0);
    set_cur_part(nullptr);
    EXPECT_EQ(g->envlp[0][0], -1.0);
    EXPECT_EQ(g->envlp[0][1], -2.0);
    EXPECT_EQ(g->envlp[1][0], 4.0);
    EXPECT_EQ(g->envlp[1][1], 5.0);
    const double lo[3] = {-1, -2, 0}, hi[3] = {4, 5, 0};
    EXPECT_VEC_NEAR(g->outline[0], lo, 0.0);
    EXPECT_VEC_NEAR(g->outline[1], hi, 0.0);
}

} // namespace
