// Storing a part or assembly into a model file: the driver, the sectioned write and the
// callbacks that prepare the part, its features and their id tables for the write and undo all
// of it afterwards (store/model_file.h).
#include "part_schema_internal.h"
#include "store_reach.h"

#include <geometry/geom_kinds.h>
#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/har.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/text.h>
#include <qb/ugc_io.h>
#include <qb/xar.h>
#include <sectools/ent_list.h>
#include <sectools/ent_schema.h>
#include <store/dbkey.h>
#include <store/dbkey_translate.h>
#include <store/feat_access.h>
#include <store/feat_list.h>
#include <store/fix_predicates.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/geom_schema.h>
#include <store/id_context.h>
#include <store/incr_schema.h>
#include <store/model_file.h>
#include <store/name_list.h>
#include <store/part_accuracy.h>
#include <store/place_rec.h>
#include <store/record_checks.h>
#include <store/record_create.h>
#include <store/sret_info.h>
#include <tessellation/facet_records.h>
#include <xml/pobj.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <unordered_set>
#include <vector>

using namespace part_dd;

namespace {

// File versions and markers of the write.
constexpr int32_t k_store_inst_asm_from = 1350;     // assemblies get their own instance type
constexpr int32_t k_store_lang_below = 1400;        // older files carry the saver's language
constexpr int32_t k_store_all_sections_from = 1162; // rows 9 to 11 are written from here
constexpr int32_t k_store_rows_old = 8;
constexpr int32_t k_store_old_format_last = 1161;
constexpr int32_t k_store_old_ids_below = 1400;
constexpr int32_t k_store_old_ids_below_2 = 1350;
// Kinds of miscellaneous records, as a history entry holds them in its misc_type word (its srch1
// is the history type proper, the way the record was made).
constexpr int32_t k_store_hist_quilt = 501;
constexpr int32_t k_store_hist_facet = 503;
constexpr int32_t k_store_hist_must_a = 500;
constexpr int32_t k_store_hist_must_b = 502;
constexpr int32_t k_store_ent_type_50 = 50;
constexpr int32_t k_store_edge_type_327 = 327;
constexpr int32_t k_store_copy_growth = 8;
constexpr int32_t k_store_ents_1232_last = 1300;
// Logical objects: readers before this retrieval version know only the first two types.
constexpr int32_t k_store_lo_all_types_from = 1400;
constexpr int32_t k_store_lo_type_700 = 700;
constexpr int32_t k_store_lo_type_701 = 701;
constexpr int32_t k_store_lo_growth = 12;
// Readers above this retrieval version also take the geometry of stock members.
constexpr int32_t k_store_visit_members_above = 1372;

// What the write changes and puts back afterwards.
struct store_scratch {
    int32_t saved_state = 0;
    int active = 0;
    // Id tables written to files older than 1400 go out through a scratch copy in the old
    // form: the copy's history arrays and entries are the copy's own, the rest is shared with
    // the table read-only, and the members of the table's record entry take their data from the
    // copy for the write. One frame per table being written.
    struct fid_frame {
        fid_tab* copy;
        ugc_dd_entry* entry;
        std::vector<std::pair<ugc_dd_entry*, std::pair<int32_t, void*>>> members;
    };
    std::vector<fid_frame> fid_frames;
    // What a feature's write changes on the feature and its record entry: the transform array
    // set aside and the kind word of the entity field, one frame per feature being written.
    struct feat_frame {
        td_feature_record* feature;
        place_rec* placement;
        double (*trf_arr)[4][3];
        ugc_dd_entry* entity_field;
        int32_t entity_kind;
    };
    std::vector<feat_frame> feat_frames;
    int32_t saved_save_other_ids = 1;
    std::vector<std::pair<geom_record*, srf_prim*>> detached_sources;
    std::vector<std::pair<td_feature_record*, topo_increment*>> old_incrs;
    int32_t old_format_switch = 1;
};
store_scratch g_store;

template <typename F>
F store_fn(const char* name) {
    return store_reach::bound<F>(name);
}

// Surface and edge ids the host wants kept with the active geometry (merge features of its own).
void store_must_ids_from_host(sld_part* part, std::vector<int32_t>& srf_ids,
                              std::vector<int32_t>& edge_ids) {
    auto* srfs = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 8));
    auto* edges = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 8));
    coll_must_srfs_from_merge_feat(part, &srfs, &edges);
    for (int32_t i = 0; srfs != nullptr && i < xar_count(&srfs); ++i)
        srf_ids.push_back(srfs[i]);
    for (int32_t i = 0; edges != nullptr && i < xar_count(&edges); ++i)
        edge_ids.push_back(edges[i]);
    xar_free(&srfs);
    xar_free(&edges);
}

