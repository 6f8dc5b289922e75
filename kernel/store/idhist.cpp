// Id histories of a feature: key records, the per-kind history tables and their key indexes.
#include <store/idhist.h>

#include <kernel/status.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_list.h>
#include <store/fix_bits.h>
#include <store/history.h>
#include <store/id_context.h>
#include <store/id_owner.h>
#include <store/part_accuracy.h>
#include <store/record_checks.h>

#include <qb/har.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/xar.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t ARRAY_GROWTH = 10;
// Misc ids may repeat; when this fix is on for the table a repeated id is reported.
constexpr int32_t FIX_MISC_DUPLICATE_ID = 491;

// What differs between the four kinds.
struct kind_desc {
    int32_t words;        // 32-bit words of a stored record
    int32_t delayed_bit;  // its bit in histtk_state
    int32_t key_fields;   // the index is ordered by words 1..key_fields, then the id
    int32_t level_fields; // fields that count towards the search level (words 1..level_fields)
    const char* id_cmp;   // routine name of the duplicate-id report, null when ids may repeat
    const char* delayed_msg;
};

constexpr kind_desc kinds[4] = {
    {4, HISTTK_SURF_DELAYED, 3, 3, "geom_id_cmp", "Surf history delayed and not restarted"},
    {6, HISTTK_EDGE_DELAYED, 4, 5, "edge_id_cmp", "Edge history delayed and not restarted"},
    {5, HISTTK_MISC_DELAYED, 4, 4, nullptr, "Misc history delayed and not restarted"},
    {6, HISTTK_LO_DELAYED, 5, 5, "lo_id_cmp", "LO history delayed and not restarted"},
};

bool kind_ok(int32_t kind) {
    return kind >= IDHIST_SURF && kind <= IDHIST_LO;
}
const kind_desc& desc(int32_t kind) {
    return kinds[kind - 1];
}

// An array of record pointers: a growable array, or a huge array for the edge kind. `holder` is
// the address of the fid_tab field.
struct slots {
    bool chunked;
    void* holder;

    void* handle() const { return *static_cast<void**>(holder); }
    bool exists() const { return handle() != nullptr; }
    int32_t count() const { return chunked ? har_total(handle()) : xar_count(holder); }
    void** slot(int32_t i) const {
        if (chunked)
            return static_cast<void**>(har_access(handle(), i));
        return static_cast<void**>(handle()) + i;
    }
    int32_t* at(int32_t i) const { return static_cast<int32_t*>(*slot(i)); }
    void put(int32_t i, void* p) const { *slot(i) = p; }
    void create() const {
        *static_cast<void**>(holder) = chunked ? har_alloc(sizeof(void*), ARRAY_GROWTH)
                                               : xar_alloc(0, sizeof(void*), ARRAY_GROWTH);
    }
    void insert(int32_t i, void* p) const {
        if (!exists())
            create();
        if (chunked)
            har_insert(handle(), i, 1, &p);
        else
            xar_insert(holder, i, 1, &p);
    }
    void truncate(int32_t n) const {
        if (chunked)
            har_resize(handle(), n);
        else
            xar_resize(holder, n);
    }
    void release_array() const {
        if (chunked)
            har_free(holder);
        else
            xar_free(holder);
    }
    std::vector<void*> take() const {
        std::vector<void*> all(static_cast<size_t>(count()));
        for (int32_t i = 0; i < count(); ++i)
            all[static_cast<size_t>(i)] = *slot(i);
        return all;
    }
    void give(const std::vector<void*>& all) const {
        truncate(0);
        for (void* p : all)
            insert(count(), p);
    }
};

slots idhist_table_of(fid_tab* fid, int32_t kind) {
    switch (kind) {
    case IDHIST_SURF:
        return {false, &fid->srf_id_tab_ptr};
    case IDHIST_EDGE:
        return {true, &fid->edg_id_tab_ptr};
    case IDHIST_MISC:
        return {false, &fid->misc_id_tab_ptr};
    default:
        return {false, &fid->lo_id_tab_ptr};
    }
}
slots idhist_index_of(fid_tab* fid, int32_t kind) {
    switch (kind) {
    case IDHIST_SURF:
        return {false, &fid->srf_hist_index};
    case IDHIST_EDGE:
        return {true, &fid->edg_hist_index};
    case IDHIST_MISC:
        return {false, &fid->misc_hist_index};
    default:
        return {false, &fid->lo_hist_index};
    }
}

bool delayed(const fid_tab* fid, int32_t kind) {
    return (fid->histtk_state & desc(kind).delayed_bit) != 0;
}

