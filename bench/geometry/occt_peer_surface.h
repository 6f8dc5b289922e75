// The peer's surface handle behind the opaque peer::surface, for the peer files that use it.
#pragma once

#include <Geom_Surface.hxx>

namespace peer {

struct surface {
    Handle(Geom_Surface) s;
};

} // namespace peer
