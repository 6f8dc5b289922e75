// Wrapping: a handle of an interface or client type in the form a client holds while the
// process journals. An implementation object becomes its journal proxy, a client's callback
// object a proxy that records the library's calls into it, a sequence the sequence the base
// library builds for it.
//
// Wrap takes its handle by value and releases it on every path; the result is a new handle that
// the caller owns. It makes no test of its own for a handle that already holds a proxy: the
// argument adaptors ask IsAWrapper first, and results of implementation methods never hold one.
#pragma once
#include <journal/kkClientProxy.h>
#include <journal/kkHandles.h>

#include <qb/kjournal.h>
#include <qb/kwrap.h>
#include <qb/xrtti.h>

namespace kkjournal_detail {

// Whether the object's run-time type record is a list type's (the record, not T, decides).
inline bool is_sequence_object(xobject* root) {
    return xrttisequence::softcast(root->getRtti()) != nullptr;
}

} // namespace kkjournal_detail

// Interface form: through the base library's WrapList, WrapClient or WrapCommon, tested in that
// order, with the object's KCommon part.
template <class T>
requires kkInterfaceType<T> xrchandle<T> Wrap(xrchandle<T> handle) {
    xrcunihandle<xobject> working;
    if (!handle.IsNull()) {
        xobject* root = kkRootPart(handle);
        KCommon* common = kkCommonPart<KCommon>(handle);
        if (kkjournal_detail::is_sequence_object(root))
            working.Assign(WrapList(common, root));
        else if (KCCommon::isObjKindOf(root) != 0)
            working = WrapClient(common, root);
        else
            working = WrapCommon(common);
    }
    // A converted object of another kind raises the type mismatch naming T; the working
    // handle and the argument give their references back on the way out.
    return xrchandle<T>(T::cast(working.GetPtr()));
}

// Client form: as above with the KCCommon part, and this library's own client proxies in place
// of the base library's WrapClient.
template <class T>
requires kkClientType<T> xrchandle<T> Wrap(xrchandle<T> handle) {
    xrcunihandle<xobject> working;
    if (!handle.IsNull()) {
        xobject* root = kkRootPart(handle);
        KCCommon* common = kkCommonPart<KCCommon>(handle);
        if (kkjournal_detail::is_sequence_object(root))
            working.Assign(WrapList(common, root));
        else if (KCCommon::isObjKindOf(root) != 0)
            working = WrapClientObject<T>(common, handle);
        else
            working = WrapCommon(common);
    }
    return xrchandle<T>(T::cast(working.GetPtr()));
}
