// Tagged values and shared text: the reserved values, the references that a value holds on an
// object through copies, moves and assignments, and the null string apart from the empty one.
#include <qb/xany.h>

#include <counted_object.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

using qbtest::Counted;
using qbtest::life_log;

namespace {

// ---- Reserved values

struct int_case {
    int32_t value;
    xany::Kind kind;
};

TEST(XanyReserved, Integers) {
    const int_case cases[] = {
        {INT32_MIN, xany::XANY_NULL}, {INT32_MIN + 1, xany::XANY_INT}, {-1, xany::XANY_INT},
        {0, xany::XANY_INT},          {INT32_MAX, xany::XANY_INT},
    };
    for (const int_case& c : cases) {
        xany value(c.value);
        EXPECT_EQ(value.getKind(), c.kind) << c.value;
        EXPECT_EQ(value.getInt(), c.kind == xany::XANY_INT ? c.value : 0) << c.value;
    }
}

TEST(XanyReserved, Bytes) {
    struct byte_case {
        unsigned char value;
        xany::Kind kind;
    };
    const byte_case cases[] = {
        {0x80, xany::XANY_NULL}, {0x81, xany::XANY_UNSET}, {0x00, xany::XANY_BOOL},
        {0x01, xany::XANY_BOOL}, {0x7f, xany::XANY_BOOL},  {0x82, xany::XANY_BOOL},
        {0xff, xany::XANY_BOOL},
    };
    for (const byte_case& c : cases) {
        xany value(c.value);
        EXPECT_EQ(value.getKind(), c.kind) << int(c.value);
        EXPECT_EQ(value.getBool(), c.kind == xany::XANY_BOOL ? c.value : 0) << int(c.value);
    }
}

TEST(XanyReserved, Reals) {
    struct real_case {
        double value;
        xany::Kind kind;
    };
    const real_case cases[] = {
        {1e126, xany::XANY_NULL},
        {9e125, xany::XANY_UNSET},
        {std::nextafter(1e126, 0.0), xany::XANY_REAL},
        {std::nextafter(9e125, 1e200), xany::XANY_REAL},
        {-1e126, xany::XANY_REAL},
        {-9e125, xany::XANY_REAL},
        {0.0, xany::XANY_REAL},
        {-2.5, xany::XANY_REAL},
    };
    for (const real_case& c : cases) {
        xany value(c.value);
        EXPECT_EQ(value.getKind(), c.kind) << c.value;
        EXPECT_EQ(value.getReal(), c.kind == xany::XANY_REAL ? c.value : 0.0) << c.value;
    }
    xany nan(std::nan(""));
    EXPECT_EQ(nan.getKind(), xany::XANY_REAL);
    EXPECT_TRUE(std::isnan(nan.getReal()));
}

TEST(XanyReserved, StringsAndObjects) {
    xany null_text(xstring::null());
    EXPECT_TRUE(null_text.isNull());
    EXPECT_TRUE(null_text.getString().isNull());

    xany empty_text(xstring(""));
    EXPECT_EQ(empty_text.getKind(), xany::XANY_STRING);
    EXPECT_FALSE(empty_text.getString().isNull());
    EXPECT_TRUE(empty_text.getString().isEmpty());

    // An empty handle read as an object gives a value holding the null object, not a null value.
    xany null_object(static_cast<xobject*>(nullptr));
    EXPECT_EQ(null_object.getKind(), xany::XANY_OBJECT);
    EXPECT_EQ(null_object.getObject(), nullptr);
}

TEST(XanyReserved, AssignmentsFollowTheSameRules) {
    xany value(5);
    value = static_cast<unsigned char>(0x81);
    EXPECT_TRUE(value.isUnset());
    value = 1e126;
    EXPECT_TRUE(value.isNull());
    value = 9e125;
    EXPECT_TRUE(value.isUnset());
    value = INT32_MIN;
    EXPECT_TRUE(value.isNull());
    value = xstring("x");
    EXPECT_STREQ(value.getString().c_str(), "x");
    value = xstring();
    EXPECT_TRUE(value.isNull());
}

TEST(Xany, DefaultUnsetAndOtherKindsAnswerZero) {
    xany unset;
    EXPECT_TRUE(unset.isUnset());
    xany text(xstring("7"));
    EXPECT_EQ(text.getInt(), 0);
    EXPECT_EQ(text.getReal(), 0.0);
    EXPECT_EQ(text.getBool(), 0);
    EXPECT_EQ(text.getObject(), nullptr);
    xany number(3.0);
    EXPECT_EQ(number.getInt(), 0);
    EXPECT_TRUE(number.getString().isNull());
    EXPECT_TRUE(xany::null().isNull());
    xany second = xany::fromInt2(42);
    EXPECT_EQ(second.getKind(), xany::XANY_INT2);
    EXPECT_EQ(second.getInt(), 42);
}

// ---- References held on objects

TEST(XanyObject, HoldsItsOwnReferenceAndTheLastOneDestroys) {
    life_log log;
    auto* object = new Counted(&log);
    {
        xany value(static_cast<xobject*>(object));
        EXPECT_EQ(object->refCount(), 1);
        xany copy(value);
        EXPECT_EQ(object->refCount(), 2);
    }
    EXPECT_EQ(log.on_delete, 1);
    EXPECT_EQ(log.destroyed, 1);
}

TEST(XanyObject, EveryAssignmentGivesUpTheFormerObject) {
    life_log log;
    xrchandle<Counted> held(new Counted(&log));
    xobject* object = held.GetPtr();
    xany value(object);
    EXPECT_EQ(object->refCount(), 2);
    value = 3;
    EXPECT_EQ(object->refCount(), 1);
    value = object;
    value = static_cast<unsigned char>(1);
    EXPECT_EQ(object->refCount(), 1);
    value = object;
    value = 2.0;
    EXPECT_EQ(object->refCount(), 1);
    value = object;
    value = xstring("s");
    EXPECT_EQ(object->refCount(), 1);
    value = object;
    value = xany();
    EXPECT_EQ(object->refCount(), 1);
    value = object;
    value = static_cast<xobject*>(nullptr);
    EXPECT_EQ(object->refCount(), 1);
}

// Values that hold the only reference: reassigning the same object in any form must attach
// before it releases.
TEST(XanyObject, SelfAssignmentKeepsTheOnlyReference) {
    life_log log;
    auto* object = new Counted(&log);
    xany value(static_cast<xobject*>(object));
    xany& alias = value;
    value = alias;
    EXPECT_EQ(object->refCount(), 1);
    value = value.getObject();
    EXPECT_EQ(object->refCount(), 1);
    value = std::move(alias);
    EXPECT_EQ(object->refCount(), 1);
    xany copy(value);
    value = copy;
    EXPECT_EQ(object->refCount(), 2);
    EXPECT_EQ(log.destroyed, 0);
}

TEST(XanyObject, MoveTransfersTheReference) {
    life_log log;
    auto* object = new Counted(&log);
    xany source(static_cast<xobject*>(object));
    xany moved(std::move(source));
    EXPECT_EQ(object->refCount(), 1);
    EXPECT_TRUE(source.isUnset());
    xany target(5);
    target = std::move(moved);
    EXPECT_EQ(object->refCount(), 1);
    EXPECT_EQ(target.getObject(), object);
    EXPECT_TRUE(moved.isUnset());
    target = xany(1.5);
    EXPECT_EQ(log.destroyed, 1);
}

TEST(XanyObject, StringSelfAssignmentKeepsText) {
    xany value(xstring("shared"));
    xany& alias = value;
    value = alias;
    EXPECT_STREQ(value.getString().c_str(), "shared");
    value = value.getString();
    EXPECT_STREQ(value.getString().c_str(), "shared");
    xany moved(std::move(value));
    EXPECT_STREQ(moved.getString().c_str(), "shared");
    EXPECT_TRUE(value.isUnset());
}

// ---- xstring

TEST(Xstring, NullIsApartFromEmpty) {
    xstring none;
    xstring from_null(static_cast<const char*>(nullptr));
    xstring empty("");
    EXPECT_TRUE(none.isNull());
    EXPECT_TRUE(from_null.isNull());
    EXPECT_TRUE(xstring::null().isNull());
    EXPECT_FALSE(empty.isNull());
    EXPECT_STREQ(none.c_str(), "");
    EXPECT_EQ(none.length(), 0u);
    EXPECT_TRUE(none == from_null);
    EXPECT_TRUE(none != empty);
    EXPECT_TRUE(empty == xstring(std::string()));
}

TEST(Xstring, EqualityByText) {
    struct eq_case {
        const char* a;
        const char* b;
        bool equal;
    };
    const eq_case cases[] = {
        {"abc", "abc", true}, {"abc", "abd", false}, {"abc", "ab", false},
        {"", "", true},       {nullptr, "", false},  {nullptr, nullptr, true},
    };
    for (const eq_case& c : cases)
        EXPECT_EQ(xstring(c.a) == xstring(c.b), c.equal)
            << (c.a ? c.a : "null") << " vs " << (c.b ? c.b : "null");
}

TEST(Xstring, CopiesShareTheTextAndLengthFormTakesTheBytesGiven) {
    xstring first("UTF-8 \xc3\xa9");
    xstring copy = first;
    EXPECT_EQ(copy.c_str(), first.c_str());
    EXPECT_EQ(first.length(), std::strlen("UTF-8 \xc3\xa9"));

    const char bytes[] = "abcdef";
    xstring part(bytes, 3);
    EXPECT_STREQ(part.c_str(), "abc");
    EXPECT_EQ(part.length(), 3u);
    EXPECT_TRUE(xstring(nullptr, 4).isNull());
}

} // namespace
