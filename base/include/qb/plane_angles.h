// Angles in a plane: the stable form of the period window, the sweep test of two-dimensional
// vectors, and the equality of two reals at working precision.
#pragma once
#include <qb/export.h>

QB_BEGIN_C

// Relative gap under which floating_equal counts two reals as one (and its floor for zero).
#define QB_FLOATING_EQUAL_EPS 1e-12

// As adjust_angle (whole turns into the window of half a turn each side of reference), except
// that an angle already within the closed window [reference - pi, reference + pi], widened by
// rounding of one turn (1e-12 radians), is left exactly as it is: an angle lying on the window's
// edge does not jump by a turn depending on the last bit. A null angle is reported.
QB_API void adjust_angle_stable(double reference, double* angle);

// 1 when the two-dimensional vector d lies in the counter-clockwise sweep from a to b (from a
// through to b, both ends included), allowing d to stand outside by the distance tol measured at
// d's own length; else 0. Equal directions of a and b sweep nothing but that direction. A vector
// of no length (or a null argument, reported) answers 0.
QB_API int between_2_vect2d(const double a[2], const double b[2], const double d[2], double tol);

// 1 when a and b are equal within QB_FLOATING_EQUAL_EPS relatively, or both are smaller than it
// in magnitude (zero); else 0. A NaN is never equal.
QB_API int floating_equal(double a, double b);

// The vector v turned by +90 degrees about the z axis: (-v.y, v.x, v.z) (out may be v).
QB_API void rotate_plus_90(const double v[3], double out[3]);

QB_END_C
