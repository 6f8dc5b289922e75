// A feature's backup records: its topology increment (the feature's `topology_increment`: the
// value of everything it changed in the part's topology before and after it, so that the part
// can be rolled back and forward), and the geometry it parked while it was regenerated (the
// `save_geoms` holder of its id table).
//
// Increment notation: every element names its object by pointer (p_srf, p_crv, p_quilt, p_lo,
// p_fac_rep) and, where there is one, by id; the plain field of a pair holds the value before
// the feature (roll back writes it), the field with suffix 2 the value after it (roll forward
// writes it). Growable arrays (`xar_*`) are held as a pointer to their first element, chunked
// arrays (`har_*`) by their handle. An increment owns its arrays, the point arrays, contour
// descriptions and id arrays in them, the copies of section entities that are not the ones
// registered in the part, and the surface primitives whose copy flag has bit 0 clear.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct edge_record;
struct fid_tab;
struct geom_record;
struct logical_object;
struct lo_element;
struct ae_obj;
struct new_faceted_qlt;
struct quilt_record;
struct sec_entity;
struct sld_part;
struct td_feature_record;
union srf_prim;

// ---- Topology increment -------------------------------------------------------------------

struct incr_orient {
    geom_record* p_srf;
    int32_t srf_id;  // -1
    int32_t orient;  // 1
    int32_t orient2; // -1
};
struct incr_next_srf {
    geom_record* p_srf;
    geom_record* next_geom_ptr; // the surface's successor in the part's list before the feature
};
// Bit 0 of a copy flag: the primitive beside it is not the increment's (neither copied nor
// released with it).
inline constexpr int32_t INCR_PRIM_NOT_OWNED = 0x1;
struct incr_srf_prim {
    geom_record* p_srf;
    int32_t srf_id; // -1
    int32_t geom_type;
    int32_t copy_flag;
    int32_t shared_srf_id; // -1
    srf_prim* srf_prim_ptr;
    int32_t geom_type2;
    int32_t copy_flag2;
    int32_t shared_srf_id2; // -1
    srf_prim* srf_prim_ptr2;
};
struct incr_bnd_type {
    geom_record* p_srf;
    int32_t srf_id;
    int32_t boundary_type;
    int32_t boundary_type2;
};
// Read from old files only.
struct incr_sheetm_info {
    geom_record* p_srf;
    int32_t sheetm_type;
    int32_t opp_geom_id;
    int32_t sheetm_type2;
    int32_t opp_geom_id2;
};
// One contour of a surface as the increment remembers it.
struct incr_cntr_descr {
    int32_t* edges;        // growable array of edge ids
    int32_t first_edge_id; // -1
    int32_t trv;           // 1
    int32_t prev_cntr_id;  // -1
    double envlp[2][2];
};
struct incr_contours {
    geom_record* p_srf;
    int32_t srf_id;
    edge_record** start_crv_arr; // the first edge of each contour
    incr_cntr_descr* removed;    // growable arrays of descriptions
    incr_cntr_descr* inserted;
};
struct incr_next_crv {
    edge_record* p_crv;
    int32_t crv_id;
    edge_record* next_crv[2]; // one per side
    int32_t next_crv_id[2];
    int32_t next_crv_id2[2];
    edge_record* next_crv2[2];
};
// The surfaces of an edge (crv_geom) or its reference surfaces (ref_geom).
struct incr_crv_geom {
    edge_record* p_crv;
    int32_t crv_id;
    geom_record* geom[2];
    int32_t geom_id[2];
    int32_t geom_id2[2];
    geom_record* geom2[2];
};
struct incr_crv_pnts {
    edge_record* p_crv;
    int32_t crv_id;
    double (*crv_pnt_arr)[4]; // growable arrays of points
    double (*crv_pnt_arr2)[4];
};
struct incr_crv_dirs {
    edge_record* p_crv;
    int32_t crv_id;
    int32_t crv_pnt_dir[2];
    int32_t crv_pnt_dir2[2];
};
struct incr_crv_type {
    edge_record* p_crv;
    int32_t crv_id;
    int32_t crv_type;
    int32_t crv_type2;
};
struct incr_qlt_geom {
    quilt_record* p_quilt;
    geom_record* first_geom; // the quilt's first surface before the feature
    int32_t quilt_id;
    int32_t first_geom_id;
};
struct incr_qlt_used {
    quilt_record* p_quilt;
    int32_t quilt_id;
    int32_t used_by;
    int32_t used_by2;
    int32_t* ids_in_quilt; // growable array
};
struct incr_qlt_next {
    quilt_record* p_quilt;
    quilt_record* next_quilt;
};
struct incr_qlt_attr {
    quilt_record* p_quilt;
    int32_t quilt_id;
    int32_t attr;
    int32_t attr2;
};
struct incr_plc_flg {
    int32_t feat_id;
    int32_t placed_flag;
    int32_t placed_flag2;
};
struct incr_ent_blank {
    int32_t feat_id;
    int32_t ent_id;
    int32_t owner_id;
    int32_t supp_disp;
    int32_t supp_disp2;
};
// An entity that is not the one registered under its id in the part is a copy the increment owns.
struct incr_ent_restore {
    int32_t feat_id;
    sec_entity* entity_ptr;
    sec_entity* entity_ptr2;
};
struct incr_lo_restore {
    logical_object* p_lo;
    int32_t lo_id;
    logical_object* next_lo;
    int32_t attributes;
    int32_t direction;
    int32_t* parent_arr; // growable arrays
    int32_t* children;
    lo_element* object_data;
    lo_element* new_object_data;
    lo_element* old_object_data;
    int32_t attributes2;
    int32_t direction2;
    int32_t* parent_arr2;
    int32_t* children2;
    lo_element* object_data2;
    lo_element* new_object_data2;
    lo_element* old_object_data2;
};
struct incr_fac_rep_restore {
    new_faceted_qlt* p_fac_rep;
    int32_t fac_id;
    new_faceted_qlt* next_fac_rep;
    int32_t attributes;
    new_faceted_qlt* next_fac_rep2;
    int32_t attributes2;
};

