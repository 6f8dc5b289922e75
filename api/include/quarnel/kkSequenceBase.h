// The sequence of handles behind every list class of the interface.
//
// A list class K<Element>List derives from kkSequenceBase<K<Element>>, adds no data and no list
// operation, and gives only its type operations (giveRtti, dyndowncast), its static create and
// cast and its type record. The list operations, their checks and the element operations are the
// base library's typed sequence over xrchandle<T> elements: every non-empty element holds one
// reference, and an element may be a null handle.
#pragma once
#include <qb/xobject.h>
#include <qb/xsequence.h>

template <class T>
class kkSequenceBase : public xtypedsequence<xrchandle<T>> {
public:
    using Element = T;

    kkSequenceBase() noexcept = default;
    // Reserves room for `capacity` elements; the list stays empty. 0 or a negative capacity
    // reserves nothing.
    explicit kkSequenceBase(int capacity) : xtypedsequence<xrchandle<T>>(capacity) {}
    // Destroys every element (each handle releases its object).
    ~kkSequenceBase() override = default;
};
