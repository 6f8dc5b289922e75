// The kernel's retrieval state of one open model file, `GeomSolidRetrInfo`: which part is being
// read, the record the sections of the file fill, the model type and file name being read, and
// the duplicate flag the feature id read sets. The base library keeps one per file (its
// solid-retrieval slots, qb/ugc_file.h); register_geom_sret_info, which the kernel library's
// initialisation calls, makes every file set up afterwards carry one.
//
// Every operation validates the record first: outside user run mode a missing record or one whose
// guard words are broken is reported ("geom_sret_validate", "GeomSolidRetrInfo corrupted"). A
// missing or broken record then answers the empty value (null, -1, 0) or K_INVALID_INPUT; it is
// never read or written. Each setter of a field that is set once refuses a second value with a
// report ("multiple initialize") and keeps the first.
#pragma once
#include <stdint.h>

#include <qb/ugc_dd.h>
#include <qb/ugc_file.h>
#include <quarnel/export.h>
#include <store/part.h>

inline constexpr int32_t GEOM_SRET_KIND = 1001;
inline constexpr int32_t GEOM_SRET_MAGIC = 43707;
inline constexpr int32_t GEOM_SRET_NAME_LEN = 260;     // wide characters of the solid name
inline constexpr int32_t GEOM_SRET_ORIG_NAME_LEN = 32; // wide characters of the model name
inline constexpr int32_t GEOM_SRET_NO_TYPE = -1;       // no retrieval solid type set

// Slots of geom_sret_init_data.
enum geom_sret_slot : int32_t {
    GEOM_SOLID_RETR_CUR_PART = 1,
    GEOM_SOLID_RETR_CUR_ASM = 2,
    GEOM_SOLID_RETR_CUR_FEAT = 3,
};

struct GeomSolidRetrInfo {
    int32_t kind; // GEOM_SRET_KIND
    int32_t size; // sizeof(GeomSolidRetrInfo)
    int32_t magic1;
    sld_part* cur_part; // the part being read; set once
    void* part_mem;     // the record the sections fill; set once
    int32_t magic2;
    int32_t dup_flag;            // the feature just read has an id the part already holds
    int32_t cur_retr_solid_type; // model type being read, GEOM_SRET_NO_TYPE when unset
    char16_t solid_name[GEOM_SRET_NAME_LEN];           // full path of the file
    char16_t orig_model_name[GEOM_SRET_ORIG_NAME_LEN]; // cleared at the end of the read
    void* cur_asm;                                     // set once, to the part being read
    void* cur_feat;                                    // set once
    int32_t magic3;
};

QUARNEL_BEGIN_C

// A new record filled empty (kind, size, guards, type -1, everything else null or empty), from
// getmem; the caller frees it with rlsmem.
QUARNEL_API GeomSolidRetrInfo* alloc_geom_sret_info(void);

// The solid-retrieval callback: TAL_SRET_CREATE stores a new empty record in the slot; any other
// mode frees the slot's record and clears the slot. 0; K_INVALID_INPUT for a null slot.
QUARNEL_API int geom_sret_info_callback(void** slot, int32_t mode);

// Registers geom_sret_info_callback with the base library (flag 0); its status.
QUARNEL_API int register_geom_sret_info(void);

// The record of a file's retrieval state (tal_get_solid_retr_info (file)); null when the state is
// null or has no record of this callback. `file` only names the file in reports.
QUARNEL_API GeomSolidRetrInfo* geom_sret_get_info_handle(const tal_sret_info* info,
                                                         const ugc_file* file);
// The same from the file.
QUARNEL_API GeomSolidRetrInfo* geom_sret_fp_get_info(const ugc_file* file);

// 1 when the record is there and its guards hold, else 0 (reported outside user run mode).
QUARNEL_API int geom_sret_validate(const GeomSolidRetrInfo* info);

// The current part; reported ("wrong value of current part ") when it is not the kernel's
// current part.
QUARNEL_API sld_part* geom_sret_get_cur_part(const GeomSolidRetrInfo* info);
// The retrieval solid type; -1 is reported ("wrong value of cur solid type ").
QUARNEL_API int32_t geom_sret_get_cur_retr_solid_type(const GeomSolidRetrInfo* info);
// Sets the slot's pointer (part, assembly, feature) once. K_OK; K_INVALID_INPUT for a bad record
// or slot; K_FAILED, reported, for a slot already set.
QUARNEL_API int geom_sret_init_data(GeomSolidRetrInfo* info, int32_t slot, void* pointer);
QUARNEL_API int32_t geom_sret_get_dup_flag(const GeomSolidRetrInfo* info);
QUARNEL_API int geom_sret_set_dup_flag(GeomSolidRetrInfo* info, int32_t flag);
// The current assembly and feature (null when unset or for a bad record).
QUARNEL_API void* geom_sret_get_cur_asm(const GeomSolidRetrInfo* info);
QUARNEL_API void* geom_sret_get_cur_feat(const GeomSolidRetrInfo* info);

// ---- The same through the open file ----------------------------------------------------------
QUARNEL_API sld_part* geom_sret_fp_get_cur_part(const ugc_file* file);
QUARNEL_API int32_t geom_sret_fp_get_cur_retr_solid_type(const ugc_file* file);
// Sets the type once (K_FAILED, reported, when set; K_INVALID_INPUT without a record).
QUARNEL_API int geom_sret_fp_set_cur_retr_solid_type(ugc_file* file, int32_t type);
QUARNEL_API void* geom_sret_fp_get_solidmem_addr(const ugc_file* file);
QUARNEL_API int geom_sret_fp_set_solidmem_addr(ugc_file* file, void* address);
// The solid name (empty text for a bad record; never null).
QUARNEL_API const char16_t* geom_sret_fp_get_cur_retr_solid_name(const ugc_file* file);
// Sets the name once, cut to 259 characters and terminated; a null name counts as empty.
QUARNEL_API int geom_sret_fp_set_cur_retr_solid_name(ugc_file* file, const char16_t* name);
// Sets the original model name, cut to 31 characters; refused (reported, K_FAILED) only when a
// name is set and the new one is not empty: an empty or null name always clears it.
QUARNEL_API int geom_sret_fp_set_orig_model_name(ugc_file* file, const char16_t* name);
QUARNEL_API const char16_t* geom_sret_fp_get_orig_model_name(const ugc_file* file);

// The section-address callback of every section view of the part record: the file's part
// memory, or, when none is recorded, a new zeroed block of `length` bytes (never less than a part
// record, since it becomes the part) recorded as the part memory. Null without a retrieval
// record or for a length below 1.
QUARNEL_API void* get_solidmem_addr(int32_t length, ugc_dd_entry* entry, ugc_file* file);

QUARNEL_END_C
