// Feature data access: object-type codes and their conversions, feature attribute and flag bits,
// feature type predicates, the current feature and the walks over a part's features.
//
// A null record gives 0 from every test; look-ups that find nothing give -1 or null.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;
struct td_feature_record;
struct layer_entry;
struct fid_tab;

// Object kinds of a feature-like record's second word.
enum feat_record_kind : int32_t {
    FEAT_KIND_FEATURE = 3,
    FEAT_KIND_MEMBER = 18,
    FEAT_KIND_PLAIN = 100, // a kind without a type block
};

enum feat_type_code : int32_t {
    FEAT_TYPE_NONE = -1,
    FEAT_TYPE_MEMBER = 993, // the type code answered for a member record
};

// Numbered feature attributes that the store tests by name.
enum feat_attr_number : int32_t {
    FEAT_ATTR_HIDDEN = 1,   // not counted in numbered walks unless the host shows it
    FEAT_ATTR_FOOTER = 138, // the feature lives in the part's footer list
};

// Flag bits of indep_attributes.
enum feat_flag_bit : int32_t {
    FEAT_FLAG_1 = 0x1,
    FEAT_FLAG_2 = 0x2, // the feature holds imported or backup geometry
    FEAT_FLAG_8 = 0x8,
    FEAT_FLAG_HAS_CURVES = 0x800,
    FEAT_FLAG_NO_CURVES = 0x1000,
    FEAT_FLAG_20 = 0x100000,
    FEAT_FLAG_23 = 0x800000,
};

// Answers of a step along a layer list: the code of the layer id of the entry reached.
enum layer_step_code : int {
    LAYER_STEP_REGULAR = 0,  // layer id 0
    LAYER_STEP_MINUS_1 = 95, // layer id -1
    LAYER_STEP_OTHER = 66,   // any other layer id
};

// Flags of visit_feats.
enum visit_feats_flag : int32_t {
    VISIT_STOCK_MEMBERS = 0x2,
    VISIT_MAIN_LIST = 0x4,
    VISIT_FOOTER_LIST = 0x8,
    VISIT_ALUMNI = 0x10,
    VISIT_MODE_2 = 0x20,
};

// The callback of visit_feats; a non-zero answer ends the walk and is its answer.
typedef int (*feat_visit_fn)(sld_part* part, td_feature_record* feature, void* data,
                             int32_t position);

// What visit_with_alumni passes on: the walk's callback and data, and whether the alumni of each
// visited feature are visited too.
struct feat_visit_ctx {
    feat_visit_fn callback;
    void* data;
    int32_t with_alumni;
};

// A feature's local coordinate system: an id word (-1 when new), a 4 x 3 transform (identity when
// new) and a growable array of element pointers.
struct local_sys_rec {
    int32_t id;
    double sys[4][3];
    void** elements;
};

// One entry of a feature's application data (td_feature_record::appl_data).
struct feat_appl_entry {
    int32_t key;
    int32_t value;
};

// The application-data key whose value is the id of an object the feature refers to.
inline constexpr int32_t FEAT_APPL_KEY_REF = 9030;

// Decides which surfaces feat_transform_srfs moves, by the history type (srch1) of the surface's
// history record: non-zero to move it.
typedef int (*srf_hist_filter_fn)(int32_t srch1);

QUARNEL_BEGIN_C

// --- Object types ---------------------------------------------------------------------------
// The general type of an object type code; -1 when the table has no row for it.
int32_t obj_type_general(int32_t type);
// Maps the paired detail codes (350 to 368) onto their plain object types; others unchanged.
int32_t obj_type_collapse(int32_t type);
// The general type of a detail code: section-entity codes give 5; 608 is reported and gives -1;
// a miscellaneous (86) general type gives -1.
int32_t detail_to_general(int32_t type);
// History kind (1 surface, 2 edge, 3 misc, 4 logical object) of an object type, -1 for none.
int32_t obj_type_hist_kind(int32_t type);
// History kind of an id-table field type (1, 2, 3, 7), -1 for none.
int32_t field_type_hist_kind(int32_t field_type);
// Id kind (5 surface, 6 edge, 86 misc, 640 logical object) of an object type, -1 for none.
int32_t obj_type_id_kind(int32_t type);
// Object type of a misc history record of `misc_type` and search code `srch1`; unknown misc
// types are reported and give -1.
int32_t misc_to_type(int32_t misc_type, int32_t srch1);
// The object type of a stored misc history record (misc_id_entry) of the part: misc_to_type, with
// a curve that is a point entity answered as 66; -1 when the part holds no record of its id.
int32_t misc_hist_obj_type(const sld_part* part, const void* record);

