// The session's model name lists: per kind of model, the catalogue of the models the session
// knows by name, loaded or only named, with their origin file, version, language and meta data.
// Loading, storing and renaming go through it; the kernel finds an in-session model by type and
// name here; and it is published to the file layer as the location "insession:", so that
// "insession:box.prt" reaches the model BOX in memory.
//
// Lists are numbered by code (2, 4 to 11, 13 to 18); the list of a model type is
// name_list_of_model_type's answer. An item id is the item's index in its list in the low 19
// bits and the reuse count of its slot above them: a slot is never freed, only emptied and reused
// with a higher count, and item access uses the index bits alone. -1 is no item.
//
// Every change is told to the host through the named notification "namelist_notification"
// (event, list, id, name, new name) with the events below, and through the name-list hooks of
// hooks/hook_table.def. Reports go through the base library and leave the lists consistent.
// Process-wide, unguarded state of the single kernel thread.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;
typedef struct tal_file tal_file;
typedef struct appinfo appinfo;

// Name lists and ids.
inline constexpr int32_t NL_NO_LIST = -1;
inline constexpr int32_t NL_LIST_COUNT = 15;
inline constexpr int32_t NL_NO_ITEM = -1;
inline constexpr int32_t NL_INDEX_BITS = 19;
inline constexpr int32_t NL_INDEX_MASK = (1 << NL_INDEX_BITS) - 1;
inline constexpr int32_t NL_MAX_REUSE = 4095;
// Lists whose items may have no name: such items are refused nowhere and never reported.
inline constexpr int32_t NL_LIST_UNNAMED_OK = 8;
inline constexpr int32_t NL_LIST_UNNAMED_OK_2 = 16;
// The lists whose removed models leave the name cache, with the cache value they drop.
inline constexpr int32_t NL_LIST_PARTS = 2;
inline constexpr int32_t NL_LIST_ASSEMBLIES = 4;
inline constexpr int32_t NL_CACHE_PART = 2;
inline constexpr int32_t NL_CACHE_ASSEMBLY = 1;

// Longest name and generic name, in UTF-16 units.
inline constexpr int32_t NL_NAME_MAX = 31;

// Location kinds of an item: where the model came from.
enum nl_location_kind : int32_t {
    NL_LOC_NONE = 0,    // none (given to put_name_list_item: the current folder, kind 1)
    NL_LOC_CURRENT = 1, // the current folder
    NL_LOC_PATH = 2     // a given folder
};

// Item flags.
enum nl_item_flag : int32_t {
    NL_FLAG_NOT_WALKED = 0x4, // left out of the walk over loaded items
    NL_FLAG_NEW = 0x20,       // a new model: it has no origin file
    NL_FLAG_80 = 0x80,        // set and cleared by callers (set_name_list_flag80)
    NL_FLAG_100 = 0x100       // set and cleared by callers (set_name_list_flag100)
};

// Events of "namelist_notification".
enum nl_event : int32_t {
    NL_EVENT_ADDED = 0,
    NL_EVENT_REMOVED = 1,
    NL_EVENT_RENAMED = 2, // name: the old name; new name: the new one
    NL_EVENT_STORED = 3,
    NL_EVENT_LOCATION_CURRENT = 4, // an item was placed in the current folder
    NL_EVENT_EMPTY = 5             // no item is left in any list
};

// Types of user data entries. Each entry's data is a block of the base library's memory.
enum nl_userdata_type : int32_t {
    NL_USERDATA_INT = 1,
    NL_USERDATA_DOUBLE = 2,
    NL_USERDATA_TEXT = 3,
    NL_USERDATA_WTEXT = 4
};

struct nl_userdata {
    int32_t type; // nl_userdata_type
    void* data;   // owned
};

