// Owners of ids: the per-part owner cache, the owner search over the features, the id tables of
// records found by id and the history keys and references of ids.
#include <store/id_owner.h>

#include <geometry/feat_forms.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/har.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_list.h>
#include <store/fix_bits.h>
#include <store/history.h>
#include <store/idhist.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_subrecords.h>
#include <store/record_checks.h>

namespace {

// Part attributes under which a part keeps no owner cache.
constexpr int32_t no_cache_attrs[] = {87, 88, 184, 81};

// Owners whose ids are never cached: features of these form types hand their ids on.
bool owner_form_refused(int32_t form) {
    return form == 938 || form == 977 || form == 1103;
}

// Model-data-object types: only a component feature owns them, and only as its host says.
bool is_mdo_type(int32_t type) {
    return type == 70019 || type == 70021 || (type >= 70024 && type <= 70030);
}
constexpr int32_t OWNER_FORM_COMPONENT = 1000;

const kernel_record_head* owner_head_of(const void* record) {
    return static_cast<const kernel_record_head*>(record);
}

// The host functions the owner search asks, each looked up once. Null when nothing is bound.
template <typename F>
F host_function(const char* name, F* cache, bool* looked) {
    if (!*looked) {
        *looked = true;
        const tal_func fn = tal_call(name);
        *cache = fn == nullptr || fn == tal_call_get_default() ? nullptr : reinterpret_cast<F>(fn);
    }
    return *cache;
}

// (edge, out id table) -> status.
using rndall_edge_fid_tab_fn = int (*)(const void*, fid_tab**);
// (feature, id, object type) -> non-zero when the component owns the model-data object.
using mdo_owner_fn = int (*)(td_feature_record*, int32_t, int32_t);
// (feature, id) -> 1 owns, 0 does not, -1 no answer.
using appl_info_owns_fn = int (*)(td_feature_record*, int32_t);
// (part, feature, out previous feature) -> status; walks back into the footer list too.
using prev_feat_fn = int (*)(sld_part*, td_feature_record*, td_feature_record**);
// (part, out array of lists) -> number of lists; each list a growable array of layer entries.
using detached_lists_fn = int32_t (*)(sld_part*, layer_entry* const**);

#define HOST_FUNCTION(type, name)                                                                  \
    type name##_fn() {                                                                             \
        static type cache = nullptr;                                                               \
        static bool looked = false;                                                                \
        return host_function<type>(#name, &cache, &looked);                                        \
    }
HOST_FUNCTION(rndall_edge_fid_tab_fn, get_rndall_edge_fid_tab)
HOST_FUNCTION(mdo_owner_fn, component_owns_mdo_ref)
HOST_FUNCTION(appl_info_owns_fn, intf_feat_appl_info_owns_id)
HOST_FUNCTION(prev_feat_fn, get_prev_feat_quick_incl_footer)
HOST_FUNCTION(detached_lists_fn, get_detached_layer_lists)
#undef HOST_FUNCTION

bool cache_allowed(const sld_part* part) {
    if (part == nullptr || !is_part_or_assembly_type(part->type))
        return false;
    for (int32_t attr : no_cache_attrs)
        if (get_part_attr(part, attr))
            return false;
    return true;
}

// Types whose owners the cache holds: those the key table holds, and -1 (any) when asking.
bool cacheable(int32_t id, int32_t type) {
    return !is_subtable_key(id) && type != OBJ_TYPE_OLD_ASSM_MEMBER && is_tab_key_type(type);
}

id_owner_entry* cache_entry(const id_owner_cache_rec* cache, int32_t id) {
    if (cache == nullptr || cache->owners_map == nullptr || id < 0 ||
        id >= har_total(cache->owners_map))
        return nullptr;
    auto* slot = static_cast<id_owner_entry**>(har_access(cache->owners_map, id));
    return slot ? *slot : nullptr;
}

// Asks one feature; the type found replaces `*type` on success.
bool ask_feature(td_feature_record* feature, int32_t id, int32_t* type) {
    int32_t t = *type;
    if (feature == nullptr || !feat_owns_id(feature, id, &t))
        return false;
    *type = t;
    return true;
}

td_feature_record* search_main(sld_part* part, int32_t id, int32_t* type) {
    if (prev_feat_fn host_prev = get_prev_feat_quick_incl_footer_fn()) {
        td_feature_record* before = nullptr;
        td_feature_record* at = nullptr;
        find_feat_by_id_order(part, id, &before, &at);
        // Records are made by features before them: the search goes back from the position first.
        for (td_feature_record* f = before; f;) {
            if (ask_feature(f, id, type))
                return f;
            td_feature_record* prev = nullptr;
            host_prev(part, f, &prev);
            f = prev == f ? nullptr : prev;
        }
        for (td_feature_record* f = at; f; f = get_next_or_second_first(part, f))
            if (ask_feature(f, id, type))
                return f;
        return nullptr;
    }
    for (td_feature_record* f = get_first_feat(part, nullptr); f;
         f = get_next_or_second_first(part, f))
        if (ask_feature(f, id, type))
            return f;
    return nullptr;
}

td_feature_record* search_detached(sld_part* part, int32_t id, int32_t* type) {
    detached_lists_fn lists_of = get_detached_layer_lists_fn();
    if (lists_of == nullptr)
        return nullptr;
    layer_entry* const* lists = nullptr;
    const int32_t n = lists_of(part, &lists);
    for (int32_t i = 0; lists && i < n; ++i) {
        const layer_entry* list = lists[i];
        for (int32_t j = 0; list && j < xar_count(&list); ++j) {
            void* record = dbkey_get(part, list[j].feat_id);
            if (record && owner_head_of(record)->kind == FEAT_KIND_FEATURE &&
                ask_feature(static_cast<td_feature_record*>(record), id, type))
                return static_cast<td_feature_record*>(record);
        }
    }
    return nullptr;
}

// The first and last id of a kind's table, in id order; false for an empty table.
bool id_range(fid_tab* idtab, int32_t kind, int32_t* first, int32_t* last) {
    const int32_t n = FeatureHisttkCount(idtab, kind);
    if (n <= 0)
        return false;
    idhist_iter it{};
    void** a = FeatureIdhistPosInit(idtab, kind, 0, &it, 0);
    void** b = FeatureIdhistPosInit(idtab, kind, 0, &it, n - 1);
    if (a == nullptr || b == nullptr || *a == nullptr || *b == nullptr)
        return false;
    *first = static_cast<int32_t*>(*a)[0];
    *last = static_cast<int32_t*>(*b)[0];
    return true;
}

} // namespace

