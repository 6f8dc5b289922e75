// Source names of a recipe: extension rules, composite names, the newest matching version of a
// file, the search below folders and along the recipe's search folders.
#include "jvf/jrcp.h"

#include "jpg/jpg_output.h"
#include "jreg/jreg.h"

#include "japi_capture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

namespace {

class JrcpSource : public ::testing::Test {
protected:
    void SetUp() override {
        japi_test::reset_output();
        setenv("VISTR_CONV_RECIPE", rcp_.path().c_str(), 1);
    }
    void TearDown() override {
        if (recipe_)
            jrcpFileFree(recipe_);
        unsetenv("VISTR_CONV_RECIPE");
        japi_test::reset_output();
    }
    // A recipe with these lines after its identification (registry escapes: "\\" is one '\').
    jrcpFile* recipe(const std::string& lines) {
        if (recipe_)
            jrcpFileFree(recipe_);
        EXPECT_TRUE(rcp_.put("conv.zrr", "file=conv-zrr\nver=5\n" + lines));
        recipe_ = jrcpFileLoad("conv", nullptr);
        EXPECT_NE(recipe_, nullptr);
        return recipe_;
    }
    // Writes a file whose last change lies `age` seconds in the past.
    void put_aged(const std::string& name, int age) {
        ASSERT_TRUE(files_.put(name, "x"));
        struct timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= age;
        times[1] = times[0];
        ASSERT_EQ(utimensat(AT_FDCWD, files_.file(name).c_str(), times, 0), 0);
    }
    static std::string take(char* text) {
        std::string s = text ? text : "(null)";
        free(text);
        return s;
    }

