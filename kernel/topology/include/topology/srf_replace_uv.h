// Replacing the surface under a face's edges while its topology stays: the edges' uv points on
// that side are carried over to the new surface by a known reparametrisation (a callback from
// old uv to new uv with its Jacobian), the surface takes the new primitive, and the old one may be
// kept in a record of its own. A failure leaves every edge and the surface as they were.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct edge_record;
union srf_prim;

// History type of the record that keeps a replaced surface's old primitive.
inline constexpr int32_t HIST_STORE_REPLACED_SRF = 2018;

// A reparametrisation: new uv and the 2 x 2 Jacobian d(new)/d(old) (jac[i][j] = d new_i / d old_j)
// of an old uv. 0, or a status that stops the replacement.
typedef int (*srf_rprm_fn)(const double old_uv[2], void* data, double new_uv[2], double jac[2][2]);

// The registry name under which the search for a surface's existing record of a replaced surface
// is bound: geom_record* (const geom_record* srf, const int32_t* types or null, int32_t count).
inline constexpr const char* FIND_STORED_REPLACED_SRF_NAME = "find_stored_replaced_srf";

QUARNEL_BEGIN_C

// The reparametrisation that swaps u and v with scaling: data (p, r, q, w) maps (u, v) to
// ((v - p) / q, (u - r) / w), Jacobian [[0, 1/q], [1/w, 0]]. 0; K_INVALID_INPUT for null
// arguments or q or w zero.
QUARNEL_API int swap_uv_scaled(const double old_uv[2], void* data, double new_uv[2],
                               double jac[2][2]);

// Maps the edge's points on every side whose surface is old_srf by fn (null: identity) to the
// new surface new_srf. With sign given (in/out; 0 while none is fixed), the first point whose
// |det J| exceeds 1e-9 fixes it (+1 or -1) and a later point of the other sign fails. With check
// set, each new point must lie within tol of the old one, else it is projected onto the new
// surface near the new uv (xyz_to_uv_periodic) and must then lie within tol. The edge is written
// only when every point succeeded. 0; K_FAILED (26) for an inconsistent sign or a point off the
// new surface; K_INVALID_INPUT for null arguments; the callback's status.
QUARNEL_API int remap_edge_pnts_by_map(edge_record* edge, const geom_record* old_srf,
                                       const geom_record* new_srf, srf_rprm_fn fn, void* data,
                                       double tol, int32_t* sign, int32_t check);

// Keeps an old primitive (of type old_type) of srf in a record of history type
// HIST_STORE_REPLACED_SRF: the surface's existing one (found through
// FIND_STORED_REPLACED_SRF_NAME) or a new one (make_geom with the surface's id), cleared and given
// the type, primitive, orient, feature and part of the surface and boundary_type -1. 0;
// K_NOT_IMPLEMENTED (13) when no record can be made; K_INVALID_INPUT for null arguments.
QUARNEL_API int store_replaced_srf(srf_prim* old_prim, int32_t old_type, geom_record* srf);

// Replaces the surface's primitive by new_prim of new_type whose parametrisation is fn(old)
// (null: the same): every edge of every contour is remapped (remap_edge_pnts_by_map, tolerance
// get_new_part_eps), all or none; a negative Jacobian sign negates orient; the old primitive is
// kept (store_replaced_srf) when keep_old is set, else released; the outline is refreshed. On
// success the surface owns new_prim. 0; K_FAILED (26) for a surface without contours (printed
// when the run mode is non-zero), an inconsistent or missing sign or a point off the new surface;
// K_INVALID_INPUT for null arguments; the callback's or the store's status. On failure nothing
// is changed and new_prim stays the caller's.
QUARNEL_API int rplc_geom_by_srf_w_known_rprm(geom_record* srf, int32_t new_type,
                                              srf_prim* new_prim, srf_rprm_fn fn, void* data,
                                              int32_t keep_old, int32_t check);

QUARNEL_END_C
