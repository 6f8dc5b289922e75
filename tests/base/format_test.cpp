// The formatter against the C library (this process keeps the "C" locale; the same checks
// under a decimal-comma locale are in format_locale_test.cpp), %ws against hand-written UTF-8,
// and the scanning, time and digit services.
#include <qb/format.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The formatter's text and answer, and the C library's for the same arguments.
template <class... A>
void expect_as_c_library(const char* format, A... args) {
    char ours[512];
    char theirs[512];
    int n_ours = btk_sprintf(ours, sizeof ours, format, args...);
    int n_theirs = std::snprintf(theirs, sizeof theirs, format, args...);
    EXPECT_EQ(n_ours, n_theirs) << format;
    EXPECT_STREQ(ours, theirs) << format;
}

template <class... A>
std::string formatted(const char* format, A... args) {
    char text[256];
    int n = btk_sprintf(text, sizeof text, format, args...);
    EXPECT_EQ(n, static_cast<int>(std::strlen(text))) << format;
    return text;
}

TEST(FormatIntegers, MatchTheCLibraryForEveryFlagWidthPrecisionAndLength) {
    expect_as_c_library("%d|%i|%d", 0, -17, INT_MIN);
    expect_as_c_library("[%+5d][%-6d][%05d][% d][% +d]", 42, -42, -42, 7, 7);
    expect_as_c_library("[%.0d][%+.0d][%5.0d][%.5d][%08.3d]", 0, 0, 0, -42, 42);
    expect_as_c_library("[%hhd][%hhu][%hd][%hu]", 300, 300, 70000, 70000);
    expect_as_c_library("[%ld][%lu][%lld][%llx]", LONG_MIN, ULONG_MAX, LLONG_MIN, ULLONG_MAX);
    expect_as_c_library("[%zu][%zd][%jd][%ju][%td]", SIZE_MAX, static_cast<ssize_t>(-5), INTMAX_MIN,
                        UINTMAX_MAX, static_cast<ptrdiff_t>(-9));
    expect_as_c_library("[%u][%o][%#o][%#.0o][%x][%#x][%#X][%#x]", 4000000000u, 8u, 8u, 0u, 255u,
                        255u, 255u, 0u);
    expect_as_c_library("[%-#10x][%#010x][%-010d]", 255u, 255u, 3);
    expect_as_c_library("%d%%%d %05%", 1, 2);
}

TEST(FormatIntegers, StarTakesWidthAndPrecisionFromTheArguments) {
    expect_as_c_library("[%*d][%*d][%-*d]", 6, 42, -6, 42, 6, 42);
    // A negative precision counts as none given.
    expect_as_c_library("[%.*d][%.*d][%*.*f]", 4, 7, -1, 7, 10, 3, 3.14159);
}

TEST(FormatText, CharactersTextAndPointersMatchTheCLibrary) {
    expect_as_c_library("[%c][%5c][%-5c][%05c]", 'a', 'b', 'c', 'd');
    expect_as_c_library("[%s][%8s][%-8s][%.2s][%-8.3s][%.0s]", "text", "text", "text", "text",
                        "text", "text");
    // A null text reads "(null)", or nothing when the precision cannot hold the word, as the
    // C library writes it (written out here: passing null to snprintf's %s draws a warning).
    const char* none = nullptr;
    EXPECT_EQ(formatted("[%s][%.3s][%10s][%.6s]", none, none, none, none),
              "[(null)][][    (null)][(null)]");
    int object = 0;
    expect_as_c_library("[%p][%p][%20p][%-20p]", static_cast<void*>(nullptr),
                        static_cast<void*>(&object), static_cast<void*>(&object),
                        static_cast<void*>(&object));
    // "%s" of UTF-8 counts bytes, as C does.
    expect_as_c_library("[%.3s][%6s]", "Grüße", "Grüße");
}

TEST(FormatReals, MatchTheCLibraryInTheCLocale) {
    const double values[] = {0.0,    -0.0,    0.1,      1.0 / 3.0, -2.5,        1e21,
                             5e-324, DBL_MAX, HUGE_VAL, -HUGE_VAL, std::nan("")};
    for (double v : values)
        expect_as_c_library("%e|%E|%f|%F|%g|%G|%a|%A|%.18lg|%16.8E|%.14G|%.17g|%#.0f|%+08.2f", v, v,
                            v, v, v, v, v, v, v, v, v, v, v, v);
    expect_as_c_library("%Le|%Lf|%Lg|%La|%.30Lg", 1.0L / 3.0L, 1.0L / 3.0L, 1.0L / 3.0L,
                        1.0L / 3.0L, 1.0L / 3.0L);
}

