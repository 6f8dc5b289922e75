// Adding features to a part's lists, and the insert cycle: a feature set aside behind an insert
// point is brought back as the current feature, then finished (regular again, back in the chain)
// or abandoned (a placeholder again).
#include <store/feat_list.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_create.h>
#include <store/feat_helpers.h>
#include <store/fidtab_field.h>
#include <store/geom_alloc.h>
#include <store/id_context.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>

#include "store_reach.h"

namespace {

layer_entry* insert_entry_of(sld_part* part, td_feature_record* feature) {
    layer_entry** holder = feat_list_of_feature(part, feature);
    int32_t index = -1;
    if (!holder || feat_list_index(*holder, feature, &index, 1) != K_OK)
        return nullptr;
    return &(*holder)[index];
}

// The checks every step of the insert cycle makes first.
int cycle_check(sld_part* part, td_feature_record* feature) {
    if (!part || !feature)
        return K_INVALID_INPUT;
    return part == get_cur_part() ? K_OK : K_NOT_CURRENT_PART;
}

int insert_in_chain(const sld_part* part, const td_feature_record* feature) {
    for (const td_feature_record* f = part->first_feat_ptr; f; f = f->next_feat_ptr)
        if (f == feature)
            return 1;
    return 0;
}

void end_turn(void) {
    swap_cur_feat(nullptr);
    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
}

// A feature that gives up its turn, or is set aside, loses its regeneration backup with the
// records parked in it: nothing else owns them once the feature no longer regenerates. The
// backup belongs to the regeneration support, reached by name.
void release_backup_of(sld_part* part, td_feature_record* feature) {
    using store_reach::release_feat_backup_fn;
    if (feature->idtab_ptr == nullptr)
        return;
    if (const auto release = store_reach::bound<release_feat_backup_fn>("release_feat_backup")) {
        cur_part_guard guard(part);
        release(feature->idtab_ptr, 1, feature);
    }
}

// Steps that belong to other families and run at fixed points of the cycle. Each is here under the
// name of what it does until its family exists; each then answers as when there is nothing to do.
//
// The regeneration support's roll-back of the part to just before a feature: answers the feature
// it stopped at. With no geometry to roll back, that is the feature itself.
int rollback_part_to_feat_step(sld_part*, td_feature_record* feature, td_feature_record** stopped) {
    *stopped = feature;
    return K_OK;
}
// After features were set aside: the merged-surface lists and the part's topology brought in step.
void refresh_part_after_set_aside(sld_part*) {}
// Before the part outline of a regenerated feature: the part's geometry check (the regeneration
// support's, reached by name; a part that fails it is reported and the updates go on), then the
// tidy-ups of trajectories and intersections and the id table's tidying, which come with their
// families.
void regen_steps_before_settle(sld_part* part, td_feature_record*, geom_record*) {
    using store_reach::valid_part_geometry_fn;
    if (const auto check = store_reach::bound<valid_part_geometry_fn>("valid_part_geometry")) {
        if (check(part) != K_OK)
            dbg_err_crash("post_regen_updates", "invalid geometry");
    }
}
void regen_steps_after_settle(sld_part*, td_feature_record*, geom_record*) {}

} // namespace

int insert_feat_entry(sld_part* part, td_feature_record* feature, td_feature_record* after,
                      int32_t position, int32_t layer_id) {
    layer_entry** list = feat_list_of_feature(part, feature);
    if (!list || !feature)
        return K_INVALID_INPUT;
    if (position < -1) {
        const int32_t insert_id = validate_insert_layer_id(part);
        if (insert_id < 0) {
            position = layer_insert_index(*list, layer_id) - 1;
        } else if (is_comp_of_skeleton_model_solid(feature)) {
            int32_t first = -1;
            find_nth_layer_entry(*list, insert_id, 0, &first);
            position = first < 0 ? -1 : first - 1;
        } else {
            position = after ? layer_entry_index(*list, after->id) : -1;
        }
    }
    const int status = insert_layer_entry(list, position, feature->id, layer_id);
    if (status == K_OK)
        feat_list_index(*list, feature, nullptr, 1);
    return status;
}

td_feature_record* insert_feat_chain(sld_part* part, td_feature_record* after,
                                     td_feature_record* chain) {
    if (!is_part_or_assembly_type(part ? part->type : 0) || !chain)
        return nullptr;
    int32_t position = after ? layer_entry_index(part->layer_list, after->id) : -1;
    if (after && position < 0)
        return nullptr; // an anchor outside the list would split list and chain
    td_feature_record* last = chain;
    for (td_feature_record* f = chain; f; f = f->next_feat_ptr) {
        if (insert_layer_entry(&part->layer_list, position, f->id, LAYER_REGULAR) == K_OK)
            f->layer_index = ++position;
        last = f;
    }
    td_feature_record** link = after ? &after->next_feat_ptr : &part->first_feat_ptr;
    last->next_feat_ptr = *link;
    *link = chain;
    if (!last->next_feat_ptr)
        part->last_feat_ptr = last;
    return last;
}

