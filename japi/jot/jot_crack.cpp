// Crack weld of the octree mesh store: the boundary chains facing each other across a crack
// between separately tessellated faces are traced in step and zipped together, point by point,
// best-fitting cracks first.
#include "jot_internal.h"

#include "jot/jot_coord.h"
#include "jot/jot_weld.h"
#include "jpg/jpg_output.h"

#include <math.h>
#include <stdlib.h>
#include <vector>

namespace {

// Queue item of a point waiting to be welded.
struct JotCrackItem {
    jotQueueItem head;
    jotPoint* point;
};

constexpr int kJotCrackItemClass = JOT_CLASS(JotCrackItem);

// A point's work word holds (slot + 1) << 1 while the point is queued, leaving bit 1 free for the
// seen mark of jotPointNeighbours; the slot holds the point's queue item.
std::vector<JotCrackItem*> g_crack_slots;
std::vector<uint32_t> g_crack_free_slots;

struct JotCrackVec {
    double x, y, z;
};

JotCrackVec jot_crack_sub(const float a[3], const float b[3]) {
    return {(double)a[0] - b[0], (double)a[1] - b[1], (double)a[2] - b[2]};
}
double jot_crack_dot(const JotCrackVec& a, const JotCrackVec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
JotCrackVec jot_crack_cross(const JotCrackVec& a, const JotCrackVec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double jot_crack_len(const JotCrackVec& a) {
    return sqrt(jot_crack_dot(a, a));
}
// The unit vector, or the zero vector unchanged.
JotCrackVec jot_crack_unit(const JotCrackVec& a) {
    double l = jot_crack_len(a);
    if (l == 0)
        return a;
    return {a.x / l, a.y / l, a.z / l};
}
double jot_crack_dist(const float a[3], const float b[3]) {
    return jot_crack_len(jot_crack_sub(a, b));
}

// ---- Queue entries through the work words ----

JotCrackItem* jot_crack_entry(const jotPoint* p) {
    uint32_t w = p->work >> 1;
    return w ? g_crack_slots[w - 1] : nullptr;
}

void jot_crack_free_entry(jotPoint* p) {
    uint32_t w = p->work >> 1;
    if (!w)
        return;
    JotCrackItem* item = g_crack_slots[w - 1];
    jotQueueRemove(&item->head);
    jpgBlockFree(item, kJotCrackItemClass);
    g_crack_slots[w - 1] = nullptr;
    g_crack_free_slots.push_back(w - 1);
    p->work &= 1u;
}

void jot_crack_enter(jotPoint* p, float score) {
    JotCrackItem* item = jot_crack_entry(p);
    if (!item) {
        item = (JotCrackItem*)jotQueueItemAlloc();
        item->head.node = nullptr;
        item->head.next = nullptr;
        item->point = p;
        uint32_t slot;
        if (!g_crack_free_slots.empty()) {
            slot = g_crack_free_slots.back();
            g_crack_free_slots.pop_back();
            g_crack_slots[slot] = item;
        } else {
            slot = (uint32_t)g_crack_slots.size();
            g_crack_slots.push_back(item);
        }
        p->work = ((slot + 1) << 1) | (p->work & 1u);
    }
    jotQueueRemove(&item->head);
    jotQueueInsert(&item->head, score);
}

// ---- Octree search near a segment ----

struct JotCrackSegmentSearch {
    const jotPoint* ends[2];
    float start[3];
    JotCrackVec dir; // B - A
    double dir2;
    double a, b; // stretch parameters, a <= b
    float centre[3];
    double radius;
    double tol2;
    jotPoint* best;
    double best2;
};

void jot_crack_segment_walk(const jotCell* cell, JotCrackSegmentSearch& s) {
    if (cell->count < 0) {
        for (int k = 0; k < 8; ++k) {
            bool reach = true;
            for (int a = 0; a < 3 && reach; ++a) {
                bool upper = (k >> a) & 1;
                reach = upper ? s.centre[a] + s.radius > cell->centre[a]
                              : s.centre[a] - s.radius <= cell->centre[a];
            }
            if (reach)
                jot_crack_segment_walk(cell->child[k], s);
        }
        return;
    }
    for (jotPoint* p = cell->leaf.points; p; p = p->next) {
        if (p == s.ends[0] || p == s.ends[1] || !p->vertices)
            continue;
        JotCrackVec d = jot_crack_sub(p->xyz, s.start);
        double t = jot_crack_dot(d, s.dir) / s.dir2;
        if (t < s.a || t > s.b)
            continue;
        double perp2 = jot_crack_dot(d, d) - t * t * s.dir2;
        if (perp2 < 0)
            perp2 = 0;
        if (perp2 >= s.tol2)
            continue;
        if (!s.best || perp2 < s.best2) {
            s.best = p;
            s.best2 = perp2;
        }
    }
}

// ---- Boundary edges ----

// The boundary neighbours of the point: ends of its edges that one selected triangle uses.
int jot_crack_boundary(float key, jotPoint* p, std::vector<jotPoint*>& out) {
    static jotPoint** array = nullptr;
    static int capacity = 0;
    out.clear();
    int n = jotPointNeighbours(key, p, &array, &capacity);
    for (int i = 0; i < n; ++i)
        if (jotEdgeUseCount(p, nullptr, array[i], key) == 1)
            out.push_back(array[i]);
    return (int)out.size();
}

// The one selected triangle on the edge p-o (null unless exactly one).
jotTriangle* jot_crack_edge_triangle(const jotPoint* p, const jotPoint* o, float key) {
    jotTriangle* t = nullptr;
    return jotEdgeUseCount(p, &t, o, key) == 1 ? t : nullptr;
}

// True when a selected triangle stands on the three points.
bool jot_crack_triangle_exists(jotPoint* a, jotPoint* b, jotPoint* c, float key) {
    for (jotVertex* v = a->vertices; v; v = v->next)
        for (jotTag* u = v->uses; u; u = u->next) {
            if (u->kind != JOT_USE_TRIANGLE)
                continue;
            jotTriangle* t = (jotTriangle*)u->data;
            if (ijotKeySelects(key, t->mesh->group) && ijotCornerAt(t, b) >= 0 &&
                ijotCornerAt(t, c) >= 0)
                return true;
        }
    return false;
}

// Of the two ends, the unit vector from c to the end most nearly perpendicular to e.
JotCrackVec jot_crack_side_vector(const float c[3], const jotPoint* e0, const jotPoint* e1,
                                  const JotCrackVec& e) {
    JotCrackVec v0 = jot_crack_unit(jot_crack_sub(e0->xyz, c));
    JotCrackVec v1 = jot_crack_unit(jot_crack_sub(e1->xyz, c));
    return fabs(jot_crack_dot(v1, e)) < fabs(jot_crack_dot(v0, e)) ? v1 : v0;
}

// Seen from the triangle on its own edge u0-u1, the other edge o0-o1 lies beyond its own edge:
// the two edges are on the same side of the triangle's centroid.
bool jot_crack_side_one(const jotTriangle* t, const jotPoint* u0, const jotPoint* u1,
                        const jotPoint* o0, const jotPoint* o1) {
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = (float)(((double)t->v[0]->point->xyz[i] + t->v[1]->point->xyz[i] +
                        t->v[2]->point->xyz[i]) /
                       3.0);
    JotCrackVec e = jot_crack_unit(jot_crack_sub(u1->xyz, u0->xyz));
    JotCrackVec own = jot_crack_side_vector(c, u0, u1, e);
    JotCrackVec other = jot_crack_side_vector(c, o0, o1, e);
    return jot_crack_dot(jot_crack_cross(own, e), jot_crack_cross(other, e)) >= 0;
}

// Both triangles lie on the far sides of the gap between their edges p-x and q-r.
bool jot_crack_sides(const jotTriangle* tp, const jotPoint* p, const jotPoint* x,
                     const jotTriangle* tq, const jotPoint* q, const jotPoint* r) {
    return jot_crack_side_one(tp, p, x, q, r) && jot_crack_side_one(tq, q, r, p, x);
}

jotWeldRecord* jot_crack_record(jotWeldRecord**& tail, int kind, jotPoint* a, jotPoint* b,
                                const double foot[3]) {
    jotWeldRecord* rec = JOT_NEW(jotWeldRecord);
    rec->kind = kind;
    rec->a = a;
    rec->b = b;
    if (foot)
        for (int i = 0; i < 3; ++i)
            rec->foot[i] = (float)foot[i];
    rec->next = nullptr;
    *tail = rec;
    tail = &rec->next;
    return rec;
}

void jot_crack_free_records(jotWeldRecord* r) {
    while (r) {
        jotWeldRecord* next = r->next;
        JOT_FREE(r, jotWeldRecord);
        r = next;
    }
}

// Distance of point p from the line through a and b (the distance to a when they coincide).
double jot_crack_line_distance(const float p[3], const float a[3], const float b[3]) {
    JotCrackVec d = jot_crack_sub(b, a);
    JotCrackVec w = jot_crack_sub(p, a);
    double d2 = jot_crack_dot(d, d);
    if (d2 == 0)
        return jot_crack_len(w);
    double t = jot_crack_dot(w, d) / d2;
    double perp2 = jot_crack_dot(w, w) - t * t * d2;
    return sqrt(perp2 > 0 ? perp2 : 0);
}

double jot_crack_param(const float p[3], const float a[3], const float b[3]) {
    JotCrackVec d = jot_crack_sub(b, a);
    double d2 = jot_crack_dot(d, d);
    return d2 == 0 ? 0 : jot_crack_dot(jot_crack_sub(p, a), d) / d2;
}

// Walks every point of the octree; the walk reads a leaf's successor first.
template <typename F>
void jot_crack_each_point(jotCell* cell, ijotTicker& ticker, F f) {
    if (cell->count < 0) {
        for (jotCell* c : cell->child)
            jot_crack_each_point(c, ticker, f);
        return;
    }
    jotPoint* p = cell->leaf.points;
    while (p) {
        jotPoint* next = p->next;
        ticker.visit();
        f(p);
        p = next;
    }
}

} // namespace

extern "C" {

jotPoint* jotNearestToSegment(const jotPoint* a_point, const jotPoint* b_point, jotOctree* octree,
                              float a, float b, float* distance) {
    float tol = jotWeldTolerance();
    if (distance)
        *distance = tol;
    if (!a_point || !b_point || !octree || !octree->root)
        return nullptr;
    JotCrackSegmentSearch s{};
    s.ends[0] = a_point;
    s.ends[1] = b_point;
    memcpy(s.start, a_point->xyz, sizeof s.start);
    s.dir = jot_crack_sub(b_point->xyz, a_point->xyz);
    s.dir2 = jot_crack_dot(s.dir, s.dir);
    s.a = a < b ? a : b;
    s.b = a < b ? b : a;
    double half = 0.5 * (s.b - s.a) * sqrt(s.dir2);
    if (!(half > 0))
        return nullptr;
    double mid = 0.5 * (s.a + s.b);
    s.centre[0] = (float)(a_point->xyz[0] + mid * s.dir.x);
    s.centre[1] = (float)(a_point->xyz[1] + mid * s.dir.y);
    s.centre[2] = (float)(a_point->xyz[2] + mid * s.dir.z);
    // Every point within the tolerance of the stretch lies within this box.
    s.radius = half + tol;
    s.tol2 = (double)tol * tol;
    jot_crack_segment_walk(octree->root, s);
    if (!s.best)
        return nullptr;
    if (distance)
        *distance = s.best2 == 0 ? 0.0f : (float)sqrt(s.best2);
    return s.best;
}

jotPoint* jotBoundaryAlong(const jotPoint* p, const jotPoint* q, float key, jotPoint* r,
                           int absolute) {
    if (!p || !q || !r)
        return nullptr;
    JotCrackVec dir = jot_crack_unit(jot_crack_sub(p->xyz, q->xyz));
    if (jot_crack_dot(dir, dir) == 0)
        return nullptr;
    std::vector<jotPoint*> nb;
    jot_crack_boundary(key, r, nb);
    double least = absolute ? jotWeldParallel() : -0.34;
    jotPoint* best = nullptr;
    double best_cos = 0;
    for (jotPoint* n : nb) {
        JotCrackVec d = jot_crack_sub(n->xyz, r->xyz);
        double len = jot_crack_len(d);
        if (len == 0)
            return nullptr;
        double c = jot_crack_dot(d, dir) / len;
        if (absolute)
            c = fabs(c);
        if (c <= least)
            continue;
        if (!best || c > best_cos) {
            best = n;
            best_cos = c;
        }
    }
    return best;
}

int jotWeldTrace(jotOctree* octree, float key, jotPoint* A, jotPoint* B, jotPoint* q, jotPoint* r,
                 jotWeldRecord** records) {
    if (!octree || !A || !B || !q || !r || !records)
        return 0;
    const double tol = jotWeldTolerance();
    const double snap = jotWeldSnap();
    const double turn = jotWeldTurn();
    jotPoint* const far_q = q;
    jotPoint* const far_r = r;
    jotWeldRecord** tail = records;
    while (*tail)
        tail = &(*tail)->next;
    jotWeldRecord** const start = tail; // records of this trace begin here
    bool no_projection = false;
    bool first_ended = false;
    bool one_more_used = false; // the first chain ended: one more step is allowed
    // Every step records one point; a chain longer than all points of the octree has looped.
    long steps_left = 2L * octree->point_count + 16;
    while (steps_left-- > 0) {
        // 1. The chains have met.
        if (q == r || jot_crack_triangle_exists(q, r, A, key) ||
            jot_crack_triangle_exists(B, r, q, key))
            return 0;
        int kind;
        double foot[3] = {0, 0, 0};
        bool project = false;
        double t = 0;
        if (!no_projection) {
            t = jot_crack_param(r->xyz, A->xyz, q->xyz);
            project = t <= 1 || first_ended;
        }
        no_projection = false;
        if (project) {
            // 2. r faces the first chain's edge A-q.
            for (int i = 0; i < 3; ++i)
                foot[i] = A->xyz[i] + t * ((double)q->xyz[i] - A->xyz[i]);
            float footf[3] = {(float)foot[0], (float)foot[1], (float)foot[2]};
            if (jot_crack_dist(footf, r->xyz) > tol)
                return 0;
            bool direction_check = false;
            if (t < 0) {
                if (jot_crack_dist(footf, A->xyz) > tol)
                    return 0;
                kind = JOT_WELD_JOIN_START;
            } else if (t < 0.5 && jot_crack_dist(footf, A->xyz) <= snap) {
                kind = JOT_WELD_JOIN_START;
            } else if (t >= 0.5 && jot_crack_dist(footf, q->xyz) <= snap) {
                kind = JOT_WELD_JOIN_A;
                direction_check = true;
            } else {
                if (first_ended)
                    return 0;
                kind = JOT_WELD_MOVE_B;
                direction_check = t > 0.1;
            }
            if (direction_check) {
                JotCrackVec d1 = jot_crack_unit(jot_crack_sub(q->xyz, A->xyz));
                JotCrackVec d2 = jot_crack_unit(jot_crack_sub(r->xyz, B->xyz));
                if (jot_crack_dot(d1, d2) < turn)
                    return 0;
            }
        } else {
            // 3. r lies beyond q: q goes into the second chain's edge B-r.
            if (jot_crack_line_distance(q->xyz, B->xyz, r->xyz) > tol)
                return 0;
            kind = JOT_WELD_INSERT_A;
        }
        jotWeldRecord* rec = jot_crack_record(tail, kind, q, r, foot);
        if (kind != JOT_WELD_INSERT_A) {
            // 4. The second chain moves on.
            for (jotWeldRecord* e = *start; e != rec; e = e->next)
                if (e->kind != JOT_WELD_INSERT_A && e->b == r)
                    return 1;
            jotPoint* m = jotBoundaryAlong(r, B, key, r, 0);
            if (!m)
                return 0;
            if (m == A) {
                rec->kind = JOT_WELD_JOIN_START;
                return 0;
            }
            if (m == far_r && q == far_q)
                return 1;
            no_projection = kind == JOT_WELD_JOIN_A;
            B = r;
            r = m;
        } else {
            // 5. The first chain moves on.
            for (jotWeldRecord* e = *start; e != rec; e = e->next)
                if (e->kind == JOT_WELD_INSERT_A && e->a == q)
                    return 1;
            jotPoint* l = jotBoundaryAlong(q, A, key, q, 0);
            if (!l) {
                first_ended = true;
            } else {
                if (l == B)
                    return 0;
                if (l == far_q && r == far_r)
                    return 1;
                A = q;
                q = l;
            }
        }
        // 6. The new edges of both chains must run alike, and nothing may lie between them.
        JotCrackVec d1 = jot_crack_unit(jot_crack_sub(q->xyz, A->xyz));
        JotCrackVec d2 = jot_crack_unit(jot_crack_sub(r->xyz, B->xyz));
        if (jot_crack_dot(d1, d2) < turn)
            return 0;
        double ta = jot_crack_param(A->xyz, B->xyz, r->xyz);
        double tq = jot_crack_param(q->xyz, B->xyz, r->xyz);
        ta = ta < 0 ? 0 : ta > 1 ? 1 : ta;
        tq = tq < 0 ? 0 : tq > 1 ? 1 : tq;
        float dist;
        jotPoint* between = jotNearestToSegment(B, r, octree, (float)ta, (float)tq, &dist);
        if (between && between != A && between != q) {
            jotPoint* facing = jotBoundaryAlong(r, B, key, between, 1);
            if (facing) {
                jotTriangle* t2 = jot_crack_edge_triangle(B, r, key);
                jotTriangle* t3 = jot_crack_edge_triangle(between, facing, key);
                if (t2 && t3 && !jot_crack_sides(t2, B, r, t3, between, facing))
                    return 0;
            }
        }
        if (first_ended) {
            if (one_more_used)
                return 0;
            one_more_used = true;
        }
    }
    return 0;
}

int jotWeldZip(jotOctree* octree, float key, jotPoint* P, jotPoint* Q, jotPoint* X, jotPoint* R) {
    if (!octree || !P || !Q || !X || !R)
        return 0;
    jotWeldRecord* list = nullptr;
    int closed = jotWeldTrace(octree, key, P, Q, X, R, &list);
    // The current start points of the two chains while the records are carried out.
    jotPoint* cur1 = P;
    jotPoint* cur2 = Q;
    if (!closed && P != Q) {
        // 1. Reverse the forward records so that they run from the far end back to P and Q; each
        // record then names the other end of the edge it works on, and the two joins exchange
        // their meaning.
        cur1 = X;
        cur2 = R;
        jotWeldRecord* reversed = nullptr;
        jotPoint* last_b = Q; // b of the latest kind 1 to 3 record, in the old order
        jotPoint* last_a = P; // a of the latest kind 0 record, in the old order
        for (jotWeldRecord* r = list; r;) {
            jotWeldRecord* next = r->next;
            // The execution starts where the last forward record worked.
            cur1 = r->a;
            cur2 = r->b;
            if (r->kind == JOT_WELD_INSERT_A) {
                jotPoint* own_a = r->a;
                r->b = last_b;
                last_a = own_a;
            } else {
                jotPoint* own_b = r->b;
                r->a = last_a;
                last_b = own_b;
                if (r->kind == JOT_WELD_JOIN_START)
                    r->kind = JOT_WELD_JOIN_A;
                else if (r->kind == JOT_WELD_JOIN_A)
                    r->kind = JOT_WELD_JOIN_START;
            }
            r->next = reversed;
            reversed = r;
            r = next;
        }
        list = reversed;
        jotWeldTrace(octree, key, X, R, P, Q, &list);
    }
    // 2. Carry the records out in order.
    std::vector<jotPoint*> inserted;
    for (jotWeldRecord* r = list; r; r = r->next) {
        switch (r->kind) {
        case JOT_WELD_INSERT_A:
            if (!(r->next && r->next->kind == JOT_WELD_JOIN_START) && r->a != cur2 &&
                r->a != cur1 && r->a->vertices) {
                jotCoordInsert(octree, key, cur2, r->b, r->a, nullptr);
                inserted.push_back(r->a);
            }
            cur1 = cur2 = r->a;
            break;
        case JOT_WELD_MOVE_B: {
            if (!r->b->vertices)
                break;
            jotPoint* moved = jotCoordMove(octree, key, r->b, r->foot, 1, nullptr);
            if (moved != cur1) {
                jotCoordInsert(octree, key, cur1, r->a, moved, nullptr);
                inserted.push_back(moved);
            }
            cur1 = cur2 = moved;
            break;
        }
        case JOT_WELD_JOIN_START:
            if (r->b != cur1)
                jotCoordJoin(octree, key, cur1, r->b, 1, nullptr);
            cur2 = cur1;
            break;
        default: // JOT_WELD_JOIN_A
            if (r->b != r->a)
                jotCoordJoin(octree, key, r->a, r->b, 1, nullptr);
            cur2 = r->a;
            break;
        }
    }
    // 3. The inserted points may face further cracks.
    jot_crack_free_records(list);
    for (jotPoint* p : inserted)
        jotPointWeld(octree, key, p, 0);
    return 1;
}

int jotPointWeld(jotOctree* octree, float key, jotPoint* P, int queued) {
    if (!octree || !P)
        return 0;
    // 1. P leaves the queue.
    JotCrackItem* own = jot_crack_entry(P);
    if (own)
        jotQueueRemove(&own->head);
    const double tol = jotWeldTolerance();
    std::vector<jotPoint*> nb;
    jot_crack_boundary(key, P, nb);
    double best_score = 0;
    jotPoint *best_x = nullptr, *best_q = nullptr, *best_r = nullptr;
    for (jotPoint* X : nb) {
        jotTriangle* tb = jot_crack_edge_triangle(P, X, key);
        if (!tb)
            continue;
        // 2.1 The nearest point facing the edge.
        float dq;
        jotPoint* Qp = jotNearestToSegment(P, X, octree, 0, 1, &dq);
        if (!Qp || dq > tol)
            continue;
        // 2.2 Its boundary edge most nearly parallel to P-X, running the same way.
        jotPoint* Rp = jotBoundaryAlong(X, P, key, Qp, 1);
        if (!Rp)
            continue;
        JotCrackVec px = jot_crack_sub(X->xyz, P->xyz);
        if (jot_crack_dot(jot_crack_sub(Rp->xyz, Qp->xyz), px) < 0) {
            jotPoint* swap = Qp;
            Qp = Rp;
            Rp = swap;
        }
        if (Rp == P || Qp == X)
            continue;
        // 2.3 The two triangles lie on the far sides of the gap.
        jotTriangle* tq = jot_crack_edge_triangle(Qp, Rp, key);
        if (!tq || !jot_crack_sides(tb, P, X, tq, Qp, Rp))
            continue;
        // 2.4 The facing edges overlap along P-X.
        JotCrackVec e = jot_crack_unit(px);
        double overlap = jot_crack_len(px);
        double front = jot_crack_dot(jot_crack_sub(Qp->xyz, P->xyz), e);
        if (front > 0)
            overlap -= front;
        double back = jot_crack_dot(jot_crack_sub(Rp->xyz, X->xyz), e);
        if (back < 0)
            overlap += back;
        if (!(overlap > 0))
            continue;
        // 2.5 Narrow gaps with long overlaps first.
        double score = (dq + 1.0) / overlap;
        if (!best_x || score < best_score) {
            best_score = score;
            best_x = X;
            best_q = Qp;
            best_r = Rp;
        }
    }
    // 3. Zip now, or wait for the turn.
    if (!best_x) {
        jot_crack_free_entry(P);
        return 0;
    }
    if (queued) {
        jotQueueItem* first = jotQueueFirst();
        if (!first || first->node->key >= (float)best_score) {
            jot_crack_free_entry(P);
            return jotWeldZip(octree, key, P, best_q, best_x, best_r);
        }
    }
    jot_crack_enter(P, (float)best_score);
    return 0;
}

int jotGroupWeldTriangles(jotOctree* octree, float key) {
    if (!octree || !octree->root)
        return 0;
    int saved = jotOperationGet();
    jotOperationSet(JOT_OP_WELD);
    // 1. The queue, and work words free for its entries.
    jotQueueCreate((int)sizeof(JotCrackItem));
    jotCellClearMarks(octree->root);
    g_crack_slots.clear();
    g_crack_free_slots.clear();
    int all = 0;
    for (int pass = 0; pass < 2; ++pass) {
        bool verbose = ijotVerbose(JOT_VERBOSE_PROGRESS);
        if (verbose)
            jpgPrintf("jotGroupWeldTriangles with %d points - ", octree->point_count);
        int welds = 0;
        // 2. Every point finds its best crack and waits in the queue with its score.
        ijotTicker ticker;
        jot_crack_each_point(octree->root, ticker,
                             [&](jotPoint* p) { jotPointWeld(octree, key, p, 0); });
        // The best-scored point goes first; its score is recomputed when it comes up. Every zip
        // closes some gap; the bound only guards against a mesh that keeps reopening one.
        long pops_left = 64L * octree->point_count + 1024;
        while (jotQueueItem* first = jotQueueFirst()) {
            jotPoint* p = ((JotCrackItem*)first)->point;
            if (pops_left-- <= 0) {
                jot_crack_free_entry(p);
                continue;
            }
            welds += jotPointWeld(octree, key, p, 1);
        }
        if (verbose)
            jpgPrintf("%d welds made\n", welds);
        all += welds;
        if (welds == 0)
            break;
    }
    // 3. The queue goes; every work word is 0 again.
    jotQueueFree();
    g_crack_slots.clear();
    g_crack_free_slots.clear();
    jotCellClearMarks(octree->root);
    jotOperationSet(saved);
    return all;
}

} // extern "C"
