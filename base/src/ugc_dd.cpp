// Schema entries: finding a record's fields by name and giving them their definitions.
#include <qb/report.h>
#include <qb/ugc_dd.h>

#include <cstring>
#include <type_traits>

// Static schema tables are laid out by the members' declared order; the engine and the kernel's
// tables both rely on it.
static_assert(std::is_standard_layout_v<ugc_dd_entry>);
static_assert(std::is_trivially_copyable_v<ugc_dd_entry>);
static_assert(offsetof(ugc_dd_entry, name) == 0);
static_assert(offsetof(ugc_top_entry, entry) == 0);

namespace {

// The member of `record` named `name`; `routine` names the caller in reports. A name that is
// not listed is no fault: shared adjusts ask every record they serve for the same names.
ugc_dd_entry* find_member(const char* routine, ugc_dd_entry* record, const char* name) {
    if (record == nullptr || name == nullptr) {
        dbg_err_crash(routine, record == nullptr ? "NULL record" : "NULL field name");
        return nullptr;
    }
    if (record->member_count < 0 || (record->member_count > 0 && record->members == nullptr)) {
        dbg_err_crash(routine, "record \"%s\" has a bad member list (count %d)",
                      record->name != nullptr ? record->name : "", record->member_count);
        return nullptr;
    }
    for (int32_t i = 0; i < record->member_count; ++i) {
        ugc_dd_entry* member = &record->members[i];
        if (member->name != nullptr && std::strcmp(member->name, name) == 0)
            return member;
    }
    return nullptr;
}

} // namespace

extern "C" {

ugc_dd_entry* ugc_find_dd_entry(ugc_dd_entry* record, const char* name) {
    return find_member("ugc_find_dd_entry", record, name);
}

ugc_dd_entry* ugc_replace_entry(ugc_dd_entry* record, const char* name,
                                const ugc_dd_entry* definition, int32_t mem_offset) {
    ugc_dd_entry* field = find_member("ugc_replace_entry", record, name);
    if (field == nullptr)
        return nullptr;
    if (definition != nullptr) {
        // The definition may be the field itself or an entry that shares its member list; copy
        // it whole before writing the field.
        ugc_dd_entry replacement = *definition;
        replacement.name = field->name;
        replacement.mem_offset = field->mem_offset;
        *field = replacement;
    }
    if (mem_offset >= 0)
        field->mem_offset = mem_offset;
    return field;
}

ugc_dd_entry* ugc_load_entry(ugc_dd_entry* record, const char* name,
                             const ugc_dd_entry* sub_record) {
    if (sub_record == nullptr) {
        dbg_err_crash("ugc_load_entry", "NULL sub-record for field \"%s\"",
                      name != nullptr ? name : "");
        return nullptr;
    }
    ugc_dd_entry* field = find_member("ugc_load_entry", record, name);
    if (field == nullptr)
        return nullptr;
    // Copied through locals: the sub-record may be the record being loaded into.
    ugc_dd_entry shared = *sub_record;
    field->members = shared.members;
    field->member_count = shared.member_count;
    field->elem_size = shared.elem_size;
    field->on_read_start = shared.on_read_start;
    field->after_read = shared.after_read;
    field->before_write = shared.before_write;
    field->after_write = shared.after_write;
    field->adjust = shared.adjust;
    return field;
}

int ugc_need_to_replace_entry(const ugc_dd_entry* entry) {
    if (entry == nullptr) {
        dbg_err_crash("ugc_need_to_replace_entry", "NULL entry");
        return 0;
    }
    bool has_members = entry->members != nullptr && entry->member_count > 0;
    return entry->kind == 0 && !has_members ? 1 : 0;
}

} // extern "C"
