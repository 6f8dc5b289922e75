// The model-file schema of a part's geometry: the container "geometry" with its six arrays
// (surfaces, edges, quilts, logical objects and the two faceted representations), the surface
// record with its fifteen surface primitives, the edge record, the contour list, the topology
// reference, quilts, logical objects and faceted quilts, and the local geometry of uv curves.
//
// The tables list every stored field in stored order with its kind, default and place in the
// record (offsetof); the adjusts patch them for each file. The primitives' tables list their
// fields in stored order, which differs from memory order for B-spline and Coons surfaces.
// The records' read and write steps (below) are bound into the tables by the set-up.
//
// Four instances of the container exist, each with its own scratch arrays: the part's active,
// inactive and external geometry and the feature record's geometry (always absent). The
// set-up runs within setup_model_schema; it places the containers on "Solid", its geometry
// views and "feature_record", and the local geometry on the uv-curve record when given.
//
// The tables are process-wide; nothing here allocates except the list of uv curves whose
// reference surface waits for the end of a read.
#pragma once
#include <stdint.h>

#include <qb/ugc_dd.h>
#include <qb/ugc_file.h>
#include <quarnel/export.h>

struct geom_record;
struct quilt_record;
struct logical_object;
struct faceted_qlt;
struct new_faceted_qlt;
struct sec_entity;
struct sld_part;

// Registry names of what the read steps call in other families: the outline of a faceted quilt
// read (void (new_faceted_qlt*)) and the reference surface of a uv curve (void (sec_entity*,
// geom_record*)).
#define GEOM_DD_FACETED_OUTLINE "faceted_quilt_outline"
#define GEOM_DD_SET_UV_CURVE_REF "set_uv_curve_ref_geom"
// The spline family's derivative arrays of a spline primitive (void (prim_splsrf*, const
// int32_t codes[2], const int32_t corners[4], int32_t boundary_dir, int32_t keep)) and its test
// whether the arrays are what their end data rebuild (int (const prim_splsrf*)): the stored form
// of spline primitives is chosen and rebuilt through them.
#define GEOM_DD_SPLSRF_CALC_DERIVS "splsrf_calc_derivs"
#define GEOM_DD_SPLSRF_MATCH_END_DATA "splsrf_derivs_match_end_data"

// Retrieval versions at which the stored form of the primitives changed.
enum geom_schema_version : int32_t {
    GEOM_RVERS_ENTITY_PTR_FIRST = 307,    // from here curves are stored through entity pointers
    GEOM_RVERS_FAST_EVAL_LAST_OLD = 1161, // up to here this product stored no max_deg_fast_eval
};

// The four containers.
enum geom_dd_instance : int32_t {
    GEOM_DD_ACTIVE = 0,   // the part's "active_geom"
    GEOM_DD_INACTIVE = 1, // "inactive_geom"
    GEOM_DD_EXTERNAL = 2, // "external_geom"
    GEOM_DD_FEATURE = 3,  // a feature record's "geometry"
    GEOM_DD_INSTANCES = 4
};

// The six arrays of one container. The container is external: the store collects a part's
// records here before a write and distributes them after a read.
struct geom_arrays {
    void* srf_array;          // huge array of geom_record pointers
    void* crv_array;          // huge array of edge_record pointers
    quilt_record** qlt_array; // growable arrays
    logical_object** lo_array;
    faceted_qlt** faceted_qlt_array;
    new_faceted_qlt** new_faceted_qlt_array;
};

// Scratch places of the spline primitives' boundary form: the file holds the boundary values
// of the derivative arrays; the after-read rebuilds the full arrays from them.
struct splsrf_read_scratch {
    double (*end_u_tangts)[3]; // growable arrays: 2 x n_v and 2 x n_u vectors
    double (*end_v_tangts)[3];
    double end_uv_deriv[4][3];
    double start_uuv_der[2][3];
    double end_uuv_der[2][3];
    double start_vvu_der[2][3];
    double end_vvu_der[2][3];
    double corner_der4[4][3];
};

