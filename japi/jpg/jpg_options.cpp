// Option reader: a stack of word sources (command line, response files, environment options).
#include "jpg/jpg_options.h"

#include "jpg/jpg_init.h"
#include "jpg/jpg_output.h"

#include <ctype.h>
#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Monitor bits of the "jpg" channel used here.
const unsigned kOptTraceOptions = 0x01;
const unsigned kOptTraceFiles = 0x02;

// Resume index of the environment source (marks it), and of the command line (below nothing).
const int kOptResumeEnvironment = 0;
const int kOptResumeBottom = -1;

struct OptReader {
    char** remembered = nullptr;
    std::vector<jpgArgSource> stack;
    const char* pending = nullptr; // unread rest of a word of bundled flags
};

OptReader g_opt_reader;

void opt_reader_reset() {
    for (jpgArgSource& source : g_opt_reader.stack)
        free(source.storage);
    g_opt_reader.stack.clear();
    g_opt_reader.stack.shrink_to_fit();
    g_opt_reader.remembered = nullptr;
    g_opt_reader.pending = nullptr;
}

// Copies the words 1 .. count-1 of `words` into one block: the null-terminated word array,
// then the texts. Slot 0 stays null.
char** opt_words_compact(char** words, int count) {
    size_t text = 0;
    for (int i = 1; i < count; ++i)
        text += strlen(words[i]) + 1;
    size_t array = (size_t)(count + 1) * sizeof(char*);
    char** block = (char**)jpgMalloc(array + text);
    char* cursor = (char*)block + array;
    block[0] = nullptr;
    for (int i = 1; i < count; ++i) {
        size_t n = strlen(words[i]) + 1;
        memcpy(cursor, words[i], n);
        block[i] = cursor;
        cursor += n;
    }
    block[count] = nullptr;
    return block;
}

// The next word of a source, consumed, or none when the source has no more.
char* opt_take_next(jpgArgSource* source) {
    int next = source->index + 1;
    if (next >= source->count || !source->words[next])
        return nullptr;
    source->index = next;
    return source->words[next];
}

bool opt_is_environment(const jpgArgSource* source) {
    return source->resume == kOptResumeEnvironment;
}

// Case-insensitive match of '*' and '?' over a whole name.
bool opt_wild_match(const char* pattern, const char* name) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' ||
                   tolower((unsigned char)*pattern) == tolower((unsigned char)*name)) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

void opt_list_append(char*** list, int* count, const char* name) {
    *list = (char**)jpgRealloc(*list, (size_t)(*count + 2) * sizeof(char*));
    (*list)[(*count)++] = jpgStrdup(name);
    (*list)[*count] = nullptr;
    if (jpgMonitorBegin(jpgChannelIndex(), kOptTraceFiles))
        jpgPrintf("Got file [%s]\n", name);
}

} // namespace

