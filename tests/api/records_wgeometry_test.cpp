// Type records of the writable geometry namespace: the writable curve and surface mix-ins, each
// writable kind beside its read-only kind, the writable edge definition and the spline
// parameterisation; a writable kind reads its read-only kind's attributes through its parent.
#include <quarnel.h>

#include <qb/kfactories.h>
#include <qb/xany.h>
#include <qb/xrtti.h>

#include <qb_test/records.h>
#include <qb_test/records_objects.h>

#include <gtest/gtest.h>

#include <qb/kfactories.h>

namespace {

using namespace qb_test;

TEST(WGeometryRecords, EachWritableKindNamesItsReadOnlyKindThenItsMixIn) {
    const RecordFn wcurve = rec<&KWCurveDef::getClassRtti>;
    const RecordFn wsurface = rec<&KWSurface::getClassRtti>;
    // None of the namespace's records carries attributes of its own.
    const ClassRow rows[] = {
        {"KWGeometry::WCurveDef", wcurve, {}, {}},
        {"KWGeometry::WLine", rec<&KWLine::getClassRtti>, {rec<&KLine::getClassRtti>, wcurve}, {}},
        {"KWGeometry::WArc", rec<&KWArc::getClassRtti>, {rec<&KArc::getClassRtti>, wcurve}, {}},
        {"KWGeometry::WParabola",
         rec<&KWParabola::getClassRtti>,
         {rec<&KParabola::getClassRtti>, wcurve},
         {}},
        {"KWGeometry::WSpline",
         rec<&KWSpline::getClassRtti>,
         {rec<&KSpline::getClassRtti>, wcurve},
         {}},
        {"KWGeometry::WBspline",
         rec<&KWBspline::getClassRtti>,
         {rec<&KBspline::getClassRtti>, wcurve},
         {}},
        {"KWGeometry::WCompositeCurve",
         rec<&KWCompositeCurve::getClassRtti>,
         {rec<&KCompositeCurve::getClassRtti>, wcurve},
         {}},
        {"KWGeometry::WSurfaceCurve",
         rec<&KWSurfaceCurve::getClassRtti>,
         {rec<&KSurfaceCurve::getClassRtti>, wcurve},
         {}},
        {"KWGeometry::WEllipse",
         rec<&KWEllipse::getClassRtti>,
         {rec<&KEllipse::getClassRtti>, wcurve},
         {}},
        {"KWGeometry::WHyperbola",
         rec<&KWHyperbola::getClassRtti>,
         {rec<&KHyperbola::getClassRtti>, wcurve},
         {}},
        {"KWGeometry::WSurface", wsurface, {}, {}},
        {"KWGeometry::WPlane",
         rec<&KWPlane::getClassRtti>,
         {rec<&KPlane::getClassRtti>, wsurface},
         {}},
        {"KWGeometry::WCylinder",
         rec<&KWCylinder::getClassRtti>,
         {rec<&KCylinder::getClassRtti>, wsurface},
         {}},
        {"KWGeometry::WCone",
         rec<&KWCone::getClassRtti>,
         {rec<&KCone::getClassRtti>, wsurface},
         {}},
        {"KWGeometry::WTorus",
         rec<&KWTorus::getClassRtti>,
         {rec<&KTorus::getClassRtti>, wsurface},
         {}},
        {"KWGeometry::WRevolved",
         rec<&KWRevolved::getClassRtti>,
         {rec<&KRevolved::getClassRtti>, wsurface},
         {}},
        {"KWGeometry::WSplsrf",
         rec<&KWSplsrf::getClassRtti>,
         {rec<&KSplsrf::getClassRtti>, wsurface},
         {}},
        {"KWGeometry::WBsplsrf",
         rec<&KWBsplsrf::getClassRtti>,
         {rec<&KBsplsrf::getClassRtti>, wsurface},
         {}},
        {"KWGeometry::WTabulatedCylsrf",
         rec<&KWTabulatedCylsrf::getClassRtti>,
         {rec<&KTabulatedCylsrf::getClassRtti>, wsurface},
         {}},
        {"KWGeometry::WRuledsrf",
         rec<&KWRuledsrf::getClassRtti>,
         {rec<&KRuledsrf::getClassRtti>, wsurface},
         {}},
        {"KWGeometry::WCylindricalSplsrf",
         rec<&KWCylindricalSplsrf::getClassRtti>,
         {rec<&KCylindricalSplsrf::getClassRtti>, wsurface},
         {}},
        {"KWGeometry::WEdgeDef", rec<&KWEdgeDef::getClassRtti>, {rec<&KEdgeDef::getClassRtti>}, {}},
    };
    for (const ClassRow& row : rows)
        expectClass(row);
}

TEST(WGeometryRecords, EnumeratorsInValueOrder) {
    expectEnum({"KWGeometry::WSplineParameterization",
                rec<&cipGetRtti_KWSplineParameterization>,
                {"KSPL_CHORDLENGTH", "KSPL_FOLEY", "KSPL_KEEP"}});
    // The intersection kinds are declared beside the writable geometry but registered with the
    // writable items.
    expectEnum({"KWItem::IntersectionType",
                rec<&cipGetRtti_KIntersectionType>,
                {"KINTERSECT_CUT", "KINTERSECT_ADD", "KINTERSECT_SUBTRACT"}});
}

class TestWArc : public WCurveOps<KWArc> {
public:
    double GetEnd0() override { return 0.125; }
    double GetEnd1() override { return 0.875; }
    double GetRadius() override { return 12.5; }
    xrchandle<KCsys> GetCsys() override { return {}; }
    void SetFrom3Points(xrchandle<KPoint3D>, xrchandle<KPoint3D>, xrchandle<KPoint3D>) override {}
    void SetData(xrchandle<KCsys>, double, double, double, KTraversal) override {}
};

class TestWEdgeDef : public EdgeDefOps<KWEdgeDef> {
public:
    void Retessellate(double) override {}
    void Connect(xrchandle<KSurface>, xrchandle<KSurface>, xrchandle<KPointUV>, xrchandle<KPointUV>,
                 xrchandle<KPointUV>, xrchandle<KPointUV>) override {}
    void SetData(xrchandle<KSurface>, xrchandle<KSurface>, xrchandle<KPointUVList>,
                 xrchandle<KPointUVList>) override {}
};

TEST(WGeometryAttributes, WritableArcReadsTheArcsAttributes) {
    xrchandle<TestWArc> arc(new TestWArc);
    arc->index = 3;
    xany radius = arc->getAttribute("Radius");
    ASSERT_EQ(radius.getKind(), xany::XANY_REAL);
    EXPECT_EQ(radius.getReal(), 12.5);
    EXPECT_EQ(arc->getAttribute("End1").getReal(), 0.875);
    EXPECT_EQ(arc->getAttribute("Index").getInt(), 3);
}

TEST(WGeometryCasts, WritableArcIsACurveButNoSurfaceAndEdgeDefinitionIsNoWritableCurve) {
    xrchandle<TestWArc> arc(new TestWArc);
    xobject* object = arc.GetPtr();
    EXPECT_EQ(object->dyndowncast(KCurveDef::getClassRtti()),
              static_cast<void*>(static_cast<KCurveDef*>(arc.GetPtr())));
    EXPECT_EQ(object->dyndowncast(KWCurveDef::getClassRtti()),
              static_cast<void*>(static_cast<KWCurveDef*>(arc.GetPtr())));
    EXPECT_EQ(object->dyndowncast(KWSurface::getClassRtti()), nullptr);
    EXPECT_EQ(mismatchOf([&] { KWLine::cast(object); }), "KWGeometry::WLine");

    xrchandle<TestWEdgeDef> edge(new TestWEdgeDef);
    EXPECT_EQ(KWCurveDef::softcast(edge.GetPtr()), nullptr);
    EXPECT_EQ(KCurveEvaluator::softcast(edge.GetPtr()),
              static_cast<KCurveEvaluator*>(edge.GetPtr()));
    EXPECT_EQ(KEdgeDef::cast(edge.GetPtr()), static_cast<KEdgeDef*>(edge.GetPtr()));
}

} // namespace
