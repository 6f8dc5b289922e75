// The interface classes of the attribute, curve and surface definition, item and topology and
// writable geometry tables: the parents their records name, the kinds that follow from them
// (where a class is not what its neighbours are), client objects of the item callbacks, the
// enumerations' values and the list classes of the item namespace.
#include <qb_test/records.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <qb/xrtti.h>
#include <quarnel.h>

namespace {

using RecordFn = xrttiobject* (*)();

xrttistruct* structOf(RecordFn fn) {
    xrttiobject* record = fn();
    EXPECT_NE(record, nullptr);
    EXPECT_EQ(record->getKind(), xrtti::RTTI_STRUCT);
    return static_cast<xrttistruct*>(record);
}

using qb_test::mismatchOf;

// Registered names and parents, as the callers state them: the evaluators and the writable
// mix-ins stand outside KCommon, bodies and loops outside KItem, and the evaluator comes first.
struct ParentCase {
    RecordFn record;
    const char* name;
    std::vector<RecordFn> parents;
};

TEST(GeometryItemsRecords, NamesAndParentsInOrder) {
    const ParentCase cases[] = {
        {&KMeasurable::getClassRtti, "KGeometry::Measurable", {}},
        {&KCurveEvaluator::getClassRtti, "KGeometry::CurveEvaluator", {&KMeasurable::getClassRtti}},
        {&KCurveDef::getClassRtti,
         "KGeometry::CurveDef",
         {&KCommon::getClassRtti, &KCurveEvaluator::getClassRtti}},
        {&KSurface::getClassRtti,
         "KGeometry::Surface",
         {&KCommon::getClassRtti, &KSurfaceEvaluator::getClassRtti}},
        {&KEdgeDef::getClassRtti,
         "KGeometry::EdgeDef",
         {&KCommon::getClassRtti, &KCurveEvaluator::getClassRtti}},
        {&KGenericSurface::getClassRtti, "KGeometry::GenericSurface", {&KSurface::getClassRtti}},
        {&KCEdgeDefFunction::getClassRtti,
         "KGeometry::CEdgeDefFunction",
         {&KCCommon::getClassRtti}},
        {&KItem::getClassRtti, "KItem::Item", {&KObj::getClassRtti}},
        {&KBody::getClassRtti, "KItem::Body", {&KMeasurable::getClassRtti, &KObj::getClassRtti}},
        {&KFace::getClassRtti,
         "KItem::Face",
         {&KSurfaceEvaluator::getClassRtti, &KItem::getClassRtti}},
        {&KEdge::getClassRtti,
         "KItem::Edge",
         {&KCurveEvaluator::getClassRtti, &KItem::getClassRtti}},
        {&KCurve::getClassRtti,
         "KItem::Curve",
         {&KCurveEvaluator::getClassRtti, &KItem::getClassRtti}},
        {&KLoop::getClassRtti, "KItem::Loop", {&KObj::getClassRtti}},
        {&KTrimPoint::getClassRtti, "KItem::TrimPoint", {&KCommon::getClassRtti}},
        {&KEdgeIntentObject::getClassRtti,
         "KItem::EdgeIntentObject",
         {&KIntentObject::getClassRtti}},
        {&KCUserData::getClassRtti, "KItem::CUserData", {}},
        {&KCHistoryAction::getClassRtti, "KItem::CHistoryAction", {&KCAction::getClassRtti}},
        {&KNameAttribute::getClassRtti, "KMetaData::NameAttribute", {&KAttribute::getClassRtti}},
        {&KAttributeData::getClassRtti, "KMetaData::AttributeData", {&KCommon::getClassRtti}},
        {&KCAttributeAction::getClassRtti,
         "KMetaData::CAttributeAction",
         {&KCAction::getClassRtti}},
        {&KWCurveDef::getClassRtti, "KWGeometry::WCurveDef", {}},
        {&KWSurface::getClassRtti, "KWGeometry::WSurface", {}},
        {&KWArc::getClassRtti,
         "KWGeometry::WArc",
         {&KArc::getClassRtti, &KWCurveDef::getClassRtti}},
        {&KWCylindricalSplsrf::getClassRtti,
         "KWGeometry::WCylindricalSplsrf",
         {&KCylindricalSplsrf::getClassRtti, &KWSurface::getClassRtti}},
        {&KWEdgeDef::getClassRtti, "KWGeometry::WEdgeDef", {&KEdgeDef::getClassRtti}},
    };
    for (const ParentCase& c : cases) {
        SCOPED_TRACE(c.name);
        xrttistruct* record = structOf(c.record);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->getName(), c.name);
        EXPECT_EQ(cipFindRtti(c.name), record); // registered under that name
        ASSERT_EQ(record->getParentCount(), static_cast<int>(c.parents.size()));
        for (size_t i = 0; i < c.parents.size(); ++i)
            EXPECT_EQ(record->getParent(static_cast<int>(i)), c.parents[i]());
    }
}

