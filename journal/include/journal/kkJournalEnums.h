// The journal text of this library's enumerations and of a client's user data.
//
// An enumeration marked `journal` in the interface tables is written as its type name and the
// number in parentheses, KCurveType(-1); the type name comes from the same tables. A user-data
// object is written as its address, "0x" and lower-case hexadecimal digits. Each writer writes
// nothing while the journal does not record.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <quarnel/kfwd.h>
#include <quarnel/kjournal_tables.h>

#include <qb/kjournal.h>

// The type name of an enumeration that the journal writes, from the tables.
template <class E>
inline constexpr const char* kkJournalEnumName = nullptr;
#define KK_JOURNAL_ENUM_NAME(E)                                                                    \
    template <>                                                                                    \
    inline constexpr const char* kkJournalEnumName<E> = #E;
QUARNEL_JOURNAL_ENUMS(KK_JOURNAL_ENUM_NAME)
#undef KK_JOURNAL_ENUM_NAME

// The text of one enumeration value, formatted on request and kept by the record. It lives on
// the writer's stack for one write; the text is held in the record itself (the longest type
// name and a 32-bit number fit), so that writing a value costs no allocation.
template <class E>
class JournalEnumValue {
public:
    explicit JournalEnumValue(const E& value) : value_(value), type_name_(kkJournalEnumName<E>) {}
    JournalEnumValue(const JournalEnumValue&) = delete;
    JournalEnumValue& operator=(const JournalEnumValue&) = delete;

    // The formatted text; the record keeps it.
    const char* GetText() { return Format(); }
    // Type name, "(", the value as a signed decimal number, ")".
    const char* Format();
    const char* GetTypeName() const { return type_name_; }

private:
    const E& value_;
    const char* type_name_;
    char text_[96] = {};
};

// The writers, one per enumeration of the tables' journal list.
#define KK_JOURNAL_DECLARE_ENUM_WRITER(E)                                                          \
    QUARNEL_API kkJournal& operator<<(kkJournal& journal, E value);
QUARNEL_JOURNAL_ENUMS(KK_JOURNAL_DECLARE_ENUM_WRITER)
#undef KK_JOURNAL_DECLARE_ENUM_WRITER

// A client's user data by its address, into the result part after Return() and into the
// argument part otherwise; a null pointer writes nothing, not even a separator.
QUARNEL_API kkJournal& operator<<(kkJournal& journal, KCUserData* data);
