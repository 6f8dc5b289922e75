// Mass-property helpers of the base library: moving a mass, its centre and its second-moment
// tensor between frames, principal axes of a symmetric tensor, rotation (Euler) angles of a set of
// axes, and small frame utilities.
//
// A second-moment tensor is double[3][3], symmetric: T[i][j] = integral of x_i x_j dm about the
// origin of its frame (the inertia tensor is trace(T) 1 - T). Axes sets are double[3][3] with
// one unit axis per ROW. Frames are the 4 x 3 transforms of qb/vec.h.
#pragma once
#include <stdint.h>

#include <qb/export.h>

QB_BEGIN_C

// Moves a body of mass `mass` whose centre is `centre` and whose second-moment tensor about the
// origin is `tensor`, all in one frame, through `frame` (which maps that frame's coordinates to
// the new ones, p' = R p + t; null = identity): cg_out = frame(centre) and
// tensor_out = R T R^T + m (R c t^T + t (R c)^T + t t^T), the tensor about the new origin.
// cg_out may be null (not asked for).
QB_API void mom_new_syst(double mass, const double centre[3], const double tensor[3][3],
                         const double frame[4][3], double cg_out[3], double tensor_out[3][3]);

// Eigenvectors (rows of `axes`, unit, right-handed) and eigenvalues (`moments`, descending) of
// a symmetric tensor: 0, or 26 for a null argument or a tensor that is not finite.
QB_API int mom_principal_axes(const double tensor[3][3], double axes[3][3], double moments[3]);

// The rotation angles (a0, a1, a2) of a right-handed orthonormal set of axes. The convention:
// the axes (as rows) are Rx(a0) Ry(a1) Rz(a2), with
//   Rx(a) = [1 0 0; 0 c -s; 0 s c], Ry(a) = [c 0 s; 0 1 0; -s 0 c], Rz(a) = [c -s 0; s c 0; 0 0 1],
// so that for angles (0, phi, theta) the x components of the three axes are
// cos phi cos theta, sin theta and -sin phi cos theta. a1 lies in [-pi/2, pi/2]; at
// a1 = +-pi/2 (gimbal lock) a2 is taken as 0.
QB_API void euler_angles(const double axes[3][3], double angles[3]);
// The axes (rows) of the rotation angles, the inverse of euler_angles.
QB_API void euler_angles_to_rot_matrix(const double angles[3], double axes[3][3]);

// Makes the three axes of a frame unit length (directions and origin kept): 0, or 26 when an
// axis has no length (that axis is left as it is).
QB_API int normalize_matrix(double frame[4][3]);
// Multiplies the three axes of a frame by `factor` (the origin stays).
QB_API void scale_orient(double frame[4][3], double factor);
// The value kept at least eps away from zero, with its sign (0 gives +eps).
QB_API double make_nonzero(double value, double eps);

QB_END_C
