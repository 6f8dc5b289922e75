// Feature lists of a part: the layer list (an array of entries, stored, one layer id per
// feature) and the feature chain (first_feat_ptr, next_feat_ptr, last_feat_ptr) that the
// regeneration walks; the footer holds a second list of the same form for footer features.
// Beside them the part-level accessors: model type tests, part attribute bits and the outline.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;
struct td_feature_record;
struct layer_entry;
struct geom_record;

// Layer ids with a meaning of their own.
enum feat_layer_id : int32_t {
    LAYER_REGULAR = 0,      // a regenerated feature
    LAYER_PLACEHOLDER = 1,  // a placeholder feature outside the regeneration
    LAYER_SET_ASIDE = -20,  // set aside behind an insert point
    LAYER_END_MARK_A = -12, // ends the insertable range
    LAYER_END_MARK_B = -19, // ends the insertable range
    LAYER_KEPT = -10,       // survives compaction
};

enum feat_list_constants : int32_t {
    FEAT_FORM_PLACEHOLDER = 1110,
    FEAT_FORM_KEEP_ENTRY = 947, // entries of such features survive compaction
    OUTLINE_BOX_COUNT = 3,      // cached boxes: 1 geometry list, 2 quilts, 3 feature entities
};

QUARNEL_BEGIN_C

// The feature (kind 3) registered under `id` in the part; null when none.
td_feature_record* feat_by_id(sld_part* part, int32_t id);

// --- Positions ------------------------------------------------------------------------------
// K_OK with the entry index of `feature` (its cached index when still right, else searched by
// id; `update` refreshes the cache); K_NOT_FOUND with -1 when absent or without feature.
int feat_list_index(const layer_entry* list, td_feature_record* feature, int32_t* index,
                    int update);
int find_layer_entry(const layer_entry* list, int32_t feat_id, int32_t* index);
int32_t layer_entry_index(const layer_entry* list, int32_t feat_id);
int32_t layer_list_length(const sld_part* part);
// The n-th (from 0) entry carrying `layer_id`: K_OK, or K_NOT_FOUND with -1.
int find_nth_layer_entry(const layer_entry* list, int32_t layer_id, int32_t n, int32_t* index);
// The holder of the feature's list: the footer's for a footer feature, else the layer list; null
// for a model that is neither part nor assembly.
layer_entry** feat_list_of_feature(sld_part* part, const td_feature_record* feature);
int32_t get_feat_layer_index(sld_part* part, td_feature_record* feature);
int32_t get_feat_layer_index_by_id(sld_part* part, int32_t id);
// The layer id of the feature's entry; 0 when it has none.
int32_t get_feat_layer_id(sld_part* part, td_feature_record* feature);
int32_t feat_layer_id_by_id(sld_part* part, int32_t id);
int feat_layer_is_set(sld_part* part, td_feature_record* feature);
int feat_layer_is_set_by_id(sld_part* part, int32_t id);
// 1 for an entry of layer id 0, 3 for another layer id or no entry, 4 for no feature.
int feat_layer_state(sld_part* part, td_feature_record* feature);
td_feature_record* first_layer_feat(sld_part* part);
// The layer_step_code of a layer id, and the layer id of entry `index` (0 outside).
int layer_step_code_of(int32_t layer_id);
int32_t feat_layer_id_in(const layer_entry* list, int32_t count, int32_t index);
// The feature of the first entry after `index` present in the part (missing ones are reported
// and skipped), its entry index, and the layer_step_code of its layer id; 0 with no feature.
int next_layer_entry_feat(sld_part* part, const layer_entry* entries, int32_t count, int32_t index,
                          td_feature_record** feature, int32_t* found_index);
// Orders two feature ids by position: K_OK, or K_FAILED when neither is listed.
int feat_order(sld_part* part, int32_t id_a, int32_t id_b, int32_t* first, int32_t* second);
int feat_is_after(sld_part* part, int32_t id_a, int32_t id_b);