int idhist_cmp_int(int32_t a, int32_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Index order: the key fields of the kind, then the id.
int cmp_index(const kind_desc& d, const int32_t* a, const int32_t* b) {
    for (int32_t f = 1; f <= d.key_fields; ++f)
        if (int c = idhist_cmp_int(a[f], b[f]))
            return c;
    return idhist_cmp_int(a[0], b[0]);
}

// A search key against the index: an unset field puts the key before every record that agrees
// with it so far, so the result is the first record the key can match.
int cmp_lower(const kind_desc& d, const idhist_key* key, const int32_t* rec) {
    for (int32_t f = 1; f <= d.key_fields; ++f) {
        if (!key->set[f - 1])
            return -1;
        if (int c = idhist_cmp_int(key->words[f], rec[f]))
            return c;
    }
    return idhist_cmp_int(key->words[0], rec[0]);
}

bool matches(const kind_desc& d, const idhist_key* key, const int32_t* rec) {
    for (int32_t f = 1; f < d.words; ++f)
        if (key->set[f - 1] && key->words[f] != rec[f])
            return false;
    return true;
}

// Binary search with cmp(element) answering the target's order against the element. Found: the
// element's position; else the insertion position.
template <typename Cmp>
bool bsearch(const slots& s, Cmp cmp, int32_t* position) {
    int32_t lo = 0;
    int32_t hi = s.exists() ? s.count() : 0;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int c = cmp(s.at(mid));
        if (c == 0) {
            *position = mid;
            return true;
        }
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    *position = lo;
    return false;
}

bool find_by_id(const slots& s, int32_t id, int32_t* position) {
    return bsearch(
        s, [id](const int32_t* rec) { return idhist_cmp_int(id, rec[0]); }, position);
}

bool find_in_index(const kind_desc& d, const slots& s, const int32_t* rec, int32_t* position) {
    return bsearch(
        s, [&d, rec](const int32_t* other) { return cmp_index(d, rec, other); }, position);
}

void notify_host(int32_t id, int32_t kind, void* rec, int32_t added) {
    const tal_func fn = tal_call("derived_put_own_ids");
    if (fn == nullptr || fn == tal_call_get_default())
        return;
    using put_own_ids_fn = int (*)(sld_part*, int32_t, int32_t, void*, int32_t);
    reinterpret_cast<put_own_ids_fn>(fn)(get_cur_part(), id, kind, rec, added);
}

void release_index(fid_tab* fid, int32_t kind) {
    idhist_index_of(fid, kind).release_array();
}

void sort_by_id(fid_tab* fid, int32_t kind) {
    const slots table = idhist_table_of(fid, kind);
    std::vector<void*> all = table.take();
    std::stable_sort(all.begin(), all.end(), [](void* a, void* b) {
        return static_cast<int32_t*>(a)[0] < static_cast<int32_t*>(b)[0];
    });
    const kind_desc& d = desc(kind);
    if (d.id_cmp)
        for (size_t i = 1; i < all.size(); ++i)
            if (static_cast<int32_t*>(all[i])[0] == static_cast<int32_t*>(all[i - 1])[0])
                dbg_err_crash(d.id_cmp, "same_ids");
    table.give(all);
}

void build_index(fid_tab* fid, int32_t kind) {
    const kind_desc& d = desc(kind);
    const slots table = idhist_table_of(fid, kind);
    const slots index = idhist_index_of(fid, kind);
    index.release_array();
    index.create();
    std::vector<void*> all = table.exists() ? table.take() : std::vector<void*>{};
    std::stable_sort(all.begin(), all.end(), [&d](void* a, void* b) {
        return cmp_index(d, static_cast<int32_t*>(a), static_cast<int32_t*>(b)) < 0;
    });
    index.give(all);
}

// An index for a kind that is in order but lost its index (a table made by hand).
void ensure_index(fid_tab* fid, int32_t kind) {
    if (!idhist_index_of(fid, kind).exists())
        build_index(fid, kind);
}

void reset_kind(fid_tab* fid, int32_t kind) {
    release_index(fid, kind);
    if (idhist_table_of(fid, kind).exists()) {
        sort_by_id(fid, kind);
        build_index(fid, kind);
    }
    fid->histtk_state &= ~desc(kind).delayed_bit;
}

void release_kind(fid_tab* fid, int32_t kind) {
    release_index(fid, kind);
    const slots table = idhist_table_of(fid, kind);
    if (table.exists())
        for (int32_t i = 0; i < table.count(); ++i)
            rlsmem(*table.slot(i));
    table.release_array();
    fid->histtk_state &= ~desc(kind).delayed_bit;
}

// Writes the given values into words 1.. of a key; a null value clears the field and its flag.
int set_key_fields(idhist_key* key, const int32_t* const* values, int32_t n, const char* routine) {
    for (int32_t f = 1; f <= n; ++f) {
        key->words[f] = values[f - 1] ? *values[f - 1] : 0;
        key->set[f - 1] = values[f - 1] ? 1 : 0;
    }
    if (key->local_mark != -1)
        dbg_err_crash(routine, "You cannot update non-local history");
    return K_OK;
}

int typed_set(idhist_key* key, int32_t kind, const int32_t* const* values, const char* routine) {
    if (!key || key->kind != kind) {
        dbg_err_crash(routine, "Invalid arg.\n");
        return K_INVALID_INPUT;
    }
    return set_key_fields(key, values, desc(kind).words - 1, routine);
}

// Search and collect share the walk; `visit` answers false to stop.
template <typename Visit>
int walk_matches(const char* routine, sld_part* part, fid_tab* fid, const idhist_key* key,
                 int32_t kind, int32_t flags, Visit visit) {
    const kind_desc& d = desc(kind);
    if (!idhist_table_of(fid, kind).exists())
        return K_NOT_FOUND;
    if (delayed(fid, kind)) {
        dbg_err_crash(routine, "Call FeatureIdhistReset() after FeatureIdhistDelay()\n");
        return K_NOT_FOUND;
    }
    ensure_index(fid, kind);
    const slots index = idhist_index_of(fid, kind);
    const int32_t n = index.count();
    const int32_t level = get_srch_level(key, kind);
    int32_t start = 0;
    if (level > 0)
        bsearch(
            index, [&d, key](const int32_t* rec) { return cmp_lower(d, key, rec); }, &start);
    if (start >= n)
        return K_NOT_FOUND;
    // The walk may only stop on fields the index is ordered by; a set plus_fc is left to the
    // match test, or records past a differing plus_fc would be missed.
    const int32_t prefix = std::min(level, d.key_fields);
    const int exist_filter = flags & (IDHIST_ONLY_UNUSED | IDHIST_ONLY_USED);
    if (!part)
        part = get_cur_part();
    bool any = false;
    for (int32_t i = start; i < n; ++i) {
        int32_t* rec = index.at(i);
        bool same_prefix = true;
        for (int32_t f = 1; f <= prefix && same_prefix; ++f)
            same_prefix = rec[f] == key->words[f];
        if (!same_prefix)
            break;
        if (!matches(d, key, rec))
            continue;
        if (exist_filter == IDHIST_ONLY_UNUSED || exist_filter == IDHIST_ONLY_USED) {
            const bool used = part && rec[0] >= 0 && dbkey_get(part, rec[0]) != nullptr;
            if (used != (exist_filter == IDHIST_ONLY_USED))
                continue;
        }
        any = true;
        if (!visit(rec))
            break;
    }
    return any ? K_OK : K_NOT_FOUND;
}

// The rewrite shared by the three Overwrite forms. values[f - 1] is the new word f or null.
int overwrite(const char* routine, fid_tab* fid, int32_t kind, int32_t* rec,
              const int32_t* const* values) {
    const kind_desc& d = desc(kind);
    if (!fid || !rec || rec[0] == -1) {
        if (kind == IDHIST_EDGE)
            dbg_err_crash(routine, "Invalid input\n");
        return K_INVALID_INPUT;
    }
    auto write = [&] {
        for (int32_t f = 1; f < d.words; ++f)
            if (values[f - 1])
                rec[f] = *values[f - 1];
    };
    if (delayed(fid, kind)) {
        write();
        notify_host(rec[0], kind, rec, 0);
        return K_OK;
    }
    if (kind == IDHIST_EDGE && !values[0] && !values[1] && !values[2] && !values[3]) {
        write();
        notify_host(rec[0], kind, rec, 0);
        return K_OK;
    }
    int32_t p = 0;
    if (kind == IDHIST_SURF && !find_by_id(idhist_table_of(fid, kind), rec[0], &p)) {
        dbg_err_crash(routine, "Record is not in idtab\n");
        return K_INVALID_INPUT;
    }
    ensure_index(fid, kind);
    const slots index = idhist_index_of(fid, kind);
    if (!find_in_index(d, index, rec, &p) || index.at(p) != rec) {
        dbg_err_crash(routine, "Record is not in idtab.\n");
        return K_INVALID_INPUT;
    }
    int32_t copy[6];
    std::memcpy(copy, rec, sizeof(int32_t) * static_cast<size_t>(d.words));
    for (int32_t f = 1; f < d.words; ++f)
        if (values[f - 1])
            copy[f] = *values[f - 1];
    int32_t q = 0;
    if (find_in_index(d, index, copy, &q)) {
        if (q == p)
            return K_OK;
        dbg_err_crash(routine, "Duplicate history\n");
        return K_DUPLICATE_HISTORY;
    }
    if (p < q) {
        for (int32_t i = p; i < q - 1; ++i)
            index.put(i, index.at(i + 1));
        index.put(q - 1, rec);
    } else {
        for (int32_t i = p; i > q; --i)
            index.put(i, index.at(i - 1));
        index.put(q, rec);
    }
    write();
    notify_host(rec[0], kind, rec, 0);
    return K_OK;
}

} // namespace

