// File names the interface layer resolves and invents, and the copying of files to and from
// client streams. Names are narrow UTF-8 paths; '\' is read as '/'.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <qb/KCStream.h>

struct sld_part;
#include <qb/kimpl.h>

// The probe file made and deleted to learn whether a folder is writable.
inline constexpr const char* kkProbeFileName = "__qr_probe_delete_if_found_";
// The size of the buffer streams are copied through.
inline constexpr int32_t kkCopyBufferSize = 8192;

// The absolute full name of `path` into `out`; with `latest`, with the version number of the
// newest versioned file of that name when one exists. False when the path does not parse, the
// version search fails or `out` is too small.
bool kkGetFullFileName(const char* path, char* out, size_t capacity, bool latest);
// The folder of `path` (wide, into `out` of `capacity` units). A relative path gives false
// unless `make_absolute` asks to resolve it against the current folder.
bool kkGetFileFolder(const char* path, char16_t* out, size_t capacity, bool make_absolute);
// True for an existing folder or an accessible file.
bool kkFileExists(const char* path);
// 0 when a versioned file of that name exists, -1 when none does, -2 when the path does not
// parse or the search fails.
int32_t kkLatestFileVersion(const char* path);
// True when the name part of `name` is in no session name list: `list` is a name-list index,
// or -1 for both the part and the assembly list. With `check_disk` a name with a file on disk
// (kkLatestFileVersion not -1) is not free either.
bool kkIsModelNameFree(const char* name, int32_t list, bool check_disk);
// A name for the temporary file that carries a client's stream, into `out`:
// - with `base` whose name has at most 31 characters, is free in the list of kernel file type
//   `type` and has the extension `extension`: false, *beside = 1, nothing written (the base
//   itself serves);
// - otherwise the name cut to 28 characters and "_" (or "__quarnel__" without a base, with the
//   process-wide counter) followed by the first counter value whose file name is free in the
//   session and on disk; it lies in the base's folder when a probe file can be made there
//   (*beside = 1), else in the temporary folder (TMPDIR, /tmp by default; *beside = 0). True.
// Never names an existing file. ThrowSimple(100) when no counter below 1000 is free, and when
// the name does not fit `out`.
bool kkTempFileName(char* out, size_t capacity, const char* extension, int32_t* beside,
                    const char* base, int32_t type);

// The absolute name of an exported file, into `out`; true when it differs from `requested`:
// - with `requested`: its name, lower-cased, with "." and `extension`, in its folder, when the
//   name has 32 or more characters (then replaced by a temporary name made from it), when
//   `force` is set or when its extension is not exactly `extension`; else `requested` itself,
//   made absolute. The current folder is the same afterwards. A folder that does not exist is
//   invalid argument 4 (code KX_ARG_OUT_OF_RANGE);
// - without: the user name of `model` (the host's, else its name in the session name lists),
//   lower-cased, or
//   "__quarnel__" without a model, with "." and `extension`, in the current folder. Always true.
// False with "" in `out` when the name does not fit.
bool kkExportFileName(char* out, size_t capacity, const char* extension, sld_part* model,
                      const char* requested, bool force);

// Copies `source` into `target` through an 8192-byte buffer until a read yields nothing.
void kkCopyStream(xrchandle<KCStream> source, xrchandle<KCStream> target);
// Copies the file `name` (made absolute first with `absolute`) into `target` through the
// session's file streams; kernel error 10042 when the file cannot be opened.
void kkCopyFileToStream(const char* name, xrchandle<KCStream> target, bool absolute);
// Copies `source` into the file `name`, created for writing; kernel error 10042 when it cannot
// be created.
void kkCopyStreamToFile(xrchandle<KCStream> source, const char* name, bool absolute);
// Deletes the file `name` (made absolute first with `absolute`); a missing file is reported by
// the base library's file layer and otherwise ignored.
void kkDeleteFile(const char* name, bool absolute);

class kkMonitorList;
// Tells every monitor of `list` the object's new state `value` (NotifyChange with no item); the
// list's visit result: true when every monitor was told. False for no list.
bool kkNotifyMonitors(kkMonitorList* list, int32_t value);
