// Checks of the interface's type records against tables of cases written from what clients and
// the journal rely on: a class record's registered name, parents in order and attributes (name,
// type, flag) in order; a list record's element type, and a fresh list counted through it; an
// enumeration's enumerator names in value order. Every record in a row is named by a function
// that requests it, so a table can be written at namespace scope and a test can look records up
// by name before any is requested.
#pragma once
#include <gtest/gtest.h>

#include <qb/xobject.h>
#include <qb/xrtti.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace qb_test {

// A function that requests a record: `rec<&KFace::getClassRtti>`, `rec<&cipGetRtti_bool>`,
// `named<"KItem::Body">`.
using RecordFn = xrtti* (*)();

template <auto F>
xrtti* rec() {
    return F();
}

// A registered name as a template argument, so that a lookup by name is a record function too.
template <size_t N>
struct RegisteredName {
    char text[N];
    constexpr RegisteredName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

// The record registered under the name; a name that is not registered fails the test. A type
// named this way must be the record the map holds, whichever class declares it.
template <RegisteredName Name>
xrtti* named() {
    xrtti* record = cipFindRtti(Name.text);
    EXPECT_NE(record, nullptr) << "nothing is registered as \"" << Name.text << "\"";
    return record;
}

struct AttrRow {
    const char* name;
    RecordFn type;
    int flag;
};

struct ClassRow {
    const char* name;
    RecordFn record;
    std::vector<RecordFn> parents;
    std::vector<AttrRow> attrs;
};

// Makes an empty list of the row's class, holding it.
using ListFactory = xrchandle<xobject> (*)();

template <class L>
xrchandle<xobject> newList() {
    return xrchandle<xobject>(xrchandle<L>(L::create()));
}

struct ListRow {
    const char* name;
    RecordFn record;
    RecordFn element;
    ListFactory create;
};

// The row of the list class L: its record and its empty lists come from the class itself.
template <class L>
ListRow listOf(const char* name, RecordFn element) {
    return {name, rec<&L::getClassRtti>, element, newList<L>};
}

// An enumerator as its written name and, where the row states it, its value in the headers.
struct Enumerator {
    const char* name;
    bool stated = false;
    int value = 0;

