// The root objects handed out beside the session: each request makes a distinct object of its
// interface's registered type, and their operations wait for later work. Also the public type
// tests of KBaseSession.
#include <zk/KAnalysis_i.h>
#include <zk/KHlrRenderer_i.h>
#include <zk/KTranslator_i.h>
#include <zk/KTriangulator_i.h>

#include <kernel/status.h>
#include <qb_test/kx_thrown.h>
#include <quarnel/KBaseSession.h>
#include <quarnel/KWSession.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using qb_test::kx_thrown;
using qb_test::thrown_by;

template <class Impl, class Interface>
void expect_distinct_objects_of(const char* registered_name) {
    xrchandle<Interface> first(new Impl());
    xrchandle<Interface> second(new Impl());
    EXPECT_NE(first.GetPtr(), second.GetPtr());
    EXPECT_EQ(first->refCount(), 1) << "the caller's handle is the only owner";
    EXPECT_STREQ(first->getCipTypeName(), registered_name);
    EXPECT_TRUE(Interface::isObjSameAs(first.GetPtr()));
    EXPECT_FALSE(KSession::isObjKindOf(first.GetPtr()));
    // An implementation object, not a journal proxy, and no proxy made for it yet.
    auto* part = static_cast<kkImplPart*>(first->_CastToImpl());
    ASSERT_NE(part, nullptr);
    EXPECT_FALSE(part->IsJournalWrapper());
    EXPECT_EQ(part->kkGetJournalProxy(), nullptr);
}

TEST(RootObjects, EachRequestMakesADistinctObjectOfItsType) {
    expect_distinct_objects_of<KAnalysis_i, KAnalysis>("KAnalysis::Analysis");
    expect_distinct_objects_of<KHlrRenderer_i, KHlrRenderer>("KHlrRenderer::HlrRenderer");
    expect_distinct_objects_of<KTriangulator_i, KTriangulator>("KTriangulator::Triangulator");
    expect_distinct_objects_of<KTranslator_i, KTranslator>("KTranslator::Translator");
}

TEST(RootObjects, ANewRendererHasNoSinkAndTheTranslatorIsNotBuiltYet) {
    xrchandle<KHlrRenderer> renderer(new KHlrRenderer_i());
    xrchandle<KTranslator> translator(new KTranslator_i());
    EXPECT_TRUE(renderer->GetHlrSink().IsNull());
    EXPECT_EQ(thrown_by([&] { translator->ReadIGES(nullptr, nullptr, nullptr); }),
              kx_thrown::kernel_error(K_FAILED));
}

class BaseSessionObject : public KCommon_i, public virtual KBaseSession {};

TEST(BaseSession, TypeTestsAnswerFalseForNullAndForOtherClasses) {
    xrchandle<KBaseSession> own(new BaseSessionObject());
    EXPECT_TRUE(KBaseSession::isObjSameAs(own.GetPtr()));
    EXPECT_TRUE(KBaseSession::isObjKindOf(own.GetPtr()));
    EXPECT_FALSE(KBaseSession::isObjSameAs(nullptr));
    EXPECT_FALSE(KBaseSession::isObjKindOf(nullptr));
    xrchandle<KAnalysis> analysis(new KAnalysis_i());
    EXPECT_FALSE(KBaseSession::isObjSameAs(analysis.GetPtr()));
    EXPECT_FALSE(KBaseSession::isObjKindOf(analysis.GetPtr()));
    EXPECT_STREQ(KBaseSession::getClassRtti()->getName(), "KSession::BaseSession");
}

} // namespace
