// The id context: which feature is creating records now, and how the ids of the records it creates
// are found. Feature code saves the context with get_fid_mode, installs its own with set_fid_mode
// before creating records and installs the saved one again afterwards. The context is
// process-wide and single-threaded; at load it is (KEY_NONE, no id table, K_NOT_USED).
#pragma once
#include <stdint.h>

#include <store/part.h>

// Id modes.
enum id_mode : int32_t {
    KEY_NO_FID = -2,  // an id table without a feature id
    KEY_NONE = -1,    // no id context: creating records is refused
    KEY_ASSIGN = 0,   // new ids are handed out; a history key with a live record is a duplicate
    KEY_REASSIGN = 1, // ids are taken from history
    KEY_REUSE = 2,    // ids from history when one matches, else new ones (a new feature's mode)
};

// The feature id of a context without a feature.
inline constexpr int32_t K_NOT_USED = -1;

QUARNEL_BEGIN_C

// The current context into each output that is given (null outputs are skipped). K_OK when the
// mode is one of KEY_NO_FID to KEY_REUSE; K_FAILED otherwise (the outputs are still filled).
int get_fid_mode(int32_t* mode, fid_tab** idtab, int32_t* feat_id);

// Installs (mode, idtab, feat_id). A combination that breaks the rules of the mode (an id table
// without KEY_NONE, none with another mode; a feature id with KEY_NONE or KEY_NO_FID, none with
// the others) is reported under "set_fid_mode" and installed all the same; a mode outside
// KEY_NO_FID to KEY_REUSE is reported as the others are and not installed: the context stays.
void set_fid_mode(int32_t mode, fid_tab* idtab, int32_t feat_id);

// set_fid_mode with an explicit relink flag. With it, before the context is installed: leaving the
// id table of a temporary feature of the current part for a table that is not one sets the
// temporary features aside (set_aside_tmp_features), and the way back brings them back
// (relink_tmp_features); see store/tmp_feats.h. set_fid_mode relinks.
void set_fid_mode_low(int32_t mode, fid_tab* idtab, int32_t feat_id, int relink);

// Direct reads of the context, for code that asks on every call (the fix bits of the current
// feature among them).
int32_t cur_id_mode(void);
fid_tab* cur_id_table(void);
int32_t cur_id_feat_id(void);

// 1 when the mode is one of KEY_NO_FID to KEY_REUSE and an id table is current: the context names
// a feature's table that can be asked. 0 otherwise.
int id_context_has_table(void);

QUARNEL_END_C
