// Option reader: word splitting, argument kinds, bundled flags, "--", response files read in
// place, environment options, file-name expansion, and the errors of each kind.
#include "jpg/jpg_options.h"
#include "jpg/jpg_output.h"

#include "japi_capture.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// A table with one option of every kind; the first letter names the kind.
const jpgOption kTable[] = {
    {"a1", JPG_OPT_FLAG, 1},
    {"b2", JPG_OPT_STRING, 2},
    {"c3", JPG_OPT_OPT_STRING, 3},
    {"d4", JPG_OPT_JOINED_OPT, 4},
    {"e5", JPG_OPT_NEXT_OPT, 5},
    {"f6", JPG_OPT_JOINED, 6},
    {"g7", JPG_OPT_JOINED_NEXT_OPT, 7},
    {"h8", JPG_OPT_NEXT, 8},
    {"i9", JPG_OPT_OPT_JOINED_NEXT, 9},
    {"j10", JPG_OPT_JOINED_NEXT, 10},
    {"k11", JPG_OPT_JOINED_OR_NEXT, 11},
    {"x", 12, 99},
    {"vc", JPG_OPT_FLAG, 20},
    {"vt", JPG_OPT_FLAG, 21},
    {"", 0, 0},
};

struct Hit {
    int code;
    std::string arg, arg2;
    bool operator==(const Hit& o) const { return code == o.code && arg == o.arg && arg2 == o.arg2; }
};

std::ostream& operator<<(std::ostream& os, const Hit& h) {
    return os << "{" << h.code << ",'" << h.arg << "','" << h.arg2 << "'}";
}

// Reads every option of `words` (program name first); the codes with their arguments, the
// files collected, and the last result (0 at the end, -1 after an error).
struct Reading {
    std::vector<Hit> hits;
    std::vector<std::string> files;
    int last = 0;
};

