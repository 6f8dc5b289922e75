// Conversion utility library: the converter program's start-up, options, help and identify
// pages, signal handling, the connection to a supervising parent process with its progress
// messages, and access to source files held by the Velquist workgroup manager.
//
// All state is process-wide and unsynchronised; one conversion runs at a time.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct jrcpFile;

// Environment modes (-EP, -ED, -EW).
#define JVCON_MODE_NONE 0
#define JVCON_MODE_PUBLISH 1
#define JVCON_MODE_JVCONVERT 2
#define JVCON_MODE_WORKER 3

// Output flavours (-quillon, -orrinlink).
#define JVCON_FLAVOUR_PLAIN 0
#define JVCON_FLAVOUR_QUILLON 1
#define JVCON_FLAVOUR_ORRINLINK 2

// Connection modes to the parent.
#define JVCON_CONNECT_NONE 0
#define JVCON_CONNECT_PIPE 1
#define JVCON_CONNECT_SOCKET 2

// Progress phase kinds.
#define JVCON_PHASE_SHORT 1
#define JVCON_PHASE_LONG 2

// Answers of the flip question.
#define JVCON_FLIP_NO 0
#define JVCON_FLIP_YES 1
#define JVCON_FLIP_QUIT 2

// Monitor bit of the "jvcon" channel: parent messages and workgroup-manager access.
#define JVCON_TRACE_PARENT 0x01

// Start-up, options and help.

// Registers the "jvcon" channel once (after the general utilities and the file layer) and
// installs the exit-time clean-up.
void jvconInit(void);
int jvconChannelIndex(void);
// Program name from `program` (a path), the texts that are given, jvconInit, and the start-up
// pause VISTR_STARTUP_SLEEP asks for.
void jvconStartup(const char* program, const char* banner, const char* help, const char* version);
// Reads all options; the number of file names collected (their null-terminated list through
// `files`, released with free(), each name and the list), or 0 after help, identify or an
// option error (`files` then none).
int jvconParseOptions(int count, char** words, int full, char*** files);
void jvconPrintHelp(int extended);
void jvconIdentify(void);
void jvconSignalsInstall(void);

int jvconMode(void);
int jvconOutputFlavour(void);
int jvconDepthLimit(void);
int jvconDepthGet(void);
void jvconDepthSet(int depth);
const char* jvconVersionText(void);
unsigned jvconNamingFlags(void);
int jvconWorkerKind(void);
int jvconFlagGet(void);
void* jvconParentContext(void);
// Texts kept from the last parse (none when not given).
const char* jvconOutputBasePath(void);
const char* jvconOutputBaseName(void);
const char* jvconRecipeName(void);
const char* jvconWorkerAlias(void);
const char* jvconWorkerType(void);
// 1 when the spinner is drawn as a face (-Smiley).
int jvconSpinnerFace(void);

// Parent connection and status lines.

int jvconSocketsStart(void);
int jvconConnect(const char* host, int port);
int jvconPipeStart(void);
int jvconConnectionMode(void);
int jvconChildWrite(const void* bytes, int count);
void jvconParentPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void jvconTimeoutsSet(struct jrcpFile* recipe);
void jvconProgressStart(int kind, const char* label);
void jpgProgressTick(void);
void jvconProgressComplete(void);
void jvconOutputFileSet(const char* path);
int jvconAskFlip(int total, int flipped);
void jvconExitCleanup(void);

// Workgroup-manager access.

// Room of the name buffer given to jvconWgmAccess.
#define JVCON_WGM_NAME_MAX 1024

// 1 when the source can be read (its name through `file_name`), 0 after a reported error.
int jvconWgmAccess(struct jrcpFile* recipe, const char* source, const char* workspace,
                   const char* part, const char* form, char* name_buffer, const char** file_name,
                   const char** kind, void** cad_handle);
int jvconWgmLoad(struct jrcpFile* recipe);
void jvconWgmTerminate(void);

#ifdef __cplusplus
}
#endif
