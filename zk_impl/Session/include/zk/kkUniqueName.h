// Free model names of the session: a name no model of the session name lists has yet.
#pragma once
#include <stdint.h>

#include <qb/xany.h>

// Stem of the names invented from nothing.
inline constexpr const char* kkGenericNameStem = "__quarnel__";

// A free model name for kernel file type `type` (1 assembly, 2 part, -1 free in both lists)
// derived from `base`:
// - `base` set: its name part (folder, extension and version dropped), lower-cased, when free;
//   otherwise that name cut to 27 characters followed by "_" and the first free counter from 1;
// - `base` the null text: "__quarnel__" followed by the first free value of a process-wide
//   counter, which keeps advancing across calls.
// Counters stop below 1000; when none is free the result is the null text. With
// `with_extension`, "." and the type's lower-case extension follow. A type other than -1 that
// has no name list raises ThrowSimple(100).
xstring kkUniqueModelName(int32_t type, const xstring& base, bool with_extension);

// The process-wide counter of invented names, shared with the temporary file names; 0 at load,
// never reset.
int32_t& kkGenericNameCounter();
