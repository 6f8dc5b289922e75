// Geometry records of a part: creation of surfaces, edges and contours; release of surfaces,
// edges, quilts, the records an id table lists, whole features and a feature's section name.
#include <store/geom_alloc.h>

#include <geometry/srf_prim.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>
#include <store/annot_elem.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/fid_tab.h>
#include <store/fix_predicates.h>
#include <store/history.h>
#include <store/idhist.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <store/record_checks.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/har.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/sort.h>
#include <qb/xar.h>

#include <cstring>
#include <string_view>

#include <geometry/feat_forms.h>
#include <geometry/geom_kinds.h>

#include "store_reach.h"

namespace {

int g_srf_prim_notification = 1;

constexpr int32_t OBJ_GEOM = 5;
constexpr int32_t OBJ_EDGE = 6;
constexpr int32_t OBJ_QUILT = 57;
constexpr int32_t OBJ_SEC_ENTITY = 62;
constexpr int32_t OBJ_ANNOT_ELEM = 219;
constexpr int32_t OBJ_TOOL_MOTION = 907;
// The object types of logical objects of types 700 to 705 (lo_type_to_t_type).
constexpr int32_t OBJ_LO_700 = 625;
constexpr int32_t OBJ_LO_701 = 626;
constexpr int32_t OBJ_LO_702 = 913;
constexpr int32_t OBJ_LO_703 = 914;
constexpr int32_t OBJ_LO_704 = 916;
constexpr int32_t OBJ_LO_705 = 915;
// The first word of an import feature's data block.
constexpr int32_t FEAT_DATA_KIND_INTF = 342;
// The answer of a host function that leaves the work to the kernel.
constexpr int32_t HOST_LEAVES_IT = 13;
// Notification of a COPY surface that took its source's primitive.
constexpr int32_t MTRACK_EVENT_SRF_PRIM_SHARED = 5324;

// Miscellaneous history kinds and the object types they are visited with.
constexpr int32_t MISC_KIND_GENERAL = 500;
constexpr int32_t MISC_KIND_QUILT = 501;
constexpr int32_t MISC_KIND_SKIPPED = 502;
constexpr int32_t MISC_KIND_ANNOT = 504;
constexpr int32_t MISC_KEY_SEC_ENTITY = 533;
constexpr int32_t MISC_TYPE_DETACHED_ENT = 567;

constexpr char16_t DEFAULT_SECT_NAME[] = u"no_name";
constexpr int32_t SECT_NAME_MAX = 32;

// Surface and edge histories of imported and backup geometry, the import feature's own edge
// types among them.
bool is_import_or_backup_hist(int32_t type) {
    if (is_intf_edge_hist_type(type) || is_listed_ref_type(type))
        return true;
    switch (type) {
    case SRF_HIST_BACKUP:
    case EDGE_HIST_BACKUP:
        return true;
    default:
        return false;
    }
}

// The record under the id in the part, without a report for an id beyond its table.
void* live_record(const sld_part* part, int32_t id) {
    if (part == nullptr || id <= 0 || part->tab_key_struct == nullptr)
        return nullptr;
    int32_t index = -1;
    const int32_t selector = key_split(id, &index);
    if (index < 0 || index >= dbkey_count_in(part, selector))
        return nullptr;
    return dbkey_get(part, id);
}

// Clears the key of a record in the current part when the key still names that record.
void clear_cur_key(const void* record, int32_t id) {
    sld_part* part = get_cur_part();
    if (part != nullptr && id > 0 && live_record(part, id) == record)
        dbkey_put(part, nullptr, id);
}

template <class F>
void for_each_xar_entry(void* holder, F&& f) {
    auto** entries = *static_cast<void***>(holder);
    const int32_t count = xar_count(holder);
    for (int32_t i = 0; i < count; ++i)
        if (entries[i] != nullptr && f(entries[i]))
            return;
}

// A composite curve being released drops the key of its first registered component and
// empties its component list (the components it does not own stay with their owners).
void drop_compcrv_components(sec_entity* ent) {
    if (get_entity_type(ent) != SEC_ENT_COMPCRV)
        return;
    auto* comp = reinterpret_cast<sec_compcrv*>(ent);
    const int32_t count = xar_count(&comp->comprefs);
    for (int32_t i = 0; i < count; ++i) {
        sec_entity* part_ent = comp->comprefs[i].component_ptr;
        if (part_ent != nullptr && part_ent->id > 0 &&
            live_record(get_cur_part(), part_ent->id) == part_ent) {
            clear_cur_key(part_ent, part_ent->id);
            break;
        }
    }
    if (!marking_mem_to_preserve())
        xar_resize(&comp->comprefs, 0);
}

// A logical object of a feature's id table goes with its three arrays; it leaves the current
// part's chain and key first, so that neither is left pointing at it.
void release_logical_object(logical_object* lo, int32_t id) {
    if (sld_part* part = get_cur_part())
        for (logical_object** link = &part->first_lo_ptr; *link != nullptr;
             link = &(*link)->next_lo_ptr)
            if (*link == lo) {
                *link = lo->next_lo_ptr;
                break;
            }
    clear_cur_key(lo, id);
    xar_free(&lo->object_data);
    xar_free(&lo->parent_arr);
    xar_free(&lo->children);
    rlsmem(lo);
}

// Releases one live record of the current part by object type.
int release_by_type(sld_part*, fid_tab*, void* record, int32_t obj_type, int32_t id, void*) {
    if (record == nullptr)
        return 0;
    switch (obj_type) {
    case OBJ_GEOM:
        if (static_cast<geom_record*>(record)->db_type == DB_TYPE_GEOM)
            release_geom(static_cast<geom_record*>(record));
        break;
    case OBJ_EDGE:
        if (static_cast<edge_record*>(record)->db_type == DB_TYPE_EDGE)
            release_edge(static_cast<edge_record*>(record));
        break;
    case OBJ_QUILT:
        if (static_cast<quilt_record*>(record)->data_type == DB_TYPE_QUILT)
            release_quilt(static_cast<quilt_record*>(record));
        break;
    case OBJ_SEC_ENTITY: {
        auto* ent = static_cast<sec_entity*>(record);
        drop_compcrv_components(ent);
        clear_cur_key(ent, id);
        // An entity linked into a chain belongs to that chain's owner, which releases it.
        if (ent->next_line_ptr == nullptr && ent->prev_line_ptr == nullptr)
            release_sec_entity(ent);
        break;
    }
    case OBJ_ANNOT_ELEM: {
        auto* element = static_cast<ae_obj*>(record);
        if (ae_obj_id_get(element) == id)
            release_annot_elem(get_cur_part(), &element);
        break;
    }
    case OBJ_TOOL_MOTION: {
        auto* motion = static_cast<tool_motion*>(record);
        if (motion->type == OBJ_TOOL_MOTION) {
            clear_cur_key(motion, id);
            release_tool_motion(motion);
        }
        break;
    }
    case OBJ_LO_700:
    case OBJ_LO_701:
    case OBJ_LO_702:
    case OBJ_LO_703:
    case OBJ_LO_704:
    case OBJ_LO_705:
        if (static_cast<logical_object*>(record)->db_type == DB_TYPE_LOGICAL_OBJECT)
            release_logical_object(static_cast<logical_object*>(record), id);
        break;
    default:
        dbg_err_crash("release_fid_tab_objs", "Invalid object type %d.", obj_type);
        break;
    }
    return 0;
}

void release_regen_side_data(fid_tab*) {
    // The regeneration side data (region and reference lists, parent sizes, saved surfaces) is
    // not kept by the id table yet: nothing to release.
}

// The id table's regeneration errors belong to regeneration support.
void release_regen_errors(fid_tab* idtab) {
    using store_reach::release_gerror_ptrs_fn;
    if (const auto release = store_reach::bound<release_gerror_ptrs_fn>("release_gerror_ptrs"))
        release(&idtab->gerrors);
}

// Frees the surfaces and edges registered under import and backup histories of the table.
void free_import_geoms(sld_part* part, fid_tab* idtab) {
    if (idtab->srf_id_tab_ptr != nullptr)
        for_each_xar_entry(&idtab->srf_id_tab_ptr, [&](void* e) {
            auto* entry = static_cast<srf_id_entry*>(e);
            if (!is_import_or_backup_hist(entry->srch1))
                return false;
            auto* geom = static_cast<geom_record*>(live_record(part, entry->geom_id));
            if (geom == nullptr || geom->db_type != DB_TYPE_GEOM)
                return false;
            // The foreign surface's flag says who owns its data: not us any more.
            if (geom->geom_type == FRGNSRF && geom->srf_prim_ptr != nullptr)
                geom->srf_prim_ptr->frgn_srf.owner_flag = 0;
            release_geom(geom);
            return false;
        });
    if (idtab->edg_id_tab_ptr != nullptr) {
        const int32_t total = har_total(idtab->edg_id_tab_ptr);
        for (int32_t i = 0; i < total; ++i) {
            edg_id_entry* entry = nullptr;
            std::memcpy(&entry, har_access(idtab->edg_id_tab_ptr, i), sizeof entry);
            if (entry == nullptr || !is_import_or_backup_hist(entry->srch1))
                continue;
            auto* edge = static_cast<edge_record*>(live_record(part, entry->edge_id));
            if (edge != nullptr && edge->db_type == DB_TYPE_EDGE)
                release_edge(edge);
        }
    }
}

} // namespace

