// The model-file engine: opens model files for output and input and writes and reads records by
// their schema entries (qb/ugc_dd.h). The file context of an open file is the ugc_file of
// qb/ugc_file.h, so that the schema callbacks can ask it for its versions while it is open.
// docs/model-file-format.md describes the bytes on disk.
//
// A file holds text header lines (a banner, the format version, the file version, retrieval
// version, product id, instance type and language), then items: comment lines, top records
// (a text line "<RecordName> -> <length> <checksum>" followed by the record's bytes) and tagged
// sections; then a table of contents and an end line. Every record and section carries its
// length and a CRC-32, so a reader passes over what it does not know and finds truncation and
// corruption.
//
// Output is written to a temporary file beside the target and renamed over it only after a good
// close: a failed save leaves the previous file as it was. Input is checked whole when it is
// opened (every length, every checksum, the end line); a damaged file does not open.
//
// Statuses: UGC_OK (0); UGC_NOT_IN_FILE (4) from ugc_read_tagstruct for a section the file does
// not hold; negative UGC_E_* values for failures, each after one report line (dbg_err_crash for
// a caller's fault, dbg_err_syserr for a file's) naming the routine.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <qb/export.h>
#include <qb/ugc_dd.h>
#include <qb/ugc_file.h>

QB_BEGIN_C

typedef struct tal_file tal_file;

enum {
    UGC_NOT_IN_FILE = 4, // ugc_read_tagstruct: the file holds no section of that tag

    UGC_E_BAD_ARG = UGC_ERROR, // -1: null or out-of-range argument, a file of the wrong direction
    UGC_E_IO = -2,             // the system refused to open, read, write or rename
    UGC_E_BANNER = -3,         // not a model file of this engine (wrong first line)
    UGC_E_HEADER = -4,         // a header line is missing or malformed
    UGC_E_FUTURE = -5,         // the file's format or file version is newer than this engine
    UGC_E_TRUNCATED = -6,      // the file ends before a length says it should
    UGC_E_CHECKSUM = -7,       // the bytes of a record or section do not match its checksum
    UGC_E_MALFORMED = -8,      // a count, length or code inside a record that does not fit
    UGC_E_NOT_FOUND = -9,      // ugc_readstruct: no record of that name follows
    UGC_E_SCHEMA = -10,        // the schema cannot be walked (a bad entry, too deep a nesting)
    UGC_E_CALLBACK = -11,      // a record callback answered non-zero
    UGC_E_STATE = -12,         // an earlier failure on this output: it is not committed
};

// Newest layout of the bytes this engine writes and reads; a file of a later layout is
// UGC_E_FUTURE.
enum { UGC_FORMAT_VERSION = 1 };

// File versions. A file version is the schema generation of the records in the file (the
// callbacks test it); the engine reads every version up to UGC_CURRENT_FILE_VERSION and refuses
// later ones (UGC_E_FUTURE).
enum {
    UGC_CURRENT_FILE_VERSION = 1420,
    // Outputs of this file version or later use tagged sections (should_use_solid_tags).
    UGC_SOLID_TAGS_FROM_VERSION = 1000,
};

// File kinds (instance types) the engine knows. A kind is recorded in the header as a type text
// (find_dtype); opening an input with a kind never refuses a file of another kind.
enum {
    UGC_KIND_MODEL = 0,    // "MODEL": no particular kind
    UGC_KIND_PART = 1,     // "PART"
    UGC_KIND_ASSEMBLY = 2, // "ASSEMBLY"
    UGC_KIND_NEUTRAL = 7,  // "NEUTRAL": one top record, never sections
    UGC_KIND_ANY = 29,     // input only: any model file (probes and headers)
    UGC_KIND_KEEP = -1,    // output: keep the engine's instance type (ugc_inst_type(-1)), else part
};

// Longest line ugc_gets gives, the banner kept, a section tag, a type text of the header.
enum {
    UGC_LINE_MAX = 260,
    UGC_BANNER_MAX = 256,
    UGC_TAG_MAX = 32,
    UGC_TYPE_TEXT_MAX = 16,
};

// ---- Output ---------------------------------------------------------------------------------

// Opens `path` (UTF-16) for output of a model of instance type `inst_type` (UGC_KIND_*;
// UGC_KIND_KEEP takes the engine's) at file `version` (0 < version <= UGC_CURRENT_FILE_VERSION).
// The bytes go to a temporary file in the same folder until ugc_close_output. The long-term
// version increments registered for the instance type and the save language are taken now.
// Null on a bad argument or when the temporary file cannot be made (reported).
QB_API ugc_file* ugc_open_output(const char16_t* path, int32_t inst_type, int32_t version);

