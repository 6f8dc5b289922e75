// The application-info table.
#include <store/applinfo.h>

#include <qb/report.h>
#include <store/lo_feat_data.h>

namespace {

void release_lo_create_data(void* data) {
    lo_feat_data_free(static_cast<lo_feat_data*>(data));
}

const applinfotab_item k_default_table[] = {
    {APPL_INFO_LO_CREATE, 0, 0, release_lo_create_data},
    {APPL_INFO_END, 0, 0, nullptr},
};

// The current table; only the built-in one is ever installed.
const applinfotab_item* g_table = nullptr;

} // namespace

void set_default_applinfotab(void) {
    g_table = k_default_table;
}

const applinfotab_item* get_applinfotab_item(int32_t type) {
    for (const applinfotab_item* row = g_table; row && row->type != APPL_INFO_END; ++row) {
        if (row->type == type)
            return row;
    }
    dbg_err_crash("get_applinfotab_item", "bad_info_type");
    return nullptr;
}
