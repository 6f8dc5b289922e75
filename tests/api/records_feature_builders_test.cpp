// Type records of the feature builder namespaces (the writable feature and the reference
// descriptors, rounds and chamfers, sweeps, lofts and skins, drafts and tweaks): registered
// names, parents, attributes in record order, list element types, enumerators; and attributes
// of definition objects read by name.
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
const RecordFn kObj = rec<&KObj::getClassRtti>;
const RecordFn kReal = rec<&cipGetRtti_real>;
const RecordFn kInt = rec<&cipGetRtti_int>;
const RecordFn kBool = rec<&cipGetRtti_bool>;
const RecordFn kFace = rec<&KFace::getClassRtti>;
const RecordFn kBoundary = rec<&cipGetRtti_KSkinBoundaryCondition>;

const std::vector<EnumRow> kEnums = {
    {"KWFeatRound::AttachmentType", rec<&cipGetRtti_KAttachmentType>, {"KATTACH", "KCAP", "KCUT"}},
    {"KWFeatRound::RoundTransition",
     rec<&cipGetRtti_KRoundTransition>,
     {"KROUND_CORNER_SPHERE", "KROUND_CORNER_PATCH", "KROUND_CORNER_INTERSECT",
      "KROUND_CORNER_SWEEP"}},
    {"KWFeatRound::ChamferTransition",
     rec<&cipGetRtti_KChamferTransition>,
     {"KCHAMFER_MITER", "KCHAMFER_PLANE"}},
    {"KWFeatSweep::SkinBoundaryCondition",
     kBoundary,
     {"KSKIN_FREE", "KSKIN_TANGENT_TO_FACE", "KSKIN_NORMAL_TO_FACE"}},
    {"KWFeatTweak::SolutionType",
     rec<&cipGetRtti_KSolutionType>,
     {"KFIRST_SOLUTION", "KNEXT_SOLUTION", "KPREVIOUS_SOLUTION"}},
};

const std::vector<ListRow> kLists = {
    listOf<KRadiusPointList>("KWFeatRound::RadiusPointList", rec<&KRadiusPoint::getClassRtti>),
    listOf<KRoundSetList>("KWFeatRound::RoundSetList", rec<&KRoundSet::getClassRtti>),
    listOf<KChamferSetList>("KWFeatRound::ChamferSetList", rec<&KChamferSet::getClassRtti>),
    listOf<KFrameList>("KWFeatSweep::FrameList", rec<&KFrame::getClassRtti>),
    listOf<KLoftPointList>("KWFeatSweep::LoftPointList", rec<&KLoftPoint::getClassRtti>),
    listOf<KDraftAnglePointList>("KWFeatTweak::DraftAnglePointList",
                                 rec<&KDraftAnglePoint::getClassRtti>),
};

const RecordFn kDescriptor = rec<&KReferenceDescriptor::getClassRtti>;
const RecordFn kRadiusDef = rec<&KRoundRadiusDef::getClassRtti>;
const RecordFn kDraftAngle = rec<&KDraftAngle::getClassRtti>;
const RecordFn kInvariant = rec<&KDraftInvariantObject::getClassRtti>;

