// Curves given by equations in Cartesian, cylindrical and spherical coordinates: points and three
// derivatives against hand values of helices and circles, the degree-derivatives switch, values
// that blow up, and the failures of the expression language.
#include <qb/expr.h>
#include <sectools/crv_eqn.h>

#include <gtest/gtest.h>
#include <math_expect.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The prepared expression of one curve, closed at the end.
struct curve {
    int32_t csys;
    void* handle = nullptr;
    void* slots[3] = {nullptr, nullptr, nullptr};
    int status;

    curve(int32_t type, const char16_t* a, const char16_t* b, const char16_t* c) : csys(type) {
        const char16_t* texts[3] = {a, b, c};
        status = prepare_crv_eqn_expression(texts, 3, &handle, slots, csys, 1);
    }
    ~curve() { close_expression(static_cast<qb_expr*>(handle)); }
    curve(const curve&) = delete;
    curve& operator=(const curve&) = delete;

    int eval(double u, double* p, double* d1, double* d2, double* d3, int deg = 1) {
        return eval_expTree(csys, handle, slots, u, p, d1, d2, d3, deg);
    }
};

// A helix of radius r and rise c per unit of t, one turn per unit: its point and derivatives.
void helix(double r, double c, double t, double out[4][3]) {
    double w = 2 * kPi, a = w * t, s = std::sin(a), co = std::cos(a);
    double v[4][3] = {{r * co, r * s, c * t},
                      {-r * w * s, r * w * co, c},
                      {-r * w * w * co, -r * w * w * s, 0},
                      {r * w * w * w * s, -r * w * w * w * co, 0}};
    for (int m = 0; m < 4; ++m)
        for (int i = 0; i < 3; ++i)
            out[m][i] = v[m][i];
}

void expect_jets(curve& c, double u, const double expected[4][3], double tol) {
    double got[4][3];
    ASSERT_EQ(c.eval(u, got[0], got[1], got[2], got[3]), 0);
    for (int m = 0; m < 4; ++m)
        EXPECT_TRUE(qbtest::vec_near(got[m], expected[m], 3, tol * (1 + std::pow(2 * kPi, m))))
            << "u " << u << ", derivative " << m;
}

TEST(CrvEqn, HelixInCartesianAndCylindricalCoordinates) {
    curve cart(CRV_EQN_CARTESIAN, u"x = 10*cos(360*t)", u"y = 10*sin(360*t)", u"z = 5*t");
    curve cyl(CRV_EQN_CYLINDRICAL, u"r = 10", u"theta = 360*t", u"z = 5*t");
    ASSERT_EQ(cart.status, 0);
    ASSERT_EQ(cyl.status, 0);
    for (double u : {0.0, 0.125, 0.4, 0.9}) {
        double expected[4][3];
        helix(10, 5, u, expected);
        expect_jets(cart, u, expected, 1e-11);
        expect_jets(cyl, u, expected, 1e-11);
    }
}

TEST(CrvEqn, CylindricalHandValues) {
    // r = 10, theta = 90 degrees, z = t at 0.5.
    curve c(CRV_EQN_CYLINDRICAL, u"10", u"90", u"t");
    ASSERT_EQ(c.status, 0);
    double p[3];
    ASSERT_EQ(c.eval(0.5, p, nullptr, nullptr, nullptr), 0);
    const double e[3] = {0, 10, 0.5};
    EXPECT_VEC3_NEAR(p, e, 1e-13);
    // A circle of radius 1 with theta = 360 t runs 2 pi per unit with the switch on; with it off
    // the rate 360 is taken as radians per unit.
    curve unit(CRV_EQN_CYLINDRICAL, u"1", u"360*t", u"0");
    double d1[3];
    ASSERT_EQ(unit.eval(0.3, nullptr, d1, nullptr, nullptr, 1), 0);
    EXPECT_NEAR(std::hypot(d1[0], d1[1]), 2 * kPi, 1e-12);
    ASSERT_EQ(unit.eval(0.3, nullptr, d1, nullptr, nullptr, 0), 0);
    EXPECT_NEAR(std::hypot(d1[0], d1[1]), 360, 1e-10);
    EXPECT_EQ(d1[2], 0);
}

TEST(CrvEqn, SphericalCirclesOfLatitudeAndMeridian) {
    curve poles(CRV_EQN_SPHERICAL, u"1", u"90", u"0");
    double p[3];
    ASSERT_EQ(poles.eval(0.2, p, nullptr, nullptr, nullptr), 0);
    const double east[3] = {1, 0, 0};
    EXPECT_VEC3_NEAR(p, east, 1e-15);
    curve north(CRV_EQN_SPHERICAL, u"1", u"0", u"45");
    ASSERT_EQ(north.eval(0.2, p, nullptr, nullptr, nullptr), 0);
    const double pole[3] = {0, 0, 1};
    EXPECT_VEC3_NEAR(p, pole, 1e-15);

    // theta = 60: a circle of radius 2 sin 60 at height 2 cos 60 = 1, one turn per unit.
    curve latitude(CRV_EQN_SPHERICAL, u"rho = 2", u"theta = 60", u"phi = 360*t");
    ASSERT_EQ(latitude.status, 0);
    for (double u : {0.05, 0.6}) {
        double expected[4][3];
        helix(2 * std::sin(kPi / 3), 0, u, expected);
        expected[0][2] = 1.0;
        expect_jets(latitude, u, expected, 1e-11);
    }
    // A half meridian of radius 3: (3 sin(pi t), 0, 3 cos(pi t)).
    curve meridian(CRV_EQN_SPHERICAL, u"3", u"180*t", u"0");
    const double t = 0.3, a = kPi * t, s = std::sin(a), co = std::cos(a), w = kPi;
    const double expected[4][3] = {{3 * s, 0, 3 * co},
                                   {3 * w * co, 0, -3 * w * s},
                                   {-3 * w * w * s, 0, -3 * w * w * co},
                                   {-3 * w * w * w * co, 0, 3 * w * w * w * s}};
    expect_jets(meridian, t, expected, 1e-11);
}

