// Membership of a surface in a geometry list linked through next_geom_ptr.
#include <sectools/geom_in_list.h>

#include <store/geom_records.h>

#include <gtest/gtest.h>

namespace {

TEST(GeomInList, MembersFromTheGivenHeadOn) {
    geom_record a{}, b{}, c{}, loose{};
    a.next_geom_ptr = &b;
    b.next_geom_ptr = &c;
    EXPECT_EQ(geom_in_list(&a, &a), 1);
    EXPECT_EQ(geom_in_list(&c, &a), 1);
    EXPECT_EQ(geom_in_list(&loose, &a), 0);
    // The list is walked from its head on: what lies before it is not in it.
    EXPECT_EQ(geom_in_list(&a, &b), 0);
    EXPECT_EQ(geom_in_list(nullptr, &a), 0);
    EXPECT_EQ(geom_in_list(&a, nullptr), 0);
}

} // namespace
