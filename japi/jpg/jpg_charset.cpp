// Character sets and language: settings, conversions through UTF-16 and the table files.
#include "jpg/jpg_charset.h"

#include "jpg/jpg_output.h"
#include "jpg/jpg_path.h"
#include "jpg_monitor.h"

#include <ctype.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int jpgSystemCharSet = JPG_CHARSET_DEFAULT;
int jpgApiCharSet = JPG_CHARSET_DEFAULT;
int jpgFileCharSet = JPG_CHARSET_DEFAULT;
int jpgAttrCharSet = JPG_CHARSET_DEFAULT;

namespace {

const char kJcsChannel[] = "jpg";
const uint32_t kJcsMonitor = 0x40;

const char* const kJcsBuiltinNames[JPG_CHARSET_BUILTIN_COUNT] = {
    "Unknown",    "Default",     "UTF-8",       "ASCII",       "ISO-8859-1",  "ISO-8859-2",
    "ISO-8859-3", "ISO-8859-4",  "ISO-8859-5",  "ISO-8859-6",  "ISO-8859-7",  "ISO-8859-8",
    "ISO-8859-9", "ISO-8859-10", "ISO-8859-11", "ISO-8859-13", "ISO-8859-14", "EUC-CN",
    "EUC-KR",     "EUC-JP",      "EUC-TW",      "VISCII",      "WIN-CP874",   "WIN-CP932",
    "WIN-CP936",  "WIN-CP949",   "WIN-CP950",   "WIN-CP1250",  "WIN-CP1251",  "WIN-CP1252",
    "WIN-CP1253", "WIN-CP1254",  "WIN-CP1255",  "WIN-CP1256",  "WIN-CP1257",  "WIN-CP1258",
};

// Names of installed sets from JPG_CHARSET_BUILTIN_COUNT on (owned copies).
char* g_jcs_installed[JPG_CHARSET_MAX];
int g_jcs_count = JPG_CHARSET_BUILTIN_COUNT;

struct JcsLanguage {
    const char* name;
    int set;
};

const JcsLanguage kJcsLanguages[JPG_LANGUAGE_COUNT] = {
    {"Default", 1},
    {"Afrikaans", 29},
    {"Albanian", 29},
    {"Arabic", 33},
    {"Basque", 29},
    {"Bulgarian", 28},
    {"Byelorussian", 28},
    {"Catalan", 29},
    {"Chinese (simplified)", 24},
    {"Chinese (traditional)", 26},
    {"Croatian", 27},
    {"Czech", 27},
    {"Danish", 29},
    {"Dutch", 29},
    {"English", 29},
    {"Esperanto", 29},
    {"Estonian", 34},
    {"Faroese", 29},
    {"Finnish", 29},
    {"French", 29},
    {"Galician", 29},
    {"German", 29},
    {"Greek", 30},
    {"Hebrew", 32},
    {"Hungarian", 27},
    {"Icelandic", 29},
    {"Inuit", 29},
    {"Irish", 29},
    {"Italian", 29},
    {"Japanese", 23},
    {"Korean", 25},
    {"Lapp", 29},
    {"Latvian", 34},
    {"Lithuanian", 34},
    {"Macedonian", 28},
    {"Maltese", 29},
    {"Norwegian", 29},
    {"Polish", 27},
    {"Portuguese", 29},
    {"Romanian", 27},
    {"Russian", 28},
    {"Serbian", 27},
    {"Scottish", 29},
    {"Slovak", 27},
    {"Slovenian", 27},
    {"Spanish", 29},
    {"Swedish", 29},
    {"Thai", 22},
    {"Turkish", 31},
    {"Ukrainian", 28},
    {"Vietnamese", 35},
    {"Welsh", 29},
};

struct JcsLocale {
    const char* code;
    int language;
};

// Searched in this order: "bel" must come before "be".
const JcsLocale kJcsLocales[] = {
    {"af", 1},   {"am", 14}, {"ar", 3},   {"au", 14}, {"bel", 13}, {"be", 6},   {"bg", 5},
    {"ca", 7},   {"cht", 9}, {"chh", 9},  {"chs", 8}, {"cs", 11},  {"cy", 51},  {"cz", 11},
    {"da", 12},  {"de", 21}, {"dut", 13}, {"el", 22}, {"en", 14},  {"eo", 15},  {"es", 45},
    {"et", 16},  {"eu", 4},  {"fi", 18},  {"fo", 17}, {"fr", 19},  {"gd", 42},  {"ge", 21},
    {"gl", 20},  {"gr", 22}, {"he", 23},  {"hr", 10}, {"hu", 24},  {"ic", 25},  {"is", 25},
    {"it", 28},  {"iw", 23}, {"ja", 29},  {"jp", 29}, {"ko", 30},  {"lap", 31}, {"lt", 33},
    {"lv", 32},  {"mk", 34}, {"mt", 35},  {"nl", 13}, {"no", 36},  {"pl", 37},  {"pol", 37},
    {"por", 38}, {"pt", 38}, {"ro", 39},  {"ru", 40}, {"sch", 8},  {"sk", 43},  {"sl", 44},
    {"sp", 45},  {"sq", 2},  {"sr", 41},  {"sv", 46}, {"sw", 46},  {"tch", 9},  {"th", 47},
    {"tr", 48},  {"tu", 48}, {"uk", 49},  {"us", 14}, {"vi", 50},  {"zht", 9},  {"zhh", 9},
    {"zhs", 8},
};

int g_jcs_system_language = 0;
int g_jcs_language = 0;

// Windows-1252 bytes 0x80 to 0x9F; the five undefined codes read as '?'.
const char16_t kJcsCp1252Table[32] = {
    0x20AC, '?',    0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, '?',    0x017D, '?',    '?',    0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, '?',    0x017E, 0x0178,
};

// The two shared buffers.
char16_t* g_jcs_wide = nullptr;
size_t g_jcs_wide_cap = 0;
char* g_jcs_out = nullptr;
size_t g_jcs_out_cap = 0;

struct JcsM2U {
    uint16_t* units;
    size_t count;
};
struct JcsU2M {
    uint8_t width;
    uint8_t* index;
    size_t index_size;
    uint8_t* data;
    size_t data_size;
};
JcsM2U g_jcs_m2u[JPG_CHARSET_MAX];
JcsU2M g_jcs_u2m[JPG_CHARSET_MAX];

// The set last reported by each of the three "Cannot convert" errors.
int g_jcs_last_1030 = -1;
int g_jcs_last_1031 = -1;
int g_jcs_last_1032 = -1;

enum JcsKind { kJcsLatin1, kJcsUtf8, kJcsAscii, kJcsCp1252, kJcsTable };

int jcs_valid(int set) {
    return set >= 0 && set < g_jcs_count ? set : JPG_CHARSET_UNKNOWN;
}

JcsKind jcs_kind(int set) {
    switch (jcs_valid(set)) {
    case JPG_CHARSET_DEFAULT:
    case JPG_CHARSET_ISO8859_1:
        return kJcsLatin1;
    case JPG_CHARSET_UTF8:
        return kJcsUtf8;
    case JPG_CHARSET_ASCII:
        return kJcsAscii;
    case JPG_CHARSET_WIN_CP1252:
        return kJcsCp1252;
    default:
        return kJcsTable;
    }
}

void jcs_wide_room(size_t units) {
    if (units <= g_jcs_wide_cap)
        return;
    size_t cap = units + 16;
    g_jcs_wide = (char16_t*)jpgRealloc(g_jcs_wide, cap * sizeof(char16_t));
    g_jcs_wide_cap = cap;
}

void jcs_out_room(size_t bytes) {
    if (bytes <= g_jcs_out_cap)
        return;
    size_t cap = bytes + 16;
    g_jcs_out = (char*)jpgRealloc(g_jcs_out, cap);
    g_jcs_out_cap = cap;
}

// A text that lies in one of the shared buffers is copied first, so that a result can be fed
// back into another conversion.
struct JcsInput {
    const char* text;
    char* copy;
    explicit JcsInput(const char* t) : text(t), copy(nullptr) {
        if (t && g_jcs_out && t >= g_jcs_out && t < g_jcs_out + g_jcs_out_cap) {
            copy = jpgStrdup(t);
            text = copy;
        }
    }
    ~JcsInput() { free(copy); }
};

bool jcs_has_high(const char* text) {
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p)
        if (*p >= 0x80)
            return true;
    return false;
}

