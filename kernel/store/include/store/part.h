// The three records at the top of a part: the part record `sld_part`, the feature record
// `td_feature_record` and the feature id table `fid_tab`. Fields lie in the order the model-file
// schema places them; the words no file holds (run-time state) lie between them. Records that
// these point at belong to the families that build them and are only named here.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

// Kernel model types, held in a model record's `type`.
enum kernel_model_type : int32_t {
    MODEL_TYPE_ASSEMBLY = 1,
    MODEL_TYPE_PART = 2,
    MODEL_TYPE_GMODEL = 629, // the third model kind
};

struct dbkey_table;   // the model's database-key table
struct part_revnum;   // geometry and cosmetic revision numbers of a part
struct mass_prop;     // mass properties
struct unit_rec;      // one unit of the unit array
struct unit_info;     // the model's unit database
struct material_rec;  // one material
struct layer_entry;   // one layer membership of a feature
struct ref_part_elem; // a referenced part, chained
struct geom_record;   // a surface of the part's geometry list
struct quilt_record;  // a quilt
struct merged_srf;    // one merged surface entry
struct logical_object;
struct part_footer;      // trailing copy of the feature list and layers
struct sld_appl_info;    // one application-info item of a part
struct local_sys_rec;    // a feature's local coordinate system
struct feat_appl_entry;  // one application-data entry of a feature
struct cri_shift_layout; // key shifts of a feature range
struct feat_type;        // a feature's type block
struct place_rec;        // placement of a feature
struct feat_rev_rec;     // reference revisions of a feature
struct intrs_pairs;      // intersected surface pairs
struct topo_increment;   // topology increment of a feature
struct sec_entity;       // section entities, old form
struct sec_entity_ptr;   // section entities
struct srf_id_entry;
struct edg_id_entry;
struct misc_id_entry;
struct lo_id_entry;
struct feat_dates;         // creation and regeneration dates
struct comp_hist_entry;    // one component history entry
struct cvt_feat_data;      // conversion data of a converted feature
struct id_owner_cache_rec; // the owners of ids found so far
struct ae_obj;             // an annotation element
struct new_faceted_qlt;    // a faceted representation (misc records of kind 503)
struct rgerror;            // a regeneration geometry error of a feature
struct backup_holder;      // a feature's parked geometry
struct model_array_slot;   // one record array of a model by database type

struct fid_tab;
struct td_feature_record;

// A part or an assembly. Growable arrays (`xar_*`) are held as a pointer to their first element.
struct sld_part {
    // Model header: id, type and key table, the three words every model record starts with.
    int32_t id;
    int32_t type; // kernel_model_type
    dbkey_table* tab_key_struct;
    int32_t part_state; // run-time state word of the part
    part_revnum* revnum_ptr;
    int32_t* attrib_array; // attribute bits, 32 to a word
    int32_t attrib_count;  // cached word count of attrib_array
    mass_prop* mass_prop_ptr;
    unit_rec* unit_arr;
    unit_info* p_unit_info;
    void* unit_mgr; // the unit manager while the part is worked on
    mass_prop* assign_mp_ptr;
    material_rec** material_arr;
    char16_t* mat_name_ptr;
    td_feature_record* first_feat_ptr;
    td_feature_record* last_feat_ptr; // end of the feature chain
    int32_t layer_count;
    layer_entry* layer_list;
    ref_part_elem* ref_part_table;
    geom_record* frst_geom_ptr;
    quilt_record* first_quilt_ptr;
    merged_srf** merged_srfs;
    double rel_part_eps; // relative accuracy on the stored scale
    double model_eps;    // model epsilon when the accuracy is absolute
    int32_t fixed_model_eps;
    int32_t first_ent_id;
    double outline[2][3]; // lower and upper corner of the part box
    double max_part_size; // largest size the part has had; 0 or less when not set
    mass_prop* assem_mass_prop_ptr;
    int32_t insert_layer_id;
    int32_t tab_key;
    int32_t* ipar_dim_tab;
    logical_object* first_lo_ptr;
    int32_t faceted_rep;
    part_footer* footer;
    cri_shift_layout* cri_shift_layout_arr;
    ae_obj** annot_elems;     // growable array, sorted by id
    void** annotation_planes; // growable array
    // Run-time: the outline boxes of the geometry list, the quilts and the feature entities,
    // cached by the outline update; all zero until first used.
    double outline_boxes[3][2][3];
    int32_t outline_boxes_made;
    sld_appl_info* appl_info_arr; // application-info items (growable array), store/applinfo.h
    // Run-time: the owner features of ids found so far (store/id_owner.h); null until first used.
    id_owner_cache_rec* id_owner_cache;
    // Run-time: the part's faceted representations (misc records of kind 503) in order of
    // creation, chained through next_fct_rep; they belong to the features that made them.
    new_faceted_qlt* first_fct_rep_ptr;
    // The neutral-file data of the model (declared fields "neut_part" and "neut_assem"), owned
    // by the neutral-file family and released through its host functions.
    void* neut_part;
    void* neut_assem;
    // Run-time: the model's record arrays by database type and, for a drawing-like model, its
    // drawing tables and run-time attribute words (store/model_arrays.h); null until made.
    model_array_slot* model_arrays; // growable arrays of slots
    model_array_slot* dwg_tables;
    int32_t* runtime_attr; // DWG_RUNTIME_ATTR_WORDS words from getmem
};

