// Growable arrays of raw entries and the key compare functions.
#include <qb/btkxarray.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xany.h>

#include <cstdint>
#include <cstring>

namespace {

// Largest storage of one array: byte offsets fit a 32-bit int, as for the other arrays.
constexpr uint64_t max_bytes = INT32_MAX;

int compare_texts(const char* a, size_t a_length, const char* b, size_t b_length) {
    size_t n = a_length < b_length ? a_length : b_length;
    int c = n == 0 ? 0 : std::memcmp(a, b, n);
    if (c != 0)
        return c < 0 ? -1 : 1;
    return (a_length > b_length) - (a_length < b_length);
}

} // namespace

int Cmp_integers(const void* key, const void* entry) {
    int32_t a;
    int32_t b;
    std::memcpy(&a, key, sizeof a);
    std::memcpy(&b, entry, sizeof b);
    return (a > b) - (a < b);
}

int Cmp_cStrings(const void* key, const void* entry) {
    const char* a;
    const char* b;
    std::memcpy(&a, key, sizeof a);
    std::memcpy(&b, entry, sizeof b);
    if (a == nullptr || b == nullptr)
        return (a != nullptr) - (b != nullptr);
    return compare_texts(a, std::strlen(a), b, std::strlen(b));
}

int Cmp_btkStrings(const void* key, const void* entry) {
    const xstring* a;
    const xstring* b;
    std::memcpy(&a, key, sizeof a);
    std::memcpy(&b, entry, sizeof b);
    bool a_null = a == nullptr || a->isNull();
    bool b_null = b == nullptr || b->isNull();
    if (a_null || b_null)
        return (!a_null) - (!b_null);
    return compare_texts(a->c_str(), a->length(), b->c_str(), b->length());
}

btkXArrayImpl::btkXArrayImpl(unsigned element_size)
    : element_size_(element_size), count_(0), room_(0), data_(nullptr) {
    if (element_size == 0)
        dbg_err_crash("btkXArrayImpl", "Out of range: entries of 0 bytes");
}

btkXArrayImpl::~btkXArrayImpl() {
    rlsmem(data_);
}

bool btkXArrayImpl::_Lookup(const void* key, btkXArrayCompare compare, unsigned& index) const {
    unsigned low = 0;
    unsigned high = count_;
    if (compare == nullptr) {
        dbg_err_crash("btkXArrayImpl::_Lookup", "NULL pointer: no compare function");
        index = count_;
        return false;
    }
    // Lower bound: the first entry that does not sort before the key.
    while (low < high) {
        unsigned middle = low + (high - low) / 2;
        if (compare(key, _At(middle)) > 0)
            low = middle + 1;
        else
            high = middle;
    }
    index = low;
    return low < count_ && compare(key, _At(low)) == 0;
}

bool btkXArrayImpl::_Reallocate(unsigned room) {
    if (room < count_) {
        dbg_err_crash("btkXArrayImpl::_Reallocate", "Out of range: room %u below count %u", room,
                      count_);
        return false;
    }
    if (static_cast<uint64_t>(room) * element_size_ > max_bytes) {
        dbg_err_crash("btkXArrayImpl::_Reallocate", "Out of range: %u entries of %u bytes", room,
                      element_size_);
        return false;
    }
    if (room == room_)
        return true;
    void* data = nullptr;
    if (room > 0) {
        data = getmem(static_cast<size_t>(room) * element_size_);
        if (count_ > 0)
            std::memcpy(data, data_, static_cast<size_t>(count_) * element_size_);
    }
    rlsmem(data_);
    data_ = data;
    room_ = room;
    return true;
}

bool btkXArrayImpl::grow(unsigned extra, const char* routine) {
    if (element_size_ == 0) {
        dbg_err_crash(routine, "Out of range: entries of 0 bytes");
        return false;
    }
    uint64_t need = static_cast<uint64_t>(count_) + extra;
    if (need * element_size_ > max_bytes) {
        dbg_err_crash(routine, "Out of range: %u more entries of %u bytes", extra, element_size_);
        return false;
    }
    if (need <= room_)
        return true;
    // At least double, so that inserting one entry at a time costs amortised linear time.
    uint64_t room = 2ull * room_;
    if (room < need)
        room = need;
    if (room < 4)
        room = 4;
    if (room * element_size_ > max_bytes)
        room = need;
    return _Reallocate(static_cast<unsigned>(room));
}

bool btkXArrayImpl::_Insert(unsigned index, const void* entries, unsigned count) {
    static const char routine[] = "btkXArrayImpl::_Insert";
    if (index > count_) {
        dbg_err_crash(routine, "Out of range: index %u, count %u", index, count_);
        return false;
    }
    if (count == 0)
        return true;
    size_t bytes = static_cast<size_t>(count) * element_size_;
    // Entries copied from this array would move while it grows or shifts: copy them aside.
    void* aside = nullptr;
    if (entries != nullptr && data_ != nullptr) {
        auto s = reinterpret_cast<uintptr_t>(entries);
        auto d = reinterpret_cast<uintptr_t>(data_);
        if (s >= d && s < d + static_cast<size_t>(room_) * element_size_) {
            aside = getmem(bytes);
            std::memcpy(aside, entries, bytes);
            entries = aside;
        }
    }
    bool done = grow(count, routine);
    if (done) {
        char* at = static_cast<char*>(_At(index));
        std::memmove(at + bytes, at, static_cast<size_t>(count_ - index) * element_size_);
        if (entries != nullptr)
            std::memcpy(at, entries, bytes);
        else
            std::memset(at, 0, bytes);
        count_ += count;
    }
    rlsmem(aside);
    return done;
}

bool btkXArrayImpl::_Remove(unsigned index, unsigned count) {
    if (index > count_ || count > count_ - index) {
        dbg_err_crash("btkXArrayImpl::_Remove", "Out of range: index %u, %u entries, count %u",
                      index, count, count_);
        return false;
    }
    if (count == 0)
        return true;
    char* at = static_cast<char*>(_At(index));
    size_t bytes = static_cast<size_t>(count) * element_size_;
    std::memmove(at, at + bytes, static_cast<size_t>(count_ - index - count) * element_size_);
    count_ -= count;
    return true;
}

bool btkXArrayImpl::_Replace(unsigned index, const void* entry) {
    if (entry == nullptr) {
        dbg_err_crash("btkXArrayImpl::_Replace", "NULL pointer: no entry");
        return false;
    }
    if (index >= count_) {
        dbg_err_crash("btkXArrayImpl::_Replace", "Out of range: index %u, count %u", index, count_);
        return false;
    }
    std::memmove(_At(index), entry, element_size_);
    return true;
}

void btkXArrayImpl::_FreeAllElems() {
    rlsmem(data_);
    data_ = nullptr;
    count_ = 0;
    room_ = 0;
}

void btkXArrayImpl::_ClearAll() {
    _FreeAllElems();
}

bool btkXArrayImpl::_SetMaxSize(unsigned room) {
    if (room <= room_)
        return true;
    return _Reallocate(room);
}
