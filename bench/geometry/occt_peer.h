// The same surfaces built and evaluated through Open CASCADE's Geom classes, so that the
// benchmark can print our time over the peer's in one run. Compiled only when the peer is
// installed; nothing of it is part of the library.
#pragma once

#include <memory>

namespace peer {

struct surface; // opaque: a Geom_Surface handle

// Local system as in our records: axes X, Y, Z (as columns of rows 0..2) and origin.
struct frame {
    double x[3], y[3], z[3], o[3];
};

std::shared_ptr<surface> make_plane(const frame& f);
std::shared_ptr<surface> make_cylinder(const frame& f, double radius);
// Cone with its apex at the origin of f; OCCT measures v along the generatrix from a reference
// circle, which costs the same per evaluation.
std::shared_ptr<surface> make_cone(const frame& f, double half_angle, double ref_radius);
std::shared_ptr<surface> make_torus(const frame& f, double r1, double r2);
// u the longitude from X, v the latitude from the plane of X and Y, as our sphere.
std::shared_ptr<surface> make_sphere(const frame& f, double radius);
// Control net nu x nv (u-major, 3 doubles each), optional weights, distinct knots with
// multiplicities per direction.
std::shared_ptr<surface> make_bspline(int nu, int nv, const double* poles, const double* weights,
                                      int udeg, int vdeg, int nku, const double* uknots,
                                      const int* umults, int nkv, const double* vknots,
                                      const int* vmults);

// Evaluates n (u, v) pairs; level 0: D0, 1: D1, 2: D2. Returns a checksum so that the
// compiler keeps the work.
double eval(const surface& s, int level, int n, const double* uv);

} // namespace peer
