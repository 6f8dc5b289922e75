// Operations on sections and their sketch tables: allocation, the sketcher's assumptions
// ("skamps"), dimension references, attribute bits, look-ups in the sketch being solved, the
// sketcher-variable cache, control curves of rigid groups and section assertions.
//
// Statuses: 0; GSEC_ST_MISSING (4) missing record or index out of range; 26 not found or not
// possible; GSEC_ST_BAD_ASSERT_FCN (61); GSEC_ST_SKAMP_REFUSED (91) assumption refused or table
// full; GSEC_ST_BAD_SIZE (100) bad size or index, failed extension; GSEC_ST_SKAMP_EXISTS (105);
// GSEC_ST_DIM_EXISTS (-2). The messages named with each operation go through dbg_err_crash;
// a failing operation changes no table.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/gsection.h>
#include <sectools/nsket_fcn.h>

enum gsec_status : int32_t {
    GSEC_ST_MISSING = 4,
    GSEC_ST_FAILED = 26,
    GSEC_ST_BAD_ASSERT_FCN = 61,
    GSEC_ST_SKAMP_REFUSED = 91,
    GSEC_ST_BAD_SIZE = 100,
    GSEC_ST_SKAMP_EXISTS = 105,
    GSEC_ST_DIM_EXISTS = -2,
};

// Growth steps of the tables of a new section.
inline constexpr int32_t GSEC_STEP_SEGMENTS = 10;
inline constexpr int32_t GSEC_STEP_DIMENSIONS = 5;
inline constexpr int32_t GSEC_STEP_RELATIONS = 60;
inline constexpr int32_t GSEC_STEP_FORMULAS = 30;
inline constexpr int32_t GSEC_STEP_SPLINES = 1;
inline constexpr int32_t GSEC_STEP_NSKET = 30;
inline constexpr int32_t GSEC_STEP_SEGDSCR = 10;
inline constexpr int32_t GSEC_STEP_RELSYM = 5;
inline constexpr int32_t GSEC_STEP_SKAMPS = 10;
inline constexpr int32_t GSEC_STEP_TRIPLES = 10;
inline constexpr int32_t GSEC_STEP_REF_PLANES = 5;

// `cr_flags` and `crflags_1` of a new section; bit 0x2 of `cr_flags` is cleared for a model of
// a release older than GSEC_CR_FLAG2_RELEASE.
inline constexpr int32_t GSEC_NEW_CR_FLAGS = 0x7FFEFFFF;
inline constexpr int32_t GSEC_NEW_CRFLAGS_1 = 0xFFFF;
inline constexpr int32_t GSEC_CR_FLAG2_RELEASE = 874;

// Sketcher-variable cache: 13 types of 2048 keys.
inline constexpr int32_t NSKET_CACHE_TYPES = 13;
inline constexpr int32_t NSKET_CACHE_KEYS = 2048;

// Relation function of the collinearity of three points (the row the assertions use).
inline constexpr int16_t NSKET_FCN_COLLINEAR = 34;

// Type of a caller's callback of skamp_find_low_w_chk: (table, index, the query, arg6) -> 1
// found, 0 go on, -1 stop.
typedef int (*skamp_find_cb)(const skamp* table, int32_t index, const skamp* query, void* arg6);

QUARNEL_BEGIN_C

// ---- Allocation -----------------------------------------------------------------------------

// A new section of `kind` filled as a new section is (a 3D part for GSEC_KIND_3D); 0.
QUARNEL_API int alloc_gsec(int32_t kind, Gsection** out);
// Fills `gsec` as a new section of `kind` (its previous contents are not released).
QUARNEL_API void init_new_gsec(Gsection* gsec, int32_t kind);
// Appends a copy of the section record (its words, not what they point to) to the growable array
// held in `*array`, created with step 1 on first use; 0 (GSEC_ST_BAD_SIZE for null arguments).
QUARNEL_API int ce_append_gsec_to_array(Gsection** array, const Gsection* gsec);
// The next section serial number of the process (first 1).
QUARNEL_API int32_t gsec_next_serial(void);

