// Type records of the diagnostic, feature, material, model and session interfaces: the
// registered names, parents, attributes, list elements and enumerators that clients and the
// journal rely on, and attributes read by name through small implementation objects.
#include <quarnel.h>

#include <qb/kfactories.h>
#include <qb/xany.h>
#include <qb/xrtti.h>
#include <qb/xsequence.h>

#include <qb_test/records.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace qb_test;

const RecordFn real = rec<&cipGetRtti_real>;
const RecordFn integer = rec<&cipGetRtti_int>;
const RecordFn string = rec<&cipGetRtti_string>;

TEST(ModelRecords, DiagnosticFeatureMaterialAndModelClasses) {
    const RecordFn common = rec<&KCommon::getClassRtti>;
    const RecordFn obj = rec<&KObj::getClassRtti>;
    const ClassRow cases[] = {
        {"KDiagnostic::Diagnostic",
         rec<&KDiagnostic::getClassRtti>,
         {common},
         {{"DiagnosticType", integer, 0}}},
        {"KDiagnostic::DiagnosticRef", rec<&KDiagnosticRef::getClassRtti>, {common}, {}},
        {"KFeature::Feature",
         rec<&KFeature::getClassRtti>,
         {named<"KItem::Item">},
         {{"UserFeatureType", integer, 0}, {"FeatureType", integer, 0}}},
        {"KFeature::CFeatureAction",
         rec<&KCFeatureAction::getClassRtti>,
         {rec<&KCAction::getClassRtti>},
         {}},
        {"KMaterial::Material", rec<&KMaterial::getClassRtti>, {common}, {{"Name", string, 0}}},
        {"KModel::Model",
         rec<&KModel::getClassRtti>,
         {common},
         {{"AngularTolerance", real, 0},
          {"LinearTolerance", real, 0},
          {"RelativeAccuracy", real, 1}}},
        {"KModel::Mark", rec<&KMark::getClassRtti>, {obj}, {}},
        {"KModel::AppIdMap", rec<&KAppIdMap::getClassRtti>, {common}, {}},
    };
    for (const auto& c : cases)
        expectClass(c);
}

TEST(ModelRecords, SessionClasses) {
    const RecordFn common = rec<&KCommon::getClassRtti>;
    const ClassRow cases[] = {
        {"KSession::Session",
         rec<&KSession::getClassRtti>,
         {common},
         {{"LinearTolerance", real, 0}}},
        {"KSession::BaseSession", rec<&KBaseSession::getClassRtti>, {common}, {}},
        {"KSession::CItemMonitor",
         rec<&KCItemMonitor::getClassRtti>,
         {rec<&KCCommon::getClassRtti>},
         {}},
        {"KSession::Component",
         rec<&KComponent::getClassRtti>,
         {named<"KItem::Item">},
         {{"Transform", rec<&KMatrix3D::getClassRtti>, 0},
          {"Density", real, 0},
          {"MassUnits", real, 0},
          {"LengthUnits", real, 0},
          {"Assembly", named<"KSession::Assembly">, 1},
          {"ConfigurationName", string, 0}}},
        {"KSession::TalvexComponent",
         rec<&KTalvexComponent::getClassRtti>,
         {named<"KSession::Component">},
         {{"GenericName", string, 0},
          {"AcceleratorName", string, 1},
          {"SimplifiedRepresentationType", named<"KSession::SimplifiedRepresentationType">, 0},
          {"SimplifiedRepresentationAction", named<"KSession::SimplifiedRepresentationAction">,
           0}}},
        {"KSession::AssemCutDescriptor",
         rec<&KAssemCutDescriptor::getClassRtti>,
         {common},
         {{"OriginalFeature", named<"KFeature::Feature">, 0},
          {"Assembly", named<"KSession::TalvexAssembly">, 0}}},
        {"KSession::Assembly", rec<&KAssembly::getClassRtti>, {named<"KModel::Model">}, {}},
        {"KSession::TalvexAssembly",
         rec<&KTalvexAssembly::getClassRtti>,
         {named<"KSession::Assembly">},
         {}},
        {"KSession::QPlugInfo",
         rec<&KQPlugInfo::getClassRtti>,
         {common},
         {{"Location", string, 0},
          {"ProtocolVersion", integer, 0},
          {"Identity", string, 0},
          {"FileTypes", rec<&xstringsequence::getClassRtti>, 0}}},
        {"KSession::QPlugStream",
         rec<&KQPlugStream::getClassRtti>,
         {rec<&KCStream::getClassRtti>},
         {}},
        {"KSession::AssemLoadFailure", rec<&KAssemLoadFailure::getClassRtti>, {common}, {}},
        {"KSession::AssemLoadDiagnostic", rec<&KAssemLoadDiagnostic::getClassRtti>, {common}, {}},
        {"KSession::AssemEraseFailure", rec<&KAssemEraseFailure::getClassRtti>, {common}, {}},
    };
    for (const auto& c : cases)
        expectClass(c);
}

