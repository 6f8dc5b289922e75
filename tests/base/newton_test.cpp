#include <qb/newton.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const double sqrt2 = 1.4142135623730951;

// Circle x^2 + y^2 = 4 meets the line x = y at (sqrt 2, sqrt 2).
struct circle_line {
    std::vector<int> modes, iterations;
    int stop_at = -1; // check answer stop_code at this iteration
    int stop_code = 0;
    int fail_eval_at = -1; // evaluation answer 30 at this iteration
    bool never_converge = false;
    double first_step_scale = 1.0;
    std::vector<double> xs; // x at each evaluation
};

int circle_line_fn(const double* x, void* data, int mode, int it, double* step, double* f,
                   double* jac) {
    auto* c = static_cast<circle_line*>(data);
    c->modes.push_back(mode);
    c->iterations.push_back(it);
    if (mode == 1) {
        c->xs.push_back(x[0]);
        if (it == c->fail_eval_at)
            return 30;
        f[0] = x[0] * x[0] + x[1] * x[1] - 4.0;
        f[1] = x[0] - x[1];
        jac[0] = 2 * x[0];
        jac[1] = 2 * x[1];
        jac[2] = 1;
        jac[3] = -1;
        return 0;
    }
    if (it == c->stop_at)
        return c->stop_code;
    if (it == 0) {
        step[0] *= c->first_step_scale;
        step[1] *= c->first_step_scale;
        return 0;
    }
    if (c->never_converge)
        return 0;
    return std::fabs(step[0]) + std::fabs(step[1]) < 1e-15 ? 1 : 0;
}

TEST(NewtonMn, ConvergesToAKnownSolutionWithTheDocumentedProtocol) {
    circle_line c;
    const double x0[2] = {3.0, 1.0};
    double x[2];
    int its = 0;
    ASSERT_EQ(newton_mn(2, 2, x0, &c, circle_line_fn, &its, x), QB_SOLVE_OK);
    EXPECT_NEAR(x[0], sqrt2, 1e-15);
    EXPECT_NEAR(x[1], sqrt2, 1e-15);
    EXPECT_EQ(x0[0], 3.0) << "the start is not written";
    ASSERT_GE(c.modes.size(), 4u);
    // Evaluate then judge, both with iteration 0 first.
    EXPECT_EQ(c.modes[0], 1);
    EXPECT_EQ(c.iterations[0], 0);
    EXPECT_EQ(c.modes[1], 0);
    EXPECT_EQ(c.iterations[1], 0);
    EXPECT_EQ(c.modes[2], 1);
    EXPECT_EQ(c.iterations[2], 1);
    EXPECT_EQ(its, c.iterations.back() + 1);
}

TEST(NewtonMn, TheSolverAppliesTheStepAsTheCallbackScaledIt) {
    circle_line c;
    c.first_step_scale = 0.0; // the first step is cancelled: x stays at the start
    const double x0[2] = {3.0, 1.0};
    double x[2];
    ASSERT_EQ(newton_mn(2, 2, x0, &c, circle_line_fn, nullptr, x), QB_SOLVE_OK);
    ASSERT_GE(c.xs.size(), 2u);
    EXPECT_EQ(c.xs[1], 3.0);
    circle_line h;
    h.first_step_scale = 0.5; // x - step/2: the half Newton step from (3, 1)
    h.never_converge = true;
    int its = 1;
    EXPECT_EQ(newton_mn(2, 2, x0, &h, circle_line_fn, &its, x), QB_SOLVE_LIMIT);
    // Full step from (3, 1): J = [[6, 2], [1, -1]], F = (6, 2) gives d = (1.25, -0.75).
    EXPECT_NEAR(x[0], 3.0 - 0.625, 1e-15);
    EXPECT_NEAR(x[1], 1.0 + 0.375, 1e-15);
}

