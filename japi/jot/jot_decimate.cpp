// Decimation of triangles: a point whose fan of triangles is nearly flat is removed and the hole
// refilled by the polygon triangulator. Points wait in the ordered queue, smallest error first; a
// point's error is looked at again only when it reaches the front.
#include "jot_internal.h"

#include "jot/jot_coord.h"
#include "jot/jot_decimate.h"
#include "jot/jot_polygon.h"
#include "jpg/jpg_output.h"

#include <math.h>
#include <stdlib.h>

namespace {

struct JotDecimateSettings {
    int mode = 0;
    float percentage = 0;
    float upper = 0;
    float lower = 0;
    float feature = JOT_DECIMATE_DEFAULT_FEATURE;
};
JotDecimateSettings g_decimate;

// Queue entry of a point waiting for decimation.
struct JotDecimateItem {
    jotQueueItem head;
    jotPoint* point;
};
constexpr int kJotDecimateItemSize = (int)sizeof(JotDecimateItem);

void jot_decimate_enqueue(jotPoint* p, float key) {
    JotDecimateItem* item = (JotDecimateItem*)jotQueueItemAlloc();
    item->point = p;
    jotQueueInsert(&item->head, key);
}

// Takes the front item out of the queue: its point.
jotPoint* jot_decimate_pop(jotQueueItem* item) {
    jotPoint* p = ((JotDecimateItem*)item)->point;
    jotQueueRemove(item);
    jpgBlockFree(item, (kJotDecimateItemSize + 7) / 8);
    return p;
}

bool jot_has_normal(const jotVertex* v) {
    return (v->flags & JOT_ATTR_NORMAL) && !(v->flags & JOT_ATTR_COLOUR);
}

void jot_dsub(double out[3], const float a[3], const float b[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = (double)a[i] - b[i];
}

void jot_dcross(double out[3], const double a[3], const double b[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

double jot_ddot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The first unvisited neighbour of `t` across its edge `edge` that continues the fan cleanly
// (same winding, same vertex records, same mesh).
jotTriangle* jot_ring_step(const jotTriangle* t, int edge) {
    for (const jotNeighbour* n = t->neighbours; n; n = n->next)
        if (n->edge == edge && n->relation == 0 && n->triangle->work == 0)
            return n->triangle;
    return nullptr;
}

bool jot_ring_touches(const jotTriangle* t, int edge, const jotTriangle* other) {
    for (const jotNeighbour* n = t->neighbours; n; n = n->next)
        if (n->edge == edge && n->relation == 0 && n->triangle == other)
            return true;
    return false;
}

// Collects the fan through the seed triangle around the point: forward across the outgoing
// edges at the point, each new triangle linked before the previous one, then backward across
// the incoming edges, appended.
jotRing* jot_ring_collect(jotTriangle* seed, const jotPoint* p) {
    jotRing* ring = JOT_NEW(jotRing);
    seed->work = 1;
    seed->chain = nullptr;
    ring->first = ring->last = seed;
    ring->triangle_count = 1;
    for (jotTriangle* at = seed;;) {
        jotTriangle* t = jot_ring_step(at, ijotCornerAt(at, p));
        if (!t)
            break;
        t->work = 1;
        t->chain = ring->first;
        ring->first = t;
        ring->triangle_count++;
        at = t;
    }
    jotTriangle* forward_end = ring->first;
    for (jotTriangle* at = seed;;) {
        int edge = (ijotCornerAt(at, p) + 2) % 3;
        jotTriangle* t = jot_ring_step(at, edge);
        if (!t) {
            ring->closed = at != forward_end && jot_ring_touches(at, edge, forward_end);
            break;
        }
        t->work = 1;
        t->chain = nullptr;
        ring->last->chain = t;
        ring->last = t;
        ring->triangle_count++;
        at = t;
    }
    int kf = ijotCornerAt(ring->first, p);
    int kl = ijotCornerAt(ring->last, p);
    ring->first_vertex = ring->first->v[(kf + 1) % 3];
    ring->last_vertex = ring->last->v[(kl + 2) % 3];
    return ring;
}

// Normal interpolated over (centre, a, b) at `at`'s position agrees with `at`'s own normal.
bool jot_normal_agrees(const jotVertex* centre, const jotVertex* a, const jotVertex* b,
                       const jotVertex* at) {
    if (!jot_has_normal(at))
        return false;
    float n[3], c[4], uv[2];
    if (!jotVertexInterpolate(centre, a, b, at->point->xyz, n, c, uv))
        return false;
    double len = sqrt((double)n[0] * n[0] + (double)n[1] * n[1] + (double)n[2] * n[2]);
    if (len == 0)
        return false;
    double cosine =
        ((double)n[0] * at->attr[0] + (double)n[1] * at->attr[1] + (double)n[2] * at->attr[2]) /
        len;
    return cosine >= g_decimate.feature;
}

// Error of a distance against a tolerance: 0 for a negative tolerance, distance + 2 for zero.
double jot_tolerance_error(double distance, float tolerance) {
    if (tolerance < 0)
        return 0;
    if (tolerance == 0)
        return distance + 2;
    return distance / tolerance;
}

// Splits the closed ring at its ring vertices f1 < f2 into two open rings, the second put after
// the first.
void jot_ring_split(jotRing* ring, int f1, int f2) {
    int n = ring->triangle_count;
    jotTriangle** tri = (jotTriangle**)jpgMalloc(sizeof(jotTriangle*) * (size_t)n);
    int i = 0;
    for (jotTriangle* t = ring->first; t && i < n; t = t->chain)
        tri[i++] = t;
    jotVertex** rv = ring->vertices;
    jotRing* second = JOT_NEW(jotRing);
    // First part: triangles f1 .. f2-1; second: f2 .. n-1, 0 .. f1-1.
    for (int k = f1; k < f2 - 1; ++k)
        tri[k]->chain = tri[k + 1];
    tri[f2 - 1]->chain = nullptr;
    for (int k = f2; k < f1 + n - 1; ++k)
        tri[k % n]->chain = tri[(k + 1) % n];
    tri[(f1 + n - 1) % n]->chain = nullptr;
    second->first = tri[f2];
    second->last = tri[(f1 + n - 1) % n];
    second->triangle_count = n - (f2 - f1);
    second->first_vertex = rv[f2];
    second->last_vertex = rv[f1];
    second->next = ring->next;
    ring->first = tri[f1];
    ring->last = tri[f2 - 1];
    ring->triangle_count = f2 - f1;
    ring->first_vertex = rv[f1];
    ring->last_vertex = rv[f2];
    ring->closed = 0;
    ring->next = second;
    free(tri);
    free(ring->vertices);
    ring->vertices = nullptr;
    ring->vertex_count = 0;
}

// Fills the ring's vertex array by walking its triangles; false when the walk loses its way.
bool jot_ring_vertices(jotRing* ring, const jotVertex* centre, int m) {
    free(ring->vertices);
    ring->vertices = (jotVertex**)jpgMalloc(sizeof(jotVertex*) * (size_t)(m + 1));
    ring->vertex_count = m;
    jotVertex* current = ring->first_vertex;
    ring->vertices[0] = current;
    int i = 1;
    for (jotTriangle* t = ring->first; t; t = t->chain) {
        jotVertex* next = jotTriangleThirdVertex(t, centre, current);
        if (!next || next == current)
            return false;
        if (i < m)
            ring->vertices[i] = next;
        ++i;
        current = next;
    }
    // A closed walk comes back to where it started.
    if (ring->closed)
        return i == m + 1 && current == ring->first_vertex;
    return i == m && current == ring->last_vertex;
}

// Open-ring error: the point's distance from its place on the chord between the ring's ends.
double jot_open_ring_error(const jotRing* ring, const jotPoint* p) {
    const float* f = ring->vertices[0]->point->xyz;
    const float* l = ring->vertices[ring->vertex_count - 1]->point->xyz;
    double pf[3], pl[3], fl[3];
    jot_dsub(pf, p->xyz, f);
    jot_dsub(pl, p->xyz, l);
    jot_dsub(fl, l, f);
    double a = sqrt(jot_ddot(pf, pf)), b = sqrt(jot_ddot(pl, pl));
    double s = a + b > 0 ? a / (a + b) : 0.5;
    double d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = pf[i] - fl[i] * s;
    return jot_tolerance_error(sqrt(jot_ddot(d, d)), g_decimate.upper);
}

} // namespace

extern "C" {

void jotSetDecimateOptions(int mode, float percentage, float upper, float lower, float feature) {
    g_decimate.mode = mode;
    g_decimate.percentage = percentage;
    g_decimate.upper = upper;
    g_decimate.lower = lower;
    g_decimate.feature = feature;
}

void jotDecimateOptionsGet(int* mode, float* percentage, float* upper, float* lower,
                           float* feature) {
    if (mode)
        *mode = g_decimate.mode;
    if (percentage)
        *percentage = g_decimate.percentage;
    if (upper)
        *upper = g_decimate.upper;
    if (lower)
        *lower = g_decimate.lower;
    if (feature)
        *feature = g_decimate.feature;
}

int jotRingEvaluate(int mode, jotRing* ring, const jotVertex* centre) {
    const jotPoint* p = centre->point;
    int n = ring->triangle_count;
    int m = ring->closed ? n : n + 1;
    if (m <= 2 && (ring->closed || n != 1))
        return 0;
    if (!jot_ring_vertices(ring, centre, m))
        return 0;
    ring->normal[0] = ring->normal[1] = ring->normal[2] = 0;
    double error = 0;
    if (m > 2) {
        jotVertex** rv = ring->vertices;
        bool normals = jot_has_normal(centre);
        // Feature lines through the ring: the normal does not carry across the vertex either way.
        if (normals && g_decimate.feature > 0) {
            int features[3];
            int count = 0;
            int lo = ring->closed ? 0 : 1, hi = ring->closed ? m : m - 1;
            for (int i = lo; i < hi && count < 3; ++i) {
                const jotVertex* v = rv[i];
                const jotVertex* prev = rv[(i + m - 1) % m];
                const jotVertex* next = rv[(i + 1) % m];
                if (jot_normal_agrees(centre, prev, v, next) ||
                    jot_normal_agrees(centre, next, v, prev))
                    continue;
                features[count++] = i;
            }
            if (count > 0 && (!ring->closed || count != 2))
                return 0;
            if (count == 2) {
                jot_ring_split(ring, features[0], features[1]);
                return jotRingEvaluate(mode, ring, centre);
            }
        }
        // Average plane.
        double sum[3] = {0, 0, 0};
        if (normals) {
            double cn[3] = {centre->attr[0], centre->attr[1], centre->attr[2]};
            int crosses = ring->closed ? m : m - 2;
            for (int i = 0; i < crosses; ++i) {
                double e0[3], e1[3], c[3];
                jot_dsub(e0, rv[(i + 1) % m]->point->xyz, rv[i]->point->xyz);
                jot_dsub(e1, rv[(i + 2) % m]->point->xyz, rv[(i + 1) % m]->point->xyz);
                jot_dcross(c, e0, e1);
                double sign = jot_ddot(c, cn) < 0 ? -1 : 1;
                for (int k = 0; k < 3; ++k)
                    sum[k] += sign * c[k];
            }
        } else {
            for (jotTriangle* t = ring->first; t; t = t->chain) {
                double e0[3], e1[3], c[3];
                jot_dsub(e0, t->v[1]->point->xyz, t->v[0]->point->xyz);
                jot_dsub(e1, t->v[2]->point->xyz, t->v[0]->point->xyz);
                jot_dcross(c, e0, e1);
                for (int k = 0; k < 3; ++k)
                    sum[k] += c[k];
            }
        }
        double len = sqrt(jot_ddot(sum, sum));
        if (!(len > 0))
            return 0;
        for (int k = 0; k < 3; ++k)
            ring->normal[k] = sum[k] / len;
        double mean[3] = {0, 0, 0};
        for (int i = 0; i < m; ++i)
            for (int k = 0; k < 3; ++k)
                mean[k] += rv[i]->point->xyz[k];
        double d[3];
        for (int k = 0; k < 3; ++k)
            d[k] = p->xyz[k] - mean[k] / m;
        double h = jot_ddot(ring->normal, d);
        if (h > 0)
            error = jot_tolerance_error(h, g_decimate.upper);
        else if (h < 0)
            error = jot_tolerance_error(-h, g_decimate.lower);
    }
    if (!ring->closed) {
        double open = jot_open_ring_error(ring, p);
        if (open > error)
            error = open;
    }
    ring->error = (float)error;
    return (mode & JOT_DECIMATE_ANY_ERROR) || error <= 1;
}

void jotRingsReset(jotRing* rings) {
    for (jotRing* r = rings; r; r = r->next)
        for (jotTriangle* t = r->first; t; t = t->chain)
            t->work = 0;
}

void jotRingsFree(jotRing* rings) {
    while (rings) {
        jotRing* next = rings->next;
        free(rings->vertices);
        JOT_FREE(rings, jotRing);
        rings = next;
    }
}

jotRing* jotPointRings(int mode, jotOctree* /*octree*/, float key, jotPoint* p, float* error) {
    jotRing* rings = nullptr;
    jotRing* tail = nullptr;
    float worst = 0;
    bool failed = false;
    bool found = true;
    while (found && !failed) {
        found = false;
        for (jotVertex* v = p->vertices; v && !found; v = v->next) {
            if (v->flags & JOT_ATTR_COLOUR)
                continue;
            for (jotTag* use = v->uses; use; use = use->next) {
                if (use->kind != JOT_USE_TRIANGLE)
                    continue;
                jotTriangle* seed = (jotTriangle*)use->data;
                if (seed->work != 0 || !ijotKeySelects(key, seed->mesh->group))
                    continue;
                jotRing* ring = jot_ring_collect(seed, p);
                if (tail)
                    tail->next = ring;
                else
                    rings = ring;
                tail = ring;
                found = true;
                if (ring->closed && ring->first_vertex != ring->last_vertex) {
                    failed = true;
                } else if (ring != rings) {
                    const float* a = rings->first_vertex->point->xyz;
                    const float* b = rings->last_vertex->point->xyz;
                    const float* c = ring->first_vertex->point->xyz;
                    const float* d = ring->last_vertex->point->xyz;
                    if (!(ijotSamePosition(a, c) && ijotSamePosition(b, d)) &&
                        !(ijotSamePosition(a, d) && ijotSamePosition(b, c)))
                        failed = true;
                }
                if (!failed) {
                    if (!jotRingEvaluate(mode, ring, v))
                        failed = true;
                    else if (ring->next && !jotRingEvaluate(mode, ring->next, v))
                        failed = true;
                }
                while (tail->next)
                    tail = tail->next;
                for (jotRing* r = ring; r && !failed; r = r->next)
                    if (r->error > worst)
                        worst = r->error;
                break;
            }
        }
    }
    if (failed) {
        jotRingsReset(rings);
        jotRingsFree(rings);
        return nullptr;
    }
    if (error)
        *error = worst;
    return rings;
}

int jotPointDecimate(int flags, jotPoint* p, jotOctree* octree, float key) {
    if (!p || !octree)
        return -1;
    float error = 0;
    jotRing* rings = jotPointRings(flags, octree, key, p, &error);
    if (!rings)
        return -1;
    if (!(flags & JOT_DECIMATE_REMOVE) ||
        ((flags & JOT_DECIMATE_QUEUE) && jotQueueFirst() && jotQueueFirst()->node->key < error)) {
        jotRingsReset(rings);
        jotRingsFree(rings);
        if (!(flags & JOT_DECIMATE_QUEUE))
            return -1;
        jot_decimate_enqueue(p, error);
        return 0;
    }
    // Refill every ring; on any failure the new triangles go again and the fan stays.
    jotTriangle* created = nullptr;
    bool failed = false;
    for (jotRing* r = rings; r && !failed; r = r->next) {
        if (r->vertex_count <= 2)
            continue;
        int mode = r->closed ? 0 : (flags & JOT_DECIMATE_OPEN_MASK);
        jotTriangle* made = nullptr;
        failed = jotPolygonTriangulate(octree, mode, r->first->mesh, r->vertex_count, r->vertices,
                                       nullptr, r->normal, &made) != 0;
        while (made) {
            jotTriangle* next = made->chain;
            made->chain = created;
            created = made;
            made = next;
        }
    }
    if (failed) {
        while (created) {
            jotTriangle* next = created->chain;
            jotTriangleDelete(created);
            created = next;
        }
        jotRingsReset(rings);
        jotRingsFree(rings);
        return -1;
    }
    for (jotRing* r = rings; r; r = r->next) {
        jotTriangle* t = r->first;
        while (t) {
            jotTriangle* next = t->chain;
            jotTriangleDelete(t);
            t = next;
        }
        r->first = r->last = nullptr;
    }
    jotRingsFree(rings);
    // The point's vertices left without uses go with their triangles.
    jotVertex* v = p->vertices;
    while (v) {
        jotVertex* next = v->next;
        if (!v->uses)
            jotVertexDelete(octree, v);
        v = next;
    }
    return 0;
}

int jotPointRemove(jotOctree* octree, float key, jotPoint* point) {
    if (!octree || !point)
        return -1;
    // The fan is chained through the chain links that the strip and fan lists use.
    for (jotVertex* v = point->vertices; v; v = v->next)
        for (jotTag* use = v->uses; use; use = use->next) {
            if (use->kind != JOT_USE_TRIANGLE)
                continue;
            jotMesh* m = ((jotTriangle*)use->data)->mesh;
            if (m->strips || m->fans || m->lone_triangles)
                jotMeshClearLists(m, JOT_LISTS_TRIANGLES);
        }
    jotQueueCreate(kJotDecimateItemSize);
    int rc = jotPointDecimate(g_decimate.mode | JOT_DECIMATE_REMOVE, point, octree, key);
    jotQueueFree();
    return rc;
}

} // extern "C"

namespace {

struct JotDecimateWalk {
    jotOctree* octree;
    float key;
    int flags;
    ijotTicker ticker;
};

void jot_decimate_leaves(jotCell* cell, JotDecimateWalk& walk) {
    if (!cell)
        return;
    if (cell->count < 0) {
        for (jotCell* c : cell->child)
            jot_decimate_leaves(c, walk);
        return;
    }
    for (jotPoint* p = cell->leaf.points; p; p = p->next) {
        walk.ticker.visit();
        jotPointDecimate(walk.flags, p, walk.octree, walk.key);
    }
}

} // namespace

extern "C" {

void jotGroupDecimateTriangles(jotOctree* octree, float key) {
    if (!octree)
        return;
    int before = jotGroupTriangleCount(octree, key);
    if (before == 0)
        return;
    int saved = jotOperationGet();
    jotOperationSet(JOT_OP_DECIMATE);
    bool verbose = ijotVerbose(JOT_VERBOSE_PROGRESS);
    if (verbose)
        jpgPrintf("jotGroupDecimateTriangles with %d triangles (%g) - ", before,
                  (double)g_decimate.upper);
    // Rings are chained through the triangles' chain links, which the strip and fan lists use.
    jotGroupClearLists(octree, key, JOT_LISTS_TRIANGLES);
    jotQueueCreate(kJotDecimateItemSize);
    jotGroupClearTriangleMarks(octree, key);
    int mode = g_decimate.mode;
    long long target = -1;
    if (mode & JOT_DECIMATE_TARGET) {
        mode |= JOT_DECIMATE_ANY_ERROR;
        target = (long long)((100.0 - g_decimate.percentage) * before / 100.0);
    }
    JotDecimateWalk walk = {octree, key, mode | JOT_DECIMATE_QUEUE, {}};
    jot_decimate_leaves(octree->root, walk);
    while (jotQueueItem* first = jotQueueFirst()) {
        if (!(first->node->key < 1) &&
            !(target >= 0 && jotGroupTriangleCount(octree, key) > target))
            break;
        walk.ticker.visit();
        jotPoint* p = jot_decimate_pop(first);
        jotPointDecimate(mode | JOT_DECIMATE_QUEUE | JOT_DECIMATE_REMOVE, p, octree, key);
    }
    jotQueueFree();
    if (verbose) {
        int after = jotGroupTriangleCount(octree, key);
        jpgPrintf("%4.1f%% Reduction\n", (double)(before - after) * 100.0 / before);
    }
    jotOperationSet(saved);
}

} // extern "C"
