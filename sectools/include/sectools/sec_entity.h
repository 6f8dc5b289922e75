// The section entity: the kernel's general curve and sketch-element record. Every kind shares
// one header (id, record tag, list links, type word, display data) and differs in the data
// behind it. Lists of entities are doubly linked through next_line_ptr / prev_line_ptr.
//
// The type word holds the type code in its low byte and flag bits above it; table look-ups
// always mask it with SEC_TYPE_CODE_MASK. Every curve kind is parameterised over [0, 1];
// `flip` -1 runs the curve the other way (the point at t is the unflipped point at 1 - t).
//
// Records are laid out for memory only: the model-file engine writes and reads them field by
// field. Pointer fields are full width; growable arrays (xar_*) are held as a pointer to their
// first element, segmented arrays (har_*) as their handle.
#pragma once
#include <stddef.h>
#include <stdint.h>

// ---- Type codes -----------------------------------------------------------------------------
enum sec_ent_code : int32_t {
    SEC_ENT_POINT = 1,
    SEC_ENT_LINE = 2,
    SEC_ENT_ARC = 3,
    SEC_ENT_DIMENSION = 4,
    SEC_ENT_CENTER_LINE = 5,
    SEC_ENT_TEXT = 6,
    SEC_ENT_CIRCLE = 10,
    SEC_ENT_SLINE = 11, // three-dimensional construction line
    SEC_ENT_SPLINE = 12,
    SEC_ENT_AXIS_LINE = 13, // three-dimensional axis line
    SEC_ENT_ARC_Z = 15,
    SEC_ENT_DATUM = 16,
    SEC_ENT_AXIS = 17,
    SEC_ENT_COORD_SYS = 18,
    SEC_ENT_B_SPLINE = 19,
    SEC_ENT_CIRCLE_ALIAS = 20, // sized and released as a circle
    SEC_ENT_ARC_ALIAS = 21,    // sized and released as an arc
    SEC_ENT_TRF_ARC = 22,
    SEC_ENT_DUMMY = 25,
    SEC_ENT_ARC_Z_ALIAS1 = 26, // sized and released as an arc_z
    SEC_ENT_ARC_Z_ALIAS2 = 27, // sized and released as an arc_z
    SEC_ENT_LINE_ALIAS = 28,   // sized and released as a line
    SEC_ENT_ARROW = 29,
    SEC_ENT_ELLIPSE = 30,
    SEC_ENT_PARABOLA = 31,
    SEC_ENT_HYPERBOLA = 32,
    SEC_ENT_POLYLINE = 34,
    SEC_ENT_MULTILINE = 35,
    SEC_ENT_POLYGON = 40,
    SEC_ENT_COMPCRV = 41,
    SEC_ENT_FILLED_POINT = 42,
    SEC_ENT_WIRE = 46,
    SEC_ENT_SKETCHED_TEXT = 47,
    SEC_ENT_IMAGE = 48,
    SEC_ENT_PLACEHOLDER = 49,
    SEC_ENT_COSMETIC = 50,
    SEC_ENT_VERTEX = 51,
    SEC_ENT_FRAME = 52,      // origin curve of a sweep trajectory's frames
    SEC_ENT_KNOT_PIECE = 53, // a spline or B-spline between two knots
    SEC_ENT_EDGE_CURVE = 54, // evaluated through the geometry of an edge
    SEC_ENT_CYL_SPLINE = 55,
    SEC_ENT_UV_CURVE = 56,
    SEC_ENT_CRV_SET = 57,
    SEC_ENT_FULL_ELLIPSE = 58,
    SEC_ENT_SPLINE2ND = 59,
    SEC_ENT_CRV_FR_EQN = 62,
    SEC_ENT_OLE = 63,
    SEC_ENT_RIGID_GROUP = 64,
    SEC_ENT_TRAIN = 65,
    SEC_ENT_HUGE_B_SPLINE = 66,
    SEC_ENT_HUGE_SPLINE = 67,
    SEC_ENT_FALLBACK = 255, // the row every unregistered code resolves to
};

