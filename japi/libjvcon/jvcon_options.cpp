// Converter start-up: program identity, the option table and what each option sets, the help
// and identify pages, and the termination signals.
#include "jvcon/jvcon.h"

#include "jpg/jpg_init.h"
#include "jpg/jpg_options.h"
#include "jpg/jpg_output.h"
#include "jvf/jrcp.h"

#include <signal.h>
#include <stdlib.h>
#include <string.h>

// Start-up of the file layer; the converter starts without it until it is linked in.
extern "C" void jvfInit(void) __attribute__((weak));

namespace {

// Option codes, in table order.
enum {
    kOptHelp = 1,
    kOptPipe,
    kOptSocket,
    kOptAlias,
    kOptEnvVar,
    kOptRecipeVar,
    kOptModeJvconvert,
    kOptModePublish,
    kOptModeWorker,
    kOptGraphicsB,
    kOptGraphicsD,
    kOptGraphicsG,
    kOptGraphicsS,
    kOptGraphicsV,
    kOptGraphicsZ,
    kOptGraphics,
    kOptHelpExtended,
    kOptIdentify,
    kOptTI,
    kOptTD,
    kOptDepth,
    kOptOrrinLink,
    kOptQuillon,
    kOptBaseName,
    kOptBasePath,
    kOptRecipe,
    kOptConsoleOut,
    kOptConsoleErr,
    kOptConsoleOff,
    kOptDebug,
    kOptErrorLevel,
    kOptLogAppend,
    kOptLog,
    kOptMonitor,
    kOptLogNumbered,
    kOptVerbose,
    kOptStampRunTime,
    kOptStampDateTime,
    kOptWarningLevel,
    kOptSmiley = 1000,
};

// Earlier entries win the prefix match ("vc1" before "vc"); graphics entries are renamed "?"
// while graphics are not available, so they never match.
jpgOption g_jvcon_options[] = {
    {"?", JPG_OPT_FLAG, kOptHelp},
    {"h", JPG_OPT_FLAG, kOptHelp},
    {"CP", JPG_OPT_FLAG, kOptPipe},
    {"CS", JPG_OPT_JOINED_NEXT, kOptSocket},
    {"DA", JPG_OPT_STRING, kOptAlias},
    {"De", JPG_OPT_JOINED_NEXT, kOptEnvVar},
    {"Dr", JPG_OPT_JOINED_NEXT, kOptRecipeVar},
    {"ED", JPG_OPT_FLAG, kOptModeJvconvert},
    {"EP", JPG_OPT_FLAG, kOptModePublish},
    {"EW", JPG_OPT_STRING, kOptModeWorker},
    {"Gb", JPG_OPT_FLAG, kOptGraphicsB},
    {"Gd", JPG_OPT_FLAG, kOptGraphicsD},
    {"Gg", JPG_OPT_FLAG, kOptGraphicsG},
    {"Gs", JPG_OPT_FLAG, kOptGraphicsS},
    {"Gv", JPG_OPT_FLAG, kOptGraphicsV},
    {"Gz", JPG_OPT_FLAG, kOptGraphicsZ},
    {"G", JPG_OPT_FLAG, kOptGraphics},
    {"H", JPG_OPT_FLAG, kOptHelpExtended},
    {"I", JPG_OPT_FLAG, kOptIdentify},
    {"TI", JPG_OPT_STRING, kOptTI},
    {"TD", JPG_OPT_STRING, kOptTD},
    {"d", JPG_OPT_STRING, kOptDepth},
    {"orrinlink", JPG_OPT_FLAG, kOptOrrinLink},
    {"quillon", JPG_OPT_FLAG, kOptQuillon},
    {"o", JPG_OPT_STRING, kOptBaseName},
    {"p", JPG_OPT_STRING, kOptBasePath},
    {"r", JPG_OPT_STRING, kOptRecipe},
    {"vc1", JPG_OPT_FLAG, kOptConsoleOut},
    {"vc2", JPG_OPT_FLAG, kOptConsoleErr},
    {"vc", JPG_OPT_FLAG, kOptConsoleOff},
    {"vd", JPG_OPT_OPT_JOINED_NEXT, kOptDebug},
    {"ve", JPG_OPT_JOINED_OPT, kOptErrorLevel},
    {"vL", JPG_OPT_STRING, kOptLogAppend},
    {"vl", JPG_OPT_STRING, kOptLog},
    {"vm", JPG_OPT_OPT_JOINED_NEXT, kOptMonitor},
    {"vn", JPG_OPT_STRING, kOptLogNumbered},
    {"vp", JPG_OPT_STRING, kOptVerbose},
    {"vT", JPG_OPT_FLAG, kOptStampRunTime},
    {"vt", JPG_OPT_FLAG, kOptStampDateTime},
    {"vw", JPG_OPT_JOINED_OPT, kOptWarningLevel},
    {"Smiley", JPG_OPT_FLAG, kOptSmiley},
    {"", 0, 0},
};

// No graphics capability is built into this converter.
const unsigned kJvconGraphicsCaps = 0;

int g_jvcon_channel = 0;
const char* g_help_extra = nullptr;

struct JvconSettings {
    int mode = JVCON_MODE_NONE;
    int flavour = JVCON_FLAVOUR_PLAIN;
    int depth_limit = -1;
    int depth = 0;
    char* base_path = nullptr;
    char* base_name = nullptr;
    char* recipe = nullptr;
    char* alias = nullptr;
    char* worker_type = nullptr;
    int face_spinner = 0;
};
JvconSettings g_jvcon;

void jvcon_replace(char** slot, const char* value) {
    char* copy = jpgStrdup(value);
    free(*slot);
    *slot = copy;
}

void jvcon_free_list(char** list, int count) {
    if (!list)
        return;
    for (int i = 0; i < count; ++i)
        free(list[i]);
    free(list);
}

// Reads a hexadecimal mask as the options give it.
uint32_t jvcon_hex(const char* text) {
    return text ? (uint32_t)strtoul(text, nullptr, 16) : 0u;
}

int jvcon_decimal(const char* text) {
    if (!text)
        return 0;
    long value = strtol(text, nullptr, 10);
    if (value > 0x7fffffffL)
        return 0x7fffffff;
    if (value < -0x7fffffffL - 1)
        return -0x7fffffff - 1;
    return (int)value;
}

void jvcon_signal_handler(int number) {
    jpgFatal("Received signal %d, terminating\n", number);
}

void jvcon_request_exit() {
    jpgOutputState* out = jpgOutputStateGet();
    out->job_failed = 1;
    out->end_action = 1;
}

} // namespace