// ---- Key records

int IdhistAlloc(int32_t kind, idhist_key** key) {
    if (!kind_ok(kind))
        return K_INVALID_INPUT;
    if (!key)
        return K_OK;
    auto* made = static_cast<idhist_key*>(getmem(sizeof(idhist_key)));
    std::memset(static_cast<void*>(made), 0, sizeof *made);
    made->kind = kind;
    made->words[0] = -1;
    made->local_mark = -1;
    *key = made;
    return K_OK;
}

int IdhistFree(idhist_key* key) {
    if (!key)
        return K_INVALID_INPUT;
    rlsmem(key);
    return K_OK;
}

int SurfhistSet(idhist_key* key, const int32_t* srch1, const int32_t* srch2, const int32_t* srch3) {
    const int32_t* values[] = {srch1, srch2, srch3};
    return typed_set(key, IDHIST_SURF, values, "SurfhistSet");
}

int EdgehistSet(idhist_key* key, const int32_t* srch1, const int32_t* srch2, const int32_t* srch3,
                const int32_t* srch4, const int32_t* plus_fc) {
    const int32_t* values[] = {srch1, srch2, srch3, srch4, plus_fc};
    return typed_set(key, IDHIST_EDGE, values, "EdgehistSet");
}

int MischistSet(idhist_key* key, const int32_t* srch1, const int32_t* srch2, const int32_t* srch3,
                const int32_t* misc_type) {
    const int32_t* values[] = {srch1, srch2, srch3, misc_type};
    return typed_set(key, IDHIST_MISC, values, "MischistSet");
}

