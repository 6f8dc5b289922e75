// Process environment of the base library. An empty value is a value of its own: a variable
// set to "" is set, and only an unset variable answers null.
#pragma once

#include <qb/export.h>

QB_BEGIN_C

// Statuses of the setters.
enum {
    QB_ENV_OK = 0,        // the variable now has the value asked for
    QB_ENV_BAD_INPUT = 1, // null, empty or '='-holding name, or an assignment without '='
    QB_ENV_FAILED = 2     // the process refused the change (out of memory)
};

// The value of variable `name`, or null when it is not set (or the name is null or empty).
// The text belongs to the environment: the next change of that variable may invalidate it,
// so a caller that changes it keeps a copy first.
QB_API const char* btk_getenv(const char* name);

// Sets `name` to `value` (copied; "" sets an empty value). A null value removes the variable.
QB_API int btk_putenv(const char* name, const char* value);

// Sets a variable from one "NAME=value" text (copied; "NAME=" sets an empty value, it does not
// remove the variable).
QB_API int tal_putenv(const char* assignment);

QB_END_C
