// Small vector helpers of the geometry tests, written out here so that expected values do not
// depend on the library's own vector code, and a comparison of 3-vectors with a tolerance.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

namespace geometry_test {

inline double dot3(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline void cross3(const double* a, const double* b, double* o) {
    o[0] = a[1] * b[2] - a[2] * b[1];
    o[1] = a[2] * b[0] - a[0] * b[2];
    o[2] = a[0] * b[1] - a[1] * b[0];
}
inline double len3(const double* a) {
    return std::sqrt(dot3(a, a));
}

} // namespace geometry_test

#define EXPECT_VEC_NEAR(a, b, tol)                                                                 \
    do {                                                                                           \
        const double* a_ = (a);                                                                    \
        const double* b_ = (b);                                                                    \
        for (int i_ = 0; i_ < 3; ++i_)                                                             \
            EXPECT_NEAR(a_[i_], b_[i_], (tol)) << "component " << i_;                              \
    } while (0)
