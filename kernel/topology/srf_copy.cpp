// Copies of surfaces together with their contours and edges.
#include <topology/srf_copy.h>

#include <topology/brep_model.h>
#include <topology/copy_map.h>
#include <topology/edge_copy.h>
#include <topology/edge_release.h>
#include <topology/edge_types.h>
#include <topology/geom_lists.h>
#include <topology/onesided_edges.h>

#include <store/dbkey.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/history.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <store/record_checks.h>
#include <store/record_create.h>

#include <kernel/status.h>
#include <qb/har.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/sort.h>
#include <qb/xar.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

constexpr int32_t SCOPY_GROWTH = 16;
// A ring longer than this is taken as broken: the walk stops.
constexpr int SCOPY_RING_LIMIT = 1 << 20;

void scopy_note(edge_link_fixup** holder, int32_t id, int32_t key, void* slot) {
    if (holder == nullptr)
        return;
    if (*holder == nullptr)
        *holder =
            static_cast<edge_link_fixup*>(xar_alloc(0, sizeof(edge_link_fixup), SCOPY_GROWTH));
    const edge_link_fixup entry = {id, key, slot};
    xar_append(holder, 1, &entry);
}

void scopy_map_add(copy_map_entry** holder, int32_t id, int32_t key, void* rec) {
    if (holder == nullptr)
        return;
    if (*holder == nullptr)
        *holder = static_cast<copy_map_entry*>(xar_alloc(0, sizeof(copy_map_entry), SCOPY_GROWTH));
    const copy_map_entry entry = {id, key, rec};
    xar_append(holder, 1, &entry);
}

// Every edge of the surface's contour rings, each ring walked from its first edge until it
// comes back, meets a null link, an edge not on the surface, or an edge met before.
void scopy_ring_edges(const geom_record* srf, std::vector<edge_record*>& out) {
    for (const contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        std::set<const edge_record*> seen;
        edge_record* e = c->frst_cntr_crv_hdr_ptr;
        while (e != nullptr && static_cast<int>(seen.size()) < SCOPY_RING_LIMIT) {
            if (e->crv_hdr_geom_ptr[0] != srf && e->crv_hdr_geom_ptr[1] != srf)
                break;
            if (!seen.insert(e).second)
                break;
            out.push_back(e);
            e = ring_next_edge(e, srf);
        }
    }
}

// The distinct ring edges of the surfaces, in the order first met.
std::vector<edge_record*> scopy_distinct_edges(int32_t n, geom_record* const* srfs) {
    std::vector<edge_record*> all, out;
    for (int32_t i = 0; i < n; ++i)
        if (srfs[i] != nullptr)
            scopy_ring_edges(srfs[i], all);
    std::set<const edge_record*> taken;
    for (edge_record* e : all)
        if (taken.insert(e).second)
            out.push_back(e);
    return out;
}

std::vector<geom_record*> scopy_list_to_vector(geom_record* list) {
    std::vector<geom_record*> v;
    std::set<const geom_record*> seen;
    for (geom_record* g = list; g != nullptr && seen.insert(g).second; g = g->next_geom_ptr)
        v.push_back(g);
    return v;
}

void scopy_detach(geom_record* first, int32_t mode) {
    if (first == nullptr)
        return;
    const tal_func fn = tal_call(SRF_COPY_DETACH_HOOK);
    if (fn != tal_call_get_default())
        reinterpret_cast<srf_copy_detach_fn>(fn)(first, mode);
}

// Releases the records a failed driver made: surfaces with what they own, edges with theirs.
void scopy_release_made(const std::vector<geom_record*>& srfs,
                        const std::vector<edge_record*>& edges) {
    for (edge_record* e : edges)
        release_curve_header(e);
    for (geom_record* g : srfs)
        release_geom(g);
}

// Applies the edge copy's keyed fixups: copy_edge_replace notes every fixup with key 0; in a
// keyed copy the neighbour edges' and the side surfaces' keys replace it.
void scopy_key_edge_fixups(const edge_record* source, edge_record* target,
                           edge_link_fixup* edge_fixups, int32_t edge_from,
                           edge_link_fixup* srf_fixups, int32_t srf_from) {
    const int32_t ne = xar_count(&edge_fixups);
    for (int32_t i = edge_from; i < ne; ++i)
        for (int side = 0; side < 2; ++side)
            if (edge_fixups[i].slot == &target->next_crv_hdr_ptr[side])
                edge_fixups[i].spare = edge_copy_key(source->next_crv_hdr_ptr[side]);
    const int32_t ns = xar_count(&srf_fixups);
    for (int32_t i = srf_from; i < ns; ++i)
        for (int side = 0; side < 2; ++side)
            if (srf_fixups[i].slot == &target->crv_hdr_geom_ptr[side] &&
                source->crv_hdr_geom_ptr[side] != nullptr)
                srf_fixups[i].spare = source->crv_hdr_geom_ptr[side]->geom_mark;
}

