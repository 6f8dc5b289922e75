// The adaptive fitting loop, on a toy fit: the broken-line interpolant of a function through
// the current parameters, checked at interval midpoints and refined by adding them.
#include <qb/approximator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <qb/xar.h>

namespace {

struct toy {
    double tol = 1e-3;
    int fills = 0, fits = 0, refines = 0;
    int fail_fit_after = -1; // fit answers 33 from this fit on
    std::vector<double> knots, values;
};

double toy_f(double x) {
    return std::sin(3.0 * x);
}

int toy_fill(void* c, double) {
    ++static_cast<toy*>(c)->fills;
    return 0;
}

int toy_fit(void* curve, void* c, const double* params, int count) {
    auto* t = static_cast<toy*>(c);
    (void)curve;
    if (t->fail_fit_after >= 0 && t->fits >= t->fail_fit_after)
        return 33;
    ++t->fits;
    t->knots.assign(params, params + count);
    t->values.clear();
    for (double p : t->knots)
        t->values.push_back(toy_f(p));
    return 0;
}

double toy_eval(const toy& t, double x) {
    const auto it = std::upper_bound(t.knots.begin(), t.knots.end(), x);
    const size_t i =
        std::min<size_t>(std::max<ptrdiff_t>(it - t.knots.begin(), 1), t.knots.size() - 1);
    const double a = t.knots[i - 1], b = t.knots[i];
    return t.values[i - 1] + (x - a) / (b - a) * (t.values[i] - t.values[i - 1]);
}

int toy_check(const void*, const void* c, double a, double b, qb_approx_hit** found) {
    const auto* t = static_cast<const toy*>(c);
    const double m = 0.5 * (a + b);
    if (std::fabs(toy_eval(*t, m) - toy_f(m)) > t->tol) {
        const qb_approx_hit hit{3, m};
        if (!*found)
            *found = static_cast<qb_approx_hit*>(xar_alloc(0, sizeof(qb_approx_hit), 4));
        xar_append(found, 1, &hit);
    }
    return 0;
}

int toy_refine(void*, void* c, void*, int n, qb_approx_refine_args* args) {
    ++static_cast<toy*>(c)->refines;
    std::vector<double> all(*args->params, *args->params + xar_count(args->params));
    for (int i = 0; i < n; ++i)
        all.push_back(args->deviations[i]);
    std::sort(all.begin(), all.end());
    xar_resize(args->params, 0);
    xar_append(args->params, static_cast<int>(all.size()), all.data());
    return 0;
}

TEST(Approximator, RefinesUntilTheCheckPasses) {
    toy t;
    double* params = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
    const double start[2] = {0.0, 1.0};
    xar_append(&params, 2, start);
    ASSERT_EQ(approximator(nullptr, &t, &params, 2, nullptr, 0, toy_fill, toy_fit, toy_check,
                           toy_refine, -1),
              0);
    EXPECT_GT(t.refines, 0);
    EXPECT_EQ(t.fits, t.refines + 1);
    // Every interval's midpoint is now within the tolerance.
    for (int i = 0; i + 1 < xar_count(&params); ++i) {
        const double m = 0.5 * (params[i] + params[i + 1]);
        EXPECT_LE(std::fabs(toy_eval(t, m) - toy_f(m)), t.tol) << m;
    }
    // Each pass fills every parameter of that pass.
    EXPECT_GE(t.fills, 2 * t.fits);
    xar_free(&params);
}

TEST(Approximator, FitStatusEndsTheLoop) {
    toy t;
    t.fail_fit_after = 2;
    double* params = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
    const double start[2] = {0.0, 1.0};
    xar_append(&params, 2, start);
    EXPECT_EQ(approximator(nullptr, &t, &params, 2, nullptr, 0, toy_fill, toy_fit, toy_check,
                           toy_refine, -1),
              33);
    EXPECT_EQ(t.fits, 2);
    EXPECT_EQ(t.refines, 2);
    xar_free(&params);
}

int never_better(void*, void* c, void*, int, qb_approx_refine_args*) {
    ++static_cast<toy*>(c)->refines;
    return 0;
}

TEST(Approximator, GivesUpWithoutProgress) {
    toy t;
    double* params = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
    const double start[2] = {0.0, 1.0};
    xar_append(&params, 2, start);
    EXPECT_EQ(approximator(nullptr, &t, &params, 2, nullptr, 0, toy_fill, toy_fit, toy_check,
                           never_better, -1),
              QB_APPROX_GAVE_UP);
    EXPECT_EQ(t.refines, QB_APPROX_MAX_PASSES);
    EXPECT_EQ(approximator(nullptr, &t, &params, 1, nullptr, 0, toy_fill, toy_fit, toy_check,
                           toy_refine, -1),
              QB_APPROX_GAVE_UP);
    EXPECT_EQ(approximator(nullptr, &t, nullptr, 2, nullptr, 0, toy_fill, toy_fit, toy_check,
                           toy_refine, -1),
              QB_APPROX_GAVE_UP);
    xar_free(&params);
}

} // namespace
