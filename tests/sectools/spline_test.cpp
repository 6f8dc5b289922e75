// Interpolating splines: records and their sizes, and evaluation against closed forms: a spline
// whose tangents are those of a cubic reproduces the cubic (and a line the line) exactly, the
// quintic and quartic end pieces of type 59 reproduce polynomials of their degree, one-sided
// limits at knots, closed wrap-around, cylindrical splines as helices.
#include <qb/har.h>
#include <qb/mem.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <qb_test/alloc_counter.h>
#include <sectools/spline.h>

#include <gtest/gtest.h>
#include <math_expect.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

using curve_fn = std::function<void(double u, double out[4][3])>; // point and 3 derivatives

// A record of type `code` made and initialised the way the entity allocator does it.
template <class R>
R* make(int32_t code, void (*init)(sec_entity*)) {
    auto* r = static_cast<R*>(getmem(sizeof(R)));
    r->id = -1;
    r->db_type = SEC_ENT_DB_TYPE;
    r->type = code;
    r->flip = 1;
    init(reinterpret_cast<sec_entity*>(r));
    return r;
}

sec_entity* ent(void* r) {
    return static_cast<sec_entity*>(r);
}

// Fills the arrays of a type-12-layout record with the curve's points and tangents at `us`.
template <class R>
void fill(R* s, const std::vector<double>& us, const curve_fn& c) {
    int32_t n = static_cast<int32_t>(us.size());
    xar_resize(&s->i_pnts, n);
    xar_resize(&s->tangts, n);
    xar_resize(&s->params, n);
    for (int32_t i = 0; i < n; ++i) {
        double v[4][3];
        c(us[i], v);
        s->params[i] = us[i];
        for (int j = 0; j < 3; ++j) {
            s->i_pnts[i][j] = v[0][j];
            s->tangts[i][j] = v[1][j];
        }
    }
}

// (u^3 - 2u, 3u^2 + 1, 2 - u)
void cubic(double u, double o[4][3]) {
    double v[4][3] = {{u * u * u - 2 * u, 3 * u * u + 1, 2 - u},
                      {3 * u * u - 2, 6 * u, -1},
                      {6 * u, 6, 0},
                      {6, 0, 0}};
    for (int m = 0; m < 4; ++m)
        for (int j = 0; j < 3; ++j)
            o[m][j] = v[m][j];
}

void line(double u, double o[4][3]) {
    double v[4][3] = {{1 + 2 * u, -u, 4 + 0.5 * u}, {2, -1, 0.5}, {0, 0, 0}, {0, 0, 0}};
    for (int m = 0; m < 4; ++m)
        for (int j = 0; j < 3; ++j)
            o[m][j] = v[m][j];
}

const std::vector<double> kUneven = {0.0, 0.3, 1.1, 2.0, 2.5};

struct spline_fixture : ::testing::Test {
    sec_spline* s = make<sec_spline>(SEC_ENT_SPLINE, init_spline);
    ~spline_fixture() override { release_spline(ent(s)); }
};

using SplineEval = spline_fixture;

TEST_F(SplineEval, ReproducesALineAndACubicExactly) {
    for (auto c : {line, cubic}) {
        fill(s, kUneven, c);
        const double range = 2.5;
        // Inside pieces, at knots and beyond both ends (the end pieces extend the cubic).
        for (double u : {-0.5, 0.0, 0.1, 0.3, 0.77, 1.1, 1.999, 2.5, 3.0}) {
            double e[4][3], p[3], d1[3], d2[3], d3[3];
            c(u, e);
            int status = eval_spline_ent(ent(s), u, 0, p, d1, d2, d3);
            EXPECT_TRUE(status == SPL_OK || status == SPL_THIRD_AT_KNOT);
            EXPECT_VEC3_NEAR(p, e[0], 1e-12);
            EXPECT_VEC3_NEAR(d1, e[1], 1e-12);
            EXPECT_VEC3_NEAR(d2, e[2], 1e-11);
            if (status == SPL_OK) {
                EXPECT_VEC3_NEAR(d3, e[3], 1e-10);
            }
            // The normalised parameter: derivatives by x = u / range.
            ASSERT_EQ(eval_spline_ent(ent(s), u / range, 1, p, d1, d2, nullptr), SPL_OK);
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(p[j], e[0][j], 1e-12);
                EXPECT_NEAR(d1[j], range * e[1][j], 1e-11);
                EXPECT_NEAR(d2[j], range * range * e[2][j], 1e-10);
            }
        }
    }
}

