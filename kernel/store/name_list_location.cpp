// The in-session location "insession:": the file layer reaches the models of the name lists
// as files of one folder, "insession:box.prt" for the part BOX.
#include "name_list_internal.h"

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/text.h>
#include <xml/pobj.h>

#include <cstring>
#include <string>

namespace {

constexpr char kScheme[] = "insession:";
constexpr size_t kSchemeLength = sizeof(kScheme) - 1;

// The listing walks the lists of these model types, in this order.
constexpr int32_t kWalkTypes[] = {2, 1, 4, 105, 20, 19, 121, 122, 7, 33, 116, 37, 27, 303, 634};
constexpr int32_t kWalkCount = sizeof(kWalkTypes) / sizeof(kWalkTypes[0]);

struct nl_iterator {
    int32_t list;
    int32_t id;
    int32_t position; // in kWalkTypes
};

int32_t register_state = 0;

// The name and extension of a record; false for a folder (no name) or a record that fails.
bool leaf_of(const tal_file* record, std::string& name, std::string& extension) {
    char leaf[TFA_PATH_MAX + 1];
    if (record == nullptr ||
        tfa_get_file_name(record, TFA_FORM_FILE_NAME, leaf, sizeof leaf) != TFA_OK ||
        leaf[0] == '\0')
        return false;
    char name_part[TFA_PATH_MAX + 1];
    char extension_part[TFA_PATH_MAX + 1];
    if (tfa_parse_to_components(leaf, nullptr, 0, name_part, sizeof name_part, extension_part,
                                sizeof extension_part, nullptr) != TFA_OK)
        return false;
    name = name_part;
    extension = extension_part;
    return !name.empty();
}

bool is_folder(const tal_file* record) {
    char leaf[TFA_PATH_MAX + 1];
    return record != nullptr &&
           tfa_get_file_name(record, TFA_FORM_FILE_NAME, leaf, sizeof leaf) == TFA_OK &&
           leaf[0] == '\0';
}

// ---- Methods --------------------------------------------------------------------------------

int32_t insession_parse(const char* path) {
    if (path == nullptr || std::strncmp(path, kScheme, kSchemeLength) != 0)
        return 0;
    const char next = path[kSchemeLength];
    return static_cast<int32_t>(kSchemeLength) + (next == '/' || next == '\\' ? 1 : 0);
}

int32_t insession_append(char* path, size_t capacity, const char* component) {
    if (path == nullptr || component == nullptr)
        return TFA_BAD_ARG;
    std::string joined = path;
    if (!joined.empty() && joined.back() != ':' && joined.back() != '/')
        joined += '/';
    joined += component;
    if (joined.size() + 1 > capacity)
        return TFA_BAD_ARG;
    std::memcpy(path, joined.c_str(), joined.size() + 1);
    return TFA_OK;
}

int32_t insession_is_file(const tal_file* record) {
    return is_folder(record) ? 0 : 1;
}

int32_t insession_list_open(tal_file* record, void** iterator, nl_listing_filter, void*) {
    if (iterator == nullptr || tfa_get_location(record) != NL_INSESSION_LOCATION ||
        !is_folder(record))
        return K_NO_OUTPUT;
    auto* walk = static_cast<nl_iterator*>(getmem(sizeof(nl_iterator)));
    *walk = nl_iterator{-1, -1, -1};
    *iterator = walk;
    return TFA_OK;
}

int32_t insession_list_close(void** iterator) {
    if (iterator == nullptr || *iterator == nullptr)
        return K_NO_OUTPUT;
    rlsmem(*iterator);
    *iterator = nullptr;
    return TFA_OK;
}

// Fills `record` with the entry of item `id` of the list of `type`; false when it does not parse.
bool fill_entry(tal_file* record, int32_t list, int32_t id, int32_t type, std::string& leaf) {
    std::u16string name = get_name_list_item_name(list, id);
    leaf.assign(name.size() * 3 + 1, '\0');
    wstostr(name.c_str(), leaf.data(), leaf.size());
    leaf.resize(std::strlen(leaf.c_str()));
    convert_to_lower(leaf.data());
    const char* extension = type_to_extension(type);
    if (extension[0] != '\0') {
        leaf += '.';
        leaf += extension;
        convert_to_lower(leaf.data());
    }
    const std::string path = kScheme + leaf;
    if (tfa_parse_to_tal_file(record, path.c_str()) != TFA_OK)
        return false;
    const int32_t version = get_name_list_item(list, id)->version;
    if (version > 0 && extension[0] != '\0')
        tfa_put_version(record, version);
    return true;
}

int32_t insession_list_next(tal_file* record, void** iterator, nl_listing_filter filter,
                            void* data) {
    if (iterator == nullptr || *iterator == nullptr || record == nullptr)
        return K_NO_OUTPUT;
    auto* walk = static_cast<nl_iterator*>(*iterator);
    if (walk->position < 0)
        *walk = nl_iterator{name_list_of_model_type(kWalkTypes[0]), -1, 0};
    while (walk->position < kWalkCount) {
        const int32_t type = kWalkTypes[walk->position];
        const int32_t list = name_list_of_model_type(type);
        // From the slot after the last entry; a fresh list from its first slot.
        const int32_t from = walk->id < 0 ? 0 : (walk->id & NL_INDEX_MASK) + 1;
        const int32_t id = next_loaded_item(list, from);
        if (id < 0) {
            ++walk->position;
            walk->id = -1;
            walk->list = walk->position < kWalkCount
                             ? name_list_of_model_type(kWalkTypes[walk->position])
                             : -1;
            continue;
        }
        walk->list = list;
        walk->id = id;
        std::string leaf;
        if (!fill_entry(record, list, id, type, leaf))
            continue;
        if (filter != nullptr && filter(leaf.c_str(), data) == 0)
            continue;
        return TFA_OK;
    }
    *walk = nl_iterator{-1, -1, -1};
    return TFA_EOF;
}

int32_t insession_exists(const tal_file* record) {
    if (is_folder(record))
        return 1;
    int32_t list = -1;
    int32_t id = -1;
    return name_list_of_file(record, &list, &id);
}

int32_t insession_sub_class(const tal_file* record) {
    int32_t list = -1;
    int32_t id = -1;
    if (!name_list_of_file(record, &list, &id))
        return 2;
    return get_name_list_sub_class_type(list, id);
}

int32_t insession_version(const tal_file* record, int32_t mode, int32_t* version) {
    if (version == nullptr)
        return TFA_BAD_ARG;
    if (mode != TFA_VERS_LATEST && mode != TFA_VERS_NEXT) {
        dbg_print_info("tfainmem_get_file_vers", "Should never get here");
        return TFA_BAD_ARG;
    }
    int32_t list = -1;
    int32_t id = -1;
    if (!name_list_of_file(record, &list, &id))
        return TFA_NO_VERSION;
    const int32_t own = get_name_list_item(list, id)->version;
    if (mode == TFA_VERS_NEXT) {
        dbg_print_info("tfainmem_get_file_vers", "Do we really want to write?");
        *version = own + 1;
    } else {
        *version = own;
    }
    return TFA_OK;
}

int32_t insession_zero(const tal_file*) {
    return 0;
}

int32_t insession_two(const tal_file*) {
    return 2;
}

template <class F>
void method(int32_t code, int32_t signature, F* fn) {
    tfa_loc_register_method(code, signature, reinterpret_cast<tal_func>(fn));
}

} // namespace

