// The intersection of two B-spline curves through Open CASCADE: in the plane by
// Geom2dAPI_InterCurveCurve, in space by the extrema of GeomAPI_ExtremaCurveCurve, so that the
// curve/curve benchmark prints our time over the peer's in one run. Compiled only when the
// peer's modelling libraries are installed; the library has nothing of it.
#pragma once

#include "occt_curve_peer.h"

#include <memory>

namespace peer {

struct curve2d; // opaque: a Geom2d_BSplineCurve handle

// Poles (3 doubles each, z dropped), distinct knots with multiplicities.
std::shared_ptr<curve2d> make_bspline_curve2d(int npoles, const double* poles, int degree,
                                              int nknots, const double* knots, const int* mults);

// The number of crossing points of the two plane curves within tol.
int intersect_2d(const curve2d& a, const curve2d& b, double tol);

// The number of extrema of the distance between the two space curves whose distance is below
// tol (their common points).
int extrema_common_points(const curve& a, const curve& b, double tol);

} // namespace peer
