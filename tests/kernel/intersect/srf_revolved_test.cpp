// The test for surfaces swept by turning a curve about an axis, over every surface type code.
#include <geometry/srf_prim.h>
#include <intersect/srf_revolved.h>
#include <store/geom_records.h>

#include <gtest/gtest.h>

namespace {

TEST(IsRevolvedSrf, EveryTypeCode) {
    geom_record g{};
    for (int32_t type = 30; type <= 52; ++type) {
        g.geom_type = type;
        const bool revolved = type == CYLINDER || type == CONE || type == TORUS ||
                              type == SRF_REV || type == OFFSET_CONE;
        EXPECT_EQ(is_revolved_srf(&g), revolved ? 1 : 0) << type;
    }
    EXPECT_EQ(is_revolved_srf(nullptr), 0);
}

} // namespace
