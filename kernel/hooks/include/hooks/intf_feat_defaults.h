// The library's own import-feature, outline and assembly-member steps: what the hooks of
// hook_table.def do when no host binds its own.
#pragma once
#include <stdint.h>

#include <hooks/hook_records.h>
#include <quarnel/export.h>

struct place_rec;
struct place_instr;
struct quilt_record;
struct sec_entity;
struct intf_data;

// The item type under which a coordinate system is named, and the keys of its record.
inline constexpr int32_t INTF_CSYS_ITEM_TYPE = 25;
inline constexpr int32_t INTF_CSYS_HIST_KEY = 534;
inline constexpr int32_t INTF_CSYS_ENTITY_TYPE = 18; // the coordinate-system section entity
// The form of an import coordinate-system feature, and the forms whose section entities stay out
// of an import feature's outline.
inline constexpr int32_t INTF_FORM_CSYS = 979;
inline constexpr int32_t INTF_FORM_NO_OUTLINE_926 = 926;
inline constexpr int32_t INTF_FORM_NO_OUTLINE_931 = 931;
inline constexpr int32_t INTF_FORM_NO_OUTLINE_923 = 923;
// A box whose diagonal is not longer than this adds nothing to an outline.
inline constexpr double INTF_OUTLINE_MIN_DIAGONAL = 1e-9;

QUARNEL_BEGIN_C

// Stores `type` as the feature type of the feature's type block; the previous type, -1 for a
// null feature or one without a type block (nothing stored then).
int32_t set_feature_type_lib(td_feature_record* feature, int32_t type);

// A new placement instruction, zero-filled with its type, dimension, both geometries and reference
// -1, appended to the placement's instructions and given through `out` (when given). 0;
// K_INVALID_INPUT without a placement (nothing made).
int allplins_lib(place_rec* placement, place_instr** out);

// The coordinate system of a new import feature: a default feature of the model of form
// INTF_FORM_CSYS, with a new coordinate-system entity (history keys 534, 0, -1) that records the
// feature's id, has the identity placement and is the feature's entity; it is named (item type
// 25, through the hook intf_add_db_name: the item-name store's default name) after the import
// data's file name without folder and extension, upper-cased, or without
// one after the model's name; the feature joins the end of the model's feature list and the
// feature current before is current again. The entity through `out` when given. 0; 100 when no
// default feature can be made (for a model that is neither a part nor an assembly too), K_FAILED
// when no entity can be made.
int csys_for_intf_feat_lib(sld_part* model, sec_entity** out, const intf_data* data);
// The same without import data.
int add_intf_default_csys_lib(sld_part* model, const intf_data* data, sec_entity** out);

// 1 when a feature of form INTF_FORM_CSYS is in the model's feature list, else 0 (also for a null
// model or one that is neither a part nor an assembly).
int model_has_active_csys_lib(sld_part* model);

// The outline of an import feature's model into `outline` (six numbers, lower corner first): the
// union of the model's geometry list, its active quilts from `quilt` on (from the first without
// one), the section entities of its features in list order up to `feature` (those of the forms
// 979, 926, 931 and 923 left out) and `box` (six numbers) when its diagonal is longer than
// INTF_OUTLINE_MIN_DIAGONAL. All zero when nothing adds. 0; K_INVALID_INPUT for a null model, one
// that is neither a part nor an assembly, or no outline.
int compute_intf_feat_outline_lib(sld_part* model, td_feature_record* feature, quilt_record* quilt,
                                  const double* box, double* outline);

// The model's outline, transformed by `transform` when given, into `out` (six numbers). 0; 4 for
// a null model or one that is neither a part nor an assembly.
int get_model_outline_lib(sld_part* model, double* out, const hk_xform_row* transform);

// Sets the six numbers of `box` to 0 (when given). 0.
int create_empty_part_outline_lib(sld_part* model, double* box);

// Recomputes the model's outline through the hook compute_intf_feat_outline (no feature, quilt or
// box), makes its diagonal the accuracy reference size and records that size in the model. 0;
// K_INVALID_INPUT for a null model or one that is neither a part nor an assembly.
int reset_part_outline_lib(sld_part* model);

// Builds the import feature's geometry with the feature's id table current; without geometry the
// feature joins the end of the model's feature list. The geometry, or null (nothing done for a
// model that is neither a part nor an assembly).
void* get_intf_feattop_lib(sld_part* model, td_feature_record* feature, int32_t flag);

// Adds `component` as a member of `assembly`; the member and the address of its placement (four
// stored vectors) through the outs when given. The adding routine's status.
int add_intf_assem_component_lib(sld_part* assembly, sld_part* component, int32_t flag,
                                 component_record** member, double** placement);

// Scales the member's placement by the ratio of its model's length unit to the model's, with
// unit-length axes again; with `translate` the origin is then multiplied by `factor`. 0;
// K_INVALID_INPUT for a null member or a model that is neither a part nor an assembly.
int apply_memb_scale_low_lib(sld_part* model, component_record* member, int32_t translate,
                             double factor);

QUARNEL_END_C
