// Hermite spline surfaces: grids sampled from polynomials the patches reproduce exactly (at and
// between knots, and beyond the ends), derivatives against closed forms and central differences,
// periodic wrapping, third-derivative statuses, the cylindrical grid against the hand-derived
// derivatives of (r cos a, r sin a, h), curvature conditions reproducing quartic and quintic
// polynomials, and the derivative splines along grid lines.
#include <geometry/srf_eval.h>
#include <geometry/srf_eval_hermite.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>

#include <geometry_test/hermite.h>
#include <qb_test/alloc_counter.h>
#include <qb_test/stderr_capture.h>

#include <qb/xar.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using geom_test::hermite_sample;
using geom_test::make_cyl_splsrf;
using geom_test::make_splsrf;
using geom_test::make_splsrf2der;
using geom_test::set_2der_boundary;
using geom_test::set_2der_corner;
using geom_test::srf_ptr;

constexpr double kPi = 3.14159265358979323846;

// Spline entities come from the entity type table, built once as the kernel's start-up does.
class ent_types_built : public testing::Environment {
public:
    void SetUp() override {
        register_all_ent_types();
        build_ent_type_table();
    }
};
testing::Environment* const ent_env = testing::AddGlobalTestEnvironment(new ent_types_built);

// ---- Closed forms ---------------------------------------------------------------------------

// A polynomial map sum c[comp][i][j] u^i v^j (degrees up to 5) with its derivatives by the power
// rule.
struct poly_srf {
    double c[3][6][6] = {};

    static double falling(int n, int k) { // n (n - 1) ... (n - k + 1)
        double f = 1.0;
        for (int m = 0; m < k; ++m)
            f *= n - m;
        return f;
    }
    void der(int k, int l, double u, double v, double out[3]) const {
        for (int comp = 0; comp < 3; ++comp) {
            double s = 0.0;
            for (int i = k; i < 6; ++i)
                for (int j = l; j < 6; ++j)
                    if (c[comp][i][j] != 0.0)
                        s += c[comp][i][j] * falling(i, k) * std::pow(u, i - k) * falling(j, l) *
                             std::pow(v, j - l);
            out[comp] = s;
        }
    }
    hermite_sample sample(double u, double v) const {
        hermite_sample s;
        der(0, 0, u, v, s.p);
        der(1, 0, u, v, s.su);
        der(0, 1, u, v, s.sv);
        der(1, 1, u, v, s.suv);
        return s;
    }
    geom_test::hermite_fn fn() const {
        return [this](double u, double v) { return sample(u, v); };
    }
};

// Degree 3 in u and in v in every component.
poly_srf bicubic() {
    poly_srf p;
    p.c[0][1][0] = 1.0, p.c[0][2][1] = 0.3, p.c[0][3][3] = -0.1, p.c[0][0][2] = 0.2;
    p.c[1][0][1] = 1.0, p.c[1][1][2] = -0.2, p.c[1][3][0] = 0.05, p.c[1][2][3] = 0.07;
    p.c[2][0][0] = 1.0, p.c[2][2][0] = 0.5, p.c[2][0][3] = -0.25, p.c[2][3][2] = 0.4;
    p.c[2][1][1] = 0.3, p.c[2][3][1] = -0.15;
    return p;
}

// The order of the derivative outputs: der1, der2, der3.
constexpr int kDer1[2][2] = {{1, 0}, {0, 1}};
constexpr int kDer2[3][2] = {{2, 0}, {1, 1}, {0, 2}};
constexpr int kDer3[4][2] = {{3, 0}, {2, 1}, {1, 2}, {0, 3}};

::testing::AssertionResult near3(const double* got, const double* want, double tol) {
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(got[i] - want[i]) <= tol))
            return ::testing::AssertionFailure() << "component " << i << ": " << got[i] << " vs "
                                                 << want[i] << " (tol " << tol << ")";
    return ::testing::AssertionSuccess();
}

bool is_zero3(const double* v) {
    return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0;
}

// Everything eval_splsrf_low gives.
struct full_eval {
    double p[3], d1[6], d2[9], d3[12], n[3];
    int status;
};

full_eval eval_low(const prim_splsrf* s, double u, double v, int orient = 1) {
    full_eval e{};
    const double uv[2] = {u, v};
    e.status = eval_splsrf_low(s, orient, uv, e.p, e.d1, e.d2, e.d3, e.n);
    return e;
}

// Point and derivatives up to the third against a polynomial; the third derivatives a status
// marks as missing must be zero.
void expect_matches(const poly_srf& f, const full_eval& e, double u, double v, double tol) {
    SCOPED_TRACE(testing::Message() << "at (" << u << ", " << v << ")");
    double w[3];
    f.der(0, 0, u, v, w);
    EXPECT_TRUE(near3(e.p, w, tol));
    for (int i = 0; i < 2; ++i) {
        f.der(kDer1[i][0], kDer1[i][1], u, v, w);
        EXPECT_TRUE(near3(e.d1 + 3 * i, w, tol)) << "der1 " << i;
    }
    for (int i = 0; i < 3; ++i) {
        f.der(kDer2[i][0], kDer2[i][1], u, v, w);
        EXPECT_TRUE(near3(e.d2 + 3 * i, w, tol)) << "der2 " << i;
    }
    const bool no_uuu = e.status == SRF_DER3_NO_UUU || e.status == SRF_DER3_NONE;
    const bool no_vvv = e.status == SRF_DER3_NO_VVV || e.status == SRF_DER3_NONE;
    for (int i = 0; i < 4; ++i) {
        if ((i == 0 && no_uuu) || (i == 3 && no_vvv)) {
            EXPECT_TRUE(is_zero3(e.d3 + 3 * i)) << "missing der3 " << i << " not zero";
            continue;
        }
        f.der(kDer3[i][0], kDer3[i][1], u, v, w);
        EXPECT_TRUE(near3(e.d3 + 3 * i, w, tol)) << "der3 " << i;
    }
}

// A grid of pseudo-random data (no polynomial behind it).
hermite_sample random_sample(std::mt19937& gen) {
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    hermite_sample s;
    for (int i = 0; i < 3; ++i) {
        s.p[i] = d(gen);
        s.su[i] = d(gen);
        s.sv[i] = d(gen);
        s.suv[i] = d(gen);
    }
    return s;
}

geom_test::hermite_fn random_fn(unsigned seed) {
    auto gen = std::make_shared<std::mt19937>(seed);
    return [gen](double, double) { return random_sample(*gen); };
}