TEST(NewtonMn, StopsAtTheLimitWithCode10KeepingTheLastIterate) {
    circle_line c;
    c.never_converge = true;
    const double x0[2] = {3.0, 1.0};
    double x[2];
    int its = 3; // the caller's limit
    ASSERT_EQ(newton_mn(2, 2, x0, &c, circle_line_fn, &its, x), QB_SOLVE_LIMIT);
    EXPECT_EQ(its, 3);
    // The third iterate of Newton on this system: x = y throughout after the first step,
    // where 2 x^2 = 4 is solved by x <- (x + 2 / x) / 2 from x1 = 1.75.
    double t = 1.75;
    t = 0.5 * (t + 2.0 / t);
    t = 0.5 * (t + 2.0 / t);
    EXPECT_NEAR(x[0], t, 1e-14);
    EXPECT_NEAR(x[1], t, 1e-14);
}

TEST(NewtonMn, CallbackStopCodesPassThroughUnchanged) {
    for (int code : {33, -1, 2, 134, 10}) {
        circle_line c;
        c.stop_at = 1;
        c.stop_code = code;
        const double x0[2] = {3.0, 1.0};
        double x[2];
        EXPECT_EQ(newton_mn(2, 2, x0, &c, circle_line_fn, nullptr, x), code);
    }
    circle_line e;
    e.fail_eval_at = 2;
    const double x0[2] = {3.0, 1.0};
    double x[2];
    EXPECT_EQ(newton_mn(2, 2, x0, &e, circle_line_fn, nullptr, x), 30);
}

// Over- and under-determined: three consistent equations in two unknowns, and one equation
// x + 2y = 5 in two unknowns (the minimum-norm step from 0 lands on (1, 2)).
int rect_fn(const double* x, void* data, int mode, int, double* step, double* f, double* jac) {
    int m = *static_cast<int*>(data);
    if (mode == 0)
        return std::fabs(step[0]) + std::fabs(step[1]) < 1e-15 ? 1 : 0;
    if (m == 3) {
        f[0] = x[0] - 1;
        f[1] = x[1] - 2;
        f[2] = x[0] * x[1] - 2;
        const double j[6] = {1, 0, 0, 1, x[1], x[0]};
        std::copy(j, j + 6, jac);
    } else {
        f[0] = x[0] + 2 * x[1] - 5;
        jac[0] = 1;
        jac[1] = 2;
    }
    return 0;
}

TEST(NewtonMn, NonSquareSystems) {
    int m = 3;
    const double x0[2] = {0.0, 0.0};
    double x[2];
    ASSERT_EQ(newton_mn(3, 2, x0, &m, rect_fn, nullptr, x), QB_SOLVE_OK);
    EXPECT_NEAR(x[0], 1.0, 1e-14);
    EXPECT_NEAR(x[1], 2.0, 1e-14);
    m = 1;
    ASSERT_EQ(newton_mn(1, 2, x0, &m, rect_fn, nullptr, x), QB_SOLVE_OK);
    EXPECT_NEAR(x[0], 1.0, 1e-14);
    EXPECT_NEAR(x[1], 2.0, 1e-14);
}

int flat_fn(const double* x, void*, int mode, int, double*, double* f, double* jac) {
    if (mode == 1) {
        f[0] = x[0] * x[0] + 1.0; // no root, and a zero derivative at 0
        jac[0] = 2 * x[0];
    }
    return 0;
}

TEST(NewtonMn, VanishingJacobianAndBadArgumentsAreRefused) {
    const double x0[1] = {0.0};
    double x[1];
    EXPECT_EQ(newton_mn(1, 1, x0, nullptr, flat_fn, nullptr, x), QB_SOLVE_GAVE_UP);
    EXPECT_EQ(newton_mn(0, 1, x0, nullptr, flat_fn, nullptr, x), QB_SOLVE_BAD_INPUT);
    EXPECT_EQ(newton_mn(1, 40, x0, nullptr, flat_fn, nullptr, x), QB_SOLVE_BAD_INPUT);
    EXPECT_EQ(newton_mn(1, 1, x0, nullptr, nullptr, nullptr, x), QB_SOLVE_BAD_INPUT);
}

