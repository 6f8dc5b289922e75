// Kernel model records of the session's models (kkModelRecord.h).
#include <zk/kkModelRecord.h>

#include <hooks/model_objects.h>
#include <store/part.h>
#include <store/part_model.h>

sld_part* kkCreateModelRecord(int32_t type, const char* name) {
    if (type == -1)
        return nullptr;
    sld_part* part = alloc_part_model();
    part->type = type;
    set_model_object_name(part, name);
    if (part->id < 0) {
        free_g_model(part);
        return nullptr;
    }
    return part;
}

void kkFreeModelRecord(sld_part* part) {
    if (part == nullptr)
        return;
    // The name of an assembly's neutral-file data leaves the neutral-assembly names with the
    // neutral-file family, which keeps those names; free_g_model takes the model's own name out
    // of its name list.
    free_g_model(part);
}
