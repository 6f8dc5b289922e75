// Objects and groups of the octree mesh store, and the operations that select groups by key.
#include "jot_internal.h"

#include "jm/jpg_matrix.h"

#include <math.h>

namespace {

// Copies the mesh's primitives into `to`, oldest first so that the copies keep the order.
void jot_mesh_copy(jotOctree* octree, jotMesh* to, const jotMesh* from, const float matrix[16]) {
    const jotTriangle* t = from->triangles;
    while (t && t->next)
        t = t->next;
    for (; t; t = t->prev)
        jotTriangleAdd(octree, to, jotVertexCopy(octree, t->v[0], matrix),
                       jotVertexCopy(octree, t->v[1], matrix),
                       jotVertexCopy(octree, t->v[2], matrix));
    const jotLine* l = from->lines;
    while (l && l->next)
        l = l->next;
    for (; l; l = l->prev)
        jotLineAdd(octree, to, jotVertexCopy(octree, l->v[0], matrix),
                   jotVertexCopy(octree, l->v[1], matrix));
    const jotPointPrim* p = from->points;
    while (p && p->next)
        p = p->next;
    for (; p; p = p->prev)
        jotPointPrimAdd(octree, to, jotVertexCopy(octree, p->vertex, matrix));
    const jotMarker* m = from->markers;
    while (m && m->next)
        m = m->next;
    for (; m; m = m->prev) {
        jotMarker* c = jotMarkerAdd(octree, to, jotVertexCopy(octree, m->vertex, matrix), m->vec1,
                                    m->vec2, m->text);
        c->flags = m->flags;
    }
}

} // namespace

