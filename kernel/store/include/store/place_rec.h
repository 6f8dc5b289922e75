// The placement record of a feature (`place_rec_ptr`) as far as merges and stored references use
// it: its flags word, the merge's tail and base features, the ids of the quilt, surface and edge
// it refers to, its merge topology and three points. A stored reference names a placement
// directly or through the assembly member it is reached through; the point a reference names is
// found from its referenced record.
//
// Its stored part: the local coordinate system, the own reference id and orientation, and the
// placement instructions, each with typed extra data (plin info).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;
struct td_feature_record;
struct quilt_record;
struct geom_record;
struct edge_record;

// Bits of a placement's flags word.
enum place_flag_bit : int32_t {
    PLACE_FLAG_NO_MERGE = 0x1, // the placement takes no part in a merge
};

// The merge topology of a placement.
struct merge_topology {
    double max_part_size; // the largest part size the merge has seen
};

// Typed extra data of a placement instruction: a type (1 to 99 but 28 and 42) and a data block.
struct plin_info {
    int32_t type;
    void* data; // from getmem, owned by the record; null when none
};

// Bits of an instruction's attribute set, numbered across its three words.
inline constexpr int32_t PLIN_ATTR_WORDS = 3;
inline constexpr int32_t PLIN_ATTR_QUERY_CONTEXT = 56; // never left set in a stored instruction

// A placement instruction. Growable arrays are held as a pointer to their first element.
struct place_instr {
    int32_t type;
    double offset;
    int32_t dim_id;
    int32_t geometry1_id; // the two reference geometries
    int32_t geometry2_id;
    int32_t* memb_id_tab1; // growable arrays of the member ids of each side
    int32_t* memb_id_tab2;
    int32_t memb_num1;
    int32_t memb_num2;
    plin_info** plin_info_arr; // growable array of records the instruction owns
    int32_t attr[PLIN_ATTR_WORDS];
    int32_t ref_id;
    double uv[2];
};

struct place_rec {
    int32_t flags;        // place_flag_bit and the feature-data flags
    int32_t tail_feat_id; // the feature the merge ends in; -1 none
    int32_t base_feat_id; // the merge base, recorded by the tail feature; -1 none
    int32_t quilt_id;     // the records referred to; -1 for none
    int32_t srf_id;
    int32_t edge_id;
    merge_topology* merge_topol;
    double points[3][3];
    // The stored placement.
    double local_sys[4][3];               // three axis rows and the origin
    int32_t own_ref_id;                   // -1 none
    int32_t orient;                       // 1
    place_instr** place_instruction_ptrs; // growable array of instructions the record owns
    double (*trf_arr)[4][3];              // growable array of transforms; never stored
};

// Kinds of the record a stored reference names.
enum stored_ref_kind : int32_t {
    REF_KIND_EDGE = 6,       // an edge at the parameter
    REF_KIND_EDGE_ALT = 660, // the same
    REF_KIND_ENTITY = 62,    // a section entity at the parameter
    REF_KIND_ENTITY_ALT = 45100,
    REF_KIND_POINT = 66,        // a point entity
    REF_KIND_EDGE_START = 71,   // an edge at 0
    REF_KIND_EDGE_END = 72,     // an edge at 1
    REF_KIND_ENTITY_START = 74, // an entity at 0
    REF_KIND_ENTITY_END = 75,   // an entity at 1
    REF_KIND_ENTITY_FREE = 661, // an entity at the parameter, not bounded
};

// Bits of a stored reference's flags: either one means `place` is the placement.
enum stored_ref_flag : int32_t {
    REF_FLAG_DIRECT_PLACE = 0x1,
    REF_FLAG_DIRECT_PLACE2 = 0x2,
};

// A stored reference: how to find a placement, and a record with a parameter on it.
struct stored_ref {
    int32_t flags;
    int32_t memb_id; // the assembly member the reference is reached through
    place_rec* place;
    int32_t kind; // stored_ref_kind
    void* record; // edge_record* or sec_entity*
    double param;
    double memb_trf[4][3]; // the member's transform, local to world
};

// The registry name of the 3-D edge evaluation of the geometry family:
// void (edge, t, point out, first derivative out, second derivative out, unit tangent out).
#define PLACE_SRV_EVAL_XYZ_EDGE "eval_xyz_edge"
typedef void (*place_srv_eval_edge_fn)(const edge_record* edge, double t, double* point,
                                       double* der1, double* der2, double* tangent);

QUARNEL_BEGIN_C

// ---- The record ----------------------------------------------------------------------------