int get_srf_prim_notification(void) {
    return g_srf_prim_notification;
}

int set_srf_prim_notification(int on) {
    const int old = g_srf_prim_notification;
    g_srf_prim_notification = on;
    return old;
}

// ---- Records -------------------------------------------------------------------------------

void init_geom(geom_record* geom) {
    if (geom == nullptr)
        return;
    std::memset(static_cast<void*>(geom), 0, sizeof *geom);
    geom->geom_id = -1;
    geom->db_type = DB_TYPE_GEOM;
    geom->feat_id = -1;
}

geom_record* alloc_geom(void) {
    auto* geom = static_cast<geom_record*>(getmem(sizeof(geom_record)));
    init_geom(geom);
    return geom;
}

geom_record* alloc_geom_cur(void) {
    geom_record* geom = alloc_geom();
    geom->model_ptr = get_cur_part();
    return geom;
}

void init_edge(edge_record* edge) {
    if (edge == nullptr)
        return;
    std::memset(static_cast<void*>(edge), 0, sizeof *edge);
    edge->crv_id = -1;
    edge->db_type = DB_TYPE_EDGE;
    edge->type = UNINIT_EDGE;
    edge->feat_id = -1;
}

edge_record* alloc_edge(void) {
    auto* edge = static_cast<edge_record*>(getmem(sizeof(edge_record)));
    init_edge(edge);
    return edge;
}