TEST(ModelRecords, Lists) {
    expectList(
        listOf<KDiagnosticList>("KDiagnostic::DiagnosticList", named<"KDiagnostic::Diagnostic">));
    expectList(listOf<KDiagnosticRefList>("KDiagnostic::DiagnosticRefList",
                                          named<"KDiagnostic::DiagnosticRef">));
    expectList(listOf<KFeatureList>("KFeature::FeatureList", named<"KFeature::Feature">));
    expectList(listOf<KComponentList>("KSession::ComponentList", named<"KSession::Component">));
    expectList(listOf<KQPlugInfoList>("KSession::QPlugInfoList", named<"KSession::QPlugInfo">));
    expectList(listOf<KAssemCutDescriptorList>("KSession::AssemCutDescriptorList",
                                               named<"KSession::AssemCutDescriptor">));
    expectList(listOf<KAssemLoadFailureList>("KSession::AssemLoadFailureList",
                                             named<"KSession::AssemLoadFailure">));
    expectList(listOf<KAssemEraseFailureList>("KSession::AssemEraseFailureList",
                                              named<"KSession::AssemEraseFailure">));
}

TEST(ModelRecords, Enumerations) {
    expectEnum({"KDiagnostic::DiagnosticSeverity",
                rec<&cipGetRtti_KDiagnosticSeverity>,
                {RECORD_ENUMERATOR(KDIAGNOSTIC_SEVERITY_NONE),
                 RECORD_ENUMERATOR(KDIAGNOSTIC_SEVERITY_WARNING),
                 RECORD_ENUMERATOR(KDIAGNOSTIC_SEVERITY_ERROR)}});
    expectEnum(
        {"KDiagnostic::DiagnosticRefType",
         rec<&cipGetRtti_KDiagnosticRefType>,
         {RECORD_ENUMERATOR(KDIAGNOSTIC_REF_FACE), RECORD_ENUMERATOR(KDIAGNOSTIC_REF_LOOP),
          RECORD_ENUMERATOR(KDIAGNOSTIC_REF_EDGE), RECORD_ENUMERATOR(KDIAGNOSTIC_REF_CURVE),
          RECORD_ENUMERATOR(KDIAGNOSTIC_REF_VERTEX), RECORD_ENUMERATOR(KDIAGNOSTIC_REF_POINT3D),
          RECORD_ENUMERATOR(KDIAGNOSTIC_REF_POINTUV), RECORD_ENUMERATOR(KDIAGNOSTIC_REF_EDGE_POINT),
          RECORD_ENUMERATOR(KDIAGNOSTIC_REF_CURVE_POINT),
          RECORD_ENUMERATOR(KDIAGNOSTIC_REF_SECTION),
          RECORD_ENUMERATOR(KDIAGNOSTIC_REF_SECTION_ENTITY),
          RECORD_ENUMERATOR(KDIAGNOSTIC_REF_SECTION_POINT)}});
    expectEnum({"KModel::LengthUnits",
                rec<&cipGetRtti_KLengthUnits>,
                {RECORD_ENUMERATOR(KLENGTH_UNIT_MICRON), RECORD_ENUMERATOR(KLENGTH_UNIT_MM),
                 RECORD_ENUMERATOR(KLENGTH_UNIT_CM), RECORD_ENUMERATOR(KLENGTH_UNIT_MIL),
                 RECORD_ENUMERATOR(KLENGTH_UNIT_M), RECORD_ENUMERATOR(KLENGTH_UNIT_IN),
                 RECORD_ENUMERATOR(KLENGTH_UNIT_FT), RECORD_ENUMERATOR(KLENGTH_UNIT_USER)}});
    expectEnum({"KModel::MassUnits",
                rec<&cipGetRtti_KMassUnits>,
                {RECORD_ENUMERATOR(KMASS_UNIT_G), RECORD_ENUMERATOR(KMASS_UNIT_KG),
                 RECORD_ENUMERATOR(KMASS_UNIT_TONNE), RECORD_ENUMERATOR(KMASS_UNIT_OUNCE),
                 RECORD_ENUMERATOR(KMASS_UNIT_LBM), RECORD_ENUMERATOR(KMASS_UNIT_TON),
                 RECORD_ENUMERATOR(KMASS_UNIT_USER)}});
    expectEnum({"KModel::QuarnelVersions",
                rec<&cipGetRtti_KQuarnelVersions>,
                {RECORD_ENUMERATOR(KVERSION_CURRENT), RECORD_ENUMERATOR(KVERSION_1),
                 RECORD_ENUMERATOR(KVERSION_2), RECORD_ENUMERATOR(KVERSION_3),
                 RECORD_ENUMERATOR(KVERSION_4)}});
    expectEnum({"KSession::SimplifiedRepresentationType",
                rec<&cipGetRtti_KSimplifiedRepresentationType>,
                {RECORD_ENUMERATOR(KSIMPLIFIED_REPRESENTATION_MASTER),
                 RECORD_ENUMERATOR(KSIMPLIFIED_REPRESENTATION_GEOMETRY),
                 RECORD_ENUMERATOR(KSIMPLIFIED_REPRESENTATION_GRAPHICS),
                 RECORD_ENUMERATOR(KSIMPLIFIED_REPRESENTATION_SYMBOLIC),
                 RECORD_ENUMERATOR(KSIMPLIFIED_REPRESENTATION_ASSEMBLY_ONLY)}});
    expectEnum({"KSession::SimplifiedRepresentationAction",
                rec<&cipGetRtti_KSimplifiedRepresentationAction>,
                {RECORD_ENUMERATOR(KSIMPLIFIED_REPRESENTATION_ACTION_INCLUDE),
                 RECORD_ENUMERATOR(KSIMPLIFIED_REPRESENTATION_ACTION_EXCLUDE)}});
}

