// Type records of the analysis and triangulation interfaces: the registered names, parents,
// attributes and list elements that clients and the journal rely on, and attributes read by
// name through small implementation objects.
#include <quarnel.h>

#include <qb/kfactories.h>
#include <qb/xany.h>
#include <qb/xrtti.h>

#include <qb_test/records.h>

#include <gtest/gtest.h>

namespace {

using namespace qb_test;

const RecordFn real = rec<&cipGetRtti_real>;

TEST(AnalysisRecords, Classes) {
    const RecordFn common = rec<&KCommon::getClassRtti>;
    const ClassRow cases[] = {
        {"KAnalysis::Analysis", rec<&KAnalysis::getClassRtti>, {common}, {}},
        {"KAnalysis::MassProperties",
         rec<&KMassProperties::getClassRtti>,
         {common},
         {{"Volume", real, 0},
          {"SurfaceArea", real, 0},
          {"Mass", real, 0},
          {"CGCsys", rec<&KCsys::getClassRtti>, 0},
          {"InertiaTensor", rec<&KMatrix3D::getClassRtti>, 0},
          {"MomentsOfInertia", rec<&KVector3D::getClassRtti>, 0},
          {"RadiiOfGyration", rec<&KVector3D::getClassRtti>, 0},
          {"RotationAngles", rec<&KVector3D::getClassRtti>, 0}}},
        {"KAnalysis::Interference",
         rec<&KInterference::getClassRtti>,
         {common},
         {{"Component0", named<"KSession::Component">, 0},
          {"Component1", named<"KSession::Component">, 0}}},
        {"KAnalysis::Clearance",
         rec<&KClearance::getClassRtti>,
         {common},
         {{"Distance", real, 0},
          {"Point0", rec<&KPoint3D::getClassRtti>, 0},
          {"Point1", rec<&KPoint3D::getClassRtti>, 0}}},
        {"KAnalysis::InterferenceResult",
         rec<&KInterferenceResult::getClassRtti>,
         {common},
         {{"Curves", named<"KGeometry::CurveDefList">, 0}}},
        {"KAnalysis::InterferenceVolume",
         rec<&KInterferenceVolume::getClassRtti>,
         {named<"KAnalysis::InterferenceResult">},
         {{"Body", named<"KItem::Body">, 0}, {"Volume", real, 0}}},
        {"KTriangulator::Triangulator",
         rec<&KTriangulator::getClassRtti>,
         {common},
         {{"AngularTolerance", real, 0},
          {"PlanarTolerance", real, 0},
          {"TessellationTolerance", real, 0},
          {"UDirMaxTriangleStepSize", real, 0},
          {"VDirMaxTriangleStepSize", real, 0}}},
        {"KTriangulator::TriangulationVertex",
         rec<&KTriangulationVertex::getClassRtti>,
         {common},
         {{"XYZ", rec<&KPoint3D::getClassRtti>, 0}, {"Faces", named<"KItem::FaceList">, 0}}},
        {"KTriangulator::Facet", rec<&KFacet::getClassRtti>, {common}, {}},
        {"KTriangulator::FaceTriangulation", rec<&KFaceTriangulation::getClassRtti>, {common}, {}},
        {"KTriangulator::EdgeSegment",
         rec<&KEdgeSegment::getClassRtti>,
         {common},
         {{"Start", named<"KTriangulator::TriangulationVertex">, 0},
          {"End", named<"KTriangulator::TriangulationVertex">, 0}}},
        {"KTriangulator::TriangleStrip", rec<&KTriangleStrip::getClassRtti>, {common}, {}},
        {"KTriangulator::BodyTriangulation", rec<&KBodyTriangulation::getClassRtti>, {common}, {}},
    };
    for (const auto& c : cases)
        expectClass(c);
}

TEST(AnalysisRecords, Lists) {
    expectList(
        listOf<KInterferenceList>("KAnalysis::InterferenceList", named<"KAnalysis::Interference">));
    expectList(listOf<KTriangulationVertexList>("KTriangulator::TriangulationVertexList",
                                                named<"KTriangulator::TriangulationVertex">));
    expectList(listOf<KFacetList>("KTriangulator::FacetList", named<"KTriangulator::Facet">));
    expectList(listOf<KFaceTriangulationList>("KTriangulator::FaceTriangulationList",
                                              named<"KTriangulator::FaceTriangulation">));
    expectList(listOf<KEdgeSegmentList>("KTriangulator::EdgeSegmentList",
                                        named<"KTriangulator::EdgeSegment">));
    expectList(listOf<KTriangleStripList>("KTriangulator::TriangleStripList",
                                          named<"KTriangulator::TriangleStrip">));
}

// Mass properties whose getters answer distinct values, so that a name read through the wrong
// getter shows.
class TestMassProperties : public KMassProperties {
public:
    xrchandle<KCsys> cg = kkCsys::Create();
    xrchandle<KMatrix3D> tensor = KCreateMatrix3D(1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1);
    xrchandle<KVector3D> moments = KCreateVector3D(1, 2, 3);
    xrchandle<KVector3D> radii = KCreateVector3D(4, 5, 6);
    xrchandle<KVector3D> angles = KCreateVector3D(7, 8, 9);