// Entries of a chunked array as a vector (elements are copy_map_entry).
std::vector<copy_map_entry> scopy_har_entries(void* har) {
    std::vector<copy_map_entry> v;
    const int32_t n = har != nullptr ? har_total(har) : 0;
    for (int32_t i = 0; i < n; ++i)
        v.push_back(*static_cast<const copy_map_entry*>(har_access(har, i)));
    return v;
}

void scopy_resolve(std::vector<copy_map_entry>& map, edge_link_fixup* fixups) {
    const int32_t nf = xar_count(&fixups);
    if (nf <= 0 || map.empty())
        return;
    sort_objects(map.data(), static_cast<int32_t>(map.size()), sizeof(copy_map_entry), &cmp_id_key);
    sort_objects(fixups, nf, sizeof(edge_link_fixup), &cmp_id_key);
    size_t m = 0;
    for (int32_t f = 0; f < nf; ++f) {
        while (m < map.size() && cmp_id_key(&map[m], &fixups[f]) < 0)
            ++m;
        if (m == map.size())
            break;
        if (cmp_id_key(&map[m], &fixups[f]) == 0)
            *static_cast<void**>(fixups[f].slot) = map[m].rec;
    }
}

} // namespace

// ---- Descriptors and keys -----------------------------------------------------------------------

void ref_type_descr(int32_t code, copy_descr* descr) {
    if (descr == nullptr)
        return;
    std::memset(descr, 0, sizeof(*descr));
    descr->hist_type = code;
    descr->detach = 1;
    int32_t kind = COPY_EDGE_REF_KIND;
    switch (code) {
    case 210:
    case 2035:
    case 2038:
    case 2040:
        kind = 230;
        break;
    case 218:
        kind = 240;
        break;
    case 250:
        kind = cur_fix_is_on(FIX_COPY_EDGE_KIND_286) ? 286 : COPY_EDGE_REF_KIND;
        break;
    case 251:
        kind = 242;
        break;
    case 2001:
        kind = 289;
        break;
    case 2022:
        kind = 562;
        break;
    case 2023:
        kind = 309;
        break;
    case 2041:
        kind = 349;
        break;
    case 2043:
        kind = 351;
        break;
    default:
        break;
    }
    descr->edge_ref_kind = kind;
}

int32_t edge_copy_key(const edge_record* edge) {
    if (edge == nullptr)
        return 0;
    fid_tab* idtab = nullptr;
    get_fid_mode(nullptr, &idtab, nullptr);
    const bool has_history =
        idtab != nullptr &&
        get_edgehist_ref(idtab, edge->crv_id, nullptr, nullptr, nullptr, nullptr, nullptr) == K_OK;
    if (!has_history) {
        const sld_part* part = get_cur_part();
        int32_t index = 0;
        const int32_t selector = key_split(edge->crv_id, &index);
        if (part != nullptr && edge->crv_id >= 0 && index < dbkey_count_in(part, selector) &&
            dbkey_get(part, edge->crv_id) == edge)
            return 2;
    }
    const geom_record* srf = edge->crv_hdr_geom_ptr[0] != nullptr ? edge->crv_hdr_geom_ptr[0]
                                                                  : edge->crv_hdr_geom_ptr[1];
    return srf != nullptr ? srf->geom_mark : 0;
}

int compare_id_to_rec(const void* id, const void* entry) {
    const int32_t key = *static_cast<const int32_t*>(id);
    const auto* rec = *static_cast<const int32_t* const*>(entry);
    const int32_t other = rec != nullptr ? rec[0] : 0;
    const int64_t d = static_cast<int64_t>(key) - other;
    return d > INT32_MAX ? INT32_MAX : (d < INT32_MIN ? INT32_MIN : static_cast<int>(d));
}

// ---- Record copies ------------------------------------------------------------------------------

int copy_geom_rec(const geom_record* source, geom_record* target, int keep_ids) {
    if (source == nullptr || target == nullptr)
        return K_INVALID_INPUT;
    if (source == target)
        return K_OK;
    const int32_t id = target->geom_id;
    const int32_t feat_id = target->feat_id;
    sld_part* model = target->model_ptr;
    topol_ref_rec* topol = target->topol_ref_data;
    std::memcpy(static_cast<void*>(target), source, sizeof(geom_record));
    target->topol_ref_data = topol;
    if (keep_ids) {
        target->geom_id = id;
        target->feat_id = feat_id;
        target->model_ptr = model;
    }
    return K_OK;
}

