// Memory blocks of the base library. Every block from getmem is zero-filled and getmem never
// answers null: exhaustion is fatal, as callers do not test for it.
#pragma once
#include <stddef.h>

#include <qb/export.h>

QB_BEGIN_C

// A zero-filled block of `size` bytes (a zero size still gives a distinct block).
QB_API void* getmem(size_t size);

// Frees a block from getmem; null is allowed.
QB_API void rlsmem(void* block);

// Frees the block held in `*slot` (null allowed) and clears the slot.
QB_API void relmem(void* slot);

// Fills `count` bytes of `block` with `value`.
QB_API void byte_fill_func(void* block, size_t count, int value);

// Copies `count` bytes from `source` to `destination`; the ranges may overlap.
QB_API void bytcpy_func(void* destination, const void* source, size_t count);

QB_END_C
