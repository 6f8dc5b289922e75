// Welding of the octree mesh store: the edge weld merges boundary points across gaps far
// smaller than their edges, the normal weld merges nearly equal normals at one point.
#include "jot_internal.h"

#include "jot/jot_coord.h"
#include "jot/jot_weld.h"
#include "jpg/jpg_output.h"

#include <math.h>
#include <stdlib.h>
#include <vector>

namespace {

float g_weld_tolerance = 0.001f;
float g_weld_tolerance_sq = 1e-06f;
float g_weld_snap = 0.0001f;
float g_weld_parallel = 0.9659f;
float g_weld_turn = 0.7071f;
float g_edge_weld_tolerance = 0.0005f;
float g_normal_weld_cosine = 0.9962f;

// Operation code held for the lifetime of the object.
struct JotWeldScope {
    int saved;
    JotWeldScope() : saved(jotOperationGet()) { jotOperationSet(JOT_OP_WELD); }
    ~JotWeldScope() { jotOperationSet(saved); }
};

double jot_weld_distance(const float a[3], const float b[3]) {
    double dx = (double)a[0] - b[0], dy = (double)a[1] - b[1], dz = (double)a[2] - b[2];
    return sqrt(dx * dx + dy * dy + dz * dz);
}

bool jot_weld_has_kind(const jotPoint* p, int kind) {
    for (const jotVertex* v = p->vertices; v; v = v->next)
        for (const jotTag* u = v->uses; u; u = u->next)
            if (u->kind == kind)
                return true;
    return false;
}

struct JotNearest {
    const jotPoint* from;
    int kind;
    double radius;
    int found;
    double d[2];
    jotPoint* p[2];
};

void jot_weld_nearest(jotCell* cell, JotNearest& s) {
    const float* c = s.from->xyz;
    if (cell->count < 0) {
        for (int k = 0; k < 8; ++k) {
            bool reach = true;
            for (int a = 0; a < 3 && reach; ++a) {
                bool upper = (k >> a) & 1;
                reach =
                    upper ? c[a] + s.radius > cell->centre[a] : c[a] - s.radius <= cell->centre[a];
            }
            if (reach)
                jot_weld_nearest(cell->child[k], s);
        }
        return;
    }
    for (jotPoint* p = cell->leaf.points; p; p = p->next) {
        if (p == s.from || !p->vertices)
            continue;
        if (s.kind && !jot_weld_has_kind(p, s.kind))
            continue;
        double d = jot_weld_distance(p->xyz, c);
        if (d > s.radius)
            continue;
        if (s.found == 0 || d < s.d[0]) {
            s.d[1] = s.d[0];
            s.p[1] = s.p[0];
            s.d[0] = d;
            s.p[0] = p;
            s.found = s.found < 2 ? s.found + 1 : 2;
        } else if (s.found == 1 || d < s.d[1]) {
            s.d[1] = d;
            s.p[1] = p;
            s.found = 2;
        }
        if (s.found == 2)
            s.radius = s.d[1];
    }
}

// The selected triangles standing on the point, one at a time (null when none is left that
// `skip` does not refuse).
template <typename F>
void jot_weld_each_triangle(jotPoint* p, float key, F f) {
    for (jotVertex* v = p->vertices; v; v = v->next)
        for (jotTag* u = v->uses; u; u = u->next)
            if (u->kind == JOT_USE_TRIANGLE) {
                jotTriangle* t = (jotTriangle*)u->data;
                if (ijotKeySelects(key, t->mesh->group))
                    f(t);
            }
}

bool jot_weld_has_neighbour_on(const jotTriangle* t, int edge) {
    for (const jotNeighbour* n = t->neighbours; n; n = n->next)
        if (n->edge == edge)
            return true;
    return false;
}

// Moves a to the midpoint of a and b and joins b onto it; the point now standing there.
jotPoint* jot_weld_merge(jotOctree* octree, float key, jotPoint* a, jotPoint* b) {
    float mid[3];
    for (int i = 0; i < 3; ++i)
        mid[i] = (float)(((double)a->xyz[i] + b->xyz[i]) * 0.5);
    jotPoint* r = jotCoordMove(octree, key, a, mid, 0, nullptr);
    if (b != r)
        jotCoordJoin(octree, key, r, b, 0, nullptr);
    return r;
}

constexpr int kEdgeWeldWork = 200;
constexpr int kEdgeWeldCollect = 100;

void jot_weld_leaves(jotCell* cell, ijotTicker& ticker, jotOctree* octree, float key,
                     int (*op)(jotOctree*, float, jotPoint*), int& total) {
    if (cell->count < 0) {
        for (jotCell* c : cell->child)
            jot_weld_leaves(c, ticker, octree, key, op, total);
        return;
    }
    ticker.visit();
    // Welds move and join points; a leaf's list is walked through the successor kept first.
    jotPoint* p = cell->leaf.points;
    while (p) {
        jotPoint* next = p->next;
        total += op(octree, key, p);
        p = next;
    }
}

} // namespace