TEST(FormatReals, KnownTextsOfTheFileFormats) {
    // Written out by hand from the binary values: 0.1 is 0.1000000000000000055511151231257827...
    EXPECT_EQ(formatted("%.18lg", 0.1), "0.100000000000000006");
    EXPECT_EQ(formatted("%.18lg", 1.0), "1");
    EXPECT_EQ(formatted("%16.8E", -1234.5), " -1.23450000E+03");
    EXPECT_EQ(formatted("%.14G", 1e-5), "1E-05");
    EXPECT_EQ(formatted("%#.14G", 1e-5), "1.0000000000000E-05");
    EXPECT_EQ(formatted("%.17g", 0.3), "0.29999999999999999");
    // A number wider than any small buffer inside the formatter: 2^700 has 211 digits and,
    // as every power 2^(4k), ends in 6.
    std::string wide = formatted("%.0f", std::ldexp(1.0, 700));
    EXPECT_EQ(wide.size(), 211u);
    EXPECT_EQ(wide.back(), '6');
}

TEST(FormatWide, WritesUtf16AsUtf8CountingWidthAndPrecisionInCharacters) {
    const char16_t* greeting = u"Grüße";             // 5 characters, 7 UTF-8 bytes
    const char16_t* clef = u"a\U0001D11Eb";          // a, G clef (a surrogate pair), b
    const char16_t lone[] = {u'x', 0xD834, u'y', 0}; // high surrogate without its pair
    EXPECT_EQ(formatted("%ws", greeting), "Grüße");
    EXPECT_EQ(formatted("[%8ws]", greeting), "[   Grüße]");
    EXPECT_EQ(formatted("[%-7ws]", greeting), "[Grüße  ]");
    EXPECT_EQ(formatted("[%.3ws]", greeting), "[Grü]");
    EXPECT_EQ(formatted("[%6.4ws]", greeting), "[  Grüß]");
    EXPECT_EQ(formatted("[%ws]", clef), "[a\xF0\x9D\x84\x9E"
                                        "b]");
    EXPECT_EQ(formatted("[%.2ws]", clef), "[a\xF0\x9D\x84\x9E]");
    EXPECT_EQ(formatted("[%-5ws]", clef), "[a\xF0\x9D\x84\x9E"
                                          "b  ]");
    EXPECT_EQ(formatted("[%*ws]", 4, clef), "[ a\xF0\x9D\x84\x9E"
                                            "b]");
    EXPECT_EQ(formatted("%ws", lone), "x\xEF\xBF\xBDy");
    EXPECT_EQ(formatted("[%ws][%.2ws]", static_cast<const char16_t*>(nullptr),
                        static_cast<const char16_t*>(nullptr)),
              "[(null)][]");
    EXPECT_EQ(formatted("solid %ws\n%d", u"NO_NAME_SOLID", 3), "solid NO_NAME_SOLID\n3");
}

TEST(FormatWide, PrecisionStopsReadingAnUnterminatedText) {
    // No terminator: the sanitizer catches a read past the precision.
    const char16_t unterminated[3] = {u'ä', u'b', u'c'};
    EXPECT_EQ(formatted("%.3ws", unterminated), "äbc");
}

TEST(FormatBuffer, CutsTerminatesAndAnswersTheWholeLength) {
    char text[8];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(btk_sprintf(text, sizeof text, "%s-%d", "abcdef", 12345), 12);
    EXPECT_STREQ(text, "abcdef-");
    EXPECT_EQ(btk_sprintf(nullptr, 0, "%ws", u"Grüße"), 7);
    text[0] = 'x';
    EXPECT_EQ(btk_sprintf(text, 1, "%d", 5), 1);
    EXPECT_EQ(text[0], '\0');
    char sprinted[20];
    EXPECT_EQ(tal_sprintf(sprinted, sizeof sprinted, "0x%x", 0xBEEFu), 6);
    EXPECT_STREQ(sprinted, "0xbeef");
}

struct cut_case {
    const char* name;
    size_t size;          // of the buffer
    std::string expected; // what the buffer holds
    int length;           // the whole text's length
};

void PrintTo(const cut_case& c, std::ostream* os) {
    *os << c.name;
}

class FormatBufferCut : public ::testing::TestWithParam<cut_case> {};

