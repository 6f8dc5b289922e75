// A copy run spanning several calls.
#include <topology/copy_map.h>

#include <topology/brep_model.h>
#include <topology/edge_release.h>
#include <topology/srf_copy.h>

#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/record_create.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/sort.h>
#include <qb/xar.h>

#include <set>
#include <vector>

namespace {

constexpr int32_t CMAP_GROWTH = 16;

// The active run.
const copy_map_handle* g_cmap_handle = nullptr;
copy_map_ctx* g_cmap_ctx = nullptr;
copy_map_options g_cmap_options = {0, COPY_EDGE_REF_KIND, 0};
bool g_cmap_active = false;
// The id maps: pairs sorted by the old record's id.
copy_map_pair* g_cmap_srf_pairs = nullptr;
copy_map_pair* g_cmap_edge_pairs = nullptr;
bool g_cmap_maps = false;

template <class T>
void cmap_append(T** holder, const T& value) {
    if (*holder == nullptr)
        *holder = static_cast<T*>(xar_alloc(0, sizeof(T), CMAP_GROWTH));
    xar_append(holder, 1, &value);
}

// The pair of the record (found by its id, then by address among equal ids), or null; *pos is
// the insertion position.
copy_map_pair* cmap_find(copy_map_pair* pairs, const void* rec, int32_t* pos) {
    const int32_t n = pairs != nullptr ? xar_count(&pairs) : 0;
    const int32_t id = *static_cast<const int32_t*>(rec);
    int32_t at = 0;
    binary_srch_array(&id, pairs, n, sizeof(copy_map_pair), &compare_id_to_rec, &at);
    if (pos != nullptr)
        *pos = at;
    for (int32_t i = at; i < n && *static_cast<const int32_t*>(pairs[i].old_rec) == id; ++i)
        if (pairs[i].old_rec == rec)
            return &pairs[i];
    return nullptr;
}

void cmap_insert(copy_map_pair** holder, void* old_rec, void* new_rec) {
    int32_t pos = 0;
    cmap_find(*holder, old_rec, &pos);
    const copy_map_pair pair = {old_rec, new_rec};
    if (*holder == nullptr)
        *holder = static_cast<copy_map_pair*>(xar_alloc(0, sizeof(copy_map_pair), CMAP_GROWTH));
    xar_insert(holder, pos, 1, &pair);
}

void cmap_note_fixup(edge_link_fixup** holder, int32_t id, int32_t key, void* slot) {
    const edge_link_fixup f = {id, key, slot};
    cmap_append(holder, f);
}

geom_record* cmap_make_srf(geom_record* srf) {
    geom_record* g = make_geom(g_cmap_options.hist_type, srf->geom_id, g_cmap_options.extra);
    if (g == nullptr)
        return nullptr;
    cmap_insert(&g_cmap_srf_pairs, srf, g);
    if (g_cmap_ctx != nullptr)
        cmap_append(&g_cmap_ctx->srfs, srf);
    return g;
}

edge_record* cmap_make_edge(edge_record* edge) {
    edge_record* e = make_edge(g_cmap_options.edge_ref_kind, edge->crv_id, g_cmap_options.extra, 0);
    if (e == nullptr)
        return nullptr;
    if (e->crv_id == edge->crv_id && !cur_fix_is_on(FIX_COPY_MAP_KEEP_EDGE_ID) &&
        cur_fix_is_on(FIX_COPY_MAP_REMAKE_EDGE)) {
        // A copy under its source's id: made again with derived keys, the first one released.
        const tal_func fn = tal_call(COPY_MAP_MAKE_EDGE_W_GEOMS);
        edge_record* again = nullptr;
        if (fn != tal_call_get_default())
            again = reinterpret_cast<copy_map_make_edge_fn>(fn)(g_cmap_options.edge_ref_kind,
                                                                edge->crv_id, 0, nullptr);
        if (again != nullptr) {
            release_curve_header(e);
            e = again;
        }
    }
    cmap_insert(&g_cmap_edge_pairs, edge, e);
    if (g_cmap_ctx != nullptr)
        cmap_append(&g_cmap_ctx->edges, edge);
    return e;
}

// Every edge of the contour's ring (once round).
std::vector<edge_record*> cmap_ring(const contour_record* c, const geom_record* srf) {
    std::vector<edge_record*> out;
    std::set<const edge_record*> seen;
    for (edge_record* e = c->frst_cntr_crv_hdr_ptr; e != nullptr && seen.insert(e).second;
         e = ring_next_edge(e, srf)) {
        if (e->crv_hdr_geom_ptr[0] != srf && e->crv_hdr_geom_ptr[1] != srf)
            break;
        out.push_back(e);
    }
    return out;
}

} // namespace

int copy_map_flag20(const copy_map_handle* handle) {
    return handle != nullptr && (handle->flags & 0x20) != 0 ? 1 : 0;
}

int copy_map_flag40(const copy_map_handle* handle) {
    return handle != nullptr && (handle->flags & 0x40) != 0 ? 1 : 0;
}