// The same with a file kind and flags. UGC_OUT_SINGLE_RECORD: the file will hold top records
// only (should_use_solid_tags answers 0). Neutral files (UGC_KIND_NEUTRAL) are always so.
enum { UGC_OUT_SINGLE_RECORD = 0x1 };
QB_API ugc_file* ugc_open_output_flags(const char16_t* path, int32_t kind, int32_t version,
                                       int32_t flags);

// Finishes the file: writes the table of contents and the end line, closes the temporary file
// and renames it over `path`. Always frees the context. UGC_OK; a negative status when anything
// failed (this write, an earlier write or callback on this output, the close, the rename): the
// temporary file is then deleted and any file at `path` is left untouched. A null file is
// UGC_E_BAD_ARG.
QB_API int ugc_close_output(ugc_file* file);

// Abandons an output: deletes the temporary file, leaves `path` untouched, frees the context.
QB_API void ugc_abort_output(ugc_file* file);

// Writes one top record: a line "<entry name> -> ..." and the record's data, by `entry`.
// `place` is where the entry's value lies, as for a field at offset 0: for an entry of pointer
// kind (UGC_K_PTR, such as "Solid") the address of the record pointer (a `T**`); for any other
// entry the record itself. The entry's adjust runs first (once per file), then its callbacks in
// the order before_write, the fields, after_write. UGC_OK or a negative status; a failure marks
// the output so that it is not committed.
QB_API int ugc_writestruct(ugc_file* out, ugc_dd_entry* entry, void* place);

// Writes one tagged section holding the fields of the section view `view` (a record entry over
// `record`, the record itself). `tag` is a UTF-16 tag of 1 to UGC_SECTION_TAG_MAX characters
// unique in the file. The view's adjust, before_write, fields and after_write run as for a
// record. UGC_OK or a negative status (a tag written twice is UGC_E_BAD_ARG).
QB_API int ugc_insert_tagstruct(ugc_file* out, const char16_t* tag, ugc_dd_entry* view,
                                void* record);

// Writes a comment line ("# " and `text`) into the output at the current place; inside a record
// being written (a before_write callback) the comment is kept with the record and passed over by
// readers. Line ends in `text` become blanks. UGC_OK or UGC_E_BAD_ARG.
QB_API int ugc_comment(ugc_file* out, const char* text);

// Whether the sections of this output (input) are written (read) as tagged sections: 1 for an
// output of file version UGC_SOLID_TAGS_FROM_VERSION or later that is not single-record, and for
// an input that holds at least one section; else 0 (also for null).
QB_API int should_use_solid_tags(const ugc_file* file);

// Asks for a table of contents at the end of the output (tags, offsets and lengths of the
// sections; a reader checks it). UGC_OK, UGC_E_BAD_ARG for an input or null.
QB_API int ugc_init_file_toc(ugc_file* out);

// Records the alternative version of an output: the file version a save asked for and the save
// option it came from; both are written into the header. UGC_OK or UGC_E_BAD_ARG.
QB_API int ugc_set_alt_version(ugc_file* out, int32_t version, int32_t save_option);

// ---- Tag hints ------------------------------------------------------------------------------

// 1 when the file takes tag hints (every open file of this engine), 0 for null.
QB_API int ugc_file_supports_tag_hints(const ugc_file* file);
// Tells the engine the tags that will be written (output) or read (input), in order. Sections
// are found by the table of contents either way; a hint of a tag the input does not hold is
// reported. UGC_OK; UGC_E_BAD_ARG for null, a negative count or a bad tag.
QB_API int ugc_file_put_tag_hints(ugc_file* file, const char16_t* const* tags, int32_t count);

// ---- Input ----------------------------------------------------------------------------------

// Opens the model file `path` (UTF-16; a name without a version opens its newest version when
// the plain name does not exist) for input of kind `kind` (UGC_KIND_*). The whole file is read
// and checked before this answers: the banner, the header, every length and checksum, the table
// of contents and the end line. Null (reported) when the file cannot be read or is not a good
// model file of this engine; ugc_last_status tells why.
QB_API ugc_file* ugc_open_input(const char16_t* path, int32_t kind);
// The same with a UTF-8 path.
QB_API ugc_file* ugc_open_input_char(const char* path, int32_t kind);

// What an open tells its caller: the language recorded in the header and a warning flag (1 when
// the file was written by another product or by a newer engine of the same format).
typedef struct ugc_open_info {
    int32_t language;
    int32_t warning;
} ugc_open_info;

// A database operation on a model file: its code, the file type and the path.
typedef struct dbmsop_info {
    int32_t operation;
    int32_t file_type;
    char16_t path[260];
} dbmsop_info;
// Fills `info` (a path longer than 259 characters is cut and reported). UGC_OK or UGC_E_BAD_ARG.
QB_API int dbmsop_info_init(dbmsop_info* info, int32_t operation, int32_t file_type,
                            const char16_t* path);
