// The interface exceptions, their raising functions and the catch protocol; the implementation
// bases' parts, object state and activity check.
#include <qb/kexceptions.h>
#include <qb/kimpl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// An implementation object with a state, counting its destruction.
class StateObject : public KObj_i {
public:
    StateObject(KObjState state, int* destroyed) : KObj_i(state), destroyed_(destroyed) {}
    ~StateObject() override { ++*destroyed_; }

private:
    int* destroyed_;
};

// A client's own callback object: no implementation behind it.
class ClientObject : public virtual KCCommon {};

// The library's own client-side object.
class LibraryClientObject : public KCCommon_i {};

// Runs `raise` and takes the exception over by the catch protocol: catch the root pointer, hold
// it in an xrcunihandle, give back the travelling reference. Checks that exactly one reference
// travelled.
xrcunihandle<xthrowable> catch_by_protocol(const std::function<void()>& raise) {
    xrcunihandle<xthrowable> held;
    try {
        raise();
        ADD_FAILURE() << "the raising function returned";
    } catch (xthrowable* thrown) {
        EXPECT_EQ(thrown->refCount(), 1) << "one reference travels with the throw";
        held.Attach(thrown);
        xrcunirelease(thrown);
    }
    return held;
}

// ---- Raising

TEST(KExceptionRaise, EachRaisingFunctionThrowsItsInterfaceClassWithWhatItWasGiven) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        xrttiobject* (*record)();
        const char* registered;
    };
    const Case cases[] = {
        {"ThrowKernelError", [] { ThrowKernelError(10060); }, &KXKernelError::getClassRtti,
         "KBase::XKernelError"},
        {"KXKernelError_i::Throw", [] { KXKernelError_i::Throw(10060); },
         &KXKernelError::getClassRtti, "KBase::XKernelError"},
        {"ThrowSimple", [] { ThrowSimple(10060); }, &KXSimple::getClassRtti, "KBase::XSimple"},
        {"ThrowInvalidArg", [] { ThrowInvalidArg(3, 15); }, &KXInvalidArg::getClassRtti,
         "KBase::XInvalidArg"},
        {"KXInvalidArg_i::Throw", [] { KXInvalidArg_i::Throw(3, 15); }, &KXInvalidArg::getClassRtti,
         "KBase::XInvalidArg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xrcunihandle<xthrowable> held = catch_by_protocol(c.raise);
        ASSERT_FALSE(held.IsNull());
        EXPECT_EQ(held->refCount(), 1);
        // The implementation object reports the interface's record and name.
        EXPECT_EQ(held->giveRtti(), c.record());
        EXPECT_STREQ(held->getCipTypeName(), c.registered);
        EXPECT_NE(held->isSameAs(c.record()), 0);
        if (KXKernelError* kernel = KXKernelError::softcast(held.GetPtr())) {
            EXPECT_EQ(kernel->GetErrorCode(), 10060);
        }
        if (KXInvalidArg* arg = KXInvalidArg::softcast(held.GetPtr())) {
            EXPECT_EQ(arg->GetArgIndex(), 3);
            EXPECT_EQ(arg->GetReasonCode(), 15);
        }
    }
}

TEST(KExceptionRaise, CatchOfTheClassOrAnyBaseTakesIt) {
    // The pointer thrown is the interface class itself, so each of these handlers matches.
    auto release = [](xthrowable* thrown) {
        xrcunihandle<xthrowable> held(thrown);
        xrcunirelease(thrown);
    };
    int taken = 0;
    try {
        ThrowSimple(7);
    } catch (KXSimple* e) {
        EXPECT_EQ(e->GetErrorCode(), 7);
        ++taken;
        release(e);
    }
    try {
        ThrowSimple(7);
    } catch (KXKernelError* e) {
        EXPECT_EQ(e->GetErrorCode(), 7);
        ++taken;
        release(e);
    }
    try {
        ThrowInvalidArg(1, 0);
    } catch (KXKernelError* e) {
        ADD_FAILURE() << "an argument error is not a kernel error";
        release(e);
    } catch (KXException* e) {
        ++taken;
        release(e);
    }
    try {
        ThrowKernelError(9);
    } catch (xthrowable* e) {
        ++taken;
        release(e);
    }
    EXPECT_EQ(taken, 4);
}