edge_record* alloc_edge_cur(void) {
    edge_record* edge = alloc_edge();
    edge->model_ptr = get_cur_part();
    return edge;
}

contour_record* add_srf_contour(geom_record* geom, edge_record* edge) {
    if (geom == nullptr) {
        dbg_err_crash("add_srf_contour", "NULL pointer");
        return nullptr;
    }
    auto* contour = static_cast<contour_record*>(getmem(sizeof(contour_record)));
    contour->frst_cntr_crv_hdr_ptr = edge;
    contour->next_cntr_ptr = geom->frst_cntr_ptr;
    geom->frst_cntr_ptr = contour;
    return contour;
}

// ---- Release -------------------------------------------------------------------------------

void free_geom_record(geom_record* geom) {
    if (geom == nullptr)
        return;
    for (contour_record* c = geom->frst_cntr_ptr; c != nullptr;) {
        contour_record* next = c->next_cntr_ptr;
        rlsmem(c);
        c = next;
    }
    geom->frst_cntr_ptr = nullptr;
    if (geom->srf_prim_ptr != nullptr)
        release_surface(geom->geom_type, geom->srf_prim_ptr);
    geom->srf_prim_ptr = nullptr;
    free_topol_ref_data(&geom->topol_ref_data);
    rlsmem(geom);
}

void release_geom(geom_record* geom) {
    if (geom == nullptr)
        return;
    const int32_t id = geom->geom_id;
    clear_cur_key(geom, id);
    free_geom_record(geom);
}

void release_edge(edge_record* edge) {
    if (edge == nullptr)
        return;
    clear_cur_key(edge, edge->crv_id);
    free_edge_record(edge);
}

void release_quilt(quilt_record* quilt) {
    if (quilt == nullptr)
        return;
    const int32_t id = quilt->quilt_id;
    // A released quilt must not stay behind in the part's quilt list as a dangling link.
    if (sld_part* part = get_cur_part()) {
        for (quilt_record** link = &part->first_quilt_ptr; *link != nullptr;
             link = &(*link)->next_quilt_ptr) {
            if (*link == quilt) {
                *link = quilt->next_quilt_ptr;
                break;
            }
        }
    }
    clear_cur_key(quilt, id);
    free_topol_ref_data(&quilt->topol_ref_data);
    rlsmem(quilt);
}

