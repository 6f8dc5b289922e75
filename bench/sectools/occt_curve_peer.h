// The same B-spline curves built and changed through Open CASCADE's Geom_BSplineCurve, so that
// the knot benchmarks print our time over the peer's in one run. Compiled only when the peer is
// installed; the library has nothing of it.
#pragma once

#include <memory>

namespace peer {

struct curve; // opaque: a Geom_BSplineCurve handle

// Poles (3 doubles each), optional weights, distinct knots with multiplicities.
std::shared_ptr<curve> make_bspline_curve(int npoles, const double* poles, const double* weights,
                                          int degree, int nknots, const double* knots,
                                          const int* mults);

// A copy of the curve with each of the n knots inserted once; answers a checksum (the pole
// count) so that the work is kept.
double copy_and_insert(const curve& c, int n, const double* knots);

// A copy of the curve with its degree raised to `degree`; answers the pole count.
double copy_and_elevate(const curve& c, int degree);

// The curve's whole length to the tolerance tol (GCPnts_AbscissaPoint::Length).
double curve_length(const curve& c, double tol);

} // namespace peer
