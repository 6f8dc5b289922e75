// Shared-object loader over dlopen: one entry per library, counted, newest first.
#include "jso/jso_file.h"

#include "jpg/jpg_init.h"
#include "jpg/jpg_output.h"
#include "jpg/jpg_path.h"

#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace {

int g_jso_channel = 0;
jsoFile* g_jso_list = nullptr;

// Trace bits of the loader's channel.
const unsigned kJsoTraceOpen = 0x1;
const unsigned kJsoTraceClose = 0x2;
const unsigned kJsoTraceSymbol = 0x4;

bool jso_tracing(unsigned bit) {
    return jpgMonitorBegin(g_jso_channel, bit) != 0;
}

} // namespace

extern "C" {

void jsoInit(void) {
    if (g_jso_channel != 0)
        return;
    g_jso_channel = jpgChannelRegister("jso");
    jpgChannelSetInfo(g_jso_channel, "Shared Object Library", JPG_VERSION_TEXT, 0, 0);
}

jsoFile* jsoFileOpen(const char* name, int check) {
    if (!name || !*name)
        return nullptr;
    if (jso_tracing(kJsoTraceOpen))
        jpgPrintf("jsoFileOpen: Called with %s\n", name);
    char* normal = jpgFileNameCorrect(name);
    if (!normal)
        normal = jpgStrdup(name);
    for (jsoFile* entry = g_jso_list; entry; entry = entry->next) {
        if (jso_tracing(kJsoTraceOpen))
            jpgPrintf("jsoFileOpen: Comparing %s with %s\n", normal, entry->name);
        if (strcmp(entry->name, normal) == 0) {
            if (check && jso_tracing(kJsoTraceOpen))
                jpgPrintf("jsoFileOpen: Performing version check for %s\n", normal);
            ++entry->count;
            if (jso_tracing(kJsoTraceOpen))
                jpgPrintf("jsoFileOpen: %s already open. Count is now %d, returning %p\n", normal,
                          entry->count, (void*)entry);
            free(normal);
            return entry;
        }
    }
    if (jso_tracing(kJsoTraceOpen))
        jpgPrintf("jsoFileOpen: %s is not open. Attempting to open now\n", normal);
    dlerror();
    void* handle = dlopen(normal, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        jpgErrorReport(14000, 1, "jso: Failed to open library \"%s\" (Error %d)\n", normal, errno);
        if (why && jso_tracing(kJsoTraceOpen))
            jpgPrintf("%s\n", why);
        free(normal);
        return nullptr;
    }
    void* info = nullptr;
    if (check) {
        if (jso_tracing(kJsoTraceOpen))
            jpgPrintf("jsoFileOpen: Performing version check for %s\n", normal);
        info = dlsym(handle, "japiFileInfo");
        if (!info) {
            jpgErrorReport(14001, 1, "File \"%s\" is not a valid JAPI shared object\n", normal);
            dlclose(handle);
            free(normal);
            return nullptr;
        }
    }
    jsoFile* entry = (jsoFile*)jpgCalloc(1, sizeof(jsoFile));
    if (jso_tracing(kJsoTraceOpen))
        jpgPrintf("jsoFileOpen: Got jsoFile *memory for %s\n", normal);
    entry->name = normal;
    entry->handle = handle;
    entry->file_info = info;
    entry->count = 1;
    entry->next = g_jso_list;
    g_jso_list = entry;
    if (jso_tracing(kJsoTraceOpen))
        jpgPrintf("jsoFileOpen: %s now open OK. Count is now %d, returning %p\n", normal,
                  entry->count, (void*)entry);
    return entry;
}

void* jsoFileGetSymbolAddress(jsoFile* file, const char* symbol) {
    if (jso_tracing(kJsoTraceSymbol))
        jpgPrintf("jsoFileGetSymbolAddress: Called with %p %p\n", (void*)file, (const void*)symbol);
    if (!file || !file->handle || !symbol)
        return nullptr;
    if (jso_tracing(kJsoTraceSymbol))
        jpgPrintf("jsoFileGetSymbolAddress: Library %s, Symbol %s\n", file->name, symbol);
    void* address = dlsym(file->handle, symbol);
    if (address) {
        if (jso_tracing(kJsoTraceSymbol))
            jpgPrintf("jsoFileGetSymbolAddress: Resolved symbol %s using %s. Address is %p\n",
                      symbol, file->name, address);
    } else if (jso_tracing(kJsoTraceSymbol)) {
        jpgPrintf("jsoFileGetSymbolAddress: Failed to resolve symbol %s using %s\n", symbol,
                  file->name);
    }
    return address;
}

int jsoFileClose(jsoFile* file) {
    if (jso_tracing(kJsoTraceClose))
        jpgPrintf("jsoFileClose: Called with %p\n", (void*)file);
    // Only an entry of the list is closed: anything else would free what is not ours.
    jsoFile** link = &g_jso_list;
    while (*link && *link != file)
        link = &(*link)->next;
    if (!file || !*link)
        return -1;
    if (jso_tracing(kJsoTraceClose))
        jpgPrintf("jsoFileClose: Current count for %s is %d\n", file->name, file->count);
    if (--file->count > 0) {
        if (jso_tracing(kJsoTraceClose))
            jpgPrintf("jsoFileClose: Library %s still in use. New count is %d.\n", file->name,
                      file->count);
        return 0;
    }
    if (jso_tracing(kJsoTraceClose))
        jpgPrintf("jsoFileClose: About to close library %s.\n", file->name);
    int result = 0;
    if (dlclose(file->handle) != 0) {
        jpgErrorReport(14002, 1, "Failed to close shared object \"%s\" (Error %d)\n", file->name,
                       errno);
        result = -1;
    } else if (jso_tracing(kJsoTraceClose)) {
        jpgPrintf("jsoFileClose: Closed library %s OK. Removing from list\n", file->name);
    }
    *link = file->next;
    if (jso_tracing(kJsoTraceClose))
        jpgPrintf("jsoFileClose: Removed %s from list. About to jpgFree memory.\n", file->name);
    free(file->name);
    free(file);
    if (jso_tracing(kJsoTraceClose))
        jpgPrintf("jsoFileClose: Free memory complete.\n");
    return result;
}

} // extern "C"
