// Storing a part or assembly into a model file and reading it back: the drivers, the sectioned
// and single-record write and read, and the callbacks the schema of the part, feature and id
// table records runs around them.
//
// Statuses of the drivers: K_OK; K_NOT_FOUND (4) when a name cannot be resolved, split or parsed
// or a file cannot be opened for input; K_NO_OUTPUT (9) when the output cannot be opened;
// K_FAILED (26) when a storage error is pending after a write; K_TOO_MANY_ERRORS (65) when the
// engine's close fails; K_READ_WITH_WARNING (138) when a model was read but the read or the open
// warned; otherwise the first failing section's status.
//
// A failed read hands out no model, frees what it had read, leaves nothing of it in the
// session's model lists and leaves the caller's current part and solid part as they were.
#pragma once
#include <stdint.h>

#include <qb/ugc_dd.h>
#include <qb/ugc_file.h>
#include <quarnel/export.h>
#include <store/part.h>

// Record filters of a retrieval: the section masks they read.
enum retr_record_filter : int32_t {
    RETR_FILTER_BASIC = 1,   // "BasicData" only
    RETR_FILTER_NEUTRAL = 4, // "BasicData", "NeuPrtSld" and "NeuAsmSld"
};
inline constexpr int32_t RETR_MASK_BASIC = 0x1;
inline constexpr int32_t RETR_MASK_NEUTRAL = 0x3001;
inline constexpr int32_t RETR_MASK_ALL = 0x3FA7;
// A part read without a solid name gets this id.
inline constexpr int32_t RETR_UNNAMED_PART_ID = -33344;
// The state a part without features is written with.
inline constexpr int32_t STORE_EMPTY_PART_STATE = 17;
// Characters of a model path, with its terminator.
inline constexpr int32_t MODEL_PATH_LEN = 260;

// A retrieval callback: (file type, name, full path, model out, version out, instance type,
// record filter) -> status.
typedef int (*retr_solid_fn)(int32_t file_type, const char16_t* name, const char16_t* path,
                             sld_part** model, int32_t* version, int32_t inst_type, int32_t filter);

QUARNEL_BEGIN_C

// ---- Storing ----------------------------------------------------------------------------------

// Writes `part` to `path` at the file version of the save option (get_save_version).
QUARNEL_API int ugc_store_g_model(sld_part* part, const char16_t* path, int32_t save_option);
// The same with a UTF-8 path (at most 259 characters; a longer one is K_NAME_TOO_LONG).
QUARNEL_API int ugc_store_g_model_char(sld_part* part, const char* path, int32_t save_option);
// The sectioned write of an open output: preparation, tag hints, the sections of the file's
// version in row order, clean-up. The first failing section's status.
QUARNEL_API int write_solid_sections(ugc_file* out, sld_part* part);

// Record callbacks of the write (record, entry or null, file) -> 0.
QUARNEL_API int prewrite_sld_prt(void* part, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int solid_after_write(void* part, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int feature_before_write(void* feature, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int feature_after_write(void* feature, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int prewrite_fid_tab(void* idtab, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int fid_tab_after_write(void* idtab, ugc_dd_entry* entry, ugc_file* file);

// Gathers the part's geometry into the store's sets and detaches the features' entity lists.
QUARNEL_API int init_solid_geometry(sld_part* part, ugc_file* file);
// Whether an edge belongs to the active geometry that is written (see the store's rules); `ids`
// are the `count` sorted ids collected as must-store.
QUARNEL_API int is_active_edge_to_store(sld_part* part, void* edge, int32_t count,
                                        const int32_t* ids);
// Puts the detached entity lists back on their features; `after_read` selects the read's
// post-read instead of the write's post-write.
QUARNEL_API int restore_feat_ents_from_arr(sld_part* part, int32_t after_read, int32_t version);

// ---- Retrieving -------------------------------------------------------------------------------

QUARNEL_API int retr_model_by_name(const char16_t* name, int32_t file_type, int32_t full_path,
                                   int32_t* version, sld_part** model, int32_t filter,
                                   int32_t inst_type, retr_solid_fn callback);
QUARNEL_API int retr_model(const char16_t* name, int32_t file_type, int32_t full_path,
                           int32_t* version, sld_part** model, int32_t filter);
QUARNEL_API int retr_model_inst(const char16_t* name, int32_t file_type, int32_t full_path,
                                int32_t* version, sld_part** model, int32_t filter,
                                int32_t inst_type);
QUARNEL_API int retr_model_char(const char* name, int32_t file_type, int32_t full_path,
                                int32_t* version, sld_part** model);
QUARNEL_API int retr_model_neutral(const char16_t* name, int32_t file_type, int32_t full_path,
                                   int32_t* version, sld_part** model, int32_t filter,
                                   int32_t inst_type);
QUARNEL_API int retrieve_g_model_file(const char16_t* path, int32_t kernel_type, int32_t full_path,
                                      int32_t* version, sld_part** model, int32_t filter,
                                      int32_t inst_type);
// The standard retrieval callback.
QUARNEL_API int retr_solid_from_file(int32_t file_type, const char16_t* name, const char16_t* path,
                                     sld_part** model, int32_t* version, int32_t inst_type,
                                     int32_t filter);
// Reads the model of an open input of `file_type`, keeping the caller's current part.
QUARNEL_API int read_solid_keep_cur(int32_t file_type, ugc_file* in, int32_t* version,
                                    sld_part** model, int32_t sections, int32_t filter);
QUARNEL_API int read_solid_records(int32_t filter, ugc_file* in, sld_part** model,
                                   int32_t sections);
// The sectioned read of the sections `mask` selects.
QUARNEL_API int read_solid_sections(ugc_file* in, int32_t mask, sld_part** model);
// The instance type the file's header names, or -1.
QUARNEL_API int32_t model_file_inst_type(const char16_t* path);

// Record callbacks of the read (record, entry, file) -> 0 (feature_id_after_read: 1 for a
// duplicate id).
QUARNEL_API int solid_read_start(void* part, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int solid_after_read(void* part, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int feature_read_start(void* feature, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int feature_id_after_read(void* feature, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int feature_after_read(void* feature, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int fid_tab_after_read(void* idtab, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int merged_srfs_after_read(void* list, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int param_choice_after_read(void* choice, ugc_dd_entry* entry, ugc_file* file);
// The footer: its last-feature word becomes the end of its chain, its cursor is reset.
QUARNEL_API int footer_after_read(void* footer, ugc_dd_entry* entry, ugc_file* file);
// A unit of the unit database: a standard factor of scale 0 becomes the not-computed pair.
QUARNEL_API int xp_unit_after_read(void* unit, ugc_dd_entry* entry, ugc_file* file);
// A system of the unit database: the conversion factors the file did not hold get the
// not-computed pair. A system stored without factors gets its block from solid_after_read,
// once the whole part is read, which then turns the database read into the part's unit records
// and gives the part a new database built from them.
QUARNEL_API int custom_sys_unit_after_read(void* system, ugc_dd_entry* entry, ugc_file* file);
// A component's data: the object name read stays as the component's model name only when it
// names something (an object type other than -1 or a name); otherwise the component has none.
QUARNEL_API int comp_data_after_read(void* data, ugc_dd_entry* entry, ugc_file* file);
// A feature's entities after a read: back links, keys and the post-write of the entity list.
QUARNEL_API int feat_ents_post_read(sld_part* part, td_feature_record* feature, int32_t version);

QUARNEL_END_C
