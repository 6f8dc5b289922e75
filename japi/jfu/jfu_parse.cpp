// Token parser of the file utility library: words looked up in a keyword table, numbers,
// quoted strings with optional escapes, single-byte punctuation and configurable comments.
#include "jfu/jfu.h"
#include "jpg/jpg_output.h"

#include <charconv>
#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Character class bits.
const uint8_t kJfuWhite = 1;
const uint8_t kJfuWordStart = 2;
const uint8_t kJfuWordEnd = 4;
const uint8_t kJfuComment = 8;

const char kJfuDefaultWhite[] = " \t\n\r\x1a\x0c";
const char kJfuDefaultWordStart[] = "/\\abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
const char kJfuDefaultWordEnd[] = ",{}()= \t\n\r\x1a\x0c";

// Lower-case copy of a word for case-insensitive lookup; shared by all handles.
char* g_jfu_lower = nullptr;
size_t g_jfu_lower_capacity = 0;

void jfu_class_set(jfuFile* f, const char* set, uint8_t bit) {
    f->classes[0] |= bit; // the terminator belongs to every set
    for (const unsigned char* p = (const unsigned char*)set; *p; ++p)
        f->classes[*p] |= bit;
}

bool jfu_is_digit(int c) {
    return c >= '0' && c <= '9';
}

