// Record creation under the id context: ids found again through history keys, new keys for
// records without history, and the next free index of a key family.
#include <store/record_create.h>

#include <algorithm>
#include <iterator>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>
#include <store/annot_elem.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_choice.h>
#include <store/feat_list.h>
#include <store/fidtab_field.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/history.h>
#include <store/id_context.h>
#include <store/id_owner.h>
#include <store/idhist.h>
#include <store/part_accuracy.h>
#include <store/part_subrecords.h>
#include <store/record_checks.h>
#include <tessellation/facet_records.h>

#include "store_reach.h"

namespace {

constexpr int32_t PART_ATTR_FLEX_KEYS = 182;
constexpr int32_t FIX_DUP_HISTORY_STOP = 507;
constexpr int32_t FIX_OPTION_FLAG_17 = 1882;
constexpr int32_t OPTION_NEW_SURFACES = 1 << 7;
constexpr int32_t OPTION_NEW_SURFACES_CONFIRMED = 1 << 17;
constexpr int32_t OWNER_FEATURE = 3;
constexpr int32_t OBJ_ENTITY = 62;
constexpr int32_t CLASS_SURFACE = 1;
constexpr int32_t CLASS_EDGE = 3;
constexpr int32_t MISC_KEY_FREE_IN_ASSIGN = 567;
constexpr int32_t MISC_KEY_SECTION = 550;

sld_part* cur_part() {
    return get_cur_part();
}

td_feature_record* cur_feature(sld_part* part, int32_t feat_id) {
    if (part == nullptr || feat_id < 0 || part->tab_key_struct == nullptr)
        return nullptr;
    auto* rec = static_cast<td_feature_record*>(dbkey_get(part, feat_id));
    if (rec == nullptr || rec->t_feature != OWNER_FEATURE)
        return nullptr;
    return rec;
}

void* create_live_record(sld_part* part, int32_t id) {
    if (part == nullptr || id < 0 || part->tab_key_struct == nullptr)
        return nullptr;
    return dbkey_get(part, id);
}

bool create_in_list(int32_t value, const int32_t* list, size_t n) {
    return std::find(list, list + n, value) != list + n;
}

bool type_always_recreatable(int32_t type) {
    static const int32_t singles[] = {0,    205,  214,  215,  218,  219,  2000, 2001,
                                      2017, 2030, 2035, 2038, 2040, 2041, 2046};
    if (create_in_list(type, singles, std::size(singles)))
        return true;
    return (type >= 208 && type <= 210) || (type >= 250 && type <= 266) ||
           (type >= 402 && type <= 406) || (type >= 2003 && type <= 2005) ||
           (type >= 2007 && type <= 2015) || (type >= 2019 && type <= 2022);
}

// The option flags of a feature's type data (the flag word of its choices): bit 7 asks for new
// surfaces; since fix 1882 bit 17 must confirm it, before that misc choice 0 did.
bool option_flags_allow(td_feature_record* feature) {
    const feat_type* block = feature->feat_type_ptr;
    const feat_param_choice* choices = block ? block->param_choice_ptr : nullptr;
    if (choices == nullptr || (choices->draft_choice & OPTION_NEW_SURFACES) == 0)
        return false;
    if (feat_fix_is_on(feature, FIX_OPTION_FLAG_17))
        return (choices->draft_choice & OPTION_NEW_SURFACES_CONFIRMED) != 0;
    return is_misc_choice(block, 0) != 0;
}

// The features whose surfaces of a few sweep-like history types may be made anew while ids are
// taken from history: their geometry may legitimately grow new faces between regenerations.
bool feature_allows_new_surfaces(td_feature_record* feature) {
    const int32_t form = feat_form_type(feature);
    static const int32_t forms[] = {952, 953, 954, 955, 956, 958, 1003, 1019};
    if (create_in_list(form, forms, std::size(forms)))
        return true;
    const feat_type* block = feature->feat_type_ptr;
    if (form == 941 && is_misc_choice(block, 9))
        return true;
    if (form == 949 && is_misc_choice(block, 8))
        return true;
    if (option_flags_allow(feature))
        return true;
    if (form == 949)
        return is_ncfm_ref_feat(feature) != 0 || is_misc_choice(block, 30);
    static const int32_t late_forms[] = {1086, 1101, 1102, 1130};
    if (create_in_list(form, late_forms, std::size(late_forms)))
        return true;
    if (is_var_revolved_360_feat(feature) != 0 ||
        is_22_hole_thread_correction_allowed(feature) != 0 ||
        allow_same_cbore_csink_dia_in_hole_feat(feature) != 0)
        return true;
    return form == 1226 || sket_text_by_param_exists_in_feat(feature) != 0;
}

bool recreation_allowed(sld_part* part, int32_t type) {
    if (cur_id_mode() != KEY_REASSIGN)
        return true;
    if (type_always_recreatable(type))
        return true;
    auto* feature = static_cast<td_feature_record*>(create_live_record(part, cur_id_feat_id()));
    if (feature == nullptr)
        return false;
    if (feature->t_feature == FEAT_KIND_MEMBER)
        return true;
    if (feature->t_feature != FEAT_KIND_FEATURE)
        return false;
    if (feat_form_type(feature) == 934)
        return true;
    static const int32_t sweep_types[] = {200, 203, 204, 216, 2031, 2032};
    if (!create_in_list(type, sweep_types, std::size(sweep_types)))
        return false;
    return feature_allows_new_surfaces(feature);
}

enum class id_choice { fresh, reuse };

// A history whose id already has a live record: a development run stops where the history
// must be unique, every run records the error and reports the overwrite.
id_choice resolve_duplicate(const char* routine, int32_t id, int32_t type, int32_t obj_class,
                            const char* dev_line, const char* overwrite, int32_t k1, int32_t k2,
                            const int32_t* k3) {
    if (!hist_dup_check_applies(cur_id_table(), type))
        return id_choice::fresh;
    const int32_t mode = cur_id_mode();
    if (!user_run_mode() && (mode == KEY_ASSIGN || cur_fix_is_on(FIX_DUP_HISTORY_STOP))) {
        if (k3)
            crash(routine, dev_line, routine, id, hist_type_name(type), k1, k2, *k3);
        crash(routine, dev_line, routine, id, hist_type_name(type), k1, k2);
    }
    // The error lands in the current feature's regeneration errors (regeneration support).
    if (const auto add = store_reach::bound<store_reach::add_rgerror_fn>("add_rgerror"))
        add(REGEN_ERR_DUP_HISTORY, id, obj_class, 0, 0.0, 0.0, 0.0, nullptr, nullptr, nullptr);
    if (k3)
        err_crash(routine, overwrite, id, hist_type_name(type), k1, k2, *k3);
    else
        err_crash(routine, overwrite, id, hist_type_name(type), k1, k2);
    return mode == KEY_ASSIGN ? id_choice::fresh : id_choice::reuse;
}

void register_owner(sld_part* part, int32_t id, int32_t type, const void* record, int32_t feat_id) {
    const td_feature_record* owner = cur_feature(part, feat_id);
    if (owner)
        id_owner_cache_put(part, id, type, record, owner);
}

// The edge history of a coincident edge: the same edge made from the other side, whose id the
// edge takes over.
int32_t coincident_edge_id(sld_part* part, fid_tab* idtab, int32_t type, int32_t k1, int32_t k2,
                           int32_t k3) {
    int32_t swapped_type = -1;
    if (type == HIST_INTERSECTION || type == HIST_COINC3 || type == HIST_MERGED)
        swapped_type = type;
    else if (type == HIST_COINC1)
        swapped_type = HIST_COINC2;
    else if (type == HIST_COINC2)
        swapped_type = HIST_COINC1;
    if (swapped_type >= 0) {
        const int32_t id = find_edge_id_by_hist(idtab, swapped_type, k2, k1, k3);
        if (id >= 0)
            return create_live_record(part, id) ? -1 : id;
    }
    const int32_t partner = opposite_inters_hist_type(type);
    if (partner < 0)
        return -1;
    idhist_key* key = nullptr;
    if (IdhistAlloc(IDHIST_EDGE, &key) != K_OK)
        return -1;
    EdgehistSet(key, &partner, &k1, &k2, nullptr, nullptr);
    void** list = nullptr;
    FeatureIdhistCollect(part, idtab, key, IDHIST_EDGE, IDHIST_ONLY_UNUSED | IDHIST_SMALLEST_ID,
                         &list);
    IdhistFree(key);
    const int32_t n = list ? xar_count(&list) : 0;
    edg_id_entry* chosen = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        auto* rec = static_cast<edg_id_entry*>(list[i]);
        int32_t key3 = -1;
        EdgehistGet(rec, nullptr, nullptr, nullptr, nullptr, &key3, nullptr);
        if (key3 == k3) {
            chosen = rec;
            break;
        }
    }
    if (chosen == nullptr && n > 0)
        chosen = static_cast<edg_id_entry*>(list[n - 1]);
    xar_free(&list);
    if (chosen == nullptr)
        return -1;
    int32_t id = -1;
    EdgehistGet(chosen, &id, nullptr, nullptr, nullptr, nullptr, nullptr);
    FeatureEdgehistOverwrite(idtab, chosen, &type, nullptr, nullptr, &k3, nullptr);
    return id;
}

