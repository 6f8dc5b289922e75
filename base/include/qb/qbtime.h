// Date codes and clocks of the base library.
//
// A date code is a text of decimal digits whose value is release x 1000 + build: the same
// scale on which feature date codes are compared ("below release 200, build 53"). The library's
// own date code names the release level and build of this library.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <qb/export.h>

QB_BEGIN_C

// Release level and build of this library, as its date code carries them.
#define QB_DATECODE_RELEASE 500
#define QB_DATECODE_BUILD 1

// Statuses of the clock functions.
enum {
    QB_TIME_OK = 0,
    QB_TIME_BAD_INPUT = 1, // a null out argument
    QB_TIME_FAILED = 2     // the system clock could not be read
};

// A calendar time, with the meanings of the C library's broken-down time: tm_mon 0 to 11,
// tm_year counted from 1900.
typedef struct tal_time {
    int32_t tm_sec;
    int32_t tm_min;
    int32_t tm_hour;
    int32_t tm_mday;
    int32_t tm_mon;
    int32_t tm_year;
} tal_time;

// A time of day: whole seconds since 1970-01-01 00:00 UTC and the microseconds (0 to 999999).
typedef struct tal_timeval {
    int64_t tv_sec;
    int32_t tv_usec;
} tal_timeval;

// The library's date code: "500001" for release 500, build 1. A constant text.
QB_API const char* tal_get_datecode(void);

// The display form of a date code: release, a full stop and the build in three digits
// ("500.001"). The text lives until the next call in the same thread. A null, empty or
// non-decimal code, or one of more than nine digits, is reported and answers "".
QB_API const char* tal_get_displaydatecode(const char* datecode);

// The current time in UTC.
QB_API int ttime_current_gmt(tal_time* out);

// The current time of day.
QB_API int tal_gettimeofday(tal_timeval* out);

// Today's local date: the full year (2024), the month 1 to 12 and the day 1 to 31.
QB_API int get_num_date(int32_t* year, int32_t* month, int32_t* day);

QB_END_C