extern "C" {

// ---- Objects ----

jotObject* jotObjectAlloc(void) {
    return JOT_NEW(jotObject);
}

void jotObjectLink(jotOctree* octree, jotObject* object) {
    jotObjectUnlink(object);
    object->octree = octree;
    object->newer = nullptr;
    object->older = octree->objects;
    if (octree->objects)
        octree->objects->newer = object;
    octree->objects = object;
}

void jotObjectUnlink(jotObject* object) {
    jotOctree* octree = object->octree;
    if (!octree)
        return;
    if (object->older)
        object->older->newer = object->newer;
    if (object->newer)
        object->newer->older = object->older;
    else if (octree->objects == object)
        octree->objects = object->older;
    object->newer = object->older = nullptr;
    object->octree = nullptr;
}

void jotObjectDelete(jotObject* object) {
    jotObjectUnlink(object);
    while (object->groups)
        jotGroupDestroy(object->groups);
    JOT_FREE(object, jotObject);
}

jotObject* jotObjectCopy(jotOctree* octree, const jotObject* source, const float matrix[16]) {
    jotObject* copy = jotObjectAlloc();
    jotObjectLink(octree, copy);
    for (const jotGroup* g = source->groups; g; g = g->next)
        jotGroupAppend(copy, jotGroupCopy(octree, g, matrix));
    return copy;
}

// ---- Groups ----

jotGroup* jotGroupAlloc(void) {
    jotGroup* g = JOT_NEW(jotGroup);
    g->switch_value = -1.0f;
    return g;
}

void jotGroupUnlink(jotGroup* group) {
    if (jotObject* o = group->object) {
        for (jotGroup** at = &o->groups; *at; at = &(*at)->next) {
            if (*at == group) {
                *at = group->next;
                break;
            }
        }
    }
    group->next = nullptr;
    group->object = nullptr;
}

void jotGroupDestroy(jotGroup* group) {
    jotGroupUnlink(group);
    while (group->meshes)
        jotMeshDelete(group->meshes);
    JOT_FREE(group, jotGroup);
}

void jotGroupAppend(jotObject* object, jotGroup* group) {
    jotGroupUnlink(group);
    jotGroup** at = &object->groups;
    while (*at)
        at = &(*at)->next;
    *at = group;
    group->object = object;
}

jotGroup* jotGroupGet(jotObject* object, float key, float switch_value, const float position[3]) {
    for (jotGroup* g = object->groups; g; g = g->next) {
        if (g->key != key || g->switch_value != switch_value)
            continue;
        if (position ? (g->has_position && memcmp(g->position, position, sizeof g->position) == 0)
                     : !g->has_position)
            return g;
    }
    jotGroup* g = jotGroupAlloc();
    g->key = key;
    g->switch_value = switch_value;
    if (position) {
        memcpy(g->position, position, sizeof g->position);
        g->has_position = 1;
    }
    jotGroupAppend(object, g);
    return g;
}

jotGroup* jotGroupCopy(jotOctree* octree, const jotGroup* source, const float matrix[16]) {
    jotGroup* g = jotGroupAlloc();
    g->key = source->key;
    g->switch_value = source->switch_value;
    g->flags = source->flags;
    g->has_position = source->has_position;
    memcpy(g->position, source->position, sizeof g->position);
    if (matrix)
        jpgPointTransformFloat(g->position, g->position, matrix);
    // Meshes are newest first: copy from the oldest so that the copy lists them alike.
    const jotMesh* m = source->meshes;
    while (m && m->next)
        m = m->next;
    for (; m; m = ijotMeshBefore(source, m)) {
        jotMesh* to = jotMeshFind(g, m->appearance, m->attr_flags);
        jot_mesh_copy(octree, to, m, matrix);
    }
    return g;
}

// ---- Selection by key ----

jotGroup* jotNextGroup(jotOctree* octree, jotGroup* group, float key) {
    jotObject* o;
    jotGroup* g;
    if (group) {
        o = group->object;
        g = group->next;
    } else {
        o = octree->objects;
        g = o ? o->groups : nullptr;
    }
    while (o) {
        for (; g; g = g->next)
            if (ijotKeySelects(key, g))
                return g;
        o = o->older;
        g = o ? o->groups : nullptr;
    }
    return nullptr;
}

jotGroup* jotFindGroup(jotOctree* octree, float key) {
    return jotNextGroup(octree, nullptr, key);
}

static jotTriangle* jot_first_from_mesh(jotOctree* octree, float key, jotGroup* g, jotMesh* m) {
    while (g) {
        for (; m; m = m->next)
            if (m->triangles)
                return m->triangles;
        g = jotNextGroup(octree, g, key);
        m = g ? g->meshes : nullptr;
    }
    return nullptr;
}

jotTriangle* jotFirstTriangle(jotOctree* octree, float key) {
    jotGroup* g = jotFindGroup(octree, key);
    return jot_first_from_mesh(octree, key, g, g ? g->meshes : nullptr);
}

jotTriangle* jotNextTriangle(jotOctree* octree, float key, jotTriangle* triangle) {
    if (triangle->next)
        return triangle->next;
    return jot_first_from_mesh(octree, key, triangle->mesh->group, triangle->mesh->next);
}

int jotGroupTriangleCount(jotOctree* octree, float key) {
    int n = 0;
    for (jotGroup* g = jotFindGroup(octree, key); g; g = jotNextGroup(octree, g, key))
        for (jotMesh* m = g->meshes; m; m = m->next)
            n += m->triangle_count;
    return n;
}

int jotGroupLineCount(jotOctree* octree, float key) {
    int n = 0;
    for (jotGroup* g = jotFindGroup(octree, key); g; g = jotNextGroup(octree, g, key))
        for (jotMesh* m = g->meshes; m; m = m->next)
            for (jotLine* l = m->lines; l; l = l->next)
                ++n;
    return n;
}

void jotGroupSetTriangleMarks(jotOctree* octree, float key, int value) {
    for (jotGroup* g = jotFindGroup(octree, key); g; g = jotNextGroup(octree, g, key))
        for (jotMesh* m = g->meshes; m; m = m->next)
            for (jotTriangle* t = m->triangles; t; t = t->next)
                t->work = value;
}

void jotGroupClearTriangleMarks(jotOctree* octree, float key) {
    jotGroupSetTriangleMarks(octree, key, 0);
}

void jotGroupClearLineMarks(jotOctree* octree, float key) {
    for (jotGroup* g = jotFindGroup(octree, key); g; g = jotNextGroup(octree, g, key))
        for (jotMesh* m = g->meshes; m; m = m->next)
            for (jotLine* l = m->lines; l; l = l->next)
                l->work = 0;
}

float jotNextGroupKey(jotOctree* octree, float value) {
    float best = JOT_NO_GROUP;
    bool found = false;
    for (jotGroup* g = jotFindGroup(octree, JOT_ALL_GROUPS); g;
         g = jotNextGroup(octree, g, JOT_ALL_GROUPS)) {
        if (value != JOT_NO_GROUP && !(g->key > value))
            continue;
        if (!found || g->key < best) {
            best = g->key;
            found = true;
        }
    }
    return best;
}

void jotGroupDelete(jotOctree* octree, float key) {
    jotGroup* g = jotFindGroup(octree, key);
    while (g) {
        jotGroup* next = jotNextGroup(octree, g, key);
        jotGroupDestroy(g);
        g = next;
    }
}

void jotGroupClearLists(jotOctree* octree, float key, int which) {
    for (jotGroup* g = jotFindGroup(octree, key); g; g = jotNextGroup(octree, g, key))
        for (jotMesh* m = g->meshes; m; m = m->next)
            jotMeshClearLists(m, which);
}

void jotGroupSetKey(jotOctree* octree, float key, float value) {
    // Collect first: a group whose key changes may or may not stay selected.
    jotGroup* g = jotFindGroup(octree, key);
    while (g) {
        jotGroup* next = jotNextGroup(octree, g, key);
        g->key = value;
        g = next;
    }
}

void jotGroupSetSwitch(jotOctree* octree, float key, float value) {
    for (jotGroup* g = jotFindGroup(octree, key); g; g = jotNextGroup(octree, g, key))
        g->switch_value = value;
}

} // extern "C"
