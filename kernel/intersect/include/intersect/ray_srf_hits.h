// Where a straight line meets a surface: the hits of a line (a point and a direction) with one
// surface record, each with its uv on the surface and its 3D point.
//
// The line is ray[0] + t ray[1] for every real t (behind the point too); the direction need not
// be unit but must not vanish. Hits are ordered by increasing t. Unless the options ask for the
// extended surface, only hits whose uv lies in the surface's `envlp` count (an angle parameter is
// moved by whole turns into it).
#pragma once

struct geom_record;

// Option of ray_x_srf_by_type: hits on the surface's natural extension count too (analytic and
// revolved surfaces; the others stay sampled over their `envlp`).
inline constexpr int RAY_X_EXTEND_SRF = 32;

// A PLANE and a line: 1 with the uv and the point of the hit (each out may be null), 0 when the
// surface is no PLANE, the line is parallel to it (|unit direction . normal| <= 0.0001) or the
// input is bad (null record or line, a direction of zero length, values that are not finite).
// `max` must be at least 1. The plane is not bounded by its `envlp`.
int ray_plane_x(const geom_record* srf, const double ray[2][3], int max, double (*uv)[2],
                double (*pnt)[3]);

// The number of hits (at most `max`) of the line with the surface, their uv and points written to
// uv[0..n) and pnt[0..n) (each may be null). PLANE, CYLINDER, CONE, OFFSET_CONE, TORUS (a quartic
// in t) and SRF_REV (the profile cut into chords whose revolved cones are hit in closed form)
// are intersected in closed form, every hit then polished by Newton steps on the surface itself;
// other surfaces by a grid of triangles over their `envlp`, each crossing polished the same way.
// Bad input (null record or line, zero direction, non-finite values, max < 1): reported, 0.
int ray_x_srf_by_type(const geom_record* srf, const double ray[2][3], int max, int options,
                      double (*uv)[2], double (*pnt)[3]);
