// Allocation and release of the geometry records of a part: surfaces with their primitives,
// edges, contours and quilts, the records an id table lists, whole features and whole parts.
//
// A shareable primitive (geometry/srf_prim.h) can stand behind several surfaces. Its share slot
// counts the owners beyond the first; every release, copy and replacement goes through the
// share rules here, so that a primitive is freed with its last owner only. Block types (planes,
// cylinders, cones, tori, offset cones) and foreign surfaces have no slot: every share operation
// on them answers 0 and does nothing.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <store/geom_records.h>
#include <store/part.h>

// The history types of a COPY surface and of backup geometry.
inline constexpr int32_t SRF_HIST_COPY = 214;
inline constexpr int32_t SRF_HIST_BACKUP = 265;
inline constexpr int32_t EDGE_HIST_BACKUP = 285;
// The id a feature gets while it is being freed.
inline constexpr int32_t FEAT_ID_BEING_FREED = -14641;
// Flags of visit_fid_tab_objs.
enum fid_visit_flags : int32_t {
    FID_VISIT_IMPORTS = 1,  // include import and backup surfaces and edges
    FID_VISIT_ALL_MISC = 2, // include every miscellaneous record
    FID_VISIT_MISSING = 4,  // call back for ids without a registered record too
};

// Called by visit_fid_tab_objs with (part, id table, record or null, object type, id, data);
// a non-zero answer ends the walk.
typedef int (*fid_visit_fn)(sld_part* part, fid_tab* idtab, void* record, int32_t obj_type,
                            int32_t id, void* data);

QUARNEL_BEGIN_C

// ---- Process-wide switches (both on at load); each setter answers the old value ------------
int get_srf_prim_sharing(void);
int set_srf_prim_sharing(int on);
int get_save_srf_other_ids(void);
int set_save_srf_other_ids(int on);
// 1 when sharing is switched on and the part has none of the part attributes 2, 81 and 256.
int srf_sharing_in_effect(const sld_part* part);
// The kernel's notification of a COPY surface that takes its source's primitive
// ("MTrackNotifyBasic" event 5324, share_copy_srf_prims); on at load.
int get_srf_prim_notification(void);
int set_srf_prim_notification(int on);

// ---- Records -------------------------------------------------------------------------------

// A cleared surface record: geom_id -1, db_type 5, feat_id -1. The _cur variant also points it
// at the current part. init_geom clears an existing record the same way (null ignored).
geom_record* alloc_geom(void);
geom_record* alloc_geom_cur(void);
void init_geom(geom_record* geom);
// A cleared edge record: crv_id -1, db_type 6, type 7, feat_id -1; likewise.
edge_record* alloc_edge(void);
edge_record* alloc_edge_cur(void);
void init_edge(edge_record* edge);
// A new contour whose first edge is `edge`, linked in front of the surface's contour list. Null
// (reported) for a null surface.
contour_record* add_srf_contour(geom_record* geom, edge_record* edge);

// ---- Primitives ----------------------------------------------------------------------------

// A new primitive of the surface type with share slot (0, -1); null for a code that is no
// surface (reported).
srf_prim* alloc_surf_prim(int32_t type);
// A new RULED_SRF primitive: identity local system, size (height) 0, no boundary curves yet (the
// caller puts its two entities in curve_1 and curve_2).
srf_prim* alloc_ruled_srf(void);
// A new FRGNSRF primitive: no kind data and no evaluator yet (frgn_id 0, eval_fcn null); the
// caller places it (local_sys).
srf_prim* alloc_frgnsrf_prim(void);
// When shared, drops one share and keeps the primitive; else frees it with everything it owns.
// Null is ignored; a code that is no surface is printed and nothing is freed. A FRGNSRF goes to
// the foreign kinds' release ("release_frgnsrf_prim"), which frees its kind data with it.
void release_surface(int32_t type, srf_prim* prim);
// A deep copy in *out with share slot (0, -1): curves and splines copied through the section
// entities, arrays duplicated, a FRGNSRF through the foreign kinds' copy ("copy_frgnsrf_prim").
// K_OK; K_INVALID_INPUT for no output or no source (*out null); K_NOT_IMPLEMENTED for a code that
// is no surface (printed; *out null); K_FAILED when a curve cannot be copied (nothing kept).
int copy_surface_prim(int32_t type, const srf_prim* source, srf_prim** out);
// Byte copy of a block-type primitive (whatever the type, its slot is reset). K_INVALID_INPUT
// for null records or a code that is no surface.
int copy_srf_prim_plain(int32_t type, const srf_prim* source, srf_prim* destination);
// Copies the source surface's primitive (deep) into the destination, releasing the one it had.
// Within one part with sharing in effect, the copy remembers the source's id; between parts,
// the copied uv curves get their own reference surfaces. K_OK, or the status of the copy;
// K_INVALID_INPUT for null surfaces.
int copy_geom_data(const geom_record* source, geom_record* destination);
// Installs `new_prim` in *slot. Types that differ, or a shared old primitive: the old one is
// released and the slot takes the new one. Otherwise the old block keeps its address and takes
// the new contents (its own data released first), and the new block is freed. 1, or 0 for a
// code that is no surface (printed).
int replace_srf_prim(int32_t old_type, int32_t new_type, srf_prim* new_prim, srf_prim** slot);