TEST(ModelRecords, ModelTypesHaveNoRecord) {
    // The journal writes model types as plain numbers.
    EXPECT_EQ(cipFindRtti("KModel::ModelType"), nullptr);
    EXPECT_EQ(KMODEL_TYPE_ASSEMBLY, 0);
    EXPECT_EQ(KMODEL_TYPE_PART, 1);
    EXPECT_EQ(KMODEL_TYPE_OTHER, 2);
}

class TestQPlugInfo : public KQPlugInfo {
public:
    xrchandle<xstringsequence> types{xstringsequence::create()};

    void* _CastToImpl() override { return this; }
    xstring GetLocation() override { return "/plugins/step"; }
    int32_t GetProtocolVersion() override { return 3; }
    xstring GetIdentity() override { return "step-reader"; }
    xrchandle<xstringsequence> GetFileTypes() override { return types; }
};

TEST(ModelAttributes, PlugInInfoReadsTextsVersionAndTypes) {
    xrchandle<TestQPlugInfo> info(new TestQPlugInfo);
    xany location = info->getAttribute("Location");
    EXPECT_EQ(location.getKind(), xany::XANY_STRING);
    EXPECT_STREQ(location.getString().c_str(), "/plugins/step");
    EXPECT_STREQ(info->getAttribute("Identity").getString().c_str(), "step-reader");
    xany version = info->getAttribute("ProtocolVersion");
    EXPECT_EQ(version.getKind(), xany::XANY_INT);
    EXPECT_EQ(version.getInt(), 3);
    EXPECT_EQ(info->getAttribute("FileTypes").getObject(), info->types.GetPtr());
}

class TestMaterial : public KMaterial {
public:
    xstring name;

    void* _CastToImpl() override { return this; }
    xstring GetName() override { return name; }
    xany GetProperty(int32_t) override { return xany(); }
    void SetProperty(int32_t, xany) override {}
};

TEST(ModelAttributes, MaterialNameIsTextAndTheNullStringReadsNull) {
    xrchandle<TestMaterial> material(new TestMaterial);
    material->name = "steel";
    EXPECT_STREQ(material->getAttribute("Name").getString().c_str(), "steel");
    material->name = xstring::null();
    EXPECT_TRUE(material->getAttribute("Name").isNull());
}

class TestDiagnostic : public KDiagnostic {
public:
    int32_t type = 0;

    void* _CastToImpl() override { return this; }
    int32_t GetDiagnosticType() override { return type; }
    KObjState GetState() override { return KOBJ_DELETED; }
    KDiagnosticSeverity GetSeverity() override { return KDIAGNOSTIC_SEVERITY_ERROR; }
    xrchandle<KDiagnosticRefList> GetReferences() override {
        return xrchandle<KDiagnosticRefList>();
    }
};

TEST(ModelAttributes, DiagnosticTypeIsItsOnlyAttribute) {
    xrchandle<TestDiagnostic> diagnostic(new TestDiagnostic);
    diagnostic->type = 17;
    EXPECT_EQ(diagnostic->getAttribute("DiagnosticType").getInt(), 17);
    // The smallest integer is the value's own null.
    diagnostic->type = INT32_MIN;
    EXPECT_TRUE(diagnostic->getAttribute("DiagnosticType").isNull());
    EXPECT_EQ(diagnostic->giveRtti()->findAttribute("Severity"), nullptr);
}

