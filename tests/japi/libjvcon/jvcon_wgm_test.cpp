// Workgroup-manager access against a stand-in file-synchronisation library of our own: the
// three access methods, loading and its failures, downloads, and termination.
#include "jvcon/jvcon.h"

#include "jpg/jpg_output.h"
#include "jvf/jrcp.h"

#include "japi_capture.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

const char* const kStandInVariables[] = {"WGM_STANDIN_VERSION", "WGM_STANDIN_SYNC",
                                         "WGM_STANDIN_NAME", "WGM_STANDIN_HANDLE",
                                         "WGM_STANDIN_MESSAGE"};

class JvconWgm : public ::testing::Test {
protected:
    void SetUp() override {
        japi_test::reset_output();
        setenv("VISTR_CONV_RECIPE", dir_.path().c_str(), 1);
        setenv("QEL_WGM_HOME", JAPI_TEST_MODULES, 1);
        setenv("WGM_STANDIN_LOG", dir_.file("calls.log").c_str(), 1);
        for (const char* name : kStandInVariables)
            unsetenv(name);
    }
    void TearDown() override {
        jvconWgmTerminate();
        if (recipe_)
            jrcpFileFree(recipe_);
        for (const char* name : kStandInVariables)
            unsetenv(name);
        unsetenv("VISTR_CONV_RECIPE");
        unsetenv("QEL_WGM_HOME");
        unsetenv("WGM_STANDIN_LOG");
        japi_test::reset_output();
    }
    // A recipe whose settings are `adapter` (lines "key=value").
    jrcpFile* recipe(const std::string& adapter) {
        std::string text = "file=conv-zrr\nver=5\n";
        size_t start = 0;
        while (start < adapter.size()) {
            size_t end = adapter.find('\n', start);
            if (end == std::string::npos)
                end = adapter.size();
            text += "adapter/" + adapter.substr(start, end - start) + "\n";
            start = end + 1;
        }
        EXPECT_TRUE(dir_.put("conv.zrr", text));
        recipe_ = jrcpFileLoad("conv", nullptr);
        EXPECT_NE(recipe_, nullptr);
        return recipe_;
    }
    std::string calls() { return japi_test::read_file(dir_.file("calls.log")); }

    struct Access {
        int result;
        std::string name;
        const char* kind;
        void* handle;
        std::string printed;
    };
    Access access(const char* source, const char* workspace, bool want_handle = true) {
        Access a;
        const char* name = nullptr;
        a.kind = "unset";
        a.handle = &a;
        japi_test::FdCapture err(2);
        a.result = jvconWgmAccess(recipe_, source, workspace, "p1", "f2", buffer_, &name, &a.kind,
                                  want_handle ? &a.handle : nullptr);
        a.printed = err.text();
        a.name = name ? name : "(none)";
        return a;
    }

    japi_test::ScratchDir dir_{"wgm"};
    jrcpFile* recipe_ = nullptr;
    char buffer_[JVCON_WGM_NAME_MAX];
};

TEST_F(JvconWgm, WithoutAMethodNothingCanBeConverted) {
    recipe("outPath=/o");
    Access a = access("//vq/item", "ws");
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.printed, "conv Error:13025: No method of accessing Velquist dataset - cannot "
                         "convert [//vq/item]\n");
    EXPECT_EQ(calls(), "");
}

TEST_F(JvconWgm, ViaTheAdapterTheSourceNameStands) {
    recipe("velquistMethod=2\nVWGMDllName=wgm_standin.so");
    Access a = access("/placed/item.prt", "ws");
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.name, "/placed/item.prt");
    EXPECT_STREQ(a.kind, "ws");
    EXPECT_EQ(a.handle, nullptr);
    EXPECT_EQ(a.printed, "");
    EXPECT_EQ(calls(), ""); // no library loaded
}

