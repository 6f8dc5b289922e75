// Snapshots of geometry lists: a private deep copy of a list of surfaces (surfaces, contours,
// edges with their points) that forms a self-consistent topology of its own, so that an operation
// that changes the list tentatively can put it back exactly, with the same record addresses.
// Restoring writes the saved contents back into the live records, adopts the snapshot's contour
// records and frees the snapshot. Primitives and reference geometries, which may be shared, are
// saved and restored by separate lists.
//
// A snapshot is a chain of copied surfaces (next_geom_ptr); each copy's transient link names its
// live record: geom_link of a copied surface, crv_link of a copied edge; a copied contour's
// cntr_mark holds its 1-based position in its surface's list (the live contour at that position
// is its record). The live records' transient words are cleared when the snapshot is complete.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct edge_record;
struct geom_record;
union srf_prim;

// One saved primitive: the surface, its type and a primitive (the shared one itself when the
// surface was given a private copy, else a copy).
struct srf_prim_save {
    int32_t type;
    int32_t kept_shared; // 1: `prim` is the shared primitive the surface held
    geom_record* srf;
    srf_prim* prim;
};

// One saved reference geometry of a one-sided edge's free side.
struct ref_geom_save {
    geom_record** slot;    // the edge's ref_geom slot
    geom_record* ref_geom; // the reference geometry
    int32_t spare1;        // 0
    geom_record* snapshot; // its snapshot
    int32_t spare2;        // 0
    srf_prim_save* prims;  // its primitive save list
};

// A primitive save list and a reference save list of one geometry list.
struct geom_prims_pair {
    srf_prim_save* prims;
    ref_geom_save* refs;
};

// Compatibility fix: a snapshot keeps the live primitive object and the live surface its copy.
inline constexpr int32_t FIX_SNAPSHOT_SWAP_PRIMS = 4124;

QUARNEL_BEGIN_C

// ---- Snapshots ------------------------------------------------------------------------------

// Makes a snapshot of the list in *out (null for a null list). With copy_prims the copies get
// their own primitives; with swap the live surfaces take the new contour records and point
// arrays and the snapshot keeps the old ones. K_OK; K_INVALID_INPUT for no out.
int snapshot_geom_list_low(geom_record* list, geom_record** out, int copy_prims, int swap);
int snapshot_geom_list(geom_record* list, geom_record** out);
// Writes the snapshot back into the live records (by_links: through geom_link, else by geom_id
// in the current part; edge_lookup 1: edges through crv_link, else by crv_id in the current
// part), with_prims: the primitives too, and frees the snapshot. K_OK (null does nothing);
// K_NOT_FOUND when a live surface cannot be found (the snapshot is freed, nothing restored).
int restore_geom_list_low(geom_record* snapshot, int by_links, int edge_lookup, int with_prims);
int restore_geom_list(geom_record* snapshot, int by_links);

// ---- Primitives and reference geometries ----------------------------------------------------

// A primitive save list (growable array) of the list's surfaces; null for a null list.
srf_prim_save* save_srf_prims(geom_record* list);
// Applies the list and frees it. A shared saved primitive that is still the surface's current
// one is reported ("Same shared surf. primitive.") and that entry is skipped.
void restore_srf_prim_info(srf_prim_save* list);
// A reference save list of the list's one-sided edges with a reference geometry on their free
// side; null when there is none.
ref_geom_save* save_ref_geoms(geom_record* list);
// Puts every saved reference geometry back in its slot, restores its snapshot and primitives,
// and frees the list.
void restore_ref_geoms(ref_geom_save* list);

// For each of the n lists (and the generator surfaces of its procedural surfaces) a pair of save
// lists, in a new growable array at *out. K_OK; K_INVALID_INPUT for null arguments.
int save_geom_lists_prims(geom_record* const* lists, int32_t n, geom_prims_pair** out);
// Applies and frees every pair; the holder ends null.
void restore_geom_lists_prims(geom_prims_pair** holder);
// A snapshot with copied primitives plus a reference save list for each of the n lists, in a new
// growable array at *out (entries: snapshot, reference list). K_OK; K_INVALID_INPUT for null.
struct geom_list_snapshot {
    geom_record* snapshot;
    ref_geom_save* refs;
};
int snapshot_geom_lists(geom_record* const* lists, int32_t n, geom_list_snapshot** out);
// Restores every entry by links with primitives, then its references; the holder ends null.
void restore_geom_lists(geom_list_snapshot** holder);

// ---- Generator surfaces ---------------------------------------------------------------------

// The surfaces that carry the generating curves of a procedural surface (RULED_SRF: both
// curves; SRF_REV, TAB_CYL: the profile): a uv curve entity's own reference surface, when that
// surface has no contours. Appended to the growable array *holder (made with room for 10 when
// null); 1 when any was appended.
int collect_generator_srfs(const geom_record* srf, geom_record*** holder);
// The same for every surface of the list; 1 when any was appended.
int collect_list_generator_srfs(geom_record*** holder, geom_record* list);
// The generator surfaces of the n lists without duplicates and without the surfaces of the lists
// themselves; 1 when any remain.
int collect_generator_srfs_not_in(geom_record* const* lists, int32_t n, geom_record*** holder);

QUARNEL_END_C
