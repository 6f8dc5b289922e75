// File names, paths and small text utilities of the visualisation libraries.
//
// Names are handled in forward-slash form: back slashes are accepted on input and turned into
// '/'. Relative names are completed against a remembered current directory (set at start-up by
// jpgCurrentDirInit and changed by jpgChangeDir). Data-management context travels inside a file
// name as parts introduced by tokens (":RpExt:", ":WkSp:", ":Part:", ":Form:").
//
// Every function that answers a new text allocates it with jpgMalloc; release it with free().
// Names are limited to JPG_PATH_MAX characters (JPG_NAME_MAX for jpgFileNameCorrect); a longer
// name is refused with error JPG_ERR_NAME_TOO_LONG and the function's failure answer.
//
// All state is process-wide and unsynchronised.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define JPG_PATH_MAX 1024 // joined names, created folders, directory buffers
#define JPG_NAME_MAX 2048 // corrected names

// Error codes of this service.
#define JPG_ERR_PATH_CREATE 1009   // a folder could not be created
#define JPG_ERR_TEMP_NAME 1027     // every numbered temporary name is taken
#define JPG_ERR_DOS_NUMBER 1028    // the number does not fit a short name
#define JPG_ERR_NAME_TOO_LONG 1029 // a name longer than the buffers it passes through

// Text utilities. A null text is accepted everywhere.
char* jpgStrChr(const char* text, int c);
char* jpgStrRChr(const char* text, int c);
// 0 for the same pointer, 1 when exactly one is null, else -1, 0 or 1 by unsigned bytes.
int jpgStrCmp(const char* a, const char* b);
int jpgStrCaseCmp(const char* a, const char* b);
// Change the case in place; 1 when a character changed.
int jpgStrLower(char* text);
int jpgStrUpper(char* text);
// Reads one token from *cursor into `out` (which must hold at least strlen(*cursor) + 1 bytes):
// 1 token read, 0 end of text, -1 syntax error. Quotes, escapes and the stop character as
// described at the definition.
int jpgTokenRead(char* out, const char** cursor, int stop);
// Parses "key=value, key=value ..."; answers the number of pairs with two new arrays of new
// texts (null for an empty list), or -1 with both outputs null and a warning.
int jpgKeyValueListParse(const char* text, char*** keys, char*** values);

// File names.
int jpgFileExists(const char* name);
void jpgPathToSlashes(char* text);
char* jpgFileBaseName(const char* path);
void jpgFileNameSplit(const char* path, char** folder, char** base, char** extension);
char* jpgPathJoin(const char* folder, const char* name, const char* extension);
char* jpgPathJoin3(const char* first, const char* sub, const char* second, const char* name,
                   const char* extension);
char* jpgOutputTexturePath(const char* base, int use_sub, const char* second, const char* name,
                           const char* extension);
char* jpgOutputOlPath(const char* base, int use_sub, const char* second, const char* name,
                      const char* extension);
char* jpgOutputOrrinlinkPath(const char* base, int use_sub, const char* second, const char* name,
                             const char* extension);
// Bit 2 (value 4) of flags: a "vdl" name inside the second folder, else a "vdi" name.
char* jpgOutputVdiPath(const char* base, int use_sub, const char* second, const char* name,
                       int flags);
// Number of folders created, 0 when the name exists, -1 on refusal or failure.
int jpgPathCreate(const char* name, int ask);
char* jpgFileNameCreateTemp(const char* name);
char* jpgFileNameCreateBase(const char* text, int number, int dos);
// Flags bit 0: an empty file gives null; bit 1: drop CR before LF and a final Ctrl-Z.
char* jpgFileReadAll(const char* path, int flags);
char* jpgPathWithTokens(const char* name, const char* report_extension, const char* workspace,
                        const char* part, const char* form);
void jpgPathTokensSplit(const char* composite, char** name, char** report_extension,
                        char** workspace, char** part, char** form);
// 0 without ":RepDB:" and ":RepPrj:", -1 with only one of them (or out of order), 1 otherwise.
int jpgRepositoryNameSplit(const char* text, char** prefix, char** database, char** project,
                           char** version, char** description);

// Directories.
char* jpgFileNameCorrect(const char* name);
// `buffer` holds JPG_PATH_MAX characters.
void jpgDriveCurrentDir(int drive, char* buffer);
void jpgHomeDir(char* buffer);
// 1 changed, 0 for a null name, -1 on failure.
int jpgChangeDir(const char* name);
void jpgCurrentDirInit(void);
char* jpgRootDir(void);

#ifdef __cplusplus
}
#endif
