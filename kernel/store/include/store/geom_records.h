// The geometry and topology records a part owns: surfaces (`geom_record`), edges
// (`edge_record`), the contours of a surface (`contour_record`), the topology references of
// surfaces, edges and quilts, quilts and logical objects. Fields lie in memory in the order given;
// the transient words (marks, links, labels) are never stored. Pointer fields that a model file
// carries as ids are full pointers here; the store turns them into ids around a write.
// Growable arrays of the base library are held as a pointer to their first element.
#pragma once
#include <stdint.h>

struct sld_part;
union srf_prim; // the type-specific surface data (geometry/srf_prim.h)
struct edge_record;
struct contour_record;

// Record kinds, the second word of each record.
enum geom_record_kind : int32_t {
    DB_TYPE_GEOM = 5,
    DB_TYPE_EDGE = 6,
    DB_TYPE_QUILT = 57,
    DB_TYPE_FACET_REP = 630,
    DB_TYPE_LOGICAL_OBJECT = 640,
};

// A new edge's type: not yet classified.
inline constexpr int32_t UNINIT_EDGE = 7;

// Flip data of a surface: stacks of the ids of the features that flipped it, by flip type.
struct srf_flip_rec {
    int32_t* ft_ids_flip_orient; // growable arrays
    int32_t* ft_ids_trf_incr_flip;
    int32_t* ft_ids_merge_mirror;
};

// Topology reference of a surface, edge or quilt: which features created, modified or flipped it.
struct topol_ref_rec {
    void* state_link;             // run-time: the item's snapshot entry in the topology state
    int32_t* parent_feats;        // growable array: the features that modified the item, in order
    int32_t owner_feat_revnum;    // -1 when not set
    srf_flip_rec* srf_flip_dat;   // surfaces only; null until the first flip
    int32_t* GeomOwn_feat_id_arr; // growable array: further owners of the item's geometry
};

// A surface of a part.
// Values of a surface's `boundary_type` that the store itself tells apart.
enum geom_boundary_type : int32_t {
    BOUNDARY_INVISIBLE = -1, // a hidden surface
    BOUNDARY_VISIBLE = 0,
    BOUNDARY_REF_GEOM = 6, // reference geometry of an edge, not part geometry
};

struct geom_record {
    int32_t geom_id;
    int32_t db_type;   // DB_TYPE_GEOM
    int32_t geom_type; // surface type code (srf_type_code)
    int32_t feat_id;   // creating feature
    sld_part* model_ptr;
    int32_t orient;        // +1 or -1: sign of the surface normal
    int32_t boundary_type; // geom_boundary_type
    int32_t geom_mark;     // transient
    geom_record* next_geom_ptr;
    geom_record* geom_link; // transient
    double envlp[2][2];     // uv box: umin, vmin, then umax, vmax
    double outline[2][3];   // 3D box: lower corner, upper corner
    srf_prim* srf_prim_ptr;
    contour_record* frst_cntr_ptr;
    topol_ref_rec* topol_ref_data;
};

// An edge: the curve between the surfaces on its two sides.
struct edge_record {
    int32_t crv_id;
    int32_t db_type; // DB_TYPE_EDGE
    int32_t type;    // edge type, UNINIT_EDGE when new
    int32_t feat_id;
    sld_part* model_ptr;
    int32_t crv_pnt_dir[2];   // per side, +1 or -1
    int32_t crv_mark;         // transient
    void* crv_link;           // transient
    double (*crv_pnt_arr)[4]; // growable array: (u, v) on side 0, then (u, v) on side 1
    geom_record* crv_hdr_geom_ptr[2];
    edge_record* next_crv_hdr_ptr[2]; // next edge in the contour ring of each side's surface
    geom_record* ref_geom[2];
    topol_ref_rec* topol_ref_data;
};

// A loop of a surface.
struct contour_record {
    int32_t cntr_label; // transient
    int32_t trv;        // traversal sign: +1 outer, -1 hole, 0 not computed
    edge_record* frst_cntr_crv_hdr_ptr;
    contour_record* next_cntr_ptr;
    int32_t cntr_mark;  // transient
    int32_t cntr_spare; // transient
    double envlp[2][2];
};

// A quilt.
struct quilt_record {
    int32_t quilt_id;
    int32_t data_type; // DB_TYPE_QUILT
    int32_t attr;      // attribute bits
    int32_t feat_id;
    int32_t used_by_feat_id; // -1 while the quilt is active
    geom_record* first_geom_ptr;
    quilt_record* next_quilt_ptr;
    topol_ref_rec* topol_ref_data;
};

// Element kinds of a logical object's `object_data`.
enum lo_elem_type : int32_t {
    LO_ELEM_EDGE = 1,
    LO_ELEM_VERT = 2,
    LO_ELEM_CRV = 3,
    LO_ELEM_GEOM = 4,
    LO_ELEM_PNT = 5,
    LO_ELEM_PLN = 6,
    LO_ELEM_AXIS = 7,
    LO_ELEM_CSYS = 8,
};

// One element of a logical object: its kind, then one or two ids (an id may be negated to
// record an orientation).
struct lo_element {
    int32_t elt_type; // lo_elem_type
    union {
        struct {
            int32_t edge_id;
        } edge;
        struct {
            int32_t edge_id;
            int32_t end_idx;
        } vert;
        struct {
            int32_t ent_id;
        } crv;
        struct {
            int32_t geom_id;
        } geom;
        struct {
            int32_t pnt_id;
        } pnt;
        struct {
            int32_t pln_id;
        } pln;
        struct {
            int32_t axis_id;
        } axis;
        struct {
            int32_t csys_id;
        } csys;
    } gen_ent;
};

// A logical object: a regeneration-stable set of model elements owned by a feature.
struct logical_object {
    int32_t lo_id;
    int32_t db_type; // DB_TYPE_LOGICAL_OBJECT
    int32_t lo_type;
    int32_t lo_subtype;
    int32_t feat_id;
    sld_part* model_ptr;     // run-time
    lo_element* object_data; // growable array
    int32_t* parent_arr;     // growable array
    int32_t attributes;      // 0x1 live, 0x2 first made or refreshed by a commit
    int32_t* children;       // growable array
    logical_object* next_lo_ptr;
    int32_t direction; // an element id fixing a chain's direction, 0 when none
};
