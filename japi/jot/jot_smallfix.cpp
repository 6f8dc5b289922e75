// Removal of small triangles: a triangle of tiny height over its longest edge goes, either by
// splitting the neighbour across that edge at its apex or by moving the apex onto the edge. The
// thinnest triangles go first; a point's candidate is evaluated again only when it comes up.
#include "jot_internal.h"

#include "jot/jot_coord.h"
#include "jot/jot_small.h"
#include "jpg/jpg_output.h"
#include "jvcon/jvcon.h"

#include <math.h>
#include <vector>

namespace {

// Queue item of a point with a small triangle; a point may be queued more than once.
struct JotSmallItem {
    jotQueueItem head;
    jotPoint* point;
};

constexpr int kJotSmallItemClass = JOT_CLASS(JotSmallItem);

// True while the pass runs and its queue exists.
bool g_small_pass_queue = false;

double jot_smf_tol2() {
    double t = jotSmallTriangleTolerance();
    return t * t;
}

// Squared height over the longest edge of the triangle p0, p1, p2.
double jot_smf_height2(const float* p0, const float* p1, const float* p2, int* longest,
                       double lengths[3]) {
    const float* p[3] = {p0, p1, p2};
    double e[3][3], l[3];
    for (int k = 0; k < 3; ++k) {
        l[k] = 0;
        for (int i = 0; i < 3; ++i) {
            e[k][i] = (double)p[(k + 1) % 3][i] - p[k][i];
            l[k] += e[k][i] * e[k][i];
        }
    }
    int lo;
    if (l[1] <= l[0] && l[0] >= l[2])
        lo = 0;
    else if (l[1] >= l[2])
        lo = 1;
    else
        lo = 2;
    int o1 = (lo + 1) % 3, o2 = (lo + 2) % 3;
    int s = l[o1] < l[o2] ? o1 : o2;
    if (longest)
        *longest = lo;
    if (lengths)
        for (int k = 0; k < 3; ++k)
            lengths[k] = l[k];
    if (l[lo] == 0)
        return 0;
    double d = e[s][0] * e[lo][0] + e[s][1] * e[lo][1] + e[s][2] * e[lo][2];
    return l[s] - d * d / l[lo];
}

bool jot_smf_zero_normal(const jotTriangle* t) {
    return t->normal[0] == 0 && t->normal[1] == 0 && t->normal[2] == 0;
}

// Calls f on every selected triangle at the point; f may not delete triangles.
template <typename F>
void jot_smf_each_triangle(const jotPoint* p, float key, F f) {
    for (jotVertex* v = p->vertices; v; v = v->next)
        for (jotTag* u = v->uses; u; u = u->next)
            if (u->kind == JOT_USE_TRIANGLE) {
                jotTriangle* t = (jotTriangle*)u->data;
                if (ijotKeySelects(key, t->mesh->group))
                    f(t);
            }
}

void jot_smf_queue(jotPoint* p, double key) {
    JotSmallItem* item = (JotSmallItem*)jotQueueItemAlloc();
    item->head.node = nullptr;
    item->head.next = nullptr;
    item->point = p;
    jotQueueInsert(&item->head, (float)key);
}

// Examines the points again: their triangles become examinable (bit 1 cleared) and each point
// with a small triangle is queued. A point fixed while others waited (work word 1) is examined
// too: the small triangles it examined besides the one fixed are known to the queue through it
// alone, and would be lost otherwise.
void jot_smf_reexamine(float key, jotPoint* const* points, int n) {
    if (!g_small_pass_queue)
        return;
    for (int i = 0; i < n; ++i) {
        jotPoint* p = points[i];
        if (!p)
            continue;
        bool seen = false;
        for (int j = 0; j < i; ++j)
            seen |= points[j] == p;
        if (seen)
            continue;
        jot_smf_each_triangle(p, key, [](jotTriangle* t) { t->work &= ~1; });
        double h;
        jotTriangle* t;
        if (jotPointThinnest(key, p, &h, &t) > 0)
            jot_smf_queue(p, h);
    }
}

} // namespace

