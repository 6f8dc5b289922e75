// The other half of a closed surface of revolution, found through the feature history: two
// halves made by one operation carry references whose ref2 values pair as 2k and 2k + 1, or,
// for a revolved surface, whose ref1 values are complementary.
#include <geometry/srf_other_half.h>

#include <geometry/feat_forms.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_same.h>
#include <hooks/hooks.h>
#include <intersect/srf_revolved.h>
#include <sectools/ent_direction.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_list.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/history.h>
#include <store/id_owner.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_subrecords.h>
#include <store/record_checks.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/xar.h>

namespace {

constexpr int32_t osh_fix_by_sources = 531;  // halves found by their sources, not by history
constexpr int32_t osh_fix_feat_flag4 = 518;  // features of flag 4 have no paired halves
constexpr int32_t osh_fix_closed_tab = 1307; // a TAB_CYL with a closed curve has halves

constexpr int32_t osh_fix_fillet_cone = 809;  // cones and 254 fillets count as fillets
constexpr int32_t osh_fix_skip_source = 968;  // a found first source member is discarded
constexpr int32_t osh_fix_quilt_lists = 1142; // the quilt lists are searched, fillets recorded
constexpr int32_t osh_fix_empty_lists = 1716; // ... unless both feature lists are empty
constexpr int32_t osh_fix_registered = 3180;  // an unregistered record has no source
constexpr int32_t osh_fix_copy_steps = 3317;  // copy steps of some features are recorded
constexpr int32_t osh_fix_copy_steps_own = 3373;
constexpr int32_t osh_fix_edge_fillets = 3784; // edge fillets count as fillets
constexpr int32_t osh_fix_xform_feats = 3942;  // transforming features are collected

constexpr int32_t osh_hist_fillet = 208;
constexpr int32_t osh_hist_draft = 209;
constexpr int32_t osh_hist_copy_trf = 250;
constexpr int32_t osh_hist_srf_srf_fillet = 254;
constexpr int32_t osh_hist_srf_edge_fillet = 259;
constexpr int32_t osh_hist_edge_edge_fillet = 2004;
// A copy chain longer than this is taken as a cycle in damaged history.
constexpr int osh_max_chain = 10000;
constexpr int32_t osh_hist_offset = 210;
constexpr int32_t osh_hist_copy = 214;
constexpr int32_t osh_hist_copy_dif = 218;

// Offset halves ask for the other half of their base, which may be an offset in turn.
constexpr int osh_max_depth = 32;
int osh_depth = 0;

typedef geom_record* (*osh_host_half_fn)(const geom_record*, int);
// (record, next record out, part out) -> 0 when the host names the next record of the walk.
typedef int (*osh_host_parent_fn)(const geom_record*, geom_record**, sld_part**);

// The current part switched for a scope, and restored.
struct osh_part_scope {
    sld_part* before;
    explicit osh_part_scope(sld_part* part) : before(get_cur_part()) {
        if (part && part != before)
            set_cur_part(part);
    }
    ~osh_part_scope() {
        if (get_cur_part() != before)
            set_cur_part(before);
    }
    osh_part_scope(const osh_part_scope&) = delete;
    osh_part_scope& operator=(const osh_part_scope&) = delete;
};

geom_record* osh_geom_in(const sld_part* part, int32_t id) {
    if (!part || id < 0)
        return nullptr;
    void* rec = dbkey_get(part, id);
    if (!rec || static_cast<geom_record*>(rec)->db_type != DB_TYPE_GEOM)
        return nullptr;
    return static_cast<geom_record*>(rec);
}

edge_record* osh_edge_in(const geom_record* geom, int32_t id) {
    if (id < 0)
        return nullptr;
    void* rec = dbkey_get_in_geom_part(geom, id);
    if (!rec || static_cast<edge_record*>(rec)->db_type != DB_TYPE_EDGE)
        return nullptr;
    return static_cast<edge_record*>(rec);
}

void osh_push_pair(int32_t** list, int32_t a, int32_t b) {
    if (!list)
        return;
    const int32_t pair[2] = {a, b};
    if (!*list)
        *list = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 8));
    (void)xar_append(list, 2, pair);
}

