// Recipe loading: the default recipe with its checks, flavour, user and source overlays, the
// process-wide values, the typed readers and values set by path.
#include "jvf/jrcp.h"

#include "jpg/jpg_charset.h"
#include "jpg/jpg_output.h"
#include "jreg/jreg.h"
#include "jvcon/jvcon.h"

#include "japi_capture.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

const char kDefault[] = "file=conv-zrr\nver=5\nadapter/outPath=/default\nadapter/scale=2.5\n"
                        "adapter/count=12abc\nadapter/empty=\n";

// A recipe folder for the program "conv", named by VISTR_CONV_RECIPE.
class JrcpLoad : public ::testing::Test {
protected:
    void SetUp() override {
        japi_test::reset_output();
        setenv("VISTR_CONV_RECIPE", dir_.path().c_str(), 1);
    }
    void TearDown() override {
        unsetenv("VISTR_CONV_RECIPE");
        japi_test::reset_output();
    }
    void put(const std::string& name, const std::string& text) {
        ASSERT_TRUE(dir_.put(name, text));
    }
    // Loads and answers the recipe and what was printed.
    jrcpFile* load(const char* user, std::string* printed) {
        japi_test::FdCapture err(2);
        jrcpFile* r = jrcpFileLoad("conv", user);
        *printed = err.text();
        return r;
    }
    japi_test::ScratchDir dir_{"rcp"};
};

TEST_F(JrcpLoad, DefaultRecipeAndTheTypedReaders) {
    put("conv.zrr", kDefault);
    std::string printed;
    jrcpFile* r = load(nullptr, &printed);
    ASSERT_NE(r, nullptr) << printed;
    EXPECT_EQ(printed, "");
    EXPECT_EQ(std::string(r->path), dir_.file("conv.zrr"));
    EXPECT_STREQ(r->program, "conv");
    ASSERT_NE(r->settings, nullptr);
    EXPECT_EQ(r->filter, nullptr);
    EXPECT_EQ(r->split, nullptr);
    EXPECT_STREQ(jrcpGetText(r->settings, "OUTPATH", "x"), "/default"); // keys ignore case
    EXPECT_STREQ(jrcpGetText(r->settings, "missing", "dflt"), "dflt");
    EXPECT_STREQ(jrcpGetText(r->settings, "empty", "dflt"), "");
    EXPECT_EQ(jrcpGetInt(r->settings, "count", 7), 12);
    EXPECT_EQ(jrcpGetInt(r->settings, "empty", 7), 7);
    EXPECT_EQ(jrcpGetInt(r->settings, "missing", 7), 7);
    EXPECT_EQ(jrcpGetInt(r->settings, "outPath", 7), 0);
    EXPECT_DOUBLE_EQ(jrcpGetDouble(r->settings, "scale", 1.0), 2.5);
    EXPECT_DOUBLE_EQ(jrcpGetDouble(r->settings, "empty", 1.5), 1.5);
    EXPECT_DOUBLE_EQ(jrcpGetDouble(nullptr, "scale", 1.5), 1.5);
    EXPECT_EQ(jrcpGetInt(nullptr, "count", -3), -3);
    EXPECT_EQ(jrcpFileFree(r), 0);
    EXPECT_EQ(jrcpFileFree(nullptr), 0);
}

TEST_F(JrcpLoad, NumbersReadLikeTheirLeadingPart) {
    put("conv.zrr", "file=conv-zrr\nver=5\nadapter/a= -42x\nadapter/b=+3.5e2y\n"
                    "adapter/c=99999999999\nadapter/d=1,5\nadapter/e=-.25\n");
    std::string printed;
    jrcpFile* r = load(nullptr, &printed);
    ASSERT_NE(r, nullptr) << printed;
    EXPECT_EQ(jrcpGetInt(r->settings, "a", 0), -42);
    EXPECT_DOUBLE_EQ(jrcpGetDouble(r->settings, "b", 0), 350.0);
    EXPECT_EQ(jrcpGetInt(r->settings, "c", 0), 0x7fffffff);
    EXPECT_DOUBLE_EQ(jrcpGetDouble(r->settings, "d", 0), 1.0);
    EXPECT_DOUBLE_EQ(jrcpGetDouble(r->settings, "e", 0), -0.25);
    jrcpFileFree(r);
}

