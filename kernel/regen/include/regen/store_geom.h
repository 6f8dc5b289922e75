// What regeneration support keeps for a store of a part: the geometry index (which surfaces of
// each feature lie in the part's active geometry lists), the active geometry set that the store
// fills before a write, and the faceted-quilt form of files older than faceted representations.
//
// The geometry index and the store's geometry sets are process-wide scratch state: one store
// runs at a time. The active set is the store's "active_geom" container (store/geom_schema.h,
// GEOM_DD_ACTIVE); the store's inactive and external sets lie beside it there.
//
// The store reaches these by the names the kernel library binds them under (the same names).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;

QUARNEL_BEGIN_C

// ---- Geometry index ---------------------------------------------------------------------------

// Builds the geometry index of `part`, replacing any earlier one: for every feature, the sorted
// ids of its surfaces (by each surface's feat_id) that lie in the part's surface list
// (frst_geom_ptr chain) or in the surface list of one of its active quilts. A list that runs
// into itself is followed only up to where it comes back (reported). K_OK; K_INVALID_INPUT for a
// null part (the earlier index is freed all the same).
QUARNEL_API int build_geom_index(sld_part* part);

// 1 when the index holds surface `geom_id` for feature `feat_id`; 0 otherwise or without index.
QUARNEL_API int geom_index_holds(int32_t feat_id, int32_t geom_id);

// The sorted surface ids of feature `feat_id` in the index, their number in *count (0 and null
// when the feature has none or there is no index). The array belongs to the index.
QUARNEL_API const int32_t* geom_index_feat_ids(int32_t feat_id, int32_t* count);

// Frees the geometry index. Harmless without one.
QUARNEL_API void free_geom_index(void);

// ---- The store's geometry sets ----------------------------------------------------------------

// Creates or empties the active geometry set: surfaces and edges in chunked arrays of pointers
// (blocks of 6 and 12), quilts in a growable array (growth 4), logical objects (growth 12) and
// faceted quilts (growth 4); the old-format faceted-quilt array stays absent. K_OK.
QUARNEL_API int alloc_active_geom_sets(void);

// Frees the arrays of the active geometry set (not the records they name); every array ends
// absent. Harmless when they are.
QUARNEL_API void free_active_geom_sets(void);

// For files older than faceted representations: in each of the store's three sets (active,
// inactive, external) the faceted-quilt array is freed (not the records) and an empty old-format
// faceted-quilt array (growth 4) takes its place. K_OK.
QUARNEL_API int drop_faceted_for_old_files(void);

// ---- Validation of a part's geometry ----------------------------------------------------------

// Statuses of the checks.
enum geom_valid_status : int32_t {
    GEOM_VALID = 0,
    GEOM_NULL_EDGE = 208,    // a null edge in a contour ring
    GEOM_NOT_IN_DB = 222,    // a record that the part's key table does not hold
    GEOM_INCONSISTENT = 223, // bad pointers, a list or ring that loops, an edge without points
    GEOM_NO_CONTOURS = 224,  // a surface without contours (the mildest: checks go on)
    GEOM_DEGENERATE = 225,   // a degenerate surface primitive
};

// One surface: registered in `part` under its id as this record, each contour a closed ring of
// registered edges that hold the surface on one side and have points. `tol` is the length
// tolerance of the primitive test. Only reads.
QUARNEL_API int valid_geom(sld_part* part, void* geom, double tol);
// A chain of surfaces linked through next_geom_ptr: the first status other than 0 and 224; 224
// when a surface had no contours; a chain that loops gives 223.
QUARNEL_API int valid_geom_list(sld_part* part, void* first, double tol);
// The part's surface list and the lists of its active quilts, with a fifth of the part's model
// epsilon as tolerance; every quilt must be a registered quilt record. 0 valid, else the status;
// K_INVALID_INPUT (92) for a null part.
QUARNEL_API int valid_part_geometry(sld_part* part);

QUARNEL_END_C
