// The lists of the interface in journal form and back.
//
// A list is never handed across as it is: the conversion builds a new list of the same type and
// fills it with the converted elements, so that the client and the implementation never share a
// list object. Elements that are interface or client objects are converted one by one (Wrap or
// Unwrap of the element type); elements that are value objects are taken over unchanged, so the
// new list refers to the same value objects.
//
//   Wrap<T>, Unwrap<T>          the entry: a null handle gives null, a list object a new list,
//                               any other object null; the result is cast to T
//   ConvertList<Form, T>        a missing list gives null, an empty one a new empty list
//   ConvertListElements<Form,T> the new list, filled from the last index down to the first
//
// Every handle taken by value is released on every path, an exception included; nothing is
// cached, so converting one list twice gives two lists.
#pragma once
#include <journal/kkHandles.h>
#include <journal/kkUnwrap.h>
#include <journal/kkWrap.h>

#include <qb/xobject.h>
#include <qb/xrtti.h>

// The two forms of the conversion, told apart by the element conversion they apply.
struct kkListWrapForm {
    template <class E>
    static xrchandle<E> Element(xrchandle<E> element) {
        return Wrap<E>(element);
    }
};
struct kkListUnwrapForm {
    template <class E>
    static xrchandle<E> Element(xrchandle<E> element) {
        return Unwrap<E>(element);
    }
};

// Elements that are never journal proxies (value objects) pass through in both forms.
template <class Form, class E>
xrchandle<E> kkConvertListElement(xrchandle<E> element) {
    if constexpr (kkConvertedType<E>)
        return Form::template Element<E>(element);
    else
        return PassThrough<xrchandle<E>>(element);
}

template <class Form, class T>
requires kkListType<T> T* ConvertListElements(T* list) {
    using E = typename T::Element;
    if (list == nullptr)
        return nullptr;
    T* made = T::create();
    if (made == nullptr)
        return nullptr;
    int count = list->GetCount();
    try {
        // From the last index down: the first store makes the list its full length, each later
        // one writes into a place that exists, and element i is always the conversion of
        // element i.
        for (int i = count - 1; i >= 0; --i)
            made->Set(i, kkConvertListElement<Form, E>(list->Get(i)));
    } catch (...) {
        xrchandle<T> discard(made); // the partial list is freed, never handed out
        throw;
    }
    // Handed out with no reference: the caller's handles take the first one.
    return made;
}

template <class Form, class T>
requires kkListType<T> T* ConvertList(T* list, [[maybe_unused]] xrchandle<T> keep) {
    // `keep` holds the list while it is walked and gives it back on every path.
    if (list == nullptr)
        return nullptr;
    if (list->GetCount() == 0)
        return T::create();
    return ConvertListElements<Form, T>(list);
}

namespace kkjournal_detail {

template <class Form, class T>
xrchandle<T> convert_list_handle(xrchandle<T> handle) {
    xrcunihandle<xobject> working;
    if (!handle.IsNull()) {
        T* list = handle.GetPtr();
        xobject* root = static_cast<xobject*>(list);
        if (xrttisequence::softcast(root->getRtti()) != nullptr)
            working.Assign(static_cast<xobject*>(ConvertList<Form, T>(list, handle)));
    }
    return xrchandle<T>(T::cast(working.GetPtr()));
}

} // namespace kkjournal_detail

template <class T>
requires kkListType<T> xrchandle<T> Wrap(xrchandle<T> list) {
    return kkjournal_detail::convert_list_handle<kkListWrapForm, T>(list);
}

template <class T>
requires kkListType<T> xrchandle<T> Unwrap(xrchandle<T> list) {
    return kkjournal_detail::convert_list_handle<kkListUnwrapForm, T>(list);
}