extern "C" {

void jvconInit(void) {
    if (g_jvcon_channel != 0)
        return;
    jpgInit();
    if (jvfInit)
        jvfInit();
    g_jvcon_channel = jpgChannelRegister("jvcon");
    jpgChannelSetInfo(g_jvcon_channel, "Conversion Utility Library", JPG_VERSION_TEXT, 0, 0);
    jpgExitCallbackSet(jvconExitCleanup);
}

int jvconChannelIndex(void) {
    return g_jvcon_channel;
}

void jvconStartup(const char* program, const char* banner, const char* help, const char* version) {
    jpgSetProgramName(program);
    jpgOutputState* out = jpgOutputStateGet();
    if (banner)
        out->banner_extra = banner;
    if (help)
        g_help_extra = help;
    if (version)
        out->version_text = version;
    jvconInit();
    const char* pause = getenv("VISTR_STARTUP_SLEEP");
    if (pause)
        jpgSleep(jvcon_decimal(pause));
}

void jvconSignalsInstall(void) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = jvcon_signal_handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Left to the system when a core dump is wanted.
    if (!getenv("VISTR_CORE_DUMP")) {
        sigaction(SIGILL, &action, nullptr);
        sigaction(SIGABRT, &action, nullptr);
        sigaction(SIGSEGV, &action, nullptr);
    }
}

