// Token parser on hand-written inputs: the kinds, texts and values are read off the input.
#include "japi_capture.h"
#include "jfu/jfu.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A file with exactly `text` in it, so the stream ends where the text ends.
struct TextFile {
    explicit TextFile(const std::string& text) : dir("jfu") {
        path = dir.file("in.txt");
        japi_test::write_file(path, text);
    }
    japi_test::ScratchDir dir;
    std::string path;
};

jfuFile* open_text(TextFile& t, jfuKeyword* kw, int flags = 0) {
    jfuFile* f = jfuFileOpen(t.path.c_str(), nullptr, 0);
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(jfuFileParseInit(f, flags, nullptr, nullptr, nullptr, kw), 0);
    return f;
}

struct Case {
    const char* input;
    std::vector<int> kinds;
    std::vector<std::string> texts;
};

TEST(JfuTokens, DefaultClassesTable) {
    jfuKeyword kw[] = {{7, 0, "solid"}, {0, 0, ""}};
    const Case cases[] = {
        {"abc+def,", {JFU_TOKEN_STRING, ',', JFU_TOKEN_EOF}, {"abc+def", ",", "PARSER_EOF"}},
        {"1,2", {JFU_TOKEN_NUMBER, ',', JFU_TOKEN_NUMBER}, {"1", ",", "2"}},
        {"-", {'-', JFU_TOKEN_EOF}, {"-", "PARSER_EOF"}},
        {"-x", {'-', JFU_TOKEN_STRING}, {"-", "x"}},
        {"solid solids", {7, JFU_TOKEN_STRING}, {"solid", "solids"}},
        {"Solid", {JFU_TOKEN_STRING}, {"Solid"}}, // case counts without 0x400
        {"a=b", {JFU_TOKEN_STRING, '=', JFU_TOKEN_STRING}, {"a", "=", "b"}},
        {"{ }", {'{', '}'}, {"{", "}"}},
        {"\"two words\" x", {JFU_TOKEN_STRING, JFU_TOKEN_STRING}, {"two words", "x"}},
        {"/path\\x", {JFU_TOKEN_STRING}, {"/path\\x"}},
        {"+.", {JFU_TOKEN_STRING}, {"+."}},
        {"@", {'@'}, {"@"}},
    };
    for (const Case& c : cases) {
        TextFile t(c.input);
        jfuFile* f = open_text(t, kw);
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            EXPECT_EQ(jfuFileParseNext(f), c.kinds[i]) << c.input << " token " << i;
            EXPECT_EQ(std::string(jfuFileParseTokenText(f)), c.texts[i]) << c.input;
        }
        jfuFileClose(f);
    }
}

TEST(JfuTokens, NumberValues) {
    jfuKeyword kw[] = {{0, 0, ""}};
    struct N {
        const char* input;
        double value;
        int32_t integer;
        const char* text;
    };
    const N cases[] = {
        {"0x1F", 31, 31, "0x1F"},   {"1.5D3", 1500, 1500, "1.5e3"},
        {"1e", 1, 1, "1e"},         {"-2.75", -2.75, -2, "-2.75"},
        {"+4", 4, 4, "+4"},         {".5", 0.5, 0, ".5"},
        {"-.25", -0.25, 0, "-.25"}, {"3.e2", 300, 300, "3.e2"},
        {"1e-2", 0.01, 0, "1e-2"},  {"0xffffffff", 4294967295.0, -1, "0xffffffff"},
    };
    for (const N& c : cases) {
        TextFile t(c.input);
        jfuFile* f = open_text(t, kw);
        ASSERT_EQ(jfuFileParseNext(f), JFU_TOKEN_NUMBER) << c.input;
        EXPECT_DOUBLE_EQ(f->number, c.value) << c.input;
        EXPECT_EQ(f->integer, c.integer) << c.input;
        EXPECT_STREQ(jfuFileParseTokenText(f), c.text);
        jfuFileClose(f);
    }
    // The byte after a number is the next token.
    TextFile t("12x");
    jfuFile* f = open_text(t, kw);
    EXPECT_EQ(jfuFileParseNext(f), JFU_TOKEN_NUMBER);
    EXPECT_EQ(jfuFileParseNext(f), JFU_TOKEN_STRING);
    EXPECT_STREQ(jfuFileParseTokenText(f), "x");
    jfuFileClose(f);
}

