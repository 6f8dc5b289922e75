// Release of a feature's backup records: its topology increment and its parked geometry.
#include <regen/part_backup.h>

#include <regen/old_format.h>

#include <kernel/status.h>
#include <qb/har.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>
#include <store/annot_elem.h>
#include <store/dbkey.h>
#include <store/fix_predicates.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/record_checks.h>

#include <cstring>

namespace {

constexpr int32_t FEAT_KIND_RECORD = 3;

// Walks a growable array of elements of type T.
template <class T, class F>
void each(T* array, F&& f) {
    const int32_t count = array ? xar_count(&array) : 0;
    for (int32_t i = 0; i < count; ++i)
        f(array[i]);
}

// Walks a chunked array of elements of type T.
template <class T, class F>
void each_chunked(void* har, F&& f) {
    const int32_t total = har ? har_total(har) : 0;
    for (int32_t i = 0; i < total; ++i)
        f(*static_cast<T*>(har_access(har, i)));
}

// The entity registered under its id in the current part is the part's; any other is a copy.
bool entity_is_copy(sec_entity* ent) {
    if (ent == nullptr || ent->id == -1)
        return false;
    sld_part* part = get_cur_part();
    if (part == nullptr || part->tab_key_struct == nullptr || ent->id < 0)
        return true;
    int32_t index = -1;
    const int32_t selector = key_split(ent->id, &index);
    if (index < 0 || index >= dbkey_count_in(part, selector))
        return true;
    return dbkey_get(part, ent->id) != ent;
}

void free_descrs(incr_cntr_descr** descrs) {
    each(*descrs, [](incr_cntr_descr& d) { xar_free(&d.edges); });
    xar_free(descrs);
}

void free_diff(incr_diff** diff) {
    if (*diff == nullptr)
        return;
    xar_free(&(*diff)->ids_inserted);
    xar_free(&(*diff)->ids_removed);
    relmem(diff);
}

void free_newobj(incr_newobj& entry) {
    switch (entry.type) {
    case NEWOBJ_MERGED_SRFS:
    case NEWOBJ_SHEETMETAL_PAIRS:
        xar_free(&entry.data);
        break;
    case NEWOBJ_COMPOSITE_SRFS:
        if (auto* comp = static_cast<incr_composite_srfs*>(entry.data)) {
            xar_free(&comp->comp_srf_arr);
            rlsmem(comp);
        }
        break;
    case NEWOBJ_ANNOT_ELEMS: {
        auto* changes = static_cast<ae_incr*>(entry.data);
        each(changes, [](ae_incr& c) { xar_free(&c.elem.gen_info.Children_Ids); });
        xar_free(&changes);
        break;
    }
    default:
        break; // a kind that holds nothing
    }
    entry.data = nullptr;
}

void free_spec_topol_refs(incr_spec_topol_refs** refs) {
    if (*refs == nullptr)
        return;
    if (incr_refs_n_status* status = (*refs)->refs_n_status) {
        xar_free(&status->edge_refs);
        xar_free(&status->geom_refs);
        rlsmem(status);
    }
    if (incr_ref_lists* lists = (*refs)->lists) {
        xar_free(&lists->ids_in_solid);
        xar_free(&lists->ids_in_quilt_list);
        xar_free(&lists->ids_in_lo_list);
        rlsmem(lists);
    }
    relmem(refs);
}

void free_lo_record(logical_object* lo) {
    if (lo == nullptr)
        return;
    xar_free(&lo->object_data);
    xar_free(&lo->parent_arr);
    xar_free(&lo->children);
    rlsmem(lo);
}

void free_quilt_record(quilt_record* quilt) {
    if (quilt == nullptr)
        return;
    free_topol_ref_data(&quilt->topol_ref_data);
    rlsmem(quilt);
}

bool backup_holds_anything(const geom_backup* b) {
    auto filled = [](void* array) { return array != nullptr && xar_count(&array) > 0; };
    return filled(b->geoms) || filled(b->curves) || filled(b->quilts) || filled(b->los) ||
           filled(b->annot_elems) || b->ent_list != nullptr || b->forward_incr != nullptr;
}

fid_tab* feature_table(td_feature_record* feature) {
    if (feature == nullptr || feature->t_feature != FEAT_KIND_RECORD)
        return nullptr;
    return feature->idtab_ptr;
}

} // namespace

