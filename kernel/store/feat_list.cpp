// Feature lists of a part and the part-level accessors beside them.
#include <store/feat_list.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/fid_tab.h>
#include <store/geom_records.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_subrecords.h>

#include <sectools/sec_entity.h>

#include <limits.h>
#include <string.h>

namespace {

enum : int32_t {
    ENTRY_GROWTH = 10,
    ATTR_GROWTH = 1,
    NOT_FOUND_INDEX = -1,
    HOST_ID_FIRST = -3001, // the host's own feature ids, mapped through dbkey_map
    HOST_ID_LAST = -2001,
};

// Extent below which a box counts as flat in that direction.
constexpr double k_flat_extent = 0.0003;

td_feature_record* feat_of_id(sld_part* part, int32_t id) {
    return feat_by_id(part, id);
}

int32_t list_count(const layer_entry* list) {
    return xar_count(&list);
}

int is_part_or_asm(const sld_part* part) {
    return part && is_part_or_assembly_type(part->type);
}

const layer_entry* entry_of(sld_part* part, td_feature_record* feature) {
    layer_entry** holder = feat_list_of_feature(part, feature);
    if (!holder || !feature)
        return nullptr;
    int32_t index = -1;
    if (feat_list_index(*holder, feature, &index, 1) != K_OK)
        return nullptr;
    return &(*holder)[index];
}

// Position of an id in the layer list, through the feature's cached index when still right.
int32_t cached_position(sld_part* part, int32_t id) {
    td_feature_record* feature = feat_of_id(part, id);
    if (feature) {
        int32_t index = -1;
        if (feat_list_index(part->layer_list, feature, &index, 1) == K_OK)
            return index;
        return -1;
    }
    return layer_entry_index(part->layer_list, id);
}

void max_layer_over(const layer_entry* list, int32_t* max_id, int* negative) {
    const int32_t count = list_count(list);
    for (int32_t i = 0; i < count; ++i) {
        if (list[i].layer_id > *max_id)
            *max_id = list[i].layer_id;
        if (list[i].layer_id < 0)
            *negative = 1;
    }
}

int relink_list(sld_part* part, int footer, int32_t above) {
    td_feature_record** feats = nullptr;
    const int status = collect_feats_above_layer(part, footer, above, &feats);
    if (status != K_OK)
        return status;
    const int32_t n = xar_count(&feats);
    for (int32_t i = 0; i < n; ++i)
        feats[i]->next_feat_ptr = i + 1 < n ? feats[i + 1] : nullptr;
    td_feature_record* first = n > 0 ? feats[0] : nullptr;
    if (footer) {
        part->footer->foot_first_feat_ptr = first;
    } else {
        part->first_feat_ptr = first;
        part->last_feat_ptr = n > 0 ? feats[n - 1] : nullptr;
    }
    xar_free(&feats);
    return K_OK;
}

} // namespace

td_feature_record* feat_by_id(sld_part* part, int32_t id) {
    if (!part || id < 0)
        return nullptr;
    return static_cast<td_feature_record*>(dbkey_match(nullptr, part, id, FEAT_KIND_FEATURE));
}

// --- Positions ------------------------------------------------------------------------------

int find_layer_entry(const layer_entry* list, int32_t feat_id, int32_t* index) {
    const int32_t count = list_count(list);
    for (int32_t i = 0; i < count; ++i) {
        if (list[i].feat_id == feat_id) {
            if (index)
                *index = i;
            return K_OK;
        }
    }
    if (index)
        *index = NOT_FOUND_INDEX;
    return K_NOT_FOUND;
}

int32_t layer_entry_index(const layer_entry* list, int32_t feat_id) {
    int32_t index = NOT_FOUND_INDEX;
    find_layer_entry(list, feat_id, &index);
    return index;
}

int feat_list_index(const layer_entry* list, td_feature_record* feature, int32_t* index,
                    int update) {
    if (!feature) {
        if (index)
            *index = NOT_FOUND_INDEX;
        return K_NOT_FOUND;
    }
    const int32_t cached = feature->layer_index;
    if (cached >= 0 && cached < list_count(list) && list[cached].feat_id == feature->id) {
        if (index)
            *index = cached;
        return K_OK;
    }
    int32_t found = NOT_FOUND_INDEX;
    const int status = find_layer_entry(list, feature->id, &found);
    if (status == K_OK && update)
        feature->layer_index = found;
    if (index)
        *index = found;
    return status;
}

