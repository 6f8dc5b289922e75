// Source names of a recipe: extensions stripped and replaced by regular-expression rules, and
// source files searched along the recipe's folders, the newest matching version winning.
#include "jvf/jrcp.h"

#include "jpg/jpg_init.h"
#include "jpg/jpg_output.h"
#include "jpg/jpg_path.h"
#include "jreg/jreg.h"
#include "jrx/jrx.h"

#include <dirent.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Search flags: the text's ends are the buffer's ends.
const int kSrcSearchWhole = 2 | 4;
// Depth of a search below a folder written with a trailing "...".
const int kSrcTreeDepth = 30;
const char kSrcTreeMark[] = "/...";

// Compiled patterns reused across calls: extension stripping, source-name rules, and the
// extension pattern of a search.
jrxPattern g_src_strip;
jrxPattern g_src_rule;
jrxPattern g_src_search;

bool src_trace(unsigned bit) {
    return jpgMonitorBegin(jrcpChannelIndex(), bit) != 0;
}

const char* src_value(jregNode* node, const char* key) {
    const char* text = nullptr;
    if (!node || !jregNodeGetValue(node, key, &text))
        return nullptr;
    return text;
}

// Start of the first match of `pattern` in `text` beginning at `from` or later, or -1.
int src_match_start(jrxPattern* pattern, const char* text, int from) {
    int length = (int)strlen(text);
    if (from > length || !jrxSearch(pattern, text, length, from, length, kSrcSearchWhole))
        return -1;
    return pattern->results ? pattern->results[0] : -1;
}

// The rules "r0", "r1", ... of a settings child, until the first missing or empty one.
std::vector<std::string> src_rules(jrcpFile* recipe, const char* child) {
    std::vector<std::string> rules;
    jregNode* node = recipe && recipe->settings
                         ? jregNodeGetCreateChildFromName(recipe->settings, child, 0)
                         : nullptr;
    if (!node)
        return rules;
    for (int n = 0;; ++n) {
        std::string key = "r" + std::to_string(n);
        const char* rule = src_value(node, key.c_str());
        if (!rule || !*rule)
            break;
        rules.push_back(rule);
    }
    return rules;
}

// The recipe's search folders ("srcPath" values "0", "1", ... until the first missing one),
// then the process-wide ones.
std::vector<std::string> src_folders(jrcpFile* recipe) {
    std::vector<std::string> folders;
    jregNode* node = recipe && recipe->settings
                         ? jregNodeGetCreateChildFromName(recipe->settings, "srcPath", 0)
                         : nullptr;
    if (node) {
        for (int n = 0;; ++n) {
            const char* folder = src_value(node, std::to_string(n).c_str());
            if (!folder)
                break;
            folders.push_back(folder);
        }
    }
    for (int i = 0; i < jrcpGlobalSearchPathCount(); ++i)
        folders.push_back(jrcpGlobalSearchPathGet(i));
    return folders;
}

