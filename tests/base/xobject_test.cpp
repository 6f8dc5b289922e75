// The root object's counting, the two handles and the raising of exceptions.
#include <qb/xobject.h>
#include <qb/xrtti.h>

#include <counted_object.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using qbtest::Counted;
using qbtest::life_log;
using qbtest::Pinned;

namespace {

// A second class over the same root, to show conversions between handle types.
class Derived : public Counted {
public:
    using Counted::Counted;
};

class Boom : public xthrowable {
public:
    explicit Boom(life_log* log) : log_(log) {}
    ~Boom() override { ++log_->destroyed; }
    [[noreturn]] void _Raise() override { throw this; }

private:
    life_log* log_;
};

class PlainThrowable : public xthrowable {
public:
    explicit PlainThrowable(life_log* log) : log_(log) {}
    ~PlainThrowable() override { ++log_->destroyed; }

private:
    life_log* log_;
};

std::string report_of(void (*action)()) {
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

// ---- Counting

TEST(XObjectCount, NewObjectHoldsNoReferenceAndLastReleaseDestroysOnce) {
    life_log log;
    auto* object = new Counted(&log);
    EXPECT_EQ(object->refCount(), 0);
    xrcattach(object);
    xrcattach(object);
    EXPECT_EQ(object->refCount(), 2);
    xrcrelease(object);
    EXPECT_EQ(log.destroyed, 0);
    xrcrelease(object);
    EXPECT_EQ(log.on_delete, 1);
    EXPECT_EQ(log.destroyed, 1);
}

TEST(XObjectCount, NullIsIgnoredEverywhere) {
    xrcattach(nullptr);
    xrcrelease(nullptr);
    xrcuniattach(nullptr);
    xrcunirelease(nullptr);
}

TEST(XObjectCount, CopyStartsWithoutReferenceAndAssignmentKeepsCount) {
    life_log log;
    xrchandle<Counted> held(new Counted(&log));
    Counted copy(*held.GetPtr());
    EXPECT_EQ(copy.refCount(), 0);
    xrcattach(&copy);
    xrcattach(&copy);
    *held.GetPtr() = copy; // root assignment copies no count
    EXPECT_EQ(held->refCount(), 1);
    EXPECT_EQ(copy.refCount(), 2);
}

TEST(XObjectCount, ReleaseWithoutReferenceIsReportedAndLeavesObjectAlone) {
    static life_log log;
    static Counted* object;
    object = new Counted(&log);
    std::string report = report_of([] { xrcrelease(object); });
    EXPECT_NE(report.find("xrcrelease"), std::string::npos) << report;
    EXPECT_EQ(log.destroyed, 0);
    EXPECT_EQ(object->refCount(), 0);
    xrchandle<Counted> owner(object); // the object still dies normally
    EXPECT_EQ(owner->refCount(), 1);
}

TEST(XObjectCount, NonDeletableObjectSurvivesItsLastRelease) {
    life_log log;
    Pinned pinned(&log);
    EXPECT_EQ(pinned.isRefCountable(), 0);
    {
        xrchandle<Pinned> handle(&pinned);
        EXPECT_EQ(pinned.refCount(), 1);
    }
    EXPECT_EQ(pinned.refCount(), 0);
    EXPECT_EQ(log.on_delete, 0);
    EXPECT_EQ(log.destroyed, 0);
}

TEST(XObjectCount, ConcurrentAttachAndReleaseKeepCountExact) {
    life_log log;
    xrchandle<Counted> owner(new Counted(&log));
    Counted* object = owner.GetPtr();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([object] {
            for (int i = 0; i < 20000; ++i) {
                xrchandle<Counted> local(object);
                xrchandle<Counted> second(local);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(object->refCount(), 1);
    EXPECT_EQ(log.destroyed, 0);
}

// ---- xrchandle

TEST(XrcHandle, CopiesCountAndLastHandleDestroys) {
    life_log log;
    {
        xrchandle<Counted> first(new Counted(&log));
        EXPECT_EQ(first->refCount(), 1);
        {
            xrchandle<Counted> copy(first);
            EXPECT_EQ(first->refCount(), 2);
        }
        EXPECT_EQ(first->refCount(), 1);
    }
    EXPECT_EQ(log.on_delete, 1);
    EXPECT_EQ(log.destroyed, 1);
}

// The only reference assigned to its own handle, in every spelling: the object survives with
// its count unchanged.
TEST(XrcHandle, OnlyReferenceAssignedToItsOwnHandleSurvives) {
    life_log log;
    xrchandle<Counted> handle(new Counted(&log));
    xrchandle<Counted>& alias = handle;
    handle = alias;
    EXPECT_EQ(handle->refCount(), 1);
    handle = handle.GetPtr();
    EXPECT_EQ(handle->refCount(), 1);
    handle.SetObject(handle.GetPtr());
    EXPECT_EQ(handle->refCount(), 1);
    handle.AssignFrom(alias);
    EXPECT_EQ(handle->refCount(), 1);
    EXPECT_EQ(log.destroyed, 0);
}

TEST(XrcHandle, AssignmentBetweenHandlesOfSameObjectKeepsCount) {
    life_log log;
    xrchandle<Counted> a(new Counted(&log));
    xrchandle<Counted> b(a);
    a = b;
    b = a;
    EXPECT_EQ(a->refCount(), 2);
    EXPECT_TRUE(a == b);
}

TEST(XrcHandle, ReassignmentReleasesFormerObject) {
    life_log first_log, second_log;
    xrchandle<Counted> handle(new Counted(&first_log));
    xrchandle<Counted> other(new Counted(&second_log));
    handle = other;
    EXPECT_EQ(first_log.destroyed, 1);
    EXPECT_EQ(other->refCount(), 2);
    handle = xrchandle<Counted>::InitNull();
    EXPECT_TRUE(handle.IsNull());
    EXPECT_EQ(other->refCount(), 1);
}

TEST(XrcHandle, EmptyHandleHoldsNothingAndDestroysQuietly) {
    xrchandle<Counted> empty;
    EXPECT_TRUE(empty.IsNull());
    EXPECT_EQ(empty.operator->(), nullptr);
    EXPECT_FALSE(static_cast<bool>(empty));
    xrchandle<Counted> copy(empty);
    EXPECT_TRUE(copy.IsNull());
    xrchandle<Counted> from_null(static_cast<Counted*>(nullptr));
    EXPECT_TRUE(from_null.IsNull());
    EXPECT_TRUE(empty == copy);
}

TEST(XrcHandle, ConvertsToBaseHandleSharingTheCount) {
    life_log log;
    xrchandle<Derived> derived(new Derived(&log));
    xrchandle<Counted> base(derived);
    xrchandle<xobject> root(base);
    EXPECT_EQ(derived->refCount(), 3);
    EXPECT_TRUE(root == derived);
    EXPECT_EQ(root.GetPtr(), static_cast<xobject*>(derived.GetPtr()));
}

// ---- xrcunihandle

TEST(XrcUniHandle, NonCountedObjectIsNeverReleased) {
    life_log log;
    Pinned pinned(&log);
    {
        xrcunihandle<xobject> handle(&pinned);
        EXPECT_FALSE(handle.IsCounted());
        xrcunihandle<xobject> copy(handle);
        copy = handle;
        handle = nullptr;
        EXPECT_TRUE(handle.IsNull());
    }
    EXPECT_EQ(pinned.refCount(), 0);
    EXPECT_EQ(log.on_delete, 0);
    EXPECT_EQ(log.destroyed, 0);
}

TEST(XrcUniHandle, CountedObjectResetToNullIsReleased) {
    life_log log;
    xrcunihandle<xobject> handle(new Counted(&log));
    EXPECT_TRUE(handle.IsCounted());
    EXPECT_EQ(handle->refCount(), 1);
    handle = nullptr;
    EXPECT_TRUE(handle.IsNull());
    EXPECT_FALSE(handle.IsCounted());
    EXPECT_EQ(log.destroyed, 1);
}

TEST(XrcUniHandle, SelfAssignmentAndSharingWithHandlesKeepCounts) {
    life_log log;
    xrchandle<Counted> strong(new Counted(&log));
    xrcunihandle<xobject> uni(strong);
    EXPECT_EQ(strong->refCount(), 2);
    xrcunihandle<xobject>& alias = uni;
    uni = alias;
    uni = uni.GetPtr();
    EXPECT_EQ(strong->refCount(), 2);
    xrcunihandle<xobject> from_helper = xrcunihandle_from_handle(strong);
    EXPECT_EQ(strong->refCount(), 3);
    xrcunihandle<xobject> from_null = xrcunihandle_from_xobject(nullptr);
    EXPECT_TRUE(from_null.IsNull());
    EXPECT_FALSE(from_null.IsCounted());
}

// ---- Root type queries

TEST(XObjectRtti, RootAnswersOnlyTheRootRecord) {
    life_log log;
    xrchandle<Counted> object(new Counted(&log));
    xobject* root = object.GetPtr();
    EXPECT_EQ(root->giveRtti(), cipGetRtti_object());
    EXPECT_EQ(root->dyndowncast(cipGetRtti_object()), static_cast<void*>(root));
    EXPECT_EQ(root->dyndowncast(nullptr), nullptr);
    EXPECT_EQ(root->dyndowncast(cipXTypeMismatch::getClassRtti()), nullptr);
    EXPECT_NE(root->isSameAs(cipGetRtti_object()), 0);
    EXPECT_NE(root->isKindOf(cipGetRtti_object()), 0);
    EXPECT_EQ(root->isSameAs(nullptr), 0);
    EXPECT_EQ(root->isKindOf(nullptr), 0);
    EXPECT_STREQ(root->getCipTypeName(), "xobject");
    EXPECT_EQ(xobject::cast(root), root);
    EXPECT_EQ(xobject::cast(nullptr), nullptr);
}

// ---- Exceptions

// Caught with the travelling reference: the catcher holds it in an xrcunihandle and gives the
// travelling one back, after which the last release destroys the exception.
TEST(XThrow, CaughtExceptionCarriesExactlyOneReference) {
    life_log log;
    try {
        xrcunihandle<xthrowable> raised(new Boom(&log));
        xthrow(raised);
    } catch (xthrowable* caught) {
        EXPECT_EQ(caught->refCount(), 1);
        xrcunihandle<xthrowable> held(caught);
        EXPECT_EQ(caught->refCount(), 2);
        xrcunirelease(caught);
        EXPECT_EQ(caught->refCount(), 1);
        EXPECT_EQ(log.destroyed, 0);
    }
    EXPECT_EQ(log.destroyed, 1);
}

TEST(XThrow, ThrownAsItsMostDerivedClass) {
    life_log log;
    bool caught_as_boom = false;
    try {
        xthrow(xrcunihandle<xthrowable>(new Boom(&log)));
    } catch (Boom* caught) {
        caught_as_boom = true;
        xrcrelease(caught);
    }
    EXPECT_TRUE(caught_as_boom);
    EXPECT_EQ(log.destroyed, 1);
}

TEST(XThrow, RootRaiseThrowsAsThrowable) {
    life_log log;
    bool caught = false;
    try {
        xthrow(xrcunihandle<xthrowable>(new PlainThrowable(&log)));
    } catch (xthrowable* raised) {
        caught = true;
        EXPECT_EQ(raised->refCount(), 1);
        xrcunirelease(raised);
    }
    EXPECT_TRUE(caught);
    EXPECT_EQ(log.destroyed, 1);
}

TEST(XThrowDeathTest, EmptyHandleStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(xthrow(xrcunihandle<xthrowable>()), "xthrow");
}

} // namespace