void release_part_backup(topo_increment* incr) {
    if (incr == nullptr)
        return;
    each(incr->contours, [](incr_contours& c) {
        xar_free(&c.start_crv_arr);
        free_descrs(&c.removed);
        free_descrs(&c.inserted);
    });
    each_chunked<incr_crv_pnts>(incr->crv_pnts, [](incr_crv_pnts& p) {
        xar_free(&p.crv_pnt_arr);
        xar_free(&p.crv_pnt_arr2);
    });
    each(incr->ent_restore, [](incr_ent_restore& e) {
        // Both sides may hold the same copy: it goes once.
        sec_entity* second = e.entity_ptr2 == e.entity_ptr ? nullptr : e.entity_ptr2;
        if (entity_is_copy(e.entity_ptr))
            release_sec_entity(e.entity_ptr);
        if (entity_is_copy(second))
            release_sec_entity(second);
        e.entity_ptr = e.entity_ptr2 = nullptr;
    });
    each(incr->qlt_used, [](incr_qlt_used& q) { xar_free(&q.ids_in_quilt); });
    each(incr->srf_prim, [](incr_srf_prim& p) {
        if (!(p.copy_flag & INCR_PRIM_NOT_OWNED) && p.srf_prim_ptr != nullptr)
            release_surface(p.geom_type, p.srf_prim_ptr);
        if (!(p.copy_flag2 & INCR_PRIM_NOT_OWNED) && p.srf_prim_ptr2 != nullptr &&
            p.srf_prim_ptr2 != p.srf_prim_ptr)
            release_surface(p.geom_type2, p.srf_prim_ptr2);
        p.srf_prim_ptr = p.srf_prim_ptr2 = nullptr;
    });
    each(incr->lo_restore, [](incr_lo_restore& l) {
        xar_free(&l.parent_arr);
        xar_free(&l.children);
        xar_free(&l.object_data);
        xar_free(&l.new_object_data);
        xar_free(&l.old_object_data);
        xar_free(&l.parent_arr2);
        xar_free(&l.children2);
        xar_free(&l.object_data2);
        xar_free(&l.new_object_data2);
        xar_free(&l.old_object_data2);
    });
    each(incr->newobj_table, free_newobj);
    if (incr->time_stamp != nullptr) {
        // The time stamp is the host's object; without a host nothing can own one.
        const tal_func release = tal_call("uobj_free");
        if (release != tal_call_get_default())
            reinterpret_cast<void (*)(void*)>(release)(incr->time_stamp);
        incr->time_stamp = nullptr;
    }
    relmem(&incr->xform_increment);
    free_diff(&incr->quilt_diff);
    free_diff(&incr->lo_diff);
    each(incr->geom_diff, [](incr_diff*& d) { free_diff(&d); });
    xar_free(&incr->geom_diff);
    if (incr_objs_affected* objs = incr->objs_affected) {
        xar_free(&objs->geoms_affected);
        xar_free(&objs->edgs_affected);
        xar_free(&objs->qlts_affected);
        relmem(&incr->objs_affected);
    }
    free_spec_topol_refs(&incr->SpecTopolRefs);
    xar_free(&incr->orient);
    xar_free(&incr->next_srf);
    xar_free(&incr->srf_prim);
    har_free(&incr->bnd_type);
    xar_free(&incr->sheetm_info);
    xar_free(&incr->contours);
    har_free(&incr->next_crv);
    har_free(&incr->crv_geom);
    har_free(&incr->crv_pnts);
    xar_free(&incr->crv_dirs);
    xar_free(&incr->crv_type);
    xar_free(&incr->ref_geom);
    xar_free(&incr->qlt_geom);
    xar_free(&incr->qlt_used);
    xar_free(&incr->qlt_next);
    xar_free(&incr->qlt_attr);
    xar_free(&incr->plc_flg);
    xar_free(&incr->ent_blank);
    xar_free(&incr->ent_restore);
    xar_free(&incr->lo_restore);
    xar_free(&incr->fac_rep_restore);
    xar_free(&incr->newobj_table);
    xar_free(&incr->topology_parents);
    xar_free(&incr->avail_feat_parents);
    xar_free(&incr->replaced_srfs);
    xar_free(&incr->replaced_edges);
    rlsmem(incr);
}

namespace {

// Frees every record parked in the backup (the arrays that name them stay).
void free_parked_records(geom_backup* backup, td_feature_record* feature) {
    // With fix 1588 the parked COPY surfaces stand on their sources' primitives.
    const bool borrowed_prims = feature != nullptr && feature->t_feature == FEAT_KIND_RECORD &&
                                feat_fix1588_applies(feature);
    each(backup->geoms, [&](geom_record* geom) {
        if (geom == nullptr)
            return;
        if (borrowed_prims)
            geom->srf_prim_ptr = nullptr;
        free_geom_record(geom);
    });
    each(backup->curves, [](edge_record* edge) { free_edge_record(edge); });
    each(backup->quilts, [](quilt_record* quilt) { free_quilt_record(quilt); });
    each(backup->los, [](logical_object* lo) { free_lo_record(lo); });
    each(backup->annot_elems, [](ae_obj* element) {
        if (element == nullptr)
            return;
        xar_free(&element->gen_info.Children_Ids);
        rlsmem(element);
    });
}

} // namespace

