// Character sets and language. Expected code points are the published ones of each set
// (ISO 8859-1, Windows-1252, Shift-JIS as Windows code page 932) and the UTF-8 encodings of
// those code points; the language answers follow the locale rules by hand.
#include "jpg/jpg_charset.h"

#include "../japi_log_capture.h"
#include "jpg/jpg_output.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using japi_test::LogCapture;

void put16(std::string& s, uint16_t v) {
    s.push_back((char)(v & 0xFF));
    s.push_back((char)(v >> 8));
}

void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s.push_back((char)((v >> (8 * i)) & 0xFF));
}

// A small part of code page 932: ASCII, 0x81 0x40 U+3000, 0x82 0xA0 U+3041, 0xA1 U+FF61.
std::string cp932_m2u() {
    std::vector<uint16_t> units(3 * 256, 0);
    for (int b = 1; b < 0x80; ++b)
        units[b] = (uint16_t)b;
    units[0x81] = 0xF001;
    units[0x82] = 0xF002;
    units[0xA1] = 0xFF61;
    units[256 + 0x40] = 0x3000;
    units[512 + 0xA0] = 0x3041;
    std::string s = "ZR-M2U0100";
    s.push_back(0);
    s.push_back(2);
    put32(s, (uint32_t)units.size() * 2);
    for (uint16_t u : units)
        put16(s, u);
    return s;
}

std::string cp932_u2m() {
    std::string index(256, '\0');
    index[0x00] = 1;
    index[0x30] = 2;
    index[0xFF] = 3;
    std::string data(3 * 256 * 2, '\0');
    for (int b = 1; b < 0x80; ++b)
        data[2 * b] = (char)b;
    data[(256 + 0x00) * 2] = (char)0x81;
    data[(256 + 0x00) * 2 + 1] = 0x40;
    data[(256 + 0x41) * 2] = (char)0x82;
    data[(256 + 0x41) * 2 + 1] = (char)0xA0;
    data[(512 + 0x61) * 2] = (char)0xA1;
    std::string s = "ZR-U2M0100";
    s.push_back(2);
    s.push_back(1);
    put32(s, (uint32_t)index.size());
    put32(s, (uint32_t)data.size());
    return s + index + data;
}

// The root directory is fixed at its first use, so it is set up before any test runs.
std::string make_root() {
    std::string root = japi_test::unique_path("root");
    mkdir(root.c_str(), 0777);
    mkdir((root + "/etc").c_str(), 0777);
    mkdir((root + "/etc/charset").c_str(), 0777);
    std::string dir = root + "/etc/charset/";
    japi_test::write_file(dir + "WIN-CP932.m2u", cp932_m2u());
    japi_test::write_file(dir + "WIN-CP932.u2m", cp932_u2m());
    japi_test::write_file(dir + "VISCII.m2u", "ZR-XXX0100\0\2\4\0\0\0abcd");
    std::string truncated = "ZR-M2U0100";
    truncated.push_back(0);
    truncated.push_back(2);
    put32(truncated, 1u << 30);
    japi_test::write_file(dir + "WIN-CP874.m2u", truncated + "xx");
    std::string u2m_bad = "ZR-U2M0100";
    u2m_bad.push_back(0); // no width
    u2m_bad.push_back(1);
    put32(u2m_bad, 1);
    put32(u2m_bad, 1);
    japi_test::write_file(dir + "WIN-CP874.u2m", u2m_bad + "\1\1");
    unsetenv("VISTR_ZR2QUARNEL_HOME");
    setenv("VISTR_HOME", root.c_str(), 1);
    return root;
}
const std::string g_root = make_root();

std::u16string wide(int set, const char* text) {
    int n = -1;
    const char16_t* w = jpgCharSetToWide(set, text, &n);
    std::u16string s(w);
    EXPECT_EQ((int)s.size(), n);
    return s;
}

std::string utf8(int set, const char* text) {
    int n = -1;
    const char* u = jpgCharSetToUtf8(set, text, &n);
    std::string s(u);
    EXPECT_EQ((int)s.size(), n);
    return s;
}

std::string convert(int to, int from, const char* text) {
    int n = -1;
    const char* c = jpgCharSetConvert(to, from, text, &n);
    std::string s(c);
    EXPECT_EQ((int)s.size(), n);
    return s;
}

const int kEucCn = 17, kEucKr = 18, kViscii = 21, kCp874 = 22, kCp932 = 23;