// ---- The owner cache

id_owner_cache_rec* id_owner_cache_get(sld_part* part) {
    if (!cache_allowed(part))
        return nullptr;
    if (part->id_owner_cache == nullptr) {
        auto* cache = static_cast<id_owner_cache_rec*>(getmem(sizeof(id_owner_cache_rec)));
        cache->owners_map =
            har_alloc(static_cast<int32_t>(sizeof(id_owner_entry*)), ID_OWNER_GROWTH);
        part->id_owner_cache = cache;
    }
    return part->id_owner_cache;
}

int id_owner_cache_find(sld_part* part, int32_t id, int32_t* type, int32_t* owner) {
    if (owner)
        *owner = -1;
    if (type == nullptr)
        return K_FAILED;
    if (*type != -1 && !cacheable(id, *type))
        return K_NOT_FOUND;
    if (is_subtable_key(id))
        return K_NOT_FOUND;
    const id_owner_entry* entry = cache_entry(id_owner_cache_get(part), id);
    if (entry == nullptr || entry->owner_id == -1)
        return K_NOT_FOUND;
    if (*type == -1) {
        *type = entry->db_type;
        if (owner)
            *owner = entry->owner_id;
        return K_OK;
    }
    const int code = owner_types_compatible(*type, entry->db_type);
    if (code == K_OK && owner)
        *owner = entry->owner_id;
    return code;
}