void jcs_set_length(int* length, size_t n) {
    if (length)
        *length = (int)n;
}

size_t jcs_put_utf8(char* out, uint32_t u) {
    if (u < 0x80) {
        out[0] = (char)u;
        return 1;
    }
    if (u < 0x800) {
        out[0] = (char)(0xC0 | (u >> 6));
        out[1] = (char)(0x80 | (u & 0x3F));
        return 2;
    }
    out[0] = (char)(0xE0 | (u >> 12));
    out[1] = (char)(0x80 | ((u >> 6) & 0x3F));
    out[2] = (char)(0x80 | (u & 0x3F));
    return 3;
}

uint16_t jcs_read_le16(const uint8_t* p) {
    return (uint16_t)(p[0] | (p[1] << 8));
}

uint32_t jcs_read_le32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// Bytes left in an open file from its current position.
long jcs_remaining(FILE* f) {
    long here = ftell(f);
    if (here < 0 || fseek(f, 0, SEEK_END) != 0)
        return -1;
    long end = ftell(f);
    if (fseek(f, here, SEEK_SET) != 0)
        return -1;
    return end - here;
}

// The table file of a set, or null without a root directory.
char* jcs_table_path(int set, const char* extension) {
    char* root = jpgRootDir();
    if (!root)
        return nullptr;
    char folder[JPG_PATH_MAX];
    snprintf(folder, sizeof folder, "%s/etc/charset/", root);
    free(root);
    return jpgPathJoin(folder, jpgCharSetName(set), extension);
}

