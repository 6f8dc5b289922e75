// History references of the records a feature creates: a record is registered in its feature's id
// table under a history key; creating a second record under a key already taken is reported,
// unless the duplicate check does not apply.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct fid_tab;
struct sld_part;
struct geom_record;
struct td_feature_record;

// History types with a meaning of their own here.
enum history_type : int32_t {
    HIST_TYPE_NONE = -1,
    HIST_TYPE_IMPORT = 212, // records of an import feature may share keys
};

// Turns the duplicate check off (non-zero) or on again (0). The check starts on.
void set_hist_dup_check_off(int off);

// Whether a second record under an existing key of `type` in `idtab` is to be reported: 0 while
// the check is switched off, and for import and typeless histories; else 1.
int hist_dup_check_applies(const fid_tab* idtab, int32_t type);

// ---- References of history records
//
// A record's history key names the objects it was made from. The reference rules say, for each
// history type, which key values are ids of other objects, of which object type, and in which
// key slot (2, 3 or 4: srch2, srch3, srch4) they sit. In external mode only references into
// another model count: then only the types kept for copies of other models answer, and each asks
// the host for the assembly member the reference is reached through.

struct srf_id_entry;
struct edg_id_entry;
struct misc_id_entry;
struct lo_id_entry;

enum hist_ref_constants : int32_t {
    HIST_REF_MAX = 3,       // references of one record at most
    HIST_REF_ENTRY_INTS = 4 // the words of one collected reference: type, id, slot, 0
};

// Miscellaneous types of a misc history record.
enum misc_hist_type : int32_t {
    MISC_TYPE_ENTITY = 500,
    MISC_TYPE_QUILT = 501,
    MISC_TYPE_ENTITY_2 = 502,
    MISC_TYPE_QUILT_2 = 503,
    MISC_TYPE_ANNOT_ELEM = 504,
    MISC_TYPE_TOOL_MOTION = 505,
};

// The references of one history record: count, and per reference its object type, its id and
// the key slot it was read from. `member` is set in external mode only.
struct hist_ref_result {
    int32_t count;
    int32_t obj_type[HIST_REF_MAX];
    int32_t id[HIST_REF_MAX];
    int32_t slot[HIST_REF_MAX];
    int32_t member;
};

QUARNEL_BEGIN_C

// The rules of each kind of record. Each empties `out`, reports an unknown history type under
// "GET_HIST_REF" and answers K_OK; K_INVALID_INPUT for a null record or output. `memb_arg` is
// handed to the host's "get_default_ext_ref_memb" in external mode.
int surf_hist_ref(const srf_id_entry* rec, int external, void* memb_arg, hist_ref_result* out);
int edge_hist_ref(const edg_id_entry* rec, int external, void* memb_arg, hist_ref_result* out);
// Misc records of misc type 500 or 502, 501 or 503, and 504.
int entity_hist_ref(const misc_id_entry* rec, int external, void* memb_arg, hist_ref_result* out);
int quilt_hist_ref(const misc_id_entry* rec, int external, void* memb_arg, hist_ref_result* out);
int annot_elem_hist_ref(const misc_id_entry* rec, int external, void* memb_arg,
                        hist_ref_result* out);
int lo_hist_ref(const lo_id_entry* rec, int external, void* memb_arg, hist_ref_result* out);

// The object type of a logical-object type (700 to 705); others are reported and give -1.
int32_t lo_type_to_t_type(int32_t lo_type);

// ---- Keys of an id by the id table (every output optional). K_OK, or K_NOT_FOUND when the
// table holds no record of that id.
int get_surfhist_ref(fid_tab* idtab, int32_t id, int32_t* srch1, int32_t* srch2, int32_t* srch3);
int get_edgehist_ref(fid_tab* idtab, int32_t id, int32_t* srch1, int32_t* srch2, int32_t* srch3,
                     int32_t* srch4, int32_t* plus_fc);
// The key of a logical object; the toolkit's status.
int get_lohist_ref(fid_tab* idtab, int32_t id, int32_t* lo_type, int32_t* srch1, int32_t* srch2,
                   int32_t* srch3, int32_t* srch4);
// The key of a misc record; with `further` set and a record of misc type 502, the key of another
// record of the same id whose misc type is not 502 (K_NOT_FOUND when there is none).
int get_misc_hist_ref(fid_tab* idtab, int32_t id, int further, int32_t* misc_type, int32_t* srch1,
                      int32_t* srch2, int32_t* srch3);
// The surface key of a surface record through its feature's id table; K_FAILED without a surface
// or without its id table.
int get_geom_surfhist_ref(const geom_record* geom, int32_t* srch1, int32_t* srch2, int32_t* srch3);
// The stored history record of an object of `obj_type` (surface kind for 5, edge for 6, logical
// object for 625, 626 and 913 to 916, misc otherwise). Type 640 names no kind: reported, and
// K_INVALID_INPUT with no record.
int get_ref_hist_for_idtab(fid_tab* idtab, int32_t id, int32_t obj_type, void** rec);

