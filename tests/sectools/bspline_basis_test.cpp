// Basis functions and knot searches against hand-computed values.
#include <sectools/bspline_basis.h>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include <kernel/status.h>
#include <qb/har.h>
#include <qb/xar.h>

namespace {

// A growable knot array that frees itself.
struct knot_array {
    double* a = nullptr;
    explicit knot_array(std::initializer_list<double> values) {
        a = static_cast<double*>(xar_alloc(0, sizeof(double), 8));
        for (double v : values)
            xar_append(&a, 1, &v);
    }
    ~knot_array() { xar_free(&a); }
    int count() const { return xar_count(&a); }
};

// Quadratic on 0,0,0,1,2,3,3,3. On [1,2) with t = u - 1 the three live functions are
// N1 = (1-t)^2/2, N2 = 1 - N1 - N3, N3 = t^2/2 (hand-derived from the recursion).
struct quad_case {
    double u;
    double n[3], d1[3], d2[3];
};

const quad_case QUAD_CASES[] = {
    {1.5, {0.125, 0.75, 0.125}, {-0.5, 0.0, 0.5}, {1.0, -2.0, 1.0}},
    {1.0, {0.5, 0.5, 0.0}, {-1.0, 1.0, 0.0}, {1.0, -2.0, 1.0}},
    {1.25, {0.28125, 0.6875, 0.03125}, {-0.75, 0.5, 0.25}, {1.0, -2.0, 1.0}},
};

TEST(BsplineBasis, DersBasisFunsMatchesHandValuesScaledAndUnscaled) {
    knot_array k{0, 0, 0, 1, 2, 3, 3, 3};
    for (const quad_case& c : QUAD_CASES) {
        double r0[3], r1[3], r2[3];
        double* rows[3] = {r0, r1, r2};
        ASSERT_EQ(DersBasisFuns(3, c.u, 2, 2, k.a, rows, 1), K_OK);
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(r0[j], c.n[j], 1e-15) << c.u;
            EXPECT_NEAR(r1[j], c.d1[j], 1e-14) << c.u;
            EXPECT_NEAR(r2[j], c.d2[j], 1e-14) << c.u;
        }
        // Unscaled rows leave out p and p(p-1).
        ASSERT_EQ(DersBasisFuns(3, c.u, 2, 2, k.a, rows, 0), K_OK);
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(r1[j], c.d1[j] / 2.0, 1e-14);
            EXPECT_NEAR(r2[j], c.d2[j] / 2.0, 1e-14);
        }
        double N[3];
        BasisFuns(3, c.u, 2, k.a, N);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(N[j], c.n[j], 1e-15);
        for (int j = 0; j < 3; ++j) {
            double v, d1, d2;
            basis_fun_recursive(k.a, k.count(), 1 + j, c.u, 2, &v, &d1, &d2);
            EXPECT_NEAR(v, c.n[j], 1e-15);
            EXPECT_NEAR(d1, c.d1[j], 1e-14);
            EXPECT_NEAR(d2, c.d2[j], 1e-14);
        }
    }
}

TEST(BsplineBasis, TextbookCubicExample) {
    // The classic example U = {0,0,0,1,2,3,4,4,5,5,5}, p = 2 at u = 5/2:
    // N(2,2) = 1/8, N(3,2) = 6/8, N(4,2) = 1/8.
    knot_array k{0, 0, 0, 1, 2, 3, 4, 4, 5, 5, 5};
    double N[3];
    BasisFuns(4, 2.5, 2, k.a, N);
    EXPECT_NEAR(N[0], 0.125, 1e-15);
    EXPECT_NEAR(N[1], 0.75, 1e-15);
    EXPECT_NEAR(N[2], 0.125, 1e-15);
    EXPECT_EQ(knot_span_in_range(2, k.a, 2.5, k.count(), 1), 4);
}

TEST(BsplineBasis, RecursiveBasisIsAPartitionOfUnityIncludingBothEnds) {
    knot_array k{0, 0, 0, 0, 0.3, 0.3, 0.7, 1, 1, 1, 1};
    const int n = k.count() - 3 - 1;
    for (double u : {0.0, 0.1, 0.3, 0.31, 0.5, 0.7, 0.99, 1.0}) {
        double sum = 0.0, dsum = 0.0, d2sum = 0.0;
        for (int i = 0; i < n; ++i) {
            double v, d1, d2;
            basis_fun_recursive(k.a, k.count(), i, u, 3, &v, &d1, &d2);
            EXPECT_GE(v, -1e-15);
            sum += v;
            dsum += d1;
            d2sum += d2;
        }
        EXPECT_NEAR(sum, 1.0, 1e-14) << u;
        EXPECT_NEAR(dsum, 0.0, 1e-12) << u;
        EXPECT_NEAR(d2sum, 0.0, 1e-10) << u;
    }
    double first, last;
    basis_fun_recursive(k.a, k.count(), 0, 0.0, 3, &first, nullptr, nullptr);
    basis_fun_recursive(k.a, k.count(), n - 1, 1.0, 3, &last, nullptr, nullptr);
    EXPECT_EQ(first, 1.0);
    EXPECT_EQ(last, 1.0);
}