// New objects of the feature, one element per kind.
enum incr_newobj_kind : int32_t {
    NEWOBJ_MERGED_SRFS = 0,      // data: growable array of incr_merged_srf
    NEWOBJ_SHEETMETAL_PAIRS = 1, // data: growable array of incr_smtl_pair
    NEWOBJ_COMPOSITE_SRFS = 2,   // data: an incr_composite_srfs record
    NEWOBJ_ANNOT_ELEMS = 3,      // data: growable array of ae_incr (store/annot_elem.h)
};
struct incr_merged_srf {
    int32_t id;
    int32_t prev_id;
    int32_t feat_id;
    double envlp[2][2];
};
struct incr_smtl_pair {
    int32_t oper;
    int32_t geom_id;
    int32_t sheetm_type;
    int32_t opp_geom_id;
};
struct incr_comp_srf {
    int32_t parent_id;
    int32_t child_id;
    int32_t parent_type;
};
struct incr_composite_srfs {
    int32_t cur_base_id;
    incr_comp_srf* comp_srf_arr; // growable array
};
struct incr_newobj {
    int32_t type; // incr_newobj_kind
    void* data;
};

struct incr_xform {
    int32_t feat_type; // -1
    double matrix[4][3];
    double matrix2[4][3];
};
// Ids that joined and left one list (a quilt, the part's geometry list, the logical objects).
struct incr_diff {
    int32_t list_id;       // -1
    int32_t* ids_inserted; // growable arrays
    int32_t* ids_removed;
};
struct incr_objs_affected {
    int32_t* geoms_affected; // growable arrays
    int32_t* edgs_affected;
    int32_t* qlts_affected;
};
struct incr_ref_status {
    int32_t obj_id;
    int32_t status;
};
struct incr_refs_n_status {
    incr_ref_status* edge_refs; // growable arrays
    incr_ref_status* geom_refs;
};
struct incr_ref_lists {
    int32_t* ids_in_solid; // growable arrays
    int32_t* ids_in_quilt_list;
    int32_t* ids_in_lo_list;
};
struct incr_spec_topol_refs {
    incr_refs_n_status* refs_n_status;
    incr_ref_lists* lists;
};
// A record whose object was replaced by another one under the same id.
struct incr_replaced {
    void* before;
    void* after;
};

// Bits of an increment's `attributes`.
enum incr_attr_bits : int32_t {
    INCR_REVERSIBLE = 0x1, // complete and reversible
    INCR_REVERSED = 0x2,
    INCR_MUST_REBUILD = 0x10,
};