TEST_F(SplineEval, EndsGiveTheEndPointsAndScaledTangents) {
    fill(s, kUneven, cubic);
    double p[3], d1[3], e[4][3];
    ASSERT_EQ(eval_spline_ent(ent(s), 1.0, 1, p, d1, nullptr, nullptr), SPL_OK);
    EXPECT_VEC3_NEAR(p, s->i_pnts[4], 0);
    cubic(2.5, e);
    for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(d1[j], 2.5 * e[1][j], 1e-12);
    ASSERT_EQ(eval_spline_ent(ent(s), 0.0, 1, p, nullptr, nullptr, nullptr), SPL_OK);
    EXPECT_VEC3_NEAR(p, s->i_pnts[0], 0);
}

// Tangents that are no spline's (each piece its own cubic): derivatives against differences.
TEST_F(SplineEval, DerivativesAgreeWithCentralDifferences) {
    fill(s, kUneven, cubic);
    s->tangts[2][0] = 5.0, s->tangts[2][1] = -3.0, s->tangts[3][2] = 2.0;
    const double h = 1e-6;
    for (double x : {0.05, 0.33, 0.61, 0.97}) {
        double lo[3][3], hi[3][3], mid[4][3];
        eval_spline_ent(ent(s), x - h, 1, lo[0], lo[1], lo[2], nullptr);
        eval_spline_ent(ent(s), x + h, 1, hi[0], hi[1], hi[2], nullptr);
        ASSERT_EQ(eval_spline_ent(ent(s), x, 1, mid[0], mid[1], mid[2], mid[3]), SPL_OK);
        for (int m = 1; m < 4; ++m)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(mid[m][j], (hi[m - 1][j] - lo[m - 1][j]) / (2 * h),
                            1e-5 * (1 + std::fabs(mid[m][j])))
                    << "x " << x << ", derivative " << m;
    }
}

// The second derivative of the Hermite cubic at the ends of piece k, by hand:
//   start: (6 (P1 - P0) - D (4 T0 + 2 T1)) / D^2,   end: (-6 (P1 - P0) + D (2 T0 + 4 T1)) / D^2.
void hermite_second(const sec_spline* s, int k, bool at_end, double out[3]) {
    double d = s->params[k + 1] - s->params[k];
    for (int j = 0; j < 3; ++j) {
        double dp = s->i_pnts[k + 1][j] - s->i_pnts[k][j];
        double t0 = s->tangts[k][j], t1 = s->tangts[k + 1][j];
        out[j] = at_end ? (-6 * dp + d * (2 * t0 + 4 * t1)) / (d * d)
                        : (6 * dp - d * (4 * t0 + 2 * t1)) / (d * d);
    }
}

