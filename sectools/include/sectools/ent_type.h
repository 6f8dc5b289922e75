// The entity type registry: one description record (`ent_type_info`) per registered type code,
// filled once by the library start-up before any entity exists and read-only afterwards. A
// 256-slot direct table indexed by the low byte of a type word answers every look-up; a code
// nobody registered is reported ("inadmissible entity type %d") and answered with the record of
// the fallback type 255, so callers always receive a record.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

// ---- Callbacks ------------------------------------------------------------------------------
// Initialises the type data of a record whose header is already set.
typedef void (*ent_init_fcn)(sec_entity* ent);
// Frees what the record owns (arrays, sub-records, strings), not the record.
typedef void (*ent_clean_fcn)(sec_entity* ent);
// The number of defining points.
typedef int (*ent_point_count_fcn)(const sec_entity* ent);
// Copies the type data from one record into another of the same type.
typedef void (*ent_copy_geom_fcn)(const sec_entity* source, sec_entity* target);
// The entity's box: minimum x, y, z, then maximum x, y, z. Answers a status.
typedef int (*ent_outline_fcn)(const sec_entity* ent, double box[6]);
// Point and first and second derivative at the unit parameter t; any output may be null.
typedef int (*ent_eval_fcn)(const sec_entity* ent, double t, double pnt[3], double der1[3],
                            double der2[3]);

// ---- Property bits (`props`) ----------------------------------------------------------------
enum ent_prop_bit : uint32_t {
    ENT_PROP_ENDS = 0x001,      // keeps a start and an end point (slots end1, end2)
    ENT_PROP_OPEN = 0x002,      // open form of its class: an arc, not a circle
    ENT_PROP_CENTER = 0x004,    // has a centre or position (slot center)
    ENT_PROP_CURVE = 0x008,     // a curve kind; read by no operation
    ENT_PROP_CIRCULAR = 0x010,  // circular: has a radius
    ENT_PROP_OWN_AXIS = 0x020,  // circular with its own axis (arc_z)
    ENT_PROP_LOCAL_SYS = 0x040, // carries a local system (slot local_sys)
    ENT_PROP_XYZ_VECS = 0x080,  // carries three orientation vectors (slot xyz_vecs)
    ENT_PROP_FLIP = 0x100,      // the orientation word `flip` is valid
};

// ---- Role bits (`role`) ---------------------------------------------------------------------
enum ent_role_bit : uint32_t {
    ENT_ROLE_CONSTR_LINE = 2,
    ENT_ROLE_COORD_SYS = 4,
    ENT_ROLE_DIMENSION = 8,
    ENT_ROLE_TEXT = 16,
    ENT_ROLE_DATUM = 32,
    ENT_ROLE_SKETCH_CURVE = 64,
};

// ---- Class bits (`class_bit`): exactly one, or 0 ---------------------------------------------
enum ent_class_bit : uint32_t {
    ENT_CLASS_NONE = 0,
    ENT_CLASS_POINT = 1,
    ENT_CLASS_LINE = 2,
    ENT_CLASS_CIRCULAR = 4,
    ENT_CLASS_SPLINE = 8,
    ENT_CLASS_B_SPLINE = 16,
    ENT_CLASS_CONIC = 32,
    ENT_CLASS_ARROW = 64,
    ENT_CLASS_LINE3D = 128,
    ENT_CLASS_POLYLINE = 256,
    ENT_CLASS_MULTILINE = 512,
    ENT_CLASS_COMPCRV = 1024,
    ENT_CLASS_DUMMY = 2048,
};

// ---- Field slots ----------------------------------------------------------------------------
enum ent_field_slot : int32_t {
    ENT_SLOT_END1 = 0,      // start point, three doubles
    ENT_SLOT_END2 = 1,      // end point (a vertex's position), three doubles
    ENT_SLOT_CENTER = 2,    // centre, position or origin, three doubles
    ENT_SLOT_RADIUS = 3,    // one double
    ENT_SLOT_T0 = 4,        // start angle or parameter, one double
    ENT_SLOT_T1 = 5,        // end angle or parameter, one double
    ENT_SLOT_LOCAL_SYS = 6, // four rows of three doubles
    ENT_SLOT_XYZ_VECS = 7,  // x, y and z axis, nine doubles
    ENT_SLOT_Z_VEC = 8,     // the entity's own axis, three doubles
    ENT_SLOT_COUNT = 9,
};
inline constexpr int32_t ENT_SLOT_ABSENT = -1;
// Byte counts callers pass to the field operations.
inline constexpr int32_t ENT_FIELD_VEC_BYTES = 3 * sizeof(double);
inline constexpr int32_t ENT_FIELD_DOUBLE_BYTES = sizeof(double);
inline constexpr int32_t ENT_FIELD_SYS_BYTES = 12 * sizeof(double);
inline constexpr int32_t ENT_FIELD_XYZ_BYTES = 9 * sizeof(double);

