// Output service of the visualisation libraries: plain text, monitor lines, warnings, errors
// and fatal errors, the optional log file, the monitor channels each library registers, and
// allocation that ends the process with a fatal message when memory runs out.
//
// All state is process-wide and unsynchronised: the visualisation libraries run on one thread.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

// Version text every library registers its channel with.
#define JPG_VERSION_TEXT "12.1.50.12 - M050"

// Console descriptor values.
#define JPG_CONSOLE_NONE 0      // no output at all
#define JPG_CONSOLE_LOG_ONLY -1 // console off, log file only
#define JPG_CONSOLE_STDOUT 1
#define JPG_CONSOLE_STDERR 2

// Stamp modes.
#define JPG_STAMP_NONE 0
#define JPG_STAMP_RUN_TIME 1
#define JPG_STAMP_DATE_TIME 2

// jpgLogOpen mode bits.
#define JPG_LOG_APPEND 0x1
#define JPG_LOG_NUMBERED 0x2

// jpgPromptKey flag bits.
#define JPG_PROMPT_STDERR 0x1     // use standard error when the console is off
#define JPG_PROMPT_EXACT_CASE 0x2 // compare keys with their case

// Every assembled line fits here; longer text is cut at the end of the buffer.
#define JPG_LINE_MAX 4096
// Room for a numbered log file name.
#define JPG_LOG_NAME_MAX 1048

// A monitor channel: one per library, plus the unused entry 0 and the main program's entry 1.
typedef struct jpgChannel {
    char* name;          // owned copy; compared case-sensitively
    const char* title;   // not owned
    const char* version; // not owned
    uint32_t flags;      // which kinds of monitor lines print
} jpgChannel;

// The process-wide output settings. The option parser and the file layer change its fields
// directly; everything else goes through the functions below.
typedef struct jpgOutputState {
    const char* program_name; // "<unknown program>" until set
    int32_t console;          // JPG_CONSOLE_*
    int32_t error_level;      // errors of a greater severity are not printed (unless listed)
    int32_t warning_level;    // warnings of a greater level are not printed
    uint32_t verbose_flags;   // process verbosity flags (-vp)
    int32_t stamp_mode;       // JPG_STAMP_*
    FILE* log;                // copy of everything printed, or null
    char* log_name;           // copy of the name the log was opened with
    int32_t flush_mode;       // 0 undecided, 1 flush after every write, -1 never
    int32_t transient_length; // characters of transient text still on screen
    double elapsed;           // seconds, for the run-time stamp
    uint32_t last_clock;      // milliseconds at the previous run-time stamp
    int32_t* fail_list;       // codes that fail the current job
    int32_t fail_count;
    int32_t fail_capacity;
    int32_t* exit_list; // codes after which the job is to end
    int32_t exit_count;
    int32_t exit_capacity;
    uint8_t exit_action;      // action for exit-list codes: 0 none, 1 exit
    uint8_t end_action;       // end action requested so far: 0 none, 1 exit
    uint8_t job_failed;       // set when a fail-list error is reported
    const char* version_text; // shown by the banner
    const char* banner_extra; // optional text after the banner's first line
} jpgOutputState;

// The one output state of the process.
jpgOutputState* jpgOutputStateGet(void);

// Output; each takes a printf-style format.
void jpgPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void jpgPrintStamped(const char* format, ...) __attribute__((format(printf, 1, 2)));
void jpgPrintTransient(const char* format, ...) __attribute__((format(printf, 1, 2)));
int jpgPrintLevel(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
int jpgErrorReport(int code, int severity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void jpgFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
int jpgTimeStamp(char* buffer);
int jpgPromptKey(const char* prompt, const char* allowed, int flags);

// Settings.
void jpgSetProgramName(const char* path);
void jpgSetConsole(int mode);
int jpgLogOpen(const char* name, int mode);
int jpgLogOpenWithBanner(const char* name, int mode);
void jpgPrintBanner(void);
void jpgFailListAdd(int code);
void jpgExitListAdd(int code);

// Monitor channels. jpgChannelRegister answers -1 for a null name; jpgChannelGet answers null
// for an index outside the table.
int jpgChannelRegister(const char* name);
void jpgChannelSetInfo(int index, const char* title, const char* version, int unused1, int unused2);
jpgChannel* jpgChannelGet(int index);
int jpgChannelCount(void);

// Exit-time handling: the callback (connection clean-up of the converter) runs first, then the
// log file is closed.
typedef void (*jpgExitCallback)(void);
void jpgExitCallbackSet(jpgExitCallback callback);
void jpgExitHandler(void);

// Checked allocation; all of it is released with free().
void* jpgMalloc(size_t size);
void* jpgRealloc(void* block, size_t size);
void* jpgCalloc(size_t count, size_t size);
char* jpgStrdup(const char* text);

#ifdef __cplusplus
}
#endif
