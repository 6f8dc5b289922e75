// Journal wrappers, the wrap and unwrap primitives, proxy makers, and the record's text of
// objects, value objects, enumerations, strings and reals. Journaling is never started here.
#include <qb/KObjList.h>
#include <qb/KPoint3D.h>
#include <qb/KSingularity.h>
#include <qb/kfactories.h>
#include <qb/kimpl.h>
#include <qb/kjournal.h>
#include <qb/kwrap.h>
#include <qb/xrtti.h>

#include <qb_test/kx_thrown.h>
#include <qb_test/text_stream.h>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// An implementation object with a validity state, and its journal proxy.
class ThingImpl : public KObj_i {
public:
    ThingImpl() : KObj_i(KOBJ_ACTIVE) {}
};

class ThingProxy : public KCommon_j, public virtual KObj {
public:
    explicit ThingProxy(const xrcunihandle<xobject>& wrapped) : KCommon_j(wrapped) {}
    KObjState GetObjState() override { return KObj::cast(GetWrappedPtr())->GetObjState(); }
    static int made;
};
int ThingProxy::made = 0;

xobject* make_thing_proxy(xobject* implementation) {
    ++ThingProxy::made;
    return new ThingProxy(xrcunihandle<xobject>(implementation));
}

// Registers the proxy maker of the implementation's type (KObj's record) for one test.
class WrapFixture : public testing::Test {
protected:
    void SetUp() override {
        ThingProxy::made = 0;
        kkSetJournalProxyMaker(KObj::getClassRtti(), make_thing_proxy);
    }
    void TearDown() override { kkSetJournalProxyMaker(KObj::getClassRtti(), nullptr); }
};

// A client's own callback object: no implementation part.
class ClientThing : public virtual KCAction {};

TEST_F(WrapFixture, AnImplementationIsWrappedInItsOneProxyUntilTheProxyGoes) {
    xrchandle<KObj> thing(new ThingImpl());
    xrcunihandle<xobject> first = WrapCommon(thing.GetPtr());
    ASSERT_NE(first.GetPtr(), nullptr);
    EXPECT_NE(first.GetPtr(), static_cast<xobject*>(thing.GetPtr()));
    EXPECT_NE(dynamic_cast<ThingProxy*>(first.GetPtr()), nullptr);
    EXPECT_EQ(thing->refCount(), 2) << "the proxy holds its implementation";
    xrcunihandle<xobject> second = WrapCommon(thing.GetPtr());
    EXPECT_EQ(second.GetPtr(), first.GetPtr()) << "the object keeps its proxy";
    EXPECT_EQ(ThingProxy::made, 1);

    // A wrapper is its own journal form.
    EXPECT_EQ(WrapCommon(KCommon::cast(first.GetPtr())).GetPtr(), first.GetPtr());

    first.Release();
    second.Release();
    EXPECT_EQ(thing->refCount(), 1) << "the last release of the proxy gives the object back";
    xrcunihandle<xobject> third = WrapCommon(thing.GetPtr());
    EXPECT_EQ(ThingProxy::made, 2) << "a proxy that went is made anew, never reused dangling";
    EXPECT_NE(dynamic_cast<ThingProxy*>(third.GetPtr()), nullptr);
}

TEST_F(WrapFixture, WithoutAMakerOrForNullTheObjectItselfOrNothing) {
    kkSetJournalProxyMaker(KObj::getClassRtti(), nullptr);
    xrchandle<KObj> thing(new ThingImpl());
    EXPECT_EQ(WrapCommon(thing.GetPtr()).GetPtr(), static_cast<xobject*>(thing.GetPtr()));
    EXPECT_TRUE(WrapCommon(static_cast<KCommon*>(nullptr)).IsNull());
    EXPECT_TRUE(UnwrapCommon(static_cast<KCommon*>(nullptr)).IsNull());
    EXPECT_FALSE(IsAWrapperImpl(static_cast<KCommon*>(nullptr)));
    EXPECT_EQ(thing->refCount(), 1);
}

