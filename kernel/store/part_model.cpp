// Creation and release of whole part models.
#include <store/part_model.h>

#include <hooks/hooks.h>
#include <sectools/ent_list.h>
#include <sectools/gsec_schema.h>
#include <store/annot_elem.h>
#include <store/applinfo.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_list.h>
#include <store/fid_tab.h>
#include <store/geom_alloc.h>
#include <store/id_owner.h>
#include <store/model_arrays.h>
#include <store/name_list.h>
#include <store/part_accuracy.h>
#include <store/part_schema.h>
#include <store/part_subrecords.h>
#include <store/place_rec.h>
#include <store/revnum.h>
#include <units/model_units.h>

#include <qb/mem.h>
#include <qb/xar.h>

#include "store_reach.h"

namespace {

// Releases a chain of features with everything each owns. Records that are not features (or
// lack their type data) are not the cleanup's: they are released as plain records.
void release_one_feat(sld_part* model, td_feature_record* feature) {
    feature->indep_attributes &= ~FEAT_FLAG_1;
    if (feature->t_feature == FEAT_KIND_FEATURE && feature->feat_type_ptr != nullptr)
        g_model_feat_cleanup(model, &feature);
    else
        release_feat_record(feature);
}

void release_feat_chain(sld_part* model, td_feature_record* first) {
    for (td_feature_record* feature = first; feature;) {
        td_feature_record* next = feature->next_feat_ptr;
        release_one_feat(model, feature);
        feature = next;
    }
}

bool in_chain(const td_feature_record* first, const td_feature_record* feature) {
    for (const td_feature_record* f = first; f; f = f->next_feat_ptr)
        if (f == feature)
            return true;
    return false;
}

// The features that a layer list names but no chain holds (placeholders, features set aside),
// appended once each to `*out`. Read before any chain is released: the key table still points at
// live records then.
void collect_unchained(sld_part* model, const layer_entry* list, td_feature_record*** out) {
    const td_feature_record* footer_first =
        model->footer ? model->footer->foot_first_feat_ptr : nullptr;
    const int32_t count = xar_count(&list);
    for (int32_t i = 0; i < count; ++i) {
        td_feature_record* feature = feat_by_id(model, list[i].feat_id);
        if (!feature || in_chain(model->first_feat_ptr, feature) || in_chain(footer_first, feature))
            continue;
        bool seen = false;
        for (int32_t k = 0; k < xar_count(out) && !seen; ++k)
            seen = (*out)[k] == feature;
        if (!seen)
            xar_append(out, 1, &feature);
    }
}

// A feature's data record by its kind: a component's keeps its model's name record; an import
// feature's data goes through the import family's clean-up; a copy's is one flat block.
void release_feat_dat(void** slot) {
    if (*slot == nullptr)
        return;
    const int32_t kind = *static_cast<const int32_t*>(*slot);
    if (kind == FEAT_DAT_COMPONENT)
        relmem(&static_cast<comp_data*>(*slot)->model_ptr);
    else if (kind == FEAT_DAT_INTERFACE)
        clean_core_intf_feat_data(*slot);
    relmem(slot);
}

// The mass properties and materials of a part: plain records, and materials that own their
// temperatures, which own their properties.
void release_part_materials(sld_part* model) {
    relmem(&model->mass_prop_ptr);
    relmem(&model->assem_mass_prop_ptr);
    relmem(&model->assign_mp_ptr);
    relmem(&model->mat_name_ptr);
    const int32_t materials = xar_count(&model->material_arr);
    for (int32_t m = 0; m < materials; ++m) {
        material_rec* material = model->material_arr[m];
        if (material == nullptr)
            continue;
        const int32_t temps = xar_count(&material->temp_prop_arr);
        for (int32_t t = 0; t < temps; ++t) {
            material_temp_prop* temp = material->temp_prop_arr[t];
            if (temp == nullptr)
                continue;
            const int32_t props = xar_count(&temp->property_arr);
            for (int32_t k = 0; k < props; ++k) {
                material_property* property = temp->property_arr[k];
                if (property == nullptr)
                    continue;
                relmem(&property->name);
                relmem(&property->descriptions);
                xar_free(&property->values);
                rlsmem(property);
            }
            xar_free(&temp->property_arr);
            rlsmem(temp);
        }
        xar_free(&material->temp_prop_arr);
        rlsmem(material);
    }
    xar_free(&model->material_arr);
}

void init_units(sld_part* model) {
    alloc_init_model_units(model);
    build_unit_rec(find_model_unit_rec(model, UNIT_KIND_LENGTH), get_user_unit_length());
    build_mass_units(find_model_unit_rec(model, UNIT_KIND_MASS), get_user_unit_mass());
    // The time record takes part: a new part carries all three.
    um_alloc_unit_info(model, 1, 1);
}

} // namespace

