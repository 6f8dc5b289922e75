// Counts heap allocations made by the whole process while a counting window is open, so that
// a test or benchmark can show that a call allocates nothing, and the blocks still live of those
// taken in the window, so that a test can show that a release gave back everything that was
// built. Under AddressSanitizer the counts come from the sanitizer's allocation hooks; otherwise
// this header replaces malloc, calloc, realloc and free of the executable by counting forwarders
// to the C library's own. Include it in one source file of an executable only; further source
// files of the same executable define QB_TEST_ALLOC_WINDOW_ONLY first and get the window alone.
#pragma once
#include <stddef.h>

#include <atomic>

#if defined(__SANITIZE_ADDRESS__)
#define QB_TEST_ASAN_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QB_TEST_ASAN_HOOKS 1
#endif
#endif

namespace qb_test {

inline std::atomic<bool> counting{false};
inline std::atomic<long> allocations{0};
inline std::atomic<long> live_blocks{0};

// A block was taken (`fresh`: a new one, not a block resized in place or moved).
inline void note_allocation(bool fresh = true) {
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
        if (fresh)
            live_blocks.fetch_add(1, std::memory_order_relaxed);
    }
}

// A block was given back.
inline void note_release() {
    if (counting.load(std::memory_order_relaxed))
        live_blocks.fetch_sub(1, std::memory_order_relaxed);
}

// Allocations made while the window is open, and the balance of blocks taken and given back in
// it: 0 when everything taken was given back (negative when older blocks went too).
class alloc_window {
public:
    alloc_window() {
        allocations.store(0);
        live_blocks.store(0);
        counting.store(true);
    }
    ~alloc_window() { counting.store(false); }
    long count() const { return allocations.load(); }
    long live() const { return live_blocks.load(); }
};

} // namespace qb_test

#if defined(QB_TEST_ALLOC_WINDOW_ONLY)
// The counting is installed by the executable's one full inclusion.
#elif defined(QB_TEST_ASAN_HOOKS)
// The sanitizer runtime's hook installer (its interface header is not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*));

namespace qb_test {
inline void on_malloc(const volatile void*, size_t) {
    note_allocation();
}
// The sanitizer calls both hooks when realloc moves a block.
inline void on_free(const volatile void* block) {
    if (block != nullptr)
        note_release();
}
inline const bool hooks_installed =
    __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
} // namespace qb_test

#else
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);

void* malloc(size_t size) {
    qb_test::note_allocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    qb_test::note_allocation();
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
    qb_test::note_allocation(block == nullptr);
    void* moved = __libc_realloc(block, size);
    if (block != nullptr && size == 0 && moved == nullptr)
        qb_test::note_release(); // realloc to nothing freed the block
    return moved;
}
void free(void* block) {
    if (block != nullptr)
        qb_test::note_release();
    __libc_free(block);
}
}
#endif
