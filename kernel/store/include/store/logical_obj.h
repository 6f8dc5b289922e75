// Logical objects: named, regeneration-stable sets of model elements owned by a feature (a face
// set, an edge chain, or one datum point, plane, axis or coordinate system). This is the toolkit
// around the record (store/geom_records.h): the creation data a feature collects while it is open
// (store/lo_feat_data.h), the elements of an object, the making and linking of objects and the
// small steps the upkeep at a feature's commit is built from.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct fid_tab;
struct geom_record;
struct lo_create_rec;
struct lo_element;
struct lo_feat_data;
struct logical_object;
struct sld_part;
struct td_feature_record;

// Logical-object types.
enum lo_type_code : int32_t {
    LO_TYPE_FACE_SET = 700,
    LO_TYPE_EDGE_CHAIN = 701,
    LO_TYPE_POINT = 702,
    LO_TYPE_PLANE = 703,
    LO_TYPE_AXIS = 704,
    LO_TYPE_CSYS = 705,
};

// Subtypes the toolkit itself looks at.
enum lo_subtype_code : int32_t {
    LO_SUBTYPE_FEATURE_FACES = 753, // all faces of a feature, from its histories
    LO_SUBTYPE_PAIR_CHAIN = 759,    // the edges between face sets; without references, the
                                    // merged intersection chain of its feature
};

// Attribute bits of a logical object.
enum lo_attribute_bit : int32_t {
    LO_ATTR_LIVE = 0x1,       // clear: the next walk over the list unlinks the object
    LO_ATTR_FIRST_MADE = 0x2, // the first object a feature's commit made or refreshed
};

// Creation records: kinds and element kinds of their id lists.
enum lo_create_rec_code : int32_t {
    LO_REC_REPLACE = 2,  // a replacement request
    LO_REC_REMOVE = 5,   // a removal request
    LO_REC_ASK = 1,      // asks for an object (any kind but 2 and 5 does)
    LO_IDS_SURFACES = 5, // type1 / type2: surface ids
    LO_IDS_EDGES = 6,    // edge ids
    LO_IDS_NONE = -1,
    LO_REC_APPLIED = 0x1, // state bit: the record was applied
};

// The compatibility fix under which requested edge chains keep the signs of their ids.
inline constexpr int32_t LO_FIX_SIGNED_CHAINS = 3314;

// One row of the request table: requests of (element kind, request kind) make objects of
// (logical type, subtype).
struct lo_request_row {
    int32_t elem_kind;
    int32_t request;
    int32_t lo_type;
    int32_t subtype;
};
inline constexpr int32_t LO_REQUEST_ROWS = 9;
extern const lo_request_row lo_request_table[LO_REQUEST_ROWS];

// A walk over the part's list with lo_list_remove_step: the first object a commit made moves on
// when that object is unlinked.
struct lo_walk_state {
    logical_object* first_made;
};

// The record kept around one replacement of surfaces in a surface list (a body's, a quilt's):
// what was to go, what the list held before, and what was to come in. Its id sets are growable
// int arrays without repeats, in the order the ids were met.
struct lo_entry_rec {
    int32_t kind;
    int32_t value;
    int32_t* removed; // the surfaces to be replaced
    int32_t* ids;     // the surfaces of the list before the replacement
    int32_t* wanted;  // the surfaces meant to replace them
};

QUARNEL_BEGIN_C

// ---- Process-wide element limit ---------------------------------------------------------------

// The largest number of elements a new object may have; -1 (the start) for no limit. Nothing in
// the store changes it; the setter answers the previous value.
int32_t lo_elt_limit(void);
int32_t set_lo_elt_limit(int32_t limit);

// ---- Types ------------------------------------------------------------------------------------

// The element type of a logical type (700 -> 4, 701 -> 1, 702 -> 5, 703 -> 6, 704 -> 7,
// 705 -> 8); -1 for another type.
int32_t lo_type_elt_type(int32_t lo_type);

// ---- Creation data ----------------------------------------------------------------------------

// Replaces any creation data of the feature by new empty data. A null part means the current
// part; with none, "wrong call" is reported. K_OK; K_FAILED without a part.
int init_logical_feat_data(sld_part* part, int32_t feat_id);
// The creation data of the feature, or of the current feature of the id context; null when none.
lo_feat_data* lo_feat_data_get(sld_part* part, int32_t feat_id);
lo_feat_data* lo_feat_data_cur(sld_part* part);
// Drops the current feature's creation data (released) and keeps `data` in its place when given.
// K_OK; 100 when there is no current feature or part.
int lo_feat_data_reset(sld_part* part, lo_feat_data* data);
// A new creation record with state 0. It takes over the growable arrays `ids1` and `ids2`.
lo_create_rec* lo_create_rec_alloc(int32_t kind, int32_t request, int32_t type1, int32_t* ids1,
                                   int32_t type2, int32_t* ids2);