// A new sketch with empty tables; a new 3D part; new sketcher data.
QUARNEL_API gsec2d* alloc_gsec2d(void);
QUARNEL_API gsec3d* alloc_gsec3d(void);
QUARNEL_API nsket_info* alloc_nsket_info(void);

// ---- Assumptions ----------------------------------------------------------------------------

// Appends an assumption (status 0, new id, copies of the items and aux values) to the table held
// in `*table`; its index goes to `*out_index` when given. 91 when the table cannot grow by two
// more elements ("Too many skamps to append"); 100 when the extension fails.
QUARNEL_API int skamp_append(skamp** table, int32_t type, int32_t flags, const skamp_item* items,
                             int32_t n_items, const double* aux, int32_t n_aux, int32_t* out_index);
// One more than the largest id of the table (0 for an empty or missing table).
QUARNEL_API int32_t skamp_new_id(const skamp* table);
// Adds an assumption to the sketch of `gsec` unless an equal one exists (105, its index stored;
// 91 when that one has status bit 0x8). A type-3 assumption must have two items on different
// entities ("Pnt on self, ext_id %d", 91).
QUARNEL_API int skamp_add_w_chk(Gsection* gsec, int32_t type, int32_t flags,
                                const skamp_item* items, int32_t n_items, const double* aux,
                                int32_t n_aux, int32_t status_check, int32_t* out_index);
QUARNEL_API int skamp_add(Gsection* gsec, int32_t type, int32_t flags, const skamp_item* items,
                          int32_t n_items, const double* aux, int32_t n_aux, int32_t* out_index);
// 1 when `a` (the query) equals `b` as assumptions are compared, else 0.
QUARNEL_API int skamp_equal(const skamp* a, const skamp* b);
// Walks the table from the element after `from` (backwards: before it) calling `cb` (or the
// equality test with `query` when cb is null) on each; 1 and the index in `*found` when found,
// 0 and -1 otherwise. With `status_check` the walk stops at the first assumption without status
// bit 0x8. A callback answer other than -1, 0, 1 is reported ("Unexpected status %d").
QUARNEL_API int skamp_find_low_w_chk(const skamp* table, int32_t from, int32_t backwards,
                                     const skamp* query, skamp_find_cb cb, void* arg6,
                                     int32_t status_check, int32_t* found);
// The first assumption of `type` after index `from`: 1 and its index, or 0 and -1.
QUARNEL_API int skamp_find_next_of_type(const skamp* table, int32_t type, int32_t from,
                                        int32_t* found);
// The flags of assumption `index`, and the entity id and sense of its item `item`. 26 when an
// index is out of range.
QUARNEL_API int skamp_get_item(const skamp* table, int32_t index, int32_t item, int32_t* flags,
                               int32_t* ent_id, int32_t* sense);
// Adds the assumption of aligned entities between segments `seg1` and `seg2` of the sketch; on
// success its status gets bits 0x8000 and 0x10000. 26 for a negative or out-of-range index.
QUARNEL_API int skamp_add_aligned_ents(Gsection* gsec, int32_t seg1, int32_t seg2);
// Releases the arrays of one assumption (items, aux, the entity pairs and their entities).
QUARNEL_API void skamp_release(skamp* amp);
// Removes assumption `index` from the table, releasing it; 0 or 26.
QUARNEL_API int skamp_remove(skamp** table, int32_t index);

// ---- Dimension references -------------------------------------------------------------------

// Appends a dimension of `dim_type` and `ext_id` with its first n references set; -2 when the
// section has a dimension of this ext_id already.
QUARNEL_API int ce_sec_dim_temp_save(Gsection* gsec, const int32_t* item_ids, const int32_t* senses,
                                     int32_t n, int32_t dim_type, int32_t ignored, int32_t ext_id);
// Makes the reference array n long, new references with item id -1 ("sizing to %d", 100 for a
// negative n).
QUARNEL_API int size_dim_tab_refs(dim_tab_ref** refs, int32_t n);
// Sets reference `index` of `dim`, growing the array as needed ("do NOT pass negative index to
// me please", 100).
QUARNEL_API int set_dim_tab_ref(Dim_tab* dim, int32_t index, int32_t item_id, int32_t sense,
                                const int32_t* point);