void release_feat_record(td_feature_record* feature) {
    if (!feature)
        return;
    // What the feature owns beyond its own records: its section entities, its increment (whose
    // layout the regeneration support knows) and its data record.
    release_sec_entities(feature->entity);
    feature->entity = nullptr;
    release_gsec_array(reinterpret_cast<Gsection**>(&feature->gsec_ptr));
    if (feature->topology_increment)
        if (const auto release =
                store_reach::bound<store_reach::release_part_backup_fn>("release_part_backup")) {
            release(feature->topology_increment);
            feature->topology_increment = nullptr;
        }
    release_feat_dat(&feature->dat_ptr);
    free_fid_tab(feature->idtab_ptr);
    for (void*& data : feature->local_data)
        xar_free(&data);
    free_local_sys_rec(&feature->local_sys);
    xar_free(&feature->appl_data);
    free_place_rec(feature->place_rec_ptr);
    if (feature->rev_rec) {
        clear_revnum_table(feature->rev_rec);
        rlsmem(feature->rev_rec);
    }
    if (intrs_pairs* pairs = feature->intrs_pairs_ptr) {
        xar_free(&pairs->srf_ids1);
        xar_free(&pairs->srf_ids2);
        rlsmem(pairs);
    }
    if (feat_type* type = feature->feat_type_ptr) {
        rlsmem(type->feattype_key);
        if (type->param_choice_ptr) {
            xar_free(&type->param_choice_ptr->alt_misc_choice_ptr);
            rlsmem(type->param_choice_ptr);
        }
        rlsmem(type);
    }
    rlsmem(feature->sect_name);
    rlsmem(feature);
}

sld_part* alloc_part_model(void) {
    auto* model = static_cast<sld_part*>(getmem(sizeof(sld_part)));
    model->id = -1;
    model->type = MODEL_TYPE_PART;
    dbkey_init(model, 0, DBKEY_KIND_HASHED);
    init_units(model);
    model->rel_part_eps = NEW_PART_REL_EPS;
    model->model_eps = 0.0;
    model->fixed_model_eps = 0;
    model->revnum_ptr = alloc_revnum();
    MTrackNotifyExtended(MTRACK_EVENT_MODEL_ALLOC, model);
    return model;
}

void free_g_model(sld_part* model) {
    if (!model)
        return;
    if (get_cur_part() == model)
        set_cur_part(nullptr);
    // A model in the session's name list leaves it with its record; the item under its id may
    // be another model's (a copy, or a model that was never listed), which stays.
    if (model->id >= 0 && (model->type == MODEL_TYPE_PART || model->type == MODEL_TYPE_ASSEMBLY)) {
        const int32_t list =
            model->type == MODEL_TYPE_ASSEMBLY ? NL_LIST_ASSEMBLIES : NL_LIST_PARTS;
        if (get_name_list_item_model(list, model->id) == model)
            remove_name_list_item(list, model->id);
    }
    auto** unchained =
        static_cast<td_feature_record**>(xar_alloc(0, sizeof(td_feature_record*), 8));
    collect_unchained(model, model->layer_list, &unchained);
    if (model->footer)
        collect_unchained(model, model->footer->foot_layer_list, &unchained);
    for (int32_t k = 0; k < xar_count(&unchained); ++k)
        release_one_feat(model, unchained[k]);
    xar_free(&unchained);
    release_feat_chain(model, model->first_feat_ptr);
    model->first_feat_ptr = model->last_feat_ptr = nullptr;
    xar_free(&model->layer_list);
    free_xar_xar(&model->merged_srfs);
    if (part_footer* footer = model->footer) {
        release_feat_chain(model, footer->foot_first_feat_ptr);
        xar_free(&footer->foot_layer_list);
        relmem(&model->footer);
    }
    um_free_model_sysunits(model);
    free_model_units(model);
    dbkey_release(model);
    id_owner_cache_free(model);
    xar_free(&model->attrib_array);
    // Elements of features left the array with their features; what is still there has no other
    // owner.
    const int32_t elements = xar_count(&model->annot_elems);
    for (int32_t i = 0; i < elements; ++i)
        free_ae_obj(model->annot_elems[i]);
    xar_free(&model->annot_elems);
    xar_free(&model->annotation_planes);
    release_sld_appl_info(model);
    release_part_materials(model);
    release_model_arrays(model);
    free_revnum(model->revnum_ptr);
    // The neutral-file data belong to the neutral-file family, which binds their releases.
    using neutral_release_fn = void (*)(void*);
    if (model->neut_part)
        if (const auto release = store_reach::bound<neutral_release_fn>("release_neutral_part"))
            release(model->neut_part);
    if (model->neut_assem)
        if (const auto release = store_reach::bound<neutral_release_fn>("release_neut_assem"))
            release(model->neut_assem);
    rlsmem(model);
}
