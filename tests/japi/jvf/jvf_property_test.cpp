// Property sets and author states of a node: list order, owners, and the teardown of state
// trees (the sanitizer build reports anything left behind).
#include "jpg/jpg_attr.h"
#include "jvf/jvf_property.h"

#include <gtest/gtest.h>
#include <string.h>

namespace {

TEST(JvfPropertySet, ListOrderOwnersAndFree) {
    jvfNode node{};
    jvfPropertySet* a = jvfPropertySetCreate();
    jvfPropertySet* b = jvfPropertySetCreate();
    jvfPropertySet* c = jvfPropertySetCreate();
    jvfNodeAddPropertySet(&node, a);
    jvfNodeAddPropertySet(&node, b);
    jvfNodeAddPropertySet(&node, c);
    EXPECT_EQ(node.property_sets_first, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(node.property_sets_last, c);
    EXPECT_EQ(b->node, &node);
    // Freeing the last keeps the last reference right; freeing the middle keeps the chain.
    jvfPropertySetFree(c);
    EXPECT_EQ(node.property_sets_last, b);
    EXPECT_EQ(b->next, nullptr);
    jvfPropertySetFree(a);
    EXPECT_EQ(node.property_sets_first, b);
    EXPECT_EQ(node.property_sets_last, b);
    jvfPropertySetFree(b);
    EXPECT_EQ(node.property_sets_first, nullptr);
    EXPECT_EQ(node.property_sets_last, nullptr);
    jvfPropertySetFree(nullptr);
}

TEST(JvfPropertySet, NameAndPooledProperties) {
    jvfNode node{};
    jvfPropertySet* s = jvfPropertySetCreate();
    jvfNodeAddPropertySet(&node, s);
    jvfPropertySetSetName(s, "Material data");
    EXPECT_STREQ(s->name, "Material data");
    jvfPropertySetSetName(s, "Renamed");
    EXPECT_STREQ(s->name, "Renamed");
    jvfPropertySetAdd(nullptr, s, "density", "7.85");
    jvfPropertySetAdd(nullptr, s, "density", "8.0");
    jvfPropertySetAdd(nullptr, s, "supplier", "Velquist");
    jpgAttr* d = jpgAttrFindByName(&s->attributes, "density");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->count, 2);
    // Pooled texts: the same pointer as the pool answers for an equal text.
    EXPECT_EQ(d->values[0], jpgStrIntern("7.85", 0));
    EXPECT_STREQ(d->values[1], "8.0");
    jpgAttr* sup = jpgAttrFindByName(&s->attributes, "supplier");
    ASSERT_NE(sup, nullptr);
    EXPECT_STREQ(sup->values[0], "Velquist");
    jvfPropertySetFree(s);
}

TEST(JvfAuthorState, ListAndUnlink) {
    jvfNode node{};
    jvfAuthorState* a = jvfAuthorStateCreate();
    jvfAuthorState* b = jvfAuthorStateCreate();
    jvfNodeAddAuthorState(&node, a);
    jvfNodeAddAuthorState(&node, b);
    EXPECT_EQ(node.author_states_first, a);
    EXPECT_EQ(node.author_states_last, b);
    jvfAuthorStateUnlink(b);
    EXPECT_EQ(node.author_states_last, a);
    EXPECT_EQ(b->node, nullptr);
    jvfAuthorStateUnlink(b); // no longer in a list: nothing happens
    jvfNodeAddAuthorState(&node, b);
    EXPECT_EQ(a->next, b);
    jvfAuthorStateFree(a);
    EXPECT_EQ(node.author_states_first, b);
    jvfAuthorStateFree(b);
    EXPECT_EQ(node.author_states_first, nullptr);
    EXPECT_EQ(node.author_states_last, nullptr);
}

// A tree of two shots, one with a child take; entries nested two deep with properties, links
// and grouped records, every text owned.
jvfStateTree* build_tree() {
    jvfStateTree* tree = jvfStateTreeCreate();
    tree->buffer = malloc(64);
    jvfStateNode* shot1 = jvfStateNodeCreate(tree, nullptr);
    jvfStateNode* shot2 = jvfStateNodeCreate(tree, nullptr);
    shot1->texts[0] = strdup("shot 1");
    shot2->texts[1] = strdup("second text");
    jvfStateNode* take = jvfStateNodeCreate(nullptr, shot1);
    take->texts[2] = strdup("take");
    jvfGroupRecord* g = jvfStateNodeAddGroup(take, "group");
    jvfGroupRecordAddItem(g, "a", "b");
    jvfGroupRecordAddItem(g, "c", nullptr);
    jvfStateEntry* comp = jvfStateEntryCreate(take, nullptr);
    comp->texts[0] = strdup("component");
    jvfStateEntryAddProperty(comp, "visibility", "1");
    jvfStateEntryAddLink(comp, "link");
    jvfStateEntry* child = jvfStateEntryCreate(nullptr, comp);
    jvfStateEntryAddProperty(child, "position", "0 0 1");
    jvfStateEntryCreate(nullptr, child);
    return tree;
}

TEST(JvfStateTree, StructureAndOwners) {
    jvfStateTree* tree = build_tree();
    jvfStateNode* shot1 = tree->first;
    ASSERT_NE(shot1, nullptr);
    EXPECT_EQ(shot1->parent, tree);
    EXPECT_EQ(shot1->flags & JVF_STATE_IN_NODE, 0);
    jvfStateNode* take = shot1->child_first;
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(take->parent, shot1);
    EXPECT_TRUE(take->flags & JVF_STATE_IN_NODE);
    jvfStateEntry* comp = take->entries_first;
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->owner, take);
    EXPECT_EQ(comp->flags & JVF_ENTRY_IN_ENTRY, 0);
    EXPECT_EQ(comp->sub_first->owner, comp);
    EXPECT_TRUE(comp->sub_first->flags & JVF_ENTRY_IN_ENTRY);
    jvfStateTreeFree(tree);
}

