// The shared value helpers against values worked out by hand.
#include <zk/kkValueHelpers.h>

#include <qb/kfactories.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ValueHelpers, VectorArithmeticOnAThreeFourTwelveVector) {
    // 3² + 4² + 12² = 169 = 13².
    xrchandle<KVector3D> v = KCreateVector3D(3, 4, 12);
    EXPECT_EQ(kkVectorLength(v), 13.0);
    xrchandle<KVector3D> unit = kkVectorNormalized(v);
    EXPECT_DOUBLE_EQ(unit->x, 3.0 / 13);
    EXPECT_DOUBLE_EQ(unit->y, 4.0 / 13);
    EXPECT_DOUBLE_EQ(unit->z, 12.0 / 13);
    EXPECT_DOUBLE_EQ(kkVectorLength(unit), 1.0);
    EXPECT_EQ(v->x, 3.0); // the argument is left alone
    xrchandle<KVector3D> half = kkVectorDivided(v, 2);
    EXPECT_EQ(half->x, 1.5);
    EXPECT_EQ(half->y, 2.0);
    EXPECT_EQ(half->z, 6.0);
    // (3, 4, 12) . (1, -2, 0.5) = 3 - 8 + 6 = 1.
    EXPECT_EQ(kkVectorDot(v, KCreateVector3D(1, -2, 0.5)), 1.0);
    xrchandle<KVector3D> target = KCreateVector3D(0, 0, 0);
    kkVectorAssign(target, v);
    EXPECT_EQ(target->z, 12.0);
    EXPECT_NE(target.GetPtr(), v.GetPtr());
    // A zero vector has no direction to normalise to.
    xrchandle<KVector3D> zero = kkVectorNormalized(KCreateVector3D(0, 0, 0));
    EXPECT_EQ(kkVectorLength(zero), 0.0);
}

TEST(ValueHelpers, PointsAndVectorsConvertAndAdd) {
    xrchandle<KPoint3D> p = kkPointFromXYZ(1, 2, 3);
    EXPECT_EQ(p->x, 1.0);
    EXPECT_EQ(p->z, 3.0);
    xrchandle<KVector3D> from_point = kkVectorFromPoint(p);
    EXPECT_EQ(from_point->y, 2.0);
    xrchandle<KVector3D> from_vector = kkVectorFromPoint(KCreateVector3D(-1, 0, 5));
    EXPECT_EQ(from_vector->x, -1.0);
    EXPECT_EQ(from_vector->z, 5.0);
    xrchandle<KPoint3D> moved = kkPointPlusVector(p, KCreateVector3D(0.5, -2, 10));
    EXPECT_EQ(moved->x, 1.5);
    EXPECT_EQ(moved->y, 0.0);
    EXPECT_EQ(moved->z, 13.0);
}

TEST(ValueHelpers, BoxesStartEmptyCopyAndUnite) {
    xrchandle<KBox3D> empty = kkBoxEmpty();
    for (double bound :
         {empty->min_x, empty->min_y, empty->min_z, empty->max_x, empty->max_y, empty->max_z})
        EXPECT_EQ(bound, 0.0);
    const double a_corners[2][3] = {{-1, 0, 2}, {1, 3, 4}};
    const double b_corners[2][3] = {{0, -5, 3}, {2, 1, 9}};
    xrchandle<KBox3D> a = kkBox3D::Create(a_corners);
    xrchandle<KBox3D> copy = kkBoxCopy(a);
    EXPECT_NE(copy.GetPtr(), a.GetPtr());
    EXPECT_EQ(copy->min_x, -1.0);
    EXPECT_EQ(copy->max_z, 4.0);
    kkBoxUnite(copy, kkBox3D::Create(b_corners));
    const double united[6] = {-1, -5, 2, 2, 3, 9};
    const double got[6] = {copy->min_x, copy->min_y, copy->min_z,
                           copy->max_x, copy->max_y, copy->max_z};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(got[i], united[i]) << i;
    // A box united with itself stays as it was.
    kkBoxUnite(a, a);
    EXPECT_EQ(a->min_x, -1.0);
    EXPECT_EQ(a->max_y, 3.0);
    EXPECT_EQ(a->max_z, 4.0);
}

TEST(ValueHelpers, TextTests) {
    EXPECT_FALSE(kkTextIsNotNull(xstring()));
    EXPECT_FALSE(kkTextIsNotNull(xstring(nullptr)));
    EXPECT_TRUE(kkTextIsNotNull(xstring("")));
    EXPECT_TRUE(kkTextEquals(xstring("box"), xstring("box")));
    EXPECT_TRUE(kkTextDiffers(xstring("box"), xstring("BOX")));
    EXPECT_TRUE(kkTextEquals(xstring(), xstring()));
    EXPECT_TRUE(kkTextDiffers(xstring(), xstring("")));
}

TEST(ValueHelpers, IntegerComparisonForOrderedContainers) {
    const int32_t one = 1, two = 2, also_two = 2;
    EXPECT_EQ(kkCompareIntRefs(&two, &one), 1);
    EXPECT_EQ(kkCompareIntRefs(&one, &two), -1);
    EXPECT_EQ(kkCompareIntRefs(&two, &also_two), 0);
    EXPECT_EQ(kkCompareIntRefs(nullptr, &one), -1);
    EXPECT_EQ(kkCompareIntRefs(nullptr, nullptr), -1);
    EXPECT_EQ(kkCompareIntRefs(&one, nullptr), -1);
}

TEST(ValueHelpers, EditionTextsShareOneBuffer) {
    const char* first = kkGetEditionString(3);
    EXPECT_STREQ(first, "3.0");
    EXPECT_STREQ(kkGetEditionString(1), "1.0");
    EXPECT_STREQ(kkGetEditionString(4), "4.0");
    EXPECT_STREQ(kkGetEditionString(0), "5.0");
    EXPECT_STREQ(kkGetEditionString(7), "5.0");
    EXPECT_STREQ(kkGetEditionString(-2), "5.0");
    // Each call overwrites the text of the one before.
    EXPECT_EQ(kkGetEditionString(2), first);
    EXPECT_STREQ(first, "2.0");
}

} // namespace
