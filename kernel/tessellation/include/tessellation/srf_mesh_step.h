// Tessellation steps on surfaces: how far a tessellation may step in u and in v so that its
// chords stay within a chord height of the surface.
#pragma once

#include <quarnel/export.h>

struct geom_record;

// Sentinel of a direction in which no step could be computed.
inline constexpr double SRF_MESH_NO_STEP = -1.0;

QUARNEL_BEGIN_C

// The steps of a surface of no known kind, sampled at five fixed points of its uv box (`envlp`):
// at each, the curvature radius rho of the iso-curve in each direction gives the arc whose chord
// strays by the chord height from the circle of that radius, capped at half the part size; the
// step is that arc over the iso-curve's speed, the smallest over the points. A direction without
// a usable sample (zero speed everywhere) gets SRF_MESH_NO_STEP. 0; K_INVALID_INPUT for a null
// surface or output, or a chord height that is not positive (steps SRF_MESH_NO_STEP).
int srf_mesh_step_generic(const geom_record* srf, double chord_height, double steps[2]);

QUARNEL_END_C
