// Narrow and wide text: conversions at their edges, wide primitives, case changes, name
// characters and the string classes. Expected texts are written by hand (UTF-8 bytes and
// UTF-16 units of the characters used).
#include <qb/mem.h>
#include <qb/text.h>
#include <qb/zstring.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <strings.h>
#include <thread>

namespace {

const char16_t kClef[] = u"\U0001D11E"; // one character, two units: D834 DD1E
const char kClefUtf8[] = "\xF0\x9D\x84\x9E";

TEST(TextConvert, RoundTripsEveryPlane) {
    const char* narrow = "aé€\xF0\x9D\x84\x9E"; // 1-, 2-, 3- and 4-byte characters
    char16_t wide[8];
    strtows(narrow, wide, 8);
    EXPECT_EQ(std::u16string(wide), u"aé€\U0001D11E");
    EXPECT_EQ(wslen(wide), 5);
    char back[16];
    wstostr(wide, back, sizeof back);
    EXPECT_STREQ(back, narrow);
}

TEST(TextConvert, MalformedUtf8BecomesTheReplacementCharacter) {
    struct Case {
        const char* bytes;
        std::u16string wide;
    };
    const Case cases[] = {
        {"a\x80z", u"a\uFFFDz"},         // stray continuation byte
        {"a\xE2\x82z", u"a\uFFFDz"},     // character cut short
        {"\xC0\xAF", u"\uFFFD"},         // overlong '/'
        {"\xED\xA0\x80", u"\uFFFD"},     // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"}, // above U+10FFFF
        {"\xFF", u"\uFFFD"},             // never a UTF-8 byte
        {"\xE2\x82", u"\uFFFD"},         // cut short by the terminator
    };
    for (const Case& c : cases) {
        char16_t wide[8];
        strtows(c.bytes, wide, 8);
        EXPECT_EQ(std::u16string(wide), c.wide) << c.bytes;
    }
}

TEST(TextConvert, UnpairedSurrogatesBecomeTheReplacementCharacter) {
    const char16_t text[] = {u'a', 0xDD1E, 0xD834, u'b', 0xD834, 0};
    char narrow[32];
    wstostr(text, narrow, sizeof narrow);
    EXPECT_STREQ(narrow, "a\xEF\xBF\xBD\xEF\xBF\xBD"
                         "b\xEF\xBF\xBD");
}

TEST(TextConvert, CapacityCutsAtAWholeCharacter) {
    char16_t wide[4] = {u'x', u'x', u'x', u'x'};
    // "ab" then the pair: 3 units of room after "ab" hold only one, so the pair is left out.
    strtows("ab\xF0\x9D\x84\x9E", wide, 3);
    EXPECT_EQ(std::u16string(wide), u"ab");
    char narrow[5];
    // "a" and "€" (3 bytes) fill 4 bytes; the next "€" does not fit with the terminator.
    wstostr(u"a€€", narrow, sizeof narrow);
    EXPECT_STREQ(narrow, "a\xE2\x82\xAC");
    wstostr(kClef, narrow, 4);
    EXPECT_STREQ(narrow, "");
    wstostr(kClef, narrow, 5);
    EXPECT_STREQ(narrow, kClefUtf8);
    // No room at all: nothing is written.
    wide[0] = u'x';
    EXPECT_EQ(strtows("a", wide, 0), wide);
    EXPECT_EQ(wide[0], u'x');
    // A null source gives an empty text.
    EXPECT_EQ(std::u16string(strtows(nullptr, wide, 4)), u"");
    EXPECT_STREQ(wstostr(nullptr, narrow, sizeof narrow), "");
}

TEST(TextWide, LengthCopyAndCompare) {
    EXPECT_EQ(wslen(nullptr), 0);
    EXPECT_EQ(wslen(kClef), 2); // units, not characters
    char16_t copy[8];
    EXPECT_EQ(wscpy(copy, u"abc"), copy);
    EXPECT_EQ(std::u16string(copy), u"abc");
    EXPECT_EQ(std::u16string(wscpy(copy, nullptr)), u"");
    EXPECT_EQ(wscmp(u"abc", u"abc"), 0);
    EXPECT_LT(wscmp(u"ab", u"abc"), 0);
    EXPECT_GT(wscmp(u"b", u"abc"), 0);
    EXPECT_EQ(wscmp(nullptr, u""), 0);
    EXPECT_GT(wscmp(u"\u00E9", u"z"), 0); // by unit value: é (E9) after z (7A)
}

TEST(TextWide, DuplicateOwnsItsBlock) {
    EXPECT_EQ(wsdup(nullptr), nullptr);
    char16_t* dup = wsdup(kClef);
    ASSERT_NE(dup, nullptr);
    EXPECT_NE(dup, kClef);
    EXPECT_EQ(std::u16string(dup), std::u16string(kClef));
    rlsmem(dup); // the sanitizer build checks the block came from getmem
}

TEST(TextCase, AsciiLettersOnlyInEveryForm) {
    EXPECT_EQ(btk_strcasecmp("INCH", "inch"), 0);
    EXPECT_EQ(btk_strcasecmp("mm", "MM"), 0);
    EXPECT_EQ(btk_strcasecmp(nullptr, ""), 0);
    // Signs as the C library's strcasecmp in the "C" locale.
    const char* pairs[][2] = {{"M", "MI"}, {"MI", "M"}, {"ft", "FU"}, {"[", "a"}, {"_", "A"}};
    for (auto& p : pairs) {
        int ours = btk_strcasecmp(p[0], p[1]);
        int theirs = strcasecmp(p[0], p[1]);
        EXPECT_EQ(ours < 0, theirs < 0) << p[0] << " " << p[1];
        EXPECT_EQ(ours > 0, theirs > 0) << p[0] << " " << p[1];
    }
    char narrow[] = "Bracket_2 é";
    EXPECT_STREQ(tal_cnvrt_to_upper(narrow), "BRACKET_2 é");
    EXPECT_STREQ(convert_to_lower(narrow), "bracket_2 é");
    char16_t wide[] = u"Bracket_2 é";
    EXPECT_EQ(std::u16string(wcnvrt_to_upper(wide)), u"BRACKET_2 é");
    EXPECT_EQ(convert_to_lower(nullptr), nullptr);
    EXPECT_EQ(wcnvrt_to_upper(nullptr), nullptr);
}

TEST(TextNames, BlankTexts) {
    EXPECT_NE(blankstr(nullptr), 0);
    EXPECT_NE(blankstr(u""), 0);
    EXPECT_NE(blankstr(u" \t "), 0);
    EXPECT_EQ(blankstr(u"  a "), 0);
    EXPECT_EQ(blankstr(u"\u00A0"), 0); // a no-break space is a character of the name
}

TEST(TextNames, EmptyTextsAreNullOrWithoutCharacters) {
    EXPECT_NE(empty_string(nullptr), 0);
    EXPECT_NE(empty_string(u""), 0);
    EXPECT_EQ(empty_string(u" "), 0); // blank, but not empty
    EXPECT_EQ(empty_string(u"\t"), 0);
    EXPECT_EQ(empty_string(kClef), 0);
}

TEST(TextFileNames, WideNamesAsUtf8ForTheNarrowFileFunctions) {
    EXPECT_STREQ(wstr_ret(u"cntr_pnts.lis"), "cntr_pnts.lis");
    EXPECT_STREQ(wstr_ret(u"Grüße/中.prt"), "Gr\xC3\xBC\xC3\x9F"
                                            "e/\xE4\xB8\xAD.prt");
    EXPECT_STREQ(wstr_ret(kClef), kClefUtf8);
    EXPECT_STREQ(wstr_ret(nullptr), "");
    // The texts of the last calls stay valid together: a name and the one it is renamed to.
    const char* first = wstr_ret(u"from.prt");
    const char* second = wstr_ret(u"to.prt");
    EXPECT_STREQ(first, "from.prt");
    EXPECT_STREQ(second, "to.prt");
    // A name longer than a text holds is cut before the character that does not fit: 1364
    // three-byte characters fill 4092 bytes, the pair after them needs 4 more.
    std::u16string longer(1364, u'中');
    longer += kClef;
    const char* cut = wstr_ret(longer.c_str());
    EXPECT_EQ(std::strlen(cut), 4092u);
    EXPECT_EQ(std::string(cut, 3), "\xE4\xB8\xAD");
}

TEST(TextFileNames, EveryThreadHasTextsOfItsOwn) {
    const char* mine = wstr_ret(u"main.prt");
    std::string theirs;
    std::thread other([&] {
        // As many calls as the ring holds: a shared ring would overwrite "main.prt".
        for (int i = 0; i < QB_WSTR_RET_COUNT; ++i)
            theirs = wstr_ret(u"other.prt");
    });
    other.join();
    EXPECT_EQ(theirs, "other.prt");
    EXPECT_STREQ(mine, "main.prt");
}

TEST(TextNames, CharactersAllowedInAModelName) {
    for (char16_t c : std::u16string(u"aZ09_- ()#éßЖ中\U0001D11E"))
        EXPECT_NE(is_valid_wc(c), 0) << static_cast<int>(c);
    for (char16_t c : std::u16string(u"/\\:*?\"<>|.\t\n\u007F\u0085\uFFFE\uFFFF"))
        EXPECT_EQ(is_valid_wc(c), 0) << static_cast<int>(c);
    EXPECT_EQ(is_valid_wc(0), 0);
}

TEST(ZString, ConstructConvertAndCompare) {
    btkZString empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_TRUE(btkZString(static_cast<const char*>(nullptr)).isEmpty());

    btkZString narrow(u"Maß\U0001D11E");
    EXPECT_STREQ(narrow.c_str(), "Ma\xC3\x9F\xF0\x9D\x84\x9E");
    EXPECT_EQ(narrow.length(), 8); // bytes
    btkWZString wide(narrow);
    EXPECT_EQ(wide.length(), 5); // units
    EXPECT_TRUE(wide == u"Maß\U0001D11E");
    EXPECT_TRUE(btkZString(wide) == narrow);
    EXPECT_TRUE(btkWZString("Maß") == btkWZString(u"Maß"));

    EXPECT_TRUE(btkZString("abc") == "abc");
    EXPECT_FALSE(btkZString("abc") == "abd");
    EXPECT_TRUE(btkZString("abc") != btkZString("ab"));
    EXPECT_TRUE(btkZString("ab") < btkZString("abc"));
    EXPECT_EQ(btkZString("abc").compare(nullptr) > 0, true);
    EXPECT_TRUE(btkWZString(u"a") < btkWZString(u"b"));
    EXPECT_EQ(btkWZString(u"").compare(nullptr), 0);
}

TEST(ZString, AssignAppendAndConcatenate) {
    btkZString s = "code";
    s += " 104";
    s += btkZString("\n");
    EXPECT_STREQ(s.c_str(), "code 104\n");
    EXPECT_STREQ(("<" + btkZString("x") + ">").c_str(), "<x>");
    EXPECT_STREQ((btkZString("a") + btkZString("b")).c_str(), "ab");
    s = u"é";
    EXPECT_STREQ(s.c_str(), "\xC3\xA9");
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.isEmpty());
    btkZString copy = s = "kept";
    s += "!";
    EXPECT_STREQ(copy.c_str(), "kept"); // copies do not share text

