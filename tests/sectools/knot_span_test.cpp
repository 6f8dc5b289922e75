// Knot spans and multiplicities against spans read off hand-written knot vectors.
#include <sectools/knot_span.h>

#include <gtest/gtest.h>

#include <qb/har.h>

namespace {

// A clamped quadratic knot vector with interior knots 1 and 2: spans 2, 3 and 4 carry the curve.
constexpr double knots[] = {0, 0, 0, 1, 2, 3, 3, 3};
constexpr int32_t n = 8;
constexpr int32_t degree = 2;

struct span_case {
    double x;
    int32_t side;
    int expected; // span index minus the degree
};

const span_case span_cases[] = {
    {0.5, 1, 0},              // inside the first span
    {1.0, 1, 1},              // on an interior knot: the span that starts there
    {1.0, -1, 0},             // from below: the span that ends there
    {2.5, -1, 2},             // inside the last span, either side
    {3.0, 1, n - 1 - degree}, // at the last knot the left-closed search runs to n - 1
    {3.0, -1, 2},             // from below the last knot: the last span
    {1.0 - 1e-10, 1, 1},      // within 1e-9 of the range below a knot counts as on it
    {0.0, 1, 0},              // at the first knot
};

TEST(KnotSpan, HandComputedSpans) {
    for (const span_case& c : span_cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " side " << c.side);
        EXPECT_EQ(find_knot_span(c.x, knots, n, degree, c.side), c.expected);
    }
}

TEST(KnotSpan, SegmentedArrayGivesTheSameSpans) {
    // Two knots per block, so that searches cross block boundaries.
    void* har = har_alloc(sizeof(double), 2);
    ASSERT_NE(har, nullptr);
    har_append(har, n, knots);
    for (const span_case& c : span_cases) {
        knot_span_huge_args args = {c.x, har, n, degree, c.side};
        EXPECT_EQ(find_knot_span_huge(&args), c.expected) << "x " << c.x;
    }
    knot_mult_huge_args m = {1.0, har, 3, 3.0};
    EXPECT_EQ(knot_multiplicity_huge(&m), 1);
    m = {0.0, har, 2, 3.0};
    EXPECT_EQ(knot_multiplicity_huge(&m), 3);
    har_free(&har);
}

TEST(KnotSpan, SingleKnotAnswersMinusOffset) {
    const double one[] = {4.0};
    EXPECT_EQ(find_knot_span(4.0, one, 1, 3, 1), -3);
    EXPECT_EQ(find_knot_span(7.0, one, 1, 0, -1), 0);
}

TEST(KnotIntervalSpan, BoundingIndicesOfIntervals) {
    // Only indices 2 .. 5 (degree .. m - degree - 1) are looked at.
    struct interval_case {
        double q0, q1;
        int32_t first, second;
    } cases[] = {
        {0.0, 1.5, 0, 4},  // first knot above 0 is k[3] (first 3 - 2 - 1), above 1.5 is k[4]
        {1.5, 3.0, 1, 5},  // k[4] above 1.5; none above 3: the last index looked at
        {-1.0, 0.5, 0, 3}, // k[2] already above -1: the degree itself, first 0
        {3.0, 3.0, 3, 5},  // none above 3: m - degree, then first m - degree - degree - 1
    };
    for (const interval_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.q0 << ", " << c.q1 << "]");
        int32_t first = -7, second = -7;
        EXPECT_EQ(knot_interval_span(knots, n, degree, c.q0, c.q1, &first, &second), 0);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        EXPECT_EQ(knot_interval_span(knots, n, degree, c.q0, c.q1, nullptr, nullptr), 0);
    }
}

TEST(KnotMultiplicity, CountsDownwardFromStart) {
    const double k[] = {0, 0, 0, 1, 1, 2};
    struct {
        double x;
        int32_t start;
        int expected;
    } cases[] = {
        {1.0, 4, 2},         // two equal knots at 3 and 4
        {0.0, 2, 3},         // stops at index 0
        {1.0, 5, 0},         // the start knot differs: nothing counted
        {1.0 + 1e-10, 4, 2}, // within scale * 1e-9
        {1.0 + 1e-8, 4, 0},  // beyond it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(knot_multiplicity(c.x, k, c.start, 2.0), c.expected) << "x " << c.x;
    }
}

} // namespace