TEST(JpgCharSet, LanguageFromLocale) {
    struct Case {
        const char* locale;
        int language;
    } cases[] = {
        {"de_DE", 21},
        {"German_Germany.1252", 21},
        {"zh_TW", 9},
        {"zh_CN", 8},
        {"c", 14},
        {"C", 14},
        {"bel", 13},
        {"be", 6},
        {"", 0},
        {"x", 0},
        {"Chinese", 8},
        {"chinese (traditional)", 9},
        {"en_US.UTF-8", 14},
        {"ja_JP.eucJP", 29},
        {"pol", 37},
        {"sv_SE", 46},
        {"zhs", 8},
        {"chx", 8},
        {"THAI", 47},
        {"xx_YY", 0},
        {"C.UTF-8", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.language, jpgLanguageFromLocale(c.locale)) << c.locale;
    EXPECT_EQ(0, jpgLanguageFromLocale(nullptr));
}

TEST(JpgCharSet, PlainTextIsReturnedAsItIs) {
    const char* abc = "ABC";
    for (int to : {1, 2, 3, 4, 17, 23, 29})
        for (int from : {1, 2, 3, 4, 18, 23, 29}) {
            int n = 0;
            EXPECT_EQ(abc, jpgCharSetConvert(to, from, abc, &n)) << to << " " << from;
            EXPECT_EQ(3, n);
        }
    EXPECT_EQ(nullptr, jpgCharSetConvert(4, 2, nullptr, nullptr));
    const char* empty = "";
    EXPECT_EQ(empty, jpgCharSetConvert(4, 2, empty, nullptr));
    const char* high = "\xE9";
    EXPECT_EQ(high, jpgCharSetConvert(4, 4, high, nullptr));
    EXPECT_EQ(high, jpgCharSetToUtf8(2, high, nullptr));
}

TEST(JpgCharSet, Latin1AndUtf8) {
    EXPECT_EQ(u"\u00e9", wide(4, "\xE9"));
    EXPECT_EQ(u"\u00e9", wide(1, "\xE9"));
    EXPECT_EQ("\xC3\xA9", utf8(4, "\xE9"));
    EXPECT_EQ("\xC3\xBF", utf8(1, "\xFF"));
    EXPECT_EQ("caf\xE9", convert(4, 2, "caf\xC3\xA9"));
    EXPECT_EQ("\xC3\xA9", convert(2, 4, "\xE9"));
    EXPECT_EQ("?", convert(4, 2, "\xC5\x92")); // U+0152 is not in ISO 8859-1
    EXPECT_EQ("a?", utf8(3, "a\xE9"));
    EXPECT_EQ("?", convert(3, 2, "\xC3\xA9"));
    EXPECT_EQ(u"a?", wide(3, "a\xE9"));
}

TEST(JpgCharSet, Utf8Decoding) {
    EXPECT_EQ(u"a?b", wide(2, "a\xF0\x9F\x98\x80"
                              "b")); // four bytes: one '?'
    EXPECT_EQ(u"?c", wide(2, "\xF8\x88\x80\x80\x80"
                             "c")); // five bytes
    EXPECT_EQ(u"?d", wide(2, "\xFC\x84\x80\x80\x80\x80"
                             "d")); // six bytes
    EXPECT_EQ(u"\u20ac", wide(2, "\xE2\x82\xAC"));
    EXPECT_EQ(u"a?", wide(2, "a\xC3"));     // cut short
    EXPECT_EQ(u"a?", wide(2, "a\xE2\x82")); // cut short
    EXPECT_EQ(u"\u3000", wide(2, "\xE3\x80\x80"));
    // Units above 0x7FF take three bytes back.
    EXPECT_EQ("\xE3\x80\x80\xC3\xA9", std::string(jpgWideToUtf8(u"\u3000\u00e9", nullptr)));
}

TEST(JpgCharSet, Windows1252) {
    EXPECT_EQ(u"\u20ac", wide(29, "\x80"));
    EXPECT_EQ(u"\u0178?\u00a0", wide(29, "\x9F\x81\xA0"));
    EXPECT_EQ("\xE2\x82\xAC", utf8(29, "\x80"));
    EXPECT_EQ("\xC3\xA9\xC5\x92", utf8(29, "\xE9\x8C"));
    EXPECT_EQ("\x80", convert(29, 2, "\xE2\x82\xAC"));
    EXPECT_EQ("\x8C\x9C", convert(29, 2, "\xC5\x92\xC5\x93"));
    EXPECT_EQ("A", convert(29, 2,
                           "\xEF\xBB\xBF"
                           "A")); // byte-order mark dropped
    EXPECT_EQ("?", convert(29, 2, "\xE3\x80\x80"));
    EXPECT_EQ("\xE9", convert(29, 4, "\xE9"));
    // A result fed back into the next conversion.
    const char* u = jpgCharSetToUtf8(29, "\x80\x99", nullptr);
    EXPECT_EQ("\x80\x99", convert(29, 2, u));
}

TEST(JpgCharSet, TableSetsReadAndWriteThroughTheirFiles) {
    const char* sjis = "A\x81\x40\x82\xA0\xA1";
    const char* utf = "A\xE3\x80\x80\xE3\x81\x81\xEF\xBD\xA1";
    EXPECT_EQ(u"A\u3000\u3041\uff61", wide(kCp932, sjis));
    EXPECT_EQ(utf, utf8(kCp932, sjis));
    EXPECT_EQ(sjis, convert(kCp932, 2, utf));
    EXPECT_EQ("?A", convert(kCp932, 2,
                            "\xC3\xA9"
                            "A")); // no entry
    EXPECT_EQ("A", convert(kCp932, 2,
                           "\xEF\xBB\xBF"
                           "A"));              // byte-order mark dropped
    EXPECT_EQ(u"?", wide(kCp932, "\x81\x41")); // lead page without the entry
    EXPECT_EQ(u"?", wide(kCp932, "\x90"));     // no mapping at all
    EXPECT_EQ("?A", convert(4, kCp932,
                            "\x81\x40"
                            "A")); // U+3000 has no ISO 8859-1 byte
    char* dup = jpgCharSetConvertDup(kCp932, 2, utf, nullptr);
    EXPECT_STREQ(sjis, dup);
    free(dup);
    EXPECT_EQ(nullptr, jpgCharSetConvertDup(kCp932, 2, nullptr, nullptr));
}

TEST(JpgCharSet, MissingTrailByteIsReportedOncePerConversion) {
    LogCapture log;
    EXPECT_EQ(u"A?", wide(kCp932, "A\x81"));
    EXPECT_EQ(1, log.count("Error:1033: Bad \"WIN-CP932\" encoded string, trail byte missing "
                           "(A\x81)"));
    EXPECT_EQ("A?", utf8(kCp932, "A\x82"));
    EXPECT_EQ(2, log.count("Error:1033:"));
}

TEST(JpgCharSet, MissingTablesFallBackToLatin1AndReportOncePerSet) {
    LogCapture log;
    EXPECT_EQ("\xC3\xA9\xC3\xA9", utf8(kEucKr, "\xE9\xE9"));
    EXPECT_EQ("\xC3\xA9", utf8(kEucKr, "\xE9"));
    EXPECT_EQ(1, log.count("Error:1032: Cannot convert EUC-KR string to a Wide string"));
    EXPECT_EQ(u"\u00e9", wide(kEucCn, "\xE9"));
    EXPECT_EQ(1, log.count("Error:1032: Cannot convert EUC-CN string"));
    // Another set was reported in between, so EUC-KR is reported again.
    EXPECT_EQ(u"\u00e9", wide(kEucKr, "\xE9"));
    EXPECT_EQ(2, log.count("Error:1032: Cannot convert EUC-KR string"));
    // Writing a set without its table.
    EXPECT_EQ("\xE9?", convert(kEucKr, 2, "\xEF\xBB\xBF\xC3\xA9\xE3\x80\x80"));
    EXPECT_EQ("\xE9", convert(kEucKr, 2, "\xC3\xA9"));
    EXPECT_EQ(1, log.count("Error:1031: Cannot convert UTF-8 string to EUC-KR string"));
    // Damaged table files count as missing.
    EXPECT_EQ(u"\u00e9", wide(kViscii, "\xE9"));
    EXPECT_EQ(u"\u00e9", wide(kCp874, "\xE9"));
    EXPECT_EQ("\xE9", convert(kCp874, 2, "\xC3\xA9"));
    EXPECT_EQ(1, log.count("Error:1032: Cannot convert VISCII string"));
    EXPECT_EQ(1, log.count("Error:1032: Cannot convert WIN-CP874 string"));
    EXPECT_EQ(1, log.count("Error:1031: Cannot convert UTF-8 string to WIN-CP874 string"));
    EXPECT_EQ(0, jpgCharSetLoadM2U(kEucKr));
    // An index outside the names reads as "Unknown", which has no tables.
    EXPECT_EQ(u"\u00e9", wide(999, "\xE9"));
    EXPECT_EQ(u"\u00e9", wide(-3, "\xE9"));
    EXPECT_STREQ("Unknown", jpgCharSetName(999));
}

TEST(JpgCharSet, LanguageChoiceSetsTheFileAndApiSets) {
    int saved[4] = {jpgSystemCharSet, jpgApiCharSet, jpgFileCharSet, jpgAttrCharSet};
    jpgLanguageSetByName("russian");
    EXPECT_EQ(40, jpgLanguageGet());
    EXPECT_EQ(28, jpgFileCharSet);
    EXPECT_EQ(28, jpgAttrCharSet);
    EXPECT_EQ(28, jpgApiCharSet);
    jpgFileCharSetSet(4);
    EXPECT_EQ(4, jpgFileCharSet);
    jpgFileCharSetSet(1);
    EXPECT_EQ(28, jpgFileCharSet);
    jpgFileCharSetSet(77);
    EXPECT_EQ(28, jpgFileCharSet);
    jpgApiCharSetSet(2);
    EXPECT_EQ(2, jpgApiCharSet);
    jpgApiCharSetSet(500);
    EXPECT_EQ(28, jpgApiCharSet);
    // An unknown name falls back to the system language.
    jpgLanguageSetByName("Klingon");
    EXPECT_EQ(jpgSystemLanguageGet(), jpgLanguageGet());
    jpgSystemCharSet = saved[0];
    jpgApiCharSet = saved[1];
    jpgFileCharSet = saved[2];
    jpgAttrCharSet = saved[3];
}

TEST(JpgCharSet, SystemLanguageComesFromLang) {
    if (jpgSystemLanguageGet() != 0)
        GTEST_SKIP() << "the system language was decided earlier in this process";
    const char* old = getenv("LANG");
    std::string saved = old ? old : "";
    setenv("LANG", "de_DE", 1);
    int saved_set = jpgSystemCharSet;
    jpgSystemCharSet = 1;
    japi_test::MonitorOn mon("jpg", 0x40);
    LogCapture log;
    jpgSystemLanguageInit();
    EXPECT_EQ(21, jpgSystemLanguageGet());
    EXPECT_EQ(29, jpgSystemCharSet);
    EXPECT_EQ(1, log.count("Setting System Language to 21 [German] from LANG [de_DE]"));
    EXPECT_EQ(1, log.count("Setting System CharSet to 29 [WIN-CP1252]"));
    // Decided once.
    setenv("LANG", "fr_FR", 1);
    jpgSystemLanguageInit();
    EXPECT_EQ(21, jpgSystemLanguageGet());
    if (old)
        setenv("LANG", saved.c_str(), 1);
    else
        unsetenv("LANG");
    jpgSystemCharSet = saved_set;
}

TEST(JpgCharSet, InstalledNamesUpToTheLimit) {
    int saved_api = jpgApiCharSet;
    jpgCharSetInstall("utf-8");
    EXPECT_EQ(2, jpgApiCharSet);
    jpgCharSetInstall("My-Set-0");
    int first = jpgApiCharSet;
    EXPECT_EQ(JPG_CHARSET_BUILTIN_COUNT, first);
    EXPECT_STREQ("My-Set-0", jpgCharSetName(first));
    jpgCharSetInstall("MY-SET-0");
    EXPECT_EQ(first, jpgApiCharSet);
    for (int i = 1; i < JPG_CHARSET_MAX - JPG_CHARSET_BUILTIN_COUNT; ++i) {
        jpgCharSetInstall(("My-Set-" + std::to_string(i)).c_str());
        EXPECT_EQ(first + i, jpgApiCharSet);
    }
    LogCapture log;
    jpgCharSetInstall("One-Too-Many");
    EXPECT_EQ(1, log.count("Error:1034: Cannot install character set \"One-Too-Many\", too many "
                           "used"));
    EXPECT_LT(jpgApiCharSet, JPG_CHARSET_MAX);
    EXPECT_STRNE("One-Too-Many", jpgCharSetName(jpgApiCharSet));
    // Installed sets without tables convert as ISO 8859-1.
    EXPECT_EQ(u"\u00e9", wide(first, "\xE9"));
    jpgApiCharSet = saved_api;
}

} // namespace