const std::vector<ClassRow> kClasses = {
    // The writable feature and the reference descriptors.
    {"KWFeature::ReferenceDescriptor",
     kDescriptor,
     {kCommon},
     {{"TerminatingFaces", rec<&KFaceList::getClassRtti>, 0}, {"Autoblend", kBool, 0}}},
    {"KWFeature::EdgeChainDescriptor",
     rec<&KEdgeChainDescriptor::getClassRtti>,
     {kDescriptor},
     {{"EdgeList", rec<&KEdgeList::getClassRtti>, 0}}},
    {"KWFeature::FaceFaceDescriptor",
     rec<&KFaceFaceDescriptor::getClassRtti>,
     {kDescriptor},
     {{"Face0", kFace, 0}, {"Face1", kFace, 0}}},
    {"KWFeature::EdgeFaceDescriptor",
     rec<&KEdgeFaceDescriptor::getClassRtti>,
     {kDescriptor},
     {{"Edge", rec<&KEdge::getClassRtti>, 0}, {"Face", kFace, 0}}},
    {"KWFeature::WFeature", rec<&KWFeature::getClassRtti>, {kObj}, {}},
    // Rounds and chamfers.
    {"KWFeatRound::WFeatureRound", rec<&KWFeatureRound::getClassRtti>, {kObj}, {}},
    {"KWFeatRound::WFeatureChamfer", rec<&KWFeatureChamfer::getClassRtti>, {kObj}, {}},
    {"KWFeatRound::RoundSet", rec<&KRoundSet::getClassRtti>, {kCommon}, {}},
    {"KWFeatRound::RoundRadiusDef", kRadiusDef, {kCommon}, {}},
    {"KWFeatRound::ConstantRadiusDef",
     rec<&KConstantRadiusDef::getClassRtti>,
     {kRadiusDef},
     {{"Value", kReal, 0}}},
    // "CurveList" is a list of curve evaluators here, of curves in the curve radius.
    {"KWFeatRound::VariableRadiusDef",
     rec<&KVariableRadiusDef::getClassRtti>,
     {kRadiusDef},
     {{"PointList", rec<&KRadiusPointList::getClassRtti>, 0},
      {"CurveList", rec<&KCurveEvaluatorList::getClassRtti>, 0}}},
    {"KWFeatRound::CurveRadiusDef",
     rec<&KCurveRadiusDef::getClassRtti>,
     {kRadiusDef},
     {{"CurveList", rec<&KCurveList::getClassRtti>, 0},
      {"FaceList", rec<&KFaceList::getClassRtti>, 0}}},
    {"KWFeatRound::FaceRadiusDef",
     rec<&KFaceRadiusDef::getClassRtti>,
     {kRadiusDef},
     {{"FaceToRemove", kFace, 0}}},
    {"KWFeatRound::RadiusPoint",
     rec<&KRadiusPoint::getClassRtti>,
     {kCommon},
     {{"Curve", rec<&KCurveEvaluator::getClassRtti>, 0},
      {"Parameter", kReal, 0},
      {"Value", kReal, 0}}},
    {"KWFeatRound::ChamferSet", rec<&KChamferSet::getClassRtti>, {kCommon}, {}},
    {"KWFeatRound::ChamferSetBackDef",
     rec<&KChamferSetBackDef::getClassRtti>,
     {kCommon},
     {{"PrimarySetBack", kReal, 0},
      {"SecondarySetBack", kReal, 0},
      {"PrimarySetBackReference", kFace, 0}}},
    // Sweeps, lofts and skins.
    {"KWFeatSweep::WFeatureSweep", rec<&KWFeatureSweep::getClassRtti>, {kObj}, {}},
    {"KWFeatSweep::Frame", rec<&KFrame::getClassRtti>, {kCommon}, {{"Index", kInt, 0}}},
    {"KWFeatSweep::LoftPoint",
     rec<&KLoftPoint::getClassRtti>,
     {kCommon},
     {{"Section", rec<&KSection::getClassRtti>, 0}, {"Index", kInt, 0}, {"Location", kBool, 0}}},
    {"KWFeatSweep::LoftControls",
     rec<&KLoftControls::getClassRtti>,
     {kCommon},
     {{"StartAngle", kReal, 0},
      {"StartStretchFactor", kReal, 0},
      {"EndAngle", kReal, 0},
      {"EndStretchFactor", kReal, 0},
      {"StartPoint", rec<&KPoint3D::getClassRtti>, 0},
      {"EndPoint", rec<&KPoint3D::getClassRtti>, 0},
      {"Periodicity", kBool, 0}}},
    // Faces, then boundary types, then stretch factors: not the order of the operations.
    {"KWFeatSweep::SkinControls",
     rec<&KSkinControls::getClassRtti>,
     {kCommon},
     {{"StartFaceLongitudinal", kFace, 0},
      {"EndFaceLongitudinal", kFace, 0},
      {"StartFaceLateral", kFace, 0},
      {"EndFaceLateral", kFace, 0},
      {"StartBoundaryTypeLongitudinal", kBoundary, 0},
      {"EndBoundaryTypeLongitudinal", kBoundary, 0},
      {"StartBoundaryTypeLateral", kBoundary, 0},
      {"EndBoundaryTypeLateral", kBoundary, 0},
      {"StartStretchFactorLongitudinal", kReal, 0},
      {"EndStretchFactorLongitudinal", kReal, 0},
      {"StartStretchFactorLateral", kReal, 0},
      {"EndStretchFactorLateral", kReal, 0}}},
    // Drafts and tweaks.
    {"KWFeatTweak::WFeatureTweak", rec<&KWFeatureTweak::getClassRtti>, {kObj}, {}},
    {"KWFeatTweak::Draft", rec<&KDraft::getClassRtti>, {kCommon}, {}},
    {"KWFeatTweak::DraftAngle", kDraftAngle, {kCommon}, {}},
    {"KWFeatTweak::DraftAngleConstant",
     rec<&KDraftAngleConstant::getClassRtti>,
     {kDraftAngle},
     {{"Value", kReal, 0}}},
    {"KWFeatTweak::DraftAngleVariable",
     rec<&KDraftAngleVariable::getClassRtti>,
     {kDraftAngle},
     {{"Points", rec<&KDraftAnglePointList::getClassRtti>, 0}}},
    {"KWFeatTweak::DraftAnglePoint",
     rec<&KDraftAnglePoint::getClassRtti>,
     {kCommon},
     {{"Face", kFace, 0}, {"Point", rec<&KPointUV::getClassRtti>, 0}, {"Value", kReal, 0}}},
    {"KWFeatTweak::DraftInvariantObject", kInvariant, {kCommon}, {}},
    {"KWFeatTweak::DraftInvariantPlane",
     rec<&KDraftInvariantPlane::getClassRtti>,
     {kInvariant},
     {{"Plane", kFace, 0}}},
    {"KWFeatTweak::DraftInvariantCurve",
     rec<&KDraftInvariantCurve::getClassRtti>,
     {kInvariant},
     {{"CurveChain", rec<&KCurveList::getClassRtti>, 0}}},
};