// Kinds where the class tree departs from its neighbours.
struct KindCase {
    RecordFn record;
    RecordFn ancestor;
    bool expected;
    const char* what;
};

TEST(GeometryItemsRecords, KindsFollowTheBases) {
    const KindCase cases[] = {
        {&KWArc::getClassRtti, &KCurveDef::getClassRtti, true,
         "writable arc is a curve definition"},
        {&KWArc::getClassRtti, &KWCurveDef::getClassRtti, true, "writable arc is a writable curve"},
        {&KWArc::getClassRtti, &KMeasurable::getClassRtti, true, "writable arc is measurable"},
        {&KWArc::getClassRtti, &KWSurface::getClassRtti, false,
         "writable arc is no writable surface"},
        {&KWEdgeDef::getClassRtti, &KEdgeDef::getClassRtti, true,
         "writable edge def is an edge def"},
        {&KWEdgeDef::getClassRtti, &KCurveEvaluator::getClassRtti, true, "and a curve evaluator"},
        {&KWEdgeDef::getClassRtti, &KWCurveDef::getClassRtti, false, "but no writable curve"},
        {&KEdgeDef::getClassRtti, &KCurveDef::getClassRtti, false, "edge def is no curve def"},
        {&KWTabulatedCylsrf::getClassRtti, &KWSurface::getClassRtti, true, "tab cyl is writable"},
        {&KWTabulatedCylsrf::getClassRtti, &KTabulatedCylsrf::getClassRtti, true, "and a tab cyl"},
        {&KEllipse::getClassRtti, &KSurface::getClassRtti, false, "ellipse is no surface"},
        {&KMeasurable::getClassRtti, &KCommon::getClassRtti, false, "measurable is no KCommon"},
        {&KFace::getClassRtti, &KMeasurable::getClassRtti, true, "face is measurable"},
        {&KFace::getClassRtti, &KItem::getClassRtti, true, "face is an item"},
        {&KCurve::getClassRtti, &KCurveEvaluator::getClassRtti, true, "model curve evaluates"},
        {&KFacetedRep::getClassRtti, &KItem::getClassRtti, true, "faceted rep is an item"},
        {&KBody::getClassRtti, &KItem::getClassRtti, false, "body is no item"},
        {&KBody::getClassRtti, &KMeasurable::getClassRtti, true, "body is measurable"},
        {&KLoop::getClassRtti, &KItem::getClassRtti, false, "loop is no item"},
        {&KLoop::getClassRtti, &KMeasurable::getClassRtti, false, "loop is not measurable"},
        {&KHistory::getClassRtti, &KObj::getClassRtti, false, "history has no state"},
        {&KHistoryTemplate::getClassRtti, &KItem::getClassRtti, false, "template is no item"},
        {&KCUserData::getClassRtti, &KCCommon::getClassRtti, false, "user data is no callback"},
        {&KColorAttribute::getClassRtti, &KAttribute::getClassRtti, true, "colour is an attribute"},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.record()->isKindOf(c.ancestor()) != 0, c.expected);
    }
}

class UserData : public KCUserData {};

class FirstFace : public KCFaceAction {
public:
    bool Apply(xrchandle<KFace>) override { return true; }
};

class AnyAttribute : public KCAttributeAction {
public:
    bool Apply(xrchandle<KAttribute>) override { return false; }
};

TEST(GeometryItemsObjects, UserDataIsOnlyItself) {
    xrchandle<KCUserData> data;
    data.SetObject(new UserData);
    xobject* object = data.GetPtr();
    EXPECT_NE(KCUserData::isObjSameAs(object), 0);
    EXPECT_EQ(KItem::isObjKindOf(object), 0);
    EXPECT_EQ(KCommon::isObjKindOf(object), 0);
    EXPECT_EQ(object->dyndowncast(KCUserData::getClassRtti()), static_cast<void*>(data.GetPtr()));
    EXPECT_EQ(object->dyndowncast(KCommon::getClassRtti()), nullptr);
    EXPECT_EQ(KCFaceAction::softcast(object), nullptr);
    EXPECT_EQ(mismatchOf([&] { KCFaceAction::cast(object); }), "KItem::CFaceAction");
}

