// The records that the part, feature and id-table records point at and that a model file stores
// with them: revision numbers, mass properties, materials, layers, merged surfaces, the footer,
// referenced parts, the feature type block and its choices, reference revisions, dates, component
// histories and the four kinds of id-table entries. Fields lie in memory in the order given;
// the model-file schema places each stored one at its offsetof.
#pragma once
#include <stdint.h>

#include <store/part.h>
#include <store/revnum.h>

// Length of the wide texts these records keep inside themselves, terminator included.
enum part_text_len : int32_t {
    PART_NAME_LEN = 32,     // material names, unit names
    REF_PART_NAME_LEN = 66, // name of a referenced part
    OBJECT_NAME_LEN = 81,   // name of a component's model
};

// Number of words of a feature type block's attribute bit set (attributes 1 to 224).
inline constexpr int32_t FEAT_ATTR_WORDS = 7;
// Number of words of a choice record's misc_choice.
inline constexpr int32_t FEAT_MISC_CHOICE_WORDS = 4;

// Mass properties of a part or assembly, as computed or assigned.
struct mass_prop {
    int32_t type;
    double density;
    int16_t init_dens;
    int32_t vrevnum;
    double volume;
    double cg[3];
    double inertia[3][3];
    double eps;
    double surfarea;
    double aver_density;
    double rel_density;
    int16_t init_rel_dens;
    int32_t csys_id;
};

// A material: properties by temperature.
struct material_property {
    char16_t* name;
    char16_t* descriptions;
    double* values; // growable array
};
struct material_temp_prop {
    double temp;
    material_property** property_arr; // growable array
};
struct material_rec {
    char16_t name[PART_NAME_LEN];
    int32_t id;
    int32_t type;
    material_temp_prop** temp_prop_arr; // growable array
};

// One layer membership of a feature.
struct layer_entry {
    int32_t feat_id;
    int32_t layer_id;
    int32_t back_layer_id;
    int32_t run_word[2]; // run-time words, not stored
};

// One merged surface; the part keeps a growable array of growable arrays of them.
struct merged_srf {
    int32_t geom_id;
    int32_t feat_id;
    double old_envlp[2][2];
};

// Words of the footer's walking cursor.
inline constexpr int32_t FOOTER_CURSOR_WORDS = 5;

// Trailing copy of the feature list and the layers, written after everything else.
struct part_footer {
    td_feature_record* foot_first_feat_ptr;
    int32_t foot_layer_count;
    layer_entry* foot_layer_list; // growable array
    // Run-time, not stored: the end of the chain and the walking cursor over it, set by a read.
    td_feature_record* foot_last_feat_ptr;
    int32_t foot_cursor[FOOTER_CURSOR_WORDS];
};

// Key shifts of a range of features.
struct cri_shift_layout {
    int32_t first_feat_id;
    int32_t last_feat_id;
    int32_t tabkey_count;
    int32_t tabkey_delta;
};

// A referenced part, chained through `next`.
struct ref_part_elem {
    char16_t name[REF_PART_NAME_LEN];
    int32_t type;
    int32_t revnum;
    int32_t* memb_id_tab; // growable array
    int32_t dep_id;
    int32_t attributes;
    void* simpl_rep; // the host's record
    int32_t model_id;
    int32_t alt_mdl_id;
    int32_t feat_id;
    void* ref_id_user; // the host's record
    ref_part_elem* next;
};

// The parameter choices of a feature type block.
struct feat_param_choice {
    int32_t blend_choice; // also a flag word
    int32_t depth_choice;
    int32_t angle_choice;
    int32_t pat_choice;
    int32_t round_choice;
    int32_t subsec_choice;
    int32_t sweep_choice;
    int32_t dome_choice;
    int32_t draft_choice;
    int32_t misc_choice[FEAT_MISC_CHOICE_WORDS];
    int32_t* alt_misc_choice_ptr; // growable array
};

// A feature's type block.
struct feat_type {
    int32_t table_id;
    int32_t type; // feature type code
    char16_t* feattype_key;
    int32_t form; // flag bits
    feat_param_choice* param_choice_ptr;
    int32_t attributes[FEAT_ATTR_WORDS]; // bit set, attributes 1 to 224
    int32_t placement;
    int32_t intersection;
    int32_t internal_udf_type;
    int32_t assoc_type;
};

// One reference revision of a feature.
struct feat_ref_revnum {
    int32_t owner_type;
    int32_t owner_ind;
    int32_t ref_id;
    int32_t owner_id;
    int32_t ref_revnum;
    int32_t ref_status;
    int32_t* memb_tab_revnums; // growable array
};

// Reference revisions of a feature.
struct feat_rev_rec {
    feat_ref_revnum** revnums; // growable array
    int32_t num_plins;
    int32_t largest_prev_rev; // -1 when not set
};

// Intersected surface pairs: srf_ids1[i] with srf_ids2[i].
struct intrs_pairs {
    int32_t* srf_ids1; // growable arrays
    int32_t* srf_ids2;
};

// Creation and regeneration dates of a feature.
struct feat_dates {
    int32_t creat_date;
    int32_t regen_date;
};

// Conversion data of a feature converted from another form: two words and their values.
struct cvt_feat_data {
    int32_t words[2];
    int32_t* values; // growable array
};

// One component history entry of an id table.
struct comp_hist_entry {
    int32_t owner_id;
    int32_t* component_ids; // growable array
};

// Id-table entries: the id and its search keys; a file stores the words as one array.
struct srf_id_entry {
    int32_t geom_id;
    int32_t srch1;
    int32_t srch2;
    int32_t srch3;
};
struct edg_id_entry {
    int32_t edge_id;
    int32_t srch1;
    int32_t srch2;
    int32_t srch3;
    int32_t srch4;
    int32_t plus_fc;
};
struct misc_id_entry {
    int32_t misc_id;
    int32_t srch1;
    int32_t srch2;
    int32_t srch3;
    int32_t misc_type;
};
struct lo_id_entry {
    int32_t lo_id;
    int32_t srch1;
    int32_t srch2;
    int32_t srch3;
    int32_t srch4;
    int32_t lo_type;
};

// The model a component places.
struct object_name {
    int32_t id;
    int32_t type;
    int32_t object_type;
    char16_t name[OBJECT_NAME_LEN];
    void* simpl_rep;
    void* inherit_rep;
};

// Data of an assembly component feature (feature data choice 123).
struct comp_data {
    int32_t type;
    object_name* model_ptr;
    int32_t placed_flag;
    int32_t subst_asm_ref_id;
    void* instance;
    void* stamp;
    int32_t runtime_flags;
    int32_t dep_id;
    int32_t master_mdl_id;
    int32_t ref_contr_flags;
};

// Data of a copied cut.
struct cutcpy_data {
    int32_t type;
    int32_t geom_revnum;
    int32_t cosm_revnum;
    int32_t magic_number;
};