// Writes the case's text into a buffer of its size; the text comes from the conversion the
// case names, so that every way a UTF-8 sequence reaches the buffer is cut the same way.
int write_case(const char* name, char* buffer, size_t size) {
    const std::string n = name;
    if (n.rfind("wide", 0) == 0)
        return btk_sprintf(buffer, size, "%ws", u"中文字"); // 3 characters, 9 bytes
    if (n.rfind("narrow", 0) == 0)
        return tal_sprintf(buffer, size, "%s", "中文字");
    if (n.rfind("literal", 0) == 0)
        return btk_sprintf(buffer, size, "中文字");
    if (n.rfind("pair", 0) == 0)
        return btk_sprintf(buffer, size, "a%ws", u"\U0001D11E"); // a, then 4 bytes
    if (n.rfind("unit", 0) == 0)
        return btk_sprintf(buffer, size, "%wc%wc", u'中', u'文');
    // Not UTF-8 at all: a lone Latin-1 byte followed by ASCII is cut where the bytes end.
    return btk_sprintf(buffer, size, "%s", "ab\xE9xyz");
}

TEST_P(FormatBufferCut, ShortBuffersEndAtAWholeCharacter) {
    const cut_case& c = GetParam();
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(write_case(c.name, buffer, c.size), c.length);
    EXPECT_EQ(std::string(buffer), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatBufferCut,
    ::testing::Values(cut_case{"wide_5", 5, "中", 9}, cut_case{"wide_3", 3, "", 9},
                      cut_case{"wide_4", 4, "中", 9}, cut_case{"wide_7", 7, "中文", 9},
                      cut_case{"wide_10", 10, "中文字", 9}, cut_case{"narrow_5", 5, "中", 9},
                      cut_case{"narrow_8", 8, "中文", 9}, cut_case{"literal_6", 6, "中", 9},
                      cut_case{"pair_4", 4, "a", 5}, cut_case{"pair_5", 5, "a", 5},
                      cut_case{"pair_6", 6, "a\xF0\x9D\x84\x9E", 5}, cut_case{"unit_5", 5, "中", 6},
                      cut_case{"latin1_4", 4, "ab\xE9", 6}),
    [](const ::testing::TestParamInfo<cut_case>& info) { return std::string(info.param.name); });

TEST(FormatWide, OneUtf16CharacterThroughWc) {
    EXPECT_EQ(formatted("%wc", u'A'), "A");
    EXPECT_EQ(formatted("%wc", u'é'), "\xC3\xA9");
    EXPECT_EQ(formatted("%wc", u'中'), "\xE4\xB8\xAD");
    EXPECT_EQ(formatted("[%3wc]", u'é'), "[  \xC3\xA9]");
    EXPECT_EQ(formatted("[%-3wc|%wc]", u'中', u'x'), "[\xE4\xB8\xAD  |x]");
    // Half a surrogate pair is no character of its own.
    EXPECT_EQ(formatted("%wc", static_cast<char16_t>(0xD834)), "\xEF\xBF\xBD");
    // As %c, a zero character is written and counted.
    char text[8];
    EXPECT_EQ(btk_sprintf(text, sizeof text, "a%wcb", u'\0'), 3);
    EXPECT_EQ(std::memcmp(text, "a\0b", 4), 0);
    char16_t wide[8];
    EXPECT_EQ(tal_wsprintf(wide, 8, "<%wc>", u'文'), 3);
    EXPECT_EQ(std::u16string(wide), u"<文>");
}

TEST(FormatBuffer, MalformedFormatsAnswerMinusOneAndLeaveATerminatedBuffer) {
    const char* bad[] = {"%",   "abc%", "%y",  "%ls", "%lc",  "%n",  "%1$d",
                         "%Ld", "%hs",  "%wd", "%hf", "%llp", "%w%", "%99999999999d"};
    int sink = 0;
    for (const char* format : bad) {
        char text[16] = "unchanged";
        EXPECT_EQ(btk_sprintf(text, sizeof text, format, &sink, &sink), -1) << format;
        EXPECT_LT(std::strlen(text), sizeof text) << format;
    }
    EXPECT_EQ(sink, 0);
    char text[4] = "abc";
    EXPECT_EQ(btk_sprintf(text, sizeof text, nullptr), -1);
    EXPECT_STREQ(text, "");
}

TEST(FormatStream, WritesTheWholeTextToTheStream) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    auto print = [](FILE* stream, const char* format, ...) {
        va_list args;
        va_start(args, format);
        int n = btk_vfprintf(stream, format, args);
        va_end(args);
        return n;
    };
    EXPECT_EQ(print(file, "%ws %.3e\n", u"é", 1.0), 13);
    std::rewind(file);
    char line[32] = {};
    ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
    EXPECT_STREQ(line, "é 1.000e+00\n");
    std::fclose(file);
    EXPECT_EQ(print(nullptr, "%d", 1), -1);
}