TEST(GeometryItemsObjects, ClientActionsAnswerTheirOwnKindOnly) {
    xrchandle<KCFaceAction> face_action;
    face_action.SetObject(new FirstFace);
    xobject* object = face_action.GetPtr();
    EXPECT_NE(KCFaceAction::isObjSameAs(object), 0);
    EXPECT_NE(KCAction::isObjKindOf(object), 0);
    EXPECT_EQ(KCAction::isObjSameAs(object), 0);
    EXPECT_EQ(KCEdgeAction::isObjKindOf(object), 0);
    EXPECT_EQ(face_action->_CastToImpl(), nullptr); // a client's own object has no implementation
    EXPECT_EQ(mismatchOf([&] { KCAttributeAction::cast(object); }), "KMetaData::CAttributeAction");

    xrchandle<KCAttributeAction> attribute_action;
    attribute_action.SetObject(new AnyAttribute);
    EXPECT_EQ(KCAttributeAction::cast(attribute_action.GetPtr()), attribute_action.GetPtr());
    EXPECT_EQ(KCAttributeAction::cast(nullptr), nullptr);
}

// Enumerator values are positions; the records name them in the same order.
struct EnumCase {
    xrttienum* (*record)();
    const char* name;
    int count;
    int value;
    int32_t constant;
    const char* enumerator;
};

TEST(GeometryItemsEnums, ValuesAreThePositionsTheRecordsName) {
    const EnumCase cases[] = {
        {&cipGetRtti_KCurveType, "KGeometry::CurveType", 10, 8, KCRV_SURFACE, "KCRV_SURFACE"},
        {&cipGetRtti_KSurfaceType, "KGeometry::SurfaceType", 16, 15, KSRF_OTHER, "KSRF_OTHER"},
        {&cipGetRtti_KIntentDescription, "KItem::IntentDescription", 12, 10, KEDGE_INTERSECT,
         "KEDGE_INTERSECT"},
        {&cipGetRtti_KPointPosition, "KItem::PointPosition", 3, 2, KPOINT_ON_BOUNDARY,
         "KPOINT_ON_BOUNDARY"},
        {&cipGetRtti_KLayerStatus, "KItem::LayerStatus", 3, 2, KLAYER_STATUS_BLANKED,
         "KLAYER_STATUS_BLANKED"},
        {&cipGetRtti_KColorPlacement, "KMetaData::ColorPlacement", 2, 1, KCOLOR_PLACEMENT_BACK,
         "KCOLOR_PLACEMENT_BACK"},
        {&cipGetRtti_KAttributePlacement, "KMetaData::AttributePlacement", 3, 2,
         KATTRIBUTE_PLACEMENT_MODEL, "KATTRIBUTE_PLACEMENT_MODEL"},
        {&cipGetRtti_KMaterialPropertyType, "KMaterial::MaterialPropertyType", 18, 17,
         KMATERIAL_LENGTH_UNIT, "KMATERIAL_LENGTH_UNIT"},
        {&cipGetRtti_KWSplineParameterization, "KWGeometry::WSplineParameterization", 3, 1,
         KSPL_FOLEY, "KSPL_FOLEY"},
        {&cipGetRtti_KIntersectionType, "KWItem::IntersectionType", 3, 2, KINTERSECT_SUBTRACT,
         "KINTERSECT_SUBTRACT"},
    };
    for (const EnumCase& c : cases) {
        SCOPED_TRACE(c.name);
        xrttienum* record = c.record();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(c.record(), record); // built once
        EXPECT_STREQ(record->getName(), c.name);
        EXPECT_EQ(record->getCount(), c.count);
        EXPECT_EQ(c.constant, c.value);
        EXPECT_STREQ(record->getEnumeratorName(c.value), c.enumerator);
        EXPECT_EQ(cipFindRtti(c.name), record);
    }
}

TEST(GeometryItemsLists, ListsOfTheItemNamespaceAreNotEachOther) {
    xrchandle<KFaceList> faces;
    faces.SetObject(KFaceList::create());
    xobject* object = faces.GetPtr();
    EXPECT_EQ(KFaceList::cast(object), faces.GetPtr());
    EXPECT_EQ(mismatchOf([&] { KEdgeList::cast(object); }), "KItem::EdgeList");

    xrtti* found = cipFindRtti("KItem::FaceList");
    ASSERT_NE(found, nullptr);
    xrttisequence* record = xrttisequence::softcast(found);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getElementType(), KFace::getClassRtti());
    EXPECT_EQ(record->getCount(object), 0);
    // The edge list's record refuses a face list before counting it.
    xrttisequence* edges = xrttisequence::softcast(cipFindRtti("KItem::EdgeList"));
    ASSERT_NE(edges, nullptr);
    EXPECT_EQ(mismatchOf([&] { edges->getCount(object); }), "KItem::EdgeList");
}

} // namespace
