// Helpers on whole feature records: owned section entities, uv curves, surface outlines, edge
// types and the transform of a feature's geometry.
#include <store/feat_helpers.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_choice.h>
#include <store/fidtab_field.h>
#include <store/fix_bits.h>
#include <store/fix_predicates.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_subrecords.h>

namespace {

enum : int32_t {
    SRF_MARKED = -1, // a surface so marked is refreshed only for features of attribute 9
    FEAT_ATTR_MARKED_SRFS = 9,
    FIX_COPY_PRIMS_MOVE = 2528,
    FORM_OWN_REF_IDS = 949,
    CHOICE_OWN_REF_IDS = 5,
    CHOICE_REF_IDS_KEPT = 7,
};

template <typename F>
F bound_service(const char* name) {
    const tal_func fn = tal_call(name);
    return fn == tal_call_get_default() ? nullptr : reinterpret_cast<F>(fn);
}

int32_t code_of(const sec_entity* e) {
    return e->type & SEC_TYPE_CODE_MASK;
}

sec_entity* feat_entities(const td_feature_record* feature) {
    return reinterpret_cast<sec_entity*>(feature->entity_ptr);
}

// The key of an entity goes only when it still holds that entity.
void drop_entity_key(sld_part* part, sec_entity* e) {
    if (part && part->tab_key_struct && e->id >= 0 && dbkey_get(part, e->id) == e)
        dbkey_put(part, nullptr, e->id);
}

void release_owned(sld_part* part, sec_entity* entity) {
    if (code_of(entity) == SEC_ENT_COMPCRV) {
        auto* comp = reinterpret_cast<sec_compcrv*>(entity);
        const int32_t n = comp->comprefs ? xar_count(&comp->comprefs) : 0;
        for (int32_t i = 0; i < n; ++i) {
            sec_compref& ref = comp->comprefs[i];
            if (!ref.copied || ref.component_ptr == nullptr)
                continue;
            sec_entity* member = ref.component_ptr;
            ref.component_ptr = nullptr; // cleared first: the composite no longer owns it
            ref.copied = 0;
            release_owned(part, member);
            drop_entity_key(part, member);
            release_sec_entity(member);
        }
    } else if (code_of(entity) == SEC_ENT_CRV_SET) {
        auto* set = reinterpret_cast<sec_crv_set_ent*>(entity);
        sec_entity* member = set->first_ent;
        sec_entity* const last = set->last_ent;
        set->first_ent = nullptr;
        set->last_ent = nullptr;
        while (member) {
            sec_entity* next = member == last ? nullptr : member->next_line_ptr;
            release_owned(part, member);
            drop_entity_key(part, member);
            release_sec_entity(member);
            member = next;
        }
    }
}

int visit_uv(sld_part* part, sec_entity* e, uv_curve_visit_fn callback, void* data) {
    if (code_of(e) == SEC_ENT_UV_CURVE)
        return callback(part, e, data);
    if (code_of(e) != SEC_ENT_COMPCRV)
        return 0;
    auto* comp = reinterpret_cast<sec_compcrv*>(e);
    const int32_t n = comp->comprefs ? xar_count(&comp->comprefs) : 0;
    for (int32_t i = 0; i < n; ++i) {
        sec_entity* member = comp->comprefs[i].component_ptr;
        if (member == nullptr)
            continue;
        if (const int answer = visit_uv(part, member, callback, data))
            return answer;
    }
    return 0;
}

// The live records of the positive ids of one history field of the feature.
template <typename Fn>
void for_field_records(sld_part* part, fid_tab* idtab, int32_t field, Fn fn) {
    const int32_t n = fidtab_field_count(idtab, field);
    for (int32_t i = 0; i < n; ++i) {
        const auto* id = static_cast<const int32_t*>(fidtab_field_access(idtab, field, i));
        if (id == nullptr || *id <= 0)
            continue;
        if (void* record = dbkey_get(part, *id))
            fn(id, record);
    }
}

bool feature_input_ok(sld_part* part, td_feature_record* feature) {
    return part && part->tab_key_struct && feature && feature->idtab_ptr;
}

} // namespace

