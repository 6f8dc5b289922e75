// File records: parsing names into location, folder, name, extension and version, building
// them back, versions on disk, existence tests, location schemes and model-type extensions.
#include "tfa_internal.h"

#include <qb/report.h>
#include <qb/text.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// ---- Name splitting, shared by narrow and wide text ----------------------------------------

template <class Char>
struct Parts {
    std::basic_string<Char> folder, name, extension;
    int32_t version = 0;
};

// A version is a positive decimal without sign or leading zero that fits an int32_t; anything
// else after the last dot is an ordinary extension.
template <class Char>
int32_t version_of(const std::basic_string<Char>& text) {
    if (text.empty() || text.size() > 10 || text[0] == Char('0'))
        return 0;
    int64_t value = 0;
    for (Char c : text) {
        if (c < Char('0') || c > Char('9'))
            return 0;
        value = value * 10 + (c - Char('0'));
    }
    return value <= INT32_MAX ? static_cast<int32_t>(value) : 0;
}

// Splits a leaf name at its last dot; a leading or trailing dot does not start an extension
// (".profile" and "notes." are names).
template <class Char>
bool split_extension(const std::basic_string<Char>& leaf, std::basic_string<Char>& name,
                     std::basic_string<Char>& extension) {
    size_t dot = leaf.rfind(Char('.'));
    if (dot == std::basic_string<Char>::npos || dot == 0 || dot + 1 == leaf.size()) {
        name = leaf;
        extension.clear();
        return false;
    }
    name = leaf.substr(0, dot);
    extension = leaf.substr(dot + 1);
    return true;
}

template <class Char>
Parts<Char> split_path(std::basic_string<Char> path) {
    for (Char& c : path)
        if (c == Char('\\'))
            c = Char('/');
    Parts<Char> parts;
    size_t slash = path.rfind(Char('/'));
    std::basic_string<Char> leaf = path;
    if (slash != std::basic_string<Char>::npos) {
        parts.folder = path.substr(0, slash);
        while (parts.folder.size() > 1 && parts.folder.back() == Char('/'))
            parts.folder.pop_back();
        if (parts.folder.empty())
            parts.folder = std::basic_string<Char>(1, Char('/'));
        leaf = path.substr(slash + 1);
    }
    // "name.ext.N": the version needs a name and an extension in front of it.
    std::basic_string<Char> head, tail;
    if (split_extension(leaf, head, tail)) {
        int32_t version = version_of(tail);
        std::basic_string<Char> name, extension;
        if (version > 0 && split_extension(head, name, extension)) {
            parts.name = name;
            parts.extension = extension;
            parts.version = version;
            return parts;
        }
    }
    split_extension(leaf, parts.name, parts.extension);
    return parts;
}

// Copies `text` with its terminator into `out` of `capacity` units; a null `out` is skipped.
template <class Char>
bool put_text(const std::basic_string<Char>& text, Char* out, size_t capacity) {
    if (out == nullptr)
        return true;
    if (text.size() + 1 > capacity)
        return false;
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(Char));
    return true;
}

// ---- Locations ------------------------------------------------------------------------------

struct Method {
    int32_t signature = 0;
    tal_func fn = nullptr;
};

struct Locations {
    std::mutex lock;
    std::map<int32_t, std::map<int32_t, Method>> table;
    int32_t in_setup = TFA_LOC_NONE;
    bool uni_registered = false;
};

Locations& locations() {
    static Locations instance;
    return instance;
}

// The signature code each method the file layer calls must be registered with.
int32_t required_signature(int32_t method) {
    switch (method) {
    case TFA_LOC_PARSE:
        return TFA_SIG_PARSE;
    case TFA_LOC_EXISTS:
        return TFA_SIG_EXISTS;
    case TFA_LOC_IS_FILE:
        return TFA_SIG_RECORD;
    case TFA_LOC_VERSION:
        return TFA_SIG_VERSION;
    default:
        return -1;
    }
}

