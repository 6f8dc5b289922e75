// The trimming of intersection curves answers no piece and empties the caller's array until it
// is built.
#include <intersect/trim_int_crv.h>

#include <qb/xar.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TrimIntCrvEdge, NoPieceAndAnEmptyArrayUntilBuilt) {
    double(*trims)[9] = static_cast<double(*)[9]>(xar_alloc(3, sizeof(double[9]), 4));
    ASSERT_EQ(xar_count(&trims), 3);
    testing::internal::CaptureStderr();
    EXPECT_EQ(trim_int_crv_edge_place(nullptr, nullptr, &trims), 0);
    EXPECT_EQ(trim_int_crv_edge_place(nullptr, nullptr, nullptr), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("not built"), std::string::npos);
    EXPECT_EQ(xar_count(&trims), 0);
    xar_free(&trims);
}

} // namespace
