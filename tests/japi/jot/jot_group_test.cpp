// Objects and groups: the newest-first object chain, group lookup by key, switch and position,
// copies with and without a matrix, and the group operations that select by key.
#include "jot/jot.h"

#include "jpg/jpg_block.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

struct Tree {
    jotOctree* octree = jotOctreeCreate();
    ~Tree() {
        while (octree->objects)
            jotObjectDelete(octree->objects);
        jotCellFree(octree, octree->root);
        jpgBlockFree(octree, JOT_CLASS(jotOctree));
    }
    jotVertex* v(float x, float y, float z) {
        float p[3] = {x, y, z};
        return jotVertexInsert(octree, 0, p, nullptr, nullptr, nullptr);
    }
    jotObject* object() {
        jotObject* o = jotObjectAlloc();
        jotObjectLink(octree, o);
        return o;
    }
    // A unit square of two triangles at height z in the group.
    void square(jotGroup* g, float z, void* appearance = nullptr) {
        jotMesh* m = jotMeshFind(g, appearance, 0);
        jotVertex* a = v(0, 0, z);
        jotVertex* b = v(1, 0, z);
        jotVertex* c = v(1, 1, z);
        jotVertex* d = v(0, 1, z);
        jotTriangleAdd(octree, m, a, b, c);
        jotTriangleAdd(octree, m, a, c, d);
    }
};

TEST(JotObject, ChainNewestFirstAndUnlink) {
    Tree t;
    jotObject* o1 = t.object();
    jotObject* o2 = t.object();
    jotObject* o3 = t.object();
    EXPECT_EQ(t.octree->objects, o3);
    EXPECT_EQ(o3->older, o2);
    EXPECT_EQ(o2->older, o1);
    EXPECT_EQ(o1->newer, o2);
    // Unlinking the middle joins its neighbours.
    jotObjectUnlink(o2);
    EXPECT_EQ(o3->older, o1);
    EXPECT_EQ(o1->newer, o3);
    EXPECT_EQ(o2->octree, nullptr);
    // Deleting the newest makes the next older one the newest.
    jotObjectDelete(o3);
    EXPECT_EQ(t.octree->objects, o1);
    EXPECT_EQ(o1->newer, nullptr);
    jotObjectDelete(o2); // not linked: unlink does nothing
    EXPECT_EQ(t.octree->objects, o1);
}

TEST(JotGroup, GetMatchesKeySwitchAndPosition) {
    Tree t;
    jotObject* o = t.object();
    jotGroup* g = jotGroupGet(o, 1.0f, -1.0f, nullptr);
    EXPECT_EQ(g->switch_value, -1.0f);
    EXPECT_EQ(g->object, o);
    EXPECT_EQ(jotGroupGet(o, 1.0f, -1.0f, nullptr), g);
    float pos[3] = {1, 2, 3};
    jotGroup* gp = jotGroupGet(o, 1.0f, -1.0f, pos);
    EXPECT_NE(gp, g);
    EXPECT_EQ(gp->has_position, 1);
    EXPECT_EQ(jotGroupGet(o, 1.0f, -1.0f, pos), gp);
    jotGroup* gs = jotGroupGet(o, 1.0f, 0.5f, nullptr);
    EXPECT_NE(gs, g);
    jotGroup* g2 = jotGroupGet(o, 2.0f, -1.0f, nullptr);
    // Created groups are appended in order.
    std::vector<jotGroup*> order;
    for (jotGroup* x = o->groups; x; x = x->next)
        order.push_back(x);
    EXPECT_EQ(order, (std::vector<jotGroup*>{g, gp, gs, g2}));
    // Append moves a group from its object to the end of another.
    jotObject* o2 = t.object();
    jotGroup* other = jotGroupGet(o2, 7.0f, -1.0f, nullptr);
    jotGroupAppend(o2, gp);
    EXPECT_EQ(other->next, gp);
    EXPECT_EQ(gp->object, o2);
    EXPECT_EQ(g->next, gs);
}

TEST(JotGroup, CopyKeepsOrderKeysAndTransforms) {
    Tree t;
    jotObject* o = t.object();
    float pos[3] = {1, 0, 0};
    jotGroup* g1 = jotGroupGet(o, 1.0f, -1.0f, nullptr);
    jotGroup* g2 = jotGroupGet(o, 2.0f, 3.0f, pos);
    g2->flags = 5;
    t.square(g1, 0);
    t.square(g2, 1);
    int appearance;
    t.square(g2, 2, &appearance);
    jotObject* plain = jotObjectCopy(t.octree, o, nullptr);
    EXPECT_EQ(t.octree->objects, plain);
    ASSERT_NE(plain->groups, nullptr);
    EXPECT_EQ(plain->groups->key, 1.0f);
    ASSERT_NE(plain->groups->next, nullptr);
    jotGroup* c2 = plain->groups->next;
    EXPECT_EQ(c2->key, 2.0f);
    EXPECT_EQ(c2->switch_value, 3.0f);
    EXPECT_EQ(c2->flags, 5);
    EXPECT_EQ(c2->has_position, 1);
    EXPECT_EQ(c2->position[0], 1.0f);
    EXPECT_EQ(c2->next, nullptr);
    // Meshes keep their order and appearance; copies stand on the same points without matrix.
    ASSERT_NE(c2->meshes, nullptr);
    EXPECT_EQ(c2->meshes->appearance, g2->meshes->appearance);
    EXPECT_EQ(c2->meshes->next->appearance, g2->meshes->next->appearance);
    EXPECT_EQ(c2->meshes->triangle_count, 2);
    EXPECT_EQ(c2->meshes->triangles->v[0]->point, g2->meshes->triangles->v[0]->point);
    // With a matrix: translation by (0, 0, 10) and the position moved the same way.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1};
    jotObject* moved = jotObjectCopy(t.octree, o, m);
    jotGroup* m2 = moved->groups->next;
    EXPECT_EQ(m2->position[2], 10.0f);
    std::set<float> zs;
    for (jotMesh* mesh = m2->meshes; mesh; mesh = mesh->next)
        for (jotTriangle* tr = mesh->triangles; tr; tr = tr->next)
            for (jotVertex* v : tr->v)
                zs.insert(v->point->xyz[2]);
    EXPECT_EQ(zs, (std::set<float>{11.0f, 12.0f}));
    // Triangle order is kept: the newest of the source is the newest of the copy.
    const float* src0 = g1->meshes->triangles->v[1]->point->xyz;
    const float* cpy0 = moved->groups->meshes->triangles->v[1]->point->xyz;
    EXPECT_EQ(cpy0[0], src0[0]);
    EXPECT_EQ(cpy0[1], src0[1]);
}