TEST(FeatureBuilderRecords, EveryRecordIsInTheMapOnceTheLibraryIsLoaded) {
    expectInMapAtLoad(kEnums);
    expectInMapAtLoad(kLists);
    expectInMapAtLoad(kClasses);
}

TEST(FeatureBuilderRecords, EnumeratorsByPosition) {
    for (const EnumRow& c : kEnums)
        expectEnum(c);
    EXPECT_EQ(KCUT, 2);
    EXPECT_EQ(KROUND_CORNER_SWEEP, 3);
    EXPECT_EQ(KCHAMFER_PLANE, 1);
    EXPECT_EQ(KSKIN_NORMAL_TO_FACE, 2);
    EXPECT_EQ(KPREVIOUS_SOLUTION, 2);
}

TEST(FeatureBuilderRecords, ListsWithTheirElementTypes) {
    for (const ListRow& c : kLists)
        expectList(c);
}

TEST(FeatureBuilderRecords, ClassesWithTheirParentsAndAttributes) {
    for (const ClassRow& c : kClasses)
        expectClass(c);
}

// Skin controls whose every getter answers a value of its own.
class SkinControls : public virtual KSkinControls {
public:
    void* _CastToImpl() override { return this; }
    double GetStartStretchFactorLongitudinal() override { return 1.5; }
    void SetStartStretchFactorLongitudinal(double) override {}
    double GetEndStretchFactorLongitudinal() override { return 2.5; }
    void SetEndStretchFactorLongitudinal(double) override {}
    double GetStartStretchFactorLateral() override { return 3.5; }
    void SetStartStretchFactorLateral(double) override {}
    double GetEndStretchFactorLateral() override { return 4.5; }
    void SetEndStretchFactorLateral(double) override {}
    KSkinBoundaryCondition GetStartBoundaryTypeLongitudinal() override {
        return KSKIN_TANGENT_TO_FACE;
    }
    void SetStartBoundaryTypeLongitudinal(KSkinBoundaryCondition) override {}
    KSkinBoundaryCondition GetEndBoundaryTypeLongitudinal() override {
        return KSKIN_NORMAL_TO_FACE;
    }
    void SetEndBoundaryTypeLongitudinal(KSkinBoundaryCondition) override {}
    KSkinBoundaryCondition GetStartBoundaryTypeLateral() override { return KSKIN_FREE; }
    void SetStartBoundaryTypeLateral(KSkinBoundaryCondition) override {}
    KSkinBoundaryCondition GetEndBoundaryTypeLateral() override { return KSKIN_TANGENT_TO_FACE; }
    void SetEndBoundaryTypeLateral(KSkinBoundaryCondition) override {}
    xrchandle<KFace> GetStartFaceLongitudinal() override { return xrchandle<KFace>(); }
    void SetStartFaceLongitudinal(xrchandle<KFace>) override {}
    xrchandle<KFace> GetEndFaceLongitudinal() override { return xrchandle<KFace>(); }
    void SetEndFaceLongitudinal(xrchandle<KFace>) override {}
    xrchandle<KFace> GetStartFaceLateral() override { return xrchandle<KFace>(); }
    void SetStartFaceLateral(xrchandle<KFace>) override {}
    xrchandle<KFace> GetEndFaceLateral() override { return xrchandle<KFace>(); }
    void SetEndFaceLateral(xrchandle<KFace>) override {}
};