// The record tag of every section entity (`db_type`).
inline constexpr int32_t SEC_ENT_DB_TYPE = 62;

// ---- Type word ------------------------------------------------------------------------------
inline constexpr int32_t SEC_TYPE_CODE_MASK = 0xFF;
// Flag bits of the type word; plain integers, so that a code and its flags combine freely.
inline constexpr int32_t SEC_FLAG_READ_ONLY = 0x2000;
inline constexpr int32_t SEC_FLAG_DIMMED = 0x4000;
inline constexpr int32_t SEC_FLAG_KNOWN = 0x8000;
inline constexpr int32_t SEC_FLAG_CONSTRUCTION = 0x10000;
inline constexpr int32_t SEC_FLAG_OFFSET1 = 0x20000; // either offset bit marks an offset entity
inline constexpr int32_t SEC_FLAG_OFFSET2 = 0x40000;
inline constexpr int32_t SEC_FLAG_REFERENCE = 0x80000;
inline constexpr int32_t SEC_FLAG_SUPP_DISP = 0x100000;
inline constexpr int32_t SEC_FLAG_MARKED = 0x200000;
inline constexpr int32_t SEC_FLAG_SECONDARY = 0x400000;
inline constexpr int32_t SEC_FLAG_TYPELESS = 0x800000;
// Masks for comparing whole type words: same kind (construction ignored), geometric curve
// (construction and display suppression ignored), planar transform (also secondary and bit
// 0x1000000 ignored).
inline constexpr int32_t SEC_MASK_SAME_KIND = ~SEC_FLAG_CONSTRUCTION;
inline constexpr int32_t SEC_MASK_GEOM_CURVE = static_cast<int32_t>(0xFFEEFFFFu);
inline constexpr int32_t SEC_MASK_PLANAR_TRF = static_cast<int32_t>(0xFEAEFFFFu);

// ---- gen_info attribute bits ----------------------------------------------------------------
inline constexpr int32_t SEC_ATTR_INFINITE_LINE = 0x8;
inline constexpr int32_t SEC_ATTR_RG_CONTROL = 0x40000000;

// ---- Common pieces --------------------------------------------------------------------------
typedef double sec_vec3[3];     // a point or a vector
typedef double sec_sys43[4][3]; // x axis, y axis, z axis, origin

struct sec_entity;

// Display information of an entity.
struct sec_ent_gen_info {
    int32_t font;
    int32_t color;
    double width;
    int16_t new_disp_mode;
    int16_t transparency;
    int32_t attributes; // SEC_ATTR_* bits
};

// The words every entity starts with, the text entity included.
#define SEC_ENTITY_LINKS                                                                           \
    int32_t id;      /* -1 after initialisation */                                                 \
    int32_t db_type; /* SEC_ENT_DB_TYPE */                                                         \
    sec_entity* next_line_ptr;                                                                     \
    sec_entity* prev_line_ptr;                                                                     \
    int32_t type;      /* type code in the low byte, flags above */                                \
    int32_t text_type; /* used by the text entity only */

// The header of every entity but the text.
#define SEC_ENTITY_HEAD                                                                            \
    SEC_ENTITY_LINKS                                                                               \
    sec_ent_gen_info gen_info;

// The generic view of an entity: the header and the orientation word. Types without a flip
// keep a field of their own in that word (see their records).
struct sec_entity {
    SEC_ENTITY_HEAD
    int32_t flip;
};

// ---- Type records ---------------------------------------------------------------------------

// 1 point, 42 filled point.
struct sec_point {
    SEC_ENTITY_HEAD
    int32_t flip;
    sec_vec3 pnt;
    int32_t ref_id;
    int32_t feat_id;
};

