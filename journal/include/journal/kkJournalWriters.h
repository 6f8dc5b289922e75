// The writers between the journaled calls and the record: arguments, results, exceptions,
// lists and number and string sequences.
//
// Each takes the record first and returns it, so that the writers of one call chain. What they
// are given by value (an adaptor copy, a handle) is released on every path. The text of single
// values and the separators are the record's (docs/journal-format.md); the writers choose which
// of the record's writers serves a value:
//   interface objects   by name, through their KCommon part        KItem::Face#3
//   client objects      by name, through their KCCommon part       KCProgressHandler#4
//   direct-adapted      by name, through their root                KGeometry::Curve#5
//   value objects       by value                                   KPoint3D(1,2,3)
//   user data           by address                                 0x55d1c0
//   lists, sequences    sequence<List,Element>(elements)           sequence<xintsequence>(1,2)
// Only the list and sequence writers ask whether the journal records; the others hand the value
// to the record, which collects nothing while its journal does not record.
#pragma once
#include <stdint.h>

#include <journal/kkHandles.h>
#include <journal/kkJournalArg.h>
#include <journal/kkJournalEnums.h>

#include <quarnel/export.h>
#include <quarnel/kfwd.h>

#include <qb/KXException.h>
#include <qb/kjournal.h>
#include <qb/xsequence.h>

#include <cstring>
#include <type_traits>

// The number and string sequences of the base library, written by the sequence writers.
QUARNEL_API kkJournal& JournalNumberSequence(kkJournal& record, xrealsequence* sequence);
QUARNEL_API kkJournal& JournalNumberSequence(kkJournal& record, xintsequence* sequence);
QUARNEL_API kkJournal& JournalStringSequence(kkJournal& record, xstringsequence* sequence);

// "K" and what follows the first ':' of a registered name ("KItem::FaceList" gives "KFaceList"),
// into `out` (cut to its size); a name without ':' is taken whole.
QUARNEL_API void kkJournalTypeName(const char* registered, char* out, size_t size);

template <class L>
requires kkListType<L> kkJournal& JournalList(kkJournal& record, L* list);

template <class T>
kkJournal& JournalWriteHandle(kkJournal& record, xrchandle<T> handle) {
    T* object = handle.GetPtr();
    if constexpr (std::is_same_v<T, KCommon> || kkInterfaceType<T>)
        record << static_cast<KCommon*>(object);
    else if constexpr (kkClientType<T>)
        record << static_cast<KCCommon*>(object);
    else if constexpr (kkDirectType<T>)
        record << static_cast<xobject*>(object);
    else if constexpr (kkExceptionType<T>)
        record << static_cast<KXException*>(object);
    else if constexpr (std::is_same_v<T, KCUserData>)
        record << object;
    else if constexpr (kkListType<T>)
        JournalList<T>(record, object);
    else if constexpr (std::is_same_v<T, xrealsequence> || std::is_same_v<T, xintsequence>)
        JournalNumberSequence(record, object);
    else if constexpr (std::is_same_v<T, xstringsequence>)
        JournalStringSequence(record, object);
    else
        record << object; // a value object, by the record's writer of its class
    return record;
}

inline kkJournal& JournalException(kkJournal& record, xrchandle<KXException> exception) {
    return JournalWriteHandle<KXException>(record, exception);
}

// An argument of a handle kind: its journal form (never the caller's value, never what the
// implementation receives).
template <class X>
kkJournal& JournalWriteArg(kkJournal& record, JournalArg<xrchandle<X>> argument) {
    return JournalWriteHandle<X>(record, argument.GetJournalForm());
}

// An argument of a value kind, by the record's writer of its type (bool as unsigned char; an
// enumeration of this library by its own writer, one without a writer as an int).
template <class T>
kkJournal& JournalWriteValue(kkJournal& record, JournalArg<T> argument) {
    T value = argument.GetJournalForm();
    if constexpr (std::is_same_v<T, bool>)
        record << static_cast<unsigned char>(value ? 1 : 0);
    else
        record << value;
    return record;
}

template <class L>
requires kkListType<L> kkJournal& JournalList(kkJournal& record, L* list) {
    using E = typename L::Element;
    if (!kkJournal::IsRecording())
        return record;
    if (list == nullptr)
        return record << static_cast<const char*>(nullptr);
    char list_name[128];
    kkJournalTypeName(list->getCipTypeName(), list_name, sizeof list_name);
    int count = list->GetCount();
    if (count != 0) {
        // The element class of the list type, whatever the elements' own classes.
        char element_name[128];
        kkJournalTypeName(E::getClassRtti()->getName(), element_name, sizeof element_name);
        record.StartSequence(list_name, element_name);
    } else {
        record.StartSequence(list_name, nullptr); // an empty list names no element type
    }
    for (int i = 0; i < count; ++i)
        JournalWriteHandle<E>(record, list->Get(i));
    record.EndSequence();
    return record;
}
