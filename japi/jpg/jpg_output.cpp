// Output service of the visualisation libraries: messages, log file, monitor channels and
// checked allocation.
#include "jpg/jpg_output.h"

#include <ctype.h>
#include <errno.h>
#include <stdarg.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

namespace {

const char kDefaultProgramName[] = "<unknown program>";
const char kCopyright[] = "Copyright (c) the quarnel developers. All rights reserved.";
const char kDefaultPrompt[] = "Press key to continue...\n";

jpgOutputState g_out = {
    kDefaultProgramName, // program_name
    JPG_CONSOLE_STDERR,  // console
    1,                   // error_level
    1,                   // warning_level
    1,                   // verbose_flags
    JPG_STAMP_NONE,      // stamp_mode
    nullptr,             // log
    nullptr,             // log_name
    0,                   // flush_mode
    0,                   // transient_length
    0.0,                 // elapsed
    0,                   // last_clock
    nullptr,
    0,
    0, // fail list
    nullptr,
    0,
    0, // exit list
    0, // exit_action
    0, // end_action
    0, // job_failed
    JPG_VERSION_TEXT,
    nullptr, // banner_extra
};

// Owned copy of the program name once it has been set.
char* g_program_name_copy = nullptr;

// Channel table: a static two-entry table until the first library registers, then an
// allocated one that grows by 8 entries whenever it is full. Entries are never removed.
jpgChannel g_static_channels[2] = {{nullptr, nullptr, nullptr, 0}, {nullptr, nullptr, nullptr, 0}};
jpgChannel* g_channels = g_static_channels;
int g_channel_count = 2;
int g_channel_capacity = 2;

jpgExitCallback g_exit_callback = nullptr;

// Milliseconds since the process started, from a clock that does not jump with the date.
uint32_t process_clock_ms() {
    static struct timespec start = [] {
        struct timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        return t;
    }();
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t ms =
        (int64_t)(now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    return (uint32_t)ms;
}

// Appends formatted text to a line buffer, keeping it terminated and within its size.
void append_v(char* buf, size_t* len, const char* format, va_list args) {
    if (*len >= JPG_LINE_MAX - 1)
        return;
    int n = vsnprintf(buf + *len, JPG_LINE_MAX - *len, format, args);
    if (n < 0)
        return;
    *len += (size_t)n;
    if (*len > JPG_LINE_MAX - 1)
        *len = JPG_LINE_MAX - 1;
}

void append(char* buf, size_t* len, const char* format, ...) {
    va_list args;
    va_start(args, format);
    append_v(buf, len, format, args);
    va_end(args);
}

void write_all(int fd, const char* data, size_t len) {
    while (len > 0) {
        ssize_t n = write(fd, data, len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += n;
        len -= (size_t)n;
    }
}

void log_write(const char* data, size_t len) {
    if (!g_out.log || len == 0)
        return;
    fwrite(data, 1, len, g_out.log);
    if (g_out.flush_mode == 1)
        fflush(g_out.log);
}

// Starts a line: backspaces over transient text, then the stamp for the stamped kinds.
// Returns the number of leading backspaces.
size_t line_begin(char* buf, size_t* len, bool stamped) {
    size_t backspaces = 0;
    if (g_out.transient_length > 0) {
        backspaces = (size_t)g_out.transient_length;
        if (backspaces > JPG_LINE_MAX / 2)
            backspaces = JPG_LINE_MAX / 2;
        memset(buf, 8, backspaces);
        *len = backspaces;
        buf[*len] = '\0';
        g_out.transient_length = 0;
    }
    if (stamped && g_out.stamp_mode != JPG_STAMP_NONE) {
        char stamp[64];
        int n = jpgTimeStamp(stamp);
        memcpy(buf + *len, stamp, (size_t)n);
        *len += (size_t)n;
        buf[*len] = '\0';
    }
    return backspaces;
}

// Writes an assembled line to the console and (without its backspaces) to the log.
void line_end(const char* buf, size_t len, size_t backspaces) {
    if (g_out.console > 0)
        write_all(g_out.console, buf, len);
    log_write(buf + backspaces, len - backspaces);
}

void print_common(bool stamped, const char* format, va_list args) {
    if (g_out.console == JPG_CONSOLE_NONE)
        return;
    char buf[JPG_LINE_MAX];
    size_t len = 0;
    buf[0] = '\0';
    size_t backspaces = line_begin(buf, &len, stamped);
    append_v(buf, &len, format, args);
    line_end(buf, len, backspaces);
}

// Adds a code to a list growing in steps of 16; a negative code empties the list.
void list_add(int32_t** list, int32_t* count, int32_t* capacity, int code) {
    if (code < 0) {
        *count = 0;
        return;
    }
    if (*count >= *capacity) {
        *capacity += 16;
        *list = (int32_t*)jpgRealloc(*list, (size_t)*capacity * sizeof(int32_t));
    }
    (*list)[(*count)++] = code;
}

bool list_has(const int32_t* list, int32_t count, int code) {
    for (int32_t i = count - 1; i >= 0; --i)
        if (list[i] == code)
            return true;
    return false;
}

void log_close() {
    if (g_out.log)
        fclose(g_out.log);
    g_out.log = nullptr;
    free(g_out.log_name);
    g_out.log_name = nullptr;
}

// The flush mode is decided once, from VISTR_FLUSH_LOG: a number reading as 0 means never.
void decide_flush_mode() {
    if (g_out.flush_mode != 0)
        return;
    g_out.flush_mode = 1;
    const char* value = getenv("VISTR_FLUSH_LOG");
    if (!value)
        return;
    char* end = nullptr;
    long n = strtol(value, &end, 10);
    if (end != value && n == 0)
        g_out.flush_mode = -1;
}

} // namespace

extern "C" {

jpgOutputState* jpgOutputStateGet(void) {
    return &g_out;
}

int jpgTimeStamp(char* buffer) {
    if (!buffer)
        return 0;
    if (g_out.stamp_mode == JPG_STAMP_NONE) {
        buffer[0] = '\0';
        return 0;
    }
    if (g_out.stamp_mode == JPG_STAMP_DATE_TIME) {
        time_t now = time(nullptr);
        struct tm local;
        localtime_r(&now, &local);
        return snprintf(buffer, 64, "[%04d-%02d-%02d %02d:%02d:%02d] ", local.tm_year + 1900,
                        local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    }
    // The step is taken as an unsigned 32-bit difference, so a wrapped clock still advances.
    uint32_t now = process_clock_ms();
    uint32_t step = now - g_out.last_clock;
    g_out.elapsed += step / 1000.0;
    g_out.last_clock = now;
    return snprintf(buffer, 64, "[%.3f] ", g_out.elapsed);
}

void jpgPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    print_common(false, format, args);
    va_end(args);
}

void jpgPrintStamped(const char* format, ...) {
    va_list args;
    va_start(args, format);
    print_common(true, format, args);
    va_end(args);
}

void jpgPrintTransient(const char* format, ...) {
    if (g_out.console <= 0)
        return;
    char buf[JPG_LINE_MAX];
    size_t len = 0;
    size_t backspaces = (size_t)(g_out.transient_length > 0 ? g_out.transient_length : 0);
    if (backspaces > JPG_LINE_MAX / 2)
        backspaces = JPG_LINE_MAX / 2;
    memset(buf, 8, backspaces);
    len = backspaces;
    buf[len] = '\0';
    va_list args;
    va_start(args, format);
    append_v(buf, &len, format, args);
    va_end(args);
    write_all(g_out.console, buf, len);
    g_out.transient_length = (int32_t)(len - backspaces);
}

int jpgPrintLevel(int level, const char* format, ...) {
    if (level > g_out.warning_level)
        return 0;
    if (g_out.console == JPG_CONSOLE_NONE)
        return 1;
    char buf[JPG_LINE_MAX];
    size_t len = 0;
    buf[0] = '\0';
    size_t backspaces = line_begin(buf, &len, true);
    append(buf, &len, "%s Warning: ", g_out.program_name);
    va_list args;
    va_start(args, format);
    append_v(buf, &len, format, args);
    va_end(args);
    line_end(buf, len, backspaces);
    return 1;
}

int jpgErrorReport(int code, int severity, const char* format, ...) {
    char text[JPG_LINE_MAX];
    size_t text_len = 0;
    text[0] = '\0';
    va_list args;
    va_start(args, format);
    append_v(text, &text_len, format, args);
    va_end(args);

    bool fail = false, end = false;
    if (list_has(g_out.fail_list, g_out.fail_count, code)) {
        g_out.job_failed = 1;
        fail = true;
    }
    if (list_has(g_out.exit_list, g_out.exit_count, code) && g_out.exit_action != 0 &&
        g_out.end_action == 0) {
        end = true;
        g_out.end_action = g_out.exit_action;
    }
    if ((severity > g_out.error_level && !fail && !end) || g_out.console == JPG_CONSOLE_NONE)
        return -1;

    char buf[JPG_LINE_MAX];
    size_t len = 0;
    buf[0] = '\0';
    size_t backspaces = line_begin(buf, &len, true);
    append(buf, &len, "%s Error:%d: %s", g_out.program_name, code, text);
    if (fail)
        append(buf, &len,
               "The adapter has been configured to fail the current job%s when this error occurs\n",
               end ? " and exit" : "");
    else if (end)
        append(buf, &len,
               "The adapter has been configured to %s after the current job when this "
               "error occurs\n",
               "exit");
    line_end(buf, len, backspaces);
    return -1;
}

void jpgFatal(const char* format, ...) {
    char buf[JPG_LINE_MAX];
    size_t len = 0;
    append(buf, &len, "\n");
    if (g_out.stamp_mode != JPG_STAMP_NONE) {
        char stamp[64];
        int n = jpgTimeStamp(stamp);
        memcpy(buf + len, stamp, (size_t)n + 1);
        len += (size_t)n;
    }
    append(buf, &len, "%s Fatal: ", g_out.program_name);
    va_list args;
    va_start(args, format);
    append_v(buf, &len, format, args);
    va_end(args);

    // A fatal message is always seen, even with the console turned off.
    if (g_out.console < 1)
        g_out.console = JPG_CONSOLE_STDERR;
    write_all(g_out.console, buf, len);
    if (g_out.log) {
        fwrite(buf, 1, len, g_out.log);
        if (g_out.flush_mode == 1)
            fflush(g_out.log);
    }
    if (getenv("VISTR_FATAL_PROMPT"))
        jpgPromptKey(nullptr, nullptr, JPG_PROMPT_STDERR);
    if (getenv("VISTR_FATAL_SPIN"))
        for (;;)
            pause();
    exit(-1);
}

int jpgPromptKey(const char* prompt, const char* allowed, int flags) {
    int fd = g_out.console;
    if (fd <= 0) {
        if (!(flags & JPG_PROMPT_STDERR))
            return -1;
        fd = JPG_CONSOLE_STDERR;
    }
    if (!prompt)
        prompt = kDefaultPrompt;
    char buf[JPG_LINE_MAX];
    size_t len = 0;
    append(buf, &len, "\n%s", prompt);
    for (;;) {
        write_all(fd, buf, len);
        __fpurge(stdin);
        int c = getchar();
        if (c == EOF || !allowed)
            return c;
        for (const char* a = allowed; *a; ++a) {
            unsigned char k = (unsigned char)*a;
            if (c == k)
                return k;
            if (!(flags & JPG_PROMPT_EXACT_CASE) && c >= 0 && tolower(c) == tolower(k))
                return k;
        }
        len = 0;
        append(buf, &len, "Invalid key, must be one of: %s\n%s", allowed, prompt);
    }
}

void jpgSetProgramName(const char* path) {
    if (!path)
        return;
    const char* name = path;
    const char* slash = strrchr(name, '/');
    if (slash)
        name = slash + 1;
    const char* backslash = strrchr(name, '\\');
    if (backslash)
        name = backslash + 1;
    char* copy = jpgStrdup(name);
    free(g_program_name_copy);
    g_program_name_copy = copy;
    g_out.program_name = copy;
}

void jpgSetConsole(int mode) {
    if (mode == JPG_CONSOLE_STDOUT || mode == JPG_CONSOLE_STDERR)
        g_out.console = mode;
    else
        g_out.console = g_out.log ? JPG_CONSOLE_LOG_ONLY : JPG_CONSOLE_NONE;
}

int jpgLogOpen(const char* name, int mode) {
    log_close();
    if (name) {
        bool append_mode = (mode & JPG_LOG_APPEND) != 0;
        if (name[0] == '>') {
            ++name;
            append_mode = true;
        }
        char numbered[JPG_LOG_NAME_MAX];
        const char* path = name;
        bool too_long = false;
        if (mode & JPG_LOG_NUMBERED) {
            for (int i = 1;; ++i) {
                int n = snprintf(numbered, sizeof numbered, "%s_%d.log", name, i);
                if (n < 0 || (size_t)n >= sizeof numbered) {
                    too_long = true;
                    break;
                }
                if (access(numbered, F_OK) != 0)
                    break;
            }
            path = numbered;
        }
        FILE* file = too_long ? nullptr : fopen(path, append_mode ? "a+" : "w+");
        if (file) {
            g_out.log = file;
            if (g_out.console == JPG_CONSOLE_NONE)
                g_out.console = JPG_CONSOLE_LOG_ONLY;
            g_out.log_name = jpgStrdup(path);
            decide_flush_mode();
            return 0;
        }
    }
    if (g_out.console == JPG_CONSOLE_LOG_ONLY)
        g_out.console = JPG_CONSOLE_NONE;
    if (!name)
        return 0;
    jpgPrintLevel(1, "Failed to open log file [%s]\n", name);
    return -1;
}

void jpgPrintBanner(void) {
    jpgPrintf("%s - Version : %s i486_nt\n", g_out.program_name, g_out.version_text);
    if (g_out.banner_extra)
        jpgPrintf("%s", g_out.banner_extra);
    jpgPrintf("%s\n\n", kCopyright);
}

int jpgLogOpenWithBanner(const char* name, int mode) {
    int result = jpgLogOpen(name, mode);
    int console = g_out.console;
    g_out.console = JPG_CONSOLE_LOG_ONLY;
    jpgPrintBanner();
    g_out.console = console;
    return result;
}

void jpgFailListAdd(int code) {
    list_add(&g_out.fail_list, &g_out.fail_count, &g_out.fail_capacity, code);
}

void jpgExitListAdd(int code) {
    list_add(&g_out.exit_list, &g_out.exit_count, &g_out.exit_capacity, code);
}

int jpgChannelRegister(const char* name) {
    if (!name)
        return -1;
    for (int i = 2; i < g_channel_count; ++i)
        if (g_channels[i].name && strcmp(g_channels[i].name, name) == 0)
            return i;
    if (g_channels == g_static_channels) {
        jpgChannel* table = (jpgChannel*)jpgCalloc(8, sizeof(jpgChannel));
        memcpy(table, g_static_channels, sizeof g_static_channels);
        g_channels = table;
        g_channel_capacity = 8;
    } else if (g_channel_count >= g_channel_capacity) {
        g_channel_capacity += 8;
        g_channels =
            (jpgChannel*)jpgRealloc(g_channels, (size_t)g_channel_capacity * sizeof(jpgChannel));
    }
    jpgChannel* entry = &g_channels[g_channel_count];
    entry->name = jpgStrdup(name);
    entry->title = nullptr;
    entry->version = nullptr;
    entry->flags = 0;
    return g_channel_count++;
}

void jpgChannelSetInfo(int index, const char* title, const char* version, int, int) {
    jpgChannel* entry = jpgChannelGet(index);
    if (!entry)
        return;
    entry->title = title;
    entry->version = version;
}

jpgChannel* jpgChannelGet(int index) {
    if (index < 1 || index >= g_channel_count)
        return nullptr;
    return &g_channels[index];
}

int jpgChannelCount(void) {
    return g_channel_count;
}

void jpgExitCallbackSet(jpgExitCallback callback) {
    g_exit_callback = callback;
}

void jpgExitHandler(void) {
    if (g_exit_callback)
        g_exit_callback();
    log_close();
}

void* jpgMalloc(size_t size) {
    if (size == 0)
        return nullptr;
    void* p = malloc(size);
    if (!p)
        jpgFatal("Malloc failure allocating %zu bytes - Enough memory?\n", size);
    return p;
}

void* jpgRealloc(void* block, size_t size) {
    if (size == 0) {
        free(block);
        return nullptr;
    }
    void* p = realloc(block, size);
    if (!p)
        jpgFatal("Realloc failure allocating %zu bytes - Enough memory?\n", size);
    return p;
}

void* jpgCalloc(size_t count, size_t size) {
    if (count == 0 && size == 0)
        return nullptr;
    // A zero count or size still gives a valid, empty block.
    size_t n = count == 0 ? 1 : count, s = size == 0 ? 1 : size;
    if (count != 0 && size != 0 && count > (size_t)-1 / size)
        jpgFatal("Calloc failure allocating %zu bytes - Enough memory?\n", count * size);
    void* p = calloc(n, s);
    if (!p)
        jpgFatal("Calloc failure allocating %zu bytes - Enough memory?\n", count * size);
    return p;
}

char* jpgStrdup(const char* text) {
    if (!text)
        return nullptr;
    char* p = strdup(text);
    if (!p)
        jpgFatal("Strdup failure - Enough memory?\n");
    return p;
}

} // extern "C"
