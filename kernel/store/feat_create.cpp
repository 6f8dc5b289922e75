// Creation of features and of the default models, the feature date tests, the part attribute
// setters and the part's largest size.
#include <store/feat_create.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_list.h>
#include <store/fid_tab.h>
#include <store/fidtab_field.h>
#include <store/fix_bits.h>
#include <store/history.h>
#include <store/id_context.h>
#include <store/idhist.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <store/tmp_feats.h>

namespace {

// Release stamp of a date: major * 1000 + minor.
constexpr int32_t DATE_MAJOR_SCALE = 1000;

qb_pool* g_feat_pool = nullptr;

struct saved_context {
    int32_t mode = KEY_NONE;
    fid_tab* idtab = nullptr;
    int32_t feat_id = K_NOT_USED;
};

// A temporary feature set of the current part is put aside before a feature is created outside
// it, so that the new feature's keys do not land among the set's.
void set_aside_tmp_features_of_cur_part(void) {
    set_aside_tmp_features(nullptr);
}

void set_model_header(td_feature_record* feature, const sld_part* part) {
    model_header header{};
    copy_model(part, &header);
    feature->model_id = header.id;
    feature->model_type = header.type;
    feature->model_keys = header.tab_key_struct;
}

// Fills a new record: kind 3, flags clear, out of every chain, with a new id table, local data,
// type block, the model's header and its own ids unset.
void init_feat_fields(td_feature_record* feature, const sld_part* part) {
    feature->t_feature = FEAT_KIND_FEATURE;
    feature->indep_attributes = 0;
    feature->next_feat_ptr = nullptr;
    feature->layer_index = -1;
    alloc_fid_tab(&feature->idtab_ptr, 1);
    for (void*& data : feature->local_data)
        data = xar_alloc(0, sizeof(void*), FEAT_LOCAL_DATA_GROWTH);
    feature->feat_type_ptr = alloc_feat_type_data();
    set_model_header(feature, part);
    for (int32_t& id : feature->own_ids)
        id = -1;
}

// Registers the feature in the part's key table: K_OK with its id set, or the reason it cannot
// be (nothing registered then).
int register_feat(sld_part* part, td_feature_record* feature, int notify, int32_t selector,
                  int32_t id) {
    if (!part) {
        feature->id = -1;
        return K_OK;
    }
    if (id == FEAT_NEW_ID) {
        feature->id = dbkey_add(part, feature, notify, selector);
        return feature->id >= 0 ? K_OK : K_NO_TABLE;
    }
    // A key that holds a record already would lose that record.
    int32_t index = 0;
    const int32_t selector_of_id = key_split(id, &index);
    if (index < dbkey_count_in(part, selector_of_id) && dbkey_get(part, id)) {
        dbg_err_crash("init_tal_feat", "id %d is taken", id);
        return K_INVALID_INPUT;
    }
    const int status = dbkey_put(part, feature, id);
    if (status == K_OK)
        feature->id = id;
    return status;
}

void append_to_chain(sld_part* part, td_feature_record* feature) {
    td_feature_record* last = part->last_feat_ptr;
    if (!last)
        for (last = part->first_feat_ptr; last && last->next_feat_ptr; last = last->next_feat_ptr) {
        }
    if (last)
        last->next_feat_ptr = feature;
    else
        part->first_feat_ptr = feature;
    feature->next_feat_ptr = nullptr;
    part->last_feat_ptr = feature;
}

// The new feature's entry follows the feature of the list's last entry when that one is
// registered, else the feature that was last in the chain; the head when there is neither.
void insert_new_entry(sld_part* part, td_feature_record* feature, td_feature_record* prev_last) {
    const int32_t n = layer_list_length(part);
    td_feature_record* anchor = n > 0 ? feat_by_id(part, part->layer_list[n - 1].feat_id) : nullptr;
    if (!anchor)
        anchor = prev_last;
    int32_t position = anchor ? layer_entry_index(part->layer_list, anchor->id) : -1;
    if (anchor && position < 0)
        position = -2; // an anchor without an entry: the end of the insertable range
    insert_feat_entry(part, feature, anchor, position, LAYER_REGULAR);
}

int date_is_less(const fid_tab* idtab, int32_t major, int32_t minor, bool creation,
                 const char* routine) {
    if (!idtab && id_context_has_table())
        idtab = cur_id_table();
    if (!idtab || !idtab->feat_dates_ptr) {
        dbg_err_crash(routine, "cannot find idtab_ptr");
        return 0;
    }
    const int32_t date =
        creation ? idtab->feat_dates_ptr->creat_date : idtab->feat_dates_ptr->regen_date;
    return date < major * DATE_MAJOR_SCALE + minor;
}

bool is_solid(const sld_part* part, const char* routine) {
    if (part && is_part_or_assembly_type(part->type))
        return true;
    dbg_err_crash(routine, "non-solid passed!");
    return false;
}

} // namespace

void* getmem_for_feat(size_t size) {
    if (size != sizeof(td_feature_record)) {
        dbg_err_crash("getmem_for_feat", "size (%d) != sizeof (G_creation_env)",
                      static_cast<int>(size));
        return nullptr;
    }
    if (!g_feat_pool)
        g_feat_pool = alloc_pool(sizeof(td_feature_record));
    return pool_getmem(g_feat_pool);
}

