// Strip, fan and polyline building. Triangles are taken greedily: first large fans around
// well-used vertices, then strips grown both ways from seeds with free neighbours, then small
// fans, and what is left becomes lone triangles. Lines are joined into polylines that prefer to
// run through vertices of two lines, so that they end where the wire ends.
//
// A triangle's work word holds its number of free neighbours (same-mesh neighbours sharing the
// edge with consistent winding that are not consumed yet) in its low 24 bits, the mark 0xA5 in
// its top byte while it belongs to the strip or fan under construction, and -1 once consumed.
// A vertex's work counter holds the number of unconsumed triangles (or unused lines) at it.
#include "jot_internal.h"

#include "jot/jot_strip.h"
#include "jpg/jpg_output.h"

#include <stdlib.h>

namespace {

uint8_t g_opt_fans = 1;
uint8_t g_opt_strips = 1;
uint8_t g_opt_polylines = 1;
int g_opt_length = 60;
int g_opt_strip_max = 58;
int g_opt_fan_size = 10;
const double kJstripPolylineEndFraction = 0.1;

const int32_t kJstripConsumed = -1;
const uint32_t kJstripMark = 0xA5000000u;
const uint32_t kJstripCountMask = 0x00FFFFFFu;
const uint32_t kJstripLineUnused = 0x5AFE5AFEu;
const uint32_t kJstripLineUsed = 0xDEADDEADu;

bool jstrip_consumed(const jotTriangle* t) {
    return t->work == kJstripConsumed;
}
bool jstrip_marked(const jotTriangle* t) {
    return ((uint32_t)t->work & 0xFF000000u) == kJstripMark;
}
bool jstrip_available(const jotTriangle* t) {
    return !jstrip_consumed(t) && !jstrip_marked(t);
}
int jstrip_free_count(const jotTriangle* t) {
    return (int)((uint32_t)t->work & kJstripCountMask);
}
void jstrip_mark(jotTriangle* t) {
    t->work = (int32_t)(((uint32_t)t->work & kJstripCountMask) | kJstripMark);
}
void jstrip_unmark(jotTriangle* t) {
    t->work = (int32_t)((uint32_t)t->work & kJstripCountMask);
}

// A neighbour that strips and fans may cross: same mesh, same vertices, consistent winding.
bool jstrip_plain(const jotNeighbour* n) {
    return n->relation == 0;
}

void jstrip_consume(jotTriangle* t) {
    t->work = kJstripConsumed;
    for (jotNeighbour* n = t->neighbours; n; n = n->next) {
        jotTriangle* o = n->triangle;
        if (!jstrip_plain(n) || jstrip_consumed(o))
            continue;
        uint32_t w = (uint32_t)o->work;
        o->work =
            (int32_t)((w & ~kJstripCountMask) | (((w & kJstripCountMask) - 1) & kJstripCountMask));
    }
    for (jotVertex* v : t->v)
        v->work--;
}

void jstrip_lone(jotMesh* mesh, jotTriangle* t) {
    jstrip_consume(t);
    t->chain = mesh->lone_triangles;
    mesh->lone_triangles = t;
}

void jstrip_push_cell(jotListCell** list, void* first) {
    jotListCell* c = JOT_NEW(jotListCell);
    c->first = first;
    c->next = *list;
    *list = c;
}

// The first plain neighbour across the edge, or null.
jotTriangle* jstrip_across(const jotTriangle* t, int edge) {
    for (const jotNeighbour* n = t->neighbours; n; n = n->next)
        if (n->edge == edge && jstrip_plain(n))
            return n->triangle;
    return nullptr;
}

int jstrip_corner_of(const jotTriangle* t, const jotVertex* v) {
    for (int i = 0; i < 3; ++i)
        if (t->v[i] == v)
            return i;
    return -1;
}

void jstrip_init_work(jotMesh* mesh) {
    ijotTicker ticker;
    for (jotTriangle* t = mesh->triangles; t; t = t->next)
        for (jotVertex* v : t->v)
            v->work = 0;
    for (jotTriangle* t = mesh->triangles; t; t = t->next) {
        ticker.visit();
        int free_count = 0;
        for (const jotNeighbour* n = t->neighbours; n; n = n->next)
            if (jstrip_plain(n))
                ++free_count;
        t->work = free_count;
        for (jotVertex* v : t->v)
            v->work++;
    }
}

// ---- Fans ----

struct JstripBuffer {
    jotTriangle** tri = nullptr;
    int capacity = 0;
    int count = 0;
    int parity = 0;
    int stranded = 0;
    bool last_one_free = false;
};

// The two candidate buffers of strips, used alternately for the one being built and the best so
// far, and the two walks of a fan.
JstripBuffer g_strip_buffers[2];
JstripBuffer g_fan_walks[2];

void jstrip_cand_push(JstripBuffer& c, jotTriangle* t) {
    if (c.count == c.capacity) {
        c.capacity += 32;
        c.tri = (jotTriangle**)jpgRealloc(c.tri, sizeof(jotTriangle*) * (size_t)c.capacity);
    }
    c.tri[c.count++] = t;
}

// Walks from `t` around `centre`, each time across the edge that ends at the centre (`ending`)
// or starts at it, marking and collecting the available triangles reached.
void jstrip_fan_walk(jotTriangle* t, const jotVertex* centre, bool ending, JstripBuffer& out) {
    out.count = 0;
    jotTriangle* at = t;
    for (;;) {
        int k = jstrip_corner_of(at, centre);
        if (k < 0)
            return;
        jotTriangle* next = jstrip_across(at, ending ? (k + 2) % 3 : k);
        if (!next || !jstrip_available(next))
            return;
        jstrip_mark(next);
        jstrip_cand_push(out, next);
        at = next;
    }
}

void jstrip_fan_pass(jotMesh* mesh, int min_size) {
    for (jotTriangle* t = mesh->triangles; t; t = t->next) {
        if (!jstrip_available(t))
            continue;
        for (int c = 0; c < 3; ++c) {
            jotVertex* centre = t->v[c];
            if (centre->work < min_size)
                continue;
            JstripBuffer& ending = g_fan_walks[0];
            JstripBuffer& starting = g_fan_walks[1];
            jstrip_mark(t);
            jstrip_fan_walk(t, centre, true, ending);
            jstrip_fan_walk(t, centre, false, starting);
            int ne = ending.count, ns = starting.count;
            bool built = 1 + ne + ns >= min_size;
            if (!built) {
                jstrip_unmark(t);
                for (int i = 0; i < ne; ++i)
                    jstrip_unmark(ending.tri[i]);
                for (int i = 0; i < ns; ++i)
                    jstrip_unmark(starting.tri[i]);
            } else {
                // From the far end of the starting walk through t to the far end of the other.
                jotTriangle* first = nullptr;
                jotTriangle* last = nullptr;
                auto append = [&](jotTriangle* x) {
                    x->chain = nullptr;
                    if (last)
                        last->chain = x;
                    else
                        first = x;
                    last = x;
                };
                for (int i = ns - 1; i >= 0; --i)
                    append(starting.tri[i]);
                append(t);
                for (int i = 0; i < ne; ++i)
                    append(ending.tri[i]);
                for (jotTriangle* x = first; x; x = x->chain)
                    jstrip_consume(x);
                jstrip_push_cell(&mesh->fans, first);
            }
            if (built)
                break;
        }
    }
}

// ---- Strips ----

void jstrip_cand_reverse(JstripBuffer& c) {
    for (int i = 0, j = c.count - 1; i < j; ++i, --j) {
        jotTriangle* x = c.tri[i];
        c.tri[i] = c.tri[j];
        c.tri[j] = x;
    }
}

// C's edge shared with P (both ends on the same vertex records), or -1.
int jstrip_shared_edge(const jotTriangle* c, const jotTriangle* p) {
    for (const jotNeighbour* n = c->neighbours; n; n = n->next) {
        if (n->triangle != p)
            continue;
        const jotVertex* a = c->v[n->edge];
        const jotVertex* b = c->v[(n->edge + 1) % 3];
        if (jstrip_corner_of(p, a) >= 0 && jstrip_corner_of(p, b) >= 0)
            return n->edge;
    }
    return -1;
}

void jstrip_cand_extend(JstripBuffer& c) {
    while (c.count >= 2) {
        jotTriangle* prev = c.tri[c.count - 2];
        jotTriangle* cur = c.tri[c.count - 1];
        int shared = jstrip_shared_edge(cur, prev);
        if (shared < 0)
            return;
        jotTriangle* next = jstrip_across(cur, (shared + 1 + c.parity) % 3);
        if (!next || !jstrip_available(next))
            return;
        for (const jotNeighbour* n = cur->neighbours; n; n = n->next) {
            jotTriangle* o = n->triangle;
            if (jstrip_plain(n) && o != next && jstrip_available(o) && jstrip_free_count(o) == 1)
                c.stranded++;
        }
        jstrip_cand_push(c, next);
        jstrip_mark(next);
        c.parity ^= 1;
    }
}

void jstrip_cand_build(JstripBuffer& c, jotTriangle* t, jotTriangle* n, int parity) {
    c.count = 0;
    c.parity = parity;
    c.stranded = 0;
    jstrip_cand_push(c, t);
    jstrip_cand_push(c, n);
    jstrip_mark(t);
    jstrip_mark(n);
    jstrip_cand_extend(c);
    jstrip_cand_reverse(c);
    if (c.count % 2)
        c.parity ^= 1;
    jstrip_cand_extend(c);
    for (int i = 0; i < c.count; ++i)
        jstrip_unmark(c.tri[i]);
    if (parity == 0) {
        if (c.count % 2 == 0)
            c.count--;
        jstrip_cand_reverse(c);
    }
    c.last_one_free = jstrip_free_count(c.tri[c.count - 1]) == 1;
}

// Cuts the best candidate into strips of at most the maximum length (halving the last two when
// what remains would leave a short tail) and puts them in front of the mesh's strip list.
void jstrip_cut(jotMesh* mesh, const JstripBuffer& c) {
    int m = g_opt_strip_max;
    int n = c.count;
    int limit = (n > m && n <= 2 * m) ? n / 2 + 1 : m;
    bool halved = limit != m;
    jotListCell* head = nullptr;
    jotListCell** tail = &head;
    int i = 0;
    while (i < n) {
        int len = 0;
        jotTriangle* last = nullptr;
        jotListCell* cell = JOT_NEW(jotListCell);
        while (i < n) {
            jotTriangle* t = c.tri[i++];
            t->chain = nullptr;
            if (last)
                last->chain = t;
            else
                cell->first = t;
            last = t;
            ++len;
            if (len % 2 == 0 && len >= limit)
                break;
        }
        for (jotTriangle* t = (jotTriangle*)cell->first; t; t = t->chain)
            jstrip_consume(t);
        *tail = cell;
        tail = &cell->next;
        int remaining = n - i;
        if (halved) {
            if (remaining < m) {
                limit = m;
                halved = false;
            }
        } else if (remaining > m && remaining < 2 * m) {
            limit = remaining / 2 + 1;
            halved = true;
        }
    }
    *tail = mesh->strips;
    mesh->strips = head;
}

// Builds the best candidate from the seed; true when it gave a strip.
bool jstrip_seed(jotMesh* mesh, jotTriangle* t) {
    JstripBuffer* best = &g_strip_buffers[0];
    JstripBuffer* work = &g_strip_buffers[1];
    best->count = 0;
    best->stranded = 0;
    for (const jotNeighbour* nb = t->neighbours; nb; nb = nb->next) {
        if (!jstrip_plain(nb) || !jstrip_available(nb->triangle))
            continue;
        for (int parity = 0; parity < 2; ++parity) {
            jstrip_cand_build(*work, t, nb->triangle, parity);
            if (work->count > best->count ||
                (work->count == best->count && work->stranded < best->stranded)) {
                JstripBuffer* x = best;
                best = work;
                work = x;
            }
        }
    }
    bool made = best->count > 1;
    if (made)
        jstrip_cut(mesh, *best);
    return made;
}

void jstrip_pass(jotMesh* mesh) {
    int n = 0;
    for (jotTriangle* t = mesh->triangles; t; t = t->next)
        if (jstrip_available(t))
            ++n;
    if (n == 0)
        return;
    jotTriangle** array = (jotTriangle**)jpgMalloc(sizeof(jotTriangle*) * (size_t)n);
    n = 0;
    for (jotTriangle* t = mesh->triangles; t; t = t->next)
        if (jstrip_available(t))
            array[n++] = t;
    // Every entry met is either removed or seeds, after which the scan starts again: the scan
    // always stands at the front.
    while (n > 0) {
        jotTriangle* t = array[0];
        if (!jstrip_available(t)) {
            array[0] = array[--n];
        } else if (jstrip_free_count(t) == 0) {
            jstrip_lone(mesh, t);
            array[0] = array[--n];
        } else if (!jstrip_seed(mesh, t)) {
            array[0] = array[--n];
        }
    }
    free(array);
}

void jstrip_triangle_lists(jotMesh* mesh) {
    jotMeshClearLists(mesh, JOT_LISTS_TRIANGLES);
    jstrip_init_work(mesh);
    if (g_opt_fans)
        jstrip_fan_pass(mesh, g_opt_fan_size);
    if (g_opt_strips)
        jstrip_pass(mesh);
    if (g_opt_fans)
        jstrip_fan_pass(mesh, 2);
    for (jotTriangle* t = mesh->triangles; t; t = t->next)
        if (jstrip_available(t))
            jstrip_lone(mesh, t);
}

// ---- Polylines ----

struct JstripWalk {
    jotMesh* mesh;
    int to_place;
    int length;
};

void jstrip_line_use(JstripWalk& w, jotLine* l) {
    l->work = (int32_t)kJstripLineUsed;
    l->v[0]->work--;
    l->v[1]->work--;
    w.to_place--;
}

bool jstrip_line_unused(const jotLine* l) {
    return (uint32_t)l->work == kJstripLineUnused;
}

// The line to continue with at `v`, or null.
jotLine* jstrip_line_next(const JstripWalk& w, const jotVertex* v) {
    if (v->work == 0)
        return nullptr;
    if (w.length >= g_opt_length - 1 &&
        w.to_place > (int)(kJstripPolylineEndFraction * g_opt_length))
        return nullptr;
    bool early = w.length <= (int)((1.0 - kJstripPolylineEndFraction) * g_opt_length);
    if (!early && v->work % 2 == 0)
        return nullptr;
    jotLine* best_even = nullptr;
    jotLine* best_odd = nullptr;
    int even_c = 0, odd_c = 0;
    for (const jotTag* u = v->uses; u; u = u->next) {
        if (u->kind != JOT_USE_LINE)
            continue;
        jotLine* l = (jotLine*)u->data;
        if (l->mesh != w.mesh || !jstrip_line_unused(l))
            continue;
        int c = jotLineOtherVertex(l, v)->work;
        if (early ? c == 2 : c == 1)
            return l;
        if (c % 2 == 0) {
            if (!best_even || c < even_c) {
                best_even = l;
                even_c = c;
            }
        } else if (!best_odd || (early ? c > odd_c : c < odd_c)) {
            best_odd = l;
            odd_c = c;
        }
    }
    if (early)
        return best_even ? best_even : best_odd;
    return best_odd ? best_odd : best_even;
}

void jstrip_polyline_grow(JstripWalk& w, jotLine* start, jotLine** first, jotLine** last) {
    jstrip_line_use(w, start);
    start->chain = nullptr;
    *first = *last = start;
    w.length = 1;
    jotVertex* v = start->v[0];
    while (jotLine* l = jstrip_line_next(w, v)) {
        jstrip_line_use(w, l);
        l->chain = *first;
        *first = l;
        w.length++;
        v = jotLineOtherVertex(l, v);
    }
    v = start->v[1];
    while (jotLine* l = jstrip_line_next(w, v)) {
        jstrip_line_use(w, l);
        l->chain = nullptr;
        (*last)->chain = l;
        *last = l;
        w.length++;
        v = jotLineOtherVertex(l, v);
    }
}

void jstrip_line_lists(jotMesh* mesh) {
    jotMeshClearLists(mesh, JOT_LISTS_LINES);
    JstripWalk w{mesh, 0, 0};
    for (jotLine* l = mesh->lines; l; l = l->next) {
        l->v[0]->work = 0;
        l->v[1]->work = 0;
    }
    for (jotLine* l = mesh->lines; l; l = l->next) {
        l->work = (int32_t)kJstripLineUnused;
        l->v[0]->work++;
        l->v[1]->work++;
        w.to_place++;
    }
    for (jotLine* l = mesh->lines; l; l = l->next) {
        if (!jstrip_line_unused(l))
            continue;
        jotLine* first;
        jotLine* last;
        if (g_opt_polylines) {
            jstrip_polyline_grow(w, l, &first, &last);
        } else {
            jstrip_line_use(w, l);
            l->chain = nullptr;
            first = last = l;
        }
        if (first != last) {
            jstrip_push_cell(&mesh->polylines, first);
        } else {
            first->chain = mesh->lone_lines;
            mesh->lone_lines = first;
        }
    }
}

} // namespace

