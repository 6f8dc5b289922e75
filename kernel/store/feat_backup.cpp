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
#include <qb/report.h>
#include <qb/ugc_file.h>

namespace {

// What the walk over the histories needs.
struct backup_pass {
    sld_part* source;
    sld_part* backup;
    td_feature_record* feature;
    int32_t flags;
    int32_t made; // copies made or found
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

// ---- Waiting for the records families ------------------------------------------------------
// Creating a surface or an edge under a history of the feature's id table (make_geom and
// make_edge) arrives with record creation; copying a surface with its contours and an edge with
// its reference surfaces, recording the pointer pairs, and relinking them arrive with the
// topology services. Until then each step answers K_FAILED and the pass stops there.

int backup_make_copy(const backup_pass&, int32_t kind, int32_t id, const int32_t history[3]) {
    dbg_err_crash("backup_feat_geometry",
                  "cannot create the copy of %s %d (history %d %d %d): record creation is not "
                  "available",
                  kind == IDHIST_SURF ? "surface" : "edge", id, history[0], history[1], history[2]);
    return K_FAILED;
}

int backup_release_existing(const backup_pass&) {
    return K_OK; // nothing can have been copied into the backup part yet
}

int backup_relink(const backup_pass&) {
    return K_OK; // no pointer pairs are recorded yet
}

// The part's key table reaches `id` (a sub-table key by its index in its own table).
bool has_key(const sld_part* part, int32_t id) {
    int32_t index = 0;
    const int32_t selector = key_split(id, &index);
    return id >= 0 && index < dbkey_count_in(part, selector);
}

// Visits the records of one history kind; stops at the first failure.
int copy_kind(backup_pass& pass, int32_t kind) {
    fid_tab* idtab = pass.feature->idtab_ptr;
    const int32_t backup_type = kind == IDHIST_SURF ? FEAT_BACKUP_SRF_HIST : FEAT_BACKUP_EDGE_HIST;
    idhist_iter iter{};
    for (void** slot = FeatureIdhistPosInit(idtab, kind, 0, &iter, 0); slot;
         slot = FeatureIdhistPosNext(&iter)) {
        if (!*slot)
            continue;
        int32_t id = -1, hist[3] = {-1, -1, -1};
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
        }
        if (!history_taken(pass, hist[0], backup_type) || !has_key(pass.source, id))
            continue;
        const int32_t want = kind == IDHIST_SURF ? OBJ_TYPE_SURFACE : OBJ_TYPE_EDGE;
        if (!dbkey_match(nullptr, pass.source, id, want))
            continue;
        int32_t history[3];
        copy_history(pass, backup_type, id, hist, history);
        const int status = backup_make_copy(pass, kind, id, history);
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
    backup_pass pass{source, backup, feature, flags, 0};
    int status = backup_release_existing(pass);
    if (status == K_OK && own)
        clean_feat_geoms(backup, feature, 0);
    if (status == K_OK)
        status = copy_kind(pass, IDHIST_SURF);
    if (status == K_OK)
        status = copy_kind(pass, IDHIST_EDGE);
    if (status == K_OK && !(flags & FEAT_BACKUP_NO_RELINK))
        status = backup_relink(pass);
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
