// Kernel records that hooks pass along without looking inside. They stay incomplete here: the
// store declares their fields, and a hook only forwards their addresses.
#pragma once
#include <stdint.h>

// The colour hooks forward the base library's reference colours (an appearance each), a model's
// colour record and its element colours and images (store/neutral_part.h), and quilts.
struct tal_ref_color;
struct neut_colors;
struct neut_element_color;
struct neut_texture_name;
struct quilt_record;

struct sld_part;           // a model: part, assembly or the third model kind
struct td_feature_record;  // a feature of a part
struct fid_tab;            // a feature's id table
struct geom_record;        // a surface
union srf_prim;            // a surface's type-specific data
struct edge_record;        // an edge (curve header)
struct intf_layer;         // a layer of a model, as the interface-side layer store keeps it
struct component_record;   // a member of an assembly; its first word is its id
struct geom_arrays;        // the record arrays of one container a model file writes
struct place_rec;          // the placement record of a feature
struct place_instr;        // one placement instruction of a placement record
struct hk_material_values; // material values exchanged with the interface side
struct hk_material_ref;    // a material of a model
struct hk_material_data;   // a model's current material with its values
struct intf_data;          // the interface data of an import

// A visitor of a layer's items: (model, layer, 0, 0, 0, kind, item id, 0, user data); a non-zero
// answer stops the walk and is its answer.
typedef int (*hk_layer_item_fn)(sld_part*, intf_layer*, void*, void*, void*, int32_t, int32_t,
                                void*, void*);
// A user-parameter filter or visitor: (model, unused word, parameter name, value, data, user
// data); a visitor's non-zero answer stops the walk.
typedef int (*hk_param_visit_fn)(sld_part*, int32_t, const char16_t*, void*, void*, void*);
// A feature visitor: (model, feature, data, position); a non-zero answer stops the walk.
typedef int (*hk_feat_visit_fn)(sld_part*, td_feature_record*, void*, int32_t);
// A visitor of the host's objects: (object, data, context, number); non-zero stops the walk.
typedef int (*hk_obj_visit_fn)(void*, void*, void*, int32_t);
struct sec_entity;   // a section entity (general curve)
struct tal_file;     // an open file of the base library
struct ugc_file;     // a model file being written or read
struct ugc_dd_entry; // a schema entry of the model-file engine

// One row of a kernel transform (4 x 3 doubles: three axis rows, then the origin). A hook that
// writes a transform takes the address of its first row.
typedef double hk_xform_row[3];
// One row of a 4 x 4 matrix (the images of the axes as rows, then the translation).
typedef double hk_matrix4_row[4];

// A step of an assembly-tree walk: (model, parent model, address of the growable id path,
// transform, data, top model, member). What a non-zero answer means depends on the step's place
// in the walk (hooks/model_objects.h).
typedef int (*hk_tree_visit_fn)(sld_part*, sld_part*, int32_t**, hk_xform_row*, void*, sld_part*,
                                component_record*);
