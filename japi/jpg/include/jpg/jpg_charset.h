// Character sets and language of the visualisation libraries.
//
// Text inside visualisation files is stored in one character set and text handed through the
// libraries' interface may be in another; conversions go through UTF-16. "Default" and
// "ISO-8859-1" (both ISO 8859-1), "UTF-8", "ASCII" and "WIN-CP1252" are built in; every other set
// is read from its table files under the root directory, "<root>/etc/charset/<name>.m2u" (bytes
// to UTF-16) and ".u2m" (UTF-16 to bytes), on first use.
//
// Conversion never fails: an unmappable character becomes '?', and a set whose tables are
// missing is read and written as ISO 8859-1 after one error report per set (codes 1030 to 1033).
// A set index outside the table of names stands for "Unknown", which has no tables.
//
// Results that are text may be the input itself (when nothing needs converting) or one of two
// shared buffers, valid until the next conversion; copy them with jpgCharSetConvertDup to keep
// them. All state is process-wide and unsynchronised.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Indexes of the built-in names.
#define JPG_CHARSET_UNKNOWN 0
#define JPG_CHARSET_DEFAULT 1
#define JPG_CHARSET_UTF8 2
#define JPG_CHARSET_ASCII 3
#define JPG_CHARSET_ISO8859_1 4
#define JPG_CHARSET_WIN_CP1252 29
#define JPG_CHARSET_BUILTIN_COUNT 36
#define JPG_CHARSET_MAX 46 // built in plus installed

#define JPG_LANGUAGE_DEFAULT 0
#define JPG_LANGUAGE_ENGLISH 14
#define JPG_LANGUAGE_COUNT 52

// Error codes of this service.
#define JPG_ERR_CHARSET_TO_UTF8 1030 // no root directory to look for a set's tables
#define JPG_ERR_CHARSET_CONVERT 1031 // no table to write a set
#define JPG_ERR_CHARSET_TO_WIDE 1032 // no table to read a set
#define JPG_ERR_CHARSET_TRAIL 1033   // a multibyte text ends in a lead byte
#define JPG_ERR_CHARSET_FULL 1034    // no room to install another set

extern int jpgSystemCharSet; // character set of the environment
extern int jpgApiCharSet;    // text passed through the libraries' interface
extern int jpgFileCharSet;   // text written into files
extern int jpgAttrCharSet;   // escaped attribute values of the structure writer

// Names; an index outside the tables answers the name of index 0.
const char* jpgCharSetName(int set);
const char* jpgLanguageName(int language);
int jpgLanguageDefaultCharSet(int language);
int jpgSystemLanguageGet(void);
int jpgLanguageGet(void);

void jpgSystemLanguageInit(void);
int jpgLanguageFromLocale(const char* text);
void jpgLanguageSet(int index);
void jpgLanguageSetByName(const char* name);
void jpgApiCharSetSet(int index);
void jpgCharSetInstall(const char* name);
void jpgFileCharSetSet(int index);

// Conversions of zero-terminated texts; `length` (optional) receives the units or bytes of
// the result without its terminator.
const char16_t* jpgCharSetToWide(int set, const char* text, int* length);
const char* jpgCharSetToUtf8(int set, const char* text, int* length);
const char* jpgCharSetConvert(int to, int from, const char* text, int* length);
char* jpgCharSetConvertDup(int to, int from, const char* text, int* length);

// Building blocks, each into the shared buffers.
const char16_t* jpgUtf8ToWide(const char* text, int* length);
const char16_t* jpgCp1252ToWide(const char* text, int* length);
const char* jpgWideToUtf8(const char16_t* wide, int* length);
const char* jpgLatin1ToUtf8(const char* text, int* length);
const char* jpgCp1252ToUtf8(const char* text, int* length);
// 0 when the table is loaded or its file does not exist, -1 without a root directory.
int jpgCharSetLoadM2U(int set);
int jpgCharSetLoadU2M(int set);

#ifdef __cplusplus
}
#endif
