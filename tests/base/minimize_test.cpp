#include <qb/minimize.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const double pi = 3.141592653589793;

struct rosen {
    int calls = 0;
    int first_mode = -1;
    int stop_code = 0; // answered from the 20th call on when set
};

int rosen_fn(const double* x, void* data, int mode, int, double* value, double* vec) {
    auto* r = static_cast<rosen*>(data);
    if (r->calls++ == 0)
        r->first_mode = mode;
    double a = 1 - x[0], b = x[1] - x[0] * x[0];
    *value = a * a + 100 * b * b;
    if (mode == 2 && vec) {
        vec[0] = 0.2;
        vec[1] = 0.2;
    }
    if (r->stop_code && r->calls >= 20)
        return r->stop_code;
    return 0;
}

TEST(Powell, RosenbrockValleyFromTheClassicStart) {
    rosen r;
    const double start[2] = {-1.2, 1.0};
    double x[2], f = -1;
    int its = 0;
    ASSERT_EQ(powell(2, start, &r, rosen_fn, nullptr, 1e-12, &its, x, &f), QB_SOLVE_OK);
    EXPECT_NEAR(x[0], 1.0, 1e-4);
    EXPECT_NEAR(x[1], 1.0, 2e-4);
    EXPECT_LT(f, 1e-8);
    EXPECT_EQ(r.first_mode, 2) << "the first call asks for the steps";
    EXPECT_GT(its, 0);
}

TEST(Powell, StopAnswersEndTheSearch) {
    const double start[2] = {-1.2, 1.0};
    double x[2], f = -1;
    rosen stop;
    stop.stop_code = 1; // the objective's own convergence: success at the best point seen
    ASSERT_EQ(powell(2, start, &stop, rosen_fn, nullptr, 1e-12, nullptr, x, &f), QB_SOLVE_OK);
    EXPECT_EQ(stop.calls, 20);
    EXPECT_LE(f, 24.2) << "never worse than the start value";
    rosen fail;
    fail.stop_code = 153;
    EXPECT_EQ(powell(2, start, &fail, rosen_fn, nullptr, 1e-12, nullptr, x, &f), 153);
}

int quadratic_3d(const double* x, void*, int mode, int, double* value, double* vec) {
    // Minimum 0 at (1, -2, 3), axes scaled differently and coupled.
    double a = x[0] - 1, b = x[1] + 2, c = x[2] - 3;
    *value = a * a + 10 * b * b + 0.1 * c * c + a * b;
    if (mode == 2 && vec) {
        vec[0] = 2 * a + b;
        vec[1] = 20 * b + a;
        vec[2] = 0.2 * c;
    }
    return 0;
}

TEST(Powell, ThreeUnknownsWithCallerSteps) {
    const double start[3] = {0, 0, 0}, steps[3] = {0.5, 0.5, 0.5};
    double x[3], f;
    ASSERT_EQ(powell(3, start, nullptr, quadratic_3d, steps, 1e-12, nullptr, x, &f), QB_SOLVE_OK);
    EXPECT_NEAR(x[0], 1.0, 1e-4);
    EXPECT_NEAR(x[1], -2.0, 1e-4);
    EXPECT_NEAR(x[2], 3.0, 1e-4);
}

TEST(FrprmnMod, ConjugateGradientsOnAQuadraticWithAndWithoutWorkSpace) {
    const double start[3] = {0, 0, 0};
    double x[3], f = -1;
    int its = 0;
    ASSERT_EQ(frprmn_mod(3, start, nullptr, quadratic_3d, nullptr, 1e-14, &its, x, &f),
              QB_SOLVE_OK);
    EXPECT_NEAR(x[0], 1.0, 1e-5);
    EXPECT_NEAR(x[1], -2.0, 1e-5);
    EXPECT_NEAR(x[2], 3.0, 1e-5);
    EXPECT_LT(f, 1e-10);
    double work[15];
    ASSERT_EQ(frprmn_mod(3, start, nullptr, quadratic_3d, work, 1e-14, nullptr, x, &f),
              QB_SOLVE_OK);
    EXPECT_NEAR(x[2], 3.0, 1e-5);
}

int no_direction(const double* x, void*, int mode, int, double* value, double* vec) {
    *value = x[0] * x[0];
    if (mode == 2) {
        vec[0] = 0;
        return 1; // nothing to move: converged
    }
    return 0;
}

int failing_gradient(const double* x, void*, int mode, int, double* value, double*) {
    *value = x[0] * x[0];
    return mode == 2 ? 10 : 0;
}

