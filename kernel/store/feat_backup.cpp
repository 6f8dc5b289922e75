// Backup of a feature's geometry into another part: the feature's surfaces and edges are copied
// under backup histories, and copied back in the restore pass.
#include <store/feat_backup.h>

#include <store/dbkey.h>
#include <store/feat_list.h>
#include <store/geom_records.h>
#include <store/id_context.h>
#include <store/idhist.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_subrecords.h>
#include <store/record_checks.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/ugc_file.h>
#include <qb/xar.h>
#include <store/geom_alloc.h>
#include <store/record_create.h>
#include <topology/edge_copy.h>
#include <topology/srf_copy.h>

#include <vector>

namespace {

// A record of the source part and the copy made of it in the backup part.
template <class T>
struct copied_pair {
    T* source;
    T* copy;
};

// What the walk over the histories needs.
struct backup_pass {
    sld_part* source;
    sld_part* backup;
    td_feature_record* feature;
    int32_t flags;
    int32_t made = 0; // copies made or found
    std::vector<copied_pair<geom_record>> surfaces;
    std::vector<copied_pair<edge_record>> edges;
    // The copies' slots that still point into the source part, each with the id of the record
    // it points to (growable arrays): links to neighbouring edges, and surfaces (the edges' own
    // and their reference surfaces).
    edge_link_fixup* edge_links = nullptr;
    edge_link_fixup* srf_links = nullptr;
};

bool restoring(const backup_pass& pass) {
    return (pass.flags & FEAT_BACKUP_RESTORE) != 0;
}
bool own_histories(const backup_pass& pass) {
    return (pass.flags & FEAT_BACKUP_OWN_HIST) != 0;
}

// A history is taken when it is a backup one in the restore pass or in copy mode, and when it is
// any other one outside the restore pass.
bool history_taken(const backup_pass& pass, int32_t hist_type, int32_t backup_type) {
    if (hist_type == backup_type)
        return restoring(pass) || own_histories(pass);
    return !restoring(pass);
}

// The history a copy is made with: in copy mode the feature's own, in the restore pass
// (backup type, key1, -1), otherwise (backup type, the source id, -1).
void copy_history(const backup_pass& pass, int32_t backup_type, int32_t id, const int32_t hist[3],
                  int32_t out[3]) {
    if (own_histories(pass)) {
        out[0] = hist[0];
        out[1] = hist[1];
        out[2] = hist[2];
    } else {
        out[0] = backup_type;
        out[1] = restoring(pass) ? hist[1] : id;
        out[2] = -1;
    }
}

// The part's key table reaches `id` (a sub-table key by its index in its own table).
bool has_key(const sld_part* part, int32_t id) {
    int32_t index = 0;
    const int32_t selector = key_split(id, &index);
    return id >= 0 && index < dbkey_count_in(part, selector);
}

// ---- The copying steps ----------------------------------------------------------------------
// The copies live in the backup part (current during the pass) and are made under the feature's
// id context, so a later backup finds them again through the same histories. Pointers a copy
// holds into the source part (contour edges, the surfaces and neighbours of an edge) are kept
// as they are until the relink step maps them through the recorded pairs and slots; without
// relinking they are cleared, since nothing could map them afterwards.

int copy_surface(backup_pass& pass, int32_t id, const int32_t history[3]) {
    auto* source = static_cast<geom_record*>(dbkey_get(pass.source, id));
    geom_record* copy = make_geom(history[0], history[1], history[2]);
    if (copy == nullptr) {
        dbg_err_crash("backup_feat_geometry", "cannot create the copy of surface %d", id);
        return K_FAILED;
    }
    // The whole record with its own primitive and its own contours, each contour still naming
    // the source's first edge: the edge's id and the contour's slot go to the relink step.
    const int status = copy_geom_w_contours(source, copy, &pass.edge_links, nullptr);
    if (status != K_OK) {
        release_geom(copy);
        dbg_err_crash("backup_feat_geometry", "cannot copy the data of surface %d", id);
        return K_FAILED;
    }
    // The copy stands alone in the backup part: no chain into the source, no transient words.
    copy->next_geom_ptr = nullptr;
    copy->geom_link = nullptr;
    copy->geom_mark = 0;
    pass.surfaces.push_back({source, copy});
    return K_OK;
}

int copy_edge(backup_pass& pass, int32_t id, const int32_t history[3], int32_t key3) {
    auto* source = static_cast<edge_record*>(dbkey_get(pass.source, id));
    edge_record* copy = make_edge(history[0], history[1], history[2], key3);
    if (copy == nullptr) {
        dbg_err_crash("backup_feat_geometry", "cannot create the copy of edge %d", id);
        return K_FAILED;
    }
    // The whole record goes over the new one, which keeps its own id, feature and part and gets
    // a point array of its own; the slots of its neighbours and surfaces are recorded for the
    // relink step. Its reference surfaces are the source's, recorded the same way.
    copy_edge_replace(source, copy, 1, &pass.edge_links, &pass.srf_links);
    copy->crv_link = nullptr;
    if (source->crv_pnt_arr != nullptr && copy->crv_pnt_arr == nullptr) {
        release_edge(copy);
        dbg_err_crash("backup_feat_geometry", "cannot copy the points of edge %d", id);
        return K_FAILED;
    }
    for (int side = 0; side < 2; ++side) {
        geom_record* ref = source->ref_geom[side];
        copy->ref_geom[side] = ref;
        if (ref == nullptr)
            continue;
        if (pass.srf_links == nullptr)
            pass.srf_links =
                static_cast<edge_link_fixup*>(xar_alloc(0, sizeof(edge_link_fixup), 8));
        const edge_link_fixup entry = {ref->geom_id, 0, &copy->ref_geom[side]};
        xar_append(&pass.srf_links, 1, &entry);
    }
    pass.edges.push_back({source, copy});
    return K_OK;
}

int backup_make_copy(backup_pass& pass, int32_t kind, int32_t id, const int32_t history[3],
                     int32_t key3) {
    return kind == IDHIST_SURF ? copy_surface(pass, id, history)
                               : copy_edge(pass, id, history, key3);
}

// The ids of the feature's histories of one kind, taken before anything is added to the table.
std::vector<int32_t> listed_ids(fid_tab* idtab, int32_t kind) {
    std::vector<int32_t> ids;
    idhist_iter iter{};
    for (void** slot = FeatureIdhistPosInit(idtab, kind, 0, &iter, 0); slot;
         slot = FeatureIdhistPosNext(&iter)) {
        if (!*slot)
            continue;
        ids.push_back(kind == IDHIST_SURF ? static_cast<const srf_id_entry*>(*slot)->geom_id
                                          : static_cast<const edg_id_entry*>(*slot)->edge_id);
    }
    return ids;
}

// Frees the feature's surfaces and edges already in the backup part (the current part), so
// that a second backup replaces the first.
int backup_release_existing(const backup_pass& pass) {
    fid_tab* idtab = pass.feature->idtab_ptr;
    for (int32_t id : listed_ids(idtab, IDHIST_EDGE)) {
        if (id <= 0 || !has_key(pass.backup, id) ||
            !dbkey_match(nullptr, pass.backup, id, OBJ_TYPE_EDGE))
            continue;
        auto* edge = static_cast<edge_record*>(dbkey_get(pass.backup, id));
        if (edge->feat_id == pass.feature->id)
            release_edge(edge);
    }
    for (int32_t id : listed_ids(idtab, IDHIST_SURF)) {
        if (id <= 0 || !has_key(pass.backup, id) ||
            !dbkey_match(nullptr, pass.backup, id, OBJ_TYPE_SURFACE))
            continue;
        auto* geom = static_cast<geom_record*>(dbkey_get(pass.backup, id));
        if (geom->feat_id == pass.feature->id)
            release_geom(geom);
    }
    return K_OK;
}

// A record the backup did not copy maps to null: the copy does not reach into the source.
template <class T>
T* mapped(const std::vector<copied_pair<T>>& pairs, T* source) {
    if (source == nullptr)
        return nullptr;
    for (const auto& pair : pairs)
        if (pair.source == source)
            return pair.copy;
    return nullptr;
}

geom_record* surface_copy_of(const backup_pass& pass, int32_t id) {
    for (const auto& pair : pass.surfaces)
        if (pair.source->geom_id == id)
            return pair.copy;
    return nullptr;
}

edge_record* edge_copy_of(const backup_pass& pass, int32_t id) {
    for (const auto& pair : pass.edges)
        if (pair.source->crv_id == id)
            return pair.copy;
    return nullptr;
}

// Points every copied pointer at the copy of its record; pointers to records that were not
// copied are cleared.
int backup_relink(const backup_pass& pass) {
    for (const auto& pair : pass.surfaces)
        for (contour_record* c = pair.copy->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
            c->frst_cntr_crv_hdr_ptr = mapped(pass.edges, c->frst_cntr_crv_hdr_ptr);
    const int32_t links = xar_count(&pass.edge_links);
    for (int32_t i = 0; i < links; ++i)
        *static_cast<edge_record**>(pass.edge_links[i].slot) =
            edge_copy_of(pass, pass.edge_links[i].id);
    const int32_t surfaces = xar_count(&pass.srf_links);
    for (int32_t i = 0; i < surfaces; ++i)
        *static_cast<geom_record**>(pass.srf_links[i].slot) =
            surface_copy_of(pass, pass.srf_links[i].id);
    return K_OK;
}

// Without relinking, the copies keep no pointer into the source part.
void backup_clear_links(const backup_pass& pass) {
    for (const auto& pair : pass.surfaces)
        for (contour_record* c = pair.copy->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
            c->frst_cntr_crv_hdr_ptr = nullptr;
    for (const auto& pair : pass.edges)
        for (int side = 0; side < 2; ++side) {
            pair.copy->crv_hdr_geom_ptr[side] = nullptr;
            pair.copy->next_crv_hdr_ptr[side] = nullptr;
            pair.copy->ref_geom[side] = nullptr;
        }
}

// Visits the records of one history kind; stops at the first failure.
int copy_kind(backup_pass& pass, int32_t kind) {
    fid_tab* idtab = pass.feature->idtab_ptr;
    const int32_t backup_type = kind == IDHIST_SURF ? FEAT_BACKUP_SRF_HIST : FEAT_BACKUP_EDGE_HIST;
    // Making a copy adds histories to the table being walked: the work is listed first.
    struct todo {
        int32_t id;
        int32_t history[3];
        int32_t key3; // edges: the last key of the history the copy is made with
    };
    std::vector<todo> work;
    idhist_iter iter{};
    for (void** slot = FeatureIdhistPosInit(idtab, kind, 0, &iter, 0); slot;
         slot = FeatureIdhistPosNext(&iter)) {
        if (!*slot)
            continue;
        int32_t id = -1, hist[3] = {-1, -1, -1}, key3 = -1;
        if (kind == IDHIST_SURF) {
            const auto* rec = static_cast<const srf_id_entry*>(*slot);
            id = rec->geom_id;
            hist[0] = rec->srch1;
            hist[1] = rec->srch2;
            hist[2] = rec->srch3;
        } else {
            const auto* rec = static_cast<const edg_id_entry*>(*slot);
            id = rec->edge_id;
            hist[0] = rec->srch1;
            hist[1] = rec->srch2;
            hist[2] = rec->srch3;
            key3 = rec->srch4;
        }
        if (!history_taken(pass, hist[0], backup_type) || !has_key(pass.source, id))
            continue;
        const int32_t want = kind == IDHIST_SURF ? OBJ_TYPE_SURFACE : OBJ_TYPE_EDGE;
        if (!dbkey_match(nullptr, pass.source, id, want))
            continue;
        todo one{id, {-1, -1, -1}, own_histories(pass) ? key3 : -1};
        copy_history(pass, backup_type, id, hist, one.history);
        work.push_back(one);
    }
    for (const todo& one : work) {
        const int status = backup_make_copy(pass, kind, one.id, one.history, one.key3);
        if (status != K_OK)
            return status;
        ++pass.made;
    }
    return K_OK;
}

} // namespace

int backup_feat_geometry(sld_part* source, sld_part* backup, td_feature_record* feature,
                         int32_t flags) {
    if (!source || !backup || !feature)
        return K_INVALID_INPUT;
    const bool restore = (flags & FEAT_BACKUP_RESTORE) != 0;
    const bool own = (flags & FEAT_BACKUP_OWN_HIST) != 0;
    if (!restore && !own && trl_vers_is_less(FEAT_BACKUP_MIN_RELEASE))
        return K_FAILED;
    if (!restore && !own && !feat_can_have_backup(source, feature))
        return K_FAILED;
    if (get_part_attr(source, FEAT_BACKUP_PART_ATTR))
        return K_FAILED;

    fid_tab* idtab = nullptr;
    int32_t feat_id = -1;
    get_fid_mode(nullptr, &idtab, &feat_id);
    if (!feature->idtab_ptr || idtab != feature->idtab_ptr || feat_id != feature->id) {
        dbg_err_crash("backup_feat_geometry", "invalid fid_mode");
        return K_FAILED;
    }

    sld_part* previous = get_cur_part();
    set_cur_part(backup);
    backup_pass pass{source, backup, feature, flags};
    int status = backup_release_existing(pass);
    if (status == K_OK && own)
        clean_feat_geoms(backup, feature, 0);
    if (status == K_OK)
        status = copy_kind(pass, IDHIST_SURF);
    if (status == K_OK)
        status = copy_kind(pass, IDHIST_EDGE);
    if (!(flags & FEAT_BACKUP_NO_RELINK))
        status = status == K_OK ? backup_relink(pass) : status;
    else
        backup_clear_links(pass);
    if (status != K_OK)
        backup_clear_links(pass); // a pass stopped half way leaves no link into the source
    xar_free(&pass.edge_links);
    xar_free(&pass.srf_links);
    set_cur_part(previous);
    if (status == K_OK && pass.made > 0)
        feature->indep_attributes |= FEAT_HAS_BACKUP_FLAG;
    return status;
}

int backup_feat_geometry_in(sld_part* source, sld_part* backup, td_feature_record* feature,
                            int restore) {
    if (!source || !backup || !feature)
        return K_INVALID_INPUT;
    int32_t mode = KEY_NONE, feat_id = -1;
    fid_tab* idtab = nullptr;
    get_fid_mode(&mode, &idtab, &feat_id);
    sld_part* previous = get_cur_part();
    set_cur_part(backup);
    set_fid_mode(KEY_REUSE, feature->idtab_ptr, feature->id);
    const int status =
        backup_feat_geometry(source, backup, feature, restore ? FEAT_BACKUP_RESTORE : 0);
    set_fid_mode(mode, idtab, feat_id);
    set_cur_part(previous);
    return status;
}
