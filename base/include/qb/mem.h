// Memory blocks of the base library. Every block from getmem is zero-filled and getmem never
// answers null: exhaustion is fatal, as callers do not test for it.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <qb/export.h>

QB_BEGIN_C

// A zero-filled block of `size` bytes (a zero size still gives a distinct block).
QB_API void* getmem(size_t size);

// Frees a block from getmem; null is allowed. A record from a pool goes back to its pool for reuse;
// a chunk of a zone is reported and left alone (zones are given back whole).
QB_API void rlsmem(void* block);

// Frees the block held in `*slot` (null allowed) and clears the slot.
QB_API void relmem(void* slot);

// Clears the pointer held in `*slot` (a `T**` passed as `void*`) once its block has been freed
// by its owner's own release, so that nothing reaches the freed block through it. Nothing is
// freed here; a null slot is allowed.
QB_API void clear_freed_pointer(void* slot);

// Fills `count` bytes of `block` with `value`.
QB_API void byte_fill_func(void* block, size_t count, int value);

// Copies `count` bytes from `source` to `destination`; the ranges may overlap.
QB_API void bytcpy_func(void* destination, const void* source, size_t count);

// Memory-preservation marking: while it is on, releases by type keep what they would clear and
// stores that would overwrite marked memory are refused. Off at start.
QB_API int marking_mem_to_preserve(void);
QB_API void set_marking_mem_to_preserve(int on);

// Makes the process's memory services ready on the calling thread (its memory manager). Every
// service also sets itself up on first use; repeated calls do nothing.
QB_API void init_memory(void);

// Registers a block size that is asked of getmem very often: from now on getmem serves blocks of
// exactly that size from a process-wide pool, and rlsmem gives them back to it. Answers 0, or -1
// for a zero size or when the table of sizes (32) is full. A size registered twice is kept once.
QB_API int register_clump_size(size_t size);

// The calling thread's memory manager: it owns the thread's working memory and keeps blocks of
// freed zones for the thread's next zones. It lives until the thread ends.
typedef struct qb_memmgr qb_memmgr;
QB_API qb_memmgr* memmgr_for_current_thread(void);

// Zones: many small blocks taken one by one and given back all at once. Blocks of `block_size`
// bytes are carved into zero-filled chunks (16-byte aligned); a request larger than a quarter of
// the block size gets a block of its own. `manager` null means the calling thread's manager;
// `kind` is kept with the zone for its owner. Null on a bad argument.
typedef struct qb_zone qb_zone;
QB_API qb_zone* alloc_zone(qb_memmgr* manager, size_t block_size, int32_t kind);
// A zero-filled chunk of `size` bytes; null (reported) for a null zone.
QB_API void* zone_getmem(qb_zone* zone, size_t size);
// Gives back every chunk at once; the zone stays usable and reuses its blocks.
QB_API void empty_zone(qb_zone* zone);
// Frees the zone (null allowed); its blocks go back to its manager for later zones.
QB_API void free_zone(qb_zone* zone);

// Pools: records of one size, handed out zero-filled, freed whole with free_pool. A record may
// also be given back alone with rlsmem, and pool_getmem reuses it. Pools may be shared between
// threads. Null on a zero record size.
typedef struct qb_pool qb_pool;
QB_API qb_pool* alloc_pool(size_t record_size);
// A zero-filled record of the pool's size; null (reported) for a null pool.
QB_API void* pool_getmem(qb_pool* pool);
// Frees the pool and every record it handed out (null allowed).
QB_API void free_pool(qb_pool* pool);

// Working memory: a per-thread scratch arena used in nested windows. start_w_getmem opens a
// window (answers its depth, 1 for the outermost), w_getmem gives zero-filled scratch blocks,
// and end_w_getmem gives back everything taken since the matching start at once.
// init_w_getmem prepares the calling thread's arena (it is also made on first use) and
// destroy_w_getmem frees it, closing any window still open (reported).
QB_API int init_w_getmem(void);
QB_API int start_w_getmem(void);
// A zero-filled scratch block; null (reported) outside any window.
QB_API void* w_getmem(size_t size);
// Answers 0, or -1 (reported) when no window is open.
QB_API int end_w_getmem(void);
QB_API void destroy_w_getmem(void);

QB_END_C