// The language of the environment: LANG, else the user's character-type locale, else English.
// `report` prints the monitor lines of the choice.
int jcs_environment_language(bool report) {
    const char* lang = getenv("LANG");
    if (lang && *lang) {
        int l = jpgLanguageFromLocale(lang);
        if (l != 0) {
            if (report)
                IJPG_MONITOR(kJcsChannel, kJcsMonitor,
                             "Setting System Language to %d [%s] from LANG [%s]\n", l,
                             jpgLanguageName(l), lang);
            return l;
        }
    }
    const char* now = setlocale(LC_CTYPE, nullptr);
    char* saved = now ? jpgStrdup(now) : nullptr;
    const char* user = setlocale(LC_CTYPE, "");
    int l = user ? jpgLanguageFromLocale(user) : 0;
    if (l != 0) {
        if (report)
            IJPG_MONITOR(kJcsChannel, kJcsMonitor,
                         "Setting System Language to %d [%s] from CTYPE locale [%s]\n", l,
                         jpgLanguageName(l), user);
    } else {
        l = JPG_LANGUAGE_ENGLISH;
        if (report)
            IJPG_MONITOR(kJcsChannel, kJcsMonitor, "Setting System Language to default %d [%s]\n",
                         l, jpgLanguageName(l));
    }
    if (saved) {
        setlocale(LC_CTYPE, saved);
        free(saved);
    }
    return l;
}

// Whether one of the three "Cannot convert" errors is to be reported for this set: not when it
// was the last set that error was reported for.
bool jcs_report_once(int* last, int set) {
    if (*last == set)
        return false;
    *last = set;
    return true;
}

} // namespace