int LOhistSet(idhist_key* key, const int32_t* lo_type, const int32_t* srch1, const int32_t* srch2,
              const int32_t* srch3, const int32_t* srch4) {
    const int32_t* values[] = {srch1, srch2, srch3, srch4, lo_type};
    return typed_set(key, IDHIST_LO, values, "LOhistSet");
}

int IdhistSet(idhist_key* key, int32_t kind, const int32_t* srch1, const int32_t* srch2,
              const int32_t* srch3, const int32_t* srch4, const int32_t* type,
              const int32_t* plus_fc) {
    if (!key) {
        dbg_err_crash("IdhistSet", "Invalid input\n");
        return K_INVALID_INPUT;
    }
    if (!kind_ok(kind) || key->kind != kind)
        return K_INVALID_INPUT;
    switch (kind) {
    case IDHIST_SURF: {
        const int32_t* values[] = {srch1, srch2, srch3};
        return set_key_fields(key, values, 3, "IdhistSet");
    }
    case IDHIST_EDGE: {
        const int32_t* values[] = {srch1, srch2, srch3, srch4, plus_fc};
        return set_key_fields(key, values, 5, "IdhistSet");
    }
    case IDHIST_MISC: {
        const int32_t* values[] = {srch1, srch2, srch3, type};
        return set_key_fields(key, values, 4, "IdhistSet");
    }
    default: {
        const int32_t* values[] = {srch1, srch2, srch3, srch4, type};
        return set_key_fields(key, values, 5, "IdhistSet");
    }
    }
}

int32_t get_srch_level(const idhist_key* key, int32_t kind) {
    if (!key)
        return 0;
    if (!kind_ok(kind)) {
        dbg_err_crash("get_srch_level", "Invalid call\n");
        return 0;
    }
    int32_t level = 0;
    while (level < desc(kind).level_fields && key->set[level])
        ++level;
    return level;
}

// ---- Readers

