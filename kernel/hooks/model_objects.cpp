// Default model-object functions of the interface side (hooks/model_objects.h).
#include <hooks/model_objects.h>

#include <kernel/status.h>
#include <neutral/neut_assem.h>
#include <qb/format.h>
#include <qb/registry.h>
#include <qb/text.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <store/feat_list.h>
#include <store/history.h>
#include <store/model_file.h>
#include <store/name_list.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <xml/pobj.h>

#include <algorithm>
#include <string.h>
#include <string>
#include <vector>

namespace {

constexpr int32_t kModelObjNoList = -1;
constexpr int32_t kModelObjPathGrowth = 4;

int model_obj_takes_item_id(int32_t type) {
    return type == MODEL_TYPE_ASSEMBLY || type == MODEL_TYPE_PART || type == MODEL_TYPE_GMODEL;
}

// The name as the lists keep it: upper case, at most MODEL_OBJ_NAME_MAX characters, wide.
std::u16string model_obj_wide_name(const char* name) {
    std::string upper(name);
    if (upper.size() > static_cast<size_t>(MODEL_OBJ_NAME_MAX))
        upper.resize(MODEL_OBJ_NAME_MAX);
    tal_cnvrt_to_upper(upper.data());
    char16_t wide[MODEL_OBJ_NAME_MAX + 1] = {};
    strtows(upper.c_str(), wide, MODEL_OBJ_NAME_MAX + 1);
    return wide;
}

// The neutral-assembly record registered under `name` in the type-634 list, or null.
Neutral_assem* model_obj_neut_assem_of(const char16_t* name) {
    if (name == nullptr || name[0] == 0)
        return nullptr;
    const int32_t list = name_list_of_model_type(NEUT_ASSEM_TYPE);
    if (list == kModelObjNoList)
        return nullptr;
    const int32_t id = get_name_list_id(list, name);
    if (id < 0)
        return nullptr;
    return reinterpret_cast<Neutral_assem*>(get_name_list_item_model(list, id));
}

// The naming steps shared by a new and an existing model record.
void model_obj_name(sld_part* model, int32_t type, const char* name) {
    if (type == MODEL_TYPE_ASSEMBLY && get_cur_part() == model) {
        set_cur_part(nullptr);
        set_cur_solid_part(model);
    }
    model->type = type;
    const std::u16string wide = model_obj_wide_name(name);
    const int32_t id = add_new_object_to_namelist(wide.c_str(), model, 0, type);
    if (id >= 0 && model_obj_takes_item_id(type))
        model->id = id;
    if (type != MODEL_TYPE_ASSEMBLY)
        return;
    if (model->neut_assem == nullptr)
        model->neut_assem = alloc_neut_assem();
    add_new_object_to_namelist(wide.c_str(), reinterpret_cast<sld_part*>(model->neut_assem), 0,
                               NEUT_ASSEM_TYPE);
}

void model_obj_remove_name(int32_t type, const char16_t* name) {
    const int32_t list = name_list_of_model_type(type);
    if (list == kModelObjNoList)
        return;
    const int32_t id = get_name_list_id(list, name);
    if (id >= 0)
        remove_name_list_item(list, id);
}

void model_obj_delete_wide(int32_t type, const char16_t* name);

// Members of a neutral-assembly record are taken apart before its name goes. The members leave
// the record first, so that a member naming an assembly further up finds it empty.
void model_obj_take_apart(const char16_t* name) {
    Neutral_assem* record = model_obj_neut_assem_of(name);
    if (record == nullptr)
        return;
    Neutral_assem detached{};
    detached.members = record->members;
    record->members = nullptr;
    const int32_t n = xar_count(&detached.members);
    for (int32_t i = 0; i < n; ++i) {
        const component_record* member = detached.members[i];
        if (find_session_model(member->model_type, member->model_name) != nullptr)
            model_obj_delete_wide(member->model_type, member->model_name);
    }
    neut_assem_free_members(&detached);
    model_obj_remove_name(NEUT_ASSEM_TYPE, name);
}

void model_obj_delete_wide(int32_t type, const char16_t* name) {
    if (type == MODEL_TYPE_ASSEMBLY)
        model_obj_take_apart(name);
    model_obj_remove_name(type, name);
}

// The neutral-assembly records whose members are being walked, from the top down: a member whose
// model or record is already on it is not entered again, so that a tree containing itself ends.
std::vector<const Neutral_assem*>& model_tree_chain() {
    static std::vector<const Neutral_assem*> chain;
    return chain;
}

int model_tree_on_chain(const Neutral_assem* record) {
    const std::vector<const Neutral_assem*>& chain = model_tree_chain();
    return record != nullptr && std::find(chain.begin(), chain.end(), record) != chain.end();
}

// The name whose neutral-assembly record holds the model's members.
const char16_t* model_tree_name(sld_part* model, const component_record* member) {
    if (model != nullptr)
        return model->type == MODEL_TYPE_ASSEMBLY ? get_part_name_str(model) : nullptr;
    return member != nullptr ? member->model_name : nullptr;
}

int model_tree_members(sld_part* model, hk_tree_visit_fn pre, hk_tree_visit_fn filter,
                       hk_tree_visit_fn visitor, hk_tree_visit_fn post, int32_t** path,
                       hk_xform_row* transform, void* data, sld_part* top, Neutral_assem* record) {
    if (path != nullptr && *path == nullptr)
        *path = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), kModelObjPathGrowth));
    if (path != nullptr)
        xar_extend(path, 1);
    int stopped = 0;
    const int32_t n = xar_count(&record->members);
    for (int32_t i = 0; i < n && !stopped; ++i) {
        component_record* member = record->members[i];
        sld_part* child = find_session_model(member->model_type, member->model_name);
        double child_trf[4][3];
        copy_matrix(transform, child_trf);
        if (path != nullptr) {
            (*path)[xar_count(path) - 1] = member->memb_id;
            double placement[4][3];
            get_component_placement(model, path, xar_count(path), member, placement);
            trfxtrf(transform, placement, child_trf);
        }
        if (visitor != nullptr && visitor(child, model, path, child_trf, data, top, member) == 0)
            continue;
        if (model_tree_on_chain(model_obj_neut_assem_of(model_tree_name(child, member))))
            continue;
        stopped = visit_model_tree(child, model, pre, filter, visitor, post, path, child_trf, data,
                                   top, member) == 1;
    }
    if (path != nullptr)
        xar_shrink(path, 1);
    return stopped;
}

