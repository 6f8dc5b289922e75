// The options of the all-levels assembly load as the writable session hands them out: their
// defaults, each setter storing exactly its own value, and independence of two objects.
#include <zk/KLoadOptions_i.h>
#include <zk/KWSession_i.h>

#include <store/part_accuracy.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class LoadOptions : public ::testing::Test {
protected:
    void SetUp() override { session_ = new KWSession_i(); }
    void TearDown() override {
        session_ = nullptr;
        set_cur_part(nullptr);
    }

    xrchandle<KWSession_i> session_;
};

struct Snapshot {
    bool load_generic;
    bool apply_assem_features;
    int handle_assem_features;
    bool ignore_missing_models;
    bool keep_failed_assembly;
    bool operator==(const Snapshot&) const = default;
};

Snapshot take(KLoadOptions* o) {
    return {o->GetLoadGeneric(), o->GetApplyAssemFeatures(),
            static_cast<int>(o->GetHandleAssemFeatures()), o->GetIgnoreMissingModels(),
            o->GetKeepFailedAssembly()};
}

TEST_F(LoadOptions, ANewObjectHoldsTheDefaults) {
    xrchandle<KLoadOptions> o = session_->CreateLoadOptions();
    ASSERT_FALSE(o.IsNull());
    EXPECT_EQ(take(o.GetPtr()), (Snapshot{false, true, 1, true, false}));
    EXPECT_EQ(o->GetHandleAssemFeatures(), KFAILED_ASSEM_FEATURE_FAIL);
    EXPECT_STREQ(o->getCipTypeName(), "KWSession::LoadOptions");
}

// Each setter changes its own option and no other; the value read back is the value set.
TEST_F(LoadOptions, EachSetterStoresItsOwnValueOnly) {
    struct Case {
        const char* name;
        std::function<void(KLoadOptions*)> set;
        Snapshot expected;
    };
    const Case cases[] = {
        {"LoadGeneric",
         [](KLoadOptions* o) { o->SetLoadGeneric(true); },
         {true, true, 1, true, false}},
        {"ApplyAssemFeatures",
         [](KLoadOptions* o) { o->SetApplyAssemFeatures(false); },
         {false, false, 1, true, false}},
        {"HandleAssemFeatures",
         [](KLoadOptions* o) { o->SetHandleAssemFeatures(KFAILED_ASSEM_FEATURE_SKIP); },
         {false, true, 0, true, false}},
        {"IgnoreMissingModels",
         [](KLoadOptions* o) { o->SetIgnoreMissingModels(false); },
         {false, true, 1, false, false}},
        {"KeepFailedAssembly",
         [](KLoadOptions* o) { o->SetKeepFailedAssembly(true); },
         {false, true, 1, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xrchandle<KLoadOptions> o = session_->CreateLoadOptions();
        c.set(o.GetPtr());
        EXPECT_EQ(take(o.GetPtr()), c.expected);
    }
}

TEST_F(LoadOptions, SettersTakeBackTheirDefaultAndAnyHandlingValueAsGiven) {
    xrchandle<KLoadOptions> o = session_->CreateLoadOptions();
    o->SetLoadGeneric(true);
    o->SetLoadGeneric(false);
    o->SetKeepFailedAssembly(true);
    o->SetKeepFailedAssembly(false);
    EXPECT_EQ(take(o.GetPtr()), (Snapshot{false, true, 1, true, false}));
    // A handling value outside the enumeration is kept, not corrected.
    o->SetHandleAssemFeatures(static_cast<KHandleAssemFeatures>(7));
    EXPECT_EQ(static_cast<int>(o->GetHandleAssemFeatures()), 7);
    o->SetHandleAssemFeatures(static_cast<KHandleAssemFeatures>(-3));
    EXPECT_EQ(static_cast<int>(o->GetHandleAssemFeatures()), -3);
}

TEST_F(LoadOptions, EveryCallMakesANewIndependentObject) {
    xrchandle<KLoadOptions> a = session_->CreateLoadOptions();
    xrchandle<KLoadOptions> b = session_->CreateLoadOptions();
    ASSERT_NE(a.GetPtr(), b.GetPtr());
    a->SetLoadGeneric(true);
    a->SetApplyAssemFeatures(false);
    a->SetHandleAssemFeatures(KFAILED_ASSEM_FEATURE_SKIP);
    a->SetIgnoreMissingModels(false);
    a->SetKeepFailedAssembly(true);
    EXPECT_EQ(take(a.GetPtr()), (Snapshot{true, false, 0, false, true}));
    EXPECT_EQ(take(b.GetPtr()), (Snapshot{false, true, 1, true, false}));
}

} // namespace
