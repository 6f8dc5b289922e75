// Type records of the item namespace: items and topology, the histories, trim points, intent
// objects, faceted representations, user data and the visiting actions, with their lists and
// enumerations; and attributes read by name through small item objects.
#include <quarnel.h>

#include <qb/kfactories.h>
#include <qb/xany.h>
#include <qb/xrtti.h>

#include <qb_test/records.h>
#include <qb_test/records_objects.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace qb_test;

TEST(ItemRecords, ClassesNameTheirParentsAndAttributesInOrder) {
    const RecordFn item = rec<&KItem::getClassRtti>;
    const RecordFn obj = rec<&KObj::getClassRtti>;
    const RecordFn common = rec<&KCommon::getClassRtti>;
    const RecordFn action = rec<&KCAction::getClassRtti>;
    const RecordFn intent = rec<&KIntentObject::getClassRtti>;
    const RecordFn real = rec<&cipGetRtti_real>;
    const RecordFn integer = rec<&cipGetRtti_int>;

    const ClassRow rows[] = {
        {"KItem::Item", item, {obj}, {{"Id", integer, 0}, {"UserId", integer, 0}}},
        {"KItem::Edge", rec<&KEdge::getClassRtti>, {rec<&KCurveEvaluator::getClassRtti>, item}, {}},
        {"KItem::Face",
         rec<&KFace::getClassRtti>,
         {rec<&KSurfaceEvaluator::getClassRtti>, item},
         {{"Orientation", rec<&cipGetRtti_bool>, 0}}},
        {"KItem::Loop", rec<&KLoop::getClassRtti>, {obj}, {}},
        {"KItem::Body", rec<&KBody::getClassRtti>, {rec<&KMeasurable::getClassRtti>, obj}, {}},
        {"KItem::Quilt", rec<&KQuilt::getClassRtti>, {item}, {}},
        {"KItem::Curve",
         rec<&KCurve::getClassRtti>,
         {rec<&KCurveEvaluator::getClassRtti>, item},
         {}},
        {"KItem::DatumPoint", rec<&KDatumPoint::getClassRtti>, {item}, {}},
        {"KItem::DatumCsys", rec<&KDatumCsys::getClassRtti>, {item}, {}},
        {"KItem::DatumPlane", rec<&KDatumPlane::getClassRtti>, {item}, {}},
        {"KItem::Layer",
         rec<&KLayer::getClassRtti>,
         {item},
         {{"Status", rec<&cipGetRtti_KLayerStatus>, 0}, {"Name", rec<&cipGetRtti_string>, 1}}},
        {"KItem::CUserData", rec<&KCUserData::getClassRtti>, {}, {}},
        {"KItem::History",
         rec<&KHistory::getClassRtti>,
         {common},
         {{"Fields", rec<&xintsequence::getClassRtti>, 0}, {"HistoryType", integer, 0}}},
        {"KItem::CFaceAction", rec<&KCFaceAction::getClassRtti>, {action}, {}},
        {"KItem::CQuiltAction", rec<&KCQuiltAction::getClassRtti>, {action}, {}},
        {"KItem::CLoopAction", rec<&KCLoopAction::getClassRtti>, {action}, {}},
        {"KItem::CEdgeAction", rec<&KCEdgeAction::getClassRtti>, {action}, {}},
        {"KItem::CCurveAction", rec<&KCCurveAction::getClassRtti>, {action}, {}},
        {"KItem::CHistoryAction", rec<&KCHistoryAction::getClassRtti>, {action}, {}},
        {"KItem::TrimPoint",
         rec<&KTrimPoint::getClassRtti>,
         {common},
         {{"CutterParameter", real, 0},
          {"Face", rec<&KFace::getClassRtti>, 0},
          {"PointUV", rec<&KPointUV::getClassRtti>, 0},
          {"Edge", rec<&KEdge::getClassRtti>, 1},
          {"EdgeParameter", real, 0}}},
        {"KItem::HistoryTemplate", rec<&KHistoryTemplate::getClassRtti>, {common}, {}},
        {"KItem::IntentObject", intent, {item}, {}},
        {"KItem::FaceIntentObject", rec<&KFaceIntentObject::getClassRtti>, {intent}, {}},
        {"KItem::EdgeIntentObject", rec<&KEdgeIntentObject::getClassRtti>, {intent}, {}},
        {"KItem::DatumAxis", rec<&KDatumAxis::getClassRtti>, {item}, {}},
        {"KItem::FacetedRep",
         rec<&KFacetedRep::getClassRtti>,
         {item},
         {{"FacetVertexList", rec<&KFacetVertexList::getClassRtti>, 0},
          {"FacetdataList", rec<&KFacetdataList::getClassRtti>, 0},
          {"Outline", rec<&KBox3D::getClassRtti>, 0}}},
    };
    for (const ClassRow& row : rows)
        expectClass(row);
}

