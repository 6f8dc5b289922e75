// Stand-in of the workgroup manager's file-synchronisation library. Its answers come from
// environment variables set by the tests; every call is logged to WGM_STANDIN_LOG.
//   WGM_STANDIN_VERSION  version Worker_initialize answers (default 1)
//   WGM_STANDIN_SYNC     result of Worker_sync_model (default 1)
//   WGM_STANDIN_NAME     downloaded name (none when unset)
//   WGM_STANDIN_HANDLE   when set, a CAD handle is produced (when the caller asks for one)
//   WGM_STANDIN_MESSAGE  message text of every call (none when unset)
// Built without Worker_clean_model when WGM_STANDIN_PARTIAL is defined.
#include <stdio.h>
#include <stdlib.h>

namespace {

int standin_handle_storage = 7;
int standin_cad_storage = 9;

void standin_log(const char* format, const char* text, int number) {
    const char* path = getenv("WGM_STANDIN_LOG");
    if (!path)
        return;
    FILE* f = fopen(path, "a");
    if (!f)
        return;
    fprintf(f, format, text ? text : "(null)", number);
    fclose(f);
}

int standin_int(const char* name, int def) {
    const char* value = getenv(name);
    return value ? atoi(value) : def;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int Worker_initialize(int max_version, int reserved,
                                                             void** handle, const char** message) {
    standin_log("init %s %d\n", reserved == 0 ? "0" : "?", max_version);
    *handle = &standin_handle_storage;
    *message = getenv("WGM_STANDIN_MESSAGE");
    return standin_int("WGM_STANDIN_VERSION", 1);
}

__attribute__((visibility("default"))) int Worker_sync_model(const char* name,
                                                             const char** downloaded,
                                                             void** cad_handle, void* handle,
                                                             const char** message) {
    standin_log("sync %s %d\n", name,
                (cad_handle ? 1 : 0) + (handle == &standin_handle_storage ? 10 : 0));
    *downloaded = getenv("WGM_STANDIN_NAME");
    if (cad_handle && getenv("WGM_STANDIN_HANDLE"))
        *cad_handle = &standin_cad_storage;
    *message = getenv("WGM_STANDIN_MESSAGE");
    return standin_int("WGM_STANDIN_SYNC", 1);
}

#ifndef WGM_STANDIN_PARTIAL
__attribute__((visibility("default"))) int Worker_clean_model(void) {
    standin_log("clean %s %d\n", "", 0);
    return 1;
}
#endif

__attribute__((visibility("default"))) void Worker_terminate(void* handle, const char** message) {
    standin_log("terminate %s %d\n", handle == &standin_handle_storage ? "own" : "other", 0);
    *message = getenv("WGM_STANDIN_MESSAGE");
}

} // extern "C"