// How a surface or an edge is filed: the routine reporting, the names its reports use, its
// history kind and record kind.
struct record_filing {
    const char* routine;
    const char* record_name; // "cannot register <record_name> <id>"
    const char* new_name;    // "no key for a new <new_name>"
    int32_t hist_kind;
    int32_t db_type;
};

// Files a new surface or edge: under `*id` when an old id is reused, else under a new key with a
// history of the filing's kind, whose words `fill` sets. K_OK, or reported and K_FAILED with
// the record left to the caller to free.
template <class Fill>
int file_new_record(const record_filing& filing, sld_part* part, fid_tab* idtab, void* record,
                    int32_t feat_id, bool reuse, int32_t* id, Fill fill) {
    if (reuse) {
        if (dbkey_put(part, record, *id) != K_OK) { // an id the part's key table cannot hold
            dbg_err_crash(filing.routine, "cannot register %s %d", filing.record_name, *id);
            return K_FAILED;
        }
        return K_OK;
    }
    *id = new_record_id(record, feat_id);
    if (*id < 0) {
        dbg_err_crash(filing.routine, "no key for a new %s", filing.new_name);
        return K_FAILED;
    }
    void* hist = nullptr;
    idhist_key* key = nullptr;
    if (IdhistAlloc(filing.hist_kind, &key) == K_OK) {
        fill(key);
        if (FeatureIdhistAdd(idtab, *id, key, filing.hist_kind, &hist) == K_OK)
            update_family_tabkey(0, filing.db_type, hist);
        IdhistFree(key);
    }
    return K_OK;
}

} // namespace

