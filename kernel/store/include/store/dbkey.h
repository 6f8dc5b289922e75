// Database keys. Every record of a model that others refer to by number (features, surfaces,
// edges, quilts, section entities, logical objects, annotation elements) is registered in the
// model's key table under an integer key, which is also the record's id. Records refer to each
// other by key; dbkey_get turns a key back into the record.
//
// A key is -1 for none; a plain key (bit 30 clear, >= 0) indexes the main table; a sub-table key
// has bit 30 set, the sub-table selector in bits 25 to 29 and the index in bits 0 to 24.
//
// The main table is one of three kinds: 'H' a chunked array whose slots never move, 'X' a plain
// growable array, 'C' a compressed table of (key, record) pairs sorted by key. Sub-tables are
// always 'H'. An optional item table mirrors the keys, slot for slot, with the host's items.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;

// Kinds of key table, held in dbkey_table::kind.
enum dbkey_kind : char {
    DBKEY_KIND_UNSET = 0,
    DBKEY_KIND_HASHED = 'H',
    DBKEY_KIND_PLAIN = 'X',
    DBKEY_KIND_COMPRESSED = 'C',
};

enum dbkey_constants : int32_t {
    DBKEY_NONE = -1,
    DBKEY_SUBTABLE_BIT = 0x40000000,
    DBKEY_SELECTOR_SHIFT = 25,
    DBKEY_SELECTOR_MASK = 0x1f,   // after the shift
    DBKEY_INDEX_MASK = 0x1ffffff, // bits 0 to 24
    DBKEY_MAX_SUBTABLES = 32,
    DBKEY_MAIN_GROWTH = 500,     // growth of a main table and of the item table
    DBKEY_SUB_GROWTH = 4,        // growth of the sub-table list and of each sub-table
    DBKEY_PAIR_GROWTH = 10,      // growth of the compressed pairs
    DBKEY_ITEM_MODEL_TYPE = -11, // model type of an item table
    DBKEY_DEFAULT_MODEL_TYPE = -1,
    DBKEY_MODEL_TYPE_UDF = 27,      // a model that may be a stand-alone user-defined feature
    DBKEY_NOTIFY_EVENT = 5065,      // "MTrackNotifyBasic" event of a key-count change
    DBKEY_NOTIFY_FLAGS = 2099200,   // its flags, also handed to "UItemInitAlloc"
    DBKEY_ITEM_DELETED = 4,         // item state of a key that goes away
    DBKEY_BREAK_RUN_MODE = -822539, // run mode in which a bad call asks for a debugger break
};

// The three words every model record starts with.
struct model_header {
    int32_t id;
    int32_t type;
    struct dbkey_table* tab_key_struct;
};

struct dbkey_pair {
    int32_t key;
    void* record;
};

// Kind 'C': the next key to hand out and the pairs (growable array, sorted by key).
struct dbkey_compressed {
    int32_t count;
    dbkey_pair* pairs;
};

struct dbkey_table {
    char kind;                    // dbkey_kind
    void* main_table;             // 'H': chunked array of void*; 'X': growable array of void*
    void** sub_tables;            // growable array of chunked arrays, one per selector
    dbkey_compressed* compressed; // kind 'C'
    dbkey_pair* saved_ptrs;       // while a model is rebuilt; empty when released
    model_header* item_table;     // the host's items, key for key (model type -11)
};

// Walk of one table's entries: see dbkey_visit_start.
struct dbkey_iter {
    void* table; // the walked table, null when the walk is empty or over
    char kind;
    int32_t base;  // key of index 0 of the table
    int32_t index; // current index
    int32_t end;   // index where the walk stops
    void** slot;   // current slot; for kind 'C' only a non-null marker
};

QUARNEL_BEGIN_C

// Key encoding. key_split answers the selector (-1 for a plain key, also for any key <= 0) and
// gives the index (the key itself for a plain key).
int32_t dbkey_make_subtable_key(int32_t selector, int32_t index);
int32_t key_split(int32_t key, int32_t* index);
int is_subtable_key(int32_t key);

// Model headers. copy_model copies the model's three header words, or the default model's (id -1,
// type -1, no table) for a null model; is_def_model: the header's id or type is the default's.
void copy_model(const sld_part* model, model_header* out);
int is_def_model(const model_header* header);

// Creates the key table with `kind` ('H', 'X' or 'C'); a count > 0 sizes the main table to it.
// K_OK; K_INVALID_INPUT for a null model, an unknown kind or a table that exists already.
int dbkey_init(sld_part* model, int32_t count, char kind);

