// The expression language: values and exact derivatives against closed forms, statements and
// results, polynomial results, IEEE answers of divisions by zero, and malformed text.
#include <qb/expr.h>
#include <qb_test/alloc_counter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// One prepared expression, closed at the end of the test.
struct prepared {
    qb_expr* handle = nullptr;
    const qb_expr_poly* slots[3] = {nullptr, nullptr, nullptr};
    int status = -1;

    prepared(std::vector<const char16_t*> texts,
             std::vector<const char16_t*> results = {u"x", u"y", u"z"},
             const char16_t* parameter = u"t") {
        status = prepare_expression(texts.data(), static_cast<int32_t>(texts.size()), parameter,
                                    results.data(), static_cast<int32_t>(results.size()), 1,
                                    &handle, slots);
    }
    ~prepared() { close_expression(handle); }
    prepared(const prepared&) = delete;
    prepared& operator=(const prepared&) = delete;
};

struct closed_form {
    const char16_t* text;
    double u;
    double expected[4]; // value and first three derivatives
};

TEST(ExprValues, FunctionsAndOperatorsMatchTheirDerivativesInClosedForm) {
    const double a = kPi / 4; // tan(45 t) at t = 1: tan a with a = 45 degrees in radians
    const double w = 2 * kPi; // sin(360 t): one turn per unit of t
    const double ln10 = std::log(10.0);
    const closed_form cases[] = {
        {u"3*t^2 - 2*t + 1", 2.0, {9, 10, 6, 0}},
        {u"sin(360*t)",
         0.125,
         {std::sin(w / 8), w * std::cos(w / 8), -w * w * std::sin(w / 8),
          -w * w * w * std::cos(w / 8)}},
        {u"cos(360*t)", 0.0, {1, 0, -w * w, 0}},
        {u"tan(45*t)", 1.0, {1, 2 * a, 4 * a * a, 16 * a * a * a}},
        {u"sqrt(t)", 4.0, {2, 0.25, -1.0 / 32, 3.0 / 256}},
        {u"ln(t)", 2.0, {std::log(2.0), 0.5, -0.25, 0.25}},
        {u"log(t)", 10.0, {1, 1 / (10 * ln10), -1 / (100 * ln10), 2 / (1000 * ln10)}},
        {u"exp(2*t)",
         0.5,
         {std::exp(1.0), 2 * std::exp(1.0), 4 * std::exp(1.0), 8 * std::exp(1.0)}},
        {u"1/t", 2.0, {0.5, -0.25, 0.25, -0.375}},
        {u"t^t", 1.0, {1, 1, 2, 3}},
        {u"atan(t)", 1.0, {45, 0.5 / kDeg, -0.5 / kDeg, 0.5 / kDeg}},
        {u"asin(t)", 0.0, {0, 1 / kDeg, 0, 1 / kDeg}},
        {u"acos(t)", 0.0, {90, -1 / kDeg, 0, -1 / kDeg}},
        {u"abs(t - 3)", 1.0, {2, -1, 0, 0}},
        {u"cosh(t)", 0.0, {1, 0, 1, 0}},
        {u"sinh(t)", 0.0, {0, 1, 0, 1}},
        {u"tanh(t)", 0.0, {0, 1, 0, -2}},
        {u"2^3^2", 0.3, {512, 0, 0, 0}},
        {u"-2^2", 0.3, {-4, 0, 0, 0}},
        {u"2^-1 + 10/4/5", 0.3, {1, 0, 0, 0}},
        {u"(1 + 2) * 3 - -1", 0.3, {10, 0, 0, 0}},
        {u"1.5e1 + .5 + 2E-1", 0.3, {15.7, 0, 0, 0}},
        {u"2 * PI * T", 1.0, {2 * kPi, 2 * kPi, 0, 0}},
    };
    for (const auto& c : cases) {
        prepared p({c.text}, {u"x"});
        ASSERT_EQ(p.status, EXPR_OK) << "case " << (&c - cases);
        double v[4];
        ASSERT_EQ(eval_expression_low(p.handle, u"x", c.u, 3, v), EXPR_OK);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(v[k], c.expected[k], 1e-11 * (1 + std::fabs(c.expected[k])))
                << "case " << (&c - cases) << ", derivative " << k;
    }
}

