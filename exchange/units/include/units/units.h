// Unit records, the library-wide default units and the fixed unit tables.
//
// A unit record (`unit_rec`) is the simple form of a unit that every part and assembly carries:
// a type code, the size of one unit in the base unit of its kind (inch, pound or hour) and a
// name. The fixed tables below (quantity types, unit names of unit files, coherent unit
// combinations, quantity families) are shared by the unit database (units/unit_db.h).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

QUARNEL_BEGIN_C

// Longest unit, system or file-unit name in characters (the buffers hold one more).
#define UM_NAME_MAX 32

// Unit kinds of a record.
enum { UNIT_KIND_LENGTH = 0, UNIT_KIND_MASS = 1, UNIT_KIND_TIME = 2 };

// Unit type codes. Length: base inch; mass: base pound; time: base hour.
enum {
    UNIT_TYPE_NONE = -1,
    UNIT_TYPE_USER = 21, // factor and name given explicitly
    UNIT_INCH = 1,
    UNIT_FOOT = 2,
    UNIT_MM = 11,
    UNIT_CM = 12,
    UNIT_M = 13,
    UNIT_MICROMETER = 14,
    UNIT_OUNCE = 1,
    UNIT_POUND = 2,
    UNIT_TON = 3,
    UNIT_GRAM = 11,
    UNIT_KILOGRAM = 12,
    UNIT_TONNE = 13,
    UNIT_WEEKS = 1,
    UNIT_DAYS = 2,
    UNIT_HOURS = 11,
    UNIT_MINS = 12,
    UNIT_SECS = 13
};

// A value record, copied whole. The cleared record has type -1, factor 1, an empty name, kind 0.
typedef struct unit_rec {
    int32_t type;  // unit type code, 21 user-defined, -1 no unit
    double factor; // one unit in the base unit of its kind
    char16_t name[UM_NAME_MAX + 1];
    int32_t kind; // UNIT_KIND_*
} unit_rec;

// ---- Unit records ---------------------------------------------------------------------------

// Builders: set `type` always; for a known code also `factor` and `name`; type 21 leaves them as
// they are. The length builder sets `kind` to length; the mass and time builders leave `kind`.
// An unknown code is reported (length and time: only when the run mode is nonzero; mass:
// always) and leaves the factor and name. Answer 0, or 92 for an unknown code or a null record.
QUARNEL_API int build_unit_rec(unit_rec* rec, int32_t type);
QUARNEL_API int build_mass_units(unit_rec* rec, int32_t type);
int build_time_unit_rec(unit_rec* rec, int32_t type);

// Type 21 stores 21, `factor` and `name` (null: empty); another type is built by the builder of
// `kind`. Answers 1, or 0 for a null record or an unknown kind (reported under the run mode).
int set_unit_rec_info_(unit_rec* rec, int32_t type, double factor, const char16_t* name,
                       int32_t kind);
void reset_unit_rec(unit_rec* rec);
// A null source gives the cleared record.
void copy_unit_rec(const unit_rec* from, unit_rec* to);
// Plain setters and getters; a null name sets an empty one, every output may be null. They
// answer 1, or 0 for a null record. Names are cut to UM_NAME_MAX characters.
int set_unit_rec_values(unit_rec* rec, int32_t type, double factor, const char16_t* name);
int get_unit_rec_values(const unit_rec* rec, int32_t* type, double* factor, char16_t* name);
int get_unit_rec_fields(const unit_rec* rec, int32_t* type, double* factor, char16_t* name,
                        int32_t* kind);

// Record names to type codes, compared exactly and whole ("INCH" 1 ...); anything else is 21.
int32_t unit_name_to_type(const char16_t* name);
int32_t mass_unit_name_to_type(const char16_t* name);
int32_t time_unit_name_to_type(const char16_t* name);

// ---- Library-wide defaults ------------------------------------------------------------------

// Default length unit type (initially INCH) and mass unit type (initially POUND). The setters
// answer 1.
QUARNEL_API int set_user_unit_length(int32_t type);
QUARNEL_API int set_user_unit_mass(int32_t type);
int32_t get_user_unit_length(void);
int32_t get_user_unit_mass(void);

// Units file mode (initially 0): n > 0 names the n-th standard system of units as the principal
// system of a new model; 0 names none. kkSetUnitsFileMode answers 0.
int kkSetUnitsFileMode(int32_t mode);
int32_t um_get_units_file_mode(void);

// ---- Quantity types -------------------------------------------------------------------------

// The six basic quantities, in the order of every power vector and system of units.
enum {
    UM_LENGTH = 0,
    UM_MASS = 1,
    UM_FORCE = 2,
    UM_TIME = 3,
    UM_TEMPERATURE = 4,
    UM_ANGLE = 5,
    UM_BASIC_COUNT = 6
};
// Quantity types are codes 0 to 57; these few are named because the code relies on them.
enum {
    UM_Q_FORCE_OVER_SURFACE = 17,
    UM_Q_STRESS = 19,
    UM_Q_MOMENT = 14,
    UM_Q_DENSITY = 13,
    UM_Q_INV_STRESS = 54,
    UM_Q_DIMENSIONLESS = 45,
    UM_QUANTITY_COUNT = 58
};
// System types.
enum { UM_SYS_MLT = 1, UM_SYS_FLT = 2 };

// The code of a quantity name (compared without regard to case), or -1.
int32_t um_quantity_by_name(const char* name);
// The name of a code, or null for a code outside 0 to 57.
const char* um_quantity_name(int32_t quantity);
// The power vector of a code into powers[6]. 0, or 92 for a code outside 0 to 57.
int um_quantity_powers(int32_t quantity, int32_t powers[UM_BASIC_COUNT]);
// The message key under which the quantity's display text is kept, or -1.
int32_t um_quantity_key(int32_t quantity);
// 1 when the codes are equal or lead to the same quantity family, else 0.
int um_quantities_compatible(int32_t a, int32_t b);
// "mlt" 1, "flt" 2 (without regard to case); any other word 0.
int32_t um_system_type_by_name(const char* name);

// ---- Unit names of unit files ---------------------------------------------------------------

// The unit type code of a unit-file name in the table of `kind` ("mm" 11 in the length table);
// a name not in the table gives 21. Answers the code, or -1 for a null name or unknown kind.
int32_t um_file_unit_type(int32_t kind, const char* name);
// The unit-file name of a type code into `name` (UM_NAME_MAX + 1 bytes). 0, or 100 when the
// code has no name in the table.
int um_file_unit_name(int32_t kind, int32_t type, char* name);
// The record name of a unit-file name ("in" -> "INCH") into `record_name` (UM_NAME_MAX + 1
// bytes). 0, or 4 when the name has none.
int um_file_unit_record_name(const char* name, char* record_name);
// Completes a coherent (length, mass, force, time) combination: given the length, the time and
// exactly one of mass and force (the other empty or null), fills the missing one into its
// buffer (UM_NAME_MAX + 1 bytes) from the first row that matches. 0; 100 with both or neither
// given; 4 with no matching row.
int um_coherent_units(const char* length, char* mass, char* force, const char* time);

QUARNEL_END_C