const char* jpgCharSetName(int set) {
    set = jcs_valid(set);
    return set < JPG_CHARSET_BUILTIN_COUNT ? kJcsBuiltinNames[set] : g_jcs_installed[set];
}

const char* jpgLanguageName(int language) {
    if (language < 0 || language >= JPG_LANGUAGE_COUNT)
        language = 0;
    return kJcsLanguages[language].name;
}

int jpgLanguageDefaultCharSet(int language) {
    if (language < 0 || language >= JPG_LANGUAGE_COUNT)
        language = 0;
    return kJcsLanguages[language].set;
}

int jpgSystemLanguageGet(void) {
    return g_jcs_system_language;
}

int jpgLanguageGet(void) {
    return g_jcs_language;
}

int jpgLanguageFromLocale(const char* s) {
    if (!s || !*s)
        return 0;
    size_t n = strlen(s);
    if (n == 1)
        return (s[0] == 'c' || s[0] == 'C') ? JPG_LANGUAGE_ENGLISH : 0;
    bool has_t = strchr(s, 't') || strchr(s, 'T');
    if (n >= 4) {
        char key[4] = {(char)toupper((unsigned char)s[0]), (char)tolower((unsigned char)s[1]),
                       (char)tolower((unsigned char)s[2]), (char)tolower((unsigned char)s[3])};
        for (int i = JPG_LANGUAGE_COUNT - 1; i >= 1; --i) {
            if (strncmp(kJcsLanguages[i].name, key, 4) != 0)
                continue;
            if (i == 9)
                return has_t ? 9 : 8;
            return i;
        }
    }
    char a = (char)tolower((unsigned char)s[0]);
    char b = (char)tolower((unsigned char)s[1]);
    char c = (char)tolower((unsigned char)s[2]);
    for (const JcsLocale& e : kJcsLocales) {
        if (e.code[0] != a || e.code[1] != b)
            continue;
        if (e.code[2] && e.code[2] != c)
            continue;
        return e.language;
    }
    if ((a == 'c' || a == 'z') && b == 'h')
        return has_t ? 9 : 8;
    return 0;
}

void jpgSystemLanguageInit(void) {
    if (g_jcs_system_language != 0)
        return;
    g_jcs_system_language = jcs_environment_language(true);
    if (jpgSystemCharSet == JPG_CHARSET_DEFAULT) {
        jpgSystemCharSet = jpgLanguageDefaultCharSet(g_jcs_system_language);
        IJPG_MONITOR(kJcsChannel, kJcsMonitor, "Setting System CharSet to %d [%s]\n",
                     jpgSystemCharSet, jpgCharSetName(jpgSystemCharSet));
    }
}

void jpgApiCharSetSet(int index) {
    if (ijpgMonitorOn(kJcsChannel, kJcsMonitor)) {
        int fresh = jpgLanguageDefaultCharSet(jcs_environment_language(false));
        if (fresh != jpgSystemCharSet)
            IJPG_MONITOR(kJcsChannel, kJcsMonitor, "System CharSet overridden to %d [%s]\n",
                         jpgSystemCharSet, jpgCharSetName(jpgSystemCharSet));
    }
    if (index == JPG_CHARSET_DEFAULT || index < 0 || index >= g_jcs_count) {
        index = jpgLanguageDefaultCharSet(g_jcs_language);
        if (index == JPG_CHARSET_DEFAULT)
            index = jpgSystemCharSet;
    }
    IJPG_MONITOR(kJcsChannel, kJcsMonitor, "Setting JAPI CharSet to %d [%s]\n", index,
                 jpgCharSetName(index));
    jpgApiCharSet = index;
}