// --- Feature type codes ---------------------------------------------------------------------
// The block's type for a feature, FEAT_TYPE_MEMBER for a member, -1 for anything else or null.
int32_t feat_form_type(const td_feature_record* feature);
int feat_has_type(const td_feature_record* feature, int32_t code);
// The type of `feature`, or of the current feature when null, equals `code`.
int cur_feat_has_type(const td_feature_record* feature, int32_t code);
int feat_block_type_1061(const td_feature_record* feature);
int rec_type_is_1061(const void* record);
int is_feat_type_927(const td_feature_record* feature);
int is_feat_type_1005(const td_feature_record* feature);
int is_feat_type_1052(const td_feature_record* feature);
int is_feat_type_1084(const td_feature_record* feature);
int is_feat_type_1107(const td_feature_record* feature);
int is_feat_type_1232(const td_feature_record* feature);
int is_feat_type_1238(const td_feature_record* feature);
int is_feat_type_1241(const td_feature_record* feature);
int is_feat_type_1242(const td_feature_record* feature);
int is_feat_type_1244(const td_feature_record* feature);
int is_feat_type_947(const td_feature_record* feature);
int is_feat_type_1061(const td_feature_record* feature);
int is_feat_type_1104_1232(const td_feature_record* feature);
int feat_type_not_in_set_c(const td_feature_record* feature);
int is_feat_type_942_form_0x20000(const td_feature_record* feature);
// Of the current feature when `feature` is null.
int is_feat_type_942_form_0x1000(const td_feature_record* feature);
int is_feat_type_942_form_0x8000(const td_feature_record* feature);
int feat_form_8_blend_0x40000(const td_feature_record* feature);
int feat_form_128(const td_feature_record* feature);
// Block type 941 and no section entries (gsec_ptr absent or an empty growable array).
int is_feat_type_941_empty(const td_feature_record* feature);
// Fix 78 of the feature's id table is on, or the feature's data record (dat_ptr) is absent or
// starts with the word 342.
int feat_fix78_or_plain(const td_feature_record* feature);
int is_type_956_or_1238(int32_t type);
int feat_type_in_set_a(int32_t type);
int feat_type_in_set_b(int32_t type);
int misc_code_is_csys(int32_t code);

// --- Attribute bits (1 to 224) of the type block --------------------------------------------
// Bytes of a type block's attribute bit set.
int32_t feat_attr_block_size(void);
void set_feat_attr(td_feature_record* feature, int32_t n);
void clear_feat_attr(td_feature_record* feature, int32_t n);
int feat_attr_is_set(const td_feature_record* feature, int32_t n);
int feat_attr_1_set(const td_feature_record* feature);
int feat_attr_72_set(const td_feature_record* feature);
// These and is_feat_type_933_attr_70 hold only for records of kind 3.
int feat_attr_138_set(const td_feature_record* feature);
int feat_attr_154_set(const td_feature_record* feature);
int feat_attr_157_set(const td_feature_record* feature);
int feat_attr_154_or_157_set(const td_feature_record* feature);
int feat_attr_168_set(const td_feature_record* feature);
int is_feat_type_933_attr_70(const td_feature_record* feature);
int bits_test(int32_t a, int32_t b);
// The choice record's blend_choice as a flag word.
void blend_flags_set(td_feature_record* feature, int32_t mask);
int blend_flags_test(const td_feature_record* feature, int32_t mask);

// --- Flag bits of the third word (indep_attributes for features) ----------------------------
// Flag n (1-based) is bit (n-1) mod 32. Clearing is skipped while memory is marked to preserve.
int feat_flag_test(const void* record, int32_t n);
void feat_flag_set(void* record, int32_t n);
void feat_flag_clear(void* record, int32_t n);
int is_obj_flag1_set(const void* record);
void obj_flag1_set(void* record);
void obj_flag1_clear(void* record);
// Clears bit 0x1 of every feature of a chain linked through next_feat_ptr.
void obj_list_flag1_clear(td_feature_record* first);
int obj_flag8_is_set(const void* record);
int obj_flag20_is_set(const void* record);
void obj_flag20_clear(void* record);
int obj_flag23_is_set(const void* record);
void obj_flag23_clear(void* record);
void put_feat_has_curves_attr(td_feature_record* feature);

