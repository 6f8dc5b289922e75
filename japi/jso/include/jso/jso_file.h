// Reference-counted loader of shared libraries for optional modules. A library opened twice is
// shared; it is unloaded when the last user closes it.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// One loaded library; all entries form one process-wide list, newest first.
typedef struct jsoFile {
    struct jsoFile* next;
    char* name;      // normalised library name (owned)
    void* handle;    // platform library handle
    void* file_info; // address of japiFileInfo when the library was checked
    int count;       // use count
} jsoFile;

// Registers the "jso" channel once.
void jsoInit(void);
// The entry of the library `name`, loaded when not yet open; none when it cannot be loaded (or,
// with `check`, when it lacks japiFileInfo).
jsoFile* jsoFileOpen(const char* name, int check);
// The address of `symbol` in the library, or none.
void* jsoFileGetSymbolAddress(jsoFile* file, const char* symbol);
// Lowers the use count and unloads the library at 0: 0, or -1 when the platform refuses to
// unload or the entry is not one of ours.
int jsoFileClose(jsoFile* file);

#ifdef __cplusplus
}
#endif
