// Wrapping, unwrapping and the wrapper test of interface objects, client callback objects and the
// direct types; the client proxies; the argument adaptors. No journal is written here: the
// conversions run whether or not one is.
#include "journal_objects.h"

#include <journal/kkClientProxy.h>
#include <journal/kkJournalArg.h>
#include <journal/kkUnwrap.h>
#include <journal/kkWrap.h>

#include <qb/kfactories.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using namespace jtest;

// The name a type mismatch carries; empty when `run` raises none.
template <class F>
std::string mismatch_of(F run) {
    try {
        run();
    } catch (cipXTypeMismatch* thrown) {
        xrcunihandle<xthrowable> held(thrown);
        xrcunirelease(thrown);
        return thrown->GetTypeName();
    }
    return "";
}

class Conversions : public ::testing::Test {
protected:
    FaceProxies makers;
    xrchandle<KFace> face{static_cast<KFace*>(new TestFace_i())};
};

// ---- Interface objects.

TEST_F(Conversions, AnImplementationObjectIsWrappedAsItsProxyAndUnwrappedBack) {
    xrchandle<KFace> proxy = Wrap<KFace>(face);
    ASSERT_FALSE(proxy.IsNull());
    EXPECT_NE(proxy.GetPtr(), face.GetPtr());
    EXPECT_NE(dynamic_cast<TestFace_j*>(proxy.GetPtr()), nullptr);
    EXPECT_TRUE(IsAWrapper<KFace>(proxy));
    EXPECT_FALSE(IsAWrapper<KFace>(face));

    EXPECT_EQ(Unwrap<KFace>(proxy).GetPtr(), face.GetPtr());
    EXPECT_EQ(UnwrapThis<KFace>(proxy).GetPtr(), face.GetPtr());
    EXPECT_EQ(Wrap<KFace>(face).GetPtr(), proxy.GetPtr()) << "the object keeps its one proxy";
}

TEST_F(Conversions, NullHandlesGiveNullHandles) {
    xrchandle<KFace> null;
    EXPECT_TRUE(Wrap<KFace>(null).IsNull());
    EXPECT_TRUE(Unwrap<KFace>(null).IsNull());
    EXPECT_FALSE(IsAWrapper<KFace>(null));
    xrchandle<KCHlrSink> no_sink;
    EXPECT_TRUE(Wrap<KCHlrSink>(no_sink).IsNull());
    EXPECT_TRUE(Unwrap<KCHlrSink>(no_sink).IsNull());
    EXPECT_FALSE(IsAWrapper<KCHlrSink>(no_sink));
    EXPECT_TRUE(UnwrapThis<KCHlrSink>(no_sink).IsNull());
    xrchandle<KCAction> no_action;
    EXPECT_TRUE(MakeClientProxy(no_action).IsNull());
}

TEST_F(Conversions, WrappingAndUnwrappingGiveBackEveryReferenceTheyTook) {
    int32_t before = face->refCount();
    {
        xrchandle<KFace> proxy = Wrap<KFace>(face);
        EXPECT_EQ(face->refCount(), before + 1) << "the proxy holds its object";
        EXPECT_EQ(proxy->refCount(), 1) << "only the result holds the proxy";
        xrchandle<KFace> back = Unwrap<KFace>(proxy);
        EXPECT_EQ(face->refCount(), before + 2);
        EXPECT_EQ(proxy->refCount(), 1);
    }
    EXPECT_EQ(face->refCount(), before) << "the last release of the proxy gives its object back";
}

TEST_F(Conversions, AnObjectOfAnotherKindThanTheTypeRaisesTheMismatchAndLeavesNoReference) {
    // A proxy maker that answers an object of another kind than a face.
    kkSetJournalProxyMaker(KFace::getClassRtti(), [](xobject* object) -> xobject* {
        return static_cast<KHlrRenderer*>(new TestRenderer_j(xrcunihandle<xobject>(object)));
    });
    int32_t before = face->refCount();
    EXPECT_EQ(mismatch_of([&] { Wrap<KFace>(face); }), "KItem::Face");
    EXPECT_EQ(face->refCount(), before);
}

