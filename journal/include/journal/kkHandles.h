// What the journal's conversions know of the types they convert, and the identity conversion of
// the values that are never journal proxies.
//
// A journaled call converts what crosses it between the form the client holds (journal proxies,
// client proxies) and the form the implementation works on. Which conversion a type takes is
// fixed by the type alone:
//   interface types   derived from KCommon: Wrap / Unwrap / UnwrapThis / IsAWrapper through the
//                     base library's WrapCommon, UnwrapCommon ... on the KCommon part;
//   client types      derived from KCCommon (callbacks a client implements): the same on the
//                     KCCommon part, with client proxies made here (kkClientProxy.h);
//   exception types   derived from KXException: only UnwrapThis, on the KXException part;
//   direct types      KMeasurable, KWCurveDef, KWSurface, KSurfaceEvaluator, KCurveEvaluator,
//                     which reach the object system without a common part of their own;
//   list types        the interface's lists (their own Wrap / Unwrap, element by element);
//   everything else   values, value objects, value sequences and user data: PassThrough.
#pragma once
#include <concepts>
#include <type_traits>

#include <qb/KCCommon.h>
#include <qb/KCommon.h>
#include <qb/KXException.h>
#include <qb/xany.h>
#include <qb/xobject.h>
#include <quarnel/kfwd.h>
#include <quarnel/kkSequenceBase.h>

// The five interface types with the short ("direct") conversions.
template <class T>
inline constexpr bool kkDirectAdapted = false;
template <>
inline constexpr bool kkDirectAdapted<KMeasurable> = true;
template <>
inline constexpr bool kkDirectAdapted<KWCurveDef> = true;
template <>
inline constexpr bool kkDirectAdapted<KWSurface> = true;
template <>
inline constexpr bool kkDirectAdapted<KSurfaceEvaluator> = true;
template <>
inline constexpr bool kkDirectAdapted<KCurveEvaluator> = true;

template <class T>
concept kkDirectType = kkDirectAdapted<T>;

template <class T>
concept kkInterfaceType = std::derived_from<T, KCommon> && !kkDirectAdapted<T>;

template <class T>
concept kkClientType = std::derived_from<T, KCCommon> && !std::derived_from<T, KCommon>;

template <class T>
concept kkExceptionType = std::derived_from<T, KXException>;

template <class T>
concept kkListType = requires {
    typename T::Element;
}
&&std::derived_from<T, kkSequenceBase<typename T::Element>>;

// Types whose handles may hold a journal proxy, and so are wrapped and unwrapped.
template <class T>
concept kkConvertedType = kkInterfaceType<T> || kkClientType<T> || kkDirectType<T> || kkListType<T>;

// The two views of an object that the conversions pass to the base library: its root and its
// common part; both null for a null handle.
template <class T>
xobject* kkRootPart(const xrchandle<T>& handle) {
    return handle.IsNull() ? nullptr : static_cast<xobject*>(handle.GetPtr());
}
template <class Common, class T>
Common* kkCommonPart(const xrchandle<T>& handle) {
    return handle.IsNull() ? nullptr : static_cast<Common*>(handle.GetPtr());
}

// The identity conversion of a value that is never a journal proxy: a number, an enumeration, a
// pointer, a tagged value, a string, or a handle of a value object, value sequence or user data
// (a new handle to the same object; the argument copy is released).
template <class T>
T PassThrough(T value) {
    return value;
}

// The wrapper test of a value that is never a journal proxy: always false. The handle or value
// given is released or destroyed when the call returns.
template <class T>
bool IsAWrapperOfValue(T /*value*/) {
    return false;
}
