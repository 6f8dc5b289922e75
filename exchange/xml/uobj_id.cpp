// Unique object ids: copy, free, generate, and their model-file schema record.
#include <stddef.h>

#include <random>

#include <kernel/status.h>
#include <qb/mem.h>
#include <xml/pobj.h>

static_assert(sizeof(uobj_id) == 12, "a unique object id is stored as 12 bytes");

namespace {

// The random word is drawn from one generator seeded once per process from the system's entropy,
// so that ids made by two processes in the same microsecond still differ.
uint32_t next_random() {
    static std::mt19937 generator{std::random_device{}()};
    return static_cast<uint32_t>(generator());
}

uobj_id* new_uobj() {
    return static_cast<uobj_id*>(getmem(sizeof(uobj_id)));
}

ugc_dd_entry g_uobj_fields[] = {
    {.name = "time_sec",
     .kind = UGC_K_INT32,
     .default_text = "0",
     .mem_offset = offsetof(uobj_id, time_sec)},
    {.name = "time_usec",
     .kind = UGC_K_INT32,
     .default_text = "0",
     .mem_offset = offsetof(uobj_id, time_usec)},
    {.name = "rand_num",
     .kind = UGC_K_INT32,
     .default_text = "0",
     .mem_offset = offsetof(uobj_id, rand_num)},
};

ugc_dd_entry g_uobj_record = {.name = "uobj_id",
                              .kind = UGC_K_PTR,
                              .default_text = "NULL",
                              .elem_size = sizeof(uobj_id),
                              .members = g_uobj_fields,
                              .member_count = sizeof(g_uobj_fields) / sizeof(g_uobj_fields[0])};

} // namespace

int copy_persistent_id(const uobj_id* id, uobj_id** out) {
    if (out == nullptr)
        return K_NULL_POINTER;
    if (id == nullptr)
        return K_OK;
    if (*out == nullptr)
        *out = new_uobj();
    **out = *id;
    return K_OK;
}

int uobj_copy(const uobj_id* from, uobj_id** to) {
    if (to == nullptr || from == nullptr)
        return K_NULL_POINTER;
    return copy_persistent_id(from, to);
}

int uobj_free(uobj_id* id) {
    if (id == nullptr)
        return K_NULL_POINTER;
    rlsmem(id);
    return K_OK;
}

int uobj_generate(uobj_id** target) {
    if (target == nullptr)
        return K_NULL_POINTER;
    tal_timeval now{};
    if (tal_gettimeofday(&now) != QB_TIME_OK)
        return K_FAILED;
    if (*target == nullptr)
        *target = new_uobj();
    // Only the low 32 bits of the seconds fit the stored word; the wrap is harmless for an id.
    (*target)->time_sec = static_cast<int32_t>(static_cast<uint32_t>(now.tv_sec));
    (*target)->time_usec = now.tv_usec;
    (*target)->rand_num = static_cast<int32_t>(next_random());
    return K_OK;
}

ugc_dd_entry* ddf_uobj_id(void) {
    return &g_uobj_record;
}