using ParseMethod = int32_t (*)(const char*);
using RecordMethod = int32_t (*)(const tal_file*);
using VersionMethod = int32_t (*)(const tal_file*, int32_t, int32_t*);

// Plain file system methods.
int32_t uni_exists(const tal_file* record) {
    return ::access(qb_tfa::full_name(*record).c_str(), F_OK) == 0 ? 1 : 0;
}

int32_t uni_is_file(const tal_file* record) {
    struct stat info;
    if (::stat(qb_tfa::full_name(*record).c_str(), &info) != 0)
        return 1;
    return S_ISDIR(info.st_mode) ? 0 : 1;
}

int32_t uni_version(const tal_file* record, int32_t mode, int32_t* version) {
    int32_t latest = 0;
    int status = qb_tfa::latest_version(*record, latest);
    if (mode == TFA_VERS_LATEST) {
        *version = latest;
        return status;
    }
    if (status == TFA_FAILED)
        return status;
    if (latest == INT32_MAX) {
        dbg_err_crash("tfa_get_file_vers", "no version left after %d for %s", latest,
                      qb_tfa::full_name(*record).c_str());
        return TFA_FAILED;
    }
    *version = latest + 1;
    return TFA_OK;
}

template <class F>
tal_func entry(F* fn) {
    return reinterpret_cast<tal_func>(fn);
}

tal_func find_method(int32_t location, int32_t method) {
    zk_tfa_register_uni_filesystem();
    Locations& all = locations();
    std::lock_guard<std::mutex> guard(all.lock);
    auto where = all.table.find(location);
    if (where == all.table.end())
        return nullptr;
    auto found = where->second.find(method);
    return found == where->second.end() ? nullptr : found->second.fn;
}

// The location whose parse method claims the start of `path`, with the prefix length.
std::pair<int32_t, size_t> claiming_location(const char* path) {
    zk_tfa_register_uni_filesystem();
    std::map<int32_t, ParseMethod> parsers;
    {
        Locations& all = locations();
        std::lock_guard<std::mutex> guard(all.lock);
        for (auto& [location, methods] : all.table) {
            auto parse = methods.find(TFA_LOC_PARSE);
            if (location != TFA_LOC_UNI && parse != methods.end())
                parsers[location] = reinterpret_cast<ParseMethod>(parse->second.fn);
        }
    }
    size_t length = std::strlen(path);
    for (auto& [location, parse] : parsers) {
        int32_t claimed = parse(path);
        if (claimed > 0 && static_cast<size_t>(claimed) <= length)
            return {location, static_cast<size_t>(claimed)};
    }
    return {TFA_LOC_UNI, 0};
}

struct ModelExtension {
    int32_t type;
    const char* extension;
};

constexpr ModelExtension kModelExtensions[] = {
    {TFA_MODEL_ASSEMBLY, "asm"},
    {TFA_MODEL_PART, "prt"},
};

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

