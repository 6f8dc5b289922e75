// Type records of the translator and hidden-line namespaces: registered names, parents,
// attributes in record order, enumerators by value; and attributes of option objects read by
// name, each answering what its getter answers.
#include <quarnel.h>

#include <qb/xany.h>
#include <qb/xrtti.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <qb_test/records.h>

namespace {

using namespace qb_test;

const RecordFn kCommon = rec<&KCommon::getClassRtti>;
const RecordFn kCCommon = rec<&KCCommon::getClassRtti>;
const RecordFn kFormatSpecific = rec<&KFormatSpecificOptions::getClassRtti>;
const RecordFn kBool = rec<&cipGetRtti_bool>;
const RecordFn kInt = rec<&cipGetRtti_int>;
const RecordFn kReal = rec<&cipGetRtti_real>;
const RecordFn kString = rec<&cipGetRtti_string>;

const std::vector<EnumRow> kEnums = {
    {"KTranslator::ImportPointSetConversion",
     rec<&cipGetRtti_KImportPointSetConversion>,
     {"KIMPORT_POINT_SET_AS_IS", "KIMPORT_POINT_SET_AS_POLYLINE", "KIMPORT_POINT_SET_AS_CURVES",
      "KIMPORT_POINT_SET_AS_SPLINE"}},
    {"KTranslator::ImportPolylineConversion",
     rec<&cipGetRtti_KImportPolylineConversion>,
     {"KIMPORT_POLYLINE_AS_IS", "KIMPORT_POLYLINE_AS_CURVES", "KIMPORT_POLYLINE_AS_SPLINE",
      "KIMPORT_POLYLINE_AS_POINTS"}},
    {"KTranslator::ImportTrimRepresentation",
     rec<&cipGetRtti_KImportTrimRepresentation>,
     {"KIMPORT_TRIM_UV", "KIMPORT_TRIM_XYZ"}},
    {"KTranslator::ExportModelRepresentation",
     rec<&cipGetRtti_KExportModelRepresentation>,
     {"KEXPORT_AS_SOLID", "KEXPORT_AS_SURFACES", "KEXPORT_AS_WIREFRAME"}},
    {"KTranslator::ExportSurfaceRepresentation",
     rec<&cipGetRtti_KExportSurfaceRepresentation>,
     {"KEXPORT_SURFACE_AS_IS", "KEXPORT_SURFACE_AS_BSPLINE", "KEXPORT_SURFACE_AS_SPLINE"}},
    {"KTranslator::ExportCurveRepresentation",
     rec<&cipGetRtti_KExportCurveRepresentation>,
     {"KEXPORT_CURVE_AS_IS", "KEXPORT_CURVE_AS_BSPLINE", "KEXPORT_CURVE_AS_SPLINE"}},
    {"KTranslator::ImportAccuracyType",
     rec<&cipGetRtti_KImportAccuracyType>,
     {"KIMPORT_ACCURACY_RELATIVE", "KIMPORT_ACCURACY_ABSOLUTE", "KIMPORT_ACCURACY_AS_IS"}},
    {"KTranslator::ImportModelType",
     rec<&cipGetRtti_KImportModelType>,
     {"KIMPORT_MODEL_TYPE_ASSEMBLY", "KIMPORT_MODEL_TYPE_PART"}},
    {"KTranslator::STEPSchema",
     rec<&cipGetRtti_KSTEPSchema>,
     {"KSTEP_SCHEMA_AP203_IS", "KSTEP_SCHEMA_AP214_DIS", "KSTEP_SCHEMA_AP214_IS",
      "KSTEP_SCHEMA_AP203_IS_EXT"}},
    {"KTranslator::STEPExtRef",
     rec<&cipGetRtti_KSTEPExtRef>,
     {"KSTEP_EXT_REF_ALL", "KSTEP_EXT_REF_PARTS_ONLY"}},
    {"KTranslator::ExportAsmRepresentation",
     rec<&cipGetRtti_KExportAsmRepresentation>,
     {"KEXPORT_ASSEMBLY_AS_FLAT_PART", "KEXPORT_ASSEMBLY_AS_ALL_LEVELS"}},
    {"KTranslator::TranslationType",
     rec<&cipGetRtti_KTranslationType>,
     {"KBREP", "KFACETED", "KBREP_AND_FACETED"}},
    {"KTranslator::FileFormat",
     rec<&cipGetRtti_KFileFormat>,
     {"KFileFormat_IGES", "KFileFormat_JT", "KFileFormat_NEUTRAL", "KFileFormat_PARASOLID",
      "KFileFormat_Vistrel", "KFileFormat_SAT", "KFileFormat_STEP", "KFileFormat_VDA"}},
    {"KHlrRenderer::HlrVisibility",
     rec<&cipGetRtti_KHlrVisibility>,
     {"KHLR_VISIBLE", "KHLR_HIDDEN", "KHLR_HIDDENBYEDGE"}},
};

const std::vector<AttrRow> kToleranceAttrs = {
    {"AngularTolerance", kReal, 0},        {"PlanarTolerance", kReal, 0},
    {"TessellationTolerance", kReal, 0},   {"UDirMaxTriangleStepSize", kReal, 0},
    {"VDirMaxTriangleStepSize", kReal, 0},
};

std::vector<AttrRow> concat(std::vector<AttrRow> a, const std::vector<AttrRow>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<ClassRow> kClasses = {
    {"KTranslator::Translator", rec<&KTranslator::getClassRtti>, {kCommon}, {}},
    {"KTranslator::CProgressHandler", rec<&KCProgressHandler::getClassRtti>, {kCCommon}, {}},
    {"KTranslator::CImportProgressHandler",
     rec<&KCImportProgressHandler::getClassRtti>,
     {kCCommon},
     {}},
    {"KTranslator::ImportOptions",
     rec<&KImportOptions::getClassRtti>,
     {kCommon},
     {{"AccuracyType", rec<&cipGetRtti_KImportAccuracyType>, 0},
      {"ModelType", rec<&cipGetRtti_KImportModelType>, 0},
      {"FixBoundaries", kBool, 0},
      {"ExcludeInvisible", kBool, 0},
      {"ExcludeCurves", kBool, 0},
      {"SimplifySurfaces", kBool, 0},
      {"KeepHighDegreeBsplineSurfaces", kBool, 0},
      {"PolylineConversion", rec<&cipGetRtti_KImportPolylineConversion>, 0},
      {"PointSetConversion", rec<&cipGetRtti_KImportPointSetConversion>, 0},
      {"Trim", rec<&cipGetRtti_KImportTrimRepresentation>, 0},
      {"CloseOpenBoundary", kBool, 0},
      {"ProgressHandler", rec<&KCProgressHandler::getClassRtti>, 0},
      {"ImportProgressHandler", rec<&KCImportProgressHandler::getClassRtti>, 0},
      {"JoinSurfaces", kBool, 0},
      {"FormatSpecificOptions", kFormatSpecific, 0}}},
    {"KTranslator::ExportOptions",
     rec<&KExportOptions::getClassRtti>,
     {kCommon},
     {{"ModelRepresentation", rec<&cipGetRtti_KExportModelRepresentation>, 0},
      {"SurfaceRepresentation", rec<&cipGetRtti_KExportSurfaceRepresentation>, 0},
      {"CurveRepresentation", rec<&cipGetRtti_KExportCurveRepresentation>, 0},
      {"BezierDegreeLimit", kInt, 0},
      {"BsplsrfAsBezier", kBool, 0},
      {"SplsrfAsBsplsrf", kBool, 0},
      {"OrientOutwardNormals", kBool, 0},
      {"ExtendSurfaces", kBool, 0},
      {"BsplineAsBezier", kBool, 0},
      {"SplineAsBspline", kBool, 0},
      {"ProductId", kString, 0},
      {"SystemId", kString, 0},
      {"SystemVersion", kString, 0},
      {"Organization", kString, 0},
      {"ProgressHandler", rec<&KCProgressHandler::getClassRtti>, 0},
      {"LengthUnitsType", rec<&cipGetRtti_KLengthUnits>, 0},
      {"MassUnitsType", rec<&cipGetRtti_KMassUnits>, 0},
      {"ExcludeCurves", kBool, 0},
      {"FormatSpecificOptions", kFormatSpecific, 0},
      {"ExcludeInvisible", kBool, 0}}},
    {"KTranslator::FormatSpecificOptions", kFormatSpecific, {kCommon}, {}},
    {"KTranslator::STEPExportOptions",
     rec<&KSTEPExportOptions::getClassRtti>,
     {kFormatSpecific},
     {{"SchemaVersion", rec<&cipGetRtti_KSTEPSchema>, 0},
      {"ExternalReference", rec<&cipGetRtti_KSTEPExtRef>, 0}}},
    {"KTranslator::SATExportOptions",
     rec<&KSATExportOptions::getClassRtti>,
     {kFormatSpecific},
     {{"Version", kInt, 0}}},
    {"KTranslator::PARASOLIDExportOptions",
     rec<&KPARASOLIDExportOptions::getClassRtti>,
     {kFormatSpecific},
     {{"AsmRepresentation", rec<&cipGetRtti_KExportAsmRepresentation>, 0}}},
    {"KTranslator::IGESExportOptions",
     rec<&KIGESExportOptions::getClassRtti>,
     {kFormatSpecific},
     {{"AsmRepresentation", rec<&cipGetRtti_KExportAsmRepresentation>, 0}}},
    {"KTranslator::JtExportOptions",
     rec<&KJtExportOptions::getClassRtti>,
     {kFormatSpecific},
     concat({{"JtOpenLibrariesLocation", kString, 0},
             {"TranslationType", rec<&cipGetRtti_KTranslationType>, 0}},
            kToleranceAttrs)},
    {"KTranslator::JtImportOptions",
     rec<&KJtImportOptions::getClassRtti>,
     {kFormatSpecific},
     {{"JtOpenLibrariesLocation", kString, 0},
      {"TranslationType", rec<&cipGetRtti_KTranslationType>, 0}}},
    {"KTranslator::VistrelImportOptions",
     rec<&KVistrelImportOptions::getClassRtti>,
     {kFormatSpecific},
     {{"TranslationType", rec<&cipGetRtti_KTranslationType>, 0}}},
    {"KTranslator::VistrelExportOptions",
     rec<&KVistrelExportOptions::getClassRtti>,
     {kFormatSpecific},
     concat({{"TranslationType", rec<&cipGetRtti_KTranslationType>, 0}}, kToleranceAttrs)},
    {"KHlrRenderer::CHlrSink", rec<&KCHlrSink::getClassRtti>, {kCCommon}, {}},
    {"KHlrRenderer::HlrRenderer", rec<&KHlrRenderer::getClassRtti>, {kCommon}, {}},
};

TEST(TranslatorRecords, EveryRecordIsInTheMapOnceTheLibraryIsLoaded) {
    // Runs before any record function of this test is called.
    expectInMapAtLoad(kEnums);
    expectInMapAtLoad(kClasses);
    // The enumeration is registered in the namespace form only.
    EXPECT_EQ(cipFindRtti("KHlrVisibility"), nullptr);
}

TEST(TranslatorRecords, EnumeratorsByPosition) {
    for (const EnumRow& c : kEnums)
        expectEnum(c);
    // The values the interface passes are the positions.
    EXPECT_EQ(KFileFormat_PARASOLID, 3);
    EXPECT_EQ(KFileFormat_Vistrel, 4);
    EXPECT_EQ(KFileFormat_SAT, 5);
    EXPECT_EQ(KFileFormat_VDA, 7);
    EXPECT_EQ(KSTEP_SCHEMA_AP203_IS_EXT, 3);
    EXPECT_EQ(KIMPORT_MODEL_TYPE_PART, 1);
    EXPECT_EQ(KIMPORT_ACCURACY_AS_IS, 2);
    EXPECT_EQ(KHLR_HIDDENBYEDGE, 2);
}

TEST(TranslatorRecords, ClassesWithTheirParentsAndAttributes) {
    for (const ClassRow& c : kClasses)
        expectClass(c);
}

// Small implementations of the option interfaces whose getters answer what the test sets.
class ImportOptions : public virtual KImportOptions {
public:
    KImportAccuracyType accuracy = KIMPORT_ACCURACY_AS_IS;
    KImportModelType model = KIMPORT_MODEL_TYPE_PART;
    bool fix = true, exclude_curves = true, simplify = false, keep_high = true;
    bool close_open = false, exclude_invisible = false, join = true;
    KImportPolylineConversion polyline = KIMPORT_POLYLINE_AS_POINTS;
    KImportPointSetConversion point_set = KIMPORT_POINT_SET_AS_CURVES;
    KImportTrimRepresentation trim = KIMPORT_TRIM_XYZ;
    xrchandle<KCProgressHandler> progress;
    xrchandle<KCImportProgressHandler> import_progress;
    xrchandle<KFormatSpecificOptions> format;

    void* _CastToImpl() override { return this; }
    KImportAccuracyType GetAccuracyType() override { return accuracy; }
    void SetAccuracyType(KImportAccuracyType v) override { accuracy = v; }
    KImportModelType GetModelType() override { return model; }
    void SetModelType(KImportModelType v) override { model = v; }
    bool GetFixBoundaries() override { return fix; }
    void SetFixBoundaries(bool v) override { fix = v; }
    bool GetExcludeCurves() override { return exclude_curves; }
    void SetExcludeCurves(bool v) override { exclude_curves = v; }
    bool GetSimplifySurfaces() override { return simplify; }
    void SetSimplifySurfaces(bool v) override { simplify = v; }
    bool GetKeepHighDegreeBsplineSurfaces() override { return keep_high; }
    void SetKeepHighDegreeBsplineSurfaces(bool v) override { keep_high = v; }
    KImportPolylineConversion GetPolylineConversion() override { return polyline; }
    void SetPolylineConversion(KImportPolylineConversion v) override { polyline = v; }
    KImportPointSetConversion GetPointSetConversion() override { return point_set; }
    void SetPointSetConversion(KImportPointSetConversion v) override { point_set = v; }
    KImportTrimRepresentation GetTrim() override { return trim; }
    void SetTrim(KImportTrimRepresentation v) override { trim = v; }
    bool GetCloseOpenBoundary() override { return close_open; }
    void SetCloseOpenBoundary(bool v) override { close_open = v; }
    xrchandle<KCProgressHandler> GetProgressHandler() override { return progress; }
    void SetProgressHandler(xrchandle<KCProgressHandler> v) override { progress = v; }
    xrchandle<KCImportProgressHandler> GetImportProgressHandler() override {
        return import_progress;
    }
    void SetImportProgressHandler(xrchandle<KCImportProgressHandler> v) override {
        import_progress = v;
    }
    bool GetExcludeInvisible() override { return exclude_invisible; }
    void SetExcludeInvisible(bool v) override { exclude_invisible = v; }
    bool GetJoinSurfaces() override { return join; }
    void SetJoinSurfaces(bool v) override { join = v; }
    xrchandle<KFormatSpecificOptions> GetFormatSpecificOptions() override { return format; }
    void SetFormatSpecificOptions(xrchandle<KFormatSpecificOptions> v) override { format = v; }
};

class ImportProgress : public virtual KCImportProgressHandler {
public:
    void ProgressCallback(int32_t, int32_t) override {}
};

class StepOptions : public virtual KSTEPExportOptions {
public:
    void* _CastToImpl() override { return this; }
    KSTEPSchema GetSchemaVersion() override { return KSTEP_SCHEMA_AP214_DIS; }
    void SetSchemaVersion(KSTEPSchema) override {}
    KSTEPExtRef GetExternalReference() override { return KSTEP_EXT_REF_PARTS_ONLY; }
    void SetExternalReference(KSTEPExtRef) override {}
};

// Each tolerance a distinct power of two, so that a swapped getter shows.
class JtExportOptions : public virtual KJtExportOptions {
public:
    xstring location{"/opt/jt/lib"};
    void* _CastToImpl() override { return this; }
    xstring GetJtOpenLibrariesLocation() override { return location; }
    KTranslationType GetTranslationType() override { return KBREP_AND_FACETED; }
    void SetTranslationType(KTranslationType) override {}
    double GetAngularTolerance() override { return 0.5; }
    void SetAngularTolerance(double) override {}
    double GetPlanarTolerance() override { return 0.25; }
    void SetPlanarTolerance(double) override {}
    double GetTessellationTolerance() override { return 0.125; }
    void SetTessellationTolerance(double) override {}
    double GetUDirMaxTriangleStepSize() override { return 2.0; }
    void SetUDirMaxTriangleStepSize(double) override {}
    double GetVDirMaxTriangleStepSize() override { return 4.0; }
    void SetVDirMaxTriangleStepSize(double) override {}
};

class JtImportOptions : public virtual KJtImportOptions {
public:
    void* _CastToImpl() override { return this; }
    xstring GetJtOpenLibrariesLocation() override { return xstring("/opt/jt"); }
    KTranslationType GetTranslationType() override { return KFACETED; }
    void SetTranslationType(KTranslationType) override {}
};

void expectInt(const xany& value, int32_t expected, const char* what) {
    EXPECT_EQ(value.getKind(), xany::XANY_INT) << what;
    EXPECT_EQ(value.getInt(), expected) << what;
}

void expectBool(const xany& value, bool expected, const char* what) {
    EXPECT_EQ(value.getKind(), xany::XANY_BOOL) << what;
    EXPECT_EQ(value.getBool(), expected ? 1 : 0) << what;
}

TEST(TranslatorAttributes, ImportOptionsReadEachSettingThroughItsGetter) {
    xrchandle<ImportOptions> options(new ImportOptions);
    xobject* o = options.GetPtr();
    // Enumerations read as the integers of their enumerators.
    expectInt(o->getAttribute("AccuracyType"), 2, "AccuracyType");
    expectInt(o->getAttribute("ModelType"), 1, "ModelType");
    expectInt(o->getAttribute("PolylineConversion"), 3, "PolylineConversion");
    expectInt(o->getAttribute("PointSetConversion"), 2, "PointSetConversion");
    expectInt(o->getAttribute("Trim"), 1, "Trim");
    // The fourth attribute reads the thirteenth getter: its value differs from its neighbours'.
    expectBool(o->getAttribute("FixBoundaries"), true, "FixBoundaries");
    expectBool(o->getAttribute("ExcludeInvisible"), false, "ExcludeInvisible");
    expectBool(o->getAttribute("ExcludeCurves"), true, "ExcludeCurves");
    expectBool(o->getAttribute("SimplifySurfaces"), false, "SimplifySurfaces");
    expectBool(o->getAttribute("KeepHighDegreeBsplineSurfaces"), true, "KeepHigh...");
    expectBool(o->getAttribute("CloseOpenBoundary"), false, "CloseOpenBoundary");
    expectBool(o->getAttribute("JoinSurfaces"), true, "JoinSurfaces");
    options->exclude_invisible = true;
    options->fix = false;
    expectBool(o->getAttribute("ExcludeInvisible"), true, "ExcludeInvisible set");
    expectBool(o->getAttribute("FixBoundaries"), false, "FixBoundaries cleared");
}

TEST(TranslatorAttributes, ImportOptionsObjectsReadAsTheObjectOrNull) {
    xrchandle<ImportOptions> options(new ImportOptions);
    xobject* o = options.GetPtr();

    // No progress handler set: a value holding the null object, not an error.
    xany none = o->getAttribute("ProgressHandler");
    EXPECT_EQ(none.getKind(), xany::XANY_OBJECT);
    EXPECT_EQ(none.getObject(), nullptr);

    xrchandle<ImportProgress> progress(new ImportProgress);
    options->import_progress = progress;
    xany held = o->getAttribute("ImportProgressHandler");
    EXPECT_EQ(held.getObject(), static_cast<xobject*>(progress.GetPtr()));

    // The format-specific options come back as the STEP options object itself.
    xrchandle<StepOptions> step(new StepOptions);
    options->format = step;
    int32_t before = step->refCount();
    {
        xany format = o->getAttribute("FormatSpecificOptions");
        ASSERT_EQ(format.getObject(), static_cast<xobject*>(step.GetPtr()));
        EXPECT_STREQ(format.getObject()->giveRtti()->getName(), "KTranslator::STEPExportOptions");
        EXPECT_EQ(step->refCount(), before + 1); // the value holds a reference of its own
    }
    EXPECT_EQ(step->refCount(), before);
}

TEST(TranslatorAttributes, JtExportOptionsReadTextRealsAndKind) {
    xrchandle<JtExportOptions> options(new JtExportOptions);
    xobject* o = options.GetPtr();
    xany location = o->getAttribute("JtOpenLibrariesLocation");
    EXPECT_EQ(location.getKind(), xany::XANY_STRING);
    EXPECT_STREQ(location.getString().c_str(), "/opt/jt/lib");
    options->location = xstring("/elsewhere");
    EXPECT_STREQ(location.getString().c_str(), "/opt/jt/lib"); // the value read keeps its text

    expectInt(o->getAttribute("TranslationType"), 2, "TranslationType");
    const struct {
        const char* name;
        double value;
    } reals[] = {{"AngularTolerance", 0.5},
                 {"PlanarTolerance", 0.25},
                 {"TessellationTolerance", 0.125},
                 {"UDirMaxTriangleStepSize", 2.0},
                 {"VDirMaxTriangleStepSize", 4.0}};
    for (const auto& r : reals) {
        xany value = o->getAttribute(r.name);
        EXPECT_EQ(value.getKind(), xany::XANY_REAL) << r.name;
        EXPECT_EQ(value.getReal(), r.value) << r.name;
    }
}

TEST(TranslatorAttributes, GetterOfOneFormatRefusesAnotherFormatsOptions) {
    xrchandle<JtImportOptions> import(new JtImportOptions);
    auto* record = static_cast<xrttistruct*>(KJtExportOptions::getClassRtti());
    const xrttiattr* kind = record->getAttribute(1);
    ASSERT_STREQ(kind->getName(), "TranslationType");
    int32_t count = import->refCount();
    // The JT export getter refuses JT import options.
    EXPECT_EQ(mismatchOf([&] { (void)kind->getValue(import.GetPtr()); }),
              "KTranslator::JtExportOptions");
    EXPECT_EQ(import->refCount(), count);
    // The import options' own attribute of that name reads their getter.
    expectInt(import->getAttribute("TranslationType"), 1, "import TranslationType");
}

} // namespace
