// Builders of schema entries for record tables written in C++: one line per stored field, its
// place in the record given by offsetof. The common scalar kinds live here; a family adds the
// builders of its own compound fields beside them.
#pragma once
#include <qb/ugc_dd.h>

#include <cstddef>
#include <cstdint>

namespace ugc_fields {

// Number of entries of a table given as an array.
template <typename T, size_t N>
constexpr int32_t count_of(T (&)[N]) {
    return static_cast<int32_t>(N);
}

constexpr ugc_dd_entry f_int(const char* name, int32_t off, const char* dflt = "0") {
    return {.name = name, .kind = UGC_K_INT32, .default_text = dflt, .mem_offset = off};
}
constexpr ugc_dd_entry f_i16(const char* name, int32_t off, const char* dflt = "0") {
    return {.name = name, .kind = UGC_K_INT16, .default_text = dflt, .mem_offset = off};
}
constexpr ugc_dd_entry f_dbl(const char* name, int32_t off, const char* dflt = "0.0") {
    return {.name = name, .kind = UGC_K_DOUBLE, .default_text = dflt, .mem_offset = off};
}

} // namespace ugc_fields
