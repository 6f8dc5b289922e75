// Helpers shared by the octree library's own sources.
#pragma once

#include "jot/jot.h"

#include "jpg/jpg_block.h"

#include <string.h>

// A zeroed record of the given type from the block pools, and its return.
#define JOT_NEW(type) ((type*)jpgBlockAlloc(JOT_CLASS(type), 1))
#define JOT_FREE(ptr, type) jpgBlockFree((ptr), JOT_CLASS(type))

// True when the group is selected by the key.
inline bool ijotKeySelects(float key, const jotGroup* group) {
    return key == JOT_ALL_GROUPS || group->key == key;
}

// Two positions are the same point only when their floats are bitwise equal.
inline bool ijotSamePosition(const float a[3], const float b[3]) {
    return memcmp(a, b, 3 * sizeof(float)) == 0;
}

// The octree a mesh belongs to (through its group and object), or null when it hangs loose.
inline jotOctree* ijotMeshOctree(const jotMesh* mesh) {
    if (!mesh || !mesh->group || !mesh->group->object)
        return nullptr;
    return mesh->group->object->octree;
}

// True when bit `bit` of the process verbosity flags is set.
bool ijotVerbose(unsigned bit);
// Progress tick countdown of octree and triangle walks: a tick at the first visit and after
// every further 1,001.
struct ijotTicker {
    int countdown = 0;
    void visit();
};

// The two halves of jotVertexInsert: the octree point at a position (created when missing; a NaN
// or infinite coordinate is fatal), and the vertex with the given attributes on a point (an equal
// one reused). Callers that add many vertices at one position look the point up once.
jotPoint* ijotPointAtChecked(jotOctree* octree, const float position[3]);
jotVertex* ijotVertexOnPoint(jotOctree* octree, jotPoint* point, int flags, const float normal[3],
                             const float colour[4], const float texture[2]);

// Corner of the triangle standing on the point, or -1.
inline int ijotCornerAt(const jotTriangle* t, const jotPoint* p) {
    for (int i = 0; i < 3; ++i)
        if (t->v[i]->point == p)
            return i;
    return -1;
}

// The mesh listed before `mesh` in the group's list, or null.
inline const jotMesh* ijotMeshBefore(const jotGroup* group, const jotMesh* mesh) {
    const jotMesh* before = nullptr;
    for (const jotMesh* m = group->meshes; m && m != mesh; m = m->next)
        before = m;
    return before;
}