// The state of one model_in_tree search.
struct model_tree_search {
    sld_part* wanted;
    std::vector<sld_part*> parents; // sorted
    int found;
};

int model_tree_note_member(sld_part* child, sld_part* parent, int32_t**, hk_xform_row*, void* data,
                           sld_part*, component_record*) {
    auto* search = static_cast<model_tree_search*>(data);
    auto at = std::lower_bound(search->parents.begin(), search->parents.end(), parent);
    if (at == search->parents.end() || *at != parent)
        search->parents.insert(at, parent);
    if (child == search->wanted)
        search->found = 1;
    return search->found ? 0 : 1;
}

int model_tree_stop_when_found(sld_part*, sld_part*, int32_t**, hk_xform_row*, void* data,
                               sld_part*, component_record*) {
    return static_cast<model_tree_search*>(data)->found;
}

int model_tree_search_from(model_tree_search& search, sld_part* top) {
    visit_model_tree(top, nullptr, model_tree_stop_when_found, nullptr, model_tree_note_member,
                     nullptr, nullptr, nullptr, &search, top, nullptr);
    return search.found;
}

const char16_t kModelMenuAssembly[] = u"ASSEMBLY";
const char16_t kModelMenuPart[] = u"PART";
const char16_t kModelMenuGModel[] = u"GMODEL";
const char16_t kModelMenuNone[] = u"";