// A composite expression: each derivative against the central difference of the one below.
TEST(ExprValues, DerivativesAgreeWithCentralDifferences) {
    prepared p({u"r = sqrt(1 + t^2) * sin(100*t) + exp(-t) / (2 + cos(30*t)); x = r^1.5 + t*r"},
               {u"x"});
    ASSERT_EQ(p.status, EXPR_OK);
    const double h = 1e-5;
    for (double u : {0.1, 0.37, 0.8}) {
        double lo[4], hi[4], mid[4];
        ASSERT_EQ(eval_expression_low(p.handle, u"x", u - h, 3, lo), EXPR_OK);
        ASSERT_EQ(eval_expression_low(p.handle, u"x", u + h, 3, hi), EXPR_OK);
        ASSERT_EQ(eval_expression_low(p.handle, u"x", u, 3, mid), EXPR_OK);
        for (int k = 1; k < 4; ++k)
            EXPECT_NEAR(mid[k], (hi[k - 1] - lo[k - 1]) / (2 * h), 1e-5 * (1 + std::fabs(mid[k])))
                << "u " << u << ", derivative " << k;
    }
}

TEST(ExprStatements, ResultsByNameByPositionAndThroughEarlierNames) {
    prepared named({u"a = 2*t; x = a^2", u"y = x + 1\nz = sin(90)"});
    ASSERT_EQ(named.status, EXPR_OK);
    prepared bare({u"4*t^2", u"4*t*t + 1", u"1"});
    ASSERT_EQ(bare.status, EXPR_OK);
    for (prepared* p : {&named, &bare}) {
        double x[4], y[4], z[4];
        // Alternating parameters: no value of an earlier parameter may be reused.
        for (double u : {0.25, -1.5, 0.25}) {
            ASSERT_EQ(eval_expression_low(p->handle, u"X", u, 2, x), EXPR_OK);
            ASSERT_EQ(eval_expression_low(p->handle, u"y", u, 2, y), EXPR_OK);
            ASSERT_EQ(eval_expression_low(p->handle, u"z", u, 1, z), EXPR_OK);
            EXPECT_NEAR(x[0], 4 * u * u, 1e-14);
            EXPECT_NEAR(x[1], 8 * u, 1e-14);
            EXPECT_NEAR(x[2], 8, 1e-14);
            EXPECT_NEAR(y[0], 4 * u * u + 1, 1e-14);
            EXPECT_NEAR(z[0], 1, 1e-15);
            EXPECT_EQ(z[1], 0);
        }
    }
}

TEST(ExprStatements, ALaterAssignmentReplacesTheValue) {
    prepared p({u"x = t; x = x * 3"}, {u"x"});
    ASSERT_EQ(p.status, EXPR_OK);
    double v[2];
    ASSERT_EQ(eval_expression_low(p.handle, u"x", 2.0, 1, v), EXPR_OK);
    EXPECT_EQ(v[0], 6);
    EXPECT_EQ(v[1], 3);
}