TEST_F(JrcpLoad, DefaultRecipeChecks) {
    struct Case {
        const char* text;
        bool loads;
    } cases[] = {
        {"file=conv-zrr\nver=5.1\n", true},
        {"file=conv-zrr\nver=*\n", false},
        {"file=conv-rcp\nver=5\n", false},
        {"file=CONV-zrr\nver=5\n", false},
        {"file=conv-zrr\nver=6\n", false},
        {"file=conv-zrr\n", false},
        {"ver=5\n", false},
    };
    for (const Case& c : cases) {
        put("conv.zrr", c.text);
        std::string printed;
        jrcpFile* r = load(nullptr, &printed);
        EXPECT_EQ(r != nullptr, c.loads) << c.text;
        std::string expected = c.loads
                                   ? std::string()
                                   : "conv Error:10002: Incompatible \"conv\" default recipe [" +
                                         dir_.file("conv.zrr") + "]\nPlease re-install\n";
        EXPECT_EQ(printed, expected);
        jrcpFileFree(r);
    }
    unlink(dir_.file("conv.zrr").c_str());
    std::string printed;
    EXPECT_EQ(load(nullptr, &printed), nullptr);
    EXPECT_EQ(printed, "conv Error:3000: Failed to open registry file \"" + dir_.path() +
                           "/conv.zrr\".\nconv Error:10001: Failed to load \"conv\" default "
                           "recipe file [" +
                           dir_.path() + "/conv.zrr]\n");
}

TEST_F(JrcpLoad, FolderFromTheVariableTakesSlashesAndAnEnding) {
    put("conv.zrr", kDefault);
    std::string back = dir_.path();
    for (char& c : back)
        if (c == '/')
            c = '\\';
    setenv("VISTR_CONV_RECIPE", back.c_str(), 1);
    std::string printed;
    jrcpFile* r = load(nullptr, &printed);
    ASSERT_NE(r, nullptr) << printed;
    EXPECT_EQ(std::string(r->path), dir_.file("conv.zrr"));
    jrcpFileFree(r);
}