// One item of a name list. A slot without a name (and, in list 8, without a model) is free.
struct name_list_item {
    tal_file* location;    // the folder the model came from (kinds 1 and 2); owned, or null
    int32_t location_kind; // nl_location_kind
    int32_t version;
    char16_t name[NL_NAME_MAX + 1]; // upper case; empty marks a free slot
    char16_t* generic_name;         // upper case, at most NL_NAME_MAX units; owned, or null
    sld_part* model;                // the loaded model, or null
    int32_t reuse_count;            // times the slot was reused, at most NL_MAX_REUSE
    int32_t store_idx;              // stored-model index, -1 when none
    nl_userdata* userdata;          // growable array (xar), or null
    int32_t aux;                    // -1 when new
    appinfo* app_info;              // released with appinfo_free_all_info
    void* meta;                     // the host's meta data, or null
    int32_t flags;                  // nl_item_flag
    tal_file* origin_file;          // a copy of the file the model was read from, or null
    int32_t language;
    char16_t* text; // a copy of the text given with the item, or null
};

// What an item is made from (add_name_list_item, put_name_list_item). Nothing is taken over but
// `meta`: the texts and files are copied.
struct nl_item_desc {
    int32_t version;
    const char16_t* name;     // at most NL_NAME_MAX units
    const tal_file* location; // the folder for kinds 1 and 2; null for the empty folder
    int32_t location_kind;    // nl_location_kind
    sld_part* model;
    int32_t flags;
    int32_t store_idx;
    void* meta;                   // taken over; null: the host makes one
    const char16_t* generic_name; // or null
    const char16_t* text;         // or null
    const tal_file* origin_file;  // or null
};

// ---- The in-session location --------------------------------------------------------------

// The location type of "insession:" in the file layer, and its method codes beside those of
// qb/tfa.h (parse, exists, is_file, version), with the signature code of each.
inline constexpr int32_t NL_INSESSION_LOCATION = 5;
inline constexpr int32_t NL_LOC_APPEND = 4;      // NL_SIG_APPEND
inline constexpr int32_t NL_LOC_APPEND_2 = 5;    // NL_SIG_APPEND
inline constexpr int32_t NL_LOC_LIST_OPEN = 30;  // NL_SIG_LISTING
inline constexpr int32_t NL_LOC_LIST_CLOSE = 31; // NL_SIG_LIST_CLOSE
inline constexpr int32_t NL_LOC_LIST_NEXT = 32;  // NL_SIG_LISTING
inline constexpr int32_t NL_LOC_SUB_CLASS = 63;  // NL_SIG_SUB_CLASS
inline constexpr int32_t NL_LOC_METHOD_86 = 86;  // TFA_SIG_RECORD, always 0
inline constexpr int32_t NL_LOC_METHOD_88 = 88;  // TFA_SIG_RECORD, always 2
inline constexpr int32_t NL_SIG_LIST_CLOSE = 6;
inline constexpr int32_t NL_SIG_LISTING = 15;
inline constexpr int32_t NL_SIG_SUB_CLASS = 17;
inline constexpr int32_t NL_SIG_APPEND = 20;

// A listing filter: 0 skips the entry named `entry` ("box.prt"), any other answer keeps it.
typedef int32_t (*nl_listing_filter)(const char* entry, void* data);

// Method signatures of the in-session location (the base library's own for the others):
//   append:     int32_t (*)(char* path, size_t capacity, const char* component) -> TFA_OK or
//               TFA_BAD_ARG (the path does not fit)
//   listing:    int32_t (*)(tal_file* record, void** iterator, nl_listing_filter, void* data)
//               open: `record` is the folder, `*iterator` gets a fresh iterator; K_NO_OUTPUT for
//               a record that is not an in-session folder.
//               next: `record` gets the next entry ("insession:box.prt" with the item's
//               version); TFA_EOF after the last one, and the iterator starts again.
//   list close: int32_t (*)(void** iterator) -> TFA_OK, K_NO_OUTPUT when there is none
//   sub class:  int32_t (*)(const tal_file*) -> the host's sub-class type of the item, 2 when
//               unbound or there is no item
typedef int32_t (*nl_append_method)(char* path, size_t capacity, const char* component);
typedef int32_t (*nl_listing_method)(tal_file* record, void** iterator, nl_listing_filter filter,
                                     void* data);
typedef int32_t (*nl_list_close_method)(void** iterator);

QUARNEL_BEGIN_C

// ---- Set-up --------------------------------------------------------------------------------