// A callback whose evaluation runs a solve of its own: y solves y^2 = x (inner Newton), and
// the outer system asks for y(x) = 3.
int inner_sqrt(const double* y, void* data, int mode, int, double* step, double* f, double* jac) {
    double target = *static_cast<double*>(data);
    if (mode == 0)
        return std::fabs(step[0]) < 1e-15 * (1 + std::fabs(y[0])) ? 1 : 0;
    f[0] = y[0] * y[0] - target;
    jac[0] = 2 * y[0];
    return 0;
}

int outer_fn(const double* x, void*, int mode, int, double* step, double* f, double* jac) {
    if (mode == 0)
        return std::fabs(step[0]) < 1e-13 ? 1 : 0;
    double target = x[0], y0 = 1.0, y = 0;
    int st = newton_mn(1, 1, &y0, &target, inner_sqrt, nullptr, &y);
    if (st)
        return st;
    f[0] = y - 3.0;
    jac[0] = 0.5 / y;
    return 0;
}

TEST(NewtonMn, ReentrantFromItsOwnCallback) {
    const double x0[1] = {4.0};
    double x[1];
    ASSERT_EQ(newton_mn(1, 1, x0, nullptr, outer_fn, nullptr, x), QB_SOLVE_OK);
    EXPECT_NEAR(x[0], 9.0, 1e-12);
}

// Newton_n protocol: mode 0 evaluates, non-zero checks with the step in f.
struct nn_data {
    int checks = 0;
    int eval_answer = 0;
    bool lazy = false; // evaluate geometry in mode 0, residual only in mode 2
    std::vector<int> modes;
};

int nn_fn(const double* x, double* f, double* jac, int mode, void* data) {
    auto* d = static_cast<nn_data*>(data);
    d->modes.push_back(mode);
    if (mode == 1) {
        ++d->checks;
        return std::fabs(f[0]) + std::fabs(f[1]) < 1e-15 ? 1 : 0;
    }
    if (mode == 0 && d->eval_answer)
        return d->eval_answer;
    if (mode == 0 && d->lazy)
        return 0;
    f[0] = x[0] * x[0] + x[1] * x[1] - 4.0;
    f[1] = x[0] - x[1];
    jac[0] = 2 * x[0];
    jac[1] = 2 * x[1];
    jac[2] = 1;
    jac[3] = -1;
    return 0;
}

TEST(NewtonN, ConvergesAndKeepsItsModeConvention) {
    nn_data d;
    double x[2] = {3.0, 1.0};
    ASSERT_EQ(Newton_n(2, nn_fn, &d, 10, x), QB_SOLVE_OK);
    EXPECT_NEAR(x[0], sqrt2, 1e-15);
    EXPECT_NEAR(x[1], sqrt2, 1e-15);
    ASSERT_GE(d.modes.size(), 2u);
    EXPECT_EQ(d.modes[0], 0);
    EXPECT_EQ(d.modes[1], 1);
    for (int m : d.modes)
        EXPECT_NE(m, 2) << "a callback that fills in mode 0 is never asked for mode 2";
}

TEST(NewtonN, ACallbackThatOnlyEvaluatesInMode0IsAskedForTheResidualInMode2) {
    nn_data d;
    d.lazy = true;
    double x[2] = {3.0, 1.0};
    ASSERT_EQ(Newton_n(2, nn_fn, &d, 10, x), QB_SOLVE_OK);
    EXPECT_NEAR(x[0], sqrt2, 1e-15);
    ASSERT_GE(d.modes.size(), 3u);
    EXPECT_EQ(d.modes[0], 0);
    EXPECT_EQ(d.modes[1], 2);
    EXPECT_EQ(d.modes[2], 1);
}

TEST(NewtonN, LimitAndEvaluationAnswers) {
    nn_data d;
    double x[2] = {3.0, 1.0};
    EXPECT_EQ(Newton_n(2, nn_fn, &d, 2, x), QB_SOLVE_LIMIT);
    EXPECT_EQ(d.checks, 2);
    // An evaluation answer of 1 (an unusable parameter, for instance) stops the solve as 1.
    nn_data one;
    one.eval_answer = 1;
    double y[2] = {3.0, 1.0};
    EXPECT_EQ(Newton_n(2, nn_fn, &one, 10, y), 1);
    EXPECT_EQ(y[0], 3.0);
    nn_data neg;
    neg.eval_answer = -1;
    EXPECT_EQ(Newton_n(2, nn_fn, &neg, 10, y), -1);
}

