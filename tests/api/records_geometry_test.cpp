// Type records of the geometry namespace: the curve and surface definitions, their evaluators,
// the edge definition, the intersection points, the evaluation callbacks, the lists and the two
// type enumerations; and attributes read by name through small implementation objects.
#include <quarnel.h>

#include <qb/kfactories.h>
#include <qb/xany.h>
#include <qb/xrtti.h>

#include <qb_test/records.h>
#include <qb_test/records_objects.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using namespace qb_test;

constexpr int kFlagged = 1;

TEST(GeometryRecords, ClassesNameTheirParentsAndAttributesInOrder) {
    const RecordFn real = rec<&cipGetRtti_real>;
    const RecordFn integer = rec<&cipGetRtti_int>;
    const RecordFn reals = rec<&xrealsequence::getClassRtti>;
    const RecordFn points = rec<&KPoint3DList::getClassRtti>;
    const RecordFn vectors = rec<&KVector3DList::getClassRtti>;
    const RecordFn csys = rec<&KCsys::getClassRtti>;
    const RecordFn curve_def = rec<&KCurveDef::getClassRtti>;
    const RecordFn common = rec<&KCommon::getClassRtti>;
    const RecordFn surface = rec<&KSurface::getClassRtti>;
    const RecordFn ccommon = rec<&KCCommon::getClassRtti>;

    const ClassRow rows[] = {
        {"KGeometry::Measurable", rec<&KMeasurable::getClassRtti>, {}, {}},
        {"KGeometry::CurveEvaluator",
         rec<&KCurveEvaluator::getClassRtti>,
         {rec<&KMeasurable::getClassRtti>},
         {}},
        {"KGeometry::CurveDef",
         curve_def,
         {common, rec<&KCurveEvaluator::getClassRtti>},
         {{"Traversal", rec<&cipGetRtti_KTraversal>, 0}, {"Index", integer, 0}}},
        {"KGeometry::Arc",
         rec<&KArc::getClassRtti>,
         {curve_def},
         {{"End0", real, 0}, {"End1", real, 0}, {"Radius", real, 0}}},
        {"KGeometry::Line",
         rec<&KLine::getClassRtti>,
         {curve_def},
         {{"End0", rec<&KPoint3D::getClassRtti>, 0}, {"End1", rec<&KPoint3D::getClassRtti>, 0}}},
        {"KGeometry::Spline",
         rec<&KSpline::getClassRtti>,
         {curve_def},
         {{"Points", points, 0}, {"Tangents", vectors, 0}, {"Parameters", reals, 0}}},
        {"KGeometry::Bspline",
         rec<&KBspline::getClassRtti>,
         {curve_def},
         {{"Degree", integer, 0},
          {"Parameters", reals, 0},
          {"Weights", reals, kFlagged},
          {"Points", points, 0}}},
        {"KGeometry::CompositeCurve", rec<&KCompositeCurve::getClassRtti>, {curve_def}, {}},
        {"KGeometry::SurfaceCurve",
         rec<&KSurfaceCurve::getClassRtti>,
         {curve_def},
         {{"CurveDef", curve_def, 0},
          {"ReferenceSurface", surface, 0},
          {"Transform", rec<&KMatrix3D::getClassRtti>, 0}}},
        {"KGeometry::SurfaceEvaluator",
         rec<&KSurfaceEvaluator::getClassRtti>,
         {rec<&KMeasurable::getClassRtti>},
         {}},
        {"KGeometry::Surface", surface, {common, rec<&KSurfaceEvaluator::getClassRtti>}, {}},
        {"KGeometry::Plane", rec<&KPlane::getClassRtti>, {surface}, {}},
        {"KGeometry::Cylinder", rec<&KCylinder::getClassRtti>, {surface}, {{"Radius", real, 0}}},
        {"KGeometry::Cone", rec<&KCone::getClassRtti>, {surface}, {{"HalfAngle", real, 0}}},
        {"KGeometry::Torus",
         rec<&KTorus::getClassRtti>,
         {surface},
         {{"R0", real, 0}, {"R1", real, 0}}},
        {"KGeometry::Revolved",
         rec<&KRevolved::getClassRtti>,
         {surface},
         {{"CurveDef", curve_def, 0}}},
        {"KGeometry::Splsrf",
         rec<&KSplsrf::getClassRtti>,
         {surface},
         {{"UParameters", reals, 0},
          {"VParameters", reals, 0},
          {"Points", points, 0},
          {"UTangents", vectors, 0},
          {"VTangents", vectors, 0},
          {"MixedDerivatives", vectors, 0}}},
        {"KGeometry::Bsplsrf",
         rec<&KBsplsrf::getClassRtti>,
         {surface},
         {{"UDegree", integer, 0},
          {"VDegree", integer, 0},
          {"UParameters", reals, 0},
          {"VParameters", reals, 0},
          {"Points", points, 0},
          {"Weights", reals, kFlagged}}},
        {"KGeometry::TabulatedCylsrf",
         rec<&KTabulatedCylsrf::getClassRtti>,
         {surface},
         {{"Csys", csys, 0}, {"Curve", curve_def, 0}}},
        {"KGeometry::Ruledsrf",
         rec<&KRuledsrf::getClassRtti>,
         {surface},
         {{"Csys", csys, 0},
          {"Curve1", curve_def, 0},
          {"Curve2", curve_def, 0},
          {"Height", real, 0}}},
        {"KGeometry::CylindricalSplsrf",
         rec<&KCylindricalSplsrf::getClassRtti>,
         {surface},
         {{"Csys", csys, 0}, {"Splsrf", rec<&KSplsrf::getClassRtti>, 0}}},
        {"KGeometry::GenericSurface", rec<&KGenericSurface::getClassRtti>, {surface}, {}},
        {"KGeometry::EdgeDef",
         rec<&KEdgeDef::getClassRtti>,
         {common, rec<&KCurveEvaluator::getClassRtti>},
         {}},
        {"KGeometry::Ellipse",
         rec<&KEllipse::getClassRtti>,
         {curve_def},
         {{"C0", real, 0}, {"C1", real, 0}, {"End0", real, 0}, {"End1", real, 0}}},
        {"KGeometry::Parabola",
         rec<&KParabola::getClassRtti>,
         {curve_def},
         {{"C0", real, 0}, {"End0", real, 0}, {"End1", real, 0}}},
        {"KGeometry::Hyperbola",
         rec<&KHyperbola::getClassRtti>,
         {curve_def},
         {{"C0", real, 0}, {"C1", real, 0}, {"End0", real, 0}, {"End1", real, 0}}},
        {"KGeometry::GenericCurve", rec<&KGenericCurve::getClassRtti>, {curve_def}, {}},
        {"KGeometry::CurveIntersectionPoint",
         rec<&KCurveIntersectionPoint::getClassRtti>,
         {common},
         {{"Curve0", curve_def, 0},
          {"Curve1", curve_def, 0},
          {"Parameter0", real, 0},
          {"Parameter1", real, 0}}},
        {"KGeometry::SurfaceIntersectionPoint",
         rec<&KSurfaceIntersectionPoint::getClassRtti>,
         {common},
         {{"Surface", surface, 0},
          {"Curve", curve_def, 0},
          {"PointUV", rec<&KPointUV::getClassRtti>, 0},
          {"Parameter", real, 0}}},
        {"KGeometry::CCurveDefFunction", rec<&KCCurveDefFunction::getClassRtti>, {ccommon}, {}},
        {"KGeometry::CSurfaceFunction", rec<&KCSurfaceFunction::getClassRtti>, {ccommon}, {}},
        {"KGeometry::CEdgeDefFunction", rec<&KCEdgeDefFunction::getClassRtti>, {ccommon}, {}},
    };
    for (const ClassRow& row : rows)
        expectClass(row);
}

