// The stored form of a part's key table (dbkey_schema_internal.h). A file keeps the table's kind
// and the lengths of its tables; the records come back under their ids as they are read, and
// the read ends by giving the table the kind and lengths it had when it was stored.
#include "dbkey_schema_internal.h"
#include "part_schema_fields.h"

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <store/dbkey.h>
#include <store/part.h>

#include <algorithm>
#include <utility>

namespace part_dd {
namespace {

ugc_dd_entry g_dbkey_stored_fields[] = {
    f_int("kind", PS_OFF(dbkey_stored, kind), "0"),
    f_int("count", PS_OFF(dbkey_stored, count), "0"),
    f_int("sub_count", PS_OFF(dbkey_stored, sub_count), "0"),
    f_iarr("sub_lengths", PS_OFF(dbkey_stored, sub_lengths), DBKEY_MAX_SUBTABLES)};
static_assert(sizeof(dbkey_stored::sub_lengths) / sizeof(int32_t) == DBKEY_MAX_SUBTABLES);

// The table being written is described in a block of this file; a read gets a block of its own
// from the engine, which the installation frees.
dbkey_stored g_dbkey_written = {};
dbkey_stored* g_dbkey_scratch = nullptr;

// Runs as the field is about to be written, with the part at hand: describes the part's table
// in the block the field writes. A part without a table writes nothing.
ugc_dd_entry* dbkey_describe_for_write(ugc_dd_entry* field, void* record) {
    const auto* part = static_cast<const sld_part*>(record);
    if (part == nullptr || part->tab_key_struct == nullptr)
        return nullptr;
    dbkey_stored& s = g_dbkey_written;
    s = {};
    s.kind = static_cast<unsigned char>(part->tab_key_struct->kind);
    s.count = dbkey_count(part);
    s.sub_count = std::min<int32_t>(dbkey_subtable_count(part), DBKEY_MAX_SUBTABLES);
    for (int32_t sel = 0; sel < s.sub_count; ++sel)
        s.sub_lengths[sel] = dbkey_count_in(part, sel);
    g_dbkey_scratch = &g_dbkey_written;
    return field;
}

bool dbkey_known_kind(int32_t kind) {
    return kind == DBKEY_KIND_HASHED || kind == DBKEY_KIND_PLAIN || kind == DBKEY_KIND_COMPRESSED;
}

// Gives the main table of `part` another kind, every entry kept under its key. The table record
// stays where it is: the features read hold it in their model headers.
int dbkey_change_kind(sld_part* part, char kind) {
    dbkey_table* table = part->tab_key_struct;
    if (table->kind == kind)
        return K_OK;
    const int32_t n = dbkey_count(part);
    sld_part holder{};
    holder.id = part->id;
    holder.type = part->type;
    if (int rc = dbkey_init(&holder, 0, kind); rc != K_OK)
        return rc;
    int rc = kind == DBKEY_KIND_COMPRESSED ? resize_compressed_tabkey(&holder, n)
                                           : dbkey_resize_in(&holder, n, -1, 0);
    for (int32_t key = 0; rc == K_OK && key < n; ++key)
        if (void* record = dbkey_get(part, key); record != nullptr)
            rc = dbkey_put(&holder, record, key);
    if (rc == K_OK) {
        dbkey_table* built = holder.tab_key_struct;
        std::swap(table->kind, built->kind);
        std::swap(table->main_table, built->main_table);
        std::swap(table->compressed, built->compressed);
    }
    dbkey_release(&holder);
    return rc;
}

} // namespace

ugc_dd_entry dbkey_dd_field() {
    return {.name = "tab_key_struct",
            .kind = UGC_K_CONDITIONAL | UGC_K_EXTERNAL | UGC_K_PTR,
            .default_text = "NULL",
            .elem_size = PS_SIZE(dbkey_stored),
            .members = g_dbkey_stored_fields,
            .member_count = count_of(g_dbkey_stored_fields),
            .select = &dbkey_describe_for_write,
            .ext_addr = &g_dbkey_scratch};
}

void dbkey_stored_release() {
    if (g_dbkey_scratch != nullptr && g_dbkey_scratch != &g_dbkey_written)
        rlsmem(g_dbkey_scratch);
    g_dbkey_scratch = nullptr;
}

int dbkey_install_stored(sld_part* part, int64_t limit) {
    if (part == nullptr)
        return K_INVALID_INPUT;
    const bool read = g_dbkey_scratch != nullptr && g_dbkey_scratch != &g_dbkey_written;
    const dbkey_stored s = read ? *g_dbkey_scratch : dbkey_stored{};
    dbkey_stored_release();
    if (part->tab_key_struct == nullptr)
        if (int rc = dbkey_init(part, 0, DBKEY_KIND_HASHED); rc != K_OK)
            return rc;
    if (part->tab_key_struct->kind == DBKEY_KIND_UNSET)
        part->tab_key_struct->kind = DBKEY_KIND_HASHED;
    if (!read)
        return K_OK;
    const int32_t kind = s.kind == DBKEY_KIND_UNSET ? DBKEY_KIND_HASHED : s.kind;
    if (!dbkey_known_kind(kind)) {
        dbg_err_syserr("dbkey_install_stored", "unknown kind %d of the stored key table", kind);
        return K_INVALID_INPUT;
    }
    // Every length the file gives counts against what the file can stand for.
    int64_t total = s.count;
    bool sane = s.count >= 0 && s.sub_count >= 0 && s.sub_count <= DBKEY_MAX_SUBTABLES;
    for (int32_t sel = 0; sane && sel < s.sub_count; ++sel) {
        sane = s.sub_lengths[sel] >= 0 && s.sub_lengths[sel] <= DBKEY_INDEX_MASK + 1;
        total += sane ? s.sub_lengths[sel] : 0;
    }
    if (!sane || total > limit || s.count > DBKEY_INDEX_MASK + 1) {
        dbg_err_syserr("dbkey_install_stored",
                       "the stored key table asks for more keys than the file can hold");
        return K_NO_TABLE;
    }
    if (s.count > dbkey_count(part))
        if (int rc = dbkey_resize_in(part, s.count, -1, 0); rc != K_OK)
            return rc;
    for (int32_t sel = 0; sel < s.sub_count; ++sel)
        if (s.sub_lengths[sel] > dbkey_count_in(part, sel))
            if (int rc = dbkey_resize_in(part, s.sub_lengths[sel], sel, 0); rc != K_OK)
                return rc;
    return dbkey_change_kind(part, static_cast<char>(kind));
}

} // namespace part_dd