QUARNEL_BEGIN_C

// ---- Set-up ---------------------------------------------------------------------------------

// Gives the containers, the local geometry and the records below them their definitions and
// places. setup_model_schema calls it; harmless to run again.
QUARNEL_API void setup_geom_schema(void);

// The section-entity records that the primitives' and uv curves' fields take: the spline record
// through which old Coons files hold their boundaries, and the uv-curve record that carries
// `loc_geom`. Either may be null; until given those fields stay without a definition.
QUARNEL_API void geom_dd_set_curve_records(const ugc_dd_entry* spline, ugc_dd_entry* uv_curve);

// ---- The records ----------------------------------------------------------------------------

// An entry by its stored name: the containers "active_geom", "inactive_geom", "external_geom"
// and "geometry" (the feature's); the array fields "srf_array", "crv_array", "qlt_array",
// "lo_array", "faceted_qlt_array", "new_faceted_qlt_array" of the active container; the choice
// "srf_prim_ptr" and its alternatives "(plane)" ... "(splsrf2der)"; "cntr_ptr" (the contour
// list), "topol_ref_data", "shrsrf_data", "object_data", "facet_loop" and "loc_geom". Null for
// any other name (or null).
QUARNEL_API ugc_dd_entry* geom_dd_find_record(const char* name);

// The container entry and the scratch arrays of one instance; null out of range.
QUARNEL_API ugc_dd_entry* geom_dd_container(int32_t instance);
QUARNEL_API geom_arrays* geom_dd_arrays(int32_t instance);

// Scratch places of the spline boundary form, of the old quilt type word and of the uv curve
// whose reference surface is written or read in full.
QUARNEL_API splsrf_read_scratch* geom_dd_spline_scratch(void);
QUARNEL_API int32_t* geom_dd_quilt_type_scratch(void);
QUARNEL_API geom_record** geom_dd_loc_geom_slot(void);

// ---- Selects --------------------------------------------------------------------------------

// The primitive alternative of a surface record by its `geom_type`; null for 35, 49 and any
// code outside the surface types (or a null record).
QUARNEL_API ugc_dd_entry* srf_prim_select(ugc_dd_entry* choice, void* surface);
// The alternative of a logical object's element by its `elt_type` (1 to 8); null otherwise.
QUARNEL_API ugc_dd_entry* gen_ent_select(ugc_dd_entry* choice, void* element);
// The chained contour and facet-loop lists: every record goes on (answers the list's entry).
QUARNEL_API ugc_dd_entry* geom_dd_chain_select(ugc_dd_entry* list, void* record);

// ---- Per-file adjusts (record entry, file) -> null ------------------------------------------
// A null record changes nothing; a null file adapts to the current form.

// Surface record: the contour list and the topology reference.
QUARNEL_API ugc_dd_entry* srf_adjust(ugc_dd_entry* record, ugc_file* file);
// Edge and quilt records: the topology reference.
QUARNEL_API ugc_dd_entry* topol_ref_adjust(ugc_dd_entry* record, ugc_file* file);
// Contour list: its next contour is the list itself.
QUARNEL_API ugc_dd_entry* cntr_adjust(ugc_dd_entry* record, ugc_file* file);
// Logical object: the element array.
QUARNEL_API ugc_dd_entry* lo_adjust(ugc_dd_entry* record, ugc_file* file);
// Old faceted quilt's facets: the chained loop list.
QUARNEL_API ugc_dd_entry* facet_adjust(ugc_dd_entry* record, ugc_file* file);

