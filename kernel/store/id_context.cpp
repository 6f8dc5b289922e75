// The id context and its consistency checks.
#include <store/id_context.h>

#include <kernel/status.h>
#include <qb/report.h>
#include <store/tmp_feats.h>

namespace {

struct id_context {
    int32_t mode = KEY_NONE;
    int32_t feat_id = K_NOT_USED;
    fid_tab* idtab = nullptr;
};

id_context g_context;

bool mode_is_known(int32_t mode) {
    return mode >= KEY_NO_FID && mode <= KEY_REUSE;
}

// Leaving the id table of a temporary feature of the current part for another table sets the
// temporary features aside, so that what is created next lands on the part as it was; coming
// back into one from another table brings them back.
void relink_tmp_feats_for(const fid_tab* old_idtab, const fid_tab* new_idtab) {
    if (old_idtab == new_idtab)
        return;
    const int old_tmp = unlinked_feat_of_idtab(nullptr, old_idtab);
    const int new_tmp = unlinked_feat_of_idtab(nullptr, new_idtab);
    if (old_tmp && !new_tmp)
        set_aside_tmp_features(nullptr);
    else if (new_tmp && !old_tmp)
        relink_tmp_features(nullptr);
}

} // namespace

int get_fid_mode(int32_t* mode, fid_tab** idtab, int32_t* feat_id) {
    if (mode)
        *mode = g_context.mode;
    if (idtab)
        *idtab = g_context.idtab;
    if (feat_id)
        *feat_id = g_context.feat_id;
    return mode_is_known(g_context.mode) ? K_OK : K_FAILED;
}

void set_fid_mode_low(int32_t mode, fid_tab* idtab, int32_t feat_id, int relink) {
    // Every broken rule is reported and the work goes on: a caller restoring a saved context must
    // get it back even when it was odd.
    const char* routine = "set_fid_mode";
    if (mode == KEY_NO_FID) {
        if (!idtab)
            dbg_err_crash(routine, "id_mode = KEY_NO_FID but: idtab_ptr = NULL");
        if (feat_id != K_NOT_USED)
            dbg_err_crash(routine, "id_mode = KEY_NO_FID but: feat_id != K_NOT_USED");
    } else if (mode == KEY_NONE) {
        if (idtab)
            dbg_err_crash(routine, "id_mode = KEY_NONE but: idtab_ptr != NULL");
        if (feat_id != K_NOT_USED)
            dbg_err_crash(routine, "id_mode = KEY_NONE but: feat_id != K_NOT_USED");
    } else {
        if (!idtab)
            dbg_err_crash(routine, "id_mode != KEY_NONE but: idtab_ptr = NULL");
        if (feat_id == K_NOT_USED)
            dbg_err_crash(routine, "id_mode != KEY_NONE or KEY_NO_FID but: feat_id = K_NOT_USED");
        // An unknown mode would leave every later get_fid_mode failing: keep the context.
        if (!mode_is_known(mode))
            return;
    }
    if (relink)
        relink_tmp_feats_for(g_context.idtab, idtab);
    g_context.mode = mode;
    g_context.feat_id = feat_id;
    g_context.idtab = idtab;
}

void set_fid_mode(int32_t mode, fid_tab* idtab, int32_t feat_id) {
    set_fid_mode_low(mode, idtab, feat_id, 1);
}

int32_t cur_id_mode(void) {
    return g_context.mode;
}

fid_tab* cur_id_table(void) {
    return g_context.idtab;
}

int32_t cur_id_feat_id(void) {
    return g_context.feat_id;
}

int id_context_has_table(void) {
    return mode_is_known(g_context.mode) && g_context.idtab ? 1 : 0;
}
