// Property sets and author states of assembly nodes, and the teardown of their state trees.
#include "jvf/jvf_property.h"
#include "jpg/jpg_block.h"
#include "jpg/jpg_list.h"
#include "jpg/jpg_output.h"

#include <stdlib.h>

namespace {

template <typename T>
T* jvfp_block() {
    return (T*)jpgBlockAlloc(JVF_CLASS_OF(T), 1);
}

template <typename T>
void jvfp_free_block(T* block) {
    jpgBlockFree(block, JVF_CLASS_OF(T));
}

void jvfp_group_free(jvfGroupRecord* g) {
    jvfGroupItem* item = g->items_first;
    while (item) {
        jvfGroupItem* next = item->next;
        free(item->texts[0]);
        free(item->texts[1]);
        jvfp_free_block(item);
        item = next;
    }
    free(g->text);
    jvfp_free_block(g);
}

} // namespace

extern "C" {

jvfPropertySet* jvfPropertySetCreate(void) {
    return jvfp_block<jvfPropertySet>();
}

jvfAuthorState* jvfAuthorStateCreate(void) {
    return jvfp_block<jvfAuthorState>();
}

jvfStateTree* jvfStateTreeCreate(void) {
    return jvfp_block<jvfStateTree>();
}

jvfStateNode* jvfStateNodeCreate(jvfStateTree* tree, jvfStateNode* parent) {
    if (!tree && !parent)
        return nullptr;
    jvfStateNode* n = jvfp_block<jvfStateNode>();
    if (parent) {
        n->parent = parent;
        n->flags |= JVF_STATE_IN_NODE;
        jpg_list_append(&parent->child_first, &parent->child_last, n);
    } else {
        n->parent = tree;
        jpg_list_append(&tree->first, &tree->last, n);
    }
    return n;
}

jvfStateEntry* jvfStateEntryCreate(jvfStateNode* node, jvfStateEntry* owner_entry) {
    if (!node && !owner_entry)
        return nullptr;
    jvfStateEntry* e = jvfp_block<jvfStateEntry>();
    if (owner_entry) {
        e->owner = owner_entry;
        e->flags |= JVF_ENTRY_IN_ENTRY;
        jpg_list_append(&owner_entry->sub_first, &owner_entry->sub_last, e);
    } else {
        e->owner = node;
        jpg_list_append(&node->entries_first, &node->entries_last, e);
    }
    return e;
}

jvfGroupRecord* jvfStateNodeAddGroup(jvfStateNode* node, const char* text) {
    if (!node)
        return nullptr;
    jvfGroupRecord* g = jvfp_block<jvfGroupRecord>();
    g->text = jpgStrdup(text);
    jpg_list_append(&node->groups_first, &node->groups_last, g);
    return g;
}

jvfGroupItem* jvfGroupRecordAddItem(jvfGroupRecord* group, const char* a, const char* b) {
    if (!group)
        return nullptr;
    jvfGroupItem* item = jvfp_block<jvfGroupItem>();
    item->texts[0] = jpgStrdup(a);
    item->texts[1] = jpgStrdup(b);
    jpg_list_append(&group->items_first, &group->items_last, item);
    return item;
}

jvfPropRecord* jvfStateEntryAddProperty(jvfStateEntry* entry, const char* name, const char* value) {
    if (!entry)
        return nullptr;
    jvfPropRecord* p = jvfp_block<jvfPropRecord>();
    p->name = jpgStrdup(name);
    p->value = jpgStrdup(value);
    jpg_list_append(&entry->props_first, &entry->props_last, p);
    return p;
}

jvfLinkRecord* jvfStateEntryAddLink(jvfStateEntry* entry, const char* text) {
    if (!entry)
        return nullptr;
    jvfLinkRecord* l = jvfp_block<jvfLinkRecord>();
    l->text = jpgStrdup(text);
    jpg_list_append(&entry->links_first, &entry->links_last, l);
    return l;
}

void jvfNodeAddPropertySet(jvfNode* node, jvfPropertySet* set) {
    if (!node || !set)
        return;
    jpg_list_append(&node->property_sets_first, &node->property_sets_last, set);
    set->node = node;
}

void jvfPropertySetSetName(jvfPropertySet* set, const char* text) {
    if (!set)
        return;
    char* copy = jpgStrdup(text);
    free(set->name);
    set->name = copy;
}

void jvfPropertySetAdd(struct jvfFile* file, jvfPropertySet* set, const char* name,
                       const char* value) {
    (void)file;
    if (!set || !name || !value)
        return;
    jpgAttrKey* key = jpgAttrKeyGet(name, 1);
    const char* pooled = jpgStrIntern(value, 1);
    if (key && pooled)
        jpgAttrAdd(&set->attributes, key, pooled);
}

void jvfPropertySetFree(jvfPropertySet* set) {
    if (!set)
        return;
    if (set->node)
        jpg_list_remove(&set->node->property_sets_first, &set->node->property_sets_last, set);
    set->node = nullptr;
    free(set->name);
    jpgAttrSetClear(&set->attributes);
    jvfp_free_block(set);
}

void jvfNodeAddAuthorState(jvfNode* node, jvfAuthorState* state) {
    if (!node || !state)
        return;
    jpg_list_append(&node->author_states_first, &node->author_states_last, state);
    state->node = node;
}

void jvfAuthorStateUnlink(jvfAuthorState* state) {
    if (!state || !state->node)
        return;
    jpg_list_remove(&state->node->author_states_first, &state->node->author_states_last, state);
    state->node = nullptr;
}

void jvfAuthorStateFree(jvfAuthorState* state) {
    if (!state)
        return;
    jvfAuthorStateUnlink(state);
    free(state->name);
    free(state->text2);
    jvfStateTreeFree(state->tree);
    jvfp_free_block(state);
}

void jvfStateEntryFree(jvfStateEntry* entry) {
    if (!entry)
        return;
    if (entry->owner) {
        if (entry->flags & JVF_ENTRY_IN_ENTRY) {
            jvfStateEntry* o = (jvfStateEntry*)entry->owner;
            jpg_list_remove(&o->sub_first, &o->sub_last, entry);
        } else {
            jvfStateNode* o = (jvfStateNode*)entry->owner;
            jpg_list_remove(&o->entries_first, &o->entries_last, entry);
        }
        entry->owner = nullptr;
    }
    while (entry->sub_first)
        jvfStateEntryFree(entry->sub_first); // unlinks itself
    jvfPropRecord* p = entry->props_first;
    while (p) {
        jvfPropRecord* next = p->next;
        free(p->name);
        free(p->value);
        jvfp_free_block(p);
        p = next;
    }
    jvfLinkRecord* l = entry->links_first;
    while (l) {
        jvfLinkRecord* next = l->next;
        free(l->text);
        jvfp_free_block(l);
        l = next;
    }
    free(entry->texts[0]);
    free(entry->texts[1]);
    jvfp_free_block(entry);
}

void jvfStateNodeFree(jvfStateNode* node) {
    if (!node)
        return;
    if (node->parent) {
        if (node->flags & JVF_STATE_IN_NODE) {
            jvfStateNode* p = (jvfStateNode*)node->parent;
            jpg_list_remove(&p->child_first, &p->child_last, node);
        } else {
            jvfStateTree* t = (jvfStateTree*)node->parent;
            jpg_list_remove(&t->first, &t->last, node);
        }
        node->parent = nullptr;
    }
    jvfGroupRecord* g = node->groups_first;
    while (g) {
        jvfGroupRecord* next = g->next;
        jvfp_group_free(g);
        g = next;
    }
    node->groups_first = node->groups_last = nullptr;
    while (node->entries_first)
        jvfStateEntryFree(node->entries_first);
    while (node->child_first)
        jvfStateNodeFree(node->child_first);
    for (char* t : node->texts)
        free(t);
    jvfp_free_block(node);
}

void jvfStateTreeFree(jvfStateTree* tree) {
    if (!tree)
        return;
    while (tree->first)
        jvfStateNodeFree(tree->first);
    free(tree->buffer);
    jvfp_free_block(tree);
}

} // extern "C"
