// Date codes and clocks.
#include <qb/qbtime.h>
#include <qb/report.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Nine digits keep release x 1000 + build inside int32_t.
constexpr size_t kMaxDatecodeDigits = 9;

static_assert(QB_DATECODE_BUILD >= 0 && QB_DATECODE_BUILD < 1000, "the build has three digits");

} // namespace

extern "C" {

const char* tal_get_datecode(void) {
    static const std::array<char, 16> code = [] {
        std::array<char, 16> text{};
        std::snprintf(text.data(), text.size(), "%d",
                      QB_DATECODE_RELEASE * 1000 + QB_DATECODE_BUILD);
        return text;
    }();
    return code.data();
}

const char* tal_get_displaydatecode(const char* datecode) {
    thread_local char display[32];
    display[0] = '\0';
    size_t length = datecode != nullptr ? std::strlen(datecode) : 0;
    bool digits = length > 0 && length <= kMaxDatecodeDigits;
    for (size_t i = 0; digits && i < length; ++i)
        digits = datecode[i] >= '0' && datecode[i] <= '9';
    if (!digits) {
        dbg_err_crash("tal_get_displaydatecode", "Invalid date code \"%s\"",
                      datecode != nullptr ? datecode : "");
        return display;
    }
    int32_t value = 0;
    std::from_chars(datecode, datecode + length, value);
    std::snprintf(display, sizeof display, "%d.%03d", static_cast<int>(value / 1000),
                  static_cast<int>(value % 1000));
    return display;
}

int ttime_current_gmt(tal_time* out) {
    if (out == nullptr) {
        dbg_err_crash("ttime_current_gmt", "NULL pointer");
        return QB_TIME_BAD_INPUT;
    }
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (now == static_cast<std::time_t>(-1) || gmtime_r(&now, &parts) == nullptr) {
        dbg_err_syserr("ttime_current_gmt", "cannot read the clock: %s", std::strerror(errno));
        return QB_TIME_FAILED;
    }
    out->tm_sec = parts.tm_sec;
    out->tm_min = parts.tm_min;
    out->tm_hour = parts.tm_hour;
    out->tm_mday = parts.tm_mday;
    out->tm_mon = parts.tm_mon;
    out->tm_year = parts.tm_year;
    return QB_TIME_OK;
}

int tal_gettimeofday(tal_timeval* out) {
    if (out == nullptr) {
        dbg_err_crash("tal_gettimeofday", "NULL pointer");
        return QB_TIME_BAD_INPUT;
    }
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
        dbg_err_syserr("tal_gettimeofday", "cannot read the clock: %s", std::strerror(errno));
        return QB_TIME_FAILED;
    }
    out->tv_sec = static_cast<int64_t>(now.tv_sec);
    out->tv_usec = static_cast<int32_t>(now.tv_nsec / 1000);
    return QB_TIME_OK;
}

int get_num_date(int32_t* year, int32_t* month, int32_t* day) {
    if (year == nullptr || month == nullptr || day == nullptr) {
        dbg_err_crash("get_num_date", "NULL pointer");
        return QB_TIME_BAD_INPUT;
    }
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &parts) == nullptr) {
        dbg_err_syserr("get_num_date", "cannot read the clock: %s", std::strerror(errno));
        return QB_TIME_FAILED;
    }
    *year = parts.tm_year + 1900;
    *month = parts.tm_mon + 1;
    *day = parts.tm_mday;
    return QB_TIME_OK;
}

} // extern "C"
