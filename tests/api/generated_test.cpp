// The classes generated from the base library's tables: kind tests, casts, the order in which
// dyndowncast asks about ancestors, value copies, exceptions raised through _Raise, and the
// records the load registered.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <qb/KBase_ns.h>
#include <qb/xrtti.h>

namespace {

// Small implementations of the generated interfaces, as the library's own would be.
class TestObj : public virtual KObj {
public:
    void* _CastToImpl() override { return this; }
    KObjState GetObjState() override { return KOBJ_ACTIVE; }
};

class TestKernelError : public virtual KXKernelError {
public:
    explicit TestKernelError(int32_t code) : code_(code) {}
    void* _CastToImpl() override { return this; }
    int32_t GetErrorCode() override { return code_; }

private:
    int32_t code_;
};

class TestSimple : public virtual KXSimple {
public:
    void* _CastToImpl() override { return this; }
    int32_t GetErrorCode() override { return 7; }
};

class TestInvalidArg : public virtual KXInvalidArg {
public:
    void* _CastToImpl() override { return this; }
    int32_t GetArgIndex() override { return 1; }
    int32_t GetReasonCode() override { return 0; }
};

// Value objects are made by factories; the tests make theirs through a derived class.
struct MadePoint : KPoint3D {
    MadePoint(double px, double py, double pz) {
        x = px;
        y = py;
        z = pz;
    }
};
struct MadeMatrix : KMatrix3D {
    MadeMatrix() {
        double* m[] = {&m00, &m01, &m02, &m03, &m10, &m11, &m12, &m13,
                       &m20, &m21, &m22, &m23, &m30, &m31, &m32, &m33};
        for (int i = 0; i < 16; ++i)
            *m[i] = i + 0.5;
    }
};
struct MadeBuffer : KByteBuffer {
    MadeBuffer(unsigned char* block, int32_t block_size) {
        size = block_size;
        bytes = block;
    }
};
struct MadeBoxUV : KBoxUV {
    MadeBoxUV(double a, double b, double c, double d) {
        min_u = a;
        min_v = b;
        max_u = c;
        max_v = d;
    }
};

// A record that notes every record it is compared with and matches none of them.
class SpyRecord : public xrttiobject {
public:
    Kind getKind() const override { return RTTI_STRUCT; }
    unsigned char isSameType(const xrtti* other) const override {
        asked.push_back(other);
        return 0;
    }
    mutable std::vector<const xrtti*> asked;
};

xobject* marker() {
    return reinterpret_cast<xobject*>(uintptr_t{22});
}

} // namespace

TEST(GeneratedKinds, ExactAndKindTestsAskTheObject) {
    xrchandle<TestSimple> simple(new TestSimple);
    xrchandle<TestInvalidArg> arg(new TestInvalidArg);
    xobject* s = simple.GetPtr();
    xobject* a = arg.GetPtr();
    EXPECT_NE(KXSimple::isObjSameAs(s), 0);
    EXPECT_NE(KXKernelError::isObjKindOf(s), 0);
    EXPECT_NE(KXException::isObjKindOf(s), 0);
    EXPECT_EQ(KXKernelError::isObjSameAs(s), 0);
    EXPECT_EQ(KXKernelError::isObjKindOf(a), 0);
    EXPECT_NE(KXException::isObjKindOf(a), 0);
    EXPECT_EQ(KObj::isObjKindOf(s), 0);
}

TEST(GeneratedKinds, NullIsOfNoKind) {
    EXPECT_EQ(KObj::isObjSameAs(nullptr), 0);
    EXPECT_EQ(KObj::isObjKindOf(nullptr), 0);
    EXPECT_EQ(KPoint3D::isObjKindOf(nullptr), 0);
}

