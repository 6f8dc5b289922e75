// Chunked arrays. Notation: es = element size in bytes, bs = elements per block; element i lies
// in block i / bs at byte offset es * (i % bs). Only the table of block pointers is ever
// reallocated; the blocks themselves stay where they were made until the array shrinks past them.
#include <qb/har.h>
#include <qb/report.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t har_magic = 0x48415221u;

struct har_head {
    uint32_t magic;
    int32_t element_size; // es
    int32_t block_size;   // bs
    int32_t total;
    int32_t block_count; // blocks allocated
    int32_t block_room;  // room in the block table
    char** blocks;
};

har_head* head_of_har(const void* har, const char* routine, bool quiet) {
    if (har == nullptr) {
        if (!quiet)
            dbg_err_crash(routine, "NULL pointer: no chunked array");
        return nullptr;
    }
    auto* head = static_cast<har_head*>(const_cast<void*>(har));
    if (head->magic != har_magic) {
        dbg_err_crash(routine, "not a chunked array (%p)", har);
        return nullptr;
    }
    return head;
}

char* at(const har_head* head, int32_t index) {
    return head->blocks[index / head->block_size] +
           static_cast<size_t>(index % head->block_size) * head->element_size;
}

[[noreturn]] void out_of_memory(const char* routine, size_t bytes) {
    crash(routine, "out of memory (%zu bytes)", bytes);
}

// Makes sure blocks exist for `total` elements.
void reserve_har(har_head* head, int32_t total, const char* routine) {
    int32_t needed = total == 0 ? 0 : (total - 1) / head->block_size + 1;
    if (needed > head->block_room) {
        int32_t room = std::max(needed, head->block_room * 2);
        size_t bytes = static_cast<size_t>(room) * sizeof(char*);
        auto** table = static_cast<char**>(std::realloc(head->blocks, bytes));
        if (table == nullptr)
            out_of_memory(routine, bytes);
        head->blocks = table;
        head->block_room = room;
    }
    size_t block_bytes = static_cast<size_t>(head->block_size) * head->element_size;
    for (; head->block_count < needed; ++head->block_count) {
        char* block = static_cast<char*>(std::calloc(1, block_bytes));
        if (block == nullptr)
            out_of_memory(routine, block_bytes);
        head->blocks[head->block_count] = block;
    }
}

// Copies `count` contiguous elements from `source` (null: zeros) into elements index.. onward.
void copy_in(har_head* head, int32_t index, const char* source, int32_t count) {
    while (count > 0) {
        int32_t offset = index % head->block_size;
        int32_t run = std::min(count, head->block_size - offset);
        size_t bytes = static_cast<size_t>(run) * head->element_size;
        if (source != nullptr) {
            std::memcpy(at(head, index), source, bytes);
            source += bytes;
        } else {
            std::memset(at(head, index), 0, bytes);
        }
        index += run;
        count -= run;
    }
}

bool check_growth(const har_head* head, int32_t count, const char* routine) {
    if (count < 0 || count > INT32_MAX - head->total) {
        dbg_err_crash(routine, "Out of range: adding %d to %d elements", count, head->total);
        return false;
    }
    return true;
}

} // namespace

