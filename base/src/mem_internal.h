// Private to the memory family: the registry of address ranges that belong to pools and zones,
// through which rlsmem tells their blocks from getmem's own.
#pragma once
#include <qb/mem.h>

#include <cstddef>

// Under AddressSanitizer, pool and zone memory that is not handed out is poisoned, so that the
// sanitizer build still catches overruns and use after release inside pools and zones.
#if defined(__SANITIZE_ADDRESS__)
#define QB_MEM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QB_MEM_ASAN 1
#endif
#endif
#ifdef QB_MEM_ASAN
#include <sanitizer/asan_interface.h>
#define QB_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define QB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define QB_POISON(p, n) ((void)(p), (void)(n))
#define QB_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace qb_mem {

// Records that [begin, begin + bytes) is a slab of `pool`, or a zone block when `pool` is null.
void range_add(void* begin, size_t bytes, qb_pool* pool);
// Forgets the range that starts at `begin`.
void range_remove(void* begin);
// Gives `block` back when it lies in a registered range: a pool record returns to its pool, a
// zone chunk is reported and kept. False when the block is none of theirs.
bool range_release(void* block);

// The pool that serves getmem blocks of `size` bytes, or null when the size is not a clump size.
qb_pool* clump_pool(size_t size);

} // namespace qb_mem
