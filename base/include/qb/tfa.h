// File access of the base library. A file record (`tal_file`) holds a parsed name (location,
// folder, name, extension and version: "name.ext.N" carries version N) and, once opened, the
// open stream. Text is UTF-8; wide names (UTF-16) are converted for the operating system.
// Folders are separated by "/"; "\" is accepted on input. Text is written with LF and read
// with LF or CRLF line ends.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <qb/export.h>
#include <qb/registry.h>

// Statuses answered by the int functions below.
#define TFA_OK 0
#define TFA_FAILED 1     // the operating system refused (missing file, no permission, I/O error)
#define TFA_NO_VERSION 2 // tfa_get_file_vers: no versioned file of that name exists
#define TFA_EOF 5        // tfa_fgets, tfa_read_file: end of file, nothing read
#define TFA_BAD_ARG 26   // null record or text, bad mode, a name too long, a closed file

// Longest full name in bytes (without the terminator) and longest line one tfa_fgets call gives.
#define TFA_PATH_MAX 4095
#define TFA_LINE_MAX 260

// tfa_access modes: existence, writable, readable, both.
#define TFA_ACCESS_EXISTS 0
#define TFA_ACCESS_WRITE 2
#define TFA_ACCESS_READ 4
#define TFA_ACCESS_READ_WRITE 6

// tfa_get_file_vers modes: the newest version on disk, the version a new file would get.
#define TFA_VERS_LATEST 1
#define TFA_VERS_NEXT 2

// tfa_get_file_name forms: the leaf name ("part.prt.3") and the full name ("a/b/part.prt.3").
#define TFA_FORM_FILE_NAME 24
#define TFA_FORM_FULL_NAME 31

// tfa_put_encode codes: plain bytes, UTF-8.
#define TFA_ENCODE_RAW (-1)
#define TFA_ENCODE_UTF8 0

// Location types. Type 1 is the plain file system, the default for names without a scheme.
#define TFA_LOC_NONE 0
#define TFA_LOC_UNI 1

// Location methods the file layer calls, with the signature code each must be registered with.
//   parse   (TFA_LOC_PARSE, TFA_SIG_PARSE):      int32_t (*)(const char* path) -> the length of
//           the scheme prefix the location claims at the start of `path`, 0 when not its own.
//   exists  (TFA_LOC_EXISTS, TFA_SIG_EXISTS):    int32_t (*)(const tal_file*) -> 1 or 0.
//   is_file (TFA_LOC_IS_FILE, TFA_SIG_RECORD):   int32_t (*)(const tal_file*) -> 1 when the
//           record is not a folder.
//   version (TFA_LOC_VERSION, TFA_SIG_VERSION):  int32_t (*)(const tal_file*, int32_t mode,
//           int32_t* version) -> a tfa_get_file_vers status.
// Other method codes are kept as registered for the callers that look them up.
#define TFA_LOC_PARSE 3
#define TFA_LOC_EXISTS 35
#define TFA_LOC_IS_FILE 49
#define TFA_LOC_VERSION 69
#define TFA_SIG_RECORD 0
#define TFA_SIG_EXISTS 4
#define TFA_SIG_PARSE 19
#define TFA_SIG_VERSION 30

// Kernel model types that have a file extension.
#define TFA_MODEL_ASSEMBLY 1
#define TFA_MODEL_PART 2

// tfa_scandir_simple modes, bits that add up: files, folders, and the entries in byte order of
// their names (without it, in the order the system lists them). TFA_SCAN_FILES |
// TFA_SCAN_SORTED (10) lists a folder's files by name.
#define TFA_SCAN_FILES 2
#define TFA_SCAN_FOLDERS 4
#define TFA_SCAN_SORTED 8

QB_BEGIN_C

typedef struct tal_file tal_file;

// ---- Records --------------------------------------------------------------------------------

// A new empty record (never null); freed with tfa_dispose.
QB_API tal_file* tfa_alloc_tal_file(void);
// A record parsed from a wide name; null when the name does not parse.
QB_API tal_file* tfa_alloc_wfile(const char16_t* name);

// Parses `path` into `record`, replacing what it held (an open record is refused).
// TFA_OK, or TFA_BAD_ARG for a null record, an empty or over-long path.
QB_API int tfa_parse_to_tal_file(tal_file* record, const char* path);

// Splits `path` into folder, name, extension and version (0 when none) without a record; the
// folder keeps a location's scheme prefix ("insession:"). Each output may be null; a buffer of
// `*_capacity` bytes too small for its part is TFA_BAD_ARG.
QB_API int tfa_parse_to_components(const char* path, char* folder, size_t folder_capacity,
                                   char* name, size_t name_capacity, char* extension,
                                   size_t extension_capacity, int32_t* version);

