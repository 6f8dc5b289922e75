// Bounding volumes: every mesh replaced by the convex hull of its points. The old triangles are
// taken out of the topology while the hull is built, so that the hull's triangles do not meet
// them as neighbours, and are deleted only once the hull exists; otherwise they are linked back
// and the mesh is as it was.
#include "jot_internal.h"

#include "jot/jot_hull.h"
#include "jot_hull_qhull.h"
#include "jpg/jpg_output.h"

#include <stdio.h>
#include <stdlib.h>

namespace {

// The null device, opened on first use and kept open for the life of the process.
FILE* g_hull_errfile = nullptr;

FILE* jhull_errfile() {
    if (!g_hull_errfile)
        g_hull_errfile = fopen("/dev/null", "w");
    return g_hull_errfile;
}

// Turns the facets of a hull into triangles: a facet's vertices F, ..., P, C in qhull's order
// give (F, C, P) for every vertex C from the third on; each vertex is the plain vertex at its
// point.
void jotHullToTriangles(jotOctree* octree, jotMesh* mesh, const float* points, int count,
                        const ijotHullFacets& facets) {
    int at = 0;
    for (int f = 0; f < facets.facet_count; ++f) {
        int n = facets.sizes[f];
        const int* ids = facets.ids + at;
        at += n;
        bool sound = true;
        for (int k = 0; k < n; ++k)
            sound = sound && ids[k] >= 0 && ids[k] < count;
        if (!sound || n < 3)
            continue;
        auto vertex = [&](int id) {
            return jotVertexInsert(octree, 0, points + 3 * (size_t)id, nullptr, nullptr, nullptr);
        };
        jotVertex* first = vertex(ids[0]);
        jotVertex* previous = vertex(ids[1]);
        for (int k = 2; k < n; ++k) {
            jotVertex* current = vertex(ids[k]);
            jotTriangleAdd(octree, mesh, first, current, previous);
            previous = current;
        }
    }
}

} // namespace

extern "C" {

int jotConvexHull(jotOctree* octree, jotMesh* mesh, const float* points, int count) {
    if (!octree || !mesh || !points || count < 0)
        return -1;
    FILE* errfile = jhull_errfile();
    if (!errfile)
        return -1;
    double* coords = (double*)jpgMalloc(sizeof(double) * 3 * (size_t)(count > 0 ? count : 1));
    for (int i = 0; i < 3 * count; ++i)
        coords[i] = points[i];
    ijotHullFacets facets;
    int status = ijotQhullFacets(errfile, coords, count, &facets);
    free(coords);
    if (status != 0)
        return -1;
    jotHullToTriangles(octree, mesh, points, count, facets);
    ijotHullFacetsFree(&facets);
    return 0;
}

void jotMeshBoundingVolume(jotOctree* octree, jotMesh* mesh, float* buffer) {
    if (!octree || !mesh || !buffer || !mesh->triangles)
        return;
    int count = 0;
    jotTriangle* chained = nullptr;
    for (jotTriangle* t = mesh->triangles; t; t = t->next) {
        for (jotVertex* v : t->v) {
            jotPoint* p = v->point;
            if (p->work != 0)
                continue;
            memcpy(buffer + 3 * (size_t)count, p->xyz, 3 * sizeof(float));
            p->work = (uint32_t)++count;
        }
        jotTriangleUnlink(t);
        t->chain = chained;
        chained = t;
    }
    bool hull = count >= 4 && jotConvexHull(octree, mesh, buffer, count) == 0;
    for (jotTriangle* t = chained; t; t = t->chain)
        for (jotVertex* v : t->v)
            v->point->work = 0;
    if (hull) {
        jotMeshClearLists(mesh, JOT_LISTS_TRIANGLES);
        while (chained) {
            jotTriangle* next = chained->chain;
            jotTriangleDelete(chained);
            chained = next;
        }
        mesh->attr_flags = 0;
    } else {
        for (jotTriangle* t = chained; t; t = t->chain)
            jotTriangleLink(t);
    }
}

void jotOctreeBoundingVolume(jotOctree* octree, float key) {
    if (!octree)
        return;
    int before = jotGroupTriangleCount(octree, key);
    if (before == 0)
        return;
    int saved = jotOperationGet();
    jotOperationSet(JOT_OP_BOUNDS);
    bool verbose = ijotVerbose(JOT_VERBOSE_PROGRESS);
    if (verbose)
        jpgPrintf("jotOctreeBoundingVolume with %d triangles - ", before);
    float* buffer = (float*)jpgMalloc(sizeof(float) * 3 * (size_t)octree->point_count);
    jotGroupClearTriangleMarks(octree, key);
    // The points are numbered through their work words, which must start at 0.
    jotCellClearMarks(octree->root);
    for (jotGroup* g = jotFindGroup(octree, key); g; g = jotNextGroup(octree, g, key))
        for (jotMesh* m = g->meshes; m; m = m->next)
            jotMeshBoundingVolume(octree, m, buffer);
    free(buffer);
    int after = jotGroupTriangleCount(octree, key);
    if (verbose)
        jpgPrintf("%4.1f%% Reduction\n", (double)(before - after) * 100.0 / before);
    jotOperationSet(saved);
}

} // extern "C"