// Appends the n records to the current feature's creation data; without data they are released.
// K_OK; K_NOT_FOUND when they were released.
int lo_create_recs_add(sld_part* part, lo_create_rec** records, int32_t n);
int lo_create_recs_add_cur(lo_create_rec** records, int32_t n);
// A deep copy of the current feature's creation data, null when none.
lo_feat_data* lo_feat_data_copy(sld_part* part);
// Over the records of kind 2 or 5: *edge set (1) when one has type1 6, *face when one has type1
// 5; each output starts at 0 and is optional.
void lo_request_kinds(const lo_feat_data* data, int* edge, int* face);

// ---- Elements ---------------------------------------------------------------------------------

// With a non-empty `ids` (growable array), the element array is released and rebuilt with one
// element per id of the element type of `lo_type`; an empty `ids` leaves it unchanged. Another
// lo_type is reported ("wrong LO type"). K_OK, K_INVALID_INPUT.
int set_lo_elts(lo_element** elements, int32_t lo_type, const int32_t* ids);
// Appends one element of `elt_type` per id; type 2 (vertices need two ids) and types outside 1 to
// 8 give K_INVALID_INPUT, nothing appended.
int set_lo_elts_low(const int32_t* ids, int32_t elt_type, lo_element** elements);
int set_edge_elts(const int32_t* ids, lo_element** elements);
int set_face_elts(const int32_t* ids, lo_element** elements);
// Appends to the growable array `*out` (made when null) the id of every element of types 1 and 3
// to 8, made non-negative unless `keep_sign`. K_OK; K_INVALID_INPUT without an output.
int lo_elt_ids(const lo_element* const* elements, int keep_sign, int32_t** out);
int lo_elt_ids_abs(const lo_element* const* elements, int32_t** out);
// Sorts the ids (in place); non-empty, they become the object's elements; empty, the object
// loses its live bit. K_OK; K_INVALID_INPUT for no object.
int lo_set_ids(logical_object* object, int32_t** ids);
// lo_set_ids over the object's own ids, signs kept.
int lo_normalize(logical_object* object);
// 1 when both arrays are as long and hold equal elements in order (type and id; both ids for
// vertices); an element type outside 1 to 8 is reported ("wrong data") and gives 0.
int same_lo_object_data(const lo_element* const* a, const lo_element* const* b);
// The index of id or -id in the growable array, -1 when absent.
int32_t lo_index_of(int32_t id, const int32_t* const* ids);
// 1 when b is at least as long as a and every id of a occurs in b as itself or negated.
int lo_ids_subset(const int32_t* const* a, const int32_t* const* b);
// The one element of the logical object of that id in the part's key table; null unless the
// object exists and has exactly one element.
lo_element* lo_single_elt_obj(sld_part* part, int32_t id);

// ---- Logical objects --------------------------------------------------------------------------

// A new logical object of (lo_type, subtype) under the id context's feature, its id under the
// logical-object history with the references (make_lo), its elements from `ids`, live, without
// parents or children, linked after `*tail`, which then points to it (the list service "link_lo"
// of the regeneration support; unbound, the object stays unlinked and `*tail` as it was). Null
// when `ids` has more elements than the limit, or when make_lo makes nothing.
logical_object* create_lo(int32_t lo_type, int32_t subtype, int32_t ref1, int32_t ref2,
                          int32_t ref3, sld_part* part, const int32_t* ids, logical_object** tail);
// 1 for an edge chain of subtype 759 whose history in its feature has no references; a missing
// feature or history is reported ("wrong LO") and gives 0, as does anything else.
int is_intersection_lo(const logical_object* object);
// Follows the edge histories of `id` in `idtab` (types 291 and 286) back to the id it was made
// from; the id reached when its own history type is `type`, else -1. A history that leads to its
// own id is reported ("Endless loop in history for id = %d. Skipped.") and gives -1.
int32_t find_papa(int32_t id, fid_tab* idtab, int32_t type);
// One step of a walk over the part's list: `*cursor` (the object reached) is unlinked when it has
// lost its live bit, else it becomes `*previous`; `*cursor` moves to the next object. 1 when the
// object was unlinked, 0 otherwise, K_INVALID_INPUT (also 0 unlinked) for no part or cursor.
int lo_list_remove_step(sld_part* part, logical_object** cursor, logical_object** previous,
                        lo_walk_state* state);
// The object before `object` in the part's list into `*previous` (null for the first); 1 when
// the object is in the list, else 0.
int lo_list_prev(const sld_part* part, const logical_object* object, logical_object** previous);

// ---- Objects from requests --------------------------------------------------------------------

