// Recipe library: the settings that steer one run of a converter program, loaded from the
// program's default recipe with its flavour, user and source overlays merged on top, read
// through typed readers with defaults; and the resolution of source file names by extension
// rules and search folders.
//
// All state (global values, search folders, compiled patterns) is process-wide and
// unsynchronised.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#include "jreg/jreg.h"
#include "jrx/jrx.h"

// One loaded recipe (allocated zero-filled, released with jrcpFileFree).
typedef struct jrcpFile {
    struct jregNode* registry; // the merged settings tree (owned)
    struct jregNode* settings; // the root's child "adapter", or none
    struct jregNode* filter;   // the root's child "filter"
    struct jregNode* split;    // the root's child "split"
    char* path;                // corrected path of the last recipe file merged at load time
    char* program;             // program the recipe was loaded for
    uint8_t overlayLoaded;     // a source overlay has been merged
    uint8_t addFilter;
    uint8_t addSplit;
    uint8_t saveAdded; // jrcpFileFree appends the added values to the file at `path`
} jrcpFile;

// Monitor bits of the "jrcp" channel.
#define JRCP_TRACE_OPEN 0x01
#define JRCP_TRACE_GLOBAL 0x02
#define JRCP_TRACE_FIND 0x10
#define JRCP_TRACE_RULES 0x20

// Default name of a source overlay file.
#define JRCP_OVERLAY_DEFAULT "vistr_overlay_recipe.rcp"

// Registers the "jrcp" channel once (after the registry library).
void jrcpInit(void);
int jrcpChannelIndex(void);

jrcpFile* jrcpFileLoad(const char* program, const char* userRecipe);
int jrcpFileLoadSourceOverlay(jrcpFile* recipe, const char* folder);
int jrcpFileFree(jrcpFile* recipe);

const char* jrcpGetText(struct jregNode* node, const char* key, const char* def);
int jrcpGetInt(struct jregNode* node, const char* key, int def);
double jrcpGetDouble(struct jregNode* node, const char* key, double def);
void jrcpSetValueByPath(struct jregNode* node, const char* path, const char* value);

// Process-wide values applied to every recipe loaded afterwards.
void jrcpGlobalSetValue(const char* path, const char* value);
int jrcpGlobalValueCount(void);
// The path and value of global value `index`; 0, or -1 for an index out of range.
int jrcpGlobalValueGet(int index, const char** path, const char** value);
// Process-wide search folders, consulted after the recipe's own.
int jrcpGlobalSearchPathCount(void);
const char* jrcpGlobalSearchPathGet(int index);

void jrcpFileApplyCharSets(jrcpFile* recipe);
double jrcpFileUnitFactor(jrcpFile* recipe);
char* jrcpFileStripExtension(jrcpFile* recipe, const char* name);
const char* jrcpFileSourceSubPath(jrcpFile* recipe, const char* path);
char* jrcpFileCreateSourceName(jrcpFile* recipe, const char* name, const char* workspace,
                               const char* part, const char* form);
char* jrcpFileFindSrcFileTest(const char* name, jrxPattern* pattern);
char* jrcpFileSearchTree(const char* name, const char* folder, int depth, jrxPattern* pattern);
char* jrcpFileFindSourceFile(jrcpFile* recipe, const char* name, const char* relatedPath);

#ifdef __cplusplus
}
#endif
