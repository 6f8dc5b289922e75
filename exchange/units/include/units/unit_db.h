// Unit databases, systems of units, unit expressions and conversion factors.
//
// Units and systems live in three layers: the standard database (the built-in standard units
// table), the file database ("units.sup") and one database per model (`unit_info`). An object's
// id tells its layer: 0 to 4999 standard, 5000 to 9999 file, 10000 and above a model. Functions
// that take `model` take the model's `unit_info` (null: no model).
//
// Statuses: 0 success, 4 not found, 92 invalid input, 100 failure, 125 refused (the name exists
// or the unit is in use).
#pragma once
#include <stdint.h>

#include <units/units.h>

QUARNEL_BEGIN_C

#define UM_EXPR_MAX 260 // longest unit expression and unit-file line, in characters
#define UM_FILE_ID_BASE 5000
#define UM_MODEL_ID_BASE 10000

enum { UM_OBJ_UNIT = 0, UM_OBJ_DERIVED = 1, UM_OBJ_SYSTEM = 2 };

// A value v in a unit is v * scale + offset in the target unit. scale -1 marks "not computed".
typedef struct um_pair {
    double scale;
    double offset;
} um_pair;

// The header every database object begins with.
typedef struct um_object {
    int32_t id;
    int32_t kind; // UM_OBJ_*
} um_object;

// A basic unit: a unit of one of the six basic quantities.
typedef struct Unit_def {
    int32_t id;
    int32_t kind;
    char16_t name[UM_NAME_MAX + 1];
    int32_t quantity;     // 0 to 5
    double scale, offset; // to the reference unit
    char16_t ref_name[UM_NAME_MAX + 1];
    int32_t ref_id;     // -1 until resolved; its own id for a basic-set unit
    um_pair std_factor; // to the basic-set unit of its quantity
} Unit_def;

typedef struct Derived_unit_def {
    int32_t id;
    int32_t kind;
    char16_t name[UM_NAME_MAX + 1];
    int32_t quantity; // 0 to 57
    char16_t expression[UM_EXPR_MAX + 1];
    int32_t basic_ids[UM_BASIC_COUNT];
    um_pair std_factor;
    int32_t flags; // UM_FLAG_STANDARD
} Derived_unit_def;

enum { UM_FLAG_STANDARD = 1 };

typedef struct Sys_unit_def {
    int32_t id;
    int32_t kind;
    char16_t name[UM_NAME_MAX + 1];
    int32_t type;                                         // UM_SYS_MLT or UM_SYS_FLT
    char16_t unit_names[UM_BASIC_COUNT][UM_NAME_MAX + 1]; // empty where none
    int32_t unit_ids[UM_BASIC_COUNT];
    um_pair* factor_cache; // UM_QUANTITY_COUNT pairs
} Sys_unit_def;

// One database: the standard and file databases and every model's. The lists own their
// objects; the key table (indexed by id minus the layer's base) owns nothing.
typedef struct unit_info {
    Unit_def** units; // growable arrays (qb/xar.h)
    Derived_unit_def** derived_units;
    Sys_unit_def** systems;
    char16_t principal_name[UM_NAME_MAX + 1];
    int32_t principal_id;
    um_pair basic_factors[UM_BASIC_COUNT];
    um_object** keys;
    int32_t change_count;
    int32_t prev_principal_id;
} unit_info;

// ---- Databases and key tables ----------------------------------------------------------------

// A new empty database (principal ids -1, basic factors (1, 0)); um_free_unit_info empties one
// (objects, caches, key table) and zeroes its change count; um_dispose_unit_info empties and
// frees it and clears the holder.
unit_info* um_new_unit_info(void);
void um_free_unit_info(unit_info* info);
void um_dispose_unit_info(unit_info** holder);

// The process-wide standard and file databases, created empty on first use.
unit_info* um_std_db(void);
unit_info* um_file_db(void);
// Releases both static databases and forgets the initiation; the next use starts empty.
void um_release_static_dbs(void);

