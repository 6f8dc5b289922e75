// Planes, lines and circles fitted to point sets, with their largest deviations. A point set is
// a growable array of points (qb/xar.h), passed by its holder; its count is the array's count.
// A plane is a local system (x axis, y axis, normal, origin) with its origin at the points'
// mean.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

// Planarity status of best_plane_of_points.
enum pnt_fit_planarity : int32_t {
    PNT_FIT_NO_POINTS = -1,
    PNT_FIT_NOT_PLANAR = 0, // the largest deviation reaches the tolerance
    PNT_FIT_PLANAR = 1,
    PNT_FIT_ON_LINE = 2,  // every point within the tolerance of one line
    PNT_FIT_ON_POINT = 3, // every point within the tolerance of the first point
};

// What a circle fit is given and what it answers; every output is optional.
struct arc_fit_request {
    sec_vec3* const* points; // holder of the point array
    double tol;              // largest deviation of the points from their plane
    double* max_dev;         // largest distance of a point from the circle, in the plane
    double* radius;
    double* centre; // three doubles
    double* normal; // three doubles: the plane's normal
};

QUARNEL_BEGIN_C

// The best plane and the largest distance of a point from it; status (optional) as above.
// stable: two-pass covariance and well-defined axes for repeated eigenvalues; else one pass.
double best_plane_of_points(sec_vec3* const* points, sec_sys43 plane, double tol, int32_t* status,
                            int stable);
// The worker, with optional point weights (a growable array of doubles, one per point).
double best_plane_of_points_low(sec_vec3* const* points, double* const* weights, sec_sys43 plane,
                                double tol, int32_t* status, int stable);
// The line through the mean along the unit direction of largest spread, and the largest
// distance of a point from it.
double best_line_of_points(sec_vec3* const* points, double mean[3], double direction[3],
                           int stable);
// The largest |direction x (p - point)| over the points (direction a unit vector).
double max_dist_from_line(sec_vec3* const* points, const double point[3],
                          const double direction[3]);

// The circle in the points' best plane by geometric least squares (refined by Powell's
// method): 1 fitted, 0 not (fewer than three points, not planar within tol, no starting
// circle or the minimiser failed).
int best_average_arc(const arc_fit_request* request);
// The same by linear least squares: 1 or 0. A non-positive tol skips the planarity test.
int fit_circle_lsq(const arc_fit_request* request);
// Its worker in a given plane.
int fit_circle_lsq_in_plane(const arc_fit_request* request, const sec_sys43 plane);
// The linear least-squares circle of n two-dimensional points: 0, or K_NONE_FOUND (100) for a
// singular system (nothing written).
int circle_lsq_2d(int32_t n, const double (*points)[2], double centre[2], double* radius);
// The centre of the circle through three two-dimensional points: 1, or 0 (nothing written) when
// they are collinear.
int circle_3pnts_2d(const double a[2], const double b[2], const double c[2], double centre[2]);

QUARNEL_END_C
