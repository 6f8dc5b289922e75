// Builders of schema fields for the section-entity record tables: one line per stored field,
// its place taken from the record by offsetof.
#pragma once
#include <qb/ugc_dd.h>
#include <qb/ugc_dd_fields.h>

#include <cstddef>
#include <cstdint>

#define OFF(record, field) static_cast<int32_t>(offsetof(record, field))

namespace sec_dd {

// Growth step of the growable arrays that entities store.
inline constexpr int32_t k_xar_step = 10;

using ugc_fields::count_of;
using ugc_fields::f_dbl;
using ugc_fields::f_i16;
using ugc_fields::f_int;
// A point or vector: three doubles.
constexpr ugc_dd_entry f_pnt(const char* name, int32_t off) {
    return {.name = name,
            .kind = UGC_K_FIXED | UGC_K_DOUBLE,
            .default_text = "0.0",
            .dim1 = 3,
            .mem_offset = off};
}
// A local system: four rows of three doubles.
constexpr ugc_dd_entry f_sys(const char* name, int32_t off) {
    return {.name = name,
            .kind = UGC_K_FIXED | UGC_K_DOUBLE,
            .default_text = "0.0",
            .dim1 = 4,
            .dim2 = 3,
            .mem_offset = off};
}
// A growable array of doubles, `per` values to an element.
constexpr ugc_dd_entry f_darr(const char* name, int32_t off, int32_t per = 0) {
    return {.name = name,
            .kind = UGC_K_XAR | UGC_K_DOUBLE,
            .default_text = "NULL",
            .dim1 = k_xar_step,
            .dim2 = per,
            .mem_offset = off};
}
// A field whose definition the tables' set-up or a file's adjust gives (include, entity list,
// sub-record): only its name and place.
constexpr ugc_dd_entry place(const char* name, int32_t off) {
    return {.name = name, .mem_offset = off};
}
constexpr ugc_dd_entry include(const char* name, int32_t off) {
    return {.name = name, .kind = UGC_K_INCLUDE, .mem_offset = off};
}

// Written only when its value differs from its default.
ugc_dd_entry* differs_from_default(ugc_dd_entry* field, void* record);
constexpr ugc_dd_entry cond(ugc_dd_entry e) {
    e.kind |= UGC_K_CONDITIONAL;
    e.select = &differs_from_default;
    return e;
}
// Written only when `predicate` answers the field.
constexpr ugc_dd_entry when(ugc_dd_entry e, ugc_select_fn predicate) {
    e.kind |= UGC_K_CONDITIONAL;
    e.select = predicate;
    return e;
}
// Read when the file holds it, never written: it reads as its default otherwise.
constexpr ugc_dd_entry skipped(ugc_dd_entry e) {
    e.kind |= UGC_K_NOT_WRITTEN;
    return e;
}

// Shared between the entity and the text tables.
void place_text_fields(ugc_dd_entry* text);
ugc_dd_entry* text_member_record();
ugc_dd_entry* text_u_member_record();

// A fixed array of n ints; a pointer to one record; a chain of records linked through their first
// word (the section records' builders).
constexpr ugc_dd_entry gs_fixed_int(const char* name, int32_t off, int32_t n,
                                    const char* dflt = "0") {
    return {.name = name,
            .kind = UGC_K_FIXED | UGC_K_INT32,
            .default_text = dflt,
            .dim1 = n,
            .mem_offset = off};
}
template <size_t N>
constexpr ugc_dd_entry gs_rec_ptr(const char* name, int32_t off, int32_t size,
                                  ugc_dd_entry (&members)[N]) {
    return {.name = name,
            .kind = UGC_K_PTR,
            .default_text = "NULL",
            .elem_size = size,
            .members = members,
            .member_count = static_cast<int32_t>(N),
            .mem_offset = off};
}
template <size_t N>
constexpr ugc_dd_entry gs_chain(const char* name, int32_t off, int32_t size,
                                ugc_dd_entry (&members)[N]) {
    return {.name = name,
            .kind = UGC_K_CHAINED | UGC_K_PTR,
            .default_text = "NULL",
            .elem_size = size,
            .members = members,
            .member_count = static_cast<int32_t>(N),
            .mem_offset = off};
}

} // namespace sec_dd