// Appends `object` to the key table of the model (or the standard database when `standard`,
// else the file database) and answers its new id, or -1 on bad input.
int32_t umdb_add_object(unit_info* model, int standard, um_object* object);
// Stores `object` under `id`, growing the table; 0, or 92.
int umdb_key_put(unit_info* model, um_object* object, int32_t id);
// The object with this id, or null (reported).
um_object* umdb_key_get(unit_info* model, int32_t id);
Unit_def* umdb_get_basic_unit(unit_info* model, int32_t id);
Derived_unit_def* umdb_get_derived_unit(unit_info* model, int32_t id);
int um_is_basic_unit(unit_info* model, int32_t id);
// The system with this id; -1 means the model's principal system, or with no model the standard
// system "Inch lbm Second (Talvex Default)".
Sys_unit_def* umdb_get_unit_sys(unit_info* model, int32_t id);

// ---- Lookups by name (exact) -----------------------------------------------------------------

// Model, standard, file.
Unit_def* um_find_basic_unit(unit_info* model, const char16_t* name);
// One layer only.
Unit_def* um_find_basic_unit_in(unit_info* db, const char16_t* name);
Derived_unit_def* um_find_derived_unit_in(unit_info* db, const char16_t* name);
Sys_unit_def* um_find_sys_unit_in(unit_info* db, const char16_t* name, int32_t* index);
// Model, standard, file.
Derived_unit_def* um_find_derived_unit(unit_info* model, const char16_t* name);
// Standard (the built-in list before initiation), model (its list index into `index`), file;
// a null name looks for the model's principal system.
Sys_unit_def* um_find_sys_unit(unit_info* model, const char16_t* name, int32_t* index);
// Standard, file, model: the derived unit's quantity and expression (UM_EXPR_MAX + 1 units).
// 0, or 4 when unknown.
int um_get_derived_unit_info(unit_info* model, const char16_t* name, int32_t* quantity,
                             char16_t* expression);
// A system's type and six unit names (each UM_NAME_MAX + 1 units). 0, or 100 when unknown.
int um_get_sys_unit_info(unit_info* model, const char16_t* name, int32_t* type,
                         char16_t unit_names[UM_BASIC_COUNT][UM_NAME_MAX + 1]);
// The id of the basic unit of that name, else of the derived unit; -1 when unknown. Units of
// the file database count only with `with_file_units`. `found` (may be null) gets the object.
int32_t um_get_unit_id(unit_info* model, const char16_t* name, int with_file_units,
                       um_object** found);
// The first standard system with the same units (type 0: only length and mass compared); its
// name into `name`. 0, or 4 when none.
int um_same_sys_units(int32_t type, const char16_t unit_names[UM_BASIC_COUNT][UM_NAME_MAX + 1],
                      char16_t* name);
// Resolves a basic unit's reference id (adding an unnumbered reference to `db`); 0 or 100.
int umdb_set_ref_unit_id(unit_info* model, unit_info* db, Unit_def* unit);
// The ids of a system's six units (model, standard, file); -1 where none. With a model, a unit of
// the file database is copied into it and the copy's id used.
int um_set_su_unit_ids(unit_info* model, Sys_unit_def* system);
// Resolves references, system unit ids and every standard factor of a static database (the
// standard or the file database). 0, or 100.
int um_postprocess_db(unit_info* db);

// ---- Custom units and systems of a model's database ---------------------------------------------
//
// These take the model's database; the operations that notify the host or ask it whether a unit
// is in use take the model itself (units/model_units.h).

// Creates a basic unit in the model: refused (null) for an empty or taken name (model or
// standard), an invalid (scale, offset) pair, a reference that is no basic unit (model, standard,
// file) or whose quantity does not go with `quantity`.
Unit_def* um_create_custom_unit(unit_info* model, const char16_t* name, int32_t quantity,
                                const um_pair* scale_offset, const char16_t* ref_name);