TEST(BsplineBasis, DegenerateSpanAnswers25) {
    // Span 3 of 0,0,0,0,1e-13,1,1,1,1 has a knot difference below 1e-12 inside its triangle.
    knot_array k{0, 0, 0, 0, 1e-13, 1, 1, 1, 1};
    double r0[4], r1[4];
    double* rows[2] = {r0, r1};
    EXPECT_EQ(DersBasisFuns(3, 0.0, 3, 1, k.a, rows, 0), K_DEGENERATE);
    double d0[1];
    double* row0[1] = {d0};
    EXPECT_EQ(DersBasisFuns(0, 0.5, 0, 0, k.a, row0, 0), K_OK);
    EXPECT_EQ(d0[0], 1.0);
}

TEST(BsplineBasis, KnotIndexSearches) {
    knot_array k{0, 0, 0, 0, 1, 1, 1, 1};
    EXPECT_EQ(find_knot_index(0.0, k.a), 3);
    EXPECT_EQ(find_knot_index(1.0, k.a), 7);
    EXPECT_EQ(knot_span_in_range(3, k.a, 1.0, k.count(), 1), 3);
    EXPECT_EQ(knot_span_in_range_right(3, k.a, 0.0, k.count()), 3);
    EXPECT_EQ(knot_span_in_range(3, k.a, -5.0, k.count(), 1), 3);

    knot_array m{0, 0, 0, 1, 2, 2, 3, 3, 3};
    struct {
        double u;
        int side, span, index;
    } cases[] = {{0.5, 1, 2, 2},  {1.0, 1, 3, 3}, {1.0, -1, 2, 3}, {2.0, 1, 5, 5},
                 {2.0, -1, 3, 5}, {2.5, 1, 5, 5}, {3.0, 1, 5, 8},  {7.0, 1, 5, 8}};
    void* huge = har_alloc(sizeof(double), 3);
    har_append(huge, m.count(), m.a);
    for (const auto& c : cases) {
        EXPECT_EQ(knot_span_in_range(2, m.a, c.u, m.count(), c.side), c.span) << c.u;
        EXPECT_EQ(find_knot_index(c.u, m.a), c.index) << c.u;
        EXPECT_EQ(find_knot_index_huge(c.u, huge), c.index) << c.u;
    }
    har_free(&huge);
}

TEST(BsplineBasis, KnotIndexBracket) {
    knot_array k{0, 0, 0, 1, 2, 3, 3, 3};
    struct {
        double a, b;
        int first, last;
    } cases[] = {{0.5, 1.5, 0, 4}, {1.5, 2.5, 1, 5}, {0.0, 3.0, 0, 5}, {2.5, 2.75, 2, 5}};
    for (const auto& c : cases) {
        const double interval[2] = {c.a, c.b};
        int first = -7, last = -7;
        EXPECT_EQ(knot_index_bracket(k.a, 2, interval, &first, &last), K_OK);
        EXPECT_EQ(first, c.first) << c.a;
        EXPECT_EQ(last, c.last) << c.b;
        EXPECT_EQ(knot_index_bracket(k.a, 2, interval, nullptr, nullptr), K_OK);
    }
}

TEST(BsplineBasis, GrevilleAndBreakpoints) {
    knot_array k{0, 0, 0, 1, 2, 2, 2};
    double* g = nullptr;
    greville_abscissae(k.a, 2, &g);
    ASSERT_EQ(xar_count(&g), 4);
    const double expect[] = {0, 0.5, 1.5, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g[i], expect[i]);
    greville_abscissae(k.a, 0, &g); // p 0: untouched
    EXPECT_EQ(xar_count(&g), 4);
    xar_free(&g);

    knot_array b{0, 0, 0, 0.5, 0.5, 1, 1, 1};
    double* bp = nullptr;
    ASSERT_EQ(collect_breakpoints(b.a, 2, &bp), 3);
    EXPECT_EQ(bp[0], 0.0);
    EXPECT_EQ(bp[1], 0.5);
    EXPECT_EQ(bp[2], 1.0);
    xar_free(&bp);
}

TEST(BsplineBasis, SmallTolerances) {
    EXPECT_EQ(param_tolerance_of(1e-6), 1e-9);
    EXPECT_EQ(param_tolerance_of(1.0), 1e-5);
    const double a[] = {0, 1e-10, -3, 2};
    EXPECT_EQ(smallest_nonzero_abs(4, a), 2.0);
    const double b[] = {0, 1e-12};
    EXPECT_EQ(smallest_nonzero_abs(2, b), 999999999.9999999);
}

} // namespace
