// Creating the records of a feature under the id context (store/id_context.h). Every surface, edge,
// quilt and logical object a feature makes is found again by its history key in the feature's id
// table: when the feature is regenerated, the record made in the same place gets the same id back,
// so that later features and the interface layer still find it. A record without a matching
// history gets a new key in the current part and its history is added to the current id table.
#pragma once
#include <stdint.h>

#include <store/geom_records.h>
#include <store/part.h>

// Kinds of miscellaneous records (the kind argument of make_misc).
enum misc_record_kind : int32_t {
    MISC_SEC_ENTITY = 500,       // a section entity registered under its id
    MISC_QUILT = 501,            // a quilt
    MISC_SEC_ENTITY_NOKEY = 502, // a section entity with no record under its id
    MISC_FACET_REP = 503,        // a cleared record of record type 630
    MISC_ANNOT_ELEM = 504,       // an annotation element
    MISC_TOOL_MOTION = 505,      // a tool motion
};

// History types with a meaning here.
inline constexpr int32_t HIST_FEATURE_QUILT = 200;   // a feature's own quilt
inline constexpr int32_t HIST_SURFACE_QUILT = 207;   // key1 of the quilt of one surface
inline constexpr int32_t HIST_INTERSECTION = 223;
inline constexpr int32_t HIST_COINC1 = 225;
inline constexpr int32_t HIST_COINC2 = 226;
inline constexpr int32_t HIST_COINC3 = 227;
inline constexpr int32_t HIST_MERGED = 231;
// The regeneration geometry error of a history that already has a live record: recorded on the
// current feature through "add_rgerror" (regen/regen_errors.h) with the id and its class (1
// surface, 3 edge).
inline constexpr int32_t REGEN_ERR_DUP_HISTORY = 46;

QUARNEL_BEGIN_C

// A new key for `record` (null allowed) in the current part, in the key sub-table of the owner
// feature's id. With part attribute 182 the host's "flex_partkey_add" hands out the key (-1 when
// unbound). -1 without a current part or key table.
int32_t new_record_id(void* record, int32_t owner_feat_id);

// A new surface record (type still unset) in the current part, with the id its history key
// (type, key1, key2) gives in the current id table, or a new one. Null under KEY_NONE (reported)
// and where KEY_REASSIGN may not create the surface ("make_geom: invalid surface recreation.").
geom_record* make_geom(int32_t type, int32_t key1, int32_t key2);
// make_geom with key2 the next free index of (type, key1) in the current id table; written out.
geom_record* make_geom_by_hist(int32_t type, int32_t key1, int32_t* key2);
// A new edge record; as make_geom, and in KEY_REASSIGN and KEY_REUSE a history of a coincident
// edge (keys exchanged, or the partner type) is taken over when the edge has none of its own.
edge_record* make_edge(int32_t type, int32_t key1, int32_t key2, int32_t key3);

// Miscellaneous records of `kind` (misc_record_kind); `type` is the quilt history type for a
// quilt and the entity type of a section entity. *created (optional) is 1 when a new record was
// allocated, 0 when a live one was reused. A section entity of kind 502 is never registered under
// its id and so never reused; an annotation element is not put into the part's element array.
// Null for an unknown kind or an entity type without a record.
void* make_misc_low(int32_t kind, int32_t type, int32_t key1, int32_t key2, int32_t key3,
                    int32_t* created);
void* make_misc(int32_t kind, int32_t type, int32_t key1, int32_t key2, int32_t key3);
// The same in an explicit id context (mode, id table, feature id).
void* make_feat_misc_low(int32_t kind, int32_t type, int32_t key1, int32_t key2, int32_t key3,
                         int32_t* created, int32_t mode, fid_tab* idtab, int32_t feat_id);
// A quilt of history type `type` with keys (key1, key2, -1); used_by_feat_id -1.
quilt_record* make_quilt(int32_t type, int32_t key1, int32_t key2);

// A quilt created in the feature's own id context (KEY_REUSE, its id and id table; the context
// before is installed again afterwards), with `geom` as its first surface (for type 200 also the
// feature's first_geom_id) and inserted by id into the part's quilt list. `part` null or the
// current part: another part is reported and nothing is made. Null on failure.
quilt_record* make_feat_quilt(sld_part* part, td_feature_record* feature, geom_record* geom,
                              int32_t type, int32_t key1, int32_t key2, int32_t key3);
// make_feat_quilt with key3 -1.
quilt_record* make_feat_quilt2(sld_part* part, td_feature_record* feature, geom_record* geom,
                               int32_t type, int32_t key1, int32_t key2);
// The feature's own quilt: history type 200 with keys (200, feature id, -1).
quilt_record* make_feat_own_quilt(sld_part* part, td_feature_record* feature, geom_record* geom);
// The quilt of one surface in the current id context: history type 200 with keys (207, surface
// id, -1), first surface `geom`; it is not put into the quilt list.
quilt_record* make_srf_quilt(geom_record* geom);

// A logical object of `type` with the keys; *matched (optional) 1 when a live one was reused.
logical_object* make_lo(int32_t type, int32_t key1, int32_t key2, int32_t key3, int32_t key4,
                        int32_t* matched);
// make_lo (type, key1, the next free index, -1, -1); the index written out.
logical_object* make_lo_next(int32_t type, int32_t key1, int32_t* index);

// The next usable key2 of the surfaces of (type, key1) in `idtab`: the key2 of a history whose
// id has no live record, else the largest key2 + 1 (0 when none).
int32_t next_free_srf_index(fid_tab* idtab, int32_t type, int32_t key1);
int32_t next_free_srf_index_cur(int32_t type, int32_t key1);
// The varying key of the edge histories of `type` (its class fixes the leading keys): with
// `check`, 1 and the varying key of the first one (by id) without live record; otherwise 0 and
// the largest varying key + 1 (0 when none).
int next_free_edge_index(fid_tab* idtab, int32_t type, int32_t key1, int32_t key2, int check,
                         int32_t* index);
int next_free_edge_index_cur(int32_t type, int32_t key1, int32_t key2, int32_t* index);
int next_edge_index_cur(int32_t type, int32_t key1, int32_t key2, int32_t* index);

// Appends `other` at the end of the surface chain that follows `geom` through next_geom_ptr;
// answers the link written (null when nothing was done).
geom_record* add_geom_to_chain(geom_record* geom, geom_record* other);

QUARNEL_END_C