int32_t layer_list_length(const sld_part* part) {
    return part ? list_count(part->layer_list) : 0;
}

int find_nth_layer_entry(const layer_entry* list, int32_t layer_id, int32_t n, int32_t* index) {
    const int32_t count = list_count(list);
    for (int32_t i = 0; i < count && n >= 0; ++i) {
        if (list[i].layer_id == layer_id && n-- == 0) {
            if (index)
                *index = i;
            return K_OK;
        }
    }
    if (index)
        *index = NOT_FOUND_INDEX;
    return K_NOT_FOUND;
}

layer_entry** feat_list_of_feature(sld_part* part, const td_feature_record* feature) {
    if (!is_part_or_asm(part))
        return nullptr;
    if (feature && feat_attr_is_set(feature, FEAT_ATTR_FOOTER))
        return part->footer ? &part->footer->foot_layer_list : nullptr;
    return &part->layer_list;
}

int32_t get_feat_layer_index(sld_part* part, td_feature_record* feature) {
    layer_entry** holder = feat_list_of_feature(part, feature);
    int32_t index = NOT_FOUND_INDEX;
    if (holder)
        feat_list_index(*holder, feature, &index, 1);
    return index;
}

int32_t get_feat_layer_index_by_id(sld_part* part, int32_t id) {
    if (id < 0)
        return NOT_FOUND_INDEX;
    td_feature_record* feature = feat_of_id(part, id);
    return feature ? get_feat_layer_index(part, feature) : NOT_FOUND_INDEX;
}

int32_t get_feat_layer_id(sld_part* part, td_feature_record* feature) {
    const layer_entry* entry = entry_of(part, feature);
    return entry ? entry->layer_id : 0;
}

int32_t feat_layer_id_by_id(sld_part* part, int32_t id) {
    // Ids of -3001 to -2001 are the host's own; it maps them onto keys.
    if (id >= HOST_ID_FIRST && id <= HOST_ID_LAST)
        id = dbkey_map(part, id);
    return get_feat_layer_id(part, feat_of_id(part, id));
}

int feat_layer_is_set(sld_part* part, td_feature_record* feature) {
    return is_part_or_asm(part) && get_feat_layer_id(part, feature) != 0;
}

int feat_layer_is_set_by_id(sld_part* part, int32_t id) {
    return is_part_or_asm(part) && feat_layer_id_by_id(part, id) != 0;
}

int feat_layer_state(sld_part* part, td_feature_record* feature) {
    if (!feature)
        return 4;
    if (!part)
        return 3;
    int32_t index = NOT_FOUND_INDEX;
    if (feat_list_index(part->layer_list, feature, &index, 1) != K_OK)
        return 3;
    return part->layer_list[index].layer_id == 0 ? 1 : 3;
}

td_feature_record* first_layer_feat(sld_part* part) {
    if (!part || list_count(part->layer_list) == 0)
        return nullptr;
    const int32_t id = part->layer_list[0].feat_id;
    return static_cast<td_feature_record*>(dbkey_get_typed_obj(part, id, FEAT_KIND_FEATURE));
}

int layer_step_code_of(int32_t layer_id) {
    if (layer_id == 0)
        return LAYER_STEP_REGULAR;
    return layer_id == -1 ? LAYER_STEP_MINUS_1 : LAYER_STEP_OTHER;
}

int32_t feat_layer_id_in(const layer_entry* list, int32_t count, int32_t index) {
    return index >= 0 && index < count ? list[index].layer_id : 0;
}

int next_layer_entry_feat(sld_part* part, const layer_entry* entries, int32_t count, int32_t index,
                          td_feature_record** feature, int32_t* found_index) {
    if (feature)
        *feature = nullptr;
    for (int32_t i = index + 1; i < count; ++i) {
        td_feature_record* f = feat_of_id(part, entries[i].feat_id);
        if (!f) {
            dbg_print_info("get_next_feat_quick", "Skipping NULL feat_ptr");
            continue;
        }
        if (feature)
            *feature = f;
        if (found_index)
            *found_index = i;
        return layer_step_code_of(entries[i].layer_id);
    }
    return 0;
}

