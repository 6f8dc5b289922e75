// The session object with journaling never asked for: construction and its effects on the
// process, the one-session rule, the linear tolerance, the kernel version, streams, the item
// monitor, the open feature of the writable session, and the operations that wait for later
// work.
#include <zk/KWSession_i.h>

#include <kernel/status.h>
#include <qb/KByteBuffer.h>
#include <qb/kfactories.h>
#include <qb/kjournal.h>
#include <qb/msg.h>
#include <qb/qbtime.h>
#include <qb_test/kx_thrown.h>
#include <quarnel/KCItemMonitor.h>
#include <quarnel/KWFeature.h>
#include <quarnel_unbuilt/KCItemMonitor_unbuilt.h>
#include <quarnel_unbuilt/KItem_unbuilt.h>
#include <quarnel_unbuilt/KWFeature_unbuilt.h>
#include <store/history.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <tessellation/tess_pools.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <unistd.h>

namespace {

using qb_test::kx_thrown;
using qb_test::thrown_by;

// The writable session with its open feature set by hand, as opening a feature will set it.
class OpenableSession : public KWSession_i {
public:
    void Open(KWFeature* feature, sld_part* part) {
        open_feature_ = feature;
        open_feature_guard_.emplace(part);
    }
};

class TestItem : public KObj_i, public virtual KItem_unbuilt {
public:
    TestItem() : KObj_i(KOBJ_ACTIVE) {}
};

class TestFeature : public KObj_i, public virtual KWFeature_unbuilt {
public:
    TestFeature() : KObj_i(KOBJ_ACTIVE) {}
};

class TestMonitor : public KCCommon_i, public virtual KCItemMonitor_unbuilt {};

class Session : public ::testing::Test {
protected:
    void SetUp() override { session_ = new OpenableSession(); }
    void TearDown() override {
        session_ = nullptr;
        set_cur_part(nullptr);
    }