TEST(GeometryRecords, ListsNameTheirElements) {
    const ListRow rows[] = {
        listOf<KCurveDefList>("KGeometry::CurveDefList", rec<&KCurveDef::getClassRtti>),
        listOf<KEdgeDefList>("KGeometry::EdgeDefList", rec<&KEdgeDef::getClassRtti>),
        listOf<KCurveIntersectionPointList>("KGeometry::CurveIntersectionPointList",
                                            rec<&KCurveIntersectionPoint::getClassRtti>),
        listOf<KSurfaceIntersectionPointList>("KGeometry::SurfaceIntersectionPointList",
                                              rec<&KSurfaceIntersectionPoint::getClassRtti>),
        listOf<KCurveEvaluatorList>("KGeometry::CurveEvaluatorList",
                                    rec<&KCurveEvaluator::getClassRtti>),
    };
    for (const ListRow& row : rows)
        expectList(row);
}

TEST(GeometryRecords, EnumeratorsInValueOrder) {
    expectEnum({"KGeometry::CurveType",
                rec<&cipGetRtti_KCurveType>,
                {"KCRV_LINE", "KCRV_ARC", "KCRV_ELLIPSE", "KCRV_HYPERBOLA", "KCRV_PARABOLA",
                 "KCRV_SPLINE", "KCRV_B_SPLINE", "KCRV_COMPOSITE", "KCRV_SURFACE", "KCRV_OTHER"}});
    expectEnum({"KGeometry::SurfaceType",
                rec<&cipGetRtti_KSurfaceType>,
                {"KSRF_PLANE", "KSRF_CYLINDER", "KSRF_CONE", "KSRF_TORUS", "KSRF_SPLINE",
                 "KSRF_FILLET", "KSRF_RULED", "KSRF_REVOLVED", "KSRF_TABULATED_CYLINDER",
                 "KSRF_B_SPLINE", "KSRF_FOREIGN", "KSRF_OFFSET_CONE", "KSRF_CYLINDRICAL_SPLINE",
                 "KSRF_HUGE_B_SPLINE", "KSRF_SPLINE_2DER", "KSRF_OTHER"}});
    // The constants the interface answers in are those positions.
    EXPECT_EQ(KCRV_SURFACE, 8);
    EXPECT_EQ(KSRF_OTHER, 15);
}

