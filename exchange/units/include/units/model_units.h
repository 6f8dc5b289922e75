// Units of a model: the unit array (length, mass and time records) that a part or assembly
// carries, and its unit database (`unit_info`) with the principal system of units, kept
// consistent with each other.
//
// A selector addresses a record: 0 length, 1 mass, 2 time. Statuses: 0 success, 4 a name given
// as it is, 92 missing system or record, 99 selector out of range, 100 failure.
#pragma once
#include <stdint.h>

#include <store/part.h>
#include <units/unit_db.h>

QUARNEL_BEGIN_C

// ---- Unit array ---------------------------------------------------------------------------------

// The unit array of a part or assembly (other model types are reported and answer null).
unit_rec* get_model_unit_arr(sld_part* model);
int32_t model_unit_count(sld_part* model);
// The first record of `kind`, or null.
unit_rec* find_model_unit_rec(sld_part* model, int32_t kind);
// Copies the fields of the record at `index` (each output may be null). 1, or 0 for an index
// outside the array.
int get_model_unit_rec_values(sld_part* model, int32_t index, int32_t* type, double* factor,
                              char16_t* name, int32_t* kind);
// Gives a part or assembly without units the new array (INCH, POUND, HOURS, each of factor 1):
// 0; 100, reported, when it has an array already.
int alloc_init_model_units(sld_part* model);
// Releases the unit array of a part or assembly (other types are reported).
void free_model_units(sld_part* model);
// Gives a part or assembly a new two-record array: a copy of `rec` (null: the cleared record)
// and POUND of factor 1, then makes the principal system match. Answers that update's status,
// or 100 for another model type (reported).
int set_model_unit_arr(sld_part* model, const unit_rec* rec);
// Creates the array when missing and appends one cleared record; the new record, or null for
// another model type.
unit_rec* append_model_unit_rec(sld_part* model);

// ---- Records by selector ------------------------------------------------------------------------

// The record of a selector: for parts and assemblies from the unit array (checked first while
// the check switch is on); drawings through the host hook "get_unit_ptr_of_dwg", groups through
// "get_group_unit_ptr" (looked up once); type 300 none, silently; other types, and a drawing or
// group without its hook, are reported and answer none.
unit_rec* get_model_unit_ptr_(sld_part* model, int32_t selector);
QUARNEL_API unit_rec* get_model_length_unit(sld_part* model);
QUARNEL_API unit_rec* get_model_mass_unit(sld_part* model);
// Copies `rec` over the model's record of the kind `rec` carries, then makes the principal
// system match. Nothing happens without `rec` or a matching record.
QUARNEL_API void set_model_unit_ptr(sld_part* model, const unit_rec* rec);
// The same for the record of `selector`; a null `rec` clears that record.
void set_model_unit_rec(sld_part* model, const unit_rec* rec, int32_t selector);
// 1 and the length record into `rec` (may be null) when there is one, else 0 and null.
QUARNEL_API int has_model_length_unit(sld_part* model, unit_rec** rec);
// For the host's toolkit table. Get copies the selector's record (each output may be null):
// 1, or 0 without one. Set rebuilds it with set_unit_rec_info_ and makes the principal system
// match, between the hooks "um_collect_model_params" and "um_convert_model_params" (given the
// model and one shared work value): 1, or 0 when no record was set.
QUARNEL_API int TaldbGetModelUnits(sld_part* model, int32_t selector, int32_t* type, char16_t* name,
                                   double* factor);
QUARNEL_API int TaldbSetModelUnits(sld_part* model, int32_t selector, int32_t type,
                                   const char16_t* name, double factor);
// The length record's type, -1 when there is none.
QUARNEL_API int32_t get_unit_type(sld_part* model);
// For a part or assembly the record name of the principal system's unit of the selector ("M"
// for "m"), 0; a unit without a record name is given as it is, 4; no unit 100. For other model
// types the name in the record, or 100. `name` holds UM_NAME_MAX + 1 units.
QUARNEL_API int get_unit_name(sld_part* model, char16_t* name);
int get_model_unit_name(sld_part* model, int32_t selector, char16_t* name);
// For a part or assembly the factor of the selector's quantity in the principal system (inches,
// pounds mass, the time unit's standard factor); for others the record's factor; 1.0 when there
// is nothing to ask.
QUARNEL_API double get_unit_factor(sld_part* model);
double get_model_unit_factor(sld_part* model, int32_t selector);