TEST(ItemRecords, ListsNameTheirElements) {
    const ListRow rows[] = {
        listOf<KEdgeList>("KItem::EdgeList", rec<&KEdge::getClassRtti>),
        listOf<KFaceList>("KItem::FaceList", rec<&KFace::getClassRtti>),
        listOf<KLoopList>("KItem::LoopList", rec<&KLoop::getClassRtti>),
        listOf<KCurveList>("KItem::CurveList", rec<&KCurve::getClassRtti>),
        listOf<KQuiltList>("KItem::QuiltList", rec<&KQuilt::getClassRtti>),
        listOf<KItemList>("KItem::ItemList", rec<&KItem::getClassRtti>),
        listOf<KHistoryList>("KItem::HistoryList", rec<&KHistory::getClassRtti>),
        listOf<KBodyList>("KItem::BodyList", rec<&KBody::getClassRtti>),
        listOf<KTrimPointList>("KItem::TrimPointList", rec<&KTrimPoint::getClassRtti>),
        listOf<KHistoryTemplateList>("KItem::HistoryTemplateList",
                                     rec<&KHistoryTemplate::getClassRtti>),
        listOf<KLayerList>("KItem::LayerList", rec<&KLayer::getClassRtti>),
        listOf<KIntentObjectList>("KItem::IntentObjectList", rec<&KIntentObject::getClassRtti>),
        listOf<KDatumPointList>("KItem::DatumPointList", rec<&KDatumPoint::getClassRtti>),
        listOf<KDatumCsysList>("KItem::DatumCsysList", rec<&KDatumCsys::getClassRtti>),
        listOf<KDatumPlaneList>("KItem::DatumPlaneList", rec<&KDatumPlane::getClassRtti>),
        listOf<KDatumAxisList>("KItem::DatumAxisList", rec<&KDatumAxis::getClassRtti>),
        listOf<KFacetedRepList>("KItem::FacetedRepList", rec<&KFacetedRep::getClassRtti>),
    };
    for (const ListRow& row : rows)
        expectList(row);
}

TEST(ItemRecords, EnumeratorsInValueOrder) {
    const EnumRow rows[] = {
        {"KItem::FaceState",
         rec<&cipGetRtti_KFaceState>,
         {"KFACE_STATE_NORMAL", "KFACE_STATE_REFINEMENT", "KFACE_STATE_INVISIBLE"}},
        {"KItem::IntentType",
         rec<&cipGetRtti_KIntentType>,
         {"KFACE_COLLECTION", "KEDGE_COLLECTION"}},
        {"KItem::LayerStatus",
         rec<&cipGetRtti_KLayerStatus>,
         {"KLAYER_STATUS_NORMAL", "KLAYER_STATUS_DISPLAY", "KLAYER_STATUS_BLANKED"}},
        {"KItem::IntentDescription",
         rec<&cipGetRtti_KIntentDescription>,
         {"KFACE_START", "KFACE_END", "KFACE_SIDE", "KFACE_ALL", "KFACE_OTHER", "KEDGE_START",
          "KEDGE_END", "KEDGE_SIDE", "KEDGE_RIGHT", "KEDGE_LEFT", "KEDGE_INTERSECT",
          "KEDGE_OTHER"}},
        {"KItem::PointPosition",
         rec<&cipGetRtti_KPointPosition>,
         {"KPOINT_IS_INSIDE", "KPOINT_IS_OUTSIDE", "KPOINT_ON_BOUNDARY"}},
    };
    for (const EnumRow& row : rows)
        expectEnum(row);
    EXPECT_EQ(KEDGE_INTERSECT, 10);
    EXPECT_EQ(KEDGE_OTHER, 11);
}