int id_owner_cache_put(sld_part* part, int32_t id, int32_t type, const void* record,
                       const td_feature_record* owner) {
    if (id < 0 || !cacheable(id, type) || owner == nullptr || owner->id < 0 ||
        owner_form_refused(feat_form_type(owner)))
        return K_NOT_FOUND;
    id_owner_cache_rec* cache = id_owner_cache_get(part);
    if (cache == nullptr || cache->owners_map == nullptr)
        return K_NOT_FOUND;
    if (har_total(cache->owners_map) <= id && har_resize(cache->owners_map, id + 1) != 0)
        return K_NOT_FOUND;
    auto* slot = static_cast<id_owner_entry**>(har_access(cache->owners_map, id));
    if (slot == nullptr)
        return K_NOT_FOUND;
    if (*slot == nullptr) {
        *slot = static_cast<id_owner_entry*>(getmem(sizeof(id_owner_entry)));
        **slot = id_owner_entry{-1, -1, 0};
    }
    return validate_n_update_id_owner(type, *slot, record, id, owner->id, 0);
}

int id_owner_cache_clear(sld_part* part) {
    if (part == nullptr || part->id_owner_cache == nullptr)
        return K_OK;
    void* map = part->id_owner_cache->owners_map;
    for (int32_t i = 0; i < har_total(map); ++i) {
        auto* slot = static_cast<id_owner_entry**>(har_access(map, i));
        if (slot && *slot) {
            rlsmem(*slot);
            *slot = nullptr;
        }
    }
    if (map)
        har_resize(map, 0);
    return K_OK;
}

void id_owner_cache_free(sld_part* part) {
    if (part == nullptr || part->id_owner_cache == nullptr)
        return;
    id_owner_cache_clear(part);
    har_free(&part->id_owner_cache->owners_map);
    relmem(&part->id_owner_cache);
}

int clear_id_owner_cache(sld_part* part) {
    return id_owner_cache_clear(part);
}

// ---- Id tables of records found by id

int get_fid_table_by_id(sld_part* part, int32_t feat_id, fid_tab** idtab) {
    if (idtab == nullptr)
        return K_FAILED;
    *idtab = nullptr;
    if (part == nullptr)
        part = get_cur_part();
    void* record = part && feat_id >= 0 ? dbkey_get(part, feat_id) : nullptr;
    if (record == nullptr)
        return K_FAILED;
    return get_fid_table(record, idtab);
}

int get_geom_fid_table(const void* geom, fid_tab** idtab) {
    if (idtab == nullptr)
        return K_FAILED;
    *idtab = nullptr;
    if (geom == nullptr)
        return K_FAILED;
    const auto* head = static_cast<const geom_head*>(geom);
    if (head->id < 0 || (head->db_type != OBJ_TYPE_SURFACE && head->db_type != OBJ_TYPE_EDGE) ||
        head->part == nullptr || !geom_is_registered(geom))
        return K_FAILED;
    return get_fid_table_by_id(head->part, head->feat_id, idtab);
}

int get_edge_fid_table(const void* edge, fid_tab** idtab) {
    if (idtab == nullptr)
        return K_FAILED;
    *idtab = nullptr;
    if (edge == nullptr)
        return K_FAILED;
    const auto* head = static_cast<const geom_head*>(edge);
    sld_part* part = head->part ? head->part : get_cur_part();
    if (part == nullptr)
        return K_FAILED;
    if (head->id >= 0 && dbkey_get(part, head->id) != edge)
        dbg_err_crash("get_edge_fid_table", "Edge %d has wrong model_ptr",
                      static_cast<int>(head->id));
    return get_fid_table_by_id(part, head->feat_id, idtab);
}

