// Recipes: loading the default recipe with its overlays, the typed readers, values set by path,
// the process-wide values and search folders.
#include "jvf/jrcp.h"

#include "jpg/jpg_charset.h"
#include "jpg/jpg_init.h"
#include "jpg/jpg_output.h"
#include "jpg/jpg_path.h"
#include "jreg/jreg.h"
#include "jvcon/jvcon.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <charconv>
#include <string>

namespace {

int g_jrcp_channel = 0;

// Process-wide values set by the converter's options, applied to every recipe loaded later;
// and the process-wide search folders. Both grow 8 entries at a time.
struct JrcpGlobals {
    char** paths = nullptr;
    char** values = nullptr;
    int count = 0;
    char** folders = nullptr;
    int folder_count = 0;
};
JrcpGlobals g_jrcp;

const char kJrcpVersion = 5;

bool jrcp_trace(unsigned bit) {
    return jpgMonitorBegin(g_jrcp_channel, bit) != 0;
}

const char* jrcp_value(jregNode* node, const char* key) {
    const char* text = nullptr;
    if (!node || !key)
        return nullptr;
    if (!jregNodeGetValue(node, key, &text))
        return nullptr;
    return text;
}

// The leading decimal integer of a text (as atoi reads it), clamped to the int range.
int jrcp_leading_int(const char* text) {
    while (isspace((unsigned char)*text))
        ++text;
    errno = 0;
    long value = strtol(text, nullptr, 10);
    if (value > 0x7fffffffL)
        return 0x7fffffff;
    if (value < -0x7fffffffL - 1)
        return -0x7fffffff - 1;
    return (int)value;
}

// The leading decimal number of a text (as atof reads it), read without the locale.
double jrcp_leading_double(const char* text) {
    while (isspace((unsigned char)*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    double value = 0.0;
    const char* end = text + strlen(text);
    std::from_chars(text, end, value, std::chars_format::general);
    return negative ? -value : value;
}

// A root value that must read as the format version 5.
bool jrcp_version_ok(jregNode* registry, bool star_allowed) {
    const char* ver = jrcp_value(registry, "ver");
    if (!ver)
        return false;
    if (star_allowed && ver[0] == '*')
        return true;
    return jrcp_leading_int(ver) == kJrcpVersion;
}

bool jrcp_file_is(jregNode* registry, const std::string& expected) {
    const char* file = jrcp_value(registry, "file");
    return file && expected == file;
}

bool jrcp_exists(const std::string& path) {
    return !path.empty() && access(path.c_str(), F_OK) == 0;
}

// Closes a registry that could not become a recipe; answers the load's failure result.
jrcpFile* jrcp_close(jregNode* registry) {
    if (registry)
        jregClose(registry);
    return nullptr;
}

// The "filter" and "split" nodes as the settings ask for them.
void jrcp_read_filter_split(jrcpFile* recipe) {
    recipe->addFilter = jrcpGetInt(recipe->settings, "addFilter", 0) != 0;
    recipe->filter = jregNodeGetCreateChildFromName(recipe->registry, "filter", recipe->addFilter);
    recipe->addSplit = jrcpGetInt(recipe->settings, "addSplit", 0) != 0;
    recipe->split = jregNodeGetCreateChildFromName(recipe->registry, "split", recipe->addSplit);
}

} // namespace

extern "C" {

void jrcpInit(void) {
    if (g_jrcp_channel != 0)
        return;
    jregInit();
    g_jrcp_channel = jpgChannelRegister("jrcp");
    jpgChannelSetInfo(g_jrcp_channel, "Recipe File Library", JPG_VERSION_TEXT, 0, 0);
}

int jrcpChannelIndex(void) {
    return g_jrcp_channel;
}

const char* jrcpGetText(jregNode* node, const char* key, const char* def) {
    const char* text = jrcp_value(node, key);
    return text ? text : def;
}

int jrcpGetInt(jregNode* node, const char* key, int def) {
    const char* text = jrcp_value(node, key);
    if (!text || !*text)
        return def;
    return jrcp_leading_int(text);
}

double jrcpGetDouble(jregNode* node, const char* key, double def) {
    const char* text = jrcp_value(node, key);
    if (!text || !*text)
        return def;
    return jrcp_leading_double(text);
}

void jrcpSetValueByPath(jregNode* node, const char* path, const char* value) {
    if (!node || !path)
        return;
    const char* slash = strrchr(path, '/');
    jregNode* target = node;
    const char* name = path;
    if (slash) {
        std::string folder(path, (size_t)(slash - path));
        target = jregNodeGetCreateChildFromName(node, folder.c_str(), 1);
        name = slash + 1;
    }
    if (target)
        ijregNodeSetValueCreate(target, name, value ? value : "");
}

void jrcpGlobalSetValue(const char* path, const char* value) {
    if (!path)
        return;
    jrcpInit();
    if (jrcp_trace(JRCP_TRACE_GLOBAL))
        jpgPrintf("jrcpGlobalSetValue adding [%s] [%s]\n", path, value ? value : "");
    if (g_jrcp.count % 8 == 0) {
        size_t room = (size_t)(g_jrcp.count + 8) * sizeof(char*);
        g_jrcp.paths = (char**)jpgRealloc(g_jrcp.paths, room);
        g_jrcp.values = (char**)jpgRealloc(g_jrcp.values, room);
    }
    g_jrcp.paths[g_jrcp.count] = jpgStrdup(path);
    g_jrcp.values[g_jrcp.count] = jpgStrdup(value ? value : "");
    ++g_jrcp.count;
}

int jrcpGlobalValueCount(void) {
    return g_jrcp.count;
}

int jrcpGlobalValueGet(int index, const char** path, const char** value) {
    if (index < 0 || index >= g_jrcp.count)
        return -1;
    if (path)
        *path = g_jrcp.paths[index];
    if (value)
        *value = g_jrcp.values[index];
    return 0;
}

int jrcpGlobalSearchPathCount(void) {
    return g_jrcp.folder_count;
}

const char* jrcpGlobalSearchPathGet(int index) {
    if (index < 0 || index >= g_jrcp.folder_count)
        return nullptr;
    return g_jrcp.folders[index];
}

jrcpFile* jrcpFileLoad(const char* program, const char* userRecipe) {
    jrcpInit();
    if (!program || !*program)
        program = jpgOutputStateGet()->program_name;

    // 1. The recipe folder: VISTR_<PROGRAM>_RECIPE, else <root>/recipe/.
    std::string upper = program;
    for (char& c : upper)
        c = (char)toupper((unsigned char)c);
    std::string variable = "VISTR_" + upper + "_RECIPE";
    std::string folder;
    const char* from_env = getenv(variable.c_str());
    if (from_env && *from_env) {
        folder = from_env;
        for (char& c : folder)
            if (c == '\\')
                c = '/';
        if (folder.back() != '/')
            folder += '/';
    } else {
        char* root = jpgRootDir();
        if (!root) {
            jpgErrorReport(10000, 1,
                           "Failed to load default recipe - $VISTR_HOME has not been set\n");
            return nullptr;
        }
        folder = std::string(root) + "/recipe/";
        free(root);
    }

    // 2, 3. The default recipe.
    std::string path = folder + program + ".zrr";
    if (jrcp_trace(JRCP_TRACE_OPEN))
        jpgPrintf("Opening default recipe [%s]\n", path.c_str());
    jregNode* registry = jregOpen(nullptr, path.c_str());
    if (!registry) {
        jpgErrorReport(10001, 1, "Failed to load \"%s\" default recipe file [%s]\n", program,
                       path.c_str());
        return nullptr;
    }
    if (!jrcp_file_is(registry, std::string(program) + "-zrr") ||
        !jrcp_version_ok(registry, false)) {
        jpgErrorReport(10002, 1, "Incompatible \"%s\" default recipe [%s]\nPlease re-install\n",
                       program, path.c_str());
        return jrcp_close(registry);
    }

    // 4. The flavour overlay.
    int flavour = jvconOutputFlavour();
    if (flavour == JVCON_FLAVOUR_QUILLON || flavour == JVCON_FLAVOUR_ORRINLINK) {
        const char* word = flavour == JVCON_FLAVOUR_QUILLON ? "quillon" : "orrinlink";
        size_t dot = path.rfind('.');
        size_t slash = path.rfind('/');
        std::string overlay =
            (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                ? path.substr(0, dot)
                : path;
        overlay += std::string("_") + word + ".rcp";
        if (jrcp_trace(JRCP_TRACE_OPEN))
            jpgPrintf("Opening %s recipe [%s]\n", word, overlay.c_str());
        jregNodeSetValue(registry, "file", "");
        if (!jregOpen(registry, overlay.c_str())) {
            jpgErrorReport(10003, 1, "Failed to load \"%s\" %s overlay recipe file [%s]\n", program,
                           word, overlay.c_str());
            return jrcp_close(registry);
        }
        if (!jrcp_file_is(registry, std::string(program) + "-" + word + "-rcp") ||
            !jrcp_version_ok(registry, false)) {
            jpgErrorReport(10004, 1, "Incompatible \"%s\" %s recipe [%s]\nPlease re-install\n",
                           program, word, overlay.c_str());
            return jrcp_close(registry);
        }
        path = overlay;
    }

    // 5. The user overlay: as given, else in place of the last component of the path used last.
    if (userRecipe) {
        if (jrcp_trace(JRCP_TRACE_OPEN))
            jpgPrintf("Opening user overlay recipe [%s]\n", userRecipe);
        std::string user = userRecipe;
        if (!jrcp_exists(user)) {
            size_t slash = path.rfind('/');
            user = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                   userRecipe;
            if (!jrcp_exists(user)) {
                jpgErrorReport(10005, 1, "Failed to locate recipe file [%s]\n", userRecipe);
                return jrcp_close(registry);
            }
        }
        jregNodeSetValue(registry, "ver", "");
        jregNodeSetValue(registry, "file", "");
        if (!jregOpen(registry, user.c_str())) {
            jpgErrorReport(10006, 1, "Failed to load recipe file [%s]\n", user.c_str());
            return jrcp_close(registry);
        }
        const char* file = jrcp_value(registry, "file");
        const char* ver = jrcp_value(registry, "ver");
        if (!file || !*file || !ver || !*ver) {
            jpgErrorReport(10007, 1, "[%s] does not appear to be a recipe file\n", user.c_str());
            return jrcp_close(registry);
        }
        if (ver[0] != '*' && jrcp_leading_int(ver) != kJrcpVersion) {
            jpgErrorReport(10008, 1,
                           "Recipe file [%s] is out of date\nPlease use rcpedit to up date\n",
                           user.c_str());
            return jrcp_close(registry);
        }
        std::string p = program;
        if (p + "-rcp" != file && p + "-zrr" != file && strcmp(file, "*-rcp") != 0) {
            jpgErrorReport(10009, 1, "Recipe file [%s] does not appear to be for \"%s\"\n",
                           user.c_str(), program);
            return jrcp_close(registry);
        }
        path = user;
    }

    // 6. The recipe record.
    jrcpFile* recipe = (jrcpFile*)jpgCalloc(1, sizeof(jrcpFile));
    char* corrected = jpgFileNameCorrect(path.c_str());
    recipe->path = corrected ? corrected : jpgStrdup(path.c_str());
    recipe->program = jpgStrdup(program);
    recipe->registry = registry;
    recipe->settings = jregNodeGetCreateChildFromName(registry, "adapter", 0);

    // 7. The process-wide values, in the order they were set.
    for (int i = 0; i < g_jrcp.count; ++i)
        jrcpSetValueByPath(registry, g_jrcp.paths[i], g_jrcp.values[i]);
    // A value set by path may have created the settings node.
    recipe->settings = jregNodeGetCreateChildFromName(registry, "adapter", 0);

    // 8.
    jrcp_read_filter_split(recipe);
    return recipe;
}

int jrcpFileLoadSourceOverlay(jrcpFile* recipe, const char* folder) {
    if (!recipe || !recipe->registry || !folder)
        return 0;
    const char* name = jrcpGetText(recipe->settings, "overlayFileName", JRCP_OVERLAY_DEFAULT);
    if (!*name)
        return 0;
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    if (!jrcp_exists(path))
        return 0;
    if (jrcp_trace(JRCP_TRACE_OPEN))
        jpgPrintf("Opening source overlay recipe [%s]\n", path.c_str());
    jregNodeSetValue(recipe->registry, "file", "");
    jregNode* merged = jregOpen(recipe->registry, path.c_str());
    const char* file = jrcp_value(recipe->registry, "file");
    std::string own = std::string(recipe->program ? recipe->program : "") + "-rcp";
    if (!merged || !file || (own != file && strcmp(file, "*-rcp") != 0))
        return jpgErrorReport(10010, 1,
                              "[%s] does not appear to be an overlay recipe file for \"%s\"\n",
                              path.c_str(), recipe->program ? recipe->program : "");
    if (!jrcp_version_ok(recipe->registry, true))
        return jpgErrorReport(
            10011, 1, "Overlay recipe file [%s] is out of date\nPlease use rcpedit to up date\n",
            path.c_str());
    recipe->overlayLoaded = 1;
    // The overlay may bring the settings node with it.
    recipe->settings = jregNodeGetCreateChildFromName(recipe->registry, "adapter", 0);
    jrcp_read_filter_split(recipe);
    return 1;
}

int jrcpFileFree(jrcpFile* recipe) {
    if (!recipe)
        return 0;
    if (recipe->saveAdded && recipe->registry && recipe->path)
        jregAppendAddedValues(recipe->registry, recipe->path);
    jrcp_close(recipe->registry);
    free(recipe->path);
    free(recipe->program);
    free(recipe);
    return 0;
}

void jrcpFileApplyCharSets(jrcpFile* recipe) {
    jregNode* settings = recipe ? recipe->settings : nullptr;
    const char* system_set = jrcpGetText(settings, "systemCharSet", nullptr);
    if (system_set) {
        // Installing makes a set the interface's; here it becomes the system's instead.
        int api = jpgApiCharSet;
        jpgCharSetInstall(system_set);
        jpgSystemCharSet = jpgApiCharSet;
        jpgApiCharSet = api;
    }
    jpgLanguageSetByName(jrcpGetText(settings, "language", nullptr));
    const char* api_set = jrcpGetText(settings, "charSet", nullptr);
    if (api_set)
        jpgCharSetInstall(api_set);
}

double jrcpFileUnitFactor(jrcpFile* recipe) {
    const char* unit = jrcpGetText(recipe ? recipe->settings : nullptr, "funit", nullptr);
    if (!unit)
        return -1.0;
    static const struct {
        const char* name;
        double factor;
    } units[] = {{"mm", 0.001},  {"cm", 0.01},   {"m", 1.0},    {"km", 1000.0},
                 {"in", 0.0254}, {"ft", 0.3048}, {"yd", 0.9144}};
    if (strcmp(unit, "VISTR_UNIT") == 0)
        return (double)jpgDisplayUnitGet()->metres_per_unit;
    for (const auto& row : units)
        if (strcmp(unit, row.name) == 0)
            return row.factor;
    return -1.0; // "Default" and unknown names: no unit
}

const char* jrcpFileSourceSubPath(jrcpFile* recipe, const char* path) {
    if (!path)
        return nullptr;
    jregNode* folders = recipe && recipe->settings
                            ? jregNodeGetCreateChildFromName(recipe->settings, "srcPath", 0)
                            : nullptr;
    auto try_folder = [path](const char* folder) -> const char* {
        std::string f = folder;
        if (f.size() > 3 && f.compare(f.size() - 3, 3, "...") == 0)
            f.resize(f.size() - 3);
        if (f.empty() || strncmp(path, f.c_str(), f.size()) != 0)
            return nullptr;
        if (f.back() == '/')
            return path + f.size();
        if (path[f.size()] == '/')
            return path + f.size() + 1;
        return nullptr;
    };
    if (folders) {
        for (int n = 0;; ++n) {
            std::string key = std::to_string(n);
            const char* folder = jrcp_value(folders, key.c_str());
            if (!folder)
                break;
            if (const char* rest = try_folder(folder))
                return rest;
        }
    }
    for (int i = 0; i < g_jrcp.folder_count; ++i)
        if (const char* rest = try_folder(g_jrcp.folders[i]))
            return rest;
    return nullptr;
}

} // extern "C"