namespace {
int read_words(const void* rec, int32_t* const* outs, int32_t n) {
    if (!rec)
        return K_INVALID_INPUT;
    const auto* w = static_cast<const int32_t*>(rec);
    for (int32_t i = 0; i < n; ++i)
        if (outs[i])
            *outs[i] = w[i];
    return K_OK;
}
} // namespace

int SurfhistGet(const srf_id_entry* rec, int32_t* geom_id, int32_t* srch1, int32_t* srch2,
                int32_t* srch3) {
    int32_t* outs[] = {geom_id, srch1, srch2, srch3};
    return read_words(rec, outs, 4);
}

int EdgehistGet(const edg_id_entry* rec, int32_t* edge_id, int32_t* srch1, int32_t* srch2,
                int32_t* srch3, int32_t* srch4, int32_t* plus_fc) {
    int32_t* outs[] = {edge_id, srch1, srch2, srch3, srch4, plus_fc};
    return read_words(rec, outs, 6);
}

int IdhistResultGet(const void* rec, int32_t* id, int32_t* type, int32_t* key1, int32_t* key2,
                    int32_t* key3, int32_t* reference) {
    int32_t* outs[] = {id, type, key1, key2, key3, reference};
    return read_words(rec, outs, 6);
}

int MischistGet(const misc_id_entry* rec, int32_t* misc_id, int32_t* srch1, int32_t* srch2,
                int32_t* srch3, int32_t* misc_type) {
    int32_t* outs[] = {misc_id, srch1, srch2, srch3, misc_type};
    return read_words(rec, outs, 5);
}

int LOhistGet(const lo_id_entry* rec, int32_t* lo_id, int32_t* lo_type, int32_t* srch1,
              int32_t* srch2, int32_t* srch3, int32_t* srch4) {
    int32_t* outs[] = {lo_id, srch1, srch2, srch3, srch4, lo_type};
    return read_words(rec, outs, 6);
}

int IdhistGetType(const void* rec, int32_t* srch1) {
    if (!rec)
        return K_INVALID_INPUT;
    if (srch1)
        *srch1 = static_cast<const int32_t*>(rec)[1];
    return K_OK;
}

// ---- Tables

int FeatureIdhistIdhistLow(fid_tab* fid, int32_t id, int32_t kind, void** rec, int32_t* position) {
    if (!kind_ok(kind)) {
        dbg_err_crash("FeatureIdhistIdhistLow", "INVALID INPUT\n");
        return K_NOT_FOUND;
    }
    if (!fid)
        fid = cur_id_table();
    if (!fid)
        return K_NOT_FOUND;
    const slots table = idhist_table_of(fid, kind);
    if (!table.exists())
        return K_NOT_FOUND;
    const int32_t n = table.count();
    if (delayed(fid, kind)) {
        for (int32_t i = 0; i < n; ++i) {
            if (table.at(i)[0] != id)
                continue;
            if (position)
                *position = i;
            if (rec)
                *rec = table.at(i);
            if (kind == IDHIST_MISC && i + 1 < n && table.at(i + 1)[0] == id &&
                fidtab_fix_bit_test(fid, FIX_MISC_DUPLICATE_ID))
                dbg_err_crash("FeatureIdhistInit", "Misc history:duplicate ID.\n");
            return K_OK;
        }
        return K_NOT_FOUND;
    }
    int32_t p = 0;
    const bool found = find_by_id(table, id, &p);
    if (position)
        *position = p;
    if (!found)
        return K_NOT_FOUND;
    if (rec)
        *rec = table.at(p);
    if (kind == IDHIST_MISC && fidtab_fix_bit_test(fid, FIX_MISC_DUPLICATE_ID) &&
        ((p > 0 && table.at(p - 1)[0] == id) || (p + 1 < n && table.at(p + 1)[0] == id))) {
        dbg_err_crash("FeatureIdhistInit", "Misc history: duplicate ID\n");
        return K_NOT_FOUND;
    }
    return K_OK;
}

int FeatureIdhistIdhist(fid_tab* fid, int32_t id, int32_t kind, void** rec) {
    return FeatureIdhistIdhistLow(fid, id, kind, rec, nullptr);
}

