// Growable arrays. Layout of one array in memory:
//
//   [ xar_head (32 bytes) | element 0 | element 1 | ... | element count-1 | spare room ... ]
//                         ^ the handle callers hold
//
// The storage is one realloc'd block. Room grows by at least the growth step and by at least half
// the current room, so appending in a loop costs amortised linear time whatever the step.
#include <qb/report.h>
#include <qb/xar.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// Marks a live array record, so that a holder passed where a handle was meant (or a freed array)
// is caught before its fields are trusted.
constexpr uint32_t xar_magic = 0x58415221u;

struct alignas(16) xar_head {
    uint32_t magic;
    int32_t element_size;
    int32_t count;
    int32_t room;
    int32_t growth;
};
static_assert(sizeof(xar_head) == 32);

// Largest storage of one array in bytes: byte offsets inside an array fit a 32-bit int.
constexpr int64_t xar_max_bytes = INT32_MAX;

xar_head* head_of(void* data) {
    return reinterpret_cast<xar_head*>(static_cast<char*>(data) - sizeof(xar_head));
}

char* data_of(xar_head* head) {
    return reinterpret_cast<char*>(head) + sizeof(xar_head);
}

int32_t max_count(int32_t element_size) {
    if (element_size <= 0)
        return 0;
    return static_cast<int32_t>((xar_max_bytes - static_cast<int64_t>(sizeof(xar_head))) /
                                element_size);
}

size_t bytes_of(const xar_head* head, int32_t count) {
    return static_cast<size_t>(count) * static_cast<size_t>(head->element_size);
}

// The array record behind a holder: null for a null holder or an absent array (reported under
// `routine` when `need` is set), or for a damaged record (always reported).
xar_head* array_of(const void* holder, const char* routine, bool need) {
    if (holder == nullptr) {
        if (need)
            dbg_err_crash(routine, "NULL pointer: no array holder");
        return nullptr;
    }
    void* data = *static_cast<void* const*>(holder);
    if (data == nullptr) {
        if (need)
            dbg_err_crash(routine, "NULL pointer: no array");
        return nullptr;
    }
    xar_head* head = head_of(data);
    if (head->magic != xar_magic) {
        dbg_err_crash(routine, "not a growable array (%p)", data);
        return nullptr;
    }
    return head;
}

xar_head* new_array(int32_t count, int32_t element_size, int32_t growth, const char* routine) {
    if (element_size <= 0 || count < 0) {
        dbg_err_crash(routine, "bad element size %d or count %d", element_size, count);
        return nullptr;
    }
    if (count > max_count(element_size)) {
        dbg_err_crash(routine, "Xar overflow: %d elements of %d bytes", count, element_size);
        return nullptr;
    }
    size_t bytes = sizeof(xar_head) + static_cast<size_t>(count) * element_size;
    auto* head = static_cast<xar_head*>(std::calloc(1, bytes));
    if (head == nullptr)
        crash(routine, "out of memory (%zu bytes)", bytes);
    head->magic = xar_magic;
    head->element_size = element_size;
    head->count = count;
    head->room = count;
    head->growth = growth < 1 ? 1 : growth;
    return head;
}

// Makes room for `needed` elements; the array may move, and the holder follows it.
bool reserve(void* holder, xar_head*& head, int64_t needed, const char* routine) {
    if (needed <= head->room)
        return true;
    int32_t limit = max_count(head->element_size);
    if (needed > limit) {
        dbg_err_crash(routine, "Xar overflow: %lld elements of %d bytes",
                      static_cast<long long>(needed), head->element_size);
        return false;
    }
    int64_t room = head->room + std::max<int64_t>(head->growth, head->room / 2);
    if (room < needed)
        room = needed;
    if (room > limit)
        room = limit;
    size_t bytes = sizeof(xar_head) + static_cast<size_t>(room) * head->element_size;
    auto* moved = static_cast<xar_head*>(std::realloc(head, bytes));
    if (moved == nullptr)
        crash(routine, "out of memory (%zu bytes)", bytes);
    head = moved;
    head->room = static_cast<int32_t>(room);
    *static_cast<void**>(holder) = data_of(head);
    return true;
}