extern "C" {

void* har_alloc(int32_t element_size, int32_t block_size) {
    if (element_size <= 0 || block_size <= 0 ||
        static_cast<int64_t>(element_size) * block_size > INT32_MAX) {
        dbg_err_crash("har_alloc", "bad element size %d or block size %d", element_size,
                      block_size);
        return nullptr;
    }
    auto* head = static_cast<har_head*>(std::calloc(1, sizeof(har_head)));
    if (head == nullptr)
        out_of_memory("har_alloc", sizeof(har_head));
    head->magic = har_magic;
    head->element_size = element_size;
    head->block_size = block_size;
    return head;
}

int32_t har_total(const void* har) {
    har_head* head = head_of_har(har, "har_total", true);
    return head == nullptr ? 0 : head->total;
}

int har_params(const void* har, int32_t* element_size, int32_t* block_size, int32_t* total) {
    har_head* head = head_of_har(har, "har_params", false);
    if (element_size != nullptr)
        *element_size = head == nullptr ? 0 : head->element_size;
    if (block_size != nullptr)
        *block_size = head == nullptr ? 0 : head->block_size;
    if (total != nullptr)
        *total = head == nullptr ? 0 : head->total;
    return head == nullptr ? HAR_NO_ARRAY : HAR_OK;
}

void* har_access(const void* har, int32_t index) {
    har_head* head = head_of_har(har, "har_access", true);
    if (head == nullptr || index < 0 || index >= head->total)
        return nullptr;
    return at(head, index);
}

void* har_append(void* har, int32_t count, const void* source) {
    har_head* head = head_of_har(har, "har_append", false);
    if (head == nullptr || !check_growth(head, count, "har_append"))
        return nullptr;
    if (count == 0)
        return nullptr;
    int32_t first = head->total;
    reserve_har(head, first + count, "har_append");
    // New places lie past the old total, so a source among the old elements is never overwritten.
    copy_in(head, first, static_cast<const char*>(source), count);
    head->total = first + count;
    return at(head, first);
}

void* har_inflate(void* har) {
    if (head_of_har(har, "har_inflate", false) == nullptr)
        return nullptr;
    return har_append(har, 1, nullptr);
}

void* har_insert(void* har, int32_t index, int32_t count, const void* source) {
    har_head* head = head_of_har(har, "har_insert", false);
    if (head == nullptr || !check_growth(head, count, "har_insert"))
        return nullptr;
    if (index < 0 || index > head->total) {
        dbg_err_crash("har_insert", "Out of range: index %d of %d", index, head->total);
        return nullptr;
    }
    if (count == 0)
        return index < head->total ? at(head, index) : nullptr;
    size_t bytes = static_cast<size_t>(count) * head->element_size;
    // The source may be elements of this array that are about to shift: take a copy first.
    char* aside = nullptr;
    if (source != nullptr) {
        aside = static_cast<char*>(std::malloc(bytes));
        if (aside == nullptr)
            out_of_memory("har_insert", bytes);
        std::memcpy(aside, source, bytes);
    }
    int32_t old_total = head->total;
    reserve_har(head, old_total + count, "har_insert");
    for (int32_t i = old_total - 1; i >= index; --i)
        std::memcpy(at(head, i + count), at(head, i), head->element_size);
    copy_in(head, index, aside, count);
    head->total = old_total + count;
    std::free(aside);
    return at(head, index);
}

int har_resize(void* har, int32_t total) {
    har_head* head = head_of_har(har, "har_resize", false);
    if (head == nullptr)
        return HAR_NO_ARRAY;
    if (total < 0) {
        dbg_err_crash("har_resize", "Out of range: total %d", total);
        return HAR_BAD_RANGE;
    }
    if (total > head->total) {
        reserve_har(head, total, "har_resize");
        copy_in(head, head->total, nullptr, total - head->total);
    } else {
        int32_t needed = total == 0 ? 0 : (total - 1) / head->block_size + 1;
        for (; head->block_count > needed; --head->block_count)
            std::free(head->blocks[head->block_count - 1]);
    }
    head->total = total;
    return HAR_OK;
}

void* har_last(const void* har) {
    har_head* head = head_of_har(har, "har_last", true);
    if (head == nullptr || head->total == 0)
        return nullptr;
    return at(head, head->total - 1);
}

int har_append_har(void* destination, const void* source) {
    har_head* to = head_of_har(destination, "har_append_har", false);
    har_head* from = head_of_har(source, "har_append_har", false);
    if (to == nullptr || from == nullptr)
        return HAR_NO_ARRAY;
    if (to->element_size != from->element_size) {
        dbg_err_crash("har_append_har", "element sizes differ: %d and %d", to->element_size,
                      from->element_size);
        return HAR_BAD_SIZE;
    }
    int32_t count = from->total; // taken first: the two may be one array
    if (!check_growth(to, count, "har_append_har"))
        return HAR_BAD_RANGE;
    int32_t first = to->total;
    reserve_har(to, first + count, "har_append_har");
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(at(to, first + i), at(from, i), to->element_size);
    to->total = first + count;
    return HAR_OK;
}

void har_free(void* holder) {
    if (holder == nullptr)
        return;
    void** slot = static_cast<void**>(holder);
    har_head* head = head_of_har(*slot, "har_free", true);
    if (head != nullptr) {
        for (int32_t b = 0; b < head->block_count; ++b)
            std::free(head->blocks[b]);
        std::free(head->blocks);
        head->magic = 0;
        std::free(head);
    }
    *slot = nullptr;
}

} // extern "C"
