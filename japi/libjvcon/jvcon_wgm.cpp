// Access to source files held by the Velquist workgroup manager: either the adapter has
// already placed the file, or the manager's file-synchronisation library (VWGM) is loaded and
// its worker downloads the file.
//
// Everything the library hands back is checked before use: texts may be null, the downloaded
// name is copied with a bound, and a library missing any entry point is not used.
#include "jvcon/jvcon.h"

#include "jpg/jpg_init.h"
#include "jpg/jpg_output.h"
#include "jpg/jpg_path.h"
#include "jso/jso_file.h"
#include "jvf/jrcp.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace {

// Access methods read from "velquistMethod".
enum { kWgmUnread = 0, kWgmNone = 1, kWgmAdapter = 2, kWgmLibrary = 3 };

// Kind output of a download that produced a CAD handle.
const char kWgmInternalKind[] = ":VISTR_INTERNAL:";

typedef int (*WgmInitialize)(int version, int reserved, void** handle, const char** message);
typedef int (*WgmSyncModel)(const char* name, const char** downloaded, void** cad_handle,
                            void* handle, const char** message);
typedef int (*WgmCleanModel)(void);
typedef void (*WgmTerminate)(void* handle, const char** message);

struct JvconWgm {
    int method = kWgmUnread;
    jsoFile* library = nullptr;
    void* handle = nullptr;
    int version = 0x7fffffff;
    int cad_handle_supported = 0;
    WgmInitialize initialize = nullptr;
    WgmSyncModel sync_model = nullptr;
    WgmCleanModel clean_model = nullptr;
    WgmTerminate terminate = nullptr;
};
JvconWgm g_wgm;

bool wgm_monitor() {
    return jpgMonitorBegin(jvconChannelIndex(), JVCON_TRACE_PARENT) != 0;
}

void wgm_unload() {
    if (g_wgm.library)
        jsoFileClose(g_wgm.library);
    g_wgm.library = nullptr;
    g_wgm.handle = nullptr;
    g_wgm.initialize = nullptr;
    g_wgm.sync_model = nullptr;
    g_wgm.clean_model = nullptr;
    g_wgm.terminate = nullptr;
}

void wgm_message_line(const char* message) {
    if (message && jpgOutputStateGet()->error_level > 0)
        jpgPrintf("    %s\n", message);
}

std::string wgm_slashes(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

} // namespace

