// Comparison helpers shared by the tests of the base library's mathematics.
#pragma once
#include <gtest/gtest.h>

#include <cmath>

namespace qbtest {

inline ::testing::AssertionResult vec_near(const double* a, const double* b, int n, double tol) {
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(a[i] - b[i]) <= tol))
            return ::testing::AssertionFailure()
                   << "component " << i << ": " << a[i] << " vs " << b[i] << " (tol " << tol << ")";
    return ::testing::AssertionSuccess();
}

// Equal up to a common sign (eigenvectors, principal directions).
inline ::testing::AssertionResult axis_near(const double* a, const double* b, double tol) {
    double s = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] >= 0.0 ? 1.0 : -1.0;
    const double nb[3] = {s * b[0], s * b[1], s * b[2]};
    return vec_near(a, nb, 3, tol);
}

} // namespace qbtest

#define EXPECT_VEC3_NEAR(a, b, tol) EXPECT_TRUE(qbtest::vec_near((a), (b), 3, (tol)))
#define EXPECT_VEC2_NEAR(a, b, tol) EXPECT_TRUE(qbtest::vec_near((a), (b), 2, (tol)))
#define EXPECT_AXIS_NEAR(a, b, tol) EXPECT_TRUE(qbtest::axis_near((a), (b), (tol)))