TEST(JfuTokens, CaseInsensitiveKeywords) {
    jfuKeyword kw[] = {{5, 0, "facet"}, {0, 0, ""}};
    TextFile t("FACET Facet facets");
    jfuFile* f = open_text(t, kw, JFU_NOCASE);
    EXPECT_EQ(jfuFileParseNext(f), 5);
    EXPECT_STREQ(jfuFileParseTokenText(f), "FACET"); // the text stays as read
    EXPECT_EQ(jfuFileParseNext(f), 5);
    EXPECT_EQ(jfuFileParseNext(f), JFU_TOKEN_STRING);
    jfuFileClose(f);
}

TEST(JfuTokensDeathTest, UpperCaseKeywordWithNoCaseIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    jfuKeyword kw[] = {{5, 0, "Facet"}, {0, 0, ""}};
    TextFile t("x");
    EXPECT_DEATH(
        {
            jfuFile* f = jfuFileOpen(t.path.c_str(), nullptr, 0);
            jfuFileParseInit(f, JFU_NOCASE, nullptr, nullptr, nullptr, kw);
        },
        "Found upper case letter in jfu case insensitive token");
}

TEST(JfuTokensDeathTest, LongCommentMarkersAreFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    jfuKeyword kw[] = {{0, 0, ""}};
    TextFile t("x");
    jfuFile* f = open_text(t, kw);
    EXPECT_DEATH(jfuFileParseAddComment(f, "/**", "*/"), "Invalid start comment given to "
                                                         "jfuFileParseAddComment - too long");
    EXPECT_DEATH(jfuFileParseAddComment(f, "#", "end"),
                 "Invalid end comment given to jfuFileParseAddComment - too long");
    jfuFileClose(f);
}

TEST(JfuTokens, CommentsAndLineCounting) {
    jfuKeyword kw[] = {{0, 0, ""}};
    TextFile t("a # line comment\n/* block\n comment **/ b\n// another\nc /x");
    jfuFile* f = open_text(t, kw);
    jfuFileParseAddComment(f, "#", nullptr);
    jfuFileParseAddComment(f, "/*", "*/");
    jfuFileParseAddComment(f, "//", "");
    EXPECT_EQ(jfuFileParseNext(f), JFU_TOKEN_STRING);
    EXPECT_STREQ(jfuFileParseTokenText(f), "a");
    EXPECT_EQ(jfuFileParseNext(f), JFU_TOKEN_STRING);
    EXPECT_STREQ(jfuFileParseTokenText(f), "b");
    EXPECT_EQ(f->line, 3);
    EXPECT_EQ(jfuFileParseNext(f), JFU_TOKEN_STRING);
    EXPECT_STREQ(jfuFileParseTokenText(f), "c");
    EXPECT_EQ(f->line, 5);
    // '/' not followed by '*' or '/' is a word start again.
    EXPECT_EQ(jfuFileParseNext(f), JFU_TOKEN_STRING);
    EXPECT_STREQ(jfuFileParseTokenText(f), "/x");
    EXPECT_EQ(jfuFileParseNext(f), JFU_TOKEN_EOF);
    jfuFileClose(f);
}

