// The peer's curve record behind the opaque peer::curve, for the peer sources that work on it.
// Compiled only when the peer is installed.
#pragma once

#include <Geom_BSplineCurve.hxx>

namespace peer {

struct curve {
    Handle(Geom_BSplineCurve) c;
};

} // namespace peer