// Clears `info` (null allowed).
QB_API void dbmsop_info_clear(dbmsop_info* info);

// ugc_open_input with the open's outcome in `info` (may be null) for the operation `op` (may be
// null).
QB_API ugc_file* ugc_open_input_dbmsop(const char16_t* path, int32_t inst_type, ugc_open_info* info,
                                       const dbmsop_info* op);

// Opens an input over the file-access record `stream`: a record not yet open is opened for
// binary reading (its version rule applies); an open one is read from its current position. On
// success the engine owns the record, and ugc_close_input disposes of it; on failure it stays
// the caller's. Null (reported) as ugc_open_input.
QB_API ugc_file* ugc_tfa_open_input(tal_file* stream, int32_t kind);

// A file-access record open for binary reading over a copy of `size` bytes at `data`, for
// ugc_tfa_open_input (or any tfa reader); tfa_dispose frees it. Null for null data with a
// non-zero size.
QB_API tal_file* ugc_tfa_open_memory(const void* data, size_t size);

// Opens an input over `size` bytes at `data` (copied). Null (reported) as ugc_open_input.
QB_API ugc_file* ugc_open_input_bytes(const void* data, size_t size, int32_t kind);

// The status of the last failed open on this thread (UGC_OK after a good one).
QB_API int ugc_last_status(void);

// Closes an input and frees its context (with the stream it owns). UGC_OK; UGC_E_BAD_ARG for
// null or an output.
QB_API int ugc_close_input(ugc_file* in);

// Reads the next top record named as `entry` into `place` (as for ugc_writestruct: for a pointer
// entry the address of a record pointer, which gets a new record from getmem, or null when the
// file holds none; else the record itself). The record is looked for from the current place of
// the input on, passing over other items; when the last line ugc_gets gave is that record's
// start line, it is that record. The entry's adjust (once per file), on_read_start, the fields
// and after_read run in that order. UGC_OK or a negative status (UGC_E_NOT_FOUND when no record
// of that name follows); on failure what was read is freed and `*place` of a pointer entry is
// left null.
QB_API int ugc_readstruct(ugc_file* in, ugc_dd_entry* entry, void* place);

// Frees what a read gave to `place` (as for ugc_readstruct) by `entry`: sub-records, arrays,
// texts and chained lists that the entry's fields hold, and for a pointer entry the record
// itself (the pointer is cleared). Data in external places is not the record's and stays. Null
// arguments are allowed.
QB_API void ugc_free_struct(ugc_dd_entry* entry, void* place);

// Reads the section tagged `tag` by the section view `view` into the memory that the view's
// section_addr answers (with the length of the view's record, elem_size), or into `record` when
// the view has no section_addr. The view's adjust, on_read_start, fields and after_read run as
// for a record. UGC_OK, UGC_NOT_IN_FILE (4) when the file holds no section of that tag, or a
// negative status.
QB_API int ugc_read_tagstruct(ugc_file* in, ugc_dd_entry* view, const char16_t* tag, void* record);

// 1 when the input holds a section of that tag, else 0 (also for null or an output).
QB_API int is_ugc_tag_in_file(const ugc_file* in, const char16_t* tag);

// Spreads the neutral data of an input to its readers: files of this engine keep their neutral
// data in the sections "NeuPrtSld" and "NeuAsmSld", which are read as any section, so there is
// nothing to spread beforehand. UGC_OK; UGC_E_BAD_ARG for null or an output.
QB_API int ugc_neutral_data_propagate(ugc_file* in);

// ---- Banner, lines and header ---------------------------------------------------------------

// Puts the input at its banner line (the first line of the file). UGC_OK or UGC_E_BAD_ARG.
QB_API int go_to_ugc_banner(ugc_file* in);
// Reads the banner line and answers its text (the version string of the writer, without the
// format mark), kept by the input until it is closed; null for null or an output.
QB_API const char* go_past_ugc_banner(ugc_file* in);

// Reads the next text line of the input into `line` (at most size - 1 bytes, kept with its
// "\n"; a longer line is given over several calls): header lines, comment lines and the start lines
// of records and sections; the bytes of a record or section are passed over. UGC_OK,
// UGC_NOT_IN_FILE at the end of the input, UGC_E_BAD_ARG.
QB_API int ugc_gets(ugc_file* in, char* line, int32_t size);