TEST(FrprmnMod, CallbackAnswers) {
    const double start[1] = {2.0};
    double x[1], f;
    EXPECT_EQ(frprmn_mod(1, start, nullptr, no_direction, nullptr, 1e-10, nullptr, x, &f),
              QB_SOLVE_OK);
    EXPECT_EQ(x[0], 2.0);
    EXPECT_EQ(frprmn_mod(1, start, nullptr, failing_gradient, nullptr, 1e-10, nullptr, x, &f), 10);
}

TEST(Dlinmin, MinimumAlongALine) {
    // Along (1, 1, 1) from the origin the minimum of quadratic_3d is where its derivative
    // along the line vanishes: s (2 + 20 + 0.2 + 2) = 2 + 40 * ... computed by hand below.
    double p[3] = {0, 0, 0}, dir[3] = {1, 1, 1}, f = 0;
    ASSERT_EQ(dlinmin(3, p, dir, nullptr, quadratic_3d, 1e-8, &f), QB_SOLVE_OK);
    // g(s) = (s-1)^2 + 10 (s+2)^2 + 0.1 (s-3)^2 + (s-1)(s+2);
    // g'(s) = 2(s-1) + 20(s+2) + 0.2(s-3) + 2s + 1 = 24.2 s + 38.4 = 0.
    const double s = -38.4 / 24.2;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(p[i], s, 1e-6);
        EXPECT_NEAR(dir[i], s, 1e-6) << "the direction becomes the displacement";
    }
    auto unbounded = [](const double* x, void*, int, int, double* v, double*) {
        *v = -x[0];
        return 0;
    };
    double q[1] = {0}, d1[1] = {1};
    EXPECT_EQ(dlinmin(1, q, d1, nullptr, unbounded, 1e-8, &f), QB_SOLVE_NO_BRACKET);
}

TEST(Brent, KnownMinima) {
    auto parabola = [](double x, void*, double* v) {
        *v = (x - 2) * (x - 2) + 1;
        return 0;
    };
    double xmin, fmin;
    ASSERT_EQ(brent(0, 1, 5, parabola, nullptr, 1e-10, &xmin, &fmin), QB_SOLVE_OK);
    EXPECT_NEAR(xmin, 2.0, 1e-8);
    EXPECT_NEAR(fmin, 1.0, 1e-15);
    auto cosine = [](double x, void*, double* v) {
        *v = std::cos(x);
        return 0;
    };
    ASSERT_EQ(brent(2, 3, 4, cosine, nullptr, 1e-10, &xmin, &fmin), QB_SOLVE_OK);
    EXPECT_NEAR(xmin, pi, 1e-8);
    auto failing = [](double, void*, double*) { return 26; };
    EXPECT_EQ(brent(2, 3, 4, failing, nullptr, 1e-10, &xmin, &fmin), 26);
}

struct limit_data {
    int mode_calls[2] = {0, 0};
    int answer = -1; // fixed test answer; -1: converge below 1e-13
};

int sinc_fn(double h, void* data, int mode, int, double* v) {
    auto* d = static_cast<limit_data*>(data);
    ++d->mode_calls[mode];
    if (mode == 1) {
        v[0] = std::sin(h) / h;
        v[1] = (std::exp(h) - 1.0) / h;
        return 0;
    }
    if (d->answer >= 0)
        return d->answer;
    return std::fabs(v[0]) < 1e-13 && std::fabs(v[1]) < 1e-13 ? 0 : 33;
}

TEST(Limit, DifferenceQuotientsTendToTheirLimits) {
    for (double h0 : {0.5, -0.5}) {
        limit_data d;
        double r[2];
        ASSERT_EQ(limit(2, sinc_fn, &d, h0, r), QB_SOLVE_OK);
        EXPECT_NEAR(r[0], 1.0, 1e-12);
        EXPECT_NEAR(r[1], 1.0, 1e-12);
        EXPECT_GT(d.mode_calls[0], 0);
    }
}

TEST(Limit, NotConvergedAndStopCodes) {
    limit_data never;
    never.answer = 33;
    double r[2];
    EXPECT_EQ(limit(2, sinc_fn, &never, 0.5, r), QB_SOLVE_GAVE_UP);
    EXPECT_NEAR(r[0], 1.0, 1e-6) << "the last estimate is kept";
    limit_data reject;
    reject.answer = 26;
    EXPECT_EQ(limit(2, sinc_fn, &reject, 0.5, r), 26);
    EXPECT_EQ(limit(2, sinc_fn, &reject, 0.0, r), QB_SOLVE_BAD_INPUT);
}

} // namespace
