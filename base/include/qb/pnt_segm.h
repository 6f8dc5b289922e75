// Points and segments in space: whether two points agree within a tolerance, and the closest
// points of two segments.
#pragma once
#include <stdint.h>

#include <qb/export.h>

QB_BEGIN_C

// 0 when the points agree within `tol` (their distance is at most tol), else 1; 1 also for a
// null point or a coordinate that is not a number.
QB_API int compare_xyz_points(const double a[3], const double b[3], double tol);

// The squared distance between the closest points of the segments a0-a1 and b0-b1. u1 and u2
// (each optional) receive the closest points' fractions along each segment, in [0, 1]. parallel
// (optional) receives 1 when the segments' directions are parallel (the sine of their angle below
// 1e-6), else 0; parallel segments report the closest pair that starts from the first point of
// their overlap. A segment without length counts as its first point.
QB_API double dist_segm_segm_sqr(const double a0[3], const double a1[3], const double b0[3],
                                 const double b1[3], double* u1, double* u2, int32_t* parallel);

QB_END_C
