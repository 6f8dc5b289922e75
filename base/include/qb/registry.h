// Named-function registry: a process-wide map from an exact, case-sensitive narrow name to
// a function. The host application, the library's start-up and optional modules bind under
// names; kernel hooks look a name up once and cache the answer.
#pragma once
#include <stdint.h>

#include <qb/export.h>

QB_BEGIN_C

// Bound functions keep their own signatures; callers cast to the type they expect.
typedef void (*tal_func)(void);

// Binds (or rebinds) `fn` under `name`. Non-zero on success; 0 for a null or empty name or
// a null function.
QB_API int tal_bind(const char* name, tal_func fn);

// Non-zero when a function is bound under `name`.
QB_API int tal_is_bound(const char* name);

// The function bound under `name`; when none is, the registry's default entry, which callers
// recognise by comparing with tal_call_get_default().
QB_API tal_func tal_call(const char* name);

// The default entry handed out for unbound names.
QB_API tal_func tal_call_get_default(void);

// The default entry itself: does nothing and answers 0, whatever it was called with.
QB_API intptr_t tal_call_default_func(void);

QB_END_C
