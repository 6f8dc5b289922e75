// Attributes of the exchange-model items, read by name through the type registry: the n-th
// attribute of a class reads its n-th getter, enumerations read as integers, objects as the
// object itself with a reference of the value's own.
#include <quarnel.h>

#include <qb/xany.h>
#include <qb/xrtti.h>
#include <qb/xsequence.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A curve of the exchange model, standing for whatever the exchange library would hand out.
class TestCurve : public KFXCurve {
public:
    void* _CastToImpl() override { return this; }
};

// An edge whose getters answer fixed values and note the order in which they are called.
class TestEdge : public KFXEdge {
public:
    std::vector<std::string> calls;
    xrchandle<KFXCurve> xyz{new TestCurve};

    void* _CastToImpl() override { return this; }
    int32_t GetId() override { return 7; }
    void SetId(int32_t) override {}
    int32_t GetEdgeType() override { return note("EdgeType", 3); }
    int32_t GetIdFace1() override { return note("IdFace1", 11); }
    int32_t GetIdFace2() override { return note("IdFace2", -1); }
    xrchandle<KPointUVList> GetSrfPoints1() override {
        note("SrfPoints1", 0);
        return KPointUVList::create();
    }
    xrchandle<KPointUVList> GetSrfPoints2() override {
        note("SrfPoints2", 0);
        return xrchandle<KPointUVList>();
    }
    xrchandle<KFXCurve> GetXYZCurve() override {
        note("XYZCurve", 0);
        return xyz;
    }
    xrchandle<KFXCurve> GetCurve1() override {
        note("Curve1", 0);
        return xrchandle<KFXCurve>();
    }
    xrchandle<KFXCurve> GetCurve2() override {
        note("Curve2", 0);
        return xrchandle<KFXCurve>();
    }
    KTraversal GetTraversal1() override {
        note("Traversal1", 0);
        return KTRAVERSAL_REVERSED;
    }
    KTraversal GetTraversal2() override {
        note("Traversal2", 0);
        return KTRAVERSAL_FORWARD;
    }

private:
    int32_t note(const char* name, int32_t value) {
        calls.emplace_back(name);
        return value;
    }
};

const char* const kEdgeAttributes[] = {"EdgeType",   "IdFace1",   "IdFace2", "SrfPoints1",
                                       "SrfPoints2", "XYZCurve",  "Curve1",  "Curve2",
                                       "Traversal1", "Traversal2"};

TEST(ExchangeAttributes, EdgeRecordListsItsTenAttributesInSlotOrder) {
    auto* record = dynamic_cast<xrttistruct*>(KFXEdge::getClassRtti());
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->getName(), "KFXItem::FXEdge");
    ASSERT_EQ(record->getAttributeCount(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_STREQ(record->getAttribute(i)->getName(), kEdgeAttributes[i]) << i;
    // The flag of the base library marks the point lists and curves of an edge.
    const std::vector<std::string> flagged = {"SrfPoints1", "SrfPoints2", "XYZCurve", "Curve1",
                                              "Curve2"};
    for (int i = 0; i < 10; ++i) {
        bool expected = false;
        for (const auto& f : flagged)
            expected = expected || f == kEdgeAttributes[i];
        EXPECT_EQ(record->getAttribute(i)->getFlag(), expected ? 1 : 0) << kEdgeAttributes[i];
    }
}

TEST(ExchangeAttributes, ReadingAttributeNCallsTheNthGetter) {
    xrchandle<TestEdge> edge(new TestEdge);
    for (const char* name : kEdgeAttributes)
        (void)edge->getAttribute(name);
    ASSERT_EQ(edge->calls.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(edge->calls[static_cast<size_t>(i)], kEdgeAttributes[i]);
}

TEST(ExchangeAttributes, ValuesComeBackByTheirKinds) {
    xrchandle<TestEdge> edge(new TestEdge);

    xany type = edge->getAttribute("EdgeType");
    EXPECT_EQ(type.getKind(), xany::XANY_INT);
    EXPECT_EQ(type.getInt(), 3);

    // An enumeration reads as the integer of its enumerator.
    xany traversal = edge->getAttribute("Traversal1");
    EXPECT_EQ(traversal.getKind(), xany::XANY_INT);
    EXPECT_EQ(traversal.getInt(), 1);

    // An object is held by the value with a reference of its own.
    int32_t before = edge->xyz->refCount();
    {
        xany curve = edge->getAttribute("XYZCurve");
        EXPECT_EQ(curve.getKind(), xany::XANY_OBJECT);
        EXPECT_EQ(curve.getObject(), static_cast<xobject*>(edge->xyz.GetPtr()));
        EXPECT_EQ(edge->xyz->refCount(), before + 1);
    }
    EXPECT_EQ(edge->xyz->refCount(), before);

    // An empty handle reads as a value holding the null object.
    xany none = edge->getAttribute("Curve1");
    EXPECT_EQ(none.getKind(), xany::XANY_OBJECT);
    EXPECT_EQ(none.getObject(), nullptr);

    // A list is an object too; the value keeps it alive after the getter's handle is gone.
    xany points = edge->getAttribute("SrfPoints1");
    ASSERT_EQ(points.getKind(), xany::XANY_OBJECT);
    EXPECT_NE(KPointUVList::cast(points.getObject()), nullptr);
}

TEST(ExchangeAttributes, AnAttributeTheTypeLacksIsATypeMismatch) {
    xrchandle<TestEdge> edge(new TestEdge);
    int32_t count = edge->refCount();
    bool thrown = false;
    try {
        (void)edge->getAttribute("FXLoopList"); // a face's attribute, not an edge's
    } catch (cipXTypeMismatch* e) {
        thrown = true;
        xrcunihandle<xthrowable> held(e);
        xrcunirelease(e);
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(edge->refCount(), count);
}

// A facet of the model extension whose vertex-data indices are a sequence of its own.
class TestFacet : public KFXFacetdata {
public:
    xrchandle<xintsequence> indices{xintsequence::create()};
    int calls = 0;

    void* _CastToImpl() override { return this; }
    xrchandle<xintsequence> GetVtxdataIndices() override {
        ++calls;
        return indices;
    }
};

TEST(ExchangeAttributes, FacetIndicesReadAsTheSequenceItself) {
    xrchandle<TestFacet> facet(new TestFacet);
    EXPECT_STREQ(facet->getCipTypeName(), "KWFXModelExt::FXFacetdata");
    int32_t before = facet->indices->refCount();
    {
        xany indices = facet->getAttribute("VtxdataIndices");
        ASSERT_EQ(indices.getKind(), xany::XANY_OBJECT);
        EXPECT_EQ(indices.getObject(), static_cast<xobject*>(facet->indices.GetPtr()));
        EXPECT_EQ(facet->indices->refCount(), before + 1);
    }
    EXPECT_EQ(facet->calls, 1);
    EXPECT_EQ(facet->indices->refCount(), before);
    // The extension itself is no facet.
    EXPECT_EQ(KWFXModelExt::softcast(facet.GetPtr()), nullptr);
}

} // namespace
