// A sorted map from a key to an int or to an object, for the implementation side's id maps and
// object caches.
//
// Entries are two words, key then value, kept in ascending order of the compare function given at
// construction, with unique keys. A key word holds an int32 or a pointer (to a text, say); a value
// word holds an int or the bare object pointer of a handle. The array holds no reference to the
// objects it stores: an owner that stores objects attaches each one itself when it stores it and
// releases it before it takes the entry out, clears the array or destroys it.
//
// The optional disposer frees what an entry owns (a key text, for example). It is called, with
// the addresses of the entry's key and value words, for an entry removed by Remove and for every
// entry by ClearAll; never by Set, which overwrites, nor by the destructor.
#pragma once
#include <stdint.h>
#include <string.h>

#include <type_traits>

#include <qb/btkxarray.h>
#include <qb/xobject.h>

class KeyedHandleArray : public btkXArrayImpl {
public:
    // Compare (key address, entry address): negative, 0 or positive. The entry starts with its
    // key word, so the base library's Cmp_integers, Cmp_cStrings and Cmp_btkStrings fit.
    using CompareFn = btkXArrayCompare;
    using DisposeFn = void (*)(void* key, void* value);

    KeyedHandleArray(CompareFn compare, DisposeFn disposer)
        : btkXArrayImpl(sizeof(Entry)), compare_(compare), disposer_(disposer) {}

    unsigned Count() const noexcept { return _Count(); }

    bool Contains(const void* key) const {
        unsigned index;
        return _Lookup(key, compare_, index);
    }

    // When the key is present writes its int value to `value` and answers true; otherwise leaves
    // `value` untouched.
    bool FindValue(const void* key, int& value) const {
        unsigned index;
        if (!_Lookup(key, compare_, index))
            return false;
        value = entry(index)->value.i;
        return true;
    }

    // When the key is present puts its object into `out` (which then holds a reference of its
    // own) and answers true; otherwise leaves `out` untouched. T must be the class the object was
    // stored as.
    template <class T>
    bool Find(const void* key, xrchandle<T>& out) const {
        unsigned index;
        if (!_Lookup(key, compare_, index))
            return false;
        out = static_cast<T*>(entry(index)->value.p);
        return true;
    }

    // Stores `value` under the key that `key` points to (an int32, a text pointer ...): a present
    // key has its entry overwritten with this key and value (the former value is neither disposed
    // nor released); a new key is inserted at its place. False when the array cannot grow.
    template <class K>
    bool Set(const K* key, int value) {
        Entry made = make_entry(key);
        made.value.i = value;
        return store(key, made);
    }

    // The same with the object of a handle, stored as a bare pointer (no reference is kept).
    template <class K, class T>
    bool Set(const K* key, const xrchandle<T>& value) {
        xrchandle<T> held(value);
        Entry made = make_entry(key);
        made.value.p = static_cast<void*>(held.GetPtr());
        return store(key, made);
    }

    // Removes the entry of the key, calling the disposer first; false when the key is absent
    // (and then nothing is called).
    bool Remove(const void* key) {
        unsigned index;
        if (!_Lookup(key, compare_, index))
            return false;
        // The entry's own key word, not the caller's: what the disposer frees is what the entry
        // owns (the caller's key may be a different copy that compares equal).
        if (disposer_ != nullptr)
            disposer_(&entry(index)->key, &entry(index)->value);
        _Remove(index, 1);
        return true;
    }

    // Calls the disposer for every entry, first to last, then empties the array.
    void ClearAll() {
        if (disposer_ != nullptr)
            for (unsigned i = 0, n = _Count(); i < n; ++i)
                disposer_(&entry(i)->key, &entry(i)->value);
        _ClearAll();
    }

    // Addresses of the key and value words of entry `index`; no bounds check.
    void* KeyAt(unsigned index) const noexcept { return &entry(index)->key; }
    void* ValueAt(unsigned index) const noexcept { return &entry(index)->value; }

private:
    union Word {
        int32_t i;
        void* p;
    };
    struct Entry {
        Word key;
        Word value;
    };

    Entry* entry(unsigned index) const noexcept { return static_cast<Entry*>(_At(index)); }

    template <class K>
    static Entry make_entry(const K* key) {
        static_assert(sizeof(K) <= sizeof(Word) && std::is_trivially_copyable_v<K>,
                      "a key is one word: an int32 or a pointer");
        static_assert(!std::is_same_v<std::remove_cv_t<K>, char>,
                      "pass the address of the text pointer, not the text");
        Entry made;
        memset(&made, 0, sizeof made);
        memcpy(&made.key, key, sizeof(K));
        return made;
    }

    bool store(const void* key, const Entry& made) {
        unsigned index;
        if (_Lookup(key, compare_, index))
            return _Replace(index, &made);
        return _Insert(index, &made, 1);
    }

    CompareFn compare_;
    DisposeFn disposer_;
};