int get_edge_fid_table_any(const void* edge, fid_tab** idtab) {
    if (idtab != nullptr && edge != nullptr) {
        const auto* head = static_cast<const geom_head*>(edge);
        sld_part* part = head->part ? head->part : get_cur_part();
        void* record = part && head->feat_id >= 0 ? dbkey_get(part, head->feat_id) : nullptr;
        if (record && owner_head_of(record)->kind == FEAT_KIND_FEATURE &&
            feat_form_type(static_cast<td_feature_record*>(record)) == FEAT_FORM_KIND_1241) {
            if (rndall_edge_fid_tab_fn host = get_rndall_edge_fid_tab_fn()) {
                *idtab = nullptr;
                return host(edge, idtab);
            }
        }
    }
    return get_edge_fid_table(edge, idtab);
}

// ---- History keys of an id

int get_edge_hist_of_id(fid_tab* idtab, int32_t id, int32_t* type, int32_t* srch2, int32_t* srch3,
                        int32_t* srch4) {
    return get_edgehist_ref(idtab, id, type, srch2, srch3, srch4, nullptr);
}

int get_edge_hist_key(const void* edge, int32_t* type, int32_t* srch2, int32_t* srch3,
                      int32_t* srch4) {
    if (edge == nullptr || static_cast<const geom_head*>(edge)->id == -1)
        return K_NOT_FOUND;
    fid_tab* idtab = nullptr;
    if (get_edge_fid_table(edge, &idtab) != K_OK || idtab == nullptr)
        return K_NOT_FOUND;
    return get_edge_hist_of_id(idtab, static_cast<const geom_head*>(edge)->id, type, srch2, srch3,
                               srch4);
}

int get_misc_hist_key(fid_tab* idtab, int32_t id, int32_t* misc_type, int32_t* srch1,
                      int32_t* srch2, int32_t* srch3) {
    return get_misc_hist_ref(idtab, id, 0, misc_type, srch1, srch2, srch3);
}

// ---- History references

int GET_HIST_REF_LOW(int32_t obj_type, hist_ref_result* out, const void* hist, int external,
                     void* memb_arg) {
    if (out == nullptr)
        return K_INVALID_INPUT;
    *out = hist_ref_result{};
    switch (obj_type) {
    case OBJ_TYPE_SURFACE:
        return surf_hist_ref(static_cast<const srf_id_entry*>(hist), external, memb_arg, out);
    case OBJ_TYPE_EDGE:
        return edge_hist_ref(static_cast<const edg_id_entry*>(hist), external, memb_arg, out);
    case OBJ_TYPE_LOGICAL_OBJECT:
        return lo_hist_ref(static_cast<const lo_id_entry*>(hist), external, memb_arg, out);
    case 86: {
        if (hist == nullptr)
            return K_INVALID_INPUT;
        const auto* misc = static_cast<const misc_id_entry*>(hist);
        int32_t misc_type = 0;
        MischistGet(misc, nullptr, nullptr, nullptr, nullptr, &misc_type);
        switch (misc_type) {
        case MISC_TYPE_ENTITY:
        case MISC_TYPE_ENTITY_2:
            return entity_hist_ref(misc, external, memb_arg, out);
        case MISC_TYPE_QUILT:
        case MISC_TYPE_QUILT_2:
            return quilt_hist_ref(misc, external, memb_arg, out);
        case MISC_TYPE_ANNOT_ELEM:
            return annot_elem_hist_ref(misc, external, memb_arg, out);
        default:
            // A tool motion and the like refer to nothing.
            return K_OK;
        }
    }
    default:
        dbg_err_crash("GET_HIST_REF_LOW", "invalid hist_type %d", static_cast<int>(obj_type));
        return K_INVALID_INPUT;
    }
}

int get_hist_ref_in_tab(int32_t obj_type, const void* hist, hist_ref_result* out) {
    return GET_HIST_REF_LOW(obj_type, out, hist, 0, nullptr);
}

