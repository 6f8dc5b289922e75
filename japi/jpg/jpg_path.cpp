// File names, paths, directories and text utilities of the visualisation libraries.
#include "jpg/jpg_path.h"

#include "jpg/jpg_output.h"
#include "jpg_monitor.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const char kJpgChannel[] = "jpg";
const uint32_t kMonDirectory = 0x10;
const uint32_t kMonCorrect = 0x20;

// Directory state; the current directory may be the initial or the working one.
char* g_current_dir = nullptr;
char* g_initial_dir = nullptr;
char* g_working_dir = nullptr;
char* g_root_dir = nullptr;
bool g_root_decided = false;

const char* const kTokRpExt = ":RpExt:";
const char* const kTokWkSp = ":WkSp:";
const char* const kTokPart = ":Part:";
const char* const kTokForm = ":Form:";

bool jpath_is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int jpath_hex(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool jpath_is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char* jpath_dup_range(const char* begin, const char* end) {
    size_t n = (size_t)(end - begin);
    char* out = (char*)jpgMalloc(n + 1);
    memcpy(out, begin, n);
    out[n] = '\0';
    return out;
}

void jpath_set(char** out, char* value) {
    if (out)
        *out = value;
    else
        free(value);
}

// Reports a name that does not fit a buffer of `limit` characters.
void jpath_too_long(const char* name, int limit) {
    jpgErrorReport(JPG_ERR_NAME_TOO_LONG, 1, "File name [%.64s...] is longer than %d characters\n",
                   name, limit - 1);
}

// The process directory with '/' separators and no trailing '/' (except for a root).
bool jpath_getcwd(char* buffer, size_t size) {
    if (!getcwd(buffer, size))
        return false;
    jpgPathToSlashes(buffer);
    size_t n = strlen(buffer);
    if (n > 1 && buffer[n - 1] == '/')
        buffer[n - 1] = '\0';
    return true;
}

// The current directory, taken from the process when start-up has not run yet.
const char* jpath_current() {
    if (!g_current_dir) {
        char buf[JPG_PATH_MAX];
        if (!jpath_getcwd(buf, sizeof buf))
            strcpy(buf, "/");
        g_current_dir = jpgStrdup(buf);
        g_initial_dir = g_current_dir;
    }
    return g_current_dir;
}

// Appends text to a bounded buffer; false when it does not fit.
bool jpath_append(char* buf, size_t* len, size_t cap, const char* text, size_t n) {
    if (*len + n + 1 > cap)
        return false;
    memcpy(buf + *len, text, n);
    *len += n;
    buf[*len] = '\0';
    return true;
}

bool jpath_append_str(char* buf, size_t* len, size_t cap, const char* text) {
    return jpath_append(buf, len, cap, text, strlen(text));
}

// Length of the part of an absolute name that ".." never removes: "X:/", "//" or "/".
size_t jpath_root_length(const char* s) {
    if (jpath_is_letter(s[0]) && s[1] == ':' && s[2] == '/')
        return 3;
    if (s[0] == '/' && s[1] == '/')
        return 2;
    if (s[0] == '/')
        return 1;
    return 0;
}

// Removes "." and ".." components of an absolute name in place.
void jpath_remove_dots(char* s) {
    size_t root = jpath_root_length(s);
    bool again = true;
    while (again) {
        again = false;
        size_t n = strlen(s);
        for (size_t i = 0; i < n; ++i) {
            if (s[i] != '/')
                continue;
            // "/./" -> "/"
            if (s[i + 1] == '.' && s[i + 2] == '/') {
                memmove(s + i, s + i + 2, n - i - 1);
                again = true;
                break;
            }
            // final "/." loses the '.'
            if (s[i + 1] == '.' && s[i + 2] == '\0') {
                s[i + 1] = '\0';
                break;
            }
            if (s[i + 1] == '.' && s[i + 2] == '.' && (s[i + 3] == '/' || s[i + 3] == '\0')) {
                bool final = s[i + 3] == '\0';
                // Start of the component before this slash.
                size_t start = i;
                if (i + 1 <= root) {
                    // Directly after the root: the ".." just disappears.
                    start = i + 1;
                } else {
                    while (start > root && s[start - 1] != '/')
                        --start;
                }
                if (final) {
                    s[start] = '\0';
                } else {
                    size_t from = i + 4; // first character after "/../"
                    memmove(s + start, s + from, n - from + 1);
                }
                again = true;
                break;
            }
        }
    }
}

} // namespace