int begin_copy_map(copy_map_ctx* ctx, const copy_map_handle* handle,
                   const copy_map_options* options) {
    if (ctx == nullptr || options == nullptr)
        return K_INVALID_INPUT;
    ctx->srfs = static_cast<geom_record**>(xar_alloc(0, sizeof(geom_record*), CMAP_GROWTH));
    ctx->edges = static_cast<edge_record**>(xar_alloc(0, sizeof(edge_record*), CMAP_GROWTH));
    ctx->srf_fixups =
        static_cast<edge_link_fixup*>(xar_alloc(0, sizeof(edge_link_fixup), CMAP_GROWTH));
    ctx->edge_fixups =
        static_cast<edge_link_fixup*>(xar_alloc(0, sizeof(edge_link_fixup), CMAP_GROWTH));
    g_cmap_ctx = ctx;
    g_cmap_handle = handle;
    g_cmap_options = *options;
    g_cmap_active = true;
    return K_OK;
}

copy_map_ctx* get_copy_map(void) {
    return g_cmap_active ? g_cmap_ctx : nullptr;
}

void end_copy_map(void) {
    if (g_cmap_ctx != nullptr) {
        xar_free(&g_cmap_ctx->srfs);
        xar_free(&g_cmap_ctx->edges);
        xar_free(&g_cmap_ctx->srf_fixups);
        xar_free(&g_cmap_ctx->edge_fixups);
    }
    g_cmap_ctx = nullptr;
    g_cmap_handle = nullptr;
    g_cmap_options = {0, COPY_EDGE_REF_KIND, 0};
    g_cmap_active = false;
}

int copy_map_add_cntr(geom_record* srf, contour_record* cntr) {
    if (!g_cmap_active || g_cmap_ctx == nullptr || srf == nullptr)
        return 0;
    if (copy_map_flag20(g_cmap_handle) && srf->geom_mark != 0)
        return 1;
    if (copy_map_flag40(g_cmap_handle) && srf->geom_mark != 1)
        return 1;
    cmap_append(&g_cmap_ctx->srfs, srf);
    if (cntr != nullptr)
        for (edge_record* e : cmap_ring(cntr, srf))
            cmap_append(&g_cmap_ctx->edges, e);
    return 0;
}

void init_copy_id_maps(void) {
    free_copy_id_maps();
    g_cmap_srf_pairs =
        static_cast<copy_map_pair*>(xar_alloc(0, sizeof(copy_map_pair), CMAP_GROWTH));
    g_cmap_edge_pairs =
        static_cast<copy_map_pair*>(xar_alloc(0, sizeof(copy_map_pair), CMAP_GROWTH));
    g_cmap_maps = true;
}

void free_copy_id_maps(void) {
    xar_free(&g_cmap_srf_pairs);
    xar_free(&g_cmap_edge_pairs);
    g_cmap_maps = false;
}

int32_t geom_copy_map_lookup(geom_record* srf, int create) {
    if (srf == nullptr)
        return -1;
    if (!g_cmap_maps)
        return srf->geom_id;
    if (const copy_map_pair* p = cmap_find(g_cmap_srf_pairs, srf, nullptr))
        return static_cast<const geom_record*>(p->new_rec)->geom_id;
    if (!create)
        return -1;
    const geom_record* g = cmap_make_srf(srf);
    return g != nullptr ? g->geom_id : -1;
}

int32_t edge_copy_map_lookup(edge_record* edge) {
    if (edge == nullptr)
        return -1;
    if (!g_cmap_maps || g_cmap_options.edge_ref_kind == COPY_EDGE_REF_KIND)
        return edge->crv_id;
    if (const copy_map_pair* p = cmap_find(g_cmap_edge_pairs, edge, nullptr))
        return static_cast<const edge_record*>(p->new_rec)->crv_id;
    const edge_record* e = cmap_make_edge(edge);
    return e != nullptr ? e->crv_id : -1;
}

geom_record* copy_map_new_srf(const geom_record* srf) {
    const copy_map_pair* p = srf != nullptr ? cmap_find(g_cmap_srf_pairs, srf, nullptr) : nullptr;
    return p != nullptr ? static_cast<geom_record*>(p->new_rec) : nullptr;
}

edge_record* copy_map_new_edge(const edge_record* edge) {
    const copy_map_pair* p =
        edge != nullptr ? cmap_find(g_cmap_edge_pairs, edge, nullptr) : nullptr;
    return p != nullptr ? static_cast<edge_record*>(p->new_rec) : nullptr;
}

void copy_map_note_srf_fixup(geom_record** slot, copy_map_ctx* ctx) {
    if (slot == nullptr || ctx == nullptr || *slot == nullptr)
        return;
    cmap_note_fixup(&ctx->srf_fixups, (*slot)->geom_id, (*slot)->geom_mark, slot);
}