TEST_F(SplineEval, OneSidedLimitsAtAnInteriorKnot) {
    fill(s, kUneven, cubic);
    s->tangts[2][0] = 5.0; // a kink in the second derivative at u = 1.1
    const double x = 1.1 / 2.5, r2 = 2.5 * 2.5;
    double above[3], below[3];
    hermite_second(s, 2, false, above);
    hermite_second(s, 1, true, below);
    ASSERT_GT(std::fabs(above[0] - below[0]), 1.0);
    double p_plus[3], p_minus[3], d2_plus[3], d2_minus[3], d2[3], d3[3];
    ASSERT_EQ(eval_spline_limit(ent(s), x, +1, p_plus, nullptr, d2_plus), SPL_OK);
    ASSERT_EQ(eval_spline_limit(ent(s), x, -1, p_minus, nullptr, d2_minus), SPL_OK);
    // A parameter on the knot takes the piece above; the third derivative has two values there.
    EXPECT_EQ(eval_spline_ent(ent(s), 1.1, 0, nullptr, nullptr, d2, d3), SPL_THIRD_AT_KNOT);
    const double zero[3] = {0, 0, 0};
    EXPECT_VEC3_NEAR(d3, zero, 0);
    EXPECT_VEC3_NEAR(p_plus, s->i_pnts[2], 1e-13);
    EXPECT_VEC3_NEAR(p_minus, s->i_pnts[2], 1e-13);
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(d2_plus[j], r2 * above[j], 1e-10);
        EXPECT_NEAR(d2_minus[j], r2 * below[j], 1e-10);
        EXPECT_NEAR(d2[j], above[j], 1e-10);
    }
    // The limits are those of the neighbouring parameters.
    double near_below[3], near_above[3];
    eval_spline_ent(ent(s), x - 1e-9, 1, nullptr, nullptr, near_below, nullptr);
    eval_spline_ent(ent(s), x + 1e-9, 1, nullptr, nullptr, near_above, nullptr);
    EXPECT_VEC3_NEAR(near_below, d2_minus, 1e-5);
    EXPECT_VEC3_NEAR(near_above, d2_plus, 1e-5);
    // An open spline has one third derivative at its very ends.
    EXPECT_EQ(eval_spline_ent(ent(s), 0.0, 1, nullptr, nullptr, nullptr, d3), SPL_OK);
    EXPECT_EQ(eval_spline_ent(ent(s), 1.0, 1, nullptr, nullptr, nullptr, d3), SPL_OK);
    EXPECT_NEAR(d3[0], 6 * r2 * 2.5, 1e-9);
}

TEST_F(SplineEval, ThirdDerivativeFromThePieceEnds) {
    fill(s, {0.0, 0.5, 1.5, 2.0}, cubic);
    double out[3];
    ASSERT_EQ(spline_third_der(ent(s), 1.0, 0, out), SPL_OK); // strictly inside piece 1
    const double e[3] = {6, 0, 0};
    EXPECT_VEC3_NEAR(out, e, 1e-11);
    ASSERT_EQ(spline_third_der(ent(s), 0.5, 1, out), SPL_OK);
    for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(out[j], 8 * e[j], 1e-10);
    EXPECT_EQ(spline_third_der(ent(s), 0.5, 0, out), SPL_NONE); // on the interior knot 0.5
    s->params[1] = 1e-12;                                       // a first piece that has no length
    EXPECT_EQ(spline_third_der(ent(s), 5e-13, 0, out), SPL_NEWTON_SHORT);
    resize_spline(ent(s), 1);
    EXPECT_EQ(spline_third_der(ent(s), 0.5, 0, out), SPL_NONE);
}

TEST_F(SplineEval, AZeroLengthLastPieceEvaluatesWithLengthOne) {
    fill(s, {0.0, 1.0, 1.0}, cubic);
    s->i_pnts[2][0] = 99; // the point of the zero-length piece's far end is not reached at u = 1
    double p[3];
    ASSERT_EQ(eval_spline_ent(ent(s), 1.0, 0, p, nullptr, nullptr, nullptr), SPL_OK);
    EXPECT_VEC3_NEAR(p, s->i_pnts[1], 0);
}

TEST_F(SplineEval, SegmentEvaluationAndBadInput) {
    fill(s, kUneven, cubic);
    double p[3], d1[3], d2[3], e[4][3];
    eval_spline_segment(ent(s), 1, 0.7, p, d1, d2);
    cubic(0.7, e);
    EXPECT_VEC3_NEAR(p, e[0], 1e-12);
    EXPECT_VEC3_NEAR(d1, e[1], 1e-12);
    EXPECT_VEC3_NEAR(d2, e[2], 1e-11);
    double untouched[3] = {7, 7, 7};
    eval_spline_segment(ent(s), 4, 0.7, untouched, nullptr, nullptr); // no piece 4 of 5 points
    eval_spline_segment(ent(s), -1, 0.7, untouched, nullptr, nullptr);
    EXPECT_EQ(untouched[0], 7);
    EXPECT_EQ(eval_spline_ent(nullptr, 0.5, 1, p, nullptr, nullptr, nullptr), SPL_NULL_ENTITY);
    xar_resize(&s->tangts, 3); // the arrays no longer agree
    EXPECT_EQ(eval_spline_ent(ent(s), 0.5, 1, p, nullptr, nullptr, nullptr), SPL_NONE);
    resize_spline(ent(s), 1); // one point: nothing written
    EXPECT_EQ(eval_spline_ent(ent(s), 0.5, 1, untouched, nullptr, nullptr, nullptr), SPL_OK);
    EXPECT_EQ(untouched[0], 7);
}