bool src_ends_with(const std::string& text, const char* tail) {
    size_t n = strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// Names in a folder, in name order; with `folders_only`, the sub-folders (not followed through
// links, so that a link back up cannot multiply the search).
std::vector<std::string> src_list(const std::string& folder, bool folders_only) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir)
        return names;
    while (struct dirent* entry = readdir(dir)) {
        if (folders_only) {
            if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
                continue;
            struct stat st;
            std::string full = folder + "/" + entry->d_name;
            if (lstat(full.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                continue;
        }
        names.push_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

char* src_test_in(const std::string& folder, const char* name, jrxPattern* pattern) {
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return jrcpFileFindSrcFileTest(path.c_str(), pattern);
}

} // namespace

extern "C" {

char* jrcpFileStripExtension(jrcpFile* recipe, const char* name) {
    if (!name)
        return nullptr;
    char* copy = jpgStrdup(name);
    for (const std::string& rule : src_rules(recipe, "rmext")) {
        if (jrxCompile(&g_src_strip, rule.c_str(), 0) != 0)
            continue;
        int start = src_match_start(&g_src_strip, copy, 0);
        if (start > 0) {
            copy[start] = '\0';
            break;
        }
    }
    return copy;
}

char* jrcpFileCreateSourceName(jrcpFile* recipe, const char* name, const char* workspace,
                               const char* part, const char* form) {
    if (!name)
        name = "";
    std::string base = name;
    std::string pattern;
    for (const std::string& rule : src_rules(recipe, "rpext")) {
        if (src_trace(JRCP_TRACE_RULES))
            jpgPrintf("jrcpFileCreateSourceName matching [%s] with [%s]\n", name, rule.c_str());
        if (jrxCompile(&g_src_rule, rule.c_str(), 0) != 0)
            continue;
        int start = src_match_start(&g_src_rule, name, 0);
        if (start > 0) {
            if (src_trace(JRCP_TRACE_RULES))
                jpgPrintf("jrcpFileCreateSourceName matched\n");
            base.resize((size_t)start);
            pattern = rule;
            break;
        }
    }
    char* result = jpgPathWithTokens(base.c_str(), pattern.empty() ? nullptr : pattern.c_str(),
                                     workspace, part, form);
    return result ? result : jpgStrdup(base.c_str());
}

char* jrcpFileFindSrcFileTest(const char* name, jrxPattern* pattern) {
    if (!name)
        return nullptr;
    char* corrected = jpgFileNameCorrect(name);
    if (!corrected)
        return nullptr;
    if (src_trace(JRCP_TRACE_FIND))
        jpgPrintf("jrcpFileFindSrcFileTest [%s] %x - [%s]\n", corrected,
                  (unsigned)(uintptr_t)pattern, name);
    char* result = nullptr;
    if (!pattern) {
        if (access(corrected, F_OK) == 0) {
            result = corrected;
            corrected = nullptr;
        }
    } else {
        const char* slash = strrchr(corrected, '/');
        std::string folder = slash ? std::string(corrected, (size_t)(slash - corrected)) : ".";
        std::string last = slash ? slash + 1 : corrected;
        std::string best;
        struct timespec best_time = {0, 0};
        for (const std::string& entry : src_list(folder, false)) {
            if (strncasecmp(entry.c_str(), last.c_str(), last.size()) != 0)
                continue;
            if (src_trace(JRCP_TRACE_FIND))
                jpgPrintf("jrcpFileFindSrcFileTest found [%s]\n", entry.c_str());
            if (src_match_start(pattern, entry.c_str(), (int)last.size()) != (int)last.size())
                continue;
            struct stat st;
            if (stat((folder + "/" + entry).c_str(), &st) != 0)
                continue;
            bool later =
                best.empty() || st.st_mtim.tv_sec > best_time.tv_sec ||
                (st.st_mtim.tv_sec == best_time.tv_sec && st.st_mtim.tv_nsec > best_time.tv_nsec);
            if (later) {
                best = entry;
                best_time = st.st_mtim;
            }
        }
        if (!best.empty())
            result = jpgStrdup((folder + "/" + best).c_str());
    }
    free(corrected);
    if (src_trace(JRCP_TRACE_FIND))
        jpgPrintf("jrcpFileFindSrcFileTest returning [%s]\n", result ? result : "<NULL>");
    return result;
}

char* jrcpFileSearchTree(const char* name, const char* folder, int depth, jrxPattern* pattern) {
    if (!name || !folder)
        return nullptr;
    if (--depth <= 0)
        return nullptr;
    std::string top = folder;
    while (top.size() > 1 && top.back() == '/')
        top.pop_back();
    if (char* found = src_test_in(top, name, pattern))
        return found;
    for (const std::string& sub : src_list(top, true))
        if (char* found = jrcpFileSearchTree(name, (top + "/" + sub).c_str(), depth, pattern))
            return found;
    return nullptr;
}

char* jrcpFileFindSourceFile(jrcpFile* recipe, const char* name, const char* relatedPath) {
    if (!name)
        return nullptr;
    char* base = nullptr;
    char* extension = nullptr;
    char* workspace = nullptr;
    jpgPathTokensSplit(name, &base, &extension, &workspace, nullptr, nullptr);
    if (!base)
        base = jpgStrdup("");
    if (workspace) {
        // Managed elsewhere: not searched.
        free(extension);
        free(workspace);
        return base;
    }
    jrxPattern* pattern = nullptr;
    if (extension) {
        if (jrxCompile(&g_src_search, extension, 0) != 0) {
            free(extension);
            free(base);
            return nullptr;
        }
        pattern = &g_src_search;
    }
    char* found = jrcpFileFindSrcFileTest(base, pattern);
    if (!found && base[0] != '/') {
        const char* slash = relatedPath ? strrchr(relatedPath, '/') : nullptr;
        if (slash)
            found =
                src_test_in(std::string(relatedPath, (size_t)(slash - relatedPath)), base, pattern);
        for (const std::string& folder : src_folders(recipe)) {
            if (found)
                break;
            if (src_ends_with(folder, kSrcTreeMark))
                found = jrcpFileSearchTree(base, folder.substr(0, folder.size() - 4).c_str(),
                                           kSrcTreeDepth, pattern);
            else
                found = src_test_in(folder, base, pattern);
        }
    }
    bool rules = recipe && recipe->settings &&
                 jregNodeGetCreateChildFromName(recipe->settings, "rpext", 0) != nullptr;
    if (!extension && rules) {
        char* retry =
            jrcpFileCreateSourceName(recipe, found ? found : base, nullptr, nullptr, nullptr);
        if (src_trace(JRCP_TRACE_FIND))
            jpgPrintf("jrcpFileFindSourceFile %s%s - trying [%s]\n", found ? "found " : "failed",
                      found ? found : "", retry);
        if (strstr(retry, ":RpExt:")) {
            if (char* again = jrcpFileFindSourceFile(recipe, retry, relatedPath)) {
                free(found);
                found = again;
            }
        }
        free(retry);
    }
    free(extension);
    free(base);
    return found;
}

} // extern "C"
