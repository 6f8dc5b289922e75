// Open CASCADE's point projection and face classification on the same surfaces and faces as the
// topology benchmark, so that it can print our time over the peer's in one run. Compiled only
// when the peer's modelling libraries are installed; nothing of it is part of the library.
#pragma once

#include "../geometry/occt_peer.h"

#include <memory>

namespace peer {

// Projects n points (3 doubles each) onto s within the uv box [u0, u1] x [v0, v1]. With
// keep_grid the projector is set up once and reused for every point (its sample grid is
// kept, as our caller-held cache); without it a projector is built per point, as a caller that
// projects one point would. Returns the number of points whose nearest foot is not at
// distance `expect` (within 1e-6), so that the run shows both sides answer the same question.
int project(const surface& s, double u0, double u1, double v0, double v1, int n, const double* pts,
            double expect, bool keep_grid);

struct face; // opaque: a planar face with its classifier's data

// The plane z = 0 (u = x, v = y) bounded by the closed polygon of n corners (2 doubles each).
std::shared_ptr<face> make_polygon_face(int n, const double* corners);

// Classifies n uv points (2 doubles each); returns how many are inside.
int classify(const face& f, int n, const double* uv);

} // namespace peer
