// The base library's formatter. It implements the C conversions exactly and independently of
// the process locale, and adds %ws for UTF-16 text.
#pragma once
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>

#include <qb/export.h>

QB_BEGIN_C

// Formats into `buffer` of `size` bytes (always terminated when size > 0). Answers the length
// the whole text has, as vsnprintf does, or -1 for a malformed format.
QB_API int btk_vsnprintf(char* buffer, size_t size, const char* format, va_list args);

// Formats to a stream; answers the number of bytes written, or -1.
QB_API int btk_vfprintf(FILE* stream, const char* format, va_list args);

QB_END_C