extern "C" {

double jotTriangleHeight2(const jotTriangle* t, int* longest, double lengths[3]) {
    if (!t) {
        if (longest)
            *longest = 0;
        if (lengths)
            lengths[0] = lengths[1] = lengths[2] = 0;
        return 0;
    }
    return jot_smf_height2(t->v[0]->point->xyz, t->v[1]->point->xyz, t->v[2]->point->xyz, longest,
                           lengths);
}

int jotPointThinnest(float key, jotPoint* point, double* height2, jotTriangle** triangle) {
    if (height2)
        *height2 = 0;
    if (triangle)
        *triangle = nullptr;
    if (!point)
        return 0;
    double tol2 = jot_smf_tol2();
    int count = 0;
    double best = 0;
    jotTriangle* best_t = nullptr;
    jot_smf_each_triangle(point, key, [&](jotTriangle* t) {
        if (t->work != 0)
            return;
        t->work = 1;
        double h = jotTriangleHeight2(t, nullptr, nullptr);
        if (!(h < tol2))
            return;
        ++count;
        if (!best_t || h < best) {
            best = h;
            best_t = t;
        }
    });
    if (height2)
        *height2 = best;
    if (triangle)
        *triangle = best_t;
    return count;
}

int jotMoveKeepsFat(float key, jotPoint* point, const float position[3], double limit) {
    if (!point || !position)
        return 0;
    float saved[3];
    memcpy(saved, point->xyz, sizeof saved);
    memcpy(point->xyz, position, sizeof saved);
    bool fat = true;
    jot_smf_each_triangle(point, key, [&](jotTriangle* t) {
        if (fat && (jot_smf_zero_normal(t) || jotTriangleHeight2(t, nullptr, nullptr) <= limit))
            fat = false;
    });
    memcpy(point->xyz, saved, sizeof saved);
    return fat;
}

int jotSplitKeepsFat(float key, jotPoint* a, jotPoint* b, const float position[3], double limit) {
    if (!a || !b || !position)
        return 0;
    bool fat = true;
    jot_smf_each_triangle(a, key, [&](jotTriangle* t) {
        if (!fat || ijotCornerAt(t, b) < 0)
            return;
        const float* s = nullptr;
        for (jotVertex* v : t->v)
            if (v->point != a && v->point != b)
                s = v->point->xyz;
        if (jot_smf_zero_normal(t) ||
            jot_smf_height2(a->xyz, s, position, nullptr, nullptr) <= limit ||
            jot_smf_height2(b->xyz, position, s, nullptr, nullptr) <= limit)
            fat = false;
    });
    return fat;
}

int jotTriangleFixSmall(jotOctree* octree, float key, jotTriangle* t, int requeue) {
    if (!octree || !t)
        return 0;
    // 1. Still small?
    int lo;
    double l[3];
    double H = jotTriangleHeight2(t, &lo, l);
    if (!(H < jot_smf_tol2()))
        return 0;
    bool degenerate = jot_smf_zero_normal(t);
    bool queue = requeue && g_small_pass_queue;
    jotPoint* corners[3] = {t->v[0]->point, t->v[1]->point, t->v[2]->point};
    // 2. A lone triangle can only go when it has no area.
    if (!t->neighbours) {
        if (!degenerate)
            return -1;
        jotTriangleDelete(t);
        if (queue)
            jot_smf_reexamine(key, corners, 3);
        return 1;
    }
    // 3. The triangle goes; its apex N faces the longest edge J-K at the foot E.
    jotVertex* verts[3] = {t->v[0], t->v[1], t->v[2]};
    jotMesh* mesh = t->mesh;
    float gkey = mesh->group->key;
    jotPoint* J = t->v[lo]->point;
    jotPoint* K = t->v[(lo + 1) % 3]->point;
    jotPoint* N = t->v[(lo + 2) % 3]->point;
    bool long_has_neighbour = false;
    for (const jotNeighbour* n = t->neighbours; n; n = n->next)
        long_has_neighbour |= n->edge == lo;
    jotTriangleDelete(t);
    double nj2 = 0;
    for (int i = 0; i < 3; ++i)
        nj2 += ((double)N->xyz[i] - J->xyz[i]) * ((double)N->xyz[i] - J->xyz[i]);
    double f = nj2 - H > 0 ? sqrt((nj2 - H) / l[lo]) : 0;
    float E[3];
    for (int i = 0; i < 3; ++i)
        E[i] = (float)(J->xyz[i] + f * ((double)K->xyz[i] - J->xyz[i]));
    if (long_has_neighbour) {
        // 4. Split the neighbour at the apex, or move the apex onto the edge and split there.
        if (jotSplitKeepsFat(key, J, K, N->xyz, H)) {
            jotCoordInsert(octree, gkey, J, K, N, nullptr);
            jotPoint* again[3] = {J, N, K};
            if (queue)
                jot_smf_reexamine(key, again, 3);
            return 1;
        }
        if (jotMoveKeepsFat(key, N, E, H) && jotSplitKeepsFat(key, J, K, E, H)) {
            jotPoint* moved = jotCoordMove(octree, gkey, N, E, 1, nullptr);
            if (moved != J && moved != K)
                jotCoordInsert(octree, gkey, J, K, moved, nullptr);
            jotPoint* again[3] = {J, moved, K};
            if (queue)
                jot_smf_reexamine(key, again, 3);
            return 1;
        }
    } else if (jotMoveKeepsFat(key, N, E, H)) {
        // 5. On a boundary the apex moves onto the edge.
        jotPoint* moved = jotCoordMove(octree, gkey, N, E, 1, nullptr);
        jotPoint* again[3] = {J, moved, K};
        if (queue)
            jot_smf_reexamine(key, again, 3);
        return 1;
    }
    // 6. Could not fix: the triangle comes back and is not tried again in this pass; one without
    // area stays away.
    if (degenerate) {
        if (queue)
            jot_smf_reexamine(key, corners, 3);
        return 1;
    }
    jotTriangle* back = jotTriangleAdd(octree, mesh, verts[0], verts[1], verts[2]);
    if (queue) {
        if (back)
            back->work = 3;
        jot_smf_reexamine(key, corners, 3);
    }
    return -1;
}

int jotGroupRemoveSmallTriangles(jotOctree* octree, float key) {
    if (!octree || !octree->root)
        return 0;
    float tol = jotSmallTriangleTolerance();
    if (tol < 0)
        return 0;
    int saved = jotOperationGet();
    jotOperationSet(JOT_OP_SMALL);
    int start = jotGroupTriangleCount(octree, key);
    bool verbose = ijotVerbose(JOT_VERBOSE_PROGRESS);
    if (verbose)
        jpgPrintf("jotGroupRemoveSmallTriangles with %d triangles - ", start);
    // 1. The queue; every work word starts at 0.
    jotQueueCreate((int)sizeof(JotSmallItem));
    g_small_pass_queue = true;
    jotCellClearMarks(octree->root);
    jotGroupClearTriangleMarks(octree, key);
    // 2. Every point with a small triangle waits with the height of its thinnest one.
    int found = 0;
    {
        ijotTicker ticker;
        std::vector<jotCell*> stack = {octree->root};
        while (!stack.empty()) {
            jotCell* c = stack.back();
            stack.pop_back();
            if (c->count < 0) {
                for (int k = 7; k >= 0; --k)
                    stack.push_back(c->child[k]);
                continue;
            }
            ticker.visit();
            for (jotPoint* p = c->leaf.points; p; p = p->next) {
                if (p->work)
                    continue;
                double h;
                jotTriangle* t;
                int n = jotPointThinnest(key, p, &h, &t);
                if (n > 0) {
                    found += n;
                    jot_smf_queue(p, h);
                }
            }
        }
    }
    if (verbose)
        jpgPrintf("Found %d - ", found);
    // 3. Thinnest first, until the abort share of the triangles is fixed.
    float percentage = jotSmallTrianglePercentage();
    int limit = (int)((double)start * percentage / 100.0);
    int fixed = 0;
    int tick = 0;
    // A point comes up again only after a change at it; the bound guards against a mesh whose
    // fixes keep undoing each other.
    long pops_left = 64L * ((long)start + octree->point_count) + 1024;
    while (fixed < limit && pops_left-- > 0) {
        jotQueueItem* first = jotQueueFirst();
        if (!first)
            break;
        if (tick == 0) {
            jpgProgressTick();
            tick = 101;
        } else {
            --tick;
        }
        jotPoint* p = ((JotSmallItem*)first)->point;
        jotQueueRemove(first);
        jpgBlockFree(first, kJotSmallItemClass);
        jot_smf_each_triangle(p, key, [](jotTriangle* t) { t->work &= ~1; });
        double h;
        jotTriangle* t;
        if (jotPointThinnest(key, p, &h, &t) == 0)
            continue;
        jotQueueItem* next = jotQueueFirst();
        if (next && next->node->key < (float)h) {
            jot_smf_queue(p, h);
            continue;
        }
        if (next)
            p->work = 1;
        int r = jotTriangleFixSmall(octree, key, t, 1);
        if (r > 0)
            fixed += r;
    }
    if (verbose)
        jpgPrintf("%d fixed\n", fixed);
    if (jotQueueFirst())
        jpgPrintLevel(2, "More than %g%% of triangles are small, removal aborted\n",
                      (double)percentage);
    jotQueueFree();
    g_small_pass_queue = false;
    jotOperationSet(saved);
    return fixed;
}

} // extern "C"
