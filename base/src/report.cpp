// Reports and run modes.
#include <qb/format.h>
#include <qb/report.h>

#include <atomic>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::atomic<int> g_run_mode{0};

// One report line: "<kind> <routine>: <message>", ending in exactly one newline. The line is
// written with one call so that reports from two threads do not interleave.
void write_report(const char* kind, const char* routine, const char* format, va_list args) {
    std::string line = kind;
    line += ' ';
    line += routine != nullptr ? routine : "(unknown)";
    line += ": ";
    if (format != nullptr) {
        va_list measure;
        va_copy(measure, args);
        int length = btk_vsnprintf(nullptr, 0, format, measure);
        va_end(measure);
        if (length > 0) {
            size_t start = line.size();
            line.resize(start + static_cast<size_t>(length) + 1);
            btk_vsnprintf(line.data() + start, static_cast<size_t>(length) + 1, format, args);
            line.resize(start + static_cast<size_t>(length));
        }
    }
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), btk_get_stderr());
    std::fflush(btk_get_stderr());
}

} // namespace

#define QB_REPORT(kind)                                                                            \
    va_list args;                                                                                  \
    va_start(args, format);                                                                        \
    write_report(kind, routine, format, args);                                                     \
    va_end(args)

extern "C" {

void dbg_err_crash(const char* routine, const char* format, ...) {
    QB_REPORT("ERROR");
}
void dbg_err_syserr(const char* routine, const char* format, ...) {
    QB_REPORT("SYSTEM ERROR");
}
void dbg_print_info(const char* routine, const char* format, ...) {
    QB_REPORT("INFO");
}
void err_crash(const char* routine, const char* format, ...) {
    QB_REPORT("ERROR");
}
void err_syserr(const char* routine, const char* format, ...) {
    QB_REPORT("SYSTEM ERROR");
}

void crash(const char* routine, const char* format, ...) {
    QB_REPORT("FATAL");
    std::abort();
}

FILE* btk_get_stderr(void) {
    return stderr;
}

int iqel_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = btk_vfprintf(stdout, format, args);
    va_end(args);
    return n;
}

int tal_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = btk_vfprintf(stdout, format, args);
    va_end(args);
    return n;
}

int iqel_fprintf(FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = btk_vfprintf(stream, format, args);
    va_end(args);
    return n;
}

int ibtk_fprintf(FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = btk_vfprintf(stream, format, args);
    va_end(args);
    return n;
}

int get_run_mode(void) {
    return g_run_mode.load(std::memory_order_relaxed);
}
void set_run_mode(int mode) {
    g_run_mode.store(mode, std::memory_order_relaxed);
}
int is_run_mode(int mode) {
    return get_run_mode() == mode ? 1 : 0;
}
int user_run_mode(void) {
    return get_run_mode() == 0 ? 1 : 0;
}

void kdm_breakpoint(void) {
    // Only a debugger that traces the process can take the trap; without one it would end the
    // program, which a break request must never do.
    FILE* status = fopen("/proc/self/status", "r");
    if (status == nullptr)
        return;
    char line[256];
    long tracer = 0;
    while (fgets(line, sizeof line, status) != nullptr) {
        if (strncmp(line, "TracerPid:", 10) == 0) {
            tracer = strtol(line + 10, nullptr, 10);
            break;
        }
    }
    fclose(status);
    if (tracer != 0)
        raise(SIGTRAP);
}

} // extern "C"

// The macros above are this file's own: a unity batch goes on with the next file.
#undef QB_REPORT