TEST(JotGroup, SelectionByKey) {
    Tree t;
    jotObject* o1 = t.object();
    jotObject* o2 = t.object();
    jotGroup* a = jotGroupGet(o1, 1.0f, -1.0f, nullptr);
    jotGroup* b = jotGroupGet(o1, 2.0f, -1.0f, nullptr);
    jotGroup* c = jotGroupGet(o2, 1.0f, -1.0f, nullptr);
    t.square(a, 0);
    t.square(b, 1);
    t.square(c, 2);
    t.square(c, 3, &t);
    // Objects newest first: o2's group comes first.
    EXPECT_EQ(jotFindGroup(t.octree, 1.0f), c);
    EXPECT_EQ(jotNextGroup(t.octree, c, 1.0f), a);
    EXPECT_EQ(jotNextGroup(t.octree, a, 1.0f), nullptr);
    EXPECT_EQ(jotGroupTriangleCount(t.octree, 1.0f), 6);
    EXPECT_EQ(jotGroupTriangleCount(t.octree, 2.0f), 2);
    EXPECT_EQ(jotGroupTriangleCount(t.octree, JOT_ALL_GROUPS), 8);
    EXPECT_EQ(jotGroupTriangleCount(t.octree, 5.0f), 0);
    // The triangle walk visits exactly the selected triangles, once each.
    std::set<jotTriangle*> seen;
    int visits = 0;
    for (jotTriangle* tr = jotFirstTriangle(t.octree, 1.0f); tr;
         tr = jotNextTriangle(t.octree, 1.0f, tr)) {
        seen.insert(tr);
        ++visits;
        EXPECT_EQ(tr->mesh->group->key, 1.0f);
    }
    EXPECT_EQ(visits, 6);
    EXPECT_EQ(seen.size(), 6u);
    jotGroupSetTriangleMarks(t.octree, JOT_ALL_GROUPS, 9);
    jotGroupClearTriangleMarks(t.octree, 2.0f);
    EXPECT_EQ(b->meshes->triangles->work, 0);
    EXPECT_EQ(a->meshes->triangles->work, 9);
    // Keys in order.
    EXPECT_EQ(jotNextGroupKey(t.octree, JOT_NO_GROUP), 1.0f);
    EXPECT_EQ(jotNextGroupKey(t.octree, 1.0f), 2.0f);
    EXPECT_EQ(jotNextGroupKey(t.octree, 2.0f), JOT_NO_GROUP);
    jotGroupSetSwitch(t.octree, 1.0f, 4.0f);
    EXPECT_EQ(a->switch_value, 4.0f);
    EXPECT_EQ(c->switch_value, 4.0f);
    EXPECT_EQ(b->switch_value, -1.0f);
    jotGroupSetKey(t.octree, 2.0f, 3.0f);
    EXPECT_EQ(b->key, 3.0f);
    jotGroupDelete(t.octree, 1.0f);
    EXPECT_EQ(o1->groups, b);
    EXPECT_EQ(o2->groups, nullptr);
    EXPECT_EQ(jotGroupTriangleCount(t.octree, JOT_ALL_GROUPS), 2);
}

TEST(JotGroup, LineCountAndClearLists) {
    Tree t;
    jotObject* o = t.object();
    jotGroup* g = jotGroupGet(o, 0.0f, -1.0f, nullptr);
    jotMesh* m = jotMeshFind(g, nullptr, 0);
    jotLineAdd(t.octree, m, t.v(0, 0, 0), t.v(1, 0, 0));
    jotLineAdd(t.octree, m, t.v(1, 0, 0), t.v(2, 0, 0));
    EXPECT_EQ(jotGroupLineCount(t.octree, 0.0f), 2);
    m->list_valid = JOT_LISTS_TRIANGLES | JOT_LISTS_LINES;
    jotGroupClearLists(t.octree, 0.0f, JOT_LISTS_LINES);
    EXPECT_EQ(m->list_valid, JOT_LISTS_TRIANGLES);
}

} // namespace