TEST(FeatureBuilderAttributes, SkinControlsReadEachSettingThroughItsGetter) {
    xrchandle<SkinControls> skin(new SkinControls);
    xobject* o = skin.GetPtr();
    const struct {
        const char* name;
        int32_t value;
    } kinds[] = {{"StartBoundaryTypeLongitudinal", 1},
                 {"EndBoundaryTypeLongitudinal", 2},
                 {"StartBoundaryTypeLateral", 0},
                 {"EndBoundaryTypeLateral", 1}};
    for (const auto& c : kinds) {
        xany value = o->getAttribute(c.name);
        EXPECT_EQ(value.getKind(), xany::XANY_INT) << c.name;
        EXPECT_EQ(value.getInt(), c.value) << c.name;
    }
    const struct {
        const char* name;
        double value;
    } factors[] = {{"StartStretchFactorLongitudinal", 1.5},
                   {"EndStretchFactorLongitudinal", 2.5},
                   {"StartStretchFactorLateral", 3.5},
                   {"EndStretchFactorLateral", 4.5}};
    for (const auto& c : factors) {
        xany value = o->getAttribute(c.name);
        EXPECT_EQ(value.getKind(), xany::XANY_REAL) << c.name;
        EXPECT_EQ(value.getReal(), c.value) << c.name;
    }
    for (const char* face :
         {"StartFaceLongitudinal", "EndFaceLongitudinal", "StartFaceLateral", "EndFaceLateral"}) {
        xany value = o->getAttribute(face);
        EXPECT_EQ(value.getKind(), xany::XANY_OBJECT) << face;
        EXPECT_EQ(value.getObject(), nullptr) << face;
    }
}

struct Point : KPoint3D {
    Point(double px, double py, double pz) {
        x = px;
        y = py;
        z = pz;
    }
};

class LoftControls : public virtual KLoftControls {
public:
    xrchandle<KPoint3D> start{new Point(1, 2, 3)};
    void* _CastToImpl() override { return this; }
    double GetStartAngle() override { return 0.25; }
    void SetStartAngle(double) override {}
    double GetStartStretchFactor() override { return 0.5; }
    void SetStartStretchFactor(double) override {}
    double GetEndAngle() override { return 0.75; }
    void SetEndAngle(double) override {}
    double GetEndStretchFactor() override { return 1.25; }
    void SetEndStretchFactor(double) override {}
    xrchandle<KPoint3D> GetStartPoint() override { return start; }
    void SetStartPoint(xrchandle<KPoint3D> p) override { start = p; }
    xrchandle<KPoint3D> GetEndPoint() override { return xrchandle<KPoint3D>(); }
    void SetEndPoint(xrchandle<KPoint3D>) override {}
    bool GetPeriodicity() override { return true; }
    void SetPeriodicity(bool) override {}
};