// 2 line, 5 centre line.
struct sec_line {
    SEC_ENTITY_HEAD
    int32_t flip;
    sec_vec3 end1;
    sec_vec3 end2;
};

// 3 arc. Angles in radians.
struct sec_arc {
    SEC_ENTITY_HEAD
    int32_t flip;
    sec_vec3 center;
    double radius;
    sec_vec3 end1;
    sec_vec3 end2;
    double t0;
    double t1;
};

// 10 circle.
struct sec_circle {
    SEC_ENTITY_HEAD
    int32_t flip;
    sec_vec3 center;
    double radius;
};

// 15 arc with its own axis: the arc's fields, then the axis.
struct sec_arc_z {
    SEC_ENTITY_HEAD
    int32_t flip;
    sec_vec3 center;
    double radius;
    sec_vec3 end1;
    sec_vec3 end2;
    double t0;
    double t1;
    sec_vec3 z_vec;
};

// 22 arc in the plane of its own axes.
struct sec_trf_arc {
    SEC_ENTITY_HEAD
    int32_t flip;
    double radius;
    sec_vec3 center;
    double t0;
    double t1;
    sec_vec3 x_vec;
    sec_vec3 y_vec;
    sec_vec3 z_vec;
};

// 11 SLINE, 13 AXIS: three-dimensional lines without a flip.
struct sec_line3d {
    SEC_ENTITY_HEAD
    int32_t geom_id; // in the flip word
    sec_vec3 end1;
    sec_vec3 end2;
    double orig_len; // -1.0 by default
};

// End-condition bits of splines and B-splines (`tan_cond`).
enum sec_tan_cond : int32_t {
    SEC_TAN_START = 0x1,
    SEC_TAN_END = 0x2,
    SEC_TAN_PERIODIC = 0x4, // B-splines: tan_cond == 4 marks a periodic curve
    SEC_CURV_START = 0x8,
    SEC_CURV_END = 0x10,
};

// 12 interpolating spline.
struct sec_spline {
    SEC_ENTITY_HEAD
    int32_t flip;
    int32_t tan_cond;
    sec_vec3* i_pnts; // xar of points
    sec_vec3* tangts; // xar of tangent vectors
    double* params;   // xar of parameters
};

// 59 spline with second-derivative end conditions.
struct sec_spline2nd {
    SEC_ENTITY_HEAD
    int32_t flip;
    int32_t tan_cond;
    sec_vec3* i_pnts;
    sec_vec3* tangts;
    double* params;
    double* der2st;  // second derivative at the start (three doubles), or null
    double* der2end; // second derivative at the end, or null
};

// 55 cylindrical spline.
struct sec_cyl_spline {
    SEC_ENTITY_HEAD
    int32_t flip;
    sec_sys43 local_sys;
    int32_t tan_cond;
    sec_vec3* i_pnts;
    sec_vec3* tangts;
    double* params;
};

// 67 huge spline: the spline's arrays as segmented arrays.
struct sec_huge_spline {
    SEC_ENTITY_HEAD
    int32_t flip;
    int32_t tan_cond;
    void* i_pnts; // har of points
    void* tangts; // har of tangent vectors
    void* params; // har of doubles
};

// 19 B-spline. A rational B-spline keeps each control point multiplied by its weight
// (homogeneous form) and the weight itself in `weights`; `weights` is null when not rational.
struct sec_b_spline {
    SEC_ENTITY_HEAD
    int32_t flip;
    int32_t tan_cond;          // SEC_TAN_PERIODIC: periodic; 0 at initialisation
    int32_t max_deg_fast_eval; // -1 at initialisation
    int32_t degree;            // 3 at initialisation
    double* params;            // xar of knots
    double* weights;           // xar of weights, or null
    sec_vec3* c_pnts;          // xar of control points
};

