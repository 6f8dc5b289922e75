// Test helper: an octree with one object, one group and one plain mesh, freed with the object.
#pragma once

#include "jot/jot.h"

#include "jpg/jpg_block.h"
#include "jpg/jpg_output.h"

#include <math.h>
#include <vector>

namespace jot_test {

struct Store {
    jotOctree* octree = jotOctreeCreate();
    jotObject* object = jotObjectAlloc();
    jotGroup* group;
    jotMesh* mesh;
    explicit Store(float key = 0.0f) {
        jotObjectLink(octree, object);
        group = jotGroupGet(object, key, -1.0f, nullptr);
        mesh = jotMeshFind(group, nullptr, 0);
    }
    ~Store() {
        while (octree->objects)
            jotObjectDelete(octree->objects);
        jotCellFree(octree, octree->root);
        jpgBlockFree(octree, JOT_CLASS(jotOctree));
    }
    jotVertex* v(float x, float y, float z) {
        float p[3] = {x, y, z};
        return jotVertexInsert(octree, 0, p, nullptr, nullptr, nullptr);
    }
    jotPoint* p(float x, float y, float z) {
        float q[3] = {x, y, z};
        return jotPointAt(octree, q);
    }
    jotTriangle* tri(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy,
                     float cz) {
        return jotTriangleAdd(octree, mesh, v(ax, ay, az), v(bx, by, bz), v(cx, cy, cz));
    }
    std::vector<jotTriangle*> triangles(float key = JOT_ALL_GROUPS) const {
        std::vector<jotTriangle*> r;
        for (jotTriangle* t = jotFirstTriangle(octree, key); t; t = jotNextTriangle(octree, key, t))
            r.push_back(t);
        return r;
    }
};

// Signed area of the triangle's projection on the xy plane (positive when counter-clockwise).
inline double xy_area(const jotTriangle* t) {
    const float* a = t->v[0]->point->xyz;
    const float* b = t->v[1]->point->xyz;
    const float* c = t->v[2]->point->xyz;
    return 0.5 * (((double)b[0] - a[0]) * ((double)c[1] - a[1]) -
                  ((double)b[1] - a[1]) * ((double)c[0] - a[0]));
}

// Sets process verbosity bits for the lifetime of the object.
struct Verbose {
    uint32_t saved;
    explicit Verbose(uint32_t bits) : saved(jpgOutputStateGet()->verbose_flags) {
        jpgOutputStateGet()->verbose_flags = bits;
    }
    ~Verbose() { jpgOutputStateGet()->verbose_flags = saved; }
};

} // namespace jot_test
