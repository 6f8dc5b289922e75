// Snapshots of geometry lists and the save lists of their primitives and reference geometries.
#include <topology/geom_snapshot.h>

#include <topology/brep_model.h>
#include <topology/edge_release.h>
#include <topology/geom_lists.h>
#include <topology/onesided_edges.h>
#include <topology/srf_copy.h>

#include <geometry/srf_prim.h>
#include <sectools/sec_entity.h>
#include <store/dbkey.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace {

constexpr int32_t GSNAP_GROWTH = 8;
constexpr int GSNAP_RING_LIMIT = 1 << 20;

// The ring edges of a contour of `srf`, walked once round from the first edge.
std::vector<edge_record*> gsnap_ring(const contour_record* c, const geom_record* srf) {
    std::vector<edge_record*> out;
    std::set<const edge_record*> seen;
    edge_record* e = c->frst_cntr_crv_hdr_ptr;
    while (e != nullptr && static_cast<int>(out.size()) < GSNAP_RING_LIMIT) {
        if (e->crv_hdr_geom_ptr[0] != srf && e->crv_hdr_geom_ptr[1] != srf)
            break;
        if (!seen.insert(e).second)
            break;
        out.push_back(e);
        e = ring_next_edge(e, srf);
    }
    return out;
}

std::vector<edge_record*> gsnap_srf_edges(const geom_record* srf) {
    std::vector<edge_record*> out;
    for (const contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        std::vector<edge_record*> r = gsnap_ring(c, srf);
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

std::vector<geom_record*> gsnap_chain(geom_record* first) {
    std::vector<geom_record*> v;
    std::set<const geom_record*> seen;
    for (geom_record* g = first; g != nullptr && seen.insert(g).second; g = g->next_geom_ptr)
        v.push_back(g);
    return v;
}

// The side of `srf` on the edge (0 when it is neither: the caller's rings name it).
int gsnap_side(const edge_record* e, const geom_record* srf) {
    return e->crv_hdr_geom_ptr[1] == srf && e->crv_hdr_geom_ptr[0] != srf ? 1 : 0;
}

edge_record* gsnap_linked(const edge_record* e) {
    return e != nullptr ? static_cast<edge_record*>(e->crv_link) : nullptr;
}

void gsnap_free_contours(geom_record* g) {
    for (contour_record* c = g->frst_cntr_ptr; c != nullptr;) {
        contour_record* next = c->next_cntr_ptr;
        rlsmem(c);
        c = next;
    }
    g->frst_cntr_ptr = nullptr;
}

// Frees a snapshot that cannot be written back: its own blocks only.
void gsnap_free_snapshot(geom_record* snapshot, bool owns_prims) {
    std::set<edge_record*> edges;
    const std::vector<geom_record*> copies = gsnap_chain(snapshot);
    for (geom_record* c : copies)
        for (edge_record* e : gsnap_srf_edges(c))
            edges.insert(e);
    for (edge_record* e : edges) {
        xar_free(&e->crv_pnt_arr);
        rlsmem(e);
    }
    for (geom_record* c : copies) {
        gsnap_free_contours(c);
        if (owns_prims && c->srf_prim_ptr != nullptr)
            release_surface(c->geom_type, c->srf_prim_ptr);
        rlsmem(c);
    }
}

} // namespace

// ---- Snapshots ----------------------------------------------------------------------------------

int snapshot_geom_list_low(geom_record* list, geom_record** out, int copy_prims, int swap) {
    if (out == nullptr)
        return K_INVALID_INPUT;
    *out = nullptr;
    if (list == nullptr)
        return K_OK;
    const std::vector<geom_record*> live = gsnap_chain(list);
    for (geom_record* s : live)
        clear_geom_marks(s);
    const bool swap_prims = cur_fix_is_on(FIX_SNAPSHOT_SWAP_PRIMS) != 0;
    std::vector<edge_record*> live_edges;
    for (geom_record* s : live) {
        auto* c = static_cast<geom_record*>(getmem(sizeof(geom_record)));
        std::memcpy(static_cast<void*>(c), s, sizeof(geom_record));
        c->topol_ref_data = nullptr;
        c->frst_cntr_ptr = nullptr;
        if (copy_prims && s->srf_prim_ptr != nullptr) {
            srf_prim* own = nullptr;
            if (copy_surface_prim(s->geom_type, s->srf_prim_ptr, &own) == K_OK) {
                c->srf_prim_ptr = own;
                if (swap_prims)
                    std::swap(c->srf_prim_ptr, s->srf_prim_ptr);
            }
        }
        c->geom_link = s;
        s->geom_link = c;
        // Contours, in order; with swap the live surface takes the new records.
        contour_record** live_tail = &s->frst_cntr_ptr;
        contour_record** copy_tail = &c->frst_cntr_ptr;
        int32_t position = 0;
        for (contour_record* k = s->frst_cntr_ptr; k != nullptr;) {
            contour_record* next = k->next_cntr_ptr;
            auto* dup = static_cast<contour_record*>(getmem(sizeof(contour_record)));
            *dup = *k;
            ++position;
            dup->cntr_mark = position;
            k->cntr_mark = position;
            contour_record* for_live = swap ? dup : k;
            contour_record* for_copy = swap ? k : dup;
            *live_tail = for_live;
            live_tail = &for_live->next_cntr_ptr;
            *copy_tail = for_copy;
            copy_tail = &for_copy->next_cntr_ptr;
            for (edge_record* e : gsnap_ring(k, s)) {
                if (edge_mark_byte(e) != 0)
                    continue;
                auto* ec = static_cast<edge_record*>(getmem(sizeof(edge_record)));
                copy_edge_rec(ec, e, 0);
                ec->topol_ref_data = nullptr;
                ec->crv_pnt_arr = nullptr;
                if (e->crv_pnt_arr != nullptr) {
                    double(*points)[4] = nullptr;
                    xar_copy(&e->crv_pnt_arr, &points);
                    if (swap) {
                        ec->crv_pnt_arr = e->crv_pnt_arr;
                        e->crv_pnt_arr = points;
                    } else {
                        ec->crv_pnt_arr = points;
                    }
                }
                ec->crv_link = e;
                e->crv_link = ec;
                set_edge_mark_byte(e, 1);
                live_edges.push_back(e);
            }
            k = next;
        }
        *live_tail = nullptr;
        *copy_tail = nullptr;
    }
    // Relinking inside the snapshot.
    for (geom_record* s : live) {
        auto* c = static_cast<geom_record*>(s->geom_link);
        c->next_geom_ptr = s->next_geom_ptr != nullptr
                               ? static_cast<geom_record*>(s->next_geom_ptr->geom_link)
                               : nullptr;
        for (contour_record* k = c->frst_cntr_ptr; k != nullptr; k = k->next_cntr_ptr)
            if (edge_record* first = gsnap_linked(k->frst_cntr_crv_hdr_ptr))
                k->frst_cntr_crv_hdr_ptr = first;
        for (edge_record* e : gsnap_srf_edges(s)) {
            edge_record* ec = gsnap_linked(e);
            if (ec == nullptr)
                continue;
            const int side = gsnap_side(e, s);
            release_edge_ref_geom(ec, side);
            ec->crv_hdr_geom_ptr[side] = c;
            set_edge_mark_byte(ec, 0);
            ec->next_crv_hdr_ptr[side] = e->next_crv_hdr_ptr[side] != nullptr
                                             ? gsnap_linked(e->next_crv_hdr_ptr[side])
                                             : nullptr;
        }
    }
    *out = static_cast<geom_record*>(live.front()->geom_link);
    // The live records' transient words are cleared again.
    for (edge_record* e : live_edges) {
        e->crv_link = nullptr;
        set_edge_mark_byte(e, 0);
    }
    for (geom_record* s : live) {
        s->geom_link = nullptr;
        s->geom_mark = 0;
        for (contour_record* k = s->frst_cntr_ptr; k != nullptr; k = k->next_cntr_ptr)
            k->cntr_mark = 0;
    }
    return K_OK;
}

int snapshot_geom_list(geom_record* list, geom_record** out) {
    return snapshot_geom_list_low(list, out, 0, 0);
}

int restore_geom_list_low(geom_record* snapshot, int by_links, int edge_lookup, int with_prims) {
    if (snapshot == nullptr)
        return K_OK;
    const std::vector<geom_record*> copies = gsnap_chain(snapshot);
    // 1. The live records.
    std::vector<geom_record*> live;
    for (geom_record* c : copies) {
        geom_record* s = by_links ? static_cast<geom_record*>(c->geom_link)
                                  : static_cast<geom_record*>(dbkey_get_cur(c->geom_id));
        if (s == nullptr) {
            for (geom_record* l : live)
                l->geom_link = nullptr;
            gsnap_free_snapshot(snapshot, with_prims != 0);
            return K_NOT_FOUND;
        }
        c->geom_link = s;
        s->geom_link = c;
        live.push_back(s);
    }
    // The live edges, before anything is written: a snapshot that cannot be written back whole
    // is not written back at all.
    std::set<edge_record*> all_snap_edges;
    for (geom_record* c : copies)
        for (edge_record* ec : gsnap_srf_edges(c))
            all_snap_edges.insert(ec);
    for (edge_record* ec : all_snap_edges) {
        edge_record* e = edge_lookup == 1 ? static_cast<edge_record*>(ec->crv_link)
                                          : static_cast<edge_record*>(dbkey_get_cur(ec->crv_id));
        if (e == nullptr) {
            for (geom_record* l : live)
                l->geom_link = nullptr;
            gsnap_free_snapshot(snapshot, with_prims != 0);
            return K_NOT_FOUND;
        }
        ec->crv_link = e;
    }
    const bool swap_prims = cur_fix_is_on(FIX_SNAPSHOT_SWAP_PRIMS) != 0;
    // 2. The surface records; the live surfaces adopt the snapshot's contours.
    for (size_t i = 0; i < copies.size(); ++i) {
        geom_record* c = copies[i];
        geom_record* s = live[i];
        gsnap_free_contours(s);
        srf_prim* live_prim = s->srf_prim_ptr;
        const int32_t live_type = s->geom_type;
        copy_geom_rec(c, s, 0);
        if (!with_prims) {
            // The primitives are restored by their own save lists.
            s->srf_prim_ptr = live_prim;
            s->geom_type = live_type;
        } else if (live_prim != nullptr && live_prim != c->srf_prim_ptr) {
            if (swap_prims) {
                release_surface(live_type, live_prim);
            } else {
                s->srf_prim_ptr = live_prim;
                if (c->srf_prim_ptr != nullptr)
                    replace_srf_prim(live_type, c->geom_type, c->srf_prim_ptr, &s->srf_prim_ptr);
            }
        }
        c->srf_prim_ptr = nullptr;
        c->frst_cntr_ptr = nullptr;
        s->geom_link = c;
    }
    // 3. The edges, each once: contents, then this surface's side.
    std::set<edge_record*> snap_edges;
    std::vector<edge_record*> live_edges;
    for (size_t i = 0; i < copies.size(); ++i) {
        geom_record* c = copies[i];
        geom_record* s = live[i];
        for (contour_record* k = s->frst_cntr_ptr; k != nullptr; k = k->next_cntr_ptr)
            for (edge_record* ec : gsnap_ring(k, c)) {
                const int side = gsnap_side(ec, c);
                edge_record* e = nullptr;
                if (edge_mark_byte(ec) == 0) {
                    e = static_cast<edge_record*>(ec->crv_link);
                    const int32_t n = ec->crv_pnt_arr != nullptr ? xar_count(&ec->crv_pnt_arr) : 0;
                    if (e->crv_pnt_arr == nullptr && n > 0)
                        e->crv_pnt_arr =
                            static_cast<double(*)[4]>(xar_alloc(n, sizeof(double[4]), 4));
                    else if (e->crv_pnt_arr != nullptr)
                        xar_resize(&e->crv_pnt_arr, n);
                    if (n > 0)
                        std::memcpy(e->crv_pnt_arr, ec->crv_pnt_arr, sizeof(double[4]) * n);
                    double(*points)[4] = e->crv_pnt_arr;
                    geom_record* refs[2] = {e->ref_geom[0], e->ref_geom[1]};
                    copy_edge_rec(e, ec, 0);
                    e->crv_pnt_arr = points;
                    e->ref_geom[0] = refs[0];
                    e->ref_geom[1] = refs[1];
                    e->crv_link = ec;
                    ec->crv_link = e;
                    xar_free(&ec->crv_pnt_arr);
                    set_edge_mark_byte(ec, 1);
                    snap_edges.insert(ec);
                    live_edges.push_back(e);
                } else {
                    e = static_cast<edge_record*>(ec->crv_link);
                }
                release_edge_ref_geom(e, side);
                e->crv_hdr_geom_ptr[side] = s;
            }
    }
    // 4. The live links from the snapshot's, through the links to the live records.
    for (size_t i = 0; i < copies.size(); ++i) {
        geom_record* c = copies[i];
        geom_record* s = live[i];
        s->next_geom_ptr = c->next_geom_ptr != nullptr
                               ? static_cast<geom_record*>(c->next_geom_ptr->geom_link)
                               : nullptr;
        for (contour_record* k = s->frst_cntr_ptr; k != nullptr; k = k->next_cntr_ptr) {
            const std::vector<edge_record*> ring = gsnap_ring(k, c);
            for (edge_record* ec : ring) {
                edge_record* e = gsnap_linked(ec);
                if (e == nullptr)
                    continue;
                const int side = gsnap_side(ec, c);
                edge_record* next = ec->next_crv_hdr_ptr[side];
                // A link into a snapshot edge goes to its live edge; any other stays as it is.
                const bool snap_next = next != nullptr && snap_edges.count(next) != 0;
                e->next_crv_hdr_ptr[side] = snap_next ? gsnap_linked(next) : next;
            }
            if (k->frst_cntr_crv_hdr_ptr != nullptr && !ring.empty())
                k->frst_cntr_crv_hdr_ptr = gsnap_linked(k->frst_cntr_crv_hdr_ptr);
            k->cntr_mark = 0;
        }
    }
    // 5. The snapshot goes; the live transient words are cleared.
    for (edge_record* ec : all_snap_edges) {
        xar_free(&ec->crv_pnt_arr);
        rlsmem(ec);
    }
    for (geom_record* c : copies)
        rlsmem(c);
    for (edge_record* e : live_edges) {
        e->crv_link = nullptr;
        set_edge_mark_byte(e, 0);
    }
    for (geom_record* s : live)
        s->geom_link = nullptr;
    return K_OK;
}

int restore_geom_list(geom_record* snapshot, int by_links) {
    return restore_geom_list_low(snapshot, by_links, 0, 0);
}

// ---- Primitives
// -----------------------------------------------------------------------------------

srf_prim_save* save_srf_prims(geom_record* list) {
    if (list == nullptr)
        return nullptr;
    auto* out = static_cast<srf_prim_save*>(xar_alloc(0, sizeof(srf_prim_save), GSNAP_GROWTH));
    for (geom_record* g : gsnap_chain(list)) {
        if (g->srf_prim_ptr == nullptr)
            continue;
        srf_prim_save entry = {g->geom_type, 0, g, nullptr};
        if (shrsrf_is_shared(g->geom_type, g->srf_prim_ptr)) {
            // The entry keeps the shared object (and the share the surface had in it); the
            // surface works on a private copy.
            srf_prim* shared = g->srf_prim_ptr;
            srf_prim* own = nullptr;
            if (copy_surface_prim(g->geom_type, shared, &own) != K_OK)
                continue;
            g->srf_prim_ptr = own;
            entry.prim = shared;
            entry.kept_shared = 1;
        } else if (copy_surface_prim(g->geom_type, g->srf_prim_ptr, &entry.prim) != K_OK) {
            continue;
        }
        xar_append(&out, 1, &entry);
    }
    return out;
}

void restore_srf_prim_info(srf_prim_save* list) {
    if (list == nullptr)
        return;
    const int32_t n = xar_count(&list);
    for (int32_t i = 0; i < n; ++i) {
        srf_prim_save& entry = list[i];
        geom_record* g = entry.srf;
        if (g == nullptr || g->srf_prim_ptr == nullptr) {
            // Nothing to write into: a copy goes; a kept shared object keeps its other owners.
            if (!entry.kept_shared)
                release_surface(entry.type, entry.prim);
            continue;
        }
        if (entry.kept_shared) {
            if (entry.prim == g->srf_prim_ptr) {
                dbg_err_crash("restore_srf_prim_info", "Same shared surf. primitive.");
                continue;
            }
            release_surface(g->geom_type, g->srf_prim_ptr);
            g->geom_type = entry.type;
            g->srf_prim_ptr = entry.prim;
        } else {
            replace_srf_prim(g->geom_type, entry.type, entry.prim, &g->srf_prim_ptr);
            g->geom_type = entry.type;
        }
    }
    xar_free(&list);
}

// ---- Reference geometries
// -------------------------------------------------------------------------

ref_geom_save* save_ref_geoms(geom_record* list) {
    if (list == nullptr)
        return nullptr;
    ref_geom_save* out = nullptr;
    std::set<const edge_record*> seen;
    for (geom_record* g : gsnap_chain(list))
        for (edge_record* e : gsnap_srf_edges(g)) {
            if (!seen.insert(e).second)
                continue;
            for (int side = 0; side < 2; ++side) {
                if (e->crv_hdr_geom_ptr[side] != nullptr || e->ref_geom[side] == nullptr)
                    continue;
                geom_record* ref = e->ref_geom[side];
                ref_geom_save entry = {&e->ref_geom[side], ref, 0, nullptr, 0, nullptr};
                // The reference geometry alone, whatever it may be chained to.
                geom_record* after = ref->next_geom_ptr;
                ref->next_geom_ptr = nullptr;
                entry.prims = save_srf_prims(ref);
                snapshot_geom_list(ref, &entry.snapshot);
                ref->next_geom_ptr = after;
                if (entry.snapshot != nullptr)
                    entry.snapshot->next_geom_ptr = nullptr;
                if (out == nullptr)
                    out = static_cast<ref_geom_save*>(
                        xar_alloc(0, sizeof(ref_geom_save), GSNAP_GROWTH));
                xar_append(&out, 1, &entry);
            }
        }
    return out;
}

void restore_ref_geoms(ref_geom_save* list) {
    if (list == nullptr)
        return;
    const int32_t n = xar_count(&list);
    for (int32_t i = 0; i < n; ++i) {
        ref_geom_save& entry = list[i];
        *entry.slot = entry.ref_geom;
        geom_record* after = entry.ref_geom->next_geom_ptr;
        restore_geom_list(entry.snapshot, 1);
        entry.ref_geom->next_geom_ptr = after;
        restore_srf_prim_info(entry.prims);
    }
    xar_free(&list);
}

// ---- Several lists ------------------------------------------------------------------------------

int save_geom_lists_prims(geom_record* const* lists, int32_t n, geom_prims_pair** out) {
    if (out == nullptr || (lists == nullptr && n > 0) || n < 0)
        return K_INVALID_INPUT;
    *out = static_cast<geom_prims_pair*>(xar_alloc(0, sizeof(geom_prims_pair), GSNAP_GROWTH));
    for (int32_t i = 0; i < n; ++i) {
        const geom_prims_pair pair = {save_srf_prims(lists[i]), save_ref_geoms(lists[i])};
        xar_append(out, 1, &pair);
    }
    geom_record** generators = nullptr;
    if (collect_generator_srfs_not_in(lists, n, &generators)) {
        const int32_t ng = xar_count(&generators);
        for (int32_t i = 0; i < ng; ++i) {
            geom_record* g = generators[i];
            geom_record* after = g->next_geom_ptr;
            g->next_geom_ptr = nullptr;
            const geom_prims_pair pair = {save_srf_prims(g), save_ref_geoms(g)};
            g->next_geom_ptr = after;
            xar_append(out, 1, &pair);
        }
    }
    xar_free(&generators);
    return K_OK;
}

void restore_geom_lists_prims(geom_prims_pair** holder) {
    if (holder == nullptr || *holder == nullptr)
        return;
    const int32_t n = xar_count(holder);
    for (int32_t i = 0; i < n; ++i) {
        restore_srf_prim_info((*holder)[i].prims);
        restore_ref_geoms((*holder)[i].refs);
    }
    xar_free(holder);
}

int snapshot_geom_lists(geom_record* const* lists, int32_t n, geom_list_snapshot** out) {
    if (out == nullptr || (lists == nullptr && n > 0) || n < 0)
        return K_INVALID_INPUT;
    *out = static_cast<geom_list_snapshot*>(xar_alloc(0, sizeof(geom_list_snapshot), GSNAP_GROWTH));
    for (int32_t i = 0; i < n; ++i) {
        geom_list_snapshot entry = {nullptr, save_ref_geoms(lists[i])};
        snapshot_geom_list_low(lists[i], &entry.snapshot, 1, 0);
        xar_append(out, 1, &entry);
    }
    return K_OK;
}

void restore_geom_lists(geom_list_snapshot** holder) {
    if (holder == nullptr || *holder == nullptr)
        return;
    const int32_t n = xar_count(holder);
    for (int32_t i = 0; i < n; ++i) {
        restore_geom_list_low((*holder)[i].snapshot, 1, 1, 1);
        restore_ref_geoms((*holder)[i].refs);
    }
    xar_free(holder);
}

// ---- Generator surfaces
// ---------------------------------------------------------------------------

namespace {

geom_record* gsnap_entity_srf(const sec_entity* ent) {
    if (ent == nullptr || (ent->type & 0xFF) != SEC_ENT_UV_CURVE)
        return nullptr;
    auto* g = static_cast<geom_record*>(reinterpret_cast<const sec_uv_curve*>(ent)->loc_geom);
    return g != nullptr && g->frst_cntr_ptr == nullptr ? g : nullptr;
}

} // namespace

int collect_generator_srfs(const geom_record* srf, geom_record*** holder) {
    if (srf == nullptr || holder == nullptr || srf->srf_prim_ptr == nullptr)
        return 0;
    const sec_entity* ents[2] = {nullptr, nullptr};
    switch (srf->geom_type) {
    case RULED_SRF:
        ents[0] = srf->srf_prim_ptr->ruled_srf.curve_1;
        ents[1] = srf->srf_prim_ptr->ruled_srf.curve_2;
        break;
    case SRF_REV:
        ents[0] = srf->srf_prim_ptr->srf_rev.curve;
        break;
    case TAB_CYL:
        ents[0] = srf->srf_prim_ptr->tab_cyl.curve;
        break;
    default:
        return 0;
    }
    int added = 0;
    for (const sec_entity* ent : ents)
        if (geom_record* g = gsnap_entity_srf(ent)) {
            if (*holder == nullptr)
                *holder = static_cast<geom_record**>(xar_alloc(0, sizeof(geom_record*), 10));
            xar_append(holder, 1, &g);
            added = 1;
        }
    return added;
}

int collect_list_generator_srfs(geom_record*** holder, geom_record* list) {
    int added = 0;
    for (geom_record* g : gsnap_chain(list))
        added |= collect_generator_srfs(g, holder);
    return added;
}

int collect_generator_srfs_not_in(geom_record* const* lists, int32_t n, geom_record*** holder) {
    if (lists == nullptr || holder == nullptr || n <= 0)
        return 0;
    geom_record** found = nullptr;
    std::set<const geom_record*> in_lists;
    for (int32_t i = 0; i < n; ++i) {
        collect_list_generator_srfs(&found, lists[i]);
        for (geom_record* g : gsnap_chain(lists[i]))
            in_lists.insert(g);
    }
    std::set<const geom_record*> taken;
    const int32_t nf = xar_count(&found);
    int any = 0;
    for (int32_t i = 0; i < nf; ++i) {
        geom_record* g = found[i];
        if (in_lists.count(g) != 0 || !taken.insert(g).second)
            continue;
        if (*holder == nullptr)
            *holder = static_cast<geom_record**>(xar_alloc(0, sizeof(geom_record*), 10));
        xar_append(holder, 1, &g);
        any = 1;
    }
    xar_free(&found);
    return any;
}