// The factor of `model_a` over that of `model_b` for the selector (length: selector 0); 1.0
// when the second is 0.
double model_unit_factor_ratio(sld_part* model_a, sld_part* model_b, int32_t selector);
double model_length_factor_ratio(sld_part* model_a, sld_part* model_b);
// The factor that turns a length in the length unit of `model` into the length unit of `other`
// (model_length_factor_ratio).
double unit_scale_between_models(sld_part* model, sld_part* other);
// Into `factor` the number a length in the named record unit ("INCH", "MM" ...) is multiplied by
// to give the model's length unit. A name that is no length record name counts as one inch.
// 0; 25 for a vanishing factor; 92 without a model or an output.
int length_conv_factor_to(sld_part* model, const char16_t* unit_name, double* factor);

// ---- Consistency of records and the unit database
// ------------------------------------------------

// While the switch is on (initially), every record lookup of a part or assembly first checks
// the model's units. Answers the previous setting.
int um_set_unit_check_switch(int on);
// 1 when the record at the position of quantity kind `kind` (0 length, 1 mass, 3 time) agrees
// with the basic unit `unit_name`; else 0, with the difference printed and reported.
int um_cmp_urec_udef(const char16_t* unit_name, sld_part* model, int32_t kind);
// Compares the principal system's length unit with the length record. 0; 92 when the model
// has a unit database without a principal system.
int um_check_model_unit_info(sld_part* model);
// The unit name of the record at the selector's position into `name` (UM_NAME_MAX + 1 units):
// the table name of a known type, or the record name of a user-defined record, defined as a
// custom unit of the model (its factor from "in", "lbm" or "hr") unless a unit has that name.
// 0; 99 for a selector outside 0 to 2; 100 on failure.
int um_unit_rec_to_unit_def(sld_part* model, int32_t selector, char16_t* name);
// Makes the principal system match the length and mass records: a standard system or one of the
// model's own with the same units, else a new model system "Custom" (renamed "unit_systemN"
// when the model has one of that name). 0 (also when there is nothing to do); 92 for a missing
// system or record; 100 on failure.
int um_update_model_unit_info(sld_part* model);

// ---- The unit database of a model ---------------------------------------------------------------

unit_info* um_get_unit_info(sld_part* model);
// Gives the model a new unit database built from its unit records, then rewrites the records
// from the principal system. With `from_mode` and a units file mode n > 0 the n-th standard
// system is principal. Answers 0, or the failing status.
int um_alloc_unit_info(sld_part* model, int from_mode, int with_time);
// Makes principal the system that the unit records name (with `from_mode` and a units file
// mode n > 0: the n-th standard system): a standard system with the same units, else a new MLT
// system "Custom" of the model. 0; 100 when the records name no unit or no system is had.
int um_default_su_from_unit_recs(int from_mode, sld_part* model, int with_time);
// After a model was read (its database released): a new one from the records. 0, or 100 when
// the model still has none.
int um_new_db(sld_part* model, int with_time, int32_t version);
// Releases the unit database of a part, assembly or group and clears the model's pointer.
void um_free_model_sysunits(sld_part* model);
// Makes the system with `id` principal; a system of the units file through the model's copy of
// it (made on first use). With `notify` the host hears 5038. 0; 92 without unit_info or for an
// id that names no system; 100 when the copy fails.
int umgr_su_set_principal(sld_part* model, int32_t id, int notify);
// The same for a system found by name (standard, model, file), with notification; 92 when unknown.
int um_set_principal_by_name(sld_part* model, const char16_t* name);
// Makes a numbered system principal without notifying (nothing when it is principal already).
// 0, or 92.
int um_make_principal(sld_part* model, Sys_unit_def* system);
// With units file mode n > 0 makes the n-th standard system principal; else nothing. 0 or 92.
int um_set_principal_by_mode(sld_part* model);
// One of the six unit names of a system (null: the principal one). 0; 4 when empty; 92 for a
// position outside 0 to 5, a model without unit_info or an unknown system.
int um_get_sys_unit_name(sld_part* model, const char16_t* system, int32_t position, char16_t* name);
// Rewrites the length, mass and (with `with_time`) time records from the principal system.
int unit_mgr_to_unit_rec_arr(sld_part* model, int with_time);
// Rebuilds the record of quantity kind (0 length, 1 mass, 3 time) from `unit_name`.
int unit_def_to_unit_rec(int32_t kind, sld_part* model, const char16_t* unit_name);
int unit_info_to_unit_rec(int32_t kind, const char16_t* unit_name, sld_part* model,
                          unit_rec* record);

