// Checkers shared by the type-record tests of the interface namespaces: a class, list or
// enumeration record is compared, field by field, with a row written from what its callers
// rely on (registered name, parents in order, attributes with type and flag in order, list
// element type, enumerator names in value order).
#pragma once
#include <gtest/gtest.h>

#include <qb/xany.h>
#include <qb/xrtti.h>

#include <string>
#include <vector>

namespace records {

// Any record-returning function, seen as returning the record's root type.
using RecordFn = xrtti* (*)();
template <auto F>
xrtti* rec() {
    return F();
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

struct ListRow {
    const char* name;
    RecordFn record;
    RecordFn element;
};

struct EnumRow {
    const char* name;
    RecordFn record;
    std::vector<const char*> enumerators;
};

// The record is looked up by its name before anything asks the class for it: every test runs
// in a process of its own, so finding it proves that the registrars entered it at load.
inline xrtti* registered(const char* name, RecordFn record) {
    xrtti* found = cipFindRtti(name);
    EXPECT_NE(found, nullptr) << name << " is not registered";
    EXPECT_EQ(found, record());
    if (found != nullptr) {
        EXPECT_STREQ(found->getName(), name);
    }
    return found;
}

inline void expectClass(const ClassRow& row) {
    SCOPED_TRACE(row.name);
    xrtti* found = registered(row.name, row.record);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->getKind(), xrtti::RTTI_STRUCT);
    const auto* record = static_cast<const xrttistruct*>(found);
    EXPECT_EQ(record->getFlag(), 1);
    ASSERT_EQ(record->getParentCount(), static_cast<int>(row.parents.size()));
    for (size_t i = 0; i < row.parents.size(); ++i)
        EXPECT_EQ(record->getParent(static_cast<int>(i)), row.parents[i]()) << "parent " << i;
    ASSERT_EQ(record->getAttributeCount(), static_cast<int>(row.attrs.size()));
    for (size_t i = 0; i < row.attrs.size(); ++i) {
        const AttrRow& want = row.attrs[i];
        const xrttiattr* have = record->getAttribute(static_cast<int>(i));
        ASSERT_NE(have, nullptr);
        EXPECT_STREQ(have->getName(), want.name) << "attribute " << i;
        EXPECT_EQ(have->getType(), want.type()) << want.name;
        EXPECT_EQ(have->getFlag(), want.flag) << want.name;
    }
}

inline void expectList(const ListRow& row) {
    SCOPED_TRACE(row.name);
    xrtti* found = registered(row.name, row.record);
    xrttisequence* record = xrttisequence::softcast(found);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getElementType(), row.element());
    EXPECT_EQ(record->getFlag(), 1);
    EXPECT_EQ(record->getFlag2(), 1);
}

inline void expectEnum(const EnumRow& row) {
    SCOPED_TRACE(row.name);
    xrtti* found = registered(row.name, row.record);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->getKind(), xrtti::RTTI_ENUM);
    const auto* record = static_cast<const xrttienum*>(found);
    ASSERT_EQ(record->getCount(), static_cast<int>(row.enumerators.size()));
    for (size_t i = 0; i < row.enumerators.size(); ++i) {
        EXPECT_STREQ(record->getEnumeratorName(static_cast<int>(i)), row.enumerators[i]);
        EXPECT_EQ(record->findEnumerator(row.enumerators[i]), static_cast<int>(i));
    }
    EXPECT_EQ(record->getEnumeratorName(static_cast<int>(row.enumerators.size())), nullptr);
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

} // namespace records
