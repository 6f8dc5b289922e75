// The id an id-table history entry refers to.
#include <sectools/ref_obj_id.h>

#include <kernel/status.h>

#include <cstring>

int get_ref_obj_id(const void* record, int32_t* id) {
    if (record == nullptr)
        return K_INVALID_INPUT;
    if (id != nullptr)
        std::memcpy(id, record, sizeof(int32_t)); // every stored history record starts with it
    return K_OK;
}
