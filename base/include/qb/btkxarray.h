// A growable array of fixed-size raw entries, and the compare functions for keeping it sorted.
//
// btkXArrayImpl copies entries in and out as bytes: it neither builds nor drops what an entry
// points to. Sorted use goes through _Lookup with a compare function; the array itself does not
// keep the order, its users insert at the index that _Lookup gives.
//
// A bad index or count is reported through dbg_err_crash and answered with false; the array is
// left as it was.
#pragma once
#include <stdint.h>

#include <qb/export.h>

QB_BEGIN_C

// Compare functions: (key, entry) -> negative, 0 or positive as the key sorts before, equal to
// or after the entry. Each reads the first word of the entry as its key.
typedef int (*btkXArrayCompare)(const void* key, const void* entry);

// Keys that are int32 values: compares *(const int32_t*) (no overflow for any pair).
QB_API int Cmp_integers(const void* key, const void* entry);
// Keys that are pointers to C texts: compares *(const char* const*) byte by byte, as unsigned
// bytes; a null text sorts before every text, two null texts are equal.
QB_API int Cmp_cStrings(const void* key, const void* entry);
// Keys that are pointers to the base library's strings: compares *(const xstring* const*) by
// their texts, as Cmp_cStrings; a null pointer and the null string sort before every text (the
// empty one included) and are equal to each other.
QB_API int Cmp_btkStrings(const void* key, const void* entry);

QB_END_C

class QB_API btkXArrayImpl {
public:
    // An empty array of entries of `element_size` bytes (0 is reported, and such an array takes
    // no entries).
    explicit btkXArrayImpl(unsigned element_size);
    // Frees the storage; what the entries point to is left alone.
    virtual ~btkXArrayImpl();
    btkXArrayImpl(const btkXArrayImpl&) = delete;
    btkXArrayImpl& operator=(const btkXArrayImpl&) = delete;

    // Binary search of a sorted array: true when an entry compares equal to `key`, `index`
    // being its index; otherwise false, `index` being the index at which the key belongs.
    bool _Lookup(const void* key, btkXArrayCompare compare, unsigned& index) const;

    // Inserts `count` entries copied from `entries` (null: zero-filled entries) before entry
    // `index` (index == count appends). `entries` may lie inside this array.
    virtual bool _Insert(unsigned index, const void* entries, unsigned count);
    // Removes `count` entries from `index` on and closes the gap.
    virtual bool _Remove(unsigned index, unsigned count);
    // Overwrites entry `index` with a copy of `entry`.
    virtual bool _Replace(unsigned index, const void* entry);
    // Frees the storage: no entries, no room.
    virtual void _FreeAllElems();
    // Makes the room exactly `room` entries; a room below the count is refused.
    virtual bool _Reallocate(unsigned room);

    // Empties the array (through _FreeAllElems).
    void _ClearAll();
    // Makes room for at least `room` entries without changing the count.
    bool _SetMaxSize(unsigned room);

    unsigned _Count() const noexcept { return count_; }
    unsigned _MaxSize() const noexcept { return room_; }
    unsigned _ElementSize() const noexcept { return element_size_; }
    // The entry block (null while there is no room); entry i lies at i * element size.
    void* _Data() const noexcept { return data_; }
    void* _At(unsigned index) const noexcept {
        return static_cast<char*>(data_) + static_cast<uint64_t>(index) * element_size_;
    }

private:
    bool grow(unsigned extra, const char* routine);

    unsigned element_size_;
    unsigned count_;
    unsigned room_;
    void* data_;
};