namespace qb_tfa {

std::string slash_path(std::string path, bool trim) {
    for (char& c : path)
        if (c == '\\')
            c = '/';
    while (trim && path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string leaf_name(const tal_file& record) {
    std::string leaf = record.name;
    if (!record.extension.empty()) {
        leaf += '.';
        leaf += record.extension;
    }
    if (record.version > 0) {
        leaf += '.';
        leaf += std::to_string(record.version);
    }
    return leaf;
}

std::string full_name(const tal_file& record) {
    std::string full = record.scheme + record.folder;
    if (!record.folder.empty() && record.folder != "/")
        full += '/';
    return full + leaf_name(record);
}

int parse_path(tal_file& record, const char* path) {
    if (path == nullptr || path[0] == '\0') {
        dbg_err_crash("tfa_parse_to_tal_file", "empty file name");
        return TFA_BAD_ARG;
    }
    if (std::strlen(path) > TFA_PATH_MAX) {
        dbg_err_crash("tfa_parse_to_tal_file", "file name longer than %d bytes", TFA_PATH_MAX);
        return TFA_BAD_ARG;
    }
    auto [location, prefix] = claiming_location(path);
    Parts<char> parts = split_path(std::string(path + prefix));
    record.location = location;
    record.scheme.assign(path, prefix);
    record.folder = std::move(parts.folder);
    record.name = std::move(parts.name);
    record.extension = std::move(parts.extension);
    record.version = parts.version;
    return TFA_OK;
}

bool wide_to_utf8(const char16_t* text, std::string& out) {
    if (text == nullptr)
        return false;
    // One UTF-16 unit never needs more than three UTF-8 bytes (a pair needs four for two).
    size_t capacity = static_cast<size_t>(wslen(text)) * 3 + 1;
    out.assign(capacity, '\0');
    wstostr(text, out.data(), capacity);
    out.resize(std::strlen(out.c_str()));
    return true;
}

int latest_version(const tal_file& record, int32_t& version) {
    version = 0;
    if (record.name.empty() || record.extension.empty())
        return TFA_NO_VERSION;
    std::string folder = record.folder.empty() ? "." : record.folder;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        if (errno == ENOENT || errno == ENOTDIR)
            return TFA_NO_VERSION;
        dbg_err_syserr("tfa_get_file_vers", "cannot list %s: %s", folder.c_str(),
                       std::strerror(errno));
        return TFA_FAILED;
    }
    std::string stem = record.name + "." + record.extension + ".";
    while (const dirent* item = ::readdir(listing)) {
        if (std::strncmp(item->d_name, stem.c_str(), stem.size()) != 0)
            continue;
        int32_t found = version_of(std::string(item->d_name + stem.size()));
        if (found > version)
            version = found;
    }
    ::closedir(listing);
    return version > 0 ? TFA_OK : TFA_NO_VERSION;
}

} // namespace qb_tfa

extern "C" {

tal_file* tfa_alloc_tal_file(void) {
    return new tal_file();
}

tal_file* tfa_alloc_wfile(const char16_t* name) {
    std::string narrow;
    if (!qb_tfa::wide_to_utf8(name, narrow)) {
        dbg_err_crash("tfa_alloc_wfile", "NULL pointer");
        return nullptr;
    }
    tal_file* record = new tal_file();
    if (qb_tfa::parse_path(*record, narrow.c_str()) != TFA_OK) {
        delete record;
        return nullptr;
    }
    return record;
}

int tfa_parse_to_tal_file(tal_file* record, const char* path) {
    if (record == nullptr) {
        dbg_err_crash("tfa_parse_to_tal_file", "NULL pointer");
        return TFA_BAD_ARG;
    }
    if (record->stream != nullptr) {
        dbg_err_crash("tfa_parse_to_tal_file", "the record is open");
        return TFA_BAD_ARG;
    }
    return qb_tfa::parse_path(*record, path);
}

int tfa_parse_to_components(const char* path, char* folder, size_t folder_capacity, char* name,
                            size_t name_capacity, char* extension, size_t extension_capacity,
                            int32_t* version) {
    tal_file record;
    int status = qb_tfa::parse_path(record, path);
    if (status != TFA_OK)
        return status;
    if (!put_text(record.scheme + record.folder, folder, folder_capacity) ||
        !put_text(record.name, name, name_capacity) ||
        !put_text(record.extension, extension, extension_capacity)) {
        dbg_err_crash("tfa_parse_to_components", "buffer too small for %s", path);
        return TFA_BAD_ARG;
    }
    if (version != nullptr)
        *version = record.version;
    return TFA_OK;
}

int parse_filename_buffer(const char16_t* path, char16_t* folder, char16_t* name,
                          char16_t* extension, size_t capacity) {
    if (path == nullptr) {
        dbg_err_crash("parse_filename_buffer", "NULL pointer");
        return TFA_BAD_ARG;
    }
    Parts<char16_t> parts = split_path(std::u16string(path));
    if (!put_text(parts.folder, folder, capacity) || !put_text(parts.name, name, capacity) ||
        !put_text(parts.extension, extension, capacity)) {
        dbg_err_crash("parse_filename_buffer", "buffer of %d units too small",
                      static_cast<int>(capacity));
        return TFA_BAD_ARG;
    }
    return TFA_OK;
}

int tfa_get_full_name(const tal_file* record, char* out, size_t capacity) {
    return tfa_get_file_name(record, TFA_FORM_FULL_NAME, out, capacity);
}

int tfa_get_file_name(const tal_file* record, int32_t form, char* out, size_t capacity) {
    if (record == nullptr || out == nullptr) {
        dbg_err_crash("tfa_get_file_name", "NULL pointer");
        return TFA_BAD_ARG;
    }
    std::string text;
    if (form == TFA_FORM_FILE_NAME)
        text = qb_tfa::leaf_name(*record);
    else if (form == TFA_FORM_FULL_NAME)
        text = qb_tfa::full_name(*record);
    else {
        dbg_err_crash("tfa_get_file_name", "unknown name form %d", form);
        return TFA_BAD_ARG;
    }
    if (!put_text(text, out, capacity)) {
        dbg_err_crash("tfa_get_file_name", "buffer of %d bytes too small for %s",
                      static_cast<int>(capacity), text.c_str());
        return TFA_BAD_ARG;
    }
    return TFA_OK;
}

int32_t tfa_get_version(const tal_file* record) {
    return record != nullptr ? record->version : 0;
}

int32_t tfa_get_location(const tal_file* record) {
    return record != nullptr ? record->location : TFA_LOC_NONE;
}

int tfa_put_version(tal_file* record, int32_t version) {
    if (record == nullptr || version < 0) {
        dbg_err_crash("tfa_put_version", record == nullptr ? "NULL pointer" : "bad version %d",
                      version);
        return TFA_BAD_ARG;
    }
    // Without an extension "name.N" would read back as an extension, not a version.
    if (version > 0 && record->extension.empty()) {
        dbg_err_crash("tfa_put_version", "%s has no extension to carry version %d",
                      record->name.c_str(), version);
        return TFA_BAD_ARG;
    }
    record->version = version;
    return TFA_OK;
}

int tfa_make_absolute_path(tal_file* record) {
    if (record == nullptr) {
        dbg_err_crash("tfa_make_absolute_path", "NULL pointer");
        return TFA_BAD_ARG;
    }
    if (record->location != TFA_LOC_UNI || record->folder.starts_with('/'))
        return TFA_OK;
    char current[TFA_PATH_MAX + 1];
    if (::getcwd(current, sizeof current) == nullptr) {
        dbg_err_syserr("tfa_make_absolute_path", "no current folder: %s", std::strerror(errno));
        return TFA_FAILED;
    }
    std::string folder = current;
    if (!record->folder.empty() && record->folder != ".")
        folder += (folder == "/" ? "" : "/") + record->folder;
    record->folder = folder;
    return TFA_OK;
}

int tfa_lowercase_name_ext_wstr(char16_t* path) {
    if (path == nullptr) {
        dbg_err_crash("tfa_lowercase_name_ext_wstr", "NULL pointer");
        return TFA_BAD_ARG;
    }
    char16_t* leaf = path;
    for (char16_t* c = path; *c != 0; ++c)
        if (*c == u'/' || *c == u'\\')
            leaf = c + 1;
    for (char16_t* c = leaf; *c != 0; ++c)
        if (*c >= u'A' && *c <= u'Z')
            *c = static_cast<char16_t>(*c - u'A' + u'a');
    return TFA_OK;
}

int tfa_get_file_vers(const tal_file* record, int32_t mode, int32_t* version) {
    if (record == nullptr || version == nullptr) {
        dbg_err_crash("tfa_get_file_vers", "NULL pointer");
        return TFA_BAD_ARG;
    }
    if (mode != TFA_VERS_LATEST && mode != TFA_VERS_NEXT) {
        dbg_err_crash("tfa_get_file_vers", "unknown mode %d", mode);
        return TFA_BAD_ARG;
    }
    auto method = reinterpret_cast<VersionMethod>(find_method(record->location, TFA_LOC_VERSION));
    if (method == nullptr) {
        dbg_err_crash("tfa_get_file_vers", "location %d keeps no versions", record->location);
        return TFA_BAD_ARG;
    }
    return method(record, mode, version);
}

int tfa_is_dir(const tal_file* record) {
    if (record == nullptr) {
        dbg_err_crash("tfa_is_dir", "NULL pointer");
        return 0;
    }
    auto method = reinterpret_cast<RecordMethod>(find_method(record->location, TFA_LOC_IS_FILE));
    return method != nullptr && method(record) == 0 ? 1 : 0;
}

int tfa_access(const tal_file* record, int32_t mode) {
    if (record == nullptr) {
        dbg_err_crash("tfa_access", "NULL pointer");
        return 0;
    }
    int flags;
    switch (mode) {
    case TFA_ACCESS_EXISTS:
        flags = F_OK;
        break;
    case TFA_ACCESS_WRITE:
        flags = W_OK;
        break;
    case TFA_ACCESS_READ:
        flags = R_OK;
        break;
    case TFA_ACCESS_READ_WRITE:
        flags = R_OK | W_OK;
        break;
    default:
        dbg_err_crash("tfa_access", "unknown access mode %d", mode);
        return 0;
    }
    if (record->location == TFA_LOC_UNI)
        return ::access(qb_tfa::full_name(*record).c_str(), flags) == 0 ? 1 : 0;
    // Other locations know existence only.
    auto method = reinterpret_cast<RecordMethod>(find_method(record->location, TFA_LOC_EXISTS));
    return method != nullptr && method(record) != 0 ? 1 : 0;
}

// ---- Locations ------------------------------------------------------------------------------

int tfa_loc_register_setup(int32_t location) {
    zk_tfa_register_uni_filesystem();
    Locations& all = locations();
    std::lock_guard<std::mutex> guard(all.lock);
    if (location == TFA_LOC_NONE) {
        if (all.in_setup == TFA_LOC_NONE) {
            dbg_err_crash("tfa_loc_register_setup", "no location is being set up");
            return TFA_BAD_ARG;
        }
        all.in_setup = TFA_LOC_NONE;
        return TFA_OK;
    }
    if (location <= TFA_LOC_UNI || all.in_setup != TFA_LOC_NONE) {
        dbg_err_crash("tfa_loc_register_setup", "cannot set up location %d (setting up %d)",
                      location, all.in_setup);
        return TFA_BAD_ARG;
    }
    all.in_setup = location;
    all.table[location];
    return TFA_OK;
}

int tfa_loc_register_method(int32_t method, int32_t signature, tal_func fn) {
    Locations& all = locations();
    std::lock_guard<std::mutex> guard(all.lock);
    if (all.in_setup == TFA_LOC_NONE || fn == nullptr) {
        dbg_err_crash("tfa_loc_register_method",
                      fn == nullptr ? "NULL pointer" : "no location is being set up");
        return TFA_BAD_ARG;
    }
    int32_t required = required_signature(method);
    if (required >= 0 && required != signature) {
        dbg_err_crash("tfa_loc_register_method", "method %d needs signature %d, not %d", method,
                      required, signature);
        return TFA_BAD_ARG;
    }
    all.table[all.in_setup][method] = Method{signature, fn};
    return TFA_OK;
}

tal_func tfa_loc_get_method(int32_t location, int32_t method) {
    return find_method(location, method);
}

void zk_tfa_register_uni_filesystem(void) {
    Locations& all = locations();
    std::lock_guard<std::mutex> guard(all.lock);
    if (all.uni_registered)
        return;
    all.table[TFA_LOC_UNI] = {
        {TFA_LOC_EXISTS, Method{TFA_SIG_EXISTS, entry(&uni_exists)}},
        {TFA_LOC_IS_FILE, Method{TFA_SIG_RECORD, entry(&uni_is_file)}},
        {TFA_LOC_VERSION, Method{TFA_SIG_VERSION, entry(&uni_version)}},
    };
    all.uni_registered = true;
}

// ---- Names and files ------------------------------------------------------------------------

int make_filepath(const char* folder, const char* name, char* out, size_t capacity) {
    if (name == nullptr || out == nullptr) {
        dbg_err_crash("make_filepath", "NULL pointer");
        return TFA_BAD_ARG;
    }
    const std::string head = qb_tfa::slash_path(folder != nullptr ? folder : "", true);
    std::string tail = qb_tfa::slash_path(name, false);
    size_t skip = tail.find_first_not_of('/');
    tail.erase(0, skip == std::string::npos ? tail.size() : skip);
    std::string path = head.empty() ? tail : head == "/" ? head + tail : head + "/" + tail;
    if (!put_text(path, out, capacity)) {
        dbg_err_crash("make_filepath", "buffer of %d bytes too small for %s",
                      static_cast<int>(capacity), path.c_str());
        return TFA_BAD_ARG;
    }
    return TFA_OK;
}

int delete_file(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        dbg_err_crash("delete_file", "empty file name");
        return TFA_BAD_ARG;
    }
    const std::string path = qb_tfa::slash_path(name, false);
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        dbg_err_crash("delete_file", "%s is a folder", path.c_str());
        return TFA_BAD_ARG;
    }
    return ::unlink(path.c_str()) == 0 ? TFA_OK : TFA_FAILED;
}