// ---- SPLSRF: exact reproduction -------------------------------------------------------------

const std::vector<double> kUs = {-1.0, 0.0, 0.5, 2.0};
const std::vector<double> kVs = {0.0, 1.0, 1.25, 3.0};

TEST(SplsrfEval, ReproducesABicubicAtAndBetweenKnots) {
    const poly_srf f = bicubic();
    const srf_ptr s = make_splsrf(kUs, kVs, f.fn());
    struct row {
        double u, v;
        int status; // a third derivative where two patches meet is missing
    };
    const row rows[] = {
        {-0.5, 0.3, K_OK},
        {0.2, 1.1, K_OK},
        {1.7, 2.9, K_OK},
        {0.25, 1.125, K_OK},
        {-1.0, 0.0, K_OK},
        {2.0, 3.0, K_OK},
        {0.0, 1.0, SRF_DER3_NONE},
        {0.5, 0.5, SRF_DER3_NO_UUU},
        {0.25, 1.25, SRF_DER3_NO_VVV},
    };
    for (const row& r : rows) {
        const full_eval e = eval_low(&s->prim()->splsrf, r.u, r.v);
        EXPECT_EQ(e.status, r.status) << r.u << ", " << r.v;
        expect_matches(f, e, r.u, r.v, 1e-9);
    }
}

TEST(SplsrfEval, EndPatchesExtrapolateTheirCubic) {
    const poly_srf f = bicubic();
    const srf_ptr s = make_splsrf(kUs, kVs, f.fn());
    const srf_ptr single = make_splsrf({0.0, 1.5}, {-0.5, 0.5}, f.fn());
    const double outside[][2] = {{-2.0, 0.5}, {3.0, -1.0}, {2.5, 4.0}, {-1.5, 3.5}};
    for (const auto& uv : outside) {
        expect_matches(f, eval_low(&s->prim()->splsrf, uv[0], uv[1]), uv[0], uv[1], 1e-8);
        expect_matches(f, eval_low(&single->prim()->splsrf, uv[0], uv[1]), uv[0], uv[1], 1e-8);
    }
}

TEST(SplsrfEval, AtAKnotTheStoredDataComesBack) {
    const srf_ptr s = make_splsrf(kUs, kVs, random_fn(7));
    const prim_splsrf& g = s->prim()->splsrf;
    for (size_t i = 0; i < kUs.size(); ++i)
        for (size_t j = 0; j < kVs.size(); ++j) {
            SCOPED_TRACE(testing::Message() << "knot " << i << ", " << j);
            const full_eval e = eval_low(&g, kUs[i], kVs[j]);
            const size_t at = i * kVs.size() + j;
            EXPECT_TRUE(near3(e.p, g.i_points[at], 1e-14));
            EXPECT_TRUE(near3(e.d1, g.u_tangts[at], 1e-13));
            EXPECT_TRUE(near3(e.d1 + 3, g.v_tangts[at], 1e-13));
            EXPECT_TRUE(near3(e.d2 + 3, g.uv_deriv[at], 1e-12));
        }
}

// Central differences of the evaluator's own lower outputs, on data no polynomial lies behind.
TEST(SplsrfEval, DerivativesAgreeWithCentralDifferences) {
    const srf_ptr s = make_splsrf(kUs, kVs, random_fn(11));
    const prim_splsrf* g = &s->prim()->splsrf;
    const double h = 1e-5;
    const double points[][2] = {{-0.7, 0.4}, {0.3, 1.1}, {1.2, 2.2}, {0.1, 0.9}, {1.9, 1.2}};
    for (const auto& uv : points) {
        const double u = uv[0], v = uv[1];
        SCOPED_TRACE(testing::Message() << "at (" << u << ", " << v << ")");
        const full_eval e = eval_low(g, u, v);
        ASSERT_EQ(e.status, K_OK);
        const full_eval up = eval_low(g, u + h, v), um = eval_low(g, u - h, v);
        const full_eval vp = eval_low(g, u, v + h), vm = eval_low(g, u, v - h);
        // (value of the output at +h, at -h, the derivative expected, its scale)
        auto check = [&](const double* plus, const double* minus, const double* got, double tol) {
            double diff[3];
            for (int c = 0; c < 3; ++c)
                diff[c] = (plus[c] - minus[c]) / (2.0 * h);
            EXPECT_TRUE(near3(got, diff, tol));
        };
        check(up.p, um.p, e.d1, 1e-7);               // Su
        check(vp.p, vm.p, e.d1 + 3, 1e-7);           // Sv
        check(up.d1, um.d1, e.d2, 1e-6);             // Suu
        check(vp.d1, vm.d1, e.d2 + 3, 1e-6);         // Suv
        check(vp.d1 + 3, vm.d1 + 3, e.d2 + 6, 1e-6); // Svv
        check(up.d2, um.d2, e.d3, 1e-5);             // Suuu
        check(vp.d2, vm.d2, e.d3 + 3, 1e-5);         // Suuv
        check(up.d2 + 6, um.d2 + 6, e.d3 + 6, 1e-5); // Suvv
        check(vp.d2 + 6, vm.d2 + 6, e.d3 + 9, 1e-5); // Svvv
    }
}

