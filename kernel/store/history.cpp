// History references: the duplicate-key check switch.
#include <store/history.h>

namespace {

// Process-wide, set and cleared by the interface layer around operations that recreate records
// under keys that already exist.
int g_dup_check_off = 0;

} // namespace

void set_hist_dup_check_off(int off) {
    g_dup_check_off = off;
}

int hist_dup_check_applies(const fid_tab* /*idtab*/, int32_t type) {
    if (g_dup_check_off != 0)
        return 0;
    if (type == HIST_TYPE_IMPORT || type == HIST_TYPE_NONE)
        return 0;
    return 1;
}