// --- The current feature --------------------------------------------------------------------
td_feature_record* swap_cur_feat(td_feature_record* feature);
td_feature_record* get_cur_feat(void);

// --- Walks ----------------------------------------------------------------------------------
// The part's first feature: of its layer list's first entry when that list is not empty (only
// when use_array is set, for the _ex form), else first_feat_ptr. Written to `out` when given.
td_feature_record* get_first_feat(sld_part* part, td_feature_record** out);
td_feature_record* get_first_feat_ex(sld_part* part, int use_array, td_feature_record** out);
// The footer's first feature of a part or assembly; 1 when there is one.
int get_first_second_list_feat(sld_part* part, int use_array, td_feature_record** out);
// The next feature after `feature` along `list` (null: the feature's own list), see the
// layer_step_code answers. `position` is an in/out hint of the feature's entry index. Mode 0
// skips to the next regular entry; 1 on through layer id -4, 2 through -19; -1 stops at once.
int get_next_feat_quick(sld_part* part, td_feature_record* feature, td_feature_record** next,
                        int32_t* position, const layer_entry* list, int32_t mode);
int get_next_feat_ex(sld_part* part, td_feature_record* feature, td_feature_record** next,
                     int32_t* position);
int get_next_feat_mode2(sld_part* part, td_feature_record* feature, td_feature_record** next,
                        int32_t* position);
// As get_next_feat_ex, going on into the footer list at the end of the main one.
int get_next_feat_or_second(sld_part* part, td_feature_record* feature, td_feature_record** next,
                            int32_t* position);
td_feature_record* get_next_or_second_first(sld_part* part, td_feature_record* feature);
// The next feature of a numbered walk, which visits the footer in the place of the first
// sub-table-keyed type-947 feature; `seen` remembers that feature.
td_feature_record* next_feat_for_walk(sld_part* part, td_feature_record** seen,
                                      td_feature_record* feature);
td_feature_record* get_next_active_feat(sld_part* part, td_feature_record* feature);
// Fills the empty growable array `*array` (of feature pointers) with the feature and each later
// one, last first. K_OK, or K_INVALID_INPUT without a holder.
int feat_chain_to_array(td_feature_record* feature, td_feature_record*** array);
// Visits the features, see visit_feats_flag. The first non-zero callback answer is the answer.
int visit_feats(sld_part* part, int32_t flags, feat_visit_fn callback, void* data);
int visit_feats_12(sld_part* part, feat_visit_fn callback, void* data);
int visit_feats_12_or_14(sld_part* part, int flag, feat_visit_fn callback, void* data);

