// Journaled calls through the test proxy of a renderer, with a journal written to a text stream:
// the records of calls with handles, client callbacks, values, results and exceptions, and the
// callbacks the implementation makes into a client's object through its proxy. Journaling stays
// asked for once started, so this file has a process of its own.
#include "journal_objects.h"

#include <qb_test/text_stream.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace jtest;
using qb_test::TextStream;

class JournaledCall : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kkJournal::Start(stream)); }
    void TearDown() override { kkJournal::Stop(); }

    // The journal's lines so far, and forgets them.
    std::string take() {
        std::string text = stream->text;
        stream->text.clear();
        return text;
    }

    xrchandle<TextStream> stream{new TextStream()};
    FaceProxies makers;
    Renderer renderer;
    xrchandle<KFace> face{static_cast<KFace*>(new TestFace_i())};
};

TEST_F(JournaledCall, AClientCallbackIsRecordedAsItsProxyWhichTheImplementationKeeps) {
    xrchandle<KCHlrSink> sink(new ClientSink());
    renderer.proxy->SetHlrSink(sink);
    EXPECT_EQ(take(), "KHlrRenderer::HlrRenderer#1.SetHlrSink(KHlrRenderer::CHlrSink#2)\n");

    // The implementation keeps the proxy, not the client's object.
    xrchandle<KCHlrSink> kept = renderer.impl->GetHlrSink();
    ASSERT_NE(dynamic_cast<KCHlrSink_j*>(kept.GetPtr()), nullptr);
    EXPECT_EQ(UnwrapThis<KCHlrSink>(kept).GetPtr(), sink.GetPtr());

    // Handed back, the client receives that same proxy, not a third object.
    xrchandle<KCHlrSink> got = renderer.proxy->GetHlrSink();
    EXPECT_EQ(got.GetPtr(), kept.GetPtr());
    EXPECT_EQ(take(), "KHlrRenderer::HlrRenderer#1.GetHlrSink() -> KHlrRenderer::CHlrSink#2\n");

    // The same client object passed again gets a proxy of its own.
    renderer.proxy->SetHlrSink(sink);
    EXPECT_NE(renderer.impl->GetHlrSink().GetPtr(), kept.GetPtr());
    EXPECT_EQ(take(), "KHlrRenderer::HlrRenderer#1.SetHlrSink(KHlrRenderer::CHlrSink#3)\n");
}

TEST_F(JournaledCall, AProxyArgumentReachesTheImplementationAsItsObjectAndCallbacksAreJournaled) {
    auto* client = new ClientSink();
    xrchandle<KCHlrSink> sink(client);
    renderer.proxy->SetHlrSink(sink);
    take();

    xrchandle<KFace> face_proxy = Wrap<KFace>(face);
    renderer.proxy->DrawFaceSilhouettes(face_proxy, identity_view());

    ASSERT_EQ(renderer.impl->received_faces.size(), 1u);
    EXPECT_EQ(renderer.impl->received_faces[0].GetPtr(), face.GetPtr())
        << "the implementation works on the face itself";
    ASSERT_EQ(client->faces.size(), 1u);
    EXPECT_EQ(client->faces[0].GetPtr(), face_proxy.GetPtr())
        << "the client's callback receives the face's journal form";
    EXPECT_EQ(client->ranges[0], 2.0);

    // The callback's record closes first: it runs inside the renderer's call. The callback
    // records the face in the form the client received it: the face's proxy.
    EXPECT_EQ(take(), "KHlrRenderer::CHlrSink#2.DrawSilhouette(null,0,2,KHlrVisibility(0),null,"
                      "KItem::Face#3)\n"
                      "KHlrRenderer::HlrRenderer#1.DrawFaceSilhouettes(KItem::Face#3,"
                      "KMatrix3D(1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1))\n");
}

TEST_F(JournaledCall, AnInterfaceExceptionIsRecordedAndThrownOn) {
    int32_t before = face->refCount();
    bool caught = false;
    try {
        renderer.proxy->DrawFaceSilhouettes(face, xrchandle<KMatrix3D>());
    } catch (KXKernelError* thrown) {
        xrcunihandle<xthrowable> held(thrown);
        xrcunirelease(thrown);
        caught = true;
        EXPECT_EQ(thrown->GetErrorCode(), 3);
    }
    EXPECT_TRUE(caught);
    // The face the caller passed is no proxy: recorded, and received, as its proxy.
    EXPECT_EQ(take(), "KHlrRenderer::HlrRenderer#1.DrawFaceSilhouettes(KItem::Face#2,null) ! "
                      "KBase::XKernelError#3\n");
    ASSERT_EQ(renderer.impl->received_faces.size(), 1u);
    EXPECT_NE(dynamic_cast<TestFace_j*>(renderer.impl->received_faces[0].GetPtr()), nullptr);
    renderer.impl->received_faces.clear();
    EXPECT_EQ(face->refCount(), before) << "the adaptors gave back what they held";
}

TEST_F(JournaledCall, NullHandlesAreRecordedAsNullAndReachTheImplementationAsNull) {
    renderer.proxy->SetHlrSink(xrchandle<KCHlrSink>());
    EXPECT_TRUE(renderer.impl->GetHlrSink().IsNull());
    EXPECT_EQ(take(), "KHlrRenderer::HlrRenderer#1.SetHlrSink(null)\n");
    EXPECT_TRUE(renderer.proxy->GetHlrSink().IsNull());
    EXPECT_EQ(take(), "KHlrRenderer::HlrRenderer#1.GetHlrSink() -> null\n");
}

TEST_F(JournaledCall, ALibraryCallIntoAClientActionIsRecordedWithItsResult) {
    auto* client = new FaceAction();
    xrchandle<KCAction> action(client);
    xrchandle<KCAction> proxy = Wrap<KCAction>(action);
    auto* face_action = dynamic_cast<KCFaceAction_j*>(proxy.GetPtr());
    ASSERT_NE(face_action, nullptr);
    // The library hands its face (no proxy) to the action.
    EXPECT_TRUE(face_action->Apply(face));
    EXPECT_FALSE(face_action->Apply(xrchandle<KFace>()));
    EXPECT_EQ(take(), "KItem::CFaceAction#1.Apply(KItem::Face#2) -> 1\n"
                      "KItem::CFaceAction#1.Apply(null) -> 0\n");
    ASSERT_EQ(client->faces.size(), 2u);
    EXPECT_NE(dynamic_cast<TestFace_j*>(client->faces[0].GetPtr()), nullptr)
        << "the client receives the face's journal form";
}

TEST_F(JournaledCall, AnExceptionThatIsNoInterfaceExceptionPassesUnrecorded) {
    auto* client = new ClientProgress();
    xrchandle<KCProgressHandler> handler(client);
    xrchandle<KCProgressHandler> proxy = Wrap<KCProgressHandler>(handler);
    proxy->ProgressCallback(50);
    EXPECT_THROW(proxy->ProgressCallback(100), std::runtime_error);
    EXPECT_EQ(client->calls, (std::vector<int32_t>{50, 100}));
    EXPECT_EQ(take(), "KTranslator::CProgressHandler#1.ProgressCallback(50)\n"
                      "KTranslator::CProgressHandler#1.ProgressCallback(100)\n");
}

} // namespace
