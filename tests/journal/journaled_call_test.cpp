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
    std::string set = take();
    EXPECT_EQ(set.rfind("KHlrRenderer::HlrRenderer", 0), 0u) << set;
    EXPECT_NE(set.find(".SetHlrSink(KHlrRenderer::CHlrSink#"), std::string::npos) << set;

    // The implementation keeps the proxy, not the client's object.
    xrchandle<KCHlrSink> kept = renderer.impl->GetHlrSink();
    ASSERT_NE(dynamic_cast<KCHlrSink_j*>(kept.GetPtr()), nullptr);
    EXPECT_EQ(UnwrapThis<KCHlrSink>(kept).GetPtr(), sink.GetPtr());

    // Handed back, the client receives that same proxy, not a third object.
    xrchandle<KCHlrSink> got = renderer.proxy->GetHlrSink();
    EXPECT_EQ(got.GetPtr(), kept.GetPtr());
    std::string get = take();
    EXPECT_NE(get.find(".GetHlrSink() -> KHlrRenderer::CHlrSink#"), std::string::npos) << get;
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

    std::string text = take();
    // The callback's record closes first: it runs inside the renderer's call.
    size_t callback = text.find(".DrawSilhouette(null,0,2,");
    size_t call = text.find(".DrawFaceSilhouettes(KItem::Face#");
    ASSERT_NE(callback, std::string::npos) << text;
    ASSERT_NE(call, std::string::npos) << text;
    EXPECT_LT(callback, call) << text;
    EXPECT_NE(text.find("KMatrix3D("), std::string::npos) << text;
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
    std::string text = take();
    EXPECT_NE(text.find(".DrawFaceSilhouettes(KItem::Face#"), std::string::npos) << text;
    EXPECT_NE(text.find(",null) ! KBase::XKernelError#"), std::string::npos) << text;
    renderer.impl->received_faces.clear();
    EXPECT_EQ(face->refCount(), before) << "the adaptors gave back what they held";
}

TEST_F(JournaledCall, NullHandlesAreRecordedAsNullAndReachTheImplementationAsNull) {
    renderer.proxy->SetHlrSink(xrchandle<KCHlrSink>());
    EXPECT_TRUE(renderer.impl->GetHlrSink().IsNull());
    std::string text = take();
    EXPECT_NE(text.find(".SetHlrSink(null)\n"), std::string::npos) << text;
    EXPECT_TRUE(renderer.proxy->GetHlrSink().IsNull());
    text = take();
    EXPECT_NE(text.find(".GetHlrSink() -> null\n"), std::string::npos) << text;
}

} // namespace
