// Octree mesh store: the octree of points, vertices and their attributes, primitives and their
// topology (use lists and triangle neighbours), meshes and their lists.
#include "jot_internal.h"

#include "japp/japp.h"
#include "jm/jm.h"
#include "jm/jpg_matrix.h"
#include "jpg/jpg_output.h"
#include "jvcon/jvcon.h"

#include <float.h>
#include <initializer_list>
#include <math.h>
#include <stdlib.h>

namespace {

int g_jot_channel = 0;
int g_jot_operation = JOT_OP_NONE;

// All exponent bits set: infinite or NaN.
bool jot_bad_float(float f) {
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    return (bits & 0x7f800000u) == 0x7f800000u;
}

int jot_child_index(const jotCell* cell, const float p[3]) {
    return (p[0] > cell->centre[0]) + 2 * (p[1] > cell->centre[1]) + 4 * (p[2] > cell->centre[2]);
}

// The attribute slot a vertex with these flags and attributes carries: the normal, then the
// colour written over it.
void jot_slot(float slot[4], int flags, const float normal[3], const float colour[4]) {
    slot[0] = slot[1] = slot[2] = slot[3] = 0;
    if ((flags & JOT_ATTR_NORMAL) && normal)
        memcpy(slot, normal, 3 * sizeof(float));
    if ((flags & JOT_ATTR_COLOUR) && colour)
        memcpy(slot, colour, 4 * sizeof(float));
}

bool jot_close(float a, float b) {
    return fabsf(a - b) <= 0.0001f;
}

// True when the vertex has the flags and its attributes lie within 0.0001 of the given ones.
bool jot_vertex_matches(const jotVertex* v, int flags, const float slot[4], const float uv[2]) {
    if (v->flags != flags)
        return false;
    int n = (flags & JOT_ATTR_COLOUR) ? 4 : (flags & JOT_ATTR_NORMAL) ? 3 : 0;
    for (int i = 0; i < n; ++i)
        if (!jot_close(v->attr[i], slot[i]))
            return false;
    if (flags & JOT_ATTR_TEXTURE)
        if (!jot_close(v->u, uv[0]) || !jot_close(v->v, uv[1]))
            return false;
    return true;
}

void jot_remove_neighbour_entries(jotTriangle* owner, const jotTriangle* other) {
    jotNeighbour** at = &owner->neighbours;
    while (*at) {
        if ((*at)->triangle == other) {
            jotNeighbour* gone = *at;
            *at = gone->next;
            JOT_FREE(gone, jotNeighbour);
        } else {
            at = &(*at)->next;
        }
    }
}

void jot_push_neighbour(jotTriangle* owner, jotTriangle* other, int edge, int relation) {
    jotNeighbour* n = JOT_NEW(jotNeighbour);
    n->triangle = other;
    n->edge = (uint8_t)edge;
    n->relation = (uint8_t)relation;
    n->next = owner->neighbours;
    owner->neighbours = n;
}

void jot_free_uses(jotVertex* v) {
    while (v->uses) {
        jotTag* t = v->uses;
        v->uses = t->next;
        JOT_FREE(t, jotTag);
    }
}

void jot_unlink_vertex_from_point(jotVertex* v) {
    jotPoint* p = v->point;
    if (!p)
        return;
    for (jotVertex** at = &p->vertices; *at; at = &(*at)->next) {
        if (*at == v) {
            *at = v->next;
            break;
        }
    }
    v->next = nullptr;
}

// Unlinks the point from the leaf that holds it and frees it; counts are kept.
void jot_point_release(jotOctree* octree, jotPoint* point) {
    jotCell* leaf = jotCellFind(octree->root, point->xyz);
    for (jotPoint** at = &leaf->leaf.points; *at; at = &(*at)->next) {
        if (*at == point) {
            *at = point->next;
            leaf->count--;
            octree->point_count--;
            break;
        }
    }
    JOT_FREE(point, jotPoint);
}

void jot_free_vertex(jotOctree* octree, jotVertex* v) {
    jot_free_uses(v);
    jot_unlink_vertex_from_point(v);
    if (octree)
        octree->vertex_count--;
    JOT_FREE(v, jotVertex);
}

} // namespace