int get_hist_ref_of_id(fid_tab* idtab, int32_t id, int search, int32_t* type, int32_t* misc_type,
                       int32_t* key1) {
    if (idtab == nullptr || id < 0)
        return 0;
    const int32_t asked = type ? obj_type_id_kind(*type) : -1;
    const bool all = asked != OBJ_TYPE_SURFACE && asked != OBJ_TYPE_EDGE &&
                     asked != OBJ_TYPE_LOGICAL_OBJECT && asked != 86;
    auto tried = [&](int32_t id_kind, int32_t kind) {
        if (!all && asked != id_kind)
            return false;
        if (search)
            return true;
        int32_t first = 0, last = 0;
        return id_range(idtab, kind, &first, &last) && id >= first && id <= last;
    };
    void* rec = nullptr;
    if (tried(OBJ_TYPE_SURFACE, IDHIST_SURF) &&
        FeatureIdhistIdhist(idtab, id, IDHIST_SURF, &rec) == K_OK && rec) {
        if (type)
            *type = OBJ_TYPE_SURFACE;
        return 1;
    }
    if (tried(OBJ_TYPE_EDGE, IDHIST_EDGE) &&
        FeatureIdhistIdhist(idtab, id, IDHIST_EDGE, &rec) == K_OK && rec) {
        if (type)
            *type = OBJ_TYPE_EDGE;
        return 1;
    }
    if (tried(OBJ_TYPE_LOGICAL_OBJECT, IDHIST_LO) &&
        FeatureIdhistIdhist(idtab, id, IDHIST_LO, &rec) == K_OK && rec) {
        int32_t lo_type = 0;
        LOhistGet(static_cast<lo_id_entry*>(rec), nullptr, &lo_type, nullptr, nullptr, nullptr,
                  nullptr);
        if (type)
            *type = lo_type_to_t_type(lo_type);
        return 1;
    }
    if (tried(86, IDHIST_MISC) && FeatureIdhistIdhist(idtab, id, IDHIST_MISC, &rec) == K_OK &&
        rec) {
        int32_t mt = 0, s1 = 0;
        MischistGet(static_cast<misc_id_entry*>(rec), nullptr, &s1, nullptr, nullptr, &mt);
        if (type)
            *type = misc_to_type(mt, s1);
        if (misc_type)
            *misc_type = mt;
        if (key1)
            *key1 = s1;
        return 1;
    }
    return 0;
}

// ---- Owners

int32_t feat_to_quilt_id(sld_part* part, int32_t feat_id) {
    if (part == nullptr || feat_id < 0)
        return -1;
    void* record = dbkey_get(part, feat_id);
    if (record == nullptr || owner_head_of(record)->kind != FEAT_KIND_FEATURE)
        return -1;
    fid_tab* idtab = static_cast<td_feature_record*>(record)->idtab_ptr;
    if (idtab == nullptr)
        return -1;
    misc_id_entry* stray = nullptr;
    idhist_iter it{};
    for (void** slot = FeatureIdhistPosInit(idtab, IDHIST_MISC, 0, &it, 0); slot;
         slot = FeatureIdhistPosNext(&it)) {
        auto* misc = static_cast<misc_id_entry*>(*slot);
        if (misc == nullptr || misc->misc_type != MISC_TYPE_QUILT)
            continue;
        if (misc->srch1 != QUILT_HIST_FEATURE || misc->srch2 == feat_id)
            return misc->misc_id;
        if (stray == nullptr)
            stray = misc;
    }
    if (stray == nullptr)
        return -1;
    // The feature's own quilt, recorded under another feature's id: the key is put right.
    // A rewrite the toolkit refuses (the corrected key is taken) leaves the key as it was.
    const int32_t key2 = feat_id;
    if (FeatureMischistOverwrite(idtab, stray, nullptr, &key2, nullptr, nullptr) == K_OK)
        dbg_print_info("feat_to_quilt_id", "bad srch2 found in feat %d; corrected",
                       static_cast<int>(feat_id));
    return stray->misc_id;
}

