// Copies of surfaces together with their contours and edges.
//
// A copy must end up with its own ring links: the copied contours point at the copied edges, the
// copied edges at the copied surfaces and at each other. Copying runs in two passes: every record
// is copied, and every pointer field of a copy that still refers to an old record is noted as a
// fixup keyed by the old record's id (and a key); then all fixups are resolved against the map of
// copies. A fixup whose (id, key) has no copy keeps the old pointer: copies of partial sets still
// point at the old records there, until the detach step cuts such links.
//
// Keys: 0 for plain copies. With keys, a surface's key is its geom_mark and an edge's key is
// edge_copy_key; they let two copies of one id coexist in one run.
//
// Maps and fixup lists are growable arrays (qb/xar.h) of three-word entries; a map may also come
// as a chunked array (qb/har.h) of the same entries, the "edge map hash array" below.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <topology/edge_copy.h>

struct contour_record;
struct edge_record;
struct geom_record;
struct sld_part;

// One copied record: the old record's id, the key it was copied under and the new record.
struct copy_map_entry {
    int32_t id;
    int32_t key;
    void* rec; // geom_record* or edge_record*
};

// What a copy driver makes of the records it copies (eight words).
struct copy_descr {
    int32_t hist_type;      // history type of new surfaces (make_geom)
    int32_t edge_ref_kind;  // reference kind of new edges (make_edge), 228 by default
    int32_t detach;         // detach the copies from surfaces outside the copy
    int32_t extra;          // extra argument of make_geom and make_edge
    int32_t unused;         // not used by these copies
    int32_t with_keys;      // copies with keys (detached copies)
    int32_t map_mode;       // remap_one_sided_edges: 1 by history source, 2 the part's record
    int32_t edge_copy_mode; // mode of copy_edge_replace and of the detaching
};

// The default reference kind of a copied edge, and the history type of a COPY surface.
inline constexpr int32_t COPY_EDGE_REF_KIND = 228;
inline constexpr int32_t COPY_SRF_HIST = 214;
// Compatibility fixes the copies ask for.
inline constexpr int32_t FIX_COPY_EDGE_KIND_286 = 139;

// The detaching of copies from surfaces outside the copy belongs to the cover-surface family,
// which the kernel library binds under this name: int (first copied surface, mode).
#define SRF_COPY_DETACH_HOOK "detach_geom_from_neighbours_dflt"
typedef int (*srf_copy_detach_fn)(geom_record* first, int32_t mode);
// The host marks a new copy of a sheet-metal surface (new, source) under this name.
#define SRF_COPY_SHEETM_HOOK "set_sheetm_type_if_active"
typedef int (*srf_copy_sheetm_fn)(geom_record* copy, const geom_record* source);

QUARNEL_BEGIN_C

// ---- Descriptors and keys -------------------------------------------------------------------

// Clears the descriptor, stores the code as history type, sets detach, and the edge reference
// kind by code (210 -> 230, 218 -> 240, 250 -> 286 with fix 139 else 228, 251 -> 242,
// 2001 -> 289, 2022 -> 562, 2023 -> 309, 2035/2038/2040 -> 230, 2041 -> 349, 2043 -> 351,
// every other code -> 228). Null does nothing.
void ref_type_descr(int32_t code, copy_descr* descr);
// The key of an edge in a keyed copy: 2 when the edge has no history in the current feature's id
// table and is the record its id resolves to in the current part; otherwise the geom_mark of its
// side-0 surface (side 1 when side 0 is null); 0 when both are null.
int32_t edge_copy_key(const edge_record* edge);
// The comparison a table of entries whose first word points to a record, sorted by the records'
// ids, is searched with by an id: *id minus the record's first word.
int compare_id_to_rec(const void* id, const void* entry);

// ---- Record copies --------------------------------------------------------------------------

// Copies the whole surface record over the target; the target keeps its topol_ref_data and, with
// keep_ids, its geom_id, feat_id and model_ptr. Nothing else is duplicated (the primitive and the
// contours are the source's pointers afterwards). K_INVALID_INPUT for null records.
int copy_geom_rec(const geom_record* source, geom_record* target, int keep_ids);
int copy_geom_keep_ids(const geom_record* source, geom_record* target);
// Copies the whole edge record over the target, which keeps its topol_ref_data; unless mode is -1
// both ref_geom of the target are null; with mode 1 it also keeps crv_id, feat_id and model_ptr.
// 0; K_INVALID_INPUT for null records.
int copy_edge_rec(edge_record* target, const edge_record* source, int mode);
// A new COPY surface (make_geom with 214, the source's id and the key) holding a copy of the
// source's record and its own primitive; contours are not copied. Null on failure.
geom_record* make_geom_copy(const geom_record* source, int32_t key);
// The same with the next free key of (214, source id), handed out through key (may be null).
geom_record* make_geom_copy_hist(const geom_record* source, int32_t* key);

