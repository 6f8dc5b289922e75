// Type records of the exchange-model namespaces (curves and surfaces, items and loops, the
// writable model and session): registered names, parents, attributes with their flags, list
// element types, enumerators; and the weights of the exchange B-splines read by name.
#include <quarnel.h>

#include <qb/xany.h>
#include <qb/xrtti.h>
#include <qb/xsequence.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <qb_test/records.h>

namespace {

using namespace qb_test;

const RecordFn kCommon = rec<&KCommon::getClassRtti>;
const RecordFn kInt = rec<&cipGetRtti_int>;
const RecordFn kCurve = rec<&KFXCurve::getClassRtti>;
const RecordFn kSurface = rec<&KFXSurface::getClassRtti>;
const RecordFn kItem = rec<&KFXItem::getClassRtti>;
const RecordFn kTraversal = rec<&cipGetRtti_KTraversal>;
const RecordFn kPointsUV = rec<&KPointUVList::getClassRtti>;
const RecordFn kReals = rec<&xrealsequence::getClassRtti>;

const std::vector<EnumRow> kEnums = {
    {"KFXItem::FXLoopTraversal",
     rec<&cipGetRtti_KFXLoopTraversal>,
     {"KFX_LOOP_TRAV_NONE", "KFX_LOOP_TRAV_INTERNAL", "KFX_LOOP_TRAV_EXTERNAL"}},
    {"KFXItem::FXSurfOrient",
     rec<&cipGetRtti_KFXSurfOrient>,
     {"KFXSURFACE_ORIENT_NONE", "KFXSURFACE_ORIENT_POSITIVE", "KFXSURFACE_ORIENT_NEGATIVE"}},
};

const std::vector<ListRow> kLists = {
    listOf<KFXLoopList>("KFXItem::FXLoopList", rec<&KFXLoop::getClassRtti>),
    listOf<KFXFaceList>("KFXItem::FXFaceList", rec<&KFXFace::getClassRtti>),
    listOf<KFXEdgeList>("KFXItem::FXEdgeList", rec<&KFXEdge::getClassRtti>),
    listOf<KFXQuiltList>("KFXItem::FXQuiltList", rec<&KFXQuilt::getClassRtti>),
};

const std::vector<ClassRow> kClasses = {
    // Curves and surfaces: only the two B-spline kinds have an attribute, flagged.
    {"KFXGeometry::FXCurve", kCurve, {kCommon}, {}},
    {"KFXGeometry::FXPoint", rec<&KFXPoint::getClassRtti>, {kCurve}, {}},
    {"KFXGeometry::FXLine", rec<&KFXLine::getClassRtti>, {kCurve}, {}},
    {"KFXGeometry::FXArc", rec<&KFXArc::getClassRtti>, {kCurve}, {}},
    {"KFXGeometry::FXEllipse", rec<&KFXEllipse::getClassRtti>, {kCurve}, {}},
    {"KFXGeometry::FXSpline", rec<&KFXSpline::getClassRtti>, {kCurve}, {}},
    {"KFXGeometry::FXBspline", rec<&KFXBspline::getClassRtti>, {kCurve}, {{"Weights", kReals, 1}}},
    {"KFXGeometry::FXCompositeCurve", rec<&KFXCompositeCurve::getClassRtti>, {kCurve}, {}},
    {"KFXGeometry::FXSurface", kSurface, {kCommon}, {}},
    {"KFXGeometry::FXPlane", rec<&KFXPlane::getClassRtti>, {kSurface}, {}},
    {"KFXGeometry::FXCylinder", rec<&KFXCylinder::getClassRtti>, {kSurface}, {}},
    {"KFXGeometry::FXCone", rec<&KFXCone::getClassRtti>, {kSurface}, {}},
    {"KFXGeometry::FXTorus", rec<&KFXTorus::getClassRtti>, {kSurface}, {}},
    {"KFXGeometry::FXSrfRev", rec<&KFXSrfRev::getClassRtti>, {kSurface}, {}},
    {"KFXGeometry::FXRulSrf", rec<&KFXRulSrf::getClassRtti>, {kSurface}, {}},
    {"KFXGeometry::FXTabCyl", rec<&KFXTabCyl::getClassRtti>, {kSurface}, {}},
    {"KFXGeometry::FXFilSrf", rec<&KFXFilSrf::getClassRtti>, {kSurface}, {}},
    {"KFXGeometry::FXSplineSrf", rec<&KFXSplineSrf::getClassRtti>, {kSurface}, {}},
    {"KFXGeometry::FXBsplsrf",
     rec<&KFXBsplsrf::getClassRtti>,
     {kSurface},
     {{"Weights", kReals, 1}}},
    {"KFXGeometry::FXCylSplSrf", rec<&KFXCylSplSrf::getClassRtti>, {kSurface}, {}},
    // Items and loops.
    {"KFXItem::FXItem", kItem, {kCommon}, {}},
    {"KFXItem::FXFace",
     rec<&KFXFace::getClassRtti>,
     {kItem},
     {{"FXFaceUVExtent", rec<&KBoxUV::getClassRtti>, 0},
      {"FXSurfaceOrientation", rec<&cipGetRtti_KFXSurfOrient>, 0},
      {"FXSurface", kSurface, 0},
      {"FXLoopList", rec<&KFXLoopList::getClassRtti>, 1}}},
    {"KFXItem::FXEdge",
     rec<&KFXEdge::getClassRtti>,
     {kItem},
     {{"EdgeType", kInt, 0},
      {"IdFace1", kInt, 0},
      {"IdFace2", kInt, 0},
      {"SrfPoints1", kPointsUV, 1},
      {"SrfPoints2", kPointsUV, 1},
      {"XYZCurve", kCurve, 1},
      {"Curve1", kCurve, 1},
      {"Curve2", kCurve, 1},
      {"Traversal1", kTraversal, 0},
      {"Traversal2", kTraversal, 0}}},
    {"KFXItem::FXDatum",
     rec<&KFXDatum::getClassRtti>,
     {kItem},
     {{"Name", rec<&cipGetRtti_string>, 0},
      {"Csys", rec<&KCsys::getClassRtti>, 1},
      {"Curve", kCurve, 1},
      {"Plane", rec<&KFXPlane::getClassRtti>, 1}}},
    {"KFXItem::FXQuilt",
     rec<&KFXQuilt::getClassRtti>,
     {kItem},
     {{"Faces", rec<&KFXFaceList::getClassRtti>, 0}}},
    // A loop is no item.
    {"KFXItem::FXLoop",
     rec<&KFXLoop::getClassRtti>,
     {kCommon},
     {{"FXLoopTraversal", rec<&cipGetRtti_KFXLoopTraversal>, 0},
      {"EdgeIds", rec<&xintsequence::getClassRtti>, 0}}},
    // The writable model and session.
    {"KWFXModel::WFXModel", rec<&KWFXModel::getClassRtti>, {kCommon}, {}},
    {"KWFXSession::WFXSession", rec<&KWFXSession::getClassRtti>, {kCommon}, {}},
};

TEST(ExchangeRecords, EveryRecordIsInTheMapOnceTheLibraryIsLoaded) {
    expectInMapAtLoad(kEnums);
    expectInMapAtLoad(kLists);
    expectInMapAtLoad(kClasses);
}

TEST(ExchangeRecords, EnumeratorsByPosition) {
    for (const EnumRow& c : kEnums)
        expectEnum(c);
    EXPECT_EQ(KFX_LOOP_TRAV_EXTERNAL, 2);
    EXPECT_EQ(KFXSURFACE_ORIENT_NEGATIVE, 2);
}

TEST(ExchangeRecords, ListsWithTheirElementTypes) {
    for (const ListRow& c : kLists)
        expectList(c);
}

TEST(ExchangeRecords, ClassesWithTheirParentsAndAttributes) {
    for (const ClassRow& c : kClasses)
        expectClass(c);
}

xrchandle<xrealsequence> weights(std::initializer_list<double> values) {
    xrchandle<xrealsequence> w(xrealsequence::create());
    for (double v : values)
        w->Append(v);
    return w;
}

class Bspline : public KFXBspline {
public:
    xrchandle<xrealsequence> w;
    void* _CastToImpl() override { return this; }
    xrchandle<xrealsequence> GetWeights() override { return w; }
};

class Bsplsrf : public KFXBsplsrf {
public:
    xrchandle<xrealsequence> w;
    void* _CastToImpl() override { return this; }
    xrchandle<xrealsequence> GetWeights() override { return w; }
};

TEST(ExchangeAttributes, BsplineWeightsReadAsTheSequenceOrNull) {
    xrchandle<Bspline> curve(new Bspline);
    xany none = curve->getAttribute("Weights");
    EXPECT_EQ(none.getKind(), xany::XANY_OBJECT);
    EXPECT_EQ(none.getObject(), nullptr);

    curve->w = weights({1.0, 0.5, 1.0});
    int32_t before = curve->w->refCount();
    {
        xany held = curve->getAttribute("Weights");
        ASSERT_EQ(held.getObject(), static_cast<xobject*>(curve->w.GetPtr()));
        EXPECT_EQ(curve->w->refCount(), before + 1);
        EXPECT_EQ(xrealsequence::cast(held.getObject())->Get(1), 0.5);
    }
    EXPECT_EQ(curve->w->refCount(), before);

    // The surface's weights are its own attribute; the curve's getter refuses a surface.
    xrchandle<Bsplsrf> surface(new Bsplsrf);
    surface->w = weights({2.0});
    EXPECT_EQ(surface->getAttribute("Weights").getObject(),
              static_cast<xobject*>(surface->w.GetPtr()));
    const xrttiattr* curve_weights =
        static_cast<xrttistruct*>(KFXBspline::getClassRtti())->getAttribute(0);
    EXPECT_EQ(mismatchOf([&] { (void)curve_weights->getValue(surface.GetPtr()); }),
              "KFXGeometry::FXBspline");
}

class Loop : public KFXLoop {
public:
    xrchandle<xintsequence> ids{xintsequence::create()};
    void* _CastToImpl() override { return this; }
    KFXLoopTraversal GetFXLoopTraversal() override { return KFX_LOOP_TRAV_INTERNAL; }
    xrchandle<xintsequence> GetEdgeIds() override { return ids; }
};

TEST(ExchangeAttributes, LoopReadsItsTraversalAsAnIntegerAndItsIdsAsTheSequence) {
    xrchandle<Loop> loop(new Loop);
    loop->ids->Append(4);
    xany traversal = loop->getAttribute("FXLoopTraversal");
    EXPECT_EQ(traversal.getKind(), xany::XANY_INT);
    EXPECT_EQ(traversal.getInt(), 1);
    xany ids = loop->getAttribute("EdgeIds");
    EXPECT_EQ(ids.getObject(), static_cast<xobject*>(loop->ids.GetPtr()));
    EXPECT_EQ(KFXItem::softcast(loop.GetPtr()), nullptr);
}

} // namespace