int copy_geom_keep_ids(const geom_record* source, geom_record* target) {
    return copy_geom_rec(source, target, 1);
}

int copy_edge_rec(edge_record* target, const edge_record* source, int mode) {
    if (source == nullptr || target == nullptr)
        return K_INVALID_INPUT;
    if (source == target)
        return K_OK;
    // Keeping the target's identity is the edge copy's own byte copy.
    if (mode == 1)
        return byt_cpy_crv(target, source);
    topol_ref_rec* topol = target->topol_ref_data;
    std::memcpy(static_cast<void*>(target), source, sizeof(edge_record));
    target->topol_ref_data = topol;
    if (mode != -1)
        target->ref_geom[0] = target->ref_geom[1] = nullptr;
    return K_OK;
}

namespace {

geom_record* scopy_fill_geom_copy(const geom_record* source, geom_record* copy) {
    if (copy == nullptr)
        return nullptr;
    // The new record keeps its identity and takes its own primitive; no contours.
    srf_prim* own = nullptr;
    if (source->srf_prim_ptr != nullptr &&
        copy_surface_prim(source->geom_type, source->srf_prim_ptr, &own) != K_OK) {
        release_geom(copy);
        return nullptr;
    }
    copy_geom_keep_ids(source, copy);
    copy->srf_prim_ptr = own;
    copy->frst_cntr_ptr = nullptr;
    copy->next_geom_ptr = nullptr;
    if (own != nullptr && source->model_ptr == copy->model_ptr &&
        srf_sharing_in_effect(source->model_ptr))
        shrsrf_set_other_id(source->geom_type, own, source->geom_id);
    const tal_func fn = tal_call(SRF_COPY_SHEETM_HOOK);
    if (fn != tal_call_get_default())
        reinterpret_cast<srf_copy_sheetm_fn>(fn)(copy, source);
    return copy;
}

} // namespace

geom_record* make_geom_copy(const geom_record* source, int32_t key) {
    if (source == nullptr)
        return nullptr;
    return scopy_fill_geom_copy(source, make_geom(COPY_SRF_HIST, source->geom_id, key));
}

geom_record* make_geom_copy_hist(const geom_record* source, int32_t* key) {
    if (source == nullptr)
        return nullptr;
    int32_t k = -1;
    geom_record* copy = make_geom_by_hist(COPY_SRF_HIST, source->geom_id, &k);
    if (key != nullptr)
        *key = k;
    return scopy_fill_geom_copy(source, copy);
}

int copy_geom_w_contours_low(const geom_record* source, geom_record* target, int32_t key,
                             edge_link_fixup** edge_fixups, edge_link_fixup** srf_fixups,
                             int share_prim) {
    if (source == nullptr || target == nullptr)
        return K_INVALID_INPUT;
    if (source == target)
        return K_OK;
    // The primitive first: when its copy fails the target stays as it was.
    srf_prim* prim = source->srf_prim_ptr;
    if (!share_prim && prim != nullptr) {
        prim = nullptr;
        const int status = copy_surface_prim(source->geom_type, source->srf_prim_ptr, &prim);
        if (status != K_OK)
            return status;
        if (source->model_ptr == target->model_ptr && srf_sharing_in_effect(source->model_ptr))
            shrsrf_set_other_id(source->geom_type, prim, source->geom_id);
    }
    if (target->srf_prim_ptr != nullptr && target->srf_prim_ptr != source->srf_prim_ptr)
        release_surface(target->geom_type, target->srf_prim_ptr);
    for (contour_record* c = target->frst_cntr_ptr; c != nullptr;) {
        contour_record* next = c->next_cntr_ptr;
        rlsmem(c);
        c = next;
    }
    copy_geom_keep_ids(source, target);
    target->srf_prim_ptr = prim;
    contour_record** tail = &target->frst_cntr_ptr;
    *tail = nullptr;
    for (const contour_record* c = source->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        auto* dup = static_cast<contour_record*>(getmem(sizeof(contour_record)));
        *dup = *c;
        dup->next_cntr_ptr = nullptr;
        *tail = dup;
        tail = &dup->next_cntr_ptr;
        if (const edge_record* first = c->frst_cntr_crv_hdr_ptr)
            scopy_note(edge_fixups, first->crv_id, key, &dup->frst_cntr_crv_hdr_ptr);
    }
    if (srf_fixups != nullptr && target->next_geom_ptr != nullptr)
        scopy_note(srf_fixups, target->next_geom_ptr->geom_id, key, &target->next_geom_ptr);
    return K_OK;
}