int plain_fn(const double* x, double* f, double* jac, int phase) {
    if (phase != 0)
        return std::fabs(f[0]) < 1e-15 ? 1 : 0;
    f[0] = std::exp(x[0]) - 2.0;
    jac[0] = std::exp(x[0]);
    return 0;
}

TEST(NewtonN, PlainCallbackWithoutData) {
    double x[1] = {0.0};
    ASSERT_EQ(newton_n(1, plain_fn, 25, x), QB_SOLVE_OK);
    EXPECT_NEAR(x[0], std::log(2.0), 1e-15);
}

// newton: cos x = x; the evaluation answers 1 when the residual is already 0.
struct fixed_point {
    int evals = 0;
};

int cos_x_fn(const double* x, void* data, int mode, int it, double* f, double* df) {
    auto* d = static_cast<fixed_point*>(data);
    if (mode == 1) {
        ++d->evals;
        f[0] = std::cos(x[0]) - x[0];
        df[0] = -std::sin(x[0]) - 1.0;
        return f[0] == 0.0 ? 1 : 0;
    }
    if (std::fabs(f[0]) < 1e-15)
        return 1;
    return it >= 14 ? 33 : 0;
}

TEST(Newton, OneUnknownAndTheAlreadySolvedAnswer) {
    fixed_point d;
    const double start[1] = {1.0};
    double x[1];
    int its = -1;
    ASSERT_EQ(newton(1, start, &d, cos_x_fn, &its, x), QB_SOLVE_OK);
    const double dottie = 0.7390851332151607;
    EXPECT_NEAR(x[0], dottie, 1e-15);
    EXPECT_GT(its, 0);
    // From a start where the evaluation answers 1 the solve ends converged at once.
    fixed_point e;
    const double at_root[1] = {0.0};
    double y[1];
    auto exact = [](const double* x, void*, int mode, int, double* f, double* df) {
        if (mode == 1) {
            f[0] = x[0];
            df[0] = 1;
            return f[0] == 0.0 ? 1 : 0;
        }
        return 33;
    };
    EXPECT_EQ(newton(1, at_root, &e, exact, nullptr, y), QB_SOLVE_OK);
    EXPECT_EQ(y[0], 0.0);
}

// Quadratic model: F0 = y (linear), F1 = (x - 1)^2 - y touches at (1, 0), where J is singular.
struct tangent_data {
    bool use_quad = true;
    int argument_seen = -99;
    bool prev_null_at_0 = false;
    bool prev_set_later = false;
    int check_answer_at_1 = 0; // 0: use the convergence test
};

int tangent_fn(const double* x, void* data, int it, double* vec, double* jac, qb_newt_info* info,
               double* quad, int phase, const double* prev, int argument) {
    auto* d = static_cast<tangent_data*>(data);
    d->argument_seen = argument;
    if (it == 0)
        d->prev_null_at_0 = (prev == nullptr);
    else if (prev)
        d->prev_set_later = true;
    if (phase) {
        vec[0] = x[1];
        vec[1] = (x[0] - 1) * (x[0] - 1) - x[1];
        const double j[4] = {0, 1, 2 * (x[0] - 1), -1};
        std::copy(j, j + 4, jac);
        if (d->use_quad) {
            info->flag = 1;
            info->row = 1;
            info->unknown = 0;
            quad[0] = 2;
        }
        return 0;
    }
    if (it == 1 && d->check_answer_at_1)
        return d->check_answer_at_1;
    return std::fabs(vec[0]) + std::fabs(vec[1]) < 1e-15 ? 1 : 0;
}

