// Block pools of the visualisation libraries.
#include "jpg/jpg_block.h"

#include "jpg/jpg_output.h"

#include <stdint.h>
#include <string.h>

namespace {

struct BlockPool {
    void* chunks;    // most recent chunk; each chunk's first word links to the previous one
    void* free_list; // first free block; each free block's first word links to the next
    int32_t in_use;  // blocks handed out and not yet returned
};

BlockPool g_pools[JPG_BLOCK_CLASS_MAX + 1];

// Heavily used classes refill with bigger chunks, so that they refill less often.
int32_t chunk_blocks(int32_t in_use) {
    if (in_use < 256)
        return 64;
    if (in_use <= 512)
        return 128;
    if (in_use <= 1024)
        return 256;
    return 512;
}

bool class_ok(int cls) {
    return cls >= 1 && cls <= JPG_BLOCK_CLASS_MAX;
}

} // namespace

extern "C" {

void* jpgBlockAlloc(int cls, int zero) {
    if (!class_ok(cls)) {
        jpgPrintLevel(1, "Invalid block class %d\n", cls);
        return nullptr;
    }
    BlockPool& pool = g_pools[cls];
    size_t size = (size_t)cls * 8;
    ++pool.in_use;
    char* block;
    if (!pool.free_list) {
        int32_t count = chunk_blocks(pool.in_use);
        char* chunk = (char*)jpgMalloc((size_t)count * size + 8);
        *(void**)chunk = pool.chunks;
        pool.chunks = chunk;
        char* first = chunk + 8;
        // Blocks 1 to count-1 go on the free list in reverse address order: block 1 ends the list
        // and the last block becomes its head.
        void* next = nullptr;
        for (int32_t i = 1; i < count; ++i) {
            char* b = first + (size_t)i * size;
            *(void**)b = next;
            next = b;
        }
        pool.free_list = next;
        block = first;
    } else {
        block = (char*)pool.free_list;
        pool.free_list = *(void**)block;
    }
    if (zero)
        memset(block, 0, size);
    return block;
}

void jpgBlockFree(void* block, int cls) {
    if (!class_ok(cls)) {
        jpgPrintLevel(1, "Invalid block class %d\n", cls);
        return;
    }
    if (!block)
        return;
    BlockPool& pool = g_pools[cls];
    --pool.in_use;
    *(void**)block = pool.free_list;
    pool.free_list = block;
}

void* jpgAllocNode24(void) {
    return jpgBlockAlloc(3, 1);
}

} // extern "C"
