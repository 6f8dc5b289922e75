// The section record: the sketch data of a feature. A section (`Gsection`) holds its
// two-dimensional sketch (`gsec2d`: segments, dimensions, relations, splines, the sketcher's
// variables and equations, assumptions and rigid groups), an optional three-dimensional placement
// part (`gsec3d`), relation texts, the host's set of symbolic relations and rigid-model data.
//
// Records are laid out for memory; the model-file engine stores them field by field through the
// descriptors of gsec_schema.h. Growable arrays (xar_*) are held as a pointer to their first
// element; wide texts are UTF-16.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

// Section kind whose section has a three-dimensional part.
inline constexpr int32_t GSEC_KIND_3D = 7;
// Characters of the wide name buffer of a section and of a sketch (64 bytes).
inline constexpr int32_t GSEC_NAME_CHARS = 32;
// Characters of the name of a three-dimensional part.
inline constexpr int32_t GSEC3D_NAME_CHARS = 32;

// Segment type word flags.
inline constexpr int32_t SEGM_KNOWN_FLAG = 0x8000;         // the segment's entity is known
inline constexpr int32_t SEGM_CONSTRUCTION_FLAG = 0x10000; // a construction segment

// Assumption status bits.
inline constexpr int32_t SKAMP_STATUS_CHECKED = 0x8;
inline constexpr int32_t SKAMP_STATUS_ALIGNED_A = 0x8000;
inline constexpr int32_t SKAMP_STATUS_ALIGNED_B = 0x10000;
// Assumption types named by the operations here.
inline constexpr int32_t SKAMP_PNT_ON_ENT = 3;
inline constexpr int32_t SKAMP_EQUAL_VALUE = 4;
inline constexpr int32_t SKAMP_OLD_TYPE_16 = 16;
inline constexpr int32_t SKAMP_OLD_ASSERTION = 18;
inline constexpr int32_t SKAMP_ALIGNED_ENTS = 37;
// Flag bits ignored when two assumptions are compared.
inline constexpr int32_t SKAMP_FLAGS_IGNORED = 0x17E50C;

// `cr_flags` bit: the strokes of sketched texts are up to date.
inline constexpr int32_t GSEC_CR_STROKES_UP_TO_DATE = 0x8000;

struct Gsection;

// ---- The two-dimensional sketch -----------------------------------------------------------

struct gsec_order_item {
    int32_t id;
    int32_t flip;
};

struct gsec_anchor {
    int32_t item_id;
    int32_t sense;
    int32_t point[2];
};

struct gsec_location {
    int32_t id;
    double param;
    int32_t type;
};

// Known-entity information of a segment.
struct segm_known_ent_info {
    int32_t attr;
    int32_t known_ent_id;
};

// Segment-specific data, chosen by the segment (see gsec_schema.h).
struct segm_conic_info {
    int32_t pnt3_id;
    int32_t pnt4_id;
    int32_t pnt5_id;
};
struct segm_nest_depth {
    int32_t pl_nest_depth;
};
struct segm_rg_control_info {
    int32_t rg_ent_ext_id;
    int32_t attributes;
    int32_t angle;
    int32_t rigid_angle;
};
struct segm_text_info {
    double height_in_sec_units;
    sec_entity* saved_text;
    int32_t rev_num;
    char16_t* font_name;
    int32_t control_by_param;
    void* p_sym_handler;
    int32_t alignment;
};
struct segm_rigid_group_info {
    int32_t model_id;
    double placement[4][3];
    int32_t attributes;
};

// A segment of the sketch. Its first word is its entity, its second its type word.
struct Segtab {
    sec_entity* entity;
    int32_t type;
    int32_t dir[3];
    int32_t pointid[2];
    int32_t cntrid;
    int32_t arcorient;
    int32_t verhor;
    int32_t radius;
    int32_t radius2;
    int32_t ext_id;
    sec_ent_gen_info gen_info;
    void* txt_info_ptr;
    void* ent_spec_data;
    segm_known_ent_info known_ent_info;
};

// A reference of a sketch dimension.
struct dim_tab_ref {
    int32_t item_id; // -1 when unset
    int32_t sense;
    int32_t point[2];
};

// A sketch dimension.
struct Dim_tab {
    int32_t type;
    double value;
    int32_t direct;
    int32_t property;
    double offset;
    int32_t ext_id;
    int32_t attributes;
    void* dispdimattr;
    dim_tab_ref* dim_ref; // xar
};

struct Relat {
    int32_t id;
    int32_t used;
    int32_t a[4];
    int32_t b[4];
    double c[4];
    int32_t sign;
    int32_t idim;
    int32_t type;
};

