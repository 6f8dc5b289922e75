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

// Gives `dst` the reference surface of `src`: its id, and a part surface (id 0 or more) shared;
// a private surface (negative id) is copied with its contours into a record of `dst`'s own,
// with the source's id, feature and part, which `dst` then owns. A null `src` leaves `dst`
// without a surface; a null `dst`, or `dst` equal to `src`, changes nothing. A copy that fails
// leaves `dst` with the id and no surface. Bound under "copy_uv_curve_ref_geom".
QUARNEL_API void copy_uv_curve_ref_geom(const sec_entity* src, sec_entity* dst);

// 1 when the UV-curve `c2` is `c1` moved by `trf` (a 4 x 3 kernel transform, null: none): with
// compatibility fix 2082 on, the reference surfaces the same within `tol`, c1's placement
// composed with `trf` equal to c2's axis by axis (equal_vectors) and the uv curves equal within
// 1e-15 (in either direction); else 0, and 0 for anything that is not a UV-curve. Bound under
// "equal_uv_crv_trf".
QUARNEL_API int equal_uv_crv_trf(const sec_entity* c1, const sec_entity* c2, const double trf[4][3],
                                 double tol);

// Moves the private reference surface of a UV-curve by the 4 x 4 matrix `m` and scales its uv
// curve to match (on a plane both parameters by the matrix's scale, on a cylinder or cone the
// axial one; on a tabulated cylinder or offset cone the axial one only with compatibility fix
// 3241; no other kind is scaled): 1. 0, nothing changed, for a null curve or matrix, a curve
// without a surface, a part surface (id 0 or more), or compatibility fix 2682 off. Bound under
// "trf_uv_curve_local_geom".
QUARNEL_API int trf_uv_curve_local_geom(sec_entity* curve, const double m[4][4]);

// Frees the reference surface of a UV-curve when it is private (negative id) and clears the
// curve's pointer to it; nothing otherwise. Bound under "uvc_release_local_ref_geom".
QUARNEL_API void uvc_release_local_ref_geom(sec_entity* curve);

QUARNEL_END_C
