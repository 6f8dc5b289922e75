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

// A copy of `source` in a block of its own from getmem (released with rlsmem); null for null.
QB_API char16_t* wsdup(const char16_t* source);

// Compares unit by unit: negative, 0 or positive. Null compares as the empty text.
QB_API int wscmp(const char16_t* a, const char16_t* b);

// As wscmp over at most the first `count` units of each text (0 or less compares nothing and
// answers 0).
QB_API int wu_strncmp(const char16_t* a, const char16_t* b, int count);

// Converts UTF-8 `source` into UTF-16 `target` of `capacity` units (terminator included; the
// text is cut at a whole character when it does not fit). Answers `target`; a null source
// gives an empty text. Malformed UTF-8 bytes become U+FFFD.
QB_API char16_t* strtows(const char* source, char16_t* target, size_t capacity);

// Converts UTF-16 `source` into UTF-8 `target` of `capacity` bytes (terminator included; cut
// at a whole character). Answers `target`. Unpaired surrogates become U+FFFD.
QB_API char* wstostr(const char16_t* source, char* target, size_t capacity);

// Compares two narrow texts ignoring the case of the ASCII letters (the same in every locale):
// negative, 0 or positive. Null compares as the empty text.
QB_API int btk_strcasecmp(const char* a, const char* b);

// Case changes in place, of the ASCII letters only, so that a name upper-cased as narrow text
// and then widened equals the same name widened and then upper-cased. Each answers `text`
// (null is allowed and answered).
QB_API char* convert_to_lower(char* text);
QB_API char* tal_cnvrt_to_upper(char* text);
QB_API char16_t* wcnvrt_to_upper(char16_t* text);

// Non-zero when the wide text is null, empty or holds only blanks and tabs.
QB_API int blankstr(const char16_t* text);

// Non-zero when the wide text is null or has no character at all (a blank is a character).
QB_API int empty_string(const char16_t* text);

// Bytes of each text that wstr_ret answers (the terminator included), and how many of them
// one thread holds at a time.
#define QB_WSTR_RET_SIZE 4096
#define QB_WSTR_RET_COUNT 8

// The UTF-8 form of a wide file name, for the narrow file functions: a text of this thread's
// own, valid until QB_WSTR_RET_COUNT further calls on the same thread (so that several names
// may be converted for one call). A name longer than QB_WSTR_RET_SIZE - 1 bytes is cut at a
// whole character; null gives "". Never null.
QB_API const char* wstr_ret(const char16_t* name);

// Non-zero when the UTF-16 unit may stand in a model name. A model name also names its file
// ("name.ext.N"), so refused are: the terminator and other control characters, the
// characters that separate or match parts of a path (/ \ : * ? " < > |), the '.' that starts
// the extension, and the non-characters U+FFFE and U+FFFF. Blanks, letters of every script
// and both halves of a surrogate pair are allowed.
QB_API int is_valid_wc(char16_t c);

QB_END_C