TEST(NewtTypeQuad, TheQuadraticRowReachesATangentialSolutionInOneStep) {
    tangent_data d;
    const double start[2] = {1.5, 0.2};
    double x[2];
    int its = 0;
    ASSERT_EQ(newt_type_quad(2, start, &d, tangent_fn, &its, x), QB_SOLVE_OK);
    EXPECT_NEAR(x[0], 1.0, 1e-15);
    EXPECT_NEAR(x[1], 0.0, 1e-15);
    EXPECT_LE(its, 2);
    EXPECT_TRUE(d.prev_null_at_0);
    EXPECT_EQ(d.argument_seen, 0);
    // Plain linear steps only halve the distance to a tangential root each time.
    tangent_data lin;
    lin.use_quad = false;
    int lin_its = 0;
    int st = newt_type_quad(2, start, &lin, tangent_fn, &lin_its, x);
    EXPECT_TRUE(st == QB_SOLVE_OK || st == QB_SOLVE_LIMIT) << st;
    EXPECT_GT(lin_its, 10);
    EXPECT_NEAR(x[0], 1.0, 1e-6);
}

// x^2 = 4 with a quadratic row whose second derivative is undefined: the quadratic model has
// no step to give, and the solver must take the plain Newton step instead of standing still.
int undefined_quad_fn(const double* x, void*, int, double* vec, double* jac, qb_newt_info* info,
                      double* quad, int phase, const double*, int) {
    if (phase != 0) {
        vec[0] = x[0] * x[0] - 4.0;
        jac[0] = 2.0 * x[0];
        info->flag = 1;
        info->row = 0;
        info->unknown = 0;
        quad[0] = std::nan("");
        return 0;
    }
    return std::fabs(vec[0]) < 1e-15 ? 1 : 0;
}

TEST(NewtTypeQuad, UndefinedQuadraticTermFallsBackToNewton) {
    const double start[1] = {3.0};
    double x[1];
    int its = 0;
    ASSERT_EQ(newt_type_quad(1, start, nullptr, undefined_quad_fn, &its, x), QB_SOLVE_OK);
    EXPECT_NEAR(x[0], 2.0, 1e-14);
    EXPECT_LT(its, 10);
}

TEST(NewtTypeQuad, NewFormPassesItsModeAndCodes) {
    tangent_data d;
    d.check_answer_at_1 = 134;
    d.use_quad = false;
    const double start[2] = {1.5, 0.2};
    double x[2];
    int its = 0;
    EXPECT_EQ(newt_type_quad_new(2, start, &d, tangent_fn, &its, x, 1, 2), 134);
    EXPECT_EQ(d.argument_seen, 2);
    EXPECT_TRUE(d.prev_set_later);
}

// atan has one root at 0; plain Newton from 3 diverges, the bracket keeps it.
int atan_fn(double x, void* data, int, double* f, double* df, double* xtol) {
    ++*static_cast<int*>(data);
    *f = std::atan(x);
    *df = 1.0 / (1.0 + x * x);
    *xtol = 1e-14;
    return std::fabs(x) > 1e6 ? 30 : 0;
}

TEST(BracketedNewton, ConvergesWherePlainNewtonDiverges) {
    for (int level : {0, 3}) {
        int calls = 0;
        double x = 99;
        ASSERT_EQ(bracketed_newton(atan_fn, &calls, 3.0, &x, level), QB_SOLVE_OK) << level;
        EXPECT_NEAR(x, 0.0, 1e-13);
        EXPECT_LT(calls, QB_NEWTON_DEFAULT_LIMIT);
    }
}

TEST(BracketedNewton, NoRootAndStopCodes) {
    auto flat = [](double x, void*, int, double* f, double* df, double*) {
        *f = x * x + 1.0;
        *df = 2 * x;
        return 0;
    };
    double x = 0;
    EXPECT_EQ(bracketed_newton(flat, nullptr, 0.0, &x, 0), QB_SOLVE_GAVE_UP);
    auto stop = [](double, void*, int it, double* f, double* df, double*) {
        *f = 1;
        *df = 1;
        return it == 2 ? 30 : 0;
    };
    EXPECT_EQ(bracketed_newton(stop, nullptr, 0.0, &x, 0), 30);
}

} // namespace
