// Clean-up of the octree mesh store: exact duplicate triangles and lines, consistent winding of
// every connected piece, smooth vertex normals split at creases, and removal of normals.
#include "jot_internal.h"

#include "jot/jot_clean.h"

#include "jpg/jpg_output.h"
#include "jvcon/jvcon.h"

#include <float.h>
#include <math.h>

namespace {

float g_jot_normalise_cosine = 0.34202f;
int g_jot_flip_mode = 0;

// Orientation states held in the triangle work word.
constexpr int kFlipKeep = 1;
constexpr int kFlipToggle = 2;
constexpr int kFlipConflict = 4;
constexpr int kFlipDone = 8;
constexpr int kFlipUnvisited = 16;

// Sets the operation code for the lifetime of the object.
struct JotOperationScope {
    int saved;
    explicit JotOperationScope(int code) : saved(jotOperationGet()) { jotOperationSet(code); }
    ~JotOperationScope() { jotOperationSet(saved); }
};

bool jot_plain(const jotVertex* v) {
    return (v->flags & (JOT_ATTR_NORMAL | JOT_ATTR_COLOUR)) == 0;
}

// The selected triangle using a plain vertex of the point whose work word is still 0.
jotTriangle* jot_normals_seed(const jotPoint* p, float key) {
    for (const jotVertex* v = p->vertices; v; v = v->next) {
        if (!jot_plain(v))
            continue;
        for (const jotTag* use = v->uses; use; use = use->next) {
            if (use->kind != JOT_USE_TRIANGLE)
                continue;
            jotTriangle* t = (jotTriangle*)use->data;
            if (ijotKeySelects(key, t->mesh->group) && t->work == 0)
                return t;
        }
    }
    return nullptr;
}

// One step of a fan walk: the neighbour of `t` across its edge `edge` that may join the fan.
jotTriangle* jot_fan_step(const jotTriangle* t, int edge, float cosine) {
    for (const jotNeighbour* n = t->neighbours; n; n = n->next) {
        if (n->edge != edge || n->triangle->work != 0)
            continue;
        if (n->relation & (JOT_NB_SAME_DIRECTION | JOT_NB_OTHER_MESH))
            continue;
        const float* a = t->normal;
        const float* b = n->triangle->normal;
        if (a[0] * b[0] + a[1] * b[1] + a[2] * b[2] >= cosine)
            return n->triangle;
    }
    return nullptr;
}

void jot_leaf_walk(jotCell* cell, ijotTicker& ticker, void (*visit)(jotPoint*, void*), void* ctx) {
    if (cell->count < 0) {
        for (jotCell* c : cell->child)
            jot_leaf_walk(c, ticker, visit, ctx);
        return;
    }
    ticker.visit();
    jotPoint* p = cell->leaf.points;
    while (p) {
        jotPoint* next = p->next;
        visit(p, ctx);
        p = next;
    }
}

struct JotNormaliseWalk {
    jotOctree* octree;
    float key;
    int breakaways;
};

void jot_normalise_visit(jotPoint* p, void* ctx) {
    auto* w = (JotNormaliseWalk*)ctx;
    w->breakaways += jotPointNormalise(w->octree, w->key, p);
}

// The vertex with the negated normal and otherwise the same attributes as v.
jotVertex* jot_flipped_vertex(jotOctree* octree, const jotVertex* v) {
    if ((v->flags & (JOT_ATTR_NORMAL | JOT_ATTR_COLOUR)) != JOT_ATTR_NORMAL)
        return (jotVertex*)v;
    float n[3] = {-v->attr[0], -v->attr[1], -v->attr[2]};
    float uv[2] = {v->u, v->v};
    return jotVertexInsert(octree, v->flags, v->point->xyz, n, nullptr, uv);
}

} // namespace