// The values of a header.
typedef struct ugc_header {
    int32_t format_version;    // layout of the bytes (UGC_FORMAT_VERSION)
    int32_t version;           // file version
    int32_t retr_version;      // retrieval version
    int32_t product_id;        // product that wrote the file, UGC_NO_VALUE when not given
    int32_t inst_type;         // instance type, from the type text (find_dtype)
    int32_t language;          // language of the saved names, -1 when none
    int32_t build;             // date code of the writer's build, 0 when not given
    int32_t revision;          // product version of the writer (major * 100 + minor), 0 when none
    int32_t alt_version;       // alternative version, UGC_NO_VALUE when none
    int32_t save_option;       // save option of the alternative version, UGC_NO_VALUE when none
    int32_t long_term_vers[3]; // the first long-term version increment, zeros when none
    int32_t long_term_count;   // number of long-term version increments written
    char type_text[UGC_TYPE_TEXT_MAX];
    char banner[UGC_BANNER_MAX];
} ugc_header;

// The header of an open input. `kind` is the kind the caller expects (UGC_KIND_ANY for any).
// UGC_OK; UGC_E_BAD_ARG for null arguments or an output; UGC_E_HEADER when the file is of
// another kind than a `kind` other than UGC_KIND_ANY.
QB_API int ugc_get_header(ugc_file* in, int32_t kind, ugc_header* header);

// Copies the header lines of the file that `stream` reads (from its current position, opened
// for binary reading when not open) into `buffer`: at most size - 1 bytes, ending after the end
// line of the header, terminated. The stream's position is restored. UGC_OK, UGC_E_BANNER when
// the stream does not start with a banner line, UGC_E_HEADER when the header does not end
// within `size` bytes, UGC_E_IO, UGC_E_BAD_ARG.
QB_API int file_get_header(tal_file* stream, char* buffer, int32_t size);

// Parses header lines (as file_get_header gives them) into `header`. UGC_OK, UGC_E_BANNER,
// UGC_E_HEADER (a missing or malformed value), UGC_E_FUTURE, UGC_E_BAD_ARG.
QB_API int parse_file_header_lines(const char* lines, ugc_header* header);

// The instance type of a type text of the header ("PART", "ASSEMBLY", ...; case-insensitive),
// or -1.
QB_API int32_t find_dtype(const char* type_text);

// ---- Instance types, versions, language -----------------------------------------------------

// With -1: the instance type of the innermost open file of the engine (output or input), or 0
// when none is open. With another value: non-zero when the engine knows it as an instance type
// (UGC_KIND_MODEL, _PART, _ASSEMBLY, _NEUTRAL, _ANY), else 0.
QB_API int32_t ugc_inst_type(int32_t inst_type);

// Long-term version increments: triples of words an output of the instance type writes into its
// header. ugc_add_long_term_vers_incs adds `count` triples for `inst_type` (a known instance
// type); ugc_clear_long_term_vers_incs removes those of the type. UGC_OK or UGC_E_BAD_ARG.
QB_API int ugc_add_long_term_vers_incs(int32_t inst_type, const int32_t (*incs)[3], int32_t count);
QB_API int ugc_clear_long_term_vers_incs(int32_t inst_type);

// The file version a save writes for a save option: 0 the current save version (get_save_ver);
// 1 to 4 the file versions of the product's earlier releases (1200, 1300, 1350, 1400); any other
// option the current one.
QB_API int32_t get_save_version(int32_t save_option);
// The current save version (UGC_CURRENT_FILE_VERSION).
QB_API int32_t get_save_ver(void);

// The version string written into the banner of every output (at most UGC_BANNER_MAX - 1 bytes,
// line ends become blanks; longer text is cut). Null or empty restores the default
// ("QUARNEL"). UGC_OK.
QB_API int set_ugc_version_string(const char* text);
// The version string outputs write now.
QB_API const char* get_ugc_version_string(void);

// The default product id written into outputs (ugc_file_create's product id for outputs), and
// the product version (major * 100 + minor) and build date code written with it. UGC_NO_VALUE
// (the start-up setting) writes no product. UGC_OK, or UGC_E_BAD_ARG for another negative id.
QB_API int file_set_default_prod_id(int32_t product_id, int32_t revision, int32_t build);
QB_API int32_t file_get_default_prod_id(void);

// Language environment. set_lang_env makes `language` (-1: none) the one in force and answers
// UGC_OK. set_ugc_save_lang_env makes `language` the one outputs record from now on: when it is
// not -1 and differs from the one in force, the environment is switched, `*previous` (may be
// null) gets the one to give back to set_lang_env, and the answer is 1; otherwise nothing
// changes and the answer is 0.
QB_API int set_lang_env(int32_t language);
QB_API int32_t get_lang_env(void);
QB_API int set_ugc_save_lang_env(int32_t language, int32_t* previous);

QB_END_C