TEST_F(JrcpLoad, UserOverlays) {
    put("conv.zrr", kDefault);
    put("star.rcp", "file=*-rcp\nver=*\nadapter/outPath=/star\n");
    put("own.rcp", "file=conv-zrr\nver=5\nadapter/outPath=/own\n");
    put("starzrr.rcp", "file=*-zrr\nver=5\n");
    put("old.rcp", "file=conv-rcp\nver=4\n");
    put("nover.rcp", "file=conv-rcp\n");
    put("other.rcp", "file=other-rcp\nver=5\n");
    put("plain.txt", "adapter/x=1\n");
    std::string printed;
    // A name that does not exist as given is looked for next to the default recipe.
    jrcpFile* r = load("star.rcp", &printed);
    ASSERT_NE(r, nullptr) << printed;
    EXPECT_STREQ(jrcpGetText(r->settings, "outPath", nullptr), "/star");
    EXPECT_EQ(std::string(r->path), dir_.file("star.rcp"));
    jrcpFileFree(r);
    r = load(dir_.file("own.rcp").c_str(), &printed);
    ASSERT_NE(r, nullptr) << printed;
    EXPECT_STREQ(jrcpGetText(r->settings, "outPath", nullptr), "/own");
    jrcpFileFree(r);

    struct Case {
        const char* name;
        std::string error;
    } cases[] = {
        {"starzrr.rcp", "conv Error:10009: Recipe file [" + dir_.file("starzrr.rcp") +
                            "] does not appear to be for \"conv\"\n"},
        {"other.rcp", "conv Error:10009: Recipe file [" + dir_.file("other.rcp") +
                          "] does not appear to be for \"conv\"\n"},
        {"old.rcp", "conv Error:10008: Recipe file [" + dir_.file("old.rcp") +
                        "] is out of date\nPlease use rcpedit to up date\n"},
        {"nover.rcp", "conv Error:10007: [" + dir_.file("nover.rcp") +
                          "] does not appear to be a recipe file\n"},
        {"plain.txt", "conv Error:10007: [" + dir_.file("plain.txt") +
                          "] does not appear to be a recipe file\n"},
        {"absent.rcp", "conv Error:10005: Failed to locate recipe file [absent.rcp]\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load(c.name, &printed), nullptr) << c.name;
        EXPECT_EQ(printed, c.error);
    }
}

TEST_F(JrcpLoad, ProcessValuesApplyToRecipesLoadedLater) {
    put("conv.zrr", kDefault);
    jrcpGlobalSetValue("adapter/outPath", "/global");
    jrcpGlobalSetValue("extra/deep/key", "v");
    jrcpGlobalSetValue("rootKey", "r");
    std::string printed;
    jrcpFile* r = load(nullptr, &printed);
    ASSERT_NE(r, nullptr) << printed;
    EXPECT_STREQ(jrcpGetText(r->settings, "outPath", nullptr), "/global");
    jregNode* deep = jregNodeGetCreateChildFromName(r->registry, "extra/deep", 0);
    EXPECT_STREQ(jrcpGetText(deep, "key", nullptr), "v");
    EXPECT_STREQ(jrcpGetText(r->registry, "rootKey", nullptr), "r");
    jrcpFileFree(r);
}

TEST_F(JrcpLoad, ValuesSetByPathCreateTheirNodes) {
    jregNode* root = jregOpen(nullptr, nullptr);
    ASSERT_NE(root, nullptr);
    char path[] = "a/b/name";
    jrcpSetValueByPath(root, path, "one");
    jrcpSetValueByPath(root, path, "two");
    jrcpSetValueByPath(root, "top", "t");
    EXPECT_STREQ(path, "a/b/name");
    EXPECT_STREQ(jrcpGetText(jregNodeGetCreateChildFromName(root, "a/b", 0), "name", nullptr),
                 "two");
    EXPECT_STREQ(jrcpGetText(root, "top", nullptr), "t");
    jrcpSetValueByPath(nullptr, "x", "y"); // nothing to set into
    jregClose(root);
}

TEST_F(JrcpLoad, FilterAndSplitNodesWhenAsked) {
    put("conv.zrr", "file=conv-zrr\nver=5\nadapter/addFilter=1\nsplit/x=1\n");
    std::string printed;
    jrcpFile* r = load(nullptr, &printed);
    ASSERT_NE(r, nullptr) << printed;
    EXPECT_EQ(r->addFilter, 1);
    EXPECT_EQ(r->addSplit, 0);
    EXPECT_NE(r->filter, nullptr);
    EXPECT_NE(r->split, nullptr); // looked up: the file has it
    EXPECT_EQ(jregNodeGetCreateChildFromName(r->registry, "filter", 0), r->filter);
    jrcpFileFree(r);
}

TEST_F(JrcpLoad, SourceOverlays) {
    put("conv.zrr", kDefault);
    japi_test::ScratchDir src("src");
    std::string printed;
    jrcpFile* r = load(nullptr, &printed);
    ASSERT_NE(r, nullptr);
    // None there.
    EXPECT_EQ(jrcpFileLoadSourceOverlay(r, src.path().c_str()), 0);
    ASSERT_TRUE(src.put("vistr_overlay_recipe.rcp",
                        "file=*-rcp\nver=*\nadapter/outPath=/src\nadapter/addSplit=1\n"));
    EXPECT_EQ(jrcpFileLoadSourceOverlay(r, (src.path() + "/").c_str()), 1);
    EXPECT_EQ(r->overlayLoaded, 1);
    EXPECT_STREQ(jrcpGetText(r->settings, "outPath", nullptr), "/src");
    EXPECT_NE(r->split, nullptr);
    jrcpFileFree(r);

    struct Case {
        const char* text;
        int result;
        std::string printed;
    } cases[] = {
        {"file=conv-rcp\nver=5\n", 1, ""},
        {"file=conv-zrr\nver=5\n", -1,
         "conv Error:10010: [" + src.file("vistr_overlay_recipe.rcp") +
             "] does not appear to be an overlay recipe file for \"conv\"\n"},
        {"ver=5\n", -1,
         "conv Error:10010: [" + src.file("vistr_overlay_recipe.rcp") +
             "] does not appear to be an overlay recipe file for \"conv\"\n"},
        {"file=conv-rcp\nver=3\n", -1,
         "conv Error:10011: Overlay recipe file [" + src.file("vistr_overlay_recipe.rcp") +
             "] is out of date\nPlease use rcpedit to up date\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(src.put("vistr_overlay_recipe.rcp", c.text));
        r = load(nullptr, &printed);
        ASSERT_NE(r, nullptr);
        japi_test::FdCapture err(2);
        EXPECT_EQ(jrcpFileLoadSourceOverlay(r, src.path().c_str()), c.result) << c.text;
        EXPECT_EQ(err.text(), c.printed);
        jrcpFileFree(r);
    }

    // An empty overlay name turns source overlays off; another name is used as given.
    put("conv.zrr", std::string(kDefault) + "adapter/overlayFileName=\n");
    r = load(nullptr, &printed);
    EXPECT_EQ(jrcpFileLoadSourceOverlay(r, src.path().c_str()), 0);
    jrcpFileFree(r);
    put("conv.zrr", std::string(kDefault) + "adapter/overlayFileName=mine.rcp\n");
    ASSERT_TRUE(src.put("mine.rcp", "file=conv-rcp\nver=*\nadapter/outPath=/mine\n"));
    r = load(nullptr, &printed);
    EXPECT_EQ(jrcpFileLoadSourceOverlay(r, src.path().c_str()), 1);
    EXPECT_STREQ(jrcpGetText(r->settings, "outPath", nullptr), "/mine");
    jrcpFileFree(r);
}

TEST_F(JrcpLoad, AddedValuesAreSavedWhenAsked) {
    put("conv.zrr", kDefault);
    std::string printed;
    jrcpFile* r = load(nullptr, &printed);
    ASSERT_NE(r, nullptr);
    jrcpSetValueByPath(r->registry, "adapter/learnt", "a/b=c");
    jregNodeGetValue(r->settings, "learnt", nullptr)->added = 1;
    r->saveAdded = 1;
    jrcpFileFree(r);
    std::string text = japi_test::read_file(dir_.file("conv.zrr"));
    EXPECT_EQ(text, std::string(kDefault) + "adapter/learnt=a\\/b\\=c\n");
    // Read back, the value is the one saved.
    r = load(nullptr, &printed);
    ASSERT_NE(r, nullptr) << printed;
    EXPECT_STREQ(jrcpGetText(r->settings, "learnt", nullptr), "a/b=c");
    jrcpFileFree(r);
}

TEST_F(JrcpLoad, UnitFactors) {
    struct Case {
        const char* unit;
        double factor;
    } cases[] = {{"mm", 0.001},     {"cm", 0.01},   {"m", 1.0},         {"km", 1000.0},
                 {"in", 0.0254},    {"ft", 0.3048}, {"yd", 0.9144},     {"inch", -1.0},
                 {"Default", -1.0}, {"MM", -1.0},   {"VISTR_UNIT", 1.0}};
    for (const Case& c : cases) {
        put("conv.zrr", std::string("file=conv-zrr\nver=5\nadapter/funit=") + c.unit + "\n");
        std::string printed;
        jrcpFile* r = load(nullptr, &printed);
        ASSERT_NE(r, nullptr);
        EXPECT_DOUBLE_EQ(jrcpFileUnitFactor(r), c.factor) << c.unit;
        jrcpFileFree(r);
    }
    EXPECT_DOUBLE_EQ(jrcpFileUnitFactor(nullptr), -1.0);
}

TEST_F(JrcpLoad, SubPathBelowASearchFolder) {
    put("conv.zrr", "file=conv-zrr\nver=5\nadapter/srcPath/0=/models/...\n"
                    "adapter/srcPath/1=/data\nadapter/srcPath/3=/never\n");
    std::string printed;
    jrcpFile* r = load(nullptr, &printed);
    ASSERT_NE(r, nullptr);
    struct Case {
        const char* path;
        const char* rest;
    } cases[] = {{"/models/a/b.prt", "a/b.prt"},
                 {"/data/x/y.prt", "x/y.prt"},
                 {"/database/y.prt", nullptr},
                 {"/never/z.prt", nullptr},
                 {"/other/z.prt", nullptr}};
    for (const Case& c : cases) {
        const char* rest = jrcpFileSourceSubPath(r, c.path);
        EXPECT_STREQ(rest ? rest : "(null)", c.rest ? c.rest : "(null)") << c.path;
    }
    EXPECT_EQ(jrcpFileSourceSubPath(r, nullptr), nullptr);
    jrcpFileFree(r);
}

TEST_F(JrcpLoad, CharacterSetsFromTheSettings) {
    int system = jpgSystemCharSet, api = jpgApiCharSet;
    int language = jpgLanguageGet();
    put("conv.zrr", "file=conv-zrr\nver=5\nadapter/systemCharSet=UTF-8\n"
                    "adapter/language=English\nadapter/charSet=WIN-CP1252\n");
    std::string printed;
    jrcpFile* r = load(nullptr, &printed);
    ASSERT_NE(r, nullptr);
    jpgApiCharSet = JPG_CHARSET_ISO8859_1;
    jrcpFileApplyCharSets(r);
    EXPECT_EQ(jpgSystemCharSet, JPG_CHARSET_UTF8);
    EXPECT_EQ(jpgApiCharSet, JPG_CHARSET_WIN_CP1252);
    EXPECT_EQ(jpgLanguageGet(), JPG_LANGUAGE_ENGLISH);
    jrcpFileFree(r);

    put("conv.zrr", "file=conv-zrr\nver=5\nadapter/systemCharSet=ASCII\n");
    r = load(nullptr, &printed);
    jpgApiCharSet = JPG_CHARSET_ISO8859_1;
    jrcpFileApplyCharSets(r);
    EXPECT_EQ(jpgSystemCharSet, JPG_CHARSET_ASCII);
    // No language named: the system language, whose choice resets the interface's set too.
    EXPECT_EQ(jpgLanguageGet(), jpgSystemLanguageGet());
    jrcpFileFree(r);
    jpgSystemCharSet = system;
    jpgApiCharSet = api;
    jpgLanguageSet(language);
}

// The flavour is fixed for the rest of a process: each case runs in a process of its own.
void load_with_flavour(const char* option, const char* folder) {
    japi_test::remove_at_exit(folder);
    japi_test::reset_output();
    setenv("VISTR_CORE_DUMP", "1", 1);
    setenv("VISTR_CONV_RECIPE", folder, 1);
    std::string o = option;
    std::string p = "conv";
    char* argv[] = {p.data(), o.data(), nullptr};
    jvconParseOptions(2, argv, 0, nullptr);
    jrcpFile* r = jrcpFileLoad("conv", nullptr);
    if (!r)
        exit(1);
    fprintf(stderr, "[%s] [%s]\n", jrcpGetText(r->settings, "outPath", "-"), r->path);
    jrcpFileFree(r);
    exit(0);
}

TEST(JrcpLoadDeathTest, FlavourOverlays) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    japi_test::ScratchDir dir("flv");
    ASSERT_TRUE(dir.put("conv.zrr", kDefault));
    ASSERT_TRUE(dir.put("conv_quillon.rcp", "file=conv-quillon-rcp\nver=5\nadapter/outPath=/q\n"));
    ASSERT_TRUE(dir.put("conv_orrinlink.rcp", "file=conv-quillon-rcp\nver=5\n"));
    // The child finds the folder through its own copy of the environment.
    setenv("JRCP_FLAVOUR_DIR", dir.path().c_str(), 1);
    EXPECT_EXIT(load_with_flavour("-quillon", getenv("JRCP_FLAVOUR_DIR")),
                ::testing::ExitedWithCode(0), "\\[/q\\] \\[.*/conv_quillon.rcp\\]");
    EXPECT_EXIT(load_with_flavour("-orrinlink", getenv("JRCP_FLAVOUR_DIR")),
                ::testing::ExitedWithCode(1),
                "conv Error:10004: Incompatible \"conv\" orrinlink recipe \\[.*/"
                "conv_orrinlink.rcp\\]\nPlease re-install\n");
    unlink((dir.path() + "/conv_orrinlink.rcp").c_str());
    EXPECT_EXIT(load_with_flavour("-orrinlink", getenv("JRCP_FLAVOUR_DIR")),
                ::testing::ExitedWithCode(1),
                "conv Error:10003: Failed to load \"conv\" orrinlink overlay recipe file \\[.*/"
                "conv_orrinlink.rcp\\]\n");
    unsetenv("JRCP_FLAVOUR_DIR");
}

TEST(JrcpLoadDeathTest, WithoutAFolderTheDefaultRecipeCannotBeFound) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            japi_test::reset_output();
            unsetenv("VISTR_HOME");
            unsetenv("VISTR_CONV_HOME");
            unsetenv("VISTR_CONV_RECIPE");
            exit(jrcpFileLoad("conv", nullptr) ? 0 : 1);
        },
        ::testing::ExitedWithCode(1),
        "conv Error:10000: Failed to load default recipe - \\$VISTR_HOME has not been set\n");
}

} // namespace