// The same split for wide text into wide buffers of `capacity` units each; the version is
// dropped. TFA_OK or TFA_BAD_ARG.
QB_API int parse_filename_buffer(const char16_t* path, char16_t* folder, char16_t* name,
                                 char16_t* extension, size_t capacity);

// The full name ("folder/name.ext.N", the version only when positive) into `out`.
QB_API int tfa_get_full_name(const tal_file* record, char* out, size_t capacity);
// One of the TFA_FORM_* names of the record into `out`.
QB_API int tfa_get_file_name(const tal_file* record, int32_t form, char* out, size_t capacity);

// The record's version (0 when none) and location type.
QB_API int32_t tfa_get_version(const tal_file* record);
QB_API int32_t tfa_get_location(const tal_file* record);
// Sets the version (0 removes it). TFA_OK, or TFA_BAD_ARG for a negative version.
QB_API int tfa_put_version(tal_file* record, int32_t version);

// Makes a relative folder absolute against the current folder.
QB_API int tfa_make_absolute_path(tal_file* record);

// Lower-cases the name and extension of a wide path in place (ASCII letters; the folder stays).
QB_API int tfa_lowercase_name_ext_wstr(char16_t* path);

// Versions of the record's name.ext on disk (the record's own version is ignored):
// TFA_VERS_LATEST gives the newest (TFA_OK) or TFA_NO_VERSION; TFA_VERS_NEXT gives the newest
// plus one, or 1 when none exists. TFA_FAILED when the folder cannot be read.
QB_API int tfa_get_file_vers(const tal_file* record, int32_t mode, int32_t* version);

// 1 when the record names an existing folder, else 0.
QB_API int tfa_is_dir(const tal_file* record);
// 1 when the record's file is accessible in `mode` (TFA_ACCESS_*), else 0.
QB_API int tfa_access(const tal_file* record, int32_t mode);

// ---- Open, read, write ----------------------------------------------------------------------

// Modes are "r", "w" or "a", optionally with "+" and "b" (binary: no CRLF folding on input).
// The open functions answer a record that tfa_dispose closes and frees, or null on failure.
QB_API tal_file* tfa_kdm_fopen(const char* name, const char* mode);
QB_API tal_file* tfa_fopen_wfile(const char16_t* name, const char* mode);
// Versioned opens: a positive `version` opens that version of the name; 0 opens the name as
// given, except that reading a name that does not exist opens its newest version when one does.
QB_API tal_file* tfa_fopen_file_vers(const char* name, const char* mode, int32_t version);
QB_API tal_file* tfa_fopen_wfile_vers(const char16_t* name, const char* mode, int32_t version);
// Opens a parsed record in place, with the same `version` rule. TFA_OK, TFA_FAILED or
// TFA_BAD_ARG (already open, a location that has no streams).
QB_API int tfa_fopen(tal_file* record, int32_t version, const char* mode);

// Records the text encoding a caller asks for (TFA_ENCODE_*). Both codes write and read the
// bytes as given, as the library's narrow text is UTF-8 already; other codes are TFA_BAD_ARG.
QB_API int tfa_put_encode(tal_file* record, int32_t code);

// Reads one line of at most min(size - 1, TFA_LINE_MAX) characters into `line`, keeping its
// "\n" (a CRLF end is given as "\n"); a longer line comes in pieces. TFA_OK, TFA_EOF when
// nothing is left, TFA_FAILED on a read error, TFA_BAD_ARG.
QB_API int tfa_fgets(tal_file* file, char* line, int32_t size);
// The next byte (0 to 255; CRLF is read as "\n" in text mode), or -1 at end of file or error.
QB_API int tfa_fgetc(tal_file* file);
// Reads up to `count` bytes, unchanged, into `buffer`; `*read_count` gets the number read.
// TFA_OK while bytes come, TFA_EOF when none is left, TFA_FAILED or TFA_BAD_ARG.
QB_API int tfa_read_file(tal_file* file, int64_t count, int64_t* read_count, void* buffer);

// Each writer answers the number of bytes written, or a negative number on failure.
QB_API int tfa_fputs(tal_file* file, const char* text);
QB_API int tfa_fputws(tal_file* file, const char16_t* text); // written as UTF-8
QB_API int tfa_fputc(tal_file* file, int c);
QB_API int tfa_fprintf(tal_file* file, const char* format, ...);
QB_API int64_t tfa_write_file(tal_file* file, int64_t count, const void* data);

// Size in bytes of the open file, or -1; position from the start, or -1; sets the position.
QB_API int64_t tfa_get_file_size(tal_file* file);
QB_API int64_t tfa_get_file_position(tal_file* file);
QB_API int tfa_set_file_position(tal_file* file, int64_t position);

// Closes the stream and keeps the record (TFA_FAILED when buffered data could not be written).
QB_API int tfa_close(tal_file* file);
// Closes the stream when open and frees the record; null is allowed. The close status.
QB_API int tfa_dispose(tal_file* file);