// The features of the record's history that transform geometry, as pairs (-1, feature); after
// the first record of a walk only those of the record's own feature.
void osh_push_xform_feats(const geom_record* g, bool first, int32_t** list) {
    if (!list || !g->topol_ref_data || !g->model_ptr)
        return;
    const int32_t* parents = g->topol_ref_data->parent_feats;
    const int32_t n = xar_count(&parents);
    for (int32_t i = 0; i < n; ++i) {
        if (!first && parents[i] != g->feat_id)
            continue;
        td_feature_record* f = feat_by_id(g->model_ptr, parents[i]);
        double m[4][3];
        if (f && feat_xforms_geom(g->model_ptr, f, 0, &m[0][0], 0) != 0)
            osh_push_pair(list, -1, parents[i]);
    }
}

// The quilt of the part whose list holds the record, or null.
quilt_record* osh_quilt_of(const sld_part* part, const geom_record* geom) {
    for (quilt_record* q = part ? part->first_quilt_ptr : nullptr; q; q = q->next_quilt_ptr)
        for (const geom_record* g = q->first_geom_ptr; g; g = g->next_geom_ptr)
            if (g == geom)
                return q;
    return nullptr;
}

// A hidden record merged into another: the first other member of its group in the part's
// merged-surface table that still exists; null when that is `geom` or there is none.
geom_record* osh_merged_into(const sld_part* part, const geom_record* found,
                             const geom_record* geom) {
    merged_srf* const* groups = part ? part->merged_srfs : nullptr;
    const int32_t ng = xar_count(&groups);
    for (int32_t i = 0; i < ng; ++i) {
        const merged_srf* grp = groups[i];
        const int32_t n = xar_count(&grp);
        bool holds = false;
        for (int32_t j = 0; j < n && !holds; ++j)
            holds = grp[j].geom_id == found->geom_id;
        if (!holds)
            continue;
        for (int32_t j = 0; j < n; ++j) {
            if (grp[j].geom_id == found->geom_id)
                continue;
            geom_record* g = osh_geom_in(part, grp[j].geom_id);
            if (g)
                return g == geom ? nullptr : g;
        }
        return nullptr;
    }
    return nullptr;
}

geom_record* osh_geom_by_id(const geom_record* geom, int32_t id) {
    if (id < 0)
        return nullptr;
    void* rec = dbkey_get_in_geom_part(geom, id);
    if (!rec || static_cast<geom_record*>(rec)->db_type != DB_TYPE_GEOM)
        return nullptr;
    return static_cast<geom_record*>(rec);
}

// A "COPY" reference is replaced by its source's: the source's reference goes to the outs.
// False when the source or its reference cannot be read.
bool osh_resolve_copy(const geom_record* geom, int32_t* type, int32_t* ref1, int32_t* ref2,
                      fid_tab** idtab) {
    const geom_record* src = osh_geom_by_id(geom, *ref1);
    if (!src)
        return false;
    fid_tab* src_tab = nullptr;
    if (get_geom_fid_table(src, &src_tab) != K_OK || !src_tab)
        return false;
    int32_t t = -1, r1 = -1, r2 = -1;
    if (get_surfhist_ref(src_tab, src->geom_id, &t, &r1, &r2) != K_OK)
        return false;
    *type = t, *ref1 = r1, *ref2 = r2;
    *idtab = src_tab;
    return true;
}

// The record of `id`; when the reference was a "COPY", the copy of that surface made in the
// feature of `geom`.
geom_record* osh_found(const geom_record* geom, fid_tab* own_tab, int32_t id, bool was_copy) {
    if (id < 0)
        return nullptr;
    if (!was_copy)
        return osh_geom_by_id(geom, id);
    int32_t* ids = nullptr;
    const int32_t mask[3] = {1, 1, 0};
    const int32_t n = collect_srf_ids_by_hist(own_tab, mask, osh_hist_copy, id, 0, &ids);
    geom_record* found = nullptr;
    for (int32_t i = 0; i < n && !found; ++i)
        if (ids[i] != geom->geom_id)
            found = osh_geom_by_id(geom, ids[i]);
    xar_free(&ids);
    return found;
}

} // namespace