void jpgCharSetInstall(const char* name) {
    if (!name || !*name) {
        jpgApiCharSetSet(JPG_CHARSET_DEFAULT);
        return;
    }
    for (int i = g_jcs_count - 1; i >= 0; --i) {
        if (jpgStrCaseCmp(jpgCharSetName(i), name) == 0) {
            IJPG_MONITOR(kJcsChannel, kJcsMonitor, "Setting JAPI CharSet to %d [%s]\n", i,
                         jpgCharSetName(i));
            jpgApiCharSet = i;
            return;
        }
    }
    if (g_jcs_count < JPG_CHARSET_MAX) {
        IJPG_MONITOR(kJcsChannel, kJcsMonitor, "Installing CharSet [%s] as %d\n", name,
                     g_jcs_count);
        g_jcs_installed[g_jcs_count] = jpgStrdup(name);
        jpgApiCharSet = g_jcs_count++;
        return;
    }
    jpgErrorReport(JPG_ERR_CHARSET_FULL, 1, "Cannot install character set \"%s\", too many used\n",
                   name);
    jpgApiCharSetSet(JPG_CHARSET_DEFAULT);
}

void jpgLanguageSet(int index) {
    if (index < 1 || index >= JPG_LANGUAGE_COUNT)
        index = g_jcs_system_language;
    IJPG_MONITOR(kJcsChannel, kJcsMonitor, "Setting language to [%s]\n", jpgLanguageName(index));
    g_jcs_language = index;
    jpgFileCharSet = jpgLanguageDefaultCharSet(index);
    jpgAttrCharSet = jpgFileCharSet;
    jpgApiCharSetSet(JPG_CHARSET_DEFAULT);
}

void jpgLanguageSetByName(const char* name) {
    int found = 0;
    if (name && *name)
        for (int i = JPG_LANGUAGE_COUNT - 1; i >= 1; --i)
            if (jpgStrCaseCmp(kJcsLanguages[i].name, name) == 0) {
                found = i;
                break;
            }
    jpgLanguageSet(found);
}

void jpgFileCharSetSet(int index) {
    if (index == JPG_CHARSET_DEFAULT || index < 0 || index >= JPG_CHARSET_MAX)
        index = jpgLanguageDefaultCharSet(g_jcs_language);
    jpgFileCharSet = index;
}

// ---- Tables ----------------------------------------------------------------------------------

int jpgCharSetLoadM2U(int set) {
    set = jcs_valid(set);
    if (g_jcs_m2u[set].units)
        return 0;
    char* path = jcs_table_path(set, "m2u");
    if (!path)
        return -1;
    IJPG_MONITOR(kJcsChannel, kJcsMonitor, "Loading M2U table [%s]\n", path);
    FILE* f = fopen(path, "rb");
    free(path);
    if (!f)
        return 0;
    uint8_t head[16];
    uint16_t* units = nullptr;
    if (fread(head, 1, sizeof head, f) == sizeof head && memcmp(head, "ZR-M2U0100", 10) == 0 &&
        head[11] == 2) {
        uint32_t size = jcs_read_le32(head + 12);
        long left = jcs_remaining(f);
        size_t count = size / 2;
        if (count > 0 && left >= 0 && (unsigned long)left >= size) {
            uint8_t* raw = (uint8_t*)jpgMalloc(size);
            if (fread(raw, 1, size, f) == size) {
                units = (uint16_t*)jpgMalloc(count * sizeof(uint16_t));
                for (size_t i = 0; i < count; ++i)
                    units[i] = jcs_read_le16(raw + 2 * i);
                g_jcs_m2u[set].units = units;
                g_jcs_m2u[set].count = count;
            }
            free(raw);
        }
    }
    fclose(f);
    return 0;
}

