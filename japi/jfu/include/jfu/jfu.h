// File utility library of the visualisation file readers and writers: one file handle for
// plain and gzip-compressed sections, writing with optional byte swapping, section reopening,
// a token parser for keyword-based text formats and a tag parser for XML-like files.
//
// One thread per handle; the byte-swap scratch buffer and the lower-case copy of the keyword
// lookup are shared by all handles and not locked.
#pragma once

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

// Flags of a handle.
#define JFU_READ 0x1
#define JFU_WRITE 0x2
#define JFU_PARSER 0x4
#define JFU_TAGS 0x8
#define JFU_TEXT 0x10
#define JFU_NEUTRAL_LOCALE 0x20
#define JFU_COMPRESSED 0x40
#define JFU_SWAP_REQUEST 0x100
#define JFU_NOCASE 0x400
#define JFU_ESCAPES 0x800
#define JFU_JOIN_STRINGS 0x1000
#define JFU_CALLER_STREAM 0x10000
#define JFU_SWAP 0x20000
#define JFU_PUSHED_BACK 0x80000

// Token kinds besides keyword codes and single bytes.
#define JFU_TOKEN_ERROR -1
#define JFU_TOKEN_EOF -2
#define JFU_TOKEN_STRING -3
#define JFU_TOKEN_NUMBER -4

// Tag parser events.
#define JFU_TAG_START 1
#define JFU_TAG_END 2
#define JFU_TAG_ATTRIBUTE 3
#define JFU_TAG_VALUE 4
#define JFU_TAG_EOF -2
#define JFU_TAG_ERROR -1

// Error codes.
#define JFU_ERR_HEX1 2005
#define JFU_ERR_HEX2 2006
#define JFU_ERR_OCT3 2007
#define JFU_ERR_OCT2 2008
#define JFU_ERR_OCT1 2009
#define JFU_ERR_ESCAPE 2010
#define JFU_ERR_INFLATE 2013
#define JFU_ERR_REOPEN_BAD 2014
#define JFU_ERR_REOPEN_SIZE 2015
#define JFU_ERR_REOPEN_FD 2016
#define JFU_ERR_REOPEN_GZ 2017
#define JFU_ERR_REOPEN_UPDATE 2018
#define JFU_ERR_TAG 2019
#define JFU_ERR_TAG_LT 2020
#define JFU_ERR_EOF_COMMENT 2021
#define JFU_ERR_EOF_DECL 2022
#define JFU_ERR_END_TAG 2023
#define JFU_ERR_EOF_NAME 2024
#define JFU_ERR_TAG_GT 2025
#define JFU_ERR_SLASH 2026
#define JFU_ERR_EQUALS 2027
#define JFU_ERR_EOF_ATTR 2028
#define JFU_ERR_EOF_VALUE 2029

#define JFU_FORMAT_BUFFER 8192
#define JFU_TEXT_START 256
#define JFU_TEXT_GROWTH 48
#define JFU_PUSHBACK_MAX 4

// A keyword or tag table entry; an entry with empty (or null) text ends the table. The length
// is filled in by the set-up.
typedef struct jfuKeyword {
    int32_t code;
    int32_t length;
    const char* text;
} jfuKeyword;

typedef struct jfuFile {
    char* path;
    uint32_t flags;
    FILE* stream;
    void* gz_writer;           // gzFile of the current compressed section
    void* inflater;            // reading: z_stream of a compressed file, or null
    unsigned char* in_buffer;  // reading: compressed bytes
    unsigned char* out_buffer; // reading: inflated bytes
    int32_t out_pos;
    int32_t out_len;
    int32_t inflate_done;
    int64_t start_offset;
    int64_t bytes_written;
    char* format_buffer;
    char* saved_locale;
    int32_t pending_count;
    unsigned char pending[JFU_PUSHBACK_MAX];
    int32_t any_read;
    int32_t line;
    uint8_t classes[256];
    int32_t comment_count;
    unsigned char (*comment_start)[2]; // second byte 0 for a one-byte marker
    unsigned char (*comment_end)[2];   // first byte 0 for a comment to the end of the line
    int32_t token_kind;
    double number;
    int32_t integer;
    char* text;
    int32_t text_length;
    int32_t text_capacity;
    jfuKeyword* table;
    int32_t last_event;
    int32_t open_tag;
    int32_t in_tag; // a start tag is open for attributes
} jfuFile;

// Registers the "jfu" and "zlib" channels once.
void jfuLibraryInit(void);

// Opening and closing (0x2 in the flags opens for writing, else for reading).
jfuFile* ijfuFileOpen(const char* path, FILE* stream, int flags);
jfuFile* jfuFileOpen(const char* path, FILE* stream, int flags);
jfuFile* jfuFileOpenWrite(const char* path, int flags);
int jfuFileClose(jfuFile* file);
void jfuFileSetNumericLocale(jfuFile* file);

// Reading.
int jfuFileRead(jfuFile* file, int count, int size, void* buffer);
int jfuFileUngetc(jfuFile* file, int byte);

// Writing.
int jfuFileWrite(jfuFile* file, int count, int size, const void* data);
int jfuFileWriteString(jfuFile* file, const char* text);
int jfuFilePrintf(jfuFile* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
int jfuFileWrite1(jfuFile* file, int value);
int jfuFileWrite2(jfuFile* file, int value);
int jfuFileWrite4(jfuFile* file, int value);
int jfuFileWriteReopen(jfuFile* file, int flags, int64_t offset, int64_t* sizeOut);

// Token parser.
int jfuFileParseInit(jfuFile* file, int flags, const char* whiteSpace, const char* wordStart,
                     const char* wordEnd, jfuKeyword* keywords);
void jfuFileParseAddComment(jfuFile* file, const char* start, const char* end);
int jfuFileParseNext(jfuFile* file);
int jfuFileParseUnget(jfuFile* file);
const char* jfuFileParseTokenText(jfuFile* file);
int jfuFileParseInts(jfuFile* file, int n, int32_t* out);
int jfuFileParseFloats(jfuFile* file, int n, float* out);
int jfuFileParseDoubles(jfuFile* file, int n, double* out);
int jfuFileReadUntil(jfuFile* file, int byte);
int jfuFileReadLine(jfuFile* file);

// Tag parser.
jfuFile* jfuTagOpen(const char* path, FILE* stream, int flags, jfuKeyword* tags);
int jfuTagInit(jfuFile* file, int flags, jfuKeyword* tags);
int jfuTagNext(jfuFile* file);
const char* jfuTagName(jfuFile* file);
int jfuTagError(jfuFile* file, int expectedKind, int expectedCode);

// Internal to the library: the next byte (EOF at the end) and the token text buffer.
int ijfuGetc(jfuFile* file);
void ijfuTextClear(jfuFile* file);
void ijfuTextAdd(jfuFile* file, int byte);

#ifdef __cplusplus
}
#endif