int FeatureIdhistAdd(fid_tab* fid, int32_t id, const idhist_key* key, int32_t kind, void** rec) {
    if (rec)
        *rec = nullptr;
    if (!fid || !key || !kind_ok(kind) || key->kind != kind) {
        dbg_err_crash("FeatureIdhistAdd", "INVALID INPUT\n");
        return K_INVALID_INPUT;
    }
    const kind_desc& d = desc(kind);
    const slots table = idhist_table_of(fid, kind);
    const size_t bytes = sizeof(int32_t) * static_cast<size_t>(d.words);
    auto* made = static_cast<int32_t*>(getmem(bytes));
    std::memcpy(made, key->words, bytes);
    made[0] = id;
    if (delayed(fid, kind)) {
        table.insert(table.exists() ? table.count() : 0, made);
    } else {
        ensure_index(fid, kind);
        int32_t p = 0;
        if (find_by_id(table, id, &p) && kind != IDHIST_MISC) {
            dbg_err_crash("FeatureIdhistAdd", "Duplicate ID (%d)\n", id);
            rlsmem(made);
            return K_DUPLICATE_ID;
        }
        table.insert(p, made);
        const slots index = idhist_index_of(fid, kind);
        int32_t q = 0;
        if (find_in_index(d, index, made, &q)) {
            dbg_err_crash("FeatureIdhistAdd", "Duplicate history\n");
            return K_DUPLICATE_HISTORY;
        }
        index.insert(q, made);
    }
    if (rec)
        *rec = made;
    notify_host(id, kind, made, 1);
    return K_OK;
}

int FeatureIdhistSearch(sld_part* part, fid_tab* fid, const idhist_key* key, int32_t kind,
                        int32_t flags, void** rec) {
    if (!fid || !key) {
        dbg_err_crash("FeatureIdhistSearch", "INVALID INPUT!\n");
        return K_INVALID_INPUT;
    }
    if (!kind_ok(kind) || key->kind != kind) {
        dbg_err_crash("FeatureIdhistSearch", "INVALID INPUT\n");
        return K_INVALID_INPUT;
    }
    int32_t* best = nullptr;
    const bool smallest = (flags & IDHIST_SMALLEST_ID) != 0;
    const int status =
        walk_matches("FeatureIdhistSearch", part, fid, key, kind, flags, [&](int32_t* found) {
            if (!best || found[0] < best[0])
                best = found;
            return smallest;
        });
    if (status == K_OK && rec)
        *rec = best;
    return status;
}

int FeatureIdhistCollect(sld_part* part, fid_tab* fid, const idhist_key* key, int32_t kind,
                         int32_t flags, void*** list) {
    if (!fid || !key || !list) {
        dbg_err_crash("FeatureIdhistCollect", "INVALID INPUT!\n");
        return K_INVALID_INPUT;
    }
    if (!kind_ok(kind) || key->kind != kind) {
        dbg_err_crash("FeatureIdhistCollect", "INVALID INPUT\n");
        return K_INVALID_INPUT;
    }
    if (fid->histtk_state &
        (HISTTK_SURF_DELAYED | HISTTK_EDGE_DELAYED | HISTTK_MISC_DELAYED | HISTTK_LO_DELAYED))
        dbg_err_crash("FeatureIdhistCollect", "Try to search in delayed state\n");
    if (!*list)
        *list = static_cast<void**>(xar_alloc(0, sizeof(void*), ARRAY_GROWTH));
    const int32_t first = xar_count(list);
    const int status =
        walk_matches("FeatureIdhistCollect", part, fid, key, kind, flags, [&](int32_t* found) {
            void* p = found;
            xar_append(list, 1, &p);
            return true;
        });
    if (status == K_OK && (flags & IDHIST_SMALLEST_ID))
        std::stable_sort(*list + first, *list + xar_count(list), [](void* a, void* b) {
            return static_cast<int32_t*>(a)[0] < static_cast<int32_t*>(b)[0];
        });
    return status;
}

int FeatureSurfhistOverwrite(fid_tab* fid, srf_id_entry* rec, const int32_t* srch1,
                             const int32_t* srch2, const int32_t* srch3) {
    const int32_t* values[] = {srch1, srch2, srch3};
    return overwrite("FeatureSurfhistOverwrite", fid, IDHIST_SURF, reinterpret_cast<int32_t*>(rec),
                     values);
}

int FeatureMischistOverwrite(fid_tab* fid, misc_id_entry* rec, const int32_t* srch1,
                             const int32_t* srch2, const int32_t* srch3, const int32_t* misc_type) {
    const int32_t* values[] = {srch1, srch2, srch3, misc_type};
    return overwrite("FeatureMischistOverwrite", fid, IDHIST_MISC, reinterpret_cast<int32_t*>(rec),
                     values);
}

int FeatureEdgehistOverwrite(fid_tab* fid, edg_id_entry* rec, const int32_t* srch1,
                             const int32_t* srch2, const int32_t* srch3, const int32_t* srch4,
                             const int32_t* plus_fc) {
    const int32_t* values[] = {srch1, srch2, srch3, srch4, plus_fc};
    return overwrite("FeatureEdgehistOverwrite", fid, IDHIST_EDGE, reinterpret_cast<int32_t*>(rec),
                     values);
}

