// Model-file schema of a feature's placement (`place_rec_ptr`: the placement record with its
// instructions and their plin info) and of the symbol value record that neutral-file records
// reach through symbol_value_entry. The callbacks are the engine's; they are published so that
// the drivers and tests can run them on records built in memory.
//
// The kernel start-up binds init_place_rec_ptr_ddt under "init_place_rec_ptr_ddt_g" and
// ugc_re_place_rec_ptr_entry_aux under "ugc_re_place_rec_ptr_entry_aux"; the feature record's
// set-up and its per-file adjust call them through those names.
#pragma once
#include <stdint.h>

#include <qb/ugc_dd.h>
#include <qb/ugc_file.h>
#include <quarnel/export.h>

struct place_instr;
struct plin_info;

// File versions at which the stored placement changed.
enum place_schema_version : int32_t {
    PLACE_VERS_ATTR_WORDS_FIRST = 1300, // from here an instruction stores three attribute words
    PLACE_VERS_QUERY_ATTR_CHECK = 1411, // from here a stored query-context bit is a fault
    PLACE_VERS_PLIN_SIZE_FIRST = 1258,  // below it a type-53 plin data block may be short
    SYMBOL_VERS_FREEZE_LAST = 879,      // up to here doubled special characters may be frozen
    SYMBOL_VERS_LINE_FEED_LAST = 1412,  // up to here a text symbol's line feeds are blanks
};

// Plin info types the read changes.
enum plin_info_type_code : int32_t {
    PLIN_INFO_MORE_INFO = 1, // the old instruction's extra record
    PLIN_INFO_TYPE_53 = 53,
    PLIN_INFO_OLD_68 = 68, // became type 74
    PLIN_INFO_TYPE_74 = 74,
};
// Bytes of the data block a read gives a plin info that must have one.
inline constexpr int32_t PLIN_DATA_BLOCK_SIZE = 16;

// The extra record of old instructions, read and turned into plin info of type 1.
struct place_more_info {
    int32_t id_type1; // -1
    int32_t id_type2; // -1
    double offset2;
};

// Symbol value types (the value is chosen by them).
enum symbol_value_type : int32_t {
    SYMBOL_DOUBLE = 50,   // '2'
    SYMBOL_TEXT = 51,     // '3'
    SYMBOL_INT = 52,      // '4'
    SYMBOL_SHORT = 53,    // '5'
    SYMBOL_INT_6 = 54,    // '6'
    SYMBOL_INT_SEMI = 59, // ';'
};
inline constexpr int32_t SYMBOL_TEXT_LEN = 81;

struct symbol_value_rec {
    int32_t type;
    union {
        double d_val;
        char16_t s_val[SYMBOL_TEXT_LEN];
        int32_t i_val;
        int16_t l_val;
    } value;
};

QUARNEL_BEGIN_C

// The placement record entry ("placement_record"). Its instruction, transform and count entries
// are placed once init_place_rec_ptr_ddt has run.
QUARNEL_API ugc_dd_entry* placement_record_entry(void);

// Set-up: places `place_instruction_ptrs`, `trf_arr` and `numinstr` in the placement record and
// gives the feature's placement field `field` (null allowed) the placement record's definition,
// keeping its name and place.
QUARNEL_API void init_place_rec_ptr_ddt(ugc_dd_entry* field);
// Per file: the `place_rec_ptr` field of `record` becomes the placement record, keeping its
// place. Answers the field, null when the record lists none.
QUARNEL_API ugc_dd_entry* ugc_re_place_rec_ptr_entry_aux(ugc_dd_entry* record, ugc_file* file);

// The callbacks of the placement record and its instructions.
QUARNEL_API ugc_dd_entry* placement_record_adjust(ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int placement_record_after_read(void* record, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API ugc_dd_entry* place_instr_adjust(ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int place_instr_after_read(void* instruction, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int plin_info_after_read(void* info, ugc_dd_entry* entry, ugc_file* file);

// Read scratch: the one-word attribute of old files and the old extra record, which the
// instruction's after-read consumes; the second local system and instruction count of old
// placement records, which the placement's after-read drops.
QUARNEL_API int32_t* place_instr_old_attr_scratch(void);
QUARNEL_API place_more_info** place_instr_more_info_scratch(void);
QUARNEL_API double (**place_local_sys2_scratch(void))[4][3];

// The symbol value record and its callbacks.
QUARNEL_API ugc_dd_entry* symbol_value_entry(void);
QUARNEL_API ugc_dd_entry* symbol_value_fcn(ugc_dd_entry* choice, void* record);
QUARNEL_API int symbol_value_after_read(void* record, ugc_dd_entry* entry, ugc_file* file);

QUARNEL_END_C
