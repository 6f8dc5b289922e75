// The console spinner of a converter without a parent mode: ticks half a second apart draw the
// next character in place; with the console off they do nothing.
#include "jvcon/jvcon.h"

#include "jpg/jpg_output.h"

#include "japi_capture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

void tick_four_times() {
    for (int i = 0; i < 4; ++i) {
        jpgProgressTick();
        jpgProgressTick(); // too early: nothing
        usleep(520 * 1000);
    }
}

TEST(JvconSpinner, TicksDrawTheSpinnerInPlace) {
    japi_test::reset_output();
    ASSERT_EQ(jvconMode(), JVCON_MODE_NONE);
    {
        japi_test::FdCapture err(2);
        jvconProgressStart(JVCON_PHASE_SHORT, "Work");
        tick_four_times();
        jpgPrintf("done\n");
        EXPECT_EQ(err.text(), "Work : |\b/\b-\b\\\bdone\n");
    }
    // With the console off nothing is drawn.
    jpgSetConsole(0);
    jvconProgressStart(JVCON_PHASE_SHORT, "Quiet");
    jpgProgressTick();
    jpgSetConsole(2);
    {
        japi_test::FdCapture err(2);
        usleep(520 * 1000);
        jpgProgressTick();
        jvconProgressComplete();
        EXPECT_EQ(err.text(), "|\bCOMPLETE\n");
    }
    // The face spinner.
    std::vector<std::string> words = {"conv", "-Smiley"};
    std::vector<char*> argv = {words[0].data(), words[1].data(), nullptr};
    setenv("VISTR_CORE_DUMP", "1", 1);
    jvconParseOptions(2, argv.data(), 0, nullptr);
    unsetenv("VISTR_CORE_DUMP");
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    {
        japi_test::FdCapture err(2);
        jvconProgressStart(JVCON_PHASE_SHORT, "Face");
        usleep(520 * 1000);
        tick_four_times();
        jpgPrintf("\n");
        EXPECT_EQ(err.text(), "Face : :-|\b\b\b:-(\b\b\b:-|\b\b\b:-)\b\b\b\n");
    }
    japi_test::reset_output();
}

} // namespace