extern "C" {

int jvconWgmLoad(jrcpFile* recipe) {
    jregNode* settings = recipe ? recipe->settings : nullptr;
    const char* dll = jrcpGetText(settings, "VWGMDllName", nullptr);
    if (!dll)
        return jpgErrorReport(13026, 1, "VWGM file sync DLL name has not been set.\n");
    g_wgm.version = jrcpGetInt(settings, "VWGMVersionMax", 1);
    g_wgm.cad_handle_supported = jrcpGetInt(settings, "VWGMCadHandleSupported", 0);
    if (wgm_monitor())
        jpgPrintf("Velquist access via VWGM (%d - %d,%d,%s)\n", g_wgm.method, g_wgm.version,
                  g_wgm.cad_handle_supported, dll);
    const char* home = getenv("QEL_WGM_HOME");
    if (!home)
        return jpgErrorReport(
            13027, 1,
            "Environment variable QEL_WGM_HOME not set - please check VWGM configuration\n");
    std::string folder = wgm_slashes(home);
    char* joined = jpgPathJoin(folder.c_str(), dll, nullptr);
    char* path = jpgFileNameCorrect(joined ? joined : dll);
    free(joined);
    if (!path || access(path, F_OK) != 0) {
        int result = jpgErrorReport(
            13034, 1, "Failed to find VWGM DLL \"%s\" - please check VWGM configuration\n",
            path ? path : dll);
        free(path);
        return result;
    }
    if (wgm_monitor())
        jpgPrintf("Loading VWGM DLL: %s\n", path);
    jvconProgressStart(JVCON_PHASE_LONG, "Initializing VWGM");
    jsoInit();
    g_wgm.library = jsoFileOpen(path, 0);
    if (!g_wgm.library) {
        int result = jpgErrorReport(13028, 1, "Failed to load VWGM DLL \"%s\"\n", path);
        free(path);
        return result;
    }
    free(path);
    g_wgm.initialize = (WgmInitialize)jsoFileGetSymbolAddress(g_wgm.library, "Worker_initialize");
    g_wgm.sync_model = (WgmSyncModel)jsoFileGetSymbolAddress(g_wgm.library, "Worker_sync_model");
    g_wgm.clean_model = (WgmCleanModel)jsoFileGetSymbolAddress(g_wgm.library, "Worker_clean_model");
    g_wgm.terminate = (WgmTerminate)jsoFileGetSymbolAddress(g_wgm.library, "Worker_terminate");
    if (!g_wgm.initialize || !g_wgm.sync_model || !g_wgm.clean_model || !g_wgm.terminate) {
        int result = jpgErrorReport(13029, 1, "VWGM worker interface missing in DLL \"%s\"\n",
                                    g_wgm.library->name);
        wgm_unload();
        return result;
    }
    const char* message = nullptr;
    void* handle = nullptr;
    int version = g_wgm.initialize(g_wgm.version, 0, &handle, &message);
    if (version <= 0) {
        int result =
            jpgErrorReport(13029, 1, "Initialization of VWGM worker failed (%d)\n", version);
        wgm_message_line(message);
        wgm_unload();
        return result;
    }
    int minimum = jrcpGetInt(settings, "VWGMVersionMin", 1);
    if (version < minimum) {
        int result = jpgErrorReport(
            13030, 1, "Incompatible VWGM worker version (%d), at least version %d required.\n",
            version, minimum);
        message = nullptr;
        g_wgm.terminate(handle, &message);
        wgm_unload();
        return result;
    }
    g_wgm.handle = handle;
    g_wgm.version = version;
    jvconProgressComplete();
    if (wgm_monitor())
        jpgPrintf("VWGM file sync version %d\n", version);
    if (message && wgm_monitor())
        jpgPrintf("    %s\n", message);
    return 0;
}

int jvconWgmAccess(jrcpFile* recipe, const char* source, const char* workspace, const char* part,
                   const char* form, char* name_buffer, const char** file_name, const char** kind,
                   void** cad_handle) {
    if (g_wgm.method == kWgmUnread) {
        g_wgm.method = jrcpGetInt(recipe ? recipe->settings : nullptr, "velquistMethod", kWgmNone);
        if (g_wgm.method == kWgmAdapter) {
            if (wgm_monitor())
                jpgPrintf("Velquist access via adapter (%d)\n", g_wgm.method);
        } else if (g_wgm.method == kWgmLibrary) {
            jvconWgmLoad(recipe);
        } else if (g_wgm.method != kWgmNone) {
            jpgFatal("Velquist access method incorrectly configured (%d)\n", g_wgm.method);
        }
    }
    if (!source)
        source = "";
    if (g_wgm.method == kWgmAdapter) {
        if (file_name)
            *file_name = source;
        if (kind)
            *kind = workspace;
        if (cad_handle)
            *cad_handle = nullptr;
        return 1;
    }
    if (g_wgm.method == kWgmNone) {
        jpgErrorReport(13025, 1, "No method of accessing Velquist dataset - cannot convert [%s]\n",
                       source);
        return 0;
    }
    if (!g_wgm.library || !g_wgm.sync_model) {
        jpgErrorReport(13031, 1, "VWGM worker not available, cannot access Velquist dataset.\n");
        return 0;
    }
    char* composite = jpgPathWithTokens(source, nullptr, workspace, part, form);
    if (cad_handle)
        *cad_handle = nullptr;
    if (wgm_monitor())
        jpgPrintf("Downloading VWGM file: %s - %d\n", composite ? composite : source,
                  cad_handle ? 1 : 0);
    jvconProgressStart(JVCON_PHASE_LONG, "Downloading file using VWGM");
    const char* downloaded = nullptr;
    const char* message = nullptr;
    void* handle_out = nullptr;
    int result = g_wgm.sync_model(composite ? composite : source, &downloaded,
                                  cad_handle ? &handle_out : nullptr, g_wgm.handle, &message);
    free(composite);
    size_t length = downloaded ? strlen(downloaded) : 0;
    if (result > 0 && (!name_buffer || length >= JVCON_WGM_NAME_MAX) && downloaded)
        result = 0; // a name that does not fit the buffer cannot be handed on
    if (result <= 0) {
        jpgErrorReport(13032, 1, "VWGM worker failed to sync file \"%s\"\n", source);
        wgm_message_line(message);
        return 0;
    }
    jvconProgressComplete();
    if (wgm_monitor())
        jpgPrintf("Download complete, %d %d [%s]\n", result, handle_out ? 1 : 0,
                  downloaded ? downloaded : "<NULL>");
    if (message && wgm_monitor())
        jpgPrintf("    %s\n", message);
    if (downloaded) {
        std::string name = wgm_slashes(downloaded);
        memcpy(name_buffer, name.c_str(), name.size() + 1);
        if (file_name)
            *file_name = name_buffer;
    } else if (file_name) {
        *file_name = source;
    }
    if (cad_handle)
        *cad_handle = handle_out;
    if (kind)
        *kind = handle_out ? kWgmInternalKind : nullptr;
    return 1;
}

void jvconWgmTerminate(void) {
    if (g_wgm.library) {
        if (wgm_monitor())
            jpgPrintf("Terminating VWGM ...\n");
        const char* message = nullptr;
        if (g_wgm.terminate)
            g_wgm.terminate(g_wgm.handle, &message);
        if (wgm_monitor())
            jpgPrintf("Termination complete.\n");
        if (wgm_monitor())
            jpgPrintf("    %s\n", message ? message : "");
        wgm_unload();
    }
    g_wgm.method = kWgmUnread;
}

} // extern "C"