// Creates the lists and the item pools, registers the in-session location and binds
// "add_generic_to_inst_nameext" and "nl_check_empty". Later calls change nothing.
void bind_name_list_funcs(void);

// Registers location NL_INSESSION_LOCATION with the file layer; once per process.
void register_insession_location(void);

// ---- Items by id ---------------------------------------------------------------------------

// The item, or null. List -1 is answered quietly; another list code that is no list is reported
// ("failed to find name list."), as is an index past the list's end.
name_list_item* get_name_list_item(int32_t list, int32_t id);
// Number of slots of a list (free ones included); 0 for no list.
int32_t name_list_count(int32_t list);
// The number of items in all lists.
int32_t name_list_item_total(void);
// The item's name, or the empty text. Never null.
const char16_t* get_name_list_item_name(int32_t list, int32_t id);
// The loaded model of a named item, or null.
sld_part* get_name_list_item_model(int32_t list, int32_t id);
// 1 when the item is named and has a model.
int item_is_loaded_named(int32_t list, int32_t id);
// -1 for an unnamed item; the version kept by the item of its generic name when that exists;
// else the item's own version.
int32_t get_name_list_version(int32_t list, int32_t id);
// Sets the version; an unnamed item is reported ("no name") and set all the same.
void put_name_list_version(int32_t list, int32_t id, int32_t version);
// The generic name, or null.
const char16_t* get_name_list_generic(int32_t list, int32_t id);
// Sets the generic name to the first NL_NAME_MAX units of `name` in upper case (null or empty:
// none).
void put_name_list_generic(int32_t list, int32_t id, const char16_t* name);
// The meta data into `*meta`. K_OK, K_NOT_FOUND without an item (`*meta` null), K_NULL_POINTER.
int get_name_list_meta(int32_t list, int32_t id, void** meta);
// Sets the meta data: another one than the current one frees the current one (pmeta_free); none
// given, the host makes a new one; one given to an item with a model, the host updates its
// dependencies (pmeta_update_deps_on_retr).
void put_name_list_meta(int32_t list, int32_t id, void* meta);
void put_name_list_language(int32_t list, int32_t id, int32_t language);
void put_name_list_aux(int32_t list, int32_t id, int32_t aux);
// Sets (non-zero `on`) or clears NL_FLAG_80 and NL_FLAG_100.
void set_name_list_flag80(int32_t list, int32_t id, int on);
void set_name_list_flag100(int32_t list, int32_t id, int on);
// The stored-model index of a named item, -1 otherwise.
int32_t get_name_list_store_idx(int32_t list, int32_t id);
// The first id from `id` on (by index) whose item has a model and not NL_FLAG_NOT_WALKED; -1.
int32_t next_loaded_item(int32_t list, int32_t id);

// 1 when `language` may be recorded for an item: not negative.
int is_valid_language(int32_t language);

// ---- Names ---------------------------------------------------------------------------------

// The first item (in index order) named `name`: a path ("folder/box.prt") is split, its name
// compared and, unless its folder is empty or in-session, its folder too. Lower case matches.
// Family names ("<") are refused (reported). Null when none.
name_list_item* get_list_item_by_name(const char16_t* name, int32_t list);
// The same, answering the item's id, or -1.
int32_t get_name_list_id(int32_t list, const char16_t* name);
// 1 when the item's folder is `path` (kinds 1 and 2, ignoring case) or, for kind 0, `path` is
// empty. Another kind is reported ("Invalid args") and does not match.
int nl_match_path(const name_list_item* item, const char16_t* path);
// 1 when the file name part of `path` names an item of the list.
int name_in_list(int32_t list, const char16_t* path);
// The loaded model of the item `path` names, or null.
sld_part* model_by_path(int32_t list, const char16_t* path);
// The loaded model of the item of that model type and name, or null (also when not loaded).
sld_part* find_session_model(int32_t model_type, const char16_t* name);
// 1 when `name` is not empty and an item of that model type has it.
int name_known(int32_t model_type, const char16_t* name);
// The list and id of the item a file record names (its name, and its extension's model type).
// 1 when found; else 0, with -1 in both outs.
int name_list_of_file(const tal_file* file, int32_t* list, int32_t* id);