// A closed spline through four points of the unit circle at their angles, with the circle's
// tangents: periodic data.
void circle(double u, double o[4][3]) {
    double c = std::cos(u), s = std::sin(u);
    double v[4][3] = {{c, s, 0}, {-s, c, 0}, {-c, -s, 0}, {s, -c, 0}};
    for (int m = 0; m < 4; ++m)
        for (int j = 0; j < 3; ++j)
            o[m][j] = v[m][j];
}

TEST_F(SplineEval, ClosedSplinesWrapAround) {
    fill(s, {0, kPi / 2, kPi, 3 * kPi / 2, 2 * kPi}, circle);
    s->tan_cond = SPL_COND_CLOSED;
    // The middle of a piece, by hand: (P0 + P1) / 2 + D (T0 - T1) / 8 with D = pi / 2.
    const double m = 0.5 + kPi / 16;
    const struct {
        double x;
        double mid[3];
    } cases[] = {{0.125, {m, m, 0}}, {0.625, {-m, -m, 0}}};
    for (const auto& c : cases) {
        const double x = c.x;
        double p[3], q[3], r[3], d1[3], e1[3];
        ASSERT_EQ(eval_spline_ent(ent(s), x, 1, p, d1, nullptr, nullptr), SPL_OK);
        ASSERT_EQ(eval_spline_ent(ent(s), x + 1, 1, q, e1, nullptr, nullptr), SPL_OK);
        ASSERT_EQ(eval_spline_ent(ent(s), x - 3, 1, r, nullptr, nullptr, nullptr), SPL_OK);
        EXPECT_VEC3_NEAR(p, q, 1e-12);
        EXPECT_VEC3_NEAR(p, r, 1e-12);
        EXPECT_VEC3_NEAR(d1, e1, 1e-11);
        EXPECT_VEC3_NEAR(p, c.mid, 1e-15);
    }
    // Every knot of a closed spline is a join, its start included.
    double d3[3];
    EXPECT_EQ(eval_spline_ent(ent(s), 0.0, 1, nullptr, nullptr, nullptr, d3), SPL_THIRD_AT_KNOT);
    // From below at the start: the end of the last piece, the same point.
    double below[3], d1_below[3], d1_above[3];
    ASSERT_EQ(eval_spline_limit(ent(s), 0.0, -1, below, d1_below, nullptr), SPL_OK);
    ASSERT_EQ(eval_spline_limit(ent(s), 0.0, +1, nullptr, d1_above, nullptr), SPL_OK);
    EXPECT_VEC3_NEAR(below, s->i_pnts[0], 1e-12);
    EXPECT_VEC3_NEAR(d1_below, d1_above, 1e-12);
    // tan_cond 4 with another bit is no closed spline: evaluated open beyond its end.
    s->tan_cond = SPL_COND_CLOSED | SPL_COND_TAN_START;
    double open[3], wrapped[3];
    eval_spline_ent(ent(s), 1.3, 1, open, nullptr, nullptr, nullptr);
    eval_spline_ent(ent(s), 0.3, 1, wrapped, nullptr, nullptr, nullptr);
    EXPECT_GT(std::fabs(open[0] - wrapped[0]) + std::fabs(open[1] - wrapped[1]), 0.1);
}

// ---- Records and sizes ----

