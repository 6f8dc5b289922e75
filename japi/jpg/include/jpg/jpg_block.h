// Block pools: fixed-size records of 8 n bytes (n from 1 to 32) taken from one process-wide pool
// per size class. Each pool is refilled a whole chunk at a time and keeps its free blocks on a
// list threaded through their first word; chunks are never returned to the system.
//
// A class outside 1 to 32 is refused: jpgBlockAlloc answers null and jpgBlockFree does nothing,
// both with a warning. A block freed with another class than it was allocated with is not
// detected.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define JPG_BLOCK_CLASS_MAX 32

// A block of 8 * cls bytes; all zero when `zero` is not 0, otherwise of undefined contents.
void* jpgBlockAlloc(int cls, int zero);
// Returns a block to the pool of its class (last in, first out).
void jpgBlockFree(void* block, int cls);
// A zeroed 24-byte block.
void* jpgAllocNode24(void);

#ifdef __cplusplus
}
#endif
