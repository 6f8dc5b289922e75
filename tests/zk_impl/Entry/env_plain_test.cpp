// The plain environment, chosen by DISABLE_TALKERNEL_JOURNAL set to an empty value although the
// host switched journaling on before the first root call. The choice is fixed for the process,
// so this mode is an executable of its own.
#include <zk/KAnalysis_i.h>
#include <zk/KHlrRenderer_i.h>
#include <zk/KTranslator_i.h>
#include <zk/KTriangulator_i.h>
#include <zk/KWSession_i.h>
#include <zk/kkEnvironment.h>

#include <quarnel.h>

#include <qb/env.h>
#include <qb/kimpl.h>
#include <qb/kjournal.h>
#include <qb_test/kx_thrown.h>
#include <quarnel_unbuilt/KFeature_unbuilt.h>
#include <quarnel_unbuilt/KModel_unbuilt.h>

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

using qb_test::kx_thrown;
using qb_test::thrown_by;

class PlainMode : public ::testing::Test {
protected:
    // Before the first root call of the process; harmless afterwards.
    void SetUp() override {
        btk_putenv("DISABLE_TALKERNEL_JOURNAL", "");
        KSetQuarnelJournaling(1);
    }
};

TEST_F(PlainMode, AnEmptyDisableVariableChoosesThePlainEnvironmentOnceForTheProcess) {
    kkEnvironment* environment = kkGetEnvironment();
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(typeid(*environment), typeid(kkEnvironment));
    // Neither the variable nor the switch is asked again.
    btk_putenv("DISABLE_TALKERNEL_JOURNAL", nullptr);
    EXPECT_EQ(kkGetEnvironment(), environment);
    EXPECT_EQ(typeid(*kkGetEnvironment()), typeid(kkEnvironment));
}

TEST_F(PlainMode, OneSessionAndANewObjectOfTheOtherRootsOnEveryCall) {
    xrchandle<KSession> first = KGetSession();
    xrchandle<KSession> second = KGetSession();
    ASSERT_FALSE(first.IsNull());
    EXPECT_EQ(first.GetPtr(), second.GetPtr());
    EXPECT_EQ(dynamic_cast<KSession_i*>(first.GetPtr()), kkGetSession_i());
    EXPECT_NE(dynamic_cast<KWSession_i*>(first.GetPtr()), nullptr);
    // The environment keeps one reference besides the two handles here.
    EXPECT_EQ(first->refCount(), 3);

    xrchandle<KAnalysis> analyses[] = {KGetAnalysis(), KGetAnalysis()};
    xrchandle<KHlrRenderer> renderers[] = {KGetHlrRenderer(), KGetHlrRenderer()};
    xrchandle<KTriangulator> triangulators[] = {KGetTriangulator(), KGetTriangulator()};
    xrchandle<KTranslator> translators[] = {KGetTranslator(), KGetTranslator()};
    struct Pair {
        const char* what;
        KCommon* a;
        KCommon* b;
        bool right_kind;
    };
    const Pair pairs[] = {
        {"analysis", analyses[0].GetPtr(), analyses[1].GetPtr(),
         dynamic_cast<KAnalysis_i*>(analyses[0].GetPtr()) != nullptr},
        {"renderer", renderers[0].GetPtr(), renderers[1].GetPtr(),
         dynamic_cast<KHlrRenderer_i*>(renderers[0].GetPtr()) != nullptr},
        {"triangulator", triangulators[0].GetPtr(), triangulators[1].GetPtr(),
         dynamic_cast<KTriangulator_i*>(triangulators[0].GetPtr()) != nullptr},
        {"translator", translators[0].GetPtr(), translators[1].GetPtr(),
         dynamic_cast<KTranslator_i*>(translators[0].GetPtr()) != nullptr},
    };
    for (const Pair& p : pairs) {
        ASSERT_NE(p.a, nullptr) << p.what;
        EXPECT_NE(p.a, p.b) << p.what;
        EXPECT_TRUE(p.right_kind) << p.what;
        // The caller's handle is the only owner.
        EXPECT_EQ(p.a->refCount(), 1) << p.what;
    }
}

TEST_F(PlainMode, TheBaseLibraryIsToldOfTheEnvironmentOnce) {
    KGetTranslator();
    KGetSession();
    KGetAnalysis();
    // One more notice here is the second of the process.
    EXPECT_EQ(NotifySessionCreated(), 2);
}

class TestModel_i : public KCommon_i, public KModel_unbuilt {};
class TestFeature_i : public KObj_i, public KFeature_unbuilt {
public:
    TestFeature_i() : KObj_i(KOBJ_ACTIVE) {}
};

TEST_F(PlainMode, KernelRecordsBehindNullModelsAndFeaturesAreNull) {
    EXPECT_EQ(kkGetGeomToolsModel(nullptr), nullptr);
    EXPECT_EQ(kkGetGeomToolsFeature(nullptr), nullptr);
    // The model and feature implementations that hold the records are not in the library yet.
    xrchandle<KModel> model(new TestModel_i());
    xrchandle<KFeature> feature(new TestFeature_i());
    EXPECT_EQ(thrown_by([&] { kkGetGeomToolsModel(model.GetPtr()); }), kx_thrown::kernel_error(26));
    EXPECT_EQ(thrown_by([&] { kkGetGeomToolsFeature(feature.GetPtr()); }),
              kx_thrown::kernel_error(26));
}

} // namespace
