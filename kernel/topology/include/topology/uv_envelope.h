// uv envelopes of surfaces: the `envlp` box (umin, vmin, then umax, vmax) that bounds a surface's
// parameters.
#pragma once

struct geom_record;

// Widens the surface's envlp to contain uv (each direction independently). Null is ignored.
void add_uv_to_envlp(geom_record* srf, const double uv[2]);