int32_t new_record_id(void* record, int32_t owner_feat_id) {
    sld_part* part = cur_part();
    if (part == nullptr)
        return -1;
    if (get_part_attr(part, PART_ATTR_FLEX_KEYS))
        return flex_partkey_add(record, part, owner_feat_id);
    int32_t index = 0;
    const int32_t selector = key_split(owner_feat_id, &index);
    return dbkey_add(part, record, 1, selector);
}

geom_record* make_geom(int32_t type, int32_t key1, int32_t key2) {
    const char* routine = "make_geom";
    if (cur_id_mode() == KEY_NONE) {
        dbg_err_crash(routine, "cur_idmode = KEY_NONE");
        return nullptr;
    }
    // Without an id table the new record would be keyed under no history, out of reach of
    // every release.
    sld_part* part = cur_part();
    fid_tab* idtab = cur_id_table();
    if (part == nullptr || part->tab_key_struct == nullptr || idtab == nullptr) {
        dbg_err_crash(routine, "no current part or id table");
        return nullptr;
    }
    int32_t id = find_srf_id_by_hist(idtab, type, key1, key2);
    if (id < 0 && !recreation_allowed(part, type)) {
        iqel_printf("%s: invalid surface recreation.\n", routine);
        return nullptr;
    }
    bool reuse = id >= 0;
    if (reuse && create_live_record(part, id))
        reuse = resolve_duplicate(routine, id, type, CLASS_SURFACE,
                                  "%s: duplicate history for geom %d: %s %d %d\n",
                                  "an attempt to overwrite geom id %d\n\t\t        history keys =  "
                                  "%s, %d, %d",
                                  key1, key2, nullptr) == id_choice::reuse;
    geom_record* geom = alloc_geom_cur();
    const int32_t feat_id = cur_id_feat_id();
    const record_filing filing{routine, "geom", "surface", IDHIST_SURF, DB_TYPE_GEOM};
    if (file_new_record(filing, part, idtab, geom, feat_id, reuse, &id,
                        [&](idhist_key* key) { SurfhistSet(key, &type, &key1, &key2); }) != K_OK) {
        free_geom_record(geom);
        return nullptr;
    }
    geom->feat_id = feat_id;
    geom->geom_id = id;
    register_owner(part, id, DB_TYPE_GEOM, geom, feat_id);
    return geom;
}

