// The application-info table, and the application-info items a part keeps.
#include <store/applinfo.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <store/lo_feat_data.h>
#include <store/part.h>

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

// The row of a type without the report of get_applinfotab_item: items of types the table does
// not know are kept all the same.
const applinfotab_item* find_row(int32_t type) {
    for (const applinfotab_item* row = g_table; row && row->type != APPL_INFO_END; ++row) {
        if (row->type == type)
            return row;
    }
    return nullptr;
}

bool item_matches(const sld_appl_info& item, int32_t value, int32_t type) {
    return (value == APPL_INFO_ANY || item.value == value) &&
           (type == APPL_INFO_ANY || item.type == type);
}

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

int add_sld_appl_info_item(sld_part* part, int32_t value, int32_t type, void* data) {
    if (!part)
        return K_INVALID_INPUT;
    if (!part->appl_info_arr)
        part->appl_info_arr =
            static_cast<sld_appl_info*>(xar_alloc(0, sizeof(sld_appl_info), APPL_INFO_GROWTH));
    const sld_appl_info item{value, type, data};
    if (!xar_append(&part->appl_info_arr, 1, &item))
        return K_FAILED;
    if (type != APPL_INFO_ANY) {
        const applinfotab_item* row = find_row(type);
        if (row && row->notice)
            MTrackNotifyBasic(type == APPL_INFO_TYPE_55 ? APPL_INFO_EVENT_TYPE_55 : APPL_INFO_EVENT,
                              part, data, 0, 0);
    }
    return K_OK;
}

int32_t find_sld_appl_info_items(sld_part* part, int32_t value, int32_t type, const void* data,
                                 sld_appl_info*** out) {
    if (!part || !out)
        return 0;
    if (!*out)
        *out = static_cast<sld_appl_info**>(xar_alloc(0, sizeof(sld_appl_info*), APPL_INFO_GROWTH));
    int32_t found = 0;
    const int32_t count = xar_count(&part->appl_info_arr);
    for (int32_t i = 0; i < count; ++i) {
        sld_appl_info* item = &part->appl_info_arr[i];
        if (!item_matches(*item, value, type) || (data && item->data != data))
            continue;
        xar_append(out, 1, &item);
        ++found;
    }
    return found;
}

int del_sld_appl_info_item(sld_part* part, int32_t value, int32_t type) {
    if (!part)
        return K_INVALID_INPUT;
    int32_t first = -1;
    int32_t matches = 0;
    const int32_t count = xar_count(&part->appl_info_arr);
    for (int32_t i = 0; i < count; ++i) {
        if (item_matches(part->appl_info_arr[i], value, type) && matches++ == 0)
            first = i;
    }
    if (matches > 1)
        dbg_err_crash("del_sld_appl_info_item", "Multiple entries found.");
    if (first < 0)
        return K_NOT_FOUND;
    xar_remove(&part->appl_info_arr, first, 1);
    return K_OK;
}

void release_sld_appl_info(sld_part* part) {
    if (!part || !part->appl_info_arr)
        return;
    const int32_t count = xar_count(&part->appl_info_arr);
    for (int32_t i = 0; i < count; ++i) {
        const sld_appl_info& item = part->appl_info_arr[i];
        const applinfotab_item* row = find_row(item.type);
        if (row && row->release && item.data)
            row->release(item.data);
    }
    xar_free(&part->appl_info_arr);
}
