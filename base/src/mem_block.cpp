// Plain memory blocks.
#include "mem_internal.h"

#include <qb/mem.h>
#include <qb/report.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

extern "C" {

void* getmem(size_t size) {
    if (qb_pool* clump = qb_mem::clump_pool(size))
        return pool_getmem(clump);
    void* block = std::calloc(1, size == 0 ? 1 : size);
    if (block == nullptr)
        crash("getmem", "out of memory (%zu bytes)", size);
    return block;
}

void rlsmem(void* block) {
    if (block == nullptr || qb_mem::range_release(block))
        return;
    std::free(block);
}

void relmem(void* slot) {
    if (slot == nullptr)
        return;
    void** holder = static_cast<void**>(slot);
    rlsmem(*holder);
    *holder = nullptr;
}

void clear_freed_pointer(void* slot) {
    if (slot != nullptr)
        *static_cast<void**>(slot) = nullptr;
}

void byte_fill_func(void* block, size_t count, int value) {
    if (block != nullptr && count != 0)
        std::memset(block, value, count);
}

void bytcpy_func(void* destination, const void* source, size_t count) {
    if (destination != nullptr && source != nullptr && count != 0)
        std::memmove(destination, source, count);
}

namespace {
std::atomic<int> g_marking_mem_to_preserve{0};
}

int marking_mem_to_preserve(void) {
    return g_marking_mem_to_preserve.load(std::memory_order_relaxed);
}

void set_marking_mem_to_preserve(int on) {
    g_marking_mem_to_preserve.store(on != 0 ? 1 : 0, std::memory_order_relaxed);
}

} // extern "C"