// 66 huge B-spline: the B-spline's arrays as segmented arrays.
struct sec_huge_b_spline {
    SEC_ENTITY_HEAD
    int32_t flip;
    int32_t tan_cond;
    int32_t max_deg_fast_eval;
    int32_t degree;
    void* params;  // har of knots
    void* weights; // har of weights, or null
    void* c_pnts;  // har of control points
};

// 30 ellipse, 31 parabola, 32 hyperbola, 58 full ellipse.
struct sec_conic {
    SEC_ENTITY_HEAD
    int32_t flip;
    sec_vec3 end1;
    sec_vec3 end2;
    double t0;
    double t1;
    double c1; // first semi-axis; the parabola's coefficient
    double c2; // second semi-axis
    sec_sys43 local_sys;
};

// 29 arrow.
inline constexpr int32_t SEC_ARROW_TYPE_DEFAULT = 28;
struct sec_arrow {
    SEC_ENTITY_HEAD
    int32_t flip;
    int32_t arrow_type;
    sec_vec3 end1;
    sec_vec3 end2;
};

// 34 polyline.
struct sec_polyline {
    SEC_ENTITY_HEAD
    int32_t flip;
    int32_t n_pnts; // -1: the array's count
    sec_vec3* pnts; // xar of points
};

// 35 multiline.
struct sec_multiline {
    SEC_ENTITY_HEAD
    int32_t flip;
    int32_t n_segs;       // -1 after initialisation
    sec_vec3* seg_starts; // xar of segment start points
    sec_vec3* seg_ends;   // xar of segment end points
};

// A component of a composite curve.
struct sec_compref {
    sec_entity* component_ptr;
    int32_t component_flip; // +1 or -1
    int32_t copied;         // 1: the composite owns the component
};

// 41 composite curve.
struct sec_compcrv {
    SEC_ENTITY_HEAD
    int32_t always_1;      // the flip word, holds 1
    sec_compref* comprefs; // xar
    int32_t closed;
    int32_t attributes;
};

// A component of a sketcher train; the train owns every component.
struct sec_train_comp {
    sec_entity* component_ptr;
    int32_t component_flip;
    double start_param;
};

// 65 sketcher train.
struct sec_train {
    SEC_ENTITY_HEAD
    int32_t flip;
    sec_train_comp* components; // xar
    int32_t attributes;
};

// 64 sketcher rigid group.
struct sec_rg_entity {
    SEC_ENTITY_HEAD
    int32_t flip;
    sec_vec3 att_point;
    int32_t model_id; // -1 by default
    sec_sys43 placement_matr;
    int32_t attributes;
};

// 62 curve from equation. The prepared expression is a handle and three variable slots.
struct sec_crv_fr_eqn {
    SEC_ENTITY_HEAD
    int32_t flip;
    int32_t csys_type;
    sec_sys43 local_sys;
    char16_t** expression; // xar of three wide strings: x, y and z
    void* expr_handle;
    void* expr_vars[3];
    double t0;      // 0.0 by default
    double t1;      // 1.0 by default
    double* params; // xar
    int32_t periodic;
    int32_t parser_version;
};

// 56 UV-curve: a two-dimensional entity in the parameter plane of a reference surface.
struct sec_uv_curve {
    SEC_ENTITY_HEAD
    int32_t flip;
    sec_sys43 local_sys;
    sec_entity* crv2d;        // owned
    int32_t ref_geom;         // -1 by default
    int32_t release_ref_geom; // non-zero: the reference geometry goes with the entity
    void* loc_geom;           // the reference surface when it is private to the entity
};

// 57 curve set: owns the member list from first_ent to last_ent.
struct sec_crv_set_ent {
    SEC_ENTITY_HEAD
    int32_t flip;
    sec_vec3 end1;
    sec_vec3 end2;
    sec_entity* first_ent;
    sec_entity* last_ent;
};

