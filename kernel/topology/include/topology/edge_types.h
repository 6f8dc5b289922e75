// Edge types and the small record operations on edges that modelling uses everywhere: settling
// the type of a new edge once its surfaces are known, whether its points may be refined onto both
// surfaces, allocation into an out pointer, exchanging its sides, relinking it in the contour
// rings, detaching a surface from the edges of the current feature, and the upgrade of two
// obsolete surface history types of old models.
//
// Several operations borrow an empty side's reference surface (ref_geom[i]) into
// crv_hdr_geom_ptr[i] while they ask about the edge, and clear it again: the record is left
// exactly as it was, apart from the result. (Copying a record over another keeping its identity,
// byt_cpy_crv, is in topology/edge_copy.h; the release of a temporary edge's reference surface,
// release_edge_ref_geom, in topology/edge_release.h.)
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct contour_record;
struct edge_record;
struct fid_tab;
struct geom_record;

// Surface history types that models up to this version may carry in their obsolete form.
inline constexpr int32_t SRF_HIST_UPGRADE_LAST_VERSION = 1300;
inline constexpr int32_t SRF_HIST_SPLIT_TWEAK_EDGE = 270;   // " SPLIT TWEAK EDGE"
inline constexpr int32_t SRF_HIST_REFINEMENT_GEOM = 2017;   // "REFINEMENT GEOM"
inline constexpr int32_t SRF_HIST_TWEAK_CORNER_DUMMY = 271; // " TWEAK CORNER DUMMY EDGE"
inline constexpr int32_t SRF_HIST_ROUGH = 2044;             // "ROUGH"

// The smoothness and orientation class of an edge between its two surfaces belong to the edge
// tangency family, which the kernel library binds under these names, each (edge) -> int.
#define EDGE_SRV_IS_SMOOTH "is_smooth_edge"
#define EDGE_SRV_ORIENT_CLASS "edge_srfs_orient_class"

QUARNEL_BEGIN_C

// Replaces UNINIT_EDGE by the settled type: ARTIFICIAL_EDGE for a smooth edge, else by the
// orientation class of its surfaces NON_REFINABLE_EDGE (class 0), TANGENT_EDGE (class 8) or
// NORMAL_EDGE. Any other type is kept. Reference surfaces stand in for missing sides. Null does
// nothing.
QUARNEL_API void settle_edge_type(edge_record* edge);
// settle_edge_type on every edge of every contour ring of every surface of the chain.
void settle_geom_list_edge_types(geom_record* first);
// The same, tolerating open rings (a null link ends them) and contours without a first edge.
void settle_geom_list_edge_types_open(geom_record* first);
// is_smooth_edge with reference surfaces borrowed into empty sides (0 for null).
int edge_is_smooth_with_refs(edge_record* edge);
// 1 when the edge's points may be refined onto both surfaces: not ONE_SIDED_EDGE, SPLIT_EDGE,
// NON_REFINABLE_EDGE or REMAPPED_EDGE, a surface or reference surface on both sides, not smooth.
QUARNEL_API int edge_is_refinable(edge_record* edge);
// Stores a new record from alloc_edge in *out (nothing for a null out).
void alloc_edge_into(edge_record** out);
// Swaps side 0 and side 1 in place: surfaces, next links, directions, reference surfaces and the
// two uv pairs of every point. Direction of travel and parameter are unchanged.
void exchange_edge_sides(edge_record* edge);
// Sets next_crv_hdr_ptr of side 1 when `srf` is the side-1 surface, else of side 0. 0;
// K_INVALID_INPUT for a null edge.
int set_edge_next_on_srf(edge_record* edge, edge_record* next, const geom_record* srf);
// Puts `new_edge` in the old edge's place in the rings of both its surfaces, when both surfaces of
// the new edge are surfaces of the old one (else nothing happens).
void replace_edge_in_rings(edge_record* new_edge, edge_record* old_edge);
// Replaces the consecutive edges `first` and `second` of the ring of `srf` (contour `cntr`) by
// `new_edge`. 0; K_INVALID_INPUT for null arguments or a first edge not on `srf`.
int replace_edge_pair_in_ring(edge_record* first, edge_record* second, contour_record* cntr,
                              const geom_record* srf, edge_record* new_edge);
// Clears every surface pointer to `srf` in the edges registered by the current id context's
// feature (its edge history field). Null does nothing.
void unlink_srf_from_feat_edges(const geom_record* srf);
// For a model of version up to 1300: the surface histories of type 270 become 2017 and those of
// type 271 become 2044. 0.
int upgrade_srf_hist_types(fid_tab* idtab, int32_t version);

QUARNEL_END_C