TEST(SplsrfEval, NormalIsTheUnitCrossProductTurnedByOrient) {
    const poly_srf f = bicubic();
    const srf_ptr s = make_splsrf(kUs, kVs, f.fn());
    const double u = 0.3, v = 2.1;
    double su[3], sv[3];
    f.der(1, 0, u, v, su);
    f.der(0, 1, u, v, sv);
    const double n[3] = {su[1] * sv[2] - su[2] * sv[1], su[2] * sv[0] - su[0] * sv[2],
                         su[0] * sv[1] - su[1] * sv[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double unit[3] = {n[0] / len, n[1] / len, n[2] / len};
    const double flipped[3] = {-unit[0], -unit[1], -unit[2]};
    EXPECT_TRUE(near3(eval_low(&s->prim()->splsrf, u, v, 1).n, unit, 1e-12));
    EXPECT_TRUE(near3(eval_low(&s->prim()->splsrf, u, v, -1).n, flipped, 1e-12));
    // The normal alone: the evaluator forms Su and Sv for it itself.
    double alone[3];
    const double uv[2] = {u, v};
    EXPECT_EQ(eval_splsrf(&s->prim()->splsrf, -1, uv, nullptr, nullptr, nullptr, alone), K_OK);
    EXPECT_TRUE(near3(alone, flipped, 1e-12));
}

// A grid that closes in u: the rows at u = 0 and u = 2 hold the same data.
hermite_sample closed_in_u(double u, double v) {
    const double c = std::cos(kPi * u), s = std::sin(kPi * u);
    return {{c, s, v + 0.1 * v * s},
            {-kPi * s, kPi * c, 0.1 * v * kPi * c},
            {0.0, 0.0, 1.0 + 0.1 * s},
            {0.0, 0.0, 0.1 * kPi * c}};
}

TEST(SplsrfEval, APeriodicDirectionWrapsIntoItsPeriod) {
    const std::vector<double> us = {0.0, 0.5, 1.0, 1.5, 2.0}, vs = {0.0, 1.0};
    const srf_ptr closed = make_splsrf(us, vs, closed_in_u, SRF_TAN_COND_PERIODIC, 0);
    const srf_ptr open = make_splsrf(us, vs, closed_in_u, 0, 0);
    const prim_splsrf* g = &closed->prim()->splsrf;
    const double v = 0.6;
    const full_eval at_last = eval_low(g, 2.0, v), at_first = eval_low(g, 0.0, v);
    EXPECT_TRUE(near3(at_last.p, at_first.p, 0.0));
    EXPECT_TRUE(near3(at_last.d2, at_first.d2, 0.0));
    const double pairs[][2] = {{2.3, 0.3}, {-0.4, 1.6}, {7.1, 1.1}, {-5.25, 0.75}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(testing::Message() << p[0] << " against " << p[1]);
        const full_eval a = eval_low(g, p[0], v), b = eval_low(g, p[1], v);
        EXPECT_TRUE(near3(a.p, b.p, 1e-12));
        EXPECT_TRUE(near3(a.d1, b.d1, 1e-11));
        EXPECT_TRUE(near3(a.d2, b.d2, 1e-10));
    }
    // The open grid extrapolates instead.
    const full_eval a = eval_low(&open->prim()->splsrf, 2.3, v);
    const full_eval b = eval_low(&open->prim()->splsrf, 0.3, v);
    EXPECT_GT(std::fabs(a.p[0] - b.p[0]) + std::fabs(a.p[1] - b.p[1]), 0.1);
    // Every knot of a closed direction joins two patches, its ends too.
    EXPECT_EQ(eval_low(g, 0.0, 0.5).status, SRF_DER3_NO_UUU);
    EXPECT_EQ(eval_low(g, 2.0, 0.5).status, SRF_DER3_NO_UUU);
    EXPECT_EQ(eval_low(&open->prim()->splsrf, 0.0, 0.5).status, K_OK);
    EXPECT_EQ(eval_low(&open->prim()->splsrf, 2.0, 0.5).status, K_OK);
}

// ---- SPLSRF: statuses and bad input ---------------------------------------------------------

TEST(SplsrfEval, ThirdDerivativeStatusesOnKnots) {
    const poly_srf f = bicubic();
    const srf_ptr s = make_splsrf(kUs, kVs, f.fn());
    struct row {
        double u, v;
        int status;
    };
    const row rows[] = {
        {0.25, 0.5, K_OK},
        {0.0, 0.5, SRF_DER3_NO_UUU},
        {0.25, 1.0, SRF_DER3_NO_VVV},
        {0.5, 1.25, SRF_DER3_NONE},
        {-1.0, 0.5, K_OK},                   // first knot: one patch only
        {2.0, 3.0, K_OK},                    // last knots
        {2e-10, 0.5, SRF_DER3_NO_UUU},       // within 1e-9 of the interval above
        {0.5 - 1e-10, 0.5, SRF_DER3_NO_UUU}, // within 1e-9 of the end of the interval below
        {0.5, 1.0 - 1e-7, SRF_DER3_NO_UUU},  // well off the v knot
    };
    for (const row& r : rows) {
        const full_eval e = eval_low(&s->prim()->splsrf, r.u, r.v);
        EXPECT_EQ(e.status, r.status) << r.u << ", " << r.v;
        if (r.status == SRF_DER3_NO_UUU || r.status == SRF_DER3_NONE) {
            EXPECT_TRUE(is_zero3(e.d3));
        }
        if (r.status == SRF_DER3_NO_VVV || r.status == SRF_DER3_NONE) {
            EXPECT_TRUE(is_zero3(e.d3 + 9));
        }
        // Without the third derivatives there is nothing to report.
        double p[3], d1[6], d2[9];
        const double uv[2] = {r.u, r.v};
        EXPECT_EQ(eval_splsrf_low(&s->prim()->splsrf, 1, uv, p, d1, d2, nullptr, nullptr), K_OK);
    }
}

TEST(SplsrfEval, FewerThanTwoKnotsComputesNothing) {
    const poly_srf f = bicubic();
    const srf_ptr one_u = make_splsrf({0.0}, {0.0, 1.0, 2.0}, f.fn());
    const srf_ptr one_v = make_splsrf({0.0, 1.0}, {0.5}, f.fn());
    geom_test::srf_record empty(SPLSRF);
    for (const prim_splsrf* g :
         {&one_u->prim()->splsrf, &one_v->prim()->splsrf, &empty.prim()->splsrf}) {
        double p[3] = {7, 7, 7}, d1[6] = {7, 7, 7, 7, 7, 7}, n[3] = {7, 7, 7};
        double d2[9], d3[12];
        std::fill(d2, d2 + 9, 7.0);
        std::fill(d3, d3 + 12, 7.0);
        const double uv[2] = {0.0, 0.5};
        EXPECT_EQ(eval_splsrf_low(g, 1, uv, p, d1, d2, d3, n), K_OK);
        for (double x : p)
            EXPECT_EQ(x, 7.0);
        for (double x : d1)
            EXPECT_EQ(x, 7.0);
        for (double x : d2)
            EXPECT_EQ(x, 7.0);
        for (double x : d3)
            EXPECT_EQ(x, 7.0);
        for (double x : n)
            EXPECT_EQ(x, 7.0);
    }
}

TEST(SplsrfEval, BadInputIsRefusedAndReported) {
    const srf_ptr s = make_splsrf(kUs, kVs, bicubic().fn());
    double p[3];
    const double uv[2] = {0.1, 0.1}, nan_uv[2] = {std::nan(""), 0.1};
    std::string err = qb_test::stderr_of([&] {
        EXPECT_EQ(eval_splsrf_low(nullptr, 1, uv, p, nullptr, nullptr, nullptr, nullptr),
                  K_INVALID_INPUT);
        EXPECT_EQ(eval_splsrf(&s->prim()->splsrf, 1, nullptr, p, nullptr, nullptr, nullptr),
                  K_INVALID_INPUT);
        EXPECT_EQ(eval_splsrf(&s->prim()->splsrf, 1, nan_uv, p, nullptr, nullptr, nullptr),
                  K_INVALID_INPUT);
    });
    EXPECT_NE(err.find("eval_splsrf_low"), std::string::npos);
    EXPECT_NE(err.find("eval_splsrf"), std::string::npos);
    // Knots promising more grid points than the arrays hold.
    prim_splsrf* g = &s->prim()->splsrf;
    xar_resize(&g->uv_deriv, 3);
    err = qb_test::stderr_of(
        [&] { EXPECT_EQ(eval_splsrf(g, 1, uv, p, nullptr, nullptr, nullptr), K_INVALID_INPUT); });
    EXPECT_NE(err.find("shorter than the 4 x 4 grid"), std::string::npos);
}

// The evaluation with the basis up to its second derivatives, and the mixed derivatives.
TEST(SplsrfEval, PointVariantGivesTheMixedDerivatives) {
    const poly_srf f = bicubic();
    const srf_ptr s = make_splsrf(kUs, kVs, f.fn());
    const double points[][2] = {{0.3, 0.7}, {0.0, 1.0}, {1.1, 1.25}, {-0.9, 2.5}};
    for (const auto& uv : points) {
        SCOPED_TRACE(testing::Message() << "at (" << uv[0] << ", " << uv[1] << ")");
        double p[3], d1[6], d2[9], mixed[6], suuvv[3], n[3];
        ASSERT_EQ(eval_splsrf_pnt(&s->prim()->splsrf, 1, uv, p, d1, d2, mixed, suuvv, n), K_OK);
        double w[3];
        f.der(0, 0, uv[0], uv[1], w);
        EXPECT_TRUE(near3(p, w, 1e-10));
        f.der(1, 1, uv[0], uv[1], w);
        EXPECT_TRUE(near3(d2 + 3, w, 1e-10));
        f.der(2, 1, uv[0], uv[1], w);
        EXPECT_TRUE(near3(mixed, w, 1e-10));
        f.der(1, 2, uv[0], uv[1], w);
        EXPECT_TRUE(near3(mixed + 3, w, 1e-10));
        f.der(2, 2, uv[0], uv[1], w);
        EXPECT_TRUE(near3(suuvv, w, 1e-10));
    }
}

// ---- CYL_SPLSRF -----------------------------------------------------------------------------

// Radius a + b v, angle c u + d v + a0, height e v + f u: linear, so the grid holds them
// exactly.
struct cyl_coords {
    double a = 2.0, b = 0.5, c = 0.8, d = 0.3, e = 3.0, f = 0.2, a0 = 0.0;
    hermite_sample sample(double u, double v) const {
        return {{a + b * v, c * u + d * v + a0, e * v + f * u},
                {0.0, c, f},
                {b, d, e},
                {0.0, 0.0, 0.0}};
    }
    geom_test::hermite_fn fn() const {
        return [this](double u, double v) { return sample(u, v); };
    }
};

// Axes X = (0, 1, 0), Y = (0, 0, 1), Z = (1, 0, 0) as columns; origin (1, 2, 3).
const srf_local_sys kSys = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1, 2, 3}};
const double kX[3] = {0, 1, 0}, kY[3] = {0, 0, 1}, kZ[3] = {1, 0, 0}, kO[3] = {1, 2, 3};