int jpgCharSetLoadU2M(int set) {
    set = jcs_valid(set);
    if (g_jcs_u2m[set].data)
        return 0;
    char* path = jcs_table_path(set, "u2m");
    if (!path)
        return -1;
    IJPG_MONITOR(kJcsChannel, kJcsMonitor, "Loading U2M table [%s]\n", path);
    FILE* f = fopen(path, "rb");
    free(path);
    if (!f)
        return 0;
    uint8_t head[20];
    if (fread(head, 1, sizeof head, f) == sizeof head && memcmp(head, "ZR-U2M0100", 10) == 0 &&
        head[11] == 1 && head[10] != 0) {
        uint32_t p = jcs_read_le32(head + 12);
        uint32_t d = jcs_read_le32(head + 16);
        long left = jcs_remaining(f);
        if (p > 0 && d > 0 && left >= 0 && (uint64_t)left >= (uint64_t)p + d) {
            uint8_t* index = (uint8_t*)jpgMalloc(p);
            uint8_t* data = (uint8_t*)jpgMalloc(d);
            if (fread(index, 1, p, f) == p && fread(data, 1, d, f) == d) {
                g_jcs_u2m[set] = {head[10], index, p, data, d};
            } else {
                free(index);
                free(data);
            }
        }
    }
    fclose(f);
    return 0;
}

// ---- Conversions -----------------------------------------------------------------------------