feat_type* alloc_feat_type_data(void) {
    auto* type = static_cast<feat_type*>(getmem(sizeof(feat_type)));
    type->table_id = -1;
    type->type = FEAT_TYPE_NONE;
    type->param_choice_ptr = static_cast<feat_param_choice*>(getmem(sizeof(feat_param_choice)));
    return type;
}

int init_tal_feat(sld_part* part, td_feature_record** out, int notify, int32_t selector, int32_t id,
                  int restore) {
    if (!out || id < FEAT_NEW_ID) {
        dbg_err_crash("init_tal_feat", "invalid call");
        return K_INVALID_INPUT;
    }
    *out = nullptr;
    saved_context saved;
    if (restore) {
        get_fid_mode(&saved.mode, &saved.idtab, &saved.feat_id);
        set_aside_tmp_features_of_cur_part();
    }
    auto* feature = static_cast<td_feature_record*>(getmem_for_feat(sizeof(td_feature_record)));
    feature->t_feature = FEAT_KIND_FEATURE;
    const int status = register_feat(part, feature, notify, selector, id);
    if (status != K_OK) {
        rlsmem(feature);
        return status;
    }
    init_feat_fields(feature, part);
    if (init_tal_feat_host(part, feature) == HK_INIT_TAL_FEAT_UNBOUND)
        alloc_local_sys_rec(&feature->local_sys);
    if (restore)
        set_fid_mode(saved.mode, saved.idtab, saved.feat_id);
    *out = feature;
    return K_OK;
}

td_feature_record* create_feature(sld_part* part, int restore) {
    if (!part)
        part = get_cur_part();
    if (!part)
        return nullptr;
    td_feature_record* feature = nullptr;
    if (init_tal_feat(part, &feature, 1, -1, FEAT_NEW_ID, restore) != K_OK)
        return nullptr;
    put_feat_has_curves_attr(feature);
    fidtab_field_alloc(feature->idtab_ptr, FIDTAB_MISC, 0);
    swap_cur_feat(feature);
    set_fid_mode_low(KEY_REUSE, feature->idtab_ptr, feature->id, restore);
    set_all_version_fixes(feature->idtab_ptr);
    td_feature_record* prev_last = part->last_feat_ptr;
    append_to_chain(part, feature);
    insert_new_entry(part, feature, prev_last);
    return feature;
}

td_feature_record* create_default_feat(sld_part* part) {
    return create_feature(part, 1);
}

sld_part* create_default_g_model_enviroment(double model_eps) {
    sld_part* model = alloc_part_model();
    model->model_eps = model_eps;
    model->fixed_model_eps = 1;
    set_cur_part(model);
    set_hist_dup_check_off(1);
    create_feature(model, 1);
    return model;
}

sld_part* set_default_geom_model(void) {
    sld_part* model = alloc_part_model();
    set_cur_part(model);
    td_feature_record* feature = nullptr;
    if (init_tal_feat(model, &feature, 1, -1, FEAT_NEW_ID, 1) == K_OK) {
        model->first_feat_ptr = model->last_feat_ptr = feature;
        set_fid_mode(KEY_ASSIGN, feature->idtab_ptr, feature->id);
    }
    set_hist_dup_check_off(1);
    return model;
}

int feat_creat_date_is_less_low(const fid_tab* idtab, int32_t major, int32_t minor) {
    return date_is_less(idtab, major, minor, true, "feat_creat_date_is_less_low");
}

int feat_regen_date_is_less_low(const fid_tab* idtab, int32_t major, int32_t minor) {
    return date_is_less(idtab, major, minor, false, "feat_regen_date_is_less_low");
}

int put_part_attr(sld_part* part, int32_t n) {
    if (!is_solid(part, "put_part_attr") || n < 1)
        return K_OK;
    set_part_attr_bit(n - 1, &part->attrib_array);
    refresh_part_attr_count(part, 0);
    return K_OK;
}

int clear_part_attr(sld_part* part, int32_t n) {
    if (is_solid(part, "clear_part_attr") && n >= 1)
        clear_part_attr_bit(n - 1, part->attrib_array);
    return K_OK;
}

int part_attrs_set_temp(sld_part* part, int flag) {
    if (flag) {
        put_part_attr(part, PART_ATTR_TEMP);
        put_part_attr(part, PART_ATTR_TEMP_62);
    } else {
        clear_part_attr(part, PART_ATTR_TEMP_62);
        clear_part_attr(part, PART_ATTR_TEMP_61);
        clear_part_attr(part, PART_ATTR_TEMP_214);
    }
    return K_OK;
}

int update_max_part_size(sld_part* part) {
    if (!part)
        return K_INVALID_INPUT;
    const td_feature_record* first = part->first_feat_ptr;
    if (!first)
        return K_OK;
    const int has_surfaces = part->frst_geom_ptr != nullptr;
    const int fix_280 = fidtab_fix_bit_test(first->idtab_ptr, FIX_MAX_SIZE_NO_GEOM);
    if (has_surfaces || (fix_280 && is_part_model(part)))
        part->max_part_size = get_accuracy_size();
    return K_OK;
}
