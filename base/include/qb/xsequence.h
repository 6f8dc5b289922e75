// Sequences of the object system.
//
// xbasesequence is the byte storage behind every sequence: one block of elements of one type,
// addressed in bytes, that grows as elements are inserted or written past the end. It does not
// know the element type: the owner gives it four element operations (xseqelemops) through which
// it builds, drops, assigns and reallocates elements. Every slot of the block's room holds a
// constructed element; the slots past the sequence's length hold empty (default-constructed)
// elements, so growing a sequence over them yields empty elements: null handles, zeros, null
// strings.
//
// xtypedsequence<E> is the counted sequence object with the list operations (GetCount, Get,
// Set, Append, Add, Insert, InsertList, Remove, Clear) over such a storage; the value sequences
// xintsequence, xrealsequence and xstringsequence and every interface list class derive from it.
//
// Index errors are exceptions: a negative index or count raises cipXNegativeIndex, an index at
// or beyond the end of a read (or one that the storage cannot reach) raises cipXInvalidSeqIndex.
#pragma once
#include <stdint.h>
#include <stdlib.h>

#include <new>
#include <type_traits>

#include <qb/export.h>
#include <qb/xany.h>
#include <qb/xobject.h>
#include <qb/xrtti.h>

// How a sequence takes room. Lists and the value sequences use (0, 256).
struct xseqcontrol {
    // 0: the room at least doubles when it grows, so appending in a loop costs linear time;
    // non-zero: the room grows only to what is needed (rounded up to the step).
    unsigned char flag;
    // The room is taken in whole multiples of this many bytes (0 counts as 1).
    uint32_t step;
};

class xbasesequence;

// The element operations a sequence's owner supplies. Sizes are in bytes and are whole multiples
// of the element size.
struct xseqelemops {
    // A new block of `new_size` bytes from malloc whose every slot is constructed, holding the
    // sequence's current elements (as many as fit) in their places; the sequence's old block, if
    // any, has been emptied and given back with free. Null when memory runs out: the sequence
    // and its block are then left as they were.
    void* (*reallocate)(const xbasesequence& sequence, uint32_t new_size);
    // Builds an empty element in every slot of `block`.
    void (*construct)(void* block, uint32_t size);
    // Destroys the element in every slot of `block`.
    void (*destroy)(void* block, uint32_t size);
    // Assigns slot by slot from `source` to `destination`; overlapping ranges are handled as by
    // a memory move (ascending when the source lies above, descending when below).
    void (*move)(void* destination, const void* source, uint32_t size);
};

// Statuses of the storage operations.
enum {
    XSEQ_OK = 0,
    XSEQ_BAD_ARGUMENT = 1, // null source for a non-empty range
    XSEQ_TOO_BIG = 2,      // the sequence would pass XSEQ_MAX_BYTES
    XSEQ_NO_MEMORY = 3,    // the element block could not be reallocated
};

// Largest byte length of a sequence: element counts then fit an int.
constexpr uint32_t XSEQ_MAX_BYTES = 0x7fffffffu;

class QB_API xbasesequence {
public:
    // `ops` must outlive the sequence.
    xbasesequence(const xseqcontrol& control, const xseqelemops* ops) noexcept;
    // Destroys every element and frees the block (BaseFree).
    ~xbasesequence();
    xbasesequence(const xbasesequence&) = delete;
    xbasesequence& operator=(const xbasesequence&) = delete;

    // Makes room for at least `bytes` bytes without changing the length.
    int BaseAllocate(uint32_t bytes);
    // Inserts `length` bytes of elements from `source` before byte `position`; the elements from
    // there on move up. A position past the end first grows the sequence to it with empty
    // elements. `source` may lie inside this sequence.
    int BaseInsert(uint32_t position, uint32_t length, const void* source);
    // Removes `length` bytes of elements from byte `position` on; whatever of the range lies past
    // the end is ignored. The removed elements are destroyed at once (a handle releases its
    // object).
    int BaseRemove(uint32_t position, uint32_t length);
    // Assigns `length` bytes of elements from `source` over the elements at byte `position`;
    // writing past the end grows the sequence, the elements between the old end and `position`
    // being empty. `source` may lie inside this sequence.
    int BaseCopy(uint32_t position, uint32_t length, const void* source);
    // Destroys every element and gives the block back with free; the sequence is then empty with
    // no room. The block belongs to the sequence: owners never free it themselves.
    void BaseFree() noexcept;

    // The element block (null while there is no room), the length and the room, in bytes.
    void* GetBlock() const noexcept { return block_; }
    uint32_t GetLength() const noexcept { return length_; }
    uint32_t GetRoom() const noexcept { return room_; }
    const xseqcontrol& GetControl() const noexcept { return control_; }

private:
    int reserve(uint32_t need, bool exact, const char* routine);
    int make_temporary(const void*& source, uint32_t length, void*& temporary, const char* routine);
    void free_temporary(void* temporary, uint32_t length) noexcept;