struct topo_increment {
    incr_orient* orient;
    incr_next_srf* next_srf;
    incr_srf_prim* srf_prim;
    void* bnd_type; // chunked array of incr_bnd_type
    incr_sheetm_info* sheetm_info;
    incr_contours* contours;
    void* next_crv; // chunked arrays of incr_next_crv, incr_crv_geom and incr_crv_pnts
    void* crv_geom;
    void* crv_pnts;
    incr_crv_dirs* crv_dirs;
    incr_crv_type* crv_type;
    incr_crv_geom* ref_geom;
    incr_qlt_geom* qlt_geom;
    incr_qlt_used* qlt_used;
    incr_qlt_next* qlt_next;
    incr_qlt_attr* qlt_attr;
    incr_plc_flg* plc_flg;
    incr_ent_blank* ent_blank;
    incr_ent_restore* ent_restore;
    incr_lo_restore* lo_restore;
    incr_fac_rep_restore* fac_rep_restore;
    // The part's list heads before the feature.
    geom_record* first_geom;
    quilt_record* first_quilt;
    logical_object* first_lo;
    double outline[2][3];
    double max_part_size;
    double cur_max_size;
    incr_newobj* newobj_table;
    incr_xform* xform_increment;
    int32_t roll_back_id; // -1
    void* time_stamp;     // the host's object, released through "uobj_free"
    int32_t* topology_parents;
    int32_t* avail_feat_parents;
    incr_diff* quilt_diff;
    incr_diff** geom_diff; // growable array of records the increment owns
    incr_diff* lo_diff;
    int32_t attributes; // incr_attr_bits
    incr_objs_affected* objs_affected;
    incr_spec_topol_refs* SpecTopolRefs;
    // Run-time, never stored.
    incr_replaced* replaced_srfs;
    incr_replaced* replaced_edges;
};

// ---- Parked geometry ----------------------------------------------------------------------

// The records a feature took out of the part while it was regenerated, kept so that the part
// can be put back with the same records under the same ids.
struct geom_backup {
    geom_record** geoms; // growable arrays of records the backup owns
    edge_record** curves;
    quilt_record** quilts;
    sec_entity* ent_list; // the feature's section entities, chained
    logical_object** los;
    ae_obj** annot_elems;
    int32_t spare;
    topo_increment* forward_incr; // goes back into the feature's topology_increment on restore
    int32_t flags;                // bit 0: marked
};

// Hangs from the id table's save_geoms.
struct backup_holder {
    geom_backup* backup;
    int32_t* new_edges; // ids already saved (growable arrays)
    int32_t* new_quilts;
    int32_t* new_srfs;
    int32_t sv_frst_geom; // the part's first surface at save time, -1 for none
    int32_t* ids_in_list;
    int32_t* geom_iworks; // one work value per id of ids_in_list
};

QUARNEL_BEGIN_C

// Frees an increment and everything it owns (see above). Entity copies are told from the part's
// own entities by the current part's key table. Null is accepted.
void release_part_backup(topo_increment* increment);

// 1 for a feature record whose id table holds parked geometry with at least one record, entity
// or increment in it; else 0.
int feat_has_saved_geoms(sld_part* part, td_feature_record* feature);
// Releases the parked geometry of the feature's id table with its holder. K_OK; K_FAILED when
// there is none (or no feature record with an id table).
int feat_saved_geoms_drop(sld_part* part, td_feature_record* feature);
// Releases the holder in *slot with its id arrays and its backup: with `records` every record
// parked in the backup goes too, else only the arrays that name them (the records are owned
// elsewhere). The backup's entity list goes in both cases, and so does its increment unless it
// is the feature's own topology_increment. When the feature applies fix 1588, its parked
// surfaces stand on primitives of other surfaces and leave them alone. The part (null: the
// current part) is current meanwhile; the slot ends null. A null slot or holder is accepted.
void release_backup_holder(sld_part* part, backup_holder** slot, int records,
                           td_feature_record* feature);
// release_backup_holder with records, for the holder in *slot.
void release_saved_geoms(backup_holder** slot, sld_part* part, td_feature_record* feature);
// release_backup_holder on the current part for the id table's holder (save_geoms). A null
// table is accepted.
void release_feat_backup(fid_tab* idtab, int records, td_feature_record* feature);

QUARNEL_END_C
