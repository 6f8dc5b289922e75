// Id histories of a feature. Every id table keeps one history table per kind of entity its
// feature creates (surfaces, edges, miscellaneous entities, logical objects). A history record
// binds an entity id to up to four search keys (srch1 is the history type, the others ids or
// indices of what the entity was made from), so that a regenerated entity finds the id it had
// before. Each kind keeps its records sorted by id and, in a second array over the same records
// (the history index), sorted by keys. A kind may be delayed for bulk work: records are then
// appended without keeping either order until the kind is reset.
//
// Statuses: K_OK, K_NOT_FOUND, K_DUPLICATE_ID (an id already in the table), K_INVALID_INPUT,
// K_DUPLICATE_HISTORY (a misc record of the same id with the same keys).
#pragma once
#include <stdint.h>

#include <store/part.h>

// Stored history records (store/part_subrecords.h).
struct srf_id_entry;
struct edg_id_entry;
struct misc_id_entry;
struct lo_id_entry;

// History kinds.
enum idhist_kind : int32_t {
    IDNONE = -1,
    IDHIST_SURF = 1,
    IDHIST_EDGE = 2,
    IDHIST_MISC = 3,
    IDHIST_LO = 4,
};

// Bits of `fid_tab::histtk_state`: the kinds that are delayed.
enum histtk_state_bits : int32_t {
    HISTTK_SURF_DELAYED = 1,
    HISTTK_EDGE_DELAYED = 2,
    HISTTK_MISC_DELAYED = 4,
    HISTTK_LO_DELAYED = 64,
};

// Flags of FeatureIdhistSearch and FeatureIdhistCollect.
enum idhist_search_flags : int32_t {
    IDHIST_ONLY_UNUSED = 1,  // only matches whose id has no record in the part
    IDHIST_ONLY_USED = 2,    // only matches whose id has a record in the part
    IDHIST_SMALLEST_ID = 16, // search: the smallest id; collect: the list sorted by id
};

// A free-standing search key, never entered in a table. `words` holds the stored fields of the
// kind in stored order (id, srch1, ...); `set[j]` says whether words[j + 1] takes part in a
// search. `local_mark` is -1 for a key the caller may write.
struct idhist_key {
    int32_t kind;
    int32_t words[6];
    int32_t local_mark;
    int32_t set[5];
};

// Iterator of FeatureIdhistPosInit / FeatureIdhistPosNext.
struct idhist_iter {
    fid_tab* fid;
    int32_t kind;
    int32_t use_index;
    int32_t position;
};

QUARNEL_BEGIN_C

// ---- Key records
int IdhistAlloc(int32_t kind, idhist_key** key);
int IdhistFree(idhist_key* key);
int SurfhistSet(idhist_key* key, const int32_t* srch1, const int32_t* srch2, const int32_t* srch3);
int EdgehistSet(idhist_key* key, const int32_t* srch1, const int32_t* srch2, const int32_t* srch3,
                const int32_t* srch4, const int32_t* plus_fc);
int MischistSet(idhist_key* key, const int32_t* srch1, const int32_t* srch2, const int32_t* srch3,
                const int32_t* misc_type);
int LOhistSet(idhist_key* key, const int32_t* lo_type, const int32_t* srch1, const int32_t* srch2,
              const int32_t* srch3, const int32_t* srch4);
int IdhistSet(idhist_key* key, int32_t kind, const int32_t* srch1, const int32_t* srch2,
              const int32_t* srch3, const int32_t* srch4, const int32_t* type,
              const int32_t* plus_fc);
// Number of leading set fields from srch1 on; 0 for a null key or a bad kind (reported).
int32_t get_srch_level(const idhist_key* key, int32_t kind);

// ---- Readers of stored records (every output optional)
int SurfhistGet(const srf_id_entry* rec, int32_t* geom_id, int32_t* srch1, int32_t* srch2,
                int32_t* srch3);
int EdgehistGet(const edg_id_entry* rec, int32_t* edge_id, int32_t* srch1, int32_t* srch2,
                int32_t* srch3, int32_t* srch4, int32_t* plus_fc);
