// The node record of the assembly structure: one node per library file, part or instance,
// linked into a tree. Readers fill nodes and attach shapes; writers read them.
//
// The tree operations and shape building belong to the assembly structure library; this header
// fixes the record so that the property sets and author states of a node can be kept on it.
#pragma once

#include "jpg/jpg_attr.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct jvfSource;
struct jvfFile;
struct jglShape;
struct jvfPropertySet;
struct jvfAuthorState;

// Node flags.
#define JVF_NODE_CHILD 0x2
#define JVF_NODE_TOP_LIBRARY 0x4
#define JVF_NODE_SHAPE_WRITTEN 0x400

typedef struct jvfNode {
    char* identifier;
    char* name;
    struct jvfSource* source;
    jpgAttrSet attributes;
    struct jvfPropertySet* property_sets_first;
    struct jvfPropertySet* property_sets_last;
    int16_t shape_index;
    char* shape_file;
    struct jglShape* shape;
    float box_min[3];
    float box_max[3];
    double transform[4][4];
    void* links;
    void* levels_of_detail;
    struct jvfAuthorState* author_states_first;
    struct jvfAuthorState* author_states_last;
    int32_t flags;
    struct jvfNode* instance;
    struct jvfNode* first_child;
    struct jvfNode* last_child;
    struct jvfNode* next;
    struct jvfNode* parent;
    struct jvfFile* file;
} jvfNode;

#ifdef __cplusplus
}
#endif
