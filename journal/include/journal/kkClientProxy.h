// Client callback objects in the journal: the proxies that record the library's calls back into
// a client's object, the conversions of client objects into and out of journal form, and the
// short conversions of the five interface types that have no common part of their own.
//
// A client's own callback object has no implementation part (_CastToImpl answers null). Handed
// into a journaled call, it is wrapped in a new proxy of its interface (K<Class>_j): the proxy
// records each callback and forwards it to the client's object. Proxies are never cached: each
// conversion of a plain client object makes a new one, which keeps a counted client object alive
// for as long as the proxy lives. A wrapper is never wrapped again, and an implementation
// object of the library that stands where a client object is expected (a plug-in stream) gives
// the one proxy it keeps.
//
// Every handle argument is a copy that the callee releases on every path, an exception included.
#pragma once
#include <journal/kkHandles.h>

#include <qb/KCAction.h>
#include <qb/KCStream.h>
#include <qb/KCStreamFactory.h>
#include <qb/kimpl.h>
#include <qb/kjournal.h>
#include <qb/kwrap.h>
#include <quarnel/export.h>

// The journal proxy class of a client interface; specialised for each interface that has one
// (the generated proxies of journal/, one per client class of the tables).
template <class T>
struct kkClientProxyOf;

template <class T>
concept kkHasClientProxy = requires {
    typename kkClientProxyOf<T>::type;
};

// A new proxy around a client action, of the first action interface (in a fixed order: face,
// edge, feature, quilt, curve, loop, history, attribute) that the object implements; an empty
// handle for an empty handle and for an action of none of those kinds.
QUARNEL_API xrchandle<KCAction> MakeClientProxy(xrchandle<KCAction> action);

// A new proxy of T around a client object of T (the handle holds an object).
template <class T>
requires kkHasClientProxy<T> xrchandle<T> MakeClientProxy(xrchandle<T> object) {
    using Proxy = typename kkClientProxyOf<T>::type;
    // A proxy whose construction throws is freed by the failed new expression.
    T* proxy = new Proxy(xrcunihandle_from_handle(object));
    return xrchandle<T>(proxy);
}

namespace kkjournal_detail {

// The implementation part of an object, or null for a plain client object.
inline kkImplPart* impl_part_of(KCCommon* common) {
    return static_cast<kkImplPart*>(common->_CastToImpl());
}

// The proxy maker of a client type: its own proxy class, the action chooser for KCAction, the
// base library's stream wrappers for streams and stream factories.
template <class T>
xrchandle<T> make_client_proxy(xrchandle<T> object) {
    if constexpr (std::is_same_v<T, KCAction>)
        return MakeClientProxy(object);
    else if constexpr (std::is_same_v<T, KCStream> || std::is_same_v<T, KCStreamFactory>)
        return kkMakeClientWrapper(object);
    else
        return MakeClientProxy<T>(object);
}

} // namespace kkjournal_detail

// The journal form of a client object (common part `common`, not null, and a handle to the same
// object): a wrapper stays itself, an implementation object of the library gives its journal
// proxy, a plain client object a new proxy.
template <class T>
xrcunihandle<xobject> WrapClientObject(KCCommon* common, xrchandle<T> object) {
    xrcunihandle<xobject> result;
    kkImplPart* part = kkjournal_detail::impl_part_of(common);
    if (part != nullptr && part->IsJournalWrapper()) {
        result = xobject::cast(kkRootPart(object));
    } else if (part != nullptr) {
        result = part->kkGetJournalProxy();
    } else {
        // The maker's handle goes when this block ends: the result's reference is then the one
        // that keeps the new proxy alive.
        xrchandle<T> made = kkjournal_detail::make_client_proxy<T>(object);
        result = kkRootPart(made);
    }
    return result;
}

// The form the implementation works with, for a client object in journal form. A wrapper around
// an implementation object (or around another wrapper) gives the object inside; a proxy around a
// plain client object stays the proxy, unless `unwrapAlways` asks for the client's object (a
// proxy's own journaled callback needs it). Anything else is the object itself.
template <class T>
xrcunihandle<xobject> UnwrapClientObject(KCCommon* common, xrchandle<T> object, bool unwrapAlways) {
    kkImplPart* part = kkjournal_detail::impl_part_of(common);
    if (part != nullptr && part->IsJournalWrapper()) {
        xrcunihandle<xobject> wrapped = static_cast<kkWrapperPart*>(part)->GetWrapped();
        KCCommon* inner = KCCommon::cast(wrapped.GetPtr());
        if (unwrapAlways || (inner != nullptr && inner->_CastToImpl() != nullptr))
            return xrcunihandle<xobject>(xobject::cast(inner));
    }
    return xrcunihandle<xobject>(xobject::cast(kkRootPart(object)));
}

// Inside a journaled callback of a client proxy: the client's own object.
template <class T>
requires kkClientType<T> xrchandle<T> UnwrapThis(xrchandle<T> proxy) {
    xrcunihandle<xobject> working;
    xobject* root = kkRootPart(proxy);
    KCCommon* common = kkCommonPart<KCCommon>(proxy);
    if (KCCommon::isObjKindOf(root) != 0)
        working = UnwrapClientObject<T>(common, proxy, true);
    else
        working = UnwrapCommon(common);
    return xrchandle<T>(T::cast(working.GetPtr()));
}

// ---- The direct conversions of KMeasurable, KWCurveDef, KWSurface, KSurfaceEvaluator and
// KCurveEvaluator: through the object's KCommon part, found by the checked cast (an object that
// has none raises the type mismatch).

// Whether the object (not null) is a journal wrapper.
QUARNEL_API bool IsAWrapperOfCommon(xobject* object);

template <class T>
requires kkDirectType<T>
bool IsAWrapper(xrchandle<T> handle) {
    xobject* root = kkRootPart(handle);
    return root != nullptr && IsAWrapperOfCommon(root);
}

template <class T>
requires kkDirectType<T> xrchandle<T> Unwrap(xrchandle<T> handle) {
    xrchandle<KCommon> common(KCommon::cast(kkRootPart(handle)));
    xrcunihandle<xobject> working = UnwrapCommon(common.GetPtr());
    return xrchandle<T>(T::cast(working.GetPtr()));
}

template <class T>
requires kkDirectType<T> xrchandle<T> UnwrapThis(xrchandle<T> proxy) {
    return Unwrap<T>(proxy);
}

// Only an evaluator of curves has a journal form of its own. For the other four, an object that
// is no journal proxy did not come from the library (the library hands out proxies while it
// journals): it is given no journal form, and the call receives an empty handle for it.
template <class T>
requires kkDirectType<T> xrchandle<T> Wrap(xrchandle<T> handle) {
    if constexpr (std::is_same_v<T, KCurveEvaluator>) {
        xrchandle<KCommon> common(KCommon::cast(kkRootPart(handle)));
        xrcunihandle<xobject> working = WrapCommon(common.GetPtr());
        return xrchandle<T>(T::cast(working.GetPtr()));
    } else {
        return xrchandle<T>();
    }
}