// Appends `record` to the main table (selector -1) or to sub-table `selector` (0 to 31) and
// answers its new key; -1 without a key table or for an unusable kind.
int32_t dbkey_add(sld_part* model, void* record, int notify, int32_t selector);
int32_t dbkey_add_default(sld_part* model, void* record);

// The record under `key`; null for an empty slot, and null (with a development-run line) for an
// invalid call: a negative key, a model without key table, a key beyond its table.
void* dbkey_get(const sld_part* model, int32_t key);

// Stores `record` (null clears) under an existing key. K_OK, or K_NO_TABLE for an invalid call
// (negative key, no key table, a key beyond the table, kind unset).
int dbkey_put(sld_part* model, void* record, int32_t key);

// The same two on the current part; no current part is an invalid call.
QUARNEL_API void* dbkey_get_cur(int32_t key);
QUARNEL_API int dbkey_put_cur(void* record, int32_t key);

// Number of keys of the main table (0 without a table), or of one table (selector -1: the main).
int32_t dbkey_count(const sld_part* model);
int32_t dbkey_count_in(const sld_part* model, int32_t selector);
// Number of sub-table slots; whether the saved-pointer array exists (0 for a null model).
int32_t dbkey_subtable_count(const sld_part* model);
int dbkey_has_saved_ptrs(const sld_part* model);

// Sets a table's length, releasing the item-table entries of the keys that go away first, then
// lets the host drop what it caches about ids ("clear_id_owner_cache"). dbkey_resize is the main
// table with notification. K_OK, or K_NO_TABLE.
int dbkey_resize(sld_part* model, int32_t count);
int dbkey_resize_in(sld_part* model, int32_t count, int32_t selector, int notify);

// Releases the main table's storage (the compressed table for kind 'C'); the kind stays.
int dbkey_free(sld_part* model);
// Releases the item table, every table, the saved pointers and the key table itself.
void dbkey_release(sld_part* model);

// Walks the entries of one table from key1 up to, not including, key2 (same table, both >= 0,
// key1 < key2). Answers the first slot, or null with an empty iterator for a bad call;
// dbkey_visit_next answers the next slot, null at the end. The iterator's index plus its base is
// the slot's key.
void** dbkey_visit_start(const sld_part* model, int32_t key1, int32_t key2, dbkey_iter* iter);
void** dbkey_visit_next(dbkey_iter* iter);

// Kind 'C' store. The compressed get answers K_OK (null record for an absent key) or
// K_NO_TABLE when there is no table or key >= count; the put K_OK or K_NO_TABLE.
int alloc_compressed_tabkey(sld_part* model);
int resize_compressed_tabkey(sld_part* model, int32_t count);
int32_t add_compressed_tabkey_elem(sld_part* model, void* record);
int put_compressed_tabkey_elem(sld_part* model, int32_t key, void* record);
int get_compressed_tabkey_elem(const sld_part* model, int32_t key, void** record);
int32_t compressed_tabkey_count(const sld_part* model);

// Item table. Creation: K_OK, K_NO_TABLE when it exists already, K_INVALID_INPUT for a model of
// another type than 1, 2 or -1 or without key table.
int dbkey_create_item_table(sld_part* model);
void* dbkey_get_item(const sld_part* model, int32_t key);
int dbkey_put_item(sld_part* model, int32_t key, void* item); // K_OK, or -1 without item table
int dbkey_release_items(sld_part* model, int32_t first_key, int32_t selector); // K_OK or 16
int dbkey_free_item_table(sld_part* model);                                    // K_OK or 16
// Tell the host about the item of a key: its new state ("talkernel_update_state") or a change
// ("talkernel_update_talvex_item"). K_OK, or K_NO_TABLE when the key has no item.
int dbkey_item_set_state(sld_part* model, int32_t key, int32_t state);
int dbkey_item_changed(sld_part* model, int32_t key);

// Typed look-ups. dbkey_get_geom: the record when its id field is `id`, else reported and null.
// dbkey_get_in_geom_part: dbkey_get in the part of a registered surface or edge record.
// dbkey_match: the record when it is of `type`; a mismatch is reported under `caller` when one
// is given. dbkey_get_typed_obj: as dbkey_match, with the host's exceptions.
void* dbkey_get_geom(const sld_part* model, int32_t id);
void* dbkey_get_in_geom_part(const void* geom, int32_t key);
void* dbkey_match(const char* caller, const sld_part* model, int32_t id, int32_t type);
void* dbkey_get_typed_obj(sld_part* model, int32_t id, int32_t type);

QUARNEL_END_C