bool ijotVerbose(unsigned bit) {
    return (jpgOutputStateGet()->verbose_flags & bit) != 0;
}

void ijotTicker::visit() {
    if (countdown == 0) {
        jpgProgressTick();
        countdown = 1000;
    } else {
        --countdown;
    }
}

extern "C" {

void jotInit(void) {
    if (g_jot_channel > 0)
        return;
    jappInit();
    jmLibraryInit();
    jmdLibraryInit();
    g_jot_channel = jpgChannelRegister("jot");
    jpgChannelSetInfo(g_jot_channel, "Tyrholm Octree Library", JPG_VERSION_TEXT, 0, 0);
}

int jotOperationGet(void) {
    return g_jot_operation;
}
void jotOperationSet(int code) {
    g_jot_operation = code;
}

// ---- Tagged lists ----

void jotTagListPush(jotTag** list, void* data, int kind) {
    jotTag* t = JOT_NEW(jotTag);
    t->data = data;
    t->kind = (uint8_t)kind;
    t->next = *list;
    *list = t;
}

static bool jot_tag_matches(const jotTag* t, void* data, int kind) {
    return (!data || t->data == data) && (kind == 0 || t->kind == kind);
}

int jotTagListRemove(jotTag** list, void* data, int kind) {
    for (jotTag** at = list; *at; at = &(*at)->next) {
        if ((*at)->data == data && (kind == 0 || (*at)->kind == kind)) {
            jotTag* gone = *at;
            *at = gone->next;
            JOT_FREE(gone, jotTag);
            return 1;
        }
    }
    return 0;
}

jotTag* jotTagListFind(jotTag* list, void* data, int kind) {
    for (jotTag* t = list; t; t = t->next)
        if (jot_tag_matches(t, data, kind))
            return t;
    return nullptr;
}

jotTag* jotTagListFindNext(jotTag* entry, void* data, int kind) {
    return entry ? jotTagListFind(entry->next, data, kind) : nullptr;
}

// ---- Octree and points ----

jotOctree* jotOctreeCreate(void) {
    jotOctree* o = JOT_NEW(jotOctree);
    o->root = JOT_NEW(jotCell);
    for (int i = 0; i < 3; ++i) {
        o->min[i] = FLT_MAX;
        o->max[i] = -FLT_MAX;
    }
    return o;
}

jotCell* jotCellFind(jotCell* root, const float position[3]) {
    jotCell* c = root;
    while (c->count < 0)
        c = c->child[jot_child_index(c, position)];
    return c;
}

jotPoint* jotCellFindPoint(jotCell* leaf, const float position[3]) {
    for (jotPoint* p = leaf->leaf.points; p; p = p->next)
        if (ijotSamePosition(p->xyz, position))
            return p;
    return nullptr;
}

void jotCellAddPoint(jotOctree* octree, jotCell* leaf, jotPoint* point) {
    for (int i = 0; i < 3; ++i) {
        if (point->xyz[i] < octree->min[i])
            octree->min[i] = point->xyz[i];
        if (point->xyz[i] > octree->max[i])
            octree->max[i] = point->xyz[i];
    }
    octree->point_count++;
    if (leaf->count < JOT_LEAF_POINTS) {
        point->next = leaf->leaf.points;
        leaf->leaf.points = point;
        leaf->count++;
        return;
    }
    // Split at the mean of the held points and the new one.
    float sum[3] = {0, 0, 0};
    jotPoint* held = leaf->leaf.points;
    int n = 1;
    for (jotPoint* p = held; p; p = p->next, ++n)
        for (int i = 0; i < 3; ++i)
            sum[i] += p->xyz[i] - point->xyz[i];
    jotTag* spare = leaf->leaf.spare;
    leaf->count = -1;
    for (int i = 0; i < 3; ++i)
        leaf->centre[i] = point->xyz[i] + sum[i] * (1.0f / (float)n);
    for (int k = 0; k < 8; ++k)
        leaf->child[k] = JOT_NEW(jotCell);
    // The spare list stays with the first child.
    leaf->child[0]->leaf.spare = spare;
    point->next = held;
    for (jotPoint* p = point; p;) {
        jotPoint* next = p->next;
        jotCell* c = leaf->child[jot_child_index(leaf, p->xyz)];
        p->next = c->leaf.points;
        c->leaf.points = p;
        c->count++;
        p = next;
    }
}

void jotCellClearMarks(jotCell* cell) {
    if (cell->count < 0) {
        for (jotCell* c : cell->child)
            jotCellClearMarks(c);
        return;
    }
    for (jotPoint* p = cell->leaf.points; p; p = p->next)
        p->work = 0;
}

void jotCellFree(jotOctree* octree, jotCell* cell) {
    if (!cell)
        return;
    if (cell->count < 0) {
        for (jotCell* c : cell->child)
            jotCellFree(octree, c);
    } else {
        while (jotPoint* p = cell->leaf.points) {
            cell->leaf.points = p->next;
            while (jotVertex* v = p->vertices) {
                p->vertices = v->next;
                jot_free_uses(v);
                JOT_FREE(v, jotVertex);
                if (octree)
                    octree->vertex_count--;
            }
            JOT_FREE(p, jotPoint);
            if (octree)
                octree->point_count--;
        }
        while (jotTag* t = cell->leaf.spare) {
            cell->leaf.spare = t->next;
            JOT_FREE(t, jotTag);
        }
    }
    if (octree && octree->root == cell)
        octree->root = nullptr;
    JOT_FREE(cell, jotCell);
}

jotPoint* jotPointAt(jotOctree* octree, const float position[3]) {
    jotCell* leaf = jotCellFind(octree->root, position);
    jotPoint* p = jotCellFindPoint(leaf, position);
    if (p)
        return p;
    p = JOT_NEW(jotPoint);
    memcpy(p->xyz, position, sizeof p->xyz);
    jotCellAddPoint(octree, leaf, p);
    return p;
}

void jotPointFree(jotOctree* octree, jotPoint* point) {
    while (point->vertices)
        jotVertexDelete(octree, point->vertices);
    jot_point_release(octree, point);
}

int jotPointPurge(jotOctree* octree, jotPoint* point) {
    jotVertex* v = point->vertices;
    while (v) {
        jotVertex* next = v->next;
        if (!v->uses) {
            jot_free_vertex(octree, v);
            v = next;
            continue;
        }
        // Later vertices with equal attributes hand their uses to this one.
        for (jotVertex* w = v->next; w; w = w->next) {
            float uv[2] = {w->u, w->v};
            if (!jot_vertex_matches(v, w->flags, w->attr, uv))
                continue;
            while (w->uses) {
                jotTag* use = w->uses;
                switch (use->kind) {
                case JOT_USE_TRIANGLE:
                    jotTriangleReplaceVertex((jotTriangle*)use->data, w, v, nullptr);
                    break;
                case JOT_USE_LINE:
                    jotLineReplaceVertex((jotLine*)use->data, w, v);
                    break;
                case JOT_USE_POINT:
                    jotPointPrimReplaceVertex((jotPointPrim*)use->data, w, v);
                    break;
                case JOT_USE_MARKER:
                    jotMarkerReplaceVertex((jotMarker*)use->data, w, v);
                    break;
                default:
                    w->uses = use->next;
                    JOT_FREE(use, jotTag);
                    break;
                }
            }
        }
        v = v->next;
    }
    if (point->vertices)
        return 1;
    jot_point_release(octree, point);
    return 0;
}

// ---- Vertices ----

jotVertex* jotVertexAlloc(void) {
    return JOT_NEW(jotVertex);
}

jotVertex* jotVertexInsert(jotOctree* octree, int flags, const float position[3],
                           const float normal[3], const float colour[4], const float texture[2]) {
    return ijotVertexOnPoint(octree, ijotPointAtChecked(octree, position), flags, normal, colour,
                             texture);
}

} // extern "C"

