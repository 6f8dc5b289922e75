// Platform, computer and user queries; application information.
#include <qb/env.h>
#include <qb/mem.h>
#include <qb/platform.h>
#include <qb/report.h>
#include <qb/text.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

#include "tfa_internal.h"

namespace {

// The passwd entry of the effective user; empty strings when the user database has none.
struct UserEntry {
    std::string name;
    std::string home;
};

bool lookup_user(UserEntry& entry) {
    auto hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> scratch(hint > 0 ? static_cast<size_t>(hint) : 4096);
    for (;;) {
        passwd record{};
        passwd* found = nullptr;
        int rc = getpwuid_r(geteuid(), &record, scratch.data(), scratch.size(), &found);
        if (rc == ERANGE && scratch.size() < (1u << 20)) {
            scratch.resize(scratch.size() * 2);
            continue;
        }
        if (rc != 0 || found == nullptr)
            return false;
        entry.name = record.pw_name != nullptr ? record.pw_name : "";
        entry.home = record.pw_dir != nullptr ? record.pw_dir : "";
        return true;
    }
}

int copy_platform_text(const char* routine, const std::string& text, char* buffer,
                       size_t capacity) {
    if (text.size() >= capacity) {
        buffer[0] = '\0';
        dbg_err_crash(routine, "Buffer of %d bytes too small for %d", static_cast<int>(capacity),
                      static_cast<int>(text.size() + 1));
        return QB_PLATFORM_TOO_SMALL;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return QB_PLATFORM_OK;
}

} // namespace

// One block of application information; the blocks of a record form a chain.
struct appinfo {
    appinfo* next;
    int32_t app_id;
    size_t size;
    void* data;
};

extern "C" {

int get_platform(void) {
#if defined(__linux__) && defined(__x86_64__)
    return QB_PLATFORM_LINUX_X86_64;
#elif defined(__linux__) && defined(__aarch64__)
    return QB_PLATFORM_LINUX_AARCH64;
#else
    return QB_PLATFORM_UNKNOWN;
#endif
}

const char* platform_name_by_id(int platform) {
    switch (platform) {
    case QB_PLATFORM_LINUX_X86_64:
        return "linux_x86_64";
    case QB_PLATFORM_LINUX_AARCH64:
        return "linux_aarch64";
    default:
        return "unknown";
    }
}

int uGetComputerName(char* buffer, uint32_t* size) {
    if (buffer == nullptr || size == nullptr) {
        dbg_err_crash("uGetComputerName", "NULL pointer");
        return 0;
    }
    utsname names{};
    if (uname(&names) != 0 || names.nodename[0] == '\0') {
        dbg_err_syserr("uGetComputerName", "cannot read the computer name: %s",
                       std::strerror(errno));
        return 0;
    }
    size_t length = std::strlen(names.nodename);
    if (length >= *size) {
        *size = static_cast<uint32_t>(length + 1);
        return 0;
    }
    std::memcpy(buffer, names.nodename, length + 1);
    *size = static_cast<uint32_t>(length);
    return 1;
}

int get_login_name(char* buffer, size_t capacity) {
    if (buffer == nullptr || capacity == 0) {
        dbg_err_crash("get_login_name", "NULL pointer");
        return QB_PLATFORM_BAD_INPUT;
    }
    UserEntry user;
    if (!lookup_user(user) || user.name.empty()) {
        buffer[0] = '\0';
        dbg_err_syserr("get_login_name", "no user name for user id %d",
                       static_cast<int>(geteuid()));
        return QB_PLATFORM_UNKNOWN_ANSWER;
    }
    return copy_platform_text("get_login_name", user.name, buffer, capacity);
}

int home_dir(char16_t* buffer, size_t capacity) {
    if (buffer == nullptr || capacity == 0) {
        dbg_err_crash("home_dir", "NULL pointer");
        return QB_PLATFORM_BAD_INPUT;
    }
    buffer[0] = 0;
    std::string home;
    const char* variable = std::getenv("HOME");
    if (variable != nullptr && variable[0] != '\0') {
        home = variable;
    } else {
        UserEntry user;
        if (lookup_user(user))
            home = user.home;
    }
    if (home.empty()) {
        dbg_err_syserr("home_dir", "no home folder for user id %d", static_cast<int>(geteuid()));
        return QB_PLATFORM_UNKNOWN_ANSWER;
    }
    // Every UTF-8 byte gives at most one UTF-16 unit.
    std::u16string wide(home.size() + 1, u'\0');
    strtows(home.c_str(), wide.data(), wide.size());
    size_t units = static_cast<size_t>(wslen(wide.c_str()));
    if (units >= capacity) {
        dbg_err_crash("home_dir", "Buffer of %d units too small for %d", static_cast<int>(capacity),
                      static_cast<int>(units + 1));
        return QB_PLATFORM_TOO_SMALL;
    }
    wscpy(buffer, wide.c_str());
    return QB_PLATFORM_OK;
}

int system_dir(const char* key, char16_t* buffer, size_t capacity) {
    if (buffer == nullptr || capacity == 0) {
        dbg_err_crash("system_dir", "NULL pointer");
        return QB_PLATFORM_BAD_INPUT;
    }
    buffer[0] = 0;
    std::string sub;
    if (key != nullptr && key[0] != '\0') {
        sub = key + 1;
        if (key[0] != '%' || sub.empty() || sub.find_first_of("/\\") != std::string::npos) {
            dbg_err_crash("system_dir", "unknown key \"%s\"", key);
            return QB_PLATFORM_BAD_INPUT;
        }
    }
    const char* root = btk_getenv("TAL_DIRECTORY");
    if (root == nullptr || root[0] == '\0') {
        dbg_err_syserr("system_dir", "TAL_DIRECTORY is not set");
        return QB_PLATFORM_UNKNOWN_ANSWER;
    }
    std::string folder = qb_tfa::slash_path(root, true);
    if (!sub.empty())
        folder += (folder == "/" ? "" : "/") + sub;
    // Every UTF-8 byte gives at most one UTF-16 unit.
    std::u16string wide(folder.size() + 1, u'\0');
    strtows(folder.c_str(), wide.data(), wide.size());
    size_t units = static_cast<size_t>(wslen(wide.c_str()));
    if (units >= capacity) {
        dbg_err_crash("system_dir", "Buffer of %d units too small for %d",
                      static_cast<int>(capacity), static_cast<int>(units + 1));
        return QB_PLATFORM_TOO_SMALL;
    }
    wscpy(buffer, wide.c_str());
    return QB_PLATFORM_OK;
}

int appinfo_set(appinfo** holder, int32_t app_id, const void* data, size_t size) {
    if (holder == nullptr || (data == nullptr && size != 0)) {
        dbg_err_crash("appinfo_set", "NULL pointer");
        return QB_PLATFORM_BAD_INPUT;
    }
    appinfo* block = *holder;
    while (block != nullptr && block->app_id != app_id)
        block = block->next;
    void* copy = getmem(size);
    if (size != 0)
        bytcpy_func(copy, data, size);
    if (block == nullptr) {
        block = static_cast<appinfo*>(getmem(sizeof(appinfo)));
        block->app_id = app_id;
        block->next = *holder;
        *holder = block;
    } else {
        rlsmem(block->data);
    }
    block->data = copy;
    block->size = size;
    return QB_PLATFORM_OK;
}

const void* appinfo_get(const appinfo* info, int32_t app_id, size_t* size) {
    for (; info != nullptr; info = info->next) {
        if (info->app_id == app_id) {
            if (size != nullptr)
                *size = info->size;
            return info->data;
        }
    }
    if (size != nullptr)
        *size = 0;
    return nullptr;
}

void appinfo_free_all_info(appinfo** holder) {
    if (holder == nullptr)
        return;
    appinfo* block = *holder;
    *holder = nullptr;
    while (block != nullptr) {
        appinfo* next = block->next;
        rlsmem(block->data);
        rlsmem(block);
        block = next;
    }
}

} // extern "C"