TEST(JfuTokens, JoinedStringsAcrossSpaceAndComments) {
    jfuKeyword kw[] = {{0, 0, ""}};
    TextFile t("\"one \" # note\n  \"two\" \"three\" x");
    jfuFile* f = open_text(t, kw, JFU_ESCAPES | JFU_JOIN_STRINGS);
    jfuFileParseAddComment(f, "#", nullptr);
    ASSERT_EQ(jfuFileParseNext(f), JFU_TOKEN_STRING);
    EXPECT_STREQ(jfuFileParseTokenText(f), "one twothree");
    EXPECT_EQ(jfuFileParseNext(f), JFU_TOKEN_STRING);
    EXPECT_STREQ(jfuFileParseTokenText(f), "x");
    jfuFileClose(f);
}

TEST(JfuTokens, EscapeSequences) {
    jfuKeyword kw[] = {{0, 0, ""}};
    struct E {
        const char* input;
        std::string text;
        const char* message; // null: no error expected
    };
    const E cases[] = {
        {"\"\\101\"", "A", nullptr},
        {"\"\\0x41\"", "A", nullptr},
        {"\"a\\tb\\nc\\\\d\\\"e\"", "a\tb\nc\\d\"e", nullptr},
        {"\"x\\\ny\"", "xy", nullptr},
        {"\"\\q\"", "q", "Unknown \\ directive."},
        {"\"\\0xG1\"", "?1", "Error in hex string."},
        {"\"\\0x4G\"", std::string("\x04") + "", "Error in hex string."},
        {"\"\\9\"", std::string(1, '\0'), "Error in octal string."},
        {"\"\\18\"", std::string("\x01") + "", "Error in octal string."},
    };
    jpgOutputStateGet()->error_level = 2;
    for (const E& c : cases) {
        TextFile t(c.input);
        jfuFile* f = open_text(t, kw, JFU_ESCAPES);
        japi_test::FdCapture err(2);
        ASSERT_EQ(jfuFileParseNext(f), JFU_TOKEN_STRING) << c.input;
        std::string got(f->text, (size_t)f->text_length);
        std::string printed = err.text();
        EXPECT_EQ(got, c.text) << c.input;
        if (c.message)
            EXPECT_NE(printed.find(c.message), std::string::npos) << c.input << printed;
        else
            EXPECT_EQ(printed, "") << c.input;
        jfuFileClose(f);
    }
    // Without escapes a backslash is kept as it stands.
    TextFile t("\"a\\tb\"");
    jfuFile* f = open_text(t, kw);
    ASSERT_EQ(jfuFileParseNext(f), JFU_TOKEN_STRING);
    EXPECT_STREQ(jfuFileParseTokenText(f), "a\\tb");
    jfuFileClose(f);
}

TEST(JfuTokens, UnterminatedStringIsAnError) {
    jfuKeyword kw[] = {{0, 0, ""}};
    for (int flags : {0, JFU_ESCAPES}) {
        TextFile t("\"never closed");
        jfuFile* f = open_text(t, kw, flags);
        EXPECT_EQ(jfuFileParseNext(f), JFU_TOKEN_ERROR);
        EXPECT_STREQ(jfuFileParseTokenText(f), "PARSER_ERROR");
        jfuFileClose(f);
    }
}

TEST(JfuTokens, UngetOnceOnly) {
    jfuKeyword kw[] = {{0, 0, ""}};
    TextFile t("a b");
    jfuFile* f = open_text(t, kw);
    EXPECT_EQ(jfuFileParseNext(f), JFU_TOKEN_STRING);
    EXPECT_EQ(jfuFileParseUnget(f), 0);
    EXPECT_EQ(jfuFileParseUnget(f), -1);
    EXPECT_EQ(jfuFileParseNext(f), JFU_TOKEN_STRING);
    EXPECT_STREQ(jfuFileParseTokenText(f), "a");
    EXPECT_EQ(jfuFileParseNext(f), JFU_TOKEN_STRING);
    EXPECT_STREQ(jfuFileParseTokenText(f), "b");
    jfuFileClose(f);
}