    xrchandle<OpenableSession> session_;
};

TEST_F(Session, AFreshSessionIsTheProcessSessionWithTheDefaultTolerance) {
    EXPECT_EQ(kkGetSession_i(), session_.GetPtr());
    EXPECT_EQ(kkGetWSession(), session_.GetPtr());
    EXPECT_EQ(session_->GetLinearTolerance(), 0.00001);
    EXPECT_EQ(kkGetSessionEpsilon(), 0.00001);
    EXPECT_TRUE(session_->GetItemMonitor().IsNull());
    EXPECT_TRUE(session_->GetOpenFeature().IsNull());
    EXPECT_STREQ(session_->getCipTypeName(), "KWSession::WSession");
    EXPECT_TRUE(KSession::isObjKindOf(session_.GetPtr()));
}

TEST(SessionLife, DestructionClearsTheSessionAndANewOneCanBeMade) {
    EXPECT_EQ(kkGetSession_i(), nullptr);
    EXPECT_EQ(kkGetWSession(), nullptr);
    xrchandle<KWSession_i> first(new KWSession_i());
    EXPECT_EQ(kkGetSession_i(), first.GetPtr());
    for (int32_t kind = 0; kind < TESS_POOL_COUNT; ++kind)
        EXPECT_NE(tess_pool(static_cast<tess_pool_kind>(kind)), nullptr) << kind;
    first = nullptr;
    EXPECT_EQ(kkGetSession_i(), nullptr);
    for (int32_t kind = 0; kind < TESS_POOL_COUNT; ++kind)
        EXPECT_EQ(tess_pool(static_cast<tess_pool_kind>(kind)), nullptr) << kind;

    xrchandle<KWSession_i> second(new KWSession_i());
    EXPECT_EQ(kkGetSession_i(), second.GetPtr());
    EXPECT_EQ(second->GetLinearTolerance(), 0.00001);
}

TEST(SessionLife, ConstructionClearsTheDuplicateCheckSwitchAndSilencesMessages) {
    fid_tab idtab{};
    constexpr int32_t kSomeHistoryType = 5;
    set_hist_dup_check_off(1);
    ASSERT_EQ(hist_dup_check_applies(&idtab, kSomeHistoryType), 0);
    enable_msg_put();
    testing::internal::CaptureStdout();
    msg_put("before the session");
    ASSERT_NE(testing::internal::GetCapturedStdout().find("before the session"), std::string::npos);

    xrchandle<KWSession_i> session(new KWSession_i());
    EXPECT_EQ(hist_dup_check_applies(&idtab, kSomeHistoryType), 1);
    testing::internal::CaptureStdout();
    msg_put("after the session");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(Session, ASecondSessionIsRefusedBeforeAnythingChanges) {
    session_->SetLinearTolerance(0.001);
    // Undo what the first construction did, so that a second one would show if it ran on.
    set_hist_dup_check_off(1);
    enable_msg_put();

    EXPECT_EQ(thrown_by([] { xrchandle<KWSession_i> second(new KWSession_i()); }),
              kx_thrown::kernel_error(10003));

    EXPECT_EQ(kkGetSession_i(), session_.GetPtr());
    EXPECT_EQ(kkGetSessionEpsilon(), 0.001);
    fid_tab idtab{};
    EXPECT_EQ(hist_dup_check_applies(&idtab, 5), 0) << "the switch was left alone";
    testing::internal::CaptureStdout();
    msg_put("still shown");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("still shown"), std::string::npos);
}

TEST_F(Session, LinearToleranceDownToOneStepBelow999e9) {
    const double limit = 9.99e-7;
    const double below = std::nextafter(limit, 0.0);
    struct Case {
        const char* what;
        double value;
        bool accepted;
    };
    const Case cases[] = {
        {"a millimetre", 1e-3, true},
        {"9.99e-7", limit, true},
        {"one step below 9.99e-7", below, true},
        {"two steps below 9.99e-7", std::nextafter(below, 0.0), false},
        {"9.98e-7", 9.98e-7, false},
        {"zero", 0.0, false},
        {"negative", -1e-5, false},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), false},
    };
    double expected = session_->GetLinearTolerance();
    for (const Case& c : cases) {
        kx_thrown t = thrown_by([&] { session_->SetLinearTolerance(c.value); });
        if (c.accepted) {
            EXPECT_EQ(t, kx_thrown{}) << c.what;
            expected = c.value;
        } else {
            EXPECT_EQ(t, kx_thrown::invalid_arg(1, 1)) << c.what;
        }
        EXPECT_EQ(session_->GetLinearTolerance(), expected) << c.what;
        EXPECT_EQ(kkGetSessionEpsilon(), expected) << c.what;
    }
}

TEST_F(Session, KernelVersionIsTheDisplayFormOfTheDateCode) {
    std::string expected = tal_get_displaydatecode(tal_get_datecode());
    ASSERT_EQ(expected,
              std::to_string(QB_DATECODE_RELEASE) + ".00" + std::to_string(QB_DATECODE_BUILD));
    EXPECT_EQ(std::string(session_->GetKernelVersion().c_str()), expected);
}

TEST_F(Session, JournalingIsRefusedWhileTheBaseLibraryHasItOff) {
    ASSERT_EQ(KGetQuarnelJournaling(), 0);
    xrchandle<KCStream> stream = kkBaseCommonFuncs::CreateFileStreamEx("/dev/null", 1);
    ASSERT_FALSE(stream.IsNull());
    EXPECT_EQ(thrown_by([&] { session_->StartJournaling(stream); }),
              kx_thrown::kernel_error(10061));
    EXPECT_EQ(thrown_by([&] { session_->StartJournaling(nullptr); }),
              kx_thrown::kernel_error(10061));
    EXPECT_FALSE(kkJournal::IsRecording());
    EXPECT_EQ(KGetQuarnelJournaling(), 0);
    EXPECT_FALSE(session_->EndJournaling());
    EXPECT_FALSE(session_->PauseJournaling());
    EXPECT_FALSE(session_->ResumeJournaling());
    stream->DoClose();
}