// The hand-derived derivatives of O + rho R(theta) + h Z, with R = cos X + sin Y and
// T = R' = -sin X + cos Y (so T' = -R).
struct cyl_expect {
    double p[3], d1[6], d2[9], d3[12];
};

cyl_expect cyl_closed_form(const cyl_coords& k, double u, double v) {
    const double rho = k.a + k.b * v, th = k.c * u + k.d * v + k.a0, h = k.e * v + k.f * u;
    double R[3], T[3];
    for (int i = 0; i < 3; ++i) {
        R[i] = std::cos(th) * kX[i] + std::sin(th) * kY[i];
        T[i] = -std::sin(th) * kX[i] + std::cos(th) * kY[i];
    }
    const double a = k.b, c = k.c, d = k.d;
    cyl_expect x;
    for (int i = 0; i < 3; ++i) {
        x.p[i] = kO[i] + rho * R[i] + h * kZ[i];
        x.d1[i] = rho * c * T[i] + k.f * kZ[i];
        x.d1[3 + i] = a * R[i] + rho * d * T[i] + k.e * kZ[i];
        x.d2[i] = -rho * c * c * R[i];
        x.d2[3 + i] = a * c * T[i] - rho * c * d * R[i];
        x.d2[6 + i] = 2.0 * a * d * T[i] - rho * d * d * R[i];
        x.d3[i] = -rho * c * c * c * T[i];
        x.d3[3 + i] = -a * c * c * R[i] - rho * c * c * d * T[i];
        x.d3[6 + i] = -2.0 * a * c * d * R[i] - rho * c * d * d * T[i];
        x.d3[9 + i] = -3.0 * a * d * d * R[i] - rho * d * d * d * T[i];
    }
    return x;
}

const std::vector<double> kCylUs = {0.0, 1.0, 2.5}, kCylVs = {-1.0, 0.5, 2.0};

TEST(CylSplsrfEval, GivesTheSurfaceOfItsCylindricalCoordinates) {
    const cyl_coords k;
    const srf_ptr s = make_cyl_splsrf(kSys, kCylUs, kCylVs, k.fn());
    const double points[][2] = {{0.3, -0.2}, {1.7, 1.1}, {2.2, 1.9}, {0.0, -1.0}, {3.0, 2.5}};
    for (const auto& uv : points) {
        SCOPED_TRACE(testing::Message() << "at (" << uv[0] << ", " << uv[1] << ")");
        double p[3], d1[6], d2[9], d3[12];
        ASSERT_EQ(eval_cyl_splsrf(&s->prim()->cyl_splsrf, 1, uv, p, d1, d2, d3, nullptr), K_OK);
        const cyl_expect x = cyl_closed_form(k, uv[0], uv[1]);
        EXPECT_TRUE(near3(p, x.p, 1e-12));
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(near3(d1 + 3 * i, x.d1 + 3 * i, 1e-12)) << "der1 " << i;
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(near3(d2 + 3 * i, x.d2 + 3 * i, 1e-12)) << "der2 " << i;
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(near3(d3 + 3 * i, x.d3 + 3 * i, 1e-12)) << "der3 " << i;
    }
}

