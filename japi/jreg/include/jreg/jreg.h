// Settings registry: trees of named settings read from plain-text registry files.
//
// A registry is a tree of nodes; each node has a name, an ordered list of named text values
// and a list of children sorted by name. Names compare case-insensitively; lookups find the
// first of equal names. A registry handle is its root node (the node whose root field points
// to itself).
//
// File format, one line at a time (lines end at LF; CR is dropped; NUL or Ctrl-Z ends the file;
// a line keeps its first JREG_LINE_MAX bytes):
//   ; comment
//   #include=<file name with ${VARIABLE} expansion>
//   node/path                 creates the nodes
//   node/path/name=value      sets a value (backslash takes the next byte literally)
//   name=value                a value of the root
// Path components are separated by '/' outside square brackets. Nothing is trimmed.
//
// An include names a regular file; anything else (a folder, a device, a pipe) is reported as a
// file that cannot be opened (3000). Includes nest at most JREG_INCLUDE_DEPTH deep, so a file that
// includes itself stops there with error 3024; an expanded include name longer than
// JREG_INCLUDE_NAME_MAX - 1 bytes is error 3023. Both drop the directive's line and reading goes
// on.
//
// Errors are reported through jpgErrorReport with severity 1; see the codes below.
// Not thread-safe: a registry belongs to the thread that opened it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define JREG_LINE_MAX 4096
#define JREG_INCLUDE_NAME_MAX 1024
#define JREG_INCLUDE_DEPTH 32
#define JREG_PATH_MAX 2048 // node path of an appended line, terminator included

// Error codes.
#define JREG_ERR_OPEN 3000           // "Failed to open registry file \"%s\".\n"
#define JREG_ERR_OPEN_INVALID 3001   // jregOpen given a node that is not a root
#define JREG_ERR_CLOSE_INVALID 3002  // jregClose given null or a non-root
#define JREG_ERR_APPEND_INVALID 3007 // jregAppendAddedValues given null or a non-root
#define JREG_ERR_APPEND_OPEN 3008    // the append file cannot be opened
#define JREG_ERR_APPEND_PATH 3010    // a node path longer than JREG_PATH_MAX - 1 bytes
#define JREG_ERR_ADD_CHILD 3012      // ijregNodeAddChild given null
#define JREG_ERR_NODE_INVALID 3013   // jregNodeGetCreateChildFromName given a null node
#define JREG_ERR_PATH_INVALID 3014   // a path without components
#define JREG_ERR_GET_VALUE 3016      // jregNodeGetValue given a null node or name
#define JREG_ERR_SET_VALUE 3017      // jregNodeSetValue given a null node or name
#define JREG_ERR_CREATE_NODE 3018    // ijregNodeCreate given a null name
#define JREG_ERR_FIND_NODE 3019      // value lookup on a null node
#define JREG_ERR_FIND_NAME 3020      // value lookup with a null name
#define JREG_ERR_DIRECTIVE 3021      // a '#' line that is not "#include="
#define JREG_ERR_INCLUDE_BRACE 3022  // '${' without '}' in an include name
#define JREG_ERR_INCLUDE_LONG 3023   // an include name too long after expansion
#define JREG_ERR_INCLUDE_DEPTH 3024  // includes nested deeper than JREG_INCLUDE_DEPTH

// Monitor bits of the "jreg" channel.
#define JREG_MON_APPEND 0x04
#define JREG_MON_OPEN 0x20
#define JREG_MON_LINES 0x40
#define JREG_MON_VALUES 0x100

typedef struct jregValue jregValue;

typedef struct jregNode {
    struct jregNode* next;       // next sibling; null for the last
    struct jregNode* firstChild; // children sorted by name
    struct jregNode* parent;     // null for the root and for a detached node
    struct jregNode* root;       // the tree's root; the root points to itself
    jregValue* firstValue;       // values in insertion order
    char name[1];                // the name as first created (allocated to its length)
} jregNode;

struct jregValue {
    jregNode* owner;
    jregValue* next;
    char* text;    // owned copy; null until first set
    uint8_t added; // written by jregAppendAddedValues when not 0
    char name[1];  // the name as first created (allocated to its length)
};

// Registers the "jreg" monitor channel once.
void jregInit(void);

jregNode* jregOpen(jregNode* registry, const char* path);
int jregClose(jregNode* registry);
jregNode* jregNodeGetCreateChildFromName(jregNode* node, const char* path, int create);
jregValue* jregNodeGetValue(jregNode* node, const char* name, const char** textOut);
jregValue* jregNodeSetValue(jregNode* node, const char* name, const char* text);
int jregAppendAddedValues(jregNode* registry, const char* path);

// Operations shared with the recipe library.
jregValue* ijregNodeSetValueCreate(jregNode* node, const char* name, const char* text);
jregNode* ijregNodeCreate(const char* name);
void ijregNodeAddChild(jregNode* parent, jregNode* child);
void ijregNodeUnlink(jregNode* node);
jregNode* ijregNodeFindChild(jregNode* node, const char* name);
jregValue* ijregNodeFindValue(jregNode* node, const char* name);
jregValue* ijregValueCreate(const char* name);
void ijregNodeAppendValue(jregNode* node, jregValue* value);
// Frees a detached node with its subtree.
void ijregNodeFree(jregNode* node);
// The components of a path as one block to free(): a null-terminated array of pointers into
// the cut copy that follows it. Null for a null or empty path.
char** ijregSplitPath(const char* path);
// Names from the root's child down to `node`, joined by '/', into a buffer of JREG_PATH_MAX;
// 0, or -1 when the path does not fit.
int ijregNodePath(const jregNode* node, char* buffer);
char* ijregEscape(const char* text);
char* ijregUnescape(const char* text);
void ijregProcessLine(char* line, jregNode* registry);

#ifdef __cplusplus
}
#endif