extern "C" {

int32_t osh_partner_ref2(int32_t f) {
    return 2 * (f / 2) - (f % 2) + 1;
}

int srf_has_halves(const geom_record* geom) {
    if (!geom)
        return 0;
    if (is_revolved_srf(geom))
        return 1;
    if (geom->geom_type != TAB_CYL || !geom->srf_prim_ptr || !cur_fix_is_on(osh_fix_closed_tab))
        return 0;
    double period = 0;
    return get_entity_period(geom->srf_prim_ptr->tab_cyl.curve, &period) != 0 ? 1 : 0;
}

geom_record* other_half_by_hist_ref2(const geom_record* geom, fid_tab* idtab, int32_t type,
                                     int32_t ref1, int32_t ref2) {
    if (!geom || !idtab || geom->geom_type == TAB_CYL)
        return nullptr;
    fid_tab* look_tab = idtab;
    const bool was_copy = type == osh_hist_copy;
    if (was_copy && !osh_resolve_copy(geom, &type, &ref1, &ref2, &look_tab))
        return nullptr;
    if (type == osh_hist_offset) {
        // An offset half pairs with the offset of its base's other half.
        const geom_record* base = osh_geom_by_id(geom, ref1);
        if (!base || osh_depth >= osh_max_depth)
            return nullptr;
        ++osh_depth;
        const geom_record* base_other = dif_other_srev_half(base, 0);
        --osh_depth;
        if (!base_other)
            return nullptr;
        ref1 = base_other->geom_id;
    } else {
        if (cur_fix_is_on(osh_fix_feat_flag4) && feat_type_has_flag(get_geom_feat_ptr(geom), 4))
            return nullptr;
        ref2 = osh_partner_ref2(ref2);
    }
    const int32_t id = find_srf_id_by_hist(look_tab, type, ref1, ref2);
    geom_record* found = osh_found(geom, idtab, id, was_copy);
    if (!found || found == geom)
        return nullptr;
    if (geom->geom_type == SRF_REV || is_same_srf(geom, found) != 0)
        return found;
    return nullptr;
}

geom_record* other_half_by_hist_ref1(const geom_record* geom, fid_tab* idtab, int32_t type,
                                     int32_t ref1, int32_t ref2) {
    if (!geom || !idtab || geom->geom_type == SRF_REV)
        return nullptr;
    fid_tab* look_tab = idtab;
    const bool was_copy = type == osh_hist_copy;
    if (was_copy && !osh_resolve_copy(geom, &type, &ref1, &ref2, &look_tab))
        return nullptr;
    const int32_t id = find_srf_id_by_hist(look_tab, type, -1 - ref1, ref2);
    geom_record* found = osh_found(geom, idtab, id, was_copy);
    if (!found || found == geom)
        return nullptr;
    if (is_same_srf_low(geom, found, 1e-15, 0) == 0)
        return nullptr;
    if (!cur_fix_is_on(osh_fix_by_sources) && found->boundary_type == BOUNDARY_INVISIBLE)
        return nullptr;
    return found;
}

geom_record* dif_other_srev_half(const geom_record* geom, int skip_copy) {
    if (!srf_has_halves(geom))
        return nullptr;
    fid_tab* idtab = nullptr;
    if (get_geom_fid_table(geom, &idtab) != K_OK || !idtab)
        return nullptr;
    int32_t type = -1, ref1 = -1, ref2 = -1;
    if (get_surfhist_ref(idtab, geom->geom_id, &type, &ref1, &ref2) != K_OK)
        return nullptr;
    if (type == osh_hist_copy && skip_copy)
        return nullptr;
    if (type == osh_hist_copy_dif) {
        // Only the host knows how a copy of another model was split.
        if (!tal_is_bound("dif_other_srev_half"))
            return nullptr;
        return reinterpret_cast<osh_host_half_fn>(tal_call("dif_other_srev_half"))(geom, skip_copy);
    }
    geom_record* found = nullptr;
    if (geom->geom_type != TAB_CYL)
        found = other_half_by_hist_ref2(geom, idtab, type, ref1, ref2);
    if (!found && geom->geom_type != SRF_REV)
        found = other_half_by_hist_ref1(geom, idtab, type, ref1, ref2);
    return found;
}

int same_feat_lists(const int32_t* a, const int32_t* b) {
    return same_int_xarray(a, b);
}

int fillet_hist_counts(const geom_record* geom, int32_t type) {
    if (!geom || (geom->geom_type != CONE && geom->geom_type != TORUS))
        return 0;
    switch (type) {
    case osh_hist_fillet:
        return geom->geom_type == TORUS || cur_fix_is_on(osh_fix_fillet_cone) ? 1 : 0;
    case osh_hist_srf_srf_fillet:
        return cur_fix_is_on(osh_fix_fillet_cone) ? 1 : 0;
    case osh_hist_srf_edge_fillet:
    case osh_hist_edge_edge_fillet:
        return cur_fix_is_on(osh_fix_edge_fillets) ? 1 : 0;
    default:
        return 0;
    }
}

int fillet_def_srfs(const geom_record* geom, int32_t type, int32_t ref1, int32_t ref2,
                    geom_record* pair[2]) {
    if (!pair)
        return 0;
    pair[0] = pair[1] = nullptr;
    if (!geom)
        return 0;
    switch (type) {
    case osh_hist_fillet:
        if (const edge_record* e = osh_edge_in(geom, ref1)) {
            pair[0] = e->crv_hdr_geom_ptr[0];
            pair[1] = e->crv_hdr_geom_ptr[1];
        }
        break;
    case osh_hist_srf_srf_fillet:
        pair[0] = osh_geom_in(geom->model_ptr, ref1);
        pair[1] = osh_geom_in(geom->model_ptr, ref2);
        break;
    case osh_hist_srf_edge_fillet:
    case osh_hist_edge_edge_fillet: {
        if (const edge_record* e = osh_edge_in(geom, ref1))
            pair[0] = e->crv_hdr_geom_ptr[0] ? e->crv_hdr_geom_ptr[0] : e->crv_hdr_geom_ptr[1];
        const edge_record* e2 = osh_edge_in(geom, ref2);
        if (!e2)
            break;
        // The neighbour of the fillet across its own edges that lies next to edge ref2.
        for (const contour_record* c = geom->frst_cntr_ptr; c && !pair[1]; c = c->next_cntr_ptr) {
            const edge_record* e = c->frst_cntr_crv_hdr_ptr;
            for (int k = 0; e && k < 100000 && !pair[1]; ++k) {
                const int side = e->crv_hdr_geom_ptr[0] == geom ? 0 : 1;
                geom_record* n = e->crv_hdr_geom_ptr[1 - side];
                if (n && n != geom &&
                    (n == e2->crv_hdr_geom_ptr[0] || n == e2->crv_hdr_geom_ptr[1]))
                    pair[1] = n;
                e = e->next_crv_hdr_ptr[side];
                if (e == c->frst_cntr_crv_hdr_ptr)
                    break;
            }
        }
        break;
    }
    default:
        break;
    }
    return pair[0] || pair[1] ? 1 : 0;
}

geom_record* osh_get_diff_copy_parent(const geom_record* geom, int32_t** feats, sld_part** part) {
    if (part)
        *part = nullptr;
    if (!geom)
        return nullptr;
    osh_part_scope keep(nullptr);
    if (cur_fix_is_on(osh_fix_registered)) {
        if (!geom_is_registered(geom))
            return nullptr;
        if (geom->model_ptr)
            set_cur_part(geom->model_ptr);
    }
    const bool collect = feats && cur_fix_is_on(osh_fix_xform_feats);
    geom_record* cur = const_cast<geom_record*>(geom);
    sld_part* cur_part = geom->model_ptr;
    for (int step = 0; step < osh_max_chain; ++step) {
        if (collect)
            osh_push_xform_feats(cur, step == 0, feats);
        int32_t type = -1, ref1 = -1, ref2 = -1;
        if (get_geom_surfhist_ref(cur, &type, &ref1, &ref2) != K_OK)
            return nullptr;
        geom_record* next = nullptr;
        sld_part* next_part = cur_part;
        const td_feature_record* f = get_geom_feat_ptr(cur);
        bool stop = false;
        switch (type) {
        case osh_hist_copy:
            if (feat_form_has_choice_40(f)) {
                stop = true;
                break;
            }
            next = osh_geom_in(cur_part, ref1);
            if (f && f->t_feature == FEAT_KIND_FEATURE && feat_form_type(f) == 942 &&
                feat_type_has_flag(f, 4096) &&
                (cur_fix_is_on(osh_fix_copy_steps) || feat_fix_is_on(f, osh_fix_copy_steps_own)))
                osh_push_pair(feats, type, ref1);
            break;
        case osh_hist_draft:
        case osh_hist_offset:
        case osh_hist_copy_trf:
            next = osh_geom_in(cur_part, ref1);
            osh_push_pair(feats, type, ref1);
            break;
        case osh_hist_copy_dif: {
            // Only the host knows the source of a copy of another model.
            if (!tal_is_bound("osh_get_diff_copy_parent"))
                return nullptr;
            const auto host =
                reinterpret_cast<osh_host_parent_fn>(tal_call("osh_get_diff_copy_parent"));
            if (host(cur, &next, &next_part) != K_OK)
                return nullptr;
            osh_push_pair(feats, type, next ? next->geom_id : -1);
            break;
        }
        default:
            stop = true;
            break;
        }
        if (stop) {
            if (fillet_hist_counts(cur, type) && cur_fix_is_on(osh_fix_quilt_lists))
                osh_push_pair(feats, type, cur->geom_id);
            if (part)
                *part = cur_part;
            return cur;
        }
        if (!next || next->db_type != DB_TYPE_GEOM || next == cur)
            return nullptr;
        cur = next;
        cur_part = next_part ? next_part : next->model_ptr;
    }
    return nullptr;
}

int srf_half_sources(const geom_record* geom, int32_t** feats1, sld_part** part1, int32_t** feats2,
                     sld_part** part2, geom_record* pair[2]) {
    if (pair)
        pair[0] = pair[1] = nullptr;
    if (part1)
        *part1 = nullptr;
    if (part2)
        *part2 = nullptr;
    if (!geom || !pair)
        return 0;
    geom_record* src = osh_get_diff_copy_parent(geom, feats1, part1);
    if (!src)
        return 0;
    int32_t type = -1, ref1 = -1, ref2 = -1;
    if (get_geom_surfhist_ref(src, &type, &ref1, &ref2) == K_OK && fillet_hist_counts(src, type)) {
        geom_record* def[2] = {nullptr, nullptr};
        if (!fillet_def_srfs(src, type, ref1, ref2, def) || !def[0] || !def[1])
            return 0;
        int32_t* la = nullptr;
        int32_t* lb = nullptr;
        sld_part* pa = nullptr;
        sld_part* pb = nullptr;
        geom_record* a = osh_get_diff_copy_parent(def[0], &la, &pa);
        geom_record* b = osh_get_diff_copy_parent(def[1], &lb, &pb);
        // The pair stands for the fillet only when both sources were reached through the same
        // transforming features.
        if ((a && b) || pa == pb) {
            if (same_feat_lists(la, lb)) {
                pair[0] = a, pair[1] = b;
                if (part2)
                    *part2 = pb;
                if (feats2) {
                    xar_free(feats2);
                    *feats2 = lb;
                    lb = nullptr;
                }
            }
        }
        xar_free(&la);
        xar_free(&lb);
        return 0;
    }
    pair[0] = src;
    return 0;
}

geom_record* find_half_with_sources(geom_record* first, geom_record* const pair[2],
                                    const geom_record* geom, const int32_t* feats1,
                                    const int32_t* feats2, const sld_part* part1,
                                    const sld_part* part2) {
    if (!pair || !geom)
        return nullptr;
    const int32_t type = geom->geom_type;
    const bool analytic = type == CYLINDER || type == CONE || type == TORUS || type == OFFSET_CONE;
    for (geom_record* g = first; g; g = g->next_geom_ptr) {
        if (g == geom || g->geom_type != type)
            continue;
        if (analytic && same_srf_analyt(geom, g, get_new_part_eps(), 0) == 0)
            continue;
        int32_t* l1 = nullptr;
        int32_t* l2 = nullptr;
        sld_part* p1 = nullptr;
        sld_part* p2 = nullptr;
        geom_record* cp[2] = {nullptr, nullptr};
        srf_half_sources(g, &l1, &p1, &l2, &p2, cp);
        const bool match = cp[0] == pair[0] && cp[1] == pair[1] && p1 == part1 && p2 == part2 &&
                           same_feat_lists(l1, feats1) && same_feat_lists(l2, feats2);
        xar_free(&l1);
        xar_free(&l2);
        if (match)
            return g;
    }
    return nullptr;
}

geom_record* find_other_half_in_part(geom_record* const pair[2], const geom_record* geom,
                                     const int32_t* feats1, const int32_t* feats2,
                                     const sld_part* part1, const sld_part* part2) {
    if (!pair || !geom)
        return nullptr;
    const sld_part* part = get_cur_part();
    if (!part)
        return nullptr;
    const bool quilts = cur_fix_is_on(osh_fix_quilt_lists) != 0;
    const bool lists_empty = xar_count(&feats1) == 0 && xar_count(&feats2) == 0;
    const quilt_record* own = quilts ? osh_quilt_of(part, geom) : nullptr;
    geom_record* first = own ? own->first_geom_ptr : part->frst_geom_ptr;
    geom_record* found = find_half_with_sources(first, pair, geom, feats1, feats2, part1, part2);
    if (found && found == pair[0] && cur_fix_is_on(osh_fix_skip_source) &&
        (!cur_fix_is_on(osh_fix_empty_lists) || !lists_empty))
        found = nullptr;
    for (const quilt_record* q = part->first_quilt_ptr; q && !found; q = q->next_quilt_ptr) {
        if (q->first_geom_ptr == first)
            continue;
        found = find_half_with_sources(q->first_geom_ptr, pair, geom, feats1, feats2, part1, part2);
        if (found && found == pair[0] && quilts)
            found = nullptr;
    }
    if (!found && !(lists_empty && cur_fix_is_on(osh_fix_fillet_cone)))
        found = pair[0];
    return found;
}

geom_record* get_other_half(const geom_record* geom) {
    if (!geom)
        return nullptr;
    if (!cur_fix_is_on(osh_fix_by_sources))
        return dif_other_srev_half(geom, 0);
    if (!srf_has_halves(geom))
        return nullptr;
    int32_t* l1 = nullptr;
    int32_t* l2 = nullptr;
    sld_part* p1 = nullptr;
    sld_part* p2 = nullptr;
    geom_record* pair[2] = {nullptr, nullptr};
    srf_half_sources(geom, &l1, &p1, &l2, &p2, pair);
    geom_record* found = nullptr;
    bool ok = true;
    if (pair[0]) {
        // The halves of the sources stand for the other half of this one.
        osh_part_scope in_sources(p1 ? p1 : pair[0]->model_ptr);
        for (geom_record*& m : pair) {
            if (!m || m->geom_type == PLANE)
                continue;
            m = dif_other_srev_half(m, 1);
            if (!m)
                ok = false;
        }
    }
    if (ok) {
        osh_part_scope in_own(geom->model_ptr);
        found = find_other_half_in_part(pair, geom, l1, l2, p1, p2);
        if (found && found->boundary_type == BOUNDARY_INVISIBLE)
            found =
                osh_merged_into(found->model_ptr ? found->model_ptr : geom->model_ptr, found, geom);
    }
    xar_free(&l1);
    xar_free(&l2);
    return found == geom ? nullptr : found;
}

} // extern "C"