    void* _CastToImpl() override { return this; }
    double GetVolume() override { return 1.5; }
    double GetSurfaceArea() override { return 2.5; }
    double GetMass() override { return 3.5; }
    xrchandle<KCsys> GetCGCsys() override { return cg; }
    xrchandle<KMatrix3D> GetInertiaTensor() override { return tensor; }
    xrchandle<KVector3D> GetMomentsOfInertia() override { return moments; }
    xrchandle<KVector3D> GetRadiiOfGyration() override { return radii; }
    xrchandle<KVector3D> GetRotationAngles() override { return angles; }
};

TEST(AnalysisAttributes, MassPropertiesReadEachGetter) {
    xrchandle<TestMassProperties> props(new TestMassProperties);
    EXPECT_EQ(props->getAttribute("Volume").getReal(), 1.5);
    EXPECT_EQ(props->getAttribute("SurfaceArea").getReal(), 2.5);
    EXPECT_EQ(props->getAttribute("Mass").getReal(), 3.5);
    const std::pair<const char*, xobject*> objects[] = {
        {"CGCsys", props->cg.GetPtr()},
        {"InertiaTensor", props->tensor.GetPtr()},
        {"MomentsOfInertia", props->moments.GetPtr()},
        {"RadiiOfGyration", props->radii.GetPtr()},
        {"RotationAngles", props->angles.GetPtr()},
    };
    for (const auto& [name, object] : objects) {
        xany value = props->getAttribute(name);
        EXPECT_EQ(value.getKind(), xany::XANY_OBJECT) << name;
        EXPECT_EQ(value.getObject(), object) << name;
    }
}

class TestClearance : public KClearance {
public:
    xrchandle<KPoint3D> near = KCreatePoint3D(1, 2, 3);

    void* _CastToImpl() override { return this; }
    bool IsInterference() override { return true; }
    double GetDistance() override { return 0.25; }
    xrchandle<KPoint3D> GetPoint0() override { return near; }
    xrchandle<KPoint3D> GetPoint1() override { return xrchandle<KPoint3D>(); }
};

TEST(AnalysisAttributes, ClearanceDistanceIsTheSecondOperationNotTheFirst) {
    xrchandle<TestClearance> clearance(new TestClearance);
    xany distance = clearance->getAttribute("Distance");
    EXPECT_EQ(distance.getKind(), xany::XANY_REAL);
    EXPECT_EQ(distance.getReal(), 0.25);
    EXPECT_EQ(clearance->getAttribute("Point0").getObject(), clearance->near.GetPtr());
    // No point handed back reads as a value holding the null object, not as an error.
    xany none = clearance->getAttribute("Point1");
    EXPECT_EQ(none.getKind(), xany::XANY_OBJECT);
    EXPECT_EQ(none.getObject(), nullptr);
    EXPECT_EQ(clearance->giveRtti()->findAttribute("IsInterference"), nullptr);
}

class TestInterferenceVolume : public KInterferenceVolume {
public:
    xrchandle<KCurveDefList> curves{KCurveDefList::create()};

    void* _CastToImpl() override { return this; }
    xrchandle<KCurveDefList> GetCurves() override { return curves; }
    xrchandle<KBody> GetBody() override { return xrchandle<KBody>(); }
    double GetVolume() override { return 42.0; }
};

TEST(AnalysisAttributes, InterferenceVolumeReadsItsOwnAndItsParentsAttributes) {
    xrchandle<TestInterferenceVolume> volume(new TestInterferenceVolume);
    EXPECT_EQ(volume->getAttribute("Volume").getReal(), 42.0);
    // "Curves" belongs to the interference result, the volume's parent.
    xany curves = volume->getAttribute("Curves");
    EXPECT_EQ(curves.getObject(), volume->curves.GetPtr());
    EXPECT_NE(KCurveDefList::cast(curves.getObject()), nullptr);
    EXPECT_EQ(volume->getAttribute("Body").getObject(), nullptr);
}

class TestVertex : public KTriangulationVertex {
public:
    xrchandle<KPoint3D> xyz = KCreatePoint3D(0.5, 1.5, 2.5);
    xrchandle<KFaceList> faces{KFaceList::create()};

    void* _CastToImpl() override { return this; }
    xrchandle<KPointUV> GetPointUV(xrchandle<KFace>) override { return xrchandle<KPointUV>(); }
    xrchandle<KVector3D> GetFaceNormal(xrchandle<KFace>) override { return xrchandle<KVector3D>(); }
    xrchandle<KPoint3D> GetXYZ() override { return xyz; }
    xrchandle<KFaceList> GetFaces() override { return faces; }
};

class TestEdgeSegment : public KEdgeSegment {
public:
    xrchandle<KTriangulationVertex> start{new TestVertex};
    xrchandle<KTriangulationVertex> end{new TestVertex};

    void* _CastToImpl() override { return this; }
    xrchandle<KTriangulationVertex> GetStart() override { return start; }
    xrchandle<KTriangulationVertex> GetEnd() override { return end; }
    xrchandle<KEdge> GetEdge() override { return xrchandle<KEdge>(); }
};

TEST(AnalysisAttributes, EdgeSegmentEndsAreItsVertices) {
    xrchandle<TestEdgeSegment> segment(new TestEdgeSegment);
    xobject* start = segment->getAttribute("Start").getObject();
    xobject* end = segment->getAttribute("End").getObject();
    EXPECT_EQ(KTriangulationVertex::cast(start), segment->start.GetPtr());
    EXPECT_EQ(KTriangulationVertex::cast(end), segment->end.GetPtr());
    // The segment's edge is no attribute.
    EXPECT_EQ(segment->giveRtti()->findAttribute("Edge"), nullptr);
}

TEST(AnalysisAttributes, VertexFacesAreAListThatItsOwnRecordCounts) {
    xrchandle<TestVertex> vertex(new TestVertex);
    EXPECT_EQ(vertex->getAttribute("XYZ").getObject(), vertex->xyz.GetPtr());
    xany faces = vertex->getAttribute("Faces");
    ASSERT_EQ(faces.getObject(), vertex->faces.GetPtr());
    xrttisequence* record = xrttisequence::softcast(faces.getObject()->giveRtti());
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->getName(), "KItem::FaceList");
    EXPECT_EQ(record->getCount(faces.getObject()), 0);
}

} // namespace