const char* type_to_extension(int32_t type) {
    const char* extension = object_extension(type);
    return extension != nullptr ? extension : "";
}

const char* object_extension(int32_t type) {
    for (const ModelExtension& known : kModelExtensions)
        if (known.type == type)
            return known.extension;
    return nullptr;
}

int32_t extension_to_type(const char* extension) {
    if (extension == nullptr)
        return -1;
    if (extension[0] == '.')
        ++extension;
    for (const ModelExtension& known : kModelExtensions) {
        size_t i = 0;
        while (known.extension[i] != '\0' && ascii_lower(extension[i]) == known.extension[i])
            ++i;
        if (known.extension[i] == '\0' && extension[i] == '\0')
            return known.type;
    }
    return -1;
}

int is_quarnel_application_type(int32_t type) {
    return object_extension(type) != nullptr ? 1 : 0;
}

} // extern "C"

// ---- Model file names ------------------------------------------------------------------------

int generic_parse_filename_buffer(const char16_t* path, char16_t* folder, char16_t* name,
                                  char16_t* extension, char16_t* version, size_t capacity) {
    if (path == nullptr) {
        dbg_err_crash("generic_parse_filename_buffer", "NULL pointer");
        return TFA_BAD_ARG;
    }
    Parts<char16_t> parts = split_path(std::u16string(path));
    std::u16string version_text;
    if (parts.version > 0) {
        const std::string digits = std::to_string(parts.version);
        version_text.assign(digits.begin(), digits.end());
    }
    if (!put_text(parts.folder, folder, capacity) || !put_text(parts.name, name, capacity) ||
        !put_text(parts.extension, extension, capacity) ||
        !put_text(version_text, version, capacity)) {
        dbg_err_crash("generic_parse_filename_buffer", "buffer of %d units too small",
                      static_cast<int>(capacity));
        return TFA_BAD_ARG;
    }
    return TFA_OK;
}

