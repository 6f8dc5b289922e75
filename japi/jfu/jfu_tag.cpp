// Tag parser of the file utility library: XML-like files read as a stream of start tags,
// attributes, text values and end tags, names looked up in the caller's table.
#include "jfu/jfu.h"
#include "jpg/jpg_output.h"

#include <stdlib.h>
#include <string.h>

namespace {

bool jfu_tag_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 26 || c == 12;
}

int jfu_tag_lookup(const jfuFile* f) {
    for (const jfuKeyword* k = f->table; k && k->text && k->text[0]; ++k)
        if (k->length == f->text_length && memcmp(k->text, f->text, (size_t)k->length) == 0)
            return k->code;
    return 0;
}

int jfu_tag_getc(jfuFile* f) {
    int c = ijfuGetc(f);
    if (c == '\n')
        ++f->line;
    return c;
}

void jfu_tag_unget(jfuFile* f, int c) {
    if (c == EOF)
        return;
    if (c == '\n')
        --f->line; // counted again when read again
    jfuFileUngetc(f, c);
}

int jfu_tag_fail(jfuFile* f, int code, const char* format) {
    jpgErrorReport(code, 1, format, f->path, (int)f->line);
    f->last_event = JFU_TAG_ERROR;
    f->in_tag = 0;
    return JFU_TAG_ERROR;
}

int jfu_tag_event(jfuFile* f, int event) {
    f->last_event = event;
    return event;
}