int visit_fid_tab_objs(sld_part* part, fid_tab* idtab, int32_t flags, fid_visit_fn callback,
                       void* data) {
    if (idtab == nullptr || callback == nullptr)
        return K_INVALID_INPUT;
    cur_part_guard guard(part);
    sld_part* where = part ? part : get_cur_part();
    int answer = 0;
    auto visit = [&](int32_t id, int32_t obj_type) {
        void* record = live_record(where, id);
        if (record != nullptr || (flags & FID_VISIT_MISSING) || part == nullptr)
            answer = callback(part, idtab, record, obj_type, id, data);
        return answer != 0;
    };
    if (idtab->srf_id_tab_ptr != nullptr)
        for_each_xar_entry(&idtab->srf_id_tab_ptr, [&](void* e) {
            auto* entry = static_cast<srf_id_entry*>(e);
            if (entry->geom_id <= 0)
                return false;
            if (!(flags & FID_VISIT_IMPORTS) && is_import_or_backup_hist(entry->srch1))
                return false;
            return visit(entry->geom_id, OBJ_GEOM);
        });
    if (answer != 0)
        return answer;
    if (idtab->edg_id_tab_ptr != nullptr) {
        const int32_t total = har_total(idtab->edg_id_tab_ptr);
        for (int32_t i = 0; i < total && answer == 0; ++i) {
            edg_id_entry* entry = nullptr;
            std::memcpy(&entry, har_access(idtab->edg_id_tab_ptr, i), sizeof entry);
            if (entry == nullptr || entry->edge_id <= 0)
                continue;
            if (!(flags & FID_VISIT_IMPORTS) && is_import_or_backup_hist(entry->srch1))
                continue;
            visit(entry->edge_id, OBJ_EDGE);
        }
    }
    if (answer != 0)
        return answer;
    if (idtab->lo_id_tab_ptr != nullptr)
        for_each_xar_entry(&idtab->lo_id_tab_ptr, [&](void* e) {
            auto* entry = static_cast<lo_id_entry*>(e);
            return entry->lo_id > 0 && visit(entry->lo_id, lo_type_to_t_type(entry->lo_type));
        });
    if (answer != 0)
        return answer;
    if (idtab->misc_id_tab_ptr != nullptr)
        for_each_xar_entry(&idtab->misc_id_tab_ptr, [&](void* e) {
            auto* entry = static_cast<misc_id_entry*>(e);
            if (entry->misc_id <= 0 || entry->misc_type == MISC_KIND_SKIPPED)
                return false;
            if (entry->misc_type == MISC_KIND_QUILT)
                return visit(entry->misc_id, OBJ_QUILT);
            if (entry->misc_type == MISC_KIND_ANNOT)
                return visit(entry->misc_id, OBJ_ANNOT_ELEM);
            if (entry->misc_type == MISC_KIND_GENERAL && entry->srch1 == MISC_KEY_SEC_ENTITY)
                return visit(entry->misc_id, OBJ_SEC_ENTITY);
            if (!(flags & FID_VISIT_ALL_MISC))
                return false;
            const int32_t type = live_record(where, entry->misc_id)
                                     ? misc_hist_obj_type(where, entry)
                                     : OBJ_SEC_ENTITY;
            return visit(entry->misc_id, type);
        });
    return answer;
}