// ---- Changing the lists ----------------------------------------------------------------------

// Adds an item and answers its id: the slot the host's model replace names, else the first free
// slot whose reuse count is below NL_MAX_REUSE (with its count one higher), else a new slot.
// -1, reported, for no list, a name that is too long or a full list.
int32_t add_name_list_item(int32_t list, const nl_item_desc* desc);
// Fills an item from a description (see nl_item_desc). K_OK, K_NOT_FOUND without an item,
// K_NAME_TOO_LONG, K_NULL_POINTER.
int put_name_list_item(int32_t list, int32_t id, const nl_item_desc* desc);

// Adds a model under `name` to the list of `model_type`, from `file` (its folder and version)
// or, without one, from `name` taken as a path; with new meta data. The host bound as
// "promote_inst_to_namelist" is asked, then NL_EVENT_ADDED is sent. `ignored` is not used. -1
// (reported) without a list or a name, outside list 8.
int32_t add_object_to_namelist_tfa(const char16_t* name, sld_part* model, int32_t ignored,
                                   int32_t model_type, const tal_file* file);
// The same, without a file, and the item marked new.
int32_t add_new_object_to_namelist(const char16_t* name, sld_part* model, int32_t ignored,
                                   int32_t model_type);
// The same as add_object_to_namelist_tfa, then the meta data (when given), the language (when
// valid), and the new mark (`is_new`) or a copy of `origin`.
int32_t add_object_to_namelist_full(const char16_t* name, sld_part* model, int32_t ignored,
                                    int32_t model_type, const tal_file* file,
                                    const tal_file* origin, void* meta, int32_t language,
                                    int is_new);

// Renames an item after `path` (name, folder and version). NL_EVENT_RENAMED carries both names.
// K_OK; K_NOT_FOUND without an item; K_FAILED for an unnamed item outside list 8 ("no name")
// or an empty name; K_NAME_TOO_LONG.
int put_name_list_name(int32_t list, int32_t id, const char16_t* path);

// Replaces the item's origin file with a copy of `origin` when `origin` is given or differs from
// `previous`; with `from_generic` and a generic name whose item exists, that item's origin file
// is used. An item left with an origin file is no longer new; one left without is reported.
void put_name_list_origin(int32_t list, int32_t id, const tal_file* origin,
                          const tal_file* previous, int from_generic);
// Marks the item new. An item with an origin file loses it (reported "already has origin" and
// answering 0 unless `drop` is set); an item already new is reported and answers 0. 1 when the
// new mark was set by the call.
int set_name_list_origin_to_new(int32_t list, int32_t id, int drop);

// Removes an item: its contents are released and the slot kept for reuse. 1 removed, 0 refused
// (no item, or an unnamed one outside lists 8 and 16; nothing changes then). With `keep_app_data`
// the host's application data of the model and its drawing dependencies are left alone.
int remove_name_list_static(int32_t list, int32_t id, int keep_app_data);
int remove_name_list_item(int32_t list, int32_t id);

// Tells the host bound as "update_user_nl_changes" of a changed item, and logs (list, id) when a
// log is being recorded.
void update_user_nl_changes(int32_t id, int32_t list);
// Records changes into the growable int32_t array held in `*log` as pairs (list, id); null stops.
void nl_record_changes(int32_t** log);
// Sends NL_EVENT_EMPTY when no item is left. Bound by name.
void nl_check_empty(void);

// For a path whose name has a model-type extension and whose item has a generic name, rewrites
// `path` (of `capacity` units) as the family's full name: "folder/NAME<GENERIC>.ext". 1 on
// success, 0 otherwise (the path is left as it was). Bound by name.
int add_generic_to_inst_nameext(char16_t* path, size_t capacity);

// ---- The name cache ------------------------------------------------------------------------

// Records of two names and a value; removing a model of list 2 drops the records of value 2, of
// list 4 those of value 1, whose first or second name is the model's name.
void nl_name_cache_add(const char16_t* first, const char16_t* second, int32_t value);
int32_t nl_name_cache_count(void);
// Empties the cache.
void nl_name_cache_clear(void);

QUARNEL_END_C