td_feature_record* feat_chain_next_after(sld_part* part, const td_feature_record* feature) {
    if (!part || !feature)
        return nullptr;
    for (td_feature_record* f = part->first_feat_ptr; f; f = f->next_feat_ptr)
        if (f == feature)
            return f->next_feat_ptr;
    return nullptr;
}

int create_placeholder_feat(sld_part* part, td_feature_record* before, td_feature_record** out) {
    if (!part || !out)
        return K_INVALID_INPUT;
    *out = nullptr;
    if (part != get_cur_part())
        return K_NOT_CURRENT_PART;
    layer_entry** list = feat_list_of_feature(part, nullptr);
    if (!list)
        return K_INVALID_INPUT;
    int32_t before_index = -1;
    if (before && feat_list_index(*list, before, &before_index, 1) != K_OK)
        return K_INVALID_INPUT;
    td_feature_record* feature = nullptr;
    if (init_tal_feat(part, &feature, 1, -1, FEAT_NEW_ID, 1) != K_OK || !feature)
        return K_NONE_FOUND;
    put_feat_has_curves_attr(feature);
    fidtab_field_alloc(feature->idtab_ptr, FIDTAB_MISC, 0);
    feature->feat_type_ptr->type = FEAT_FORM_PLACEHOLDER;
    const int32_t position = before ? before_index - 1 : xar_count(list) - 1;
    insert_layer_entry(list, position, feature->id, LAYER_PLACEHOLDER);
    feat_list_index(*list, feature, nullptr, 1);
    refresh_layer_count(part);
    dbkey_item_changed(part, feature->id);
    *out = feature;
    return K_OK;
}

int create_placeholder_feat_checked(sld_part* part, td_feature_record* before,
                                    td_feature_record** out) {
    if (!out)
        return K_INVALID_INPUT;
    *out = nullptr;
    if (!part || part != get_cur_part())
        return K_NOT_CURRENT_PART;
    if (!part->layer_list || feat_chain_next_after(part, before))
        return K_NO_TABLE;
    return create_placeholder_feat(part, before, out);
}

int post_regen_updates(sld_part* part, td_feature_record* feature, geom_record* geoms) {
    if (!part || !feature)
        return K_MISSING_RECORD;
    regen_steps_before_settle(part, feature, geoms);
    // The feature's surfaces get their outlines and its edges their settled types; each reports
    // what it cannot do, and the updates go on.
    update_feat_srf_outlines(part, feature);
    settle_feat_edge_types(part, feature);
    regen_steps_after_settle(part, feature, geoms);
    // The outline last: it reads what the steps before it settled.
    return update_part_outline(part, feature);
}

int find_feat_by_id_order(sld_part* part, int32_t id, td_feature_record** before,
                          td_feature_record** feature) {
    if (before)
        *before = nullptr;
    if (feature)
        *feature = nullptr;
    if (!part)
        return K_INVALID_INPUT;
    td_feature_record* previous = nullptr;
    td_feature_record* f = get_first_feat(part, nullptr);
    // The first feature may itself be one the walk passes over.
    if (f && get_feat_layer_id(part, f) != LAYER_REGULAR)
        f = get_next_active_feat(part, f);
    for (; f && f->id < id; f = get_next_active_feat(part, f))
        previous = f;
    if (before)
        *before = previous;
    if (feature)
        *feature = f;
    return previous || f ? K_OK : K_NOT_FOUND;
}

void set_feat_regen_date_now(td_feature_record* feature) {
    if (feature && feature->idtab_ptr && feature->idtab_ptr->feat_dates_ptr)
        feature->idtab_ptr->feat_dates_ptr->regen_date = feat_date_stamp();
}

int resume_feat(sld_part* part, td_feature_record* feature) {
    const int status = cycle_check(part, feature);
    if (status != K_OK)
        return status;
    layer_entry* entry = insert_entry_of(part, feature);
    if (!entry || entry->layer_id == LAYER_REGULAR)
        return K_INVALID_INPUT;
    entry->layer_id = LAYER_REGULAR;
    swap_cur_feat(feature);
    set_fid_mode(KEY_REUSE, feature->idtab_ptr, feature->id);
    return K_OK;
}

int finish_cur_feat(sld_part* part, td_feature_record* feature) {
    const int status = cycle_check(part, feature);
    if (status != K_OK)
        return status;
    if (feature != get_cur_feat())
        return K_INVALID_INPUT;
    post_regen_updates(part, feature, part->frst_geom_ptr);
    set_feat_regen_date_now(feature);
    if (!insert_in_chain(part, feature)) {
        feature->next_feat_ptr = nullptr;
        if (part->last_feat_ptr)
            part->last_feat_ptr->next_feat_ptr = feature;
        else
            part->first_feat_ptr = feature;
        part->last_feat_ptr = feature;
    }
    refresh_layer_count(part);
    end_turn();
    return K_OK;
}