TEST(GeneratedCasts, SoftcastAndCastOfRelatedObjects) {
    xrchandle<TestObj> obj(new TestObj);
    xobject* root = obj.GetPtr();
    EXPECT_EQ(KObj::softcast(root), static_cast<KObj*>(obj.GetPtr()));
    EXPECT_EQ(KCommon::softcast(root), static_cast<KCommon*>(obj.GetPtr()));
    EXPECT_EQ(KCommon::cast(root), static_cast<KCommon*>(obj.GetPtr()));
    // Every object answers the root record with its root part.
    EXPECT_EQ(root->dyndowncast(cipGetRtti_object()), static_cast<void*>(root));
    EXPECT_EQ(obj->dyndowncast(nullptr), nullptr);
}

TEST(GeneratedCasts, UnrelatedObjectIsRefusedByCastWithTheRegisteredName) {
    xrchandle<KPoint3D> point(new MadePoint(1, 2, 3));
    xobject* root = point.GetPtr();
    EXPECT_EQ(KObj::softcast(root), nullptr);
    EXPECT_EQ(root->refCount(), 1);
    try {
        KObj::cast(root);
        FAIL() << "cast of a point to KObj did not throw";
    } catch (cipXTypeMismatch* e) {
        xrcunihandle<xthrowable> held(e);
        xrcunirelease(e); // the reference that travelled with the throw
        EXPECT_STREQ(e->GetTypeName(), "KBase::Obj");
        EXPECT_EQ(e->GetObject().getObject(), root);
        EXPECT_EQ(root->refCount(), 2); // the handle and the exception's value
    }
    EXPECT_EQ(root->refCount(), 1);
}

TEST(GeneratedCasts, NullAndMarkerPassThroughUntouched) {
    EXPECT_EQ(KObj::softcast(nullptr), nullptr);
    EXPECT_EQ(KObj::cast(nullptr), nullptr);
    // The marker is never called: calling it would crash.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(KObj::softcast(marker())), uintptr_t{22});
    EXPECT_EQ(reinterpret_cast<uintptr_t>(KObj::cast(marker())), uintptr_t{22});
    EXPECT_EQ(KPoint3DList::cast(nullptr), nullptr);
}

TEST(GeneratedCasts, DyndowncastAsksAncestorsInConstructionOrderThenClassThenRoot) {
    xrchandle<TestSimple> simple(new TestSimple);
    SpyRecord spy;
    EXPECT_EQ(simple->dyndowncast(&spy), nullptr);
    const std::vector<const xrtti*> expected = {KXException::getClassRtti(),
                                                KXKernelError::getClassRtti(),
                                                KXSimple::getClassRtti(), cipGetRtti_object()};
    EXPECT_EQ(spy.asked, expected);
}

TEST(GeneratedValues, CopyCopiesTheDataAndStartsUncounted) {
    xrchandle<KPoint3D> point(new MadePoint(1.5, -2, 1e300));
    xrchandle<KPoint3D> copy(new KPoint3D(*point.GetPtr()));
    EXPECT_EQ(copy->x, 1.5);
    EXPECT_EQ(copy->y, -2.0);
    EXPECT_EQ(copy->z, 1e300);
    EXPECT_EQ(copy->refCount(), 1);
    EXPECT_NE(KPoint3D::isObjSameAs(copy.GetPtr()), 0);

    MadeMatrix source;
    KMatrix3D matrix(source);
    EXPECT_EQ(matrix.m00, 0.5);
    EXPECT_EQ(matrix.m12, 6.5);
    EXPECT_EQ(matrix.m33, 15.5);

    MadeBoxUV a(0, 0, 1, 1), b(-1, -2, 3, 4);
    a = b;
    EXPECT_EQ(a.min_u, -1.0);
    EXPECT_EQ(a.min_v, -2.0);
    EXPECT_EQ(a.max_u, 3.0);
    EXPECT_EQ(a.max_v, 4.0);
}

TEST(GeneratedValues, ByteBufferCopiesShareTheBytes) {
    unsigned char block[8] = {};
    MadeBuffer source(block, 8);
    source.SetCount(3);
    KByteBuffer copy(source);
    EXPECT_EQ(copy.GetCount(), 3);
    copy.GetBuffer()[2] = 0x5a;
    EXPECT_EQ(source.GetBuffer()[2], 0x5a);
}