// ---- attributes read by name ----

class TestDatumPoint : public ItemOps<KDatumPoint> {
public:
    xrchandle<KPoint3D> GetPoint() override { return {}; }
};

class TestLayer : public ItemOps<KLayer> {
public:
    xstring name{"HIDDEN_LINES"};
    KLayerStatus GetStatus() override { return KLAYER_STATUS_BLANKED; }
    xrchandle<KItemList> GetItemList() override { return {}; }
    int32_t GetInterfaceId() override { return 0; }
    xrchandle<KBody> GetSolidBody() override { return {}; }
    xstring GetName() override { return name; }
};

class TestFace : public SurfaceEvaluatorOps<ItemOps<KFace>> {
public:
    bool orientation = true;
    xrchandle<KBoxUV> GetBoxUV() override { return {}; }
    xrchandle<KFace> GetOtherHalf() override { return {}; }
    xrchandle<KTrimPointList> Mesh(bool, double, double, xrchandle<xrealsequence>) override {
        return {};
    }
    xrchandle<KTrimPoint> PullBackPoint(xrchandle<KPoint3D>) override { return {}; }
    bool Visit(xrchandle<KCAction>) override { return false; }
    xrchandle<KTrimPointList> IntersectWithRay(xrchandle<KRay>) override { return {}; }
    xrchandle<KTrimPoint> IntersectWithCurve(xrchandle<KCurveDef>, double,
                                             xrchandle<KPointUV>) override {
        return {};
    }
    xrchandle<KTrimPoint> IntersectWithEdge(xrchandle<KEdgeDef>, double,
                                            xrchandle<KPointUV>) override {
        return {};
    }
    xrchandle<KFace> GetNext() override { return {}; }
    bool GetOrientation() override { return orientation; }
    KFaceState GetFaceState() override { return KFACE_STATE_NORMAL; }
    xrchandle<KSurface> GetSurface() override { return {}; }
    xrchandle<KLoop> GetFirstLoop() override { return {}; }
    xrchandle<KLoopList> GetLoopList() override { return {}; }
    KPointPosition ContainsUVPoint(xrchandle<KPointUV>) override { return KPOINT_IS_INSIDE; }
};

class TestTrimPoint : public CommonOps<KTrimPoint> {
public:
    xrchandle<KFace> face{new TestFace};
    double GetCutterParameter() override { return 0.5; }
    xrchandle<KFace> GetFace() override { return face; }
    // A new point each time, held by nobody but the caller.
    xrchandle<KPointUV> GetPointUV() override { return KCreatePointUV(0.25, 0.75); }
    xrchandle<KEdge> GetEdge() override { return {}; }
    double GetEdgeParameter() override { return -1.5; }
};

class TestHistory : public CommonOps<KHistory> {
public:
    xrchandle<xintsequence> fields{xintsequence::create()};
    int32_t GetItemId() override { return 0; }
    xrchandle<KItemList> GetReferenceList() override { return {}; }
    xrchandle<xintsequence> GetFields() override { return fields; }
    int32_t GetHistoryType() override { return 917; }
    KItemType GetItemType() override { return KITEM_FACE; }
    xrchandle<KItem> GetItem() override { return {}; }
};

TEST(ItemAttributes, EveryItemReadsItsIdsThroughTheItemRecord) {
    xrchandle<TestDatumPoint> point(new TestDatumPoint);
    point->id = 41;
    point->user_id = -7;
    xany id = point->getAttribute("Id");
    ASSERT_EQ(id.getKind(), xany::XANY_INT);
    EXPECT_EQ(id.getInt(), 41);
    xany user_id = point->getAttribute("UserId");
    ASSERT_EQ(user_id.getKind(), xany::XANY_INT);
    EXPECT_EQ(user_id.getInt(), -7);
}

