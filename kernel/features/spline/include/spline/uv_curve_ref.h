// The reference surface of a UV-curve (section entity type 56): the surface in whose (u, v) space
// its two-dimensional curve lies. The entity code knows nothing of surface records; it reaches
// these through the registry names the kernel library binds.
//
// A UV-curve keeps the surface's geometry id in `ref_geom` (0 with no surface, negative for a
// surface private to the curve) and the surface itself in `loc_geom`; `release_ref_geom` set
// means the curve owns that surface. A part surface (id 0 or more) is never owned by a curve.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct sec_entity;
struct sld_part;

QUARNEL_BEGIN_C

// Attaches `srf` (may be null) to `curve`: the pointer, and its geometry id (0 for none) as
// `ref_geom`. A part surface, or none, clears `release_ref_geom`; a private surface (negative id)
// leaves it as it was. Nothing for a null curve; an entity that is not a UV-curve is reported
// and left alone. Bound under "set_uv_curve_ref_geom".
QUARNEL_API void set_uv_curve_ref_geom(sec_entity* curve, geom_record* srf);

// The attached surface; null for a null curve or an entity that is not a UV-curve. Bound under
// "get_uv_curve_ref_geom_void".
geom_record* get_uv_curve_ref_geom(const sec_entity* curve);

// After a part is read: looks the curve's surface up again in `part` by its stored id. A curve
// with a private surface (negative id) is left alone: 0. Otherwise the surface found, or null,
// becomes the curve's reference, which the curve does not own; the stored id stays even when
// nothing is found: 1. A record under that id that is not a surface is reported and not taken.
// 0 for a null curve or an entity that is not a UV-curve.
int attach_uv_curve_ref_geom_by_id(const sld_part* part, sec_entity* curve);

QUARNEL_END_C
