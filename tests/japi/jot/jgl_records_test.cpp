// Face, datum and body-list records of the shape model: surface use counts, the all-or-nothing
// surface swap, tessellation objects deleted with their face, datum axes from their vectors,
// and body lists that find or create bodies by key.
#include "jgl/jgl_records.h"

#include "jot/jot.h"
#include "jpg/jpg_block.h"

#include <gtest/gtest.h>

namespace {

jglLoop* loop_with(jglFace* face, bool secondary) {
    jglLoop* l = jglLoopAlloc();
    jglCoedge* c = jglCoedgeAlloc();
    c->pcurve = jglCurveCreate(JGL_CURVE_LINE);
    c->pcurve2 = secondary ? jglCurveCreate(JGL_CURVE_LINE) : nullptr;
    l->coedges = c;
    EXPECT_EQ(jglFaceAddLoop(face, l), 0);
    return l;
}

struct Octree {
    jotOctree* octree = jotOctreeCreate();
    ~Octree() {
        while (octree->objects)
            jotObjectDelete(octree->objects);
        jotCellFree(octree, octree->root);
        jpgBlockFree(octree, JOT_CLASS(jotOctree));
    }
    jotObject* object() {
        jotObject* o = jotObjectAlloc();
        jotObjectLink(octree, o);
        return o;
    }
    int objects() const {
        int n = 0;
        for (jotObject* o = octree->objects; o; o = o->older)
            ++n;
        return n;
    }
};

TEST(JglFace, CreateSurfacesAndUseCounts) {
    jglFace* f = jglFaceCreate();
    EXPECT_EQ(f->default_loop, 1);
    jglSurface* s = jglSurfaceCreate(JGL_SURF_PLANE);
    jglSurface* s2 = jglSurfaceCreate(JGL_SURF_PLANE);
    jglSurfaceTake(s2); // held by the test as well
    jglSurfaceTake(s);
    jglFaceSetSurface(f, s);
    EXPECT_EQ(s->use_count, 2);
    // Setting the surface the face already holds keeps it.
    jglFaceSetSurface(f, s);
    EXPECT_EQ(f->surface, s);
    EXPECT_EQ(s->use_count, 2);
    jglFaceSetSurface(f, s2);
    EXPECT_EQ(s->use_count, 1);
    EXPECT_EQ(s2->use_count, 2);
    jglFaceSetSecondarySurface(f, s);
    EXPECT_EQ(s->use_count, 2);
    jglFaceDelete(f);
    EXPECT_EQ(s->use_count, 1);
    EXPECT_EQ(s2->use_count, 1);
    jglSurfaceRelease(s);
    jglSurfaceRelease(s2);
}

TEST(JglFace, SwapIsAllOrNothing) {
    jglFace* f = jglFaceCreate();
    f->default_loop = 0;
    jglSurface* a = jglSurfaceCreate(JGL_SURF_PLANE);
    jglSurface* b = jglSurfaceCreate(JGL_SURF_CYLINDER);
    EXPECT_EQ(jglFaceSwapSurfaces(f), -1); // no secondary
    jglFaceSetSurface(f, a);
    jglFaceSetSecondarySurface(f, b);
    jglLoop* first = loop_with(f, true);
    jglLoop* second = loop_with(f, false);
    jglCurve* p1 = first->coedges->pcurve;
    jglCurve* q1 = first->coedges->pcurve2;
    // The second loop cannot swap: the first is swapped back, the surfaces stay.
    EXPECT_EQ(jglFaceSwapSurfaces(f), -1);
    EXPECT_EQ(first->coedges->pcurve, p1);
    EXPECT_EQ(first->coedges->pcurve2, q1);
    EXPECT_EQ(f->surface, a);
    EXPECT_EQ(f->secondary, b);
    second->coedges->pcurve2 = jglCurveCreate(JGL_CURVE_LINE);
    EXPECT_EQ(jglFaceSwapSurfaces(f), 0);
    EXPECT_EQ(f->surface, b);
    EXPECT_EQ(f->secondary, a);
    EXPECT_EQ(first->coedges->pcurve, q1);
    // A second swap restores the face.
    EXPECT_EQ(jglFaceSwapSurfaces(f), 0);
    EXPECT_EQ(f->surface, a);
    EXPECT_EQ(first->coedges->pcurve, p1);
    // Dropping the secondary drops the loops' secondary curves too.
    jglFaceDropSecondary(f);
    EXPECT_EQ(f->secondary, nullptr);
    EXPECT_EQ(first->coedges->pcurve2, nullptr);
    EXPECT_EQ(second->coedges->pcurve2, nullptr);
    EXPECT_EQ(first->coedges->pcurve, p1);
    jglFaceDropSecondary(nullptr);
    jglFaceDelete(f);
}

TEST(JglFace, TessellationObjectsGoWithTheFace) {
    Octree o;
    jglFace* f = jglFaceCreate();
    jotObject* t1 = o.object();
    jotObject* t2 = o.object();
    jglFaceSetTessellation(f, t1);
    EXPECT_EQ(o.objects(), 2);
    jglFaceSetTessellation(f, t2);
    EXPECT_EQ(o.objects(), 1);
    EXPECT_EQ(o.octree->objects, t2);
    jglFaceDelete(f);
    EXPECT_EQ(o.objects(), 0);
}

TEST(JglDatum, CreateLinkAndDelete) {
    double at[3] = {1, 2, 3}, dir[3] = {0, 0, 1};
    jglBody* body = jglBodyAlloc();
    jglDatumPoint* p = jglDatumPointCreate(at);
    EXPECT_EQ(p->point[2], 3.0);
    p->owner = body;
    body->datum_points = p;
    jglDatumPointUnlink(p);
    EXPECT_EQ(body->datum_points, nullptr);
    EXPECT_EQ(p->owner, nullptr);
    jglDatumPointDelete(p);
    jglDatumAxis* a = jglDatumAxisCreate(at, dir, 1);
    EXPECT_EQ(a->flags, 1u);
    EXPECT_EQ(a->axis[2], 1.0);
    a->owner = body;
    body->datum_axes = a;
    jglDatumAxisDelete(a);
    EXPECT_EQ(body->datum_axes, nullptr);
    // X from the first vector (normalised); Z, not given, from first x second.
    double first[3] = {2, 0, 0}, second[3] = {0, 3, 0};
    jglDatumCsys* c = jglDatumCsysCreate(at, first, second, nullptr, 1);
    EXPECT_DOUBLE_EQ(c->axisX[0], 1.0);
    EXPECT_DOUBLE_EQ(c->axisX[1], 0.0);
    EXPECT_DOUBLE_EQ(c->axisZ[0], 0.0);
    EXPECT_DOUBLE_EQ(c->axisZ[2], 1.0);
    EXPECT_EQ(c->origin[1], 2.0);
    EXPECT_EQ(c->flags, 1u);
    c->owner = body;
    body->datum_csys = c;
    jglDatumCsysDelete(c);
    EXPECT_EQ(body->datum_csys, nullptr);
    jglBodyDelete(body);
}

TEST(JglBodyList, GetAddAndDelete) {
    Octree o;
    jglBodyList* list = (jglBodyList*)jpgAllocNode24();
    jglBody* b1 = jglBodyListGet(list, 1);
    jglBody* b2 = jglBodyListGet(list, 2);
    EXPECT_EQ(list->bodies, b2);
    EXPECT_EQ(b2->next, b1);
    EXPECT_EQ(b1->key, 1);
    EXPECT_EQ(b1->owner, list);
    // An existing key: the same body, no reordering.
    EXPECT_EQ(jglBodyListGet(list, 1), b1);
    EXPECT_EQ(list->bodies, b2);
    // Add moves a body to the front of another list.
    jglBodyList* other = (jglBodyList*)jpgAllocNode24();
    jglBodyListAdd(other, b2);
    EXPECT_EQ(list->bodies, b1);
    EXPECT_EQ(other->bodies, b2);
    EXPECT_EQ(b2->owner, other);
    // Deleting a list deletes its bodies and their faces with their tessellations.
    jglFace* f = jglFaceCreate();
    jglFaceSetTessellation(f, o.object());
    f->owner = b1;
    b1->faces = f;
    jglBodyListDelete(list);
    EXPECT_EQ(o.objects(), 0);
    jglBodyListDelete(other);
}

} // namespace