// Decodes the entities of a quoted value in place.
void jfu_tag_decode(jfuFile* f) {
    char* t = f->text;
    int out = 0;
    for (int i = 0; i < f->text_length;) {
        if (t[i] == '&') {
            if (i + 1 < f->text_length && t[i + 1] == '#') {
                int j = i + 2, v = 0;
                bool any = false;
                while (j < f->text_length && t[j] >= '0' && t[j] <= '9') {
                    v = (v * 10 + (t[j] - '0')) & 0xffff;
                    ++j;
                    any = true;
                }
                if (any) {
                    if (j < f->text_length && t[j] == ';')
                        ++j;
                    t[out++] = (char)v;
                    i = j;
                    continue;
                }
            }
            static const struct {
                const char* name;
                char c;
            } entities[] = {{"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}};
            bool done = false;
            for (const auto& e : entities) {
                size_t n = strlen(e.name);
                if ((size_t)(f->text_length - i) >= n && memcmp(t + i, e.name, n) == 0) {
                    t[out++] = e.c;
                    i += (int)n;
                    done = true;
                    break;
                }
            }
            if (done)
                continue;
        }
        t[out++] = t[i++];
    }
    f->text_length = out;
    t[out] = '\0';
}

} // namespace

extern "C" {

int jfuTagInit(jfuFile* file, int flags, jfuKeyword* tags) {
    if (!file || (file->flags & JFU_WRITE) || !tags)
        return -1;
    file->flags = ((uint32_t)flags | (file->flags & ~(uint32_t)JFU_PARSER)) | JFU_READ | JFU_TAGS;
    jfuFileSetNumericLocale(file);
    for (jfuKeyword* k = tags; k->text && k->text[0]; ++k)
        k->length = (int32_t)strlen(k->text);
    file->table = tags;
    file->token_kind = 0;
    file->last_event = 0;
    file->open_tag = 0;
    file->in_tag = 0;
    ijfuTextClear(file);
    return 0;
}

jfuFile* jfuTagOpen(const char* path, FILE* stream, int flags, jfuKeyword* tags) {
    if (!tags)
        return nullptr;
    jfuFile* f = jfuFileOpen(path, stream, flags);
    if (!f)
        return nullptr;
    if (jfuTagInit(f, flags, tags) != 0) {
        jfuFileClose(f);
        return nullptr;
    }
    return f;
}

int jfuTagNext(jfuFile* f) {
    if (!f || !(f->flags & JFU_TAGS))
        return JFU_TAG_ERROR;
    for (;;) {
        int c = jfu_tag_getc(f);
        while (c != EOF && jfu_tag_space(c))
            c = jfu_tag_getc(f);
        if (c == EOF)
            return jfu_tag_event(f, JFU_TAG_EOF);
        if (c == '<') {
            if (f->in_tag)
                return jfu_tag_fail(f, JFU_ERR_TAG_LT, "Unexpected '<' in file %s on line %d\n");
            int d = jfu_tag_getc(f);
            if (d == EOF) {
                f->last_event = JFU_TAG_ERROR;
                return JFU_TAG_ERROR;
            }
            if (d == '!') {
                int e1 = jfu_tag_getc(f);
                int e2 = e1 == '-' ? jfu_tag_getc(f) : EOF;
                if (e1 == '-' && e2 == '-') {
                    // A comment: through the first '>' preceded by "--".
                    int dashes = 0;
                    for (;;) {
                        int x = jfu_tag_getc(f);
                        if (x == EOF)
                            return jfu_tag_fail(f, JFU_ERR_EOF_COMMENT,
                                                "Unexpected <EOF> in file %s on line %d\n");
                        if (x == '>' && dashes >= 2)
                            break;
                        dashes = x == '-' ? dashes + 1 : 0;
                    }
                    continue;
                }
                // A declaration: through the next '>' (the bytes looked at may be it).
                int x = e2 != EOF ? e2 : e1;
                while (x != '>') {
                    if (x == EOF)
                        return jfu_tag_fail(f, JFU_ERR_EOF_DECL,
                                            "Unexpected <EOF> in file %s on line %d\n");
                    x = jfu_tag_getc(f);
                }
                continue;
            }
            if (d == '?') {
                int x = jfu_tag_getc(f);
                while (x != '>') {
                    if (x == EOF)
                        return jfu_tag_fail(f, JFU_ERR_EOF_DECL,
                                            "Unexpected <EOF> in file %s on line %d\n");
                    x = jfu_tag_getc(f);
                }
                continue;
            }
            ijfuTextClear(f);
            if (d == '/') {
                for (;;) {
                    int x = jfu_tag_getc(f);
                    if (x == '>')
                        break;
                    if (x == EOF || jfu_tag_space(x) || x == '<') {
                        jfu_tag_unget(f, x);
                        return jfu_tag_fail(f, JFU_ERR_END_TAG,
                                            "expected '>' in file %s on line %d\n");
                    }
                    ijfuTextAdd(f, x);
                }
                f->token_kind = jfu_tag_lookup(f);
                return jfu_tag_event(f, JFU_TAG_END);
            }
            int x = d;
            while (x != EOF && !jfu_tag_space(x) && x != '<' && x != '>') {
                ijfuTextAdd(f, x);
                x = jfu_tag_getc(f);
            }
            if (x == EOF)
                return jfu_tag_fail(f, JFU_ERR_EOF_NAME,
                                    "Unexpected <EOF> in file %s on line %d\n");
            f->token_kind = jfu_tag_lookup(f);
            if (x == '<')
                jfu_tag_unget(f, x);
            if (x != '>') {
                f->in_tag = 1;
                f->open_tag = f->token_kind;
            }
            return jfu_tag_event(f, JFU_TAG_START);
        }
        if (c == '>') {
            if (!f->in_tag)
                return jfu_tag_fail(f, JFU_ERR_TAG_GT, "Unexpected '>' in file %s on line %d\n");
            f->in_tag = 0;
            f->open_tag = 0;
            continue;
        }
        if (f->in_tag) {
            if (c == '/') {
                int d = jfu_tag_getc(f);
                if (d != '>') {
                    jfu_tag_unget(f, d);
                    return jfu_tag_fail(f, JFU_ERR_SLASH, "Expected '>' in file %s on line %d\n");
                }
                f->token_kind = f->open_tag;
                f->in_tag = 0;
                f->open_tag = 0;
                return jfu_tag_event(f, JFU_TAG_END);
            }
            ijfuTextClear(f);
            int x = c;
            while (x != EOF && x != '=' && x != '/' && !jfu_tag_space(x) && x != '<' && x != '>') {
                ijfuTextAdd(f, x);
                x = jfu_tag_getc(f);
            }
            if (x != '=') {
                jfu_tag_unget(f, x);
                return jfu_tag_fail(f, JFU_ERR_EQUALS, "Expected '=' in file %s on line %d\n");
            }
            int code = jfu_tag_lookup(f);
            ijfuTextClear(f);
            int v = jfu_tag_getc(f);
            if (v == '"') {
                for (;;) {
                    int y = jfu_tag_getc(f);
                    if (y == EOF)
                        return jfu_tag_fail(f, JFU_ERR_EOF_ATTR,
                                            "Unexpected <EOF> in file %s on line %d\n");
                    if (y == '"')
                        break;
                    ijfuTextAdd(f, y);
                }
                jfu_tag_decode(f);
            } else {
                int y = v;
                while (y != EOF && !jfu_tag_space(y) && y != '=' && y != '/' && y != '<' &&
                       y != '>') {
                    ijfuTextAdd(f, y);
                    y = jfu_tag_getc(f);
                }
                if (y == EOF)
                    return jfu_tag_fail(f, JFU_ERR_EOF_ATTR,
                                        "Unexpected <EOF> in file %s on line %d\n");
                jfu_tag_unget(f, y);
            }
            f->token_kind = code;
            return jfu_tag_event(f, JFU_TAG_ATTRIBUTE);
        }
        // A text value up to the next '<' or '>', trimmed, not decoded.
        ijfuTextClear(f);
        int x = c;
        while (x != '<' && x != '>') {
            if (x == EOF)
                return jfu_tag_fail(f, JFU_ERR_EOF_VALUE,
                                    "Unexpected <EOF> in file %s on line %d\n");
            ijfuTextAdd(f, x);
            x = jfu_tag_getc(f);
        }
        jfu_tag_unget(f, x);
        while (f->text_length > 0 && jfu_tag_space((unsigned char)f->text[f->text_length - 1]))
            f->text[--f->text_length] = '\0';
        return jfu_tag_event(f, JFU_TAG_VALUE);
    }
}

const char* jfuTagName(jfuFile* file) {
    if (!file || file->token_kind == 0)
        return "<UNKNOWN>";
    for (const jfuKeyword* k = file->table; k && k->text && k->text[0]; ++k)
        if (k->code == file->token_kind)
            return k->text;
    return "<UNKNOWN>";
}

int jfuTagError(jfuFile* file, int expectedKind, int expectedCode) {
    if (!file)
        return -1;
    char text[1024];
    int n = 0;
    const char* name = jfuTagName(file);
    const char* path = file->path ? file->path : "";
    int line = (int)file->line;
    switch (file->last_event) {
    case JFU_TAG_START:
        n = snprintf(text, sizeof text, "Unexpected token <%s> in file %s on line %d", name, path,
                     line);
        break;
    case JFU_TAG_END:
        n = snprintf(text, sizeof text, "Unexpected token </%s> in file %s on line %d", name, path,
                     line);
        break;
    case JFU_TAG_ATTRIBUTE:
        n = snprintf(text, sizeof text, "Unexpected attribute %s in file %s on line %d", name, path,
                     line);
        break;
    case JFU_TAG_VALUE:
        n = snprintf(text, sizeof text, "Unexpected value in file %s on line %d", path, line);
        break;
    case JFU_TAG_EOF:
        n = snprintf(text, sizeof text, "Unexpected [EOF] in file %s on line %d", path, line);
        break;
    default:
        n = snprintf(text, sizeof text, "Read error in file %s on line %d", path, line);
        break;
    }
    if (n < 0 || n >= (int)sizeof text)
        n = (int)sizeof text - 1;
    // The expected event's name comes from the table entry of the expected code.
    int saved = file->token_kind;
    file->token_kind = expectedCode;
    const char* expected = jfuTagName(file);
    file->token_kind = saved;
    size_t room = sizeof text - (size_t)n;
    switch (expectedKind) {
    case JFU_TAG_START:
        snprintf(text + n, room, " - expected token <%s>\n", expected);
        break;
    case JFU_TAG_END:
        snprintf(text + n, room, " - expected token </%s>\n", expected);
        break;
    case JFU_TAG_ATTRIBUTE:
        snprintf(text + n, room, " - expected attribute %s\n", expected);
        break;
    case JFU_TAG_VALUE:
        snprintf(text + n, room, " - expected a value\n");
        break;
    case JFU_TAG_EOF:
        snprintf(text + n, room, " - expected [EOF]\n");
        break;
    default:
        snprintf(text + n, room, "\n");
        break;
    }
    return jpgErrorReport(JFU_ERR_TAG, 1, "%s", text);
}

} // extern "C"