// ---- attributes read by name ----

class TestArc : public CurveDefOps<KArc> {
public:
    double end0 = 0.25, end1 = 0.75, radius = 2.5;
    double GetEnd0() override { return end0; }
    double GetEnd1() override { return end1; }
    double GetRadius() override { return radius; }
    xrchandle<KCsys> GetCsys() override { return {}; }
};

class TestLine : public CurveDefOps<KLine> {
public:
    xrchandle<KPoint3D> end0 = KCreatePoint3D(1, 2, 3);
    xrchandle<KPoint3D> GetEnd0() override { return end0; }
    xrchandle<KPoint3D> GetEnd1() override { return {}; }
};

class TestBspline : public CurveDefOps<KBspline> {
public:
    xrchandle<xrealsequence> weights;
    int32_t GetDegree() override { return 3; }
    xrchandle<xrealsequence> GetParameters() override { return {}; }
    xrchandle<xrealsequence> GetWeights() override { return weights; }
    xrchandle<KPoint3DList> GetPoints() override { return {}; }
};

class TestSplsrf : public SurfaceOps<KSplsrf> {
public:
    xrchandle<xrealsequence> GetUParameters() override { return {}; }
    xrchandle<xrealsequence> GetVParameters() override { return {}; }
    xrchandle<KPoint3DList> GetPoints() override { return {}; }
    xrchandle<KVector3DList> GetUTangents() override { return {}; }
    xrchandle<KVector3DList> GetVTangents() override { return {}; }
    xrchandle<KVector3DList> GetMixedDerivatives() override { return {}; }
};

class TestCylindricalSplsrf : public SurfaceOps<KCylindricalSplsrf> {
public:
    xrchandle<KSplsrf> splsrf{new TestSplsrf};
    xrchandle<KCsys> GetCsys() override { return {}; }
    xrchandle<KSplsrf> GetSplsrf() override { return splsrf; }
};

class TestSurfacePoint : public CommonOps<KSurfaceIntersectionPoint> {
public:
    xrchandle<KSurface> surface{new TestCylindricalSplsrf};
    xrchandle<KSurface> GetSurface() override { return surface; }
    xrchandle<KCurveDef> GetCurve() override { return {}; }
    xrchandle<KPointUV> GetPointUV() override { return KCreatePointUV(0.5, 0.125); }
    double GetParameter() override { return -4.5; }
};

class TestEdgeDef : public EdgeDefOps<KEdgeDef> {};

TEST(GeometryAttributes, ArcReadsRealsAndItsCurveDefinitionsIndexAndTraversal) {
    xrchandle<TestArc> arc(new TestArc);
    arc->traversal = KTRAVERSAL_REVERSED;
    arc->index = 6;
    const struct {
        const char* name;
        double value;
    } reals[] = {{"End0", 0.25}, {"End1", 0.75}, {"Radius", 2.5}};
    for (const auto& r : reals) {
        xany value = arc->getAttribute(r.name);
        ASSERT_EQ(value.getKind(), xany::XANY_REAL) << r.name;
        EXPECT_EQ(value.getReal(), r.value) << r.name;
    }
    // The curve definition's attributes reach the arc through its parent's record; the
    // enumeration reads as the integer of its enumerator.
    xany traversal = arc->getAttribute("Traversal");
    ASSERT_EQ(traversal.getKind(), xany::XANY_INT);
    EXPECT_EQ(traversal.getInt(), 1);
    xany index = arc->getAttribute("Index");
    ASSERT_EQ(index.getKind(), xany::XANY_INT);
    EXPECT_EQ(index.getInt(), 6);
}

TEST(GeometryAttributes, ReservedValuesReadAsUnsetOrNull) {
    xrchandle<TestArc> arc(new TestArc);
    arc->end0 = 9e125;
    arc->radius = 1e126;
    arc->index = std::numeric_limits<int32_t>::min();
    EXPECT_TRUE(arc->getAttribute("End0").isUnset());
    EXPECT_TRUE(arc->getAttribute("Radius").isNull());
    EXPECT_TRUE(arc->getAttribute("Index").isNull());
}

