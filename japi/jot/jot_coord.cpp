// Coordinate editing of the octree mesh store: joining one point onto another, moving a point,
// and inserting a point into an edge. Vertex attributes follow the geometry by interpolation
// over the triangle concerned.
#include "jot_internal.h"

#include "jot/jot_coord.h"

#include "jpg/jpg_output.h"

#include <math.h>

namespace {

// The next use of the vertex by a triangle of the selected groups (with a corner at `need`
// when that is given), or null.
jotTriangle* jot_coord_next_triangle(const jotVertex* v, float key, const jotPoint* need) {
    for (const jotTag* use = v->uses; use; use = use->next) {
        if (use->kind != JOT_USE_TRIANGLE)
            continue;
        jotTriangle* t = (jotTriangle*)use->data;
        if (!ijotKeySelects(key, t->mesh->group))
            continue;
        if (need && ijotCornerAt(t, need) < 0)
            continue;
        return t;
    }
    return nullptr;
}

// The next use of the vertex by a line, point primitive or marker of the selected groups.
const jotTag* jot_coord_next_other(const jotVertex* v, float key) {
    for (const jotTag* use = v->uses; use; use = use->next) {
        const jotMesh* m = nullptr;
        switch (use->kind) {
        case JOT_USE_LINE:
            m = ((const jotLine*)use->data)->mesh;
            break;
        case JOT_USE_POINT:
            m = ((const jotPointPrim*)use->data)->mesh;
            break;
        case JOT_USE_MARKER:
            m = ((const jotMarker*)use->data)->mesh;
            break;
        default:
            continue;
        }
        if (ijotKeySelects(key, m->group))
            return use;
    }
    return nullptr;
}

// Attributes for a new vertex of the triangle at `at`: interpolated (a failure is reported with
// `warning` unless edge reduction runs) or, without interpolation, those of `own`.
void jot_coord_attributes(const jotTriangle* t, const jotVertex* own, const float at[3],
                          bool interpolate, const char* warning, float normal[3], float colour[4],
                          float uv[2]) {
    memset(normal, 0, 3 * sizeof(float));
    memset(colour, 0, 4 * sizeof(float));
    uv[0] = uv[1] = 0;
    if (!interpolate) {
        memcpy(normal, own->attr, 3 * sizeof(float));
        memcpy(colour, own->attr, 4 * sizeof(float));
        uv[0] = own->u;
        uv[1] = own->v;
        return;
    }
    if (!jotVertexInterpolate(t->v[0], t->v[1], t->v[2], at, normal, colour, uv) &&
        jotOperationGet() != JOT_OP_EDGE_REDUCE && warning)
        jpgPrintLevel(3, "%s", warning);
}

float jot_dot3(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // namespace

extern "C" {

int jotVertexInterpolate(const jotVertex* v0, const jotVertex* v1, const jotVertex* v2,
                         const float position[3], float normal[3], float colour[4],
                         float texture[2]) {
    if ((v0->flags & (JOT_ATTR_NORMAL | JOT_ATTR_COLOUR | JOT_ATTR_TEXTURE)) == 0)
        return 1;
    const float* p0 = v0->point->xyz;
    const float* p1 = v1->point->xyz;
    const float* p2 = v2->point->xyz;
    double e1[3], e2[3], d[3];
    for (int i = 0; i < 3; ++i) {
        e1[i] = (double)p1[i] - p0[i];
        e2[i] = (double)p2[i] - p0[i];
        d[i] = (double)position[i] - p0[i];
    }
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                   e1[0] * e2[1] - e1[1] * e2[0]};
    // Drop the axis of the largest normal component (ties keep the earlier axis).
    int drop = 0;
    if (fabs(n[1]) > fabs(n[drop]))
        drop = 1;
    if (fabs(n[2]) > fabs(n[drop]))
        drop = 2;
    int a = drop == 0 ? 1 : 0;
    int b = drop == 2 ? 1 : 2;
    // s e1 + t e2 = d in the axes a and b, by substitution on a non-zero pivot.
    double s, t;
    if (e1[a] != 0 && (e2[b] - e2[a] * e1[b] / e1[a]) != 0) {
        t = (d[b] - d[a] * e1[b] / e1[a]) / (e2[b] - e2[a] * e1[b] / e1[a]);
        s = (d[a] - t * e2[a]) / e1[a];
    } else if (e1[b] != 0 && (e2[a] - e2[b] * e1[a] / e1[b]) != 0) {
        t = (d[a] - d[b] * e1[a] / e1[b]) / (e2[a] - e2[b] * e1[a] / e1[b]);
        s = (d[b] - t * e2[b]) / e1[b];
    } else {
        memset(normal, 0, 3 * sizeof(float));
        memset(colour, 0, 4 * sizeof(float));
        texture[0] = texture[1] = 0;
        return 0;
    }
    auto lerp = [&](float c0, float c1, float c2) {
        return (float)(c0 + s * ((double)c1 - c0) + t * ((double)c2 - c0));
    };
    if (v0->flags & JOT_ATTR_COLOUR) {
        for (int i = 0; i < 4; ++i)
            colour[i] = lerp(v0->attr[i], v1->attr[i], v2->attr[i]);
    } else if (v0->flags & JOT_ATTR_NORMAL) {
        double len = 0;
        for (int i = 0; i < 3; ++i) {
            normal[i] = lerp(v0->attr[i], v1->attr[i], v2->attr[i]);
            len += (double)normal[i] * normal[i];
        }
        len = sqrt(len);
        if (len != 0)
            for (int i = 0; i < 3; ++i)
                normal[i] = (float)(normal[i] / len);
    }
    if (v0->flags & JOT_ATTR_TEXTURE) {
        texture[0] = lerp(v0->u, v1->u, v2->u);
        texture[1] = lerp(v0->v, v1->v, v2->v);
    }
    return 1;
}

void jotCoordJoin(jotOctree* octree, float key, jotPoint* target, jotPoint* removed,
                  int interpolate, jotTriangle** cursor) {
    // The octree point at the target's position, looked up once, at the first vertex made
    // there: a descent of the octree per moved use would cost a cache miss per level each time.
    jotPoint* at = nullptr;
    auto vertex_at_target = [&](int flags, const float* n, const float* c, const float* uv) {
        if (!at)
            at = ijotPointAtChecked(octree, target->xyz);
        return ijotVertexOnPoint(octree, at, flags, n, c, uv);
    };
    for (jotVertex* q = removed->vertices; q; q = q->next) {
        while (jotTriangle* t = jot_coord_next_triangle(q, key, nullptr)) {
            int flags = t->v[0]->flags;
            float n[3], c[4], uv[2];
            jot_coord_attributes(t, q, target->xyz, interpolate != 0,
                                 "Internal jotCoordJoin interpolation problem\n", n, c, uv);
            jotVertex* nv = vertex_at_target(flags, n, c, uv);
            jotTriangleReplaceVertex(t, q, nv, cursor);
        }
        if (q->flags != 0)
            continue;
        while (const jotTag* use = jot_coord_next_other(q, key)) {
            jotVertex* plain = vertex_at_target(0, nullptr, nullptr, nullptr);
            if (use->kind == JOT_USE_LINE)
                jotLineReplaceVertex((jotLine*)use->data, q, plain);
            else if (use->kind == JOT_USE_POINT)
                jotPointPrimReplaceVertex((jotPointPrim*)use->data, q, plain);
            else
                jotMarkerReplaceVertex((jotMarker*)use->data, q, plain);
        }
    }
    jotVertex* v = removed->vertices;
    while (v) {
        jotVertex* next = v->next;
        if (!v->uses)
            jotVertexDelete(octree, v);
        v = next;
    }
}

jotPoint* jotCoordMove(jotOctree* octree, float key, jotPoint* point, const float position[3],
                       int interpolate, jotTriangle** cursor) {
    jotPoint* there = jotCellFindPoint(jotCellFind(octree->root, position), position);
    if (there == point)
        return point;
    if (!there)
        there = jotPointAt(octree, position);
    jotCoordJoin(octree, key, there, point, interpolate, cursor);
    return there;
}

void jotCoordInsert(jotOctree* octree, float key, jotPoint* a, jotPoint* b, jotPoint* e,
                    jotTriangle** cursor) {
restart:
    for (jotVertex* f = a->vertices; f; f = f->next) {
        jotTriangle* t = jot_coord_next_triangle(f, key, b);
        if (!t)
            continue;
        // 1. Take the triangle out of the topology and make the vertex at E.
        jotTriangleUnlink(t);
        float n[3], c[4], uv[2];
        jot_coord_attributes(t, f, e->xyz, true, "Internal jotCoordInsert interpolation problem\n",
                             n, c, uv);
        jotVertex* nv = jotVertexInsert(octree, t->v[0]->flags, e->xyz, n, c, uv);
        jotMesh* mesh = t->mesh;
        float old_normal[3];
        memcpy(old_normal, t->normal, sizeof old_normal);
        // 2. A triangle with a corner on E already is dropped.
        if (ijotCornerAt(t, e) >= 0) {
            if (cursor && *cursor == t)
                *cursor = t->next;
            jotTriangleDelete(t);
            goto restart;
        }
        // 3. The two halves.
        int kf = -1, kb = ijotCornerAt(t, b);
        for (int i = 0; i < 3; ++i)
            if (t->v[i] == f)
                kf = i;
        jotVertex* ahalf[3] = {t->v[0], t->v[1], t->v[2]};
        jotVertex* bhalf[3] = {t->v[0], t->v[1], t->v[2]};
        ahalf[kb] = nv;
        bhalf[kf] = nv;
        jotPoint* third = t->v[3 - kf - kb]->point;
        float an[3], bn[3];
        jotTriangleUnitNormal(an, ahalf[0]->point->xyz, ahalf[1]->point->xyz, ahalf[2]->point->xyz);
        jotTriangleUnitNormal(bn, bhalf[0]->point->xyz, bhalf[1]->point->xyz, bhalf[2]->point->xyz);
        // 4. The A half keeps the triangle unless it turned over.
        jotPoint* edge_from = nullptr;
        jotPoint* edge_to = nullptr;
        bool a_dropped = jot_dot3(an, old_normal) < 0;
        if (a_dropped) {
            if (cursor && *cursor == t)
                *cursor = t->next;
            jotTriangleDelete(t);
            edge_from = a;
            edge_to = third;
        } else {
            t->v[kb] = nv;
            jotTriangleLink(t);
        }
        // 5. The B half becomes a new triangle unless it turned over.
        if (jot_dot3(bn, old_normal) < 0) {
            if (a_dropped) {
                jotCoordJoin(octree, key, e, third, 1, cursor);
                if (!a->vertices)
                    return;
                goto restart;
            }
            edge_from = third;
            edge_to = b;
        } else if (!jotTriangleAdd(octree, mesh, bhalf[0], bhalf[1], bhalf[2])) {
            jpgErrorReport(JOT_ERR_INSERT_TRIANGLE, 1,
                           "Failed to create new Triangle in jotCoordInsert 1\n");
            jpgErrorReport(JOT_ERR_INSERT_VERTICES, 1,
                           "Verts (0x%x 0x%x 0x%x) vA 0x%x vB 0x%x vC 0x%x\n",
                           (unsigned)(uintptr_t)bhalf[0], (unsigned)(uintptr_t)bhalf[1],
                           (unsigned)(uintptr_t)bhalf[2], (unsigned)(uintptr_t)a,
                           (unsigned)(uintptr_t)b, (unsigned)(uintptr_t)e);
        }
        // 6. Carry the insertion on over the remembered edge, then start again.
        if (edge_from)
            jotCoordInsert(octree, key, edge_from, edge_to, e, cursor);
        if (!a->vertices)
            return;
        goto restart;
    }
}

} // extern "C"
