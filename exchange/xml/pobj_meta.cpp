// Persistent-object metadata records, the time-stamp schema record and the persistent-object
// switch.
#include <stddef.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <xml/pobj.h>

namespace {

// On except while a retrieval reads a file whose persistent-object data is not to be collected.
int32_t g_pobj_switch = 1;

ugc_dd_entry g_time_fields[] = {
    {.name = "tm_sec",
     .kind = UGC_K_INT32,
     .default_text = "0",
     .mem_offset = offsetof(tal_time, tm_sec)},
    {.name = "tm_min",
     .kind = UGC_K_INT32,
     .default_text = "0",
     .mem_offset = offsetof(tal_time, tm_min)},
    {.name = "tm_hour",
     .kind = UGC_K_INT32,
     .default_text = "0",
     .mem_offset = offsetof(tal_time, tm_hour)},
    {.name = "tm_mday",
     .kind = UGC_K_INT32,
     .default_text = "0",
     .mem_offset = offsetof(tal_time, tm_mday)},
    {.name = "tm_mon",
     .kind = UGC_K_INT32,
     .default_text = "0",
     .mem_offset = offsetof(tal_time, tm_mon)},
    {.name = "tm_year",
     .kind = UGC_K_INT32,
     .default_text = "0",
     .mem_offset = offsetof(tal_time, tm_year)},
};

ugc_dd_entry g_time_record = {.name = "tal_time",
                              .kind = UGC_K_PTR,
                              .default_text = "NULL",
                              .elem_size = sizeof(tal_time),
                              .members = g_time_fields,
                              .member_count = sizeof(g_time_fields) / sizeof(g_time_fields[0])};

} // namespace

int alloc_and_load_pmeta(const uobj_id* persistent_id, pobj_meta** meta) {
    if (meta == nullptr)
        return K_NULL_POINTER;
    // Replacing a record here would either leak it or free what the caller still holds.
    if (*meta != nullptr)
        return K_INVALID_INPUT;
    auto* record = static_cast<pobj_meta*>(getmem(sizeof(pobj_meta)));
    const int status = copy_persistent_id(persistent_id, &record->persistent_id);
    if (status != K_OK) {
        free_pmeta(&record);
        return status;
    }
    *meta = record;
    return K_OK;
}

int unload_pmeta(const pobj_meta* meta, uobj_id** persistent_id) {
    if (meta == nullptr || persistent_id == nullptr)
        return K_NULL_POINTER;
    if (meta->persistent_id == nullptr)
        return K_NOT_FOUND;
    return copy_persistent_id(meta->persistent_id, persistent_id);
}

void free_pmeta(pobj_meta** meta) {
    if (meta == nullptr || *meta == nullptr)
        return;
    rlsmem((*meta)->persistent_id);
    rlsmem(*meta);
    *meta = nullptr;
}

ugc_dd_entry* pobj_time_stamp_entry(void) {
    return &g_time_record;
}

int32_t set_pobj_switch(int32_t value) {
    const int32_t previous = g_pobj_switch;
    g_pobj_switch = value;
    return previous;
}
