// Process environment. The kernel is single-threaded; a change of the environment must not
// race with a reader in another thread, as the C library gives no such guarantee.
#include <qb/env.h>
#include <qb/report.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool valid_name(const char* name) {
    return name != nullptr && name[0] != '\0' && std::strchr(name, '=') == nullptr;
}

int set_variable(const char* routine, const char* name, const char* value) {
    int rc = value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    if (rc != 0) {
        dbg_err_syserr(routine, "cannot set \"%s\": %s", name, std::strerror(errno));
        return QB_ENV_FAILED;
    }
    return QB_ENV_OK;
}

} // namespace

extern "C" {

const char* btk_getenv(const char* name) {
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    return std::getenv(name);
}

int btk_putenv(const char* name, const char* value) {
    if (!valid_name(name)) {
        dbg_err_crash("btk_putenv", "Invalid variable name \"%s\"", name != nullptr ? name : "");
        return QB_ENV_BAD_INPUT;
    }
    return set_variable("btk_putenv", name, value);
}

int tal_putenv(const char* assignment) {
    const char* equals = assignment != nullptr ? std::strchr(assignment, '=') : nullptr;
    if (equals == nullptr || equals == assignment) {
        dbg_err_crash("tal_putenv", "Not of the form NAME=value: \"%s\"",
                      assignment != nullptr ? assignment : "");
        return QB_ENV_BAD_INPUT;
    }
    std::string name(assignment, static_cast<size_t>(equals - assignment));
    return set_variable("tal_putenv", name.c_str(), equals + 1);
}

} // extern "C"