    btkWZString w = u"a";
    w += u"\U0001D11E";
    w += btkWZString("b");
    EXPECT_TRUE(w == u"a\U0001D11Eb");
    EXPECT_TRUE(w + btkWZString(u"!") == u"a\U0001D11Eb!");
    w = "ü";
    EXPECT_TRUE(w == u"ü");
}

TEST(ZString, NumbersParseOnlyWhenTheWholeTextIsOne) {
    struct IntCase {
        const char* text;
        bool ok;
        int32_t value;
    };
    const IntCase ints[] = {{"42", true, 42},         {" -7\n", true, -7},
                            {"+3", true, 3},          {"2147483647", true, 2147483647},
                            {"2147483648", false, 0}, {"12abc", false, 0},
                            {"", false, 0},           {"1.5", false, 0}};
    for (const IntCase& c : ints) {
        int32_t value = -99;
        EXPECT_EQ(btkZString(c.text).ToInt(&value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -99) << c.text;
    }
    struct RealCase {
        const char* text;
        bool ok;
        double value;
    };
    const RealCase reals[] = {{"1.5", true, 1.5},        {"0.100000000000000006", true, 0.1},
                              {" -2e-3 ", true, -0.002}, {"1,5", false, 0},
                              {"1e999", false, 0},       {"x", false, 0}};
    for (const RealCase& c : reals) {
        double value = -99;
        EXPECT_EQ(btkZString(c.text).ToDouble(&value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -99) << c.text;
    }
}

TEST(ZString, WordsBetweenSeparators) {
    btkZString request("104\nfirst arg\n\nlast");
    EXPECT_EQ(request.GetNWords("\n"), 4);
    EXPECT_STREQ(request.getWord(0, "\n").c_str(), "104");
    EXPECT_STREQ(request.getWord(1, "\n").c_str(), "first arg");
    EXPECT_STREQ(request.getWord(2, "\n").c_str(), ""); // two separators enclose an empty word
    EXPECT_STREQ(request.getWord(3, "\n").c_str(), "last");
    EXPECT_STREQ(request.getWord(4, "\n").c_str(), "");
    EXPECT_STREQ(request.getWord(-1, "\n").c_str(), "");
    EXPECT_STREQ(request.getWords(1, -1, "\n").c_str(), "first arg\n\nlast");
    EXPECT_STREQ(request.getWords(0, 1, "\n").c_str(), "104\nfirst arg");
    EXPECT_STREQ(request.getWords(2, 9, "\n").c_str(), "\nlast");
    EXPECT_STREQ(request.getWords(2, 1, "\n").c_str(), "");
    EXPECT_EQ(btkZString("1 2 3").GetNWords(" "), 3);
    EXPECT_EQ(btkZString("a::b").GetNWords("::"), 2);
    EXPECT_STREQ(btkZString("a::b").getWord(1, "::").c_str(), "b");
    EXPECT_EQ(btkZString("").GetNWords(" "), 0);
    EXPECT_EQ(btkZString("a b").GetNWords(""), 1);
    EXPECT_STREQ(btkZString("a b").getWords(0, -1, nullptr).c_str(), "a b");
}

} // namespace
