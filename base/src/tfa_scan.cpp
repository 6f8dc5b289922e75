// Folder listings of the file layer.
#include "text_utf.h"
#include "tfa_internal.h"

#include <qb/module.h>
#include <qb/report.h>
#include <qb/xar.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

char32_t ascii_fold(char32_t c) {
    return (c >= U'A' && c <= U'Z') ? c - U'A' + U'a' : c;
}

// The characters of a UTF-8 text (malformed bytes become U+FFFD).
std::u32string characters(const std::string& text) {
    std::u32string out;
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text.c_str()); *s != 0;)
        out += qb_utf::decode_utf8(s);
    return out;
}

// Wildcard match of a whole name: "*" any run, "?" one character, ASCII letters either case.
// Greedy with one step back to the last "*", which is enough for patterns of this form.
bool matches(const std::u32string& pattern, const std::u32string& name) {
    size_t p = 0, n = 0, star = std::u32string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == U'*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == U'?' || ascii_fold(pattern[p]) == ascii_fold(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::u32string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

} // namespace

extern "C" {

int tfa_scandir_simple(const tal_file* folder, const char16_t* pattern, int32_t mode,
                       tal_file*** entries) {
    if (folder == nullptr || entries == nullptr) {
        dbg_err_crash("tfa_scandir_simple", "NULL pointer");
        return TFA_BAD_ARG;
    }
    *entries = nullptr;
    const int32_t known = TFA_SCAN_FILES | TFA_SCAN_FOLDERS | TFA_SCAN_SORTED;
    if ((mode & ~known) != 0 || (mode & (TFA_SCAN_FILES | TFA_SCAN_FOLDERS)) == 0) {
        dbg_err_crash("tfa_scandir_simple", "unknown mode %d", mode);
        return TFA_BAD_ARG;
    }
    if (folder->location != TFA_LOC_UNI) {
        dbg_err_crash("tfa_scandir_simple", "location %d has no folder listings", folder->location);
        return TFA_BAD_ARG;
    }
    std::u32string wanted;
    if (pattern != nullptr && pattern[0] != 0) {
        std::string narrow;
        qb_tfa::wide_to_utf8(pattern, narrow);
        // Module names are spelled the Windows way by the callers; the listing holds this
        // system's names.
        std::string mapped(narrow.size() + 16, '\0');
        if (dll_map_name(narrow.c_str(), mapped.data(), mapped.size()) == QB_PATH_OK)
            narrow = mapped.c_str();
        wanted = characters(narrow);
    }
    std::string path = qb_tfa::full_name(*folder);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    DIR* listing = ::opendir(path.c_str());
    if (listing == nullptr) {
        dbg_err_syserr("tfa_scandir_simple", "cannot list %s: %s", path.c_str(),
                       std::strerror(errno));
        return TFA_FAILED;
    }
    std::vector<std::string> names;
    while (const dirent* item = ::readdir(listing)) {
        std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        if (!wanted.empty() && !matches(wanted, characters(name)))
            continue;
        std::string full = path == "/" ? "/" + name : path + "/" + name;
        struct stat info;
        if (::stat(full.c_str(), &info) != 0)
            continue; // gone since it was listed, or a link to nothing
        bool is_folder = S_ISDIR(info.st_mode);
        if ((is_folder && (mode & TFA_SCAN_FOLDERS) == 0) ||
            (!is_folder && (mode & TFA_SCAN_FILES) == 0))
            continue;
        names.push_back(std::move(full));
    }
    ::closedir(listing);
    if ((mode & TFA_SCAN_SORTED) != 0)
        std::sort(names.begin(), names.end());
    if (names.empty())
        return TFA_OK;
    *entries = static_cast<tal_file**>(
        xar_alloc(0, static_cast<int32_t>(sizeof(tal_file*)), static_cast<int32_t>(names.size())));
    for (const std::string& full : names) {
        tal_file* record = tfa_alloc_tal_file();
        if (tfa_parse_to_tal_file(record, full.c_str()) != TFA_OK) {
            tfa_dispose(record);
            continue;
        }
        xar_append(entries, 1, &record);
    }
    return TFA_OK;
}

} // extern "C"
