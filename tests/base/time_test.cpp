#include <qb/qbtime.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

TEST(Datecode, IsReleaseTimesThousandPlusBuildInDecimal) {
    const char* code = tal_get_datecode();
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(std::string(code).find_first_not_of("0123456789"), std::string::npos) << code;
    EXPECT_EQ(std::stol(code), 500L * 1000 + 1);
    // Current features must pass every "created before release R, build B" test of the past.
    EXPECT_GT(std::stol(code), 200L * 1000 + 53);
    EXPECT_STREQ(tal_get_displaydatecode(code), "500.001");
}

TEST(Datecode, DisplayFormSplitsReleaseAndBuild) {
    struct Case {
        const char* code;
        const char* display;
    };
    const Case cases[] = {
        {"190008", "190.008"}, {"200053", "200.053"},       {"7", "0.007"},
        {"1000", "1.000"},     {"123456789", "123456.789"}, {"000500001", "500.001"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(tal_get_displaydatecode(c.code), c.display) << c.code;
}

TEST(Datecode, MalformedCodesAnswerAnEmptyDisplay) {
    for (const char* code :
         {static_cast<const char*>(nullptr), "", "12a", "-5", "+5", " 5", "1234567890", "5.0"})
        EXPECT_STREQ(tal_get_displaydatecode(code), "") << (code ? code : "null");
}

TEST(Clock, CurrentGmtMatchesTheSystemClock) {
    std::time_t before = std::time(nullptr);
    tal_time now{};
    ASSERT_EQ(ttime_current_gmt(&now), QB_TIME_OK);
    std::time_t after = std::time(nullptr);

    std::tm parts{};
    parts.tm_sec = now.tm_sec;
    parts.tm_min = now.tm_min;
    parts.tm_hour = now.tm_hour;
    parts.tm_mday = now.tm_mday;
    parts.tm_mon = now.tm_mon;
    parts.tm_year = now.tm_year;
    std::time_t stamped = timegm(&parts);
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, after);
    EXPECT_GE(now.tm_year, 124); // years count from 1900
    EXPECT_LE(now.tm_mon, 11);   // months count from 0
}

TEST(Clock, TimeOfDayHasSecondsAndMicroseconds) {
    std::time_t before = std::time(nullptr);
    tal_timeval first{}, second{};
    ASSERT_EQ(tal_gettimeofday(&first), QB_TIME_OK);
    ASSERT_EQ(tal_gettimeofday(&second), QB_TIME_OK);
    std::time_t after = std::time(nullptr);
    EXPECT_GE(first.tv_sec, static_cast<int64_t>(before));
    EXPECT_LE(second.tv_sec, static_cast<int64_t>(after));
    for (const tal_timeval& t : {first, second}) {
        EXPECT_GE(t.tv_usec, 0);
        EXPECT_LT(t.tv_usec, 1000000);
    }
    EXPECT_GE(second.tv_sec * 1000000 + second.tv_usec, first.tv_sec * 1000000 + first.tv_usec);
}

TEST(Clock, NumericDateIsTodayInLocalTime) {
    // Under UTC the local date is the one of gmtime; retry once across midnight.
    const char* old_tz = std::getenv("TZ");
    std::string saved = old_tz != nullptr ? old_tz : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::time_t now = std::time(nullptr);
        std::tm parts{};
        gmtime_r(&now, &parts);
        int32_t year = 0, month = 0, day = 0;
        ASSERT_EQ(get_num_date(&year, &month, &day), QB_TIME_OK);
        if (day != parts.tm_mday && attempt == 0)
            continue;
        EXPECT_EQ(year, parts.tm_year + 1900);
        EXPECT_EQ(month, parts.tm_mon + 1);
        EXPECT_EQ(day, parts.tm_mday);
        break;
    }
    if (old_tz != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(Clock, NullOutArgumentsAreRefused) {
    int32_t value = 0;
    EXPECT_EQ(ttime_current_gmt(nullptr), QB_TIME_BAD_INPUT);
    EXPECT_EQ(tal_gettimeofday(nullptr), QB_TIME_BAD_INPUT);
    EXPECT_EQ(get_num_date(nullptr, &value, &value), QB_TIME_BAD_INPUT);
    EXPECT_EQ(get_num_date(&value, &value, nullptr), QB_TIME_BAD_INPUT);
}

} // namespace