// Copies the surface over the target keeping the target's geom_id, feat_id, model_ptr and
// topol_ref_data; unless share_prim is set the target gets its own copy of the primitive; every
// contour is copied into a new record, in order, its ring still at the old edges. For each copied
// contour with a first edge an edge fixup (edge id, key, address of the first-edge field) goes to
// *edge_fixups, and when srf_fixups is given and the source has a next surface a surface fixup
// for next_geom_ptr goes to *srf_fixups. The target's contours before the copy are freed.
// K_OK; K_INVALID_INPUT for null records; the primitive copy's status (nothing changed).
int copy_geom_w_contours_low(const geom_record* source, geom_record* target, int32_t key,
                             edge_link_fixup** edge_fixups, edge_link_fixup** srf_fixups,
                             int share_prim);
int copy_geom_w_contours(const geom_record* source, geom_record* target,
                         edge_link_fixup** edge_fixups, edge_link_fixup** srf_fixups);

// ---- Fixup resolution -----------------------------------------------------------------------

// Orders both maps and both fixup lists by (id, key) and writes the new record of every map entry
// into each fixup with the same (id, key); other fixups keep their pointers. Both an edge map
// array and an edge map hash array: "data conflict" is reported and the array is used. The
// fixup lists are growable arrays (null allowed). K_OK.
int update_copied_pointers(int32_t n_edges, copy_map_entry* edge_map, int32_t n_srfs,
                           copy_map_entry* srf_map, edge_link_fixup* edge_fixups,
                           edge_link_fixup* srf_fixups, void* edge_map_har);

// ---- Copy drivers ---------------------------------------------------------------------------

// New surfaces under the descriptor's history type (by_hist: make_geom_by_hist) copied with their
// contours, and one new edge per distinct ring edge copied with copy_edge_replace, all linked
// among themselves; the new surfaces chained in input order; detached when the descriptor says
// so. The first new surface (null for n 0 or a failure; what was made is released then); each
// new surface to new_srfs[i] when given.
geom_record* collect_srfs_edges_low(int32_t n, geom_record* const* srfs, const copy_descr* descr,
                                    geom_record** new_srfs, int by_hist);
geom_record* collect_srfs_edges(int32_t n, geom_record* const* srfs, const copy_descr* descr,
                                geom_record** new_srfs);
geom_record* copy_geom_list_w_edges(geom_record* list, const copy_descr* descr);
geom_record* copy_geom_list_by_code(geom_record* list, int32_t code, int32_t extra,
                                    int32_t copy_mode);
geom_record* copy_geom_list_by_code_w(geom_record* list, int32_t code, int32_t extra);
geom_record* copy_geom_list_by_code_0(geom_record* list, int32_t code);
geom_record* copy_srfs_by_code(int32_t n, geom_record* const* srfs, int32_t code, int32_t extra,
                               geom_record** new_srfs);
// copy_srfs_by_code with edge reference kind 230 and edge copy mode 1 (shells and offsets).
geom_record* offset_ref_geom_copy(int32_t n, geom_record* const* srfs, int32_t code, int32_t extra,
                                  geom_record** new_srfs);

// copy_edge_replace (old over new, mode, fixups); with set_feat_ctx, when the new edge's feature
// is not the current one, under that feature's id context. 0; K_INVALID_INPUT for null edges.
int copy_edge_in_feat(edge_record* new_edge, const edge_record* old_edge, int mode,
                      edge_link_fixup** edge_fixups, edge_link_fixup** srf_fixups,
                      int set_feat_ctx);
// Copies records of the part into prepared records: each surface map entry's old record (by id)
// into its new record with its contours, each edge map entry's old edge into its new edge; then
// resolves the fixups. Both edge maps given: "data conflict" reported, the array used. The maps
// are growable arrays (the hash array a chunked one). K_OK; K_INVALID_INPUT for no part.
int copy_srf_n_crv(sld_part* part, copy_map_entry* srf_map, copy_map_entry* edge_map,
                   void* edge_map_har, int share_prims, int set_feat_ctx);

