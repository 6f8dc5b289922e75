// The translator's option classes, progress callbacks and hidden-line sink as the tables declare
// them: kind relations, protected destructors, registered names and enumeration values.
#include <qb_test/records.h>

#include <gtest/gtest.h>

#include <type_traits>

#include <qb/xrtti.h>
#include <quarnel.h>

namespace {

class StepOptions : public virtual KSTEPExportOptions {
public:
    void* _CastToImpl() override { return this; }
    KSTEPSchema GetSchemaVersion() override { return schema_; }
    void SetSchemaVersion(KSTEPSchema schema) override { schema_ = schema; }
    KSTEPExtRef GetExternalReference() override { return KSTEP_EXT_REF_ALL; }
    void SetExternalReference(KSTEPExtRef) override {}

private:
    KSTEPSchema schema_ = KSTEP_SCHEMA_AP214_IS;
};

class ProgressHandler : public virtual KCProgressHandler {
public:
    void ProgressCallback(int32_t percent) override { last = percent; }
    int32_t last = -1;
};

class ImportProgressHandler : public virtual KCImportProgressHandler {
public:
    void ProgressCallback(int32_t done, int32_t total) override { last = done * 1000 + total; }
    int32_t last = -1;
};

TEST(TranslatorKinds, StepOptionsAreFormatSpecificButNotExportOptions) {
    xrchandle<StepOptions> step(new StepOptions);
    xobject* root = step.GetPtr();
    EXPECT_NE(KSTEPExportOptions::isObjSameAs(root), 0);
    EXPECT_NE(KFormatSpecificOptions::isObjKindOf(root), 0);
    EXPECT_EQ(KFormatSpecificOptions::isObjSameAs(root), 0);
    EXPECT_NE(KCommon::isObjKindOf(root), 0);
    EXPECT_EQ(KExportOptions::isObjKindOf(root), 0);
    EXPECT_EQ(KSATExportOptions::isObjKindOf(root), 0);
    EXPECT_EQ(KFormatSpecificOptions::softcast(root),
              static_cast<KFormatSpecificOptions*>(step.GetPtr()));
    EXPECT_EQ(KExportOptions::softcast(root), nullptr);

    // Held as the common type, the options keep their own slots.
    xrchandle<KFormatSpecificOptions> common(KFormatSpecificOptions::cast(root));
    KSTEPExportOptions* back = KSTEPExportOptions::cast(common.GetPtr());
    ASSERT_NE(back, nullptr);
    back->SetSchemaVersion(KSTEP_SCHEMA_AP203_IS_EXT);
    EXPECT_EQ(step->GetSchemaVersion(), KSTEP_SCHEMA_AP203_IS_EXT);
}

TEST(TranslatorKinds, ProgressCallbacksAreUnrelatedTypes) {
    xrchandle<ImportProgressHandler> import(new ImportProgressHandler);
    xobject* root = import.GetPtr();
    EXPECT_NE(KCCommon::isObjKindOf(root), 0);
    EXPECT_EQ(KCProgressHandler::isObjKindOf(root), 0);
    EXPECT_EQ(KCProgressHandler::softcast(root), nullptr);
    try {
        KCProgressHandler::cast(root);
        FAIL() << "an import progress handler was cast to a progress handler";
    } catch (cipXTypeMismatch* e) {
        xrcunihandle<xthrowable> held(e);
        xrcunirelease(e);
        EXPECT_STREQ(e->GetTypeName(), "KTranslator::CProgressHandler");
    }

    // Each callback takes its own arguments in its own slot.
    xrchandle<KCImportProgressHandler> as_import(KCImportProgressHandler::cast(root));
    as_import->ProgressCallback(3, 7);
    EXPECT_EQ(import->last, 3007);
    xrchandle<ProgressHandler> progress(new ProgressHandler);
    xrchandle<KCProgressHandler> as_progress(progress.GetPtr());
    as_progress->ProgressCallback(42);
    EXPECT_EQ(progress->last, 42);
    EXPECT_EQ(KCImportProgressHandler::softcast(progress.GetPtr()), nullptr);
}

// Only the release of the last handle may end these objects.
static_assert(!std::is_destructible_v<KSATExportOptions>);
static_assert(!std::is_destructible_v<KPARASOLIDExportOptions>);
static_assert(!std::is_destructible_v<KIGESExportOptions>);
static_assert(!std::is_destructible_v<KJtExportOptions>);
static_assert(!std::is_destructible_v<KJtImportOptions>);
static_assert(!std::is_destructible_v<KVistrelImportOptions>);
static_assert(!std::is_destructible_v<KVistrelExportOptions>);
static_assert(std::is_destructible_v<KSTEPExportOptions>);
static_assert(std::is_destructible_v<KFormatSpecificOptions>);
static_assert(std::is_destructible_v<KExportOptions>);

TEST(TranslatorRecords, RegisteredNamesAndParents) {
    const qb_test::ParentCase cases[] = {
        {KTranslator::getClassRtti(), "KTranslator::Translator", KCommon::getClassRtti()},
        {KCProgressHandler::getClassRtti(), "KTranslator::CProgressHandler",
         KCCommon::getClassRtti()},
        {KCImportProgressHandler::getClassRtti(), "KTranslator::CImportProgressHandler",
         KCCommon::getClassRtti()},
        {KImportOptions::getClassRtti(), "KTranslator::ImportOptions", KCommon::getClassRtti()},
        {KJtExportOptions::getClassRtti(), "KTranslator::JtExportOptions",
         KFormatSpecificOptions::getClassRtti()},
        {KCHlrSink::getClassRtti(), "KHlrRenderer::CHlrSink", KCCommon::getClassRtti()},
        {KHlrRenderer::getClassRtti(), "KHlrRenderer::HlrRenderer", KCommon::getClassRtti()},
    };
    for (const auto& c : cases)
        qb_test::expectNameAndParent(c);
}

TEST(TranslatorRecords, EnumerationsInTheOrderCallersNumberThem) {
    const qb_test::EnumeratorCase cases[] = {
        {cipGetRtti_KFileFormat(), "KTranslator::FileFormat", 8, 4, "KFileFormat_Vistrel"},
        {cipGetRtti_KFileFormat(), "KTranslator::FileFormat", 8, 7, "KFileFormat_VDA"},
        {cipGetRtti_KSTEPSchema(), "KTranslator::STEPSchema", 4, 3, "KSTEP_SCHEMA_AP203_IS_EXT"},
        {cipGetRtti_KImportModelType(), "KTranslator::ImportModelType", 2, 0,
         "KIMPORT_MODEL_TYPE_ASSEMBLY"},
        {cipGetRtti_KImportAccuracyType(), "KTranslator::ImportAccuracyType", 3, 2,
         "KIMPORT_ACCURACY_AS_IS"},
        {cipGetRtti_KImportPolylineConversion(), "KTranslator::ImportPolylineConversion", 4, 3,
         "KIMPORT_POLYLINE_AS_POINTS"},
        {cipGetRtti_KTranslationType(), "KTranslator::TranslationType", 3, 2, "KBREP_AND_FACETED"},
        {cipGetRtti_KHlrVisibility(), "KHlrRenderer::HlrVisibility", 3, 2, "KHLR_HIDDENBYEDGE"},
    };
    for (const auto& c : cases)
        qb_test::expectEnumerator(c);
    EXPECT_EQ(cipFindRtti("KHlrVisibility"), nullptr);
    EXPECT_EQ(KFileFormat_Vistrel, 4);
    EXPECT_EQ(KSTEP_SCHEMA_AP203_IS_EXT, 3);
    EXPECT_EQ(KHLR_HIDDENBYEDGE, 2);
}

} // namespace
