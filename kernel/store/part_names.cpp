// The names of models in the session's name lists: a part's own name, a new model's name, and
// the removal of a name.
#include <store/feat_list.h>

#include <kernel/status.h>
#include <store/name_list.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <xml/pobj.h>

namespace {

// Model types whose item id becomes the model's id, and the list that shadows the assemblies'.
enum : int32_t {
    MODEL_TYPE_ASSEMBLY_SHADOW = 634,
    NO_LIST = -1,
};

const char16_t k_empty[] = u"";

int takes_item_id(int32_t type) {
    return type == MODEL_TYPE_ASSEMBLY || type == MODEL_TYPE_PART || type == MODEL_TYPE_GMODEL;
}

int remove_from_list(int32_t type, const char16_t* name) {
    const int32_t list = name_list_of_model_type(type);
    if (list == NO_LIST)
        return 0;
    const int32_t id = get_name_list_id(list, name);
    return id >= 0 && remove_name_list_item(list, id) ? 1 : 0;
}

} // namespace

const char16_t* get_part_name_str(const sld_part* part) {
    if (!part)
        return nullptr;
    const int32_t list = name_list_of_model_type(part->type);
    if (list == NO_LIST)
        return nullptr;
    return part->id < 0 ? k_empty : get_name_list_item_name(list, part->id);
}

int register_new_model_name(const char16_t* name, sld_part* model, int32_t type) {
    const int32_t id = add_new_object_to_namelist(name, model, 0, type);
    if (id < 0)
        return 0;
    if (model && takes_item_id(type))
        model->id = id;
    return 1;
}

int remove_model_name(int32_t type, const char16_t* name) {
    if (!name) {
        const sld_part* own = type == MODEL_TYPE_ASSEMBLY ? get_cur_solid_part() : get_cur_part();
        name = get_part_name_str(own);
    }
    if (!name || !*name)
        return K_NOT_FOUND;
    int removed = remove_from_list(type, name);
    if (type == MODEL_TYPE_ASSEMBLY)
        removed += remove_from_list(MODEL_TYPE_ASSEMBLY_SHADOW, name);
    return removed ? K_OK : K_NOT_FOUND;
}
