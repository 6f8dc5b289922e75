// Kernel model records of the session's models (kkModelRecord.h).
#include <zk/kkModelRecord.h>

#include <hooks/model_objects.h>
#include <neutral/neut_assem.h>
#include <store/feat_list.h>
#include <store/name_list.h>
#include <store/part.h>
#include <store/part_model.h>
#include <xml/pobj.h>

namespace {

// An assembly's neutral-assembly record leaves the type-634 list (where it was registered under
// the assembly's name) and is released with its members.
void kk_release_neut_assem(sld_part* part) {
    auto* record = static_cast<Neutral_assem*>(part->neut_assem);
    if (record == nullptr)
        return;
    const int32_t list = name_list_of_model_type(NEUT_ASSEM_TYPE);
    const char16_t* name = get_part_name_str(part);
    if (list >= 0 && name != nullptr && name[0] != 0) {
        const int32_t id = get_name_list_id(list, name);
        if (id >= 0 && get_name_list_item_model(list, id) == reinterpret_cast<sld_part*>(record))
            remove_name_list_item(list, id);
    }
    release_neut_assem(record);
    part->neut_assem = nullptr;
}

} // namespace

sld_part* kkCreateModelRecord(int32_t type, const char* name) {
    if (type == -1)
        return nullptr;
    sld_part* part = alloc_part_model();
    part->type = type;
    set_model_object_name(part, name);
    if (part->id < 0) {
        kkFreeModelRecord(part);
        return nullptr;
    }
    return part;
}

void kkFreeModelRecord(sld_part* part) {
    if (part == nullptr)
        return;
    kk_release_neut_assem(part);
    // free_g_model takes the model's own name out of its name list.
    free_g_model(part);
}
