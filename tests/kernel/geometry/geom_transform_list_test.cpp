// Moving a chain of surfaces: every record of the chain is offered the transform, in order;
// without a bound surface transform nothing moves and the failure is answered.
#include <geometry/geom_transform.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <store/geom_records.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<geom_record*> gtl_seen;
double gtl_origin_seen[3];

int gtl_record_move(geom_record* geom, const double transform[4][3]) {
    gtl_seen.push_back(geom);
    for (int k = 0; k < 3; ++k)
        gtl_origin_seen[k] = transform[3][k];
    return geom->geom_id == 2 ? K_FAILED : K_OK;
}

// Binds the recording transform for one test and leaves the name unbound after it.
class TransformGeomList : public ::testing::Test {
protected:
    void SetUp() override { gtl_seen.clear(); }
    void TearDown() override { tal_bind("transform_geom", tal_call_get_default()); }
    void BindRecorder() {
        ASSERT_TRUE(tal_bind("transform_geom", reinterpret_cast<tal_func>(&gtl_record_move)));
    }
};

const double kShift[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 6, 7}};

TEST_F(TransformGeomList, OffersTheTransformToEveryRecordOfTheChainInOrder) {
    BindRecorder();
    geom_record a{}, b{}, c{};
    a.geom_id = 1;
    b.geom_id = 3;
    c.geom_id = 4;
    a.next_geom_ptr = &b;
    b.next_geom_ptr = &c;
    EXPECT_EQ(transform_geom_list(&a, kShift), K_OK);
    ASSERT_EQ(gtl_seen.size(), 3u);
    EXPECT_EQ(gtl_seen[0], &a);
    EXPECT_EQ(gtl_seen[1], &b);
    EXPECT_EQ(gtl_seen[2], &c);
    EXPECT_EQ(gtl_origin_seen[0], 5.0);
    EXPECT_EQ(gtl_origin_seen[2], 7.0);
}

TEST_F(TransformGeomList, AFailingRecordIsAnsweredAndTheRestAreStillMoved) {
    BindRecorder();
    geom_record a{}, b{}, c{};
    a.geom_id = 1;
    b.geom_id = 2; // the recorder fails this one
    c.geom_id = 4;
    a.next_geom_ptr = &b;
    b.next_geom_ptr = &c;
    EXPECT_EQ(transform_geom_list(&a, kShift), K_FAILED);
    EXPECT_EQ(gtl_seen.size(), 3u);
}

TEST_F(TransformGeomList, WithoutABoundSurfaceTransformNothingMoves) {
    geom_record a{};
    EXPECT_EQ(transform_geom_list(&a, kShift), K_FAILED);
    EXPECT_TRUE(gtl_seen.empty());
}

TEST_F(TransformGeomList, AnEmptyChainIsDoneAndAMissingTransformRefused) {
    BindRecorder();
    geom_record a{};
    EXPECT_EQ(transform_geom_list(nullptr, kShift), K_OK);
    EXPECT_EQ(transform_geom_list(&a, nullptr), K_INVALID_INPUT);
    EXPECT_TRUE(gtl_seen.empty());
}

} // namespace
