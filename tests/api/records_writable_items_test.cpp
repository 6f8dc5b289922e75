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

#include "record_cases.h"

namespace {

using namespace record_cases;

const TypeFn kObj = type<&KObj::getClassRtti>;
const TypeFn kCommon = type<&KCommon::getClassRtti>;
const TypeFn kInt = type<&cipGetRtti_int>;
const TypeFn kBool = type<&cipGetRtti_bool>;

const std::vector<EnumCase> kEnums = {
    {"KWItem::IntersectionType",
     type<&cipGetRtti_KIntersectionType>,
     {"KINTERSECT_CUT", "KINTERSECT_ADD", "KINTERSECT_SUBTRACT"}},
    {"KWSession::HandleAssemFeatures",
     type<&cipGetRtti_KHandleAssemFeatures>,
     {"KFAILED_ASSEM_FEATURE_SKIP", "KFAILED_ASSEM_FEATURE_FAIL"}},
};

// The writable items derive from KObj alone, not from the read-only items.
const std::vector<ClassCase> kClasses = {
    {"KWItem::WFace", type<&KWFace::getClassRtti>, {kObj}, {}},
    {"KWItem::WEdge", type<&KWEdge::getClassRtti>, {kObj}, {}},
    {"KWItem::WQuilt", type<&KWQuilt::getClassRtti>, {kObj}, {}},
    {"KWItem::WBody", type<&KWBody::getClassRtti>, {kObj}, {}},
    {"KWItem::WLoop", type<&KWLoop::getClassRtti>, {kObj}, {}},
    {"KWItem::WDatumPoint", type<&KWDatumPoint::getClassRtti>, {kObj}, {}},
    {"KWItem::WDatumCsys", type<&KWDatumCsys::getClassRtti>, {kObj}, {}},
    {"KWItem::WDatumPlane", type<&KWDatumPlane::getClassRtti>, {kObj}, {}},
    {"KWItem::WLayer", type<&KWLayer::getClassRtti>, {kObj}, {}},
    // The intersection kind is no attribute.
    {"KWItem::IntersectionOptions",
     type<&KIntersectionOptions::getClassRtti>,
     {kCommon},
     {{"UntilFace", type<&KFace::getClassRtti>, 0}}},
    // The transform is the one optional attribute.
    {"KWItem::CopyOptions",
     type<&KCopyOptions::getClassRtti>,
     {kCommon},
     {{"FaceHistoryType", kInt, 0},
      {"EdgeHistoryType", kInt, 0},
      {"Index", kInt, 0},
      {"Transform", type<&KMatrix3D::getClassRtti>, 1},
      {"MakeRefinementSurfaces", kBool, 0}}},
    {"KWItem::XDuplicateHistory",
     type<&KXDuplicateHistory::getClassRtti>,
     {type<&KXException::getClassRtti>},
     {}},
};

TEST(WritableItemRecords, EveryRecordIsInTheMapOnceTheLibraryIsLoaded) {
    expectInMapAtLoad(kEnums);
    expectInMapAtLoad(kClasses);
}

TEST(WritableItemRecords, EnumeratorsByPosition) {
    for (const EnumCase& c : kEnums)
        expectEnum(c);
    EXPECT_EQ(KINTERSECT_SUBTRACT, 2);
    EXPECT_EQ(KFAILED_ASSEM_FEATURE_FAIL, 1);
}

TEST(WritableItemRecords, ClassesWithTheirParentsAndAttributes) {
    for (const ClassCase& c : kClasses)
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
    try {
        KWFace::cast(o);
        ADD_FAILURE() << "a writable loop was cast to a writable face";
    } catch (cipXTypeMismatch* e) {
        xrcunihandle<xthrowable> held(e);
        xrcunirelease(e);
        EXPECT_STREQ(e->GetTypeName(), "KWItem::WFace");
    }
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
    try {
        (void)until->getValue(copy.GetPtr());
        ADD_FAILURE() << "the until-face getter read copy options";
    } catch (cipXTypeMismatch* e) {
        xrcunihandle<xthrowable> held(e);
        xrcunirelease(e);
        EXPECT_STREQ(e->GetTypeName(), "KWItem::IntersectionOptions");
    }
    EXPECT_EQ(copy->refCount(), count);
}

} // namespace