void* feat_quilt(sld_part* part, int32_t feat_id) {
    const int32_t id = feat_to_quilt_id(part, feat_id);
    return id >= 0 ? dbkey_get(part, id) : nullptr;
}

int intf_feat_owns_id(td_feature_record* feature, int32_t id) {
    if (feature == nullptr)
        return 0;
    if (appl_info_owns_fn host = intf_feat_appl_info_owns_id_fn()) {
        const int answer = host(feature, id);
        if (answer >= 0)
            return answer != 0 ? 1 : 0;
    }
    return feat_has_entity(feature, id, nullptr) != 0 ? 1 : 0;
}

int feat_owns_id(td_feature_record* feature, int32_t id, int32_t* type) {
    if (feature == nullptr)
        return 0;
    bool past_grouping = false;
    if (feature->t_feature != FEAT_KIND_MEMBER && feat_is_form_group(feature) &&
        intf_feat_owns_id(feature, id)) {
        if (type == nullptr || *type != -1)
            return 1;
        void* rec = nullptr;
        if (get_ref_hist_for_idtab(feature->idtab_ptr, id, *type, &rec) == K_OK && rec)
            return 1;
        int32_t misc_type = 0;
        if (get_misc_hist_key(feature->idtab_ptr, id, &misc_type, nullptr, nullptr, nullptr) ==
                K_OK &&
            misc_type != MISC_TYPE_ENTITY)
            return 1;
        // An entity the feature only lists: its history decides.
        past_grouping = true;
    }
    if (!past_grouping && type && is_mdo_type(*type)) {
        if (feat_form_type(feature) != OWNER_FORM_COMPONENT)
            return 0;
        mdo_owner_fn host = component_owns_mdo_ref_fn();
        return host && host(feature, id, *type) ? 1 : 0;
    }
    // The hook answers the feature's own id itself, else the host's search or the search of the
    // feature's id table.
    return feat_srch_hist(feature, id, type, 1, 0, 0, 0) != 0 ? 1 : 0;
}

int id_to_feat_geom(sld_part* part, int32_t id, int32_t* type, td_feature_record** feature) {
    int32_t local_type = -1;
    if (type == nullptr)
        type = &local_type;
    if (feature)
        *feature = nullptr;
    if (part == nullptr || id == -1 || *type == OBJ_TYPE_NO_OWNER)
        return K_NOT_FOUND;

    int32_t quick_type = *type;
    td_feature_record* quick = nullptr;
    const int status = id_to_feat_quick(part, id, &quick_type, &quick);
    if (status == K_OK && quick && quick_type != -1) {
        *type = quick_type;
        if (feature)
            *feature = quick;
        return K_OK;
    }
    td_feature_record* cached = status == K_CACHED_OWNER ? quick : nullptr;
    const int32_t cached_type = quick_type;

    int32_t found_type = *type;
    td_feature_record* found = search_main(part, id, &found_type);
    if (found == nullptr)
        found = search_detached(part, id, &found_type);

    if (cached && found &&
        (found != cached || owner_types_compatible(found_type, cached_type) != K_OK))
        dbg_err_crash("id_to_feat_geom",
                      "cache is inconsistent for id %d:\n                     type %d old_type %d "
                      "owner_id %d old_owner_id %d",
                      static_cast<int>(id), static_cast<int>(found_type),
                      static_cast<int>(cached_type), static_cast<int>(found->id),
                      static_cast<int>(cached->id));
    if (found == nullptr)
        return K_NOT_FOUND;
    if (cached == nullptr)
        id_owner_cache_put(part, id, found_type, dbkey_get(part, id), found);
    *type = found_type;
    if (feature)
        *feature = found;
    return K_OK;
}

int geom_fix2357_kind(const geom_record* geom) {
    return geom_fix_is_on(geom, FIX_GEOM_KIND_2357) ? GEOM_KIND_2357 : 0;
}
