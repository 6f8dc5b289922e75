// The interface data of a feature that brings in geometry from another system (its `dat_ptr`
// when the feature is an import): where the geometry came from, its layers, item names,
// B-spline surface backups and the general topology built over it (topological curves,
// vertices and faces with their instances and constraints), with the model-file schema of all
// of them and the callbacks that turn their pointer rings and cross references into stored ids
// and back.
//
// The schema's record entry is "(intf_data)", bound at kernel start-up under
// "ddi_intf_dat_ptr_bind" so that the feature record's interface alternative is this record.
#pragma once
#include <stdint.h>

#include <qb/ugc_dd.h>
#include <qb/ugc_file.h>
#include <quarnel/export.h>

struct prim_b_splsrf;
struct top_face;
struct top_vertex;
struct top_curve;

inline constexpr int32_t INTF_FILENAME_LEN = 260;
inline constexpr int32_t INTF_NAME_LEN = 32;

struct intf_data_layer {
    char16_t name[INTF_NAME_LEN];
    int32_t* ids; // growable array
    int32_t n_intersect;
};
struct intf_item_name {
    int32_t id;
    int32_t type;
    int32_t subscript;
    char16_t* name; // INTF_NAME_LEN characters
};
// A B-spline surface as it was before the interface changed it, with its patch table.
struct intf_bsrf_bkp {
    prim_b_splsrf* p_bsrf;
    int32_t* patches; // n_u x n_v words (getmem)
    int32_t n_u;
    int32_t n_v;
};

// A constraint between topological elements.
struct top_constraint {
    int32_t constr_type; // 0
    int32_t order;       // -1
    int32_t ref_types[2];
    void* refs_0; // what the constraint refers to; its id in a file
    void* refs_1;
    int32_t status[2];
    int32_t* aux; // two words (getmem), or null
};
typedef top_constraint** top_constraints; // growable array

// An instance of a topological curve: one of the curves it stands for. Instances of one curve
// form a ring through p_next_crv.
struct top_crv_inst {
    int32_t inst_type;        // -1
    int32_t subtype;          // -1
    int32_t valid;            // 1
    int32_t release_instance; // -1
    int32_t priority;         // -1
    int32_t flip;             // 1
    int32_t instance;         // -1
    double end_pars[2];
    int32_t p_top_curve; // the curve's top_id
    top_face* p_top_face;
    top_crv_inst* p_next_crv;
};
struct top_outline {
    double outline[2][3];
};
struct top_curve {
    int32_t top_id;
    top_crv_inst* p_frst_crv; // ring of instances
    top_vertex* p_t_verts_0;  // start and end vertex
    top_vertex* p_t_verts_1;
    top_constraints constraints;
    int32_t constr_stat; // -1
    top_outline* outline;
    int32_t level;      // -1
    int32_t attributes; // -1
};
struct top_vertex {
    int32_t top_id;
    top_curve** top_crv_array; // growable array
    int32_t* end_array;        // growable array
    top_constraints constraints;
    int32_t constr_stat;
    double aux_coord[3];
    int32_t level;
    int32_t attributes;
};
// Face data of an instance by its data type.
enum top_face_data_type : int32_t {
    TOP_FACE_DATA_ID = 7,
    TOP_FACE_DATA_DOMAIN = 12,
    TOP_FACE_DATA_COMPONENT = 13,
};
struct top_domain_data {
    int32_t* ids; // growable arrays
    double (*pnts)[3];
};
struct top_component_data {
    int32_t* tf_ids; // growable array
    int32_t atomic;
};
struct top_face_inst {
    int32_t data_type;    // -1
    int32_t subtype;      // -1
    int32_t valid;        // -1
    int32_t priority;     // -1
    int32_t release_data; // -1
    union {
        int32_t id;                    // TOP_FACE_DATA_ID
        top_domain_data* domain_data;  // TOP_FACE_DATA_DOMAIN
        top_component_data* component; // TOP_FACE_DATA_COMPONENT
        void* word;
    } face_data;
    int32_t p_top_face; // the face's top_id
    top_face_inst* p_next_inst;
};
// One array of curves of a face.
struct top_crv_arr {
    top_curve** xar_id; // growable array
};
struct top_domain {
    double domain[2][2];
};
struct top_face {
    int32_t top_id;
    int32_t face_type;
    top_face_inst* p_frst_inst; // ring of instances
    int32_t* trvs;              // growable array
    top_crv_arr* top_crv_arr_arr;
    top_constraints constraints;
    top_domain* domain;
    int32_t level;     // -1
    int32_t processed; // -1
    int32_t attributes;
};
struct top_topology {
    void* top_curves;     // chunked array of top_curve*
    void* top_verts;      // chunked array of top_vertex*
    top_face** top_faces; // growable array
    int32_t top_id_count; // the next free id
    int32_t max_level;    // -1
    int32_t attributes;   // 1
    double model_eps;     // -1.0
    void* id_index;       // run-time: chunked array of element pointers by top_id
};

