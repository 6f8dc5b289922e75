// File names, paths, directories and text utilities: answers worked out by hand from the
// rules of each operation.
#include "jpg/jpg_path.h"

#include "../japi_log_capture.h"
#include "jpg/jpg_output.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using japi_test::LogCapture;
using japi_test::unique_path;

std::string take(char* text) {
    std::string s = text ? text : "<null>";
    free(text);
    return s;
}

// Runs a test inside a fresh folder made the current directory, then goes back.
class InTempDir : public ::testing::Test {
protected:
    void SetUp() override {
        char buf[PATH_MAX];
        ASSERT_TRUE(getcwd(buf, sizeof buf));
        saved_ = buf;
        std::string base = unique_path("dir");
        ASSERT_EQ(0, mkdir(base.c_str(), 0777));
        char real[PATH_MAX];
        ASSERT_TRUE(realpath(base.c_str(), real));
        root_ = real;
        work_ = root_ + "/work";
        ASSERT_EQ(0, mkdir(work_.c_str(), 0777));
        ASSERT_EQ(1, jpgChangeDir(work_.c_str()));
    }
    void TearDown() override {
        jpgChangeDir(saved_.c_str());
        std::string cmd = "rm -rf '" + root_ + "'";
        ASSERT_EQ(0, system(cmd.c_str()));
    }
    std::string saved_, root_, work_;
};

TEST_F(InTempDir, CorrectedNamesAreAbsoluteWithoutDotComponents) {
    const std::string parent = root_;
    struct Case {
        const char* in;
        std::string out;
    } cases[] = {
        {"a\\b", work_ + "/a/b"},
        {"../x", parent + "/x"},
        {"", work_},
        {".", work_},
        {"a/./b/.", work_ + "/a/b"},
        {"a/b/../../c/", work_ + "/c"},
        {"/tmp/./y/", "/tmp/y"},
        {"/../x", "/x"},
        {"D:/p/q/..", "D:/p"},
        {"D:/../q", "D:/q"},
        {"C:/", "C:/"},
        {"//server/share/f", "//server/share/f"},
        {"C:/a/D:/b", "D:/b"}, // a drive inside the name restarts it
        {"a/b//c", "/c"},      // two slashes go back to the root
        {"C:/a//c", "C:/c"},   // ... of the same drive
        {"x/a///b", "//b"},    // three slashes restart at the second: a network name
        {"x:y", "x:/y"},       // a drive that cannot be entered answers its root
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, take(jpgFileNameCorrect(c.in))) << "[" << c.in << "]";
}

TEST_F(InTempDir, TildeStartsAtTheHomeFolder) {
    const char* old = getenv("HOME");
    std::string saved = old ? old : "";
    setenv("HOME", "/home/u/", 1);
    EXPECT_EQ("/home/u/x", take(jpgFileNameCorrect("~/x")));
    EXPECT_EQ("/home/bob/f", take(jpgFileNameCorrect("~bob/f")));
    EXPECT_EQ("/home/u/y", take(jpgFileNameCorrect("junk/~/y")));
    char buf[JPG_PATH_MAX];
    jpgHomeDir(buf);
    EXPECT_STREQ("/home/u", buf);
    unsetenv("HOME");
    jpgHomeDir(buf);
    EXPECT_EQ(work_, buf);
    if (old)
        setenv("HOME", saved.c_str(), 1);
}

TEST_F(InTempDir, TooLongNameIsRefusedWithItsError) {
    LogCapture log;
    std::string name(3000, 'a');
    EXPECT_EQ(nullptr, jpgFileNameCorrect(name.c_str()));
    // A name that fits the input but not once the current directory is put before it.
    std::string near(JPG_NAME_MAX - 2, 'b');
    EXPECT_EQ(nullptr, jpgFileNameCorrect(near.c_str()));
    EXPECT_EQ(2, log.count("Error:1029:"));
    EXPECT_EQ(nullptr, jpgFileNameCorrect(nullptr));
}