// Resets every unit's standard factor and every system's factor cache, evaluates every derived
// unit again and raises the change count. 0, or 100 when an expression fails.
int um_update_model_units(unit_info* model);
// The first "<prefix><n>" (n = 1, 2 ...) no unit or system of any layer uses, into `name`
// (UM_NAME_MAX + 1 units). The prefix is "unit_system" for a system, "unit" for quantity -1,
// else the quantity's name. 0, or 92.
int um_unique_unit_name(unit_info* model, int for_system, int32_t quantity, char16_t* name);
// The number of model systems whose unit at `position` is `name`; with `list` they are also
// appended to the growable array it holds (created when null; the caller frees it).
int32_t um_count_sys_using_unit(unit_info* model, const char16_t* name, int32_t position,
                                Sys_unit_def*** list);
// The first model system of the same type and units; its name into `name`. 0, or 4 when none
// (type 0 matches none).
int um_same_model_sys_units(unit_info* model, int32_t type,
                            const char16_t unit_names[UM_BASIC_COUNT][UM_NAME_MAX + 1],
                            char16_t* name);
// Fills a system: name, type (unless -1), the six unit names and their ids, a fresh factor cache;
// with `fresh` the id becomes -1. 0; 100 for a name over UM_NAME_MAX characters; 92.
int um_fill_su_def(unit_info* model, Sys_unit_def* system, const char16_t* name, int32_t type,
                   const char16_t unit_names[UM_BASIC_COUNT][UM_NAME_MAX + 1], int fresh);
// A new system filled as above and numbered in the model (or the standard database with
// `standard`, else the file database); the caller appends it to its list. Null on failure.
Sys_unit_def* um_new_sys_unit(unit_info* model, int standard, const char16_t* name, int32_t type,
                              const char16_t unit_names[UM_BASIC_COUNT][UM_NAME_MAX + 1]);
// Unless `force_new`, a standard or model system with the same units: 125 and that system.
// Else a new model system: 0 and the system (renamed "unit_systemN" when the model has a system
// of that name, and the principal name with it). 100 for the name of a standard or file system
// or on failure; 92 for bad input.
int um_find_or_create_su(unit_info* model, const char16_t* name, int32_t type,
                         const char16_t unit_names[UM_BASIC_COUNT][UM_NAME_MAX + 1], int force_new,
                         Sys_unit_def** system);
// Calls `first`, then `second`, for every system of the model; `first` answering 137 skips
// `second` for that system, another nonzero answer stops the walk and is answered.
typedef int (*um_sys_visit)(unit_info* model, Sys_unit_def* system, void* data);
int um_for_each_sys_unit(unit_info* model, um_sys_visit first, um_sys_visit second, void* data);

// ---- Copying units between models ------------------------------------------------------------

// The id in `target` of the unit `id` of `source` (null: the static databases). Standard ids
// and copies within one database are answered as they are. A unit equal to one of the target
// (quantity and standard factor within 1e-9) is answered; else with `create` it is copied (its
// reference first). 0; 92 for a missing target, a negative or a system id; 100 on failure.
int um_copy_unit_to_model(unit_info* target, unit_info* source, int32_t id, int create,
                          int32_t* new_id);
int umdb_get_create_same_basic_unit_in_model(unit_info* target, unit_info* source, int32_t id,
                                             int create, int32_t* new_id);
int umdb_get_create_same_derived_unit_in_model(unit_info* target, unit_info* source, int32_t id,
                                               int create, int32_t* new_id);

// ---- Unit files and initiation ---------------------------------------------------------------

// Reads the built-in standard units table (and "units.sup" when `read_sup`), then
// post-processes both static databases. Runs once; later calls answer 0. 0, or the failing
// status (both databases released).
int um_initiate_std(int read_sup);
// 1 once the standard table has been read.
int um_std_initiated(void);
// Reads a supplementary units file into the file database, reporting failing lines when
// `with_messages`. 0; 4 when it cannot be opened; 100 at the first failing line.
int um_read_sup_file(const char* path, int with_messages);
// Reads one line of a unit file: `file_kind` 1 (standard table or "units.sup"), 0 (a user file);
// `standard` chooses the database. `file_name` and `line_no` (from 1) label messages, printed
// only with `with_messages`. 0, or 100.
int um_read_unit_line(int32_t file_kind, int standard, const char* file_name, int32_t line_no,
                      const char* line, int with_messages);