// ---- The model's own units and systems ----------------------------------------------------------
//
// Changes are announced to the host through the hook "MTrackNotifyBasic" with (code, model, null,
// 4, 1028): 5038 a unit or the principal system changed, 5039 a derived unit created, 5040 a
// unit deleted, 5042 a system created.

// Stores the database of a part, assembly or group (the model's old one is not released): 0;
// 100, reported, for another model type.
int set_unit_info(sld_part* model, unit_info* info);
// 100 when the model has no unit database, else 0.
int um_has_no_unit_info(sld_part* model);
// Makes sure the model's key table exists. 0; 100, reported, without a database.
int umdb_init_unit_db(sld_part* model);
// The holder of the key table ids are given in: the model's (made when missing; null without a
// database), else the standard (`standard`) or the file database's, which may still be empty
// (null). `is_static` (may be null) tells which.
um_object*** get_model_um_db(int* is_static, sld_part* model, int standard);

// Changes a basic unit of the model: quantity (unless -1), factor and reference; every factor of
// the model is computed again and 5038 sent. 0; 125 for a standard unit; 4 for a name that is no
// basic unit of the model; 92 for bad input, an invalid factor or a reference that is no basic
// unit of a matching quantity.
int um_modify_custom_unit(sld_part* model, const char16_t* name, int32_t quantity,
                          const um_pair* scale_offset, const char16_t* ref_name);
// Defines a basic unit of the model. 125 for the name of a standard or file unit, or of a model
// unit that is the same (factor within 1e-9 and reference) or may not be changed; with
// `allow_modify` a different model unit is changed (um_modify_custom_unit's status). A new unit
// is created (100 when refused) and, with `notify`, 5038 sent: 0. 92 for bad input.
int um_define_custom_unit(sld_part* model, const char16_t* name, int32_t quantity,
                          const um_pair* scale_offset, const char16_t* ref_name, int notify,
                          int allow_modify);
// Creates a derived unit of the model from an expression; 5039 with `notify`. 0 and the unit
// into `new_unit` (may be null); 92 for bad input; 125 for a name that has an id (model or
// standard); 100 when the expression does not evaluate.
int um_create_derived_unit(sld_part* model, const char16_t* name, int32_t quantity,
                           const char16_t* expression, int notify, int standard_flag,
                           Derived_unit_def** new_unit);
// Deletes a unit of the model that nothing uses (a system, a unit referring to it, a derived
// unit's expression, or the host through "um_is_unit_used_in_params"); 5040 with `notify`.
// 0; 125 when in use; 4 for a name that is no unit of the model; 92.
int um_delete_unit(sld_part* model, const char16_t* name, int notify);
// Completes the force (MLT) or mass (FLT) unit from the coherent combinations and checks that
// every other unit is one of `source` (null: the static databases only), the standard or the
// file database; with a model each is defined there too. 0; 100 for an unknown unit; 92.
int um_check_create_unit_defs(sld_part* model, sld_part* source, int32_t type,
                              char16_t unit_names[UM_BASIC_COUNT][UM_NAME_MAX + 1]);
// Creates a system of the model, or finds one of the same units (125 and that system). 92 for
// type above 2, an empty name, units that do not check (types 1 and 2) or bad input; 125 for
// the name of an existing system; 100 on failure. A new system of type 1 or 2 sends 5042.
int um_create_su(sld_part* model, const char16_t* name, int32_t type,
                 const char16_t unit_names[UM_BASIC_COUNT][UM_NAME_MAX + 1], Sys_unit_def** system);
// Copies a system under a new name into the model (5042). 0; 125 when a standard or model
// system has the new name; 4 for an unknown source; 92; 100.
int um_copy_su(sld_part* model, const char16_t* from_name, const char16_t* new_name);
// Defines the custom mass unit that stands for mass in a system without a mass unit (an FLT
// system): named by the unit text of mass in the system ("lbf sec^2 / in"; 28 characters and
// "..." when longer), the system's factor for mass, reference "lbm"; its name into `name`
// (UM_NAME_MAX + 1 units). `created` (may be null) is set when the call made the unit, which is
// then the caller's to delete. 0 or 125 (it existed as it is); 100, or 92 for bad input.
int um_custom_unit_mass_temp_create(sld_part* model, Sys_unit_def* system, char16_t* name,
                                    int* created);

QUARNEL_END_C
