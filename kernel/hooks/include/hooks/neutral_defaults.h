// The library's own store of a model's appearance, layers, user parameters and item names, kept
// in the model's neutral-part record (store/neutral_part.h). The hooks fall back on it when no
// host keeps this data; the interface layer and the neutral file use it directly.
//
// Every operation on a model accepts only a part or an assembly (an assembly's data lives in the
// neutral part of its neutral-assembly record); a null model or one of another type does nothing
// and answers as stated. Operations that write create the neutral-part record when it is missing.
#pragma once
#include <stdint.h>

#include <hooks/hook_records.h>
#include <qb/refcolor.h>
#include <quarnel/export.h>
#include <store/neutral_part.h>

struct quilt_record;

// Status of the colour setters and of a few name and layer operations for refused input.
inline constexpr int NEUT_REFUSED = 100;
// Object kind of a layer among named items.
inline constexpr int32_t NEUT_LAYER_OBJ_TYPE = 117;

QUARNEL_BEGIN_C

// ---- The neutral-part record and colours ----

// The model's neutral-part record; with `create`, a zero-filled one is made when missing.
Neutral_part* get_model_neutral_part(sld_part* model, int create);
// The address of the model's colour slot (creating the neutral-part record), null for a model
// of another type.
neut_colors** get_color_table_slot(sld_part* model);
// The colour record in the slot, made (with both arrays) when the slot is empty.
neut_colors* ensure_color_table(neut_colors** slot);

// Colour entries and reference colours. color_entry_from_ref_color: 1, or 0 for a null colour.
// ref_color_from_color_entry: 1, or 0 for a null entry or an RGB component outside 0 to 1 (after
// values within 1e-9 of 0 or 1 are snapped to them in the entry); nothing is set then.
int color_entry_from_ref_color(neut_color_tab* entry, const tal_ref_color* color);
int ref_color_from_color_entry(tal_ref_color* color, neut_color_tab* entry);

// Index of the element's entry in an element-colour array, or -1.
int32_t find_element_color(const neut_element_color* colors, int32_t element_id);
// Index of the first colour entry equal to the colour, or -1.
int32_t find_equal_color(const tal_ref_color* color, const neut_colors* record);
// Sets the element's colour index on a side (0 or 1), adding its entry when missing. With a
// placement owner (the address of a slot holding a placement block) the placement is moved into
// the entry; without one the side's placement is released.
void put_element_color_index(int32_t index, neut_element_color** colors, int32_t element_id,
                             int32_t side, void** placement_owner);
// Takes the element's colour off a side; a colour entry nothing else uses goes (the last entry
// moves into its place). With `release`, the element's placements go and an entry without
// colours is removed.
int clear_element_color(neut_colors* record, int32_t element_id, int32_t side, int release);
// Gives the element the colour on a side; equal colours share one entry. 0, or NEUT_REFUSED for a
// null colour or slot, or a side other than 0 and 1 (nothing is stored then).
int set_element_color(const tal_ref_color* color, neut_colors** slot, int32_t element_id,
                      int32_t side);
int set_element_color_placement(const tal_ref_color* color, neut_colors** slot, int32_t element_id,
                                int32_t side, void** placement_owner);
// 1 when the element has a colour on the side (side -1: an entry at all), else 0.
int element_has_color(const neut_colors* record, int32_t element_id, int32_t side);
// Copies the element's colour entry of a side to `out` (cleared first). Answers 0.
int get_element_color_entry(const neut_colors* record, int32_t element_id, neut_color_tab* out,
                            int32_t side);
// Gives the quilt the colour and passes it on to its surfaces that have none or that showed the
// quilt's former colour. `flag` is not used. Answers 0.
int spread_quilt_color(quilt_record* quilt, const tal_ref_color* color, sld_part* model,
                       int32_t side, int32_t flag);
// Sorts the element colours and lists pointers to them in `out` (growth 10). 1, 0 without record.
int list_sorted_element_colors(neut_colors* record, neut_element_color*** out);
// In a list made by list_sorted_element_colors: renames the entry of `old_id` and drops it from
// the list. 1 when found, else 0.
int update_colored_element_id(int32_t old_id, int32_t new_id, neut_element_color*** list);
// The model's own colour (element -1, side 0) as a new reference colour, or null.
tal_ref_color* get_model_color(sld_part* model);
// A copy of the model's colour record with copies of the images; the placements move to the
// copy. Null for a model without colours or of another type.
neut_colors* copy_model_colors(sld_part* model);
// Releases the colour record in the slot (entries, images, placements) and clears the slot.
void free_color_record(neut_colors** slot);

// Colour accessors, on a colour record (null: 0, or -1 where an id or index is asked).
int intf_number_of_colors_nl(const neut_colors* record);
int intf_number_of_coloreds_nl(const neut_colors* record);
int intf_get_color_rgb_nl(const neut_colors* record, int32_t n, double rgb[3]);
// Texture outs are 292-byte buffers (neut_texture_name), zeroed, then filled when the entry has
// that image.
int intf_get_ref_color_values_nl(const neut_colors* record, int32_t n, double rgb[3],
                                 double highlight[3], double* ambient, double* diffuse,
                                 double* specular, double* spec_coef, double* transmission,
                                 double* reflection, neut_texture_name* bump,
                                 neut_texture_name* decal, neut_texture_name* texture);