// --- Small helpers shared by feature code ---------------------------------------------------
// A chunked array of ints (growable array), all 0.
int int_map_alloc(int32_t** map, int32_t n, int32_t growth);
int32_t int_map_get(const int32_t* map, int32_t i); // -1 for none or outside
void int_map_set(int32_t* map, int32_t i, int32_t value);
void int_map_free(int32_t** map);
void int_map_copy(const int32_t* src, int32_t** dst);
void int_map_replace(const int32_t* src, int32_t** dst);
// Whether a list linked through each record's first word holds `item`.
int ptr_list_contains(const void* item, const void* list);
// Index of the first non-null entry of a growable pointer array from `start` whose first word is
// one of the `n` ids (any non-null entry for n 0, or n 1 with id -1); -1 when none.
int32_t first_listed_entry(void* const* array, const int32_t* ids, int32_t n, int32_t start);
int32_t find_ref_by_id(void* const* array, int32_t id);
int feat_global_switch(void);
// Zeroes n records of `size` bytes each from `array`.
void clear_records(void* array, int32_t n, int32_t size);
// Zeroes the four words of a choice set (a type block's misc_choice).
void clear_choice_set(int32_t* choice_set);
// A new local_sys_rec in *out: id -1, identity transform, an empty element array. K_OK, or
// K_INVALID_INPUT without out. free_local_sys_rec releases it with its array and clears *rec.
int alloc_local_sys_rec(local_sys_rec** out);
void free_local_sys_rec(local_sys_rec** rec);
// Frees the contour lists of the feature's invisible surfaces (boundary type -1) of the current
// part, found through its surface histories of positive ids, unless the host keeps them
// ("keep_cntrs_of_invisible_geom_bind"). The edges of the contours stay. K_OK, or
// K_INVALID_INPUT without feature.
int feat_free_invisible_cntrs(td_feature_record* feature);
// Releases the feature's topology increment (its backup record) and, for a data record of kind
// 37, the geometry lists of its entries. K_OK; K_INVALID_INPUT for no feature.
int feat_release_data(sld_part* part, td_feature_record* feature);
// Releases what a feature's regeneration made: its increment (the field ends null) unless the
// feature has flag 19 or parked geometry, which goes instead (regen/part_backup.h); with `full`
// its quilts leave the part's quilt list and its logical objects the part's chain; then its
// records (release_feat_regen_geoms, `keep` passed on) and, with `full`, feat_release_data.
// K_OK; K_INVALID_INPUT for no feature.
int feat_release_regen_data(sld_part* part, td_feature_record* feature, int keep, int full);
// The round-all's hidden id table when the host says the feature has one; else *out is null.
int rndall_hidden_idtab(td_feature_record* feature, fid_tab** out);
int feat_has_rndall_hidden_idtab(td_feature_record* feature);
// The value of the feature's first application-data entry of key 9030, the id of the object the
// feature refers to; -1 when there is none (or no feature).
int32_t feat_appl_ref_9030(const td_feature_record* feature);
// The record of that id in the part; null when there is none, or no part.
void* feat_appl_ref_9030_obj(const sld_part* part, const td_feature_record* feature);
// Moves by `transform` every surface of the current part named by the feature's surface
// histories whose history type passes `filter` (every one without a filter), through the
// geometry's surface transform (registry name FEAT_SRV_TRANSFORM_GEOM, store/feat_helpers.h).
// Reference geometry (boundary type 6) stays; an invisible surface (boundary type -1) is moved
// as a visible one and made invisible again. K_OK, or the first status the transform answered;
// K_INVALID_INPUT for no feature or transform; K_FAILED (reported, nothing moved) while the
// surface transform is not bound.
int feat_transform_srfs(td_feature_record* feature, const double transform[4][3],
                        srf_hist_filter_fn filter);
// The visit the host runs for each stock member: `object` the member's feature, `data` its part,
// `ctx` a feat_visit_ctx. Calls the context's callback and, when that answers 0 for a part or
// assembly and the context asks for it, visits the feature's relevant alumni through the host.
int visit_with_alumni(void* object, void* data, void* ctx, int32_t n);

// --- Numbers and owners ---------------------------------------------------------------------
// Numbers the part's features from 1 along the numbered walk (next_feat_for_walk), counting a
// feature without attribute 1 (a type-979 one only from release 456 on) or that the host shows;
// head features the host skips are passed over unless `with_heads` is set. With `id` >= 0: the
// feature's number in `*number_out`, K_OK, or K_HIDDEN_FEAT for a feature without a number.
// Otherwise: the id of the feature numbered `number` in `*id_out`, K_OK; with `range`, the ids of
// the numbers `number` to `last` are appended to the growable array (created when null).
// K_NOT_FOUND when nothing matches; K_INVALID_INPUT without part, or without the output asked.
int find_feat_by_number(sld_part* part, int32_t id, int32_t number, int32_t last, int with_heads,
                        int32_t* number_out, int32_t* id_out, int32_t** range);
// find_feat_by_number by id, counting the host's head features too.
int feat_number_of(sld_part* part, int32_t id, int32_t* number);
// The feature that owns the record of `id` and the record's type (`*type` -1: the record's own
// kind; else the record must be of that type). K_OK, K_NOT_FOUND for id -1, an empty key, a type
// mismatch or no owner; K_INVALID_INPUT without part or outputs.
int id_to_feat_quick(sld_part* part, int32_t id, int32_t* type, td_feature_record** feature);
int id_to_feat_n_type_quick(sld_part* part, int32_t id, int32_t* type, td_feature_record** feature);
// The highest key below `id` of table `table` (-1 the main table, 0 to 31 a sub-table) that holds
// a record; -1 when none.
int32_t last_used_key_below(const sld_part* part, int32_t table, int32_t id);
// When the main key table has more than `n` keys, shrinks it to one past the highest id in use:
// keys that hold records and ids that the features' histories list. Only for part and assembly
// models; K_OK, or K_INVALID_INPUT without part or key table.
int dbkey_trim(sld_part* part, int32_t n);

QUARNEL_END_C
