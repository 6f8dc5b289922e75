// The installation root is looked up once, from the program's own variable before the general
// one; the working directory variable moves the process at start-up.
#include "../japi_log_capture.h"
#include "jpg/jpg_output.h"
#include "jpg/jpg_path.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(JpgRoot, ProgramVariableWinsAndTheAnswerIsFixedAtTheFirstCall) {
    jpgSetProgramName("/opt/bin/zr2quarnel");
    setenv("VISTR_ZR2QUARNEL_HOME", "/opt/zr/bin/..", 1);
    setenv("VISTR_HOME", "/general", 1);
    japi_test::MonitorOn mon("jpg", 0x10);
    japi_test::LogCapture log;
    char* root = jpgRootDir();
    ASSERT_NE(nullptr, root);
    EXPECT_STREQ("/opt/zr", root);
    free(root);
    EXPECT_EQ(1, log.count("MONITOR:jpg: Got root [/opt/zr]"));
    setenv("VISTR_ZR2QUARNEL_HOME", "/elsewhere", 1);
    root = jpgRootDir();
    EXPECT_STREQ("/opt/zr", root);
    free(root);
    unsetenv("VISTR_ZR2QUARNEL_HOME");
    unsetenv("VISTR_HOME");
}

TEST(JpgRoot, WorkingDirectoryVariableMovesTheProcessAtStartUp) {
    char saved[PATH_MAX];
    ASSERT_TRUE(getcwd(saved, sizeof saved));
    std::string dir = japi_test::unique_path("wd");
    ASSERT_EQ(0, mkdir(dir.c_str(), 0777));
    char real[PATH_MAX];
    ASSERT_TRUE(realpath(dir.c_str(), real));
    setenv("VISTR_WORKING_DIR", real, 1);
    jpgCurrentDirInit();
    char now[PATH_MAX];
    ASSERT_TRUE(getcwd(now, sizeof now));
    EXPECT_STREQ(real, now);
    char* f = jpgFileNameCorrect("f");
    EXPECT_EQ(std::string(real) + "/f", f);
    free(f);
    unsetenv("VISTR_WORKING_DIR");
    jpgChangeDir(saved);
    rmdir(real);
    // Without the variable start-up takes the process directory.
    jpgCurrentDirInit();
    f = jpgFileNameCorrect("g");
    EXPECT_EQ(std::string(saved) + "/g", f);
    free(f);
}

} // namespace