int release_fid_tab_objs(sld_part* part, fid_tab* idtab) {
    if (part == nullptr || idtab == nullptr)
        return K_INVALID_INPUT;
    cur_part_guard guard(part);
    if (const auto reset = store_reach::bound<store_reach::nint_fcn_reset_fn>("nint_fcn_reset"))
        reset();
    release_regen_side_data(idtab);
    // Detached section entities (history type 567) leave the key table and their neighbours'
    // links first: the general pass would leave a chained entity to its chain.
    if (idtab->misc_id_tab_ptr != nullptr)
        for_each_xar_entry(&idtab->misc_id_tab_ptr, [&](void* e) {
            auto* entry = static_cast<misc_id_entry*>(e);
            if (entry->srch1 != MISC_TYPE_DETACHED_ENT)
                return false;
            auto* ent = static_cast<sec_entity*>(live_record(part, entry->misc_id));
            if (ent == nullptr || ent->db_type != OBJ_SEC_ENTITY)
                return false;
            drop_compcrv_components(ent);
            dbkey_put(part, nullptr, entry->misc_id);
            if (ent->prev_line_ptr != nullptr)
                ent->prev_line_ptr->next_line_ptr = ent->next_line_ptr;
            if (ent->next_line_ptr != nullptr)
                ent->next_line_ptr->prev_line_ptr = ent->prev_line_ptr;
            ent->next_line_ptr = ent->prev_line_ptr = nullptr;
            release_sec_entity(ent);
            return false;
        });
    visit_fid_tab_objs(part, idtab, FID_VISIT_IMPORTS | FID_VISIT_ALL_MISC, release_by_type,
                       nullptr);
    release_regen_errors(idtab);
    return K_OK;
}

int release_feat_geom_list(sld_part* part, fid_tab* idtab) {
    if (idtab == nullptr)
        return K_INVALID_INPUT;
    cur_part_guard guard(part);
    // The numeric intersection forgets its surfaces before they are freed.
    if (const auto reset = store_reach::bound<store_reach::nint_fcn_reset_fn>("nint_fcn_reset"))
        reset();
    release_regen_side_data(idtab);
    release_regen_errors(idtab);
    visit_fid_tab_objs(part, idtab, 0, release_by_type, nullptr);
    return K_OK;
}

int g_model_feat_cleanup(sld_part* part, td_feature_record** slot) {
    td_feature_record* feature = slot ? *slot : nullptr;
    if (feature == nullptr || feature->t_feature != FEAT_KIND_FEATURE ||
        feature->feat_type_ptr == nullptr) {
        dbg_err_crash("g_model_feat_cleanup", "invalid input");
        return K_INVALID_INPUT;
    }
    if (feature->id < 0)
        feature->id = FEAT_ID_BEING_FREED;
    // The host cleans its own data of the feature; without a host an import feature's data
    // block goes through the import family's clean-up, then the block itself.
    if (clean_tal_feat(part, feature) == HOST_LEAVES_IT && feature->dat_ptr != nullptr &&
        *static_cast<const int32_t*>(feature->dat_ptr) == FEAT_DATA_KIND_INTF) {
        clean_core_intf_feat_data(feature->dat_ptr);
        relmem(&feature->dat_ptr);
    }
    fid_tab* idtab = feature->idtab_ptr;
    sld_part* previous = get_cur_part();
    if (part != nullptr) {
        if (part != previous)
            set_cur_part(part);
        if (idtab != nullptr) {
            free_import_geoms(part, idtab);
            if (!marking_mem_to_preserve())
                feature->indep_attributes &= ~FEAT_FLAG_2;
        }
        using namespace store_reach;
        if (const auto unlink = bound<unlink_feat_503_records_fn>("unlink_feat_503_records"))
            unlink(part, feature);
        feat_release_regen_data(part, feature, 0, 0);
        if (const auto reset = bound<reset_cntr_trace_cache_fn>("reset_cntr_trace_cache"))
            reset();
        if (const auto reset = bound<nint_fcn_reset_fn>("nint_fcn_reset"))
            reset();
        if (feature->id > 0 && live_record(part, feature->id) == feature)
            dbkey_put(part, nullptr, feature->id);
    }
    // A feature being freed keeps no increment, whatever its flags say (and without a part too).
    using store_reach::release_part_backup_fn;
    if (const auto release = store_reach::bound<release_part_backup_fn>("release_part_backup")) {
        release(feature->topology_increment);
        feature->topology_increment = nullptr;
    }
    // The feature's section entities go with it, each leaving its key (in the part made current)
    // first.
    for (sec_entity* ent = feature->entity; ent != nullptr;) {
        sec_entity* next = ent->next_line_ptr;
        ent->next_line_ptr = ent->prev_line_ptr = nullptr;
        if (part != nullptr)
            clear_cur_key(ent, ent->id);
        release_sec_entity(ent);
        ent = next;
    }
    feature->entity = nullptr;
    if (get_cur_feat() == feature)
        swap_cur_feat(nullptr);
    *slot = nullptr;
    release_feat_record(feature);
    if (part != nullptr && get_cur_part() != previous)
        set_cur_part(previous);
    return K_OK;
}

