// Regular expressions: compile results, leftmost-longest matches, group spans, search flags and
// the step budget. Expected spans are worked out by hand from the pattern rules.
#include "jrx/jrx.h"

#include "../japi_log_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using japi_test::LogCapture;

// A pattern object released at the end of the test.
struct Pattern {
    jrxPattern p = {};
    ~Pattern() { jrxPatternFree(&p); }
};

struct Case {
    const char* pattern;
    int cflags;
    std::string text;
    int sflags;
    int found;
    int start;
    int end;
};

void check(const Case& c) {
    Pattern pat;
    ASSERT_EQ(JRX_OK, jrxCompile(&pat.p, c.pattern, c.cflags)) << c.pattern;
    int len = (int)c.text.size();
    int found = jrxSearch(&pat.p, c.text.data(), len, 0, len, c.sflags);
    EXPECT_EQ(c.found, found) << c.pattern << " on [" << c.text << "]";
    if (found && c.found) {
        EXPECT_EQ(c.start, pat.p.results[0]) << c.pattern << " on [" << c.text << "]";
        EXPECT_EQ(c.end, pat.p.results[1]) << c.pattern << " on [" << c.text << "]";
    }
}

TEST(Jrx, LeftmostLongestMatches) {
    const Case cases[] = {
        {"\\.[a-z]*$", 0, "model.2.asm", 6, 1, 7, 11},
        {"a*", 0, "", 0, 1, 0, 0},
        {"a*", 0, "baa", 0, 1, 0, 0}, // empty at the leftmost position
        {"a\\|ab", 0, "ab", 0, 1, 0, 2},
        {"ab\\|a", 0, "ab", 0, 1, 0, 2},
        {"x\\{2,3\\}", 0, "xxxx", 0, 1, 0, 3},
        {"x\\{2\\}", 0, "axxx", 0, 1, 1, 3},
        {"x\\{2,\\}", 0, "xxxxx", 0, 1, 0, 5},
        {"x\\{,2\\}", 0, "xxx", 0, 1, 0, 2},
        {"x\\{,2\\}", 0, "y", 0, 1, 0, 0},
        {"x\\{3\\}", 0, "xx", 0, 0, 0, 0},
        {"[a-]*", 0, "a-a-b", 0, 1, 0, 4},
        {"[]a]+", 0, "x]a]", 0, 1, 1, 4},
        {"[\\]]", 0, "a]", 0, 1, 1, 2},
        {"[\\d]+", 0, "ab12", 0, 1, 2, 4},
        {"[^a-c]+", 0, "abxyc", 0, 1, 2, 4},
        {"\\d+", 0, "ab123c", 0, 1, 2, 5},
        {"\\D+", 0, "12ab3", 0, 1, 2, 4},
        {"\\u\\l*", 0, "xHello", 0, 1, 1, 6},
        {"\\h+", 0, "zz1aFg", 0, 1, 2, 5},
        {"\\s\\S", 0, "a b", 0, 1, 1, 3},
        {"\\w+", 0, "--a_1--", 0, 1, 2, 5},
        {"\\W", 0, "ab-", 0, 1, 2, 3},
        {"\\a\\A", 0, "1a1", 0, 1, 1, 3},
        {"\\m+", 0, "--a1--", 0, 1, 2, 4},
        {"\\L", 0, "aB", 0, 1, 1, 2},
        {"\\U", 0, "Ab", 0, 1, 1, 2},
        {"\\H", 0, "aG", 0, 1, 1, 2},
        {"\\M", 0, "a-", 0, 1, 1, 2},
        {"[[:digit:]]+", 0, "ab12", 0, 1, 2, 4},
        {"[[:upper:][:space:]]+", 0, "aB C", 0, 1, 1, 4},
        {"[[:foo:]]", 0, "o]", 0, 1, 0, 2}, // '[' ':' 'f' 'o' then the byte ']'
        {"a.b", 0, "a\nb", 0, 0, 0, 0},
        {"a.b", 0, "axb", 0, 1, 0, 3},
        {"a$", 0, "a\nb", 0, 1, 0, 1},
        {"^b", 0, "a\nb", 0, 0, 0, 0}, // an anchored pattern tries position 0 only
        {"x\\|^b", 0, "a\nb", 0, 1, 2, 3},
        {"*a", 0, "x*a", 0, 1, 1, 3}, // nothing to repeat: a plain '*'
        {"^*", 0, "*x", 0, 1, 0, 1},
        {"\\{a", 0, "{a", 0, 1, 0, 2},
        {"a\\}", 0, "a}", 0, 1, 0, 2},
        {"\\x41\\t", 0, "xA\t", 0, 1, 1, 3},
        {"\\e\\f\\g\\n\\r\\v", 0, "\x1b\f\a\n\r\v", 0, 1, 0, 6},
        {"\\q", 0, "q", 0, 1, 0, 1},
        {"a+?", 0, "aaa", 0, 1, 0, 1}, // the second operator replaces the first
        {"ABC", JRX_IGNORE_CASE, "xabc", 0, 1, 1, 4},
        {"[a-c]+", JRX_IGNORE_CASE, "ABCD", 0, 1, 0, 3},
        {"ABC", 0, "xabc", 0, 0, 0, 0},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(Jrx, AnchorsAndBufferEscapes) {
    const Case cases[] = {
        {"\\<ab", 0, "cab ab", 0, 1, 4, 6},
        {"ab\\>", 0, "abc ab", 0, 1, 4, 6},
        {"\\bx", 0, "ax x", 0, 1, 3, 4},
        {"\\Bx", 0, "ax x", 0, 1, 1, 2},
        {"\\bx", 0, "x", 0, 1, 0, 1},
        {"\\B-", 0, "-", 0, 1, 0, 1},
        {"\\`a", 0, "a", JRX_BUF_START, 1, 0, 1},
        {"\\`a", 0, "a", 0, 0, 0, 0},
        {"a\\'", 0, "ba", JRX_BUF_END, 1, 1, 2},
        {"a\\'", 0, "ba", 0, 0, 0, 0},
        {"a*b", 0, "aab", JRX_ANCHORED, 1, 0, 3},
        {"a*", 0, "aab", JRX_ANCHORED, 0, 0, 0}, // must reach the end
        {"b", 0, "ab", JRX_ANCHORED, 0, 0, 0},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(Jrx, GroupSpansAndBackReferences) {
    Pattern pat;
    ASSERT_EQ(JRX_OK, jrxCompile(&pat.p, "\\(ab\\)\\1", 0));
    EXPECT_EQ(1, jrxSearch(&pat.p, "xabab", 5, 0, 5, 0));
    EXPECT_EQ(1, pat.p.results[0]);
    EXPECT_EQ(5, pat.p.results[1]);
    EXPECT_EQ(0, pat.p.results[2]); // relative to the match start
    EXPECT_EQ(2, pat.p.results[3]);
    EXPECT_EQ(0, jrxSearch(&pat.p, "abac", 4, 0, 4, 0));

    // A group still open makes '\1' the digit.
    ASSERT_EQ(JRX_OK, jrxCompile(&pat.p, "\\(a\\1\\)", 0));
    EXPECT_EQ(1, jrxSearch(&pat.p, "xa1", 3, 0, 3, 0));
    EXPECT_EQ(1, pat.p.results[0]);
    EXPECT_EQ(3, pat.p.results[1]);

    // The group that took no part answers -1, -1.
    ASSERT_EQ(JRX_OK, jrxCompile(&pat.p, "z\\(a\\)\\|z\\(b\\)", 0));
    EXPECT_EQ(1, jrxSearch(&pat.p, "zb", 2, 0, 2, 0));
    EXPECT_EQ(2, pat.p.groupCount);
    EXPECT_EQ(-1, pat.p.results[2]);
    EXPECT_EQ(-1, pat.p.results[3]);
    EXPECT_EQ(1, pat.p.results[4]);
    EXPECT_EQ(2, pat.p.results[5]);

    // A repeated group keeps its last pass; the longest match wins over the first one found.
    ASSERT_EQ(JRX_OK, jrxCompile(&pat.p, "\\(a\\|bc\\)*d", 0));
    EXPECT_EQ(1, jrxSearch(&pat.p, "abcad", 5, 0, 5, 0));
    EXPECT_EQ(0, pat.p.results[0]);
    EXPECT_EQ(5, pat.p.results[1]);
    EXPECT_EQ(3, pat.p.results[2]);
    EXPECT_EQ(4, pat.p.results[3]);

    // Nested groups, the inner one repeated.
    ASSERT_EQ(JRX_OK, jrxCompile(&pat.p, "\\(\\([0-9]\\)+\\)\\.\\(\\w*\\)", 0));
    EXPECT_EQ(1, jrxSearch(&pat.p, "v12.ol", 6, 0, 6, 0));
    EXPECT_EQ(1, pat.p.results[0]);
    EXPECT_EQ(6, pat.p.results[1]);
    EXPECT_EQ(0, pat.p.results[2]);
    EXPECT_EQ(2, pat.p.results[3]);
    EXPECT_EQ(1, pat.p.results[4]); // last digit
    EXPECT_EQ(2, pat.p.results[5]);
    EXPECT_EQ(3, pat.p.results[6]);
    EXPECT_EQ(5, pat.p.results[7]);

    // A back reference ignores case with the pattern; a repeated one takes whole copies.
    ASSERT_EQ(JRX_OK, jrxCompile(&pat.p, "\\(a\\)\\1", JRX_IGNORE_CASE));
    EXPECT_EQ(1, jrxSearch(&pat.p, "aA", 2, 0, 2, 0));
    ASSERT_EQ(JRX_OK, jrxCompile(&pat.p, "\\(ab\\)\\1*", 0));
    EXPECT_EQ(1, jrxSearch(&pat.p, "abababa", 7, 0, 7, 0));
    EXPECT_EQ(6, pat.p.results[1]);
    // An empty iteration does not loop for ever.
    ASSERT_EQ(JRX_OK, jrxCompile(&pat.p, "\\(a*\\)*b", 0));
    EXPECT_EQ(1, jrxSearch(&pat.p, "aab", 3, 0, 3, 0));
    EXPECT_EQ(3, pat.p.results[1]);
}

TEST(Jrx, CompileErrors) {
    struct Bad {
        const char* pattern;
        int code;
    } cases[] = {
        {"abc\\", JRX_ERR_BACKSLASH},     {"[abc", JRX_ERR_BRACKET},
        {"[a\\", JRX_ERR_BACKSLASH},      {"\\(a", JRX_ERR_GROUP_OPEN},
        {"\\(a\\|b", JRX_ERR_GROUP_OPEN}, {"[z-a]", JRX_ERR_RANGE},
        {"\\xZ1", JRX_ERR_HEX},           {"[\\x4]", JRX_ERR_HEX},
        {"a\\)", JRX_ERR_GROUP_CLOSE},    {"x\\{\\}", JRX_ERR_INTERVAL},
        {"x\\{2", JRX_ERR_INTERVAL},      {"x\\{a\\}", JRX_ERR_INTERVAL},
        {"x\\{3,2\\}", JRX_ERR_INTERVAL}, {"x\\{99999\\}", JRX_ERR_INTERVAL},
        {"\\(a\\)\\2", JRX_ERR_BACKREF},  {"\\1", JRX_ERR_BACKREF},
    };
    LogCapture log;
    for (const Bad& b : cases) {
        Pattern pat;
        EXPECT_EQ(b.code, jrxCompile(&pat.p, b.pattern, 0)) << b.pattern;
        EXPECT_EQ(0, pat.p.flags & JRX_F_COMPILED) << b.pattern;
        EXPECT_EQ(0, jrxSearch(&pat.p, "abc", 3, 0, 3, 0)) << b.pattern;
    }
    EXPECT_EQ((int)(sizeof cases / sizeof cases[0]), log.count("does not compile"));
    EXPECT_EQ(1, log.count("Warning: Regular expression [[z-a]] does not compile: error 5"));
    // Groups nest at most 19 deep.
    std::string deep19, deep20;
    for (int i = 0; i < 19; ++i)
        deep19 = "\\(" + deep19 + "a\\)";
    deep20 = "\\(" + deep19 + "\\)";
    Pattern pat;
    EXPECT_EQ(JRX_OK, jrxCompile(&pat.p, deep19.c_str(), 0));
    std::string a19(19, 'a'); // one 'a' inside each group
    EXPECT_EQ(1, jrxSearch(&pat.p, a19.data(), 19, 0, 19, 0));
    EXPECT_EQ(0, jrxSearch(&pat.p, a19.data(), 18, 0, 18, 0));
    EXPECT_EQ(JRX_ERR_MEMORY, jrxCompile(&pat.p, deep20.c_str(), 0));
    EXPECT_EQ(0, jrxSearch(&pat.p, "a", 1, 0, 1, 0));
    EXPECT_EQ(JRX_ERR_ARGUMENT, jrxCompile(&pat.p, nullptr, 0));
    EXPECT_EQ(JRX_ERR_ARGUMENT, jrxCompile(nullptr, "a", 0));
}

TEST(Jrx, NulIsNeverMatchedByAClass) {
    Pattern pat;
    const char text[] = {'\0', 'b'};
    ASSERT_EQ(JRX_OK, jrxCompile(&pat.p, "[^a]", 0));
    EXPECT_EQ(1, jrxSearch(&pat.p, text, 2, 0, 2, 0));
    EXPECT_EQ(1, pat.p.results[0]);
    ASSERT_EQ(JRX_OK, jrxCompile(&pat.p, "\\W", 0));
    EXPECT_EQ(0, jrxSearch(&pat.p, text, 1, 0, 1, 0));
    ASSERT_EQ(JRX_OK, jrxCompile(&pat.p, ".", 0));
    EXPECT_EQ(0, jrxSearch(&pat.p, text, 1, 0, 1, 0));
}

TEST(Jrx, SearchRangeDirectionAndArguments) {
    Pattern pat;
    ASSERT_EQ(JRX_OK, jrxCompile(&pat.p, "a", 0));
    EXPECT_EQ(1, jrxSearch(&pat.p, "aXa", 3, 0, 3, JRX_BACKWARD));
    EXPECT_EQ(2, pat.p.results[0]);
    EXPECT_EQ(1, jrxSearch(&pat.p, "aab", 3, 1, 1, 0));
    EXPECT_EQ(1, pat.p.results[0]);
    EXPECT_EQ(0, jrxSearch(&pat.p, "aab", 3, 2, 3, 0));
    EXPECT_EQ(0, jrxSearch(&pat.p, "aab", 3, -1, 3, 0));
    EXPECT_EQ(0, jrxSearch(&pat.p, "aab", 3, 0, 4, 0));
    EXPECT_EQ(0, jrxSearch(&pat.p, nullptr, 3, 0, 3, 0));
    EXPECT_EQ(0, jrxSearch(nullptr, "a", 1, 0, 1, 0));
    // An anchored pattern is tried only when the search starts at 0.
    ASSERT_EQ(JRX_OK, jrxCompile(&pat.p, "^a", 0));
    EXPECT_NE(0u, pat.p.flags & JRX_F_ANCHORED);
    EXPECT_EQ(0, jrxSearch(&pat.p, "ba", 2, 1, 2, 0));
    EXPECT_EQ(1, jrxSearch(&pat.p, "ab", 2, 0, 2, 0));
    Pattern never;
    EXPECT_EQ(0, jrxSearch(&never.p, "a", 1, 0, 1, 0));
}

TEST(Jrx, FirstBytesAndReuse) {
    Pattern pat;
    ASSERT_EQ(JRX_OK, jrxCompile(&pat.p, "\\(ab\\|c\\)x", 0));
    EXPECT_EQ(0u, pat.p.flags & JRX_F_NOT_CONCLUSIVE);
    for (int b = 1; b < 256; ++b) {
        bool listed = (pat.p.firstChars[b >> 5] >> (b & 31)) & 1u;
        EXPECT_EQ(b == 'a' || b == 'c', listed) << b;
    }
    jrxNode* root = pat.p.root;
    int used = pat.p.poolUsed;
    ASSERT_EQ(JRX_OK, jrxCompile(&pat.p, "\\(ab\\|c\\)x", 0));
    EXPECT_EQ(root, pat.p.root);
    EXPECT_EQ(used, pat.p.poolUsed);
    // Other flags compile again, into the same nodes.
    ASSERT_EQ(JRX_OK, jrxCompile(&pat.p, "\\(ab\\|c\\)x", JRX_IGNORE_CASE));
    EXPECT_EQ(root, pat.p.root);
    EXPECT_NE(0u, pat.p.flags & JRX_F_IGNORE_CASE);
    EXPECT_EQ(1, jrxSearch(&pat.p, "zCX", 3, 0, 3, 0));
    // A pattern that can match without a byte lists none conclusively.
    ASSERT_EQ(JRX_OK, jrxCompile(&pat.p, "a*\\|\\<", 0));
    EXPECT_NE(0u, pat.p.flags & JRX_F_NOT_CONCLUSIVE);
    ASSERT_EQ(JRX_OK, jrxCompile(&pat.p, "x*$", 0));
    EXPECT_EQ(1, jrxSearch(&pat.p, "ab", 2, 0, 2, 0));
    EXPECT_EQ(2, pat.p.results[0]);
}

TEST(Jrx, RunawayBacktrackingStopsAtTheBudget) {
    // Nested repetitions over a run of 'a' that cannot end the match try every way of cutting
    // the run; the budget stops that and the search answers no match, with a warning.
    LogCapture log;
    Pattern pat;
    ASSERT_EQ(JRX_OK, jrxCompile(&pat.p, "\\(a*\\)*c", 0));
    std::string text(40, 'a');
    text += "bc";
    EXPECT_EQ(0, jrxSearch(&pat.p, text.data(), (int)text.size(), 0, (int)text.size(), 0));
    EXPECT_EQ(1, log.count("Regular expression [\\(a*\\)*c] gave up after"));
    // The same pattern on a short text still finds its match.
    EXPECT_EQ(1, jrxSearch(&pat.p, "aabc", 4, 0, 4, 0));
    EXPECT_EQ(3, pat.p.results[0]);
    // Long texts with simple patterns stay well inside the budget.
    std::string name(100000, 'x');
    name += ".ol";
    ASSERT_EQ(JRX_OK, jrxCompile(&pat.p, "\\.[a-z]*$", 0));
    EXPECT_EQ(1, jrxSearch(&pat.p, name.data(), (int)name.size(), 0, (int)name.size(), 6));
    EXPECT_EQ(100000, pat.p.results[0]);
    ASSERT_EQ(JRX_OK, jrxCompile(&pat.p, ".*", 0));
    EXPECT_EQ(1, jrxSearch(&pat.p, name.data(), (int)name.size(), 0, (int)name.size(), 0));
    EXPECT_EQ((int)name.size(), pat.p.results[1]);
    EXPECT_EQ(1, log.count("gave up"));
}

} // namespace