// ---- Spline arrays and fillet data ---------------------------------------------------------

// A SPLSRF block's end conditions 0 and its six arrays, new and empty: points, u and v tangents
// and mixed derivatives (xyz), u and v parameters; arrays it held are not freed. A B_SPLSRF
// block's the same way: degrees 3, the fast path as alloc_surf_prim gives it, empty knot arrays
// and control net, no weights. K_OK, or K_INVALID_INPUT for no block.
int alloc_splsrf(srf_prim* prim);
int alloc_b_splsrf(srf_prim* prim);
// After a byte copy of a SPLSRF or B_SPLSRF block: the block gets arrays of its own, copies of
// those it shares with its source. K_OK, or K_INVALID_INPUT for no block.
int dup_splsrf(srf_prim* prim);
int dup_b_splsrf(srf_prim* prim);
// Appends every array of the source SPLSRF to the same array of the destination (an absent one
// becomes a copy). K_OK; K_INVALID_INPUT for no block or one block as both.
int copy_splsrf(const srf_prim* source, srf_prim* destination);
// SPLSRF: parameter arrays to nu and nv, the four point arrays to nu x nv. K_OK, or
// K_INVALID_INPUT for no primitive or a negative count.
int resize_splsrf(srf_prim* prim, int32_t nu, int32_t nv);
// B_SPLSRF: knot arrays to nu + 2 du and nv + 2 dv, control points (and weights when present) to
// (du + nu - 1) x (dv + nv - 1), du and dv its degrees. K_INVALID_INPUT for a count below 1.
int resize_b_splsrf(srf_prim* prim, int32_t nu, int32_t nv);
// SPLSRF2DER: curvature condition of one side (0 start, 1 end) of a direction (0 u, 1 v).
// `points` is a growable array of as many vectors as the direction has parameters (else 25);
// `end_vectors`, when given, go to the first and last cross-derivative entries. 0 at once for no
// points; K_INVALID_INPUT for no primitive or a bad direction or side.
int set_splsrf2der_boundary(srf_prim* prim, int32_t direction, int32_t side,
                            const double (*points)[3], const double end_vectors[2][3]);
// The flag of a FILLET_SRF surface; 1 for a surface of another type (and null).
int get_fillet_srf_flag(const geom_record* geom);
// Set the flag or parameter range of a FILLET_SRF surface; nothing for another type.
void set_fillet_srf_flag(geom_record* geom, int32_t value);
void set_fillet_srf_range(geom_record* geom, double par_v_0, double par_v_1);

// ---- Share counts --------------------------------------------------------------------------
int shrsrf_is_shared(int32_t type, srf_prim* prim);
int32_t shrsrf_ref_inc(int32_t type, srf_prim* prim);
int32_t shrsrf_ref_dec(int32_t type, srf_prim* prim);
// Gives the holder of *slot a primitive of its own: 1 when a copy was made (one share dropped
// from the old one).
int shrsrf_ensure_local_copy(int32_t type, srf_prim** slot);
int32_t shrsrf_get_other_id(int32_t type, const srf_prim* prim);
int32_t shrsrf_set_other_id(int32_t type, srf_prim* prim, int32_t id);
// The source id to store with a saved model: -1 unless saving is on and the primitive is shared
// from a surface of the current part that still holds it.
int32_t shrsrf_prewrite_get_save_other_id(int32_t type, srf_prim* prim);
// After reading: shares (or copies) the primitive of the source surface named by the slot's
// source id. K_OK; K_INVALID_INPUT for a null slot.
int shrsrf_relink(sld_part* part, int32_t type, srf_prim** slot);
// Clears the source id of every surface listed in the part's features' id tables (through the
// host function of that name when bound). K_OK, or K_INVALID_INPUT for no part.
int shrsrf_reset_other_ids(sld_part* part);