int jvconParseOptions(int count, char** words, int full, char*** files) {
    if (files)
        *files = nullptr;
    for (jpgOption& option : g_jvcon_options)
        if (option.code >= kOptGraphicsB && option.code <= kOptGraphicsZ && !kJvconGraphicsCaps)
            strcpy(option.name, "?");
    free(g_jvcon.base_path);
    free(g_jvcon.base_name);
    free(g_jvcon.recipe);
    g_jvcon.base_path = g_jvcon.base_name = g_jvcon.recipe = nullptr;
    jpgOptionNext(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);

    jpgOutputState* out = jpgOutputStateGet();
    char** list = nullptr;
    int list_count = 0;
    bool pipe = false, graphics = false;
    char* host = nullptr;
    char* port = nullptr;
    int code;
    for (;;) {
        char* arg = nullptr;
        char* arg2 = nullptr;
        code =
            jpgOptionNext(count, words, nullptr, g_jvcon_options, &list_count, &list, &arg, &arg2);
        if (code <= 0)
            break;
        switch (code) {
        case kOptHelp:
        case kOptHelpExtended:
            jvconPrintHelp(code == kOptHelpExtended);
            jpgOptionNext(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            jvcon_free_list(list, list_count);
            free(host);
            free(port);
            return 0;
        case kOptIdentify:
            if (!full)
                break;
            jvconIdentify();
            jpgOptionNext(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            jvcon_free_list(list, list_count);
            free(host);
            free(port);
            return 0;
        case kOptPipe:
            pipe = true;
            break;
        case kOptSocket:
            jvcon_replace(&host, arg);
            jvcon_replace(&port, arg2);
            break;
        case kOptAlias:
            jvcon_replace(&g_jvcon.alias, arg);
            break;
        case kOptEnvVar:
            setenv(arg, arg2, 1);
            break;
        case kOptRecipeVar:
            jrcpGlobalSetValue(arg, arg2);
            break;
        case kOptModeJvconvert:
            g_jvcon.mode = JVCON_MODE_JVCONVERT;
            break;
        case kOptModePublish:
            g_jvcon.mode = JVCON_MODE_PUBLISH;
            break;
        case kOptModeWorker:
            g_jvcon.mode = JVCON_MODE_WORKER;
            jvcon_replace(&g_jvcon.worker_type, arg);
            jvconTimeoutsSet(nullptr);
            break;
        case kOptGraphics:
            graphics = true;
            break;
        case kOptDepth:
            g_jvcon.depth_limit = jvcon_decimal(arg);
            break;
        case kOptOrrinLink:
            g_jvcon.flavour = JVCON_FLAVOUR_ORRINLINK;
            break;
        case kOptQuillon:
            g_jvcon.flavour = JVCON_FLAVOUR_QUILLON;
            break;
        case kOptBaseName:
            jvcon_replace(&g_jvcon.base_name, arg);
            break;
        case kOptBasePath:
            jvcon_replace(&g_jvcon.base_path, arg);
            break;
        case kOptRecipe:
            jvcon_replace(&g_jvcon.recipe, arg);
            break;
        case kOptConsoleOut:
            jpgSetConsole(JPG_CONSOLE_STDOUT);
            break;
        case kOptConsoleErr:
            jpgSetConsole(JPG_CONSOLE_STDERR);
            break;
        case kOptConsoleOff:
            jpgSetConsole(0);
            break;
        case kOptDebug:
            jpgPrintLevel(1, "No debugging information, -vd option will have no effect\n");
            break;
        case kOptErrorLevel:
            out->error_level = arg ? jvcon_decimal(arg) : out->error_level + 1;
            break;
        case kOptWarningLevel:
            out->warning_level = arg ? jvcon_decimal(arg) : out->warning_level + 1;
            break;
        case kOptLogAppend:
            jpgLogOpenWithBanner(arg, JPG_LOG_APPEND);
            break;
        case kOptLog:
            jpgLogOpenWithBanner(arg, 0);
            break;
        case kOptLogNumbered:
            jpgLogOpenWithBanner(arg, JPG_LOG_NUMBERED);
            break;
        case kOptMonitor: {
            int index = arg ? jpgChannelRegister(arg) : 1;
            jpgChannel* channel = jpgChannelGet(index);
            if (channel)
                channel->flags = jvcon_hex(arg2);
            break;
        }
        case kOptVerbose:
            out->verbose_flags = jvcon_hex(arg);
            break;
        case kOptStampRunTime:
            out->stamp_mode = JPG_STAMP_RUN_TIME;
            break;
        case kOptStampDateTime:
            out->stamp_mode = JPG_STAMP_DATE_TIME;
            break;
        case kOptSmiley:
            g_jvcon.face_spinner = 1;
            break;
        default: // -TI, -TD: accepted and ignored
            break;
        }
    }
    if (code < 0) {
        jpgPrintf("Option -h gives further help\n");
        jvcon_request_exit();
        jpgOptionNext(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        jvcon_free_list(list, list_count);
        free(host);
        free(port);
        return 0;
    }
    jvconSignalsInstall();
    if (full) {
        if (host) {
            if (jvconConnect(host, jvcon_decimal(port)) != 0)
                jpgFatal("Failed to initialize socket connection to %s:%s\n", host, port);
        }
        if (pipe && jvconPipeStart() != 0)
            jpgFatal("Failed to initialize pipe\n");
        if (graphics)
            jpgFatal("Graphics options not supported\n");
    }
    free(host);
    free(port);
    if (files)
        *files = list;
    else
        jvcon_free_list(list, list_count);
    return list_count;
}

void jvconPrintHelp(int extended) {
    jpgOutputState* out = jpgOutputStateGet();
    if (out->console == JPG_CONSOLE_LOG_ONLY)
        out->console = JPG_CONSOLE_STDOUT;
    jrcpFile* recipe = jrcpFileLoad(out->program_name, g_jvcon.recipe);
    jpgPrintBanner();
    if (g_help_extra)
        jpgPrintf("%s", g_help_extra);
    const char* mask = recipe ? jrcpGetText(recipe->settings, "mask", nullptr) : nullptr;
    if (mask)
        jpgPrintf("\nFiles in:  %s\n", mask);
    jpgPrintf("\nCommand Line : %s [options] <files>\n\n", out->program_name);
    jpgPrintf("where options can be:-\n");
    struct HelpLine {
        bool extended_only;
        const char* text;
    };
    static const HelpLine lines[] = {
        {false, "  @<file>    : Read options from the response file <file>\n"},
        {false, "  -?, -h     : For basic help page\n"},
        {true, "  -CP        : Use piped communication to server\n"},
        {true, "  -CS<host> <socket>\n             : Use socket communication to server\n"},
        {true, "  -DA <alias>\n             : Define the worker alias name\n"},
        {true, "  -De<variable> <value>\n             : Define an environment variable\n"},
        {true, "  -Dr<variable> <value>\n             : Define a recipe variable\n"},
        {true, "  -ED        : Set environment to jvconvert mode\n"},
        {true, "  -EP        : Set environment to publish mode\n"},
        {true, "  -EW <type> : Set environment to worker mode\n"},
        {true, "  -I         : Identify executable version\n"},
        {false, "  -d<depth>  : Set the conversion file depth\n"},
        {false, "  -H         : For extended help page\n"},
        {false, "  -orrinlink: Enable Orrin.Link orientated conversion\n"},
        {false, "  -quillon    : Enable Quillon orientated conversion\n"},
        {false, "  -o<name>   : Set output file basename\n"},
        {false, "  -p<name>   : Set output base path\n"},
        {false, "  -r<name>   : Set recipe file to <name>\n"},
        {false, "  -vc        : Disable all console print-out\n"},
        {false, "  -vc1       : Redirect all console print-out to stdout\n"},
        {false, "  -vc2       : Redirect all console print-out to stderr (default)\n"},
        {false, nullptr}, // -ve, with the default level
        {false, "  -vL<file>  : Append all printed output to <file>\n"},
        {false, "  -vl<file>  : Direct all printed output to <file>\n"},
        {true, "  -vm[module] <flag>\n             : Enable monitor logging for the main "
               "program or given module\n"},
        {false, "  -vn<file>  : Direct all printed output to new log file <file>_#.log\n"},
        {false, "  -vp<n>     : Set the process verbosity flag\n"},
        {true, "  -vT        : Give the process run-time stamp with all print outs\n"},
        {false, "  -vt        : Give the current date/time stamp with all print outs\n"},
        {false, "  -vw[n]     : Increment or set the warning reporting level, see -ve\n"},
    };
    for (const HelpLine& line : lines) {
        if (line.extended_only && !extended)
            continue;
        if (line.text)
            jpgPrintf("%s", line.text);
        else
            jpgPrintf("  -ve[n]     : Increment or set (if [n] is given) the error reporting "
                      "level,\n               -ve0 disables all error reporting, default %d\n",
                      1);
    }
    jpgPrintf("\nFiles cannot be given from stdin\n\n");
    if (out->log)
        fflush(out->log);
    if (recipe)
        jrcpFileFree(recipe);
    jvcon_request_exit();
}

void jvconIdentify(void) {
    jpgOutputState* out = jpgOutputStateGet();
    if (out->console == JPG_CONSOLE_LOG_ONLY)
        out->console = JPG_CONSOLE_STDOUT;
    jpgPrintBanner();
    int channels = jpgChannelCount();
    for (int i = 2; i < channels; ++i) {
        jpgChannel* channel = jpgChannelGet(i);
        if (!channel)
            continue;
        jpgPrintf("%9s - %s.%s%s\n", channel->name ? channel->name : "",
                  channel->title ? channel->title : "", channel->version ? " Version : " : "",
                  channel->version ? channel->version : "");
    }
    if (out->log)
        fflush(out->log);
    jvcon_request_exit();
}

int jvconMode(void) {
    return g_jvcon.mode;
}
int jvconOutputFlavour(void) {
    return g_jvcon.flavour;
}
int jvconDepthLimit(void) {
    return g_jvcon.depth_limit;
}
int jvconDepthGet(void) {
    return g_jvcon.depth;
}
void jvconDepthSet(int depth) {
    g_jvcon.depth = depth;
}
const char* jvconVersionText(void) {
    return jpgOutputStateGet()->version_text;
}
unsigned jvconNamingFlags(void) {
    return 0xF7u;
}
int jvconWorkerKind(void) {
    return 0;
}
int jvconFlagGet(void) {
    return 0;
}
void* jvconParentContext(void) {
    return nullptr;
}
const char* jvconOutputBasePath(void) {
    return g_jvcon.base_path;
}
const char* jvconOutputBaseName(void) {
    return g_jvcon.base_name;
}
const char* jvconRecipeName(void) {
    return g_jvcon.recipe;
}
const char* jvconWorkerAlias(void) {
    return g_jvcon.alias;
}
const char* jvconWorkerType(void) {
    return g_jvcon.worker_type;
}
int jvconSpinnerFace(void) {
    return g_jvcon.face_spinner;
}

} // extern "C"
