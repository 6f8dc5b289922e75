// The machine and the user the library runs for, and the application information that the
// library keeps for a caller's record.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <qb/export.h>

QB_BEGIN_C

// Platform ids answered by get_platform.
enum { QB_PLATFORM_UNKNOWN = 0, QB_PLATFORM_LINUX_X86_64 = 1, QB_PLATFORM_LINUX_AARCH64 = 2 };

// Statuses of the queries below that fill a caller's buffer.
enum {
    QB_PLATFORM_OK = 0,
    QB_PLATFORM_BAD_INPUT = 1,     // null buffer or a capacity of 0
    QB_PLATFORM_TOO_SMALL = 2,     // the answer does not fit; the buffer holds an empty text
    QB_PLATFORM_UNKNOWN_ANSWER = 3 // the system does not know the answer
};

// The platform this library was built for.
QB_API int get_platform(void);

// The lower-case name of a platform id, as used in installation folder names
// ("linux_x86_64"); "unknown" for any other id.
QB_API const char* platform_name_by_id(int platform);

// The computer's name. On entry *size is the capacity of `buffer` in bytes; on success the
// answer is non-zero and *size the length of the name without its terminator. When the name
// does not fit the answer is 0 and *size the capacity it needs (terminator included); 0 too
// for null arguments or an unknown name (then *size is left as it was).
QB_API int uGetComputerName(char* buffer, uint32_t* size);

// The name of the user the process runs as, into `buffer` of `capacity` bytes.
QB_API int get_login_name(char* buffer, size_t capacity);

// The user's home folder (HOME, or the user database when HOME is unset or empty) as UTF-16
// text, into `buffer` of `capacity` units.
QB_API int home_dir(char16_t* buffer, size_t capacity);

// The installation folder of the library, or a folder in it, as UTF-16 text into `buffer` of
// `capacity` units. The installation folder is the value of the environment variable
// TAL_DIRECTORY ("\" read as "/", trailing separators dropped). A null or empty `key` names
// the installation folder itself; a key "%name" its folder "name" ("%text": the folder of the
// library's text files, such as the units table). QB_PLATFORM_UNKNOWN_ANSWER (reported, buffer
// "") when TAL_DIRECTORY is unset or empty; QB_PLATFORM_BAD_INPUT for a null buffer, a zero
// capacity or a key of another form.
QB_API int system_dir(const char* key, char16_t* buffer, size_t capacity);

// Application information: data that applications attach to a caller's record, one block per
// application id. The record holds a null `appinfo*` until something is attached.
typedef struct appinfo appinfo;

// Attaches a copy of `size` bytes at `data` under `app_id`, replacing what that id had. 0 on
// success, QB_PLATFORM_BAD_INPUT for a null holder or null data with a non-zero size.
QB_API int appinfo_set(appinfo** holder, int32_t app_id, const void* data, size_t size);

// The data attached under `app_id` (its size into *size when `size` is not null), or null.
QB_API const void* appinfo_get(const appinfo* info, int32_t app_id, size_t* size);

// Frees everything attached to the record and clears its holder; a null holder or an empty
// one is allowed.
QB_API void appinfo_free_all_info(appinfo** holder);

QB_END_C
