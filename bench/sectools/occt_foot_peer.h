// The foot of a point on a B-spline curve through Open CASCADE's GeomAPI_ProjectPointOnCurve, so
// that the foot benchmark prints our time over the peer's in one run. Compiled only when the
// peer's modelling libraries are installed; the library has nothing of it.
#pragma once

#include "occt_curve_peer.h"

namespace peer {

// The nearest projection of the point (3 doubles) on the curve: its curve parameter in *u and
// its distance as the answer; -1 when the peer finds no projection.
double project_point(const curve& c, const double* point, double* u);

} // namespace peer