// The number of lines of the built-in standard table (without its terminator) and one line.
int32_t um_std_table_count(void);
const char* um_std_table_line(int32_t index);

// ---- Expressions and factors -----------------------------------------------------------------

// The value of a unit expression.
typedef struct um_cue_value {
    int32_t quantity; // -1 when no quantity matches
    int32_t key;
    int32_t powers[UM_BASIC_COUNT];
    char16_t unit_names[UM_BASIC_COUNT][UM_NAME_MAX + 1];
    int32_t unit_ids[UM_BASIC_COUNT];
    double scale, offset;
} um_cue_value;

// Length of the message buffer of um_eval_unit_expr, terminator included.
#define UM_MESSAGE_MAX 81

// Longest unit text of a quantity in a system, in characters (the buffers hold one more).
#define UM_TEXT_MAX UM_EXPR_MAX

// Calls `visit` with every name token of the expression, in order, until it answers nonzero;
// 0, that answer, or 100 when the expression cannot be read.
int um_expr_names(const char16_t* expression, int (*visit)(const char16_t* name, void* data),
                  void* data);
// The display name of a quantity (from the message catalogue; may be null) and the text of its
// unit in a system of the six unit names ("N / m^2"); both buffers hold UM_TEXT_MAX + 1 units.
// With `with_one` a text without numerator begins "1 " and keeps its trailing blank. 0.
int um_quantity_unit_text(int with_one, int32_t quantity,
                          const char16_t unit_names[UM_BASIC_COUNT][UM_NAME_MAX + 1],
                          char16_t* display_name, char16_t* text);

// Evaluates `expression`; 0 and the value, or 100 with a message in `message` (may be null).
int um_eval_unit_expr(unit_info* model, const char16_t* expression, um_cue_value* value,
                      char16_t* message);
// 1 when a name token of the expression equals `name`, else 0.
int um_expr_uses_name(const char16_t* name, const char16_t* expression);
// The quantity of a power vector (its own, MLT or FLT form), or -1.
int32_t um_get_quantity_type_from_power(const int32_t powers[UM_BASIC_COUNT]);
// Rewrites a power vector for a system type (force into mass for MLT, mass into force for FLT).
void um_convert_power(const int32_t powers[UM_BASIC_COUNT], int32_t system_type,
                      int32_t result[UM_BASIC_COUNT]);
// Validity of a pair for a quantity (-1: any): 1 valid, 0 not.
int um_check_coeff(const um_pair* pair, int32_t quantity);
// a then b; 0, or 100 ("Zero or negative coefficient").
int um_calc_coeff_trf(const um_pair* a, const um_pair* b, int32_t quantity, um_pair* result);
// From a unit of standard factor a into a unit of standard factor b; 0 or 100.
int um_calc_conv_coeff(const um_pair* a, const um_pair* b, int32_t quantity, um_pair* result);
// The standard factor of the unit with this id (basic or derived); 0, 92 or 100.
int um_get_unit_std_factor(unit_info* model, int32_t id, um_pair* factor);
int um_get_unit_std_factor_by_name(unit_info* model, const char16_t* name, um_pair* factor);
// The conversion coefficient from one unit into another; 0, 92 or 100.
int um_get_conv_coeff(unit_info* model, int32_t quantity, int32_t from_id, int32_t to_id,
                      um_pair* coeff);
// The standard factor of an evaluated value; 0 or 100.
int um_get_unit_res_factor(unit_info* model, const um_cue_value* value, um_pair* factor);
// The factor of a quantity in a system (null: the model's principal system; 4 when none),
// cached in the system; 0, 4, 92 or 100.
int um_get_sys_quantity_factor(unit_info* model, Sys_unit_def* system, int32_t quantity,
                               um_pair* factor);

QUARNEL_END_C