// 18 coordinate system.
struct sec_coord_sys {
    SEC_ENTITY_HEAD
    int32_t sys_type;      // in the flip word
    int32_t ref_csys_type; // -1 by default
    void* item1_ptr;
    void* item2_ptr;
    double radius;
    sec_sys43 local_sys;
    int32_t feat_id; // -1 by default
};

// 16 datum, 17 axis: own their text and line entities and the host's attach point.
struct sec_axis_datum {
    SEC_ENTITY_HEAD
    sec_entity* text_ptr; // in the flip word
    sec_entity* line_ptr;
    int32_t attributes;
    int32_t view_id; // -1 by default
    void* p_attach;
    void* p_attach_aux; // the word after the attach point
};

// 50 cosmetic entity: owns its text entity, its display list and its plane.
struct sec_cosmetic {
    SEC_ENTITY_HEAD
    int32_t attr; // in the flip word
    int32_t owner_type;
    int32_t owner_id;
    sec_entity* text_ptr;
    sec_entity** cosm_disp_ents; // cell holding the first display entity
    sec_sys43* plane_ptr;
};

// 49 placeholder.
struct sec_placeholder {
    SEC_ENTITY_HEAD
    int32_t flip;
    int32_t depth_level;
    sec_vec3 coord;
};

// One vertex-info element of a vertex entity, and one ribbon pair.
struct sec_vertex_info {
    int32_t entid;
    int32_t end_type;
};
struct sec_rib_ent {
    int32_t first;
    int32_t second;
};
inline constexpr int32_t SEC_VERTEX_RIBBON_STACK = 0x2;

// 51 section vertex.
struct sec_vertex_ent {
    SEC_ENTITY_HEAD
    int32_t properties; // in the flip word; SEC_VERTEX_RIBBON_STACK
    int32_t real_vert_id;
    sec_vertex_info* vertex_info_ar; // xar
    sec_rib_ent* ribbon_ar;          // xar
    sec_vec3 pnt;
};

// 47 sketched text.
struct sec_sketched_text {
    SEC_ENTITY_HEAD
    int32_t flip;
    int32_t rev_num;
    sec_vec3 att_point;
    double inv_frame[4][4];     // inverse of the last planar frame applied
    double height_in_sec_units; // 1.0 by default
    sec_entity* text_ptr;
    char16_t* font_name;
    void* p_sym_handler;
    int32_t control_by_param;
    int32_t alignment; // 32 by default
};

// 25 dummy: nothing beyond the header, the orientation word included (the dummy has no flip of
// its own to keep there, but the word is stored as every entity's is).
struct sec_dummy_ent {
    SEC_ENTITY_HEAD
    int32_t flip;
};

// 4 dimension: the header, then the host's dimension data. A dimension keeps the pointer to
// its array of doubles in the place of gen_info's last word (widened to hold a pointer).
struct sec_dimen {
    SEC_ENTITY_LINKS
    int32_t font;
    int32_t color;
    double width;
    int16_t new_disp_mode;
    int16_t transparency;
    double* dim_values; // xar of doubles, in place of gen_info.attributes
    int32_t flip;
    int32_t word_after_flip;
    void* dimv_node; // the host's dimension data
};

struct edge_record;

// 54 edge curve: the piece [t0, t1] of an edge, placed by local_sys. The model file carries the
// edge as a 32-bit word; in memory it is the edge record itself, which the entity does not own.
struct sec_edge_curve {
    SEC_ENTITY_HEAD
    int32_t flip;
    edge_record* edge; // null at initialisation
    sec_sys43 local_sys;
    double t0; // 0.0 at initialisation
    double t1; // 1.0 at initialisation
};

// 53 knot piece: a spline or B-spline between two knots.
struct sec_knot_piece {
    SEC_ENTITY_HEAD
    sec_entity* source; // in the flip word
    int32_t first_knot;
    int32_t last_knot; // -1: the last
};