TEST_F(Session, AFileStreamIsCreatedAndReopenedThroughTheSession) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") +
                       "/session_stream_" + std::to_string(getpid());
    unsigned char text[] = "twelve bytes";
    {
        xrchandle<KCStream> out = session_->CreateFileStream(path.c_str(), true);
        ASSERT_FALSE(out.IsNull());
        EXPECT_TRUE(out->Write(kkBaseCommonFuncs::CreateByteBuffer(text, 12, 12)));
        EXPECT_TRUE(out->DoClose());
    }
    unsigned char back[32] = {};
    {
        xrchandle<KCStream> in = session_->OpenFileStream(path.c_str());
        ASSERT_FALSE(in.IsNull());
        xrchandle<KByteBuffer> buffer = kkBaseCommonFuncs::CreateByteBuffer(back, 32, 0);
        in->Read(buffer, 32);
        EXPECT_EQ(buffer->GetCount(), 12);
        EXPECT_TRUE(in->DoClose());
    }
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back)), "twelve bytes");
    std::remove(path.c_str());
    EXPECT_TRUE(session_->OpenFileStream(path.c_str()).IsNull()) << "a file that is not there";
}

// The session's stream factory serves the files of one folder: what a save writes under its
// file name a load finds again by base name and stream kind.
TEST_F(Session, TheStreamFactoryOfAFolderWritesAndReadsItsFiles) {
    const char* dir = std::getenv("TMPDIR");
    const std::string folder = dir != nullptr && *dir != '\0' ? dir : "/tmp";
    const std::string leaf = "session_factory_" + std::to_string(getpid());
    xrchandle<KCStreamFactory> factory = session_->GetStreamFactory(folder.c_str());
    ASSERT_FALSE(factory.IsNull());
    unsigned char text[] = "an assembly";
    {
        xrchandle<KCStream> out = factory->CreateStream((leaf + ".asm").c_str(), 1);
        ASSERT_FALSE(out.IsNull());
        EXPECT_TRUE(out->Write(kkBaseCommonFuncs::CreateByteBuffer(text, 11, 11)));
        EXPECT_TRUE(out->DoClose());
    }
    unsigned char back[32] = {};
    {
        xrchandle<KCStream> in = factory->OpenStream(leaf.c_str(), 1, -1);
        ASSERT_FALSE(in.IsNull());
        xrchandle<KByteBuffer> buffer = kkBaseCommonFuncs::CreateByteBuffer(back, 32, 0);
        in->Read(buffer, 32);
        EXPECT_EQ(buffer->GetCount(), 11);
    }
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back)), "an assembly");
    std::remove((folder + "/" + leaf + ".asm").c_str());
    EXPECT_TRUE(factory->OpenStream(leaf.c_str(), 1, -1).IsNull()) << "a file that is not there";
    EXPECT_EQ(thrown_by([&] { session_->GetStreamFactory((folder + "/" + leaf).c_str()); }),
              kx_thrown::invalid_arg(1, 1));
}

TEST_F(Session, NullArgumentsAreInvalidArgumentOne) {
    EXPECT_EQ(thrown_by([&] { session_->GetModelOfItem(nullptr); }), kx_thrown::invalid_arg(1, 0));
    // An item's model comes with the item implementations.
    xrchandle<KItem> item(new TestItem());
    EXPECT_EQ(thrown_by([&] { session_->GetModelOfItem(item); }), kx_thrown::kernel_error(26));
}

TEST_F(Session, TheItemMonitorIsReplacedAndTheOldOneGivenUp) {
    xrchandle<TestMonitor> first(new TestMonitor());
    xrchandle<TestMonitor> second(new TestMonitor());
    session_->SetItemMonitor(first);
    EXPECT_EQ(session_->GetItemMonitor().GetPtr(), first.GetPtr());
    EXPECT_EQ(first->refCount(), 2);
    session_->SetItemMonitor(second);
    EXPECT_EQ(session_->GetItemMonitor().GetPtr(), second.GetPtr());
    EXPECT_EQ(first->refCount(), 1);
    session_->SetItemMonitor(nullptr);
    EXPECT_EQ(second->refCount(), 1);
}