TEST_F(Conversions, AProxyAroundAnObjectOfAnotherKindIsRefusedWhenUnwrapped) {
    // A face proxy that wraps a renderer: what the base library unwraps is no face.
    xrchandle<TestRenderer_i> renderer(new TestRenderer_i());
    xrchandle<KFace> odd(static_cast<KFace*>(
        new TestFace_j(xrcunihandle<xobject>(static_cast<xobject*>(renderer.GetPtr())))));
    int32_t renderer_before = renderer->refCount();
    int32_t odd_before = odd->refCount();
    EXPECT_EQ(mismatch_of([&] { Unwrap<KFace>(odd); }), "KItem::Face");
    EXPECT_EQ(mismatch_of([&] { UnwrapThis<KFace>(odd); }), "KItem::Face");
    EXPECT_EQ(renderer->refCount(), renderer_before);
    EXPECT_EQ(odd->refCount(), odd_before);
}

// ---- Client callback objects.

TEST_F(Conversions, AClientObjectGetsANewProxyAtEveryConversion) {
    xrchandle<KCHlrSink> sink(new ClientSink());
    xrchandle<KCHlrSink> first = Wrap<KCHlrSink>(sink);
    xrchandle<KCHlrSink> second = Wrap<KCHlrSink>(sink);
    ASSERT_FALSE(first.IsNull());
    EXPECT_NE(dynamic_cast<KCHlrSink_j*>(first.GetPtr()), nullptr);
    EXPECT_NE(first.GetPtr(), second.GetPtr()) << "client proxies are never cached";
    EXPECT_EQ(sink->refCount(), 3) << "each proxy keeps the counted client object";
    EXPECT_EQ(Wrap<KCHlrSink>(first).GetPtr(), first.GetPtr()) << "a wrapper is not wrapped again";
    EXPECT_TRUE(IsAWrapper<KCHlrSink>(first));
    EXPECT_FALSE(IsAWrapper<KCHlrSink>(sink));
    first = nullptr;
    second = nullptr;
    EXPECT_EQ(sink->refCount(), 1);
}

TEST_F(Conversions, AProxyStaysAProxyForTheImplementationAndGivesTheClientObjectToItsCallbacks) {
    xrchandle<KCHlrSink> sink(new ClientSink());
    xrchandle<KCHlrSink> proxy = Wrap<KCHlrSink>(sink);
    KCCommon* common = proxy.GetPtr();
    EXPECT_EQ(UnwrapClientObject<KCHlrSink>(common, proxy, false).GetPtr(),
              static_cast<xobject*>(proxy.GetPtr()));
    EXPECT_EQ(UnwrapClientObject<KCHlrSink>(common, proxy, true).GetPtr(),
              static_cast<xobject*>(sink.GetPtr()));
    EXPECT_EQ(Unwrap<KCHlrSink>(proxy).GetPtr(), proxy.GetPtr());
    EXPECT_EQ(UnwrapThis<KCHlrSink>(proxy).GetPtr(), sink.GetPtr());
    EXPECT_EQ(Unwrap<KCHlrSink>(sink).GetPtr(), sink.GetPtr()) << "no wrapper: the object itself";
}

TEST_F(Conversions, AWrapperAroundAnImplementationObjectIsUnwrappedWhateverTheFlag) {
    // The library's own object standing for a client object (a stream of the library, say),
    // and a wrapper around it.
    class OwnProgress : public KCCommon_i, public virtual KCProgressHandler {
    public:
        void ProgressCallback(int32_t) override {}
    };
    xrchandle<KCProgressHandler> own(new OwnProgress());
    xrchandle<KCProgressHandler> wrapper(
        new KCProgressHandler_j(xrcunihandle<xobject>(static_cast<xobject*>(own.GetPtr()))));
    for (bool always : {false, true})
        EXPECT_EQ(UnwrapClientObject<KCProgressHandler>(wrapper.GetPtr(), wrapper, always).GetPtr(),
                  static_cast<xobject*>(own.GetPtr()));
    EXPECT_EQ(Unwrap<KCProgressHandler>(wrapper).GetPtr(), own.GetPtr());
}