jotPoint* ijotPointAtChecked(jotOctree* octree, const float position[3]) {
    if (jot_bad_float(position[0]) || jot_bad_float(position[1]) || jot_bad_float(position[2]))
        jpgFatal("Bad vertex point found!\n");
    return jotPointAt(octree, position);
}

jotVertex* ijotVertexOnPoint(jotOctree* octree, jotPoint* p, int flags, const float normal[3],
                             const float colour[4], const float texture[2]) {
    float slot[4];
    jot_slot(slot, flags, normal, colour);
    float uv[2] = {0, 0};
    if ((flags & JOT_ATTR_TEXTURE) && texture) {
        uv[0] = texture[0];
        uv[1] = texture[1];
    }
    for (jotVertex* v = p->vertices; v; v = v->next)
        if (jot_vertex_matches(v, flags, slot, uv))
            return v;
    jotVertex* v = JOT_NEW(jotVertex);
    v->flags = (uint8_t)flags;
    memcpy(v->attr, slot, sizeof slot);
    v->u = uv[0];
    v->v = uv[1];
    v->point = p;
    v->next = p->vertices;
    p->vertices = v;
    octree->vertex_count++;
    return v;
}

extern "C" {

void jotVertexDelete(jotOctree* octree, jotVertex* vertex) {
    // Deleting a primitive takes its entry out of this list, so always look at the head.
    jotTag** at = &vertex->uses;
    while (*at) {
        jotTag* use = *at;
        switch (use->kind) {
        case JOT_USE_TRIANGLE:
            jotTriangleDelete((jotTriangle*)use->data);
            break;
        case JOT_USE_LINE:
            jotLineDelete((jotLine*)use->data);
            break;
        case JOT_USE_POINT:
            jotPointPrimDelete((jotPointPrim*)use->data);
            break;
        case JOT_USE_MARKER:
            jotMarkerDelete((jotMarker*)use->data);
            break;
        default:
            at = &use->next;
            break;
        }
    }
    jot_free_vertex(octree, vertex);
}

jotVertex* jotVertexCopy(jotOctree* octree, const jotVertex* vertex, const float matrix[16]) {
    float pos[3];
    memcpy(pos, vertex->point->xyz, sizeof pos);
    float slot[4];
    memcpy(slot, vertex->attr, sizeof slot);
    bool has_normal = (vertex->flags & JOT_ATTR_NORMAL) && !(vertex->flags & JOT_ATTR_COLOUR);
    if (matrix) {
        jpgPointTransformFloat(pos, pos, matrix);
        if (has_normal)
            jmVec3TransformDirection(slot, slot, matrix);
    }
    float uv[2] = {vertex->u, vertex->v};
    return jotVertexInsert(octree, vertex->flags, pos, slot, slot, uv);
}

// ---- Meshes and primitives ----

jotMesh* jotMeshFind(jotGroup* group, void* appearance, int flags) {
    for (jotMesh* m = group->meshes; m; m = m->next)
        if (m->appearance == appearance && m->attr_flags == flags)
            return m;
    jotMesh* m = JOT_NEW(jotMesh);
    m->appearance = appearance;
    m->attr_flags = (uint8_t)flags;
    m->group = group;
    m->next = group->meshes;
    group->meshes = m;
    return m;
}

jotTriangle* jotTriangleAdd(jotOctree* octree, jotMesh* mesh, jotVertex* v0, jotVertex* v1,
                            jotVertex* v2) {
    if (v0->point == v1->point || v1->point == v2->point || v0->point == v2->point) {
        octree->refused_triangles++;
        return nullptr;
    }
    jotTriangle* t = JOT_NEW(jotTriangle);
    t->mesh = mesh;
    t->v[0] = v0;
    t->v[1] = v1;
    t->v[2] = v2;
    t->next = mesh->triangles;
    if (mesh->triangles)
        mesh->triangles->prev = t;
    mesh->triangles = t;
    mesh->triangle_count++;
    jotTriangleLink(t);
    return t;
}

jotLine* jotLineAdd(jotOctree* octree, jotMesh* mesh, jotVertex* v0, jotVertex* v1) {
    if (v0->point == v1->point) {
        octree->refused_lines++;
        return nullptr;
    }
    jotLine* l = JOT_NEW(jotLine);
    l->mesh = mesh;
    l->v[0] = v0;
    l->v[1] = v1;
    l->next = mesh->lines;
    if (mesh->lines)
        mesh->lines->prev = l;
    mesh->lines = l;
    jotLineLink(l);
    return l;
}

jotPointPrim* jotPointPrimAdd(jotOctree* /*octree*/, jotMesh* mesh, jotVertex* vertex) {
    jotPointPrim* p = JOT_NEW(jotPointPrim);
    p->mesh = mesh;
    p->vertex = vertex;
    p->next = mesh->points;
    if (mesh->points)
        mesh->points->prev = p;
    mesh->points = p;
    jotPointPrimLink(p);
    return p;
}

jotMarker* jotMarkerAdd(jotOctree* /*octree*/, jotMesh* mesh, jotVertex* vertex,
                        const float vec1[3], const float vec2[3], const char* text) {
    jotMarker* m = JOT_NEW(jotMarker);
    m->mesh = mesh;
    m->vertex = vertex;
    if (vec1)
        memcpy(m->vec1, vec1, sizeof m->vec1);
    if (vec2)
        memcpy(m->vec2, vec2, sizeof m->vec2);
    m->text = text ? jpgStrdup(text) : nullptr;
    m->next = mesh->markers;
    if (mesh->markers)
        mesh->markers->prev = m;
    mesh->markers = m;
    jotMarkerLink(m);
    return m;
}

int jotTriangleUnitNormal(float out[3], const float p0[3], const float p1[3], const float p2[3]) {
    double a[3], b[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = (double)p1[i] - p0[i];
        b[i] = (double)p2[i] - p0[i];
    }
    double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    double len = sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (len == 0) {
        out[0] = out[1] = out[2] = 0;
        return 0;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = (float)(c[i] / len);
    return 1;
}

jotVertex* jotTriangleThirdVertex(const jotTriangle* triangle, const jotVertex* a,
                                  const jotVertex* b) {
    for (jotVertex* v : triangle->v)
        if (v != a && v != b)
            return v;
    return nullptr;
}

void jotTriangleLink(jotTriangle* t) {
    jotTriangleUnitNormal(t->normal, t->v[0]->point->xyz, t->v[1]->point->xyz, t->v[2]->point->xyz);
    float key = t->mesh->group->key;
    for (int e = 0; e < 3; ++e) {
        jotVertex* va = t->v[e];
        jotVertex* vb = t->v[(e + 1) % 3];
        for (jotVertex* q = va->point->vertices; q; q = q->next) {
            for (jotTag* use = q->uses; use; use = use->next) {
                if (use->kind != JOT_USE_TRIANGLE || use->data == t)
                    continue;
                jotTriangle* o = (jotTriangle*)use->data;
                if (o->mesh->group->key != key)
                    continue;
                int i = ijotCornerAt(o, va->point);
                int j = ijotCornerAt(o, vb->point);
                if (i < 0 || j < 0)
                    continue;
                int relation = 0;
                int oedge;
                if (j == (i + 1) % 3) {
                    relation |= JOT_NB_SAME_DIRECTION;
                    oedge = i;
                } else {
                    oedge = j;
                }
                if (o->v[i] != va || o->v[j] != vb)
                    relation |= JOT_NB_SEAM;
                if (o->mesh != t->mesh)
                    relation |= JOT_NB_OTHER_MESH;
                jot_push_neighbour(t, o, e, relation);
                jot_push_neighbour(o, t, oedge, relation);
            }
        }
    }
    for (jotVertex* v : t->v)
        jotTagListPush(&v->uses, t, JOT_USE_TRIANGLE);
}

void jotTriangleUnlink(jotTriangle* t) {
    while (jotNeighbour* n = t->neighbours) {
        jotTriangle* o = n->triangle;
        jot_remove_neighbour_entries(o, t);
        jot_remove_neighbour_entries(t, o);
    }
    for (jotVertex* v : t->v)
        jotTagListRemove(&v->uses, t, JOT_USE_TRIANGLE);
}

static void jot_triangle_take_out(jotTriangle* t) {
    jotMesh* m = t->mesh;
    if (t->prev)
        t->prev->next = t->next;
    else if (m && m->triangles == t)
        m->triangles = t->next;
    if (t->next)
        t->next->prev = t->prev;
    if (m)
        m->triangle_count--;
    t->prev = t->next = nullptr;
}

void jotTriangleDelete(jotTriangle* t) {
    jot_triangle_take_out(t);
    jotTriangleUnlink(t);
    JOT_FREE(t, jotTriangle);
}

int jotTriangleReplaceVertex(jotTriangle* t, jotVertex* old_vertex, jotVertex* new_vertex,
                             jotTriangle** cursor) {
    int k = -1;
    for (int i = 0; i < 3; ++i)
        if (t->v[i] == old_vertex)
            k = i;
    for (int i = 0; i < 3; ++i) {
        if (i != k && t->v[i]->point == new_vertex->point) {
            if (cursor && *cursor == t)
                *cursor = t->next;
            jotTriangleDelete(t);
            return 0;
        }
    }
    if (k < 0)
        return 1;
    jotTriangleUnlink(t);
    t->v[k] = new_vertex;
    jotTriangleLink(t);
    return 1;
}

void jotLineLink(jotLine* line) {
    jotTagListPush(&line->v[0]->uses, line, JOT_USE_LINE);
    jotTagListPush(&line->v[1]->uses, line, JOT_USE_LINE);
}

static void jot_line_unuse(jotLine* line) {
    jotTagListRemove(&line->v[0]->uses, line, JOT_USE_LINE);
    jotTagListRemove(&line->v[1]->uses, line, JOT_USE_LINE);
}

static void jot_line_take_out(jotLine* l) {
    jotMesh* m = l->mesh;
    if (l->prev)
        l->prev->next = l->next;
    else if (m && m->lines == l)
        m->lines = l->next;
    if (l->next)
        l->next->prev = l->prev;
    l->prev = l->next = nullptr;
}

void jotLineDelete(jotLine* line) {
    jot_line_take_out(line);
    jot_line_unuse(line);
    JOT_FREE(line, jotLine);
}

jotVertex* jotLineOtherVertex(const jotLine* line, const jotVertex* vertex) {
    return line->v[0] == vertex ? line->v[1] : line->v[0];
}

int jotLineReplaceVertex(jotLine* line, jotVertex* old_vertex, jotVertex* new_vertex) {
    jot_line_unuse(line);
    for (int i = 0; i < 2; ++i) {
        if (line->v[i] == old_vertex) {
            line->v[i] = new_vertex;
        } else if (line->v[i]->point == new_vertex->point) {
            jot_line_take_out(line);
            JOT_FREE(line, jotLine);
            return 0;
        }
    }
    jotLineLink(line);
    return 1;
}

void jotPointPrimLink(jotPointPrim* prim) {
    jotTagListPush(&prim->vertex->uses, prim, JOT_USE_POINT);
}

void jotPointPrimDelete(jotPointPrim* prim) {
    jotMesh* m = prim->mesh;
    if (prim->prev)
        prim->prev->next = prim->next;
    else if (m && m->points == prim)
        m->points = prim->next;
    if (prim->next)
        prim->next->prev = prim->prev;
    jotTagListRemove(&prim->vertex->uses, prim, JOT_USE_POINT);
    JOT_FREE(prim, jotPointPrim);
}

int jotPointPrimReplaceVertex(jotPointPrim* prim, jotVertex* old_vertex, jotVertex* new_vertex) {
    jotTagListRemove(&prim->vertex->uses, prim, JOT_USE_POINT);
    if (prim->vertex == old_vertex) {
        prim->vertex = new_vertex;
    } else if (prim->vertex->point == new_vertex->point) {
        jotPointPrimLink(prim); // jotPointPrimDelete takes the entry out again
        jotPointPrimDelete(prim);
        return 0;
    }
    jotPointPrimLink(prim);
    return 1;
}

void jotMarkerLink(jotMarker* marker) {
    jotTagListPush(&marker->vertex->uses, marker, JOT_USE_MARKER);
}

void jotMarkerDelete(jotMarker* marker) {
    jotMesh* m = marker->mesh;
    if (marker->prev)
        marker->prev->next = marker->next;
    else if (m && m->markers == marker)
        m->markers = marker->next;
    if (marker->next)
        marker->next->prev = marker->prev;
    jotTagListRemove(&marker->vertex->uses, marker, JOT_USE_MARKER);
    free(marker->text);
    JOT_FREE(marker, jotMarker);
}

int jotMarkerReplaceVertex(jotMarker* marker, jotVertex* old_vertex, jotVertex* new_vertex) {
    jotTagListRemove(&marker->vertex->uses, marker, JOT_USE_MARKER);
    if (marker->vertex == old_vertex) {
        marker->vertex = new_vertex;
    } else if (marker->vertex->point == new_vertex->point) {
        jotMarkerLink(marker);
        jotMarkerDelete(marker);
        return 0;
    }
    jotMarkerLink(marker);
    return 1;
}

int jotPolylineVertices(const jotListCell* cell, jotVertex*** out) {
    *out = nullptr;
    jotLine* line = cell ? (jotLine*)cell->first : nullptr;
    if (!line)
        return 0;
    jotVertex* start;
    for (;;) {
        jotLine* next = line->chain;
        if (!next) {
            start = line->v[0];
            break;
        }
        bool touches0 = next->v[0] == line->v[0] || next->v[1] == line->v[0];
        bool touches1 = next->v[0] == line->v[1] || next->v[1] == line->v[1];
        if (touches0 && touches1) {
            jpgPrintLevel(3, "Found duplicate line in polyline\n");
            line = next;
            continue;
        }
        start = touches0 ? line->v[1] : line->v[0];
        break;
    }
    int lines = 0;
    for (jotLine* l = line; l; l = l->chain)
        ++lines;
    jotVertex** array = (jotVertex**)jpgMalloc(sizeof(jotVertex*) * (size_t)(lines + 1));
    int n = 0;
    array[n++] = start;
    jotVertex* previous = start;
    for (jotLine* l = line; l; l = l->chain) {
        jotVertex* end = l->v[0] == previous ? l->v[1] : l->v[0];
        array[n++] = end;
        previous = end;
    }
    *out = array;
    return n;
}

void jotMeshClearLists(jotMesh* mesh, int which) {
    if (which & JOT_LISTS_TRIANGLES) {
        for (jotListCell** list : {&mesh->strips, &mesh->fans}) {
            while (jotListCell* c = *list) {
                *list = c->next;
                JOT_FREE(c, jotListCell);
            }
        }
        mesh->lone_triangles = nullptr;
        mesh->list_valid &= (uint8_t)~JOT_LISTS_TRIANGLES;
    }
    if (which & JOT_LISTS_LINES) {
        while (jotListCell* c = mesh->polylines) {
            mesh->polylines = c->next;
            JOT_FREE(c, jotListCell);
        }
        mesh->lone_lines = nullptr;
        mesh->list_valid &= (uint8_t)~JOT_LISTS_LINES;
    }
}

void jotMeshDelete(jotMesh* mesh) {
    while (mesh->triangles)
        jotTriangleDelete(mesh->triangles);
    while (mesh->lines)
        jotLineDelete(mesh->lines);
    while (mesh->points)
        jotPointPrimDelete(mesh->points);
    while (mesh->markers)
        jotMarkerDelete(mesh->markers);
    jotMeshClearLists(mesh, JOT_LISTS_TRIANGLES | JOT_LISTS_LINES);
    if (jotGroup* g = mesh->group) {
        for (jotMesh** at = &g->meshes; *at; at = &(*at)->next) {
            if (*at == mesh) {
                *at = mesh->next;
                break;
            }
        }
    }
    JOT_FREE(mesh, jotMesh);
}

void quatToMatrix(double out[16], const double q[4]) {
    double x = q[0], y = q[1], z = q[2], w = q[3];
    double m[16] = {1 - 2 * (y * y + z * z),
                    2 * (x * y + w * z),
                    2 * (x * z - w * y),
                    0,
                    2 * (x * y - w * z),
                    1 - 2 * (x * x + z * z),
                    2 * (y * z + w * x),
                    0,
                    2 * (x * z + w * y),
                    2 * (y * z - w * x),
                    1 - 2 * (x * x + y * y),
                    0,
                    0,
                    0,
                    0,
                    1};
    memcpy(out, m, sizeof m);
}

} // extern "C"
