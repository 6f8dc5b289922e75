// Database keys of a model: the key encoding, the key table with its three kinds and its
// sub-tables, the compressed store, the item table that mirrors the keys for the host, visits and
// the typed look-ups.
#include <store/dbkey.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/record_checks.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/har.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>

namespace {

// A model as the key layer sees it: its type (for reports) and where its key table is held. The
// item table is a model of its own (type -11) that has no part to announce changes for.
struct key_model {
    int32_t type;
    dbkey_table** tab;
    sld_part* part;
};

key_model view(const sld_part* model) {
    if (model == nullptr)
        return {DBKEY_DEFAULT_MODEL_TYPE, nullptr, nullptr};
    sld_part* part = const_cast<sld_part*>(model);
    return {part->type, &part->tab_key_struct, part};
}

key_model view(model_header* header) {
    return {header->type, &header->tab_key_struct, nullptr};
}

dbkey_table* table_of(const key_model& model) {
    return model.tab != nullptr ? *model.tab : nullptr;
}

// Invalid calls with key -1 are common and harmless (records not yet registered): their line is
// printed at the first occurrence and then once in 101, each report with its own counter.
enum throttle_slot { THROTTLE_GET, THROTTLE_PUT, THROTTLE_VISIT1, THROTTLE_VISIT2, THROTTLE_SLOTS };
constexpr int THROTTLE_PRINT_AT = 100;
int g_throttle[THROTTLE_SLOTS] = {THROTTLE_PRINT_AT, THROTTLE_PRINT_AT, THROTTLE_PRINT_AT,
                                  THROTTLE_PRINT_AT};

void break_when_asked() {
    if (is_run_mode(DBKEY_BREAK_RUN_MODE))
        kdm_breakpoint();
}

void development_line(const char* operation, const char* what, int32_t key) {
    if (user_run_mode())
        return;
    iqel_printf(" % s : %s %d\n", operation, what, key);
    break_when_asked();
}

void invalid_call(const char* operation, const char* what, int32_t key, throttle_slot slot) {
    if (user_run_mode())
        return;
    if (key == DBKEY_NONE) {
        int& counter = g_throttle[slot];
        if (counter != THROTTLE_PRINT_AT) {
            ++counter;
            return;
        }
        counter = 0;
    }
    development_line(operation, what, key);
}

void unknown_kind(const char* operation, const key_model& model) {
    dbg_err_crash(operation, "unknown database type, model type %d", model.type);
}

// One table of a key table: where it is held, its kind and the key of its index 0.
struct table_sel {
    void** holder; // a chunked array's handle ('H') or a growable array's holder ('X')
    char kind;
    int32_t base;
};

int32_t subtable_base(int32_t selector) {
    return (selector << DBKEY_SELECTOR_SHIFT) | DBKEY_SUBTABLE_BIT;
}

// Sub-table `selector`, created with the room of the list of sub-tables on first use. A put
// grows it to hold `min_length` entries.
void** subtable_holder(dbkey_table* table, int32_t selector, int32_t min_length) {
    if (table->sub_tables == nullptr)
        table->sub_tables = static_cast<void**>(xar_alloc(0, sizeof(void*), DBKEY_SUB_GROWTH));
    int32_t have = xar_count(&table->sub_tables);
    if (have <= selector)
        xar_extend(&table->sub_tables, selector + 1 - have);
    void** holder = &table->sub_tables[selector];
    if (*holder == nullptr)
        *holder = har_alloc(sizeof(void*), DBKEY_SUB_GROWTH);
    if (har_total(*holder) < min_length)
        har_resize(*holder, min_length);
    return holder;
}

bool select_table(dbkey_table* table, int32_t selector, int32_t min_length, table_sel* out) {
    if (selector < 0) {
        *out = {&table->main_table, table->kind, 0};
        return true;
    }
    if (selector >= DBKEY_MAX_SUBTABLES)
        return false;
    *out = {subtable_holder(table, selector, min_length), DBKEY_KIND_HASHED,
            subtable_base(selector)};
    return true;
}

int32_t compressed_count(const dbkey_table* table) {
    return table != nullptr && table->compressed != nullptr ? table->compressed->count : 0;
}

int32_t table_length(const dbkey_table* table, const table_sel& sel) {
    switch (sel.kind) {
    case DBKEY_KIND_HASHED:
        return har_total(*sel.holder);
    case DBKEY_KIND_PLAIN:
        return xar_count(sel.holder);
    case DBKEY_KIND_COMPRESSED:
        return compressed_count(table);
    default:
        return 0;
    }
}

// The slot of an index of an 'H' or 'X' table; null beyond it.
void** slot_at(const table_sel& sel, int32_t index) {
    if (index < 0)
        return nullptr;
    if (sel.kind == DBKEY_KIND_HASHED)
        return static_cast<void**>(har_access(*sel.holder, index));
    if (sel.kind == DBKEY_KIND_PLAIN && index < xar_count(sel.holder))
        return static_cast<void**>(*sel.holder) + index;
    return nullptr;
}

// Makes an absent main table of kind 'H' or 'X' (after dbkey_free) present again.
void ensure_main(dbkey_table* table, const table_sel& sel) {
    if (*sel.holder != nullptr)
        return;
    if (sel.kind == DBKEY_KIND_HASHED)
        *sel.holder = har_alloc(sizeof(void*), DBKEY_MAIN_GROWTH);
    else if (sel.kind == DBKEY_KIND_PLAIN)
        *sel.holder = xar_alloc(0, sizeof(void*), DBKEY_MAIN_GROWTH);
    (void)table;
}

dbkey_table* new_key_table(char kind) {
    dbkey_table* table = static_cast<dbkey_table*>(getmem(sizeof(dbkey_table)));
    table->kind = kind;
    return table;
}

void notify_basic(int32_t event, sld_part* model, void* item, int32_t flags) {
    MTrackNotifyBasic(event, model, item, flags | 4, 1028);
}

// Binary search of the compressed pairs: the index of the first pair whose key is not below.
int32_t pair_lower_bound(const dbkey_pair* pairs, int32_t count, int32_t key) {
    int32_t low = 0, high = count;
    while (low < high) {
        int32_t mid = low + (high - low) / 2;
        if (pairs[mid].key < key)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

void free_compressed(dbkey_table* table) {
    if (table->compressed == nullptr)
        return;
    xar_free(&table->compressed->pairs);
    rlsmem(table->compressed);
    table->compressed = nullptr;
}

void free_main(dbkey_table* table) {
    switch (table->kind) {
    case DBKEY_KIND_HASHED:
        har_free(&table->main_table);
        break;
    case DBKEY_KIND_PLAIN:
        xar_free(&table->main_table);
        break;
    case DBKEY_KIND_COMPRESSED:
        free_compressed(table);
        break;
    default:
        break;
    }
}

void release_table(dbkey_table* table);

void release_item_model(model_header** item) {
    if (*item == nullptr)
        return;
    release_table((*item)->tab_key_struct);
    rlsmem(*item);
    *item = nullptr;
}

void release_table(dbkey_table* table) {
    if (table == nullptr)
        return;
    release_item_model(&table->item_table);
    // A main table of one kind may sit beside a compressed one left from a conversion.
    if (table->kind == DBKEY_KIND_HASHED)
        har_free(&table->main_table);
    else if (table->kind == DBKEY_KIND_PLAIN)
        xar_free(&table->main_table);
    free_compressed(table);
    int32_t subs = xar_count(&table->sub_tables);
    for (int32_t s = 0; s < subs; ++s)
        har_free(&table->sub_tables[s]);
    xar_free(&table->sub_tables);
    if (xar_count(&table->saved_ptrs) != 0)
        dbg_err_crash("dbkey_release", "saved pointers still held: %d",
                      xar_count(&table->saved_ptrs));
    xar_free(&table->saved_ptrs);
    rlsmem(table);
}

// Core of the operations, for parts and for item tables alike.

int32_t add_in(const key_model& model, void* record, int notify, int32_t selector);

int32_t add_in(const key_model& model, void* record, int notify, int32_t selector) {
    dbkey_table* table = table_of(model);
    if (table == nullptr)
        return DBKEY_NONE;
    if (table->item_table != nullptr)
        add_in(view(table->item_table), nullptr, 0, selector);
    table_sel sel;
    if (!select_table(table, selector, 0, &sel))
        return DBKEY_NONE;
    int32_t key;
    switch (sel.kind) {
    case DBKEY_KIND_HASHED:
    case DBKEY_KIND_PLAIN: {
        ensure_main(table, sel);
        int32_t length = table_length(table, sel);
        // A key must not run into the selector bits (sub-table) or into bit 30 (main).
        int32_t limit = selector < 0 ? DBKEY_SUBTABLE_BIT : DBKEY_INDEX_MASK + 1;
        if (length >= limit) {
            dbg_err_crash("dbkey_add", "table full, %d keys", length);
            return DBKEY_NONE;
        }
        if (sel.kind == DBKEY_KIND_HASHED)
            har_append(*sel.holder, 1, &record);
        else
            xar_append(sel.holder, 1, &record);
        key = sel.base + length;
        break;
    }
    case DBKEY_KIND_COMPRESSED:
        return model.part != nullptr ? add_compressed_tabkey_elem(model.part, record) : DBKEY_NONE;
    default:
        unknown_kind("dbkey_add", model);
        return DBKEY_NONE;
    }
    if (notify) {
        void* item = UItemInitAlloc(-1, key, -1, -1, DBKEY_NOTIFY_FLAGS);
        notify_basic(DBKEY_NOTIFY_EVENT, model.part, item, DBKEY_NOTIFY_FLAGS);
    }
    return key;
}

// The item of a key, read without reports (null when there is none).
void* item_of(const dbkey_table* table, int32_t key) {
    if (table == nullptr || table->item_table == nullptr || key < 0)
        return nullptr;
    dbkey_table* items = table->item_table->tab_key_struct;
    if (items == nullptr)
        return nullptr;
    int32_t index;
    int32_t selector = key_split(key, &index);
    if (selector >= 0 && selector >= xar_count(&items->sub_tables))
        return nullptr;
    table_sel sel;
    if (!select_table(items, selector, 0, &sel))
        return nullptr;
    void** slot = slot_at(sel, index);
    return slot != nullptr ? *slot : nullptr;
}

// Sets one table's length; the caller has released the items of the keys that go away.
int set_length(const key_model& model, int32_t count, int32_t selector, int notify) {
    dbkey_table* table = table_of(model);
    table_sel sel;
    if (table == nullptr || count < 0 || !select_table(table, selector, 0, &sel))
        return K_NO_TABLE;
    bool announce = notify && selector < 0 && model.part != nullptr;
    switch (sel.kind) {
    case DBKEY_KIND_HASHED: {
        ensure_main(table, sel);
        int32_t old = har_total(*sel.holder);
        // Announced before: the host may still read the entries that go away.
        if (announce && old != count)
            notify_basic(DBKEY_NOTIFY_EVENT, model.part, nullptr, DBKEY_NOTIFY_FLAGS);
        har_resize(*sel.holder, count);
        break;
    }
    case DBKEY_KIND_PLAIN: {
        ensure_main(table, sel);
        int32_t old = xar_count(sel.holder);
        xar_resize(sel.holder, count);
        if (announce && old != count)
            notify_basic(DBKEY_NOTIFY_EVENT, model.part, nullptr, DBKEY_NOTIFY_FLAGS);
        break;
    }
    case DBKEY_KIND_COMPRESSED:
        if (model.part == nullptr)
            return K_NO_TABLE;
        return resize_compressed_tabkey(model.part, count);
    default:
        unknown_kind("dbkey_resize", model);
        return K_NO_TABLE;
    }
    return K_OK;
}

bool owns_item_table(int32_t type) {
    return type == MODEL_TYPE_ASSEMBLY || type == MODEL_TYPE_PART ||
           type == DBKEY_DEFAULT_MODEL_TYPE;
}

// Kind 'C' slots are read and written by key; the visit's slot only says "there is one".
void* g_compressed_marker = &g_compressed_marker;

} // namespace

extern "C" {

int32_t dbkey_make_subtable_key(int32_t selector, int32_t index) {
    if (selector < 0 || selector >= DBKEY_MAX_SUBTABLES || index < 0 || index > DBKEY_INDEX_MASK)
        return DBKEY_NONE;
    return subtable_base(selector) | index;
}

int32_t key_split(int32_t key, int32_t* index) {
    if (key > 0 && (key & DBKEY_SUBTABLE_BIT) != 0) {
        if (index != nullptr)
            *index = key & DBKEY_INDEX_MASK;
        return (key >> DBKEY_SELECTOR_SHIFT) & DBKEY_SELECTOR_MASK;
    }
    if (index != nullptr)
        *index = key;
    return -1;
}

int is_subtable_key(int32_t key) {
    return key >= 0 && (key & DBKEY_SUBTABLE_BIT) != 0 ? 1 : 0;
}

void copy_model(const sld_part* model, model_header* out) {
    if (out == nullptr)
        return;
    if (model == nullptr) {
        *out = {DBKEY_NONE, DBKEY_DEFAULT_MODEL_TYPE, nullptr};
        return;
    }
    *out = {model->id, model->type, model->tab_key_struct};
}

int is_def_model(const model_header* header) {
    if (header == nullptr)
        return 1;
    return header->id == DBKEY_NONE || header->type == DBKEY_DEFAULT_MODEL_TYPE ? 1 : 0;
}

int dbkey_init(sld_part* model, int32_t count, char kind) {
    if (model == nullptr ||
        (kind != DBKEY_KIND_HASHED && kind != DBKEY_KIND_PLAIN && kind != DBKEY_KIND_COMPRESSED)) {
        dbg_err_crash("dbkey_init", "invalid call, kind %d", kind);
        return K_INVALID_INPUT;
    }
    if (model->tab_key_struct != nullptr) {
        dbg_err_crash("dbkey_init", "key table already allocated");
        return K_INVALID_INPUT;
    }
    model->tab_key_struct = new_key_table(kind);
    if (kind == DBKEY_KIND_COMPRESSED) {
        alloc_compressed_tabkey(model);
        if (count > 0)
            resize_compressed_tabkey(model, count);
        return K_OK;
    }
    table_sel sel{&model->tab_key_struct->main_table, kind, 0};
    ensure_main(model->tab_key_struct, sel);
    if (count > 0)
        set_length(view(model), count, -1, 0);
    return K_OK;
}

int32_t dbkey_add(sld_part* model, void* record, int notify, int32_t selector) {
    return add_in(view(model), record, notify, selector);
}

int32_t dbkey_add_default(sld_part* model, void* record) {
    return dbkey_add(model, record, 1, -1);
}

void* dbkey_get(const sld_part* model, int32_t key) {
    key_model km = view(model);
    dbkey_table* table = table_of(km);
    if (key < 0 || table == nullptr) {
        invalid_call("dbkey_get", "invalid call, key =", key, THROTTLE_GET);
        return nullptr;
    }
    int32_t index;
    int32_t selector = key_split(key, &index);
    table_sel sel;
    select_table(table, selector, 0, &sel);
    switch (sel.kind) {
    case DBKEY_KIND_HASHED:
    case DBKEY_KIND_PLAIN: {
        void** slot = slot_at(sel, index);
        if (slot == nullptr) {
            invalid_call("dbkey_get", "invalid call, key =", key, THROTTLE_GET);
            return nullptr;
        }
        return *slot;
    }
    case DBKEY_KIND_COMPRESSED: {
        void* record = nullptr;
        if (get_compressed_tabkey_elem(model, key, &record) != K_OK)
            invalid_call("dbkey_get", "invalid call, key =", key, THROTTLE_GET);
        return record;
    }
    default:
        unknown_kind("dbkey_get", km);
        return nullptr;
    }
}

int dbkey_put(sld_part* model, void* record, int32_t key) {
    key_model km = view(model);
    dbkey_table* table = table_of(km);
    if (key < 0 || table == nullptr) {
        invalid_call("dbkey_put", "invalid call, key =", key, THROTTLE_PUT);
        return K_NO_TABLE;
    }
    int32_t index;
    int32_t selector = key_split(key, &index);
    table_sel sel;
    select_table(table, selector, index + 1, &sel);
    switch (sel.kind) {
    case DBKEY_KIND_HASHED:
    case DBKEY_KIND_PLAIN:
        break;
    case DBKEY_KIND_COMPRESSED: {
        int status = put_compressed_tabkey_elem(model, key, record);
        if (status != K_OK)
            invalid_call("dbkey_put", "invalid call, key =", key, THROTTLE_PUT);
        return status;
    }
    default:
        unknown_kind("dbkey_put", km);
        return K_NO_TABLE;
    }
    void** slot = slot_at(sel, index);
    if (slot == nullptr) {
        invalid_call("dbkey_put", "invalid call, key =", key, THROTTLE_PUT);
        return K_NO_TABLE;
    }
    if (*slot != nullptr && record != nullptr)
        development_line("dbkey_put", "WARNING old data not freed, key =", key);
    if (marking_mem_to_preserve()) {
        // Marked memory is being kept as it is: a clear is simply not done, a store is a fault.
        if (record != nullptr)
            dbg_err_crash("dbkey_put", "Attempting to put non-NULL entry, key = %d", key);
    } else {
        *slot = record;
    }
    talkernel_update_talvex_item_g(item_of(table, key));
    return K_OK;
}

void* dbkey_get_cur(int32_t key) {
    return dbkey_get(get_cur_part(), key);
}

int dbkey_put_cur(void* record, int32_t key) {
    return dbkey_put(get_cur_part(), record, key);
}

int32_t dbkey_count(const sld_part* model) {
    return dbkey_count_in(model, -1);
}

int32_t dbkey_count_in(const sld_part* model, int32_t selector) {
    key_model km = view(model);
    dbkey_table* table = table_of(km);
    table_sel sel;
    if (table == nullptr || !select_table(table, selector, 0, &sel))
        return 0;
    if (sel.kind != DBKEY_KIND_HASHED && sel.kind != DBKEY_KIND_PLAIN &&
        sel.kind != DBKEY_KIND_COMPRESSED) {
        unknown_kind("dbkey_count", km);
        return 0;
    }
    return table_length(table, sel);
}

int32_t dbkey_subtable_count(const sld_part* model) {
    dbkey_table* table = table_of(view(model));
    return table != nullptr ? xar_count(&table->sub_tables) : 0;
}

int dbkey_has_saved_ptrs(const sld_part* model) {
    dbkey_table* table = table_of(view(model));
    return table != nullptr && table->saved_ptrs != nullptr ? 1 : 0;
}

int dbkey_resize(sld_part* model, int32_t count) {
    return dbkey_resize_in(model, count, -1, 1);
}

int dbkey_resize_in(sld_part* model, int32_t count, int32_t selector, int notify) {
    if (table_of(view(model)) == nullptr || count < 0 || selector >= DBKEY_MAX_SUBTABLES)
        return K_NO_TABLE;
    dbkey_release_items(model, count, selector);
    int status = set_length(view(model), count, selector, notify);
    clear_id_owner_cache_g(model);
    return status;
}

int dbkey_free(sld_part* model) {
    key_model km = view(model);
    dbkey_table* table = table_of(km);
    if (table == nullptr)
        return K_NO_TABLE;
    if (table->kind != DBKEY_KIND_HASHED && table->kind != DBKEY_KIND_PLAIN &&
        table->kind != DBKEY_KIND_COMPRESSED) {
        unknown_kind("dbkey_free", km);
        return K_NO_TABLE;
    }
    free_main(table);
    return K_OK;
}

void dbkey_release(sld_part* model) {
    if (model == nullptr)
        return;
    release_table(model->tab_key_struct);
    model->tab_key_struct = nullptr;
}

void** dbkey_visit_start(const sld_part* model, int32_t key1, int32_t key2, dbkey_iter* iter) {
    if (iter == nullptr)
        return nullptr;
    *iter = {nullptr, DBKEY_KIND_UNSET, 0, 0, 0, nullptr};
    key_model km = view(model);
    dbkey_table* table = table_of(km);
    int32_t first, end;
    int32_t selector = key_split(key1, &first);
    int32_t selector2 = key_split(key2, &end);
    table_sel sel;
    if (table == nullptr || key1 < 0 || key2 < 0 || selector != selector2 ||
        !select_table(table, selector, 0, &sel)) {
        invalid_call("dbkey_visit_start", "invalid call, key1 =", key1, THROTTLE_VISIT1);
        invalid_call("dbkey_visit_start", "invalid call, key2 =", key2, THROTTLE_VISIT2);
        return nullptr;
    }
    if (sel.kind != DBKEY_KIND_HASHED && sel.kind != DBKEY_KIND_PLAIN &&
        sel.kind != DBKEY_KIND_COMPRESSED) {
        unknown_kind("dbkey_get", km);
        return nullptr;
    }
    int32_t length = table_length(table, sel);
    if (end > length)
        end = length;
    if (first >= end)
        return nullptr;
    iter->table = sel.kind == DBKEY_KIND_COMPRESSED ? static_cast<void*>(table) : *sel.holder;
    iter->kind = sel.kind;
    iter->base = sel.base;
    iter->index = first;
    iter->end = end;
    iter->slot = sel.kind == DBKEY_KIND_COMPRESSED ? &g_compressed_marker : slot_at(sel, first);
    return iter->slot;
}

void** dbkey_visit_next(dbkey_iter* iter) {
    if (iter == nullptr || iter->table == nullptr)
        return nullptr;
    if (++iter->index >= iter->end) {
        iter->table = nullptr;
        iter->slot = nullptr;
        return nullptr;
    }
    if (iter->kind == DBKEY_KIND_COMPRESSED)
        return iter->slot;
    table_sel sel{&iter->table, iter->kind, iter->base};
    iter->slot = slot_at(sel, iter->index);
    return iter->slot;
}

int alloc_compressed_tabkey(sld_part* model) {
    if (model == nullptr)
        return K_INVALID_INPUT;
    if (model->tab_key_struct == nullptr)
        model->tab_key_struct = new_key_table(DBKEY_KIND_COMPRESSED);
    dbkey_table* table = model->tab_key_struct;
    if (table->compressed != nullptr) {
        dbg_err_crash("alloc_compressed_tabkey", "Compressed table already allocated!");
        free_compressed(table);
    }
    table->compressed = static_cast<dbkey_compressed*>(getmem(sizeof(dbkey_compressed)));
    table->compressed->pairs =
        static_cast<dbkey_pair*>(xar_alloc(0, sizeof(dbkey_pair), DBKEY_PAIR_GROWTH));
    return K_OK;
}

int resize_compressed_tabkey(sld_part* model, int32_t count) {
    if (model == nullptr || count < 0)
        return K_INVALID_INPUT;
    if (model->tab_key_struct == nullptr || model->tab_key_struct->compressed == nullptr) {
        dbg_err_crash("resize_compressed_tabkey",
                      "Attempting to resize unallocated compressed table.");
        alloc_compressed_tabkey(model);
    }
    dbkey_compressed* store = model->tab_key_struct->compressed;
    if (count < store->count) {
        // Pairs are sorted by key: those at and past the new count lie at the end.
        int32_t pairs = xar_count(&store->pairs);
        int32_t keep = pair_lower_bound(store->pairs, pairs, count);
        xar_shrink(&store->pairs, pairs - keep);
    }
    store->count = count;
    return K_OK;
}

int32_t add_compressed_tabkey_elem(sld_part* model, void* record) {
    dbkey_table* table = table_of(view(model));
    if (table == nullptr || table->compressed == nullptr) {
        dbg_err_crash("add_compressed_tabkey_elem", "Compressed tabkey is not allocated!");
        return DBKEY_NONE;
    }
    dbkey_compressed* store = table->compressed;
    dbkey_pair pair{store->count, record};
    xar_append(&store->pairs, 1, &pair);
    return store->count++;
}

int get_compressed_tabkey_elem(const sld_part* model, int32_t key, void** record) {
    if (record != nullptr)
        *record = nullptr;
    dbkey_table* table = table_of(view(model));
    if (key < 0 || key >= compressed_count(table))
        return K_NO_TABLE;
    dbkey_compressed* store = table->compressed;
    int32_t pairs = xar_count(&store->pairs);
    int32_t at = pair_lower_bound(store->pairs, pairs, key);
    if (record != nullptr && at < pairs && store->pairs[at].key == key)
        *record = store->pairs[at].record;
    return K_OK;
}

int put_compressed_tabkey_elem(sld_part* model, int32_t key, void* record) {
    dbkey_table* table = table_of(view(model));
    if (key < 0 || key >= compressed_count(table))
        return K_NO_TABLE;
    dbkey_compressed* store = table->compressed;
    int32_t pairs = xar_count(&store->pairs);
    int32_t at = pair_lower_bound(store->pairs, pairs, key);
    if (at == pairs || store->pairs[at].key != key) {
        dbkey_pair pair{key, nullptr};
        xar_insert(&store->pairs, at, 1, &pair);
    }
    if (record != nullptr && store->pairs[at].record != nullptr) {
        dbg_err_crash("put_compressed_tabkey_elem", "WARNING old data not freed, key = %d", key);
        kdm_breakpoint();
    }
    store->pairs[at].record = record;
    return K_OK;
}

int32_t compressed_tabkey_count(const sld_part* model) {
    return compressed_count(table_of(view(model)));
}

int dbkey_create_item_table(sld_part* model) {
    dbkey_table* table = table_of(view(model));
    if (table == nullptr || !owns_item_table(model->type) || table->item_table != nullptr)
        return K_NO_TABLE;
    model_header* items = static_cast<model_header*>(getmem(sizeof(model_header)));
    *items = {model->id, DBKEY_ITEM_MODEL_TYPE, new_key_table(DBKEY_KIND_HASHED)};
    items->tab_key_struct->main_table = har_alloc(sizeof(void*), DBKEY_MAIN_GROWTH);
    har_resize(items->tab_key_struct->main_table, dbkey_count(model));
    table->item_table = items;
    return K_OK;
}

void* dbkey_get_item(const sld_part* model, int32_t key) {
    return item_of(table_of(view(model)), key);
}

int dbkey_put_item(sld_part* model, int32_t key, void* item) {
    dbkey_table* table = table_of(view(model));
    if (table == nullptr || table->item_table == nullptr)
        return -1;
    int32_t index;
    int32_t selector = key_split(key, &index);
    table_sel sel;
    if (key < 0 || !select_table(table->item_table->tab_key_struct, selector, 0, &sel))
        return K_NO_TABLE;
    void** slot = slot_at(sel, index);
    if (slot == nullptr)
        return K_NO_TABLE;
    *slot = item;
    return K_OK;
}

int dbkey_release_items(sld_part* model, int32_t first_key, int32_t selector) {
    dbkey_table* table = table_of(view(model));
    if (table == nullptr || table->item_table == nullptr || !owns_item_table(model->type))
        return K_NO_TABLE;
    model_header* items = table->item_table;
    table_sel sel;
    if (first_key < 0 || !select_table(items->tab_key_struct, selector, 0, &sel))
        return K_NO_TABLE;
    int32_t length = table_length(items->tab_key_struct, sel);
    for (int32_t i = first_key; i < length; ++i) {
        void** slot = slot_at(sel, i);
        if (slot != nullptr && *slot != nullptr)
            talkernel_update_state_g(*slot, DBKEY_ITEM_DELETED);
    }
    if (first_key < length)
        set_length(view(items), first_key, selector, 0);
    return K_OK;
}

int dbkey_free_item_table(sld_part* model) {
    dbkey_table* table = table_of(view(model));
    if (table == nullptr || table->item_table == nullptr)
        return K_NO_TABLE;
    release_item_model(&table->item_table);
    return K_OK;
}

int dbkey_item_set_state(sld_part* model, int32_t key, int32_t state) {
    void* item = dbkey_get_item(model, key);
    if (item == nullptr)
        return K_NO_TABLE;
    talkernel_update_state_g(item, state);
    return K_OK;
}

int dbkey_item_changed(sld_part* model, int32_t key) {
    void* item = dbkey_get_item(model, key);
    if (item == nullptr)
        return K_NO_TABLE;
    talkernel_update_talvex_item_g(item);
    return K_OK;
}

void* dbkey_get_geom(const sld_part* model, int32_t id) {
    void* record = dbkey_get(model, id);
    if (record == nullptr)
        return nullptr;
    int32_t geom_id = static_cast<const kernel_record_head*>(record)->id;
    if (geom_id != id) {
        dbg_err_crash("dbkey_get_geom", "Model invalid geom (requested id %d, geom_id %d)", id,
                      geom_id);
        return nullptr;
    }
    return record;
}

void* dbkey_get_in_geom_part(const void* geom, int32_t key) {
    const geom_head* head = static_cast<const geom_head*>(geom);
    if (head == nullptr || head->id < 0 ||
        (head->db_type != OBJ_TYPE_SURFACE && head->db_type != OBJ_TYPE_EDGE) ||
        head->part == nullptr || !geom_is_registered(geom))
        return nullptr;
    return dbkey_get(head->part, key);
}

void* dbkey_match(const char* caller, const sld_part* model, int32_t id, int32_t type) {
    void* record = dbkey_get(model, id);
    if (record == nullptr)
        return nullptr;
    if (obj_matches_type(type, record, id))
        return record;
    if (caller != nullptr)
        dbg_err_crash(caller, "model data does not match for id %d, type %d", id, type);
    return nullptr;
}

void* dbkey_get_typed_obj(sld_part* model, int32_t id, int32_t type) {
    void* record = dbkey_get(model, id);
    if (record == nullptr)
        return nullptr;
    if (obj_matches_type(type, record, id))
        return record;
    if (model->type == DBKEY_MODEL_TYPE_UDF && is_stand_alone_udf(model))
        return record;
    if (is_incomplete_rnd_all_member_typed(model, type, record))
        return record;
    dbg_err_crash("dbkey_get_typed_obj", "Model data does not match for id %d, type %d", id, type);
    return nullptr;
}

} // extern "C"