TEST(KExceptionRaise, KindTestsFollowTheClassTree) {
    xrcunihandle<xthrowable> simple = catch_by_protocol([] { ThrowSimple(1); });
    xrcunihandle<xthrowable> kernel = catch_by_protocol([] { ThrowKernelError(1); });
    xrcunihandle<xthrowable> arg = catch_by_protocol([] { ThrowInvalidArg(1, 0); });

    EXPECT_NE(KXKernelError::isObjKindOf(simple.GetPtr()), 0);
    EXPECT_NE(KXException::isObjKindOf(simple.GetPtr()), 0);
    EXPECT_EQ(KXKernelError::isObjSameAs(simple.GetPtr()), 0);
    EXPECT_NE(KXSimple::isObjSameAs(simple.GetPtr()), 0);

    EXPECT_EQ(KXSimple::isObjKindOf(kernel.GetPtr()), 0);
    EXPECT_NE(KXKernelError::isObjSameAs(kernel.GetPtr()), 0);

    EXPECT_EQ(KXKernelError::isObjKindOf(arg.GetPtr()), 0);
    EXPECT_NE(KXException::isObjKindOf(arg.GetPtr()), 0);
    EXPECT_EQ(KXInvalidState::isObjKindOf(arg.GetPtr()), 0);
}

TEST(KExceptionRaise, ImplementationViewIsNotAJournalWrapperAndHasNoProxyYet) {
    xrcunihandle<xthrowable> held = catch_by_protocol([] { ThrowKernelError(2); });
    KXException* exception = KXException::cast(held.GetPtr());
    ASSERT_NE(exception, nullptr);
    auto* part = static_cast<kkImplPart*>(exception->_CastToImpl());
    ASSERT_NE(part, nullptr);
    EXPECT_FALSE(part->IsJournalWrapper());
    EXPECT_EQ(part->kkGetJournalProxy(), nullptr);
}

// ---- Object state

TEST(KObjState, CheckActiveRefusesOnlyADeletedObjectAndCarriesIt) {
    int destroyed = 0;
    {
        xrchandle<KObj> object(new StateObject(KOBJ_ACTIVE, &destroyed));
        auto* impl = static_cast<KObj_i*>(
            static_cast<KCommon_i*>(static_cast<kkImplPart*>(object->_CastToImpl())));
        EXPECT_EQ(object->GetObjState(), KOBJ_ACTIVE);
        impl->CheckActive();
        impl->SetObjState(KOBJ_NO_RECORD);
        EXPECT_EQ(object->GetObjState(), KOBJ_NO_RECORD);
        impl->CheckActive(); // no record at present is still usable

        impl->SetObjState(KOBJ_DELETED);
        xrcunihandle<xthrowable> held = catch_by_protocol([impl] { impl->CheckActive(); });
        KXInvalidState* state = KXInvalidState::cast(held.GetPtr());
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(state->GetObject() == object);
        // The handle and the exception each hold the object.
        EXPECT_EQ(object->refCount(), 2);
        held.Release();
        EXPECT_EQ(object->refCount(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(KObjState, ThrowInvalidStateWithAnEmptyHandleCarriesNoObject) {
    xrcunihandle<xthrowable> held = catch_by_protocol([] { ThrowInvalidState(xrchandle<KObj>()); });
    EXPECT_TRUE(KXInvalidState::cast(held.GetPtr())->GetObject().IsNull());
}

// ---- Implementation parts

TEST(KImplPart, ImplementationObjectsAnswerTheirPartAndClientObjectsNull) {
    int destroyed = 0;
    xrchandle<KObj> object(new StateObject(KOBJ_ACTIVE, &destroyed));
    auto* part = static_cast<kkImplPart*>(object->_CastToImpl());
    ASSERT_NE(part, nullptr);
    EXPECT_FALSE(part->IsJournalWrapper());
    EXPECT_EQ(part->kkGetJournalProxy(), nullptr);
    // The object reports the interface's record, not a record of its own.
    EXPECT_EQ(object->giveRtti(), KObj::getClassRtti());
    EXPECT_NE(KCommon::isObjKindOf(object.GetPtr()), 0);

    xrchandle<KCCommon> client(new ClientObject());
    EXPECT_EQ(client->_CastToImpl(), nullptr);
    xrchandle<KCCommon> own(new LibraryClientObject());
    auto* own_part = static_cast<kkImplPart*>(own->_CastToImpl());
    ASSERT_NE(own_part, nullptr);
    EXPECT_FALSE(own_part->IsJournalWrapper());
}

} // namespace