// ---- Release -------------------------------------------------------------------------------

// Frees the surface's contours, its primitive (release_surface), its topology reference data,
// then the record; no key changes. Null is ignored.
void free_geom_record(geom_record* geom);
// free_geom_record, then the surface's key is cleared in the current part.
void release_geom(geom_record* geom);
// Frees an edge and clears its key in the current part.
void release_edge(edge_record* edge);
// Unlinks the quilt from the current part's quilt list, frees its topology reference data and
// the record, then clears its key in the current part. Null is ignored.
void release_quilt(quilt_record* quilt);
// Walks the records listed in the id table; answers the first non-zero callback answer, else 0.
// K_INVALID_INPUT for no table or no callback.
int visit_fid_tab_objs(sld_part* part, fid_tab* idtab, int32_t flags, fid_visit_fn callback,
                       void* data);
// Releases every live record listed in the id table by its object type (logical objects leave
// the current part's chain first), then the table's regeneration errors. K_OK, or
// K_INVALID_INPUT for no part or no table.
int release_fid_tab_objs(sld_part* part, fid_tab* idtab);
// Releases the records of an id table for regeneration (the id table's records and its
// regeneration errors).
int release_feat_geom_list(sld_part* part, fid_tab* idtab);
// Releases the feature in *slot and everything it owns; the slot ends null. K_OK, or
// K_INVALID_INPUT (reported) for what is not a feature with its type data.
int g_model_feat_cleanup(sld_part* part, td_feature_record** slot);

// ---- Id lists and COPY surfaces ------------------------------------------------------------

// Adds every id visit_fid_tab_objs visits in the feature's id table to the id set *ids (created
// when absent); answers the set's count, 0 without a set.
int collect_fid_tab_ids(sld_part* part, td_feature_record* feature, int32_t flags, int32_t** ids);
// Breaks the surface's share. When a copy was made and the surface's feature carries imported
// geometry with fix 1588, surfaces standing on the old primitive through COPY histories move to
// the new copy. 1 plus the number moved; 0 when no copy was made.
int save_shared_srf_ids(geom_record* geom);
// With fix 1588 on the feature: every COPY surface is given its source's primitive pointer
// without a share (replace), or a surface without one takes the other's. K_OK; K_INVALID_INPUT
// for no part or feature.
int share_copy_srf_prims(sld_part* part, td_feature_record* feature, int replace, int release);
// COPY surfaces of the table let go of shared pointers: with `clear` the copy's pointer is
// cleared, else the source's when it equals the copy's. K_OK; K_INVALID_INPUT for no part/table.
int detach_copy_srf_prims(sld_part* part, fid_tab* idtab, int clear);
// detach_copy_srf_prims without the flag on the feature's table, when fix 1588 applies.
int feat_detach_copy_srf_prims(sld_part* part, td_feature_record* feature);
// Releases the records a feature made, for regeneration: the id table used for histories, its
// regeneration errors, COPY surfaces detached first when fix 1588 applies. Without `keep`, an
// import feature with misc choice 40 is first handed to "release_intf_feat_idtab" (the import
// family), and nothing else is done unless that answers 13 (as it does unbound).
int release_feat_regen_geoms(sld_part* part, td_feature_record* feature, int keep);

// ---- Feature section name ------------------------------------------------------------------

// Sets the feature's section name: "no_name" releases it (0); 32 or more characters: 28;
// K_INVALID_INPUT for what is not a feature.
int feat_set_sectname(td_feature_record* feature, const char16_t* name);
// The feature's section name, or "no_name" without one.
const char16_t* feat_get_sectname(const td_feature_record* feature);

QUARNEL_END_C