extern "C" {

void jpgSleep(int seconds) {
    if (seconds <= 0)
        return;
    struct timespec left = {(time_t)seconds, 0};
    while (nanosleep(&left, &left) != 0) {
    }
}

int jpgArgSplit(char* text, int count, char*** words) {
    if (!words)
        return count;
    if (!*words) {
        *words = (char**)jpgCalloc(2, sizeof(char*));
        count = 1;
    }
    if (!text)
        return count;
    char* p = text;
    for (;;) {
        while (*p && isspace((unsigned char)*p))
            ++p;
        if (!*p)
            break;
        char* word;
        if (*p == '"') {
            // A quoted word runs to the next quote; a backslash takes the next character as it is.
            word = ++p;
            char* out = p;
            while (*p && *p != '"') {
                if (*p == '\\' && p[1])
                    ++p;
                *out++ = *p++;
            }
            bool more = *p != '\0';
            *out = '\0';
            if (more)
                ++p;
        } else {
            word = p;
            while (*p && !isspace((unsigned char)*p))
                ++p;
            if (*p)
                *p++ = '\0';
        }
        *words = (char**)jpgRealloc(*words, (size_t)(count + 2) * sizeof(char*));
        (*words)[count++] = word;
        (*words)[count] = nullptr;
    }
    return count;
}

int jpgEnvOptions(const char* env_name, char*** words) {
    if (!words)
        return 0;
    *words = nullptr;
    std::string program_var = "VISTR_";
    program_var += jpgOutputStateGet()->program_name;
    if (program_var.size() > 127)
        program_var.resize(127);
    for (char& c : program_var)
        c = (char)toupper((unsigned char)c);
    const char* values[2] = {env_name ? getenv(env_name) : nullptr, getenv(program_var.c_str())};
    char** split = nullptr;
    int count = 0;
    char* copies[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        if (!values[i])
            continue;
        copies[i] = jpgStrdup(values[i]);
        count = jpgArgSplit(copies[i], count, &split);
    }
    if (!split)
        return 0;
    *words = opt_words_compact(split, count);
    free(split);
    free(copies[0]);
    free(copies[1]);
    return count;
}

jpgArgSource* jpgResponseFileRead(const char* path) {
    if (!path)
        return nullptr;
    FILE* file = fopen(path, "rb");
    if (!file) {
        jpgErrorReport(1001, 1, "Failed to open [%s] for reading\n", path);
        return nullptr;
    }
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, file)) > 0)
        text.append(buf, n);
    bool failed = ferror(file) != 0;
    fclose(file);
    if (failed) {
        jpgErrorReport(1002, 1, "Failed to read [%s]\n", path);
        return nullptr;
    }
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    char** split = nullptr;
    int count = jpgArgSplit(copy.data(), 0, &split);
    jpgArgSource* source = (jpgArgSource*)jpgCalloc(1, sizeof(jpgArgSource));
    source->storage = opt_words_compact(split, count);
    source->words = (char**)source->storage;
    source->count = count;
    free(split);
    return source;
}

void jpgArgSourceFree(jpgArgSource* source) {
    if (!source)
        return;
    free(source->storage);
    free(source);
}

int jpgFileListAdd(const char* pattern, char*** file_list, int* file_count) {
    if (!pattern || !file_list || !file_count)
        return -1;
    std::string path = pattern;
    std::replace(path.begin(), path.end(), '\\', '/');
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name == "*.*")
        name = "*";
    std::vector<std::string> found;
    if (name.find_first_of("*?") != std::string::npos) {
        DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
        if (dir) {
            while (struct dirent* entry = readdir(dir))
                if (opt_wild_match(name.c_str(), entry->d_name))
                    found.push_back(entry->d_name);
            closedir(dir);
        }
        std::sort(found.begin(), found.end());
    }
    if (found.empty()) {
        opt_list_append(file_list, file_count, path.c_str());
        return 0;
    }
    for (const std::string& entry : found)
        opt_list_append(file_list, file_count, (folder + entry).c_str());
    return 0;
}