int32_t intf_get_colored_id_nl(const neut_colors* record, int32_t n);
int32_t intf_get_colored_color_index_nl(const neut_colors* record, int32_t n, int32_t side);
int sort_surf_ind_tab_nl(neut_colors* record);
// Colours one object by its kind: 1 and 2 the model, 34 a surface, 57 a quilt, 5 a surface and
// the surfaces around it. `item` is the record (geom_record or quilt_record). Answers 0.
int tal_update_object_color_nl(sld_part* model, int32_t kind, const tal_ref_color* color,
                               int32_t flag, void* item, int32_t side);
// The library's image name: at most 31 characters of the text. Answers 1.
int tal_get_texture_name_nl(const char* text, neut_texture_name* record);

// ---- Item names ----

// Compares two name entries by type, then object id.
int compare_item_name_keys(const neut_item_name* a, const neut_item_name* b);
// First index of the key, or the insertion position; *found tells which.
int32_t find_item_name_position(neut_item_name* const* names, int32_t object, int32_t type,
                                int* found);
int32_t find_item_name(neut_item_name* const* names, int32_t object, int32_t type,
                       const char16_t* name);
int32_t remove_item_name(sld_part* model, int32_t object, int32_t type, const char16_t* name);
int32_t collect_item_names(sld_part* model, int32_t object, int32_t type, const char16_t* name,
                           neut_item_name*** out);
const char16_t* first_item_name(sld_part* model, int32_t object, int32_t type);
int get_item_name_text(sld_part* model, int32_t object, int32_t type, char16_t* out);
int find_named_item(sld_part* model, const char16_t* name, int32_t* type, int32_t* object);
int32_t insert_item_name(sld_part* model, int32_t object, int32_t type, const char16_t* name,
                         int32_t position);
int32_t add_item_name(sld_part* model, int32_t object, int32_t type, const char16_t* name);
int32_t rename_item_name(sld_part* model, int32_t object, int32_t type, const char16_t* old_name,
                         const char16_t* new_name);
int change_item_name(sld_part* model, int32_t object, int32_t type, const char16_t* new_name);
int add_default_item_name(sld_part* model, int32_t object, int32_t type, const char16_t* name);
int append_item_name_entry(const char16_t* text, int32_t object, int32_t type,
                           Neutral_part* target);
int32_t copy_item_names(sld_part* model, Neutral_part* target);
int move_item_name(int32_t old_object, int32_t type, sld_part* model, int32_t new_object);
int move_item_name_and_params(sld_part* model, int32_t old_object, int32_t new_object,
                              int32_t type);

// ---- User parameters ----

int put_param_value(sld_part* model, int32_t id, int32_t type, const char16_t* name,
                    const void* value);
int delete_param_value(sld_part* model, int32_t id, int32_t type, const char16_t* name);
int visit_param_values(sld_part* model, int32_t id, int32_t type, hk_param_visit_fn filter,
                       hk_param_visit_fn visitor, void* data, void* user_data);
int get_param_value(sld_part* model, int32_t id, int32_t type, const char16_t* name, void* out);
int move_param_owner(sld_part* model, int32_t type, int32_t old_object, int32_t new_object,
                     int* moved);
int append_attribute_entry(const neut_attribute* source, Neutral_part* target);
int32_t copy_attributes(sld_part* model, Neutral_part* target);

// ---- Layers ----

int get_layer_list(sld_part* model, intf_layer**** out);
int name_layer_nl(intf_layer* layer, char16_t* name);
intf_layer* find_layer_named(sld_part* model, const char16_t* name);
int32_t create_named_layer(sld_part* model, char16_t* name);
int put_item_on_named_layer(sld_part* model, int32_t item, char16_t* name, int32_t user_id);
int layer_items_operate(sld_part* model, int32_t item, const int32_t* layer_ids, int32_t count,
                        int32_t operation);
int put_layer_operation(intf_layer* layer, int32_t operation);
int32_t list_layers_of_item(sld_part* model, int32_t item, int32_t** out);
int item_on_layer(sld_part* model, int32_t item, int32_t operation, intf_layer* layer);
int item_blanked_by_layer(sld_part* model, int32_t item);
int copy_layers_out(sld_part* model, Neutral_part* target);
typedef hk_layer_item_fn neut_layer_item_fn;
int layer_items_visit_nl(sld_part* model, intf_layer* layer, int32_t kind,
                         neut_layer_item_fn visitor, void* user_data);
int32_t first_intf_layer_user_id(sld_part* model, int32_t item);
// The hook forms: (model, item, item type, unused) -> the user id of the first layer holding the
// item; (model, host item type, unused) -> 1 when the model keeps a layer list, whatever the type.
int32_t first_intf_layer_of_item(sld_part* model, int32_t item, int32_t item_type, int32_t unused);
int layer_type_compat_nl(sld_part* model, int32_t item_type, int32_t unused);
int layer_has_single_item(const intf_layer* layer, int32_t item);
// Layer entry fields: null layer gives null or -1; set_layer_user_id 1, 0 for null.
const char16_t* get_layer_name_nl(const intf_layer* layer);
int32_t get_layer_operation_nl(const intf_layer* layer);
int32_t get_layer_user_id_nl(const intf_layer* layer);
int set_layer_user_id_nl(intf_layer* layer, int32_t user_id);
int32_t get_layer_id_nl(const intf_layer* layer);

// Releases what this store keeps in the model's neutral-part record (colours, layers, user
// parameters, item names) and clears those fields; the record itself and the neutral file's
// lists stay. Null, or a model without record, is allowed.
void release_neutral_defaults(sld_part* model);

QUARNEL_END_C