TEST(ExprPolynomials, PolynomialResultsGetASlotOthersDoNot) {
    prepared p({u"x = (t + 1)^3 / 2 - t*t", u"y = sin(t)", u"z = t^17"});
    ASSERT_EQ(p.status, EXPR_OK);
    ASSERT_NE(p.slots[0], nullptr);
    EXPECT_EQ(p.slots[1], nullptr);
    EXPECT_EQ(p.slots[2], nullptr); // past the highest polynomial degree
    // (t+1)^3/2 - t^2 = (t^3 + t^2 + 3t + 1) / 2
    for (double u : {-2.0, 0.0, 1.5}) {
        double v[4];
        ASSERT_EQ(eval_polynomial_low(p.slots[0], u, 3, v), EXPR_OK);
        EXPECT_NEAR(v[0], (u * u * u + u * u + 3 * u + 1) / 2, 1e-13);
        EXPECT_NEAR(v[1], (3 * u * u + 2 * u + 3) / 2, 1e-13);
        EXPECT_NEAR(v[2], (6 * u + 2) / 2, 1e-13);
        EXPECT_NEAR(v[3], 3, 1e-13);
        double z[4];
        ASSERT_EQ(eval_expression_low(p.handle, u"z", u, 3, z), EXPR_OK);
        EXPECT_NEAR(z[0], std::pow(u, 17), 1e-12 * (1 + std::fabs(z[0])));
        EXPECT_NEAR(z[3], 17 * 16 * 15 * std::pow(u, 14), 1e-9 * (1 + std::fabs(z[3])));
    }
    prepared t0({u"abs(t)^2"}, {u"x"}); // x^2 has no third-derivative pole at 0
    double v[4];
    ASSERT_EQ(eval_expression_low(t0.handle, u"x", 0.0, 3, v), EXPR_OK);
    EXPECT_EQ(v[3], 0.0);
    EXPECT_EQ(eval_polynomial_low(nullptr, 0.0, 1, v), EXPR_BAD_ARG);
}

TEST(ExprPolynomials, DegreeOfAPolynomialResult) {
    prepared p({u"x = (t + 1)^3 / 2", u"y = 4 * 2", u"z = 3*t"});
    ASSERT_EQ(p.status, EXPR_OK);
    EXPECT_EQ(get_polynomial_degree(p.slots[0]), 3);
    EXPECT_EQ(get_polynomial_degree(p.slots[1]), 0);
    EXPECT_EQ(get_polynomial_degree(p.slots[2]), 1);
    EXPECT_EQ(get_polynomial_degree(nullptr), -1);
}

TEST(ExprIeee, DivisionByZeroGivesInfinitiesAndNaNWithSuccess) {
    prepared p({u"1/(t - 0.5)", u"-1/(t - t)", u"(t - t)/(t - t)"});
    ASSERT_EQ(p.status, EXPR_OK);
    double x[4], y[4], z[4];
    ASSERT_EQ(eval_expression_low(p.handle, u"x", 0.5, 3, x), EXPR_OK);
    ASSERT_EQ(eval_expression_low(p.handle, u"y", 0.5, 0, y), EXPR_OK);
    ASSERT_EQ(eval_expression_low(p.handle, u"z", 0.5, 0, z), EXPR_OK);
    EXPECT_EQ(x[0], HUGE_VAL);
    EXPECT_FALSE(std::isfinite(x[1]));
    EXPECT_EQ(y[0], -HUGE_VAL);
    EXPECT_TRUE(std::isnan(z[0]));
    prepared d({u"sqrt(t)", u"ln(t)"}, {u"x", u"y"});
    ASSERT_EQ(d.status, EXPR_OK);
    ASSERT_EQ(eval_expression_low(d.handle, u"x", -1.0, 1, x), EXPR_OK);
    ASSERT_EQ(eval_expression_low(d.handle, u"y", 0.0, 1, y), EXPR_OK);
    EXPECT_TRUE(std::isnan(x[0]));
    EXPECT_EQ(y[0], -HUGE_VAL);
}

struct bad_text {
    std::vector<const char16_t*> texts;
    int status;
};