TEST(CylSplsrfEval, AQuarterTurnOfACylinder) {
    cyl_coords k; // radius 1.5, angle u, height v
    k.a = 1.5, k.b = 0.0, k.c = 1.0, k.d = 0.0, k.e = 1.0, k.f = 0.0;
    const srf_ptr s = make_cyl_splsrf(kSys, {0.0, kPi}, {0.0, 1.0}, k.fn());
    const double uv[2] = {kPi / 2, 0.25};
    double p[3], n[3];
    ASSERT_EQ(eval_cyl_splsrf(&s->prim()->cyl_splsrf, 1, uv, p, nullptr, nullptr, nullptr, n),
              K_OK);
    // O + 1.5 Y + 0.25 Z; the normal Su x Sv = (-1.5 X) x Z points out along Y.
    const double want[3] = {1.25, 2.0, 4.5}, out[3] = {0, 0, 1}, in[3] = {0, 0, -1};
    EXPECT_TRUE(near3(p, want, 1e-12));
    EXPECT_TRUE(near3(n, out, 1e-12));
    ASSERT_EQ(
        eval_cyl_splsrf(&s->prim()->cyl_splsrf, -1, uv, nullptr, nullptr, nullptr, nullptr, n),
        K_OK);
    EXPECT_TRUE(near3(n, in, 1e-12));
}

TEST(CylSplsrfEval, LargeAnglesGiveTheSameSurface) {
    cyl_coords k, far;
    far.a0 = 200.0 * kPi; // past 100 pi
    const srf_ptr s = make_cyl_splsrf(kSys, kCylUs, kCylVs, far.fn());
    const double uv[2] = {1.3, 0.9};
    double p[3], d1[6], d2[9];
    ASSERT_EQ(eval_cyl_splsrf(&s->prim()->cyl_splsrf, 1, uv, p, d1, d2, nullptr, nullptr), K_OK);
    // The angle itself carries the rounding of 200 pi (a few 1e-14).
    const cyl_expect x = cyl_closed_form(k, uv[0], uv[1]);
    EXPECT_TRUE(near3(p, x.p, 1e-11));
    EXPECT_TRUE(near3(d1, x.d1, 1e-11));
    EXPECT_TRUE(near3(d2 + 6, x.d2 + 6, 1e-11));
}

TEST(CylSplsrfEval, ThirdDerivativeStatusOfTheInnerGrid) {
    const cyl_coords k;
    const srf_ptr s = make_cyl_splsrf(kSys, kCylUs, kCylVs, k.fn());
    const double uv[2] = {1.0, 0.2}; // interior u knot
    double d3[12];
    EXPECT_EQ(
        eval_cyl_splsrf(&s->prim()->cyl_splsrf, 1, uv, nullptr, nullptr, nullptr, d3, nullptr),
        SRF_DER3_NO_UUU);
    const cyl_expect x = cyl_closed_form(k, uv[0], uv[1]);
    EXPECT_TRUE(is_zero3(d3));
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(near3(d3 + 3 * i, x.d3 + 3 * i, 1e-12)) << "der3 " << i;
    const double both[2] = {1.0, 0.5};
    EXPECT_EQ(
        eval_cyl_splsrf(&s->prim()->cyl_splsrf, 1, both, nullptr, nullptr, nullptr, d3, nullptr),
        SRF_DER3_NONE);
}

TEST(CylSplsrfEval, DerivativesAgreeWithCentralDifferences) {
    // Radius near 2, angle and height with random wobbles on top of smooth trends.
    std::mt19937 gen(5);
    auto wobbly = [&gen](double u, double v) {
        hermite_sample s = random_sample(gen);
        for (int i = 0; i < 3; ++i) {
            s.p[i] *= 0.2, s.su[i] *= 0.2, s.sv[i] *= 0.2, s.suv[i] *= 0.2;
        }
        s.p[0] += 2.0, s.p[1] += u, s.p[2] += v;
        s.su[1] += 1.0, s.sv[2] += 1.0;
        return s;
    };
    const srf_ptr s = make_cyl_splsrf(kSys, kCylUs, kCylVs, wobbly);
    const prim_cyl_splsrf* g = &s->prim()->cyl_splsrf;
    const double h = 1e-5;
    auto eval = [g](double u, double v, double* p, double* d1, double* d2) {
        const double uv[2] = {u, v};
        double d3[12];
        return eval_cyl_splsrf(g, 1, uv, p, d1, d2, d3, nullptr);
    };
    const double points[][2] = {{0.4, -0.3}, {1.6, 1.4}, {2.1, 0.7}};
    for (const auto& uv : points) {
        const double u = uv[0], v = uv[1];
        SCOPED_TRACE(testing::Message() << "at (" << u << ", " << v << ")");
        double p[3], d1[6], d2[9], d3[12];
        const double at[2] = {u, v};
        ASSERT_EQ(eval_cyl_splsrf(g, 1, at, p, d1, d2, d3, nullptr), K_OK);
        double pp[3], pm[3], d1p[6], d1m[6], d2p[9], d2m[9];
        auto diff = [h](const double* a, const double* b, double* out) {
            for (int c = 0; c < 3; ++c)
                out[c] = (a[c] - b[c]) / (2 * h);
        };
        double cd[3];
        eval(u + h, v, pp, d1p, d2p);
        eval(u - h, v, pm, d1m, d2m);
        diff(pp, pm, cd);
        EXPECT_TRUE(near3(d1, cd, 1e-7));
        diff(d1p, d1m, cd);
        EXPECT_TRUE(near3(d2, cd, 1e-6));
        diff(d2p, d2m, cd);
        EXPECT_TRUE(near3(d3, cd, 1e-5));
        diff(d2p + 6, d2m + 6, cd);
        EXPECT_TRUE(near3(d3 + 6, cd, 1e-5));
        eval(u, v + h, pp, d1p, d2p);
        eval(u, v - h, pm, d1m, d2m);
        diff(pp, pm, cd);
        EXPECT_TRUE(near3(d1 + 3, cd, 1e-7));
        diff(d1p, d1m, cd);
        EXPECT_TRUE(near3(d2 + 3, cd, 1e-6));
        diff(d1p + 3, d1m + 3, cd);
        EXPECT_TRUE(near3(d2 + 6, cd, 1e-6));
        diff(d2p, d2m, cd);
        EXPECT_TRUE(near3(d3 + 3, cd, 1e-5));
        diff(d2p + 6, d2m + 6, cd);
        EXPECT_TRUE(near3(d3 + 9, cd, 1e-5));
    }
}