TEST(GeometryAttributes, SameNameOtherTypeOnALine) {
    xrchandle<TestLine> line(new TestLine);
    xany end0 = line->getAttribute("End0");
    ASSERT_EQ(end0.getKind(), xany::XANY_OBJECT);
    EXPECT_EQ(end0.getObject(), static_cast<xobject*>(line->end0.GetPtr()));
    xany end1 = line->getAttribute("End1");
    ASSERT_EQ(end1.getKind(), xany::XANY_OBJECT);
    EXPECT_EQ(end1.getObject(), nullptr);
}

TEST(GeometryAttributes, BsplineWeightsAreTheSequenceItselfOrANullObject) {
    xrchandle<TestBspline> curve(new TestBspline);
    xany none = curve->getAttribute("Weights");
    ASSERT_EQ(none.getKind(), xany::XANY_OBJECT);
    EXPECT_EQ(none.getObject(), nullptr);

    curve->weights = xrchandle<xrealsequence>(xrealsequence::create());
    int32_t before = curve->weights->refCount();
    {
        xany weights = curve->getAttribute("Weights");
        ASSERT_EQ(weights.getKind(), xany::XANY_OBJECT);
        EXPECT_EQ(weights.getObject(), static_cast<xobject*>(curve->weights.GetPtr()));
        EXPECT_EQ(curve->weights->refCount(), before + 1); // the value's own reference
    }
    EXPECT_EQ(curve->weights->refCount(), before);
    xany degree = curve->getAttribute("Degree");
    ASSERT_EQ(degree.getKind(), xany::XANY_INT);
    EXPECT_EQ(degree.getInt(), 3);
}

TEST(GeometryAttributes, CylindricalSplineSurfaceHandsOutItsSplineSurfaceNotACopy) {
    xrchandle<TestCylindricalSplsrf> surface(new TestCylindricalSplsrf);
    xany splsrf = surface->getAttribute("Splsrf");
    ASSERT_EQ(splsrf.getKind(), xany::XANY_OBJECT);
    EXPECT_EQ(KSplsrf::softcast(splsrf.getObject()), surface->splsrf.GetPtr());
    EXPECT_EQ(surface->getAttribute("Csys").getObject(), nullptr);
}

TEST(GeometryAttributes, SurfaceIntersectionPointKeepsItsPointAlive) {
    xrchandle<TestSurfacePoint> point(new TestSurfacePoint);
    xany surface = point->getAttribute("Surface");
    EXPECT_EQ(surface.getObject(), static_cast<xobject*>(point->surface.GetPtr()));
    // The point object is held nowhere but in the value once the getter's handle is gone.
    xany uv = point->getAttribute("PointUV");
    KPointUV* held = KPointUV::cast(uv.getObject());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->u, 0.5);
    EXPECT_EQ(held->v, 0.125);
    EXPECT_EQ(point->getAttribute("Parameter").getReal(), -4.5);
}

TEST(GeometryAttributes, AGetterRefusesAnObjectOfAnotherClass) {
    xrchandle<TestLine> line(new TestLine);
    const xrttiattr* radius = KArc::getClassRtti()->findAttribute("Radius");
    ASSERT_NE(radius, nullptr);
    EXPECT_EQ(mismatchOf([&] { (void)radius->getValue(line.GetPtr()); }), "KGeometry::Arc");
}

TEST(GeometryCasts, EdgeDefinitionEvaluatesButIsNoCurveDefinition) {
    xrchandle<TestArc> arc(new TestArc);
    xrchandle<TestLine> line(new TestLine);
    xrchandle<TestEdgeDef> edge(new TestEdgeDef);
    EXPECT_EQ(KCurveDef::cast(arc.GetPtr()), static_cast<KCurveDef*>(arc.GetPtr()));
    EXPECT_EQ(KCurveDef::cast(line.GetPtr()), static_cast<KCurveDef*>(line.GetPtr()));
    EXPECT_EQ(KMeasurable::softcast(line.GetPtr()), static_cast<KMeasurable*>(line.GetPtr()));
    EXPECT_EQ(mismatchOf([&] { KArc::cast(line.GetPtr()); }), "KGeometry::Arc");
    EXPECT_EQ(KCurveEvaluator::softcast(edge.GetPtr()),
              static_cast<KCurveEvaluator*>(edge.GetPtr()));
    EXPECT_EQ(KCurveDef::softcast(edge.GetPtr()), nullptr);
    EXPECT_EQ(KSurface::softcast(arc.GetPtr()), nullptr);
}

} // namespace