int release_owned_subentities(sld_part* part, sec_entity* entity) {
    if (entity == nullptr)
        return K_INVALID_INPUT;
    release_owned(part, entity);
    return K_OK;
}

int release_feat_subentities(sld_part* part, td_feature_record* feature) {
    if (feature == nullptr)
        return K_INVALID_INPUT;
    for (sec_entity* e = feat_entities(feature); e; e = e->next_line_ptr)
        release_owned(part, e);
    return K_OK;
}

int rekey_comp_components(sld_part* part, sec_entity* list) {
    if (part == nullptr || part->tab_key_struct == nullptr)
        return K_INVALID_INPUT;
    for (sec_entity* e = list; e; e = e->next_line_ptr) {
        if (code_of(e) != SEC_ENT_COMPCRV)
            continue;
        auto* comp = reinterpret_cast<sec_compcrv*>(e);
        const int32_t n = comp->comprefs ? xar_count(&comp->comprefs) : 0;
        for (int32_t i = 0; i < n; ++i) {
            sec_entity* member = comp->comprefs[i].component_ptr;
            if (member == nullptr || member->id < 0)
                continue;
            dbkey_put(part, nullptr, member->id);
            dbkey_put(part, member, member->id);
        }
    }
    return K_OK;
}

int visit_feat_uv_curves(sld_part* part, td_feature_record* feature, uv_curve_visit_fn callback,
                         void* data) {
    if (feature == nullptr || callback == nullptr)
        return K_INVALID_INPUT;
    for (sec_entity* e = feat_entities(feature); e; e = e->next_line_ptr)
        if (const int answer = visit_uv(part, e, callback, data))
            return answer;
    return 0;
}

int upd_uv_crv_geom_fr_id_cb(sld_part* part, sec_entity* entity, int check) {
    if (entity == nullptr || code_of(entity) != SEC_ENT_UV_CURVE)
        return 0;
    const auto refresh = bound_service<feat_srv_uv_ref_by_id_fn>(FEAT_SRV_UV_REF_BY_ID);
    const auto get = bound_service<feat_srv_uv_ref_get_fn>(FEAT_SRV_UV_REF_GET);
    if (refresh == nullptr || get == nullptr) {
        dbg_err_crash("upd_uv_crv_geom_fr_id", "the uv curve's reference refresh is not bound");
        return K_FAILED;
    }
    geom_record* old_ref = get(entity);
    refresh(part, entity);
    geom_record* new_ref = get(entity);
    if (check && entity->id > 0 && new_ref != old_ref)
        dbg_err_crash("upd_uv_crv_geom_fr_id", "Wrong reference geom.");
    return 0;
}

int update_feat_srf_outlines(sld_part* part, td_feature_record* feature) {
    if (!feature_input_ok(part, feature))
        return K_NONE_FOUND;
    const auto outline = bound_service<feat_srv_surface_outline_fn>(FEAT_SRV_SURFACE_OUTLINE);
    const bool marked_too = feat_attr_is_set(feature, FEAT_ATTR_MARKED_SRFS) != 0;
    int status = K_OK;
    for_field_records(part, feature->idtab_ptr, FIDTAB_SURF, [&](const int32_t*, void* record) {
        auto* geom = static_cast<geom_record*>(record);
        if (geom->db_type != DB_TYPE_GEOM || geom->boundary_type == BOUNDARY_REF_GEOM)
            return;
        if (geom->geom_mark == SRF_MARKED && !marked_too)
            return;
        if (outline == nullptr) {
            status = K_FAILED;
            return;
        }
        outline(geom, nullptr, nullptr, geom->outline);
    });
    if (status != K_OK)
        dbg_err_crash("update_feat_srf_outlines", "the surface outline is not bound");
    return status;
}

int settle_feat_edge_types(sld_part* part, td_feature_record* feature) {
    if (!feature_input_ok(part, feature))
        return K_NONE_FOUND;
    const auto settle = bound_service<feat_srv_settle_edge_fn>(FEAT_SRV_SETTLE_EDGE_TYPE);
    int status = K_OK;
    for_field_records(part, feature->idtab_ptr, FIDTAB_EDGE, [&](const int32_t*, void* record) {
        auto* edge = static_cast<edge_record*>(record);
        if (edge->db_type != DB_TYPE_EDGE)
            return;
        if (settle == nullptr) {
            status = K_FAILED;
            return;
        }
        settle(edge);
    });
    if (status != K_OK)
        dbg_err_crash("settle_feat_edge_types", "the edge type settling is not bound");
    return status;
}