geom_record* make_geom_by_hist(int32_t type, int32_t key1, int32_t* key2) {
    int32_t next = 0;
    get_srf_next_hist_idx(type, key1, &next);
    if (key2)
        *key2 = next;
    return make_geom(type, key1, next);
}

edge_record* make_edge(int32_t type, int32_t key1, int32_t key2, int32_t key3) {
    const char* routine = "make_edge";
    const int32_t mode = cur_id_mode();
    if (mode == KEY_NONE) {
        dbg_err_crash(routine, "cur_idmode = KEY_NONE");
        return nullptr;
    }
    sld_part* part = cur_part();
    fid_tab* idtab = cur_id_table();
    if (part == nullptr || part->tab_key_struct == nullptr || idtab == nullptr) {
        dbg_err_crash(routine, "no current part or id table");
        return nullptr;
    }
    int32_t id = find_edge_id_by_hist(idtab, type, key1, key2, key3);
    if (id < 0 && (mode == KEY_REASSIGN || mode == KEY_REUSE))
        id = coincident_edge_id(part, idtab, type, key1, key2, key3);
    bool reuse = id >= 0;
    if (reuse && create_live_record(part, id))
        reuse = resolve_duplicate(routine, id, type, CLASS_EDGE,
                                  "%s: duplicate history for edge %d: %s %d %d %d\n",
                                  "an attempt to overwrite edge id %d\n\t\t        history keys =  "
                                  "%s, %d, %d, %d",
                                  key1, key2, &key3) == id_choice::reuse;
    edge_record* edge = alloc_edge_cur();
    const int32_t feat_id = cur_id_feat_id();
    const record_filing filing{routine, "edge", "edge", IDHIST_EDGE, DB_TYPE_EDGE};
    if (file_new_record(filing, part, idtab, edge, feat_id, reuse, &id, [&](idhist_key* key) {
            const int32_t none = -1;
            EdgehistSet(key, &type, &key1, &key2, &key3, &none);
        }) != K_OK) {
        rlsmem(edge);
        return nullptr;
    }
    edge->crv_id = id;
    edge->feat_id = feat_id;
    register_owner(part, id, DB_TYPE_EDGE, edge, feat_id);
    return edge;
}

namespace {

// The owner feature of a section entity lives in the records of the kinds that carry one (points,
// filled points and coordinate systems); the other kinds are owned through their feature's entity
// list. Filled points keep it like points; the data link covers the others.
void link_entity_owner(sec_entity* ent, int32_t feat_id) {
    if (get_entity_type(ent) == SEC_ENT_FILLED_POINT)
        reinterpret_cast<sec_point*>(ent)->feat_id = feat_id;
    else
        (void)set_entity_data_link(ent, feat_id);
}

} // namespace

