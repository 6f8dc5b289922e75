// Loops, edges, bodies and body lists of the shape model, the direction builder and the
// tessellation settings.
#include "jgl/jgl.h"
#include "jpg/jpg_block.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

namespace {

jglCurve* line_curve() {
    return jglCurveCreate(JGL_CURVE_LINE);
}

// A loop of `n` coedges; with `secondary` every coedge also has a secondary curve.
jglLoop* make_loop(int n, bool secondary) {
    jglLoop* loop = jglLoopAlloc();
    jglCoedge** link = &loop->coedges;
    for (int i = 0; i < n; ++i) {
        jglCoedge* c = jglCoedgeAlloc();
        c->pcurve = line_curve();
        if (secondary)
            c->pcurve2 = line_curve();
        *link = c;
        link = &c->next;
    }
    return loop;
}

TEST(JglLoop, SwapCurvesExchangesOrRefusesWholly) {
    jglLoop* loop = make_loop(3, true);
    jglCurve* first = loop->coedges->pcurve;
    jglCurve* first2 = loop->coedges->pcurve2;
    ASSERT_EQ(jglLoopSwapCurves(loop), 0);
    EXPECT_EQ(loop->coedges->pcurve, first2);
    EXPECT_EQ(loop->coedges->pcurve2, first);
    ASSERT_EQ(jglLoopSwapCurves(loop), 0); // a second swap restores
    EXPECT_EQ(loop->coedges->pcurve, first);

    // Drop the last coedge's secondary curve: nothing may change.
    jglCoedge* last = loop->coedges->next->next;
    jglCurveFree(last->pcurve2);
    last->pcurve2 = nullptr;
    EXPECT_NE(jglLoopSwapCurves(loop), 0);
    EXPECT_EQ(loop->coedges->pcurve, first);
    EXPECT_EQ(loop->coedges->pcurve2, first2);
    EXPECT_NE(jglLoopSwapCurves(nullptr), 0);
    jglLoopDelete(loop);
}

TEST(JglLoop, DropSecondaryClearsEveryCoedge) {
    jglLoop* loop = make_loop(2, true);
    jglLoopDropSecondary(loop);
    for (jglCoedge* c = loop->coedges; c; c = c->next) {
        EXPECT_EQ(c->pcurve2, nullptr);
        EXPECT_NE(c->pcurve, nullptr);
    }
    jglLoopDropSecondary(nullptr);
    jglLoopDelete(loop);
}

TEST(JglLoop, FaceLoopListOperations) {
    jglFace face{};
    jglLoop* a = make_loop(1, false);
    jglLoop* b = make_loop(1, false);
    jglLoop* c = make_loop(1, false);
    face.default_loop = 1;
    EXPECT_EQ(jglFaceAddLoop(&face, a), -1); // the face uses its whole surface
    EXPECT_EQ(face.loops, nullptr);
    face.default_loop = 0;
    ASSERT_EQ(jglFaceAddLoop(&face, a), 0);
    ASSERT_EQ(jglFaceAddLoop(&face, b), 0);
    ASSERT_EQ(jglFaceAddLoop(&face, c), 0);
    EXPECT_EQ(jglFaceAddLoop(&face, b), -1); // already on a face
    EXPECT_EQ(face.loops, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(c->next, nullptr);
    // Remove then add again moves a loop to the end.
    jglFaceRemoveLoop(a);
    EXPECT_EQ(a->face, nullptr);
    EXPECT_EQ(face.loops, b);
    ASSERT_EQ(jglFaceAddLoop(&face, a), 0);
    EXPECT_EQ(c->next, a);
    EXPECT_EQ(a->face, &face);
    // Deleting takes the loop out of the list.
    jglLoopDelete(c);
    EXPECT_EQ(b->next, a);
    jglLoopDelete(b);
    jglLoopDelete(a);
    EXPECT_EQ(face.loops, nullptr);
    EXPECT_EQ(jglFaceAddLoop(nullptr, nullptr), -1);
}

TEST(JglBody, AllocIsZeroedAndUnlinkKeepsTheChain) {
    jglBodyListChain chain{};
    jglBodyList* list = (jglBodyList*)jpgAllocNode24();
    list->owner = &chain;
    chain.first = list;
    jglBody* bodies[3];
    for (int i = 0; i < 3; ++i) {
        bodies[i] = jglBodyAlloc();
        ASSERT_NE(bodies[i], nullptr);
        EXPECT_EQ(bodies[i]->faces, nullptr);
        EXPECT_EQ(bodies[i]->key, 0);
        bodies[i]->owner = list;
        bodies[i]->key = i;
    }
    list->bodies = bodies[0];
    bodies[0]->next = bodies[1];
    bodies[1]->next = bodies[2];
    jglBodyUnlink(bodies[1]);
    EXPECT_EQ(bodies[0]->next, bodies[2]);
    EXPECT_EQ(bodies[1]->next, nullptr);
    EXPECT_EQ(bodies[1]->owner, nullptr);
    jglBodyUnlink(bodies[0]);
    EXPECT_EQ(list->bodies, bodies[2]);
    // Deleting an unlinked body and a linked one.
    jglBodyDelete(bodies[0]);
    jglBodyDelete(bodies[1]);
    jglBodyDelete(bodies[2]);
    EXPECT_EQ(list->bodies, nullptr);
    jglBodyListUnlink(list);
    EXPECT_EQ(chain.first, nullptr);
    EXPECT_EQ(list->owner, nullptr);
    jpgBlockFree(list, 3);
}

TEST(JglBody, DeleteFreesEdgesEdgeListsAndWireframes) {
    jglBody* body = jglBodyAlloc();
    for (int i = 0; i < 3; ++i) {
        jglEdge* e = jglEdgeAlloc();
        e->curve = line_curve();
        e->owner = body;
        e->next = body->edges;
        body->edges = e;
    }
    jglEdgeList* list = (jglEdgeList*)calloc(1, sizeof(jglEdgeList));
    list->count = 2;
    list->edges = (jglEdge**)calloc(2, sizeof(jglEdge*));
    list->edges[0] = jglEdgeAlloc();
    list->edges[0]->curve = line_curve();
    list->edges[1] = nullptr; // a hole in the array is tolerated
    body->edge_lists = list;
    jglWireframe* w = (jglWireframe*)calloc(1, sizeof(jglWireframe));
    w->count = 1;
    w->edges = (jglEdge**)calloc(1, sizeof(jglEdge*));
    w->edges[0] = jglEdgeAlloc();
    body->wireframes = w;
    jglBodyDelete(body); // everything above is freed: the sanitizer build reports leaks
}

TEST(JglEdge, DeleteUnlinksFromItsBody) {
    jglBody* body = jglBodyAlloc();
    jglEdge* a = jglEdgeAlloc();
    jglEdge* b = jglEdgeAlloc();
    a->owner = b->owner = body;
    body->edges = a;
    a->next = b;
    jglEdgeDelete(a);
    EXPECT_EQ(body->edges, b);
    jglEdgeDelete(b);
    EXPECT_EQ(body->edges, nullptr);
    jglBodyDelete(body);
}

TEST(JglDirection, CrossProductNormalisedOrGivenVector) {
    const double x[3] = {2, 0, 0}, y[3] = {0, 3, 0};
    double d[3];
    // The datum coordinate system's call: no vector given, length 0, flags 6.
    ASSERT_EQ(jglDirection(d, nullptr, 0.0, x, y, 6), 0);
    EXPECT_DOUBLE_EQ(d[0], 0.0);
    EXPECT_DOUBLE_EQ(d[1], 0.0);
    EXPECT_DOUBLE_EQ(d[2], 1.0);
    const double g[3] = {3, 4, 0};
    ASSERT_EQ(jglDirection(d, g, 0.0, nullptr, nullptr, 6), 0);
    EXPECT_DOUBLE_EQ(d[0], 0.6);
    EXPECT_DOUBLE_EQ(d[1], 0.8);
    ASSERT_EQ(jglDirection(d, g, 10.0, nullptr, nullptr, JGL_DIR_LENGTH), 0);
    EXPECT_DOUBLE_EQ(d[0], 6.0);
    EXPECT_DOUBLE_EQ(d[1], 8.0);
    ASSERT_EQ(jglDirection(d, g, 0.0, nullptr, nullptr, 0), 0); // kept as given
    EXPECT_DOUBLE_EQ(d[0], 3.0);
    // Parallel vectors have no cross product.
    EXPECT_EQ(jglDirection(d, nullptr, 0.0, x, x, 6), -1);
    EXPECT_EQ(d[0], 0.0);
    EXPECT_EQ(jglDirection(nullptr, g, 0.0, nullptr, nullptr, 6), -1);
}

TEST(JglSettings, DefaultsAndSetters) {
    jglInit();
    EXPECT_GT(jglChannelIndex(), 0);
    EXPECT_EQ(jglGetMaxChordHeight(), 3.4028234663852886e38);
    EXPECT_EQ(jglChordHeightSquaredMax(), 3.4028234663852886e38);
    EXPECT_EQ(jglGetMaxEdgeAngle(), 1.309);
    EXPECT_NEAR(jglChordCosineMin(), 0.25876, 1e-4);
    EXPECT_EQ(jglGetMaxEdgeLength(), -1.0);
    EXPECT_EQ(jglGetTolerance(), 3.4028234663852886e38);

    jglSetMaxChordHeight(0.5);
    EXPECT_EQ(jglChordHeightSquaredMax(), 0.25);
    jglSetMaxChordHeight(-1);
    EXPECT_EQ(jglChordHeightSquaredMax(), 3.4028234663852886e38);
    jglSetMaxEdgeAngle(M_PI / 3);
    EXPECT_NEAR(jglChordCosineMin(), 0.5, 1e-15);
    jglSetMaxEdgeAngle(0);
    EXPECT_EQ(jglGetMaxEdgeAngle(), 1.309);
    jglSetTolerance(2.0);
    EXPECT_DOUBLE_EQ(jglGetTolerance(), 0.002);
    jglSetTolerance(0);
    EXPECT_EQ(jglGetTolerance(), 3.4028234663852886e38);
    jglSetMaxEdgeLength(4);
    EXPECT_EQ(jglGetMaxEdgeLength(), 4.0);
    jglSetMaxEdgeLength(-3);
    EXPECT_EQ(jglGetMaxEdgeLength(), -1.0);
}

} // namespace
