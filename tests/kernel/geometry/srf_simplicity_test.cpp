// The simplicity rank by which edges and vertices pick their evaluating surface.
#include <geometry/srf_simplicity.h>

#include <geometry/srf_prim.h>
#include <store/geom_records.h>

#include <gtest/gtest.h>

TEST(SrfSimplicityRank, PlaneFirstThenCylinderConeTorusThenTheRest) {
    const struct {
        int32_t type;
        int rank;
    } rows[] = {{PLANE, 5},      {CYLINDER, 4}, {CONE, 3},       {OFFSET_CONE, 3},
                {TORUS, 2},      {SPLSRF, 1},   {B_SPLSRF, 1},   {FRGNSRF, 1},
                {FILLET_SRF, 1}, {SRF_REV, 1},  {CYL_SPLSRF, 1}, {COONS, 1}};
    for (const auto& r : rows) {
        geom_record g{};
        g.geom_type = r.type;
        EXPECT_EQ(srf_simplicity_rank(&g), r.rank) << r.type;
    }
    EXPECT_EQ(srf_simplicity_rank(nullptr), 0);
}
