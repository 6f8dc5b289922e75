// History references of the records a feature creates: a record is registered in its feature's id
// table under a history key; creating a second record under a key already taken is reported,
// unless the duplicate check does not apply.
#pragma once
#include <stdint.h>

struct fid_tab;

// History types with a meaning of their own here.
enum history_type : int32_t {
    HIST_TYPE_NONE = -1,
    HIST_TYPE_IMPORT = 212, // records of an import feature may share keys
};

// Turns the duplicate check off (non-zero) or on again (0). The check starts on.
void set_hist_dup_check_off(int off);

// Whether a second record under an existing key of `type` in `idtab` is to be reported: 0 while
// the check is switched off, and for import and typeless histories; else 1.
int hist_dup_check_applies(const fid_tab* idtab, int32_t type);