// --- Building and changing the lists --------------------------------------------------------
int32_t layer_insert_index(const layer_entry* list, int32_t layer_id);
// Inserts an entry after `position` (clamped to -1 .. limit - 1); creates the array when absent.
int insert_layer_entry(layer_entry** list, int32_t position, int32_t feat_id, int32_t layer_id);
int remove_layer_entries(layer_entry** list, const int32_t* ids, int32_t n, int32_t* missing);
int remove_layer_entry(layer_entry** list, int32_t id);
void refresh_layer_count(sld_part* part);
int32_t validate_insert_layer_id(sld_part* part);
// Rebuilds the chain from the entries of layer id 0 or above `above`, in list order.
int relink_feat_chain(sld_part* part, int32_t above);
int relink_footer_feat_chain(sld_part* part, int32_t above);
// The features of those entries (a growable array of pointers). K_NOT_FOUND without list.
int collect_feats_above_layer(sld_part* part, int footer, int32_t above, td_feature_record*** out);
int compact_feat_list(sld_part* part);
// Adds the entry of `feature` (layer id `layer_id`) to its list after `position`. A position
// below -1 is computed: without a valid insert layer id, at the end of the insertable range;
// for a component of a skeleton model's solid, just before the first entry of the insert layer
// id; else after the entry of `after` (at the head without one). K_OK or K_INVALID_INPUT.
int insert_feat_entry(sld_part* part, td_feature_record* feature, td_feature_record* after,
                      int32_t position, int32_t layer_id);
// Inserts the chain `chain` (linked through next_feat_ptr) after `after` (null: at the head),
// as regular entries and in the feature chain. Answers the chain's last feature; null for a
// model that is neither part nor assembly, no chain, or an `after` without an entry.
td_feature_record* insert_feat_chain(sld_part* part, td_feature_record* after,
                                     td_feature_record* chain);
// Whether one of the feature's section entities, a component of one of its composite curves or a
// member of one of its curve sets has `id`: 1 or 0. With id -1 every such entity is appended to
// `*list` (a growable array of entity pointers, created when null) and the answer is 0.
int feat_has_entity(const td_feature_record* feature, int32_t id, void*** list);
// The first regenerated feature whose id is `id` or more, and the one before it. K_OK, or
// K_NOT_FOUND when both are none.
int find_feat_by_id_order(sld_part* part, int32_t id, td_feature_record** before,
                          td_feature_record** feature);

// The feature after `feature` in the part's chain; null at the end or for a feature outside it.
td_feature_record* feat_chain_next_after(sld_part* part, const td_feature_record* feature);

// --- Placeholders and the insert cycle (K_NOT_CURRENT_PART for a part other than the current one;
// K_INVALID_INPUT for no feature or a feature whose entry has the wrong layer id)
// ------------------------------- A new placeholder (form type 1110, marked as having curves, with
// a miscellaneous history field) in `*out`, its entry of layer id 1 just before the entry of
// `before` (null: at the end of the insertable range), reported to the host as changed; the id
// context is kept. K_NONE_FOUND when no feature can be created; K_INVALID_INPUT for no output or a
// `before` without an entry.
int create_placeholder_feat(sld_part* part, td_feature_record* before, td_feature_record** out);
// As create_placeholder_feat, refusing first: K_INVALID_INPUT without output, K_NOT_CURRENT_PART,
// K_NO_TABLE for a part without layer list or when a feature follows `before` in the chain.
int create_placeholder_feat_checked(sld_part* part, td_feature_record* before,
                                    td_feature_record** out);