TEST(CylSplsrfEval, FewerThanTwoKnotsComputesNothing) {
    const srf_ptr s = make_cyl_splsrf(kSys, {0.0}, {0.0, 1.0}, cyl_coords().fn());
    double p[3] = {7, 7, 7};
    const double uv[2] = {0.0, 0.5};
    EXPECT_EQ(eval_cyl_splsrf(&s->prim()->cyl_splsrf, 1, uv, p, nullptr, nullptr, nullptr, nullptr),
              K_OK);
    EXPECT_EQ(p[0], 7.0);
}

// ---- SPLSRF2DER -----------------------------------------------------------------------------

// Boundary conditions sampled from a polynomial: the second derivative across the boundary and
// its derivative along it.
void condition_from(prim_splsrf2der* s, const poly_srf& f, int direction, int side, double at) {
    set_2der_boundary(s, direction, side, [&f, direction, at](double t, double d2[3], double x[3]) {
        if (direction == 0) {
            f.der(2, 0, at, t, d2);
            f.der(2, 1, at, t, x);
        } else {
            f.der(0, 2, t, at, d2);
            f.der(1, 2, t, at, x);
        }
    });
}

struct full_eval2 {
    full_eval e;
    double extra[3];
};

full_eval2 eval_2der(const prim_splsrf2der* s, double u, double v) {
    full_eval2 r{};
    const double uv[2] = {u, v};
    r.e.status = eval_splsrf2der(s, 1, uv, r.e.p, r.e.d1, r.e.d2, r.e.d3, r.extra, r.e.n);
    return r;
}

// Degree 5 in u, 3 in v.
poly_srf quintic_in_u() {
    poly_srf p;
    p.c[0][1][0] = 1.0, p.c[0][5][1] = 0.2, p.c[0][4][0] = -0.3, p.c[0][2][3] = 0.1;
    p.c[1][0][1] = 1.0, p.c[1][5][0] = 0.4, p.c[1][3][2] = -0.5;
    p.c[2][4][3] = 0.7, p.c[2][5][1] = 0.2, p.c[2][1][1] = 0.6;
    return p;
}

TEST(Splsrf2derEval, ConditionsAtBothEndsOfOneIntervalReproduceAQuintic) {
    const poly_srf f = quintic_in_u();
    const std::vector<double> us = {0.5, 1.7}, vs = {0.0, 1.0, 2.5};
    const srf_ptr s = make_splsrf2der(us, vs, f.fn());
    prim_splsrf2der* g = &s->prim()->splsrf2der;
    // Without the conditions the cubic basis cannot follow the quintic.
    EXPECT_GT(std::fabs(eval_2der(g, 1.1, 0.4).e.p[2] -
                        [&] {
                            double w[3];
                            f.der(0, 0, 1.1, 0.4, w);
                            return w[2];
                        }()),
              1e-4);
    condition_from(g, f, 0, 0, us[0]);
    condition_from(g, f, 0, 1, us[1]);
    const double points[][2] = {{0.9, 0.4}, {1.3, 1.7}, {0.6, 2.4}, {1.6, 0.05}};
    for (const auto& uv : points) {
        const full_eval2 r = eval_2der(g, uv[0], uv[1]);
        EXPECT_EQ(r.e.status, K_OK);
        expect_matches(f, r.e, uv[0], uv[1], 1e-9);
        double w[3];
        f.der(2, 2, uv[0], uv[1], w);
        EXPECT_TRUE(near3(r.extra, w, 1e-9));
    }
}

// Degree 4 in u, 3 in v.
poly_srf quartic_in_u() {
    poly_srf p;
    p.c[0][1][0] = 1.0, p.c[0][4][1] = 0.3, p.c[0][2][3] = -0.1;
    p.c[1][0][1] = 1.0, p.c[1][4][0] = -0.6, p.c[1][3][2] = 0.2;
    p.c[2][4][3] = 0.5, p.c[2][2][2] = 0.3;
    return p;
}

TEST(Splsrf2derEval, AStartConditionMakesTheFirstIntervalQuartic) {
    const poly_srf f = quartic_in_u();
    const std::vector<double> us = {0.0, 1.0, 2.0}, vs = {0.0, 1.5};
    const srf_ptr s = make_splsrf2der(us, vs, f.fn());
    prim_splsrf2der* g = &s->prim()->splsrf2der;
    condition_from(g, f, 0, 0, us.front());
    for (const auto& uv : {std::pair{0.3, 0.2}, std::pair{0.8, 1.4}, std::pair{0.5, 0.75}})
        expect_matches(f, eval_2der(g, uv.first, uv.second).e, uv.first, uv.second, 1e-9);
    // The second interval stays cubic: its point misses the quartic.
    double w[3];
    f.der(0, 0, 1.5, 0.75, w);
    EXPECT_GT(std::fabs(eval_2der(g, 1.5, 0.75).e.p[2] - w[2]), 1e-3);
}

TEST(Splsrf2derEval, AnEndConditionMakesTheLastIntervalQuartic) {
    const poly_srf f = quartic_in_u();
    const std::vector<double> us = {0.0, 1.0, 2.0}, vs = {0.0, 1.5};
    const srf_ptr s = make_splsrf2der(us, vs, f.fn());
    prim_splsrf2der* g = &s->prim()->splsrf2der;
    condition_from(g, f, 0, 1, us.back());
    for (const auto& uv : {std::pair{1.3, 0.2}, std::pair{1.9, 1.4}, std::pair{2.0, 0.75}})
        expect_matches(f, eval_2der(g, uv.first, uv.second).e, uv.first, uv.second, 1e-9);
    double w[3];
    f.der(0, 0, 0.5, 0.75, w);
    EXPECT_GT(std::fabs(eval_2der(g, 0.5, 0.75).e.p[2] - w[2]), 1e-3);
}

// Degree 4 in u and in v.
poly_srf biquartic() {
    poly_srf p;
    p.c[0][1][0] = 1.0, p.c[0][4][2] = 0.3, p.c[0][2][4] = -0.2;
    p.c[1][0][1] = 1.0, p.c[1][4][4] = 0.1, p.c[1][3][1] = 0.2;
    p.c[2][2][2] = 0.5, p.c[2][4][3] = -0.4, p.c[2][1][4] = 0.25;
    return p;
}