int tal_cat_full_path_name_ext(const char16_t* folder, const char16_t* name,
                               const char16_t* extension, char16_t* out, size_t capacity) {
    if (name == nullptr || out == nullptr) {
        dbg_err_crash("tal_cat_full_path_name_ext", "NULL pointer");
        return TFA_BAD_ARG;
    }
    std::u16string path;
    if (folder != nullptr && folder[0] != 0) {
        path = folder;
        if (path.back() != u'/' && path.back() != u'\\' && path.back() != u':')
            path += u'/';
    }
    path += name;
    if (extension != nullptr && extension[0] != 0) {
        path += u'.';
        path += extension;
    }
    if (!put_text(path, out, capacity)) {
        dbg_err_crash("tal_cat_full_path_name_ext", "buffer of %d units too small",
                      static_cast<int>(capacity));
        return TFA_BAD_ARG;
    }
    return TFA_OK;
}

int make_file_full_name(int32_t file_type, int32_t version, char16_t* path, size_t capacity) {
    if (path == nullptr || path[0] == 0 || version < 0) {
        dbg_err_crash("make_file_full_name", "no path");
        return TFA_BAD_ARG;
    }
    std::u16string text(path);
    Parts<char16_t> parts = split_path(text);
    if (parts.name.empty())
        return TFA_BAD_ARG;
    if (parts.extension.empty())
        if (const char* ext = object_extension(file_type)) {
            text += u'.';
            for (const char* c = ext; *c != 0; ++c)
                text += static_cast<char16_t>(*c);
        }
    tal_file* record = tfa_alloc_wfile(text.c_str());
    if (record == nullptr)
        return TFA_BAD_ARG;
    int status = tfa_put_version(record, version);
    if (status == TFA_OK)
        status = tfa_make_absolute_path(record);
    std::string full(TFA_PATH_MAX + 1, '\0');
    if (status == TFA_OK)
        status = tfa_get_full_name(record, full.data(), full.size());
    tfa_dispose(record);
    if (status != TFA_OK)
        return status;
    full.resize(std::strlen(full.c_str()));
    std::u16string wide(full.size() + 1, u'\0');
    strtows(full.c_str(), wide.data(), wide.size());
    wide.resize(static_cast<size_t>(wslen(wide.c_str())));
    if (!put_text(wide, path, capacity)) {
        dbg_err_crash("make_file_full_name", "buffer of %d units too small",
                      static_cast<int>(capacity));
        return TFA_BAD_ARG;
    }
    return TFA_OK;
}