TEST_F(SplineEval, FreshRecordAndResizeKeepsData) {
    EXPECT_EQ(s->tan_cond, 0);
    EXPECT_EQ(xar_count(&s->i_pnts), 0);
    EXPECT_EQ(xar_count(&s->tangts), 0);
    EXPECT_EQ(xar_count(&s->params), 0);
    fill(s, {0, 1, 2}, cubic);
    resize_spline(ent(s), 5);
    ASSERT_EQ(xar_count(&s->i_pnts), 5);
    ASSERT_EQ(xar_count(&s->tangts), 5);
    ASSERT_EQ(xar_count(&s->params), 5);
    double e[4][3];
    for (int i = 0; i < 3; ++i) {
        cubic(i, e);
        EXPECT_VEC3_NEAR(s->i_pnts[i], e[0], 0);
        EXPECT_VEC3_NEAR(s->tangts[i], e[1], 0);
        EXPECT_EQ(s->params[i], i);
    }
    resize_spline(ent(s), 2);
    cubic(1, e);
    EXPECT_VEC3_NEAR(s->i_pnts[1], e[0], 0);
    resize_spline(ent(s), -1); // refused
    EXPECT_EQ(xar_count(&s->params), 2);
    resize_spline(ent(s), 0);
    EXPECT_EQ(xar_count(&s->i_pnts), 0);
    EXPECT_EQ(xar_count(&s->tangts), 0);
    EXPECT_EQ(xar_count(&s->params), 0);
}