extern "C" {

void jotSetNormaliseCosine(float cosine) {
    g_jot_normalise_cosine = cosine;
}
float jotNormaliseCosine(void) {
    return g_jot_normalise_cosine;
}

void jotSetFlipMode(int vote) {
    g_jot_flip_mode = ijotVerbose(JOT_VERBOSE_INTERACTIVE) ? 12 : 4;
    if (vote)
        g_jot_flip_mode += 1;
}
int jotFlipMode(void) {
    return g_jot_flip_mode;
}

// ---- Removal of normals ----

void jotGroupRemoveTriangleNormals(jotOctree* octree, float key) {
    JotOperationScope op(JOT_OP_NORMALS);
    bool verbose = ijotVerbose(JOT_VERBOSE_PROGRESS);
    if (verbose)
        jpgPrintf("joGroupRemoveTriangleNormals with %d points - ", octree->point_count);
    for (jotGroup* g = jotFindGroup(octree, key); g; g = jotNextGroup(octree, g, key)) {
        jotMesh* m = g->meshes;
        while (m) {
            if (!(m->attr_flags & JOT_ATTR_NORMAL)) {
                m = m->next;
                continue;
            }
            int flags = m->attr_flags & ~JOT_ATTR_NORMAL;
            jotMesh* to = jotMeshFind(g, m->appearance, flags);
            auto plain = [&](const jotVertex* v) {
                float uv[2] = {v->u, v->v};
                int vf = v->flags & ~JOT_ATTR_NORMAL;
                return jotVertexInsert(octree, vf, v->point->xyz, nullptr, v->attr, uv);
            };
            for (jotTriangle* t = m->triangles; t; t = t->next)
                jotTriangleAdd(octree, to, plain(t->v[0]), plain(t->v[1]), plain(t->v[2]));
            for (jotLine* l = m->lines; l; l = l->next)
                jotLineAdd(octree, to, plain(l->v[0]), plain(l->v[1]));
            for (jotPointPrim* p = m->points; p; p = p->next)
                jotPointPrimAdd(octree, to, plain(p->vertex));
            for (jotMarker* k = m->markers; k; k = k->next) {
                jotMarker* c =
                    jotMarkerAdd(octree, to, plain(k->vertex), k->vec1, k->vec2, k->text);
                c->flags = k->flags;
            }
            if (to->list_valid & JOT_LISTS_TRIANGLES)
                jotMeshClearLists(to, JOT_LISTS_TRIANGLES);
            if (to->list_valid & JOT_LISTS_LINES)
                jotMeshClearLists(to, JOT_LISTS_LINES);
            jotMeshDelete(m);
            // The new mesh went to the front of the list: start the look again.
            m = g->meshes;
        }
    }
    if (verbose)
        jpgPrintf("COMPLETE\n");
}

// ---- Smooth normals ----

void jotPointSmoothFan(jotOctree* octree, float key, jotTriangle* seed, jotPoint* p) {
    (void)key;
    float cosine = g_jot_normalise_cosine;
    seed->work = 1;
    seed->chain = nullptr;
    // Forward across outgoing edges; each triangle found links back to the one before.
    jotTriangle* first = seed;
    for (jotTriangle* cur = seed;;) {
        jotTriangle* n = jot_fan_step(cur, ijotCornerAt(cur, p), cosine);
        if (!n)
            break;
        n->work = 1;
        n->chain = cur;
        cur = n;
        first = n;
    }
    // Backward across incoming edges, appended after the seed.
    for (jotTriangle* cur = seed;;) {
        jotTriangle* n = jot_fan_step(cur, (ijotCornerAt(cur, p) + 2) % 3, cosine);
        if (!n)
            break;
        n->work = 1;
        n->chain = nullptr;
        cur->chain = n;
        cur = n;
    }
    for (jotTriangle* t = first; t; t = t->chain)
        jotTriangleUnlink(t);
    // Corner-angle weighted normal.
    double sum[3] = {0, 0, 0};
    bool contributed = false;
    for (jotTriangle* t = first; t; t = t->chain) {
        int k = ijotCornerAt(t, p);
        const float* o = p->xyz;
        const float* a = t->v[(k + 1) % 3]->point->xyz;
        const float* b = t->v[(k + 2) % 3]->point->xyz;
        double e1[3], e2[3], l1 = 0, l2 = 0, d = 0;
        for (int i = 0; i < 3; ++i) {
            e1[i] = (double)a[i] - o[i];
            e2[i] = (double)b[i] - o[i];
            l1 += e1[i] * e1[i];
            l2 += e2[i] * e2[i];
            d += e1[i] * e2[i];
        }
        if (l1 == 0 || l2 == 0)
            continue;
        double c = d / sqrt(l1 * l2);
        if (fabs(c) >= 1)
            continue;
        double angle = acos(c);
        for (int i = 0; i < 3; ++i)
            sum[i] += angle * t->normal[i];
        contributed = true;
    }
    float normal[3] = {0, 0, 1};
    if (contributed) {
        double len = sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        for (int i = 0; i < 3; ++i)
            normal[i] = (float)(len != 0 ? sum[i] / len : sum[i]);
    }
    // Give every plain corner at the point a vertex with the fan normal, then relink.
    jotTriangle* t = first;
    while (t) {
        jotTriangle* next = t->chain;
        int k = ijotCornerAt(t, p);
        jotVertex* old = t->v[k];
        if (jot_plain(old)) {
            int flags = old->flags + JOT_ATTR_NORMAL;
            if (!old->uses) {
                old->flags = (uint8_t)flags;
                memcpy(old->attr, normal, sizeof normal);
            } else {
                jotVertex* found = nullptr;
                for (jotVertex* v = p->vertices; v && !found; v = v->next) {
                    if (v->flags != flags || memcmp(v->attr, normal, sizeof normal) != 0)
                        continue;
                    if ((flags & JOT_ATTR_TEXTURE) && (memcmp(&v->u, &old->u, sizeof(float)) ||
                                                       memcmp(&v->v, &old->v, sizeof(float))))
                        continue;
                    found = v;
                }
                if (!found) {
                    found = jotVertexAlloc();
                    found->flags = (uint8_t)flags;
                    memcpy(found->attr, normal, sizeof normal);
                    found->u = old->u;
                    found->v = old->v;
                    found->point = p;
                    found->next = p->vertices;
                    p->vertices = found;
                    octree->vertex_count++;
                }
                t->v[k] = found;
            }
        }
        t->chain = nullptr;
        jotTriangleLink(t);
        t = next;
    }
}

int jotPointNormalise(jotOctree* octree, float key, jotPoint* p) {
    // Every triangle standing on the point starts unvisited.
    for (jotVertex* v = p->vertices; v; v = v->next)
        for (jotTag* use = v->uses; use; use = use->next)
            if (use->kind == JOT_USE_TRIANGLE &&
                ijotKeySelects(key, ((jotTriangle*)use->data)->mesh->group))
                ((jotTriangle*)use->data)->work = 0;
    int fans = 0;
    while (jotTriangle* seed = jot_normals_seed(p, key)) {
        jotPointSmoothFan(octree, key, seed, p);
        ++fans;
    }
    return fans > 0 ? fans - 1 : 0;
}

void jotGroupNormalise(jotOctree* octree, float key) {
    JotOperationScope op(JOT_OP_NORMALS);
    bool verbose = ijotVerbose(JOT_VERBOSE_PROGRESS);
    if (verbose)
        jpgPrintf("jotGroupNormalise with %d points - ", octree->point_count);
    JotNormaliseWalk walk = {octree, key, 0};
    ijotTicker ticker;
    jot_leaf_walk(octree->root, ticker, jot_normalise_visit, &walk);
    for (jotGroup* g = jotFindGroup(octree, key); g; g = jotNextGroup(octree, g, key))
        for (jotMesh* m = g->meshes; m; m = m->next)
            if (!(m->attr_flags & (JOT_ATTR_NORMAL | JOT_ATTR_COLOUR)) && m->triangles)
                m->attr_flags |= JOT_ATTR_NORMAL;
    if (verbose)
        jpgPrintf("%d Break-aways\n", walk.breakaways);
}

// ---- Duplicates ----

void jotOctreeRemoveDuplicateTriangles(jotOctree* octree, float key) {
    JotOperationScope op(JOT_OP_DUPLICATES);
    bool verbose = ijotVerbose(JOT_VERBOSE_PROGRESS);
    if (verbose)
        jpgPrintf("jotOctreeRemoveDuplicateTriangles with %d triangles - ",
                  jotGroupTriangleCount(octree, key));
    int found = 0;
    ijotTicker ticker;
    for (jotTriangle* t = jotFirstTriangle(octree, key); t; t = jotNextTriangle(octree, key, t)) {
        ticker.visit();
        jotPoint* p0 = t->v[0]->point;
        jotPoint* p1 = t->v[1]->point;
        jotPoint* p2 = t->v[2]->point;
        bool again = true;
        while (again) {
            again = false;
            for (jotVertex* v = p0->vertices; v && !again; v = v->next) {
                for (jotTag* use = v->uses; use; use = use->next) {
                    if (use->kind != JOT_USE_TRIANGLE)
                        continue;
                    jotTriangle* u = (jotTriangle*)use->data;
                    if (u == t || u->mesh != t->mesh)
                        continue;
                    if (ijotCornerAt(u, p1) < 0 || ijotCornerAt(u, p2) < 0)
                        continue;
                    jotTriangleDelete(u);
                    ++found;
                    again = true; // the use list changed
                    break;
                }
            }
        }
    }
    if (verbose)
        jpgPrintf("%d duplicates found\n", found);
}

void jotGroupRemoveDuplicateLines(jotOctree* octree, float key) {
    JotOperationScope op(JOT_OP_DUPLICATES);
    bool verbose = ijotVerbose(JOT_VERBOSE_PROGRESS);
    if (verbose)
        jpgPrintf("jotGroupRemoveDuplicateLines with %d lines - ", jotGroupLineCount(octree, key));
    int found = 0;
    for (jotGroup* g = jotFindGroup(octree, key); g; g = jotNextGroup(octree, g, key)) {
        for (jotMesh* m = g->meshes; m; m = m->next) {
            jotLine* l = m->lines;
            while (l) {
                jotLine* next = l->next;
                bool duplicate = false;
                for (jotTag* use = l->v[0]->uses; use && !duplicate; use = use->next) {
                    if (use->kind != JOT_USE_LINE || use->data == l)
                        continue;
                    const jotLine* o = (const jotLine*)use->data;
                    duplicate = o->mesh == m && (o->v[0] == l->v[1] || o->v[1] == l->v[1]);
                }
                if (duplicate) {
                    jotLineDelete(l);
                    ++found;
                }
                l = next;
            }
        }
    }
    if (verbose)
        jpgPrintf("%d duplicates found\n", found);
}

// ---- Orientation ----

void jotTriangleFlip(jotOctree* octree, jotTriangle* t) {
    jotTriangleUnlink(t);
    jotVertex* v1 = t->v[1];
    t->v[1] = t->v[2];
    t->v[2] = v1;
    if (t->v[1]->flags & JOT_ATTR_NORMAL)
        for (jotVertex*& v : t->v)
            v = jot_flipped_vertex(octree, v);
    jotTriangleLink(t);
}

int jotFlipComponent(jotOctree* octree, jotTriangle* seed, int mode) {
    seed->work = kFlipKeep;
    seed->chain = nullptr;
    jotTriangle* tail = seed;
    int keep = 1, toggle = 0;
    bool conflict = false;
    ijotTicker ticker;
    for (jotTriangle* t = seed; t; t = t->chain) {
        if (mode & 4)
            ticker.visit();
        for (int e = 0; e < 3; ++e) {
            const jotNeighbour* only = nullptr;
            int count = 0;
            for (const jotNeighbour* n = t->neighbours; n; n = n->next)
                if (n->edge == e) {
                    only = n;
                    ++count;
                }
            if (count != 1)
                continue;
            jotTriangle* n = only->triangle;
            if (n->work == kFlipDone) {
                jpgErrorReport(1, 1,
                               "Unexpected problem during triangle orientation, please report "
                               "this issue and disable\n");
                continue;
            }
            bool unvisited = n->work == kFlipUnvisited;
            int wanted;
            if (t->work & kFlipConflict) {
                n->work = t->work;
                conflict = true;
            } else if (n->work & kFlipConflict) {
                t->work |= kFlipConflict;
                conflict = true;
                continue;
            } else {
                wanted = t->work ^ ((only->relation & JOT_NB_SAME_DIRECTION) ? kFlipToggle : 0);
                if (unvisited) {
                    n->work = wanted;
                    if (!conflict)
                        (wanted & kFlipToggle) ? ++toggle : ++keep;
                } else if (n->work != wanted) {
                    n->work |= kFlipConflict;
                    t->work |= kFlipConflict;
                    conflict = true;
                }
            }
            if (unvisited) {
                n->chain = nullptr;
                tail->chain = n;
                tail = n;
            }
        }
    }
    if (conflict) {
        for (jotTriangle* t = seed; t; t = t->chain)
            t->work = kFlipDone;
        return 0;
    }
    // Which side flips: the triangles with the toggle bit (flip_bit 2) or the seed's side (0).
    int flip_bit = keep >= toggle ? kFlipToggle : 0;
    if (mode & 1) {
        float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
        const jotPoint* lo_p[3] = {};
        const jotPoint* hi_p[3] = {};
        for (jotTriangle* t = seed; t; t = t->chain)
            for (const jotVertex* v : t->v)
                for (int a = 0; a < 3; ++a) {
                    if (v->point->xyz[a] < lo[a]) {
                        lo[a] = v->point->xyz[a];
                        lo_p[a] = v->point;
                    }
                    if (v->point->xyz[a] > hi[a]) {
                        hi[a] = v->point->xyz[a];
                        hi_p[a] = v->point;
                    }
                }
        // Votes for "normal points away from the centre" when the toggled side flips (away_t)
        // and when the seed's side flips (away_s).
        int away_t = 0, away_s = 0;
        for (jotTriangle* t = seed; t; t = t->chain) {
            for (int a = 0; a < 3; ++a) {
                if (!(fabsf(t->normal[a]) > 0.4f))
                    continue;
                float centre = (float)(((double)lo[a] + hi[a]) * 0.5);
                for (const jotVertex* v : t->v) {
                    if (v->point != lo_p[a] && v->point != hi_p[a])
                        continue;
                    float out = t->normal[a] * (v->point->xyz[a] - centre);
                    bool toggled = (t->work & kFlipToggle) != 0;
                    // Flipping a triangle turns its normal over.
                    away_t += (toggled ? -out : out) > 0;
                    away_s += (toggled ? out : -out) > 0;
                }
            }
        }
        flip_bit = away_s > away_t ? 0 : kFlipToggle;
    }
    if (mode & 8) {
        int total = 0, flipping = 0;
        for (jotTriangle* t = seed; t; t = t->chain) {
            ++total;
            flipping += (t->work & kFlipToggle) == flip_bit;
        }
        while (jvconAskFlip(total - flipping, flipping) != JVCON_FLIP_NO) {
            flip_bit ^= kFlipToggle;
            flipping = total - flipping;
        }
        jpgPrintf("\nContinuing - ");
    }
    int flipped = 0;
    jotTriangle* t = seed;
    while (t) {
        jotTriangle* next = t->chain;
        if ((t->work & kFlipToggle) == flip_bit) {
            jotTriangleFlip(octree, t);
            ++flipped;
        }
        t->work = kFlipDone;
        t = next;
    }
    return flipped;
}

void jotGroupLogicFlipTriangles(jotOctree* octree, float key) {
    JotOperationScope op(JOT_OP_ORIENT);
    bool verbose = ijotVerbose(JOT_VERBOSE_PROGRESS);
    if (verbose)
        jpgPrintf("jotGroupLogicFlipTriangles with %d triangles - ",
                  jotGroupTriangleCount(octree, key));
    jotGroupSetTriangleMarks(octree, key, kFlipUnvisited);
    int flipped = 0;
    for (jotTriangle* t = jotFirstTriangle(octree, key); t; t = jotNextTriangle(octree, key, t))
        if (t->work == kFlipUnvisited)
            flipped += jotFlipComponent(octree, t, g_jot_flip_mode);
    if (verbose)
        jpgPrintf("%d flipped\n", flipped);
}

} // extern "C"