void* make_feat_misc_low(int32_t kind, int32_t type, int32_t key1, int32_t key2, int32_t key3,
                         int32_t* created, int32_t mode, fid_tab* idtab, int32_t feat_id) {
    if (created)
        *created = 0;
    if (mode == KEY_NONE) {
        dbg_err_crash("make_misc_low", "cur_idmode == KEY_NONE");
        return nullptr;
    }
    sld_part* part = cur_part();
    if (part == nullptr || part->tab_key_struct == nullptr || idtab == nullptr) {
        dbg_err_crash("make_misc_low", "no current part or id table");
        return nullptr;
    }
    if (kind < MISC_SEC_ENTITY || kind > MISC_TOOL_MOTION) {
        dbg_err_crash("make_misc_low", "unknown misc kind %d", kind);
        return nullptr;
    }
    fidtab_field_alloc_if_null(idtab, FIDTAB_MISC);
    int32_t id = find_misc_id_by_hist(idtab, kind, key1, key2, key3);
    if (id < 0 && mode == KEY_REASSIGN && kind != MISC_QUILT &&
        !(kind == MISC_SEC_ENTITY && key1 == MISC_KEY_SECTION)) {
        td_feature_record* feature = cur_feature(part, feat_id);
        if (feature == nullptr || !is_feat_type_1084(feature)) {
            iqel_printf(" invalid misc. recreation \n");
            return nullptr;
        }
    }
    if (id >= 0 && mode == KEY_ASSIGN && key1 != MISC_KEY_FREE_IN_ASSIGN &&
        !(type == HIST_FEATURE_QUILT && key1 == HIST_SURFACE_QUILT))
        err_crash("make_feat_misc_low", "unable to add misc key in KEY_ASSIGN mode.");
    const bool keyed = kind != MISC_SEC_ENTITY_NOKEY;
    if (id >= 0 && keyed) {
        void* old = create_live_record(part, id);
        if (old && match_p_misc(old, kind, id, type)) {
            register_owner(part, id, static_cast<const int32_t*>(old)[1], old, feat_id);
            return old;
        }
        if (old)
            dbkey_put(part, nullptr, id);
    }
    void* record = alloc_misc_data_typed(kind, -1, type);
    if (record == nullptr) {
        dbg_err_crash("make_misc_low", "no record of misc kind %d, type %d", kind, type);
        return nullptr;
    }
    if (created)
        *created = 1;
    if (id >= 0) {
        if (keyed)
            dbkey_put(part, record, id);
    } else {
        id = new_record_id(keyed ? record : nullptr, feat_id);
        if (id < 0) {
            release_misc_data(kind, record);
            if (created)
                *created = 0;
            dbg_err_crash("make_misc_low", "no key for a new record");
            return nullptr;
        }
        idhist_key* key = nullptr;
        void* hist = nullptr;
        if (IdhistAlloc(IDHIST_MISC, &key) == K_OK) {
            MischistSet(key, &key1, &key2, &key3, &kind);
            if (FeatureIdhistAdd(idtab, id, key, IDHIST_MISC, &hist) == K_OK)
                upd_family_tabkey(0, feat_id, idtab, OBJ_ENTITY, hist);
            IdhistFree(key);
        }
    }
    switch (kind) {
    case MISC_SEC_ENTITY:
    case MISC_SEC_ENTITY_NOKEY: {
        auto* ent = static_cast<sec_entity*>(record);
        ent->id = id;
        link_entity_owner(ent, feat_id);
        break;
    }
    case MISC_QUILT: {
        auto* quilt = static_cast<quilt_record*>(record);
        quilt->quilt_id = id;
        quilt->attr = 0;
        const int32_t bit = quilt_type_of_hist(type);
        if (bit > 0 && bit < 32)
            quilt->attr |= 1 << bit;
        quilt->feat_id = feat_id;
        quilt->used_by_feat_id = -1;
        break;
    }
    case MISC_FACET_REP: {
        auto* facets = static_cast<new_faceted_qlt*>(record);
        facets->id = id;
        facets->feat_id = feat_id;
        break;
    }
    case MISC_ANNOT_ELEM: {
        auto* element = static_cast<ae_obj*>(record);
        ae_obj_id_set(element, id);
        element->owner.Owner_Type = OWNER_FEATURE;
        element->owner.Owner_Id = feat_id;
        break;
    }
    default: {
        auto* motion = static_cast<tool_motion*>(record);
        motion->id = id;
        motion->owner_feat_id = feat_id;
        break;
    }
    }
    if (keyed)
        register_owner(part, id, static_cast<const int32_t*>(record)[1], record, feat_id);
    return record;
}

