// Owners of ids. Surfaces and edges carry the id of the feature that made them; other records do
// not, so their owner is found by asking the features which of them created the id, and the
// answer is kept in the part's id owner cache. Beside the owner search: the id tables of records
// found by id, the history keys of an id, and the history references of a stored history record.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;
struct td_feature_record;
struct fid_tab;
struct geom_record;
struct hist_ref_result;

// One entry of the owner cache (also the stored form of an owner, see the part schema).
struct id_owner_entry {
    int32_t owner_id; // -1 while no owner is known
    int32_t db_type;  // the owner type of the id, -1 while unset
    int32_t attr;     // a further word kept with the owner
};

// The owner cache of a part: a huge array (har_*) of id_owner_entry pointers indexed by id.
struct id_owner_cache_rec {
    void* owners_map;
};

enum id_owner_constants : int32_t {
    ID_OWNER_GROWTH = 5,        // block size of owners_map
    OBJ_TYPE_NO_OWNER = 87,     // a type whose ids no feature owns
    FEAT_FORM_KIND_1241 = 1241, // features whose edges may live in a hidden id table
    FIX_GEOM_KIND_2357 = 2357,
    GEOM_KIND_2357 = 3,       // geom_fix2357_kind's answer when the fix is on
    QUILT_HIST_FEATURE = 200, // key1 of the history of a feature's own quilt
};

QUARNEL_BEGIN_C

// ---- The id owner cache. It exists for parts and assemblies without part attributes 87, 88,
// 184 and 81; sub-table keys and types the key table does not hold are never cached.

// The part's cache, created on first use; null where no cache may exist.
id_owner_cache_rec* id_owner_cache_get(sld_part* part);
// The cached owner of `id`: `*owner` -1 first. K_FAILED without a type slot; K_NOT_FOUND for a
// key or type that is never cached, without cache or without an owner. A type of -1 receives the
// cached type (K_OK); otherwise the answer is owner_types_compatible(type, cached type) and the
// owner is given only when that is K_OK.
int id_owner_cache_find(sld_part* part, int32_t id, int32_t* type, int32_t* owner);
// Records `owner` for `id` of `type` (`record` is the id's record, for refining a curve type).
// K_NOT_FOUND when refused (see above; an owner without id or of form type 938, 977 or 1103);
// else the answer of validate_n_update_id_owner.
int id_owner_cache_put(sld_part* part, int32_t id, int32_t type, const void* record,
                       const td_feature_record* owner);
// Releases every entry; the cache stays, empty.
int id_owner_cache_clear(sld_part* part);
// Releases the cache whole (the part goes).
void id_owner_cache_free(sld_part* part);
// What "clear_id_owner_cache" is bound to: clears the part's cache; K_OK.
int clear_id_owner_cache(sld_part* part);

// ---- Id tables of records found by id

// The id table of the feature registered under `feat_id` (null part: the current part). K_OK,
// or K_FAILED when nothing is registered under the id.
int get_fid_table_by_id(sld_part* part, int32_t feat_id, fid_tab** idtab);
// The id table of the feature of a surface or edge registered in its part; K_FAILED otherwise.
int get_geom_fid_table(const void* geom, fid_tab** idtab);
// The id table of an edge's feature in the edge's part (or the current part). An edge not
// registered under its id is reported and the look-up goes on. K_FAILED when the feature is
// missing.
int get_edge_fid_table(const void* edge, fid_tab** idtab);
// As get_edge_fid_table; for a feature of form type 1241 the host's "get_rndall_edge_fid_tab"
// answers when bound.
int get_edge_fid_table_any(const void* edge, fid_tab** idtab);

// ---- History keys of an id

// The edge key of an edge in its feature's id table; K_NOT_FOUND for no edge, id -1 or no id
// table.
int get_edge_hist_key(const void* edge, int32_t* type, int32_t* srch2, int32_t* srch3,
                      int32_t* srch4);
// The edge key of `id` in `idtab`: K_OK, or K_NOT_FOUND when it has none.
int get_edge_hist_of_id(fid_tab* idtab, int32_t id, int32_t* type, int32_t* srch2, int32_t* srch3,
                        int32_t* srch4);
// The misc key of `id` in `idtab`.
int get_misc_hist_key(fid_tab* idtab, int32_t id, int32_t* misc_type, int32_t* srch1,
                      int32_t* srch2, int32_t* srch3);

// ---- History references of a stored history record (`hist` points at a record of the kind the
// object type names: 5 surface, 6 edge, 640 logical object, 86 miscellaneous).
// K_OK with the references; another type is reported, K_INVALID_INPUT, count 0.
int GET_HIST_REF_LOW(int32_t obj_type, hist_ref_result* out, const void* hist, int external,
                     void* memb_arg);
// GET_HIST_REF_LOW outside external mode.
int get_hist_ref_in_tab(int32_t obj_type, const void* hist, hist_ref_result* out);

// Whether `id` has a history in `idtab`: 1, with `*type` set to the object type it records (and,
// for a misc history, its misc type and key1), else 0. `*type` names the kind to try (one that
// names none tries all). Without `search` a kind is only tried when the id lies inside its range.
int get_hist_ref_of_id(fid_tab* idtab, int32_t id, int search, int32_t* type, int32_t* misc_type,
                       int32_t* key1);

// ---- Owners

// The id of the feature's own quilt, or -1; a wrong key2 of a feature-quilt history is corrected.
int32_t feat_to_quilt_id(sld_part* part, int32_t feat_id);
// The record of that quilt, or null.
void* feat_quilt(sld_part* part, int32_t feat_id);
// 1 when the feature created the record `id` (`type` optional, in/out); else 0.
int feat_owns_id(td_feature_record* feature, int32_t id, int32_t* type);
// Whether an import feature owns the id: the host's "intf_feat_appl_info_owns_id" first.
int intf_feat_owns_id(td_feature_record* feature, int32_t id);
// The feature that owns `id` (`type` in/out, -1 for any). K_OK, or K_NOT_FOUND when none.
int id_to_feat_geom(sld_part* part, int32_t id, int32_t* type, td_feature_record** feature);
// 3 when fix 2357 is on for the feature of the surface or edge, else 0.
int geom_fix2357_kind(const geom_record* geom);

QUARNEL_END_C