// The number a name of the pattern <prefix>%04d carries, as the C library's scan would read it
// (at most four characters, a sign included); -1 when the name does not match.
int32_t model_def_name_number(const char16_t* name, const char16_t* prefix) {
    int i = 0;
    for (; prefix[i] != 0; ++i)
        if (name[i] != prefix[i])
            return -1;
    while (name[i] == u' ' || name[i] == u'\t')
        ++i;
    int width = 4;
    int sign = 1;
    if (name[i] == u'+' || name[i] == u'-') {
        sign = name[i] == u'-' ? -1 : 1;
        ++i;
        --width;
    }
    int32_t value = 0;
    int digits = 0;
    for (; digits < width && name[i] >= u'0' && name[i] <= u'9'; ++i, ++digits)
        value = value * 10 + (name[i] - u'0');
    return digits == 0 ? -1 : sign * value;
}

template <typename F>
F model_obj_bound(const char* name) {
    if (!tal_is_bound(name))
        return nullptr;
    const tal_func fn = tal_call(name);
    return fn == tal_call_get_default() ? nullptr : reinterpret_cast<F>(fn);
}

} // namespace

int create_model_object(int32_t type, const char* name) {
    if (name == nullptr)
        return 0;
    sld_part* model = alloc_part_model();
    if (model == nullptr)
        return 0;
    set_cur_part(model);
    set_hist_dup_check_off(1);
    model_obj_name(model, type, name);
    return 1;
}

int set_model_object_name(sld_part* model, const char* name) {
    if (model == nullptr || name == nullptr)
        return 1;
    model_obj_name(model, model->type, name);
    return 1;
}

int delete_model_object(int32_t type, const char* name) {
    if (name == nullptr)
        return 0;
    const std::u16string wide = model_obj_wide_name(name);
    model_obj_delete_wide(type, wide.c_str());
    return 0;
}

int retrieve_model_object(const char* file_name, int32_t type, sld_part** out) {
    if (out != nullptr)
        *out = nullptr;
    if (file_name == nullptr || out == nullptr)
        return K_INVALID_INPUT;
    std::vector<char16_t> wide(strlen(file_name) + 1);
    strtows(file_name, wide.data(), wide.size());
    int32_t version = -1;
    sld_part* model = nullptr;
    const int status = retr_model(wide.data(), type, 1, &version, &model, 0);
    if (status == K_OK && model != nullptr) {
        model->type = model->neut_assem != nullptr ? MODEL_TYPE_ASSEMBLY : MODEL_TYPE_PART;
        const char16_t* name = get_part_name_str(model);
        if (model->type == MODEL_TYPE_ASSEMBLY && name != nullptr && name[0] != 0 &&
            model_obj_neut_assem_of(name) == nullptr)
            add_new_object_to_namelist(name, reinterpret_cast<sld_part*>(model->neut_assem), 0,
                                       NEUT_ASSEM_TYPE);
        // The regeneration support and the merged-surface lists bring the model up to date;
        // they come with their families and are reached by name.
        using part_step_fn = int (*)(sld_part*);
        using part_geom_step_fn = int (*)(sld_part*, void*);
        if (const auto add = model_obj_bound<part_step_fn>("add_part_topology"))
            add(model);
        if (const auto refresh = model_obj_bound<part_step_fn>("refresh_merged_srf_lists"))
            refresh(model);
        if (const auto update = model_obj_bound<part_geom_step_fn>("update_part_topology"))
            update(model, nullptr);
    }
    *out = model;
    return status;
}

int get_component_placement(sld_part*, int32_t**, int32_t, const component_record* member,
                            hk_xform_row* m) {
    if (m == nullptr)
        return member != nullptr ? 1 : 0;
    if (member == nullptr) {
        copy_matrix(nullptr, m);
        return 0;
    }
    copy_matrix(nullptr, m);
    put_vectors(m, member->vectors[0], member->vectors[1], member->vectors[2], member->vectors[3]);
    return 1;
}

