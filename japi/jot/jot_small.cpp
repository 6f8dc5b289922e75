// Removal of slivers: the very short edge of a needle triangle is collapsed onto one of its
// ends, or onto its midpoint when both long edges have neighbours.
#include "jot_internal.h"

#include "jot/jot_coord.h"
#include "jot/jot_small.h"
#include "jpg/jpg_output.h"

#include <math.h>
#include <utility>

namespace {

float g_small_tolerance = 0.0001f;
double g_small_tolerance_sq = 1e-08;
float g_small_percentage = 10.0f;

void jot_small_lengths(const jotTriangle* t, double l[3]) {
    for (int e = 0; e < 3; ++e) {
        const float* a = t->v[e]->point->xyz;
        const float* b = t->v[(e + 1) % 3]->point->xyz;
        double s = 0;
        for (int i = 0; i < 3; ++i)
            s += ((double)b[i] - a[i]) * ((double)b[i] - a[i]);
        l[e] = s;
    }
}

// The shortest edge (ties as the thin pass breaks them).
int jot_small_shortest(const double l[3]) {
    if (l[1] >= l[0] && l[0] <= l[2])
        return 0;
    if (l[1] <= l[2])
        return 1;
    return 2;
}

const jotNeighbour* jot_small_first_on(const jotTriangle* t, int edge) {
    for (const jotNeighbour* n = t->neighbours; n; n = n->next)
        if (n->edge == edge)
            return n;
    return nullptr;
}

} // namespace

extern "C" {

void jotSetSmallTriangleOptions(float tolerance, float percentage) {
    g_small_tolerance = tolerance;
    g_small_tolerance_sq = (double)tolerance * tolerance;
    g_small_percentage = percentage;
}
float jotSmallTriangleTolerance(void) {
    return g_small_tolerance;
}
float jotSmallTrianglePercentage(void) {
    return g_small_percentage;
}

int jotTriangleIsSliver(const jotTriangle* t) {
    double l[3];
    jot_small_lengths(t, l);
    double lo = l[0], mid = l[1], hi = l[2];
    if (lo > mid)
        std::swap(lo, mid);
    if (mid > hi)
        std::swap(mid, hi);
    if (lo > mid)
        std::swap(lo, mid);
    return lo <= g_small_tolerance_sq && mid >= 10000 * lo;
}

int jotTriangleFixThin(jotOctree* octree, jotTriangle* t, int mode, jotTriangle** cursor) {
    double l[3];
    jot_small_lengths(t, l);
    int s = jot_small_shortest(l), h = (s + 1) % 3, k = (s + 2) % 3;
    if (!(l[s] <= g_small_tolerance_sq && l[h] >= 10000 * l[s] && l[k] >= 10000 * l[s]))
        return 0;
    const jotNeighbour* tn = jot_small_first_on(t, h);
    const jotNeighbour* un = jot_small_first_on(t, k);
    if (!tn && (!un || jotTriangleIsSliver(un->triangle)))
        return 0;
    if (!un && jotTriangleIsSliver(tn->triangle))
        return 0;
    float key = t->mesh->group->key;
    jotPoint* w = t->v[s]->point;
    jotPoint* v = t->v[h]->point;
    uint32_t marks = (w->work == 1 || v->work == 1) ? 1 : (w->work > v->work ? w->work : v->work);
    jotPoint* survivor;
    if (!tn) {
        jotCoordJoin(octree, key, v, w, 0, cursor);
        survivor = v;
    } else if (!un) {
        jotCoordJoin(octree, key, w, v, 0, cursor);
        survivor = w;
    } else {
        float mid[3];
        for (int i = 0; i < 3; ++i)
            mid[i] = (float)(((double)w->xyz[i] + v->xyz[i]) * 0.5);
        survivor = jotCoordMove(octree, key, w, mid, 0, cursor);
        if (survivor != v)
            jotCoordJoin(octree, key, survivor, v, 0, cursor);
    }
    if (mode & 16)
        survivor->work = marks;
    return 1;
}

int jotRemoveThin(jotOctree* octree, float key, int mode) {
    if (!(g_small_tolerance > 0))
        return 0;
    int fixed = 0;
    ijotTicker ticker;
    for (jotGroup* g = jotFindGroup(octree, key); g; g = jotNextGroup(octree, g, key))
        for (jotMesh* m = g->meshes; m; m = m->next) {
            jotTriangle* t = m->triangles;
            while (t) {
                ticker.visit();
                jotTriangle* next = t->next;
                fixed += jotTriangleFixThin(octree, t, mode, &next);
                t = next;
            }
        }
    return fixed;
}

void jotGroupRemoveThinTriangles(jotOctree* octree, float key) {
    int saved = jotOperationGet();
    jotOperationSet(JOT_OP_SMALL);
    bool verbose = ijotVerbose(JOT_VERBOSE_PROGRESS);
    if (verbose)
        jpgPrintf("jotGroupRemoveThinTriangles with %d triangles - ",
                  jotGroupTriangleCount(octree, key));
    int removed = jotRemoveThin(octree, key, 0);
    if (verbose)
        jpgPrintf("removed %d triangles\n", removed);
    jotOperationSet(saved);
}

} // extern "C"