TEST(Splsrf2derEval, ConditionsInBothDirectionsUseTheCornerFourthDerivative) {
    const poly_srf f = biquartic();
    const std::vector<double> us = {0.0, 1.0, 2.0}, vs = {0.0, 0.8, 2.0};
    const srf_ptr s = make_splsrf2der(us, vs, f.fn());
    prim_splsrf2der* g = &s->prim()->splsrf2der;
    condition_from(g, f, 0, 0, us.front());
    condition_from(g, f, 1, 0, vs.front());
    const double uv[2] = {0.35, 0.5};
    const full_eval2 none = eval_2der(g, uv[0], uv[1]);
    double corner[3];
    f.der(2, 2, 0.0, 0.0, corner);
    set_2der_corner(g, 0, corner);
    const full_eval2 r = eval_2der(g, uv[0], uv[1]);
    expect_matches(f, r.e, uv[0], uv[1], 1e-9);
    double w[3];
    f.der(2, 2, uv[0], uv[1], w);
    EXPECT_TRUE(near3(r.extra, w, 1e-9));
    // An absent corner counts as zero: the surfaces differ by the corner's own term,
    // q(tu) q(tv) du^2 dv^2 der4 with q(t) = t^2 (1 - t)^2 / 2.
    const double tu = uv[0] / 1.0, tv = uv[1] / 0.8;
    const double q =
        tu * tu * (1 - tu) * (1 - tu) / 2 * tv * tv * (1 - tv) * (1 - tv) / 2 * 1.0 * 0.8 * 0.8;
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(r.e.p[c] - none.e.p[c], q * corner[c], 1e-12) << c;
}

// Each corner patch between a conditioned u boundary and a conditioned v boundary reads the
// fourth derivative of its own corner: (u start, v start), (u start, v end), (u end, v start),
// (u end, v end).
TEST(Splsrf2derEval, EachCornerPatchReadsItsOwnCorner) {
    const poly_srf f = biquartic();
    const std::vector<double> us = {0.0, 1.0, 2.0}, vs = {0.0, 0.8, 2.0};
    for (int su = 0; su < 2; ++su)
        for (int sv = 0; sv < 2; ++sv) {
            SCOPED_TRACE(testing::Message() << "corner " << 2 * su + sv);
            const srf_ptr s = make_splsrf2der(us, vs, f.fn());
            prim_splsrf2der* g = &s->prim()->splsrf2der;
            const double u0 = su ? us.back() : us.front(), v0 = sv ? vs.back() : vs.front();
            condition_from(g, f, 0, su, u0);
            condition_from(g, f, 1, sv, v0);
            double corner[3];
            f.der(2, 2, u0, v0, corner);
            set_2der_corner(g, 2 * su + sv, corner);
            const double u = su ? 1.6 : 0.35, v = sv ? 1.5 : 0.5;
            const full_eval2 r = eval_2der(g, u, v);
            expect_matches(f, r.e, u, v, 1e-9);
            double w[3];
            f.der(2, 2, u, v, w);
            EXPECT_TRUE(near3(r.extra, w, 1e-9));
        }
}

TEST(Splsrf2derEval, MixedVariantAndStatuses) {
    const poly_srf f = quintic_in_u();
    const std::vector<double> us = {0.5, 1.7, 2.0}, vs = {0.0, 1.0, 2.5};
    const srf_ptr s = make_splsrf2der(us, vs, f.fn());
    prim_splsrf2der* g = &s->prim()->splsrf2der;
    condition_from(g, f, 0, 0, us.front());
    // Interior knots in both directions.
    EXPECT_EQ(eval_2der(g, 1.7, 1.0).e.status, SRF_DER3_NONE);
    EXPECT_EQ(eval_2der(g, 1.0, 1.0).e.status, SRF_DER3_NO_VVV);
    const double uv[2] = {1.7, 1.0};
    double d3[12], p[3], mixed[6], extra[3];
    eval_splsrf2der(g, 1, uv, nullptr, nullptr, nullptr, d3, nullptr, nullptr);
    EXPECT_EQ(eval_splsrf2der_mixed(g, 1, uv, p, nullptr, nullptr, mixed, extra, nullptr), K_OK);
    EXPECT_TRUE(near3(mixed, d3 + 3, 0.0));
    EXPECT_TRUE(near3(mixed + 3, d3 + 6, 0.0));
    // The plain normal rule: Su x Sv, turned for orient -1.
    double n1[3], n2[3];
    const double in[2] = {1.1, 0.3};
    eval_splsrf2der(g, 1, in, nullptr, nullptr, nullptr, nullptr, nullptr, n1);
    eval_splsrf2der(g, -1, in, nullptr, nullptr, nullptr, nullptr, nullptr, n2);
    const double flipped[3] = {-n1[0], -n1[1], -n1[2]};
    EXPECT_TRUE(near3(n2, flipped, 0.0));
    EXPECT_NEAR(n1[0] * n1[0] + n1[1] * n1[1] + n1[2] * n1[2], 1.0, 1e-14);
}

TEST(Splsrf2derEval, AConditionWithoutItsArraysIsReportedAndEvaluatedPlain) {
    const poly_srf f = bicubic();
    const srf_ptr s = make_splsrf2der(kUs, kVs, f.fn());
    prim_splsrf2der* g = &s->prim()->splsrf2der;
    g->crvt_cond[0] = 1; // no u_der2[0] behind it
    full_eval2 r;
    const std::string err = qb_test::stderr_of([&] { r = eval_2der(g, -0.5, 0.3); });
    EXPECT_NE(err.find("eval_splsrf2der"), std::string::npos);
    expect_matches(f, r.e, -0.5, 0.3, 1e-9);
}

TEST(Splsrf2derEval, FewerThanTwoKnotsComputesNothing) {
    geom_test::srf_record empty(SPLSRF2DER);
    double p[3] = {7, 7, 7};
    const double uv[2] = {0.0, 0.0};
    EXPECT_EQ(eval_splsrf2der(&empty.prim()->splsrf2der, 1, uv, p, nullptr, nullptr, nullptr,
                              nullptr, nullptr),
              K_OK);
    EXPECT_EQ(p[0], 7.0);
}

// ---- Evaluation allocates nothing -----------------------------------------------------------

