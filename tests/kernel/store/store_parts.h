// Part records for the store's tests: only the fields the accuracy context reads are set.
#pragma once
#include <store/part.h>

#include <gtest/gtest.h>

#include <cmath>

namespace store_test {

// A part with stored relative accuracy `rel`, its outline from the origin to `upper` and its
// largest size `max_size`; fixed absolute accuracy `model_eps` when `fixed`.
inline sld_part make_part(double rel, const double (&upper)[3], double max_size = 0.0,
                          int fixed = 0, double model_eps = 0.0, int32_t type = MODEL_TYPE_PART) {
    sld_part part{};
    part.type = type;
    part.rel_part_eps = rel;
    part.model_eps = model_eps;
    part.fixed_model_eps = fixed;
    for (int j = 0; j < 3; ++j)
        part.outline[1][j] = upper[j];
    part.max_part_size = max_size;
    return part;
}

// Equal within a relative tolerance (absolute for an expected 0).
inline ::testing::AssertionResult rel_near(double actual, double expected, double tol = 1e-12) {
    const double scale = expected != 0.0 ? std::fabs(expected) : 1.0;
    if (std::fabs(actual - expected) <= tol * scale)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actual << " vs expected " << expected << " (relative tol " << tol << ")";
}

} // namespace store_test

#define EXPECT_REL_NEAR(actual, expected) EXPECT_TRUE(store_test::rel_near((actual), (expected)))