TEST(JfuTokens, NumberArrays) {
    jfuKeyword kw[] = {{0, 0, ""}};
    TextFile t("1 2 3 4.5 6 x 7");
    jfuFile* f = open_text(t, kw);
    int32_t ints[4] = {0, 0, 0, 0};
    EXPECT_EQ(jfuFileParseInts(f, 4, ints), -1); // 4.5 is not whole
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[2], 3);
    EXPECT_EQ(ints[3], 4); // its truncated value is stored
    double d[2];
    EXPECT_EQ(jfuFileParseDoubles(f, 2, d), -1); // 6, then x
    EXPECT_EQ(d[0], 6.0);
    float fl[1];
    EXPECT_EQ(jfuFileParseFloats(f, 1, fl), 0);
    EXPECT_EQ(fl[0], 7.0f);
    jfuFileClose(f);
}

TEST(JfuTokens, ReadUntilAndLines) {
    jfuKeyword kw[] = {{0, 0, ""}};
    TextFile t("first\r\nsecond\rthird;rest");
    jfuFile* f = open_text(t, kw);
    EXPECT_EQ(jfuFileReadLine(f), 0);
    EXPECT_STREQ(f->text, "first");
    EXPECT_EQ(jfuFileReadLine(f), 0);
    EXPECT_STREQ(f->text, "second");
    EXPECT_EQ(jfuFileReadUntil(f, ';'), 0);
    EXPECT_STREQ(f->text, "third");
    EXPECT_EQ(jfuFileReadLine(f), -1); // ends without a line feed
    EXPECT_STREQ(f->text, "rest");
    jfuFileClose(f);
}

TEST(JfuTokens, SetUpRefusals) {
    jfuKeyword kw[] = {{0, 0, ""}};
    EXPECT_EQ(jfuFileParseInit(nullptr, 0, nullptr, nullptr, nullptr, kw), -1);
    TextFile t("x");
    jfuFile* f = jfuFileOpen(t.path.c_str(), nullptr, 0);
    EXPECT_EQ(jfuFileParseInit(f, 0, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(jfuFileParseNext(f), JFU_TOKEN_ERROR); // not set up
    jfuFileClose(f);
    japi_test::ScratchDir dir("jfuw");
    jfuFile* w = jfuFileOpenWrite(dir.file("o.bin").c_str(), 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(jfuFileParseInit(w, 0, nullptr, nullptr, nullptr, kw), -1);
    EXPECT_EQ(jfuTagInit(w, 0, kw), -1);
    jfuFileClose(w);
}

TEST(JfuTokens, OwnCharacterClasses) {
    jfuKeyword kw[] = {{0, 0, ""}};
    TextFile t("ab;cd|ef");
    jfuFile* f = jfuFileOpen(t.path.c_str(), nullptr, 0);
    // ';' is white space, '|' ends words.
    ASSERT_EQ(jfuFileParseInit(f, 0, ";", "abcdef", "|;", kw), 0);
    EXPECT_EQ(jfuFileParseNext(f), JFU_TOKEN_STRING);
    EXPECT_STREQ(jfuFileParseTokenText(f), "ab");
    EXPECT_EQ(jfuFileParseNext(f), JFU_TOKEN_STRING);
    EXPECT_STREQ(jfuFileParseTokenText(f), "cd");
    EXPECT_EQ(jfuFileParseNext(f), '|');
    EXPECT_EQ(jfuFileParseNext(f), JFU_TOKEN_STRING);
    EXPECT_STREQ(jfuFileParseTokenText(f), "ef");
    jfuFileClose(f);
}

TEST(JfuTokens, LongTokensGrowTheText) {
    jfuKeyword kw[] = {{0, 0, ""}};
    std::string word(1000, 'q');
    TextFile t(word + " z");
    jfuFile* f = open_text(t, kw);
    EXPECT_EQ(jfuFileParseNext(f), JFU_TOKEN_STRING);
    EXPECT_EQ(std::string(jfuFileParseTokenText(f)), word);
    EXPECT_EQ(f->text_length, 1000);
    jfuFileClose(f);
}

} // namespace