TEST_F(WrapFixture, UnwrappingAProxyGivesItsImplementationAndOnlyProxiesAreWrappers) {
    xrchandle<KObj> thing(new ThingImpl());
    xrchandle<KCommon> proxy(KCommon::cast(WrapCommon(thing.GetPtr()).GetPtr()));
    EXPECT_TRUE(IsAWrapperImpl(proxy.GetPtr()));
    EXPECT_FALSE(IsAWrapperImpl(thing.GetPtr()));
    EXPECT_EQ(UnwrapCommon(proxy.GetPtr()).GetPtr(), static_cast<xobject*>(thing.GetPtr()));
    EXPECT_EQ(UnwrapCommon(thing.GetPtr()).GetPtr(), static_cast<xobject*>(thing.GetPtr()));
    EXPECT_EQ(UnwrapClient(proxy.GetPtr(), proxy.GetPtr(), false).GetPtr(),
              static_cast<xobject*>(thing.GetPtr()))
        << "a wrapper of an implementation is unwrapped whatever the flag";
    EXPECT_EQ(KCommon_j::cast(proxy.GetPtr()), dynamic_cast<KCommon_j*>(proxy.GetPtr()));
    EXPECT_EQ(KCommon_j::cast(nullptr), nullptr);
    try {
        KCommon_j::cast(thing.GetPtr());
        FAIL() << "an implementation was cast to a wrapper";
    } catch (cipXTypeMismatch* e) {
        xrcunihandle<xthrowable> held(e);
        xrcunirelease(e);
        EXPECT_STREQ(e->GetTypeName(), "KCommon_j");
    }
}

TEST(KWrapClient, AWrapperOfAPlainClientObjectIsKeptUnlessUnwrappingAlways) {
    xrchandle<KCAction> client(new ClientThing());
    xrchandle<KCAction> wrapper(new KCAction_j(xrcunihandle<xobject>(client.GetPtr())));
    EXPECT_EQ(client->refCount(), 2);
    EXPECT_FALSE(IsAWrapperImpl(client.GetPtr()));
    EXPECT_TRUE(IsAWrapperImpl(wrapper.GetPtr()));
    // The library's own form of a plain client object is the object itself.
    EXPECT_EQ(WrapCommon(client.GetPtr()).GetPtr(), static_cast<xobject*>(client.GetPtr()));
    EXPECT_EQ(UnwrapCommon(wrapper.GetPtr()).GetPtr(), static_cast<xobject*>(client.GetPtr()));
    KCommon* none = nullptr;
    EXPECT_EQ(UnwrapClient(none, wrapper.GetPtr(), false).GetPtr(),
              static_cast<xobject*>(wrapper.GetPtr()));
    EXPECT_EQ(UnwrapClient(none, wrapper.GetPtr(), true).GetPtr(),
              static_cast<xobject*>(client.GetPtr()));
    wrapper = nullptr;
    EXPECT_EQ(client->refCount(), 1) << "the wrapper released the client's object";
}

TEST_F(WrapFixture, AListIsInJournalFormWhenEveryObjectItHoldsIsAWrapper) {
    xrchandle<KObj> thing(new ThingImpl());
    xrchandle<KObj> proxy(KObj::cast(WrapCommon(thing.GetPtr()).GetPtr()));
    xrchandle<KObjList> list(KObjList::create());
    EXPECT_FALSE(IsAWrapperImpl(static_cast<xobject*>(list.GetPtr()))) << "empty";
    list->Set(1, proxy);
    EXPECT_TRUE(IsAWrapperImpl(static_cast<xobject*>(list.GetPtr())))
        << "a null element does not count";
    list->Set(0, thing);
    EXPECT_FALSE(IsAWrapperImpl(static_cast<xobject*>(list.GetPtr())));
    // A sequence is its own journal form in both directions.
    EXPECT_EQ(WrapList(static_cast<KCommon*>(nullptr), list.GetPtr()), list.GetPtr());
    EXPECT_EQ(UnwrapList(static_cast<KCommon*>(nullptr), list.GetPtr()), list.GetPtr());
}