TEST_F(JvconWgm, TheWorkerDownloadsTheFile) {
    recipe("velquistMethod=3\nVWGMDllName=wgm_standin.so\nVWGMVersionMax=3");
    setenv("WGM_STANDIN_VERSION", "2", 1);
    setenv("WGM_STANDIN_NAME", "C:\\dl\\item.prt", 1);
    japi_test::FdCapture err(2);
    Access a = access("item", "ws");
    std::string printed = err.text();
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.name, "C:/dl/item.prt");
    EXPECT_EQ(a.kind, nullptr);
    EXPECT_EQ(a.handle, nullptr);
    // Loading and downloading are each a long phase.
    EXPECT_EQ(a.printed, "Initializing VWGM : COMPLETE\nDownloading file using VWGM : COMPLETE\n");
    // The worker was asked for the maximum version, then handed the composite name and its own
    // handle, with room for a CAD handle.
    EXPECT_EQ(calls(), "init 0 3\nsync item:WkSp:ws:Part:p1:Form:f2 11\n");

    // A CAD handle makes the kind internal; without a downloaded name the source name stands.
    unsetenv("WGM_STANDIN_NAME");
    setenv("WGM_STANDIN_HANDLE", "1", 1);
    a = access("other", nullptr);
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.name, "other");
    EXPECT_STREQ(a.kind, ":VISTR_INTERNAL:");
    EXPECT_NE(a.handle, nullptr);
    // Without a CAD handle output the worker is not offered one.
    a = access("third", nullptr, false);
    EXPECT_EQ(a.result, 1);
    EXPECT_STREQ(a.kind, nullptr);

    jvconWgmTerminate();
    EXPECT_EQ(calls(),
              "init 0 3\nsync item:WkSp:ws:Part:p1:Form:f2 11\nsync "
              "other:Part:p1:Form:f2 11\nsync third:Part:p1:Form:f2 10\nterminate own 0\n");
}

TEST_F(JvconWgm, AFailedDownloadIsReportedWithTheWorkersMessage) {
    recipe("velquistMethod=3\nVWGMDllName=wgm_standin.so");
    setenv("WGM_STANDIN_SYNC", "0", 1);
    setenv("WGM_STANDIN_MESSAGE", "no licence", 1);
    Access a = access("item", "ws");
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.printed, "Initializing VWGM : COMPLETE\nDownloading file using VWGM : conv "
                         "Error:13032: VWGM worker failed to sync file \"item\"\n    no licence\n");
}

TEST_F(JvconWgm, ANameLongerThanTheBufferIsRefused) {
    recipe("velquistMethod=3\nVWGMDllName=wgm_standin.so");
    std::string long_name(JVCON_WGM_NAME_MAX, 'n');
    setenv("WGM_STANDIN_NAME", long_name.c_str(), 1);
    Access a = access("item", "ws");
    EXPECT_EQ(a.result, 0);
    EXPECT_NE(a.printed.find("conv Error:13032: VWGM worker failed to sync file \"item\"\n"),
              std::string::npos);
    long_name.pop_back();
    setenv("WGM_STANDIN_NAME", long_name.c_str(), 1);
    a = access("item", "ws");
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.name, long_name);
}

TEST_F(JvconWgm, AnOldWorkerIsTerminatedAndUnloaded) {
    recipe("velquistMethod=3\nVWGMDllName=wgm_standin.so\nVWGMVersionMin=2");
    Access a = access("item", "ws");
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.printed, "Initializing VWGM : conv Error:13030: Incompatible VWGM worker version "
                         "(1), at least version 2 required.\nconv Error:13031: VWGM worker not "
                         "available, cannot access Velquist dataset.\n");
    EXPECT_EQ(calls(), "init 0 1\nterminate own 0\n");
    a = access("item", "ws");
    EXPECT_EQ(a.printed,
              "conv Error:13031: VWGM worker not available, cannot access Velquist dataset.\n");
}

