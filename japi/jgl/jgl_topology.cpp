// Topology records of the shape model: edges, coedges and loops, and the bodies and body lists
// that gather a part's faces, edges and datums.
#include "jgl/jgl.h"
#include "jpg/jpg_block.h"
#include "jpg/jpg_output.h"
#include "jvcon/jvcon.h"

#include <stdlib.h>

// The face and datum deleters belong to the face and datum records' own service, the polyform
// deleter to the octree mesh store; until those are linked in, the records they would delete are
// reported and left unfreed rather than freed half-way.
extern "C" void jglFaceDelete(jglFace* face) __attribute__((weak));
extern "C" void jglDatumPointDelete(jglDatumPoint* point) __attribute__((weak));
extern "C" void jglDatumAxisDelete(jglDatumAxis* axis) __attribute__((weak));
extern "C" void jglDatumCsysDelete(jglDatumCsys* csys) __attribute__((weak));
extern "C" void jotObjectDelete(struct jotObject* object) __attribute__((weak));

namespace {

void jgl_coedge_free(jglCoedge* c) {
    jglCurveFree(c->pcurve);
    jglCurveFree(c->pcurve2);
    jpgBlockFree(c, JGL_CLASS_OF(jglCoedge));
}

void jgl_missing_deleter(const char* what) {
    jpgErrorReport(9028, 1, "jglBodyDelete: no deleter for %s linked in\n", what);
}

void jgl_edges_array_free(int32_t count, jglEdge** edges) {
    for (int32_t i = 0; edges && i < count; ++i) {
        if (edges[i]) {
            edges[i]->owner = nullptr; // not on a body's chain
            edges[i]->next = nullptr;
            jglEdgeDelete(edges[i]);
        }
    }
    free(edges);
}

} // namespace

