// Property sets and author states of an assembly node: the lists that the structure and
// author-state readers fill and the writers consume, and the order in which they and their
// state trees are torn down.
//
// Every list keeps its first and last member; every member points back to its owner.
#pragma once

#include "jpg/jpg_attr.h"
#include "jvf/jvf_node.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A named group of name/value properties.
typedef struct jvfPropertySet {
    struct jvfPropertySet* next;
    jvfNode* node;
    jpgAttrSet attributes;
    char* name; // owned
} jvfPropertySet;

typedef struct jvfPropRecord {
    struct jvfPropRecord* next;
    char* name;  // owned
    char* value; // owned
} jvfPropRecord;

typedef struct jvfLinkRecord {
    struct jvfLinkRecord* next;
    char* text; // owned
} jvfLinkRecord;

typedef struct jvfGroupItem {
    struct jvfGroupItem* next;
    char* texts[2]; // owned
} jvfGroupItem;

typedef struct jvfGroupRecord {
    struct jvfGroupRecord* next;
    char* text; // owned
    jvfGroupItem* items_first;
    jvfGroupItem* items_last;
} jvfGroupRecord;

// Entry flag: the owner is an entry (its sub-entry list) rather than a state node.
#define JVF_ENTRY_IN_ENTRY 0x1

typedef struct jvfStateEntry {
    struct jvfStateEntry* next;
    struct jvfStateEntry* sub_first;
    struct jvfStateEntry* sub_last;
    void* owner;    // a jvfStateNode, or a jvfStateEntry with JVF_ENTRY_IN_ENTRY
    char* texts[2]; // owned
    jvfPropRecord* props_first;
    jvfPropRecord* props_last;
    jvfLinkRecord* links_first;
    jvfLinkRecord* links_last;
    uint8_t flags;
} jvfStateEntry;

// State node flag: the parent is a state node (its child list) rather than the tree.
#define JVF_STATE_IN_NODE 0x4

typedef struct jvfStateNode {
    struct jvfStateNode* next;
    void* parent; // the jvfStateTree, or a jvfStateNode with JVF_STATE_IN_NODE
    uint8_t flags;
    char* texts[3]; // owned
    jvfGroupRecord* groups_first;
    jvfGroupRecord* groups_last;
    jvfStateEntry* entries_first;
    jvfStateEntry* entries_last;
    struct jvfStateNode* child_first;
    struct jvfStateNode* child_last;
} jvfStateNode;

typedef struct jvfStateTree {
    jvfStateNode* first;
    jvfStateNode* last;
    void* buffer; // owned
} jvfStateTree;

typedef struct jvfAuthorState {
    struct jvfAuthorState* next;
    jvfNode* node;
    jvfStateTree* tree; // owned
    char* name;         // owned, UTF-8
    char* text2;        // owned
    uint16_t index;
    uint8_t flag;
} jvfAuthorState;

// Block pool classes of the records (from their sizes).
#define JVF_CLASS_OF(record) ((int)((sizeof(record) + 7) / 8))

// Zeroed records from their pools.
jvfPropertySet* jvfPropertySetCreate(void);
jvfAuthorState* jvfAuthorStateCreate(void);
jvfStateTree* jvfStateTreeCreate(void);
// A state node appended to `parent`'s children, or, when `parent` is null, to the tree's
// top-level list.
jvfStateNode* jvfStateNodeCreate(jvfStateTree* tree, jvfStateNode* parent);
// An entry appended to `owner_entry`'s sub-entries, or, when it is null, to the state node's
// entries.
jvfStateEntry* jvfStateEntryCreate(jvfStateNode* node, jvfStateEntry* owner_entry);
// Records appended to their owner's list, texts copied.
jvfGroupRecord* jvfStateNodeAddGroup(jvfStateNode* node, const char* text);
jvfGroupItem* jvfGroupRecordAddItem(jvfGroupRecord* group, const char* a, const char* b);
jvfPropRecord* jvfStateEntryAddProperty(jvfStateEntry* entry, const char* name, const char* value);
jvfLinkRecord* jvfStateEntryAddLink(jvfStateEntry* entry, const char* text);

void jvfNodeAddPropertySet(jvfNode* node, jvfPropertySet* set);
void jvfPropertySetSetName(jvfPropertySet* set, const char* text);
void jvfPropertySetAdd(struct jvfFile* file, jvfPropertySet* set, const char* name,
                       const char* value);
void jvfPropertySetFree(jvfPropertySet* set);
void jvfNodeAddAuthorState(jvfNode* node, jvfAuthorState* state);
void jvfAuthorStateUnlink(jvfAuthorState* state);
void jvfAuthorStateFree(jvfAuthorState* state);
void jvfStateTreeFree(jvfStateTree* tree);
// Unlink a state node or entry from its owner's list, and free it with everything below it.
void jvfStateNodeFree(jvfStateNode* node);
void jvfStateEntryFree(jvfStateEntry* entry);

#ifdef __cplusplus
}
#endif