Reading read_all(std::vector<std::string> words, const char* env = nullptr) {
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    Reading r;
    int count = 0;
    char** list = nullptr;
    jpgOptionNext(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (int guard = 0; guard < 100; ++guard) {
        char* a = nullptr;
        char* b = nullptr;
        r.last = jpgOptionNext((int)words.size(), argv.data(), env, kTable, &count, &list, &a, &b);
        if (r.last <= 0)
            break;
        r.hits.push_back({r.last, a ? a : "", b ? b : ""});
    }
    for (int i = 0; i < count; ++i) {
        r.files.push_back(list[i]);
        free(list[i]);
    }
    if (list) {
        EXPECT_EQ(list[count], nullptr);
    }
    free(list);
    jpgOptionNext(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    return r;
}

class JpgOptions : public ::testing::Test {
protected:
    void SetUp() override {
        japi_test::reset_output();
        unsetenv("VISTR_CONV");
        unsetenv("JPG_TEST_OPTIONS");
    }
    void TearDown() override {
        unsetenv("VISTR_CONV");
        unsetenv("JPG_TEST_OPTIONS");
        japi_test::reset_output();
    }
};

TEST_F(JpgOptions, SplitKeepsQuotedWordsAndBackslashes) {
    char text[] = "  one \"two words\" th\\ree \"a\\\"b\\\\c\"\tlast ";
    char** words = nullptr;
    int count = jpgArgSplit(text, 0, &words);
    ASSERT_EQ(count, 6);
    EXPECT_EQ(words[0], nullptr);
    EXPECT_STREQ(words[1], "one");
    EXPECT_STREQ(words[2], "two words");
    EXPECT_STREQ(words[3], "th\\ree");
    EXPECT_STREQ(words[4], "a\"b\\c");
    EXPECT_STREQ(words[5], "last");
    EXPECT_EQ(words[6], nullptr);
    // Appending goes on after the given count.
    char more[] = "x \"unterminated y";
    count = jpgArgSplit(more, count, &words);
    ASSERT_EQ(count, 8);
    EXPECT_STREQ(words[6], "x");
    EXPECT_STREQ(words[7], "unterminated y");
    EXPECT_EQ(words[8], nullptr);
    free(words);
}

TEST_F(JpgOptions, EveryKindTakesItsArguments) {
    struct Case {
        std::vector<std::string> words;
        std::vector<Hit> hits;
        std::vector<std::string> files;
    } cases[] = {
        {{"conv", "-b2val", "-b2", "-word"}, {{2, "val", ""}, {2, "-word", ""}}, {}},
        {{"conv", "-c3", "n", "-c3j", "-c3"}, {{3, "n", ""}, {3, "j", ""}, {3, "", ""}}, {}},
        {{"conv", "-d4", "f", "-d4j"}, {{4, "", ""}, {4, "j", ""}}, {"f"}},
        {{"conv", "-e5dropped", "n", "-e5"}, {{5, "n", ""}, {5, "", ""}}, {}},
        {{"conv", "-f6j", "f"}, {{6, "j", ""}}, {"f"}},
        {{"conv", "-g7j", "n", "-g7k"}, {{7, "j", "n"}, {7, "k", ""}}, {}},
        {{"conv", "-h8", "n"}, {{8, "n", ""}}, {}},
        {{"conv", "-i9", "4", "-i9mod", "40"}, {{9, "", "4"}, {9, "mod", "40"}}, {}},
        {{"conv", "-j10var", "val"}, {{10, "var", "val"}}, {}},
        {{"conv", "-k11j", "n", "-k11", "m", "-k11z"},
         {{11, "j", "n"}, {11, "m", ""}, {11, "z", ""}},
         {}},
    };
    for (const Case& c : cases) {
        Reading r = read_all(c.words);
        EXPECT_EQ(r.last, 0) << c.words[1];
        EXPECT_EQ(r.hits, c.hits) << c.words[1];
        EXPECT_EQ(r.files, c.files) << c.words[1];
    }
}

TEST_F(JpgOptions, MissingArgumentsAreReportedWithTheirCodes) {
    struct Case {
        std::vector<std::string> words;
        std::string printed;
    } cases[] = {
        {{"conv", "-b2"}, "conv Error:1003: String expected joining or after option -b2\n"},
        {{"conv", "-f6", "x"}, "conv Error:1004: String expected joining option -f6\n"},
        {{"conv", "-g7"}, "conv Error:1004: String expected joining option -g7\n"},
        {{"conv", "-h8"}, "conv Error:1005: String expected after option -h8\n"},
        {{"conv", "-i9j"}, "conv Error:1005: String expected after option -i9\n"},
        {{"conv", "-j10", "v"}, "conv Error:1006: String expected joining and after option -j10\n"},
        {{"conv", "-j10v"}, "conv Error:1006: String expected joining and after option -j10\n"},
        {{"conv", "-x"}, "conv Error:1007: Option -x is an invalid type [12]\n"},
        {{"conv", "-zz"}, "conv Error:1008: unrecognised parameter zz\n"},
    };
    for (const Case& c : cases) {
        japi_test::FdCapture err(2);
        Reading r = read_all(c.words);
        EXPECT_EQ(r.last, -1) << c.words[1];
        EXPECT_EQ(err.text(), c.printed) << c.words[1];
    }
}

TEST_F(JpgOptions, BundledFlagsAndTheEndOfOptions) {
    Reading r = read_all({"conv", "-vcvt", "-a1vc", "--", "-b2", "@none"});
    EXPECT_EQ(r.last, 0);
    EXPECT_EQ(r.hits, (std::vector<Hit>{{20, "", ""}, {21, "", ""}, {1, "", ""}, {20, "", ""}}));
    EXPECT_EQ(r.files, (std::vector<std::string>{"-b2", "@none"}));
}

TEST_F(JpgOptions, ResponseFileIsReadInPlace) {
    japi_test::ScratchDir dir("opt");
    ASSERT_TRUE(dir.put("resp.txt", "-b2 \"in file\"\r\n  one.ol -a1\n"));
    Reading r = read_all({"conv", "first.ol", "@" + dir.file("resp.txt"), "-h8", "after"});
    EXPECT_EQ(r.last, 0);
    EXPECT_EQ(r.hits, (std::vector<Hit>{{2, "in file", ""}, {1, "", ""}, {8, "after", ""}}));
    EXPECT_EQ(r.files, (std::vector<std::string>{"first.ol", "one.ol"}));

    japi_test::FdCapture err(2);
    Reading missing = read_all({"conv", "@" + dir.file("absent.txt")});
    EXPECT_EQ(missing.last, -1);
    EXPECT_EQ(err.text(),
              "conv Error:1001: Failed to open [" + dir.file("absent.txt") + "] for reading\n");
}

TEST_F(JpgOptions, EnvironmentOptionsComeFirstAndIgnoreStrangers) {
    setenv("JPG_TEST_OPTIONS", "-b2env -zz stray.ol", 1);
    setenv("VISTR_CONV", "-d4prog", 1);
    japi_test::FdCapture err(2);
    Reading r = read_all({"conv", "-a1", "cmd.ol"}, "JPG_TEST_OPTIONS");
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(r.last, 0);
    EXPECT_EQ(r.hits, (std::vector<Hit>{{2, "env", ""}, {4, "prog", ""}, {1, "", ""}}));
    EXPECT_EQ(r.files, (std::vector<std::string>{"cmd.ol"}));

    char** words = nullptr;
    int count = jpgEnvOptions("JPG_TEST_OPTIONS", &words);
    ASSERT_EQ(count, 5);
    EXPECT_STREQ(words[1], "-b2env");
    EXPECT_STREQ(words[4], "-d4prog");
    EXPECT_EQ(words[5], nullptr);
    free(words);
    // The values themselves are left as they were.
    EXPECT_STREQ(getenv("JPG_TEST_OPTIONS"), "-b2env -zz stray.ol");
}

TEST_F(JpgOptions, PatternsExpandWithTheirFolderPart) {
    japi_test::ScratchDir dir("glob");
    for (const char* name : {"b.ol", "a.OL", "c.txt", "sub/d.ol"})
        ASSERT_TRUE(dir.put(name, "x"));
    char** list = nullptr;
    int count = 0;
    ASSERT_EQ(jpgFileListAdd((dir.path() + "/*.ol").c_str(), &list, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::string(list[0]), dir.path() + "/a.OL");
    EXPECT_EQ(std::string(list[1]), dir.path() + "/b.ol");
    // Back slashes are folder separators; no match adds the pattern itself.
    std::string back = dir.path() + "\\sub\\?.ol";
    ASSERT_EQ(jpgFileListAdd(back.c_str(), &list, &count), 0);
    ASSERT_EQ(jpgFileListAdd((dir.path() + "/*.none").c_str(), &list, &count), 0);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(std::string(list[2]), dir.path() + "/sub/d.ol");
    EXPECT_EQ(std::string(list[3]), dir.path() + "/*.none");
    EXPECT_EQ(list[4], nullptr);
    for (int i = 0; i < count; ++i)
        free(list[i]);
    free(list);
}

TEST_F(JpgOptions, ProgramNameComesFromTheFirstWordWhenUnknown) {
    jpgOutputStateGet()->program_name = "<unknown program>";
    read_all({"/usr/bin/zr2quarnel", "-a1"});
    EXPECT_STREQ(jpgOutputStateGet()->program_name, "zr2quarnel");
    read_all({"/usr/bin/other", "-a1"});
    EXPECT_STREQ(jpgOutputStateGet()->program_name, "zr2quarnel");
}

} // namespace