// Sets the count to `count` (room must suffice), zero-filling elements that come into use.
void set_count(xar_head* head, int32_t count) {
    if (count > head->count)
        std::memset(data_of(head) + bytes_of(head, head->count), 0,
                    bytes_of(head, count - head->count));
    head->count = count;
}

bool overlaps(const xar_head* head, const void* source, size_t bytes) {
    auto* begin = reinterpret_cast<const char*>(head) + sizeof(xar_head);
    auto* end = begin + bytes_of(head, head->room);
    auto* s = static_cast<const char*>(source);
    return s < end && s + bytes > begin;
}

// Opens a gap of `count` zero-filled elements at `index` and copies `source` into it. A source
// inside the array itself is copied aside first, since the array may move or shift under it.
void* open_gap(void* holder, int32_t index, int32_t count, const void* source,
               const char* routine) {
    xar_head* head = array_of(holder, routine, true);
    if (head == nullptr)
        return nullptr;
    if (index < 0 || index > head->count || count < 0) {
        dbg_err_crash(routine, "Out of range: index %d, count %d of %d", index, count, head->count);
        return nullptr;
    }
    size_t bytes = bytes_of(head, count);
    void* aside = nullptr;
    if (source != nullptr && count > 0 && overlaps(head, source, bytes)) {
        aside = std::malloc(bytes);
        if (aside == nullptr)
            crash(routine, "out of memory (%zu bytes)", bytes);
        std::memcpy(aside, source, bytes);
        source = aside;
    }
    void* first = nullptr;
    if (reserve(holder, head, static_cast<int64_t>(head->count) + count, routine)) {
        int32_t old_count = head->count;
        char* at = data_of(head) + bytes_of(head, index);
        std::memmove(at + bytes, at, bytes_of(head, old_count - index));
        if (source != nullptr)
            std::memcpy(at, source, bytes);
        else
            std::memset(at, 0, bytes);
        head->count = old_count + count;
        first = at;
    }
    std::free(aside);
    return first;
}

} // namespace

