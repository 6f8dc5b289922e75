// Annotation elements of a model, the increments that carry their changes from one feature to the
// next during regeneration, and tool motion records.
//
// A part keeps its elements in `annot_elems`, a growable array of element pointers sorted by id;
// each element is also registered in the part's key table under its id (record type 219). Element
// arrays handed to the functions below are growable arrays of `ae_obj*` sorted by id.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;

enum ae_constants : int32_t {
    AE_RECORD_TYPE = 219,
    AE_OWNER_FEATURE = 3,       // Owner_Type of an element owned by a feature
    AE_APPL_TYPE_HISTORY = 801, // "ANNOT_ELEM", the application type of old files' value 1
    AE_ELEMS_GROWTH = 10,
    AE_PLANES_GROWTH = 5,
    AE_IDENTITY_VERSION = 1312, // models up to this version get identity transforms on read
    AE_CHILDREN_VERSION = 1314, // models up to this version lose Children_Ids on read
};

// Options of AE_Attr (option n is bit n - 1 of the word).
enum ae_option : int32_t {
    AE_OPT_NOT_COUNTED = 14, // left out of count_model_annot_elems
    AE_OPT_REVIVED = 21,
    AE_OPT_DISPLAY = 24, // display state; a change is handed to the host
};

// Increment kinds: 1 add, 2 remove, else a set of change bits (4 and above).
enum ae_incr_kind : int32_t {
    AE_INCR_ADD = 1,
    AE_INCR_REMOVE = 2,
    AE_INCR_GEN_INFO = 0x4, // children or transform
    AE_INCR_ITEM = 0x8,
    AE_INCR_ANNOT = 0x10,
    AE_INCR_APPL = 0x20,
    AE_INCR_ATTR = 0x40,
    AE_INCR_OWNER = 0x80,
    AE_INCR_CHANGE_MASK = 0xfc,
};

struct AE_Item {
    int32_t id;
    int32_t type; // record type, 219
};
struct AE_Annot {
    int32_t annot_id;
    int32_t annot_type;
};
struct AE_Appl {
    int32_t appl_id;
    int32_t appl_type;
};
struct AE_Attr {
    int32_t options; // option bits
};
struct AE_Owner {
    int32_t Owner_Type;
    int32_t Owner_Id;
    int32_t Owner_Sub_Id;
};
struct AE_GenInfo {
    double AE_trf[4][3];   // local to world
    int32_t* Children_Ids; // growable array
};

// The header: what identifies an element and how it is shown.
struct ae_header {
    AE_Item item;
    AE_Annot annot;
    AE_Appl appl;
    AE_Attr attr;
};

struct ae_obj {
    ae_header header;
    AE_Owner owner;
    AE_GenInfo gen_info;
};

// One change of one element: a kind word, a copy of the element (its own Children_Ids) and a
// transform (for a remove, the inverse of the element's).
struct ae_incr {
    int32_t kind;
    ae_obj elem;
    double trf[4][3];
};

// A tool motion: owned by a feature (owner_feat_id) or by another object (owner_id).
struct tool_motion {
    int32_t id;
    int32_t type; // record type, 907
    int32_t owner_feat_id;
    int32_t ref_id;
    int32_t owner_id;
    int32_t flags;
};

QUARNEL_BEGIN_C

// --- Elements --------------------------------------------------------------------------------
// A new element as created: ids and types -1, record type 219, no options, identity transform.
ae_obj* alloc_ae_obj(void);
// A copy of the element with a copy of its Children_Ids; null for null.
ae_obj* dup_ae_obj(const ae_obj* element);
// Frees the element and its Children_Ids; null is allowed.
void free_ae_obj(ae_obj* element);
// Back to the creation values; Children_Ids is freed.
void init_ae_obj(ae_obj* element);
// Copies the contents of `source` into `destination` (which keeps nothing of its own; its old
// Children_Ids is freed).
void copy_ae_obj(const ae_obj* source, ae_obj* destination);

