// Face, datum and body-list records of the shape model: creation, linking in and out of their
// owners, surface sharing through use counts, and deletion with what they own.
#include "jgl/jgl_records.h"

#include "jot/jot.h"
#include "jpg/jpg_block.h"

#include <string.h>

namespace {

template <typename T>
T* jgl_records_new() {
    return (T*)jpgBlockAlloc(JGL_CLASS_OF(T), 1);
}

// Takes `item` out of the singly linked list starting at `*head`.
template <typename T>
void jgl_records_unlink(T** head, T* item) {
    if (head) {
        for (T** at = head; *at; at = &(*at)->next) {
            if (*at == item) {
                *at = item->next;
                break;
            }
        }
    }
    item->next = nullptr;
    item->owner = nullptr;
}

} // namespace

extern "C" {

// ---- Faces ----

jglFace* jglFaceCreate(void) {
    jglFace* f = jgl_records_new<jglFace>();
    f->default_loop = 1;
    return f;
}

void jglFaceUnlink(jglFace* face) {
    if (!face)
        return;
    jgl_records_unlink(face->owner ? &face->owner->faces : nullptr, face);
}

void jglFaceDelete(jglFace* face) {
    if (!face)
        return;
    jglFaceUnlink(face);
    while (face->loops)
        jglLoopDelete(face->loops); // removes itself from the face
    jglSurfaceRelease(face->surface);
    jglSurfaceRelease(face->secondary);
    face->surface = face->secondary = nullptr;
    if (face->tessellation)
        jotObjectDelete(face->tessellation);
    face->tessellation = nullptr;
    jpgAttrSetClear(&face->attributes);
    jpgBlockFree(face, JGL_CLASS_OF(jglFace));
}

// The new surface is taken before the old one is released, so that setting the surface a face
// already holds keeps it alive.
void jglFaceSetSurface(jglFace* face, jglSurface* surface) {
    if (!face)
        return;
    jglSurface* old = face->surface;
    face->surface = surface ? jglSurfaceTake(surface) : nullptr;
    jglSurfaceRelease(old);
}

void jglFaceSetSecondarySurface(jglFace* face, jglSurface* surface) {
    if (!face)
        return;
    jglSurface* old = face->secondary;
    face->secondary = surface ? jglSurfaceTake(surface) : nullptr;
    jglSurfaceRelease(old);
}

void jglFaceDropSecondary(jglFace* face) {
    if (!face)
        return;
    jglSurfaceRelease(face->secondary);
    face->secondary = nullptr;
    for (jglLoop* l = face->loops; l; l = l->next)
        jglLoopDropSecondary(l);
}

int jglFaceSwapSurfaces(jglFace* face) {
    if (!face || !face->secondary)
        return -1;
    for (jglLoop* l = face->loops; l; l = l->next) {
        if (jglLoopSwapCurves(l) != 0) {
            for (jglLoop* back = face->loops; back != l; back = back->next)
                jglLoopSwapCurves(back);
            return -1;
        }
    }
    jglSurface* s = face->surface;
    face->surface = face->secondary;
    face->secondary = s;
    return 0;
}

void jglFaceSetTessellation(jglFace* face, jotObject* object) {
    if (!face)
        return;
    if (face->tessellation && face->tessellation != object)
        jotObjectDelete(face->tessellation);
    face->tessellation = object;
}

// ---- Datums ----

jglDatumPoint* jglDatumPointCreate(const double point[3]) {
    jglDatumPoint* d = jgl_records_new<jglDatumPoint>();
    if (point)
        memcpy(d->point, point, sizeof d->point);
    return d;
}

void jglDatumPointUnlink(jglDatumPoint* p) {
    if (p)
        jgl_records_unlink(p->owner ? &p->owner->datum_points : nullptr, p);
}

void jglDatumPointDelete(jglDatumPoint* p) {
    if (!p)
        return;
    jglDatumPointUnlink(p);
    jpgAttrSetClear(&p->attributes);
    jpgBlockFree(p, JGL_CLASS_OF(jglDatumPoint));
}

jglDatumAxis* jglDatumAxisCreate(const double point[3], const double direction[3], int flag) {
    jglDatumAxis* a = jgl_records_new<jglDatumAxis>();
    if (point)
        memcpy(a->point, point, sizeof a->point);
    if (direction)
        memcpy(a->axis, direction, sizeof a->axis);
    a->flags = (uint32_t)(flag & 1);
    return a;
}

void jglDatumAxisUnlink(jglDatumAxis* a) {
    if (a)
        jgl_records_unlink(a->owner ? &a->owner->datum_axes : nullptr, a);
}

void jglDatumAxisDelete(jglDatumAxis* a) {
    if (!a)
        return;
    jglDatumAxisUnlink(a);
    jpgAttrSetClear(&a->attributes);
    jpgBlockFree(a, JGL_CLASS_OF(jglDatumAxis));
}

jglDatumCsys* jglDatumCsysCreate(const double origin[3], const double first[3],
                                 const double second[3], const double third[3], int flag) {
    jglDatumCsys* c = jgl_records_new<jglDatumCsys>();
    if (origin)
        memcpy(c->origin, origin, sizeof c->origin);
    jglDirection(c->axisX, first, 0, second, third, JGL_DIR_NORMALISE | JGL_DIR_LENGTH);
    jglDirection(c->axisZ, third, 0, first, second, JGL_DIR_NORMALISE | JGL_DIR_LENGTH);
    c->flags = (uint32_t)(flag & 1);
    return c;
}

void jglDatumCsysUnlink(jglDatumCsys* c) {
    if (c)
        jgl_records_unlink(c->owner ? &c->owner->datum_csys : nullptr, c);
}

void jglDatumCsysDelete(jglDatumCsys* c) {
    if (!c)
        return;
    jglDatumCsysUnlink(c);
    jpgAttrSetClear(&c->attributes);
    jpgBlockFree(c, JGL_CLASS_OF(jglDatumCsys));
}

// ---- Body lists ----

void jglBodyListDelete(jglBodyList* list) {
    if (!list)
        return;
    jglBodyListUnlink(list);
    while (list->bodies)
        jglBodyDelete(list->bodies); // unlinks itself from the list
    jpgBlockFree(list, JGL_CLASS_OF(jglBodyList));
}

void jglBodyListAdd(jglBodyList* list, jglBody* body) {
    if (!list || !body)
        return;
    jglBodyUnlink(body);
    body->next = list->bodies;
    body->owner = list;
    list->bodies = body;
}

jglBody* jglBodyListGet(jglBodyList* list, int key) {
    if (!list)
        return nullptr;
    for (jglBody* b = list->bodies; b; b = b->next)
        if (b->key == key)
            return b;
    jglBody* b = jglBodyAlloc();
    b->key = key;
    jglBodyListAdd(list, b);
    return b;
}

} // extern "C"
