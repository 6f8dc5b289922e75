// Principal curvatures of a B-spline surface through Open CASCADE (GeomLProp_SLProps), as an
// independent peer of our own. Compiled only where Open CASCADE is installed.
#pragma once

#include <vector>

namespace occt_peer {

// A B-spline surface: control net nu x nv (u-major, three doubles a point), weights (empty for
// a polynomial surface), degrees and the full knot vectors (repeated knots written out).
struct bspline_in {
    int nu = 0, nv = 0;
    int udeg = 0, vdeg = 0;
    std::vector<double> poles;
    std::vector<double> weights;
    std::vector<double> uknots, vknots;
};

// The peer's normal (unit D1U x D1V), largest and smallest curvature with their directions at
// (u, v). False where the peer cannot tell the curvatures.
bool principal_curvatures(const bspline_in& s, double u, double v, double normal[3], double k[2],
                          double dir_max[3], double dir_min[3]);

} // namespace occt_peer
