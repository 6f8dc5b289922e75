// Schema entries of the model-file engine. The engine writes and reads any record whose layout
// it is told: one entry describes a record kind or one field of a record. Schemas are static
// tables of entries that list each record's fields in stored order; code gives the fields their
// definitions and places at start-up (ugc_replace_entry) and patches them per file in adjust
// callbacks (ugc_find_dd_entry, ugc_replace_entry, changes to the kind word).
//
// Entries do not own what they point at: names, defaults, member lists and external places are
// the schema's static data. No operation here allocates. The operations have C linkage; the
// records start zeroed through C++ member initializers.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <qb/export.h>

QB_BEGIN_C

typedef struct ugc_dd_entry ugc_dd_entry;
typedef struct ugc_file ugc_file;

// Kind word. The low four bits give the element type, the bits above the form.
enum {
    UGC_K_TYPE_MASK = 0xf,
    UGC_K_INT32 = 0x1,  // 32-bit signed integer
    UGC_K_DOUBLE = 0x2, // 64-bit floating point
    UGC_K_INT16 = 0x5,  // 16-bit integer
    UGC_K_INT8 = 0x7,   // 8-bit value
    // 16-bit (wide) character: alone a wide text of dim1 characters inside the record; with
    // UGC_K_FIXED dim1 texts of dim2 characters; with UGC_K_PTR a pointer to a wide text.
    UGC_K_WCHAR = 0xa,
    UGC_K_RECPTR = 0xb, // record pointer
    // With UGC_K_PTR: a link the record keeps only while it is in memory (such as a component's
    // loaded instance); the file does not hold it, and a record read has it null.
    UGC_K_RUNTIME_LINK = 0x3,

    // Growable array of the base library held by the record (null allowed); dim1 is its growth
    // step. Its elements are the element type, whole sub-records (with a member list) or, with
    // UGC_K_PTR, pointers to sub-records.
    UGC_K_XAR = 0x10,
    UGC_K_FIXED = 0x20,        // fixed array of dim1 (x dim2, x dim3) elements inside the record
    UGC_K_COUNTED = 0x40,      // array whose element count is the sibling field count_field
    UGC_K_FILE_LEN = 0x80,     // array of dim1 elements inside the record, dim1 set per file
    UGC_K_PTR = 0x400,         // pointer to a sub-record (null allowed) of elem_size bytes
    UGC_K_NOT_WRITTEN = 0x800, // read when the file holds it, never written
    UGC_K_EXTERNAL = 0x1000,   // data read into and written from ext_addr, not the record
    // Choice: members lists the alternatives and select tells which one the data holds; with
    // UGC_K_PTR the record holds a pointer to the chosen alternative, without it the
    // alternative lies inside the record.
    UGC_K_CHOICE = 0x2000,
    UGC_K_CHAINED = 0x8000,  // chained list through the record kind's own next field
    UGC_K_HUGE = 0x10000,    // huge (segmented) array of the base library; dim1 is its growth step
    UGC_K_ABSENT = 0x40000,  // neither written nor read; set and cleared per file and per record
    UGC_K_INCLUDE = 0x80000, // the field list of a shared sub-record is loaded in its place
    UGC_K_CONDITIONAL = 0x100000, // written only when the field callback answers non-zero
    UGC_K_TEXT_VALUE = 0x800000,  // the text value of a text entity

    // Engine attributes that schema code carries and never changes.
    UGC_K_ATTR_4000 = 0x4000,
    UGC_K_ATTR_400000 = 0x400000,
    UGC_K_ATTR_2000000 = 0x2000000,
};

// Callbacks of a record kind, run by the engine with the record, its entry and the file:
// on_read_start before a record is filled, after_read after it and its members, before_write and
// after_write around a write (after_write undoes what before_write changed). They answer 0 when
// the engine is to go on as usual.
typedef int (*ugc_record_fn)(void* record, ugc_dd_entry* entry, ugc_file* file);

// Adapts a record's entries to the file about to be written or read; runs once per file before
// records of that kind. Answers an entry or null.
typedef ugc_dd_entry* (*ugc_adjust_fn)(ugc_dd_entry* entry, ugc_file* file);

// For a choice: the alternative entry that `record` holds, or null for none.
typedef ugc_dd_entry* (*ugc_select_fn)(ugc_dd_entry* choice, void* record);

