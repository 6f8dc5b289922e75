// Sequence storage, the index exceptions and the value sequences.
//
// Storage invariant: every whole element slot of the room [0, room_) is constructed; the slots of
// [length_, room_) hold empty elements. Growth, insertion past the end and removal keep it, so the
// owner's element operations never see a slot that was not built.
#include <qb/report.h>
#include <qb/xsequence.h>

#include "xrtti_internal.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

uint32_t round_up(uint64_t bytes, uint32_t step) {
    if (step == 0)
        step = 1;
    uint64_t rounded = (bytes + step - 1) / step * step;
    return rounded > XSEQ_MAX_BYTES ? XSEQ_MAX_BYTES : static_cast<uint32_t>(rounded);
}

bool block_overlaps(const void* source, const void* block, uint32_t room) {
    if (block == nullptr)
        return false;
    auto s = reinterpret_cast<uintptr_t>(source);
    auto b = reinterpret_cast<uintptr_t>(block);
    return s >= b && s < b + room;
}

} // namespace

xbasesequence::xbasesequence(const xseqcontrol& control, const xseqelemops* ops) noexcept
    : control_(control), ops_(ops), block_(nullptr), length_(0), room_(0) {}

xbasesequence::~xbasesequence() {
    BaseFree();
}

void xbasesequence::BaseFree() noexcept {
    if (block_ == nullptr)
        return;
    ops_->destroy(block_, room_);
    free(block_);
    block_ = nullptr;
    length_ = 0;
    room_ = 0;
}

// Makes the room at least `need` bytes. `exact` takes just that much; otherwise the control
// record's growth applies.
int xbasesequence::reserve(uint32_t need, bool exact, const char* routine) {
    if (need <= room_)
        return XSEQ_OK;
    if (need > XSEQ_MAX_BYTES) {
        dbg_err_crash(routine, "Out of range: %u bytes is more than a sequence holds", need);
        return XSEQ_TOO_BIG;
    }
    uint32_t room = need;
    if (!exact) {
        uint64_t wanted = need;
        if (control_.flag == 0 && 2ull * room_ > wanted)
            wanted = 2ull * room_;
        room = round_up(wanted, control_.step);
        if (room < need)
            room = need; // the cap of round_up cut below the need: take just the need
    }
    void* block = ops_->reallocate(*this, room);
    if (block == nullptr) {
        dbg_err_syserr(routine, "Out of memory: no block of %u bytes for a sequence", room);
        return XSEQ_NO_MEMORY;
    }
    block_ = block;
    room_ = room;
    return XSEQ_OK;
}

// A source inside this sequence's block would move (or be overwritten) while the sequence grows
// or shifts: it is copied aside first, into a temporary block of built elements.
int xbasesequence::make_temporary(const void*& source, uint32_t length, void*& temporary,
                                  const char* routine) {
    temporary = nullptr;
    if (!block_overlaps(source, block_, room_))
        return XSEQ_OK;
    temporary = malloc(length);
    if (temporary == nullptr) {
        dbg_err_syserr(routine, "Out of memory: no block of %u bytes for a sequence", length);
        return XSEQ_NO_MEMORY;
    }
    ops_->construct(temporary, length);
    ops_->move(temporary, source, length);
    source = temporary;
    return XSEQ_OK;
}

void xbasesequence::free_temporary(void* temporary, uint32_t length) noexcept {
    if (temporary == nullptr)
        return;
    ops_->destroy(temporary, length);
    free(temporary);
}

int xbasesequence::BaseAllocate(uint32_t bytes) {
    return reserve(bytes, true, "xbasesequence::BaseAllocate");
}

int xbasesequence::BaseInsert(uint32_t position, uint32_t length, const void* source) {
    static const char routine[] = "xbasesequence::BaseInsert";
    if (length == 0)
        return XSEQ_OK;
    if (source == nullptr) {
        dbg_err_crash(routine, "NULL pointer: no elements to insert");
        return XSEQ_BAD_ARGUMENT;
    }
    uint64_t start = position > length_ ? position : length_;
    if (start + length > XSEQ_MAX_BYTES) {
        dbg_err_crash(routine, "Out of range: the sequence would pass %u bytes", XSEQ_MAX_BYTES);
        return XSEQ_TOO_BIG;
    }
    void* temporary = nullptr;
    int status = make_temporary(source, length, temporary, routine);
    if (status == XSEQ_OK)
        status = reserve(static_cast<uint32_t>(start + length), false, routine);
    if (status == XSEQ_OK) {
        char* block = static_cast<char*>(block_);
        // Past the end, the slots up to `position` are already empty elements: they become part
        // of the sequence.
        if (position < length_)
            ops_->move(block + position + length, block + position, length_ - position);
        ops_->move(block + position, source, length);
        length_ = static_cast<uint32_t>(start + length);
    }
    free_temporary(temporary, length);
    return status;
}

