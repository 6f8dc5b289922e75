// Builders of schema entries for the part store's record tables: one line per field, its place
// taken from the record by offsetof.
#pragma once
#include <qb/ugc_dd.h>
#include <qb/ugc_dd_fields.h>

#include <cstddef>
#include <cstdint>

#define PS_OFF(record, field) static_cast<int32_t>(offsetof(record, field))
#define PS_SIZE(record) static_cast<int32_t>(sizeof(record))

namespace part_dd {

// A field listed by name only: its definition comes from the set-up or an adjust.
constexpr ugc_dd_entry named(const char* name) {
    return {.name = name};
}
using ugc_fields::count_of;
using ugc_fields::f_dbl;
using ugc_fields::f_i16;
using ugc_fields::f_int;
// A fixed array of int32 or double inside the record: d1 (x d2) elements.
constexpr ugc_dd_entry f_iarr(const char* name, int32_t off, int32_t d1, const char* dflt = "0") {
    return {.name = name,
            .kind = UGC_K_FIXED | UGC_K_INT32,
            .default_text = dflt,
            .dim1 = d1,
            .mem_offset = off};
}
constexpr ugc_dd_entry f_darr(const char* name, int32_t off, int32_t d1, int32_t d2 = 0,
                              const char* dflt = "0.0") {
    return {.name = name,
            .kind = UGC_K_FIXED | UGC_K_DOUBLE,
            .default_text = dflt,
            .dim1 = d1,
            .dim2 = d2,
            .mem_offset = off};
}
// A wide text of `len` characters inside the record.
constexpr ugc_dd_entry f_wtext(const char* name, int32_t off, int32_t len,
                               const char* dflt = nullptr) {
    return {
        .name = name, .kind = UGC_K_WCHAR, .default_text = dflt, .dim1 = len, .mem_offset = off};
}
// A pointer to a wide text.
constexpr ugc_dd_entry f_wtext_ptr(const char* name, int32_t off) {
    return {
        .name = name, .kind = UGC_K_PTR | UGC_K_WCHAR, .default_text = "NULL", .mem_offset = off};
}
// A growable int32 (or double) array of the base library.
constexpr ugc_dd_entry f_ixar(const char* name, int32_t off, int32_t step = 0) {
    return {.name = name,
            .kind = UGC_K_XAR | UGC_K_INT32,
            .default_text = "NULL",
            .dim1 = step,
            .mem_offset = off};
}
constexpr ugc_dd_entry f_dxar(const char* name, int32_t off, int32_t step = 0) {
    return {.name = name,
            .kind = UGC_K_XAR | UGC_K_DOUBLE,
            .default_text = "NULL",
            .dim1 = step,
            .mem_offset = off};
}
// A pointer to a sub-record of `size` bytes whose fields are `members`.
template <size_t N>
constexpr ugc_dd_entry f_rec_ptr(const char* name, int32_t off, int32_t size,
                                 ugc_dd_entry (&members)[N]) {
    return {.name = name,
            .kind = UGC_K_PTR,
            .default_text = "NULL",
            .elem_size = size,
            .members = members,
            .member_count = count_of(members),
            .mem_offset = off};
}
// A growable array (`kind` adds UGC_K_PTR for pointers to the records) of sub-records.
template <size_t N>
constexpr ugc_dd_entry f_rec_xar(const char* name, int32_t off, int32_t size,
                                 ugc_dd_entry (&members)[N], int32_t step = 0,
                                 int32_t kind = UGC_K_XAR) {
    return {.name = name,
            .kind = kind,
            .default_text = "NULL",
            .dim1 = step,
            .elem_size = size,
            .members = members,
            .member_count = count_of(members),
            .mem_offset = off};
}
// Read when the file holds it, never written.
constexpr ugc_dd_entry not_written(ugc_dd_entry e) {
    e.kind |= UGC_K_NOT_WRITTEN;
    return e;
}

// The same entry with a read callback run after each of its records.
constexpr ugc_dd_entry with_after_read(ugc_dd_entry e, ugc_record_fn after_read) {
    e.after_read = after_read;
    return e;
}

// A record entry: a record kind with its field list.
template <size_t N>
constexpr ugc_dd_entry record(const char* name, int32_t kind, int32_t size,
                              ugc_dd_entry (&fields)[N], ugc_adjust_fn adjust = nullptr) {
    return {.name = name,
            .kind = kind,
            .default_text = "NULL",
            .elem_size = size,
            .members = fields,
            .member_count = count_of(fields),
            .adjust = adjust};
}

// Sets or clears `bits` in the kind word of the field `name` of `record`, when it lists it.
inline void set_kind_bits(ugc_dd_entry* record, const char* name, int32_t bits, bool on) {
    ugc_dd_entry* field = ugc_find_dd_entry(record, name);
    if (field != nullptr)
        field->kind = on ? (field->kind | bits) : (field->kind & ~bits);
}

} // namespace part_dd