// The description of one type, fields in their order.
struct ent_type_info {
    int32_t type;       // type code 0..255
    uint32_t props;     // ENT_PROP_*
    int32_t kind;       // 0, 1 or 3; stored, read by no operation
    uint32_t role;      // ENT_ROLE_*
    uint32_t class_bit; // ENT_CLASS_*
    int32_t size;       // record size; -1 for the fallback
    ent_init_fcn init_fcn;
    ent_clean_fcn clean_fcn;
    ent_point_count_fcn point_count_fcn;
    ent_copy_geom_fcn copy_geom_fcn;
    int32_t user_word; // its registrar's argument; 0 for every type
    ent_outline_fcn outline_fcn;
    ent_eval_fcn eval_fcn;
    int32_t field_slots[ENT_SLOT_COUNT]; // byte position in the record, or ENT_SLOT_ABSENT
};

// Size of the direct table: one slot per low byte of a type word.
inline constexpr int32_t ENT_DIRECT_TABLE_SIZE = 256;

QUARNEL_BEGIN_C

// ---- Registration (start-up only) -----------------------------------------------------------

// Appends one record to the registration array (created on the first call, growing by 10).
void register_ent_type(int32_t type, uint32_t props, int32_t kind, uint32_t role,
                       uint32_t class_bit, int32_t size, ent_init_fcn init_fcn,
                       ent_clean_fcn clean_fcn, ent_point_count_fcn point_count_fcn,
                       ent_copy_geom_fcn copy_geom_fcn, int32_t user_word,
                       ent_outline_fcn outline_fcn, ent_eval_fcn eval_fcn,
                       const int32_t field_slots[ENT_SLOT_COUNT]);

// Registers every entity type of the library, in the library's order.
void register_all_ent_types(void);

// Registers the fallback type 255 and fills the direct table.
void build_ent_type_table(void);

// Clears `table` (table_size slots) and points each slot at the record of its code among the
// `count` records from `first`: a code not below table_size is reported "type out of range",
// a code seen twice "twice defined type" (the first record keeps the slot).
void fill_direct_ent_table(int32_t count, const ent_type_info** table, int32_t table_size,
                           const ent_type_info* first);

// Installs the evaluation callback of a registered type (start-up only: the families above the
// section entities evaluate some kinds, and register them once the table is built). 0, or
// K_NOT_FOUND (reported) for a code without a row of its own.
int set_ent_eval_fcn(int32_t type, ent_eval_fcn eval_fcn);

// ---- Look-up --------------------------------------------------------------------------------

// The record of the low byte of `type` (a code or a whole type word); an unregistered code is
// reported and answered with the fallback record. Before the table is built, every code is
// unregistered and the answer is null.
const ent_type_info* get_ent_info_by_type(int32_t type);

ent_init_fcn get_ent_init_fcn(int32_t type);
ent_clean_fcn get_ent_clean_fcn(int32_t type);
ent_point_count_fcn get_ent_point_count_fcn(int32_t type);
ent_copy_geom_fcn get_ent_copy_geom_fcn(int32_t type);
ent_outline_fcn get_ent_outline_fcn(int32_t type);
ent_eval_fcn get_ent_eval_fcn(int32_t type);
int32_t get_ent_info_size(int32_t type);

// Record size of a code: the aliases 20, 21, 26, 27, 28 are sized as 10, 3, 15, 15, 2, every
// other code by its low byte. Below 1: the type does not exist.
int32_t get_ent_size(int32_t type);

// ---- Standard field access ------------------------------------------------------------------

// Copies `nbytes` of the field in `slot` into `result` when the entity's type has that field;
// otherwise (or for a null entity) leaves `result` as it was. A null result is reported.
void get_int_from_entity(const sec_entity* ent, int32_t slot, void* result, int32_t nbytes);
// The mirror: copies `nbytes` from `new_data` into the field when the type has it.
void set_int_in_entity(sec_entity* ent, int32_t slot, const void* new_data, int32_t nbytes);

// ---- Default callbacks ----------------------------------------------------------------------

// Reports "W-unknown type %d" under "entity_point_count" and answers -1.
int entity_point_count_default(const sec_entity* ent);
// Reports "not implemented for %d." under "copy_ent_geom" and copies nothing.
void copy_ent_geom(const sec_entity* source, sec_entity* target);

QUARNEL_END_C