    xseqcontrol control_;
    const xseqelemops* ops_;
    void* block_;
    uint32_t length_;
    uint32_t room_;
};

// The element operations for elements of type E (a handle, a number, a string), as every
// sequence of this library builds, drops, assigns and reallocates its elements.
template <class E>
struct xseqelements {
    static void* reallocate(const xbasesequence& sequence, uint32_t new_size) {
        void* block = malloc(new_size);
        if (block == nullptr)
            return nullptr;
        construct(block, new_size);
        if (void* old = sequence.GetBlock()) {
            uint32_t keep = sequence.GetLength() < new_size ? sequence.GetLength() : new_size;
            move(block, old, keep);
            // Moving assigned (a handle attached) and destroying releases: every element's
            // count is as it was. The spare slots of the old room hold empty elements.
            destroy(old, sequence.GetRoom());
            free(old);
        }
        return block;
    }
    static void construct(void* block, uint32_t size) {
        E* slot = static_cast<E*>(block);
        for (uint32_t i = 0, n = size / sizeof(E); i < n; ++i)
            ::new (static_cast<void*>(slot + i)) E();
    }
    static void destroy(void* block, uint32_t size) {
        E* slot = static_cast<E*>(block);
        for (uint32_t i = 0, n = size / sizeof(E); i < n; ++i)
            slot[i].~E();
    }
    static void move(void* destination, const void* source, uint32_t size) {
        E* to = static_cast<E*>(destination);
        const E* from = static_cast<const E*>(source);
        uint32_t n = size / sizeof(E);
        if (to == from || n == 0)
            return;
        if (from > to) {
            for (uint32_t i = 0; i < n; ++i)
                to[i] = from[i];
        } else {
            for (uint32_t i = n; i-- > 0;)
                to[i] = from[i];
        }
    }
    static constexpr xseqelemops table = {&reallocate, &construct, &destroy, &move};
};

// Raise the base library's index exceptions; neither returns.
[[noreturn]] QB_API void ciphThrowNegativeIndex(int index);
[[noreturn]] QB_API void ciphThrowInvalidSeqIndex(xobject* sequence, int index);

// The negative-index exception: an index or a count below 0.
class QB_API cipXNegativeIndex : public xthrowable {
public:
    int GetIndex() const noexcept { return index_; }

    static xrttiobject* getClassRtti();
    xrttiobject* giveRtti() override;
    void* dyndowncast(const xrttiobject* requested) override;
    [[noreturn]] void _Raise() override;

private:
    friend void ciphThrowNegativeIndex(int index);
    explicit cipXNegativeIndex(int index) noexcept : index_(index) {}
    int index_;
};

// The invalid-index exception: an index at or beyond the end of a sequence (or one that the
// sequence cannot reach); it holds a reference to the sequence.
class QB_API cipXInvalidSeqIndex : public xthrowable {
public:
    int GetIndex() const noexcept { return index_; }
    xobject* GetSequence() const noexcept { return sequence_.GetPtr(); }

    static xrttiobject* getClassRtti();
    xrttiobject* giveRtti() override;
    void* dyndowncast(const xrttiobject* requested) override;
    [[noreturn]] void _Raise() override;

private:
    friend void ciphThrowInvalidSeqIndex(xobject* sequence, int index);
    cipXInvalidSeqIndex(xobject* sequence, int index) : sequence_(sequence), index_(index) {}
    xrchandle<xobject> sequence_;
    int index_;
};

// The counted sequence of elements of type E with the list operations, in slot order after the
// operations of xobject. Elements are held by value: a handle element holds its own reference.
// Everything is inline, so that the interface's list classes can use it with their element
// handles.
template <class E>
class xtypedsequence : public virtual xobject {
public:
    xtypedsequence() noexcept : seq_(list_control(), &xseqelements<E>::table) {}
    // Reserves room for `capacity` elements; 0 or a negative capacity reserves nothing.
    explicit xtypedsequence(int capacity) : xtypedsequence() {
        if (capacity > 0)
            seq_.BaseAllocate(bytes_clamped(static_cast<uint64_t>(capacity) * sizeof(E)));
    }
    // A list is one counted object: copying one is not a list operation.
    xtypedsequence(const xtypedsequence&) = delete;
    xtypedsequence& operator=(const xtypedsequence&) = delete;
    ~xtypedsequence() override = default;

    virtual int GetCount() { return static_cast<int>(seq_.GetLength() / sizeof(E)); }

    // A copy of the element at `index` (a new handle for a handle element).
    virtual E Get(int index) {
        if (index < 0)
            ciphThrowNegativeIndex(index);
        if (index >= GetCount())
            ciphThrowInvalidSeqIndex(this, index);
        return elements()[index];
    }