int xbasesequence::BaseRemove(uint32_t position, uint32_t length) {
    if (position >= length_ || length == 0)
        return XSEQ_OK;
    if (length > length_ - position)
        length = length_ - position;
    char* block = static_cast<char*>(block_);
    uint32_t tail = length_ - position - length;
    ops_->move(block + position, block + position + length, tail);
    // The vacated slots still hold copies of the last elements: drop them now, so that a removed
    // handle releases its object at once, and leave empty elements behind.
    uint32_t vacated = length_ - length;
    ops_->destroy(block + vacated, length);
    ops_->construct(block + vacated, length);
    length_ = vacated;
    return XSEQ_OK;
}

int xbasesequence::BaseCopy(uint32_t position, uint32_t length, const void* source) {
    static const char routine[] = "xbasesequence::BaseCopy";
    if (length == 0)
        return XSEQ_OK;
    if (source == nullptr) {
        dbg_err_crash(routine, "NULL pointer: no elements to copy");
        return XSEQ_BAD_ARGUMENT;
    }
    uint64_t end = static_cast<uint64_t>(position) + length;
    if (end > XSEQ_MAX_BYTES) {
        dbg_err_crash(routine, "Out of range: the sequence would pass %u bytes", XSEQ_MAX_BYTES);
        return XSEQ_TOO_BIG;
    }
    void* temporary = nullptr;
    int status = XSEQ_OK;
    if (end > room_)
        status = make_temporary(source, length, temporary, routine);
    if (status == XSEQ_OK)
        status = reserve(static_cast<uint32_t>(end), false, routine);
    if (status == XSEQ_OK) {
        ops_->move(static_cast<char*>(block_) + position, source, length);
        if (end > length_)
            length_ = static_cast<uint32_t>(end);
    }
    free_temporary(temporary, length);
    return status;
}

// ----- index exceptions -----

namespace {

// The record of an exception class of this file: the root as its one parent, no attributes.
xrttiobject* exception_record(const char* name, xrttiobject** parents) {
    auto* record = new xrttistruct();
    parents[0] = cipGetRtti_object();
    record->initializeRttiStruct(name, 1, 1, parents, 0, nullptr);
    cipRttiAddToMap(record);
    return record;
}

bool is_record(const xrttiobject* requested, xrttiobject* record) {
    return requested != nullptr && requested->isSameType(record) != 0;
}

} // namespace

xrttiobject* cipXNegativeIndex::getClassRtti() {
    static xrttiobject* parents[1];
    static xrttiobject* const record = exception_record("KBase::XNegativeIndex", parents);
    return record;
}

xrttiobject* cipXNegativeIndex::giveRtti() {
    return getClassRtti();
}

void* cipXNegativeIndex::dyndowncast(const xrttiobject* requested) {
    if (is_record(requested, getClassRtti()))
        return this;
    if (is_record(requested, cipGetRtti_object()))
        return static_cast<xobject*>(this);
    return nullptr;
}

void cipXNegativeIndex::_Raise() {
    throw this;
}

xrttiobject* cipXInvalidSeqIndex::getClassRtti() {
    static xrttiobject* parents[1];
    static xrttiobject* const record = exception_record("KBase::XInvalidSeqIndex", parents);
    return record;
}

xrttiobject* cipXInvalidSeqIndex::giveRtti() {
    return getClassRtti();
}

void* cipXInvalidSeqIndex::dyndowncast(const xrttiobject* requested) {
    if (is_record(requested, getClassRtti()))
        return this;
    if (is_record(requested, cipGetRtti_object()))
        return static_cast<xobject*>(this);
    return nullptr;
}

void cipXInvalidSeqIndex::_Raise() {
    throw this;
}