TEST(KWrapStream, TheStreamWrapperForwardsAndWrapsOnlyPlainClientStreams) {
    xrchandle<qb_test::TextStream> inner(new qb_test::TextStream());
    xrchandle<KCStream> wrapped = kkMakeClientWrapper(xrchandle<KCStream>(inner.GetPtr()));
    ASSERT_NE(wrapped.GetPtr(), static_cast<KCStream*>(inner.GetPtr()));
    EXPECT_TRUE(IsAWrapperImpl(wrapped.GetPtr()));
    unsigned char bytes[] = {'a', 'b', 'c'};
    EXPECT_EQ(wrapped->Write(kkBaseCommonFuncs::CreateByteBuffer(bytes, 3, 3)), 1);
    EXPECT_EQ(inner->text, "abc");
    EXPECT_EQ(wrapped->GetPos(), 3);
    EXPECT_EQ(kkMakeClientWrapper(wrapped).GetPtr(), wrapped.GetPtr()) << "no second wrapper";
    EXPECT_TRUE(kkMakeClientWrapper(xrchandle<KCStream>()).IsNull());

    xrchandle<qb_test::TextStream> failing(new qb_test::TextStream(true));
    xrchandle<KCStream> failing_wrapped =
        kkMakeClientWrapper(xrchandle<KCStream>(failing.GetPtr()));
    EXPECT_EQ(qb_test::thrown_by([&] {
                  failing_wrapped->Write(kkBaseCommonFuncs::CreateByteBuffer(bytes, 3, 3));
              }),
              qb_test::kx_thrown::kernel_error(5))
        << "the client's exception passes through the wrapper";
}

// -- the record's text -----------------------------------------------------------------------

TEST_F(WrapFixture, ObjectsAreNamedByTypeAndANumberThatStaysWithTheObject) {
    xrchandle<KObj> a(new ThingImpl());
    xrchandle<KObj> b(new ThingImpl());
    xrchandle<KCAction> client(new ClientThing());
    kkJournal j("f");
    j.In() << a.GetPtr() << b.GetPtr() << a.GetPtr() << static_cast<KCommon*>(nullptr)
           << client.GetPtr();
    int32_t first = dynamic_cast<kkImplPart*>(a.GetPtr())->kkJournalId();
    std::string expected = "KBase::Obj#" + std::to_string(first) + ",KBase::Obj#" +
                           std::to_string(first + 1) + ",KBase::Obj#" + std::to_string(first) +
                           ",null,KBase::CAction";
    EXPECT_EQ(j.InputText(), expected) << "numbers in order of first appearance";
}

TEST(KJournalValues, ValueObjectsAndBaseEnumerationsAreWrittenByNameWithTheirData) {
    xrchandle<KPoint3D> point = KCreatePoint3D(1, -2.5, 0.1);
    xrchandle<KSingularity> singular = kkSingularity::Create(3, 0.5, -1);
    kkJournal j("f");
    j.In() << point.GetPtr() << static_cast<KPoint3D*>(nullptr) << singular.GetPtr() << KOBJ_DELETED
           << KITEM_FACE << static_cast<KTraversal>(-7);
    EXPECT_EQ(j.InputText(),
              "KPoint3D(1,-2.5,0.1),null,KSingularity(3,0.5,-1),KObjState(2),KItemType(1),"
              "KTraversal(-7)");
    j.Return() << static_cast<sld_part*>(nullptr);
    EXPECT_EQ(j.ReturnText(), "null");
}

TEST(KJournalValues, StringsStayOnOneLineWithEveryControlCharacterEscaped) {
    struct Case {
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {"say \"hi\"", R"("say \"hi\"")"},
        {"a\\b", R"("a\\b")"},
        {"two\nlines\r\n", R"("two\nlines\r\n")"},
        {"tab\there", R"("tab\there")"},
        {"\x01\x1f\x7f", R"("\x01\x1f\x7f")"},
        {"gr\xc3\xbc\xc3\x9f \xe2\x82\xac", "\"gr\xc3\xbc\xc3\x9f \xe2\x82\xac\""},
    };
    for (const Case& c : cases) {
        kkJournal j("f");
        j.In() << c.text;
        EXPECT_EQ(j.InputText(), c.written) << c.text;
        EXPECT_EQ(j.InputText().find('\n'), std::string::npos);
    }
}

TEST(KJournalValues, RealsAreWrittenInTheirShortestFormThatReadsBackExactly) {
    const double values[] = {0.1,
                             1e-300,
                             -0.0,
                             1.0 / 3.0,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    const char* written[] = {
        "0.1", "1e-300", "-0", "0.3333333333333333", "5e-324", "1.7976931348623157e+308",
        "inf", "-inf"};
    for (size_t i = 0; i < std::size(values); ++i) {
        kkJournal j("f");
        j.In() << values[i];
        EXPECT_EQ(j.InputText(), written[i]);
        double back = 0;
        const std::string& text = j.InputText();
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(std::signbit(back), std::signbit(values[i])) << text;
        EXPECT_EQ(back, values[i]) << text;
    }
    kkJournal j("f");
    j.In() << std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(j.InputText(), "nan");
}

} // namespace
