// Shared-object loader: counted opening and closing, symbol look-up, the check for the module
// information symbol, and what it refuses.
#include "jso/jso_file.h"

#include "jpg/jpg_output.h"

#include "japi_capture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

const std::string kModule = std::string(JAPI_TEST_MODULES) + "/wgm_standin.so";

class JsoFile : public ::testing::Test {
protected:
    void SetUp() override {
        japi_test::reset_output();
        jsoInit();
    }
    void TearDown() override { japi_test::reset_output(); }
};

TEST_F(JsoFile, OpeningTwiceSharesTheLibraryUntilTheLastClose) {
    jsoFile* first = jsoFileOpen(kModule.c_str(), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->count, 1);
    EXPECT_EQ(std::string(first->name), kModule);
    // Another spelling of the same name finds the same entry.
    std::string other = std::string(JAPI_TEST_MODULES) + "/./wgm_standin.so";
    jsoFile* second = jsoFileOpen(other.c_str(), 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->count, 2);
    EXPECT_NE(jsoFileGetSymbolAddress(first, "Worker_initialize"), nullptr);
    EXPECT_EQ(jsoFileGetSymbolAddress(first, "no_such_symbol"), nullptr);
    EXPECT_EQ(jsoFileClose(first), 0);
    // Still loaded: the library answers dlopen without loading.
    EXPECT_NE(dlopen(kModule.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    dlclose(dlopen(kModule.c_str(), RTLD_NOW | RTLD_NOLOAD));
    EXPECT_EQ(jsoFileClose(second), 0);
    // Closed twice: the entry is gone, the close is refused.
    EXPECT_EQ(jsoFileClose(first), -1);
    EXPECT_EQ(jsoFileClose(nullptr), -1);
    EXPECT_EQ(jsoFileGetSymbolAddress(nullptr, "x"), nullptr);
}

TEST_F(JsoFile, CheckedOpeningNeedsTheInformationSymbol) {
    japi_test::FdCapture err(2);
    EXPECT_EQ(jsoFileOpen(kModule.c_str(), 1), nullptr);
    EXPECT_EQ(err.text(),
              "conv Error:14001: File \"" + kModule + "\" is not a valid JAPI shared object\n");
}

TEST_F(JsoFile, MissingLibrariesAndNamesAreRefused) {
    japi_test::FdCapture err(2);
    std::string absent = std::string(JAPI_TEST_MODULES) + "/absent.so";
    EXPECT_EQ(jsoFileOpen(absent.c_str(), 0), nullptr);
    EXPECT_EQ(jsoFileOpen(nullptr, 0), nullptr);
    EXPECT_EQ(jsoFileOpen("", 0), nullptr);
    std::string text = err.text();
    EXPECT_EQ(
        text.rfind("conv Error:14000: jso: Failed to open library \"" + absent + "\" (Error ", 0),
        0u)
        << text;
}

TEST_F(JsoFile, TracesFollowTheChannelBits) {
    int index = jpgChannelRegister("jso");
    jpgChannelGet(index)->flags = 0x2;
    jsoFile* f = jsoFileOpen(kModule.c_str(), 0);
    ASSERT_NE(f, nullptr);
    japi_test::FdCapture err(2);
    jsoFileClose(f);
    std::string text = err.text();
    jpgChannelGet(index)->flags = 0;
    EXPECT_NE(
        text.find("conv MONITOR:jso: jsoFileClose: About to close library " + kModule + ".\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.find("jsoFileOpen"), std::string::npos);
}

} // namespace