// Sorted unique ids of the surfaces and edges every miscellaneous entry of the must-store
// history types names, with each edge's two surfaces and each surface's contour edges.
std::vector<int32_t> store_must_ids(sld_part* part) {
    std::vector<int32_t> srf_ids, edge_ids;
    for (td_feature_record* f = part->first_feat_ptr; f != nullptr; f = f->next_feat_ptr) {
        fid_tab* tab = f->idtab_ptr;
        if (tab == nullptr || tab->misc_id_tab_ptr == nullptr)
            continue;
        const int32_t n = xar_count(&tab->misc_id_tab_ptr);
        for (int32_t i = 0; i < n; ++i) {
            const misc_id_entry* e = tab->misc_id_tab_ptr[i];
            if (e == nullptr ||
                (e->misc_type != k_store_hist_must_a && e->misc_type != k_store_hist_must_b))
                continue;
            if (dbkey_match(nullptr, part, e->misc_id, OBJ_TYPE_SURFACE) != nullptr)
                srf_ids.push_back(e->misc_id);
            else if (dbkey_match(nullptr, part, e->misc_id, OBJ_TYPE_EDGE) != nullptr)
                edge_ids.push_back(e->misc_id);
        }
    }
    store_must_ids_from_host(part, srf_ids, edge_ids);
    std::vector<int32_t> all = srf_ids;
    for (int32_t id : edge_ids) {
        all.push_back(id);
        auto* edge = static_cast<edge_record*>(dbkey_match(nullptr, part, id, OBJ_TYPE_EDGE));
        if (edge == nullptr)
            continue;
        for (geom_record* side : edge->crv_hdr_geom_ptr)
            if (side != nullptr)
                all.push_back(side->geom_id);
    }
    for (int32_t id : srf_ids) {
        auto* srf = static_cast<geom_record*>(dbkey_match(nullptr, part, id, OBJ_TYPE_SURFACE));
        if (srf == nullptr)
            continue;
        for (contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
            edge_record* first = c->frst_cntr_crv_hdr_ptr;
            edge_record* e = first;
            int guard = 0;
            while (e != nullptr && guard++ < 100000) {
                all.push_back(e->crv_id);
                const int side = e->crv_hdr_geom_ptr[0] == srf ? 0 : 1;
                e = e->next_crv_hdr_ptr[side];
                if (e == first)
                    break;
            }
        }
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

void store_sets_alloc(int32_t instance) {
    geom_arrays* a = geom_dd_arrays(instance);
    if (a->srf_array == nullptr)
        a->srf_array = har_alloc(sizeof(void*), 6);
    if (a->crv_array == nullptr)
        a->crv_array = har_alloc(sizeof(void*), 12);
    if (a->qlt_array == nullptr)
        a->qlt_array = static_cast<quilt_record**>(xar_alloc(0, sizeof(void*), 4));
    if (a->lo_array == nullptr)
        a->lo_array = static_cast<logical_object**>(xar_alloc(0, sizeof(void*), k_store_lo_growth));
    if (a->new_faceted_qlt_array == nullptr)
        a->new_faceted_qlt_array = static_cast<new_faceted_qlt**>(xar_alloc(0, sizeof(void*), 4));
}

void store_sets_free(int32_t instance) {
    geom_arrays* a = geom_dd_arrays(instance);
    har_free(&a->srf_array);
    har_free(&a->crv_array);
    xar_free(&a->qlt_array);
    xar_free(&a->lo_array);
    xar_free(&a->faceted_qlt_array);
    xar_free(&a->new_faceted_qlt_array);
}

void store_har_add(void** har, void* record) {
    if (har_append(*har, 1, &record) == nullptr)
        dbg_err_crash("init_solid_geometry", "cannot collect record %d",
                      *static_cast<const int32_t*>(record));
}

// Whether a surface goes with the active geometry.
bool store_srf_active(const geom_record* srf, const std::vector<int32_t>& must) {
    auto holds = store_fn<store_reach::geom_index_holds_fn>("geom_index_holds");
    if (srf->boundary_type != 6 && holds != nullptr && holds(srf->feat_id, srf->geom_id))
        return true;
    return std::binary_search(must.begin(), must.end(), srf->geom_id);
}

// Registrable entities stay registrable through the write; a list whose entities are all of
// type 50 on a feature with attribute 1, or that holds no entity of type 50 and none
// registrable, stays on its feature.
bool store_detach_ents(td_feature_record* f) {
    sec_entity* list = f->entity;
    if (list == nullptr)
        return false;
    bool all_50 = true, any_50 = false, any_registrable = false;
    for (sec_entity* e = list; e != nullptr; e = e->next_line_ptr) {
        const bool is_50 = (e->type & 0xff) == k_store_ent_type_50;
        all_50 = all_50 && is_50;
        any_50 = any_50 || is_50;
        any_registrable = any_registrable || (!is_50 && e->id != -1);
    }
    if (feat_attr_1_set(f) && all_50)
        return false;
    return any_50 || any_registrable;
}

// The logical objects a feature's id table names. Readers older than 1400 know only the types
// 700 and 701; the others are left out of such a file.
void store_gather_feature_los(sld_part* part, fid_tab* tab, geom_arrays* to, int32_t retr_version) {
    const int32_t n = tab->lo_id_tab_ptr != nullptr ? xar_count(&tab->lo_id_tab_ptr) : 0;
    for (int32_t i = 0; i < n; ++i) {
        const lo_id_entry* e = tab->lo_id_tab_ptr[i];
        if (e == nullptr)
            continue;
        auto* lo = static_cast<logical_object*>(
            dbkey_match(nullptr, part, e->lo_id, OBJ_TYPE_LOGICAL_OBJECT));
        if (lo == nullptr)
            continue;
        if (retr_version < k_store_lo_all_types_from && lo->lo_type != k_store_lo_type_700 &&
            lo->lo_type != k_store_lo_type_701)
            continue;
        if (xar_append(&to->lo_array, 1, &lo) == nullptr)
            dbg_err_crash("init_solid_geometry", "cannot collect record %d", lo->lo_id);
    }
}

void store_gather_feature(sld_part* part, td_feature_record* f, const std::vector<int32_t>& must,
                          int32_t retr_version) {
    fid_tab* tab = f->idtab_ptr;
    if (tab == nullptr)
        return;
    const bool external = feat_block_type_1061(f) != 0;
    geom_arrays* act = geom_dd_arrays(GEOM_DD_ACTIVE);
    geom_arrays* inact = geom_dd_arrays(GEOM_DD_INACTIVE);
    geom_arrays* ext = geom_dd_arrays(GEOM_DD_EXTERNAL);
    const int32_t nsrf = tab->srf_id_tab_ptr != nullptr ? xar_count(&tab->srf_id_tab_ptr) : 0;
    for (int32_t i = 0; i < nsrf; ++i) {
        const srf_id_entry* e = tab->srf_id_tab_ptr[i];
        if (e == nullptr)
            continue;
        auto* srf =
            static_cast<geom_record*>(dbkey_match(nullptr, part, e->geom_id, OBJ_TYPE_SURFACE));
        if (srf == nullptr)
            continue;
        geom_arrays* to = external ? ext : (store_srf_active(srf, must) ? act : inact);
        store_har_add(&to->srf_array, srf);
    }
    collect_srfs_to_store_mfg(part, f, act, inact, ext);
    const int32_t nedg = tab->edg_id_tab_ptr != nullptr ? har_total(tab->edg_id_tab_ptr) : 0;
    for (int32_t i = 0; i < nedg; ++i) {
        auto** slot = static_cast<edg_id_entry**>(har_access(tab->edg_id_tab_ptr, i));
        if (slot == nullptr || *slot == nullptr)
            continue;
        auto* edge =
            static_cast<edge_record*>(dbkey_match(nullptr, part, (*slot)->edge_id, OBJ_TYPE_EDGE));
        if (edge == nullptr)
            continue;
        geom_arrays* to =
            external ? ext
            : is_active_edge_to_store(part, edge, static_cast<int32_t>(must.size()), must.data())
                ? act
                : inact;
        store_har_add(&to->crv_array, edge);
    }
    collect_crvs_to_store_mfg(part, f, act, inact, ext);
    // Quilts, logical objects and faceted quilts are active unless the feature keeps its records
    // apart.
    geom_arrays* own = external ? ext : act;
    const int32_t nmisc = tab->misc_id_tab_ptr != nullptr ? xar_count(&tab->misc_id_tab_ptr) : 0;
    auto gather_misc = [&](int32_t misc_type, int32_t obj_type, void* holder) {
        for (int32_t i = 0; i < nmisc; ++i) {
            const misc_id_entry* e = tab->misc_id_tab_ptr[i];
            if (e == nullptr || e->misc_type != misc_type)
                continue;
            if (void* r = dbkey_match(nullptr, part, e->misc_id, obj_type))
                xar_append(holder, 1, &r);
        }
    };
    gather_misc(k_store_hist_quilt, OBJ_TYPE_QUILT, &own->qlt_array);
    collect_qlts_to_store_mfg(part, f, act, inact, ext);
    store_gather_feature_los(part, tab, own, retr_version);
    gather_misc(k_store_hist_facet, OBJ_TYPE_FACET, &own->new_faceted_qlt_array);
}

void store_detach_feature_ents(td_feature_record* f) {
    if (!store_detach_ents(f))
        return;
    feat_ents_stored entry{};
    entry.feat_id = f->id;
    entry.datum_id = -1;
    if (feat_has_type(f, 923) && f->idtab_ptr != nullptr &&
        f->idtab_ptr->srf_id_tab_ptr != nullptr && xar_count(&f->idtab_ptr->srf_id_tab_ptr) > 0)
        entry.datum_id = f->idtab_ptr->srf_id_tab_ptr[0]->geom_id;
    entry.revnum = f->revnum;
    sec_entity* list = f->entity;
    f->entity = nullptr;
    feat_ents_prewrite(&list, 0);
    entry.entity_ptr = list;
    if (g_part_scratch.all_feat_ents == nullptr)
        g_part_scratch.all_feat_ents =
            static_cast<feat_ents_stored*>(xar_alloc(0, sizeof(feat_ents_stored), 8));
    xar_append(&g_part_scratch.all_feat_ents, 1, &entry);
}

// What the walk over a part's features carries: the ids the active geometry must keep, the
// reader's version, the features of the part's chain and those already gathered (a feature that
// the host's walk reaches again is not gathered twice).
struct store_gather_ctx {
    std::vector<int32_t> must;
    int32_t retr_version = 0;
    std::unordered_set<const td_feature_record*> chain;
    std::unordered_set<const td_feature_record*> seen;
};

int store_gather_visit(sld_part* part, td_feature_record* f, void* data, int32_t) {
    auto* ctx = static_cast<store_gather_ctx*>(data);
    if (f == nullptr || !ctx->seen.insert(f).second)
        return 0;
    store_gather_feature(part, f, ctx->must, ctx->retr_version);
    // Only features of the part's own chain give up their entity lists for the write.
    if (ctx->chain.count(f) != 0)
        store_detach_feature_ents(f);
    return 0;
}

int32_t store_version(ugc_file* file) {
    return file != nullptr ? ugc_file_get_version(file) : get_save_ver();
}

// Whether a feature's record carries its entity list into a file of `version`: only a list the
// feature still holds at its write (lists the part's write took off travel in their own
// section), and never for features of type 1232 in files up to 1300, which rebuild them.
bool store_feat_ents_written(const td_feature_record* f, int32_t version) {
    if (f->entity == nullptr)
        return false;
    return !(version <= k_store_ents_1232_last && is_feat_type_1232(f));
}

bool store_old_own_file(ugc_file* file) {
    return file != nullptr && ugc_file_get_version(file) <= k_store_old_format_last &&
           ugc_file_get_prod_id(file) == file_get_default_prod_id();
}

// The next running number of edge history type 327: the next free index the current id
// context's table holds for that type (key 0); without an id context, one past the highest the
// table being written holds.
int32_t store_next_327(fid_tab* tab) {
    int32_t next = 0;
    if (fid_tab* ctx = cur_id_table(); ctx != nullptr) {
        next_free_edge_index(ctx, k_store_edge_type_327, 0, 0, 0, &next);
        return next;
    }
    const int32_t n = tab->edg_id_tab_ptr != nullptr ? har_total(tab->edg_id_tab_ptr) : 0;
    for (int32_t i = 0; i < n; ++i) {
        auto** slot = static_cast<edg_id_entry**>(har_access(tab->edg_id_tab_ptr, i));
        if (slot != nullptr && *slot != nullptr && (*slot)->srch1 == k_store_edge_type_327)
            next = std::max(next, (*slot)->srch2 + 1);
    }
    return next;
}

// Edge history types of older files: 355 to 357 become 327 with a running number, and below
// 1350 type 354 becomes 310.
void store_map_old_edge(edg_id_entry* e, int32_t version, int32_t* next) {
    if (e->srch1 >= 355 && e->srch1 <= 357) {
        e->srch1 = k_store_edge_type_327;
        e->srch2 = (*next)++;
        e->srch3 = 0;
        e->srch4 = 0;
    } else if (e->srch1 == 354 && version < k_store_old_ids_below_2) {
        e->srch1 = 310;
    }
}

void store_map_old_misc(misc_id_entry* e) {
    if (e->misc_type == 500)
        e->srch1 = e->srch1 == 583 ? 580 : e->srch1 == 585 ? 572 : e->srch1 == 586 ? 543 : e->srch1;
    else if (e->misc_type == 504 && e->srch1 == 804)
        e->srch1 = 801;
}

void store_map_old_srf(srf_id_entry* e, int32_t version) {
    if (version < k_store_old_ids_below_2 && e->srch1 == 2047)
        e->srch1 = 2025;
}

template <typename T>
T* store_dup_entry(const T* e) {
    if (e == nullptr)
        return nullptr;
    auto* dup = static_cast<T*>(getmem(sizeof(T)));
    *dup = *e;
    return dup;
}

// A copy of the id table in the form files before 1400 know.
fid_tab* store_old_form_copy(fid_tab* tab, int32_t version) {
    auto* copy = static_cast<fid_tab*>(getmem(sizeof(fid_tab)));
    *copy = *tab;
    copy->srf_id_tab_ptr = nullptr;
    copy->edg_id_tab_ptr = nullptr;
    copy->misc_id_tab_ptr = nullptr;
    if (tab->srf_id_tab_ptr != nullptr) {
        copy->srf_id_tab_ptr =
            static_cast<srf_id_entry**>(xar_alloc(0, sizeof(void*), k_store_copy_growth));
        for (int32_t i = 0; i < xar_count(&tab->srf_id_tab_ptr); ++i) {
            srf_id_entry* e = store_dup_entry(tab->srf_id_tab_ptr[i]);
            if (e != nullptr)
                store_map_old_srf(e, version);
            xar_append(&copy->srf_id_tab_ptr, 1, &e);
        }
    }
    if (tab->edg_id_tab_ptr != nullptr) {
        copy->edg_id_tab_ptr = har_alloc(sizeof(edg_id_entry*), k_store_copy_growth);
        int32_t next = store_next_327(tab);
        const int32_t n = har_total(tab->edg_id_tab_ptr);
        for (int32_t i = 0; i < n; ++i) {
            auto** slot = static_cast<edg_id_entry**>(har_access(tab->edg_id_tab_ptr, i));
            edg_id_entry* e = slot != nullptr ? store_dup_entry(*slot) : nullptr;
            if (e != nullptr)
                store_map_old_edge(e, version, &next);
            har_append(copy->edg_id_tab_ptr, 1, &e);
        }
    }
    if (tab->misc_id_tab_ptr != nullptr) {
        copy->misc_id_tab_ptr =
            static_cast<misc_id_entry**>(xar_alloc(0, sizeof(void*), k_store_copy_growth));
        for (int32_t i = 0; i < xar_count(&tab->misc_id_tab_ptr); ++i) {
            misc_id_entry* e = store_dup_entry(tab->misc_id_tab_ptr[i]);
            if (e != nullptr)
                store_map_old_misc(e);
            xar_append(&copy->misc_id_tab_ptr, 1, &e);
        }
    }
    return copy;
}

void store_free_old_form_copy(fid_tab* copy) {
    if (copy == nullptr)
        return;
    if (copy->srf_id_tab_ptr != nullptr)
        for (int32_t i = 0; i < xar_count(&copy->srf_id_tab_ptr); ++i)
            rlsmem(copy->srf_id_tab_ptr[i]);
    xar_free(&copy->srf_id_tab_ptr);
    if (copy->edg_id_tab_ptr != nullptr) {
        const int32_t n = har_total(copy->edg_id_tab_ptr);
        for (int32_t i = 0; i < n; ++i)
            if (auto** slot = static_cast<edg_id_entry**>(har_access(copy->edg_id_tab_ptr, i)))
                rlsmem(*slot);
        har_free(&copy->edg_id_tab_ptr);
    }
    if (copy->misc_id_tab_ptr != nullptr)
        for (int32_t i = 0; i < xar_count(&copy->misc_id_tab_ptr); ++i)
            rlsmem(copy->misc_id_tab_ptr[i]);
    xar_free(&copy->misc_id_tab_ptr);
    rlsmem(copy);
}

// Whatever a record's write left changed when its own after-write never came (a write cut short
// between the two callbacks) is put back with the part's.
void store_unwind_frames() {
    for (auto it = g_store.feat_frames.rbegin(); it != g_store.feat_frames.rend(); ++it) {
        if (it->placement != nullptr)
            it->placement->trf_arr = it->trf_arr;
        if (it->entity_field != nullptr)
            it->entity_field->kind = it->entity_kind;
    }
    g_store.feat_frames.clear();
    for (auto it = g_store.fid_frames.rbegin(); it != g_store.fid_frames.rend(); ++it) {
        for (auto& [m, kept] : it->members) {
            m->kind = kept.first;
            m->ext_addr = kept.second;
        }
        store_free_old_form_copy(it->copy);
    }
    g_store.fid_frames.clear();
}

// A copy surface and its source hold one primitive without a share count: the source lets go of
// it for the write, so that the file holds it once, with the copy, and takes it back afterwards.
// Source ids of shared primitives are saved only where the part shares primitives at all.
void store_prepare_features(sld_part* part) {
    g_store.detached_sources.clear();
    for (td_feature_record* f = part->first_feat_ptr; f != nullptr; f = f->next_feat_ptr) {
        fid_tab* tab = f->idtab_ptr;
        if (tab == nullptr || tab->srf_id_tab_ptr == nullptr || !feat_fix1588_applies(f))
            continue;
        for (int32_t i = 0; i < xar_count(&tab->srf_id_tab_ptr); ++i) {
            const srf_id_entry* e = tab->srf_id_tab_ptr[i];
            if (e == nullptr || e->srch1 != SRF_HIST_COPY)
                continue;
            auto* copy =
                static_cast<geom_record*>(dbkey_match(nullptr, part, e->geom_id, OBJ_TYPE_SURFACE));
            if (copy == nullptr || copy->srf_prim_ptr == nullptr)
                continue;
            sld_part* where = copy->model_ptr != nullptr ? copy->model_ptr : part;
            auto* source =
                static_cast<geom_record*>(dbkey_match(nullptr, where, e->srch2, OBJ_TYPE_SURFACE));
            if (source != nullptr && source != copy && source->srf_prim_ptr == copy->srf_prim_ptr)
                g_store.detached_sources.emplace_back(source, source->srf_prim_ptr);
        }
        feat_detach_copy_srf_prims(part, f);
    }
    g_store.saved_save_other_ids =
        set_save_srf_other_ids(get_save_srf_other_ids() && srf_sharing_in_effect(part) ? 1 : 0);
}

// Puts back exactly what the preparation took: a source gets its primitive again only when the
// write left it without one.
void store_unprepare_features() {
    for (auto& [source, prim] : g_store.detached_sources)
        if (source->srf_prim_ptr == nullptr)
            source->srf_prim_ptr = prim;
    g_store.detached_sources.clear();
    set_save_srf_other_ids(g_store.saved_save_other_ids);
}

void store_part_ptrs_to_ids(sld_part* part) {
    dbkey_ptr_to_id(&part->frst_geom_ptr, OBJ_TYPE_SURFACE);
    dbkey_ptr_to_id(&part->first_quilt_ptr, OBJ_TYPE_QUILT);
    dbkey_ptr_to_id(&part->first_lo_ptr, 0);
    // The chain of faceted representations is kept in memory only; the file carries the id of
    // its first record, from which a read finds the chain again.
    part->faceted_rep = part->first_fct_rep_ptr != nullptr ? part->first_fct_rep_ptr->id : 0;
}

void store_part_ids_to_ptrs(sld_part* part) {
    dbkey_id_to_ptr(part, &part->frst_geom_ptr);
    dbkey_id_to_ptr(part, &part->first_quilt_ptr);
    dbkey_id_to_ptr(part, &part->first_lo_ptr);
}

} // namespace

extern "C" {

int is_active_edge_to_store(sld_part* part, void* edge_rec, int32_t count, const int32_t* ids) {
    auto* edge = static_cast<edge_record*>(edge_rec);
    if (edge == nullptr)
        return 0;
    if (edge->crv_pnt_arr != nullptr) {
        bool both_surfaces = true;
        for (int side = 0; side < 2; ++side) {
            geom_record* g = edge->crv_hdr_geom_ptr[side];
            if (g == nullptr) {
                if (side == 0)
                    both_surfaces = false;
                continue;
            }
            if (geom_to_db_type(g) != OBJ_TYPE_SURFACE) {
                const char16_t* name =
                    part != nullptr
                        ? get_name_list_item_name(name_list_of_model_type(part->type), part->id)
                        : nullptr;
                const auto* other = reinterpret_cast<const int32_t*>(g);
                if (name != nullptr && name[0] != 0)
                    dbg_err_crash("is_active_edge_to_store",
                                  "Geom %d of curve %d (Feat: %d) in %ws is corrupt. (Geom ID: %d, "
                                  "type %d)",
                                  side, edge->crv_id, edge->feat_id, name, other[0],
                                  geom_to_db_type(g));
                else
                    dbg_err_crash(
                        "is_active_edge_to_store",
                        "Geom %d of curve %d (Feat: %d) is corrupt. (Geom ID: %d, type %d)", side,
                        edge->crv_id, edge->feat_id, other[0], geom_to_db_type(g));
                both_surfaces = false;
                break;
            }
        }
        if (both_surfaces && edge_in_visible_cntr(edge))
            return 1;
    }
    return count > 0 && ids != nullptr && std::binary_search(ids, ids + count, edge->crv_id) ? 1
                                                                                             : 0;
}

int init_solid_geometry(sld_part* part, ugc_file* file) {
    if (part == nullptr)
        return K_INVALID_INPUT;
    if (auto build = store_fn<store_reach::build_geom_index_fn>("build_geom_index"))
        build(part);
    if (auto alloc = store_fn<store_reach::alloc_active_geom_sets_fn>("alloc_active_geom_sets"))
        alloc();
    store_sets_alloc(GEOM_DD_ACTIVE);
    store_sets_alloc(GEOM_DD_INACTIVE);
    store_sets_alloc(GEOM_DD_EXTERNAL);
    if (g_part_scratch.all_feat_ents != nullptr) {
        dbg_err_crash("init_solid_geometry", "Feat ents list was never freed.");
        const int32_t n = xar_count(&g_part_scratch.all_feat_ents);
        for (int32_t i = 0; i < n; ++i)
            release_sec_entities(
                static_cast<sec_entity*>(g_part_scratch.all_feat_ents[i].entity_ptr));
        xar_free(&g_part_scratch.all_feat_ents);
    }
    const bool layered = part->layer_count > 0;
    if (layered)
        relink_feat_chain(part, 9999);
    store_gather_ctx ctx;
    ctx.must = store_must_ids(part);
    ctx.retr_version = file != nullptr ? ugc_file_get_retr_version(file) : INT32_MAX;
    for (td_feature_record* f = part->first_feat_ptr; f != nullptr; f = f->next_feat_ptr)
        ctx.chain.insert(f);
    visit_feats_12_or_14(part, ctx.retr_version > k_store_visit_members_above ? 1 : 0,
                         store_gather_visit, &ctx);
    visite_smt_features(part, store_gather_visit, &ctx);
    if (layered)
        relink_feat_chain(part, -9999);
    if (file != nullptr && ugc_file_get_retr_version(file) <= k_store_old_format_last &&
        ugc_file_get_prod_id(file) == file_get_default_prod_id())
        if (auto drop =
                store_fn<store_reach::drop_faceted_for_old_files_fn>("drop_faceted_for_old_files"))
            drop();
    return K_OK;
}

int restore_feat_ents_from_arr(sld_part* part, int32_t after_read, int32_t version) {
    if (g_part_scratch.all_feat_ents == nullptr)
        return K_OK;
    // A list whose post-read fails stays on its feature, and the lists after it go on theirs,
    // so that nothing is lost when the caller gives the part up.
    int status = K_OK;
    const int32_t n = xar_count(&g_part_scratch.all_feat_ents);
    for (int32_t i = 0; i < n; ++i) {
        feat_ents_stored& e = g_part_scratch.all_feat_ents[i];
        auto* list = static_cast<sec_entity*>(e.entity_ptr);
        e.entity_ptr = nullptr;
        td_feature_record* f = part != nullptr ? feat_by_id(part, e.feat_id) : nullptr;
        if (f == nullptr) {
            release_sec_entities(list);
            continue;
        }
        if (f->entity != nullptr) {
            dbg_err_crash("restore_feat_ents_from_arr", "Feat id (%d) has non null entity list",
                          e.feat_id);
            release_sec_entities(list);
            continue;
        }
        f->entity = list;
        if (!after_read)
            postwrite_feat_ents(part, &f->entity, f, 0);
        else if (const int rc = feat_ents_post_read(part, f, version); status == K_OK)
            status = rc;
    }
    xar_free(&g_part_scratch.all_feat_ents);
    return status;
}

int prewrite_sld_prt(void* record, ugc_dd_entry* entry, ugc_file* file) {
    auto* part = static_cast<sld_part*>(record);
    if (part == nullptr)
        return K_INVALID_INPUT;
    g_store.saved_state = part->part_state;
    g_store.active = 1;
    if (part->first_feat_ptr == nullptr)
        part->part_state = STORE_EMPTY_PART_STATE;
    if (!user_run_mode())
        if (auto valid = store_fn<store_reach::valid_part_geometry_fn>("valid_part_geometry"))
            if (valid(part) != 0)
                dbg_err_crash("prewrite_sld_prt", "invalid geometry");
    if (store_old_own_file(file)) {
        auto convert = store_fn<store_reach::incr_to_old_format_fn>("incr_to_old_format");
        auto old_switch = store_fn<store_reach::set_old_format_switch_fn>("set_old_format_switch");
        for (td_feature_record* f = part->first_feat_ptr; convert != nullptr && f != nullptr;
             f = f->next_feat_ptr) {
            if (f->topology_increment == nullptr)
                continue;
            topo_increment* old = convert(part, f->topology_increment);
            if (old == nullptr)
                continue;
            g_store.old_incrs.emplace_back(f, f->topology_increment);
            f->topology_increment = old;
        }
        if (old_switch != nullptr)
            g_store.old_format_switch = old_switch(0);
        if (old_switch != nullptr)
            old_switch(g_store.old_format_switch);
    }
    init_solid_geometry(part, file);
    store_part_ptrs_to_ids(part);
    store_prepare_features(part);
    if (entry != nullptr) {
        if (ugc_dd_entry* e = ugc_find_dd_entry(entry, "frst_geom_ptr"))
            e->kind &= ~UGC_K_NOT_WRITTEN;
        for (const char* name : {"first_quilt_ptr", "first_lo_ptr", "faceted_rep"})
            if (ugc_dd_entry* e = ugc_find_dd_entry(entry, name))
                e->kind &= ~UGC_K_ABSENT;
    }
    return K_OK;
}

int solid_after_write(void* record, ugc_dd_entry*, ugc_file*) {
    auto* part = static_cast<sld_part*>(record);
    if (part == nullptr)
        return K_INVALID_INPUT;
    if (g_store.active)
        part->part_state = g_store.saved_state;
    g_store.active = 0;
    store_part_ids_to_ptrs(part);
    store_unwind_frames();
    store_unprepare_features();
    restore_feat_ents_from_arr(part, 0, 0);
    if (auto free_index = store_fn<store_reach::free_geom_index_fn>("free_geom_index"))
        free_index();
    if (auto free_sets = store_fn<store_reach::free_active_geom_sets_fn>("free_active_geom_sets"))
        free_sets();
    for (int32_t i = GEOM_DD_ACTIVE; i <= GEOM_DD_EXTERNAL; ++i)
        store_sets_free(i);
    auto release = store_fn<store_reach::release_feat_increment_fn>("release_feat_increment");
    for (auto& [f, original] : g_store.old_incrs) {
        if (release != nullptr)
            release(f->topology_increment);
        f->topology_increment = original;
    }
    g_store.old_incrs.clear();
    return K_OK;
}

int feature_before_write(void* record, ugc_dd_entry* entry, ugc_file* file) {
    auto* f = static_cast<td_feature_record*>(record);
    if (f == nullptr)
        return K_INVALID_INPUT;
    store_sets_free(GEOM_DD_FEATURE);
    if (feat_block_type_1061(f))
        set_dbkey_translation(0);
    const int32_t version = store_version(file);
    store_scratch::feat_frame frame{f, nullptr, nullptr, nullptr, 0};
    // Older files do not know the transforms of a placement; they are worked out again.
    if (version < get_save_ver() && f->place_rec_ptr != nullptr &&
        f->place_rec_ptr->trf_arr != nullptr && !is_feat_type_947(f) && !feat_block_type_1061(f)) {
        frame.placement = f->place_rec_ptr;
        frame.trf_arr = f->place_rec_ptr->trf_arr;
        f->place_rec_ptr->trf_arr = nullptr;
    }
    if (f->entity != nullptr)
        feat_ents_prewrite(&f->entity, 0);
    if (ugc_dd_entry* field = entry != nullptr ? ugc_find_dd_entry(entry, "entity") : nullptr) {
        frame.entity_field = field;
        frame.entity_kind = field->kind;
        if (!store_feat_ents_written(f, version))
            field->kind |= UGC_K_ABSENT;
    }
    g_store.feat_frames.push_back(frame);
    return K_OK;
}

int feature_after_write(void* record, ugc_dd_entry*, ugc_file*) {
    auto* f = static_cast<td_feature_record*>(record);
    if (f == nullptr)
        return K_INVALID_INPUT;
    // Features nest through their chain: the frame on top is this feature's.
    if (!g_store.feat_frames.empty() && g_store.feat_frames.back().feature == f) {
        const store_scratch::feat_frame frame = g_store.feat_frames.back();
        g_store.feat_frames.pop_back();
        if (frame.placement != nullptr)
            frame.placement->trf_arr = frame.trf_arr;
        if (frame.entity_field != nullptr)
            frame.entity_field->kind = frame.entity_kind;
    }
    sld_part* part = get_cur_part();
    if (f->entity != nullptr)
        postwrite_feat_ents(part, &f->entity, f, 0);
    postwrite_pat_mdl_column(part, f);
    if (feat_block_type_1061(f))
        set_dbkey_translation(1);
    return K_OK;
}

int prewrite_fid_tab(void* record, ugc_dd_entry* entry, ugc_file* file) {
    auto* tab = static_cast<fid_tab*>(record);
    if (tab == nullptr)
        return K_INVALID_INPUT;
    // The geometry-error histories ("ger_hist"), whose entries point at the table's regeneration
    // errors, have no place in the table in memory yet (their family, kernel/regen); once they
    // have, their pointers go out here as indexes into `gerrors` (-1 for null or unknown).
    const int32_t version = store_version(file);
    if (version >= k_store_old_ids_below || entry == nullptr)
        return K_OK;
    // The table itself stays as it is: its fields are written from the copy.
    store_scratch::fid_frame frame{store_old_form_copy(tab, version), entry, {}};
    for (int32_t i = 0; i < entry->member_count; ++i) {
        ugc_dd_entry& m = entry->members[i];
        if (m.kind == 0 || (m.kind & (UGC_K_ABSENT | UGC_K_NOT_WRITTEN | UGC_K_EXTERNAL)))
            continue;
        frame.members.push_back({&m, {m.kind, m.ext_addr}});
        m.kind |= UGC_K_EXTERNAL;
        m.ext_addr = reinterpret_cast<char*>(frame.copy) + m.mem_offset;
    }
    g_store.fid_frames.push_back(std::move(frame));
    return K_OK;
}

int fid_tab_after_write(void* record, ugc_dd_entry* entry, ugc_file*) {
    if (record == nullptr)
        return K_INVALID_INPUT;
    if (g_store.fid_frames.empty() || g_store.fid_frames.back().entry != entry)
        return K_OK;
    store_scratch::fid_frame& frame = g_store.fid_frames.back();
    for (auto& [m, kept] : frame.members) {
        m->kind = kept.first;
        m->ext_addr = kept.second;
    }
    store_free_old_form_copy(frame.copy);
    g_store.fid_frames.pop_back();
    return K_OK;
}

int write_solid_sections(ugc_file* out, sld_part* part) {
    ugc_top_entry* solid = part_dd_solid();
    prewrite_sld_prt(part, nullptr, out);
    const int32_t version = ugc_file_get_version(out);
    if (ugc_file_supports_tag_hints(out)) {
        std::vector<const char16_t*> tags;
        for (int32_t r = 0; r < solid->row_count; ++r)
            if (solid->rows[r].view != nullptr)
                tags.push_back(solid->rows[r].tag);
        ugc_file_put_tag_hints(out, tags.data(), static_cast<int32_t>(tags.size()));
    }
    const int32_t rows = version < k_store_all_sections_from ? k_store_rows_old : solid->row_count;
    int status = K_OK;
    for (int32_t r = 0; r < rows && status == K_OK; ++r)
        if (solid->rows[r].view != nullptr)
            status = ugc_insert_tagstruct(out, solid->rows[r].tag, solid->rows[r].view, part);
    solid_after_write(part, nullptr, out);
    return status;
}

int ugc_store_g_model(sld_part* part, const char16_t* path, int32_t save_option) {
    if (part == nullptr || path == nullptr || path[0] == 0)
        return K_INVALID_INPUT;
    const int32_t version = get_save_version(save_option);
    int32_t inst = version >= k_store_inst_asm_from && part->type == MODEL_TYPE_ASSEMBLY
                       ? UGC_KIND_ASSEMBLY
                       : UGC_KIND_PART;
    setup_model_schema();
    if (ugc_inst_type(-1) != 0)
        inst = UGC_KIND_KEEP;
    int32_t previous_lang = -1;
    int switched = 0;
    if (version < k_store_lang_below) {
        int32_t lang = -1;
        if (name_list_item* item =
                get_name_list_item(name_list_of_model_type(part->type), part->id))
            lang = item->language;
        switched = set_ugc_save_lang_env(lang, &previous_lang);
    }
    const int32_t incs[1][3] = {{260, 1, 729}};
    ugc_add_long_term_vers_incs(inst == UGC_KIND_KEEP ? UGC_KIND_PART : inst, incs, 1);
    ugc_file* out = ugc_open_output(path, inst, version);
    ugc_clear_long_term_vers_incs(inst == UGC_KIND_KEEP ? UGC_KIND_PART : inst);
    if (out == nullptr) {
        if (switched)
            set_lang_env(previous_lang);
        return K_NO_OUTPUT;
    }
    ugc_set_alt_version(out, version, save_option);
    const bool sections = should_use_solid_tags(out) != 0;
    if (sections)
        ugc_init_file_toc(out);
    tal_setup_solid_retr_info_if_empty(out);
    geom_sret_fp_set_cur_retr_solid_type(out, part->type);
    sld_part* kept_cur = get_cur_part();
    set_cur_part(part);
    // Text entities do not write their part id into a model file.
    set_write_text_part_id(0);
    int status;
    if (sections) {
        status = write_solid_sections(out, part);
    } else {
        sld_part* holder = part;
        status = ugc_writestruct(out, &part_dd_solid()->entry, &holder);
    }
    set_write_text_part_id(1);
    set_cur_part(kept_cur);
    if (switched)
        set_lang_env(previous_lang);
    if (status != K_OK) {
        ugc_abort_output(out);
        return status < 0 ? K_FAILED : status;
    }
    const int closed = ugc_close_output(out);
    return closed < 0 ? K_TOO_MANY_ERRORS : closed;
}

int ugc_store_g_model_char(sld_part* part, const char* path, int32_t save_option) {
    if (path == nullptr)
        return K_INVALID_INPUT;
    if (std::strlen(path) >= static_cast<size_t>(MODEL_PATH_LEN))
        return K_NAME_TOO_LONG;
    char16_t wide[MODEL_PATH_LEN] = {};
    strtows(path, wide, MODEL_PATH_LEN);
    return ugc_store_g_model(part, wide, save_option);
}

} // extern "C"
