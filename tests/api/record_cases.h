// Case tables for the type records of one family of interface classes, and the checks that run
// them: a class record's registered name, parents and attributes; an enumeration's enumerators;
// a list's element type. Every record is named by the function that requests it, so a table can
// be written at namespace scope and a test can look records up by name before any is requested.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include <qb/xrtti.h>

namespace record_cases {

// A function that requests a record: `type<&KFace::getClassRtti>`, `type<&cipGetRtti_bool>`.
using TypeFn = xrtti* (*)();
template <auto F>
xrtti* type() {
    return F();
}

struct AttrCase {
    const char* name;
    TypeFn type;
    int flag;
};

struct ClassCase {
    const char* name;
    TypeFn record;
    std::vector<TypeFn> parents;
    std::vector<AttrCase> attrs;
};

struct EnumCase {
    const char* name;
    TypeFn record;
    std::vector<const char*> enumerators; // the enumerator at position i has the value i
};

struct ListCase {
    const char* name;
    TypeFn record;
    TypeFn element;
};

// The record's registered name, its kind and its entry in the map under that name.
inline xrtti* expectRegistered(const char* name, TypeFn record, xrtti::Kind kind) {
    xrtti* r = record();
    EXPECT_NE(r, nullptr);
    if (r == nullptr)
        return nullptr;
    EXPECT_STREQ(r->getName(), name);
    EXPECT_EQ(r->getKind(), kind);
    EXPECT_EQ(cipFindRtti(name), r);
    EXPECT_EQ(record(), r); // built once
    return r;
}

inline void expectClass(const ClassCase& c) {
    SCOPED_TRACE(c.name);
    auto* r = static_cast<xrttistruct*>(expectRegistered(c.name, c.record, xrtti::RTTI_STRUCT));
    if (r == nullptr || r->getKind() != xrtti::RTTI_STRUCT)
        return;
    EXPECT_EQ(r->getFlag(), 1);
    ASSERT_EQ(r->getParentCount(), static_cast<int>(c.parents.size()));
    for (size_t i = 0; i < c.parents.size(); ++i)
        EXPECT_EQ(r->getParent(static_cast<int>(i)), c.parents[i]()) << "parent " << i;
    ASSERT_EQ(r->getAttributeCount(), static_cast<int>(c.attrs.size()));
    for (size_t i = 0; i < c.attrs.size(); ++i) {
        const AttrCase& a = c.attrs[i];
        xrttiattr* got = r->getAttribute(static_cast<int>(i));
        ASSERT_NE(got, nullptr) << a.name;
        EXPECT_STREQ(got->getName(), a.name) << "attribute " << i;
        EXPECT_EQ(got->getType(), a.type()) << a.name;
        EXPECT_EQ(got->getFlag(), a.flag) << a.name;
    }
}

inline void expectEnum(const EnumCase& c) {
    SCOPED_TRACE(c.name);
    auto* r = static_cast<xrttienum*>(expectRegistered(c.name, c.record, xrtti::RTTI_ENUM));
    if (r == nullptr || r->getKind() != xrtti::RTTI_ENUM)
        return;
    ASSERT_EQ(r->getCount(), static_cast<int>(c.enumerators.size()));
    for (size_t i = 0; i < c.enumerators.size(); ++i) {
        EXPECT_STREQ(r->getEnumeratorName(static_cast<int>(i)), c.enumerators[i]);
        EXPECT_EQ(r->findEnumerator(c.enumerators[i]), static_cast<int>(i));
    }
}

inline void expectList(const ListCase& c) {
    SCOPED_TRACE(c.name);
    xrtti* r = expectRegistered(c.name, c.record, xrtti::RTTI_SEQUENCE);
    xrttisequence* seq = xrttisequence::softcast(r);
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->getElementType(), c.element());
    EXPECT_EQ(seq->getFlag(), 1);
    EXPECT_EQ(seq->getFlag2(), 1);
}

// Whether every record of the tables is in the map under its name; to be run before any record
// function is called, it shows what the registrars entered while the library loaded.
template <class Case>
void expectInMapAtLoad(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        xrtti* found = cipFindRtti(c.name);
        ASSERT_NE(found, nullptr) << c.name << " is not registered at load";
        EXPECT_STREQ(found->getName(), c.name);
    }
}

} // namespace record_cases
