// Counts heap allocations made by the whole process while a counting window is open, so that
// a test or benchmark can show that a call allocates nothing. Under AddressSanitizer the count
// comes from the sanitizer's allocation hook; otherwise this header replaces malloc, calloc and
// realloc of the executable by counting forwarders to the C library's own. Include it in one
// source file of an executable only.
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

inline void note_allocation() {
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
}

// Allocations made while the window is open.
class alloc_window {
public:
    alloc_window() {
        allocations.store(0);
        counting.store(true);
    }
    ~alloc_window() { counting.store(false); }
    long count() const { return allocations.load(); }
};

} // namespace qb_test

#if defined(QB_TEST_ASAN_HOOKS)
// The sanitizer runtime's hook installer (its interface header is not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*));

namespace qb_test {
inline void on_malloc(const volatile void*, size_t) {
    note_allocation();
}
inline void on_free(const volatile void*) {}
inline const bool hooks_installed =
    __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
} // namespace qb_test

#else
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);

void* malloc(size_t size) {
    qb_test::note_allocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    qb_test::note_allocation();
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
    qb_test::note_allocation();
    return __libc_realloc(block, size);
}
}
#endif