TEST_F(InTempDir, ChangeDirFollowsCorrectionAndReportsFailure) {
    ASSERT_EQ(0, mkdir((work_ + "/sub").c_str(), 0777));
    EXPECT_EQ(1, jpgChangeDir("sub"));
    char buf[PATH_MAX];
    ASSERT_TRUE(getcwd(buf, sizeof buf));
    EXPECT_EQ(work_ + "/sub", buf);
    EXPECT_EQ(work_ + "/sub/f", take(jpgFileNameCorrect("f")));
    EXPECT_EQ(0, jpgChangeDir(nullptr));
    LogCapture log;
    EXPECT_EQ(-1, jpgChangeDir("no/such/folder"));
    EXPECT_NE(std::string::npos, log.text().find("Warning: Failed to change to directory [" +
                                                 work_ + "/sub/no/such/folder]"));
    // A failed change leaves the current directory as it was.
    EXPECT_EQ(work_ + "/sub/g", take(jpgFileNameCorrect("g")));
}

TEST_F(InTempDir, CurrentDriveDirectoryIsTheProcessDirectory) {
    char buf[JPG_PATH_MAX];
    jpgDriveCurrentDir(0, buf);
    EXPECT_EQ(work_, buf);
    jpgDriveCurrentDir('Q', buf);
    EXPECT_STREQ("q:/", buf);
}