// A spline of the sketch.
struct Spline_tab {
    sec_spline spline;
};

// ---- Sketcher variables and equations -------------------------------------------------------

struct nsket_var {
    int16_t type;
    uint16_t key;
    double value;
    double guess;
    int8_t known;
    int8_t homogeneity;
    uint16_t uvar_id;
};

struct nsket_eqn {
    int32_t id;
    int16_t fcn_id; // row of the relation function table
    int32_t num_args;
    int16_t* arg_arr; // xar of num_args variable indices
    int32_t aux_data;
};

struct nsket_assertion {
    nsket_eqn eqn;
    int32_t signs[2];
};

struct nsket_info {
    nsket_var* var_arr;
    nsket_eqn* eqtn_arr;
    nsket_assertion* section_assertions;
    double scale;
    double* scales;
    double* guesses;
    int32_t m;
    int32_t last_was_permanent;
    // Run-time id lists, never stored.
    int32_t* prune_assertions;
    int32_t* disabled_eq_ids;
    int32_t* disabled_aux_eq_ids;
    int32_t* cursor_eq_ids;
    int32_t* candidate_eq_ids;
    int32_t* candidate_aux_eq_ids;
};

// ---- Assumptions ----------------------------------------------------------------------------

struct skamp_item {
    int32_t ent_id;
    int32_t sense;
};

// Run-time element of an assumption: two entities it owns.
struct skamp_ent_pair {
    sec_entity* ent[2];
};

struct skamp {
    int32_t id;
    int32_t type;
    int32_t flags;
    skamp_item* items; // xar
    double* aux;       // xar, or null
    int32_t status;
    skamp_ent_pair* ent_pairs; // xar, run-time
};

struct gsec_triple {
    int32_t rel_id;
    int32_t eqn_id;
    int32_t skamp_id;
};

struct gsec_unsolved {
    char16_t* iges_file;
    sec_entity* save_first_db_ptr;
    sec_entity* entity;
};

// The stroke of a sketched text that a segment descriptor stands for.
struct stroke_descriptor {
    int32_t text_ent_id;
    int32_t letter_pos;
    int32_t loop_ind;
    int32_t point_ind;
    int32_t text_rev_num;
    sec_entity* stroke;
};

struct gsec_segdscr {
    int32_t ent_mode;
    void* segm_ent_ptr;
};

struct rg_transition_item {
    int32_t rg_ref_id;
    int32_t sel_x_id;
    int32_t sel_type;
    int32_t use_vertex;
    int32_t rg_control_xid;
    sec_entity* shadow_ent_ptr;
    int32_t cache_rg_ent_segid;
    int32_t cache_rg_control_segid;
    int32_t attributes;
};

struct rg_ref_item {
    int32_t* path; // xar
};

// ---- Reference planes and chains --------------------------------------------------------------

struct Ref_plane {
    int32_t plane_id;
    int32_t ref_type;
    int32_t ext_ref_id;
    int32_t seg_id;
    int32_t sub_index;
    int32_t flip_flag;
    sec_entity* entity;
    sec_entity* save_entity_ptr;
    sec_entity* back_entity_ptr;
};

struct chain_info {
    int32_t attributes;
    int32_t ref_type;
    int32_t ref_id;
    int32_t ext_ref_id;
    int32_t* ref_plane_indices; // xar
    int32_t orig_seg_num;
    int32_t* latest_active_indices; // xar
    int32_t* segtab_indices_offset; // xar
    int32_t offset_dim_ext_id;
    Ref_plane* leashed_ref_planes; // xar
    chain_info* next_chain_ptr;
};

struct gsec2d {
    char16_t* name; // GSEC_NAME_CHARS buffer
    Segtab* segtab_ptr;
    Dim_tab* dimtab_ptr;
    Relat* relat_ptr;
    int32_t* formula_ptr;
    int32_t qind;
    int32_t totalpointid;
    Spline_tab* spline_tab_ptr;
    gsec_anchor* anchor;
    int32_t checkarcs_flag;
    gsec_location* location;
    struct nsket_info* nsket_info;
    gsec_segdscr* segdscr_tab;
    int32_t* relsym_tab; // one word an element
    gsec_unsolved* unsolved_ptr;
    int32_t solve_version;
    skamp* skamp_ptr;
    gsec_triple* triples_ptr;
    rg_transition_item* rg_transition;
    rg_ref_item* rg_ref_tab;
    chain_info* rigid_chains_ptr;
};

// ---- The three-dimensional part -------------------------------------------------------------

struct gsec3d_init_val {
    int32_t qind;
    double coord[2][3];
    double center[3];
    double radius;
};