// Reads reference `index`; 4 without an array or for an index out of range.
QUARNEL_API int get_dim_tab_ref(const Dim_tab* dim, int32_t index, dim_tab_ref* out);

// ---- Attribute bits 1 to 64 -----------------------------------------------------------------

// Set, clear, test bit n; n outside 1..64 or no section: "gsec is NULL or mask is bad." (set and
// clear answer 100, test 0).
QUARNEL_API int gsec_set_attr(Gsection* gsec, int32_t n);
QUARNEL_API int gsec_clear_attr(Gsection* gsec, int32_t n);
QUARNEL_API int gsec_test_attr(const Gsection* gsec, int32_t n);

// Sets `plane_id` of the 3D part; 4 without a section or 3D part.
QUARNEL_API int st_put_sket_plane_id(Gsection* gsec, int32_t id);

// ---- The sketch being solved ------------------------------------------------------------------

// The host's solver installs the context: the current segment table, the shadow entities
// (a growable array of entity pointers by segment id) and the variable cache (null: off).
QUARNEL_API void nsket_set_solve_context(Segtab* segtab, sec_entity** shadow_ents,
                                         const int16_t* var_cache);
// The type word of segment `index` of the current table ("NULL SEGTAB or negative index", -1).
QUARNEL_API int32_t get_segm_by_idx(int32_t index);
// The entity of segment `seg_id` (null when there is none).
QUARNEL_API sec_entity* get_segm_ent_by_id(int32_t seg_id);
// The shadow entity of segment `seg_id`: 0, or 26 ("Table is NULL", "Invalid seg_id").
QUARNEL_API int get_shadow_ent_by_segid(int32_t seg_id, sec_entity** out);
// The cached variable index of (type, key); -1 when the cache is off or an argument is out of
// range ("type out of range: %d", "key out of range: %d").
QUARNEL_API int32_t nsket_var_cache_find(int32_t type, int32_t key);
// The index of the variable of (type, key) in the sketcher data; -1 when absent.
QUARNEL_API int32_t nsket_find_var(const nsket_info* info, int32_t type, int32_t key);

// ---- Control curves of rigid groups ---------------------------------------------------------

// The first point of a control curve; 26 for a type neither a curve nor a point ("I'm going
// slightly mad").
QUARNEL_API int get_sket_rg_ctrl_crv_first_pnt(const sec_entity* crv, double pnt[3]);
// The polar angle of the control curve's first derivative at 0, in [0, 2 pi).
QUARNEL_API int get_sket_rg_ctrl_crv_start_angle(const sec_entity* crv, double* angle);
// The curve evaluated at `t` and expressed in its own frame (origin at its first point, x axis
// at its start angle); outputs may be null. 26 when the first point or angle fails.
QUARNEL_API int eval_sket_rg_ctrl_crv_in_frame(const sec_entity* crv, double t, double pnt[3],
                                               double der1[3], double der2[3]);

// ---- Assertions -----------------------------------------------------------------------------

// Appends a section assertion: the collinearity equation of the points keyed a, b and c (their
// x and y variables, types 1 and 2), aux_data -1, `sign` in the first sign slot. 61 when the
// relation's argument count is not 6; 26 when a variable is missing.
QUARNEL_API int nsket_assertions_add(nsket_info* info, int32_t key_c, int32_t key_a, int32_t key_b,
                                     int32_t sign);
// Converts the old assertion assumptions (type 18, senses 9, 7, 8) of a sketch into section
// assertions and removes them; 0.
QUARNEL_API int ugc_assertions_convert(gsec2d* sketch);

// ---- Relative accuracy of a part ------------------------------------------------------------

QUARNEL_API double default_rel_accuracy(void);
QUARNEL_API double min_rel_accuracy(void);
QUARNEL_API double max_rel_accuracy(void);

QUARNEL_END_C
