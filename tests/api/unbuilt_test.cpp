// The generated unbuilt implementation bases: an implementation class made of a root
// implementation base and the `_unbuilt` class of its interface is concrete, what it overrides
// works, and every other operation of the whole ancestry fails with the kernel's status 26.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include <qb/kexceptions.h>
#include <qb/kimpl.h>
#include <quarnel_unbuilt/KFace_unbuilt.h>
#include <quarnel_unbuilt/KWSession_unbuilt.h>

namespace {

constexpr int32_t kUnbuiltStatus = 26; // the kernel's generic failure

// A session that has built one operation of its own.
class TestSession_i : public KCommon_i, public KWSession_unbuilt {
public:
    double GetLinearTolerance() override { return 0.25; }
};

// KFace reaches xobject along two paths (KSurfaceEvaluator -> KMeasurable, and KItem -> KObj ->
// KCommon); KObj's and KCommon's operations come from KObj_i.
class TestFace_i : public KObj_i, public KFace_unbuilt {
public:
    TestFace_i() : KObj_i(KOBJ_ACTIVE) {}
    bool GetOrientation() override { return true; }
};

// Runs `call`, which must throw the kernel's error; answers its status, or -1 for anything
// else. The exception travels with a reference of its own, given back here.
int32_t statusThrownBy(const std::function<void()>& call) {
    try {
        call();
    } catch (KXKernelError* e) {
        xrcunihandle<xthrowable> held(e);
        xrcunirelease(e);
        return e->GetErrorCode();
    } catch (...) {
        return -1;
    }
    ADD_FAILURE() << "nothing was thrown";
    return -1;
}

struct Case {
    const char* operation;
    std::function<void()> call;
};

TEST(Unbuilt, SessionOverridesOneOperationAndTheOthersFailWithStatus26) {
    xrchandle<KWSession> session(new TestSession_i);
    EXPECT_EQ(session->GetLinearTolerance(), 0.25);
    EXPECT_NE(session->_CastToImpl(), nullptr); // from KCommon_i, not from the unbuilt base

    const Case cases[] = {
        {"KSession::CreateModel", [&] { session->CreateModel("part"); }},
        {"KSession::SetLinearTolerance", [&] { session->SetLinearTolerance(0.5); }},
        {"KWSession::GetOpenFeature", [&] { session->GetOpenFeature(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        EXPECT_EQ(statusThrownBy(c.call), kUnbuiltStatus);
    }
    // A failed operation changes nothing.
    EXPECT_EQ(session->GetLinearTolerance(), 0.25);
}

TEST(Unbuilt, DiamondGetsEachAncestorsOperationsOnce) {
    xrchandle<KFace> face(new TestFace_i);
    EXPECT_TRUE(face->GetOrientation());
    EXPECT_EQ(face->GetObjState(), KOBJ_ACTIVE);
    EXPECT_NE(face->_CastToImpl(), nullptr);

    // One operation declared by each class along both paths.
    const Case cases[] = {
        {"KMeasurable::GetBox3D", [&] { face->GetBox3D(); }},
        {"KSurfaceEvaluator::ProjectPoint", [&] { face->ProjectPoint({}, {}); }},
        {"KItem::GetId", [&] { face->GetId(); }},
        {"KFace::GetSurface", [&] { face->GetSurface(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        EXPECT_EQ(statusThrownBy(c.call), kUnbuiltStatus);
    }
}

} // namespace
