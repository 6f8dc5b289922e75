// The inline sine and cosine of the surface evaluators: exact values where they are known
// exactly, the residues of pi/2 and pi as doubles, signs in each quadrant and of zero, agreement
// with the maths library within one unit in the last place over dense sweeps, and the angles
// that are handed to the library.
#include <geometry/angle_sincos.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace {

// Distance in units in the last place between two finite doubles (zeros of either sign are one
// value).
int64_t ulps_apart(double a, double b) {
    int64_t x, y;
    memcpy(&x, &a, sizeof x);
    memcpy(&y, &b, sizeof y);
    if (x < 0)
        x = std::numeric_limits<int64_t>::min() - x;
    if (y < 0)
        y = std::numeric_limits<int64_t>::min() - y;
    return x > y ? x - y : y - x;
}

struct sc {
    double s, c;
};

sc both(double x) {
    sc r;
    angle_sincos(x, &r.s, &r.c);
    return r;
}

TEST(AngleSincos, ZeroKeepsItsSignInTheSineAndGivesCosineOne) {
    const sc p = both(0.0), m = both(-0.0);
    EXPECT_EQ(p.s, 0.0);
    EXPECT_FALSE(std::signbit(p.s));
    EXPECT_EQ(p.c, 1.0);
    EXPECT_EQ(m.s, 0.0);
    EXPECT_TRUE(std::signbit(m.s));
    EXPECT_EQ(m.c, 1.0);
    // Tiny angles: sin x = x and cos x = 1 to the last bit.
    for (double x : {1e-300, -3e-200, 1e-20, -2.5e-9}) {
        const sc r = both(x);
        EXPECT_EQ(r.s, x) << x;
        EXPECT_EQ(r.c, 1.0) << x;
    }
}

TEST(AngleSincos, KnownValuesAtMultiplesOfPiOverSixAndFourInEveryQuadrant) {
    const double pi = 3.141592653589793, h = std::sqrt(0.5), t = std::sqrt(3.0) / 2;
    struct row {
        double x, s, c;
    };
    // Angles k pi/6 and k pi/4 round to doubles off the exact angle by less than 1e-16, which
    // moves sine and cosine by less than that.
    const row rows[] = {
        {pi / 6, 0.5, t},          {pi / 4, h, h},           {pi / 3, t, 0.5},
        {2 * pi / 3, t, -0.5},     {3 * pi / 4, h, -h},      {5 * pi / 6, 0.5, -t},
        {7 * pi / 6, -0.5, -t},    {5 * pi / 4, -h, -h},     {4 * pi / 3, -t, -0.5},
        {5 * pi / 3, -t, 0.5},     {7 * pi / 4, -h, h},      {11 * pi / 6, -0.5, t},
        {-pi / 6, -0.5, t},        {-3 * pi / 4, -h, -h},    {-5 * pi / 3, t, 0.5},
        {2 * pi + pi / 3, t, 0.5}, {-4 * pi + pi / 4, h, h}, {100 * pi + pi / 6, 0.5, t},
    };
    for (const row& r : rows) {
        const sc v = both(r.x);
        EXPECT_NEAR(v.s, r.s, 3e-14) << r.x;
        EXPECT_NEAR(v.c, r.c, 3e-14) << r.x;
    }
}

TEST(AngleSincos, ResiduesOfPiHalfAndPiAsDoubles) {
    // The double nearest pi/2 lies below it by d = 6.123233995736766e-17, so its cosine is d
    // (to within d^3/6) and its sine 1; the doubles nearest pi and 2 pi lie 2d and 4d below.
    const double d = 6.123233995736766e-17;
    const sc a = both(1.5707963267948966), b = both(3.141592653589793), c = both(6.283185307179586),
             e = both(-1.5707963267948966);
    EXPECT_EQ(a.s, 1.0);
    EXPECT_NEAR(a.c, d, 1e-31);
    EXPECT_NEAR(b.s, 2 * d, 1e-31);
    EXPECT_EQ(b.c, -1.0);
    EXPECT_NEAR(c.s, -4 * d, 1e-31);
    EXPECT_EQ(c.c, 1.0);
    EXPECT_EQ(e.s, -1.0);
    EXPECT_NEAR(e.c, d, 1e-31);
}

TEST(AngleSincos, WithinOneUlpOfTheLibraryOverDenseSweeps) {
    std::mt19937_64 gen(17);
    for (double range : {0.8, 3.2, 7.0, 40.0, 1000.0, 1e6}) {
        std::uniform_real_distribution<double> pick(-range, range);
        int64_t worst_s = 0, worst_c = 0;
        for (int i = 0; i < 200000; ++i) {
            const double x = pick(gen);
            const sc r = both(x);
            worst_s = std::max(worst_s, ulps_apart(r.s, std::sin(x)));
            worst_c = std::max(worst_c, ulps_apart(r.c, std::cos(x)));
        }
        EXPECT_LE(worst_s, 1) << "range " << range;
        EXPECT_LE(worst_c, 1) << "range " << range;
    }
}

