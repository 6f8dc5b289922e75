// A copy run spanning several calls: the surfaces and contour edges noted while a feature walks
// its geometry are copied in one go at the end, into records made (or found) under the run's
// history type, with keyed fixups resolved against the copies.
//
// The run lives in a context record the caller owns and in three kernel-wide pointers (handle,
// context, options) set by begin_copy_map and cleared by end_copy_map. Two ordered pair tables
// {old record, new record}, sorted by the old record's id (searched with compare_id_to_rec), map
// the old surfaces and edges to their copies while the id maps are set up.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <topology/edge_copy.h>

struct contour_record;
struct edge_record;
struct geom_record;

// The handle of a run: its flags word (0x20: only surfaces with geom_mark 0 are noted; 0x40: only
// surfaces with geom_mark 1).
struct copy_map_handle {
    int32_t flags;
};

// How new records of a run are made.
struct copy_map_options {
    int32_t hist_type;     // history type of new surfaces
    int32_t edge_ref_kind; // reference kind of new edges; 228: edges keep their own ids
    int32_t extra;         // extra argument of make_geom and make_edge
};

// What a run collects (growable arrays; the fixups as growable arrays of three-word entries).
struct copy_map_ctx {
    geom_record** srfs;
    edge_record** edges;
    edge_link_fixup* srf_fixups;
    edge_link_fixup* edge_fixups;
};

// An entry of the id maps: the old record and its copy.
struct copy_map_pair {
    void* old_rec;
    void* new_rec;
};

// Fixes a new edge may be remade under when it got its source's id.
inline constexpr int32_t FIX_COPY_MAP_KEEP_EDGE_ID = 1717;
inline constexpr int32_t FIX_COPY_MAP_REMAKE_EDGE = 825;

// Edges made with keys derived under the current id table belong to the feature services, which
// the kernel library binds under this name: edge_record* (type, key1, key2, derived key out).
#define COPY_MAP_MAKE_EDGE_W_GEOMS "make_edge_w_geoms"
typedef edge_record* (*copy_map_make_edge_fn)(int32_t type, int32_t key1, int32_t key2,
                                              int32_t* derived);

QUARNEL_BEGIN_C

// The handle's flag bits 0x20 and 0x40 (0 for a null handle).
int copy_map_flag20(const copy_map_handle* handle);
int copy_map_flag40(const copy_map_handle* handle);

// Starts a run: the context gets its four arrays; handle, context and options are remembered.
// K_OK; K_INVALID_INPUT for a null context or options.
int begin_copy_map(copy_map_ctx* ctx, const copy_map_handle* handle,
                   const copy_map_options* options);
// The context of the active run, or null.
copy_map_ctx* get_copy_map(void);
// Frees the context's four arrays and forgets the run.
void end_copy_map(void);

// Notes the surface and every ring edge of the contour in the active run: 0 when noted (or when
// no run is active), 1 when the handle's flags reject the surface by its geom_mark.
int copy_map_add_cntr(geom_record* srf, contour_record* cntr);

// Sets up and frees the id maps of the active run's surfaces and edges.
void init_copy_id_maps(void);
void free_copy_id_maps(void);
// The id of the surface's copy: -1 when there is none and create is 0; with create a new surface
// is made (history type, the old id, extra argument), entered in the map and noted in the run.
// Without id maps the surface's own id; -1 for null.
int32_t geom_copy_map_lookup(geom_record* srf, int create);
// The same for an edge (made with the options' reference kind); without id maps or with
// reference kind 228 the edge's own id.
int32_t edge_copy_map_lookup(edge_record* edge);
// The copy an id map holds for the record, or null.
geom_record* copy_map_new_srf(const geom_record* srf);
edge_record* copy_map_new_edge(const edge_record* edge);

// A fixup for the pointer field at `slot` (of a surface pointer / edge pointer), keyed by the
// pointed record's geom_mark / edge_copy_key. Nothing for null arguments or a null pointer.
void copy_map_note_srf_fixup(geom_record** slot, copy_map_ctx* ctx);
void copy_map_note_edge_fixup(edge_record** slot, copy_map_ctx* ctx);

// Every new surface of the id map gets boundary_type -1.
void copy_map_hide_new_srfs(void);
// Copies every noted surface and edge into its mapped new record (made when missing) with keyed
// fixups and resolves them; then each new surface with boundary_type -1 loses all its contours
// when its first contour's first edge was not copied, and its next_geom_ptr. K_OK;
// K_INVALID_INPUT without a context.
int copy_map_copy_records(geom_record* list, copy_map_ctx* ctx);

QUARNEL_END_C