QUARNEL_END_C

QUARNEL_BEGIN_C

// ---- Ids by history key (-1 when the table holds no match; a null table finds nothing)
int32_t find_srf_id_by_hist(fid_tab* idtab, int32_t srch1, int32_t srch2, int32_t srch3);
int32_t find_edge_id_by_hist(fid_tab* idtab, int32_t srch1, int32_t srch2, int32_t srch3,
                             int32_t srch4);
int32_t find_misc_id_by_hist(fid_tab* idtab, int32_t misc_type, int32_t srch1, int32_t srch2,
                             int32_t srch3);
// As find_misc_id_by_hist, leaving out srch1 to srch3 where `use[j]` is 0.
int32_t find_misc_id_by_part_hist(fid_tab* idtab, const int32_t use[3], int32_t misc_type,
                                  int32_t srch1, int32_t srch2, int32_t srch3);
int32_t find_lo_id_by_hist(fid_tab* idtab, int32_t lo_type, int32_t srch1, int32_t srch2,
                           int32_t srch3, int32_t srch4);
// The surface of key (0, 0, 0) in the feature's id table.
int32_t find_first_srf_of_feat(const td_feature_record* feature);
// Records a surface or edge key for `id` in `idtab`; the toolkit's status.
int set_entity_surfhist(fid_tab* idtab, int32_t id, int32_t srch1, int32_t srch2, int32_t srch3);
int set_entity_edgehist(fid_tab* idtab, int32_t id, int32_t srch1, int32_t srch2, int32_t srch3,
                        int32_t srch4, int32_t plus_fc);

// ---- Tables of history types
// 223 and 226, 225 and 227 swap; else -1.
int32_t opposite_inters_hist_type(int32_t type);
// 221 and 324, 222 and 325 swap; else -1.
int32_t opposite_side_hist_type(int32_t type);
// 203 -> 222, 204 -> 221, 2031 -> 325, 2032 -> 324; else -1.
int32_t side_hist_type_of_sweep_type(int32_t type);
int is_side_hist_type(int32_t type);       // 221, 222, 324, 325
int is_sweep_end_hist_type(int32_t type);  // 203, 204, 2031, 2032
int is_sweep_side_edge_type(int32_t type); // 220, 302, 303, 304
// The class of an edge history type: 3, 4, or 2 for every other type.
int32_t idhist_class_of_type(int32_t type);
// The quilt type a quilt history type makes; 0 for other types.
int32_t quilt_type_of_hist(int32_t type);

// ---- Miscellaneous records
// A new record for a miscellaneous object of `misc_type` (500 to 505) carrying `id`: a section
// entity for 500 and 502 (a placeholder entity, type 25, for whoever fills it from elsewhere), a
// zeroed quilt record (record type 57) for 501, a zeroed record of record type 630 for 503, a new
// annotation element for 504 and a tool motion for 505. Null for any other type.
void* alloc_misc_data(int32_t misc_type, int32_t id);
// As alloc_misc_data, with the entity type of a section entity (500 and 502); null when the
// entity type has no record.
void* alloc_misc_data_typed(int32_t misc_type, int32_t id, int32_t ent_type);
// Releases a record made by alloc_misc_data with its own family's release function.
void release_misc_data(int32_t misc_type, void* record);
// Whether `record` is the miscellaneous record its history names: the same id and, for section
// entities, the entity type `ent_class` (type code); record type 57 for quilts, 630 for facet
// records, 219 for annotation elements and 907 for tool motions. A mismatch is reported and
// answers 0; an unknown misc type is reported and answers 1.
int match_p_misc(const void* record, int32_t misc_type, int32_t id, int32_t ent_class);

// ---- Sweep lookups (fix 905: new history keys in sweeps; fix 462: new side-edge histories)
// Types 221 and 222 only (else -1): with fix 905 on, the opposite side type, the type itself and
// the type without srch3 are tried in turn; without it only the type itself.
int32_t find_sweep_side_id(fid_tab* idtab, int32_t type, int32_t srch2, int32_t srch3,
                           int32_t srch4);
// Types 203 and 204 only (else -1): the full key; with fix 905 on, then without srch3.
int32_t find_sweep_end_srf_id(fid_tab* idtab, int32_t type, int32_t srch2, int32_t srch3);
// The side edge of a sweep: 1 with the edge record of the part, or 0 with none.
int find_side_edge_by_hist(sld_part* part, fid_tab* idtab, int32_t k4, int32_t k2, int32_t k3,
                           void** edge);