// ---- Feature section name ------------------------------------------------------------------

int feat_set_sectname(td_feature_record* feature, const char16_t* name) {
    if (feature == nullptr || feature->t_feature != FEAT_KIND_FEATURE)
        return K_INVALID_INPUT;
    if (name == nullptr || std::u16string_view(name).substr(0, SECT_NAME_MAX) ==
                               std::u16string_view(DEFAULT_SECT_NAME)) {
        relmem(&feature->sect_name);
        return K_OK;
    }
    const size_t length = std::char_traits<char16_t>::length(name);
    if (length >= SECT_NAME_MAX)
        return K_NAME_TOO_LONG;
    auto* copy = static_cast<char16_t*>(getmem((length + 1) * sizeof(char16_t)));
    if (copy == nullptr)
        return K_TOO_MANY_ERRORS;
    std::memcpy(copy, name, (length + 1) * sizeof(char16_t));
    rlsmem(feature->sect_name);
    feature->sect_name = copy;
    return K_OK;
}

const char16_t* feat_get_sectname(const td_feature_record* feature) {
    if (feature == nullptr || feature->sect_name == nullptr)
        return DEFAULT_SECT_NAME;
    return feature->sect_name;
}

// ---- Id lists and COPY surfaces ------------------------------------------------------------

int collect_fid_tab_ids(sld_part* part, td_feature_record* feature, int32_t flags, int32_t** ids) {
    if (ids == nullptr)
        return 0;
    if (feature != nullptr && feature->idtab_ptr != nullptr) {
        auto add = [](sld_part*, fid_tab*, void*, int32_t, int32_t id, void* data) {
            id_insert(data, id);
            return 0;
        };
        visit_fid_tab_objs(part, feature->idtab_ptr, flags, add, ids);
    }
    return *ids ? xar_count(ids) : 0;
}

int save_shared_srf_ids(geom_record* geom) {
    if (geom == nullptr)
        return 0;
    srf_prim* old_prim = geom->srf_prim_ptr;
    if (!shrsrf_ensure_local_copy(geom->geom_type, &geom->srf_prim_ptr))
        return 0;
    int moved = 0;
    sld_part* part = geom->model_ptr;
    td_feature_record* feature = part && geom->geom_id > 0 ? get_geom_feat_ptr(geom) : nullptr;
    if (feature == nullptr || !feat_fix1588_applies(feature) || feature->idtab_ptr == nullptr)
        return 1;
    fid_tab* idtab = feature->idtab_ptr;
    // Surfaces that stood on the old primitive without a share count follow the new copy.
    void* own = nullptr;
    FeatureIdhistIdhist(idtab, geom->geom_id, IDHIST_SURF, &own);
    const auto* own_hist = static_cast<const srf_id_entry*>(own);
    if (own_hist != nullptr && own_hist->srch1 == SRF_HIST_COPY && own_hist->srch2 > 0) {
        auto* source = static_cast<geom_record*>(live_record(part, own_hist->srch2));
        if (source != nullptr && source->db_type == DB_TYPE_GEOM &&
            source->srf_prim_ptr == old_prim) {
            source->srf_prim_ptr = geom->srf_prim_ptr;
            return 2;
        }
    }
    if (idtab->srf_id_tab_ptr != nullptr)
        for_each_xar_entry(&idtab->srf_id_tab_ptr, [&](void* e) {
            auto* entry = static_cast<srf_id_entry*>(e);
            if (entry->srch1 != SRF_HIST_COPY || entry->srch2 != geom->geom_id)
                return false;
            auto* other = static_cast<geom_record*>(live_record(part, entry->geom_id));
            if (other != nullptr && other != geom && other->db_type == DB_TYPE_GEOM &&
                other->srf_prim_ptr == old_prim) {
                other->srf_prim_ptr = geom->srf_prim_ptr;
                ++moved;
            }
            return false;
        });
    return 1 + moved;
}