int jpgOptionNext(int count, char** words, const char* env_name, const jpgOption* table,
                  int* file_count, char*** file_list, char** argument, char** argument2) {
    if (argument)
        *argument = nullptr;
    if (argument2)
        *argument2 = nullptr;
    if (!words) {
        opt_reader_reset();
        return 0;
    }
    if (!table || !file_count || !file_list)
        return -1;
    if (words != g_opt_reader.remembered) {
        opt_reader_reset();
        jpgInit();
        if (strcmp(jpgOutputStateGet()->program_name, "<unknown program>") == 0 && count > 0 &&
            words[0])
            jpgSetProgramName(words[0]);
        g_opt_reader.remembered = words;
        *file_list = nullptr;
        *file_count = 0;
        jpgArgSource bottom = {words, count, 0, kOptResumeBottom, 0, nullptr};
        g_opt_reader.stack.push_back(bottom);
        char** env_words = nullptr;
        int env_count = jpgEnvOptions(env_name, &env_words);
        if (env_count > 1) {
            jpgArgSource env = {env_words, env_count, 0, kOptResumeEnvironment, 0, env_words};
            g_opt_reader.stack.push_back(env);
        } else {
            free(env_words);
        }
    }
    if (g_opt_reader.stack.empty())
        return 0;

    for (;;) {
        jpgArgSource* source = &g_opt_reader.stack.back();
        const char* text = g_opt_reader.pending;
        g_opt_reader.pending = nullptr;
        if (!text) {
            int next = source->index + 1;
            if (next >= source->count || !source->words[next]) {
                if (g_opt_reader.stack.size() == 1) {
                    opt_reader_reset();
                    g_opt_reader.remembered = words;
                    return 0;
                }
                jpgArgSource done = *source;
                g_opt_reader.stack.pop_back();
                if (done.resume > 0)
                    g_opt_reader.stack.back().index = done.resume;
                free(done.storage);
                continue;
            }
            source->index = next;
            char* word = source->words[next];
            if (!source->plain) {
                if (strcmp(word, "--") == 0) {
                    source->plain = 1;
                    continue;
                }
                if (word[0] == '@') {
                    jpgArgSource* file = jpgResponseFileRead(word + 1);
                    if (!file)
                        return -1;
                    file->resume = source->index;
                    g_opt_reader.stack.push_back(*file);
                    free(file);
                    continue;
                }
                if (word[0] == '-')
                    text = word + 1;
            }
            if (!text) {
                if (opt_is_environment(source))
                    continue;
                if (jpgFileListAdd(word, file_list, file_count) != 0)
                    return -1;
                continue;
            }
        }

        const jpgOption* option = nullptr;
        for (const jpgOption* entry = table; entry->name[0] || entry->kind; ++entry) {
            size_t n = strnlen(entry->name, sizeof entry->name);
            if (n > 0 && strncmp(text, entry->name, n) == 0) {
                option = entry;
                break;
            }
        }
        if (!option) {
            if (opt_is_environment(source))
                continue;
            return jpgErrorReport(1008, 1, "unrecognised parameter %s\n", text);
        }
        char shown[20];
        snprintf(shown, sizeof shown, "-%.*s", (int)sizeof option->name, option->name);
        char* joined = (char*)text + strnlen(option->name, sizeof option->name);
        bool has_joined = *joined != '\0';
        char* first = nullptr;
        char* second = nullptr;
        switch (option->kind) {
        case JPG_OPT_FLAG:
            if (has_joined)
                g_opt_reader.pending = joined;
            break;
        case JPG_OPT_STRING:
            first = has_joined ? joined : opt_take_next(source);
            if (!first)
                return jpgErrorReport(1003, 1, "String expected joining or after option %s\n",
                                      shown);
            break;
        case JPG_OPT_OPT_STRING:
            first = has_joined ? joined : opt_take_next(source);
            break;
        case JPG_OPT_JOINED_OPT:
            first = has_joined ? joined : nullptr;
            break;
        case JPG_OPT_NEXT_OPT:
            first = opt_take_next(source);
            break;
        case JPG_OPT_JOINED:
            if (!has_joined)
                return jpgErrorReport(1004, 1, "String expected joining option %s\n", shown);
            first = joined;
            break;
        case JPG_OPT_JOINED_NEXT_OPT:
            if (!has_joined)
                return jpgErrorReport(1004, 1, "String expected joining option %s\n", shown);
            first = joined;
            second = opt_take_next(source);
            break;
        case JPG_OPT_NEXT:
            first = opt_take_next(source);
            if (!first)
                return jpgErrorReport(1005, 1, "String expected after option %s\n", shown);
            break;
        case JPG_OPT_OPT_JOINED_NEXT:
            first = has_joined ? joined : nullptr;
            second = opt_take_next(source);
            if (!second)
                return jpgErrorReport(1005, 1, "String expected after option %s\n", shown);
            break;
        case JPG_OPT_JOINED_NEXT:
            second = has_joined ? opt_take_next(source) : nullptr;
            if (!has_joined || !second)
                return jpgErrorReport(1006, 1, "String expected joining and after option %s\n",
                                      shown);
            first = joined;
            break;
        case JPG_OPT_JOINED_OR_NEXT:
            if (has_joined) {
                first = joined;
                second = opt_take_next(source);
            } else {
                first = opt_take_next(source);
            }
            break;
        default:
            return jpgErrorReport(1007, 1, "Option %s is an invalid type [%d]\n", shown,
                                  option->kind);
        }
        if (jpgMonitorBegin(jpgChannelIndex(), kOptTraceOptions))
            jpgPrintf("Got option %s, Arguments: %s %s\n", option->name, first ? first : "",
                      second ? second : "");
        if (argument)
            *argument = first;
        if (argument2)
            *argument2 = second;
        return option->code;
    }
}

} // extern "C"