TEST(AngleSincos, NearMultiplesOfPiHalfWithinOneUlpOfTheLibrary) {
    // Where the reduced angle is small its bits come from deep in pi/2; a few hundred doubles on
    // each side of k pi/2 for k up to 2^19.
    for (int64_t k : {1, 2, 3, 4, 5, 7, 8, 31, 1000, 524287}) {
        for (double sign : {1.0, -1.0}) {
            double x = sign * double(k) * 1.5707963267948966;
            for (int i = 0; i < 300; ++i)
                x = std::nextafter(x, 0.0);
            for (int i = 0; i < 600; ++i, x = std::nextafter(x, sign * 1e300)) {
                const sc r = both(x);
                ASSERT_LE(ulps_apart(r.s, std::sin(x)), 1) << x;
                ASSERT_LE(ulps_apart(r.c, std::cos(x)), 1) << x;
            }
        }
    }
}

TEST(AngleSincos, HugeAndNonNumberAnglesAreTheLibrarys) {
    for (double x : {1048576.0, -1048576.0, 3.7e7, -1e22, 1e300}) {
        const sc r = both(x);
        EXPECT_EQ(r.s, std::sin(x)) << x;
        EXPECT_EQ(r.c, std::cos(x)) << x;
    }
    for (double x :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        const sc r = both(x);
        EXPECT_TRUE(std::isnan(r.s)) << x;
        EXPECT_TRUE(std::isnan(r.c)) << x;
    }
}

TEST(AngleSincos, TwoAnglesAtOnceGiveEachAngleAloneBitForBit) {
    // Pairs from a sweep, with angles the single form treats apart (zero, tiny, pi/2 as a double,
    // huge, no number) in either lane among them.
    const double apart[] = {0.0,
                            -0.0,
                            1e-300,
                            1.5707963267948966,
                            -3.141592653589793,
                            3.7e7,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
    std::mt19937_64 gen(29);
    std::uniform_real_distribution<double> pick(-60.0, 60.0);
    auto same = [](double a, double b) {
        return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
    };
    for (int i = 0; i < 100000; ++i) {
        double a = pick(gen), b = pick(gen);
        if (i % 97 == 0)
            a = apart[(i / 97) % 8];
        if (i % 89 == 0)
            b = apart[(i / 89) % 8];
        double s0, c0, s1, c1;
        angle_sincos2(a, b, &s0, &c0, &s1, &c1);
        const sc x = both(a), y = both(b);
        ASSERT_TRUE(same(s0, x.s) && same(c0, x.c)) << a << " beside " << b;
        ASSERT_TRUE(same(s1, y.s) && same(c1, y.c)) << b << " beside " << a;
    }
}

TEST(AngleSincos, TheInlineFormsDeclineExactlyTheAnglesTheLibraryAnswers) {
    // Declined: huge, no number, beside a multiple of pi/2 other than zero; the outputs then stay
    // as they were. Taken: zero and tiny angles, and everything else.
    struct row {
        double x;
        bool taken;
    };
    const row rows[] = {{0.0, true},
                        {1e-300, true},
                        {-2e-12, true},
                        {0.5, true},
                        {-1000.25, true},
                        {1.5707963267948966, false},
                        {-6.283185307179586, false},
                        {1048576.0, false},
                        {-1e22, false},
                        {std::numeric_limits<double>::quiet_NaN(), false},
                        {std::numeric_limits<double>::infinity(), false}};
    for (const row& r : rows) {
        double s = 7.0, c = 7.0;
        EXPECT_EQ(angle_sincos_inline(r.x, &s, &c), r.taken) << r.x;
        if (r.taken) {
            EXPECT_LE(ulps_apart(s, std::sin(r.x)), 1) << r.x;
            EXPECT_LE(ulps_apart(c, std::cos(r.x)), 1) << r.x;
        } else {
            EXPECT_EQ(s, 7.0) << r.x;
            EXPECT_EQ(c, 7.0) << r.x;
        }
        // In a pair, a declined angle declines both; two taken ones are taken.
        double out[4] = {7, 7, 7, 7};
        EXPECT_EQ(angle_sincos2_inline(0.5, r.x, &out[0], &out[1], &out[2], &out[3]), r.taken)
            << r.x;
        EXPECT_EQ(angle_sincos2_inline(r.x, -0.5, &out[0], &out[1], &out[2], &out[3]), r.taken)
            << r.x;
    }
}

} // namespace