    Enumerator(const char* written) : name(written) {}
    Enumerator(const char* written, int in_headers)
        : name(written), stated(true), value(in_headers) {}
};
#define RECORD_ENUMERATOR(e) qb_test::Enumerator(#e, static_cast<int>(e))

// The enumerator at position i has the value i, in the record and, where stated, in the headers.
struct EnumRow {
    const char* name;
    RecordFn record;
    std::vector<Enumerator> enumerators;
};

// The record is looked up by its name before the row's function asks for it, then must be the
// record that function answers, of the expected kind, under that name, and built only once.
inline xrtti* expectRegistered(const char* name, RecordFn record, xrtti::Kind kind) {
    xrtti* found = cipFindRtti(name);
    EXPECT_NE(found, nullptr) << name << " is not registered";
    xrtti* r = record();
    EXPECT_NE(r, nullptr) << "the record function of " << name << " answers null";
    if (r == nullptr)
        return nullptr;
    EXPECT_EQ(found, r);
    EXPECT_STREQ(r->getName(), name);
    EXPECT_EQ(r->getKind(), kind);
    EXPECT_EQ(record(), r); // built once
    return r;
}

inline const char* nameOf(const xrtti* record) {
    return record != nullptr ? record->getName() : "null";
}

inline void expectClass(const ClassRow& row) {
    SCOPED_TRACE(row.name);
    xrtti* found = expectRegistered(row.name, row.record, xrtti::RTTI_STRUCT);
    ASSERT_NE(found, nullptr);
    const auto* record = dynamic_cast<const xrttistruct*>(found);
    ASSERT_NE(record, nullptr) << "not a class record";
    EXPECT_EQ(record->getFlag(), 1);
    ASSERT_EQ(record->getParentCount(), static_cast<int>(row.parents.size()));
    for (size_t i = 0; i < row.parents.size(); ++i) {
        const xrtti* parent = record->getParent(static_cast<int>(i));
        EXPECT_EQ(parent, row.parents[i]()) << "parent " << i << " is " << nameOf(parent);
    }
    ASSERT_EQ(record->getAttributeCount(), static_cast<int>(row.attrs.size()));
    for (size_t i = 0; i < row.attrs.size(); ++i) {
        const AttrRow& want = row.attrs[i];
        const xrttiattr* got = record->getAttribute(static_cast<int>(i));
        ASSERT_NE(got, nullptr) << want.name;
        EXPECT_STREQ(got->getName(), want.name) << "attribute " << i;
        EXPECT_EQ(got->getType(), want.type())
            << want.name << " is typed " << nameOf(got->getType());
        EXPECT_EQ(got->getFlag(), want.flag) << want.name;
    }
}

// A list record names its element's record, and a list fresh from the class's `create` answers
// that record and counts 0 through it.
inline void expectList(const ListRow& row) {
    SCOPED_TRACE(row.name);
    xrtti* found = expectRegistered(row.name, row.record, xrtti::RTTI_SEQUENCE);
    xrttisequence* record = xrttisequence::softcast(found);
    ASSERT_NE(record, nullptr) << "not a list record";
    EXPECT_EQ(record->getElementType(), row.element())
        << "the element is " << nameOf(record->getElementType());
    EXPECT_EQ(record->getFlag(), 1);
    EXPECT_EQ(record->getFlag2(), 1);
    ASSERT_NE(row.create, nullptr);
    xrchandle<xobject> list = row.create();
    ASSERT_NE(list.GetPtr(), nullptr);
    EXPECT_EQ(list->giveRtti(), record);
    EXPECT_EQ(record->getCount(list.GetPtr()), 0);
}

inline void expectEnum(const EnumRow& row) {
    SCOPED_TRACE(row.name);
    xrtti* found = expectRegistered(row.name, row.record, xrtti::RTTI_ENUM);
    ASSERT_NE(found, nullptr);
    const auto* record = dynamic_cast<const xrttienum*>(found);
    ASSERT_NE(record, nullptr) << "not an enumeration record";
    ASSERT_EQ(record->getCount(), static_cast<int>(row.enumerators.size()));
    for (size_t i = 0; i < row.enumerators.size(); ++i) {
        const Enumerator& e = row.enumerators[i];
        const int value = static_cast<int>(i);
        EXPECT_STREQ(record->getEnumeratorName(value), e.name);
        EXPECT_EQ(record->findEnumerator(e.name), value);
        if (e.stated) {
            EXPECT_EQ(e.value, value) << e.name;
        }
    }
    // No name past the last enumerator.
    EXPECT_EQ(record->getEnumeratorName(static_cast<int>(row.enumerators.size())), nullptr);
}

// Whether every record of a table is in the map under its name; run before any record function
// is called, it shows what the registrars entered while the library loaded.
template <class Row>
void expectInMapAtLoad(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        xrtti* found = cipFindRtti(row.name);
        ASSERT_NE(found, nullptr) << row.name << " is not registered at load";
        EXPECT_STREQ(found->getName(), row.name);
    }
}

// The registered name a type mismatch thrown by `what` carries, or "" when nothing was thrown.
template <class F>
std::string mismatchOf(F what) {
    try {
        what();
    } catch (cipXTypeMismatch* e) {
        xrcunihandle<xthrowable> held(e);
        xrcunirelease(e); // the reference that travelled with the throw
        return e->GetTypeName();
    }
    return "";
}

// A class record under its registered name with one parent: the short form for tests that pin
// only the name and the direct parent of a record.
struct ParentCase {
    xrttiobject* record;
    const char* name;
    xrttiobject* parent;
};

inline void expectNameAndParent(const ParentCase& c) {
    EXPECT_STREQ(c.record->getName(), c.name);
    EXPECT_EQ(cipFindRtti(c.name), c.record) << c.name;
    auto* record = static_cast<xrttistruct*>(c.record);
    ASSERT_EQ(record->getParentCount(), 1) << c.name;
    EXPECT_EQ(record->getParent(0), c.parent) << c.name;
}

// An enumeration record under its registered name, its enumerator count, and the name of the
// enumerator at one value.
struct EnumeratorCase {
    xrttienum* record;
    const char* name;
    int count;
    int value;
    const char* enumerator;
};

inline void expectEnumerator(const EnumeratorCase& c) {
    EXPECT_STREQ(c.record->getName(), c.name);
    EXPECT_EQ(c.record->getCount(), c.count) << c.name;
    EXPECT_STREQ(c.record->getEnumeratorName(c.value), c.enumerator) << c.name;
    EXPECT_EQ(cipFindRtti(c.name), c.record) << c.name;
}

} // namespace qb_test