TEST(FormatWideBuffer, StoresUtf16AndAnswersTheUnitCount) {
    char16_t out[16];
    EXPECT_EQ(tal_wsprintf(out, 16, "%s=%d|%ws", "é", 5, u"\U0001D11E"), 6);
    EXPECT_EQ(std::u16string(out), u"é=5|\U0001D11E");
    // Capacity 6 holds 5 units: the pair does not fit after "é=5|" and is left out whole.
    EXPECT_EQ(tal_wsprintf(out, 5, "%s=%d|%ws", "é", 5, u"\U0001D11E"), 6);
    EXPECT_EQ(std::u16string(out), u"é=5|");
    EXPECT_EQ(tal_wsprintf(out, 16, "%y"), -1);
    EXPECT_EQ(out[0], 0);
}

TEST(Scan, CountsConversionsAsSscanf) {
    int i = 0;
    double d = 0;
    char word[8] = {};
    unsigned short byte = 0;
    EXPECT_EQ(btk_sscanf(" 12 1.5e3 abc", "%d %lf %7s", &i, &d, word), 3);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(d, 1500.0);
    EXPECT_STREQ(word, "abc");
    EXPECT_EQ(tal_sscanf("4Fzz", "%2hx", &byte), 1);
    EXPECT_EQ(byte, 0x4F);
    EXPECT_EQ(btk_sscanf("x1", "%d", &i), 0);
    EXPECT_EQ(btk_sscanf("", "%d", &i), EOF);
    EXPECT_EQ(btk_sscanf(nullptr, "%d", &i), EOF);
    EXPECT_EQ(btk_sscanf("1", nullptr), EOF);
}

TEST(Strftime, WritesEnglishNamesAndRefusesBadInput) {
    std::tm t = {};
    t.tm_year = 124; // 2024-03-05 was a Tuesday
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_wday = 2;
    t.tm_hour = 7;
    char text[64];
    EXPECT_EQ(btk_strftime(text, sizeof text, "%a %b %d %Y %H:%M", &t), 21u);
    EXPECT_STREQ(text, "Tue Mar 05 2024 07:00");
    EXPECT_EQ(btk_strftime(text, 4, "%Y-%m", &t), 0u);
    EXPECT_EQ(btk_strftime(text, sizeof text, "%Y", nullptr), 0u);
}

TEST(Ecvt, DigitsPointAndSignOfHandComputedCases) {
    // Expected digits from the exact binary values, rounded by hand (half to even on a true
    // tie). The C library's own ecvt is no reference: it rounds from a scaled, inexact value.
    struct Case {
        double value;
        int ndigits;
        const char* digits;
        int point;
        int sign;
    };
    const Case cases[] = {
        {1.5, 7, "1500000", 1, 0},
        {-0.00125, 3, "125", -2, 1},
        {-0.00125, 2, "13", -2, 1}, // stored as 0.001250000000000000026...
        {123.456, 5, "12346", 3, 0},
        {9.99999, 5, "10000", 2, 0}, // the carry makes a new leading digit
        {0.0, 4, "0000", 1, 0},
        {-0.0, 4, "0000", 1, 1},
        {2.5, 1, "2", 1, 0},                        // exact tie
        {0.1, 17, "10000000000000001", 0, 0},       // 0.1000000000000000055...
        {1.0 / 3.0, 17, "33333333333333331", 0, 0}, // 0.33333333333333331483...
        {5e-324, 3, "494", -323, 0},                // 4.9406564584124654e-324
        {1e22, 1, "1", 23, 0},
        {123456789012.0, 9, "123456789", 12, 0},
    };
    for (const Case& c : cases) {
        char digits[32];
        int point = 99, sign = 99;
        ASSERT_EQ(btk_ecvt(c.value, c.ndigits, &point, &sign, digits, sizeof digits), 0);
        EXPECT_STREQ(digits, c.digits) << c.value << " " << c.ndigits;
        EXPECT_EQ(point, c.point) << c.value << " " << c.ndigits;
        EXPECT_EQ(sign, c.sign) << c.value << " " << c.ndigits;
    }
}

TEST(Ecvt, NonFiniteValuesAndBadArguments) {
    char digits[8];
    int point = 0, sign = 0;
    ASSERT_EQ(btk_ecvt(-HUGE_VAL, 5, &point, &sign, digits, sizeof digits), 0);
    EXPECT_STREQ(digits, "inf");
    EXPECT_EQ(sign, 1);
    ASSERT_EQ(btk_ecvt(std::nan(""), 5, &point, &sign, digits, sizeof digits), 0);
    EXPECT_STREQ(digits, "nan");
    EXPECT_EQ(point, 0);
    EXPECT_EQ(btk_ecvt(1.0, 8, &point, &sign, digits, sizeof digits), -1);
    EXPECT_EQ(btk_ecvt(1.0, 0, &point, &sign, digits, sizeof digits), -1);
    EXPECT_EQ(btk_ecvt(1.0, 3, nullptr, &sign, digits, sizeof digits), -1);
}

} // namespace
