// Type records of the writable item namespace (writable topology, datums, layers, the
// intersection and copy options, the duplicate-history exception) and of the assembly-feature
// enumeration: registered names, parents, attributes, enumerators; and option attributes read
// by name.
#include <quarnel.h>

#include <qb/xany.h>
#include <qb/xrtti.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <qb_test/records.h>

namespace {

using namespace qb_test;

const RecordFn kObj = rec<&KObj::getClassRtti>;
const RecordFn kCommon = rec<&KCommon::getClassRtti>;
const RecordFn kInt = rec<&cipGetRtti_int>;
const RecordFn kBool = rec<&cipGetRtti_bool>;

const std::vector<EnumRow> kEnums = {
    {"KWItem::IntersectionType",
     rec<&cipGetRtti_KIntersectionType>,
     {"KINTERSECT_CUT", "KINTERSECT_ADD", "KINTERSECT_SUBTRACT"}},
    {"KWSession::HandleAssemFeatures",
     rec<&cipGetRtti_KHandleAssemFeatures>,
     {"KFAILED_ASSEM_FEATURE_SKIP", "KFAILED_ASSEM_FEATURE_FAIL"}},
};

// The writable items derive from KObj alone, not from the read-only items.
const std::vector<ClassRow> kClasses = {
    {"KWItem::WFace", rec<&KWFace::getClassRtti>, {kObj}, {}},
    {"KWItem::WEdge", rec<&KWEdge::getClassRtti>, {kObj}, {}},
    {"KWItem::WQuilt", rec<&KWQuilt::getClassRtti>, {kObj}, {}},
    {"KWItem::WBody", rec<&KWBody::getClassRtti>, {kObj}, {}},
    {"KWItem::WLoop", rec<&KWLoop::getClassRtti>, {kObj}, {}},
    {"KWItem::WDatumPoint", rec<&KWDatumPoint::getClassRtti>, {kObj}, {}},
    {"KWItem::WDatumCsys", rec<&KWDatumCsys::getClassRtti>, {kObj}, {}},
    {"KWItem::WDatumPlane", rec<&KWDatumPlane::getClassRtti>, {kObj}, {}},
    {"KWItem::WLayer", rec<&KWLayer::getClassRtti>, {kObj}, {}},
    // The intersection kind is no attribute.
    {"KWItem::IntersectionOptions",
     rec<&KIntersectionOptions::getClassRtti>,
     {kCommon},
     {{"UntilFace", rec<&KFace::getClassRtti>, 0}}},
    // The transform is the one optional attribute.
    {"KWItem::CopyOptions",
     rec<&KCopyOptions::getClassRtti>,
     {kCommon},
     {{"FaceHistoryType", kInt, 0},
      {"EdgeHistoryType", kInt, 0},
      {"Index", kInt, 0},
      {"Transform", rec<&KMatrix3D::getClassRtti>, 1},
      {"MakeRefinementSurfaces", kBool, 0}}},
    {"KWItem::XDuplicateHistory",
     rec<&KXDuplicateHistory::getClassRtti>,
     {rec<&KXException::getClassRtti>},
     {}},
};

TEST(WritableItemRecords, EveryRecordIsInTheMapOnceTheLibraryIsLoaded) {
    expectInMapAtLoad(kEnums);
    expectInMapAtLoad(kClasses);
}

TEST(WritableItemRecords, EnumeratorsByPosition) {
    for (const EnumRow& c : kEnums)
        expectEnum(c);
    EXPECT_EQ(KINTERSECT_SUBTRACT, 2);
    EXPECT_EQ(KFAILED_ASSEM_FEATURE_FAIL, 1);
}

TEST(WritableItemRecords, ClassesWithTheirParentsAndAttributes) {
    for (const ClassRow& c : kClasses)
        expectClass(c);
}

class WLoop : public virtual KWLoop {
public:
    void* _CastToImpl() override { return this; }
    KObjState GetObjState() override { return KOBJ_ACTIVE; }
    void SetFirstEdge(xrchandle<KEdge>) override {}
    void Invert() override {}
};

TEST(WritableItemRecords, AWritableLoopIsAnObjButNoLoop) {
    xrchandle<WLoop> loop(new WLoop);
    xobject* o = loop.GetPtr();
    EXPECT_EQ(o->dyndowncast(KObj::getClassRtti()),
              static_cast<void*>(static_cast<KObj*>(loop.GetPtr())));
    EXPECT_EQ(o->dyndowncast(KCommon::getClassRtti()),
              static_cast<void*>(static_cast<KCommon*>(loop.GetPtr())));
    EXPECT_EQ(o->dyndowncast(KLoop::getClassRtti()), nullptr);
    EXPECT_EQ(o->dyndowncast(KItem::getClassRtti()), nullptr);
    EXPECT_EQ(KWFace::softcast(o), nullptr);
    EXPECT_EQ(mismatchOf([&] { KWFace::cast(o); }), "KWItem::WFace");
}

struct Matrix : KMatrix3D {
    Matrix() { m30 = 5.0; }
};

class CopyOptions : public virtual KCopyOptions {
public:
    xrchandle<KMatrix3D> transform;
    void* _CastToImpl() override { return this; }
    int32_t GetFaceHistoryType() override { return 2; }
    void SetFaceHistoryType(int32_t) override {}
    int32_t GetEdgeHistoryType() override { return 5; }
    void SetEdgeHistoryType(int32_t) override {}
    int32_t GetIndex() override { return -3; }
    void SetIndex(int32_t) override {}
    xrchandle<KMatrix3D> GetTransform() override { return transform; }
    void SetTransform(xrchandle<KMatrix3D> m) override { transform = m; }
    bool GetMakeRefinementSurfaces() override { return true; }
    void SetMakeRefinementSurfaces(bool) override {}
};

class IntersectionOptions : public virtual KIntersectionOptions {
public:
    void* _CastToImpl() override { return this; }
    xrchandle<KFace> GetUntilFace() override { return xrchandle<KFace>(); }
    void SetUntilFace(xrchandle<KFace>) override {}
    KIntersectionType GetIntersectionType() override { return KINTERSECT_ADD; }
    void SetIntersectionType(KIntersectionType) override {}
};

TEST(WritableItemAttributes, CopyOptionsReadEachSettingThroughItsGetter) {
    xrchandle<CopyOptions> options(new CopyOptions);
    xobject* o = options.GetPtr();
    const struct {
        const char* name;
        int32_t value;
    } ints[] = {{"FaceHistoryType", 2}, {"EdgeHistoryType", 5}, {"Index", -3}};
    for (const auto& c : ints) {
        xany value = o->getAttribute(c.name);
        EXPECT_EQ(value.getKind(), xany::XANY_INT) << c.name;
        EXPECT_EQ(value.getInt(), c.value) << c.name;
    }
    xany refine = o->getAttribute("MakeRefinementSurfaces");
    EXPECT_EQ(refine.getKind(), xany::XANY_BOOL);
    EXPECT_EQ(refine.getBool(), 1);

    // No transform set: a value made from the null object.
    xany none = o->getAttribute("Transform");
    EXPECT_EQ(none.getKind(), xany::XANY_OBJECT);
    EXPECT_EQ(none.getObject(), nullptr);

    xrchandle<KMatrix3D> matrix(new Matrix);
    options->transform = matrix;
    xany held = o->getAttribute("Transform");
    ASSERT_EQ(held.getObject(), static_cast<xobject*>(matrix.GetPtr()));
    EXPECT_EQ(KMatrix3D::cast(held.getObject())->m30, 5.0);
}

TEST(WritableItemAttributes, UntilFaceReadsNullAndRefusesCopyOptions) {
    xrchandle<IntersectionOptions> intersection(new IntersectionOptions);
    xany none = intersection->getAttribute("UntilFace");
    EXPECT_EQ(none.getKind(), xany::XANY_OBJECT);
    EXPECT_EQ(none.getObject(), nullptr);

    auto* record = static_cast<xrttistruct*>(KIntersectionOptions::getClassRtti());
    const xrttiattr* until = record->getAttribute(0);
    xrchandle<CopyOptions> copy(new CopyOptions);
    int32_t count = copy->refCount();
    // The until-face getter refuses copy options.
    EXPECT_EQ(mismatchOf([&] { (void)until->getValue(copy.GetPtr()); }),
              "KWItem::IntersectionOptions");
    EXPECT_EQ(copy->refCount(), count);
}

} // namespace