TEST_F(Session, ReleasingTheOpenFeatureGivesThePartBackAndLeavesNoneOpen) {
    sld_part before{};
    before.type = MODEL_TYPE_PART;
    sld_part feature_part{};
    feature_part.type = MODEL_TYPE_PART;
    set_cur_part(&before);
    xrchandle<TestFeature> feature(new TestFeature());

    session_->Open(feature.GetPtr(), &feature_part);
    EXPECT_EQ(get_cur_part(), &feature_part);
    EXPECT_EQ(session_->GetOpenFeature().GetPtr(), feature.GetPtr());
    EXPECT_EQ(feature->refCount(), 1) << "the session does not hold the feature";

    session_->ReleaseOpenFeature();
    EXPECT_EQ(get_cur_part(), &before);
    EXPECT_TRUE(session_->GetOpenFeature().IsNull());
    session_->ReleaseOpenFeature();
    EXPECT_EQ(get_cur_part(), &before) << "a second release changes nothing";
}

TEST(SessionLife, ASessionDestroyedWithAFeatureOpenGivesThePartBack) {
    sld_part before{};
    sld_part feature_part{};
    set_cur_part(&before);
    xrchandle<TestFeature> feature(new TestFeature());
    {
        xrchandle<OpenableSession> session(new OpenableSession());
        session->Open(feature.GetPtr(), &feature_part);
        EXPECT_EQ(get_cur_part(), &feature_part);
    }
    EXPECT_EQ(get_cur_part(), &before);
    set_cur_part(nullptr);
}

TEST_F(Session, ModelFactoriesRefuseANullPart) {
    const std::function<void()> calls[] = {
        [&] { session_->CreateTalvexAssemblyObject(nullptr, 1.0, false, nullptr, nullptr); },
        [&] { session_->CreateAssemblyObject(nullptr, 1.0, false); },
        [&] { session_->CreateModelObject(nullptr); },
    };
    for (size_t i = 0; i < std::size(calls); ++i)
        EXPECT_EQ(thrown_by(calls[i]), kx_thrown::kernel_error(10023)) << "call " << i;
}

TEST_F(Session, FactoriesAndLaterOperationsFailAsNotBuilt) {
    const std::function<void()> calls[] = {
        [&] {
            xrchandle<KCurveDef> result;
            session_->CreateCurveDefObject(result, nullptr, nullptr);
        },
        [&] {
            xrchandle<KEdgeDef> result;
            session_->CreateEdgeDefObject(result, nullptr, nullptr, nullptr);
        },
        [&] {
            xrchandle<KSurface> result;
            session_->CreateSurfaceDefObject(result, nullptr, nullptr);
        },
        [&] { session_->OpenFeature(nullptr); },
    };
    for (size_t i = 0; i < std::size(calls); ++i)
        EXPECT_EQ(thrown_by(calls[i]), kx_thrown::kernel_error(K_FAILED)) << "call " << i;
}

TEST(SessionEpsilon, WithoutASessionTheDefaultIsReported) {
    ASSERT_EQ(kkGetSession_i(), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(kkGetSessionEpsilon(), 0.00001);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("kkGetSessionEpsilon"),
              std::string::npos);
}

} // namespace

namespace {

// The plug-in operations through the session: no list before the first folder list; a folder
// list with no plug-in gives an empty list, and a file no plug-in declares fails with 10031
// after the rescan.
TEST_F(Session, PluginListIsNullUntilAFolderListIsSet) {
    EXPECT_TRUE(session_->GetQPlugInfo().IsNull());
    xrchandle<xstringsequence> folders(new xstringsequence());
    folders->Append(xstring("/nonexistent/quarnel/plugins"));
    session_->SetQPlugFolderList(folders);
    ASSERT_FALSE(session_->GetQPlugInfo().IsNull());
    EXPECT_EQ(session_->GetQPlugInfo()->GetCount(), 0);
    EXPECT_EQ(thrown_by([&] { session_->OpenQPlugStream("part.stp", nullptr, 0); }),
              kx_thrown::kernel_error(10031));
    EXPECT_EQ(thrown_by([&] { session_->OpenQPlugStream(nullptr, nullptr, 0); }),
              kx_thrown::invalid_arg(1, KX_ARG_NULL));
}

} // namespace
