// Checks of the interface's type records against tables of cases written from the interface's
// own description: registered names, parents in order, attributes (name, type, flag) in order,
// list element types and enumerators in value order. Types are named by the record they must
// be: a registered name looked up in the map, or the base library's own record.
#pragma once
#include <qb/xobject.h>
#include <qb/xrtti.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace record_cases {

// The record registered under `name`; a name that is not registered fails the test.
inline const xrtti* named(const char* name) {
    const xrtti* record = cipFindRtti(name);
    EXPECT_NE(record, nullptr) << "nothing is registered as \"" << name << "\"";
    return record;
}

struct Attr {
    const char* name;
    const xrtti* type;
    int flag;
};

struct ClassCase {
    const char* registered;
    const xrttiobject* record; // the class's getClassRtti()
    std::vector<const xrtti*> parents;
    std::vector<Attr> attributes;
};

inline void expectClass(const ClassCase& c) {
    SCOPED_TRACE(c.registered);
    ASSERT_NE(c.record, nullptr);
    EXPECT_EQ(cipFindRtti(c.registered), c.record);
    const auto* record = dynamic_cast<const xrttistruct*>(c.record);
    ASSERT_NE(record, nullptr) << "not a class record";
    EXPECT_STREQ(record->getName(), c.registered);
    EXPECT_EQ(record->getFlag(), 1);
    ASSERT_EQ(record->getParentCount(), static_cast<int>(c.parents.size()));
    for (size_t i = 0; i < c.parents.size(); ++i) {
        const xrtti* parent = record->getParent(static_cast<int>(i));
        EXPECT_EQ(parent, c.parents[i])
            << "parent " << i << " is " << (parent != nullptr ? parent->getName() : "null");
    }
    ASSERT_EQ(record->getAttributeCount(), static_cast<int>(c.attributes.size()));
    for (size_t i = 0; i < c.attributes.size(); ++i) {
        const Attr& want = c.attributes[i];
        const xrttiattr* got = record->getAttribute(static_cast<int>(i));
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got->getName(), want.name) << "attribute " << i;
        EXPECT_EQ(got->getType(), want.type)
            << want.name << " is typed "
            << (got->getType() != nullptr ? got->getType()->getName() : "null");
        EXPECT_EQ(got->getFlag(), want.flag) << want.name;
    }
}

// A list class: its record names the element's record, and a list fresh from `create` answers
// that record and counts 0 through it.
template <class L>
void expectList(const char* registered, const char* element) {
    SCOPED_TRACE(registered);
    xrttiobject* record = L::getClassRtti();
    EXPECT_EQ(cipFindRtti(registered), record);
    xrttisequence* sequence = xrttisequence::softcast(record);
    ASSERT_NE(sequence, nullptr) << "not a list record";
    EXPECT_STREQ(sequence->getName(), registered);
    EXPECT_EQ(sequence->getFlag(), 1);
    EXPECT_EQ(sequence->getFlag2(), 1);
    EXPECT_EQ(sequence->getElementType(), named(element));
    xrchandle<L> list(L::create());
    EXPECT_EQ(list->giveRtti(), record);
    EXPECT_EQ(sequence->getCount(list.GetPtr()), 0);
}

// An enumerator as its written name and its value in the interface's headers.
using Enumerator = std::pair<const char*, int>;
#define RECORD_ENUMERATOR(e) record_cases::Enumerator(#e, static_cast<int>(e))

// The enumerators are listed in value order: the one at position i has the value i, in the
// record and in the headers.
inline void expectEnum(const char* registered, const xrtti* record,
                       const std::vector<Enumerator>& enumerators) {
    SCOPED_TRACE(registered);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(cipFindRtti(registered), record);
    const auto* e = dynamic_cast<const xrttienum*>(record);
    ASSERT_NE(e, nullptr) << "not an enumeration record";
    EXPECT_STREQ(e->getName(), registered);
    ASSERT_EQ(e->getCount(), static_cast<int>(enumerators.size()));
    for (size_t i = 0; i < enumerators.size(); ++i) {
        const int value = static_cast<int>(i);
        EXPECT_STREQ(e->getEnumeratorName(value), enumerators[i].first);
        EXPECT_EQ(e->findEnumerator(enumerators[i].first), value);
        EXPECT_EQ(enumerators[i].second, value) << enumerators[i].first;
    }
}

} // namespace record_cases
