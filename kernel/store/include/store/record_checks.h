// Checks on records found by id: their object type, the part and feature they belong to, the id
// table of a feature-like record, the type-word tests of logical objects, and the name tables of
// surface, boundary, edge, history and quilt-history types used in diagnostics.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;
struct td_feature_record;
struct fid_tab;
struct geom_record;
struct edge_record;
struct id_owner_entry;
struct topol_ref_rec;

// Object types: the kinds of record a part's key table holds, and the types callers ask for.
enum obj_type : int32_t {
    OBJ_TYPE_FEATURE = 3,
    OBJ_TYPE_SURFACE = 5,
    OBJ_TYPE_EDGE = 6,
    OBJ_TYPE_XSEC_MEMBER = 18,
    OBJ_TYPE_AXIS = 21, // a section entity of type 13 or 17
    OBJ_TYPE_CSYS = 25,
    OBJ_TYPE_OLD_ASSM_MEMBER = 34,
    OBJ_TYPE_QUILT = 57,
    OBJ_TYPE_SEC_ENTITY = 62,
    OBJ_TYPE_POINT = 66, // a section entity of type 1
    OBJ_TYPE_EDGE_71 = 71,
    OBJ_TYPE_EDGE_72 = 72,
    OBJ_TYPE_ENTITY_74 = 74,
    OBJ_TYPE_ENTITY_75 = 75,
    OBJ_TYPE_MISC = 86, // the general type of miscellaneous history objects
    OBJ_TYPE_SURFACE_OR_EDGE = 93,
    OBJ_TYPE_ASSM_MEMBER = 100,
    OBJ_TYPE_COMP_CURVE = 180,
    OBJ_TYPE_ANNOT_ELEM = 219,
    OBJ_TYPE_FACET = 630,
    OBJ_TYPE_LOGICAL_OBJECT = 640,
    OBJ_TYPE_TOOL_MOTION = 907,
};

// Section-entity type codes (low byte of an entity's type word) that the object types name.
enum obj_entity_type : int32_t {
    OBJ_ENT_POINT = 1,
    OBJ_ENT_AXIS = 13,
    OBJ_ENT_AXIS_DATUM = 17,
    OBJ_ENT_CSYS = 18,
    OBJ_ENT_COMP_CURVE = 41,
    OBJ_ENT_FILLED_POINT = 42, // of the point class, like type 1
};

// The two words every record that others refer to starts with.
struct kernel_record_head {
    int32_t id;
    int32_t kind; // object type of the record
};

// The leading words shared by surface records and edge records: id, record kind (5 or 6), type
// code (surface type, or edge type up to 33), owning feature id and owning part.
struct geom_head {
    int32_t id;
    int32_t db_type;
    int32_t type;
    int32_t feat_id;
    sld_part* part;
};

// The words of a section entity up to its type word (type code in the low byte).
struct sec_entity_head {
    int32_t id;
    int32_t db_type;
    void* next_line_ptr;
    void* prev_line_ptr;
    int32_t type;
};

// A logical-object element: kind 1 to 8, value, datum. Arrays of elements are growable arrays
// kept sorted by kind and value.
struct lo_elem {
    int32_t kind;
    int32_t value;
    int32_t datum;
};

QUARNEL_BEGIN_C

// 1 when `record` (with id `id` where it carries one) is of object type `type`; 0 for no record.
int obj_matches_type(int32_t type, const void* record, int32_t id);
// The id of `record` as an object of `type`; -1 for no record or a type without ids.
int32_t obj_id_by_type(int32_t type, const void* record);
// 1 for the types a part's key table holds (34 too, after a report); else 0.
int is_tab_key_type(int32_t type);

// Surface and edge records. get_geom_model / get_edge_model: the record's part when it is
// registered there under its own id (or has no part), reported and null otherwise.
sld_part* get_geom_model(const void* geom);
sld_part* get_edge_model(const void* edge);
// The feature of a surface or edge record; null for a negative id, a type code of 100 or more,
// or a record no longer registered under its id.
td_feature_record* get_geom_feat_ptr(const void* geom);
td_feature_record* get_edge_feat_ptr(const void* edge);
int geom_is_registered(const void* record);
int same_part(const void* a, const void* b);
int same_part_and_feat(const void* a, const void* b);
int same_owning_feat(const void* record, const void* geom);
// 1 when the surface record exists and its surface type is `type`.
int geom_has_type(const void* geom, int32_t type);
// The model epsilon of the geometry's part when that is not the current part (and the geometry
// has an id of 0 or more); else the kernel's length tolerance, get_new_part_eps.
double get_geom_part_eps(const void* geom);
// 1 when the feature's form type is 938, 977, 1103 or none (-1).
int feat_form_is_938_977_1103(const td_feature_record* feature);
// 1 when the feature owning the surface or edge record is a cross-section member (kind 18).
int feat_of_record_is_member(sld_part* part, const void* record);

