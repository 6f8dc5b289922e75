// Type records of the writable model and session interfaces, the load options and the
// import-feature maps: the registered names, parents, attributes and list elements that
// clients and the journal rely on, and the load options read by name.
#include <quarnel.h>

#include <qb/xany.h>
#include <qb/xrtti.h>

#include <qb_test/records.h>

#include <gtest/gtest.h>

namespace {

using namespace qb_test;

TEST(WModelRecords, Classes) {
    const RecordFn common = rec<&KCommon::getClassRtti>;
    const RecordFn boolean = rec<&cipGetRtti_bool>;
    const ClassRow cases[] = {
        {"KFeatImport::ImportIdMap", rec<&KImportIdMap::getClassRtti>, {common}, {}},
        {"KFeatImport::FeatureImport",
         rec<&KFeatureImport::getClassRtti>,
         {rec<&KObj::getClassRtti>},
         {}},
        // The writable classes add no attribute; a writable model reads the model's.
        {"KWModel::WModel", rec<&KWModel::getClassRtti>, {named<"KModel::Model">}, {}},
        {"KWSession::WSession", rec<&KWSession::getClassRtti>, {named<"KSession::Session">}, {}},
        {"KWSession::WAssembly",
         rec<&KWAssembly::getClassRtti>,
         {named<"KWModel::WModel">, named<"KSession::Assembly">},
         {}},
        {"KWSession::WTalvexAssembly",
         rec<&KWTalvexAssembly::getClassRtti>,
         {named<"KWSession::WAssembly">, named<"KSession::TalvexAssembly">},
         {}},
        {"KWSession::LoadOptions",
         rec<&KLoadOptions::getClassRtti>,
         {common},
         {{"LoadGeneric", boolean, 0},
          {"ApplyAssemFeatures", boolean, 0},
          {"HandleAssemFeatures", named<"KWSession::HandleAssemFeatures">, 0},
          {"IgnoreMissingModels", boolean, 0},
          {"KeepFailedAssembly", boolean, 0}}},
    };
    for (const auto& c : cases)
        expectClass(c);
    expectList(listOf<KImportIdMapList>("KFeatImport::ImportIdMapList",
                                        named<"KFeatImport::ImportIdMap">));
}

TEST(WModelRecords, WritableModelFindsTheModelsAttributes) {
    const xrttiattr* accuracy = KWModel::getClassRtti()->findAttribute("RelativeAccuracy");
    ASSERT_NE(accuracy, nullptr);
    EXPECT_EQ(accuracy, KModel::getClassRtti()->findAttribute("RelativeAccuracy"));
    EXPECT_TRUE(KWTalvexAssembly::getClassRtti()->isKindOf(KModel::getClassRtti()));
}

// Load options as plain settings; the slot order differs from the attribute order, so each
// setting holds its own value.
class TestLoadOptions : public KLoadOptions {
public:
    bool generic = true, apply = false, ignore = true, keep = false;
    KHandleAssemFeatures handle = KFAILED_ASSEM_FEATURE_FAIL;

    void* _CastToImpl() override { return this; }
    bool GetLoadGeneric() override { return generic; }
    void SetLoadGeneric(bool value) override { generic = value; }
    bool GetApplyAssemFeatures() override { return apply; }
    void SetApplyAssemFeatures(bool value) override { apply = value; }
    KHandleAssemFeatures GetHandleAssemFeatures() override { return handle; }
    void SetHandleAssemFeatures(KHandleAssemFeatures value) override { handle = value; }
    void SetIgnoreMissingModels(bool value) override { ignore = value; }
    bool GetIgnoreMissingModels() override { return ignore; }
    void SetKeepFailedAssembly(bool value) override { keep = value; }
    bool GetKeepFailedAssembly() override { return keep; }
};

TEST(WModelAttributes, LoadOptionsReadEachSetting) {
    xrchandle<TestLoadOptions> options(new TestLoadOptions);
    const struct {
        const char* name;
        bool expected;
    } flags[] = {{"LoadGeneric", true},
                 {"ApplyAssemFeatures", false},
                 {"IgnoreMissingModels", true},
                 {"KeepFailedAssembly", false}};
    for (const auto& f : flags) {
        xany value = options->getAttribute(f.name);
        EXPECT_EQ(value.getKind(), xany::XANY_BOOL) << f.name;
        EXPECT_EQ(value.getBool() != 0, f.expected) << f.name;
    }
    // The enumeration reads as the integer of its enumerator: "fail" is the second, 1.
    xany handle = options->getAttribute("HandleAssemFeatures");
    EXPECT_EQ(handle.getKind(), xany::XANY_INT);
    EXPECT_EQ(handle.getInt(), 1);
}

} // namespace