    japi_test::ScratchDir rcp_{"srcr"};
    japi_test::ScratchDir files_{"srcf"};
    jrcpFile* recipe_ = nullptr;
};

TEST_F(JrcpSource, ExtensionRulesStripTheFirstMatchAfterTheStart) {
    recipe("adapter/rmext/r0=\\\\(\nadapter/rmext/r1=^.*$\n"
           "adapter/rmext/r2=\\\\.asm\\\\.[0-9]*$\nadapter/rmext/r3=\\\\.[a-z]*$\n");
    struct Case {
        const char* name;
        const char* stripped;
    } cases[] = {{"engine.asm.12", "engine"}, // r0 does not compile, r1 matches at 0
                 {"engine.prt", "engine"},
                 {"engine", "engine"},
                 {"a.asm.1.prt", "a.asm.1"}};
    for (const Case& c : cases)
        EXPECT_EQ(take(jrcpFileStripExtension(recipe_, c.name)), c.stripped) << c.name;
    EXPECT_EQ(take(jrcpFileStripExtension(nullptr, "x.asm.1")), "x.asm.1");
    EXPECT_EQ(jrcpFileStripExtension(recipe_, nullptr), nullptr);
    // An empty rule ends the list.
    recipe("adapter/rmext/r0=\nadapter/rmext/r1=\\\\.[a-z]*$\n");
    EXPECT_EQ(take(jrcpFileStripExtension(recipe_, "engine.prt")), "engine.prt");
}

TEST_F(JrcpSource, SourceNamesCarryTheRuleAndTheTokens) {
    recipe("adapter/rpext/r0=\\\\.asm\\\\.[0-9]*$\nadapter/rpext/r1=\\\\.prt\\\\.[0-9]*$\n");
    EXPECT_EQ(take(jrcpFileCreateSourceName(recipe_, "bolt.prt.3", nullptr, nullptr, nullptr)),
              "bolt:RpExt:\\.prt\\.[0-9]*$");
    EXPECT_EQ(take(jrcpFileCreateSourceName(recipe_, "bolt.prt.3", "ws", "p", "f")),
              "bolt:RpExt:\\.prt\\.[0-9]*$:WkSp:ws:Part:p:Form:f");
    EXPECT_EQ(take(jrcpFileCreateSourceName(recipe_, "bolt.txt", "ws", nullptr, "f")),
              "bolt.txt:WkSp:ws:Form:f");
    EXPECT_EQ(take(jrcpFileCreateSourceName(nullptr, "bolt.prt.3", nullptr, "p", nullptr)),
              "bolt.prt.3:Part:p");
}

TEST_F(JrcpSource, TheNewestMatchingVersionWins) {
    put_aged("bolt.prt.2", 100);
    put_aged("bolt.prt.3", 50);
    put_aged("bolts.prt.1", 0);
    put_aged("bolt.prt.x", 0);
    jrxPattern pattern = {};
    ASSERT_EQ(jrxCompile(&pattern, "\\.prt\\.[0-9]*$", 0), 0);
    std::string base = files_.file("bolt");
    EXPECT_EQ(take(jrcpFileFindSrcFileTest(base.c_str(), &pattern)), files_.file("bolt.prt.3"));
    put_aged("bolt.prt.2", 10);
    EXPECT_EQ(take(jrcpFileFindSrcFileTest(base.c_str(), &pattern)), files_.file("bolt.prt.2"));
    // Without a pattern only the name itself counts.
    EXPECT_EQ(take(jrcpFileFindSrcFileTest(base.c_str(), nullptr)), "(null)");
    EXPECT_EQ(take(jrcpFileFindSrcFileTest(files_.file("bolts.prt.1").c_str(), nullptr)),
              files_.file("bolts.prt.1"));
    EXPECT_EQ(take(jrcpFileFindSrcFileTest(files_.file("nut").c_str(), &pattern)), "(null)");
    jrxPatternFree(&pattern);
}

TEST_F(JrcpSource, SearchBelowAFolderStopsTwentyEightLevelsDown) {
    std::string deep;
    for (int level = 1; level <= 29; ++level) {
        deep += "d" + std::to_string(level) + "/";
        if (level == 28) {
            ASSERT_TRUE(files_.put(deep + "at28.prt", "x"));
        }
    }
    ASSERT_TRUE(files_.put(deep + "at29.prt", "x"));
    ASSERT_TRUE(files_.put("a/b/c/part.prt", "x"));
    ASSERT_TRUE(files_.put("a/z/part.prt", "x"));
    EXPECT_EQ(take(jrcpFileSearchTree("part.prt", files_.path().c_str(), 30, nullptr)),
              files_.file("a/b/c/part.prt")); // depth first, folders in name order
    EXPECT_EQ(take(jrcpFileSearchTree("at28.prt", files_.path().c_str(), 30, nullptr)),
              files_.path() + "/" + deep.substr(0, deep.rfind("d29/")) + "at28.prt");
    EXPECT_EQ(take(jrcpFileSearchTree("at29.prt", files_.path().c_str(), 30, nullptr)), "(null)");
    EXPECT_EQ(take(jrcpFileSearchTree("part.prt", files_.path().c_str(), 1, nullptr)), "(null)");
}

TEST_F(JrcpSource, SourceFilesAlongTheSearchFolders) {
    ASSERT_TRUE(files_.put("models/a/b/c/part.prt", "x"));
    ASSERT_TRUE(files_.put("flat/plate.prt", "x"));
    ASSERT_TRUE(files_.put("near/washer.prt", "x"));
    recipe("adapter/srcPath/0=" + files_.file("flat") +
           "\nadapter/srcPath/1=" + files_.file("models/...") + "\n");
    std::string related = files_.file("near/assembly.asm");
    EXPECT_EQ(take(jrcpFileFindSourceFile(recipe_, "part.prt", nullptr)),
              files_.file("models/a/b/c/part.prt"));
    EXPECT_EQ(take(jrcpFileFindSourceFile(recipe_, "plate.prt", nullptr)),
              files_.file("flat/plate.prt"));
    EXPECT_EQ(take(jrcpFileFindSourceFile(recipe_, "washer.prt", related.c_str())),
              files_.file("near/washer.prt"));
    EXPECT_EQ(take(jrcpFileFindSourceFile(recipe_, "washer.prt", nullptr)), "(null)");
    // A name from the root is tested only where it is.
    EXPECT_EQ(take(jrcpFileFindSourceFile(recipe_, "/part.prt", nullptr)), "(null)");
    // A workspace means the file is managed elsewhere: the base comes back unsearched.
    EXPECT_EQ(take(jrcpFileFindSourceFile(recipe_, "absent.prt:WkSp:ws:Part:p", nullptr)),
              "absent.prt");
    // A pattern that does not compile ends the search.
    EXPECT_EQ(take(jrcpFileFindSourceFile(recipe_, "part:RpExt:\\(", nullptr)), "(null)");
    EXPECT_EQ(take(jrcpFileFindSourceFile(recipe_, nullptr, nullptr)), "(null)");
}

TEST_F(JrcpSource, ANameWithoutAPatternIsTriedAgainThroughTheRules) {
    put_aged("w/bolt.prt.2", 100);
    put_aged("w/bolt.prt.3", 50);
    recipe("adapter/rpext/r0=\\\\.prt\\\\.[0-9]*$\n");
    // bolt.prt.1 does not exist; the rule turns it into a search for the newest version.
    EXPECT_EQ(take(jrcpFileFindSourceFile(recipe_, files_.file("w/bolt.prt.1").c_str(), nullptr)),
              files_.file("w/bolt.prt.3"));
    // Found as named, the newer version found through the rule replaces it.
    EXPECT_EQ(take(jrcpFileFindSourceFile(recipe_, files_.file("w/bolt.prt.2").c_str(), nullptr)),
              files_.file("w/bolt.prt.3"));
    // With the pattern given, the name is searched with it only.
    std::string with = files_.file("w/bolt") + ":RpExt:\\.prt\\.2$";
    EXPECT_EQ(take(jrcpFileFindSourceFile(recipe_, with.c_str(), nullptr)),
              files_.file("w/bolt.prt.2"));
}

} // namespace