int copy_geom_w_contours(const geom_record* source, geom_record* target,
                         edge_link_fixup** edge_fixups, edge_link_fixup** srf_fixups) {
    return copy_geom_w_contours_low(source, target, 0, edge_fixups, srf_fixups, 0);
}

// ---- Fixup resolution ---------------------------------------------------------------------------

int update_copied_pointers(int32_t n_edges, copy_map_entry* edge_map, int32_t n_srfs,
                           copy_map_entry* srf_map, edge_link_fixup* edge_fixups,
                           edge_link_fixup* srf_fixups, void* edge_map_har) {
    if (edge_map != nullptr && edge_map_har != nullptr)
        dbg_err_crash("update_copied_pointers", "data conflict");
    std::vector<copy_map_entry> edges;
    if (edge_map != nullptr && n_edges > 0)
        edges.assign(edge_map, edge_map + n_edges);
    else if (edge_map_har != nullptr)
        edges = scopy_har_entries(edge_map_har);
    std::vector<copy_map_entry> srfs;
    if (srf_map != nullptr && n_srfs > 0)
        srfs.assign(srf_map, srf_map + n_srfs);
    scopy_resolve(edges, edge_fixups);
    scopy_resolve(srfs, srf_fixups);
    // The callers' arrays end ordered as well.
    if (!edges.empty() && edge_map != nullptr && n_edges > 0)
        std::copy(edges.begin(), edges.end(), edge_map);
    if (!srfs.empty())
        std::copy(srfs.begin(), srfs.end(), srf_map);
    return K_OK;
}

// ---- Copy drivers -------------------------------------------------------------------------------