extern "C" {

void* xar_alloc(int32_t count, int32_t element_size, int32_t growth) {
    xar_head* head = new_array(count, element_size, growth, "xar_alloc");
    return head == nullptr ? nullptr : data_of(head);
}

int32_t xar_count(const void* holder) {
    xar_head* head = array_of(holder, "xar_count", false);
    return head == nullptr ? 0 : head->count;
}

void xar_free(void* holder) {
    if (holder == nullptr)
        return;
    xar_head* head = array_of(holder, "xar_free", false);
    if (head != nullptr) {
        head->magic = 0;
        std::free(head);
    }
    *static_cast<void**>(holder) = nullptr;
}

void* xar_append(void* holder, int32_t count, const void* source) {
    xar_head* head = array_of(holder, "xar_append", true);
    if (head == nullptr)
        return nullptr;
    return open_gap(holder, head->count, count, source, "xar_append");
}

void* xar_extend(void* holder, int32_t count) {
    xar_head* head = array_of(holder, "xar_extend", true);
    if (head == nullptr)
        return nullptr;
    return open_gap(holder, head->count, count, nullptr, "xar_extend");
}

void* xar_insert(void* holder, int32_t index, int32_t count, const void* source) {
    return open_gap(holder, index, count, source, "xar_insert");
}

int xar_remove(void* holder, int32_t index, int32_t count) {
    xar_head* head = array_of(holder, "xar_remove", true);
    if (head == nullptr)
        return XAR_NO_ARRAY;
    if (index < 0 || count < 0 || count > head->count - index) {
        dbg_err_crash("xar_remove", "Out of range: index %d, count %d of %d", index, count,
                      head->count);
        return XAR_BAD_RANGE;
    }
    char* at = data_of(head) + bytes_of(head, index);
    std::memmove(at, at + bytes_of(head, count), bytes_of(head, head->count - index - count));
    head->count -= count;
    return XAR_OK;
}

int xar_resize(void* holder, int32_t count) {
    xar_head* head = array_of(holder, "xar_resize", true);
    if (head == nullptr)
        return XAR_NO_ARRAY;
    if (count < 0) {
        dbg_err_crash("xar_resize", "Out of range: count %d", count);
        return XAR_BAD_RANGE;
    }
    if (!reserve(holder, head, count, "xar_resize"))
        return XAR_TOO_BIG;
    set_count(head, count);
    return XAR_OK;
}

int xar_shrink(void* holder, int32_t count) {
    xar_head* head = array_of(holder, "xar_shrink", true);
    if (head == nullptr)
        return XAR_NO_ARRAY;
    if (count < 0 || count > head->count) {
        dbg_err_crash("xar_shrink", "Out of range: dropping %d of %d", count, head->count);
        return XAR_BAD_RANGE;
    }
    head->count -= count;
    return XAR_OK;
}

int xar_flip(void* holder) {
    xar_head* head = array_of(holder, "xar_flip", true);
    if (head == nullptr)
        return XAR_NO_ARRAY;
    if (head->count < 2)
        return XAR_OK;
    size_t size = static_cast<size_t>(head->element_size);
    char* low = data_of(head);
    char* high = low + bytes_of(head, head->count) - size;
    // Swap byte by byte so that any element size works without a scratch element.
    for (; low < high; low += size, high -= size)
        for (size_t k = 0; k < size; ++k) {
            char c = low[k];
            low[k] = high[k];
            high[k] = c;
        }
    return XAR_OK;
}

int xar_concat(void* destination_holder, const void* source_holder) {
    if (destination_holder == nullptr || source_holder == nullptr) {
        dbg_err_crash("xar_concat", "NULL pointer: no array holder");
        return XAR_NO_ARRAY;
    }
    xar_head* source = array_of(source_holder, "xar_concat", false);
    if (source == nullptr)
        return XAR_OK;
    xar_head* destination = array_of(destination_holder, "xar_concat", false);
    if (destination == nullptr) {
        if (*static_cast<void**>(destination_holder) != nullptr)
            return XAR_NO_ARRAY; // damaged record, reported
        return xar_copy(source_holder, destination_holder);
    }
    if (destination->element_size != source->element_size) {
        dbg_err_crash("xar_concat", "element sizes differ: %d and %d", destination->element_size,
                      source->element_size);
        return XAR_BAD_SIZE;
    }
    // open_gap copies a source that lies inside the destination aside, which covers concatenating
    // an array with itself.
    void* first = open_gap(destination_holder, destination->count, source->count, data_of(source),
                           "xar_concat");
    return first != nullptr ? XAR_OK : XAR_TOO_BIG;
}

void* xar_last(const void* holder) {
    xar_head* head = array_of(holder, "xar_last", false);
    if (head == nullptr || head->count == 0)
        return nullptr;
    return data_of(head) + bytes_of(head, head->count - 1);
}

int xar_cpy(const void* source_holder, void* destination_holder) {
    if (source_holder == nullptr || destination_holder == nullptr) {
        dbg_err_crash("xar_cpy", "NULL pointer: no array holder");
        return XAR_NO_ARRAY;
    }
    if (source_holder == destination_holder)
        return XAR_OK;
    xar_head* source = array_of(source_holder, "xar_cpy", false);
    xar_head* destination = array_of(destination_holder, "xar_cpy", false);
    if (destination == nullptr && *static_cast<void**>(destination_holder) != nullptr)
        return XAR_NO_ARRAY; // damaged record, reported
    if (source == nullptr) {
        if (*static_cast<void* const*>(source_holder) != nullptr)
            return XAR_NO_ARRAY;
        if (destination != nullptr)
            destination->count = 0;
        return XAR_OK;
    }
    if (destination == nullptr)
        return xar_copy(source_holder, destination_holder);
    if (destination == source)
        return XAR_OK;
    // The destination takes the source's element size; count its room again in those elements.
    int64_t room_bytes = static_cast<int64_t>(destination->room) * destination->element_size;
    destination->element_size = source->element_size;
    destination->room = static_cast<int32_t>(room_bytes / source->element_size);
    destination->count = 0;
    if (!reserve(destination_holder, destination, source->count, "xar_cpy"))
        return XAR_TOO_BIG;
    std::memcpy(data_of(destination), data_of(source), bytes_of(source, source->count));
    destination->count = source->count;
    return XAR_OK;
}

int xar_copy(const void* source_holder, void* destination_holder) {
    if (source_holder == nullptr || destination_holder == nullptr) {
        dbg_err_crash("xar_copy", "NULL pointer: no array holder");
        return XAR_NO_ARRAY;
    }
    if (source_holder == destination_holder)
        return XAR_OK;
    xar_head* source = array_of(source_holder, "xar_copy", false);
    if (source == nullptr && *static_cast<void* const*>(source_holder) != nullptr)
        return XAR_NO_ARRAY; // damaged record, reported
    xar_head* copy = nullptr;
    if (source != nullptr) {
        copy = new_array(source->count, source->element_size, source->growth, "xar_copy");
        std::memcpy(data_of(copy), data_of(source), bytes_of(source, source->count));
    }
    xar_free(destination_holder);
    if (copy != nullptr)
        *static_cast<void**>(destination_holder) = data_of(copy);
    return XAR_OK;
}

void* xar_alloc_or_resize(void* holder, int32_t count, int32_t element_size, int32_t growth) {
    if (holder == nullptr) {
        dbg_err_crash("xar_alloc_or_resize", "NULL pointer: no array holder");
        return nullptr;
    }
    void** slot = static_cast<void**>(holder);
    if (*slot == nullptr) {
        *slot = xar_alloc(count, element_size, growth);
        return *slot;
    }
    xar_head* head = array_of(holder, "xar_alloc_or_resize", true);
    if (head == nullptr)
        return nullptr;
    if (head->element_size != element_size) {
        dbg_err_crash("xar_alloc_or_resize", "element sizes differ: %d and %d", head->element_size,
                      element_size);
        return nullptr;
    }
    return xar_resize(holder, count) == XAR_OK ? *slot : nullptr;
}

int32_t xar_max_count_get(int32_t element_size) {
    return max_count(element_size);
}

int xar_params(const void* holder, int32_t* element_size, int32_t* count, int32_t* max,
               int32_t* growth) {
    xar_head* head = array_of(holder, "xar_params", false);
    if (element_size != nullptr)
        *element_size = head == nullptr ? 0 : head->element_size;
    if (count != nullptr)
        *count = head == nullptr ? 0 : head->count;
    if (max != nullptr)
        *max = head == nullptr ? 0 : max_count(head->element_size);
    if (growth != nullptr)
        *growth = head == nullptr ? 0 : head->growth;
    return head == nullptr ? XAR_NO_ARRAY : XAR_OK;
}

void free_xar_xar(void* holder) {
    xar_head* head = array_of(holder, "free_xar_xar", false);
    if (head != nullptr) {
        if (head->element_size != static_cast<int32_t>(sizeof(void*))) {
            // Not an array of arrays: free only the array, never read its elements as handles.
            dbg_err_crash("free_xar_xar", "elements of %d bytes are not arrays",
                          head->element_size);
        } else {
            auto** inner = reinterpret_cast<void**>(data_of(head));
            for (int32_t i = 0; i < head->count; ++i)
                xar_free(&inner[i]);
        }
    }
    xar_free(holder);
}

int release_pointer_xar(void* holder, void (*release)(void* element)) {
    if (holder == nullptr || release == nullptr) {
        dbg_err_crash("release_pointer_xar", "NULL pointer: no array holder or release function");
        return XAR_NO_ARRAY;
    }
    xar_head* head = array_of(holder, "release_pointer_xar", false);
    if (head == nullptr) {
        if (*static_cast<void**>(holder) != nullptr)
            return XAR_NO_ARRAY; // damaged record, reported
        return XAR_OK;
    }
    if (head->element_size != static_cast<int32_t>(sizeof(void*))) {
        dbg_err_crash("release_pointer_xar", "elements of %d bytes are not pointers",
                      head->element_size);
        return XAR_BAD_SIZE;
    }
    auto** element = reinterpret_cast<void**>(data_of(head));
    for (int32_t i = 0; i < head->count; ++i)
        if (element[i] != nullptr)
            release(element[i]);
    xar_free(holder);
    return XAR_OK;
}

} // extern "C"