const char16_t* jpgUtf8ToWide(const char* text, int* length) {
    const unsigned char* p = (const unsigned char*)(text ? text : "");
    size_t n = strlen((const char*)p);
    jcs_wide_room(n + 1);
    size_t w = 0;
    while (*p) {
        unsigned b = *p;
        if (b < 0x80) {
            g_jcs_wide[w++] = (char16_t)b;
            ++p;
            continue;
        }
        size_t need;
        if (!(b & 0x20))
            need = 2;
        else if (!(b & 0x10))
            need = 3;
        else
            need = (b & 0x08) ? ((b & 0x04) ? 6 : 5) : 4;
        bool cut = false;
        for (size_t k = 1; k < need; ++k)
            if (p[k] == 0) {
                cut = true;
                break;
            }
        if (cut) {
            g_jcs_wide[w++] = '?';
            break;
        }
        if (need == 2)
            g_jcs_wide[w++] = (char16_t)(((b & 0x1F) << 6) | (p[1] & 0x3F));
        else if (need == 3)
            g_jcs_wide[w++] = (char16_t)(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
        else
            g_jcs_wide[w++] = '?';
        p += need;
    }
    g_jcs_wide[w] = 0;
    jcs_set_length(length, w);
    return g_jcs_wide;
}

const char16_t* jpgCp1252ToWide(const char* text, int* length) {
    const unsigned char* p = (const unsigned char*)(text ? text : "");
    size_t n = strlen((const char*)p);
    jcs_wide_room(n + 1);
    size_t w = 0;
    for (; *p; ++p)
        g_jcs_wide[w++] = (*p >= 0x80 && *p <= 0x9F) ? kJcsCp1252Table[*p - 0x80] : (char16_t)*p;
    g_jcs_wide[w] = 0;
    jcs_set_length(length, w);
    return g_jcs_wide;
}

const char* jpgWideToUtf8(const char16_t* wide, int* length) {
    size_t n = 0;
    while (wide && wide[n])
        ++n;
    // The wide text may be the shared wide buffer, never the output buffer.
    jcs_out_room(3 * n + 1);
    size_t o = 0;
    for (size_t i = 0; i < n; ++i)
        o += jcs_put_utf8(g_jcs_out + o, wide[i]);
    g_jcs_out[o] = '\0';
    jcs_set_length(length, o);
    return g_jcs_out;
}

const char* jpgLatin1ToUtf8(const char* text, int* length) {
    JcsInput in(text ? text : "");
    size_t n = strlen(in.text);
    jcs_out_room(3 * n + 16);
    size_t o = 0;
    for (const unsigned char* p = (const unsigned char*)in.text; *p; ++p) {
        if (*p < 0x80) {
            g_jcs_out[o++] = (char)*p;
        } else {
            g_jcs_out[o++] = (char)(0xC0 + (*p >> 6));
            g_jcs_out[o++] = (char)(0x80 + (*p & 0x3F));
        }
    }
    g_jcs_out[o] = '\0';
    jcs_set_length(length, o);
    return g_jcs_out;
}

const char* jpgCp1252ToUtf8(const char* text, int* length) {
    JcsInput in(text ? text : "");
    size_t n = strlen(in.text);
    jcs_out_room(3 * n + 16);
    size_t o = 0;
    for (const unsigned char* p = (const unsigned char*)in.text; *p; ++p) {
        uint32_t u = (*p >= 0x80 && *p <= 0x9F) ? kJcsCp1252Table[*p - 0x80] : *p;
        o += jcs_put_utf8(g_jcs_out + o, u);
    }
    g_jcs_out[o] = '\0';
    jcs_set_length(length, o);
    return g_jcs_out;
}

const char16_t* jpgCharSetToWide(int set, const char* text, int* length) {
    set = jcs_valid(set);
    JcsInput in(text ? text : "");
    const unsigned char* p = (const unsigned char*)in.text;
    size_t n = strlen(in.text);
    switch (jcs_kind(set)) {
    case kJcsUtf8:
        return jpgUtf8ToWide(in.text, length);
    case kJcsCp1252:
        return jpgCp1252ToWide(in.text, length);
    default:
        break;
    }
    jcs_wide_room(n + 1);
    size_t w = 0;
    JcsKind kind = jcs_kind(set);
    if (kind == kJcsTable) {
        jpgCharSetLoadM2U(set);
        if (!g_jcs_m2u[set].units) {
            if (jcs_report_once(&g_jcs_last_1032, set))
                jpgErrorReport(JPG_ERR_CHARSET_TO_WIDE, 1,
                               "Cannot convert %s string to a Wide string\n", jpgCharSetName(set));
            kind = kJcsLatin1;
        }
    }
    if (kind == kJcsLatin1 || kind == kJcsAscii) {
        for (; *p; ++p)
            g_jcs_wide[w++] = (kind == kJcsAscii && *p >= 0x80) ? '?' : (char16_t)*p;
    } else {
        const JcsM2U& t = g_jcs_m2u[set];
        while (*p) {
            uint16_t u = *p < t.count ? t.units[*p] : 0;
            ++p;
            bool trail_missing = false;
            while (u >= 0xF000 && u <= 0xF3FF) {
                if (!*p) {
                    trail_missing = true;
                    break;
                }
                size_t at = (size_t)(u - 0xF000) * 256 + *p++;
                u = at < t.count ? t.units[at] : 0;
            }
            if (trail_missing) {
                jpgErrorReport(JPG_ERR_CHARSET_TRAIL, 1,
                               "Bad \"%s\" encoded string, trail byte missing (%s)\n",
                               jpgCharSetName(set), in.text);
                g_jcs_wide[w++] = '?';
                break;
            }
            g_jcs_wide[w++] = u ? (char16_t)u : (char16_t)'?';
        }
    }
    g_jcs_wide[w] = 0;
    jcs_set_length(length, w);
    return g_jcs_wide;
}

const char* jpgCharSetToUtf8(int set, const char* text, int* length) {
    set = jcs_valid(set);
    if (!text) {
        jcs_set_length(length, 0);
        return text;
    }
    JcsKind kind = jcs_kind(set);
    if (kind == kJcsUtf8 || !jcs_has_high(text)) {
        jcs_set_length(length, strlen(text));
        return text;
    }
    switch (kind) {
    case kJcsAscii: {
        JcsInput in(text);
        size_t n = strlen(in.text);
        jcs_out_room(3 * n + 16);
        size_t o = 0;
        for (const unsigned char* p = (const unsigned char*)in.text; *p; ++p)
            g_jcs_out[o++] = *p >= 0x80 ? '?' : (char)*p;
        g_jcs_out[o] = '\0';
        jcs_set_length(length, o);
        return g_jcs_out;
    }
    case kJcsCp1252:
        return jpgCp1252ToUtf8(text, length);
    case kJcsLatin1:
        return jpgLatin1ToUtf8(text, length);
    default:
        break;
    }
    if (jpgCharSetLoadM2U(set) < 0) {
        if (jcs_report_once(&g_jcs_last_1030, set))
            jpgErrorReport(JPG_ERR_CHARSET_TO_UTF8, 1, "Cannot convert %s string to UTF-8\n",
                           jpgCharSetName(set));
        return jpgLatin1ToUtf8(text, length);
    }
    return jpgWideToUtf8(jpgCharSetToWide(set, text, nullptr), length);
}

const char* jpgCharSetConvert(int to, int from, const char* text, int* length) {
    to = jcs_valid(to);
    from = jcs_valid(from);
    if (jcs_kind(to) == kJcsUtf8)
        return jpgCharSetToUtf8(from, text, length);
    if (!text || !*text) {
        jcs_set_length(length, 0);
        return text;
    }
    if (to == from || !jcs_has_high(text)) {
        jcs_set_length(length, strlen(text));
        return text;
    }
    int units = 0;
    const char16_t* wide = jpgCharSetToWide(from, text, &units);
    jcs_out_room(2 * (size_t)units + 16);
    JcsKind kind = jcs_kind(to);
    if (kind == kJcsTable) {
        jpgCharSetLoadU2M(to);
        if (!g_jcs_u2m[to].data) {
            if (jcs_report_once(&g_jcs_last_1031, to))
                jpgErrorReport(JPG_ERR_CHARSET_CONVERT, 1,
                               "Cannot convert %s string to %s string\n", jpgCharSetName(from),
                               jpgCharSetName(to));
            kind = kJcsLatin1;
        }
    }
    size_t o = 0;
    for (int i = 0; i < units; ++i) {
        char16_t u = wide[i];
        switch (kind) {
        case kJcsLatin1:
            if (u == 0xFEFF && jcs_kind(to) == kJcsTable)
                break; // the fallback for a missing table drops the byte-order mark
            g_jcs_out[o++] = u < 256 ? (char)u : '?';
            break;
        case kJcsAscii:
            g_jcs_out[o++] = u < 128 ? (char)u : '?';
            break;
        case kJcsCp1252: {
            if (u == 0xFEFF)
                break;
            if (u < 256) {
                g_jcs_out[o++] = (char)u;
                break;
            }
            char c = '?';
            for (int k = 31; k >= 0; --k)
                if (kJcsCp1252Table[k] == u) {
                    c = (char)(0x80 + k);
                    break;
                }
            g_jcs_out[o++] = c;
            break;
        }
        default: {
            if (u == 0xFEFF)
                break;
            const JcsU2M& t = g_jcs_u2m[to];
            size_t hi = u >> 8, lo = u & 0xFF;
            const uint8_t* entry = nullptr;
            if (hi < t.index_size && t.index[hi] != 0) {
                size_t at = ((size_t)(t.index[hi] - 1) * 256 + lo) * t.width;
                if (at + t.width <= t.data_size && t.data[at] != 0)
                    entry = t.data + at;
            }
            if (!entry) {
                g_jcs_out[o++] = '?';
                break;
            }
            jcs_out_room(o + t.width + (size_t)(units - i) * 2 + 16);
            for (int k = 0; k < t.width && entry[k]; ++k)
                g_jcs_out[o++] = (char)entry[k];
            break;
        }
        }
    }
    g_jcs_out[o] = '\0';
    jcs_set_length(length, o);
    return g_jcs_out;
}

char* jpgCharSetConvertDup(int to, int from, const char* text, int* length) {
    if (!text) {
        jcs_set_length(length, 0);
        return nullptr;
    }
    int n = 0;
    const char* converted = jpgCharSetConvert(to, from, text, &n);
    char* copy = (char*)jpgMalloc((size_t)n + 1);
    memcpy(copy, converted, (size_t)n);
    copy[n] = '\0';
    jcs_set_length(length, (size_t)n);
    return copy;
}