void* make_misc_low(int32_t kind, int32_t type, int32_t key1, int32_t key2, int32_t key3,
                    int32_t* created) {
    return make_feat_misc_low(kind, type, key1, key2, key3, created, cur_id_mode(), cur_id_table(),
                              cur_id_feat_id());
}

void* make_misc(int32_t kind, int32_t type, int32_t key1, int32_t key2, int32_t key3) {
    return make_misc_low(kind, type, key1, key2, key3, nullptr);
}

quilt_record* make_quilt(int32_t type, int32_t key1, int32_t key2) {
    auto* quilt =
        static_cast<quilt_record*>(make_misc_low(MISC_QUILT, type, key1, key2, -1, nullptr));
    if (quilt)
        quilt->used_by_feat_id = -1;
    return quilt;
}

namespace {

// The part's quilt list is kept sorted by id; a quilt already in it stays where it is.
void insert_quilt_by_id(sld_part* part, quilt_record* quilt) {
    quilt_record** link = &part->first_quilt_ptr;
    while (*link != nullptr) {
        if (*link == quilt)
            return;
        if ((*link)->quilt_id > quilt->quilt_id)
            break;
        link = &(*link)->next_quilt_ptr;
    }
    quilt->next_quilt_ptr = *link;
    *link = quilt;
}

} // namespace

quilt_record* make_feat_quilt(sld_part* part, td_feature_record* feature, geom_record* geom,
                              int32_t type, int32_t key1, int32_t key2, int32_t key3) {
    sld_part* current = cur_part();
    if (part == nullptr)
        part = current;
    if (part == nullptr || part != current || feature == nullptr || feature->idtab_ptr == nullptr) {
        dbg_err_crash("make_feat_quilt", "no feature, or a part that is not current");
        return nullptr;
    }
    int32_t old_mode = KEY_NONE, old_feat = K_NOT_USED;
    fid_tab* old_tab = nullptr;
    get_fid_mode(&old_mode, &old_tab, &old_feat);
    set_fid_mode(KEY_REUSE, feature->idtab_ptr, feature->id);
    auto* quilt =
        static_cast<quilt_record*>(make_misc_low(MISC_QUILT, type, key1, key2, key3, nullptr));
    if (quilt) {
        quilt->used_by_feat_id = -1;
        quilt->first_geom_ptr = geom;
        if (type == HIST_FEATURE_QUILT && geom)
            feature->first_geom_id = geom->geom_id;
        insert_quilt_by_id(part, quilt);
    }
    set_fid_mode(old_mode, old_tab, old_feat);
    return quilt;
}

quilt_record* make_feat_quilt2(sld_part* part, td_feature_record* feature, geom_record* geom,
                               int32_t type, int32_t key1, int32_t key2) {
    return make_feat_quilt(part, feature, geom, type, key1, key2, -1);
}

quilt_record* make_feat_own_quilt(sld_part* part, td_feature_record* feature, geom_record* geom) {
    if (feature == nullptr) {
        dbg_err_crash("make_feat_own_quilt", "NULL pointer");
        return nullptr;
    }
    return make_feat_quilt(part, feature, geom, HIST_FEATURE_QUILT, HIST_FEATURE_QUILT, feature->id,
                           -1);
}