int FeatureHisttkDelay(fid_tab* fid, int32_t kind) {
    if (!fid || !kind_ok(kind)) {
        dbg_err_crash("FeatureHisttkDelay", "Unknown type");
        return K_OK;
    }
    if (delayed(fid, kind))
        dbg_err_crash("FeatureHisttkDelay", "Already delayed");
    fid->histtk_state |= desc(kind).delayed_bit;
    return K_OK;
}

int FeatureIdhistReset(fid_tab* fid, int32_t kind) {
    if (!fid || !kind_ok(kind)) {
        dbg_err_crash("FeatureIdhistReset", "Unknown type");
        return K_INVALID_INPUT;
    }
    reset_kind(fid, kind);
    return K_OK;
}

int FeatureHisttkRestartAll(fid_tab* fid) {
    if (!fid)
        return K_INVALID_INPUT;
    for (int32_t kind = IDHIST_SURF; kind <= IDHIST_LO; ++kind)
        reset_kind(fid, kind);
    return K_OK;
}

int FeatureHisttkRestart(fid_tab* fid, int32_t kind) {
    if (!fid || !kind_ok(kind)) {
        dbg_err_crash("FeatureHisttkRestart", "unknown idtype");
        return K_INVALID_INPUT;
    }
    if (idhist_table_of(fid, kind).exists())
        sort_by_id(fid, kind);
    return K_OK;
}

int FeatureHisttkBuildIndex(fid_tab* fid, int32_t kind) {
    if (!fid || !kind_ok(kind)) {
        dbg_err_crash("FeatureHisttkBuildIndex", "unknown idtype");
        return K_INVALID_INPUT;
    }
    build_index(fid, kind);
    return K_OK;
}

int FeatureHisttkFreeIndex(int32_t kind, fid_tab* fid) {
    if (!fid || !kind_ok(kind)) {
        dbg_err_crash("FeatureHisttkFreeIndex", "Invalid type");
        return K_INVALID_INPUT;
    }
    if (delayed(fid, kind))
        dbg_err_crash("FeatureHisttkFreeIndex", "%s", desc(kind).delayed_msg);
    release_index(fid, kind);
    // Searching is impossible until the next reset.
    fid->histtk_state |= desc(kind).delayed_bit;
    return K_OK;
}

int FeatureHisttkFree(fid_tab* fid, int32_t kind) {
    const int status = FeatureHisttkFreeIndex(kind, fid);
    if (status != K_OK)
        return status;
    release_kind(fid, kind);
    return K_OK;
}

int FeatureHisttkFreeAll(fid_tab* fid) {
    if (!fid)
        return K_INVALID_INPUT;
    for (int32_t kind = IDHIST_SURF; kind <= IDHIST_LO; ++kind)
        FeatureHisttkFree(fid, kind);
    return K_OK;
}

int32_t FeatureHisttkCount(const fid_tab* fid, int32_t kind) {
    if (!fid || !kind_ok(kind))
        return 0;
    const slots table = idhist_table_of(const_cast<fid_tab*>(fid), kind);
    return table.exists() ? table.count() : 0;
}

int FeatureHisttkResize(fid_tab* fid, int32_t kind, int32_t count) {
    if (!fid || !kind_ok(kind)) {
        dbg_err_crash("FeatureHisttkResize", "Invalid type");
        return K_INVALID_INPUT;
    }
    const int32_t n = FeatureHisttkCount(fid, kind);
    if (count > n || count < 0) {
        dbg_err_crash("FeatureHisttkResize", "illegal call\n");
        return K_INVALID_INPUT;
    }
    if (count == n)
        return K_OK;
    const slots table = idhist_table_of(fid, kind);
    for (int32_t i = count; i < n; ++i)
        rlsmem(*table.slot(i));
    table.truncate(count);
    release_index(fid, kind);
    if (count > 0 && !delayed(fid, kind))
        build_index(fid, kind);
    return K_OK;
}