TEST(GeneratedExceptions, RaisedAsItsClassAndCaughtAsABase) {
    xrchandle<TestKernelError> error(new TestKernelError(10023));
    try {
        xthrow(xrcunihandle<xthrowable>(error.GetPtr()));
    } catch (KXException* caught) {
        xrcunihandle<xthrowable> held(caught);
        xrcunirelease(caught);
        EXPECT_NE(KXKernelError::isObjSameAs(caught), 0);
        KXKernelError* kernel = KXKernelError::cast(caught);
        ASSERT_NE(kernel, nullptr);
        EXPECT_EQ(kernel->GetErrorCode(), 10023);
        EXPECT_EQ(error->refCount(), 2); // our handle and the catcher's
    }
    EXPECT_EQ(error->refCount(), 1);
}

TEST(GeneratedRecords, BuiltOnceRegisteredAtLoadWithTheirParents) {
    xrttiobject* obj = KObj::getClassRtti();
    EXPECT_EQ(KObj::getClassRtti(), obj);
    EXPECT_STREQ(obj->getName(), "KBase::Obj");
    EXPECT_EQ(cipFindRtti("KBase::Obj"), obj);
    EXPECT_EQ(cipFindRtti("KBase::Point3DList"), KPoint3DList::getClassRtti());
    auto* record = static_cast<xrttistruct*>(obj);
    ASSERT_EQ(record->getParentCount(), 1);
    EXPECT_EQ(record->getParent(0), KCommon::getClassRtti());
    EXPECT_NE(obj->isKindOf(KCommon::getClassRtti()), 0);
    EXPECT_EQ(static_cast<xrttistruct*>(KCommon::getClassRtti())->getParentCount(), 0);
}

TEST(GeneratedRecords, EnumerationNamesInValueOrder) {
    xrttienum* state = cipGetRtti_KObjState();
    EXPECT_EQ(cipGetRtti_KObjState(), state);
    EXPECT_STREQ(state->getName(), "KBase::ObjState");
    ASSERT_EQ(state->getCount(), 3);
    EXPECT_EQ(state->findEnumerator("KOBJ_DELETED"), int{KOBJ_DELETED});
    EXPECT_EQ(KOBJ_DELETED, 2);
    EXPECT_EQ(cipGetRtti_KItemType()->getCount(), 14);
    EXPECT_STREQ(cipGetRtti_KItemType()->getEnumeratorName(KITEM_NONE), "KITEM_NONE");
}

TEST(GeneratedLists, RecordReadsTheListThroughItsCallbacks) {
    xrchandle<KPoint3DList> list(KPoint3DList::create());
    ASSERT_FALSE(list.IsNull());
    xrchandle<KPoint3D> point(new MadePoint(1, 2, 3));
    list->Append(point);
    xrttisequence* record = xrttisequence::softcast(KPoint3DList::getClassRtti());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getElementType(), KPoint3D::getClassRtti());
    xobject* root = list.GetPtr();
    EXPECT_EQ(record->getCount(root), 1);
    {
        xany element = record->getElement(root, 0);
        EXPECT_EQ(element.getObject(), static_cast<xobject*>(point.GetPtr()));
        EXPECT_EQ(point->refCount(), 3); // handle, list, value
    }
    EXPECT_EQ(point->refCount(), 2);
    EXPECT_EQ(KPoint3DList::cast(root), list.GetPtr());
    EXPECT_EQ(root->giveRtti(), KPoint3DList::getClassRtti());
}

TEST(GeneratedLists, CallbacksRefuseAnObjectOfAnotherClass) {
    xrchandle<KPoint3D> point(new MadePoint(1, 2, 3));
    xrttisequence* record = xrttisequence::softcast(KPoint3DList::getClassRtti());
    bool refused = false;
    try {
        record->getCount(point.GetPtr());
    } catch (cipXTypeMismatch* e) {
        xrcunihandle<xthrowable> held(e);
        xrcunirelease(e);
        refused = std::string(e->GetTypeName()) == "KBase::Point3DList";
    }
    EXPECT_TRUE(refused);
}