TEST_F(JvconWgm, LoadFailures) {
    struct Case {
        const char* settings;
        const char* home;
        std::string printed;
    } cases[] = {
        {"velquistMethod=3", JAPI_TEST_MODULES,
         "conv Error:13026: VWGM file sync DLL name has not been set.\n"},
        {"velquistMethod=3\nVWGMDllName=wgm_standin.so", nullptr,
         "conv Error:13027: Environment variable QEL_WGM_HOME not set - please check VWGM "
         "configuration\n"},
        {"velquistMethod=3\nVWGMDllName=absent.so", JAPI_TEST_MODULES,
         std::string("conv Error:13034: Failed to find VWGM DLL \"") + JAPI_TEST_MODULES +
             "/absent.so\" - please check VWGM configuration\n"},
        {"velquistMethod=3\nVWGMDllName=wgm_partial.so", JAPI_TEST_MODULES,
         std::string("Initializing VWGM : conv Error:13029: VWGM worker interface missing in DLL "
                     "\"") +
             JAPI_TEST_MODULES + "/wgm_partial.so\"\n"},
        {"velquistMethod=3\nVWGMDllName=calls.log", nullptr, "load failure"},
    };
    for (Case& c : cases) {
        recipe(c.settings);
        if (c.home)
            setenv("QEL_WGM_HOME", c.home, 1);
        else
            unsetenv("QEL_WGM_HOME");
        if (c.printed == "load failure") {
            // A file that is there but is no library.
            ASSERT_TRUE(japi_test::write_file(dir_.file("calls.log"), "not a library"));
            setenv("QEL_WGM_HOME", dir_.path().c_str(), 1);
            c.printed = "Initializing VWGM : conv Error:14000: jso: Failed to open library \"" +
                        dir_.file("calls.log") + "\" (Error ";
        }
        japi_test::FdCapture err(2);
        EXPECT_EQ(jvconWgmLoad(recipe_), -1) << c.settings;
        std::string printed = err.text();
        EXPECT_EQ(printed.compare(0, c.printed.size(), c.printed), 0) << printed;
        jvconWgmTerminate();
        jrcpFileFree(recipe_);
        recipe_ = nullptr;
    }
}

TEST_F(JvconWgm, TheWorkerGoesAtExitCleanUp) {
    recipe("velquistMethod=3\nVWGMDllName=wgm_standin.so");
    EXPECT_EQ(access("item", "ws").result, 1);
    jvconExitCleanup();
    EXPECT_EQ(calls(), "init 0 1\nsync item:WkSp:ws:Part:p1:Form:f2 11\nterminate own 0\n");
    // The method is read again afterwards.
    jrcpFileFree(recipe_);
    recipe("velquistMethod=2");
    EXPECT_EQ(access("item", "ws").name, "item");
}

TEST(JvconWgmDeathTest, AWrongMethodIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    japi_test::ScratchDir dir("wgmf");
    ASSERT_TRUE(dir.put("conv.zrr", "file=conv-zrr\nver=5\nadapter/velquistMethod=7\n"));
    setenv("JVCON_WGM_DIR", dir.path().c_str(), 1);
    EXPECT_EXIT(
        {
            japi_test::remove_at_exit(getenv("JVCON_WGM_DIR"));
            japi_test::reset_output();
            setenv("VISTR_CONV_RECIPE", getenv("JVCON_WGM_DIR"), 1);
            jrcpFile* r = jrcpFileLoad("conv", nullptr);
            char buffer[JVCON_WGM_NAME_MAX];
            const char* name = nullptr;
            jvconWgmAccess(r, "item", nullptr, nullptr, nullptr, buffer, &name, nullptr, nullptr);
            exit(0);
        },
        ::testing::ExitedWithCode(255),
        "conv Fatal: Velquist access method incorrectly configured \\(7\\)\n");
    unsetenv("JVCON_WGM_DIR");
}

} // namespace
