// A model's record arrays by database type, and the small questions about models that storing
// and comparing ask: run-time attribute bits of drawing-like models, whether two records name one
// model, a part's absolute accuracy, group feature types and history types always stored.
//
// A model keeps the arrays it has in a table of slots (`sld_part::model_arrays`), and a
// drawing-like model its drawing tables in a second one (`sld_part::dwg_tables`, absent until
// made). Each slot names the growable array (the holder, a `T**` as void*) that the model's
// family owns; the slots do not own the arrays. Which model class may keep which database type
// is fixed (get_model_array_ptr_low).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;
struct td_feature_record;

// Forms of a model array.
enum model_array_form : int32_t {
    MODEL_ARRAY_RECORDS = 1,  // an array of records of the element size
    MODEL_ARRAY_POINTERS = 2, // an array of pointers to records
};

// Statuses of get_model_array_ptr_low.
enum model_array_status : int32_t {
    MODEL_ARRAY_FOUND = 0,
    MODEL_ARRAY_NOT_KEPT = 52, // a type the model class never keeps, or not a type
    MODEL_ARRAY_ABSENT = 100,  // a type the class keeps, without an array now
};

// Model types of the classes that keep arrays.
enum model_array_class_type : int32_t {
    MODEL_TYPE_UDF_LIKE = 27,
    MODEL_TYPE_DRAWING = 4,
    MODEL_TYPE_DRAWING_19 = 19,
    MODEL_TYPE_DRAWING_33 = 33,
    MODEL_TYPE_DRAWING_105 = 105,
    MODEL_TYPE_DRAWING_121 = 121,
    MODEL_TYPE_DRAWING_122 = 122,
    MODEL_TYPE_DRAWING_128 = 128,
};

// One slot: the database type, the array's holder, its form and element size.
struct model_array_slot {
    int32_t db_type;
    int32_t form;
    int32_t elem_size;
    void* holder;
};

// Words of a drawing-like model's run-time attribute bits.
inline constexpr int32_t DWG_RUNTIME_ATTR_WORDS = 4;

QUARNEL_BEGIN_C

// Enters (or replaces) the array of `db_type` in the model's slots, or in its drawing tables
// with `in_dwg_tables`; a null holder removes the slot. K_OK; K_INVALID_INPUT for no model.
QUARNEL_API int set_model_array(sld_part* model, int32_t db_type, void* holder, int32_t form,
                                int32_t elem_size, int in_dwg_tables);
// Releases the model's two slot tables (not the arrays) and its run-time attribute words.
QUARNEL_API void release_model_arrays(sld_part* model);

// The address of the model's array of `db_type` (its holder) in *array, with its form (2 unless
// the class keeps records, 1) and element size (4 unless given). Part and assembly models,
// model type 27 and drawing-like models (types 4, 19, 33, 105, 121, 122, 128) keep the types of
// their class; type 385 of a part is found through its application-info items of type 10 (a
// second item is reported "too much"). Answers 0 when an array was found, 100 when the class
// keeps the type but has no array (at once for type 42 of a drawing), 52 for a type the class
// never keeps, -1, and a type no class keeps (reported "Invalid db type %d !"). Type 44 on a
// drawing is reported ("should never get dwg models by this method") and answered all the same.
// Outputs may be null; a null model answers 52.
QUARNEL_API int get_model_array_ptr_low(sld_part* model, int32_t db_type, void** array,
                                        int32_t* form, int32_t* elem_size);
// Element `index` of the model's array of `db_type`: records, the element's address; pointers,
// the pointer held (null answers 0). 1 and the item, else 0 and null (no model, no array, an
// index out of range, an unknown form, reported "unknown array type %d!").
QUARNEL_API int mg_get_model_item_ptr(sld_part* model, int32_t index, int32_t db_type, void** item);

// Bit `bit` (0 to 127) of a drawing-like model's run-time attribute words; 0 without them.
QUARNEL_API int get_dwg_runtime_attribute(const sld_part* model, int32_t bit);

// 1 when the two records name one model: the same record; the same model type and id unless
// the type is 33; else both resolving to one loaded component model (the host's
// "get_loaded_component_model", model -> model; without it, 0). 0 for a null record.
QUARNEL_API int same_models_(const sld_part* a, const sld_part* b);

// 1 for a record whose first word is 11, or 14 with a negative third word; else 0 (and for null).
QUARNEL_API int diff_should_diff_att_geom(const void* record);

// The part's relative accuracy times the length of its outline's diagonal; 0 for no part.
QUARNEL_API double part_abs_eps(const sld_part* part);

// 1 when the feature's type block has block type 932, 967 or 968; else 0 (and without a block).
QUARNEL_API int feat_type_932_967_968(const td_feature_record* feature);

// 1 for the history types that are always stored: 212, 2006, 2023, 2033, 2036, 2037, 2039, 265,
// 285, and the import edge types (232 to 432) that is_intf_edge_hist_type accepts; else 0.
QUARNEL_API int hist_type_always_stored(int32_t type);

QUARNEL_END_C