// The record of the process's standard output; tfa_close and tfa_dispose only flush it.
QB_API tal_file* tfa_get_stdout(void);

// ---- Locations ------------------------------------------------------------------------------

// tfa_loc_register_setup(type) with a type above TFA_LOC_UNI starts registering the methods
// of that location; tfa_loc_register_setup(0) ends it. TFA_OK or TFA_BAD_ARG.
QB_API int tfa_loc_register_setup(int32_t location);
// Registers `method` with its signature code for the location being set up; a method the file
// layer calls must carry its own signature code. TFA_OK or TFA_BAD_ARG.
QB_API int tfa_loc_register_method(int32_t method, int32_t signature, tal_func fn);
// The method registered for a location, or null.
QB_API tal_func tfa_loc_get_method(int32_t location, int32_t method);

// Registers the plain file system as location TFA_LOC_UNI, the default. Idempotent; the file
// functions also register it at first use.
QB_API void zk_tfa_register_uni_filesystem(void);

// ---- Names and files ------------------------------------------------------------------------

// Joins a folder and a file name with one "/" into `out`. TFA_OK or TFA_BAD_ARG.
QB_API int make_filepath(const char* folder, const char* name, char* out, size_t capacity);
// Deletes a file (not a folder). TFA_OK, TFA_FAILED or TFA_BAD_ARG.
QB_API int delete_file(const char* name);

// Lists the entries of the folder that `folder` names (its full name is the folder; a record
// of the plain file system) whose names match the wide `pattern`: "*" stands for any run of
// characters, "?" for one, ASCII letters match either case; a null or empty pattern matches
// every name. A pattern of module names ("*.dll") is mapped as module names are
// (dll_map_name), so that it finds this system's modules. `mode` is a sum of TFA_SCAN_* bits
// and must ask for files, folders or both; "." and ".." are never listed. *entries receives a
// growable array (qb/xar.h) of records, one per entry, each parsed from the entry's full
// name, or null when nothing matches; the caller disposes of each record (tfa_dispose) and
// frees the array (xar_free). TFA_OK, TFA_FAILED when the folder cannot be read, TFA_BAD_ARG
// for a null record or holder, a bad mode or a location other than the file system.
QB_API int tfa_scandir_simple(const tal_file* folder, const char16_t* pattern, int32_t mode,
                              tal_file*** entries);

// ---- Model file names ------------------------------------------------------------------------

// Splits a wide path into folder, name, extension and version text ("3" of "box.prt.3", empty
// when there is none), each into a buffer of `capacity` units (each may be null). A "\" counts
// as "/". TFA_OK, or TFA_BAD_ARG for a null path or a buffer too small for its part.
QB_API int generic_parse_filename_buffer(const char16_t* path, char16_t* folder, char16_t* name,
                                         char16_t* extension, char16_t* version, size_t capacity);

// Joins a folder (null or empty: none), a name and an extension (null or empty: none) into
// "folder/name.ext" in `out`. TFA_OK, or TFA_BAD_ARG for a null name or a small buffer.
QB_API int tal_cat_full_path_name_ext(const char16_t* folder, const char16_t* name,
                                      const char16_t* extension, char16_t* out, size_t capacity);

// Completes `path` (a buffer of `capacity` units) as the full name of a model file of kernel
// model type `file_type`: the type's extension when the name has none, the folder made absolute
// against the current folder (a location's scheme is kept as it is), and ".N" for a positive
// `version`. TFA_OK; TFA_BAD_ARG for a missing path or name, a negative version or a small
// buffer; TFA_FAILED when the current folder cannot be read.
QB_API int make_file_full_name(int32_t file_type, int32_t version, char16_t* path, size_t capacity);

// The full name of the model file a model name stands for, for kernel model type `file_type`:
// the name with the type's extension when it has none, in the current folder when it names no
// folder, with its version kept. TFA_OK, or TFA_BAD_ARG for a null or empty name, a name
// without a name part or a buffer too small.
QB_API int get_full_path_for_model(int32_t file_type, const char16_t* name, char16_t* out,
                                   size_t capacity);

// The model name of a path: its name part, without folder, extension and version. TFA_OK, or
// TFA_BAD_ARG for null arguments, a path without a name part or a small buffer.
QB_API int parse_model_name(const char16_t* path, char16_t* name, size_t capacity);

// The lower-case file extension of a kernel model type: "asm", "prt"; "" for other types.
QB_API const char* type_to_extension(int32_t type);
// The same, but null for a type without an extension.
QB_API const char* object_extension(int32_t type);
// The kernel model type of an extension (case-insensitive, a leading "." allowed), or -1.
QB_API int32_t extension_to_type(const char* extension);
// 1 when `type` is a model type of this library's own files (one with a file extension, as
// extension_to_type answers them), else 0: the check that tells the library's own model files
// from foreign ones by their extension.
QB_API int is_quarnel_application_type(int32_t type);

QB_END_C
