// Reports and run modes. Formats go through the base library's formatter, so %ws (UTF-16
// text) is understood everywhere. A report names the routine that makes it, is written to the base
// library's standard error stream and returns: the caller carries on with its own status.
#pragma once
#include <stdio.h>

#include <qb/export.h>

QB_BEGIN_C

// Kernel error: something the routine did not expect ("NULL pointer", "Out of range").
QB_API void dbg_err_crash(const char* routine, const char* format, ...);
// A failure of a system service (a file, a module, memory).
QB_API void dbg_err_syserr(const char* routine, const char* format, ...);
// An information line.
QB_API void dbg_print_info(const char* routine, const char* format, ...);
// The same two reports under the names older callers use.
QB_API void err_crash(const char* routine, const char* format, ...);
QB_API void err_syserr(const char* routine, const char* format, ...);
// A fatal report: writes it and stops the program.
[[noreturn]] QB_API void crash(const char* routine, const char* format, ...);

// Console output: iqel_printf and tal_printf write to standard output, iqel_fprintf and
// ibtk_fprintf to the given stream. Each answers the number of bytes written, or -1.
QB_API int iqel_printf(const char* format, ...);
QB_API int tal_printf(const char* format, ...);
QB_API int iqel_fprintf(FILE* stream, const char* format, ...);
QB_API int ibtk_fprintf(FILE* stream, const char* format, ...);

// The base library's standard error stream.
QB_API FILE* btk_get_stderr(void);

// Run modes. Mode 0 is a user run; any other number is a development run mode that
// switches on diagnostics named by its callers (99, 999 and 721 among them).
QB_API int get_run_mode(void);
QB_API void set_run_mode(int mode);
// Non-zero when the run mode is `mode`.
QB_API int is_run_mode(int mode);
// Non-zero in a user run (run mode 0); development-only lines and checks are skipped then.
QB_API int user_run_mode(void);

// A debugger break request: stops in the debugger when one is attached, else does nothing.
QB_API void kdm_breakpoint(void);

QB_END_C