void release_backup_holder(sld_part* part, backup_holder** slot, int records,
                           td_feature_record* feature) {
    if (slot == nullptr || *slot == nullptr)
        return;
    backup_holder* holder = *slot;
    cur_part_guard guard(part);
    if (geom_backup* backup = holder->backup) {
        if (records)
            free_parked_records(backup, feature);
        xar_free(&backup->geoms);
        xar_free(&backup->curves);
        xar_free(&backup->quilts);
        xar_free(&backup->los);
        xar_free(&backup->annot_elems);
        for (sec_entity* ent = backup->ent_list; ent != nullptr;) {
            sec_entity* next = ent->next_line_ptr;
            ent->next_line_ptr = ent->prev_line_ptr = nullptr;
            release_sec_entity(ent);
            ent = next;
        }
        backup->ent_list = nullptr;
        if (feature == nullptr || backup->forward_incr != feature->topology_increment)
            release_part_backup(backup->forward_incr);
        rlsmem(backup);
    }
    xar_free(&holder->new_edges);
    xar_free(&holder->new_quilts);
    xar_free(&holder->new_srfs);
    xar_free(&holder->ids_in_list);
    xar_free(&holder->geom_iworks);
    rlsmem(holder);
    *slot = nullptr;
}

void release_saved_geoms(backup_holder** slot, sld_part* part, td_feature_record* feature) {
    release_backup_holder(part, slot, 1, feature);
}

void release_feat_backup(fid_tab* idtab, int records, td_feature_record* feature) {
    if (idtab != nullptr)
        release_backup_holder(get_cur_part(), &idtab->save_geoms, records, feature);
}

int feat_has_saved_geoms(sld_part*, td_feature_record* feature) {
    fid_tab* idtab = feature_table(feature);
    if (idtab == nullptr || idtab->save_geoms == nullptr || idtab->save_geoms->backup == nullptr)
        return 0;
    return backup_holds_anything(idtab->save_geoms->backup) ? 1 : 0;
}

int feat_saved_geoms_drop(sld_part* part, td_feature_record* feature) {
    fid_tab* idtab = feature_table(feature);
    if (idtab == nullptr || idtab->save_geoms == nullptr)
        return K_FAILED;
    release_saved_geoms(&idtab->save_geoms, part, feature);
    return K_OK;
}

// ---- The old-format copy of an increment ----------------------------------------------------

namespace {

// A fresh array duplicating the one in `*source` (null for an absent one).
template <class T>
T* incr_dup_xar(T* const* source) {
    T* out = nullptr;
    if (*source != nullptr)
        xar_copy(source, &out);
    return out;
}

void* incr_dup_har(void* source) {
    if (source == nullptr)
        return nullptr;
    int32_t size = 0;
    int32_t block = 0;
    har_params(source, &size, &block, nullptr);
    void* out = har_alloc(size, block);
    har_append_har(out, source);
    return out;
}

incr_diff* incr_dup_diff(const incr_diff* diff) {
    if (diff == nullptr)
        return nullptr;
    auto* out = static_cast<incr_diff*>(getmem(sizeof(incr_diff)));
    out->list_id = diff->list_id;
    out->ids_inserted = incr_dup_xar(&diff->ids_inserted);
    out->ids_removed = incr_dup_xar(&diff->ids_removed);
    return out;
}

// An entity that the part registers is shared; a copy of one is copied again.
sec_entity* incr_dup_entity(sec_entity* ent) {
    return entity_is_copy(ent) ? curve_copy(ent) : ent;
}

void incr_dup_newobj(incr_newobj& entry) {
    switch (entry.type) {
    case NEWOBJ_MERGED_SRFS:
    case NEWOBJ_SHEETMETAL_PAIRS: {
        void* source = entry.data;
        entry.data = nullptr;
        if (source != nullptr)
            xar_copy(&source, &entry.data);
        break;
    }
    case NEWOBJ_COMPOSITE_SRFS:
        if (const auto* comp = static_cast<const incr_composite_srfs*>(entry.data)) {
            auto* out = static_cast<incr_composite_srfs*>(getmem(sizeof(incr_composite_srfs)));
            out->cur_base_id = comp->cur_base_id;
            out->comp_srf_arr = incr_dup_xar(&comp->comp_srf_arr);
            entry.data = out;
        }
        break;
    case NEWOBJ_ANNOT_ELEMS: {
        auto* changes = static_cast<ae_incr*>(entry.data);
        entry.data = incr_dup_xar(&changes);
        each(static_cast<ae_incr*>(entry.data), [](ae_incr& c) {
            c.elem.gen_info.Children_Ids = incr_dup_xar(&c.elem.gen_info.Children_Ids);
        });
        break;
    }
    default:
        entry.data = nullptr; // a kind that holds nothing
        break;
    }
}

// Copies an owned primitive of a surface element; false when the copy fails (the slot is null).
bool incr_dup_prim(int32_t type, int32_t flag, srf_prim** slot) {
    if (*slot == nullptr || (flag & INCR_PRIM_NOT_OWNED))
        return true;
    srf_prim* copy = nullptr;
    const bool done = copy_surface_prim(type, *slot, &copy) == K_OK;
    *slot = done ? copy : nullptr;
    return done;
}

} // namespace

