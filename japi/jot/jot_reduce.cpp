// Line decimation and edge reduction: a point where a polyline runs straight on is dropped and
// its two lines joined; edges shorter than the reduction length are collapsed onto the point
// that better keeps the shape. Points wait in the ordered queue, nearest first.
#include "jot_internal.h"

#include "jot/jot_coord.h"
#include "jot/jot_decimate.h"
#include "jpg/jpg_output.h"

#include <math.h>
#include <vector>

namespace {

double g_reduce_length_sq = 0;

struct JotReduceItem {
    jotQueueItem head;
    jotPoint* point;
};
constexpr int kJotReduceItemSize = (int)sizeof(JotReduceItem);

void jot_reduce_enqueue(jotPoint* p, float key) {
    JotReduceItem* item = (JotReduceItem*)jotQueueItemAlloc();
    item->point = p;
    jotQueueInsert(&item->head, key);
}

jotPoint* jot_reduce_pop(jotQueueItem* item) {
    jotPoint* p = ((JotReduceItem*)item)->point;
    jotQueueRemove(item);
    jpgBlockFree(item, (kJotReduceItemSize + 7) / 8);
    return p;
}

double jot_reduce_dist_sq(const float a[3], const float b[3]) {
    double s = 0;
    for (int i = 0; i < 3; ++i)
        s += ((double)a[i] - b[i]) * ((double)a[i] - b[i]);
    return s;
}

void jot_reduce_leaves(jotCell* cell, ijotTicker& ticker, void (*visit)(jotPoint*, void*),
                       void* ctx) {
    if (!cell)
        return;
    if (cell->count < 0) {
        for (jotCell* c : cell->child)
            jot_reduce_leaves(c, ticker, visit, ctx);
        return;
    }
    for (jotPoint* p = cell->leaf.points; p; p = p->next) {
        ticker.visit();
        visit(p, ctx);
    }
}

// ---- Line decimation ----

// The two lines of a point where a polyline runs on: exactly two selected lines at the point,
// on one vertex record and in one mesh, with different far points.
struct JotLinePair {
    jotLine* line[2];
    jotVertex* far[2];
    double distance;
};

bool jot_line_pair(float key, const jotPoint* p, JotLinePair& pair) {
    int count = 0;
    jotVertex* on = nullptr;
    for (jotVertex* v = p->vertices; v; v = v->next)
        for (jotTag* use = v->uses; use; use = use->next) {
            if (use->kind != JOT_USE_LINE)
                continue;
            jotLine* l = (jotLine*)use->data;
            if (!ijotKeySelects(key, l->mesh->group))
                continue;
            if (count == 2)
                return false;
            if (count == 1 && v != on)
                return false;
            on = v;
            pair.line[count] = l;
            pair.far[count] = jotLineOtherVertex(l, v);
            ++count;
        }
    if (count != 2 || pair.line[0]->mesh != pair.line[1]->mesh ||
        pair.far[0]->point == pair.far[1]->point)
        return false;
    // Distance from the segment between the far points (from the nearer end outside it).
    const float* a = pair.far[0]->point->xyz;
    const float* b = pair.far[1]->point->xyz;
    double ab[3], ap[3];
    for (int i = 0; i < 3; ++i) {
        ab[i] = (double)b[i] - a[i];
        ap[i] = (double)p->xyz[i] - a[i];
    }
    double len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    double s = (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / len2;
    if (s <= 0) {
        pair.distance = sqrt(jot_reduce_dist_sq(p->xyz, a));
    } else if (s >= 1) {
        pair.distance = sqrt(jot_reduce_dist_sq(p->xyz, b));
    } else {
        double d2 = 0;
        for (int i = 0; i < 3; ++i)
            d2 += (ap[i] - s * ab[i]) * (ap[i] - s * ab[i]);
        pair.distance = sqrt(d2);
    }
    return true;
}

struct JotLineDecimate {
    float key;
    int mode;
    float upper;
};

bool jot_line_qualifies(const JotLineDecimate& d, const jotPoint* p, JotLinePair& pair) {
    return jot_line_pair(d.key, p, pair) &&
           ((d.mode & JOT_DECIMATE_ANY_ERROR) || pair.distance <= d.upper);
}

void jot_line_decimate_visit(jotPoint* p, void* ctx) {
    const JotLineDecimate& d = *(const JotLineDecimate*)ctx;
    JotLinePair pair;
    if (jot_line_qualifies(d, p, pair))
        jot_reduce_enqueue(p, (float)pair.distance);
}

// ---- Edge reduction ----

// Points marked by the current search, kept between calls so that a search allocates nothing
// once the list has grown to the largest fan seen.
std::vector<jotPoint*> g_reduce_seen;

// The nearest other corner of the point's selected triangles (other end of its selected lines)
// within the reduction length; the first found wins ties.
jotPoint* jot_reduce_nearest(float key, jotPoint* p, bool lines, double* dist_sq) {
    std::vector<jotPoint*>& seen = g_reduce_seen;
    seen.clear();
    jotPoint* best = nullptr;
    double best_d = 0;
    auto consider = [&](jotPoint* q) {
        if (q == p || q->work != 0)
            return;
        q->work = 1;
        seen.push_back(q);
        double d = jot_reduce_dist_sq(p->xyz, q->xyz);
        if (d <= g_reduce_length_sq && (!best || d < best_d)) {
            best = q;
            best_d = d;
        }
    };
    for (jotVertex* v = p->vertices; v; v = v->next)
        for (jotTag* use = v->uses; use; use = use->next) {
            if (!lines && use->kind == JOT_USE_TRIANGLE) {
                jotTriangle* t = (jotTriangle*)use->data;
                if (ijotKeySelects(key, t->mesh->group))
                    for (jotVertex* c : t->v)
                        consider(c->point);
            } else if (lines && use->kind == JOT_USE_LINE) {
                jotLine* l = (jotLine*)use->data;
                if (ijotKeySelects(key, l->mesh->group))
                    consider(jotLineOtherVertex(l, v)->point);
            }
        }
    for (jotPoint* q : seen)
        q->work = 0;
    *dist_sq = best_d;
    return best;
}

struct JotReduceWalk {
    float key;
    bool lines;
};

void jot_reduce_visit(jotPoint* p, void* ctx) {
    const JotReduceWalk& w = *(const JotReduceWalk*)ctx;
    double d;
    if (jot_reduce_nearest(w.key, p, w.lines, &d))
        jot_reduce_enqueue(p, (float)d);
}

void jot_reduce_clear_marks(jotPoint* p, void*) {
    p->work = 0;
}

// Vertices of the point that carry selected triangles, and selected lines at the point.
int jot_reduce_vertex_count(float key, const jotPoint* p) {
    int n = 0;
    for (const jotVertex* v = p->vertices; v; v = v->next)
        for (const jotTag* use = v->uses; use; use = use->next)
            if (use->kind == JOT_USE_TRIANGLE &&
                ijotKeySelects(key, ((const jotTriangle*)use->data)->mesh->group)) {
                ++n;
                break;
            }
    return n;
}

int jot_reduce_line_count(float key, const jotPoint* p) {
    int n = 0;
    for (const jotVertex* v = p->vertices; v; v = v->next)
        for (const jotTag* use = v->uses; use; use = use->next)
            if (use->kind == JOT_USE_LINE &&
                ijotKeySelects(key, ((const jotLine*)use->data)->mesh->group))
                ++n;
    return n;
}

// Which of P and Q stays when the edge between them collapses.
jotPoint* jot_reduce_survivor(float key, jotPoint* p, jotPoint* q, bool lines) {
    if (lines)
        return jot_reduce_line_count(key, q) > jot_reduce_line_count(key, p) ? q : p;
    const double five_degrees = 0.087266;
    double sp = jotPointAngleSum(key, p), sq = jotPointAngleSum(key, q);
    if (sp < sq - five_degrees)
        return p;
    if (sq < sp - five_degrees)
        return q;
    double cp = jotPointCreaseAngle(key, p), cq = jotPointCreaseAngle(key, q);
    if (cp < cq)
        return p;
    if (cq < cp)
        return q;
    return jot_reduce_vertex_count(key, q) > jot_reduce_vertex_count(key, p) ? q : p;
}

int jot_reduce_count(jotOctree* octree, float key, bool lines) {
    return lines ? jotGroupLineCount(octree, key) : jotGroupTriangleCount(octree, key);
}

void jot_edge_reduce(jotOctree* octree, float key, bool lines) {
    if (!octree)
        return;
    int before = jot_reduce_count(octree, key, lines);
    if (before == 0)
        return;
    int saved = jotOperationGet();
    jotOperationSet(JOT_OP_EDGE_REDUCE);
    bool verbose = ijotVerbose(JOT_VERBOSE_PROGRESS);
    if (verbose)
        jpgPrintf(lines ? "jotGroupEdgeReduceLines with %d lines - "
                        : "jotGroupEdgeReduceTriangles with %d triangles - ",
                  before);
    // Collapses delete primitives that the strip, fan and polyline lists may hold.
    jotGroupClearLists(octree, key, lines ? JOT_LISTS_LINES : JOT_LISTS_TRIANGLES);
    ijotTicker ticker;
    jot_reduce_leaves(octree->root, ticker, jot_reduce_clear_marks, nullptr);
    JotReduceWalk walk = {key, lines};
    int count = before;
    for (;;) {
        int round_start = count;
        jotQueueCreate(kJotReduceItemSize);
        if (lines)
            jotGroupClearLineMarks(octree, key);
        else
            jotGroupClearTriangleMarks(octree, key);
        jot_reduce_leaves(octree->root, ticker, jot_reduce_visit, &walk);
        while (jotQueueItem* first = jotQueueFirst()) {
            ticker.visit();
            jotPoint* p = jot_reduce_pop(first);
            double d;
            jotPoint* q = jot_reduce_nearest(key, p, lines, &d);
            if (!q)
                continue;
            jotQueueItem* front = jotQueueFirst();
            if (front && front->node->key < (float)d) {
                jot_reduce_enqueue(p, (float)d);
                continue;
            }
            jotPoint* keep = jot_reduce_survivor(key, p, q, lines);
            jotCoordJoin(octree, key, keep, keep == p ? q : p, 1, nullptr);
        }
        jotQueueFree();
        count = jot_reduce_count(octree, key, lines);
        if (count == 0 || count == round_start)
            break;
    }
    if (verbose)
        jpgPrintf("%4.1f%% Reduction\n", (double)(before - count) * 100.0 / before);
    jotOperationSet(saved);
}

// Corner angle of the triangle at its corner k.
double jot_reduce_corner_angle(const jotTriangle* t, int k) {
    const float* o = t->v[k]->point->xyz;
    const float* a = t->v[(k + 1) % 3]->point->xyz;
    const float* b = t->v[(k + 2) % 3]->point->xyz;
    double u[3], w[3];
    for (int i = 0; i < 3; ++i) {
        u[i] = (double)a[i] - o[i];
        w[i] = (double)b[i] - o[i];
    }
    double lu = sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    double lw = sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    if (lu == 0 || lw == 0)
        return 0;
    double c = (u[0] * w[0] + u[1] * w[1] + u[2] * w[2]) / (lu * lw);
    return acos(c > 1 ? 1 : c < -1 ? -1 : c);
}

} // namespace

extern "C" {

void jotSetEdgeReduceLength(float length) {
    g_reduce_length_sq = (double)length * length;
}

double jotPointAngleSum(float key, const jotPoint* point) {
    double sum = 0;
    if (!point)
        return 0;
    for (const jotVertex* v = point->vertices; v; v = v->next)
        for (const jotTag* use = v->uses; use; use = use->next) {
            if (use->kind != JOT_USE_TRIANGLE)
                continue;
            const jotTriangle* t = (const jotTriangle*)use->data;
            if (ijotKeySelects(key, t->mesh->group))
                sum += jot_reduce_corner_angle(t, ijotCornerAt(t, point));
        }
    return sum;
}

double jotPointCreaseAngle(float key, const jotPoint* point) {
    if (!point)
        return 0;
    std::vector<const jotTriangle*> fan;
    for (const jotVertex* v = point->vertices; v; v = v->next)
        for (const jotTag* use = v->uses; use; use = use->next)
            if (use->kind == JOT_USE_TRIANGLE &&
                ijotKeySelects(key, ((const jotTriangle*)use->data)->mesh->group))
                fan.push_back((const jotTriangle*)use->data);
    double worst = 0;
    for (size_t i = 0; i < fan.size(); ++i)
        for (size_t j = i + 1; j < fan.size(); ++j) {
            const float* a = fan[i]->normal;
            const float* b = fan[j]->normal;
            double c = (double)a[0] * b[0] + (double)a[1] * b[1] + (double)a[2] * b[2];
            double angle = acos(c > 1 ? 1 : c < -1 ? -1 : c);
            if (angle > worst)
                worst = angle;
        }
    return worst;
}

void jotGroupEdgeReduceTriangles(jotOctree* octree, float key) {
    jot_edge_reduce(octree, key, false);
}

void jotGroupEdgeReduceLines(jotOctree* octree, float key) {
    jot_edge_reduce(octree, key, true);
}

void jotGroupDecimateLines(jotOctree* octree, float key) {
    if (!octree)
        return;
    int before = jotGroupLineCount(octree, key);
    if (before == 0)
        return;
    int saved = jotOperationGet();
    jotOperationSet(JOT_OP_DECIMATE);
    bool verbose = ijotVerbose(JOT_VERBOSE_PROGRESS);
    JotLineDecimate d = {key, 0, 0};
    float percentage = 0;
    jotDecimateOptionsGet(&d.mode, &percentage, &d.upper, nullptr, nullptr);
    if (verbose)
        jpgPrintf("jotGroupDecimateLines with %d lines (%g) - ", before, (double)d.upper);
    long long target = -1;
    if (d.mode & JOT_DECIMATE_TARGET) {
        d.mode |= JOT_DECIMATE_ANY_ERROR;
        target = (long long)((100.0 - percentage) * before / 100.0);
    }
    jotGroupClearLists(octree, key, JOT_LISTS_LINES);
    jotQueueCreate(kJotReduceItemSize);
    jotGroupClearLineMarks(octree, key);
    ijotTicker ticker;
    jot_reduce_leaves(octree->root, ticker, jot_line_decimate_visit, &d);
    int count = before;
    while (jotQueueItem* first = jotQueueFirst()) {
        if (!(first->node->key < 1) && !(target >= 0 && count > target))
            break;
        ticker.visit();
        jotPoint* p = jot_reduce_pop(first);
        JotLinePair pair;
        if (!jot_line_qualifies(d, p, pair))
            continue;
        jotQueueItem* front = jotQueueFirst();
        if (front && front->node->key < (float)pair.distance) {
            jot_reduce_enqueue(p, (float)pair.distance);
            continue;
        }
        // Keep the run's direction: from the far end of the line that comes in to the point.
        int in = pair.line[0]->v[1]->point == p ? 0 : 1;
        jotMesh* mesh = pair.line[0]->mesh;
        jotVertex* a = pair.far[in];
        jotVertex* b = pair.far[1 - in];
        jotLineDelete(pair.line[0]);
        jotLineDelete(pair.line[1]);
        jotLineAdd(octree, mesh, a, b);
        --count;
    }
    jotQueueFree();
    if (verbose)
        jpgPrintf("%4.1f%% Reduction\n", (double)(before - count) * 100.0 / before);
    jotOperationSet(saved);
}

} // extern "C"
