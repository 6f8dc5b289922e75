// Copy stamps of models and the change stamp a copied-geometry feature compares with its own.
#include <store/copy_stamp.h>

#include <kernel/status.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_list.h>
#include <store/fix_bits.h>
#include <store/model_pobj.h>
#include <store/part.h>
#include <store/part_subrecords.h>
#include <store/revnum.h>

#include <regen/part_backup.h>
#include <xml/pobj.h>

#include <qb/har.h>
#include <qb/mem.h>
#include <qb/xar.h>

namespace {

// The stamps of the models that have one, in order of creation (growable array).
struct cs_entry {
    const sld_part* model;
    copy_stamp* stamp;
};
cs_entry* g_stamps = nullptr;

constexpr int32_t k_feature_kind = 3;
constexpr int32_t k_no_id = 4;

bool cs_is_feature(const td_feature_record* f) {
    return f != nullptr && f->t_feature == k_feature_kind;
}

bool cs_part_or_assembly(const sld_part* model) {
    return model != nullptr && is_part_or_assembly_type(model->type) != 0;
}

copy_stamp* cs_stamp_of(const sld_part* model, bool create) {
    for (int32_t i = 0; i < xar_count(&g_stamps); ++i)
        if (g_stamps[i].model == model)
            return g_stamps[i].stamp;
    if (!create)
        return nullptr;
    auto* stamp = static_cast<copy_stamp*>(getmem(sizeof(copy_stamp)));
    stamp->feat_id = -1;
    stamp->persistent = nullptr;
    if (g_stamps == nullptr)
        g_stamps = static_cast<cs_entry*>(xar_alloc(0, sizeof(cs_entry), 4));
    const cs_entry entry = {model, stamp};
    xar_append(&g_stamps, 1, &entry);
    return stamp;
}

// The persistent id of a feature's increment, when it has a time stamp.
const uobj_id* cs_time_stamp(const td_feature_record* f) {
    if (!cs_is_feature(f) || f->topology_increment == nullptr)
        return nullptr;
    return static_cast<const uobj_id*>(f->topology_increment->time_stamp);
}

// Second word x 65536 + first word, in the 32 bits of the stamp (it wraps).
int32_t cs_from_id(const uobj_id* id) {
    if (id == nullptr)
        return -1;
    const uint32_t value =
        static_cast<uint32_t>(id->time_usec) * 65536u + static_cast<uint32_t>(id->time_sec);
    return static_cast<int32_t>(value);
}

// The model's persistent id, through the name list of its model type; null when it has none.
uobj_id* cs_model_persistent_id(const sld_part* model) {
    uobj_id* id = nullptr;
    if (get_model_persistent_id(model, &id) != K_OK) {
        uobj_free(id);
        return nullptr;
    }
    return id;
}

td_feature_record* cs_feature_of(const sld_part* model, int32_t id) {
    for (td_feature_record* f = model != nullptr ? model->first_feat_ptr : nullptr; f != nullptr;
         f = f->next_feat_ptr)
        if (f->id == id)
            return f;
    return nullptr;
}

td_feature_record* cs_last_feature(const sld_part* model) {
    td_feature_record* last = nullptr;
    for (td_feature_record* f = model->first_feat_ptr; f != nullptr; f = f->next_feat_ptr)
        last = f;
    return last;
}

// Ids of the feature's id table: surfaces, edges, miscellaneous and logical objects; -1
// without a table.
int32_t cs_idtab_size(const td_feature_record* f) {
    const fid_tab* t = f->idtab_ptr;
    if (t == nullptr)
        return -1;
    return xar_count(&t->srf_id_tab_ptr) + har_total(t->edg_id_tab_ptr) +
           xar_count(&t->misc_id_tab_ptr) + xar_count(&t->lo_id_tab_ptr);
}

// The persistent stamp of `source` before its feature `feat_id`, -1 when there is none.
int32_t cs_persistent(sld_part* source, int32_t feat_id, sld_part* model) {
    td_feature_record* last = nullptr;
    td_feature_record* highest = nullptr;
    for (td_feature_record* f = source->first_feat_ptr; f != nullptr && f->id != feat_id;
         f = f->next_feat_ptr) {
        last = f;
        if (highest == nullptr || get_feat_revnum(f) > get_feat_revnum(highest))
            highest = f;
    }
    if (last != nullptr && last != highest && feat_rev_is_older(last) == 0)
        highest = last;
    td_feature_record* used = nullptr;
    sld_part* in_use = model;
    if (cs_is_feature(last) && cs_part_or_assembly(model)) {
        if (is_subtable_key(last->id) != 0) {
            used = last;
            in_use = source;
        } else if (get_part_attr(source, COPY_STAMP_PART_ATTR) != 0) {
            return -1;
        } else {
            used = cs_feature_of(model, highest->id);
        }
    }
    if (const uobj_id* id = cs_time_stamp(used))
        return cs_from_id(id);
    if (in_use == nullptr)
        return -1;
    copy_stamp* stamp = cs_stamp_of(in_use, false);
    if (stamp == nullptr) {
        set_copy_stamp(in_use, cs_last_feature(in_use));
        stamp = cs_stamp_of(in_use, false);
    }
    return stamp != nullptr ? cs_from_id(stamp->persistent) : -1;
}

int32_t cs_summed(sld_part* source, int32_t feat_id, int32_t mode, sld_part* model) {
    int32_t sum = 0;
    if (model != nullptr)
        sum = get_obj_revnum(model, 1) + get_obj_revnum(model, 2);
    const int32_t n = xar_count(&source->layer_list);
    for (int32_t i = 0; i < n; ++i) {
        const layer_entry& entry = source->layer_list[i];
        if (entry.feat_id == feat_id)
            break;
        sum += entry.feat_id + entry.layer_id;
        if (const td_feature_record* f = cs_feature_of(source, entry.feat_id)) {
            const int32_t revnum = get_feat_revnum(f);
            sum += (mode == 1 ? revnum * i : revnum) + cs_idtab_size(f);
        }
    }
    return sum;
}

// The model the host shows for `source` under fix 878, unless the host names the source a
// flexible copy model: the host's hooks. They wait for the host binding; until then the source
// is its own visible model.
sld_part* cs_user_visible_model(sld_part* source) {
    return source;
}

} // namespace