int get_full_path_for_model(int32_t file_type, const char16_t* name, char16_t* out,
                            size_t capacity) {
    if (name == nullptr || name[0] == 0 || out == nullptr)
        return TFA_BAD_ARG;
    Parts<char16_t> parts = split_path(std::u16string(name));
    if (parts.name.empty())
        return TFA_BAD_ARG;
    std::u16string path(name);
    if (path.size() + 1 > capacity)
        return TFA_BAD_ARG;
    std::u16string buffer(capacity, u'\0');
    std::memcpy(buffer.data(), path.c_str(), (path.size() + 1) * sizeof(char16_t));
    // Completed as a model file of the type: its extension when it has none, from the current
    // folder when it names none.
    const int status = make_file_full_name(file_type, parts.version, buffer.data(), capacity);
    if (status != TFA_OK)
        return status;
    std::memcpy(out, buffer.c_str(),
                (static_cast<size_t>(wslen(buffer.c_str())) + 1) * sizeof(char16_t));
    return TFA_OK;
}

int parse_model_name(const char16_t* path, char16_t* name, size_t capacity) {
    if (path == nullptr || name == nullptr)
        return TFA_BAD_ARG;
    Parts<char16_t> parts = split_path(std::u16string(path));
    if (parts.name.empty() || !put_text(parts.name, name, capacity))
        return TFA_BAD_ARG;
    return TFA_OK;
}