TEST(FeatureBuilderAttributes, LoftControlsReadPointsAsObjects) {
    xrchandle<LoftControls> loft(new LoftControls);
    xobject* o = loft.GetPtr();
    EXPECT_EQ(o->getAttribute("StartAngle").getReal(), 0.25);
    EXPECT_EQ(o->getAttribute("StartStretchFactor").getReal(), 0.5);
    EXPECT_EQ(o->getAttribute("EndAngle").getReal(), 0.75);
    EXPECT_EQ(o->getAttribute("EndStretchFactor").getReal(), 1.25);
    xany periodic = o->getAttribute("Periodicity");
    EXPECT_EQ(periodic.getKind(), xany::XANY_BOOL);
    EXPECT_EQ(periodic.getBool(), 1);

    int32_t before = loft->start->refCount();
    {
        xany start = o->getAttribute("StartPoint");
        ASSERT_EQ(start.getKind(), xany::XANY_OBJECT);
        ASSERT_EQ(start.getObject(), static_cast<xobject*>(loft->start.GetPtr()));
        EXPECT_EQ(KPoint3D::cast(start.getObject())->z, 3.0);
        EXPECT_EQ(loft->start->refCount(), before + 1);
    }
    EXPECT_EQ(loft->start->refCount(), before);
    xany end = o->getAttribute("EndPoint");
    EXPECT_EQ(end.getKind(), xany::XANY_OBJECT);
    EXPECT_EQ(end.getObject(), nullptr);
}

class VariableRadius : public virtual KVariableRadiusDef {
public:
    xrchandle<KRadiusPointList> points{KRadiusPointList::create()};
    void* _CastToImpl() override { return this; }
    xrchandle<KRadiusPointList> GetPointList() override { return points; }
    xrchandle<KCurveEvaluatorList> GetCurveList() override {
        return xrchandle<KCurveEvaluatorList>();
    }
};

TEST(FeatureBuilderAttributes, VariableRadiusReadsItsListsAndIsNoConstantRadius) {
    xrchandle<VariableRadius> radius(new VariableRadius);
    xobject* o = radius.GetPtr();
    xany points = o->getAttribute("PointList");
    ASSERT_EQ(points.getObject(), static_cast<xobject*>(radius->points.GetPtr()));
    EXPECT_EQ(points.getObject()->giveRtti(), KRadiusPointList::getClassRtti());
    xany curves = o->getAttribute("CurveList");
    EXPECT_EQ(curves.getKind(), xany::XANY_OBJECT);
    EXPECT_EQ(curves.getObject(), nullptr);

    EXPECT_EQ(KRoundRadiusDef::cast(o), static_cast<KRoundRadiusDef*>(radius.GetPtr()));
    // A variable radius is no constant radius.
    EXPECT_EQ(mismatchOf([&] { KConstantRadiusDef::cast(o); }), "KWFeatRound::ConstantRadiusDef");
    // Only the writable feature classes are KObj.
    EXPECT_EQ(o->dyndowncast(KObj::getClassRtti()), nullptr);
}

class FaceFace : public virtual KFaceFaceDescriptor {
public:
    bool autoblend = true;
    void* _CastToImpl() override { return this; }
    xrchandle<KFaceList> GetTerminatingFaces() override { return xrchandle<KFaceList>(); }
    void SetTerminatingFaces(xrchandle<KFaceList>) override {}
    bool GetAutoblend() override { return autoblend; }
    void SetAutoblend(bool v) override { autoblend = v; }
    xrchandle<KFace> GetFace0() override { return xrchandle<KFace>(); }
    xrchandle<KFace> GetFace1() override { return xrchandle<KFace>(); }
};

TEST(FeatureBuilderAttributes, DescriptorKindsReachTheRootsAttributesThroughTheParent) {
    xrchandle<FaceFace> descriptor(new FaceFace);
    xobject* o = descriptor.GetPtr();
    xany autoblend = o->getAttribute("Autoblend");
    EXPECT_EQ(autoblend.getKind(), xany::XANY_BOOL);
    EXPECT_EQ(autoblend.getBool(), 1);
    descriptor->autoblend = false;
    EXPECT_EQ(o->getAttribute("Autoblend").getBool(), 0);
    xany faces = o->getAttribute("TerminatingFaces");
    EXPECT_EQ(faces.getKind(), xany::XANY_OBJECT);
    EXPECT_EQ(faces.getObject(), nullptr);
    EXPECT_EQ(o->getAttribute("Face1").getObject(), nullptr);
}

} // namespace
