#include <qb/integrate.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double pi = 3.141592653589793;

int sin_fn(double t, void*, double* v) {
    v[0] = std::sin(t);
    return 0;
}

int moments_fn(double t, void*, double* v) {
    v[0] = 1;
    v[1] = t;
    v[2] = t * t;
    v[3] = std::exp(t);
    v[4] = std::sqrt(t); // derivative unbounded at 0
    return 0;
}

TEST(ManyInt, ClosedFormIntegralsOfSeveralValues) {
    double tol = 1e-10, out[5], err[5];
    ASSERT_EQ(many_int(0.0, 1.0, 5, &tol, moments_fn, nullptr, out, err, 0), QB_SOLVE_OK);
    const double want[5] = {1.0, 0.5, 1.0 / 3.0, std::exp(1.0) - 1.0, 2.0 / 3.0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(out[i], want[i], 1e-10) << i;
        EXPECT_LE(err[i], 1e-10 * 2) << i;
    }
}

TEST(ManyInt, BoundsInEitherOrderAndEmptyRange) {
    double tol = 1e-12, out = 0;
    ASSERT_EQ(many_int(0.0, pi, 1, &tol, sin_fn, nullptr, &out, nullptr, 0), QB_SOLVE_OK);
    EXPECT_NEAR(out, 2.0, 1e-12);
    ASSERT_EQ(many_int(pi, 0.0, 1, &tol, sin_fn, nullptr, &out, nullptr, 0), QB_SOLVE_OK);
    EXPECT_NEAR(out, -2.0, 1e-12);
    ASSERT_EQ(many_int(1.0, 1.0, 1, &tol, sin_fn, nullptr, &out, nullptr, 0), QB_SOLVE_OK);
    EXPECT_EQ(out, 0.0);
}

TEST(ManyInt, PerValueTolerances) {
    // A loose tolerance on the first value must not spoil the tight one on the second.
    double tols[2] = {1e-2, 1e-12}, out[2];
    auto f = [](double t, void*, double* v) {
        v[0] = std::cos(40 * t);
        v[1] = std::cos(40 * t);
        return 0;
    };
    ASSERT_EQ(many_int(0.0, 1.0, 2, tols, f, nullptr, out, nullptr, QB_INT_PER_VALUE_TOL),
              QB_SOLVE_OK);
    EXPECT_NEAR(out[1], std::sin(40.0) / 40.0, 1e-12);
}

// Nested integration: the integrand over x integrates over y itself.
int inner_fn(double y, void* data, double* v) {
    double x = *static_cast<double*>(data);
    v[0] = x * y * y;
    return 0;
}

int outer_fn(double x, void*, double* v) {
    double tol = 1e-12;
    return many_int(0.0, 2.0, 1, &tol, inner_fn, &x, v, nullptr, 0);
}

TEST(ManyInt, AnIntegrandMayIntegrate) {
    // Int_0^1 Int_0^2 x y^2 dy dx = (1/2)(8/3) = 4/3.
    double tol = 1e-11, out = 0;
    ASSERT_EQ(many_int(0.0, 1.0, 1, &tol, outer_fn, nullptr, &out, nullptr, 0), QB_SOLVE_OK);
    EXPECT_NEAR(out, 4.0 / 3.0, 1e-11);
}

TEST(ManyInt, IntegrandStatusPassesThrough) {
    auto failing = [](double t, void*, double* v) {
        v[0] = t;
        return t > 0.7 ? 26 : 0;
    };
    double tol = 1e-10, out;
    EXPECT_EQ(many_int(0.0, 1.0, 1, &tol, failing, nullptr, &out, nullptr, 0), 26);
    int calls = 0;
    auto counting = [](double, void* d, double* v) {
        v[0] = 0;
        return ++*static_cast<int*>(d) == 3 ? -5 : 0;
    };
    EXPECT_EQ(many_int(0.0, 1.0, 1, &tol, counting, &calls, &out, nullptr, 0), -5);
    EXPECT_EQ(calls, 3);
}

TEST(ManyInt, AccuracyNotMetGives33WithTheBestEstimate) {
    // A step at 1/3 cannot be integrated to 1e-300; the estimate is still good.
    auto step = [](double t, void*, double* v) {
        v[0] = t < 1.0 / 3.0 ? 0.0 : 1.0;
        return 0;
    };
    double tol = 1e-300, out = 0, err = -1;
    EXPECT_EQ(many_int(0.0, 1.0, 1, &tol, step, nullptr, &out, &err, 0), QB_SOLVE_GAVE_UP);
    EXPECT_NEAR(out, 2.0 / 3.0, 1e-12);
    EXPECT_GT(err, 0.0);
}

TEST(ManyIntWithSegments, SegmentsAtAKinkAndBadArguments) {
    auto kink = [](double t, void*, double* v) {
        v[0] = std::fabs(t - 1.0);
        return 0;
    };
    double tol = 1e-13, out = 0;
    ASSERT_EQ(many_int_w_nsegs(0.0, 2.0, 1, &tol, kink, nullptr, &out, nullptr, 0, 2), QB_SOLVE_OK);
    EXPECT_NEAR(out, 1.0, 1e-14);
    ASSERT_EQ(many_int_w_nsegs(2.0, 0.0, 1, &tol, kink, nullptr, &out, nullptr, 3, 0), QB_SOLVE_OK);
    EXPECT_NEAR(out, -1.0, 1e-12);
    EXPECT_EQ(many_int(0.0, 1.0, 0, &tol, kink, nullptr, &out, nullptr, 0), QB_SOLVE_BAD_INPUT);
    EXPECT_EQ(many_int(0.0, 1.0, 1, nullptr, kink, nullptr, &out, nullptr, 0), QB_SOLVE_BAD_INPUT);
}

} // namespace