int MischistGet(const misc_id_entry* rec, int32_t* misc_id, int32_t* srch1, int32_t* srch2,
                int32_t* srch3, int32_t* misc_type);
int LOhistGet(const lo_id_entry* rec, int32_t* lo_id, int32_t* lo_type, int32_t* srch1,
              int32_t* srch2, int32_t* srch3, int32_t* srch4);
// The six words of a stored edge-history record, as the history searches read them: its id, its
// history type, its three keys and its reference (orientation) word; null outputs are skipped.
// K_OK; K_INVALID_INPUT for a null record.
int IdhistResultGet(const void* rec, int32_t* id, int32_t* type, int32_t* key1, int32_t* key2,
                    int32_t* key3, int32_t* reference);
// srch1 of a stored record of any kind.
int IdhistGetType(const void* rec, int32_t* srch1);

// ---- Tables. A null fid in the look-ups by id means the current id context's table; a null
// part in Search, Collect and FindOwner means the current part.
int FeatureIdhistIdhistLow(fid_tab* fid, int32_t id, int32_t kind, void** rec, int32_t* position);
int FeatureIdhistIdhist(fid_tab* fid, int32_t id, int32_t kind, void** rec);
int FeatureIdhistAdd(fid_tab* fid, int32_t id, const idhist_key* key, int32_t kind, void** rec);
int FeatureIdhistSearch(sld_part* part, fid_tab* fid, const idhist_key* key, int32_t kind,
                        int32_t flags, void** rec);
// Appends the matching record pointers to `*list`, a caller-made growable array of pointers.
int FeatureIdhistCollect(sld_part* part, fid_tab* fid, const idhist_key* key, int32_t kind,
                         int32_t flags, void*** list);
int FeatureSurfhistOverwrite(fid_tab* fid, srf_id_entry* rec, const int32_t* srch1,
                             const int32_t* srch2, const int32_t* srch3);
int FeatureMischistOverwrite(fid_tab* fid, misc_id_entry* rec, const int32_t* srch1,
                             const int32_t* srch2, const int32_t* srch3, const int32_t* misc_type);
int FeatureEdgehistOverwrite(fid_tab* fid, edg_id_entry* rec, const int32_t* srch1,
                             const int32_t* srch2, const int32_t* srch3, const int32_t* srch4,
                             const int32_t* plus_fc);
int FeatureHisttkDelay(fid_tab* fid, int32_t kind);
int FeatureIdhistReset(fid_tab* fid, int32_t kind);
int FeatureHisttkRestartAll(fid_tab* fid);
int FeatureHisttkRestart(fid_tab* fid, int32_t kind);
int FeatureHisttkBuildIndex(fid_tab* fid, int32_t kind);
int FeatureHisttkFreeIndex(int32_t kind, fid_tab* fid);
int FeatureHisttkFree(fid_tab* fid, int32_t kind);
int FeatureHisttkFreeAll(fid_tab* fid);
int FeatureHisttkResize(fid_tab* fid, int32_t kind, int32_t count);
int FeatureHisttkCopy(fid_tab* src, fid_tab* dst, int32_t kind);
// The number of records of the kind; 0 for a missing table or a bad kind.
int32_t FeatureHisttkCount(const fid_tab* fid, int32_t kind);
// The first slot from `start` on (the address of a record pointer), null at the end; the
// iterator then steps with FeatureIdhistPosNext.
void** FeatureIdhistPosInit(fid_tab* fid, int32_t kind, int use_index, idhist_iter* iter,
                            int32_t start);
void** FeatureIdhistPosNext(idhist_iter* iter);
int FeatureIdhistFindOwner(sld_part* part, int32_t id, int32_t kind, td_feature_record** feature,
                           void** rec);
// The objects a stored history record `hist` of `kind` refers to: `*count` (0 to 3) entries of
// `references`, each object type, id, key slot and 0. K_OK; K_INVALID_INPUT (reported for
// IDNONE) for a bad kind, a null record or null outputs.
int IdhistIdreferencesCollect(const void* hist, int32_t kind, int32_t* count,
                              int32_t references[][4]);

QUARNEL_END_C
