// Sine and cosine of one angle, inline, for the evaluators of the surfaces of revolution: the
// call into the maths library costs more than the rest of such an evaluation, and a parameter
// angle mostly lies within a few turns of zero.
//
// The angle is reduced to r = x - n pi/2, |r| <= pi/4, with pi/2 split into parts short enough
// that n times the leading ones is exact, and r carried as a sum hi + lo; two polynomials of
// minimal error give sin r and cos r, and the quadrant n mod 4 swaps and signs them without a
// branch. The error is below one unit in the last place, as the library's. Angles of size 2^20
// and more, those that are no numbers, and those within 2^-40 of a multiple of pi/2 other than
// zero (where the reduction would cancel too many of its bits) go to the library's sincos.
#pragma once

#include <math.h>
#include <stdint.h>
#include <string.h>

namespace angle_trig {

// 2/pi, and pi/2 in parts: two of 33 bits each, and the rest.
constexpr double TWO_OVER_PI = 6.36619772367581382433e-01;
constexpr double PI_2_A = 1.57079632673412561417e+00;
constexpr double PI_2_B = 6.07710050630396597660e-11;
constexpr double PI_2_B_TAIL = 2.02226624879595063154e-21;
// Adding and subtracting 1.5 * 2^52 rounds a double below 2^51 to an integer.
constexpr double ROUND_SHIFT = 6755399441055744.0;
constexpr double MAX_ANGLE = 1048576.0;               // 2^20
constexpr double MIN_REDUCED = 9.094947017729282e-13; // 2^-40

// sin(hi + lo) - hi and cos(hi + lo) on |hi + lo| <= pi/4, lo below half an ulp of hi.
// T is a double or a pair of them, each lane computed as the double alone.
template <class T>
[[gnu::always_inline]] inline T sin_reduced(T x, T y) {
    constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                     S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                     S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
    // The polynomial in z = x^2 summed in pairs (z^2 = w), which shortens the chain of
    // dependent operations; its terms are far below the leading x.
    const T z = x * x, v = z * x, w = z * z;
    const T r = (S2 + z * S3) + w * ((S4 + z * S5) + w * S6);
    return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

template <class T>
[[gnu::always_inline]] inline T cos_reduced(T x, T y) {
    constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                     C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                     C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
    const T z = x * x, w = z * z;
    const T r = z * ((C1 + z * C2) + w * C3) + w * w * ((C4 + z * C5) + w * C6);
    const T hz = 0.5 * z, h = 1.0 - hz;
    return h + (((1.0 - h) - hz) + (z * r - x * y));
}

inline uint64_t bits_of(double d) {
    uint64_t b;
    memcpy(&b, &d, sizeof b);
    return b;
}

inline double from_bits(uint64_t b) {
    double d;
    memcpy(&d, &b, sizeof d);
    return d;
}

// The library's answer, out of line: the rare angles cost a call, the common ones no frame.
[[gnu::noinline, gnu::cold]] inline void sincos_by_library(double x, double* s, double* c) {
    *s = sin(x);
    *c = cos(x);
}

} // namespace angle_trig

// *s = sin x, *c = cos x, and true; false, with *s and *c unset, for an angle that only the
// library answers. A caller that hands such angles to a path of its own calls nothing here.
[[gnu::always_inline]] inline bool angle_sincos_inline(double x, double* s, double* c) {
    using namespace angle_trig;
    const double shifted = x * TWO_OVER_PI + ROUND_SHIFT;
    const double fn = shifted - ROUND_SHIFT;
    const uint64_t n = bits_of(shifted); // n in its low bits, in two's complement
    // Two steps of the reduction, each keeping the rounding error of its subtraction.
    const double r1 = x - fn * PI_2_A;
    const double w1 = fn * PI_2_B;
    const double r2 = r1 - w1;
    const double w2 = fn * PI_2_B_TAIL - ((r1 - r2) - w1);
    const double hi = r2 - w2;
    const double lo = (r2 - hi) - w2;
    // One test in the common case; a tiny angle (n = 0, nothing reduced) stays here.
    if (!(fabs(x) < MAX_ANGLE) || fabs(hi) < MIN_REDUCED) {
        if (!(fn == 0.0 && fabs(x) < MAX_ANGLE))
            return false;
    }
    const double sr = sin_reduced(hi, lo), cr = cos_reduced(hi, lo);
    // Quadrant q = n mod 4: (sin, cos) is (sr, cr), (cr, -sr), (-sr, -cr), (-cr, sr); swapped
    // and signed on the bits, without a branch.
    const uint64_t swap = 0 - (n & 1), sb = bits_of(sr), cb = bits_of(cr);
    const uint64_t s_bits = sb ^ ((sb ^ cb) & swap), c_bits = cb ^ ((sb ^ cb) & swap);
    const uint64_t sign = uint64_t(1) << 63;
    *s = from_bits(s_bits ^ ((n << 62) & sign));
    *c = from_bits(c_bits ^ (((n + 1) << 62) & sign));
    return true;
}

// *s = sin x, *c = cos x.
[[gnu::always_inline]] inline void angle_sincos(double x, double* s, double* c) {
    if (!angle_sincos_inline(x, s, c))
        angle_trig::sincos_by_library(x, s, c);
}

namespace angle_trig {
typedef double pair __attribute__((vector_size(16)));
typedef uint64_t pair_bits __attribute__((vector_size(16)));
typedef int64_t pair_mask __attribute__((vector_size(16)));
} // namespace angle_trig

// angle_sincos_inline of two angles at once, both in the lanes of one pair of doubles: each
// result is the one angle_sincos gives, bit for bit, at about the cost of one; false, with nothing
// set, when either angle is one that angle_sincos_inline declines.
[[gnu::always_inline]] inline bool angle_sincos2_inline(double x0, double x1, double* s0,
                                                        double* c0, double* s1, double* c1) {
    using namespace angle_trig;
    const pair x = {x0, x1};
    const pair shifted = x * TWO_OVER_PI + ROUND_SHIFT;
    const pair fn = shifted - ROUND_SHIFT;
    const pair_bits n = (pair_bits)shifted;
    const pair r1 = x - fn * PI_2_A;
    const pair w1 = fn * PI_2_B;
    const pair r2 = r1 - w1;
    const pair w2 = fn * PI_2_B_TAIL - ((r1 - r2) - w1);
    const pair hi = r2 - w2;
    const pair lo = (r2 - hi) - w2;
    const uint64_t sign_bit = uint64_t(1) << 63;
    const pair_bits magnitude = {~sign_bit, ~sign_bit}, sign = {sign_bit, sign_bit};
    const pair ax = (pair)((pair_bits)x & magnitude), ahi = (pair)((pair_bits)hi & magnitude);
    const pair_mask rare = ~(ax < MAX_ANGLE) | ((ahi < MIN_REDUCED) & (fn != 0.0));
    if (rare[0] | rare[1])
        return false;
    const pair sr = sin_reduced(hi, lo), cr = cos_reduced(hi, lo);
    const pair_bits swap = 0 - (n & 1), sb = (pair_bits)sr, cb = (pair_bits)cr;
    const pair_bits s_bits = sb ^ ((sb ^ cb) & swap), c_bits = cb ^ ((sb ^ cb) & swap);
    const pair s = (pair)(s_bits ^ ((n << 62) & sign));
    const pair c = (pair)(c_bits ^ (((n + 1) << 62) & sign));
    *s0 = s[0];
    *c0 = c[0];
    *s1 = s[1];
    *c1 = c[1];
    return true;
}

// angle_sincos of two angles.
[[gnu::always_inline]] inline void angle_sincos2(double x0, double x1, double* s0, double* c0,
                                                 double* s1, double* c1) {
    if (!angle_sincos2_inline(x0, x1, s0, c0, s1, c1)) {
        angle_sincos(x0, s0, c0);
        angle_sincos(x1, s1, c1);
    }
}