// A Talvex component: every operation of the item, component and Talvex component, the getters
// behind attributes answering distinct values.
class TestTalvexComponent : public KTalvexComponent {
public:
    xrchandle<KMatrix3D> transform =
        KCreateMatrix3D(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
    int32_t calls = 0;

    void* _CastToImpl() override { return this; }
    KObjState GetObjState() override { return KOBJ_ACTIVE; }
    // KItem
    xrchandle<xintsequence> FindAlternateIds(xrchandle<KBodyList>) override { return {}; }
    void DeleteUserData() override {}
    xrchandle<KAttributeList> GetAttributeList(int32_t) override { return {}; }
    bool VisitAttributes(xrchandle<KCAttributeAction>, int32_t) override { return false; }
    int32_t GetId() override { return 1; }
    int32_t GetUserId() override { return 2; }
    void SetUserId(int32_t) override {}
    KItemType GetItemType() override { return KItemType{}; }
    xrchandle<KCUserData> GetUserData() override { return {}; }
    void SetUserData(xrchandle<KCUserData>) override {}
    xrchandle<KHistory> GetHistory() override { return {}; }
    // KComponent
    xrchandle<KBox3D> GetBox3D() override { return {}; }
    xrchandle<KBody> GetBody() override { return {}; }
    void SetBody(xrchandle<KBody>) override {}
    xrchandle<KModel> GetModel() override { return {}; }
    void SetModel(xrchandle<KModel>) override {}
    xrchandle<KMatrix3D> GetTransform() override { return transform; }
    double GetDensity() override { return 7.85; }
    double GetMassUnits() override { return 1000.0; }
    double GetLengthUnits() override { return 25.4; }
    xrchandle<KAssembly> GetAssembly() override {
        ++calls;
        return {};
    }
    void SetAssembly(xrchandle<KAssembly>) override {}
    xstring GetName() override { return "bracket"; }
    KModelType GetType() override { return KMODEL_TYPE_PART; }
    void SetNameAndType(const char*, KModelType) override {}
    void SetName(const char*) override {}
    xstring GetConfigurationName() override { return "default"; }
    void SetTransform(xrchandle<KMatrix3D>) override {}
    // KTalvexComponent
    xstring GetGenericName() override { return "bracket-generic"; }
    xstring GetAcceleratorName() override { return "bracket.xas"; }
    xrchandle<KTalvexAssembly> GetTalvexAssembly() override { return {}; }
    KSimplifiedRepresentationType GetSimplifiedRepresentationType() override {
        return KSIMPLIFIED_REPRESENTATION_ASSEMBLY_ONLY;
    }
    KSimplifiedRepresentationAction GetSimplifiedRepresentationAction() override {
        return KSIMPLIFIED_REPRESENTATION_ACTION_EXCLUDE;
    }
};

TEST(ModelAttributes, TalvexComponentReadsItsOwnAndTheComponentsAttributes) {
    xrchandle<TestTalvexComponent> component(new TestTalvexComponent);
    // Unit factors are reals, not unit enumerators.
    xany mass = component->getAttribute("MassUnits");
    EXPECT_EQ(mass.getKind(), xany::XANY_REAL);
    EXPECT_EQ(mass.getReal(), 1000.0);
    EXPECT_EQ(component->getAttribute("LengthUnits").getReal(), 25.4);
    EXPECT_EQ(component->getAttribute("Density").getReal(), 7.85);
    EXPECT_EQ(component->getAttribute("Transform").getObject(), component->transform.GetPtr());
    EXPECT_STREQ(component->getAttribute("ConfigurationName").getString().c_str(), "default");
    EXPECT_STREQ(component->getAttribute("GenericName").getString().c_str(), "bracket-generic");
    EXPECT_STREQ(component->getAttribute("AcceleratorName").getString().c_str(), "bracket.xas");

    // A component of no assembly reads as a value holding the null object.
    xany assembly = component->getAttribute("Assembly");
    EXPECT_EQ(component->calls, 1);
    EXPECT_EQ(assembly.getKind(), xany::XANY_OBJECT);
    EXPECT_EQ(assembly.getObject(), nullptr);

    // Enumerations read as the integer of the enumerator.
    xany type = component->getAttribute("SimplifiedRepresentationType");
    EXPECT_EQ(type.getKind(), xany::XANY_INT);
    EXPECT_EQ(type.getInt(), 4);
    EXPECT_EQ(component->getAttribute("SimplifiedRepresentationAction").getInt(), 1);
}

} // namespace