// A set-aside entry becomes regular; the feature becomes current with id context KEY_REUSE.
int resume_feat(sld_part* part, td_feature_record* feature);
// The current feature is finished: the post-regeneration updates run, its regeneration date is
// stamped, it is appended to the chain.
int finish_cur_feat(sld_part* part, td_feature_record* feature);
// The current feature goes back to being a placeholder (layer id 1): its geometry is released
// (feat_release_regen_data, its keys cleared, its histories kept) and so is its backup with the
// records parked in it ("release_feat_backup" of the regeneration support).
int abandon_cur_feat(sld_part* part, td_feature_record* feature);
// Both of these end the turn: no current feature, id context KEY_NONE.
// Moves a placeholder's entry just before another placeholder's (null: to the end).
int move_placeholder_entry(sld_part* part, td_feature_record* feature, td_feature_record* before);
// Rolls the part back to before the feature and sets the feature and every later one of the
// chain aside (placeholders layer id 1, others -20), cuts them from the chain, releases their
// backups and reports each as changed; layer_count becomes 2. K_NONE_FOUND when the roll-back
// stopped at another feature. K_INVALID_INPUT for a feature whose entry is not regular or that is
// outside the chain.
int suspend_feats_from(sld_part* part, td_feature_record* feature);
// Releases a placeholder (form type 1110, layer id 1, outside the chain) whole: its entry, its
// key, its id table, its type block and the record; the host hears state 4 of its item first.
int delete_placeholder_feat(sld_part* part, td_feature_record* feature);
// Tells the host the new state of the items of the ids the feature's id table lists (every live
// record, collect_fid_tab_ids), then of the feature's own item ("talkernel_update_state").
int notify_feat_state(sld_part* part, td_feature_record* feature, int32_t state);
void set_feat_regen_date_now(td_feature_record* feature);

// --- Part-level accessors -------------------------------------------------------------------
int is_assembly_model(const sld_part* part);
int is_part_model(const sld_part* part);
int is_part_or_assembly_type(int32_t type);
void* get_first_quilt(const sld_part* part);
int get_part_attr(const sld_part* part, int32_t n);
int32_t set_part_attr_bit(int32_t bit, int32_t** array);
void clear_part_attr_bit(int32_t bit, int32_t* array);
void refresh_part_attr_count(sld_part* part, int zero);
// Copies the outline (of the current part when none is given), transformed when given.
int get_part_outline(const sld_part* part, const double (*transform)[3], double box[2][3]);
// Stores `box` into cached box n (1 to 3; other n answer K_OK and store nothing).
int store_outline_box(sld_part* part, int32_t n, const double box[2][3]);
// Widens the extents of a flat box; see the part outline update.
void widen_flat_box(double box[2][3]);
// The part's outline after `feature`: the union of the cached or recomputed boxes of the
// geometry list, the quilts and the feature entities, widened where flat, stored with
// store_part_outline. K_MISSING_RECORD without part or feature; with no box at all the outline
// stays as it is (K_OK).
int update_part_outline(sld_part* part, td_feature_record* feature);
// The steps after a feature has regenerated: the outlines of its surfaces
// (update_feat_srf_outlines), the types of its edges (settle_feat_edge_types), the part outline
// (update_part_outline) last; the outline's status, K_MISSING_RECORD without part or feature.
int post_regen_updates(sld_part* part, td_feature_record* feature, geom_record* geoms);
// Stores `box` as the part's outline. K_OK, or K_INVALID_INPUT without part or box.
int store_part_outline(sld_part* part, const double box[2][3]);
// Unlinks every logical object of id `lo_id` from the part's chain (first_lo_ptr); the objects
// stay their owner's. K_OK, K_NOT_FOUND when none has the id, K_INVALID_INPUT without part.
int remove_lo_from_part(sld_part* part, int32_t lo_id);
void set_part_size(double size);
// --- Model names (the session's name lists) --------------------------------------------------
// The part's name in the list of its model type; null without part or when its type has no list,
// the empty text when its id has no item.
const char16_t* get_part_name_str(const sld_part* part);
// Adds the model under `name` as a new item of the list of `type`; for types 1, 2 and 629 the
// item's id becomes the model's id. 1, or 0 when the item could not be added.
int register_new_model_name(const char16_t* name, sld_part* model, int32_t type);
// Removes `name` (null: the current model's own name, the current solid part's for type 1) from
// the list of `type` and, for type 1, from that of type 634 too. K_OK when an item went,
// K_NOT_FOUND otherwise.
int remove_model_name(int32_t type, const char16_t* name);

int32_t feat_date_stamp(void);
int feat_attr136_or_154_157(const td_feature_record* feature);
int compare_uint(const void* a, const void* b);

QUARNEL_END_C