// ---- Text utilities -------------------------------------------------------------------------

char* jpgStrChr(const char* text, int c) {
    return text ? (char*)strchr(text, c) : nullptr;
}

char* jpgStrRChr(const char* text, int c) {
    return text ? (char*)strrchr(text, c) : nullptr;
}

int jpgStrCmp(const char* a, const char* b) {
    if (a == b)
        return 0;
    if (!a || !b)
        return 1;
    int r = strcmp(a, b);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int jpgStrCaseCmp(const char* a, const char* b) {
    if (a == b)
        return 0;
    if (!a || !b)
        return 1;
    const unsigned char* p = (const unsigned char*)a;
    const unsigned char* q = (const unsigned char*)b;
    for (;; ++p, ++q) {
        int x = tolower(*p), y = tolower(*q);
        if (x != y)
            return (unsigned char)x < (unsigned char)y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

int jpgStrLower(char* text) {
    int changed = 0;
    for (char* p = text; p && *p; ++p) {
        int c = tolower((unsigned char)*p);
        if (c != (unsigned char)*p) {
            *p = (char)c;
            changed = 1;
        }
    }
    return changed;
}

int jpgStrUpper(char* text) {
    int changed = 0;
    for (char* p = text; p && *p; ++p) {
        int c = toupper((unsigned char)*p);
        if (c != (unsigned char)*p) {
            *p = (char)c;
            changed = 1;
        }
    }
    return changed;
}

int jpgTokenRead(char* out, const char** cursor, int stop) {
    if (!out || !cursor || !*cursor)
        return -1;
    const char* p = *cursor;
    size_t n = 0;
    out[0] = '\0';
    while (jpath_is_space(*p))
        ++p;
    if (*p == '\0') {
        *cursor = p;
        return 0;
    }
    char quote = 0;
    if (*p == '"' || *p == '\'')
        quote = *p++;
    bool at_stop = false;
    for (;;) {
        char c = *p;
        if (c == '\0') {
            if (quote) {
                *cursor = p;
                out[n] = '\0';
                return -1; // no closing quote
            }
            break;
        }
        if (quote && c == quote) {
            ++p;
            break;
        }
        if (!quote && (c == (char)stop || jpath_is_space(c))) {
            at_stop = c == (char)stop;
            if (at_stop)
                ++p;
            break;
        }
        if (c == '\\') {
            char e = p[1];
            if (e == '\0') {
                *cursor = p + 1;
                out[n] = '\0';
                return -1;
            }
            switch (e) {
            case 'b':
                out[n++] = '\b';
                p += 2;
                break;
            case 'n':
                out[n++] = '\n';
                p += 2;
                break;
            case 'r':
                out[n++] = '\r';
                p += 2;
                break;
            case 't':
                out[n++] = '\t';
                p += 2;
                break;
            case 'x': {
                int h = p[2] ? jpath_hex(p[2]) : -1;
                int l = h >= 0 && p[3] ? jpath_hex(p[3]) : -1;
                if (h < 0 || l < 0) {
                    *cursor = p;
                    out[n] = '\0';
                    return -1;
                }
                out[n++] = (char)(h * 16 + l);
                p += 4;
                break;
            }
            default:
                out[n++] = e;
                p += 2;
                break;
            }
            continue;
        }
        out[n++] = c;
        ++p;
    }
    out[n] = '\0';
    if (!at_stop) {
        while (jpath_is_space(*p))
            ++p;
        if (*p == (char)stop && *p != '\0')
            ++p;
        else if (*p != '\0') {
            *cursor = p;
            return -1;
        }
    }
    *cursor = p;
    return 1;
}

int jpgKeyValueListParse(const char* text, char*** keys, char*** values) {
    if (keys)
        *keys = nullptr;
    if (values)
        *values = nullptr;
    if (!text || !keys || !values)
        return -1;
    size_t room = strlen(text) + 1;
    char* key = (char*)jpgMalloc(room);
    char* value = (char*)jpgMalloc(room);
    char** ks = nullptr;
    char** vs = nullptr;
    int count = 0, capacity = 0;
    const char* cursor = text;
    bool ok = true;
    for (;;) {
        int r = jpgTokenRead(key, &cursor, '=');
        if (r == 0)
            break;
        if (r < 0) {
            ok = false;
            break;
        }
        r = jpgTokenRead(value, &cursor, ',');
        if (r <= 0) {
            ok = false;
            break;
        }
        if (count == capacity) {
            capacity += 8;
            ks = (char**)jpgRealloc(ks, sizeof(char*) * (size_t)capacity);
            vs = (char**)jpgRealloc(vs, sizeof(char*) * (size_t)capacity);
        }
        ks[count] = jpgStrdup(key);
        vs[count] = jpgStrdup(value);
        ++count;
    }
    free(key);
    free(value);
    if (!ok) {
        for (int i = 0; i < count; ++i) {
            free(ks[i]);
            free(vs[i]);
        }
        free(ks);
        free(vs);
        jpgPrintLevel(1, "Bad key=value list [%s] after %d pairs\n", text, count);
        return -1;
    }
    *keys = ks;
    *values = vs;
    return count;
}

// ---- File names ------------------------------------------------------------------------------

int jpgFileExists(const char* name) {
    struct stat st;
    return name && *name && stat(name, &st) == 0 ? 1 : 0;
}

void jpgPathToSlashes(char* text) {
    for (char* p = text; p && *p; ++p)
        if (*p == '\\')
            *p = '/';
}

char* jpgFileBaseName(const char* path) {
    if (!path)
        return nullptr;
    const char* p = path;
    const char* s;
    if ((s = strrchr(p, ':')))
        p = s + 1;
    if ((s = strrchr(p, '\\')))
        p = s + 1;
    if ((s = strrchr(p, '/')))
        p = s + 1;
    return (char*)p;
}

void jpgFileNameSplit(const char* path, char** folder, char** base, char** extension) {
    if (!path) {
        jpath_set(folder, nullptr);
        jpath_set(base, nullptr);
        jpath_set(extension, nullptr);
        return;
    }
    const char* b = jpgFileBaseName(path);
    const char* end = b + strlen(b);
    const char* dot = strrchr(b, '.');
    if (folder)
        *folder = jpath_dup_range(path, b);
    if (base)
        *base = jpath_dup_range(b, dot ? dot : end);
    if (extension)
        *extension = jpath_dup_range(dot ? dot + 1 : end, end);
}

char* jpgPathJoin(const char* folder, const char* name, const char* extension) {
    if (!name)
        name = "";
    if (name[0] == '/')
        folder = nullptr;
    if (!folder)
        folder = "";
    if (!extension)
        extension = "";
    size_t fl = strlen(folder), nl = strlen(name), el = strlen(extension);
    char* out = (char*)jpgMalloc(fl + nl + el + 3);
    size_t n = 0;
    memcpy(out, folder, fl);
    n = fl;
    if (fl > 0 && folder[fl - 1] != '/')
        out[n++] = '/';
    memcpy(out + n, name, nl);
    n += nl;
    if (el > 0) {
        out[n++] = '.';
        memcpy(out + n, extension, el);
        n += el;
    }
    out[n] = '\0';
    return out;
}

char* jpgPathJoin3(const char* first, const char* sub, const char* second, const char* name,
                   const char* extension) {
    char buf[JPG_PATH_MAX];
    size_t len = 0;
    buf[0] = '\0';
    bool ok = true;
    const char* parts[2] = {first, sub};
    for (const char* part : parts) {
        if (!part || !*part)
            continue;
        ok = ok && jpath_append_str(buf, &len, sizeof buf, part);
        if (ok && buf[len - 1] != '/')
            ok = jpath_append_str(buf, &len, sizeof buf, "/");
    }
    if (second)
        ok = ok && jpath_append_str(buf, &len, sizeof buf, second);
    if (!ok) {
        jpath_too_long(first ? first : "", JPG_PATH_MAX);
        return nullptr;
    }
    return jpgPathJoin(buf, name, extension);
}

char* jpgOutputTexturePath(const char* base, int use_sub, const char* second, const char* name,
                           const char* extension) {
    return jpgPathJoin3(base, use_sub ? "texture" : nullptr, second, name, extension);
}

char* jpgOutputOlPath(const char* base, int use_sub, const char* second, const char* name,
                      const char* extension) {
    return jpgPathJoin3(base, use_sub ? "olfiles" : nullptr, second, name, extension);
}

char* jpgOutputOrrinlinkPath(const char* base, int use_sub, const char* second, const char* name,
                             const char* extension) {
    return jpgPathJoin3(base, use_sub ? "orrinlink" : nullptr, second, name, extension);
}

char* jpgOutputVdiPath(const char* base, int use_sub, const char* second, const char* name,
                       int flags) {
    bool vdl = (flags & 4) != 0;
    return jpgPathJoin3(base, use_sub ? "vdifiles" : nullptr, vdl ? second : nullptr, name,
                        vdl ? "vdl" : "vdi");
}

int jpgPathCreate(const char* name, int ask) {
    if (!name)
        return -1;
    if (jpgFileExists(name))
        return 0;
    char buf[JPG_PATH_MAX];
    size_t n = strlen(name);
    if (n >= sizeof buf) {
        jpath_too_long(name, JPG_PATH_MAX);
        return -1;
    }
    memcpy(buf, name, n + 1);
    int created = 0;
    for (size_t i = 1; i < n; ++i) {
        if (buf[i] != '/')
            continue;
        buf[i] = '\0';
        if (!jpgFileExists(buf)) {
            if (ask) {
                char prompt[JPG_PATH_MAX + 64];
                snprintf(prompt, sizeof prompt, "Create path [%s] (y/n) ? ", buf);
                if (jpgPromptKey(prompt, "yn", JPG_PROMPT_STDERR) != 'y')
                    return -1;
            }
            if (mkdir(buf, 0777) != 0 && errno != EEXIST) {
                jpgErrorReport(JPG_ERR_PATH_CREATE, 1, "Failed to create path [%s]\n", buf);
                return -1;
            }
            ++created;
        }
        buf[i] = '/';
    }
    return created;
}

char* jpgFileNameCreateTemp(const char* name) {
    if (!name)
        return nullptr;
    char* folder = nullptr;
    char* base = nullptr;
    jpgFileNameSplit(name, &folder, &base, nullptr);
    char* result = nullptr;
    for (int i = 0; i < 1000 && !result; ++i) {
        char number[16];
        snprintf(number, sizeof number, "%d", i);
        char* candidate = jpgPathJoin(folder, base, number);
        if (!jpgFileExists(candidate))
            result = candidate;
        else
            free(candidate);
    }
    free(folder);
    free(base);
    if (!result)
        jpgErrorReport(JPG_ERR_TEMP_NAME, 1,
                       "jpgFileNameCreateTemp failed to create temporary file name \"%s.*\" "
                       "because all sequence numbers used.\nPlease stop all adapters and delete "
                       "all files of this name.\n",
                       name);
    return result;
}

char* jpgFileNameCreateBase(const char* text, int number, int dos) {
    if (!text)
        return nullptr;
    char suffix[16] = "";
    if (number >= 0)
        snprintf(suffix, sizeof suffix, "_%d", number);
    size_t sl = strlen(suffix);
    size_t tl = strlen(text);
    if (dos && tl + sl > 8) {
        if (sl > 8) {
            jpgErrorReport(JPG_ERR_DOS_NUMBER, 1,
                           "jpgFileNameCreateBase numeric %d is to great for a dos name\n", number);
            return nullptr;
        }
        tl = 8 - sl;
    }
    char* out = (char*)jpgMalloc(tl + sl + 1);
    memcpy(out, text, tl);
    memcpy(out + tl, suffix, sl + 1);
    return out;
}

char* jpgFileReadAll(const char* path, int flags) {
    if (!path)
        return nullptr;
    FILE* f = fopen(path, "rb");
    if (!f)
        return nullptr;
    size_t cap = 4096, len = 0;
    char* buf = (char*)jpgMalloc(cap);
    for (;;) {
        if (len + 1 >= cap) {
            cap *= 2;
            buf = (char*)jpgRealloc(buf, cap);
        }
        size_t got = fread(buf + len, 1, cap - len - 1, f);
        len += got;
        if (got == 0)
            break;
    }
    bool failed = ferror(f) != 0;
    fclose(f);
    if (failed || (len == 0 && (flags & 1))) {
        free(buf);
        return nullptr;
    }
    buf[len] = '\0';
    if (flags & 2) {
        size_t w = 0;
        for (size_t r = 0; r < len; ++r) {
            if (buf[r] == '\r' && r + 1 < len && buf[r + 1] == '\n')
                continue;
            buf[w++] = buf[r];
        }
        if (w > 0 && buf[w - 1] == 26)
            --w;
        buf[w] = '\0';
    }
    return buf;
}

char* jpgPathWithTokens(const char* name, const char* report_extension, const char* workspace,
                        const char* part, const char* form) {
    const char* texts[5] = {name, report_extension, workspace, part, form};
    const char* tokens[5] = {"", kTokRpExt, kTokWkSp, kTokPart, kTokForm};
    size_t total = 0;
    bool any = false;
    for (int i = 0; i < 5; ++i)
        if (texts[i] && *texts[i]) {
            any = true;
            total += strlen(tokens[i]) + strlen(texts[i]);
        }
    if (!any)
        return nullptr;
    char* out = (char*)jpgMalloc(total + 1);
    out[0] = '\0';
    for (int i = 0; i < 5; ++i)
        if (texts[i] && *texts[i]) {
            strcat(out, tokens[i]);
            strcat(out, texts[i]);
        }
    return out;
}

void jpgPathTokensSplit(const char* composite, char** name, char** report_extension,
                        char** workspace, char** part, char** form) {
    char** outs[5] = {name, report_extension, workspace, part, form};
    if (!composite) {
        for (char** o : outs)
            if (o)
                *o = nullptr;
        return;
    }
    const char* tokens[4] = {kTokRpExt, kTokWkSp, kTokPart, kTokForm};
    const char* at[4];
    for (int i = 0; i < 4; ++i)
        at[i] = strstr(composite, tokens[i]);
    const char* end = composite + strlen(composite);
    // Each part runs to the nearest token found after it (among the later ones) or the end.
    for (int i = 0; i < 4; ++i) {
        char** o = outs[i + 1];
        if (!o)
            continue;
        if (!at[i]) {
            *o = nullptr;
            continue;
        }
        const char* begin = at[i] + strlen(tokens[i]);
        const char* stop = end;
        for (int j = i + 1; j < 4; ++j)
            if (at[j] && at[j] >= begin && at[j] < stop)
                stop = at[j];
        *o = jpath_dup_range(begin, stop);
    }
    if (name) {
        const char* stop = end;
        if (report_extension && at[0])
            stop = at[0];
        else
            for (int j = 1; j < 4; ++j)
                if (at[j] && at[j] < stop)
                    stop = at[j];
        *name = jpath_dup_range(composite, stop);
    }
}

int jpgRepositoryNameSplit(const char* text, char** prefix, char** database, char** project,
                           char** version, char** description) {
    char** outs[5] = {prefix, database, project, version, description};
    for (char** o : outs)
        if (o)
            *o = nullptr;
    if (!text)
        return 0;
    const char* db = strstr(text, ":RepDB:");
    const char* prj = strstr(text, ":RepPrj:");
    if (!db && !prj)
        return 0;
    if (!db || !prj || prj < db + 7)
        return -1;
    const char* ver = strstr(prj + 8, ":RepVer:");
    const char* dsc = strstr(ver ? ver + 8 : prj + 8, ":RepDsc:");
    const char* end = text + strlen(text);
    if (prefix)
        *prefix = jpath_dup_range(text, db);
    if (database)
        *database = jpath_dup_range(db + 7, prj);
    if (project)
        *project = jpath_dup_range(prj + 8, ver ? ver : dsc ? dsc : end);
    if (version && ver)
        *version = jpath_dup_range(ver + 8, dsc ? dsc : end);
    if (description && dsc)
        *description = jpath_dup_range(dsc + 8, end);
    return 1;
}

// ---- Directories -----------------------------------------------------------------------------

char* jpgFileNameCorrect(const char* name) {
    if (!name)
        return nullptr;
    char in[JPG_NAME_MAX];
    size_t n = strlen(name);
    if (n >= sizeof in) {
        jpath_too_long(name, JPG_NAME_MAX);
        return nullptr;
    }
    memcpy(in, name, n + 1);
    if (n == 0)
        strcpy(in, ".");
    jpgPathToSlashes(in);

    // A drive inside the name restarts the name there.
    char* s = in;
    {
        char* last = nullptr;
        size_t sl = strlen(s);
        for (size_t k = 2; k < sl; ++k)
            if (s[k] == ':' && jpath_is_letter(s[k - 1]))
                last = s + k - 1;
        if (last)
            s = last;
    }

    // Slashes: "/~" and runs of slashes restart the name.
    char work[JPG_NAME_MAX];
    for (size_t i = 0; s[i];) {
        if (s[i] != '/') {
            ++i;
            continue;
        }
        if (s[i + 1] == '~') {
            s += i + 1;
            i = 0;
            continue;
        }
        if (s[i + 1] == '/') {
            if (s[i + 2] == '/') {
                s += i + 1;
                i = 0;
                continue;
            }
            if (i == 0) {
                i = 2; // network name
                continue;
            }
            // Back to the root of the same drive, or to '/'.
            size_t len = 0;
            if (jpath_is_letter(s[0]) && s[1] == ':') {
                work[0] = s[0];
                work[1] = ':';
                len = 2;
            }
            snprintf(work + len, sizeof work - len, "/%s", s + i + 2);
            strcpy(in, work);
            s = in;
            i = len + 1;
            continue;
        }
        ++i;
    }

    // Make it absolute.
    char out[JPG_NAME_MAX];
    size_t len = 0;
    out[0] = '\0';
    bool ok = true;
    if (s[0] == '~') {
        char home[JPG_PATH_MAX];
        jpgHomeDir(home);
        ok = jpath_append_str(out, &len, sizeof out, home);
        if (s[1] != '/')
            ok = ok && jpath_append_str(out, &len, sizeof out, "/../");
        ok = ok && jpath_append_str(out, &len, sizeof out, s + 1);
    } else if (s[0] == '/' && s[1] == '/') {
        ok = jpath_append_str(out, &len, sizeof out, s);
    } else if (s[0] == '/') {
        const char* cur = jpath_current();
        if (jpath_is_letter(cur[0]) && cur[1] == ':')
            ok = jpath_append(out, &len, sizeof out, cur, 2);
        ok = ok && jpath_append_str(out, &len, sizeof out, s);
    } else if (jpath_is_letter(s[0]) && s[1] == ':' && s[2] == '/') {
        ok = jpath_append_str(out, &len, sizeof out, s);
    } else if (jpath_is_letter(s[0]) && s[1] == ':') {
        char dir[JPG_PATH_MAX];
        jpgDriveCurrentDir(s[0], dir);
        ok = jpath_append_str(out, &len, sizeof out, dir);
        if (ok && len > 0 && out[len - 1] != '/')
            ok = jpath_append_str(out, &len, sizeof out, "/");
        ok = ok && jpath_append_str(out, &len, sizeof out, s + 2);
    } else {
        const char* cur = jpath_current();
        ok = jpath_append_str(out, &len, sizeof out, cur);
        if (ok && len > 0 && out[len - 1] != '/')
            ok = jpath_append_str(out, &len, sizeof out, "/");
        ok = ok && jpath_append_str(out, &len, sizeof out, s);
    }
    if (!ok) {
        jpath_too_long(name, JPG_NAME_MAX);
        return nullptr;
    }

    jpath_remove_dots(out);
    len = strlen(out);
    if (len > 3 && out[len - 1] == '/')
        out[--len] = '\0';

    IJPG_MONITOR(kJpgChannel, kMonCorrect, "Correcting file name [%s] -> [%s]\n", name, out);
    return jpgStrdup(out);
}

void jpgDriveCurrentDir(int drive, char* buffer) {
    if (!buffer)
        return;
    // Drive letters do not exist here: the current drive is the whole tree, any other drive
    // cannot be switched to.
    if (drive != 0) {
        const char* cur = jpath_current();
        bool current_drive = jpath_is_letter(cur[0]) && cur[1] == ':' &&
                             tolower((unsigned char)cur[0]) == tolower(drive);
        if (!current_drive) {
            buffer[0] = (char)tolower(drive);
            buffer[1] = ':';
            buffer[2] = '/';
            buffer[3] = '\0';
            return;
        }
    }
    if (!jpath_getcwd(buffer, JPG_PATH_MAX))
        strcpy(buffer, "/");
}

void jpgHomeDir(char* buffer) {
    if (!buffer)
        return;
    const char* home = getenv("HOME");
    if (home && *home && strlen(home) < JPG_PATH_MAX) {
        strcpy(buffer, home);
        jpgPathToSlashes(buffer);
        size_t n = strlen(buffer);
        if (n > 1 && buffer[n - 1] == '/')
            buffer[n - 1] = '\0';
        return;
    }
    const char* cur = jpath_current();
    snprintf(buffer, JPG_PATH_MAX, "%s", cur);
}

int jpgChangeDir(const char* name) {
    if (!name)
        return 0;
    char* corrected = jpgFileNameCorrect(name);
    if (!corrected)
        return -1;
    IJPG_MONITOR(kJpgChannel, kMonDirectory, "Changing current directory to [%s]\n", corrected);
    if (chdir(corrected) != 0) {
        jpgPrintLevel(1, "Failed to change to directory [%s]\n", corrected);
        free(corrected);
        return -1;
    }
    if (g_current_dir != g_initial_dir && g_current_dir != g_working_dir)
        free(g_current_dir);
    g_current_dir = corrected;
    return 1;
}

void jpgCurrentDirInit(void) {
    char buf[JPG_PATH_MAX];
    if (!jpath_getcwd(buf, sizeof buf))
        strcpy(buf, "/");
    if (g_current_dir != g_initial_dir && g_current_dir != g_working_dir)
        free(g_current_dir);
    // The former initial directory stays allocated only while something still points at it.
    if (g_initial_dir && g_initial_dir != g_working_dir)
        free(g_initial_dir);
    g_initial_dir = jpgStrdup(buf);
    g_current_dir = g_initial_dir;
    IJPG_MONITOR(kJpgChannel, kMonDirectory, "Current directory is [%s]\n", g_current_dir);
    const char* wd = getenv("VISTR_WORKING_DIR");
    if (wd && *wd && jpgChangeDir(wd) == 1) {
        if (g_working_dir && g_working_dir != g_current_dir)
            free(g_working_dir);
        g_working_dir = g_current_dir;
    }
}

char* jpgRootDir(void) {
    if (!g_root_decided) {
        g_root_decided = true;
        const char* program = jpgOutputStateGet()->program_name;
        char var[256];
        snprintf(var, sizeof var, "VISTR_%s_HOME", program ? program : "");
        jpgStrUpper(var);
        const char* value = getenv(var);
        if (!value)
            value = getenv("VISTR_HOME");
        if (value) {
            g_root_dir = jpgFileNameCorrect(value);
            if (g_root_dir)
                IJPG_MONITOR(kJpgChannel, kMonDirectory, "Got root [%s]\n", g_root_dir);
        }
    }
    return g_root_dir ? jpgStrdup(g_root_dir) : nullptr;
}