// Accessors; getters answer -1 for a null element. The owner feature id is Owner_Id for an element
// owned by a feature, else -1.
int32_t ae_obj_id_get(const ae_obj* element);
void ae_obj_id_set(ae_obj* element, int32_t id);
int32_t ae_obj_annot_id_get(const ae_obj* element);
int32_t ae_obj_annot_type_get(const ae_obj* element);
int32_t ae_obj_owner_feat_id_get(const ae_obj* element);
int ae_obj_option_is_set(const ae_obj* element, int32_t option);
void ae_obj_option_set(ae_obj* element, int32_t option, int on);

// Old files: application type 0 becomes -1 and 1 becomes 801; an element with an application
// then has no annotation type.
void postread_ae_header_struct(ae_header* header);

// --- The part's arrays -----------------------------------------------------------------------
// Create the part's element array (growth 10) or plane array (growth 5) when absent. K_OK, or
// K_INVALID_INPUT for a null part.
int alloc_model_annot_elems(sld_part* part);
int alloc_model_annot_planes(sld_part* part);
// The element array (null when absent) and its count.
ae_obj** get_model_annot_elems(const sld_part* part);
int32_t get_model_annot_elems_count(const sld_part* part);
// Entries that are null or lack option 14.
int32_t count_model_annot_elems(const sld_part* part);
// Index of the element of `id`, -1 when absent; `found` (may be null) says which.
int32_t find_model_annot_elem(const sld_part* part, int32_t id, int* found);
// Inserts the element in id order. K_OK; K_INVALID_INPUT for a null part or element or an id
// of -1; K_FAILED, reported, when an element of that id is there already.
int insert_model_annot_elem(sld_part* part, ae_obj* element);
// Drops the entry of `id` from the array (the element itself is not freed). K_OK, or
// K_NOT_FOUND.
int remove_model_annot_elems(sld_part* part, int32_t id);
// Replaces the element of the same id, else inserts it in order. K_OK or as insert.
int put_model_annot_elem(sld_part* part, ae_obj* element);
// Empties the array; the elements stay registered under their keys.
void reset_model_annot_elems(sld_part* part);
// Drops the element from the array, frees it, clears its key and the slot.
void release_annot_elem(sld_part* part, ae_obj** slot);

// After a model is read: every element is registered under its id again; version steps as the
// constants above say. K_OK, or K_INVALID_INPUT for a null part.
int postread_model_ae_objs(sld_part* part, int32_t version);
// The same version steps on an array of increments read with a model.
void postread_ae_incrs(ae_incr* increments, int32_t version);

// --- Increments ------------------------------------------------------------------------------
// The increments from the part's elements to `other` (both sorted by id) into `*out`, a new
// growable array of ae_incr (null when there is nothing to carry). `mode` 0 expects no removals,
// any other mode no additions; either is reported and made all the same. K_OK, or
// K_INVALID_INPUT.
int ae_obj_make_incr(sld_part* part, ae_obj* const* other, int32_t mode, ae_incr** out);
// Frees an increment array with the children of its copies; clears the holder.
void free_ae_incrs(ae_incr** increments);
// `elements` (sorted by id) with the increments applied, into `*out`: a new array of new
// elements, sorted by id, that the caller frees with free_ae_obj_array. K_OK, or K_INVALID_INPUT.
int ae_obj_incr_add(sld_part* part, ae_obj* const* elements, const ae_incr* increments,
                    ae_obj*** out);
// Frees every element of an array, then the array; clears the holder.
void free_ae_obj_array(ae_obj*** elements);
// Rebuilds the part's array from the registered elements named in `elements`, each overwritten
// with the given contents. K_OK, or K_INVALID_INPUT for a null part.
int ae_obj_xar_put(sld_part* part, ae_obj* const* elements);

// Revived elements: marking sets option 21; removal, only of a marked element, drops it from the
// part's array and clears the option.
void mark_annot_elem_as_revived(ae_obj* element);
void remove_revived_annot_elem(sld_part* part, ae_obj* element);

// --- Tool motions ----------------------------------------------------------------------------
// A new record with every id -1 and a cleared word; an owner of type 3 goes to owner_feat_id,
// any other owner (an id other than -1) to owner_id.
tool_motion* alloc_tool_motion(int32_t owner_type, int32_t owner_id);
void release_tool_motion(tool_motion* record);

QUARNEL_END_C