quilt_record* make_srf_quilt(geom_record* geom) {
    if (geom == nullptr) {
        dbg_err_crash("make_srf_quilt", "NULL pointer");
        return nullptr;
    }
    auto* quilt = static_cast<quilt_record*>(make_misc_low(
        MISC_QUILT, HIST_FEATURE_QUILT, HIST_SURFACE_QUILT, geom->geom_id, -1, nullptr));
    if (quilt) {
        quilt->used_by_feat_id = -1;
        quilt->first_geom_ptr = geom;
    }
    return quilt;
}

logical_object* make_lo(int32_t type, int32_t key1, int32_t key2, int32_t key3, int32_t key4,
                        int32_t* matched) {
    if (matched)
        *matched = 0;
    const int32_t mode = cur_id_mode();
    if (mode == KEY_NONE) {
        dbg_err_crash("make_lo", "cur_idmode = KEY_NONE");
        return nullptr;
    }
    sld_part* part = cur_part();
    fid_tab* idtab = cur_id_table();
    if (part == nullptr || part->tab_key_struct == nullptr || idtab == nullptr) {
        dbg_err_crash("make_lo", "no current part or id table");
        return nullptr;
    }
    const int32_t feat_id = cur_id_feat_id();
    fidtab_field_alloc_if_null(idtab, FIDTAB_LO);
    int32_t id = find_lo_id_by_hist(idtab, type, key1, key2, key3, key4);
    logical_object* lo = nullptr;
    if (id < 0) {
        lo = static_cast<logical_object*>(getmem(sizeof(logical_object)));
        lo->db_type = DB_TYPE_LOGICAL_OBJECT;
        id = new_record_id(lo, feat_id);
        if (id < 0) {
            rlsmem(lo);
            dbg_err_crash("make_lo", "no key for a new logical object");
            return nullptr;
        }
        idhist_key* key = nullptr;
        void* hist = nullptr;
        if (IdhistAlloc(IDHIST_LO, &key) == K_OK) {
            LOhistSet(key, &type, &key1, &key2, &key3, &key4);
            if (FeatureIdhistAdd(idtab, id, key, IDHIST_LO, &hist) == K_OK)
                update_family_tabkey(0, DB_TYPE_LOGICAL_OBJECT, hist);
            IdhistFree(key);
        }
    } else {
        if (mode == KEY_ASSIGN)
            err_crash("make_lo", "unable to add log. obj. in KEY_ASSIGN mode.");
        auto* old = static_cast<logical_object*>(create_live_record(part, id));
        if (old && old->db_type == DB_TYPE_LOGICAL_OBJECT && old->lo_id == id &&
            old->lo_type == type && old->lo_subtype == key1) {
            old->model_ptr = part;
            if (matched)
                *matched = 1;
            return old;
        }
        if (old) {
            err_crash("match_lo", "mismatched Log. obj.");
            dbkey_put(part, nullptr, id);
        }
        lo = static_cast<logical_object*>(getmem(sizeof(logical_object)));
        lo->db_type = DB_TYPE_LOGICAL_OBJECT;
        dbkey_put(part, lo, id);
    }
    lo->lo_type = type;
    lo->lo_subtype = key1;
    lo->lo_id = id;
    lo->feat_id = feat_id;
    lo->model_ptr = part;
    return lo;
}

logical_object* make_lo_next(int32_t type, int32_t key1, int32_t* index) {
    sld_part* part = cur_part();
    fid_tab* idtab = cur_id_table();
    int32_t next = 0;
    bool found = false;
    int32_t largest = -1;
    idhist_key* key = nullptr;
    if (idtab && IdhistAlloc(IDHIST_LO, &key) == K_OK) {
        LOhistSet(key, &type, &key1, nullptr, nullptr, nullptr);
        void** list = nullptr;
        FeatureIdhistCollect(part, idtab, key, IDHIST_LO, 0, &list);
        IdhistFree(key);
        for (int32_t i = 0; list && i < xar_count(&list); ++i) {
            int32_t id = -1, k2 = -1;
            LOhistGet(static_cast<lo_id_entry*>(list[i]), &id, nullptr, nullptr, &k2, nullptr,
                      nullptr);
            if (id >= 0 && create_live_record(part, id) == nullptr) {
                next = k2;
                found = true;
                break;
            }
            largest = std::max(largest, k2);
        }
        xar_free(&list);
    }
    if (!found)
        next = largest + 1;
    if (index)
        *index = next;
    return make_lo(type, key1, next, -1, -1, nullptr);
}