int FeatureHisttkCopy(fid_tab* src, fid_tab* dst, int32_t kind) {
    if (!kind_ok(kind)) {
        dbg_err_crash("FeatureHisttkCopy", "Invalid type");
        return K_INVALID_INPUT;
    }
    if (!src || !dst)
        return K_INVALID_INPUT;
    if (src == dst)
        return K_OK;
    release_kind(dst, kind);
    const slots from = idhist_table_of(src, kind);
    if (from.exists()) {
        const slots to = idhist_table_of(dst, kind);
        to.create();
        const size_t bytes = sizeof(int32_t) * static_cast<size_t>(desc(kind).words);
        for (int32_t i = 0; i < from.count(); ++i) {
            void* copy = getmem(bytes);
            std::memcpy(copy, *from.slot(i), bytes);
            to.insert(to.count(), copy);
        }
    }
    dst->histtk_state |= src->histtk_state & desc(kind).delayed_bit;
    reset_kind(dst, kind);
    return K_OK;
}

void** FeatureIdhistPosInit(fid_tab* fid, int32_t kind, int use_index, idhist_iter* iter,
                            int32_t start) {
    if (!kind_ok(kind)) {
        dbg_err_crash("FeatureIdhistPosInit", "Illegal idtype");
        return nullptr;
    }
    if (!fid || start < 0)
        return nullptr;
    const slots s = use_index ? idhist_index_of(fid, kind) : idhist_table_of(fid, kind);
    if (iter)
        *iter = idhist_iter{fid, kind, use_index ? 1 : 0, start};
    if (!s.exists() || start >= s.count())
        return nullptr;
    return s.slot(start);
}

void** FeatureIdhistPosNext(idhist_iter* iter) {
    if (!iter || !iter->fid || !kind_ok(iter->kind))
        return nullptr;
    ++iter->position;
    const slots s = iter->use_index ? idhist_index_of(iter->fid, iter->kind)
                                    : idhist_table_of(iter->fid, iter->kind);
    if (!s.exists() || iter->position >= s.count())
        return nullptr;
    return s.slot(iter->position);
}

int FeatureIdhistFindOwner(sld_part* part, int32_t id, int32_t kind, td_feature_record** feature,
                           void** rec) {
    if (!kind_ok(kind))
        return K_INVALID_INPUT;
    if (!part)
        part = get_cur_part();
    if (!part)
        return K_NOT_FOUND;
    // A surface or edge names its feature: no walk needed.
    if ((kind == IDHIST_SURF || kind == IDHIST_EDGE) && id >= 0) {
        const auto* geom = static_cast<const geom_head*>(dbkey_get(part, id));
        const int32_t want = kind == IDHIST_SURF ? OBJ_TYPE_SURFACE : OBJ_TYPE_EDGE;
        if (geom && geom->db_type == want && geom->feat_id != -1) {
            td_feature_record* owner = feat_by_id(part, geom->feat_id);
            if (owner && owner->idtab_ptr) {
                if (feature)
                    *feature = owner;
                return rec ? FeatureIdhistIdhistLow(owner->idtab_ptr, id, kind, rec, nullptr)
                           : K_OK;
            }
        }
    }
    int32_t position = 0;
    for (td_feature_record* f = get_first_feat(part, nullptr); f;) {
        void* found = nullptr;
        if (f->idtab_ptr &&
            FeatureIdhistIdhistLow(f->idtab_ptr, id, kind, &found, nullptr) == K_OK) {
            if (feature)
                *feature = f;
            if (rec)
                *rec = found;
            return K_OK;
        }
        td_feature_record* next = nullptr;
        get_next_feat_ex(part, f, &next, &position);
        f = next;
    }
    return K_NOT_FOUND;
}

int IdhistIdreferencesCollect(const void* hist, int32_t kind, int32_t* count,
                              int32_t references[][4]) {
    if (count)
        *count = 0;
    if (kind == IDNONE) {
        dbg_err_crash("IdhistIdreferencesCollect", "invalid ID type: IDNONE\n");
        return K_INVALID_INPUT;
    }
    if (hist == nullptr || count == nullptr || references == nullptr)
        return K_INVALID_INPUT;
    int32_t obj_type = OBJ_TYPE_MISC;
    if (kind == IDHIST_SURF)
        obj_type = OBJ_TYPE_SURFACE;
    else if (kind == IDHIST_EDGE)
        obj_type = OBJ_TYPE_EDGE;
    else if (kind == IDHIST_LO)
        obj_type = OBJ_TYPE_LOGICAL_OBJECT;
    hist_ref_result refs{};
    const int status = get_hist_ref_in_tab(obj_type, hist, &refs);
    if (status != K_OK)
        return status;
    for (int32_t i = 0; i < refs.count; ++i) {
        references[i][0] = refs.obj_type[i];
        references[i][1] = refs.id[i];
        references[i][2] = refs.slot[i];
        references[i][3] = 0;
    }
    *count = refs.count;
    return K_OK;
}