topo_increment* incr_to_old_format(sld_part* part, topo_increment* incr) {
    if (incr == nullptr)
        return nullptr;
    cur_part_guard guard(part);
    auto* out = static_cast<topo_increment*>(getmem(sizeof(topo_increment)));
    std::memcpy(out, incr, sizeof(topo_increment));
    bool complete = true;
    out->orient = incr_dup_xar(&incr->orient);
    out->next_srf = incr_dup_xar(&incr->next_srf);
    out->srf_prim = incr_dup_xar(&incr->srf_prim);
    each(out->srf_prim, [&complete](incr_srf_prim& p) {
        const bool same = p.srf_prim_ptr2 == p.srf_prim_ptr;
        complete &= incr_dup_prim(p.geom_type, p.copy_flag, &p.srf_prim_ptr);
        if (same && !(p.copy_flag & INCR_PRIM_NOT_OWNED))
            p.srf_prim_ptr2 = p.srf_prim_ptr;
        else
            complete &= incr_dup_prim(p.geom_type2, p.copy_flag2, &p.srf_prim_ptr2);
    });
    out->bnd_type = incr_dup_har(incr->bnd_type);
    out->sheetm_info = incr_dup_xar(&incr->sheetm_info);
    out->contours = incr_dup_xar(&incr->contours);
    each(out->contours, [](incr_contours& c) {
        c.start_crv_arr = incr_dup_xar(&c.start_crv_arr);
        c.removed = incr_dup_xar(&c.removed);
        c.inserted = incr_dup_xar(&c.inserted);
        // Older files keep no previous contour of a removed contour.
        each(c.removed, [](incr_cntr_descr& d) {
            d.edges = incr_dup_xar(&d.edges);
            d.prev_cntr_id = -1;
        });
        each(c.inserted, [](incr_cntr_descr& d) { d.edges = incr_dup_xar(&d.edges); });
    });
    out->next_crv = incr_dup_har(incr->next_crv);
    out->crv_geom = incr_dup_har(incr->crv_geom);
    out->crv_pnts = incr_dup_har(incr->crv_pnts);
    each_chunked<incr_crv_pnts>(out->crv_pnts, [](incr_crv_pnts& p) {
        p.crv_pnt_arr = incr_dup_xar(&p.crv_pnt_arr);
        p.crv_pnt_arr2 = incr_dup_xar(&p.crv_pnt_arr2);
    });
    out->crv_dirs = incr_dup_xar(&incr->crv_dirs);
    out->crv_type = incr_dup_xar(&incr->crv_type);
    out->ref_geom = incr_dup_xar(&incr->ref_geom);
    out->qlt_geom = incr_dup_xar(&incr->qlt_geom);
    out->qlt_used = incr_dup_xar(&incr->qlt_used);
    each(out->qlt_used, [](incr_qlt_used& q) { q.ids_in_quilt = incr_dup_xar(&q.ids_in_quilt); });
    out->qlt_next = incr_dup_xar(&incr->qlt_next);
    out->qlt_attr = incr_dup_xar(&incr->qlt_attr);
    out->plc_flg = incr_dup_xar(&incr->plc_flg);
    out->ent_blank = incr_dup_xar(&incr->ent_blank);
    out->ent_restore = incr_dup_xar(&incr->ent_restore);
    each(out->ent_restore, [&complete](incr_ent_restore& e) {
        const bool same = e.entity_ptr2 == e.entity_ptr;
        const bool had_second = e.entity_ptr2 != nullptr;
        const bool had_first = e.entity_ptr != nullptr;
        e.entity_ptr = incr_dup_entity(e.entity_ptr);
        e.entity_ptr2 = same ? e.entity_ptr : incr_dup_entity(e.entity_ptr2);
        complete &= (e.entity_ptr != nullptr) == had_first;
        complete &= (e.entity_ptr2 != nullptr) == had_second;
    });
    out->lo_restore = incr_dup_xar(&incr->lo_restore);
    each(out->lo_restore, [](incr_lo_restore& l) {
        l.parent_arr = incr_dup_xar(&l.parent_arr);
        l.children = incr_dup_xar(&l.children);
        l.object_data = incr_dup_xar(&l.object_data);
        l.new_object_data = incr_dup_xar(&l.new_object_data);
        l.old_object_data = incr_dup_xar(&l.old_object_data);
        l.parent_arr2 = incr_dup_xar(&l.parent_arr2);
        l.children2 = incr_dup_xar(&l.children2);
        l.object_data2 = incr_dup_xar(&l.object_data2);
        l.new_object_data2 = incr_dup_xar(&l.new_object_data2);
        l.old_object_data2 = incr_dup_xar(&l.old_object_data2);
    });
    // Older files have no faceted representations and no available parents.
    out->fac_rep_restore = nullptr;
    out->avail_feat_parents = nullptr;
    out->newobj_table = incr_dup_xar(&incr->newobj_table);
    each(out->newobj_table, incr_dup_newobj);
    if (incr->xform_increment != nullptr) {
        out->xform_increment = static_cast<incr_xform*>(getmem(sizeof(incr_xform)));
        std::memcpy(out->xform_increment, incr->xform_increment, sizeof(incr_xform));
    }
    out->time_stamp = nullptr;
    if (incr->time_stamp != nullptr) {
        // The time stamp is the host's object, copied through the host's own copy.
        const tal_func copy = tal_call("uobj_copy");
        if (copy != tal_call_get_default())
            reinterpret_cast<int (*)(const void*, void**)>(copy)(incr->time_stamp,
                                                                 &out->time_stamp);
    }
    out->topology_parents = incr_dup_xar(&incr->topology_parents);
    out->quilt_diff = incr_dup_diff(incr->quilt_diff);
    out->lo_diff = incr_dup_diff(incr->lo_diff);
    out->geom_diff = incr_dup_xar(&incr->geom_diff);
    each(out->geom_diff, [](incr_diff*& d) { d = incr_dup_diff(d); });
    if (const incr_objs_affected* objs = incr->objs_affected) {
        out->objs_affected = static_cast<incr_objs_affected*>(getmem(sizeof(incr_objs_affected)));
        out->objs_affected->geoms_affected = incr_dup_xar(&objs->geoms_affected);
        out->objs_affected->edgs_affected = incr_dup_xar(&objs->edgs_affected);
        out->objs_affected->qlts_affected = incr_dup_xar(&objs->qlts_affected);
    }
    if (const incr_spec_topol_refs* refs = incr->SpecTopolRefs) {
        out->SpecTopolRefs =
            static_cast<incr_spec_topol_refs*>(getmem(sizeof(incr_spec_topol_refs)));
        out->SpecTopolRefs->refs_n_status = nullptr;
        out->SpecTopolRefs->lists = nullptr;
        if (const incr_refs_n_status* status = refs->refs_n_status) {
            auto* s = static_cast<incr_refs_n_status*>(getmem(sizeof(incr_refs_n_status)));
            s->edge_refs = incr_dup_xar(&status->edge_refs);
            s->geom_refs = incr_dup_xar(&status->geom_refs);
            out->SpecTopolRefs->refs_n_status = s;
        }
        if (const incr_ref_lists* lists = refs->lists) {
            auto* l = static_cast<incr_ref_lists*>(getmem(sizeof(incr_ref_lists)));
            l->ids_in_solid = incr_dup_xar(&lists->ids_in_solid);
            l->ids_in_quilt_list = incr_dup_xar(&lists->ids_in_quilt_list);
            l->ids_in_lo_list = incr_dup_xar(&lists->ids_in_lo_list);
            out->SpecTopolRefs->lists = l;
        }
    }
    // Run-time words are not part of any form of the increment.
    out->replaced_srfs = nullptr;
    out->replaced_edges = nullptr;
    if (!complete) {
        dbg_err_crash("incr_to_old_format",
                      "a surface primitive or entity of the increment cannot be copied");
        release_part_backup(out);
        return nullptr;
    }
    return out;
}

void release_feat_increment(topo_increment* incr) {
    release_part_backup(incr);
}