// All three spherical coordinates moving: each derivative against the central difference of the
// one below it.
TEST(CrvEqn, SphericalDerivativesAgreeWithCentralDifferences) {
    curve c(CRV_EQN_SPHERICAL, u"rho = 1 + t^2", u"theta = 90*t + 10", u"phi = 720*t");
    ASSERT_EQ(c.status, 0);
    const double h = 1e-5;
    for (double u : {0.1, 0.55, 0.9}) {
        double lo[4][3], hi[4][3], mid[4][3];
        ASSERT_EQ(c.eval(u - h, lo[0], lo[1], lo[2], lo[3]), 0);
        ASSERT_EQ(c.eval(u + h, hi[0], hi[1], hi[2], hi[3]), 0);
        ASSERT_EQ(c.eval(u, mid[0], mid[1], mid[2], mid[3]), 0);
        for (int m = 1; m < 4; ++m)
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(mid[m][i], (hi[m - 1][i] - lo[m - 1][i]) / (2 * h),
                            1e-5 * (1 + std::fabs(mid[m][i])))
                    << "u " << u << ", derivative " << m << ", coordinate " << i;
    }
}

TEST(CrvEqn, PolynomialCoordinatesGoThroughTheirSlots) {
    curve c(CRV_EQN_CARTESIAN, u"t^2", u"1 - 2*t", u"sin(90*t)");
    ASSERT_EQ(c.status, 0);
    EXPECT_NE(c.slots[0], nullptr);
    EXPECT_NE(c.slots[1], nullptr);
    EXPECT_EQ(c.slots[2], nullptr);
    double p[3], d1[3], d2[3];
    ASSERT_EQ(c.eval(3.0, p, d1, d2, nullptr), 0);
    const double ep[3] = {9, -5, std::sin(kPi * 3 / 2)};
    const double e1[3] = {6, -2, kPi / 2 * std::cos(kPi * 3 / 2)};
    EXPECT_VEC3_NEAR(p, ep, 1e-14);
    EXPECT_VEC3_NEAR(d1, e1, 1e-14);
    EXPECT_NEAR(d2[0], 2, 1e-14);
}

TEST(CrvEqn, ACoordinateThatBlowsUpRunsFarAlongItsAxis) {
    curve c(CRV_EQN_CARTESIAN, u"x = 5*t", u"y = -1/(t - 0.5)", u"z = 2");
    ASSERT_EQ(c.status, 0);
    double p[3], d1[3];
    ASSERT_EQ(c.eval(0.5, p, d1, nullptr, nullptr), 0);
    // -1/(+0) is -infinity.
    const double ep[3] = {0, -CRV_EQN_FAR, 0};
    EXPECT_VEC3_NEAR(p, ep, 0);
    EXPECT_EQ(d1[0], 0);
    EXPECT_EQ(std::fabs(d1[1]), CRV_EQN_FAR);
    EXPECT_EQ(d1[2], 0);
}

TEST(CrvEqn, UnknownCoordinateSystemLeavesTheOutputs) {
    EXPECT_EQ(coor_sys_type_ind(3), 0);
    EXPECT_EQ(coor_sys_type_ind(CRV_EQN_SPHERICAL), 2);
    curve c(3, u"x = t", u"y = t", u"z = t"); // prepared with the Cartesian names
    ASSERT_EQ(c.status, 0);
    double p[3] = {7, 7, 7};
    EXPECT_EQ(c.eval(0.5, p, nullptr, nullptr, nullptr), 0);
    const double e[3] = {7, 7, 7};
    EXPECT_VEC3_NEAR(p, e, 0);
}

TEST(CrvEqn, ExpressionFailuresComeBackAsTheirStatus) {
    curve bad(CRV_EQN_CYLINDRICAL, u"r = 1", u"theta = 360*t", u"z = (t"); // unbalanced
    EXPECT_EQ(bad.status, EXPR_SYNTAX);
    EXPECT_EQ(bad.handle, nullptr);
    curve unknown(CRV_EQN_CARTESIAN, u"x = t", u"y = s", u"z = t");
    EXPECT_EQ(unknown.status, EXPR_UNKNOWN_NAME);
    // The names are those of the coordinate system: "x" is no cylindrical coordinate.
    curve wrong(CRV_EQN_CYLINDRICAL, u"x = 1", u"theta = t", u"z = t");
    EXPECT_EQ(wrong.status, EXPR_NO_RESULT);
    double p[3];
    EXPECT_EQ(
        eval_expTree(CRV_EQN_CYLINDRICAL, nullptr, nullptr, 0.5, p, nullptr, nullptr, nullptr, 1),
        EXPR_BAD_ARG);
}

} // namespace