TEST_F(InTempDir, CreatedFoldersAreCountedAndTheLastComponentIsLeft) {
    EXPECT_EQ(2, jpgPathCreate((work_ + "/n1/n2/file.ol").c_str(), 0));
    struct stat st;
    EXPECT_EQ(0, stat((work_ + "/n1/n2").c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_NE(0, stat((work_ + "/n1/n2/file.ol").c_str(), &st));
    EXPECT_EQ(1, jpgPathCreate((work_ + "/n1/n3/file.ol").c_str(), 0));
    EXPECT_EQ(0, jpgPathCreate((work_ + "/n1").c_str(), 0));
    // Below a plain file no folder can be made.
    japi_test::write_file(work_ + "/plain", "x");
    LogCapture log;
    EXPECT_EQ(-1, jpgPathCreate((work_ + "/plain/sub/f").c_str(), 0));
    EXPECT_EQ(1, log.count("Error:1009: Failed to create path [" + work_ + "/plain/sub]"));
    std::string huge = work_ + "/" + std::string(JPG_PATH_MAX, 'z') + "/f";
    EXPECT_EQ(-1, jpgPathCreate(huge.c_str(), 0));
    EXPECT_EQ(1, log.count("Error:1029:"));
}

TEST_F(InTempDir, TemporaryNameTakesTheFirstFreeNumber) {
    ASSERT_EQ(0, mkdir("out", 0777));
    EXPECT_EQ("out/model.0", take(jpgFileNameCreateTemp("out/model.ol")));
    japi_test::write_file("out/model.0", "");
    japi_test::write_file("out/model.1", "");
    EXPECT_EQ("out/model.2", take(jpgFileNameCreateTemp("out/model.ol")));
    EXPECT_EQ("plain.0", take(jpgFileNameCreateTemp("plain")));
}

TEST_F(InTempDir, ReadAllHonoursItsFlags) {
    japi_test::write_file("t.txt", std::string("a\r\nb\rc\r\n\x1a", 9));
    EXPECT_EQ(std::string("a\r\nb\rc\r\n\x1a"), take(jpgFileReadAll("t.txt", 0)));
    EXPECT_EQ("a\nb\rc\n", take(jpgFileReadAll("t.txt", 2)));
    japi_test::write_file("e.txt", "");
    EXPECT_EQ("", take(jpgFileReadAll("e.txt", 0)));
    EXPECT_EQ(nullptr, jpgFileReadAll("e.txt", 1));
    EXPECT_EQ(nullptr, jpgFileReadAll("missing.txt", 0));
    std::string big(10000, 'q');
    japi_test::write_file("big.txt", big);
    EXPECT_EQ(big, take(jpgFileReadAll("big.txt", 0)));
    EXPECT_EQ(1, jpgFileExists("big.txt"));
    EXPECT_EQ(0, jpgFileExists("missing.txt"));
    EXPECT_EQ(0, jpgFileExists(nullptr));
}

TEST(JpgPath, JoinPutsOneSlashAndTheExtension) {
    EXPECT_EQ("dir/name.ol", take(jpgPathJoin("dir", "name", "ol")));
    EXPECT_EQ("dir/name.ol", take(jpgPathJoin("dir/", "name", "ol")));
    EXPECT_EQ("/abs/n.ol", take(jpgPathJoin("dir", "/abs/n", "ol")));
    EXPECT_EQ("name", take(jpgPathJoin(nullptr, "name", nullptr)));
    EXPECT_EQ("name", take(jpgPathJoin("", "name", "")));
    EXPECT_EQ("dir/", take(jpgPathJoin("dir", nullptr, nullptr)));
    EXPECT_EQ("a/b/c/n.e", take(jpgPathJoin3("a", "b/", "c/", "n", "e")));
    EXPECT_EQ("b/n", take(jpgPathJoin3("", "b", nullptr, "n", nullptr)));
    EXPECT_EQ("base/texture/sec/n.rgb", take(jpgOutputTexturePath("base", 1, "sec/", "n", "rgb")));
    EXPECT_EQ("base/sec/n.rgb", take(jpgOutputTexturePath("base", 0, "sec/", "n", "rgb")));
    EXPECT_EQ("base/olfiles/n.ol", take(jpgOutputOlPath("base", 1, nullptr, "n", "ol")));
    EXPECT_EQ("base/orrinlink/n.x", take(jpgOutputOrrinlinkPath("base", 1, "", "n", "x")));
    EXPECT_EQ("base/vdifiles/sec/n.vdl", take(jpgOutputVdiPath("base", 1, "sec/", "n", 4)));
    EXPECT_EQ("base/vdifiles/n.vdi", take(jpgOutputVdiPath("base", 1, "sec/", "n", 0)));
    LogCapture log;
    std::string huge(JPG_PATH_MAX, 'd');
    EXPECT_EQ(nullptr, jpgPathJoin3(huge.c_str(), "b", nullptr, "n", "e"));
    EXPECT_EQ(1, log.count("Error:1029:"));
}

TEST(JpgPath, BaseNameAndSplit) {
    EXPECT_STREQ("f.txt", jpgFileBaseName("C:\\dir/sub\\f.txt"));
    EXPECT_STREQ("name", jpgFileBaseName("db:name"));
    EXPECT_EQ(nullptr, jpgFileBaseName(nullptr));
    char *folder, *base, *ext;
    jpgFileNameSplit("a/b.c/model.tar.gz", &folder, &base, &ext);
    EXPECT_EQ("a/b.c/", take(folder));
    EXPECT_EQ("model.tar", take(base));
    EXPECT_EQ("gz", take(ext));
    jpgFileNameSplit("noext", &folder, &base, &ext);
    EXPECT_EQ("", take(folder));
    EXPECT_EQ("noext", take(base));
    EXPECT_EQ("", take(ext));
    jpgFileNameSplit("x\\y.z", nullptr, &base, nullptr);
    EXPECT_EQ("y", take(base));
    char slashes[] = "a\\b\\c";
    jpgPathToSlashes(slashes);
    EXPECT_STREQ("a/b/c", slashes);
}

TEST(JpgPath, ShortBaseNames) {
    EXPECT_EQ("longf_12", take(jpgFileNameCreateBase("longfilename", 12, 1)));
    EXPECT_EQ("longfilename", take(jpgFileNameCreateBase("longfilename", -1, 0)));
    EXPECT_EQ("longfile", take(jpgFileNameCreateBase("longfilename", -1, 1)));
    EXPECT_EQ("longfilename_3", take(jpgFileNameCreateBase("longfilename", 3, 0)));
    EXPECT_EQ("ab_7", take(jpgFileNameCreateBase("ab", 7, 1)));
    LogCapture log;
    EXPECT_EQ(nullptr, jpgFileNameCreateBase("x", 123456789, 1));
    EXPECT_EQ(1, log.count("Error:1028: jpgFileNameCreateBase numeric 123456789 is to great "
                           "for a dos name"));
}

TEST(JpgPath, TokenReader) {
    char out[64];
    const char* text = " \"a b\" = x";
    const char* cur = text;
    EXPECT_EQ(1, jpgTokenRead(out, &cur, '='));
    EXPECT_STREQ("a b", out);
    EXPECT_STREQ(" x", cur);
    EXPECT_EQ(1, jpgTokenRead(out, &cur, '='));
    EXPECT_STREQ("x", out);
    EXPECT_EQ(0, jpgTokenRead(out, &cur, '='));

    struct Case {
        const char* in;
        int result;
        const char* token;
    } cases[] = {
        {"key=", 1, "key"},    {"\\x41\\x6a\\n\\t\\q", 1, "Aj\n\tq"},
        {"'it''s'", -1, "it"}, // a second token directly after the quote
        {"'open", -1, "open"}, // no closing quote
        {"a\\", -1, "a"},      // a backslash at the end
        {"\\xZ1", -1, ""},     // bad hexadecimal digit
        {"\\x4", -1, ""},      // too short
        {"a b", -1, "a"},      // another token before the stop character
        {"   ", 0, ""},        {"'q=r' =", 1, "q=r"},
    };
    for (const Case& c : cases) {
        const char* p = c.in;
        EXPECT_EQ(c.result, jpgTokenRead(out, &p, '=')) << c.in;
        EXPECT_STREQ(c.token, out) << c.in;
    }
}

TEST(JpgPath, KeyValueLists) {
    char **keys, **values;
    ASSERT_EQ(2, jpgKeyValueListParse("alpha=one, beta = 'two words'", &keys, &values));
    EXPECT_STREQ("alpha", keys[0]);
    EXPECT_STREQ("one", values[0]);
    EXPECT_STREQ("beta", keys[1]);
    EXPECT_STREQ("two words", values[1]);
    for (int i = 0; i < 2; ++i) {
        free(keys[i]);
        free(values[i]);
    }
    free(keys);
    free(values);

    LogCapture log;
    EXPECT_EQ(-1, jpgKeyValueListParse("alpha", &keys, &values));
    EXPECT_EQ(nullptr, keys);
    EXPECT_EQ(nullptr, values);
    EXPECT_EQ(-1, jpgKeyValueListParse("a=1, b='x", &keys, &values)); // unterminated string
    EXPECT_EQ(nullptr, keys);
    EXPECT_EQ(1, log.count("Warning: Bad key=value list [alpha] after 0 pairs"));
    EXPECT_EQ(1, log.count("Warning: Bad key=value list [a=1, b='x] after 1 pairs"));
    EXPECT_EQ(0, jpgKeyValueListParse("  ", &keys, &values));
    EXPECT_EQ(-1, jpgKeyValueListParse(nullptr, &keys, &values));

    // Many pairs make the arrays grow.
    std::string many;
    for (int i = 0; i < 20; ++i)
        many += "k" + std::to_string(i) + "=v" + std::to_string(i) + ",";
    ASSERT_EQ(20, jpgKeyValueListParse(many.c_str(), &keys, &values));
    EXPECT_STREQ("k19", keys[19]);
    EXPECT_STREQ("v19", values[19]);
    for (int i = 0; i < 20; ++i) {
        free(keys[i]);
        free(values[i]);
    }
    free(keys);
    free(values);
}

TEST(JpgPath, TextComparisonsAndCase) {
    EXPECT_EQ(0, jpgStrCmp(nullptr, nullptr));
    EXPECT_EQ(1, jpgStrCmp("a", nullptr));
    EXPECT_EQ(1, jpgStrCmp(nullptr, "a"));
    EXPECT_EQ(-1, jpgStrCmp("a", "b"));
    EXPECT_EQ(1, jpgStrCmp("\xe9", "z")); // unsigned bytes
    EXPECT_EQ(0, jpgStrCmp("abc", "abc"));
    EXPECT_EQ(0, jpgStrCaseCmp("ABC", "abc"));
    EXPECT_EQ(-1, jpgStrCaseCmp("ABC", "abd"));
    EXPECT_EQ(1, jpgStrCaseCmp("b", "A"));
    char t[] = "MiXed1";
    EXPECT_EQ(1, jpgStrLower(t));
    EXPECT_STREQ("mixed1", t);
    EXPECT_EQ(0, jpgStrLower(t));
    EXPECT_EQ(1, jpgStrUpper(t));
    EXPECT_STREQ("MIXED1", t);
    EXPECT_EQ(0, jpgStrUpper(nullptr));
    EXPECT_EQ(nullptr, jpgStrChr(nullptr, 'a'));
    const char* s = "abca";
    EXPECT_EQ(s, jpgStrChr(s, 'a'));
    EXPECT_EQ(s + 3, jpgStrRChr(s, 'a'));
}

TEST(JpgPath, CompositeNames) {
    EXPECT_EQ("n:RpExt:r:WkSp:w:Part:p:Form:f", take(jpgPathWithTokens("n", "r", "w", "p", "f")));
    EXPECT_EQ("n:Part:p", take(jpgPathWithTokens("n", nullptr, "", "p", nullptr)));
    EXPECT_EQ(nullptr, jpgPathWithTokens(nullptr, "", nullptr, "", nullptr));

    char *name, *r, *w, *p, *f;
    jpgPathTokensSplit("n:RpExt:r:WkSp:w:Part:p:Form:f", &name, &r, &w, &p, &f);
    EXPECT_EQ("n", take(name));
    EXPECT_EQ("r", take(r));
    EXPECT_EQ("w", take(w));
    EXPECT_EQ("p", take(p));
    EXPECT_EQ("f", take(f));
    // Without a report-extension output the name keeps that part.
    jpgPathTokensSplit("n:RpExt:r:Part:p", &name, nullptr, &w, &p, &f);
    EXPECT_EQ("n:RpExt:r", take(name));
    EXPECT_EQ("<null>", take(w));
    EXPECT_EQ("p", take(p));
    EXPECT_EQ("<null>", take(f));
    jpgPathTokensSplit("plain", &name, &r, &w, &p, &f);
    EXPECT_EQ("plain", take(name));
    EXPECT_EQ("<null>", take(r));
    EXPECT_EQ("<null>", take(p));
}

TEST(JpgPath, RepositoryNames) {
    char *pre, *db, *prj, *ver, *dsc;
    EXPECT_EQ(1, jpgRepositoryNameSplit("x:RepDB:d:RepPrj:p:RepVer:3:RepDsc:text", &pre, &db, &prj,
                                        &ver, &dsc));
    EXPECT_EQ("x", take(pre));
    EXPECT_EQ("d", take(db));
    EXPECT_EQ("p", take(prj));
    EXPECT_EQ("3", take(ver));
    EXPECT_EQ("text", take(dsc));
    EXPECT_EQ(1, jpgRepositoryNameSplit(":RepDB:d:RepPrj:p:RepDsc:t", &pre, &db, &prj, &ver, &dsc));
    EXPECT_EQ("", take(pre));
    EXPECT_EQ("p", take(prj));
    EXPECT_EQ("<null>", take(ver));
    EXPECT_EQ("t", take(dsc));
    free(db);
    EXPECT_EQ(0, jpgRepositoryNameSplit("plain", &pre, &db, &prj, &ver, &dsc));
    EXPECT_EQ(nullptr, pre);
    EXPECT_EQ(-1, jpgRepositoryNameSplit("a:RepDB:d", &pre, &db, &prj, &ver, &dsc));
    EXPECT_EQ(nullptr, db);
    EXPECT_EQ(-1, jpgRepositoryNameSplit("a:RepPrj:p:RepDB:d", &pre, &db, &prj, &ver, &dsc));
}

} // namespace