extern "C" {

void jotSetOptimiseOptions(uint8_t fans, uint8_t strips, uint8_t polylines, int length,
                           int fan_size) {
    g_opt_fans = fans;
    g_opt_strips = strips;
    g_opt_polylines = polylines;
    g_opt_length = length;
    g_opt_strip_max = length - 2;
    g_opt_fan_size = fan_size;
}

void jotGetOptimiseOptions(uint8_t* fans, uint8_t* strips, uint8_t* polylines, int* length,
                           int* fan_size) {
    if (fans)
        *fans = g_opt_fans;
    if (strips)
        *strips = g_opt_strips;
    if (polylines)
        *polylines = g_opt_polylines;
    if (length)
        *length = g_opt_length;
    if (fan_size)
        *fan_size = g_opt_fan_size;
}

void jotGroupOptimise(jotOctree* octree, float key) {
    if (!octree)
        return;
    bool verbose = ijotVerbose(JOT_VERBOSE_PROGRESS);
    if (verbose)
        jpgPrintf("jotGroupOptimise triangles and lines - ");
    for (jotGroup* g = jotFindGroup(octree, key); g; g = jotNextGroup(octree, g, key))
        for (jotMesh* m = g->meshes; m; m = m->next) {
            if (!(m->list_valid & JOT_LISTS_TRIANGLES) && m->triangles)
                jstrip_triangle_lists(m);
            if (!(m->list_valid & JOT_LISTS_LINES) && m->lines)
                jstrip_line_lists(m);
        }
    if (verbose)
        jpgPrintf("Complete\n");
}

} // extern "C"
