// The base library's formatter. It implements the C conversions exactly as the C library
// writes them in the "C" locale, whatever locale the process has chosen, and adds %ws for
// UTF-16 text (`const char16_t*`, written as UTF-8; width and precision count characters,
// a surrogate pair being one character) and %wc for one UTF-16 character (a `char16_t`,
// written as UTF-8; half a surrogate pair is written as U+FFFD).
//
// Understood: flags "-+ #0", width and precision as digits or "*", length modifiers
// hh h l ll z j t L, conversions d i u o x X c s p e E f F g G a A and %%. A malformed format
// (an unknown conversion, a length that does not fit the conversion, positional arguments,
// %n, or wchar_t text through %lc/%ls) is reported and answers -1.
#pragma once
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <time.h>

#include <qb/export.h>

QB_BEGIN_C

// Formats into `buffer` of `size` bytes (always terminated when size > 0, and cut at a whole
// UTF-8 character; a null buffer is allowed with size 0, to measure). Answers the length the whole
// text has, as vsnprintf does, or -1 for a malformed format or a text longer than INT_MAX.
QB_API int btk_vsnprintf(char* buffer, size_t size, const char* format, va_list args);

// Formats to a stream; answers the number of bytes written, or -1.
QB_API int btk_vfprintf(FILE* stream, const char* format, va_list args);

// btk_vsnprintf with the arguments in line. The buffer's size is always given, so that a
// long text is cut instead of running past the buffer.
QB_API int btk_sprintf(char* buffer, size_t size, const char* format, ...);
QB_API int tal_sprintf(char* buffer, size_t size, const char* format, ...);

// Formats the narrow `format` and stores the text as UTF-16 in `buffer` of `capacity` units
// (always terminated when capacity > 0; cut at a whole character). Answers the number of
// UTF-16 units the whole text has, or -1 as btk_vsnprintf.
QB_API int tal_wsprintf(char16_t* buffer, size_t capacity, const char* format, ...);

// Reads `text` as sscanf does, with the "C" locale's decimal point whatever the process
// locale is. Answers the number of conversions assigned, or EOF (-1) when the input ends
// before the first conversion; a null text or format is reported and answers EOF.
QB_API int btk_sscanf(const char* text, const char* format, ...);
QB_API int tal_sscanf(const char* text, const char* format, ...);

// strftime in the "C" locale: English names, whatever the process locale is. Answers the
// number of bytes written without the terminator, 0 when the text does not fit or on bad
// input (reported).
QB_API size_t btk_strftime(char* buffer, size_t size, const char* format, const struct tm* time);

// The `ndigits` most significant decimal digits of `value`, rounded as printf's %e rounds:
// `digits` (of `size` bytes) receives them without point or sign, `*decimal_point` the position
// of the decimal point relative to the first digit (1 for 1.5 and for 0, -2 for 0.00125) and
// `*sign` 1 for a value with the sign bit set, else 0. Infinity and NaN give "inf" and "nan"
// with position 0. Answers 0, or -1 for null outputs, `ndigits` below 1 or a buffer shorter
// than ndigits + 1 (reported; nothing is written then).
QB_API int btk_ecvt(double value, int ndigits, int* decimal_point, int* sign, char* digits,
                    size_t size);

QB_END_C