// 63 embedded object. Its object block keeps the object's names, its placement (origin in
// `point`, the two extents in `size`) and the picture drawn for it.
inline constexpr int32_t SEC_OLE_NAME_CHARS = 260;
struct sec_ole_meta_line {
    int32_t color;
    int32_t font;
    double width;
    double p1[2];
    double p2[2];
};
struct sec_ole_meta_text {
    int32_t color;
    double width;
    double height;
    double tangent;
    double p[2];
    int32_t style;
    int32_t font;
    int32_t text;
};
struct sec_ole_meta_file {
    int32_t* index;           // xar
    sec_ole_meta_line* lines; // xar
    sec_ole_meta_text* texts; // xar
    void* polys;              // xar; its element belongs to the picture's owner
};
struct sec_ole_obj {
    char16_t name[SEC_OLE_NAME_CHARS];
    char16_t file[SEC_OLE_NAME_CHARS];
    char16_t dir[SEC_OLE_NAME_CHARS];
    double point[3]; // origin
    double size[2];  // extents in x and y
    int32_t data[8];
    sec_ole_meta_file meta_file;
};
struct sec_ole_ent {
    SEC_ENTITY_HEAD
    int32_t flip;
    sec_ole_obj* obj;
};

// 40 polygon: a filled outline through its vertices (48, the image, starts with the same
// fields).
struct sec_polygon {
    SEC_ENTITY_HEAD
    int32_t flip;
    int32_t fill_color; // -1 by default
    sec_vec3* vertex;   // xar of vertices
};

// The pixels of an image. For bit depth b each colour table has 2^b entries of 2, 6 and 6 bytes;
// the pixels are one byte each, or, without those, four bytes each.
struct sec_image_buffer {
    int32_t width;
    int32_t height;
    int32_t bit_depth;
    uint8_t* color_table1; // 2 bytes per entry
    uint8_t* color_table2; // 6 bytes per entry
    uint8_t* color_table3; // 6 bytes per entry
    uint8_t* pixels8;      // width x height bytes, or null
    uint8_t* pixels32;     // width x height x 4 bytes, used when pixels8 is null
    void* extra;           // a growable array, copied as it stands
    int32_t last_word;     // cleared by a copy
};

// 48 image: the polygon's fields, then its pixels.
struct sec_image {
    SEC_ENTITY_HEAD
    int32_t flip;
    int32_t fill_color;
    sec_vec3* vertex;
    sec_image_buffer* im_buffer; // owned
};

// 6 text: its own layout after the type word.
inline constexpr int32_t SEC_TEXT_MAX_CHARS = 81;
struct sec_text {
    SEC_ENTITY_LINKS
    double height;                       // -1.0 by default
    double angle;                        // 0.0
    double width_factor;                 // -1.0
    double slant_angle;                  // 0.0
    double thickness;                    // -1.0 at creation
    sec_vec3 coord;                      // insertion point
    double actual_vertical_extent_start; // -1.0
    double actual_vertical_extent_end;   // -1.0
    int32_t txt_attrib;
    int32_t txt_attrib2;
    char16_t text_value[SEC_TEXT_MAX_CHARS + 1];
    int16_t format_info;   // -1
    int32_t owner_id;      // -1
    int32_t aux_id;        // -1
    int32_t font_id;       // 0
    int32_t annot_ref_idx; // 0
    int32_t part_id[2];    // model id and its second word; -1 -1 when absent
    sec_entity* owner_ptr;
    sec_entity* first_stroke;
    sec_entity* bounding_box;
};

// The header is shared word for word by every record.
static_assert(offsetof(sec_entity, flip) == offsetof(sec_line, flip));
static_assert(offsetof(sec_text, text_type) == offsetof(sec_entity, text_type));
static_assert(offsetof(sec_axis_datum, text_ptr) == offsetof(sec_entity, flip));
// An image is copied as a polygon.
static_assert(offsetof(sec_image, vertex) == offsetof(sec_polygon, vertex));