TEST_F(Conversions, AnImplementationObjectStandingForAClientObjectGivesTheOneProxyItKeeps) {
    class OwnProgress : public KCCommon_i, public virtual KCProgressHandler {
    public:
        void ProgressCallback(int32_t) override {}
        xobject* kkGetJournalProxy() override {
            if (journal_proxy == nullptr) {
                keep = new KCProgressHandler_j(
                    xrcunihandle<xobject>(static_cast<xobject*>(static_cast<KCCommon*>(this))));
                journal_proxy = static_cast<xobject*>(keep.GetPtr());
            }
            return journal_proxy;
        }
        xrchandle<KCProgressHandler> keep;
    };
    auto* own = new OwnProgress();
    xrchandle<KCProgressHandler> held(own);
    xrchandle<KCProgressHandler> first = Wrap<KCProgressHandler>(held);
    xrchandle<KCProgressHandler> second = Wrap<KCProgressHandler>(held);
    EXPECT_EQ(first.GetPtr(), own->keep.GetPtr());
    EXPECT_EQ(second.GetPtr(), first.GetPtr());
    own->keep = nullptr; // the proxy holds the object: break the cycle before the test ends
    own->kkForgetJournalProxy(static_cast<xobject*>(first.GetPtr()));
}

TEST_F(Conversions, AClientObjectThatIsNotCountedIsNeverReleasedByItsProxies) {
    PinnedSink sink;
    int32_t before = sink.refCount();
    {
        xrchandle<KCHlrSink> proxy = Wrap<KCHlrSink>(xrchandle<KCHlrSink>(&sink));
        EXPECT_EQ(UnwrapThis<KCHlrSink>(proxy).GetPtr(), &sink);
    }
    EXPECT_EQ(sink.refCount(), before);
}

TEST_F(Conversions, AnActionGetsTheProxyOfItsFirstActionKind) {
    xrchandle<KCAction> face_action(new FaceAction());
    xrchandle<KCAction> proxy = MakeClientProxy(face_action);
    EXPECT_NE(dynamic_cast<KCFaceAction_j*>(proxy.GetPtr()), nullptr);

    xrchandle<KCAction> both(static_cast<KCEdgeAction*>(new EdgeAndCurveAction()));
    proxy = MakeClientProxy(both);
    EXPECT_NE(dynamic_cast<KCEdgeAction_j*>(proxy.GetPtr()), nullptr)
        << "edge comes before curve in the order of kinds";
    EXPECT_EQ(dynamic_cast<KCCurveAction_j*>(proxy.GetPtr()), nullptr);

    xrchandle<KCAttributeAction> attribute_action(new AttributeAction());
    EXPECT_NE(dynamic_cast<KCAttributeAction_j*>(
                  MakeClientProxy<KCAttributeAction>(attribute_action).GetPtr()),
              nullptr);
}

TEST_F(Conversions, AnActionOfNoActionKindHasNoJournalForm) {
    xrchandle<KCAction> plain(new PlainAction());
    EXPECT_TRUE(MakeClientProxy(plain).IsNull());
    EXPECT_TRUE(Wrap<KCAction>(plain).IsNull());
    JournalArg<xrchandle<KCAction>> argument(plain);
    EXPECT_TRUE(argument.Get().IsNull()) << "the implementation receives an empty handle";
    EXPECT_EQ(plain->refCount(), 2) << "only the adaptor's copy of the caller's value";
}

// ---- The direct types.