extern "C" {

void jotSetWeldOptions(float tolerance, float snap, float parallel, float turn) {
    g_weld_tolerance = tolerance;
    g_weld_tolerance_sq = tolerance * tolerance;
    g_weld_snap = snap < 0 ? 0.1f * tolerance : snap;
    g_weld_parallel = parallel;
    g_weld_turn = turn;
}
float jotWeldTolerance(void) {
    return g_weld_tolerance;
}
float jotWeldSnap(void) {
    return g_weld_snap;
}
float jotWeldParallel(void) {
    return g_weld_parallel;
}
float jotWeldTurn(void) {
    return g_weld_turn;
}
void jotSetEdgeWeldTolerance(float tolerance) {
    g_edge_weld_tolerance = tolerance;
}
float jotEdgeWeldTolerance(void) {
    return g_edge_weld_tolerance;
}
void jotSetNormalWeldCosine(float cosine) {
    g_normal_weld_cosine = cosine;
}
float jotNormalWeldCosine(void) {
    return g_normal_weld_cosine;
}

int jotEdgeUseCount(const jotPoint* point, jotTriangle** triangle, const jotPoint* other,
                    float key) {
    int n = 0;
    jot_weld_each_triangle((jotPoint*)point, key, [&](jotTriangle* t) {
        if (ijotCornerAt(t, other) >= 0) {
            ++n;
            if (triangle)
                *triangle = t;
        }
    });
    return n;
}

int jotPointNeighbours(float key, jotPoint* point, jotPoint*** array, int* capacity) {
    int n = 0;
    jot_weld_each_triangle(point, key, [&](jotTriangle* t) {
        for (jotVertex* v : t->v) {
            jotPoint* q = v->point;
            if (q == point || (q->work & 1))
                continue;
            q->work |= 1;
            if (n >= *capacity) {
                *capacity = *capacity ? *capacity * 2 : 16;
                *array = (jotPoint**)jpgRealloc(*array, sizeof(jotPoint*) * (size_t)*capacity);
            }
            (*array)[n++] = q;
        }
    });
    for (int i = 0; i < n; ++i)
        (*array)[i]->work &= ~1u;
    return n;
}

int jotNearestTwo(const jotPoint* point, int kind, float distances[2], jotPoint* points[2],
                  jotOctree* octree, float radius) {
    JotNearest s = {point, kind, radius, 0, {0, 0}, {nullptr, nullptr}};
    jot_weld_nearest(octree->root, s);
    for (int i = 0; i < 2; ++i) {
        distances[i] = i < s.found ? (float)s.d[i] : 0;
        points[i] = i < s.found ? s.p[i] : nullptr;
    }
    return s.found;
}

int jotPointEdgeWeld(jotOctree* octree, float key, jotPoint* start) {
    float tol = g_edge_weld_tolerance;
    jotPoint* work[kEdgeWeldWork];
    int nwork = 0, welds = 0;
    work[nwork++] = start;
    for (int w = 0; w < nwork; ++w) {
        jotPoint* W = work[w];
        // 1. Boundary neighbours: ends of W's edges that no other triangle shares.
        jotPoint* nb[kEdgeWeldCollect];
        jotPoint* partner[kEdgeWeldCollect];
        float partner_d[kEdgeWeldCollect];
        int n = 0;
        auto collect = [&](jotPoint* g) {
            for (int i = 0; i < n; ++i)
                if (nb[i] == g)
                    return;
            if (n < kEdgeWeldCollect) {
                partner[n] = nullptr;
                nb[n++] = g;
            }
        };
        jot_weld_each_triangle(W, key, [&](jotTriangle* t) {
            int k = ijotCornerAt(t, W);
            if (!jot_weld_has_neighbour_on(t, k))
                collect(t->v[(k + 1) % 3]->point);
            if (!jot_weld_has_neighbour_on(t, (k + 2) % 3))
                collect(t->v[(k + 2) % 3]->point);
        });
        // 2. Facing points of the neighbours.
        bool partners = false;
        for (int i = n - 1; i >= 0; --i) {
            jotPoint* g = nb[i];
            if (!g)
                continue;
            float d[2];
            jotPoint* near[2];
            int found = jotNearestTwo(g, JOT_USE_TRIANGLE, d, near, octree, 5 * tol);
            if (found == 0 || d[0] > tol || jot_weld_distance(W->xyz, g->xyz) < 50.0 * d[0])
                continue;
            int other = -1;
            for (int j = 0; j < n; ++j)
                if (j != i && nb[j] == near[0])
                    other = j;
            if (other >= 0) {
                jotPoint* r = jot_weld_merge(octree, key, g, near[0]);
                if (nwork < kEdgeWeldWork)
                    work[nwork++] = r;
                ++welds;
                nb[i] = nb[other] = nullptr;
            } else if (found == 1 || d[1] >= 5 * d[0]) {
                partner[i] = near[0];
                partner_d[i] = d[0];
                partners = true;
            }
        }
        // 3. W itself faces a point whose neighbour faces one of W's neighbours: weld both.
        if (!partners)
            continue;
        float d[2];
        jotPoint* near[2];
        int found = jotNearestTwo(W, JOT_USE_TRIANGLE, d, near, octree, 5 * tol);
        if (found == 0 || d[0] > tol || (found == 2 && d[1] < 5 * d[0]))
            continue;
        jotPoint* L = near[0];
        for (int i = n - 1; i >= 0; --i) {
            if (!nb[i] || !partner[i])
                continue;
            if (jotEdgeUseCount(partner[i], nullptr, L, key) == 0)
                continue;
            if (jot_weld_distance(W->xyz, nb[i]->xyz) < 50.0 * partner_d[i])
                continue;
            jotPoint* r1 = jot_weld_merge(octree, key, L, W);
            jotPoint* r2 = jot_weld_merge(octree, key, nb[i], partner[i]);
            if (nwork < kEdgeWeldWork)
                work[nwork++] = r1;
            if (nwork < kEdgeWeldWork)
                work[nwork++] = r2;
            welds += 2;
            break;
        }
    }
    return welds;
}

int jotGroupEdgeWeldTriangles(jotOctree* octree, float key) {
    JotWeldScope op;
    int all = 0;
    for (int pass = 0; pass < 2; ++pass) {
        bool verbose = ijotVerbose(JOT_VERBOSE_PROGRESS);
        if (verbose)
            jpgPrintf("jotGroupEdgeWeldTriangles with %d points - ", octree->point_count);
        int welds = 0;
        ijotTicker ticker;
        jot_weld_leaves(octree->root, ticker, octree, key, jotPointEdgeWeld, welds);
        if (verbose)
            jpgPrintf("%d edge welds made\n", welds);
        all += welds;
        if (welds == 0)
            break;
    }
    return all;
}

int jotPointNormalWeld(jotOctree* octree, float key, jotPoint* p) {
    // 1. Candidates: vertices with a normal and a selected triangle, in vertex order.
    std::vector<jotVertex*> cand;
    for (jotVertex* v = p->vertices; v; v = v->next) {
        if ((v->flags & (JOT_ATTR_NORMAL | JOT_ATTR_COLOUR)) != JOT_ATTR_NORMAL)
            continue;
        for (jotTag* u = v->uses; u; u = u->next)
            if (u->kind == JOT_USE_TRIANGLE &&
                ijotKeySelects(key, ((jotTriangle*)u->data)->mesh->group)) {
                cand.push_back(v);
                break;
            }
    }
    int count = 0;
    while (!cand.empty()) {
        // 2. One cluster: the first remaining candidate and every later one close to a member.
        std::vector<jotVertex*> cluster = {cand.front()};
        std::vector<jotVertex*> rest;
        for (size_t i = 1; i < cand.size(); ++i) {
            const float* a = cand[i]->attr;
            bool close = false;
            for (jotVertex* m : cluster)
                close |= a[0] * m->attr[0] + a[1] * m->attr[1] + a[2] * m->attr[2] >=
                         g_normal_weld_cosine;
            (close ? cluster : rest).push_back(cand[i]);
        }
        cand.swap(rest);
        if (cluster.size() < 2)
            continue;
        // 3. Every member's triangles take the vertex with the merged normal.
        double sum[3] = {0, 0, 0};
        for (jotVertex* m : cluster)
            for (int i = 0; i < 3; ++i)
                sum[i] += m->attr[i];
        double len = sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        float normal[3];
        for (int i = 0; i < 3; ++i)
            normal[i] = (float)(len != 0 ? sum[i] / len : sum[i]);
        for (jotVertex* m : cluster) {
            float uv[2] = {m->u, m->v};
            jotVertex* to = jotVertexInsert(octree, m->flags, p->xyz, normal, nullptr, uv);
            if (to == m)
                continue;
            bool again = true;
            while (again) {
                again = false;
                for (jotTag* u = m->uses; u; u = u->next) {
                    if (u->kind != JOT_USE_TRIANGLE)
                        continue;
                    jotTriangle* t = (jotTriangle*)u->data;
                    if (!ijotKeySelects(key, t->mesh->group))
                        continue;
                    jotTriangleReplaceVertex(t, m, to, nullptr);
                    again = true;
                    break;
                }
            }
        }
        count += (int)cluster.size() - 1;
    }
    // 4. Vertices left without uses, and close duplicates, go.
    if (count > 0)
        jotPointPurge(octree, p);
    return count;
}

int jotGroupNormalWeldTriangles(jotOctree* octree, float key) {
    JotWeldScope op;
    bool verbose = ijotVerbose(JOT_VERBOSE_PROGRESS);
    if (verbose)
        jpgPrintf("jotGroupNormalWeldTriangles with %d points - ", octree->point_count);
    int welds = 0;
    ijotTicker ticker;
    jot_weld_leaves(octree->root, ticker, octree, key, jotPointNormalWeld, welds);
    if (verbose)
        jpgPrintf("%d normal welds made\n", welds);
    return welds;
}

} // extern "C"