// 1 when the edge's feature is a cross-section member and one side of the edge has no surface
// but a reference surface.
int edge_of_member_on_ref(const edge_record* edge);
// 1 when the surface is in the part's geometry list, or no quilt of the part uses it; 0 when
// only a quilt of the part uses it (or for no part or surface).
int geom_in_part_or_unused(const sld_part* part, const geom_record* geom);

// Edge flags, bits 0 and 1 of the edge's mark word.
void set_edge_flag1(edge_record* edge);
int is_edge_flag1_set(const edge_record* edge);
void set_edge_flag2(edge_record* edge);
int edge_flag2_is_set(const edge_record* edge);
// Frees the edge's point array, the two arrays of its topology reference with that record, and
// the edge record itself. Null is accepted.
void free_edge_record(edge_record* edge);
// Frees a topology reference record of a surface, edge or quilt with its arrays; the slot ends
// null. Null is accepted.
void free_topol_ref_data(topol_ref_rec** slot);

// The id table of a feature-like record: K_OK, or K_FAILED for no record or no output.
int get_fid_table(const void* record, fid_tab** idtab);
// The id table that histories of `feature` go to: a round-all's hidden one when the host has one.
int get_feat_idtab_for_hist(td_feature_record* feature, fid_tab** idtab);
// The host's feature-by-id search.
int id_to_feat_hook(sld_part* part, int32_t id, int32_t* value, td_feature_record** feature);

// Owner types: 0 when an id owned as `old_type` may be owned as `new_type`, else 52.
int owner_types_compatible(int32_t new_type, int32_t old_type);
// The type of an entity record asked for as `type`: -1 takes the record's own kind; a curve (62)
// becomes an axis (21), point (66), coordinate system (25) or composite curve (180) by its
// entity type; other types are answered as they are.
int32_t refine_entity_type(int32_t type, const void* entity);
// Records `owner_id` as the owner of `id` (of `type`, record `entity`) in a cache entry: an unset
// owner type is set from `type`; a set one must be compatible, else the change is reported and
// K_UNKNOWN_DB_TYPE answered. The owner id is stored; when it replaces another owner the change
// is reported and K_INVALID_INPUT answered, else `value` is stored too and K_OK answered.
int validate_n_update_id_owner(int32_t type, id_owner_entry* owner, const void* entity, int32_t id,
                               int32_t owner_id, int32_t value);

// Logical-object type tests.
int lo_type_is_768_769(int32_t type);
int lo_type_is_700(int32_t type);
int lo_type_is_701(int32_t type);

// Element sets of logical objects (growable arrays of lo_elem held in `lo_elem*` variables).
// compare_lo_elts empties and fills the outputs that are given (null: not wanted).
int compare_lo_elts(lo_elem* const* a, lo_elem* const* b, lo_elem** common, lo_elem** only_a,
                    lo_elem** only_b);
int remove_lo_elts(lo_elem** a, lo_elem* const* b);
int add_lo_elts_arrays(lo_elem** a, lo_elem* const* b);

// Section entities. entity_has_attr10: 1 when attribute 10 of the entity is set (the test of
// regeneration support, reached by name; 0 while it is not bound, and for no entity).
int entity_has_attr10(const void* entity);
// Stores `link`, the id of the feature the entity belongs to, in the word a point (type 1) or a
// coordinate system (type 18) keeps it in: K_OK. Other types are left alone: K_NOT_APPLICABLE;
// no record or one that is not a section entity: K_INVALID_INPUT.
int set_entity_data_link(void* entity, int32_t link);

// Type names for diagnostics; each answers a constant text.
const char* srf_type_name(int32_t type);
const char* bnd_type_name(int32_t type);
const char* edge_type_name(int32_t type);
const char* quilt_hist_type_name(int32_t type);
const char* hist_type_name(int32_t type);

QUARNEL_END_C
