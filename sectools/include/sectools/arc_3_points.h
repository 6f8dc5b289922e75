// The circle through three points: its radius, centre, plane axes and the angle from the first
// point to the third, turning through the second.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

QUARNEL_BEGIN_C

// Statuses of arc_3_points.
enum arc3_status : int32_t {
    ARC3_FOUND = 0,     // a circle through the three points
    ARC3_COLLINEAR = 1, // collinear or coincident points: no circle
    ARC3_AT_CENTRE = 2, // the third point lies at the centre of the circle of the first two
};

// The radius given for a triple that makes no circle.
inline constexpr double ARC3_NO_RADIUS = 1e11;

// The circle through p, q and r (three doubles each). The x axis is the unit vector from the
// centre to p, the y axis lies in the circle's plane a quarter turn on towards q (the plane's
// normal is (q - p) x (r - p)); the angle is that of r about the centre from p, in [0, 2 pi).
// Every output may be null. Lengths |q - p| and |r - p| not above `tol` count as zero.
// A triple without a circle answers ARC3_COLLINEAR with the radius 1e11 and the angle
// |r - p| / 1e11 (2 pi less that when q and r lie on opposite sides of p, or r is p), the centre
// and axes not written; ARC3_AT_CENTRE (r within tol of the centre, or exactly there for tol 0)
// gives the centre and axes, the radius 1e11 and an angle as for a collinear triple. Without an
// angle output the third point is not tested against the centre.
QUARNEL_API int arc_3_points_tol(const double* p, const double* q, const double* r, double tol,
                                 double* radius, double* centre, double* x_axis, double* y_axis,
                                 double* angle);
// arc_3_points_tol with tolerance 0.
QUARNEL_API int arc_3_points(const double* p, const double* q, const double* r, double* radius,
                             double* centre, double* x_axis, double* y_axis, double* angle);

QUARNEL_END_C