geom_record* collect_srfs_edges_low(int32_t n, geom_record* const* srfs, const copy_descr* descr,
                                    geom_record** new_srfs, int by_hist) {
    if (n <= 0 || srfs == nullptr || descr == nullptr)
        return nullptr;
    for (int32_t i = 0; i < n; ++i)
        if (srfs[i] == nullptr)
            return nullptr;
    const std::vector<edge_record*> edges = scopy_distinct_edges(n, srfs);
    std::vector<geom_record*> made;
    std::vector<edge_record*> made_edges;
    edge_link_fixup* edge_fixups = nullptr;
    edge_link_fixup* srf_fixups = nullptr;
    std::vector<copy_map_entry> srf_map, edge_map;
    bool failed = false;
    for (int32_t i = 0; i < n && !failed; ++i) {
        const geom_record* src = srfs[i];
        geom_record* g = nullptr;
        if (by_hist) {
            int32_t key2 = -1;
            g = make_geom_by_hist(descr->hist_type, src->geom_id, &key2);
        } else {
            g = make_geom(descr->hist_type, src->geom_id, descr->extra);
        }
        if (g == nullptr) {
            failed = true;
            break;
        }
        made.push_back(g);
        if (copy_geom_w_contours(src, g, &edge_fixups, &srf_fixups) != K_OK)
            failed = true;
        srf_map.push_back({src->geom_id, 0, g});
    }
    for (size_t i = 0; i < edges.size() && !failed; ++i) {
        const edge_record* e = edges[i];
        // By history, with keys derived under the current id table when the feature services
        // that derive them are bound.
        edge_record* ne = nullptr;
        const tal_func derive = by_hist ? tal_call(COPY_MAP_MAKE_EDGE_W_GEOMS) : nullptr;
        if (derive != nullptr && derive != tal_call_get_default())
            ne = reinterpret_cast<copy_map_make_edge_fn>(derive)(descr->edge_ref_kind, e->crv_id, 0,
                                                                 nullptr);
        else
            ne = make_edge(descr->edge_ref_kind, e->crv_id, descr->extra, 0);
        if (ne == nullptr) {
            failed = true;
            break;
        }
        made_edges.push_back(ne);
        copy_edge_replace(e, ne, descr->edge_copy_mode, &edge_fixups, &srf_fixups);
        edge_map.push_back({e->crv_id, 0, ne});
    }
    if (failed) {
        // A contour of a copy may still name an old edge: the copies go without touching it.
        for (geom_record* g : made) {
            for (contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
                c->frst_cntr_crv_hdr_ptr = nullptr;
            g->next_geom_ptr = nullptr;
        }
        for (edge_record* e : made_edges)
            for (int side = 0; side < 2; ++side) {
                e->crv_hdr_geom_ptr[side] = nullptr;
                e->next_crv_hdr_ptr[side] = nullptr;
            }
        scopy_release_made(made, made_edges);
        xar_free(&edge_fixups);
        xar_free(&srf_fixups);
        return nullptr;
    }
    update_copied_pointers(static_cast<int32_t>(edge_map.size()), edge_map.data(),
                           static_cast<int32_t>(srf_map.size()), srf_map.data(), edge_fixups,
                           srf_fixups, nullptr);
    xar_free(&edge_fixups);
    xar_free(&srf_fixups);
    for (size_t i = 0; i < made.size(); ++i)
        made[i]->next_geom_ptr = i + 1 < made.size() ? made[i + 1] : nullptr;
    if (descr->detach)
        scopy_detach(made.front(), descr->edge_copy_mode);
    if (new_srfs != nullptr)
        for (size_t i = 0; i < made.size(); ++i)
            new_srfs[i] = made[i];
    return made.front();
}

geom_record* collect_srfs_edges(int32_t n, geom_record* const* srfs, const copy_descr* descr,
                                geom_record** new_srfs) {
    return collect_srfs_edges_low(n, srfs, descr, new_srfs, 0);
}

geom_record* copy_geom_list_w_edges(geom_record* list, const copy_descr* descr) {
    std::vector<geom_record*> v = scopy_list_to_vector(list);
    return collect_srfs_edges(static_cast<int32_t>(v.size()), v.data(), descr, nullptr);
}

geom_record* copy_geom_list_by_code(geom_record* list, int32_t code, int32_t extra,
                                    int32_t copy_mode) {
    copy_descr d;
    ref_type_descr(code, &d);
    d.extra = extra;
    d.edge_copy_mode = copy_mode;
    return copy_geom_list_w_edges(list, &d);
}

geom_record* copy_geom_list_by_code_w(geom_record* list, int32_t code, int32_t extra) {
    return copy_geom_list_by_code(list, code, extra, 0);
}

geom_record* copy_geom_list_by_code_0(geom_record* list, int32_t code) {
    return copy_geom_list_by_code(list, code, 0, 0);
}

geom_record* copy_srfs_by_code(int32_t n, geom_record* const* srfs, int32_t code, int32_t extra,
                               geom_record** new_srfs) {
    copy_descr d;
    ref_type_descr(code, &d);
    d.extra = extra;
    return collect_srfs_edges_low(n, srfs, &d, new_srfs, 0);
}

geom_record* offset_ref_geom_copy(int32_t n, geom_record* const* srfs, int32_t code, int32_t extra,
                                  geom_record** new_srfs) {
    copy_descr d;
    ref_type_descr(code, &d);
    d.extra = extra;
    d.edge_ref_kind = 230;
    d.edge_copy_mode = 1;
    return collect_srfs_edges_low(n, srfs, &d, new_srfs, 0);
}

int copy_edge_in_feat(edge_record* new_edge, const edge_record* old_edge, int mode,
                      edge_link_fixup** edge_fixups, edge_link_fixup** srf_fixups,
                      int set_feat_ctx) {
    if (new_edge == nullptr || old_edge == nullptr)
        return K_INVALID_INPUT;
    int32_t saved_mode = 0, saved_feat = -1;
    fid_tab* saved_tab = nullptr;
    get_fid_mode(&saved_mode, &saved_tab, &saved_feat);
    // A record of no part has no feature to switch to.
    td_feature_record* feat =
        set_feat_ctx && new_edge->model_ptr != nullptr ? get_edge_feat_ptr(new_edge) : nullptr;
    const bool switched = feat != nullptr && feat->id != saved_feat;
    if (switched)
        set_fid_mode(saved_mode, feat->idtab_ptr, feat->id);
    copy_edge_replace(old_edge, new_edge, mode, edge_fixups, srf_fixups);
    if (switched)
        set_fid_mode(saved_mode, saved_tab, saved_feat);
    return K_OK;
}

int copy_srf_n_crv(sld_part* part, copy_map_entry* srf_map, copy_map_entry* edge_map,
                   void* edge_map_har, int share_prims, int set_feat_ctx) {
    if (part == nullptr)
        return K_INVALID_INPUT;
    if (edge_map != nullptr && edge_map_har != nullptr)
        dbg_err_crash("copy_srf_n_crv", "data conflict");
    const int mode = (get_run_mode() == -7654 || get_run_mode() == -7650) ? 1 : 0;
    edge_link_fixup* edge_fixups = nullptr;
    edge_link_fixup* srf_fixups = nullptr;
    const int32_t ns = xar_count(&srf_map);
    for (int32_t i = 0; i < ns; ++i) {
        auto* old = static_cast<geom_record*>(dbkey_get(part, srf_map[i].id));
        auto* fresh = static_cast<geom_record*>(srf_map[i].rec);
        if (old == nullptr || fresh == nullptr || old == fresh)
            continue;
        copy_geom_w_contours_low(old, fresh, 0, &edge_fixups, &srf_fixups, share_prims);
    }
    std::vector<copy_map_entry> edges;
    if (edge_map != nullptr) {
        const int32_t ne = xar_count(&edge_map);
        edges.assign(edge_map, edge_map + ne);
    } else {
        edges = scopy_har_entries(edge_map_har);
    }
    for (const copy_map_entry& m : edges) {
        auto* old = static_cast<edge_record*>(dbkey_get(part, m.id));
        auto* fresh = static_cast<edge_record*>(m.rec);
        if (old == nullptr || fresh == nullptr || old == fresh)
            continue;
        copy_edge_in_feat(fresh, old, mode, &edge_fixups, &srf_fixups, set_feat_ctx);
    }
    update_copied_pointers(static_cast<int32_t>(edges.size()), edges.data(), ns, srf_map,
                           edge_fixups, srf_fixups, nullptr);
    xar_free(&edge_fixups);
    xar_free(&srf_fixups);
    return K_OK;
}

// ---- Copies with the source ids -----------------------------------------------------------------

int copy_srfs_edges_same_ids(geom_record* const* srfs, int32_t n, edge_record** edges,
                             int32_t n_edges, const copy_descr* descr, copy_map_entry** edge_map,
                             copy_map_entry** srf_map, edge_link_fixup** edge_fixups,
                             edge_link_fixup** srf_fixups) {
    if ((srfs == nullptr && n > 0) || (edges == nullptr && n_edges > 0) || n < 0 || n_edges < 0)
        return K_INVALID_INPUT;
    const bool keyed = descr != nullptr && descr->with_keys;
    const int mode = descr != nullptr ? descr->edge_copy_mode : 0;
    for (int32_t i = 0; i < n; ++i) {
        const geom_record* src = srfs[i];
        if (src == nullptr)
            continue;
        const int32_t key = keyed ? src->geom_mark : 0;
        geom_record* g = alloc_geom();
        if (copy_geom_w_contours_low(src, g, key, edge_fixups, srf_fixups, 0) != K_OK) {
            free_geom_record(g);
            continue;
        }
        g->geom_id = src->geom_id;
        g->feat_id = src->feat_id;
        g->model_ptr = nullptr;
        scopy_map_add(srf_map, src->geom_id, key, g);
    }
    if (n_edges > 1)
        sort_pointers(reinterpret_cast<void**>(edges), n_edges, &compare_ptrs);
    for (int32_t i = 0; i < n_edges; ++i) {
        const edge_record* src = edges[i];
        if (src == nullptr || (i > 0 && edges[i - 1] == src))
            continue;
        const int32_t key = keyed ? edge_copy_key(src) : 0;
        edge_record* e = nullptr;
        alloc_edge_into(&e);
        const int32_t ef = edge_fixups != nullptr ? xar_count(edge_fixups) : 0;
        const int32_t sf = srf_fixups != nullptr ? xar_count(srf_fixups) : 0;
        copy_edge_replace(src, e, mode, edge_fixups, srf_fixups);
        if (keyed)
            scopy_key_edge_fixups(src, e, edge_fixups ? *edge_fixups : nullptr, ef,
                                  srf_fixups ? *srf_fixups : nullptr, sf);
        e->crv_id = src->crv_id;
        e->feat_id = src->feat_id;
        e->model_ptr = nullptr;
        scopy_map_add(edge_map, src->crv_id, key, e);
        for (int side = 0; side < 2; ++side)
            if (src->ref_geom[side] != nullptr && e->ref_geom[side] != nullptr &&
                src->ref_geom[side] != e->ref_geom[side])
                scopy_map_add(srf_map, src->ref_geom[side]->geom_id, 0, e->ref_geom[side]);
    }
    return K_OK;
}

geom_record* copy_geom_list_same_ids(geom_record* list, copy_map_entry** edge_map,
                                     copy_map_entry** srf_map, int own_only, void* edge_map_har) {
    std::vector<geom_record*> v = scopy_list_to_vector(list);
    if (v.empty())
        return nullptr;
    std::vector<edge_record*> edges;
    std::set<const geom_record*> in_list(v.begin(), v.end());
    for (edge_record* e : scopy_distinct_edges(static_cast<int32_t>(v.size()), v.data())) {
        if (own_only && !edge_is_one_sided(e) && in_list.count(e->crv_hdr_geom_ptr[0]) == 0)
            continue;
        edges.push_back(e);
    }
    copy_map_entry* local_edges = nullptr;
    copy_map_entry* local_srfs = nullptr;
    edge_link_fixup* edge_fixups = nullptr;
    edge_link_fixup* srf_fixups = nullptr;
    copy_srfs_edges_same_ids(v.data(), static_cast<int32_t>(v.size()), edges.data(),
                             static_cast<int32_t>(edges.size()), nullptr, &local_edges, &local_srfs,
                             &edge_fixups, &srf_fixups);
    const int32_t ne = xar_count(&local_edges);
    const int32_t ns = xar_count(&local_srfs);
    // The first copy is the copy of the list's first surface (the map gets ordered below).
    geom_record* first = nullptr;
    for (int32_t i = 0; i < ns && first == nullptr; ++i)
        if (local_srfs[i].id == v.front()->geom_id)
            first = static_cast<geom_record*>(local_srfs[i].rec);
    update_copied_pointers(ne, local_edges, ns, local_srfs, edge_fixups, srf_fixups, nullptr);
    xar_free(&edge_fixups);
    xar_free(&srf_fixups);
    if (edge_map_har != nullptr) {
        for (int32_t i = 0; i < ne; ++i)
            har_append(edge_map_har, 1, &local_edges[i]);
        xar_free(&local_edges);
    } else if (edge_map != nullptr) {
        if (*edge_map == nullptr)
            *edge_map = local_edges;
        else {
            xar_concat(edge_map, &local_edges);
            xar_free(&local_edges);
        }
    } else {
        // Nobody keeps the edges' map: the copies still belong to the caller through the rings.
        xar_free(&local_edges);
    }
    if (srf_map != nullptr) {
        if (*srf_map == nullptr)
            *srf_map = local_srfs;
        else {
            xar_concat(srf_map, &local_srfs);
            xar_free(&local_srfs);
        }
    } else {
        xar_free(&local_srfs);
    }
    return first;
}

geom_record* copy_geom_list_same_ids_own(geom_record* list, copy_map_entry** edge_map,
                                         copy_map_entry** srf_map, void* edge_map_har) {
    return copy_geom_list_same_ids(list, edge_map, srf_map, 1, edge_map_har);
}

geom_record* copy_srf_array_same_ids(int32_t n, geom_record* const* srfs, const copy_descr* descr,
                                     copy_map_entry** edge_map, copy_map_entry** srf_map,
                                     void* edge_map_har) {
    if (n <= 0 || srfs == nullptr)
        return nullptr;
    std::vector<edge_record*> edges = scopy_distinct_edges(n, srfs);
    copy_map_entry* local_edges = nullptr;
    copy_map_entry* local_srfs = nullptr;
    edge_link_fixup* edge_fixups = nullptr;
    edge_link_fixup* srf_fixups = nullptr;
    copy_srfs_edges_same_ids(srfs, n, edges.data(), static_cast<int32_t>(edges.size()), descr,
                             &local_edges, &local_srfs, &edge_fixups, &srf_fixups);
    // The new surfaces in input order, before the map is ordered.
    std::vector<geom_record*> made;
    const int32_t ns = xar_count(&local_srfs);
    for (int32_t i = 0; i < ns; ++i) {
        auto* g = static_cast<geom_record*>(local_srfs[i].rec);
        if (g->boundary_type != BOUNDARY_REF_GEOM)
            made.push_back(g);
    }
    const int32_t ne = xar_count(&local_edges);
    update_copied_pointers(ne, local_edges, ns, local_srfs, edge_fixups, srf_fixups, nullptr);
    xar_free(&edge_fixups);
    xar_free(&srf_fixups);
    for (size_t i = 0; i < made.size(); ++i)
        made[i]->next_geom_ptr = i + 1 < made.size() ? made[i + 1] : nullptr;
    geom_record* first = made.empty() ? nullptr : made.front();
    if (descr != nullptr && descr->detach)
        scopy_detach(first, descr->edge_copy_mode);
    if (edge_map_har != nullptr) {
        for (int32_t i = 0; i < ne; ++i)
            har_append(edge_map_har, 1, &local_edges[i]);
        xar_free(&local_edges);
    } else if (edge_map != nullptr && *edge_map == nullptr) {
        *edge_map = local_edges;
    } else if (edge_map != nullptr) {
        xar_concat(edge_map, &local_edges);
        xar_free(&local_edges);
    } else {
        xar_free(&local_edges);
    }
    if (srf_map != nullptr && *srf_map == nullptr) {
        *srf_map = local_srfs;
    } else if (srf_map != nullptr) {
        xar_concat(srf_map, &local_srfs);
        xar_free(&local_srfs);
    } else {
        xar_free(&local_srfs);
    }
    return first;
}

geom_record* copy_srf_array_same_ids_dflt(int32_t n, geom_record* const* srfs,
                                          copy_map_entry** edge_map, copy_map_entry** srf_map) {
    const copy_descr d = {0, COPY_EDGE_REF_KIND, 1, 0, 0, 0, 0, 1};
    return copy_srf_array_same_ids(n, srfs, &d, edge_map, srf_map, nullptr);
}

void free_srf_copies(copy_map_entry** edge_map, copy_map_entry** srf_map, void* edge_map_har) {
    if (srf_map != nullptr && *srf_map != nullptr) {
        const int32_t ns = xar_count(srf_map);
        for (int32_t i = 0; i < ns; ++i)
            free_geom_record(static_cast<geom_record*>((*srf_map)[i].rec));
        xar_free(srf_map);
    }
    if (edge_map != nullptr && *edge_map != nullptr) {
        const int32_t ne = xar_count(edge_map);
        for (int32_t i = 0; i < ne; ++i) {
            auto* e = static_cast<edge_record*>((*edge_map)[i].rec);
            free_edge_rec(&e);
        }
        xar_free(edge_map);
    }
    if (edge_map_har != nullptr) {
        const int32_t nh = har_total(edge_map_har);
        for (int32_t i = 0; i < nh; ++i) {
            auto* entry = static_cast<copy_map_entry*>(har_access(edge_map_har, i));
            auto* e = static_cast<edge_record*>(entry->rec);
            free_edge_rec(&e);
            entry->rec = nullptr;
        }
    }
}

void free_srf_copies_2(copy_map_entry** edge_map, copy_map_entry** srf_map) {
    free_srf_copies(edge_map, srf_map, nullptr);
}

// ---- One-sided edges of a copy
// --------------------------------------------------------------------

namespace {

// The id a surface is looked up by in remap_one_sided_edges; -1 when it does not qualify.
int32_t scopy_remap_id(const geom_record* srf, int32_t map_mode) {
    if (map_mode != 1)
        return srf->geom_id;
    int32_t type = -1, source_id = -1;
    if (get_geom_surfhist_ref(srf, &type, &source_id, nullptr) != K_OK || type != COPY_SRF_HIST)
        return -1;
    return source_id;
}

const copy_map_entry* scopy_find_id(const std::vector<copy_map_entry>& map, int32_t id) {
    auto it = std::lower_bound(map.begin(), map.end(), id,
                               [](const copy_map_entry& m, int32_t x) { return m.id < x; });
    return it != map.end() && it->id == id ? &*it : nullptr;
}

} // namespace

int remap_one_sided_edges(sld_part* part, geom_record* list, copy_map_entry* map, int32_t n,
                          const copy_descr* descr) {
    if (list == nullptr || map == nullptr || n <= 0)
        return 0;
    const int32_t map_mode = descr != nullptr ? descr->map_mode : 0;
    std::vector<copy_map_entry> sorted(map, map + n);
    sort_objects(sorted.data(), n, sizeof(copy_map_entry), &cmp_id_key);
    edge_record** found = nullptr;
    onesided_edges(list, &found);
    int remapped = 0;
    const int32_t ne = xar_count(&found);
    for (int32_t i = 0; i < ne; ++i) {
        edge_record* e = found[i];
        if (e->crv_hdr_geom_ptr[0] == nullptr)
            continue; // no side-0 surface: nothing to search from
        for (int side = 0; side < 2; ++side) {
            const geom_record* srf = e->crv_hdr_geom_ptr[side];
            if (srf == nullptr)
                break;
            const int32_t id = scopy_remap_id(srf, map_mode);
            const copy_map_entry* m = id >= 0 ? scopy_find_id(sorted, id) : nullptr;
            if (m == nullptr)
                continue; // unmapped: the other side is tried
            geom_record* target = static_cast<geom_record*>(m->rec);
            if (map_mode == 2)
                target =
                    part != nullptr ? static_cast<geom_record*>(dbkey_get(part, m->id)) : nullptr;
            if (target == nullptr)
                break;
            e->crv_hdr_geom_ptr[side] = target;
            e->next_crv_hdr_ptr[side] = nullptr;
            ++remapped;
            break;
        }
    }
    xar_free(&found);
    return remapped;
}