    // Replaces the element at `index`; an index at or past the end grows the sequence to
    // index + 1 elements, those in between being empty.
    virtual void Set(int index, E value) {
        if (index < 0)
            ciphThrowNegativeIndex(index);
        uint64_t position = static_cast<uint64_t>(index) * sizeof(E);
        if (position + sizeof(E) > XSEQ_MAX_BYTES ||
            seq_.BaseCopy(static_cast<uint32_t>(position), sizeof(E), &value) != XSEQ_OK)
            ciphThrowInvalidSeqIndex(this, index);
    }

    virtual void Append(E value) { insert_elements(GetCount(), &value, 1); }

    // As Append, through the object's own operations (a derived sequence's Append is used).
    virtual void Add(E value) { Append(value); }

    // Inserts `value` before the element at `index`; the elements from there on move up one
    // place. An index past the end grows the sequence with empty elements first.
    virtual void Insert(int index, E value) {
        if (index < 0)
            ciphThrowNegativeIndex(index);
        insert_elements(index, &value, 1);
    }

    // Inserts every element of `other`, in order, before the element at `index`; `other` is left
    // as it was (it may be this sequence).
    virtual void InsertList(int index, const xtypedsequence& other) {
        if (index < 0)
            ciphThrowNegativeIndex(index);
        const xbasesequence& from = other.seq_;
        insert_elements(index, static_cast<const E*>(from.GetBlock()),
                        static_cast<int>(from.GetLength() / sizeof(E)));
    }

    // Removes `count` elements from `index` on; the part of the range past the end is ignored.
    virtual void Remove(int index, int count) {
        if (index < 0)
            ciphThrowNegativeIndex(index);
        if (count < 0)
            ciphThrowNegativeIndex(count);
        int have = GetCount();
        if (index >= have || count == 0)
            return;
        if (count > have - index)
            count = have - index;
        seq_.BaseRemove(static_cast<uint32_t>(index) * sizeof(E),
                        static_cast<uint32_t>(count) * sizeof(E));
    }

    virtual void Clear() { seq_.BaseRemove(0, seq_.GetLength()); }

    // The storage, for readers that walk the elements in place.
    const xbasesequence& GetSequence() const noexcept { return seq_; }
    const E* GetElements() const noexcept { return static_cast<const E*>(seq_.GetBlock()); }

private:
    static xseqcontrol list_control() noexcept { return xseqcontrol{0, 256}; }
    static uint32_t bytes_clamped(uint64_t bytes) noexcept {
        return bytes > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(bytes);
    }
    E* elements() noexcept { return static_cast<E*>(seq_.GetBlock()); }

    void insert_elements(int index, const E* source, int count) {
        if (count <= 0)
            return;
        uint64_t position = static_cast<uint64_t>(index) * sizeof(E);
        uint64_t length = static_cast<uint64_t>(count) * sizeof(E);
        if (position + length > XSEQ_MAX_BYTES ||
            seq_.BaseInsert(static_cast<uint32_t>(position), static_cast<uint32_t>(length),
                            source) != XSEQ_OK)
            ciphThrowInvalidSeqIndex(this, index);
    }

    xbasesequence seq_;
};

// The base library's value sequences. Each is registered under its own name ("intseq",
// "realseq", "stringseq") with the basic record of its element type.
class QB_API xintsequence : public xtypedsequence<int32_t> {
public:
    xintsequence() noexcept = default;
    explicit xintsequence(int capacity) : xtypedsequence<int32_t>(capacity) {}
    ~xintsequence() override;

    // A new empty sequence holding no reference yet; null when memory runs out.
    static xintsequence* create();
    // The object as an xintsequence; null for null; throws cipXTypeMismatch for an object of
    // another class.
    static xintsequence* cast(xobject* object);
    static xrttiobject* getClassRtti();
    xrttiobject* giveRtti() override;
    void* dyndowncast(const xrttiobject* requested) override;
};

class QB_API xrealsequence : public xtypedsequence<double> {
public:
    xrealsequence() noexcept = default;
    explicit xrealsequence(int capacity) : xtypedsequence<double>(capacity) {}
    ~xrealsequence() override;

    static xrealsequence* create();
    static xrealsequence* cast(xobject* object);
    static xrttiobject* getClassRtti();
    xrttiobject* giveRtti() override;
    void* dyndowncast(const xrttiobject* requested) override;
};

// Elements are xstring (a text given as const char* converts); an empty element is the null
// string.
class QB_API xstringsequence : public xtypedsequence<xstring> {
public:
    xstringsequence() noexcept = default;
    explicit xstringsequence(int capacity) : xtypedsequence<xstring>(capacity) {}
    ~xstringsequence() override;

    static xstringsequence* create();
    static xstringsequence* cast(xobject* object);
    static xrttiobject* getClassRtti();
    xrttiobject* giveRtti() override;
    void* dyndowncast(const xrttiobject* requested) override;
};