int visit_model_tree(sld_part* model, sld_part* parent, hk_tree_visit_fn pre,
                     hk_tree_visit_fn filter, hk_tree_visit_fn visitor, hk_tree_visit_fn post,
                     int32_t** path, hk_xform_row* transform, void* data, sld_part* top,
                     component_record* member) {
    if (model == nullptr && member == nullptr)
        return 0;
    if (pre != nullptr && pre(model, parent, path, transform, data, top, member) != 0)
        return 1;
    Neutral_assem* record = model_obj_neut_assem_of(model_tree_name(model, member));
    if (record != nullptr && model != parent &&
        (filter == nullptr || filter(model, parent, path, transform, data, top, member) != 0)) {
        std::vector<const Neutral_assem*>& chain = model_tree_chain();
        chain.push_back(record);
        const int stopped = model_tree_members(model, pre, filter, visitor, post, path, transform,
                                               data, top, record);
        chain.pop_back();
        if (stopped)
            return 1;
    }
    return post != nullptr && post(model, parent, path, transform, data, top, member) != 0 ? 1 : 0;
}

int model_in_tree(sld_part* model, sld_part* assembly) {
    if (model == nullptr || assembly == nullptr)
        return 0;
    if (model == assembly)
        return 1;
    model_tree_search search{model, {}, 0};
    if (model_tree_search_from(search, assembly))
        return 1;
    if (assembly->type != MODEL_TYPE_ASSEMBLY)
        return 0;
    // An assembly whose own walk found nothing: its members' trees, one by one.
    Neutral_assem* record = model_obj_neut_assem_of(get_part_name_str(assembly));
    const int32_t n = record != nullptr ? xar_count(&record->members) : 0;
    for (int32_t i = 0; i < n; ++i) {
        const component_record* member = record->members[i];
        sld_part* child = find_session_model(member->model_type, member->model_name);
        if (child == nullptr || child == assembly)
            continue;
        if (child == model)
            return 1;
        model_tree_search inner{model, {}, 0};
        if (model_tree_search_from(inner, child))
            return 1;
    }
    return 0;
}

int default_model_name(char16_t* name, int32_t type) {
    const char16_t* prefix = nullptr;
    const char* format = nullptr;
    if (type == MODEL_TYPE_PART) {
        prefix = u"PRT";
        format = "PRT%04d";
    } else if (type == MODEL_TYPE_ASSEMBLY) {
        prefix = u"ASM";
        format = "ASM%04d";
    }
    if (prefix == nullptr) {
        if (name != nullptr)
            name[0] = 0;
        return K_NONE_FOUND;
    }
    int32_t largest = 0;
    const int32_t list = name_list_of_model_type(type);
    const int32_t slots = list != kModelObjNoList ? name_list_count(list) : 0;
    for (int32_t id = 0; id < slots; ++id)
        largest =
            std::max(largest, model_def_name_number(get_name_list_item_name(list, id), prefix));
    if (name != nullptr)
        tal_wsprintf(name, MODEL_DEF_NAME_LEN, format, largest + 1);
    return K_OK;
}

const char16_t* model_type_menu_text(int32_t type) {
    switch (type) {
    case MODEL_TYPE_ASSEMBLY:
        return kModelMenuAssembly;
    case MODEL_TYPE_PART:
        return kModelMenuPart;
    case MODEL_TYPE_GMODEL:
        return kModelMenuGModel;
    default:
        return kModelMenuNone;
    }
}

const char16_t* model_session_name(sld_part* model) {
    const char16_t* name = model != nullptr ? get_part_name_str(model) : nullptr;
    return name != nullptr ? name : kModelMenuNone;
}

const char16_t* model_key_session_name(const void* key) {
    if (key == nullptr)
        return nullptr;
    const auto* words = static_cast<const int32_t*>(key);
    const int32_t list = name_list_of_model_type(words[1]);
    if (list == kModelObjNoList)
        return nullptr;
    return get_name_list_item_name(list, words[0]);
}