// The interface data record. The six older fields that the file still carries share the word of
// `type`, and `op_type` that of `make_solid_feature`; their values live in the *_crctd words.
struct intf_data {
    int32_t type;
    char16_t filename[INTF_FILENAME_LEN];
    double model_size;
    double model_eps;
    int32_t make_solid_feature;
    int32_t op_type_crctd;
    void* time_stamp; // the persistent-object layer's time record
    int32_t source_rev_number;
    int32_t potentially_modified;
    int32_t reread;
    intf_data_layer** layers; // growable arrays
    int32_t* quilt_ids;
    intf_item_name** item_names;
    intf_bsrf_bkp** bsrf_bkps;
    int32_t ignore_topobus_crctd;
    char16_t config_name[INTF_FILENAME_LEN];
    int32_t vkl_vrev_num_crctd;
    int32_t vkl_vrev_time_crctd;
    int32_t vkl_vforced_outofdate_crctd;
    int32_t vkl_verr_crctd;
    int32_t vkl_asm_level_crctd;
    top_topology* topology_data;
};

QUARNEL_BEGIN_C

// ---- Schema -----------------------------------------------------------------------------------

// The record entry of "(intf_data)": what "ddi_intf_dat_ptr_bind" answers.
QUARNEL_API ugc_dd_entry* intf_data_entry(void);
// Entries by name: "(intf_data)", "layers", "item_names", "bsrf_bkps", "topology_data",
// "top_curves", "top_verts", "top_faces", "p_frst_crv", "p_frst_inst", "constraints",
// "face_data". Null otherwise.
QUARNEL_API ugc_dd_entry* intf_dd_find_record(const char* name);

// Per-file adjusts: the time stamp and topology records of the interface data; the element
// records of the topology, their constraints and rings.
QUARNEL_API ugc_dd_entry* intf_data_adjust(ugc_dd_entry* record, ugc_file* file);
QUARNEL_API ugc_dd_entry* topology_adjust(ugc_dd_entry* record, ugc_file* file);
QUARNEL_API ugc_dd_entry* bsrf_bkp_adjust(ugc_dd_entry* record, ugc_file* file);
// The face data alternative of a face instance by its data_type; null for other types.
QUARNEL_API ugc_dd_entry* top_face_data_select(ugc_dd_entry* choice, void* instance);
// The chained instance lists: every instance goes on (answers the list's entry).
QUARNEL_API ugc_dd_entry* top_chain_select(ugc_dd_entry* list, void* instance);

// ---- Write and read callbacks (record, entry, file) -> 0 ---------------------------------------
// The topology is the current topology during its write.
QUARNEL_API int topology_before_write(void* topology, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int topology_after_write(void* topology, ugc_dd_entry* entry, ugc_file* file);
// After the whole topology is read: its id index, the ids resolved and the rings closed, the
// selected faces' first instance data.
QUARNEL_API int topology_after_read(void* topology, ugc_dd_entry* entry, ugc_file* file);
// Before a backup's write its patch count is n_u x n_v.
QUARNEL_API int bsrf_bkp_before_write(void* backup, ugc_dd_entry* entry, ugc_file* file);
// Elements: a curve's vertices, a vertex's and a face's curve arrays, a constraint's references
// and its aux pair are ids for the write and back afterwards; a ring is cut at the element that
// leads back to its head for the write and closed again afterwards.
QUARNEL_API int top_curve_before_write(void* curve, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int top_curve_after_write(void* curve, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int top_vertex_before_write(void* vertex, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int top_vertex_after_write(void* vertex, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int top_vertex_after_read(void* vertex, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int top_crv_arr_before_write(void* array, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int top_crv_arr_after_write(void* array, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int top_crv_arr_after_read(void* array, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int top_crv_inst_before_write(void* instance, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int top_crv_inst_after_write(void* instance, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int top_face_inst_before_write(void* instance, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int top_face_inst_after_write(void* instance, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int top_constraint_before_write(void* constraint, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int top_constraint_after_write(void* constraint, ugc_dd_entry* entry, ugc_file* file);

// ---- Topology services ------------------------------------------------------------------------

// In the ring that starts at `ring`, an instance with the same inst_type, subtype, p_top_face
// and end parameters as `instance`: 1 and *out, else 0 (*out null). Null arguments answer 0.
QUARNEL_API int same_top_instance(const top_crv_inst* instance, top_crv_inst* ring,
                                  top_crv_inst** out);
// Orders two records by their first double: -1, 0 (within 1e-9) or 1.
QUARNEL_API int compare_by_param(const void* a, const void* b);
// An instance of type 6 (an edge) or 11 (a trimmed curve with geometry): its geometry, its
// parameter range low to high and its side (the flip). 0; 4 for a trimmed curve without
// geometry or another type (or a null instance).
QUARNEL_API int top_inst_data(const top_crv_inst* instance, void** geometry, double range[2],
                              int32_t* side);
// Visitor: 125 (stop) when the visited instance's inst_type is the one `wanted` points at,
// keeping the instance in *found; else 0.
QUARNEL_API int find_top_inst_by_id(top_crv_inst* instance, const int32_t* wanted,
                                    top_crv_inst** found);

QUARNEL_END_C