// The objects the creation data asks for: a record of kind 2 makes none but sets *made; every
// other record gathers its ids2 into each request row its (type2, request) matches. With fix
// 3314 of the feature's id table the first matching record with ids of an edge row of request
// kind 1, 2, 4 or 5 gives that row its direction (its first id), and that row's ids keep their
// signs; all other ids are made non-negative (in the record itself). Each row that gathered ids
// sets *made and makes one object (create_lo, references -1, its ids sorted without repeats)
// with the row's direction; the first made through `*first`. K_OK; K_INVALID_INPUT for no part.
int lo_create_from_requests(lo_feat_data* data, sld_part* part, td_feature_record* feature,
                            logical_object** first, logical_object** tail, int* made);

// ---- Entry records of a surface replacement ----------------------------------------------------

// A new entry record of (kind, value): `removed` from the ids of the n surfaces of `values` (null
// entries passed over), `wanted` from the surfaces of the list that starts at `list` and `ids`
// from the list that starts at `ids` (both linked through next_geom_ptr; either may be null).
// Null, with nothing made, for a negative n, null values with n above 0, or a list that runs in
// a cycle.
lo_entry_rec* lo_entry_rec_make(geom_record* const* values, int32_t n, geom_record* list,
                                int32_t value, int32_t kind, geom_record* ids);
// Applies the entry to the list that starts at `list` (the surfaces after the replacement)
// unless `keep`, then releases it. Applying: when some surfaces of `removed` are no longer in
// the list and the list's surfaces differ from `ids`, the current feature is asked for the
// replacement face record (2, -1, 5, removed, 5, new surfaces). The new surfaces are those of the
// list that a non-empty `ids` did not hold; failing those, each surface of `wanted` that is in the
// list, or, for one that is not, the existing surfaces whose history of type 214 in the current id
// table names it as their source (the copies made of it). K_OK; K_COUNT_MISMATCH (25), no record,
// when surfaces went and none came; K_INVALID_INPUT for no entry or a list in a cycle (the entry is
// released all the same).
int lo_entry_rec_release(lo_entry_rec* entry, geom_record* list, int keep);

// ---- Pair lists of requests -------------------------------------------------------------------

// The pair entries: a growable array of growable int arrays, each (kind, key, ids...). Finds the
// entry of the key or appends one of `kind`; kind 4 overrides an existing entry's kind; `id` is
// appended unless the entry holds it. K_OK; K_INVALID_INPUT without a list.
int lo_pair_list_add(int32_t*** pairs, int32_t key, int32_t id, int32_t kind);
// For every entry with at least one id, a record (entry kind, request, type, [key], type, ids)
// added to the current feature's creation data. The number of records made.
int32_t lo_requests_pairs(sld_part* part, int32_t** const* pairs, int32_t type, int32_t request);
// Releases the entries and the list.
void lo_pair_list_free(int32_t*** pairs);

// ---- Requests from a feature's histories ------------------------------------------------------
// Each adds its records to the current feature's creation data (released when there is none). A
// history's surface or edge "exists" when the part's key table holds a record of that kind under
// its id.

// Surface histories of type 214 or 2041: without fix 2705 of `idtab` a removal record (5, -1, 5,
// [surface], 5, none) unless the surface has no contours or is hidden; with the fix, when `flag`
// is clear and the surface is in use (in the part's list or no quilt's), a missing old surface
// (the history's srch2) only takes the surface's id into its pair entry, and an existing one lets
// the removal record be made only when it is in use too; otherwise the removal record is made.
// Then the old surface's pair entry (kind 2) takes the old id when the old surface exists, and
// the surface's id. At the end every pair entry gives its record (type 5, request -1).
void lo_requests_from_surfaces(sld_part* part, fid_tab* idtab, int32_t flag);
// Surface histories of type 209: a replacement face record (srch2, surface id).
void lo_requests_209(sld_part* part, fid_tab* idtab);
// Edge histories of `type`: a replacement edge record (srch2, edge id).
void lo_requests_edge_type(sld_part* part, fid_tab* idtab, int32_t type);
// Edge histories of type 230: the source (srch2) followed through the current id table's edge
// histories of type 349; pairs whose source never moved first, then those whose source is none of
// the first pairs' sources, each a replacement edge record (source, edge).
void lo_requests_230_chain(sld_part* part, fid_tab* idtab);
// Nothing without an id context; else a replacement face record of the ids of the n old and the
// m new surfaces, then the type-230 edge requests of the current id table, in the current part.
void lo_requests_from_lists(geom_record* const* old, int32_t n, geom_record* const* added,
                            int32_t m);
// With a surface table, the surface and type-209 requests; then the chains (fix 2772) or the
// type-230 edge requests.
void lo_requests_for_feature(sld_part* part, fid_tab* idtab, int32_t flag);

QUARNEL_END_C