int abandon_cur_feat(sld_part* part, td_feature_record* feature) {
    const int status = cycle_check(part, feature);
    if (status != K_OK)
        return status;
    if (feature != get_cur_feat())
        return K_INVALID_INPUT;
    // Its geometry leaves the part (keys, the part's quilt and logical-object lists), then what
    // is left of its backup; its id table keeps the histories for its next turn.
    feat_release_regen_data(part, feature, 0, 1);
    release_backup_of(part, feature);
    layer_entry* entry = insert_entry_of(part, feature);
    if (entry)
        entry->layer_id = LAYER_PLACEHOLDER;
    refresh_layer_count(part);
    end_turn();
    return K_OK;
}

int move_placeholder_entry(sld_part* part, td_feature_record* feature, td_feature_record* before) {
    const int status = cycle_check(part, feature);
    if (status != K_OK)
        return status;
    const layer_entry* entry = insert_entry_of(part, feature);
    if (!entry || entry->layer_id != LAYER_PLACEHOLDER || feature == before)
        return K_INVALID_INPUT;
    if (before) {
        const layer_entry* target = insert_entry_of(part, before);
        if (!target || target->layer_id != LAYER_PLACEHOLDER)
            return K_INVALID_INPUT;
    }
    layer_entry** list = feat_list_of_feature(part, feature);
    remove_layer_entry(list, feature->id);
    const int32_t position =
        before ? layer_entry_index(*list, before->id) - 1 : xar_count(list) - 1;
    const int moved = insert_layer_entry(list, position, feature->id, LAYER_PLACEHOLDER);
    feat_list_index(*list, feature, nullptr, 1);
    return moved;
}

int notify_feat_state(sld_part* part, td_feature_record* feature, int32_t state) {
    if (!part || !feature)
        return K_INVALID_INPUT;
    int32_t* ids = nullptr;
    collect_fid_tab_ids(part, feature, FID_VISIT_IMPORTS | FID_VISIT_ALL_MISC, &ids);
    const int32_t n = xar_count(&ids);
    for (int32_t i = 0; i < n; ++i)
        dbkey_item_set_state(part, ids[i], state);
    xar_free(&ids);
    return dbkey_item_set_state(part, feature->id, state);
}

int suspend_feats_from(sld_part* part, td_feature_record* feature) {
    const int status = cycle_check(part, feature);
    if (status != K_OK)
        return status;
    const layer_entry* entry = insert_entry_of(part, feature);
    if (!entry || entry->layer_id != LAYER_REGULAR || !insert_in_chain(part, feature))
        return K_INVALID_INPUT;
    td_feature_record* stopped = nullptr;
    rollback_part_to_feat_step(part, feature, &stopped);
    td_feature_record* previous = nullptr;
    for (td_feature_record* f = part->first_feat_ptr; f != feature; f = f->next_feat_ptr)
        previous = f;
    if (previous)
        previous->next_feat_ptr = nullptr;
    else
        part->first_feat_ptr = nullptr;
    part->last_feat_ptr = previous;
    for (td_feature_record* f = feature; f;) {
        td_feature_record* next = f->next_feat_ptr;
        layer_entry* e = insert_entry_of(part, f);
        if (e)
            e->layer_id =
                feat_form_type(f) == FEAT_FORM_PLACEHOLDER ? LAYER_PLACEHOLDER : LAYER_SET_ASIDE;
        release_backup_of(part, f);
        f->next_feat_ptr = nullptr;
        dbkey_item_changed(part, f->id);
        f = next;
    }
    part->layer_count = 2;
    refresh_part_after_set_aside(part);
    if (previous)
        update_part_outline(part, previous);
    return stopped == feature ? K_OK : K_NONE_FOUND;
}

int delete_placeholder_feat(sld_part* part, td_feature_record* feature) {
    const int status = cycle_check(part, feature);
    if (status != K_OK)
        return status;
    const layer_entry* entry = insert_entry_of(part, feature);
    if (feat_form_type(feature) != FEAT_FORM_PLACEHOLDER || !entry ||
        entry->layer_id != LAYER_PLACEHOLDER || insert_in_chain(part, feature))
        return K_INVALID_INPUT;
    if (get_cur_feat() == feature)
        swap_cur_feat(nullptr);
    notify_feat_state(part, feature, DBKEY_ITEM_DELETED);
    remove_layer_entry(feat_list_of_feature(part, feature), feature->id);
    refresh_layer_count(part);
    dbkey_put(part, nullptr, feature->id);
    // A placeholder creates no records of its own: its id table, type block and name are all
    // it holds.
    release_feat_record(feature);
    return K_OK;
}
