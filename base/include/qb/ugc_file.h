// The model-file engine's file context: what a schema callback may ask about the file being
// written or read (its format version, retrieval version, the product that wrote it, input or
// output), and the per-file solid-retrieval state that the kernel and the section tools keep
// while one model goes through one file.
//
// Statuses: UGC_OK (0) on success, UGC_ERROR (-1) for a bad argument, after a report through
// dbg_err_crash naming the routine.
#pragma once
#include <stdint.h>

#include <qb/export.h>

QB_BEGIN_C

typedef struct ugc_file ugc_file;

enum {
    UGC_OK = 0,
    UGC_ERROR = -1,
};

// Direction of a file context.
enum {
    UGC_FILE_INPUT = 0,
    UGC_FILE_OUTPUT = 1,
};

// Answered by the getters for "no value" (a null file, a file without a product id).
enum { UGC_NO_VALUE = -1 };

// A new file context. `version` is the format version of the file (on output the version being
// written); `retr_version` the retrieval version kept for the model in the file, a negative value
// taking `version`; `product_id` the id of the product that wrote the file (on output the one
// writing it), UGC_NO_VALUE when unknown. A bad mode or a negative version is reported and
// answers null.
//
// An input context stays "the model being handled" for trl_vers_is_less until it is disposed of
// or a later input context is created.
QB_API ugc_file* ugc_file_create(int32_t mode, int32_t version, int32_t retr_version,
                                 int32_t product_id);

// Frees the context held in `*file` and clears the holder; null and an empty holder are allowed.
// Its solid-retrieval state, when set up, is freed first: each registered state is handed back
// to the callback that made it, in reverse order of creation.
QB_API void ugc_file_dispose(ugc_file** file);

// The file's format version; on output the version being written. UGC_NO_VALUE for null.
QB_API int32_t ugc_file_get_version(const ugc_file* file);

// The retrieval version kept for the file. UGC_NO_VALUE for null.
QB_API int32_t ugc_file_get_retr_version(const ugc_file* file);

// The bytes of an input's content (banner to end line); 0 for an output, a context made by
// ugc_file_create alone, or null. Readers bound what a file may make them allocate by it.
QB_API int64_t ugc_file_input_size(const ugc_file* file);

// The id of the product that wrote the file (on output, the one writing it). UGC_NO_VALUE for
// null or when unknown.
QB_API int32_t ugc_file_get_prod_id(const ugc_file* file);

// 1 when the file is open for input (output); 0 otherwise and for null.
QB_API int ugc_file_is_input(const ugc_file* file);
QB_API int ugc_file_is_output(const ugc_file* file);

// Non-zero when the model being handled (the most recent input context still open) comes from
// a release older than `release`. With no input open the current release is in force, which is
// older than nothing, and the answer is 0.
QB_API int trl_vers_is_less(int32_t release);

// ---- Per-file solid-retrieval state ----

// Modes a solid-retrieval callback is called with.
enum {
    TAL_SRET_FREE = 0,   // free the state held in the slot and clear the slot
    TAL_SRET_CREATE = 1, // create a new state and store it in the slot
};

// A solid-retrieval callback: creates (TAL_SRET_CREATE) or frees (any other mode) the state of
// one file in `*slot`. Answers 0 on success.
typedef int (*tal_sret_callback)(void** slot, int32_t mode);

// The solid-retrieval state of one file: one slot per registered callback.
typedef struct tal_sret_info tal_sret_info;

// Registers `callback` so that every file whose retrieval state is set up afterwards gets a
// state of its making. Registering a callback again keeps its one slot and takes the new flag.
// The flag is kept with the registration; the engine gives it no meaning of its own.
// UGC_OK, or UGC_ERROR for a null callback.
QB_API int tal_solid_retr_register(tal_sret_callback callback, int32_t flag);

// Sets up the file's retrieval state when it has none: each registered callback, in order of
// registration, is called with (its slot, TAL_SRET_CREATE). A file already set up is left as
// it is. UGC_OK; UGC_ERROR for a null file or when a callback failed (reported; the states made
// are kept and freed with the file).
QB_API int tal_setup_solid_retr_info_if_empty(ugc_file* file);

// Sets the file's retrieval state up afresh: a state already there is freed first.
QB_API int tal_setup_solid_retr_info(ugc_file* file);

// The file's retrieval state, or null when it is not set up (or the file is null).
QB_API tal_sret_info* tal_get_solid_retr_info(const ugc_file* file);

// The state that `callback` made in `info`; null when `info` is null or the callback had no
// slot when the state was set up.
QB_API void* tal_get_solid_retr_info_data(const tal_sret_info* info, tal_sret_callback callback);

// Registers the base library's own per-file retrieval state (once; later calls change nothing).
// UGC_OK.
QB_API int coreutils_sret_initialize(void);

// Whether the input freezes symbol characters (old files keep doubled special characters in
// texts as they are). 0 when the file has no base-library retrieval state.
QB_API int coreutils_sret_fp_get_freeze_symbol_chars(const ugc_file* file);

// Sets that switch for the file. UGC_OK; UGC_ERROR (reported) when the file has no
// base-library retrieval state (coreutils_sret_initialize not called before the set-up).
QB_API int coreutils_sret_fp_set_freeze_symbol_chars(ugc_file* file, int freeze);

QB_END_C