TEST(SplineRecords, CylindricalRecordStartsWithTheIdentityAndResizes) {
    auto* c = make<sec_cyl_spline>(SEC_ENT_CYL_SPLINE, init_cyl_spline);
    const double identity[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_VEC3_NEAR(c->local_sys[i], identity[i], 0);
    EXPECT_EQ(c->tan_cond, 0);
    EXPECT_EQ(resize_cyl_spline(ent(c), 3), 0);
    c->params[2] = 4.5;
    EXPECT_EQ(resize_cyl_spline(ent(c), 6), 0);
    EXPECT_EQ(c->params[2], 4.5);
    EXPECT_EQ(xar_count(&c->tangts), 6);
    clean_cyl_spline(ent(c));
    rlsmem(c);
}

TEST(SplineRecords, SecondDerivativeBlocks) {
    auto* s = make<sec_spline2nd>(SEC_ENT_SPLINE2ND, init_spline_w_2der);
    EXPECT_EQ(s->der2st, nullptr);
    EXPECT_EQ(s->der2end, nullptr);
    EXPECT_EQ(set_spline_2der(ent(s), nullptr, 1), 0); // nothing to free
    EXPECT_EQ(s->der2st, nullptr);
    const double a[3] = {1, 2, 3}, b[3] = {-4, 5, 6};
    set_spline_2der(ent(s), a, 1);
    double* block = s->der2st;
    set_spline_2der(ent(s), b, 1); // the same block takes the new vector
    EXPECT_EQ(s->der2st, block);
    EXPECT_VEC3_NEAR(s->der2st, b, 0);
    set_spline_2der(ent(s), a, 0);
    EXPECT_VEC3_NEAR(s->der2end, a, 0);
    set_spline_2der(ent(s), nullptr, 0);
    EXPECT_EQ(s->der2end, nullptr);
    release_spline_w_2der(ent(s)); // frees the start block with the record
}

TEST(SplineRecords, SplDataSizesFollowTheDimension) {
    spl_data* d = alloc_spl_data();
    EXPECT_EQ(d->dim, 0);
    d->dim = 2;
    resize_spl_data(d, 4);
    EXPECT_EQ(xar_count(&d->pnts), 8);
    EXPECT_EQ(xar_count(&d->tangts), 8);
    EXPECT_EQ(xar_count(&d->params), 4);
    d->pnts[7] = 3.5;
    resize_spl_data(d, 6);
    EXPECT_EQ(d->pnts[7], 3.5);
    release_spl_data(d);
    release_spl_data(nullptr);
}

// ---- Second-derivative end pieces (type 59) ----

struct poly_case {
    const char* name;
    double a, b;     // parameter range
    double power;    // the curve is (u^power, 0, 0) on [a, b]
    bool start, end; // second derivatives prescribed
};

TEST(Spline2nd, EndPiecesReproducePolynomialsOfTheirDegree) {
    const poly_case cases[] = {
        {"quintic", 0.0, 1.0, 5, true, true},
        {"quartic at the start", 0.0, 2.0, 4, true, false},
        {"quartic at the end", 0.5, 2.0, 4, false, true},
    };
    for (const auto& c : cases) {
        auto* s = make<sec_spline2nd>(SEC_ENT_SPLINE2ND, init_spline_w_2der);
        auto f = [&](double u, double o[4][3]) {
            double n = c.power;
            for (int m = 0; m < 4; ++m)
                o[m][1] = o[m][2] = 0;
            o[0][0] = std::pow(u, n);
            o[1][0] = n * std::pow(u, n - 1);
            o[2][0] = n * (n - 1) * std::pow(u, n - 2);
            o[3][0] = n * (n - 1) * (n - 2) * std::pow(u, n - 3);
        };
        fill(s, {c.a, c.b}, f);
        double e[4][3];
        if (c.start) {
            f(c.a, e);
            set_spline_2der(ent(s), e[2], 1);
        }
        if (c.end) {
            f(c.b, e);
            set_spline_2der(ent(s), e[2], 0);
        }
        for (double u : {c.a, c.a + 0.3 * (c.b - c.a), c.b}) {
            double p[3], d1[3], d2[3], d3[3];
            f(u, e);
            ASSERT_EQ(eval_spline_w_2der(ent(s), u, 0, p, d1, d2, d3), SPL_OK) << c.name;
            EXPECT_NEAR(p[0], e[0][0], 1e-12) << c.name << " at " << u;
            EXPECT_NEAR(d1[0], e[1][0], 1e-11) << c.name << " at " << u;
            EXPECT_NEAR(d2[0], e[2][0], 1e-10) << c.name << " at " << u;
            EXPECT_NEAR(d3[0], e[3][0], 1e-9) << c.name << " at " << u;
        }
        release_spline_w_2der(ent(s));
    }
}

TEST(Spline2nd, InteriorPiecesStayCubicAndClosedOnesWrap) {
    auto* s = make<sec_spline2nd>(SEC_ENT_SPLINE2ND, init_spline_w_2der);
    fill(s, kUneven, cubic);
    double e[4][3];
    cubic(0.0, e);
    set_spline_2der(ent(s), e[2], 1); // the cubic's own: the quartic start piece keeps it
    for (double u : {0.1, 0.9, 2.2}) {
        double p[3], d2[3];
        cubic(u, e);
        ASSERT_EQ(eval_spline_w_2der(ent(s), u, 0, p, nullptr, d2, nullptr), SPL_OK);
        EXPECT_VEC3_NEAR(p, e[0], 1e-12);
        EXPECT_VEC3_NEAR(d2, e[2], 1e-10);
    }
    release_spline_w_2der(ent(s));

    auto* c = make<sec_spline2nd>(SEC_ENT_SPLINE2ND, init_spline_w_2der);
    fill(c, {0, kPi / 2, kPi, 3 * kPi / 2, 2 * kPi}, circle);
    c->tan_cond = SPL_COND_CLOSED;
    double p0[3], p1[3], q0[3], q1[3];
    eval_spline_w_2der(ent(c), 0.0, 1, p0, nullptr, nullptr, nullptr);
    eval_spline_w_2der(ent(c), 1.0, 1, p1, nullptr, nullptr, nullptr);
    eval_spline_w_2der(ent(c), 0.4, 1, q0, nullptr, nullptr, nullptr);
    eval_spline_w_2der(ent(c), -2.6, 1, q1, nullptr, nullptr, nullptr);
    EXPECT_VEC3_NEAR(p0, p1, 0);
    EXPECT_VEC3_NEAR(q0, q1, 1e-12);
    release_spline_w_2der(ent(c));
}

TEST(SplineBases, QuinticAndQuarticBasesMeetTheirEndConditions) {
    // Each function is 1 in exactly one end condition (value, slope or second derivative at
    // one end) and 0 in the others.
    double v0[6], d0[6], s0[6], v1[6], d1[6], s1[6];
    quintic_hermite_basis(0.0, v0, d0, s0, nullptr);
    quintic_hermite_basis(1.0, v1, d1, s1, nullptr);
    const double conditions[6][6] = {{1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0},
                                     {0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}};
    for (int j = 0; j < 6; ++j) {
        const double got[6] = {v0[j], v1[j], d0[j], d1[j], s0[j], s1[j]};
        EXPECT_TRUE(qbtest::vec_near(got, conditions[j], 6, 1e-15)) << "quintic " << j;
    }
    for (int start = 0; start < 2; ++start) {
        quartic_hermite_basis(0.0, v0, d0, s0, nullptr, start);
        quartic_hermite_basis(1.0, v1, d1, s1, nullptr, start);
        for (int j = 0; j < 5; ++j) {
            const double got[5] = {v0[j], v1[j], d0[j], d1[j], start ? s0[j] : s1[j]};
            EXPECT_TRUE(qbtest::vec_near(got, conditions[j], 5, 1e-15))
                << "quartic " << j << " start " << start;
        }
    }
}

// ---- Huge splines, spl_data, cylindrical splines ----

TEST(SplineHuge, SegmentedArraysEvaluateLikeGrowableOnes) {
    auto* h = make<sec_huge_spline>(SEC_ENT_HUGE_SPLINE, init_huge_spline);
    for (double u : kUneven) {
        double e[4][3];
        cubic(u, e);
        har_append(h->params, 1, &u);
        har_append(h->i_pnts, 1, e[0]);
        har_append(h->tangts, 1, e[1]);
    }
    for (double x : {0.1, 0.5, 0.93}) {
        double p[3], d2[3], e[4][3];
        cubic(2.5 * x, e);
        ASSERT_EQ(eval_spline_ent(ent(h), x, 1, p, nullptr, d2, nullptr), SPL_OK);
        EXPECT_VEC3_NEAR(p, e[0], 1e-12);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(d2[j], 6.25 * e[2][j], 1e-10);
    }
    resize_huge_spline(ent(h), 2);
    EXPECT_EQ(har_total(h->params), 2);
    EXPECT_EQ(*static_cast<double*>(har_access(h->params, 1)), 0.3);
    release_huge_spline(ent(h));
}

TEST(SplData, ReproducesAPlaneCubicAndWrapsWhenClosed) {
    spl_data* d = alloc_spl_data();
    d->dim = 2;
    const std::vector<double> us = {-1.0, 0.0, 0.5, 2.0};
    resize_spl_data(d, 4);
    auto f = [](double u, double o[3][2]) {
        o[0][0] = u * u * u, o[0][1] = 1 - u * u;
        o[1][0] = 3 * u * u, o[1][1] = -2 * u;
        o[2][0] = 6 * u, o[2][1] = -2;
    };
    for (int i = 0; i < 4; ++i) {
        double e[3][2];
        f(us[i], e);
        d->params[i] = us[i];
        d->pnts[2 * i] = e[0][0], d->pnts[2 * i + 1] = e[0][1];
        d->tangts[2 * i] = e[1][0], d->tangts[2 * i + 1] = e[1][1];
    }
    for (double u : {-1.0, -0.2, 0.7, 2.0}) {
        double p[2], d1[2], d2[2], e[3][2];
        f(u, e);
        eval_spl_data(d, u, 0, p, d1, d2);
        EXPECT_VEC2_NEAR(p, e[0], 1e-12);
        EXPECT_VEC2_NEAR(d1, e[1], 1e-12);
        EXPECT_VEC2_NEAR(d2, e[2], 1e-11);
        eval_spl_data(d, (u + 1) / 3, 1, p, d1, nullptr);
        EXPECT_VEC2_NEAR(p, e[0], 1e-12);
        EXPECT_NEAR(d1[0], 3 * e[1][0], 1e-11);
    }
    d->tan_cond = SPL_COND_CLOSED;
    double a[2], b[2];
    eval_spl_data(d, 0.0, 1, a, nullptr, nullptr);
    eval_spl_data(d, 1.0, 1, b, nullptr, nullptr);
    EXPECT_VEC2_NEAR(a, b, 0);
    xar_resize(&d->tangts, 3); // too short for four parameters: nothing written
    double untouched[2] = {7, 7};
    eval_spl_data(d, 0.5, 1, untouched, nullptr, nullptr);
    EXPECT_EQ(untouched[0], 7);
    release_spl_data(d);
}

TEST(SplineCyl, AHelixInALocalSystem) {
    auto* c = make<sec_cyl_spline>(SEC_ENT_CYL_SPLINE, init_cyl_spline);
    // (r, a, h) = (2, u, 3u) over u in [0, pi]: linear data that the cubic pieces reproduce.
    const double us[3] = {0.0, 1.0, kPi};
    resize_cyl_spline(ent(c), 3);
    for (int i = 0; i < 3; ++i) {
        c->params[i] = us[i];
        c->i_pnts[i][0] = 2, c->i_pnts[i][1] = us[i], c->i_pnts[i][2] = 3 * us[i];
        c->tangts[i][0] = 0, c->tangts[i][1] = 1, c->tangts[i][2] = 3;
    }
    // Local axes X = (0, 1, 0), Y = (0, 0, 1), Z = (1, 0, 0), origin (5, 6, 7).
    const double ax[3] = {0, 1, 0}, ay[3] = {0, 0, 1}, az[3] = {1, 0, 0}, origin[3] = {5, 6, 7};
    put_vectors(c->local_sys, ax, ay, az, origin);
    for (double t : {0.0, 0.2, 0.75}) {
        const double u = kPi * t, w = kPi, co = std::cos(u), si = std::sin(u);
        // In local (X, Y, Z) terms, derivatives by t = u / pi.
        const double local[4][3] = {{2 * co, 2 * si, 3 * u},
                                    {-2 * w * si, 2 * w * co, 3 * w},
                                    {-2 * w * w * co, -2 * w * w * si, 0},
                                    {2 * w * w * w * si, -2 * w * w * w * co, 0}};
        double got[4][3];
        int status = eval_cyl_spline(ent(c), t, 1, got[0], got[1], got[2], got[3]);
        for (int m = 0; m < 4; ++m) {
            const double world[3] = {local[m][2] + (m == 0 ? 5 : 0), local[m][0] + (m == 0 ? 6 : 0),
                                     local[m][1] + (m == 0 ? 7 : 0)};
            if (m == 3 && status == SPL_THIRD_AT_KNOT)
                continue;
            EXPECT_VEC3_NEAR(got[m], world, 1e-10) << "t " << t << ", derivative " << m;
        }
    }
    // On the interior knot (u = 1) the third derivative is not available.
    double d3[3] = {1, 1, 1};
    EXPECT_EQ(eval_cyl_spline(ent(c), 1.0 / kPi, 1, nullptr, nullptr, nullptr, d3),
              SPL_THIRD_AT_KNOT);
    const double zero[3] = {0, 0, 0};
    EXPECT_VEC3_NEAR(d3, zero, 0);
    clean_cyl_spline(ent(c));
    rlsmem(c);
}

TEST(SplineEvaluation, AllocatesNothing) {
    auto* s = make<sec_spline>(SEC_ENT_SPLINE, init_spline);
    fill(s, kUneven, cubic);
    auto* w = make<sec_spline2nd>(SEC_ENT_SPLINE2ND, init_spline_w_2der);
    fill(w, kUneven, cubic);
    const double a[3] = {1, 2, 3};
    set_spline_2der(ent(w), a, 1);
    auto* c = make<sec_cyl_spline>(SEC_ENT_CYL_SPLINE, init_cyl_spline);
    fill(c, kUneven, cubic);
    double p[3], d1[3], d2[3], d3[3], sum = 0;
    {
        qb_test::alloc_window window;
        for (int i = 0; i <= 100; ++i) {
            double x = i / 100.0;
            eval_spline_ent(ent(s), x, 1, p, d1, d2, d3);
            sum += p[0];
            eval_spline_w_2der(ent(w), x, 1, p, d1, d2, d3);
            sum += p[0];
            eval_cyl_spline(ent(c), x, 1, p, d1, d2, d3);
            sum += p[0];
            eval_spline_limit(ent(s), x, -1, p, d1, d2);
            sum += p[0];
        }
        EXPECT_EQ(window.count(), 0);
    }
    EXPECT_TRUE(std::isfinite(sum));
    release_spline(ent(s));
    release_spline_w_2der(ent(w));
    clean_cyl_spline(ent(c));
    rlsmem(c);
}

} // namespace