TEST(ExprErrors, MalformedTextIsRefusedWithItsStatusAndNoHandle) {
    const std::u16string deep = std::u16string(1000, u'(') + u"t" + std::u16string(1000, u')');
    const std::u16string signs = std::u16string(5000, u'-') + u"t";
    const bad_text cases[] = {
        {{u"t + q"}, EXPR_UNKNOWN_NAME},
        {{u"foo(t)"}, EXPR_UNKNOWN_NAME},
        {{u"x = x + 1"}, EXPR_UNKNOWN_NAME}, // read before it is assigned
        {{u"y = z", u"z = t", u"x = 1"}, EXPR_UNKNOWN_NAME},
        {{u"(t + 1"}, EXPR_SYNTAX},
        {{u"sin(t"}, EXPR_SYNTAX},
        {{u"t + 1)"}, EXPR_SYNTAX},
        {{u"t +"}, EXPR_SYNTAX},
        {{u"t * * 2"}, EXPR_SYNTAX},
        {{u"2t"}, EXPR_SYNTAX},
        {{u"t # 2"}, EXPR_SYNTAX},
        {{u"x ="}, EXPR_SYNTAX},
        {{u"t = 3; x = t"}, EXPR_SYNTAX},
        {{u"sin = 3; x = 1"}, EXPR_SYNTAX},
        {{u"x = 1 = 2"}, EXPR_SYNTAX},
        {{u"a = 1; t"}, EXPR_SYNTAX}, // a bare expression beside other statements
        {{u"1e999"}, EXPR_SYNTAX},
        {{u""}, EXPR_NO_RESULT},
        {{u"y = t"}, EXPR_NO_RESULT},
        {{deep.c_str()}, EXPR_SYNTAX},
        {{signs.c_str()}, EXPR_SYNTAX},
    };
    for (const auto& c : cases) {
        prepared p(c.texts, {u"x"});
        EXPECT_EQ(p.status, c.status) << "case " << (&c - cases);
        EXPECT_EQ(p.handle, nullptr);
        EXPECT_EQ(p.slots[0], nullptr);
    }
    // The deepest nesting allowed still parses.
    const std::u16string fine = std::u16string(50, u'(') + u"t" + std::u16string(50, u')');
    prepared ok({fine.c_str()}, {u"x"});
    EXPECT_EQ(ok.status, EXPR_OK);
}

TEST(ExprErrors, BadArgumentsAndUnknownResults) {
    qb_expr* h = nullptr;
    const char16_t* r[] = {u"x", u"x"};
    const char16_t* texts[] = {u"x = t"};
    EXPECT_EQ(prepare_expression(nullptr, 1, u"t", r, 1, 1, &h, nullptr), EXPR_BAD_ARG);
    EXPECT_EQ(prepare_expression(texts, 1, u"t", r, 2, 1, &h, nullptr), EXPR_BAD_ARG); // twice
    EXPECT_EQ(prepare_expression(texts, 1, u"x", r, 1, 1, &h, nullptr), EXPR_BAD_ARG);
    EXPECT_EQ(prepare_expression(texts, 1, u"t", r, 1, 1, nullptr, nullptr), EXPR_BAD_ARG);
    EXPECT_EQ(h, nullptr);
    prepared p({u"x = t"}, {u"x"});
    ASSERT_EQ(p.status, EXPR_OK);
    double v[4];
    EXPECT_EQ(eval_expression_low(p.handle, u"y", 0.0, 0, v), EXPR_NO_RESULT);
    EXPECT_EQ(eval_expression_low(p.handle, u"x", 0.0, 4, v), EXPR_BAD_ARG);
    EXPECT_EQ(eval_expression_low(nullptr, u"x", 0.0, 0, v), EXPR_BAD_ARG);
    close_expression(nullptr);
}

TEST(ExprEvaluation, AllocatesNothing) {
    prepared p({u"x = 10*cos(360*t)", u"y = 10*sin(360*t)", u"z = 2*t"});
    ASSERT_EQ(p.status, EXPR_OK);
    double v[4], sum = 0;
    qb_test::alloc_window w;
    for (int i = 0; i < 100; ++i)
        for (const char16_t* n : {u"x", u"y", u"z"}) {
            eval_expression_low(p.handle, n, i * 0.01, 3, v);
            sum += v[0];
        }
    EXPECT_EQ(w.count(), 0);
    EXPECT_TRUE(std::isfinite(sum));
}

} // namespace