void ciphThrowNegativeIndex(int index) {
    xthrow(xrcunihandle<xthrowable>(new cipXNegativeIndex(index)));
}

void ciphThrowInvalidSeqIndex(xobject* sequence, int index) {
    xthrow(xrcunihandle<xthrowable>(new cipXInvalidSeqIndex(sequence, index)));
}

// ----- value sequences -----

namespace {

// Type records and casts shared by the three value sequences; S is the sequence class.
template <class S>
struct value_sequence_type {
    static S* softcast(xobject* object) {
        if (object == nullptr)
            return nullptr;
        return static_cast<S*>(object->dyndowncast(S::getClassRtti()));
    }

    static S* cast(xobject* object, const char* name) {
        S* sequence = softcast(object);
        if (object != nullptr && sequence == nullptr)
            cipXTypeMismatch::Throw(name, xany(object));
        return sequence;
    }

    static void* dyndowncast(S* self, const xrttiobject* requested) {
        if (is_record(requested, S::getClassRtti()))
            return self;
        if (is_record(requested, cipGetRtti_object()))
            return static_cast<xobject*>(self);
        return nullptr;
    }

    static S* create() { return new (std::nothrow) S(); }

    static int count(xobject* list) {
        xrchandle<S> held(S::cast(list));
        return held->GetCount();
    }

    static xany element(xobject* list, int index) {
        xrchandle<S> held(S::cast(list));
        return xany(held->Get(index));
    }

    static xrttiobject* record(const char* name, xrtti* element_type) {
        auto* made = new xrttisequence();
        made->initializeRttiSeq(name, 1, element_type, 1, &count, &element);
        cipRttiAddToMap(made);
        return made;
    }
};

constexpr char int_name[] = "intseq";
constexpr char real_name[] = "realseq";
constexpr char string_name[] = "stringseq";

} // namespace

xintsequence::~xintsequence() = default;

xintsequence* xintsequence::create() {
    return value_sequence_type<xintsequence>::create();
}

xintsequence* xintsequence::cast(xobject* object) {
    return value_sequence_type<xintsequence>::cast(object, int_name);
}

xrttiobject* xintsequence::getClassRtti() {
    static xrttiobject* const record =
        value_sequence_type<xintsequence>::record(int_name, cipGetRtti_int());
    return record;
}

xrttiobject* xintsequence::giveRtti() {
    return getClassRtti();
}

void* xintsequence::dyndowncast(const xrttiobject* requested) {
    return value_sequence_type<xintsequence>::dyndowncast(this, requested);
}

xrealsequence::~xrealsequence() = default;

xrealsequence* xrealsequence::create() {
    return value_sequence_type<xrealsequence>::create();
}

xrealsequence* xrealsequence::cast(xobject* object) {
    return value_sequence_type<xrealsequence>::cast(object, real_name);
}

xrttiobject* xrealsequence::getClassRtti() {
    static xrttiobject* const record =
        value_sequence_type<xrealsequence>::record(real_name, cipGetRtti_real());
    return record;
}

xrttiobject* xrealsequence::giveRtti() {
    return getClassRtti();
}

void* xrealsequence::dyndowncast(const xrttiobject* requested) {
    return value_sequence_type<xrealsequence>::dyndowncast(this, requested);
}

xstringsequence::~xstringsequence() = default;

xstringsequence* xstringsequence::create() {
    return value_sequence_type<xstringsequence>::create();
}

xstringsequence* xstringsequence::cast(xobject* object) {
    return value_sequence_type<xstringsequence>::cast(object, string_name);
}

xrttiobject* xstringsequence::getClassRtti() {
    static xrttiobject* const record =
        value_sequence_type<xstringsequence>::record(string_name, cipGetRtti_string());
    return record;
}

xrttiobject* xstringsequence::giveRtti() {
    return getClassRtti();
}

void* xstringsequence::dyndowncast(const xrttiobject* requested) {
    return value_sequence_type<xstringsequence>::dyndowncast(this, requested);
}

void qb_sequence_register_own_records() {
    cipXNegativeIndex::getClassRtti();
    cipXInvalidSeqIndex::getClassRtti();
    xintsequence::getClassRtti();
    xrealsequence::getClassRtti();
    xstringsequence::getClassRtti();
}