TEST_F(Conversions, TheDirectTypesReachTheObjectThroughItsCommonPart) {
    xrchandle<KFace> proxy = Wrap<KFace>(face);
    xrchandle<KSurfaceEvaluator> evaluator(static_cast<KSurfaceEvaluator*>(proxy.GetPtr()));
    EXPECT_TRUE(IsAWrapper<KSurfaceEvaluator>(evaluator));
    EXPECT_EQ(Unwrap<KSurfaceEvaluator>(evaluator).GetPtr(),
              static_cast<KSurfaceEvaluator*>(face.GetPtr()));
    EXPECT_EQ(UnwrapThis<KSurfaceEvaluator>(evaluator).GetPtr(),
              static_cast<KSurfaceEvaluator*>(face.GetPtr()));
    xrchandle<KSurfaceEvaluator> plain(static_cast<KSurfaceEvaluator*>(face.GetPtr()));
    EXPECT_FALSE(IsAWrapper<KSurfaceEvaluator>(plain));
    EXPECT_TRUE(Wrap<KSurfaceEvaluator>(plain).IsNull())
        << "an evaluator that no journal proxy stands for has no journal form";
    EXPECT_FALSE(IsAWrapper<KMeasurable>(xrchandle<KMeasurable>()));
    EXPECT_FALSE(IsAWrapper<KCurveEvaluator>(xrchandle<KCurveEvaluator>()));
    EXPECT_TRUE(Unwrap<KCurveEvaluator>(xrchandle<KCurveEvaluator>()).IsNull());
}

TEST_F(Conversions, AnEvaluatorOfCurvesIsWrappedAsItsObjectsProxy) {
    kkSetJournalProxyMaker(KCurve::getClassRtti(), &make_curve_proxy);
    xrchandle<KCurve> curve(static_cast<KCurve*>(new TestCurve_i()));
    xrchandle<KCurveEvaluator> evaluator(static_cast<KCurveEvaluator*>(curve.GetPtr()));
    xrchandle<KCurveEvaluator> wrapped = Wrap<KCurveEvaluator>(evaluator);
    auto* proxy = dynamic_cast<TestCurve_j*>(wrapped.GetPtr());
    EXPECT_NE(proxy, nullptr);
    EXPECT_TRUE(IsAWrapper<KCurveEvaluator>(wrapped));
    EXPECT_EQ(Unwrap<KCurveEvaluator>(wrapped).GetPtr(), evaluator.GetPtr());
    EXPECT_TRUE(Wrap<KCurveEvaluator>(xrchandle<KCurveEvaluator>()).IsNull());
    kkSetJournalProxyMaker(KCurve::getClassRtti(), nullptr);
}

// ---- Argument adaptors.

TEST_F(Conversions, AProxyArgumentIsRecordedAsPassedAndReachesTheImplementationUnwrapped) {
    xrchandle<KFace> proxy = Wrap<KFace>(face);
    int32_t proxy_before = proxy->refCount();
    {
        JournalArg<xrchandle<KFace>> argument(proxy);
        EXPECT_TRUE(argument.CallerPassedWrapper());
        EXPECT_EQ(argument.GetJournalForm().GetPtr(), proxy.GetPtr());
        xrchandle<KFace> first = argument.Get();
        xrchandle<KFace> second = argument.Get();
        EXPECT_EQ(first.GetPtr(), face.GetPtr());
        EXPECT_EQ(second.GetPtr(), face.GetPtr());
        JournalArg<xrchandle<KFace>> copy(argument);
        EXPECT_EQ(proxy->refCount(), proxy_before + 4) << "two fields in each adaptor";
    }
    EXPECT_EQ(proxy->refCount(), proxy_before);
}

TEST_F(Conversions, AClientObjectArgumentIsRecordedAndReceivedAsItsProxy) {
    xrchandle<KCHlrSink> sink(new ClientSink());
    JournalArg<xrchandle<KCHlrSink>> argument(sink);
    EXPECT_FALSE(argument.CallerPassedWrapper());
    xrchandle<KCHlrSink> recorded = argument.GetJournalForm();
    EXPECT_NE(dynamic_cast<KCHlrSink_j*>(recorded.GetPtr()), nullptr);
    EXPECT_EQ(argument.Get().GetPtr(), recorded.GetPtr());
}

