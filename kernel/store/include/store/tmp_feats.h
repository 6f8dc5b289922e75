// Temporary feature sets of a part, and the unlinking behind them.
//
// An operation that builds features on a part only for a while (trying a redefinition) opens a
// record for the part with begin_tmp_features, creates its features with create_temp_feature,
// and later throws them away (mark_part_features) or keeps them aside (set_aside_tmp_features)
// to bring them back (relink_tmp_features), leaving the part as it was: accuracy fields, id
// context, feature chain and database keys.
//
// The records of all parts live in one process-wide registry, at most one per part. While a set
// is active its features are linked after the last kept feature and their keys live in the key
// table above snapshot_base + TMP_KEY_RESERVE (the table is grown by the reserve when the record
// is made, so that they can be moved aside as a block); set aside, the features are out of the
// chain and the layer list and their keys sit in the record's key snapshot.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;
struct td_feature_record;
struct fid_tab;
struct dbkey_pair;

enum tmp_feat_constants : int32_t {
    TMP_KEY_RESERVE = 20000,    // empty keys grown beyond the key count when a record is made
    TMP_SNAPSHOT_BLOCK = 10000, // most pairs in one block of the key snapshot
    TMP_REGISTRY_GROWTH = 5,    // growth of the registry
    APP_DATA_TYPE_55 = 55,      // application data noticed with its own code
    APP_DATA_NOTICE_55 = 5069,  // "MTrackNotifyBasic" code of removed data of type 55
    APP_DATA_NOTICE = 9102,     // and of any other noticed type
};

// One record of the registry.
struct tmp_feat_record {
    td_feature_record** feats;    // growable array, in chain order; null when there are none
    sld_part* part;               // the part the record belongs to
    td_feature_record* last_kept; // the features are linked after it; null: from the chain's head
    dbkey_pair** key_snapshot;    // growable array of blocks, each a growable array of pairs
    int32_t snapshot_base;        // key count when the record was made; keys moved aside from
                                  // snapshot_base + TMP_KEY_RESERVE
    int32_t snapshot_switch;      // 1 while the features are active
    int32_t key_base;             // key count when the part's state was saved last
    int32_t attr_temp_was_set;    // part attribute PART_ATTR_TEMP when the state was saved
    sld_part* prev_part;          // the part current before, when another one; else null
    int32_t has_id_context;       // the id context below was valid and saved
    int32_t id_mode;
    fid_tab* id_table;
    int32_t feat_id;
    double outline[2][3];
    double rel_part_eps;
    double model_eps;
    int32_t fixed_model_eps;
    double max_part_size;
};

QUARNEL_BEGIN_C

// --- The registry and the unlinking helpers ---------------------------------------------------
// A null part means the current part throughout.

// The row of the part's record, searched from the last; -1 when it has none.
int32_t unlink_registry_index(const sld_part* part);
// The record of row `row`; null outside the registry. Valid until a record is added or removed.
tmp_feat_record* unlink_registry_row(int32_t row);
int32_t unlink_registry_count(void);
// Appends a copy of `record` (the registry is created when needed) and answers it; removes row
// `row` (the registry is freed when it empties). Only the temporary feature sets make and
// dissolve records.
tmp_feat_record* tmp_registry_append(const tmp_feat_record* record);
void tmp_registry_remove(int32_t row);

// Cuts the record's features out of the part: the chain ends at the last kept feature (empty
// without one) and their layer-list entries go. A count of removed entries other than the count
// of features is reported ("mismatch in the layer list"); what was removed stays removed. K_OK;
// K_NOT_FOUND, nothing done, for a part without record.
int unlink_tmp_g_model_features(sld_part* part);
// Links the record's features back after the last kept feature (the whole chain without one),
// the last of them the part's last, each with a regular entry at the end of the layer list.
// K_OK; K_NOT_FOUND for a part without record.
int relink_tmp_g_model_features(sld_part* part);
// Takes feature n out of record `row` for good: out of the chain it is in, out of the layer list,
// released, removed from the record (whose array is freed when it empties). Answers the number
// of features left; -1 for a row or n outside the registry.
int32_t drop_unlinked_feature(int32_t row, int32_t n);
// 1 when one of the part's set features owns `idtab`; else 0.
int unlinked_feat_of_idtab(const sld_part* part, const fid_tab* idtab);
// With the snapshot switch set, moves every key from snapshot_base + TMP_KEY_RESERVE up to the key
// count into the key snapshot (blocks of at most TMP_SNAPSHOT_BLOCK pairs) and clears it in the
// table. K_OK; K_NOT_FOUND for a part without record.
int snapshot_tmp_keys(sld_part* part);
// The record's snapshot switch; 0 without a record.
int unlink_snapshot_switch(const sld_part* part);

// The part's application data (sld_part::appl_info_arr): an entry's type is its info type, its
// subtype the entry's value. remove_app_data releases entry `index` through its type's release
// callback, removes it and, for a type other than -1 whose row asks for it, tells the host
// ("MTrackNotifyBasic", APP_DATA_NOTICE_55 for type 55, else APP_DATA_NOTICE); a type without a
// row is reported and the entry removed without callback or notice. K_OK; K_INVALID_INPUT for no
// part or an index outside the array.
int remove_app_data(sld_part* part, int32_t index);
// 1 with the data and index of the first entry matching type and subtype (-1 matches any); else 0.
// Null outputs are skipped.
int find_app_data(const sld_part* part, int32_t type, int32_t subtype, void** data, int32_t* index);

// --- Temporary feature sets -------------------------------------------------------------------

// Makes the part's record: the part made current (the current one remembered), its state and id
// context saved, the key table grown by TMP_KEY_RESERVE, the switch set. K_OK; K_INVALID_INPUT
// without part or key table; K_REFUSED when the part has a record already.
int begin_tmp_features(sld_part* part);
// Saves the accuracy fields, the last feature (as last kept) and the key count (as key base, and
// with `new_base` as snapshot base) into the record, and the state of attribute 215; then sets
// the temporary attributes and tells the host ("upd_fam_tab_tmp_attrs"). K_OK, or
// K_INVALID_INPUT without part or record.
int save_tmp_part_state(sld_part* part, tmp_feat_record* record, int new_base);
// Restores the part from its record when the switch is set (clearing it): accuracy fields, id
// context (without relinking), current part; the features dropped for good with `drop`, else
// unlinked and kept; the keys from the key base cleared and the table shrunk back to it. K_OK;
// K_NOT_FOUND without record (or part).
int restore_tmp_part_state(sld_part* part, int drop);
// restore_tmp_part_state (part, 1), then remove_tmp_record. K_OK, or K_NOT_FOUND without record.
int mark_part_features(sld_part* part);
// With a record: snapshot_tmp_keys, then restore_tmp_part_state (part, 0); answers 0. -1 without.
int set_aside_tmp_features(sld_part* part);
// Brings a set-aside set back: the state saved again, the key snapshot put back when fewer than
// TMP_KEY_RESERVE keys were added since, the features relinked, the switch set. Nothing for an
// active set. K_OK; K_NOT_FOUND without record.
int relink_tmp_features(sld_part* part);
// Frees the record's key snapshot and removes the record. Features still set aside are out of the
// part and owned by nobody else: they are released with it. K_OK, or K_NOT_FOUND without record.
int remove_tmp_record(sld_part* part);

QUARNEL_END_C