extern "C" {

jglCoedge* jglCoedgeAlloc(void) {
    return (jglCoedge*)jpgBlockAlloc(JGL_CLASS_OF(jglCoedge), 1);
}

jglLoop* jglLoopAlloc(void) {
    return (jglLoop*)jpgBlockAlloc(JGL_CLASS_OF(jglLoop), 1);
}

jglEdge* jglEdgeAlloc(void) {
    return (jglEdge*)jpgBlockAlloc(JGL_CLASS_OF(jglEdge), 1);
}

void jglEdgeDelete(jglEdge* edge) {
    if (!edge)
        return;
    if (edge->owner) {
        jglEdge** link = &edge->owner->edges;
        while (*link && *link != edge)
            link = &(*link)->next;
        if (*link)
            *link = edge->next;
    }
    jglCurveFree(edge->curve);
    jpgAttrSetClear(&edge->attributes);
    if (edge->polyform) {
        if (jotObjectDelete)
            jotObjectDelete(edge->polyform);
        else
            jgl_missing_deleter("edge polyforms");
    }
    jpgBlockFree(edge, JGL_CLASS_OF(jglEdge));
}

void jglEdgeListFree(jglEdgeList* list) {
    if (!list)
        return;
    jgl_edges_array_free(list->count, list->edges);
    jpgAttrSetClear(&list->attributes);
    free(list);
}

void jglWireframeFree(jglWireframe* wireframe) {
    if (!wireframe)
        return;
    jgl_edges_array_free(wireframe->count, wireframe->edges);
    free(wireframe);
}

void jglFaceRemoveLoop(jglLoop* loop) {
    if (!loop || !loop->face)
        return;
    jglLoop** link = &loop->face->loops;
    while (*link && *link != loop)
        link = &(*link)->next;
    if (*link)
        *link = loop->next;
    loop->next = nullptr;
    loop->face = nullptr;
}

int jglFaceAddLoop(jglFace* face, jglLoop* loop) {
    if (!face || !loop)
        return -1;
    if (face->default_loop)
        return jpgErrorReport(JGL_ERR_FACE_ADD_LOOP, 1,
                              "jglFaceAddLoop: face uses the whole surface and takes no loop\n");
    if (loop->face)
        return jpgErrorReport(JGL_ERR_LOOP_OWNED, 1,
                              "jglFaceAddLoop: loop already belongs to a face\n");
    jglLoop** link = &face->loops;
    while (*link)
        link = &(*link)->next;
    *link = loop;
    loop->next = nullptr;
    loop->face = face;
    return 0;
}

void jglLoopDelete(jglLoop* loop) {
    if (!loop)
        return;
    jglFaceRemoveLoop(loop);
    jglCoedge* c = loop->coedges;
    while (c) {
        jglCoedge* next = c->next;
        jgl_coedge_free(c);
        c = next;
    }
    jpgBlockFree(loop, JGL_CLASS_OF(jglLoop));
}

void jglLoopDropSecondary(jglLoop* loop) {
    if (!loop)
        return;
    for (jglCoedge* c = loop->coedges; c; c = c->next) {
        jglCurveFree(c->pcurve2);
        c->pcurve2 = nullptr;
    }
}

int jglLoopSwapCurves(jglLoop* loop) {
    if (!loop)
        return -1;
    for (jglCoedge* c = loop->coedges; c; c = c->next)
        if (!c->pcurve2)
            return -1;
    for (jglCoedge* c = loop->coedges; c; c = c->next) {
        jglCurve* t = c->pcurve;
        c->pcurve = c->pcurve2;
        c->pcurve2 = t;
    }
    return 0;
}

jglBody* jglBodyAlloc(void) {
    return (jglBody*)jpgBlockAlloc(JGL_CLASS_OF(jglBody), 1);
}

void jglBodyUnlink(jglBody* body) {
    if (!body)
        return;
    if (body->owner) {
        jglBody** link = &body->owner->bodies;
        while (*link && *link != body)
            link = &(*link)->next;
        if (*link)
            *link = body->next;
    }
    body->next = nullptr;
    body->owner = nullptr;
}

void jglBodyListUnlink(jglBodyList* list) {
    if (!list)
        return;
    if (list->owner) {
        jglBodyList** link = &list->owner->first;
        while (*link && *link != list)
            link = &(*link)->next;
        if (*link)
            *link = list->next;
    }
    list->next = nullptr;
    list->owner = nullptr;
}

void jglBodyDelete(jglBody* body) {
    if (!body)
        return;
    jglBodyUnlink(body);
    if (body->faces) {
        if (jglFaceDelete) {
            while (body->faces) {
                jglFace* f = body->faces;
                jglFace* after = f->next;
                jglFaceDelete(f);
                if (body->faces == f) // a deleter that left it linked must not loop forever
                    body->faces = after;
            }
        } else {
            jgl_missing_deleter("faces");
        }
    }
    jpgProgressTick();
    while (body->edges)
        jglEdgeDelete(body->edges); // unlinks itself
    jpgProgressTick();
    while (body->edge_lists) {
        jglEdgeList* l = body->edge_lists;
        body->edge_lists = l->next;
        jglEdgeListFree(l);
    }
    while (body->wireframes) {
        jglWireframe* w = body->wireframes;
        body->wireframes = w->next;
        jglWireframeFree(w);
    }
    jpgProgressTick();
    if (body->datum_points) {
        if (jglDatumPointDelete) {
            while (body->datum_points) {
                jglDatumPoint* p = body->datum_points;
                jglDatumPoint* after = p->next;
                jglDatumPointDelete(p);
                if (body->datum_points == p) // a deleter that left it linked must not loop forever
                    body->datum_points = after;
            }
        } else {
            jgl_missing_deleter("datum points");
        }
    }
    if (body->datum_axes) {
        if (jglDatumAxisDelete) {
            while (body->datum_axes) {
                jglDatumAxis* a = body->datum_axes;
                jglDatumAxis* after = a->next;
                jglDatumAxisDelete(a);
                if (body->datum_axes == a) // a deleter that left it linked must not loop forever
                    body->datum_axes = after;
            }
        } else {
            jgl_missing_deleter("datum axes");
        }
    }
    if (body->datum_csys) {
        if (jglDatumCsysDelete) {
            while (body->datum_csys) {
                jglDatumCsys* c = body->datum_csys;
                jglDatumCsys* after = c->next;
                jglDatumCsysDelete(c);
                if (body->datum_csys == c) // a deleter that left it linked must not loop forever
                    body->datum_csys = after;
            }
        } else {
            jgl_missing_deleter("datum coordinate systems");
        }
    }
    jpgBlockFree(body, JGL_CLASS_OF(jglBody));
}

void jglTrimLoopsClear(jglTrimLoops* loops) {
    if (!loops)
        return;
    for (int32_t i = 0; loops->points && i < loops->count; ++i)
        free(loops->points[i]);
    free(loops->points);
    free(loops->point_counts);
    free(loops->boxes);
    free(loops->kinds);
    loops->points = nullptr;
    loops->point_counts = nullptr;
    loops->boxes = nullptr;
    loops->kinds = nullptr;
    loops->count = 0;
}

} // extern "C"