int feat_order(sld_part* part, int32_t id_a, int32_t id_b, int32_t* first, int32_t* second) {
    if (!part)
        return K_FAILED;
    const int32_t pa = id_a < 0 ? -1 : cached_position(part, id_a);
    const int32_t pb = id_b < 0 ? -1 : cached_position(part, id_b);
    if (pa < 0 && pb < 0)
        return K_FAILED;
    // An id without an entry counts as later than one with an entry.
    const int a_first = pb < 0 || (pa >= 0 && pa <= pb);
    if (first)
        *first = a_first ? id_a : id_b;
    if (second)
        *second = a_first ? id_b : id_a;
    return K_OK;
}

int feat_is_after(sld_part* part, int32_t id_a, int32_t id_b) {
    if (id_a == -1 || id_b == -1)
        return 0;
    int32_t first = -1;
    if (feat_order(part, id_a, id_b, &first, nullptr) != K_OK)
        return 0;
    return first != id_a;
}

// --- Building and changing the lists --------------------------------------------------------

int32_t layer_insert_index(const layer_entry* list, int32_t layer_id) {
    const int32_t count = list_count(list);
    if (layer_id == LAYER_END_MARK_A || layer_id == LAYER_END_MARK_B)
        return count;
    for (int32_t i = 0; i < count; ++i) {
        if (list[i].layer_id == LAYER_END_MARK_A || list[i].layer_id == LAYER_END_MARK_B)
            return i;
    }
    return count;
}

int insert_layer_entry(layer_entry** list, int32_t position, int32_t feat_id, int32_t layer_id) {
    if (!list)
        return K_INVALID_INPUT;
    if (!*list)
        *list = static_cast<layer_entry*>(xar_alloc(0, sizeof(layer_entry), ENTRY_GROWTH));
    const int32_t limit = layer_insert_index(*list, layer_id);
    if (position > limit - 1)
        position = limit - 1;
    if (position < -1)
        position = -1;
    const layer_entry entry{feat_id, layer_id, 0, {0, 0}};
    return xar_insert(list, position + 1, 1, &entry) ? K_OK : K_FAILED;
}

int remove_layer_entries(layer_entry** list, const int32_t* ids, int32_t n, int32_t* missing) {
    int32_t lost = 0;
    for (int32_t k = 0; ids && k < n; ++k) {
        const int32_t index = list ? layer_entry_index(*list, ids[k]) : -1;
        if (index < 0)
            ++lost;
        else
            xar_remove(list, index, 1);
    }
    if (missing)
        *missing = lost;
    return K_OK;
}

int remove_layer_entry(layer_entry** list, int32_t id) {
    int32_t missing = 0;
    remove_layer_entries(list, &id, 1, &missing);
    return missing ? K_NOT_FOUND : K_OK;
}

void refresh_layer_count(sld_part* part) {
    if (!part)
        return;
    if (!part->layer_list) {
        part->layer_count = 0;
        return;
    }
    int32_t max_id = 0;
    int negative = 0;
    max_layer_over(part->layer_list, &max_id, &negative);
    if (part->footer)
        max_layer_over(part->footer->foot_layer_list, &max_id, &negative);
    part->layer_count = max_id > 0 ? max_id + 1 : (negative ? 2 : 1);
}

int32_t validate_insert_layer_id(sld_part* part) {
    if (!part)
        return -1;
    // Part attribute 25 keeps the insert layer id whatever the lists carry.
    if (part->insert_layer_id >= 1 && !get_part_attr(part, 25)) {
        int32_t index = -1;
        const int in_main =
            find_nth_layer_entry(part->layer_list, part->insert_layer_id, 0, &index) == K_OK;
        const int in_footer =
            part->footer && find_nth_layer_entry(part->footer->foot_layer_list,
                                                 part->insert_layer_id, 0, &index) == K_OK;
        if (!in_main && !in_footer)
            part->insert_layer_id = -1;
    } else if (part->insert_layer_id < 1) {
        part->insert_layer_id = -1;
    }
    return part->insert_layer_id;
}