TEST_F(Conversions, ValuesAndNullHandlesPassUnchanged) {
    JournalArg<double> real(0.1);
    EXPECT_FALSE(real.CallerPassedWrapper());
    EXPECT_EQ(real.Get(), 0.1);
    JournalArg<bool> flag(true);
    EXPECT_TRUE(flag.Get());
    JournalArg<int32_t> number(-3);
    EXPECT_EQ(number.Get(), -3);
    JournalArg<KHlrVisibility> visibility(static_cast<KHlrVisibility>(1));
    EXPECT_EQ(visibility.Get(), static_cast<KHlrVisibility>(1));
    JournalArg<xstring> text(xstring("a\"b"));
    EXPECT_EQ(text.Get(), xstring("a\"b"));
    JournalArg<xany> any(xany(7));
    EXPECT_EQ(any.Get().getInt(), 7);

    xrchandle<KMatrix3D> view = identity_view();
    JournalArg<xrchandle<KMatrix3D>> value(view);
    EXPECT_FALSE(value.CallerPassedWrapper());
    EXPECT_EQ(value.Get().GetPtr(), view.GetPtr());
    EXPECT_EQ(value.GetJournalForm().GetPtr(), view.GetPtr());

    JournalArg<xrchandle<KFace>> no_face{xrchandle<KFace>()};
    EXPECT_TRUE(no_face.GetJournalForm().IsNull());
    EXPECT_TRUE(no_face.Get().IsNull());
    JournalArg<xrchandle<KCHlrSink>> no_sink{xrchandle<KCHlrSink>()};
    EXPECT_TRUE(no_sink.Get().IsNull());
    JournalArg<xrchandle<KMatrix3D>> no_view{xrchandle<KMatrix3D>()};
    EXPECT_TRUE(no_view.Get().IsNull());
}

TEST_F(Conversions, AWrapThatRaisesDuringConstructionLeavesEveryCountAsItWas) {
    kkSetJournalProxyMaker(KFace::getClassRtti(), [](xobject* object) -> xobject* {
        return static_cast<KHlrRenderer*>(new TestRenderer_j(xrcunihandle<xobject>(object)));
    });
    int32_t before = face->refCount();
    EXPECT_EQ(mismatch_of([&] { JournalArg<xrchandle<KFace>> argument(face); }), "KItem::Face");
    EXPECT_EQ(face->refCount(), before);
}

// ---- The base library's own streams and stream factories.

// While the process journals a client holds them in their journal form: the base library's
// recording wrapper, one per object while it lives.
TEST(LibraryStreams, AFileStreamAndAFolderFactoryWrapToOneRecordingWrapperEach) {
    const char* dir = std::getenv("TMPDIR");
    const std::string folder = dir != nullptr && *dir != '\0' ? dir : "/tmp";
    const std::string path = folder + "/conversions_stream_" + std::to_string(::getpid());
    xrchandle<KCStream> stream = kkBaseCommonFuncs::CreateFileStreamEx(path.c_str(), 1);
    ASSERT_FALSE(stream.IsNull());
    xrchandle<KCStream> wrapped = Wrap<KCStream>(stream);
    ASSERT_FALSE(wrapped.IsNull());
    auto* wrapper = dynamic_cast<KCStream_j*>(wrapped.GetPtr());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->GetWrappedPtr(), static_cast<xobject*>(stream.GetPtr()));
    EXPECT_EQ(Wrap<KCStream>(stream).GetPtr(), wrapped.GetPtr());
    wrapped = nullptr;
    stream->DoClose();
    std::remove(path.c_str());

    xrchandle<KCStreamFactory> factory = kkBaseCommonFuncs::GetStreamFactory(folder.c_str());
    xrchandle<KCStreamFactory> held = Wrap<KCStreamFactory>(factory);
    auto* factory_wrapper = dynamic_cast<KCStreamFactory_j*>(held.GetPtr());
    ASSERT_NE(factory_wrapper, nullptr);
    EXPECT_EQ(factory_wrapper->GetWrappedPtr(), static_cast<xobject*>(factory.GetPtr()));
    EXPECT_EQ(Wrap<KCStreamFactory>(factory).GetPtr(), held.GetPtr());
}

} // namespace
