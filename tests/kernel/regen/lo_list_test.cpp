// The part's list of logical objects: its last object (a cycle detected and reported) and the
// linking of a new object after a tail.
#include <regen/lo_list.h>

#include <kernel/status.h>
#include <qb_test/stderr_capture.h>
#include <store/geom_records.h>
#include <store/part.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LoList, LinkingAfterTheTailBuildsTheListInOrder) {
    sld_part part{};
    logical_object a{}, b{}, c{};
    logical_object* tail = nullptr;
    ASSERT_EQ(link_lo(&part, &tail, &a), K_OK);
    EXPECT_EQ(part.first_lo_ptr, &a);
    EXPECT_EQ(tail, &a);
    ASSERT_EQ(link_lo(&part, &tail, &b), K_OK);
    ASSERT_EQ(link_lo(&part, &tail, &c), K_OK);
    EXPECT_EQ(a.next_lo_ptr, &b);
    EXPECT_EQ(b.next_lo_ptr, &c);
    EXPECT_EQ(tail, &c);
    logical_object* last = nullptr;
    ASSERT_EQ(get_last_part_logobj(&part, &last), K_OK);
    EXPECT_EQ(last, &c);

    // Linked in the middle: the object's own link is the caller's to restore.
    logical_object d{};
    d.next_lo_ptr = &c;
    logical_object* middle = &a;
    ASSERT_EQ(link_lo(&part, &middle, &d), K_OK);
    EXPECT_EQ(a.next_lo_ptr, &d);
    EXPECT_EQ(d.next_lo_ptr, &c);
    EXPECT_EQ(middle, &d);
}

TEST(LoList, ATailThatIsTheObjectIsReportedAndNothingLinked) {
    sld_part part{};
    logical_object a{};
    logical_object* tail = &a;
    std::string report = qb_test::stderr_of([&] { EXPECT_EQ(link_lo(&part, &tail, &a), K_OK); });
    EXPECT_NE(report.find("logical object is in the already in the list"), std::string::npos);
    EXPECT_EQ(a.next_lo_ptr, nullptr);
    EXPECT_EQ(part.first_lo_ptr, nullptr);
    EXPECT_EQ(link_lo(nullptr, &tail, &a), K_INVALID_INPUT);
    EXPECT_EQ(link_lo(&part, nullptr, &a), K_INVALID_INPUT);
    EXPECT_EQ(link_lo(&part, &tail, nullptr), K_INVALID_INPUT);
}

TEST(LoList, TheLastObjectOfEmptyAndCyclicLists) {
    sld_part part{};
    logical_object* last = reinterpret_cast<logical_object*>(1);
    ASSERT_EQ(get_last_part_logobj(&part, &last), K_OK);
    EXPECT_EQ(last, nullptr);
    ASSERT_EQ(get_last_part_logobj(nullptr, &last), K_OK);
    EXPECT_EQ(last, nullptr);
    EXPECT_EQ(get_last_part_logobj(&part, nullptr), K_INVALID_INPUT);
    // a -> b -> c -> b: the walk ends and says so.
    logical_object a{}, b{}, c{};
    a.next_lo_ptr = &b;
    b.next_lo_ptr = &c;
    c.next_lo_ptr = &b;
    part.first_lo_ptr = &a;
    std::string report =
        qb_test::stderr_of([&] { EXPECT_EQ(get_last_part_logobj(&part, &last), K_OK); });
    EXPECT_NE(report.find("Corrupt linked list encountered!!"), std::string::npos);
    EXPECT_TRUE(last == &b || last == &c);
    // One object that links to itself.
    a.next_lo_ptr = &a;
    report = qb_test::stderr_of([&] { EXPECT_EQ(get_last_part_logobj(&part, &last), K_OK); });
    EXPECT_NE(report.find("Corrupt linked list encountered!!"), std::string::npos);
    EXPECT_EQ(last, &a);
}

} // namespace