TEST(HermiteEval, EvaluationAllocatesNothing) {
    const poly_srf f = quintic_in_u();
    const srf_ptr plain = make_splsrf(kUs, kVs, f.fn());
    const srf_ptr cyl = make_cyl_splsrf(kSys, kCylUs, kCylVs, cyl_coords().fn());
    const srf_ptr cond = make_splsrf2der({0.5, 1.7}, kVs, f.fn());
    condition_from(&cond->prim()->splsrf2der, f, 0, 0, 0.5);
    condition_from(&cond->prim()->splsrf2der, f, 0, 1, 1.7);
    double p[3], d1[6], d2[9], d3[12], x[6], n[3];
    qb_test::alloc_window window;
    for (int i = 0; i < 50; ++i) {
        const double uv[2] = {0.02 * i, 0.05 * i};
        eval_splsrf_low(&plain->prim()->splsrf, 1, uv, p, d1, d2, d3, n);
        eval_splsrf_pnt(&plain->prim()->splsrf, 1, uv, p, d1, d2, x, x, n);
        eval_cyl_splsrf(&cyl->prim()->cyl_splsrf, 1, uv, p, d1, d2, d3, n);
        eval_splsrf2der(&cond->prim()->splsrf2der, 1, uv, p, d1, d2, d3, x, n);
    }
    EXPECT_EQ(window.count(), 0);
}

// ---- Derivative splines along grid lines ----------------------------------------------------

struct spline_holder {
    sec_entity* e = alloc_spline();
    ~spline_holder() { release_spline(e); }
    sec_spline* s() const { return reinterpret_cast<sec_spline*>(e); }
    int32_t count() const { return xar_count(&s()->params); }
};

TEST(SplsrfIsoSpline, OffAKnotTheLineIsEvaluated) {
    const poly_srf f = bicubic();
    const srf_ptr srf = make_splsrf(kUs, kVs, f.fn());
    struct row {
        int a;
        double x;
    };
    // 0.0002 is beyond the knot tolerance of 0.0001.
    for (const row r : {row{0, 0.3}, row{1, 2.2}, row{0, 0.5002}, row{1, -0.7}}) {
        SCOPED_TRACE(testing::Message() << "direction " << r.a << " at " << r.x);
        spline_holder sp;
        ASSERT_EQ(splsrf_iso_spline(srf->g, r.a, r.x, sp.e), K_OK);
        const std::vector<double>& along = r.a == 0 ? kVs : kUs;
        ASSERT_EQ(sp.count(), static_cast<int32_t>(along.size()));
        EXPECT_EQ(sp.s()->tan_cond, 3);
        for (size_t k = 0; k < along.size(); ++k) {
            const double u = r.a == 0 ? r.x : along[k], v = r.a == 0 ? along[k] : r.x;
            double w[3];
            EXPECT_EQ(sp.s()->params[k], along[k]);
            f.der(r.a == 0 ? 1 : 0, r.a == 0 ? 0 : 1, u, v, w);
            EXPECT_TRUE(near3(sp.s()->i_pnts[k], w, 1e-10));
            f.der(1, 1, u, v, w);
            EXPECT_TRUE(near3(sp.s()->tangts[k], w, 1e-10));
        }
    }
}

TEST(SplsrfIsoSpline, NearAKnotTheGridLineIsTaken) {
    const poly_srf f = bicubic();
    const srf_ptr srf = make_splsrf(kUs, kVs, f.fn());
    // 0.5 + 0.00005 lies within the tolerance of the knot 0.5: the stored Su of that row, which
    // differs from Su at the parameter itself.
    spline_holder sp;
    ASSERT_EQ(splsrf_iso_spline(srf->g, 0, 0.50005, sp.e), K_OK);
    ASSERT_EQ(sp.count(), 4);
    for (size_t k = 0; k < kVs.size(); ++k) {
        double at_knot[3], at_x[3];
        f.der(1, 0, 0.5, kVs[k], at_knot);
        f.der(1, 0, 0.50005, kVs[k], at_x);
        EXPECT_TRUE(near3(sp.s()->i_pnts[k], at_knot, 1e-14));
        EXPECT_FALSE(near3(sp.s()->i_pnts[k], at_x, 1e-9));
        f.der(1, 1, 0.5, kVs[k], at_knot);
        EXPECT_TRUE(near3(sp.s()->tangts[k], at_knot, 1e-14));
    }
    // The v direction: Sv along the u line of the knot v = 1.25.
    ASSERT_EQ(splsrf_iso_spline(srf->g, 1, 1.24996, sp.e), K_OK);
    ASSERT_EQ(sp.count(), 4);
    for (size_t k = 0; k < kUs.size(); ++k) {
        double w[3];
        f.der(0, 1, kUs[k], 1.25, w);
        EXPECT_TRUE(near3(sp.s()->i_pnts[k], w, 1e-14));
        EXPECT_EQ(sp.s()->params[k], kUs[k]);
    }
}

TEST(SplsrfIsoSpline, TheInnerGridOfACylindricalSurface) {
    const cyl_coords k;
    const srf_ptr srf = make_cyl_splsrf(kSys, kCylUs, kCylVs, k.fn());
    spline_holder sp;
    ASSERT_EQ(splsrf_iso_spline(srf->g, 0, 1.4, sp.e), K_OK);
    ASSERT_EQ(sp.count(), 3);
    const double su[3] = {0.0, k.c, k.f}; // d(radius, angle, height)/du
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(near3(sp.s()->i_pnts[i], su, 1e-12));
}

TEST(SplsrfIsoSpline, OtherSurfacesAndBadInput) {
    geom_test::srf_record plane(PLANE);
    spline_holder sp;
    EXPECT_EQ(splsrf_iso_spline(plane.g, 0, 0.5, sp.e), K_NOT_IMPLEMENTED);
    EXPECT_EQ(sp.count(), 0);
    geom_test::srf_record empty(SPLSRF);
    EXPECT_EQ(splsrf_iso_spline(empty.g, 0, 0.5, sp.e), K_FAILED);
    EXPECT_EQ(sp.count(), 0);
    const srf_ptr srf = make_splsrf(kUs, kVs, bicubic().fn());
    const std::string err = qb_test::stderr_of([&] {
        EXPECT_EQ(splsrf_iso_spline(nullptr, 0, 0.5, sp.e), K_INVALID_INPUT);
        EXPECT_EQ(splsrf_iso_spline(srf->g, 2, 0.5, sp.e), K_INVALID_INPUT);
        EXPECT_EQ(splsrf_iso_spline(srf->g, 0, 0.5, nullptr), K_INVALID_INPUT);
    });
    EXPECT_NE(err.find("splsrf_iso_spline"), std::string::npos);
    EXPECT_EQ(sp.count(), 0);
}

} // namespace