extern "C" {

copy_stamp* get_copy_stamp(const sld_part* model) {
    return model != nullptr ? cs_stamp_of(model, false) : nullptr;
}

void release_copy_stamp(const sld_part* model) {
    for (int32_t i = 0; i < xar_count(&g_stamps); ++i) {
        if (g_stamps[i].model != model)
            continue;
        uobj_free(g_stamps[i].stamp->persistent);
        rlsmem(g_stamps[i].stamp);
        xar_remove(&g_stamps, i, 1);
        break;
    }
    if (xar_count(&g_stamps) == 0)
        xar_free(&g_stamps);
}

int set_copy_stamp(sld_part* model, td_feature_record* feature) {
    if (model == nullptr)
        return K_INVALID_INPUT;
    copy_stamp* stamp = cs_stamp_of(model, true);
    stamp->feat_id = cs_is_feature(feature) ? feature->id : -1;
    if (cs_time_stamp(feature) != nullptr) {
        uobj_id* id = cs_model_persistent_id(model);
        uobj_free(stamp->persistent);
        stamp->persistent = id;
    }
    return stamp->persistent != nullptr ? K_OK : k_no_id;
}

int32_t model_change_stamp(sld_part* source, int32_t feat_id, int32_t mode, sld_part* model) {
    if (!cs_part_or_assembly(source))
        return -1;
    int32_t stamp = -1;
    if (mode == -1)
        stamp = cs_persistent(source, feat_id, model);
    if (stamp == -1)
        stamp = cs_summed(source, feat_id, mode, model);
    return stamp;
}

int copy_geom_is_current(sld_part* model, td_feature_record* feature, sld_part* source,
                         td_feature_record* source_feature) {
    if (model == nullptr || !cs_is_feature(feature) || feat_block_type_1061(feature) == 0 ||
        feature->dat_ptr == nullptr || source_feature == nullptr)
        return 0;
    const auto* data = static_cast<const cutcpy_data*>(feature->dat_ptr);
    if (feat_fix_is_on(feature, COPY_STAMP_FIX_USER_VISIBLE) != 0)
        source = cs_user_visible_model(source);
    if (source == nullptr)
        return 0;
    int32_t pair[2] = {0, 0};
    int32_t mode = 0;
    if (feat_fix_is_on(feature, COPY_STAMP_FIX_FEATURE_PAIR) != 0) {
        td_feature_record* before = nullptr;
        int32_t count = 0;
        for (td_feature_record* f = source->first_feat_ptr; f != nullptr && f != source_feature;
             f = f->next_feat_ptr) {
            before = f;
            ++count;
        }
        pair[0] = before != nullptr ? before->id : -1;
        pair[1] = count;
        mode = -1;
    } else {
        pair[0] = get_obj_revnum(source, 1);
        pair[1] = get_obj_revnum(source, 2);
        mode = feat_fix_is_on(feature, COPY_STAMP_FIX_POSITION_MODE) != 0 ? 1 : 0;
    }
    const int32_t stamp = model_change_stamp(model, source_feature->id, mode, source);
    if (get_part_attr(model, COPY_STAMP_PART_ATTR) == 0 &&
        !(data->geom_revnum == -1 && data->cosm_revnum == -1))
        return data->geom_revnum == pair[0] &&
               stamp - pair[1] == data->magic_number - data->cosm_revnum;
    return stamp == data->magic_number;
}

} // extern "C"