// A feature, chained through next_feat_ptr.
struct td_feature_record {
    int32_t id;
    int32_t t_feature; // object kind, 3 for a feature
    int32_t indep_attributes;
    feat_type* feat_type_ptr;
    void* dat_ptr; // component, interface or copy data, chosen by the feature type
    char16_t* sect_name;
    void* gsec_ptr; // the feature's section, of the record the section family binds
    td_feature_record* next_feat_ptr;
    place_rec* place_rec_ptr;
    fid_tab* idtab_ptr;
    feat_rev_rec* rev_rec;
    int32_t revnum;
    union { // files of old versions carry the entities inline, newer ones through the pointer
        sec_entity* entity;
        sec_entity_ptr* entity_ptr;
    };
    intrs_pairs* intrs_pairs_ptr;
    int32_t first_geom_id;
    topo_increment* topology_increment;
    int32_t layer_index; // run-time: position of the feature's entry in its list, a hint only
    // Run-time, set when the feature is created: two growable arrays of its local data, the
    // header of the model it was created in (id, type, key table) and four ids of its own, -1
    // until used.
    void* local_data[2];
    int32_t model_id;
    int32_t model_type;
    dbkey_table* model_keys;
    int32_t own_ids[4];
    local_sys_rec* local_sys; // local coordinate data when the host adds none (store/feat_access.h)
    // Run-time: the feature's application data, a growable array of (key, value) entries
    // (store/feat_access.h); null when it has none. It goes with the feature.
    feat_appl_entry* appl_data;
};

// A feature's id table. Each old form lies where the table that replaced it lies.
struct fid_tab {
    union {
        srf_id_entry** srf_id_tab_ptr;
        int32_t* srf_id_arr;
        srf_id_entry* srf_id_tab;
    };
    union {
        void* edg_id_tab_ptr; // huge array (har_*) of pointers to edge id entries
        int32_t* edg_id_arr;
        edg_id_entry* edg_id_tab;
    };
    union {
        misc_id_entry** misc_id_tab_ptr;
        misc_id_entry* misc_id_tab;
    };
    int32_t* par_id_tab;
    int32_t* cr_flags_xar; // creation flags and compatibility fix bits
    cvt_feat_data* cvt_feat_dat;
    feat_dates* feat_dates_ptr;
    union {
        lo_id_entry** lo_id_tab_ptr;
        lo_id_entry* lo_id_tab;
    };
    comp_hist_entry* comp_hist;
    // Run-time fields no file holds.
    void* pair_tab; // field 5: growable array of 8-byte pairs
    void* rec_tab;  // field 6: growable array of 48-byte records
    // History indexes: the records of each history table again, in key order (store/idhist.h);
    // the edge one a huge array like its table. histtk_state: the delayed kinds.
    void** srf_hist_index;
    void* edg_hist_index;
    void** misc_hist_index;
    void** lo_hist_index;
    int32_t histtk_state;
    // Regeneration data of the feature (declared fields, never stored here): its regeneration
    // geometry errors (growable array of records the table owns) and its parked geometry.
    rgerror** gerrors;
    backup_holder* save_geoms;
};

QUARNEL_BEGIN_C

// The first surface of the part's geometry list; a null part means the current part. Null when
// there is neither.
geom_record* get_first_geom(const sld_part* part);

// Makes `geom` (null allowed) the first surface of the part (null: the current part). K_OK, or
// K_INVALID_INPUT, reported, when there is neither.
int set_first_geom(sld_part* part, geom_record* geom);

QUARNEL_END_C