int transform_feat(const double transform[4][3], td_feature_record* feature) {
    if (feature == nullptr)
        return K_INVALID_INPUT;
    return transform_feat_geom(transform, feature, feat_entities(feature));
}

int transform_feat_geom(const double transform[4][3], td_feature_record* feature,
                        sec_entity* entities) {
    if (transform == nullptr || feature == nullptr) {
        dbg_err_crash("transform_feat_geom", "no transform or feature");
        return K_INVALID_INPUT;
    }
    const auto move_geom = bound_service<feat_srv_transform_geom_fn>(FEAT_SRV_TRANSFORM_GEOM);
    const auto move_ents = bound_service<feat_srv_transform_ents_fn>(FEAT_SRV_TRANSFORM_ENTS);
    const auto own_step = bound_service<feat_srv_transform_step_fn>(FEAT_SRV_TRANSFORM_STEP);
    if (move_geom == nullptr || move_ents == nullptr || own_step == nullptr) {
        // Half a move would leave the feature's geometry and entities apart: nothing is moved.
        dbg_err_crash("transform_feat_geom", "the geometry transforms are not bound");
        return K_FAILED;
    }
    sld_part* part = get_cur_part();
    const int32_t form = feat_form_type(feature);
    // Copies and their sources share primitives: the copies let go of them while everything
    // moves, so that no primitive moves twice, and share them again afterwards.
    const bool copies_share = (form == 932 || form == 967 || form == 968) && feature->idtab_ptr &&
                              fidtab_fix_bit_test(feature->idtab_ptr, FIX_COPY_PRIMS_MOVE) &&
                              part && feat_fix1588_applies(feature);
    if (copies_share)
        feat_detach_copy_srf_prims(part, feature);
    if (part && part->tab_key_struct && feature->idtab_ptr) {
        fid_tab* idtab = feature->idtab_ptr;
        const int32_t n = fidtab_field_count(idtab, FIDTAB_SURF);
        for (int32_t i = 0; i < n; ++i) {
            const auto* entry =
                static_cast<const srf_id_entry*>(fidtab_field_access(idtab, FIDTAB_SURF, i));
            if (entry == nullptr || entry->srch1 == SRF_HIST_BACKUP || entry->geom_id < 0)
                continue;
            auto* geom = static_cast<geom_record*>(dbkey_get(part, entry->geom_id));
            if (geom == nullptr || geom->db_type != DB_TYPE_GEOM ||
                geom->boundary_type == BOUNDARY_REF_GEOM)
                continue;
            move_geom(geom, transform);
        }
    }
    if (copies_share)
        share_copy_srf_prims(part, feature, 0, 0);
    if (entities)
        move_ents(transform, entities);
    return own_step(part, feature->id, transform);
}

int feat_has_own_ref_ids(td_feature_record* feature) {
    if (feature == nullptr || feat_form_type(feature) != FORM_OWN_REF_IDS ||
        !is_misc_choice(feature->feat_type_ptr, CHOICE_OWN_REF_IDS))
        return 0;
    return is_own_ref_id(feature) != 0 ||
                   is_misc_choice(feature->feat_type_ptr, CHOICE_REF_IDS_KEPT)
               ? 1
               : 0;
}

int all_entries_set(void* const* entries) {
    if (entries == nullptr)
        return 0;
    const int32_t n = xar_count(&entries);
    if (n == 0)
        return 0;
    for (int32_t i = 0; i < n; ++i)
        if (entries[i] == nullptr || *static_cast<const int32_t*>(entries[i]) == 0)
            return 0;
    return 1;
}

void free_ptr_array(void*** slot) {
    if (slot == nullptr || *slot == nullptr)
        return;
    void** array = *slot;
    for (int32_t i = 0; i < xar_count(slot); ++i)
        rlsmem(array[i]);
    xar_free(slot);
}
