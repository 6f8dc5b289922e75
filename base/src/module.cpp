// Run-time modules (dlopen/dlsym behind the dll_* names), the PATH search and the component
// search paths. No name ever reaches a shell.
#include <qb/module.h>
#include <qb/report.h>
#include <qb/text.h>

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tfa_internal.h"

namespace {

bool ends_with_nocase(const std::string& text, const char* suffix) {
    size_t n = std::char_traits<char>::length(suffix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[text.size() - n + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

std::string slashes(const std::string& text) {
    return qb_tfa::slash_path(text, false);
}

bool has_folder(const char* name) {
    for (const char* p = name; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\')
            return true;
    return false;
}

std::string map_module_name(const char* name) {
    std::string text = name;
    size_t cut = text.find_last_of("/\\");
    size_t start = cut == std::string::npos ? 0 : cut + 1;
    if (!ends_with_nocase(text, ".dll") || text.size() - start <= 4)
        return text;
    std::string folder = slashes(text.substr(0, start));
    return folder + "lib" + text.substr(start, text.size() - start - 4) + ".so";
}

// The folder this base library was loaded from, with a trailing '/'; empty when unknown.
std::string own_folder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&dll_load), &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::string path = info.dli_fname;
    size_t cut = path.rfind('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool is_regular_file(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool usable(const std::string& path, bool program) {
    return is_regular_file(path) && access(path.c_str(), program ? X_OK : R_OK) == 0;
}

std::string narrow(const char16_t* wide) {
    if (wide == nullptr)
        return "(unnamed module)";
    // Every UTF-16 unit gives at most three UTF-8 bytes.
    std::string text(static_cast<size_t>(wslen(wide)) * 3 + 1, '\0');
    wstostr(wide, text.data(), text.size());
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

int copy_out(const char* routine, const std::string& text, char* buffer, size_t capacity) {
    if (text.size() >= capacity) {
        buffer[0] = '\0';
        dbg_err_crash(routine, "Buffer of %d bytes too small for \"%s\"",
                      static_cast<int>(capacity), text.c_str());
        return QB_PATH_TOO_LONG;
    }
    text.copy(buffer, text.size());
    buffer[text.size()] = '\0';
    return QB_PATH_OK;
}

std::mutex g_components_lock;
std::map<std::string, std::u16string>& components() {
    static std::map<std::string, std::u16string> table;
    return table;
}

} // namespace

extern "C" {

int dll_map_name(const char* name, char* mapped, size_t capacity) {
    if (name == nullptr || name[0] == '\0' || mapped == nullptr || capacity == 0) {
        dbg_err_crash("dll_map_name", "NULL pointer");
        return QB_PATH_BAD_INPUT;
    }
    return copy_out("dll_map_name", map_module_name(name), mapped, capacity);
}

int dll_load(const char* name, dll_module** module, int flags) {
    if (module != nullptr)
        *module = nullptr;
    if (name == nullptr || name[0] == '\0' || module == nullptr) {
        dbg_err_crash("dll_load", "NULL pointer");
        return 0;
    }
    std::string mapped = map_module_name(name);
    int mode = ((flags & DLL_LOAD_NOW) != 0 ? RTLD_NOW : RTLD_LAZY) | RTLD_LOCAL;
    // A module found beside this library is the one meant: when it does not load, that is
    // the failure to report, not a namesake further along the system's search.
    std::string target = mapped;
    if (mapped.find('/') == std::string::npos) {
        std::string beside = own_folder() + mapped;
        if (beside.size() > mapped.size() && is_regular_file(beside))
            target = beside;
    }
    void* handle = dlopen(target.c_str(), mode);
    if (handle == nullptr) {
        const char* why = dlerror();
        dbg_err_syserr("dll_load", "cannot load \"%s\" (%s): %s", name, target.c_str(),
                       why != nullptr ? why : "unknown reason");
        return 0;
    }
    *module = reinterpret_cast<dll_module*>(handle);
    return 1;
}

int dll_get_func_ptr(dll_module* module, const char16_t* identity, const char* function,
                     tal_func* out) {
    if (out != nullptr)
        *out = nullptr;
    if (module == nullptr || function == nullptr || function[0] == '\0' || out == nullptr) {
        dbg_err_crash("dll_get_func_ptr", "NULL pointer");
        return 0;
    }
    dlerror();
    void* symbol = dlsym(reinterpret_cast<void*>(module), function);
    if (symbol == nullptr) {
        const char* why = dlerror();
        dbg_err_syserr("dll_get_func_ptr", "no function \"%s\" in module %s: %s", function,
                       narrow(identity).c_str(), why != nullptr ? why : "null symbol");
        return 0;
    }
    *out = reinterpret_cast<tal_func>(symbol);
    return 1;
}

int dll_unload(dll_module* module, const char16_t* identity) {
    if (module == nullptr) {
        dbg_err_crash("dll_unload", "NULL pointer");
        return 0;
    }
    if (dlclose(reinterpret_cast<void*>(module)) != 0) {
        const char* why = dlerror();
        dbg_err_syserr("dll_unload", "cannot unload module %s: %s", narrow(identity).c_str(),
                       why != nullptr ? why : "unknown reason");
        return 0;
    }
    return 1;
}

int tal_which(const char* name, char* full_path, size_t capacity) {
    if (name == nullptr || name[0] == '\0' || full_path == nullptr || capacity == 0) {
        dbg_err_crash("tal_which", "NULL pointer");
        return QB_PATH_BAD_INPUT;
    }
    full_path[0] = '\0';
    std::string given = name;
    bool module = ends_with_nocase(given, ".dll");
    std::string candidates[2];
    int count = 0;
    if (module) {
        candidates[count++] = map_module_name(name);
    } else {
        candidates[count++] = slashes(given);
        if (ends_with_nocase(given, ".exe") && given.size() > 4)
            candidates[count++] = slashes(given.substr(0, given.size() - 4));
    }
    if (has_folder(name)) {
        for (int i = 0; i < count; ++i)
            if (usable(candidates[i], !module))
                return copy_out("tal_which", candidates[i], full_path, capacity);
        return QB_PATH_NOT_FOUND;
    }
    const char* path = getenv("PATH");
    std::string folders = path != nullptr ? slashes(path) : std::string();
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find_first_of(":;", start);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(start, end - start);
        start = end + 1;
        if (folder.empty())
            continue;
        if (folder.back() != '/')
            folder += '/';
        for (int i = 0; i < count; ++i)
            if (usable(folder + candidates[i], !module))
                return copy_out("tal_which", folder + candidates[i], full_path, capacity);
    }
    return QB_PATH_NOT_FOUND;
}

int tal_search_component_set(const char* component, const char16_t* path) {
    if (component == nullptr || component[0] == '\0') {
        dbg_err_crash("tal_search_component_set", "NULL pointer");
        return QB_PATH_BAD_INPUT;
    }
    std::lock_guard<std::mutex> hold(g_components_lock);
    if (path == nullptr)
        components().erase(component);
    else
        components()[component] = path;
    return QB_PATH_OK;
}

int tal_search_get_path(const char* component, char16_t* path, size_t capacity) {
    if (component == nullptr || component[0] == '\0' || path == nullptr || capacity == 0) {
        dbg_err_crash("tal_search_get_path", "NULL pointer");
        return QB_PATH_BAD_INPUT;
    }
    path[0] = 0;
    std::lock_guard<std::mutex> hold(g_components_lock);
    auto found = components().find(component);
    if (found == components().end())
        return QB_PATH_NOT_FOUND;
    const std::u16string& folder = found->second;
    if (folder.size() >= capacity) {
        dbg_err_crash("tal_search_get_path", "Buffer of %d units too small for %d",
                      static_cast<int>(capacity), static_cast<int>(folder.size() + 1));
        return QB_PATH_TOO_LONG;
    }
    folder.copy(path, folder.size());
    path[folder.size()] = 0;
    return QB_PATH_OK;
}

} // extern "C"
