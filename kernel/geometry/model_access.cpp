// Model-level accessors (geometry/model_access.h).
#include <geometry/model_access.h>

#include <cstdlib>

#include <kernel/status.h>
#include <qb/ndreg.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <store/feat_create.h>
#include <store/feat_list.h>
#include <store/name_list.h>
#include <store/part.h>

namespace {

typedef int (*macc_flag_fn)(void);
typedef sld_part* (*macc_model_fn)(void);
typedef int32_t (*macc_list_fn)(int32_t type);
// The ordered feature table, the part's update after a new feature and the feature's topology
// increment belong to the store and to the topology history; they are reached by name.
typedef int (*macc_order_fn)(sld_part* part, td_feature_record* feature,
                             td_feature_record* previous, int32_t position, int32_t kind);
typedef int (*macc_update_fn)(sld_part* part, td_feature_record* feature, void* geom_list);
typedef void* (*macc_increment_fn)(sld_part* part, td_feature_record* feature);

// Position that asks the ordered feature table to work the place out from the insertion point.
constexpr int32_t macc_order_from_insert_point = -2;
// Kind word of a feature entry of the ordered table.
constexpr int32_t macc_order_feat_kind = 0;

template <typename F>
F macc_bound(const char* name) {
    const tal_func fn = tal_call(name);
    return fn == tal_call_get_default() ? nullptr : reinterpret_cast<F>(fn);
}

int macc_in_assembly_mode() {
    const auto fn = macc_bound<macc_flag_fn>("in_assembly_mode");
    return fn != nullptr ? fn() : 1;
}

int macc_ignore_mark() {
    static const int ignore = std::getenv("MP_CALC_IGN_MARK") != nullptr ? 1 : 0;
    return ignore;
}

} // namespace

extern "C" {

void mark_asm_mp_recalc(sld_part* model) {
    if (model == nullptr || !is_assembly_model(model) || !macc_in_assembly_mode())
        return;
    put_part_attr(model, MODEL_ATTR_MP_RECALC);
}

int mp_recalc_marked(const sld_part* model) {
    if (macc_ignore_mark())
        return 0;
    const auto calc = macc_bound<macc_flag_fn>("should_calc_mp_after_regen");
    if (calc == nullptr || !calc())
        return 0;
    return model != nullptr && get_part_attr(model, MODEL_ATTR_MP_RECALC) ? 1 : 0;
}

int asm_mp_recalc_needed(const sld_part* model) {
    if (model == nullptr || !is_assembly_model(model) || !macc_in_assembly_mode())
        return 0;
    return mp_recalc_marked(model);
}

mass_prop* get_model_mp_record(const sld_part* model) {
    return model != nullptr ? model->assem_mass_prop_ptr : nullptr;
}

sld_part* get_component(const component_key* key) {
    if (key == nullptr || key->type == -1)
        return nullptr;
    if (key->id == COMPONENT_ID_CUR_IMPORT) {
        const auto cur = macc_bound<macc_model_fn>("get_cur_quarnel_import_bind");
        sld_part* model = cur != nullptr ? cur() : nullptr;
        if (model == nullptr)
            return nullptr;
        if (model->id != key->id || model->type != key->type) {
            dbg_err_crash("get_component", "Problem with a g_model");
            return nullptr;
        }
        return model;
    }
    const ndreg_capi* capi = ndreg_get_capi();
    if (capi == nullptr || capi->name_list_index_of_type == nullptr)
        return nullptr;
    const int32_t list = capi->name_list_index_of_type(key->type);
    if (list < 0)
        return nullptr;
    sld_part* model = get_name_list_item_model(list, key->id);
    if (model == nullptr || model->id != key->id || model->type != key->type)
        return nullptr;
    return model;
}

int append_feat_to_part(sld_part* part, td_feature_record* feature) {
    if (part == nullptr || feature == nullptr)
        return 0;
    if (part->last_feat_ptr != feature) {
        td_feature_record* previous = part->last_feat_ptr;
        td_feature_record* end = part->first_feat_ptr;
        // The chain's end by its links; a chain that cycles ends where the cycle closes.
        td_feature_record* slow = end;
        bool move_slow = false;
        while (end != nullptr && end->next_feat_ptr != nullptr) {
            end = end->next_feat_ptr;
            if (move_slow)
                slow = slow->next_feat_ptr;
            move_slow = !move_slow;
            if (end == slow)
                break;
        }
        if (end == nullptr)
            part->first_feat_ptr = feature;
        else if (end != feature)
            end->next_feat_ptr = feature;
        part->last_feat_ptr = feature;
        if (const auto order = macc_bound<macc_order_fn>("insert_feat_in_order_table"))
            order(part, feature, previous, macc_order_from_insert_point, macc_order_feat_kind);
    }
    if (const auto update = macc_bound<macc_update_fn>("update_part_for_new_feat"))
        update(part, feature, part->frst_geom_ptr);
    if (const auto increment = macc_bound<macc_increment_fn>("set_feat_topology_increment"))
        increment(part, feature);
    return 0;
}

} // extern "C"