void copy_map_note_edge_fixup(edge_record** slot, copy_map_ctx* ctx) {
    if (slot == nullptr || ctx == nullptr || *slot == nullptr)
        return;
    cmap_note_fixup(&ctx->edge_fixups, (*slot)->crv_id, edge_copy_key(*slot), slot);
}

void copy_map_hide_new_srfs(void) {
    const int32_t n = g_cmap_srf_pairs != nullptr ? xar_count(&g_cmap_srf_pairs) : 0;
    for (int32_t i = 0; i < n; ++i)
        static_cast<geom_record*>(g_cmap_srf_pairs[i].new_rec)->boundary_type = BOUNDARY_INVISIBLE;
}

int copy_map_copy_records(geom_record* list, copy_map_ctx* ctx) {
    (void)list; // the noted records are the run's; the list names the feature's geometry
    if (ctx == nullptr)
        return K_INVALID_INPUT;
    std::vector<copy_map_entry> srf_map, edge_map;
    std::vector<geom_record*> made_srfs;
    edge_link_fixup* edge_fixups = nullptr;
    edge_link_fixup* srf_fixups = nullptr;
    // The run's own fixups take part too.
    if (ctx->edge_fixups != nullptr && xar_count(&ctx->edge_fixups) > 0)
        xar_copy(&ctx->edge_fixups, &edge_fixups);
    if (ctx->srf_fixups != nullptr && xar_count(&ctx->srf_fixups) > 0)
        xar_copy(&ctx->srf_fixups, &srf_fixups);
    std::set<const geom_record*> done_srfs;
    // The arrays may grow while records are made: indices, not pointers.
    for (int32_t i = 0; ctx->srfs != nullptr && i < xar_count(&ctx->srfs); ++i) {
        geom_record* old = ctx->srfs[i];
        if (old == nullptr || !done_srfs.insert(old).second)
            continue;
        geom_record* fresh = copy_map_new_srf(old);
        if (fresh == nullptr && g_cmap_maps)
            fresh = cmap_make_srf(old);
        if (fresh == nullptr)
            continue;
        const int32_t key = old->geom_mark;
        if (copy_geom_w_contours_low(old, fresh, key, &edge_fixups, &srf_fixups, 0) != K_OK)
            continue;
        srf_map.push_back({old->geom_id, key, fresh});
        made_srfs.push_back(fresh);
    }
    std::set<const edge_record*> done_edges;
    for (int32_t i = 0; ctx->edges != nullptr && i < xar_count(&ctx->edges); ++i) {
        edge_record* old = ctx->edges[i];
        if (old == nullptr || !done_edges.insert(old).second)
            continue;
        edge_record* fresh = copy_map_new_edge(old);
        if (fresh == nullptr && g_cmap_maps)
            fresh = cmap_make_edge(old);
        if (fresh == nullptr)
            continue;
        const int32_t ef = edge_fixups != nullptr ? xar_count(&edge_fixups) : 0;
        const int32_t sf = srf_fixups != nullptr ? xar_count(&srf_fixups) : 0;
        copy_edge_replace(old, fresh, 0, &edge_fixups, &srf_fixups);
        // The neighbours' and the sides' keys, as the copies were made under them.
        for (int32_t k = ef; k < xar_count(&edge_fixups); ++k)
            for (int side = 0; side < 2; ++side)
                if (edge_fixups[k].slot == &fresh->next_crv_hdr_ptr[side])
                    edge_fixups[k].spare = edge_copy_key(old->next_crv_hdr_ptr[side]);
        for (int32_t k = sf; k < xar_count(&srf_fixups); ++k)
            for (int side = 0; side < 2; ++side)
                if (srf_fixups[k].slot == &fresh->crv_hdr_geom_ptr[side] &&
                    old->crv_hdr_geom_ptr[side] != nullptr)
                    srf_fixups[k].spare = old->crv_hdr_geom_ptr[side]->geom_mark;
        edge_map.push_back({old->crv_id, edge_copy_key(old), fresh});
    }
    update_copied_pointers(static_cast<int32_t>(edge_map.size()), edge_map.data(),
                           static_cast<int32_t>(srf_map.size()), srf_map.data(), edge_fixups,
                           srf_fixups, nullptr);
    xar_free(&edge_fixups);
    xar_free(&srf_fixups);
    // Hidden new surfaces whose first edge was not copied keep no contours.
    std::set<const void*> new_edges;
    for (const copy_map_entry& m : edge_map)
        new_edges.insert(m.rec);
    for (geom_record* g : made_srfs) {
        if (g->boundary_type != BOUNDARY_INVISIBLE)
            continue;
        const contour_record* first = g->frst_cntr_ptr;
        if (first != nullptr && new_edges.count(first->frst_cntr_crv_hdr_ptr) == 0) {
            for (contour_record* c = g->frst_cntr_ptr; c != nullptr;) {
                contour_record* next = c->next_cntr_ptr;
                rlsmem(c);
                c = next;
            }
            g->frst_cntr_ptr = nullptr;
        }
        g->next_geom_ptr = nullptr;
    }
    return K_OK;
}
