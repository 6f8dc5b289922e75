// The identity conversions of values that are never journal proxies.
#include <journal/kkHandles.h>

#include <quarnel.h>

#include <counted_object.h>

#include <gtest/gtest.h>

namespace {

using qbtest::Counted;
using qbtest::life_log;

TEST(PassThrough, NullHandleGivesNullHandle) {
    xrchandle<Counted> null;
    EXPECT_TRUE(PassThrough<xrchandle<Counted>>(null).IsNull());
}

TEST(PassThrough, HandleGivesTheSameObjectWithOneMoreReferenceWhileBothExist) {
    life_log log;
    xrchandle<Counted> held(new Counted(&log));
    {
        xrchandle<Counted> passed = PassThrough<xrchandle<Counted>>(held);
        EXPECT_EQ(passed.GetPtr(), held.GetPtr());
        EXPECT_EQ(held->refCount(), 2);
    }
    EXPECT_EQ(held->refCount(), 1) << "the argument copy and the result are given back";
    EXPECT_EQ(log.destroyed, 0);
}

TEST(PassThrough, ValuesComeBackUnchanged) {
    EXPECT_EQ(PassThrough<int32_t>(-7), -7);
    EXPECT_EQ(PassThrough<bool>(true), true);
    EXPECT_EQ(PassThrough<double>(0.1), 0.1);
    EXPECT_EQ(PassThrough<KFileFormat>(static_cast<KFileFormat>(2)), static_cast<KFileFormat>(2));
    const char* text = "text";
    EXPECT_EQ(PassThrough<const char*>(text), text) << "a pointer, not a copy of the text";
    EXPECT_EQ(PassThrough<xstring>(xstring("abc")), xstring("abc"));
    xany value(2.5);
    xany passed = PassThrough<xany>(value);
    EXPECT_EQ(passed.getKind(), xany::XANY_REAL);
    EXPECT_EQ(passed.getReal(), 2.5);
}

TEST(IsAWrapperOfValue, NoValueIsAWrapper) {
    life_log log;
    xrchandle<Counted> held(new Counted(&log));
    EXPECT_FALSE(IsAWrapperOfValue(held));
    EXPECT_EQ(held->refCount(), 1) << "the copy it was given is released";
    EXPECT_FALSE(IsAWrapperOfValue(3));
    EXPECT_FALSE(IsAWrapperOfValue(1.5));
    EXPECT_FALSE(IsAWrapperOfValue(xany()));
    EXPECT_FALSE(IsAWrapperOfValue(xstring("x")));
}

} // namespace