// Detached copies with the source ids, in no key table: fresh surfaces (source geom_id and
// feat_id, null model_ptr) with their contours, fresh edges (source crv_id and feat_id) for the
// ring edges (own_only: only those whose side-0 surface is the surface, or one-sided), linked
// among themselves. The map entries (key 0) are appended to *edge_map (or the hash array when
// given) and *srf_map, made when null. The first copy, chained as the list.
geom_record* copy_geom_list_same_ids(geom_record* list, copy_map_entry** edge_map,
                                     copy_map_entry** srf_map, int own_only, void* edge_map_har);
geom_record* copy_geom_list_same_ids_own(geom_record* list, copy_map_entry** edge_map,
                                         copy_map_entry** srf_map, void* edge_map_har);
// The same over given surfaces and edges (the edge array sorted by address first, each edge
// copied once), with keys when descr->with_keys is set; fixups go to the given holders (made
// when null) and are resolved by the caller. K_OK; K_INVALID_INPUT for null arrays with counts.
int copy_srfs_edges_same_ids(geom_record* const* srfs, int32_t n, edge_record** edges,
                             int32_t n_edges, const copy_descr* descr, copy_map_entry** edge_map,
                             copy_map_entry** srf_map, edge_link_fixup** edge_fixups,
                             edge_link_fixup** srf_fixups);
// Gathers the ring edges, copies with the source ids, resolves, chains the new surfaces whose
// boundary_type is not 6, detaches them when descr->detach is set; the first (null for none).
geom_record* copy_srf_array_same_ids(int32_t n, geom_record* const* srfs, const copy_descr* descr,
                                     copy_map_entry** edge_map, copy_map_entry** srf_map,
                                     void* edge_map_har);
geom_record* copy_srf_array_same_ids_dflt(int32_t n, geom_record* const* srfs,
                                          copy_map_entry** edge_map, copy_map_entry** srf_map);
// Frees every copied surface of the surface map (contours, primitive, record) and every copied
// edge of both edge maps (point array and record), then the maps themselves (holders cleared).
void free_srf_copies(copy_map_entry** edge_map, copy_map_entry** srf_map, void* edge_map_har);
void free_srf_copies_2(copy_map_entry** edge_map, copy_map_entry** srf_map);

// For every one-sided edge of the list: its side-0 surface (or, when that is unmapped, its side-1
// surface) is looked up in the map (n entries); when found, that side's surface becomes the
// mapped new surface (map mode 2: the part's record of that id) and its ring link becomes null.
// With map mode 1 the id looked up is the surface's history source id, and only surfaces of
// history type 214 qualify. The number of sides remapped.
int remap_one_sided_edges(sld_part* part, geom_record* list, copy_map_entry* map, int32_t n,
                          const copy_descr* descr);

// ---- Scaling ------------------------------------------------------------------------------------

// Compatibility fix: a scale with two equal factors scales axial surfaces along their axis.
inline constexpr int32_t FIX_SCALE_AXIAL = 392;
// Factors closer than this count as equal.
inline constexpr double SCALE_FACTOR_EQUAL_EPS = 1e-9;

// 1 for an axial surface (CYLINDER, CONE, TORUS, SRF_REV, OFFSET_CONE) with its axis, the local Z
// of its placement, in dir (may be null); 0 for any other surface or null.
int srf_axis_dir(const geom_record* srf, double dir[3]);

// Scales the n surfaces about the coordinate system (4 x 3: axes as the columns of rows 0 to 2,
// origin in row 3) by the factors along its three axes. With copy_first the surfaces are copied
// first (with their edges, detached) and the copies scaled, the sources hidden (boundary_type -1).
// Equal factors: a uniform scale about the system's origin (transform_geom); otherwise, with fix
// 392 and two equal factors, an axial surface whose axis is parallel to the odd axis is scaled
// axially (axisym_scale_srf), any other surface by the general non-uniform scaling
// (nonuniform_scale_srf). *first (may be null) receives the first scaled surface; uv_maps (may be
// null) a new growable array of the uv map of each scaled surface (the identity for a uniform
// scale). K_OK; K_INVALID_INPUT for null arguments, a factor that is not finite or not above 0,
// or a system that is not finite or has a zero axis (nothing changed); K_FAILED when the copy
// fails; else the first failing surface's status (the others are still scaled).
int scale_geom_array(int32_t n, geom_record* const* srfs, const double sys[4][3],
                     const double factors[3], int copy_first, geom_record** first,
                     double (**uv_maps)[3][3]);
// scale_geom_array on the list's surfaces; flags bit 0: copy first.
int scale_geom_list(geom_record* list, const double sys[4][3], const double factors[3],
                    int32_t flags, geom_record** first);

QUARNEL_END_C
