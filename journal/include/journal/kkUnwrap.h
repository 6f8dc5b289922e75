// Unwrapping: from the form a client holds back to the form the implementation works with, and
// the test whether a handle holds a journal wrapper at all.
//
//   UnwrapThis  the object a journaled method runs on (a proxy: always its object);
//   Unwrap      an argument the caller passed in journal form;
//   IsAWrapper  whether a handle holds a journal wrapper.
//
// Each takes its handle by value and releases it on every path; the unwrap operations return a
// new handle the caller owns (null for null, and for an object the base library gives no
// counterpart). A converted object of another kind than T raises the type mismatch naming T.
#pragma once
#include <journal/kkClientProxy.h>
#include <journal/kkHandles.h>
#include <journal/kkWrap.h>

#include <qb/kjournal.h>
#include <qb/kwrap.h>

// Interface form: the KCommon part chooses the base library's overloads; a client-callback kind
// of object goes to UnwrapClient, told that the object a method runs on is to be reached whatever
// it wraps. No null and no sequence test: the handle holds the proxy whose method runs.
template <class T>
requires kkInterfaceType<T> || kkExceptionType<T> xrchandle<T> UnwrapThis(xrchandle<T> proxy) {
    using Common = std::conditional_t<kkExceptionType<T>, KXException, KCommon>;
    xrcunihandle<xobject> working;
    xobject* root = kkRootPart(proxy);
    Common* common = kkCommonPart<Common>(proxy);
    if (KCCommon::isObjKindOf(root) != 0)
        working = UnwrapClient(common, root, true);
    else
        working = UnwrapCommon(common);
    return xrchandle<T>(T::cast(working.GetPtr()));
}

// An argument in journal form, interface or client form; the tests run in this order: null,
// sequence, client-callback kind, any other object.
template <class T>
requires kkInterfaceType<T> || kkClientType<T> xrchandle<T> Unwrap(xrchandle<T> handle) {
    using Common = std::conditional_t<kkClientType<T>, KCCommon, KCommon>;
    xrcunihandle<xobject> working;
    if (!handle.IsNull()) {
        xobject* root = kkRootPart(handle);
        Common* common = kkCommonPart<Common>(handle);
        if (kkjournal_detail::is_sequence_object(root)) {
            working.Assign(UnwrapList(common, root));
        } else if (KCCommon::isObjKindOf(root) != 0) {
            // The client form keeps a proxy around a client's object a proxy, so that the
            // implementation's later calls into it are journaled.
            if constexpr (kkClientType<T>)
                working = UnwrapClientObject<T>(common, handle, false);
            else
                working = UnwrapClient(common, root, false);
        } else {
            working = UnwrapCommon(common);
        }
    }
    return xrchandle<T>(T::cast(working.GetPtr()));
}

// Whether the handle holds a journal wrapper; a null handle is asked about as a null pointer.
template <class T>
requires kkInterfaceType<T> || kkClientType<T>
bool IsAWrapper(xrchandle<T> handle) {
    using Common = std::conditional_t<kkClientType<T>, KCCommon, KCommon>;
    return IsAWrapperImpl(kkCommonPart<Common>(handle));
}
