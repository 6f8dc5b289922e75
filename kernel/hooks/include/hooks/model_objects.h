// Default model-object functions of the interface side: model records named in the session,
// their assembly trees and their default names. The hooks of hook_table.def fall back on these
// when no host binds its own.
#pragma once
#include <stdint.h>

#include <hooks/hook_records.h>
#include <quarnel/export.h>

struct sld_part;

// Longest name a model object takes (narrow characters); a longer one is cut.
inline constexpr int32_t MODEL_OBJ_NAME_MAX = 80;
// Wide characters a default name needs, the terminating zero included.
inline constexpr int32_t MODEL_DEF_NAME_LEN = 32;

QUARNEL_BEGIN_C

// A new model record of `type` named `name`: it becomes the current part (and the history
// duplicate check goes off, as for every default model environment); an assembly then becomes
// the current solid part instead. The name, upper-cased and cut to MODEL_OBJ_NAME_MAX characters,
// is added to the session name list of the type (for types 1, 2 and 629 the item's id becomes the
// model's id); an assembly gets an empty neutral-assembly record, registered under the same name
// with type 634. 1; 0 for a null name or when no record can be had (nothing made then).
int create_model_object(int32_t type, const char* name);

// Names an existing model record the same way (the current-part switch of an assembly, the name
// list, and for an assembly its neutral-assembly record under type 634, made when it has none).
// Answers 1.
int set_model_object_name(sld_part* model, const char* name);

// Takes the model object of (type, name) out of the session name lists. For an assembly first its
// neutral-assembly record: each member whose model is in session goes the same way (by its own
// type and name), the members are released and the type-634 name removed. Answers 0.
int delete_model_object(int32_t type, const char* name);

// Retrieves the model of the file `file_name` (of model file type `type`) through the model-file
// engine. A model read is a part unless it has a neutral-assembly record, which makes it an
// assembly whose record is registered under its name with type 634; then the post-retrieval steps
// of the families above the store run where bound ("add_part_topology",
// "refresh_merged_srf_lists", "update_part_topology"). `*out` is set in every case (null when
// nothing was read). The retrieval's status; K_INVALID_INPUT for a null name or output.
int retrieve_model_object(const char* file_name, int32_t type, sld_part** out);

// The placement of an assembly member as a 4 x 3 transform in `m` (when given): the member's four
// stored vectors, or the identity without a member. 1 when a member is given, else 0.
int get_component_placement(sld_part* model, int32_t** path, int32_t depth,
                            const component_record* member, hk_xform_row* m);

// Walks an assembly tree from `model` (or, without one, from the member's model by name).
// `pre` answering non-zero ends the walk with 1. When the model's name has a neutral-assembly
// record, the model is not `parent` and `filter` is absent or answers non-zero, each member in
// order: its model is found in session by type and name, its member id goes into a new last slot
// of `*path` (a growable int32 array; with no path nothing is recorded) and with a path its
// placement composed with `transform` becomes the child's transform; when `visitor` is absent or
// answers non-zero for the member, the walk descends into it, and a descent answering 1 ends the
// walk with 1. The path shrinks back afterwards. Then 1 when `post` is given and answers non-zero,
// else 0. No model and no member: 0. A member whose model is already being walked above it is not
// descended into again, so a tree that contains itself ends.
int visit_model_tree(sld_part* model, sld_part* parent, hk_tree_visit_fn pre,
                     hk_tree_visit_fn filter, hk_tree_visit_fn visitor, hk_tree_visit_fn post,
                     int32_t** path, hk_xform_row* transform, void* data, sld_part* top,
                     component_record* member);

// 1 when `model` is `assembly` or a model at any depth of its tree; 0 otherwise and when either
// is null.
int model_in_tree(sld_part* model, sld_part* assembly);

// The default name of a new model of `type` into `name` (MODEL_DEF_NAME_LEN wide characters):
// "PRT%04d" for a part, "ASM%04d" for an assembly, numbered one past the largest number that
// names of that pattern in the type's session list carry (1 when none). 0; 100 for another type
// (the name left empty).
int default_model_name(char16_t* name, int32_t type);

// The menu text of a model type: "ASSEMBLY", "PART", "GMODEL", "" for any other type.
const char16_t* model_type_menu_text(int32_t type);

// The model's name in the session list of its type; "" for no model or a type without list.
const char16_t* model_session_name(sld_part* model);

// The name of the session item of an (id, type) pair: the first two words at `key` (a model
// record or a component key). Null for no key or a type without list.
const char16_t* model_key_session_name(const void* key);

QUARNEL_END_C
