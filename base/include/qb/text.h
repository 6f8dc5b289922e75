// Narrow (UTF-8) and wide (UTF-16) text of the base library. Wide text is char16_t, ended by
// a 0 unit.
#pragma once
#include <stddef.h>

#include <qb/export.h>

QB_BEGIN_C

// Number of UTF-16 units before the terminator; 0 for null.
QB_API int wslen(const char16_t* text);

// Copies `source` with its terminator into `target`; answers `target`. A null source gives
// an empty text.
QB_API char16_t* wscpy(char16_t* target, const char16_t* source);

// Compares unit by unit: negative, 0 or positive. Null compares as the empty text.
QB_API int wscmp(const char16_t* a, const char16_t* b);

// Converts UTF-8 `source` into UTF-16 `target` of `capacity` units (terminator included; the
// text is cut at a whole character when it does not fit). Answers `target`; a null source
// gives an empty text. Malformed UTF-8 bytes become U+FFFD.
QB_API char16_t* strtows(const char* source, char16_t* target, size_t capacity);

// Converts UTF-16 `source` into UTF-8 `target` of `capacity` bytes (terminator included; cut
// at a whole character). Answers `target`. Unpaired surrogates become U+FFFD.
QB_API char* wstostr(const char16_t* source, char* target, size_t capacity);

QB_END_C