int collect_feats_above_layer(sld_part* part, int footer, int32_t above, td_feature_record*** out) {
    if (!part || !out)
        return K_INVALID_INPUT;
    const layer_entry* list =
        footer ? (part->footer ? part->footer->foot_layer_list : nullptr) : part->layer_list;
    if (!list)
        return K_NOT_FOUND;
    *out = static_cast<td_feature_record**>(xar_alloc(0, sizeof(td_feature_record*), 8));
    const int32_t count = list_count(list);
    for (int32_t i = 0; i < count; ++i) {
        if (list[i].layer_id != 0 && list[i].layer_id <= above)
            continue;
        td_feature_record* f = feat_of_id(part, list[i].feat_id);
        if (f) {
            f->layer_index = i;
            xar_append(out, 1, &f);
        }
    }
    return K_OK;
}

int relink_feat_chain(sld_part* part, int32_t above) {
    return relink_list(part, 0, above);
}

int relink_footer_feat_chain(sld_part* part, int32_t above) {
    if (!part || !part->footer)
        return K_NOT_FOUND;
    return relink_list(part, 1, above);
}

int compact_feat_list(sld_part* part) {
    if (!part)
        return K_INVALID_INPUT;
    if (!part->layer_list)
        return K_NO_TABLE;
    for (int32_t i = list_count(part->layer_list) - 1; i >= 0; --i) {
        const layer_entry& e = part->layer_list[i];
        if (e.layer_id == 0 || e.layer_id == LAYER_KEPT || e.layer_id == LAYER_END_MARK_A)
            continue;
        td_feature_record* f = feat_of_id(part, e.feat_id);
        const int32_t form = feat_form_type(f);
        const int placeholder = form == FEAT_FORM_PLACEHOLDER;
        if (form == FEAT_FORM_KEEP_ENTRY || (placeholder && e.layer_id == LAYER_PLACEHOLDER) ||
            (!placeholder && e.layer_id == LAYER_SET_ASIDE))
            continue;
        xar_remove(&part->layer_list, i, 1);
    }
    const int status = relink_feat_chain(part, INT_MAX);
    refresh_layer_count(part);
    return status;
}

// --- Part-level accessors -------------------------------------------------------------------

int is_part_or_assembly_type(int32_t type) {
    return type == MODEL_TYPE_ASSEMBLY || type == MODEL_TYPE_PART;
}

int is_assembly_model(const sld_part* part) {
    return part && part->type == MODEL_TYPE_ASSEMBLY;
}

int is_part_model(const sld_part* part) {
    return part && part->type == MODEL_TYPE_PART;
}

void* get_first_quilt(const sld_part* part) {
    if (!part)
        part = get_cur_part();
    return part ? part->first_quilt_ptr : nullptr;
}

int get_part_attr(const sld_part* part, int32_t n) {
    if (!is_part_or_asm(part) || n < 1 || !part->attrib_array)
        return 0;
    const int32_t word = (n - 1) / 32;
    if (word >= part->attrib_count || word >= xar_count(&part->attrib_array))
        return 0;
    return (uint32_t(part->attrib_array[word]) >> ((n - 1) % 32)) & 1u;
}

int32_t set_part_attr_bit(int32_t bit, int32_t** array) {
    if (!array || bit < 0)
        return 0;
    const int32_t words = bit / 32 + 1;
    if (xar_count(array) < words &&
        !xar_alloc_or_resize(array, words, sizeof(int32_t), ATTR_GROWTH))
        return xar_count(array);
    (*array)[bit / 32] |= int32_t(1u << (bit % 32));
    return xar_count(array);
}

void clear_part_attr_bit(int32_t bit, int32_t* array) {
    if (array && bit >= 0 && bit / 32 < xar_count(&array))
        array[bit / 32] &= ~int32_t(1u << (bit % 32));
}

void refresh_part_attr_count(sld_part* part, int zero) {
    if (part)
        part->attrib_count = zero ? 0 : xar_count(&part->attrib_array);
}