TEST(ItemAttributes, LayerStatusIsAnIntegerAndItsNameACopy) {
    xrchandle<TestLayer> layer(new TestLayer);
    xany status = layer->getAttribute("Status");
    ASSERT_EQ(status.getKind(), xany::XANY_INT);
    EXPECT_EQ(status.getInt(), 2);
    xany name = layer->getAttribute("Name");
    ASSERT_EQ(name.getKind(), xany::XANY_STRING);
    EXPECT_STREQ(name.getString().c_str(), "HIDDEN_LINES");
    layer->name = xstring("RENAMED");
    EXPECT_STREQ(name.getString().c_str(), "HIDDEN_LINES");
    // The base library's null string reads as a null value.
    layer->name = xstring();
    EXPECT_TRUE(layer->getAttribute("Name").isNull());
}

TEST(ItemAttributes, FaceOrientationIsABoolean) {
    xrchandle<TestFace> face(new TestFace);
    xany orientation = face->getAttribute("Orientation");
    ASSERT_EQ(orientation.getKind(), xany::XANY_BOOL);
    EXPECT_EQ(orientation.getBool(), 1);
    face->orientation = false;
    EXPECT_EQ(face->getAttribute("Orientation").getBool(), 0);
}

TEST(ItemAttributes, TrimPointObjectsAndAMissingEdge) {
    xrchandle<TestTrimPoint> trim(new TestTrimPoint);
    EXPECT_EQ(trim->getAttribute("CutterParameter").getReal(), 0.5);
    EXPECT_EQ(trim->getAttribute("EdgeParameter").getReal(), -1.5);
    xany face = trim->getAttribute("Face");
    EXPECT_EQ(face.getObject(), static_cast<xobject*>(trim->face.GetPtr()));
    xany edge = trim->getAttribute("Edge");
    ASSERT_EQ(edge.getKind(), xany::XANY_OBJECT);
    EXPECT_EQ(edge.getObject(), nullptr);
    // The point lives on in the value after the getter has let go of it.
    xany uv = trim->getAttribute("PointUV");
    KPointUV* point = KPointUV::cast(uv.getObject());
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->refCount(), 1);
    EXPECT_EQ(point->u, 0.25);
    EXPECT_EQ(point->v, 0.75);
}

TEST(ItemAttributes, HistoryFieldsAreTheSequenceItself) {
    xrchandle<TestHistory> history(new TestHistory);
    xany fields = history->getAttribute("Fields");
    EXPECT_EQ(fields.getObject(), static_cast<xobject*>(history->fields.GetPtr()));
    EXPECT_EQ(history->getAttribute("HistoryType").getInt(), 917);
}

TEST(ItemCasts, TrimPointsAndHistoriesAreNoItems) {
    xrchandle<TestTrimPoint> trim(new TestTrimPoint);
    xrchandle<TestHistory> history(new TestHistory);
    EXPECT_EQ(KItem::softcast(trim.GetPtr()), nullptr);
    EXPECT_EQ(KItem::softcast(history.GetPtr()), nullptr);
    EXPECT_EQ(mismatchOf([&] { KItem::cast(trim.GetPtr()); }), "KItem::Item");
    xrchandle<TestLayer> layer(new TestLayer);
    EXPECT_EQ(KItem::cast(layer.GetPtr()), static_cast<KItem*>(layer.GetPtr()));
    // A getter of the layer refuses a trim point before calling anything.
    const xrttiattr* status = KLayer::getClassRtti()->findAttribute("Status");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(mismatchOf([&] { (void)status->getValue(trim.GetPtr()); }), "KItem::Layer");
}

TEST(ItemLists, FaceListRecordReadsItsElements) {
    xrchandle<KFaceList> faces(KFaceList::create());
    xrchandle<TestFace> face(new TestFace);
    faces->Append(face);
    xrttisequence* record = xrttisequence::softcast(cipFindRtti("KItem::FaceList"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getCount(faces.GetPtr()), 1);
    xany element = record->getElement(faces.GetPtr(), 0);
    EXPECT_EQ(element.getObject(), static_cast<xobject*>(face.GetPtr()));
}

} // namespace