int32_t next_free_srf_index(fid_tab* idtab, int32_t type, int32_t key1) {
    if (idtab == nullptr)
        return 0;
    sld_part* part = cur_part();
    idhist_key* key = nullptr;
    if (IdhistAlloc(IDHIST_SURF, &key) != K_OK)
        return 0;
    SurfhistSet(key, &type, &key1, nullptr);
    void** list = nullptr;
    FeatureIdhistCollect(part, idtab, key, IDHIST_SURF, 0, &list);
    IdhistFree(key);
    int32_t largest = -1;
    int32_t result = -1;
    for (int32_t i = 0; list && i < xar_count(&list); ++i) {
        int32_t id = -1, k2 = -1;
        SurfhistGet(static_cast<srf_id_entry*>(list[i]), &id, nullptr, nullptr, &k2);
        if (k2 <= largest)
            continue;
        if (create_live_record(part, id) == nullptr) {
            result = k2;
            break;
        }
        largest = k2;
    }
    xar_free(&list);
    return result >= 0 ? result : largest + 1;
}

int32_t next_free_srf_index_cur(int32_t type, int32_t key1) {
    return next_free_srf_index(cur_id_table(), type, key1);
}

int next_free_edge_index(fid_tab* idtab, int32_t type, int32_t key1, int32_t key2, int check,
                         int32_t* index) {
    int32_t largest = -1;
    int found = 0;
    int32_t free_index = 0;
    idhist_key* key = nullptr;
    if (idtab && IdhistAlloc(IDHIST_EDGE, &key) == K_OK) {
        const int32_t cls = idhist_class_of_type(type);
        if (cls == 2)
            EdgehistSet(key, &type, nullptr, nullptr, nullptr, nullptr);
        else if (cls == 3)
            EdgehistSet(key, &type, &key1, nullptr, nullptr, nullptr);
        else
            EdgehistSet(key, &type, &key1, &key2, nullptr, nullptr);
        sld_part* part = cur_part();
        void** list = nullptr;
        FeatureIdhistCollect(part, idtab, key, IDHIST_EDGE, IDHIST_SMALLEST_ID, &list);
        IdhistFree(key);
        for (int32_t i = 0; list && i < xar_count(&list); ++i) {
            int32_t id = -1, s2 = -1, s3 = -1, s4 = -1;
            EdgehistGet(static_cast<edg_id_entry*>(list[i]), &id, nullptr, &s2, &s3, &s4, nullptr);
            if (id < 0)
                continue;
            const int32_t varying = cls == 2 ? s2 : cls == 3 ? s3 : s4;
            if (check && create_live_record(part, id) == nullptr) {
                free_index = varying;
                found = 1;
                break;
            }
            largest = std::max(largest, varying);
        }
        xar_free(&list);
    }
    if (index)
        *index = found ? free_index : largest + 1;
    return found;
}

int next_free_edge_index_cur(int32_t type, int32_t key1, int32_t key2, int32_t* index) {
    return next_free_edge_index(cur_id_table(), type, key1, key2, 1, index);
}

int next_edge_index_cur(int32_t type, int32_t key1, int32_t key2, int32_t* index) {
    return next_free_edge_index(cur_id_table(), type, key1, key2, 0, index);
}

geom_record* add_geom_to_chain(geom_record* geom, geom_record* other) {
    if (geom == nullptr || other == nullptr)
        return nullptr;
    geom_record* last = geom;
    while (last->next_geom_ptr != nullptr)
        last = last->next_geom_ptr;
    last->next_geom_ptr = other;
    return other;
}