// For a section view: the memory that the section of `length` bytes fills, so that all sections
// of one file fill one record.
typedef void* (*ugc_section_addr_fn)(int32_t length, ugc_dd_entry* entry, ugc_file* file);

// One schema entry: a record kind or one field of a record. Every member starts zero, so that a
// schema table names only what an entry has (designated initializers in declared order).
struct ugc_dd_entry {
    const char* name = nullptr; // the record or field name, as stored
    int32_t kind = 0;           // kind word (UGC_K_*)
    // Default value as text ("0", "-1", "0.0", "NULL", "-1,-1" ...).
    const char* default_text = nullptr;
    // Fixed extents, length of a fixed wide text, or growth step of a growable or huge array;
    // for a growable array of vectors dim2 is the number of values per element.
    int32_t dim1 = 0;
    int32_t dim2 = 0;
    int32_t dim3 = 0;
    int32_t reserved = 0;              // left zero
    const char* count_field = nullptr; // counted array: name of the sibling field with the count
    ugc_record_fn on_read_start = nullptr;
    ugc_record_fn after_read = nullptr;
    ugc_record_fn before_write = nullptr;
    ugc_record_fn after_write = nullptr;
    int32_t elem_size = 0;           // size in bytes of one sub-record
    ugc_dd_entry* members = nullptr; // the sub-record's fields, or a choice's alternatives
    int32_t member_count = 0;        // number of entries in members
    ugc_adjust_fn adjust = nullptr;
    ugc_select_fn select = nullptr;
    void* ext_addr = nullptr; // external field: where its data lies instead of the record
    int32_t mem_offset = 0;   // place of the field in its in-memory record
    int32_t extra[7] = {};    // further words; the feature record uses the fifth
    ugc_section_addr_fn section_addr = nullptr; // section views: where the section's data lies
    int32_t extra9 = 0;
};

// ---- Section table of a top entry ----

enum {
    UGC_SECTION_TAG_BUF = 36, // wide characters kept for a tag
    UGC_SECTION_TAG_MAX = 9,  // characters of a tag
};

// One section of a stored top record: its tag, the view entry that describes what the section
// holds (null: the row is skipped) and its section bit.
typedef struct ugc_section_row {
    char16_t tag[UGC_SECTION_TAG_BUF] = {};
    ugc_dd_entry* view = nullptr;
    int32_t bit = 0;
} ugc_section_row;

// A record entry that stands at the top of a stored model, followed by its section table and
// the long-term version increments registered for it.
typedef struct ugc_top_entry {
    ugc_dd_entry entry;
    ugc_section_row* rows = nullptr;
    int32_t row_count = 0;
    int32_t long_term_vers[3] = {};
} ugc_top_entry;

// ---- Operations ----

// The member of `record` whose stored name is exactly `name`, or null when the record lists no
// such field. A null record or name is reported and answers null.
QB_API ugc_dd_entry* ugc_find_dd_entry(ugc_dd_entry* record, const char* name);

// Gives the field `name` of `record` its definition and its place: every member of the field
// becomes that of `definition` except the stored name, which is kept, and mem_offset, which
// becomes `mem_offset`. A null definition only places the field; a negative offset keeps the
// field's place. Answers the field, or null, changing nothing, when the record does not list
// the name (adjust callbacks are shared between records and rely on this).
QB_API ugc_dd_entry* ugc_replace_entry(ugc_dd_entry* record, const char* name,
                                       const ugc_dd_entry* definition, int32_t mem_offset);

// Loads the field list of the shared sub-record `sub_record` into the include field `name` of
// `record`: the field takes the sub-record's members, member count, element size and record
// callbacks (read start, after read, before and after write, adjust) and keeps its own name,
// kind, default, dimensions, external place and memory place. Answers the field, or null when
// the record does not list the name or `sub_record` is null (reported).
QB_API ugc_dd_entry* ugc_load_entry(ugc_dd_entry* record, const char* name,
                                    const ugc_dd_entry* sub_record);

// 1 when `entry` still lacks its definition (kind word 0 and no member list), else 0. A null
// entry is reported and answers 0.
QB_API int ugc_need_to_replace_entry(const ugc_dd_entry* entry);

QB_END_C