int get_part_outline(const sld_part* part, const double (*transform)[3], double box[2][3]) {
    if (!part)
        part = get_cur_part();
    if (!part || !box)
        return K_INVALID_INPUT;
    if (transform)
        transform_outline(transform, &part->outline[0][0], &box[0][0]);
    else
        memcpy(box, part->outline, sizeof(part->outline));
    return K_OK;
}

int store_outline_box(sld_part* part, int32_t n, const double box[2][3]) {
    if (!part || !box || n < 1 || n > OUTLINE_BOX_COUNT)
        return K_OK;
    if (!part->outline_boxes_made) {
        memset(part->outline_boxes, 0, sizeof(part->outline_boxes));
        part->outline_boxes_made = 1;
    }
    memcpy(part->outline_boxes[n - 1], box, sizeof(part->outline_boxes[0]));
    return K_OK;
}

void widen_flat_box(double box[2][3]) {
    double extent[3];
    int flat = 0;
    double wide_sum = 0.0;
    for (int j = 0; j < 3; ++j) {
        extent[j] = box[1][j] - box[0][j];
        if (extent[j] < k_flat_extent)
            ++flat;
        else
            wide_sum += extent[j];
    }
    if (flat == 0 || flat == 3)
        return;
    // Half the mean of the extents that are not flat, on each side.
    const double pad = 0.5 * wide_sum / (3 - flat);
    for (int j = 0; j < 3; ++j) {
        if (extent[j] < k_flat_extent) {
            box[0][j] -= pad;
            box[1][j] += pad;
        }
    }
}

int remove_lo_from_part(sld_part* part, int32_t lo_id) {
    if (!part)
        return K_INVALID_INPUT;
    int removed = 0;
    for (logical_object** link = &part->first_lo_ptr; *link;) {
        if ((*link)->lo_id == lo_id) {
            logical_object* gone = *link;
            *link = gone->next_lo_ptr;
            gone->next_lo_ptr = nullptr;
            ++removed;
        } else {
            link = &(*link)->next_lo_ptr;
        }
    }
    return removed ? K_OK : K_NOT_FOUND;
}

void set_part_size(double size) {
    set_accuracy_size(size);
}

int32_t feat_date_stamp(void) {
    return FEAT_DATE_STAMP;
}

int feat_attr136_or_154_157(const td_feature_record* feature) {
    return feat_attr_is_set(feature, 136) || feat_attr_154_or_157_set(feature);
}

int compare_uint(const void* a, const void* b) {
    const uint32_t x = *static_cast<const uint32_t*>(a);
    const uint32_t y = *static_cast<const uint32_t*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// ---- Section entities of a feature

namespace {

// Visits one entity; answers true when it has the id (never with id -1, which collects).
bool entity_has_id(sec_entity* entity, int32_t id, void*** list) {
    if (id == -1) {
        if (list)
            xar_append(list, 1, &entity);
        return false;
    }
    return entity->id == id;
}

} // namespace

int feat_has_entity(const td_feature_record* feature, int32_t id, void*** list) {
    if (feature == nullptr)
        return 0;
    if (id == -1 && list && *list == nullptr)
        *list = static_cast<void**>(xar_alloc(0, sizeof(void*), ENTRY_GROWTH));
    for (sec_entity* e = reinterpret_cast<sec_entity*>(feature->entity); e; e = e->next_line_ptr) {
        if (entity_has_id(e, id, list))
            return 1;
        const int32_t code = e->type & SEC_TYPE_CODE_MASK;
        if (code == SEC_ENT_COMPCRV) {
            const sec_compref* refs = reinterpret_cast<sec_compcrv*>(e)->comprefs;
            for (int32_t i = 0; i < xar_count(&refs); ++i)
                if (refs[i].component_ptr && entity_has_id(refs[i].component_ptr, id, list))
                    return 1;
        } else if (code == SEC_ENT_CRV_SET) {
            const auto* set = reinterpret_cast<sec_crv_set_ent*>(e);
            for (sec_entity* m = set->first_ent; m; m = m->next_line_ptr) {
                if (entity_has_id(m, id, list))
                    return 1;
                if (m == set->last_ent)
                    break;
            }
        }
    }
    return 0;
}
