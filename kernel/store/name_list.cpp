// The session's model name lists: items by id, look-up by name, adding, renaming and removing.
// The in-session location lives in name_list_location.cpp.
#include "name_list_internal.h"

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/platform.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/text.h>
#include <qb/xar.h>
#include <xml/pobj.h>

#include <cstring>
#include <string>

namespace {

struct list_row {
    int32_t code;
    int32_t growth;
};

// The lists and the growth steps of their arrays.
constexpr list_row kLists[NL_LIST_COUNT] = {
    {4, 16},  {5, 16},  {11, 16}, {13, 16}, {10, 16}, {14, 16}, {15, 16}, {16, 16},
    {17, 16}, {18, 16}, {6, 32},  {2, 32},  {8, 32},  {9, 32},  {7, 20},
};
constexpr int32_t kMaxCode = 18;

// Item record pools. The second, smaller pool is the lists' own and stays unused here.
constexpr size_t kSmallRecordSize = 32;

struct name_cache_rec {
    char16_t* first;
    char16_t* second;
    int32_t value;
};

struct nl_state {
    int32_t created = 0;
    name_list_item** lists[kMaxCode + 1] = {}; // growable arrays of item pointers, by code
    qb_pool* item_pool = nullptr;
    qb_pool* small_pool = nullptr;
    int32_t item_total = 0;
    int32_t** change_log = nullptr;
    name_cache_rec* name_cache = nullptr; // growable array
    int32_t bound = 0;
};

nl_state g_nl;

void create_lists() {
    if (g_nl.created)
        return;
    g_nl.created = 1;
    // Paths into the lists ("insession:box.prt") parse only once the location is known.
    register_insession_location();
    for (const list_row& row : kLists) {
        // Made with room for one item and emptied: the array of an empty list then still points
        // into its block, where the leak check sees it held for the life of the process.
        g_nl.lists[row.code] =
            static_cast<name_list_item**>(xar_alloc(1, sizeof(name_list_item*), row.growth));
        xar_shrink(&g_nl.lists[row.code], 1);
    }
    g_nl.item_pool = alloc_pool(sizeof(name_list_item));
    g_nl.small_pool = alloc_pool(kSmallRecordSize);
}

int32_t index_of(int32_t id) {
    return id & NL_INDEX_MASK;
}

int32_t id_of(int32_t index, int32_t reuse_count) {
    return index + reuse_count * (1 << NL_INDEX_BITS);
}

bool unnamed_allowed(int32_t list) {
    return list == NL_LIST_UNNAMED_OK || list == NL_LIST_UNNAMED_OK_2;
}

bool is_free(int32_t list, const name_list_item* item) {
    // Unnamed items of list 8 hold a model; without one the slot is free there too.
    return item->name[0] == 0 && (list != NL_LIST_UNNAMED_OK || item->model == nullptr);
}

void send_event(int32_t event, int32_t list, int32_t id, const char16_t* name,
                const char16_t* new_name) {
    namelist_notification(event, list, id, name, new_name);
}

// ---- Wide text ------------------------------------------------------------------------------

std::u16string upper(const char16_t* text) {
    std::u16string out = text != nullptr ? text : u"";
    wcnvrt_to_upper(out.data());
    return out;
}

std::string narrow(const std::u16string& text) {
    std::string out(text.size() * 3 + 1, '\0');
    wstostr(text.c_str(), out.data(), out.size());
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::u16string wide(const char* text) {
    std::u16string out(std::strlen(text) + 1, u'\0');
    strtows(text, out.data(), out.size());
    out.resize(static_cast<size_t>(wslen(out.c_str())));
    return out;
}

bool has_special(const char16_t* text) {
    for (const char16_t* c = text; *c != 0; ++c)
        if (!is_valid_wc(*c))
            return true;
    return false;
}

// A copy of at most NL_NAME_MAX units of `text`, upper case, from getmem; null for none.
char16_t* name_copy(const char16_t* text) {
    if (text == nullptr || text[0] == 0)
        return nullptr;
    auto* out = static_cast<char16_t*>(getmem((NL_NAME_MAX + 1) * sizeof(char16_t)));
    for (int32_t i = 0; i < NL_NAME_MAX && text[i] != 0; ++i)
        out[i] = text[i];
    wcnvrt_to_upper(out);
    return out;
}

} // namespace

// ---- Helpers shared with the location ------------------------------------------------------

namespace nl_detail {

bool split_path(const char16_t* path, split_name& out) {
    out = split_name{};
    if (path == nullptr || path[0] == 0)
        return true;
    if (!has_special(path)) {
        out.name = path;
        return true;
    }
    std::string text = narrow(path);
    std::string folder(TFA_PATH_MAX + 1, '\0'), name(TFA_PATH_MAX + 1, '\0'),
        extension(TFA_PATH_MAX + 1, '\0');
    if (tfa_parse_to_components(text.c_str(), folder.data(), folder.size(), name.data(),
                                name.size(), extension.data(), extension.size(),
                                &out.version) != TFA_OK)
        return false;
    out.folder = wide(folder.c_str());
    out.name = wide(name.c_str());
    out.extension = wide(extension.c_str());
    tal_file* record = tfa_alloc_tal_file();
    if (tfa_parse_to_tal_file(record, text.c_str()) == TFA_OK)
        out.location = tfa_get_location(record);
    tfa_dispose(record);
    return true;
}

tal_file* copy_file(const tal_file* file) {
    if (file == nullptr)
        return nullptr;
    std::string full(TFA_PATH_MAX + 1, '\0');
    if (tfa_get_full_name(file, full.data(), full.size()) != TFA_OK)
        return nullptr;
    tal_file* copy = tfa_alloc_tal_file();
    if (tfa_parse_to_tal_file(copy, full.c_str()) != TFA_OK) {
        tfa_dispose(copy);
        return nullptr;
    }
    return copy;
}

std::u16string folder_of(const tal_file* location) {
    if (location == nullptr)
        return u"";
    std::string full(TFA_PATH_MAX + 1, '\0');
    if (tfa_get_full_name(location, full.data(), full.size()) != TFA_OK)
        return u"";
    full.resize(std::strlen(full.c_str()));
    // A folder record has no name: its full name is the folder and a "/".
    if (full.size() > 1 && full.back() == '/')
        full.pop_back();
    return wide(full.c_str());
}

tal_file* folder_record(const std::u16string& folder) {
    if (folder.empty())
        return nullptr;
    std::string text = narrow(folder);
    if (text.back() != '/')
        text += '/';
    tal_file* record = tfa_alloc_tal_file();
    if (tfa_parse_to_tal_file(record, text.c_str()) != TFA_OK) {
        tfa_dispose(record);
        return nullptr;
    }
    return record;
}

tal_file* folder_record_of_file(const tal_file* file) {
    std::string full(TFA_PATH_MAX + 1, '\0');
    if (file == nullptr || tfa_get_full_name(file, full.data(), full.size()) != TFA_OK)
        return nullptr;
    std::string folder(TFA_PATH_MAX + 1, '\0');
    if (tfa_parse_to_components(full.c_str(), folder.data(), folder.size(), nullptr, 0, nullptr, 0,
                                nullptr) != TFA_OK)
        return nullptr;
    return folder_record(wide(folder.c_str()));
}

int32_t find_index(int32_t list, const std::u16string& name, const std::u16string* path) {
    name_list_item** items = list_items(list, false);
    const std::u16string wanted = upper(name.c_str());
    if (items == nullptr || wanted.empty())
        return -1;
    const int32_t count = xar_count(&items);
    for (int32_t index = 0; index < count; ++index) {
        const name_list_item* item = items[index];
        if (item->name[0] == 0 || wanted != item->name)
            continue;
        if (path == nullptr || nl_match_path(item, path->c_str()))
            return index;
    }
    return -1;
}

name_list_item** list_items(int32_t list, bool report) {
    if (list == NL_NO_LIST)
        return nullptr;
    create_lists();
    if (list < 0 || list > kMaxCode || g_nl.lists[list] == nullptr) {
        if (report)
            dbg_err_crash("GET_HEAD_LIST_PTR", "failed to find name list.");
        return nullptr;
    }
    return g_nl.lists[list];
}

} // namespace nl_detail

using namespace nl_detail;

namespace {

name_list_item* item_at(int32_t list, int32_t id) {
    name_list_item** items = list_items(list, true);
    if (items == nullptr || id < 0)
        return nullptr;
    const int32_t count = xar_count(&items);
    const int32_t index = index_of(id);
    if (index >= count) {
        if (count > 0)
            dbg_err_syserr("get_name_list_item",
                           "index %d is out of range <0-%d>; id %d, name list %d", index, count - 1,
                           id, list);
        return nullptr;
    }
    return items[index];
}

name_list_item* named_item(int32_t list, int32_t id) {
    name_list_item* item = item_at(list, id);
    return item != nullptr && item->name[0] != 0 ? item : nullptr;
}

// The item of the item's generic name in the same list, or null.
name_list_item* generic_item(int32_t list, const name_list_item* item) {
    if (item->generic_name == nullptr)
        return nullptr;
    const int32_t index = find_index(list, item->generic_name, nullptr);
    return index < 0 ? nullptr : list_items(list, false)[index];
}

bool put_location(name_list_item* item, const tal_file* location, int32_t kind, int32_t list,
                  int32_t id) {
    tfa_dispose(item->location);
    item->location = nullptr;
    switch (kind) {
    case NL_LOC_CURRENT:
    case NL_LOC_PATH:
        item->location = copy_file(location);
        item->location_kind = kind;
        return true;
    case NL_LOC_NONE: {
        tal_file* current = tfa_alloc_tal_file();
        if (tfa_parse_to_tal_file(current, "./") != TFA_OK ||
            tfa_make_absolute_path(current) != TFA_OK) {
            tfa_dispose(current);
            current = nullptr;
        }
        item->location = current;
        item->location_kind = NL_LOC_CURRENT;
        send_event(NL_EVENT_LOCATION_CURRENT, list, id, item->name, nullptr);
        return true;
    }
    default:
        dbg_err_crash("put_name_list_item", "Invalid args");
        item->location_kind = NL_LOC_NONE;
        return false;
    }
}

void free_userdata(nl_userdata** entries) {
    for (int32_t i = xar_count(entries) - 1; i >= 0; --i) {
        nl_userdata& entry = (*entries)[i];
        switch (entry.type) {
        case NL_USERDATA_INT:
        case NL_USERDATA_DOUBLE:
        case NL_USERDATA_TEXT:
        case NL_USERDATA_WTEXT:
            rlsmem(entry.data);
            break;
        default:
            // Not ours to release: an unknown kind of block stays with whoever made it.
            dbg_print_info("nl_free_userdata", "Unknown data type");
            break;
        }
        entry.data = nullptr;
    }
    xar_free(entries);
}

// Releases what an item holds; the slot keeps its reuse count.
void free_nl_mem_home(name_list_item* item, int keep_app_data) {
    if (item->model != nullptr && item->meta != nullptr)
        pmeta_update_deps_on_erase(item->model);
    rlsmem(item->generic_name);
    item->generic_name = nullptr;
    if (item->location_kind < NL_LOC_NONE || item->location_kind > NL_LOC_PATH)
        dbg_err_crash("free_nl_mem_home", "Invalid args");
    tfa_dispose(item->location);
    item->location = nullptr;
    item->location_kind = NL_LOC_NONE;
    item->flags = 0;
    item->store_idx = -1;
    if (item->meta != nullptr)
        pmeta_free(&item->meta);
    item->meta = nullptr;
    free_userdata(&item->userdata);
    if (item->model != nullptr && !keep_app_data)
        talappdata_close_for_namelist(item->model);
    item->model = nullptr;
    appinfo_free_all_info(&item->app_info);
    rlsmem(item->text);
    item->text = nullptr;
    tfa_dispose(item->origin_file);
    item->origin_file = nullptr;
    item->name[0] = 0;
    item->version = 0;
    item->language = 0;
    item->aux = -1;
}

void drop_from_name_cache(int32_t value, const char16_t* name) {
    for (int32_t i = xar_count(&g_nl.name_cache) - 1; i >= 0; --i) {
        name_cache_rec& rec = g_nl.name_cache[i];
        if (rec.value == value && (wscmp(rec.first, name) == 0 || wscmp(rec.second, name) == 0)) {
            rlsmem(rec.first);
            rlsmem(rec.second);
            xar_remove(&g_nl.name_cache, i, 1);
        }
    }
}

// A new item of `list` from the pool, appended.
int32_t append_slot(int32_t list) {
    name_list_item** items = list_items(list, true);
    if (items == nullptr)
        return -1;
    const int32_t index = xar_count(&items);
    if (index > NL_INDEX_MASK) {
        dbg_err_crash("add_name_list_item", "name list %d is full", list);
        return -1;
    }
    auto* item = static_cast<name_list_item*>(pool_getmem(g_nl.item_pool));
    item->aux = -1;
    item->store_idx = -1;
    xar_append(&g_nl.lists[list], 1, &item);
    return index;
}

} // namespace

// ---- Set-up ---------------------------------------------------------------------------------

void bind_name_list_funcs(void) {
    if (g_nl.bound)
        return;
    g_nl.bound = 1;
    create_lists();
    // The base library's own check of its list ids against name_list_of_model_type
    // (obj_type_verify_namelist_ids) runs here outside user runs when the base library has one.
    tal_bind("add_generic_to_inst_nameext",
             reinterpret_cast<tal_func>(&add_generic_to_inst_nameext));
    tal_bind("nl_check_empty", reinterpret_cast<tal_func>(&nl_check_empty));
}

// ---- Items by id ----------------------------------------------------------------------------

name_list_item* get_name_list_item(int32_t list, int32_t id) {
    return item_at(list, id);
}

int32_t name_list_count(int32_t list) {
    name_list_item** items = list_items(list, true);
    return xar_count(&items);
}

int32_t name_list_item_total(void) {
    return g_nl.item_total;
}

const char16_t* get_name_list_item_name(int32_t list, int32_t id) {
    const name_list_item* item = item_at(list, id);
    return item != nullptr ? item->name : u"";
}

sld_part* get_name_list_item_model(int32_t list, int32_t id) {
    const name_list_item* item = named_item(list, id);
    return item != nullptr ? item->model : nullptr;
}

int item_is_loaded_named(int32_t list, int32_t id) {
    return get_name_list_item_model(list, id) != nullptr ? 1 : 0;
}

int32_t get_name_list_version(int32_t list, int32_t id) {
    const name_list_item* item = named_item(list, id);
    if (item == nullptr)
        return -1;
    const name_list_item* generic = generic_item(list, item);
    return generic != nullptr ? generic->version : item->version;
}

void put_name_list_version(int32_t list, int32_t id, int32_t version) {
    name_list_item* item = item_at(list, id);
    if (item == nullptr)
        return;
    if (item->name[0] == 0)
        dbg_err_crash("put_name_list_version", "no name");
    item->version = version;
}

const char16_t* get_name_list_generic(int32_t list, int32_t id) {
    const name_list_item* item = item_at(list, id);
    return item != nullptr ? item->generic_name : nullptr;
}

void put_name_list_generic(int32_t list, int32_t id, const char16_t* name) {
    name_list_item* item = item_at(list, id);
    if (item == nullptr)
        return;
    rlsmem(item->generic_name);
    item->generic_name = name_copy(name);
}

int get_name_list_meta(int32_t list, int32_t id, void** meta) {
    if (meta == nullptr)
        return K_NULL_POINTER;
    const name_list_item* item = item_at(list, id);
    *meta = item != nullptr ? item->meta : nullptr;
    return item != nullptr ? K_OK : K_NOT_FOUND;
}

void put_name_list_meta(int32_t list, int32_t id, void* meta) {
    name_list_item* item = item_at(list, id);
    if (item == nullptr)
        return;
    if (meta != item->meta && item->meta != nullptr)
        pmeta_free(&item->meta);
    if (meta == nullptr)
        meta = make_new_meta_data();
    else if (item->model != nullptr)
        pmeta_update_deps_on_retr(item->model);
    item->meta = meta;
}

void put_name_list_language(int32_t list, int32_t id, int32_t language) {
    if (name_list_item* item = item_at(list, id))
        item->language = language;
}

void put_name_list_aux(int32_t list, int32_t id, int32_t aux) {
    if (name_list_item* item = item_at(list, id))
        item->aux = aux;
}

void set_name_list_flag80(int32_t list, int32_t id, int on) {
    if (name_list_item* item = item_at(list, id))
        item->flags = on ? (item->flags | NL_FLAG_80) : (item->flags & ~NL_FLAG_80);
}

void set_name_list_flag100(int32_t list, int32_t id, int on) {
    if (name_list_item* item = item_at(list, id))
        item->flags = on ? (item->flags | NL_FLAG_100) : (item->flags & ~NL_FLAG_100);
}

int32_t get_name_list_store_idx(int32_t list, int32_t id) {
    const name_list_item* item = named_item(list, id);
    return item != nullptr ? item->store_idx : -1;
}

int32_t next_loaded_item(int32_t list, int32_t id) {
    name_list_item** items = list_items(list, true);
    const int32_t count = xar_count(&items);
    for (int32_t index = id < 0 ? 0 : index_of(id); index < count; ++index) {
        const name_list_item* item = items[index];
        if (item->model != nullptr && (item->flags & NL_FLAG_NOT_WALKED) == 0)
            return id_of(index, item->reuse_count);
    }
    return -1;
}

int is_valid_language(int32_t language) {
    return language >= 0 ? 1 : 0;
}

// ---- Names ----------------------------------------------------------------------------------

int nl_match_path(const name_list_item* item, const char16_t* path) {
    if (item == nullptr)
        return 0;
    const std::u16string wanted = upper(path);
    switch (item->location_kind) {
    case NL_LOC_CURRENT:
    case NL_LOC_PATH:
        return upper(folder_of(item->location).c_str()) == wanted ? 1 : 0;
    case NL_LOC_NONE:
        return wanted.empty() ? 1 : 0;
    default:
        dbg_err_crash("nl_match_path", "Invalid args");
        return 0;
    }
}

namespace {

// The index of the item `name` names in `list`, -1 when none or refused.
int32_t lookup(int32_t list, const char16_t* name, const char* routine, bool refuse_family) {
    if (name == nullptr || list_items(list, true) == nullptr)
        return -1;
    if (refuse_family) {
        for (const char16_t* c = name; *c != 0; ++c)
            if (*c == u'<') {
                dbg_err_syserr(routine, "Family names not allowed at this level.");
                return -1;
            }
    }
    split_name parts;
    if (!split_path(name, parts))
        return -1;
    const bool match_path = !parts.folder.empty() && parts.location != NL_INSESSION_LOCATION;
    return find_index(list, parts.name, match_path ? &parts.folder : nullptr);
}

} // namespace

name_list_item* get_list_item_by_name(const char16_t* name, int32_t list) {
    const int32_t index = lookup(list, name, "get_list_item_by_name", true);
    return index < 0 ? nullptr : list_items(list, false)[index];
}

int32_t get_name_list_id(int32_t list, const char16_t* name) {
    const int32_t index = lookup(list, name, "get name_list_id", false);
    if (index < 0)
        return -1;
    const name_list_item* item = list_items(list, false)[index];
    if (list != NL_LIST_UNNAMED_OK && item->origin_file == nullptr && item->flags == 0)
        dbg_err_crash("get name_list_id", "no origin in item %d %d %ws", list, index, item->name);
    return id_of(index, item->reuse_count);
}

int name_in_list(int32_t list, const char16_t* path) {
    split_name parts;
    if (path == nullptr || !split_path(path, parts))
        return 0;
    return find_index(list, parts.name, nullptr) >= 0 ? 1 : 0;
}

sld_part* model_by_path(int32_t list, const char16_t* path) {
    const name_list_item* item = get_list_item_by_name(path, list);
    return item != nullptr ? item->model : nullptr;
}

sld_part* find_session_model(int32_t model_type, const char16_t* name) {
    const name_list_item* item = get_list_item_by_name(name, name_list_of_model_type(model_type));
    return item != nullptr ? item->model : nullptr;
}

int name_known(int32_t model_type, const char16_t* name) {
    if (name == nullptr || name[0] == 0)
        return 0;
    return get_list_item_by_name(name, name_list_of_model_type(model_type)) != nullptr ? 1 : 0;
}

// ---- Changing the lists ---------------------------------------------------------------------

int32_t add_name_list_item(int32_t list, const nl_item_desc* desc) {
    name_list_item** items = list_items(list, true);
    if (items == nullptr || desc == nullptr)
        return -1;
    if (wslen(desc->name) > NL_NAME_MAX) {
        dbg_err_crash("add_name_list_item", "name too long: %ws", desc->name);
        return -1;
    }
    int32_t id = -1;
    int32_t replaced = -1;
    if (TalMdlReplace_is_set(&replaced)) {
        // The host replaces a model under the id the old one had; its slot must be free.
        const int32_t index = index_of(replaced);
        if (replaced >= 0 && index < xar_count(&items) && is_free(list, items[index])) {
            items[index]->reuse_count = replaced >> NL_INDEX_BITS;
            id = replaced;
        } else {
            dbg_err_crash("add_name_list_item", "replaced id %d is not a free slot of list %d",
                          replaced, list);
        }
    }
    if (id < 0) {
        const int32_t count = xar_count(&items);
        for (int32_t index = 0; index < count; ++index) {
            name_list_item* item = items[index];
            if (is_free(list, item) && item->reuse_count < NL_MAX_REUSE) {
                ++item->reuse_count;
                id = id_of(index, item->reuse_count);
                break;
            }
        }
    }
    if (id < 0)
        id = append_slot(list);
    if (id < 0)
        return -1;
    // The item count grows as put_name_list_item fills the slot.
    put_name_list_item(list, id, desc);
    return id;
}

int put_name_list_item(int32_t list, int32_t id, const nl_item_desc* desc) {
    if (desc == nullptr)
        return K_NULL_POINTER;
    name_list_item* item = item_at(list, id);
    if (item == nullptr)
        return K_NOT_FOUND;
    if (wslen(desc->name) > NL_NAME_MAX) {
        dbg_err_crash("put_name_list_item", "name too long: %ws", desc->name);
        return K_NAME_TOO_LONG;
    }
    // The session's item count follows the slots that are filled or emptied here, so that a
    // later removal never counts an item twice.
    const bool was_free = is_free(list, item);
    item->version = desc->version;
    wscpy(item->name, desc->name);
    wcnvrt_to_upper(item->name);
    put_location(item, desc->location, desc->location_kind, list, id);
    item->model = desc->model;
    if (was_free && !is_free(list, item))
        ++g_nl.item_total;
    else if (!was_free && is_free(list, item) && g_nl.item_total > 0)
        --g_nl.item_total;
    send_event(NL_EVENT_STORED, list, id, item->name, nullptr);
    item->flags = desc->flags;
    item->store_idx = desc->store_idx;
    if (item->meta != nullptr && item->meta != desc->meta)
        pmeta_free(&item->meta);
    item->meta = desc->meta != nullptr ? desc->meta : make_new_meta_data();
    rlsmem(item->generic_name);
    item->generic_name = name_copy(desc->generic_name);
    update_user_nl_changes(id, list);
    item->aux = -1;
    rlsmem(item->text);
    item->text = wsdup(desc->text);
    tfa_dispose(item->origin_file);
    item->origin_file = copy_file(desc->origin_file);
    return K_OK;
}

int32_t add_object_to_namelist_tfa(const char16_t* name, sld_part* model, int32_t /*ignored*/,
                                   int32_t model_type, const tal_file* file) {
    const int32_t list = name_list_of_model_type(model_type);
    if (list_items(list, true) == nullptr) {
        dbg_err_crash("add_object_to_namelist_tfa", "no name list for model type %d", model_type);
        return -1;
    }
    split_name parts;
    if (!split_path(name, parts))
        return -1;
    if (parts.name.empty() && file != nullptr) {
        char leaf[TFA_PATH_MAX + 1];
        if (tfa_get_file_name(file, TFA_FORM_FILE_NAME, leaf, sizeof leaf) == TFA_OK)
            split_path(wide(leaf).c_str(), parts);
        parts.folder.clear();
    }
    if (parts.name.empty() && (list != NL_LIST_UNNAMED_OK || model == nullptr)) {
        // An unnamed item would look like a free slot and be overwritten by the next add.
        if (list != NL_LIST_UNNAMED_OK)
            dbg_err_crash("add_object_to_namelist_tfa", "no name");
        return -1;
    }
    nl_item_desc desc{};
    desc.name = parts.name.c_str();
    desc.model = model;
    desc.store_idx = -1;
    desc.location_kind = NL_LOC_PATH;
    tal_file* location = nullptr;
    if (file != nullptr) {
        location = folder_record_of_file(file);
        desc.version = tfa_get_version(file);
    } else {
        location = folder_record(parts.folder);
        desc.version = parts.version;
    }
    desc.location = location;
    desc.meta = make_new_meta_data();
    const int32_t id = add_name_list_item(list, &desc);
    tfa_dispose(location);
    if (id < 0) {
        if (desc.meta != nullptr)
            pmeta_free(&desc.meta);
        return -1;
    }
    if (tal_is_bound("promote_inst_to_namelist"))
        promote_inst_to_namelist(model, id, get_name_list_item_name(list, id));
    send_event(NL_EVENT_ADDED, list, id, get_name_list_item_name(list, id), nullptr);
    return id;
}

int32_t add_new_object_to_namelist(const char16_t* name, sld_part* model, int32_t ignored,
                                   int32_t model_type) {
    const int32_t id = add_object_to_namelist_tfa(name, model, ignored, model_type, nullptr);
    if (id >= 0)
        set_name_list_origin_to_new(name_list_of_model_type(model_type), id, 0);
    return id;
}

int32_t add_object_to_namelist_full(const char16_t* name, sld_part* model, int32_t ignored,
                                    int32_t model_type, const tal_file* file,
                                    const tal_file* origin, void* meta, int32_t language,
                                    int is_new) {
    const int32_t id = add_object_to_namelist_tfa(name, model, ignored, model_type, file);
    if (id < 0)
        return id;
    const int32_t list = name_list_of_model_type(model_type);
    if (meta != nullptr)
        put_name_list_meta(list, id, meta);
    if (is_valid_language(language))
        put_name_list_language(list, id, language);
    if (is_new)
        set_name_list_origin_to_new(list, id, 0);
    else
        put_name_list_origin(list, id, origin, nullptr, 0);
    return id;
}

int put_name_list_name(int32_t list, int32_t id, const char16_t* path) {
    name_list_item* item = item_at(list, id);
    // A free slot of list 8 holds no object to rename.
    if (item == nullptr || (list == NL_LIST_UNNAMED_OK && is_free(list, item)))
        return K_NOT_FOUND;
    if (item->name[0] == 0 && list != NL_LIST_UNNAMED_OK) {
        dbg_err_crash("put_name_list_name", "no name");
        return K_FAILED;
    }
    split_name parts;
    if (!split_path(path, parts) || parts.name.empty()) {
        dbg_err_crash("put_name_list_name", "no name");
        return K_FAILED;
    }
    if (parts.name.size() > static_cast<size_t>(NL_NAME_MAX)) {
        dbg_err_crash("put_name_list_name", "name too long: %ws", parts.name.c_str());
        return K_NAME_TOO_LONG;
    }
    const std::u16string old_name = item->name;
    const std::u16string new_name = upper(parts.name.c_str());
    send_event(NL_EVENT_RENAMED, list, id, old_name.c_str(), new_name.c_str());
    wscpy(item->name, new_name.c_str());
    tfa_dispose(item->location);
    item->location = folder_record(parts.folder);
    item->location_kind = parts.folder.empty() ? NL_LOC_NONE : NL_LOC_PATH;
    item->version = parts.version;
    return K_OK;
}

void put_name_list_origin(int32_t list, int32_t id, const tal_file* origin,
                          const tal_file* previous, int from_generic) {
    name_list_item* item = item_at(list, id);
    if (item == nullptr)
        return;
    if (from_generic)
        if (const name_list_item* generic = generic_item(list, item))
            origin = generic->origin_file;
    if (origin != nullptr || origin != previous) {
        tal_file* copy = copy_file(origin);
        tfa_dispose(item->origin_file);
        item->origin_file = copy;
    }
    if (item->origin_file != nullptr)
        item->flags &= ~NL_FLAG_NEW;
    else
        dbg_err_crash("put_name_list_origin", "setting origin to NULL %d %d %ws", list, id,
                      item->name);
}

int set_name_list_origin_to_new(int32_t list, int32_t id, int drop) {
    name_list_item* item = item_at(list, id);
    if (item == nullptr)
        return 0;
    if (item->origin_file != nullptr) {
        tfa_dispose(item->origin_file);
        item->origin_file = nullptr;
        item->flags |= NL_FLAG_NEW;
        if (!drop) {
            dbg_err_crash("set_name_list_origin_to_new", "already has origin");
            return 0;
        }
        return 1;
    }
    if (item->flags & NL_FLAG_NEW) {
        dbg_err_crash("set_name_list_origin_to_new", "already has new flag");
        return 0;
    }
    if (drop)
        dbg_err_crash("set_name_list_origin_to_new", "no origin to delete");
    item->flags |= NL_FLAG_NEW;
    return 1;
}

int remove_name_list_static(int32_t list, int32_t id, int keep_app_data) {
    name_list_item* item = item_at(list, id);
    // A free slot of the lists that allow unnamed items holds nothing to remove; removing it
    // would count an item that was never added.
    if (item == nullptr || (unnamed_allowed(list) && is_free(list, item))) {
        dbg_err_syserr("remove_name_list_static",
                       "Trying to remove non-existent id %d from namelist %d\n", id, list);
        return 0;
    }
    if (item->name[0] == 0 && !unnamed_allowed(list)) {
        dbg_err_crash("remove_name_list_static",
                      "Trying to remove unnamed id %d from namelist %d\n", id, list);
        return 0;
    }
    send_event(NL_EVENT_REMOVED, list, id, item->name, nullptr);
    if (list == NL_LIST_PARTS)
        drop_from_name_cache(NL_CACHE_PART, item->name);
    else if (list == NL_LIST_ASSEMBLIES)
        drop_from_name_cache(NL_CACHE_ASSEMBLY, item->name);
    if (item->model != nullptr && !keep_app_data)
        update_dwg_deps_on_erase(item->model, 0);
    if (!unnamed_allowed(list) && item->origin_file == nullptr && (item->flags & NL_FLAG_NEW) == 0)
        dbg_err_crash("remove_name_list_static", "no origin to free %d %d %ws", list, id,
                      item->name);
    free_nl_mem_home(item, keep_app_data);
    if (g_nl.item_total > 0)
        --g_nl.item_total;
    if (g_nl.item_total == 0)
        send_event(NL_EVENT_EMPTY, -1, -1, nullptr, nullptr);
    return 1;
}

int remove_name_list_item(int32_t list, int32_t id) {
    return remove_name_list_static(list, id, 0);
}

void update_user_nl_changes(int32_t id, int32_t list) {
    update_user_nl_changes_host(id, list);
    if (g_nl.change_log != nullptr) {
        const int32_t pair[2] = {list, id};
        xar_append(g_nl.change_log, 2, pair);
    }
}

void nl_record_changes(int32_t** log) {
    g_nl.change_log = log;
}

void nl_check_empty(void) {
    if (g_nl.item_total == 0)
        send_event(NL_EVENT_EMPTY, -1, -1, nullptr, nullptr);
}

int add_generic_to_inst_nameext(char16_t* path, size_t capacity) {
    split_name parts;
    if (path == nullptr || !split_path(path, parts) || parts.name.empty() ||
        parts.extension.empty())
        return 0;
    const int32_t type = extension_to_type(narrow(parts.extension).c_str());
    const int32_t list = name_list_of_model_type(type);
    if (list == NL_NO_LIST)
        return 0;
    const int32_t index = find_index(list, parts.name, nullptr);
    if (index < 0)
        return 0;
    const name_list_item* item = list_items(list, false)[index];
    if (item->generic_name == nullptr)
        return 0;
    // The family's full name: the instance, its generic in angle brackets, the extension.
    std::u16string full = parts.folder;
    if (!full.empty() && full.back() != u'/' && full.back() != u':')
        full += u'/';
    full += std::u16string(item->name) + u"<" + item->generic_name + u">." + parts.extension;
    if (full.size() + 1 > capacity)
        return 0;
    wscpy(path, full.c_str());
    return 1;
}

// ---- The name cache -------------------------------------------------------------------------

void nl_name_cache_add(const char16_t* first, const char16_t* second, int32_t value) {
    if (g_nl.name_cache == nullptr)
        g_nl.name_cache = static_cast<name_cache_rec*>(xar_alloc(0, sizeof(name_cache_rec), 8));
    const name_cache_rec rec{name_copy(first), name_copy(second), value};
    xar_append(&g_nl.name_cache, 1, &rec);
}

int32_t nl_name_cache_count(void) {
    return xar_count(&g_nl.name_cache);
}

void nl_name_cache_clear(void) {
    for (int32_t i = 0; i < xar_count(&g_nl.name_cache); ++i) {
        rlsmem(g_nl.name_cache[i].first);
        rlsmem(g_nl.name_cache[i].second);
    }
    xar_free(&g_nl.name_cache);
}