int share_copy_srf_prims(sld_part* part, td_feature_record* feature, int replace, int release) {
    if (part == nullptr || feature == nullptr)
        return K_INVALID_INPUT;
    if (!feat_fix1588_applies(feature) || feature->idtab_ptr == nullptr ||
        feature->idtab_ptr->srf_id_tab_ptr == nullptr)
        return K_OK;
    for_each_xar_entry(&feature->idtab_ptr->srf_id_tab_ptr, [&](void* e) {
        auto* entry = static_cast<srf_id_entry*>(e);
        if (entry->srch1 != SRF_HIST_COPY || entry->geom_id < 0 || entry->srch2 < 0)
            return false;
        auto* copy = static_cast<geom_record*>(live_record(part, entry->geom_id));
        auto* source = static_cast<geom_record*>(live_record(part, entry->srch2));
        if (copy == nullptr || source == nullptr || copy->db_type != DB_TYPE_GEOM ||
            source->db_type != DB_TYPE_GEOM || copy == source)
            return false;
        if (replace) {
            if (release && copy->srf_prim_ptr != nullptr &&
                copy->srf_prim_ptr != source->srf_prim_ptr)
                release_surface(copy->geom_type, copy->srf_prim_ptr);
            copy->srf_prim_ptr = source->srf_prim_ptr;
        } else if (copy->srf_prim_ptr == nullptr) {
            copy->srf_prim_ptr = source->srf_prim_ptr;
            if (get_srf_prim_notification())
                MTrackNotifyBasic(MTRACK_EVENT_SRF_PRIM_SHARED, part, UItemFeatAlloc(part, feature),
                                  0, 0);
        } else if (source->srf_prim_ptr == nullptr) {
            source->srf_prim_ptr = copy->srf_prim_ptr;
        }
        return false;
    });
    return K_OK;
}

int detach_copy_srf_prims(sld_part* part, fid_tab* idtab, int clear) {
    if (part == nullptr || idtab == nullptr)
        return K_INVALID_INPUT;
    if (idtab->srf_id_tab_ptr == nullptr)
        return K_OK;
    for_each_xar_entry(&idtab->srf_id_tab_ptr, [&](void* e) {
        auto* entry = static_cast<srf_id_entry*>(e);
        if (entry->srch1 != SRF_HIST_COPY)
            return false;
        auto* copy = static_cast<geom_record*>(live_record(part, entry->geom_id));
        if (copy == nullptr || copy->db_type != DB_TYPE_GEOM)
            return false;
        if (clear) {
            copy->srf_prim_ptr = nullptr;
            return false;
        }
        sld_part* where = copy->model_ptr ? copy->model_ptr : part;
        auto* source = static_cast<geom_record*>(live_record(where, entry->srch2));
        if (source != nullptr && source->db_type == DB_TYPE_GEOM &&
            source->srf_prim_ptr == copy->srf_prim_ptr)
            source->srf_prim_ptr = nullptr;
        return false;
    });
    return K_OK;
}

int feat_detach_copy_srf_prims(sld_part* part, td_feature_record* feature) {
    if (feature == nullptr)
        return K_INVALID_INPUT;
    if (!feat_fix1588_applies(feature))
        return K_OK;
    return detach_copy_srf_prims(part, feature->idtab_ptr, 0);
}

int release_feat_regen_geoms(sld_part* part, td_feature_record* feature, int keep) {
    if (feature == nullptr)
        return K_INVALID_INPUT;
    // An import feature whose geometry merges into the model's as it is: the import family
    // releases what it listed, unless it leaves the work to the kernel.
    if (!keep && feat_form_has_choice_40(feature)) {
        using release_fn = int (*)(sld_part*, td_feature_record*);
        // Unbound, the answer is 13: the kernel's own path runs.
        const auto release = store_reach::bound<release_fn>("release_intf_feat_idtab");
        if (release != nullptr && release(part, feature) != HOST_LEAVES_IT)
            return K_OK;
    }
    fid_tab* idtab = nullptr;
    if (get_feat_idtab_for_hist(feature, &idtab) != K_OK || idtab == nullptr)
        idtab = feature->idtab_ptr;
    if (idtab == nullptr)
        return K_OK;
    cur_part_guard guard(part);
    release_regen_side_data(idtab);
    release_regen_errors(idtab);
    // COPY surfaces stand on their sources' primitives without a share: they let go first.
    if (feat_fix1588_applies(feature) && part != nullptr)
        detach_copy_srf_prims(part, idtab, 1);
    visit_fid_tab_objs(part, idtab, 0, release_by_type, nullptr);
    return K_OK;
}