// The primitives: curves by version, the boundary form of the splines, the share slot absent.
QUARNEL_API ugc_dd_entry* coons_adjust(ugc_dd_entry* record, ugc_file* file);
QUARNEL_API ugc_dd_entry* splsrf_adjust(ugc_dd_entry* record, ugc_file* file);
QUARNEL_API ugc_dd_entry* fillet_srf_adjust(ugc_dd_entry* record, ugc_file* file);
QUARNEL_API ugc_dd_entry* ruled_srf_adjust(ugc_dd_entry* record, ugc_file* file);
// SRF_REV and TAB_CYL.
QUARNEL_API ugc_dd_entry* profile_srf_adjust(ugc_dd_entry* record, ugc_file* file);
QUARNEL_API ugc_dd_entry* b_splsrf_adjust(ugc_dd_entry* record, ugc_file* file);
QUARNEL_API ugc_dd_entry* cyl_splsrf_adjust(ugc_dd_entry* record, ugc_file* file);
QUARNEL_API ugc_dd_entry* splsrf2der_adjust(ugc_dd_entry* record, ugc_file* file);

// ---- Uv curves, bound under their own names at start-up -------------------------------------
// Called by the section entities around the write and the read of a uv curve (an entity with a
// reference surface, its record entry, the file). All answer 0; a null curve changes nothing.

// A reference surface without an id of its own is written in full through `loc_geom`: it is
// kept in the local-geometry slot. Otherwise `loc_geom` is absent for this write.
QUARNEL_API int pre_write_uv_curve_ent(sec_entity* curve, ugc_dd_entry* entry, ugc_file* file);
// Undoes the pre-write: the kept surface back on the curve and the slot cleared, or `loc_geom`
// present again.
QUARNEL_API int post_write_uv_curve_ent(sec_entity* curve, ugc_dd_entry* entry, ugc_file* file);
// A curve with a negative reference id takes the surface read through its `loc_geom` (the last
// one kept by loc_geom_after_read); otherwise the curve waits in the pending list until the whole
// part is read.
QUARNEL_API int postread_uv_curve_ent(sec_entity* curve);

// After-read of a surface read through `loc_geom`: the surface's after-read, then the surface is
// kept for the uv curve it belongs to, which takes it in postread_uv_curve_ent (the last one
// kept, as the curves of an entity list end their reads from the last curve back).
QUARNEL_API int loc_geom_after_read(void* record, ugc_dd_entry* entry, ugc_file* file);

// The pending uv curves: their number, one of them (null out of range), and the release of the
// list once the read has resolved them.
QUARNEL_API int32_t uv_curve_pending_count(void);
QUARNEL_API sec_entity* uv_curve_pending_at(int32_t index);
QUARNEL_API void uv_curve_pending_release(void);
// After the whole part is read: each pending curve with a positive stored id gets the part's
// surface under that id as its reference surface (through GEOM_DD_SET_UV_CURVE_REF); then the
// list is released. A curve without a part surface (id 0 or less) is left as it is; an id that
// names no surface of the part leaves the curve's id in place and answers
// DBKEY_TRANSLATE_MISSING. K_FAILED (reported when curves wait) when the setter is not bound.
QUARNEL_API int uv_curve_pending_resolve(const sld_part* part);

// ---- References read before their record ---------------------------------------------------

// Once the whole part is read: every field still holding an id becomes the record keyed under
// it, null when none; the list is released. K_OK, or DBKEY_TRANSLATE_MISSING when an id named
// no record.
QUARNEL_API int geom_dd_resolve_read_refs(const sld_part* part);
// Number of fields waiting; and the release of the list without resolving (a read given up).
QUARNEL_API int32_t geom_dd_read_refs_waiting(void);
QUARNEL_API void geom_dd_read_refs_release(void);

// ---- Read and write steps of the records (record, entry, file) -> 0 --------------------------
// Pointer fields become ids before a write and pointers again after it (the record's own part
// for surfaces, edges and faceted quilts, else the current part). After a read (the current
// part, which is the part being read) a record is first keyed under its id in the part (a
// negative id is not keyed, nor anything while the part has no key table), then its fields'
// ids become the records keyed under them; an id whose record is not keyed yet (one later in
// the file) stays in its field until geom_dd_resolve_read_refs. Surfaces and edges take the
// part as their owner. A null record changes nothing; with the translation switch off fields
// keep what they hold.