void register_insession_location(void) {
    if (register_state)
        return;
    register_state = 1;
    if (tfa_loc_register_setup(NL_INSESSION_LOCATION) != TFA_OK)
        return;
    method(TFA_LOC_PARSE, TFA_SIG_PARSE, &insession_parse);
    method(NL_LOC_APPEND, NL_SIG_APPEND, &insession_append);
    method(NL_LOC_APPEND_2, NL_SIG_APPEND, &insession_append);
    method(TFA_LOC_IS_FILE, TFA_SIG_RECORD, &insession_is_file);
    method(NL_LOC_LIST_OPEN, NL_SIG_LISTING, &insession_list_open);
    method(NL_LOC_LIST_CLOSE, NL_SIG_LIST_CLOSE, &insession_list_close);
    method(NL_LOC_LIST_NEXT, NL_SIG_LISTING, &insession_list_next);
    method(TFA_LOC_EXISTS, TFA_SIG_EXISTS, &insession_exists);
    method(NL_LOC_SUB_CLASS, NL_SIG_SUB_CLASS, &insession_sub_class);
    method(TFA_LOC_VERSION, TFA_SIG_VERSION, &insession_version);
    method(NL_LOC_METHOD_86, TFA_SIG_RECORD, &insession_zero);
    method(NL_LOC_METHOD_88, TFA_SIG_RECORD, &insession_two);
    tfa_loc_register_setup(TFA_LOC_NONE);
}

int name_list_of_file(const tal_file* file, int32_t* list, int32_t* id) {
    if (list != nullptr)
        *list = -1;
    if (id != nullptr)
        *id = -1;
    std::string name;
    std::string extension;
    if (!leaf_of(file, name, extension))
        return 0;
    const int32_t found_list = name_list_of_model_type(extension_to_type(extension.c_str()));
    if (nl_detail::list_items(found_list, false) == nullptr)
        return 0;
    std::u16string wide_name(name.size() + 1, u'\0');
    strtows(name.c_str(), wide_name.data(), wide_name.size());
    wide_name.resize(static_cast<size_t>(wslen(wide_name.c_str())));
    const int32_t index = nl_detail::find_index(found_list, wide_name, nullptr);
    if (index < 0)
        return 0;
    const name_list_item* item = nl_detail::list_items(found_list, false)[index];
    if (list != nullptr)
        *list = found_list;
    if (id != nullptr)
        *id = index + item->reuse_count * (1 << NL_INDEX_BITS);
    return 1;
}
