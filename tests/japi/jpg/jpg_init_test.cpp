// Start-up of the general utility library: the display unit from VISTR_UNIT, the "jpg"
// channel, and running once.
#include "jpg/jpg_init.h"
#include "jpg/jpg_output.h"

#include "japi_capture.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

TEST(JpgInit, UnitNamesAndAbbreviationsFindTheirRow) {
    struct Case {
        const char* name;
        float metres;
        float per_metre;
        const char* abbreviation;
    } cases[] = {
        {"mm", 0.001f, 1000.0f, "mm"},         {"millimeter", 0.001f, 1000.0f, "mm"},
        {"millimetre", 0.001f, 1000.0f, "mm"}, {"meter", 1.0f, 1.0f, "m"},
        {"in", 0.0254f, 39.370079f, "in"},     {"foot", 0.3048f, 3.2808399f, "ft"},
        {"yd", 0.9144f, 1.0936133f, "yd"},     {"km", 1000.0f, 0.001f, "km"},
    };
    for (const Case& c : cases) {
        jpgDisplayUnit unit = {0, 0, nullptr};
        ASSERT_EQ(jpgDisplayUnitFind(c.name, &unit), 1) << c.name;
        EXPECT_FLOAT_EQ(unit.metres_per_unit, c.metres) << c.name;
        EXPECT_FLOAT_EQ(unit.units_per_metre, c.per_metre) << c.name;
        EXPECT_STREQ(unit.abbreviation, c.abbreviation) << c.name;
    }
    // Names compare with their case; an abbreviation is not a prefix match.
    for (const char* unknown : {"MM", "Meter", "", "mmm", "inches"})
        EXPECT_EQ(jpgDisplayUnitFind(unknown, nullptr), 0) << unknown;
    EXPECT_EQ(jpgDisplayUnitFind(nullptr, nullptr), 0);
}

// The start-up runs once per process: each case runs in a fresh process of its own.
void start_with_unit_and_check(const char* unit, const char* abbreviation, float metres) {
    japi_test::reset_output();
    setenv("VISTR_UNIT", unit, 1);
    jpgInit();
    int index = jpgChannelIndex();
    jpgChannel* channel = jpgChannelGet(index);
    bool ok = index >= 2 && channel && strcmp(channel->name, "jpg") == 0 &&
              strcmp(channel->title, "General Utility Library") == 0 &&
              strcmp(channel->version, "12.1.50.12 - M050") == 0 &&
              jpgDisplayUnitGet()->metres_per_unit == metres &&
              strcmp(jpgDisplayUnitGet()->abbreviation, abbreviation) == 0;
    // A second start-up changes nothing, even with another unit asked for.
    setenv("VISTR_UNIT", "foot", 1);
    int channels = jpgChannelCount();
    jpgInit();
    ok = ok && jpgChannelIndex() == index && jpgChannelCount() == channels &&
         strcmp(jpgDisplayUnitGet()->abbreviation, abbreviation) == 0 &&
         jpgChannelRegister("jpg") == index;
    fprintf(stderr, ok ? "checked\n" : "wrong\n");
    exit(ok ? 0 : 1);
}

TEST(JpgInitDeathTest, UnknownUnitIsReportedAndTheUnitStaysMetres) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(start_with_unit_and_check("MM", "m", 1.0f), ::testing::ExitedWithCode(0),
                "^conv Warning: Unknown units \\[MM\\] set by VISTR_UNIT\nchecked\n$");
}

TEST(JpgInitDeathTest, RegistersTheChannelOnceAndTakesTheUnit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(start_with_unit_and_check("millimeter", "mm", 0.001f), ::testing::ExitedWithCode(0),
                "^checked\n$");
    EXPECT_EXIT(start_with_unit_and_check("in", "in", 0.0254f), ::testing::ExitedWithCode(0),
                "^checked\n$");
}

TEST(JpgInit, MonitorLinesFollowTheChannelBits) {
    japi_test::reset_output();
    jpgInit();
    jpgChannel* channel = jpgChannelGet(jpgChannelIndex());
    ASSERT_NE(channel, nullptr);
    uint32_t saved = channel->flags;
    channel->flags = 0x10;
    japi_test::FdCapture err(2);
    int off = jpgMonitorBegin(jpgChannelIndex(), 0x01);
    int on = jpgMonitorBegin(jpgChannelIndex(), 0x10);
    if (on)
        jpgPrintf("line\n");
    int unknown = jpgMonitorBegin(9999, 0x10);
    std::string text = err.text();
    channel->flags = saved;
    EXPECT_EQ(off, 0);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(unknown, 0);
    EXPECT_EQ(text, "conv MONITOR:jpg: line\n");
}

} // namespace