// Surface: the next surface and its contours' first edges; the kind word (not stored) is set on
// read, as for edges. After a write the first surface written with a shared primitive
// becomes its original; after a read the shared primitive is relinked.
QUARNEL_API int srf_before_write(void* record, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int srf_after_write(void* record, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int srf_after_read(void* record, ugc_dd_entry* entry, ugc_file* file);
// Edge: its two surfaces, two next edges and two reference surfaces.
QUARNEL_API int crv_before_write(void* record, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int crv_after_write(void* record, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int crv_after_read(void* record, ugc_dd_entry* entry, ugc_file* file);
// Contour: its first edge, around a write; after a read the surface's after-read resolves it
// (or queues it for geom_dd_resolve_read_refs, the edge being later in the file).
QUARNEL_API int cntr_before_write(void* record, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int cntr_after_write(void* record, ugc_dd_entry* entry, ugc_file* file);
// Quilt: first surface and next quilt. After a read: kind 57, the attribute bit of the old type
// word read, and for files up to version 1399 the attribute bits above 23 cleared.
QUARNEL_API int qlt_before_write(void* record, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int qlt_after_write(void* record, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int qlt_after_read(void* record, ugc_dd_entry* entry, ugc_file* file);
// Logical object: the next logical object.
QUARNEL_API int lo_before_write(void* record, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int lo_after_write(void* record, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int lo_after_read(void* record, ugc_dd_entry* entry, ugc_file* file);
// Old faceted quilt: the next representation; after a read kind 630 and the work word cleared.
QUARNEL_API int fct_before_write(void* record, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int fct_after_write(void* record, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int fct_after_read(void* record, ugc_dd_entry* entry, ugc_file* file);
// Faceted quilt: the next representation, and its vertex, vertex-data and facet pointers stored
// as positions in their own arrays (-1 for none). After a read: kind 630, the part as owner,
// the outline (GEOM_DD_FACETED_OUTLINE; without it the outline flag 0x8 is cleared).
QUARNEL_API int newfct_before_write(void* record, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int newfct_after_write(void* record, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int newfct_after_read(void* record, ugc_dd_entry* entry, ugc_file* file);
// Topology reference: flip data of version-1321 files is dropped.
QUARNEL_API int topol_ref_after_read(void* record, ugc_dd_entry* entry, ugc_file* file);
// Shareable primitives (entry: their alternative). Before a write a primitive shared from an
// original surface writes only its share slot; a spline writes its boundary form when the spline
// family says the boundary rebuilds its derivative arrays (GEOM_DD_SPLSRF_MATCH_END_DATA), else
// its full arrays. After the write the fields' marks are as before.
QUARNEL_API int srf_prim_before_write(void* record, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int srf_prim_after_write(void* record, ugc_dd_entry* entry, ugc_file* file);
// The spline record inside a cylindrical spline: its stored form is chosen before its own write
// (after the engine's adjust of it for the file) and put back after it.
QUARNEL_API int splsrf_inner_before_write(void* record, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int splsrf_inner_after_write(void* record, ugc_dd_entry* entry, ugc_file* file);
// Splines read: an unshared one read in the boundary form gets its full arrays rebuilt
// (GEOM_DD_SPLSRF_CALC_DERIVS; without it the loss is reported); the scratch is released. The
// second-derivative spline is always written in full.
QUARNEL_API int splsrf_after_read(void* record, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int splsrf2der_after_read(void* record, ugc_dd_entry* entry, ugc_file* file);
// Fillet read unshared with par_v_0 above par_v_1: the range of its centre spline's parameters.
QUARNEL_API int fillet_srf_after_read(void* record, ugc_dd_entry* entry, ugc_file* file);

QUARNEL_END_C