int jfu_hex_value(int c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Skips the body of comment kind k, its end marker included: 0, or EOF.
int jfu_skip_comment(jfuFile* f, int k) {
    const unsigned char* end = f->comment_end[k];
    for (;;) {
        int c = ijfuGetc(f);
        if (c == EOF)
            return EOF;
        if (c == '\n')
            ++f->line;
        if (end[0] == 0) {
            if (c == '\n')
                return 0;
            continue;
        }
        while (c == end[0]) {
            if (end[1] == 0)
                return 0;
            int d = ijfuGetc(f);
            if (d == EOF)
                return EOF;
            if (d == '\n')
                ++f->line;
            if (d == end[1])
                return 0;
            c = d; // "**/" : the second '*' may start the end marker
        }
    }
}

// Tries the comment kinds (newest first) on byte c that was just read: 1 when a comment was
// skipped, 0 when c starts none, EOF at the end of the file inside a comment.
int jfu_try_comment(jfuFile* f, int c) {
    for (int k = f->comment_count - 1; k >= 0; --k) {
        const unsigned char* start = f->comment_start[k];
        if (start[0] != (unsigned char)c)
            continue;
        if (start[1] != 0) {
            int d = ijfuGetc(f);
            if (d != (int)start[1]) {
                if (d != EOF)
                    jfuFileUngetc(f, d);
                continue;
            }
        }
        return jfu_skip_comment(f, k) == EOF ? EOF : 1;
    }
    return 0;
}

// Skips white space and comments; answers the first other byte, or EOF.
int jfu_skip_space(jfuFile* f) {
    for (;;) {
        int c = ijfuGetc(f);
        if (c == EOF)
            return EOF;
        if (f->classes[(unsigned char)c] & kJfuWhite) {
            if (c == '\n')
                ++f->line;
            continue;
        }
        if (f->classes[(unsigned char)c] & kJfuComment) {
            int r = jfu_try_comment(f, c);
            if (r == EOF)
                return EOF;
            if (r == 1)
                continue;
        }
        return c;
    }
}

// One escape sequence after a backslash inside a quoted string; adds the byte (if any) to the
// token text. EOF at the end of the file.
int jfu_escape(jfuFile* f) {
    int c = ijfuGetc(f);
    if (c == EOF)
        return EOF;
    switch (c) {
    case '\n':
        ++f->line;
        return 0;
    case '"':
    case '\\':
        ijfuTextAdd(f, c);
        return 0;
    case 'b':
        ijfuTextAdd(f, 8);
        return 0;
    case 'n':
        ijfuTextAdd(f, 10);
        return 0;
    case 'r':
        ijfuTextAdd(f, 13);
        return 0;
    case 't':
        ijfuTextAdd(f, 9);
        return 0;
    default:
        break;
    }
    if (!jfu_is_digit(c)) {
        jpgErrorReport(JFU_ERR_ESCAPE, 2, "Unknown \\ directive.\n");
        ijfuTextAdd(f, c);
        return 0;
    }
    int d = ijfuGetc(f);
    if (d == EOF)
        return EOF;
    if (d == 'x' || d == 'X') {
        int h1 = ijfuGetc(f);
        if (h1 == EOF)
            return EOF;
        int v1 = jfu_hex_value(h1);
        if (v1 < 0) {
            jpgErrorReport(JFU_ERR_HEX1, 2, "Error in hex string.\n");
            ijfuTextAdd(f, '?');
            return 0;
        }
        int h2 = ijfuGetc(f);
        if (h2 == EOF)
            return EOF;
        int v2 = jfu_hex_value(h2);
        if (v2 < 0) {
            jpgErrorReport(JFU_ERR_HEX2, 2, "Error in hex string.\n");
            ijfuTextAdd(f, v1);
            return 0;
        }
        ijfuTextAdd(f, v1 * 16 + v2);
        return 0;
    }
    // Three octal digits: c, d and one more.
    if (c > '7') {
        jfuFileUngetc(f, d); // not part of the escape
        jpgErrorReport(JFU_ERR_OCT1, 2, "Error in octal string.\n");
        ijfuTextAdd(f, 0);
        return 0;
    }
    int value = c - '0';
    if (d < '0' || d > '7') {
        jpgErrorReport(JFU_ERR_OCT2, 2, "Error in octal string.");
        ijfuTextAdd(f, value);
        return 0;
    }
    value = value * 8 + (d - '0');
    int e = ijfuGetc(f);
    if (e == EOF)
        return EOF;
    if (e < '0' || e > '7') {
        jpgErrorReport(JFU_ERR_OCT3, 2, "Error in octal string");
        ijfuTextAdd(f, value);
        return 0;
    }
    ijfuTextAdd(f, (value * 8 + (e - '0')) & 0xff);
    return 0;
}

// One quoted string body after its opening quote, appended to the token text: 0, or EOF when
// the file ends inside it.
int jfu_string_body(jfuFile* f) {
    for (;;) {
        int c = ijfuGetc(f);
        if (c == EOF)
            return EOF;
        if (c == '"')
            return 0;
        if (f->flags & JFU_ESCAPES) {
            if (c == '\\') {
                if (jfu_escape(f) == EOF)
                    return EOF;
                continue;
            }
        } else if (c == '\r') {
            // Raw text is read as jfuFileReadUntil reads it: CR and CR LF become LF.
            int d = ijfuGetc(f);
            if (d != '\n' && d != EOF)
                jfuFileUngetc(f, d);
            c = '\n';
        }
        if (c == '\n')
            ++f->line;
        ijfuTextAdd(f, c);
    }
}

// A quoted string after its opening quote: the kind.
int jfu_string(jfuFile* f) {
    ijfuTextClear(f);
    if (jfu_string_body(f) == EOF)
        return JFU_TOKEN_ERROR;
    while (f->flags & JFU_JOIN_STRINGS) {
        int next = jfu_skip_space(f);
        if (next != '"') {
            if (next != EOF)
                jfuFileUngetc(f, next);
            break;
        }
        if (jfu_string_body(f) == EOF)
            return JFU_TOKEN_ERROR;
    }
    return JFU_TOKEN_STRING;
}

// A number or a sign-like byte starting with `first`: the kind.
int jfu_number(jfuFile* f, int first) {
    ijfuTextClear(f);
    ijfuTextAdd(f, first);
    bool hex = false, exponent = false, point = first == '.', exp_sign = false;
    for (;;) {
        int c = ijfuGetc(f);
        if (c == EOF)
            break;
        int lc = (c >= 'A' && c <= 'Z') ? c + 32 : c;
        bool accept = false;
        if (lc == 'x' && !hex && f->text_length == 1 && f->text[0] == '0') {
            hex = true;
            accept = true;
        } else if (c == 'D' && point && !exponent && !hex) {
            c = 'e'; // a Fortran exponent
            exponent = true;
            accept = true;
        } else if (lc == 'e' && !exponent && !hex) {
            exponent = true;
            accept = true;
        } else if (c == '.' && !point && !hex) {
            point = true;
            accept = true;
        } else if ((c == '+' || c == '-') && exponent && !exp_sign) {
            exp_sign = true;
            accept = true;
        } else if (jfu_is_digit(c)) {
            accept = true;
        } else if (hex && jfu_hex_value(c) >= 0) {
            accept = true;
        }
        if (!accept) {
            jfuFileUngetc(f, c);
            break;
        }
        ijfuTextAdd(f, c);
    }
    const char* t = f->text;
    int n = f->text_length;
    if (hex) {
        uint32_t v = 0;
        for (int i = 2; i < n; ++i)
            v = v * 16u + (uint32_t)jfu_hex_value((unsigned char)t[i]);
        f->number = (double)v;
        f->integer = (int32_t)v;
        return JFU_TOKEN_NUMBER;
    }
    if (jfu_is_digit((unsigned char)t[0]) || (n > 1 && jfu_is_digit((unsigned char)t[1])) ||
        (n > 2 && t[1] == '.' && jfu_is_digit((unsigned char)t[2]))) {
        int last = n - 1;
        while (last >= 0 && !jfu_is_digit((unsigned char)t[last]))
            --last;
        const char* from = t;
        if (*from == '+')
            ++from; // the converter takes no plus sign
        double v = 0.0;
        std::from_chars_result r = std::from_chars(from, t + last + 1, v);
        if (r.ec == std::errc::result_out_of_range) {
            v = from[0] == '-' ? -HUGE_VAL : HUGE_VAL;
            // A tiny magnitude underflows towards zero instead.
            const char* e = strpbrk(from, "eE");
            if (e && e[1] == '-')
                v = 0.0;
        } else if (r.ec != std::errc()) {
            v = 0.0;
        }
        f->number = v;
        double tr = trunc(v);
        f->integer = tr >= 2147483647.0    ? INT32_MAX
                     : tr <= -2147483648.0 ? INT32_MIN
                     : isnan(tr)           ? 0
                                           : (int32_t)tr;
        return JFU_TOKEN_NUMBER;
    }
    if (n == 1)
        return (unsigned char)t[0];
    return JFU_TOKEN_STRING;
}

// A word starting with `first`: a keyword's code or a string.
int jfu_word(jfuFile* f, int first) {
    ijfuTextClear(f);
    ijfuTextAdd(f, first);
    for (;;) {
        int c = ijfuGetc(f);
        if (c == EOF)
            break;
        if (f->classes[(unsigned char)c] & kJfuWordEnd) {
            jfuFileUngetc(f, c);
            break;
        }
        ijfuTextAdd(f, c);
    }
    const char* word = f->text;
    if (f->flags & JFU_NOCASE) {
        if (g_jfu_lower_capacity < (size_t)f->text_length + 1) {
            g_jfu_lower_capacity = (size_t)f->text_length + 1;
            g_jfu_lower = (char*)jpgRealloc(g_jfu_lower, g_jfu_lower_capacity);
        }
        for (int i = 0; i <= f->text_length; ++i) {
            char c = f->text[i];
            g_jfu_lower[i] = (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c;
        }
        word = g_jfu_lower;
    }
    for (jfuKeyword* k = f->table; k && k->text && k->text[0]; ++k)
        if (k->length == f->text_length && memcmp(k->text, word, (size_t)k->length) == 0)
            return k->code;
    return JFU_TOKEN_STRING;
}

} // namespace

extern "C" {

int jfuFileParseInit(jfuFile* file, int flags, const char* whiteSpace, const char* wordStart,
                     const char* wordEnd, jfuKeyword* keywords) {
    if (!file || (file->flags & JFU_WRITE) || !keywords)
        return -1;
    file->flags = ((uint32_t)flags | (file->flags & ~(uint32_t)JFU_TAGS)) | JFU_READ | JFU_PARSER;
    if (file->flags & JFU_NEUTRAL_LOCALE)
        jfuFileSetNumericLocale(file);
    memset(file->classes, 0, sizeof file->classes);
    jfu_class_set(file, whiteSpace ? whiteSpace : kJfuDefaultWhite, kJfuWhite);
    jfu_class_set(file, wordStart ? wordStart : kJfuDefaultWordStart, kJfuWordStart);
    jfu_class_set(file, wordEnd ? wordEnd : kJfuDefaultWordEnd, kJfuWordEnd);
    for (int k = 0; k < file->comment_count; ++k)
        file->classes[file->comment_start[k][0]] |= kJfuComment;
    for (jfuKeyword* k = keywords; k->text && k->text[0]; ++k) {
        k->length = (int32_t)strlen(k->text);
        if (file->flags & JFU_NOCASE)
            for (const char* c = k->text; *c; ++c)
                if (*c >= 'A' && *c <= 'Z')
                    jpgFatal("Found upper case letter in jfu case insensitive token\n");
    }
    file->table = keywords;
    file->token_kind = 0;
    ijfuTextClear(file);
    return 0;
}

void jfuFileParseAddComment(jfuFile* file, const char* start, const char* end) {
    if (!file || !start || !start[0])
        return;
    if (strlen(start) > 2)
        jpgFatal("Invalid start comment given to jfuFileParseAddComment - too long\n");
    if (end && strlen(end) > 2)
        jpgFatal("Invalid end comment given to jfuFileParseAddComment - too long\n");
    int n = file->comment_count + 1;
    file->comment_start = (unsigned char(*)[2])jpgRealloc(file->comment_start,
                                                          (size_t)n * sizeof *file->comment_start);
    file->comment_end =
        (unsigned char(*)[2])jpgRealloc(file->comment_end, (size_t)n * sizeof *file->comment_end);
    file->comment_start[n - 1][0] = (unsigned char)start[0];
    file->comment_start[n - 1][1] = (unsigned char)start[1];
    file->comment_end[n - 1][0] = end && end[0] ? (unsigned char)end[0] : 0;
    file->comment_end[n - 1][1] = end && end[0] ? (unsigned char)end[1] : 0;
    file->comment_count = n;
    file->classes[(unsigned char)start[0]] |= kJfuComment;
}

int jfuFileParseNext(jfuFile* file) {
    if (!file || !(file->flags & JFU_PARSER))
        return JFU_TOKEN_ERROR;
    if (file->flags & JFU_PUSHED_BACK) {
        file->flags &= ~(uint32_t)JFU_PUSHED_BACK;
        return file->token_kind;
    }
    int c = jfu_skip_space(file);
    int kind;
    if (c == EOF) {
        ijfuTextClear(file);
        kind = JFU_TOKEN_EOF;
    } else if (c == '"') {
        kind = jfu_string(file);
    } else if (c == '+' || c == '-' || c == '.' || jfu_is_digit(c)) {
        kind = jfu_number(file, c);
    } else if (file->classes[(unsigned char)c] & kJfuWordStart) {
        kind = jfu_word(file, c);
    } else {
        ijfuTextClear(file);
        ijfuTextAdd(file, c);
        kind = (unsigned char)c;
    }
    file->token_kind = kind;
    return kind;
}

int jfuFileParseUnget(jfuFile* file) {
    if (!file || (file->flags & JFU_PUSHED_BACK))
        return -1;
    file->flags |= JFU_PUSHED_BACK;
    return 0;
}

const char* jfuFileParseTokenText(jfuFile* file) {
    if (!file)
        return "PARSER_ERROR";
    if (file->token_kind == JFU_TOKEN_EOF)
        return "PARSER_EOF";
    if (file->token_kind == JFU_TOKEN_ERROR)
        return "PARSER_ERROR";
    return file->text ? file->text : "";
}

int jfuFileParseInts(jfuFile* file, int n, int32_t* out) {
    if (!out && n > 0)
        return -1;
    for (int i = 0; i < n; ++i) {
        if (jfuFileParseNext(file) != JFU_TOKEN_NUMBER)
            return -1;
        out[i] = file->integer;
        if (file->number != (double)file->integer)
            return -1;
    }
    return 0;
}

int jfuFileParseFloats(jfuFile* file, int n, float* out) {
    if (!out && n > 0)
        return -1;
    for (int i = 0; i < n; ++i) {
        if (jfuFileParseNext(file) != JFU_TOKEN_NUMBER)
            return -1;
        out[i] = (float)file->number;
    }
    return 0;
}

int jfuFileParseDoubles(jfuFile* file, int n, double* out) {
    if (!out && n > 0)
        return -1;
    for (int i = 0; i < n; ++i) {
        if (jfuFileParseNext(file) != JFU_TOKEN_NUMBER)
            return -1;
        out[i] = file->number;
    }
    return 0;
}

int jfuFileReadUntil(jfuFile* file, int byte) {
    if (!file)
        return -1;
    ijfuTextClear(file);
    for (;;) {
        int c = ijfuGetc(file);
        if (c == EOF)
            return -1;
        if (c == '\r') {
            int d = ijfuGetc(file);
            if (d != '\n' && d != EOF)
                jfuFileUngetc(file, d);
            c = '\n';
        }
        if (c == '\n')
            ++file->line;
        if (c == (unsigned char)byte)
            return 0; // the final byte is not kept: the terminator stands in its place
        ijfuTextAdd(file, c);
    }
}

int jfuFileReadLine(jfuFile* file) {
    return jfuFileReadUntil(file, '\n');
}

} // extern "C"