// The one existing edge of types 302 to 304 that agrees with `key` (of such a type, else -1);
// -1 when none or more than one does.
int32_t find_unique_sweep_side_edge(sld_part* part, fid_tab* idtab, const edg_id_entry* key);

// ---- Next free index of a key family in the current id table: the index after the largest
// used, or the index of a record whose object no longer exists in the current part (then 1 is
// answered, else 0). Without a current id table the family is empty.
int get_srf_next_hist_idx(int32_t srch1, int32_t srch2, int32_t* next);
// The family's key: misc_type and the first n (1 to 3) of srch1, srch2, srch3; the index is
// srch2 for n 1, else srch3. n below 1 answers 0 at once.
QUARNEL_API int get_misc_next_hist_idx(int32_t misc_type, int32_t srch1, int32_t srch2,
                                       int32_t srch3, int32_t n, int32_t* next);

// ---- Collections by partial key. The ids of the matching records are appended to `*list`, a
// growable array of ids (created when null); the answer is the number found. A mask holds one
// flag per key field in argument order (null: every field); a field whose flag is 0 is left out.
int collect_srf_ids_by_hist(fid_tab* idtab, const int32_t mask[3], int32_t srch1, int32_t srch2,
                            int32_t srch3, int32_t** list);
int collect_edge_ids_by_hist(fid_tab* idtab, const int32_t mask[4], int32_t srch1, int32_t srch2,
                             int32_t srch3, int32_t srch4, int32_t** list);
int collect_lo_ids_by_hist(fid_tab* idtab, const int32_t mask[5], int32_t lo_type, int32_t srch1,
                           int32_t srch2, int32_t srch3, int32_t srch4, int32_t** list);
// The first n key fields (surfaces up to 3, edges up to 4).
int collect_srf_ids_by_nkeys(fid_tab* idtab, int32_t n, int32_t srch1, int32_t srch2, int32_t srch3,
                             int32_t** list);
int collect_edge_ids_by_nkeys(fid_tab* idtab, int32_t n, int32_t srch1, int32_t srch2,
                              int32_t srch3, int32_t srch4, int32_t** list);
// Surfaces of the part whose key matches (-1: any value), their records appended to `*list` (a
// growable array of record pointers, created when null); the number found.
int collect_srf_recs_by_hist(sld_part* part, fid_tab* idtab, int32_t srch1, int32_t srch2,
                             int32_t srch3, void*** list);

// ---- Edge history types of import features. Each general type has an import form (290
// "ISO_SPLIT EDGE" becomes 292 "INTF_ISOSPLIT EDGE"); some types are their own import form.
// 1 for an import type (between 232 and 432); else 0.
int is_intf_edge_hist_type(int32_t type);
// The row of the record's type: -(row + 1) for the import type of a row whose types differ, 0 for
// one whose types are equal, row + 1 for a general type; 0 for a type in no row (rows from 0).
int intf_edge_hist_class(const edg_id_entry* rec);
// A sort order of edge records: unclassified first (by type), then by row, a general record
// before the import record of its row at equal srch2 and srch3, else by srch2, srch3, srch4.
int compare_intf_edge_hist(const edg_id_entry* a, const edg_id_entry* b);
// Rewrites the general types of `n` records of `idtab` to their import types, numbering srch4
// on from a preceding record of the same import type and srch2, srch3; a type in no row is
// reported and becomes 232 (unless it is 286 with fix 552 on, or 228 with it off). 1 when an
// index was renumbered, else 0.
int convert_intf_edge_type(fid_tab* idtab, int32_t n, edg_id_entry* const* recs);

// ---- History handed in from outside: arrays of records (id, object type, five key words),
// added to the current feature's id table in one go.
struct g_hist_rec {
    int32_t id;
    int32_t obj_type; // 5 surface, 6 edge, else the misc type of a misc key
    int32_t key[5];
};
// A new empty array (a huge array of g_hist_rec pointers).
QUARNEL_API void* allocate_g_hist_array(void);
// Appends a copy of (id, type, key), creating the array in `*array` when absent. K_OK, or
// K_INVALID_INPUT without a holder or key.
QUARNEL_API int add_to_g_hist_arr(void** array, int32_t id, int32_t obj_type, const int32_t key[5]);
QUARNEL_API int32_t g_hist_array_size(const void* array);
// Frees every record and the array, and clears `*array`.
QUARNEL_API void release_g_hist_array(void** array);
// With a valid id context, adds every record's key (surface: the first three words; edge: all
// five; misc: the first three) for its id to the current id table; the first failing status
// stops the walk and is answered. Without an id context nothing is added (K_OK).
QUARNEL_API int g_obj_hist_arr_to_feat(const void* array);

QUARNEL_END_C
