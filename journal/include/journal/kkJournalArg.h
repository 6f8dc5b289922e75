// The argument adaptor of a journaled call: one per argument, on the call's stack.
//
// It keeps the argument as the caller passed it, works out once the form the journal records,
// and gives the implementation the form it works with:
//   the caller passed a journal wrapper  -> recorded as passed, the implementation gets the
//                                           object behind it (Unwrap);
//   the caller passed anything else      -> recorded in journal form (Wrap; for a client's own
//                                           callback object the proxy that journals the
//                                           library's calls into it), and the implementation
//                                           gets that same form.
// Values that are never proxies (numbers, enumerations, pointers, tagged values, strings, value
// objects and value sequences) pass through unchanged.
#pragma once
#include <journal/kkClientProxy.h>
#include <journal/kkHandles.h>
#include <journal/kkListConvert.h>
#include <journal/kkUnwrap.h>
#include <journal/kkWrap.h>

#include <qb/kjournal.h>
#include <qb/kwrap.h>

// The wrapper test of a list: the base library's, on the list's root (null for a null handle).
template <class T>
requires kkListType<T>
bool IsAWrapper(xrchandle<T> list) {
    return IsAWrapperImpl(kkRootPart(list));
}

// The three operations of one kind of argument: the wrapper test, the wrap and the unwrap.
template <class P>
struct kkArgConversion {
    static bool IsWrapper(P value) { return IsAWrapperOfValue(value); }
    static P Wrap(P value) { return PassThrough<P>(value); }
    static P Unwrap(P value) { return PassThrough<P>(value); }
};

template <class X>
requires kkConvertedType<X>
struct kkArgConversion<xrchandle<X>> {
    static bool IsWrapper(xrchandle<X> handle) { return IsAWrapper<X>(handle); }
    static xrchandle<X> Wrap(xrchandle<X> handle) { return ::Wrap<X>(handle); }
    static xrchandle<X> Unwrap(xrchandle<X> handle) { return ::Unwrap<X>(handle); }
};

template <class T>
class JournalArg {
public:
    // `value` is the caller's copy; it is released when the constructor returns, on every path.
    // An exception of the wrapper test or the wrap leaves with every reference taken here given
    // back, and no adaptor.
    explicit JournalArg(T value) : callerValue(value) {
        callerPassedWrapper = kkArgConversion<T>::IsWrapper(value);
        if (callerPassedWrapper)
            journalForm = value;
        else
            journalForm = kkArgConversion<T>::Wrap(value);
    }
    JournalArg(const JournalArg&) = default;
    JournalArg& operator=(const JournalArg&) = delete;
    // Gives up the journal form first, then the caller's value (the members' reverse order).
    ~JournalArg() = default;

    // What the implementation receives: the object behind the wrapper the caller passed (each
    // call unwraps again), else the journal form. For a handle, a new handle the caller owns.
    T Get() const {
        if (callerPassedWrapper)
            return kkArgConversion<T>::Unwrap(journalForm);
        return journalForm;
    }

    // What the journal records.
    T GetJournalForm() const { return journalForm; }

    // True when the caller passed a journal wrapper.
    bool CallerPassedWrapper() const { return callerPassedWrapper; }

private:
    // Nothing reads it after construction: it holds the caller's object for the call's length.
    T callerValue;
    T journalForm{};
    bool callerPassedWrapper = false;
};