// A cleared placement: no flags, every id -1, no merge topology, zero points, the identity as
// local system, orientation 1, no instructions.
place_rec* alloc_place_rec(void);
// Frees the placement with its merge topology, its instructions and its transforms; null is
// ignored.
void free_place_rec(place_rec* placement);
// Frees an instruction with its member ids and its plin info records; null is ignored.
void free_place_instr(place_instr* instruction);

// ---- Plin info and attributes of instructions -----------------------------------------------

// Whether `type` is a plin info type: 1 to 99 but 28 and 42.
int is_valid_plin_info_type(int32_t type);
// A new plin info record {type, data} in *out. A non-null data block is taken over and needs a
// valid type (else reported "invalid plin info type", K_INVALID_INPUT, nothing made); without
// data the function bound under "alloc_plin_spec_info" (looked up once; type, address of the
// data word), when bound, fills it.
// K_OK; K_INVALID_INPUT for no output.
int alloc_plin_info(int32_t type, void* data, plin_info** out);
// 1 when the instruction holds a record of the type with data; 0 otherwise, and for a null
// instruction (reported "invalid input").
int find_plin_info(const place_instr* instruction, int32_t type);
// Appends a record {type, data} (data taken over) unless one of the type with data is there
// (reported "plin info of same type exists", the data is freed). K_OK; K_INVALID_INPUT for a
// null instruction or an invalid type with data.
int put_plin_info(place_instr* instruction, int32_t type, void* data);
// Bit `bit` (0 to 95) of the attribute set; -1 and bits out of range answer 0 or do nothing.
int instr_attr_is_set(const place_instr* instruction, int32_t bit);
void instr_attr_clear(place_instr* instruction, int32_t bit);

// ---- Merge placement accessors ---------------------------------------------------------------
// Getters answer the record registered in the part under the id (null for -1, a missing record
// or one of another kind); setters store the record's id, -1 for null. Setters answer K_OK or
// K_INVALID_INPUT for no placement.
quilt_record* get_merge_ref_quilt(const sld_part* part, const place_rec* placement);
int put_merge_ref_quilt(place_rec* placement, const quilt_record* quilt);
geom_record* get_merge_ref_srf(const sld_part* part, const place_rec* placement);
int put_merge_ref_srf(place_rec* placement, const geom_record* geom);
edge_record* get_merge_ref_edge(const sld_part* part, const place_rec* placement);
int put_merge_ref_edge(place_rec* placement, const edge_record* edge);
// The merge topology, null without one.
merge_topology* get_merge_topology(const place_rec* placement);
// The three points: K_OK, or K_INVALID_INPUT for no placement or no output.
int get_merge_points(const place_rec* placement, double points[3][3]);
int put_merge_points(place_rec* placement, const double points[3][3]);
// Stores the size in the merge topology, made first when missing. K_OK; K_FAILED, reported
// ("could not allocate merge topology"), for no placement.
int put_merge_max_part_size(sld_part* part, place_rec* placement, double size);
// The merge base of the placement: -1 when it is flagged PLACE_FLAG_NO_MERGE or has no tail
// feature; otherwise the base feature id the tail feature records, -1 (reported "Tail feat id %d
// is missing!") when the tail is not in the part.
int32_t get_merge_feat_base(sld_part* part, const place_rec* placement);
// Another merge placement of the same base: the first feature from the part's first up to the
// placement's tail whose own placement has that base. Null without a base or when none does.
place_rec* find_merge_place_of_base(sld_part* part, const place_rec* placement);

// ---- Stored references -------------------------------------------------------------------------

// The placement of a reference: its own with REF_FLAG_DIRECT_PLACE or REF_FLAG_DIRECT_PLACE2,
// else that of the member registered under memb_id. K_OK; K_INVALID_INPUT for no reference or
// output; K_NOT_FOUND when there is no placement (*out null).
int ref_placement(const sld_part* part, const stored_ref* reference, place_rec** out);
// The first two points of the reference's placement, six values. Statuses of ref_placement.
int ref_two_points(const sld_part* part, const stored_ref* reference, double out[6]);
// The 3-D point the reference names, by its kind (stored_ref_kind), in world coordinates (the
// member's transform applied). A bounded parameter must lie in [0, 1.000000001]; an entity of
// the point class gives its point whatever the parameter. K_OK; K_INVALID_INPUT for a parameter
// out of bounds, an unknown kind ("%d type is not implemented.") or no record; K_FAILED, reported,
// when the edge evaluation is not bound; the evaluation's status when it fails.
int get_ref_obj_xyz(const stored_ref* reference, double point[3]);

QUARNEL_END_C