struct gsec3d_relat_var {
    int32_t rel_id_key;
    int32_t var_id;
    int32_t refplane_idx;
};

struct gsec3d_xsecref_param {
    int32_t param_var;
    int32_t refplane_idx;
    int32_t eqn_id;
};

struct gsec3d {
    int32_t type;
    char16_t name[GSEC3D_NAME_CHARS];
    int32_t flip;
    int32_t own_ref_id;
    gsec3d_init_val* init_val;
    chain_info* first_chain_ptr;
    int32_t quilt_id;
    int32_t plane_id;
    int32_t plane_flip;
    Ref_plane* ref_planes;
    gsec3d_relat_var* relat_vars;
    gsec3d_xsecref_param* xsecref_params;
};

// ---- Dimensions and loops of sections ---------------------------------------------------------

// A reference of a section dimension: the entity it measures and on which side.
struct sec_dim_ref {
    sec_entity* p_ent; // one entity, owned
    int32_t sense;
};

// What a section dimension keeps beside its value.
struct sec_dim_data {
    double bck_value;
    int32_t is_original;  // 1 for a new dimension
    int32_t places_denom; // -1 for a new dimension
};

// A dimension of a section, stored as "(dimen)"; dimensions chain through `entity`.
struct sec_dim_rec {
    int32_t id; // -1 until the dimension has one
    int32_t db_type;
    int32_t type;
    int32_t dimtype;
    sec_dim_ref* dim_ref; // xar
    double value;
    int32_t direct;
    double offset;
    void* disp_dim_ptr; // the host's displayed dimension, stored by the host's record
    sec_dim_data* dim_data_ptr;
    sec_dim_rec* entity; // the next dimension
};

// A loop of a section: its entities run from `entity` along their next links; the run-time
// `last_ent_ptr` is the last of them.
struct loop_list {
    int32_t sect_edg_count; // number of entities, -1 for a new loop
    int32_t sect_flip;      // +1: walked from the first entity, -1: from the last
    int32_t open;           // 0 closed, 1 open, else the id of the entity added to close it
    int32_t delete_id[2];   // ids of entities added beside the loop, -1 for none
    sec_entity* entity;
    sec_entity* last_ent_ptr; // not stored
    loop_list* next_cntr_ptr;
};

// The loops of a section as they are stored.
struct sechdr {
    int32_t sect_id; // -1 for a new section
    loop_list* first_loop_ptr;
};

// ---- The section ----------------------------------------------------------------------------

// Application data of type 3: a list of element paths.
struct gsec_elem_path {
    int32_t* elem_path; // xar
    gsec_elem_path* next_path;
};
struct gsec_elem_paths {
    gsec_elem_path* elempaths;
};

struct gsec_info_item {
    int32_t application_type;
    int32_t application_id;
    void* application_data;
};

struct gsec_saved_result {
    sec_entity* first_db_ptr;
    double local_sys[4][3];
};

struct rg_model_item {
    int32_t type;
    sec_entity* first_ent_ptr;
    Gsection* gsec_ptr;
    int32_t num_instances;
    int32_t attributes;
    int32_t seq_number;
};

struct rg_remap_item {
    int32_t* ent_id_tab;
    int32_t in_use;
    int32_t rg_model_id;
    int32_t ext_id;
};

struct gsec_rigid_data {
    int32_t model_id;
    int32_t coord_sys_id;
    int32_t add_coord_sys_id;
    int32_t cross_hairs_id[2];
    double transform[4][3];
    double inv_transform[4][3];
    rg_model_item* rg_model_table;
    int32_t* topology_order;
    rg_remap_item* rg_remap_table;
};

struct Gsection {
    int32_t type; // section kind
    int32_t is_ref_gsec;
    char16_t* name; // GSEC_NAME_CHARS buffer
    gsec2d* gsec2d_ptr;
    gsec3d* gsec3d_ptr;
    gsec_order_item* order_ptr;
    int32_t* dim_id_tab;
    char16_t** relations;
    char16_t** bak_relations;
    void* relsym_set;
    int32_t attributes;      // attribute bits 1 to 32
    int32_t more_attributes; // attribute bits 33 to 64
    int32_t xsec_id;
    gsec_info_item* gsec_info_arr;
    int32_t secsolve_revnum;
    double rel_accuracy;
    int32_t cr_flags;
    int32_t crflags_1;
    gsec_saved_result* p_saved_result;
    int32_t* entities_to_hide;
    void* p_ext_app_data;
    gsec_rigid_data* rigid_data;
    int32_t serial; // run-time serial number
};
