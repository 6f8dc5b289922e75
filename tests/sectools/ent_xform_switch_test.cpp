// With the host's switch for arcs and circles off (bound before the first transform, as the
// transforms keep the switch for the life of the process), arcs and circles are refused whatever
// the matrix, and other entities still move.
#include <kernel/status.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_xform.h>
#include <sectools/sec_entity.h>

#include <qb/registry.h>
#include <qb/vec.h>

#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

int switch_off() {
    return 0;
}

class ArcSwitchOff : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NE(
            tal_bind("should_xform_kdm_arc_or_e_circle", reinterpret_cast<tal_func>(&switch_off)),
            0);
    }
};

TEST_F(ArcSwitchOff, ArcsAndCirclesAreRefusedEvenByATranslation) {
    double frame[4][3];
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1}, o[3] = {1, 2, 0};
    put_vectors(frame, x, y, z, o);

    sec_circle circle{};
    circle.type = SEC_ENT_CIRCLE;
    circle.radius = 1;
    const sec_circle before = circle;
    EXPECT_EQ(transform_3d_entity(frame, reinterpret_cast<sec_entity*>(&circle)),
              ENT_XF_ARC_REFUSED);
    EXPECT_EQ(std::memcmp(&before, &circle, sizeof before), 0);

    sec_arc arc{};
    arc.type = SEC_ENT_ARC;
    arc.radius = 1;
    arc.t1 = 1;
    EXPECT_EQ(transform_3d_entity(frame, reinterpret_cast<sec_entity*>(&arc)), ENT_XF_ARC_REFUSED);

    sec_point point{};
    point.type = SEC_ENT_POINT;
    EXPECT_EQ(transform_3d_entity(frame, reinterpret_cast<sec_entity*>(&point)), K_OK);
    EXPECT_EQ(point.pnt[0], 1.0);
    EXPECT_EQ(point.pnt[1], 2.0);
}

} // namespace