TEST(JvfStateTree, FreeingInnerRecordsKeepsOwnerLists) {
    jvfStateTree* tree = build_tree();
    jvfStateNode* shot1 = tree->first;
    jvfStateNode* shot2 = shot1->next;
    // A top-level node freed from the tree's list: the last reference moves back.
    jvfStateNodeFree(shot2);
    EXPECT_EQ(tree->last, shot1);
    EXPECT_EQ(shot1->next, nullptr);
    // An entry taken out of its state node's list, and a sub-entry out of its entry's list.
    jvfStateNode* take = shot1->child_first;
    jvfStateEntry* comp = take->entries_first;
    jvfStateEntry* child = comp->sub_first;
    jvfStateEntryFree(child);
    EXPECT_EQ(comp->sub_first, nullptr);
    EXPECT_EQ(comp->sub_last, nullptr);
    jvfStateEntryFree(comp);
    EXPECT_EQ(take->entries_first, nullptr);
    EXPECT_EQ(take->entries_last, nullptr);
    // A child state node out of its parent's child list.
    jvfStateNodeFree(take);
    EXPECT_EQ(shot1->child_first, nullptr);
    EXPECT_EQ(shot1->child_last, nullptr);
    jvfStateTreeFree(tree);
}

TEST(JvfAuthorState, FreeTakesItsTreeAndTexts) {
    jvfNode node{};
    jvfAuthorState* s = jvfAuthorStateCreate();
    s->name = strdup("Presentation");
    s->text2 = strdup("note");
    s->index = 65535;
    s->tree = build_tree();
    jvfNodeAddAuthorState(&node, s);
    jvfAuthorStateFree(s);
    EXPECT_EQ(node.author_states_first, nullptr);
    jvfStateTreeFree(nullptr);
    jvfAuthorStateFree(nullptr);
}

} // namespace
