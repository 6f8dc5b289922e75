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

#include "record_cases.h"

namespace {

using namespace record_cases;

const TypeFn kCommon = type<&KCommon::getClassRtti>;
const TypeFn kInt = type<&cipGetRtti_int>;
const TypeFn kCurve = type<&KFXCurve::getClassRtti>;
const TypeFn kSurface = type<&KFXSurface::getClassRtti>;
const TypeFn kItem = type<&KFXItem::getClassRtti>;
const TypeFn kTraversal = type<&cipGetRtti_KTraversal>;
const TypeFn kPointsUV = type<&KPointUVList::getClassRtti>;
const TypeFn kReals = type<&xrealsequence::getClassRtti>;

const std::vector<EnumCase> kEnums = {
    {"KFXItem::FXLoopTraversal",
     type<&cipGetRtti_KFXLoopTraversal>,
     {"KFX_LOOP_TRAV_NONE", "KFX_LOOP_TRAV_INTERNAL", "KFX_LOOP_TRAV_EXTERNAL"}},
    {"KFXItem::FXSurfOrient",
     type<&cipGetRtti_KFXSurfOrient>,
     {"KFXSURFACE_ORIENT_NONE", "KFXSURFACE_ORIENT_POSITIVE", "KFXSURFACE_ORIENT_NEGATIVE"}},
};

const std::vector<ListCase> kLists = {
    {"KFXItem::FXLoopList", type<&KFXLoopList::getClassRtti>, type<&KFXLoop::getClassRtti>},
    {"KFXItem::FXFaceList", type<&KFXFaceList::getClassRtti>, type<&KFXFace::getClassRtti>},
    {"KFXItem::FXEdgeList", type<&KFXEdgeList::getClassRtti>, type<&KFXEdge::getClassRtti>},
    {"KFXItem::FXQuiltList", type<&KFXQuiltList::getClassRtti>, type<&KFXQuilt::getClassRtti>},
};

const std::vector<ClassCase> kClasses = {
    // Curves and surfaces: only the two B-spline kinds have an attribute, flagged.
    {"KFXGeometry::FXCurve", kCurve, {kCommon}, {}},
    {"KFXGeometry::FXPoint", type<&KFXPoint::getClassRtti>, {kCurve}, {}},
    {"KFXGeometry::FXLine", type<&KFXLine::getClassRtti>, {kCurve}, {}},
    {"KFXGeometry::FXArc", type<&KFXArc::getClassRtti>, {kCurve}, {}},
    {"KFXGeometry::FXEllipse", type<&KFXEllipse::getClassRtti>, {kCurve}, {}},
    {"KFXGeometry::FXSpline", type<&KFXSpline::getClassRtti>, {kCurve}, {}},
    {"KFXGeometry::FXBspline", type<&KFXBspline::getClassRtti>, {kCurve}, {{"Weights", kReals, 1}}},
    {"KFXGeometry::FXCompositeCurve", type<&KFXCompositeCurve::getClassRtti>, {kCurve}, {}},
    {"KFXGeometry::FXSurface", kSurface, {kCommon}, {}},
    {"KFXGeometry::FXPlane", type<&KFXPlane::getClassRtti>, {kSurface}, {}},
    {"KFXGeometry::FXCylinder", type<&KFXCylinder::getClassRtti>, {kSurface}, {}},
    {"KFXGeometry::FXCone", type<&KFXCone::getClassRtti>, {kSurface}, {}},
    {"KFXGeometry::FXTorus", type<&KFXTorus::getClassRtti>, {kSurface}, {}},
    {"KFXGeometry::FXSrfRev", type<&KFXSrfRev::getClassRtti>, {kSurface}, {}},
    {"KFXGeometry::FXRulSrf", type<&KFXRulSrf::getClassRtti>, {kSurface}, {}},
    {"KFXGeometry::FXTabCyl", type<&KFXTabCyl::getClassRtti>, {kSurface}, {}},
    {"KFXGeometry::FXFilSrf", type<&KFXFilSrf::getClassRtti>, {kSurface}, {}},
    {"KFXGeometry::FXSplineSrf", type<&KFXSplineSrf::getClassRtti>, {kSurface}, {}},
    {"KFXGeometry::FXBsplsrf",
     type<&KFXBsplsrf::getClassRtti>,
     {kSurface},
     {{"Weights", kReals, 1}}},
    {"KFXGeometry::FXCylSplSrf", type<&KFXCylSplSrf::getClassRtti>, {kSurface}, {}},
    // Items and loops.
    {"KFXItem::FXItem", kItem, {kCommon}, {}},
    {"KFXItem::FXFace",
     type<&KFXFace::getClassRtti>,
     {kItem},
     {{"FXFaceUVExtent", type<&KBoxUV::getClassRtti>, 0},
      {"FXSurfaceOrientation", type<&cipGetRtti_KFXSurfOrient>, 0},
      {"FXSurface", kSurface, 0},
      {"FXLoopList", type<&KFXLoopList::getClassRtti>, 1}}},
    {"KFXItem::FXEdge",
     type<&KFXEdge::getClassRtti>,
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
     type<&KFXDatum::getClassRtti>,
     {kItem},
     {{"Name", type<&cipGetRtti_string>, 0},
      {"Csys", type<&KCsys::getClassRtti>, 1},
      {"Curve", kCurve, 1},
      {"Plane", type<&KFXPlane::getClassRtti>, 1}}},
    {"KFXItem::FXQuilt",
     type<&KFXQuilt::getClassRtti>,
     {kItem},
     {{"Faces", type<&KFXFaceList::getClassRtti>, 0}}},
    // A loop is no item.
    {"KFXItem::FXLoop",
     type<&KFXLoop::getClassRtti>,
     {kCommon},
     {{"FXLoopTraversal", type<&cipGetRtti_KFXLoopTraversal>, 0},
      {"EdgeIds", type<&xintsequence::getClassRtti>, 0}}},
    // The writable model and session.
    {"KWFXModel::WFXModel", type<&KWFXModel::getClassRtti>, {kCommon}, {}},
    {"KWFXSession::WFXSession", type<&KWFXSession::getClassRtti>, {kCommon}, {}},
};

TEST(ExchangeRecords, EveryRecordIsInTheMapOnceTheLibraryIsLoaded) {
    expectInMapAtLoad(kEnums);
    expectInMapAtLoad(kLists);
    expectInMapAtLoad(kClasses);
}

TEST(ExchangeRecords, EnumeratorsByPosition) {
    for (const EnumCase& c : kEnums)
        expectEnum(c);
    EXPECT_EQ(KFX_LOOP_TRAV_EXTERNAL, 2);
    EXPECT_EQ(KFXSURFACE_ORIENT_NEGATIVE, 2);
}

TEST(ExchangeRecords, ListsWithTheirElementTypes) {
    for (const ListCase& c : kLists)
        expectList(c);
}

TEST(ExchangeRecords, ClassesWithTheirParentsAndAttributes) {
    for (const ClassCase& c : kClasses)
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
    try {
        (void)curve_weights->getValue(surface.GetPtr());
        ADD_FAILURE() << "the curve's weights getter read a surface";
    } catch (cipXTypeMismatch* e) {
        xrcunihandle<xthrowable> held(e);
        xrcunirelease(e);
        EXPECT_STREQ(e->GetTypeName(), "KFXGeometry::FXBspline");
    }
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
