// Model-level accessors beside the feature-form tests: the assembly mark that asks for a mass
// property recalculation after regeneration, the component model of a key pair, and the
// appending of a new feature to a part's feature chain.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct mass_prop;
struct sld_part;
struct td_feature_record;

// Model attribute of an assembly whose mass properties are to be recalculated.
inline constexpr int32_t MODEL_ATTR_MP_RECALC = 196;
// The component id that stands for the host's current import model.
inline constexpr int32_t COMPONENT_ID_CUR_IMPORT = -33344;

// A component key: the model's id and its model type.
struct component_key {
    int32_t id;
    int32_t type;
};

QUARNEL_BEGIN_C

// Sets MODEL_ATTR_MP_RECALC on an assembly while the host is in assembly mode ("in_assembly_mode";
// unbound: yes).
void mark_asm_mp_recalc(sld_part* model);
// 0 when MP_CALC_IGN_MARK is set in the environment (read once per process) or the host says mass
// properties are not calculated after regeneration ("should_calc_mp_after_regen"; unbound: not
// calculated); otherwise the model's MODEL_ATTR_MP_RECALC.
int mp_recalc_marked(const sld_part* model);
// mp_recalc_marked for an assembly in assembly mode, else 0.
int asm_mp_recalc_needed(const sld_part* model);
// The mass-properties record that the accessors use for assemblies (assem_mass_prop_ptr); null
// for null.
mass_prop* get_model_mp_record(const sld_part* model);

// The model of a component key, or null: null for a null key or type -1; for
// COMPONENT_ID_CUR_IMPORT the host's current import model ("get_cur_quarnel_import_bind"), else
// the loaded model of the name-list item of that id in the list of that type. A model whose id
// and type are not the key's gives null (for the import model reported, "Problem with a g_model").
QUARNEL_API sld_part* get_component(const component_key* key);

// Links the feature at the end of the part's feature chain (unless it is the last feature
// already), makes it the last feature and enters it in the ordered feature table; then brings the
// part up to date for the feature's geometry and creates its topology increment. Always 0.
int append_feat_to_part(sld_part* part, td_feature_record* feature);

QUARNEL_END_C
